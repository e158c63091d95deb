// RyxByteStream: a stream over bytes held in memory, for text that is read from or written to
// a file by other means than a file stream (a file opened by descriptor, say): the line
// functions of StringListFile.h turn it into lines and back exactly as they do a file's.
//
// Usage:
//   RyxByteStream stream(bytes);
//   ucstring error = stringlistLoadFromStream(&lines, &stream, false, false, characterSet);
#pragma once

#include <string>

#include "core/files/RyxStream.h"

class RyxByteStream final : public RyxStream {
 public:
  RyxByteStream() = default;
  explicit RyxByteStream(std::string bytes);

  // Everything written so far, or given at the start.
  const std::string& bytes() const { return bytes_; }

  bool resize(long newSize, RyxStreamDirection direction) override;
  // Reading up to the end leaves the warning "No bytes left to read.", as a file stream does.
  int readBytes(void* bytes, int count) override;
  int peekBytes(void* bytes, int count) override;
  // Writes at the position, over what is there and past the end.
  int writeBytes(const void* bytes, int count) override;

 protected:
  long readableInMemory(const unsigned char** bytes) override;
  void skipInMemory(long count) override;

 private:
  std::string bytes_;
};
