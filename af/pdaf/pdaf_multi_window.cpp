// Multi-window processing of the rear PDAF module: the Wrn MIPI chain of the
// wide camera and the Qualcomm hardware-PD chain of either camera, on the
// camera's blocks, and the intake of their result for the engine.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_core/pdaf_multi_window.h"
#include "pdaf_intake.h"
#include "pdaf_module.h"

using namespace rear_host;

namespace {

// Module state shared by both cameras and kept across boots. Of the
// previous frame only the band-0 curves feed the two-frame band.
pdafcore::PrevBand0 g_prev_multi_win[kMultiCells];
int32_t g_prev_mode_wrn[kMultiCells], g_prev_mode_qc[kMultiCells];
pdafcore::MultiKalmanState<kMultiCells> g_multi_kalman;
pdafcore::MultiStabilityState g_multi_stability;

constexpr pdafcore::PlaneArea kPlaneArea{2, 6, 3, 9};

void ProcessAfMultiWindow(const uint8_t* stats, const _sLensInfo& lens, _sAfDataMultiWin& m, int kalman_reset,
                          uint32_t gain_index) {
  pdafcore::ReadPafStatMIPI<kMultiCols>(stats, m);
  _sAfDataMultiWin* ext = PdafMultiExtension();
  if (gain_index != 0 && ext) pdafcore::ExtensionAreaMulti<kMultiCols>(m, gain_index, *ext);
  if (m.TuneRoi->word[pdafcore::kMultiFrameEnable] != 0) {
    pdafcore::ForEachWindow<kMultiCols>(
        m, [&](int, int, int i) { pdafcore::GenerateMultiFrameData(g_prev_multi_win[i], m.Win[i]); });
    for (int i = 0; i < kMultiCells; ++i) pdafcore::KeepBand0(g_prev_multi_win[i], m.Win[i]);
  }
  pdafcore::GetDispMulti<kMultiCols>(m);
  pdafcore::GetGoalMulti<kMultiCols>(lens, g_prev_mode_wrn, m);
  pdafcore::ApplyKalmanMulti<kMultiCols>(m, kalman_reset, g_multi_kalman);
  pdafcore::CheckPlaneObject<kMultiCols>(lens, kPlaneArea, m);
}

void ProcessAfMultiWindow_QCHW(const uint8_t* stats, const uint8_t* sat, const _sPafTuneModule& tune,
                               const _sLensInfo& lens, _sAfDataMultiWin& m) {
  pdafcore::ReadPafStatMIPI_QCHW<kMultiCols>(stats, sat, m);
  pdafcore::ForEachWindow<kMultiCols>(m, [&](int r, int, int i) {
    pdafcore::CalculateDispUnitRoi_QCHW(tune.ModuleId, m.Win[i].Band[1], m.RoiArea, m.Gain);
    uint32_t goal = 0;
    pdafcore::CalculateGoal_QCHW(lens, m.MovingLensPos[r], m.RoiArea, m.TuneRoi->word, m.Win[i], &goal, &m.Reli[i],
                                 m.HdrMode, tune.ModuleId);
    m.Goal[i] = static_cast<int32_t>(goal);
    g_prev_mode_qc[i] = m.Win[i].PafMode;
  });
  pdafcore::CheckPlaneObject<kMultiCols>(lens, kPlaneArea, m);
}

// Grid windows into the result planes. A grid of the camera's nominal row
// (column) count starts at row (column) 0, any other at 1; cells that would
// fall past the planes are left out.
void FillMultiResult(int cam, const _sAfDataMultiWin& m, _AfPdafMultiResultFromPdaf& out, bool qc) {
  if (m.OriROI_NoY != 0) {
    const int r0 = static_cast<int32_t>(m.OriROI_NoY) == g_max_multi_row[cam] ? 0 : 1;
    const int c0 = static_cast<int32_t>(m.OriROI_NoX) == g_max_multi_col[cam] ? 0 : 1;
    pdafcore::ForEachWindow<kMultiCols>(m, [&](int r, int c, int i) {
      if (r + r0 >= kMultiRows || c + c0 >= kMultiCols) return;
      const int o = (r + r0) * kMultiCols + c + c0;
      const int32_t reli = pdafcore::detail::AbsSat(m.Reli[i]);
      out.Goal[o] = m.Goal[i];
      out.Reli[o] = qc && cam == 1 ? reli >> 4 : reli;
      out.PafMode[o] = m.Win[i].PafMode;
      out.Contrast[o] = static_cast<int32_t>(m.Contrast[i][0]);
      if (!qc) out.MfLevel[o] = m.MfLevel[i];
    });
  }
  out.PlaneObject = m.PlaneObject;
}

}  // namespace

void GetPafGoalMulti(const void* stats, int32_t lens_pos, _AfPdafMultiResultFromPdaf* result, int kalman_reset,
                     uint32_t gain_index, int32_t, int32_t) {
  const PdafBlocks* b = PdafCameraBlocks(0);
  if (!b || !stats || !result) return;
  _sAfDataMultiWin& m = *b->multi;
  m.LensPosMain = b->main->LensPos;
  for (int32_t& p : m.MovingLensPos) p = lens_pos;
  if (gain_index == 0) gain_index = pdafcore::ExtensionGainIndex(b->main->Gain);
  ProcessAfMultiWindow(static_cast<const uint8_t*>(stats), *b->lens, m, kalman_reset, gain_index);
  pdafcore::ProcessAfMWMF<kMultiCols>(m.LensPosMain, m, g_multi_stability);
  FillMultiResult(0, m, *result, false);
}

void GetPafGoalMulti_QCHW(int cam, const void* stats, const void* sat, int32_t lens_pos,
                          _AfPdafMultiResultFromPdaf* result, int32_t, int32_t, int32_t) {
  const int c = cam == 0 ? 0 : 1;
  const PdafBlocks* b = PdafCameraBlocks(c);
  if (!b || !stats || !result) return;
  _sAfDataMultiWin& m = *b->multi;
  if (c == 1) m.RoiArea = 16;
  m.LensPosMain = b->main->LensPos;
  for (int32_t& p : m.MovingLensPos) p = lens_pos;
  ProcessAfMultiWindow_QCHW(static_cast<const uint8_t*>(stats), static_cast<const uint8_t*>(sat), *b->tune_module,
                            *b->lens, m);
  FillMultiResult(c, m, *result, true);
}

namespace {

// Statics of the low-light voiding of the grid (separate from the main
// window's).
int32_t g_multi_bv_preview_threshold = -1900, g_multi_bv_movie_threshold = -1600;

// Goals and reliabilities of the camera's grid rows (whole 13-word rows).
void ClearGoalsAndReliabilities(int cam, _AfPdafMultiResultFromPdaf& r) {
  const size_t words = static_cast<size_t>(std::clamp(g_max_multi_row[cam], 0, kMultiRows)) * kMultiCols;
  std::fill(r.Goal, r.Goal + words, 0);
  std::fill(r.Reli, r.Reli + words, 0);
}

void ClipReliabilities(int cam) {
  _AfPdafMultiResultFromPdaf& r = *get_g_pdaf_multi_win_result(cam);
  for (int row = 0; row < g_max_multi_row[cam]; ++row)
    for (int c = 0; c < g_max_multi_col[cam]; ++c) {
      int32_t& v = r.Reli[row * kMultiCols + c];
      v = std::min(v, kGridReliabilityMax);
    }
}

}  // namespace

// Which pointer the grid chain reads depends on the platform (the MIPI
// buffer on Wrn, the camera's hardware-PD records on Qualcomm): that pointer
// is the one required.
void GetMultiResultFromPafLib(int cam) {
  if (!ValidCam(cam)) return;
  _AfPdafMultiResultFromPdaf& r = *get_g_pdaf_multi_win_result(cam);
  const bool wrn = GetChipType(cam) == CHIP_WRN;
  const void* stats = wrn ? MipiPdStats(cam) : QcHwPdStats(cam);
  if (!stats) {
    if (wrn)
      AF_LOG("[VRL_AF_META] %s (line %d) : camID(%d) mipi_data pointer is NULL!!\n", "GetMultiResultFromPafLib",
             __LINE__, cam);
    else
      AF_LOG("[VRL_AF_META] %s (line %d) : camID(%d) hwpd_stats pointer is NULL!!\n", "GetMultiResultFromPafLib",
             __LINE__, cam);
    std::memset(&r, 0, sizeof r);
    return;
  }
  const uint32_t a = PdStatsFps1(cam), b = PdStatsFps2(cam);
  const uint16_t index = cam == 1 || (a == b && (a == 60 || a == 120)) ? 2 : 1;
  if (wrn)
    GetPafGoalMulti(stats, static_cast<int16_t>(LensPosition(cam)) / 2, &r, 1, 0,
                    static_cast<int16_t>(BacklitValue(cam)), get_g_af_mode(cam));
  else
    GetPafGoalMulti_QCHW(cam, stats, QcPdSaturation(cam), get_g_lens_position(cam, index), &r, 1, 0,
                         static_cast<int16_t>(BacklitValue(cam)));
  if (g_flag_phase_lib[cam] == 0) ClearGoalsAndReliabilities(cam, r);
  const int32_t bv = get_g_apex_data(cam).bv;
  const _AfMode mode = get_g_af_mode(cam);
  int32_t& threshold = mode == 4 || mode == 7 ? g_multi_bv_movie_threshold : g_multi_bv_preview_threshold;
  const bool movie = &threshold == &g_multi_bv_movie_threshold;
  const bool dark = bv < threshold;
  threshold = dark ? (movie ? -1500 : -1800) : (movie ? -1600 : -1900);
  if (dark) {
    EmptyPrintf("[cam_id_%d] %s (line %d) use_contrast_bv_flag(%d)\n", cam, "GetMultiResultFromPafLib", __LINE__, 1);
    ClearGoalsAndReliabilities(cam, r);
  }
}

void GetPdafMultiRoiResult(int cam) {
  if (!ValidCam(cam)) return;
  const uint16_t validity = GetPafStatsValidity(cam);
  if (cam == 0 ? validity != 1 : validity == 0) {
    EmptyPrintf("[cam_id_%d] %s : statistics not valid (%d)\n", cam, "GetPdafMultiRoiResult", validity);
    return;
  }
  GetMultiResultFromPafLib(cam);
  ClipReliabilities(cam);
}
