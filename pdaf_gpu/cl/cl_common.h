// OpenCL runtime wrapper of the GPU library: one platform, device, context
// and host queue per process, shared by every object; each object has its own
// program and numbered tables of kernels, buffers and recorded kernel events.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 200
#endif
#ifndef CL_USE_DEPRECATED_OPENCL_1_2_APIS
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#endif
#include <CL/cl.h>

#include <cstddef>
#include <cstdint>

#include "gpu_ion.h"

class clCommon {
 public:
  static constexpr int kEventArraySize = 5;
  static constexpr int kKernelNameSize = 32;
  static constexpr int kEventNameSize = 128;
  static constexpr int kKernelDirectorySize = 128;

  // Starts the shared device for `device_type` when no object has yet and,
  // given a source file, builds the object's program from it.
  explicit clCommon(cl_device_type device_type, const char* source_file = nullptr,
                    const char* options = nullptr);
  ~clCommon();
  clCommon(const clCommon&) = delete;
  clCommon& operator=(const clCommon&) = delete;

  // Process-wide device state.
  static void device_init(cl_device_type device_type);
  static void device_deinit();
  static void device_print_info();
  static double get_opencl_version() { return opencl_c_version_; }
  static int ref_count() { return ref_count_; }
  static cl_platform_id platform() { return platform_; }
  static cl_device_id device() { return device_; }
  static cl_context context() { return context_; }
  static cl_command_queue queue() { return queue_; }
  static cl_command_queue device_queue() { return device_queue_; }
  // Whether buffers over ion descriptors can be Qualcomm ion host-pointer
  // buffers on this device (else they are plain host-pointer buffers).
  static bool ion_host_ptr_supported() { return ion_host_ptr_supported_; }
  // Name of an OpenCL error code ("" for codes without one); the text lives
  // in one static buffer.
  static const char* error_get_string(cl_int code);

  // Programs.
  static char* program_load_code(const char* file_name, size_t* size);
  cl_program program_create_with_source(const char* file_name, const char* source,
                                        const char* options);
  cl_program program_create_with_binary(const char* file_name, const unsigned char* binary,
                                        size_t size, const char* options);
  static void program_print_build_error(cl_program program);
  // Appends "#define NAME VALUE\n" for every "-D NAME=VALUE" of the options,
  // then "\n"; never writes more than `capacity` bytes (zero-terminated).
  static char* program_convert_option_to_define(const char* options, char* output,
                                                size_t capacity);
  bool program_save(const char* path);
  cl_program program() const { return program_; }

  // Kernels and events.
  void mem_alloc_kernels_and_buffers(int kernel_count, int buffer_count);
  void mem_free_kernels_and_buffers();
  cl_kernel kernel_create(int slot, const char* name, cl_program program = nullptr);
  cl_kernel kernel_get(int slot) const;
  const char* kernel_get_name(int slot) const;
  bool kernel_run(cl_command_queue queue, cl_kernel kernel, const char* name, cl_uint dims,
                  const size_t* global_offset, const size_t* global_size,
                  const size_t* local_size, bool wait);
  cl_int kernel_finish(int index);
  void kernel_push_event_profiling_info(cl_event event, const char* name);
  void kernel_print_event_profiling_info(cl_event event, const char* name, bool release);
  void kernel_flush_event_profiling_info();
  cl_event get_event_kernel(int index) const;
  int kernel_count() const { return kernel_count_; }
  int buffer_count() const { return buffer_count_; }
  int event_count() const { return event_count_; }

  // Buffers, by slot.
  bool buffer_create(int slot, size_t size, void* host_ptr);
  bool buffer_create(int slot, size_t size, void* host_ptr, int ion_fd);
  bool buffer_create(int slot, const gpu_ion_mem_info* mem);
  void buffer_release(int slot);
  cl_mem buffer_get(int slot) const;
  cl_mem* buffer_get_pointer(int slot);
  size_t buffer_get_size(int slot) const;
  unsigned char* buffer_get_data(int slot, size_t* size);
  bool buffer_read(int slot, void* dst, int length, int offset, int dst_offset, bool wait);
  bool buffer_write(int slot, const void* src, int length, int offset, int src_offset,
                    bool wait);
  void* buffer_map(int slot, bool blocking, bool write);
  bool buffer_unmap(int slot, void* ptr);
  bool buffer_clear(int slot);
  bool buffer_fill(int slot, const void* pattern, size_t pattern_size);
  bool buffer_copy(int src_slot, int dst_slot, size_t offset, long size, bool wait);
  // A buffer over host memory without the ion extension may be kept in a
  // device copy of the runtime's own: these make the device copy agree with
  // the host memory after the CPU wrote it, and the host memory with the
  // device copy after the kernels wrote it. Blocking; nothing else may use
  // the buffer meanwhile.
  bool buffer_host_to_device(int slot);
  bool buffer_device_to_host(int slot);

  // Images (8-bit unsigned channels), by buffer slot.
  bool image_create(int slot, int width, int height, int channels, void* host_ptr);
  bool image_read(int slot, void* dst, int width, int height);
  bool image_write(int slot, const void* src, int width, int height);

  static int math_divup(int a, int b) { return (a + b - 1) / b; }
  static int math_ceiling(int a, int b) { return ((a + b - 1) / b) * b; }
  static int math_floor(int a, int b) { return (a / b) * b; }

 protected:
  struct EventEntry {
    cl_event event;
    char name[kEventNameSize];
  };

  bool valid_buffer_slot(int slot) const {
    return buffers_ && slot >= 0 && slot < buffer_count_;
  }
  bool valid_kernel_slot(int slot) const {
    return kernels_ && slot >= 0 && slot < kernel_count_;
  }

  static int32_t ref_count_;
  static cl_platform_id platform_;
  static cl_device_id device_;
  static cl_context context_;
  static double opencl_c_version_;
  static cl_command_queue queue_;
  static cl_command_queue device_queue_;
  static cl_program program_common_;
  static char kernel_directory_[kKernelDirectorySize];
  static bool ion_host_ptr_supported_;

  cl_program program_ = nullptr;
  cl_event kernel_event_[kEventArraySize] = {};
  cl_kernel* kernels_ = nullptr;
  int kernel_count_ = 0;
  cl_mem* buffers_ = nullptr;
  int buffer_count_ = 0;
  EventEntry* events_ = nullptr;
  int event_count_ = 0;
  char (*kernel_names_)[kKernelNameSize] = nullptr;
};
