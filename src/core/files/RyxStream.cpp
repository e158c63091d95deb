/*
 * Provides the shared part of a byte stream: size and position arithmetic, and line reading and
 * writing on top of the virtual readBytes, peekBytes and writeBytes, which report an error here
 * until a subclass overrides them. Both readLine overloads prepare a flush function for their
 * character set and pass it to readLineUnits, which collects units in the read line buffer and
 * hands them over piece by piece. Subclasses that hold data in memory can expose it through
 * readableInMemory and skipInMemory, so plain text is copied in runs. Results are counts, and
 * failures are left in errorString.
 */
#include "core/files/RyxStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;

// How many bytes at the end of a full UTF-8 piece start a sequence that the piece cuts off.
// Splitting right before a lead byte never changes what the bytes decode to, so the carried
// bytes are decoded with the next piece exactly as if the line had been converted whole.
int utf8CarryLength(const unsigned char* bytes, int count) {
  // Three bytes back is far enough, since a lead byte four back has its whole sequence. For a
  // piece ending in E2 82 the lead E2 is found at 2 while it needs 3, so 2 bytes are carried; with
  // E2 82 AC nothing is.
  for (int back = 1; back <= 3 && back <= count; ++back) {
    const unsigned char b = bytes[count - back];
    if (b < 0xC0) continue;  // ASCII or a continuation byte
    const int needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    return needed > back ? back : 0;
  }
  return 0;
}

}  // namespace

RyxStream::RyxStream() {
  setSize(0);
  setPosition(0);
  setStreamEndedWithLineEnding(false);
}

RyxStream::~RyxStream() { delete[] _readLineBuffer; }

// Takes ownership of the array; handing in the one already held keeps it alive.
void RyxStream::setReadLineBuffer(unsigned char* buffer) {
  if (buffer != _readLineBuffer) delete[] _readLineBuffer;
  _readLineBuffer = buffer;
}

// Allocated on first use and kept for later lines. A failed allocation gives null and is tried
// again on the next call.
unsigned char* RyxStream::readLineBuffer() {
  if (!_readLineBuffer) _readLineBuffer = new (std::nothrow) unsigned char[kReadLineBufferBytes];
  return _readLineBuffer;
}

void RyxStream::clearMessages() {
  mutableErrorString().clear();
  mutableWarningString().clear();
}

// Changes only the recorded size, and the direction is ignored. A position left beyond the new end
// is pulled back to it through the virtual reposition.
bool RyxStream::resize(long newSize, RyxStreamDirection) {
  clearMessages();
  if (newSize != size()) {
    setSize(newSize);
    if (position() > size()) reposition(0, RyxStreamDirectionFromEnd);
  }
  return true;
}

// Positions outside the stream are not an error: the target is held between 0 and size. From the
// end, both signs count backwards, so with size 100 an offset of 30 or -30 gives 70.
bool RyxStream::reposition(long offset, RyxStreamDirection direction) {
  clearMessages();
  const long end = size();
  long target = position();
  switch (direction) {
    case RyxStreamDirectionFromStart:
      target = offset >= end ? end : offset < 0 ? 0 : offset;
      break;
    case RyxStreamDirectionFromEnd: {
      // Back from the end either way; the magnitude of LONG_MIN is past every size.
      const long magnitude = offset == LONG_MIN ? LONG_MAX : offset < 0 ? -offset : offset;
      target = magnitude >= end ? 0 : end - magnitude;
      break;
    }
    case RyxStreamDirectionFromCurrent: {
      long sum;
      // On overflow the sum takes the extreme value on the side it was heading for, and the limits
      // below turn that into 0 or the end.
      if (__builtin_add_overflow(position(), offset, &sum)) sum = offset < 0 ? LONG_MIN : LONG_MAX;
      target = sum <= 0 ? 0 : sum >= end ? end : sum;
      break;
    }
    default:
      break;
  }
  setPosition(target);
  return true;
}

int RyxStream::readBytes(void*, int) {
  mutableWarningString().clear();
  mutableErrorString() = u"readBytes() Base Function is not overridden"_uc;
  return 0;
}

int RyxStream::peekBytes(void*, int) {
  mutableWarningString().clear();
  mutableErrorString() = u"peekBytes() Base Function is not overridden"_uc;
  return 0;
}

int RyxStream::writeBytes(const void*, int) {
  mutableWarningString().clear();
  mutableErrorString() = u"writeBytes() Base Function is not overridden"_uc;
  return 0;
}

int RyxStream::readFromStream(RyxStream*, int) {
  mutableWarningString().clear();
  mutableErrorString() = u"readFromStream() Base Function is not overridden"_uc;
  return 0;
}

int RyxStream::writeToStream(RyxStream*, int) {
  mutableWarningString().clear();
  mutableErrorString() = u"writeToStream() Base Function is not overridden"_uc;
  return 0;
}

// A result of 0 means that nothing can be taken from memory, which sends the line reader to
// readBytes and peekBytes.
long RyxStream::readableInMemory(const unsigned char**) { return 0; }

void RyxStream::skipInMemory(long count) { setPosition(position() + count); }

// Both conditions count: a short read at the end fails without an error, and the caller tells the
// two apart by errorString.
bool RyxStream::readUnit(std::uint8_t* unit) {
  return readBytes(unit, 1) == 1 && errorString().empty();
}

bool RyxStream::peekUnit(std::uint8_t* unit) {
  return peekBytes(unit, 1) == 1 && errorString().empty();
}

// The unit is put together from single bytes, so the result does not depend on the processor's
// byte order. A lone byte at the end makes no unit and gives false, without an error being set
// here.
bool RyxStream::readUnit(std::uint16_t* unit, bool littleEndian) {
  unsigned char b[2];
  if (readBytes(b, 2) != 2 || !errorString().empty()) return false;
  *unit = littleEndian ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
  return true;
}

bool RyxStream::peekUnit(std::uint16_t* unit, bool littleEndian) {
  unsigned char b[2];
  if (peekBytes(b, 2) != 2 || !errorString().empty()) return false;
  *unit = littleEndian ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
  return true;
}

// The line reader shared by every character set. `flush(buffer, held, final)` appends the
// held units to the line and returns how many it carried over to the start of the buffer
// (only a full UTF-8 piece carries anything).
template <typename Unit, typename Flush>
int RyxStream::readLineUnits(StringLineEndingType lineEnding, bool strip, bool littleEndian,
                             Flush& flush) {
  // The capacity is counted in units, so a UTF-16 piece holds half as many units as an 8-bit one.
  constexpr int capacity = kLinePieceBytes / static_cast<int>(sizeof(Unit));
  Unit* buffer = reinterpret_cast<Unit*>(readLineBuffer());
  if (!buffer) {
    mutableErrorString() = u"Read Line Buffer is NULL."_uc;
    return 0;
  }
  setStreamEndedWithLineEnding(false);

  // A byte the stream holds in memory is taken from there, as readBytes or peekBytes would
  // hand it out; every other one goes through them.
  auto read = [&](Unit* u) {
    if constexpr (sizeof(Unit) == 1) {
      const unsigned char* memory = nullptr;
      if (readableInMemory(&memory) > 0) {
        // A successful read through readBytes would leave no old messages, so the shortcut clears
        // them too.
        clearMessages();
        *u = *memory;
        skipInMemory(1);
        return true;
      }
      return readUnit(u);
    } else {
      return readUnit(u, littleEndian);
    }
  };
  auto peek = [&](Unit* u) {
    if constexpr (sizeof(Unit) == 1) {
      const unsigned char* memory = nullptr;
      if (readableInMemory(&memory) > 0) {
        clearMessages();
        *u = *memory;
        return true;
      }
      return peekUnit(u);
    } else {
      return peekUnit(u, littleEndian);
    }
  };

  int held = 0;
  long count = 0;
  bool complete = false;
  auto keep = [&](Unit u) {
    buffer[held++] = u;
    ++count;
  };
  auto flushIfFull = [&] {
    // A UTF-8 flush may keep up to 3 bytes at the front of the buffer, so collecting goes on at
    // the returned count and not at 0.
    if (held >= capacity) held = flush(buffer, held, false);
  };

  // The units that end or may end a line; every other one is plain text.
  const bool lfEnds = lineEnding == StringLineEndingTypeNone || lineEnding == StringLineEndingTypeLF;
  const bool crEnds = lineEnding != StringLineEndingTypeLF;

  do {
    if constexpr (sizeof(Unit) == 1) {
      // A run of plain text the stream holds in memory is taken at once, up to the end of the
      // piece, exactly as the same bytes read one by one would be.
      const unsigned char* memory = nullptr;
      // The run is limited by the room left in the piece and by what the int result can still
      // count.
      long run = std::min<long>(readableInMemory(&memory), capacity - held);
      run = std::min<long>(run, INT_MAX - count);
      long plain = run;
      if (run > 0) {
        const auto stopAt = [&](std::uint8_t unit) {
          if (const void* at = std::memchr(memory, unit, static_cast<std::size_t>(plain)))
            plain = static_cast<const unsigned char*>(at) - memory;
        };
        // The second search covers only what the first one left. For "ab", CR, "cd", LF the LF
        // cuts the run to 5 and the CR then cuts it to 2.
        if (lfEnds) stopAt(kLF);
        if (crEnds) stopAt(kCR);
      }
      if (plain > 0) {
        clearMessages();
        std::memcpy(buffer + held, memory, static_cast<std::size_t>(plain));
        held += static_cast<int>(plain);
        count += plain;
        skipInMemory(plain);
        flushIfFull();
        // In a do-while loop this jumps to the condition, so the end of the stream and the count
        // limit are still checked.
        continue;
      }
    }
    Unit u;
    if (!read(&u)) break;
    if (u == kLF && (lineEnding == StringLineEndingTypeNone || lineEnding == StringLineEndingTypeLF)) {
      if (!strip) keep(u);
      complete = true;
      break;
    }
    if (u == kCR && lineEnding != StringLineEndingTypeLF) {
      if (!strip) keep(u);
      // With CR as the ending, a following LF is not looked at and becomes the first unit of the
      // next line.
      if (lineEnding == StringLineEndingTypeCR) {
        complete = true;
        break;
      }
      Unit next;
      // Whether the CR ends the line depends on what follows, so the next unit is only peeked at
      // and stays in the stream if it is not an LF.
      if (!peek(&next)) {
        // A CR as the last unit ends a line when every ending is accepted, but under CR LF it is
        // an incomplete ending.
        complete = lineEnding == StringLineEndingTypeNone && errorString().empty();
        break;
      }
      if (next == kLF) {
        if (!read(&next)) break;
        if (!strip) keep(next);
        complete = true;
        break;
      }
      if (lineEnding == StringLineEndingTypeNone) {
        complete = true;
        break;
      }
      flushIfFull();  // a lone CR under CR LF is text
      continue;
    }
    keep(u);
    flushIfFull();
  } while (count < INT_MAX && position() < size());

  // The result is 0 on an error, though pieces flushed earlier may already be in the caller's
  // line.
  if (!errorString().empty()) return 0;
  flush(buffer, held, true);
  // Tells a stream that closes with a line ending from one whose last line just stops: true after
  // reading "a" and LF at the end, false after the "b" of "a", LF, "b".
  if (complete && position() >= size()) setStreamEndedWithLineEnding(true);
  // The count is in units read, so UTF-8 counts bytes and not characters. A stripped ending is
  // left out, which means an empty line also gives 0.
  return static_cast<int>(count);
}

int RyxStream::readLine(std::string* line, StringLineEndingType lineEnding, bool strip) {
  clearMessages();
  if (!line) {
    mutableErrorString() = u"Output Line is NULL."_uc;
    return 0;
  }
  // Cleared before the end check, so a call that finds nothing leaves an empty line and not the
  // previous one.
  line->clear();
  if (position() >= size()) {
    mutableWarningString() = u"No lines left to read"_uc;
    return 0;
  }
  // Bytes are appended without decoding, so a piece may end anywhere and nothing is carried over.
  auto flush = [line](std::uint8_t* buffer, int held, bool) {
    line->append(reinterpret_cast<const char*>(buffer), held);
    return 0;
  };
  return readLineUnits<std::uint8_t>(lineEnding, strip, false, flush);
}

int RyxStream::readLine(ucstring* line, StringLineEndingType lineEnding, short characterSet,
                        bool littleEndian, bool strip) {
  clearMessages();
  if (!line) {
    mutableErrorString() = u"Output Line is NULL."_uc;
    return 0;
  }
  line->clear();
  if (position() >= size()) {
    mutableWarningString() = u"No lines left to read"_uc;
    return 0;
  }
  if (characterSet == RyxStreamCharacterSetUTF8) {
    auto flush = [line](std::uint8_t* buffer, int held, bool final) {
      // The final piece carries nothing: no more bytes will come to complete a cut sequence, so
      // whatever is left is decoded as it stands.
      const int carry = final ? 0 : utf8CarryLength(buffer, held);
      // A piece is decoded on the stack and appended once: no zero-filled growth of the line.
      unichar units[kLinePieceBytes];
      const std::size_t decoded = ucstringDecodeUTF8(reinterpret_cast<const char*>(buffer),
                                                     static_cast<std::size_t>(held - carry),
                                                     units, false);
      line->append(units, decoded);
      // The cut-off bytes move to the front, where the following bytes complete them. memmove
      // allows for the two ranges overlapping.
      std::memmove(buffer, buffer + held - carry, carry);
      return carry;
    };
    return readLineUnits<std::uint8_t>(lineEnding, strip, false, flush);
  }
  if (characterSet == RyxStreamCharacterSetUTF16) {
    auto flush = [line](std::uint16_t* buffer, int held, bool) {
      line->append(buffer, held);
      return 0;
    };
    return readLineUnits<std::uint16_t>(lineEnding, strip, littleEndian, flush);
  }
  if (!readLineBuffer()) {
    mutableErrorString() = u"Read Line Buffer is NULL."_uc;
    return 0;
  }
  setStreamEndedWithLineEnding(false);
  mutableErrorString() = u"Unsupported Character Set."_uc;
  return 0;
}

int RyxStream::writeLineEnding(StringLineEndingType lineEnding, short characterSet) {
  static const unsigned char kEndings8[][2] = {{kCR, 0}, {kLF, 0}, {kCR, kLF}};
  // UTF-16 endings are written with the high byte first, matching the order writeLine uses for its
  // text.
  static const unsigned char kEndings16[][4] = {{0, kCR}, {0, kLF}, {0, kCR, 0, kLF}};
  // Any other value, such as StringLineEndingTypeNone, writes nothing, and the check keeps the
  // table index between 0 and 2.
  if (lineEnding < StringLineEndingTypeCR || lineEnding > StringLineEndingTypeCRLF) return 0;
  const int index = lineEnding - StringLineEndingTypeCR;
  const int length = lineEnding == StringLineEndingTypeCRLF ? 2 : 1;
  // CR LF is 2 units, so it takes 4 bytes in UTF-16 and 2 in the 8-bit table.
  if (characterSet == RyxStreamCharacterSetUTF16) return writeBytes(kEndings16[index], 2 * length);
  return writeBytes(kEndings8[index], length);
}

int RyxStream::writeLine(const std::string& line, StringLineEndingType lineEnding) {
  clearMessages();
  int written = 0;
  if (!line.empty()) written = writeBytes(line.data(), static_cast<int>(line.size()));
  // Writing the ending can clear or replace the messages, so the text's error is copied here and
  // put back at the end.
  const ucstring textError = errorString();
  if (lineEnding >= StringLineEndingTypeCR && lineEnding <= StringLineEndingTypeCRLF) {
    writeLineEnding(lineEnding, RyxStreamCharacterSetUTF8);
    written += lineEnding == StringLineEndingTypeCRLF ? 2 : 1;
  }
  if (!textError.empty()) mutableErrorString() = textError;
  return written;
}

// Encodes the whole line into a buffer kept by the stream and writes it in one call, followed by
// the ending. The result counts bytes and not characters: "ab" with CR LF gives 8 in UTF-16 and 4
// in UTF-8.
int RyxStream::writeLine(const ucstring& line, StringLineEndingType lineEnding, short characterSet) {
  clearMessages();
  if (characterSet != RyxStreamCharacterSetUTF16 && characterSet != RyxStreamCharacterSetUTF8) {
    mutableErrorString() = u"Unsupported Character Set."_uc;
    return 0;
  }
  // An empty line needs no encoding; its result is the length of the ending alone.
  if (line.empty()) return writeLineEnding(lineEnding, characterSet);

  int written = 0;
  std::string& bytes = mutableWriteLineBuffer();
  bytes.clear();
  if (characterSet == RyxStreamCharacterSetUTF16) {
    bytes.reserve(line.size() * 2);
    for (unichar u : line) {
      // The high byte goes first whatever the processor's order, so 0x20AC is written as 20 AC.
      bytes.push_back(static_cast<char>(u >> 8));
      bytes.push_back(static_cast<char>(u & 0xFF));
    }
  } else {
    // Three bytes per unit is the most UTF-8 can need: a surrogate pair takes 4 bytes for its 2
    // units. A buffer grown by an earlier line is used again.
    if (bytes.capacity() < line.size() * 3) bytes.reserve(line.size() * 3);
    ucstringToUTF8String(line, &bytes);
  }
  if (!bytes.empty()) written = writeBytes(bytes.data(), static_cast<int>(bytes.size()));
  const ucstring textError = errorString();
  written += writeLineEnding(lineEnding, characterSet);
  // An error from the text takes precedence over whatever writing the ending left behind.
  if (!textError.empty()) mutableErrorString() = textError;
  return written;
}
