// Tokenizer of the host's SQL dialect.
#include "db/SqlTokens.h"

namespace hostdb::detail {

namespace {

// Turns a statement into tokens in one pass from left to right, and writes names and texts back as
// SQL. Each branch of the tokenizer moves one shared position past what it read, and the token's
// text is then cut out as a view of the statement, so the statement must outlive its tokens. Only
// the unquoted value of a literal or quoted name is a copy. The quoting functions reverse the
// undoubling done while reading, and failures turn a byte offset into a line and column for their
// message.
bool isNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
// Digits and "$" continue a name but cannot start one: a1$ is one token, while $a is refused at
// its first character.
bool isNamePart(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

Status syntaxError(std::string_view sql, size_t offset, const std::string& what) {
  return Status::failure(errors::kSqlSyntax, what + " (" + describePosition(sql, offset) + ").");
}

// Reads a literal that starts at pos with quote and ends at the next single quote character;
// a doubled quote stands for one.
bool readQuoted(std::string_view sql, size_t& pos, char quote, std::string& value) {
  // The work is done on a copy of the position, so pos stays on the opening quote when the literal
  // never ends.
  size_t p = pos + 1;
  while (p < sql.size()) {
    if (sql[p] == quote) {
      // In 'it''s' the second quote is followed by another, so one quote is added and both are
      // skipped. The last quote has no such neighbour and closes the literal.
      if (p + 1 < sql.size() && sql[p + 1] == quote) {
        value += quote;
        p += 2;
        continue;
      }
      pos = p + 1;
      return true;
    }
    value += sql[p++];
  }
  return false;
}

}  // namespace

Status tokenizeSql(std::string_view sql, std::vector<Token>& tokens) {
  tokens.clear();
  // A token and the blank after it take some three characters or more in a long statement:
  // its tokens are not moved again and again as the vector grows.
  tokens.reserve(sql.size() / 3 + 16);
  size_t pos = 0;
  while (pos < sql.size()) {
    char c = sql[pos];
    if (isBlank(c)) {
      ++pos;
      continue;
    }
    // This must come before the symbols, or "--" would be read as two minus signs. The line break
    // itself is left for the blank test.
    if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
      while (pos < sql.size() && sql[pos] != '\n' && sql[pos] != '\r') ++pos;
      continue;
    }
    if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
      size_t close = sql.find("*/", pos + 2);
      if (close == std::string_view::npos) return syntaxError(sql, pos, "Comment is not terminated");
      pos = close + 2;
      continue;
    }
    Token token;
    token.offset = pos;
    size_t start = pos;
    if (c == '\'' || c == '"') {
      token.kind = c == '\'' ? TokenKind::string : TokenKind::quotedIdentifier;
      if (!readQuoted(sql, pos, c, token.value)) {
        return syntaxError(sql, start, c == '\'' ? "Text literal is not terminated" : "Quoted name is not terminated");
      }
    } else if (isDigit(c) || (c == '.' && pos + 1 < sql.size() && isDigit(sql[pos + 1]))) {
      token.kind = TokenKind::number;
      while (pos < sql.size() && isDigit(sql[pos])) ++pos;
      if (pos < sql.size() && sql[pos] == '.') {
        ++pos;
        while (pos < sql.size() && isDigit(sql[pos])) ++pos;
      }
      if (pos < sql.size() && (sql[pos] == 'e' || sql[pos] == 'E')) {
        // The exponent is tried on a second position and taken only if a digit follows. 2e+3 is
        // read whole, while 1e leaves pos on the "e", which the name check below then refuses.
        size_t p = pos + 1;
        if (p < sql.size() && (sql[p] == '+' || sql[p] == '-')) ++p;
        if (p < sql.size() && isDigit(sql[p])) {
          pos = p;
          while (pos < sql.size() && isDigit(sql[pos])) ++pos;
        }
      }
      // Without this, 12abc would pass as the number 12 followed by the name abc.
      if (pos < sql.size() && isNameStart(static_cast<unsigned char>(sql[pos]))) {
        return syntaxError(sql, start, "Malformed number");
      }
    } else if (isNameStart(static_cast<unsigned char>(c))) {
      token.kind = TokenKind::identifier;
      while (pos < sql.size() && isNamePart(static_cast<unsigned char>(sql[pos]))) ++pos;
    } else if (c == '?') {
      token.kind = TokenKind::parameter;
      ++pos;
    } else {
      token.kind = TokenKind::symbol;
      // Longer symbols are tried first, or "<=" would split into "<" and "=". substr cuts short at
      // the end of the statement, so no bounds check is needed.
      std::string_view two = sql.substr(pos, 2);
      // "->" and "->>" are SQLite's, read whole so that they can be refused by name.
      if (sql.substr(pos, 3) == "->>") {
        pos += 3;
      } else if (two == "->" || two == "<=" || two == ">=" || two == "<>" || two == "!=" || two == "||" || two == "**") {
        pos += 2;
      } else if (std::string_view("(),.;+-*/%^=<>[]").find(c) != std::string_view::npos) {
        ++pos;
      } else {
        return syntaxError(sql, start, "Unexpected character '" + std::string(1, c) + "'");
      }
    }
    // The text keeps its quotes, unlike value.
    token.text = sql.substr(start, pos - start);
    tokens.push_back(std::move(token));
  }
  return Status::success();
}

bool isWord(const Token& token, std::string_view upperWord) {
  // The kind is tested first, so a quoted "select" is a name and is not taken for the keyword.
  return token.kind == TokenKind::identifier && equalWords(token.text, upperWord);
}

bool isSymbol(const Token& token, std::string_view symbol) {
  return token.kind == TokenKind::symbol && token.text == symbol;
}

std::string quoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string quoteText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string describePosition(std::string_view sql, size_t offset) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < offset && i < sql.size(); ++i) {
    if (sql[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace hostdb::detail
