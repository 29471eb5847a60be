// Front metering dispatcher: the target luminance, the base metering of the
// metering mode with its face, histogram and HDR-auto terms, and the
// real-time-HDR short and long deltas of each live-view frame.
#include <cstring>

#include "metering_internal.h"

namespace QvAe {

using namespace Algorithm;
using Metering::s_psAeEntry;

namespace {

// Debug bytes cleared before every metering (face and HDR-auto words).
constexpr size_t kFrameDebugBegin = 424;
// The end is exclusive: bytes 424 to 467, 44 in all, are cleared.
constexpr size_t kFrameDebugEnd = 468;

constexpr int32_t kDiagramDefault = 4;
constexpr int32_t kDiagramCentreStrip = 40;
constexpr int32_t kDiagramFaceUnlock = 52;
constexpr int32_t kDiagramNoCorrections = 55;
constexpr int32_t kMeteringRtHdr = 32;
constexpr int16_t kDiagramTargetLift = 102;

// White-balance gain term of the target: the log2 of the gain mix against
// its neutral value.
int32_t WbGainTerm(const SAeEntry& e) {
  // The clamp bounds are shifted by the 1536 added afterwards, so the sum stays within -32767 to
  // 32767 and S16 loses nothing.
  const int32_t v = S16(Clamp(3 * e.wbGainR + e.wbGainB, -34303, 31231) + 1536);
  // Zero and negative sums have no logarithm and take the same result as a log of 0.
  if (v < 2) return 850;
  int32_t s = v, k = 0;
  // Scales v by powers of two until the rounded table index falls in 64 to 127, with k holding 256
  // per octave. For neutral gains of 256, v is 1024 + 1536 = 2560; three doublings give s = 20480,
  // k = -768 and index 80. Values above 32512 are halved instead, as rounding would otherwise give
  // index 128.
  if (v > 32512) {
    s = v / 2;
    k = 256;
  } else {
    while (s < 16257) {
      s *= 2;
      k -= 256;
    }
  }
  return 850 - k - Fix::kLog2Table[(s + 128) >> 8];
}

// Face term of a base metering's running delta EV cur; 0 with face AE off.
int32_t FaceTerm(CAlgorithm& a, const SAeEntry* e, int16_t target, int32_t cur) {
  if (m_psMeteringProperty->faceDetectionMode == 0) {
    m_psDebugInfo->faceDeltaEv = 0;
    return 0;
  }
  return a.GetDeltaEvFace(e, target, S16(cur));
}
int32_t HdrAutoTerm(CAlgorithm& a, const SAeEntry* e, int16_t target, int32_t d) {
  return HdrAutoThisFrame() ? a.GetDeltaEvRgbHistHdrAuto(e, target, S16(d)) : 0;
}
int32_t HistogramTerm(const CAlgorithm& a, const SAeEntry* e, int16_t target, int32_t d) {
  return m_psMeteringProperty->switches[kSwitchHistogram] != 0 ? a.GetDeltaEvHistogram(e, target, S16(d)) : 0;
}
// Half the running delta EV, truncated toward zero.
int32_t Half(int32_t d) { return S16(d) / 2; }

}  // namespace

// Indexed by meteringMode; modes 0 and 3 share the centre-weighted metering.
const CMetering::ModeFunc CMetering::m_modeTable[5] = {
    &CMetering::getDeltaEvForCenterWeighted, &CMetering::getDeltaEvForSpot, &CMetering::getDeltaEvForAverage,
    &CMetering::getDeltaEvForCenterWeighted, &CMetering::getDeltaEvForVideo,
};

// Returns the delta EV of the current entry, or 0 when nothing is bound or no entry is set. The
// target is settled first because each mode function measures against it.
int16_t CMetering::GetDeltaEv(int16_t ev) {
  if (CParamKeeper* pk = CParamKeeper::GetInstance()) pk->GetAeEntryRtHdrInternal(12, 64, 48);
  if (!Bound() || s_psAeEntry == nullptr) return 0;
  SMeteringProperty& mp = *m_psMeteringProperty;
  const int16_t target = getTargetLuminance(ev);
  m_algorithm.targetLogY = target;
  if (mp.switches[kSwitchKeepHostBv] == 0) s_psAeEntry->bv = ev;
  if (mp.hdrAutoState[0] == 0) Live().hdrAutoState[0] = Live().hdrAutoState[1] = 0;

  SAeDebugInfo& dbg = *m_psDebugInfo;
  std::memset(reinterpret_cast<uint8_t*>(&dbg) + kFrameDebugBegin, 0, kFrameDebugEnd - kFrameDebugBegin);
  // The two words are the host's and may hold any value: their low bits, without overflow.
  dbg.hdrFrameFlags = static_cast<int16_t>(static_cast<uint32_t>(mp.rtHdrThisFrame) + 2u * static_cast<uint32_t>(mp.hdrAutoThisFrame));
  dbg.captureInfoCode = S16(Values().captureInfo);

  // Cleared before dispatch, so a mode that leaves them alone reports 0 and not the last frame's
  // result.
  Values().faceSaturationPercentile = 0;
  ExposureWords().backlitIndication = 0;

  ModeFunc entry;
  // Real-time HDR outranks the metering mode and sets its own frame flags. Otherwise both flags
  // are rewritten here, before the mode function runs, and a mode outside 0 to 4 falls back to
  // entry 0.
  if (mp.rtHdrMode != 0) {
    entry = &CMetering::getDeltaEvForRtHdr;
  } else {
    mp.rtHdrThisFrame = 0;
    mp.hdrAutoThisFrame = mp.hdrAutoState[0] != 0 ? 1 : 0;
    dbg.meteringMode = S16(mp.meteringMode);
    const int32_t mode = mp.meteringMode;
    entry = m_modeTable[mode >= 0 && mode <= 4 ? mode : 0];
  }
  const int16_t result = entry(this, s_psAeEntry, target);
  // The likelihood survives only in mode 0 with a diagram other than 4. Mode 3 loses it although
  // it runs the same function as mode 0.
  if (mp.meteringMode != 0 || Diagram() == kDiagramDefault) Words().colorChartLikelihood = 0;
  return result;
}

int16_t CMetering::getTargetLuminance(int16_t ev) {
  if (!Bound()) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const int32_t bv = ev - 1280;
  const int32_t diagram = Diagram();
  // Read as unsigned, so a stored -1 counts as 65535.
  const int32_t fixed = static_cast<uint16_t>(mp.targetLevel);
  int32_t level;
  // The first match wins: the fixed level, then table 3 for diagrams 47 to 49, then the HDR
  // tables, then table 1. Table 2 needs video and an HDR flag for this frame; other HDR cases use
  // table 0.
  if (mp.switches[kSwitchLevelCurve] != 1 || diagram == kDiagramNoCorrections) {
    level = fixed;
  } else if (diagram == kDiagramDefault && m_psExposureProperty->rtHdrFastAe == 0) {
    level = fixed;
  } else if (diagram == 47 || diagram == 48 || diagram == 49) {
    level = TableCurve(mp.tables[3], bv);
  } else if (mp.rtHdrMode != 0 || mp.hdrAutoState[0] != 0) {
    const bool videoHdr = Video() && (RtHdrThisFrame() || HdrAutoThisFrame());
    level = TableCurve(mp.tables[videoHdr ? 2 : 0], bv);
  } else {
    level = TableCurve(mp.tables[1], bv);
  }
  // These offsets are added to fixed and curve levels alike. The diagram lift of 102 is about 0.4
  // EV at 256 steps per EV.
  if (mp.switches[kSwitchWbTarget] != 0 && s_psAeEntry != nullptr) level += WbGainTerm(*s_psAeEntry);
  if (diagram == kDiagramDefault || diagram == kDiagramCentreStrip) level += kDiagramTargetLift;
  const CSceneKeeper* sk = CSceneKeeper::GetInstance();
  const int16_t* diff = sk ? sk->GetWBnormalizedTargetDiff_Y() : nullptr;
  return S16(level + (diff ? *diff : 0));
}

// The face term runs first, against a running delta of 0, so the spot result does not influence
// it. HDR auto sees the sum of both.
int16_t CMetering::getDeltaEvForSpot(CMetering* m, const SAeEntry*, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  const SAeEntry* e = s_psAeEntry;
  int32_t d = FaceTerm(a, e, target, 0);
  d += a.GetDeltaEvSpot(e, target);
  d += HdrAutoTerm(a, e, target, d);
  return S16(d);
}

// Terms build on each other, so their order matters: the histogram sees the full centre delta, the
// face term half the sum so far. With centre -300 and histogram 40, the face term receives -130.
// Diagram 55 returns the bare centre result.
int16_t CMetering::getDeltaEvForCenterWeighted(CMetering* m, const SAeEntry*, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  const SAeEntry* e = s_psAeEntry;
  const int32_t diagram = Diagram();
  if (diagram == kDiagramFaceUnlock) {
    int32_t d = a.GetDeltaEvFaceUnLockCml(e, target, true);
    d += FaceTerm(a, e, target, Half(d));
    return S16(d);
  }
  if (diagram == kDiagramNoCorrections) return a.GetDeltaEvCenterCml(e, target, false);
  int32_t d = a.GetDeltaEvCenterCml(e, target, true);
  d += HistogramTerm(a, e, target, d);
  d += FaceTerm(a, e, target, Half(d));
  d += HdrAutoTerm(a, e, target, d);
  return S16(d);
}

int16_t CMetering::getDeltaEvForAverage(CMetering* m, const SAeEntry*, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  const SAeEntry* e = s_psAeEntry;
  int32_t d = a.GetDeltaEvAverage(e, target);
  d += FaceTerm(a, e, target, Half(d));
  d += HdrAutoTerm(a, e, target, d);
  return S16(d);
}

// As with spot, the face term starts from 0 and does not depend on the video measurement.
int16_t CMetering::getDeltaEvForVideo(CMetering* m, const SAeEntry*, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  const SAeEntry* e = s_psAeEntry;
  int32_t d = FaceTerm(a, e, target, 0);
  d += a.GetDeltaEvVideo(e, target);
  d += HdrAutoTerm(a, e, target, d);
  return S16(d);
}

int16_t CMetering::getDeltaEvForRtHdr(CMetering* m, const SAeEntry*, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  const SAeEntry* e = s_psAeEntry;
  SMeteringProperty& mp = *m_psMeteringProperty;
  m_psDebugInfo->meteringMode = kMeteringRtHdr;
  mp.rtHdrThisFrame = 1;
  mp.hdrAutoThisFrame = 0;
  const int32_t flash = Values().flashState;
  // Flash states 0 and 4 use the real-time-HDR average; any other state uses centre metering. The
  // face term below gets the whole running delta, not half as in the centre and average modes.
  int32_t d = flash == 0 || flash == 4 ? a.GetDeltaEvRtHdrAverage(e, target) : a.GetDeltaEvCenterCml(e, target, false);
  d += HistogramTerm(a, e, target, d);
  d += FaceTerm(a, e, target, d);
  return S16(d);
}

// Packs two signed 16-bit deltas: long in the upper half, corrected short in the lower. Long -2
// and short 5 give 0xFFFE0005, so a caller must sign-extend each half.
uint32_t CMetering::GetRtHdrDeltaEv(int16_t ev, int16_t, bool flag) {
  if (!Bound() || s_psAeEntry == nullptr) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const int32_t level = mp.switches[kSwitchLevelCurve] == 1 ? TableCurve(mp.tables[0], ev - 1280)
                                                             : static_cast<uint16_t>(mp.targetLevel);
  const int16_t target = S16(level < 1 ? 0 : Log2Q8(level));
  const int32_t s = m_algorithm.GetDelatEvRtHdrShortHistogram(s_psAeEntry, target, false, flag);
  const int32_t l = m_algorithm.GetDelatEvRtHdrPatchLongDeltaEv(s_psAeEntry, target);
  const int32_t g = NewestBv();
  const int32_t h = m_psDebugInfo->rtHdrDarkShare;
  // Weights out of 256 by brightness g. The long-delta weight mw falls from 256 at 2560 to 0 at
  // 2816, while the dark-share weight nw climbs half as fast to 256 at 3072. They need not sum to
  // 256: g = 2688 gives 128 and 64.
  const int32_t mw = g < 2560 ? 256 : (g <= 2816 ? 2816 - g : 0);
  const int32_t nw = g < 2560 ? 0 : (g <= 3072 ? (g - 2560) / 2 : 256);
  static constexpr SPoint kLong[] = {{-460, -51}, {-409, -25}, {-358, 0}};
  static constexpr SPoint kDark[] = {{53, 0}, {55, -25}, {60, -58}, {70, -89}};
  // Every knot value is zero or negative, so between knots the correction can only lower the short
  // delta; the long delta is returned uncorrected.
  const int32_t correction = Q8(mw, Interpolate(l, kLong)) + Q8(nw, Interpolate(h, kDark));
  m_psDebugInfo->rtHdrShortCorrection = S16(correction);
  return (static_cast<uint32_t>(static_cast<uint16_t>(l)) << 16) | static_cast<uint16_t>(s + correction);
}

// The cast keeps the 16-bit pattern, so a negative log level of -1 comes back as 65535.
uint16_t CMetering::AverageLuminance() const { return static_cast<uint16_t>(m_algorithm.measuredLogY); }
uint16_t CMetering::AverageLuminanceStopState() const { return static_cast<uint16_t>(m_algorithm.stopAverageLogY); }

}  // namespace QvAe
