// A thousand cycles of start-up, frames and shut-down of each library in one
// process, as a camera host opens and closes a camera all day: after the
// first cycles nothing more of the heap or of the file descriptors is held.
// (The GPU library's cycles, with its OpenCL objects and ion buffers, are in
// tests/gpu/gpu_cycling_test.cpp.)
#include <gtest/gtest.h>

#include "host/process_counts.h"
#include "library_drivers.h"

namespace {

constexpr int kCycles = 1000;
// Slack for the allocator's and the C library's own bookkeeping (buffers set
// up once, at the first log line or file of a kind); the smallest block a
// cycle could leak (16 bytes) shows as more than 15 KiB after the cycles.
constexpr long kHeapSlack = 4096;
constexpr int kWarmUp = 10;

template <typename D>
void ExpectNothingHeldAfterCycles() {
  D driver;
  auto cycle = [&] {
    driver.Start();
    for (int f = 0; f < 8; ++f) driver.Frame(f);
    driver.Stop();
  };
  for (int i = 0; i < kWarmUp; ++i) cycle();  // what a process sets up once (log sink, loader)
  const long heap = static_cast<long>(proccount::LiveHeapBytes());
  const int fds = proccount::OpenFds();
  for (int i = kWarmUp; i < kCycles; ++i) cycle();
  EXPECT_LE(static_cast<long>(proccount::LiveHeapBytes()) - heap, kHeapSlack);
  EXPECT_EQ(proccount::OpenFds(), fds);
  EXPECT_TRUE(driver.Check()) << "range check at line " << driver.FailedLine();
}

TEST(Cycling, RearAf) { ExpectNothingHeldAfterCycles<drivers::RearAf>(); }
TEST(Cycling, FrontAf) { ExpectNothingHeldAfterCycles<drivers::FrontAf>(); }
TEST(Cycling, RearAe) { ExpectNothingHeldAfterCycles<drivers::RearAe>(); }
TEST(Cycling, FrontAe) { ExpectNothingHeldAfterCycles<drivers::FrontAe>(); }

// The rear AE driver's range checks hold on scenes from dark to bright, so
// the whole of the host's program is crossed: below its first point, between
// its points (where Tv runs below the first point's) and above its last.
TEST(DriverRanges, RearAeFromDarkToBrightScenes) {
  for (int32_t ev : {-512, 512, 1024, 1536, 2560, 3584, 4608}) {
    drivers::RearAe driver(ev);
    driver.Start();
    for (int f = 0; f < 300; ++f) driver.Frame(f);
    driver.Stop();
    EXPECT_TRUE(driver.Check()) << "scene EV " << ev << ", range check at line " << driver.FailedLine();
  }
}

}  // namespace
