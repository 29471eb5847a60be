// Face-ROI change monitoring helpers.
#include <cstdlib>

#include "af_internal.h"

using namespace rear_host;

// 1 when the face has moved from the CAF-start ROI by more than a fifth of
// the crop; a face AF in the hybrid method is the only case compared.
bool CheckFaceRoiChangeWithInitRoi(_AfLibVariable* e, uint8_t flag) {
  const int cam = e->cam_id;
  const _FaceData f = get_g_face_data(cam);
  if (!(flag == 1 && f.flag == 1 && get_g_af_method(cam) == AF_METHOD_HYBRID)) return true;
  const int64_t cx = (static_cast<int64_t>(f.left) + f.right) / 2, cy = (static_cast<int64_t>(f.top) + f.bottom) / 2;
  const uint16_t* r = e->face_check.caf_start_roi;
  const int64_t rx = (static_cast<int64_t>(r[0]) + r[2]) / 2, ry = (static_cast<int64_t>(r[1]) + r[3]) / 2;
  return std::llabs(cx - rx) > static_cast<int64_t>(CropWidth(cam) / 5) ||
         std::llabs(cy - ry) > static_cast<int64_t>(CropHeight(cam) / 5);
}
