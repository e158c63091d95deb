// Fuzzes the stand-in host's translation of its SQL dialect into SQLite's, statements and
// calculation-field expressions alike, over a small model, and its reading of a chain of record
// ids ("... WHERE rowid=1 or rowid=2"). The input is the SQL text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/RecordIdChain.h"
#include "db/SqlTranslator.h"
#include "fuzz_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  const hostdb::Model& model = fuzzing::smallModel();
  hostdb::detail::Translation translation;
  hostdb::detail::translateStatement(model, sql, translation);
  std::string expression;
  hostdb::detail::translateExpression(model.baseTables.front(), sql, expression);

  hostdb::detail::RecordIdChain chain;
  if (hostdb::detail::findRecordIdChain(sql, chain)) {
    if (chain.isStretch ? chain.lowest > chain.highest || !chain.ids.empty()
                        : chain.ids.size() < 3 || chain.ids.front() != '[' || chain.ids.back() != ']')
      __builtin_trap();
    hostdb::detail::Translation chained;
    if (hostdb::detail::translateStatement(model, chain.statement, chained).ok()) {
      std::string sqlOfIds = chained.sql;
      hostdb::detail::readIdsFromParameter(chain, &sqlOfIds);
      hostdb::detail::readStretchFromParameters(chain, &chained.sql);
    }
  }
  return 0;
}
