// Front AF windows and companion-chip registers: the AP window record with
// its 12-byte window slots, the companion ROI record, the AP window and
// filter setters and the K8 register setters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "af_k8_writers.h"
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
