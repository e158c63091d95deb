// RyxFileStream: a RyxStream over one fork of a file.
//
// A stream is attached to a file for reading, for writing or for both. With a buffer size
// above 0 a read stream holds one window of the file in memory and serves its byte reads
// from it, and a write stream queues written bytes and hands them to the file when the queue
// would overflow, when the stream is repositioned and when it is detached; with buffer size
// 0 every byte operation goes straight to the fork.
//
// The stream's size and position always count the bytes the buffer holds. A save that must
// know its bytes reached the file calls flushWriteBuffer and checks errorString before the
// stream is detached or destroyed: detaching reports nothing.
#pragma once

#include "core/files/RyxFileRef.h"
#include "core/files/RyxStream.h"
#include "mac/Forks.h"

enum RyxFileStreamMode : int {
  RyxFileStreamModeRead = 0,
  RyxFileStreamModeWrite = 1,
  RyxFileStreamModeReadWrite = 2,
};

class RyxFileStream final : public RyxStream {
 public:
  // Fork selectors of attachToFile; any other text names a named fork.
  static constexpr char16_t kDataFork[] = u"RyxFileStreamDataFork";
  static constexpr char16_t kResourceFork[] = u"RyxFileStreamResourceFork";

  explicit RyxFileStream(int bufferSize);
  ~RyxFileStream() override;

  bool resize(long newSize, RyxStreamDirection direction) override;
  bool reposition(long offset, RyxStreamDirection direction) override;
  int readBytes(void* bytes, int count) override;
  int peekBytes(void* bytes, int count) override;
  int writeBytes(const void* bytes, int count) override;

  virtual void setForkRefNum(int forkRefNum) { _forkRefNum = forkRefNum; }
  virtual int forkRefNum() const { return _forkRefNum; }
  virtual RyxFileRef& mutablePath() { return _path; }
  virtual const RyxFileRef& path() const { return _path; }
  virtual void setBufferIsDirty(bool dirty) { _bufferIsDirty = dirty; }
  virtual bool bufferIsDirty() const { return _bufferIsDirty; }
  virtual void setBufferPosition(int position) { _bufferPosition = position; }
  virtual int bufferPosition() const { return _bufferPosition; }
  virtual void setBufferActualDataSize(int size) { _bufferActualDataSize = size; }
  virtual int bufferActualDataSize() const { return _bufferActualDataSize; }
  virtual void setBufferStartFilePosition(long position) { _bufferStartFilePosition = position; }
  virtual long bufferStartFilePosition() const { return _bufferStartFilePosition; }
  virtual void setBufferEndFilePosition(long position) { _bufferEndFilePosition = position; }
  virtual long bufferEndFilePosition() const { return _bufferEndFilePosition; }
  virtual void setMode(RyxFileStreamMode mode) { _mode = mode; }
  virtual RyxFileStreamMode mode() const { return _mode; }
  virtual void setAttached(bool attached) { _attached = attached; }
  virtual bool attached() const { return _attached; }
  virtual void setBufferSize(int size) { _bufferSize = size; }
  virtual int bufferSize() const { return _bufferSize; }
  // Takes the array over, releasing the one held before.
  virtual void setBuffer(unsigned char* buffer);
  // The buffer, made on first use (a read stream loads its first window into it); null for
  // an unbuffered stream and when it cannot be made.
  virtual unsigned char* buffer();

  // Opens the fork (`forkSelector` null: the data fork) and attaches the stream at position 0.
  // A missing file fails for reading and is created for writing.
  bool attachToFile(const RyxFileRef& file, RyxFileStreamMode mode, const ucstring* forkSelector);
  // Writes out the buffer, closes the fork and resets the stream; reports nothing.
  void detachFromFile();
  // Hands the bytes the buffer holds for writing to the file; a failure is left in errorString.
  void flushWriteBuffer();

  // Unbuffered fork primitives.
  long fileSize();
  long filePosition();
  bool repositionFile(long offset, RyxStreamDirection direction);
  int readFileBytes(void* bytes, int count);
  int writeFileBytes(const void* bytes, int count);

 protected:
  long readableInMemory(const unsigned char** bytes) override;
  void skipInMemory(long count) override;

 private:
  void reset();
  void closeFork();
  bool failIfDetached();
  bool readRequestIsValid(const void* bytes);
  bool loadWindow(long start);

  int _forkRefNum = -1;
  RyxFileRef _path;
  bool _bufferIsDirty = false;
  int _bufferPosition = 0;
  int _bufferActualDataSize = 0;
  long _bufferStartFilePosition = 0;
  long _bufferEndFilePosition = 0;
  RyxFileStreamMode _mode = RyxFileStreamModeRead;
  bool _attached = false;
  int _bufferSize = 0;
  unsigned char* _buffer = nullptr;
};
