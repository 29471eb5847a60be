// The driver interface of the tests that run many frames in one process
// (library_drivers.h): layout-free, so a driver compiled against one AE
// layout can live beside the others.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ae_core/host_records.h"

namespace drivers {

inline uint64_t Mix(uint64_t digest, uint64_t value) { return (digest ^ value) * 0x100000001b3ull; }

// The real-time-HDR short and long blocks of an AE library's exposure
// factors (all zero until written): each capped Sv is the block's Sv up to
// 1792, the larger lowered to the smaller, and each sensor Sv (1024, or
// Sv - 768 above 1792) raised by what its cap was lowered.
inline bool RtHdrBlocksAgree(const SRtHdrExposure& s, const SRtHdrExposure& l) {
  if (s.sv == 0 && l.sv == 0 && s.sensorSv == 0 && l.sensorSv == 0) return s.svCapped == 0 && l.svCapped == 0;
  const int low = std::min(std::min<int>(s.sv, 1792), std::min<int>(l.sv, 1792));
  auto block = [low](const SRtHdrExposure& b) {
    return b.svCapped == low && b.sensorSv == (b.sv > 1792 ? b.sv - 768 : 1024) + std::min<int>(b.sv, 1792) - low;
  };
  return block(s) && block(l);
}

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
