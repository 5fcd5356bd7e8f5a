/*
 * Lets an AI soldier feel enemy actors, both through reported touches and through the contacts of
 * its own physics body. Update takes the memory time from the settings, drops touchers that are
 * gone or dead, runs the base ageing and polls the contacts last, so a body still touching ends
 * the update with a fresh record. IsIgnored filters both sources by allegiance and then by the
 * base sensitivity. GetBestKnowledge offers one of the remaining records as the candidate threat.
 */
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch_actor.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_collisionreport.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"

Talmor_Sense_Touch_Actor::Talmor_Sense_Touch_Actor(Talmor_Knowledge_System_Actor* pxKnowledgeSystem)
    : Talmor_Sense_Touch(pxKnowledgeSystem)
{
    // Lifts the base's starting 0, with which every touch would be ignored.
    m_fSensitivity = 1.0f;
}

void Talmor_Sense_Touch_Actor::Update(f32 fSeconds)
{
    // The memory time is a static of the base, so this write reaches every touch sense. Without a
    // knowledge system the last value stands.
    if (m_pxKnowledgeSystem)
        s_fTouchMemoryTime = m_pxKnowledgeSystem->GetSettings().GetTouchMemoryTime();
    for (Vesk_Knowledge* pxRecord : GetTouchRecords())
    {
        const Talmor_ServerEntity_Actor* pxToucher = Talmor_ServerEntity_Actor::FindByGUID(pxRecord->m_uGUID);
        if (!pxToucher || pxToucher->IsDead())
            RemoveTouch(pxRecord);
    }
    Talmor_Sense_Touch::Update(fSeconds);
    CheckContacts();
}

bool Talmor_Sense_Touch_Actor::IsIgnored(u32 uGuid)
{
    const Talmor_ServerEntity_Actor* pxToucher = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    // A turret is judged by the actor operating it; a GUID that leads to no actor either way is
    // ignored.
    if (!pxToucher)
        if (const Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uGuid))
            pxToucher = Talmor_ServerEntity_Actor::FindByGUID(pxTurret->GetOccupierGuid());
    if (!pxToucher)
        return true;
    const Talmor_Knowledge_System_Actor* pxSystem = static_cast<const Talmor_Knowledge_System_Actor*>(m_pxKnowledgeSystem);
    // Without an owner there is no side to compare, and the sensitivity alone decides.
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem ? pxSystem->GetOwnerActor() : nullptr;
    if (pxOwner && pxToucher->GetAllegiance() == pxOwner->GetAllegiance())
        return true;
    return Talmor_Sense_Touch::IsIgnored(uGuid);
}

void Talmor_Sense_Touch_Actor::RefreshTargetingPriority()
{
    for (Vesk_Knowledge* pxRecord : GetTouchRecords())
        pxRecord->m_bMatchesTargetingPriority = m_pxKnowledgeSystem && m_pxKnowledgeSystem->MatchesTargetingPriority(pxRecord->m_uGUID);
}

void Talmor_Sense_Touch_Actor::CheckContacts()
{
    // The bodies the owner's body touched in the last physics update; each one an enemy actor owns is felt.
    const Talmor_Knowledge_System_Actor* pxSystem = static_cast<const Talmor_Knowledge_System_Actor*>(m_pxKnowledgeSystem);
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem ? pxSystem->GetOwnerActor() : nullptr;
    const Kelto_Physics_Object* pxBody = pxOwner ? pxOwner->GetPhysicsObject() : nullptr;
    if (!pxBody)
        return;
    for (const Kelto_Physics_ObjectCollisionReport* pxContact = pxBody->GetFirstContact(); pxContact;
         pxContact = pxContact->m_pxNextReport)
    {
        // Only a contact whose owner is itself an actor goes on; scenery and turret bodies fail
        // this lookup.
        const Talmor_ServerEntity_Actor* pxToucher = Talmor_ServerEntity_Actor::FindByGUID(pxContact->m_uOwnerGuid);
        if (pxToucher && !IsIgnored(pxContact->m_uOwnerGuid))
            AddTouchToKnowledge(pxToucher, pxOwner);
    }
}

void Talmor_Sense_Touch_Actor::AddTouchToKnowledge(const Talmor_ServerEntity_Actor* pxToucher,
                                                   const Talmor_ServerEntity_Actor* pxOwner)
{
    if (!pxToucher || !pxOwner)
    {
        // Only a missing toucher asserts; a missing owner just ends the call.
        KELTO_ASSERTF(pxToucher, "AddTouchToKnowledge() - passed in an invalid Threat ServerActor Ptr.");
        return;
    }
    // Points from the owner to the toucher. Normalise also yields the length: an offset of (3, 0,
    // 4) becomes the direction (0.6, 0, 0.8) and the distance 5.
    Kelto_Vector_3 xDirection = pxToucher->GetPosition() - pxOwner->GetPosition();
    const f32 fDistance = xDirection.Normalise();
    AddOrUpdateTouch(pxToucher->GetGuid(), pxToucher->GetClassification(), 0.0f, pxToucher->GetPosition(), xDirection,
                     Vesk_Knowledge::TOUCH_COLLISION, fDistance);
}

Vesk_Knowledge* Talmor_Sense_Touch_Actor::GetBestKnowledge()
{
    const Talmor_Knowledge_System_Actor* pxSystem = static_cast<const Talmor_Knowledge_System_Actor*>(m_pxKnowledgeSystem);
    const Talmor_ServerEntity_Actor* pxOwner = pxSystem ? pxSystem->GetOwnerActor() : nullptr;
    const Kelto_Vector_3 xOwner = pxOwner ? pxOwner->GetPosition() : m_xPosition;
    Vesk_Knowledge* pxBest = nullptr;
    f32 fBestSquared = 0.0f;
    for (Vesk_Knowledge* pxRecord : GetTouchRecords())
    {
        // Measured to the stored touch position, not to where the toucher is now. Squared lengths
        // order the same as lengths, so no root is needed.
        const f32 fSquared = (pxRecord->m_xPosition - xOwner).MagnitudeSquared();
        // Damage displaces a collision at any distance, and within one kind the nearer wins. From
        // a best collision at 1, damage at 5 takes over with 25 as the new best square; damage at
        // 3 then wins with 9, while a collision at 1 does not. On a tie the earlier record stays.
        const bool bTakes = !pxBest ||
                            (pxRecord->m_uSenseSubType == Vesk_Knowledge::TOUCH_DAMAGE &&
                             pxBest->m_uSenseSubType == Vesk_Knowledge::TOUCH_COLLISION) ||
                            (pxRecord->m_uSenseSubType == pxBest->m_uSenseSubType && fSquared < fBestSquared);
        if (bTakes)
        {
            pxBest = pxRecord;
            fBestSquared = fSquared;
        }
    }
    return pxBest;
}

bool Talmor_Sense_Touch_Actor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERTF(iVersion <= iACTOR_CHUNK_VERSION, "ReadFromChunkStream - unhandled chunk version (%d)", iVersion);
    // The base read comes first in the condition, so it runs even when the actor version is too
    // new and the result will be false.
    return Talmor_Sense_Touch::ReadFromChunkStream(xStream) && iVersion <= iACTOR_CHUNK_VERSION;
}

void Talmor_Sense_Touch_Actor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iACTOR_CHUNK_VERSION;
    Talmor_Sense_Touch::WriteToChunkStream(xStream);
}
