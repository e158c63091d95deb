// The host's own model of a file, beside the user's data: base tables and their fields, table
// occurrences, layouts, the window's current layout and record, the file's name and path.
//
// A `Model` is a snapshot: the file keeps the model in its own metadata tables and hands out
// copies, so a snapshot never changes under its reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostdb {

enum class FieldType { text, number, date, time, timestamp, container };
enum class FieldClass { normal, calculated, summary };

struct FieldInfo {
  std::int64_t key = 0;  // unique within the file; layouts refer to fields by it
  std::int64_t id = 0;   // the host's field id, unique within its base table
  std::string name;
  FieldType type = FieldType::text;
  bool global = false;
  FieldClass fieldClass = FieldClass::normal;
  int repetitions = 1;
  bool indexed = false;
  std::string formula;  // calculation fields: an expression in the host's SQL dialect
  std::int64_t modCount = 0;
  std::string defaultSql;  // the value a new record gets when an INSERT names no value (SQLite's expression)
};

struct BaseTableInfo {
  std::int64_t id = 0;
  std::string name;
  std::vector<FieldInfo> fields;  // in creation order
  std::int64_t modCount = 0;

  const FieldInfo* field(std::string_view name) const;
};

struct OccurrenceInfo {
  std::int64_t id = 0;  // the host's table id (TableID of "FileMaker_Tables")
  std::string name;
  std::int64_t baseTableId = 0;
};

struct LayoutField {
  std::int64_t occurrenceId = 0;
  std::int64_t fieldKey = 0;
};

struct LayoutInfo {
  std::int64_t id = 0;
  std::string name;
  std::int64_t occurrenceId = 0;
  std::vector<LayoutField> fields;
};

// The current layout and record of a window.
struct Window {
  std::string layout;
  std::int64_t recordId = 0;
  bool operator==(const Window&) const = default;
};

struct Model {
  std::string fileName;
  std::string filePath;
  std::vector<BaseTableInfo> baseTables;     // in creation order
  std::vector<OccurrenceInfo> occurrences;   // in creation order
  std::vector<LayoutInfo> layouts;           // in creation order
  Window window;

  // Look-ups by name follow the host's name rule (db/Text.h): names that upper() makes the same
  // are one name.
  const OccurrenceInfo* occurrence(std::string_view name) const;
  const OccurrenceInfo* occurrenceById(std::int64_t id) const;
  const BaseTableInfo* baseTable(std::string_view name) const;
  const BaseTableInfo* baseTableById(std::int64_t id) const;
  const BaseTableInfo* baseTableOf(const OccurrenceInfo& occurrence) const;
  const LayoutInfo* layout(std::string_view name) const;
  const FieldInfo* fieldByKey(std::int64_t key) const;

  // Names of the fields on a layout as the host lists them: fields of the layout's own
  // occurrence by name, others as "Occurrence::Field"; fields that no longer exist are left out.
  std::vector<std::string> layoutFieldNames(const LayoutInfo& layout) const;
};

// The type word of the field catalog: varchar, decimal, date, time, timestamp or binary, with
// "global " in front for global storage.
std::string catalogFieldType(const FieldInfo& field);
// The class word of the field catalog: Normal, Calculated or Summary.
std::string_view catalogFieldClass(FieldClass c);
// The evaluator's type word: Text, Number, Date, Time, Timestamp or Container.
std::string_view fieldTypeName(FieldType t);

}  // namespace hostdb
