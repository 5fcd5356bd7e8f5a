/*
 * Answers the squads' questions about a member by looking up its brain by actor GUID on each call,
 * so no brain pointer is kept between calls. Where the brain or its knowledge system is absent,
 * queries return a neutral value and commands do nothing, which spares callers null checks but
 * hides the difference between "none" and "no brain". Callers that need that difference ask
 * HasBrain or HasKnowledgeSystem first. All calls go through the object Get returns, which is
 * either the one installed with Set or a built-in default.
 */
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"

#include "kelto/independent/core/kelto_timers.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"

// The brain-side answers come from the member's actor brain, the knowledge-side ones from its
// knowledge system.

namespace
{
Talmor_Knowledge_System* FindMemberKnowledge(u32 uActorGuid)
{
    Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    // The cast gives null for a knowledge system of another type as well as for a missing one.
    // HasKnowledgeSystem can therefore be false for a brain that does have some knowledge system.
    return pxBrain ? dynamic_cast<Talmor_Knowledge_System*>(pxBrain->GetKnowledgeSystem()) : nullptr;
}
} // namespace

f32 Talmor_Squad_Services::GetGameTime() { return Kelto_Timers::GetGameTime(); }
f32 Talmor_Squad_Services::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }
u32 Talmor_Squad_Services::GetFrameCount() { return Kelto_Timers::GetFrameNumber(); }

bool Talmor_Squad_Services::HasBrain(u32 uActorGuid) { return Vesk_Project_Brain::FindByOwnerGUID(uActorGuid) != nullptr; }
bool Talmor_Squad_Services::HasKnowledgeSystem(u32 uActorGuid) { return FindMemberKnowledge(uActorGuid) != nullptr; }
bool Talmor_Squad_Services::IsPriorityTarget(u32 uActorGuid, u32 uTargetGuid)
{
    const Talmor_Knowledge_System* pxKnowledge = FindMemberKnowledge(uActorGuid);
    return pxKnowledge && pxKnowledge->MatchesTargetingPriority(uTargetGuid);
}
bool Talmor_Squad_Services::IsIgnoredTarget(u32 uActorGuid, u32 uTargetGuid)
{
    const Talmor_Knowledge_System* pxKnowledge = FindMemberKnowledge(uActorGuid);
    return pxKnowledge && pxKnowledge->IsExcludedByTargetingPriority(uTargetGuid);
}
f32 Talmor_Squad_Services::GetVisionMemoryTime(u32 uActorGuid)
{
    const Talmor_Knowledge_System* pxKnowledge = FindMemberKnowledge(uActorGuid);
    // The fallback of 1e30 seconds means that what was seen is in practice never forgotten.
    // Talmor_SquadTarget::Update checks HasKnowledgeSystem first and falls back on its own default
    // instead.
    return pxKnowledge ? pxKnowledge->GetSettings().GetVisionMemoryTime() : fDEFAULT_VISION_MEMORY_TIME;
}
f32 Talmor_Squad_Services::GetHearingMemoryTime(u32 uActorGuid)
{
    const Talmor_Knowledge_System* pxKnowledge = FindMemberKnowledge(uActorGuid);
    return pxKnowledge ? pxKnowledge->GetSettings().GetHearingMemoryTime() : fDEFAULT_HEARING_MEMORY_TIME;
}
bool Talmor_Squad_Services::FindKnowledge(u32 uActorGuid, u32 uEntityGuid)
{
    const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    // Asks the brain itself, so the answer does not depend on the knowledge system's type.
    // ShareWithMember uses it to choose between refreshing an entry and adding one.
    return pxBrain && pxBrain->FindKnowledge(uEntityGuid) != nullptr;
}
void Talmor_Squad_Services::UpdateKnowledgeFromSquadTarget(u32 uActorGuid, const Talmor_SquadTarget& xTarget)
{
    const Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid);
    // Uses the brain's knowledge system without the cast in FindMemberKnowledge, so other types
    // get the report too. The pointer is to the squad's own record, which EraseTargetAt may free
    // later, so a receiver cannot count on it after the call.
    if (pxBrain && pxBrain->GetKnowledgeSystem())
        pxBrain->GetKnowledgeSystem()->HandleSquadReport(&xTarget);
}
void Talmor_Squad_Services::AddHeardKnowledge(u32 uActorGuid, u32 uEntityGuid, const Kelto_Vector_3& xSensedPoint,
                                              u32 uSoundType, u32 uExtraWord)
{
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid))
        pxBrain->AddHearingKnowledge(uEntityGuid, xSensedPoint, uSoundType, uExtraWord);
}
void Talmor_Squad_Services::AddSeenKnowledge(u32 uActorGuid, u32 uEntityGuid, const Kelto_Vector_3& xSensedPoint,
                                             const Kelto_Vector_3& xEntityPosition)
{
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid))
        pxBrain->AddVisionKnowledge(uEntityGuid, xSensedPoint, xEntityPosition);
}
void Talmor_Squad_Services::SetContentWithRole(u32 uActorGuid)
{
    // This can only switch the state on; nothing in this class switches it off.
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
    // The brain's state is passed on as a bare number, so its values have to keep the numbering of
    // AlertState. An actor without a brain counts as passive.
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
    // The unregistered GUID stands for both no request and no brain, which is why
    // IsTurretRequested and AssignTurretGunner ask HasBrain beforehand.
    return pxBrain ? pxBrain->GetRequestedTurretGuid() : KELTO_GUID_UNREGISTERED;
}
void Talmor_Squad_Services::SetRequestedTurret(u32 uActorGuid, u32 uTurretGuid, bool bForced)
{
    // Without a brain the request is lost without notice. AssignTurretGunner filters such members
    // out before it enters a gunner in the turret's record.
    if (Vesk_Project_Brain* pxBrain = Vesk_Project_Brain::FindByOwnerGUID(uActorGuid))
        pxBrain->RequestTurret(uTurretGuid, bForced);
}

Talmor_Squad_Services& Talmor_Squad_Services::Get()
{
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static Talmor_Squad_Services s_xDefault;
    // The choice is made on each call, so Set takes effect at the next Get. A reference obtained
    // earlier still leads to the previous object.
    return s_pxServices ? *s_pxServices : s_xDefault;
}

// Only the pointer is kept and nothing is deleted here. The caller still owns the object and must
// call Set with null, or with another object, before destroying it.
void Talmor_Squad_Services::Set(Talmor_Squad_Services* pxServices) { s_pxServices = pxServices; }
