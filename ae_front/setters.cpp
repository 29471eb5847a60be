// Control setters of the front library that differ from the rear: manual
// sensitivity, EV compensation, metering mode and target, the exposure-
// diagram map that chooses the scene, convergence speed and frame-rate range.
#include <algorithm>

#include "ae_core/apex.h"
#include "api_access.h"
#include "qvae_api.h"

using namespace QvAe;
using namespace QvAe::Api;

namespace {

constexpr int16_t kSvMax = 2815;

// Minimum Sv of the EV program in the scene area; until a program is made,
// that of table 0 of the current scene.
int16_t SvMin() {
  const SAeSceneArea* a = Scenes()->m_psArea;
  const CEvProgram& p = a->evProgram;
  if (p.m_tableHeader.count != 0) return p.m_tableHeader.params[5];
  const uint16_t* t0 = p.m_pTables[0];
  return t0 ? reinterpret_cast<const SEvpTableHeader*>(t0)->params[5] : 0;
}

int16_t BoundSv(int32_t sv) {
  return static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(sv, SvMin()), kSvMax));
}

struct SDiagramScene {
  int32_t diagram;
  uint32_t scene;
  int32_t debugFrameRate;  // debug 92, 0 = not written
};

constexpr SDiagramScene kDiagramScenes[] = {
    {1, 2, 0},   {33, 2, 0},  {2, 3, 0},   {3, 5, 0},   {5, 8, 0},   {16, 6, 0},  {32, 9, 0},
    {44, 9, 0},  {46, 9, 0},  {55, 9, 0},  {34, 11, 0}, {35, 12, 0}, {36, 13, 0}, {37, 14, 0},
    {43, 14, 0}, {45, 14, 0}, {38, 15, 0}, {39, 22, 0}, {42, 17, 0}, {47, 9, 7},  {48, 0, 15},
    {49, 4, 30}, {50, 3, 0},  {51, 18, 0}, {52, 19, 0}, {53, 20, 0}, {54, 21, 0}};

constexpr int32_t kVideoDiagram = 2;  // converges on the video path
constexpr int32_t kStillOrVideoDiagram = 4;

}  // namespace

void QvAE_ISOSpeedMode_set(EIsoSpeedMode mode) {
  if (Ready()) ExposureProp()->manualIsoFlag = mode;
}

void QvAE_ManualSv_set(int16_t sv) {
  if (Ready()) ExposureProp()->manualSv = BoundSv(sv);
}

void QvAE_ISOSpeedValue_set(int32_t step) {
  static constexpr int16_t kStepSv[7] = {1280, 1536, 1792, 2048, 2304, 2560, 1024};
  if (!Ready()) return;
  SExposureProperty* e = ExposureProp();
  if (step < 1 || step > 7) {
    e->manualIsoFlag = kIsoSpeedAuto;
    return;
  }
  e->manualIsoFlag = kIsoSpeedManual;
  e->manualSv = BoundSv(kStepSv[step - 1] - e->svOffset);
}

void QvAE_Manual_ISO_set(uint32_t iso) {
  if (!Ready()) return;
  SExposureProperty* e = ExposureProp();
  const uint32_t x = std::min<uint32_t>(std::max<uint32_t>(iso, 30), 6400);
  e->manualSv = BoundSv(Fix::Log2(x) - e->svOffset - 421);
}

// A zero denominator changes nothing; the Q8 value is held to the s16 range
// before it is stored.
void QvAE_ExposureValue_set(int32_t n, SEvRatio ratio) {
  if (!Ready() || ratio.denominator == 0) return;
  const float q8 = static_cast<float>(n) * static_cast<float>(ratio.numerator) /
                   static_cast<float>(ratio.denominator) * 256.0f;
  const int16_t comp = static_cast<int16_t>(std::clamp(q8, -32768.0f, 32767.0f));
  ControlProp()->evCompensation = comp;
  if (SAeDebugInfo* d = Debug()) d->evCompensation = comp;
}

void QvAE_MeteringMode_set(EMeteringMode mode, uint8_t video) {
  if (!Ready()) return;
  SMeteringProperty* m = MeteringProp();
  m->meteringMode = mode;
  ExposureProp()->video = video == 1;
  const int16_t add = mode == kMeteringAverage ? 25 : mode == kMeteringVideo ? 50 : 0;
  m->targetLevel = static_cast<int16_t>(m->baseTargetLevel + add);
}

void QvAE_ExpDiagram_set(EExpDiagram diagram, uint8_t video) {
  if (!Ready()) return;
  SExposureProperty* e = ExposureProp();
  SMeteringProperty* m = MeteringProp();
  SAeDebugInfo* dbg = Debug();
  const int32_t d = diagram;
  m->hdrAutoState[1] = 0;
  Ctx()->SetExposureDiagram(diagram);
  uint32_t scene = 0;
  if (d == kStillOrVideoDiagram) scene = video == 1 ? 10 : 7;
  for (const SDiagramScene& s : kDiagramScenes) {
    if (s.diagram != d) continue;
    scene = s.scene;
    if (s.debugFrameRate != 0 && dbg) dbg->diagramFrameRate = s.debugFrameRate;
  }
  if (d == kVideoDiagram) m->hdrAutoState[1] = 1;
  Scenes()->SetScene(scene);
  e->video = video == 1;
  if (dbg) dbg->exposureDiagram = d;
  if (video == 1 && e->manualIsoFlag == kIsoSpeedManual) e->manualIsoFlag = kIsoSpeedAuto;
}

void QvAE_ColorIrisMode_set(int32_t mode) {
  if (Ready()) MeteringProp()->switches[7] = mode;
}

void QvAE_ConvergenceSpeed_set(int32_t, int16_t speed) {
  if (Ready()) ControlProp()->convergenceSpeed = speed;
}

// Frame rates are frames per second x 256. Outside manual exposure the
// minimum rate limits the exposure time.
void QvAE_SetFrameRate_Range(int32_t min, int32_t max, int32_t flag) {
  if (!Ready()) return;
  SExposureProperty* e = ExposureProp();
  const bool valid = min >= 1 && max >= 1 && min <= 128000 && min <= max;
  e->frameRateMin = valid ? min : 0;
  e->frameRateMax = valid ? max : 0;
  e->frameRateMinTvLimit = -32767;  // 0x8001: no limit
  e->frameRateLimitEnable = 0;
  if (valid && e->exposureMode != kExposureManual) {
    e->frameRateMinTvLimit = Fix::UsecToTv(static_cast<uint32_t>(256000000 / min));
    e->frameRateLimitEnable = flag;
  }
  if (SAeDebugInfo* d = Debug())
    d->frameRateRange =
        static_cast<uint16_t>((e->frameRateMax & 0xFF00) | ((e->frameRateMin >> 8) & 0xFF));
}
