#include <ion/ion.h>
#include <ion/test_hooks.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// An open descriptor is identified by its number and the file behind it, so a
// closed and reused number is not mistaken for the original.
struct Handle {
  int fd;
  dev_t dev;
  ino_t ino;
};

struct State {
  int fail_opens = 0;
  int fail_allocs = 0;
  int unmappable_allocs = 0;
  std::vector<Handle> devices;
  std::vector<Handle> buffers;
};

State& state() {
  static State s;
  return s;
}

bool Same(const Handle& h) {
  struct stat st;
  return fstat(h.fd, &st) == 0 && st.st_dev == h.dev && st.st_ino == h.ino;
}

void Track(std::vector<Handle>& list, int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0) list.push_back({fd, st.st_dev, st.st_ino});
}

int CountLive(std::vector<Handle>& list) {
  std::vector<Handle> live;
  for (const Handle& h : list)
    if (Same(h)) live.push_back(h);
  list.swap(live);
  return static_cast<int>(list.size());
}

bool Known(std::vector<Handle>& list, int fd) {
  for (const Handle& h : list)
    if (h.fd == fd && Same(h)) return true;
  return false;
}

}  // namespace

extern "C" int ion_open(void) {
  State& s = state();
  if (s.fail_opens > 0) {
    --s.fail_opens;
    return -ENODEV;
  }
  int fd = memfd_create("ion", MFD_CLOEXEC);
  if (fd < 0) return -errno;
  Track(s.devices, fd);
  return fd;
}

extern "C" int ion_close(int fd) {
  if (!Known(state().devices, fd)) return -EBADF;
  return close(fd) == 0 ? 0 : -errno;
}

extern "C" int ion_alloc_fd(int fd, size_t len, size_t align, unsigned int heap_mask,
                            unsigned int flags, int* handle_fd) {
  (void)align;
  (void)flags;
  State& s = state();
  if (!handle_fd || len == 0 || heap_mask == 0) return -EINVAL;
  if (!Known(s.devices, fd)) return -EBADF;
  if (s.fail_allocs > 0) {
    --s.fail_allocs;
    return -ENOMEM;
  }
  bool seal = s.unmappable_allocs > 0;
  if (seal) --s.unmappable_allocs;
  int buf = memfd_create("ion-buffer", MFD_CLOEXEC | (seal ? MFD_ALLOW_SEALING : 0));
  if (buf < 0) return -errno;
  if (ftruncate(buf, static_cast<off_t>(len)) != 0 ||
      (seal && fcntl(buf, F_ADD_SEALS, F_SEAL_WRITE) != 0)) {
    int err = errno;
    close(buf);
    return -err;
  }
  Track(s.buffers, buf);
  *handle_fd = buf;
  return 0;
}

extern "C" int ion_sync_fd(int fd, int handle_fd) {
  State& s = state();
  if (!Known(s.devices, fd) || !Known(s.buffers, handle_fd)) return -EBADF;
  return 0;  // memfd pages are coherent between every user of the mapping
}

extern "C" int ion_dma_buf_sync(int handle_fd, uint64_t flags) {
  if ((flags & ~static_cast<uint64_t>(ION_DMA_BUF_SYNC_RW | ION_DMA_BUF_SYNC_END)) != 0 ||
      (flags & ION_DMA_BUF_SYNC_RW) == 0) {
    errno = EINVAL;
    return -1;
  }
  if (!Known(state().buffers, handle_fd)) {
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
void ClearFaults() {
  State& s = state();
  s.fail_opens = s.fail_allocs = s.unmappable_allocs = 0;
}

int OpenDevices() { return CountLive(state().devices); }
int LiveBuffers() { return CountLive(state().buffers); }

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
