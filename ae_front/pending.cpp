// Members whose front behaviour comes with the front metering. Each answers
// neutrally until then.
#include "ae_framework.h"

namespace QvAe {

// Pending: front metering (parameter binding of the metering stages); only
// the flash algorithm's records are bound until then.
void CMetering::UpdateParameter() { m_flash.UpdateParameter(); }

}  // namespace QvAe
