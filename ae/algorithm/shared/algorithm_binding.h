// Records the metering reads, bound by CAlgorithm::UpdateParameter of each
// library (algorithm_binding.cpp) to the current sensor's; the record types
// are the including library's layouts.
#pragma once

namespace QvAe::Algorithm {

extern const SAlgorithmConfig* m_psAlgorithmConfig;
extern const SS16Table* m_psMeteringPatchConfig;  // three tables: 256 entries, ring map, class map
extern SMeteringProperty* m_psMeteringProperty;
extern SControlProperty* m_psControlProperty;
extern SExposureProperty* m_psExposureProperty;
extern SAeDebugInfo* m_psDebugInfo;
extern SInternalStats* m_psInternalStats;
extern CState* m_psState;

}  // namespace QvAe::Algorithm
