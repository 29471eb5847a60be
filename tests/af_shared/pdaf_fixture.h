// Test fixtures of the PDAF processing of both AF libraries: a calibration
// blob builder, statistics records with V-shaped curves of a chosen
// disparity (main-window, MIPI and hardware-PD records) and ROI tuning
// blocks the tests fill.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "pdaf_core/pdaf_records.h"

namespace pdaftest {

// Table positions the builder uses (the fixed SAD tables sit at 896 and 2784).
inline constexpr uint32_t kLowOffset = 100, kHighOffset = 3000, kBlendHighOffset = 4000, kGapOffset = 4200;

// Blob value of table `table`, blob cell `cell`, coefficient `i`.
inline int16_t CellValue(int table, uint32_t cell, uint32_t i) {
  return static_cast<int16_t>(1000 * table + 8 * cell + i);
}

// Calibration blob: header words, the seven tables filled with CellValue
// (blending tables with the cell number), divisor 1.
struct BlobBuilder {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(8192);
  uint32_t nx = 13, ny = 9;

  void U32(uint32_t word, uint32_t v) { std::memcpy(&bytes[4 * word], &v, 4); }
  void S16(uint32_t byte, int16_t v) { std::memcpy(&bytes[byte], &v, 2); }

  BlobBuilder(uint32_t date, uint32_t gap_sad_offset, uint32_t cols = 13, uint32_t rows = 9, bool pan_cal = true)
      : nx(cols), ny(rows) {
    U32(0, date);
    U32(1, 7u | (pan_cal ? 1u << 24 : 0u));
    U32(2, 0x1234);
    U32(6, 1);  // Bin1Number
    U32(7, 100);
    U32(8, kGapOffset << 16 | kLowOffset);
    U32(9, kHighOffset << 16 | kBlendHighOffset);
    U32(10, 32u << 16 | 8u);
    U32(11, 34u << 16 | 40u);
    U32(12, rows << 16 | cols);
    U32(14, 504u << 16 | 378u);
    const uint32_t cells = std::min(cols * rows, 117u);
    for (uint32_t c = 0; c < cells; ++c) {
      for (uint32_t i = 0; i < 2; ++i) S16(kLowOffset + 2 * (2 * c + i), CellValue(0, c, i));
      for (uint32_t i = 0; i < 4; ++i) S16(896 + 2 * (4 * c + i), CellValue(1, c, i));
      for (uint32_t i = 0; i < 4; ++i) S16(kHighOffset + 2 * (4 * c + i), CellValue(2, c, i));
      bytes[kBlendHighOffset + c] = static_cast<uint8_t>(c);
      bytes[2784 + c] = static_cast<uint8_t>(c + 1);
      S16(kGapOffset + 2 * c, CellValue(3, c, 0));
      S16(gap_sad_offset + 2 * c, CellValue(4, c, 0));
    }
  }
};

// Nine correlation values of a V around shift `center` (0..8) with slope
// `slope` and floor `floor`.
inline void VCurve(uint32_t* out, int center, uint32_t slope = 100, uint32_t floor = 300) {
  for (int j = 0; j < 9; ++j) out[j] = floor + slope * static_cast<uint32_t>(std::abs(j - center));
}

// One 20-byte band record: the curve as u16, shift byte, minimum-index byte.
inline void BandRecord(uint8_t* rec, const uint32_t* curve, uint8_t min_index, uint8_t shift = 0) {
  for (int j = 0; j < 9; ++j) {
    rec[2 * j] = static_cast<uint8_t>(curve[j]);
    rec[2 * j + 1] = static_cast<uint8_t>(curve[j] >> 8);
  }
  rec[18] = shift;
  rec[19] = min_index;
}

// Main-window statistics: nine records (132 bytes, or a sparse sensor's 72)
// with V curves at `center` in bands 0 and 2.
inline std::vector<uint8_t> MainStats(int center, uint8_t min_index_byte, uint32_t record_bytes = 132) {
  std::vector<uint8_t> s(9 * record_bytes);
  uint32_t c[9];
  VCurve(c, center);
  for (uint32_t k = 0; k < 9; ++k) {
    BandRecord(&s[record_bytes * k], c, min_index_byte);
    BandRecord(&s[record_bytes * k + 40], c, min_index_byte);
  }
  return s;
}

// MIPI statistics of `windows` windows: a 4-byte header and 192-byte records.
inline std::vector<uint8_t> MipiStats(int windows, int center, uint8_t min_index_byte) {
  std::vector<uint8_t> s(4 + 192 * windows);
  uint32_t c[9];
  VCurve(c, center);
  for (int w = 0; w < windows; ++w)
    for (int b : {0, 28, 56}) BandRecord(&s[4 + 192 * w + b], c, min_index_byte);
  return s;
}

// Hardware-PD statistics: 40-byte records, nine u32 of the second curve, the
// flag bytes (36 second flag, 37 first flag) and the minimum index at 38.
inline std::vector<uint8_t> QcStats(int windows, int center, uint8_t first_flag, uint8_t second_flag,
                                    uint8_t min_index_byte) {
  std::vector<uint8_t> s(40 * windows);
  uint32_t c[9];
  VCurve(c, center);
  for (int w = 0; w < windows; ++w) {
    std::memcpy(&s[40 * w], c, 36);
    s[40 * w + 36] = second_flag;
    s[40 * w + 37] = first_flag;
    s[40 * w + 38] = min_index_byte;
  }
  return s;
}

// ROI tuning of a busy frame: the two-frame band (from gain 1, over a gain
// span of 4) and the Kalman filter (span 4) on, goal limit 10, residue
// limit 500, disparity difference limit 0.5.
inline _sPafTuneRoi BusyFrameTuning() {
  _sPafTuneRoi t{};
  t.word[pdafcore::kMultiFrameEnable] = 1;
  t.word[pdafcore::kTwoFrameGainStart] = 100;
  t.word[pdafcore::kTwoFrameGainSpan] = 400;
  t.word[pdafcore::kKalmanEnable] = 1;
  t.word[pdafcore::kKalmanSpan] = 4;
  t.word[pdafcore::kGoalLimit0] = 10;
  t.word[pdafcore::kResidueLimit] = 500;
  t.word[pdafcore::kDispDiffLimit] = 500;
  return t;
}

}  // namespace pdaftest
