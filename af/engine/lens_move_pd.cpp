// Lens moves on a strong phase-detection goal while the engine waits for the
// gyro to settle (stage 11): the preview and movie forms of both platforms,
// and the face-size estimate of a dark scene.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "af_internal.h"
#include "af_log.h"
#include "af_rules.h"
#include "af_shared_logic.h"

using namespace afrule;
using namespace rear_host;

namespace {

// The last N samples, oldest first; the oldest is dropped when full.
template <int N>
struct History {
  int32_t v[N]{};
  int32_t count = 0;
  int32_t average = 0, deviation = 0;

  void Push(int32_t x) {
    if (count == N) std::memmove(v, v + 1, sizeof(int32_t) * (N - 1));
    else ++count;
    v[count - 1] = x;
  }
  // Truncated single-precision mean of the samples, and the truncated root of
  // their mean squared difference from it.
  void Measure() {
    if (count == 0) return;
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) sum += static_cast<float>(v[i]);
    average = static_cast<int32_t>(sum / static_cast<float>(count));
    float sq = 0.0f;
    for (int i = 0; i < count; ++i) {
      const float d = static_cast<float>(v[i] - average);
      sq += d * d;
    }
    deviation = static_cast<int32_t>(std::sqrt(sq / static_cast<float>(count)));
  }
  void Clear() {
    count = 0;
    average = deviation = 0;
  }
};

// Wrn movie move: goals at PD validity 1, HCAF slots at validity 2.
History<10> g_wrn_movie_goals[kAfCameraCount];
History<5> g_wrn_movie_slots[kAfCameraCount];
// Qualcomm moves: HCAF slots of the live goal.
History<5> g_qc_movie_slots[kAfCameraCount];
History<2> g_qc_preview_slots[kAfCameraCount];

bool PhaseCalibrated(const _AfLibVariable* e) { return e->cal_data.paf_cal_valid == 1; }

// The Qualcomm move over a history of N HCAF slots of the live goal: once the
// slots agree (deviation of at most 2), the lens goes to their average, 40
// codes per frame; far of a near average it only ever moves down.
template <int N>
void QcStrongPdMove(_AfLibVariable* e, History<N>& h) {
  const int cam = e->cam_id;
  if (GetPafStatsValidity(cam) == 0 || !PhaseCalibrated(e)) return;
  const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
  const bool face = FacePresent(cam);
  if (!IsSingleMode(e->af_mode) && !face && live.reliability < 30) return;
  const bool filling = h.count < N;
  h.Push(HcafSlot(cam, live.goal));
  if (filling) return;
  h.Measure();
  if (h.deviation > 2) return;
  const int32_t P = Hcaf(cam, h.average);
  const int L = CurrentLens(e);
  const int c = HcafSlot(cam, L), g = HcafSlot(cam, live.goal);
  const bool near = h.average >= 28 || (h.average >= 23 && face);
  if (near) {
    if (std::abs(L - P) >= 40) set_g_lens_position(cam, afshared::CodeTowards(L, P, 40), 51510);
    else if (std::abs(c - g) >= 2) set_g_lens_position(cam, P, 51511);
    return;
  }
  if (L < P) return;
  set_g_lens_position(cam, L - P >= 40 ? L - 40 : P, 51520);
}

}  // namespace

void MoveLensPositionByStrongPafReliabilityForPreview(_AfLibVariable* e) {
  if (IsQc(e)) {
    MoveLensPositionByStrongPafReliabilityForPreview_QCHW(e);
    return;
  }
  const int cam = e->cam_id;
  const _FaceData face = get_g_face_data(cam);
  if (IsFactoryBinary(cam) != 0 || GetPafStatsValidity(cam) != 1 || !PhaseCalibrated(e) || face.count != 0) return;
  const bool face_valid = face.flag == 1;
  const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
  int32_t G = live.goal, R = live.reliability;
  uint32_t window = SelectedPhaseWindow(cam);
  if (face_valid) {
    // The grid window under the face box.
    const _PdafMultiWindowMatch m =
        GetPdafMultiWindowIndex(cam, static_cast<int32_t>(Centre(face.left, face.right)),
                                static_cast<int32_t>(Centre(face.top, face.bottom)),
                                static_cast<int32_t>(face.right - face.left + 1),
                                static_cast<int32_t>(face.bottom - face.top + 1));
    const int index = m.index & 0xffff;
    const _AfPdafMultiWinCell cell = GetPdafMultiWinResultCell(cam, index / 13, index % 13);
    G = cell.goal;
    R = cell.abs_reliability;
    window = static_cast<uint32_t>(index);
  }
  const int L = CurrentLens(e);
  const int32_t target = afshared::StrongPdPreviewTarget(L, G, R, Bv(e), static_cast<int32_t>(e->cal_data.far_code),
                                                         face_valid ? 20 : 50);
  if (target < 0) return;
  set_g_lens_position(cam, target, 51410);
  UpdateDebugData(cam, static_cast<int16_t>(target), e->contrast.fv_main[Fi(e)], G, R,
                  static_cast<uint8_t>(e->af_stage), window);
}

void MoveLensPositionByStrongPafReliabilityForMovie(_AfLibVariable* e) {
  const int cam = e->cam_id;
  if (!IsWrn(e) || IsFactoryBinary(cam) != 0 || !PhaseCalibrated(e)) return;
  const _AfPdafMainGoalInfoInAf live = get_g_pdaf_main_goal_info(cam);
  const int32_t bv = Bv(e);
  const int L = CurrentLens(e);
  switch (GetPafStatsValidity(cam)) {
    case 1: {
      History<10>& h = g_wrn_movie_goals[Cam(e)];
      h.Push(live.goal);
      int32_t A = -1;
      if (h.count == 10) {
        h.Measure();
        A = h.average;
      }
      // The lens is past the far region, or the goals have settled beyond it.
      const bool direction = L > Rich(cam, 20) || A > Rich(cam, 22);
      const int32_t threshold = bv > 1500 ? 600 : 200;
      if (std::abs(L - live.goal) <= 20 || live.reliability < threshold || !direction || bv < -999 || h.count < 10)
        return;
      const int32_t w = GetMovingStepWidth(static_cast<uint16_t>(L), static_cast<uint16_t>(live.goal));
      set_g_lens_position(cam, afshared::CodeTowards(L, live.goal, w), 51610);
      return;
    }
    case 2: {
      History<5>& h = g_wrn_movie_slots[Cam(e)];
      if (bv <= 199 || live.reliability <= 99) {
        h.Clear();
        return;
      }
      h.Push(HcafSlot(cam, live.goal));
      h.Measure();
      if (h.deviation > 2) return;
      const int c = HcafSlot(cam, L);
      if (c <= h.average + 2) return;
      int t = c - 2;
      if (cam == 0 && c < 21) t = 18;
      if (cam == 1 && c < 19) t = 16;
      if (t <= c) set_g_lens_position(cam, Hcaf(cam, t), 51620);
      return;
    }
    default: return;
  }
}

void MoveLensPositionByStrongPafReliabilityForPreview_QCHW(_AfLibVariable* e) {
  QcStrongPdMove(e, g_qc_preview_slots[Cam(e)]);
}

void MoveLensPositionByStrongPafReliabilityForMovie_QCHW(_AfLibVariable* e) {
  QcStrongPdMove(e, g_qc_movie_slots[Cam(e)]);
}

int32_t GotoEstimatedPositionForDarkCondition(_AfLibVariable* e) {
  const int cam = e->cam_id;
  const _FaceData f = get_g_face_data(cam);
  float w = static_cast<float>(f.right - f.left), h = static_cast<float>(f.bottom - f.top);
  const uint32_t orientation = FaceOrientation(cam);
  if (orientation == 90 || orientation == 270) std::swap(w, h);
  // Distance in centimetres from the face height and width; a box at the
  // pole of either fit saturates instead of dividing by zero.
  const auto distance = [](double size, double a, double b) {
    return static_cast<double>(afshared::SaturateToInt<int32_t>(std::round(1.0 / (size * a - b))));
  };
  const double d1 = distance(h, 8.55e-06, 0.0007721), d2 = distance(w, 1.108e-05, 0.0007424);
  const float est = static_cast<float>((d1 + d2) * 0.5);
  const double k = (Hcaf(cam, 29) - Hcaf(cam, 20)) / 0.023;
  return afshared::SaturateToInt<int32_t>(std::trunc((1.0 / est - 0.002) * k + Hcaf(cam, 20)));
}
