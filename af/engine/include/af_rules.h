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

// Frame-history slot of a frame count, and of the engine's current frame.
inline int Slot(int32_t n) { return afshared::FrameSlot(n, kAfFrameHistory); }
inline int Fi(const _AfLibVariable* e) { return Slot(e->total_frame_cnt); }

// Centre of two u32 box edges, summed as unsigned words.
inline int64_t Centre(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) + b) / 2; }

}  // namespace afrule
