// Test bench of the GPU library: the file side of a run of the correlation
// pipeline off the device. Creates the output directory, reads the input
// image, flag image, lookup tables and motion-vector profiles into the
// parameter record, writes dumps of the statistics and intermediate results,
// and compares the stage dumps in "./output/" with reference dumps.
//
// Nothing on the host path calls these functions and none is exported. A
// missing, short or unwritable file is reported on standard output and the
// function answers 0 (1 when done): a bench inside a shared library never ends
// its host process, the bench program decides.
#pragma once
#include <cstdint>

#include "paf_types.h"

// Chroma layout of a YUV file.
enum eIMGFMT : int32_t { IMGFMT_YUV420 = 0, IMGFMT_YUV422 = 1 };

// Directory.
char* make_data_dir(const char* path);
const char* paf_log_name();

// Readers into the record; on failure the record is unchanged.
int paf_read_input_raw(const char* path, int32_t cols, int32_t rows, sPAFParamInternal* p);
int paf_read_input_flag(const char* path, int32_t cols, int32_t rows, sPAFParamInternal* p);
int paf_read_lmv_xy(sPAFParamInternal* p);
int paf_read_dpc_lut(const char* path, sPAFParamInternal* p);
int paf_read_shading_lut(const char* path, sPAFParamInternal* p);
int paf_read_shading_lut2d(const char* path_a, const char* path_b, sPAFParamInternal* p);
int paf_read_shading_lut2d_gpu(const char* path_a, const char* path_b, sPAFParamInternal* p);
int paf_read_slope_lut(const char* path, sPAFParamInternal* p);

// Dumps into a directory.
int paf_write_stat(const char* dir, const sSTAT* stat);
int paf_write_stat01(const char* dir, const sPAFParamInternal* p, int32_t frame);
int paf_write_stat2(const char* dir, const sPAFParamInternal* p);
int paf_write_for_dbg_satu(const char* dir, const sPAFParamInternal* p);
int paf_write_for_dbg_satu_gpu(const char* dir, const sSTAT* stat);
int paf_write_for_dbg_win(const char* dir, const sPAFParamInternal* p);
int paf_write_lmv(const char* dir, const sPAFParamInternal* p);
int paf_write_depthtx(const char* dir, const sPAFParamInternal* p, uint16_t** a, uint16_t** b,
                      int32_t cols, int32_t rows);
int paf_write_data_for_corr(const char* path, int32_t cols, int32_t rows, const uint32_t* const planes[9]);
int paf_write_data_for_corr(const char* path, int32_t cols, int32_t rows, uint32_t** const planes[9]);
int paf_write_data_for_census(const char* dir, const char* name, int32_t cols, int32_t rows,
                              uint16_t** const planes[9]);
int paf_write_raw_8(const char* dir, const char* name, uint8_t** img, int32_t cols, int32_t rows);
int paf_write_raw_16(const char* dir, const char* name, uint16_t** img, int32_t cols, int32_t rows);
int paf_write_raw_1d_16(const char* dir, const char* name, const uint16_t* data, int32_t a, int32_t b);
int paf_write_raw_16_align4(const char* dir, const char* name, uint16_t** img, int32_t cols, int32_t rows);
int paf_write_raw_3d_8(const char* dir, const char* name, uint8_t** plane0, uint8_t** plane1, int32_t cols,
                       int32_t rows);
int paf_read_raw_8(const char* path, uint8_t** img, int32_t cols, int32_t rows);
int paf_read_raw_16(const char* path, uint16_t** img, int32_t cols, int32_t rows);

// Reference comparison. Each prints "cmp : <label> " and one result line and
// answers 1 on "match".
int cmp_file_img(const char* dump, const char* ref, int32_t cols, int32_t rows, int32_t byte_mode,
                 const char* label);
int cmp_file_bin(const char* dump, const char* ref, const char* label);
int cmp_file_txt(const char* dump, const char* ref, const char* label);
void paf_compare_vector(const sPAFParamInternal* p);

// Image files.
int LoadImage(const char* path, int32_t** r, int32_t** g, int32_t** b, int32_t cols, int32_t rows);
int SaveImage(const char* path, int32_t** r, int32_t** g, int32_t** b, int32_t cols, int32_t rows);
int read_raw_short(const char* path, int16_t** img, int32_t cols, int32_t rows);
int read_raw_byte(const char* path, uint8_t** img, int32_t cols, int32_t rows);
int read_raw_unsigned_short(const char* dir, const char* name, uint16_t** img, int32_t cols, int32_t rows);
int read_yuv_byte(const char* path, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows,
                  eIMGFMT fmt);
int write_raw_u8(const char* path, uint8_t** img, int32_t cols, int32_t rows);
int write_raw_short(const char* dir, const char* name, int16_t** img, int32_t cols, int32_t rows);
int write_raw_unsigned_short(const char* dir, const char* name, void** rows_data, int32_t cols, int32_t rows,
                             int32_t byte_rows);
int write_raw_unsigned_short_odd(const char* path, uint16_t** img, int32_t cols, int32_t rows);
int write_rgb_short(const char* path, uint16_t** r, uint16_t** g, uint16_t** b, int32_t cols, int32_t rows);
int write_yuv_byte(const char* path, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows);
int read_lut(const char* path, uint16_t* table, int32_t count);
int write_merge_flag_u16(const char* path, uint16_t** img, uint8_t** flag, int32_t cols, int32_t rows);

// Colour conversions (byte row arrays; 3-channel pixels as three bytes).
void conv_yuv4xxto444(uint8_t** y, uint8_t** u, uint8_t** v, uint8_t** yuv, int32_t cols, int32_t rows,
                      int32_t full_height);
void conv_yuv444to4xx(uint8_t** yuv, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows,
                      int32_t full_height);
void rgb888toyuv420(uint8_t** rgb, uint8_t** y, uint8_t** u, uint8_t** v, int32_t cols, int32_t rows);
void yuv420torgb888(uint8_t** y, uint8_t** u, uint8_t** v, uint8_t** rgb, int32_t cols, int32_t rows);

// a + b + "_" + number (at least two digits) + c, in one static buffer; the
// empty name when that would exceed 511 characters.
char* mrgstr(const char* a, const char* b, int32_t number, const char* c);
