// Factory AF steps written once for the rear and the front AF library. Each is
// a template over a layout type that names the factory record, where its
// camera, host values and logs come from:
//
//   struct Layout {
//     using Record = ...;                       // factory record: stage, frame_cnt, scene_change_cnt,
//                                               // face_roi_flag, scene_state, scene_change_buffer,
//                                               // contrast, ap_roi_data, ref_* fields
//     static int Cam(const Record&);            // camera index (0 where the library has one camera)
//     static void InitContrast(Record&);        // the contrast record of a new run
//     static _FaceData Face(int cam);           // face record of the shared state
//     static uint8_t CafInit(int cam);          // CAF-init flag of the shared state
//     static void ResetDebug(int cam);          // debug data reset of a new run
//     static void ResetRoiDelay(Record&);       // ROI-setting delay of a new run
//     static void LogCalStart(int cam);         // "FACTORY AF CAL Start" line
//     static void SaveStats(Record&);           // the frame's statistics into the record
//     static void LogFrameLimit(const Record&); // the 80-frame limit line
//     static auto LiveGoal(int cam);            // live PD goal record: goal, reliability, paf_mode
//     static int32_t Lens(int cam, int index);  // 0 two frames back, 1 previous, 2 current
//     static void Enqueue(Record&, int32_t goal, int32_t reliability);  // the frame into the scene ring
//     static uint8_t SceneStable(Record&, int32_t paf_mode);  // the scene-change tests on the references
//     static auto Apex(int cam);               // exposure record: exposure_time_us, frame_duration_us
//     static bool Wrn(int cam);                 // Wrn platform: AP window 0 holds the AF rows
//     static double LineTimeMs(int cam);        // sensor line time
//     static const uint16_t* ApWindow(const Record&, int i);
//     static void Trace(const char* fmt, ...);  // verbose sink
//     static bool Qc(int cam);                  // Qualcomm platform
//     static const void* QcStatsBlock(int cam); // sixteen u64 window FVs from byte 6744 (may be null)
//     static const void* WrnStatsBlock(int cam);// main FV u64 at byte 24, sub FV at byte 40 (may be null)
//     static bool NormalRoi(int cam);           // ROI type 0
//     using Timing = ...;                       // timing record of the exposure-position estimate
//     static void StoreTiming(Timing*, const FrameTiming&);
//     static int32_t ExpoPosition(int cam, const Timing&);
//     static void StoreCodes(Record&, int i, int32_t lens, int32_t exposed);  // the frame's lens codes
//     // The run's stage steps (HandleFace, GyroStableWait, SceneStableWait):
//     static uint16_t AfStatus(int cam);  static void SetAfStatus(int cam, uint16_t);
//     static int32_t AfMode(int cam);     static _RoiType RoiType(int cam);
//     static int8_t CheckFace(Record&);   static void SettingForFace(Record&);
//     static void LogFaceStable(const Record&);
//     static int GyroWaitResult(int cam); // 2 when the gyro is stable
//     static void GyroSettled(int cam);   // after a restart on a stable gyro
//     static void SetCafInit(int cam, uint8_t);
//     static bool FallBackToContrast(int cam);  // the scene-stable stage's method fallback
//     static void SetContrastMethod(int cam);
//   };
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "af_shared_logic.h"
#include "af_shared_types.h"

namespace af_factory {

inline constexpr int kFrames = 80;        // per-frame arrays and the frame limit of a scan
inline constexpr uint64_t kFvMinStart = 4294967295u;
inline constexpr int kStableCount = 4;    // frames before the scene reference is taken

// AF modes whose factory run ends in stage 0 (single shot).
inline bool SingleShotMode(int32_t mode) { return mode == 0 || mode == 1 || mode == 2 || mode == 8; }

// Frame count of the monitoring stages: after 104 it continues at 5.
inline uint8_t NextSceneCount(uint8_t n) { return n == 104 ? 5 : static_cast<uint8_t>(n + 1); }

// Face tracker of one camera: kept outside the record, it survives restarts.
// State 0 none yet, 1 face moving, 2 face settled.
template <class Face>
struct FaceTracker {
  uint8_t state;
  int32_t faces;     // N: face records in the ring
  int32_t averages;  // M: averages in the rings
  Face ring[4];
  uint32_t width[3], centre_x[3], centre_y[3];
  uint32_t settled_x, settled_y;
};

// Results of the face tracker: 0 to 2 hold the factory stages this frame, 4
// lets them run (and restarts the scan when a face settled).
enum : int8_t {
  FACE_HOLD_NONE = 0,
  FACE_MOVING = 1,
  FACE_SETTLED_HOLD = 2,
  FACE_GO_ON = 4,
};

// Steps 1.1 to 1.3 of a factory run start: debug reset, counters, scene ring,
// contrast record, ROI-setting delay, the start line and stage 13.
template <class L>
void VariableInit(typename L::Record& f) {
  const int cam = L::Cam(f);
  L::ResetDebug(cam);
  f.frame_cnt = 0;
  f.scene_change_cnt = 0;
  f.scene_state = 0;
  f.scene_change_buffer = {};
  L::InitContrast(f);
  L::ResetRoiDelay(f);
  L::LogCalStart(cam);
  f.stage = FACTORY_STAGE_SCENE_STABLE_WAIT;
}

// Extremes of the frame's FVs (index = frame counter); a sweep's extremes are
// restarted at its third frame.
template <class Record>
void SaveFvMinMax(Record& f) {
  const int i = f.frame_cnt;
  if (i >= kFrames) return;
  auto& c = f.contrast;
  if (i == 2) {
    c.max_fv = c.sub_max_fv = 0;
    c.max_pos = c.sub_max_pos = 0;
    c.min_fv = c.sub_min_fv = kFvMinStart;
  }
  afshared::UpdateFvExtremes(c, i);
}

// Timing of a frame for the exposure-position estimate, in the order both
// libraries' timing records hold it.
struct FrameTiming {
  int32_t first_row, last_row;  // the AF window rows; the last row is also the lens-move row
  int32_t earlier_code, latest_code;
  int32_t exposure_time_us, frame_duration_us;
  double line_time_ms;
};

// Timing of the frame for the AF window rows (window 0 on Wrn, window 1
// elsewhere, which spans the same rows).
template <class L, class Param>
void MovingLensCompParam(const typename L::Record& f, Param* p) {
  const int cam = L::Cam(f);
  const auto apex = L::Apex(cam);
  const uint16_t* w = L::ApWindow(f, L::Wrn(cam) ? 0 : 1);
  L::StoreTiming(p, FrameTiming{w[1], w[3], L::Lens(cam, 1), L::Lens(cam, 2), apex.exposure_time_us,
                                static_cast<int32_t>(apex.frame_duration_us), L::LineTimeMs(cam)});
}

namespace detail {
inline uint64_t ReadU64(const void* block, size_t byte) {
  uint64_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(block) + byte, sizeof v);
  return v;
}
}  // namespace detail

// The frame's statistics at index frame counter (while below 80): the FVs
// (QC: the sixteen window values / 25, the twelve outside the corner cells
// for the main window of a normal ROI; Wrn: the block's main and sub FV; a
// missing block leaves the FVs at 0 and stores nothing else), the lens code,
// the code the AF rows saw while the lens moved, then the sweep extremes.
template <class L>
void SaveContrastStats(typename L::Record& f) {
  constexpr uint64_t kQcFvDivisor = 25;
  constexpr size_t kQcWindowFvByte = 6744;
  constexpr size_t kWrnMainFvByte = 24, kWrnSubFvByte = 40;
  const int i = f.frame_cnt;
  if (i >= kFrames) return;
  const int cam = L::Cam(f);
  auto& c = f.contrast;
  if (L::Qc(cam)) {
    c.fv_main[i] = c.fv_sub[i] = 0;
    const void* block = L::QcStatsBlock(cam);
    if (!block) return;
    uint64_t s12 = 0, s16 = 0;
    for (int w = 0; w < 16; ++w) {
      const uint64_t v = detail::ReadU64(block, kQcWindowFvByte + 8u * w);
      s16 = afshared::SaturatingAdd(s16, v);
      if (w != 0 && w != 1 && w != 4 && w != 13) s12 = afshared::SaturatingAdd(s12, v);
    }
    if (L::NormalRoi(cam)) {
      c.fv_main[i] = s12 / kQcFvDivisor;
      c.fv_sub[i] = afshared::SaturatingAdd(s16, s12) / kQcFvDivisor;
    } else {
      c.fv_main[i] = c.fv_sub[i] = s16 / kQcFvDivisor;
    }
  } else if (L::Wrn(cam)) {
    // A missing Wrn block is treated as the missing QC block.
    c.fv_main[i] = c.fv_sub[i] = 0;
    const void* block = L::WrnStatsBlock(cam);
    if (!block) return;
    c.fv_main[i] = detail::ReadU64(block, kWrnMainFvByte);
    c.fv_sub[i] = detail::ReadU64(block, kWrnSubFvByte);
  }
  typename L::Timing p{};
  MovingLensCompParam<L>(f, &p);
  L::StoreCodes(f, i, L::Lens(cam, 2), L::ExpoPosition(cam, p));
  SaveFvMinMax(f);
}

// Per-frame bookkeeping: the scan stage counts the frame first; the frame's
// statistics are stored; the 80th scan frame ends the scan in stage 15.
// Returns 1 when the stage handler runs.
template <class L>
int MaintenanceMethod(typename L::Record& f) {
  if (f.stage != FACTORY_STAGE_CONTRAST_COARSE_SCAN) {
    L::SaveStats(f);
    return 1;
  }
  ++f.frame_cnt;
  L::SaveStats(f);
  if (f.frame_cnt < kFrames) return 1;
  L::LogFrameLimit(f);
  f.stage = FACTORY_STAGE_ERROR_END;
  f.frame_cnt = 0;
  return 0;
}

// Pushes the frame into the scene ring; from the fourth counted frame on the
// ring is compared with the reference, which is the five-frame average taken
// at the fourth. 0 stable, other values a change (1 PD, 2 BV, 3 FV).
template <class L>
uint8_t SceneStabilityCheck(typename L::Record& f) {
  const int cam = L::Cam(f);
  const auto live = L::LiveGoal(cam);
  L::Enqueue(f, live.goal, live.reliability);
  if (f.scene_change_cnt == kStableCount) {
    const afshared::SceneMeans m = afshared::SceneHistoryMeans(f.scene_change_buffer);
    f.ref_bv = m.bv;
    f.ref_pd_goal = m.goal;
    f.ref_pd_reliability = m.reliability;
    f.ref_fv_main = m.fv_main;
    f.ref_fv_sub = m.fv_sub;
  }
  if (f.scene_change_cnt < kStableCount) return 0;
  return L::SceneStable(f, live.paf_mode);
}

// Verbose trace of the scene ring.
template <class L>
void SceneChangeLogPrint(const typename L::Record& f) {
  const auto& b = f.scene_change_buffer;
  for (int i = 0; i < 5; ++i)
    L::Trace("[VRL_AF][cam_id_%d] factory scene [%d] bv %d fv %llu sub %llu goal %d rel %d cnt %d state %d\n",
             L::Cam(f), i, b.bv[i], static_cast<unsigned long long>(b.fv_main[i]),
             static_cast<unsigned long long>(b.fv_sub[i]), b.pd_goal[i], b.pd_reliability[i], f.scene_change_cnt,
             f.scene_state);
}

// Stage 12 of a camera without a first-frame skip: with no face, a change
// after at least four counted frames restarts the run (stage 13, count 0);
// otherwise the count grows. Returns true on a restart.
template <class L>
bool CheckSceneChange(typename L::Record& f) {
  const uint8_t r = SceneStabilityCheck<L>(f);
  const int cam = L::Cam(f);
  if (L::Face(cam).flag == 1) return false;
  if (r == 0 || f.scene_change_cnt < kStableCount) {
    f.scene_change_cnt = NextSceneCount(f.scene_change_cnt);
    return false;
  }
  L::Trace("[VRL_AF][cam_id_%d] factory scene change reason %d\n", cam, r);
  VariableInit<L>(f);
  f.scene_change_cnt = 0;
  return true;
}

namespace detail {
template <class Face>
uint32_t FaceWidth(const Face& x) { return x.right - x.left; }
template <class Face>
uint32_t FaceCentreX(const Face& x) { return (x.left + x.right) / 2; }
template <class Face>
uint32_t FaceCentreY(const Face& x) { return (x.top + x.bottom) / 2; }

inline bool WithinTenPercent(uint32_t oldest, uint32_t v) {
  const double d = static_cast<double>(v);
  return static_cast<double>(oldest) >= std::trunc(0.9 * d) && static_cast<double>(oldest) <= std::trunc(1.1 * d);
}
inline bool WithinHalfWidth(uint32_t c, uint32_t settled, uint32_t width) {
  const int64_t d = static_cast<int64_t>(c) - settled;
  return (d < 0 ? -d : d) <= static_cast<int64_t>(width / 2);
}
template <class T, int N>
void Push(T (&ring)[N], const T& v) {
  for (int i = 0; i + 1 < N; ++i) ring[i] = ring[i + 1];
  ring[N - 1] = v;
}
}  // namespace detail

// Face tracker: a new face starts tracking (1); four face records give an
// average, three averages within 10 % of each other in size and position and
// within half a width of the settled centre keep a settled face (2); a face
// that settles after moving lets the stages go on (4) and restarts the scan.
template <class L, class Face>
int8_t CheckFdRoiChange(typename L::Record& f, FaceTracker<Face>& t) {
  const int cam = L::Cam(f);
  const Face face = L::Face(cam);
  if (face.flag == 0 || L::CafInit(cam) == 1 || t.state == 0) {
    t.faces = t.averages = 0;
    t.state = 2;
    return FACE_GO_ON;
  }
  if (f.face_roi_flag == 0) {
    t.faces = t.averages = 0;
    t.state = 1;
    f.face_roi_flag = 1;
    return FACE_MOVING;
  }
  if (t.faces < 4) {
    t.ring[t.faces++] = face;
    return static_cast<int8_t>(t.state);
  }
  detail::Push(t.ring, face);
  uint32_t w = 0, x = 0, y = 0;
  for (const Face& r : t.ring) {
    if (r.count != t.ring[0].count) {
      t.faces = t.averages = 0;
      t.state = 1;
      return FACE_MOVING;
    }
    w += detail::FaceWidth(r);
    x += detail::FaceCentreX(r);
    y += detail::FaceCentreY(r);
  }
  w /= 4;
  x /= 4;
  y /= 4;
  if (t.averages < 3) {
    t.width[t.averages] = w;
    t.centre_x[t.averages] = x;
    t.centre_y[t.averages] = y;
    ++t.averages;
    return static_cast<int8_t>(t.state);
  }
  detail::Push(t.width, w);
  detail::Push(t.centre_x, x);
  detail::Push(t.centre_y, y);
  bool steady = true;
  for (int k = 0; k < 3; ++k) {
    steady = steady && detail::WithinTenPercent(t.width[0], t.width[k]) &&
             detail::WithinTenPercent(t.centre_x[0], t.centre_x[k]) &&
             detail::WithinTenPercent(t.centre_y[0], t.centre_y[k]) &&
             detail::WithinHalfWidth(t.centre_x[k], t.settled_x, t.width[k]) &&
             detail::WithinHalfWidth(t.centre_y[k], t.settled_y, t.width[k]);
  }
  if (t.state == 2) {
    if (steady) return FACE_SETTLED_HOLD;
    t.faces = t.averages = 0;
    t.state = 1;
    return FACE_MOVING;
  }
  t.faces = t.averages = 0;
  t.state = 2;
  t.settled_x = x;
  t.settled_y = y;
  return FACE_GO_ON;
}

// Face handling of a frame, for runs outside a scan and a touch ROI: the face
// tracker holds the stages (0-2); a face that settled, or a face ROI whose
// face left, sets new windows and restarts the scan (status 32, stage 1).
// An error end in progress is not restarted: its frame goes on to report
// it. True when the frame ends here.
template <class L>
bool HandleFace(typename L::Record& f) {
  const int cam = L::Cam(f);
  const uint16_t status = L::AfStatus(cam);
  if (status == AF_STATE_CAF_SCANNING || status == AF_STATE_SAF_SCANNING || L::RoiType(cam) == ROI_TYPE_TOUCH)
    return false;
  const int8_t r = L::CheckFace(f);
  if (r == 3) return false;
  if (r != FACE_GO_ON) return true;
  if (L::Face(cam).flag == 1) {
    L::LogFaceStable(f);
  } else {
    f.face_roi_flag = 0;
    if (L::RoiType(cam) != ROI_TYPE_FACE) return false;
  }
  L::SettingForFace(f);
  if (f.stage == FACTORY_STAGE_ERROR_END) return false;
  VariableInit<L>(f);
  L::SetAfStatus(cam, AF_STATE_SAF_SCANNING);
  f.stage = FACTORY_STAGE_CONTRAST_COARSE_SCAN;
  return true;
}

// Stage 11: single-shot modes restart the run at once (status 32, record
// reset, which leaves stage 13), the others report 16; a stable gyro restarts
// the scan (status 32, stage 1).
template <class L>
void GyroStableWait(typename L::Record& f) {
  const int cam = L::Cam(f);
  const int gyro = L::GyroWaitResult(cam);
  if (SingleShotMode(L::AfMode(cam))) {
    f.stage = FACTORY_STAGE_CONTRAST_COARSE_SCAN;
    L::SetAfStatus(cam, AF_STATE_SAF_SCANNING);
    VariableInit<L>(f);
    L::GyroSettled(cam);
  } else {
    L::SetAfStatus(cam, AF_STATE_FACTORY);
  }
  if (gyro != 2) return;
  VariableInit<L>(f);
  L::GyroSettled(cam);
  L::SetAfStatus(cam, AF_STATE_SAF_SCANNING);
  f.stage = FACTORY_STAGE_CONTRAST_COARSE_SCAN;
}

// Stage 13: the CAF-init flag, or a stable scene after four counted frames,
// starts the scan (status 32, stage 1); until then the count grows.
template <class L>
void SceneStableWait(typename L::Record& f) {
  const int cam = L::Cam(f);
  if (L::CafInit(cam) != 1) f.scene_state = 1;
  const uint8_t r = SceneStabilityCheck<L>(f);
  if (L::FallBackToContrast(cam)) L::SetContrastMethod(cam);
  if (!SingleShotMode(L::AfMode(cam))) L::SetAfStatus(cam, AF_STATE_FACTORY);
  if (L::CafInit(cam) == 1) {
    L::SetCafInit(cam, 0);
    L::SetAfStatus(cam, AF_STATE_SAF_SCANNING);
    f.stage = FACTORY_STAGE_CONTRAST_COARSE_SCAN;
  } else if (r == 0 && f.scene_change_cnt >= kStableCount) {
    VariableInit<L>(f);
    L::SetAfStatus(cam, AF_STATE_SAF_SCANNING);
    f.stage = FACTORY_STAGE_CONTRAST_COARSE_SCAN;
  } else {
    f.scene_change_cnt = NextSceneCount(f.scene_change_cnt);
  }
}

}  // namespace af_factory
