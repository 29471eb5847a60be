// Ion buffers shared between the CPU and the GPU, the tick counter and
// whole-file helpers of the GPU library.
#pragma once

#include <cstddef>
#include <cstdint>

// Descriptor of one ion buffer; the same layout in the host table and in the
// parameter record.
struct gpu_ion_mem_info {
  uint64_t len;     // length in bytes
  void* host_ptr;   // mapping in this process
  int32_t fd;       // shared descriptor, -1 = none
  int32_t pad;
};
static_assert(sizeof(void*) == 8, "the host descriptors hold 64-bit pointers");
static_assert(offsetof(gpu_ion_mem_info, len) == 0);
static_assert(offsetof(gpu_ion_mem_info, host_ptr) == 8);
static_assert(offsetof(gpu_ion_mem_info, fd) == 16);
static_assert(sizeof(gpu_ion_mem_info) == 24);

// Allocates and maps one buffer; a size of 0 or less gives {0, null, -1}.
// On failure nothing stays open and the descriptor has no mapping.
gpu_ion_mem_info gpu_ion_alloc(int size, unsigned int flags);
// Unmaps and closes the buffer; the ion device closes with the last buffer.
void gpu_ion_free(gpu_ion_mem_info* mem);
void gpu_ion_sync(const gpu_ion_mem_info* mem);
// Cache sync (start of CPU read/write access) of the buffer.
void gpu_ion_flush(const gpu_ion_mem_info* mem);

int64_t getTickCount();
double getTickFrequency();

// Reads a whole file (path formatted printf-style); the caller frees the
// array with delete[]. Null when the file cannot be opened.
unsigned char* gpu_load_file(size_t* size, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void gpu_save_file(const void* data, size_t length, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
const char* gpu_get_work_directory();

namespace gpu_ion_internal {
// Allocations outstanding and whether the ion device is open (for tests).
int AllocationCount();
bool DeviceOpen();
}  // namespace gpu_ion_internal
