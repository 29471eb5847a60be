// Companion-chip (K8) registers of the front AF library: the PAF setting,
// filter and WDR blocks and the companion window set, through the rear's
// writers on the front slots and entries.
#include "front_pd_result.h"
#include "front_pdaf.h"
#include "front_roi.h"

using namespace front_host;

// Fills the companion chip's register blocks in file-level globals and passes them to writers
// picked by chip type. Front_SetCompanionRoi instead edits the caller's window set in place: it
// fits the right edge, corrects the centre, evens the cell pairs and sends the result. With valid
// PD statistics it then updates the factors and keeps copies of the windows. Last, it matches a
// grid window to the new ROI and publishes the ROI in pixels, so those steps depend on the earlier
// edits.
_PafSettingK8 front_g_paf_setting_k8;
_PafFilterK8 front_g_paf_filter_k8;
_PafWdrK8 front_g_paf_wdr_k8;

namespace {

// Policy type that lets the shared af_k8 templates reach the front's chip type, exposure values,
// writers and slots. The int argument of the functions is ignored; the callers here pass 0.
struct FrontK8Layout {
  static uint32_t Chip(int) { return Front_GetChipType(); }
  static uint32_t HdrMode(int) { return front_host::HdrMode(); }
  static int16_t ExposureRatio(int) { return front_host::ExposureRatio(); }
  static void SendWrn(int, int slot, const void* b) { SendWrnBlock(slot, b); }
  static void SendQc(int, int slot, const void* b) { SendQcBlock(slot, b); }
  static constexpr int kWrnWdrSlot = kWrnK8WdrSlot, kQcWdrSlot = kQcK8WdrSlot;
  static constexpr int kWrnPafMainSlot = kWrnK8PafMainSlot, kWrnCafMainSlot = kWrnK8CafMainSlot,
                       kWrnPafSubSlot = kWrnK8PafSubSlot, kWrnCafSubSlot = kWrnK8CafSubSlot;
};

// Window state of the last hand-over with valid PD statistics.
_FrontMultiMainWindowsP5K8 g_cur_multi_main_roi;
_FrontMultiSubWindowsP5K8 g_cur_multi_sub_roi;
uint16_t g_mwm_end_y;

bool SensorTypeIn(int32_t s, std::initializer_list<int32_t> set) {
  for (int32_t v : set)
    if (s == v) return true;
  return false;
}

}  // namespace

// Returns -1 both for a missing record and for a missing PAF blob. That value is in neither set
// tested by Front_SetK8PafReg, so it selects the same settings as an unlisted type.
int32_t front_get_g_paf_cal_sensor_type() {
  const _AfVrlCal* cal = CalRecord();
  if (!cal) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Cal Data is NULL!!\n", "front_get_g_paf_cal_sensor_type", __LINE__);
    return -1;
  }
  if (!cal->paf_cal) return -1;
  return static_cast<const int32_t*>(cal->paf_cal)[kPafBlobSensorTypeWord];
}

void Front_SetK8PafReg() {
  const int32_t s = front_get_g_paf_cal_sensor_type();
  const uint32_t chip = Front_GetChipType();
  const uint32_t orient = PdOrientation();
  // The turned case needs both the QC chip and orientation 1 or 3; on other chips orientation has
  // no effect here.
  const bool qc_turned = chip == FRONT_CHIP_QC && (orient == 1 || orient == 3);
  // Sensor type 3 gives 0 and 700, type 9 gives 0 and 600, and type 4 or -1 gives 1 and 600.
  af_k8::FillPafSetting(front_g_paf_setting_k8,
                        {static_cast<uint16_t>(SensorTypeIn(s, {0, 3, 6, 9, 10}) ? 0 : 1),
                         static_cast<uint16_t>(qc_turned ? 0 : 1), 0,
                         static_cast<uint16_t>(SensorTypeIn(s, {0, 3, 6}) ? 700 : 600)},
                        front_get_g_apex_data().sv);
  switch (chip) {
    case FRONT_CHIP_QC:
      if (auto f = QcK8PafSetting()) f(QcContext(), &front_g_paf_setting_k8);
      break;
    case FRONT_CHIP_WRN:
      if (auto f = WrnK8PafSetting()) f(&front_g_paf_setting_k8);
      break;
    default: break;
  }
}

// Filled on both platforms, sent on Wrn only.
void Front_SetFilterK8() {
  front_g_paf_filter_k8 = af_k8::kPafFilterCamera0;
  if (Front_GetChipType() != FRONT_CHIP_WRN) return;
  // The same block goes to three writers; a null one is skipped without stopping the rest.
  for (int i = 0; i < 3; ++i)
    if (auto f = WrnK8Filter(i)) f(&front_g_paf_filter_k8);
}

void SetK8PafWdr() { af_k8::SetPafWdrT<FrontK8Layout>(0, front_g_paf_wdr_k8); }

void Front_SetRoiWrnK8(_FrontCompanionRoiData* k) { af_k8::SetRoiWrnK8T<FrontK8Layout>(0, k); }

// Returns 0 without tuning data, which makes the caller skip the right-edge fit. A ratio outside 0
// to 7 reads word 16, the same word as ratio 4.
int32_t Front_PdAreaWidth() {
  const auto* tune = static_cast<const uint32_t*>(front_get_addressg_pdaf_tune_common());
  if (!tune) return 0;
  static constexpr int kWord[8] = {9, 11, 13, 11, 16, 18, 20, 22};
  const int ratio = Front_GetSensorRatio();
  return static_cast<int32_t>(tune[ratio >= 0 && ratio < 8 ? kWord[ratio] : 16]);
}

void Front_SetCompanionRoi(_FrontCompanionRoiData* k, _FrontApRoiData*) {
  if (!k) return;
  _FrontMultiMainWindowsP5K8& m = k->paf_main;
  // Right-edge fit: up to 4 units right, then back inside the PD area.
  if (const int32_t b = Front_PdAreaWidth(); b > 0) {
    int32_t sx = m.start_x, ex = m.end_x;
    const int32_t room = b - 1 - ex;
    // With b = 500, an end of 490 moves by 4 to 494, while an end of 497 has room 2 and moves by 2
    // to 499, the last unit inside.
    const int32_t d = room >= 0 && room <= 3 ? room : 4;
    sx += d;
    ex += d;
    if (ex >= b) {
      // The start gives back the same overshoot as the end, so the width holds unless the start
      // stops at 0. With b = 500, an end of 505 becomes 509, and both edges then move back 10 to
      // leave the end at 499.
      sx = std::max(sx - (ex - (b - 1)), 0);
      ex = b - 1;
    }
    m.start_x = static_cast<uint16_t>(sx);
    m.end_x = static_cast<uint16_t>(ex);
  }
  // The sub windows shift by 4 even when the main window took a smaller step or no fit was made.
  k->paf_sub.start_x = static_cast<uint16_t>(k->paf_sub.start_x + 4);
  const int32_t width = static_cast<int32_t>(m.end_x) - m.start_x;
  if (width < m.cx) {
    FRONT_AF_LOG("[VRL_AF_ERR]%s (line %d) : PAF ROI Setting Error : center_x(%d) of Single ROI is bigger than ROI "
                 "width(%d) = roi_ex(%d) - roi_sx(%d) \n",
                 "Front_SetCompanionRoi", __LINE__, m.cx, width, m.end_x, m.start_x);
    FRONT_AF_LOG("[VRL_AF_ERR]%s (line %d) : PAF mwm_center_x is setted to half of ROI width \n",
                 "Front_SetCompanionRoi", __LINE__);
    // An inverted window has a negative width; the maximum with 0 then gives a centre of 0 instead
    // of a wrapped unsigned value.
    m.cx = static_cast<uint16_t>(std::max(width, 0) / 2);
  }
  // Must precede the writers and the copies below, so that both see the same adjusted window.
  af_k8::EvenCellPairs(m);
  switch (Front_GetChipType()) {
    case FRONT_CHIP_QC:
      // On QC a crop 1008 wide skips the window writers, but the bookkeeping after the switch
      // still runs.
      if (CropWidth() != 1008) {
        if (auto f = QcK8MainWindows()) f(QcContext(), &m);
        if (auto f = QcK8SubWindows()) f(QcContext(), &k->paf_sub);
      }
      break;
    case FRONT_CHIP_WRN: Front_SetRoiWrnK8(k); break;
    default: break;
  }
  // Without valid statistics the factors and the copies keep the values of the last valid
  // hand-over.
  if (GetPafStatsValidity() == 1) {
    const int ratio = Front_GetSensorRatio();
    Front_UpdateFactorMainRoi(0, 0, m.end_y, ratio, &m);
    Front_UpdateFactorMultiRoi(0, ratio, &k->paf_sub, front_g_pdaf_multi_win_result);
    g_mwm_end_y = m.end_y;
    g_cur_multi_main_roi = m;
    g_cur_multi_sub_roi = k->paf_sub;
  }
  // The front always takes the grid window under the new ROI, tracking or not.
  front_g_common_pdaf_2pd_param.flag_spi_window_changed_pdaf = 1;
  // Window units are 8 pixels, so the sum of two edges times 4 is the centre in pixels: edges 100
  // and 140 give 960, and their difference gives a size of 320. The modulo keeps the centre
  // product at 32764 or below, within 16 bits.
  const _FrontPdafMultiWindowIndex match = Front_GetPdafMultiWindowIndex(
      static_cast<uint16_t>((m.start_x + m.end_x) % 8192 * 4), static_cast<uint16_t>((m.start_y + m.end_y) % 8192 * 4),
      static_cast<uint16_t>((m.end_x - m.start_x) * 8), static_cast<uint16_t>((m.end_y - m.start_y) * 8));
  front_g_common_pdaf_2pd_param.selected_window_num_pdaf = static_cast<uint8_t>(match.index);
  front_g_pdaf_main_goal_info.selected_window_num = static_cast<uint8_t>(match.index);
  // The edges are scaled to pixels, but cx and cy are copied as they stand.
  auto px = [](uint16_t v) { return static_cast<uint16_t>(v * 8); };
  front_g_multi_main_roi = {m.cx, m.cy, px(m.start_x), px(m.start_y), px(m.end_x), px(m.end_y)};
}
