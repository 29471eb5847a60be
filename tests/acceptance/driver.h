// The driver interface of the tests that run many frames in one process
// (library_drivers.h): layout-free, so a driver compiled against one AE
// layout can live beside the others.
#pragma once

#include <cstdint>

namespace drivers {

inline uint64_t Mix(uint64_t digest, uint64_t value) { return (digest ^ value) * 0x100000001b3ull; }

class Driver {
 public:
  virtual ~Driver() = default;
  virtual void Start() = 0;
  virtual uint64_t Frame(int64_t n) = 0;
  virtual void Stop() = 0;
  bool Check() const { return ok_; }
  // Source line of the first check that failed (0 when none did).
  int FailedLine() const { return failed_line_; }

 protected:
  void Expect(bool in_range, int line = __builtin_LINE()) {
    if (!in_range && ok_) failed_line_ = line;
    ok_ = ok_ && in_range;
  }

 private:
  bool ok_ = true;
  int failed_line_ = 0;
};

}  // namespace drivers
