// Solutions built from a script: SQL statements in the host's dialect and a few directives for
// what SQL cannot say, one item per ";".
//
//   FILE "Sales";                                      the name in memory (on disk: the file's)
//   OCCURRENCE "Clients" OF "Contacts";                a further table occurrence
//   CALCULATION "Contacts"."Label" varchar AS <expression in the host's SQL>;
//   LAYOUT "Contact Details" ON "Contacts" FIELDS "Name", "Clients::City";
//   WINDOW LAYOUT "Contact Details" RECORD 1;          the window's layout and record
//
// The demo solution "Sales" (host/demo/Sales.sql) is such a script, compiled into the library.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/File.h"

namespace hostdb {

// Runs a script on a file; the first failing item ends it, and its message says which item.
Status loadSolution(File& file, std::string_view script);

// The demo solution's script.
std::string_view demoSolutionScript();

// A new file at path (empty: in memory) holding the demo solution "Sales".
std::unique_ptr<File> createDemoSolution(const std::string& path, Status* status);

// Writes the demo solution's tables, layouts and records as a new file at path, whole or not at
// all: it is made under a temporary name beside path and moved there only when complete, never
// over anything already at path. Opened, it is named after the file, as every file on disk is
// ("Orders2026.sqlite" is "Orders2026"). Fails with 800 when something is at path or the file cannot be
// written; nothing is left behind then.
Status writeDemoSolutionFile(const std::string& path);

}  // namespace hostdb
