// Multi-window processing of the front PDAF module on the 7 x 11 grid: the
// front decoding of the MIPI curves, the shared reading, extension,
// two-frame and disparity steps, the front goal, low-signal and depth-spread
// steps, the Qualcomm hardware chain, and the placement of the sub-grid into
// the result (centred, mirrored by platform and orientation).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "front_pdaf.h"
#include "pdaf_core/pdaf_multi_window.h"

using namespace pdafcore;

namespace {

constexpr int kCols = kFrontMultiCols;
constexpr PlaneArea kPlaneArea{2, 4, 3, 7};
// Highest MIPI minimum-index byte whose candidate search stays within the
// thirteen words the decoder stores.
constexpr uint32_t kMipiMaxIndex = 12;

// Kept across boots: the previous frame's grid and both paths' PafModes.
_sFrontAfDataMultiWin g_prev_multi_win;
int32_t g_prev_mode_sw[kFrontMultiCells], g_prev_mode_hw[kFrontMultiCells];

int Rows(const _sFrontAfDataMultiWin& m) { return static_cast<int>(std::min<uint32_t>(m.OriROI_NoY, kFrontMultiRows)); }
int Columns(const _sFrontAfDataMultiWin& m) { return static_cast<int>(std::min<uint32_t>(m.OriROI_NoX, kCols)); }
int RowOffset(int rows) { return rows == 3 ? 2 : rows == 5 ? 1 : 0; }

void Place(const _sFrontAfDataMultiWin& m, int i, int out, _FrontAfPdafMultiResultFromPdaf& r) {
  r.Goal[out] = m.Goal[i];
  r.Reli[out] = detail::AbsSat(m.Reli[i]);
  r.PafMode[out] = m.Win[i].PafMode;
  r.Contrast[out] = static_cast<int32_t>(m.Contrast[i][0]);
}

// Lens position, backlit value and per-row lens positions of a frame.
void TakeFrame(const FrontPdafRecords& rec, int32_t lens_pos, int32_t backlit) {
  _sFrontAfDataMultiWin& m = *rec.multi;
  m.LensPosMain = lens_pos;
  m.Backlit = backlit;
  if (rec.tune_module) Front_GetMovingLensPosMulti(*rec.tune_module, Front_PdafSensorMode(), rec.main, m);
  else for (int32_t& p : m.MovingLensPos) p = lens_pos;
}

}  // namespace

// The nine values (scaled by the shift byte) are stored from word
// s = clamp(b - 4, 0, 4) on, every second stored word is lowered by a
// quarter of the threshold, and the minimum index is the best of the byte's
// own position and the lowered words. A byte above 12 is kept as it is: the
// disparity step then refuses the band.
void Front_GetCorrDataMIPI(const uint8_t* rec, uint32_t threshold, _sPafUnitBand& band) {
  const uint32_t n = rec[18], b = rec[19];
  uint32_t v[kCorrPoints];
  for (int j = 0; j < kCorrPoints; ++j) {
    const uint32_t x = rec[2 * j] | rec[2 * j + 1] << 8;
    v[j] = n <= 128 ? x >> (n & 31) : x << ((256 - n) % 32);
  }
  constexpr int kWords = kCorrPoints + 4;  // curve words 0-8 and the band's next four words
  uint32_t words[kWords];
  std::fill(words, words + kWords, *std::max_element(v, v + kCorrPoints));
  if (b > kMipiMaxIndex) {
    std::copy(v, v + kCorrPoints, band.Corr);
    band.MinIndex = static_cast<int32_t>(b);
    return;
  }
  const uint32_t s = static_cast<uint32_t>(std::clamp<int>(static_cast<int>(b) - 4, 0, 4));
  std::copy(v, v + kCorrPoints, words + s);
  const uint32_t best_pos = LowerAlternateWords(words, s | 1, s + 8, b, threshold / 4);
  std::copy(words, words + kCorrPoints, band.Corr);
  std::copy(words + kCorrPoints, words + kWords, band.QcRecord);
  band.MinIndex = static_cast<int32_t>(best_pos);
}

// Hardware disparity on the second curve (band words 9-17): the end ratio
// clears the record's flags, inner disparities are scaled by 4 and the
// signal by 1/4.
void Front_CalculateDispUnitRoi_QCHW(uint32_t flag, _sPafUnitBand& b, uint32_t pixel_count, double gain) {
  const double f = gain <= 1.0 ? 1.0 : 1.0 + (gain - 1.0) / 5.0;
  detail::ResetDisparity(b);
  if (pixel_count == 0 || IndexRefused(b)) return;
  const uint32_t* w = b.QcRecord;
  uint8_t rec[4];
  std::memcpy(rec, &b.QcRecord[9], 4);
  b.QcFlags[0] = rec[1];
  b.QcFlags[1] = rec[0];
  const uint32_t M = std::max(w[0], w[8]);
  if (M == 0) return;
  const float r = static_cast<float>(std::min(w[0], w[8])) / static_cast<float>(M);
  const int k = b.MinIndex;
  if (k < 0) return;
  if (static_cast<int8_t>(b.QcFlags[1]) > 0 && std::abs(k - 4) <= 3 && r > 0.9f) b.QcFlags[1] = 0;
  if (std::abs(k - 4) <= 1 && r < 0.5f) b.QcFlags[0] = 0;
  const detail::DispFrame in{pixel_count, DispRootsOf(pixel_count, flag == 0), f, flag == 0, 1, 1};
  const bool inner = k != 0 && k != 8;
  if (detail::Disparity(b, w, k, in, inner) && inner) b.Reli >>= 2;
}

// Hardware goal from band 1 and the record's flags.
void Front_CalculateGoal0_QCHW(const _sLensInfo& lens, int32_t lens_pos, uint32_t, const _sPafTuneRoi& tune,
                               _sPafUnitRoi& u, uint32_t* goal_out, int32_t* reli_out, int32_t hdr_mode) {
  const uint32_t* w = tune.word;
  auto& b1 = u.Band[1];
  int32_t o1 = 0;
  if (!CoefUsable(b1)) {
    b1.Reli = -1;
  } else {
    o1 = ThirdOrderDefocus(b1, u.Band1Limit);
  }
  b1.Dfc = o1;
  *goal_out = static_cast<uint32_t>(ClampGoal(static_cast<int64_t>(lens_pos) - o1));
  if (lens.Near == 0 || b1.Reli < 0 || IndexRefused(b1)) {
    *reli_out = 0;
    u.PafMode = kPafModeUncalibrated;
    return;
  }
  const uint32_t counted = std::max(u.SatAf1[2], u.SatAf2[2]);
  const bool saturated = hdr_mode != 1 && static_cast<uint32_t>(counted << 11) != 0;
  const uint8_t first = b1.QcFlags[0], second = b1.QcFlags[1];
  const int32_t signal = b1.Reli;
  if (first >= 2) {
    *reli_out = 0, u.PafMode = kPafModeQcStatus;
  } else if (second >= 1 || first == 0) {
    *reli_out = 0, u.PafMode = kPafModeUncalibrated;
  } else if (b1.Signal < w[kQcMinSignal]) {
    *reli_out = signal, u.PafMode = kPafModeLowReliability;
  } else if (signal >= static_cast<int64_t>(w[kGoalLimit0])) {
    const bool residue = static_cast<int64_t>(b1.Noise) > 4 * static_cast<int64_t>(w[kResidueLimit]);
    *reli_out = residue ? 0 : signal, u.PafMode = residue ? kPafModeResidue : kPafModeUsable;
  } else {
    *reli_out = signal, u.PafMode = kPafModeLargeDefocus;
  }
  if (saturated) {
    u.PafMode = kPafModeSaturated;
    *reli_out = 15;
  }
}

// An inner window whose band-2 signal is below 100 and a tenth of a
// neighbour's is not reliable (-15).
void Front_CheckLowSignalMulti(_sFrontAfDataMultiWin& m) {
  const int nx = Columns(m), ny = Rows(m);
  if (nx == 1 || nx == 2) return;
  for (int r = 0; r < ny; ++r)
    for (int c = 1; c + 1 < nx; ++c) {
      const int i = r * kCols + c;
      const int64_t s = m.Win[i].Band[2].Reli;
      const int64_t left = m.Win[i - 1].Band[2].Reli, right = m.Win[i + 1].Band[2].Reli;
      if (s < 100 && m.Reli[i] > 0 && (10 * s < left || 10 * s < right)) m.Reli[i] = -15;
    }
}

void Front_ProcessAfMultiWindow(const uint8_t* stats, const _sLensInfo& lens, _sFrontAfDataMultiWin& m,
                                uint32_t gain_index) {
  ReadPafStatMIPI<kCols>(stats, m, [](const uint8_t* rec, _sPafUnitBand& band) { Front_GetCorrDataMIPI(rec, 0, band); });
  _sFrontAfDataMultiWin* ext = Front_PdafMultiExtension();
  if (gain_index != 0 && ext) ExtensionAreaMulti<kCols>(m, gain_index, *ext);
  if (m.TuneRoi->word[kMultiFrameEnable] != 0) {
    ForEachWindow<kCols>(m, [&](int, int, int i) { GenerateMultiFrameData(g_prev_multi_win.Win[i], m.Win[i]); });
    g_prev_multi_win = m;
  }
  GetDispMulti<kCols>(m, kFrontDispForm);
  ForEachWindow<kCols>(m, [&](int r, int, int i) {
    uint32_t goal = 0;
    Front_CalculateGoal(lens, m.MovingLensPos[r], static_cast<uint32_t>(g_prev_mode_sw[i]), m.Gain, m.RoiArea, 0,
                        *m.TuneRoi, m.Win[i], &goal, &m.Reli[i], m.HdrMode);
    m.Goal[i] = static_cast<int32_t>(goal);
    g_prev_mode_sw[i] = m.Win[i].PafMode;
  });
  Front_CheckLowSignalMulti(m);
  CheckPlaneObject<kCols>(lens, kPlaneArea, m);
}

void Front_ProcessAfMultiWindow_QCHW(const uint8_t* stats, const uint8_t* qc_block, const _sLensInfo& lens,
                                     _sFrontAfDataMultiWin& m) {
  ReadPafStatMIPI_QCHW<kCols>(stats, qc_block, m);
  ForEachWindow<kCols>(m, [&](int r, int, int i) {
    Front_CalculateDispUnitRoi_QCHW(0, m.Win[i].Band[1], m.RoiArea, m.Gain);
    uint32_t goal = 0;
    Front_CalculateGoal0_QCHW(lens, m.MovingLensPos[r], m.RoiArea, *m.TuneRoi, m.Win[i], &goal, &m.Reli[i],
                              m.HdrMode);
    m.Goal[i] = static_cast<int32_t>(goal);
    g_prev_mode_hw[i] = m.Win[i].PafMode;
  });
  CheckPlaneObject<kCols>(lens, kPlaneArea, m);
}

// Software grid: rows centred (NoY 3 from row 2, 5 from row 1), columns
// centred and mirrored left to right.
void Front_GetPafGoalMulti(const void* stats, int32_t lens_pos, _FrontAfPdafMultiResultFromPdaf* result, int,
                           uint32_t gain_index, int32_t backlit) {
  const FrontPdafRecords& rec = Front_PdafRecords();
  if (!rec.multi || !rec.multi->TuneRoi || !rec.lens || !stats || !result) return;
  _sFrontAfDataMultiWin& m = *rec.multi;
  TakeFrame(rec, lens_pos, backlit);
  if (gain_index == 0) gain_index = ExtensionGainIndex(rec.main ? rec.main->Gain : 0.0);
  Front_ProcessAfMultiWindow(static_cast<const uint8_t*>(stats), *rec.lens, m, gain_index);
  const int nx = Columns(m), r0 = RowOffset(Rows(m));
  const int c0 = nx == 5 ? 7 : nx == 7 ? 8 : nx == 9 ? 9 : 10;
  ForEachWindow<kCols>(m, [&](int r, int c, int i) { Place(m, i, (r + r0) * kCols + (c0 - c), *result); });
  result->PlaneObject = m.PlaneObject;
}

// Hardware grid: rows centred as above, columns from the centred start;
// orientation 3 mirrors the rows, 1 neither, any other code the columns.
void Front_GetPafGoalMulti_QCHW(const void* stats, const void* qc_block, int32_t lens_pos,
                                _FrontAfPdafMultiResultFromPdaf* result, int, uint32_t, int32_t backlit,
                                int32_t orientation) {
  const FrontPdafRecords& rec = Front_PdafRecords();
  if (!rec.multi || !rec.multi->TuneRoi || !rec.lens || !stats || !result) return;
  _sFrontAfDataMultiWin& m = *rec.multi;
  TakeFrame(rec, lens_pos, backlit);
  Front_ProcessAfMultiWindow_QCHW(static_cast<const uint8_t*>(stats), static_cast<const uint8_t*>(qc_block),
                                  *rec.lens, m);
  const int nx = Columns(m), r0 = RowOffset(Rows(m));
  const int s0 = nx == 5 ? 3 : nx == 7 ? 2 : nx == 9 ? 1 : 0;
  ForEachWindow<kCols>(m, [&](int r, int c, int i) {
    int row = r + r0, col = s0 + c;
    if (orientation == 3) row = kFrontMultiRows - 1 - row;
    else if (orientation != 1) col = kCols - 1 - s0 - c;
    Place(m, i, row * kCols + col, *result);
  });
  result->PlaneObject = m.PlaneObject;
}
