// Locus tables: per camera, the lens code that focuses each object-distance
// slot, built at boot from the cooked calibration.
#include <cmath>
#include <cstdlib>

#include "af_internal.h"

// Turns two calibrated lens codes per camera into three slot-to-code tables, then converts between
// codes, slots and distances. MakeLocusTable fills the arrays through BuildTable and has to run
// before the lookups, because the arrays start as zeros. GetEflIndex and GetLensPosFromEflIndex
// read them through View, which maps table numbers 1, 2 and 3 to an array and its length. Stored
// codes stay within 0 to 511.
int32_t g_cdaf_locus_table[kAfCameraCount][kCdafLocusSlots];
int32_t g_hcaf_locus_table[kAfCameraCount][kCdafLocusSlots];
int32_t g_rich_locus_table[kAfCameraCount][kRichLocusSlots];
int32_t g_cdaf_tele_efl_max = kCdafLocusSlots - 1;
int32_t g_hcaf_tele_efl_max = kCdafLocusSlots - 1;
int32_t g_rich_tele_efl_max = kRichLocusSlots - 1;

// Indexed by slot, in centimetres, falling towards the near end; a 0 marks a slot without a
// distance, as in slots 0 to 15.
const int32_t g_hcaf_real_distance_table[kCdafLocusSlots] = {
    0,    0,    0,    0,   0,   0,   0,   0,  0,  0,  0,  0,  0,  0,  0,  0,  2000, 1500, 1200, 1000, 500, 250, 160, 120,
    94,   80,   70,   60,  50,  40,  34,  30, 26, 23, 20, 18, 16, 14, 13, 12, 11,   10,   9,    8,    7,   6,   5};

namespace {

// Lens travel per slot in a unit common to the camera (slots 0-19 are 0).
const uint16_t kCdafReference[kAfCameraCount][kCdafLocusSlots] = {
    {0,  0,  0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   6,   12,  19,  24,
     31, 37, 42, 49, 59, 74, 87,  99,  114, 130, 150, 167, 188, 216, 234, 254, 278, 308, 344, 390, 451, 533, 653},
    {0,  0,  0,  0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   10,  20,  34,  42,
     54, 64, 73, 86, 103, 129, 152, 173, 200, 227, 263, 293, 332, 382, 413, 449, 493, 546, 612, 696, 806, 959, 1182},
};
// Same travel units as kCdafReference but on a finer slot scale, so slot numbers are not
// interchangeable: for camera 0, travel 59 is slot 28 there and slot 30 here.
const uint16_t kRichReference[kAfCameraCount][kRichLocusSlots] = {
    {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
     6,   12,  15,  19,  24,  31,  37,  42,  49,  53,  59,  66,  74,  85,  99,  110, 124, 136, 150, 158,
     167, 177, 188, 201, 216, 234, 254, 278, 308, 325, 344, 366, 390, 418, 451, 489, 533, 587, 653},
    {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
     10,  20,  25,  34,  42,  54,  64,  73,  86,  93,  103, 114, 129, 148, 173, 193, 218, 238, 263, 277,
     293, 311, 332, 355, 382, 412, 449, 493, 546, 577, 612, 651, 696, 747, 806, 876, 959, 1059, 1182},
};

// Slots a and b take their codes from the calibration, the others from 20 up follow the line
// through them, and lower slots step down from slot 20. That order matters: slot 20 seeds the
// lower ones, and the clamp comes last.
void BuildTable(int cam, int32_t* table, const uint16_t* ref, int slots) {
  const _CalData cal = get_g_cal_data(cam);
  const int a = cam == 0 ? 24 : 22, b = cam == 0 ? 41 : 29, step = cam == 0 ? 3 : 5;
  if (cal.factory_af_flag == 1) {
    table[a] = 120;
    table[b] = 300;
  } else {
    table[a] = static_cast<int32_t>(cal.far_code);
    table[b] = static_cast<int32_t>(cam == 0 ? cal.near_code : cal.middle);
  }
  // One line through both anchors, in single precision; the rounding half in double.
  const float span = static_cast<float>(table[b] - table[a]);
  const float ref_span = static_cast<float>(ref[b] - ref[a]);
  for (int i = 20; i < slots; ++i) {
    if (i == a || i == b) continue;
    // With anchors 120 and 300 in camera 0's CDAF table, span is 180 and ref_span is 308 - 31 =
    // 277. Slot 20 becomes 300 - 302 * 180 / 277, about 103.8, stored as 104; slot 46 becomes 524
    // and is later cut to 511.
    float offset = static_cast<float>(ref[b] - ref[i]) * span / ref_span;
    float v = static_cast<float>(table[b]) - offset;
    table[i] = static_cast<int32_t>(std::trunc(static_cast<double>(v) + 0.5));
  }
  for (int i = 19; i >= 0; --i) {
    // Gaps widen towards slot 0: with step 3 they are 3, 4, 5 and then 6 codes, so 104 in slot 20
    // leaves 101 in slot 19 and 29 in slot 0.
    int extra = i >= 8 ? 0 : (i >= 5 ? 1 : (i >= 2 ? 2 : 3));
    table[i] = table[i + 1] - step - extra;
  }
  for (int i = 0; i < slots; ++i) {
    if (table[i] < 1) table[i] = 0;
    else if (table[i] >= 511) table[i] = 511;
  }
}

struct TableView {
  const int32_t* data;
  int slots;
};

bool View(int cam, int table, TableView* out) {
  if (cam != 0 && cam != 1) return false;
  switch (table) {
    case 1: *out = {g_cdaf_locus_table[cam], kCdafLocusSlots}; return true;
    case 2: *out = {g_hcaf_locus_table[cam], kCdafLocusSlots}; return true;
    case 3: *out = {g_rich_locus_table[cam], kRichLocusSlots}; return true;
    default: return false;
  }
}

}  // namespace

int MakeCdafLocusTable(int cam) {
  if (cam == 0 || cam == 1) BuildTable(cam, g_cdaf_locus_table[cam], kCdafReference[cam], kCdafLocusSlots);
  return 1;
}

int MakeHcafLocusTable(int cam) {
  if (cam == 0 || cam == 1) BuildTable(cam, g_hcaf_locus_table[cam], kCdafReference[cam], kCdafLocusSlots);
  return 1;
}

int MakeRichLocusTable(int cam) {
  if (cam == 0 || cam == 1) BuildTable(cam, g_rich_locus_table[cam], kRichReference[cam], kRichLocusSlots);
  return 1;
}

int MakeLocusTable(int cam) {
  MakeCdafLocusTable(cam);
  MakeHcafLocusTable(cam);
  MakeRichLocusTable(cam);
  return 1;
}

// Picks the closer of the first slot whose code reaches lens_code and the slot below it; a tie
// goes to the upper one. Between codes 101 and 104, 102 gives the lower slot and 103 the upper.
int GetEflIndex(int cam, int lens_code, int table) {
  TableView t;
  if (lens_code < 1 || !View(cam, table, &t)) return 0;
  if (t.data[0] >= lens_code) return 0;
  for (int i = 1; i < t.slots; ++i) {
    if (t.data[i] >= lens_code) {
      return std::abs(lens_code - t.data[i - 1]) < std::abs(t.data[i] - lens_code) ? i - 1 : i;
    }
  }
  // Past the last slot's code the nearest slot is the last one. Slot 0 would
  // be the far end: callers compare slots as distances and would move a
  // macro-end aim to infinity.
  return t.slots - 1;
}

// A result of 0 can mean a bad argument or a stored code of 0; a slot past the end is cut to the
// last one.
int GetLensPosFromEflIndex(int cam, int slot, int table) {
  TableView t;
  if (slot < 0 || !View(cam, table, &t)) return 0;
  if (slot > t.slots - 1) slot = t.slots - 1;
  return t.data[slot];
}

// Camera and table are ignored. 300 cm lies between 500 in slot 20 and 250 in slot 21 and gives
// 21, the closer; above 2000 cm the result is 0.
int GetEflIndexOfRealDistance(int, int distance_cm, int) {
  if (distance_cm < 1) return 0;
  const int32_t* T = g_hcaf_real_distance_table;
  for (int i = 0; i < kCdafLocusSlots - 1; ++i) {
    if (T[i] != 0 && T[i] >= distance_cm && T[i + 1] < distance_cm && T[i + 1] != 0)
      return std::abs(T[i] - distance_cm) < std::abs(distance_cm - T[i + 1]) ? i : i + 1;
  }
  return 0;
}
