// Motion strength: once per live-view frame each central patch is compared
// with the same patch of the previous frame; a frame votes for motion when
// enough patches changed beyond a brightness-dependent threshold while the
// scene brightness as a whole held, and the motion flag needs a ten-frame
// majority of votes that the host's motion indicator confirms.
#include <cstdlib>

#include "algorithm_internal.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Weight of each patch in the motion means, row 0 at the top; 0 = not
// examined (132 patches, weights summing to 160).
constexpr uint8_t kMotionWeights[16][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
    {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 2, 2, 3, 3, 2, 2, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 2, 2, 3, 3, 2, 2, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
    {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Patches brighter than this (G or white-balanced R) are clipped: their
// changes say nothing about motion.
constexpr uint32_t kMaxPatchLevel = 3020;

// Colour weight by the patch's distance from the target: colour changes of
// patches far from the target level are noise.
constexpr SPoint kColourWeight[] = {{-768, 0}, {-576, 256}, {256, 256}, {640, 0}};
// Change threshold by the patch's scene level (log Y above the target plus
// the EV): dark and bright patches need more.
constexpr SPoint kThreshold[] = {{256, 115}, {512, 89}, {768, 76}, {1024, 64}, {1536, 64}, {1792, 76}};

// A scene whose raw EV is below this is dark: only luminance changes count.
constexpr int16_t kDarkRawEv = 768;
// A brightness change of the whole scene of a quarter EV or more is an
// exposure or lighting change, not motion.
constexpr int32_t kSceneStep = 64;

// Log of a mean: 1 for an empty divisor or a quotient below 2, at most 4095.
int16_t LogMean(uint32_t sum, uint32_t divisor) {
  uint32_t q = divisor == 0 ? 1 : sum / divisor;
  if (q < 2) q = 1;
  if (q > 4095) q = 4095;
  return S16(Fix::Log2(q));
}

}  // namespace

void CAlgorithm::CalcMotionStrength(const SAeEntry* entry) {
  if (!Bound() || entry == nullptr) return;
  SStateValues& v = Values();
  const int32_t target = m_psMeteringProperty->baseTargetLevel;
  const int32_t kept = m_psState->m_metering.m_targetLuminance;
  const int16_t ev = v.evInForce;
  const bool dark = v.rawEv < kDarkRawEv;
  const uint16_t* linear = m_psInternalStats->y;

  int32_t examined = 0, moving = 0;
  uint32_t weightSum = 0, weightedSum = 0, plainSum = 0;
  for (int i = 0; i < kPatches; ++i) {
    const uint32_t w = kMotionWeights[i / 16][i % 16];
    if (w == 0 || m_grMax[i] > kMaxPatchLevel) continue;
    const int32_t l = m_logY[i];
    const int32_t c = Interpolate(S16(l - target), kColourWeight);
    const int32_t wrg = Q8(m_logRG[i], c);
    const int32_t wbg = Q8(m_logBG[i], c);
    int32_t dy = std::abs(l - m_motion.prevLogY[i]);
    int32_t m;
    if (dark) {
      m = dy = Q8(dy, c);
    } else {
      const int32_t drg = std::abs(wrg - m_motion.prevWRG[i]);
      const int32_t dbg = std::abs(wbg - m_motion.prevWBG[i]);
      m = dy > drg ? dy : drg;
      if (dbg > m) m = dbg;
    }
    m_motion.value[i] = S16(m);
    const int32_t th = Interpolate(S16(l - kept + ev), kThreshold);
    ++examined;
    if (th < m) ++moving;
    weightSum += w;
    weightedSum += w * linear[i];
    plainSum += linear[i];
    m_motion.prevLogY[i] = S16(l);
    m_motion.prevWRG[i] = S16(wrg);
    m_motion.prevWBG[i] = S16(wbg);
  }
  m_motion.logWeightedMean = LogMean(weightedSum, static_cast<uint16_t>(weightSum));
  m_motion.logMean = LogMean(plainSum, static_cast<uint32_t>(examined));
  const int16_t g = S16((m_motion.logMean + ev) - (m_motion.prevLogMean + m_motion.prevEv));

  // Dark scenes need more moving patches and more votes.
  const int32_t needed = dark ? 5 : 3;
  const int32_t margin = dark ? 5 : 7;
  auto& votes = m_psState->m_rings.motionVote;
  votes.Push(moving >= needed && std::abs(g) < kSceneStep);
  int32_t cast = 0;
  for (uint16_t i = 0; i < votes.Length(); ++i) cast += votes.m_items[i] ? 1 : 0;
  const uint8_t flag = cast >= votes.Length() - margin && entry->motionIndicator == 1;
  v.motionFlag = flag;
  m_psDebugInfo->motionFlag = flag;

  m_motion.prevLogWeightedMean = m_motion.logWeightedMean;
  m_motion.prevLogMean = m_motion.logMean;
  m_motion.prevEv = ev;
}

}  // namespace QvAe
