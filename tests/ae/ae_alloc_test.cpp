// The per-frame AE path allocates nothing: every heap allocation of the
// process is counted while the fake host drives frames through the loaded
// rear AE library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "ae/ae_loop_host.h"

namespace {
unsigned long g_allocations;
bool g_counting;
}  // namespace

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
  return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, std::size_t n) {
  if (g_counting) ++g_allocations;
  return __libc_realloc(p, n);
}

#define AE_FN(name) lib.Get<decltype(name)>(#name)

TEST(AeAllocations, FramesAllocateNothing) {
  aehost::Library lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  aehost::GuardedBuffer work{aehost::kWorkSize};
  ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  // The scene's buffers are allocated before counting; the loop renders into them.
  fakehost::AeScene s(fakehost::AeScene::kBacklit, 2304 + 768, 2271, aehost::kDelay);
  s.Hold(2304);
  aehost::AeLoop loop(lib);
  // Every metering mode, then a stop, a pre-flash and the tele sensor at high
  // zoom, where the bright-object blend runs.
  for (int32_t mode = 0; mode <= 5; ++mode) {
    AE_FN(QvAE_MeteringMode_set)(mode, 0);
    g_counting = true;
    for (int f = 0; f < 10; ++f) loop.Frame(s);
    g_counting = false;
    EXPECT_EQ(g_allocations, 0u) << mode;
  }
  g_counting = true;
  AE_FN(QvAE_stop)();
  for (int f = 0; f < 5; ++f) loop.Frame(s);
  AE_FN(QvAE_start)();
  AE_FN(QvAeFlashState_Change)(kFlashSeqPreFlashStart);
  for (int f = 0; f < 5; ++f) loop.Frame(s);
  g_counting = false;
  EXPECT_EQ(g_allocations, 0u) << "stop and flash";
  AE_FN(QvAeCamera_Select)(1);
  AE_FN(QvAeResource_GetAeProperty)()->exposure.zoom = 3000;
  g_counting = true;
  for (int f = 0; f < 10; ++f) loop.Frame(s);
  g_counting = false;
  EXPECT_EQ(g_allocations, 0u) << "tele";
  AE_FN(QvAeResource_Destory)();
}
