// Factory AF windows: the AP windows and the companion chip's (K8) window set
// of a factory run, with sizes of their own. Their ROI type has no face form:
// a face restarts the scan, it does not reshape the window.
#include <algorithm>

#include "af_engine_parts.h"
#include "factory_layout.h"

using namespace rear_host;

namespace {

// Half size of the normal window: the tele camera in its 4624 x 3468 mode
// gets a larger one, the wide camera a larger one in the dark.
constexpr int32_t kTeleHalf = 400;
constexpr int32_t kTeleFullModeHalf = 800;
constexpr int32_t kBrightHalf = 240;
constexpr int32_t kDarkHalf = 320;
constexpr int32_t kDarkBv = -700;  // Bv at or below which the dark size applies
constexpr double kLargeShare = 0.4;
constexpr int32_t kEdge = 10;      // distance kept from the image edges

// K8 main window of the normal ROI: half size and cell size, by brightness.
constexpr int32_t kK8DarkBv = -699;  // Bv below which the dark sizes apply
constexpr int32_t kK8BrightHalf = 240, kK8BrightCell = 320;
constexpr int32_t kK8DarkHalf = 320, kK8DarkCell = 400;
constexpr float kK8TrackingRatio = 0.84f;  // full-height ratio of the tracking window on every platform
constexpr int kK8DivideNum = 8;

int32_t Trunc(double v) { return static_cast<int32_t>(v); }

_RoiType FactoryRoiType(int cam) {
  if (TrackingFlag(cam) == 1) return ROI_TYPE_TRACKING;
  const _AfMode mode = get_g_af_mode(cam);
  return mode == 2 || mode == 6 ? ROI_TYPE_TOUCH : ROI_TYPE_NORMAL;
}

int32_t NormalHalfSize(int cam, int32_t W, int32_t H) {
  if (cam == 1) return W == 4624 && H == 3468 ? kTeleFullModeHalf : kTeleHalf;
  return get_g_apex_data(cam).bv > kDarkBv ? kBrightHalf : kDarkHalf;
}

void NormalApWindows(FactoryAfVariable* f, const af_roi::FrameSize& fs) {
  const int32_t W = fs.W, H = fs.H;
  const int32_t s = NormalHalfSize(f->cam_id, W, H);
  const int32_t lw = Trunc(std::min(kLargeShare * W, 2.0 * s));
  const int32_t lh = Trunc(std::min(kLargeShare * H, 2.0 * s));
  int32_t cx = W / 2, cy = H / 2;
  if (cx + s >= W - 4) cx = W - s - kEdge;
  const float limit_y = fs.rA * static_cast<float>(H);
  if (limit_y - 4.0f <= static_cast<float>(cy + s)) cy = Trunc(limit_y - static_cast<float>(s) - 10.0f);
  cx = std::max(cx, s + kEdge);
  cy = std::max(cy, s + kEdge);
  _ApRoiData& roi = f->ap_roi_data;
  af_roi::SetApWindow(roi.window[0], cx - s, cy - s, cx + s, cy + s);
  af_roi::SetApWindow(roi.window[1], cx - lw, cy - lh, cx + lw, cy + lh);
  roi.count = 2;
}

// Touch and tracking: a window of the touch size around the point, limited
// as a touch window.
void PointApWindows(FactoryAfVariable* f, const af_roi::FrameSize& fs, int32_t x, int32_t y) {
  const int cam = f->cam_id;
  _TouchAfRoiData t{};
  t.cx = x;
  t.cy = y;
  const bool dark = af_roi::DarkScene(cam);
  t.half_width = dark ? 270 : 200;
  t.half_height = dark ? 320 : 240;
  af_roi::ShiftTouchWindow(cam, &t, fs.W, fs.H, fs.rA, fs.rB);
  af_roi::SetApAndWideWindows(&f->ap_roi_data, t.start_x, t.start_y, t.end_x, t.end_y);
}

// Centre of the tracking rectangle (words 1 to 4: x edges, then y edges);
// an empty or missing rectangle gives (0, 0).
void TrackingCentre(int cam, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (const int32_t* box = TrackingRoi(cam)) {
    *x = static_cast<int32_t>((static_cast<int64_t>(box[1]) + box[2]) / 2);
    *y = static_cast<int32_t>((static_cast<int64_t>(box[3]) + box[4]) / 2);
  }
}

void NormalK8Window(FactoryAfVariable* f, int32_t W, int32_t H) {
  if (af_roi::K8BinnedFrame(W, H)) {
    W = W * 3 / 2;
    H = H * 3 / 2;
  }
  const bool dark = get_g_apex_data(f->cam_id).bv < kK8DarkBv;
  const int32_t hs = dark ? kK8DarkHalf : kK8BrightHalf;
  const uint16_t cell = static_cast<uint16_t>(dark ? kK8DarkCell : kK8BrightCell);
  _MultiMainWindowsP5K8& m = f->k8_roi_data.main;
  m.cx = m.cy = cell;
  af_roi::SetK8MainWindow(m, W / 2 - hs, H / 2 - hs, W / 2 + hs, H / 2 + hs);
}

void SubWindowGrid(int cam, _MultiSubWindowsP5K8& s) {
  const bool ratio1 = GetSensorRatio(cam) == 1;
  s.on = 1;
  s.gap_x = s.gap_y = 0;
  s.start_x = 256;
  s.start_y = 64;
  s.size_x = 272;
  s.size_y = ratio1 ? 304 : 320;
  s.count_x = 13;
  s.count_y = ratio1 ? 7 : 9;
}

}  // namespace

void UpdateFactoryRoiType(FactoryAfVariable* f) {
  if (f) set_g_roi_type(f->cam_id, FactoryRoiType(f->cam_id));
}

uint8_t CalculateFactoryAfApRoi(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  const af_roi::FrameSize fs = af_roi::ReadFrameSize(cam);
  if (!fs.ok) {
    af_roi::LogInvalidFrameSize("CalculateFactoryAfApRoi", __LINE__, fs);
    return 0;
  }
  UpdateFactoryRoiType(f);
  switch (get_g_roi_type(cam)) {
    case ROI_TYPE_TOUCH: PointApWindows(f, fs, TouchX(cam), TouchY(cam)); break;
    case ROI_TYPE_TRACKING: {
      int32_t x, y;
      TrackingCentre(cam, &x, &y);
      PointApWindows(f, fs, x, y);
      break;
    }
    default: NormalApWindows(f, fs); break;
  }
  CheckAndModifyApRoiValidity(cam, &f->ap_roi_data);
  af_factory::RearLayout::ResetRoiDelay(*f);
  return 1;
}

void CalculateFactoryAfK8Roi(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  const af_roi::FrameSize fs = af_roi::ReadFrameSize(cam);
  if (!fs.ok) return;
  _CompanionRoiData& k = f->k8_roi_data;
  switch (get_g_roi_type(cam)) {
    case ROI_TYPE_NORMAL: NormalK8Window(f, fs.W, fs.H); break;
    case ROI_TYPE_TOUCH: af_roi::K8TouchMainWindow(cam, k.main, fs.W, fs.H, fs.rA, fs.rB); break;
    case ROI_TYPE_TRACKING: {
      int32_t x, y;
      TrackingCentre(cam, &x, &y);
      af_roi::K8TrackingMainWindow(cam, k.main, x, y, fs.W, fs.H, fs.zw, fs.zh, fs.rA, kK8TrackingRatio);
      break;
    }
    default: break;
  }
  SubWindowGrid(cam, k.sub);
  CheckAndModifyK8RoiValidity(cam, &k);
  af_roi::ConvertK8RoiCopies(k, kK8DivideNum, kK8DivideNum);
}
