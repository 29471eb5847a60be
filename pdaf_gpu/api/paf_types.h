// Host-facing records of the GPU phase correlation library: the host
// reference table, the window table and the statistics record, and the
// library's own parameter record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu_ion.h"

// ProcessStatus values.
enum : int32_t {
  kPafStatusOk = 0,
  kPafStatusInitFailed = 1,
  kPafStatusFrameFailed = 3,
};

// Host reference table (host-owned); the library writes only ProcessStatus.
// 356 bytes: the host packs it on 4-byte alignment, though its descriptors
// sit on 8-byte offsets.
#pragma pack(push, 4)
struct sPAFRefTable {
  int32_t i_col;
  int32_t i_row;
  int32_t i_paf_on;
  int32_t i_xcor_on;
  int32_t i_af_cross;
  int32_t i_mpd_on;
  int32_t i_mpd_hbin;
  int32_t i_mpd_vbin;
  int32_t i_mpd_vsft;
  int32_t i_phase_range;
  int32_t i_wdr_on;
  int32_t i_wdr_coef_long;
  int32_t i_wdr_coef_short;
  int32_t i_wdr_shft_long;
  int32_t i_wdr_shft_short;
  int32_t i_b2_en;
  int32_t i_roi_sx, i_roi_sy, i_roi_ex, i_roi_ey;
  int32_t i_mwm_cx, i_mwm_cy, i_mwm_sx, i_mwm_sy, i_mwm_ex, i_mwm_ey;
  int32_t i_mws_on, i_mws_sx, i_mws_sy, i_mws_size_x, i_mws_size_y, i_mws_gap_x, i_mws_gap_y,
      i_mws_no_x, i_mws_no_y;
  int32_t i_alc_on;
  int32_t i_sat_lv;
  int32_t i_sat_lv1, i_sat_lv2, i_sat_lv3, i_sat_src;
  int32_t i_binning_num_b0, i_binning_num_b1, i_binning_num_b2;
  int32_t i_bin_first;
  int32_t i_bin0_skip, i_bin1_skip, i_bin2_skip;
  int32_t flag_word;  // low byte copied into the record, read by nothing
  int32_t i_MultiUse;
  int32_t reserved0[4];
  int32_t i_alc_lut_type;
  int32_t i_alc_gap_h;
  int32_t i_alc_gap_v;
  int32_t i_alc_gap_h_inv;
  int32_t i_alc_gap_v_inv;
  int32_t i_crop_on, i_crop_sx, i_crop_sy;
  int32_t cameraID;
  int32_t reserved1;
  gpu_ion_mem_info pd;
  gpu_ion_mem_info stat;
  gpu_ion_mem_info LUT_A;
  gpu_ion_mem_info LUT_B;
  int32_t ProcessStatus;
};
#pragma pack(pop)
static_assert(offsetof(sPAFRefTable, i_col) == 0x000);
static_assert(offsetof(sPAFRefTable, i_row) == 0x004);
static_assert(offsetof(sPAFRefTable, i_paf_on) == 0x008);
static_assert(offsetof(sPAFRefTable, i_xcor_on) == 0x00c);
static_assert(offsetof(sPAFRefTable, i_af_cross) == 0x010);
static_assert(offsetof(sPAFRefTable, i_mpd_on) == 0x014);
static_assert(offsetof(sPAFRefTable, i_mpd_hbin) == 0x018);
static_assert(offsetof(sPAFRefTable, i_mpd_vbin) == 0x01c);
static_assert(offsetof(sPAFRefTable, i_mpd_vsft) == 0x020);
static_assert(offsetof(sPAFRefTable, i_phase_range) == 0x024);
static_assert(offsetof(sPAFRefTable, i_wdr_on) == 0x028);
static_assert(offsetof(sPAFRefTable, i_wdr_coef_long) == 0x02c);
static_assert(offsetof(sPAFRefTable, i_wdr_coef_short) == 0x030);
static_assert(offsetof(sPAFRefTable, i_wdr_shft_long) == 0x034);
static_assert(offsetof(sPAFRefTable, i_wdr_shft_short) == 0x038);
static_assert(offsetof(sPAFRefTable, i_b2_en) == 0x03c);
static_assert(offsetof(sPAFRefTable, i_roi_sx) == 0x040);
static_assert(offsetof(sPAFRefTable, i_mwm_cx) == 0x050);
static_assert(offsetof(sPAFRefTable, i_mws_on) == 0x068);
static_assert(offsetof(sPAFRefTable, i_alc_on) == 0x08c);
static_assert(offsetof(sPAFRefTable, i_sat_lv) == 0x090);
static_assert(offsetof(sPAFRefTable, i_sat_lv1) == 0x094);
static_assert(offsetof(sPAFRefTable, i_binning_num_b0) == 0x0a4);
static_assert(offsetof(sPAFRefTable, i_bin_first) == 0x0b0);
static_assert(offsetof(sPAFRefTable, i_bin0_skip) == 0x0b4);
static_assert(offsetof(sPAFRefTable, flag_word) == 0x0c0);
static_assert(offsetof(sPAFRefTable, i_MultiUse) == 0x0c4);
static_assert(offsetof(sPAFRefTable, reserved0) == 0x0c8);
static_assert(offsetof(sPAFRefTable, i_alc_lut_type) == 0x0d8);
static_assert(offsetof(sPAFRefTable, i_alc_gap_h) == 0x0dc);
static_assert(offsetof(sPAFRefTable, i_alc_gap_v) == 0x0e0);
static_assert(offsetof(sPAFRefTable, i_alc_gap_h_inv) == 0x0e4);
static_assert(offsetof(sPAFRefTable, i_alc_gap_v_inv) == 0x0e8);
static_assert(offsetof(sPAFRefTable, i_crop_on) == 0x0ec);
static_assert(offsetof(sPAFRefTable, cameraID) == 0x0f8);
static_assert(offsetof(sPAFRefTable, pd) == 0x100);
static_assert(offsetof(sPAFRefTable, stat) == 0x118);
static_assert(offsetof(sPAFRefTable, LUT_A) == 0x130);
static_assert(offsetof(sPAFRefTable, LUT_B) == 0x148);
static_assert(offsetof(sPAFRefTable, ProcessStatus) == 0x160);
static_assert(sizeof(sPAFRefTable) == 356);

// Window table: one window is {x0, y0, x1, y1}, inclusive, relative to the PD
// ROI start.
struct sROI {
  static constexpr int kMainWindows = 9;
  static constexpr int kMultiWindows = 209;
  static constexpr int kMainFirstWord = 1;
  static constexpr int kMultiFirstWord = 62;
  int32_t words[898];
};
static_assert(sizeof(sROI) == 3592);
static_assert(sROI::kMultiFirstWord + 4 * sROI::kMultiWindows == 898);

// Statistics record, written by the kernels into the host's stat buffer.
struct sSTAT {
  uint16_t stat1[209][42];  // multi windows
  uint16_t stat0[9][66];    // main windows
  uint8_t unused[568];
  uint32_t histo4[256];
  uint32_t histo16[256];
};
static_assert(offsetof(sSTAT, stat1) == 0);
static_assert(offsetof(sSTAT, stat0) == 17556);
static_assert(offsetof(sSTAT, unused) == 18744);
static_assert(offsetof(sSTAT, histo4) == 19312);
static_assert(offsetof(sSTAT, histo16) == 20336);
static_assert(sizeof(sSTAT) == 21360);

// Each level-correction table holds four planes of the 11 x 13 calibration
// grid, one 32-bit gain per cell.
constexpr uint64_t kPafLutBytes = 4 * 11 * 13 * sizeof(uint32_t);

#include "paf_config_words.inc"

// The library's parameter record.
struct sPAFParamInternal {
  static constexpr int kNameSize = 512;
  // One window of the test bench's tables {sx, sy, ex, ey}, inclusive. Kept
  // inside the record: the software engine has a window type of this name.
  struct sPAFWindow {
    int32_t sx, sy, ex, ey;
  };

#define PAF_DECLARE_WORD(name) int32_t name;
  PAF_CONFIG_WORDS(PAF_DECLARE_WORD)
#undef PAF_DECLARE_WORD

  // Test bench file names and output directory.
  char input_raw_name[kNameSize];
  char line_info_name[kNameSize];
  char dpc_info_name[kNameSize];
  char shd_coef_name[kNameSize];
  char slp_coef_name[kNameSize];
  char lmv_x_name[kNameSize];
  char lmv_y_name[kNameSize];
  char output_dir[kNameSize];
  int32_t lmv_prev_read;
  int32_t i_col;
  int32_t i_row;

  // Sizes of the working planes, then the test bench's working area: window
  // tables, input images, lookup tables and the statistics of the pipeline
  // model the bench compares against. Row arrays and pointers belong to the
  // bench program; the driver sets only the sizes.
  int32_t roi_size_x;
  int32_t roi_size_y;
  int32_t bin_size_x[4];  // bands 0, 1, 2 and the motion-vector band
  int32_t lmv_size_x;
  int32_t lmv_size_y;
  int32_t mpd_size_x;
  int32_t mpd_size_y;
  int32_t depth_size_x;
  int32_t depth_size_y;
  int32_t up_size_x;
  int32_t up_size_y;
  int32_t sroi_num;
  sPAFWindow main_win[9];
  sPAFWindow sub_roi[4];
  int32_t mws_on;
  int32_t mws_grid[8];  // sx, sy, size_x, size_y, gap_x, gap_y, no_x, no_y
  sPAFWindow multi_win[209];
  uint16_t** in_img;
  uint8_t** in_flag;
  int16_t** lmv_af1_lx;
  int16_t** lmv_af2_lx;
  int16_t** lmv_af1_ly;
  int16_t** lmv_af2_ly;
  uint32_t dpc_tbl_a[32][3];  // {flag, 9-bit value, 10-bit value}
  uint32_t dpc_tbl_b[32][3];
  uint32_t shd_lut[4][129];
  uint32_t shd2d_lut_a[4][143];  // 11 x 13 cells per plane, row-major
  uint32_t shd2d_lut_b[4][143];
  uint8_t slp_lut[32][4];
  sSTAT model_stat;
  uint32_t stat2[5292];
  uint16_t* in_raw;
  sSTAT* model_stat_ptr;
  uint32_t (*gpu_lut_a)[143];
  uint32_t (*gpu_lut_b)[143];

  uint8_t flag_byte;
  int32_t i_MultiUse;
  gpu_ion_mem_info pd;
  gpu_ion_mem_info stat;
  gpu_ion_mem_info roi;
  gpu_ion_mem_info LUT_A;
  gpu_ion_mem_info LUT_B;
  int32_t cameraID;
  int32_t buffer_stride;
  int32_t buffer_height;
};
static_assert(offsetof(sPAFParamInternal, i_paf_on) == 0);
static_assert(offsetof(sPAFParamInternal, i_alc_1d_2d) == 216 * 4);
static_assert(offsetof(sPAFParamInternal, input_raw_name) == 217 * 4);
static_assert(offsetof(sPAFParamInternal, lmv_prev_read) == 217 * 4 + 8 * 512);
static_assert(offsetof(sPAFParamInternal, i_row) == 217 * 4 + 8 * 512 + 8);
