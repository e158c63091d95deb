// Fuzzes the stand-in host's calculation evaluator over a small model, without registered
// functions. The input is the calculation text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "db/Evaluator.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view calculation(reinterpret_cast<const char*>(data), size);
  const hostdb::Model& model = fuzzing::smallModel();
  const hostdb::detail::EvalEnvironment environment{model, model.window, nullptr};
  hostdb::Value result;
  hostdb::detail::evaluateCalculation(calculation, environment, result);
  return 0;
}
