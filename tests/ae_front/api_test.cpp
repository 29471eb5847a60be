// The front AE library through dlopen: start-up over the host's buffer, the
// refusal of every entry without a context block, and the setters' stores.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "front_dl_host.h"
#include <qvlog/capture.h>

using namespace frontae;

namespace {

// Each test drives the loaded library through entries looked up by name, over a buffer the test
// owns. A fixture loads the library, Start initialises it and fetches the property and debug
// blocks, the tests then call entries and read the effects straight from those two blocks, and the
// teardown destroys the context. Property fields live inside the host's buffer while the debug
// block lives outside it, so both pointers hold only for the Init that produced them. The tables
// in the longer tests run in sequence on one context, and their rows rely on that order. The macro
// expands to a lookup in a variable named lib, which has to be in scope wherever it is used.
#define FN(name) FRONT_FN(lib, name)

// Holds one library handle and one work buffer per test. Tests that need a failed or a repeated
// Init bring their own buffers and leave this one for Start.
class FrontAeApi : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(lib.Loaded()) << dlerror(); }
  // Runs after tests that never got a context block or have already destroyed theirs as well.
  // Destroying without a context returns 0 and logs nothing, as the refusal table checks, so no
  // test has to track whether a destroy is still due.
  void TearDown() override { FN(QvAeResource_Destory)(); }

  // Init over a buffer of exactly one block; the debug block and the scene
  // chosen are then the library's.
  void Start() {
    // The gtest ASSERT macros return from the enclosing function, so this helper has to stay void.
    // The pointers are fetched only after Init has returned 0, because the getters answer null
    // without a context block.
    ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
    property = FN(QvAeResource_GetAeProperty)();
    debug = FN(QvAe_Get_DebugInfo)();
    ASSERT_NE(property, nullptr);
    ASSERT_NE(debug, nullptr);
  }
  // Number of the chosen scene. It reads 0 both for the default scene after Init and when there is
  // no context block, so a 0 alone does not prove that the library is initialised.
  uint32_t Scene() { return FN(QvAeResouce_GetCurrentSceneNumber)(); }

  Library lib;
  // Members are destroyed in reverse order, so the buffer goes before the library handle. Teardown
  // has destroyed the context by then, and nothing in the library still uses the block.
  GuardedBuffer work{kBlockSize};
  // Null until Start. It points into the work buffer, so another Init over a different buffer
  // makes it stale and it has to be fetched again.
  SAeProperty* property = nullptr;
  SAeDebugInfo* debug = nullptr;
};

// One block is 16712 bytes, so 16711 is the largest size that has to fail. The failure returns 1
// and leaves no context block: State_Init then answers 3 and the scene count is 0, the same
// answers as before any Init.
TEST_F(FrontAeApi, ABufferOneByteShortFailsWithTheBannerAndTheObtainLine) {
  GuardedBuffer small(kBlockSize - 1);
  // The capture has to start before Init, as both expected lines are written during that call:
  // first the build banner, then the failed obtain.
  qvlog::StartCapture();
  EXPECT_EQ(FN(QvAeResource_Init)(small.Address(), kBlockSize - 1), 1);
  const auto lines = qvlog::Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.priority, 3);
    EXPECT_EQ(l.tag, "QvAe_Debugging");
  }
  EXPECT_EQ(lines[0].text,
            "__FRONT_AELIB_BUILD_CL :30917464 MODEL_NAME : j4 BUILD_P4_CL :30917464");
  // Matched as a substring, because the text after the free size is not fixed by this test. The
  // whole line is printed on a mismatch.
  EXPECT_NE(lines[1].text.find("AE_LIB: Obtain: obtain failed (size=16712, freeSize=16711,"),
            std::string::npos)
      << lines[1].text;
  EXPECT_EQ(FN(QvAeState_Init)(), 3);
  EXPECT_EQ(FN(QvAeResource_GetSceneQty)(), 0);
}

// The size passed is a full block, yet the log reports freeSize=0: a null address counts as no
// space at all, whatever size comes with it.
TEST_F(FrontAeApi, ANullBufferFailsWithTheObtainLine) {
  qvlog::StartCapture();
  EXPECT_EQ(FN(QvAeResource_Init)(0, kBlockSize), 1);
  const auto lines = qvlog::Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].text.find("obtain failed (size=16712, freeSize=0,"), std::string::npos)
      << lines[1].text;
  EXPECT_EQ(FN(QvAeResource_GetAeProperty)(), nullptr);
}

// Follows a buffer 512 bytes larger than needed through Init and Destory, to show where the
// library places its blocks and which bytes it touches.
TEST_F(FrontAeApi, OneBlockHoldsStateParametersAndScenes) {
  constexpr uint64_t kLarger = kBlockSize + 512;
  GuardedBuffer big(kLarger);
  // The 0xA5 fill makes untouched bytes visible. Without it, the later check that the tail reads 0
  // could pass on memory that was zero from the start.
  std::memset(big.Bytes(), 0xA5, kLarger);
  ASSERT_EQ(FN(QvAeResource_Init)(big.Address(), kLarger), 0);
  EXPECT_EQ(FN(QvAeResource_GetSceneQty)(), 23);
  EXPECT_EQ(FN(QvAeResouce_GetCurrentSceneNumber)(), 0u);
  auto* p = FN(QvAeResource_GetAeProperty)();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(p), big.Bytes() + kPropertyAt);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(FN(QvAeResource_GetAeEntry)()), big.Bytes() + kEntryAt);
  // The default property as the host sees it.
  EXPECT_EQ(p->exposure.manualAv, 582);
  EXPECT_EQ(p->exposure.manualTv, 1256);
  EXPECT_EQ(p->exposure.manualSv, 1067);
  EXPECT_EQ(p->exposure.svOffset, -178);
  EXPECT_EQ(p->exposure.rtHdrFastAe, 1);
  // The field is a signed 16-bit value. 0x8001 is -32767, the number that the word-by-word test
  // expects at offset 56.
  EXPECT_EQ(static_cast<uint16_t>(p->exposure.frameRateMinTvLimit), 0x8001);
  EXPECT_EQ(p->control.convergenceSpeed, 64);
  EXPECT_EQ(p->control.initialProperEv, 3200);
  EXPECT_EQ(p->control.longVideoSpeed, 160);
  EXPECT_EQ(p->metering.meteringMode, 2);
  EXPECT_EQ(p->metering.targetLevel, 2381);
  EXPECT_EQ(p->metering.faceDetectionMode, 1);
  EXPECT_EQ(p->metering.switches[4], 1);
  EXPECT_EQ(p->metering.switches[10], 1);
  for (const SS16Table& t : p->metering.tables) EXPECT_EQ(t.count, 16);
  // The debug block lives in the context, not in the host's buffer.
  const auto* d = reinterpret_cast<const uint8_t*>(FN(QvAe_Get_DebugInfo)());
  // Two range checks, since the block may lie on either side of the buffer in the address space.
  EXPECT_TRUE(d < big.Bytes() || d >= big.Bytes() + kLarger);
  // Init clears the whole size it is given, not just its own block: the 512 bytes past kBlockSize
  // change from 0xA5 to 0. The ASSERT stops at the first wrong byte instead of reporting hundreds.
  for (uint64_t i = kBlockSize; i < kLarger; ++i) ASSERT_EQ(big.Bytes()[i], 0) << i;
  // This snapshot, compared after Destory, shows that destroying drops the context without writing
  // to the host's memory. The host can still read the old contents, but the entries no longer
  // answer from them.
  std::vector<uint8_t> before(big.Bytes(), big.Bytes() + kLarger);
  EXPECT_EQ(FN(QvAeResource_Destory)(), 0);
  EXPECT_EQ(std::memcmp(before.data(), big.Bytes(), kLarger), 0);
  EXPECT_EQ(FN(QvAeResource_GetSceneQty)(), 0);
}

// The whole default property as the host reads it after init, word by word
// at its offsets (the curve slots hold a count of 16 and a table pointer).
TEST_F(FrontAeApi, TheDefaultPropertyImageWordByWord) {
  Start();
  const uint8_t* p = reinterpret_cast<const uint8_t*>(property);
  // A field as the host sees it: byte offset, width of 2 or 4 bytes, and the value after sign
  // extension. Checking raw offsets catches a moved or resized member, which the tests by member
  // name would not notice.
  struct Word {
    int offset, width;
    int32_t value;
  } words[] = {
      {0, 2, 582},   {2, 2, 1256},  {4, 2, 1067},  {6, 2, 0},     {8, 4, 0},     {12, 4, 0},
      {16, 4, 0},    {20, 4, 0},    {24, 4, 0},    {28, 4, 0},    {32, 2, -178}, {34, 2, 0},
      {36, 4, 0},    {40, 4, 1},    {44, 4, 0},    {48, 4, 0},    {52, 4, 0},    {56, 2, -32767},
      {58, 2, 0},    {60, 2, 64},   {62, 2, 64},   {64, 2, 3200}, {66, 2, 0},    {68, 2, 0},
      {70, 2, 160},  {72, 2, 64},   {74, 2, 64},   {76, 2, 160},  {78, 2, 64},   {80, 2, 64},
      {82, 2, 160},  {84, 4, 0},    {88, 4, 2},    {92, 4, 2},    {96, 2, 2381}, {98, 2, 2381},
      {100, 4, 1},   {104, 4, 0},   {108, 4, 0},   {112, 4, 0},   {116, 4, 0},   {120, 4, 1},
      {124, 4, 0},   {128, 4, 0},   {132, 4, 0},   {136, 4, 0},   {140, 4, 0},   {144, 4, 1},
      {148, 4, 1},   {152, 4, 16},  {168, 4, 16},  {184, 4, 16},  {200, 4, 16},  {216, 4, 0},
      {220, 4, 0},   {224, 4, 0},   {228, 4, 0},   {232, 4, 0},   {236, 4, 0},
  };
  for (const Word& w : words) {
    int32_t v = 0;
    if (w.width == 2) {
      // A two-byte field is read through int16_t so that its sign survives the widening. At offset
      // 32 the expected -178 would otherwise come out as 65358. The memcpy reads avoid any
      // alignment or aliasing assumption about the block.
      int16_t h;
      std::memcpy(&h, p + w.offset, 2);
      v = h;
    } else {
      std::memcpy(&v, p + w.offset, 4);
    }
    EXPECT_EQ(v, w.value) << "property " << w.offset;
  }
  // Four slots of 16 bytes, at 152, 168, 184 and 200. The count sits at the start of a slot and
  // the pointer 8 bytes in, which assumes 64-bit pointers. Only non-null is checked, because the
  // address depends on where the library was loaded.
  for (int slot = 152; slot < 216; slot += 16) {
    const void* data;
    std::memcpy(&data, p + slot + 8, sizeof data);
    EXPECT_NE(data, nullptr) << "curve slot " << slot;
  }
}

// Scene 5 is chosen on the first context so that scene 0 after the second Init proves a reset. The
// first buffer is local and dies with the test body, but by then the context uses the fixture's
// buffer, so teardown does not meet a dead block.
TEST_F(FrontAeApi, ASecondInitReplacesTheFirst) {
  GuardedBuffer first(kBlockSize);
  ASSERT_EQ(FN(QvAeResource_Init)(first.Address(), kBlockSize), 0);
  FN(QvAE_ExpDiagram_set)(EExpDiagram{3}, 0);
  ASSERT_EQ(Scene(), 5u);
  Start();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(property), work.Bytes() + kPropertyAt);
  EXPECT_EQ(Scene(), 0u);
  EXPECT_EQ(FN(QvAeState_Init)(), 0);
}

// Every entry without a context block: before init, after an init that
// failed and after destroy. Each answers neutrally and logs nothing.
std::vector<std::pair<const char*, std::function<bool()>>> RefusalCases(const Library& lib) {
  // Static, because the lambdas below run after this function has returned. 111 and 222 are
  // markers: an entry that takes the two pointers has to leave both values as they were. Nothing
  // here sets them again, so a changed value also shows in later rows that check the pair.
  static int16_t tv = 111, sv = 222;
  auto pair = [] { return tv == 111 && sv == 222; };
  // Looked up by mangled name, which spells out the parameter types; the sssi at the end of the
  // next one means three shorts and an int. The rows that use these two pointers capture them by
  // value, since the locals are gone when the lambdas run.
  auto isoMode = lib.Get<void(EIsoSpeedMode)>("_Z21QvAE_ISOSpeedMode_set13EIsoSpeedMode");
  auto modeReset =
      lib.Get<void(int16_t, int16_t, int16_t, int32_t)>("_Z31QvAeFrameBuffer_ModeChangeResetsssi");
  // Each row pairs a name for the failure message with a call that returns true when the answer is
  // neutral: null, 0, false, or 3 for the status entries. Entries without a result use the comma
  // operator to return true, so for them the row shows only that the call returns, and the caller
  // checks that it logs nothing. Tv2microSec is the exception with a positive result, as it needs
  // no context.
  return {
      {"SetConfigData", [&] { return FN(QvAeResourceSetConfigData)() == 3; }},
      {"GetAeProperty", [&] { return FN(QvAeResource_GetAeProperty)() == nullptr; }},
      {"Destory", [&] { return FN(QvAeResource_Destory)() == 0; }},
      {"GetAeEntry", [&] { return FN(QvAeResource_GetAeEntry)() == nullptr; }},
      {"GetValue", [&] { return FN(QvAeResource_GetValue)(EAeValueType{0}) == nullptr; }},
      {"GetValueDbgOnly", [&] { return FN(QvAeResource_GetValueDbgOnly)(EAeValueType{1}) == nullptr; }},
      {"GetExposureDiagram", [&] { return FN(QvAeResource_GetExposureDiagram)() == 0; }},
      {"GetFlashCon", [&] { return FN(QvAeResource_GetFlashCon_MainFlash)() == nullptr; }},
      {"GetSceneQty", [&] { return FN(QvAeResource_GetSceneQty)() == 0; }},
      {"SceneNumber", [&] { return FN(QvAeResouce_GetCurrentSceneNumber)() == 0; }},
      {"Sv2stdISO", [&] { return FN(QvAeResource_Sv2stdISO)(1280, 1) == 0; }},
      {"Tv2microSec", [&] { return FN(QvAeResource_Tv2microSec)(1256) > 0; }},  // pure unit math
      {"State_Init", [&] { return FN(QvAeState_Init)() == 3; }},
      {"State_ReInit", [&] { return FN(QvAeState_ReInit)() == 3; }},
      {"State_Main", [&] { return FN(QvAeState_Main)() == 0; }},
      {"start", [&] { return FN(QvAE_start)(), true; }},
      {"stop", [&] { return FN(QvAE_stop)(), true; }},
      {"Flash_GetState", [&] { return FN(QvAeFlash_GetState)() == 0; }},
      {"Flash_SetState", [&] { return FN(QvAeFlash_SetState)(EFlashState{2}), true; }},
      {"FlashState_Change", [&] { return FN(QvAeFlashState_Change)(EFlashSeq{0}), true; }},
      {"FrameBuffer_Reset", [&] { return FN(QvAeFrameBuffer_Reset)(300, 0, 0, 1), true; }},
      {"ModeChangeReset", [=] { return modeReset(1, 2, 3, 4), true; }},
      {"Flash_FrameBuffer_Reset", [&] { return FN(QvAeFlash_FrameBuffer_Reset)(1, 2, 3, 4), true; }},
      {"Get_BvChanged", [&] { return FN(QvAeGet_BvChanged)() == 0; }},
      {"Get_FaceDetected", [&] { return !FN(QvAeGet_FaceDetected)(); }},
      {"TouchAeResult", [&] { return FN(QvAeTouchAeResult)(1, 1), true; }},
      {"MFHDR", [&] { return FN(QvAeGet_MFHDR_EvCompensation)() == 0; }},
      {"FaceSaturation", [&] { return FN(QvAeGet_FaceSaturationPercentile)() == 0; }},
      {"Irdata", [&] { return FN(QvAeSet_Irdata)(5), true; }},
      {"IrWhitedata", [&] { return FN(QvAeSet_IrWhitedata)(5), true; }},
      {"Ext_FlickerComp", [&] { return FN(QvAeSet_Ext_FlickerComp)(&tv, &sv), pair(); }},
      {"Ext_SuperNight", [&] { return FN(QvAeSet_Ext_SuperNightExpDiagram)(&tv, &sv), pair(); }},
      {"Ext_SuperNight_Tripod",
       [&] { return FN(QvAeSet_Ext_SuperNightExpDiagram_Tripod)(&tv, &sv), pair(); }},
      {"Get_DebugInfo", [&] { return FN(QvAe_Get_DebugInfo)() == nullptr; }},
      {"FlickerDetectionUpdate", [&] { return FN(QvAeFlickerDetectionUpdate)(1, 2, 50) == 0; }},
      {"Change_RGBcoef", [&] {
         // This entry returns a struct by value, so it cannot answer null. Its refusal is three
         // zero coefficients.
         const auto c = FN(QvAe_Change_RGBcoef_Target_BaseISO)(1.0f, 1.0f);
         return c.c[0] == 0 && c.c[1] == 0 && c.c[2] == 0;
       }},
      {"GetRGB_Coeff", [&] { return FN(QvAeGetRGB_Coeff)() == nullptr; }},
      {"RGB2Y", [&] { return FN(QvAe_RGB2Y)(100, 100, 100) == 0; }},
      {"Get_MinEv", [&] { return FN(QvAeGet_MinEv)() == 0; }},
      {"ColorChartData", [&] { return FN(QvAeGet_ColorChartData)() == nullptr; }},
      {"fdPreGamma", [&] { return FN(QvAeGet_fdPreGammaFactor)() == 0.0f; }},
      {"fdPreGain", [&] { return FN(QvAeGet_fdPreGainFactor)() == 0.0f; }},
      {"SetHdrModeUI", [&] { return FN(QvAe_SetHdrModeUI)(1), true; }},
      {"SetSuperNightEnable", [&] { return FN(QvAe_SetSuperNightEnable)(1), true; }},
      {"SetSdkAppInfo", [&] { return FN(QvAe_SetSdkAppInfo)(1), true; }},
      {"SetHighResCaptureMode", [&] { return FN(QvAe_SetHighResCaptureMode)(1), true; }},
      {"SetBelvaneCaptureHint", [&] { return FN(QvAe_SetBelvaneCaptureHint)(1), true; }},
      {"SetCameraClientAppInfo", [&] { return FN(QvAe_SetCameraClientAppInfo)(1, 2), true; }},
      {"SetCaptureIntentValue", [&] { return FN(QvAe_SetCaptureIntentValue)(1), true; }},
      {"UpdateCaptureInfo", [&] { return FN(QvAE_UpdateCaptureInfo)(), true; }},
      {"SetBinChangerIndex", [&] { return FN(QvAeSet_SetBinChangerIndex)(), true; }},
      {"ExposureMode_set", [&] { return FN(QvAE_ExposureMode_set)(EExposureMode{3}), true; }},
      {"ManualTv_set", [&] { return FN(QvAE_ManualTv_set)(1), true; }},
      {"Manual_Time_set", [&] { return FN(QvAE_Manual_Time_set)(1000000), true; }},
      {"ISOSpeedMode_set", [=] { return isoMode(kIsoSpeedManual), true; }},
      {"ManualSv_set", [&] { return FN(QvAE_ManualSv_set)(1500), true; }},
      {"ISOSpeedValue_set", [&] { return FN(QvAE_ISOSpeedValue_set)(3), true; }},
      {"Manual_ISO_set", [&] { return FN(QvAE_Manual_ISO_set)(100), true; }},
      {"ExposureValue_set", [&] { return FN(QvAE_ExposureValue_set)(1, SEvRatio{1, 3}), true; }},
      {"MeteringMode_set", [&] { return FN(QvAE_MeteringMode_set)(EMeteringMode{4}, 1), true; }},
      {"FlickerCompensationMode_set", [&] { return FN(QvAE_FlickerCompensationMode_set)(1), true; }},
      {"ExpDiagram_set", [&] { return FN(QvAE_ExpDiagram_set)(EExpDiagram{32}, 1), true; }},
      {"FaceDetectionMode_set", [&] { return FN(QvAE_FaceDetectionMode_set)(0), true; }},
      {"TouchAeMode_set", [&] { return FN(QvAE_TouchAeMode_set)(1), true; }},
      {"ColorIrisMode_set", [&] { return FN(QvAE_ColorIrisMode_set)(1), true; }},
      {"FlashMode_set", [&] { return FN(QvAE_FlashMode_set)(1), true; }},
      {"ConvergenceSpeed_set", [&] { return FN(QvAE_ConvergenceSpeed_set)(0, 99), true; }},
      {"AntiShake_set", [&] { return FN(QvAE_AntiShake_set)(1), true; }},
      {"AWBMode_set", [&] { return FN(QvAE_AWBMode_set)(1), true; }},
      {"SetFrameRate_Range", [&] { return FN(QvAE_SetFrameRate_Range)(7680, 7680, 1), true; }},
  };
}

// Runs the whole table in one phase of the library's life, with the phase in every message. It has
// to stay void because of the ASSERT on the row count, which makes a row added or dropped without
// updating the number fail at once.
void ExpectAllRefused(const Library& lib, const char* phase) {
  const auto cases = RefusalCases(lib);
  // Init is the 71st entry; the table holds the other 70.
  ASSERT_EQ(cases.size(), 70u);
  // Started after the table is built, so only what the calls themselves log can reach the check
  // below.
  qvlog::StartCapture();
  for (const auto& [name, call] : cases) EXPECT_TRUE(call()) << phase << ": " << name;
  EXPECT_TRUE(qvlog::Lines().empty()) << phase;
  qvlog::StopCapture();
}

// The three phases run in this order on one handle. Teardown destroys the context after each test,
// so the first phase finds none even if the library stays loaded in the process. The Start before
// the last phase also shows that a failed Init does not block a later good one.
TEST_F(FrontAeApi, EveryEntryIsRefusedWithoutAContextBlock) {
  ExpectAllRefused(lib, "before init");
  GuardedBuffer small(kBlockSize - 1);
  ASSERT_EQ(FN(QvAeResource_Init)(small.Address(), kBlockSize - 1), 1);
  ExpectAllRefused(lib, "after a failed init");
  Start();
  ASSERT_EQ(FN(QvAeResource_Destory)(), 0);
  ExpectAllRefused(lib, "after destroy");
}

// The diagram map: scene, video flag, ISO mode, the diagram-2 word and the
// debug words 92 and 128.
TEST_F(FrontAeApi, TheExposureDiagramChoosesTheScene) {
  Start();
  // Columns are the diagram, the video flag, the scene expected and the two side effects. Diagram
  // 4 is the one listed with both flags: scene 10 for video, 7 for stills. Values without a scene
  // of their own, such as 6, 40, 56 and -3, fall back to scene 0.
  struct Case {
    int32_t diagram;
    uint8_t video;
    uint32_t scene;
    int32_t word232, debug92;
  } cases[] = {
      {1, 0, 2, 0, 0},   {33, 0, 2, 0, 0},  {2, 0, 3, 1, 0},   {3, 0, 5, 0, 0},
      {4, 1, 10, 0, 0},  {4, 0, 7, 0, 0},   {5, 0, 8, 0, 0},   {16, 0, 6, 0, 0},
      {32, 0, 9, 0, 0},  {44, 0, 9, 0, 0},  {46, 0, 9, 0, 0},  {55, 0, 9, 0, 0},
      {34, 0, 11, 0, 0}, {35, 0, 12, 0, 0}, {36, 0, 13, 0, 0}, {37, 0, 14, 0, 0},
      {43, 0, 14, 0, 0}, {45, 0, 14, 0, 0}, {38, 0, 15, 0, 0}, {39, 0, 22, 0, 0},
      {42, 0, 17, 0, 0}, {47, 0, 9, 0, 7},  {48, 0, 0, 0, 15}, {49, 0, 4, 0, 30},
      {50, 0, 3, 0, 0},  {51, 0, 18, 0, 0}, {52, 0, 19, 0, 0}, {53, 0, 20, 0, 0},
      {54, 0, 21, 0, 0}, {40, 0, 0, 0, 0},  {0, 0, 0, 0, 0},   {6, 0, 0, 0, 0},
      {56, 0, 0, 0, 0},  {-3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    FN(QvAE_ExpDiagram_set)(EExpDiagram{1}, 0);  // away from the case's scene
    // Both presets have to follow the call with diagram 1, which itself stores 0 in the second
    // word. The 5 is a value no row expects, so a 0 or 1 read afterwards was written by the case's
    // own call. Diagram 2 stores 1 there, the others 0.
    debug->diagramFrameRate = 0;
    property->metering.hdrAutoState[1] = 5;
    FN(QvAE_ExpDiagram_set)(EExpDiagram{c.diagram}, c.video);
    EXPECT_EQ(Scene(), c.scene) << c.diagram;
    EXPECT_EQ(property->exposure.video, c.video == 1) << c.diagram;
    EXPECT_EQ(property->metering.hdrAutoState[1], c.word232) << c.diagram;
    EXPECT_EQ(debug->diagramFrameRate, c.debug92) << c.diagram;
    EXPECT_EQ(debug->exposureDiagram, c.diagram);
    // The raw diagram is reported even when the map does not know it: -3 reads back as -3 although
    // the scene is 0.
    EXPECT_EQ(FN(QvAeResource_GetExposureDiagram)(), c.diagram);
  }
  // Video drops a manual ISO; a still diagram keeps it.
  property->exposure.manualIsoFlag = 1;
  FN(QvAE_ExpDiagram_set)(EExpDiagram{32}, 0);
  EXPECT_EQ(property->exposure.manualIsoFlag, 1);
  FN(QvAE_ExpDiagram_set)(EExpDiagram{32}, 1);
  EXPECT_EQ(property->exposure.manualIsoFlag, 0);
  EXPECT_EQ(property->metering.meteringMode, 2);  // the front leaves metering alone
}

// Reading a value has a side effect: both getters move between paired scenes by the entry's gyro
// word. Diagram 1 pairs scenes 2 and 3, diagram 32 pairs 9 and 1. Gyro 0 selects the second of
// each pair and gyro 1 the first, while gyro 2 changes nothing. Diagram 3 has no pair and stays at
// 5.
TEST_F(FrontAeApi, TheValueGettersSwitchTheSceneByTheGyro) {
  Start();
  SAeEntry* entry = FN(QvAeResource_GetAeEntry)();
  struct Case {
    int32_t diagram;
    uint32_t sceneBefore;
    int32_t gyro;
    uint32_t sceneAfter;
  } cases[] = {
      {1, 3, 1, 2}, {1, 2, 0, 3}, {1, 2, 1, 2}, {1, 3, 2, 3},
      {32, 9, 0, 1}, {32, 1, 1, 9}, {32, 9, 2, 9}, {32, 9, 1, 9}, {3, 5, 0, 5},
  };
  for (bool debugGetter : {false, true}) {
    for (const Case& c : cases) {
      FN(QvAE_ExpDiagram_set)(EExpDiagram{c.diagram}, 0);
      // Reach the scene the case starts from through the other gyro state.
      for (int g : {0, 1}) {
        if (Scene() == c.sceneBefore) break;
        entry->gyroStatus = g;
        FN(QvAeResource_GetValue)(EAeValueType{0});
      }
      ASSERT_EQ(Scene(), c.sceneBefore) << c.diagram;
      entry->gyroStatus = c.gyro;
      if (debugGetter) FN(QvAeResource_GetValueDbgOnly)(EAeValueType{0});
      else FN(QvAeResource_GetValue)(EAeValueType{0});
      EXPECT_EQ(Scene(), c.sceneAfter) << c.diagram << " " << c.sceneBefore << " " << c.gyro;
    }
  }
  // Value type 6 is answered with null even though a context block exists.
  EXPECT_EQ(FN(QvAeResource_GetValue)(EAeValueType{6}), nullptr);
}

// The setters' stores on the property and the debug block, one row each.
TEST_F(FrontAeApi, SettersStoreTheirValues) {
  Start();
  auto isoMode = lib.Get<void(EIsoSpeedMode)>("_Z21QvAE_ISOSpeedMode_set13EIsoSpeedMode");
  ASSERT_NE(isoMode, nullptr);
  // References into the property block, valid for the whole test because nothing here calls Init
  // again.
  SExposureProperty& e = property->exposure;
  SMeteringProperty& m = property->metering;
  // One store check: call runs the setter and read fetches the field afterwards. A row with an
  // empty call reads another effect of the row before it.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::function<int32_t()> read;
    int32_t expected;
  };
  // Rows build on each other, so reordering them changes results: "ISO step 0 keeps Sv" expects
  // the 1202 left by step 7. Sv, Tv and EV count 256 to a stop. ISO 100 is 1458 and ISO 200 is
  // 1714; 1/30 s gives 256 x log2(30) = 1256; +1/3 EV gives 85. Sv is held to 1067..2815, and 20 s
  // stores -859 rather than the -1106 of an unlimited conversion. A zero denominator leaves the
  // earlier -128 in place.
  const Case cases[] = {
      {"metering (2, 1) target", [&] { FN(QvAE_MeteringMode_set)(EMeteringMode{2}, 1); },
       [&] { return m.targetLevel; }, 2406},
      {"metering (2, 1) mode kept", [] {}, [&] { return m.meteringMode; }, 2},
      {"metering (2, 1) video", [] {}, [&] { return e.video; }, 1},
      {"metering (4, 0) target", [&] { FN(QvAE_MeteringMode_set)(EMeteringMode{4}, 0); },
       [&] { return m.targetLevel; }, 2431},
      {"metering (4, 0) video", [] {}, [&] { return e.video; }, 0},
      {"metering (1, 0) target", [&] { FN(QvAE_MeteringMode_set)(EMeteringMode{1}, 0); },
       [&] { return m.targetLevel; }, 2381},
      {"ISO step 1", [&] { FN(QvAE_ISOSpeedValue_set)(1); }, [&] { return e.manualSv; }, 1458},
      {"ISO step 1 mode", [] {}, [&] { return e.manualIsoFlag; }, 1},
      {"ISO step 2", [&] { FN(QvAE_ISOSpeedValue_set)(2); }, [&] { return e.manualSv; }, 1714},
      {"ISO step 3", [&] { FN(QvAE_ISOSpeedValue_set)(3); }, [&] { return e.manualSv; }, 1970},
      {"ISO step 4", [&] { FN(QvAE_ISOSpeedValue_set)(4); }, [&] { return e.manualSv; }, 2226},
      {"ISO step 5", [&] { FN(QvAE_ISOSpeedValue_set)(5); }, [&] { return e.manualSv; }, 2482},
      {"ISO step 6", [&] { FN(QvAE_ISOSpeedValue_set)(6); }, [&] { return e.manualSv; }, 2738},
      {"ISO step 7", [&] { FN(QvAE_ISOSpeedValue_set)(7); }, [&] { return e.manualSv; }, 1202},
      {"ISO step 0 clears", [&] { FN(QvAE_ISOSpeedValue_set)(0); }, [&] { return e.manualIsoFlag; }, 0},
      {"ISO step 0 keeps Sv", [] {}, [&] { return e.manualSv; }, 1202},
      {"ISO step 8 clears", [&] { isoMode(kIsoSpeedManual); FN(QvAE_ISOSpeedValue_set)(8); },
       [&] { return e.manualIsoFlag; }, 0},
      {"ISO mode typed entry", [&] { isoMode(kIsoSpeedManual); }, [&] { return e.manualIsoFlag; }, 1},
      {"manual ISO 100", [&] { FN(QvAE_Manual_ISO_set)(100); }, [&] { return e.manualSv; }, 1458},
      {"manual ISO keeps the mode", [] {}, [&] { return e.manualIsoFlag; }, 1},
      {"manual ISO 200", [&] { FN(QvAE_Manual_ISO_set)(200); }, [&] { return e.manualSv; }, 1714},
      {"manual ISO 100000", [&] { FN(QvAE_Manual_ISO_set)(100000); }, [&] { return e.manualSv; }, 2815},
      {"manual ISO 10", [&] { FN(QvAE_Manual_ISO_set)(10); }, [&] { return e.manualSv; }, 1067},
      {"manual Sv 500", [&] { FN(QvAE_ManualSv_set)(500); }, [&] { return e.manualSv; }, 1067},
      {"manual Sv 3000", [&] { FN(QvAE_ManualSv_set)(3000); }, [&] { return e.manualSv; }, 2815},
      {"manual Sv 1500", [&] { FN(QvAE_ManualSv_set)(1500); }, [&] { return e.manualSv; }, 1500},
      {"time 1/30 s", [&] { FN(QvAE_Manual_Time_set)(33333333); }, [&] { return e.manualTv; }, 1256},
      {"time 0", [&] { FN(QvAE_Manual_Time_set)(0); }, [&] { return e.manualTv; }, 5102},
      {"time 20 s", [&] { FN(QvAE_Manual_Time_set)(20000000000ull); }, [&] { return e.manualTv; }, -859},
      {"Tv", [&] { FN(QvAE_ManualTv_set)(700); }, [&] { return e.manualTv; }, 700},
      {"EV +1/3", [&] { FN(QvAE_ExposureValue_set)(1, SEvRatio{1, 3}); },
       [&] { return property->control.evCompensation; }, 85},
      {"EV +1/3 debug", [] {}, [&] { return debug->evCompensation; }, 85},
      {"EV -1/2", [&] { FN(QvAE_ExposureValue_set)(-1, SEvRatio{1, 2}); },
       [&] { return property->control.evCompensation; }, -128},
      {"EV denominator 0", [&] { FN(QvAE_ExposureValue_set)(1, SEvRatio{1, 0}); },
       [&] { return property->control.evCompensation; }, -128},
      {"EV held to s16", [&] { FN(QvAE_ExposureValue_set)(1000, SEvRatio{1, 1}); },
       [&] { return property->control.evCompensation; }, 32767},
      {"EV held to s16 below", [&] { FN(QvAE_ExposureValue_set)(-1000, SEvRatio{1, 1}); },
       [&] { return debug->evCompensation; }, -32768},
      {"convergence speed", [&] { FN(QvAE_ConvergenceSpeed_set)(7, 99); },
       [&] { return property->control.convergenceSpeed; }, 99},
      {"colour iris", [&] { FN(QvAE_ColorIrisMode_set)(3); }, [&] { return m.switches[7]; }, 3},
      {"touch AE", [&] { FN(QvAE_TouchAeMode_set)(1); }, [&] { return m.switches[6]; }, 1},
      {"face AE", [&] { FN(QvAE_FaceDetectionMode_set)(0); }, [&] { return m.faceDetectionMode; }, 0},
      {"flicker", [&] { FN(QvAE_FlickerCompensationMode_set)(2); }, [&] { return e.flickerMode; }, 2},
      {"exposure mode", [&] { FN(QvAE_ExposureMode_set)(EExposureMode{1}); },
       [&] { return e.exposureMode; }, 1},
      {"exposure mode debug", [] {}, [&] { return debug->exposureMode; }, 1},
      {"anti-shake 5", [&] { FN(QvAE_AntiShake_set)(5); }, [&] { return e.antiShake; }, 0},
      {"anti-shake 5 debug", [] {}, [&] { return debug->antiShake; }, 5},
      {"anti-shake 1", [&] { FN(QvAE_AntiShake_set)(1); }, [&] { return e.antiShake; }, 1},
      {"AWB mode", [&] { FN(QvAE_AWBMode_set)(4); }, [&] { return debug->awbMode; }, 4},
      {"flash mode", [&] { FN(QvAE_FlashMode_set)(2); }, [&] { return e.flashMode; }, 2},
      {"flash state", [&] { FN(QvAeFlash_SetState)(EFlashState{2}); },
       [&] { return FN(QvAeFlash_GetState)(); }, 2},
      {"frame rate in program mode: limit",
       [&] {
         // Program mode is set first because the limit is applied there. Rates carry 8 fraction
         // bits: 7680 / 256 = 30, so both bytes of the debug word are 0x1E and the limit is 1256,
         // the Tv of 1/30 s.
         FN(QvAE_ExposureMode_set)(EExposureMode{0});
         FN(QvAE_SetFrameRate_Range)(7680, 7680, 1);
       },
       [&] { return e.frameRateMinTvLimit; }, 1256},
      {"frame rate in program mode: flag", [] {}, [&] { return e.frameRateLimitEnable; }, 1},
      {"frame rate: debug 628", [] {}, [&] { return debug->frameRateRange; }, 0x1E1E},
      {"frame rate: min", [] {}, [&] { return e.frameRateMin; }, 7680},
      {"frame rate in manual mode: limit",
       [&] {
         // The same range in exposure mode 3: the rates are still stored, but the limit goes back
         // to its default of -32767 and the enable flag to 0.
         FN(QvAE_ExposureMode_set)(EExposureMode{3});
         FN(QvAE_SetFrameRate_Range)(7680, 7680, 1);
       },
       [&] { return static_cast<uint16_t>(e.frameRateMinTvLimit); }, 0x8001},
      {"frame rate in manual mode: flag", [] {}, [&] { return e.frameRateLimitEnable; }, 0},
      {"frame rate in manual mode: max", [] {}, [&] { return e.frameRateMax; }, 7680},
      {"frame rate invalid: min",
       [&] {
         // Back to program mode, so that the cleared limit comes from the range and not from the
         // manual mode of the rows above. A zero minimum clears both stored rates, and so does not
         // keep the valid 7680. The last row relies on this mode too, where a minimum above the
         // maximum leaves a maximum of 0.
         FN(QvAE_ExposureMode_set)(EExposureMode{0});
         FN(QvAE_SetFrameRate_Range)(0, 7680, 1);
       },
       [&] { return e.frameRateMin; }, 0},
      {"frame rate invalid: max", [] {}, [&] { return e.frameRateMax; }, 0},
      {"frame rate invalid: limit", [] {}, [&] { return static_cast<uint16_t>(e.frameRateMinTvLimit); },
       0x8001},
      {"frame rate invalid: flag", [] {}, [&] { return e.frameRateLimitEnable; }, 0},
      {"frame rate min above max", [&] { FN(QvAE_SetFrameRate_Range)(7680, 3840, 1); },
       [&] { return e.frameRateMax; }, 0},
  };
  // The call has to finish before read runs, as the readers look at live fields and not at values
  // taken when the table was built.
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(c.read(), c.expected) << c.name;
  }
}

// The word is checked at 1 before start is called, so the 0 afterwards is a change made by start
// and not the initial state.
TEST_F(FrontAeApi, StartAndStopMarkTheDebugBlock) {
  Start();
  ASSERT_EQ(FN(QvAeState_Init)(), 0);
  FN(QvAE_stop)();
  EXPECT_EQ(debug->stopWord, 1);
  FN(QvAE_start)();
  EXPECT_EQ(debug->stopWord, 0);
}

// The configuration rebind restores the nine fields that come from the
// configuration and keeps the host's other settings.
TEST_F(FrontAeApi, RebindingTheConfigurationRestoresItsFields) {
  Start();
  // A copy by value, taken before the edits below. A reference would follow them and the
  // comparisons would prove nothing.
  const SAeProperty defaults = *property;
  SAeProperty& p = *property;
  // Values that differ from the defaults, so a field that the rebind skipped shows up. Five
  // scalars and four tables make up the nine fields.
  p.exposure.manualAv = 1;
  p.exposure.svOffset = 2;
  p.control.initialProperEv = 3;
  p.metering.targetLevel = 4;
  p.metering.baseTargetLevel = 5;
  for (SS16Table& t : p.metering.tables) t = SS16Table{};
  // The next three settings are the host's own and have to outlive the rebind: speed 77 instead of
  // 64, metering mode 1 instead of 2, and scene 5 through diagram 3.
  p.control.convergenceSpeed = 77;
  p.metering.meteringMode = 1;
  FN(QvAE_ExpDiagram_set)(EExpDiagram{3}, 0);
  EXPECT_EQ(FN(QvAeResourceSetConfigData)(), 0);
  EXPECT_EQ(p.exposure.manualAv, defaults.exposure.manualAv);
  EXPECT_EQ(p.exposure.svOffset, defaults.exposure.svOffset);
  EXPECT_EQ(p.control.initialProperEv, defaults.control.initialProperEv);
  EXPECT_EQ(p.metering.targetLevel, defaults.metering.targetLevel);
  EXPECT_EQ(p.metering.baseTargetLevel, defaults.metering.baseTargetLevel);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p.metering.tables[i].count, defaults.metering.tables[i].count);
    // Compares addresses: the rebind has to point at the same table as Init did, not at an equal
    // copy.
    EXPECT_EQ(p.metering.tables[i].data, defaults.metering.tables[i].data);
  }
  EXPECT_EQ(p.control.convergenceSpeed, 77);
  EXPECT_EQ(p.metering.meteringMode, 1);
  EXPECT_EQ(Scene(), 5u);  // the scene stays chosen
  EXPECT_EQ(FN(QvAeResource_GetSceneQty)(), 23);
}

TEST_F(FrontAeApi, RgbCoefficientsComeFromTheConfiguration) {
  Start();
  const uint16_t* c = FN(QvAeGetRGB_Coeff)();
  ASSERT_NE(c, nullptr);
  // The three weights add up to 2048, which is 1 << 11, so the shift in the luma formula leaves a
  // grey input unchanged: (v, v, v) gives v.
  EXPECT_EQ(c[0], 697);
  EXPECT_EQ(c[1], 872);
  EXPECT_EQ(c[2], 479);
  // The arguments 1.5 and 100 do not change the result, which is a struct holding the same three
  // configured weights.
  const auto copy = FN(QvAe_Change_RGBcoef_Target_BaseISO)(1.5f, 100.0f);
  EXPECT_EQ(copy.c[0], 697);
  EXPECT_EQ(copy.c[1], 872);
  EXPECT_EQ(copy.c[2], 479);
  // (r c0 + g c1 + b c2) >> 11 outside real-time HDR.
  ASSERT_EQ(FN(QvAeState_Init)(), 0);
  // The products sum to 697000 + 1744000 + 1437000 = 3878000, and the shift by 11 truncates
  // 1893.55 to 1893.
  EXPECT_EQ(FN(QvAe_RGB2Y)(1000, 2000, 3000), (1000 * 697 + 2000 * 872 + 3000 * 479) >> 11);
}

}  // namespace
