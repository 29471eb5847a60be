// Cycles of link, init, frames and deinit of the GPU library in one process,
// as a host opens and closes the camera all day: every cycle releases its
// OpenCL objects, its ion buffers and the ion device, no file descriptor
// stays open, and the heap the library allocated itself is back to what it
// held after the first cycle. The process heap as a whole also holds the
// OpenCL runtime's own memory; it is bounded per cycle where the sanitizers
// count it exactly and only reported elsewhere.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstdlib>

#include "cl_counter.h"
#include "host/gpu_host.h"
#include "host/module_heap.h"
#include "host/process_counts.h"
#include "opencl_device.h"

namespace {

TEST(GpuCycling, InitFrameDeinitCyclesHoldNothing) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  gpuhost::GpuHost host;
  ASSERT_TRUE(host.Open());
  const bool watched = moduleheap::Watch("libQvPdafm");
  ASSERT_TRUE(watched || !moduleheap::Available());
  long own = 0, running = 0;
  host.RandomFrame(7);
  qvlog::StopCapture();
  clcount::SetRecording(false);
  const int buffers = qvion::LiveBuffers();
  const int fds = proccount::OpenFds();
  long heap = 0;
  // A thousand; QV_GPU_CYCLES in the environment sets another count (for
  // heap profiling runs).
  const char* count = std::getenv("QV_GPU_CYCLES");
  const int cycles = count ? std::atoi(count) : QV_GPU_CYCLES;
  for (int i = 0; i < cycles; ++i) {
    ASSERT_EQ(host.Link(), 0);
    host.Init();
    ASSERT_EQ(host.table().ProcessStatus, kPafStatusOk) << "cycle " << i;
    host.Exec();
    host.Exec();
    ASSERT_EQ(host.table().ProcessStatus, kPafStatusOk) << "cycle " << i;
    if (i == 0) running = moduleheap::LiveBytes();
    ASSERT_TRUE(!watched || running > 0) << "the library's own allocations were not seen";
    ASSERT_EQ(moduleheap::LiveBytes(), running) << "bytes the library holds while initialised, cycle " << i;
    host.Deinit();
    for (int k = 0; k < clcount::kKinds; ++k)
      ASSERT_EQ(clcount::Live(static_cast<clcount::Kind>(k)), 0) << "OpenCL object kind " << k << ", cycle " << i;
    ASSERT_EQ(qvion::LiveBuffers(), buffers) << "cycle " << i;
    ASSERT_EQ(qvion::OpenDevices(), 0) << "cycle " << i;
    ASSERT_EQ(proccount::OpenFds(), fds) << "cycle " << i;
    if (i == 0) own = moduleheap::LiveBytes();
    ASSERT_EQ(moduleheap::LiveBytes(), own) << "bytes the library allocated, cycle " << i;
    if (i == 9) heap = static_cast<long>(proccount::LiveHeapBytes());
  }
  const long grown = static_cast<long>(proccount::LiveHeapBytes()) - heap;
  const double per_cycle = cycles > 10 ? double(grown) / (cycles - 10) : 0.0;
  if (watched)
    std::printf("library's own heap: %ld bytes while initialised, %ld after deinit, each cycle\n", running, own);
  std::printf("process heap after cycle 10: %+ld bytes at the end (%.0f a cycle, the runtime's)\n", grown, per_cycle);
  // The sanitizers count live bytes exactly: the runtime keeps about 32 bytes
  // a cycle (a bare loop of the same OpenCL calls keeps 32-64, for its
  // program builds), so a kilobyte a cycle means something else holds memory.
  // The glibc count moves by hundreds of KB either way and is not compared.
  if (__sanitizer_get_current_allocated_bytes && cycles > 10) EXPECT_LE(per_cycle, 1024.0);
  clcount::SetRecording(true);
}

}  // namespace
