// Built-in tuning shared by the rear cameras: one template over the facts in
// which the cameras differ (aperture, version, decision table, Sv offset).
// Values marked "this build's default" are tables chosen for this library
// where no camera tuning was given: plausible shapes that keep every consumer
// in range. Host tuning data replaces them.
#pragma once

#include "algorithm/metering_defaults.h"
#include "tuning.h"

namespace QvAe::Tuning {

struct SCameraFacts {
  int16_t av;
  uint32_t version;
  int16_t svOffset;
  int16_t decision[37];
};

template <const SCameraFacts& F>
struct CBuiltInTuning {
  // EV programs (this build's default at the camera's aperture, except the wide
  // scene 0 facts: base Sv 1024, highest Sv 2657, first point Tv 1000, and the
  // point counts).
  static constexpr SEvpTableDef kStandardProgram = MakeTable(F.av, 1024, 2657,
      {{1000, 2657}, {1000, 1792}, {1256, 1792}, {1256, 1280}, {1536, 1280}, {1536, 1024},
       {2560, 1024}, {3584, 1024}, {4096, 1024}});
  static constexpr SEvpTableDef kStandardStillProgram = MakeTable(F.av, 1024, 2657,
      {{1000, 2657}, {1000, 1280}, {1256, 1280}, {1256, 1024}, {2560, 1024}, {4096, 1024}});
  static constexpr SEvpTableDef kFastShutterProgram = MakeTable(F.av, 1024, 2657,
      {{1256, 2657}, {1256, 1792}, {1536, 1792}, {1536, 1280}, {1792, 1280}, {1792, 1024},
       {2560, 1024}, {3328, 1024}, {4096, 1024}});
  static constexpr SEvpTableDef kLongShutterProgram = MakeTable(F.av, 1024, 2657,
      {{256, 2657}, {256, 1792}, {512, 1792}, {512, 1536}, {768, 1536}, {768, 1280},
       {1000, 1280}, {1000, 1024}, {1536, 1024}, {2560, 1024}, {4096, 1024}});
  static constexpr SEvpTableDef kVideoProgram = MakeTable(F.av, 1024, 2657,
      {{1256, 2657}, {1256, 1024}, {1536, 1024}, {2560, 1024}, {3584, 1024}, {4096, 1024}});
  static constexpr SEvpTableDef kSportsProgram = MakeTable(F.av, 1024, 2657,
      {{1792, 2657}, {1792, 1536}, {2048, 1536}, {2048, 1024}, {3072, 1024}, {3584, 1024},
       {4096, 1024}});
  static constexpr SEvpTableDef kNightProgram = MakeTable(F.av, 1024, 2657,
      {{0, 2657}, {0, 1536}, {256, 1536}, {256, 1280}, {768, 1280}, {768, 1024}, {2560, 1024},
       {4096, 1024}});

  // The programs by index; scenes name them by index (kNone = empty slot).
  enum : int8_t { kNone = -1, kStandard, kStandardStill, kFastShutter, kLongShutter, kVideo, kSports, kNight };
  static constexpr std::array<SEvpTableDef, 7> kPrograms = {
      kStandardProgram, kStandardStillProgram, kFastShutterProgram, kLongShutterProgram,
      kVideoProgram,    kSportsProgram,        kNightProgram};

  static constexpr SSceneDef kFull{204, 0, 0, {kStandard, kNone, kNone, kStandardStill, kFastShutter, kLongShutter, kNone}};
  static constexpr SSceneDef kPlain{204, 0, 0, {kStandard, kNone, kNone, kStandardStill, kFastShutter, kNone, kNone}};
  static constexpr SSceneDef kVideoScene{204, 0, 0, {kVideo, kNone, kNone, kNone, kNone, kNone, kNone}};
  static constexpr SSceneDef kSportsScene{204, 0, 0, {kSports, kNone, kNone, kNone, kNone, kNone, kNone}};
  static constexpr SSceneDef kNightScene{204, 0, 0, {kNight, kNone, kNone, kLongShutter, kNone, kNone, kNone}};

  static constexpr std::array<SSceneDef, 30> kScenes = {
      kFull,  kPlain, kPlain, kPlain,  kSportsScene, kNightScene, kPlain,      kPlain,
      kPlain, kFull,  kVideoScene, kPlain, kPlain, kPlain,  kPlain, kPlain,
      kPlain, kPlain, kVideoScene, kPlain, kFull,  kPlain,  kPlain, kPlain,
      kPlain, kNightScene, kNightScene, kPlain, kPlain, kPlain};
  static constexpr auto kEvpData = BuildEvpData<EvpWords(kPrograms, kScenes)>(kPrograms, kScenes);

  // Metering maps and tables (this build's default).
  static constexpr std::array<int16_t, 256> kClassMap = BuildClassMap();
  static_assert(InnerPatches(kClassMap) == 70);
  static constexpr std::array<int16_t, 256> kRingMap = BuildRingMap();
  static constexpr std::array<int16_t, 256> kPatchWeights = BuildRadialMap(
      [](int, int, int dc, int dr) { return 256 - 16 * (dc > dr ? dc : dr); });
  static constexpr std::array<int16_t, 4> kZeroCurve = {0, 0, 4096, 0};
  static constexpr std::array<int16_t, 512> kColourMap = {};  // 32 x 32 signed bytes, all zero
  static constexpr std::array<int16_t, 51> kEvComp = BuildEvCompTable();

  // Metering curves: given for the wide camera, used by every rear camera.
  static constexpr std::array<int16_t, 4> kFaceCurve = {-380, -332, 256, 256};
  static constexpr std::array<int16_t, 4> kFaceCurveRtHdr = {-410, -410, 153, 153};
  static constexpr std::array<int16_t, 8> kHistogramCurve = {160, 79, 288, 42, 352, 0, 512, 0};
  static constexpr std::array<int16_t, 14> kClassWeights = {140, 128, 120, 92, 60, 48, 36, 26, 18, 16, 10, 8, 4, 4};
  static constexpr std::array<int16_t, 14> kClassWeights2 = {48, 44, 40, 36, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14};
  static constexpr std::array<int16_t, 4> kBvBlend = {0, 256, 2304, 256};
  // Main-flash target by the pre-flash Bv (this build's default), the same
  // on real-time HDR frames: a little under the live-view target in the
  // dark, where the flash lights the subject against an unlit background.
  static constexpr std::array<int16_t, 6> kFlashTarget = {-1536, 2230, 0, 2250, 1536, 2271};
  static constexpr const std::array<int16_t, 12>& kRtHdrTarget = Algorithm::Defaults::kRtHdrTarget;
  static constexpr const std::array<int16_t, 10>& kRtHdrTargetFlash = Algorithm::Defaults::kRtHdrTargetFlash;

  static constexpr SAeConfigData BuildConfig() {
    SAeConfigData c{};
    c.version = F.version;
    c.meteringPatch[0] = Table(kPatchWeights);
    c.meteringPatch[1] = Table(kRingMap);
    c.meteringPatch[2] = Table(kClassMap);
    SAlgorithmConfig& a = c.algorithm;
    for (SS16Table& t : a.tables) t = Table(kZeroCurve);
    a.tables[7] = Table(kFaceCurve);
    a.tables[8] = Table(kFaceCurveRtHdr);
    a.tables[9] = Table(kHistogramCurve);
    a.tables[11] = Table(kColourMap);
    a.classWeights = Table(kClassWeights);
    a.table118 = Table(kClassWeights2);
    a.table128 = Table(kBvBlend);
    a.evCompTable1 = Table(kEvComp);
    a.evCompTable2 = Table(kEvComp);
    a.table158 = Table(kFlashTarget);
    a.table168 = Table(kFlashTarget);
    for (SS16Table& t : a.tables180) t = Table(kZeroCurve);
    a.tables180[2] = Table(kRtHdrTarget);
    a.tables180[3] = Table(kRtHdrTargetFlash);
    // Shares of the patch histogram's low and high percentiles (this build's default).
    a.scalars[0] = Algorithm::Defaults::kPatchLowShare;
    a.scalars[1] = Algorithm::Defaults::kPatchHighShare;
    for (int k = 0; k < 37; ++k) c.decision[k] = F.decision[k];
    FillCommon(c);
    c.evpData = Table(kEvpData);
    // RGB-to-Y coefficients: this build's default (BT.601 weights, sum 2048).
    c.rgbCoeffFirst[0] = c.rgbCoeff[0] = 612;
    c.rgbCoeffFirst[1] = c.rgbCoeff[1] = 1202;
    c.rgbCoeffFirst[2] = c.rgbCoeff[2] = 234;
    return c;
  }


  // Target curves of the metering property, Bv -> target (this build's default).
  static constexpr std::array<int16_t, 6> kTargetStill = {0, 2200, 1280, 2271, 2560, 2300};
  static constexpr std::array<int16_t, 4> kTargetVideo = {0, 2200, 2560, 2271};
  static constexpr std::array<int16_t, 8> kTargetVideoAlt = {0, 2200, 1280, 2240, 2560, 2271, 3840, 2271};

  static SAeProperty Property() {
    return BuiltInProperty(F.svOffset, kTargetStill, kTargetVideo, kTargetVideoAlt, kClassMap);
  }
};

// The configuration of a camera, built at compile time.
template <const SCameraFacts& F>
inline constexpr SAeConfigData kBuiltInConfig = CBuiltInTuning<F>::BuildConfig();

}  // namespace QvAe::Tuning
