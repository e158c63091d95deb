// Fuzzes the stand-in host's translation of its SQL dialect into SQLite's, statements and
// calculation-field expressions alike, over a small model. The input is the SQL text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/SqlTranslator.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  const hostdb::Model& model = fuzzing::smallModel();
  hostdb::detail::Translation translation;
  hostdb::detail::translateStatement(model, sql, translation);
  std::string expression;
  hostdb::detail::translateExpression(model.baseTables.front(), sql, expression);
  return 0;
}
