/*
 * Runs a pickup's life on the server: it takes its look and timings from a blueprint, is picked
 * up, and then either respawns or destroys itself. PickUp and Respawn switch the state, while
 * Update counts the timers and decides which of the endings comes. A pickup flag word carries the
 * state through client updates and save blocks. Constructor and destructor keep a shared registry
 * current and mark the shared tree as outdated; GetTree does the rebuilding when a caller next
 * asks for it.
 */
#include "kelto/independent/entity/physicalobject/kelto_serverentity_pickupobject.h"

#include <limits>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// The tree holds plain pointers to pickups, so bTreeDirty has to be set whenever one is added or
// removed.
struct PickupStatics
{
    Kelto_HashedList<Kelto_ServerEntity_PickupObject> xRegistry{4};
    Kelto_ServerEntity_PickupObject::Tree xTree;
    bool bTreeDirty = true;
    // Reused by every tree update, so a refit allocates nothing.
    std::vector<Kelto_ServerEntity_PickupObject*> apxObjects;
};

PickupStatics& S()
{
    static PickupStatics s_x;
    return s_x;
}

// The tree's callback for an object's box, called while GetTree updates it.
void PickupBounds(Kelto_ServerEntity_PickupObject* pxPickup, Kelto_Bounding_Box& rxBox)
{
    rxBox = pxPickup->GetWorldBoundingBox();
}

// Nine values, row by row, in the same order as WriteMatrix; changing one without the other breaks
// saved blocks.
void ReadMatrix(Kelto_Chunk_Stream& xStream, Kelto_Matrix_3x3& rxMatrix)
{
    xStream >> rxMatrix.e11 >> rxMatrix.e12 >> rxMatrix.e13 >> rxMatrix.e21 >> rxMatrix.e22 >> rxMatrix.e23 >>
        rxMatrix.e31 >> rxMatrix.e32 >> rxMatrix.e33;
}

void WriteMatrix(Kelto_Chunk_Stream& xStream, const Kelto_Matrix_3x3& xMatrix)
{
    xStream << xMatrix.e11 << xMatrix.e12 << xMatrix.e13 << xMatrix.e21 << xMatrix.e22 << xMatrix.e23 << xMatrix.e31
            << xMatrix.e32 << xMatrix.e33;
}
} // namespace

// m_xWrapperParent is declared before m_xContainerWrapper, so it exists when the wrapper receives
// its address and outlives the wrapper on destruction. The start values matter: a maximum of -1
// means no limit, and a spawn count of 1 counts the first appearance.
Kelto_ServerEntity_PickupObject::Kelto_ServerEntity_PickupObject(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity_Server(usClassification, uGuid), Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      m_xWrapperParent(*this), m_xContainerWrapper(&m_xWrapperParent), m_uContainerHash(0), m_xSpawnPosition(0.0f, 0.0f, 0.0f), m_xSpawnOrientation(Kelto_Maths::IdentityMatrix3x3),
      m_fDroppedLifetime(0.0f), m_fRespawnTime(0.0f), m_uPickupFlags(0), m_fRespawnTimer(0.0f), m_fDroppedTimer(0.0f),
      m_iQuantity(0), m_iMaxToSpawn(-1), m_iSpawnCount(1), m_fDestroyTimer(0.0f)
{
    SetBlueprintTypeHash(uPICKUPS_TYPE_HASH);
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    SetPhysicsObject(pxBody);
    if (pxBody)
    {
        pxBody->SetExcludedFromBroadphaseB(true);
        pxBody->SetExcludedFromBroadphaseC(true);
    }
    // Client updates go out only when the state changes.
    RemoveFromPeriodicClientUpdateList();
    S().xRegistry.AddToList(this, true);
    S().bTreeDirty = true;
}

Kelto_ServerEntity_PickupObject::~Kelto_ServerEntity_PickupObject()
{
    S().xRegistry.RemoveFromList(this);
    // The tree may still hold this pointer. The mark makes the next GetTree drop it, even within
    // the same frame, but a tree reference obtained earlier must not be queried after this.
    S().bTreeDirty = true;
    // Done in the body, while the pickup is still whole, because the wrapper's parent object
    // refers back to it.
    m_xContainerWrapper.Detach();
    m_xContainerWrapper.DestroyServerTree();
}

u32 Kelto_ServerEntity_PickupObject::WrapperParent::GetGuid() const { return m_rxPickup.GetGuid(); }

u32 Kelto_ServerEntity_PickupObject::WrapperParent::GetParentGuid() const { return m_rxPickup.GetParentGuid(); }

// Called by the wrapper to hand over the container's look. The collision proxy is refreshed last,
// once the new skin and animation are in place.
void Kelto_ServerEntity_PickupObject::WrapperParent::SetSkinAndAnimation(u32 uSkinHash, u32 uAnimHash)
{
    m_rxPickup.m_auSkinID[0] = uSkinHash;
    m_rxPickup.m_uAnimID = uAnimHash;
    m_rxPickup.RefreshCollisionProxy();
}

// The blueprint hash has to be set before GetBlueprint can find anything. Without a blueprint the
// pickup is still returned, with no container or skin applied. The position given here places the
// object; the transform used by Respawn is set separately with SetSpawnTransform.
Kelto_ServerEntity_PickupObject* Kelto_ServerEntity_PickupObject::Create(const Kelto_Vector_3& xPosition,
                                                                         const Kelto_Matrix_3x3& xOrientation,
                                                                         u32 uBlueprintHash)
{
    const u32 uGuid = Kelto_Entity_System::GenerateGameCreatedGuid();
    Kelto_ServerEntity_PickupObject* pxPickup =
        KELTO_NEW Kelto_ServerEntity_PickupObject(KeltoEntityClass_PickupObject, uGuid, true);
    if (!pxPickup)
        return nullptr;
    pxPickup->SetBlueprintHash(uBlueprintHash);
    if (Kelto_Blueprint* pxBlueprint = pxPickup->GetBlueprint())
        pxPickup->ApplyBlueprint(pxBlueprint);
    pxPickup->SetPosition(xPosition);
    pxPickup->SetOrientation(xOrientation);
    return pxPickup;
}

// Makes a bare pickup under a given GUID: no blueprint is applied and no place is set here.
Kelto_Entity_Server* Kelto_ServerEntity_PickupObject::CreateFromGUID(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_PickupObject(KeltoEntityClass_PickupObject, uGuid, true);
}

bool Kelto_ServerEntity_PickupObject::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_PickupObject;
}

// A hash of 0 means the value is absent, and a container wins over a skin when both are set.
// Missing timings become 0, which means no dropped lifetime and no respawn; a missing MaxToSpawn
// means no limit.
void Kelto_ServerEntity_PickupObject::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return;
    m_uContainerHash = pxBlueprint->GetBlueprintValueHash(uCONTAINER_KEY, 0);
    const u32 uSkin = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("Skin"), 0);
    m_fDroppedLifetime = pxBlueprint->GetBlueprintValueFloat(uDROPPED_LIFETIME_KEY, 0.0f);
    m_fRespawnTime = pxBlueprint->GetBlueprintValueFloat(Kelto_GetHashID("RespawnTime"), 0.0f);
    m_iQuantity = pxBlueprint->GetBlueprintValueInt(Kelto_GetHashID("Quantity"), 0);
    m_iMaxToSpawn = pxBlueprint->GetBlueprintValueInt(Kelto_GetHashID("MaxToSpawn"), -1);
    if (m_uContainerHash)
    {
        // Takes down the container of an earlier call first, so applying a blueprint twice does
        // not leave two trees.
        m_xContainerWrapper.Detach();
        m_xContainerWrapper.DestroyServerTree();
        // The container starts with a single input, set to "On".
        Kelto_PhysicalObject_InputState xOn;
        xOn.SetNumInputs(1);
        xOn.SetInput(0, uCONTAINER_STATE_ON);
        m_xContainerWrapper.ReplaceSkinWithContainer(m_uContainerHash, xOn, true);
    }
    else if (uSkin)
    {
        m_auSkinID[0] = uSkin;
        m_uAnimID = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("Animation"), 0);
        RefreshCollisionProxy();
        // Pickups side by side do not animate in step.
        m_fAnimTimer = Kelto_Random::GetFloat();
    }
    else
    {
        KELTO_ASSERT(false, "Pickup blueprint has no container or skin set!");
    }
}

// Dropping asks for a client update; clearing the flag does not.
void Kelto_ServerEntity_PickupObject::SetDropped(bool bDropped)
{
    if (bDropped)
    {
        RequestClientUpdate();
        m_uPickupFlags |= FLAG_DROPPED;
    }
    else
    {
        m_uPickupFlags &= ~FLAG_DROPPED;
    }
}

// Only the flag word, not the save block, which WriteToChunkStream writes.
void Kelto_ServerEntity_PickupObject::WritePickupState(Kelto_Chunk_Stream& xStream) { xStream << m_uPickupFlags; }

void Kelto_ServerEntity_PickupObject::PickUp()
{
    FireEvent(EVENT_PICKED_UP);
    SetPickedUp(true);
    RequestClientUpdate();
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
    {
        // Motion is cleared before the body is disabled, so that Respawn does not bring back the
        // old movement.
        pxBody->ResetMotion();
        pxBody->SetDisabled(true);
    }
    // Starts the countdown in Update, which then takes precedence over respawning. With a respawn
    // time of 10 and not dropped, the timer stays at 0 and the pickup waits instead.
    if (IsDropped() || m_fRespawnTime == 0.0f)
        m_fDestroyTimer = fDESTROY_DELAY;
}

// Moves the object to its spawn place before the body is enabled, so it does not collide where it
// was picked up. The respawn timer and spawn count are handled by Update, so a direct call does
// not count as an appearance.
void Kelto_ServerEntity_PickupObject::Respawn()
{
    FireEvent(EVENT_RESPAWNED);
    SetPickedUp(false);
    RequestClientUpdate();
    Teleport(m_xSpawnPosition, m_xSpawnOrientation, true);
    if (Kelto_Physics_Object* pxBody = GetPhysicsObject())
        pxBody->SetDisabled(false);
}

// One branch runs per frame, in order of precedence: a pending destruction, then the dropped
// lifetime, then the respawn wait.
void Kelto_ServerEntity_PickupObject::Update()
{
    const f32 fDelta = Kelto_Timers::GetGameFrameTime();
    if (m_fDestroyTimer > 0.0f)
    {
        // With frames of 0.5 seconds the delay of 5 seconds runs out in the tenth update.
        m_fDestroyTimer -= fDelta;
        if (m_fDestroyTimer <= 0.0f)
            Destroy();
    }
    else if (IsDropped() && m_fDroppedLifetime > 0.0f)
    {
        m_fDroppedTimer += fDelta;
        if (m_fDroppedTimer > m_fDroppedLifetime)
            Destroy();
    }
    else if (IsPickedUp())
    {
        // The count starts at 1, so a maximum of 3 allows two respawns, and 0 or 1 allows none. A
        // negative maximum skips the test.
        if (m_iMaxToSpawn >= 0 && m_iSpawnCount >= m_iMaxToSpawn)
            return;
        m_fRespawnTimer += fDelta;
        if (m_fRespawnTimer >= m_fRespawnTime)
        {
            Respawn();
            // Time beyond the respawn time is dropped, not carried into the next wait.
            m_fRespawnTimer = 0.0f;
            // A count read from a save block may already sit at the top: it stays there.
            if (m_iSpawnCount < std::numeric_limits<s32>::max())
                ++m_iSpawnCount;
        }
    }
}

Kelto_Bounding_Box Kelto_ServerEntity_PickupObject::GetWorldBoundingBox() const
{
    const Kelto_Vector_3 xPosition = GetPosition();
    const Kelto_Physics_Object* pxBody = GetPhysicsObject();
    if (const Kelto_CollisionObject* pxShape = pxBody ? pxBody->GetCollisionProxyData() : nullptr)
    {
        Kelto_Bounding_Box xBox;
        // The shape's box is local to the body, so it is turned first and moved to the world
        // position afterwards.
        xBox.Transform(pxShape->GetBoundingBox(), GetOrientation(), false);
        xBox += xPosition;
        return xBox;
    }
    // Without a collision shape the box shrinks to the position itself, so the pickup still has a
    // place in the tree.
    return Kelto_Bounding_Box(xPosition.x, xPosition.x, xPosition.y, xPosition.y, xPosition.z, xPosition.z);
}

// ---------------------------------------------------------------------------
// Save block

void Kelto_ServerEntity_PickupObject::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Respawn time, dropped lifetime and maximum are not saved: they come from the blueprint. New
    // values belong at the end, with a higher version and a matching test in ReadFromChunkStream.
    xStream << iCHUNK_VERSION << m_xSpawnPosition;
    WriteMatrix(xStream, m_xSpawnOrientation);
    xStream << m_fRespawnTimer << m_fDroppedTimer << static_cast<u32>(m_iQuantity) << m_uPickupFlags << m_iSpawnCount
            << m_fDestroyTimer;
}

void Kelto_ServerEntity_PickupObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Blocks before 1000 start with the physical-object block (whose own version
    // word is small) and put this block's version after it; 1000 has its version
    // first and then that block; later versions have none.
    const u32 uPeek = xStream.PeekU32();
    s32 iVersion = static_cast<s32>(uPeek);
    if (uPeek >= 1000)
        xStream.SkipBytes(4);
    if (uPeek <= 1000)
        Kelto_ServerEntity_PhysicalObject::ReadFromChunkStream(xStream);
    if (uPeek < 1000)
        xStream >> iVersion;
    Kelto_Chunk_CheckVersion(static_cast<u32>(iVersion), true, static_cast<u32>(iCHUNK_VERSION));
    if (iVersion >= 1)
    {
        xStream >> m_xSpawnPosition;
        ReadMatrix(xStream, m_xSpawnOrientation);
    }
    u32 uQuantity = 0;
    xStream >> m_fRespawnTimer >> m_fDroppedTimer >> uQuantity >> m_uPickupFlags;
    // Undoes the cast made when writing, so a negative quantity comes back unchanged.
    m_iQuantity = static_cast<s32>(uQuantity);
    // Older blocks lack these last values, and the members then keep what they had.
    if (iVersion >= 1002)
        xStream >> m_iSpawnCount;
    if (iVersion >= 1003)
        xStream >> m_fDestroyTimer;
}

// ---------------------------------------------------------------------------
// Registry and tree

Kelto_HashedList<Kelto_ServerEntity_PickupObject>* Kelto_ServerEntity_PickupObject::GetRegistry()
{
    return &S().xRegistry;
}

Kelto_ServerEntity_PickupObject::Tree& Kelto_ServerEntity_PickupObject::GetTree()
{
    PickupStatics& s = S();
    // A clear here also defeats the frame test below, so a pickup added or removed in this frame
    // forces a rebuild.
    if (s.bTreeDirty)
    {
        s.xTree.Clear();
        s.bTreeDirty = false;
    }
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    // At most one refit per frame while the set of pickups stays the same: movement after the
    // first query of a frame shows up in the next one.
    if (!s.xTree.IsEmpty() && s.xTree.GetLastUpdateFrame() == uFrame)
        return s.xTree;
    s.apxObjects.clear();
    {
        Kelto_HashedList_It<Kelto_ServerEntity_PickupObject> xIt(&s.xRegistry, true);
        for (; !xIt.IsFinished(); xIt.Next())
            s.apxObjects.push_back(xIt.GetCurrent());
    }
    s.xTree.Update(s.apxObjects.data(), static_cast<u32>(s.apxObjects.size()), &PickupBounds, uFrame);
    return s.xTree;
}

// The emptied tree fails the frame test in GetTree, so the next request fills it again.
void Kelto_ServerEntity_PickupObject::ClearTree() { S().xTree.Clear(); }
