// Face pre-gamma and pre-gain factors the host applies before its gamma: a
// backlit scene with a dark face lifts the shadows more.
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

void CAlgorithm::setFdPreGammaFactor() {
  if (!Bound()) return;
  const int32_t backlit = m_psDebugInfo->pixelBacklit[0];
  const int32_t b = backlit < 0 ? 0 : (backlit <= 179 ? 256 * backlit / 179 : 256);
  const int32_t e = m_blendedFaceTerm;
  const int32_t c = e <= -129 ? 0 : (e <= 0 ? 2 * e + 256 : 256);
  // The filtered weight would go to debug +582, which the scene-detection
  // code's s32 at +580 covers; the code is kept whole.
  const int32_t g = FilterTerm(m_temporal.subject.preGamma, Q8(b, c), 25, 20);
  int32_t l = g < 0 ? 384 : (g <= 256 ? g / 2 + 384 : 512);
  if (m_psExposureProperty->video == 1) {
    const int32_t ev = CurrentEv();
    const int32_t r = ev < 2432 ? 0 : (ev <= 2560 ? 2 * ev - 4864 : 256);
    const int32_t off = m_psState->m_live.longOffset;
    const int32_t t = off <= -897 ? 256 : (off <= -768 ? -2 * off - 1536 : 0);
    l += Q8(r, t) / 2;
  }
  Values().fdPreGamma = static_cast<uint16_t>(l);
  Values().fdPreGain = 256;
}

}  // namespace QvAe
