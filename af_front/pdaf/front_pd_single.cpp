// Single-window phase intake of the front camera: each frame with valid PD
// statistics the main-window step runs on the host's statistics and its
// result becomes the main goal record, after the gates that void it (module
// not initialised, dark scene) and the reliability threshold of the scene.
#include <algorithm>
#include <cstring>

#include "front_engine.h"
#include "front_pd_result.h"
#include "front_pdaf.h"

using namespace front_host;

namespace {

uint8_t g_previous_unreliable = 0;
afshared::BvDarkness g_single_darkness;
afshared::GoalHistory g_goal_history;

bool MovieMode(int32_t mode) { return mode == 4 || mode == 7; }

void VoidGoal(_FrontAfPdafMainGoalInfoInAf& g) { g.goal = g.paf_mode = g.reliability = 0; }

_sPafAeInfo ExposureRecord() {
  const _ApexData a = front_get_g_apex_data();
  return {a.tv, a.sv, a.bv, a.ev, a.fps, static_cast<int32_t>(a.frame_duration_us), static_cast<int32_t>(HdrMode()),
          ExposureRatio()};
}

// Lens position the statistics belong to: QC the previous frame's, Wrn the
// host's 10-bit position halved.
int32_t StatisticsLensPosition() {
  if (Front_GetChipType() == FRONT_CHIP_QC) return front_get_g_lens_position(1);
  return static_cast<int16_t>(LensPosition()) >> 1;
}

struct SingleGateScene {
  int32_t bv;
  bool face;       // first face byte non-zero
  bool face_one;   // first face byte is 1
  bool phase_method, stable, previous_unreliable;
  uint32_t goal, far_code;
};

// A bright scene with a goal well past far asks more of the main window; a
// rejected last frame asks more again, unless a stable face is followed in
// phase AF.
uint32_t SingleReliabilityThreshold(const SingleGateScene& s) {
  const bool far_goal = s.goal > s.far_code + 13;
  if (s.bv <= 0) return s.previous_unreliable ? 50 : 30;
  if (!s.previous_unreliable) return s.face || s.bv < 700 || !far_goal ? 50 : 300;
  if (s.face_one && s.phase_method && s.stable) return 50;
  if (!s.face && s.bv >= 700 && far_goal) return 300;
  if (!s.face && s.bv >= 2000 && s.far_code > s.goal) return 450;
  return 150;
}

}  // namespace

void Front_GetPdafSingleRoiResult(int32_t roi_type) {
  const uint16_t validity = GetPafStatsValidity();
  if (validity != 1) {
    Front_EmptyPrintf("[VRL_AF_META] %s : PD statistics not usable (%d)\n", "Front_GetPdafSingleRoiResult", validity);
    return;
  }
  GetSingleResultFromPdafLib(roi_type);
}

void GetSingleResultFromPdafLib(int32_t roi_type) {
  const void* stats = SpiStats();
  _FrontAfPdafSingleResultFromPdaf* r = front_g_pdaf_single_win_result;
  if (!stats) {
    const uint32_t before = front_pdaf_stats_null_frame_cnt;
    FRONT_AF_LOG("[cam_id_%d][VRL_AF_META] %s (line %d) : PDAF stat. pointer is NULL!! null_frame_cnt %d\n", 0,
                 "GetSingleResultFromPdafLib", __LINE__, before);
    if (r) std::memset(r, 0, sizeof *r);
    ++front_pdaf_stats_null_frame_cnt;
    if (before >= 9) {
      front_set_g_af_method(AF_METHOD_CONTRAST);
      front_pdaf_stats_null_frame_cnt = 0;
    }
    return;
  }
  front_pdaf_stats_null_frame_cnt = 0;
  if (!r) {
    FRONT_AF_LOG("[cam_id_%d][VRL_AF_ERR] %s (line %d) : JZWSingleWinResult pointer is NULL!!\n", 0,
                 "GetSingleResultFromPdafLib", __LINE__);
    return;
  }
  const _sPafAeInfo ae = ExposureRecord();
  GetPafGoalRoiMainModuleMain(stats, StatisticsLensPosition(), &ae, r, 1, roi_type, 1);

  _FrontAfPdafMainGoalInfoInAf& g = front_g_pdaf_main_goal_info;
  g.goal = r->Goal;
  g.paf_mode = r->PafMode;
  g.reliability = std::min(r->Reli, 999);
  for (int b = 0; b < 3; ++b) {
    g.defocus[b] = r->Dfc[4][b];
    g.phase_difference[b] = r->Disp[4][b];
  }
  g.main_unit_roi = static_cast<uint8_t>(r->Unit);
  if (front_g_flag_phase_lib == 0) {
    VoidGoal(g);
    g_previous_unreliable = 1;
  }
  const int32_t bv = front_get_g_apex_data().bv;
  if (g_single_darkness.Update(MovieMode(front_get_g_af_mode()), bv)) VoidGoal(g);

  const uint8_t face = front_get_g_face_data().flag;
  SingleGateScene s;
  s.bv = bv;
  s.face = face != 0;
  s.face_one = face == 1;
  s.phase_method = front_get_g_af_method() == AF_METHOD_PHASE;
  s.stable = g_goal_history.Push(g.goal);
  s.previous_unreliable = g_previous_unreliable != 0;
  s.goal = static_cast<uint32_t>(g.goal);
  s.far_code = front_get_g_cal_data().far_code;
  if (static_cast<uint32_t>(g.reliability) < SingleReliabilityThreshold(s)) {
    g.reliability = 0;
    g_previous_unreliable = 1;
  } else {
    g_previous_unreliable = 0;
  }
  Front_EmptyPrintf("[VRL_AF_META] %s : goal %d rel %d mode %d\n", "GetSingleResultFromPdafLib", g.goal,
                    g.reliability, g.paf_mode);
}

void Front_ResetSingleIntakeState() {
  g_previous_unreliable = 0;
  g_single_darkness = {};
  g_goal_history = {};
}
