// The host's calculation evaluator: a lexer, a parser into a small tree, and its evaluation.
//
// Choices the host's documents leave open, made here:
// - Numbers are exact decimals; a result of arithmetic keeps at most 16 digits after the point
//   (the host's default precision), rounded half away from zero. Division by zero, a date,
//   time or timestamp out of the host's range (db/DateCounts.h) and a text that is no date, time
//   or timestamp answer "?", the host's sign of a value it cannot compute.
// - Dates count days from 1/1/0001 (day 1), times and timestamps count seconds (a timestamp
//   from 1/1/0001 0:00:00): date ± number is a date, date − date a number of days, time ± number
//   a time, timestamp ± number a timestamp; every other arithmetic answers a number.
// - A unary minus binds tighter than "^" (-2^2 is 4). It changes the sign alone and keeps every
//   digit, as Abs does, so -x answers in every operation as x does with the sign applied.
// - Comparisons compare numbers, dates, times and timestamps by value; when either side is text
//   both compare as texts, without regard to the case of a-z. AND and OR stop as soon as the
//   result is known.
// - The text form of a date, time or timestamp joined with "&" or asked for with GetAsText is
//   the host's default US form: "3/5/2014", "9:07:03", "3/5/2014 9:07:03".
// - A name without parentheses is a Let variable, else a field, else a registered function
//   called without parameters (one that needs some is error 1201), else error 102. A field of
//   another table occurrence of the window's base table reads the current record (the
//   stand-in has no relationships); a field of an occurrence of another base table reads
//   empty, except a global field.
// - Evaluate answers "?" when its calculation fails, and nests at most 32 deep.
// - The text and value functions follow their pages of the host's functions reference: Left,
//   Right, Middle (a start at or below 1 counts as 1) and the Values functions count characters
//   and values from their whole part, none below 1; MiddleValues takes a starting value below 1
//   as 1, as Middle does. Position, PatternCount and FilterValues ignore case letter by letter
//   (Unicode's simple case folding); Substitute and Exact do not. Trim removes spaces only.
//   Each value LeftValues, RightValues, MiddleValues and FilterValues return ends with a return.
// - Abs, Int, Round and Mod answer empty for a parameter with no number; Mod by 0 answers "?".
//   Mod's remainder is that of the exact numbers, with the divisor's sign. Round rounds the
//   exact number by its digits: places before the point beyond them leave 0, as SQL's ROUND
//   does. Min and Max leave empty values out and compare the rest as the comparison operators do.
// - GetAsNumber keeps a text's digits and its first period, and is negative when the first
//   digits follow a minus sign or stand inside parentheses, with no period before the sign or
//   the parenthesis; a parenthesis that is never closed after them does not count.
// - Year, Month, Day, DayOfWeek, Hour, Minute and Seconds answer empty for an empty parameter
//   and "?" for a text that is no date or time. Char leaves out a group of five digits that is 0
//   or no character; Code answers "?" past 80 characters (400 digits).
// - GetAsBoolean: its page says an expression that fails answers "?" and that GetAsBoolean takes
//   "?" as 1, so GetAsBoolean ( 1/0 ) is 1; the text "?" written as such is taken alike.
// - A text that would grow past the most a text holds (db/Text.h) ends the calculation with the
//   host's error 7, "Running out of memory", before its memory is taken: "&", Substitute and List
//   count the length they would give first, Upper and Lower count as they change a stretch at a
//   time, ExecuteSQL's text as its rows come; a registered function's answer and the functions
//   that grow their parameters by at most a few times are checked on their answer.
// - A calculation that runs out of memory, in its ExecuteSQL as well, ends with error 7, having
//   freed what it made, and the next one runs. An exception that a registered function lets out
//   is the plug-in's own and goes on to the caller untouched.
// - A "(" that is never closed is the host's error 1207, "Unbalanced parenthesis", as the
//   EvaluationError page shows for abs(-1; any other calculation that ends too early is 1203,
//   "Unexpected end of calculation".
#include "db/Evaluator.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "db/DateCounts.h"
#include "db/Decimal.h"
#include "db/SqlTokens.h"
#include "db/Text.h"

namespace hostdb::detail {

namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6";  // U+00B6, the paragraph mark: a return
constexpr std::string_view kNotEqualSign = "\xE2\x89\xA0";      // U+2260
constexpr std::string_view kLessOrEqualSign = "\xE2\x89\xA4";   // U+2264
constexpr std::string_view kGreaterOrEqualSign = "\xE2\x89\xA5";  // U+2265
// Deeper nesting than any real calculation has, and shallow enough for any thread's stack.
constexpr int kMaxDepth = 200;
constexpr int kMaxEvaluateNesting = 32;

Status calcError(int code, std::string message) { return Status::failure(code, std::move(message)); }

// --- Lexer -----------------------------------------------------------------------------------

enum class CalcTokenKind { name, number, text, pilcrow, symbol, end };

struct CalcToken {
  CalcTokenKind kind = CalcTokenKind::end;
  std::string text;  // name, number digits, unescaped text, or the symbol
  size_t offset = 0;
};

bool startsWithAt(std::string_view s, size_t pos, std::string_view what) { return s.substr(pos, what.size()) == what; }

bool isNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '.' ||
         c >= 0x80;
}

bool startsWithPilcrow(std::string_view s, size_t pos) { return startsWithAt(s, pos, kPilcrow); }

// The comparison sign at pos written as one character, as its ASCII spelling.
std::string_view unicodeOperatorAt(std::string_view s, size_t pos) {
  if (startsWithAt(s, pos, kNotEqualSign)) return "<>";
  if (startsWithAt(s, pos, kLessOrEqualSign)) return "<=";
  if (startsWithAt(s, pos, kGreaterOrEqualSign)) return ">=";
  return {};
}

// Text constants: "\"" is a quotation mark, "\\" a backslash, "\¶" the paragraph mark itself,
// a bare "¶" a return; any other backslash stays as written.
Status lexText(std::string_view s, size_t& pos, CalcToken& token) {
  token.kind = CalcTokenKind::text;
  ++pos;
  while (pos < s.size()) {
    if (s[pos] == '"') {
      ++pos;
      return Status::success();
    }
    if (s[pos] == '\\' && pos + 1 < s.size()) {
      if (s[pos + 1] == '"' || s[pos + 1] == '\\') {
        token.text += s[pos + 1];
        pos += 2;
        continue;
      }
      if (startsWithPilcrow(s, pos + 1)) {
        token.text += kPilcrow;
        pos += 1 + kPilcrow.size();
        continue;
      }
    }
    if (startsWithPilcrow(s, pos)) {
      token.text += '\r';
      pos += kPilcrow.size();
      continue;
    }
    token.text += s[pos++];
  }
  return calcError(errors::kTextNotTerminated, "Text constant must end with a quotation mark.");
}

Status lexCalculation(std::string_view s, std::vector<CalcToken>& tokens) {
  size_t pos = 0;
  while (pos < s.size()) {
    char c = s[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    if (s.substr(pos, 2) == "/*") {
      size_t close = s.find("*/", pos + 2);
      if (close == std::string_view::npos) return calcError(errors::kCommentNotTerminated, "Comment is not terminated with \"*/\".");
      pos = close + 2;
      continue;
    }
    if (s.substr(pos, 2) == "//") {
      while (pos < s.size() && s[pos] != '\r' && s[pos] != '\n') ++pos;
      continue;
    }
    CalcToken token;
    token.offset = pos;
    if (c == '"') {
      if (Status st = lexText(s, pos, token); !st.ok()) return st;
    } else if (startsWithPilcrow(s, pos)) {
      token.kind = CalcTokenKind::pilcrow;
      pos += kPilcrow.size();
    } else if (auto op = unicodeOperatorAt(s, pos); !op.empty()) {
      token.kind = CalcTokenKind::symbol;
      token.text = op;
      pos += 3;
    } else if ((c >= '0' && c <= '9') || (c == '.' && pos + 1 < s.size() && s[pos + 1] >= '0' && s[pos + 1] <= '9')) {
      token.kind = CalcTokenKind::number;
      while (pos < s.size() && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == '.')) token.text += s[pos++];
    } else if (isNameByte(static_cast<unsigned char>(c))) {
      token.kind = CalcTokenKind::name;
      while (pos < s.size()) {
        if (startsWithPilcrow(s, pos) || !unicodeOperatorAt(s, pos).empty()) break;
        if (s.substr(pos, 2) == "::" && pos + 2 < s.size() && isNameByte(static_cast<unsigned char>(s[pos + 2]))) {
          token.text += "::";
          pos += 2;
          continue;
        }
        if (!isNameByte(static_cast<unsigned char>(s[pos]))) break;
        token.text += s[pos++];
      }
    } else {
      token.kind = CalcTokenKind::symbol;
      std::string_view two = s.substr(pos, 2);
      if (two == "<=" || two == ">=" || two == "<>") {
        token.text = std::string(two);
        pos += 2;
      } else {
        token.text = std::string(1, c);
        ++pos;
      }
    }
    tokens.push_back(std::move(token));
  }
  tokens.push_back({CalcTokenKind::end, {}, s.size()});
  return Status::success();
}

// --- Tree ------------------------------------------------------------------------------------

enum class Builtin {
  valueCount, tableNames, tableIDs, fieldNames, fieldIDs, fieldType, layoutNames, layoutIDs,
  date, time, timestamp, getAsDate, getAsTime, getAsTimestamp, getAsNumber, getAsText,
  quote, evaluate, getValue, length, executeSQL, databaseNames,
  left, right, middle, position, patternCount, substitute, upper, lower, trim, exact, isEmpty, list,
  leftValues, rightValues, middleValues, filterValues, abs, round, intPart, mod, min, max,
  year, month, day, hour, minute, seconds, dayOfWeek, charFromCodes, code, getAsBoolean,
};

struct BuiltinInfo {
  std::string_view name;
  Builtin id;
  int minArgs;
  int maxArgs;  // -1: no upper limit
};

constexpr BuiltinInfo kBuiltins[] = {
    {"ValueCount", Builtin::valueCount, 1, 1},     {"TableNames", Builtin::tableNames, 1, 1},
    {"TableIDs", Builtin::tableIDs, 1, 1},         {"FieldNames", Builtin::fieldNames, 2, 2},
    {"FieldIDs", Builtin::fieldIDs, 2, 2},         {"FieldType", Builtin::fieldType, 2, 2},
    {"LayoutNames", Builtin::layoutNames, 1, 1},   {"LayoutIDs", Builtin::layoutIDs, 1, 1},
    {"DatabaseNames", Builtin::databaseNames, 0, 0},
    {"Date", Builtin::date, 3, 3},                 {"Time", Builtin::time, 3, 3},
    {"Timestamp", Builtin::timestamp, 2, 2},       {"GetAsDate", Builtin::getAsDate, 1, 1},
    {"GetAsTime", Builtin::getAsTime, 1, 1},       {"GetAsTimestamp", Builtin::getAsTimestamp, 1, 1},
    {"GetAsNumber", Builtin::getAsNumber, 1, 1},   {"GetAsText", Builtin::getAsText, 1, 1},
    {"Quote", Builtin::quote, 1, 1},               {"Evaluate", Builtin::evaluate, 1, 2},
    {"GetValue", Builtin::getValue, 2, 2},         {"Length", Builtin::length, 1, 1},
    {"ExecuteSQL", Builtin::executeSQL, 3, -1},
    {"Left", Builtin::left, 2, 2},                 {"Right", Builtin::right, 2, 2},
    {"Middle", Builtin::middle, 3, 3},             {"Position", Builtin::position, 4, 4},
    {"PatternCount", Builtin::patternCount, 2, 2}, {"Substitute", Builtin::substitute, 2, -1},
    {"Upper", Builtin::upper, 1, 1},               {"Lower", Builtin::lower, 1, 1},
    {"Trim", Builtin::trim, 1, 1},                 {"Exact", Builtin::exact, 2, 2},
    {"IsEmpty", Builtin::isEmpty, 1, 1},           {"List", Builtin::list, 1, -1},
    {"LeftValues", Builtin::leftValues, 2, 2},     {"RightValues", Builtin::rightValues, 2, 2},
    {"MiddleValues", Builtin::middleValues, 3, 3}, {"FilterValues", Builtin::filterValues, 2, 2},
    {"Abs", Builtin::abs, 1, 1},                   {"Round", Builtin::round, 2, 2},
    {"Int", Builtin::intPart, 1, 1},               {"Mod", Builtin::mod, 2, 2},
    {"Min", Builtin::min, 1, -1},                  {"Max", Builtin::max, 1, -1},
    {"Year", Builtin::year, 1, 1},                 {"Month", Builtin::month, 1, 1},
    {"Day", Builtin::day, 1, 1},                   {"Hour", Builtin::hour, 1, 1},
    {"Minute", Builtin::minute, 1, 1},             {"Seconds", Builtin::seconds, 1, 1},
    {"DayOfWeek", Builtin::dayOfWeek, 1, 1},       {"Char", Builtin::charFromCodes, 1, 1},
    {"Code", Builtin::code, 1, 1},                 {"GetAsBoolean", Builtin::getAsBoolean, 1, 1},
};

enum class GetParameter { fileName, filePath, layoutName, layoutTableName, recordID, currentDate, currentTime, currentTimestamp };

constexpr std::pair<std::string_view, GetParameter> kGetParameters[] = {
    {"FileName", GetParameter::fileName},       {"FilePath", GetParameter::filePath},
    {"LayoutName", GetParameter::layoutName},   {"LayoutTableName", GetParameter::layoutTableName},
    {"RecordID", GetParameter::recordID},       {"CurrentDate", GetParameter::currentDate},
    {"CurrentTime", GetParameter::currentTime}, {"CurrentTimestamp", GetParameter::currentTimestamp},
};

// Operators of a chain, by the strength they bind with.
enum class Op { orOp, xorOp, andOp, eq, ne, lt, le, gt, ge, concat, add, sub, mul, div, pow };

struct Node {
  enum class Kind { literal, chain, negate, logicalNot, variable, field, let, get, builtin, external, ifCall, caseCall };
  Kind kind = Kind::literal;
  Value value;                                  // literal
  std::string name;                             // variable, external, field (the field's name)
  std::vector<std::string> names;               // let: the variables, in order
  std::vector<std::unique_ptr<Node>> children;  // chain operands, let (bindings then body), call arguments
  std::vector<Op> ops;                          // chain: the operator before each child but the first
  Builtin builtin = Builtin::valueCount;
  GetParameter get = GetParameter::fileName;
  std::int64_t occurrenceId = 0;                // field
};

using NodePtr = std::unique_ptr<Node>;

bool isWordOp(const CalcToken& t, std::string_view word) { return t.kind == CalcTokenKind::name && equalWords(t.text, word); }

// --- Parser ----------------------------------------------------------------------------------

class Parser {
 public:
  Parser(const std::vector<CalcToken>& tokens, const EvalEnvironment& env) : tokens_(tokens), env_(env) {}

  Status parse(NodePtr& out) {
    if (Status s = expression(out); !s.ok()) return s;
    if (peek().kind != CalcTokenKind::end) return unexpected();
    return Status::success();
  }

 private:
  const CalcToken& peek() const { return tokens_[pos_]; }
  bool atSymbol(std::string_view s) const { return peek().kind == CalcTokenKind::symbol && peek().text == s; }

  Status unexpected() const {
    const CalcToken& t = peek();
    if (t.kind == CalcTokenKind::end) return calcError(errors::kUnexpectedEnd, "Unexpected end of calculation.");
    if (t.kind == CalcTokenKind::symbol && t.text == ")") return calcError(errors::kUnbalancedParenthesis, "Unbalanced parenthesis.");
    return calcError(errors::kOperatorMissing, "Operator missing, function not found or \"(\" not expected near \"" + t.text + "\".");
  }

  Status expect(std::string_view symbol) {
    if (atSymbol(symbol)) {
      ++pos_;
      return Status::success();
    }
    if (peek().kind == CalcTokenKind::end) {
      if (symbol == ")") return calcError(errors::kUnbalancedParenthesis, "Unbalanced parenthesis.");
      return calcError(errors::kUnexpectedEnd, "Unexpected end of calculation.");
    }
    return unexpected();
  }

  // The operator at the current token for this level of strength, if there is one.
  std::optional<Op> operatorAt(int level) const {
    const CalcToken& t = peek();
    switch (level) {
      case 0:
        if (isWordOp(t, "or")) return Op::orOp;
        if (isWordOp(t, "xor")) return Op::xorOp;
        break;
      case 1:
        if (isWordOp(t, "and")) return Op::andOp;
        break;
      case 2:
        if (t.kind != CalcTokenKind::symbol) break;
        if (t.text == "=") return Op::eq;
        if (t.text == "<>") return Op::ne;
        if (t.text == "<") return Op::lt;
        if (t.text == "<=") return Op::le;
        if (t.text == ">") return Op::gt;
        if (t.text == ">=") return Op::ge;
        break;
      case 3:
        if (atSymbol("&")) return Op::concat;
        break;
      case 4:
        if (atSymbol("+")) return Op::add;
        if (atSymbol("-")) return Op::sub;
        break;
      case 5:
        if (atSymbol("*")) return Op::mul;
        if (atSymbol("/")) return Op::div;
        break;
      case 6:
        if (atSymbol("^")) return Op::pow;
        break;
    }
    return std::nullopt;
  }

  static constexpr int kLevels = 7;

  Status expression(NodePtr& out) {
    if (++depth_ > kMaxDepth) return calcError(errors::kGenericCalculation, "The calculation is nested too deeply.");
    if (Status s = chain(0, out); !s.ok()) return s;
    --depth_;
    return Status::success();
  }

  // Operands joined by the operators of one level become one node with every operand as a
  // child, so that a long chain costs no depth.
  Status chain(int level, NodePtr& out) {
    if (level == kLevels) return unary(out);
    if (Status s = chain(level + 1, out); !s.ok()) return s;
    if (!operatorAt(level)) return Status::success();
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::chain;
    node->children.push_back(std::move(out));
    while (auto op = operatorAt(level)) {
      ++pos_;
      NodePtr right;
      if (Status s = chain(level + 1, right); !s.ok()) return s;
      node->ops.push_back(*op);
      node->children.push_back(std::move(right));
    }
    out = std::move(node);
    return Status::success();
  }

  Status unary(NodePtr& out) {
    bool negate = atSymbol("-");
    bool logicalNot = isWordOp(peek(), "not");
    if (negate || logicalNot || atSymbol("+")) {
      ++pos_;
      if (++depth_ > kMaxDepth) return calcError(errors::kGenericCalculation, "The calculation is nested too deeply.");
      NodePtr operand;
      if (Status s = unary(operand); !s.ok()) return s;
      --depth_;
      if (!negate && !logicalNot) {
        out = std::move(operand);
        return Status::success();
      }
      out = std::make_unique<Node>();
      out->kind = negate ? Node::Kind::negate : Node::Kind::logicalNot;
      out->children.push_back(std::move(operand));
      return Status::success();
    }
    return term(out);
  }

  Status term(NodePtr& out) {
    const CalcToken& t = peek();
    out = std::make_unique<Node>();
    switch (t.kind) {
      case CalcTokenKind::text:
        out->value = Value::text(t.text);
        ++pos_;
        return Status::success();
      case CalcTokenKind::pilcrow:
        out->value = Value::text("\r");
        ++pos_;
        return Status::success();
      case CalcTokenKind::number: {
        auto number = Value::numberFromText(t.text);
        if (!number) return calcError(errors::kOperandExpected, "Cannot read the number \"" + t.text + "\".");
        out->value = *number;
        ++pos_;
        return Status::success();
      }
      case CalcTokenKind::name: return nameTerm(out);
      case CalcTokenKind::symbol:
        if (t.text == "(") {
          ++pos_;
          if (Status s = expression(out); !s.ok()) return s;
          return expect(")");
        }
        break;
      case CalcTokenKind::end: return calcError(errors::kUnexpectedEnd, "Unexpected end of calculation.");
    }
    return calcError(errors::kOperandExpected, "Number, text constant, field name or \"(\" expected near \"" + t.text + "\".");
  }

  // A field "Occurrence::Field", or "Field" of the window's occurrence.
  bool fieldReference(const std::string& name, Node& out) const {
    const Model& model = env_.model;
    const OccurrenceInfo* occurrence = nullptr;
    std::string fieldName = name;
    if (size_t sep = name.find("::"); sep != std::string::npos) {
      occurrence = model.occurrence(std::string_view(name).substr(0, sep));
      fieldName = name.substr(sep + 2);
    } else if (const LayoutInfo* l = model.layout(env_.window.layout)) {
      occurrence = model.occurrenceById(l->occurrenceId);
    }
    const BaseTableInfo* base = occurrence ? model.baseTableOf(*occurrence) : nullptr;
    const FieldInfo* field = base ? base->field(fieldName) : nullptr;
    if (!field) return false;
    out.kind = Node::Kind::field;
    out.occurrenceId = occurrence->id;
    out.name = field->name;
    return true;
  }

  Status nameTerm(NodePtr& out) {
    std::string name = peek().text;
    ++pos_;
    if (!atSymbol("(")) {
      for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        for (const auto& variable : *scope) {
          if (equalWords(variable, name)) {
            out->kind = Node::Kind::variable;
            out->name = variable;
            return Status::success();
          }
        }
      }
      // A function without parameters is written without parentheses, as DatabaseNames.
      for (const auto& b : kBuiltins) {
        if (b.maxArgs == 0 && equalWords(name, b.name)) {
          out->kind = Node::Kind::builtin;
          out->builtin = b.id;
          return Status::success();
        }
      }
      if (fieldReference(name, *out)) return Status::success();
      std::optional<ExternalFunctionInfo> info = env_.functions ? env_.functions->find(name) : std::nullopt;
      if (info) {
        if (info->minArgs > 0) return calcError(errors::kTooFewParameters, "Too few parameters in the function.");
        out->kind = Node::Kind::external;
        out->name = name;
        return Status::success();
      }
      return calcError(errors::kFieldMissing, "The field \"" + name + "\" cannot be found.");
    }
    ++pos_;
    if (equalWords(name, "Let")) return let(out);
    if (equalWords(name, "Get")) return get(out);
    if (equalWords(name, "If")) {
      out->kind = Node::Kind::ifCall;
      return arguments(*out, 2, 3);
    }
    if (equalWords(name, "Case")) {
      out->kind = Node::Kind::caseCall;
      return arguments(*out, 2, -1);
    }
    for (const auto& b : kBuiltins) {
      if (equalWords(name, b.name)) {
        out->kind = Node::Kind::builtin;
        out->builtin = b.id;
        if (b.id == Builtin::substitute) return substituteArguments(*out);
        return arguments(*out, b.minArgs, b.maxArgs);
      }
    }
    std::optional<ExternalFunctionInfo> info = env_.functions ? env_.functions->find(name) : std::nullopt;
    if (!info) return calcError(errors::kUnknownFunction, "The function \"" + name + "\" does not exist.");
    out->kind = Node::Kind::external;
    out->name = name;
    return arguments(*out, info->minArgs, info->maxArgs);
  }

  // The arguments after "(", up to and including ")".
  Status arguments(Node& call, int minArgs, int maxArgs) {
    if (!atSymbol(")")) {
      do {
        NodePtr argument;
        if (Status s = expression(argument); !s.ok()) return s;
        call.children.push_back(std::move(argument));
      } while (atSymbol(";") && (++pos_, true));
    }
    if (Status s = expect(")"); !s.ok()) return s;
    int count = static_cast<int>(call.children.size());
    if (count < minArgs) return calcError(errors::kTooFewParameters, "Too few parameters in the function.");
    if (maxArgs >= 0 && count > maxArgs) return calcError(errors::kTooManyParameters, "Too many parameters in the function.");
    return Status::success();
  }

  // Substitute ( text ; searchString ; replaceString ) or Substitute ( text ; [ search ;
  // replace ] ; ... ), after "(": the text, then each search and its replacement.
  Status substituteArguments(Node& call) {
    auto part = [&]() -> Status {
      NodePtr node;
      if (Status s = expression(node); !s.ok()) return s;
      call.children.push_back(std::move(node));
      return Status::success();
    };
    auto separator = [&]() -> Status {
      if (atSymbol(")")) return calcError(errors::kTooFewParameters, "Too few parameters in the function.");
      return expect(";");
    };
    if (Status s = part(); !s.ok()) return s;
    if (Status s = separator(); !s.ok()) return s;
    if (!atSymbol("[")) {
      if (Status s = part(); !s.ok()) return s;
      if (Status s = separator(); !s.ok()) return s;
      if (Status s = part(); !s.ok()) return s;
    } else {
      do {
        ++pos_;  // "["
        if (Status s = part(); !s.ok()) return s;
        if (Status s = separator(); !s.ok()) return s;
        if (Status s = part(); !s.ok()) return s;
        if (Status s = expect("]"); !s.ok()) return s;
      } while (atSymbol(";") && (++pos_, true) && (atSymbol("[") || (pos_--, false)));
    }
    if (atSymbol(";")) return calcError(errors::kTooManyParameters, "Too many parameters in the function.");
    return expect(")");
  }

  // Let ( name = value ; result ) or Let ( [ name = value ; ... ] ; result ), after "(".
  Status let(NodePtr& out) {
    out->kind = Node::Kind::let;
    bool list = atSymbol("[");
    if (list) ++pos_;
    scopes_.emplace_back();
    do {
      if (peek().kind != CalcTokenKind::name) return calcError(errors::kOperandExpected, "A variable name is expected in Let.");
      std::string variable = peek().text;
      ++pos_;
      for (const auto& known : scopes_.back()) {
        if (equalWords(known, variable)) {
          return calcError(errors::kVariableDefinedTwice, "This variable has already been defined in the Let function.");
        }
      }
      if (Status s = expect("="); !s.ok()) return s;
      NodePtr value;
      if (Status s = expression(value); !s.ok()) return s;
      out->names.push_back(variable);
      out->children.push_back(std::move(value));
      scopes_.back().push_back(variable);
      if (!list) break;
      if (!atSymbol(";")) break;
      ++pos_;
    } while (!atSymbol("]"));
    if (list) {
      if (Status s = expect("]"); !s.ok()) return s;
    }
    if (Status s = expect(";"); !s.ok()) return s;
    NodePtr body;
    if (Status s = expression(body); !s.ok()) return s;
    out->children.push_back(std::move(body));
    scopes_.pop_back();
    return expect(")");
  }

  Status get(NodePtr& out) {
    if (peek().kind != CalcTokenKind::name) {
      return calcError(errors::kInvalidGetParameter, "This parameter is an invalid Get function parameter.");
    }
    std::string parameter = peek().text;
    ++pos_;
    for (const auto& [name, id] : kGetParameters) {
      if (equalWords(parameter, name)) {
        out->kind = Node::Kind::get;
        out->get = id;
        return expect(")");
      }
    }
    return calcError(errors::kInvalidGetParameter, "\"" + parameter + "\" is an invalid Get function parameter.");
  }

  const std::vector<CalcToken>& tokens_;
  const EvalEnvironment& env_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::vector<std::vector<std::string>> scopes_;
};

// --- Values ----------------------------------------------------------------------------------

Value questionMark() { return Value::text("?"); }

bool isQuestionMark(const Value& v) { return v.kind() == ValueKind::text && v.textPart() == "?"; }

Value numberValue(const Decimal& d) {
  // Past the host's numbers: not written out digit by digit first.
  static const Decimal limit = boost::multiprecision::pow(Decimal(10), kMaxMagnitude);
  if (!boost::multiprecision::isfinite(d) || boost::multiprecision::abs(d) >= limit) return questionMark();
  auto v = Value::numberFromText(formatDecimal(d));
  return v ? *v : questionMark();
}

// GetAsNumber of a text: its digits and its first decimal point ("-0012.50"), which may be past
// the host's numbers; nothing when the text has no digit. The number is negative when its first
// digits follow a minus sign or stand inside parentheses, unless a period comes before the sign
// or the parenthesis.
std::optional<std::string> numberInText(std::string_view text) {
  const size_t firstDigit = text.find_first_of("0123456789");
  if (firstDigit == std::string_view::npos) return std::nullopt;
  bool minus = false;
  bool parenthesis = false;
  for (char c : text.substr(0, std::min(text.find('.'), firstDigit))) {
    if (c == '-') minus = true;
    if (c == '(') parenthesis = true;
  }
  bool negative = minus || (parenthesis && text.find(')', firstDigit) != std::string_view::npos);
  std::string digits = negative ? "-" : "";
  bool point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.' && !point) {
      point = true;
      digits += c;
    }
  }
  return digits;
}

std::optional<Decimal> numberOf(const Value& v) {
  switch (v.kind()) {
    case ValueKind::empty: return std::nullopt;
    case ValueKind::number: {
      if (auto d = parseDecimal(v.textPart())) return d;
      return decimalFromDouble(v.asDouble());
    }
    case ValueKind::text:
    case ValueKind::binary: {
      std::optional<std::string> digits = numberInText(v.textPart());
      return digits ? parseDecimal(*digits) : std::nullopt;
    }
    case ValueKind::date: return Decimal(dayNumber(v.asDate()));
    case ValueKind::time: return secondsOf(v.asTime());
    case ValueKind::timestamp: return timestampSeconds(v.asTimestamp());
  }
  return std::nullopt;
}

// The exact number of a value as its canonical text (db/Decimal.h); nothing for a value without
// a number or with one past the host's numbers.
std::optional<std::string> canonicalNumberOf(const Value& v) {
  switch (v.kind()) {
    case ValueKind::number:
      if (isCanonicalNumber(v.textPart())) return v.textPart();
      break;
    case ValueKind::text:
    case ValueKind::binary: {
      std::optional<std::string> digits = numberInText(v.textPart());
      return digits ? canonicalNumber(*digits) : std::nullopt;
    }
    default: break;
  }
  // Whole days, or seconds with at most six places: written out exactly.
  std::optional<Decimal> n = numberOf(v);
  return n ? canonicalNumber(formatDecimal(*n)) : std::nullopt;
}

Decimal numberOrZero(const Value& v) { return numberOf(v).value_or(Decimal(0)); }

// The number with its sign changed, every digit kept: -x answers as x does with the sign
// applied, however many places x has. A value without a number is 0.
Value negated(const Value& v) {
  std::optional<std::string> number = canonicalNumberOf(v);
  if (!number) return numberValue(-numberOrZero(v));
  std::optional<Value> flipped = Value::numberFromText((*number)[0] == '-' ? number->substr(1) : "-" + *number);
  return flipped ? *flipped : questionMark();
}

bool isTrue(const Value& v) { return numberOrZero(v) != 0; }

Value boolean(bool b) { return Value::number(std::int64_t{b ? 1 : 0}); }

std::string usDate(const Date& d) { return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year); }

std::string usTime(const Time& t) {
  std::string sql = formatTime(t);  // "09:07:03[.25]": the same digits, the hour without its zero
  return std::to_string(t.hour) + sql.substr(sql.find(':'));
}

// The text form of a value in a calculation.
std::string calcText(const Value& v) {
  switch (v.kind()) {
    case ValueKind::date: return usDate(v.asDate());
    case ValueKind::time: return usTime(v.asTime());
    case ValueKind::timestamp: return usDate(v.asDate()) + " " + usTime(v.asTime());
    default: return v.asText();
  }
}

std::vector<std::string_view> splitValues(std::string_view text) {
  std::vector<std::string_view> values;
  if (text.empty()) return values;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      values.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) values.push_back(text.substr(start));
  return values;
}

// A count of characters or values: its whole part, none when below 1 or no number.
size_t countOf(const Value& v) {
  Decimal n = boost::multiprecision::floor(numberOrZero(v));
  if (n < 1) return 0;
  if (n > Decimal(100000000)) return 100000000;
  return n.convert_to<size_t>();
}

// The characters of a text as comparisons without regard to case see them.
std::u32string folded(std::string_view text) {
  std::u32string chars = decodeUtf8(text);
  for (char32_t& c : chars) c = foldCase(c);
  return chars;
}

// Code answers at most 400 digits, the most a number of the host holds.
constexpr size_t kMaxCodeCharacters = 80;

int compareTexts(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool isText(const Value& v) { return v.kind() == ValueKind::text || v.kind() == ValueKind::binary; }

// No value, or a text without characters.
bool isEmptyValue(const Value& v) { return v.isEmpty() || (isText(v) && v.textPart().empty()); }

Value compare(Op op, const Value& a, const Value& b) {
  int c = 0;
  if (isText(a) || isText(b) || a.isEmpty() || b.isEmpty()) {
    c = compareTexts(calcText(a), calcText(b));
  } else {
    Decimal x = numberOrZero(a);
    Decimal y = numberOrZero(b);
    c = x < y ? -1 : x > y ? 1 : 0;
  }
  switch (op) {
    case Op::eq: return boolean(c == 0);
    case Op::ne: return boolean(c != 0);
    case Op::lt: return boolean(c < 0);
    case Op::le: return boolean(c <= 0);
    case Op::gt: return boolean(c > 0);
    default: return boolean(c >= 0);
  }
}

bool isDateLike(const Value& v) {
  return v.kind() == ValueKind::date || v.kind() == ValueKind::time || v.kind() == ValueKind::timestamp;
}

// x ^ y on a number past the host's numbers, which only a text's digits give: its size told
// from the logarithms first, as powerOfCanonicalNumbers does.
Value powerOfDecimals(const Decimal& x, const Decimal& y) {
  namespace mp = boost::multiprecision;
  const bool whole = mp::floor(y) == y;
  if (x == 0) return y < 0 ? questionMark() : numberValue(y == 0 ? Decimal(1) : Decimal(0));
  if (x < 0 && !whole) return questionMark();
  const Decimal size = mp::log10(mp::abs(x)) * y;
  if (size > kMaxMagnitude + 1) return questionMark();
  if (size < -(kMaxMagnitude + kDecimalPlaces + 1)) return numberValue(0);
  Decimal r = mp::pow(mp::abs(x), y);
  const bool odd = whole && y - 2 * mp::floor(y / 2) != 0;
  return numberValue(x < 0 && odd ? Decimal(-r) : r);
}

// The canonical text of an operand's number; nothing past the host's numbers.
std::optional<std::string> canonicalOperand(const Value& v) {
  if (v.kind() == ValueKind::number && isCanonicalNumber(v.textPart())) return std::string(v.textPart());
  const Decimal d = numberOrZero(v);
  if (d == 0) return std::string("0");
  return canonicalNumber(d.str(std::numeric_limits<Decimal>::digits10, std::ios_base::scientific));
}

// x ^ y: exact for whole exponents, with a negative base's sign by the exponent's parity, and
// "?" where there is no answer (Decimal.h).
Value power(const Value& a, const Value& b) {
  const std::optional<std::string> x = canonicalOperand(a);
  const std::optional<std::string> y = canonicalOperand(b);
  if (!x || !y) return powerOfDecimals(numberOrZero(a), numberOrZero(b));
  const std::optional<std::string> r = powerOfCanonicalNumbers(*x, *y);
  if (!r) return questionMark();
  const std::optional<Value> v = Value::numberFromText(*r);
  return v ? *v : questionMark();
}

// Arithmetic on two numbers in their canonical texts; nothing for other values.
std::optional<Value> exactArithmetic(char operation, const Value& a, const Value& b) {
  if (a.kind() != ValueKind::number || b.kind() != ValueKind::number || !isCanonicalNumber(a.textPart()) ||
      !isCanonicalNumber(b.textPart())) {
    return std::nullopt;
  }
  auto result = combineCanonicalNumbers(operation, a.textPart(), b.textPart());
  if (!result) return std::nullopt;
  return Value::numberFromText(*result);
}

Value arithmetic(Op op, const Value& a, const Value& b) {
  if (op == Op::pow) return power(a, b);
  if (op == Op::add || op == Op::sub || op == Op::mul || op == Op::div) {
    char operation = op == Op::add ? '+' : op == Op::sub ? '-' : op == Op::mul ? '*' : '/';
    if (auto r = exactArithmetic(operation, a, b)) return *r;
  }
  Decimal x = numberOrZero(a);
  Decimal y = numberOrZero(b);
  switch (op) {
    case Op::add:
    case Op::sub: {
      Decimal r = op == Op::add ? x + y : x - y;
      // A date, time or timestamp moved by a number stays one; the difference of two is a number.
      const Value* typed = isDateLike(a) ? &a : (op == Op::add && isDateLike(b)) ? &b : nullptr;
      if (!typed || (op == Op::sub && isDateLike(b))) return numberValue(r);
      const Value& other = typed == &a ? b : a;
      if (isDateLike(other)) return numberValue(r);
      switch (typed->kind()) {
        case ValueKind::date: {
          auto d = dateOfDayNumber(r);
          return d ? Value::date(*d) : questionMark();
        }
        case ValueKind::time: {
          auto t = timeOfSeconds(r);
          return t ? Value::time(*t) : numberValue(r);
        }
        default: {
          auto ts = timestampOfSeconds(r);
          return ts ? Value::timestamp(*ts) : questionMark();
        }
      }
    }
    case Op::mul: return numberValue(x * y);
    case Op::div:
      if (y == 0) return questionMark();
      return numberValue(x / y);
    default: return Value();
  }
}

// Whether a statement is a SELECT, after blanks, comments and opening parentheses.
bool isQuery(std::string_view sql) {
  std::vector<Token> tokens;
  if (!tokenizeSql(sql, tokens).ok()) return true;  // the statement's own error tells more
  for (const Token& t : tokens) {
    if (isSymbol(t, "(")) continue;
    return isWord(t, "SELECT");
  }
  return false;
}

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\\') {
      out += '\\';
      out += text[i];
    } else if (startsWithPilcrow(text, i)) {
      out += "\\";
      out += kPilcrow;
      ++i;
    } else if (text[i] == '\r') {
      out += kPilcrow;
    } else {
      out += text[i];
    }
  }
  return out + "\"";
}

}  // namespace

Timestamp localNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(micro)}};
}

namespace {

Status evaluateNested(std::string_view calculation, const EvalEnvironment& env, int nesting, Value& result);

// An exception that a registered function let out, carried past the evaluator's own handling of
// running out of memory to whoever called for the calculation: a plug-in's failure is its own.
struct ExternalFailure {
  std::exception_ptr exception;
};

// --- Evaluation ------------------------------------------------------------------------------

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\r';
    out += lines[i];
  }
  return out;
}

class Evaluation {
 public:
  Evaluation(const EvalEnvironment& env, int nesting) : env_(env), nesting_(nesting) {}

  Status eval(const Node& node, Value& out) {
    switch (node.kind) {
      case Node::Kind::literal: out = node.value; return Status::success();
      case Node::Kind::chain: return chain(node, out);
      case Node::Kind::negate: {
        Value v;
        if (Status s = eval(*node.children[0], v); !s.ok()) return s;
        out = v.isEmpty() ? Value() : negated(v);
        return Status::success();
      }
      case Node::Kind::logicalNot: {
        Value v;
        if (Status s = eval(*node.children[0], v); !s.ok()) return s;
        out = boolean(!isTrue(v));
        return Status::success();
      }
      case Node::Kind::variable:
        for (auto it = variables_.rbegin(); it != variables_.rend(); ++it) {
          if (equalWords(it->first, node.name)) {
            out = it->second;
            return Status::success();
          }
        }
        out = Value();
        return Status::success();
      case Node::Kind::field: return field(node, out);
      case Node::Kind::let: {
        size_t mark = variables_.size();
        for (size_t i = 0; i < node.names.size(); ++i) {
          Value v;
          if (Status s = eval(*node.children[i], v); !s.ok()) return s;
          variables_.emplace_back(node.names[i], std::move(v));
        }
        Status s = eval(*node.children.back(), out);
        variables_.resize(mark);
        return s;
      }
      case Node::Kind::ifCall: {
        Value test;
        if (Status s = eval(*node.children[0], test); !s.ok()) return s;
        if (isTrue(test)) return eval(*node.children[1], out);
        out = Value();
        return node.children.size() > 2 ? eval(*node.children[2], out) : Status::success();
      }
      case Node::Kind::caseCall: {
        size_t n = node.children.size();
        for (size_t i = 0; i + 1 < n; i += 2) {
          Value test;
          if (Status s = eval(*node.children[i], test); !s.ok()) return s;
          if (isTrue(test)) return eval(*node.children[i + 1], out);
        }
        out = Value();
        return n % 2 == 1 ? eval(*node.children.back(), out) : Status::success();
      }
      case Node::Kind::get: out = get(node.get); return Status::success();
      case Node::Kind::builtin:
      case Node::Kind::external: {
        std::vector<Value> args(node.children.size());
        for (size_t i = 0; i < args.size(); ++i) {
          if (Status s = eval(*node.children[i], args[i]); !s.ok()) return s;
        }
        if (node.kind == Node::Kind::builtin) {
          Status status;
          out = builtin(node.builtin, args, status);
          if (!status.ok()) return status;
          return withinTextLimit(out);
        }
        out = Value();
        int code = errors::kNone;
        try {
          code = env_.functions->call(node.name, args, out);
        } catch (...) {
          throw ExternalFailure{std::current_exception()};
        }
        if (code != errors::kNone) return calcError(code, "The function \"" + node.name + "\" failed.");
        return withinTextLimit(out);
      }
    }
    return Status::success();
  }

 private:
  const Model& model() const { return env_.model; }

  const LayoutInfo* windowLayout() const { return model().layout(env_.window.layout); }

  Status chain(const Node& node, Value& out) {
    if (Status s = eval(*node.children[0], out); !s.ok()) return s;
    for (size_t i = 1; i < node.children.size(); ++i) {
      Op op = node.ops[i - 1];
      if (op == Op::andOp || op == Op::orOp) {
        bool left = isTrue(out);
        if (op == Op::andOp ? !left : left) {
          out = boolean(left);
          continue;
        }
      }
      Value right;
      if (Status s = eval(*node.children[i], right); !s.ok()) return s;
      switch (op) {
        case Op::orOp:
        case Op::andOp: out = boolean(isTrue(right)); break;
        case Op::xorOp: out = boolean(isTrue(out) != isTrue(right)); break;
        case Op::concat: {
          std::string joined = calcText(out);
          if (Status s = append(joined, calcText(right)); !s.ok()) return s;
          // The rest of a long "&" chain is joined in place rather than copied again and again.
          while (i + 1 < node.children.size() && node.ops[i] == Op::concat) {
            ++i;
            Value part;
            if (Status s = eval(*node.children[i], part); !s.ok()) return s;
            if (Status s = append(joined, calcText(part)); !s.ok()) return s;
          }
          out = Value::text(std::move(joined));
          break;
        }
        case Op::eq:
        case Op::ne:
        case Op::lt:
        case Op::le:
        case Op::gt:
        case Op::ge: out = compare(op, out, right); break;
        default: out = arithmetic(op, out, right); break;
      }
    }
    return Status::success();
  }

  // Joins a text to another, unless the two would be longer than a text holds.
  Status append(std::string& text, std::string_view more) const {
    size_t most = env_.maxTextCharacters;
    if (!fitsInText(text.size() + more.size(), [&] { return characterCount(text) + characterCount(more); }, most)) return textTooLong(most);
    text += more;
    return Status::success();
  }

  // A value that a function answered, whose growth was not counted beforehand: a registered
  // function's, or one that grows its parameters by at most a few times (Upper, Quote, ...).
  Status withinTextLimit(const Value& v) const {
    if (v.kind() != ValueKind::text && v.kind() != ValueKind::binary) return Status::success();
    std::string_view text = v.textPart();
    size_t most = env_.maxTextCharacters;
    if (!fitsInText(text.size(), [&] { return characterCount(text); }, most)) return textTooLong(most);
    return Status::success();
  }

  Timestamp now() const { return env_.now ? env_.now() : localNow(); }

  Status field(const Node& node, Value& out) {
    out = Value();
    const OccurrenceInfo* occurrence = model().occurrenceById(node.occurrenceId);
    const BaseTableInfo* base = occurrence ? model().baseTableOf(*occurrence) : nullptr;
    const FieldInfo* f = base ? base->field(node.name) : nullptr;
    if (!f || !env_.readField) return Status::success();
    return env_.readField(*occurrence, *f, out);
  }

  Value get(GetParameter p) const {
    switch (p) {
      case GetParameter::fileName: return Value::text(model().fileName);
      case GetParameter::filePath: return Value::text(model().filePath);
      case GetParameter::layoutName: {
        const LayoutInfo* l = windowLayout();
        return Value::text(l ? l->name : std::string());
      }
      case GetParameter::layoutTableName: {
        const LayoutInfo* l = windowLayout();
        const OccurrenceInfo* o = l ? model().occurrenceById(l->occurrenceId) : nullptr;
        return Value::text(o ? o->name : std::string());
      }
      case GetParameter::recordID:
        return Value::number(env_.shownRecordId ? env_.shownRecordId() : env_.window.recordId);
      case GetParameter::currentDate: return Value::date(now().date);
      case GetParameter::currentTime: {
        Time t = now().time;
        t.microsecond = 0;
        return Value::time(t);
      }
      case GetParameter::currentTimestamp: {
        Timestamp ts = now();
        ts.time.microsecond = 0;
        return Value::timestamp(ts);
      }
    }
    return Value();
  }

  // The design functions name a file; another file than this one has nothing to tell.
  bool isThisFile(const Value& file) const {
    std::string name = file.asText();
    constexpr std::string_view kExtension = ".fmp12";
    if (name.size() > kExtension.size() && equalWords(std::string_view(name).substr(name.size() - kExtension.size()), kExtension)) {
      name.resize(name.size() - kExtension.size());
    }
    return equalWords(name, model().fileName);
  }

  // A built-in function's value; `status` fails only when the value would not fit in a text or
  // its ExecuteSQL ran out of memory.
  Value builtin(Builtin b, const std::vector<Value>& args, Status& status) {
    switch (b) {
      case Builtin::valueCount: return Value::number(static_cast<std::int64_t>(splitValues(args[0].asText()).size()));
      case Builtin::date: {
        Decimal month = boost::multiprecision::floor(numberOrZero(args[0]));
        Decimal day = boost::multiprecision::floor(numberOrZero(args[1]));
        Decimal year = boost::multiprecision::floor(numberOrZero(args[2]));
        if (year < 1 || year > 4000 || boost::multiprecision::abs(month) > 100000 || boost::multiprecision::abs(day) > 10000000) {
          return questionMark();
        }
        // Months and days past their end carry over, as on the host: Date(13;1;2024) is 1/1/2025.
        long long m0 = month.convert_to<long long>() - 1;
        long long y = year.convert_to<long long>() + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
        long long m = ((m0 % 12) + 12) % 12 + 1;
        if (y < 1 || y > 4000) return questionMark();
        auto d = dateOfDayNumber(Decimal(dayNumber({static_cast<int>(y), static_cast<int>(m), 1})) + day - 1);
        return d ? Value::date(*d) : questionMark();
      }
      case Builtin::time: {
        auto t = timeOfSeconds(numberOrZero(args[0]) * 3600 + numberOrZero(args[1]) * 60 + numberOrZero(args[2]));
        return t ? Value::time(*t) : questionMark();
      }
      case Builtin::timestamp: {
        Decimal days = numberOrZero(args[0]);
        auto ts = timestampOfSeconds((days - 1) * 86400 + numberOrZero(args[1]));
        return ts ? Value::timestamp(*ts) : questionMark();
      }
      case Builtin::getAsDate: return asDate(args[0]);
      case Builtin::getAsTime: return asTime(args[0]);
      case Builtin::getAsTimestamp: return asTimestamp(args[0]);
      case Builtin::getAsNumber: {
        auto n = numberOf(args[0]);
        return n ? numberValue(*n) : Value();
      }
      case Builtin::getAsText: return Value::text(calcText(args[0]));
      case Builtin::quote: return Value::text(quoteText(calcText(args[0])));
      case Builtin::evaluate: {
        Value result;
        if (nesting_ >= kMaxEvaluateNesting || !evaluateNested(args[0].asText(), env_, nesting_ + 1, result).ok()) {
          return questionMark();
        }
        return result;
      }
      case Builtin::getValue: {
        std::string list = args[0].asText();
        auto values = splitValues(list);
        Decimal n = boost::multiprecision::floor(numberOrZero(args[1]));
        if (n < 1 || n > Decimal(static_cast<long long>(values.size()))) return Value::text({});
        return Value::text(std::string(values[n.convert_to<size_t>() - 1]));
      }
      case Builtin::length:
        if (args[0].kind() == ValueKind::binary) return Value::number(static_cast<std::int64_t>(args[0].bytes().size()));
        return Value::number(static_cast<std::int64_t>(characterCount(calcText(args[0]))));
      case Builtin::executeSQL: return executeSQL(args, status);
      // The open files' names without their extensions, one a line.
      case Builtin::databaseNames:
        return Value::text(joinLines(env_.openFileNames ? env_.openFileNames() : std::vector{model().fileName}));
      default: break;
    }
    if (std::optional<Value> v = textFunction(b, args, status)) return *v;
    if (std::optional<Value> v = numberFunction(b, args)) return *v;
    if (!isThisFile(args[0])) return Value::text({});
    std::vector<std::string> lines;
    switch (b) {
      case Builtin::tableNames:
        for (const auto& o : model().occurrences) lines.push_back(o.name);
        break;
      case Builtin::tableIDs:
        for (const auto& o : model().occurrences) lines.push_back(std::to_string(o.id));
        break;
      case Builtin::layoutNames:
        for (const auto& l : model().layouts) lines.push_back(l.name);
        break;
      case Builtin::layoutIDs:
        for (const auto& l : model().layouts) lines.push_back(std::to_string(l.id));
        break;
      case Builtin::fieldNames:
      case Builtin::fieldIDs: lines = fieldList(args[1].asText(), b == Builtin::fieldIDs); break;
      case Builtin::fieldType: return Value::text(fieldType(args[1].asText()));
      default: break;
    }
    return Value::text(joinLines(lines));
  }

  // The text functions; nothing for another function.
  std::optional<Value> textFunction(Builtin b, const std::vector<Value>& args, Status& status) const {
    switch (b) {
      case Builtin::left:
      case Builtin::right:
      case Builtin::middle: {
        std::u32string text = decodeUtf8(calcText(args[0]));
        size_t start = 0;
        size_t n = b == Builtin::middle ? countOf(args[2]) : countOf(args[1]);
        if (b == Builtin::middle) {
          Decimal first = boost::multiprecision::floor(numberOrZero(args[1]));
          start = first <= 1 ? 0 : first > Decimal(static_cast<long long>(text.size())) ? text.size() : first.convert_to<size_t>() - 1;
        } else if (b == Builtin::right) {
          start = text.size() - std::min(n, text.size());
        }
        return Value::text(encodeUtf8(std::u32string_view(text).substr(start, n)));
      }
      case Builtin::position: return Value::number(static_cast<std::int64_t>(position(args)));
      case Builtin::patternCount: {
        std::u32string text = folded(calcText(args[0]));
        std::u32string search = folded(calcText(args[1]));
        std::int64_t count = 0;
        for (size_t at = search.empty() ? std::u32string::npos : text.find(search); at != std::u32string::npos;
             at = text.find(search, at + search.size())) {
          ++count;
        }
        return Value::number(count);
      }
      case Builtin::substitute: {
        std::string text = calcText(args[0]);
        for (size_t k = 1; k + 1 < args.size(); k += 2) {
          std::string search = calcText(args[k]);
          if (search.empty()) continue;
          std::string replacement = calcText(args[k + 1]);
          // The length the text will have is known before any of it is written.
          size_t found = 0;
          for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + search.size())) ++found;
          if (found == 0) continue;
          auto grown = [&](size_t size, size_t searchSize, size_t replacementSize) -> size_t {
            if (replacementSize <= searchSize) return size;
            size_t growth = replacementSize - searchSize;
            return found > (SIZE_MAX - size) / growth ? SIZE_MAX : size + found * growth;
          };
          if (!fitsInText(grown(text.size(), search.size(), replacement.size()),
                          [&] { return grown(characterCount(text), characterCount(search), characterCount(replacement)); },
                          env_.maxTextCharacters)) {
            status = textTooLong(env_.maxTextCharacters);
            return Value();
          }
          std::string out;
          out.reserve(text.size() - found * search.size() + found * replacement.size());
          size_t from = 0;
          for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
            out.append(text, from, at - from);
            out += replacement;
            from = at + search.size();
          }
          out.append(text, from);
          text = std::move(out);
        }
        return Value::text(std::move(text));
      }
      case Builtin::upper:
      case Builtin::lower: {
        std::string changed;
        if (!changeCase(calcText(args[0]), b == Builtin::upper, env_.maxTextCharacters, changed)) {
          status = textTooLong(env_.maxTextCharacters);
          return Value();
        }
        return Value::text(std::move(changed));
      }
      case Builtin::trim: {
        std::string text = calcText(args[0]);
        size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return Value::text({});
        return Value::text(text.substr(first, text.find_last_not_of(' ') + 1 - first));
      }
      case Builtin::exact: return boolean(calcText(args[0]) == calcText(args[1]));
      case Builtin::isEmpty: return boolean(isEmptyValue(args[0]));
      case Builtin::list: {
        std::string out;
        for (const Value& v : args) {
          std::string text = calcText(v);
          if (text.empty()) continue;
          if (!out.empty()) {
            if (status = append(out, "\r"); !status.ok()) return Value();
          }
          if (status = append(out, text); !status.ok()) return Value();
        }
        return Value::text(std::move(out));
      }
      case Builtin::leftValues:
      case Builtin::rightValues:
      case Builtin::middleValues: {
        std::string text = calcText(args[0]);
        auto values = splitValues(text);
        size_t start = 0;
        size_t n = countOf(args[b == Builtin::middleValues ? 2 : 1]);
        if (b == Builtin::middleValues) {
          Decimal first = boost::multiprecision::floor(numberOrZero(args[1]));
          start = first <= 1 ? 0 : first > Decimal(static_cast<long long>(values.size())) ? values.size() : first.convert_to<size_t>() - 1;
        } else if (b == Builtin::rightValues) {
          start = values.size() - std::min(n, values.size());
        }
        std::string out;
        for (size_t k = start; k < values.size() && k - start < n; ++k) {
          out += values[k];
          out += '\r';
        }
        return Value::text(std::move(out));
      }
      case Builtin::filterValues: {
        std::string text = calcText(args[0]);
        std::string filter = calcText(args[1]);
        std::vector<std::u32string> kept;
        for (std::string_view v : splitValues(filter)) kept.push_back(folded(v));
        std::string out;
        for (std::string_view v : splitValues(text)) {
          if (std::find(kept.begin(), kept.end(), folded(v)) == kept.end()) continue;
          out += v;
          out += '\r';
        }
        return Value::text(std::move(out));
      }
      case Builtin::charFromCodes: {
        auto n = numberOf(args[0]);
        if (!n || *n < 1) return Value::text({});
        std::string digits = formatDecimal(boost::multiprecision::trunc(*n), 0);
        std::u32string chars;
        for (size_t end = digits.size(); end > 0; end = end > 5 ? end - 5 : 0) {
          size_t begin = end > 5 ? end - 5 : 0;
          auto c = static_cast<char32_t>(std::stoul(digits.substr(begin, end - begin)));
          if (c != 0 && (c < 0xD800 || c > 0xDFFF)) chars.push_back(c);
        }
        return Value::text(encodeUtf8(chars));
      }
      case Builtin::code: {
        std::u32string text = decodeUtf8(calcText(args[0]));
        if (text.empty()) return Value();
        if (text.size() > kMaxCodeCharacters) return questionMark();
        std::string digits = std::to_string(static_cast<std::uint32_t>(text.back()));
        for (size_t k = text.size() - 1; k-- > 0;) {
          std::string code = std::to_string(static_cast<std::uint32_t>(text[k]));
          digits += std::string(5 - std::min<size_t>(code.size(), 5), '0') + code;
        }
        auto v = Value::numberFromText(digits);
        return v ? *v : questionMark();
      }
      default: return std::nullopt;
    }
  }

  // Position ( text ; searchString ; start ; occurrence ), without regard to case: from start
  // toward the end for a positive occurrence, toward the beginning for a negative one.
  static size_t position(const std::vector<Value>& args) {
    std::u32string text = folded(calcText(args[0]));
    std::u32string search = folded(calcText(args[1]));
    Decimal startNumber = boost::multiprecision::floor(numberOrZero(args[2]));
    Decimal occurrence = boost::multiprecision::trunc(numberOrZero(args[3]));
    if (search.empty() || text.size() < search.size() || occurrence == 0) return 0;
    size_t last = text.size() - search.size();  // the last place a match can start
    size_t start = startNumber <= 1 ? 0 : startNumber > Decimal(static_cast<long long>(last + 1)) ? last + 1 : startNumber.convert_to<size_t>() - 1;
    size_t wanted = boost::multiprecision::abs(occurrence) > Decimal(static_cast<long long>(text.size()))
                        ? text.size() + 1
                        : boost::multiprecision::abs(occurrence).convert_to<size_t>();
    if (occurrence > 0) {
      for (size_t at = text.find(search, start); at != std::u32string::npos; at = text.find(search, at + 1)) {
        if (--wanted == 0) return at + 1;
      }
      return 0;
    }
    for (size_t at = text.rfind(search, std::min(start, last)); at != std::u32string::npos; at = at == 0 ? std::u32string::npos : text.rfind(search, at - 1)) {
      if (--wanted == 0) return at + 1;
    }
    return 0;
  }

  // The number functions and the date and time parts; nothing for another function.
  static std::optional<Value> numberFunction(Builtin b, const std::vector<Value>& args) {
    switch (b) {
      case Builtin::abs:
      case Builtin::intPart: {
        auto n = numberOf(args[0]);
        if (!n) return Value();
        // Abs drops the sign of the exact number, every digit kept.
        if (std::optional<std::string> number = b == Builtin::abs ? canonicalNumberOf(args[0]) : std::nullopt) {
          std::optional<Value> v = Value::numberFromText(std::string_view(*number).substr((*number)[0] == '-' ? 1 : 0));
          return v ? *v : questionMark();
        }
        return numberValue(b == Builtin::abs ? boost::multiprecision::abs(*n) : boost::multiprecision::trunc(*n));
      }
      case Builtin::round: {
        if (!numberOf(args[0])) return Value();
        // By the number's digits: places before the point beyond them leave nothing, 0.
        Decimal places = boost::multiprecision::floor(numberOrZero(args[1]));
        long long p = places > kDecimalPlaces ? kDecimalPlaces : places < -kMaxMagnitude - 1 ? -kMaxMagnitude - 1 : places.convert_to<long long>();
        std::optional<std::string> number = canonicalNumberOf(args[0]);
        std::optional<std::string> rounded = number ? roundCanonicalNumber(*number, p, Rounding::halfAwayFromZero) : std::nullopt;
        std::optional<Value> v = rounded ? Value::numberFromText(*rounded) : std::nullopt;
        return v ? *v : questionMark();
      }
      case Builtin::mod: {
        if (!numberOf(args[0])) return Value();
        // On the exact numbers: a quotient such as 2.1 / 0.7 computed in decimals may fall a hair
        // short of 3, and its floor would leave the whole divisor as the remainder.
        std::optional<std::string> number = canonicalNumberOf(args[0]);
        std::optional<std::string> remainder =
            number ? remainderCanonicalNumbers(*number, canonicalNumberOf(args[1]).value_or("0")) : std::nullopt;
        std::optional<Value> v = remainder ? Value::numberFromText(*remainder) : std::nullopt;
        return v ? *v : questionMark();
      }
      case Builtin::min:
      case Builtin::max: {
        const Value* best = nullptr;
        for (const Value& v : args) {
          if (isEmptyValue(v)) continue;
          if (!best || isTrue(compare(b == Builtin::min ? Op::lt : Op::gt, v, *best))) best = &v;
        }
        return best ? *best : Value();
      }
      case Builtin::year:
      case Builtin::month:
      case Builtin::day:
      case Builtin::dayOfWeek: {
        if (isEmptyValue(args[0])) return Value();
        Value d = asDate(args[0]);
        if (d.kind() != ValueKind::date) return d;
        Date date = d.asDate();
        int part = b == Builtin::year ? date.year : b == Builtin::month ? date.month : b == Builtin::day ? date.day : dayOfWeek(date);
        return Value::number(std::int64_t{part});
      }
      case Builtin::hour:
      case Builtin::minute:
      case Builtin::seconds: {
        if (isEmptyValue(args[0])) return Value();
        Value t = asTime(args[0]);
        if (t.kind() != ValueKind::time) return t;
        Time time = t.asTime();
        if (b == Builtin::hour) return Value::number(std::int64_t{time.hour});
        if (b == Builtin::minute) return Value::number(std::int64_t{time.minute});
        return numberValue(Decimal(time.second) + Decimal(time.microsecond) / 1000000);
      }
      case Builtin::getAsBoolean:
        if (args[0].kind() == ValueKind::binary) return boolean(!args[0].bytes().empty() || !args[0].textPart().empty());
        return boolean(isTrue(args[0]) || isQuestionMark(args[0]));
      default: return std::nullopt;
    }
  }

  static Value asDate(const Value& v) {
    switch (v.kind()) {
      case ValueKind::empty: return Value();
      case ValueKind::date: return v;
      case ValueKind::timestamp: return Value::date(v.asDate());
      case ValueKind::number: {
        auto d = dateOfDayNumber(numberOrZero(v));
        return d ? Value::date(*d) : questionMark();
      }
      default: break;
    }
    std::string text = v.asText();
    if (auto d = parseDate(text)) return Value::date(*d);
    if (auto ts = parseTimestamp(text)) return Value::date(ts->date);
    return questionMark();
  }

  static Value asTime(const Value& v) {
    switch (v.kind()) {
      case ValueKind::empty: return Value();
      case ValueKind::time: return v;
      case ValueKind::timestamp: return Value::time(v.asTime());
      case ValueKind::number: {
        auto t = timeOfSeconds(numberOrZero(v));
        return t ? Value::time(*t) : questionMark();
      }
      default: break;
    }
    std::string text = v.asText();
    if (auto t = parseTime(text)) return Value::time(*t);
    if (auto ts = parseTimestamp(text)) return Value::time(ts->time);
    return questionMark();
  }

  static Value asTimestamp(const Value& v) {
    switch (v.kind()) {
      case ValueKind::empty: return Value();
      case ValueKind::timestamp: return v;
      case ValueKind::date: return Value::timestamp({v.asDate(), {}});
      case ValueKind::number: {
        auto ts = timestampOfSeconds(numberOrZero(v));
        return ts ? Value::timestamp(*ts) : questionMark();
      }
      default: break;
    }
    if (auto ts = parseTimestamp(v.asText())) return Value::timestamp(*ts);
    return questionMark();
  }

  // ExecuteSQL ( sql ; fieldSeparator ; rowSeparator { ; arguments... } ): an empty separator
  // is the host's default ("," between fields, a return between rows); a failure answers "?",
  // except running out of memory, which ends the calculation as error 7 (`status`). As on the
  // host it runs queries only: any other statement answers "?" and changes nothing.
  Value executeSQL(const std::vector<Value>& args, Status& status) const {
    if (!env_.executeSQL || !isQuery(args[0].asText())) return questionMark();
    std::string columnSeparator = args[1].asText();
    std::string rowSeparator = args[2].asText();
    if (columnSeparator.empty()) columnSeparator = ",";
    if (rowSeparator.empty()) rowSeparator = "\r";
    std::vector<Value> arguments(args.begin() + 3, args.end());
    std::string text;
    Status answered = env_.executeSQL(args[0].asText(), arguments, columnSeparator, rowSeparator, &text);
    if (answered.code == errors::kRunningOutOfMemory) {
      status = std::move(answered);
      return Value();
    }
    if (!answered.ok()) return questionMark();
    return Value::text(std::move(text));
  }

  // The fields of a layout (which wins over an occurrence of the same name) or an occurrence.
  std::vector<std::string> fieldList(const std::string& name, bool ids) const {
    std::vector<std::string> lines;
    if (const LayoutInfo* l = model().layout(name)) {
      if (!ids) return model().layoutFieldNames(*l);
      for (const auto& lf : l->fields) {
        const OccurrenceInfo* o = model().occurrenceById(lf.occurrenceId);
        const FieldInfo* f = model().fieldByKey(lf.fieldKey);
        if (!o || !f) continue;
        lines.push_back(o->id == l->occurrenceId ? std::to_string(f->id) : std::to_string(o->id) + "::" + std::to_string(f->id));
      }
      return lines;
    }
    const OccurrenceInfo* o = model().occurrence(name);
    const BaseTableInfo* base = o ? model().baseTableOf(*o) : nullptr;
    if (!base) return lines;
    for (const auto& f : base->fields) lines.push_back(ids ? std::to_string(f.id) : f.name);
    return lines;
  }

  // "Occurrence::Field", or a field of the current layout's occurrence, as four words:
  // storage, type, indexing and repetitions.
  std::string fieldType(const std::string& qualified) const {
    std::string occurrenceName;
    std::string fieldName = qualified;
    if (size_t sep = qualified.find("::"); sep != std::string::npos) {
      occurrenceName = qualified.substr(0, sep);
      fieldName = qualified.substr(sep + 2);
    } else if (const LayoutInfo* l = windowLayout()) {
      if (const OccurrenceInfo* o = model().occurrenceById(l->occurrenceId)) occurrenceName = o->name;
    }
    const OccurrenceInfo* o = model().occurrence(occurrenceName);
    const BaseTableInfo* base = o ? model().baseTableOf(*o) : nullptr;
    const FieldInfo* f = base ? base->field(fieldName) : nullptr;
    if (!f) return {};
    std::string_view storage = f->fieldClass == FieldClass::calculated ? "UnstoredCalc"
                               : f->fieldClass == FieldClass::summary  ? "Summary"
                               : f->global                             ? "Global"
                                                                       : "Standard";
    return std::string(storage) + " " + std::string(fieldTypeName(f->type)) + (f->indexed ? " Indexed " : " Unindexed ") +
           std::to_string(f->repetitions);
  }

  const EvalEnvironment& env_;
  int nesting_;
  std::vector<std::pair<std::string, Value>> variables_;
};

Status evaluateNested(std::string_view calculation, const EvalEnvironment& env, int nesting, Value& result) {
  result = Value();
  std::vector<CalcToken> tokens;
  if (Status s = lexCalculation(calculation, tokens); !s.ok()) return s;
  if (tokens.size() == 1) return Status::success();
  NodePtr root;
  if (Status s = Parser(tokens, env).parse(root); !s.ok()) return s;
  return Evaluation(env, nesting).eval(*root, result);
}

}  // namespace

Status evaluateCalculation(std::string_view calculation, const EvalEnvironment& env, Value& result) {
  try {
    return evaluateNested(calculation, env, 0, result);
  } catch (const std::bad_alloc&) {
    // What the calculation had made is freed by now, and its SQL statements reset.
    result = Value();
    return outOfMemory();
  } catch (const ExternalFailure& failure) {
    result = Value();
    std::rethrow_exception(failure.exception);
  }
}

}  // namespace hostdb::detail
