/*
 * Plays the camera platform towards the front AF library: it fills one chip type's function and
 * reference tables and records the calls the library makes back. The constructor registers the
 * host in g_front_host, where the callbacks find it, and tests read the outcome through calls,
 * CallsTo and LensCommandsSince. FrontAfLibrary resolves the deliverable's entries and wraps link,
 * boot and init to note that they ran. FrontAfScene closes the loop by deriving the next
 * statistics from the lens code the library last wrote.
 */
#include "host/front_af_host.h"

#include "host/af_host.h"
#include "host/pd_stats.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fakehost {

std::string LibraryDir();

namespace {
// The callbacks are handed no host pointer, so they look it up here. The host built last receives
// the calls; while this is null, calls go unrecorded but the callbacks still return their usual
// results.
FrontAfHost* g_front_host = nullptr;

void Rec(int slot, std::vector<int64_t> a, std::vector<uint8_t> bytes = {}) {
  if (g_front_host) g_front_host->Record(slot, std::move(a), std::move(bytes));
}
// Bytes of the register block a slot receives (0: the block is not copied).
size_t BlockBytes(int slot) {
  // The same slot number names different blocks on the two chips: slot 14 is 12 bytes in the Wrn
  // table but 10 in the QC one. Without a registered host the Wrn sizes apply.
  const bool qc = g_front_host && g_front_host->v.chip_type == 1;
  if (qc) {
    switch (slot) {
      case 12: return 12;  // K8 main windows
      case 13: return 16;  // K8 sub windows
      case 14: return 10;  // WDR
      case 20: return 58;  // PAF setting
      default: return 0;
    }
  }
  switch (slot) {
    case 10: return 320;                    // AP filter record
    case 14: case 17: return 12;            // K8 main windows
    case 16: case 19: return 16;            // K8 sub windows
    case 21: return 58;                     // PAF setting
    case 22: case 23: case 24: return 142;  // PAF filter
    case 29: return 10;                     // WDR
    default: return 0;
  }
}
std::vector<uint8_t> Copy(const void* p, size_t n) {
  if (!p || n == 0) return {};
  const auto* b = static_cast<const uint8_t*>(p);
  return {b, b + n};
}
void WrnLens(int code) { Rec(0, {code}); }
void QcLens(void* ctx, int code) { Rec(1, {reinterpret_cast<int64_t>(ctx), code}); }
int PdafLog(const char*, ...) {
  Rec(2, {});
  return 0;
}
// A callback is not told which slot it was called through, so the number is built into a separate
// instantiation per slot.
template <int Slot>
void NoArgs() {
  Rec(Slot, {});
}
template <int Slot>
int TwoPointers(void* a, void* b) {
  // The second pointer is the register block, copied during the call so that the record does not
  // depend on the library leaving its memory unchanged. The first is kept as an address only.
  // Slots whose BlockBytes is 0, such as 8 and 9 on QC, record no bytes.
  Rec(Slot, {reinterpret_cast<int64_t>(a), reinterpret_cast<int64_t>(b)}, Copy(b, BlockBytes(Slot)));
  return 1;
}
template <int Slot>
int OnePointer(void* a) {
  Rec(Slot, {reinterpret_cast<int64_t>(a)}, Copy(a, BlockBytes(Slot)));
  return 1;
}
// Wrn AP windows: the first window and the count; the host reads 12-byte slots.
int WrnApWindows(const uint16_t* first, uint16_t count) {
  // The count is in windows, not bytes: 3 windows copy 36 bytes, all of which must be readable
  // from the first pointer on.
  Rec(9, {reinterpret_cast<int64_t>(first), count}, Copy(first, size_t{12} * count));
  return 1;
}
// Blocks are not cleared, as a host's allocator need not clear them.
// Records the size and the block handed out.
// Receivers that record nothing, for frames that must not allocate.
void QuietWrnLens(int) {}
void QuietQcLens(void*, int) {}
int QuietLog(const char*, ...) { return 0; }
void QuietNoArgs() {}
int QuietTwoPointers(void*, void*) { return 1; }
int QuietOnePointer(void*) { return 1; }
int QuietWrnApWindows(const uint16_t*, uint16_t) { return 1; }

void* Alloc(uint32_t size) {
  void* p = nullptr;
  // The counter is raised before the comparison, so calls count from 1 and a setting of 0 matches
  // none. With 2, the first call gets a block and the second returns null, recorded as address 0.
  if (!g_front_host || ++g_front_host->allocations != g_front_host->fail_allocation_at) {
    p = std::malloc(size);
    // The non-zero fill exposes library code that relies on fresh memory being zero.
    if (p) std::memset(p, 0xA5, size);
  }
  Rec(40, {size, reinterpret_cast<int64_t>(p)});
  return p;
}
void Free(void* p) {
  Rec(41, {reinterpret_cast<int64_t>(p)});
  std::free(p);
}
template <class F>
void* Fn(F f) {
  return reinterpret_cast<void*>(f);
}
}  // namespace

// The tables hold addresses inside this object, which is why it cannot be copied and must outlive
// the library's use of them.
FrontAfHost::FrontAfHost(uint32_t chip) {
  g_front_host = this;
  v.chip_type = chip;
  v.crop_width = 4000;
  v.crop_height = 3000;
  v.frame_time_us = 33333;
  // Entries point to host values; entries the library never reads stay null.
  void** r = ref_;
  r[0] = &cal;
  for (int i = 0; i < 5; ++i) r[1 + i] = &v.apex[i];
  r[6] = &v.aperture;
  r[7] = &v.af_mode;
  r[8] = &v.lens_position;
  r[10] = &v.af_status;
  for (int i = 0; i < 4; ++i) r[11 + i] = &v.face[i];
  r[15] = &v.touch[0];
  r[16] = &v.touch[1];
  r[17] = &v.crop_height;
  r[18] = &v.crop_width;
  r[19] = &v.face_count;
  r[20] = &v.face_flag;
  r[21] = &v.af_mode_change;
  r[22] = &v.word22;
  r[23] = &v.frame_time_us;
  r[24] = &v.qc_flash;
  r[26] = &v.gyro;
  r[29] = &v.paf_stats_valid;
  r[31] = v.tracking_roi;
  r[32] = &v.tracking_flag;
  r[34] = &v.face_orientation;
  r[38] = &v.zoom_crop_width;
  r[39] = &v.zoom_crop_height;
  r[40] = &v.movie_pd_flag;
  r[41] = &v.shooting_mode;
  r[42] = &v.pd_orientation;
  r[44] = v.exif;
  r[45] = v.spi_stats;
  r[48] = v.mipi;
  r[49] = v.hwpd;
  r[60] = v.phase_result;
  r[61] = v.phase_multi_result;
  r[59] = &v.scene_change;
  r[62] = &v.hdr_mode;
  r[63] = &v.backlit;
  r[64] = &v.exposure_ratio;
  r[65] = &v.lls_flag;
  r[66] = &v.object_distance;
  r[69] = &v.chip_type;
  r[70] = v.context70;
  r[73] = v.block73;
  r[81] = &v.qc_factory_flag;
  for (int i = 0; i < 3; ++i) r[83 + i] = &v.touch_area[i];
  r[87] = &v.wrn_flash;
  r[88] = &v.ae_done;
  r[89] = v.hwpd_aux;
  r[90] = &v.its_test;
  if (chip == 1) {
    WireQcFilterTree(qc_filter, &qc_filter_set);
    r[76] = &qc_filter_set;
  }
  // Each platform's host fills the slots of its own column.
  void** f = func_;
  // Slot numbers recur with other signatures: slot 8 takes no arguments here but two pointers on
  // QC. A callback in the wrong column would be called through a mismatched function type. The
  // allocation hooks 40 and 41 are filled in this column only.
  if (chip == 0) {
    f[0] = Fn(WrnLens);
    f[2] = Fn(PdafLog);
    f[7] = Fn(NoArgs<7>);
    f[8] = Fn(NoArgs<8>);
    f[9] = Fn(WrnApWindows);
    f[10] = Fn(OnePointer<10>);
    f[11] = Fn(NoArgs<11>);
    f[12] = Fn(NoArgs<12>);
    f[14] = Fn(OnePointer<14>);
    f[16] = Fn(OnePointer<16>);
    f[17] = Fn(OnePointer<17>);
    f[19] = Fn(OnePointer<19>);
    f[21] = Fn(OnePointer<21>);
    f[22] = Fn(OnePointer<22>);
    f[23] = Fn(OnePointer<23>);
    f[24] = Fn(OnePointer<24>);
    f[29] = Fn(OnePointer<29>);
    f[42] = Fn(OnePointer<42>);
    f[40] = Fn(Alloc);
    f[41] = Fn(Free);
  } else {
    f[1] = Fn(QcLens);
    f[8] = Fn(TwoPointers<8>);
    f[9] = Fn(TwoPointers<9>);
    f[12] = Fn(TwoPointers<12>);
    f[13] = Fn(TwoPointers<13>);
    f[14] = Fn(TwoPointers<14>);
    f[20] = Fn(TwoPointers<20>);
  }
}

FrontAfHost::~FrontAfHost() {
  // When a newer host has already registered itself, destroying an older one must not cut the
  // newer one off from its callbacks.
  if (g_front_host == this) g_front_host = nullptr;
}

void FrontAfHost::SetCalibration(uint32_t far_code, uint32_t near_code, int32_t paf_date) {
  cal.far_code = far_code;
  cal.near_code = near_code;
  // Hands over the blob's address rather than a copy, so the words written below, and the tables
  // SetPdGoal writes later, are seen through cal as well.
  cal.paf_cal = paf_blob;
  paf_blob[kPafBlobDateWord] = paf_date;
  paf_blob[kPafBlobErrCheckWord] = 0x5a5a;
}

std::vector<int> FrontAfHost::LensCommandsSince(size_t first) const {
  std::vector<int> moves;
  for (size_t k = first; k < calls.size(); ++k) {
    const FrontCall& c = calls[k];
    // Wrn codes are halved to the 9-bit scale, so a command of 601 is reported as 300. On QC the
    // code is the second argument, because the first is the context pointer.
    if (c.slot == 0) moves.push_back(static_cast<int>(c.args[0] / 2));
    if (c.slot == 1) moves.push_back(static_cast<int>(c.args[1]));
  }
  return moves;
}

std::vector<FrontCall> FrontAfHost::CallsTo(int slot) const {
  std::vector<FrontCall> out;
  for (const FrontCall& c : calls)
    if (c.slot == slot) out.push_back(c);
  return out;
}

namespace {
// The loaded library's link, boot and algorithm init, and whether each
// succeeded (the init: ran) in this process.
int (*g_front_link)(void**, void**) = nullptr;
int (*g_front_boot)() = nullptr;
void (*g_front_init)() = nullptr;
bool g_front_linked = false, g_front_booted = false, g_front_init_ran = false;
// The entry is a plain function pointer without state, so the wrapper reaches the real one through
// a file-level pointer that must be set first. The flag is OR-ed: a failed link after a good one
// leaves it true.
int NotedLink(void** func, void** ref) {
  const int r = g_front_link(func, ref);
  g_front_linked = g_front_linked || r == 1;
  return r;
}
int NotedBoot() {
  const int r = g_front_boot();
  g_front_booted = g_front_booted || r == 1;
  return r;
}
void NotedInit() {
  g_front_init_ran = true;
  g_front_init();
}
}  // namespace

bool FrontLinkedInThisLoad() { return g_front_linked; }
bool FrontBootedInThisLoad() { return g_front_booted; }
bool FrontInitRanInThisLoad() { return g_front_init_ran; }

// Resolves every entry up front, so a missing one throws here with its name instead of failing at
// a later call. The handle is not closed, so a second FrontAfLibrary gets the same loaded library
// with its state intact; the notes on link, boot and init are therefore kept at file level, not in
// the object.
FrontAfLibrary::FrontAfLibrary() {
  const std::string path = LibraryDir() + "/J4_FRONT_B58ZE_libQvAfFront.so";
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(dlerror());
  auto sym = [this](const char* name) {
    void* p = dlsym(handle, name);
    if (!p) throw std::runtime_error(name);
    return p;
  };
  g_front_link = reinterpret_cast<int (*)(void**, void**)>(sym("FrontAfLib_AfTableLink"));
  AfTableLink = &NotedLink;
  g_front_boot = reinterpret_cast<int (*)()>(sym("FrontAfLib_BootingInit"));
  BootingInit = &NotedBoot;
  g_front_init = reinterpret_cast<void (*)()>(sym("FrontAfLib_AlgorithmInit"));
  AlgorithmInit = &NotedInit;
  ExecuteMain = reinterpret_cast<void (*)()>(sym("FrontAfLib_ExecuteMain"));
  ExecuteMainMipi = reinterpret_cast<void (*)()>(sym("FrontAfLib_ExecuteMainMipi"));
  ExecuteMainCorr = reinterpret_cast<void (*)()>(sym("FrontAfLib_ExecuteMainCorr"));
  AlgorithmDeinit = reinterpret_cast<void (*)()>(sym("FrontAfLib_AlgorithmDeinit"));
  GetAfVersion = reinterpret_cast<uint32_t (*)()>(sym("FrontAfLib_GetAfVersion"));
  MoveDefaultPosition = reinterpret_cast<void (*)()>(sym("FrontAfLib_MoveDefaultPosition"));
  ManualMove = reinterpret_cast<void (*)(int)>(sym("FrontAfLib_ManualMove"));
  GenerateTuningBinFile = reinterpret_cast<int (*)(const char*)>(sym("FrontAfLib_GenerateTuningBinFile"));
}

}  // namespace fakehost

namespace fakehost {

// Prepares the conversion tables and the valid flag; the statistics themselves follow with the
// next Update. A negative code clears the flag and leaves the old tables and records in place.
void FrontAfScene::SetPdGoal(int code) {
  pd_goal_ = code;
  host_.v.paf_stats_valid = code < 0 ? 0 : 1;
  if (code < 0) return;
  AfHost::WritePafGrid(host_.paf_blob);
  WritePdConversionTables(host_.paf_blob);
}

void FrontAfScene::Update() {
  // Inverts the conversion of the blob's cells: with the lens at 300 and the goal at 250 the
  // disparity is 0.5, which converts to a defocus of 50, and the lens minus 50 is the goal again.
  if (pd_goal_ >= 0) WriteMainPdStats(host_.v.spi_stats, (LensCode() - pd_goal_) / 100.0, 0, pd_amplitude_);
  const uint64_t fv = CurveFocusValue(curve_, LensCode(), noise_state_);
  if (host_.v.chip_type == 0) {
    std::memcpy(host_.v.context70 + 24, &fv, sizeof fv);
    std::memcpy(host_.v.context70 + 40, &fv, sizeof fv);
  } else {
    // All 16 windows get the same value, so the sum is 16 times the curve. The last one ends at
    // byte 6872, within the 8192-byte block.
    for (int k = 0; k < 16; ++k) std::memcpy(host_.v.block73 + 6744 + 8 * k, &fv, sizeof fv);
  }
}

void FrontAfHost::StopRecording() {
  void** f = func_;
  // Stopping below 40 keeps the allocation hooks, which go on recording their calls. Empty slots
  // stay null, so the library sees the same set of callbacks as before.
  for (int slot = 0; slot < 40; ++slot) {
    if (!f[slot]) continue;
    // The chip type selects the replacement's signature, so v.chip_type must still be the value
    // the host was built with.
    if (v.chip_type == 0) {
      switch (slot) {
        case 0: f[slot] = Fn(QuietWrnLens); break;
        case 2: f[slot] = Fn(QuietLog); break;
        case 7: case 8: case 11: case 12: f[slot] = Fn(QuietNoArgs); break;
        case 9: f[slot] = Fn(QuietWrnApWindows); break;
        case 10: case 14: case 16: case 17: case 19: case 21: case 22: case 23: case 24: case 29:
          f[slot] = Fn(QuietOnePointer);
          break;
        default: break;
      }
    } else {
      switch (slot) {
        case 1: f[slot] = Fn(QuietQcLens); break;
        case 8: case 9: case 12: case 13: case 14: case 20: f[slot] = Fn(QuietTwoPointers); break;
        default: break;
      }
    }
  }
  // Slot 42 lies beyond the loop's range and needs its own swap.
  if (f[42] && v.chip_type == 0) f[42] = Fn(QuietOnePointer);
}

}  // namespace fakehost
