// A small file model for the stand-in host's fuzzers: two base tables with a field of each
// type, an occurrence of each under another name as well, and a layout; and two tables whose
// names meet those: Notes, with fields named as the others' but of other types (and one named
// as the translator's own names), and ryx_values.
#pragma once

#include <utility>
#include <vector>

#include "db/Model.h"

namespace fuzzing {

inline const hostdb::Model& smallModel() {
  using namespace hostdb;
  static const Model model = [] {
    Model m;
    m.fileName = "Sales";
    const char* names[] = {"Name", "Credit", "Born", "CallAt", "Created", "Photo"};
    const FieldType types[] = {FieldType::text, FieldType::number, FieldType::date,
                               FieldType::time, FieldType::timestamp, FieldType::container};
    std::int64_t key = 1;
    for (std::int64_t table = 1; table <= 2; ++table) {
      BaseTableInfo base;
      base.id = table;
      base.name = table == 1 ? "Contacts" : "Invoices";
      for (int i = 0; i < 6; ++i) {
        FieldInfo field;
        field.key = key++;
        field.id = i + 1;
        field.name = names[i];
        field.type = types[i];
        base.fields.push_back(field);
      }
      m.baseTables.push_back(base);
      m.occurrences.push_back({1065088 + table, base.name, table});
      m.occurrences.push_back({1065090 + table, base.name + " Other", table});
    }
    const struct {
      const char* table;
      std::vector<std::pair<const char*, FieldType>> fields;
    } others[] = {{"Notes", {{"Credit", FieldType::text}, {"Name", FieldType::number},
                             {"Born", FieldType::text}, {"ryx_value", FieldType::number}}},
                  {"ryx_values", {{"ryx_value", FieldType::text}, {"v", FieldType::number}}}};
    for (const auto& other : others) {
      BaseTableInfo base;
      base.id = static_cast<std::int64_t>(m.baseTables.size()) + 1;
      base.name = other.table;
      for (const auto& [name, type] : other.fields) {
        FieldInfo field;
        field.key = key++;
        field.id = static_cast<std::int64_t>(base.fields.size()) + 1;
        field.name = name;
        field.type = type;
        base.fields.push_back(field);
      }
      m.baseTables.push_back(base);
      m.occurrences.push_back({1065100 + base.id, base.name, base.id});
    }
    LayoutInfo layout;
    layout.id = 1;
    layout.name = "Contact Details";
    layout.occurrenceId = 1065089;
    layout.fields.push_back({1065089, 1});
    m.layouts.push_back(layout);
    m.window.layout = "Contact Details";
    m.window.recordId = 1;
    return m;
  }();
  return model;
}

}  // namespace fuzzing
