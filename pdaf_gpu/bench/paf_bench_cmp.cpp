// Test bench: comparison of the stage dumps in "./output/" with the reference
// dumps, "./output_ori" followed by the dump's name.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_file.h"
#include "paf_bench.h"

using paf_bench::File;

namespace {

// Leaves the output line open: the label is padded to 16 characters and the caller completes the
// line with exactly one result, or an error text. A null label prints as blanks.
void Label(const char* label) { std::printf("cmp : %-16s ", label ? label : ""); }

// The destination is picked by comparing pointers, not path text, so `dump` and `ref` must be two
// distinct pointers. Reading stops at the first file that fails, and `b` is then untouched if that
// was the dump.
bool ReadBoth(const char* dump, const char* ref, std::vector<uint8_t>* a, std::vector<uint8_t>* b) {
  for (const char* path : {dump, ref}) {
    if (!paf_bench::ReadAll(path, path == dump ? a : b)) {
      std::printf("can't open %s file.\n", path);
      return false;
    }
  }
  return true;
}

// One line of at most 255 characters without its line end; false at the end.
bool NextLine(FILE* f, std::string* line) {
  // A longer line comes back in pieces of up to 255 characters over successive calls, and the
  // caller counts each piece as a line.
  char buf[256];
  if (!std::fgets(buf, sizeof buf, f)) return false;
  // Trailing CR and LF are both stripped, so a CRLF file compares equal to an LF one. A blank line
  // gives an empty string with true, which keeps it apart from the end of the file.
  size_t n = std::strlen(buf);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) --n;
  line->assign(buf, n);
  return true;
}

// Dump and reference paths of one stage file.
std::string DumpPath(const char* name) { return std::string("./output/") + name; }

// The name is appended without a slash, so "window.txt" becomes "./output_oriwindow.txt". The two
// input images are exceptions because their references do not carry the dump's name.
std::string RefPath(const char* name) {
  if (std::strcmp(name, "00_ibayer.raw") == 0) return "./output_oriin.raw";
  if (std::strcmp(name, "00_iflag.raw") == 0) return "./output_oriflag.raw";
  return std::string("./output_ori") + name;
}

void Img(const char* name, const char* label, int32_t cols, int32_t rows, bool bytes = false) {
  cmp_file_img(DumpPath(name).c_str(), RefPath(name).c_str(), cols, rows, bytes ? 1 : 0, label);
}

void Bin(const char* name, const char* label) {
  cmp_file_bin(DumpPath(name).c_str(), RefPath(name).c_str(), label);
}

void Txt(const char* name, const char* label) {
  cmp_file_txt(DumpPath(name).c_str(), RefPath(name).c_str(), label);
}

// A pair of left/right stage images ("af1"/"af2"), and with g the G pair.
void ImgPairs(const char* stage, const char* label, bool g, int32_t cols, int32_t rows) {
  // With stage "05_alc" and label "ALC", the first pass compares "05_alc_af1.raw" under the label
  // "ALC af1".
  const char* const sides[2][2] = {{"af1", "af2"}, {"g1", "g2"}};
  const char* const labels[2][2] = {{"af1", "af2"}, {"g1", "g2"}};
  for (int set = 0; set < (g ? 2 : 1); ++set)
    for (int s = 0; s < 2; ++s) {
      const std::string name = std::string(stage) + "_" + sides[set][s] + ".raw";
      const std::string text = std::string(label) + " " + labels[set][s];
      Img(name.c_str(), text.c_str(), cols, rows);
    }
}

// The accumulated correlation files of the main, sub-ROI and multi-window sets.
void PhaseFiles(const sPAFParamInternal* p, bool b2, const char* suffix, const char* label) {
  // The set index is part of the file name, so a disabled set is skipped without renumbering the
  // others. Set 1, band 2 with suffix "_g" is "11_phase12_g.bin", labelled "SS_B2".
  const char* const sets[3] = {"MM", "SS", "MS"};
  const bool on[3] = {true, p->i_sroi != 0, p->i_mws_on != 0};
  for (int set = 0; set < 3; ++set) {
    if (!on[set]) continue;
    for (int band = 0; band < (b2 ? 3 : 2); ++band) {
      char name[64], text[64];
      std::snprintf(name, sizeof name, "11_phase%d%d%s.bin", set, band, suffix);
      std::snprintf(text, sizeof text, "%s %s_B%d", label, sets[set], band);
      Bin(name, text);
    }
  }
}

}  // namespace

// Compares only the first cols x rows samples and stops at the first difference. Both files must
// hold at least that many; bytes beyond them are ignored, unlike in cmp_file_bin.
int cmp_file_img(const char* dump, const char* ref, int32_t cols, int32_t rows, int32_t byte_mode,
                 const char* label) {
  Label(label);
  if (cols < 1 || rows < 1) {
    std::printf("error : invalid size (%d x %d)\n", cols, rows);
    return 0;
  }
  std::vector<uint8_t> a, b;
  if (!ReadBoth(dump, ref, &a, &b)) return 0;
  const size_t unit = byte_mode ? 1 : 2;
  // The cast comes before the multiplication so the product is formed in size_t, not in 32 bits.
  const size_t count = static_cast<size_t>(cols) * rows;
  if (a.size() < count * unit || b.size() < count * unit) {
    std::printf("err : diff file size\n");
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    // 16-bit samples are assembled low byte first, whatever the host's byte order: bytes 0x34,
    // 0x12 give 0x1234.
    const uint32_t va = byte_mode ? a[i] : a[2 * i] | a[2 * i + 1] << 8;
    const uint32_t vb = byte_mode ? b[i] : b[2 * i] | b[2 * i + 1] << 8;
    if (va != vb) {
      // Prints the byte offset, then column and row. For 16-bit samples with cols = 100, i = 250
      // reports 0x000001F4 and (50,2).
      std::printf("err : (0x%08X) (%d,%d) 0x%04X, 0x%04X\n", static_cast<unsigned>(i * unit),
                  static_cast<int>(i % cols), static_cast<int>(i / cols), va, vb);
      return 0;
    }
  }
  std::printf("match\n");
  return 1;
}

// Sizes must be equal here, and the address reported is the offset of the first differing byte.
int cmp_file_bin(const char* dump, const char* ref, const char* label) {
  Label(label);
  std::vector<uint8_t> a, b;
  if (!ReadBoth(dump, ref, &a, &b)) return 0;
  if (a.size() != b.size()) {
    std::printf("err : diff file size\n");
    return 0;
  }
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      std::printf("err : addr(0x%08X) 0x%02X, 0x%02X\n", static_cast<unsigned>(i), a[i], b[i]);
      return 0;
    }
  std::printf("match\n");
  return 1;
}

int cmp_file_txt(const char* dump, const char* ref, const char* label) {
  Label(label);
  File a(std::fopen(dump, "r"));
  // The reference is opened only once the dump is open, so a null `a` means the dump failed and
  // the message below names the right path.
  File b(a ? std::fopen(ref, "r") : nullptr);
  if (!a || !b) {
    std::printf("can't open %s file.\n", a ? ref : dump);
    return 0;
  }
  std::string la, lb;
  // Both files advance on every pass, before either end is tested, to keep them in step. The
  // reported line number starts at 0.
  for (int line = 0;; ++line) {
    const bool more_a = NextLine(a.get(), &la);
    const bool more_b = NextLine(b.get(), &lb);
    if (!more_a && !more_b) break;
    if (more_a != more_b) {
      std::printf("diff line num.\n");
      return 0;
    }
    if (la != lb) {
      std::printf("err : line(%d) %s\n", line, la.c_str());
      std::printf("               %s\n", lb.c_str());
      return 0;
    }
  }
  std::printf("match\n");
  return 1;
}

// Walks the stages in pipeline order and ignores each comparison's answer, so one mismatch does
// not hide later ones; the outcome is only in the printed lines. The switches and sizes in `p`
// must be those of the run that wrote the dumps, since they choose the files and image dimensions.
void paf_compare_vector(const sPAFParamInternal* p) {
  if (p->i_paf_on == 0) return;
  const bool b2 = p->i_b2_en != 0;
  const bool g = p->i_g_ssd != 0;
  const bool mpd = p->i_mpd_on != 0;
  const int32_t rx = p->roi_size_x, ry = p->roi_size_y;

  Img("00_ibayer.raw", "Input Raw", p->i_col, p->i_row);
  if (!mpd) Img("00_iflag.raw", "Input Flag", p->i_col, p->i_row, true);
  Img("01_ob.raw", "OB Cancel", p->i_col, p->i_row);
  Txt("window.txt", "Window Coord");
  if (mpd) {
    Img("03_mpd_lroi.raw", "MPD L_ROI", p->mpd_size_x, p->mpd_size_y);
    Img("03_mpd_rroi.raw", "MPD R_ROI", p->mpd_size_x, p->mpd_size_y);
    Img("03_mpd_ldpc.raw", "MPD L_DPC", p->mpd_size_x, p->mpd_size_y);
    Img("03_mpd_rdpc.raw", "MPD R_DPC", p->mpd_size_x, p->mpd_size_y);
    Img("03_mpd_lmpd.raw", "MPD L_MPD", rx, ry);
    Img("03_mpd_rmpd.raw", "MPD R_MPD", rx, ry);
  } else {
    Img("04_daf_af1.raw", "DAF AF1", rx, ry);
    Img("04_daf_af2.raw", "DAF AF2", rx, ry);
    if (g) {
      Img("04_daf_g1.raw", "DAF G1", rx, ry);
      Img("04_daf_g2.raw", "DAF G2", rx, ry);
    }
    if (p->i_dpc_on) {
      Img("04_ddpc_af1.raw", "DDPC AF1", rx, ry);
      Img("04_ddpc_af2.raw", "DDPC AF2", rx, ry);
    }
  }
  ImgPairs("05_alc", "ALC", g, rx, ry);
  ImgPairs("06_knee", "KNEE", g, rx, ry);
  if (p->i_lmv_on) Img("07_ready_lmv_gc.raw", "LMV GC", rx, ry);
  if (p->i_xcor_on) {
    // Set 1, side 2, band 1 gives "08_fil_g2_b1.raw". The width is the band's own binned size,
    // while the height stays that of the ROI.
    for (int set = 0; set < (g ? 2 : 1); ++set)
      for (int band = 0; band < (b2 ? 3 : 2); ++band)
        for (int side = 1; side <= 2; ++side) {
          char name[64], text[64];
          std::snprintf(name, sizeof name, "08_fil_%s%d_b%d.raw", set ? "g" : "af", side, band);
          std::snprintf(text, sizeof text, "FILTER %s%d Band %d", set ? "G" : "AF", side, band);
          Img(name, text, p->bin_size_x[band], ry);
        }
  }
  if (p->i_lmv_on) {
    Img("09_lmv_af1_lx.raw", "LMV AF1 LX", p->lmv_size_x, 1);
    Img("09_lmv_af2_lx.raw", "LMV AF2 LX", p->lmv_size_x, 1);
    Img("09_lmv_af1_ly.raw", "LMV AF1 LY", p->lmv_size_y, 1);
    Img("09_lmv_af2_ly.raw", "LMV AF2 LY", p->lmv_size_y, 1);
  }
  Bin("10_sat0.bin", "SAT 0");
  Bin("10_sat1.bin", "SAT 1");
  Bin("10_sat2.bin", "SAT 2");
  if (p->i_xcor_on) {
    for (int set = 0; set < (g ? 2 : 1); ++set)
      for (int band = 0; band < (b2 ? 3 : 2); ++band) {
        char name[64], text[64];
        std::snprintf(name, sizeof name, "11_cor_%sb%d.raw", set ? "g" : "af", band);
        std::snprintf(text, sizeof text, "XCOR %s B%d", set ? "G" : "AF", band);
        Img(name, text, p->bin_size_x[band], ry);
      }
    PhaseFiles(p, b2, "", "XCOR ACC");
    if (!mpd && g) PhaseFiles(p, b2, "_g", "XCOR ACC G");
  }
  if (p->i_lmv_on) {
    // Both directions use the width at index 3, the entry after the three bands. Likewise phase
    // files 30 and 31 follow sets 0 to 2 of PhaseFiles, so the names cannot collide.
    Img("11_cor_lmvx.raw", "XCOR LMV X", p->bin_size_x[3], 1);
    Img("11_cor_lmvy.raw", "XCOR LMV Y", p->bin_size_x[3], 1);
    Bin("11_phase30.bin", "XCOR ACC LMV X");
    Bin("11_phase31.bin", "XCOR ACC LMV Y");
  }
  if (p->i_depth_on) {
    const int32_t dx = p->depth_size_x, dy = p->depth_size_y;
    Img("12_edge.raw", "Edge", dx, dy, true);
    Img("12_1dfilA.raw", "1D Filter A", dx, dy);
    Img("12_1dfilB.raw", "1D Filter B", dx, dy);
    // These three images hold nine samples per depth column, so dx = 64 means rows of 576, and a
    // reported column counts within that widened row.
    Img("13_census.raw", "Census", 9 * dx, dy);
    Img("13_smooth.raw", "Smooth", 9 * dx, dy);
    Img("13_lineopt.raw", "Line Optimize", 9 * dx, dy);
    Img("13_disp.raw", "Disp", dx, dy);
    Img("13_snr.raw", "Snr", dx, dy, true);
    Img("13_med.raw", "Median", dx, dy);
    Img("13_up.raw", "Upsample", p->up_size_x, p->up_size_y);
  }
  Txt("stat0.txt", "STAT0 Mem");
  Txt("stat1.txt", "STAT1 Mem");
  // "tx.txt" is compared at most once: with depth on, the debug switch is not consulted.
  if (p->i_depth_on) {
    Txt("stat2.txt", "STAT2 Mem");
    Txt("tx.txt", "TX DATA");
  } else if (p->i_af_debug_mode) {
    Txt("tx.txt", "TX DATA");
  }
}
