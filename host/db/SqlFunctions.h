// The host's SQL functions and operators, installed on every SQLite connection of a file.
//
// SQLite lacks a few behaviours of the host's SQL: "+" joins texts as well as adding numbers,
// cast() understands the host's date and time texts, upper() and lower() change every letter
// (not only a-z), and LIKE tells upper from lower case. The translator writes calls of the
// functions named here; upper, lower and like replace SQLite's own.
#pragma once

#include <string>
#include <string_view>

#include <sqlite3.h>

#include "db/Model.h"
#include "db/Value.h"

namespace hostdb::detail {

inline constexpr std::string_view kAddFunction = "ryx_add";

// The conversion function of cast(... AS <type>) and of values stored in fields of the type.
std::string_view castFunction(FieldType type);

// Installs the functions on a connection; false when SQLite refuses one.
bool installSqlFunctions(sqlite3* db);

// A container's name and bytes as one SQLite blob, and back. A blob that was not written this
// way reads as unnamed data.
std::string encodeContainer(std::string_view name, std::string_view bytes);
Value decodeContainer(const void* blob, int size);
// The name alone, which is the container's text form.
std::string_view containerName(const void* blob, int size);

}  // namespace hostdb::detail
