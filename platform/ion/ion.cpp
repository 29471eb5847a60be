#include <ion/ion.h>
#include <ion/test_hooks.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The stand-in keeps no table of its descriptors: a device or a buffer is
// recognised by the memfd behind a descriptor, as a dma-buf is by its file,
// so a dup() of a descriptor (what a host receives from another process) is
// the same buffer and nothing needs pruning once a buffer is closed.
constexpr const char* kDeviceName = "qv-ion-device";
constexpr const char* kBufferName = "qv-ion-buffer";

struct State {
  int fail_opens = 0;
  int fail_allocs = 0;
  int unmappable_allocs = 0;
  int fail_closes = 0;
};

State& state() {
  static State s;
  return s;
}

// Whether descriptor fd is a memfd created under `name`.
bool IsMemfd(int fd, const char* name) {
  if (fd < 0) return false;
  char link[64], target[128];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  char expected[96];
  snprintf(expected, sizeof expected, "/memfd:%s (deleted)", name);
  return strcmp(target, expected) == 0;
}

// Distinct files named `name` that some descriptor of this process holds.
int CountOpen(const char* name) {
  std::vector<std::pair<dev_t, ino_t>> seen;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    long fd = strtol(e->d_name, &end, 10);
    struct stat st;
    if (*end != '\0' || fd == dirfd(dir) || !IsMemfd(static_cast<int>(fd), name) ||
        fstat(static_cast<int>(fd), &st) != 0)
      continue;
    std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
  }
  closedir(dir);
  return static_cast<int>(seen.size());
}

}  // namespace

extern "C" int ion_open(void) {
  State& s = state();
  if (s.fail_opens > 0) {
    --s.fail_opens;
    return -ENODEV;
  }
  int fd = memfd_create(kDeviceName, MFD_CLOEXEC);
  if (fd < 0) return -errno;
  return fd;
}

extern "C" int ion_close(int fd) {
  if (!IsMemfd(fd, kDeviceName)) return -EBADF;
  if (close(fd) != 0) return -errno;
  State& s = state();
  if (s.fail_closes > 0) {
    --s.fail_closes;
    return -EIO;
  }
  return 0;
}

extern "C" int ion_alloc_fd(int fd, size_t len, size_t align, unsigned int heap_mask,
                            unsigned int flags, int* handle_fd) {
  (void)align;
  (void)flags;
  State& s = state();
  if (!handle_fd || len == 0 || heap_mask == 0) return -EINVAL;
  if (!IsMemfd(fd, kDeviceName)) return -EBADF;
  if (s.fail_allocs > 0) {
    --s.fail_allocs;
    return -ENOMEM;
  }
  bool seal = s.unmappable_allocs > 0;
  if (seal) --s.unmappable_allocs;
  int buf = memfd_create(kBufferName, MFD_CLOEXEC | (seal ? MFD_ALLOW_SEALING : 0));
  if (buf < 0) return -errno;
  if (ftruncate(buf, static_cast<off_t>(len)) != 0 ||
      (seal && fcntl(buf, F_ADD_SEALS, F_SEAL_WRITE) != 0)) {
    int err = errno;
    close(buf);
    return -err;
  }
  *handle_fd = buf;
  return 0;
}

extern "C" int ion_sync_fd(int fd, int handle_fd) {
  if (!IsMemfd(fd, kDeviceName) || !IsMemfd(handle_fd, kBufferName)) return -EBADF;
  return 0;  // memfd pages are coherent between every user of the mapping
}

extern "C" int ion_dma_buf_sync(int handle_fd, uint64_t flags) {
  if ((flags & ~static_cast<uint64_t>(ION_DMA_BUF_SYNC_RW | ION_DMA_BUF_SYNC_END)) != 0 ||
      (flags & ION_DMA_BUF_SYNC_RW) == 0) {
    errno = EINVAL;
    return -1;
  }
  if (!IsMemfd(handle_fd, kBufferName)) {
    // Not one of ours: hand it to the kernel as a real dma-buf request.
    struct dma_buf_sync sync = {flags};
    return ioctl(handle_fd, DMA_BUF_IOCTL_SYNC, &sync);
  }
  return 0;
}

namespace qvion {

void FailNextOpens(int count) { state().fail_opens = count; }
void FailNextAllocs(int count) { state().fail_allocs = count; }
void UnmappableNextAllocs(int count) { state().unmappable_allocs = count; }
void FailNextCloses(int count) { state().fail_closes = count; }
void ClearFaults() {
  State& s = state();
  s.fail_opens = s.fail_allocs = s.unmappable_allocs = s.fail_closes = 0;
}

int OpenDevices() { return CountOpen(kDeviceName); }
int LiveBuffers() { return CountOpen(kBufferName); }

int HostAlloc(unsigned long len, void** ptr) {
  *ptr = nullptr;
  int dev = ion_open();
  if (dev < 0) return -1;
  int fd = -1;
  int rc = ion_alloc_fd(dev, len, 4096, 1u << 25, 1, &fd);
  ion_close(dev);
  if (rc != 0) return -1;
  void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p != MAP_FAILED) *ptr = p;
  return fd;
}

void HostFree(int fd, void* ptr, unsigned long len) {
  if (ptr) munmap(ptr, len);
  if (fd >= 0) close(fd);
}

}  // namespace qvion
