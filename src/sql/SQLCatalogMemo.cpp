// The call scope of the catalog's memo, and the executor's notice that a statement runs.
#include "sql/SQLCatalogMemo.h"

#include "core/text/StringUtilities.h"
#include "frame/EnvEvaluate.h"
#include "sql/SQLCatalog.h"
#include "sql/SQLCatalogInternal.h"

namespace {

thread_local SQLCatalogCallScope* gOpenScope = nullptr;

bool isASCIIName(const ucstring& name) {
  for (const unichar unit : name)
    if (unit == 0 || unit >= 0x80) return false;
  return true;
}

bool isWordUnit(unichar unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
         (unit >= u'0' && unit <= u'9') || unit == u'_' || unit >= 0x80;
}

// A statement that begins with the word SELECT, after white space; it cannot change the
// catalog.
bool isSelect(const ucstring& statement) {
  static const ucstring kSelect = u"SELECT"_uc;
  std::size_t start = 0;
  while (start < statement.size() && stringTrim(statement.substr(start, 1)).empty()) ++start;
  if (statement.size() - start < kSelect.size()) return false;
  if (stringUpperCase(statement.substr(start, kSelect.size())) != kSelect) return false;
  const std::size_t after = start + kSelect.size();
  return after == statement.size() || !isWordUnit(statement[after]);
}

}  // namespace

SQLCatalogCallScope::SQLCatalogCallScope() : enclosing_(gOpenScope) { gOpenScope = this; }

SQLCatalogCallScope::~SQLCatalogCallScope() {
  gOpenScope = enclosing_;
  // The nested call may have changed the catalog the enclosing one has learnt.
  if (enclosing_) enclosing_->memo_.reset();
}

void sqlCatalogStatementRuns(const ucstring& statement) {
  if (gOpenScope && gOpenScope->memo_ && !isSelect(statement)) gOpenScope->memo_.reset();
}

void sqlCatalogReadsWholeTables() {
  if (gOpenScope) gOpenScope->readsWholeTables_ = true;
}

namespace SQLCatalogInternal {

bool callReadsWholeTables() { return gOpenScope && gOpenScope->readsWholeTables_; }

CatalogMemo* openCatalogMemo() {
  if (!gOpenScope) return nullptr;
  if (!gOpenScope->memo_) gOpenScope->memo_ = std::make_unique<CatalogMemo>();
  return gOpenScope->memo_.get();
}

std::optional<std::size_t> firstFieldNamed(const std::vector<CatalogField>& fields,
                                           const ucstring& field) {
  if (!isASCIIName(field)) return std::nullopt;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const CatalogField& candidate = fields[i];
    if (!candidate.nameWhole || !isASCIIName(candidate.name)) return std::nullopt;
    if (sqlSameName(candidate.name, field)) return i;
  }
  return fields.size();
}

std::optional<bool> knownHostIsFM_8_5_Plus() {
  return gOpenScope ? gOpenScope->hostIsFM_8_5_Plus_ : std::nullopt;
}

bool hostIsFM_8_5_Plus() {
  if (!gOpenScope) return envIsFM_8_5_Plus();
  if (!gOpenScope->hostIsFM_8_5_Plus_) gOpenScope->hostIsFM_8_5_Plus_ = envIsFM_8_5_Plus();
  return *gOpenScope->hostIsFM_8_5_Plus_;
}

}  // namespace SQLCatalogInternal
