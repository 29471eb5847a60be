// Front AF windows: the AP ROI and the companion chip's (K8) ROI for normal,
// touch, face and tracking AF. The rules the front shares with the rear (face
// maximum, widening directions, touch centring, tracking centre) are the
// rear's; sizes, limits and the low-light widening are the front's.
#include "front_roi.h"

#include "af_roi_rules.h"

using namespace front_host;
using af_roi_rules::Box;
using af_roi_rules::Trunc;

namespace {

// Computes focus windows into the caller's records along two parallel paths, one for the AP and
// one for the K8. Both read the crop, refresh the ROI type and dispatch on it to a normal, touch,
// face or tracking routine, then run a validity step. The K8 path also fills a sub-window grid and
// converts its copies with a divide number at the end. The low-light flags outlive a call, one for
// each path, so face windows depend on earlier brightness until Front_ResetRoiState clears them.
constexpr int32_t kFrontFullHeight = 2736;  // bottom limits: this height x the second ratio

// Sizes and limits read once per calculation: W and H are the crop, zw and zh the zoomed crop, rA
// and rB the two chip-dependent ratios.
struct Frame {
  int32_t W, H, zw, zh;
  float rA, rB;
};

bool Qc() { return Front_GetChipType() == FRONT_CHIP_QC; }
using front_roi::RatioA;
// Touch and tracking multiply this by the fixed height 2736, not by the crop height: 0.84 puts the
// bottom limit at 2298.24 and 0.95 at 2599.2.
float RatioB() { return Qc() ? 0.95f : 0.84f; }
// Selects the larger touch and tracking windows. It tests the level, whereas the normal windows
// test the bv value itself.
bool Dark() { return front_get_g_apex_data().bv_level >= 2; }
int32_t Bv() { return front_get_g_apex_data().bv; }

// Image and zoomed crop; a zero zoomed crop is the whole crop.
Frame ReadFrame() {
  Frame f{static_cast<int32_t>(CropWidth()), static_cast<int32_t>(CropHeight()), ZoomCropWidth(), ZoomCropHeight(),
          RatioA(), RatioB()};
  if (f.zw == 0 || f.zh == 0) {
    Front_EmptyPrintf("[VRL_AF_ERR] %s (line %d) : sensor_crop size is invalid!! crop(%d, %d)\n", "Front_CalculateApRoi",
                      __LINE__, f.zw, f.zh);
    // Each side is replaced on its own, and only when zero. A negative size stays and is rejected
    // by Valid.
    if (f.zw == 0) f.zw = f.W;
    if (f.zh == 0) f.zh = f.H;
  }
  return f;
}
// Both entry points stop on a false answer before they write a window.
bool Valid(const Frame& f) { return f.W > 0 && f.H > 0 && f.zw > 0 && f.zh > 0; }

void SetWindow(_FrontApWindowSlot& w, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  w.v[0] = af_k8::U16(sx);
  w.v[1] = af_k8::U16(sy);
  w.v[2] = af_k8::U16(ex);
  w.v[3] = af_k8::U16(ey);
}
using front_roi::SetAfAndWideWindows;

Box BoxOf(const _FrontFaceData& f) {
  return {static_cast<int32_t>(f.left), static_cast<int32_t>(f.top), static_cast<int32_t>(f.right),
          static_cast<int32_t>(f.bottom)};
}

void StoreFace(_FrontFaceData* face, const Box& b) {
  // Negative edges become 0 before the cast, since -5 would otherwise turn into a value above four
  // billion.
  face->left = static_cast<uint32_t>(std::max(b.l, 0));
  face->top = static_cast<uint32_t>(std::max(b.t, 0));
  face->right = static_cast<uint32_t>(std::max(b.r, 0));
  face->bottom = static_cast<uint32_t>(std::max(b.b, 0));
}

// Low-light flags of the face widening (AP and K8): set at Bv -701 or below,
// cleared at -399 or above; no widening while set.
struct LowLight {
  bool on = false;
  // Between -700 and -400 the previous answer holds, which keeps the widening from flickering:
  // -750 sets the flag, -500 leaves it set and -399 clears it.
  bool Update(int32_t bv) {
    if (bv <= -701) on = true;
    else if (bv >= -399) on = false;
    return on;
  }
};
// Each path advances its own flag, so running one calculation does not change the state the other
// sees.
LowLight g_ap_low_light, g_k8_low_light;

void Widen(Box& b, int32_t W, int32_t H, LowLight& flag) {
  // The flag is advanced on each call, even when the box itself would not need widening.
  const float shrink = flag.Update(Bv()) ? 0.0f : (Qc() ? 0.10f : 0.15f);
  af_roi_rules::ExpandFaceBox(af_roi_rules::FaceOrientFor(Front_GetChipType(), FaceOrientation()), b, W, H, 0.0f,
                              shrink);
}

// Face box: the maximum is a third of the crop, the minimum 280 pixels about
// the centre.
void FaceLimits(Box& b, int32_t W, int32_t H, float rB) {
  // The order matters on small crops. At a height of 746 the maximum is 248, below the minimum of
  // 279, so the minimum must come after it. The bottom limit follows both because they can move
  // the lower edge.
  af_roi_rules::LimitFaceMax(b, W / 3, H / 3);
  af_roi_rules::LimitFaceMin(b, 279, 140, 140, W, H);
  af_roi_rules::LimitBottomAndCorner(b, H, rB);
}

void LogSizeError(const char* fmt, const char* fn, int line, const Frame& f) {
  FRONT_AF_LOG(fmt, fn, line, f.W, f.H, f.zw, f.zh);
}

// Crop sizes whose coordinates must grow by 3/2 before they go to the K8. K8NormalFrame lists the
// same three sizes, so the two must change together.
bool K8BinnedFrame(int32_t W, int32_t H) {
  return (W == 1824 && H == 1824) || (W == 2432 && H == 1824) || (W == 2644 && H == 1488);
}
using front_roi::FinishK8Window;

// Multi sub-window geometry per sensor ratio, in divide units.
struct SubRow {
  uint8_t sx, sy, cols, rows;
};
// Indexed by sensor ratio 0 to 7. Ratio 0 with divide number 8 starts at (64, 80) and has 11 by 7
// windows.
constexpr SubRow kSubRows[8] = {{8, 10, 11, 7}, {28, 24, 11, 5}, {30, 9, 7, 7}, {28, 2, 11, 5},
                                {4, 22, 9, 5},  {20, 44, 9, 3},  {38, 22, 5, 5}, {20, 26, 9, 3}};

}  // namespace

namespace front_roi {

float RatioA() { return Qc() ? 0.95f : 0.875f; }

void SetAfAndWideWindows(_FrontApRoiData& roi, const Box& b) {
  SetWindow(roi.window[0], b.l, b.t, b.r, b.b);
  // The second window is 6 pixels wider on each side and has the same height.
  SetWindow(roi.window[1], b.l - 6, b.t, b.r + 6, b.b);
  roi.count = 2;
}

void PlaceNormalWindows(_FrontApRoiData& roi, int32_t W, int32_t H, float rA, int32_t hw, int32_t hh, int32_t lhw,
                        int32_t lhh) {
  int32_t cx = W / 2, cy = H / 2;
  // The right and bottom corrections come first and the left and top ones last, so the margin of
  // 10 at the top left wins when the window does not fit. For height 746, ratio 0.875 and half
  // height 320, the centre goes from 373 to 322 and then to 330.
  if (hw + cx >= W - 4) cx = W - hw - 10;
  if (rA * static_cast<float>(H) - 4.0f <= static_cast<float>(hh + cy))
    cy = Trunc(rA * static_cast<float>(H) - static_cast<float>(hh) - 10.0f);
  if (cx <= hw + 10) cx = hw + 10;
  if (cy <= hh + 10) cy = hh + 10;
  SetWindow(roi.window[0], cx - hw, cy - hh, cx + hw, cy + hh);
  // The large window shares the corrected centre, but its own edges are not checked here.
  SetWindow(roi.window[1], cx - lhw, cy - lhh, cx + lhw, cy + lhh);
  roi.count = 2;
}

// Normal AF enlarges the frame before it places windows, because its window sizes are meant for
// the enlarged frame: 2432 x 1824 becomes 3648 x 2736, and 2644 x 1488 becomes 3966 x 2232. Other
// sizes pass unchanged.
void K8NormalFrame(int32_t& W, int32_t& H) {
  if ((W == 1824 && H == 1824) || (W == 2432 && H == 1824)) W = W * 3 / 2, H = 2736;
  else if (W == 2644 && H == 1488) W = W * 3 / 2, H = 2232;
}

void FinishK8Window(_MultiMainWindowsP5K8& m, int32_t W, int32_t H) {
  if (K8BinnedFrame(W, H)) {
    m.start_x = af_k8::U16(m.start_x * 3 / 2);
    m.start_y = af_k8::U16(m.start_y * 3 / 2);
    m.end_x = af_k8::U16(m.end_x * 3 / 2);
    m.end_y = af_k8::U16(m.end_y * 3 / 2);
  }
  // Taken after the scaling, so the centre values match the final window. On a binned frame, edges
  // 1000 and 1400 become 1500 and 2100, which gives a cx of 200.
  m.cx = af_k8::U16((static_cast<int32_t>(m.end_x) - m.start_x) / 3);
  m.cy = af_k8::U16((static_cast<int32_t>(m.end_y) - m.start_y) / 3);
}

void FillK8MultiSubWindow(_MultiSubWindowsP5K8& s, int div) {
  const int ratio = Front_GetSensorRatio();
  // An unknown ratio leaves the sub-window record as it was, including its on flag.
  if (ratio < 0 || ratio > 7) return;
  const SubRow& r = kSubRows[ratio];
  s.on = 1;
  s.start_x = af_k8::U16(r.sx * div);
  s.start_y = af_k8::U16(r.sy * div);
  // Window sizes are fixed in divide units: divide number 8 gives 320 x 368 and 4 gives 160 x 184.
  s.size_x = af_k8::U16(40 * div);
  s.size_y = af_k8::U16(46 * div);
  s.gap_x = s.gap_y = 0;
  s.count_x = r.cols;
  s.count_y = r.rows;
}

}  // namespace front_roi

void Front_ResetRoiState() { g_ap_low_light = g_k8_low_light = LowLight{}; }

void Front_UpdateRoiType() {
  front_set_g_roi_type(afshared::RoiTypeFor(TrackingFlag(), front_get_g_af_mode(), front_get_g_face_data().flag == 1));
}

// ---- AP ROI ------------------------------------------------------------------------

void Front_DetermineNormalRoiSize(_FrontRoiRecords*, int W, int H, int* half_width, int* half_height,
                                  int* large_half_width, int* large_half_height) {
  const int32_t bv = Bv();
  int32_t s = 240;
  // Half size 240, or 320 below bv 0. The tripod test stands last because it feeds a gyro sample
  // into its histories, so it runs only on QC below -1000.
  if (bv < 0) s = Qc() && bv < -1000 && Front_CheckTripodFlag() == 1 ? 640 : 320;
  // A crop 1216 wide halves the size, for example from 320 to 160. This must come before the large
  // sizes, which are derived from s.
  if (W == 1216) s /= 2;
  *half_width = *half_height = s;
  *large_half_width = std::min(static_cast<int32_t>(0.4 * W), 2 * s);
  *large_half_height = std::min(static_cast<int32_t>(0.4 * H), 2 * s);
}

void Front_CalculateApRoiForNormalAf(_FrontRoiRecords* e, int W, int H, int, int, float rA, float) {
  int hw, hh, lhw, lhh;
  Front_DetermineNormalRoiSize(e, W, H, &hw, &hh, &lhw, &lhh);
  front_roi::PlaceNormalWindows(e->ap_roi_data, W, H, rA, hw, hh, lhw, lhh);
  // Normal AF clears the face start flag; the face, touch and tracking routines here leave it
  // alone.
  e->flag_start_fd_caf = 0;
}

// Works on a copy of the face and writes the widened box back to the caller's record. It shares
// the low-light flag with the AP face calculation, so calling it advances that state too.
void Front_ExpandFdRoiFromOrient(_FrontRoiRecords* e, _FrontFaceData* face) {
  if (!e || !face) return;
  Box b = BoxOf(*face);
  Widen(b, static_cast<int32_t>(CropWidth()), static_cast<int32_t>(CropHeight()), g_ap_low_light);
  StoreFace(face, b);
}

void Front_LimitFdRoiMaxSize(_FrontRoiRecords* e, _FrontFaceData* face) {
  if (!e || !face) return;
  Box b = BoxOf(*face);
  af_roi_rules::LimitFaceMax(b, static_cast<int32_t>(CropWidth()) / 3, static_cast<int32_t>(CropHeight()) / 3);
  StoreFace(face, b);
}

void Front_LimitFdRoiMinSize(_FrontRoiRecords* e, _FrontFaceData* face) {
  if (!e || !face) return;
  Box b = BoxOf(*face);
  af_roi_rules::LimitFaceMin(b, 279, 140, 140, static_cast<int32_t>(CropWidth()), static_cast<int32_t>(CropHeight()));
  StoreFace(face, b);
}

void Front_CalculateApRoiForFdAf(_FrontRoiRecords* e, int W, int H, int, int, float, float rB) {
  // Must run before the face is read, so that the box comes from refreshed data. The box is then
  // widened and limited as a local copy, and the stored face keeps its own edges.
  Front_UpdateFaceData();
  Box b = BoxOf(front_get_g_face_data());
  Widen(b, W, H, g_ap_low_light);
  FaceLimits(b, W, H, rB);
  SetAfAndWideWindows(e->ap_roi_data, b);
}

// The rear's touch sizes without the 7680 x 4320 enlargement.
void Front_DetermineTouchRoiSize(_FrontRoiRecords*, af_roi_rules::TouchWindow* t, int W, int H) {
  if (!t) return;
  // A touch at (0, 0) on QC whose area values are 1, W and H stands for the whole frame and is
  // moved to the centre.
  const bool whole = Qc() && t->cx == 0 && t->cy == 0 && TouchArea1() == 1 && TouchArea2() == static_cast<uint32_t>(W) &&
                     TouchArea3() == static_cast<uint32_t>(H);
  if (whole) {
    t->cx = W / 2;
    t->cy = H / 2;
  }
  // The large window is 540 x 640 and the ordinary one 400 x 480. Lumora mode keeps the ordinary
  // size even for a whole-frame touch.
  const bool large = (whole || Dark()) && CheckLumoraMode() != 1;
  t->half_width = large ? 270 : 200;
  t->half_height = large ? 320 : 240;
}

void Front_ShiftTouchRoiInBoundary(_FrontRoiRecords* e, af_roi_rules::TouchWindow* t, int W, int H, float rA,
                                   float rB) {
  if (e && t) af_roi_rules::ShiftTouch(*t, W, H, rA, rB * static_cast<float>(kFrontFullHeight));
}

void Front_CalculateApRoiForTouchAf(_FrontRoiRecords* e, int W, int H, int, int, float rA, float rB) {
  af_roi_rules::TouchWindow t{};
  t.cx = TouchX();
  t.cy = TouchY();
  Front_DetermineTouchRoiSize(e, &t, W, H);
  Front_ShiftTouchRoiInBoundary(e, &t, W, H, rA, rB);
  SetAfAndWideWindows(e->ap_roi_data, {t.start_x, t.start_y, t.end_x, t.end_y});
}

int Front_CalculateApRoiForTrackingAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB) {
  // Repeats the size test of the caller, because this routine can also be called directly. It
  // returns 0 without touching the windows.
  if (W <= 0 || H <= 0 || zw <= 0 || zh <= 0) {
    LogSizeError("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)",
                 "Front_CalculateApRoiForTrackingAf", __LINE__, Frame{W, H, zw, zh, rA, rB});
    return 0;
  }
  int32_t cx, cy;
  af_roi_rules::TrackingCentre(static_cast<const int32_t*>(TrackingRoi()), W, H, &cx, &cy);
  // The same two sizes as for touch, but chosen by darkness alone.
  const int32_t hw = Dark() ? 270 : 200, hh = Dark() ? 320 : 240;
  SetAfAndWideWindows(e->ap_roi_data, af_roi_rules::TrackingWindow(cx, cy, hw, hh, W, H, rA,
                                                                   Trunc(rB * static_cast<float>(kFrontFullHeight))));
  return 1;
}

int Front_CalculateApRoi(_FrontRoiRecords* e) {
  if (!e) return 0;
  const Frame f = ReadFrame();
  if (!Valid(f)) {
    LogSizeError("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)\n",
                 "Front_CalculateApRoi", __LINE__, f);
    return 0;
  }
  // The type is refreshed right before the switch, so the routine chosen matches the current
  // tracking, mode and face state.
  Front_UpdateRoiType();
  switch (front_get_g_roi_type()) {
    case ROI_TYPE_NORMAL: Front_CalculateApRoiForNormalAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    case ROI_TYPE_TOUCH: Front_CalculateApRoiForTouchAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    case ROI_TYPE_FACE: Front_CalculateApRoiForFdAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    case ROI_TYPE_TRACKING: Front_CalculateApRoiForTrackingAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    default: break;
  }
  // Runs after every type, and also when the type matched no case and the windows are still those
  // of an earlier call.
  Front_CheckAndModifyApRoiValidity(&e->ap_roi_data);
  e->roi_setting_delay = Front_RoiSettingDelay();
  return 1;
}

// QC in AF mode 7 waits 2 even with valid PD statistics. Otherwise valid statistics shorten the
// delay to 1.
int32_t Front_RoiSettingDelay() {
  if (Qc() && front_get_g_af_mode() == 7) return 2;
  return GetPafStatsValidity() == 1 ? 1 : 2;
}

// ---- K8 ROI ------------------------------------------------------------------------

// Nothing calls this; the divide number follows the crop width alone.
int Front_DeterminePafDivideNum(int W, int H) {
  return (W == 1216 && H == 912) || (W == 912 && H == 912) || (W == 1324 && H == 746) ? 4 : 8;
}

void Front_CalculateK8MultiSubWindow(_FrontRoiRecords* e, int div) {
  if (e) front_roi::FillK8MultiSubWindow(e->k8_roi_data.sub, div);
}

void Front_CalculateK8RoiForNormalAf(_FrontRoiRecords* e, int W, int H, int, int, float, float, int div) {
  // Must come before the centre is taken: a crop of 2432 x 1824 is centred at (1824, 1368), and in
  // the dark its window runs from 1504 to 2144 across.
  front_roi::K8NormalFrame(W, H);
  const bool dark = Bv() < 0;
  // The centre values scale with the divide number, 400 in the dark and 320 otherwise for a divide
  // number of 8, while the window half size does not.
  const int32_t hs = dark ? 320 : 240, c = (dark ? 50 : 40) * div;
  _MultiMainWindowsP5K8& m = e->k8_roi_data.main;
  m.cx = m.cy = af_k8::U16(c);
  af_k8::SetMainWindow(m, W / 2 - hs, H / 2 - hs, W / 2 + hs, H / 2 + hs);
  Front_CalculateK8MultiSubWindow(e, div);
}

void Front_CalculateK8RoiForTouchAf(_FrontRoiRecords* e, int W, int H, int, int, float rA, float rB, int div) {
  // Unlike the AP touch window, the size here follows the brightness level alone, without the
  // whole-frame or Lumora cases.
  const bool large = front_get_g_apex_data().bv_level >= 2;
  af_roi_rules::TouchWindow t{};
  t.cx = TouchX();
  t.cy = TouchY();
  t.half_width = large ? 270 : 200;
  t.half_height = large ? 320 : 240;
  af_roi_rules::ShiftTouch(t, W, H, rA, rB * static_cast<float>(kFrontFullHeight));
  _MultiMainWindowsP5K8& m = e->k8_roi_data.main;
  // The edges are rebuilt from the centre and half sizes held after ShiftTouch, so this must
  // follow it.
  af_k8::SetMainWindow(m, t.cx - t.half_width, t.cy - t.half_height, t.cx + t.half_width, t.cy + t.half_height);
  FinishK8Window(m, W, H);
  Front_CalculateK8MultiSubWindow(e, div);
}

void Front_CalculateK8RoiForFdAf(_FrontRoiRecords* e, int W, int H, int, int, float, float rB, int div) {
  // Uses the stored face without refreshing it; that refresh is done by the AP face routine.
  Box b = BoxOf(front_get_g_face_data());
  Widen(b, W, H, g_k8_low_light);
  // Caps the right and bottom edges before the size limits, so those limits work on the capped
  // box. The caps are fixed numbers and do not follow W and H.
  b.r = std::min(b.r, 3648);
  b.b = std::min(b.b, 2394);
  FaceLimits(b, W, H, rB);
  _MultiMainWindowsP5K8& m = e->k8_roi_data.main;
  af_k8::SetMainWindow(m, b.l, b.t, b.r, b.b);
  FinishK8Window(m, W, H);
  Front_CalculateK8MultiSubWindow(e, div);
}

void Front_CalculateK8RoiForTrackingAf(_FrontRoiRecords* e, int W, int H, int, int, float rA, float rB, int div) {
  int32_t cx, cy;
  af_roi_rules::TrackingCentre(static_cast<const int32_t*>(TrackingRoi()), W, H, &cx, &cy);
  const int32_t hw = Dark() ? 270 : 200, hh = Dark() ? 320 : 240;
  const Box b =
      af_roi_rules::TrackingWindow(cx, cy, hw, hh, W, H, rA, Trunc(rB * static_cast<float>(kFrontFullHeight)));
  _MultiMainWindowsP5K8& m = e->k8_roi_data.main;
  af_k8::SetMainWindow(m, b.l, b.t, b.r, b.b);
  // The tracking window is placed in crop coordinates, so any enlargement for binned frames comes
  // after it.
  FinishK8Window(m, W, H);
  Front_CalculateK8MultiSubWindow(e, div);
}

// Checks the main window against the crop size; the sub windows are not examined.
void Front_CheckAndModifyK8RoiValidity(_FrontCompanionRoiData* roi) {
  if (roi)
    af_k8::KeepMainWindowValid(roi->main, static_cast<int32_t>(CropWidth()), static_cast<int32_t>(CropHeight()));
}

void Front_CalculateK8Roi(_FrontRoiRecords* e) {
  if (!e) return;
  const Frame f = ReadFrame();
  Front_UpdateRoiType();
  // The ROI type has been refreshed by now, so it changes even when an invalid crop ends the call
  // here.
  if (!Valid(f)) return;
  // Follows the width alone: 912 gives 4 and other widths give 8. The same number must reach the
  // sub windows and the final conversion, or the two would use different units.
  const int div = f.W == 912 ? 4 : 8;
  switch (front_get_g_roi_type()) {
    case ROI_TYPE_NORMAL: Front_CalculateK8RoiForNormalAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, div); break;
    case ROI_TYPE_TOUCH: Front_CalculateK8RoiForTouchAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, div); break;
    case ROI_TYPE_FACE: Front_CalculateK8RoiForFdAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, div); break;
    case ROI_TYPE_TRACKING: Front_CalculateK8RoiForTrackingAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, div); break;
    default: break;
  }
  Front_CheckAndModifyK8RoiValidity(&e->k8_roi_data);
  // Must stay last, so that the copies come from the window after its validity step.
  af_k8::ConvertRoiCopies(e->k8_roi_data, div, div);
}
