// The test bench's file formats: readers, dumps, comparison lines, image
// helpers and colour conversions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "paf_bench.h"

namespace {

// Checks the bench's file readers, dumps, comparison lines, name joining and colour conversions
// against worked values. A fixture test gets its own temporary directory and a fresh parameter
// record, writes small input files there, calls the bench function and then looks at the record,
// the files left on disk, the return value and the captured stdout text. Bench functions return 1
// on success and 0 on failure, and the failure tests also check that earlier contents survive.
// Tests whose bench calls use relative names first change into the directory. The name and colour
// tests need no files and run without the fixture.
class BenchFiles : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters in place, so the template has to be a writable array. A
  // fatal failure here keeps the test body from running, so tests use dir_ and p_ unchecked.
  void SetUp() override {
    char tmpl[] = "/tmp/paf_bench_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // make_unique value-initialises the record. Tests rely on members they have not set starting
    // at zero or null, such as i_paf_on and the gpu_lut pointers.
    p_ = std::make_unique<sPAFParamInternal>();
  }
  void TearDown() override {
    // Some tests make dir_ the working directory. Leaving it first keeps the process from standing
    // in a deleted directory when the next test starts.
    if (chdir("/") == 0) std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before the function under test opens it. An existing file of that name is replaced.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // Samples are stored in host byte order. The byte-wise expectations, such as 0x34 coming before
  // 0x12 for the value 0x1234, assume a little-endian host.
  void Write16(const std::string& name, const std::vector<uint16_t>& values) const {
    Write(name, std::string(reinterpret_cast<const char*>(values.data()), values.size() * 2));
  }
  // The empty braces are the end-of-stream iterator. A missing file gives an empty string just as
  // an empty file does, so use Exists where the difference matters.
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // An odd last byte is dropped: 5 bytes give 2 values. Tests that care about the exact length
  // check the size as well.
  std::vector<uint16_t> Read16(const std::string& name) const {
    const std::string s = Read(name);
    std::vector<uint16_t> v(s.size() / 2);
    std::memcpy(v.data(), s.data(), v.size() * 2);
    return v;
  }
  // Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
  static int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }
  // True for directories as well as files, because it asks only whether stat succeeds.
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::stat(Path(name).c_str(), &st) == 0;
  }

  std::string dir_;
  std::unique_ptr<sPAFParamInternal> p_;
};

// Row arrays over a flat vector.
template <typename T>
struct Rows {
  // The row pointers point into data, so data must not be reallocated after construction, and a
  // copy of this object would still point at the original's samples.
  Rows(int32_t cols, int32_t rows) : data(static_cast<size_t>(cols) * rows), ptrs(rows) {
    for (int32_t r = 0; r < rows; ++r) ptrs[r] = data.data() + static_cast<size_t>(r) * cols;
  }
  T** get() { return ptrs.data(); }
  std::vector<T> data;
  std::vector<T*> ptrs;
};

// Values are planted at the first and last positions of the tables, so that a wrong order, row
// length or table size moves one of them.
TEST_F(BenchFiles, StatDumpsExchangeHalvesAndCountLines) {
  auto stat = std::make_unique<sSTAT>();
  stat->stat0[0][0] = 0x1111;
  stat->stat0[0][1] = 0x2222;
  stat->stat0[8][65] = 0xABCD;
  stat->stat1[0][0] = 0x0102;
  stat->histo16[3] = 77;
  ASSERT_EQ(paf_write_stat(dir_.c_str(), stat.get()), 1);

  const std::vector<uint16_t> mem0 = Read16("stat0.mem");
  ASSERT_EQ(mem0.size(), 9u * 66);
  EXPECT_EQ(mem0[0], 0x2222);  // value 1 before value 0
  EXPECT_EQ(mem0[1], 0x1111);
  // Value 65 of row 8 has index 8 * 66 + 65 = 593; exchanging it with its even neighbour puts it
  // at 592, which is 9 * 66 - 2.
  EXPECT_EQ(mem0[9 * 66 - 2], 0xABCD);
  EXPECT_EQ(Read16("stat1.mem")[0], 0x0102);  // unchanged
  // 1024 bytes for the 256 entries counted in the text file below, so four bytes per entry.
  EXPECT_EQ(Read("histo16.mem").size(), 1024u);

  const std::string txt0 = Read("stat0.txt");
  // Two values go on a line: 9 * 66 / 2 = 297. Unlike the .mem file, the text keeps value 0 before
  // value 1.
  EXPECT_EQ(Lines(txt0), 297);
  EXPECT_EQ(txt0.substr(0, 9), "11112222\n");
  EXPECT_EQ(Lines(Read("stat1.txt")), 4389);
  const std::string histo = Read("histo16.txt");
  EXPECT_EQ(Lines(histo), 256);
  EXPECT_EQ(histo.substr(0, 8), "0\n0\n0\n77");
}

TEST_F(BenchFiles, StatDumpStopsAtTheFirstFileItCannotOpen) {
  // Opening a directory for writing fails even for root, whereas taking away write permission
  // would not stop root.
  ASSERT_EQ(mkdir(Path("histo16.mem").c_str(), 0700), 0);  // a directory in the way
  auto stat = std::make_unique<sSTAT>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(paf_write_stat(dir_.c_str(), stat.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't open " + Path("histo16.mem") + " file.\n");
  // These three checks pin the order of the dump: stat1.mem is written before histo16.mem, while
  // histo4.mem and the text files come after it and are never reached.
  EXPECT_TRUE(Exists("stat1.mem"));
  EXPECT_FALSE(Exists("histo4.mem"));
  EXPECT_FALSE(Exists("stat0.txt"));
}

TEST_F(BenchFiles, TooLongPathFailsTheDumpInsteadOfTruncating) {
  // A directory so deep that dir + "/window.txt" is exactly 511 characters.
  std::string deep = dir_;
  // File systems commonly limit a single name to 255 characters, so the length has to be built
  // from several nested directories.
  for (size_t len : {200, 200}) {
    deep += "/" + std::string(len, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  // Taken off are the slash before this name, the slash before the file name and the 10 characters
  // of "window.txt". With the 21-character temporary path, deep is 21 + 2 * 201 = 423 here, which
  // leaves 511 - 423 - 12 = 76 characters.
  deep += "/" + std::string(511 - deep.size() - 1 - 1 - 10, 'e');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  ASSERT_EQ(deep.size() + 1 + 10, 511u);
  uint16_t row[4] = {1, 2, 3, 4};
  uint16_t* rows[1] = {row};
  EXPECT_EQ(paf_write_raw_16(deep.c_str(), "window.txt", rows, 4, 1), 1);  // at the limit: written
  // One character more: cut at 511 it would name "window.txt" again.
  testing::internal::CaptureStdout();
  // Two columns are written instead of four: if the name were cut, window.txt would be replaced by
  // 4 bytes, and the check for 8 bytes below would notice.
  EXPECT_EQ(paf_write_raw_16(deep.c_str(), "window.txtx", rows, 2, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't open " + deep + "/window.txtx file.\n");
  std::ifstream in(deep + "/window.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).size(), 8u);  // untouched
}

// The stat on the whole string checks that one directory exists under exactly this name, spaces
// and punctuation included. The returned pointer and paf_log_name must both give that path, and a
// later call replaces the recorded one.
TEST_F(BenchFiles, MakeDataDirTakesThePathAsAName) {
  const std::string odd = Path("out dir; touch pwned $(touch pwned2) `touch pwned3`");
  char* logged = make_data_dir(odd.c_str());
  EXPECT_STREQ(logged, odd.c_str());
  EXPECT_STREQ(paf_log_name(), odd.c_str());
  struct stat st;
  ASSERT_EQ(::stat(odd.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  for (const char* f : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(Exists(f)) << f;
  EXPECT_FALSE(Exists("out dir"));

  // An existing directory keeps its content and is still recorded.
  Write("keep", "x");
  make_data_dir(dir_.c_str());
  EXPECT_STREQ(paf_log_name(), dir_.c_str());
  EXPECT_EQ(Read("keep"), "x");
}

TEST_F(BenchFiles, InputImageReadersFillRowsAndLeaveTheRecordOnFailure) {
  Rows<uint16_t> img(3, 2);
  // The filler differs from the file's samples, so a position that the reader leaves out shows up
  // in the comparison.
  std::vector<uint16_t> raw(6, 0xEEEE);
  p_->in_img = img.get();
  p_->in_raw = raw.data();
  Write16("in.raw", {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(paf_read_input_raw(Path("in.raw").c_str(), 3, 2, p_.get()), 1);
  // A successful read fills both the row image and the flat in_raw copy. With 3 columns, row 1
  // starts at the fourth sample.
  EXPECT_EQ(p_->in_img[1][0], 4);
  EXPECT_EQ(raw, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));

  // Five samples where 3 x 2 = 6 are needed. The read must fail before it stores anything: neither
  // target may pick up a 9, even at positions the file does cover.
  Write16("short.raw", {9, 9, 9, 9, 9});
  testing::internal::CaptureStdout();
  EXPECT_EQ(paf_read_input_raw(Path("short.raw").c_str(), 3, 2, p_.get()), 0);
  EXPECT_EQ(paf_read_input_raw(Path("missing.raw").c_str(), 3, 2, p_.get()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Can't open image file " + Path("missing.raw") + ".\n"), std::string::npos);
  EXPECT_EQ(p_->in_img[0][0], 1);  // unchanged
  EXPECT_EQ(raw[4], 5);

  Rows<uint8_t> flag(3, 2);
  p_->in_flag = flag.get();
  Write("flag.raw", std::string("\x01\x02\x03\x04\x05\x06", 6));
  ASSERT_EQ(paf_read_input_flag(Path("flag.raw").c_str(), 3, 2, p_.get()), 1);
  EXPECT_EQ(p_->in_flag[1][2], 6);
}

TEST_F(BenchFiles, MotionVectorProfilesAreSignExtendedAndCappedAt512) {
  struct Case {
    const char* what;
    size_t values;  // values in the x file
    size_t expect_read;
  };
  for (const Case& c : {Case{"100 bytes", 50, 50}, Case{"2000 bytes", 1000, 512}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> x(c.values);
    // Values up to 1000 stay below 1024, so sign extension from 11 bits leaves them alone; the
    // three values set next are the ones that test it.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<uint16_t>(i + 1);
    // Bit 10 is the sign: 0x0400 becomes -1024, 0x03FF stays 1023 and 0x07FF becomes -1. In the y
    // file 0x0401 becomes 0xFC01, which is -1023.
    x[0] = 0x0400;
    x[1] = 0x03FF;
    x[2] = 0x07FF;
    Write16("x.mem", x);
    Write16("y.mem", {0x0401});
    std::snprintf(p_->lmv_x_name, sizeof p_->lmv_x_name, "%s", Path("x.mem").c_str());
    std::snprintf(p_->lmv_y_name, sizeof p_->lmv_y_name, "%s", Path("y.mem").c_str());
    Rows<int16_t> lx(512, 1), ly(512, 1);
    // The filler is not zero, so the zeros expected behind a short file prove that the reader
    // clears the rest of the profile.
    std::fill(lx.data.begin(), lx.data.end(), 99);
    p_->lmv_af1_lx = lx.get();
    p_->lmv_af1_ly = ly.get();
    ASSERT_EQ(paf_read_lmv_xy(p_.get()), 1);
    EXPECT_EQ(lx.data[0], -1024);
    EXPECT_EQ(lx.data[1], 1023);
    EXPECT_EQ(lx.data[2], -1);
    // Entry i holds i + 1, so the last entry read equals the number of values read: 50 for the
    // short file, 512 for the capped one.
    EXPECT_EQ(lx.data[c.expect_read - 1], static_cast<int16_t>(c.expect_read));
    if (c.expect_read < 512) {
      EXPECT_EQ(lx.data[c.expect_read], 0);
    }
    EXPECT_EQ(lx.data[511], c.expect_read == 512 ? 512 : 0);
    EXPECT_EQ(ly.data[0], static_cast<int16_t>(0xFC01));
    EXPECT_EQ(ly.data[1], 0);
  }

  // Either file missing: nothing is read.
  Rows<int16_t> lx(512, 1), ly(512, 1);
  std::fill(lx.data.begin(), lx.data.end(), 7);
  p_->lmv_af1_lx = lx.get();
  p_->lmv_af1_ly = ly.get();
  // x.mem from the last case is still present and still named in the record, so lx keeping its 7s
  // shows that a missing y file also stops the x values from being stored.
  std::snprintf(p_->lmv_y_name, sizeof p_->lmv_y_name, "%s", Path("none.mem").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(paf_read_lmv_xy(p_.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open image file " + Path("none.mem") + ".\n");
  EXPECT_EQ(lx.data[0], 7);
}

// Every copy ends with a newline, the last one too. The tables have fixed line counts, and
// paf_read_slope_lut refuses one that is a line short.
std::string RepeatLines(const std::string& line, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\n";
  return s;
}

TEST_F(BenchFiles, DpcAndSlopeLinesSplitTheirFields) {
  // Line 1 does not scan and keeps its row; the others are the example lines.
  Write("dpc.txt", "80401003FF\nzz\n" + RepeatLines("7FFFF80000", 30));
  // A marker for the line that does not scan. That line still uses up its row, since the 30 lines
  // after it must end at row 31.
  p_->dpc_tbl_a[1][0] = 5;
  ASSERT_EQ(paf_read_dpc_lut(Path("dpc.txt").c_str(), p_.get()), 1);
  // Ten hex digits are 40 bits: the upper 20 go to table a and the lower 20 to table b, each split
  // into 1, 9 and 10 bits. 80401 gives 1, 1, 1 and 003FF gives 0, 0, 0x3FF.
  EXPECT_EQ(std::vector<uint32_t>(p_->dpc_tbl_a[0], p_->dpc_tbl_a[0] + 3), (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(std::vector<uint32_t>(p_->dpc_tbl_b[0], p_->dpc_tbl_b[0] + 3), (std::vector<uint32_t>{0, 0, 0x3FF}));
  EXPECT_EQ(p_->dpc_tbl_a[1][0], 5u);
  EXPECT_EQ(std::vector<uint32_t>(p_->dpc_tbl_a[31], p_->dpc_tbl_a[31] + 3),
            (std::vector<uint32_t>{0, 0x1FF, 0x3FF}));
  EXPECT_EQ(std::vector<uint32_t>(p_->dpc_tbl_b[31], p_->dpc_tbl_b[31] + 3), (std::vector<uint32_t>{1, 0, 0}));

  Write("slp.txt", RepeatLines("001002003004", 32));
  ASSERT_EQ(paf_read_slope_lut(Path("slp.txt").c_str(), p_.get()), 1);
  // Each line has four fields of three hex digits, stored last field first: 001 002 003 004
  // becomes 4, 3, 2, 1.
  EXPECT_EQ(std::vector<uint8_t>(p_->slp_lut[31], p_->slp_lut[31] + 4), (std::vector<uint8_t>{4, 3, 2, 1}));

  // A short table is refused whole; a missing one prints its line.
  Write("short.txt", RepeatLines("FFFFFFFFFFFF", 31));
  testing::internal::CaptureStdout();
  EXPECT_EQ(paf_read_slope_lut(Path("short.txt").c_str(), p_.get()), 0);
  EXPECT_EQ(paf_read_dpc_lut(Path("none.txt").c_str(), p_.get()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERROR: Could not open file " + Path("none.txt") + " to read shading lookup table.\n"),
            std::string::npos);
  EXPECT_EQ(p_->slp_lut[0][0], 4);
  EXPECT_EQ(p_->dpc_tbl_a[0][0], 1u);
}

TEST_F(BenchFiles, ShadingTablesMaskTo12BitsAndNameTheMissingFile) {
  // Field k of line n goes to table entry [k][n], in the order of the text, unlike the slope
  // table. The first line splits into FFF, 001, 00A and 123, and the 143 lines fill columns 0 to
  // 142.
  Write("a.txt", "FFF00100A123\n" + RepeatLines("000000000000", 142));
  Write("b.txt", RepeatLines("111222333444", 143));
  ASSERT_EQ(paf_read_shading_lut2d(Path("a.txt").c_str(), Path("b.txt").c_str(), p_.get()), 1);
  EXPECT_EQ(p_->shd2d_lut_a[0][0], 0xFFFu);
  EXPECT_EQ(p_->shd2d_lut_a[2][0], 0x00Au);
  EXPECT_EQ(p_->shd2d_lut_a[3][0], 0x123u);
  EXPECT_EQ(p_->shd2d_lut_b[3][142], 0x444u);

  testing::internal::CaptureStdout();
  EXPECT_EQ(paf_read_shading_lut2d(Path("a.txt").c_str(), Path("nob.txt").c_str(), p_.get()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: Could not open file " + Path("nob.txt") + " to read shading lut B.\n");

  // The GPU variant fills the tables behind its pointers; without them it reads nothing.
  EXPECT_EQ(paf_read_shading_lut2d_gpu(Path("a.txt").c_str(), Path("b.txt").c_str(), p_.get()), 0);
  std::vector<uint32_t> ga(4 * 143), gb(4 * 143);
  // The pointers are to rows of 143 entries, so the flat buffers must hold 4 * 143 values, and
  // entry [3][142] is found at 3 * 143 + 142.
  p_->gpu_lut_a = reinterpret_cast<uint32_t(*)[143]>(ga.data());
  p_->gpu_lut_b = reinterpret_cast<uint32_t(*)[143]>(gb.data());
  ASSERT_EQ(paf_read_shading_lut2d_gpu(Path("a.txt").c_str(), Path("b.txt").c_str(), p_.get()), 1);
  EXPECT_EQ(ga[0], 0xFFFu);
  EXPECT_EQ(gb[3 * 143 + 142], 0x444u);

  Write("lut.txt", RepeatLines("123456789ABC", 129));
  ASSERT_EQ(paf_read_shading_lut(Path("lut.txt").c_str(), p_.get()), 1);
  // The second field of the last of 129 lines: 123 456 789 ABC gives 0x456.
  EXPECT_EQ(p_->shd_lut[1][128], 0x456u);
}

TEST_F(BenchFiles, PaddedRawWritersRowLengths) {
  struct Case {
    int32_t cols;
    size_t per_row;
  };
  // Samples per row in the file: 6 columns get one zero appended, 8 are written as they are, and
  // 2000 give 1024.
  for (const Case& c : {Case{6, 7}, Case{8, 8}, Case{2000, 1024}}) {
    SCOPED_TRACE(c.cols);
    Rows<uint16_t> img(c.cols, 2);
    // Numbering runs on through both rows, so the first sample of row 1 is cols + 1, for example
    // 2001 at position 1024 of the widest file.
    for (size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<uint16_t>(i + 1);
    ASSERT_EQ(paf_write_raw_16_align4(dir_.c_str(), "a4.raw", img.get(), c.cols, 2), 1);
    const std::vector<uint16_t> out = Read16("a4.raw");
    ASSERT_EQ(out.size(), 2 * c.per_row);
    EXPECT_EQ(out[c.per_row], c.cols + 1);  // row 1 starts at its first sample
    if (c.cols == 6) {
      EXPECT_EQ(out[6], 0);
    }
  }
}

TEST_F(BenchFiles, DepthImageDumpPadsRowsToFour) {
  Rows<uint16_t> a(6, 2), b(6, 2);
  for (int i = 0; i < 12; ++i) {
    a.data[i] = static_cast<uint16_t>(10 * (i + 1));
    b.data[i] = static_cast<uint16_t>(i + 1);
  }
  b.data[6] = 0xFF00;  // -256 as a signed sample

  // With i_depth_on set, image a is dumped alone: each row of 6 is padded to 8, and the text has
  // four three-digit hex values per line, hence two lines per row.
  p_->i_depth_on = 1;
  ASSERT_EQ(paf_write_depthtx(dir_.c_str(), p_.get(), a.get(), b.get(), 6, 2), 1);
  EXPECT_EQ(Read16("tx.mem"), (std::vector<uint16_t>{10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0}));
  EXPECT_EQ(Read("tx.txt"), "00A 014 01E 028\n032 03C 000 000\n046 050 05A 064\n06E 078 000 000\n");

  p_->i_depth_on = 0;
  // With depth off, the debug mode selects the output. Mode 29 averages the two images after
  // shifting a by i_lf_shift, so 6 columns leave 6 - 2 = 4 pairs. Row 1 starts with (90 - 256) >>
  // 1 = -83, which needs b read as signed.
  p_->i_af_debug_mode = 29;
  p_->i_lf_shift = 2;
  ASSERT_EQ(paf_write_depthtx(dir_.c_str(), p_.get(), a.get(), b.get(), 6, 2), 1);
  // (A[s + k] + B[k]) >> 1 for k < 4, then two zeros and two of padding.
  EXPECT_EQ(Read16("tx.mem"), (std::vector<uint16_t>{15, 21, 26, 32, 0, 0, 0, 0, static_cast<uint16_t>(-83), 54, 59,
                                                     65, 0, 0, 0, 0}));

  // An even debug mode writes nothing.
  std::remove(Path("tx.mem").c_str());
  p_->i_af_debug_mode = 28;
  ASSERT_EQ(paf_write_depthtx(dir_.c_str(), p_.get(), a.get(), b.get(), 6, 2), 1);
  EXPECT_FALSE(Exists("tx.mem"));
}

TEST_F(BenchFiles, DebugModesWriteThePairImages) {
  Rows<uint16_t> a(2, 1), b(2, 1);
  // Two values fit the storage the vectors already have. A longer list could reallocate it and
  // leave the row pointers dangling.
  a.data = {10, 0x0803};
  b.data = {4, 6};
  struct Case {
    int mode;
    std::vector<uint16_t> values;  // empty: no file
  };
  // Odd modes below 16 interleave a and b unchanged, and 17 halves each sample and keeps 10 bits:
  // 0x0803 >> 1 is 0x401, masked to 1. Mode 31 shifts b where 29 shifts a. Modes 33 and 2 still
  // return 1 but write no file.
  const Case cases[] = {
      {1, {10, 4, 0x0803, 6}},
      {-1, {10, 4, 0x0803, 6}},  // odd and below 16
      {17, {5, 2, 0x001, 3}},    // (v >> 1) & 0x3FF
      {31, {(6 + 10) >> 1, 0, 0, 0}},  // shift 1: B[1 + k] with A[k], a zero, padding to four
      {33, {}},
      {2, {}},
  };
  p_->i_lf_shift = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The file of the previous case has to go, or the Exists check would pass for a mode that
    // writes nothing.
    std::remove(Path("tx.mem").c_str());
    p_->i_af_debug_mode = c.mode;
    ASSERT_EQ(paf_write_depthtx(dir_.c_str(), p_.get(), a.get(), b.get(), 2, 1), 1);
    EXPECT_EQ(Exists("tx.mem"), !c.values.empty());
    if (!c.values.empty()) EXPECT_EQ(Read16("tx.mem"), c.values);
  }
}

TEST_F(BenchFiles, WindowTableText) {
  p_->sroi_num = 1;
  // Windows are printed with the second and third values exchanged: 1, 2, 3, 4 appears as 1 3 2 4.
  p_->sub_roi[0] = {1, 2, 3, 4};
  p_->main_win[8] = {10, 20, 300, 400};
  p_->mws_on = 1;
  // The number of multi windows is the product of these two grid entries, 2 * 1 = 2.
  p_->mws_grid[6] = 2;
  p_->mws_grid[7] = 1;
  p_->multi_win[1] = {5, 6, 7, 8};
  ASSERT_EQ(paf_write_for_dbg_win(dir_.c_str(), p_.get()), 1);
  const std::string text = Read("window.txt");
  // Each of the three blocks has two heading lines, followed by 1 single, 9 main and 2 multi
  // windows: 18 lines in total.
  EXPECT_EQ(Lines(text), 2 + 1 + 2 + 9 + 2 + 2);
  EXPECT_NE(text.find("Single ROI Num : 1\nSingle ROI Coord\n  0 :    1    3    2    4\n"), std::string::npos);
  EXPECT_NE(text.find("  8 :   10  300   20  400\nMulti Sub ROI Num : 2\n"), std::string::npos);
  EXPECT_NE(text.find("  1 :    5    7    6    8\n"), std::string::npos);
}

TEST_F(BenchFiles, ComparisonLines) {
  // Relative names keep the temporary path out of the expected messages.
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const std::vector<uint16_t> img = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint16_t> other = img;
  other[5] = 0x1234;  // column 1, row 1
  Write16("d.raw", img);
  Write16("r.raw", img);
  Write16("x.raw", other);
  Write("ten", std::string(10, 'a'));
  Write("eleven", std::string(11, 'a'));
  Write("t3", "a\nb\nc\n");
  Write("t4", "a\nb\nc\nd\n");
  Write("t3b", "a\nB\nc\n");
  Write("empty1", "");
  Write("empty2", "");
  struct Case {
    std::function<int()> run;
    const char* line;
  };
  // The differing sample 5 starts at byte 10. Read as 4 columns of 16-bit samples it is (1,1);
  // with the byte flag set and 8 columns it is (2,1), and only the low byte 0x34 is shown. Text
  // lines are numbered from 0, so a difference in the second line is line(1). Two empty text files
  // count as equal.
  const Case cases[] = {
      {[] { return cmp_file_img("d.raw", "r.raw", 4, 2, 0, "Input Raw"); }, "cmp : Input Raw        match\n"},
      {[] { return cmp_file_img("x.raw", "r.raw", 4, 2, 0, "Lbl"); },
       "cmp : Lbl              err : (0x0000000A) (1,1) 0x1234, 0x0006\n"},
      {[] { return cmp_file_img("x.raw", "r.raw", 8, 2, 1, "B"); },
       "cmp : B                err : (0x0000000A) (2,1) 0x0034, 0x0006\n"},
      {[] { return cmp_file_img("d.raw", "r.raw", 0, 2, 0, "Z"); },
       "cmp : Z                error : invalid size (0 x 2)\n"},
      {[] { return cmp_file_img("none", "r.raw", 4, 2, 0, "M"); }, "cmp : M                can't open none file.\n"},
      {[] { return cmp_file_bin("ten", "eleven", "SAT 0"); }, "cmp : SAT 0            err : diff file size\n"},
      {[] { return cmp_file_bin("x.raw", "r.raw", "S"); }, "cmp : S                err : addr(0x0000000A) 0x34, 0x06\n"},
      {[] { return cmp_file_bin("d.raw", "r.raw", "S"); }, "cmp : S                match\n"},
      {[] { return cmp_file_txt("t3", "t4", "T"); }, "cmp : T                diff line num.\n"},
      {[] { return cmp_file_txt("t3b", "t3", "T"); },
       "cmp : T                err : line(1) B\n               b\n"},
      {[] { return cmp_file_txt("empty1", "empty2", "T"); }, "cmp : T                match\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const int result = c.run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    // The expected result follows from the line: 1 for a match, 0 for a difference, a bad size or
    // a file that cannot be opened. A label containing "match" would therefore break this check.
    EXPECT_EQ(result, std::strstr(c.line, "match") ? 1 : 0) << c.line;
  }
}

TEST_F(BenchFiles, CompareVectorUsesTheReferenceNames) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  ASSERT_EQ(mkdir("output", 0700), 0);
  // Two columns by one row fits the two-sample files written below.
  p_->i_col = 2;
  p_->i_row = 1;
  testing::internal::CaptureStdout();
  paf_compare_vector(p_.get());  // i_paf_on 0
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  p_->i_paf_on = 1;
  p_->i_mpd_on = 1;
  // Dumps are read from output/, and their references sit beside that directory under names
  // beginning with output_ori.
  Write16("output/00_ibayer.raw", {1, 2});
  Write16("output_oriin.raw", {1, 2});
  Write16("output/01_ob.raw", {1, 2});
  Write16("output_ori01_ob.raw", {1, 3});
  testing::internal::CaptureStdout();
  paf_compare_vector(p_.get());
  std::istringstream out(testing::internal::GetCapturedStdout());
  std::string line;
  std::getline(out, line);
  EXPECT_EQ(line, "cmp : Input Raw        match");
  std::getline(out, line);
  EXPECT_EQ(line, "cmp : OB Cancel        err : (0x00000002) (1,0) 0x0002, 0x0003");
  // The difference in the previous stage does not end the run. No window.txt was written, so the
  // next line names that file instead of giving a result.
  std::getline(out, line);
  EXPECT_EQ(line, "cmp : Window Coord     can't open ./output/window.txt file.");
}

TEST(BenchNames, MrgstrJoinsWithTwoDigits) {
  // The number is padded to at least two digits, and longer ones are kept whole.
  EXPECT_STREQ(mrgstr("./output/", "cor", 7, ".raw"), "./output/cor_07.raw");
  EXPECT_STREQ(mrgstr("d/", "cor", 123, ".raw"), "d/cor_123.raw");
  // 504 + "cor_07.raw" is 514 characters: no cut name that could be another file.
  const std::string dir(504, 'd');
  EXPECT_STREQ(mrgstr(dir.c_str(), "cor", 7, ".raw"), "");
  // "cor_07.raw" has 10 characters, so 501 + 10 = 511 is the longest result still returned;
  // anything longer gives an empty string.
  EXPECT_EQ(std::string(mrgstr(std::string(501, 'd').c_str(), "cor", 7, ".raw")).size(), 511u);
}

TEST(BenchColour, ConversionWorkedValues) {
  // A row holds 2 pixels of 3 bytes, and the 2 x 2 image shares one U and one V sample.
  Rows<uint8_t> rgb(6, 2), y(2, 2), u(1, 1), v(1, 1);
  std::fill(rgb.data.begin(), rgb.data.end(), 255);
  rgb888toyuv420(rgb.get(), y.get(), u.get(), v.get(), 2, 2);
  EXPECT_EQ(y.data, (std::vector<uint8_t>(4, 255)));
  EXPECT_EQ(u.data[0], 128);
  EXPECT_EQ(v.data[0], 128);

  std::fill(y.data.begin(), y.data.end(), 0);
  u.data[0] = v.data[0] = 255;
  yuv420torgb888(y.get(), u.get(), v.get(), rgb.get(), 2, 2);
  // Chroma is centred on 128, so 255 means +127: red is 1.402 * 127 = 178.05 and blue 1.772 * 127
  // = 225.04, both truncated, while green comes out negative and is held at 0.
  EXPECT_EQ(rgb.data[0], 178);
  EXPECT_EQ(rgb.data[1], 0);
  EXPECT_EQ(rgb.data[2], 225);

  // Pure blue: U is 127 per pixel, stored as 127 + 128; V truncates towards zero.
  for (int i = 0; i < 12; i += 3) {
    rgb.data[i] = 0;
    rgb.data[i + 1] = 0;
    rgb.data[i + 2] = 255;
  }
  rgb888toyuv420(rgb.get(), y.get(), u.get(), v.get(), 2, 2);
  EXPECT_EQ(y.data[0], 29);   // 0.114 * 255 = 29.07
  EXPECT_EQ(u.data[0], 255);  // 127 + 128
  EXPECT_EQ(v.data[0], 108);  // -20 + 128
}

TEST(BenchColour, ChromaInterleavingRoundTrips) {
  for (int full : {0, 1}) {
    SCOPED_TRACE(full);
    // Both layouts halve the chroma width; full keeps a chroma row for each image row, otherwise
    // two image rows share one.
    const int crow = full ? 2 : 1;
    Rows<uint8_t> y(4, 2), u(2, crow), v(2, crow), yuv(12, 2), y2(4, 2), u2(2, crow), v2(2, crow);
    // The planes use separate value ranges, from 0, 100 and 200, so a mix-up between them cannot
    // pass unnoticed.
    for (size_t i = 0; i < y.data.size(); ++i) y.data[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < u.data.size(); ++i) {
      u.data[i] = static_cast<uint8_t>(100 + i);
      v.data[i] = static_cast<uint8_t>(200 + i);
    }
    conv_yuv4xxto444(y.get(), u.get(), v.get(), yuv.get(), 4, 2, full);
    // Pixel (3, 1): chroma entry 1 of row 1 (full height) or row 0.
    EXPECT_EQ(yuv.data[12 + 9], 7);
    EXPECT_EQ(yuv.data[12 + 10], full ? 103 : 101);
    // Expanding repeats a chroma value over the pixels it covers, so going back must return the
    // original planes exactly.
    conv_yuv444to4xx(yuv.get(), y2.get(), u2.get(), v2.get(), 4, 2, full);
    EXPECT_EQ(y2.data, y.data);
    EXPECT_EQ(u2.data, u.data);
    EXPECT_EQ(v2.data, v.data);
  }
}

TEST_F(BenchFiles, ImageHelpersReportAndReturnInsteadOfExiting) {
  Rows<uint16_t> img(4, 1);
  Rows<uint8_t> flag(4, 1);
  for (int i = 0; i < 4; ++i) {
    img.data[i] = static_cast<uint16_t>(i + 1);
    flag.data[i] = static_cast<uint8_t>(i);
  }
  ASSERT_EQ(write_merge_flag_u16(Path("m.raw").c_str(), img.get(), flag.get(), 4, 1), 1);
  // Flag 1 writes 0 and flag 2 writes 4095; samples with flag 0 or 3 keep their value.
  EXPECT_EQ(Read16("m.raw"), (std::vector<uint16_t>{1, 0, 4095, 4}));
  ASSERT_EQ(write_raw_unsigned_short_odd(Path("o.raw").c_str(), img.get(), 4, 1), 1);
  // Keeps the samples at odd column indexes, 1 and 3.
  EXPECT_EQ(Read16("o.raw"), (std::vector<uint16_t>{2, 4}));
  // The cast hides the sample type, so the last argument has to state it: 1 for byte rows, which
  // are widened to 16 bits in the file. The call below passes 0 with 16-bit rows.
  ASSERT_EQ(write_raw_unsigned_short(dir_.c_str(), "b.raw", reinterpret_cast<void**>(flag.get()), 4, 1, 1), 1);
  EXPECT_EQ(Read16("b.raw"), (std::vector<uint16_t>{0, 1, 2, 3}));

  std::vector<uint16_t> lut(3, 9);
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_lut(Path("none").c_str(), lut.data(), 3), 0);
  EXPECT_EQ(read_raw_byte(Path("none").c_str(), flag.get(), 4, 1), 0);
  EXPECT_EQ(write_raw_unsigned_short(Path("no/dir").c_str(), "x", reinterpret_cast<void**>(img.get()), 4, 1, 0), 0);
  // The three messages are compared as one string, so their order and line ends count too.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Cannot open the lut file " + Path("none") + "\nCannot open image file " + Path("none") +
                ".\nERROR: Cannot open file " + Path("no/dir") + "/x for writing.\n");
  EXPECT_EQ(lut[0], 9);
}

}  // namespace
