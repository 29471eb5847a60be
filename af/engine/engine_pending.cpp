// Engine functions whose capability is not built yet: final signatures with
// neutral behaviour (no phase data, nothing to do).
#include "af_internal.h"

// Pending: engine core (AF run start and per-frame stage machine).
void AfInit(_AfLibVariable*) {}
// Pending: engine core (AF run start and per-frame stage machine).
void AfExecute(_AfLibVariable*) {}
// Pending: debug ring and EXIF AF block.
void ResetDebugQueue(int) {}
// Pending: debug ring and EXIF AF block.
void ResetDebugData(int) {}
// Pending: debug ring and EXIF AF block.
void UpdateExifInfo(int, uint32_t) {}
// Pending: lens position model (clamp, host move, object distance, peer hints).
void set_g_lens_position(int, int, int) {}
// Pending: lens position model.
int get_g_main_cam_current_lens_position() { return get_g_lens_position(0, 2); }
// Pending: lens position model (wide-to-tele mapping); 0 asks for the far code.
int GetSubCameraLensPositionByMainCamera(int, int) { return 0; }
// Pending: factory AF.
void FactoryAfInit(FactoryAfVariable*) {}
// Pending: factory AF.
void FactoryAfExecute(FactoryAfVariable*) {}
