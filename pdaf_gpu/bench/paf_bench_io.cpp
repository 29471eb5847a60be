// Test bench: output directory, readers of the input files and lookup tables,
// and the binary and hexadecimal dumps.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_file.h"
#include "paf_bench.h"

using paf_bench::CreateIn;
using paf_bench::File;
using paf_bench::ReadExact;
using paf_bench::WriteAll;

namespace {

// Loads frames, flags, motion profiles and lookup tables into the parameter record, and writes
// statistics, windows, profiles and images as binary or text dumps. Image and table readers check
// their file in a temporary buffer before storing anything, so a refused file leaves the
// destination as it was. Row-array helpers look for missing rows before they open a file. The
// statistics dumps share one path: a list pairs each file name with a function that writes one
// member of the record. make_data_dir stores the output directory in log_paf_name, which
// paf_log_name hands out, so it has to run first.
char log_paf_name[512];

// Row arrays of a record may be missing when the bench program did not
// allocate them; a reader or dump then does nothing.
template <typename T>
bool RowsPresent(T** rows, int32_t count) {
  // A count of 0 with a non-null array passes. The profile routines ask for a count of 1, because
  // a profile occupies a single row.
  if (!rows || count < 0) return false;
  for (int32_t r = 0; r < count; ++r)
    if (!rows[r]) return false;
  return true;
}

// Reads rows x cols samples of type T into a flat buffer; a missing or short
// file prints the image reader's message.
template <typename T>
bool ReadImageFile(const char* path, int32_t cols, int32_t rows, std::vector<T>* out) {
  // Negative sizes must stop here: the cast to size_t below would turn them into an enormous
  // allocation.
  if (cols < 0 || rows < 0) return false;
  File f(std::fopen(path, "rb"));
  if (!f) {
    std::printf("Can't open image file %s.\n", path);
    return false;
  }
  // The cast comes before the multiplication, so the product is formed in size_t; 50000 x 50000
  // samples would not fit in 32-bit signed arithmetic.
  out->assign(static_cast<size_t>(cols) * rows, T{});
  if (!ReadExact(f.get(), out->data(), out->size() * sizeof(T))) {
    std::printf("Image file %s holds fewer than %d x %d samples.\n", path, cols, rows);
    return false;
  }
  return true;
}

template <typename T>
void FillRows(const std::vector<T>& flat, T** rows, int32_t cols, int32_t count) {
  // Row r starts at element r * cols, so flat must hold at least cols * count elements and each
  // destination row at least cols.
  for (int32_t r = 0; r < count; ++r)
    std::memcpy(rows[r], flat.data() + static_cast<size_t>(r) * cols, sizeof(T) * cols);
}

// A hexadecimal table file: `lines` lines of `fields` fixed-width fields.
// Lines that do not scan keep scanned[r] false (their row stays unchanged);
// a file with fewer lines is refused as a whole.
struct HexTable {
  // One entry per line. Entries start at 0, and fields the format does not name stay 0.
  std::vector<std::array<uint32_t, 4>> values;
  // Callers test this before using a row of values, since a line that fails partway may have
  // stored some of its fields.
  std::vector<bool> scanned;
};

// kMissing is returned silently so that the caller can word its own message; for kShort the
// message has already been printed.
enum class HexRead { kOk, kMissing, kShort };

HexRead ReadHexTable(const char* path, int lines, const char* format, int fields, HexTable* t) {
  File f(std::fopen(path, "r"));
  if (!f) return HexRead::kMissing;
  t->values.assign(lines, {});
  t->scanned.assign(lines, false);
  // fgets takes at most 255 characters at a time, so a longer line would count as several.
  char line[256];
  for (int r = 0; r < lines; ++r) {
    if (!std::fgets(line, sizeof line, f.get())) {
      std::printf("Table file %s holds fewer than %d lines.\n", path, lines);
      return HexRead::kShort;
    }
    auto& v = t->values[r];
    // Four pointers are passed whatever the format; sscanf ignores those a two-field format does
    // not use. A blank line returns EOF, which differs from fields and leaves the row marked as
    // not scanned.
    t->scanned[r] = std::sscanf(line, format, &v[0], &v[1], &v[2], &v[3]) == fields;
  }
  return HexRead::kOk;
}

bool ReadTableOrSay(const char* path, int lines, const char* format, int fields, const char* missing_message,
                    HexTable* t) {
  const HexRead result = ReadHexTable(path, lines, format, fields, t);
  // missing_message serves as the format string, so it must contain exactly one conversion, a %s
  // for the path.
  if (result == HexRead::kMissing) std::printf(missing_message, path);
  return result == HexRead::kOk;
}

constexpr char kTableMissing[] = "ERROR: Could not open file %s to read shading lookup table.\n";
// The width limits let fields stand without separators: "3FF400401402" scans as 0x3FF, 0x400,
// 0x401 and 0x402.
constexpr char kFourValues[] = "%3x%3x%3x%3x";

bool ReadLut2d(const char* path_a, const char* path_b, uint32_t (*dst_a)[143], uint32_t (*dst_b)[143]) {
  HexTable a, b;
  // Both files are parsed before either destination is written, so a bad second file cannot leave
  // a new table A beside an old table B.
  if (!ReadTableOrSay(path_a, 143, kFourValues, 4, "ERROR: Could not open file %s to read shading lut A.\n", &a) ||
      !ReadTableOrSay(path_b, 143, kFourValues, 4, "ERROR: Could not open file %s to read shading lut B.\n", &b))
    return false;
  for (int n = 0; n < 143; ++n)
    for (int k = 0; k < 4; ++k) {
      // The table is transposed on the way in: field k of line n goes to [k][n], so each
      // destination needs 4 rows of 143 entries.
      if (a.scanned[n]) dst_a[k][n] = a.values[n][k] & 0xFFF;
      if (b.scanned[n]) dst_b[k][n] = b.values[n][k] & 0xFFF;
    }
  return true;
}

// Reads up to 512 little-endian 16-bit values; the rest of the profile is 0.
void ReadProfile(FILE* f, int16_t* dst) {
  uint16_t values[512] = {};
  const size_t n = std::fread(values, sizeof(uint16_t), 512, f);
  for (size_t i = 0; i < 512; ++i) {
    uint16_t v = i < n ? values[i] : 0;
    // Bit 10 is the sign and is copied into the bits above it: 0x07FF becomes 0xFFFF, which is -1,
    // 0x0400 becomes -1024, and 0x03FF stays 1023.
    if (v & 0x0400) v |= 0xFC00;  // 11-bit two's complement
    dst[i] = static_cast<int16_t>(v);
  }
}

// Values of a 16-bit table as a binary dump and as hexadecimal text lines.
bool WriteHalfExchanged(FILE* f, const uint16_t* values, size_t count) {
  // Works on a copy because the record is const. The values 0x1234, 0x5678 go out as 0x5678,
  // 0x1234; read as a little-endian 32-bit word that is 0x12345678, the same word WritePairsText
  // prints for the pair.
  std::vector<uint16_t> out(values, values + count);
  for (size_t i = 0; i + 1 < count; i += 2) std::swap(out[i], out[i + 1]);
  return WriteAll(f, out.data(), out.size() * sizeof(uint16_t));
}

bool WritePairsText(FILE* f, const uint16_t* values, size_t count) {
  // The first value of a pair takes the upper four digits. A last value without a partner would be
  // left out, but both callers pass even counts, 594 and 8778.
  for (size_t i = 0; i + 1 < count; i += 2)
    if (std::fprintf(f, "%04X%04X\n", values[i], values[i + 1]) < 0) return false;
  return true;
}

bool WriteCounts(FILE* f, const uint32_t* counts) {
  for (int i = 0; i < 256; ++i)
    if (std::fprintf(f, "%d\n", static_cast<int>(counts[i])) < 0) return false;
  return true;
}

// The statistics files in order; stops at the first that cannot be opened.
struct StatFile {
  // Owns its text because paf_write_stat01 builds one of the names at run time.
  std::string name;
  bool (*write)(FILE*, const sSTAT&);
};

// A failed write ends the list as well, and the files written before it remain.
bool WriteStatFiles(const char* dir, const sSTAT& s, const std::vector<StatFile>& files) {
  for (const StatFile& file : files) {
    File f = CreateIn(dir, file.name.c_str());
    if (!f || !file.write(f.get(), s)) return false;
  }
  return true;
}

bool Stat0Mem(FILE* f, const sSTAT& s) { return WriteHalfExchanged(f, &s.stat0[0][0], 9 * 66); }
// sizeof covers the whole table only because the member is an array; were it a pointer, a few
// bytes would be written.
bool Stat1Mem(FILE* f, const sSTAT& s) { return WriteAll(f, s.stat1, sizeof s.stat1); }
bool Histo16Mem(FILE* f, const sSTAT& s) { return WriteAll(f, s.histo16, sizeof s.histo16); }
bool Histo4Mem(FILE* f, const sSTAT& s) { return WriteAll(f, s.histo4, sizeof s.histo4); }
bool Stat0Txt(FILE* f, const sSTAT& s) { return WritePairsText(f, &s.stat0[0][0], 9 * 66); }
bool Stat1Txt(FILE* f, const sSTAT& s) { return WritePairsText(f, &s.stat1[0][0], 209 * 42); }
bool Histo16Txt(FILE* f, const sSTAT& s) { return WriteCounts(f, s.histo16); }
bool Histo4Txt(FILE* f, const sSTAT& s) { return WriteCounts(f, s.histo4); }

// Six 16-bit saturation counters per window record.
constexpr int kStat0Sat = 60;
// Both offsets select the tail of a record: 36 + 6 = 42 values for stat1, and 60 + 6 = 66 for
// stat0. They must move together with the record lengths.
constexpr int kStat1Sat = 36;

int WriteSaturation(const char* dir, const sSTAT& s) {
  if (File f = CreateIn(dir, "10_sat_mm.bin"))
    for (const auto& rec : s.stat0) WriteAll(f.get(), &rec[kStat0Sat], 6 * sizeof(uint16_t));
  if (File f = CreateIn(dir, "10_sat_ms.bin"))
    for (const auto& rec : s.stat1) WriteAll(f.get(), &rec[kStat1Sat], 6 * sizeof(uint16_t));
  return 1;
}

template <typename T>
int WriteRows(const char* dir, const char* name, T** img, int32_t cols, int32_t rows) {
  // Checked before CreateIn, so a missing row does not leave an empty dump behind.
  if (!RowsPresent(img, rows) || cols < 0) return 0;
  File f = CreateIn(dir, name);
  if (!f) return 0;
  for (int32_t r = 0; r < rows; ++r)
    if (!WriteAll(f.get(), img[r], sizeof(T) * cols)) return 0;
  return 1;
}

template <typename T>
int ReadRows(const char* path, T** img, int32_t cols, int32_t rows) {
  if (!RowsPresent(img, rows) || cols < 0) return 0;
  File f(std::fopen(path, "rb"));
  if (!f) {
    std::printf("can't open %s file.\n", path);
    return 0;
  }
  // Samples reach the caller's rows only after the whole file has been read; a short file changes
  // none of them.
  std::vector<T> flat(static_cast<size_t>(cols) * rows);
  if (!ReadExact(f.get(), flat.data(), flat.size() * sizeof(T))) {
    std::printf("%s holds fewer than %d x %d samples.\n", path, cols, rows);
    return 0;
  }
  FillRows(flat, img, cols, rows);
  return 1;
}

// Does not check count against the array, so callers clamp it to the number of windows that exist.
void WriteWindowLines(FILE* f, const sPAFParamInternal::sPAFWindow* w, int count) {
  for (int i = 0; i < count; ++i) std::fprintf(f, " %2d : %4d %4d %4d %4d\n", i, w[i].sx, w[i].ex, w[i].sy, w[i].ey);
}

// Writes 512 samples, 1024 bytes, whatever the profile size, with zeros after its end or
// throughout when the profile is missing. WriteLmvMem instead writes just the samples in use, 600
// bytes for a size of 300, and creates no file for a missing profile.
void WriteLmvRaw(const char* dir, const char* name, int16_t** profile, int32_t size) {
  int16_t values[512] = {};
  if (RowsPresent(profile, 1))
    for (int32_t i = 0; i < std::clamp(size, 0, 512); ++i) values[i] = profile[0][i];
  if (File f = CreateIn(dir, name)) WriteAll(f.get(), values, sizeof values);
}

void WriteLmvMem(const char* dir, const char* name, int16_t** profile, int32_t size) {
  if (!RowsPresent(profile, 1)) return;
  if (File f = CreateIn(dir, name)) WriteAll(f.get(), profile[0], sizeof(int16_t) * std::clamp(size, 0, 512));
}

}  // namespace

const char* paf_log_name() { return log_paf_name; }

char* make_data_dir(const char* path) {
  struct stat st;
  // mkdir creates a single level, so the parent directory must already exist.
  if (::stat(path, &st) != 0) ::mkdir(path, 0777);  // no shell: the path is only a name
  std::snprintf(log_paf_name, sizeof log_paf_name, "%s", path);
  // The caller gets the shared buffer itself, not a copy; the next call changes the text behind
  // this pointer.
  return log_paf_name;
}

int paf_read_input_raw(const char* path, int32_t cols, int32_t rows, sPAFParamInternal* p) {
  std::vector<uint16_t> flat;
  // The pointers are tested before the file is opened. in_raw must have room for cols * rows
  // samples, as it receives the same frame as in_img in one contiguous block.
  if (!RowsPresent(p->in_img, rows) || !p->in_raw || !ReadImageFile(path, cols, rows, &flat)) return 0;
  FillRows(flat, p->in_img, cols, rows);
  std::copy(flat.begin(), flat.end(), p->in_raw);
  return 1;
}

int paf_read_input_flag(const char* path, int32_t cols, int32_t rows, sPAFParamInternal* p) {
  std::vector<uint8_t> flat;
  if (!RowsPresent(p->in_flag, rows) || !ReadImageFile(path, cols, rows, &flat)) return 0;
  FillRows(flat, p->in_flag, cols, rows);
  return 1;
}

int paf_read_lmv_xy(sPAFParamInternal* p) {
  if (!RowsPresent(p->lmv_af1_lx, 1) || !RowsPresent(p->lmv_af1_ly, 1)) return 0;
  // Both files are opened before either is read, so a missing y file leaves the x profile
  // untouched.
  File x(std::fopen(p->lmv_x_name, "rb"));
  if (!x) {
    std::printf("Can't open image file %s.\n", p->lmv_x_name);
    return 0;
  }
  File y(std::fopen(p->lmv_y_name, "rb"));
  if (!y) {
    std::printf("Can't open image file %s.\n", p->lmv_y_name);
    return 0;
  }
  // ReadProfile stores 512 values however short the file is, so each profile row needs that much
  // room.
  ReadProfile(x.get(), p->lmv_af1_lx[0]);
  ReadProfile(y.get(), p->lmv_af1_ly[0]);
  return 1;
}

int paf_read_dpc_lut(const char* path, sPAFParamInternal* p) {
  HexTable t;
  if (!ReadTableOrSay(path, 32, "%5x%5x", 2, kTableMissing, &t)) return 0;
  for (int r = 0; r < 32; ++r) {
    if (!t.scanned[r]) continue;
    for (int k = 0; k < 2; ++k) {
      const uint32_t v = t.values[r][k];
      uint32_t* row = k == 0 ? p->dpc_tbl_a[r] : p->dpc_tbl_b[r];
      // A 20-bit entry splits into 1, 9 and 10 bits from the top. 0x80C05 gives 1, 3 and 5: bit 19
      // is set, and the rest is 3 * 1024 + 5.
      row[0] = (v >> 19) & 1;
      row[1] = (v >> 10) & 0x1FF;
      row[2] = v & 0x3FF;
    }
  }
  return 1;
}

int paf_read_shading_lut(const char* path, sPAFParamInternal* p) {
  HexTable t;
  if (!ReadTableOrSay(path, 129, kFourValues, 4, kTableMissing, &t)) return 0;
  // Stored transposed, field k of line r at [k][r]. A line that did not scan keeps the value
  // already there.
  for (int r = 0; r < 129; ++r)
    if (t.scanned[r])
      for (int k = 0; k < 4; ++k) p->shd_lut[k][r] = t.values[r][k] & 0xFFF;
  return 1;
}

int paf_read_shading_lut2d(const char* path_a, const char* path_b, sPAFParamInternal* p) {
  return ReadLut2d(path_a, path_b, p->shd2d_lut_a, p->shd2d_lut_b) ? 1 : 0;
}

int paf_read_shading_lut2d_gpu(const char* path_a, const char* path_b, sPAFParamInternal* p) {
  // The caller supplies both destinations, each with room for 4 x 143 entries, and must set them
  // before this call.
  if (!p->gpu_lut_a || !p->gpu_lut_b) return 0;
  return ReadLut2d(path_a, path_b, p->gpu_lut_a, p->gpu_lut_b) ? 1 : 0;
}

int paf_read_slope_lut(const char* path, sPAFParamInternal* p) {
  HexTable t;
  if (!ReadTableOrSay(path, 32, kFourValues, 4, kTableMissing, &t)) return 0;
  // The fields are stored in reverse order and cut to their low 8 bits: the line "001002003004"
  // fills the row with 4, 3, 2, 1.
  for (int r = 0; r < 32; ++r)
    if (t.scanned[r])
      for (int k = 0; k < 4; ++k) p->slp_lut[r][k] = static_cast<uint8_t>(t.values[r][3 - k] & 0xFF);
  return 1;
}

int paf_write_stat(const char* dir, const sSTAT* stat) {
  if (!stat) return 0;
  // Binary dumps come before the text ones, so a failure among the first four leaves no new text
  // files.
  return WriteStatFiles(dir, *stat,
                        {{"stat0.mem", Stat0Mem},
                         {"stat1.mem", Stat1Mem},
                         {"histo16.mem", Histo16Mem},
                         {"histo4.mem", Histo4Mem},
                         {"stat0.txt", Stat0Txt},
                         {"stat1.txt", Stat1Txt},
                         {"histo16.txt", Histo16Txt},
                         {"histo4.txt", Histo4Txt}})
             ? 1
             : 0;
}

int paf_write_stat01(const char* dir, const sPAFParamInternal* p, int32_t frame) {
  if (!p->model_stat_ptr) return 0;
  // Only this name carries the frame number, such as "stat1-3.mem" for frame 3; the other three
  // names are the same for every frame.
  const std::string stat1 = "stat1-" + std::to_string(frame) + ".mem";
  return WriteStatFiles(dir, *p->model_stat_ptr,
                        {{"stat0.mem", Stat0Mem}, {stat1, Stat1Mem}, {"stat0.txt", Stat0Txt}, {"stat1.txt", Stat1Txt}})
             ? 1
             : 0;
}

int paf_write_stat2(const char* dir, const sPAFParamInternal* p) {
  {
    // The inner block ends this handle's scope before the text file is created.
    File f = CreateIn(dir, "stat2.mem");
    if (!f || !WriteAll(f.get(), p->stat2, sizeof p->stat2)) return 0;
  }
  File f = CreateIn(dir, "stat2.txt");
  if (!f) return 0;
  for (uint32_t word : p->stat2) std::fprintf(f.get(), "%08X\n", word);
  return 1;
}

// Takes the record embedded in p, whereas paf_write_stat01 follows model_stat_ptr.
int paf_write_for_dbg_satu(const char* dir, const sPAFParamInternal* p) { return WriteSaturation(dir, p->model_stat); }

int paf_write_for_dbg_satu_gpu(const char* dir, const sSTAT* stat) { return stat ? WriteSaturation(dir, *stat) : 0; }

int paf_write_for_dbg_win(const char* dir, const sPAFParamInternal* p) {
  File f = CreateIn(dir, "window.txt");
  if (!f) return 1;
  const int sroi = std::clamp(p->sroi_num, 0, 4);
  // Widened before multiplying so that a large grid cannot overflow before the clamp.
  const int64_t grid = static_cast<int64_t>(p->mws_grid[6]) * p->mws_grid[7];
  // The clamp limits the lines listed, not the number printed: a 20 x 15 grid reports 300 windows
  // but lists 209.
  const int multi = p->mws_on ? static_cast<int>(std::clamp<int64_t>(grid, 0, 209)) : 0;
  std::fprintf(f.get(), "Single ROI Num : %d\n", p->sroi_num);
  std::fprintf(f.get(), "Single ROI Coord\n");
  WriteWindowLines(f.get(), p->sub_roi, sroi);
  std::fprintf(f.get(), "Multi Main ROI Num : %d\n", 9);
  std::fprintf(f.get(), "Multi Main Coord\n");
  WriteWindowLines(f.get(), p->main_win, 9);
  std::fprintf(f.get(), "Multi Sub ROI Num : %d\n", p->mws_on ? static_cast<int>(grid) : 0);
  std::fprintf(f.get(), "Multi Sub Coord\n");
  WriteWindowLines(f.get(), p->multi_win, multi);
  return 1;
}

int paf_write_lmv(const char* dir, const sPAFParamInternal* p) {
  WriteLmvMem(dir, "lmv_x.mem", p->lmv_af2_lx, p->lmv_size_x);
  WriteLmvMem(dir, "lmv_y.mem", p->lmv_af2_ly, p->lmv_size_y);
  // The .raw files cover both the af1 and af2 profiles at a fixed length; the .mem files above
  // hold af2 alone at its own size.
  WriteLmvRaw(dir, "09_lmv_af1_lx.raw", p->lmv_af1_lx, p->lmv_size_x);
  WriteLmvRaw(dir, "09_lmv_af2_lx.raw", p->lmv_af2_lx, p->lmv_size_x);
  WriteLmvRaw(dir, "09_lmv_af1_ly.raw", p->lmv_af1_ly, p->lmv_size_y);
  WriteLmvRaw(dir, "09_lmv_af2_ly.raw", p->lmv_af2_ly, p->lmv_size_y);
  return 1;
}

int paf_write_depthtx(const char* dir, const sPAFParamInternal* p, uint16_t** a, uint16_t** b, int32_t cols,
                      int32_t rows) {
  // Larger images are cropped to their top left 1024 x 768 samples.
  cols = std::clamp(cols, 0, 1024);
  rows = std::clamp(rows, 0, 768);
  const int mode = p->i_af_debug_mode;
  const bool depth = p->i_depth_on != 0;
  // Odd debug modes up to 31 write the pair images (a negative odd mode is
  // one of those up to 15); even and larger modes write nothing.
  if (!depth && !((mode & 1) && mode <= 31)) return 1;
  // The depth output uses image a alone, so b may be missing there.
  if (!RowsPresent(a, rows) || (!depth && !RowsPresent(b, rows))) return 0;
  // Samples needed to bring a row up to a multiple of four: 2 for cols = 6 and none for cols = 8.
  const int pad = cols % 4 ? 4 - cols % 4 : 0;
  std::vector<uint16_t> out;
  for (int32_t r = 0; r < rows; ++r) {
    if (depth) {
      out.insert(out.end(), a[r], a[r] + cols);
      out.insert(out.end(), pad, 0);
    } else if (mode <= 27) {
      for (int32_t c = 0; c < cols; ++c) {
        // Modes up to 15 store the samples as they are. Later ones drop the lowest bit and keep
        // the next ten: 0x0805 >> 1 is 0x402, masked to 0x002.
        out.push_back(mode <= 15 ? a[r][c] : (a[r][c] >> 1) & 0x3FF);
        out.push_back(mode <= 15 ? b[r][c] : (b[r][c] >> 1) & 0x3FF);
      }
    } else {
      // A negative shift would read before the row: taken as 0.
      const int32_t s = std::max(p->i_lf_shift, 0);
      // Mode 29 reads image a at the shifted column and b at the plain one; mode 31 swaps their
      // roles.
      uint16_t** pp = mode <= 29 ? a : b;
      uint16_t** qq = mode <= 29 ? b : a;
      for (int32_t k = 0; k < cols; ++k) {
        int32_t mean = 0;
        // The sum is signed, so 0xFFFE and 4 average to (-2 + 4) >> 1 = 1. With cols = 8 and s =
        // 2, columns 0 to 5 get a mean and columns 6 and 7 stay 0, which keeps s + k inside the
        // row.
        if (k < cols - s) mean = (static_cast<int16_t>(pp[r][s + k]) + static_cast<int16_t>(qq[r][k])) >> 1;
        out.push_back(static_cast<uint16_t>(mean));
      }
      out.insert(out.end(), pad, 0);
    }
  }
  {
    File f = CreateIn(dir, "tx.mem");
    if (!f || !WriteAll(f.get(), out.data(), out.size() * sizeof(uint16_t))) return 0;
  }
  File f = CreateIn(dir, "tx.txt");
  if (!f) return 0;
  // Four values go on each text line, so rows padded to a multiple of four begin on a fresh line.
  for (size_t i = 0; i < out.size(); ++i) std::fprintf(f.get(), "%03X%c", out[i], i % 4 == 3 ? '\n' : ' ');
  return 1;
}

int paf_write_data_for_corr(const char* path, int32_t cols, int32_t rows, const uint32_t* const planes[9]) {
  File f(std::fopen(path, "wb"));
  if (!f || cols < 0 || rows < 0) return 0;
  // Each plane is one contiguous block of n values. The file interleaves them, nine 32-bit values
  // or 36 bytes per position, in plane order.
  const size_t n = static_cast<size_t>(cols) * rows;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 9; ++k) WriteAll(f.get(), &planes[k][i], sizeof(uint32_t));
  return 1;
}

int paf_write_data_for_corr(const char* path, int32_t cols, int32_t rows, uint32_t** const planes[9]) {
  for (int k = 0; k < 9; ++k)
    if (!RowsPresent(planes[k], rows)) return 0;
  File f(std::fopen(path, "wb"));
  if (!f || cols < 0) return 0;
  // Gives the same file layout as the overload for contiguous planes, but reaches the samples
  // through row pointers.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      for (int k = 0; k < 9; ++k) WriteAll(f.get(), &planes[k][r][c], sizeof(uint32_t));
  return 1;
}

int paf_write_data_for_census(const char* dir, const char* name, int32_t cols, int32_t rows,
                              uint16_t** const planes[9]) {
  for (int k = 0; k < 9; ++k)
    if (!RowsPresent(planes[k], rows)) return 0;
  const std::string path = paf_bench::JoinPath(dir, name);
  File f(path.empty() ? nullptr : std::fopen(path.c_str(), "wb"));
  if (!f || cols < 0) return 0;
  // All nine planes are interleaved at each position, here as 16-bit values, so a position takes
  // 18 bytes.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      for (int k = 0; k < 9; ++k) WriteAll(f.get(), &planes[k][r][c], sizeof(uint16_t));
  return 1;
}

int paf_write_raw_8(const char* dir, const char* name, uint8_t** img, int32_t cols, int32_t rows) {
  return WriteRows(dir, name, img, cols, rows);
}

int paf_write_raw_16(const char* dir, const char* name, uint16_t** img, int32_t cols, int32_t rows) {
  return WriteRows(dir, name, img, cols, rows);
}

int paf_write_raw_1d_16(const char* dir, const char* name, const uint16_t* data, int32_t a, int32_t b) {
  if (!data || a < 0 || b < 0) return 0;
  File f = CreateIn(dir, name);
  // The size is computed in size_t from the first factor on; a = 640 and b = 480 give 614400
  // bytes.
  return f && WriteAll(f.get(), data, sizeof(uint16_t) * static_cast<size_t>(a) * b) ? 1 : 0;
}

int paf_write_raw_16_align4(const char* dir, const char* name, uint16_t** img, int32_t cols, int32_t rows) {
  cols = std::clamp(cols, 0, 1024);
  rows = std::clamp(rows, 0, 768);
  if (!RowsPresent(img, rows)) return 0;
  File f = CreateIn(dir, name);
  if (!f) return 0;
  const uint16_t zero = 0;
  for (int32_t r = 0; r < rows; ++r) {
    if (!WriteAll(f.get(), img[r], sizeof(uint16_t) * cols)) return 0;
    if (cols % 4 && !WriteAll(f.get(), &zero, sizeof zero)) return 0;
  }
  return 1;
}

int paf_write_raw_3d_8(const char* dir, const char* name, uint8_t** plane0, uint8_t** plane1, int32_t cols,
                       int32_t rows) {
  if (!RowsPresent(plane0, rows) || !RowsPresent(plane1, rows) || cols < 0) return 0;
  const std::string path = paf_bench::JoinPath(dir, name);
  File f(path.empty() ? nullptr : std::fopen(path.c_str(), "wb"));
  if (!f) return 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      // The two planes alternate byte by byte, plane0 first, so a row takes 2 * cols bytes.
      const uint8_t pair[2] = {plane0[r][c], plane1[r][c]};
      WriteAll(f.get(), pair, 2);
    }
  return 1;
}

int paf_read_raw_8(const char* path, uint8_t** img, int32_t cols, int32_t rows) {
  // The element type of img sets the sample size in ReadRows: one byte here, two in
  // paf_read_raw_16.
  return ReadRows(path, img, cols, rows);
}

int paf_read_raw_16(const char* path, uint16_t** img, int32_t cols, int32_t rows) {
  return ReadRows(path, img, cols, rows);
}
