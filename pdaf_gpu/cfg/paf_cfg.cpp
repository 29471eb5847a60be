#include "paf_cfg.h"

#include <android/log.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr const char* kTag = "PAF_GPU";
constexpr int kLineSize = 512;

struct Key {
  const char* name;
  bool text;
  size_t offset;
};

#define PAF_INT(name) Key{#name, false, offsetof(sPAFParamInternal, name)}
#define PAF_STR(name) Key{#name, true, offsetof(sPAFParamInternal, name)}

// Every key, in the printer's order.
constexpr Key kKeys[] = {
  PAF_STR(input_raw_name),
  PAF_STR(line_info_name),
  PAF_STR(dpc_info_name),
  PAF_STR(shd_coef_name),
  PAF_STR(slp_coef_name),
  PAF_STR(lmv_x_name),
  PAF_STR(lmv_y_name),
  PAF_INT(lmv_prev_read),
  PAF_STR(output_dir),
  PAF_INT(i_col),
  PAF_INT(i_row),
  PAF_INT(i_paf_on),
  PAF_INT(i_xcor_on),
  PAF_INT(i_af_cross),
  PAF_INT(i_roi_sx),
  PAF_INT(i_roi_sy),
  PAF_INT(i_roi_ex),
  PAF_INT(i_roi_ey),
  PAF_INT(i_mpd_on),
  PAF_INT(i_mpd_hbin),
  PAF_INT(i_mpd_vbin),
  PAF_INT(i_mpd_vsft),
  PAF_INT(i_mpd_dp),
  PAF_INT(i_mpd_dp_th),
  PAF_INT(i_phase_range),
  PAF_INT(i_active_x),
  PAF_INT(i_active_y),
  PAF_INT(i_af_size_x),
  PAF_INT(i_af_size_y),
  PAF_INT(i_dpc_on),
  PAF_INT(i_lmv_on),
  PAF_INT(i_lmv_shift),
  PAF_INT(i_alc_on),
  PAF_INT(i_alc_gap),
  PAF_INT(i_alc_1d_2d),
  PAF_INT(i_alc_lut_type),
  PAF_INT(i_alc_m2s_on),
  PAF_INT(i_alc_s2m_on),
  PAF_INT(i_alc_gap_h),
  PAF_INT(i_alc_gap_v),
  PAF_INT(i_alc_gap_h_inv),
  PAF_INT(i_alc_gap_v_inv),
  PAF_INT(i_b2_en),
  PAF_INT(i_sroi),
  PAF_INT(i_s1sx),
  PAF_INT(i_s1sy),
  PAF_INT(i_s1ex),
  PAF_INT(i_s1ey),
  PAF_INT(i_s2sx),
  PAF_INT(i_s2sy),
  PAF_INT(i_s2ex),
  PAF_INT(i_s2ey),
  PAF_INT(i_s3sx),
  PAF_INT(i_s3sy),
  PAF_INT(i_s3ex),
  PAF_INT(i_s3ey),
  PAF_INT(i_s4sx),
  PAF_INT(i_s4sy),
  PAF_INT(i_s4ex),
  PAF_INT(i_s4ey),
  PAF_INT(i_wdr_on),
  PAF_INT(i_wdr_coef_long),
  PAF_INT(i_wdr_coef_short),
  PAF_INT(i_wdr_shft_long),
  PAF_INT(i_wdr_shft_short),
  PAF_INT(i_mwm_cx),
  PAF_INT(i_mwm_cy),
  PAF_INT(i_mwm_sx),
  PAF_INT(i_mwm_sy),
  PAF_INT(i_mwm_ex),
  PAF_INT(i_mwm_ey),
  PAF_INT(i_mws_on),
  PAF_INT(i_mws_sx),
  PAF_INT(i_mws_sy),
  PAF_INT(i_mws_size_x),
  PAF_INT(i_mws_size_y),
  PAF_INT(i_mws_gap_x),
  PAF_INT(i_mws_gap_y),
  PAF_INT(i_mws_no_x),
  PAF_INT(i_mws_no_y),
  PAF_INT(i_crop_on),
  PAF_INT(i_crop_sx),
  PAF_INT(i_crop_sy),
  PAF_INT(i_crop_ex),
  PAF_INT(i_crop_ey),
  PAF_INT(i_i0_g0),
  PAF_INT(i_i0_k01),
  PAF_INT(i_i0_k02),
  PAF_INT(i_i0_ftype0),
  PAF_INT(i_i0_g1),
  PAF_INT(i_i0_k11),
  PAF_INT(i_i0_k12),
  PAF_INT(i_i0_c11),
  PAF_INT(i_i0_c12),
  PAF_INT(i_i0_g2),
  PAF_INT(i_i0_k21),
  PAF_INT(i_i0_k22),
  PAF_INT(i_i0_c21),
  PAF_INT(i_i0_c22),
  PAF_INT(i_i0_by0),
  PAF_INT(i_i0_by1),
  PAF_INT(i_i0_by2),
  PAF_INT(i_i1_g0),
  PAF_INT(i_i1_k01),
  PAF_INT(i_i1_k02),
  PAF_INT(i_i1_ftype0),
  PAF_INT(i_i1_g1),
  PAF_INT(i_i1_k11),
  PAF_INT(i_i1_k12),
  PAF_INT(i_i1_c11),
  PAF_INT(i_i1_c12),
  PAF_INT(i_i1_g2),
  PAF_INT(i_i1_k21),
  PAF_INT(i_i1_k22),
  PAF_INT(i_i1_c21),
  PAF_INT(i_i1_c22),
  PAF_INT(i_i1_by0),
  PAF_INT(i_i1_by1),
  PAF_INT(i_i1_by2),
  PAF_INT(i_i2_g0),
  PAF_INT(i_i2_k01),
  PAF_INT(i_i2_k02),
  PAF_INT(i_i2_ftype0),
  PAF_INT(i_i2_g1),
  PAF_INT(i_i2_k11),
  PAF_INT(i_i2_k12),
  PAF_INT(i_i2_c11),
  PAF_INT(i_i2_c12),
  PAF_INT(i_i2_g2),
  PAF_INT(i_i2_k21),
  PAF_INT(i_i2_k22),
  PAF_INT(i_i2_c21),
  PAF_INT(i_i2_c22),
  PAF_INT(i_i2_by0),
  PAF_INT(i_i2_by1),
  PAF_INT(i_i2_by2),
  PAF_INT(i_il_g0),
  PAF_INT(i_il_k01),
  PAF_INT(i_il_k02),
  PAF_INT(i_il_ftype0),
  PAF_INT(i_il_g1),
  PAF_INT(i_il_k11),
  PAF_INT(i_il_k12),
  PAF_INT(i_il_c11),
  PAF_INT(i_il_c12),
  PAF_INT(i_il_g2),
  PAF_INT(i_il_k21),
  PAF_INT(i_il_k22),
  PAF_INT(i_il_c21),
  PAF_INT(i_il_c22),
  PAF_INT(i_il_by0),
  PAF_INT(i_il_by1),
  PAF_INT(i_il_by2),
  PAF_INT(i_coring_ty),
  PAF_INT(i_coring_th),
  PAF_INT(i_i0_coring),
  PAF_INT(i_i1_coring),
  PAF_INT(i_i2_coring),
  PAF_INT(i_il_coring),
  PAF_INT(i_bin_first),
  PAF_INT(i_binning_num_b0),
  PAF_INT(i_binning_num_b1),
  PAF_INT(i_binning_num_b2),
  PAF_INT(i_binning_num_lmv),
  PAF_INT(i_bin0_skip),
  PAF_INT(i_bin1_skip),
  PAF_INT(i_bin2_skip),
  PAF_INT(i_binl_skip),
  PAF_INT(i_af_debug_mode),
  PAF_INT(i_lf_shift),
  PAF_INT(i_pafsat_on),
  PAF_INT(i_sat_lv),
  PAF_INT(i_sat_lv1),
  PAF_INT(i_sat_lv2),
  PAF_INT(i_sat_lv3),
  PAF_INT(i_sat_src),
  PAF_INT(i_cor_type),
  PAF_INT(i_g_ssd),
  PAF_INT(i_ob_value),
  PAF_INT(i_tail_mode),
  PAF_INT(i_af_layout),
  PAF_INT(i_af_pattern),
  PAF_INT(i_knee_on),
  PAF_INT(i_kn_inc0),
  PAF_INT(i_kn_inc1),
  PAF_INT(i_kn_inc2),
  PAF_INT(i_kn_inc3),
  PAF_INT(i_kn_inc4),
  PAF_INT(i_kn_inc5),
  PAF_INT(i_kn_inc6),
  PAF_INT(i_kn_inc7),
  PAF_INT(i_kn_offset1),
  PAF_INT(i_kn_offset2),
  PAF_INT(i_kn_offset3),
  PAF_INT(i_kn_offset4),
  PAF_INT(i_kn_offset5),
  PAF_INT(i_kn_offset6),
  PAF_INT(i_kn_offset7),
  PAF_INT(i_depth_on),
  PAF_INT(i_dmode),
  PAF_INT(i_dshift),
  PAF_INT(i_dksize1),
  PAF_INT(i_dksize2),
  PAF_INT(i_dbin_up),
  PAF_INT(i_dscale_up),
  PAF_INT(i_dsmoothe_on),
  PAF_INT(i_dscan_on),
  PAF_INT(i_dmedian_on),
  PAF_INT(i_dslope_on),
  PAF_INT(i_darm_edge_h),
  PAF_INT(i_dmedian_size),
  PAF_INT(i_dscan_edge),
  PAF_INT(i_dscan_penalty),
  PAF_INT(i_dout_stat_mode),
  PAF_INT(i_dinverse_snr),
  PAF_INT(i_dcoef_snr),
  PAF_INT(i_dcoef_edgeh),
  PAF_INT(i_dcoef_edgev),
  PAF_INT(i_dshift_filter),
  PAF_INT(i_dadd_filter),
  PAF_INT(i_dmask_filter1),
  PAF_INT(i_dmask_filter2),
  PAF_INT(i_dmask_filter3),
  PAF_INT(i_dmask_filter4),
  PAF_INT(i_dmask_filter5),
  PAF_INT(i_hist_on),
  PAF_INT(i_hist_data_selc),
  PAF_INT(i_hist_lev),
  PAF_INT(cameraID),
  PAF_INT(i_MultiUse),
};
#undef PAF_INT
#undef PAF_STR
static_assert(sizeof kKeys / sizeof kKeys[0] == 230);

const Key* FindKey(const char* token) {
  for (const Key& key : kKeys)
    if (std::strcmp(key.name, token) == 0) return &key;
  return nullptr;
}

int32_t* Word(sPAFParamInternal* paf, const Key& key) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(paf) + key.offset);
}

// Two's complement of a field `bits` wide, for a value given as the raw field.
void SignExtend(int32_t& v, int bits) {
  if (v >= (1 << (bits - 1))) v -= 1 << bits;
}

// The filter words of one band as the text gives them: raw register fields.
struct BandWords {
  int32_t *g0, *k01, *k02, *g1, *k11, *k12, *c11, *c12, *g2, *k21, *k22, *c21, *c22;
};

void ConvertBand(const BandWords& b) {
  for (int32_t* g : {b.g0, b.g1, b.g2}) *g &= 0x1ff;
  for (int32_t* k : {b.k01, b.k11, b.k21}) SignExtend(*k, 10);
  for (int32_t* k : {b.k02, b.k12, b.k22}) SignExtend(*k, 9);
  for (int32_t* c : {b.c11, b.c21}) SignExtend(*c, 5);
  for (int32_t* c : {b.c12, b.c22}) SignExtend(*c, 2);
}

#define PAF_BAND(p, n)                                                                        \
  BandWords {                                                                                 \
    &p->i_##n##_g0, &p->i_##n##_k01, &p->i_##n##_k02, &p->i_##n##_g1, &p->i_##n##_k11,        \
        &p->i_##n##_k12, &p->i_##n##_c11, &p->i_##n##_c12, &p->i_##n##_g2, &p->i_##n##_k21,   \
        &p->i_##n##_k22, &p->i_##n##_c21, &p->i_##n##_c22                                     \
  }

void ConvertFilters(sPAFParamInternal* p) {
  ConvertBand(PAF_BAND(p, i0));
  ConvertBand(PAF_BAND(p, i1));
  ConvertBand(PAF_BAND(p, i2));
  ConvertBand(PAF_BAND(p, il));
}
#undef PAF_BAND

// Parses "key <blanks> = <blanks> value" for one known key.
void ParseLine(const char* line, const Key& key, sPAFParamInternal* paf) {
  char format[64];
  if (key.text) {
    std::snprintf(format, sizeof format, "%s =%%%ds", key.name, kLineSize - 1);
    char value[kLineSize];
    if (std::sscanf(line, format, value) == 1)
      std::memcpy(reinterpret_cast<char*>(paf) + key.offset, value, std::strlen(value) + 1);
  } else {
    std::snprintf(format, sizeof format, "%s =%%d", key.name);
    int value = 0;
    if (std::sscanf(line, format, &value) == 1) *Word(paf, key) = value;
  }
}

}  // namespace

int paf_read_cfg(const char* path, sPAFParamInternal* paf) {
  FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file || !paf) {
    std::printf("ERROR: Could not open configuration file %s.\n", path ? path : "(null)");
    if (file) std::fclose(file);
    return 0;
  }
  char line[kLineSize];
  while (std::fgets(line, sizeof line, file)) {
    const char first = line[0];
    if (first == '\n' || first == '\r' || first == ' ' || first == '#') continue;
    char token[kLineSize];
    size_t n = std::strcspn(line, " \t\n");
    std::memcpy(token, line, n);
    token[n] = '\0';
    if (const Key* key = FindKey(token)) ParseLine(line, *key, paf);
  }
  std::fclose(file);
  ConvertFilters(paf);
  return 1;
}

void paf_print_cfg(const sPAFParamInternal* paf) {
  if (!paf) return;
  __android_log_print(ANDROID_LOG_DEBUG, kTag, "------------ PAF Param ------------\n");
  for (const Key& key : kKeys) {
    const char* field = reinterpret_cast<const char*>(paf) + key.offset;
    const bool tabbed =
        std::strcmp(key.name, "input_raw_name") == 0 || std::strcmp(key.name, "line_info_name") == 0;
    if (key.text && tabbed)
      __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s\t   = %s\n", key.name, field);
    else if (key.text)
      __android_log_print(ANDROID_LOG_DEBUG, kTag, "%-19s= %s\n", key.name, field);
    else
      __android_log_print(ANDROID_LOG_DEBUG, kTag, "%-19s= %d\n", key.name,
                          *reinterpret_cast<const int32_t*>(field));
  }
}

namespace paf_cfg {
int KeyCount() { return static_cast<int>(sizeof kKeys / sizeof kKeys[0]); }
}  // namespace paf_cfg
