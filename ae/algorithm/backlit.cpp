// Backlit detection and compensation: a large share of dark green pixels
// with a bright part of the frame marks a backlit scene. The detection keeps
// a five-frame smart-auto ring for the HDR decisions; the compensations
// brighten the frame (the centre and video meterings subtract them).
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// A spread at or above this fails at once, so the limit curve, which ends at 28, is not read
// beyond its last point.
constexpr int32_t kSmartAutoSpreadLimit = 29;

// Dereferences the metering property, so callers check Bound() first.
bool RtHdrFrame() { return m_psMeteringProperty->rtHdrThisFrame == 1; }

}  // namespace

// The score is high when the dark level is low and the spread small. Each call with bound records
// also pushes one result into the smart-auto ring, so an extra call in the same frame would
// shorten the time the ring covers.
uint32_t CAlgorithm::backlitDetectionPixelBasedRgbHist(uint32_t* a, uint32_t* b, uint32_t* d) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  // The last compensation raised the exposure: the mean share is read at the
  // level it would have without it.
  const int32_t q = Words().lastBacklitCompensation / 6;
  const uint32_t p = Fix::Pow2Signed(q);
  const uint32_t half = m_gBelowMean[0], mean = m_gBelowMean[1], twice = m_gBelowMean[2];
  // p is a factor with 256 as one: 512 halves the mean share. The test keeps a zero factor out of
  // the division.
  const uint32_t u = p ? mean * 256 / p : 0;
  // Capping l at u keeps the unsigned difference u - l from wrapping. With half 30, u 50 and twice
  // 65, x is 15, y is 20 and the spread is 15.
  const uint32_t l = u < half ? u : half;
  const uint32_t x = twice - u, y = u - l;
  const uint32_t spread = x < y ? x : y;
  // Without pixel histograms there is no backlit score.
  const bool present = PixelHistogramsPresent();
  const uint32_t la = m_g20Level, lb = m_g95Level;

  const int32_t ds = static_cast<int16_t>(spread);
  int32_t w1;
  if (spread == 0 || (la == 0 && lb == 0)) {
    w1 = 256;
  } else if (!RtHdrFrame()) {
    // Falls from 256 at spread 20 to 0 at 34; a spread of 27 gives 128.
    w1 = ds < 20 ? 256 : (ds <= 34 ? 256 + (5120 - 256 * ds) / 14 : 0);
  } else {
    // Real-time HDR frames use a longer ramp, from 256 at spread 14 to 0 at 36; a spread of 25
    // gives 128.
    w1 = ds < 14 ? 256 : (ds <= 36 ? 256 + (3584 - 256 * ds) / 22 : 0);
  }
  const int32_t as = static_cast<int16_t>(la);
  // A 20 % level of 2 still has full weight, 5 gives 147 and 9 gives 0.
  const int32_t w2 = as <= 1 ? 256 : (as <= 9 ? 256 + (512 - 256 * as) / 7 : 0);
  const int32_t s = present ? Q8(w2, w1) : 0;
  const bool flag = backlitDetectionSmartAuto(la, lb, spread);
  if (a) *a = la;
  if (b) *b = lb;
  if (d) *d = spread;
  dbg.pixelBacklit[0] = S16(s);
  dbg.pixelBacklit[1] = S16(static_cast<int32_t>(spread));
  dbg.pixelBacklit[2] = S16(static_cast<int32_t>(la));
  dbg.pixelBacklit[3] = S16(static_cast<int32_t>(lb));
  dbg.pixelBacklitValues[0] = S16(static_cast<int32_t>(u));
  dbg.pixelBacklitValues[1] = S16(static_cast<int32_t>(twice));
  dbg.pixelBacklitValues[2] = S16(static_cast<int32_t>(l));
  // The score lies in 0..256, so it cannot reach the flag in bit 16. Callers take it out with
  // Fix::LowHalf.
  return (flag ? 0x10000u : 0u) + static_cast<uint32_t>(s);
}

// The spread test, both level tests and the EV test must pass in the same frame for the flag to be
// set.
bool CAlgorithm::backlitDetectionSmartAuto(uint32_t a, uint32_t b, uint32_t d) {
  if (!Bound()) return false;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  bool flag = false;
  if (d >= kSmartAutoSpreadLimit) {
    dbg.smartAutoSpread = 0;
    dbg.smartAutoLevels = 0;
  } else {
    // The wider the spread, the fewer dark pixels the 20 % level may show.
    static constexpr SPoint kLimit[] = {{0, 12}, {10, 11}, {14, 8}, {18, 6}, {20, 5}, {24, 2}, {28, 0}};
    // A spread of 0 skips the curve, though the level test below still applies. At spread 18, the
    // dark level may be at most 6.
    const bool passed = d == 0 || static_cast<int32_t>(a) <= Interpolate(static_cast<int32_t>(d), kLimit);
    dbg.smartAutoSpread = passed ? 1 : 0;
    if (!passed) {
      dbg.smartAutoLevels = 0;
    } else {
      const bool levels = a < 11 && b > 149;
      dbg.smartAutoLevels = levels ? 1 : 0;
      flag = levels && CurrentEv() > 2175;
    }
  }
  dbg.smartAutoFlag = flag ? 1 : 0;
  SMeteringStateWords& w = Words();
  // Failed results are pushed as well, so one failure holds the five-frame result at 0 until it
  // leaves the ring.
  w.smartAutoRing.Push(flag);
  bool all = true;
  for (bool f : w.smartAutoRing.m_items) all = all && f;
  dbg.smartAutoFiveFrames = all ? 1 : 0;
  w.smartAutoBacklit = flag ? 1 : 0;
  return flag;
}

// The brightening shrinks as the key m grows. In metering mode 0 a clearly negative colour term
// reduces it further.
int16_t CAlgorithm::backlitCompensation(const int16_t* s, const uint32_t* d) {
  if (!Bound() || s == nullptr || d == nullptr) return 0;
  // The key is three parts dark level to one part spread, times 256. A level of 4 and a spread of
  // 20 give 2048, for which the curves yield 38.
  const int32_t m = 192 * static_cast<int16_t>(m_g20Level) + 64 * static_cast<int32_t>(*d);
  m_psDebugInfo->backlitKey = static_cast<int8_t>(static_cast<uint8_t>(m >> 8));
  int32_t q, k;
  if (m_psMeteringProperty->meteringMode == 0) {
    static constexpr SPoint kQ[] = {{0, 115}, {1536, 76}, {2560, 0}};
    q = Interpolate(m, kQ);
    const int32_t c = m_colourTerm;
    // Rises from 0 at -25 to 256 at -12, meeting both neighbouring cases.
    k = c < -25 ? 0 : (c <= -12 ? 256 * (c + 25) / 13 : 256);
  } else {
    static constexpr SPoint kQ[] = {{0, 128}, {1536, 76}, {2560, 0}};
    q = Interpolate(m, kQ);
    k = 256;
  }
  static constexpr SPoint kE[] = {{1740, 0}, {1996, 128}, {2304, 256}};
  const int32_t v = Q8(Interpolate(CurrentEv(), kE), Q8(k, Q8(q, *s)));
  const int16_t out = FilterTerm(m_temporal.corrections.backlitStill, v, 25, 20);
  // The next detection reads this to undo the brightening in its mean share.
  Words().lastBacklitCompensation = out;
  return out;
}

int16_t CAlgorithm::backlitCompensationForVideo(const uint32_t* a, const uint32_t*, const int16_t* s,
                                                const uint32_t* d) {
  if (!Bound() || a == nullptr || s == nullptr || d == nullptr) return 0;
  // Computed in 64 bits and capped, so large levels cannot overflow the 32-bit key.
  const int64_t key = 166 * int64_t{*a} + 89 * int64_t{*d};
  const int32_t m = static_cast<int32_t>(key > 32767 ? 32767 : key);
  m_psDebugInfo->backlitKey = S16(m >> 8);
  static constexpr SPoint kQ[] = {{512, 179}, {2048, 128}, {3072, 0}};
  static constexpr SPoint kE[] = {{2150, 0}, {2304, 76}, {2508, 179}, {2688, 256}};
  const int32_t v = Q8(Interpolate(CurrentEv(), kE), Q8(Interpolate(m, kQ), *s));
  const int16_t out = FilterTerm(m_temporal.corrections.backlitVideo, v, 12, 10);
  Words().lastBacklitCompensation = out;
  return out;
}

// Adds a histogram part, present when the score is non-zero, and a patch part that does not depend
// on the score. The result is positive for brightening, and GetDeltaEvCenterCml subtracts it.
int16_t CAlgorithm::getDeltaEvBacklit() {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  uint32_t a = 0, b = 0, d = 0;
  const uint32_t x = backlitDetectionPixelBasedRgbHist(&a, &b, &d);
  const int16_t s = Fix::LowHalf(x);
  const bool rtHdr = RtHdrFrame();
  int32_t k = 0;
  if (s != 0) {
    k = rtHdr ? backlitCompensationForRtHdr(&s, &d) : backlitCompensation(&s, &d);
    // The video term is recorded but not added to k. It runs after the other compensation and also
    // stores lastBacklitCompensation, so its value is the one left for the next detection.
    dbg.videoBacklitTerm = backlitCompensationForVideo(&a, nullptr, &s, &d);
  } else {
    dbg.videoBacklitTerm = 0;
  }
  // A dark lower centre below a brighter class-2 ring in bright light.
  static constexpr SPoint kF1RtHdr[] = {{1024, 179}, {1152, 153}, {1280, 128}, {1408, 128}, {1536, 76}, {1664, 0}};
  static constexpr SPoint kF1[] = {{768, 128}, {1024, 102}, {1280, 76}, {1536, 51}, {1664, 0}};
  static constexpr SPoint kF2[] = {{768, 0}, {1024, 76}, {1280, 256}};
  static constexpr SPoint kF3[] = {{2048, 0}, {2560, 204}, {2816, 256}};
  const int32_t f1 = rtHdr ? Interpolate(m_lowerCentreLogY, kF1RtHdr) : Interpolate(m_lowerCentreLogY, kF1);
  const int32_t f2 = Interpolate(m_class2LogY - m_lowerCentreLogY, kF2);
  // All three factors must be non-zero. A lower centre at 1024, a class-2 level of 2304 and EV
  // 2816 give 102, or 179 in real-time HDR.
  const int32_t part = Q8(Interpolate(CurrentEv(), kF3), Q8(f2, f1));
  dbg.backlitPatchPart = S16(part);
  return S16(k + part);
}

}  // namespace QvAe
