// The stand-in host's FM_ entry points.
//
// Every call counts for the planned failures first (HostControl.h); a planned failure sets the
// error record and the call does nothing else, except a Delete call, which still frees its
// object. A call whose arguments the host cannot use (a null object, a position past the end,
// a native type it does not know) is a host failure (code 2), and running out of memory is
// code 1: no exception crosses into the plug-in.
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

#include "sdk/HostInternal.h"

using namespace ryxhost;
using namespace ryxhost::detail;

namespace {

// Thrown by need, at, asType and the call bodies for an argument they refuse. It carries no data,
// because hostCall's catch-all turns it into kHostFailure just like an unexpected exception.
struct BadArgument {};

// Runs one entry point's body and turns its outcome into the error record. The return type is the
// body's own, so after a failure the caller gets a value-initialised result: a null pointer, 0 or
// false. Since 0 and false can be real answers too, a caller has to look at err to tell the two
// apart.
template <typename Body>
auto hostCall(const char* callName, FMX_ErrorRecord& err, Body&& body) -> decltype(body()) {
  using Result = decltype(body());
  fmx::int32 code = 0;
  // The plan is asked before the body runs, so a planned failure reports its own code even when
  // the arguments are bad as well.
  if (!plannedFailure(callName, &code)) {
    try {
      // A body that succeeds leaves err untouched, so a code set by an earlier call stays there
      // until the caller resets it.
      return body();
    } catch (const std::bad_alloc&) {
      code = fmx::kOutOfMemory;
    } catch (...) {
      // Everything but bad_alloc ends here, BadArgument included. A std::length_error from an
      // oversized string also counts as a host failure and not as lack of memory.
      code = fmx::kHostFailure;
    }
  }
  err.code = code;
  // A void body has no value to return; without the constexpr test, Result{} would be returned
  // from a void function.
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// Works without hostCall, because a planned failure there would skip the body and leak the object.
// T has to be the implementation type, not the fmx base, so that destroy gets the type the object
// was made with.
template <typename T>
void deleteCall(const char* callName, FMX_ErrorRecord& err, T* object) {
  fmx::int32 code = 0;
  if (plannedFailure(callName, &code)) err.code = code;
  destroy(object);
}

// Checks the self pointer and yields the implementation object behind it. decltype(auto) keeps the
// reference that impl returns, so callers change the object itself and not a copy. It throws, so
// it must be called inside a hostCall body.
template <typename T>
decltype(auto) need(T* object) {
  if (!object) throw BadArgument{};
  return impl(*object);
}

// Bounds-checked access to a list of owning pointers, giving a reference to the element itself.
// Position is unsigned, so one comparison is enough: with three items 0 to 2 pass and 3 throws,
// and an empty list refuses every position.
template <typename Items>
const auto& at(const Items& items, fmx::uint32 position) {
  if (position >= items.size()) throw BadArgument{};
  return *items[position];
}

// Treats the native types as one unbroken range from kInvalid to kBoolean, so a new type has to
// lie between them to be accepted. kInvalid itself passes; callers that cannot use it must refuse
// it separately.
bool knownType(fmx::int32 type) {
  return type >= fmx::Data::kInvalid && type <= fmx::Data::kBoolean;
}

// A value of `type` made from `base` as the Set calls make it.
HostValue asType(HostValue base, fmx::int32 type) {
  // kInvalid passes knownType but is no type a Set call can produce, so it is refused here, before
  // any conversion.
  if (!knownType(type) || type == fmx::Data::kInvalid) throw BadArgument{};
  // Already of the type: kept as it is, without copying a long text.
  if (base.type == type) return base;
  return base.convertedTo(type);
}

// Fills the text view that lives inside data and returns its address, so the pointer belongs to
// the Data and the next text request on the same Data rewrites what it shows. A text kept as UTF-8
// is tested first and wins over data.value.
const fmx::Text* textView(const DataImpl& data) {
  if (data.utf8) {
    data.textView.showUTF8(data.utf8);
  } else if (data.value.type == fmx::Data::kText) {
    data.textView.showOwn();
    data.textView.units.clear();
    // The view points at the text inside data.value and copies no characters, so it depends on
    // that string staying in place. Its own units are cleared so that no earlier converted text
    // lingers.
    data.textView.shown = &data.value.text;
  } else {
    data.textView.showOwn();
    // A number, date or other type has no stored text to point at. The converted string is kept in
    // the view's own units so that it outlives this call.
    data.textView.units = data.value.asText();
  }
  return &data.textView;
}
// Fills the number view with both the double and the digit string. FM_Data_SetAsNumber prefers the
// digits when there are some, so a number read from one Data and set into another is not cut down
// to a double on the way.
const fmx::FixPt* numberView(const DataImpl& data) {
  const HostValue& value = data.settled();
  data.numberView.value = value.asNumber();
  data.numberView.digits = value.numberDigits();
  // At 16 and above roundedTo returns its input unchanged, so this precision means no rounding.
  data.numberView.precision = 16;
  return &data.numberView;
}
// Converts the value to the requested type and keeps the result in one view shared by dates, times
// and timestamps. Asking the same Data for its date and then its time makes both pointers show the
// time, so a caller must read the first before asking for the second.
const fmx::DateTime* dateTimeView(const DataImpl& data, fmx::int32 type) {
  data.dateTimeView.value = data.settled().convertedTo(type).dateTime;
  return &data.dateTimeView;
}
// Copies the streams into the view. For a value that is not a container the list is replaced by an
// empty one, so streams left from an earlier container value do not show through.
const fmx::BinaryData* binaryView(const DataImpl& data) {
  data.binaryView.streams =
      data.value.type == fmx::Data::kContainer ? data.value.binary : std::vector<BinaryStream>{};
  return &data.binaryView;
}

// Rounds to a number of decimal places, halves away from zero: 3.14159 at precision 2 becomes
// 314.159, then 314, then 3.14, and -2.5 at precision 0 becomes -3. A negative precision, one of
// 16 or more, an infinity or a NaN gives the value back as it came.
double roundedTo(double value, fmx::int32 precision) {
  if (precision < 0 || precision >= 16 || !std::isfinite(value)) return value;
  const double scale = std::pow(10.0, precision);
  const double rounded = std::round(value * scale) / scale;
  // Scaling can overflow although the value itself is finite: 1e300 at precision 10 turns into
  // infinity. The unrounded value is returned then.
  return std::isfinite(rounded) ? rounded : value;
}

// Cuts toward zero and clamps to the 32-bit range: 2.9 gives 2, -2.9 gives -2 and 1e12 gives
// 2147483647. The limits are tested first because casting a double outside the range is undefined
// behaviour.
fmx::int32 truncatedToLong(double value) {
  // NaN fails both comparisons below and would reach the cast, so it has to be caught first.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<fmx::int32>::max();
  if (value <= -2147483648.0) return std::numeric_limits<fmx::int32>::min();
  return static_cast<fmx::int32>(value);
}

// Returns a shared pointer by value, so the temporary in engine()->evaluate(...) keeps the engine
// alive until that call is over.
std::shared_ptr<HostEngine> engine() { return hostEngine(); }

}  // namespace

// Text --------------------------------------------------------------------------------------

fmx::Text* FM_Text_Constructor1(FMX_ErrorRecord& err) {
  // The caller owns the new object and gives it back through FM_Text_Delete. After a failure the
  // result is null, and the same holds for the other constructors below.
  return hostCall("FM_Text_Constructor1", err, []() -> fmx::Text* { return make<TextImpl>(); });
}

void FM_Text_Delete(fmx::Text* self, FMX_ErrorRecord& err) {
  // The downcast is valid for objects made by the matching constructor. The views that the Get and
  // At calls return are members of a DataImpl and must not be passed to a Delete call.
  deleteCall("FM_Text_Delete", err, static_cast<TextImpl*>(self));
}

void FM_Text_AssignUnicodeWithLength(fmx::Text* self, const fmx::unichar16* units,
                                     fmx::uint32 length, FMX_ErrorRecord& err) {
  hostCall("FM_Text_AssignUnicodeWithLength", err, [&] {
    TextImpl& text = need(self);
    // A null pointer with length 0 is accepted and makes the text empty; with any other length
    // there is nothing to read from.
    if (!units && length > 0) throw BadArgument{};
    text.units.assign(reinterpret_cast<const char16_t*>(units), length);
    // A text may be showing a string kept elsewhere, so it is switched back to its own units. This
    // comes after the assignment, so if memory runs out the text still shows what it did before.
    text.showOwn();
  });
}

fmx::uint32 FM_Text_GetSize(const fmx::Text* self, FMX_ErrorRecord& err) {
  // Counts UTF-16 units, so a character outside the basic plane counts as two. FM_Text_GetUnicode
  // clips its range against the same size.
  return hostCall("FM_Text_GetSize", err,
                  [&] { return static_cast<fmx::uint32>(need(self).size()); });
}

void FM_Text_GetUnicode(const fmx::Text* self, fmx::unichar16* buffer, fmx::uint32 position,
                        fmx::uint32 size, FMX_ErrorRecord& err) {
  hostCall("FM_Text_GetUnicode", err, [&] {
    const TextImpl& text = need(self);
    const std::size_t total = text.size();
    // A start at or past the end is no error here, unlike in the vector calls: nothing is written.
    // Because this comes before the buffer check, a null buffer is accepted when there is nothing
    // to copy.
    if (position >= total || size == 0) return;
    // Clips the request to what is left: with 10 units, position 8 and size 5, two units are
    // copied. Neither the count nor a terminating zero is written, so the caller must work out the
    // length from FM_Text_GetSize.
    const std::size_t count = std::min<std::size_t>(size, total - position);
    if (!buffer) throw BadArgument{};
    // A text shown as UTF-8 and not yet widened has just the requested range converted, straight
    // into the buffer. The cursor is stored in the text, so it carries over from one call to the
    // next.
    if (text.shownUTF8 && !text.isWidened)
      copyUTF16Units(*text.shownUTF8, position, count, reinterpret_cast<char16_t*>(buffer),
                     &text.cursor);
    else
      text.text().copy(reinterpret_cast<char16_t*>(buffer), count, position);
  });
}

// FixPt -------------------------------------------------------------------------------------

fmx::FixPt* FM_FixPt_Constructor1(fmx::int32 value, fmx::int32 precision, FMX_ErrorRecord& err) {
  return hostCall("FM_FixPt_Constructor1", err, [&]() -> fmx::FixPt* {
    FixPtImpl* number = make<FixPtImpl>();
    number->value = value;
    // The precision does not change the integer given here; it takes effect when
    // FM_FixPt_AssignDouble rounds to it later.
    number->precision = precision;
    return number;
  });
}

void FM_FixPt_Delete(fmx::FixPt* self, FMX_ErrorRecord& err) {
  deleteCall("FM_FixPt_Delete", err, static_cast<FixPtImpl*>(self));
}

void FM_FixPt_AssignInt(fmx::FixPt* self, fmx::int32 value, FMX_ErrorRecord& err) {
  hostCall("FM_FixPt_AssignInt", err, [&] {
    FixPtImpl& number = need(self);
    number.value = value;
    // Leftover digits would win over the new value in FM_Data_SetAsNumber, so each assignment has
    // to clear them.
    number.digits.clear();
  });
}

void FM_FixPt_AssignDouble(fmx::FixPt* self, double value, FMX_ErrorRecord& err) {
  hostCall("FM_FixPt_AssignDouble", err, [&] {
    FixPtImpl& number = need(self);
    // Rounds to the precision the number was made with: a FixPt of precision 2 that is given
    // 3.14159 holds 3.14.
    number.value = roundedTo(value, number.precision);
    number.digits.clear();
  });
}

fmx::int32 FM_FixPt_AsLong(const fmx::FixPt* self, FMX_ErrorRecord& err) {
  // Fractions are dropped, not rounded, and values outside 32 bits stop at the nearest limit.
  return hostCall("FM_FixPt_AsLong", err, [&] { return truncatedToLong(need(self).value); });
}

double FM_FixPt_AsFloat(const fmx::FixPt* self, FMX_ErrorRecord& err) {
  return hostCall("FM_FixPt_AsFloat", err, [&] { return need(self).value; });
}

// DateTime ----------------------------------------------------------------------------------

fmx::DateTime* FM_DateTime_Constructor1(FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_Constructor1", err,
                  []() -> fmx::DateTime* { return make<DateTimeImpl>(); });
}

void FM_DateTime_Delete(fmx::DateTime* self, FMX_ErrorRecord& err) {
  deleteCall("FM_DateTime_Delete", err, static_cast<DateTimeImpl*>(self));
}

fmx::int16 FM_DateTime_GetYear(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetYear", err,
                  [&] { return static_cast<fmx::int16>(need(self).value.year); });
}

fmx::int16 FM_DateTime_GetMonth(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetMonth", err,
                  [&] { return static_cast<fmx::int16>(need(self).value.month); });
}

fmx::int16 FM_DateTime_GetDay(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetDay", err,
                  [&] { return static_cast<fmx::int16>(need(self).value.day); });
}

fmx::int16 FM_DateTime_GetHour(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetHour", err,
                  [&] { return static_cast<fmx::int16>(need(self).value.hour); });
}

fmx::int16 FM_DateTime_GetMinute(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetMinute", err,
                  [&] { return static_cast<fmx::int16>(need(self).value.minute); });
}

fmx::int16 FM_DateTime_GetSec(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetSec", err,
                  [&] { return static_cast<fmx::int16>(need(self).value.second); });
}

// Microseconds run up to 999999, which does not fit the 16 bits the other parts are returned in.
fmx::int32 FM_DateTime_GetUSec(const fmx::DateTime* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DateTime_GetUSec", err,
                  [&] { return static_cast<fmx::int32>(need(self).value.microsecond); });
}

// Replaces the date parts and leaves the time of day alone, so a timestamp can be built from this
// call and FM_DateTime_SetNormalizedTime1 in either order. Note the argument order: month, day,
// year.
void FM_DateTime_SetNormalizedDate1(fmx::DateTime* self, fmx::int16 month, fmx::int16 day,
                                    fmx::int16 year, FMX_ErrorRecord& err) {
  hostCall("FM_DateTime_SetNormalizedDate1", err, [&] {
    HostDateTime& value = need(self).value;
    const HostDateTime date = normalizedDate(month, day, year);
    value.year = date.year;
    value.month = date.month;
    value.day = date.day;
  });
}

void FM_DateTime_SetNormalizedTime1(fmx::DateTime* self, fmx::int32 hour, fmx::int16 minute,
                                    fmx::int16 second, fmx::int32 microsecond,
                                    FMX_ErrorRecord& err) {
  hostCall("FM_DateTime_SetNormalizedTime1", err, [&] {
    HostDateTime& value = need(self).value;
    // The normalised time is complete before a field is written. Just the four time fields are
    // taken over, so the date in the object stays as it was set.
    const HostDateTime time = normalizedTime(hour, minute, second, microsecond);
    value.hour = time.hour;
    value.minute = time.minute;
    value.second = time.second;
    value.microsecond = time.microsecond;
  });
}

// Locale ------------------------------------------------------------------------------------

fmx::Locale* FM_Locale_Constructor1(fmx::int32 kind, FMX_ErrorRecord& err) {
  return hostCall("FM_Locale_Constructor1", err, [&]() -> fmx::Locale* {
    LocaleImpl* locale = make<LocaleImpl>();
    locale->kind = kind;
    return locale;
  });
}

void FM_Locale_Delete(fmx::Locale* self, FMX_ErrorRecord& err) {
  deleteCall("FM_Locale_Delete", err, static_cast<LocaleImpl*>(self));
}

void FM_Locale_operatorAS(fmx::Locale* self, const fmx::Locale& other, FMX_ErrorRecord& err) {
  // The kind is the whole state copied. Other is a reference, so it goes to impl directly, without
  // the null check that self gets.
  hostCall("FM_Locale_operatorAS", err, [&] { need(self).kind = impl(other).kind; });
}

// QuadChar ----------------------------------------------------------------------------------

fmx::QuadChar* FM_QuadChar_Constructor1(char c0, char c1, char c2, char c3, FMX_ErrorRecord& err) {
  return hostCall("FM_QuadChar_Constructor1", err, [&]() -> fmx::QuadChar* {
    QuadCharImpl* code = make<QuadCharImpl>();
    code->chars = {c0, c1, c2, c3};
    return code;
  });
}

void FM_QuadChar_Delete(fmx::QuadChar* self, FMX_ErrorRecord& err) {
  deleteCall("FM_QuadChar_Delete", err, static_cast<QuadCharImpl*>(self));
}

// BinaryData --------------------------------------------------------------------------------

fmx::BinaryData* FM_BinaryData_Constructor1(FMX_ErrorRecord& err) {
  return hostCall("FM_BinaryData_Constructor1", err,
                  []() -> fmx::BinaryData* { return make<BinaryDataImpl>(); });
}

void FM_BinaryData_Delete(fmx::BinaryData* self, FMX_ErrorRecord& err) {
  deleteCall("FM_BinaryData_Delete", err, static_cast<BinaryDataImpl*>(self));
}

void FM_BinaryData_operatorAS(fmx::BinaryData* self, const fmx::BinaryData& other,
                              FMX_ErrorRecord& err) {
  hostCall("FM_BinaryData_operatorAS", err, [&] {
    BinaryDataImpl& target = need(self);
    // Assigning an object to itself would copy the streams for nothing, so it is skipped.
    if (&target != &impl(other)) target.streams = impl(other).streams;
  });
}

fmx::int32 FM_BinaryData_GetCount(const fmx::BinaryData* self, FMX_ErrorRecord& err) {
  return hostCall("FM_BinaryData_GetCount", err,
                  [&] { return static_cast<fmx::int32>(need(self).streams.size()); });
}

fmx::uint32 FM_BinaryData_GetTotalSize(const fmx::BinaryData* self, FMX_ErrorRecord& err) {
  // Adds up the bytes of every stream; an object without streams gives 0.
  return hostCall("FM_BinaryData_GetTotalSize", err, [&] {
    std::size_t total = 0;
    for (const BinaryStream& stream : need(self).streams) total += stream.bytes.size();
    return static_cast<fmx::uint32>(total);
  });
}

// Data --------------------------------------------------------------------------------------

fmx::Data* FM_Data_Constructor1(FMX_ErrorRecord& err) {
  return hostCall("FM_Data_Constructor1", err, []() -> fmx::Data* { return make<DataImpl>(); });
}

void FM_Data_Delete(fmx::Data* self, FMX_ErrorRecord& err) {
  deleteCall("FM_Data_Delete", err, static_cast<DataImpl*>(self));
}

bool FM_Data_IsValid(const fmx::Data* self, FMX_ErrorRecord& err) {
  // Type and emptiness are read from data.value directly, without settled(), so both must be right
  // even while the text is kept as UTF-8.
  return hostCall("FM_Data_IsValid", err,
                  [&] { return need(self).value.type != fmx::Data::kInvalid; });
}

bool FM_Data_IsEmpty(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_IsEmpty", err, [&] { return need(self).value.empty; });
}

fmx::int32 FM_Data_GetNativeType(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetNativeType", err, [&] { return need(self).value.type; });
}

const fmx::Text* FM_Data_GetAsText(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetAsText", err, [&] { return textView(need(self)); });
}

const fmx::Locale* FM_Data_GetLocale(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetLocale", err, [&]() -> const fmx::Locale* {
    const DataImpl& data = need(self);
    // The locale object is a view inside the Data, refreshed on each call, so the pointer shows
    // the locale of the latest request and must not outlive the Data.
    data.localeView.kind = data.value.locale;
    return &data.localeView;
  });
}

const fmx::FixPt* FM_Data_GetAsNumber(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetAsNumber", err, [&] { return numberView(need(self)); });
}

const fmx::DateTime* FM_Data_GetAsDate(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetAsDate", err,
                  [&] { return dateTimeView(need(self), fmx::Data::kDate); });
}

const fmx::DateTime* FM_Data_GetAsTime(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetAsTime", err,
                  [&] { return dateTimeView(need(self), fmx::Data::kTime); });
}

const fmx::DateTime* FM_Data_GetAsTimeStamp(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetAsTimeStamp", err,
                  [&] { return dateTimeView(need(self), fmx::Data::kTimestamp); });
}

const fmx::BinaryData* FM_Data_GetBinaryData(const fmx::Data* self, FMX_ErrorRecord& err) {
  return hostCall("FM_Data_GetBinaryData", err, [&] { return binaryView(need(self)); });
}

void FM_Data_Clear(fmx::Data* self, fmx::int32 nativeType, FMX_ErrorRecord& err) {
  hostCall("FM_Data_Clear", err, [&] {
    DataImpl& data = need(self);
    // kInvalid is allowed here, which lets a caller turn a Data invalid. The check comes before
    // the store, so an unknown type leaves the old value in place.
    if (!knownType(nativeType)) throw BadArgument{};
    data.store(HostValue::emptyOf(nativeType), "FM_Data_Clear");
  });
}

void FM_Data_SetAsText(fmx::Data* self, const fmx::Text& text, const fmx::Locale& locale,
                       fmx::int32 nativeType, FMX_ErrorRecord& err) {
  hostCall("FM_Data_SetAsText", err, [&] {
    DataImpl& data = need(self);
    // The stand-in reads text as text, number or boolean only; it has no date parser.
    if (nativeType != fmx::Data::kText && nativeType != fmx::Data::kNumber &&
        nativeType != fmx::Data::kBoolean)
      throw BadArgument{};
    // A text in UTF-8 is handed on as it is.
    if (std::shared_ptr<const UTF8Text> utf8 = impl(text).shownUTF8;
        utf8 && nativeType == fmx::Data::kText) {
      data.storeUTF8(std::move(utf8), impl(locale).kind, "FM_Data_SetAsText");
      return;
    }
    // The new value is finished before store replaces the old one. The text may therefore be the
    // view FM_Data_GetAsText gave for this same Data, and a failing conversion leaves the Data
    // unchanged.
    data.store(asType(HostValue::fromText(impl(text).text(), impl(locale).kind), nativeType),
               "FM_Data_SetAsText");
  });
}

void FM_Data_SetAsNumber(fmx::Data* self, const fmx::FixPt& number, fmx::int32 nativeType,
                         FMX_ErrorRecord& err) {
  hostCall("FM_Data_SetAsNumber", err, [&] {
    DataImpl& data = need(self);
    // asType would pass a container on to convertedTo, so it is refused here.
    if (nativeType == fmx::Data::kContainer) throw BadArgument{};
    const FixPtImpl& fixed = impl(number);
    // The digit string is used when there is one, since the double beside it may hold fewer
    // digits; a number set through the Assign calls has none and goes in as a double.
    data.store(asType(fixed.digits.empty() ? HostValue::fromNumber(fixed.value)
                                           : HostValue::fromDigits(fixed.digits),
                      nativeType),
               "FM_Data_SetAsNumber");
  });
}

void FM_Data_SetAsDate(fmx::Data* self, const fmx::DateTime& date, fmx::int32 nativeType,
                       FMX_ErrorRecord& err) {
  hostCall("FM_Data_SetAsDate", err, [&] {
    DataImpl& data = need(self);
    const HostDateTime& v = impl(date).value;
    // Takes the date parts alone: a time of day in the DateTime is dropped, even when the target
    // type is a timestamp.
    data.store(asType(HostValue::fromDate(v.year, v.month, v.day), nativeType),
               "FM_Data_SetAsDate");
  });
}

void FM_Data_SetAsTime(fmx::Data* self, const fmx::DateTime& time, fmx::int32 nativeType,
                       FMX_ErrorRecord& err) {
  hostCall("FM_Data_SetAsTime", err, [&] {
    DataImpl& data = need(self);
    const HostDateTime& v = impl(time).value;
    // Takes the time parts alone; the date in the DateTime plays no part, even for a timestamp
    // target.
    data.store(asType(HostValue::fromTime(v.hour, v.minute, v.second, v.microsecond), nativeType),
               "FM_Data_SetAsTime");
  });
}

void FM_Data_SetAsTimeStamp(fmx::Data* self, const fmx::DateTime& timestamp, fmx::int32 nativeType,
                            FMX_ErrorRecord& err) {
  hostCall("FM_Data_SetAsTimeStamp", err, [&] {
    DataImpl& data = need(self);
    const HostDateTime& v = impl(timestamp).value;
    // Builds the full timestamp first and lets asType reduce it, so a date or time target is
    // derived from all seven parts.
    data.store(asType(HostValue::fromTimestamp(v.year, v.month, v.day, v.hour, v.minute, v.second,
                                               v.microsecond),
                      nativeType),
               "FM_Data_SetAsTimeStamp");
  });
}

void FM_Data_SetBinaryData(fmx::Data* self, const fmx::BinaryData& binaryData,
                           bool /*forceBinaryNativeType*/, FMX_ErrorRecord& err) {
  hostCall("FM_Data_SetBinaryData", err, [&] {
    DataImpl& data = need(self);
    // The result is a container whatever the flag says, as the flag is not read.
    HostValue value = HostValue::emptyOf(fmx::Data::kContainer);
    value.binary = impl(binaryData).streams;
    // Emptiness follows the number of streams, not their bytes: one stream of zero length still
    // makes the value non-empty.
    value.empty = value.binary.empty();
    data.store(std::move(value), "FM_Data_SetBinaryData");
  });
}

void FM_Data_ConvertData(fmx::Data* self, fmx::int32 nativeType, FMX_ErrorRecord& err) {
  hostCall("FM_Data_ConvertData", err, [&] {
    DataImpl& data = need(self);
    if (!knownType(nativeType)) throw BadArgument{};
    // The converted value is made from the old one before store replaces it, so a failure on the
    // way keeps the old value. Unlike the Set calls, kInvalid is accepted as a target.
    data.store(data.settled().convertedTo(nativeType), "FM_Data_ConvertData");
  });
}

// DataVect ----------------------------------------------------------------------------------

fmx::DataVect* FM_DataVect_Constructor1(FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_Constructor1", err,
                  []() -> fmx::DataVect* { return make<DataVectImpl>(); });
}

void FM_DataVect_Delete(fmx::DataVect* self, FMX_ErrorRecord& err) {
  deleteCall("FM_DataVect_Delete", err, static_cast<DataVectImpl*>(self));
}

fmx::uint32 FM_DataVect_Size(const fmx::DataVect* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_Size", err,
                  [&] { return static_cast<fmx::uint32>(need(self).values.size()); });
}

bool FM_DataVect_IsEmpty(const fmx::DataVect* self, FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_IsEmpty", err, [&] { return need(self).values.empty(); });
}

const fmx::Data* FM_DataVect_At(const fmx::DataVect* self, fmx::uint32 position,
                                FMX_ErrorRecord& err) {
  // Gives the element itself, not a copy. Elements are held through owning pointers, so the
  // address survives later FM_DataVect_PushBack calls, until the element or the vector goes away.
  return hostCall("FM_DataVect_At", err,
                  [&]() -> const fmx::Data* { return &at(need(self).values, position); });
}

const fmx::Text* FM_DataVect_AtAsText(const fmx::DataVect* self, fmx::uint32 position,
                                      FMX_ErrorRecord& err) {
  // The view lives in the element, so texts taken from different positions do not overwrite each
  // other.
  return hostCall("FM_DataVect_AtAsText", err,
                  [&] { return textView(at(need(self).values, position)); });
}

const fmx::FixPt* FM_DataVect_AtAsNumber(const fmx::DataVect* self, fmx::uint32 position,
                                         FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_AtAsNumber", err,
                  [&] { return numberView(at(need(self).values, position)); });
}

const fmx::DateTime* FM_DataVect_AtAsDate(const fmx::DataVect* self, fmx::uint32 position,
                                          FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_AtAsDate", err,
                  [&] { return dateTimeView(at(need(self).values, position), fmx::Data::kDate); });
}

const fmx::DateTime* FM_DataVect_AtAsTime(const fmx::DataVect* self, fmx::uint32 position,
                                          FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_AtAsTime", err,
                  [&] { return dateTimeView(at(need(self).values, position), fmx::Data::kTime); });
}

const fmx::DateTime* FM_DataVect_AtAsTimeStamp(const fmx::DataVect* self, fmx::uint32 position,
                                               FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_AtAsTimeStamp", err, [&] {
    return dateTimeView(at(need(self).values, position), fmx::Data::kTimestamp);
  });
}

const fmx::BinaryData* FM_DataVect_AtAsBinaryData(const fmx::DataVect* self, fmx::uint32 position,
                                                  FMX_ErrorRecord& err) {
  return hostCall("FM_DataVect_AtAsBinaryData", err,
                  [&] { return binaryView(at(need(self).values, position)); });
}

void FM_DataVect_PushBack(fmx::DataVect* self, const fmx::Data& value, FMX_ErrorRecord& err) {
  hostCall("FM_DataVect_PushBack", err, [&] {
    DataVectImpl& vect = need(self);
    // Value and UTF-8 text are copied, but not the views: the source's text view may point into
    // the source's own value and would dangle in the copy. The vector is touched last, so running
    // out of memory while copying leaves it as it was.
    auto copy = std::make_unique<DataImpl>();
    copy->value = impl(value).value;
    copy->utf8 = impl(value).utf8;
    vect.values.push_back(std::move(copy));
  });
}

// RowVect -----------------------------------------------------------------------------------

fmx::RowVect* FM_RowVect_Constructor1(FMX_ErrorRecord& err) {
  return hostCall("FM_RowVect_Constructor1", err,
                  []() -> fmx::RowVect* { return make<RowVectImpl>(); });
}

void FM_RowVect_Delete(fmx::RowVect* self, FMX_ErrorRecord& err) {
  deleteCall("FM_RowVect_Delete", err, static_cast<RowVectImpl*>(self));
}

fmx::uint32 FM_RowVect_Size(const fmx::RowVect* self, FMX_ErrorRecord& err) {
  return hostCall("FM_RowVect_Size", err,
                  [&] { return static_cast<fmx::uint32>(need(self).rows.size()); });
}

bool FM_RowVect_IsEmpty(const fmx::RowVect* self, FMX_ErrorRecord& err) {
  return hostCall("FM_RowVect_IsEmpty", err, [&] { return need(self).rows.empty(); });
}

const fmx::DataVect* FM_RowVect_At(const fmx::RowVect* self, fmx::uint32 row,
                                   FMX_ErrorRecord& err) {
  // The row stays owned by the RowVect. Running another statement into the same RowVect clears it,
  // which ends the life of each row pointer taken before.
  return hostCall("FM_RowVect_At", err,
                  [&]() -> const fmx::DataVect* { return &at(need(self).rows, row); });
}

// ExprEnv -----------------------------------------------------------------------------------

fmx::ExprEnv* FM_ExprEnv_Constructor1(FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_Constructor1", err,
                  []() -> fmx::ExprEnv* { return make<ExprEnvImpl>(); });
}

void FM_ExprEnv_Delete(fmx::ExprEnv* self, FMX_ErrorRecord& err) {
  deleteCall("FM_ExprEnv_Delete", err, static_cast<ExprEnvImpl*>(self));
}

fmx::ptrtype FM_ExprEnv_SessionID(const fmx::ExprEnv* self, FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_SessionID", err, [&] { return need(self).sessionId; });
}

// Errors come back in two ways: the engine's own error is the return value, while a failure of the
// call itself goes to err and returns 0. A caller must check err before it takes 0 for success.
fmx::errcode FM_ExprEnv_Evaluate(const fmx::ExprEnv* self, const fmx::Text& expression,
                                 fmx::Data& result, FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_Evaluate", err, [&] {
    EvalRequest request;
    request.environment = self;
    request.sessionId = need(self).sessionId;
    request.expression = impl(expression).text();
    EvalAnswer answer = engine()->evaluate(request);
    // The result is stored on success alone; after an evaluation error it still holds what the
    // caller had in it.
    if (answer.error == 0) impl(result).store(std::move(answer.value), "FM_ExprEnv_Evaluate");
    return answer.error;
  });
}

namespace {

// Fills the parts of the request that both SQL calls share; the caller adds the row sink or the
// text options. It throws for a null environment, so it has to run inside hostCall.
SQLRequest sqlRequest(const fmx::ExprEnv* self, const fmx::Text& expression,
                      const fmx::Text& fileName, const fmx::DataVect& parameters) {
  SQLRequest request;
  request.environment = self;
  request.sessionId = need(self).sessionId;
  request.statement = impl(expression).text();
  request.fileName = impl(fileName).text();
  request.parameters = valuesOfVect(impl(parameters));
  return request;
}

}  // namespace

fmx::errcode FM_ExprEnv_ExecuteFileSQL(const fmx::ExprEnv* self, const fmx::Text& expression,
                                       const fmx::Text& fileName, const fmx::DataVect& parameters,
                                       fmx::RowVect& result, FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_ExecuteFileSQL", err, [&] {
    // The vector may be one the plug-in handed in before and keeps: what it held goes first,
    // so that it holds only this statement's rows (a failure: only the host's message).
    RowVectImpl& rows = impl(result);
    rows.rows.clear();
    SQLRequest request = sqlRequest(self, expression, fileName, parameters);
    // The engine may make the rows straight in the vector.
    RowVectFiller filler(rows);
    request.rowSink = &filler;
    SQLAnswer answer;
    try {
      answer = engine()->executeSQL(request);
    } catch (...) {
      rows.rows.clear();  // no part of an answer that could not be made
      // Rethrown so that hostCall can still tell lack of memory from other failures and choose the
      // code.
      throw;
    }
    if (answer.error != 0) {
      // The engine may have put rows into the sink before it met the error, so they are dropped
      // here as well.
      rows.rows.clear();
      if (!answer.message.empty()) {
        // The message becomes a single row with one text value. The row must be added before its
        // value. With no message the vector stays empty, and the returned error is the one sign of
        // the failure.
        filler.addRow(1);
        filler.addValue() = HostValue::fromText(std::move(answer.message));
      }
    } else {
      // Rows may arrive through the sink or in the answer; those in the answer are added after
      // whatever the filler has already put in the vector.
      appendRows(rows, std::move(answer.rows));
    }
    return answer.error;
  });
}

fmx::errcode FM_ExprEnv_ExecuteFileSQLTextResult(const fmx::ExprEnv* self,
                                                 const fmx::Text& expression,
                                                 const fmx::Text& fileName,
                                                 const fmx::DataVect& parameters, fmx::Data& result,
                                                 fmx::uint16 columnSeparator,
                                                 fmx::uint16 rowSeparator, FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_ExecuteFileSQLTextResult", err, [&] {
    SQLRequest request = sqlRequest(self, expression, fileName, parameters);
    // Both flags tell the engine what form is wanted, but it need not follow them: the branches
    // below take UTF-8 text, UTF-16 text or plain rows, in that order.
    request.textResult = true;
    request.utf8TextResult = true;
    request.columnSeparator = static_cast<char16_t>(columnSeparator);
    request.rowSeparator = static_cast<char16_t>(rowSeparator);
    SQLAnswer answer = engine()->executeSQL(request);
    const char* call = "FM_ExprEnv_ExecuteFileSQLTextResult";
    if (answer.error != 0) {
      // On an error the message takes the place of the result. Without one the result is not
      // touched, so the caller's old value remains and the error must be read from the return
      // value.
      if (!answer.message.empty()) impl(result).store(HostValue::fromText(answer.message), call);
    } else if (answer.textUTF8) {
      // keptUTF8 may decline the text by returning null. The else branch then reads the same
      // string again to widen it, so keptUTF8 must leave its argument intact whenever it returns
      // null.
      if (std::shared_ptr<const UTF8Text> kept = keptUTF8(std::move(*answer.textUTF8)))
        impl(result).storeUTF8(std::move(kept), fmx::Locale::kType_System, call);
      else
        impl(result).store(HostValue::fromText(utf16FromUTF8(*answer.textUTF8)), call);
    } else if (answer.text) {
      impl(result).store(HostValue::fromText(std::move(*answer.text)), call);
    } else {
      // The engine gave rows only, so the text is put together here with the separators the caller
      // asked for.
      impl(result).store(HostValue::fromText(sqlResultText(answer.rows, request.columnSeparator,
                                                           request.rowSeparator)),
                         call);
    }
    return answer.error;
  });
}

fmx::errcode FM_ExprEnv_RegisterExternalFunction(const fmx::QuadChar& pluginId,
                                                 fmx::int16 functionId, const fmx::Text& name,
                                                 const fmx::Text& prototype, fmx::int16 minArgs,
                                                 fmx::int16 maxArgs, fmx::uint32 flags,
                                                 fmx::ExternalFunction callback,
                                                 FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_RegisterExternalFunction", err, [&] {
    // Refused at registration, because a null callback would otherwise come to light when the
    // function is first called. The return value is 0 in this case, and err alone shows that
    // nothing was registered.
    if (!callback) throw BadArgument{};
    // This form has no description and passes null for it; the RegistrationCall value tells
    // registerFunction which of the two entry points was used.
    return registerFunction(RegistrationCall::Register, pluginId, functionId, name, prototype,
                            nullptr, minArgs, maxArgs, flags, callback);
  });
}

fmx::errcode FM_ExprEnv_RegisterExternalFunctionEx(
    const fmx::QuadChar& pluginId, fmx::int16 functionId, const fmx::Text& name,
    const fmx::Text& prototype, const fmx::Text& description, fmx::int16 minArgs,
    fmx::int16 maxArgs, fmx::uint32 flags, fmx::ExternalFunction callback, FMX_ErrorRecord& err) {
  return hostCall("FM_ExprEnv_RegisterExternalFunctionEx", err, [&] {
    if (!callback) throw BadArgument{};
    return registerFunction(RegistrationCall::RegisterEx, pluginId, functionId, name, prototype,
                            &description, minArgs, maxArgs, flags, callback);
  });
}

fmx::errcode FM_ExprEnv_UnRegisterExternalFunction(const fmx::QuadChar& pluginId,
                                                   fmx::int16 functionId, FMX_ErrorRecord& err) {
  // Plug-in id and function id together name the function to remove; the result of
  // unregisterFunction is handed back unchanged.
  return hostCall("FM_ExprEnv_UnRegisterExternalFunction", err,
                  [&] { return unregisterFunction(pluginId, functionId); });
}
