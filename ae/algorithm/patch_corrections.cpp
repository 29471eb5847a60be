// Patch corrections from the luminance and colour of the patch grid: the
// brightness term (bright or dark patch populations), the colour term (the
// tuning's colour classes, a reddish-scene part) and the bright-white term.
// Each returns a Q8 EV term that the base metering subtracts; positive terms
// brighten the frame.
#include "corrections.h"

namespace QvAe {

using namespace Algorithm;

namespace {

// Colour classes of this build's default: no colour reacts (all zero).
constexpr int8_t kDefaultColourClasses[1024] = {};

// The tuning's 32 x 32 colour-class table (signed bytes), or this build's
// default when the bound table is shorter than the 1,024 bytes it indexes.
const int8_t* ColourClasses() {
  // The table is held in 16-bit words, so 512 of them cover the 1,024 bytes that
  // patchColorCorrection indexes as 32 x 32.
  const int16_t* t = m_psAlgorithmConfig ? ConfigTable(m_psAlgorithmConfig->tables[11], 512) : nullptr;
  return t ? reinterpret_cast<const int8_t*>(t) : kDefaultColourClasses;
}

}  // namespace

// Looks up a value for each patch from its brightness, averages them, gates the mean on contrast,
// patch counts and EV, and filters it over time. Each bound call advances the filter and rewrites
// m_videoDarkExtra, so a second call in one frame would change the result.
int16_t CAlgorithm::patchBrightnessCorrection(int16_t sceneBv, int16_t target) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  const SMeteringProperty& mp = *m_psMeteringProperty;
  const bool rtHdr = mp.rtHdrThisFrame == 1;
  const bool video = mp.meteringMode == kMeteringVideo;
  const int32_t ev = CurrentEv();
  static constexpr SPoint kRtHdr[] = {{558, -51}, {814, -38}, {1070, 0}, {3404, 0}, {3660, 76}, {4070, 128}};
  static constexpr SPoint kVideo[] = {{302, -51}, {558, -115}, {814, -115}, {1070, -89},
                                      {1326, 0},  {3404, 0},   {3660, 76},  {4070, 128}};
  static constexpr SPoint kStill[] = {{512, -89}, {768, -51}, {1024, 0}, {3404, 0}, {3660, 76}, {4070, 128}};
  static constexpr SPoint kEvScale[] = {{1536, 256}, {1792, 0}, {2048, 0}, {2304, 256}};
  // Negative values fade out in the EV band where the dark-patch terms act.
  const int32_t evScale = Interpolate(ev, kEvScale);
  const int32_t sat = m_saturationLevel;

  int32_t sum = 0, nPos = 0, nNeg = 0;
  for (int i = 0; i < kPatches; ++i) {
    const int32_t l = m_logY[i];
    // 256 log units are one stop. The floor of four stops below the target limits how far a black
    // patch can move along the curves.
    const int32_t rel = l - target < -1024 ? -1024 : l - target;
    const int32_t t = sceneBv + rel;
    // Patches fade out over the last half stop below the saturation level: 64 units under it the
    // weight is 128, and at or above it 0, since a clipped patch no longer tells its brightness.
    const int32_t s = l > sat ? 0 : (sat - l > 128 ? 256 : 2 * (sat - l));
    int32_t v;
    if (rtHdr) {
      v = Interpolate(t, kRtHdr);
    } else if (video) {
      v = Interpolate(t, kVideo);
    } else {
      v = Interpolate(t, kStill);
      if (v < 0) v = Q8(v, evScale);
    }
    const int32_t w = Q8(v, s);
    sum += w;
    if (w > 0) ++nPos;
    // Only patches more than one stop below the target count as dark; the count gates the video
    // branch further down.
    if (w < 0 && rel < -256) ++nNeg;
  }

  const int32_t m = sum / 256;
  int32_t t = 0;
  if (m != 0 && m_meanLogY < m_unsatMaxLogY) {
    const int32_t d = m_unsatMaxLogY - m_meanLogY;
    int32_t k;
    if (m <= 0) {
      // Darkening needs a wide gap between the mean and the brightest unsaturated patch: 0 up to a
      // gap of 512, 128 at 576, 256 from 640. Brightening, in the other branch, is already full
      // from 512.
      k = d <= 511 ? 0 : (d <= 640 ? 2 * d - 1024 : 256);
    } else {
      k = d <= 383 ? 0 : (d <= 512 ? 2 * d - 768 : 256);
    }
    t = Q8(m, k);
  }
  dbg.patchTerms[0] = S16(t);

  int32_t u = 0;
  // Cleared before the branches, so a frame that does not reach the dark video case leaves no
  // value from an earlier one.
  m_videoDarkExtra = 0;
  if (t > 0) {
    // Few bright patches give no brightening: 51 give 0, 64 give 256 * 13 / 25 = 133, and 76 or
    // more the full term.
    const int32_t p = nPos <= 50 ? 0 : (nPos <= 76 ? 256 * (nPos - 51) / 25 : 256);
    const int32_t c = ev < 3712 ? 256 : (ev <= 3840 ? 7680 - 2 * ev : 0);
    t = Q8(Q8(t, p), c);
  } else if (t < 0 && video) {
    const int32_t q = nNeg <= 75 ? 0 : (nNeg <= 102 ? 256 * (nNeg - 76) / 26 : 256);
    int32_t j = Q8(t, q);
    if (j != 0) {
      const int32_t mx = m_unsatMaxLogY, mean = m_meanLogY;
      const int32_t k = mx <= 2763 ? 0 : (mx <= 2892 ? 2 * mx - 5528 : 256);
      const int32_t e2 = ev <= 1227 ? 256 : (ev <= 1356 ? 2712 - 2 * ev : 0);
      const int32_t g = mean <= 1816 ? 256 : (mean <= 1996 ? 256 - 256 * (mean - 1817) / 179 : 0);
      // The extra darkening is a product, so it vanishes as soon as one condition fails: a bright
      // enough maximum, a low EV, a dark mean or the face fade.
      u = Q8(Q8(Q8(Q8(j, k), e2), g), FaceFade());
      if (u < -140) u = -140;
    }
    static constexpr SPoint kH[] = {{512, 76}, {691, 256}, {768, 307}, {1024, 256}, {1280, 0}};
    j = Q8(j, Interpolate(ev, kH));
    // The two darkening parts together stop at -230, and the extra part takes the cut. With j =
    // -130 and u = -120 the sum of -250 becomes -230, so m_videoDarkExtra is -100 while only j
    // goes on to the filter.
    const int32_t dark = j + u < -230 ? -230 : j + u;
    m_videoDarkExtra = S16(dark - j);
    t = j;
  }

  // The filter constants follow the exposure property's video flag, while the curve above followed
  // the metering mode; the two are separate inputs.
  const bool videoFlag = m_psExposureProperty->video == 1;
  SFilterPair& f = m_temporal.corrections.brightness;
  const int16_t out = videoFlag ? FilterTerm(f, t, 30, 5) : FilterTerm(f, t, 20, 20);
  dbg.patchTerms[1] = out;
  dbg.patchTerms[2] = m_maxLogY;
  dbg.patchTerms[3] = m_meanLogY;
  dbg.patchTerms[4] = m_unsatMaxLogY;
  dbg.patchTerms[6] = S16(nNeg);
  dbg.videoExtraPart = S16(u);
  return out;
}

// Adds up the colour class of each patch, weighted by its distance from the target, then a
// darkening part for reddish scenes. The result is not filtered here.
int16_t CAlgorithm::patchColorCorrection(int16_t, int16_t target) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  static constexpr SPoint kLum[] = {{-768, 0}, {-576, 256}, {256, 256}, {640, 0}};
  const int8_t* classes = ColourClasses();
  int32_t sum = 0;
  // This build's neutral classes give 0 whatever the patches.
  for (int i = 0; classes != kDefaultColourClasses && i < kPatches; ++i) {
    const int32_t d = m_logY[i] - target;
    if (d < -768 || d > 640) continue;
    // Blue against green picks the row and red against green the column. The index stays inside
    // the table for cells from -15 to 16.
    const int32_t c = classes[(ColourCell(m_logBG[i]) + 15) * 32 + ColourCell(m_logRG[i]) + 15];
    sum += Q8(c * Interpolate(d, kLum), 16);
  }
  const int32_t b = sum / 256;
  // Stored before the reddish part is added. The pixel-histogram corrections read it to fade their
  // brightening, so this method has to run before them in a frame.
  m_colourTerm = S16(b);
  dbg.patchTerms[7] = S16(b);

  // Reddish scenes in bright light: a darkening part from the AI warm
  // classes, the reddest weighted patch and the mean red cast.
  const int32_t ev = CurrentEv();
  // Runs from 0 at EV 2048 to -102 at EV 2560; EV 2304 gives -102 * 128 / 256 = -51.
  const int32_t e = -102 * (ev < 2048 ? 0 : (ev <= 2560 ? (ev - 2048) / 2 : 256)) / 256;
  int32_t f = 0;
  if (e != 0) {
    static constexpr SPoint kWarm[] = {{102, 0}, {153, 204}, {204, 256}};
    static constexpr SPoint kRed[] = {{102, 0}, {204, 128}, {256, 256}};
    const int32_t warm = m_aiClassCount[2] + m_aiClassCount[3];
    const int32_t h = Interpolate(warm, kWarm);
    const int32_t m = Interpolate(m_maxWRG, kRed);
    const int32_t x = m_meanLogRG;
    const int32_t t = x <= 50 ? 0 : (x <= 102 ? 256 * (x - 51) / 51 : 256);
    f = Q8(Q8(Q8(Q8(e, h), m), t), FaceFade());
  }
  dbg.reddishScene = S16(f);
  return S16(b + f < -102 ? -102 : b + f);
}

// Scores how many patches are both near the target brightness and near grey, and turns a high
// score into a brightening term. Below scene BV 3149 the value is 0 but still goes through the
// filter, so an earlier term runs out gradually.
int16_t CAlgorithm::highEvWhiteCorrection(int16_t sceneBv, int16_t target) {
  if (!Bound()) return 0;
  SAeDebugInfo& dbg = *m_psDebugInfo;
  int32_t c = 0;
  int32_t value = 0;
  if (sceneBv >= 3149) {
    static constexpr SPoint kLum[] = {{-102, 0}, {-51, 128}, {332, 128}, {409, 0}};
    static constexpr SPoint kGrey[] = {{-76, 0}, {-38, 128}, {38, 128}, {76, 0}};
    int32_t sum = 0;
    for (int i = 0; i < kPatches; ++i) {
      const int32_t d = m_logY[i] - target;
      if (d < -102 || d > 409) continue;
      const int32_t rg = m_logRG[i], bg = m_logBG[i];
      // The colour distance is the sum of both casts: 20 towards red and 30 away from blue give
      // 50, inside the limit of 76. A patch full on both curves adds 128 * 128 / 256 = 64.
      int32_t dist = (rg < 0 ? -rg : rg) + (bg < 0 ? -bg : bg);
      if ((rg > 0 && bg == 0) || (rg <= 0 && bg < 0)) dist = -dist;
      if (dist < -76 || dist > 76) continue;
      sum += Q8(Interpolate(d, kLum), Interpolate(dist, kGrey));
    }
    c = sum / 256;
    // A steep ramp on the score: 45 gives 10, 48 gives 133, 51 gives 255.
    const int32_t g = c <= 44 ? 0 : (c >= 52 ? 256 : static_cast<int32_t>(40.96 * c - 1833));
    static constexpr SPoint kBv[] = {{3148, 0}, {3404, 38}, {3660, 51}};
    value = AwbModeSet() ? 0 : Q8(Interpolate(sceneBv, kBv), g);
    if (m_psControlProperty && m_psControlProperty->evCompensation != 0) value = Q8(value, EvCompFade());
  }
  const int16_t out = FilterTerm(m_temporal.corrections.brightWhite, value, 12, 15);
  dbg.brightWhite[0] = S16(4 * c);
  dbg.brightWhite[1] = sceneBv;
  dbg.brightWhite[2] = out;
  return out;
}

}  // namespace QvAe
