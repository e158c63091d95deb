/*
 * Keeps a string of bytes and the base stream's size and position in step. Peeking copies from the
 * position, reading is a peek that then moves on, and writing grows the string where needed before
 * it reports the new size. The in-memory pair lends a pointer and moves past what was used.
 */
#include "core/files/RyxByteStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

RyxByteStream::RyxByteStream(std::string bytes) : bytes_(std::move(bytes)) {
  setSize(static_cast<long>(bytes_.size()));
}

bool RyxByteStream::resize(long newSize, RyxStreamDirection direction) {
  // From the end of 10 bytes, -3 gives 7; a negative result becomes 0.
  const long size = std::max(0L, direction == RyxStreamDirectionFromEnd ? this->size() + newSize
                                 : direction == RyxStreamDirectionFromCurrent
                                     ? position() + newSize
                                     : newSize);
  bytes_.resize(static_cast<std::size_t>(size));
  return RyxStream::resize(size, RyxStreamDirectionFromStart);
}

int RyxByteStream::readBytes(void* bytes, int count) {
  const int copied = peekBytes(bytes, count);
  setPosition(position() + copied);
  return copied;
}

int RyxByteStream::peekBytes(void* bytes, int count) {
  clearMessages();
  if (!bytes || count <= 0) return 0;
  const long available = std::max(0L, size() - position());
  const int copied = static_cast<int>(std::min<long>(count, available));
  std::memcpy(bytes, bytes_.data() + position(), static_cast<std::size_t>(copied));
  // With 2 bytes left, a count of 2 or 5 warns and a count of 1 does not.
  if (copied == available) mutableWarningString() = u"No bytes left to read."_uc;
  return copied;
}

int RyxByteStream::writeBytes(const void* bytes, int count) {
  clearMessages();
  if (!bytes || count <= 0) return 0;
  const auto at = static_cast<std::size_t>(position());
  // A write of 5 at 8 grows 10 bytes to 13; one that ends inside keeps the length.
  if (bytes_.size() < at + static_cast<std::size_t>(count)) bytes_.resize(at + count);
  std::memcpy(bytes_.data() + at, bytes, static_cast<std::size_t>(count));
  setSize(static_cast<long>(bytes_.size()));
  setPosition(position() + count);
  return count;
}

long RyxByteStream::readableInMemory(const unsigned char** bytes) {
  // As a file stream does, the last byte goes through readBytes, which tells the end.
  const long available = size() - position() - 1;
  if (available <= 0) return 0;
  *bytes = reinterpret_cast<const unsigned char*>(bytes_.data()) + position();
  return available;
}

void RyxByteStream::skipInMemory(long count) { setPosition(position() + count); }
