/*
 * Turns a field-type word into its SQL type text by comparing it with one entry of a fixed table
 * after another; no state is kept between calls.
 */
#include "functions/FieldTypeWords.h"

namespace {

// Both views point at string literals, which last as long as the program, so an entry owns no
// memory.
struct FieldTypeWord {
  ucstring_view word;
  ucstring_view sqlType;
};

// The lookup strips neither GLOBAL nor the blank after it, so a new type needs three rows: the
// plain word, the joined form and the form with one blank.
const FieldTypeWord kFieldTypeWords[] = {
    {u"TEXT"_ucv, u"varchar"_ucv},
    {u"GLOBALTEXT"_ucv, u"varchar global"_ucv},
    {u"GLOBAL TEXT"_ucv, u"varchar global"_ucv},
    {u"NUMBER"_ucv, u"numeric"_ucv},
    {u"GLOBALNUMBER"_ucv, u"numeric global"_ucv},
    {u"GLOBAL NUMBER"_ucv, u"numeric global"_ucv},
    {u"DATE"_ucv, u"date"_ucv},
    {u"GLOBALDATE"_ucv, u"date global"_ucv},
    {u"GLOBAL DATE"_ucv, u"date global"_ucv},
    {u"TIME"_ucv, u"time"_ucv},
    {u"GLOBALTIME"_ucv, u"time global"_ucv},
    {u"GLOBAL TIME"_ucv, u"time global"_ucv},
    {u"TIMESTAMP"_ucv, u"timestamp"_ucv},
    {u"GLOBALTIMESTAMP"_ucv, u"timestamp global"_ucv},
    {u"GLOBAL TIMESTAMP"_ucv, u"timestamp global"_ucv},
    {u"CONTAINER"_ucv, u"longvarbinary"_ucv},
    {u"GLOBALCONTAINER"_ucv, u"longvarbinary global"_ucv},
    {u"GLOBAL CONTAINER"_ucv, u"longvarbinary global"_ucv},
};

}  // namespace

std::optional<ucstring> sqlTypeOfFieldTypeWord(const ucstring& upperCasedWord) {
  for (const FieldTypeWord& entry : kFieldTypeWords) {
    // "GLOBAL DATE" passes the eight entries before it and gives "date global", copied into a
    // string that the caller owns.
    if (entry.word == upperCasedWord) return ucstring(entry.sqlType);
  }
  return std::nullopt;
}
