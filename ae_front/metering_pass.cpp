// Front pass corrections: the max(G, R) percentiles moved to the target
// exposure tell whether the frame would clip its highlights there (the over
// branch, a positive value that darkens) or leave them dull (the under
// branch, a negative value that brightens). The still, video, real-time-HDR
// and food forms differ in their branches and Bv weights; the wrappers feed
// them the linear measured level.
#include "metering_weights.h"

namespace QvAe {

using namespace Algorithm;

namespace {

enum EPassKind : int16_t { kPassNone = 1, kPassUnder = 3, kPassOver = 5 };

enum EPassForm { kStill, kVideo, kRtHdr, kFood };

// The percentile moved to the target exposure above which the frame clips.
constexpr int32_t kOverLimit = 29440;

// Common start of every form: the target's linear scale G (target over the
// 1280 reference, x 65536) and the percentile p moved by the target-to-
// measured ratio (Q8).
struct SPassStart {
  int32_t bv;
  int32_t g;
  int32_t k;
};

SPassStart Start(int16_t target, int16_t yLin, int16_t p) {
  SPassStart s;
  s.bv = NewestBv();
  const int64_t g = int64_t{Fix::Pow2Signed(target - 1280)} * 256;
  s.g = static_cast<int32_t>(g > 0x7FFF00 ? 0x7FFF00 : g);
  const int32_t measured = 8 * int32_t{yLin} > 256 ? 8 * int32_t{yLin} : 256;
  const int32_t ratio = Clamp(s.g / measured, -32767, 32767);
  s.k = Q8(ratio, p);
  m_psDebugInfo->passStatistic = p;
  m_psDebugInfo->passMovedPercentile = S16(s.k);
  return s;
}

bool PassOn() { return m_psMeteringProperty->switches[kSwitchPass] != 0; }

// Over branch: how far the brightest part would clip, weighted by the Bv
// and by how far the two percentiles lie apart.
int32_t Over(EPassForm form, const SPassStart& s, int32_t p, int32_t q) {
  if (p < q) return 0;
  int32_t m = form == kFood ? s.k : Q8(s.g < 32767 ? s.g : 32767, p);
  if (m < 1) {
    m = 256;
  } else if ((m & 0xFFFF) == 0) {
    m = 1;
  }
  const int32_t qq = Clamp(7536640 / m, -32767, 32767);
  const int32_t r = qq < 230 ? 76 : (qq > 256 ? 0 : (17480 - 76 * qq) / 26 + 76);
  int32_t l;
  if (form == kVideo) {
    static constexpr SPoint kBv[] = {{2298, 0}, {2810, 204}, {3041, 204}, {3169, 256}};
    l = s.bv < 2298 ? 0 : (s.bv >= 3170 ? 256 : Interpolate(s.bv, kBv));
  } else if (form == kFood) {
    static constexpr SPoint kBv[] = {{865, 128}, {1377, 256}, {3169, 256}};
    l = s.bv < 865 ? 128 : (s.bv >= 3170 ? 256 : Interpolate(s.bv, kBv));
  } else {
    static constexpr SPoint kBv[] = {{993, 128}, {1377, 0}, {1633, 0}, {1889, 76},
                                     {2145, 153}, {2401, 179}, {2913, 230}, {3169, 256}};
    l = s.bv < 993 ? 128 : (s.bv >= 3170 ? 256 : Interpolate(s.bv, kBv));
  }
  const int32_t spread = p - q;
  const int32_t u = spread < 10240 ? 256 : (spread > 12800 ? 0 : (12800 - spread) / 10);
  return Q8(u, Q8(l, r));
}

// Under branch: the moved percentile below the threshold L, weighted by the
// 96 % and 98 % percentiles above p and by the Bv.
int32_t Under(EPassForm form, const SPassStart& s, int32_t l, int32_t p, int32_t r, int32_t sp,
              const CAlgorithm& a) {
  const int32_t m = static_cast<int32_t>(int64_t{s.k} * 256 / (l < 1 ? 1 : l));
  int32_t o;
  if (form == kRtHdr) {
    o = m < 204 ? -76 : (m > 256 ? 0 : (76 * m - 15504) / 52 - 76);
  } else {
    o = m < 179 ? -76 : (m > 256 ? 0 : (76 * m - 13604) / 77 - 76);
  }
  const int32_t rp = r - p;
  const int32_t w = rp < 0 ? 256 : (rp > 5120 ? 0 : 256 - rp / 20);
  const int32_t spp = sp - p;
  const int32_t pw = spp < 20480 ? 256 : (spp > 25600 ? 0 : (20480 - spp) / 20 + 256);
  int32_t bvw;
  if (form == kRtHdr) {
    static constexpr SPoint kBv[] = {{1966, 0}, {2222, 128}, {2478, 256}};
    bvw = s.bv < 1966 ? 0 : (s.bv >= 2479 ? 256 : Interpolate(s.bv, kBv));
  } else if (form == kFood) {
    bvw = s.bv < 865 ? 128 : (s.bv >= 1378 ? 256 : (128 * s.bv - 110720) / 512 + 128);
  } else {
    static constexpr SPoint kBv[] = {{865, 0}, {1121, 76}, {1377, 204}, {2734, 256}, {3246, 307}};
    bvw = CurveWithEnds(s.bv, kBv, 0, 307);
  }
  const int32_t r3 = Q8(bvw, Q8(pw, Q8(o, w)));
  if (form == kStill) {
    if (r3 == 0) return 0;
    // A colourful frame in middle light keeps some of its brightness.
    const int32_t dev = a.redChromaDeviation > a.blueChromaDeviation ? a.redChromaDeviation : a.blueChromaDeviation;
    const int32_t v = dev < 51 ? 0 : (dev > 64 ? 76 : (76 * dev - 3876) / 13);
    static constexpr SPoint kBv[] = {{1024, 0}, {1280, 256}, {2304, 256}, {2560, 0}};
    const int32_t sum = Q8(v, CurveWithEnds(s.bv, kBv, 0, 0)) + r3;
    return sum > 0 ? sum : 0;
  }
  return r3 < 0 ? Q8(r3, PatchColourWeight(a.patchColorResult)) : 0;
}

// Threshold L of the under branch over the Bv.
int32_t StillLimit(int32_t bv) { return bv < 2816 ? 19456 : (bv > 3072 ? 20480 : 4 * bv + 8192); }
int32_t RtHdrLimit(int32_t bv, int32_t top) {
  const SPoint kBv[] = {{2042, 19456}, {2810, 19968}, {3066, top}};
  return bv <= 2041 ? 19456 : (bv >= 3067 ? top : Interpolate(bv, kBv, 3));
}

}  // namespace

int16_t CAlgorithm::calculatePass(int16_t target, int16_t yLin, int16_t p95, int16_t p93, int16_t p96,
                                  int16_t p98) {
  if (!Bound()) return 0;
  const SPassStart s = Start(target, yLin, p95);
  passKind = kPassNone;
  if (!PassOn()) return 0;
  const int32_t l = StillLimit(s.bv);
  if (s.k > kOverLimit) {
    passKind = kPassOver;
    return S16(Over(kStill, s, p95, p93));
  }
  if (s.k < l) {
    passKind = kPassUnder;
    return S16(Under(kStill, s, l, p95, p96, p98, *this));
  }
  return 0;
}

int16_t CAlgorithm::calculatePassForVideo(int16_t target, int16_t yLin, int16_t p95, int16_t p93) {
  if (!Bound()) return 0;
  const SPassStart s = Start(target, yLin, p95);
  passKind = kPassNone;
  if (!PassOn()) return 0;
  if (s.k > kOverLimit) {
    passKind = kPassOver;
    return S16(Over(kVideo, s, p95, p93));
  }
  return 0;
}

int16_t CAlgorithm::calculatePassForRtHdr(int16_t target, int16_t yLin, int16_t p95, int16_t p96, int16_t p98) {
  if (!Bound()) return 0;
  const SPassStart s = Start(target, yLin, p95);
  passKind = kPassNone;
  if (!PassOn()) return 0;
  // A too-bright real-time-HDR frame is left to its short exposure.
  if (s.k > kOverLimit) {
    passKind = kPassOver;
    return 0;
  }
  const int32_t l = RtHdrLimit(s.bv, 20992);
  if (s.k < l) {
    passKind = kPassUnder;
    return S16(Under(kRtHdr, s, l, p95, p96, p98, *this));
  }
  return 0;
}

int16_t CAlgorithm::calculatePassForFood(int16_t target, int16_t yLin, int16_t p96, int16_t p93, int16_t q96,
                                         int16_t p98) {
  if (!Bound()) return 0;
  const SPassStart s = Start(target, yLin, p96);
  passKind = kPassNone;
  if (!PassOn()) return 0;
  if (s.k > kOverLimit) {
    passKind = kPassOver;
    return S16(Over(kFood, s, p96, p93));
  }
  const int32_t l = RtHdrLimit(s.bv, 20480);
  if (s.k < l) {
    passKind = kPassUnder;
    return S16(Under(kFood, s, l, p96, q96, p98, *this));
  }
  return 0;
}

namespace {

// Linear level of a measured log2 luminance for the pass corrections.
inline int16_t LinearMeasured(int16_t measured) { return S16(Linear(measured)); }

// Stores the negated pass in the debug block.
inline int16_t Record(int16_t pass) {
  m_psDebugInfo->passCorrection = S16(-pass);
  return pass;
}

}  // namespace

int16_t CAlgorithm::getDeltaEvByPass(int16_t target, int16_t measured) {
  if (!Bound()) return 0;
  if (AwbModeSet()) return Record(0);
  const int16_t* p = grMaxPercentile;
  return Record(calculatePass(target, LinearMeasured(measured), p[1], p[0], p[2], p[3]));
}

int16_t CAlgorithm::getDeltaEvByPassForFood(int16_t target, int16_t measured) {
  if (!Bound()) return 0;
  if (AwbModeSet()) return Record(0);
  const int16_t* p = grMaxPercentile;
  return Record(calculatePassForFood(target, LinearMeasured(measured), p[2], p[0], p[2], p[3]));
}

int16_t CAlgorithm::getDeltaEvByPassForVideo(int16_t target, int16_t measured) {
  if (!Bound()) return 0;
  const int16_t* p = grMaxPercentile;
  return Record(calculatePassForVideo(target, LinearMeasured(measured), p[1], p[0]));
}

int16_t CAlgorithm::getDeltaEvByPassForRtHdr(int16_t target, int16_t measured) {
  if (!Bound()) return 0;
  const int16_t* p = grMaxPercentile;
  return Record(calculatePassForRtHdr(target, LinearMeasured(measured), p[1], p[2], p[3]));
}

}  // namespace QvAe
