#include "kelto/independent/entity/triggers/kelto_debugwaypointtrigger_presentation.h"

namespace
{
Kelto_DebugWaypointTrigger_Presentation* s_pxPresentation = nullptr;
} // namespace

void Kelto_DebugWaypointTrigger_Presentation::Install(Kelto_DebugWaypointTrigger_Presentation* pxPresentation)
{
    s_pxPresentation = pxPresentation;
}

Kelto_DebugWaypointTrigger_Presentation* Kelto_DebugWaypointTrigger_Presentation::Get() { return s_pxPresentation; }
