// Cycles of link, init, frames and deinit of the GPU library in one process,
// as a host opens and closes the camera all day: every cycle releases its
// OpenCL objects, its ion buffers and the ion device, and no file descriptor
// stays open. The process heap is not compared: it also holds the OpenCL
// runtime's own memory, which grows with every context and every enqueued
// command whatever the library does.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include "cl_counter.h"
#include "host/gpu_host.h"
#include "host/process_counts.h"
#include "opencl_device.h"

namespace {

TEST(GpuCycling, InitFrameDeinitCyclesHoldNothing) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  gpuhost::GpuHost host;
  ASSERT_TRUE(host.Open());
  host.RandomFrame(7);
  qvlog::StopCapture();
  const int buffers = qvion::LiveBuffers();
  const int fds = proccount::OpenFds();
  const int cycles = QV_GPU_CYCLES;  // a thousand; fewer under the sanitizers
  for (int i = 0; i < cycles; ++i) {
    ASSERT_EQ(host.Link(), 0);
    host.Init();
    ASSERT_EQ(host.table().ProcessStatus, kPafStatusOk) << "cycle " << i;
    host.Exec();
    host.Exec();
    ASSERT_EQ(host.table().ProcessStatus, kPafStatusOk) << "cycle " << i;
    host.Deinit();
    for (int k = 0; k < clcount::kKinds; ++k)
      ASSERT_EQ(clcount::Live(static_cast<clcount::Kind>(k)), 0) << "OpenCL object kind " << k << ", cycle " << i;
    ASSERT_EQ(qvion::LiveBuffers(), buffers) << "cycle " << i;
    ASSERT_EQ(qvion::OpenDevices(), 0) << "cycle " << i;
    ASSERT_EQ(proccount::OpenFds(), fds) << "cycle " << i;
  }
}

}  // namespace
