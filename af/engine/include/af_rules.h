// Predicates and one-line readings of the shared state that the engine's
// stages share: platform, mode families, current lens, locus slots, face.
// Each rule is written here once; the stage files use these and never
// restate them.
#pragma once

#include <cstdint>

#include "af_internal.h"
#include "af_shared_logic.h"

namespace afrule {

// Index of the per-camera arrays of the engine (0 wide, 1 tele).
inline int Cam(int cam) { return cam == 1 ? 1 : 0; }
inline int Cam(const _AfLibVariable* e) { return Cam(e->cam_id); }

inline bool IsQc(int cam) { return GetChipType(cam) == CHIP_QC; }
inline bool IsQc(const _AfLibVariable* e) { return IsQc(e->cam_id); }
inline bool IsWrn(int cam) { return GetChipType(cam) == CHIP_WRN; }
inline bool IsWrn(const _AfLibVariable* e) { return IsWrn(e->cam_id); }

// Single AF modes 0, 2, 6 and 7 (7 is the movie single AF); the still single
// modes leave 7 out; the movie modes are 4 and 7.
inline bool IsSingleMode(_AfMode m) { return m == 0 || m == 2 || m == 6 || m == 7; }
inline bool IsStillSingleMode(_AfMode m) { return m == 0 || m == 2 || m == 6; }
inline bool IsMovieMode(_AfMode m) { return m == 4 || m == 7; }
inline bool IsSingleOrMovieMode(_AfMode m) { return IsSingleMode(m) || IsMovieMode(m); }
// Touch AF modes: 2, 6 and 7.
inline bool IsTouchMode(_AfMode m) { return m == 2 || m == 6 || m == 7; }
// Locus slots a lens steps per frame by AF mode (0..7; other modes 2): the
// slow-motion smooth move and the Qualcomm phase find-goal form.
inline int ModeSlotStep(_AfMode m) {
  constexpr int kSteps[8] = {3, 2, 3, 2, 2, 2, 3, 3};
  return m >= 0 && m <= 7 ? kSteps[m] : 2;
}

// Stages that take a frame's statistics: 1-4 and 6-10.
inline bool IsSearchStage(int s) { return (s >= 1 && s <= 4) || (s >= 6 && s <= 10); }

inline int CurrentLens(int cam) { return get_g_lens_position(cam, 2); }
inline int CurrentLens(const _AfLibVariable* e) { return CurrentLens(e->cam_id); }
inline int32_t Bv(int cam) { return get_g_apex_data(cam).bv; }
inline int32_t Bv(const _AfLibVariable* e) { return Bv(e->cam_id); }
inline bool FacePresent(int cam) { return get_g_face_data(cam).flag == 1; }
inline bool FacePresent(const _AfLibVariable* e) { return FacePresent(e->cam_id); }
inline uint8_t SelectedPhaseWindow(int cam) { return get_g_common_pdaf_2pd_param(cam).selected_window_num_pdaf; }

// Lens codes of locus slots: CDAF, HCAF and RICH tables.
inline int Cdaf(int cam, int slot) { return GetLensPosFromEflIndex(cam, slot, 1); }
inline int Cdaf(const _AfLibVariable* e, int slot) { return Cdaf(e->cam_id, slot); }
inline int Hcaf(int cam, int slot) { return GetLensPosFromEflIndex(cam, slot, 2); }
inline int32_t Rich(int cam, int slot) { return GetLensPosFromEflIndex(cam, slot, 3); }
// Slots of lens codes in the HCAF and RICH tables.
inline int HcafSlot(int cam, int code) { return GetEflIndex(cam, code, 2); }
inline int RichSlot(int cam, int code) { return GetEflIndex(cam, code, 3); }
inline int RichSlot(const _AfLibVariable* e, int code) { return RichSlot(e->cam_id, code); }

// Frame-history slot of a frame count, and of the engine's current frame.
inline int Slot(int32_t n) { return afshared::FrameSlot(n, kAfFrameHistory); }
inline int Fi(const _AfLibVariable* e) { return Slot(e->total_frame_cnt); }

// Centre of two u32 box edges, summed as unsigned words.
inline int64_t Centre(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) + b) / 2; }

// A face that moved over the last eight frames of the face history (or a
// history still too short to tell): its centre moved by 10 % of its size, at
// least 15 pixels, between entries n - 9 and n - 1.
inline bool FaceMoving(int cam) {
  const int c = Cam(cam);
  const int n = g_fd_num_count[c] > kFdHistory ? kFdHistory : g_fd_num_count[c];
  if (n < 10) return true;
  const _AfFdNumInfo& a = g_fd_num_info[c][n - 9];
  const _AfFdNumInfo& b = g_fd_num_info[c][n - 1];
  const int64_t dx = Centre(a.left, a.right) - Centre(b.left, b.right);
  const int64_t dy = Centre(a.top, a.bottom) - Centre(b.top, b.bottom);
  int64_t tx = static_cast<int64_t>(0.1 * (static_cast<double>(b.right) - b.left));
  int64_t ty = static_cast<int64_t>(0.1 * (static_cast<double>(b.bottom) - b.top));
  if (tx < 15) tx = 15;
  if (ty < 15) ty = 15;
  return (dx < 0 ? -dx : dx) >= tx || (dy < 0 ? -dy : dy) >= ty;
}

}  // namespace afrule
