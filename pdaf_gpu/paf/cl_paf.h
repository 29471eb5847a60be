// The PDAF launcher: a clCommon on one of the two kernel programs (main
// windows or multi windows), with one launcher method per kernel stage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "cl_common.h"

// The kernel programs as OpenCL C source (main windows, multi windows).
extern const char paf_cl_src_main_data[];
extern const char paf_cl_src_multi_data[];
// Device binaries of the programs; a size of 0 means none is embedded.
extern const unsigned char paf_cl_bin_main_data[];
extern const uint32_t paf_cl_bin_main_data_size;
extern const unsigned char paf_cl_bin_multi_data[];
extern const uint32_t paf_cl_bin_multi_data_size;

class clPAF : public clCommon {
 public:
  static constexpr int kKernelCount = 7;
  static constexpr int kBufferCount = 27;
  static constexpr int kVectorSize = 4;
  static constexpr size_t kOptionsSize = 2048;
  // Band filter defines of the build options: for each band B0..B2, filters
  // 0..2 as K_0, K_1, K_2, C_0, C_1, C_2, G; and the bypass define of each.
  static constexpr int kFilterTable[3][3][7] = {
      {{256, -426, 185, 1, -2, 1, 220}, {256, -375, 172, 1, 2, 1, 36}, {256, 0, 0, 1, 0, 0, 0}},
      {{256, -442, 195, 1, 0, -1, 70}, {256, -352, 145, 1, 0, -1, 115}, {256, 0, 0, 1, -1, 1, 120}},
      {{256, -308, 125, 1, -2, 1, 175}, {256, -74, 86, 1, 7, 1, 104}, {256, 0, 0, 1, 0, 0, 0}},
  };
  static constexpr int kFilterBypass[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};

  // Buffer slots shared with the driver.
  enum Slot : int {
    kSlotSrc = 0,
    kSlotMpdL = 1,
    kSlotMpdR = 2,
    kSlotDfFirst = 3,    // df_buf_L_B0 .. df_buf_R_B2 = 3 .. 8
    kSlotCorrFirst = 9,  // corr_frame_B0 .. corr_frame_B2 = 9 .. 11
    kSlotRoi = 12,
    kSlotStat = 13,
    kSlotLutA = 14,
    kSlotLutB = 15,
  };

  clPAF(const char* source_file, const char* source, const char* binary_file,
        const unsigned char* binary, size_t binary_size, cl_device_type device_type);

  void init_vector_info();
  void init_programs(const char* source_file, const char* source, const char* binary_file,
                     const unsigned char* binary, size_t binary_size);
  void init_kernels();
  // The program build options: the language standard on OpenCL C 2.0 and up,
  // the binning vector size and the band filter coefficients.
  char* build_options(char* out, size_t capacity);
  // Whether the program and all seven kernels exist, so frames can run.
  bool kernels_ready() const;

  bool binning_multi(int src_image_w, int src_image_h, int src_image_stride, int dst_image_w,
                     int dst_image_h, int dst_image_stride, int h_bin_no, int i_mpd_hbin,
                     int v_bin_no, int i_mpd_vbin, int i_mpd_vsft, int wdr_mode,
                     int i_wdr_coef_long, int i_wdr_shft_long, int i_wdr_coef_short,
                     int i_wdr_shft_short, int band_cnt, int ms_size, int main_roi_w,
                     int main_roi_h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v,
                     int i_alc_gap_h_inv, int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx,
                     int i_crop_sy, int i_af_cross, int i_alc_on, int buffer_stride,
                     int src_slot);
  bool binning_main(int src_image_w, int src_image_h, int src_image_stride, int dst_image_w,
                    int dst_image_h, int dst_image_stride, int h_bin_no, int i_mpd_hbin,
                    int v_bin_no, int i_mpd_vbin, int i_mpd_vsft, int wdr_mode,
                    int i_wdr_coef_long, int i_wdr_shft_long, int i_wdr_coef_short,
                    int i_wdr_shft_short, int main_start_x, int main_start_y, int main_end_x,
                    int main_end_y, int band_cnt, int ms_size, int main_roi_w, int main_roi_h,
                    int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v, int i_alc_gap_h_inv,
                    int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx, int i_crop_sy,
                    int i_af_cross, int i_alc_on, int buffer_stride, int src_slot);
  bool hist_multi(int w, int h, int buffer_stride);
  bool hist_main(int w, int h, int buffer_stride);
  bool satu_multi(int ms_size, int buffer_stride);
  bool satu_main(int ms_size, int buffer_stride);
  bool alc_multi(int w, int h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v,
                 int i_alc_gap_h_inv, int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx,
                 int i_crop_sy, int i_mpd_hbin, int i_mpd_vbin, int i_alc_on, int buffer_stride);
  bool alc_main(int h, int i_alc_lut_type, int i_alc_gap_h, int i_alc_gap_v, int i_alc_gap_h_inv,
                int i_alc_gap_v_inv, int i_crop_on, int i_crop_sx, int i_crop_sy, int i_mpd_hbin,
                int i_mpd_vbin, int i_alc_on, int end_x, int start_y, int buffer_stride);
  bool filter_multi(int w, int h, int band_cnt, int buffer_stride);
  bool filter_main(int end_x, int h, int start_y, int band_cnt, int buffer_stride);
  bool xcor_multi(int w, int h, int band_cnt, int buffer_stride);
  bool xcor_main(int w, int h, int start_x, int start_y, int band_cnt, int buffer_height,
                 int buffer_stride);
  bool acc_multi(int w, int h, int band_cnt, int ms_size, int buffer_stride);
  bool acc_main(int band_cnt, int buffer_height, int buffer_stride);

 private:
  // Binds the buffer slots, then the values, to kernel `kernel_slot` and
  // enqueues it; a missing buffer is logged under `launcher` and nothing runs.
  bool launch(const char* launcher, int kernel_slot, std::initializer_list<int> slots,
              std::initializer_list<int32_t> values, cl_uint dims, const size_t* offset,
              const size_t* global, const size_t* local);
  size_t binning_width(int dst_image_w) const;
  static size_t binning_height(int dst_image_h, int v_bin_no);

  bool divide_binning_width_ = true;
  bool skip_kernel_[6] = {};
  int32_t vector_size_ = kVectorSize;
  uint64_t reserved_[3] = {};
};
