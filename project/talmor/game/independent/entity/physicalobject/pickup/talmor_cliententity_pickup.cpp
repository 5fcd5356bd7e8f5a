/*
 * Keeps the client's copy of a pickup: its kind and contents, its collected state and a static
 * body for props. Create builds the entity and hands it the create message, ReadClientCreateData
 * fills the fields from the stream, and PostCreateInitialise does what depends on them. Later
 * updates carry the pickup state and the base record. Gold that the installed test reports as
 * found gets the collected state whatever the server sends. The list and that test are shared by
 * all pickups.
 */
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_cliententity_pickup.h"

#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"

namespace
{
struct ClientPickupStatics
{
    Kelto_HashedList<Talmor_ClientEntity_Pickup> xList{5};
    // While this is null, IsFoundGold answers false for all gold.
    Talmor_ClientEntity_Pickup::GoldFoundTest pfnGoldFound = nullptr;
};

ClientPickupStatics& S()
{
    static ClientPickupStatics s_x;
    return s_x;
}
} // namespace

// A gold index of -1 fails the range test in IsFoundGold, so a pickup without an index never
// counts as found gold. The first two initialisers are for virtual bases, which the most derived
// class must construct.
Talmor_ClientEntity_Pickup::Talmor_ClientEntity_Pickup(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false), Kelto_ClientEntity_PickupObject(usClassification),
      m_uCollectHashA(0), m_uItemBlueprint(0), m_uWeaponBlueprint(0), m_iPickupType(0), m_iValueB(0), m_iValueC(0),
      m_uQuantity(0), m_iGoldIndex(-1), m_bCollectRequested(false), m_bCreatedAtRunTime(false), m_bRemoveAtRest(false),
      m_auExtraHash{0, 0, 0, 0}
{
    S().xList.AddToList(this, true);
}

Talmor_ClientEntity_Pickup::~Talmor_ClientEntity_Pickup()
{
    if (S().xList.FindEntity(GetGuid(), false) == this)
        S().xList.RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientEntity_Pickup::Create(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "pxMsg->GetMsgID() == KELTO_MSG_CLIENTCREATE");
    KELTO_ASSERT(pxMessage->GetEntityClassification() == KeltoEntityClass_PickupObject,
                 "pxMsg->GetEntityClassification() == KeltoEntityClass_PickupObject");
    Talmor_ClientEntity_Pickup* pxPickup = KELTO_NEW Talmor_ClientEntity_Pickup(KeltoEntityClass_PickupObject, true);
    if (!pxPickup)
        return nullptr;
    pxPickup->HandleMessage(pxMessage);
    if (Kelto_PhysicalObject_Skin* pxSkin = pxPickup->GetSkin())
        pxSkin->SetTransform(pxPickup->Talmor_ClientEntity_PhysicalObject::GetPosition(),
                             pxPickup->Talmor_ClientEntity_PhysicalObject::GetOrientation());
    return pxPickup;
}

Talmor_ClientEntity_Pickup* Talmor_ClientEntity_Pickup::FindByGUID(u32 uGuid) { return S().xList.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientEntity_Pickup>& Talmor_ClientEntity_Pickup::GetList() { return S().xList; }

void Talmor_ClientEntity_Pickup::SetGoldFoundTest(GoldFoundTest pfnTest) { S().pfnGoldFound = pfnTest; }

bool Talmor_ClientEntity_Pickup::IsFoundGold() const
{
    // The local player's profile records found gold; the dedicated server has no local player, so the test
    // is installed only where one exists.
    return m_iPickupType == Talmor_ServerEntity_Pickup::TYPE_GOLD && m_iGoldIndex >= 0 && S().pfnGoldFound &&
           S().pfnGoldFound(m_iGoldIndex);
}

bool Talmor_ClientEntity_Pickup::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_PickupClientUpdate xRecord;
        // A payload that fails either check changes no state but still counts as handled.
        if (!CheckPayload(pxMessage, Talmor_PickupClientUpdate::uSIZE, "Pickup update") ||
            !xRecord.Read(static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize()))
            return true;
        u32 uFlags = xRecord.m_uPickupFlags;
        // The server's flags may lack the collected bit for gold this player found earlier.
        // Without the OR, each update would apply them as sent and undo what PostCreateInitialise
        // set.
        if (IsFoundGold())
            uFlags |= STATE_COLLECTED;
        ApplyPickupState(uFlags);
        ApplyClientUpdate(&xRecord.m_xBase, pxMessage->GetTime(), true);
        return true;
    }
    case KELTO_MSG_CLIENTCREATE:
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    default:
    {
        // Both halves see the message, whatever the first one answers.
        const bool bEngine = Kelto_ClientEntity_PickupObject::HandleMessage(pxMessage);
        const bool bGame = Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
        return bEngine || bGame;
    }
    }
}

void Talmor_ClientEntity_Pickup::Update()
{
    Kelto_ClientEntity_PickupObject::Update();
    Talmor_ClientEntity_PhysicalObject::Update();
}

void Talmor_ClientEntity_Pickup::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Kelto_ClientEntity_PickupObject::ApplyBlueprint(pxBlueprint);
}

bool Talmor_ClientEntity_Pickup::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    // The pickup state stands before the base data, so it has a reader of its own, and a second
    // reader goes on where the base class stops. If the state can't be read, nothing is applied,
    // rather than the initial 0.
    Talmor_CreateDataReader xState(xStream);
    u32 uState = 0;
    xState >> uState;
    if (xState.IsOk())
        ApplyPickupState(uState);
    AddCreateBytesWanted(xState.GetWanted());
    const bool bResult = Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(xStream, fTime);
    Talmor_CreateDataReader xReader(xStream);
    xReader >> m_uCollectHashA >> m_uItemBlueprint >> m_uWeaponBlueprint >> m_iPickupType >> m_iValueB >> m_iValueC >>
        m_uQuantity >> m_iGoldIndex;
    for (u32& u : m_auExtraHash)
        xReader >> u;
    xReader >> m_bCreatedAtRunTime >> m_bRemoveAtRest;
    AddCreateBytesWanted(xReader.GetWanted());
    return bResult;
}

void Talmor_ClientEntity_Pickup::PostCreateInitialise()
{
    // On a machine that isn't the server, a static prop without a body gets one here. If Create
    // fails, the pickup carries on without it.
    if (m_iPickupType == Talmor_ServerEntity_Pickup::TYPE_STATIC_PROP && !Kelto_Network::IsServer() && !GetPhysicsObject())
    {
        if (Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_STATIC))
        {
            SetPhysicsObject(pxBody);
            pxBody->SetOwnerGuid(GetGuid());
            SetTransform(Kelto_ClientEntity_PhysicalObject::GetPosition(), Kelto_ClientEntity_PhysicalObject::GetOrientation());
            TakeSkinCollisionProxy(*pxBody);
        }
    }
    // This covers a body attached earlier as well as the one just made.
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        if (pxBody->GetType() == KELTO_PHYSICS_OBJECT_STATIC)
            SetInterpolator(nullptr);
    // The create data holds the state before the type and the gold index, so found gold can't be
    // recognised while that state is being applied. The test is made here, once both are known.
    if (IsFoundGold())
        ApplyPickupState(GetPickupState() | STATE_COLLECTED);
    Kelto_ClientEntity_PickupObject::PostCreateInitialise();
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
}

bool Talmor_ClientEntity_Pickup::IsEntryEnabled(u32 uIndex)
{
    // A non-zero quantity enables every entry without asking the blueprint.
    if (m_uQuantity != 0)
        return true;
    char szNumber[16];
    // Entry names count from 01: index 0 gives "01", index 9 gives "10" and index 99 gives "100".
    // The name is hashed from uENTRY_SEED to get the blueprint key. Without a blueprint the entry
    // is enabled, and true is also the default passed to the lookup.
    std::snprintf(szNumber, sizeof(szNumber), "%02u", uIndex + 1);
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueBool(Kelto_GetHashID_FromSeed(uENTRY_SEED, szNumber), true) : true;
}
