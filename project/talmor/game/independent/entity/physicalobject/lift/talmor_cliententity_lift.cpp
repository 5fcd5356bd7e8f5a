/*
 * Builds a client lift from its first update message and keeps the living ones in a list searched
 * by GUID. The constructor enters the lift and the destructor takes it out. Messages go to the
 * engine's lift first and to the game's physical object only if the engine did not handle them.
 */
#include "project/talmor/game/independent/entity/physicalobject/lift/talmor_cliententity_lift.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// A function static is built on first use, so the list exists before the first lift enters it.
Kelto_HashedList<Talmor_ClientEntity_Lift>& List()
{
    static Kelto_HashedList<Talmor_ClientEntity_Lift> s_xList(4);
    return s_xList;
}
} // namespace

// Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so the most derived class
// has to initialise them itself.
Talmor_ClientEntity_Lift::Talmor_ClientEntity_Lift(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Kelto_ClientEntity_Lift(usClassification, false), Talmor_ClientEntity_PhysicalObject(usClassification, false)
{
    List().AddToList(this, true);
}

Talmor_ClientEntity_Lift::~Talmor_ClientEntity_Lift()
{
    // Removes the entry only if the one under this GUID is this very lift, leaving another with
    // the same GUID alone.
    if (List().FindEntity(GetGuid(), false) == this)
        List().RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientEntity_Lift::CreateFromUpdateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTUPDATE, "pxMsg->GetMsgID() == KELTO_MSG_CLIENTUPDATE");
    KELTO_ASSERT(pxMessage->GetEntityClassification() == KeltoEntityClass_Lift,
                 "pxMsg->GetEntityClassification() == KeltoEntityClass_Lift");
    Talmor_ClientEntity_Lift* pxLift = KELTO_NEW Talmor_ClientEntity_Lift(KeltoEntityClass_Lift, true);
    if (!pxLift)
        return nullptr;
    // The message must be handled before the skin is placed, since the transform is read from the
    // lift afterwards.
    pxLift->HandleMessage(pxMessage);
    if (Kelto_PhysicalObject_Skin* pxSkin = pxLift->GetSkin())
        pxSkin->SetTransform(pxLift->Talmor_ClientEntity_PhysicalObject::GetPosition(),
                             pxLift->Talmor_ClientEntity_PhysicalObject::GetOrientation());
    return pxLift;
}

Talmor_ClientEntity_Lift* Talmor_ClientEntity_Lift::FindByGUID(u32 uGuid)
{
    return List().FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ClientEntity_Lift>& Talmor_ClientEntity_Lift::GetList()
{
    return List();
}

bool Talmor_ClientEntity_Lift::HandleMessage(Kelto_Message* pxMessage)
{
    if (Kelto_ClientEntity_Lift::HandleMessage(pxMessage))
        return true;
    return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ClientEntity_Lift::Update()
{
    Kelto_ClientEntity_Lift::Update();
}
