// A deliverable loaded as a host loads it (dlopen from $QV_LIB_DIR) and a
// host work buffer followed by an inaccessible page.
#pragma once

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace hostdl {

class DlLibrary {
 public:
  // `scope` RTLD_GLOBAL opens it as a host that shares its symbols does.
  explicit DlLibrary(const char* file, int scope = RTLD_LOCAL) {
    const char* dir = std::getenv("QV_LIB_DIR");
    std::string path = std::string(dir ? dir : ".") + "/" + file;
    handle_ = dlopen(path.c_str(), RTLD_NOW | scope);
  }
  ~DlLibrary() {
    if (handle_) dlclose(handle_);
  }
  DlLibrary(const DlLibrary&) = delete;
  DlLibrary& operator=(const DlLibrary&) = delete;
  bool Loaded() const { return handle_ != nullptr; }
  template <typename F>
  F* Get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

// Bytes followed by an inaccessible page: a write past the end faults.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(uint64_t size) : size_(size) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    span_ = ((size + page - 1) / page + 1) * page;
    map_ = static_cast<uint8_t*>(
        mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(map_ + span_ - page, page, PROT_NONE);
    base_ = map_ + span_ - page - size;
    base_ -= reinterpret_cast<uintptr_t>(base_) % 8;  // records need 8-byte alignment
  }
  ~GuardedBuffer() { munmap(map_, span_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  uint64_t Address() const { return reinterpret_cast<uint64_t>(base_); }
  uint64_t Size() const { return size_; }
  uint8_t* Bytes() const { return base_; }

 private:
  uint64_t size_, span_;
  uint8_t* map_;
  uint8_t* base_;
};

}  // namespace hostdl
