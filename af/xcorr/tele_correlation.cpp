// Control side of the tele software correlation engine: configuration record
// and its scenario defaults, tele phase ROI, level gains, creation and the
// per-frame entry. The AF library reaches it only behind CheckSwPafEnable.
#include <cstring>

#include "qv_arrays.h"
#include "xcorr_internal.h"

namespace {
// Both records have static storage, so they start as all zeros. With i_change_config at 0,
// paf_read_cfg copies nothing from g_config until BeginTeleConfigData has run on it.
sPAFConfigData g_config;
_sTeleMWCorrSTAT g_result;

// The rows of kScenario fill these fields by position, so a field added or moved here shifts the
// meaning of the numbers in the table.
struct ScenarioDefaults {
  int32_t col, row, gap_h, gap_v, gap_h_inv, gap_v_inv, crop_on, crop_sx, crop_sy;
};
// Indexed by _TelePhaseRatio, with row 4 for no scenario. row is half the line count in the enum
// name (744 gives 372). The inverse gaps are 65535 / gap, truncated: 21 gives 3120, 16 gives 4095,
// 9 gives 7281. In the second and third rows the crop start centres the smaller area in the 504 x
// 372 image: (372 - 280) / 2 = 46 and (504 - 376) / 2 = 64.
constexpr ScenarioDefaults kScenario[5] = {
    {504, 372, 21, 9, 3120, 7281, 0, 0, 0},  {504, 280, 21, 7, 3120, 9362, 1, 0, 46},
    {376, 372, 16, 9, 4095, 7281, 1, 64, 0}, {504, 236, 21, 6, 3120, 10922, 1, 0, 136},
    {0, 0, 0, 0, 0, 0, 0, 0, 0},
};

struct FilterDefaults {
  int32_t v[17];
};
// One row per filter set, in the order i_i0_, i_i1_, i_i2_, i_il_. Signed coefficients are stored
// here as unsigned two's complement fields and get their sign in paf_read_cfg; 934 in a 10-bit
// field, for example, stands for -90.
constexpr FilterDefaults kFilter[4] = {
    {{260, 564, 207, 0, 120, 934, 23, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {{260, 641, 152, 0, 80, 722, 152, 0, 3, 35, 673, 148, 4, 1, 0, 0, 0}},
    {{260, 564, 207, 0, 120, 934, 23, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {{229, 569, 208, 0, 118, 896, 10, 7, 1, 53, 929, 50, 4, 0, 1, 1, 1}},
};

constexpr uint32_t kAlcUnity = 1024;

// Fallback for LoadCalTele when there is no usable calibration. It writes the same cells as the
// calibrated path, all in alc_gain[0]; alc_gain[1] is left as it was.
void SetDefaultGains(sPAFParam* p) {
  for (int i = 0; i < kPafAlcCells; ++i) {
    p->alc_gain[0][0][i] = kAlcUnity;
    p->alc_gain[0][1][i] = kAlcUnity;
    p->alc_gain[0][2][i] = 0;
    p->alc_gain[0][3][i] = 0;
  }
}

// Reading byte by byte works at any alignment and on any host byte order. Bytes 1, 2, 0, 0 give 1
// + 2 * 256 = 513. The widening to uint32_t comes before the shift, so a top byte of 128 or more
// does not shift into the sign bit of an int.
uint32_t ReadLe32(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}
}  // namespace

sPAFConfigData& tele_config_data = g_config;
_sTeleMWCorrSTAT& g_tele_corr_result = g_result;
// Null until InitTelePafCorrelation succeeds in allocating the record, and null again after
// DeinitTelePafCorrelation; the entry points test it to tell whether an engine exists.
sPAFParam* g_tele_paf_param = nullptr;

int TelePafCorrelationVersion() { return 272; }

// Fills the record for one scenario and flags it as changed, so the engine picks it up on the next
// paf_read_cfg. The untyped pointer is cast without a check and must refer to a whole
// sPAFConfigData. Values a caller has set before, such as a window from SetRoiTelePhase, are
// overwritten.
void BeginTeleConfigData(void* config, _TelePhaseRatio scenario, uint16_t enable) {
  if (!config) return;
  auto* c = static_cast<sPAFConfigData*>(config);
  // The enum has an int32_t base and can carry other values; anything outside 0 to 3 lands on the
  // all-zero row.
  const int s = (scenario >= 0 && scenario <= 3) ? scenario : 4;
  const ScenarioDefaults& d = kScenario[s];
  // The ROI end and the maximum window size both start as the full image size. SetRoiTelePhase
  // later checks against these fields, so they must be set before it is called.
  c->i_col = c->i_active_x = c->i_af_size_x = c->i_roi_ex = d.col;
  c->i_row = c->i_active_y = c->i_af_size_y = c->i_roi_ey = d.row;
  c->i_alc_gap_h = d.gap_h;
  c->i_alc_gap_v = d.gap_v;
  c->i_alc_gap_h_inv = d.gap_h_inv;
  c->i_alc_gap_v_inv = d.gap_v_inv;
  c->i_crop_on = d.crop_on;
  c->i_crop_sx = d.crop_sx;
  c->i_crop_sy = d.crop_sy;

  c->i_paf_on = enable;
  // Any nonzero enable becomes 1, but an unknown scenario forces 0, since its image size is 0 x 0.
  if (c->i_paf_on != 0) {
    if (s == 4) {
      c->i_paf_on = 0;
      EmptyPrintfXc("[xcaf] func     :   %s (line %d) we can't find there is tele phase scenario! i_paf_on = %d \n",
                    __func__, __LINE__, c->i_paf_on);
    } else {
      c->i_paf_on = 1;
    }
  }

  c->i_xcor_on = 1;
  c->i_af_cross = 1;
  c->i_mpd_on = 0;
  c->i_reserved6 = 0;
  c->i_mpd_hbin = 1;
  c->i_mpd_vbin = 1;
  c->i_mpd_vsft = 1;
  c->i_mpd_dp = 0;
  c->i_mpd_dp_th = 100;
  c->i_phase_range = 0;
  c->i_dpc_on = 0;
  c->i_lmv_on = 0;
  c->i_lmv_shift = 1;
  c->i_alc_on = 0;
  c->i_alc_gap = 0;
  c->i_alc_1d_2d = 0;
  c->i_alc_lut_type = 0;
  c->i_alc_m2s_on = 0;
  c->i_alc_s2m_on = 0;
  c->i_b2_en = 1;
  c->i_roi_sx = 0;
  c->i_roi_sy = 0;
  c->i_sroi = 0;
  // Walks the 16 fields from i_s1sx to i_s4ey as one array, which depends on their being adjacent
  // in PAF_CONFIG_FIELDS.
  int32_t* sub = &c->i_s1sx;
  for (int i = 0; i < 16; ++i) sub[i] = 0;
  c->i_wdr_on = 0;
  c->i_wdr_coef_long = 1;
  c->i_wdr_coef_short = 1;
  c->i_wdr_shft_long = 0;
  c->i_wdr_shft_short = 0;
  // The default window spans columns 200 to 303 and rows 140 to 235, which is 104 x 96 with both
  // ends counted, and the centre fields hold half of that, 52 and 48. It fits all four scenarios:
  // the smallest has 236 rows, so 235 is its last.
  c->i_mwm_cx = 52;
  c->i_mwm_cy = 48;
  c->i_mwm_sx = 200;
  c->i_mwm_sy = 140;
  c->i_mwm_ex = 303;
  c->i_mwm_ey = 235;
  c->i_mws_on = 0;
  c->i_mws_sx = 0;
  c->i_mws_sy = 2;
  c->i_mws_size_x = 54;
  c->i_mws_size_y = 72;
  c->i_mws_gap_x = 0;
  c->i_mws_gap_y = 0;
  c->i_mws_no_x = 9;
  c->i_mws_no_y = 5;
  c->i_crop_ex = 0;
  c->i_crop_ey = 0;
  // The four sets lie back to back, 4 * 17 = 68 fields from index 77 to 144; the static_asserts on
  // i_i0_g0 and i_il_by2 guard both ends of this run.
  int32_t* filters = &c->i_i0_g0;
  for (int f = 0; f < 4; ++f)
    for (int i = 0; i < 17; ++i) filters[f * 17 + i] = kFilter[f].v[i];
  c->i_coring_ty = 0;
  c->i_coring_th = 0;
  c->i_i0_coring = c->i_i1_coring = c->i_i2_coring = c->i_il_coring = 0;
  c->i_bin_first = 1;
  c->i_binning_num_b0 = c->i_binning_num_b1 = c->i_binning_num_b2 = c->i_binning_num_lmv = 0;
  c->i_bin0_skip = c->i_bin1_skip = c->i_bin2_skip = c->i_binl_skip = 0;
  c->i_af_debug_mode = 0;
  c->i_lf_shift = 1;
  c->i_pafsat_on = 1;
  c->i_sat_lv1 = 800;
  c->i_sat_lv2 = 1000;
  c->i_sat_lv3 = 900;
  c->i_sat_src = 1;
  c->i_cor_type = 0;
  c->i_g_ssd = 0;
  c->i_ob_value = 64;
  c->i_tail_mode = 0;
  c->i_af_layout = 2;
  c->i_af_pattern = 26265;
  c->i_sat_lv = 1023;
  c->i_knee_on = 0;
  static constexpr int32_t kInc[8] = {1880, 933, 702, 530, 401, 303, 230, 174};
  static constexpr int32_t kOffset[7] = {27, 41, 62, 94, 142, 216, 327};
  // Eight increments but seven offsets: the offset fields are numbered from 1, so off[0] is
  // i_kn_offset1.
  int32_t* inc = &c->i_kn_inc0;
  for (int i = 0; i < 8; ++i) inc[i] = kInc[i];
  int32_t* off = &c->i_kn_offset1;
  for (int i = 0; i < 7; ++i) off[i] = kOffset[i];

  c->i_roi_shift = 0;
  // Without this flag paf_read_cfg would keep the engine on its previous settings.
  c->i_change_config = 1;
}

// Picks the scenario by an exact match of width and height, then rebuilds the whole record. The
// result is 0 on every path and so tells nothing about success; look at i_paf_on instead.
// element_size and shift are just logged and may be null.
int ChageModeStreamONTeleConfigData(const uint16_t* enable, const int16_t* width, const int16_t* height,
                                    const int16_t* element_size, const uint32_t* shift, sPAFConfigData* config) {
  if (!enable || !width || !height || !config) return 0;
  EmptyPrintfXc("[xcaf] %s (line %d) tele_paf_enable %d width %d height %d element_size %d sensor_shifted_num %u\n",
                __func__, __LINE__, *enable, *width, *height, element_size ? *element_size : 0,
                shift ? *shift : 0u);
  // A negative size turns into a large unsigned value, matches no scenario and ends up with
  // i_paf_on at 0.
  const uint16_t w = static_cast<uint16_t>(*width);
  const uint16_t h = static_cast<uint16_t>(*height);
  _TelePhaseRatio scenario = TELE_PHASE_NONE;
  if (w == 376 && h == 744) {
    scenario = TELE_PHASE_376x744;
  } else if (w == 504 && h == 744) {
    scenario = TELE_PHASE_504x744;
  } else if (w == 504 && h == 560) {
    scenario = TELE_PHASE_504x560;
  } else if (w == 504 && h == 472) {
    scenario = TELE_PHASE_504x472;
  } else {
    EmptyPrintfXc("[xcaf] %s (line %d) g_tele_phase_ratio = %d\n", __func__, __LINE__, scenario);
  }
  BeginTeleConfigData(config, scenario, *enable);
  return 0;
}

// Checks a window, shrinks it if it is larger than the allowed size, and stores it for the next
// frame. Returns 1 when stored; on 0 the config keeps its former window. A shrunken window is also
// written back to the caller's roi.
int SetRoiTelePhase(sPAFConfigData* config, _RoiTelePhase* roi) {
  if (!config || !roi) return 0;
  int32_t cx = roi->cx, cy = roi->cy, sx = roi->start_x, sy = roi->start_y, ex = roi->end_x, ey = roi->end_y;
  if (cx < 0 || cy < 0 || sx < 0 || sy < 0 || ex < 0 || ey < 0) {
    EmptyPrintfXc("[xcaf] %s - NG!!! tele roi minus value\n", __func__);
    return 0;
  }
  // An end equal to the limit is accepted, so 504 passes for a 504-column image.
  if (ex > config->i_roi_ex || ey > config->i_roi_ey) {
    EmptyPrintfXc("[xcaf] %s - NG!!! tele roi over value\n", __func__);
    return 0;
  }
  // With the defaults i_af_size_x equals i_roi_ex, so this runs just when the size has been set
  // smaller. The window shrinks about its middle: with a size of 400, 20 to 480 is 60 too wide and
  // becomes 50 to 450. cx becomes half the size, 200, not a position in the image. The 20 in the
  // message is fixed text, not the limit.
  if (ex - sx > config->i_af_size_x) {
    const int32_t d = (ex - sx) - config->i_af_size_x;
    sx += d / 2;  // d > 0, so truncation is the floor
    ex = sx + config->i_af_size_x;
    cx = config->i_af_size_x / 2;
    EmptyPrintfXc("[xcaf] %s - modify x size over 20 ex %d cx %d\n", __func__, ex, cx);
    roi->start_x = sx;
    roi->end_x = ex;
    roi->cx = cx;
  }
  if (ey - sy > config->i_af_size_y) {
    const int32_t d = (ey - sy) - config->i_af_size_y;
    // An odd excess takes the extra row off the end: 5 too many moves the start by 2 and the end
    // by 3.
    sy += d / 2;
    ey = sy + config->i_af_size_y;
    cy = config->i_af_size_y / 2;
    EmptyPrintfXc("[xcaf] %s - modify y size over 28 ey %d cy %d\n", __func__, ey, cy);
    roi->start_y = sy;
    roi->end_y = ey;
    roi->cy = cy;
  }
  // Only vertical values are shifted, and only in the config; roi keeps unshifted rows. With a
  // shift of 1, row 140 is stored as 70. The limits above are therefore compared in unshifted
  // rows.
  const int32_t shift = config->i_roi_shift;
  config->i_mwm_cx = cx;
  config->i_mwm_cy = cy >> shift;
  config->i_mwm_sx = sx;
  config->i_mwm_sy = sy >> shift;
  config->i_mwm_ex = ex;
  config->i_mwm_ey = ey >> shift;
  config->i_change_config = 1;
  return 1;
}

// Mode 0 keeps the low bits as an unsigned field; any other mode reads the field as two's
// complement. With 10 bits, 934 is at least 512 and becomes 934 - 1024 = -90, while 207 stays. The
// signed branch does not mask, so its input must already fit the field; a value that is already
// negative passes unchanged.
int32_t paf_b2b_k8(int32_t value, int32_t mode, int32_t bits) {
  if (mode == 0) return static_cast<int32_t>(static_cast<uint32_t>(value) & ((1u << bits) - 1u));
  return value >= (1 << (bits - 1)) ? value - (1 << bits) : value;
}

// Brings the engine record up to date with the config. Returns 0 just for a null argument; an
// unchanged config counts as success and costs no copy. Whoever edits the config must set
// i_change_config, or the edit stays unseen.
int paf_read_cfg(sPAFConfigData* config, sPAFParam* param) {
  if (!config || !param) return 0;
  if (config->i_change_config == 0) return 1;
  // Works because both records begin with the same field list. The count stops before
  // i_change_config and i_roi_shift, which have no place in the engine record and would overwrite
  // lmv_prev_read and roi_size_x.
  std::memcpy(param, config, kPafConfigFields * sizeof(int32_t));
  int32_t* filters = &param->i_i0_g0;
  for (int f = 0; f < 4; ++f) {
    int32_t* v = filters + f * 17;
    // g0 k01 k02 ftype0 g1 k11 k12 c11 c12 g2 k21 k22 c21 c22 by0 by1 by2
    v[0] = paf_b2b_k8(v[0], 0, 9);
    v[1] = paf_b2b_k8(v[1], 1, 10);
    v[2] = paf_b2b_k8(v[2], 1, 9);
    v[4] = paf_b2b_k8(v[4], 0, 9);
    v[5] = paf_b2b_k8(v[5], 1, 10);
    v[6] = paf_b2b_k8(v[6], 1, 9);
    v[7] = paf_b2b_k8(v[7], 1, 5);
    v[8] = paf_b2b_k8(v[8], 1, 2);
    v[9] = paf_b2b_k8(v[9], 0, 9);
    v[10] = paf_b2b_k8(v[10], 1, 10);
    v[11] = paf_b2b_k8(v[11], 1, 9);
    v[12] = paf_b2b_k8(v[12], 1, 5);
    v[13] = paf_b2b_k8(v[13], 1, 2);
  }
  // The flag belongs to the config, not to the engine. After InitTelePafCorrelation makes a new
  // record, it must be set again for that record to be filled.
  config->i_change_config = 0;
  return 1;
}

// Loads the level gains into the current engine, so it has to follow InitTelePafCorrelation, and
// again after each new init, which drops the old record. No length is passed: with an accepted
// date the blob is read up to byte 3414, otherwise just its first four bytes.
void LoadCalTele(const void* blob, uint8_t dual_flag, uint8_t dual_number) {
  sPAFParam* p = g_tele_paf_param;
  if (!p) return;  // no engine to load into
  if (!blob) {
    EmptyPrintfXc("[xcaf] %s (line %d) : paf_cal_data_info = NULL!!! \n", __func__, __LINE__);
    SetDefaultGains(p);
    p->dual_flag = 0;
    p->dual_num = 0;
  } else {
    const auto* b = static_cast<const uint8_t*>(blob);
    const uint32_t date = ReadLe32(b);
    EmptyPrintfXc("[xcaf] %s (line %d) : cal date %u dual_flag %d dual_num %d\n", __func__, __LINE__, date,
                  dual_flag, dual_number);
    // The lower bound is accepted, the upper one is not. A block of all zeros or all 0xFF bytes
    // falls outside the range and gets the default gains, though the dual values are still taken
    // from the arguments.
    if (date < 20161011u || date >= 20201231u) {
      SetDefaultGains(p);
    } else {
      for (int r = 0; r < 11; ++r) {
        for (int c = 0; c < 13; ++c) {
          // The grid starts at byte 2560, with 6 bytes per cell and 13 * 6 = 78 per line. The
          // first three bytes pack two 12-bit gains: 64, 4, 0 gives 64 * 16 + 0 = 1024 and 4 * 256
          // + 0 = 1024, the same as the defaults. The other three bytes are not read.
          const uint8_t* cell = b + 2560 + 78 * r + 6 * c;
          const int i = r * 13 + c;
          p->alc_gain[0][0][i] = uint32_t{cell[0]} * 16 + (cell[1] >> 4);
          p->alc_gain[0][1][i] = uint32_t(cell[1] & 15) * 256 + cell[2];
          p->alc_gain[0][2][i] = 0;
          p->alc_gain[0][3][i] = 0;
        }
      }
    }
    p->dual_flag = dual_flag;
    p->dual_num = dual_number;
  }
  EmptyPrintfXc("[xcaf] %s (line %d) : alc gain af1 %u %u af2 %u %u\n", __func__, __LINE__, p->alc_gain[0][0][0],
                p->alc_gain[0][0][kPafAlcCells - 1], p->alc_gain[0][1][0], p->alc_gain[0][1][kPafAlcCells - 1]);
}

// Replaces all the work buffers, handing each old pointer to its delete function first, so the
// record must not hold stale pointers. Just three of the four pd_img slots and two of the four
// fil_img slots are filled. On failure it returns 0 and leaves what it did get in the record for
// paf_free_buf.
int paf_alloc_buf(sPAFParam* p) {
  if (!p) return 0;
  for (int i = 0; i < 3; ++i) {
    delete_2d_unsigned_short_array(p->pd_img[i], kPafImgCols, kPafImgRows);
    p->pd_img[i] = create_2d_unsigned_short_array(kPafImgCols, kPafImgRows);
  }
  for (int i = 0; i < 2; ++i) {
    delete_2d_short_array(p->fil_img[i], kPafImgCols, kPafImgRows);
    p->fil_img[i] = create_2d_short_array(kPafImgCols, kPafImgRows);
  }
  delete_1d_int_array(p->ssd_buf);
  p->ssd_buf = create_1d_int_array(9, kPafSsdCols, kPafImgRows);
  // decoded planes of the MIPI extraction, up to 372 lines of 504 groups
  for (int i = 0; i < 2; ++i) {
    delete_1d_unsigned_short_array_1(p->wdr_buf[i]);
    // This call takes rows before columns, unlike the 2D helpers around it.
    p->wdr_buf[i] = create_1d_unsigned_short_array_1(kPafImgRows, kPafImgCols, 1);
  }
  delete_2d_unsigned_short_array(p->ready_img, kPafImgCols, kPafImgRows);
  p->ready_img = create_2d_unsigned_short_array(kPafImgCols, kPafImgRows);
  if (p->pd_img[0] && p->pd_img[1] && p->pd_img[2] && p->fil_img[0] && p->fil_img[1] && p->ssd_buf &&
      p->wdr_buf[0] && p->wdr_buf[1] && p->ready_img)
    return 1;
  EmptyPrintfXc("[xcaf] memory alloc fail!\t%s (line %d)\n", __func__, __LINE__);
  return 0;
}

// Mirrors paf_alloc_buf with the same counts and sizes, so a buffer added there needs its release
// here. Clearing the pointers keeps a later call from freeing them twice. The record itself stays.
void paf_free_buf(sPAFParam* p) {
  if (!p) return;
  for (int i = 0; i < 3; ++i) {
    delete_2d_unsigned_short_array(p->pd_img[i], kPafImgCols, kPafImgRows);
    p->pd_img[i] = nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    delete_2d_short_array(p->fil_img[i], kPafImgCols, kPafImgRows);
    p->fil_img[i] = nullptr;
  }
  delete_1d_int_array(p->ssd_buf);
  p->ssd_buf = nullptr;
  for (int i = 0; i < 2; ++i) {
    delete_1d_unsigned_short_array_1(p->wdr_buf[i]);
    p->wdr_buf[i] = nullptr;
  }
  delete_2d_unsigned_short_array(p->ready_img, kPafImgCols, kPafImgRows);
  p->ready_img = nullptr;
}

void DeinitTelePafCorrelation() {
  if (!g_tele_paf_param) return;
  // The buffers go first because their pointers live inside the record that is released next.
  paf_free_buf(g_tele_paf_param);
  qv_arrays::Release(g_tele_paf_param);
  g_tele_paf_param = nullptr;
}

// Starts from a fresh engine each time: a previous record goes away with its gains and settings.
// Returns 1 on success, 0 on failure.
int InitTelePafCorrelation() {
  DeinitTelePafCorrelation();
  auto* p = static_cast<sPAFParam*>(qv_arrays::Allocate(sizeof(sPAFParam), true));
  if (!p) {
    EmptyPrintfXc("[xcaf] memory alloc fail!   %s (line %d)\n", __func__, __LINE__);
    return 0;
  }
  // Published before the buffers exist, so that after a failed paf_alloc_buf the next init or
  // deinit can still find and free the partial set. A non-null pointer is thus no proof of a
  // successful init.
  g_tele_paf_param = p;
  if (paf_alloc_buf(p)) return 1;
  EmptyPrintfXc("[xcaf] memory alloc fail!   %s (line %d)\n", __func__, __LINE__);
  return 0;
}

// Runs one frame: picks up config changes, then passes the stream to paf_main. A return of 1 means
// the frame was attempted; whether its data counts is told by mm_corr_valid. On 0, for a missing
// config or engine, result is not touched.
int OperationTelePafCorrelation(sPAFConfigData* config, const void* stream, _sTeleMWCorrSTAT* result) {
  if (!paf_read_cfg(config, g_tele_paf_param)) return 0;
  const int rc = paf_main(g_tele_paf_param, static_cast<const uint16_t*>(stream), result);
  if (result) {
    // paf_main reports success as 0, the reverse of the functions in this file that return 1 for
    // it.
    if (rc == 0) {
      result->mm_corr_valid = 1;
    } else {
      result->mm_corr_valid = 0;
      EmptyPrintfXc("[xcaf] func         :      %s (line %d) mm_corr_valid %d (NG) \n", __func__, __LINE__, 0);
    }
  }
  return 1;
}

void paf_print_cfg(const sPAFParam* p) {
  if (!p) return;
  EmptyPrintfXc("[xcaf]------------ PAF Param ------------\n");
// The semicolon is part of the macro, so uses follow each other without one and PAF_FILTER_FIELDS
// can apply it to a whole filter set. The list below is kept by hand; a new config field does not
// show up by itself.
#define PAF_PRINT(name) EmptyPrintfXc("[xcaf] %-19s= %d\n", #name, p->name);
  PAF_PRINT(lmv_prev_read)
  PAF_PRINT(i_col) PAF_PRINT(i_row) PAF_PRINT(i_paf_on) PAF_PRINT(i_xcor_on) PAF_PRINT(i_af_cross)
  PAF_PRINT(i_roi_sx) PAF_PRINT(i_roi_sy) PAF_PRINT(i_roi_ex) PAF_PRINT(i_roi_ey)
  PAF_PRINT(i_mpd_on) PAF_PRINT(i_mpd_hbin) PAF_PRINT(i_mpd_vbin) PAF_PRINT(i_mpd_vsft) PAF_PRINT(i_mpd_dp)
  PAF_PRINT(i_mpd_dp_th) PAF_PRINT(i_phase_range) PAF_PRINT(i_active_x) PAF_PRINT(i_active_y)
  PAF_PRINT(i_af_size_x) PAF_PRINT(i_af_size_y) PAF_PRINT(i_dpc_on) PAF_PRINT(i_lmv_on) PAF_PRINT(i_lmv_shift)
  PAF_PRINT(i_alc_on) PAF_PRINT(i_alc_gap) PAF_PRINT(i_b2_en) PAF_PRINT(i_sroi)
  PAF_PRINT(i_s1sx) PAF_PRINT(i_s1sy) PAF_PRINT(i_s1ex) PAF_PRINT(i_s1ey) PAF_PRINT(i_s2sx) PAF_PRINT(i_s2sy)
  PAF_PRINT(i_s2ex) PAF_PRINT(i_s2ey) PAF_PRINT(i_s3sx) PAF_PRINT(i_s3sy) PAF_PRINT(i_s3ex) PAF_PRINT(i_s3ey)
  PAF_PRINT(i_s4sx) PAF_PRINT(i_s4sy) PAF_PRINT(i_s4ex) PAF_PRINT(i_s4ey)
  PAF_PRINT(i_wdr_on) PAF_PRINT(i_wdr_coef_long) PAF_PRINT(i_wdr_coef_short) PAF_PRINT(i_wdr_shft_long)
  PAF_PRINT(i_wdr_shft_short) PAF_PRINT(i_mwm_cx) PAF_PRINT(i_mwm_cy) PAF_PRINT(i_mwm_sx) PAF_PRINT(i_mwm_sy)
  PAF_PRINT(i_mwm_ex) PAF_PRINT(i_mwm_ey) PAF_PRINT(i_mws_on) PAF_PRINT(i_mws_sx) PAF_PRINT(i_mws_sy)
  PAF_PRINT(i_mws_size_x) PAF_PRINT(i_mws_size_y) PAF_PRINT(i_mws_gap_x) PAF_PRINT(i_mws_gap_y)
  PAF_PRINT(i_mws_no_x) PAF_PRINT(i_mws_no_y) PAF_PRINT(i_crop_on) PAF_PRINT(i_crop_sx) PAF_PRINT(i_crop_sy)
  PAF_PRINT(i_crop_ex) PAF_PRINT(i_crop_ey)
  PAF_FILTER_FIELDS(PAF_PRINT, i_i0_) PAF_FILTER_FIELDS(PAF_PRINT, i_i1_)
  PAF_FILTER_FIELDS(PAF_PRINT, i_i2_) PAF_FILTER_FIELDS(PAF_PRINT, i_il_)
  PAF_PRINT(i_coring_ty) PAF_PRINT(i_coring_th) PAF_PRINT(i_i0_coring) PAF_PRINT(i_i1_coring)
  PAF_PRINT(i_i2_coring) PAF_PRINT(i_il_coring) PAF_PRINT(i_bin_first) PAF_PRINT(i_binning_num_b0)
  PAF_PRINT(i_binning_num_b1) PAF_PRINT(i_binning_num_b2) PAF_PRINT(i_binning_num_lmv) PAF_PRINT(i_bin0_skip)
  PAF_PRINT(i_bin1_skip) PAF_PRINT(i_bin2_skip) PAF_PRINT(i_binl_skip) PAF_PRINT(i_af_debug_mode)
  PAF_PRINT(i_lf_shift) PAF_PRINT(i_pafsat_on) PAF_PRINT(i_sat_lv) PAF_PRINT(i_sat_lv1) PAF_PRINT(i_sat_lv2)
  PAF_PRINT(i_sat_lv3) PAF_PRINT(i_sat_src) PAF_PRINT(i_cor_type) PAF_PRINT(i_g_ssd) PAF_PRINT(i_ob_value)
  PAF_PRINT(i_tail_mode) PAF_PRINT(i_af_layout) PAF_PRINT(i_af_pattern) PAF_PRINT(i_knee_on)
  PAF_PRINT(i_kn_inc0) PAF_PRINT(i_kn_inc1) PAF_PRINT(i_kn_inc2) PAF_PRINT(i_kn_inc3) PAF_PRINT(i_kn_inc4)
  PAF_PRINT(i_kn_inc5) PAF_PRINT(i_kn_inc6) PAF_PRINT(i_kn_inc7) PAF_PRINT(i_kn_offset1) PAF_PRINT(i_kn_offset2)
  PAF_PRINT(i_kn_offset3) PAF_PRINT(i_kn_offset4) PAF_PRINT(i_kn_offset5) PAF_PRINT(i_kn_offset6)
  PAF_PRINT(i_kn_offset7)
#undef PAF_PRINT
}

void paf_read_input_tail(int32_t, int32_t, sPAFParam*, const uint8_t*) {
  EmptyPrintfXc("[xcaf] %s (line %d)\n", __func__, __LINE__);
}
