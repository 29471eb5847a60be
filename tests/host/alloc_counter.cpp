/*
 * Replaces malloc, calloc, realloc and the basic operator new and delete for the whole process,
 * passing requests on to glibc's __libc_ entry points so that a replacement does not call itself.
 */
#include "host/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
unsigned long g_allocations;
bool g_counting;
unsigned long g_failing_calloc;
unsigned long g_calloc_fail_at;  // counts down to the failing calloc
}  // namespace

namespace allocs {
void Start() {
  g_allocations = 0;
  g_counting = true;
}
unsigned long Stop() {
  g_counting = false;
  return g_allocations;
}
void FailCalloc(unsigned long bytes) { g_failing_calloc = bytes; }
void FailCallocAt(unsigned long n) { g_calloc_fail_at = n; }
}  // namespace allocs

void* operator new(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* malloc(std::size_t n) {
  if (g_counting) ++g_allocations;
  return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t m) {
  if (g_counting) ++g_allocations;
  if (g_failing_calloc != 0 && n * m == g_failing_calloc) return nullptr;
  // The countdown rests at 0, which also means off, so one setting fails one calloc: with 2, the
  // first call leaves 1 and succeeds, the second reaches 0 and returns null, and later ones pass.
  if (g_calloc_fail_at != 0 && --g_calloc_fail_at == 0) return nullptr;
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, std::size_t n) {
  if (g_counting) ++g_allocations;
  return __libc_realloc(p, n);
}
