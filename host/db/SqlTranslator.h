// Translation of the host's SQL dialect into SQLite's.
//
// Queries and record changes (SELECT, INSERT, UPDATE, DELETE) become one SQLite statement:
// table-occurrence names become their base tables (aliased to the occurrence name, so that
// names qualified by the occurrence still resolve), DATE/TIME/TIMESTAMP literals become the
// stored text form, cast() becomes the host's conversion functions, "+" becomes the host's
// operator that adds numbers and joins texts, and values written into date, time and
// timestamp fields pass through the same conversion, so every stored value has one text form.
// Schema changes are parsed into a `DdlStatement` that the file carries out on its model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/Model.h"
#include "db/Status.h"

namespace hostdb::detail {

struct ColumnDef {
  std::string name;
  FieldType type = FieldType::text;
  bool global = false;
  int repetitions = 1;
  std::string defaultSql;  // SQLite's expression of the DEFAULT value; empty: none
  bool unique = false;     // UNIQUE or PRIMARY KEY
  bool notNull = false;    // NOT NULL or PRIMARY KEY
};

struct DdlStatement {
  enum class Kind { createTable, dropTable, addField, dropField, createIndex, dropIndex, setDefault, dropDefault, renameTable, renameField };
  Kind kind = Kind::createTable;
  std::string table;               // as written: a new base table, or a table occurrence
  std::vector<ColumnDef> columns;  // createTable: every column; addField: the new one
  std::string field;               // dropField, createIndex, dropIndex, setDefault, dropDefault, renameField
  std::string newName;             // renameTable, renameField
  std::string defaultSql;          // setDefault
};

struct Translation {
  enum class Kind { query, change, ddl };
  Kind kind = Kind::query;
  std::string sql;  // query and change: the SQLite statement (TRUNCATE TABLE is a change)
  DdlStatement ddl;
};

// The two catalog tables, which every file offers beside its own tables.
inline constexpr std::string_view kTablesCatalog = "FileMaker_Tables";
inline constexpr std::string_view kFieldsCatalog = "FileMaker_Fields";

Status translateStatement(const Model& model, std::string_view sql, Translation& out);

// A calculation field's formula, an expression in the host's dialect over the fields of its
// own table. Quoted names are checked here: SQLite would read an unknown one in a table's
// definition as a text constant.
Status translateExpression(const BaseTableInfo& table, std::string_view expression, std::string& out);

// SQLite's declared type of a column of a field of this type.
std::string_view sqliteColumnType(FieldType type);

}  // namespace hostdb::detail
