// What a library holds of the process between calls: live heap bytes and
// open file descriptors, compared before and after many cycles of a library.
#pragma once

#include <dirent.h>
#include <malloc.h>

#include <cstddef>

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace proccount {

// Bytes the allocator has handed out and not had back (the sanitizer's own
// count where its allocator replaces malloc).
inline size_t LiveHeapBytes() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

inline int OpenFds() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace proccount
