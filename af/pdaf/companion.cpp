// Companion-chip (K8) registers: the PAF setting, knee, WDR and filter blocks
// and the window sets, filled in library-owned records and handed to the
// host, which programs the chip. Also the companion-memory hooks and the
// software-correlation enable, constant in this build.
#include <algorithm>
#include <cmath>

#include "af_internal.h"
#include "af_log.h"
#include "pdaf_intake.h"
#include "pdaf_module.h"

using namespace rear_host;

namespace {

// Each setter below refills its whole record before passing its address to the host call, so no
// field is left over from an earlier setting.
_PafSettingK8 g_paf_setting_k8;
_PafKneeK8 g_paf_knee_k8;
_PafWdrK8 g_paf_wdr_k8;
_PafFilterK8 g_paf_filter_k8;

// Window state of the last hand-over.
_MultiMainWindowsP5K8 g_cur_multi_main_roi;
_MultiSubWindowsP5K8 g_cur_multi_sub_roi;
// Kept apart from the stored main window because set_g_mwm_end_y can change it alone.
// UpdateAperireK8Cal passes this value, not the end_y of the stored record.
uint16_t g_mwm_end_y;
_MultiMainRoiPixels g_multi_main_roi[kAfCameraCount];

// These three types get word 700 and a leading 0 in SetK8PafReg, whatever the gain.
bool WideSensorType(int32_t t) { return t == 0 || t == 3 || t == 6; }

// Iris type of the aperture value: 1 for the small aperture (24 or 240).
uint32_t IrisType(int cam) {
  // Both scales of the aperture value are accepted, so 24 and 240 mean the same. An unknown value
  // is only logged and then treated like 15 or 150.
  const int16_t a = static_cast<int16_t>(ApertureValue(cam));
  if (a == 24 || a == 240) return 1;
  if (a != 15 && a != 150) EmptyPrintf("[VRL_AF] %s : aperture type unknown %d\n", "IrisType", a);
  return 0;
}

// Both updates take the same iris and sensor ratio, so the main-window and multi-window factors
// describe the same state.
void UpdateWindowFactors(int cam, uint32_t iris, const _MultiMainWindowsP5K8& main, const _MultiSubWindowsP5K8& sub) {
  const int ratio = GetSensorRatio(cam);
  UpdateFactorMainRoi(static_cast<uint32_t>(cam), iris, 0, main.end_y, ratio, &main);
  UpdateFactorMultiRoi(static_cast<uint32_t>(cam), iris, ratio, &sub, get_g_pdaf_multi_win_result(cam));
}

// Rear layout of the shared K8 writers: the rear slots and entries.
struct RearK8Layout {
  // The shared writers take this struct as a template argument, so its members are static and no
  // object is ever made.
  static uint32_t Chip(int cam) { return GetChipType(cam); }
  static uint32_t HdrMode(int cam) { return PdafExposureValue(cam); }
  static int16_t ExposureRatio(int cam) { return PdafExposureRatio(cam); }
  static void SendWrn(int cam, int slot, const void* b) { WrnBlock(cam, slot, b); }
  static void SendQc(int cam, int slot, const void* b) { QcBlock(cam, slot, b); }
  static constexpr int kWrnWdrSlot = kWrnK8WdrSlot, kQcWdrSlot = kQcK8WdrSlot;
  static constexpr int kWrnPafMainSlot = kWrnK8PafMainSlot, kWrnCafMainSlot = kWrnK8CafMainSlot,
                       kWrnPafSubSlot = kWrnK8PafSubSlot, kWrnCafSubSlot = kWrnK8CafSubSlot;
};

}  // namespace

int CheckSwPafEnable(int) { return 0; }
// Nothing is reserved and 1 is returned, which is why the matching deallocation has nothing to
// release.
int AllocateCompanionMemoryWrn(int) { return 1; }
int AllocateCompanionMemoryQc(int) { return 1; }
void DeallocateCompanionMemoryWrn(int) {}
void DeallocateCompanionMemoryQc(int) {}

// Camera 0 only. Both records are filled before the chip is looked at, so they are current even if
// the chip type is neither of the two handled.
void SetK8PafReg(int cam) {
  if (cam != 0) return;
  const bool typed = WideSensorType(get_g_paf_cal_sensor_type(0));
  const uint16_t aperture = ApertureValue(0);
  // For the other sensor types the gain decides: 1.0 gives 400 and 1.5 gives 550.
  const uint16_t word22 = typed ? 700 : (get_g_apex_data(0).gain <= 1.0f ? 400 : 550);
  // The third value is 0 for the small aperture and 1 otherwise, the reverse of what IrisType
  // returns. The initialiser is positional, so the order matters.
  af_k8::FillPafSetting(g_paf_setting_k8,
                        {static_cast<uint16_t>(typed ? 0 : 1), 1,
                         static_cast<uint16_t>(aperture == 240 || aperture == 24 ? 0 : 1), word22},
                        get_g_apex_data(0).sv);

  const _AfMode mode = get_g_af_mode(0);
  // The first field is 0 in AF modes 4 and 7 and 1 in the others; the fifteen knee values do not
  // depend on the mode.
  g_paf_knee_k8 = {static_cast<uint16_t>(mode == 4 || mode == 7 ? 0 : 1),
                   {3095, 1222, 856, 602, 425, 300, 212, 150, 52, 74, 106, 150, 212, 300, 328}};
  switch (GetChipType(0)) {
    case CHIP_WRN:
      WrnSetK8PafKnee(0, &g_paf_knee_k8);
      WrnSetK8PafSetting(0, &g_paf_setting_k8);
      break;
    // QC receives the setting only; the knee record filled above is not sent to it.
    case CHIP_QC: QcSetK8PafSetting(0, &g_paf_setting_k8); break;
    default: break;
  }
}

void SetK8PafWdr(int cam) { af_k8::SetPafWdrT<RearK8Layout>(cam, g_paf_wdr_k8); }

void SetFilterK8(int cam) {
  if (cam != 0) return;
  g_paf_filter_k8 = af_k8::kPafFilterCamera0;
  if (GetChipType(0) == CHIP_WRN) WrnSetK8PafFilter(0, &g_paf_filter_k8);
}

// The null test has to come first because the trace line reads the record after the hand-over.
void SetRoiWrnK8(int cam, _CompanionRoiData* k) {
  if (!k) return;
  af_k8::SetRoiWrnK8T<RearK8Layout>(cam, k);
  EmptyPrintf("[cam_id_%d] %s : paf main (%d %d %d %d %d %d)\n", cam, "SetRoiWrnK8", k->paf_main.cx, k->paf_main.cy,
              k->paf_main.start_x, k->paf_main.start_y, k->paf_main.end_x, k->paf_main.end_y);
}

void SetRoiQcK8(int cam, _CompanionRoiData* k) {
  if (cam != 0 || !k) return;
  QcSetK8PafMainWindows(0, &k->paf_main);
  QcSetK8PafSubWindows(0, &k->paf_sub);
}

void SetRoiWrnPdpTele(int cam, const _RoiTelePhase* phase, _CompanionRoiData*) {
  if (phase)
    EmptyPrintf("[cam_id_%d] %s : tele phase roi (%d %d %d %d %d %d)\n", cam, "SetRoiWrnPdpTele", phase->cx, phase->cy,
                phase->start_x, phase->start_y, phase->end_x, phase->end_y);
}

// Order matters here: the windows are adjusted and handed over, the factors follow, and then the
// same windows are matched to the grid and published in pixels.
void SetCompanionRoi(int cam, _CompanionRoiData* k, _ApRoiData*) {
  if (!ValidCam(cam) || !k) return;
  _MultiMainWindowsP5K8& m = k->paf_main;
  if (cam == 0) {
    // Runs before everything else because the hand-over, the factors, the stored copy and the grid
    // match all read this record through m.
    af_k8::EvenCellPairs(m);
    if (GetChipType(0) == CHIP_QC) {
      // At a crop width of 1008 the QC windows are not sent, but the factors and the grid match
      // below are still updated.
      if (CropWidth(0) != 1008) SetRoiQcK8(0, k);
    } else if (GetChipType(0) == CHIP_WRN) {
      SetRoiWrnK8(0, k);
    }
    // The windows are stored only together with a factor update, so UpdateAperireK8Cal later
    // replays a set that was really used.
    if (GetPafStatsValidity(0) == 1) {
      UpdateWindowFactors(0, IrisType(0), m, k->paf_sub);
      g_mwm_end_y = m.end_y;
      g_cur_multi_main_roi = m;
      g_cur_multi_sub_roi = k->paf_sub;
    }
  } else {
    if (GetChipType(cam) == CHIP_WRN) SetRoiWrnK8(cam, k);
    UpdateWindowFactors(cam, 0, m, k->paf_sub);
  }
  _AfPdaf2PdParam& p = PdafTwoPdParam(cam);
  p.flag_spi_window_changed_pdaf = 1;
  // Windows are in 8-pixel units. Start plus end is twice the centre, so times 4 gives pixels: 100
  // and 120 give centre 880 and width 160.
  const _PdafMultiWindowMatch match =
      GetPdafMultiWindowIndex(cam, (m.start_x + m.end_x) % 8192 * 4, (m.start_y + m.end_y) % 8192 * 4,
                              (m.end_x - m.start_x) * 8, (m.end_y - m.start_y) * 8);
  // While tracking runs, the earlier selection is kept and the new match is dropped; the goal info
  // then repeats whichever index is in force.
  if (TrackingFlag(cam) != 1) p.selected_window_num_pdaf = static_cast<uint8_t>(match.index);
  PdafMainGoalInfo(cam).selected_window_num = p.selected_window_num_pdaf;
  // The result is cut to 16 bits, so units up to 8191 (65528 pixels) fit. The cx and cy fields are
  // copied unscaled.
  auto px = [](uint16_t v) { return static_cast<uint16_t>(v * 8); };
  g_multi_main_roi[cam] = {m.cx, m.cy, px(m.start_x), px(m.start_y), px(m.end_x), px(m.end_y)};
}

// Tele phase ROI in 8-pixel units from the first AP window: rows two units
// up, a centre kept clear of the frame edge and half sizes of 8..25 units.
void CalculateTelePhaseRoi(int cam, const _ApRoiData* ap, _RoiTelePhase* out) {
  if (!ap || !out) return;
  const uint16_t* w = ap->window[0];
  // Rows below 16 pixels give 0, since the unsigned subtraction would wrap. Pixel 100 gives 12 - 2
  // = 10.
  auto row = [](uint16_t px) { return px < 16 ? 0u : px / 8u - 2u; };
  const uint32_t x0 = w[0] / 8u, x1 = w[2] / 8u, y0 = row(w[1]), y1 = row(w[3]);
  // Unsigned differences, so each window end must not lie before its start.
  uint32_t hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
  // The centre uses the half sizes before they are clamped. With at least 35 and 25 here and at
  // most 25 below, the start is never under 10 across or 0 down.
  const uint32_t cx = std::max(x0 + hw, 35u), cy = std::max(y0 + hh, 25u);
  // The output's cx and cy hold 1.6 times the half size, not the centre. Pixels 800 to 960 give
  // half width 10, cx 16, start 100 and end 120.
  hw = std::clamp(hw, 8u, 25u);
  hh = std::clamp(hh, 8u, 25u);
  *out = {static_cast<int32_t>(hw * 1.6), static_cast<int32_t>(hh * 1.6), static_cast<int32_t>(cx - hw),
          static_cast<int32_t>(cy - hh), static_cast<int32_t>(cx + hw), static_cast<int32_t>(cy + hh)};
  const _MultiMainWindowsP5K8 set{static_cast<uint16_t>(out->cx),      static_cast<uint16_t>(out->cy),
                                  static_cast<uint16_t>(out->start_x), static_cast<uint16_t>(out->start_y),
                                  static_cast<uint16_t>(out->end_x),   static_cast<uint16_t>(out->end_y)};
  UpdateFactorMainRoi(static_cast<uint32_t>(cam), 0, 0, set.end_y, GetSensorRatio(cam), &set);
}

// Replays the stored windows with the present iris type, so an aperture change reaches the factors
// without a new window hand-over.
void UpdateAperireK8Cal(int cam) {
  if (!ValidCam(cam) || GetPafStatsValidity(cam) == 0) return;
  const uint32_t iris = IrisType(cam);
  const int ratio = GetSensorRatio(cam);
  UpdateFactorMainRoi(static_cast<uint32_t>(cam), iris, 0, g_mwm_end_y, ratio, &g_cur_multi_main_roi);
  UpdateFactorMultiRoi(static_cast<uint32_t>(cam), iris, ratio, &g_cur_multi_sub_roi, get_g_pdaf_multi_win_result(cam));
}

void set_g_mwm_end_y(uint16_t value) { g_mwm_end_y = value; }
uint16_t get_g_mwm_end_y() { return g_mwm_end_y; }
_MultiSubWindowsP5K8 get_g_cur_multi_sub_roi() { return g_cur_multi_sub_roi; }
// A camera number other than 1 reads entry 0, which keeps the index inside the array.
_MultiMainRoiPixels get_g_multi_main_roi(int cam) { return g_multi_main_roi[cam == 1 ? 1 : 0]; }
