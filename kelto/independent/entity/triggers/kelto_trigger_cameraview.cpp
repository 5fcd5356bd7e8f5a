/*
 * Holds the one installed view in a file-local pointer, null until Install sets it.
 */
#include "kelto/independent/entity/triggers/kelto_trigger_cameraview.h"

namespace
{
Kelto_Trigger_CameraView* s_pxView = nullptr;
} // namespace

void Kelto_Trigger_CameraView::Install(Kelto_Trigger_CameraView* pxView) { s_pxView = pxView; }

Kelto_Trigger_CameraView* Kelto_Trigger_CameraView::Get() { return s_pxView; }
