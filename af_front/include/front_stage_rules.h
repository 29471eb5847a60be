// Predicates and small readers the front engine core and its stage handlers
// share: the mode sets, the platform, the current lens and scene values.
#pragma once

#include "front_engine.h"
#include "front_pd_result.h"

namespace frontrules {

// Single AF modes 0, 2, 6 and 7 (mask 0xC5); movie modes 4 and 7.
inline bool SingleMode(int32_t m) { return m >= 0 && m < 8 && ((0xC5u >> m) & 1u); }
inline bool MovieMode(int32_t m) { return m == 4 || m == 7; }
inline bool Qc() { return Front_GetChipType() == FRONT_CHIP_QC; }
inline bool Wrn() { return Front_GetChipType() == FRONT_CHIP_WRN; }
inline int32_t Lens() { return front_get_g_lens_position(2); }
inline int32_t Bv() { return front_get_g_apex_data().bv; }
inline bool FaceValid() { return front_get_g_face_data().flag == 1; }
inline int32_t Cdaf(int i) {
  return front_g_cdaf_locus_table[i < 0 ? 0 : (i >= kFrontCdafLocus ? kFrontCdafLocus - 1 : i)];
}
inline int32_t Rich(int i) {
  return front_g_rich_locus_table[i < 0 ? 0 : (i >= kFrontRichLocus ? kFrontRichLocus - 1 : i)];
}
inline int FrameSlot(int32_t i) { return afshared::FrameSlot(i, kFrontScanFrames); }
// The PD main goal of this frame, as the PD result interface holds it.
inline _AfPdafMainGoalInfoInAf PdGoal() { return Front_get_g_pdaf_main_goal_info(); }
// The QC dark movie rule shared by the gyro stage, the scene-change stage and
// the face monitor: continuous movie AF below BV -1500 does not search.
inline bool QcDarkMovie() { return Qc() && front_get_g_af_mode() == 4 && Bv() < -1500; }
inline void RaiseSceneChangeFlag() { front_host::SetSceneChangeFlag(1); }
inline void ClearSceneChangeFlag() { front_host::SetSceneChangeFlag(0); }

}  // namespace frontrules

#define FRONT_SET_STAGE(p, s) Front_SetAfStage((p), (s), __LINE__)
