#include "frame/PluginParameter.h"

#include <atomic>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr std::uint32_t kBufferStep = 256;

std::atomic<bool> failNextAllocationFlag{false};

bool allocationFailureInjected() { return failNextAllocationFlag.exchange(false); }

// Keeps the units before the first 0 unit.
void cutAtFirstZero(ucstring* text) {
  const std::size_t end = text->find(unichar(0));
  if (end != ucstring::npos) text->resize(end);
}

RyxDateTime encodedDateTime(const RyxDateTimeComponents& parts) {
  RyxDateTime result;
  result.encodeDateTime(parts);
  return result;
}

std::uint16_t millisecondsOf(const fmx::DateTime& value) {
  return static_cast<std::uint16_t>(value.GetUSec() / 1000);
}

}  // namespace

namespace PluginParameterInternal {
void failNextAllocation() { failNextAllocationFlag.store(true); }
}  // namespace PluginParameterInternal

ucstring ucstringFromFMXText(const fmx::Text& text) {
  const std::uint32_t size = text.GetSize();
  if (size == 0) return ucstring();
  ucstring result;
  // Only the allocation is guarded: a host call's own fault must reach the caller.
  try {
    if (allocationFailureInjected()) throw std::bad_alloc();
    result.resize(size);
  } catch (const std::bad_alloc&) {
    return ucstring();
  }
  text.GetUnicode(result.data(), 0, size);
  cutAtFirstZero(&result);
  return result;
}

void ucstringToFMXText(const ucstring& text, fmx::TextAutoPtr& out) {
  if (text.empty() || !out) return;
  out->AssignUnicodeWithLength(text.data(), static_cast<fmx::uint32>(text.size()));
}

void ucstringlistToFMXText(const ucstringlist& list, fmx::TextAutoPtr& out) {
  // One line needs no joining, and may be long: a query's whole result is handed over so.
  if (list.size() == 1) return ucstringToFMXText(list.front(), out);
  ucstringToFMXText(stringlistJoinWithLineEnding(list, StringLineEndingTypeCR), out);
}

PluginParameter::~PluginParameter() { delete[] buffer_; }

void PluginParameter::setBuffer(unsigned short* buffer) { buffer_ = buffer; }

unsigned short* PluginParameter::buffer() { return buffer_; }

void PluginParameter::setBufferSize(unsigned bufferSize) { bufferSize_ = bufferSize; }

unsigned PluginParameter::bufferSize() const { return bufferSize_; }

ucstring PluginParameter::extractText(const fmx::Text& text) {
  const std::uint32_t size = text.GetSize();
  // Without a buffer its size says nothing, so a buffer is made whenever there is none.
  if (size >= bufferSize() || !buffer()) {
    delete[] buffer();
    setBuffer(nullptr);
    // The next multiple of the step above the current size that exceeds the text; the
    // terminator needs the one unit more.
    std::uint64_t grown = bufferSize();
    if (grown <= size) grown += (std::uint64_t(size - grown) / kBufferStep + 1) * kBufferStep;
    unsigned short* fresh = nullptr;
    if (grown <= std::numeric_limits<std::uint32_t>::max() && !allocationFailureInjected())
      fresh = new (std::nothrow) unsigned short[grown];
    if (!fresh) {
      // No buffer means no capacity: the next read tries again instead of finding a size
      // that claims room which is not there.
      setBufferSize(0);
      return ucstring();
    }
    setBufferSize(static_cast<std::uint32_t>(grown));
    setBuffer(fresh);
  }

  unsigned short* units = buffer();
  // Exactly the units measured, so the copy never runs past the room made for them.
  text.GetUnicode(units, 0, size);
  units[size] = 0;
  return ucstring(units);
}

RyxDateTime PluginParameter::extractDate(const fmx::DateTime& date) {
  RyxDateTimeComponents parts;
  parts.year = static_cast<std::uint16_t>(date.GetYear());
  parts.month = static_cast<std::uint16_t>(date.GetMonth());
  parts.day = static_cast<std::uint16_t>(date.GetDay());
  return encodedDateTime(parts);
}

RyxDateTime PluginParameter::extractTime(const fmx::DateTime& time) {
  // Year 1 lies outside the calendar, so the encoding puts the current year in its place.
  RyxDateTimeComponents parts{1, 1, 1, 0, 0, 0, 0};
  parts.hour = static_cast<std::uint16_t>(time.GetHour());
  parts.minute = static_cast<std::uint16_t>(time.GetMinute());
  parts.second = static_cast<std::uint16_t>(time.GetSec());
  parts.millisecond = millisecondsOf(time);
  return encodedDateTime(parts);
}

RyxDateTime PluginParameter::extractTimestamp(const fmx::DateTime& timestamp) {
  RyxDateTimeComponents parts;
  parts.year = static_cast<std::uint16_t>(timestamp.GetYear());
  parts.month = static_cast<std::uint16_t>(timestamp.GetMonth());
  parts.day = static_cast<std::uint16_t>(timestamp.GetDay());
  parts.hour = static_cast<std::uint16_t>(timestamp.GetHour());
  parts.minute = static_cast<std::uint16_t>(timestamp.GetMinute());
  parts.second = static_cast<std::uint16_t>(timestamp.GetSec());
  parts.millisecond = millisecondsOf(timestamp);
  return encodedDateTime(parts);
}

void PluginParameter::extract(const fmx::Data& value, RyxVariable* variable) {
  if (!variable) return;
  variable->clear(true);
  if (!value.IsValid()) return;

  // Cleared once, above: nothing below touches the variable before it is set.
  const auto setString = [variable](ucstring text) {
    variable->setType(RyxVariableTypeString);
    variable->mutableStringValue() = std::move(text);
  };
  const auto setTimestamp = [variable](RyxVariableType type, const RyxDateTime& when) {
    variable->setType(type);
    variable->mutableTimestampValue() = when;
  };

  switch (value.GetNativeType()) {
    case fmx::Data::kText:
    case fmx::Data::kContainer:
      setString(extractText(value.GetAsText()));
      break;
    case fmx::Data::kNumber: {
      // Not tested for emptiness: an empty number is whatever the host's number says.
      const double number = value.GetAsNumber().AsFloat();
      variable->setType(RyxVariableTypeFloat);
      variable->_setFloatValue(number);
      break;
    }
    case fmx::Data::kDate:
      if (!value.IsEmpty()) setTimestamp(RyxVariableTypeDate, extractDate(value.GetAsDate()));
      break;
    case fmx::Data::kTime:
      if (!value.IsEmpty()) setTimestamp(RyxVariableTypeTime, extractTime(value.GetAsTime()));
      break;
    case fmx::Data::kTimestamp:
      if (!value.IsEmpty())
        setTimestamp(RyxVariableTypeTimestamp, extractTimestamp(value.GetAsTimeStamp()));
      break;
    case fmx::Data::kBoolean: {
      const long integer = value.GetAsNumber().AsLong();
      variable->setType(RyxVariableTypeInteger);
      variable->_setIntegerValue(integer);
      break;
    }
    default:
      break;
  }
}
