// The resource manager's state block and the parameter and scene keepers'
// pointers into the bound areas.
#include "ae_framework.h"

namespace QvAe {

// Hands out pointers into the areas bound for each sensor. Nothing is copied, so a write through a
// state, property, entry or statistics pointer changes the shared area itself. An accessor gives
// null when its area or configuration is missing, and callers have to check for that. The entry
// and statistics accessors take no sensor and read the area at kCurrent, while the scene accessors
// go through the configuration of the sensor asked for.
CState* CResourceManager::GetContextInstance(eDualSensor s) const {
  return m_psBlock[s] ? &m_psBlock[s]->state : nullptr;
}

SAeProperty* CParamKeeper::GetAeProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property : nullptr;
}

SExposureProperty* CParamKeeper::GetExposureProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property.exposure : nullptr;
}

SControlProperty* CParamKeeper::GetControlProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property.control : nullptr;
}

SMeteringProperty* CParamKeeper::GetMeteringProperty(eDualSensor s) const {
  return m_psArea[s] ? &m_psArea[s]->property.metering : nullptr;
}

SAeEntry* CParamKeeper::GetAeEntry() const {
  return m_psArea[kCurrent] ? &m_psArea[kCurrent]->entry : nullptr;
}

SInternalStats* CParamKeeper::GetInternalStats() const {
  return m_psArea[kCurrent] ? &m_psArea[kCurrent]->stats : nullptr;
}

const uint16_t* CSceneKeeper::GetRgbCoeff(eDualSensor s) const {
  const SAeConfigData* c = GetConfigfunc(s);
  return c ? c->rgbCoeff : nullptr;
}

const int16_t* CSceneKeeper::GetWBnormalizedTargetDiff_Y(eDualSensor s) const {
  const SAeConfigData* c = GetConfigfunc(s);
  return c ? &c->wbNormalizedTargetDiffY : nullptr;
}

}  // namespace QvAe
