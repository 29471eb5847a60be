// Fake camera host for the rear AF library: owns one camera's function and
// reference tables with storage of the right width behind every entry,
// records every callback, and loads the deliverable as a host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "af_types.h"
#include "host/qc_filter_tree.h"

namespace fakehost {

struct Call {
  int slot;
  std::vector<int64_t> args;
  std::string text;  // formatted text of printf-like callbacks
  std::vector<uint8_t> data;  // copy of the record passed (AP window and filter setters)
};

struct TelePdStream {
  uint16_t tele_paf_enable;
  int16_t width;
  int16_t height;
  int16_t element_size;
  uint32_t shift;
};

// Values behind the reference entries, at the widths the library reads.
struct AfHostValues {
  int16_t apex[5];          // entries 1-5: Av, Tv, Sv, Bv, Ev
  uint16_t aperture;        // 6
  uint32_t af_mode;         // 7
  uint16_t lens_position;   // 8
  uint16_t peer_lens_hint;  // 9
  uint16_t af_status;       // 10
  uint16_t face[4];         // 11-14
  uint16_t touch[2];        // 15, 16
  uint32_t crop_height;     // 17
  uint32_t crop_width;      // 18
  uint8_t face_count;       // 19
  uint8_t face_flag;        // 20
  uint32_t movie_caf;       // 21
  uint32_t value22;         // 22
  uint32_t frame_duration_us;  // 23
  uint32_t pd_fps[2];       // 24, 25
  uint32_t qc_flash;        // 26
  float gyro[5];            // 28: x, y, z, then 8 bytes
  uint16_t wide_pd_validity;  // 31
  int32_t tracking_roi[5];  // 33
  uint32_t tracking_flag;   // 34
  uint32_t multi_window;    // 35
  uint32_t face_orientation;  // 36
  uint16_t alt_roi[2];      // 38, 39
  uint16_t zoom_width;      // 40
  uint16_t zoom_height;     // 41
  uint16_t pd_param;        // 42
  uint32_t shooting_mode;   // 43
  TelePdStream tele_pd;     // 44
  alignas(8) uint8_t exif[1024];       // 45
  alignas(8) uint8_t pd_stats[9 * 132];  // 46: main-ROI phase statistics
  alignas(8) uint8_t mipi_stats[4 + 117 * 192];  // 49: Wrn multi-window statistics
  alignas(8) uint8_t hwpd_wide[117 * 40];        // 50: QC wide hardware-PD records
  alignas(8) uint8_t hwpd_tele[117 * 40];        // 51: QC tele hardware-PD records
  int16_t scene_change;     // 62
  uint16_t phase_a[64];     // 63: phase single result (5 u16 used)
  alignas(4) uint8_t phase_b[944];  // 64: phase grid result
  uint32_t pdaf_ev;         // 65
  uint16_t backlit;         // 66
  int16_t pdaf_ratio;       // 67
  uint8_t lls_flag;         // 68
  float object_distance;    // 69
  uint16_t tele_ignore;     // 70
  uint32_t chip_type;       // 72
  alignas(8) uint8_t stats73[4096];    // 73: QC context / Wrn statistics block
  uint8_t tele_state;       // 75
  alignas(8) uint8_t stats76[12288];   // 76: Wrn factory-binary flag (first word) / QC CDAF block
  alignas(8) uint8_t block78[4096];    // 78: Wrn capture intent (first word) / QC AP ROI block
  alignas(8) uint8_t block79[4096];    // 79
  uint8_t wide_state;       // 82
  uint32_t qc_factory_binary;  // 84
  int32_t histogram[512];   // 85: array A (256 counts), then array B
  uint32_t touch_area[3];   // 86-88
  uint32_t qc_capture_intent;  // 90
  uint32_t wrn_flash;       // 92
  alignas(8) uint8_t qc_sat[117 * 12];  // 94: QC saturation counters
  uint32_t ae_done;         // 93
  uint8_t mf_to_af;         // 96
  uint32_t qc_af_complete;  // 97
  uint32_t moon_level;      // 98
};

class AfHost {
 public:
  static constexpr int kSlots = 48;
  static constexpr int kEntries = 99;

  AfHost(int cam, uint32_t chip);
  ~AfHost();
  AfHost(const AfHost&) = delete;
  AfHost& operator=(const AfHost&) = delete;

  void** func() { return func_; }
  void** ref() { return ref_; }
  int cam() const { return cam_; }
  uint32_t chip() const { return v.chip_type; }

  // A calibration record with valid codes (platform units) and a PDAF blob
  // of the given date. The blob describes a full 13 x 9 calibration grid
  // whose tables lie inside the buffer (all coefficients zero).
  void SetCalibration(uint32_t far_code, uint32_t middle, uint32_t near_code, int32_t paf_date = 20190101);
  void SetPafSmallBlob(int32_t date);  // 0 removes it

  // PDAF calibration blobs: the buffer size the library's host contract
  // requires, and the table offsets of the fake blob.
  static constexpr int kPafBlobWords = 8192 / 4;
  static constexpr uint32_t kPafLowFreqOffset = 4000, kPafHighFreqOffset = 4500, kPafHighBlendOffset = 5500,
                            kPafGapOffset = 6200;
  // Fixed positions of the SAD tables in a rear blob (four coefficients and
  // one blending byte per cell).
  static constexpr uint32_t kPafSadCoefOffset = 896, kPafSadBlendOffset = 2784;
  // Writes the grid header words (offsets above, 13 x 9 cells of 34 x 40
  // from (32, 8)) into a blob.
  static void WritePafGrid(int32_t* blob);

  std::vector<Call> CallsTo(int slot) const;
  // Lens codes the library commanded on the platform's lens callback, in
  // order (9-bit: halved on Wrn).
  std::vector<int> LensCommands() const;
  void ClearCalls() { calls.clear(); }

  AfHostValues v{};
  _AfVrlCal cal{};
  int32_t paf_blob[kPafBlobWords]{};
  int32_t paf_small_blob[kPafBlobWords]{};
  float zoom_rate = 1.0f, shift_cal0 = 1.0f, shift_cal1 = 1.0f;
  std::vector<Call> calls;
  // Record array of the QC AP ROI block behind entry 78 (more room than the
  // block announces, so writes past it show).
  static constexpr int kQcRoiRecords = 40;
  _QcApRoiRecord qc_roi_records[kQcRoiRecords]{};
  QcFilterTree qc_filter{};

 private:
  void Record(int slot, std::vector<int64_t> args, std::string text = {});
  template <int Cam> friend struct Trampolines;
  int cam_;
  void* func_[kSlots]{};
  void* ref_[kEntries + 1]{};
};

// The deliverable's entries, resolved with dlsym as a host would.
struct AfLibrary {
  AfLibrary();  // loads $QV_LIB_DIR/J4_REAR_N47WU_libQvAf.so
  ~AfLibrary();
  void* handle = nullptr;
  int (*AfTableLink)(void**, void**, int) = nullptr;
  int (*BootingInit)(int) = nullptr;
  int (*CheckBootingInitDone)() = nullptr;
  void (*AlgorithmInit)(int) = nullptr;
  void (*ExecuteMain)(int) = nullptr;
  void (*ExecuteMainMipi)(int) = nullptr;
  void (*ExecuteMainCorr)(int) = nullptr;
  void (*AlgorithmDeinit)(int) = nullptr;
  void (*MoveDefaultPosition)(int) = nullptr;
  void (*ManualMove)(int, int) = nullptr;
  uint32_t (*GetAfVersion)() = nullptr;
  int (*GenerateTuningBinFile)(const char*, int) = nullptr;
  void* Symbol(const char* name) const;
};

std::string LibraryDir();

// Whether a camera was linked through AfLibrary earlier in this process. A
// camera stays linked for the load: a freed host's tables pass to a host kept
// for the load, so a case about an unlinked camera holds only before that.
bool LinkedInThisLoad(int cam);

}  // namespace fakehost
