// RyxStream: the base of the system's byte streams.
//
// A stream is `size` bytes with a current `position`. Concrete streams override the byte
// operations (read, peek, write, reposition, resize); line reading and writing in 8-bit text,
// UTF-8 and UTF-16 are built on those operations here, so a subclass changes them only by
// overriding the byte operations. Outcomes travel in two texts kept in the stream, an error
// text and a warning text (end of data and the like, which is no failure); every operation
// empties both first, so they describe the last operation only.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/StringList.h"
#include "core/text/ucstring.h"

enum RyxStreamDirection : int {
  RyxStreamDirectionFromStart = 0,
  RyxStreamDirectionFromEnd = 1,
  RyxStreamDirectionFromCurrent = 2,
};

// Character sets of ucstring lines.
enum : short {
  RyxStreamCharacterSetUTF16 = 0,
  RyxStreamCharacterSetUTF8 = 1,
};

class RyxStream {
 public:
  // Lines are taken from the read-line buffer in pieces of this many bytes (half as many
  // UTF-16 units); the buffer has two bytes to spare.
  static constexpr int kLinePieceBytes = 64;
  static constexpr int kReadLineBufferBytes = 66;

  RyxStream();
  RyxStream(const RyxStream&) = delete;
  RyxStream& operator=(const RyxStream&) = delete;

  virtual std::string& mutableWriteLineBuffer() { return _writeLineBuffer; }
  virtual const std::string& writeLineBuffer() const { return _writeLineBuffer; }
  virtual void setSize(long size) { _size = size; }
  virtual long size() const { return _size; }
  virtual void setPosition(long position) { _position = position; }
  virtual long position() const { return _position; }
  virtual ucstring& mutableErrorString() { return _errorString; }
  virtual const ucstring& errorString() const { return _errorString; }
  virtual ucstring& mutableWarningString() { return _warningString; }
  virtual const ucstring& warningString() const { return _warningString; }
  virtual void setStreamEndedWithLineEnding(bool ended) { _streamEndedWithLineEnding = ended; }
  virtual bool streamEndedWithLineEnding() const { return _streamEndedWithLineEnding; }
  // Takes the array over; the destructor releases whatever the field holds.
  virtual void setReadLineBuffer(unsigned char* buffer);
  // The read-line buffer, made on first use; null when it cannot be allocated.
  virtual unsigned char* readLineBuffer();

  virtual ~RyxStream();

  // Sets the size and pulls the position back to it when it lies beyond. Returns true.
  virtual bool resize(long newSize, RyxStreamDirection direction);
  // Moves the position, always within 0..size. Returns true.
  virtual bool reposition(long offset, RyxStreamDirection direction);

  // Byte operations: the number of bytes transferred. peekBytes leaves the position alone.
  virtual int readBytes(void* bytes, int count);
  virtual int peekBytes(void* bytes, int count);
  virtual int writeBytes(const void* bytes, int count);
  virtual int readFromStream(RyxStream* other, int count);
  virtual int writeToStream(RyxStream* other, int count);

  // Reads one line into `*line` (emptied first). `strip` leaves the line ending out. Returns
  // the characters put into the line (bytes, or units for UTF-16); 0 for an empty line and
  // after any failure or warning, which the two texts tell apart.
  int readLine(std::string* line, StringLineEndingType lineEnding, bool strip);
  int readLine(ucstring* line, StringLineEndingType lineEnding, short characterSet,
               bool littleEndian, bool strip);

  // Writes the text and its line ending. Returns the bytes written, line ending included.
  // When the text cannot be written, its error stays reported even when the ending is
  // written after it.
  int writeLine(const std::string& line, StringLineEndingType lineEnding);
  int writeLine(const ucstring& line, StringLineEndingType lineEnding, short characterSet);

 protected:
  void clearMessages();

  // The bytes from the position on that the stream holds in memory and that readBytes would
  // hand out one at a time with nothing else happening (no refill, no end of data, no
  // message): their address and how many. 0 where every byte has to go through readBytes.
  // The line reader takes whole runs of text from here instead of one call a byte.
  virtual long readableInMemory(const unsigned char** bytes);
  // Moves past `count` of those bytes, as that many one-byte reads would.
  virtual void skipInMemory(long count);

 private:
  template <typename Unit, typename Sink>
  int readLineUnits(StringLineEndingType lineEnding, bool strip, bool littleEndian, Sink& sink);
  bool readUnit(std::uint8_t* unit);
  bool readUnit(std::uint16_t* unit, bool littleEndian);
  bool peekUnit(std::uint8_t* unit);
  bool peekUnit(std::uint16_t* unit, bool littleEndian);
  int writeLineEnding(StringLineEndingType lineEnding, short characterSet);

  std::string _writeLineBuffer;
  long _size = 0;
  long _position = 0;
  ucstring _errorString;
  ucstring _warningString;
  bool _streamEndedWithLineEnding = false;
  unsigned char* _readLineBuffer = nullptr;
};
