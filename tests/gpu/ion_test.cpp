// Ion buffers of the GPU library over the platform's ion stand-in.
#include <gtest/gtest.h>
#include <ion/test_hooks.h>
#include <qvlog/capture.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "gpu_ion.h"

namespace {

using gpu_ion_internal::AllocationCount;
using gpu_ion_internal::DeviceOpen;

bool Logged(const std::string& part) {
  for (const auto& l : qvlog::Lines())
    if (l.tag == "PAF_GPU" && l.priority == 6 && l.text.find(part) != std::string::npos) return true;
  return false;
}

TEST(GpuIon, ZeroOrNegativeSizeOpensNothing) {
  for (int size : {0, -5}) {
    gpu_ion_mem_info m = gpu_ion_alloc(size, 1);
    EXPECT_EQ(m.len, 0u);
    EXPECT_EQ(m.host_ptr, nullptr);
    EXPECT_EQ(m.fd, -1);
    EXPECT_FALSE(DeviceOpen());
    EXPECT_EQ(qvion::OpenDevices(), 0);
  }
}

TEST(GpuIon, DeviceClosesWithTheLastBuffer) {
  gpu_ion_mem_info a = gpu_ion_alloc(3592, 1);
  gpu_ion_mem_info b = gpu_ion_alloc(100, 1);
  ASSERT_NE(a.host_ptr, nullptr);
  ASSERT_NE(b.host_ptr, nullptr);
  EXPECT_EQ(a.len, 3592u);
  std::memset(a.host_ptr, 0x5a, 3592);  // the mapping is writable
  EXPECT_EQ(qvion::LiveBuffers(), 2);
  EXPECT_EQ(AllocationCount(), 2);

  gpu_ion_free(&a);
  EXPECT_EQ(a.host_ptr, nullptr);
  EXPECT_EQ(a.fd, -1);
  EXPECT_TRUE(DeviceOpen());
  EXPECT_EQ(qvion::OpenDevices(), 1);

  gpu_ion_free(&b);
  EXPECT_FALSE(DeviceOpen());
  EXPECT_EQ(qvion::OpenDevices(), 0);
  EXPECT_EQ(qvion::LiveBuffers(), 0);
  EXPECT_EQ(AllocationCount(), 0);

  // A later allocation opens the device again.
  gpu_ion_mem_info c = gpu_ion_alloc(16, 1);
  EXPECT_TRUE(DeviceOpen());
  gpu_ion_free(&c);
  EXPECT_FALSE(DeviceOpen());
}

TEST(GpuIon, FreeingAnUnmappedDescriptorChangesNothing) {
  gpu_ion_mem_info a = gpu_ion_alloc(64, 1);
  gpu_ion_mem_info none{64, nullptr, a.fd, 0};
  gpu_ion_free(&none);
  gpu_ion_free(nullptr);
  EXPECT_EQ(AllocationCount(), 1);
  EXPECT_EQ(qvion::LiveBuffers(), 1);
  gpu_ion_free(&a);
}

// Every failed allocation leaves no descriptor, no buffer and no open device.
TEST(GpuIon, FailedAllocationLeavesNothingOpen) {
  struct Case {
    const char* name;
    void (*arm)();
    const char* op;
  } cases[] = {
      {"open", [] { qvion::FailNextOpens(1); }, "ion_open"},
      {"alloc", [] { qvion::FailNextAllocs(1); }, "ion_alloc_fd"},
      {"map", [] { qvion::UnmappableNextAllocs(1); }, "mmap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvlog::StartCapture();
    c.arm();
    gpu_ion_mem_info m = gpu_ion_alloc(3592, 1);
    EXPECT_EQ(m.host_ptr, nullptr);
    EXPECT_EQ(m.fd, -1);
    EXPECT_TRUE(Logged(std::string(", ") + c.op + ", failed ("));
    EXPECT_FALSE(DeviceOpen());
    EXPECT_EQ(qvion::OpenDevices(), 0);
    EXPECT_EQ(qvion::LiveBuffers(), 0);
    EXPECT_EQ(AllocationCount(), 0);
    qvion::ClearFaults();
  }
}

// A failure while another buffer is live keeps the device for that buffer.
TEST(GpuIon, FailedMappingKeepsTheDeviceOfLiveBuffers) {
  gpu_ion_mem_info a = gpu_ion_alloc(64, 1);
  qvion::UnmappableNextAllocs(1);
  gpu_ion_mem_info b = gpu_ion_alloc(64, 1);
  EXPECT_EQ(b.host_ptr, nullptr);
  EXPECT_EQ(AllocationCount(), 1);
  EXPECT_TRUE(DeviceOpen());
  EXPECT_EQ(qvion::LiveBuffers(), 1);
  gpu_ion_free(&a);
  EXPECT_FALSE(DeviceOpen());
}

TEST(GpuIon, FlushLogsOnlyForABufferWithoutDescriptor) {
  gpu_ion_mem_info a = gpu_ion_alloc(64, 1);
  qvlog::StartCapture();
  gpu_ion_flush(&a);
  gpu_ion_sync(&a);
  gpu_ion_flush(nullptr);
  EXPECT_TRUE(qvlog::Lines().empty());
  gpu_ion_mem_info none{64, nullptr, -1, 0};
  gpu_ion_flush(&none);
  EXPECT_TRUE(Logged("gpu_ion_flush: DMA_BUF_IOCTL_SYNC failed with error - "));
  gpu_ion_free(&a);
}

TEST(GpuIon, TickCounterCountsNanoseconds) {
  EXPECT_EQ(getTickFrequency(), 1e9);
  int64_t t0 = getTickCount();
  timespec ts{0, 20 * 1000 * 1000};
  nanosleep(&ts, nullptr);
  double seconds = static_cast<double>(getTickCount() - t0) / getTickFrequency();
  EXPECT_GE(seconds, 0.02);
  EXPECT_LT(seconds, 5.0);
}

TEST(GpuIon, FileHelpersRoundTrip) {
  std::string dir = testing::TempDir();
  const unsigned char data[5] = {1, 2, 3, 0, 255};
  gpu_save_file(data, sizeof data, "%s/gpu_file_%d.bin", dir.c_str(), 7);
  size_t size = 0;
  unsigned char* back = gpu_load_file(&size, "%s/gpu_file_%d.bin", dir.c_str(), 7);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(size, sizeof data);
  EXPECT_EQ(std::memcmp(back, data, size), 0);
  delete[] back;

  qvlog::StartCapture();
  EXPECT_EQ(gpu_load_file(&size, "%s/missing.bin", dir.c_str()), nullptr);
  EXPECT_TRUE(Logged("cannot open \""));
  EXPECT_NE(std::string(gpu_get_work_directory()), "");
}

}  // namespace

namespace {

// A directory opens like a file but has no size to read: refused with the
// open message (it used to end the process with an uncaught allocation
// failure; each case runs in a process of its own).
TEST(GpuIon, LoadingADirectoryIsRefused) {
  const std::string dir = testing::TempDir();
  qvlog::StartCapture();
  size_t size = 7;
  EXPECT_EQ(gpu_load_file(&size, "%s", dir.c_str()), nullptr);
  EXPECT_EQ(size, 7u);
  EXPECT_TRUE(Logged("cannot open \""));
}

// A host receives buffers as duplicated descriptors: the same buffer for the
// cache operations as the descriptor it was allocated under.
TEST(GpuIon, DuplicatedDescriptorIsTheSameBuffer) {
  gpu_ion_mem_info a = gpu_ion_alloc(64, 1);
  ASSERT_GE(a.fd, 0);
  gpu_ion_mem_info copy = a;
  copy.fd = dup(a.fd);
  ASSERT_GE(copy.fd, 0);
  EXPECT_EQ(qvion::LiveBuffers(), 1);
  qvlog::StartCapture();
  gpu_ion_flush(&copy);
  gpu_ion_sync(&copy);
  EXPECT_TRUE(qvlog::Lines().empty());
  close(copy.fd);
  gpu_ion_free(&a);
  EXPECT_EQ(qvion::LiveBuffers(), 0);
}

// A failing close of the ion device is reported by the function that closes
// it.
TEST(GpuIon, DeviceCloseFailureIsLoggedByTheFree) {
  gpu_ion_mem_info a = gpu_ion_alloc(64, 1);
  ASSERT_NE(a.host_ptr, nullptr);
  qvion::FailNextCloses(1);
  qvlog::StartCapture();
  gpu_ion_free(&a);
  ASSERT_EQ(qvlog::Lines().size(), 1u);
  EXPECT_EQ(qvlog::Lines()[0].text.rfind("gpu_ion_free, ", 0), 0u) << qvlog::Lines()[0].text;
  EXPECT_NE(qvlog::Lines()[0].text.find(", ion_close__main_ion_fd, failed ("), std::string::npos);
  EXPECT_FALSE(DeviceOpen());
  EXPECT_EQ(qvion::OpenDevices(), 0);
}

}  // namespace
