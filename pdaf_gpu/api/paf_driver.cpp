#include "paf_driver.h"

#include <android/log.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cl_paf.h"
#include "gpu_ion.h"

namespace {

constexpr const char* kTag = "PAF_GPU";
constexpr int kBandCount = 2;
constexpr int kRoiBytes = static_cast<int>(sizeof(sROI));
constexpr unsigned int kRoiIonFlags = 1;
// Columns past a window's last column that its correlation reads (the
// filtered samples of the largest displacement).
constexpr int kCorrelationReach = 2;

#define PAF_LOGE(fmt, ...) \
  __android_log_print(ANDROID_LOG_ERROR, kTag, "(%s:%d)" fmt, __func__, __LINE__ __VA_OPT__(,) __VA_ARGS__)
#define PAF_LOGD(fmt, ...) \
  __android_log_print(ANDROID_LOG_DEBUG, kTag, "(%s:%d)" fmt, __func__, __LINE__ __VA_OPT__(,) __VA_ARGS__)

void* func_table_internal = nullptr;
sPAFRefTable* ref_table_internal = nullptr;
sPAFParamInternal* pafParam = nullptr;
const core_ocl_ops_t* core_ops = nullptr;
clPAF* main_launcher = nullptr;
clPAF* multi_launcher = nullptr;
clPAF* active_launcher = nullptr;

int paf_init_ocl(sPAFParamInternal* paf);
int paf_deinit_ocl(sPAFParamInternal* paf);
int paf_proc_ocl(sPAFParamInternal* paf);

const core_ocl_ops_t core_ocl_ops = {paf_init_ocl, paf_deinit_ocl, paf_proc_ocl};

// The plane sizes are the constant shifted right (logically) by the binning
// shift; a shift outside 0..31 leaves nothing.
int32_t ShiftedPlane(uint32_t constant, int32_t shift) {
  return shift >= 0 && shift < 32 ? static_cast<int32_t>(constant >> shift) : 0;
}

// A window coordinate stored in the 32-bit table. One that does not fit is
// pinned to the nearest representable value, which the frame checks then
// find outside the planes (a wrapped value could land inside them).
int32_t Rel(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A descriptor the GPU can work on: mapped in this process, with a length.
bool HasMapping(const gpu_ion_mem_info& mem) { return mem.host_ptr != nullptr && mem.len > 0; }

bool buffer_create(sPAFParamInternal* paf, clPAF* cl) {
  __android_log_print(ANDROID_LOG_ERROR, kTag, "(%s:%d)buffer_create E %p cameraID = %d", __func__,
                      __LINE__, static_cast<void*>(cl), paf->cameraID);
  paf->buffer_stride = ShiftedPlane(1008, paf->i_mpd_hbin);
  paf->buffer_height = ShiftedPlane(756, paf->i_mpd_vbin);
  __android_log_print(ANDROID_LOG_ERROR, kTag, "(%s:%d)buffer_create resize w = %d h = %d",
                      __func__, __LINE__, paf->buffer_stride, paf->buffer_height);
  const size_t plane = static_cast<size_t>(paf->buffer_stride) * paf->buffer_height;
  // The working planes start zeroed, so samples no stage of a frame writes
  // (past the binned width, outside the filtered rows) read as 0.
  for (int slot = clPAF::kSlotMpdL; slot < clPAF::kSlotCorrFirst; ++slot)
    if (!cl->buffer_create(slot, plane * 2, nullptr) || !cl->buffer_clear(slot)) return false;
  for (int slot = clPAF::kSlotCorrFirst; slot < clPAF::kSlotRoi; ++slot)
    if (!cl->buffer_create(slot, plane * 36, nullptr) || !cl->buffer_clear(slot)) return false;
  // The host-shared buffers must have a mapping: without one the device would
  // get memory of its own that the host never sees.
  const gpu_ion_mem_info* shared[] = {&paf->roi, &paf->stat, &paf->LUT_A, &paf->LUT_B};
  for (int i = 0; i < 4; ++i) {
    if (!HasMapping(*shared[i])) {
      PAF_LOGE("%d buffer is NULL\n", clPAF::kSlotRoi + i);
      return false;
    }
    if (!cl->buffer_create(clPAF::kSlotRoi + i, shared[i])) return false;
  }
  for (const gpu_ion_mem_info* mem : shared) PAF_LOGD(" buffer ion info %p", mem->host_ptr);
  PAF_LOGD("buffer_create X");
  return true;
}

void buffer_release(clPAF* cl) {
  for (int slot = clPAF::kSlotMpdL; slot <= clPAF::kSlotLutB; ++slot) cl->buffer_release(slot);
}

// Checks of a frame that runs kernels: every host buffer must hold what the
// kernels read or write, and the multi-window grid must fit both records.
bool FrameInputsValid(const sPAFParamInternal* paf) {
  if (paf->i_col < 1 || paf->i_row < 1 ||
      paf->pd.len < static_cast<uint64_t>(paf->i_col) * static_cast<uint64_t>(paf->i_row) * 2) {
    PAF_LOGE(" pd buffer too small: %llu bytes for %d x %d",
             static_cast<unsigned long long>(paf->pd.len), paf->i_col, paf->i_row);
    return false;
  }
  if (paf->LUT_A.len < kPafLutBytes || paf->LUT_B.len < kPafLutBytes) {
    PAF_LOGE(" LUT buffer too small: %llu, %llu bytes",
             static_cast<unsigned long long>(paf->LUT_A.len),
             static_cast<unsigned long long>(paf->LUT_B.len));
    return false;
  }
  int64_t ms = static_cast<int64_t>(paf->i_mws_no_x) * paf->i_mws_no_y;
  if (ms < 0 || ms > sROI::kMultiWindows) {
    PAF_LOGE(" multi window count %lld out of 0..%d", static_cast<long long>(ms),
             sROI::kMultiWindows);
    return false;
  }
  if (paf->i_mpd_hbin < 0 || paf->i_mpd_hbin > 30 || paf->i_mpd_vbin < 0 || paf->i_mpd_vbin > 30) {
    PAF_LOGE(" binning shift out of range: %d, %d", paf->i_mpd_hbin, paf->i_mpd_vbin);
    return false;
  }
  // The crop origin is a position on the level-correction grid.
  if (paf->i_crop_on && (paf->i_crop_sx < 0 || paf->i_crop_sy < 0)) {
    PAF_LOGE(" crop origin (%d, %d) is negative", paf->i_crop_sx, paf->i_crop_sy);
    return false;
  }
  return true;
}

// The frame's extents, all in plane coordinates (those of the window table),
// computed in 64 bits from host values and used only once they are known to
// lie inside the binned planes.
struct FrameExtent {
  int32_t wb, hb;                  // binned plane written by this frame
  int32_t ms;                      // multi windows
  int32_t main_x0, main_y0;        // main extent: window 0 origin
  int32_t main_roi_w, main_roi_h;  // main extent: window 0 to window 8
  int32_t mw, mh;                  // main window of the record
};

// Every window, and in the main-window program the columns the band filter
// runs over, must lie inside the binned area this frame writes, which in turn
// must fit the planes created at the first initialisation: no stage then
// reads a plane cell the frame did not write, nor writes past a plane.
bool FrameFitsPlanes(const sPAFParamInternal* paf, FrameExtent* e) {
  const int64_t wb = static_cast<int64_t>(paf->mpd_size_x) >> paf->i_mpd_hbin;
  const int64_t hb = static_cast<int64_t>(paf->i_row) >> paf->i_mpd_vbin;
  if (wb < 1 || hb < 1 || wb > paf->buffer_stride || hb > paf->buffer_height) {
    PAF_LOGE(" binned plane %lld x %lld outside 1..%d x 1..%d", static_cast<long long>(wb),
             static_cast<long long>(hb), paf->buffer_stride, paf->buffer_height);
    return false;
  }
  const int32_t* words = static_cast<const sROI*>(paf->roi.host_ptr)->words;
  auto inside = [&](const int32_t* win) {
    return win[0] >= 0 && win[1] >= 0 && win[0] <= win[2] && win[1] <= win[3] && win[2] < wb &&
           win[3] < hb;
  };
  for (int k = 0; k < sROI::kMainWindows; ++k) {
    if (!inside(words + sROI::kMainFirstWord + 4 * k)) {
      PAF_LOGE(" main window %d outside the planes", k);
      return false;
    }
  }
  const int64_t ms = static_cast<int64_t>(paf->i_mws_no_x) * paf->i_mws_no_y;
  for (int64_t k = 0; k < ms; ++k) {
    if (!inside(words + sROI::kMultiFirstWord + 4 * k)) {
      PAF_LOGE(" multi window %lld outside the planes", static_cast<long long>(k));
      return false;
    }
  }
  // The record's main window, in plane coordinates: the same cells as the
  // main windows of the table. The main-window correlation reads filtered
  // columns up to the plane's pitch (none past it): where the binned area is
  // narrower than the planes, the columns it reads past the main window must
  // be binned ones.
  const int64_t x0 = paf->i_mwm_sx;
  const int64_t y0 = paf->i_mwm_sy;
  const int64_t x1 = paf->i_mwm_ex;
  const int64_t y1 = paf->i_mwm_ey;
  const bool main = paf->i_MultiUse == 0;
  if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || y1 >= hb || x1 >= wb ||
      (main && wb < paf->buffer_stride && x1 + kCorrelationReach >= wb)) {
    PAF_LOGE(" main window %d..%d x %d..%d outside the planes", paf->i_mwm_sx, paf->i_mwm_ex,
             paf->i_mwm_sy, paf->i_mwm_ey);
    return false;
  }
  e->wb = static_cast<int32_t>(wb);
  e->hb = static_cast<int32_t>(hb);
  e->ms = static_cast<int32_t>(ms);
  e->main_x0 = words[1];
  e->main_y0 = words[2];
  e->main_roi_w = words[35] - words[1] + 1;
  e->main_roi_h = words[36] - words[2] + 1;
  e->mw = static_cast<int32_t>(x1 - x0 + 1);
  e->mh = static_cast<int32_t>(y1 - y0 + 1);
  return true;
}

bool xcor_acc_launch(sPAFParamInternal* paf, clPAF* cl, const FrameExtent& e) {
  bool ok;
  if (paf->i_MultiUse == 0) {
    ok = cl->xcor_main(e.mw, e.mh, e.main_x0, e.main_y0, kBandCount, paf->buffer_height,
                       paf->buffer_stride);
    ok = cl->acc_main(kBandCount, paf->buffer_height, paf->buffer_stride) && ok;
  } else {
    ok = cl->xcor_multi(e.wb, e.hb, kBandCount, paf->buffer_stride);
    ok = cl->acc_multi(e.wb, e.hb, kBandCount, e.ms, paf->buffer_stride) && ok;
  }
  return ok;
}

// Without the ion extension the host-shared buffers are plain host-pointer
// buffers, of which a runtime may keep a device copy of its own: the CPU's
// writes reach the kernels, and the kernels' results the CPU, only through
// these transfers. Ion buffers are read and written in place.
bool SharedToDevice(clPAF* cl, int slot) {
  return clCommon::ion_host_ptr_supported() || cl->buffer_host_to_device(slot);
}
bool SharedToHost(clPAF* cl, int slot) {
  return clCommon::ion_host_ptr_supported() || cl->buffer_device_to_host(slot);
}

int paf_init_ocl(sPAFParamInternal* paf) {
  PAF_LOGD(" E\n");
  __android_log_print(ANDROID_LOG_DEBUG, kTag, "PDAF stat GPU version : 0.7.6.2.6");
  const bool main = paf->i_MultiUse == 0;
  if (paf->cameraID == 0) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, main ? "Velkar Rear Main" : "Velkar Rear Multi");
  } else if (paf->cameraID == 1) {
    __android_log_print(ANDROID_LOG_DEBUG, kTag, main ? "Velkar Front Main" : "Velkar Front Multi");
  } else {
    PAF_LOGE(" unsupported cameraID = %d", paf->cameraID);
    return -1;
  }
  if (!memvalid(&paf->stat)) {
    PAF_LOGE(" invalid stat_mem");
    return -1;
  }
  if (!memvalid(&paf->roi) || paf->roi.len < sizeof(sROI)) {
    PAF_LOGE(" invalid roi_mem");
    return -1;
  }

  const bool created = main_launcher == nullptr;
  if (created) {
    // The embedded binaries when the build carries them, else the programs'
    // source, built for this device.
    main_launcher = new (std::nothrow)
        clPAF(nullptr, paf_cl_bin_main_data_size ? nullptr : paf_cl_src_main_data, nullptr,
              paf_cl_bin_main_data, paf_cl_bin_main_data_size, CL_DEVICE_TYPE_GPU);
    multi_launcher = new (std::nothrow)
        clPAF(nullptr, paf_cl_bin_multi_data_size ? nullptr : paf_cl_src_multi_data, nullptr,
              paf_cl_bin_multi_data, paf_cl_bin_multi_data_size, CL_DEVICE_TYPE_GPU);
    PAF_LOGD(" create paf_main %p, paf_multi %p\n", static_cast<void*>(main_launcher),
             static_cast<void*>(multi_launcher));
    if (!main_launcher || !multi_launcher) {
      PAF_LOGE("pa_cl allocation fail\n");
      return -1;
    }
    if (!buffer_create(paf, main_launcher)) {
      PAF_LOGE(" buffer create fail for main\n");
      return -1;
    }
    if (!buffer_create(paf, multi_launcher)) {
      PAF_LOGE(" buffer create fail for multi\n");
      return -1;
    }
    // A program or kernel that did not build would make every frame run
    // nothing while reporting success.
    if (!main_launcher->kernels_ready() || !multi_launcher->kernels_ready()) {
      PAF_LOGE(" kernel create fail\n");
      return -1;
    }
    active_launcher = main ? main_launcher : multi_launcher;
    PAF_LOGD("pa_cl allocated %p\n", static_cast<void*>(active_launcher));
  } else {
    active_launcher = main ? main_launcher : multi_launcher;
    PAF_LOGD("pa_cl already allocated %p\n", static_cast<void*>(active_launcher));
  }

  __android_log_print(ANDROID_LOG_DEBUG, kTag, "paf->i_col : %d , paf->i_row : %d , cameraID = %d",
                      paf->i_col, paf->i_row, paf->cameraID);
  __android_log_print(ANDROID_LOG_DEBUG, kTag, "ROI sx:%d, sy:%d, ex:%d, ey:%d", paf->i_roi_sx,
                      paf->i_roi_sy, paf->i_roi_ex, paf->i_roi_ey);
  __android_log_print(ANDROID_LOG_DEBUG, kTag, "ROI main cx:%d, cy:%d, sx:%d, sy:%d, ex:%d, ey:%d",
                      paf->i_mwm_cx, paf->i_mwm_cy, paf->i_mwm_sx, paf->i_mwm_sy, paf->i_mwm_ex,
                      paf->i_mwm_ey);

  bool invalid = paf->i_mwm_ex < paf->i_mwm_sx || paf->i_mwm_ey < paf->i_mwm_sy;
  if (created)
    invalid = invalid || paf->i_mwm_ey < 1 || paf->i_mwm_ex < 1 || paf->i_mwm_sx < 0 ||
              paf->i_mwm_sy < 0;
  if (invalid) {
    PAF_LOGE(" main roi fail and reset ");
    paf->i_mwm_cx = 20;
    paf->i_mwm_cy = 10;
    paf->i_mwm_sx = 1;
    paf->i_mwm_sy = 1;
    paf->i_mwm_ex = 70;
    paf->i_mwm_ey = 40;
  }
  __android_log_print(ANDROID_LOG_DEBUG, kTag,
                      "ROI multi on:%d sx:%d, sy:%d, size_x:%d, size_y:%d, gap_x:%d, gap_y:%d, "
                      "no_x:%d, no_y:%d",
                      paf->i_mws_on, paf->i_mws_sx, paf->i_mws_sy, paf->i_mws_size_x,
                      paf->i_mws_size_y, paf->i_mws_gap_x, paf->i_mws_gap_y, paf->i_mws_no_x,
                      paf->i_mws_no_y);

  std::memset(paf->roi.host_ptr, 0, sizeof(sROI));
  gpu_ion_flush(&paf->roi);
  roi_info_update(paf);
  gpu_ion_flush(&paf->roi);
  for (clPAF* cl : {main_launcher, multi_launcher}) {
    if (!SharedToDevice(cl, clPAF::kSlotRoi)) {
      PAF_LOGE(" invalid roi_mem");
      return -1;
    }
  }
  PAF_LOGD(" X\n");
  return 0;
}

int paf_deinit_ocl(sPAFParamInternal* paf) {
  PAF_LOGD(" E\n");
  if (!paf) {
    PAF_LOGE("%s is NULL\n", "paf");
    return -1;
  }
  for (clPAF* cl : {main_launcher, multi_launcher}) {
    if (cl) buffer_release(cl);
    else PAF_LOGE("%s is NULL\n", "paf_cl");
  }
  for (clPAF** cl : {&main_launcher, &multi_launcher}) {
    if (!*cl) continue;
    PAF_LOGD(" delete %p \n", static_cast<void*>(*cl));
    delete *cl;
    *cl = nullptr;
  }
  active_launcher = nullptr;
  PAF_LOGD(" X\n");
  return 0;
}

int paf_proc_ocl(sPAFParamInternal* paf) {
  if (!paf) {
    PAF_LOGE("%s is NULL\n", "paf");
    return -1;
  }
  clPAF* cl = active_launcher;
  if (!cl) {
    PAF_LOGE("%s is NULL\n", "paf_cl");
    return -1;
  }
  if (!HasMapping(paf->stat) || paf->stat.len < sizeof(sSTAT)) {
    PAF_LOGE(" invalid stat_mem");
    return -1;
  }
  std::memset(paf->stat.host_ptr, 0, sizeof(sSTAT));
  gpu_ion_flush(&paf->stat);
  if (!SharedToDevice(cl, clPAF::kSlotStat)) {
    PAF_LOGE(" invalid stat_mem");
    return -1;
  }
  if (!memvalid(&paf->pd)) {
    PAF_LOGE(" invalid pd_mem");
    return -1;
  }
  if (!cl->buffer_create(clPAF::kSlotSrc, &paf->pd)) {
    PAF_LOGE(" clCreateBuffer error \n");
    return -1;
  }
  if (paf->i_paf_on == 0) {
    cl->buffer_release(clPAF::kSlotSrc);
    return 0;
  }
  paf->mpd_size_x = paf->i_col / 4;
  paf->mpd_size_y = paf->i_row;
  paf->roi_size_x = Rel(int64_t{paf->i_roi_ex} - paf->i_roi_sx + 1);
  paf->roi_size_y = Rel(int64_t{paf->i_roi_ey} - paf->i_roi_sy + 1);
  FrameExtent e{};
  if (!FrameInputsValid(paf) || !FrameFitsPlanes(paf, &e) ||
      !SharedToDevice(cl, clPAF::kSlotLutA) || !SharedToDevice(cl, clPAF::kSlotLutB)) {
    cl->buffer_release(clPAF::kSlotSrc);
    return -1;
  }

  const int hbin = 1 << paf->i_mpd_hbin;
  const int vbin = 1 << paf->i_mpd_vbin;
  const bool main = paf->i_MultiUse == 0;
  // The main-window stages run over the main extent of the window table,
  // the coordinates every stage and window shares.
  const int main_x1 = e.main_x0 + e.main_roi_w - 1;
  const int main_y1 = e.main_y0 + e.main_roi_h - 1;

  bool ok;
  if (main) {
    ok = cl->binning_main(paf->i_col, paf->i_row, paf->i_col, paf->mpd_size_x, paf->i_row,
                          paf->mpd_size_x, hbin, paf->i_mpd_hbin, vbin, paf->i_mpd_vbin,
                          paf->i_mpd_vsft, paf->i_wdr_on, paf->i_wdr_coef_long,
                          paf->i_wdr_shft_long, paf->i_wdr_coef_short, paf->i_wdr_shft_short,
                          e.main_x0, e.main_y0, main_x1, main_y1, kBandCount, e.ms,
                          e.main_roi_w, e.main_roi_h, paf->i_alc_lut_type, paf->i_alc_gap_h,
                          paf->i_alc_gap_v, paf->i_alc_gap_h_inv, paf->i_alc_gap_v_inv,
                          paf->i_crop_on, paf->i_crop_sx, paf->i_crop_sy, paf->i_af_cross,
                          paf->i_alc_on, paf->buffer_stride, clPAF::kSlotSrc);
  } else {
    ok = cl->binning_multi(paf->i_col, paf->i_row, paf->i_col, paf->mpd_size_x, paf->i_row,
                           paf->mpd_size_x, hbin, paf->i_mpd_hbin, vbin, paf->i_mpd_vbin,
                           paf->i_mpd_vsft, paf->i_wdr_on, paf->i_wdr_coef_long,
                           paf->i_wdr_shft_long, paf->i_wdr_coef_short, paf->i_wdr_shft_short,
                           kBandCount, e.ms, e.main_roi_w, e.main_roi_h, paf->i_alc_lut_type,
                           paf->i_alc_gap_h, paf->i_alc_gap_v, paf->i_alc_gap_h_inv,
                           paf->i_alc_gap_v_inv, paf->i_crop_on, paf->i_crop_sx, paf->i_crop_sy,
                           paf->i_af_cross, paf->i_alc_on, paf->buffer_stride, clPAF::kSlotSrc);
  }
  // From OpenCL C 2.0 the binning kernel enqueues the four middle stages on
  // the device queue; a device without one (device enqueue is optional from
  // 3.0) gets them from the host like a 1.x device.
  if (clCommon::get_opencl_version() < 2.0 || !clCommon::device_queue()) {
    if (main) {
      ok = cl->hist_main(e.mw, e.mh, paf->buffer_stride) && ok;
      ok = cl->satu_main(e.ms, paf->buffer_stride) && ok;
      ok = cl->alc_main(e.main_roi_h, paf->i_alc_lut_type, paf->i_alc_gap_h, paf->i_alc_gap_v,
                        paf->i_alc_gap_h_inv, paf->i_alc_gap_v_inv, paf->i_crop_on,
                        paf->i_crop_sx, paf->i_crop_sy, paf->i_mpd_hbin, paf->i_mpd_vbin,
                        paf->i_alc_on, main_x1, e.main_y0, paf->buffer_stride) &&
           ok;
      ok = cl->filter_main(main_x1, e.main_roi_h, e.main_y0, kBandCount, paf->buffer_stride) &&
           ok;
    } else {
      ok = cl->hist_multi(e.mw, e.mh, paf->buffer_stride) && ok;
      ok = cl->satu_multi(e.ms, paf->buffer_stride) && ok;
      ok = cl->alc_multi(e.wb, e.hb, paf->i_alc_lut_type, paf->i_alc_gap_h, paf->i_alc_gap_v,
                         paf->i_alc_gap_h_inv, paf->i_alc_gap_v_inv, paf->i_crop_on,
                         paf->i_crop_sx, paf->i_crop_sy, paf->i_mpd_hbin, paf->i_mpd_vbin,
                         paf->i_alc_on, paf->buffer_stride) &&
           ok;
      ok = cl->filter_multi(e.wb, e.hb, kBandCount, paf->buffer_stride) && ok;
    }
  }
  ok = xcor_acc_launch(paf, cl, e) && ok;

  if (cl->kernel_finish(0) != CL_SUCCESS) {
    PAF_LOGE(" kernel finish fail");
    cl->buffer_release(clPAF::kSlotSrc);
    cl->kernel_flush_event_profiling_info();
    return -1;
  }
  ok = SharedToHost(cl, clPAF::kSlotStat) && ok;
  gpu_ion_flush(&paf->stat);
  cl->buffer_release(clPAF::kSlotSrc);
  cl->kernel_flush_event_profiling_info();
  // A stage that could not be enqueued leaves its part of the statistics
  // empty; the frame is reported as failed rather than as a good result.
  return ok ? 0 : -1;
}

void CopyInitFields(sPAFParamInternal* p, const sPAFRefTable* t) {
  p->i_col = t->i_col;
  p->i_row = t->i_row;
  p->i_paf_on = t->i_paf_on;
  p->i_xcor_on = t->i_xcor_on;
  p->i_af_cross = t->i_af_cross;
  p->i_mpd_on = t->i_mpd_on;
  p->i_mpd_hbin = t->i_mpd_hbin;
  p->i_mpd_vbin = t->i_mpd_vbin;
  p->i_mpd_vsft = t->i_mpd_vsft;
  p->i_phase_range = t->i_phase_range;
  p->i_wdr_on = t->i_wdr_on;
  p->i_wdr_coef_long = t->i_wdr_coef_long;
  p->i_wdr_coef_short = t->i_wdr_coef_short;
  p->i_wdr_shft_long = t->i_wdr_shft_long;
  p->i_wdr_shft_short = t->i_wdr_shft_short;
  p->i_b2_en = t->i_b2_en;
  p->i_roi_sx = t->i_roi_sx;
  p->i_roi_sy = t->i_roi_sy;
  p->i_roi_ex = t->i_roi_ex;
  p->i_roi_ey = t->i_roi_ey;
  p->i_mwm_cx = t->i_mwm_cx;
  p->i_mwm_cy = t->i_mwm_cy;
  p->i_mwm_sx = t->i_mwm_sx;
  p->i_mwm_sy = t->i_mwm_sy;
  p->i_mwm_ex = t->i_mwm_ex;
  p->i_mwm_ey = t->i_mwm_ey;
  p->i_mws_on = t->i_mws_on;
  p->i_mws_sx = t->i_mws_sx;
  p->i_mws_sy = t->i_mws_sy;
  p->i_mws_size_x = t->i_mws_size_x;
  p->i_mws_size_y = t->i_mws_size_y;
  p->i_mws_gap_x = t->i_mws_gap_x;
  p->i_mws_gap_y = t->i_mws_gap_y;
  p->i_mws_no_x = t->i_mws_no_x;
  p->i_mws_no_y = t->i_mws_no_y;
  p->i_alc_on = t->i_alc_on;
  p->i_sat_lv = t->i_sat_lv;
  p->i_sat_lv1 = t->i_sat_lv1;
  p->i_sat_lv2 = t->i_sat_lv2;
  p->i_sat_lv3 = t->i_sat_lv3;
  p->i_sat_src = t->i_sat_src;
  p->i_binning_num_b0 = t->i_binning_num_b0;
  p->i_binning_num_b1 = t->i_binning_num_b1;
  p->i_binning_num_b2 = t->i_binning_num_b2;
  p->i_bin_first = t->i_bin_first;
  p->i_bin0_skip = t->i_bin0_skip;
  p->i_bin1_skip = t->i_bin1_skip;
  p->i_bin2_skip = t->i_bin2_skip;
  p->flag_byte = static_cast<uint8_t>(t->flag_word & 0xff);
  p->i_MultiUse = t->i_MultiUse;
  p->i_alc_lut_type = t->i_alc_lut_type;
  p->i_alc_gap_h = t->i_alc_gap_h;
  p->i_alc_gap_v = t->i_alc_gap_v;
  p->i_alc_gap_h_inv = t->i_alc_gap_h_inv;
  p->i_alc_gap_v_inv = t->i_alc_gap_v_inv;
  p->i_crop_on = t->i_crop_on;
  p->i_crop_sx = t->i_crop_sx;
  p->i_crop_sy = t->i_crop_sy;
  p->cameraID = t->cameraID;
}

// Releases the OpenCL side before the window-table buffer it maps.
void ReleaseAll() {
  paf_deinit(pafParam);
  gpu_ion_free(&pafParam->roi);
  delete pafParam;
  pafParam = nullptr;
}

// Length of the buffer behind a descriptor: a mapping longer than the buffer
// succeeds on some buffer kinds (memfd) and faults on first access.
int64_t BufferBytes(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (S_ISREG(st.st_mode)) return st.st_size;
  // A dma-buf seeks only to its start or its end.
  const off_t end = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  return end;
}

}  // namespace

bool memvalid(const gpu_ion_mem_info* mem) {
  if (!mem) return false;
  const int64_t bytes = mem->fd >= 0 ? BufferBytes(mem->fd) : -1;
  if (bytes >= 0 && mem->len > static_cast<uint64_t>(bytes)) {
    PAF_LOGE(" mmap error mem_map = %p, pdbuffer = %p", MAP_FAILED, mem->host_ptr);
    return false;
  }
  void* map = mmap(nullptr, mem->len, PROT_READ | PROT_WRITE, MAP_SHARED, mem->fd, 0);
  if (map == MAP_FAILED || map == nullptr || mem->host_ptr == nullptr) {
    PAF_LOGE(" mmap error mem_map = %p, pdbuffer = %p", map, mem->host_ptr);
    if (map != MAP_FAILED && map != nullptr) munmap(map, mem->len);
    return false;
  }
  if (munmap(map, mem->len) != 0) {
    PAF_LOGE(" munmap error");
    return false;
  }
  return true;
}

void roi_info_update(sPAFParamInternal* paf) {
  int32_t* w = static_cast<sROI*>(paf->roi.host_ptr)->words;
  // The kernels get no ROI origin and the planes hold the whole binned
  // stream, so the table holds the windows in plane coordinates: each window
  // relative to the ROI origin (i_roi_sx, i_roi_sy) plus that origin, which
  // is the host's own position of it. A phase pixel (r, c) of the ROI is
  // plane cell (r + i_roi_sy, c + i_roi_sx).

  if (paf->i_mwm_cx == 0 && paf->i_mwm_cy == 0 && paf->i_mwm_sx == 0 && paf->i_mwm_sy == 0 &&
      paf->i_mwm_ex == 0 && paf->i_mwm_ey == 0) {
    paf->i_mwm_cx = 40;
    paf->i_mwm_cy = 20;
    paf->i_mwm_sx = 202;
    paf->i_mwm_sy = 70;
    paf->i_mwm_ex = 261;
    paf->i_mwm_ey = 99;
  }
  const int64_t cx = paf->i_mwm_cx, cy = paf->i_mwm_cy;
  const int64_t sx = paf->i_mwm_sx, sy = paf->i_mwm_sy;
  const int64_t gx = (paf->i_mwm_ex - cx - sx + 1) / 2;
  const int64_t gy = (paf->i_mwm_ey - cy - sy + 1) / 2;
  const int64_t col[3][2] = {{sx, sx + gx - 1}, {sx + gx, sx + gx + cx - 1},
                             {sx + gx + cx, paf->i_mwm_ex}};
  const int64_t row[3][2] = {{sy, sy + gy - 1}, {sy + gy, sy + gy + cy - 1},
                             {sy + gy + cy, paf->i_mwm_ey}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      int32_t* win = w + sROI::kMainFirstWord + 4 * (r * 3 + c);
      win[0] = Rel(col[c][0]);
      win[1] = Rel(row[r][0]);
      win[2] = Rel(col[c][1]);
      win[3] = Rel(row[r][1]);
    }
  }

  const bool all_zero = paf->i_mws_sx == 0 && paf->i_mws_sy == 0 && paf->i_mws_size_x == 0 &&
                        paf->i_mws_size_y == 0 && paf->i_mws_gap_x == 0 && paf->i_mws_gap_y == 0 &&
                        paf->i_mws_no_x == 0 && paf->i_mws_no_y == 0;
  if (paf->i_mws_on == 0 && all_zero) {
    paf->i_mws_on = 1;
    paf->i_mws_sx = 12;
    paf->i_mws_sy = 5;
    paf->i_mws_size_x = 40;
    paf->i_mws_size_y = 23;
    paf->i_mws_gap_x = 0;
    paf->i_mws_gap_y = 0;
    paf->i_mws_no_x = 11;
    paf->i_mws_no_y = 7;
  } else if (paf->i_mws_on != 1 || paf->i_mws_no_y < 1) {
    return;
  }
  const int64_t count = static_cast<int64_t>(paf->i_mws_no_x) * paf->i_mws_no_y;
  if (count > sROI::kMultiWindows) {
    // The grid has room for 209 windows in the window table and in the
    // statistics record; frames refuse a larger one.
    PAF_LOGE(" multi window count %lld exceeds %d", static_cast<long long>(count),
             sROI::kMultiWindows);
    return;
  }
  const int64_t step_x = static_cast<int64_t>(paf->i_mws_size_x) + paf->i_mws_gap_x;
  const int64_t step_y = static_cast<int64_t>(paf->i_mws_size_y) + paf->i_mws_gap_y;
  for (int i = 0; i < paf->i_mws_no_y; ++i) {
    for (int j = 0; j < paf->i_mws_no_x; ++j) {
      int32_t* win = w + sROI::kMultiFirstWord + 4 * (j + i * paf->i_mws_no_x);
      const int64_t x0 = paf->i_mws_sx + j * step_x;
      const int64_t y0 = paf->i_mws_sy + i * step_y;
      win[0] = Rel(x0);
      win[1] = Rel(y0);
      win[2] = Rel(x0 + paf->i_mws_size_x - 1);
      win[3] = Rel(y0 + paf->i_mws_size_y - 1);
    }
  }
}

int paf_init(sPAFParamInternal* paf) {
  core_ops = &core_ocl_ops;
  return core_ops->init ? core_ops->init(paf) : 0;
}

int paf_deinit(sPAFParamInternal* paf) {
  return core_ops && core_ops->deinit ? core_ops->deinit(paf) : 0;
}

int paf_proc(sPAFParamInternal* paf) {
  return core_ops && core_ops->proc ? core_ops->proc(paf) : 0;
}

int paf_table_link(void* func_table, sPAFRefTable* ref_table) {
  func_table_internal = func_table;
  ref_table_internal = ref_table;
  return 0;
}

void paf_algorithm_init() {
  sPAFRefTable* ref = ref_table_internal;
  if (!ref) {
    PAF_LOGE(" reference table is NULL, init fail");
    return;
  }
  if (!pafParam) {
    pafParam = new (std::nothrow) sPAFParamInternal{};
    if (!pafParam) {
      PAF_LOGE(" paf_init fail");
      ref->ProcessStatus = kPafStatusInitFailed;
      return;
    }
    pafParam->pd = {0, nullptr, -1, 0};
    pafParam->stat = ref->stat;
    pafParam->LUT_A = ref->LUT_A;
    pafParam->LUT_B = ref->LUT_B;
    pafParam->roi = gpu_ion_alloc(kRoiBytes, kRoiIonFlags);
  }
  CopyInitFields(pafParam, ref);
  if (paf_init(pafParam) != 0) {
    PAF_LOGE(" paf_init fail");
    ref->ProcessStatus = kPafStatusInitFailed;
    ReleaseAll();
    return;
  }
  ref->ProcessStatus = kPafStatusOk;
}

void paf_execute_main() {
  sPAFRefTable* ref = ref_table_internal;
  if (!pafParam || !ref) {
    PAF_LOGE(" pass excute main for paf_init fail %d",
             ref ? ref->ProcessStatus : static_cast<int32_t>(kPafStatusInitFailed));
    return;
  }
  pafParam->pd = ref->pd;
  pafParam->i_alc_lut_type = ref->i_alc_lut_type;
  if (paf_proc(pafParam) != 0) {
    ref->ProcessStatus = kPafStatusFrameFailed;
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "ProcessStatus = %d ", ref->ProcessStatus);
  } else {
    ref->ProcessStatus = kPafStatusOk;
  }
}

void paf_algorithm_deinit() {
  if (pafParam) ReleaseAll();
}

namespace paf_driver_state {
sPAFParamInternal* Param() { return pafParam; }
clPAF* MainLauncher() { return main_launcher; }
clPAF* MultiLauncher() { return multi_launcher; }
clPAF* ActiveLauncher() { return active_launcher; }
}  // namespace paf_driver_state
