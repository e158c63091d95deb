// Preloaded into ryx-host by the end-to-end tests (LD_PRELOAD): link(2) and linkat(2) fail with
// EPERM, as they do on a file system without hard links (FAT and exFAT volumes, some network
// shares), for every caller in the process.
#include <cerrno>

extern "C" int link(const char*, const char*) {
  errno = EPERM;
  return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int) {
  errno = EPERM;
  return -1;
}
