#include "mac/AccessControl.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace {

// The access list as the file system keeps it in an extended attribute: a little-endian
// header (the format's version) and then entries of a tag, permission bits and an id.
constexpr char kAccessListName[] = "system.posix_acl_access";
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kEntrySize = 8;
enum Tag : std::uint16_t {
  kOwner = 0x01,
  kUser = 0x02,
  kOwnGroup = 0x04,
  kGroup = 0x08,
  kMask = 0x10,
  kOthers = 0x20,
};
constexpr std::uint16_t kWrite = 2;
// The longest list the file systems keep, with room to spare.
constexpr std::size_t kMostBytes = 65536;

std::uint32_t little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Reads the attribute with `get` (size in, length or -1 with errno out) and answers its writers.
template <typename Get>
OSErr writersOf(Get get, AccessListWriters* writers) {
  if (!writers) return paramErr;
  *writers = AccessListWriters{};
  std::string bytes(256, '\0');
  ssize_t length;
  while ((length = get(bytes.data(), bytes.size())) < 0 && errno == ERANGE &&
         bytes.size() < kMostBytes)
    bytes.resize(bytes.size() * 4);
  if (length < 0) {
    // No list on the item, or a volume that keeps none.
    if (errno == ENODATA || errno == ENOTSUP) return noErr;
    return fileSystemErrorFromErrno(errno);
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = static_cast<std::size_t>(length);
  if (size < kHeaderSize || (size - kHeaderSize) % kEntrySize != 0 ||
      little(data, 4) != kVersion)
    return ioErr;
  bool maskWrites = true;
  bool ownGroupWrites = false;
  AccessListWriters found;
  for (std::size_t at = kHeaderSize; at < size; at += kEntrySize) {
    const auto tag = static_cast<std::uint16_t>(little(data + at, 2));
    const bool writes = (little(data + at + 2, 2) & kWrite) != 0;
    const std::uint32_t id = little(data + at + 4, 4);
    switch (tag) {
      case kUser:
        if (writes) found.users.push_back(static_cast<uid_t>(id));
        break;
      case kGroup:
        if (writes) found.groups.push_back(static_cast<gid_t>(id));
        break;
      case kOwnGroup: ownGroupWrites = writes; break;
      case kMask: maskWrites = writes; break;
      case kOwner:
      case kOthers: break;
      default: return ioErr;
    }
  }
  // A list of the owner's, the group's and the others' entries alone only repeats the mode.
  found.listed = true;
  found.groupMayWrite = ownGroupWrites && maskWrites;
  if (!maskWrites) {
    found.users.clear();
    found.groups.clear();
  }
  *writers = std::move(found);
  return noErr;
}

}  // namespace

OSErr accessListWritersOf(const char* path, AccessListWriters* writers) {
  if (!path || path[0] != '/') return paramErr;
  const std::string onDisk = fileSystemHostPathForTesting(path);
  return writersOf(
      [&](char* bytes, std::size_t size) {
        return ::getxattr(onDisk.c_str(), kAccessListName, bytes, size);
      },
      writers);
}

OSErr accessListWritersAt(int fd, AccessListWriters* writers) {
  if (fd < 0) return paramErr;
  return writersOf(
      [&](char* bytes, std::size_t size) {
        return ::fgetxattr(fd, kAccessListName, bytes, size);
      },
      writers);
}
