// Front face term: up to two host face boxes metered on the luma grid,
// combined by sign, mapped through the face curve, attenuated by the
// spot/centre mix and smoothed; the flash lowers it in dark scenes.
#include <algorithm>

#include "metering_internal.h"

namespace QvAe {

using namespace Algorithm;

namespace {

constexpr int kGridW = CAlgorithm::kGridW;
constexpr int kGridH = CAlgorithm::kGridH;

// An empty or inverted box fails here, so a face that passes has a positive width to divide by
// later.
bool HasBox(const SSubjectInfo& f) { return f.x1 > f.x0 && f.y1 > f.y0; }

// Width of the face against the frame, x 256.
int32_t WidthRatio(const SSubjectInfo& f) {
  return f.frameWidth ? (int32_t{f.x1} - f.x0) * 256 / f.frameWidth : 0;
}

// Target bias of a face box by the scene Bv.
int32_t FaceBias(int32_t bv) {
  // Each ramp joins its two flat ends: in video, Bv 1408 gives -2, 1600 gives -7 and 1792 gives
  // -12. The bias is subtracted from the measured luminance, so a negative value raises the face
  // delta.
  if (RtHdrThisFrame()) return bv < 1408 ? -25 : (bv > 1792 ? -28 : (4224 - 3 * bv) / 384 - 25);
  if (Video()) return bv < 1408 ? -2 : (bv > 1792 ? -12 : (14080 - 10 * bv) / 384 - 2);
  return bv < 1408 ? -2 : (bv > 1792 ? -5 : (4224 - 3 * bv) / 384 - 2);
}

// Attenuation of a darkening face term by the spot/centre mix.
int32_t MixWeight(int32_t mix) {
  static constexpr SPoint kHdrAuto[] = {{0, 256}, {51, 230}, {102, 217}, {179, 204}};
  static constexpr SPoint kRtHdr[] = {{0, 256}, {38, 204}, {58, 179}, {128, 128}};
  static constexpr SPoint kStill[] = {{0, 256}, {25, 204}, {51, 179}, {89, 128}};
  if (HdrAutoThisFrame()) return Interpolate(mix, kHdrAuto);
  if (RtHdrThisFrame()) return Interpolate(mix, kRtHdr);
  return Interpolate(mix, kStill);
}

// Weight of the face term while a flash sequence runs: none in a dark scene.
int32_t FlashWeight() {
  // With a flash state set, Bv 1152 or less removes the face term, 1254 halves it and 1356 or more
  // keeps it whole.
  static constexpr SPoint kBv[] = {{1152, 0}, {1356, 256}, {2401, 256}};
  if (Values().flashState == 0) return 256;
  return CurveWithEnds(NewestBv(), kBv, 0, 256);
}

}  // namespace

// Both faces are metered before their deltas are merged, and the main face must go first: its
// width scales the second delta, and its pass restarts the saturation flag. An early return of 0
// leaves the smoothing state as it was.
int16_t CAlgorithm::GetDeltaEvFace(const SAeEntry* entry, int16_t target, int16_t cur) {
  if (!Bound() || entry == nullptr) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  SMeteringWords& w = Words();
  for (int16_t& v : dbg.mainFaceBox) v = 0;
  const SSubjectInfo& f0 = entry->face1;
  const SSubjectInfo& f1 = entry->face2;
  // Without a luma grid no face is metered.
  const bool grid = entry->lumaGrid != nullptr;
  int32_t c = 0, w0 = 0;
  const bool metered0 = f0.valid != 0 && HasBox(f0) && grid;
  if (metered0) {
    c = dataPreparationFace(entry, &f0, target, cur, true);
    w0 = f0.x1 - f0.x0;
    // This value survives only if one of the two deltas is 0; the sign cases below overwrite it
    // otherwise.
    w.faceOpposingDeltaEv = S16(c > 0 ? -c : 0);
  } else if (f0.valid != 0) {
    w.faceOpposingDeltaEv = 0;
  } else {
    w.faceSaturated = 0;
    w.faceWidthRatio = 0;
  }
  int32_t e = 0;
  const bool metered1 = f1.valid != 0 && HasBox(f1) && grid;
  if (metered1) {
    e = dataPreparationFace(entry, &f1, target, cur, false);
    // The second face counts by its width relative to the main one: half as wide, a delta of -40
    // becomes -20. Without a metered main face w0 is 0 and the delta stays unscaled.
    if (w0 != 0 && e != 0) e = (f1.x1 - f1.x0) * e / w0;
  }

  int32_t f;
  if ((c > 0 && e > 0) || (c < 0 && e < 0)) {
    // The algebraic maximum: 30 and 80 give 80, but -30 and -80 give -30, the milder one.
    f = c > e ? c : e;
    w.faceOpposingDeltaEv = 0;
  } else if (c == 0 || e == 0) {
    f = c + e;
  } else if (c < 0) {
    // With opposite signs the positive delta drives the term and the negative one is kept aside:
    // -40 and 60 give 60, with -40 in the word.
    f = e;
    w.faceOpposingDeltaEv = S16(c);
  } else {
    f = c;
    w.faceOpposingDeltaEv = S16(e);
  }
  faceCombined = S16(f);

  const SS16Table* curve = m_psAlgorithmConfig ? &m_psAlgorithmConfig->tables[Video() ? 8 : 7] : nullptr;
  int32_t l = curve ? TableCurve(*curve, f) : 0;
  dbg.faceCurveOutput = S16(l);
  // faceOutput still holds the previous call's result here, so its sign, not that of the new curve
  // value, decides the attenuation.
  if (faceOutput < 0) l = Q8(l, MixWeight(spotCenterMix));

  CContext* ctx = CContext::GetInstance();
  const int32_t a = ctx ? ctx->ConvSpeedCtrlSelectFaceDeltaEv(entry, S16(l), &f0, &f1) : l;
  PiSmooth(a, faceOutput, faceIntegral, 25, 20);
  // The weighted value is stored back, so the next call smooths from the attenuated term.
  faceOutput = S16(Q8(faceOutput, FlashWeight()));

  // The host's valid word may be any value: its low bits x 256, without overflow.
  dbg.face0Valid = static_cast<int16_t>(static_cast<uint32_t>(f0.valid) << 8);
  dbg.faceDeltaEv = faceOutput;
  if (metered0) {
    dbg.faceCount = metered1 ? 2 : 1;
    dbg.face0DeltaEv = S16(c);
    // This is the second delta after width scaling, not as metered.
    dbg.face1DeltaEv = S16(e);
    w.faceDeltaEv = S16(c);
  } else {
    dbg.faceCount = 0;
    dbg.face0DeltaEv = 0;
    dbg.face1DeltaEv = 0;
    w.faceDeltaEv = 0;
  }
  return faceOutput;
}

int16_t CAlgorithm::dataPreparationFace(const SAeEntry* entry, const SSubjectInfo* face, int16_t target, int16_t cur,
                                        bool mainFace) {
  if (!Bound() || entry == nullptr || face == nullptr || entry->lumaGrid == nullptr) return 0;
  const SSubjectInfo& fc = *face;
  if (fc.frameWidth == 0 || fc.frameHeight == 0) return 0;
  const double wd = fc.frameWidth, ht = fc.frameHeight;
  // The box shrinks on each side to keep off the face's edge: grid rows 4.0 to 12.0 become 6 to 9,
  // and columns 4.0 to 12.0 become 7 to 9.
  const int32_t r0 = static_cast<int32_t>(fc.y0 * double{kGridH} / ht + 2.25);
  const int32_t rLast = static_cast<int32_t>(fc.y1 * double{kGridH} / ht - 2.25);
  const int32_t c0 = static_cast<int32_t>(fc.x0 * double{kGridW} / wd + 3);
  const int32_t cLast = static_cast<int32_t>(fc.x1 * double{kGridW} / wd - 3);
  if (c0 > kGridW - 1 || r0 > kGridH - 1) return 0;
  // A box the shrinking turned inside out collapses to its first row or column, so at least one
  // cell remains.
  const int32_t r1 = (rLast > r0 ? rLast : r0) > kGridH - 1 ? kGridH - 1 : (rLast > r0 ? rLast : r0);
  const int32_t c1 = (cLast > c0 ? cLast : c0) > kGridW - 1 ? kGridW - 1 : (cLast > c0 ? cLast : c0);
  SAeDebugInfo& dbg = *m_psDebugInfo;
  if (mainFace) {
    dbg.mainFaceBox[0] = S16(c0 * 256);
    dbg.mainFaceBox[1] = S16(r0 * 256);
    dbg.mainFaceBox[2] = S16(c1 * 256);
    dbg.mainFaceBox[3] = S16(r1 * 256);
  }
  const int32_t bv = entry->bv;
  const int32_t bias = FaceBias(bv);
  const uint16_t* grid = entry->lumaGrid;

  uint64_t boxSum = 0;
  int32_t cells = 0;
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t col = c0; col <= c1; ++col) boxSum += grid[r * kGridW + col];
  }
  cells = (r1 - r0 + 1) * (c1 - c0 + 1);
  const int64_t boxMean = cells == 0 || boxSum < uint64_t(cells) ? 1 : (boxSum / cells > 4095 ? 4095 : boxSum / cells);
  // 331/256 is about 1.29 stops, so a cell counts as dark below roughly 41 % of the box mean. The
  // mean needs its own pass first.
  const int32_t darkLimit = Log2Q8(boxMean) - 331;

  const int64_t level = static_cast<uint16_t>(m_psMeteringProperty->targetLevel);
  const int32_t rows = r1 - r0 + 1, cols = c1 - c0 + 1;
  int64_t sum = 0, weights = 0;
  int32_t dark = 0, saturated = 0, bright = 0;
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t col = c0; col <= c1; ++col) {
      const int64_t y = grid[r * kGridW + col];
      const int32_t inset = std::min({r - r0, r1 - r, col - c0, c1 - col});
      const bool border = inset == 0;
      // Tested before position, so in a bright scene a dark cell deep inside the face gets weight
      // 1 instead of up to 8.
      if (bv >= 2561 && Log2Q8(y) < darkLimit) {
        ++dark;
        sum += std::min(y, 2 * level);
        weights += 1;
      } else if (border) {
        sum += std::min(y, 2 * level);
        weights += 1;
      } else if (rows > 4 && cols > 4 && inset > 2) {
        // Weights double with each step inwards. A 7 x 7 box has 24 border cells at 1, 16 at 2, 8
        // at 4 and the centre at 8; only the inner two levels are summed without a cap.
        sum += 8 * y;
        weights += 8;
      } else if (rows > 2 && cols > 2 && inset > 1) {
        sum += 4 * y;
        weights += 4;
      } else {
        sum += 2 * std::min(y, 3 * level);
        weights += 2;
      }
      if (y > 2896) ++saturated;
      if (y > 4 * level) ++bright;
    }
  }
  SMeteringWords& w = Words();
  dbg.gyroStatus = S16(dark);  // +646: the dark cells left out of the face average
  dbg.faceSaturatedCells = S16(saturated);
  const uint8_t sat = saturated > 0 ? 1 : 0;
  // The main face overwrites the flag and the second face can only add to it.
  w.faceSaturated = mainFace ? sat : static_cast<uint8_t>(w.faceSaturated | sat);
  dbg.faceSaturated = w.faceSaturated;
  if (mainFace) {
    Values().faceSaturationPercentile = static_cast<uint8_t>(cells ? bright * 100 / cells : 0);
    w.faceWidthRatio = S16(WidthRatio(fc));
  }
  const int32_t measured = weights ? Log2Q8(std::min<int64_t>(sum / weights, 4095)) - target - bias - cur : 0;
  const int32_t ratio = WidthRatio(fc);
  static constexpr SPoint kSize[] = {{24, 0}, {32, 153}, {40, 230}, {48, 256}};
  // Faces too narrow give no delta, though the words above are already updated. The delta then
  // fades in: a ratio of 32, an eighth of the frame, keeps 153/256 of it, and 48 keeps all.
  if (ratio <= 23) return 0;
  if (ratio > 48) return S16(measured);
  return S16(Q8(measured, Interpolate(ratio, kSize)));
}

}  // namespace QvAe
