// Companion-chip (K8) register blocks and their writers, shared by the rear
// and front AF libraries: the PAF setting, WDR and filter blocks, the window
// record and the Wrn window hand-over. The writers are templates over a
// layout type that names the host slots and reads the host entries:
//
//   struct Layout {
//     static uint32_t Chip(int cam);                       // 0 Wrn, 1 QC
//     static uint32_t HdrMode(int cam);                    // 1: WDR on
//     static int16_t ExposureRatio(int cam);               // log2 x 256
//     static void SendWrn(int cam, int slot, const void*); // one block per slot
//     static void SendQc(int cam, int slot, const void*);  // with the platform context
//     static constexpr int kWrnWdrSlot, kQcWdrSlot;
//     static constexpr int kWrnPafMainSlot, kWrnCafMainSlot, kWrnPafSubSlot, kWrnCafSubSlot;
//   };
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "af_shared_types.h"

// PAF setting block: 29 words (word k at byte 2k).
struct _PafSettingK8 {
  uint16_t word[29];
};
static_assert(sizeof(_PafSettingK8) == 58);

// WDR block of the HDR mode and exposure ratio.
struct _PafWdrK8 {
  uint16_t wdr_on;
  uint16_t short_gain;
  uint16_t long_gain;
  uint16_t short_shift;
  uint16_t long_shift;
};
static_assert(sizeof(_PafWdrK8) == 10);

// PAF filter block of fixed values: signed 16-bit words, with the 8-bit
// fields in the low byte of their word.
struct _PafFilterK8 {
  int16_t word[71];
};
static_assert(sizeof(_PafFilterK8) == 142);

// Companion-chip ROI: each window in pixels, at half resolution (CAF) and in
// PAF divide units.
struct _CompanionRoiData {
  _MultiMainWindowsP5K8 main;
  _MultiMainWindowsP5K8 caf_main;
  _MultiMainWindowsP5K8 paf_main;
  _MultiSubWindowsP5K8 sub;
  _MultiSubWindowsP5K8 caf_sub;
  _MultiSubWindowsP5K8 paf_sub;
};
static_assert(sizeof(_CompanionRoiData) == 84);
static_assert(offsetof(_CompanionRoiData, caf_main) == 12);
static_assert(offsetof(_CompanionRoiData, paf_main) == 24);
static_assert(offsetof(_CompanionRoiData, sub) == 36);
static_assert(offsetof(_CompanionRoiData, caf_sub) == 52);
static_assert(offsetof(_CompanionRoiData, paf_sub) == 68);

namespace af_k8 {

// The setting words the two libraries choose for themselves.
struct SettingChoice {
  uint16_t word1, word12, word13, word22;
};

// The 29 setting words; word 19 follows the sensor gain 2^(Sv / 256 - 4).
inline void FillPafSetting(_PafSettingK8& b, const SettingChoice& c, int32_t sv) {
  static constexpr uint16_t kFixed[29] = {1, 0, 1, 1, 1, 1, 0, 100, 0, 0, 0, 1, 1, 0, 1,
                                          0, 0, 1, 1, 0, 400, 500, 0, 0, 0, 0, 64, 1, 26265};
  std::copy(kFixed, kFixed + 29, b.word);
  const double gain = std::exp2(sv / 256.0 - 4.0);
  b.word[1] = c.word1;
  b.word[12] = c.word12;
  b.word[13] = c.word13;
  b.word[19] = static_cast<uint16_t>(std::min(gain * 410.0, 959.0));
  b.word[22] = c.word22;
}

// Filter block of camera 0: 16-bit words with the 8-bit fields in the low
// byte of their word; bytes 108 and 109 share word 54.
constexpr _PafFilterK8 MakePafFilter() {
  _PafFilterK8 f{};
  const int16_t a[] = {70, -442, 195, 1, 115, -352, 145, -256, 120, 0, 0, 511, 0, 0};
  const int16_t c[] = {135, -308, 125, 1, 125, -79, 64, -256, 105, 95, 92, 264, 0, 0};
  const int16_t d[] = {229, -455, 208, 0, 118, -128, 10, 263, 53, -95, 50, 4};
  for (int i = 0; i < 14; ++i) f.word[i] = f.word[14 + i] = a[i];
  for (int i = 0; i < 14; ++i) f.word[28 + i] = c[i];
  for (int i = 0; i < 12; ++i) f.word[42 + i] = d[i];
  f.word[54] = 1 | 1 << 8;
  f.word[55] = 1;
  f.word[62] = 1;
  f.word[64] = 1;
  return f;
}
inline constexpr _PafFilterK8 kPafFilterCamera0 = MakePafFilter();

// WDR from the HDR mode and the exposure ratio r = 2^(e / 256): the short
// gain falls from 1.0 to 0 as r goes from 1 to 2, the long gain rises with r.
// A chip type other than Wrn or QC sends nothing.
template <class L>
void SetPafWdrT(int cam, _PafWdrK8& b) {
  if (L::HdrMode(cam) == 1) {
    const double r = std::exp2(L::ExposureRatio(cam) / 256.0);
    const double w = (r - 1.0) * 0.25 + 1.0;
    b.wdr_on = 1;
    b.short_gain = static_cast<uint16_t>(std::clamp(2.0 - r, 0.0, 1.0) * 256.0);
    b.long_gain = w <= 1.0 ? 256 : (w >= 3.0 ? 768 : static_cast<uint16_t>(w * 256.0));
    b.short_shift = b.long_shift = 8;
  } else {
    b = {0, 1, 1, 0, 0};
  }
  switch (L::Chip(cam)) {
    case 0: L::SendWrn(cam, L::kWrnWdrSlot, &b); break;
    case 1: L::SendQc(cam, L::kQcWdrSlot, &b); break;
    default: break;
  }
}

// The four Wrn window blocks: PAF main, CAF main, PAF sub, CAF sub.
template <class L>
void SetRoiWrnK8T(int cam, const _CompanionRoiData* k) {
  if (!k) return;
  L::SendWrn(cam, L::kWrnPafMainSlot, &k->paf_main);
  L::SendWrn(cam, L::kWrnCafMainSlot, &k->caf_main);
  L::SendWrn(cam, L::kWrnPafSubSlot, &k->paf_sub);
  L::SendWrn(cam, L::kWrnCafSubSlot, &k->caf_sub);
}

// The chip needs an even number of cell pairs past the cell size.
inline void EvenCellPairs(_MultiMainWindowsP5K8& m) {
  const int dx = m.end_x - m.start_x - m.cx, dy = m.end_y - m.start_y - m.cy;
  if ((dx + 1) / 2 % 2 != 0) m.end_x = static_cast<uint16_t>(m.end_x + 2);
  if ((dy + 1) / 2 % 2 != 0) m.end_y = static_cast<uint16_t>(m.end_y + 2);
}

inline uint16_t U16(int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 0xffff)); }
inline int32_t Even(int32_t v) { return v & ~1; }
inline int32_t DivFloor(int32_t v, int32_t d) { return d > 0 ? v / d : v; }

inline void SetMainWindow(_MultiMainWindowsP5K8& m, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  m.start_x = U16(sx);
  m.start_y = U16(sy);
  m.end_x = U16(ex);
  m.end_y = U16(ey);
}

// The main window inside the frame with a 10-pixel border, its size kept by
// shifting; an end y moved down from the top stays above 0.84 x H.
inline void KeepMainWindowValid(_MultiMainWindowsP5K8& m, int32_t W, int32_t H) {
  const int32_t xmax = W - 10, ymax = H - 10, ytop = static_cast<int32_t>(0.84 * H);
  int32_t sx = m.start_x, sy = m.start_y, ex = m.end_x, ey = m.end_y;
  if (sx < 10) {
    ex = std::min(ex - sx + 10, xmax);
    sx = 10;
  }
  if (ex > xmax) {
    sx += xmax - ex;
    ex = xmax;
  }
  if (sy < 10) {
    ey = std::min(ey - sy + 10, ytop);
    sy = 10;
  }
  if (ey > ymax) {
    sy += ymax - ey;
    ey = ymax;
  }
  SetMainWindow(m, sx, sy, ex, ey);
}

// The AF ROI coordinates the libraries publish from the divide-unit (PAF)
// main window: each 13-bit value shifted left by 3.
inline _AfRoiCoordinatesData AfRoiOfPafMain(const _MultiMainWindowsP5K8& p) {
  auto pack = [](uint16_t v) { return static_cast<uint16_t>((v & 0x1fffu) << 3); };
  return {pack(p.start_x), pack(p.start_y), pack(p.end_x), pack(p.end_y)};
}

// The half-resolution (CAF) and divide-unit (PAF) copies of the windows; the
// PAF main window's start made even, its end made even and reduced by 1, but
// not below 0 (a crop too small for the border leaves an end under one pair
// of units).
inline void ConvertRoiCopies(_CompanionRoiData& k, int dx, int dy) {
  const _MultiMainWindowsP5K8& m = k.main;
  _MultiMainWindowsP5K8& p = k.paf_main;
  p.cx = U16(Even(DivFloor(m.cx, dx)));
  p.cy = U16(Even(DivFloor(m.cy, dy)));
  p.start_x = U16(Even(DivFloor(m.start_x, dx)));
  p.start_y = U16(Even(DivFloor(m.start_y, dy)));
  p.end_x = U16(Even(DivFloor(m.end_x, dx)) - 1);
  p.end_y = U16(Even(DivFloor(m.end_y, dy)) - 1);
  const _MultiSubWindowsP5K8& s = k.sub;
  _MultiSubWindowsP5K8& ps = k.paf_sub;
  ps.on = s.on;
  ps.count_x = s.count_x;
  ps.count_y = s.count_y;
  ps.start_x = U16(DivFloor(s.start_x, dx));
  ps.start_y = U16(DivFloor(s.start_y, dy));
  ps.size_x = U16(DivFloor(s.size_x, dx));
  ps.size_y = U16(DivFloor(s.size_y, dy));
  ps.gap_x = U16(DivFloor(s.gap_x, dx));
  ps.gap_y = U16(DivFloor(s.gap_y, dy));

  _MultiMainWindowsP5K8& c = k.caf_main;
  c.cx = U16(Even(m.cx / 2));
  c.cy = U16(Even(m.cy / 2));
  c.start_x = U16(Even(m.start_x / 2));
  c.start_y = U16(Even(m.start_y / 2));
  c.end_x = U16(Even(m.end_x / 2));
  c.end_y = U16(Even(m.end_y / 2));
  _MultiSubWindowsP5K8& cs = k.caf_sub;
  cs.on = s.on;
  cs.count_x = s.count_x;
  cs.count_y = s.count_y;
  cs.start_x = static_cast<uint16_t>(s.start_x / 2);
  cs.start_y = static_cast<uint16_t>(s.start_y / 2);
  cs.size_x = static_cast<uint16_t>(s.size_x / 2);
  cs.size_y = static_cast<uint16_t>(s.size_y / 2);
  cs.gap_x = static_cast<uint16_t>(s.gap_x / 2);
  cs.gap_y = static_cast<uint16_t>(s.gap_y / 2);
}


}  // namespace af_k8
