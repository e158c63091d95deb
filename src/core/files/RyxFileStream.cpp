/*
 * Moves bytes between callers and one file fork through File Manager calls, with an optional
 * buffer that is a read window or a write queue depending on the mode. attachToFile opens the fork
 * and sets size, mode and attachment before the buffer is made; byte operations then work on the
 * buffer and fall back on the fork primitives. Two positions run side by side: the stream
 * position, and the fork's mark, which rests at the end of a loaded window or where queued bytes
 * will go. The primitives clear errorString on entry, so it has to be tested before the next call.
 */
#include "core/files/RyxFileStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/text/StringConcatenator.h"

namespace {

ucstring macError(const char16_t* prefix, OSErr code) {
  return StrCat(prefix) + RyxFileRef::ucstringFromMacError(code);
}

// The magnitude of an offset, which for LONG_MIN is past every size.
long magnitude(long offset) { return offset == LONG_MIN ? LONG_MAX : offset < 0 ? -offset : offset; }

}  // namespace

// Only the size is recorded here; the array itself is made by buffer() once a file is attached.
RyxFileStream::RyxFileStream(int bufferSize) : _bufferSize(bufferSize) {}

RyxFileStream::~RyxFileStream() {
  // Detaching flushes the buffer, so it has to come before the array is deleted.
  detachFromFile();
  delete[] _buffer;
}

void RyxFileStream::setBuffer(unsigned char* buffer) {
  // Passing the array already held must not free it, hence the comparison.
  if (buffer != _buffer) delete[] _buffer;
  _buffer = buffer;
}

// Returns the bookkeeping to the detached state without touching the file. The fork must already
// be closed, since its number is forgotten here, and the array, the buffer size and the path are
// left as they are.
void RyxFileStream::reset() {
  setForkRefNum(-1);
  setMode(RyxFileStreamModeRead);
  setAttached(false);
  setBufferIsDirty(false);
  setBufferPosition(0);
  setBufferActualDataSize(0);
  setBufferStartFilePosition(0);
  setBufferEndFilePosition(0);
  setSize(0);
  setPosition(0);
}

// Used by attachToFile to back out once the fork is open. Nothing is flushed, because no bytes can
// have been queued at that point.
void RyxFileStream::closeFork() {
  if (forkRefNum() != -1) FSCloseFork(forkRefNum());
  setForkRefNum(-1);
  setMode(RyxFileStreamModeRead);
  setAttached(false);
}

// Returns true when the stream is detached, so callers read it as a reason to leave. It does not
// clear older messages; callers do that first.
bool RyxFileStream::failIfDetached() {
  if (attached()) return false;
  mutableErrorString() = u"Not attached to any file."_uc;
  return true;
}

bool RyxFileStream::attachToFile(const RyxFileRef& file, RyxFileStreamMode mode,
                                 const ucstring* forkSelector) {
  clearMessages();
  // Bytes still queued for the previous file go out while its fork and buffer exist; freeing the
  // array or closing the fork first would lose them.
  flushWriteBuffer();
  setBuffer(nullptr);
  if (forkRefNum() != -1) FSCloseFork(forkRefNum());
  reset();
  // A failed flush of the previous file must not look like a failure of this attachment, so its
  // message is dropped.
  clearMessages();

  // The caller's reference is const, so existence checks, creation and their messages happen on a
  // copy of its path list.
  RyxFileRef working;
  working.mutablePathList() = file.pathList();
  working.setDefined(true);

  if (!working.fileExists()) {
    if (mode == RyxFileStreamModeRead) {
      mutableErrorString() = u"File does not exist."_uc;
      return false;
    }
    if (!working.createFile(nullptr, true)) {
      mutableErrorString() = StrCat(u"Could not create file: ") + working.errorString();
      return false;
    }
  }

  FSRef ref;
  if (!working.pathAsFSRef(&ref, true)) {
    mutableErrorString() = u"Could not get an FSRef."_uc;
    return false;
  }

  HFSUniStr255 forkName{};
  // Selectors are compared by text, not by address. A null selector and kDataFork both lead to the
  // data fork, whose real name is asked from the system.
  if (!forkSelector || *forkSelector == ucstring(reinterpret_cast<const unichar*>(kDataFork))) {
    if (OSErr e = FSGetDataForkName(&forkName)) {
      mutableErrorString() = macError(u"Could not get Data Fork Name; MacError: ", e);
      return false;
    }
  } else if (*forkSelector == ucstring(reinterpret_cast<const unichar*>(kResourceFork))) {
    if (OSErr e = FSGetResourceForkName(&forkName)) {
      mutableErrorString() = macError(u"Could not get Resource Fork Name; MacError: ", e);
      return false;
    }
  } else {
    // HFSUniStr255 has room for 255 units, so a longer fork name is cut to that length.
    forkName.length = static_cast<std::uint16_t>(std::min<std::size_t>(forkSelector->size(), 255));
    std::copy_n(forkSelector->data(), forkName.length, forkName.unicode);
  }

  const std::int8_t permission = mode == RyxFileStreamModeRead    ? fsRdPerm
                                 : mode == RyxFileStreamModeWrite ? fsWrPerm
                                                                  : fsRdWrPerm;
  FSIORefNum refNum = -1;
  if (OSErr e = FSOpenFork(&ref, forkName.length, forkName.unicode, permission, &refNum)) {
    mutableErrorString() = macError(u"Could not open file; MacError: ", e);
    return false;
  }
  // From here on a failure has to go through closeFork, or the open fork would leak.
  setForkRefNum(refNum);

  std::int64_t forkSize = 0;
  // The system is asked directly because fileSize() refuses to work until the stream is attached.
  if (OSErr e = FSGetForkSize(refNum, &forkSize)) {
    mutableErrorString() = macError(u"Could not get File Size; MacError: ", e);
    closeFork();
    return false;
  }
  setSize(static_cast<long>(forkSize));
  setMode(mode);
  setAttached(true);

  // Making the buffer may already read the first window, which needs the mode, size and attachment
  // set above. A failed allocation returns false with errorString empty, so the return value is
  // what tells. A negative buffer size gives no array either and fails here.
  if (bufferSize() != 0 && !buffer()) {
    closeFork();
    return false;
  }

  // The path is replaced only after everything else succeeded; a failed attachment leaves the
  // earlier one in place.
  mutablePath() = RyxFileRef();
  mutablePath().mutablePathList() = working.pathList();
  mutablePath().setDefined(true);
  return true;
}

// The order matters: the flush needs the open fork, and reset forgets the fork number. The buffer
// size also drops to 0, so attaching again gives an unbuffered stream unless setBufferSize is
// called first.
void RyxFileStream::detachFromFile() {
  flushWriteBuffer();
  if (forkRefNum() != -1) FSCloseFork(forkRefNum());
  reset();
  setBufferSize(0);
  clearMessages();
}

// Creates the array on demand, and clears the messages even when it already exists. Methods that
// must keep an error, or must not trigger a load, read _buffer directly instead.
unsigned char* RyxFileStream::buffer() {
  clearMessages();
  if (bufferSize() <= 0 || _buffer) return _buffer;
  _buffer = new (std::nothrow) unsigned char[bufferSize()];
  // A write stream starts with an empty queue, and its fork cannot be read, so there is no window
  // to load.
  if (!_buffer || mode() == RyxFileStreamModeWrite) return _buffer;

  // A read stream starts with the window at the start of the file.
  int loaded = 0;
  bool ok = repositionFile(0, RyxStreamDirectionFromStart);
  // An empty file skips the read, which would only leave an end-of-file warning; its window simply
  // holds 0 bytes.
  if (ok && size() > 0) {
    loaded = readFileBytes(_buffer, bufferSize());
    ok = errorString().empty();
  }
  if (!ok) {
    // An array without a valid window would be served as file data, so it is given up again.
    setBuffer(nullptr);
    return nullptr;
  }
  setBufferStartFilePosition(0);
  setBufferActualDataSize(loaded);
  setBufferPosition(static_cast<int>(position() - bufferStartFilePosition()));
  setBufferEndFilePosition(bufferStartFilePosition() + loaded);
  return _buffer;
}

// Does nothing for detached, unbuffered and read-only streams, and in that case leaves the
// messages alone. Callers therefore clear them beforehand if they mean to test errorString
// afterwards.
void RyxFileStream::flushWriteBuffer() {
  if (!attached() || !_buffer || mode() == RyxFileStreamModeRead) return;
  if (mode() == RyxFileStreamModeWrite) {
    // In write mode bufferPosition is the number of bytes queued. It goes to 0 before the write,
    // so a failed flush drops the queue and a later flush does not send it again.
    if (bufferPosition() > 0) {
      const int queued = bufferPosition();
      setBufferPosition(0);
      writeFileBytes(_buffer, queued);
    }
    return;
  }
  // Read/write: a dirty window goes back where it came from, and the fork mark returns to
  // the window's end, where the window invariant keeps it.
  if (!bufferIsDirty()) return;
  // The dirty mark is cleared before the write, so a failure is reported once through errorString
  // and not retried by the next flush.
  setBufferIsDirty(false);
  if (!repositionFile(bufferStartFilePosition(), RyxStreamDirectionFromStart)) return;
  if (bufferActualDataSize() > 0) writeFileBytes(_buffer, bufferActualDataSize());
  if (!errorString().empty()) return;
  repositionFile(bufferEndFilePosition(), RyxStreamDirectionFromStart);
}

// Fills the array from `start` and leaves the fork mark at the window's end. A start at the end of
// the file gives an empty window and still succeeds, because readFileBytes reports that as a
// warning. Position and bufferPosition remain for the caller to set.
bool RyxFileStream::loadWindow(long start) {
  if (!repositionFile(start, RyxStreamDirectionFromStart)) return false;
  const int loaded = readFileBytes(_buffer, bufferSize());
  if (!errorString().empty()) return false;
  setBufferStartFilePosition(start);
  setBufferActualDataSize(loaded);
  setBufferEndFilePosition(start + loaded);
  return true;
}

// Works out a target between 0 and size, then either moves inside the loaded window or loads the
// one around the target. Write and unbuffered streams move the fork mark instead and read the new
// position back from it.
bool RyxFileStream::reposition(long offset, RyxStreamDirection direction) {
  clearMessages();
  if (failIfDetached()) return false;

  const long end = size();
  long target = position();
  switch (direction) {
    case RyxStreamDirectionFromStart: target = offset; break;
    // The sign does not matter when counting from the end: with size 100, both 30 and -30 lead to
    // 70.
    case RyxStreamDirectionFromEnd: target = end - std::min(magnitude(offset), end); break;
    case RyxStreamDirectionFromCurrent:
      // A sum that overflows is replaced by the limit it was heading for.
      if (__builtin_add_overflow(position(), offset, &target)) target = offset < 0 ? 0 : end;
      break;
    default: break;
  }
  target = std::clamp(target, 0L, end);

  if (mode() != RyxFileStreamModeWrite && _buffer) {
    const long start = bufferStartFilePosition();
    // Inside the window no file access is needed, and a dirty window can stay dirty.
    if (target >= start && target < start + bufferActualDataSize()) {
      setPosition(target);
      setBufferPosition(static_cast<int>(target - start));
      return true;
    }
    if (mode() == RyxFileStreamModeReadWrite) {
      // The window is about to be overwritten, so its changes go to the file first; if that fails,
      // the window is kept.
      flushWriteBuffer();
      if (!errorString().empty()) return false;
    }
    // Windows loaded here start at multiples of the buffer size. With 4096 bytes and a target of
    // 10000 the window starts at 8192 and bufferPosition becomes 1808.
    const long windowStart = target - target % bufferSize();
    // The window counts as empty while it is being replaced, so a failed load cannot leave new or
    // partial bytes posing as the old ones.
    setBufferActualDataSize(0);
    if (!repositionFile(windowStart, RyxStreamDirectionFromStart)) return false;
    const int loaded = readFileBytes(_buffer, bufferSize());
    if (!errorString().empty()) return false;
    setBufferStartFilePosition(windowStart);
    setBufferActualDataSize(loaded);
    setBufferEndFilePosition(windowStart + loaded);
    setPosition(target);
    setBufferPosition(static_cast<int>(target - windowStart));
    return true;
  }

  if (mode() == RyxFileStreamModeWrite) {
    // The queue goes out first because the fork mark lags behind the stream position by the queued
    // bytes, and a move from the current position is measured from that mark.
    flushWriteBuffer();
    if (!errorString().empty()) return false;
  }
  if (!repositionFile(offset, direction)) return false;
  const long mark = filePosition();
  if (!errorString().empty()) return false;
  setPosition(mark);
  return true;
}

bool RyxFileStream::readRequestIsValid(const void* bytes) {
  if (!bytes) {
    mutableErrorString() = u"Output Buffer is NULL."_uc;
    return false;
  }
  if (failIfDetached()) return false;
  if (mode() == RyxFileStreamModeWrite) {
    mutableErrorString() = u"File is not in Read or Read/Write Mode."_uc;
    return false;
  }
  return true;
}

// Serves small reads from the window. A longer one drains the window, reads whole multiples of the
// buffer size straight into the output, then refills the window and takes the rest from it. With a
// 4-byte buffer, size 20 and position 3, a read of 10 takes 1 byte from memory, 8 directly and 1
// from the new window starting at 12.
int RyxFileStream::readBytes(void* bytes, int count) {
  clearMessages();
  if (!readRequestIsValid(bytes) || count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(bytes);

  if (!_buffer) {
    // The fork read limits the count itself, and tells when the end has been reached.
    const int n = readFileBytes(out, count);
    setPosition(position() + n);
    return n;
  }
  count = static_cast<int>(std::max(0L, std::min<long>(count, size() - position())));
  // The comparison is strict: a read that takes the window's last byte goes on below, so the next
  // window is loaded at once.
  if (bufferPosition() + count < bufferActualDataSize()) {
    std::memcpy(out, _buffer + bufferPosition(), count);
    setPosition(position() + count);
    setBufferPosition(bufferPosition() + count);
    return count;
  }

  if (mode() == RyxFileStreamModeReadWrite) {
    // Changes must reach the file before the array is refilled. The flush also puts the mark back
    // at the window's end, where the reads below continue.
    flushWriteBuffer();
    if (!errorString().empty()) return 0;
  }
  int total = std::max(0, bufferActualDataSize() - bufferPosition());
  std::memcpy(out, _buffer + bufferPosition(), total);
  setPosition(position() + total);
  if (position() >= size()) {
    setBufferPosition(bufferActualDataSize());
    // The warning says that the end is reached, not that the read fell short; it is also set when
    // the last bytes were delivered in full.
    mutableWarningString() = u"No bytes left to read."_uc;
    return total;
  }

  int wanted = count - total;
  // Only whole multiples of the buffer size bypass the array, so the remainder is smaller than one
  // window.
  const int direct = wanted - wanted % bufferSize();
  if (direct > 0) {
    const int n = readFileBytes(out + total, direct);
    total += n;
    wanted -= n;
    setPosition(position() + n);
    if (!errorString().empty()) return total;
  }

  // The new window starts where the fork mark stands after the direct read, which need not be a
  // multiple of the buffer size.
  const long start = filePosition();
  if (!errorString().empty()) return total;
  const int loaded = readFileBytes(_buffer, bufferSize());
  setBufferStartFilePosition(start);
  setBufferActualDataSize(loaded);
  setBufferPosition(0);
  setBufferEndFilePosition(start + loaded);
  if (wanted <= 0 || !errorString().empty()) return total;

  // A file that shrank under the stream may hold fewer bytes than it said.
  const int rest = std::min(wanted, loaded);
  std::memcpy(out + total, _buffer, rest);
  setPosition(position() + rest);
  setBufferPosition(rest);
  return total + rest;
}

long RyxFileStream::readableInMemory(const unsigned char** bytes) {
  if (!_buffer || !attached() || mode() == RyxFileStreamModeWrite) return 0;
  // readBytes hands out a byte from memory while another one follows it in the buffer; the
  // buffer's last byte goes the long way, which refills the buffer.
  const long available =
      std::min<long>(bufferActualDataSize() - bufferPosition() - 1, size() - position());
  if (available <= 0) return 0;
  *bytes = _buffer + bufferPosition();
  return available;
}

// The count must not exceed what readableInMemory just returned; nothing is checked here, and both
// positions move together to stay in step.
void RyxFileStream::skipInMemory(long count) {
  setPosition(position() + count);
  setBufferPosition(bufferPosition() + static_cast<int>(count));
}

// Copies upcoming bytes without changing the position or the window. Bytes beyond the window are
// read from the fork directly into the output, after which the fork mark is put back.
int RyxFileStream::peekBytes(void* bytes, int count) {
  clearMessages();
  if (!readRequestIsValid(bytes) || count <= 0) return 0;
  count = static_cast<int>(std::min<long>(count, size() - position()));
  if (count <= 0) count = 0;
  auto* out = static_cast<unsigned char*>(bytes);

  if (!_buffer) {
    const long mark = filePosition();
    if (!errorString().empty()) return 0;
    const int n = readFileBytes(out, count);
    // A failed read returns before the mark is restored, because repositionFile would clear the
    // error.
    if (!errorString().empty()) return n;
    repositionFile(mark, RyxStreamDirectionFromStart);
    return n;
  }
  if (bufferPosition() + count < bufferActualDataSize()) {
    std::memcpy(out, _buffer + bufferPosition(), count);
    return count;
  }

  const int copied = std::max(0, bufferActualDataSize() - bufferPosition());
  std::memcpy(out, _buffer + bufferPosition(), copied);
  if (position() + copied >= size()) {
    mutableWarningString() = u"No bytes left to read."_uc;
    return copied;
  }
  // The mark stands at the window's end, so the fork read continues exactly where the copied bytes
  // stop.
  const long mark = filePosition();
  if (!errorString().empty()) return copied;
  const int n = readFileBytes(out + copied, count - copied);
  if (!errorString().empty()) return copied + n;
  repositionFile(mark, RyxStreamDirectionFromStart);
  return copied + n;
}

// Returns the number of bytes accepted, which may still be only in memory. A write stream queues
// them; a read/write stream changes its window and marks it dirty, or writes through when they do
// not fit.
int RyxFileStream::writeBytes(const void* bytes, int count) {
  clearMessages();
  if (!bytes) {
    mutableErrorString() = u"Input Buffer is NULL."_uc;
    return 0;
  }
  if (failIfDetached() || count <= 0) return 0;
  if (mode() == RyxFileStreamModeRead) {
    mutableErrorString() = u"File is not in Write or Read/Write Mode."_uc;
    return 0;
  }
  const auto* in = static_cast<const unsigned char*>(bytes);
  // Queued bytes count as written at once, so the size grows as soon as the position passes it.
  auto advance = [this](int taken) {
    setPosition(position() + taken);
    if (position() > size()) setSize(position());
    return taken;
  };

  if (mode() == RyxFileStreamModeWrite) {
    // The sum is made as a long, so a large count cannot overflow an int.
    if (_buffer && bufferPosition() + static_cast<long>(count) <= bufferSize()) {
      std::memcpy(_buffer + bufferPosition(), in, count);
      setBufferPosition(bufferPosition() + count);
      return advance(count);
    }
    // Older bytes have to reach the file before newer ones. With a buffer of 8 and 6 bytes queued,
    // a write of 5 sends the 6 out and then queues the 5.
    if (_buffer && bufferPosition() > 0) {
      const int queued = bufferPosition();
      writeFileBytes(_buffer, queued);
      if (!errorString().empty()) return 0;
      setBufferPosition(0);
    }
    if (_buffer && count <= bufferSize()) {
      std::memcpy(_buffer, in, count);
      setBufferPosition(count);
      return advance(count);
    }
    // A block larger than the whole buffer gains nothing from queueing and goes straight to the
    // fork.
    const int written = writeFileBytes(in, count);
    if (!errorString().empty()) return 0;
    return advance(written);
  }

  // Read/write.
  if (_buffer && bufferPosition() + static_cast<long>(count) <= bufferSize()) {
    std::memcpy(_buffer + bufferPosition(), in, count);
    setBufferPosition(bufferPosition() + count);
    // Writing past the loaded data lengthens the window, so a later flush covers the new bytes
    // too.
    if (bufferPosition() > bufferActualDataSize()) {
      setBufferActualDataSize(bufferPosition());
      setBufferEndFilePosition(bufferStartFilePosition() + bufferActualDataSize());
    }
    setBufferIsDirty(true);
    return advance(count);
  }
  // A write that does not fit the window goes to the file at the stream position, after the
  // window's own changes; the window is then loaded again where the position has moved.
  const long at = position();
  if (_buffer) {
    flushWriteBuffer();
    if (!errorString().empty()) return 0;
  }
  // The flush left the mark at the window's end, so it is moved back to the stream position before
  // writing.
  if (!repositionFile(at, RyxStreamDirectionFromStart)) return 0;
  const int written = writeFileBytes(in, count);
  if (!errorString().empty()) return 0;
  advance(written);
  if (_buffer) {
    const long windowStart = position() - position() % bufferSize();
    setSize(std::max(size(), fileSize()));
    if (!loadWindow(windowStart) && !warningString().empty()) clearMessages();
    setBufferPosition(static_cast<int>(position() - windowStart));
  }
  // The bytes are in the file by now, so the count is returned even if loading the window again
  // failed; that error stays in errorString.
  return written;
}

bool RyxFileStream::resize(long newSize, RyxStreamDirection direction) {
  clearMessages();
  if (failIfDetached()) return false;
  if (forkRefNum() == -1) {
    mutableErrorString() = u"File Fork is not open."_uc;
    return false;
  }
  if (mode() == RyxFileStreamModeRead) {
    mutableErrorString() = u"Can only set the File size in Write or Read/Write Mode."_uc;
    return false;
  }
  if (size() == newSize) return true;

  OSErr error = noErr;
  bool called = true;
  switch (direction) {
    case RyxStreamDirectionFromStart:
      error = FSSetForkSize(forkRefNum(), fsFromStart, std::max(newSize, 0L));
      break;
    case RyxStreamDirectionFromEnd:
      // Either sign shortens the fork: with size 100, both 30 and -30 leave 70 bytes.
      error = magnitude(newSize) >= size() ? FSSetForkSize(forkRefNum(), fsFromStart, 0)
                                           : FSSetForkSize(forkRefNum(), fsFromLEOF, -magnitude(newSize));
      break;
    case RyxStreamDirectionFromCurrent: {
      long sum;
      // The position is not negative, so the sum can only overflow upwards. The flag keeps a
      // wrapped, negative-looking sum from emptying the fork.
      const bool overflow = __builtin_add_overflow(position(), newSize, &sum);
      error = !overflow && sum <= 0 ? FSSetForkSize(forkRefNum(), fsFromStart, 0)
                                    : FSSetForkSize(forkRefNum(), fsFromMark, newSize);
      break;
    }
    default:
      called = false;
      break;
  }
  if (error) {
    mutableErrorString() = macError(u"Could not set File Size; MacError: ", error);
  } else if (called) {
    // The size is read back from the fork. This is done only on success, because fileSize() clears
    // the messages and would erase the error set above.
    const long fork = fileSize();
    if (errorString().empty()) setSize(fork);
  }
  if (position() > size()) setPosition(size());
  return !error && errorString().empty();
}

// Asks for the fork's own length, which leaves out bytes still waiting in the buffer; size()
// includes them.
long RyxFileStream::fileSize() {
  clearMessages();
  if (failIfDetached()) return 0;
  if (forkRefNum() == -1) {
    mutableErrorString() = u"File Fork is not open."_uc;
    return 0;
  }
  std::int64_t forkSize = 0;
  if (OSErr e = FSGetForkSize(forkRefNum(), &forkSize)) {
    mutableErrorString() = macError(u"Could not get File Size; MacError:", e);
    return 0;
  }
  return static_cast<long>(forkSize);
}

long RyxFileStream::filePosition() {
  clearMessages();
  if (failIfDetached()) return 0;
  if (forkRefNum() == -1) {
    mutableErrorString() = u"File Fork is not open."_uc;
    return 0;
  }
  std::int64_t mark = 0;
  if (OSErr e = FSGetForkPosition(forkRefNum(), &mark)) {
    mutableErrorString() = macError(u"Could not get File Pos; MacError:", e);
    return 0;
  }
  return static_cast<long>(mark);
}

// Moves the fork mark only. The stream position and the window are not adjusted, so the caller has
// to bring them in line. Targets past the end stop at the end, and an unknown direction succeeds
// without moving.
bool RyxFileStream::repositionFile(long offset, RyxStreamDirection direction) {
  clearMessages();
  if (failIfDetached()) return false;
  if (forkRefNum() == -1) {
    mutableErrorString() = u"File Fork is not open."_uc;
    return false;
  }
  OSErr error = noErr;
  switch (direction) {
    case RyxStreamDirectionFromStart:
      error = offset > size() ? FSSetForkPosition(forkRefNum(), fsFromLEOF, 0)
                              : FSSetForkPosition(forkRefNum(), fsFromStart, offset);
      break;
    case RyxStreamDirectionFromEnd:
      error = magnitude(offset) > size() ? FSSetForkPosition(forkRefNum(), fsFromStart, 0)
                                         : FSSetForkPosition(forkRefNum(), fsFromLEOF, -magnitude(offset));
      break;
    case RyxStreamDirectionFromCurrent: {
      const long mark = filePosition();
      if (!errorString().empty()) return false;
      long sum;
      // An overflowing sum is replaced by a value that selects the right limit below. With size
      // 100 and mark 90, an offset of 20 gives 110 and so goes to the end.
      if (__builtin_add_overflow(mark, offset, &sum)) sum = offset < 0 ? -1 : LONG_MAX;
      error = sum < 0         ? FSSetForkPosition(forkRefNum(), fsFromStart, 0)
              : sum > size()  ? FSSetForkPosition(forkRefNum(), fsFromLEOF, 0)
                              : FSSetForkPosition(forkRefNum(), fsFromMark, offset);
      break;
    }
    default:
      return true;
  }
  if (error) {
    mutableErrorString() = macError(u"Could not set File Pos; MacError: ", error);
    return false;
  }
  return true;
}

// Reads at the fork mark and advances it, leaving the stream position to the caller. Reaching the
// end is a warning with a result of 0, so callers that test errorString carry on.
int RyxFileStream::readFileBytes(void* bytes, int count) {
  clearMessages();
  if (failIfDetached()) return 0;
  if (forkRefNum() == -1) {
    mutableErrorString() = u"File Fork is not open."_uc;
    return 0;
  }
  if (mode() == RyxFileStreamModeWrite) {
    mutableErrorString() = u"File is not in Read or Read/Write Mode."_uc;
    return 0;
  }
  if (count <= 0) return 0;
  const long mark = filePosition();
  if (!errorString().empty()) return 0;
  if (mark >= size()) {
    mutableWarningString() = u"Already at end of file."_uc;
    return 0;
  }
  // The request is cut to what is left, since FSReadFork reports running into the end of the fork
  // as an error.
  count = static_cast<int>(std::min<long>(count, size() - mark));
  ByteCount actual = 0;
  if (OSErr e = FSReadFork(forkRefNum(), fsFromMark, 0, count, bytes, &actual)) {
    mutableErrorString() = macError(u"Could not read from file; MacError: ", e);
    return 0;
  }
  return static_cast<int>(actual);
}

// Writes at the fork mark and advances it; size and position are the caller's to update. On an
// error the result is 0, even if the system wrote part of the bytes.
int RyxFileStream::writeFileBytes(const void* bytes, int count) {
  clearMessages();
  if (failIfDetached()) return 0;
  if (forkRefNum() == -1) {
    mutableErrorString() = u"File Fork is not open."_uc;
    return 0;
  }
  if (mode() == RyxFileStreamModeRead) {
    mutableErrorString() = u"File is not in Write or Read/Write Mode."_uc;
    return 0;
  }
  if (count <= 0) return 0;
  ByteCount actual = 0;
  if (OSErr e = FSWriteFork(forkRefNum(), fsFromMark, 0, count, bytes, &actual)) {
    mutableErrorString() = macError(u"Could not write to file; MacError: ", e);
    return 0;
  }
  return static_cast<int>(actual);
}
