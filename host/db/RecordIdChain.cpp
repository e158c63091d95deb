#include "db/RecordIdChain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/SqlFunctions.h"
#include "db/SqlTokens.h"

namespace hostdb::detail {

namespace {

// ' ', or one of '\t' '\n' '\v' '\f' '\r', which follow each other.
bool isSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the chain from its end towards its start; `at` is where the part not yet read ends.
class BackwardReader {
 public:
  explicit BackwardReader(std::string_view sql) : sql_(sql), at_(sql.size()) {}

  size_t at() const { return at_; }

  // White space before `at`; true when there was some.
  bool spaces() {
    const size_t before = at_;
    while (at_ > 0 && isSpace(sql_[at_ - 1])) --at_;
    return at_ < before;
  }
  // `text` right before `at`, exactly as given.
  bool exactly(std::string_view text) {
    if (at_ < text.size() || sql_.compare(at_ - text.size(), text.size(), text) != 0) return false;
    at_ -= text.size();
    return true;
  }
  bool symbol(char c) {
    if (at_ == 0 || sql_[at_ - 1] != c) return false;
    --at_;
    return true;
  }
  // The word (given in upper case letters A-Z) right before `at`, in any case, with white space
  // before it.
  bool word(std::string_view upper) {
    if (at_ < upper.size() + 1) return false;
    const size_t start = at_ - upper.size();
    for (size_t k = 0; k < upper.size(); ++k) {
      // Clearing bit 5 turns a-z into A-Z; no other character turns into a letter so.
      if ((sql_[start + k] & ~0x20) != upper[k]) return false;
    }
    if (!isSpace(sql_[start - 1])) return false;
    at_ = start;
    return true;
  }
  // 1 to 18 digits right before `at`: a number that any integer holds.
  bool digits(std::int64_t* value) {
    size_t start = at_;
    while (start > 0 && isDigit(sql_[start - 1])) --start;
    if (start == at_ || at_ - start > 18) return false;
    *value = 0;
    for (size_t k = start; k < at_; ++k) *value = *value * 10 + (sql_[k] - '0');
    at_ = start;
    return true;
  }

 private:
  std::string_view sql_;
  size_t at_;
};

bool isTableName(const Token& t) { return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier; }

// DELETE FROM t, SELECT c FROM t, or UPDATE t SET ... without a FROM of its own; balanced
// parentheses, no parameter, and nothing after its last token (a comment) but white space.
bool isChainablePrefix(std::string_view prefix) {
  std::vector<Token> tokens;
  if (!tokenizeSql(prefix, tokens).ok() || tokens.empty()) return false;
  const Token& last = tokens.back();
  for (size_t k = last.offset + last.text.size(); k < prefix.size(); ++k) {
    if (!isSpace(prefix[k])) return false;
  }
  int depth = 0;
  for (const Token& t : tokens) {
    if (t.kind == TokenKind::parameter || isSymbol(t, ";")) return false;
    if (isSymbol(t, "(")) ++depth;
    if (isSymbol(t, ")") && --depth < 0) return false;
  }
  if (depth != 0) return false;
  const size_t n = tokens.size();
  if (isWord(tokens[0], "DELETE")) return n == 3 && isWord(tokens[1], "FROM") && isTableName(tokens[2]);
  if (isWord(tokens[0], "SELECT")) {
    return n == 4 && isTableName(tokens[1]) && isWord(tokens[2], "FROM") && isTableName(tokens[3]);
  }
  if (!isWord(tokens[0], "UPDATE") || n < 4 || !isTableName(tokens[1]) || !isWord(tokens[2], "SET")) return false;
  depth = 0;
  for (const Token& t : tokens) {
    if (isSymbol(t, "(")) ++depth;
    if (isSymbol(t, ")")) --depth;
    if (depth == 0 && isWord(t, "FROM")) return false;
  }
  return true;
}

// Whether `values`, each counted once, are every whole number from the lowest to the highest,
// which it sets. Ids in order (or in reverse order) are told without sorting a copy.
bool isOneStretch(const std::vector<std::int64_t>& values, std::int64_t* lowest, std::int64_t* highest) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  *lowest = *low;
  *highest = *high;
  const auto span = static_cast<std::uint64_t>(*highest - *lowest);
  if (span + 1 == values.size()) {
    // As many values as the span holds: one stretch unless one of them comes twice.
    if (std::is_sorted(values.begin(), values.end(), std::less_equal<>()) ||
        std::is_sorted(values.begin(), values.end(), std::greater_equal<>())) {
      return true;
    }
  } else if (span + 1 > values.size()) {
    return false;
  }
  std::vector<std::int64_t> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return static_cast<std::uint64_t>(*highest - *lowest) + 1 == sorted.size();
}

}  // namespace

bool findRecordIdChain(std::string_view sql, RecordIdChain& out) {
  BackwardReader reader(sql);
  reader.spaces();
  // The ids as read, from the last to the first.
  std::vector<std::int64_t> values;
  values.reserve(512);
  std::string_view rowid;
  for (;;) {
    std::int64_t id = 0;
    if (!reader.digits(&id)) return false;
    values.push_back(id);
    // " or rowid=" before the id, the spelling a plug-in writes, is read at once: the reading
    // below would read it so too. The first term follows WHERE, so it is always read below.
    if (reader.exactly(" or rowid=")) {
      reader.spaces();
      continue;
    }
    reader.spaces();
    if (!reader.symbol('=')) return false;
    reader.spaces();
    const size_t end = reader.at();
    if (!reader.word("ROWID")) return false;
    rowid = sql.substr(reader.at(), end - reader.at());
    reader.spaces();
    if (reader.word("OR")) {
      if (!reader.spaces()) return false;
      continue;
    }
    if (reader.word("WHERE")) break;
    return false;
  }
  const std::string_view prefix = sql.substr(0, reader.at());
  if (!isChainablePrefix(prefix)) return false;

  out.rowid = std::string(rowid);
  out.statement = std::string(prefix) + "WHERE " + out.rowid + " = ?";
  std::reverse(values.begin(), values.end());
  out.ids.clear();
  if (!isOneStretch(values, &out.lowest, &out.highest)) {
    out.isStretch = false;
    // JSON writes a number without leading zeros, which SQL reads as nothing.
    out.ids.reserve(values.size() * 8 + 2);
    out.ids += '[';
    for (const std::int64_t value : values) {
      if (out.ids.size() > 1) out.ids += ',';
      out.ids += std::to_string(value);
    }
    out.ids += ']';
  } else {
    out.isStretch = true;
  }
  return true;
}

namespace {

// The translation of chain.statement without its condition's right side (the argument function
// of ?1), which ends " WHERE rowid = "; false when the translation does not end so.
bool cutOneId(const RecordIdChain& chain, std::string* translated) {
  // The translation reads every parameter through the argument function.
  const std::string oneId = std::string(kArgumentFunction) + "(?1)";
  const std::string condition = " WHERE " + chain.rowid + " = " + oneId;
  if (translated->size() < condition.size() ||
      translated->compare(translated->size() - condition.size(), condition.size(), condition) != 0) {
    return false;
  }
  translated->resize(translated->size() - oneId.size() - 3);
  return true;
}

}  // namespace

bool readIdsFromParameter(const RecordIdChain& chain, std::string* translated) {
  if (!cutOneId(chain, translated)) return false;
  *translated += " IN (SELECT value FROM json_each(?1))";
  return true;
}

bool readStretchFromParameters(const RecordIdChain& chain, std::string* translated) {
  if (!cutOneId(chain, translated)) return false;
  *translated += " BETWEEN ?1 AND ?2";
  return true;
}

}  // namespace hostdb::detail
