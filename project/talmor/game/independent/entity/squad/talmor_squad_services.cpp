#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

#include "kelto/independent/core/kelto_timers.h"

// Waiting for the game AI: Vesk_Project_Brain and Talmor_Knowledge_System_Actor answer these
// through the services the game AI installs. Until then no member has a brain or knowledge.

f32 Talmor_Squad_Services::GetGameTime() { return Kelto_Timers::GetGameTime(); }
f32 Talmor_Squad_Services::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
u32 Talmor_Squad_Services::GetFrameCount() { return Kelto_Timers::GetFrameNumber(); }

bool Talmor_Squad_Services::HasBrain(u32) { return false; }
bool Talmor_Squad_Services::HasKnowledgeSystem(u32) { return false; }
bool Talmor_Squad_Services::IsPriorityTarget(u32, u32) { return false; }
bool Talmor_Squad_Services::IsIgnoredTarget(u32, u32) { return false; }
f32 Talmor_Squad_Services::GetVisionMemoryTime(u32) { return fDEFAULT_VISION_MEMORY_TIME; }
f32 Talmor_Squad_Services::GetHearingMemoryTime(u32) { return fDEFAULT_HEARING_MEMORY_TIME; }
bool Talmor_Squad_Services::FindKnowledge(u32, u32) { return false; }
void Talmor_Squad_Services::UpdateKnowledgeFromSquadTarget(u32, const Talmor_SquadTarget&) {}
void Talmor_Squad_Services::AddHeardKnowledge(u32, u32, const Kelto_Vector_3&, u32, u32) {}
void Talmor_Squad_Services::AddSeenKnowledge(u32, u32, const Kelto_Vector_3&, const Kelto_Vector_3&) {}
void Talmor_Squad_Services::SetContentWithRole(u32) {}
bool Talmor_Squad_Services::IsInitiallyAlerted(u32) { return false; }
u32 Talmor_Squad_Services::GetAlertState(u32) { return ALERT_PASSIVE; }
u32 Talmor_Squad_Services::GetRescueActorGUID(u32) { return KELTO_GUID_UNREGISTERED; }
void Talmor_Squad_Services::SetRescueActorGUID(u32, u32) {}
u32 Talmor_Squad_Services::GetRequestedTurretGuid(u32) { return KELTO_GUID_UNREGISTERED; }
void Talmor_Squad_Services::SetRequestedTurret(u32, u32, bool) {}

Talmor_Squad_Services& Talmor_Squad_Services::Get()
{
    static Talmor_Squad_Services s_xDefault;
    return s_pxServices ? *s_pxServices : s_xDefault;
}

void Talmor_Squad_Services::Set(Talmor_Squad_Services* pxServices) { s_pxServices = pxServices; }
