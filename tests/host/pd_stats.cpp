/*
 * Fills byte buffers with synthetic phase-detection input: per-cell conversion tables, and
 * statistics records holding a parabola whose minimum sits at a chosen disparity. The record
 * writers clear their own record first, then store the curve, its nearest whole shift and, for
 * grid windows, the saturation counts. The table writers touch only selected coefficients and the
 * blending bytes, so the rest of the blob keeps its contents.
 */
#include "host/pd_stats.h"

#include <cmath>
#include <cstring>

#include "host/af_host.h"

namespace fakehost {

namespace {

// A 16-bit coefficient at byte `at` of every cell's `stride`-byte entry of
// the table at `offset`.
void PutEveryCell(int32_t* blob, uint32_t offset, uint32_t stride, uint32_t at, int16_t v) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(blob);
  for (uint32_t cell = 0; cell < 117; ++cell) std::memcpy(bytes + offset + stride * cell + at, &v, 2);
}

// A blending byte (hundredths) for every cell.
void PutBlend(int32_t* blob, uint32_t offset, uint8_t v) {
  std::memset(reinterpret_cast<uint8_t*>(blob) + offset, v, 117);
}

}  // namespace

void WritePdConversionTables(int32_t* blob) {
  // Coefficients are in 1/4096 units: 4096 is 1, and the 41 below is about 0.01. The coefficients
  // not written must already be zero for the documented curves to hold.
  PutEveryCell(blob, AfHost::kPafLowFreqOffset, 4, 2, 4096);
  PutEveryCell(blob, AfHost::kPafHighFreqOffset, 8, 2, 4096);
  PutEveryCell(blob, AfHost::kPafHighFreqOffset, 8, 6, 41);
  PutBlend(blob, AfHost::kPafHighBlendOffset, 100);
}

void WriteQcSadTables(int32_t* blob) {
  PutEveryCell(blob, AfHost::kPafSadCoefOffset, 8, 2, 1024);
  PutEveryCell(blob, AfHost::kPafSadCoefOffset, 8, 6, 1);
  PutBlend(blob, AfHost::kPafSadBlendOffset, 100);
}

void WriteMainPdStats(uint8_t* out, double d, uint8_t scale_code, uint32_t amplitude) {
  std::memset(out, 0, 9 * 132);
  // lround takes halves away from zero: d = 0.5 gives shift 5, though shifts 4 and 5 both hold 100
  // at amplitude 400.
  const int k = static_cast<int>(std::lround(4 + d));
  for (int r = 0; r < 9; ++r) {
    uint8_t* rec = out + 132 * r;
    for (int j = 0; j < 9; ++j) {
      const long v = std::lround(amplitude * (j - 4 - d) * (j - 4 - d));
      rec[2 * j] = static_cast<uint8_t>(v & 0xff);
      // Little-endian; bits above 16 are dropped, so a larger value would wrap and break the
      // parabola.
      rec[2 * j + 1] = static_cast<uint8_t>(v >> 8);
    }
    rec[18] = scale_code;
    rec[19] = static_cast<uint8_t>(k);
    rec[40 + 19] = 4;
  }
}

std::vector<uint8_t> MainPdStats(double d, uint8_t scale_code) {
  std::vector<uint8_t> s(9 * 132);
  WriteMainPdStats(s.data(), d, scale_code);
  return s;
}

namespace {

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v & 0xff);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t Parabola(const GridPd& w, int j) { return static_cast<uint32_t>(std::lround(w.a * (j - 4 - w.d) * (j - 4 - w.d))); }

uint8_t NearestShift(double d) { return static_cast<uint8_t>(std::lround(4 + d)); }

}  // namespace

void WriteMipiWindow(uint8_t* buffer, int index, const GridPd& w) {
  // Skips the 4-byte header, which stays untouched; window 2 starts at byte 388.
  uint8_t* rec = buffer + 4 + 192 * index;
  std::memset(rec, 0, 192);
  for (int j = 0; j < 9; ++j) PutU16(rec + 2 * j, Parabola(w, j));
  rec[18] = w.scale_code;
  rec[19] = NearestShift(w.d);
  rec[28 + 19] = 4;
  rec[56 + 19] = 4;
  if (w.band2) {
    for (int j = 0; j < 9; ++j) PutU16(rec + 56 + 2 * j, Parabola(w, j));
    // Replaces the centre index 4 set above, so it must come after it.
    rec[56 + 19] = NearestShift(w.d);
  }
  PutU16(rec + 176, w.saturation);
  PutU16(rec + 178, w.saturation);
}

void WriteQcWindow(uint8_t* records, uint8_t* saturation, int index, const GridPd& w) {
  uint8_t* rec = records + 40 * index;
  std::memset(rec, 0, 40);
  for (int j = 0; j < 9; ++j) {
    const uint32_t v = Parabola(w, j);
    // Values here are 32 bits wide, so the nine fill bytes 0 to 35, right up to the status.
    std::memcpy(rec + 4 * j, &v, 4);
  }
  rec[36] = 1;  // big-endian status value 0x0100: usable
  rec[38] = NearestShift(w.d);
  uint8_t* sat = saturation + 12 * index;
  std::memset(sat, 0, 12);
  PutU16(sat + 8, w.saturation);
  PutU16(sat + 10, w.saturation);
}

}  // namespace fakehost
