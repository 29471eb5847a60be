// Small records the rear and the front AE libraries share with the host:
// little-endian, pointers 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "host records carry 64-bit pointers");

// Table of s16 values held elsewhere.
struct SS16Table {
  uint16_t count;
  uint8_t unused[6];
  const int16_t* data;
};
static_assert(sizeof(SS16Table) == 16);
static_assert(offsetof(SS16Table, data) == 8);

// A face or touch box in the host's frame coordinates; absent when valid is 0
// or the box is empty.
struct SSubjectInfo {
  uint16_t x0, y0, x1, y1;
  uint16_t frameWidth, frameHeight;
  int32_t valid;
};
static_assert(sizeof(SSubjectInfo) == 16);
static_assert(offsetof(SSubjectInfo, frameWidth) == 8);
static_assert(offsetof(SSubjectInfo, valid) == 12);

// EV-program records of a scene in the configuration data.
struct SEvpSceneHeader {
  uint16_t length;  // u16 units, itself included
  uint16_t avHysteresis;
  uint16_t header2, header3;
};
static_assert(sizeof(SEvpSceneHeader) == 8);

struct SEvpTableHeader {
  uint16_t count;
  int16_t params[7];
};
static_assert(sizeof(SEvpTableHeader) == 16);

struct SEvpPoint {
  int16_t av, tv, sv, zero;
};
static_assert(sizeof(SEvpPoint) == 8);

// One real-time HDR exposure inside the exposure factors.
struct SRtHdrExposure {
  int16_t av, tv, sv;
  int16_t svCapped;  // Sv capped at 1792
  int16_t sensorSv;  // 1024, or Sv - 768 above 1792
  int16_t ev, targetEv, bv, properEv;
};
static_assert(sizeof(SRtHdrExposure) == 18);

// 16 x 16 grids of 12-bit block means, index row x 16 + column.
struct SInternalStats {
  uint16_t y[256];
  uint16_t r[256];
  uint16_t g[256];
  uint16_t b[256];
};
static_assert(sizeof(SInternalStats) == 2048);

namespace QvAe {

// The points of one EV program of the selected scene, loaded for use; the
// libraries' CEvProgram adds the operations on them.
struct SEvProgramData {
  static constexpr int kMaxPoints = 20;
  static constexpr int kTables = 7;

  uint32_t m_index;
  SEvpSceneHeader m_sceneHeader;
  SEvpTableHeader m_tableHeader;
  SEvpPoint m_points[kMaxPoints];
  const SEvpSceneHeader* m_pSceneHeader;
  const uint16_t* m_pTables[kTables];
};
static_assert(sizeof(SEvProgramData) == 256);
static_assert(offsetof(SEvProgramData, m_pSceneHeader) == 192);

}  // namespace QvAe
