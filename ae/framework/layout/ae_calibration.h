// Module calibration block of the three rear modules, as the host passes it:
// per sensor two flat-field records with the sensor's timing values, the
// exposure used and the channel levels read. Read only; the bytes outside
// the six records are not used.
#pragma once

#include <cstddef>
#include <cstdint>

// One flat-field record (24 bytes, little-endian 16-bit words).
struct SAeCalRecord {
  uint16_t timing[5];   // +0 .. +8 sensor timing values (exposure-time function)
  int16_t timingShift;  // +10 timing shift (super-wide only, 0..2)
  uint16_t expA;        // +12 exposure value a
  uint16_t expB;        // +14 exposure value b
  int16_t level[4];     // +16 .. +22 channel levels; +18 and +20 are averaged
};
static_assert(sizeof(SAeCalRecord) == 24);
static_assert(offsetof(SAeCalRecord, timingShift) == 10);
static_assert(offsetof(SAeCalRecord, expA) == 12);
static_assert(offsetof(SAeCalRecord, expB) == 14);
static_assert(offsetof(SAeCalRecord, level) == 16);

// Byte offsets of a sensor's two records from the start of the block.
struct SAeCalRecordPair {
  uint32_t first;
  uint32_t second;
};
inline constexpr SAeCalRecordPair kCalWideRecords = {24, 194};
inline constexpr SAeCalRecordPair kCalTeleRecords = {58, 262};
inline constexpr SAeCalRecordPair kCalSuperWideRecords = {160, 228};
