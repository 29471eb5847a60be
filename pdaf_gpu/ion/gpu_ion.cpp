/*
 * Allocates CPU-mapped ion buffers, reads a monotonic clock, and loads or saves whole files. The
 * buffer functions share one process-wide ion descriptor and a count of outstanding buffers: the
 * first gpu_ion_alloc() opens the descriptor, and the gpu_ion_free() that brings the count to zero
 * closes it, so a later allocation opens it again. Nothing here locks that state, so callers must
 * not allocate and free concurrently. The clock and file helpers are independent of it.
 */
#include "gpu_ion.h"

#include <android/log.h>
#include <ion/ion.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <sys/stat.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char* kTag = "PAF_GPU";
constexpr size_t kIonAlign = 4096;
constexpr unsigned int kIonHeapMask = 1u << 25;

int g_ion_fd = -1;
int g_alloc_count = 0;
char g_work_dir[256];

void LogIonFailure(const char* func, int line, const char* op, int err) {
  __android_log_print(ANDROID_LOG_ERROR, kTag, "%s, %d, %s, failed (%s)", func, line, op,
                      strerror(err));
}

// Drops one allocation from the count, closing the device when nothing else
// holds it. A close failure is reported under the caller's name.
void DropAllocation(const char* caller, int line) {
  // The value before the decrement decides: 1 means this was the last holder. A value of 0 also
  // lands here, and the reset below keeps the count from staying at -1.
  int before = g_alloc_count--;
  if (before <= 1) {
    if (g_ion_fd >= 0) {
      int rc = ion_close(g_ion_fd);
      if (rc < 0) LogIonFailure(caller, line, "ion_close__main_ion_fd", -rc);
    }
    g_ion_fd = -1;
    g_alloc_count = 0;
  }
}

// vsnprintf returns the length the full text needs, so 1023 characters fit and 1024 are refused. A
// cut path would name a different file.
bool FormatPath(char (&path)[1024], const char* format, va_list ap) {
  int n = vsnprintf(path, sizeof path, format, ap);
  return n >= 0 && static_cast<size_t>(n) < sizeof path;
}

}  // namespace

gpu_ion_mem_info gpu_ion_alloc(int size, unsigned int flags) {
  gpu_ion_mem_info mem{0, nullptr, -1, 0};
  if (size <= 0) return mem;
  // The length stays set when a later step fails, so host_ptr, not len, tells whether the
  // allocation worked.
  mem.len = static_cast<uint64_t>(size);
  if (g_ion_fd < 0) {
    int fd = ion_open();
    if (fd < 0) {
      LogIonFailure(__func__, __LINE__, "ion_open", -fd);
      return mem;
    }
    g_ion_fd = fd;
  }
  // Counted before the allocation is tried, so both failure paths can undo it with
  // DropAllocation(), which also closes a device opened just for this call.
  ++g_alloc_count;
  int rc = ion_alloc_fd(g_ion_fd, mem.len, kIonAlign, kIonHeapMask, flags, &mem.fd);
  if (rc < 0) {
    LogIonFailure(__func__, __LINE__, "ion_alloc_fd", -rc);
    mem.fd = -1;
    DropAllocation(__func__, __LINE__);
    return mem;
  }
  // MAP_SHARED makes CPU writes reach the memory behind the descriptor; a private mapping would
  // keep them in this process's own copy.
  void* p = mmap(nullptr, mem.len, PROT_READ | PROT_WRITE, MAP_SHARED, mem.fd, 0);
  if (p == MAP_FAILED || p == nullptr) {
    LogIonFailure(__func__, __LINE__, "mmap", errno);
    close(mem.fd);
    mem.fd = -1;
    DropAllocation(__func__, __LINE__);
    return mem;
  }
  mem.host_ptr = p;
  return mem;
}

void gpu_ion_free(gpu_ion_mem_info* mem) {
  // A null host_ptr marks a failed or already freed buffer, so a second free of the same
  // descriptor does not lower the count again.
  if (!mem || !mem->host_ptr) return;
  if (munmap(mem->host_ptr, mem->len) != 0) LogIonFailure(__func__, __LINE__, "munmap", errno);
  mem->host_ptr = nullptr;
  if (mem->fd >= 0) {
    if (close(mem->fd) != 0) LogIonFailure(__func__, __LINE__, "ion_close__shared_fd", errno);
    mem->fd = -1;
  }
  DropAllocation(__func__, __LINE__);
}

void gpu_ion_sync(const gpu_ion_mem_info* mem) {
  if (!mem || mem->fd < 0) return;
  int rc = ion_sync_fd(g_ion_fd, mem->fd);
  if (rc < 0) LogIonFailure(__func__, __LINE__, "ion_sync", -rc);
}

void gpu_ion_flush(const gpu_ion_mem_info* mem) {
  if (!mem) return;
  if (ion_dma_buf_sync(mem->fd, ION_DMA_BUF_SYNC_START | ION_DMA_BUF_SYNC_RW) != 0)
    __android_log_print(ANDROID_LOG_ERROR, kTag, "%s: DMA_BUF_IOCTL_SYNC failed with error - %s",
                        "gpu_ion_flush", strerror(errno));
}

// Nanoseconds from an arbitrary start: only differences mean anything. 2 s and 5 ns give
// 2000000005.
int64_t getTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double getTickFrequency() { return 1e9; }

unsigned char* gpu_load_file(size_t* size, const char* format, ...) {
  char path[1024];
  va_list ap;
  va_start(ap, format);
  bool ok = FormatPath(path, format, ap);
  va_end(ap);
  FILE* f = ok ? fopen(path, "rb") : nullptr;
  // Only a regular file has a size to read: a directory opens but its
  // "size" is meaningless.
  struct stat st;
  if (f && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
    fclose(f);
    f = nullptr;
  }
  if (!f) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot open \"%s\"", path);
    return nullptr;
  }
  unsigned char* data = nullptr;
  const size_t n = static_cast<size_t>(st.st_size);
  // An empty file still gets a one-byte array, so null is kept for failure. No terminator is added
  // after the data.
  data = new (std::nothrow) unsigned char[n > 0 ? n : 1];
  if (data && fread(data, 1, n, f) != n) {
    delete[] data;
    data = nullptr;
  }
  fclose(f);
  // The size is written on success only; after a null result the caller's variable keeps its old
  // value.
  if (data && size) *size = n;
  return data;
}

void gpu_save_file(const void* data, size_t length, const char* format, ...) {
  // Leaving before fopen matters: "wb" would truncate an existing file even with nothing to write.
  if (!data || length == 0) return;
  char path[1024];
  va_list ap;
  va_start(ap, format);
  bool ok = FormatPath(path, format, ap);
  va_end(ap);
  FILE* f = ok ? fopen(path, "wb") : nullptr;
  if (!f) {
    __android_log_print(ANDROID_LOG_ERROR, kTag, "cannot open \"%s\"", path);
    return;
  }
  fwrite(data, 1, length, f);
  fclose(f);
}

// Returns a static buffer that the next call overwrites; it is empty when getcwd fails, for
// instance on a path that does not fit.
const char* gpu_get_work_directory() {
  if (!getcwd(g_work_dir, sizeof g_work_dir)) g_work_dir[0] = '\0';
  return g_work_dir;
}

namespace gpu_ion_internal {
int AllocationCount() { return g_alloc_count; }
bool DeviceOpen() { return g_ion_fd >= 0; }
}  // namespace gpu_ion_internal
