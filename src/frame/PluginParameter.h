// PluginParameter: host values into the system's own, and host text both ways.
//
// Every value that crosses to or from the host passes through here: host text (fmx::Text)
// becomes a ucstring and back, a list of lines becomes one host text, and a typed host value
// (fmx::Data: a calculation function's parameter, an evaluated calculation, an SQL value)
// becomes a RyxVariable by its native type:
//   1 text, 6 container   string (a container's text form), also when empty
//   2 number              float, also for a whole number
//   3 date, 4 time,       date, time or timestamp holding a RyxDateTime; an empty one stays
//   5 timestamp           undefined; a time lies on 1 January of the current year
//   7 boolean             integer
//   invalid or other      undefined
//
// Host text is read through a reusable buffer: every host session keeps one PluginParameter,
// so that once its buffer is large enough reading parameters allocates nothing. The buffer
// grows in steps of 256 units and is always larger than every text read so far.
//
// A host call's error record raises std::bad_alloc or std::exception; nothing here catches
// it. A failed allocation of the plug-in's own gives an empty text.
//
// Usage:
//   PluginParameter parameter;
//   RyxVariable value;
//   parameter.extract(parameters.At(0), &value);
#pragma once

#include <cstdint>

#include "core/dates/RyxDateTime.h"
#include "core/variables/RyxVariable.h"
#include "core/text/StringList.h"
#include "core/text/ucstring.h"
#include "fmx/FMWrapper.h"

// The host text's units up to its first 0 unit; empty (and nothing allocated) for an empty
// host text or when the copy cannot be allocated.
ucstring ucstringFromFMXText(const fmx::Text& text);
// Replaces the host text's content with `text`; an empty text leaves the host text as it is.
void ucstringToFMXText(const ucstring& text, fmx::TextAutoPtr& out);
// The lines joined with a carriage return between them, then as ucstringToFMXText.
void ucstringlistToFMXText(const ucstringlist& list, fmx::TextAutoPtr& out);

class PluginParameter {
 public:
  // No buffer, size 0.
  PluginParameter() = default;
  // The buffer is owned: a copy would free it twice.
  PluginParameter(const PluginParameter&) = delete;
  PluginParameter& operator=(const PluginParameter&) = delete;

  // Stores the pointer and frees nothing; the buffer then belongs to this object.
  virtual void setBuffer(unsigned short* buffer);
  virtual unsigned short* buffer();
  virtual void setBufferSize(unsigned bufferSize);
  // Capacity of buffer() in units.
  virtual unsigned bufferSize() const;
  virtual ~PluginParameter();

  // Clears `variable` completely, name included, and fills it from `value` by its native
  // type; nothing happens for a null variable.
  virtual void extract(const fmx::Data& value, RyxVariable* variable);

  // The text's units up to its first 0 unit, read through the buffer, which grows first when
  // it is not larger than the text; empty when the buffer cannot be allocated.
  ucstring extractText(const fmx::Text& text);
  // The host's year, month and day at 00:00:00.000.
  RyxDateTime extractDate(const fmx::DateTime& date);
  // The host's hour, minute, second and millisecond on 1 January of the current year.
  RyxDateTime extractTime(const fmx::DateTime& time);
  // All seven parts from the host.
  RyxDateTime extractTimestamp(const fmx::DateTime& timestamp);

 private:
  unsigned short* buffer_ = nullptr;
  std::uint32_t bufferSize_ = 0;
};

// For tests only: callers must not use these.
namespace PluginParameterInternal {
// Makes the next text-copy allocation (of ucstringFromFMXText or extractText) fail.
void failNextAllocation();
}  // namespace PluginParameterInternal
