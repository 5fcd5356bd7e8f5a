/*
 * Runs the server side of a turret: a static body, a weapon inventory built from the blueprint,
 * and the decision on which messages may use that weapon. ApplyBlueprint has to come before
 * PostLoadInitialise, which creates the inventory from the stored weapon hash. Update copies the
 * occupier from the client turret on this machine, fires the seat events and puts off a player who
 * is too far away. Messages from other machines pass TakesMessageFromClient before HandleMessage
 * acts on them, and WriteClientCreateData supplies what the client turret is built from.
 */
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/network/talmor_clientmessagetable.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
struct TurretStatics
{
    Kelto_HashedList<Talmor_ServerEntity_Turret> xTurrets{3};
    Talmor_ServerEntity_Turret::BrainTurretRelease pfnRelease = nullptr;
    Kelto_ReportLimiter xRefusedRemote;
    Kelto_ReportLimiter xRiderAway;
    Kelto_ReportLimiter xUseOffSeat;
};

TurretStatics& S()
{
    static TurretStatics s_x;
    return s_x;
}

// Relies on the item ids being numbered in one block; the client turret has the same test, so both
// change together.
bool IsItemMessage(u16 usID)
{
    return usID >= TALMOR_MSGID_ITEM_BEGIN_USING && usID <= TALMOR_MSGID_ITEM_REQUEST_END_USAGE;
}
} // namespace

void Talmor_ServerEntity_Turret::SetBrainTurretRelease(BrainTurretRelease pfnRelease) { S().pfnRelease = pfnRelease; }

Talmor_ServerEntity_Turret::Talmor_ServerEntity_Turret(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_PhysicalObject(usClassification, uGuid, bMostDerived), m_pxInventorySystem(nullptr),
      m_uWeaponBlueprintHash(0), m_fYawRange(static_cast<f32>(M_PI_2)), m_fPitchRange(static_cast<f32>(M_PI_2)),
      m_xMountPosition(0.0f, 0.0f, 0.0f), m_uOccupierGuid(KELTO_GUID_UNREGISTERED), m_fReleaseDelay(0.0f),
      m_fReleaseTime(0.0f)
{
    SetBlueprintTypeHash(uBLUEPRINT_TYPE);
    SetBlueprintHash(uDEFAULT_BLUEPRINT);
    S().xTurrets.AddToList(this, true);
    SetDestructible(false);
    // The clients need only the create message: a turret never moves.
    RemoveFromPeriodicClientUpdateList();
    if (!GetPhysicsObject())
        if (Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_STATIC))
            SetPhysicsObject(pxBody);
    Kelto_Physics_Object* pxBody = GetPhysicsObject();
    // A turret without a body still runs: Update skips the body work, and WriteClientCreateData
    // sends 0xFFFFFFFF in place of a handle.
    if (!pxBody)
        return;
    pxBody->SetCollisionCategory(uCOLLISION_CATEGORY);
    pxBody->SetCollideWithMask(0xFFFFFFFFu);
    pxBody->SetActorMoveObstacle(true);
    pxBody->SetOwnerGuid(GetGuid());
    const Talmor_CollisionDescriptor* pxDescriptor = Talmor_CollisionDescriptor::Get(uCOLLISION_DESCRIPTOR);
    Kelto_CollisionObject* pxProxy = pxDescriptor ? pxDescriptor->GetProxyData() : nullptr;
    if (!pxProxy)
    {
        KELTO_ASSERT(false, "unable to get turret collision box details");
        return;
    }
    pxBody->SetCollisionProxyData(pxProxy);
    pxBody->SetCollisionProxy(0);
}

Talmor_ServerEntity_Turret::~Talmor_ServerEntity_Turret()
{
    if (m_pxInventorySystem)
    {
        m_pxInventorySystem->DeleteAllGroups();
        delete m_pxInventorySystem;
        m_pxInventorySystem = nullptr;
    }
    if (S().xTurrets.FindEntity(GetGuid(), false) == this)
        S().xTurrets.RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerEntity_Turret::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_Turret(TALMOR_ENTITYCLASS_TURRET, uGuid, true);
}

Talmor_ServerEntity_Turret* Talmor_ServerEntity_Turret::FindByGUID(u32 uGuid)
{
    return S().xTurrets.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerEntity_Turret>& Talmor_ServerEntity_Turret::GetList() { return S().xTurrets; }

// The blueprint gives both ranges in degrees as full widths; they are kept in radians, so 90
// becomes about 1.571 and the aim test allows 45 degrees to either side. With a null blueprint the
// earlier values stay. The weapon hash is only stored here: applying a blueprint after
// CreateInventory has run does not change the weapon already made.
void Talmor_ServerEntity_Turret::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ServerEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    m_uWeaponBlueprintHash = pxBlueprint->GetBlueprintValueHash(uWEAPON, 0);
    m_fYawRange = pxBlueprint->GetBlueprintValueFloat(uYAW_RANGE, fDEFAULT_YAW_DEGREES) * fDEGREES_TO_RADIANS;
    m_fPitchRange = pxBlueprint->GetBlueprintValueFloat(uPITCH_RANGE, fDEFAULT_PITCH_DEGREES) * fDEGREES_TO_RADIANS;
    SetSkinID(0, pxBlueprint->GetBlueprintValueHash(uSKIN, 0));
}

void Talmor_ServerEntity_Turret::PostLoadInitialise()
{
    // The ranges and the weapon come from the blueprint, which the level start has applied.
    Kelto_ServerEntity_PhysicalObject::PostLoadInitialise();
    // Taken once from the placed turret: the rider's distance is measured from this point, and it
    // is the one sent to clients.
    m_xMountPosition = GetPosition();
    CreateInventory();
    SetFlags(GetFlags() | uPO_FLAG_AI_SIGHT_HIT);
}

void Talmor_ServerEntity_Turret::CreateInventory()
{
    if (!m_pxInventorySystem)
        m_pxInventorySystem = KELTO_NEW Talmor_Inventory_System(this);
    if (!m_pxInventorySystem)
    {
        KELTO_ASSERT(false, "Unable to create turret inventory system");
        return;
    }
    m_pxInventorySystem->DeleteAllGroups();
    Talmor_InventoryGroup_Weapons* pxWeapons =
        KELTO_NEW Talmor_InventoryGroup_Weapons(m_pxInventorySystem, Talmor_Inventory_System::uGROUP_WEAPON);
    // No add call follows the construction, so the group has to register itself with the system.
    // If the system does not return this group, nothing there owns it, so it is deleted here and
    // the weapon steps below are skipped.
    if (pxWeapons && m_pxInventorySystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) != pxWeapons)
    {
        delete pxWeapons;
        pxWeapons = nullptr;
    }
    if (pxWeapons)
    {
        if (m_uWeaponBlueprintHash != 0)
            pxWeapons->CreateItemFromType(0, m_uWeaponBlueprintHash);
        pxWeapons->ChooseDefaultWeapon();
        pxWeapons->RequestDefaultItem(true);
    }
    Talmor_AmmoStore* pxAmmoStore = m_pxInventorySystem->GetAmmoStore();
    KELTO_ASSERT(pxAmmoStore, "Can't find Ammo Store");
    // The cast gives null both when no item is held and when the item is not a weapon. It comes
    // after the default item is requested, since the ammo type to make infinite is that of the
    // weapon now held.
    const Talmor_InventoryItem_Weapon* pxCurrent = dynamic_cast<Talmor_InventoryItem_Weapon*>(GetCurrentWeapon());
    if (pxAmmoStore && pxCurrent)
        pxAmmoStore->SetInfiniteAmmo(pxCurrent->GetAmmoType());
}

Talmor_Inventory_Item* Talmor_ServerEntity_Turret::GetCurrentWeapon()
{
    return m_pxInventorySystem ? m_pxInventorySystem->GetCurrentItem(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
}

// Picks the body that stands for the occupier on this machine. For a local player it is the client
// actor's body, unless the handed-to-server flag is set; for an actor with an interpolator, which
// can include that flagged player, it is the server actor's body. Other cases give iNO_BODY.
s32 Talmor_ServerEntity_Turret::GetOccupierBodyHandle() const
{
    if (m_uOccupierGuid == KELTO_GUID_UNREGISTERED)
        return iNO_BODY;
    const Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(m_uOccupierGuid);
    if (!pxClient)
        return iNO_BODY;
    const bool bLocal = (pxClient->IsLocalPlayer() || Talmor_Game_Core::IsLocalPlayerGuid(m_uOccupierGuid)) &&
                        !(pxClient->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_PHYSICS_HANDED_TO_SERVER);
    if (bLocal)
    {
        const Kelto_Physics_Object* pxBody = pxClient->GetPhysicsObject();
        return pxBody ? pxBody->GetHandle() : iNO_BODY;
    }
    if (pxClient->GetInterpolator())
    {
        const Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(m_uOccupierGuid);
        return pxServer ? pxServer->GetPhysicsObjectHandle() : iNO_BODY;
    }
    return iNO_BODY;
}

void Talmor_ServerEntity_Turret::Update()
{
    // Repeated each frame because the occupier's body can change, and an empty seat gives
    // iNO_BODY. The occupier used is the one already stored, since the client turret is read
    // further down.
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        pxBody->SetGravityScale(0.0f);
        // The occupier and its turret must not push each other apart.
        pxBody->SetNoCollisionHandle(GetOccupierBodyHandle());
    }
    if (m_pxInventorySystem)
        m_pxInventorySystem->Update();
    if (m_uOccupierGuid != KELTO_GUID_UNREGISTERED)
    {
        const Talmor_ServerEntity_Actor* pxOccupier = Talmor_ServerEntity_Actor::FindByGUID(m_uOccupierGuid);
        if (!pxOccupier || pxOccupier->IsDead())
            m_fReleaseTime = Kelto_Timers::GetGameTime() + m_fReleaseDelay;
    }
    // The client turret hears of every mount and dismount first, each one the server's copy of its actor
    // let through (a free seat within reach): it is the authority on who sits here.
    if (const Talmor_ClientEntity_Turret* pxClient = Talmor_ClientEntity_Turret::FindByGUID(GetGuid()))
    {
        const u32 uOccupier = pxClient->GetOccupierGuid();
        // An event fires only on a change. If the rider changes from GUID 5 to GUID 7 between two
        // frames, EVENT_OCCUPIED fires once and EVENT_UNOCCUPIED does not.
        if (uOccupier != m_uOccupierGuid)
        {
            m_uOccupierGuid = uOccupier;
            FireEvent(uOccupier != KELTO_GUID_UNREGISTERED ? EVENT_OCCUPIED : EVENT_UNOCCUPIED);
        }
    }
    PutOffARiderAwayFromTheSeat();
    Talmor_ServerEntity_PhysicalObject::Update();
}

// Returns true only if this call emptied the seat, which HandleMessage uses to drop the message in
// hand. Only players are measured; an occupier that is no player, an empty seat or one whose actor
// is not found gives false.
bool Talmor_ServerEntity_Turret::PutOffARiderAwayFromTheSeat()
{
    const Talmor_ServerEntity_Actor* pxRider = Talmor_ServerEntity_Actor::FindByGUID(m_uOccupierGuid);
    if (!pxRider || !pxRider->IsPlayer())
        return false;
    const f32 fDistance = (pxRider->GetPosition() - m_xMountPosition).Magnitude();
    if (fDistance <= fMOUNT_REACH)
        return false;
    const u32 uRider = m_uOccupierGuid;
    KELTO_LIMITED_DEBUGPRINTF(S().xRiderAway, "Turret %u: its rider, actor %u, stands %g m from the seat; put off it.\n",
                              GetGuid(), uRider, (double)fDistance);
    // Every machine hears of it as of the rider's own dismount, which frees the seat on each; this
    // machine's client copies are freed only after it, so that the dismount here still finds its turret.
    Talmor_MoveStartData xDismount;
    xDismount.SetMoveHash(Talmor_GetMoveID("Talmor_Move_Dismount"));
    xDismount.m_xStartPosition = pxRider->GetPosition();
    xDismount.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    u8 aucRecord[Talmor_MoveStartData::uSIZE];
    xDismount.Write(aucRecord);
    // If no message can be allocated, the seat is still freed on this machine below. Forwarding
    // does not take the message over, so it is freed here.
    if (Kelto_Message* pxMove = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, sizeof(aucRecord), 0, aucRecord))
    {
        Kelto_Network::ForwardMessage(pxMove, KELTO_GUID_MY_CLIENT_ENTITIES, uRider, true, true);
        Kelto_Network::FreeMessage(pxMove);
    }
    FreeSeatOf(uRider);
    return true;
}

// Clears the seat in four places on this machine: client actor, client turret, server actor and
// this turret. The guard makes an outdated or unregistered GUID do nothing, so a later rider is
// not put off by mistake.
void Talmor_ServerEntity_Turret::FreeSeatOf(u32 uRiderGuid)
{
    if (uRiderGuid == KELTO_GUID_UNREGISTERED || uRiderGuid != m_uOccupierGuid)
        return;
    if (Talmor_ClientEntity_Actor* pxClientRider = Talmor_ClientEntity_Actor::FindByGUID(uRiderGuid))
        pxClientRider->ReleaseTurret();
    if (Talmor_ClientEntity_Turret* pxClient = Talmor_ClientEntity_Turret::FindByGUID(GetGuid()))
        pxClient->ReleaseSeatOf(uRiderGuid);
    // Its claims would otherwise name the turret's gun until its twin's next frame.
    if (Talmor_ServerEntity_Actor* pxRider = Talmor_ServerEntity_Actor::FindByGUID(uRiderGuid))
        if (pxRider->GetMountedTurretGuid() == GetGuid())
            pxRider->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
    // With the client turret already cleared, the next Update finds both sides equal, so the event
    // fired here is not fired a second time.
    m_uOccupierGuid = KELTO_GUID_UNREGISTERED;
    FireEvent(EVENT_UNOCCUPIED);
}

// HandleMessage asks this only about messages received from another machine. A create request is
// taken whoever sits here; the others must be listed for turrets in the message table and come
// from the machine of a player in the seat.
bool Talmor_ServerEntity_Turret::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    const u16 usID = rxMessage.GetID();
    if (usID == KELTO_MSG_CLIENT_REQUESTCREATEMSG)
        return true;
    if (!Talmor_ClientMessageTable::IsTakenBy(usID, Talmor_ClientMessageTable::TAKER_TURRET))
        return false;
    // The weapon is used from the machine of the player sitting on the turret, and only from there.
    const Talmor_ServerEntity_Actor* pxOccupier = Talmor_ServerEntity_Actor::FindByGUID(m_uOccupierGuid);
    return pxOccupier && pxOccupier->IsPlayer() &&
           Kelto_Network::GetMachineOfPlayer(pxOccupier->GetPlayerInfoGuid(), true) == rxMessage.GetSourceMachine();
}

bool Talmor_ServerEntity_Turret::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    // The filter stands ahead of the branches below, so that neither they nor the base class see a
    // refused message. Returning true marks it as dealt with.
    if (pxMessage->IsReceived() && !TakesMessageFromClient(*pxMessage))
    {
        KELTO_LIMITED_NOTEF(S().xRefusedRemote, "Turret %u dropped message %u from machine %d (From %u): not its to take.",
                            GetGuid(), (unsigned)usID, (int)pxMessage->GetSourceMachine(), pxMessage->GetFromGuid());
        return true;
    }
    if (usID == TALMOR_MSGID_TURRET_FORCE_OCCUPIER_OFF)
    {
        ForceOccupierOff();
        return true;
    }
    // A received item message is checked for the rider's distance first and the relay budget
    // second, so a use from a rider off the seat is not charged to the budget. Messages raised on
    // this machine skip both checks. The message counts as handled even with no inventory.
    if (IsItemMessage(usID))
    {
        // A use from a rider its reports took off the seat is no use of the seat.
        if (pxMessage->IsReceived() && PutOffARiderAwayFromTheSeat())
        {
            KELTO_LIMITED_DEBUGPRINTF(S().xUseOffSeat,
                                      "Turret %u dropped message %u from machine %d (From %u): its rider is off the seat.\n",
                                      GetGuid(), (unsigned)usID, (int)pxMessage->GetSourceMachine(),
                                      pxMessage->GetFromGuid());
            return true;
        }
        // The turret's weapon passes its use on to every machine: it counts against the
        // occupier's machine's relay budget.
        if (pxMessage->IsReceived() && !Talmor_ClientMessages::AllowRelay(*pxMessage))
            return true;
        if (m_pxInventorySystem)
            m_pxInventorySystem->HandleMessage(pxMessage);
        return true;
    }
    if (usID == KELTO_MSG_CLIENT_REQUESTCREATEMSG)
    {
        SendCreateMessage(pxMessage->GetFromGuid(), true);
        return true;
    }
    return Talmor_ServerEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ServerEntity_Turret::ForceOccupierOff()
{
    if (m_uOccupierGuid == KELTO_GUID_UNREGISTERED)
        return;
    Talmor_ServerEntity_Actor* pxOccupier = Talmor_ServerEntity_Actor::FindByGUID(m_uOccupierGuid);
    // A player leaves a turret by its own controls only.
    if (!pxOccupier || !pxOccupier->GetBrain())
        return;
    // The brain is asked first, then the installed hook is given the actor. Either step is skipped
    // if there is no project brain or no hook, and the stored occupier is cleared in both cases.
    if (Vesk_Project_Brain* pxBrain = pxOccupier->GetProjectBrain())
        pxBrain->RequestTurretDismount();
    if (S().pfnRelease)
        S().pfnRelease(*pxOccupier);
    m_uOccupierGuid = KELTO_GUID_UNREGISTERED;
}

void Talmor_ServerEntity_Turret::OnDeactivated()
{
    ForceOccupierOff();
    Kelto_Entity_Server::OnDeactivated();
}

// Takes a position, where the client turret's method of the same name takes a direction, and tests
// it in the turret's own frame. Each component divided by the length is a sine, compared with the
// sine of half the range. At a range of 90 degrees the bound is about 0.707: a target at local (3,
// 0, 4) has length 5 and ratio 0.6 and passes, while (4, 0, 3) gives 0.8 and fails.
bool Talmor_ServerEntity_Turret::IsDirectionWithinAimLimits(const Kelto_Vector_3& xTarget)
{
    const Kelto_Vector_3 xLocal = GetOrientation() * (xTarget - GetPosition());
    const f32 fLength = xLocal.Magnitude();
    // A target at the turret's own position has no direction: dividing by its length would give NaN,
    // and NaN fails every comparison, which would let it through.
    if (!(fLength > 0.0f))
        return false;
    // A sine cannot tell front from back: a target at local (0, 0, -4) gives 0 in both ratios
    // below and would pass without this test.
    if (xLocal.z < 0.0f)
        return false;
    if (std::fabs(xLocal.x) / fLength >= std::sin(m_fYawRange * 0.5f))
        return false;
    if (std::fabs(xLocal.y) / fLength >= std::sin(m_fPitchRange * 0.5f))
        return false;
    return true;
}

// Reads in the order WriteToChunkStream writes. If the version is refused nothing further is read,
// so the members keep their values. Ranges and weapon are not read here, as they come from the
// blueprint.
void Talmor_ServerEntity_Turret::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFFu))
        return;
    Talmor_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    xReader.ReadFloatIfVersion(1, m_fReleaseDelay);
    xReader.ReadFloatIfVersion(1, m_fReleaseTime);
}

void Talmor_ServerEntity_Turret::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xStream);
    xStream << m_fReleaseDelay << m_fReleaseTime;
}

// The client turret's ReadClientCreateData takes these fields in the same order, so both methods
// have to change together. The inventory writes its own block between the mount position and the
// handle.
void Talmor_ServerEntity_Turret::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Talmor_ServerEntity_PhysicalObject::WriteClientCreateData(xStream);
    xStream << m_fYawRange << m_fPitchRange << m_xMountPosition.x << m_xMountPosition.y << m_xMountPosition.z;
    if (m_pxInventorySystem)
        m_pxInventorySystem->WriteToClientCreateStream(xStream);
    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    xStream << static_cast<u32>(pxBody ? static_cast<u32>(pxBody->GetHandle()) : 0xFFFFFFFFu);
}
