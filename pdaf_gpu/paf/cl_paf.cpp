/*
 * Builds one OpenCL program and queues its seven kernels over numbered buffer slots. The
 * constructor sets the vector size, turns it and the filter tables into compiler defines, builds
 * the program and creates the kernels; kernels_ready() then tells whether that worked. Each
 * launcher computes a work size and passes slots and integers to launch(), which binds them by
 * position and queues the kernel without waiting. The stages meet in shared slots: filter and xcor
 * both bind 3 to 8, xcor and acc both bind 9 to 11. The _multi and _main launchers pass different
 * argument lists for several kernels, so an object must use the set that matches its program.
 */
#include "cl_paf.h"

#include <android/log.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr const char* kTag = "PAF_GPU";

// Kernel slots, in program order.
constexpr const char* kKernelNames[clPAF::kKernelCount] = {
    "binning_default_f", "hist", "alc", "satu_mm", "fil_df_merge", "xcor_frame", "acc_corr_mm",
};
// These index kKernelNames and the kernel table alike, because init_kernels() puts name k in slot
// k. Reordering the names means renumbering here.
enum : int { kBinning = 0, kHist = 1, kAlc = 2, kSatu = 3, kFilter = 4, kXcor = 5, kAcc = 6 };

// Main windows and correlation shifts.
constexpr int kMainWindows = 9;
// Used both as a kernel argument and as the work-group size of the acc kernel, so the two cannot
// drift apart.
constexpr int kShifts = 9;

// A work size from a launcher's (trusted but possibly negative) values: a
// negative one becomes 0, which the runtime refuses instead of running a huge
// range.
size_t WorkSize(int64_t n) { return n > 0 ? static_cast<size_t>(n) : 0; }

}  // namespace

// The kernel programs as OpenCL C source; the same text builds both, the
// first line choosing the argument lists of the program.
const char paf_cl_src_main_data[] =
    "#define PAF_PROGRAM_MULTI 0\n"
#include "paf_kernels.cl.inc"
    ;
// The include has to consist of string literals, which the compiler joins to the define line into
// one source text.
const char paf_cl_src_multi_data[] =
    "#define PAF_PROGRAM_MULTI 1\n"
#include "paf_kernels.cl.inc"
    ;

// No device binaries are shipped for this device family: the programs are
// built from the source above. A build that carries binaries fills these.
const unsigned char paf_cl_bin_main_data[1] = {0};
// C++ has no zero-length array, so the placeholder holds one byte. Take the length from here, not
// from sizeof.
const uint32_t paf_cl_bin_main_data_size = 0;
const unsigned char paf_cl_bin_multi_data[1] = {0};
const uint32_t paf_cl_bin_multi_data_size = 0;

// The order of the steps matters: kernel slots must exist before kernels go into them,
// build_options() reads vector_size_, and kernels need a built program. The base class gets only
// the device type, so the program is built here, with the generated options.
clPAF::clPAF(const char* source_file, const char* source, const char* binary_file,
             const unsigned char* binary, size_t binary_size, cl_device_type device_type)
    : clCommon(device_type) {
  mem_alloc_kernels_and_buffers(kKernelCount, kBufferCount);
  init_vector_info();
  init_programs(source_file, source, binary_file, binary, binary_size);
  init_kernels();
}

void clPAF::init_vector_info() {
  // With the division on, binning_width() counts vectors instead of columns. The same vector_size_
  // is compiled into the program, so changing it after the build would make the work size and the
  // kernel disagree.
  divide_binning_width_ = true;
  for (bool& skip : skip_kernel_) skip = false;
  vector_size_ = kVectorSize;
  for (uint64_t& word : reserved_) word = 0;
}

// Writes the compiler options into the caller's buffer and returns it. The result is
// zero-terminated unless the buffer is null or has no capacity.
char* clPAF::build_options(char* out, size_t capacity) {
  if (!out || capacity == 0) return out;
  size_t used = 0;
  out[0] = '\0';
  auto append = [&](const char* format, auto... values) {
    if (used >= capacity) return;
    int n = std::snprintf(out + used, capacity - used, format, values...);
    if (n < 0) return;
    used += static_cast<size_t>(n);
    // snprintf returns the untruncated length, so used can pass the end. With capacity 10 and 8
    // used, a 5-character piece gives 13, pulled back to 9; the next append then has room for the
    // terminator only, and the text stays a valid prefix.
    if (used >= capacity) used = capacity - 1;
  };
  const double version = get_opencl_version();
  // Below 2.0 no standard is requested and the compiler uses its default. A version of 2.0 gives
  // "-cl-std=CL2.0 -g ".
  if (version >= 2.0) append("-cl-std=CL%.1f -g ", version);
  append("-D BINNING_DEFAULT_VECTOR_SIZE=%d ", static_cast<int>(vector_size_));
  // The order of the formats must follow the last index of kFilterTable. The names put f before b
  // while the table is indexed b first: kFilterTable[1][2][0] becomes K2_0_B1, and
  // kFilterTable[1][2][6] becomes G2_B1.
  static const char* const kCoefNames[7] = {"K%d_0_B%d", "K%d_1_B%d", "K%d_2_B%d", "C%d_0_B%d",
                                            "C%d_1_B%d", "C%d_2_B%d", "G%d_B%d"};
  char name[16];
  for (int b = 0; b < 3; ++b) {
    for (int f = 0; f < 3; ++f) {
      for (int k = 0; k < 7; ++k) {
        std::snprintf(name, sizeof name, kCoefNames[k], f, b);
        append("-D %s=%d ", name, clPAF::kFilterTable[b][f][k]);
      }
    }
  }
  for (int b = 0; b < 3; ++b)
    for (int f = 0; f < 3; ++f) append("-D BY%d_B%d=%d ", f, b, clPAF::kFilterBypass[b][f]);
  return out;
}

void clPAF::init_programs(const char* source_file, const char* source, const char* binary_file,
                          const unsigned char* binary, size_t binary_size) {
  char options[kOptionsSize];
  build_options(options, sizeof options);
  cl_program program = nullptr;
  // Source wins when both kinds are given; the binary is used only if the file name and the source
  // text are both null.
  if (source_file || source)
    program = program_create_with_source(source_file, source, options);
  else
    program = program_create_with_binary(binary_file, binary, binary_size, options);
  // This gives up the object's own reference. OpenCL keeps a program alive while kernels made from
  // it exist, so after a rebuild init_kernels() must run again for the slots to use the new
  // program.
  if (program_) clReleaseProgram(program_);
  program_ = program;
}

void clPAF::init_kernels() {
  for (int k = 0; k < kKernelCount; ++k) kernel_create(k, kKernelNames[k]);
}

// The constructor reports no status, so callers learn here whether the build and all kernel
// creations succeeded.
bool clPAF::kernels_ready() const {
  if (!program_) return false;
  for (int k = 0; k < kKernelCount; ++k)
    if (!kernel_get(k)) return false;
  return true;
}

// Binds the buffers first and the integers after them, numbering arguments from 0 without a gap.
// The order in both lists must therefore equal the kernel's parameter order.
bool clPAF::launch(const char* launcher, int kernel_slot, std::initializer_list<int> slots,
                   std::initializer_list<int32_t> values, cl_uint dims, const size_t* offset,
                   const size_t* global, const size_t* local) {
  cl_kernel kernel = kernel_get(kernel_slot);
  const char* name = kernel_get_name(kernel_slot);
  // All slots are checked before an argument is set, so a missing buffer leaves the kernel's
  // earlier arguments untouched.
  for (int slot : slots) {
    if (!buffer_get(slot)) {
      __android_log_print(ANDROID_LOG_ERROR, kTag, "(%s:%d)%d buffer is NULL\n", launcher,
                          __LINE__, slot);
      return false;
    }
  }
  cl_uint arg = 0;
  for (int slot : slots) {
    cl_mem mem = buffer_get(slot);
    // clSetKernelArg copies the bytes during the call, so the address of a loop variable is
    // enough.
    clSetKernelArg(kernel, arg++, sizeof(cl_mem), &mem);
  }
  for (int32_t value : values) clSetKernelArg(kernel, arg++, sizeof(int32_t), &value);
  // The wait flag is false: a caller that reads results on the CPU must synchronise first.
  return kernel_run(queue(), kernel, name, dims, offset, global, local, false);
}

bool clPAF::binning_multi(int src_image_w, int src_image_h, int src_image_stride, int dst_image_w,
                          int dst_image_h, int dst_image_stride, int h_bin_no, int i_mpd_hbin,
                          int v_bin_no, int i_mpd_vbin, int i_mpd_vsft, int wdr_mode,
                          int i_wdr_coef_long, int i_wdr_shft_long, int i_wdr_coef_short,
                          int i_wdr_shft_short, int band_cnt, int ms_size, int main_roi_w,
                          int main_roi_h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v,
                          int i_alc_gap_h_inv, int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx,
                          int i_crop_sy, int i_af_cross, int i_alc_on, int buffer_stride,
                          int src_slot) {
  // A set i_af_cross swaps the two buffers at binding time, so later stages can keep binding
  // kSlotMpdL before kSlotMpdR.
  const int left = i_af_cross ? kSlotMpdR : kSlotMpdL;
  const int right = i_af_cross ? kSlotMpdL : kSlotMpdR;
  const size_t global[2] = {binning_width(dst_image_w), binning_height(dst_image_h, v_bin_no)};
  // The 13 buffers take arguments 0 to 12 and the 32 integers 13 to 44. The null local size leaves
  // the grouping to the runtime.
  return launch(__func__, kBinning,
                {src_slot, left, right, kSlotRoi, kSlotStat, 3, 4, 5, 6, 7, 8, kSlotLutA, kSlotLutB},
                {src_image_w, src_image_h, src_image_stride, dst_image_w, dst_image_h,
                 dst_image_stride, h_bin_no, i_mpd_hbin, v_bin_no, i_mpd_vbin, i_mpd_vsft,
                 wdr_mode, i_wdr_coef_long, i_wdr_shft_long, i_wdr_coef_short, i_wdr_shft_short,
                 band_cnt, kMainWindows, ms_size, main_roi_w, main_roi_h, i_alc_lut_type,
                 i_alc_gap_h, i_alc_gap_v, i_alc_gap_h_inv, i_alc_gap_v_inv, i_crop_on, i_crop_sx,
                 i_crop_sy, i_af_cross, i_alc_on, buffer_stride},
                2, nullptr, global, nullptr);
}

bool clPAF::binning_main(int src_image_w, int src_image_h, int src_image_stride, int dst_image_w,
                         int dst_image_h, int dst_image_stride, int h_bin_no, int i_mpd_hbin,
                         int v_bin_no, int i_mpd_vbin, int i_mpd_vsft, int wdr_mode,
                         int i_wdr_coef_long, int i_wdr_shft_long, int i_wdr_coef_short,
                         int i_wdr_shft_short, int main_start_x, int main_start_y, int main_end_x,
                         int main_end_y, int band_cnt, int ms_size, int main_roi_w,
                         int main_roi_h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v,
                         int i_alc_gap_h_inv, int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx,
                         int i_crop_sy, int i_af_cross, int i_alc_on, int buffer_stride,
                         int src_slot) {
  const int left = i_af_cross ? kSlotMpdR : kSlotMpdL;
  const int right = i_af_cross ? kSlotMpdL : kSlotMpdR;
  const size_t global[2] = {binning_width(dst_image_w), binning_height(dst_image_h, v_bin_no)};
  // The four main window bounds sit between ms_size and main_roi_w as arguments 32 to 35, which
  // moves all later ones up by four against binning_multi().
  return launch(__func__, kBinning,
                {src_slot, left, right, kSlotRoi, kSlotStat, 3, 4, 5, 6, 7, 8, kSlotLutA, kSlotLutB},
                {src_image_w, src_image_h, src_image_stride, dst_image_w, dst_image_h,
                 dst_image_stride, h_bin_no, i_mpd_hbin, v_bin_no, i_mpd_vbin, i_mpd_vsft,
                 wdr_mode, i_wdr_coef_long, i_wdr_shft_long, i_wdr_coef_short, i_wdr_shft_short,
                 band_cnt, kMainWindows, ms_size, main_start_x, main_start_y, main_end_x,
                 main_end_y, main_roi_w, main_roi_h, i_alc_lut_type, i_alc_gap_h, i_alc_gap_v,
                 i_alc_gap_h_inv, i_alc_gap_v_inv, i_crop_on, i_crop_sx, i_crop_sy, i_af_cross,
                 i_alc_on, buffer_stride},
                2, nullptr, global, nullptr);
}

// Rounds down: with a vector size of 8, 1027 columns give 128 items and the last 3 get none of
// their own. A width below one vector gives 0, as does a negative one.
size_t clPAF::binning_width(int dst_image_w) const {
  if (dst_image_w <= 0) return 0;
  const unsigned w = static_cast<unsigned>(dst_image_w);
  return divide_binning_width_ ? w / static_cast<unsigned>(vector_size_) : w;
}

// One item row per v_bin_no rows, rounded down: 30 rows with a v_bin_no of 4 give 7. The test for
// 0 also guards the division.
size_t clPAF::binning_height(int dst_image_h, int v_bin_no) {
  if (dst_image_h <= 0 || v_bin_no <= 0) return 0;
  return static_cast<unsigned>(dst_image_h) / static_cast<unsigned>(v_bin_no);
}

bool clPAF::hist_multi(int w, int h, int buffer_stride) {
  const size_t global[2] = {WorkSize(w), WorkSize(h)};
  return launch(__func__, kHist, {kSlotMpdL, kSlotRoi, kSlotStat}, {buffer_stride}, 2, nullptr,
                global, nullptr);
}

// Makes the same launch as hist_multi() except for the logged name, so a change to the kernel's
// arguments must go into both.
bool clPAF::hist_main(int w, int h, int buffer_stride) {
  const size_t global[2] = {WorkSize(w), WorkSize(h)};
  return launch(__func__, kHist, {kSlotMpdL, kSlotRoi, kSlotStat}, {buffer_stride}, 2, nullptr,
                global, nullptr);
}

bool clPAF::satu_multi(int ms_size, int buffer_stride) {
  // One item per window: an ms_size of 16 gives 9 + 16 = 25. The sum is taken in 64 bits so that a
  // large ms_size cannot overflow before WorkSize() sees it.
  const size_t global[1] = {WorkSize(int64_t{kMainWindows} + ms_size)};
  return launch(__func__, kSatu, {kSlotMpdL, kSlotMpdR, kSlotRoi, kSlotStat},
                {kMainWindows, ms_size, buffer_stride}, 1, nullptr, global, nullptr);
}

bool clPAF::satu_main(int ms_size, int buffer_stride) {
  // The ms_size windows are counted here too, unlike in acc_main(), which covers the main windows
  // alone.
  const size_t global[1] = {WorkSize(int64_t{kMainWindows} + ms_size)};
  return launch(__func__, kSatu, {kSlotMpdL, kSlotMpdR, kSlotRoi, kSlotStat},
                {kMainWindows, ms_size, buffer_stride}, 1, nullptr, global, nullptr);
}

bool clPAF::alc_multi(int w, int h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v,
                      int i_alc_gap_h_inv, int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx,
                      int i_crop_sy, int i_mpd_hbin, int i_mpd_vbin, int i_alc_on,
                      int buffer_stride) {
  // The factor of two is folded into the rows, so an h of 100 gives 200; alc_main() uses a third
  // dimension of size 2 instead.
  const size_t global[2] = {WorkSize(w), WorkSize(2 * int64_t{h})};
  return launch(__func__, kAlc, {kSlotMpdL, kSlotMpdR, kSlotLutA, kSlotLutB},
                {i_alc_lut_type, i_alc_gap_h, i_alc_gap_v, i_alc_gap_h_inv, i_alc_gap_v_inv,
                 i_crop_on, i_crop_sx, i_crop_sy, i_mpd_hbin, i_mpd_vbin, i_alc_on, buffer_stride},
                2, nullptr, global, nullptr);
}

bool clPAF::alc_main(int h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v,
                     int i_alc_gap_h_inv, int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx,
                     int i_crop_sy, int i_mpd_hbin, int i_mpd_vbin, int i_alc_on, int end_x,
                     int start_y, int buffer_stride) {
  // The range starts at column and row 0 because no offset is passed; start_y reaches the kernel
  // as its last argument instead. The width is end_x plus 4, so 96 gives 100, the same width that
  // filter_main() hands to its kernel.
  const size_t global[3] = {WorkSize(int64_t{end_x} + 4), WorkSize(h), 2};
  return launch(__func__, kAlc, {kSlotMpdL, kSlotMpdR, kSlotLutA, kSlotLutB},
                {i_alc_lut_type, i_alc_gap_h, i_alc_gap_v, i_alc_gap_h_inv, i_alc_gap_v_inv,
                 i_crop_on, i_crop_sx, i_crop_sy, i_mpd_hbin, i_mpd_vbin, i_alc_on, buffer_stride,
                 start_y},
                3, nullptr, global, nullptr);
}

bool clPAF::filter_multi(int w, int h, int band_cnt, int buffer_stride) {
  // One item per row and band: 3 bands of 100 rows give 300. The range has no column dimension, so
  // the width goes in as an argument.
  const size_t global[1] = {WorkSize(int64_t{band_cnt} * h)};
  return launch(__func__, kFilter, {kSlotMpdL, kSlotMpdR, 3, 4, 5, 6, 7, 8},
                {band_cnt, w, buffer_stride}, 1, nullptr, global, nullptr);
}

bool clPAF::filter_main(int end_x, int h, int start_y, int band_cnt, int buffer_stride) {
  const size_t global[1] = {WorkSize(int64_t{band_cnt} * h)};
  // The kernel takes a 32-bit width, so the 64-bit sum is capped: an end_x of 2147483646 gives
  // 2147483647 instead of wrapping to a negative number.
  return launch(__func__, kFilter, {kSlotMpdL, kSlotMpdR, 3, 4, 5, 6, 7, 8},
                {band_cnt, static_cast<int32_t>(std::min<int64_t>(int64_t{end_x} + 4, INT32_MAX)),
                 start_y, buffer_stride},
                1, nullptr, global, nullptr);
}

bool clPAF::xcor_multi(int w, int h, int band_cnt, int buffer_stride) {
  // Bands are stacked along the rows, 3 bands of 100 giving 300, while xcor_main() makes them a
  // third dimension.
  const size_t global[2] = {WorkSize(w), WorkSize(int64_t{band_cnt} * h)};
  return launch(__func__, kXcor, {3, 4, 5, 6, 7, 8, 9, 10, 11}, {band_cnt, buffer_stride}, 2,
                nullptr, global, nullptr);
}

bool clPAF::xcor_main(int w, int h, int start_x, int start_y, int band_cnt, int buffer_height,
                      int buffer_stride) {
  // The offset shifts the global ids themselves: a start_x of 16 with a w of 64 runs ids 16 to 79.
  // Bands start at 0, and a negative start is treated as 0.
  const size_t offset[3] = {WorkSize(start_x), WorkSize(start_y), 0};
  const size_t global[3] = {WorkSize(w), WorkSize(h), WorkSize(band_cnt)};
  return launch(__func__, kXcor, {3, 4, 5, 6, 7, 8, 9, 10, 11},
                {band_cnt, buffer_height, buffer_stride}, 3, offset, global, nullptr);
}

bool clPAF::acc_multi(int w, int h, int band_cnt, int ms_size, int buffer_stride) {
  // The total must be a multiple of the local size, which the factor kShifts guarantees. With 3
  // bands and an ms_size of 16 it is 3 * 9 * 25 = 675 items in 75 groups, one group per band and
  // window.
  const size_t global[1] = {WorkSize(int64_t{band_cnt} * kShifts * (kMainWindows + ms_size))};
  const size_t local[1] = {kShifts};
  return launch(__func__, kAcc, {9, 10, 11, kSlotRoi, kSlotStat},
                {w, h, band_cnt, kMainWindows, ms_size, kShifts, buffer_stride}, 1, nullptr,
                global, local);
}

bool clPAF::acc_main(int band_cnt, int buffer_height, int buffer_stride) {
  // Only the main windows count: 3 bands give 3 * 9 * 9 = 243 items in 27 groups. This argument
  // list has no shift count, so a change of kShifts must be matched in the kernel source.
  const size_t global[1] = {WorkSize(int64_t{band_cnt} * kShifts * kMainWindows)};
  const size_t local[1] = {kShifts};
  return launch(__func__, kAcc, {9, 10, 11, kSlotRoi, kSlotStat},
                {band_cnt, kMainWindows, buffer_height, buffer_stride}, 1, nullptr, global, local);
}
