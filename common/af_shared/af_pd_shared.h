// Phase-detection records and rules shared by the rear and the front AF
// library: the phase results the host reads (single result, grid result on
// any grid size, final result), their writers, the darkness hysteresis and
// the goal history of the single-window intake, and the single-window IIR
// statistics reader. Each library passes its own grid, records and hooks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Final phase result handed to the Wrn host: the low 16 bits of each value.
struct _PafFinalResultK8 {
  uint16_t goal;
  uint16_t reliability;
  uint16_t paf_mode;
  uint16_t window;
};
static_assert(sizeof(_PafFinalResultK8) == 8);

// Phase single result (host record of 16-bit words).
struct _PafSingleResultToHal {
  uint16_t paf_mode;
  uint16_t goal;  // Wrn: 10-bit actuator code
  uint16_t reliability;
  uint16_t unused;  // never written
  uint16_t max_code;
};
static_assert(offsetof(_PafSingleResultToHal, goal) == 2);
static_assert(offsetof(_PafSingleResultToHal, reliability) == 4);
static_assert(offsetof(_PafSingleResultToHal, max_code) == 8);

// One window of the host's phase grid result.
struct _PafGridWindowToHal {
  uint16_t paf_mode;
  uint16_t goal;  // Wrn: 10-bit actuator code
  uint16_t reliability;
  uint16_t focused;  // 1: the window belongs to the focused region
};
static_assert(sizeof(_PafGridWindowToHal) == 8);

namespace afshared {

// Host grid result: the grid size, one entry per window row-major, then the
// depth-spread flag.
template <int Rows, int Cols>
struct PafGridResultToHal {
  uint16_t cols, rows;
  _PafGridWindowToHal window[Rows][Cols];
  uint32_t plane_object;
};

enum : uint32_t { kPdChipWrn = 0, kPdChipQc = 1 };

inline uint16_t Low16(int32_t v) { return static_cast<uint16_t>(v); }
inline uint16_t HostReliability(int32_t reliability) { return Low16(std::min(reliability, 999)); }

// Goal in the host's lens-code units: doubled on Wrn. Other chips get none.
inline bool HostGoal(uint32_t chip, int32_t goal, uint16_t* out) {
  if (chip == kPdChipWrn) *out = static_cast<uint16_t>(2 * Low16(goal));
  else if (chip == kPdChipQc) *out = Low16(goal);
  else return false;
  return true;
}

inline void WriteSingleResultToHost(_PafSingleResultToHal* h, uint32_t chip, int32_t paf_mode, int32_t goal,
                                    int32_t reliability) {
  if (!h) return;
  h->paf_mode = Low16(paf_mode);
  h->reliability = HostReliability(reliability);
  if (HostGoal(chip, goal, &h->goal)) h->max_code = chip == kPdChipWrn ? 1023 : 511;
}

// Zoom of the host's crop: crop width over the zoomed crop width (1 when the
// zoomed crop is not given).
inline double PhaseZoomRatio(uint32_t crop_width, uint16_t zoom_width, uint16_t zoom_height) {
  if (zoom_width == 0 || zoom_height == 0) return 1.0;
  return crop_width == zoom_width ? 1.0 : static_cast<double>(crop_width) / zoom_width;
}

// The host shows no focus map when zoomed in far, when the main window is the
// phase window, or once the AF has ended (status 4 or 64).
inline bool FocusMapOff(double zoom, int selected_window, int main_window, uint16_t af_status) {
  return zoom >= 3.0999999046325684 || selected_window == main_window || af_status == 4 || af_status == 64;
}

// PafModes 3, 6 and 9 are shown to the host as 2.
inline void FoldSelectiveFocusModes(int32_t* modes, int count) {
  for (int i = 0; i < count; ++i)
    if (modes[i] == 3 || modes[i] == 6 || modes[i] == 9) modes[i] = 2;
}

// Grid part of the phase result: header, depth-spread flag and every window
// of the result's planes (row-major over the same grid).
template <int Rows, int Cols, class Multi>
void WriteGridResultToHost(PafGridResultToHal<Rows, Cols>* h, uint32_t chip, const Multi& m, bool no_map,
                           const uint8_t* map) {
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      const int i = r * Cols + c;
      _PafGridWindowToHal& w = h->window[r][c];
      w.paf_mode = Low16(m.PafMode[i]);
      HostGoal(chip, m.Goal[i], &w.goal);
      w.reliability = HostReliability(m.Reli[i]);
      w.focused = no_map ? 0 : map[i];
    }
}
template <int Rows, int Cols>
void WriteGridHeaderToHost(PafGridResultToHal<Rows, Cols>* h, int32_t plane_object) {
  h->cols = Cols;
  h->rows = Rows;
  h->plane_object = static_cast<uint32_t>(plane_object);
}

// Darkness of the phase result with a hysteresis per AF-mode family: the
// movie modes turn dark below -1600 and bright again at -1500; the other
// modes below -1900 and at -1800.
struct BvDarkness {
  uint8_t movie_dark = 0;
  int32_t other_threshold = -1900;
  bool Update(bool movie, int32_t bv) {
    if (movie) {
      movie_dark = bv < (movie_dark ? -1500 : -1600) ? 1 : 0;
      return movie_dark != 0;
    }
    const bool dark = bv < other_threshold;
    other_threshold = dark ? -1800 : -1900;
    return dark;
  }
};

// The last ten goals: stable when their spread (single precision, as the
// phase module computes it) is below 7 codes.
struct GoalHistory {
  static constexpr int kSize = 10;
  int32_t goal[kSize] = {};
  int count = 0;
  bool Push(int32_t g) {
    if (count < kSize) {
      goal[count++] = g;
      return false;
    }
    std::memmove(goal, goal + 1, sizeof goal - sizeof g);
    goal[kSize - 1] = g;
    int64_t sum = 0;
    for (int32_t v : goal) sum += v;
    const int32_t mean = static_cast<int32_t>(static_cast<float>(sum) / 10.0f);
    float squares = 0.0f;
    for (int32_t v : goal) {
      const int64_t d = static_cast<int64_t>(v) - mean;
      squares += static_cast<float>(d * d);
    }
    return static_cast<int32_t>(std::sqrt(squares / 10.0f)) < 7;
  }
};

// K8 IIR contrast statistics of the single main window (112 bytes).
struct _SingleMainContrastStats {
  uint64_t total[6];
  uint32_t slot[16];
};
static_assert(sizeof(_SingleMainContrastStats) == 112);

// Totals 0, 2, 4: 5000 plus the first three words of each of the nine 52-byte
// rows; totals 1, 3, 5: 5000 plus the words at 208, 212, 216; the sixteen
// 16-bit values at 228 go to the slots from both ends inwards.
inline void GetSingleCompanionIirDataPdaf(const void* statistics, _SingleMainContrastStats* out) {
  const uint8_t* s = static_cast<const uint8_t*>(statistics);
  auto u32 = [s](size_t at) {
    uint32_t v;
    std::memcpy(&v, s + at, 4);
    return v;
  };
  for (uint64_t& t : out->total) t = 5000;
  for (int row = 0; row < 9; ++row)
    for (int k = 0; k < 3; ++k) out->total[2 * k] += u32(52u * row + 4u * k);
  for (int k = 0; k < 3; ++k) out->total[2 * k + 1] = 5000u + u32(208u + 4u * k);
  for (int i = 0; i < 16; ++i) {
    uint16_t v;
    std::memcpy(&v, s + 228 + 2 * i, 2);
    out->slot[i % 2 == 0 ? i / 2 : 15 - i / 2] = v;
  }
}

}  // namespace afshared
