// Front factory AF windows: the AP windows and the companion chip's (K8)
// window set of a factory run, with sizes and limits of their own. Unlike the
// rear, a face gets its own ROI type and window.
#include "af_roi_rules.h"
#include "front_factory.h"

using namespace front_host;
using af_roi_rules::Box;
using af_roi_rules::Trunc;

namespace {

constexpr float kFactoryRatioA = 0.875f;  // image-height ratio of the normal and touch limits
constexpr float kFaceBottomRatio = 0.84f;
constexpr int32_t kBottomLimit = 2298;    // touch and tracking windows end above this line
constexpr int32_t kFaceEndX = 3648, kFaceEndY = 2394;
constexpr int32_t kDarkBv = -699;         // Bv below which the normal windows grow
constexpr int kK8DivideNum = 8;

struct Frame {
  int32_t W, H, zw, zh;
};

int32_t Bv() { return front_get_g_apex_data().bv; }
bool Dark() { return front_get_g_apex_data().bv_level >= 2; }

// Crop and zoomed crop; a zero zoomed crop is the whole crop.
Frame ReadFrame() {
  Frame f{static_cast<int32_t>(CropWidth()), static_cast<int32_t>(CropHeight()), ZoomCropWidth(), ZoomCropHeight()};
  if (f.zw == 0 || f.zh == 0) {
    Front_EmptyPrintf("[VRL_AF_ERR] %s (line %d) : sensor_crop size is invalid!! crop(%d, %d)\n",
                      "Front_CalculateFactoryAfApRoi", __LINE__, f.zw, f.zh);
    if (f.zw == 0) f.zw = f.W;
    if (f.zh == 0) f.zh = f.H;
  }
  return f;
}
bool Valid(const Frame& f) { return f.W > 0 && f.H > 0 && f.zw > 0 && f.zh > 0; }

// Touch window about a point: 200 x 240 half sizes, 270 x 320 in the dark;
// inside the image, above 0.875 H and ending above line 2298.
af_roi_rules::TouchWindow PointWindow(int32_t x, int32_t y, int32_t W, int32_t H) {
  af_roi_rules::TouchWindow t{};
  t.cx = x;
  t.cy = y;
  t.half_width = Dark() ? 270 : 200;
  t.half_height = Dark() ? 320 : 240;
  af_roi_rules::ShiftTouch(t, W, H, kFactoryRatioA, static_cast<float>(kBottomLimit));
  return t;
}

Box TouchBox(int32_t W, int32_t H) {
  const af_roi_rules::TouchWindow t = PointWindow(TouchX(), TouchY(), W, H);
  return {t.start_x, t.start_y, t.end_x, t.end_y};
}

// The face rectangle without the orientation widening: ends within the
// sensor's face limits, at most a third of the image, at least 280 pixels
// (300 when Bv < 0) about its centre, above 0.84 H and 50 pixels from the top
// left.
Box FaceBox(int32_t W, int32_t H) {
  const _FrontFaceData face = front_get_g_face_data();
  Box b{static_cast<int32_t>(face.left), static_cast<int32_t>(face.top), static_cast<int32_t>(face.right),
        static_cast<int32_t>(face.bottom)};
  b.r = std::min(b.r, kFaceEndX);
  b.b = std::min(b.b, kFaceEndY);
  af_roi_rules::LimitFaceMax(b, W / 3, H / 3);
  const int32_t half = Bv() < 0 ? 150 : 140;
  af_roi_rules::LimitFaceMin(b, 2 * half - 1, half, half, W, H);
  af_roi_rules::LimitBottomAndCorner(b, H, kFaceBottomRatio);
  return b;
}

// The engine's tracking window, ending above line 2298.
Box TrackingBox(int32_t W, int32_t H) {
  int32_t cx, cy;
  af_roi_rules::TrackingCentre(static_cast<const int32_t*>(TrackingRoi()), W, H, &cx, &cy);
  return af_roi_rules::TrackingWindow(cx, cy, Dark() ? 270 : 200, Dark() ? 320 : 240, W, H, front_roi::RatioA(),
                                      kBottomLimit);
}

void NormalApWindows(_FrontApRoiData& roi, int32_t W, int32_t H) {
  const int32_t m = Bv() >= kDarkBv ? 240 : 320;
  const int32_t lw = std::min(static_cast<int32_t>(0.4 * W), 2 * m);
  const int32_t lh = std::min(static_cast<int32_t>(0.4 * H), 2 * m);
  front_roi::PlaceNormalWindows(roi, W, H, kFactoryRatioA, m, m, lw, lh);
}

void NormalK8Window(_MultiMainWindowsP5K8& m, int32_t W, int32_t H) {
  front_roi::K8NormalFrame(W, H);
  const bool dark = Bv() < kDarkBv;
  const int32_t hs = dark ? 320 : 240;
  m.cx = m.cy = static_cast<uint16_t>(dark ? 400 : 320);
  af_k8::SetMainWindow(m, W / 2 - hs, H / 2 - hs, W / 2 + hs, H / 2 + hs);
}

void BoxK8Window(_MultiMainWindowsP5K8& m, const Box& b, int32_t W, int32_t H) {
  af_k8::SetMainWindow(m, b.l, b.t, b.r, b.b);
  front_roi::FinishK8Window(m, W, H);
}

}  // namespace

void Front_UpdateFactoryRoiType() {
  int32_t type = ROI_TYPE_NORMAL;
  const int32_t mode = front_get_g_af_mode();
  if (TrackingFlag() == 1) type = ROI_TYPE_TRACKING;
  else if (mode == 2 || mode == 6) type = ROI_TYPE_TOUCH;
  else if (front_get_g_face_data().flag == 1) type = ROI_TYPE_FACE;
  front_set_g_roi_type(type);
}

uint8_t Front_CalculateFactoryAfApRoi() {
  const Frame f = ReadFrame();
  if (!Valid(f)) {
    FRONT_AF_LOG("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)\n",
                 "Front_CalculateFactoryAfApRoi", __LINE__, f.W, f.H, f.zw, f.zh);
    return 0;
  }
  Front_UpdateFactoryRoiType();
  _FrontApRoiData& roi = front_g_factory_var.ap_roi_data;
  switch (front_get_g_roi_type()) {
    case ROI_TYPE_TOUCH: front_roi::SetAfAndWideWindows(roi, TouchBox(f.W, f.H)); break;
    case ROI_TYPE_FACE: front_roi::SetAfAndWideWindows(roi, FaceBox(f.W, f.H)); break;
    case ROI_TYPE_TRACKING: front_roi::SetAfAndWideWindows(roi, TrackingBox(f.W, f.H)); break;
    default: NormalApWindows(roi, f.W, f.H); break;
  }
  Front_CheckAndModifyApRoiValidity(&roi);
  front_g_factory_delay_count_for_roi_setting = 1;
  return 1;
}

void Front_CalculateFactoryAfK8Roi() {
  const Frame f = ReadFrame();
  if (!Valid(f)) return;
  _FrontCompanionRoiData& k = front_g_factory_var.k8_roi_data;
  switch (front_get_g_roi_type()) {
    case ROI_TYPE_TOUCH: BoxK8Window(k.main, TouchBox(f.W, f.H), f.W, f.H); break;
    case ROI_TYPE_FACE: BoxK8Window(k.main, FaceBox(f.W, f.H), f.W, f.H); break;
    case ROI_TYPE_TRACKING: BoxK8Window(k.main, TrackingBox(f.W, f.H), f.W, f.H); break;
    default: NormalK8Window(k.main, f.W, f.H); break;
  }
  front_roi::FillK8MultiSubWindow(k.sub, kK8DivideNum);
  Front_CheckAndModifyK8RoiValidity(&k);
  af_k8::ConvertRoiCopies(k, kK8DivideNum, kK8DivideNum);
}
