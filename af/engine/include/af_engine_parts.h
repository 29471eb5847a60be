// Building blocks of the engine's window and contrast steps that factory AF
// applies to its own record: the image-size check, the touch and K8 window
// rules, the converted K8 copies and the contrast-record reset.
#pragma once

#include <cstdint>

#include "af_types.h"

// Resets a contrast record for a new scan (the body of InitContrastVariable).
void InitContrastParam(_ContrastParam& c);

namespace af_roi {

// Image size (entries 18, 17) and zoomed crop (entries 40, 41; 0 means the
// whole image), with the platform's window ratios.
struct FrameSize {
  int32_t W, H, zw, zh;
  float rA, rB;
  bool ok;  // every size above 0
};
FrameSize ReadFrameSize(int cam);
void LogInvalidFrameSize(const char* fn, int line, const FrameSize& s);
// Brightness class 2 or 3.
bool DarkScene(int cam);

void SetApWindow(uint16_t* window, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
// Window 0 and window 1 (window 0 widened by 6 pixels left and right).
void SetApAndWideWindows(_ApRoiData* roi, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
// Touch window limits: inside the image, under rA x H and the full-height line.
void ShiftTouchWindow(int cam, _TouchAfRoiData* t, int W, int H, float rA, float rB);

void SetK8MainWindow(_MultiMainWindowsP5K8& m, int32_t sx, int32_t sy, int32_t ex, int32_t ey);
// Binned sensor outputs whose K8 windows are given in full-size pixels.
bool K8BinnedFrame(int32_t W, int32_t H);
void K8TouchMainWindow(int cam, _MultiMainWindowsP5K8& m, int W, int H, float rA, float rB);
void K8TrackingMainWindow(int cam, _MultiMainWindowsP5K8& m, int32_t cx, int32_t cy, int W, int H, int zw, int zh,
                          float rA, float rB);
// The PAF copies (divided by dx, dy) and the CAF copies (halved) of the K8
// main window and sub-window grid.
void ConvertK8RoiCopies(_CompanionRoiData& k, int dx, int dy);

}  // namespace af_roi
