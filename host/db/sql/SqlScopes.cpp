// The scopes pass of the translator (see DmlTranslator.h).
//
// Takes: the pieces and the tree of queries. Gives: what each name stands for, found in its own
// query as SQLite finds it (a field of a FROM item, a column of a query in FROM, an AS name),
// then in the queries round it; each name spelt as SQLite knows the thing it names; ROWMODID
// read from the file's count of changes.
#include "db/sql/DmlTranslator.h"

namespace hostdb::detail::sql {

// Spelling and typing share one search: namedAt climbs from a name's own query to the outer ones
// and gives a Named, which is a field of a table or a column of a query. resolveNames turns it
// into a spelling through spellingOf, and nameTypeAt turns it into a type through typeOfNamed.
// Select lists are split by selectItemsOf and kept in selectItems_, while types are kept in
// resolved_. matchPieces runs before any lookup here, because selectItemsOf jumps over brackets by
// pieceMatch_.
auto DmlTranslator::resolveNames() -> void {
  if (!namesNeedResolving()) return;
  matchPieces();
  std::unordered_map<std::string, std::string> firstWritten;  // by nameKey
  for (size_t i = 0; i < pieces_.size(); ++i) {
    Piece& p = pieces_[i];
    // Words that introduce a table alias, keywords and function names must keep their text, so
    // they are passed over before any lookup.
    if (p.name.empty() || p.tableAlias || p.columnOf != kNone || !isNameUse(i)) continue;
    std::optional<std::string_view> known;
    if (i + 1 < pieces_.size() && pieces_[i + 1].text == ".") {
      known = sourceSpelling(i);
    } else if (p.target) {
      // A target column belongs to the first table of the statement, whatever the queries round it
      // hold, so the scopes are not searched.
      if (const FieldInfo* f = tables_.front()->field(p.name)) known = f->name;
    } else if (i == 0 || !isWordPiece(pieces_[i - 1], "AS")) {
      if (auto named = namedAt(i)) known = spellingOf(*named, 0);
    }
    // A name that stands for nothing known, or that follows AS, takes the spelling under which its
    // key first came up, so its later uses agree with it.
    if (!known) known = firstWritten.try_emplace(nameKey(p.name), p.name).first->second;
    // Only the text changes. The name stays as written, since later lookups still compare by it.
    if (!equalWords(*known, p.name)) p.text = quoteName(*known);
  }
}

auto DmlTranslator::resolveRowModIds() -> Status {
  for (size_t at : rowModIds_) {
    // Without a qualifier the table is clear only when the statement has exactly one reference.
    const Reference* reference = references_.size() == 1 ? &references_.front() : nullptr;
    bool qualified = at >= 2 && pieces_[at - 1].text == "." && !pieces_[at - 2].name.empty();
    if (qualified) {
      reference = nullptr;
      for (const auto& r : references_) {
        if (equalNames(r.name, pieces_[at - 2].name)) reference = &r;
      }
    }
    if (!reference) return Status::failure(errors::kSqlSyntax, "ROWMODID needs the name of its table here.");
    if (qualified) {
      // The subquery replaces the whole of T.ROWMODID. The two pieces before it are emptied rather
      // than erased, so the positions still waiting in rowModIds_ stay right.
      pieces_[at - 2].text.clear();
      pieces_[at - 1].text.clear();
      pieces_[at - 1].cat = Cat::operand;
    }
    // max over no rows is NULL, so a record with no row in the counts table reads as 0.
    pieces_[at].text = "(SELECT coalesce(max(mod_count), 0) FROM ryxhost_record_mods WHERE base_id = " +
                       std::to_string(reference->baseId) + " AND record_id = " + quoteName(reference->name) + ".ROWID)";
    pieces_[at].cat = Cat::operand;
  }
  return Status::success();
}

// SQLite ignores case for ASCII letters only, so the pass is needed once a name in the statement,
// a field or a reference holds another letter.
auto DmlTranslator::namesNeedResolving() const -> bool {
  auto beyondAscii = [](std::string_view name) {
    // Where char is signed, a byte such as 0xC3 is negative and would fail the comparison without
    // the cast.
    return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  };
  for (const Piece& p : pieces_) {
    if (beyondAscii(p.name)) return true;
  }
  for (const BaseTableInfo* table : tables_) {
    for (const FieldInfo& f : table->fields) {
      if (beyondAscii(f.name)) return true;
    }
  }
  return std::any_of(references_.begin(), references_.end(), [&](const Reference& r) { return beyondAscii(r.name); });
}

// Quotes are tested first: "order" in quotes is a name, though the bare word is a keyword.
auto DmlTranslator::isNameUse(size_t i) const -> bool {
  const Piece& p = pieces_[i];
  if (!p.text.empty() && p.text.front() == '"') return true;
  if (i + 1 < pieces_.size() && pieces_[i + 1].cat == Cat::open) return false;
  return sqlite3_keyword_check(p.text.data(), static_cast<int>(p.text.size())) == 0;
}

auto DmlTranslator::namedAt(size_t i) const -> std::optional<Named> {
  const Piece& p = pieces_[i];
  const bool qualified = i >= 2 && pieces_[i - 1].text == "." && !pieces_[i - 2].name.empty();
  for (size_t q = p.query; q != kNone; q = queries_[q].parent) {
    if (qualified) {
      // The nearest source with the qualifier's name decides, even when it lacks the column; outer
      // queries are not tried then.
      if (const Source* source = sourceNamed(q, pieces_[i - 2].name)) return sourceColumn(*source, p.name);
      continue;
    }
    for (const Source& source : queries_[q].sources) {
      if (auto named = sourceColumn(source, p.name)) return named;
    }
    // FROM items come before AS names: in SELECT a AS b FROM t, b means the field b of t if there
    // is one.
    if (auto named = listedName(q, p.name)) return named;
  }
  return std::nullopt;
}

auto DmlTranslator::nameTypeAt(size_t i) const -> std::optional<NameType> {
  const Piece& p = pieces_[i];
  if (p.columnOf == kNone && p.name.empty()) return std::nullopt;
  if (resolved_.size() != pieces_.size()) resolved_.assign(pieces_.size(), Resolution{});
  Resolution& r = resolved_[i];
  if (r.state == Resolution::done) return r.type;
  // In SELECT x + 1 AS x, with no field x, the inner x finds its own item; the busy mark ends that
  // circle.
  if (r.state == Resolution::busy) return std::nullopt;  // a name that stands for itself
  r.state = Resolution::busy;
  std::optional<NameType> found;
  if (p.columnOf != kNone) {
    found = columnType(p.columnOf, 0);
  } else if (auto named = namedAt(i)) {
    found = typeOfNamed(*named);
  }
  resolved_[i] = {Resolution::done, found};
  return found;
}

auto DmlTranslator::typeOfNamed(const Named& named) const -> NameType {
  if (named.field) return NameType{typeOfField(named.field->type), true};
  if (!named.listed) return columnType(named.query, named.column);
  Range r = selectItemsOf(queries_[named.query].select)[named.column].range;
  return NameType{typeOf(r.b, r.e), isNumberColumn(r.b, r.e)};
}

auto DmlTranslator::sourceColumn(const Source& source, std::string_view name) const -> std::optional<Named> {
  if (source.table) {
    const FieldInfo* f = source.table->field(name);
    if (!f) return std::nullopt;
    return Named{f};
  }
  if (source.query != kNone) return columnNamed(source.query, name);
  return std::nullopt;
}

// An alias hides the field beneath it: SELECT a AS b answers to b, not to a. For a star the result
// comes from the source behind it, not from this query.
auto DmlTranslator::columnNamed(size_t q, std::string_view name) const -> std::optional<Named> {
  const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
  for (size_t c = 0; c < items.size(); ++c) {
    Range r = items[c].range;
    if (!items[c].alias.empty()) {
      if (equalNames(items[c].alias, name)) return Named{nullptr, q, c};
    } else if (isLoneField(r.b, r.e)) {
      if (equalNames(pieces_[r.e - 1].name, name)) return Named{nullptr, q, c};
    } else if (r.e == r.b + 1 && pieces_[r.b].text == "*") {
      for (const Source& source : queries_[q].sources) {
        if (auto named = sourceColumn(source, name)) return named;
      }
    } else if (r.e == r.b + 3 && pieces_[r.e - 1].text == "*" && pieces_[r.b + 1].text == "." && !pieces_[r.b].name.empty()) {
      const Source* source = sourceNamed(q, pieces_[r.b].name);
      if (auto named = source ? sourceColumn(*source, name) : std::nullopt) return named;
    }
  }
  return std::nullopt;
}

auto DmlTranslator::listedName(size_t q, std::string_view name) const -> std::optional<Named> {
  if (queries_[q].select == kNone) return std::nullopt;
  const std::vector<SelectItem>& items = selectItemsOf(queries_[q].select);
  for (size_t c = 0; c < items.size(); ++c) {
    const SelectItem& item = items[c];
    // The last member marks the item as listed, so typeOfNamed works out its type from the item's
    // own expression.
    if (!item.alias.empty() && equalNames(item.alias, name) && item.range.b < item.range.e) return Named{nullptr, q, c, true};
  }
  return std::nullopt;
}

auto DmlTranslator::sourceSpelling(size_t i) const -> std::optional<std::string_view> {
  for (size_t q = pieces_[i].query; q != kNone; q = queries_[q].parent) {
    if (const Source* source = sourceNamed(q, pieces_[i].name)) return source->name;
  }
  // When no query from here outwards has such a source, the references of the whole statement are
  // tried.
  if (const Reference* r = referenceNamed(pieces_[i].name)) return r->name;
  return std::nullopt;
}

// An alias gives the spelling outright; a lone field without one is followed inwards to what it
// names. The depth limit stops names that lead back to each other. The result is a view into
// stored names, so those must outlive its use.
auto DmlTranslator::spellingOf(const Named& named, size_t depth) const -> std::optional<std::string_view> {
  if (named.field) return named.field->name;
  const std::vector<SelectItem>& items = selectItemsOf(queries_[named.query].select);
  if (named.column >= items.size()) return std::nullopt;
  const SelectItem& item = items[named.column];
  if (!item.alias.empty()) return item.alias;
  if (!isLoneField(item.range.b, item.range.e) || depth > queries_.size()) return std::nullopt;
  auto inner = namedAt(item.range.e - 1);
  return inner ? spellingOf(*inner, depth + 1) : std::nullopt;
}

auto DmlTranslator::selectItemsOf(size_t select) const -> const std::vector<SelectItem>& {
  if (auto known = selectItems_.find(select); known != selectItems_.end()) return known->second;
  std::vector<SelectItem>& items = selectItems_[select];
  size_t start = select + 1;
  auto isEnd = [&](const Piece& p) {
    for (std::string_view w : {"FROM", "UNION", "EXCEPT", "INTERSECT", "ORDER", "WHERE", "GROUP", "HAVING", "LIMIT"}) {
      if (isWordPiece(p, w)) return true;
    }
    return p.cat == Cat::close;
  };
  // The loop runs one step past the last piece so that a list ending with the statement still
  // closes its last item.
  for (size_t k = start; k <= pieces_.size(); ++k) {
    if (k < pieces_.size() && pieces_[k].cat == Cat::open) {
      // Commas inside brackets, as in coalesce(a, b), do not split items. A closing bracket met
      // here is therefore the one round the query itself.
      k = pieceMatch_[k];
      continue;
    }
    bool end = k == pieces_.size() || isEnd(pieces_[k]);
    if (!end && !(pieces_[k].cat == Cat::boundary && pieces_[k].text == ",")) continue;
    size_t b = start;
    while (b < k && (isWordPiece(pieces_[b], "DISTINCT") || isWordPiece(pieces_[b], "ALL"))) ++b;
    size_t itemEnd = k;
    std::string alias;
    // With a AS x at pieces 5 to 7, b is 5 and k is 8: the alias is x and the range shrinks to 5
    // up to, but not including, 6.
    if (itemEnd >= b + 2 && isWordPiece(pieces_[itemEnd - 2], "AS") && !pieces_[itemEnd - 1].name.empty()) {
      alias = pieces_[itemEnd - 1].name;
      itemEnd -= 2;
    }
    items.push_back({{b, itemEnd}, alias});
    if (end) break;
    start = k + 1;
  }
  return items;
}

}  // namespace hostdb::detail::sql
