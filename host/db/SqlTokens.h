// Tokens of the host's SQL dialect.
//
// Every rewrite of a statement works on these tokens, never on the statement's text, so that a
// quoted name or a text literal that happens to hold a keyword, a "+" or a quote passes through
// untouched. Comments ("--" to the end of the line, "/* ... */") and white space are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/Status.h"
#include "db/Text.h"

namespace hostdb::detail {

enum class TokenKind {
  identifier,        // bare name or keyword, as written
  quotedIdentifier,  // "name"; value holds the name with "" undoubled
  string,            // 'text'; value holds the text with '' undoubled
  number,
  parameter,         // ?
  symbol,            // ( ) , . ; + - * / % ^ ** = < > <= >= <> != || [ ] -> ->>
};

struct Token {
  TokenKind kind = TokenKind::symbol;
  std::string_view text;  // the token as written in the statement
  std::string value;      // the unquoted name or text (quoted kinds only)
  size_t offset = 0;      // byte offset in the statement
};

// Splits a statement into tokens; a failure (an unterminated literal or comment, a character
// that belongs to no token) is a syntax error with the place it happened.
Status tokenizeSql(std::string_view sql, std::vector<Token>& tokens);

// Whether a token is the bare word given (compared without regard to the case of a-z).
bool isWord(const Token& token, std::string_view upperWord);
bool isSymbol(const Token& token, std::string_view symbol);
// A name between double quotes, its own double quotes doubled.
std::string quoteName(std::string_view name);
// A text between single quotes, its own single quotes doubled.
std::string quoteText(std::string_view text);
// "line L, column C" of a byte offset, for messages.
std::string describePosition(std::string_view sql, size_t offset);

}  // namespace hostdb::detail
