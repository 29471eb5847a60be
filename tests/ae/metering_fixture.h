// Rear AE library brought up over a host buffer with a configuration that
// carries only the RGB-to-Y coefficients, for tests of the metering.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ae_framework.h"
#include "host/ae_scene.h"
#include "qvae_api.h"

class MeteringTest : public ::testing::Test {
 public:
  void SetUp() override {
    m_buffer.assign(3 * sizeof(SAeSensorBlock) / 8 + 64, 0);
    ASSERT_EQ(QvAeResource_Init(reinterpret_cast<uint64_t>(m_buffer.data()), m_buffer.size() * 8), 0);
    const uint16_t coeff[3] = {512, 1280, 256};
    std::memcpy(m_config.rgbCoeff, coeff, sizeof coeff);
    for (int s = QvAe::kWide; s <= QvAe::kSuperWide; ++s)
      QvAe::CSceneKeeper::GetInstance()->m_psArea[s]->config = &m_config;
    Metering().targetLevel = 2271;
    Metering().baseTargetLevel = 2271;
    Exposure().zoom = 100;
    M().UpdateParameter();
  }
  void TearDown() override { QvAeResource_Destory(); }

  static QvAe::CState& State() { return *QvAe::CContext::GetInstance()->Current(); }
  static QvAe::CMetering& M() { return State().m_metering; }
  static QvAe::CAlgorithm& A() { return M().m_algorithm; }
  static QvAe::SStateValues& V() { return State().m_values; }
  static SAeEntry& Entry() { return *QvAeResource_GetAeEntry(); }
  static SAeDebugInfo& Dbg() { return *QvAe::CContext::GetInstance()->CurrentDebugInfo(); }
  static SMeteringProperty& Metering() {
    return *QvAe::CParamKeeper::GetInstance()->GetMeteringProperty(QvAe::kCurrent);
  }
  static SExposureProperty& Exposure() {
    return *QvAe::CParamKeeper::GetInstance()->GetExposureProperty(QvAe::kCurrent);
  }
  static SInternalStats& Stats() { return *QvAe::CParamKeeper::GetInstance()->GetInternalStats(); }
  // The patch statistics of the entry's planes, as the dispatcher builds them.
  static void BuildStats() { QvAe::CParamKeeper::GetInstance()->GetAeEntryRtHdrInternal(12, 64, 48); }
  // The current EV and Bv the metering reads: the main set's EV and LV rings.
  static void SetEv(int32_t ev) { State().m_main.evRing.Fill(static_cast<int16_t>(ev)); }
  static void SetBv(int32_t bv) { State().m_main.lvRing.Fill(static_cast<int16_t>(bv)); }
  // Renders a frame of scene s and tells the library its EV.
  static void Frame(fakehost::AeScene& s, int32_t ev) {
    s.Render(&Entry());
    SetEv(ev);
    SetBv(ev);
  }

  std::vector<uint64_t> m_buffer;
  SAeConfigData m_config{};
};
