/*
 * Holds the frame that the data functions run in, with the helpers they share. runDataFunction
 * opens a debug scope and a catalog scope, has functionBegin fill the call's parameters, runs the
 * body and writes its answer to the host; exceptions stop there and become a fixed text. Bodies
 * read parameters through FunctionCall and give back a FunctionAnswer, or write the result
 * themselves as answerSQLHostText does. SQLSeparators spans a query: long separators are replaced
 * by one-unit placeholders before it and put back into the result after it.
 */
#include "functions/Function__Common.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/FunctionFrame.h"
#include "frame/EnvEvaluate.h"
#include "frame/PluginParameter.h"
#include "sql/SQLCatalogMemo.h"

namespace {

// Reinterprets the same units without copying them, so the view is valid just as long as the text
// behind it.
ucstring_view view(std::u16string_view text) {
  return ucstring_view(reinterpret_cast<const unichar*>(text.data()), text.size());
}

bool isQuote(unichar unit) { return unit == u'"' || unit == u'\''; }

// Text units of a separator, or `fallback` for an empty text, or the placeholder for a longer
// one.
unichar separatorUnit(const ucstring& text, unichar fallback, unichar placeholder) {
  // An empty text gives the fallback and "|" gives itself, while "||" gives the placeholder, which
  // SQLSeparators::restore later swaps back for "||".
  if (text.empty()) return fallback;
  if (text.size() == 1) return text[0];
  return placeholder;
}

// The catch-all's answer, written straight into the host's value. Nothing leaves it: a host
// that cannot take even this text gets no answer, and the call still ends normally.
void answerUnhandledException(const char* sourceFile, unsigned line, fmx::Data& result) noexcept {
  try {
    const ucstring text(view(kUnhandledExceptionText));
    // Logging has a try of its own, so that a failure in it does not keep the answer from being
    // written.
    try {
      if (debugMode()) debugOutput(sourceFile, line, text, 0);
      logCallStack();
    } catch (...) {
    }
    fmx::TextAutoPtr hostText;
    hostText->AssignUnicodeWithLength(text.data(), static_cast<fmx::uint32>(text.size()));
    fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
    result.SetAsText(*hostText, *locale, fmx::Data::kText);
  } catch (...) {
    // The function is noexcept, and an exception that got out would end the process; even this
    // last message is therefore guarded.
    try {
      if (debugMode())
        debugOutput(sourceFile, line, std::string("Could not write the answer to the host."), 0);
    } catch (...) {
    }
  }
}

// The call's debug scope, only while debug mode is on; one that cannot be made is done without.
std::unique_ptr<FunctionDebug> openScope(const char* sourceFile, unsigned line,
                                         std::u16string_view name) {
  // An empty pointer is a normal result, and users of the scope test for it.
  std::unique_ptr<FunctionDebug> scope;
  if (!debugMode()) return scope;
  try {
    const std::string functionName =
        ucstringToUTF8String(ucstring(view(name))) + "FunctionCallback";
    scope = std::make_unique<FunctionDebug>(sourceFile, line, functionName);
  } catch (...) {
  }
  return scope;
}

}  // namespace

// ---- parseTOName ----

void parseTOName(ucstring* toName, ucstring* fileName) {
  if (!toName || !fileName) return;
  // Works on a trimmed copy, since both outputs are cleared before the parts are put back.
  ucstring work = stringTrim(*toName);
  // Blank text returns ahead of the clearing, so both outputs keep what they held.
  if (work.empty()) return;
  if (debugMode()) debugOutput(__FILE__, __LINE__, StrCat(u"parseTOName: Parsing: ") + work, 0);

  toName->clear();
  fileName->clear();
  ucstring file;
  if (isQuote(work[0])) {
    // A quoted file name may hold dots. For "My.File".Orders, quotes included, the closing quote
    // is at 8, file becomes My.File and work is left as .Orders.
    const std::size_t closing = work.find(work[0], 1);
    if (closing != ucstring::npos) {
      file = stringTrim(work.substr(1, closing - 1));
      work.erase(0, closing + 1);
    }
  }

  // The first dot left over divides file from name, so Sales.Orders.2 gives Sales and Orders.2.
  // With no dot there is no file: a quoted "Orders" was moved to file above and comes back as the
  // name.
  const std::size_t dot = work.find(u'.');
  if (dot == ucstring::npos) {
    *toName = stringTrim(file + work);
  } else {
    // A dot at position 0 means that the quoted part was the whole file name, which is then kept
    // as it is.
    if (dot > 0) file = stringTrim(file + work.substr(0, dot));
    ucstring name = stringTrim(work.substr(dot + 1));
    // The size test keeps a lone quote mark from being taken as both the opening and the closing
    // one.
    if (name.size() >= 2 && isQuote(name.front()) && name.back() == name.front())
      name = stringTrim(name.substr(1, name.size() - 2));
    *toName = std::move(name);
    *fileName = std::move(file);
  }
  if (debugMode())
    debugOutput(__FILE__, __LINE__,
                StrCat(u"parseTOName: DBName: ") + *fileName + u"; TOName: " + *toName, 0);
}

// ---- Separators ----

SQLSeparators::SQLSeparators(const ucstring& fieldSeparator, const ucstring& recordSeparator)
    : field_(fieldSeparator),
      record_(recordSeparator),
      fieldUnit_(separatorUnit(fieldSeparator, u',', kFieldSeparatorPlaceholder)),
      recordUnit_(separatorUnit(recordSeparator, u'\r', kRecordSeparatorPlaceholder)) {}

void SQLSeparators::restore(ucstringlist* rows) const {
  // Separators of one unit or none went into the query as they are or as the default, so just the
  // longer ones have placeholders to replace.
  const bool field = field_.size() > 1;
  const bool record = record_.size() > 1;
  if (!rows || (!field && !record)) return;
  const ucstring fieldPlaceholder(1, kFieldSeparatorPlaceholder);
  const ucstring recordPlaceholder(1, kRecordSeparatorPlaceholder);
  for (ucstring& row : *rows) {
    if (field) stringReplaceAllInPlace(&row, fieldPlaceholder, field_, false);
    if (record) stringReplaceAllInPlace(&row, recordPlaceholder, record_, false);
  }
}

// The same replacement for a result held as one text instead of rows.
void SQLSeparators::restore(ucstring* text) const {
  if (!text) return;
  if (field_.size() > 1)
    stringReplaceAllInPlace(text, ucstring(1, kFieldSeparatorPlaceholder), field_, false);
  if (record_.size() > 1)
    stringReplaceAllInPlace(text, ucstring(1, kRecordSeparatorPlaceholder), record_, false);
}

// ---- Answers ----

namespace {

RyxVariable blankVariable() {
  // A new variable reads the clock for its timestamp, which an answer never uses: copies of
  // one blank are made without.
  static const RyxVariable blank;
  return RyxVariable(blank);
}

}  // namespace

FunctionAnswer answerText(const ucstring& text) {
  RyxVariable answer = blankVariable();
  answer.setType(RyxVariableTypeString);
  answer.mutableStringValue() = text;
  return answer;
}

FunctionAnswer answerInteger(long value) {
  RyxVariable answer = blankVariable();
  answer.setType(RyxVariableTypeInteger);
  answer._setIntegerValue(value);
  return answer;
}

// Takes the list by value and moves it on, so a caller that moves its list in pays for no copy.
FunctionAnswer answerList(ucstringlist lines) {
  RyxVariable answer = blankVariable();
  answer.setType(RyxVariableTypeList);
  answer.mutableListValue() = std::move(lines);
  return answer;
}

FunctionAnswer answerSQLText(ucstring text, const SQLSeparators& separators) {
  // Line ends first: a separator put back may hold one of its own, which stays as it is.
  // Most results hold no line feed at all, and are then only read.
  std::size_t out = text.find(u'\n');
  if (out != ucstring::npos) {
    // If the first line feed belongs to a CR LF pair, the rewrite starts at the carriage return,
    // so that the pair is seen as one line end.
    if (out > 0 && text[out - 1] == u'\r') --out;
    // Compacts in place: out does not pass in, so no unread unit is overwritten. CR LF and a lone
    // LF both become one CR, and "a", CR LF, "b", LF, "c" shrinks from 6 units to 5.
    for (std::size_t in = out; in < text.size(); ++in) {
      const unichar unit = text[in];
      if (unit == u'\r' && in + 1 < text.size() && text[in + 1] == u'\n') ++in;
      text[out++] = unit == u'\n' ? u'\r' : unit;
    }
    text.resize(out);
  }
  separators.restore(&text);
  // The whole text becomes a single list line, and an empty result gives an empty list instead of
  // one blank line.
  ucstringlist lines;
  if (!text.empty()) lines.push_back(std::move(text));
  return answerList(std::move(lines));
}

namespace {

// Whether `units` hold a line feed or a 0 unit: sixteen at a time where the processor has SSE2,
// else four at a time, each 64-bit word tested for a 16-bit lane that is 0 (the word itself, and
// the word with every lane's line feed cleared).
bool holdsLineFeedOrZero(const fmx::unichar16* units, std::size_t count) {
  constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
  constexpr std::uint64_t kHighs = 0x8000800080008000ULL;
  constexpr std::uint64_t kLineFeeds = 0x000A000A000A000AULL;
  // Subtracting 1 from a 0 lane borrows and sets its high bit, giving 0xFFFF. The ~word part drops
  // lanes whose high bit was set from the start, such as 0x8001.
  const auto hasZeroLane = [](std::uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i lineFeed = _mm_set1_epi16(u'\n');
  // Two registers of eight units make one step. With 21 units this loop takes 16, the word loop
  // takes 4 and the last loop takes 1.
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(a, lineFeed)),
                     _mm_or_si128(_mm_cmpeq_epi16(b, zero), _mm_cmpeq_epi16(b, lineFeed)));
    if (_mm_movemask_epi8(hits) != 0) return true;
  }
#endif
  for (; i + 4 <= count; i += 4) {
    std::uint64_t word;
    // Copied with memcpy because units + i need not be aligned for a 64-bit read.
    std::memcpy(&word, units + i, sizeof word);
    // XOR with the line feed pattern turns a lane of 0x000A into 0, so the same zero test finds
    // both.
    if (hasZeroLane(word) || hasZeroLane(word ^ kLineFeeds)) return true;
  }
  for (; i < count; ++i)
    if (units[i] == u'\n' || units[i] == 0) return true;
  return false;
}

// Whether the host's text holds a line feed or a 0 unit, read a block at a time so that a large
// text is never copied whole.
bool holdsLineFeedOrZero(const fmx::Text& text) {
  constexpr fmx::uint32 kBlockUnits = 16384;
  const fmx::uint32 size = text.GetSize();
  if (size == 0) return false;
  const auto block = std::make_unique<fmx::unichar16[]>(std::min(size, kBlockUnits));
  // 40000 units are read as 16384, 16384 and 7232, and the reading stops at the first block with a
  // hit.
  for (fmx::uint32 position = 0; position < size;) {
    const fmx::uint32 units = std::min(size - position, kBlockUnits);
    text.GetUnicode(block.get(), position, units);
    if (holdsLineFeedOrZero(block.get(), units)) return true;
    position += units;
  }
  return false;
}

}  // namespace

FunctionAnswer answerSQLHostText(FunctionCall& call, const fmx::Data& text,
                                 const SQLSeparators& separators) {
  // Text that needs separators put back or line ends changed has to be rebuilt as a string; the
  // rest is handed to the host without that detour.
  if (separators.restoresAny() || holdsLineFeedOrZero(text.GetAsText()))
    return answerSQLText(ucstringFromFMXText(text.GetAsText()), separators);
  fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
  // The locale of the first argument is preferred, with the system locale for calls that have no
  // arguments.
  if (call.hostParameters().Size() > 0) *locale = call.hostParameters().At(0).GetLocale();
  call.result().SetAsText(text.GetAsText(), *locale, fmx::Data::kText);
  // The result already holds the text, so this is returned in place of an answer variable.
  return answerWritten();
}

// ---- FunctionCall ----

FunctionCall::FunctionCall(std::u16string_view name, const fmx::ExprEnv& environment,
                           const fmx::DataVect& hostParameters, fmx::Data& result)
    : name_(ucstring(view(name))),
      environment_(environment),
      hostParameters_(hostParameters),
      result_(result) {}

const RyxVariable* FunctionCall::parameter(std::size_t index) const {
  // The pointer refers to an element of parameters_, so it must not be kept beyond the call or
  // across a change to that list.
  RyxVariableList::const_iterator found;
  return parameters_.variableAtIndex(index, found) ? &*found : nullptr;
}

bool FunctionCall::hasParameter(std::size_t index) const { return parameter(index) != nullptr; }

ucstring FunctionCall::textParameter(std::size_t index, const ucstring& fallback) const {
  const RyxVariable* value = parameter(index);
  return value ? value->variableAsString() : fallback;
}

bool FunctionCall::flagParameter(std::size_t index, bool fallback) const {
  const RyxVariable* value = parameter(index);
  return value ? value->variableAsBoolean() : fallback;
}

long FunctionCall::integerParameter(std::size_t index, long fallback) const {
  const RyxVariable* value = parameter(index);
  return value ? value->variableAsInteger() : fallback;
}

const fmx::Data* FunctionCall::hostParameter(std::size_t index) const {
  // Checked here because the index comes from the function's own numbering, while the host may
  // have passed fewer arguments.
  if (index >= hostParameters_.Size()) return nullptr;
  return &hostParameters_.At(static_cast<fmx::uint32>(index));
}

// Gives texts such as "ERROR: TOExists: ..."; what is passed in should not carry the prefix yet.
FunctionAnswer FunctionCall::failure(const ucstring& text) const {
  return answerText(StrCat(u"ERROR: ") + name_ + u": " + text);
}

FunctionAnswer FunctionCall::missingParameter(std::u16string_view what,
                                              std::u16string_view parameterName) const {
  return failure(StrCat(u"You must specify ") + view(what) + u" ('" + view(parameterName) +
                 u"' parameter).");
}

FunctionAnswer FunctionCall::missingTOName(std::u16string_view words) const {
  return failure(StrCat(u"You must specify the name of the table occurrence ") + view(words) +
                 u" ('TOName' parameter).");
}

FunctionAnswer FunctionCall::notAvailable() const {
  return failure(u"This function is not available for this version of FileMaker Pro."_uc);
}

ucstring FunctionCall::resolveTableOccurrence(std::size_t toNameIndex, std::u16string_view words,
                                              std::optional<std::size_t> skipCheckIndex,
                                              TableOccurrence* out) {
  // Starts with the name as given, no file name, and the existence check switched on.
  TableOccurrence resolved{textParameter(toNameIndex), ucstring(), false};
  if (resolved.toName.empty()) {
    // The evaluation's own failure is not shown: it leaves the name empty, and the missing
    // name is answered below.
    const ucstring error = envEvaluate(environment_, u"Get(LayoutTableName)"_uc, &resolved.toName,
                                       false, nullptr);
    // A name that came from the current layout needs no existence check by default.
    resolved.skipTONameCheck = error.empty();
  }
  parseTOName(&resolved.toName, &resolved.fileName);
  // A flag passed by the caller wins over that default, in either direction.
  if (skipCheckIndex)
    resolved.skipTONameCheck = flagParameter(*skipCheckIndex, resolved.skipTONameCheck);
  trace(__LINE__, StrCat(u"TOName: ") + resolved.toName + u"; FileName: " + resolved.fileName);
  // Filled in even when the name is empty, so callers have to test the returned text before they
  // use it.
  if (out) *out = resolved;
  if (resolved.toName.empty()) return missingTOName(words)->stringValue();
  return ucstring();
}

ucstring FunctionCall::parseListParameter(std::size_t index, std::u16string_view parameterName,
                                          std::u16string_view missingWhat, RyxVariableArray* out,
                                          bool* given) {
  // Set first, so that it is right on the early returns too.
  if (given) *given = false;
  ucstringlist lines;
  if (const RyxVariable* value = parameter(index)) value->copyVariableToList(&lines);
  if (lines.empty()) {
    // An empty missingWhat marks the list as optional: no error, and given stays false.
    if (missingWhat.empty()) return ucstring();
    return missingParameter(missingWhat, parameterName)->stringValue();
  }
  RyxVariableArray parsed;
  const ucstring error = parsed.parseVariables(lines, true, false, true);
  if (!error.empty())
    return failure(StrCat(u"There was an error parsing the ") + view(parameterName) +
                   u" parameter: " + error)
        ->stringValue();
  // Moved out after a successful parse, so a failed one leaves the caller's array untouched.
  if (out) *out = std::move(parsed);
  if (given) *given = true;
  return ucstring();
}

SQLSeparators FunctionCall::separators(std::size_t fieldIndex, std::size_t recordIndex) const {
  return SQLSeparators(textParameter(fieldIndex), textParameter(recordIndex));
}

void FunctionCall::trace(unsigned line, const ucstring& text) const {
  // The pointer is set by runDataFunction when a debug scope exists; without one, tracing does
  // nothing.
  if (debug_) debug_->output(line, text);
}

// ---- The frame ----

fmx::errcode runDataFunction(const char* sourceFile, unsigned line, std::u16string_view name,
                             FunctionGate gate, const fmx::ExprEnv& environment,
                             const fmx::DataVect& hostParameters, fmx::Data& result,
                             FunctionBody body) noexcept {
  try {
    // The scope lives outside the inner try, so it is still open while the catch below writes its
    // answer.
    const std::unique_ptr<FunctionDebug> scope = openScope(sourceFile, line, name);
    try {
      // The checks of this call share what it learns of the catalog, and only they.
      const SQLCatalogCallScope catalogScope;
      FunctionCall call(name, environment, hostParameters, result);
      call.debug_ = scope.get();
      FunctionAnswer answer;
      // Fills parameters_, which the body reads, so the body is run only if this succeeded.
      const ucstring beginError =
          functionBegin(&call.session_, environment, hostParameters, &call.parameters_);
      if (!beginError.empty())
        answer = call.failure(beginError);
      else if (gate == FunctionGate::FileMaker11 && !envIsFM_11_0_Plus())
        answer = call.notAvailable();
      else
        answer = body(call);
      // An answer without a value skips this block and leaves the result as the body wrote it.
      if (answer) {
        functionEnd(*answer, result, hostParameters);
        // List answers, which include SQL results, are not copied into the debug output.
        if (scope && answer->type() != RyxVariableTypeList)
          scope->output(__LINE__, answer->variableAsString());
      }
    } catch (...) {
      // Also catches what functionEnd throws, in which case this text is set as the result.
      answerUnhandledException(sourceFile, line, result);
    }
  } catch (...) {
    // Only the scope's own end could get here; the answer is already written.
  }
  // The host gets 0 whatever happened; failures are told in the result text.
  return 0;
}
