/*
 * Serves pickups on the server: it builds them from a blueprint or a saved chunk, sends their
 * state to clients and clears away dropped ones. Every pickup joins one shared list in its
 * constructor, and those made by Create without removal at rest also join a second list that is
 * held near uMAX_DROPPED entries. Create depends on its order: the blueprint is applied first,
 * then the quantity and flags are set, then PostLoadInitialise prepares the body, and the create
 * message goes out last. Chunk data, create data and the client update each have a fixed field
 * order that their readers must match.
 */
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

namespace
{
// xPickups holds each living pickup, while xDropped holds just the run-time ones that count
// towards the cap. A dropped pickup is therefore in both lists and has to leave both when it is
// destroyed.
struct PickupStatics
{
    Kelto_HashedList<Talmor_ServerEntity_Pickup> xPickups{5};
    Kelto_HashedList<Talmor_ServerEntity_Pickup> xDropped{5};
};

PickupStatics& S()
{
    // A function-local static is built on the first call, so the lists exist for whichever caller
    // comes first, whatever the order in which other static objects are initialised.
    static PickupStatics s_x;
    return s_x;
}

const u32 s_auEXTRA_HASH_KEYS[4] = {0x0AA2EC13, 0x98322A24, 0xB53A9ACE, 0x7965491A};

} // namespace

// ---------------------------------------------------------------------------
// The client-update record

void Talmor_PickupClientUpdate::Fill(Talmor_PickupClientUpdate& rxRecord, const Talmor_ServerEntity_Pickup& xPickup)
{
    // Zeroing first gives any byte that the two assignments below do not write a known value.
    std::memset(&rxRecord, 0, sizeof(rxRecord));
    rxRecord.m_xBase.SetFromObject(xPickup);
    rxRecord.m_uPickupFlags = xPickup.GetPickupFlags();
}

// Writes each field little-endian at a fixed offset, so the bytes do not depend on the struct's
// padding or the machine's byte order. The caller must supply at least uSIZE bytes, as no length
// is checked here. The last field starts at 60 and takes 4 bytes, which gives the 64 of uSIZE. An
// offset changed here must change in Read too, and for the flags in RegisterNetMsg.
void Talmor_PickupClientUpdate::Serialise(u8* pucOut) const
{
    const Talmor_Msg_PhysicalObject_ClientUpdate& b = m_xBase;
    Kelto_Endian_StoreLE32(pucOut, b.m_uTalmorPhysicalObjectFlags);
    Kelto_Endian_StoreLEF32(pucOut + 4, b.m_xOrientation.x);
    Kelto_Endian_StoreLEF32(pucOut + 8, b.m_xOrientation.y);
    Kelto_Endian_StoreLEF32(pucOut + 12, b.m_xOrientation.z);
    Kelto_Endian_StoreLEF32(pucOut + 16, b.m_xOrientation.w);
    Kelto_Endian_StoreLEF32(pucOut + 20, b.m_xPosition.x);
    Kelto_Endian_StoreLEF32(pucOut + 24, b.m_xPosition.y);
    Kelto_Endian_StoreLEF32(pucOut + 28, b.m_xPosition.z);
    Kelto_Endian_StoreLEF32(pucOut + 32, b.m_fHealth);
    Kelto_Endian_StoreLE32(pucOut + 36, b.m_uShapeFileID);
    Kelto_Endian_StoreLE32(pucOut + 40, b.m_uAnimID);
    Kelto_Endian_StoreLE32(pucOut + 44, b.m_uPhysicalObjectFlags);
    Kelto_Endian_StoreLE32(pucOut + 48, b.m_uParentGuid);
    Kelto_Endian_StoreLE32(pucOut + 52, b.m_uParentMarkerHashID);
    Kelto_Endian_StoreLE32(pucOut + 56, b.m_uBlueprintHashID);
    Kelto_Endian_StoreLE32(pucOut + 60, m_uPickupFlags);
}

bool Talmor_PickupClientUpdate::Read(const u8* pucData, u32 uSize)
{
    // The size is tested before anything is stored, so a refused buffer leaves the record as it
    // was. A longer buffer is accepted and its extra bytes are ignored.
    if (!pucData || uSize < uSIZE)
        return false;
    Talmor_Msg_PhysicalObject_ClientUpdate& b = m_xBase;
    b.m_uTalmorPhysicalObjectFlags = Kelto_Endian_LoadLE32(pucData);
    b.m_xOrientation = Kelto_Quat(Kelto_Endian_LoadLEF32(pucData + 4), Kelto_Endian_LoadLEF32(pucData + 8), Kelto_Endian_LoadLEF32(pucData + 12), Kelto_Endian_LoadLEF32(pucData + 16));
    b.m_xPosition = Kelto_Vector_3(Kelto_Endian_LoadLEF32(pucData + 20), Kelto_Endian_LoadLEF32(pucData + 24), Kelto_Endian_LoadLEF32(pucData + 28));
    b.m_fHealth = Kelto_Endian_LoadLEF32(pucData + 32);
    b.m_uShapeFileID = Kelto_Endian_LoadLE32(pucData + 36);
    b.m_uAnimID = Kelto_Endian_LoadLE32(pucData + 40);
    b.m_uPhysicalObjectFlags = Kelto_Endian_LoadLE32(pucData + 44);
    b.m_uParentGuid = Kelto_Endian_LoadLE32(pucData + 48);
    b.m_uParentMarkerHashID = Kelto_Endian_LoadLE32(pucData + 52);
    b.m_uBlueprintHashID = Kelto_Endian_LoadLE32(pucData + 56);
    m_uPickupFlags = Kelto_Endian_LoadLE32(pucData + 60);
    return true;
}

bool Talmor_PickupClientUpdate::RegisterNetMsg(u16 usMessageID, u16 usClassification)
{
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    // A second registration of the same pair asserts and leaves the first one in place.
    if (Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification))
    {
        KELTO_ASSERT(false, "!Kelto_NetMsg::FindNetMsgObject( usMsgID, usEntityClassification ) - already exists");
        return false;
    }
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    pxNetMsg->BeginRegistration(usMessageID, usClassification, ucNUM_FIELDS, uSIZE);
    // The base record registers its own fields and the one below adds the pickup flags, which
    // together must come to the ucNUM_FIELDS announced above. The flags are described as 32 bits
    // at offset 60, the place where Serialise puts them.
    Talmor_Msg_PhysicalObject_ClientUpdate::RegisterFields(*pxNetMsg);
    pxNetMsg->RegisterField_uint_bits("m_xKeltoPickupData.m_uPickupFlags", Kelto_FieldType_uint_bits, 60, 32, 2, 1,
                                      Kelto_Threshold_AnyChange);
    pxNetMsg->EndRegistration();
    return true;
}

// ---------------------------------------------------------------------------
// The pickup

Talmor_ServerEntity_Pickup::Talmor_ServerEntity_Pickup(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Kelto_ServerEntity_PickupObject(usClassification, uGuid, false), m_uCollectHashA(0), m_uItemBlueprint(0),
      m_uWeaponBlueprint(0), m_iPickupType(0), m_iValueB(0), m_iValueC(0), m_uQuantity(0), m_iGoldIndex(-1),
      m_auExtraHash{0, 0, 0, 0}, m_fCreationTime(0.0f), m_bRemoveAtRest(false), m_bCreatedAtRunTime(false)
{
    // Listed from construction on, so FindByGUID and GetList can reach a pickup before its
    // blueprint or chunk data has been applied. Until then its numbers are 0 and its gold index is
    // -1.
    S().xPickups.AddToList(this, true);
}

Talmor_ServerEntity_Pickup::~Talmor_ServerEntity_Pickup()
{
    // The comparison with this matters: the entry found under the GUID may be missing or belong to
    // another object, and then nothing is removed. A pickup that never counted as dropped passes
    // the second test the same way.
    if (S().xPickups.FindEntity(GetGuid(), false) == this)
        S().xPickups.RemoveFromList(this);
    if (S().xDropped.FindEntity(GetGuid(), false) == this)
        S().xDropped.RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_Pickup::CreateFromGUID(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_Pickup(KeltoEntityClass_PickupObject, uGuid, true);
}

Talmor_ServerEntity_Pickup* Talmor_ServerEntity_Pickup::FindByGUID(u32 uGuid) { return S().xPickups.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ServerEntity_Pickup>& Talmor_ServerEntity_Pickup::GetList() { return S().xPickups; }

Kelto_HashedList<Talmor_ServerEntity_Pickup>& Talmor_ServerEntity_Pickup::GetDroppedList() { return S().xDropped; }

// Scores each dropped pickup by age times distance to the nearest player's actor and destroys the
// highest. One that is 10 seconds old and 50 units away scores 500 and goes before one that is 100
// seconds old and 4 units away, which scores 400.
void Talmor_ServerEntity_Pickup::RemoveLeastWantedDropped()
{
    const f32 fNow = Kelto_Timers::GetGameTime();
    Talmor_ServerEntity_Pickup* pxWorst = nullptr;
    f32 fWorstScore = 0.0f;
    for (Kelto_HashedList_It<Talmor_ServerEntity_Pickup> it(&S().xDropped, true); !it.IsFinished(); it.Next())
    {
        Talmor_ServerEntity_Pickup* pxPickup = it.GetCurrent();
        // A collected pickup waiting to respawn or to go is not lying around.
        if (pxPickup->IsPickedUp() || pxPickup->IsDestroyPending())
            continue;
        const Kelto_Vector_3 xPosition = pxPickup->GetPosition();
        // Starting at the maximum caps the distance, so beyond 200 units age alone decides. The
        // same holds when no player has an actor: every candidate gets 200 and the oldest has the
        // highest score.
        f32 fNearest = fMAX_PLAYER_DISTANCE;
        for (Talmor_ServerEntity_PlayerInfo_It itPlayer(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
             !itPlayer.IsFinished(); itPlayer.Next())
        {
            Kelto_ServerEntity_PhysicalObject* pxActor =
                Kelto_ServerEntity_PhysicalObject::FindByGUID(itPlayer.GetCurrent()->GetPuppetGUID());
            if (!pxActor)
                continue;
            const f32 fDistance = (pxActor->GetPosition() - xPosition).Magnitude();
            if (fDistance < fNearest)
                fNearest = fDistance;
        }
        const f32 fScore = (fNow - pxPickup->m_fCreationTime) * fNearest;
        // The strict test against a start of 0 means that a pickup of age 0, or one exactly at an
        // actor's position, is not chosen. If nothing scores above 0, nothing is destroyed.
        if (fScore > fWorstScore)
        {
            fWorstScore = fScore;
            pxWorst = pxPickup;
        }
    }
    // Destroying waits until the loop has ended, so the list is not changed while the iterator
    // walks it.
    if (pxWorst)
        pxWorst->Destroy();
}

Talmor_ServerEntity_Pickup* Talmor_ServerEntity_Pickup::Create(u32 uGuid, const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation,
                                                               const Kelto_Vector_3& xVelocity,
                                                               const Kelto_Vector_3& xSpin, u32 uBlueprintHash,
                                                               s32 iQuantity, bool bRemoveAtRest, bool bKeepBodyEnabled)
{
    Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uBlueprintHash);
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "unable to find pickup BP 0x%08x", uBlueprintHash);
        return nullptr;
    }
    // Room is made before the new pickup exists, so it cannot be picked as the one to go. Pickups
    // that are removed at rest never enter the dropped list and so skip the cap.
    if (!bRemoveAtRest && S().xDropped.GetNumEntries() >= uMAX_DROPPED)
        RemoveLeastWantedDropped();

    Talmor_ServerEntity_Pickup* pxPickup = KELTO_NEW Talmor_ServerEntity_Pickup(KeltoEntityClass_PickupObject, uGuid, true);
    if (!pxPickup)
        return nullptr;
    pxPickup->SetBlueprintHash(uBlueprintHash);
    pxPickup->AddToPeriodicClientUpdateList(false);
    pxPickup->SetPosition(xPosition);
    pxPickup->SetOrientation(xOrientation);
    // This has to come before the quantity is chosen, because ApplyBlueprint overwrites
    // m_uQuantity with the blueprint's own value.
    pxPickup->ApplyBlueprint(pxBlueprint);
    // Zero is a real quantity and is kept; just negative values ask for a draw. A blueprint
    // without a range gets 1 for both ends and so yields 1.
    if (iQuantity >= 0)
        pxPickup->m_uQuantity = static_cast<u32>(iQuantity);
    else
    {
        const u32 uMin = pxBlueprint->GetBlueprintValueUInt(uQUANTITY_MIN, 1);
        const u32 uMax = pxBlueprint->GetBlueprintValueUInt(uQUANTITY_MAX, 1);
        // A range the draw cannot take (reversed, or beyond the generator's ints) gives its minimum.
        if (uMax >= uMin && uMax <= 0x7FFFFFFFu)
            pxPickup->m_uQuantity = static_cast<u32>(Kelto_Random::GetInt(static_cast<int>(uMin), static_cast<int>(uMax)));
        else
            pxPickup->m_uQuantity = uMin;
    }
    pxPickup->m_bRemoveAtRest = bRemoveAtRest;
    pxPickup->m_bCreatedAtRunTime = true;
    // Prepares the body according to the pickup type and stamps the creation time, from which the
    // age in RemoveLeastWantedDropped is counted.
    pxPickup->PostLoadInitialise();
    if (Kelto_Physics_Object* pxBody = pxPickup->GetPhysicsObject())
    {
        pxBody->SetLinearVelocity(xVelocity);
        pxBody->SetAngularVelocity(xSpin);
        // Disabled after the velocities are set. Update skips a disabled body, so its rest
        // handling does not apply while the body stays that way.
        if (!bKeepBodyEnabled)
            pxBody->SetDisabled(true);
    }
    // Sent once quantity and flags are final, since WriteClientCreateData includes them.
    pxPickup->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    if (!bRemoveAtRest)
        S().xDropped.AddToList(pxPickup, true);
    return pxPickup;
}

void Talmor_ServerEntity_Pickup::PostLoadInitialise()
{
    Kelto_ServerEntity_PhysicalObject::PostLoadInitialise();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        // A static prop gets a static body, which Update then leaves alone. The other types can
        // move, and the OR below adds their polygon flag without losing those already set.
        if (m_iPickupType == TYPE_STATIC_PROP)
        {
            pxBody->SetType(KELTO_PHYSICS_OBJECT_STATIC);
            pxBody->SetExcludedFromBroadphaseB(false);
            pxBody->SetExcludedFromBroadphaseC(false);
        }
        else
        {
            pxBody->SetEnvironmentCollisionEffects(true);
            pxBody->SetPolygonFlagsToIgnore(static_cast<u16>(pxBody->GetPolygonFlagsToIgnore() | 0x200));
            SetFlags(GetFlags() | FLAG_NO_LINE_OF_SIGHT_2);
        }
    }
    m_fCreationTime = Kelto_Timers::GetGameTime();
}

bool Talmor_ServerEntity_Pickup::HandleMessage(Kelto_Message* pxMessage)
{
    // The game's handler has first refusal; the engine pickup sees just the messages it does not
    // take.
    if (Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage))
        return true;
    return Kelto_ServerEntity_PickupObject::HandleMessage(pxMessage);
}

void Talmor_ServerEntity_Pickup::Update()
{
    Kelto_ServerEntity_PickupObject::Update();
    Talmor_ServerEntity_PhysicalObject::Update();
    // Either base update may have marked the pickup for destruction, so this test has to follow
    // both.
    if (IsMarkedForDestruction())
        return;
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // Past this point the body is movable, enabled and asleep, which means it has come to rest.
    // Disabling it below also makes later updates return here, so the rest step runs once unless
    // something enables the body again.
    if (!pxBody || pxBody->GetType() == KELTO_PHYSICS_OBJECT_STATIC || pxBody->IsDisabled() || !pxBody->IsAsleep())
        return;
    if (m_bRemoveAtRest)
        Destroy();
    else
        pxBody->SetDisabled(true);
}

void Talmor_ServerEntity_Pickup::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Kelto_ServerEntity_PickupObject::ApplyBlueprint(pxBlueprint);
    Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    // Both bases still receive a null blueprint, but the fields of this class keep their values.
    if (!pxBlueprint)
        return;
    m_uCollectHashA = pxBlueprint->GetBlueprintValueHash(0xA2AC3708, 0);
    m_uItemBlueprint = pxBlueprint->GetBlueprintValueHash(0x86DFF4E0, 0);
    m_uWeaponBlueprint = pxBlueprint->GetBlueprintValueHash(0x9AB887F7, 0);
    m_iPickupType = pxBlueprint->GetBlueprintValueInt(0xC689FBB6, 0);
    m_iValueB = pxBlueprint->GetBlueprintValueInt(0x51DDE356, 0);
    m_iValueC = pxBlueprint->GetBlueprintValueInt(0x463E48CD, 0);
    m_uQuantity = pxBlueprint->GetBlueprintValueUInt(0xB368648B, 0);
    for (u32 u = 0; u < 4; ++u)
        m_auExtraHash[u] = pxBlueprint->GetBlueprintValueHash(s_auEXTRA_HASH_KEYS[u], 0);
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        const f32 fMass = pxBlueprint->GetBlueprintValueFloat(uMASS, 30.0f);
        // The body stores the inverse: a mass of 20 gives 0.05. A mass of zero or less gives 0
        // instead of a division by zero, which in rigid-body terms means forces cannot move it.
        pxBody->SetInverseMass(fMass > 0.0f ? 1.0f / fMass : 0.0f);
    }
}

void Talmor_ServerEntity_Pickup::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Data newer than this code knows is not interpreted: the bases and the fields below stay as
    // they were.
    if (uVersion > uCHUNK_VERSION)
        return;
    Kelto_ServerEntity_PickupObject::ReadFromChunkStream(xStream);
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    xStream >> m_uCollectHashA >> m_uItemBlueprint >> m_uWeaponBlueprint >> m_iPickupType >> m_iValueB >> m_iValueC >>
        m_uQuantity;
    // The tests follow the order of the fields in the stream, not the order of versions. A version
    // 2 chunk, for instance, goes straight from the quantity to the creation time and then the
    // hashes, and the gold index keeps its earlier value.
    if (uVersion >= 3)
        xStream >> m_iGoldIndex;
    if (uVersion >= 2)
        xStream >> m_fCreationTime;
    if (uVersion >= 1)
        xStream >> m_auExtraHash[0] >> m_auExtraHash[1];
}

void Talmor_ServerEntity_Pickup::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Always writes the current version with all its fields. A new field needs a higher
    // uCHUNK_VERSION, a version test in ReadFromChunkStream and the same place in both functions.
    xStream << uCHUNK_VERSION;
    Kelto_ServerEntity_PickupObject::WriteToChunkStream(xStream);
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    xStream << m_uCollectHashA << m_uItemBlueprint << m_uWeaponBlueprint << m_iPickupType << m_iValueB << m_iValueC
            << m_uQuantity << m_iGoldIndex << m_fCreationTime << m_auExtraHash[0] << m_auExtraHash[1];
}

void Talmor_ServerEntity_Pickup::SendClientUpdate()
{
    Talmor_PickupClientUpdate xRecord;
    Talmor_PickupClientUpdate::Fill(xRecord, *this);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_PickupClientUpdate::uSIZE, GetClassification());
    // Without a message this update is simply dropped; the next call fills a fresh record from the
    // current state.
    if (!pxMessage)
        return;
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Talmor_ServerEntity_Pickup::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    // No version goes into this data, so the client has to read the values in exactly this order:
    // pickup state, physical object, description, four hashes and two flags.
    WritePickupState(xStream);
    Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(xStream);
    xStream << m_uCollectHashA << m_uItemBlueprint << m_uWeaponBlueprint << m_iPickupType << m_iValueB << m_iValueC
            << m_uQuantity << m_iGoldIndex;
    for (u32 u = 0; u < 4; ++u)
        xStream << m_auExtraHash[u];
    xStream << m_bCreatedAtRunTime << m_bRemoveAtRest;
}
