// AI term: the delta EV attached to the host's AI scene identifiers, and the
// green factor over the AI colour classes of the patches.
#include <array>

#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// AI colour classes by (log B/G, log R/G) cell, both -15..16; built from runs
// of equal class per log B/G row.
struct SRun {
  // Both ends of a run are inclusive, and int8_t holds the whole -15..16 range.
  int8_t cB, cls, from, to;
};
constexpr SRun kRuns[] = {
    {-15, 2, 2, 8},   {-14, 1, -6, -5}, {-14, 2, 2, 8},   {-13, 1, -7, -4}, {-13, 2, 2, 8},
    {-13, 3, 14, 16}, {-12, 1, -7, -2}, {-12, 2, 2, 7},   {-12, 3, 13, 16}, {-11, 1, -8, -1},
    {-11, 2, 2, 7},   {-11, 3, 12, 16}, {-10, 1, -9, 0},  {-10, 2, 2, 6},   {-10, 3, 11, 16},
    {-9, 1, -10, 0},  {-9, 2, 3, 6},    {-9, 3, 10, 16},  {-8, 1, -11, 0},  {-8, 3, 10, 16},
    {-7, 1, -12, 0},  {-7, 3, 9, 16},   {-6, 1, -12, 0},  {-6, 3, 9, 16},   {-5, 1, -12, 0},
    {-5, 3, 9, 16},   {-4, 1, -12, 0},  {-4, 4, 2, 6},    {-4, 3, 9, 16},   {-3, 1, -10, 0},
    {-3, 4, 2, 6},    {-3, 3, 9, 16},   {-2, 1, -8, -1},  {-2, 4, 2, 6},    {-2, 3, 9, 16},
    {-1, 4, 2, 6},    {-1, 3, 9, 16},   {0, 4, 2, 6},     {0, 3, 9, 16},    {1, 5, -14, -6},
    {1, 4, 2, 6},     {2, 5, -14, -6},  {2, 4, 2, 6},     {3, 5, -14, -7},  {4, 5, -14, -9},
    {5, 6, -4, -2},   {6, 6, -5, -2},   {7, 6, -6, -2},   {8, 6, -7, -2},   {9, 6, -8, -2},
    {10, 6, -9, -3},  {11, 6, -9, -3},  {12, 6, -9, -4},  {13, 6, -9, -4},  {14, 6, -8, -5},
};

// Cells that no run covers keep class 0, which the patch counters treat as unclassified. The +15
// offset turns cells -15..16 into indices 0..31.
constexpr std::array<std::array<int8_t, 32>, 32> BuildAiColourMap() {
  std::array<std::array<int8_t, 32>, 32> m{};
  // For example, {-4, 4, 2, 6} writes class 4 into row 11, columns 17 to 21.
  for (const SRun& r : kRuns)
    for (int c = r.from; c <= r.to; ++c) m[r.cB + 15][c + 15] = r.cls;
  return m;
}
constexpr auto kAiColourMap = BuildAiColourMap();

// Sky cells: the log R/G cells (up to 0) of each log B/G cell from 1 on.
struct SSkyRow {
  int8_t cB, from, to;
};
constexpr SSkyRow kSkyRows[] = {{1, -4, -1}, {2, -5, -1}, {3, -6, 0},  {4, -6, 0},  {5, -7, 0},  {6, -8, 0},
                                {7, -8, 0},  {8, -8, 0},  {9, -7, -1}, {10, -6, -2}, {11, -5, -3}};
// Rows hold log B/G cells 1..16 and columns log R/G cells -15..0. Rows 12..16 have no entry and
// stay false.
constexpr std::array<std::array<bool, 16>, 16> BuildSkyMap() {
  std::array<std::array<bool, 16>, 16> m{};
  for (const SSkyRow& r : kSkyRows)
    for (int c = r.from; c <= r.to; ++c) m[r.cB - 1][c + 15] = true;
  return m;
}
constexpr auto kSkyMap = BuildSkyMap();

// The two range tests come first because they keep the indices inside the 16 x 16 map. The caller
// must still pass cR of at least -15 and cB of at most 16.
bool SkyPatch(int32_t cR, int32_t cB) { return cR <= 0 && cB >= 1 && kSkyMap[cB - 1][cR + 15]; }

}  // namespace

// The factor depends on the share of class 1 alone; the other counts are just stored for
// reporting. It needs the colour planes of the current frame, but accepts a null debug record.
int16_t CAlgorithm::patchAiGreenCorrection() {
  int32_t counts[7] = {};
  for (int i = 0; i < kPatches; ++i) {
    const int32_t cls = kAiColourMap[ColourCell(m_logBG[i]) + 15][ColourCell(m_logRG[i]) + 15];
    ++counts[cls];
  }
  // Class 0 is dropped here, so slot n holds class n + 1.
  for (int n = 0; n < 6; ++n) {
    m_aiClassCount[n] = S16(counts[n + 1]);
    if (m_psDebugInfo) m_psDebugInfo->aiClassCounts[n] = S16(counts[n + 1]);
  }
  const int32_t p = counts[1] * 100 / 256;
  if (p <= 6) return 256;
  // The ramp joins both flat parts: 7 percent gives 256 and 12 percent gives 153. At 10 percent,
  // -309 / 5 truncates to -61 and the factor is 195.
  if (p <= 12) return S16(256 + (721 - 103 * p) / 5);
  return 153;
}

// Types not handled below give 0, and the result is still recorded. Type 4 works from patch
// extremes, while types 5 to 8 and 21 scale m_colourTerm as last stored, so that term has to be
// set beforehand.
int16_t CAlgorithm::GetDeltaEvAI(int32_t type) {
  int32_t result = 0;
  if (type == 4) {
    static constexpr SPoint kSat[] = {{2636, 0}, {2764, 256}, {2918, 256}, {3020, 0}};
    static constexpr SPoint kRed[] = {{25, 0}, {76, 128}, {256, 128}, {512, 256}};
    static constexpr SPoint kBlue[] = {{25, 0}, {76, 128}, {204, 256}};
    const int32_t u = m_unsatMaxLogY;
    const int32_t t = (u < 2636 || u > 3020) ? 0 : Interpolate(u, kSat);
    const int32_t o = Interpolate(m_maxWRG, kRed);
    const int32_t m = Interpolate(m_maxWBG, kBlue);
    // The strongest of the three indications wins; they are not summed, so f stays within 0..256.
    int32_t f = t > o ? t : o;
    f = f > m ? f : m;
    const int32_t ev = m_psState ? CurrentEv() : 0;
    // The term deepens with EV without a step at the joins: 1792 gives -76, 2304 gives -89 and
    // 2816 gives -102.
    const int32_t e = ev <= 1791 ? -76 : (ev <= 2816 ? (46592 - 26 * ev) / 1024 - 76 : -102);
    result = Q8(e, f);
  } else if ((type >= 5 && type <= 8) || type == 21) {
    result = Q8(m_colourTerm, patchAiGreenCorrection());
  } else if (type == 13) {
    result = 128;
  }
  if (m_psDebugInfo) {
    m_psDebugInfo->aiTerm = S16(result);
    m_psDebugInfo->aiSceneType = S16(type);
  }
  return S16(result);
}

// Patches are counted as sky when they lie close enough to the reference brightness and in a sky
// cell. The weight curve serves as a gate, so each accepted patch counts as one.
int16_t CAlgorithm::patchAiSkyCorrection(int16_t reference) {
  if (!Bound()) return 0;
  static constexpr SPoint kWeight[] = {{-256, 0}, {256, 256}, {512, 256}, {640, 0}};
  int32_t count = 0;
  for (int i = 0; i < kPatches; ++i) {
    const int32_t x = m_logY[i] - reference;
    if (x < -256 || x > 640 || Interpolate(x, kWeight) <= 0) continue;
    if (SkyPatch(ColourCell(m_logRG[i]), ColourCell(m_logBG[i]))) ++count;
  }
  const int32_t p = count * 100 / 256;
  // Stored before the EV test, so the share is reported even when the term is 0.
  m_psDebugInfo->skyShare = S16(p);
  const int32_t ev = CurrentEv();
  if (ev <= 2816) return 0;
  // The term fades in over 256 EV steps: at EV 2944, k is 128 and a 75 percent share gives about
  // -51 before the face fade.
  const int32_t k = ev <= 3072 ? ev - 2816 : 256;
  static constexpr SPoint kShare[] = {{30, 0}, {50, -38}, {75, -102}, {90, -128}};
  const int32_t v = Q8(Interpolate(p, kShare), k);
  return S16(v != 0 ? Q8(FaceFade(), v) : 0);
}

}  // namespace QvAe
