/*
 * Tests trip mines against the trigger's volumes, using what the local player object knows of held
 * and placed mines. The set of triggering types arrives with the creation data, and
 * IsConditionMet, which also serves as the answer to IsOccupied, consults it before looking at a
 * mine.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_volumetrigger.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_volumetrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"

Kelto_HashedList<Talmor_ClientEntity_VolumeTrigger>& Talmor_ClientEntity_VolumeTrigger::GetList()
{
    static Kelto_HashedList<Talmor_ClientEntity_VolumeTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ClientEntity_VolumeTrigger* Talmor_ClientEntity_VolumeTrigger::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Client* Talmor_ClientEntity_VolumeTrigger::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(false, "can only create from create message");
        return nullptr;
    }
    Talmor_ClientEntity_VolumeTrigger* pxTrigger = KELTO_NEW Talmor_ClientEntity_VolumeTrigger(pxMessage->GetFromGuid());
    if (pxTrigger)
        pxTrigger->HandleMessage(pxMessage);
    return pxTrigger;
}

// As a virtual base, Kelto_Entity is initialised by the most derived class and so has to be named
// here. The type mask starts at 0, with which the condition cannot be met.
Talmor_ClientEntity_VolumeTrigger::Talmor_ClientEntity_VolumeTrigger(u32 uGuid)
    : Kelto_Entity(KeltoEntityClass_VolumeTrigger, uGuid),
      Kelto_ClientEntity_VolumeTrigger(KeltoEntityClass_VolumeTrigger, uGuid, true), m_uTriggeringTypes(0)
{
    GetList().AddToList(this, true);
}

Talmor_ClientEntity_VolumeTrigger::~Talmor_ClientEntity_VolumeTrigger() { GetList().RemoveFromList(this); }

bool Talmor_ClientEntity_VolumeTrigger::ReadCreateData(Kelto_Chunk_Stream& xStream)
{
    if (!Kelto_ClientEntity_VolumeTrigger::ReadCreateData(xStream))
        return false;
    // The mask follows the base class's data in the stream, so a failed base read leaves it at 0.
    xStream >> m_uTriggeringTypes;
    return true;
}

bool Talmor_ClientEntity_VolumeTrigger::IsConditionMet()
{
    // Each type is one bit, so a type numbered 2 would be the mask value 4. A trigger without the
    // trip mine bit is not met here, whatever else its mask contains.
    if (!(m_uTriggeringTypes & (1u << Talmor_ServerEntity_VolumeTrigger::TALMOR_TRIGGERINGTYPE_TRIPMINE)))
        return false;
    const Talmor_Trigger_LocalPlayer& rxPlayer = Talmor_Trigger_LocalPlayer::Get();
    Kelto_Vector_3 xHeld;
    // The held mine needs a registered actor, and xHeld is used only after the getter has filled
    // it.
    if (rxPlayer.GetActorGuid() != KELTO_GUID_UNREGISTERED && rxPlayer.GetHeldTripMinePosition(xHeld) &&
        ContainsPoint(xHeld))
        return true;
    // Placed mines are tested even when the player has no actor, so a mine can keep the condition
    // met after its owner's body is gone.
    std::vector<Kelto_Vector_3> axPlaced;
    rxPlayer.GetPlacedTripMinePositions(axPlaced);
    for (const Kelto_Vector_3& xPlaced : axPlaced)
        if (ContainsPoint(xPlaced))
            return true;
    return false;
}
