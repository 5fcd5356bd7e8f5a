/*
 * Keeps the client's copy of a physics object in step with the server. A create message builds the
 * entity and fills it through HandleMessage; later records go through ApplyPhysicsObjectUpdate,
 * which moves the entity, takes an externally controlled body along and refreshes the three ignore
 * flags. The constructor enters each entity in one hashed list, where FindByGUID looks it up. The
 * entity owns its body and destroys it in its destructor.
 */
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_msg_physicsobject.h"

namespace
{
Kelto_HashedList<Talmor_ClientEntity_PhysicsObject>& List()
{
    static Kelto_HashedList<Talmor_ClientEntity_PhysicsObject> s_xList(5);
    return s_xList;
}
} // namespace

// Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so this most derived class
// has to construct them itself. The flag defaults are those of the server entity and hold until
// create data or an update replaces them.
Talmor_ClientEntity_PhysicsObject::Talmor_ClientEntity_PhysicsObject(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false), Kelto_ClientEntity_PhysicsObject(usClassification),
      m_bIgnoreForMoves(false), m_bIgnoreForCover(false), m_bIgnoreForProne(true)
{
    List().AddToList(this, true);
}

Talmor_ClientEntity_PhysicsObject::~Talmor_ClientEntity_PhysicsObject()
{
    // The pointer is cleared after the body is destroyed, so that the base destructors, which run
    // next, don't find a dangling one.
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        Kelto_Physics_Object::Destroy(pxBody);
        SetPhysicsObject(nullptr);
    }
    // The list may hold another entity under this GUID, or none; the identity test limits the
    // removal to this entity's own entry.
    if (List().FindEntity(GetGuid(), false) == this)
        List().RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientEntity_PhysicsObject::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "pxMsg->GetMsgID() == KELTO_MSG_CLIENTCREATE");
    KELTO_ASSERT(pxMessage->GetEntityClassification() == KeltoEntityClass_PhysicsObject,
                 "pxMsg->GetEntityClassification() == KeltoEntityClass_PhysicsObject");
    Talmor_ClientEntity_PhysicsObject* pxObject =
        KELTO_NEW Talmor_ClientEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, true);
    if (!pxObject)
        return nullptr;
    pxObject->HandleMessage(pxMessage);
    if (Kelto_PhysicalObject_Skin* pxSkin = pxObject->GetSkin())
        pxSkin->SetTransform(pxObject->Talmor_ClientEntity_PhysicalObject::GetPosition(),
                             pxObject->Talmor_ClientEntity_PhysicalObject::GetOrientation());
    return pxObject;
}

Talmor_ClientEntity_PhysicsObject* Talmor_ClientEntity_PhysicsObject::FindByGUID(u32 uGuid)
{
    return List().FindEntity(uGuid, true);
}

bool Talmor_ClientEntity_PhysicsObject::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
        // A payload that fails the check is dropped but still counts as handled, hence true in
        // both cases. Copying into a local record avoids reading the buffer through a struct
        // pointer it may not be aligned for.
        if (CheckPayload(pxMessage, Talmor_Msg_PhysicsObject_ClientUpdate::uSIZE, "Physics object update"))
        {
            Talmor_Msg_PhysicsObject_ClientUpdate xRecord;
            std::memcpy(&xRecord, pxMessage->GetConstData(), sizeof(xRecord));
            ApplyPhysicsObjectUpdate(xRecord, pxMessage->GetTime());
        }
        return true;
    case KELTO_MSG_CLIENTCREATE:
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    default:
        // The engine's physics object takes nothing but the update handled above.
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

void Talmor_ClientEntity_PhysicsObject::ApplyPhysicsObjectUpdate(const Talmor_Msg_PhysicsObject_ClientUpdate& xRecord,
                                                                 f32 fTime)
{
    // The base record goes first, because the body below is placed from the position it leaves in
    // the entity. A static body isn't moved here.
    ApplyClientUpdate(&xRecord.m_xBase, fTime, true);
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (pxBody && pxBody->GetType() == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
    {
        pxBody->SetPosition(Kelto_ClientEntity_PhysicalObject::GetPosition());
        pxBody->SetOrientation(Kelto_ClientEntity_PhysicalObject::GetOrientation(), false);
    }
    m_bIgnoreForMoves = xRecord.m_bIgnoreForMoves != 0;
    m_bIgnoreForCover = xRecord.m_bIgnoreForCover != 0;
    m_bIgnoreForProne = xRecord.m_bIgnoreForProne != 0;
}

// Reads in the order in which the server entity's WriteClientCreateData writes: base data, one
// proxy byte, three flags. A field added on one side alone shifts everything after it.
bool Talmor_ClientEntity_PhysicsObject::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    const bool bResult = Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(xStream, fTime);
    Talmor_CreateDataReader xReader(xStream);
    u8 ucProxy = 0;
    xReader >> ucProxy;
    // The proxy byte is read even without a body to take it, since the flags follow it in the
    // stream. A failed read leaves the body's proxy alone.
    if (xReader.IsOk())
        if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
            pxBody->SetCollisionProxy(ucProxy);
    xReader >> m_bIgnoreForMoves >> m_bIgnoreForCover >> m_bIgnoreForProne;
    AddCreateBytesWanted(xReader.GetWanted());
    return bResult;
}

// Flags of 0x2 ask for a static body, with or without a movement system. Flags of 0 ask for an
// externally controlled one, which needs a movement system. Flags of 0x6 ask for a static one but
// create nothing, because 0x4 is set. Every path returns true, even when Create fails, so callers
// must test GetPhysicsObject to learn whether a body exists.
bool Talmor_ClientEntity_PhysicsObject::SetupPhysics(u32 uPhysicalObjectFlags)
{
    if (Talmor_Settings::IsSinglePlayer() || Kelto_Network::IsServer())
        return true;
    const u32 uRequiredType = (uPhysicalObjectFlags & 0x2) ? KELTO_PHYSICS_OBJECT_STATIC : KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
    if (uRequiredType == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL && !HasMovementSystem())
        return true;
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        KELTO_ASSERT(pxBody->GetType() == uRequiredType, "m_pxDynamicObject->GetType() == eReqdType");
        return true;
    }
    if (uPhysicalObjectFlags & (0x4 | 0x10))
        return true;
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(uRequiredType);
    if (!pxBody)
        return true;
    SetPhysicsObject(pxBody);
    SetTransform(Kelto_ClientEntity_PhysicalObject::GetPosition(), Kelto_ClientEntity_PhysicalObject::GetOrientation());
    pxBody->SetOwnerGuid(GetGuid());
    TakeSkinCollisionProxy(*pxBody);
    return true;
}

void Talmor_ClientEntity_PhysicsObject::PostCreateInitialise()
{
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // A static body doesn't move, so there is nothing to interpolate.
    if (pxBody && pxBody->GetType() == KELTO_PHYSICS_OBJECT_STATIC)
        SetInterpolator(nullptr);
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
}

void Talmor_ClientEntity_PhysicsObject::Update()
{
    Kelto_ClientEntity_PhysicsObject::Update();
    Talmor_ClientEntity_PhysicalObject::Update();
}

void Talmor_ClientEntity_PhysicsObject::OnDeath()
{
    Kelto_ClientEntity_PhysicsObject::OnDeath();
    MarkForDestruction();
}
