// The GPU library as the host drives it: loaded with dlopen, tables and ion
// buffers owned by the test, only the exported entries called.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <ion/test_hooks.h>
#include <qvlog/capture.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cl_counter.h"
#include "opencl_device.h"
#include "paf_reference.h"
#include "host/gpu_host.h"
#include "paf_types.h"

namespace {

using gpuhost::HostBuffer;

class GpuLibrary : public testing::Test, protected gpuhost::GpuHost {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open()) << dlerror();
    host_buffers_ = qvion::LiveBuffers();
    qvlog::StartCapture();
  }

  void TearDown() override {
    if (deinit_) deinit_();
    Close();
  }

  bool Logged(int priority, const std::string& part) const {
    for (const auto& l : qvlog::Lines())
      if (l.tag == "PAF_GPU" && l.priority == priority && l.text.find(part) != std::string::npos)
        return true;
    return false;
  }

  // The library's error lines, to name the failing step when a check fails.
  std::string Errors() const {
    std::string text;
    for (const auto& l : qvlog::Lines())
      if (l.priority >= 6) text += "\n  " + l.tag + ": " + l.text;
    return text;
  }

  void LinkAndInit() {
    EXPECT_EQ(link_(nullptr, &table_), 0);
    init_();
  }

  // Everything the library allocated is gone: OpenCL objects, its ion buffer
  // and the ion device.
  void ExpectNothingHeld() const {
    for (int k = 0; k < clcount::kKinds; ++k)
      EXPECT_EQ(clcount::Live(static_cast<clcount::Kind>(k)), 0) << "OpenCL object kind " << k;
    EXPECT_EQ(qvion::LiveBuffers(), host_buffers_);
    EXPECT_EQ(qvion::OpenDevices(), 0);
  }

  // The window table is the library's own 3,592-byte buffer, shared with the
  // device; find it among the buffers the library created.
  const int32_t* WindowTable() const {
    for (const auto& b : clcount::Buffers())
      if (b.size == sizeof(sROI) && b.host_ptr) return static_cast<const int32_t*>(b.host_ptr);
    return nullptr;
  }

  int host_buffers_ = 0;
};

TEST_F(GpuLibrary, TableLinkAnswersZero) {
  int func_table[4] = {};
  EXPECT_EQ(link_(func_table, &table_), 0);
  EXPECT_EQ(link_(nullptr, nullptr), 0);
}

TEST_F(GpuLibrary, FramesBeforeInitOnlyLog) {
  link_(nullptr, &table_);
  table_.ProcessStatus = 7;
  exec_();
  deinit_();
  EXPECT_EQ(table_.ProcessStatus, 7);
  EXPECT_TRUE(Logged(6, "pass excute main for paf_init fail 7"));
  ExpectNothingHeld();
}

TEST_F(GpuLibrary, NullReferenceTableFailsInitAndFramesOnlyLog) {
  link_(nullptr, nullptr);
  init_();
  exec_();
  deinit_();
  EXPECT_TRUE(Logged(6, "reference table is NULL"));
  EXPECT_TRUE(Logged(6, "pass excute main for paf_init fail 1"));
  ExpectNothingHeld();
}

// Fails before any OpenCL object exists, so it runs without a device too.
TEST_F(GpuLibrary, InvalidCameraIdFailsInitAndFreesEverything) {
  table_.cameraID = 2;
  LinkAndInit();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusInitFailed);
  EXPECT_TRUE(Logged(6, "paf_init fail"));
  ExpectNothingHeld();
  exec_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusInitFailed);
  EXPECT_TRUE(Logged(6, "pass excute main for paf_init fail 1"));
}

TEST_F(GpuLibrary, InitsEachCameraAndProgram) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  struct Case {
    int camera, multi;
    const char* banner;
  } cases[] = {{0, 0, "Velkar Rear Main"},
               {0, 1, "Velkar Rear Multi"},
               {1, 0, "Velkar Front Main"},
               {1, 5, "Velkar Front Multi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    qvlog::StartCapture();
    table_.cameraID = c.camera;
    table_.i_MultiUse = c.multi;
    LinkAndInit();
    EXPECT_EQ(table_.ProcessStatus, kPafStatusOk) << Errors();
    EXPECT_TRUE(Logged(3, c.banner));
    EXPECT_TRUE(Logged(3, "PDAF stat GPU version : 0.7.6.2.6"));
    EXPECT_TRUE(Logged(3, "pa_cl allocated"));
    exec_();
    EXPECT_EQ(table_.ProcessStatus, kPafStatusOk) << Errors();
    deinit_();
    ExpectNothingHeld();
  }
}

// A program build that fails once (as PoCL's can while other processes
// compile the same program into its shared cache) is tried once more; a
// program that fails both builds fails the init.
TEST_F(GpuLibrary, FailedProgramBuildIsTriedOnceMore) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  struct Case {
    int failed_builds, status;
  } cases[] = {{1, kPafStatusOk}, {2, kPafStatusInitFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failed_builds);
    qvlog::StartCapture();
    clcount::FailNextBuilds(c.failed_builds);
    LinkAndInit();
    clcount::FailNextBuilds(0);
    EXPECT_EQ(table_.ProcessStatus, c.status) << Errors();
    EXPECT_EQ(Logged(6, "kernel create fail"), c.status != kPafStatusOk);
    if (c.status == kPafStatusOk) {
      exec_();
      EXPECT_EQ(table_.ProcessStatus, kPafStatusOk) << Errors();
    }
    deinit_();
    ExpectNothingHeld();
  }
}

TEST_F(GpuLibrary, RepeatedInitRefreshesAndKeepsTheFirstBuffers) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  const size_t created = clcount::Buffers().size();
  const int32_t* roi = WindowTable();
  ASSERT_NE(roi, nullptr);
  // Planes of 1008 >> 1 by 756 >> 1 samples.
  EXPECT_EQ(clcount::Buffers()[0].size, 504u * 378 * 2);
  EXPECT_EQ(roi[1], 1);

  table_.i_mwm_sx = 11;
  table_.i_mwm_ex = 80;
  table_.i_mpd_hbin = 2;  // 252 binned columns: a grid that fits them
  table_.i_mws_on = 1;
  table_.i_mws_sx = 12;
  table_.i_mws_sy = 5;
  table_.i_mws_size_x = 20;
  table_.i_mws_size_y = 23;
  table_.i_mws_no_x = 11;
  table_.i_mws_no_y = 7;
  table_.i_MultiUse = 1;
  init_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);
  EXPECT_TRUE(Logged(3, "pa_cl already allocated"));
  // Only the frame's input buffer is created per frame; the refresh makes none.
  EXPECT_EQ(clcount::Buffers().size(), created);
  EXPECT_EQ(roi[1], 11);   // window 0 x0
  EXPECT_EQ(roi[35], 80);  // window 8 x1
  exec_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);

  // A new start sizes the planes from the new binning shift.
  deinit_();
  ExpectNothingHeld();
  clcount::ClearBuffers();
  init_();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  EXPECT_EQ(clcount::Buffers()[0].size, 252u * 378 * 2);
}

TEST_F(GpuLibrary, WindowTableFollowsTheHostMainWindow) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  table_.i_roi_sx = 100;
  table_.i_mwm_cx = 40;
  table_.i_mwm_cy = 20;
  table_.i_mwm_sx = 202;
  table_.i_mwm_sy = 70;
  table_.i_mwm_ex = 261;
  table_.i_mwm_ey = 99;
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  const int32_t* roi = WindowTable();
  ASSERT_NE(roi, nullptr);
  // Plane coordinates: 102 relative to the ROI start 100, plus that start.
  EXPECT_EQ(roi[1], 202);
  EXPECT_EQ(roi[2], 70);
  EXPECT_EQ(roi[35], 261);
  EXPECT_EQ(roi[36], 99);
  // The all-zero multi-window grid takes the default 11 x 7 grid at (12, 5).
  EXPECT_EQ(roi[62], 12);
  EXPECT_EQ(roi[63], 5);

  // A refresh with an all-zero main window passes the short check and takes
  // the defaults; a first init with it fails the long check and is reset.
  table_.i_mwm_cx = table_.i_mwm_cy = table_.i_mwm_sx = table_.i_mwm_sy = 0;
  table_.i_mwm_ex = table_.i_mwm_ey = 0;
  init_();
  EXPECT_FALSE(Logged(6, "main roi fail and reset"));
  EXPECT_EQ(roi[1], 202);
  deinit_();
  clcount::ClearBuffers();
  init_();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  EXPECT_TRUE(Logged(6, "main roi fail and reset"));
  roi = WindowTable();
  ASSERT_NE(roi, nullptr);
  EXPECT_EQ(roi[1], 1);
  EXPECT_EQ(roi[36], 40);
}

TEST_F(GpuLibrary, PafOffZeroesTheStatisticsEveryFrame) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  table_.i_paf_on = 0;
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  for (int frame = 0; frame < 3; ++frame) {
    std::memset(stat_.bytes(), 0xff, sizeof(sSTAT));
    table_.ProcessStatus = -1;
    exec_();
    EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);
    EXPECT_TRUE(StatAllZero());
  }
  EXPECT_EQ(clcount::Live(clcount::kEvent), 0);
}

TEST_F(GpuLibrary, UnmappablePdBufferFailsTheFrame) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  qvion::UnmappableNextAllocs(1);
  void* unused = nullptr;
  int sealed = qvion::HostAlloc(pd_.mem.len, &unused);  // cannot be mapped for writing
  ASSERT_GE(sealed, 0);
  EXPECT_EQ(unused, nullptr);
  struct Case {
    const char* name;
    gpu_ion_mem_info pd;
  } cases[] = {
      {"no descriptor", {pd_.mem.len, pd_.mem.host_ptr, -1, 0}},
      {"write-sealed", {pd_.mem.len, pd_.mem.host_ptr, sealed, 0}},
      {"no length", {0, pd_.mem.host_ptr, pd_.mem.fd, 0}},
      {"no mapping", {pd_.mem.len, nullptr, pd_.mem.fd, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvlog::StartCapture();
    std::memset(stat_.bytes(), 0xff, sizeof(sSTAT));
    table_.pd = c.pd;
    exec_();
    EXPECT_EQ(table_.ProcessStatus, kPafStatusFrameFailed);
    EXPECT_TRUE(Logged(6, "invalid pd_mem"));
    EXPECT_TRUE(StatAllZero());
  }
  close(sealed);
  table_.pd = pd_.mem;
  exec_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);
}

// Host buffers smaller than what the frame reads or writes, and grids larger
// than the records, refuse the frame instead of running past them.
TEST_F(GpuLibrary, UndersizedBuffersAndOversizedGridsFailTheFrame) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  struct Case {
    const char* name;
    void (*change)(sPAFRefTable&);
  } cases[] = {
      {"statistics buffer", [](sPAFRefTable& t) { t.stat.len = sizeof(sSTAT) - 4; }},
      {"PD buffer", [](sPAFRefTable& t) { t.pd.len = static_cast<uint64_t>(kCol) * kRow; }},
      {"PD plane size", [](sPAFRefTable& t) { t.i_row = kRow * 2; }},
      {"LUT A", [](sPAFRefTable& t) { t.LUT_A.len = kPafLutBytes - 4; }},
      {"LUT B", [](sPAFRefTable& t) { t.LUT_B.len = 16; }},
      {"grid 15 x 15", [](sPAFRefTable& t) {
         t.i_mws_on = 1;
         t.i_mws_size_x = t.i_mws_size_y = 2;
         t.i_mws_no_x = t.i_mws_no_y = 15;
       }},
      {"negative grid", [](sPAFRefTable& t) {
         t.i_mws_on = 1;
         t.i_mws_no_x = -3;
         t.i_mws_no_y = 2;
       }},
      {"main window below the planes", [](sPAFRefTable& t) { t.i_mwm_ey = 400; }},
      {"multi window left of the planes", [](sPAFRefTable& t) {
         t.i_mws_on = 1;
         t.i_mws_sx = -1;
         t.i_mws_size_x = t.i_mws_size_y = 8;
         t.i_mws_no_x = t.i_mws_no_y = 2;
       }},
  };
  link_(nullptr, &table_);
  const sPAFRefTable good = table_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_ = good;
    c.change(table_);
    std::memset(stat_.bytes(), 0xab, sizeof(sSTAT));
    init_();
    ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
    exec_();
    EXPECT_EQ(table_.ProcessStatus, kPafStatusFrameFailed);
    // The short statistics buffer is not written at all, not even zeroed.
    if (table_.stat.len < sizeof(sSTAT)) {
      EXPECT_EQ(stat_.bytes()[sizeof(sSTAT) - 1], 0xab);
    }
    deinit_();
    ExpectNothingHeld();
  }
  table_ = good;
  init_();
  exec_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);
}

// Host values that put a stage outside its plane, or that overflow 32 bits
// on the way, refuse the frame (status 3) instead of writing past a plane or
// quietly computing nothing; values that only describe the frame run it.
// Each runs in a child process: these used to crash.
TEST_F(GpuLibrary, ExtremeHostValuesNeverCrashAFrame) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*change)(sPAFRefTable&);
    int status;
  } cases[] = {
      // Binning 1/1: the planes are as tall as the binned stream.
      {"negative crop row", [](sPAFRefTable& t) {
         t.i_mpd_hbin = t.i_mpd_vbin = 0;
         t.i_crop_on = 1, t.i_crop_sy = -1;
       }, 3},
      {"negative crop column", [](sPAFRefTable& t) {
         t.i_mpd_hbin = t.i_mpd_vbin = 0;
         t.i_crop_on = 1, t.i_crop_sx = -8;
       }, 3},
      {"crop origin inside the grid", [](sPAFRefTable& t) { t.i_crop_on = 1, t.i_crop_sy = 40; }, 0},
      {"main window end INT_MAX", [](sPAFRefTable& t) { t.i_mwm_ex = INT_MAX; }, 3},
      {"main window end INT_MAX, height too", [](sPAFRefTable& t) {
         t.i_mwm_sx = t.i_mwm_sy = 0;
         t.i_mwm_ex = t.i_mwm_ey = INT_MAX;
       }, 3},
      {"main window end where the filter end overflows", [](sPAFRefTable& t) {
         t.i_mwm_ex = INT_MAX - 2;
       }, 3},
      {"main window past the binned columns", [](sPAFRefTable& t) { t.i_mwm_ex = 504; }, 3},
      {"main window to the last binned column", [](sPAFRefTable& t) { t.i_mwm_ex = 503; }, 0},
      // 500 binned columns on planes of 504: the correlation reads two
      // filtered columns past the window.
      {"main window whose correlation reads past a narrower stream", [](sPAFRefTable& t) {
         t.i_col = 4000;
         t.i_mwm_ex = 498;
       }, 3},
      {"main window whose correlation stays inside a narrower stream", [](sPAFRefTable& t) {
         t.i_col = 4000;
         t.i_mwm_ex = 497;
       }, 0},
      {"ROI end INT_MAX", [](sPAFRefTable& t) { t.i_roi_ex = t.i_roi_ey = INT_MAX; }, 0},
      {"ROI start INT_MIN", [](sPAFRefTable& t) { t.i_roi_sx = t.i_roi_sy = INT_MIN; }, 0},
      {"PD length 2^32 + 100", [](sPAFRefTable& t) { t.pd.len = (uint64_t{1} << 32) + 100; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          c.change(table_);
          LinkAndInit();
          if (table_.ProcessStatus != kPafStatusOk) std::_Exit(100 + table_.ProcessStatus);
          exec_();
          std::_Exit(table_.ProcessStatus);
        },
        testing::ExitedWithCode(c.status), "");
  }
}

// The PD length is checked against the buffer's real size: a memfd maps any
// length, and the kernels then fault past the buffer's end.
TEST_F(GpuLibrary, PdLengthPastTheBufferFailsTheFrame) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HostBuffer small;
        small.Alloc(4096);
        table_.i_col = 1008;
        table_.i_row = 378;
        table_.pd = small.mem;
        table_.pd.len = 762048;  // 1008 x 378 x 2, over 4,096 bytes
        LinkAndInit();
        exec_();
        std::_Exit(table_.ProcessStatus == kPafStatusFrameFailed && Logged(6, "invalid pd_mem")
                       ? 0
                       : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Without the ion extension (PoCL has none) the window table, the statistics
// and the level-correction tables are plain host-pointer buffers: the CPU's
// writes are sent to the device and the statistics read back with OpenCL
// transfers, or a runtime that keeps its own device copy would never see
// them.
TEST_F(GpuLibrary, HostPointerBuffersAreTransferred) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  clcount::ClearBuffers();
  clcount::ClearTransfers();
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  const int32_t* roi = WindowTable();
  ASSERT_NE(roi, nullptr);
  auto buffers_over = [](const void* host) {
    std::vector<const void*> mems;
    for (const auto& b : clcount::Buffers())
      if (b.host_ptr == host) mems.push_back(b.mem);
    return mems;
  };
  auto count = [](const void* mem, const void* host, bool to_device) {
    int n = 0;
    for (const auto& t : clcount::Transfers())
      n += t.mem == mem && t.ptr == host && t.to_device == to_device;
    return n;
  };
  // Both launchers' window tables receive the table written at init.
  const std::vector<const void*> roi_mems = buffers_over(roi);
  ASSERT_EQ(roi_mems.size(), 2u);
  for (const void* mem : roi_mems) EXPECT_EQ(count(mem, roi, true), 1);

  // A frame sends the zeroed statistics and the tables, and reads the
  // statistics back last.
  clcount::ClearTransfers();
  exec_();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  int sent = 0, read = 0;
  for (const void* mem : buffers_over(stat_.mem.host_ptr)) {
    sent += count(mem, stat_.mem.host_ptr, true);
    read += count(mem, stat_.mem.host_ptr, false);
  }
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(read, 1);
  ASSERT_FALSE(clcount::Transfers().empty());
  EXPECT_FALSE(clcount::Transfers().back().to_device);
  EXPECT_EQ(clcount::Transfers().back().ptr, stat_.mem.host_ptr);
  for (HostBuffer* lut : {&lut_a_, &lut_b_}) {
    int n = 0;
    for (const void* mem : buffers_over(lut->mem.host_ptr)) n += count(mem, lut->mem.host_ptr, true);
    EXPECT_EQ(n, 1);
  }
}

// The library's own default windows (an all-zero main window and grid, the
// defaults filled in at a refresh) run on a 4,032-sample stream at every
// binning whose planes hold them; with a horizontal shift of 2 the planes are
// 252 columns wide, narrower than the default grid (columns 12 to 451) and
// main window (202 to 261), and the frame is refused.
TEST_F(GpuLibrary, DefaultWindowsRunWhereThePlanesHoldThem) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  struct Case {
    int hbin, vbin, status;
  } cases[] = {{1, 1, kPafStatusOk}, {0, 1, kPafStatusOk}, {1, 2, kPafStatusOk},
               {0, 2, kPafStatusOk}, {2, 1, kPafStatusFrameFailed}, {2, 2, kPafStatusFrameFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "binning " << c.hbin << "/" << c.vbin);
    table_.i_mpd_hbin = c.hbin;
    table_.i_mpd_vbin = c.vbin;
    table_.i_mwm_cx = table_.i_mwm_cy = table_.i_mwm_sx = table_.i_mwm_sy = 0;
    table_.i_mwm_ex = table_.i_mwm_ey = 0;
    for (int multi : {0, 1}) {
      table_.i_MultiUse = multi;
      LinkAndInit();  // the first init resets the all-zero main window
      ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
      init_();  // a refresh takes the default main window
      ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
      const int32_t* roi = WindowTable();
      ASSERT_NE(roi, nullptr);
      EXPECT_EQ(roi[35], 261);
      EXPECT_EQ(roi[62 + 4 * 76 + 2], 451);
      exec_();
      EXPECT_EQ(table_.ProcessStatus, c.status) << Errors();
      deinit_();
      clcount::ClearBuffers();
    }
  }
}

// A refresh keeps the planes of the first init: a binning that no longer
// fits them fails the frame.
TEST_F(GpuLibrary, RefreshToLargerPlanesFailsTheFrame) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  table_.i_mpd_vbin = 0;  // 756 binned rows, the planes hold 378
  init_();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  exec_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusFrameFailed);
  EXPECT_TRUE(Logged(6, "binned plane"));
  table_.i_mpd_vbin = 1;
  init_();
  exec_();
  EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);
}

// The statistics of a frame are those of the CPU reference of the stages, in
// the order and over the extents the driver gives them.
TEST_F(GpuLibrary, FrameStatisticsMatchTheReference) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  // The window table holds plane coordinates, and every stage of both
  // programs works in those coordinates.
  struct Case {
    const char* name;
    int multi, cross, alc_on, lut_type, wdr, roi_x, roi_y, main_ex = 70;
  } cases[] = {
      {"multi", 1, 0, 1, 0, 0, 0, 0},
      {"multi, crossed, table set B", 1, 1, 1, 1, 0, 0, 0},
      {"multi, wdr, no level correction", 1, 0, 0, 0, 1, 0, 0},
      {"multi, ROI origin (100, 10)", 1, 0, 1, 0, 0, 100, 10},
      {"main", 0, 0, 1, 0, 0, 0, 0},
      {"main, crossed", 0, 1, 1, 1, 0, 0, 0},
      {"main, ROI origin (100, 10)", 0, 0, 1, 0, 0, 100, 10},
      {"main, window to the last column", 0, 0, 1, 0, 0, 0, 0, kCol / 4 - 1},
  };
  uint16_t* pd = RandomFrame(21);
  table_.i_mpd_hbin = 0;
  table_.i_mpd_vbin = 1;
  table_.i_mpd_vsft = 1;
  table_.i_wdr_coef_long = 2;
  table_.i_wdr_shft_long = 1;
  table_.i_wdr_coef_short = 3;
  table_.i_wdr_shft_short = 2;
  SetGrid(0, 0, 10, 8, 2, 1, 8, 5);  // the origin is set per case
  link_(nullptr, &table_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_.i_MultiUse = c.multi;
    table_.i_af_cross = c.cross;
    table_.i_alc_on = c.alc_on;
    table_.i_alc_lut_type = c.lut_type;
    table_.i_wdr_on = c.wdr;
    table_.i_roi_sx = c.roi_x;
    table_.i_roi_sy = c.roi_y;
    table_.i_mws_sx = 2 + c.roi_x;
    table_.i_mws_sy = 3 + c.roi_y;
    table_.i_mwm_sx = 1 + c.roi_x;
    table_.i_mwm_sy = 1 + c.roi_y;
    table_.i_mwm_ex = c.main_ex + c.roi_x;
    table_.i_mwm_ey = 40 + c.roi_y;
    init_();
    ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
    const int32_t* roi = WindowTable();
    ASSERT_NE(roi, nullptr);

    const int W = 1008, H = 378, wb = kCol / 4, hb = kRow / 2, ms = 40;
    const int mw = table_.i_mwm_ex - table_.i_mwm_sx + 1, mh = table_.i_mwm_ey - table_.i_mwm_sy + 1;
    pafref::Planes p(W, H);
    pafref::Bin(pd,
                {kCol, kRow, wb, kRow, 0, 1, 1, c.wdr, 2, 1, 3, 2, 0, 0, 0, c.cross}, p);
    auto want = std::make_unique<pafref::Stat>();
    std::memset(want.get(), 0, sizeof(pafref::Stat));
    pafref::Hist(p, roi, mw, mh, *want);
    pafref::Satu(p, roi, ms, *want);
    const pafref::AlcArgs alc{c.lut_type, 21, 18, 3120, 3640, 0, 0, 0, 0, 1, c.alc_on};
    const uint32_t* lut_a = reinterpret_cast<const uint32_t*>(lut_a_.bytes());
    const uint32_t* lut_b = reinterpret_cast<const uint32_t*>(lut_b_.bytes());
    if (c.multi) {
      pafref::Alc(p, lut_a, lut_b, alc, wb, 0, hb);
      pafref::Filter(p, 2, wb, 0, hb);
      pafref::Xcor(p, 2, 0, wb, 0, hb, wb);
      pafref::Acc(p, roi, 2, 9 + ms, wb, hb, *want);
    } else {
      // The main extent of the window table.
      const int sx = roi[1], sy = roi[2], ex = roi[35], main_roi_h = roi[36] - roi[2] + 1;
      pafref::Alc(p, lut_a, lut_b, alc, ex + 4, sy, sy + mh);
      pafref::Filter(p, 2, ex + 4, sy, sy + main_roi_h);
      pafref::Xcor(p, 2, sx, sx + mw, sy, sy + mh, W);
      pafref::Acc(p, roi, 2, 9, W, H, *want);
    }
    for (int frame = 0; frame < 2; ++frame) {
      std::memset(stat_.bytes(), 0xee, sizeof(sSTAT));
      table_.ProcessStatus = -1;
      exec_();
      EXPECT_EQ(table_.ProcessStatus, kPafStatusOk);
      EXPECT_EQ(std::memcmp(stat_.bytes(), want.get(), sizeof(sSTAT)), 0) << "frame " << frame;
    }
    const auto* got = reinterpret_cast<const sSTAT*>(stat_.bytes());
    EXPECT_NE(got->stat0[4][9], 0);  // a best displacement and exponent
    EXPECT_EQ(got->histo4[0] + got->histo4[100] + got->histo4[255] > 0, true);
    deinit_();
    clcount::ClearBuffers();
  }
}

// The host gives its windows at sensor positions and a ROI origin the
// windows are relative to; moving the origin leaves the windows at those
// positions, so the statistics of a frame stay the same.
TEST_F(GpuLibrary, WindowsStayAtTheHostPositionsWhateverTheRoiOrigin) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  RandomFrame(7);
  table_.i_alc_on = 1;
  table_.i_crop_on = 1;
  table_.i_crop_sx = 3;
  table_.i_crop_sy = 1;
  table_.i_mwm_sx = 41;
  table_.i_mwm_sy = 21;
  table_.i_mwm_ex = 110;
  table_.i_mwm_ey = 60;
  SetGrid(30, 20, 10, 8, 0, 0, 8, 5);
  link_(nullptr, &table_);
  const int origins[][2] = {{0, 0}, {4, 2}, {25, 19}};
  for (int multi = 0; multi < 2; ++multi) {
    SCOPED_TRACE(multi ? "multi" : "main");
    table_.i_MultiUse = multi;
    std::vector<uint8_t> at_zero;
    for (const auto& o : origins) {
      SCOPED_TRACE(testing::Message() << "ROI origin (" << o[0] << ", " << o[1] << ")");
      table_.i_roi_sx = o[0];
      table_.i_roi_sy = o[1];
      init_();
      ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
      const int32_t* roi = WindowTable();
      ASSERT_NE(roi, nullptr);
      EXPECT_EQ(roi[1], 41);  // window 0 at the host's position, in plane cells
      EXPECT_EQ(roi[62], 30);
      exec_();
      ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
      const auto* got = reinterpret_cast<const sSTAT*>(stat_.bytes());
      EXPECT_NE(got->stat0[4][9], 0);
      if (multi) EXPECT_NE(got->stat1[0][0] + got->stat1[0][2] + got->stat1[0][4], 0);
      std::vector<uint8_t> stat(stat_.bytes(), stat_.bytes() + sizeof(sSTAT));
      if (at_zero.empty()) at_zero = stat;
      else EXPECT_TRUE(stat == at_zero) << "statistics differ from those at origin (0, 0)";
    }
    deinit_();
    clcount::ClearBuffers();
  }
}

TEST_F(GpuLibrary, DeinitReleasesEveryObjectAndBuffer) {
  SKIP_WITHOUT_OPENCL_DEVICE();
  LinkAndInit();
  ASSERT_EQ(table_.ProcessStatus, kPafStatusOk);
  EXPECT_EQ(qvion::LiveBuffers(), host_buffers_ + 1);
  EXPECT_EQ(qvion::OpenDevices(), 1);
  EXPECT_GT(clcount::Live(clcount::kContext), 0);
  EXPECT_EQ(clcount::Live(clcount::kMem), 2 * 15);
  for (int frame = 0; frame < 4; ++frame) exec_();
  EXPECT_EQ(clcount::Live(clcount::kMem), 2 * 15);  // the frame's input is released
  deinit_();
  ExpectNothingHeld();
  deinit_();
  ExpectNothingHeld();
}

}  // namespace
