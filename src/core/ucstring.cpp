/*
 * Compares unichar sequences by unit value and measures zero-terminated ones; neither function
 * accepts null where it reads.
 */
#include "core/ucstring.h"

int ucmemcmp(const unichar* a, const unichar* b, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

std::size_t uclen(const unichar* s) noexcept {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}
