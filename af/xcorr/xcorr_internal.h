// Software phase correlation engine of the tele camera: records and stages.
#pragma once
#include <cstddef>
#include <cstdint>

#include "af_internal.h"

namespace xcl {
struct U16x8;  // eight unsigned 16-bit lanes (xcorr_lanes.h)
}

// Diagnostic sink of the engine: every message begins with "[xcaf]" and is
// discarded. Inline and empty, so nothing is formatted on the frame path.
__attribute__((format(printf, 1, 2))) inline void EmptyPrintfXc(const char*, ...) {}

// The 17 coefficient fields of one band filter.
#define PAF_FILTER_FIELDS(X, p)                                                                              \
  X(p##g0) X(p##k01) X(p##k02) X(p##ftype0) X(p##g1) X(p##k11) X(p##k12) X(p##c11) X(p##c12) X(p##g2)      \
  X(p##k21) X(p##k22) X(p##c21) X(p##c22) X(p##by0) X(p##by1) X(p##by2)

// The 192 configuration fields, in record order; the engine record starts
// with the same fields.
#define PAF_CONFIG_FIELDS(X)                                                                                   \
  X(i_paf_on) X(i_col) X(i_row) X(i_xcor_on) X(i_af_cross) X(i_mpd_on) X(i_reserved6) X(i_mpd_hbin)          \
  X(i_mpd_vbin) X(i_mpd_vsft) X(i_mpd_dp) X(i_mpd_dp_th) X(i_phase_range) X(i_active_x) X(i_active_y)        \
  X(i_af_size_x) X(i_af_size_y) X(i_dpc_on) X(i_lmv_on) X(i_lmv_shift) X(i_alc_on) X(i_alc_gap)              \
  X(i_alc_1d_2d) X(i_alc_lut_type) X(i_alc_m2s_on) X(i_alc_s2m_on) X(i_alc_gap_h) X(i_alc_gap_v)             \
  X(i_alc_gap_h_inv) X(i_alc_gap_v_inv) X(i_b2_en) X(i_roi_sx) X(i_roi_sy) X(i_roi_ex) X(i_roi_ey) X(i_sroi)  \
  X(i_s1sx) X(i_s1sy) X(i_s1ex) X(i_s1ey) X(i_s2sx) X(i_s2sy) X(i_s2ex) X(i_s2ey) X(i_s3sx) X(i_s3sy)        \
  X(i_s3ex) X(i_s3ey) X(i_s4sx) X(i_s4sy) X(i_s4ex) X(i_s4ey) X(i_wdr_on) X(i_wdr_coef_long)                 \
  X(i_wdr_coef_short) X(i_wdr_shft_long) X(i_wdr_shft_short) X(i_mwm_cx) X(i_mwm_cy) X(i_mwm_sx)             \
  X(i_mwm_sy) X(i_mwm_ex) X(i_mwm_ey) X(i_mws_on) X(i_mws_sx) X(i_mws_sy) X(i_mws_size_x) X(i_mws_size_y)    \
  X(i_mws_gap_x) X(i_mws_gap_y) X(i_mws_no_x) X(i_mws_no_y) X(i_crop_on) X(i_crop_sx) X(i_crop_sy)           \
  X(i_crop_ex) X(i_crop_ey) PAF_FILTER_FIELDS(X, i_i0_) PAF_FILTER_FIELDS(X, i_i1_)                          \
  PAF_FILTER_FIELDS(X, i_i2_) PAF_FILTER_FIELDS(X, i_il_) X(i_coring_ty) X(i_coring_th) X(i_i0_coring)       \
  X(i_i1_coring) X(i_i2_coring) X(i_il_coring) X(i_bin_first) X(i_binning_num_b0) X(i_binning_num_b1)        \
  X(i_binning_num_b2) X(i_binning_num_lmv) X(i_bin0_skip) X(i_bin1_skip) X(i_bin2_skip) X(i_binl_skip)       \
  X(i_af_debug_mode) X(i_lf_shift) X(i_pafsat_on) X(i_sat_lv1) X(i_sat_lv2) X(i_sat_lv3) X(i_sat_src)        \
  X(i_cor_type) X(i_g_ssd) X(i_ob_value) X(i_tail_mode) X(i_af_layout) X(i_af_pattern) X(i_sat_lv)           \
  X(i_knee_on) X(i_kn_inc0) X(i_kn_inc1) X(i_kn_inc2) X(i_kn_inc3) X(i_kn_inc4) X(i_kn_inc5) X(i_kn_inc6)    \
  X(i_kn_inc7) X(i_kn_offset1) X(i_kn_offset2) X(i_kn_offset3) X(i_kn_offset4) X(i_kn_offset5)               \
  X(i_kn_offset6) X(i_kn_offset7) X(dual_flag) X(dual_num)

#define PAF_DECLARE_FIELD(name) int32_t name;

constexpr int kPafConfigFields = 192;

// Configuration record: the 192 fields, then the change flag and the
// vertical shift applied to tele phase ROIs.
struct sPAFConfigData {
  PAF_CONFIG_FIELDS(PAF_DECLARE_FIELD)
  int32_t i_change_config;
  int32_t i_roi_shift;
};
static_assert(sizeof(sPAFConfigData) == 194 * 4);
static_assert(offsetof(sPAFConfigData, i_i0_g0) == 77 * 4);
static_assert(offsetof(sPAFConfigData, i_il_by2) == 144 * 4);
static_assert(offsetof(sPAFConfigData, i_pafsat_on) == 162 * 4);
static_assert(offsetof(sPAFConfigData, i_af_layout) == 171 * 4);
static_assert(offsetof(sPAFConfigData, dual_num) == 191 * 4);
static_assert(offsetof(sPAFConfigData, i_change_config) == 192 * 4);

// Result record: nine window records, then the validity flag.
struct _sTeleMWCorrWindow {
  uint16_t band_a[10];
  uint16_t band_b[10];
  uint16_t band_c[10];
  uint16_t sat_cnt[6];
};
struct _sTeleMWCorrSTAT {
  _sTeleMWCorrWindow win[9];
  uint8_t mm_corr_valid;
};
static_assert(sizeof(_sTeleMWCorrWindow) == 72);
static_assert(offsetof(_sTeleMWCorrSTAT, mm_corr_valid) == 648);

struct sPAFWindow {
  int32_t sx, sy, ex, ey;
};

enum _TelePhaseRatio : int32_t {
  TELE_PHASE_504x744 = 0,
  TELE_PHASE_504x560 = 1,
  TELE_PHASE_376x744 = 2,
  TELE_PHASE_504x472 = 3,
  TELE_PHASE_NONE = 4,
};

// Image geometry of the engine and sizes of its tables.
constexpr int kPafImgRows = 372;
constexpr int kPafImgCols = 504;
constexpr int kPafSsdCols = 1008;
constexpr int kPafMultiWinCapacity = 209;  // the multi-window cells the result area holds
constexpr int kPafResultWords = 9656;
constexpr int kPafWinRecord = 66;
constexpr int kPafAlcCells = 143;  // 11 grid lines x 13 columns

// Engine record: one per library, on the heap behind g_tele_paf_param.
struct sPAFParam {
  PAF_CONFIG_FIELDS(PAF_DECLARE_FIELD)
  int32_t lmv_prev_read;
  int32_t roi_size_x, roi_size_y;
  int32_t bin_size_x[4];
  int32_t lmv_len[2];  // lmv_size_x, lmv_size_y: lengths of the motion profiles
  int32_t mpd_size_x, mpd_size_y;
  int32_t sroi_num;
  sPAFWindow main_win[9];
  sPAFWindow sub_roi[4];
  int32_t mws_on;
  int32_t mws_grid[8];
  sPAFWindow multi_win[kPafMultiWinCapacity];
  uint16_t** pd_img[4];
  int16_t** fil_img[4];
  uint16_t** ready_img;
  int16_t lmv_prof[4][kPafImgCols];  // previous X, current X, previous Y, current Y
  uint16_t** lmv_buf[5];
  uint16_t alc_line[2][129];
  uint32_t alc_gain[2][4][kPafAlcCells];
  uint16_t result[kPafResultWords];
  uint16_t* wdr_buf[2];
  int32_t* ssd_buf;
  int32_t proc_area[5];
};
static_assert(offsetof(sPAFParam, lmv_prev_read) == kPafConfigFields * 4);

extern sPAFParam* g_tele_paf_param;

// Rounding shift: division by 2^n rounded half away from zero (n >= 1),
// with 32-bit wrapping sums.
inline int32_t rndsft(int32_t x, int32_t n) {
  const uint32_t t = static_cast<uint32_t>(x) + (x < 0 ? 0xFFFFFFFFu : 0u) + (1u << (n - 1));
  return static_cast<int32_t>(t) >> n;
}
// 32-bit wrapping arithmetic of the fixed-point stages.
inline int32_t wmul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wadd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Control (tele_correlation.cpp).
void BeginTeleConfigData(void* config, _TelePhaseRatio scenario, uint16_t enable);
int paf_read_cfg(sPAFConfigData* config, sPAFParam* param);
int paf_alloc_buf(sPAFParam* param);
void paf_free_buf(sPAFParam* param);
int32_t paf_b2b_k8(int32_t value, int32_t mode, int32_t bits);
void paf_print_cfg(const sPAFParam* param);
void paf_read_input_tail(int32_t a, int32_t b, sPAFParam* param, const uint8_t* data);
int TelePafCorrelationVersion();

// Driver and extraction (paf_main.cpp).
int paf_main(sPAFParam* param, const uint16_t* stream, _sTeleMWCorrSTAT* result);
void paf_window(sPAFParam* param);
void paf_check_roi(sPAFParam* param);
void paf_daf(sPAFParam* param, const uint16_t* stream);
void paf_mpd(sPAFParam* param, const uint16_t* stream);
void paf_ready(sPAFParam* param, int mode);
// Vector forms of the two extractions.
void paf_daf_vec(sPAFParam* param, const uint16_t* stream);
void paf_mpd_vec(sPAFParam* param, const uint16_t* stream);
// The stages one frame runs: paf_main runs the vector forms, and the scalar
// forms, their reference, give the same frame.
struct PafStages {
  void (*daf)(sPAFParam*, const uint16_t*);
  void (*mpd)(sPAFParam*, const uint16_t*);
  void (*alc)(sPAFParam*);
  void (*satu)(sPAFParam*);
  void (*filter)(sPAFParam*, int);
  void (*xcor)(sPAFParam*, int);
};
extern const PafStages kPafScalarStages, kPafVectorStages;
int paf_run_frame(sPAFParam* param, const uint16_t* stream, _sTeleMWCorrSTAT* result, const PafStages& stages);
int paf_config_fits(const sPAFParam* param);

// Corrections (paf_correct.cpp).
void paf_alc2dNeon(sPAFParam* param);
void paf_satu1(sPAFParam* param);
void paf_alc2d(sPAFParam* param);
void paf_alc(sPAFParam* param);
void paf_satu_unit1(uint16_t** map, int x0, int y0, int x1, int y1, uint16_t* out);
int paf_satu_unit(uint16_t** img, int x0, int y0, int x1, int y1, int level);
void paf_knee(sPAFParam* param);
int is_dpclogic(const int* a, const int* d, int n, int th);
void paf_mdpc(sPAFParam* param, int width, int height, const uint16_t* in1, const uint16_t* in2, uint16_t* out1,
              uint16_t* out2);
void paf_mdpc_neon(sPAFParam* param, int width, int height, const xcl::U16x8* in1, const xcl::U16x8* in2,
                   uint16_t* out1, uint16_t* out2);
// Vector forms of the frame's correction stages; same arguments and results.
void paf_alc2dNeon_vec(sPAFParam* param);
void paf_satu1_vec(sPAFParam* param);
void paf_satu_unit1_vec(uint16_t** map, int x0, int y0, int x1, int y1, uint16_t* out);

// Band filters (paf_filter.cpp).
void paf_filter(sPAFParam* param, int band);
int paf_filter_bin(int16_t** src, int16_t** dst, int w, int h, int num, int skip);
void paf_filter_fil(sPAFParam* param, int16_t** in, int16_t** out, int w, int h, int set);
void paf_fil_df1_new2(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* b, int bypass);
void paf_fil_df1_new2_1(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                        const int* k, const int* b, int bypass);
void paf_fil_df2_new1(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* c, int bypass);
void paf_fil_df2_new1_1(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                        const int* k, const int* c, int bypass);
// Single rows of each section, in the grouped (vector-lane) and the single-row form.
void paf_df1_row_grouped(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* b);
void paf_df1_row_single(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* b);
void paf_df2_row_grouped(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* c);
void paf_df2_row_single(const int16_t* in, int16_t* out, int c0, int c1, int g, const int* k, const int* c);
// Vector forms (grouped rows one per lane); same arguments and results.
void paf_filter_vec(sPAFParam* param, int band);
void paf_filter_fil_vec(sPAFParam* param, int16_t** in, int16_t** out, int w, int h, int set);
int paf_filter_bin_vec(int16_t** src, int16_t** dst, int w, int h, int num, int skip);
void paf_fil_df1_new2_vec(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* b,
                          int bypass);
void paf_fil_df1_new2_1_vec(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                            const int* k, const int* b, int bypass);
void paf_fil_df2_new1_vec(int16_t** in, int16_t** out, int w, int h, int g, const int* k, const int* c,
                          int bypass);
void paf_fil_df2_new1_1_vec(int16_t** in, int16_t** out, int x0, int x1, int y0, int y1, int w, int h, int g,
                            const int* k, const int* c, int bypass);

// Correlation and statistics (paf_xcor.cpp).
void paf_xcor(sPAFParam* param, int band);
void paf_xcor_frame_ssd(int16_t** a, int16_t** b, int w, int h, int, int, int, int, int32_t* planes);
void paf_xcor_frame_ssd_1(int16_t** a, int16_t** b, int x0, int x1, int y0, int y1, int w, int h, int, int, int,
                          int, int32_t* planes);
void paf_xcor_roi(int sx, int sy, int ex, int ey, int num, const int32_t* planes, uint32_t* sums, int w, int h);
void paf_xcor_min(uint32_t* sums, int range, int mode, uint16_t* values, uint16_t* word);
void paf_xcor_update(sPAFParam* param, int kind, int index, int first_pair, int band, const uint16_t* values,
                     uint16_t word);
void paf_lmv(sPAFParam* param);
void paf_write_stat01(sPAFParam* param, _sTeleMWCorrSTAT* stat);
// Vector forms of the band correlation and its plane and window-sum steps.
void paf_xcor_vec(sPAFParam* param, int band);
void paf_xcor_frame_ssd_vec(int16_t** a, int16_t** b, int w, int h, int, int, int, int, int32_t* planes);
void paf_xcor_frame_ssd_1_vec(int16_t** a, int16_t** b, int x0, int x1, int y0, int y1, int w, int h, int, int,
                              int, int, int32_t* planes);
void paf_xcor_roi_vec(int sx, int sy, int ex, int ey, int num, const int32_t* planes, uint32_t* sums, int w,
                      int h);
