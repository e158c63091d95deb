// A small file model for the stand-in host's fuzzers: two base tables with a field of each
// type, an occurrence of each under another name as well, and a layout.
#pragma once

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
