// Multi-window phase result of the front camera and the phase results to
// the host: each MIPI frame with valid PD statistics the multi-window step
// fills the 7 x 11 result (voided when the module is not initialised or the
// scene is dark) and its reliabilities are clipped; on Wrn every frame the
// single result goes to entry 60 and the grid to entry 61.
#include <algorithm>
#include <cstring>

#include "front_engine.h"
#include "front_pd_result.h"
#include "front_pdaf.h"

using namespace front_host;

namespace {

// Smallest calibration value that sends a QC chip to the hardware statistics path; an equal value
// already qualifies.
constexpr int32_t kHwpdCalVersion = 20181024;
// Darkness state carried from frame to frame, separate from the one the single-window intake
// keeps, so the two gates can differ. Front_ResetMultiResultState clears it.
afshared::BvDarkness g_multi_darkness;

// Voids the windows without touching their modes or the plane/object data, so those still hold
// what the multi-window step left.
void ClearGoalsAndReliabilities(_FrontAfPdafMultiResultFromPdaf& m) {
  std::memset(m.Goal, 0, sizeof m.Goal);
  std::memset(m.Reli, 0, sizeof m.Reli);
}

// Returns true when the caller must stop. The whole record is wiped then, modes included, so that
// windows of an earlier frame cannot be picked by the ring search.
bool MissingStatistics(const void* stats, const char* message, _FrontAfPdafMultiResultFromPdaf& m) {
  if (stats) return false;
  FRONT_AF_LOG(message, "GetMultiResultFromPafLib", __LINE__);
  std::memset(&m, 0, sizeof m);
  return true;
}

}  // namespace

// Clipping comes last because it works in place on what the step has just filled. With a validity
// other than 1 the grid keeps the values of the last usable frame.
void Front_GetPdafMultiRoiResult() {
  if (GetPafStatsValidity() != 1) return;
  GetMultiResultFromPafLib();
  Front_RearrangeMultiDataByFrontSensorRatio();
  ClippingMulitSNRData();
}

// Picks one of two statistics sources by chip and calibration, fills the shared grid from it, then
// applies the two voiding gates. A missing source returns early, so the darkness state is not
// updated on that frame.
void GetMultiResultFromPafLib() {
  _FrontAfPdafMultiResultFromPdaf* m = front_g_pdaf_multi_win_result;
  if (!m) return;
  const void* mipi = MipiData();
  const void* hwpd = HwpdStats();
  const int32_t backlit = static_cast<int16_t>(Backlit());
  const bool qc = Front_GetChipType() == FRONT_CHIP_QC;
  // Both conditions are needed: a QC chip with an older calibration value falls back to the MIPI
  // statistics and still takes its lens position from the QC history.
  const bool hardware = qc && static_cast<int32_t>(front_get_g_cal_data().paf_cal_data_info) >= kHwpdCalVersion;
  static constexpr char kNoMipi[] = "[VRL_AF_META] %s (line %d) : mipi_data pointer is NULL!!\n";
  static constexpr char kNoHwpd[] = "[VRL_AF_META] %s (line %d) : hwpd_stats pointer is NULL!!\n";
  if (hardware) {
    if (MissingStatistics(hwpd, kNoHwpd, *m)) return;
    Front_GetPafGoalMulti_QCHW(hwpd, HwpdAux(), front_get_g_lens_position(1), m, 1, 0, backlit, PdOrientation());
  } else {
    if (MissingStatistics(mipi, kNoMipi, *m)) return;
    // The Wrn position is read as a signed 16-bit value and halved towards zero, for example 513
    // becomes 256.
    const int32_t lens = qc ? front_get_g_lens_position(1) : static_cast<int16_t>(LensPosition()) / 2;
    Front_GetPafGoalMulti(mipi, lens, m, 1, 0, backlit);
  }
  if (front_g_flag_phase_lib == 0) ClearGoalsAndReliabilities(*m);
  const int32_t mode = front_get_g_af_mode();
  // Update runs even when the previous gate has already cleared the grid, so the darkness state
  // keeps following the brightness. Modes 4 and 7 are passed as movie modes, as in the
  // single-window intake.
  if (g_multi_darkness.Update(mode == 4 || mode == 7, front_get_g_apex_data().bv)) ClearGoalsAndReliabilities(*m);
}

void Front_RearrangeMultiDataByFrontSensorRatio() {
  if (!front_g_pdaf_multi_win_result) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : front_g_pdaf_multi_win_result pointer is NULL!!\n",
                 "Front_RearrangeMultiDataByFrontSensorRatio", __LINE__);
    return;
  }
  // Prints the first column of the seven rows and leaves the grid as it is; the data is not moved.
  for (int r = 0; r < kFrontMultiRows; ++r)
    Front_EmptyPrintf("[VRL_AF_META] row %d goal %d rel %d\n", r,
                      front_g_pdaf_multi_win_result->Goal[r * kFrontMultiCols],
                      front_g_pdaf_multi_win_result->Reli[r * kFrontMultiCols]);
}

void ClippingMulitSNRData() {
  // Only the upper end is limited, so a negative reliability passes through unchanged.
  if (_FrontAfPdafMultiResultFromPdaf* m = front_g_pdaf_multi_win_result)
    for (int32_t& r : m->Reli) r = std::min(r, kFrontGridReliabilityMax);
}

void Front_SetSelectiveFocuseResult() {
  if (!front_g_pdaf_multi_win_result) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : front_g_pdaf_multi_win_result pointer is NULL!!\n",
                 "Front_SetSelectiveFocuseResult", __LINE__);
    return;
  }
  afshared::FoldSelectiveFocusModes(front_g_pdaf_multi_win_result->PafMode, kFrontMultiCells);
}

// Needs the single and multi result blocks to be allocated, since both are read directly. The
// host's single entry is written before its grid entry is looked at.
void Front_UpdatePhaseResultToHal() {
  const double zoom = afshared::PhaseZoomRatio(CropWidth(), ZoomCropWidth(), ZoomCropHeight());
  const uint32_t chip = Front_GetChipType();
  const _FrontAfPdafSingleResultFromPdaf& r = *front_g_pdaf_single_win_result;
  afshared::WriteSingleResultToHost(static_cast<_PafSingleResultToHal*>(PhaseResult()), chip, r.PafMode, r.Goal,
                                    r.Reli);
  const _FrontAfPdafMultiResultFromPdaf& m = *front_g_pdaf_multi_win_result;
  auto* h = static_cast<_FrontPafHostGridResult*>(PhaseMultiResult());
  // Without a grid entry the host still has the single result; the mode folding is skipped as
  // well.
  if (!h) return;
  afshared::WriteGridHeaderToHost(h, m.PlaneObject);
  // Folding works on the modes of the shared result, so it has to precede the grid write that
  // passes the same record on.
  Front_SetSelectiveFocuseResult();
  const bool no_map = afshared::FocusMapOff(zoom, front_g_common_pdaf_2pd_param.selected_window_num_pdaf,
                                            kFrontMainWindow, Front_GetAfStatus());
  afshared::WriteGridResultToHost(h, chip, m, no_map, front_promode_ui_result);
}

// ---- companion IIR statistics readers (nothing calls them) -------------------------

void GetSingleCompanionIirDataFromPdafLib() {
  const void* stats = SpiStats();
  if (!stats) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : spi_data pointer is NULL!!\n", "GetSingleCompanionIirDataFromPdafLib",
                 __LINE__);
    return;
  }
  if (!front_g_contrast_stats_single_main_iir) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : front_g_contrast_stats_single_main_iir pointer is NULL!!\n",
                 "GetSingleCompanionIirDataFromPdafLib", __LINE__);
    return;
  }
  afshared::GetSingleCompanionIirDataPdaf(stats, front_g_contrast_stats_single_main_iir);
}

void GetMultiCompanionIirData() {
  const uint8_t* mipi = static_cast<const uint8_t*>(MipiData());
  if (!mipi) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : mipi_data pointer is NULL!!\n", "GetMultiCompanionIirData", __LINE__);
    return;
  }
  if (!front_g_contrast_stats_multi_win_iir) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : g_stats_multi_win_iir pointer is NULL!!\n", "GetMultiCompanionIirData",
                 __LINE__);
    return;
  }
  // The byte offset into the MIPI data depends on the chip: 17664 on QC, 38912 otherwise. The
  // reader called next ignores this pointer and just resets the record.
  const size_t from = Front_GetChipType() == FRONT_CHIP_QC ? 17664 : 38912;
  Front_GetMultiCompanionIirDataPdaf(mipi + from, front_g_contrast_stats_multi_win_iir);
}

// The multi-window IIR record is reset, whatever the statistics hold.
void Front_GetMultiCompanionIirDataPdaf(const void*, _FrontMultiWinContrastStats* record) {
  // The clear comes before the loop so that the tail entries end up at 1000 whatever part of the
  // record the clear covers.
  std::memset(record, 0, 1540);
  for (uint64_t& v : record->tail) v = 1000;
}

// Forgets the darkness history only; the grid result itself stays.
void Front_ResetMultiResultState() { g_multi_darkness = {}; }
