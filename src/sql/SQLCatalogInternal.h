// Helpers shared by the catalog's files (SQLCatalog.h); callers elsewhere must not use them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/log/DebugLog.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

namespace SQLCatalogInternal {

// The paragraph mark, which the host's calculation language reads as a return.
inline constexpr unichar kPilcrow = 0x00B6;

// A name as an SQL text literal's content, for upper("Column")=upper('…').
ucstring sqlNameLiteral(const ucstring& name);

// `column` compared with `name` with both sides folded by the host:
// upper("column")=upper('name'), or with `spaced` upper("column") = upper('name').
ucstring sqlFoldedEquals(const char16_t* column, const ucstring& name, bool spaced);

// The list shape and the text shape of the SQL executor as every catalog query calls them:
// an empty parameter vector, comma and carriage return, run now, no host code.
ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstringlist* rows);
ucstring catalogQuery(const fmx::ExprEnv& environment, const ucstring& fileName,
                      const ucstring& statement, ucstring* text);

// The evaluator's list shape as every catalog calculation calls it.
ucstring catalogEvaluate(const fmx::ExprEnv& environment, const ucstring& calculation,
                         ucstringlist* values);

// The count that leads a names-and-ids answer (count, names, ids); 0 when it is not a positive
// number.
std::size_t leadingCount(const ucstringlist& values);

// Pairs value i with value i + count for i from 1 to count, as "name=id", skipping names that
// hold "::" when `skipQualified`, and every i whose id is missing. Counters are as wide as the
// list, so any count ends and no index passes the list's end.
void pairNamesWithIDs(const ucstringlist& values, std::size_t count, bool skipQualified,
                      ucstringlist* pairs);

// The id read from text as the catalog keeps it: decimal digits after leading white space.
std::uint32_t idFromText(const ucstring& text);

}  // namespace SQLCatalogInternal
