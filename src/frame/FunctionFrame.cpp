#include "frame/FunctionFrame.h"

#include <cstdint>
#include <limits>
#include <list>

#include "core/log/DebugLog.h"
#include "core/dates/RyxDateTime.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "frame/PluginConfig.h"
#include "frame/PluginParameter.h"
#include "frame/PluginPrefs.h"

namespace {

// A copy of a blank variable: a new one would read the clock for a timestamp that a
// parameter of any other type than a date or time never shows.
const RyxVariable& blankVariable() {
  static const RyxVariable blank;
  return blank;
}

bool fitsInt32(long value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

ucstring functionBegin(PluginVariables** session, const fmx::ExprEnv& environment,
                       const fmx::DataVect& hostParameters, RyxVariableArray* parameters) {
  PluginVariables* state = nullptr;
  ucstring error = pluginVariablesForSession(&environment, &state, true);
  if (!error.empty()) return error;
  if (session) *session = state;

  PluginConfigLockHold lock;
  error = lock.take();
  if (!error.empty()) return StrCat(u"Could not get Plugin Config Lock: ") + error;

  std::list<RyxVariable>::const_iterator prefsVariable;
  static const ucstring kPluginPrefs = u"PluginPrefs"_uc;
  error = getPluginConfigVar(kPluginPrefs, &prefsVariable);
  if (!error.empty()) return StrCat(u"Could not get PluginPrefs Config Var: ") + error;
  auto* prefs = reinterpret_cast<PluginPrefs*>(
      static_cast<std::uintptr_t>(prefsVariable->integerValue()));
  if (!prefs) return u"PluginPrefs Config Var is NULL."_uc;
  prefs->load(false);

  if (parameters) {
    // Each parameter is read straight into its place, an unnamed variable appended as it is.
    PluginParameter& reader = state->mutableParameter();
    RyxVariableList& list = parameters->mutableVariableArray();
    const fmx::uint32 count = hostParameters.Size();
    for (fmx::uint32 i = 0; i < count; ++i) {
      list.push_back(blankVariable());
      try {
        reader.extract(hostParameters.At(i), &list.back());
      } catch (...) {
        list.pop_back();  // a parameter that could not be read is not added
        throw;
      }
    }
  }
  return ucstring();
}

namespace {

// Sets `text` as the text result, in the first parameter's locale (handed on as the host keeps
// it, without a copy) or, without parameters, the system's.
void setTextResult(const fmx::Text& text, fmx::Data& result, const fmx::DataVect& hostParameters) {
  if (hostParameters.Size() > 0) {
    result.SetAsText(text, hostParameters.At(0).GetLocale(), fmx::Data::kText);
  } else {
    fmx::LocaleAutoPtr locale(fmx::Locale::kType_System);
    result.SetAsText(text, *locale, fmx::Data::kText);
  }
}

}  // namespace

void functionEndText(const ucstring& text, fmx::Data& result,
                     const fmx::DataVect& hostParameters) {
  if (text.empty()) return;
  fmx::TextAutoPtr hostText;
  ucstringToFMXText(text, hostText);
  setTextResult(*hostText, result, hostParameters);
}

void functionEnd(const RyxVariable& answer, fmx::Data& result,
                 const fmx::DataVect& hostParameters) {
  // Each kind of result makes only the host objects it needs: every one is a host call.
  const auto setText = [&](const ucstring& value) {
    fmx::TextAutoPtr text;
    ucstringToFMXText(value, text);
    setTextResult(*text, result, hostParameters);
  };
  const auto setNumber = [&](const auto& assign) {
    fmx::FixPtAutoPtr number(0, 16);
    assign(*number);
    result.SetAsNumber(*number, fmx::Data::kNumber);
  };
  const auto setDate = [](fmx::DateTime& dateTime, const RyxDateTimeComponents& parts) {
    dateTime.SetNormalizedDate1(static_cast<fmx::int16>(parts.month),
                                static_cast<fmx::int16>(parts.day),
                                static_cast<fmx::int16>(parts.year));
  };
  const auto setTime = [](fmx::DateTime& dateTime, const RyxDateTimeComponents& parts) {
    dateTime.SetNormalizedTime1(parts.hour, static_cast<fmx::int16>(parts.minute),
                                static_cast<fmx::int16>(parts.second),
                                static_cast<fmx::int32>(parts.millisecond) * 1000);
  };

  switch (answer.type()) {
    case RyxVariableTypeInteger: {
      const long value = answer.integerValue();
      if (fitsInt32(value)) {
        setNumber([value](fmx::FixPt& number) { number.AssignInt(static_cast<fmx::int32>(value)); });
      } else {
        // The host's numbers hold more digits than 32 bits or a double carry; its own reading
        // of the decimal text keeps every one of them.
        setText(ucstringFromUTF8String(stringFromInteger(value)));
        result.ConvertData(fmx::Data::kNumber);
      }
      break;
    }
    case RyxVariableTypeFloat: {
      const double value = answer.floatValue();
      setNumber([value](fmx::FixPt& number) { number.AssignDouble(value); });
      break;
    }
    case RyxVariableTypeNumericString:
      setText(answer.stringValue().empty() ? u"0"_uc : answer.stringValue());
      result.ConvertData(fmx::Data::kNumber);
      break;
    case RyxVariableTypeList: {
      fmx::TextAutoPtr text;
      ucstringlistToFMXText(answer.listValue(), text);
      setTextResult(*text, result, hostParameters);
      break;
    }
    case RyxVariableTypeDate: {
      fmx::DateTimeAutoPtr dateTime;
      setDate(*dateTime, answer.timestampValue().decodeDate());
      result.SetAsDate(*dateTime, fmx::Data::kDate);
      break;
    }
    case RyxVariableTypeTime: {
      fmx::DateTimeAutoPtr dateTime;
      setTime(*dateTime, answer.timestampValue().decodeTime());
      result.SetAsTime(*dateTime, fmx::Data::kTime);
      break;
    }
    case RyxVariableTypeTimestamp: {
      fmx::DateTimeAutoPtr dateTime;
      const RyxDateTimeComponents parts = answer.timestampValue().decodeDateTime();
      setDate(*dateTime, parts);
      setTime(*dateTime, parts);
      result.SetAsTimeStamp(*dateTime, fmx::Data::kTimestamp);
      break;
    }
    case RyxVariableTypeString:
      functionEndText(answer.stringValue(), result, hostParameters);
      break;
    case RyxVariableTypeArray:
      functionEndText(answer.variableAsString(), result, hostParameters);
      break;
    default: {
      const ucstring message = u"ERROR: Plugin Function did not set a result."_uc;
      if (debugMode()) debugOutput(__FILE__, __LINE__, message, 0);
      setText(message);
      break;
    }
  }
}
