/*
 * Replaces the process allocator and keeps a table of the live blocks that were requested from one
 * library's code. Watch finds that library's executable address range, and the allocation
 * functions compare their return address with it to decide whether to charge a block. Blocks leave
 * the table when they are freed, whichever module frees them, so LiveBytes and LiveBlocks give
 * what is still held. Nothing is charged until Watch has succeeded.
 */
#include "host/module_heap.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_MODULE_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if, because a preprocessor without __has_feature could not parse the call
// even behind a defined() check in the same condition.
#define QV_MODULE_HEAP 0
#endif
#endif
#ifndef QV_MODULE_HEAP
#define QV_MODULE_HEAP 1
#endif

#if QV_MODULE_HEAP
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {

// The watched code range, and an open-addressing table of the watched
// allocations (pointer -> size) guarded by a spin lock: other threads free
// memory too. Fixed storage: the table itself must not allocate.
std::atomic<uintptr_t> g_lo{0}, g_hi{0};
// A power of two, so that the probe can wrap with a mask: after 65535 comes 0.
constexpr size_t kSlots = 1 << 16;
struct Slot {
  uintptr_t ptr;  // 0 empty, 1 deleted
  size_t size;
};
Slot g_table[kSlots];
std::atomic<long> g_live_bytes{0}, g_live_blocks{0};
std::atomic<long> g_entries{0};
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct Guard {
  Guard() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Guard() { g_lock.clear(std::memory_order_release); }
};

// Drops the low four bits, which carry little information in aligned addresses, and keeps the top
// 16 bits of the product. The shift of 48 matches the 1 << 16 slots; change both together.
size_t Hash(uintptr_t p) { return (p >> 4) * 0x9E3779B97F4A7C15ull >> 48; }

bool Ours(const void* caller) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(caller);
  return a >= g_lo.load(std::memory_order_relaxed) && a < g_hi.load(std::memory_order_relaxed);
}

void Add(void* p, size_t n) {
  if (!p) return;
  Guard g;
  for (size_t i = Hash(reinterpret_cast<uintptr_t>(p)), k = 0; k < kSlots; ++k, i = (i + 1) & (kSlots - 1)) {
    // A deleted slot is reused like an empty one. With no free slot left, the loop ends and the
    // block goes uncharged.
    if (g_table[i].ptr <= 1) {
      g_table[i] = {reinterpret_cast<uintptr_t>(p), n};
      g_live_bytes += static_cast<long>(n);
      ++g_live_blocks;
      ++g_entries;
      return;
    }
  }
}

// Removes p when it is a watched allocation; answers its size (0: not one).
size_t Remove(void* p) {
  // Skips the lock while nothing is charged, which keeps ordinary frees cheap.
  if (!p || g_entries.load(std::memory_order_relaxed) == 0) return 0;
  Guard g;
  for (size_t i = Hash(reinterpret_cast<uintptr_t>(p)), k = 0; k < kSlots; ++k, i = (i + 1) & (kSlots - 1)) {
    if (g_table[i].ptr == 0) return 0;
    if (g_table[i].ptr == reinterpret_cast<uintptr_t>(p)) {
      const size_t n = g_table[i].size;
      // Marked deleted rather than empty: an empty slot ends a search, which would hide entries
      // that had probed past this one.
      g_table[i].ptr = 1;
      g_live_bytes -= static_cast<long>(n);
      --g_live_blocks;
      --g_entries;
      return n;
    }
  }
  return 0;
}

// The caller's address is passed in because a return address taken here would point into the
// wrapper instead of the code that asked for memory.
void* Allocate(size_t n, const void* caller) {
  void* p = __libc_malloc(n ? n : 1);
  if (Ours(caller)) Add(p, n);
  return p;
}

}  // namespace

namespace moduleheap {
bool Available() { return true; }
bool Watch(const char* name) {
  struct Find {
    const char* name;
    uintptr_t lo = UINTPTR_MAX, hi = 0;
  } find{name};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Find& f = *static_cast<Find*>(data);
        // Returning 0 moves on to the next object, and the 1 below stops at the first match.
        if (!info->dlpi_name || !std::strstr(info->dlpi_name, f.name)) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          // Only executable segments count, since return addresses lie in code. A base of 0x7000
          // with a segment at 0x1000 of size 0x500 gives the range 0x8000 up to, but not
          // including, 0x8500.
          if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
          const uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
          if (lo < f.lo) f.lo = lo;
          if (lo + ph.p_memsz > f.hi) f.hi = lo + ph.p_memsz;
        }
        return 1;
      },
      &find);
  // The earlier range stays in force when nothing matched.
  if (find.hi == 0) return false;
  g_lo = find.lo;
  g_hi = find.hi;
  return true;
}
long LiveBytes() { return g_live_bytes; }
long LiveBlocks() { return g_live_blocks; }
}  // namespace moduleheap

extern "C" {
void* malloc(size_t n) { return Allocate(n, __builtin_return_address(0)); }
void* calloc(size_t n, size_t m) {
  void* p = __libc_calloc(n, m);
  // If n * m overflows, calloc returns null, and Add ignores null.
  if (Ours(__builtin_return_address(0))) Add(p, n * m);
  return p;
}
void* realloc(void* p, size_t n) {
  // Taken out before the call, because once realloc releases the old address another thread may
  // receive it and enter it in the table.
  const size_t old = Remove(p);
  void* q = __libc_realloc(p, n);
  if (!q) {
    if (old) Add(p, old);  // p stays allocated
  } else if (old || Ours(__builtin_return_address(0))) {
    // A block that was already charged stays charged, at its new size, even when other code
    // resizes it.
    Add(q, n);
  }
  return q;
}
void free(void* p) {
  // Removed before the release, for the same reason as in realloc.
  Remove(p);
  __libc_free(p);
}
}

void* operator new(size_t n) {
  if (void* p = Allocate(n, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = Allocate(n, __builtin_return_address(0))) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n, __builtin_return_address(0)); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

#else

namespace moduleheap {
bool Available() { return false; }
bool Watch(const char*) { return false; }
long LiveBytes() { return 0; }
long LiveBlocks() { return 0; }
}  // namespace moduleheap

#endif
