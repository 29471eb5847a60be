// Metering dispatcher: target luminance, the base metering of the metering
// mode with its subject terms, the AI term, gamma contrast and the debug
// geometry of each live-view frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "metering.h"

#include "ae_access.h"
#include "ae_framework.h"
#include "algorithm_internal.h"
#include "shared/metering_binding.h"
#include "ae_core/curve.h"

namespace QvAe {

using namespace Algorithm;
using Metering::s_psAeEntry;

namespace {

bool IsVideoMode(const SMeteringProperty& mp) { return mp.meteringMode == kMeteringVideo; }

// Does nothing when no keeper exists. Where a path changes the this-frame HDR flags, it does so
// before this call.
void RebuildStatistics() {
  if (CParamKeeper* pk = CParamKeeper::GetInstance()) pk->GetAeEntryRtHdrInternal(12, 64, 48);
}

// Bv-keyed target table n of the metering property, or null when it is empty.
const SS16Table* TargetTable(int n) {
  const SS16Table& t = m_psMeteringProperty->tables[n];
  // A null result is not an error: both callers then keep the target level they already hold.
  return t.data != nullptr && t.count >= 2 ? &t : nullptr;
}

// Luminance level of the frame on the 8-bit scale (0..255): the measured
// log2 luminance of the base metering taken back to 12-bit linear, / 16.
// The live view's video convergence band widens with it.
int16_t LuminanceLevel(int16_t measuredLogY) {
  if (measuredLogY <= 0) return 0;
  // Dividing by 16 maps linear 1600 to 100 and the 12-bit maximum 4095 to 255; the clamp catches
  // larger values.
  const uint32_t y = Curve::LinearY(measuredLogY) >> 4;
  return S16(y > 255 ? 255 : y);
}

void WriteGeometry(const SAeEntry& e) {
  int16_t* g = m_psDebugInfo->faceGeometry;
  const SSubjectInfo* faces[2] = {&e.face1, &e.face2};
  // Slots 0..3 hold the first face and 4..7 the second, each as left, top, width, height. The
  // valid flags are not consulted, so the rectangles are written as they stand.
  for (int f = 0; f < 2; ++f) {
    g[4 * f + 0] = S16(faces[f]->x0);
    g[4 * f + 1] = S16(faces[f]->y0);
    g[4 * f + 2] = S16(faces[f]->x1 - faces[f]->x0);
    g[4 * f + 3] = S16(faces[f]->y1 - faces[f]->y0);
  }
  g[8] = S16(e.wbGainR * 4);
  g[9] = S16(e.wbGainB * 4);
  g[10] = S16(e.face1.frameWidth);
  g[11] = S16(e.face1.frameHeight);
}

// Face, HDR-auto and touch terms after a base metering; the face term gets
// the running delta EV, halved when asked.
int32_t SubjectTerms(CAlgorithm& a, const SAeEntry* entry, int16_t target, int32_t d, bool halfFace,
                     bool hdr) {
  // Order matters: each term receives the sum including the terms before it. A term that is
  // switched off clears its debug word, so the word does not keep an earlier frame's value.
  const SMeteringProperty& mp = *m_psMeteringProperty;
  if (mp.faceDetectionMode != 0) {
    // Halving truncates toward zero: a running delta of -101 is passed as -50. Only the argument
    // is halved, the sum itself stays whole.
    d += a.GetDeltaEvFace(entry, target, halfFace ? S16(S16(d) / 2) : S16(d));
  } else {
    m_psDebugInfo->faceDeltaEv = 0;
  }
  if (hdr && mp.hdrAutoThisFrame != 0) d += a.GetDeltaEvRgbHistHdrAuto(entry, target, S16(d));
  if (mp.switches[6] != 0) {
    d += a.GetDeltaEvTouchAe(entry, target, S16(d));
  } else {
    m_psDebugInfo->touchDeltaEv = 0;
  }
  return d;
}

}  // namespace

// Indexed by meteringMode, so the order is fixed; modes 0 and 3 share the centre-weighted
// metering. The real-time HDR metering is absent because GetDeltaEv picks it ahead of this table.
const CMetering::ModeFunc CMetering::m_modeTable[6] = {
    &CMetering::getDeltaEvForCenterWeighted, &CMetering::getDeltaEvForSpot,
    &CMetering::getDeltaEvForAverage,        &CMetering::getDeltaEvForCenterWeighted,
    &CMetering::getDeltaEvForVideo,          &CMetering::getDeltaEvForManualMode,
};

int16_t CMetering::getTargetLuminance(int16_t lv) {
  if (!Bound()) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const bool video = IsVideoMode(mp);
  int32_t c = mp.targetLevel;
  // Switch 9 enables the target tables outside video and switch 10 within it. Tables 0..2 serve
  // plain, auto HDR and real-time HDR frames, 3..5 the same in video, and 6 goes ahead of those
  // when hdrAutoState[2] is 1.
  if ((mp.switches[9] == 1 && !video) || (mp.switches[10] == 1 && video)) {
    int n;
    if (!video) {
      n = mp.rtHdrMode != 0 ? 2 : (mp.hdrAutoState[0] != 0 ? 1 : 0);
    } else {
      n = mp.hdrAutoState[2] == 1 ? 6 : (mp.rtHdrMode != 0 ? 5 : (mp.hdrAutoState[0] != 0 ? 4 : 3));
    }
    if (const SS16Table* t = TargetTable(n)) c = Curve::InterpolatePairs(lv - 1280, t->data, t->count);
  }
  const int32_t e = EvInForce();
  const SAeEntry* entry = s_psAeEntry;
  if (mp.switches[2] != 0 && entry != nullptr) {
    // The clamp keeps g within -32767..32767. Gains of 256 each give g = 2560, whose log2 is about
    // 2898, so the term comes to about 0; larger gains lower the target. Values up to 1 bypass the
    // logarithm, which takes an unsigned argument.
    const int32_t g = Clamp(3 * entry->wbGainR + entry->wbGainB, -34303, 31231) + 1536;
    c += g <= 1 ? 850 : 850 - (Fix::Log2(static_cast<uint32_t>(g)) - 2048);
  } else if (mp.meteringMode != 0) {
    // This fixed lift applies only when the white-balance term above did not. For diagrams 37 and
    // 45 the fade adds to it: 50 in total at EV 2816, back to 25 at 3072.
    c += 25;
    if (Diagram() == 37 || Diagram() == 45) {
      static constexpr SPoint kFade[] = {{2816, 25}, {3072, 0}};
      c += Interpolate(e, kFade);
    }
  }
  if (Diagram() == 48 || Diagram() == 40) {
    static constexpr SPoint kLow[] = {{2560, 102}, {3072, 0}};
    // The lift falls from 102 to 0 across two EV; at EV 2816 it is 51.
    c += e <= 2559 ? 102 : (e >= 3073 ? 0 : Interpolate(e, kLow));
  }
  if (Values().shootingMode == 35) c += 128;
  const CSceneKeeper* sk = CSceneKeeper::GetInstance();
  const int16_t* diff = sk ? sk->GetWBnormalizedTargetDiff_Y(kCurrent) : nullptr;
  if (diff) c += *diff;
  return S16(c);
}

int16_t CMetering::GetDeltaEv(int16_t lv) {
  if (!Bound() || s_psAeEntry == nullptr) return 0;
  SAeEntry* entry = s_psAeEntry;
  SMeteringProperty& mp = *m_psMeteringProperty;
  SStateValues& v = Values();
  SAeDebugInfo& dbg = *m_psDebugInfo;

  const int16_t target = getTargetLuminance(lv);
  // Kept beyond this frame's metering: GetDeltaEvPanorama meters against it and the motion
  // detection reads it.
  m_targetLuminance = target;
  if (mp.switches[1] == 0) entry->bv = lv;
  if (mp.hdrAutoState[0] == 0) {
    v.seamlessHdr = 0;
    m_words.hdr.mfHdrRatio = 0;
    m_psState->m_live.mfHdr = 0;
    v.realLlHdr = 0;
    m_words.llMultiFrame[0] = m_words.llMultiFrame[1] = 0;
  }
  const int32_t diagram = Diagram();
  if (diagram != 4 && diagram != 39) {
    uint8_t* base = reinterpret_cast<uint8_t*>(&dbg);
    // The clear runs from hdrAutoP10 up to, but not including, reserved468, so it depends on the
    // field order of SAeDebugInfo. The code written after it combines the flags as they stand on
    // entry, before the mode choice below sets them: real-time 0 and auto 1 give 2.
    dbg.hdrSlot422 = 0;
    std::memset(base + offsetof(SAeDebugInfo, hdrAutoP10), 0,
                offsetof(SAeDebugInfo, reserved468) - offsetof(SAeDebugInfo, hdrAutoP10));
    // The host may leave any value in the two words: their low bits, without overflow.
    dbg.hdrThisFrameCode =
        mp.hdrAutoState[1] == 1 ? 0
                                : S16(static_cast<int32_t>(static_cast<uint32_t>(mp.rtHdrThisFrame) +
                                                           2u * static_cast<uint32_t>(mp.hdrAutoThisFrame)));
  }
  // getGammaContrast later scales this weight in place, so without the reset the previous frame's
  // value would be carried over and scaled again.
  m_psState->m_live.backlightWeight = 0;
  m_psState->m_live.luminanceWord = 0;
  v.llHdrBaseEvComp = 0;
  v.mfHdrBaseEvComp = 0;
  m_words.lowLightFlag = 0;

  ModeFunc f;
  // Real-time HDR overrides the metering mode. Its function sets the flags and rebuilds the
  // statistics itself, which is why neither is done here.
  if (mp.rtHdrMode != 0) {
    f = &CMetering::getDeltaEvForRtHdr;
  } else {
    mp.rtHdrThisFrame = 0;
    mp.hdrAutoThisFrame = mp.hdrAutoState[0] != 0 ? 1 : 0;
    RebuildStatistics();
    dbg.meteringMode = S16(mp.meteringMode);
    const int32_t mode = mp.meteringMode;
    // A mode outside 0..5 falls back to entry 0, so the table is never read out of bounds.
    f = m_modeTable[(mode >= 0 && mode <= 5) ? mode : 0];
  }
  const int32_t d = f(this, entry, target);
  // Must follow the metering call, since the level comes from the luminance measured for this
  // frame.
  m_psState->m_live.luminanceWord = LuminanceLevel(dbg.measuredLogY);
  const int32_t ai = m_algorithm.GetDeltaEvAI(entry->aiSceneId);
  if (mp.hdrAutoThisFrame == 0) m_psState->m_live.longOffset = 0;
  if (mp.meteringMode != 0 || diagram == 4) v.colorChartData = 0;
  // Also has to follow the metering, and may run only once per frame: it pushes into the face ring
  // and rescales the backlight weight.
  m_words.gammaContrast = getGammaContrast(entry, m_psExposureProperty->zoom);
  WriteGeometry(*entry);
  return S16(d - ai);
}

int16_t CMetering::getDeltaEvForCenterWeighted(CMetering* m, const SAeEntry* entry, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  // Returns the fast term alone; histogram, face and touch terms are left out.
  if (Diagram() == 4) return a.GetDeltaEvCenterForFastAec(entry, target);
  const SMeteringProperty& mp = *m_psMeteringProperty;
  int32_t d;
  if (AwbModeSet()) {
    // Replaces the computed target, so the table, white-balance and scene offsets of
    // getTargetLuminance have no effect here. The histogram term is then added regardless of
    // switch 0.
    target = mp.baseTargetLevel;
    d = a.GetDeltaEvCenterCml(entry, target, false);
    d += a.GetDeltaEvHistogram(entry, target, S16(d));
  } else {
    d = a.GetDeltaEvCenterCml(entry, target, true);
    if (mp.switches[0] != 0) d += a.GetDeltaEvHistogram(entry, target, S16(d));
    if (m_psExposureProperty->evCompTableFlag != 0) d += a.HistogramStretchingPass(entry);
  }
  d = SubjectTerms(a, entry, target, d, true, true);
  if (Values().videoOptimizerEnable != 1) {
    Values().videoOptimizerDeltaEv = 0;
    m_psDebugInfo->videoOptimizerOutput = 0;
  }
  return S16(d);
}

int16_t CMetering::getDeltaEvForSpot(CMetering* m, const SAeEntry* entry, int16_t target) {
  const int32_t d = m->m_algorithm.GetDeltaEvSpot(entry, target);
  return S16(SubjectTerms(m->m_algorithm, entry, target, d, false, true));
}

int16_t CMetering::getDeltaEvForAverage(CMetering* m, const SAeEntry* entry, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  int32_t d = a.GetDeltaEvAverage(entry, target);
  if (Diagram() == 37 || Diagram() == 45) {
    d += a.GetDeltaEvHistogram(entry, target, S16(d));
    d += a.GetDeltaEvPanoramaMode(entry, target);
  }
  return S16(SubjectTerms(a, entry, target, d, true, true));
}

int16_t CMetering::getDeltaEvForVideo(CMetering* m, const SAeEntry* entry, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  int32_t d = a.GetDeltaEvVideo(entry, target);
  const int32_t vo = a.GetVideoOptimizerDeltaEv();
  // The optimizer can only raise the delta; zero or negative results are dropped.
  if (vo > 0) d += vo;
  return S16(SubjectTerms(a, entry, target, d, true, true));
}

int16_t CMetering::getDeltaEvForManualMode(CMetering* m, const SAeEntry* entry, int16_t target) {
  return m->m_algorithm.GetDeltaEvManual(entry, target);
}

int16_t CMetering::getDeltaEvForRtHdr(CMetering* m, const SAeEntry* entry, int16_t target) {
  CAlgorithm& a = m->m_algorithm;
  SMeteringProperty& mp = *m_psMeteringProperty;
  int32_t d;
  bool halfFace;
  // With the flash idle the frame is marked as real-time HDR before the rebuild. During a flash
  // sequence the flags stay as they are and centre-weighted metering takes over, with the face
  // term given the full delta.
  if (Values().flashState == kFlashIdle) {
    mp.rtHdrThisFrame = 1;
    mp.hdrAutoThisFrame = 0;
    RebuildStatistics();
    d = a.GetDeltaEvRtHdrAverage(entry, target);
    halfFace = true;
  } else {
    RebuildStatistics();
    d = a.GetDeltaEvCenterCml(entry, target, true);
    halfFace = false;
  }
  if (mp.switches[0] != 0) d += a.GetDeltaEvHistogram(entry, target, S16(d));
  d += a.HistogramStretchingPass(entry);
  // Lies outside the table's 0..5, so debug output can tell this metering from the regular modes.
  m_psDebugInfo->meteringMode = 32;
  return S16(SubjectTerms(a, entry, target, d, halfFace, false));
}

int16_t CMetering::getAiTargetLuminanceDeltaEv(CMetering* m, const SAeEntry* entry, int16_t) {
  return entry ? m->m_algorithm.GetDeltaEvAI(entry->aiSceneId) : 0;
}

int16_t CMetering::getGammaContrast(const SAeEntry* entry, uint16_t zoom) {
  if (!Bound() || entry == nullptr) return 256;
  static constexpr SPoint kZoom[] = {{300, 256}, {400, 307}, {1000, 320}};
  int32_t c = Interpolate(zoom, kZoom);
  const SSubjectInfo& f = entry->face1;
  // The height share is in 1/256 and must reach 9: in a frame 1000 high, a face of 35 gives 8 and
  // fails, one of 36 gives 9 and passes. The zero check protects the division.
  const bool big = f.valid != 0 && f.y1 > f.y0 && f.frameHeight != 0 &&
                   (f.y1 - f.y0) * 256 / f.frameHeight > 8;
  m_words.faceRing.Push(big);
  int32_t n = 0;
  for (bool b : m_words.faceRing.m_items) n += b ? 1 : 0;
  // n counts big-face frames among the last 30. The factor falls from 256 at n = 0 to 153 at n =
  // 27 and stays there.
  const int32_t w = n >= 28 ? 153 : 256 - 103 * n / 27;
  if (n <= 25) {
    // Frequent faces pull the zoom contrast to neutral: with c = 307 and n = 10, m is 102 and c
    // becomes 286; at n = 25 it is 256.
    const int32_t m = n * 256 / 25;
    c = ((256 - m) * c + 256 * m) / 256;
  } else {
    c = 256;
  }
  int16_t& weight = m_psState->m_live.backlightWeight;
  weight = S16(Q8(w, weight));
  m_psDebugInfo->backlightWeight = weight;
  const int32_t o = Clamp(256 - weight, 0, 256);
  // A heavier backlight weight weakens the contrast: weight 128 and c = 307 give 256 + 25 = 281.
  const int32_t r = Clamp(256 + o * (c - 256) / 256, 256, 320);
  m_psDebugInfo->gammaContrast = S16(r);
  return S16(r);
}

void CMetering::SetOrrinMetaInfo(const SAeEntry* entry) {
  if (Bound() && entry) WriteGeometry(*entry);
}

uint32_t CMetering::GetRtHdrDeltaEv(int16_t shortLv, int16_t, bool fast) {
  if (!Bound() || s_psAeEntry == nullptr) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  int32_t t = mp.targetLevel;
  if (mp.switches[9] == 1 && Values().flashState == kFlashIdle) {
    if (const SS16Table* tab = TargetTable(IsVideoMode(mp) ? 5 : 2))
      t = Curve::InterpolatePairs(shortLv - 1280, tab->data, tab->count);
  }
  t += m_algorithm.GetDeltaEvAI(s_psAeEntry->aiSceneId);
  static constexpr SPoint kZoom[] = {{400, 0}, {600, -51}};
  t += Interpolate(m_psExposureProperty->zoom, kZoom);
  const int16_t s = m_algorithm.GetDelatEvRtHdrShortHistogram(s_psAeEntry, S16(t), false, fast);
  const int16_t l = m_algorithm.GetDelatEvRtHdrPatchLongDeltaEv(s_psAeEntry, S16(t));
  // The long delta goes in first and the short second; readers must unpack in that order.
  return Fix::PackHalves(l, s);
}

int16_t CMetering::GetDeltaEvPanorama(int16_t lv) {
  if (!Bound() || s_psAeEntry == nullptr) return 0;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  if (mp.switches[1] == 0) s_psAeEntry->bv = lv;
  RebuildStatistics();
  // Uses the target of the last GetDeltaEv rather than computing one for lv.
  const int16_t d = m_algorithm.GetDeltaEvPanoramaMode(s_psAeEntry, m_targetLuminance);
  if (mp.hdrAutoThisFrame == 1) m_algorithm.GetPanoramaDrcStr(d);
  return d;
}

namespace {

// Main-flash EV term by the pre-flash gain, real-time HDR and other frames.
constexpr Curve::SPoint kMainFlashGainRtHdr[] = {{25, -51}, {153, -20}, {256, 0}, {384, 25}, {2304, 25}, {2816, 64}};
constexpr Curve::SPoint kMainFlashGain[] = {{256, 0}, {384, 2}, {512, 25}, {2304, 25}, {2816, 64}};
// Dark-scene lift by the pre-flash Bv.
constexpr Curve::SPoint kMainFlashDarkLift[] = {{-1792, 25}, {-1536, 94}, {-1280, 94},
                                                {-1024, 89}, {-768, 64},  {-512, 0}};

// 2^(t / 256) on the 12-bit linear scale in three ranges that keep the
// precision of each: below 1792, up to 2815, and from 2816 on in steps of 8.
uint16_t MainFlashTargetY(int32_t t) {
  if (t < 0) t = 0;
  int32_t base = 0, shift = 16;
  // The shift drops by one for each whole EV taken off t. For t = 2560 the base is 1792, k is 3
  // and the result is 1024.
  if (t >= 2816) {
    base = 2816;
    shift = 5;
  } else if (t >= 1792) {
    base = 1792;
    shift = 9;
  }
  const int32_t x = t - base;
  const int32_t k = x >> 8;
  // Saturates before a large shift is attempted.
  if (k > 22) return UINT16_MAX;
  int64_t v = Fix::ClampProduct((int64_t{256} << k) * Fix::kPow2Table[x & 0xFF]) >> shift;
  if (base == 2816) v &= ~int64_t{7};
  return static_cast<uint16_t>(v > UINT16_MAX ? UINT16_MAX : v);
}

}  // namespace

SFlashCondition CMetering::GetMainFlashExposureFactors(const SExposureFactors* no, const SExposureFactors* pre,
                                                       const SFlashStatisticsInfo* info) {
  if (!Bound() || no == nullptr || pre == nullptr || info == nullptr) return SFlashCondition{};
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const bool rtHdr = mp.rtHdrThisFrame == 1;
  const SAeSceneArea* area = Access::Scene();
  int32_t u = 0;
  if (area) {
    const SS16Table& t = rtHdr ? area->algorithm.table168 : area->algorithm.table158;
    if (t.data != nullptr) u = Curve::InterpolatePairs(pre->bv, t.data, t.count);
  }
  const int32_t gain = int32_t{pre->bv} - no->bv;
  int32_t l;
  if (rtHdr) l = gain < 25 ? -51 : Curve::Interpolate(gain, kMainFlashGainRtHdr);
  else l = gain < 256 ? 0 : Curve::Interpolate(gain, kMainFlashGain);
  m_psDebugInfo->mfEvTerm = S16(l);
  // Full weight below Bv -2176, none from -1664 up; -1920 gives 128. The dark lift m is scaled by
  // it, so a pre-flash Bv of -1280 then yields 47 of 94.
  const int32_t k = no->bv < -2176 ? 256 : (no->bv >= -1664 ? 0 : (-1664 - no->bv) * 256 / 512);
  const int32_t m = pre->bv < -1792 ? 25 : (pre->bv >= -511 ? 0 : Curve::Interpolate(pre->bv, kMainFlashDarkLift));
  const int32_t w = Clamp(Curve::Q8(m, k), -32768, 32767);
  m_psDebugInfo->mfWeight = S16(w);
  const int32_t t1 = m_flash.GetTargetChangeForTmo(no, pre, info);
  const int32_t t2 = m_flash.FlashAlgoritm_GetTargetChange(no, pre, info);
  m_psDebugInfo->mfFirstTargetChange = S16(t1);
  m_psDebugInfo->mfSecondTargetChange = S16(t2);
  // What the two changes read: the smallest flash gain, and the frame's and
  // the best cluster's gains under the pre-flash.
  m_psDebugInfo->mfStatsValue = info->minFlashGain;
  m_psDebugInfo->mfStatsDiff[0] = S16(Clamp(info->normPreFlashY - info->noFlashY, -32768, 32767));
  m_psDebugInfo->mfStatsDiff[1] = S16(Clamp(info->normPreFlashClusterY - info->noFlashClusterY, -32768, 32767));
  m_psDebugInfo->mfZero = 0;
  const int32_t comp = Access::Comp();
  int32_t target = l + u + t1 + t2 + w + comp;
  m_psDebugInfo->mfTarget = S16(Clamp(target, -32768, 32767));
  // The debug word serves as an input here: the measured luminance, held within comp + 2343 and
  // comp + 2432.
  const int32_t limit = std::min(std::max<int32_t>(m_psDebugInfo->measuredLogY, comp + 2343), comp + 2432);
  m_psDebugInfo->mfLimit = S16(limit);
  if (target < limit) {
    // A target under the limit is raised by scene brightness: not at all up to Bv 256, fully from
    // 512. At Bv 384, limit 2400 and target 2200 meet at 2300.
    const int32_t b = Clamp(no->bv - 256, 0, 256);
    target = (b * limit + (256 - b) * target) >> 8;
  }
  m_psDebugInfo->mfNoFlashBv = no->bv;
  return m_flash.GetMainFlashExpousreFactors(no, pre, info, MainFlashTargetY(target), mp.meteringMode);
}

}  // namespace QvAe
