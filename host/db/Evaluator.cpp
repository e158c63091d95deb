// The host's calculation evaluator: a lexer, a parser into a small tree, and its evaluation.
#include "db/Evaluator.h"

#include <memory>
#include <string>
#include <vector>

#include "db/SqlTokens.h"

namespace hostdb::detail {

namespace {

constexpr std::string_view kPilcrow = "\xC2\xB6";  // U+00B6, the paragraph mark: a return
// Deeper nesting than any real calculation has, and shallow enough for any thread's stack.
constexpr int kMaxDepth = 200;

Status calcError(int code, std::string message) { return Status::failure(code, std::move(message)); }

// --- Lexer -----------------------------------------------------------------------------------

enum class CalcTokenKind { name, number, text, pilcrow, symbol, end };

struct CalcToken {
  CalcTokenKind kind = CalcTokenKind::end;
  std::string text;  // name, number digits, unescaped text, or the symbol
  size_t offset = 0;
};

bool isNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '.' ||
         c >= 0x80;
}

bool startsWithPilcrow(std::string_view s, size_t pos) { return s.substr(pos, kPilcrow.size()) == kPilcrow; }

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
      token.kind = CalcTokenKind::text;
      ++pos;
      bool closed = false;
      while (pos < s.size()) {
        if (s[pos] == '"') {
          ++pos;
          closed = true;
          break;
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
      if (!closed) return calcError(errors::kTextNotTerminated, "Text constant must end with a quotation mark.");
    } else if (startsWithPilcrow(s, pos)) {
      token.kind = CalcTokenKind::pilcrow;
      pos += kPilcrow.size();
    } else if ((c >= '0' && c <= '9') || (c == '.' && pos + 1 < s.size() && s[pos + 1] >= '0' && s[pos + 1] <= '9')) {
      token.kind = CalcTokenKind::number;
      while (pos < s.size() && ((s[pos] >= '0' && s[pos] <= '9') || s[pos] == '.')) token.text += s[pos++];
    } else if (isNameByte(static_cast<unsigned char>(c))) {
      token.kind = CalcTokenKind::name;
      while (pos < s.size()) {
        if (startsWithPilcrow(s, pos)) break;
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
      token.text = std::string(1, c);
      ++pos;
    }
    tokens.push_back(std::move(token));
  }
  tokens.push_back({CalcTokenKind::end, {}, s.size()});
  return Status::success();
}

// --- Tree ------------------------------------------------------------------------------------

enum class Builtin { valueCount, tableNames, tableIDs, fieldNames, fieldIDs, fieldType, layoutNames, layoutIDs };

struct BuiltinInfo {
  std::string_view name;
  Builtin id;
  int args;
};

constexpr BuiltinInfo kBuiltins[] = {
    {"ValueCount", Builtin::valueCount, 1}, {"TableNames", Builtin::tableNames, 1}, {"TableIDs", Builtin::tableIDs, 1},
    {"FieldNames", Builtin::fieldNames, 2}, {"FieldIDs", Builtin::fieldIDs, 2},   {"FieldType", Builtin::fieldType, 2},
    {"LayoutNames", Builtin::layoutNames, 1}, {"LayoutIDs", Builtin::layoutIDs, 1},
};

enum class GetParameter { fileName, filePath, layoutName, layoutTableName, recordID };

constexpr std::pair<std::string_view, GetParameter> kGetParameters[] = {
    {"FileName", GetParameter::fileName},     {"FilePath", GetParameter::filePath},
    {"LayoutName", GetParameter::layoutName}, {"LayoutTableName", GetParameter::layoutTableName},
    {"RecordID", GetParameter::recordID},
};

struct Node {
  enum class Kind { literal, concat, variable, let, get, builtin, external };
  Kind kind = Kind::literal;
  Value value;                                  // literal
  std::string name;                             // variable, external
  std::vector<std::string> names;               // let: the variables, in order
  std::vector<std::unique_ptr<Node>> children;  // concat, let (bindings then body), calls
  Builtin builtin = Builtin::valueCount;
  GetParameter get = GetParameter::fileName;
};

using NodePtr = std::unique_ptr<Node>;

// --- Parser ----------------------------------------------------------------------------------

class Parser {
 public:
  Parser(const std::vector<CalcToken>& tokens, ExternalFunctions* functions) : tokens_(tokens), functions_(functions) {}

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
      return calcError(symbol == ")" ? errors::kUnbalancedParenthesis : errors::kUnexpectedEnd, "Unexpected end of calculation.");
    }
    return unexpected();
  }

  // Terms joined by "&" become one node with every term as a child, so that a long chain
  // costs no depth.
  Status expression(NodePtr& out) {
    if (++depth_ > kMaxDepth) return calcError(errors::kGenericCalculation, "The calculation is nested too deeply.");
    if (Status s = term(out); !s.ok()) return s;
    if (atSymbol("&")) {
      auto concat = std::make_unique<Node>();
      concat->kind = Node::Kind::concat;
      concat->children.push_back(std::move(out));
      while (atSymbol("&")) {
        ++pos_;
        NodePtr right;
        if (Status s = term(right); !s.ok()) return s;
        concat->children.push_back(std::move(right));
      }
      out = std::move(concat);
    }
    --depth_;
    return Status::success();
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

  Status nameTerm(NodePtr& out) {
    std::string name = peek().text;
    ++pos_;
    if (!atSymbol("(")) {
      for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
        for (const auto& variable : *scope) {
          if (equalNames(variable, name)) {
            out->kind = Node::Kind::variable;
            out->name = variable;
            return Status::success();
          }
        }
      }
      return calcError(errors::kFieldMissing, "The field \"" + name + "\" cannot be found.");
    }
    ++pos_;
    if (equalNames(name, "Let")) return let(out);
    if (equalNames(name, "Get")) return get(out);
    for (const auto& b : kBuiltins) {
      if (equalNames(name, b.name)) {
        out->kind = Node::Kind::builtin;
        out->builtin = b.id;
        return arguments(*out, b.args, b.args);
      }
    }
    std::optional<ExternalFunctionInfo> info = functions_ ? functions_->find(name) : std::nullopt;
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
        if (equalNames(known, variable)) {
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
      if (equalNames(parameter, name)) {
        out->kind = Node::Kind::get;
        out->get = id;
        return expect(")");
      }
    }
    return calcError(errors::kInvalidGetParameter, "\"" + parameter + "\" is an invalid Get function parameter.");
  }

  const std::vector<CalcToken>& tokens_;
  ExternalFunctions* functions_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::vector<std::vector<std::string>> scopes_;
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

// Values in a list are separated by returns (or line feeds); a closing separator adds none.
std::int64_t valueCount(std::string_view text) {
  if (text.empty()) return 0;
  std::int64_t count = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (i + 1 < text.size()) ++count;
    }
  }
  return count;
}

class Evaluation {
 public:
  explicit Evaluation(const EvalEnvironment& env) : env_(env) {}

  Status eval(const Node& node, Value& out) {
    switch (node.kind) {
      case Node::Kind::literal: out = node.value; return Status::success();
      case Node::Kind::concat: {
        std::string joined;
        for (const auto& child : node.children) {
          Value part;
          if (Status s = eval(*child, part); !s.ok()) return s;
          joined += part.asText();
        }
        out = Value::text(std::move(joined));
        return Status::success();
      }
      case Node::Kind::variable:
        for (auto it = variables_.rbegin(); it != variables_.rend(); ++it) {
          if (equalNames(it->first, node.name)) {
            out = it->second;
            return Status::success();
          }
        }
        out = Value();
        return Status::success();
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
      case Node::Kind::get: out = get(node.get); return Status::success();
      case Node::Kind::builtin:
      case Node::Kind::external: {
        std::vector<Value> args(node.children.size());
        for (size_t i = 0; i < args.size(); ++i) {
          if (Status s = eval(*node.children[i], args[i]); !s.ok()) return s;
        }
        if (node.kind == Node::Kind::builtin) {
          out = builtin(node.builtin, args);
          return Status::success();
        }
        out = Value();
        int code = env_.functions->call(node.name, args, out);
        if (code != errors::kNone) return calcError(code, "The function \"" + node.name + "\" failed.");
        return Status::success();
      }
    }
    return Status::success();
  }

 private:
  const Model& model() const { return env_.model; }

  const LayoutInfo* windowLayout() const { return model().layout(env_.window.layout); }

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
      case GetParameter::recordID: return Value::number(env_.window.recordId);
    }
    return Value();
  }

  // The design functions name a file; another file than this one has nothing to tell.
  bool isThisFile(const Value& file) const {
    std::string name = file.asText();
    constexpr std::string_view kExtension = ".fmp12";
    if (name.size() > kExtension.size() && equalNames(std::string_view(name).substr(name.size() - kExtension.size()), kExtension)) {
      name.resize(name.size() - kExtension.size());
    }
    return equalNames(name, model().fileName);
  }

  Value builtin(Builtin b, const std::vector<Value>& args) const {
    if (b == Builtin::valueCount) return Value::number(valueCount(args[0].asText()));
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
      case Builtin::valueCount: break;
    }
    return Value::text(joinLines(lines));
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
  std::vector<std::pair<std::string, Value>> variables_;
};

}  // namespace

Status evaluateCalculation(std::string_view calculation, const EvalEnvironment& env, Value& result) {
  result = Value();
  std::vector<CalcToken> tokens;
  if (Status s = lexCalculation(calculation, tokens); !s.ok()) return s;
  if (tokens.size() == 1) return Status::success();
  NodePtr root;
  if (Status s = Parser(tokens, env.functions).parse(root); !s.ok()) return s;
  return Evaluation(env).eval(*root, result);
}

}  // namespace hostdb::detail
