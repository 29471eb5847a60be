// Fake camera host for the front AF library: owns the function table (43
// slots) and reference table (91 entries) of one chip type with storage of the
// right width behind every entry the library reads, records every callback,
// and loads the deliverable as a host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front_types.h"
#include "host/qc_filter_tree.h"

namespace fakehost {

struct FrontCall {
  int slot;
  std::vector<int64_t> args;
  std::vector<uint8_t> bytes;  // the block handed over, copied at the call (register blocks)
};

// Values behind the reference entries, at the widths the library reads.
struct FrontHostValues {
  int16_t apex[5];           // 1-5: Av, Tv, Sv, Bv, Ev
  int16_t aperture;          // 6
  uint32_t af_mode;          // 7
  uint16_t lens_position;    // 8
  uint16_t af_status;        // 10
  uint16_t face[4];          // 11-14
  uint16_t touch[2];         // 15, 16
  uint32_t crop_height;      // 17
  uint32_t crop_width;       // 18
  uint8_t face_count;        // 19
  uint8_t face_flag;         // 20
  uint32_t af_mode_change;   // 21
  uint32_t word22;           // 22
  uint32_t frame_time_us;    // 23
  uint32_t qc_flash;         // 24
  struct {
    float x, y, z;
    uint64_t fourth;
  } gyro;                    // 26
  uint16_t paf_stats_valid;  // 29
  uint8_t tracking_roi[24];  // 31
  uint32_t tracking_flag;    // 32
  uint32_t face_orientation;  // 34
  uint16_t zoom_crop_width;   // 38
  uint16_t zoom_crop_height;  // 39
  uint16_t movie_pd_flag;     // 40
  uint32_t shooting_mode;     // 41
  uint32_t pd_orientation;    // 42
  alignas(8) uint8_t exif[1024];  // 44 (the library's block is 898 bytes)
  alignas(8) uint8_t spi_stats[1188];   // 45: main-window PD statistics
  alignas(8) uint8_t mipi[40960];       // 48: MIPI PD statistics
  alignas(8) uint8_t hwpd[77 * 40];     // 49: QC hardware PD statistics
  alignas(8) uint16_t phase_result[8];  // 60: single phase result
  alignas(8) uint8_t phase_multi_result[624];  // 61: grid phase result
  uint16_t scene_change;      // 59
  uint32_t hdr_mode;          // 62
  uint16_t backlit;           // 63
  int16_t exposure_ratio;     // 64
  uint8_t lls_flag;           // 65
  float object_distance;      // 66
  uint32_t chip_type;         // 69
  alignas(8) uint8_t context70[256];  // 70: QC context / Wrn CDAF statistics
  alignas(8) uint8_t block73[8192];   // 73: Wrn factory flag (first word) / QC statistics
  alignas(8) uint8_t hwpd_aux[77 * 12];  // 89: QC statistics block (saturation counters)
  uint32_t qc_factory_flag;   // 81
  uint32_t touch_area[3];     // 83-85
  uint32_t wrn_flash;         // 87
  uint32_t ae_done;           // 88
  uint8_t its_test;           // 90
};

class FrontAfHost {
 public:
  static constexpr int kSlots = 43;
  static constexpr int kEntries = 91;

  explicit FrontAfHost(uint32_t chip);
  ~FrontAfHost();
  FrontAfHost(const FrontAfHost&) = delete;
  FrontAfHost& operator=(const FrontAfHost&) = delete;

  void** func() { return func_; }
  void** ref() { return ref_; }

  // Calibration codes in platform units and the PAF blob's date.
  void SetCalibration(uint32_t far_code, uint32_t near_code, int32_t paf_date = 20190101);
  const _FrontAfExifInfo& Exif() const { return *reinterpret_cast<const _FrontAfExifInfo*>(v.exif); }
  std::vector<FrontCall> CallsTo(int slot) const;
  // The 9-bit lens codes commanded by the calls from index `first` on (the
  // Wrn move through slot 0 in 10-bit units, the QC move through slot 1).
  std::vector<int> LensCommandsSince(size_t first) const;
  // Swaps every recording callback for one that records nothing (the
  // recording allocates), keeping the allocation hooks.
  void StopRecording();
  void Record(int slot, std::vector<int64_t> args, std::vector<uint8_t> bytes = {}) {
    calls.push_back({slot, std::move(args), std::move(bytes)});
  }

  FrontHostValues v{};
  _AfVrlCal cal{};
  int32_t paf_blob[2048]{};
  _QcFilterBlockSet qc_filter_set{};  // 76 (QC): the AP filter block tree
  QcFilterTree qc_filter{};
  std::vector<FrontCall> calls;
  int allocations = 0;
  int fail_allocation_at = 0;  // the n-th call of the Wrn allocation hook returns null (0: none)

 private:
  void* func_[kSlots]{};
  void* ref_[kEntries]{};
};

// The deliverable's eleven entries, resolved with dlsym as a host would.
struct FrontAfLibrary {
  FrontAfLibrary();  // loads $QV_LIB_DIR/J4_FRONT_B58ZE_libQvAfFront.so
  void* handle = nullptr;
  int (*AfTableLink)(void**, void**) = nullptr;
  int (*BootingInit)() = nullptr;
  void (*AlgorithmInit)() = nullptr;
  void (*ExecuteMain)() = nullptr;
  void (*ExecuteMainMipi)() = nullptr;
  void (*ExecuteMainCorr)() = nullptr;
  void (*AlgorithmDeinit)() = nullptr;
  uint32_t (*GetAfVersion)() = nullptr;
  void (*MoveDefaultPosition)() = nullptr;
  void (*ManualMove)(int) = nullptr;
  int (*GenerateTuningBinFile)(const char*) = nullptr;
};

// Whether FrontAfLibrary linked tables, booted, or ran the algorithm init
// earlier in this process. Nothing unlinks the tables, a failed boot keeps
// the last good boot's calibration, and the AF-filter start-up (the AP
// filter, then three waiting frames) comes with the first algorithm init of
// a load only.
bool FrontLinkedInThisLoad();
bool FrontBootedInThisLoad();
bool FrontInitRanInThisLoad();

}  // namespace fakehost

#include "host/af_scene.h"

namespace fakehost {

// A focus scene for the fake front host: each frame the contrast statistics
// follow a focus-value curve over the lens code the library last wrote
// (entry 8, halved on Wrn), into the Wrn record at entry 70 (main and sub FV
// at bytes 24 and 40) or the QC record at entry 73 (16 window FVs from byte
// 6744, each a sixteenth of the value the library sums).
class FrontAfScene {
 public:
  FrontAfScene(FrontAfHost& host, FvCurveSpec curve) : host_(host), curve_(curve) {}
  int LensCode() const { return host_.v.chip_type == 0 ? host_.v.lens_position / 2 : host_.v.lens_position; }
  void SetCurve(FvCurveSpec curve) { curve_ = curve; }
  // Phase statistics too: the main-window records (entry 45) of the
  // disparity that puts the PD goal at `code` (the blob's cells convert
  // disparity d to a defocus of 100 d; the goal is the lens minus it), with
  // the PD statistics valid. A negative code stops them.
  void SetPdGoal(int code);
  // Parabola amplitude of the records (400: the band-0 signal the front
  // centre ROI weighs as reliability 14; 2000: 70).
  void SetPdAmplitude(uint32_t a) { pd_amplitude_ = a; }
  void Update();

 private:
  FrontAfHost& host_;
  FvCurveSpec curve_;
  int pd_goal_ = -1;
  uint32_t pd_amplitude_ = 400;
  uint64_t noise_state_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace fakehost
