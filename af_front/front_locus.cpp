// Front locus tables: lens codes by position index for the CDAF scan (24
// entries) and the rich table (39 entries), built at boot by linear
// interpolation of a position scale between the far code (K = 12) and the near
// code (K = 54), and the lookups between codes and indexes.
#include "front_af.h"

// Builds two tables of lens codes and converts between codes and indexes in both directions. One
// builder serves both tables: it scales entries 10 and up, steps down from entry 10 for the rest,
// then clamps the whole table. In the lookups, kind 1 selects the CDAF table and kind 3 the rich
// one. The tables start as zeros, so until they are built any positive code of those kinds finds
// index 0.
int32_t front_g_cdaf_locus_table[kFrontCdafLocus] = {};
int32_t front_g_rich_locus_table[kFrontRichLocus] = {};

namespace {

// The first value of each scale array belongs to this entry, so scale indexes are table indexes
// minus 10.
constexpr int kFirstScaled = 10;
constexpr int32_t kCdafScale[kFrontCdafLocus - kFirstScaled] = {2,  9,  12, 21,  27,  36,  43,
                                                                54, 68, 84, 110, 138, 187, 227};
constexpr int32_t kRichScale[kFrontRichLocus - kFirstScaled] = {2,  5,  7,  9,  12, 15, 18, 21,  24,  27,
                                                                31, 36, 40, 45, 49, 54, 57, 60,  64,  68,
                                                                72, 78, 84, 91, 100, 110, 123, 138, 159};
// These entries must stay on the scale values 12 and 54: CDAF entry 12 reads scale index 2, and
// rich entry 25 reads scale index 15.
constexpr int kCdafFarEntry = 12, kCdafNearEntry = 17, kRichFarEntry = 14, kRichNearEntry = 25;
// Entries 0 to 16, so the ordinary CDAF range stops just before the near entry.
constexpr int kCdafSearchedEntries = 17;
// Steps below entry 10, from entry 9 down to entry 0.
constexpr int32_t kLowSteps[kFirstScaled] = {3, 3, 3, 3, 3, 4, 4, 4, 5, 5};

// Scaled entries come first because entry 9 is derived from entry 10. Clamping comes last, so that
// the low steps work on unclamped codes.
void BuildTable(int32_t* table, int size, const int32_t* scale, int far_entry, int near_entry) {
  const _FrontCalData cal = front_get_g_cal_data();
  // With the factory flag set, the calibrated codes are replaced by the fixed pair 120 and 300.
  const int32_t far_code = cal.factory_af_flag ? 120 : static_cast<int32_t>(cal.far_code);
  const int32_t near_code = cal.factory_af_flag ? 300 : static_cast<int32_t>(cal.near_code);
  for (int i = kFirstScaled; i < size; ++i) {
    if (i == far_entry) {
      table[i] = far_code;
    } else if (i == near_entry) {
      table[i] = near_code;
    } else {
      // The divisor is 12 - 54. With codes 120 and 300, scale 40 gives 300 + 14 * 180 / -42 = 240
      // before rounding. A scale above 54 extrapolates past the near code.
      const float v = static_cast<float>(near_code) + static_cast<float>(54 - scale[i - kFirstScaled]) *
                                                          static_cast<float>(near_code - far_code) / -42.0f;
      table[i] = afshared::SaturateToInt<int32_t>(static_cast<double>(v) + 0.5);
    }
  }
  // The steps add up to 37, so an entry 10 of 77 gives 74 at entry 9 and 40 at entry 0.
  for (int i = kFirstScaled - 1; i >= 0; --i) table[i] = table[i + 1] - kLowSteps[kFirstScaled - 1 - i];
  for (int i = 0; i < size; ++i) {
    // Clamping can leave equal codes at either end, so the table may stop rising strictly there.
    if (table[i] < 1) table[i] = 0;
    else if (table[i] >= 511) table[i] = 511;
  }
  Front_EmptyPrintf("[LOCUS] MakeCdafLocusTable (%d %d) [%s (line %d)]\n", far_code, near_code, "Front_MakeLocusTable",
                    __LINE__);
}

bool CdafSearchesAll() { return IsFactoryBinary() == 1 || (front_host::CropWidth() == 1988 && front_host::CropHeight() == 1120); }

}  // namespace

int Front_MakeCdafLocusTable() {
  BuildTable(front_g_cdaf_locus_table, kFrontCdafLocus, kCdafScale, kCdafFarEntry, kCdafNearEntry);
  for (int i = 0; i + 3 < kFrontCdafLocus; i += 4)
    Front_EmptyPrintf("[LOCUS] [%2d] %3d %3d %3d %3d\n", i, front_g_cdaf_locus_table[i], front_g_cdaf_locus_table[i + 1],
                      front_g_cdaf_locus_table[i + 2], front_g_cdaf_locus_table[i + 3]);
  return 1;
}

int Front_MakeRichLocusTable() {
  BuildTable(front_g_rich_locus_table, kFrontRichLocus, kRichScale, kRichFarEntry, kRichNearEntry);
  for (int i = 0; i + 4 < kFrontRichLocus; i += 5)
    Front_EmptyPrintf("[LOCUS] [%2d] %3d %3d %3d %3d %3d\n", i, front_g_rich_locus_table[i],
                      front_g_rich_locus_table[i + 1], front_g_rich_locus_table[i + 2], front_g_rich_locus_table[i + 3],
                      front_g_rich_locus_table[i + 4]);
  return 1;
}

int Front_MakeLocusTable() {
  Front_MakeCdafLocusTable();
  Front_MakeRichLocusTable();
  return 1;
}

// Nearest entry to a code (a tie takes the higher index); 0 above every
// searched entry.
int Front_GetEflIndex(int code, int kind) {
  // Tested before the kind, so a non-positive code gives 0 even with an invalid kind.
  if (code <= 0) return 0;
  if (kind < 1 || kind > 3) return -1;
  const int32_t* table;
  int size;
  if (kind == 1) {
    table = front_g_cdaf_locus_table;
    size = CdafSearchesAll() ? kFrontCdafLocus : kCdafSearchedEntries;
  } else if (kind == 3) {
    table = front_g_rich_locus_table;
    size = kFrontRichLocus;
  } else {
    // Kind 2 is accepted but has no table, so it answers 0 rather than -1.
    return 0;
  }
  return Front_NearestLocusIndex(table, size, code);
}

// Expects a table that does not decrease, with at least one entry. Since the lower neighbour must
// be strictly below the code, a run of equal entries is matched at its first one.
int Front_NearestLocusIndex(const int32_t* table, int size, int code) {
  if (table[0] >= code) return 0;
  for (int i = 1; i < size; ++i) {
    if (table[i - 1] < code && table[i] >= code) {
      // Between 120 and 130, code 124 is 4 above and 6 below, so the lower index wins. The 64-bit
      // differences cannot overflow.
      const int64_t below = static_cast<int64_t>(code) - table[i - 1], above = static_cast<int64_t>(table[i]) - code;
      return below < above ? i - 1 : i;
    }
  }
  return 0;
}

// An index past the end is held at the last allowed entry, while a negative index gives 0. Callers
// may therefore step beyond either end of the table.
int Front_GetLensPosFromEflIndex(int index, int kind) {
  if (index < 0 || kind < 1 || kind > 3) return 0;
  if (kind == 3) return front_g_rich_locus_table[index < kFrontRichLocus - 1 ? index : kFrontRichLocus - 1];
  if (kind == 1) {
    // Outside the factory binary, an index of 20 gives the code of entry 16.
    const int top = IsFactoryBinary() == 1 ? kFrontCdafLocus - 1 : kCdafSearchedEntries - 1;
    return front_g_cdaf_locus_table[index < top ? index : top];
  }
  return 0;
}
