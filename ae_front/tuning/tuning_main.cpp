// Built-in tuning of the front sensor: the configuration returned by
// GetAeConfigDataMain and the default AE property returned by
// GetAePropertyMain.
//
// Fixed values of the library: the slot counts, the flash scalars, the
// RGB-to-Y coefficients, the white-balance target difference, the layout of
// the EV-program data (23 scenes; table 0 of every scene with 1 to 11
// points; table 1 of scene 2, table 4 of scene 11, tables 2 and 3 of scene
// 21; minimum Sv 1067) and the property defaults.
// This build's defaults (tuning of the front sensor): the EV-program points
// and first five parameters, the target-luminance curves, the patch weights
// and class map, the flicker-safe Tv tables, and the algorithm and
// seven-entry tables, neutral (zero) until the stages that read them are
// tuned.
#include <array>

#include "ae_framework.h"

namespace QvAe {

namespace {

// EV-program data: header, then the 23 scene records (length, Av hysteresis
// 204, two header words, seven tables of count, seven parameters and points
// {Av, Tv, Sv, 0} in rising EV, the order the program walk takes them).
constexpr uint16_t kEvpData[] = {
    // header: version word, scene quantity, two zero words
    10, 23, 0, 0,
    // scene 0
    46, 204, 0, 0, 7, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1024, 2347, 0, 582, 1256, 2091, 0, 582, 1256, 1579, 0,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 1
    34, 204, 0, 0, 4, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 2
    69, 204, 0, 0, 6, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 2091, 0, 582, 1256, 1579, 0, 582, 1256, 1067, 0,
    582, 1792, 1067, 0, 582, 2560, 1067, 0, 582, 3584, 1067, 0,
    5, 0, 0, 0, 0, 0, 1067, 2815, 582, 1256, 1579, 0,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0,
    // scene 3
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 4
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 5
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 6
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 7
    34, 204, 0, 0, 4, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 8
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 9
    34, 204, 0, 0, 4, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 10
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 11
    77, 204, 0, 0, 6, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 2091, 0, 582, 1256, 1579, 0, 582, 1256, 1067, 0,
    582, 1792, 1067, 0, 582, 2560, 1067, 0, 582, 3584, 1067, 0,
    0, 0, 0, 7, 0, 0, 0, 0, 0, 1067, 2815, 582,
    1024, 2347, 0, 582, 1256, 2091, 0, 582, 1256, 1579, 0, 582,
    1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0, 582,
    3584, 1067, 0, 0, 0,
    // scene 12
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 13
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 14
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 15
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 16
    34, 204, 0, 0, 4, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 17
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 18
    38, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 0, 0, 0,
    0, 0,
    // scene 19
    34, 204, 0, 0, 4, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 20
    34, 204, 0, 0, 4, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067, 0,
    582, 3584, 1067, 0, 0, 0, 0, 0, 0, 0,
    // scene 21
    116, 204, 0, 0, 5, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1256, 1579, 0, 582, 1256, 1067, 0, 582, 1792, 1067, 0,
    582, 2560, 1067, 0, 582, 3584, 1067, 0, 0, 8, 0, 0,
    0, 0, 0, 1067, 2815, 582, 1024, 2603, 0, 582, 1024, 2347,
    0, 582, 1256, 2091, 0, 582, 1256, 1579, 0, 582, 1256, 1067,
    0, 582, 1792, 1067, 0, 582, 2560, 1067, 0, 582, 3584, 1067,
    0, 8, 0, 0, 0, 0, 0, 1067, 2815, 582, 1024, 2603,
    0, 582, 1024, 2347, 0, 582, 1256, 2091, 0, 582, 1256, 1579,
    0, 582, 1256, 1067, 0, 582, 1792, 1067, 0, 582, 2560, 1067,
    0, 582, 3584, 1067, 0, 0, 0, 0,
    // scene 22
    30, 204, 0, 0, 3, 0, 0, 0, 0, 0, 1067, 2815,
    582, 1792, 1067, 0, 582, 2560, 1067, 0, 582, 3584, 1067, 0,
    0, 0, 0, 0, 0, 0,
};
static_assert(sizeof kEvpData / sizeof kEvpData[0] == 1002);

// Flicker-safe exposure times (Tv) of 1/100 s and 1/120 s steps, rising
// (longest time first): the flicker step takes the first entry not below a Tv.
constexpr int16_t kFlicker50[20] = {
    594, 613, 633, 654, 677, 701, 726, 754, 783, 815,
    850, 889, 933, 982, 1039, 1106, 1189, 1295, 1445, 1701,
};
constexpr int16_t kFlicker60[20] = {
    662, 681, 701, 722, 744, 768, 793, 821, 850, 883,
    918, 957, 1000, 1049, 1106, 1174, 1256, 1362, 1512, 1768,
};

// Target-luminance curves: eight (Bv, target level) points each.
constexpr int16_t kTargetCurves[4][16] = {
  {-1280, 2321, -731, 2341, -182, 2361, 367, 2381, 916, 2381, 1465, 2391, 2014, 2401, 2563, 2411},
  {-1280, 2311, -731, 2331, -182, 2351, 367, 2371, 916, 2371, 1465, 2381, 2014, 2391, 2563, 2401},
  {-1280, 2331, -731, 2351, -182, 2371, 367, 2391, 916, 2391, 1465, 2401, 2014, 2411, 2563, 2421},
  {-1280, 2341, -731, 2361, -182, 2381, 367, 2401, 916, 2401, 1465, 2411, 2014, 2421, 2563, 2431},
};

// Ring class of each statistics cell: 0 in the centre, rising to the border.
constexpr int16_t kPatchClass[256] = {
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7,
    7, 6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7,
    7, 6, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 2, 2, 2, 2, 2, 2, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 2, 2, 2, 2, 2, 2, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 3, 3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7,
    7, 6, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 7,
    7, 6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7,
    7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
};

constexpr std::array<int16_t, 256> Filled(int16_t v) {
  std::array<int16_t, 256> a{};
  for (int16_t& x : a) x = v;
  return a;
}

constexpr std::array<int16_t, 256> kPatchWeight = Filled(16);
constexpr std::array<int16_t, 256> kPatchGain = Filled(256);
constexpr int16_t kNeutral[1024] = {};
constexpr int16_t kSevenEntry[2][7] = {};

constexpr uint16_t kAlgorithmCounts[20] = {8, 8, 8,  8, 8,    8,  4,  12, 12, 12,
                                           8, 30, 1024, 14, 14, 4, 51, 51, 12, 10};

constexpr int16_t kFlashScalars[37] = {256,  256,  0,    25,   2482, 336,  405, 3,   4,   3,
                                       4,    480,  549,  256,  325,  1196, 1265, 1781, 1850, 1075,
                                       1144, 1474, 1543, 480,  549,  480,  549, 1472, 1541, 1104,
                                       1173, 364,  433,  256,  16,   768,  16};

SS16Table Slot(uint16_t count, const int16_t* data) { return SS16Table{count, {}, data}; }

SAeConfigData BuildConfig() {
  SAeConfigData c{};
  c.version = 0x330;
  c.meteringPatch[0] = Slot(256, kPatchWeight.data());
  c.meteringPatch[1] = Slot(256, kPatchGain.data());
  c.meteringPatch[2] = Slot(256, kPatchClass);
  for (int i = 0; i < 20; ++i) c.algorithm.tables[i] = Slot(kAlgorithmCounts[i], kNeutral);
  c.algorithm.scalars[0] = 256;
  c.algorithm.scalars[1] = 128;
  for (int i = 0; i < 37; ++i) c.decision[i] = kFlashScalars[i];
  c.sevenEntry[0] = Slot(7, kSevenEntry[0]);
  c.sevenEntry[1] = Slot(7, kSevenEntry[1]);
  c.flicker50 = Slot(20, kFlicker50);
  c.flicker60 = Slot(20, kFlicker60);
  c.evpData = Slot(1002, reinterpret_cast<const int16_t*>(kEvpData));
  const uint16_t first[3] = {537, 1158, 353}, used[3] = {697, 872, 479};
  for (int i = 0; i < 3; ++i) {
    c.rgbCoeffFirst[i] = first[i];
    c.rgbCoeff[i] = used[i];
  }
  c.wbNormalizedTargetDiffY = -28;
  return c;
}

SAeProperty BuildProperty() {
  SAeProperty p{};
  SExposureProperty& e = p.exposure;
  e.manualAv = 582;
  e.manualTv = 1256;
  e.manualSv = 1067;
  e.svOffset = -178;
  e.rtHdrFastAe = 1;
  e.frameRateMinTvLimit = -32767;  // 0x8001: no limit
  SControlProperty& c = p.control;
  c.word72 = 64;
  c.convergenceSpeed = 64;
  c.initialProperEv = 3200;
  c.videoSpeed = 160;
  c.word84 = 64;
  c.rtHdrShortSpeed = 64;
  c.shortVideoSpeed = 160;
  c.word90 = 64;
  c.longSpeed = 64;
  c.longVideoSpeed = 160;
  SMeteringProperty& m = p.metering;
  m.meteringMode = kMeteringAverage;
  m.previousMeteringMode = kMeteringAverage;
  m.targetLevel = 2381;
  m.baseTargetLevel = 2381;
  m.faceDetectionMode = 1;
  m.switches[4] = 1;   // backlit correction
  m.switches[10] = 1;  // target level from the curves
  m.switches[11] = 1;
  for (int i = 0; i < 4; ++i) m.tables[i] = Slot(16, kTargetCurves[i]);
  return p;
}

}  // namespace

const SAeConfigData* GetAeConfigDataMain() {
  static const SAeConfigData config = BuildConfig();
  return &config;
}

const SAeProperty& GetAePropertyMain() {
  static const SAeProperty property = BuildProperty();
  return property;
}

const SAeConfigData* GetAeConfigData(EDualCamID) { return GetAeConfigDataMain(); }

const SAeProperty& GetAeProperty(EDualCamID) { return GetAePropertyMain(); }

}  // namespace QvAe
