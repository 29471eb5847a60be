// PDAF module state the engine reads and sets: the main-window goal record,
// the 2PD parameter record, the manual-focus return flag and the Kalman
// reset request.
#include "af_internal.h"
#include "pdaf_intake.h"

using rear_host::ValidCam;

// The wide grid has 9 x 13 = 117 windows, numbered 0 to 116, and the tele grid 5 x 9 = 45. The
// wide size must match kMultiRows and kMultiCols.
const int32_t g_max_multi_row[kAfCameraCount] = {9, 5};
const int32_t g_max_multi_col[kAfCameraCount] = {13, 9};
int32_t g_common_pdaf_FromMFtoAF[kAfCameraCount];

namespace {
_AfPdafMainGoalInfoInAf g_pdaf_main_goal_info[kAfCameraCount];
_AfPdaf2PdParam g_common_pdaf_2pd_param[kAfCameraCount];
// One request value shared by both cameras.
int32_t g_kalman_reset;
_AfPdafMainGoalInfoInAf g_final_goal_info_in_focused_lens_pos[kAfCameraCount];
}  // namespace

_AfPdafMainGoalInfoInAf get_g_pdaf_main_goal_info(int cam) {
  // Returns a copy, so changing it does not alter the module's record; an invalid camera gets an
  // empty record.
  return ValidCam(cam) ? g_pdaf_main_goal_info[cam] : _AfPdafMainGoalInfoInAf{};
}
_AfPdaf2PdParam get_g_common_pdaf_2pd_param(int cam) {
  return ValidCam(cam) ? g_common_pdaf_2pd_param[cam] : _AfPdaf2PdParam{};
}
void set_g_common_pdaf_2pd_param_selected_window_num_pdaf(int cam, int window) {
  // The window is narrowed to 8 bits, so -1 would be stored as 255.
  if (ValidCam(cam)) g_common_pdaf_2pd_param[cam].selected_window_num_pdaf = static_cast<uint8_t>(window);
}
void set_g_kalman_reset(int32_t value) { g_kalman_reset = value; }
int32_t get_g_kalman_reset() { return g_kalman_reset; }

// Returns 1 when stored and -1 for a camera other than 0 or 1.
int SetFinalPhaseGoalInfoInFocusedLensPosition(int cam, _AfPdafMainGoalInfoInAf goal) {
  if (cam < 0 || cam > 1) return -1;
  g_final_goal_info_in_focused_lens_pos[cam] = goal;
  return 1;
}
_AfPdafMainGoalInfoInAf GetFinalPhaseGoalInfoInFocusedLensPosition(int cam) {
  return ValidCam(cam) ? g_final_goal_info_in_focused_lens_pos[cam] : _AfPdafMainGoalInfoInAf{};
}

// Gives direct write access. Unlike the getters, it maps every nonzero camera to record 1.
_AfPdafMainGoalInfoInAf& PdafMainGoalInfo(int cam) { return g_pdaf_main_goal_info[cam == 0 ? 0 : 1]; }
_AfPdaf2PdParam& PdafTwoPdParam(int cam) { return g_common_pdaf_2pd_param[cam == 0 ? 0 : 1]; }
