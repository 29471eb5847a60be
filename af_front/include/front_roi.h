// Front AF windows and companion-chip registers: the AP window record with
// its 12-byte window slots, the companion ROI record, the AP window and
// filter setters and the K8 register setters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_k8_writers.h"
#include "af_roi_rules.h"
#include "front_af.h"

// One AP window slot: start x, start y, end x, end y (crop pixels), then four
// bytes the host owns; the library leaves them 0.
struct _FrontApWindowSlot {
  uint16_t v[4];
  uint8_t host[4];
};
static_assert(sizeof(_FrontApWindowSlot) == 12);

inline constexpr int kFrontApRoiWindows = 11;
struct _FrontApRoiData {
  uint16_t count;
  _FrontApWindowSlot window[kFrontApRoiWindows];
};
static_assert(offsetof(_FrontApRoiData, window) == 2);
static_assert(offsetof(_FrontApRoiData, window[1]) == 14);

// The rear record: full pixels, halves, divide units; the 16-byte multi
// sub-window block at byte 68.
using _FrontCompanionRoiData = _CompanionRoiData;

// The ROI records of the engine record with the two bytes next to them.
struct _FrontRoiRecords {
  uint8_t flag_start_fd_caf;  // cleared by the normal-AF calculation
  int32_t roi_setting_delay;  // frames before the engine reads the new ROI
  _FrontApRoiData ap_roi_data;
  _FrontCompanionRoiData k8_roi_data;
};

extern _PafSettingK8 front_g_paf_setting_k8;
extern _PafFilterK8 front_g_paf_filter_k8;
extern _PafWdrK8 front_g_paf_wdr_k8;

int32_t front_get_g_paf_cal_sensor_type();

void Front_SetApRoi(_FrontApRoiData* roi);
int Front_SetRoiQcAp(_FrontApRoiData* roi);
void Front_CheckAndModifyApRoiValidity(_FrontApRoiData* roi);
void Front_SetRoiWrnK8(_FrontCompanionRoiData* k8_roi);
void Front_SetCompanionRoi(_FrontCompanionRoiData* k8_roi, _FrontApRoiData* ap_roi);
// PD-area width in divide units for the current sensor ratio; 0 without the
// tuning block.
int32_t Front_PdAreaWidth();
void Front_ResetQcGyroHistory();  // load-time state of the QC filter's history (tests)

// ---- ROI calculation ------------------------------------------------------------
// The AP ROI of the current ROI type; 0 (ROI untouched) on a zero image size.
int Front_CalculateApRoi(_FrontRoiRecords* e);
// Frames a new ROI takes to reach the statistics: 1 with phase statistics,
// else 2; 2 on QC in AF mode 7.
int32_t Front_RoiSettingDelay();
void Front_CalculateK8Roi(_FrontRoiRecords* e);
void Front_UpdateRoiType();
void Front_DetermineNormalRoiSize(_FrontRoiRecords* e, int W, int H, int* half_width, int* half_height,
                                  int* large_half_width, int* large_half_height);
void Front_CalculateApRoiForNormalAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB);
void Front_CalculateApRoiForFdAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB);
void Front_CalculateApRoiForTouchAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB);
int Front_CalculateApRoiForTrackingAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB);
void Front_ExpandFdRoiFromOrient(_FrontRoiRecords* e, _FrontFaceData* face);
// The rules the ROI-type functions apply inline; nothing calls these.
void Front_DetermineTouchRoiSize(_FrontRoiRecords* e, af_roi_rules::TouchWindow* touch, int W, int H);
void Front_ShiftTouchRoiInBoundary(_FrontRoiRecords* e, af_roi_rules::TouchWindow* touch, int W, int H, float rA,
                                   float rB);
void Front_LimitFdRoiMaxSize(_FrontRoiRecords* e, _FrontFaceData* face);
void Front_LimitFdRoiMinSize(_FrontRoiRecords* e, _FrontFaceData* face);
int Front_DeterminePafDivideNum(int W, int H);
void Front_CalculateK8RoiForNormalAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB, int div);
void Front_CalculateK8RoiForTouchAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB, int div);
void Front_CalculateK8RoiForFdAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB, int div);
void Front_CalculateK8RoiForTrackingAf(_FrontRoiRecords* e, int W, int H, int zw, int zh, float rA, float rB,
                                       int div);
void Front_CalculateK8MultiSubWindow(_FrontRoiRecords* e, int div);
void Front_CheckAndModifyK8RoiValidity(_FrontCompanionRoiData* roi);
void Front_ResetRoiState();  // load-time state of the low-light flags (tests)

// Window steps the engine's and factory AF's ROI calculations share.
namespace front_roi {
float RatioA();  // the platform's image-height ratio of the window limits
// Window 0 and window 1 (6 pixels wider on each side in x).
void SetAfAndWideWindows(_FrontApRoiData& roi, const af_roi_rules::Box& b);
// The normal windows about the image centre, kept inside the image and above
// rA x H: half sizes hw x hh (window 0) and lhw x lhh (window 1).
void PlaceNormalWindows(_FrontApRoiData& roi, int32_t W, int32_t H, float rA, int32_t hw, int32_t hh, int32_t lhw,
                        int32_t lhh);
// The full-sensor frame of a binned output, for the normal K8 window.
void K8NormalFrame(int32_t& W, int32_t& H);
// Touch, face and tracking K8 windows: binned modes scale by 1.5; cells a third.
void FinishK8Window(_MultiMainWindowsP5K8& m, int32_t W, int32_t H);
// Multi sub-window geometry of the sensor ratio, in units of `div` pixels.
void FillK8MultiSubWindow(_MultiSubWindowsP5K8& s, int div);
}  // namespace front_roi
