#include "sql/SQLQueue.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "core/log/DebugLog.h"
#include "core/dates/RyxDateTime.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "sql/SQLExecute.h"

namespace {

// TABLE or INDEX must start at or before this position for a statement to be a schema change.
constexpr std::size_t kLastObjectWordPosition = 20;

std::atomic<bool> failNextItemAllocation{false};

void debugLine(unsigned line, const ucstring& message) {
  if (debugMode()) debugOutput(__FILE__, line, message, 0);
}


// Takes the lock and finds the queue; on failure the error text (already logged) and no queue.
ucstring findQueue(PluginConfigLockHold& hold, RyxVariableList::iterator* queue) {
  const ucstring lockError = hold.take();
  if (!lockError.empty()) {
    const ucstring error = StrCat(u"Could not get Plugin Config Lock: ") + lockError;
    debugLine(__LINE__, error);
    return error;
  }
  const ucstring lookupError = getMutablePluginConfigVar(u"SQLQueue"_uc, queue);
  if (lookupError.empty()) return lookupError;
  const ucstring error = StrCat(u"Could not get SQLQueue Config Var: ") + lookupError;
  debugLine(__LINE__, error);
  return error;
}

ucstring generatedItemName(const RyxDateTime& created) {
  const RyxDateTimeComponents parts = created.decodeDateTime();
  // rand is never seeded: the suffix only sets apart items made within one second.
  const unsigned suffix = static_cast<unsigned>(std::rand());
  char name[64];
  std::snprintf(name, sizeof name, "SQL-%04u_%02u_%02u-%02u_%02u_%02u-%6.6u", unsigned{parts.year},
                unsigned{parts.month}, unsigned{parts.day}, unsigned{parts.hour},
                unsigned{parts.minute}, unsigned{parts.second}, suffix);
  return ucstringFromUTF8CStr(name);
}

bool isPending(const RyxVariable& item, bool* pending) {
  if (item.type() != RyxVariableTypeArray) return false;
  RyxVariableList::const_iterator complete;
  if (!item.arrayValue().variableWithName(u"complete"_uc, complete)) return false;
  *pending = complete->variableAsInteger() == 0;
  return true;
}

bool isWhiteSpace(unichar unit) { return stringTrim(ucstring(1, unit)).empty(); }

// The items idle time is still to run begin here: the oldest pending item newer than the
// newest complete one (end when there is none). Pending items older than a complete one are
// never run.
RyxVariableList::iterator firstWaitingItem(RyxVariableList& items) {
  auto first = items.end();
  for (auto entry = items.rbegin(); entry != items.rend(); ++entry) {
    bool pending = false;
    if (!isPending(*entry, &pending)) continue;
    if (!pending) break;
    first = std::prev(entry.base());
  }
  return first;
}

// ---- Reading a schema change ----
// As the host's SQL reads a statement: blanks are the six of ASCII, a comment runs from "--" to
// the end of its line or from "/*" to "*/", a bare name begins with a letter, "_" or a unit
// beyond ASCII and goes on with those, digits and "$", and only the characters of its
// operators stand alone. A statement the host could not read is no change at all.

// One piece of a statement: a bare word, a name between double quotes (its doubled quotes
// made single), a text between apostrophes, a number, a "?", or an operator or punctuation.
struct SQLToken {
  enum class Kind { Word, QuotedName, Text, Number, Symbol } kind;
  ucstring text;
};

bool isSQLBlank(unichar unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\f' ||
         unit == u'\v';
}
bool isDigit(unichar unit) { return unit >= u'0' && unit <= u'9'; }
bool isNameStart(unichar unit) {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || unit == u'_' ||
         unit >= 0x80;
}
bool isNamePart(unichar unit) { return isNameStart(unit) || isDigit(unit) || unit == u'$'; }

bool startsWith(const ucstring& sql, std::size_t at, const char16_t* piece) {
  for (std::size_t i = 0; piece[i] != 0; ++i)
    if (at + i >= sql.size() || sql[at + i] != static_cast<unichar>(piece[i])) return false;
  return true;
}

// The length of the operator or punctuation at `at`; 0 for a character the host does not read.
std::size_t symbolLength(const ucstring& sql, std::size_t at) {
  for (const char16_t* pair : {u"<=", u">=", u"<>", u"!=", u"||", u"**"})
    if (startsWith(sql, at, pair)) return 2;
  return ucstring_view(u"(),.;+-*/%^=<>[]?"_ucv).find(sql[at]) != ucstring_view::npos ? 1 : 0;
}

// Past the digits, decimals and exponent of a number at `at`; false when a name follows it
// at once.
bool skipNumber(const ucstring& sql, std::size_t* at) {
  std::size_t p = *at;
  while (p < sql.size() && isDigit(sql[p])) ++p;
  if (p < sql.size() && sql[p] == u'.') {
    ++p;
    while (p < sql.size() && isDigit(sql[p])) ++p;
  }
  if (p < sql.size() && (sql[p] == u'e' || sql[p] == u'E')) {
    std::size_t q = p + 1;
    if (q < sql.size() && (sql[q] == u'+' || sql[q] == u'-')) ++q;
    if (q < sql.size() && isDigit(sql[q])) {
      p = q;
      while (p < sql.size() && isDigit(sql[p])) ++p;
    }
  }
  *at = p;
  return p >= sql.size() || !isNameStart(sql[p]);
}

// The statement's pieces, without a closing ";"; false for a statement the host could not
// read: an unclosed quote or comment, a character it does not know, a second statement, or
// nothing at all.
bool tokenize(const ucstring& sql, std::vector<SQLToken>* tokens) {
  std::size_t at = 0;
  while (at < sql.size()) {
    const unichar unit = sql[at];
    const std::size_t start = at;
    if (isSQLBlank(unit)) {
      ++at;
    } else if (startsWith(sql, at, u"--")) {
      while (at < sql.size() && sql[at] != u'\n' && sql[at] != u'\r') ++at;
    } else if (startsWith(sql, at, u"/*")) {
      const std::size_t close = sql.find(u"*/"_ucv, at + 2);
      if (close == ucstring::npos) return false;
      at = close + 2;
    } else if (unit == u'"' || unit == u'\'') {
      SQLToken token{unit == u'"' ? SQLToken::Kind::QuotedName : SQLToken::Kind::Text, {}};
      for (++at;; ++at) {
        if (at >= sql.size()) return false;
        if (sql[at] != unit) {
          token.text += sql[at];
        } else if (at + 1 < sql.size() && sql[at + 1] == unit) {
          token.text += unit;
          ++at;
        } else {
          ++at;
          break;
        }
      }
      tokens->push_back(std::move(token));
    } else if (isDigit(unit) || (unit == u'.' && at + 1 < sql.size() && isDigit(sql[at + 1]))) {
      if (!skipNumber(sql, &at)) return false;
      tokens->push_back({SQLToken::Kind::Number, sql.substr(start, at - start)});
    } else if (isNameStart(unit)) {
      while (at < sql.size() && isNamePart(sql[at])) ++at;
      tokens->push_back({SQLToken::Kind::Word, sql.substr(start, at - start)});
    } else if (const std::size_t length = symbolLength(sql, at)) {
      at += length;
      tokens->push_back({SQLToken::Kind::Symbol, sql.substr(start, length)});
    } else {
      return false;
    }
  }
  const auto isSemicolon = [](const SQLToken& token) {
    return token.kind == SQLToken::Kind::Symbol && token.text == u";"_ucv;
  };
  if (!tokens->empty() && isSemicolon(tokens->back())) tokens->pop_back();
  return !tokens->empty() && std::none_of(tokens->begin(), tokens->end(), isSemicolon);
}

// Walks the pieces of one statement; every read past the end fails softly.
class SchemaChangeReader {
 public:
  explicit SchemaChangeReader(const std::vector<SQLToken>& tokens) : tokens_(tokens) {}

  // The next piece is this keyword (any letter case): taken.
  bool word(const char16_t* keyword) {
    if (at_ >= tokens_.size() || tokens_[at_].kind != SQLToken::Kind::Word ||
        stringUpperCase(tokens_[at_].text) != ucstring(reinterpret_cast<const unichar*>(keyword)))
      return false;
    ++at_;
    return true;
  }
  bool symbol(unichar unit) {
    if (at_ >= tokens_.size() || tokens_[at_].kind != SQLToken::Kind::Symbol ||
        tokens_[at_].text != ucstring(1, unit))
      return false;
    ++at_;
    return true;
  }
  // A name, quoted or bare.
  bool name(ucstring* out) {
    if (at_ >= tokens_.size()) return false;
    const SQLToken& token = tokens_[at_];
    if (token.kind != SQLToken::Kind::Word && token.kind != SQLToken::Kind::QuotedName)
      return false;
    *out = token.text;
    ++at_;
    return true;
  }
  // A column list after its "(": the first name of each definition, up to the closing ")".
  bool columns(ucstringlist* out) {
    do {
      ucstring column;
      if (!name(&column)) return false;
      out->push_back(column);
      // The rest of the definition: a type, a length in parentheses, options.
      for (int depth = 0; at_ < tokens_.size(); ++at_) {
        const SQLToken& token = tokens_[at_];
        if (token.kind != SQLToken::Kind::Symbol) continue;
        if (token.text == u"("_ucv) ++depth;
        if (token.text == u")"_ucv && depth-- == 0) break;
        if (token.text == u","_ucv && depth == 0) break;
      }
    } while (symbol(u','));
    return symbol(u')');
  }
  // The statement ends here; the host refuses one with more after it.
  bool end() const { return at_ == tokens_.size(); }

 private:
  const std::vector<SQLToken>& tokens_;
  std::size_t at_ = 0;
};

SQLSchemaChange readAlterTable(SchemaChangeReader& in, SQLSchemaChange change) {
  using Kind = SQLSchemaChange::Kind;
  ucstring field;
  if (in.word(u"ADD")) {
    in.word(u"COLUMN");
    if (!in.name(&field)) return SQLSchemaChange();
    change.kind = Kind::AddField;
    // The definition after the name is not read: one the host refuses counts as made, so
    // that nothing is answered as added on a guess.
  } else if (in.word(u"DROP")) {
    in.word(u"COLUMN");
    if (!in.name(&field) || !in.end()) return SQLSchemaChange();
    change.kind = Kind::DropField;
  } else if (in.word(u"RENAME")) {
    const bool column = in.word(u"COLUMN");
    if (column && !in.name(&field)) return SQLSchemaChange();
    if (!in.word(u"TO") || !in.name(&change.newName) || !in.end()) return SQLSchemaChange();
    change.kind = column ? Kind::RenameField : Kind::RenameTable;
  } else {
    return SQLSchemaChange();
  }
  if (!field.empty()) change.fields.push_back(field);
  return change;
}

// The keyword stands before the object word and is followed by white space.
bool keywordQualifies(const ucstring& upper, const ucstring& keyword, std::size_t objectWord,
                      std::size_t* position) {
  const std::size_t found = upper.find(keyword);
  if (found == ucstring::npos || found >= objectWord) return false;
  const std::size_t after = found + keyword.size();
  if (after >= upper.size() || !isWhiteSpace(upper[after])) return false;
  *position = found;
  return true;
}

fmx::TextAutoPtr hostText(const ucstring& text) {
  fmx::TextAutoPtr hostText;
  ucstringToFMXText(text, hostText);
  return hostText;
}

void setText(const fmx::Text& text, fmx::Data& out) {
  fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
  out.SetAsText(text, *locale, fmx::Data::kText);
}

void setNumber(const fmx::FixPt& number, fmx::Data& out) {
  out.SetAsNumber(number, fmx::Data::kNumber);
}

void setDate(fmx::DateTime& dateTime, const RyxDateTime& value) {
  const RyxDateTimeComponents parts = value.decodeDate();
  dateTime.SetNormalizedDate1(static_cast<fmx::int16>(parts.month),
                              static_cast<fmx::int16>(parts.day),
                              static_cast<fmx::int16>(parts.year));
}

void setTime(fmx::DateTime& dateTime, const RyxDateTime& value) {
  const RyxDateTimeComponents parts = value.decodeTime();
  dateTime.SetNormalizedTime1(parts.hour, static_cast<fmx::int16>(parts.minute),
                              static_cast<fmx::int16>(parts.second),
                              static_cast<fmx::int32>(parts.millisecond) * 1000);
}

}  // namespace

bool sqlQueryIsSchemaChangeSQL(const ucstring& sql) {
  const ucstring upper = stringUpperCase(sql);
  std::size_t objectWord = upper.find(u"TABLE"_uc);
  if (objectWord == ucstring::npos || objectWord > kLastObjectWordPosition) {
    objectWord = upper.find(u"INDEX"_uc);
    if (objectWord == ucstring::npos || objectWord > kLastObjectWordPosition) return false;
  }
  const struct {
    const char16_t* keyword;
    const char* debugPrefix;
  } keywords[] = {
      {u"CREATE", "Found 'create table/index'; 'create': "},
      {u"DROP", "Found 'drop table/index'; 'drop': "},
      {u"ALTER", "Found 'alter table/index'; 'alter': "},
  };
  for (const auto& candidate : keywords) {
    std::size_t position = 0;
    if (!keywordQualifies(upper, ucstring(reinterpret_cast<const unichar*>(candidate.keyword)),
                          objectWord, &position))
      continue;
    if (debugMode())
      debugOutput(__FILE__, __LINE__,
                  StrCat(candidate.debugPrefix) + stringFromInteger(static_cast<long>(position)) +
                      "; 'table/index': " + stringFromInteger(static_cast<long>(objectWord)),
                  0);
    return true;
  }
  return false;
}

void sqlDataVectToRyxVariableArray(const fmx::DataVect& values, RyxVariableArray* out) {
  if (!out) return;
  out->mutableVariableArray().clear();
  PluginParameter parameter;
  const fmx::uint32 count = values.Size();
  for (fmx::uint32 i = 0; i < count; ++i) {
    RyxVariable value;
    parameter.extract(values.At(i), &value);
    out->addVariable(value, true);
  }
}

ucstring sqlAddToQueue(const ucstring& sql, const ucstring& fileName,
                       const RyxVariableArray& parameters, ucstring* itemName) {
  // The item's time is when it was asked for, not when the lock came free.
  const RyxDateTime created;
  PluginConfigLockHold hold;
  RyxVariableList::iterator queue;
  ucstring error = findQueue(hold, &queue);
  if (!error.empty()) return error;

  try {
    if (failNextItemAllocation.exchange(false)) throw std::bad_alloc();
    RyxVariableArray item;
    item.addStringVariable(u"sql"_uc, sql, false);
    item.addStringVariable(u"fileName"_uc, fileName, false);
    item.addArrayVariable(u"parameters"_uc, parameters, false);
    item.addIntegerVariable(u"complete"_uc, 0, false);
    item.addDateVariable(u"createTimestamp"_uc, created, false);

    ucstring name = itemName ? *itemName : ucstring();
    if (name.empty()) name = generatedItemName(created);
    error = queue->mutableArrayValue().addArrayVariable(name, item, false);
    if (error.empty() && itemName) *itemName = name;
  } catch (const std::bad_alloc&) {
    error = u"Couldn't allocate memory for the SQL Queue item."_uc;
  }
  if (!error.empty()) debugLine(__LINE__, StrCat(u"SQL not queued: ") + error);
  return error;
}

bool sqlQueueNeedsProcessing() {
  PluginConfigLockHold hold;
  RyxVariableList::iterator queue;
  if (!findQueue(hold, &queue).empty()) return false;
  const RyxVariableList& items = queue->arrayValue().variableArray();
  bool pending = false;
  return !items.empty() && isPending(items.back(), &pending) && pending;
}

SQLSchemaChange sqlSchemaChangeOfSQL(const ucstring& sql) {
  using Kind = SQLSchemaChange::Kind;
  std::vector<SQLToken> tokens;
  if (!tokenize(sql, &tokens)) return SQLSchemaChange();
  SchemaChangeReader in(tokens);
  SQLSchemaChange change;
  if (in.word(u"CREATE")) {
    if (!in.word(u"TABLE") || !in.name(&change.table) || !in.symbol(u'(') ||
        !in.columns(&change.fields) || !in.end())
      return SQLSchemaChange();
    change.kind = Kind::CreateTable;
  } else if (in.word(u"DROP")) {
    if (!in.word(u"TABLE") || !in.name(&change.table) || !in.end()) return SQLSchemaChange();
    change.kind = Kind::DropTable;
  } else if (in.word(u"ALTER")) {
    if (!in.word(u"TABLE") || !in.name(&change.table)) return SQLSchemaChange();
    change = readAlterTable(in, std::move(change));
  }
  return change;
}

ucstring sqlWaitingSchemaChanges(std::vector<SQLSchemaChange>* changes) {
  changes->clear();
  PluginConfigLockHold hold;
  RyxVariableList::iterator queue;
  const ucstring error = findQueue(hold, &queue);
  if (!error.empty()) return error;

  RyxVariableList& items = queue->mutableArrayValue().mutableVariableArray();
  for (auto item = firstWaitingItem(items); item != items.end(); ++item) {
    bool pending = false;
    if (!isPending(*item, &pending) || !pending) continue;
    RyxVariableList::const_iterator sqlEntry, fileNameEntry;
    if (!item->arrayValue().variableWithName(u"sql"_uc, sqlEntry) ||
        !item->arrayValue().variableWithName(u"fileName"_uc, fileNameEntry))
      continue;
    SQLSchemaChange change = sqlSchemaChangeOfSQL(sqlEntry->variableAsString());
    if (change.kind == SQLSchemaChange::Kind::Other) continue;
    change.fileName = stringTrim(fileNameEntry->variableAsString());
    changes->push_back(std::move(change));
  }
  return ucstring();
}

bool sqlProcessQueue(const fmx::ExprEnv& environment) {
  fmx::DataVectAutoPtr parameters;
  RyxVariableArray result;
  PluginConfigLockHold hold;
  RyxVariableList::iterator queue;
  if (!findQueue(hold, &queue).empty()) return false;

  RyxVariableList& items = queue->mutableArrayValue().mutableVariableArray();
  const auto candidate = firstWaitingItem(items);
  if (candidate == items.end()) return false;

  debugLine(__LINE__, StrCat(u"sqlProcessQueue: Processing Queue Item: ") + candidate->name());
  RyxVariableArray& item = candidate->mutableArrayValue();
  RyxVariableList::const_iterator sqlEntry, fileNameEntry, parametersEntry;
  if (!item.variableWithName(u"sql"_uc, sqlEntry) ||
      !item.variableWithName(u"fileName"_uc, fileNameEntry) ||
      !item.variableWithName(u"parameters"_uc, parametersEntry))
    return false;
  const ucstring sql = sqlEntry->variableAsString();
  const ucstring fileName = fileNameEntry->variableAsString();
  sqlRyxVariableArrayToDataVect(parametersEntry->arrayValue(), *parameters);

  std::int16_t fmError = 0;
  const ucstring error = sqlExecuteSQL(environment, fileName, sql, *parameters, &result, true,
                                       false, &fmError, nullptr);
  item.addIntegerVariable(u"resultCode"_uc, fmError, false);
  if (!error.empty()) {
    debugLine(__LINE__, StrCat(u"sqlProcessQueue: Failure; FMError: ") +
                            stringFromInteger(fmError).c_str() + u"; Error Text: " + error);
    result.mutableVariableArray().clear();
    RyxVariable& errorText = result.mutableVariableArray().emplace_back();
    errorText.setType(RyxVariableTypeString);
    errorText.mutableStringValue() = error;
  } else {
    debugLine(__LINE__, u"sqlProcessQueue: Success"_uc);
  }
  item.addArrayVariable(u"result"_uc, result, false);
  item.setIntegerVariable(u"complete"_uc, 1);
  item.addDateVariable(u"completeTimestamp"_uc, RyxDateTime(), false);
  return true;
}

void sqlRyxVariableArrayToDataVect(const RyxVariableArray& variables, fmx::DataVect& out) {
  fmx::DataAutoPtr value;
  for (const RyxVariable& variable : variables.variableArray()) {
    value->Clear(fmx::Data::kInvalid);
    sqlRyxVariableToData(variable, *value);
    out.PushBack(*value);
  }
}

ucstring sqlRyxVariableToData(const RyxVariable& variable, fmx::Data& out) {
  switch (variable.type()) {
    case RyxVariableTypeString:
    case RyxVariableTypeArray:
      setText(*hostText(variable.variableAsString()), out);
      break;
    case RyxVariableTypeList: {
      fmx::TextAutoPtr text;
      ucstringlistToFMXText(variable.listValue(), text);
      setText(*text, out);
      break;
    }
    case RyxVariableTypeInteger: {
      fmx::FixPtAutoPtr number(0, 16);
      // The host's integers are 32 bits wide: the low half, read as signed.
      number->AssignInt(
          static_cast<std::int32_t>(static_cast<std::uint32_t>(variable.integerValue())));
      setNumber(*number, out);
      break;
    }
    case RyxVariableTypeFloat: {
      fmx::FixPtAutoPtr number(0, 16);
      number->AssignDouble(variable.floatValue());
      setNumber(*number, out);
      break;
    }
    case RyxVariableTypeNumericString: {
      const ucstring& digits = variable.stringValue();
      setText(*hostText(digits.empty() ? u"0"_uc : digits), out);
      out.ConvertData(fmx::Data::kNumber);
      break;
    }
    case RyxVariableTypeDate: {
      fmx::DateTimeAutoPtr date;
      setDate(*date, variable.timestampValue());
      out.SetAsDate(*date);
      break;
    }
    case RyxVariableTypeTime: {
      fmx::DateTimeAutoPtr time;
      setTime(*time, variable.timestampValue());
      out.SetAsTime(*time);
      break;
    }
    case RyxVariableTypeTimestamp: {
      fmx::DateTimeAutoPtr timestamp;
      setDate(*timestamp, variable.timestampValue());
      setTime(*timestamp, variable.timestampValue());
      out.SetAsTimeStamp(*timestamp);
      break;
    }
    default:
      return u"Invalid Variable Type."_uc;
  }
  return ucstring();
}

namespace SQLQueueInternal {
void failNextAllocation() { failNextItemAllocation.store(true); }
}  // namespace SQLQueueInternal
