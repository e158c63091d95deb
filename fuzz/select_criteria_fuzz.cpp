// Fuzzes the SELECT builder with find criteria (and a sort order) in the name=value syntax,
// over a fixed list of field types, and checks on every statement it builds that no value
// and no name got out of its quotes: outside quoted text the statement holds no ';', no "--",
// no "/*" and no quote left open.
//
// Input: the first byte selects case sensitivity (bit 0) and whether the record id is added
// (bit 1); the rest is split at LF: the lines up to a line "##" are the criteria, the rest
// the sort fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/variables/RyxVariable.h"
#include "sdk/HostControl.h"
#include "sql/SQLFind.h"

namespace {

const ucstringlist kFieldTypes = {u"Name=Text"_uc,   u"Credit=Number"_uc, u"Born=Date"_uc,
                                  u"CallAt=Time"_uc, u"Created=Timestamp"_uc, u"Ta\"gs=Text"_uc};

// Whether every quote the statement opens is closed and nothing but names, values, operators
// and key words stands outside them.
bool quotedWell(const ucstring& sql) {
  unichar open = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const unichar c = sql[i];
    if (open) {
      if (c == open) {
        // A doubled quote stays inside.
        if (i + 1 < sql.size() && sql[i + 1] == open)
          ++i;
        else
          open = 0;
      }
      continue;
    }
    if (c == u'\'' || c == u'"') {
      open = c;
    } else if (c == u';' || c == 0) {
      return false;
    } else if (i + 1 < sql.size() && ((c == u'-' && sql[i + 1] == u'-') ||
                                      (c == u'/' && sql[i + 1] == u'*'))) {
      return false;
    }
  }
  return open == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const ucstring text =
      _ucstringFromUTF8String(reinterpret_cast<const char*>(data + 1), size - 1, true);
  ucstringlist criteriaLines;
  ucstringlist sortLines;
  bool sorting = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(0x0A, start);
    const ucstring line = text.substr(start, end == ucstring::npos ? ucstring::npos : end - start);
    if (line == u"##"_uc)
      sorting = true;
    else
      (sorting ? sortLines : criteriaLines).push_back(line);
    if (end == ucstring::npos) break;
    start = end + 1;
  }

  RyxVariableArray criteria;
  if (!criteria.parseVariables(criteriaLines, true, false, true).empty()) return 0;
  RyxVariableArray sort;
  if (!sort.parseVariables(sortLines, true, false, true).empty()) return 0;

  static const ryxhost::Owned<fmx::ExprEnv> environment = ryxhost::newEnvironment(1);
  ucstring sql;
  const ucstringlist fields = {u"Name"_uc, u"rowid"_uc, u"Credit"_uc};
  const ucstring error = sqlBuildSelectStatment(*environment, ucstring(), u"Contacts"_uc, criteria,
                                                &sql, &fields, &kFieldTypes, &sort, true, false,
                                                flags & 2, flags & 1, nullptr);
  if (error.empty() && !quotedWell(sql)) std::abort();
  return 0;
}
