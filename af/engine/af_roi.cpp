// AF windows: the application processor's windows (AP ROI) and the companion
// chip's window set (K8 ROI) for normal, touch, face and tracking AF.
//
// Window edges are computed in signed arithmetic: a face or touch near an
// image edge may put a start before 0, which is moved back onto the image
// with the window's size kept, so no window ever starts after its end.
#include <algorithm>
#include <cstdint>

#include "aflib/aflib.h"
#include "af_engine_parts.h"
#include "af_internal.h"
#include "af_log.h"
#include "af_rules.h"

using namespace afrule;
using namespace rear_host;

namespace {

// Turns the current region of interest into focus windows. CalculateApRoi fills the application
// processor's two windows and CalculateK8Roi fills the companion chip's main window and sub-window
// grid. Both read the image and zoom size, refresh the ROI type and branch on it to a normal,
// touch, face or tracking calculation. Each calculation takes a centre or box, sizes it, moves it
// inside the image limits and writes it to e->ap_roi_data or e->k8_roi_data, where a validity pass
// follows. The af_roi functions at the end offer the same steps to factory AF.
constexpr int kSizeCheckLine = 2204;
// Printed as the line number in the tracking size error; it is a fixed log value and does not
// follow edits here.
constexpr int kTrackingSizeCheckLine = 2630;

using af_roi_rules::Box;
using af_roi_rules::KeepOnImage;
using af_roi_rules::LimitBottomAndCorner;
using af_roi_rules::Trunc;

// rA and rB are fractions of a height that keep windows off the bottom of the image: rA bounds a
// centre against the image height, while rB gives a lower edge, for touch and tracking as a share
// of FullHeight.
struct Frame {
  int32_t W, H, zw, zh;
  float rA, rB;
  bool ok;
};

// On a 3024 high image a non-QC camera gets 0.875 * 3024 = 2646 as its lower bound.
float RatioA(int cam) { return IsQc(cam) ? 0.95f : 0.875f; }
float RatioB(int cam) { return IsQc(cam) ? 0.95f : 0.84f; }
using af_k8::U16;
bool Dark(int cam) { return get_g_apex_data(cam).bv_level >= 2; }
// Fixed per camera and independent of the current crop, so limits built from rB stay the same when
// the image size changes.
int32_t FullHeight(int cam) { return cam == 1 ? 2448 : 3024; }

// Image and zoomed crop size; a zoomed crop of 0 means the whole image.
Frame ReadFrame(int cam) {
  Frame f{};
  f.W = static_cast<int32_t>(CropWidth(cam));
  f.H = static_cast<int32_t>(CropHeight(cam));
  f.zw = ZoomCropWidth(cam);
  f.zh = ZoomCropHeight(cam);
  // The zero replacement has to come before ok is worked out, otherwise an unset zoom crop would
  // be rejected as an invalid size. A negative crop is left as it is and makes ok false.
  if (f.zw == 0) f.zw = f.W;
  if (f.zh == 0) f.zh = f.H;
  f.rA = RatioA(cam);
  f.rB = RatioB(cam);
  f.ok = f.W > 0 && f.H > 0 && f.zw > 0 && f.zh > 0;
  return f;
}

void TrackingCentre(int cam, int32_t W, int32_t H, int32_t* cx, int32_t* cy) {
  af_roi_rules::TrackingCentre(TrackingRoi(cam), W, H, cx, cy);
}

// Every fmt passed here must take one string and five integers in this order: function, line, W,
// H, zw, zh.
void LogSizeError(const char* fmt, const char* fn, int line, const Frame& f) {
  AF_LOG(fmt, fn, line, f.W, f.H, f.zw, f.zh);
}

void SetWindow(uint16_t* w, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  w[0] = U16(sx);
  w[1] = U16(sy);
  w[2] = U16(ex);
  w[3] = U16(ey);
}

// Window 0 and window 1 (window 0 widened by 6 pixels left and right).
void SetAfAndWideWindows(_ApRoiData* roi, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  SetWindow(roi->window[0], sx, sy, ex, ey);
  SetWindow(roi->window[1], sx - 6, sy, ex + 6, ey);
  roi->count = 2;
}

Box BoxOf(const _FaceData& f) {
  return {static_cast<int32_t>(f.left), static_cast<int32_t>(f.top), static_cast<int32_t>(f.right),
          static_cast<int32_t>(f.bottom)};
}
// The face fields are unsigned, so negative edges are raised to 0 first; a left of -5 would
// otherwise be stored as 4294967291.
void StoreBox(_FaceData* f, const Box& b) {
  f->left = static_cast<uint32_t>(std::max(b.l, 0));
  f->top = static_cast<uint32_t>(std::max(b.t, 0));
  f->right = static_cast<uint32_t>(std::max(b.r, 0));
  f->bottom = static_cast<uint32_t>(std::max(b.b, 0));
}

// ---- face box steps ------------------------------------------------------

void ExpandBox(int cam, Box& b, int32_t W, int32_t H) {
  const float stretch = cam == 1 ? 0.15f : 0.0f;
  const float shrink = !IsQc(cam) ? 0.15f : (cam == 0 ? 0.10f : 0.15f);
  af_roi_rules::ExpandFaceBox(af_roi_rules::FaceOrientFor(GetChipType(cam), FaceOrientation(cam)), b, W, H, stretch,
                              shrink);
}

// Camera 1 may keep a larger face than camera 0. For W = 4032 the width limit is 1612 on camera 1
// and 1344 on camera 0.
void LimitMax(int cam, Box& b, int32_t W, int32_t H) {
  const int32_t mw = cam == 1 ? Trunc(static_cast<float>(W) / 2.5f) : W / 3;
  const int32_t mh = cam == 1 ? Trunc(static_cast<float>(H) / 2.5f) : H / 3;
  af_roi_rules::LimitFaceMax(b, mw, mh);
}

void LimitMin(Box& b, int32_t W, int32_t H) { af_roi_rules::LimitFaceMin(b, 200, 100, 101, W, H); }

// ---- touch window steps --------------------------------------------------

void ShiftTouch(int cam, _TouchAfRoiData* t, int32_t W, int32_t H, float rA, float rB) {
  af_roi_rules::ShiftTouch(*t, W, H, rA, rB * static_cast<float>(FullHeight(cam)));
}

// ---- K8 helpers ----------------------------------------------------------

bool K8ScaledSize(int32_t W, int32_t H) {
  return (W == 2016 && H == 2016) || (W == 2688 && H == 1512) || (W == 2688 && H == 2016);
}

void SetK8Main(_MultiMainWindowsP5K8& m, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  af_k8::SetMainWindow(m, sx, sy, ex, ey);
}

// Touch, face and tracking: binned sizes scale up by 1.5; cells a third.
void FinishK8Window(_MultiMainWindowsP5K8& m, int32_t W, int32_t H) {
  if (K8ScaledSize(W, H)) {
    m.start_x = U16(m.start_x * 3 / 2);
    m.start_y = U16(m.start_y * 3 / 2);
    m.end_x = U16(m.end_x * 3 / 2);
    m.end_y = U16(m.end_y * 3 / 2);
  }
  // Cells are taken from the edges after scaling. At 2688 wide, edges 1144 and 1544 become 1716
  // and 2316, so cx is 600 / 3 = 200; dividing before scaling would give 133.
  m.cx = U16((static_cast<int32_t>(m.end_x) - m.start_x) / 3);
  m.cy = U16((static_cast<int32_t>(m.end_y) - m.start_y) / 3);
}


}  // namespace

// ---- AP windows ------------------------------------------------------------

int CheckImageSizeValidity(_AfLibVariable* e) {
  // A null engine returns 0 silently, while a bad size is also logged.
  if (!e) return 0;
  const Frame f = ReadFrame(e->cam_id);
  if (f.ok) return 1;
  LogSizeError("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)\n",
               "CheckImageSizeValidity", kSizeCheckLine, f);
  return 0;
}

// Gives the half sizes of the narrow window and of a large one that is 4/3 as big but capped at
// 0.4 of the image in each direction. Camera 0 at bv 0 on 4032x3024 gets 240 and 320.
void DetermineNormalRoiSize(_AfLibVariable* e, int W, int H, int* half_width, int* half_height, int* large_half_width,
                            int* large_half_height) {
  const int cam = e->cam_id;
  const int32_t bv = Bv(cam);
  // The switch to the bigger low-light window sits at different brightness for the two cameras:
  // below 0 on camera 0, at -500 or lower on camera 1.
  int32_t s = cam == 0 ? (bv < 0 ? 320 : 240) : (bv <= -500 ? 400 : 300);
  int32_t hw = s, hh = s;
  if (W == 2016) hw = hh = s / 2;
  // 4624x3468 is enlarged only on a factory binary, 7680x4320 regardless of it. A half size of 240
  // becomes 360 and the large one 480.
  if ((W == 4624 && H == 3468 && IsFactoryBinary(cam)) || (W == 7680 && H == 4320)) {
    hw = hw * 3 / 2;
    hh = hh * 3 / 2;
  }
  *half_width = hw;
  *half_height = hh;
  *large_half_width = std::min(static_cast<int32_t>(0.4 * W), (4 * hw) / 3);
  *large_half_height = std::min(static_cast<int32_t>(0.4 * H), (4 * hh) / 3);
}

// The zoom size and ratio arguments are ignored; the ratio is looked up again from the camera. The
// window sits in the image centre unless camera 1 has coordinates for its selected phase window.
void CalculateApRoiForNormalAf(_AfLibVariable* e, int W, int H, int, int, float, float) {
  const int cam = e->cam_id;
  const float rA = RatioA(cam);
  int hw, hh, lhw, lhh;
  DetermineNormalRoiSize(e, W, H, &hw, &hh, &lhw, &lhh);
  int32_t cx = W / 2, cy = H / 2;
  if (cam == 1) {
    _AfRoiCoordinatesData r{};
    // A result of 0 or less leaves the image centre in place, so missing phase coordinates are not
    // an error.
    if (GetPhaseRoiCoordinatesWithIndex(1, SelectedPhaseWindow(1), &r, 0) > 0) {
      cx = (r.x + r.x_end) / 2;
      cy = (r.y + r.y_end) / 2;
    }
  }
  // A right edge within 4 pixels of the image edge, or past it, is pulled back to W - 10. With W =
  // 4032 and hw = 240, a cx of 3800 becomes 3782 and the edge lands on 4022.
  if (hw + cx >= W - 4) cx = W - hw - 10;
  if (rA * static_cast<float>(H) - 4.0f <= static_cast<float>(hh + cy))
    cy = Trunc(rA * static_cast<float>(H) - static_cast<float>(hh) - 10.0f);
  // The left and top limits come last, so they win if a window cannot satisfy both sides. The
  // start then sits at 10.
  if (cx <= hw + 10) cx = hw + 10;
  if (cy <= hh + 10) cy = hh + 10;
  _ApRoiData& roi = e->ap_roi_data;
  SetWindow(roi.window[0], cx - hw, cy - hh, cx + hw, cy + hh);
  SetWindow(roi.window[1], cx - lhw, cy - lhh, cx + lhw, cy + lhh);
  roi.count = 2;
  e->start_fd_caf_flag = 0;
  // Camera 1 keeps a copy of the narrow window as the start region for face checking while its CAF
  // init flag for FD is still 1; AfLib_BootingInit sets that flag.
  if (cam == 1 && get_g_flag_caf_init_for_FD(cam) == 1)
    std::copy(roi.window[0], roi.window[0] + 4, e->face_check.caf_start_roi);
}

// Takes the image size from the crop, unlike ShiftFdRoiInBoundary, which uses the size passed in.
// A null engine or face leaves everything unchanged.
void ExpandFdRoiFromOrient(_AfLibVariable* e, _FaceData* face) {
  if (!e || !face) return;
  const int cam = e->cam_id;
  Box b = BoxOf(*face);
  ExpandBox(cam, b, static_cast<int32_t>(CropWidth(cam)), static_cast<int32_t>(CropHeight(cam)));
  StoreBox(face, b);
}

void LimitFdRoiMaxSize(_AfLibVariable* e, _FaceData* face) {
  if (!e || !face) return;
  const int cam = e->cam_id;
  Box b = BoxOf(*face);
  LimitMax(cam, b, static_cast<int32_t>(CropWidth(cam)), static_cast<int32_t>(CropHeight(cam)));
  StoreBox(face, b);
}

void LimitFdRoiMinSize(_AfLibVariable* e, _FaceData* face) {
  if (!e || !face) return;
  const int cam = e->cam_id;
  Box b = BoxOf(*face);
  LimitMin(b, static_cast<int32_t>(CropWidth(cam)), static_cast<int32_t>(CropHeight(cam)));
  StoreBox(face, b);
}

// Size limits come before the position limit, since resizing moves the edges that
// LimitBottomAndCorner has to judge.
void ShiftFdRoiInBoundary(_AfLibVariable* e, _FaceData* face, int W, int H, float, float rB) {
  if (!e || !face) return;
  Box b = BoxOf(*face);
  LimitMax(e->cam_id, b, W, H);
  LimitMin(b, W, H);
  LimitBottomAndCorner(b, H, rB);
  StoreBox(face, b);
}

void CalculateApRoiForFdAf(_AfLibVariable* e, int W, int H, int, int, float, float rB) {
  const int cam = e->cam_id;
  // Refreshes the face record before it is copied out on the next line; swapped, the window would
  // be built from the previous face.
  UpdateFaceData(cam);
  const _FaceData face = get_g_face_data(cam);
  // The box is saved before expansion and limiting, so raw_face_box holds the detected face rather
  // than the focus window.
  uint16_t* raw = e->face_check.raw_face_box;
  raw[0] = U16(static_cast<int32_t>(face.left));
  raw[1] = U16(static_cast<int32_t>(face.top));
  raw[2] = U16(static_cast<int32_t>(face.right));
  raw[3] = U16(static_cast<int32_t>(face.bottom));
  Box b = BoxOf(face);
  // Expansion goes first so that the maximum and minimum apply to the expanded box, and the
  // position limit goes last so that it sees the final size.
  ExpandBox(cam, b, W, H);
  LimitMax(cam, b, W, H);
  LimitMin(b, W, H);
  LimitBottomAndCorner(b, H, rB);
  SetAfAndWideWindows(&e->ap_roi_data, b.l, b.t, b.r, b.b);
}

// Sets the half sizes and, in the whole-image case, the centre. It leaves the start and end edges
// alone, so ShiftTouch has to follow.
void DetermineTouchRoiSize(_AfLibVariable* e, _TouchAfRoiData* t, int W, int H) {
  const int cam = e->cam_id;
  // On QC a touch at 0, 0 whose area equals the whole image means no particular point, so the
  // window goes to the image centre at the larger size.
  if (IsQc(cam) && t->cx == 0 && t->cy == 0 && TouchAreaFlag(cam) == 1 &&
      TouchAreaWidth(cam) == static_cast<uint32_t>(W) && TouchAreaHeight(cam) == static_cast<uint32_t>(H)) {
    t->cx = W / 2;
    t->cy = H / 2;
    t->half_width = 270;
    t->half_height = 320;
  } else if (Dark(cam)) {
    t->half_width = 270;
    t->half_height = 320;
  } else {
    t->half_width = 200;
    t->half_height = 240;
  }
  // Overrides whichever size was chosen above, including the dark one, but keeps the centre.
  if (e->flag_lumora == 1) {
    t->half_width = 200;
    t->half_height = 240;
  }
  // Scaling is last so it also covers the flag_lumora size: 200 by 240 becomes 300 by 360, and 270
  // by 320 becomes 405 by 480.
  if (W == 7680 && H == 4320) {
    t->half_width = t->half_width * 3 / 2;
    t->half_height = t->half_height * 3 / 2;
  }
}

void ShiftTouchRoiInBoundary(_AfLibVariable* e, _TouchAfRoiData* t, int W, int H, float rA, float rB) {
  if (!e || !t) return;
  ShiftTouch(e->cam_id, t, W, H, rA, rB);
}

void CalculateApRoiForTouchAf(_AfLibVariable* e, int W, int H, int, int, float rA, float rB) {
  const int cam = e->cam_id;
  // Zeroed first; the edges used for the windows below are filled in by ShiftTouch, not by the
  // size step.
  _TouchAfRoiData t{};
  t.cx = TouchX(cam);
  t.cy = TouchY(cam);
  DetermineTouchRoiSize(e, &t, W, H);
  ShiftTouch(cam, &t, W, H, rA, rB);
  SetAfAndWideWindows(&e->ap_roi_data, t.start_x, t.start_y, t.end_x, t.end_y);
}

// Returns 0 and leaves the windows untouched when a size is not positive. The zoom crop is checked
// here but does not shape the window, unlike in K8TrackingMainWindow.
int CalculateApRoiForTrackingAf(_AfLibVariable* e, int W, int H, int zw, int zh, float rA, float rB) {
  const int cam = e->cam_id;
  if (W <= 0 || H <= 0 || zw <= 0 || zh <= 0) {
    Frame f{W, H, zw, zh, rA, rB, false};
    LogSizeError("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)",
                 "CalculateApRoiForTrackingAf", kTrackingSizeCheckLine, f);
    return 0;
  }
  int32_t cx, cy;
  TrackingCentre(cam, W, H, &cx, &cy);
  int32_t hw = Dark(cam) ? 270 : 200, hh = Dark(cam) ? 320 : 240;
  // Camera 1 doubles the half sizes, giving 400 by 480, or 540 by 640 in the dark.
  if (cam == 1) {
    hw *= 2;
    hh *= 2;
  }
  const Box b = af_roi_rules::TrackingWindow(cx, cy, hw, hh, W, H, rA, Trunc(rB * static_cast<float>(FullHeight(cam))));
  SetAfAndWideWindows(&e->ap_roi_data, b.l, b.t, b.r, b.b);
  return 1;
}

void PrintApRoiData(_AfLibVariable* e) {
  if (!e) return;
  const _ApRoiData& r = e->ap_roi_data;
  // The second bound keeps the index inside the window array even if count is larger.
  for (int i = 0; i < r.count && i < kApRoiWindows; ++i)
    EmptyPrintf("[VRL_AF][cam_id_%d] AP ROI type(%d) [%d] (%d, %d) - (%d, %d)\n", e->cam_id,
                get_g_roi_type(e->cam_id), i, r.window[i][0], r.window[i][1], r.window[i][2], r.window[i][3]);
}

// Requires a non-null engine. It returns false on an invalid size before the ROI type is
// refreshed, so both the type and the old windows stay as they were.
bool CalculateApRoi(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const Frame f = ReadFrame(cam);
  if (!f.ok) {
    LogSizeError("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)\n",
                 "CheckImageSizeValidity", kSizeCheckLine, f);
    return false;
  }
  UpdateRoiType(e);
  // An unlisted type computes nothing; the windows from the previous run then go through the
  // validity step again.
  switch (get_g_roi_type(cam)) {
    case ROI_TYPE_NORMAL: CalculateApRoiForNormalAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    case ROI_TYPE_TOUCH: CalculateApRoiForTouchAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    case ROI_TYPE_FACE: CalculateApRoiForFdAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    case ROI_TYPE_TRACKING: CalculateApRoiForTrackingAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB); break;
    default: break;
  }
  CheckAndModifyApRoiValidity(cam, &e->ap_roi_data);
  InitRoiSettingDelay(e);
  PrintApRoiData(e);
  return true;
}

// Works for camera 1 alone. The point changes only when the position check returns 1 and phase
// coordinates are found; it then becomes the middle of rect, so x 100 to 300 gives 200.
void ChangeTeleRoiFromWide(_AfLibVariable* e, _CoordinatesData* point, _AfRoiCoordinatesData* rect) {
  if (!e || !point || !rect || e->cam_id != 1) return;
  const uint8_t window = SelectedPhaseWindow(1);
  if (IsValidSubCamAf2UsingMainCamPos(1, window, 10000) == 1 &&
      GetPhaseRoiCoordinatesWithIndex(1, window, rect, 0) > 0) {
    point->x = static_cast<uint16_t>((rect->x + rect->x_end) / 2);
    point->y = static_cast<uint16_t>((rect->y + rect->y_end) / 2);
  }
}

// ---- K8 window set -----------------------------------------------------------

void DeterminePafDivideNum(_AfLibVariable* e, int W, int H, int* div_x, int* div_y) {
  int dx = 8, dy = 8;
  if (e->cam_id == 0) {
    if ((W == 2016 && H == 1512) || (W == 2016 && H == 1134) || (W == 1504 && H == 1504)) dx = dy = 4;
  } else if (e->cam_id == 1) {
    if (GetChipType(1) != CHIP_WRN) {
      dx = 16;
      dy = 4;
    } else if (W == 4624 && H == 3468) {
      dx = dy = 4;
    }
  }
  *div_x = dx;
  *div_y = dy;
}

// Describes a gapless grid in multiples of the divide numbers. Cameras other than 0 and 1 leave
// the stored grid alone.
void CalculateK8MultiSubWindow(_AfLibVariable* e, int div_x, int div_y) {
  _MultiSubWindowsP5K8& s = e->k8_roi_data.sub;
  if (e->cam_id == 0) {
    s.on = 1;
    // With a divide number of 8 the grid starts at 256, 64 and has 13 columns of 272 pixels, so it
    // ends at x = 3792.
    s.start_x = U16(32 * div_x);
    s.start_y = U16(8 * div_y);
    s.size_x = U16(34 * div_x);
    const bool ratio1 = GetSensorRatio(0) == 1;
    s.size_y = U16((ratio1 ? 38 : 40) * div_y);
    s.count_x = 13;
    s.count_y = ratio1 ? 7 : 9;
    s.gap_x = s.gap_y = 0;
  } else if (e->cam_id == 1) {
    const uint32_t W = CropWidth(1), H = CropHeight(1);
    // In divide units, a is the cell height, b the cell width, c the top offset and d the left
    // offset.
    int32_t a = 122, b = 22, c = 4, d = 48;
    if (W == 7680 && H == 4320) {
      a = 98, b = 100, c = 25, d = 28;
    } else if (W == 4624 && H == 3468) {
      a = 160, b = 30, c = 33, d = 9;
    }
    s.on = 1;
    s.start_x = U16(d * div_x);
    s.size_x = U16(b * div_x);
    s.size_y = U16(a * div_y);
    // Sensor ratio 1 starts the grid one cell lower. With the default values and div_y = 4 that is
    // 126 * 4 = 504 instead of 16.
    s.start_y = U16((GetSensorRatio(1) == 1 ? a + c : c) * div_y);
    s.count_x = 9;
    s.count_y = 5;
    s.gap_x = s.gap_y = 0;
  }
}

void CalculateK8RoiForNormalAf(_AfLibVariable* e, int W, int H, int, int, float, float, int div_x, int div_y) {
  // Binned sizes are raised to full scale before the window is placed, so hs needs no scaling and
  // FinishK8Window must not be called as well. For 2688x2016 in bright light, camera 0 covers x
  // from 1776 to 2256.
  if (W == 2016 && H == 2016) W = H = 3024;
  else if (W == 2688 && H == 1512) W = 4032, H = 2268;
  else if (W == 2688 && H == 2016) W = 4032, H = 3024;
  const bool bright = Bv(e->cam_id) >= 0;
  int32_t hs, c;
  if (e->cam_id == 1) {
    hs = bright ? 400 : 540;
    c = bright ? 60 : 80;
  } else {
    hs = bright ? 240 : 320;
    c = bright ? 40 : 50;
  }
  _MultiMainWindowsP5K8& m = e->k8_roi_data.main;
  // Cells come from a fixed count times the divide number, 40 * 8 = 320 for instance, and not from
  // a third of the window as in the other modes.
  m.cx = U16(c * div_x);
  m.cy = U16(c * div_y);
  SetK8Main(m, W / 2 - hs, H / 2 - hs, W / 2 + hs, H / 2 + hs);
  CalculateK8MultiSubWindow(e, div_x, div_y);
}

void CalculateK8RoiForTouchAf(_AfLibVariable* e, int W, int H, int, int, float rA, float rB, int div_x, int div_y) {
  af_roi::K8TouchMainWindow(e->cam_id, e->k8_roi_data.main, W, H, rA, rB);
  CalculateK8MultiSubWindow(e, div_x, div_y);
}

// Starts from the stored face record without refreshing it and shrinks the box along one axis,
// where the AP path expands it. Size limits, image limits and scaling then follow in that order.
void CalculateK8RoiForFdAf(_AfLibVariable* e, int W, int H, int, int, float, float rB, int div_x, int div_y) {
  const int cam = e->cam_id;
  Box b = BoxOf(get_g_face_data(cam));
  const int32_t fw = b.r - b.l, fh = b.b - b.t;
  const float ratio = CheckLumoraMode(cam) == 1 ? 0.2f : (IsQc(cam) ? 0.1f : 0.15f);
  // The amount comes off both sides: a 400 high face at 0.15 loses 60 at the top and 60 at the
  // bottom, leaving 280.
  const int32_t cv = Trunc(ratio * static_cast<float>(fh)), ch = Trunc(ratio * static_cast<float>(fw));
  const uint32_t o = FaceOrientation(cam);
  const bool qc = IsQc(cam);
  // QC reports orientation as 0 to 3 and other chips as degrees, so each branch accepts one value
  // of each kind. An orientation matching no branch leaves the box unshrunk.
  if (o == (qc ? 0u : 90u)) {
    b.t += cv;
    b.b -= cv;
    b.r = std::min(b.r, 4032);
  } else if (o == (qc ? 2u : 270u)) {
    b.t += cv;
    b.b -= cv;
    if (b.l <= 0) b.l = 1;
  } else if (o == (qc ? 1u : 0u)) {
    b.l += ch;
    b.r -= ch;
    b.b = std::min(b.b, 2646);
  } else if (o == (qc ? 3u : 180u)) {
    b.l += ch;
    b.r -= ch;
    if (b.t <= 0) b.t = 1;
  }
  // An oversized box is rebuilt around its own middle. At W = 4032, a width of 1344 or more
  // becomes 672 on either side.
  if (b.r - b.l >= W / 3) {
    const int32_t c = (b.l + b.r) / 2;
    b.l = c - W / 6;
    b.r = c + W / 6;
  }
  if (b.b - b.t >= H / 3) {
    const int32_t c = (b.t + b.b) / 2;
    b.t = c - H / 6;
    b.b = c + H / 6;
  }
  // Offsets of 100 and 101 give a width of exactly 201, which no longer meets this test: 500 to
  // 600 becomes 450 to 651.
  if (b.r - b.l < 201) {
    const int32_t c = (b.l + b.r) / 2;
    b.l = c - 100;
    b.r = c + 101;
  }
  if (b.b - b.t < 201) {
    const int32_t c = (b.t + b.b) / 2;
    b.t = c - 100;
    b.b = c + 101;
  }
  // Growing or recentring can push an edge off the image, so this has to come after the size steps
  // and before edges are stored as 16-bit values.
  KeepOnImage(b.l, b.r, W);
  KeepOnImage(b.t, b.b, H);
  LimitBottomAndCorner(b, H, rB);
  _MultiMainWindowsP5K8& m = e->k8_roi_data.main;
  SetK8Main(m, b.l, b.t, b.r, b.b);
  FinishK8Window(m, W, H);
  CalculateK8MultiSubWindow(e, div_x, div_y);
}

void CalculateK8RoiForTrackingAf(_AfLibVariable* e, int W, int H, int zw, int zh, float rA, float rB, int div_x,
                                 int div_y) {
  const int cam = e->cam_id;
  int32_t cx, cy;
  TrackingCentre(cam, W, H, &cx, &cy);
  af_roi::K8TrackingMainWindow(cam, e->k8_roi_data.main, cx, cy, W, H, zw, zh, rA, rB);
  CalculateK8MultiSubWindow(e, div_x, div_y);
}

void CheckAndModifyK8RoiValidity(int cam, _CompanionRoiData* roi) {
  if (roi)
    af_k8::KeepMainWindowValid(roi->main, static_cast<int32_t>(CropWidth(cam)), static_cast<int32_t>(CropHeight(cam)));
}

// Requires a non-null engine. The ROI type is refreshed even when the size is invalid; in that
// case the stored K8 windows stay unchanged and nothing is logged here.
void CalculateK8Roi(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const Frame f = ReadFrame(cam);
  UpdateRoiType(e);
  if (!f.ok) return;
  int dx, dy;
  // The same pair must reach both the window calculation and the final conversion, since cells and
  // sub-windows are built as multiples of it.
  DeterminePafDivideNum(e, f.W, f.H, &dx, &dy);
  switch (get_g_roi_type(cam)) {
    case ROI_TYPE_NORMAL: CalculateK8RoiForNormalAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, dx, dy); break;
    case ROI_TYPE_TOUCH: CalculateK8RoiForTouchAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, dx, dy); break;
    case ROI_TYPE_FACE: CalculateK8RoiForFdAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, dx, dy); break;
    case ROI_TYPE_TRACKING: CalculateK8RoiForTrackingAf(e, f.W, f.H, f.zw, f.zh, f.rA, f.rB, dx, dy); break;
    default: break;
  }
  _CompanionRoiData& k = e->k8_roi_data;
  // The main window is corrected before conversion so that the copies are made from valid edges.
  CheckAndModifyK8RoiValidity(cam, &k);
  af_roi::ConvertK8RoiCopies(k, dx, dy);
}

// ---- window steps shared with factory AF ----------------------------------------

namespace af_roi {

FrameSize ReadFrameSize(int cam) {
  const Frame f = ReadFrame(cam);
  // Filled by position, so the order must match the FrameSize fields; swapping two of the integers
  // would still compile.
  return {f.W, f.H, f.zw, f.zh, f.rA, f.rB, f.ok};
}

void LogInvalidFrameSize(const char* fn, int line, const FrameSize& s) {
  LogSizeError("[VRL_AF_ERR] %s (line %d) : Sensor/Crop size is invalid!! sensor(%d, %d) crop(%d, %d)\n", fn, line,
               Frame{s.W, s.H, s.zw, s.zh, s.rA, s.rB, s.ok});
}

bool DarkScene(int cam) { return Dark(cam); }

void SetApWindow(uint16_t* window, int32_t sx, int32_t sy, int32_t ex, int32_t ey) { SetWindow(window, sx, sy, ex, ey); }

void SetApAndWideWindows(_ApRoiData* roi, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  SetAfAndWideWindows(roi, sx, sy, ex, ey);
}

void ShiftTouchWindow(int cam, _TouchAfRoiData* t, int W, int H, float rA, float rB) { ShiftTouch(cam, t, W, H, rA, rB); }

void SetK8MainWindow(_MultiMainWindowsP5K8& m, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
  SetK8Main(m, sx, sy, ex, ey);
}

bool K8BinnedFrame(int32_t W, int32_t H) { return K8ScaledSize(W, H); }

// Size depends on darkness alone, without the 7680x4320 or flag_lumora cases of the AP touch
// window.
void K8TouchMainWindow(int cam, _MultiMainWindowsP5K8& m, int W, int H, float rA, float rB) {
  int32_t x = TouchX(cam), y = TouchY(cam);
  const int32_t hw = Dark(cam) ? 270 : 200, hh = Dark(cam) ? 320 : 240;
  const int32_t ya = Trunc(rA * static_cast<float>(H));
  if (x + hw >= W - 4) x = W - hw - 10;
  if (y + hh >= ya - 4) y = ya - hh - 10;
  if (x < hw + 10) x = hw + 10;
  if (y < hh + 10) y = hh + 10;
  const int32_t lim = Trunc(rB * static_cast<float>(FullHeight(cam)));
  // This limit comes last and can override the top margin. On a non-QC camera 0 with H = 3024 and
  // hh = 240, y = 2500 first becomes 2396, then 2300, so the window ends at 2540.
  if (y + hh > lim) y = lim - hh;
  SetK8Main(m, x - hw, y - hh, x + hw, y + hh);
  FinishK8Window(m, W, H);
}

// Keeps the window inside the zoom crop, which is taken as centred in the image. A whole-image
// crop makes both offsets 0.
void K8TrackingMainWindow(int cam, _MultiMainWindowsP5K8& m, int32_t cx, int32_t cy, int W, int H, int zw, int zh,
                          float rA, float rB) {
  const int32_t hw = Dark(cam) ? 270 : 200, hh = Dark(cam) ? 320 : 240;
  const int32_t ox = W / 2 - zw / 2, oy = H / 2 - zh / 2;
  // With W = 4032, zw = 2016 and hw = 200 the crop ends at 3024, so the centre stops at 2814; on
  // the left it stops at 1218.
  if (cx + hw >= W / 2 + zw / 2 - 4) cx = W / 2 + zw / 2 - hw - 10;
  if (cy + hh >= Trunc(rA * static_cast<float>(zh) + static_cast<float>(oy) - 4.0f))
    cy = Trunc(rA * static_cast<float>(zh) + static_cast<float>(oy - hh - 10));
  if (cx < ox + hw + 10) cx = ox + hw + 10;
  if (cy < oy + hh + 10) cy = oy + hh + 10;
  const int32_t lim = Trunc(rB * static_cast<float>(FullHeight(cam)));
  if (cy + hh > lim) cy = lim - hh;
  SetK8Main(m, cx - hw, cy - hh, cx + hw, cy + hh);
  FinishK8Window(m, W, H);
}

void ConvertK8RoiCopies(_CompanionRoiData& k, int dx, int dy) { af_k8::ConvertRoiCopies(k, dx, dy); }

}  // namespace af_roi
