// The server actor's health restoration, weapon drops, player requests, swept box and the
// smaller operations other entities ask of it.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <cmath>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_bodies.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The tree over every actor's swept bounds, and the pool of list nodes the game's physical
// objects borrow.
struct ActorStatics
{
    Kelto_DynamicBVHOf<Talmor_ServerEntity_Actor> xTree;
    Kelto_MemPool* pxPool = nullptr;
    std::vector<Talmor_ServerEntity_Actor*> apxActors;
};

ActorStatics& Statics()
{
    static ActorStatics s_xStatics;
    return s_xStatics;
}

// A node of a list of object pointers (three words: 12 bytes with 32-bit pointers).
const u32 uLIST_NODE_SIZE = sizeof(Kelto_List_Node<Talmor_ServerEntity_PhysicalObject*>);
const u32 uLIST_NODES_PER_BLOCK = 32;

// The swept box, and the actor's own box where it stands (an actor without a body, whose swept box is never
// made, stands at its position): the tree then names every actor whose body a box reaches.
void SweptBoundsOf(Talmor_ServerEntity_Actor* pxActor, Kelto_Bounding_Box& rxBox)
{
    pxActor->GetSweptBounds(rxBox);
    const Kelto_Vector_3 xPosition = pxActor->GetPosition();
    Kelto_Bounding_Box xOwn(xPosition.x, xPosition.x, xPosition.y, xPosition.y, xPosition.z, xPosition.z);
    const Kelto_Physics_Object* pxBody = Talmor_Trigger_Bodies::FindPhysicsObject(*pxActor);
    if (const Kelto_CollisionObject* pxShape = pxBody ? pxBody->GetCollisionProxyData() : nullptr)
    {
        // The shape's box is in the body's own space: it is turned first and moved to the actor
        // afterwards. The other way round, the turn would swing it about the world's origin.
        xOwn.Transform(pxShape->GetBoundingBox(), pxActor->GetOrientation(), false);
        xOwn += xPosition;
    }
    rxBox.Enclose(xOwn);
}

// The horizontal part of a vector, as a unit vector; false when it has none.
bool HorizontalUnit(const Kelto_Vector_3& xVector, Kelto_Vector_3& rxUnit)
{
    const Kelto_Vector_3 xFlat(xVector.x, 0.0f, xVector.z);
    const f32 fLengthSquared = xFlat.MagnitudeSquared();
    // The test is on the squared length, so a part shorter than about 1e-6 counts as none, and the
    // negation turns away a NaN too. On false rxUnit keeps what the caller put there; DropWeapon
    // relies on that.
    if (!(fLengthSquared > 1e-12f))
        return false;
    rxUnit = xFlat * (1.0f / std::sqrt(fLengthSquared));
    return true;
}

f32 Luminance(f32 fRed, f32 fGreen, f32 fBlue) { return 0.3f * fRed + 0.59f * fGreen + 0.11f * fBlue; }
} // namespace

// Health lower than at the end of the last call restarts the wait; otherwise the timer runs on,
// and past the delay the actor gains rate times frame time per call. A rate of 10 and frames of
// 0.1 give 1 point a call.
void Talmor_ServerEntity_Actor::UpdateHealthRegeneration(f32 fFrameTime)
{
    f32 fHealth = GetHealth();
    if (m_fLastHealth > fHealth)
    {
        m_fRegenerationTimer = 0.0f;
    }
    else
    {
        m_fRegenerationTimer += fFrameTime;
        if (m_fRegenerationTimer >= m_fRegenerationDelay)
        {
            fHealth += m_fRegenerationRate * fFrameTime;
            if (fHealth > GetMaxHealth())
                fHealth = GetMaxHealth();
            SetHealth(fHealth);
        }
    }
    // The value kept includes what was just regained. Say 50 rose to 51 and a hit of 0.5 leaves
    // 50.5: 51 is greater, so the wait restarts. Had 50 been kept, the hit would pass unseen.
    m_fLastHealth = fHealth;
}

// Mode 0 spreads the amount over the duration; any other mode gives it whole on the first update
// and then takes it back bit by bit. A second call replaces a running restoration instead of
// adding to it.
void Talmor_ServerEntity_Actor::StartRestoreHealth(u32 uMode, f32 fAmount, f32 fDuration)
{
    if (IsDead())
        return;
    // Health that is not a number would stay with the actor for good.
    if (!std::isfinite(fAmount) || !std::isfinite(fDuration))
        return;
    m_uRestoreMode = uMode;
    m_fRestoreAmount = fAmount;
    m_fRestoreDuration = fDuration;
    m_fRestoreElapsed = 0.0f;
    // The floor for a boost wearing off, which ends once health has sunk below it. A start during
    // an earlier boost takes the raised health as its floor.
    m_fRestoreStartHealth = GetHealth();
    m_ucRestoreRunning = 1;
    m_ucRestoreFirstStep = 1;
}

void Talmor_ServerEntity_Actor::UpdateRestoreHealth(f32 fFrameTime)
{
    if (!m_ucRestoreRunning || IsDead())
        return;
    f32 fHealth = GetHealth();
    m_fRestoreElapsed += fFrameTime;
    // Without a positive duration there is nothing to divide by, so the whole amount becomes one
    // step. Otherwise an amount of 30 over a duration of 3 gives 1 point for a frame time of 0.1.
    const f32 fStep = m_fRestoreDuration > 0.0f ? m_fRestoreAmount / m_fRestoreDuration * fFrameTime : m_fRestoreAmount;
    if (m_uRestoreMode == 0)
    {
        fHealth += fStep;
        if (fHealth > GetMaxHealth())
        {
            fHealth = GetMaxHealth();
            m_ucRestoreRunning = 0;
            m_fRestoreElapsed = 0.0f;
        }
    }
    else if (m_ucRestoreFirstStep)
    {
        fHealth += m_fRestoreAmount;
        if (fHealth > GetMaxHealth())
            fHealth = GetMaxHealth();
        m_ucRestoreFirstStep = 0;
    }
    else
    {
        // With 90 of 100 health and an amount of 30, the first update stopped at 100; steps of 1
        // then bring it down until one ends below 90, so a capped boost can end before its
        // duration does.
        fHealth -= fStep;
        if (fHealth < m_fRestoreStartHealth)
            m_ucRestoreRunning = 0;
    }
    // A boost wearing off past the last of the health is a death like any other: the died event,
    // the spawn lists, the brain and the actor's own death step all follow from the damage. Once
    // the level has ended nobody dies, as the actor's damage refuses every other road then: the
    // boost ends with the last of the health left.
    if (fHealth <= 0.0f)
    {
        m_ucRestoreRunning = 0;
        m_fRestoreElapsed = 0.0f;
        if (!Talmor_Multiplayer_Game::IsMatchEnding())
            Damage(GetHealth());
        // Leaves before SetHealth, which would write zero or less over the outcome: either the
        // damage has settled it or, with the match ending, the health from before this step
        // stands.
        return;
    }
    SetHealth(fHealth);
    if (m_fRestoreElapsed >= m_fRestoreDuration)
    {
        m_ucRestoreRunning = 0;
        m_fRestoreElapsed = 0.0f;
    }
}

// Requests a pickup at the item's marker, thrown from the body towards that side, with the item's
// hash and a round count. The item is not taken out of the inventory here, and a hash the weapon
// group does not hold is ignored.
void Talmor_ServerEntity_Actor::DropWeapon(u32 uItemHash, bool bAddReserve, u32 uMarkerIndex)
{
    Talmor_Inventory_Group* pxGroup = m_pxInventory ? m_pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
    Talmor_Inventory_Item* pxItem = pxGroup ? pxGroup->GetItem(uItemHash) : nullptr;
    if (!pxItem)
        return;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();

    // A weapon hangs in the hand (0) or at the holster (1); any other item where it was attached.
    u32 uMarker = pxItem->GetAttachmentPoint();
    if (const Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<const Talmor_InventoryItem_Weapon*>(pxItem))
        uMarker = uMarkerIndex == 0 ? pxWeapon->GetHandMarker() : pxWeapon->GetHolsterMarker();
    const Kelto_Vector_3 xBodyPosition = GetPosition();
    const Kelto_Matrix_3x3 xBodyOrientation = GetOrientation();
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!rxWorld.GetMarkerTransform(*this, uMarker, xPosition, xOrientation))
    {
        // Without a marker the pickup starts one unit below the body. The offset is then (0, -1,
        // 0), with no horizontal part, so the direction comes from the body's forward axis.
        xOrientation = xBodyOrientation;
        xPosition = Kelto_Vector_3(xBodyPosition.x, xBodyPosition.y - 1.0f, xBodyPosition.z);
    }

    // Straight below the body there is no horizontal way out: the pickup leaves forwards.
    Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
    if (!HorizontalUnit(xPosition - xBodyPosition, xDirection))
        HorizontalUnit(xBodyOrientation.GetColumn2(), xDirection);
    const Kelto_Vector_3 xVelocity = xDirection * fDROP_SPEED;

    if (IsDead() && pxItem->GetItemType() != iITEM_TYPE_NOT_RELEASED)
        rxWorld.ReleaseTwinAttachment(GetGuid(), uMarker, xVelocity);

    // The axis is horizontal and at right angles to the way out, so the pickup tumbles along its
    // path: leaving along (0, 0, 1) gives an axis along (-1, 0, 0).
    Kelto_Vector_3 xSpin(-xDirection.z * fDROP_SPIN, 0.0f, xDirection.x * fDROP_SPIN);
    if (uMarkerIndex == 1)
    {
        xSpin = xOrientation.GetColumn2() * fDROP_SPIN;
        if (Kelto_Random::GetIntInRange(0, 1) == 1)
            xSpin = xSpin * -1.0f;
    }

    // An actor that is not a player sends -1. For a player, 12 rounds in the weapon and 90 in the
    // store make 102 with bAddReserve and 12 without; an item that is no weapon gives 0.
    s32 iRounds = -1;
    if (IsPlayer())
    {
        const Talmor_InventoryItem_Weapon* pxWeapon = dynamic_cast<const Talmor_InventoryItem_Weapon*>(pxItem);
        iRounds = pxWeapon ? static_cast<s32>(pxWeapon->GetSyncAmmo()) : 0;
        if (bAddReserve && pxWeapon && m_pxInventory->GetAmmoStore())
            if (const Talmor_AmmoType* pxAmmo = m_pxInventory->GetAmmoStore()->GetOrCreateAmmoType(pxWeapon->GetAmmoType()))
                iRounds += static_cast<s32>(pxAmmo->GetQuantity());
    }

    Talmor_ServerActor_PickupRequest xRequest;
    xRequest.m_uGuid = Kelto_Entity_System::GenerateGameCreatedGuid();
    xRequest.m_xPosition = xPosition;
    xRequest.m_xOrientation = xOrientation;
    xRequest.m_xVelocity = xVelocity;
    xRequest.m_xSpin = xSpin;
    xRequest.m_uBlueprintHash = pxItem->GetHashParameter();
    xRequest.m_iRounds = iRounds;
    xRequest.m_bFlag = (m_uFlagsB & FLAGB_PICKUP_FLAG) != 0;
    rxWorld.CreatePickup(xRequest);
}

void Talmor_ServerEntity_Actor::SendPlayerInitialise()
{
    KELTO_ASSERT(m_uPlayerInfoGuid != KELTO_GUID_UNREGISTERED,
                 "Atempting to send player initilaise message without setting player guid.");
    if (m_ucPlayerInitialised || m_uPlayerInfoGuid == KELTO_GUID_UNREGISTERED)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_PLAYERINITIALISE, 0, GetClassification());
    if (!pxMessage)
        return;
    // The flag set below bars a second send, so a lost message would not be repeated: delivery has
    // to be guaranteed.
    pxMessage->SetGuaranteedDelivery(true);
    pxMessage->SetFromGuid(m_uPlayerInfoGuid);
    pxMessage->SetToGuid(KELTO_GUID_PLAYER);
    Kelto_Network::SendMessage(pxMessage, true, true);
    // Set after the send, so a call that got no message leaves the flag clear and a later call can
    // try again.
    m_ucPlayerInitialised = 1;
}

void Talmor_ServerEntity_Actor::RequestPlayerActor(u8 ucValue)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATEPLAYERACTOR, 1, GetClassification(), &ucValue);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(m_uPlayerInfoGuid);
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// The box's length runs along the velocity, or along the body's forward axis when the actor stands
// still; width and height come from the box of its own body or, failing that, of its twin. With
// neither, or with an inverted box, the previous swept box stays.
void Talmor_ServerEntity_Actor::UpdateSweptBox()
{
    Kelto_Bounding_Box xBox;
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        xBox = pxBody->GetBoundingBox();
        xVelocity = GetVelocity();
    }
    else if (!Talmor_ServerActor_World::Get().GetTwinBody(GetGuid(), xBox, xVelocity))
    {
        return;
    }
    if (xBox.MinX > xBox.MaxX)
        return;
    xBox.MinX *= fSWEPT_BOX_WIDTH_SCALE;
    xBox.MaxX *= fSWEPT_BOX_WIDTH_SCALE;
    xBox.MinY *= fSWEPT_BOX_WIDTH_SCALE;
    xBox.MaxY *= fSWEPT_BOX_WIDTH_SCALE;
    const f32 fDepth = std::fabs(xBox.MaxZ - xBox.MinZ);
    const Kelto_Vector_3 xPosition = GetPosition();
    const f32 fSpeed = xVelocity.Magnitude();
    Kelto_Matrix_3x3 xOrientation = GetOrientation();
    if (fSpeed > 0.0f)
    {
        const Kelto_Vector_3 xAhead = xVelocity * (1.0f / fSpeed);
        // The speed gives the direction but not the length: with a depth of 0.6 the path runs from
        // 0.3 behind the position to 0.3 plus the lead ahead, however fast the actor moves.
        m_xSweptStart = xPosition - xAhead * (fDepth * 0.5f);
        m_xSweptEnd = m_xSweptStart + xAhead * (fDepth + fSWEPT_BOX_LEAD);
        const f32 fLength = (m_xSweptEnd - m_xSweptStart).Magnitude();
        const f32 fScaled = fLength * fSWEPT_BOX_LENGTH_SCALE;
        m_fSweptLengthValue = fScaled * fScaled;
        // Symmetrical about zero because the centre is set separately, to the midpoint of the
        // path; for a moving actor that lies half the lead ahead of its position.
        xBox.MinZ = -fLength * 0.5f;
        xBox.MaxZ = fLength * 0.5f;
        Kelto_Matrix_3x3::FromDirection(xOrientation, xAhead);
    }
    else
    {
        const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
        m_xSweptStart = xPosition - xForward * (fDepth * 0.5f);
        m_xSweptEnd = xPosition + xForward * (fDepth * 0.5f);
        m_fSweptLengthValue = 0.0f;
    }
    m_xSweptBox.SetHalfExtentsFromBox(xBox);
    m_xSweptBox.SetOrientation(Kelto_AMatrix3x3(xOrientation));
    m_xSweptBox.SetCentre(Kelto_AVector3((m_xSweptStart + m_xSweptEnd) * 0.5f));
}

bool Talmor_ServerEntity_Actor::GetSweptBounds(Kelto_Bounding_Box& rxBox)
{
    // The answer is true even before UpdateSweptBox has made a box, which is why SweptBoundsOf
    // adds the actor's own box.
    m_xSweptBox.GetBounds(rxBox);
    return true;
}

void Talmor_ServerEntity_Actor::UpdateMarkupVolume()
{
    u32 uVolume = KELTO_GUID_UNREGISTERED;
    bool bFlag = false;
    if (Talmor_ServerActor_World::Get().FindMarkupVolume(GetPosition(), m_uMarkupVolumeGuid, uVolume, bFlag))
    {
        m_uMarkupVolumeGuid = uVolume;
        // The bit follows bFlag, not the mere finding of a volume: an actor in a volume reported
        // with false has the bit clear, as one outside has.
        m_uFlagsB = bFlag ? (m_uFlagsB | FLAGB_INSIDE_MARKUP) : (m_uFlagsB & ~static_cast<u32>(FLAGB_INSIDE_MARKUP));
        return;
    }
    // The volume last found stays remembered: it is tried first when the actor comes back.
    m_uFlagsB &= ~static_cast<u32>(FLAGB_INSIDE_MARKUP);
}

// One of three points is sampled per call: frame 300 takes the second target point, 301 the target
// point, 302 the middle between that and the position. A caller sampling every third frame would
// refresh a single slot.
void Talmor_ServerEntity_Actor::SampleLightLevel(u32 uFrameNumber)
{
    const u32 uIndex = uFrameNumber % 3;
    Kelto_Vector_3 xPoint;
    if (uIndex == 0)
    {
        GetSecondTargetPoint(xPoint);
    }
    else
    {
        GetTargetPoint(xPoint);
        if (uIndex == 2)
            xPoint = (xPoint + GetPosition()) * 0.5f;
    }
    f32 aafCoefficients[4][3] = {};
    // On failure the slot and the average keep their former values, so a missing sample does not
    // count as darkness.
    if (!Talmor_ServerActor_World::Get().SampleLighting(xPoint, aafCoefficients))
        return;
    f32 afColour[3] = {0.0f, 0.0f, 0.0f};
    for (u32 uChannel = 0; uChannel < 3; ++uChannel)
    {
        // Absolute values keep terms of opposite sign from cancelling: rows of 0.1, -0.05, 0.05
        // and 0 add up to 0.2, doubled to 0.4.
        for (u32 uRow = 0; uRow < 4; ++uRow)
            afColour[uChannel] += std::fabs(aafCoefficients[uRow][uChannel]);
        afColour[uChannel] *= 2.0f;
    }
    m_afLightSamples[uIndex] = Luminance(afColour[0], afColour[1], afColour[2]);
    m_fLightAverage = (m_afLightSamples[0] + m_afLightSamples[1] + m_afLightSamples[2]) / 3.0f;
}

u32 Talmor_ServerEntity_Actor::GetSurfaceType() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    // Without a blueprint the answer is 0 and the base class is not asked; with one, a surface of
    // zero falls back to the base class.
    if (!pxBlueprint)
        return 0;
    const u32 uSurface = pxBlueprint->GetBlueprintValueHash(uBP_SURFACE_TYPE, 0);
    return uSurface != 0 ? uSurface : Talmor_ServerEntity_PhysicalObject::GetSurfaceType();
}

s32 Talmor_ServerEntity_Actor::GetBrainCreateValue() const
{
    // The fidget override the brain's nodes set, which the client actor plays.
    const Talmor_Actor_BrainView* pxView = GetBrainView();
    return pxView ? static_cast<s32>(pxView->GetForcedFidgetTemplate()) : -1;
}

bool Talmor_ServerEntity_Actor::DisableUpdates()
{
    SetUpdatesDisabled(true);
    return RemoveFromPeriodicClientUpdateList();
}

void Talmor_ServerEntity_Actor::EnableUpdates()
{
    SetUpdatesDisabled(false);
    AddToPeriodicClientUpdateList(true);
}

bool Talmor_ServerEntity_Actor::IsElite() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint && pxBlueprint->GetBlueprintValueBool(uBP_IS_ELITE, false);
}

bool Talmor_ServerEntity_Actor::GetSquadFlag() const
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint && pxBlueprint->GetBlueprintValueBool(uBP_SQUAD_FLAG, false);
}

Kelto_DynamicBVHOf<Talmor_ServerEntity_Actor>& Talmor_ServerEntity_Actor::GetActorBVH()
{
    ActorStatics& rxStatics = Statics();
    // A changed set empties the tree, so no pointer to a departed actor stays in it, and the
    // emptiness makes the test below rebuild it even within the same frame.
    if (HasActorSetChanged())
    {
        rxStatics.xTree.Clear();
        ClearActorSetChanged();
    }
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // Later calls in a frame get the tree as first built: an actor moved since is still found by
    // its old box until the next rebuild.
    if (!rxStatics.xTree.IsEmpty() && rxStatics.xTree.GetLastUpdateFrame() == uFrame)
        return rxStatics.xTree;
    rxStatics.apxActors.clear();
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&GetList(), true); !xIt.IsFinished(); xIt.Next())
        rxStatics.apxActors.push_back(xIt.GetCurrent());
    rxStatics.xTree.Update(rxStatics.apxActors.data(), static_cast<u32>(rxStatics.apxActors.size()), &SweptBoundsOf, uFrame);
    return rxStatics.xTree;
}

// Hands out raw memory for one list node from a pool made on first use. The node goes back through
// FreeActorListNode, before ShutdownActorStatics deletes the pool.
void* Talmor_ServerEntity_Actor::AllocateActorListNode()
{
    ActorStatics& rxStatics = Statics();
    if (!rxStatics.pxPool)
        rxStatics.pxPool = KELTO_NEW Kelto_MemPool(uLIST_NODES_PER_BLOCK, uLIST_NODE_SIZE, __FILE__, __LINE__);
    return rxStatics.pxPool ? rxStatics.pxPool->Allocate() : nullptr;
}

void Talmor_ServerEntity_Actor::FreeActorListNode(void* pvNode)
{
    if (pvNode && Statics().pxPool)
        Statics().pxPool->Deallocate(pvNode);
}

void Talmor_ServerEntity_Actor::ShutdownActorStatics()
{
    ActorStatics& rxStatics = Statics();
    rxStatics.xTree.Clear();
    rxStatics.apxActors.clear();
    rxStatics.apxActors.shrink_to_fit();
    delete rxStatics.pxPool;
    // With the pointer null, FreeActorListNode does nothing and a later AllocateActorListNode
    // makes a new pool.
    rxStatics.pxPool = nullptr;
}

void Talmor_ServerEntity_Actor::FirePhysicalObjectEventOnce()
{
    if (m_uFlagsA & FLAGA_EVENT_FIRED)
        return;
    FireEvent(3);
    // While this bit stands, later calls return at the top and event 3 is not fired from here
    // again.
    m_uFlagsA |= FLAGA_EVENT_FIRED;
}
