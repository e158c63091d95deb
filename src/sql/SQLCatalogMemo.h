// SQLCatalogMemo: what one call of a calculation function has learnt of the catalog, shared by
// the checks of that call.
//
// While a call runs, the host's catalog can change only through the call itself: the plug-in's
// schema changes wait in the SQL queue for idle time. So while a SQLCatalogCallScope is open on
// a thread, a catalog request the call has made already is answered as the host answered it,
// and once the call has read a table occurrence's fields (at its first field question, in a call
// that reads whole tables), its field questions about that table (does a field exist, its type,
// the types of all fields) are answered from that read. Every check is still made, on the host's
// answers; only a request asked again is spared.
//
// What was learnt is dropped as soon as the call sends a statement other than a SELECT (a schema
// change run at once changes the catalog; others are not told apart), and when a call nested in
// it ends (a calculation may call a plug-in function, which may change anything). It lives on
// the stack of the call's thread: nothing crosses calls, sessions or threads. Without an open
// scope every question goes to the host, as it always has.
//
// Usage (the frame of the calculation functions):
//   const SQLCatalogCallScope catalogScope;
//   answer = body(call);
#pragma once

#include <memory>
#include <optional>

#include "core/text/ucstring.h"

namespace SQLCatalogInternal {
struct CatalogMemo;
CatalogMemo* openCatalogMemo();
bool callReadsWholeTables();
bool hostIsFM_8_5_Plus();
std::optional<bool> knownHostIsFM_8_5_Plus();
}  // namespace SQLCatalogInternal

// Tells the open scope (if any) that the call reads the fields of the table occurrences it asks
// about, as a call that builds a SELECT does: its field questions (does a field exist, its type)
// are then answered from one read of the table's fields instead of a statement each. Without
// it they are answered so only once the call has read the table's fields anyway.
void sqlCatalogReadsWholeTables();

// Told by the executor before a statement reaches the host: anything but a SELECT drops what the
// open scope has learnt.
void sqlCatalogStatementRuns(const ucstring& statement);

class SQLCatalogCallScope {
 public:
  SQLCatalogCallScope();
  ~SQLCatalogCallScope();
  SQLCatalogCallScope(const SQLCatalogCallScope&) = delete;
  SQLCatalogCallScope& operator=(const SQLCatalogCallScope&) = delete;

 private:
  friend SQLCatalogInternal::CatalogMemo* SQLCatalogInternal::openCatalogMemo();
  friend void sqlCatalogStatementRuns(const ucstring& statement);
  friend void sqlCatalogReadsWholeTables();
  friend bool SQLCatalogInternal::callReadsWholeTables();
  friend bool SQLCatalogInternal::hostIsFM_8_5_Plus();
  friend std::optional<bool> SQLCatalogInternal::knownHostIsFM_8_5_Plus();
  std::unique_ptr<SQLCatalogInternal::CatalogMemo> memo_;  // made on the first question
  SQLCatalogCallScope* enclosing_;
  bool readsWholeTables_ = false;
  std::optional<bool> hostIsFM_8_5_Plus_;  // the host's version does not change within a call
};

