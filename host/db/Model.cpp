// Look-ups in the host's model of a file.
#include "db/Model.h"

#include "db/Text.h"

namespace hostdb {

using detail::findNamed;

namespace {

// Passed to findNamed as the way to read a name, so one look-up serves fields, occurrences, base
// tables and layouts. The view points into the info's own string and must not outlive it.
template <typename Info>
std::string_view nameOf(const Info& info) {
  return info.name;
}

}  // namespace

const FieldInfo* BaseTableInfo::field(std::string_view fieldName) const {
  return findNamed(fields, fieldName, nameOf<FieldInfo>);
}

const OccurrenceInfo* Model::occurrence(std::string_view name) const {
  return findNamed(occurrences, name, nameOf<OccurrenceInfo>);
}

// The result points into this snapshot's vector, so it holds only while the Model lives and that
// vector is unchanged; null when no occurrence has the id.
const OccurrenceInfo* Model::occurrenceById(std::int64_t id) const {
  for (const auto& o : occurrences) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

const BaseTableInfo* Model::baseTable(std::string_view name) const {
  return findNamed(baseTables, name, nameOf<BaseTableInfo>);
}

const BaseTableInfo* Model::baseTableById(std::int64_t id) const {
  for (const auto& b : baseTables) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

// Null when the snapshot holds no base table with the occurrence's baseTableId.
const BaseTableInfo* Model::baseTableOf(const OccurrenceInfo& o) const { return baseTableById(o.baseTableId); }

const LayoutInfo* Model::layout(std::string_view name) const { return findNamed(layouts, name, nameOf<LayoutInfo>); }

// Searches across the tables by key, because a field's id is unique only within its base table.
const FieldInfo* Model::fieldByKey(std::int64_t key) const {
  for (const auto& b : baseTables) {
    for (const auto& f : b.fields) {
      if (f.key == key) return &f;
    }
  }
  return nullptr;
}

std::vector<std::string> Model::layoutFieldNames(const LayoutInfo& l) const {
  std::vector<std::string> names;
  for (const auto& lf : l.fields) {
    const OccurrenceInfo* o = occurrenceById(lf.occurrenceId);
    const FieldInfo* f = fieldByKey(lf.fieldKey);
    // A skipped entry leaves no gap, so positions in the result need not match those in l.fields.
    if (!o || !f) continue;
    // On a layout of occurrence 1, its field "Total" gives "Total", while "City" of occurrence 2,
    // "Customers", gives "Customers::City".
    names.push_back(o->id == l.occurrenceId ? f->name : o->name + "::" + f->name);
  }
  return names;
}

std::string catalogFieldType(const FieldInfo& field) {
  std::string_view word;
  switch (field.type) {
    case FieldType::text: word = "varchar"; break;
    case FieldType::number: word = "decimal"; break;
    case FieldType::date: word = "date"; break;
    case FieldType::time: word = "time"; break;
    case FieldType::timestamp: word = "timestamp"; break;
    case FieldType::container: word = "binary"; break;
  }
  // A global number field gives "global decimal".
  return field.global ? "global " + std::string(word) : std::string(word);
}

std::string_view catalogFieldClass(FieldClass c) {
  switch (c) {
    case FieldClass::normal: return "Normal";
    case FieldClass::calculated: return "Calculated";
    case FieldClass::summary: return "Summary";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "Normal";
}

std::string_view fieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::text: return "Text";
    case FieldType::number: return "Number";
    case FieldType::date: return "Date";
    case FieldType::time: return "Time";
    case FieldType::timestamp: return "Timestamp";
    case FieldType::container: return "Container";
  }
  return "Text";
}

}  // namespace hostdb
