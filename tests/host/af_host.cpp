/*
 * Builds the two pointer tables a camera library links against, logs what the library sends back,
 * and loads that library. The AfHost constructor fills the function table with static trampolines
 * and points the reference table at its own fields. A callback from the library lands in a
 * trampoline, which finds the current host through g_hosts and appends a Call, with a copy of the
 * passed bytes where the size is known. AfLibrary must be constructed before anything is linked,
 * since it resolves the real link entry behind NotedLink. The link state is global, so it outlives
 * both classes' objects, and the AfHost destructor uses it to move a linked camera onto tables
 * that stay alive.
 */
#include "host/af_host.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fakehost {

namespace {
// The host that receives each camera's callbacks, indexed by camera. A null entry makes the
// trampolines drop the call.
AfHost* g_hosts[2];
// The loaded library's link entry, the reference table each camera was last
// linked with through it, and the hosts that take over the tables of a freed
// host (one per camera and platform, kept for the load).
int (*g_link)(void**, void**, int) = nullptr;
// Null until a camera's first successful link. The host destructor compares it with its own table
// to learn whether the library still points into that host.
void** g_linked_ref[2];
AfHost* g_kept[2][2];

// Stands in for the library's link entry as AfLibrary::AfTableLink. Only a return of 1 updates the
// note, so a refused link leaves the earlier table on record.
int NotedLink(void** func, void** ref, int cam) {
  const int r = g_link(func, ref, cam);
  if (r == 1 && (cam == 0 || cam == 1)) g_linked_ref[cam] = ref;
  return r;
}
}  // namespace

bool LinkedInThisLoad(int cam) { return (cam == 0 || cam == 1) && g_linked_ref[cam] != nullptr; }

// Callbacks carry no host pointer on Wrn, so each camera has its own set.
template <int Cam>
struct Trampolines {
  // Every trampoline ends here or in RecData; with no host registered the call vanishes without an
  // error.
  static void Rec(int slot, std::vector<int64_t> a, std::string t = {}) {
    if (g_hosts[Cam]) g_hosts[Cam]->Record(slot, std::move(a), std::move(t));
  }
  static void WrnLens(int code) { Rec(0, {code}); }
  // The context goes first, so the lens code is args[1] here but args[0] in WrnLens. LensCommands
  // relies on this.
  static void QcLens(void* ctx, int code) { Rec(1, {reinterpret_cast<int64_t>(ctx), code}); }
  // Formats at once, because the variable arguments are gone after the return. Text beyond 1023
  // characters is cut off.
  static int Log(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    Rec(2, {}, buf);
    return 0;
  }
  // The slot is a template argument because a bare function pointer gives the callback no other
  // way to know which table entry was called.
  template <int Slot>
  static void NoArgs() { Rec(Slot, {}); }
  template <int Slot>
  static int TwoPointers(void* a, void* b) {
    Rec(Slot, {reinterpret_cast<int64_t>(a), reinterpret_cast<int64_t>(b)});
    return 1;
  }
  // Stores the four arguments as plain addresses and copies nothing behind them, so the Call's
  // data stays empty.
  template <int Slot>
  static int Generic(void* a, void* b, void* c, void* d) {
    Rec(Slot, {reinterpret_cast<int64_t>(a), reinterpret_cast<int64_t>(b), reinterpret_cast<int64_t>(c),
               reinterpret_cast<int64_t>(d)});
    return 1;
  }

  static AfHost* Host() { return g_hosts[Cam]; }
  // Copies n bytes during the callback, so a test can still read them after the library reuses its
  // buffer. calls.back() is the entry that Record has just appended. A null pointer or zero size
  // still logs the call, with empty data.
  static void RecData(int slot, std::vector<int64_t> a, const void* p, size_t n) {
    if (!Host()) return;
    Host()->Record(slot, std::move(a));
    if (p && n) {
      const uint8_t* b = static_cast<const uint8_t*>(p);
      Host()->calls.back().data.assign(b, b + n);
    }
  }
  static int WrnApRoi(const uint16_t* first, uint16_t count) {
    // Each window is four 16-bit values, 8 bytes: a count of 3 copies 24 bytes.
    RecData(6, {reinterpret_cast<int64_t>(first), count}, first, size_t{count} * 8);
    return 1;
  }
  static int WrnApFilter(const void* config) {
    RecData(7, {reinterpret_cast<int64_t>(config)}, config, sizeof(_WrnApFilterConfig));
    return 1;
  }
  // The ROI block header followed by the records it announces.
  static int QcApRoi(void* ctx, _QcApRoiBlock* b) {
    std::vector<uint8_t> d;
    // A null block leaves d empty and a null record array leaves just the header; the call is
    // logged in both cases. With a count of 2, the copy is the header followed by two records.
    if (b) {
      const uint8_t* h = reinterpret_cast<const uint8_t*>(b);
      d.assign(h, h + sizeof *b);
      if (b->records) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(b->records);
        d.insert(d.end(), r, r + size_t{b->count} * sizeof(_QcApRoiRecord));
      }
    }
    RecData(8, {reinterpret_cast<int64_t>(ctx), reinterpret_cast<int64_t>(b)}, d.data(), d.size());
    return 1;
  }

  // Companion-chip hand-overs: the block's address and a copy of its bytes;
  // the QC forms take the platform context first.
  template <int Slot, size_t Bytes>
  static void WrnBlock(const void* block) {
    RecData(Slot, {reinterpret_cast<int64_t>(block)}, block, Bytes);
  }
  template <int Slot, size_t Bytes>
  static void QcBlock(void* ctx, const void* block) {
    RecData(Slot, {reinterpret_cast<int64_t>(ctx), reinterpret_cast<int64_t>(block)}, block, Bytes);
  }
  template <int Slot, size_t Bytes>
  static void* Block(uint32_t chip) {
    // The two platforms call the same slot with different signatures, so the choice must be made
    // when the table is filled. Bytes is how much the trampoline reads from the pointer, so it
    // must not exceed the block the library passes.
    return chip == 0 ? reinterpret_cast<void*>(&WrnBlock<Slot, Bytes>) : reinterpret_cast<void*>(&QcBlock<Slot, Bytes>);
  }

  // Slots not assigned here keep the null they have from func_'s initialiser. The log slot and the
  // lens slots are the same for both platforms; only the registered lens callback that the library
  // uses tells them apart in the log.
  static void Install(void** f, uint32_t chip) {
    f[0] = reinterpret_cast<void*>(&WrnLens);
    f[1] = reinterpret_cast<void*>(&QcLens);
    f[2] = reinterpret_cast<void*>(&Log);
    f[4] = reinterpret_cast<void*>(&NoArgs<4>);
    f[5] = reinterpret_cast<void*>(&NoArgs<5>);
    f[6] = reinterpret_cast<void*>(&WrnApRoi);
    f[7] = reinterpret_cast<void*>(&WrnApFilter);
    if (chip == 0) {
      f[8] = reinterpret_cast<void*>(&NoArgs<8>);
      f[9] = reinterpret_cast<void*>(&NoArgs<9>);
    } else {
      f[8] = reinterpret_cast<void*>(&QcApRoi);
      f[9] = reinterpret_cast<void*>(&TwoPointers<9>);
    }
    // Wrn: window sets 11, 14 (main) and 13, 16 (sub), setting 18, filter
    // 19-21, knee 25, WDR 26, final phase result 39. QC: main and sub window
    // sets 12 and 13, WDR 14, setting 20.
    f[11] = Block<11, 12>(chip);
    f[12] = Block<12, 12>(chip);
    f[13] = Block<13, 16>(chip);
    // Slots 14 and 20 change meaning with the platform, and so does the copied size: slot 14 gives
    // 12 bytes on Wrn and 10 on QC, slot 20 gives 142 and 58. A test must know the chip before it
    // decodes their data.
    f[14] = chip == 0 ? Block<14, 12>(chip) : Block<14, 10>(chip);
    f[16] = Block<16, 16>(chip);
    f[18] = Block<18, 58>(chip);
    f[19] = Block<19, 142>(chip);
    f[20] = chip == 0 ? Block<20, 142>(chip) : Block<20, 58>(chip);
    f[21] = Block<21, 142>(chip);
    f[25] = Block<25, 32>(chip);
    f[26] = Block<26, 10>(chip);
    f[37] = reinterpret_cast<void*>(&Generic<37>);
    f[38] = reinterpret_cast<void*>(&Generic<38>);
    f[39] = Block<39, 8>(chip);
  }
};

AfHost::AfHost(int cam, uint32_t chip) : cam_(cam) {
  // Checked before cam indexes g_hosts, which has two entries.
  if (cam != 0 && cam != 1) throw std::invalid_argument("camera");
  g_hosts[cam] = this;
  v.chip_type = chip;
  // Turns the runtime camera number into the template argument, so each camera's table holds
  // functions bound to its own g_hosts entry.
  if (cam == 0) Trampolines<0>::Install(func_, chip);
  else Trampolines<1>::Install(func_, chip);

  v.frame_duration_us = 33333;
  v.crop_width = 4032;
  v.crop_height = 3024;
  v.zoom_width = 4032;
  v.zoom_height = 3024;
  v.af_mode = 1;
  v.pd_fps[0] = v.pd_fps[1] = 30;

  // The entries point into this object, which is why AfHost cannot be copied and must stay at its
  // address while linked. Entries not set below remain null.
  void** r = ref_;
  r[0] = &cal;
  for (int i = 0; i < 5; ++i) r[1 + i] = &v.apex[i];
  r[6] = &v.aperture;
  r[7] = &v.af_mode;
  r[8] = &v.lens_position;
  r[9] = &v.peer_lens_hint;
  r[10] = &v.af_status;
  for (int i = 0; i < 4; ++i) r[11 + i] = &v.face[i];
  r[15] = &v.touch[0];
  r[16] = &v.touch[1];
  r[17] = &v.crop_height;
  r[18] = &v.crop_width;
  r[19] = &v.face_count;
  r[20] = &v.face_flag;
  r[21] = &v.movie_caf;
  r[22] = &v.value22;
  r[23] = &v.frame_duration_us;
  r[24] = &v.pd_fps[0];
  r[25] = &v.pd_fps[1];
  r[26] = &v.qc_flash;
  r[28] = v.gyro;
  r[31] = &v.wide_pd_validity;
  r[33] = v.tracking_roi;
  r[34] = &v.tracking_flag;
  r[35] = &v.multi_window;
  r[36] = &v.face_orientation;
  r[38] = &v.alt_roi[0];
  r[39] = &v.alt_roi[1];
  r[40] = &v.zoom_width;
  r[41] = &v.zoom_height;
  r[42] = &v.pd_param;
  r[43] = &v.shooting_mode;
  r[44] = &v.tele_pd;
  r[45] = v.exif;
  r[46] = v.pd_stats;
  r[49] = v.mipi_stats;
  r[50] = v.hwpd_wide;
  r[51] = v.hwpd_tele;
  r[62] = &v.scene_change;
  r[63] = v.phase_a;
  r[64] = v.phase_b;
  r[65] = &v.pdaf_ev;
  r[66] = &v.backlit;
  r[67] = &v.pdaf_ratio;
  r[68] = &v.lls_flag;
  r[69] = &v.object_distance;
  r[70] = &v.tele_ignore;
  r[72] = &v.chip_type;
  r[73] = v.stats73;
  r[75] = &v.tele_state;
  r[76] = v.stats76;
  r[78] = v.block78;
  r[79] = v.block79;
  r[82] = &v.wide_state;
  r[84] = &v.qc_factory_binary;
  r[85] = v.histogram;
  for (int i = 0; i < 3; ++i) r[86 + i] = &v.touch_area[i];
  r[90] = &v.qc_capture_intent;
  r[92] = &v.wrn_flash;
  r[93] = &v.ae_done;
  r[94] = v.qc_sat;
  r[96] = &v.mf_to_af;
  r[97] = &v.qc_af_complete;
  r[98] = &v.moon_level;

  // QC AP ROI block: the record array pointer at byte 16.
  reinterpret_cast<_QcApRoiBlock*>(v.block78)->records = qc_roi_records;
  // QC AP filter tree: six 16-byte slots, each pointing at its block.
  WireQcFilterTree(qc_filter, reinterpret_cast<_QcFilterBlockSet*>(v.block79));

  cal.zoom_rate = &zoom_rate;
  cal.shift_cal0 = &shift_cal0;
  cal.shift_cal1 = &shift_cal1;
  // Wrn codes are twice the 9-bit lens code, QC codes are the code itself: far is 400 on Wrn and
  // 200 on QC, the same lens position.
  SetCalibration(chip == 0 ? 400 : 200, chip == 0 ? 600 : 300, chip == 0 ? 800 : 400);
}

AfHost::~AfHost() {
  if (g_hosts[cam_] == this) g_hosts[cam_] = nullptr;
  // A host keeps a camera's tables from the link until the library is
  // unloaded, and the library writes into the other camera's table too
  // (object distance, peer hint). A case that frees its host while the
  // library stays loaded hands the camera to a host kept for the load, whose
  // callbacks are dropped.
  if (!g_link || g_linked_ref[cam_] != ref_) return;
  // Indexed by platform as well, because the kept host's callbacks and block layouts must match
  // what the library was linked with.
  AfHost*& kept = g_kept[cam_][v.chip_type == 1 ? 1 : 0];
  if (!kept) {
    kept = new AfHost(cam_, v.chip_type == 1 ? 1 : 0);
    // The constructor just registered the kept host; clearing the entry is what makes its
    // callbacks drop.
    g_hosts[cam_] = nullptr;
  }
  // Calls the library directly, not through NotedLink, so the noted table is updated by hand
  // below. It stays non-null, and LinkedInThisLoad keeps answering true.
  g_link(kept->func_, kept->ref_, cam_);
  g_linked_ref[cam_] = kept->ref_;
}

void AfHost::SetCalibration(uint32_t far_code, uint32_t middle, uint32_t near_code, int32_t paf_date) {
  cal.far_code = far_code;
  cal.middle = middle;
  cal.middle2 = middle;
  cal.near_code = near_code;
  // Midpoint of far and middle in integer arithmetic: 400 and 600 give 500.
  cal.add_80 = (far_code + middle) / 2;
  cal.paf_cal = paf_blob;
  paf_blob[0] = paf_date;
  paf_blob[2] = 3;
  paf_blob[5] = 0x5a5a1234;
  // Rewrites only the header words, so tables already placed elsewhere in the blob survive a
  // repeated call.
  WritePafGrid(paf_blob);
}

void AfHost::WritePafGrid(int32_t* blob) {
  // Packs two 16-bit values into one word, hi in the upper half: pair(32, 8) is 0x00200008. lo is
  // not masked, so it must stay below 65536.
  auto pair = [](uint32_t hi, uint32_t lo) { return static_cast<int32_t>(hi << 16 | lo); };
  blob[6] = 4096;
  blob[7] = 100;
  blob[8] = pair(kPafGapOffset, kPafLowFreqOffset);
  blob[9] = pair(kPafHighFreqOffset, kPafHighBlendOffset);
  blob[10] = pair(32, 8);
  blob[11] = pair(34, 40);
  blob[12] = pair(9, 13);
  blob[14] = pair(504, 378);
}

void AfHost::SetPafSmallBlob(int32_t date) {
  // Only the pointer is removed; the blob's contents stay and are refreshed by the next non-zero
  // date.
  if (date == 0) {
    cal.paf_cal_small = nullptr;
    return;
  }
  paf_small_blob[0] = date;
  paf_small_blob[5] = 0x0badcafe;
  WritePafGrid(paf_small_blob);
  cal.paf_cal_small = paf_small_blob;
}

std::vector<int> AfHost::LensCommands() const {
  std::vector<int> out;
  for (const Call& c : calls) {
    // Wrn sends doubled codes, so 500 is reported as 250 and both platforms compare in 9-bit
    // codes.
    if (chip() == 0 && c.slot == 0) out.push_back(static_cast<int>(c.args[0] / 2));
    if (chip() == 1 && c.slot == 1) out.push_back(static_cast<int>(c.args[1]));
  }
  return out;
}

// Returns copies, which stay valid after ClearCalls or further callbacks.
std::vector<Call> AfHost::CallsTo(int slot) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.slot == slot) out.push_back(c);
  return out;
}

void AfHost::Record(int slot, std::vector<int64_t> args, std::string text) {
  calls.push_back({slot, std::move(args), std::move(text), {}});
}

std::string LibraryDir() {
  const char* d = std::getenv("QV_LIB_DIR");
  return d ? d : ".";
}

AfLibrary::AfLibrary() {
  std::string path = LibraryDir() + "/J4_REAR_N47WU_libQvAf.so";
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols out of the global scope, so they are reached through the handle.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(dlerror());
  // Must be set before NotedLink is used, since that wrapper and the AfHost destructor both call
  // through it.
  g_link = reinterpret_cast<int (*)(void**, void**, int)>(Symbol("AfLib_AfTableLink"));
  AfTableLink = &NotedLink;
  BootingInit = reinterpret_cast<int (*)(int)>(Symbol("AfLib_BootingInit"));
  CheckBootingInitDone = reinterpret_cast<int (*)()>(Symbol("CheckBootingInitDone"));
  AlgorithmInit = reinterpret_cast<void (*)(int)>(Symbol("AfLib_AlgorithmInit"));
  ExecuteMain = reinterpret_cast<void (*)(int)>(Symbol("AfLib_ExecuteMain"));
  ExecuteMainMipi = reinterpret_cast<void (*)(int)>(Symbol("AfLib_ExecuteMainMipi"));
  ExecuteMainCorr = reinterpret_cast<void (*)(int)>(Symbol("AfLib_ExecuteMainCorr"));
  AlgorithmDeinit = reinterpret_cast<void (*)(int)>(Symbol("AfLib_AlgorithmDeinit"));
  MoveDefaultPosition = reinterpret_cast<void (*)(int)>(Symbol("AfLib_MoveDefaultPosition"));
  ManualMove = reinterpret_cast<void (*)(int, int)>(Symbol("AfLib_ManualMove"));
  GetAfVersion = reinterpret_cast<uint32_t (*)()>(Symbol("AfLib_GetAfVersion"));
  GenerateTuningBinFile = reinterpret_cast<int (*)(const char*, int)>(Symbol("AfLib_GenerateTuningBinFile"));
}

// Leaving the handle open also keeps g_link callable for hosts destroyed after this object.
AfLibrary::~AfLibrary() {
  // The library keeps process-long state; each test runs in its own process.
}

// Throws on a missing name, so a library that lacks an entry fails in the constructor and never
// leaves a null function pointer to be called.
void* AfLibrary::Symbol(const char* name) const {
  void* s = dlsym(handle, name);
  if (!s) throw std::runtime_error(std::string("missing symbol ") + name);
  return s;
}

}  // namespace fakehost
