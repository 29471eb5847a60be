// PDAF module internals shared by the phase intake, the phase-ROI choice,
// the result to the host and the companion-chip registers.
#pragma once

#include <cstdint>

#include "af_internal.h"
#include "pdaf_k8.h"
#include "pdaf_types.h"
#include "pdaf_core/pdaf_window_choice.h"

// Main-window results and multi-window results, per camera.
_AfPdafSingleResultFromPdaf* get_g_pdaf_single_win_result(int cam);
_AfPdafMultiResultFromPdaf* get_g_pdaf_multi_win_result(int cam);
// The camera's goal info and 2PD record as the module writes them (a
// camera other than 0 and 1 gets the tele record).
_AfPdafMainGoalInfoInAf& PdafMainGoalInfo(int cam);
_AfPdaf2PdParam& PdafTwoPdParam(int cam);

inline constexpr int kMainWindowIndex = 118;
inline constexpr int32_t kGridReliabilityMax = 100000;

// Intake of the single-window result.
void GetSingleResultFromPdafLib(int cam, _RoiType roi_type);
void GetSingleResultFromPdafLib_QCHW(int cam, _RoiType roi_type);
_sPafAeInfo GetApexInfoForPdaf(int cam);
// Reliability threshold of the wide goal for the frame's scene.
struct WideGateScene {
  bool wrn;
  int32_t bv;
  _AfMode af_mode;
  bool face, accepted, phase_method, stable;
  int32_t goal, far_code;
};
uint32_t WideReliabilityThreshold(const WideGateScene& scene);

// Multi-window geometry.
int GetMultiRoiNumberOfPoint(int cam, int32_t x, int32_t y);
// Focus map of the camera (rows of the grid's column count; 1 = focused
// region) and its builder around a chosen window.
const uint8_t* FocusMap(int cam);
int DetermineUiOut(int cam, int focused, int start_col, int start_row, int end_col, int end_row, int32_t threshold,
                   int near_steps, int far_steps);

// Companion-chip window sets in use.
void SetRoiWrnK8(int cam, _CompanionRoiData* k8_roi);
void SetRoiQcK8(int cam, _CompanionRoiData* k8_roi);
void UpdateAperireK8Cal(int cam);
void set_g_mwm_end_y(uint16_t value);
uint16_t get_g_mwm_end_y();
_MultiMainRoiPixels get_g_multi_main_roi(int cam);
_MultiSubWindowsP5K8 get_g_cur_multi_sub_roi();

// Phase-ROI choice: the grid planes of a camera's multi result and the
// window searches (each answers the focused multi-window record: index, HCAF
// slot of the goal (RICH for the nearest search), goal, reliability, PafMode).
using _PdafFocusedMultiRoi = pdafcore::FocusedWindow;
pdafcore::GridPlanes PdafGridPlanes(int cam);
_PdafFocusedMultiRoi SortingMultiWidnowEffectiveRoi(int cam, int32_t threshold, int32_t extra);
_PdafFocusedMultiRoi GetNearestMultiRoi(int cam, int start_col, int start_row, int end_col, int end_row,
                                        int32_t threshold);
_PdafFocusedMultiRoi GetAlternativeMultiRoi(int cam, int32_t threshold, int32_t extra);
int GetMultiRoiNumberOnFace(int cam);
