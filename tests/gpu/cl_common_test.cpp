// The OpenCL runtime wrapper on this machine's OpenCL device.
#include <gtest/gtest.h>
#include <qvlog/capture.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cl_common.h"
#include "opencl_device.h"

namespace {

// Exposes the recorded kernel events.
struct Probe : clCommon {
  Probe() : clCommon(CL_DEVICE_TYPE_GPU) {}
  // Events are indexed in launch order, so index 0 is the first kernel run.
  const char* event_name(int i) const { return events_[i].name; }
  cl_event event(int i) const { return events_[i].event; }
};

TEST(ClCommon, ErrorNames) {
  // Covers both ends of the two named ranges and the gap between them. A code without a name has
  // to give an empty string, not null, because EXPECT_STREQ tells the two apart.
  struct Case {
    cl_int code;
    const char* name;
  } cases[] = {{-1, "CL_DEVICE_NOT_FOUND"},
               {-5, "CL_OUT_OF_RESOURCES"},
               {-19, "CL_KERNEL_ARG_INFO_NOT_AVAILABLE"},
               {-20, ""},
               {-25, ""},
               {-30, "CL_INVALID_VALUE"},
               {-48, "CL_INVALID_KERNEL"},
               {-70, "CL_INVALID_DEVICE_QUEUE"},
               {-71, ""},
               {0, ""},
               {3, ""}};
  for (const Case& c : cases) EXPECT_STREQ(clCommon::error_get_string(c.code), c.name) << c.code;
}

TEST(ClCommon, IntegerHelpers) {
  // 10 / 4 rounds up to 3, so the ceiling is 3 * 4 = 12 and the floor is 2 * 4 = 8. An exact
  // multiple such as 8 must not be rounded up further.
  EXPECT_EQ(clCommon::math_divup(10, 4), 3);
  EXPECT_EQ(clCommon::math_ceiling(10, 4), 12);
  EXPECT_EQ(clCommon::math_floor(10, 4), 8);
  EXPECT_EQ(clCommon::math_divup(8, 4), 2);
}

TEST(ClCommon, OptionsBecomeDefines) {
  char out[256] = "";
  // Only the -D options come out as lines, with the equals sign turned into a space. The other
  // options are dropped and an extra newline ends the block.
  clCommon::program_convert_option_to_define(
      "-cl-std=CL2.0 -g -D BINNING_DEFAULT_VECTOR_SIZE=4 -D K0_1_B0=-426 ", out, sizeof out);
  EXPECT_STREQ(out, "#define BINNING_DEFAULT_VECTOR_SIZE 4\n#define K0_1_B0 -426\n\n");
  char tiny[12] = "";
  clCommon::program_convert_option_to_define("-D LONG_NAME_HERE=1", tiny, sizeof tiny);
  // The define does not fit in 12 bytes, so it is cut to 11 characters plus the terminator.
  EXPECT_EQ(std::strlen(tiny), sizeof tiny - 1);
}

// With no kernel directory, names are relative to the working directory and
// never become paths under the filesystem root.
TEST(ClCommon, KernelFilesAreReadFromTheWorkingDirectory) {
  std::string dir = testing::TempDir() + "/kernels_cwd";
  mkdir(dir.c_str(), 0755);
  // The working directory belongs to the whole process, and it stays changed after this test ends.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  FILE* f = std::fopen("k.cl", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("kernel void k() {}", f);
  std::fclose(f);
  size_t size = 0;
  char* text = clCommon::program_load_code("k.cl", &size);
  ASSERT_NE(text, nullptr);
  // The reported size leaves out the terminator that the string comparison below relies on.
  EXPECT_EQ(size, 18u);
  EXPECT_STREQ(text, "kernel void k() {}");
  // The loaded text is an array owned by the caller.
  delete[] text;
  qvlog::StartCapture();
  // Joining an empty directory and this name with a slash would give an absolute path that exists
  // on common Linux systems. The relative name does not exist in the test directory, so the load
  // has to fail.
  EXPECT_EQ(clCommon::program_load_code("etc/passwd", &size), nullptr);
  ASSERT_FALSE(qvlog::Lines().empty());
  EXPECT_EQ(qvlog::Lines().back().text, "File Open Error!! etc/passwd");
  // A directory opens but is not a file to read.
  EXPECT_EQ(clCommon::program_load_code(".", &size), nullptr);
  EXPECT_EQ(qvlog::Lines().back().text, "File Open Error!! .");
}

TEST(ClCommon, ObjectsShareOneDeviceUntilTheLastIsGone) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  // Plain pointers let the test end each lifetime at a chosen point and look at the shared static
  // state in between.
  auto* first = new clCommon(CL_DEVICE_TYPE_GPU);
  ASSERT_NE(clCommon::context(), nullptr) << "the CPU device stands in for a GPU";
  cl_context context = clCommon::context();
  auto* second = new clCommon(CL_DEVICE_TYPE_GPU);
  EXPECT_EQ(clCommon::context(), context);
  // An exact count, so no other clCommon object may be alive while this test runs.
  EXPECT_EQ(clCommon::ref_count(), 2);
  delete first;
  EXPECT_EQ(clCommon::context(), context);
  EXPECT_NE(clCommon::queue(), nullptr);
  delete second;
  EXPECT_EQ(clCommon::ref_count(), 0);
  EXPECT_EQ(clCommon::context(), nullptr);
  EXPECT_EQ(clCommon::queue(), nullptr);
  EXPECT_EQ(clCommon::device(), nullptr);
  // Once the count has fallen to zero, a new object has to set up the device again instead of
  // finding the cleared handles.
  clCommon again(CL_DEVICE_TYPE_GPU);
  EXPECT_NE(clCommon::context(), nullptr);
}

TEST(ClCommon, DeviceQueueOnlyFromOpenClC20) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  clCommon cl(CL_DEVICE_TYPE_GPU);
  double version = clCommon::get_opencl_version();
  EXPECT_GE(version, 1.2);
  EXPECT_EQ(clCommon::device_queue() != nullptr, version >= 2.0);
  // Without the Qualcomm extensions buffers over ion descriptors are plain
  // host-pointer buffers.
  if (!clCommon::ion_host_ptr_supported()) SUCCEED();
}

TEST(ClCommon, BufferSlotsAreReusedOnlyAfterRelease) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  clCommon cl(CL_DEVICE_TYPE_GPU);
  // One kernel slot and three buffer slots, so buffer indices 0 to 2 are valid and both 3 and -1
  // are refused below.
  cl.mem_alloc_kernels_and_buffers(1, 3);
  EXPECT_TRUE(cl.buffer_create(0, 64, nullptr));
  qvlog::StartCapture();
  // An occupied slot is refused without a log line, and the buffer it holds keeps its size of 64.
  EXPECT_FALSE(cl.buffer_create(0, 64, nullptr));
  EXPECT_TRUE(qvlog::Lines().empty());
  EXPECT_FALSE(cl.buffer_create(3, 64, nullptr));
  EXPECT_FALSE(cl.buffer_create(-1, 64, nullptr));
  EXPECT_EQ(cl.buffer_get_size(0), 64u);
  cl.buffer_release(0);
  EXPECT_EQ(cl.buffer_get(0), nullptr);
  EXPECT_EQ(cl.buffer_get_size(0), 0u);
  EXPECT_TRUE(cl.buffer_create(0, 64, nullptr));
  // The cast selects the overload that takes a descriptor, which has to refuse a null one.
  EXPECT_FALSE(cl.buffer_create(1, static_cast<const gpu_ion_mem_info*>(nullptr)));
  // A descriptor length of 2^32 or more does not become a buffer of its low
  // 32 bits.
  std::vector<unsigned char> host(128);
  // Cut to 32 bits, the first length would be 100, which fits the 128 host bytes and would look
  // valid. The second would be 0.
  for (uint64_t len : {(uint64_t{1} << 32) + 100, uint64_t{1} << 32}) {
    qvlog::StartCapture();
    gpu_ion_mem_info big{len, host.data(), -1, 0};
    EXPECT_FALSE(cl.buffer_create(1, &big)) << len;
    // A refused creation leaves the slot empty.
    EXPECT_EQ(cl.buffer_get(1), nullptr);
    EXPECT_FALSE(qvlog::Lines().empty());
  }
}

// Buffers over caller memory (an ion descriptor without the ion extension,
// or with no descriptor) are read and written by kernels in place.
TEST(ClCommon, KernelsReadAndWriteHostPointerBuffers) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  Probe cl;
  cl.mem_alloc_kernels_and_buffers(2, 2);
  const char* source =
      "kernel void add_one(global const int* a, global int* b) {"
      "  size_t i = get_global_id(0); b[i] = a[i] + 1; }";
  cl_program program = cl.program_create_with_source(nullptr, source, "");
  ASSERT_NE(program, nullptr);
  ASSERT_NE(cl.kernel_create(0, "add_one", program), nullptr);
  EXPECT_STREQ(cl.kernel_get_name(0), "add_one");

  constexpr int kN = 256;
  gpu_ion_mem_info in = gpu_ion_alloc(kN * 4, 1);
  ASSERT_NE(in.host_ptr, nullptr);
  std::vector<int> out(kN, 0);
  // The input is written before a buffer is made over it, since OpenCL may cache host memory once
  // a buffer uses it.
  for (int i = 0; i < kN; ++i) static_cast<int*>(in.host_ptr)[i] = i * 3;
  ASSERT_TRUE(cl.buffer_create(0, &in));
  gpu_ion_mem_info plain{kN * 4, out.data(), -1, 0};
  ASSERT_TRUE(cl.buffer_create(1, &plain));

  cl_kernel k = cl.kernel_get(0);
  // clSetKernelArg reads the handle through a pointer, so it is given the address of the stored
  // cl_mem and the size of a handle, not of the data.
  ASSERT_EQ(clSetKernelArg(k, 0, sizeof(cl_mem), cl.buffer_get_pointer(0)), CL_SUCCESS);
  ASSERT_EQ(clSetKernelArg(k, 1, sizeof(cl_mem), cl.buffer_get_pointer(1)), CL_SUCCESS);
  size_t global = kN;
  // Without a name the event is recorded as default_kernel; with one, as below, the name gets the
  // suffix _kernel.
  ASSERT_TRUE(cl.kernel_run(clCommon::queue(), k, nullptr, 1, nullptr, &global, nullptr, false));
  EXPECT_STREQ(cl.event_name(0), "default_kernel");
  // The second run reads the same untouched input, so the results stay at i * 3 + 1 instead of
  // growing by another 1. For i = 2 that is 7.
  ASSERT_TRUE(cl.kernel_run(clCommon::queue(), k, "add_one", 1, nullptr, &global, nullptr, false));
  EXPECT_STREQ(cl.event_name(1), "add_one_kernel");
  EXPECT_EQ(cl.event_count(), 2);
  EXPECT_EQ(cl.kernel_finish(0), CL_SUCCESS);
  std::vector<int> back(kN, -1);
  // The zeros ask for the whole buffer, all 256 integers. The -1 filled in beforehand cannot be a
  // correct result, so an element that was not copied would show.
  ASSERT_TRUE(cl.buffer_read(1, back.data(), 0, 0, 0, true));
  for (int i = 0; i < kN; ++i) ASSERT_EQ(back[i], i * 3 + 1) << i;
  cl.kernel_flush_event_profiling_info();
  // Flushing drops the recorded events and sets the count back to zero.
  EXPECT_EQ(cl.event(0), nullptr);
  EXPECT_EQ(cl.event_count(), 0);

  // The buffers lie over the ion memory and the vector, so they are released before that memory is
  // freed.
  cl.mem_free_kernels_and_buffers();
  clReleaseProgram(program);
  gpu_ion_free(&in);
}

TEST(ClCommon, FillClearAndCopy) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  clCommon cl(CL_DEVICE_TYPE_GPU);
  cl.mem_alloc_kernels_and_buffers(0, 2);
  ASSERT_TRUE(cl.buffer_create(0, 16, nullptr));
  ASSERT_TRUE(cl.buffer_create(1, 8, nullptr));
  // Four bytes that all differ, so a wrong byte order or a shifted copy would show.
  const uint32_t pattern = 0x01020304;
  EXPECT_TRUE(cl.buffer_fill(0, &pattern, sizeof pattern));
  EXPECT_TRUE(cl.buffer_clear(1));
  EXPECT_TRUE(cl.buffer_copy(0, 1, 4, -1, true));  // bytes 4..7 of the smaller buffer
  // Starts from values that neither the clear nor the copy produces, so the zero below has to come
  // from the buffer.
  uint32_t words[2] = {9, 9};
  ASSERT_TRUE(cl.buffer_read(1, words, 0, 0, 0, true));
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], pattern);
  // Refusals log what the runtime call would: from OpenCL C 1.2 on the fill
  // command's error, below it the pattern check; a read at an offset of the
  // whole buffer (length below 1) the map's error.
  qvlog::StartCapture();
  EXPECT_FALSE(cl.buffer_fill(0, nullptr, 4));
  // Stops the test here if nothing was logged, because calling back() on an empty list is
  // undefined.
  ASSERT_FALSE(qvlog::Lines().empty());
  EXPECT_EQ(qvlog::Lines().back().text, clCommon::get_opencl_version() >= 1.2
                                            ? "clEnqueueFillBuffer error_code  = -30 CL_INVALID_VALUE"
                                            : "buffer_fill pattern_buf error");
  // A new capture keeps the message of the refused fill from being taken for that of the read.
  qvlog::StartCapture();
  EXPECT_FALSE(cl.buffer_read(1, words, 0, 4, 0, true));
  ASSERT_FALSE(qvlog::Lines().empty());
  EXPECT_EQ(qvlog::Lines().back().text, "clEnqueueMapBuffer error_code = -30 CL_INVALID_VALUE");
}

}  // namespace
