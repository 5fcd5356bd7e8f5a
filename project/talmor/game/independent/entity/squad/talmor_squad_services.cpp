#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

#include "kelto/independent/core/kelto_timers.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

// The brain-side answers come from the member's actor brain. Waiting for the game's knowledge
// system: Talmor_Knowledge_System_Actor::FindKnowledge() answers the knowledge-side ones; until
// then no member has knowledge.

f32 Talmor_Squad_Services::GetGameTime() { return Kelto_Timers::GetGameTime(); }
f32 Talmor_Squad_Services::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
u32 Talmor_Squad_Services::GetFrameCount() { return Kelto_Timers::GetFrameNumber(); }

bool Talmor_Squad_Services::HasBrain(u32 uActorGuid) { return Vesk_Project_Brain::FindByOwnerGUID(uActorGuid) != nullptr; }
bool Talmor_Squad_Services::HasKnowledgeSystem(u32) { return false; }
bool Talmor_Squad_Services::IsPriorityTarget(u32, u32) { return false; }
bool Talmor_Squad_Services::IsIgnoredTarget(u32, u32) { return false; }
f32 Talmor_Squad_Services::GetVisionMemoryTime(u32) { return fDEFAULT_VISION_MEMORY_TIME; }
f32 Talmor_Squad_Services::GetHearingMemoryTime(u32) { return fDEFAULT_HEARING_MEMORY_TIME; }
bool Talmor_Squad_Services::FindKnowledge(u32, u32) { return false; }
void Talmor_Squad_Services::UpdateKnowledgeFromSquadTarget(u32, const Talmor_SquadTarget&) {}
void Talmor_Squad_Services::AddHeardKnowledge(u32, u32, const Kelto_Vector_3&, u32, u32) {}
void Talmor_Squad_Services::AddSeenKnowledge(u32, u32, const Kelto_Vector_3&, const Kelto_Vector_3&) {}
void Talmor_Squad_Services::SetContentWithRole(u32 uActorGuid)
{
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid))
        pxBrain->SetContentWithRole(true);
}
bool Talmor_Squad_Services::IsInitiallyAlerted(u32 uActorGuid)
{
    const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    return pxBrain && pxBrain->IsInitiallyAlerted();
}
u32 Talmor_Squad_Services::GetAlertState(u32 uActorGuid)
{
    const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    return pxBrain ? static_cast<u32>(pxBrain->GetAlertState()) : ALERT_PASSIVE;
}
u32 Talmor_Squad_Services::GetRescueActorGUID(u32 uActorGuid)
{
    const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    return pxBrain ? pxBrain->GetRescueActorGUID() : KELTO_GUID_UNREGISTERED;
}
void Talmor_Squad_Services::SetRescueActorGUID(u32 uActorGuid, u32 uRescueeGuid)
{
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid))
        pxBrain->SetRescueActorGUID(uRescueeGuid);
}
u32 Talmor_Squad_Services::GetRequestedTurretGuid(u32 uActorGuid)
{
    const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    return pxBrain ? pxBrain->GetRequestedTurretGuid() : KELTO_GUID_UNREGISTERED;
}
void Talmor_Squad_Services::SetRequestedTurret(u32 uActorGuid, u32 uTurretGuid, bool bForced)
{
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid))
        pxBrain->RequestTurret(uTurretGuid, bForced);
}

Talmor_Squad_Services& Talmor_Squad_Services::Get()
{
    static Talmor_Squad_Services s_xDefault;
    return s_pxServices ? *s_pxServices : s_xDefault;
}

void Talmor_Squad_Services::Set(Talmor_Squad_Services* pxServices) { s_pxServices = pxServices; }
