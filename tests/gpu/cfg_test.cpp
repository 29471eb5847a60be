// The configuration text: reader and printer over the parameter record.
#include <gtest/gtest.h>
#include <qvlog/capture.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "paf_cfg.h"

namespace {

// Fixture that gives a test its own value-initialised record and a private temporary directory, so
// tests cannot see one another's files or settings.
class ConfigText : public testing::Test {
 protected:
  void SetUp() override {
    paf = std::make_unique<sPAFParamInternal>();
    // mkdtemp replaces the trailing X characters in place, so the template has to be a writable
    // array and the paths are built after the call.
    char dir[] = "/tmp/paf_cfg_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    path = std::string(dir) + "/paf.cfg";
    dir_ = dir;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the file has to go first.
    std::remove(path.c_str());
    rmdir(dir_.c_str());
  }
  // Replaces the file with the given text and returns the reader's result. Binary mode passes
  // carriage returns and a missing last newline through unchanged. The record is not reset, so
  // repeated reads build on the values already in it.
  int Read(const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return paf_read_cfg(path.c_str(), paf.get());
  }
  std::unique_ptr<sPAFParamInternal> paf;
  std::string path, dir_;
};

TEST_F(ConfigText, KeyLinesSetTheirFieldOnly) {
  struct Case {
    const char* text;
    int32_t col;
  } cases[] = {
      {"i_col = 504\n", 504},
      {"i_col\t\t=\t504\n", 504},
      {"i_col =504\n", 504},
      {"i_col\r\n", 7},           // a carriage return stays part of the key
      {"i_col=504\n", 7},         // the key runs on to the value
      {"i_colx = 504\n", 7},
      {"I_COL = 504\n", 7},
      {"#i_col = 504\n", 7},
      {" i_col = 504\n", 7},
      {"i_col = abc\n", 7},
      {"i_col = 504", 504},       // last line without a newline
      {"i_col", 7},               // only the key
      {"i_row = 3\n\ni_col = -12 # comment\n", -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Resetting both fields makes 7 mean that the line was ignored, even when the case before it
    // stored 504.
    paf->i_col = 7;
    paf->i_row = 1;
    EXPECT_EQ(Read(c.text), 1);
    EXPECT_EQ(paf->i_col, c.col);
  }
  // Only the last case names i_row, so 3 shows that its first line took effect before the blank
  // line and the commented one.
  EXPECT_EQ(paf->i_row, 3);
}

TEST_F(ConfigText, TextValuesAndRecordFieldsAfterTheWords) {
  EXPECT_EQ(Read("input_raw_name = in/raw_0.raw\noutput_dir\t= ./output/\nlmv_prev_read = 2\n"
                 "cameraID = 1\ni_MultiUse = 4\ni_alc_1d_2d = 9\ni_hist_lev = 5\n"),
            1);
  EXPECT_STREQ(paf->input_raw_name, "in/raw_0.raw");
  EXPECT_STREQ(paf->output_dir, "./output/");
  EXPECT_EQ(paf->lmv_prev_read, 2);
  EXPECT_EQ(paf->cameraID, 1);
  EXPECT_EQ(paf->i_MultiUse, 4);
  EXPECT_EQ(paf->i_alc_1d_2d, 9);
  EXPECT_EQ(paf->i_hist_lev, 5);
}

TEST_F(ConfigText, FilterRegisterFieldsAreConverted) {
  EXPECT_EQ(Read("i_i0_k01 = 600\ni_i0_k02 = 300\ni_i0_c11 = 17\ni_i0_c12 = 3\ni_i0_g0 = 700\n"
                 "i_il_k21 = 511\ni_il_k22 = 256\ni_il_c21 = 15\ni_il_c22 = 2\ni_i2_g2 = 512\n"
                 "i_i1_ftype0 = 900\ni_i1_by0 = 3\n"),
            1);
  // Raw values at or above half the field's range wrap to negative: 600 - 1024 = -424, 300 - 512 =
  // -212, 17 - 32 = -15 and 3 - 4 = -1.
  EXPECT_EQ(paf->i_i0_k01, -424);
  EXPECT_EQ(paf->i_i0_k02, -212);
  EXPECT_EQ(paf->i_i0_c11, -15);
  EXPECT_EQ(paf->i_i0_c12, -1);
  // The gain fields lose a fixed 512 instead of wrapping: 700 - 512 = 188, and 512 gives 0 below.
  EXPECT_EQ(paf->i_i0_g0, 188);
  // Just below or at the threshold: 511 stays under 512 and is kept, while 256 in the narrower
  // field becomes 256 - 512 = -256. Likewise 15 is kept and 2 becomes 2 - 4 = -2.
  EXPECT_EQ(paf->i_il_k21, 511);
  EXPECT_EQ(paf->i_il_k22, -256);
  EXPECT_EQ(paf->i_il_c21, 15);
  EXPECT_EQ(paf->i_il_c22, -2);
  EXPECT_EQ(paf->i_i2_g2, 0);
  EXPECT_EQ(paf->i_i1_ftype0, 900);  // taken as written
  EXPECT_EQ(paf->i_i1_by0, 3);

  // Every read converts again: a value already negative stays, a raw value
  // at its threshold is converted, also when the file does not name it.
  paf->i_i1_k11 = 512;
  EXPECT_EQ(Read("i_paf_on = 1\n"), 1);
  EXPECT_EQ(paf->i_paf_on, 1);
  EXPECT_EQ(paf->i_i0_k01, -424);
  EXPECT_EQ(paf->i_i1_k11, -512);
  paf->i_i0_c12 = 2;
  // Even an empty file counts as a successful read and runs the conversion, here 2 - 4 = -2.
  EXPECT_EQ(Read(""), 1);
  EXPECT_EQ(paf->i_i0_c12, -2);
}

TEST_F(ConfigText, UnopenableFileChangesNothing) {
  paf->i_col = 5;
  EXPECT_EQ(paf_read_cfg((path + ".missing").c_str(), paf.get()), 0);
  EXPECT_EQ(paf->i_col, 5);
}

TEST_F(ConfigText, PrinterWritesEveryKeyInOrderAndReadsBack) {
  paf->i_col = 504;
  paf->i_i0_k01 = -424;
  paf->i_MultiUse = 1;
  std::snprintf(paf->input_raw_name, sizeof paf->input_raw_name, "raw.bin");
  std::snprintf(paf->output_dir, sizeof paf->output_dir, "out");
  qvlog::StartCapture();
  paf_print_cfg(paf.get());
  const auto& lines = qvlog::Lines();
  // One banner line, then one line per key. The size is asserted first because the fixed indices
  // below depend on it.
  ASSERT_EQ(lines.size(), 1u + paf_cfg::KeyCount());
  EXPECT_EQ(lines[0].text, "------------ PAF Param ------------\n");
  EXPECT_EQ(lines[0].priority, 3);
  EXPECT_EQ(lines[0].tag, "PAF_GPU");
  EXPECT_EQ(lines[1].text, "input_raw_name\t   = raw.bin\n");
  EXPECT_EQ(lines[2].text, "line_info_name\t   = \n");
  EXPECT_EQ(lines[8].text, "lmv_prev_read      = 0\n");
  EXPECT_EQ(lines[9].text, "output_dir         = out\n");
  EXPECT_EQ(lines[10].text, "i_col              = 504\n");
  EXPECT_EQ(lines.back().text, "i_MultiUse         = 1\n");
  EXPECT_EQ(lines[lines.size() - 2].text, "cameraID           = 0\n");

  // The printed text read back into a fresh record gives the same record
  // (the string fields that print empty stay empty).
  std::string text;
  // Starts at 1 to leave out the banner, which is not a key line.
  for (size_t i = 1; i < lines.size(); ++i) text += lines[i].text;
  auto copy = std::move(paf);
  // The printed record is set aside for a new one, so the values checked below can come only from
  // the file.
  paf = std::make_unique<sPAFParamInternal>();
  EXPECT_EQ(Read(text), 1);
  EXPECT_EQ(paf->i_col, 504);
  // The printed value is already negative, so the conversion leaves it alone and the round trip
  // does not shift it twice.
  EXPECT_EQ(paf->i_i0_k01, -424);
  EXPECT_EQ(paf->i_MultiUse, 1);
  EXPECT_STREQ(paf->input_raw_name, "raw.bin");
  EXPECT_STREQ(paf->output_dir, "out");
}

}  // namespace
