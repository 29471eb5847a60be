// Synthetic phase-detection data of the fake host: a calibration whose cells
// convert disparity to defocus linearly, and main-window statistics of a
// chosen disparity.
#pragma once

#include <cstdint>
#include <vector>

namespace fakehost {

// Writes into a blob (laid out by AfHost::WritePafGrid) the tables of every
// cell: low-frequency pair (0, 1), so band 0's defocus is trunc(100 d) for a
// disparity d; high-frequency cubic (0, 1, 0, 0.01) with blending 1.0, usable
// and giving band-2 limits of +-70 (wide) or +-400 (tele) codes.
void WritePdConversionTables(int32_t* blob);
// Adds the SAD tables the Qualcomm chain converts its records with: the cubic
// (0, 0.25, 0, 1/4096) with blending 1.0, so a window of disparity d
// (reported x 4) has the defocus trunc(100 (d + d^3 / 64)), about
// trunc(100 d) like band 0.
void WriteQcSadTables(int32_t* blob);

// Main-window statistics (nine 132-byte records): band 0 of every ROI is the
// parabola 400 (j - 4 - d)^2 at shifts j = 0..8 (integer for d in steps of
// 0.05) with its minimum index at the nearest shift and the given scale code;
// band 2 is flat zero (unreliable). A parabola gives the sub-shift disparity
// d exactly and neighbour differences summing to 800 per ROI.
std::vector<uint8_t> MainPdStats(double d, uint8_t scale_code);
// The same records written into the host's 1188-byte buffer (no allocation);
// `amplitude` replaces the parabola's 400 (up to 2000 for |d| <= 1.5 keeps
// every value in 16 bits), which scales each ROI's signal alike.
void WriteMainPdStats(uint8_t* out, double d, uint8_t scale_code, uint32_t amplitude = 400);

// One grid window of the multi-window statistics: band 0 (Wrn) or the
// hardware correlation (QC) is the parabola a (j - 4 - d)^2, band 2 flat
// zero unless `band2` (Wrn) gives it the same curve, which makes the window
// usable on both bands (PafMode 2); `saturation` is the band-2 saturation
// count of the window.
struct GridPd {
  double d;
  uint32_t a;
  uint16_t saturation;
  uint8_t scale_code = 0;  // Wrn band 0 only
  bool band2 = false;
};
// Wrn MIPI buffer (4-byte header, 192 bytes per window): window `index`.
void WriteMipiWindow(uint8_t* buffer, int index, const GridPd& w);
// QC hardware-PD record (40 bytes per window, usable status) and the
// window's 12-byte saturation counters.
void WriteQcWindow(uint8_t* records, uint8_t* saturation, int index, const GridPd& w);

}  // namespace fakehost
