// Records the flash algorithm reads, bound by CFlashAlgorithm::UpdateParameter
// of each library: one set per library, used by its shared and own flash code.
#pragma once

#include "ae_framework.h"

namespace QvAe {

extern const SAeSceneArea* s_psFlashScene;
extern const SExposureProperty* s_psFlashExposure;
extern SAeDebugInfo* s_psFlashDebug;

// Flash scalar k of the scene area (0 without one).
inline int16_t FlashScalar(int k) { return s_psFlashScene ? s_psFlashScene->decision[k] : 0; }

}  // namespace QvAe
