// Factory AF stage handlers: the coarse scan from the start code towards the
// near end with its peak estimate, the gyro-stable wait, the scene-change and
// scene-stable stages, and completion and error end with their low-light and
// zoom-fusion delays.
#include <algorithm>

#include "factory_layout.h"

using namespace rear_host;
using af_factory::RearLayout;

int32_t delay_cnt_factory[kAfCameraCount];

namespace {

// Scan with the fixed values of a factory calibration: the lens parks at the
// start code for four frames, steps by 15 codes (20 above code 359) and
// tests for its end from code 320 on.
constexpr int32_t kScanStartCode = 50;
constexpr uint16_t kScanParkFrames = 4;
constexpr int32_t kFineStepLimit = 359;
constexpr int32_t kFineStep = 15;
constexpr int32_t kCoarseStep = 20;
constexpr int32_t kEndTestFrom = 320;
constexpr int32_t kLastTarget = 509;
constexpr double kFvDropRatio = 0.7;
constexpr int32_t kPeakBehind = 100;   // codes the maximum may lie behind the target
constexpr int kPeakSearchFrom = 3;     // first scan frame the peak search considers

// Completion delays on Qualcomm: the low-light-shot value that asks for one,
// and the zoom range of the camera switch-over.
constexpr uint8_t kLlsDelayValue = 131;
constexpr double kFusionZoomLow = 1.209;
constexpr double kFusionZoomHigh = 1.593;
constexpr float kLumoraNearCm = 15.0f;

// Per-camera statics that survive restarts: the park counter of the scan and
// the tele camera's first-frame skip of stage 12.
uint16_t g_scan_start_count[kAfCameraCount];
uint8_t g_tele_scene_skip;
int32_t g_best_focus_step[kAfCameraCount];
int32_t g_best_focus_pos[kAfCameraCount];

void SetStage(FactoryAfVariable* f, _AfFactoryStage stage) {
  EmptyPrintf("[VRL_AF][cam_id_%d] FACTORY STAGE %d - %d\n", f->cam_id, f->stage, stage);
  f->stage = stage;
}

_AfFactoryStage EndStage(int cam) {
  return af_factory::SingleShotMode(get_g_af_mode(cam)) ? FACTORY_STAGE_IDLE : FACTORY_STAGE_SCENE_CHANGE_CHECK;
}

// Largest main FV of the scan frames past the start code (a tie takes the
// later frame); 0 when fewer than four frames were counted.
int PeakFrame(const FactoryAfVariable* f) {
  const _ContrastParam& c = f->contrast;
  const int n = std::min<int>(f->frame_cnt, af_factory::kFrames);
  int best = 0;
  uint64_t best_fv = 0;
  if (n < 4) return best;
  for (int i = kPeakSearchFrom; i < n; ++i) {
    if (c.lens_pos[i] <= kScanStartCode) continue;
    if (c.fv_main[i] >= best_fv) {
      best_fv = c.fv_main[i];
      best = i;
    }
    AF_LOG("[VRL_AF_CAL][VRL_AF_LIB][cam_id_%d] [%2d - %3d] curr_fv = %lld peak_fv = %lld \n", f->cam_id, i,
           c.lens_pos[i], static_cast<long long>(c.fv_main[i]), static_cast<long long>(best_fv));
  }
  return best;
}

void EndScan(FactoryAfVariable* f, int32_t code, uint64_t fv, int32_t step, uint64_t decrease) {
  const int cam = f->cam_id;
  _ContrastParam& c = f->contrast;
  AF_LOG("[VRL_AF_CAL][VRL_AF][cam_id_%d] FOUND PEAK. curr(%d %lld), peak(%d %lld) limit_exit_code(%d) "
         "decrease_fv(%lld), total_frame_count(%d)\n",
         cam, code, static_cast<long long>(fv), c.max_pos, static_cast<long long>(c.max_fv), step,
         static_cast<long long>(decrease), f->frame_cnt);
  const int best = PeakFrame(f);
  AF_LOG("[VRL_AF_CAL][VRL_AF_LIB][cam_id_%d] peak_count = %d \n", cam, best);
  _PeakInfo peak{};
  EstimatePeakPositionByEquiangular(c.comp_lens_pos, c.fv_main, af_factory::kFrames, static_cast<uint16_t>(best + 1),
                                    &peak);
  if (peak.position > 0) {
    AF_LOG("[VRL_AF_CAL][VRL_AF][cam_id_%d] AF CAL Succeeded !!! Peak Position = %d \n", cam, peak.position);
    set_g_lens_position(cam, peak.position, __LINE__);
    SetStage(f, FACTORY_STAGE_COMPLETED);
  } else {
    AF_LOG("[VRL_AF_CAL][VRL_AF][cam_id_%d] AF CAL is Failed !!! Peak Position = %d \n", cam, c.max_pos);
    set_g_lens_position(cam, c.max_pos, __LINE__);
    SetStage(f, FACTORY_STAGE_ERROR_END);
  }
  g_scan_start_count[cam] = 0;
}

// Low-light-shot and zoom-fusion delays of the end stages; true when the
// frame ends here.
bool WaitEndDelays(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  const uint8_t lls = LlsFlag(cam);
  EmptyPrintf("*g_af_ref_table[current_cam]->lls_flag %d delay_for_lls %d\n", lls, f->delay_for_lls);
  if (!af_factory::Qc(cam)) return false;
  if (lls == kLlsDelayValue && f->delay_for_lls <= 1) {
    ++f->delay_for_lls;
    ++f->delay_for_fusion;
    return true;
  }
  const uint32_t* width = RefLinked(0) ? CropWidthPtr(0) : nullptr;
  const uint16_t* zoomed = RefLinked(0) ? ZoomCropWidthPtr(0) : nullptr;
  if (!width || !zoomed || *zoomed == 0) return false;
  const double zoom = static_cast<double>(*width) / *zoomed;
  if (cam != 1 && WideCameraState(1) != 0) return false;
  if (zoom < kFusionZoomLow || zoom >= kFusionZoomHigh || f->delay_for_fusion > 1) return false;
  ++f->delay_for_fusion;
  EmptyPrintf("[VRL_AF_FUNC][cam_id_%d] %s (line %d) fusion delay : %d, zoom_rate : %d\n", cam, "FactoryAfCompleted",
              __LINE__, f->delay_for_fusion, afshared::SaturateToInt<int32_t>(std::trunc(zoom)) * 1000);
  return true;
}

void LogFinalLens(const FactoryAfVariable* f) {
  AF_LOG("[VRL_AF][cam_id_%d] Final Lens Position = %d. roi_type(%d) \n", f->cam_id, af_factory::CurrentLens(*f),
         get_g_roi_type(f->cam_id));
}

}  // namespace

void FactoryAfContrastCoarseScan(FactoryAfVariable* f) {
  const int cam = f->cam_id;
  _ContrastParam& c = f->contrast;
  const int32_t code = af_factory::CurrentLens(*f);
  const int32_t step = code > kFineStepLimit ? kCoarseStep : kFineStep;
  uint16_t& parked = g_scan_start_count[cam];
  if (parked < kScanParkFrames) {
    ++parked;
    set_g_lens_position(cam, kScanStartCode, __LINE__);
    c.max_fv = 0;
    return;
  }
  const int32_t target = code + step;
  const uint64_t fv = c.fv_main[afshared::FrameSlot(f->frame_cnt, af_factory::kFrames)];
  const uint64_t decrease = afshared::SaturateToInt<uint64_t>(kFvDropRatio * static_cast<double>(c.max_fv));
  const bool end = target >= kEndTestFrom &&
                   (target > kLastTarget || fv <= decrease || c.max_pos < target - kPeakBehind);
  if (!end) {
    set_g_lens_position(cam, target, __LINE__);
    return;
  }
  EndScan(f, code, fv, step, decrease);
}

void FactoryAfGyroStableWait(FactoryAfVariable* f) { af_factory::GyroStableWait<RearLayout>(*f); }

// The tele camera ignores its first frame in stage 12 after each restart.
void FactoryAfCheckSceneChange(FactoryAfVariable* f) {
  if (f->cam_id == 1 && g_tele_scene_skip == 0) {
    g_tele_scene_skip = 1;
    return;
  }
  if (af_factory::CheckSceneChange<RearLayout>(*f)) g_tele_scene_skip = 0;
}

void FactoryAfSceneStableWait(FactoryAfVariable* f) { af_factory::SceneStableWait<RearLayout>(*f); }

void FactoryAfCompleted(FactoryAfVariable* f) {
  if (WaitEndDelays(f)) return;
  const int cam = f->cam_id;
  f->delay_for_lls = 0;
  f->delay_for_fusion = 0;
  const float* wide_distance = RefLinked(0) ? ObjectDistanceCmPtr(0) : nullptr;
  const bool too_close = cam == 1 && CheckLumoraMode(1) == 1 && wide_distance && *wide_distance < kLumoraNearCm;
  UpdateAfStatus(cam, too_close ? AF_STATE_SAF_FAILED : AF_STATE_SAF_FOCUSED);
  LogFinalLens(f);
  SetStage(f, EndStage(cam));
}

void FactoryAfErrorEnd(FactoryAfVariable* f) {
  if (WaitEndDelays(f)) return;
  const int cam = f->cam_id;
  f->delay_for_lls = 0;
  SetStage(f, EndStage(cam));
  LogFinalLens(f);
  UpdateAfStatus(cam, AF_STATE_SAF_FAILED);
  f->delay_for_fusion = 0;
}

// Bench routine: at the second call one lens step (15 codes below the current
// code first, then 5 codes up, at most 511; the step count wraps after 7), at
// the fourth call status 48.
void TestCodeForCheckBestFocusFactoryAf(FactoryAfVariable* f) {
  if (!f || !ValidCam(f->cam_id)) return;
  const int cam = f->cam_id;
  const int32_t n = ++delay_cnt_factory[cam];
  if (n == 4) UpdateAfStatus(cam, AF_STATE_SAF_FOCUSED);
  if (n != 2) return;
  int32_t& pos = g_best_focus_pos[cam];
  pos = g_best_focus_step[cam] == 0 ? std::max(af_factory::CurrentLens(*f) - 15, 0) : std::min(pos + 5, 511);
  set_g_lens_position(cam, pos, __LINE__);
  if (++g_best_focus_step[cam] >= 7) g_best_focus_step[cam] = 0;
}
