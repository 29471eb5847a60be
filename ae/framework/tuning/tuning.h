// Built-in tuning of the rear cameras and the helpers that assemble it at
// compile time: EV-program images of scene records and 16 x 16 patch maps.
#pragma once

#include <array>
#include <initializer_list>
#include <cstddef>
#include <cstdint>

#include "ae_core/ae_types.h"
#include "ae_tuning.h"

namespace QvAe {

SAeProperty GetAePropertyWide();
SAeProperty GetAePropertyTele();
SAeProperty GetAePropertySuperWide();
const SAeConfigData* GetAeConfigDataWide();
const SAeConfigData* GetAeConfigDataTele();
const SAeConfigData* GetAeConfigDataSuperWide();
// By host camera id: 1 tele, 2 super-wide, any other id wide.
const SAeConfigData* GetAeConfigData(EDualCamID id);
SAeProperty GetAeProperty(EDualCamID id);

namespace Tuning {

// One EV program: seven parameters and its points from the lowest EV up.
struct SEvpTableDef {
  int16_t params[7];
  uint16_t count;
  SEvpPoint points[CEvProgram::kMaxPoints];
};

// The empty table (one count word of 0). Scenes point at it rather than
// hold null: GCC's null sanitizer does not fold a comparison of a constant
// address with null, so the builders never compare.
inline constexpr SEvpTableDef kNoTable{};

// One scene: its header values and seven tables (kNoTable = empty).
struct SSceneDef {
  uint16_t avHysteresis;
  uint16_t header2, header3;
  const SEvpTableDef* tables[7];
};

constexpr size_t TableWords(const SEvpTableDef* t) { return t->count != 0 ? 8 + 4 * size_t{t->count} : 1; }

constexpr size_t SceneWords(const SSceneDef& s) {
  size_t n = 4;
  for (const SEvpTableDef* t : s.tables) n += TableWords(t);
  return n;
}

template <size_t Scenes>
constexpr size_t EvpWords(const std::array<SSceneDef, Scenes>& scenes) {
  size_t n = 4;
  for (const SSceneDef& s : scenes) n += SceneWords(s);
  return n;
}

// The u16 image of the EV-program data: header {10, scenes, 0, 0}, then the
// scene records back to back.
template <size_t Words, size_t Scenes>
constexpr std::array<int16_t, Words> BuildEvpData(const std::array<SSceneDef, Scenes>& scenes) {
  std::array<int16_t, Words> w{};
  size_t at = 0;
  w[at++] = 10;
  w[at++] = static_cast<int16_t>(Scenes);
  w[at++] = 0;
  w[at++] = 0;
  for (const SSceneDef& s : scenes) {
    w[at++] = static_cast<int16_t>(SceneWords(s));
    w[at++] = static_cast<int16_t>(s.avHysteresis);
    w[at++] = static_cast<int16_t>(s.header2);
    w[at++] = static_cast<int16_t>(s.header3);
    for (const SEvpTableDef* t : s.tables) {
      if (t->count == 0) {
        w[at++] = 0;
        continue;
      }
      w[at++] = static_cast<int16_t>(t->count);
      for (int16_t p : t->params) w[at++] = p;
      for (uint16_t i = 0; i < t->count; ++i) {
        w[at++] = t->points[i].av;
        w[at++] = t->points[i].tv;
        w[at++] = t->points[i].sv;
        w[at++] = 0;
      }
    }
  }
  return w;
}

// 16 x 16 map by the Chebyshev distance of a patch from the grid centre,
// in half-patch steps: d = max(|2 col - 15|, |2 row - 15|) / 2 (0..7).
template <typename F>
constexpr std::array<int16_t, 256> BuildRadialMap(F classOf) {
  std::array<int16_t, 256> m{};
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      const int dc = 2 * col - 15 < 0 ? 15 - 2 * col : 2 * col - 15;
      const int dr = 2 * row - 15 < 0 ? 15 - 2 * row : 2 * row - 15;
      m[row * 16 + col] = static_cast<int16_t>(classOf(row, col, dc / 2, dr / 2));
    }
  }
  return m;
}

template <size_t N>
constexpr SS16Table Table(const std::array<int16_t, N>& a) {
  return SS16Table{static_cast<uint16_t>(N), {}, a.data()};
}

}  // namespace Tuning

}  // namespace QvAe

namespace QvAe::Tuning {

// Flicker-safe Tv values of all rear cameras: 20/100 s down to 1/100 s and
// 20/120 s down to 1/120 s.
inline constexpr std::array<int16_t, 20> kFlicker50 = {594,  613,  633,  654,  677,  701,  726,
                                                       753,  783,  815,  850,  889,  933,  982,
                                                       1039, 1106, 1189, 1295, 1445, 1701};
inline constexpr std::array<int16_t, 20> kFlicker60 = {662,  681,  701,  722,  744,  768,  794,
                                                       821,  850,  882,  918,  957,  1000, 1050,
                                                       1106, 1174, 1256, 1362, 1512, 1768};
inline constexpr std::array<int16_t, 7> kSevenEntryA = {0, 75, 138, 201, 268, 334, 406};
inline constexpr std::array<int16_t, 7> kSevenEntryB = {0, 41, 77, 115, 157, 202, 242};

// EV-compensation table: entry i is (i - 20) / 10 EV.
constexpr std::array<int16_t, 51> BuildEvCompTable() {
  std::array<int16_t, 51> t{};
  for (int i = 0; i < 51; ++i) {
    const int v = (i - 20) * 256;
    t[i] = static_cast<int16_t>((v >= 0 ? v + 5 : v - 5) / 10);
  }
  return t;
}

// Patch class map: 70 inner patches (rows 4..10, columns 3..12) of classes
// 0..6 around the centre, outer patches 7..12, the frame border 13.
constexpr std::array<int16_t, 256> BuildClassMap() {
  return BuildRadialMap([](int row, int col, int dc, int dr) {
    const int m = dc > dr ? dc : dr;
    if (row >= 4 && row <= 10 && col >= 3 && col <= 12) {
      const int c = m + ((row == 4 || row == 10) ? 2 : 0);
      return c > 6 ? 6 : c;
    }
    if (dc == 7 || dr == 7) return 13;
    if (dc >= 5 && dr >= 5) return 12;
    return 7 + (m - 3 > 3 ? 3 : m - 3);
  });
}

// Ring map: rings 0 (centre) to 9 (corners).
constexpr std::array<int16_t, 256> BuildRingMap() {
  return BuildRadialMap([](int, int, int dc, int dr) { return (dc + dr) * 9 / 14; });
}

constexpr int InnerPatches(const std::array<int16_t, 256>& classes) {
  int n = 0;
  for (int16_t c : classes) n += c <= 6;
  return n;
}

}  // namespace QvAe::Tuning

namespace QvAe::Tuning {

struct STvSv {
  int16_t tv, sv;
};

// A program at one aperture: points (Tv, Sv) from the lowest EV up; the
// parameters carry the base Sv (unity gain) at 5 and the highest Sv at 6.
constexpr SEvpTableDef MakeTable(int16_t av, int16_t baseSv, int16_t maxSv,
                                 std::initializer_list<STvSv> points) {
  SEvpTableDef t{{0, 0, 0, 0, 0, baseSv, maxSv}, 0, {}};
  for (const STvSv& p : points) {
    if (t.count == CEvProgram::kMaxPoints) break;
    t.points[t.count++] = SEvpPoint{av, p.tv, p.sv, 0};
  }
  return t;
}

// The camera-independent parts of a built-in configuration.
constexpr void FillCommon(SAeConfigData& c) {
  c.sevenEntry[0] = Table(kSevenEntryA);
  c.sevenEntry[1] = Table(kSevenEntryB);
  c.flicker50 = Table(kFlicker50);
  c.flicker60 = Table(kFlicker60);
}

}  // namespace QvAe::Tuning

namespace QvAe::Tuning {

// The built-in AE property: the given wide defaults with the sensor's Sv
// offset and the camera's metering tables (still target curves, HDR-auto and
// real-time HDR variants share the still curve; video likewise).
inline SAeProperty BuiltInProperty(int16_t svOffset, const std::array<int16_t, 6>& still,
                                   const std::array<int16_t, 4>& video,
                                   const std::array<int16_t, 8>& videoAlt,
                                   const std::array<int16_t, 256>& zoomClass) {
  SAeProperty p{};
  SExposureProperty& e = p.exposure;
  e.manualAv = 434;
  e.manualTv = 1256;
  e.manualSv = 1024;
  e.svOffset = svOffset;
  e.evCompTableFlag = 1;
  e.zoom = 100;
  e.frameRateMinTvLimit = -32767;
  SControlProperty& c = p.control;
  c.word72 = 64;
  c.convergenceSpeed = 64;
  c.initialProperEv = 2304;
  c.videoSpeed = 160;
  c.word84 = 64;
  c.rtHdrShortSpeed = 64;
  c.shortVideoSpeed = 160;
  c.word90 = 64;
  c.longSpeed = 64;
  c.longVideoSpeed = 160;
  c.hdrAutoSpeed = 64;
  SMeteringProperty& m = p.metering;
  m.targetLevel = 2271;
  m.baseTargetLevel = 2271;
  m.tables[0] = Table(still);
  m.tables[1] = Table(still);
  m.tables[2] = Table(still);
  m.tables[3] = Table(video);
  m.tables[4] = Table(video);
  m.tables[5] = Table(video);
  m.tables[6] = Table(videoAlt);
  m.tables[7] = Table(zoomClass);
  return p;
}

}  // namespace QvAe::Tuning
