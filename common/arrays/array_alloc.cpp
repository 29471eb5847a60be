/*
 * Wraps malloc, calloc and free behind one countdown that can force allocations to fail.
 */
#include "array_alloc.h"

#include <cstdlib>

namespace qv_arrays {
namespace {
// Process-wide and unsynchronized; once it reaches 0, every later request fails until it is set
// again.
int g_fail_after = -1;
}  // namespace

void FailAllocationAfter(int n) { g_fail_after = n; }

void* Allocate(size_t bytes, bool zero) {
  if (g_fail_after == 0) return nullptr;
  if (g_fail_after > 0) --g_fail_after;
  if (bytes == 0) bytes = 1;  // a valid, empty table
  return zero ? std::calloc(1, bytes) : std::malloc(bytes);
}

void Release(void* p) { std::free(p); }

}  // namespace qv_arrays
