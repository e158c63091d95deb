// Solutions built from scripts of SQL statements and model directives.
#include "db/Solution.h"

#include <charconv>
#include <vector>

#include "db/SqlTokens.h"

namespace hostdb {

using namespace detail;

// Defined in the source file that the build generates from host/demo/Sales.sql.
extern const std::string_view kDemoSolutionScript;

namespace {

// One ";"-separated item of a script, as tokens and as its own text.
struct Item {
  std::vector<Token> tokens;
  std::string_view text;
  size_t offset = 0;
};

class ItemReader {
 public:
  explicit ItemReader(const Item& item) : item_(item) {}

  bool word(std::string_view w) {
    if (pos_ < item_.tokens.size() && isWord(item_.tokens[pos_], w)) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A name or a text literal: the directives take either.
  bool name(std::string& out) {
    if (pos_ >= item_.tokens.size()) return false;
    const Token& t = item_.tokens[pos_];
    if (t.kind == TokenKind::quotedIdentifier || t.kind == TokenKind::string) {
      out = t.value;
    } else if (t.kind == TokenKind::identifier) {
      out = std::string(t.text);
    } else {
      return false;
    }
    ++pos_;
    return true;
  }

  bool symbol(std::string_view s) {
    if (pos_ < item_.tokens.size() && isSymbol(item_.tokens[pos_], s)) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool number(std::int64_t& out) {
    if (pos_ >= item_.tokens.size() || item_.tokens[pos_].kind != TokenKind::number) return false;
    std::string_view digits = item_.tokens[pos_++].text;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && end == digits.data() + digits.size();
  }

  bool atEnd() const { return pos_ == item_.tokens.size(); }

  // The item's text from the current token to its end.
  std::string_view rest() const {
    if (atEnd()) return {};
    return item_.text.substr(item_.tokens[pos_].offset - item_.offset);
  }

 private:
  const Item& item_;
  size_t pos_ = 0;
};

std::optional<FieldType> resultType(const std::string& word) {
  if (equalNames(word, "varchar") || equalNames(word, "text")) return FieldType::text;
  if (equalNames(word, "numeric") || equalNames(word, "decimal") || equalNames(word, "number")) return FieldType::number;
  if (equalNames(word, "date")) return FieldType::date;
  if (equalNames(word, "time")) return FieldType::time;
  if (equalNames(word, "timestamp")) return FieldType::timestamp;
  if (equalNames(word, "longvarbinary") || equalNames(word, "container")) return FieldType::container;
  return std::nullopt;
}

Status malformed(std::string_view directive) {
  return Status::failure(errors::kSqlSyntax, "The " + std::string(directive) + " directive is malformed.");
}

Status runItem(File& file, const Item& item) {
  ItemReader r(item);
  std::string a;
  std::string b;
  if (r.word("FILE")) {
    if (!r.name(a) || !r.atEnd()) return malformed("FILE");
    return file.setName(a);
  }
  if (r.word("OCCURRENCE")) {
    if (!r.name(a) || !r.word("OF") || !r.name(b) || !r.atEnd()) return malformed("OCCURRENCE");
    return file.addOccurrence(a, b);
  }
  if (r.word("CALCULATION")) {
    std::string type;
    if (!r.name(a) || !r.symbol(".") || !r.name(b) || !r.name(type) || !r.word("AS") || r.atEnd()) return malformed("CALCULATION");
    auto t = resultType(type);
    if (!t) return malformed("CALCULATION");
    return file.addField(a, {b, *t, false, FieldClass::calculated, std::string(r.rest())});
  }
  if (r.word("LAYOUT")) {
    if (!r.name(a) || !r.word("ON") || !r.name(b)) return malformed("LAYOUT");
    std::vector<std::string> fields;
    if (r.word("FIELDS")) {
      do {
        std::string field;
        if (!r.name(field)) return malformed("LAYOUT");
        fields.push_back(field);
      } while (r.symbol(","));
    }
    if (!r.atEnd()) return malformed("LAYOUT");
    return file.addLayout(a, b, fields);
  }
  if (r.word("WINDOW")) {
    Window w;
    if (!r.word("LAYOUT") || !r.name(w.layout)) return malformed("WINDOW");
    if (r.word("RECORD") && !r.number(w.recordId)) return malformed("WINDOW");
    if (!r.atEnd()) return malformed("WINDOW");
    return file.setWindow(w);
  }
  std::string ignored;
  return file.executeSQLText(item.text, {}, ",", "\r", &ignored);
}

}  // namespace

Status loadSolution(File& file, std::string_view script) {
  std::vector<Token> tokens;
  if (Status s = tokenizeSql(script, tokens); !s.ok()) return s;
  std::vector<Item> items;
  Item current;
  auto finish = [&] {
    if (current.tokens.empty()) return;
    const Token& last = current.tokens.back();
    current.offset = current.tokens.front().offset;
    current.text = script.substr(current.offset, last.offset + last.text.size() - current.offset);
    items.push_back(std::move(current));
    current = {};
  };
  for (auto& t : tokens) {
    if (isSymbol(t, ";")) {
      finish();
    } else {
      current.tokens.push_back(std::move(t));
    }
  }
  finish();
  for (size_t i = 0; i < items.size(); ++i) {
    if (Status s = runItem(file, items[i]); !s.ok()) {
      s.message = "Item " + std::to_string(i + 1) + " (" + describePosition(script, items[i].offset) + "): " + s.message;
      return s;
    }
  }
  return Status::success();
}

std::string_view demoSolutionScript() { return kDemoSolutionScript; }

std::unique_ptr<File> createDemoSolution(const std::string& path, Status* status) {
  Status local;
  Status& st = status ? *status : local;
  auto file = File::create(path, "Sales", &st);
  if (!file) return nullptr;
  if (st = loadSolution(*file, demoSolutionScript()); !st.ok()) return nullptr;
  return file;
}

}  // namespace hostdb
