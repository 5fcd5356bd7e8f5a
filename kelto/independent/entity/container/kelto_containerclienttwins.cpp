/*
 * Answers the server side's questions about a container from the client objects that exist at the
 * moment of the call. Most queries resolve a GUID with FindEntity or FindPart, then read the part
 * found or send a visitor down the tree that appends one record per matching part. The two
 * constraint queries instead take a client instance the caller already holds. Nothing is cached
 * between calls, so each GUID query looks its entity up afresh. The records carry raw pointers to
 * definitions, physics objects and volume groups, so a caller should use them at once and not keep
 * them.
 */
#include "kelto/independent/entity/container/kelto_containerclienttwins.h"

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_constraint.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_waypointblocker.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"

namespace
{
// The one place where a GUID is resolved, so that every query searches for its entity with the
// same second argument.
Kelto_ClientEntity_Container* FindEntity(u32 uGuid) { return Kelto_ClientEntity_Container::FindByGUID(uGuid, true); }

// Folds a missing entity and a missing part into one null, so callers have a single case to test.
Kelto_ClientContainerInstance* FindPart(u32 uGuid, Kelto_Container_UniqueID uID)
{
    Kelto_ClientEntity_Container* pxEntity = FindEntity(uGuid);
    return pxEntity ? pxEntity->FindInstance(uID) : nullptr;
}

// The meshes and waypoint blockers below an instance, as link blocking reads them.
class BlockingPartVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    // Keeps a reference to the caller's vector, which must therefore outlive the visitor.
    explicit BlockingPartVisitor(std::vector<Kelto_ServerEntity_Container_ClientSide::BlockingPart>& raxParts)
        : m_raxParts(raxParts)
    {
    }
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
    {
        // One bit per class, or-ed together, so that a part of either class passes the filter.
        rxFilter = Kelto_ContainerTraversalMask::ClassFilter(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Mesh) |
                                                             Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_WaypointBlocker));
    }
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        // Fields that do not apply keep their defaults: a mesh sets no volumes, a blocker sets
        // neither the animation flag nor the physics object.
        Kelto_ServerEntity_Container_ClientSide::BlockingPart xPart;
        xPart.m_uUniqueID = rxPart.GetUniqueID();
        xPart.m_pxDefinition = rxPart.GetDefinition();
        if (Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(&rxPart))
        {
            // Only the presence of an animation is recorded; its time is a separate query,
            // GetMeshAnimationTime.
            xPart.m_bHasAnimation = pxMesh->GetAnimation() != nullptr;
            xPart.m_pxPhysics = pxMesh->GetPhysicsObject();
        }
        else if (Kelto_ClientContainerInstance_WaypointBlocker* pxBlocker = Kelto_ClientContainerInstance_WaypointBlocker::Cast(&rxPart))
            xPart.m_pxVolumes = &pxBlocker->GetVolumeGroup();
        else
            return;
        // Reached only after one of the casts succeeded, so a part of another class never leaves a
        // half-filled record.
        m_raxParts.push_back(xPart);
    }

private:
    std::vector<Kelto_ServerEntity_Container_ClientSide::BlockingPart>& m_raxParts;
};

// The nearest collection above a part, through attachments.
const Kelto_ClientContainerInstance_Collection* OwningCollection(const Kelto_ClientContainerInstance& xPart)
{
    // The walk starts at the parent, so the part itself is never the answer. For a mesh on an
    // attachment in collection B, itself inside collection A, it passes the attachment and returns
    // B.
    for (const Kelto_ClientContainerInstance* px = xPart.GetParent(); px; px = px->GetParent())
        if (const Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(px))
            return pxCollection;
    return nullptr;
}

// Every mesh of the tree with its body, the body's reach and whether its collection can still
// take damage.
class ForcePartVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    explicit ForcePartVisitor(std::vector<Kelto_ServerEntity_Container_ClientSide::ForcePart>& raxParts) : m_raxParts(raxParts) {}
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
    {
        rxFilter = Kelto_ContainerTraversalMask::ClassFilter(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Mesh));
    }
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(&rxPart);
        // Everything below uses mesh calls, so a part that is not a mesh adds no record.
        if (!pxMesh)
            return;
        Kelto_ServerEntity_Container_ClientSide::ForcePart xPart;
        xPart.m_uUniqueID = pxMesh->GetUniqueID();
        xPart.m_pxDefinition = pxMesh->GetDefinition();
        xPart.m_pxPhysics = pxMesh->GetPhysicsObject();
        // Both the body and its proxy data may be absent; the radius then keeps its default and
        // the mesh is still listed.
        if (xPart.m_pxPhysics && xPart.m_pxPhysics->GetCollisionProxyData())
            xPart.m_fRadius = xPart.m_pxPhysics->GetCollisionProxyData()->GetBoundingRadius();
        // A mesh with no collection above it keeps the default collection ID and the default
        // health flag.
        if (const Kelto_ClientContainerInstance_Collection* pxCollection = OwningCollection(*pxMesh))
        {
            xPart.m_uCollectionID = pxCollection->GetUniqueID();
            const Kelto_ClientContainerInstance_Health* pxHealth =
                Kelto_ClientContainerInstance_Health::Cast(pxCollection->GetHealthInstance(false));
            // All three conditions must hold. A collection with health 0.5 counts as live; the
            // same one with the OFF flag, with health 0.0 or with no health instance does not.
            xPart.m_bCollectionHealthLive =
                pxHealth && !pxHealth->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_OFF) && pxHealth->GetCurrentHealth() > 0.0f;
        }
        // Meshes without a physics object are listed too, so the reader must test m_pxPhysics
        // before using it.
        m_raxParts.push_back(xPart);
    }

private:
    std::vector<Kelto_ServerEntity_Container_ClientSide::ForcePart>& m_raxParts;
};

// Where a constraint frame held by a body stands in the world now.
bool FrameInWorld(const Kelto_Physics_ConstraintBody& xFrame, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation)
{
    // The rigid body is asked for only when the frame says it has one; a frame without a body has
    // no world placement here and gives false.
    const Kelto_Physics_RigidBodyInstance* pxBody = xFrame.HasBody() ? xFrame.GetRigidBody() : nullptr;
    if (!pxBody)
        return false;
    const Kelto_Physics_BodyState& xState = *pxBody->GetBodyState();
    // Offset and position come from the same body state, so they belong to the same moment. A body
    // at (10, 0, 0) with a world offset of (0, 2, 0) puts the frame at (10, 2, 0).
    const Kelto_AVector3 xPoint = xState.m_xPosition + xFrame.GetWorldOffset(xState);
    rxPosition = Kelto_Vector_3(xPoint.x, xPoint.y, xPoint.z);
    rxOrientation.FromMatrix(xFrame.GetWorldFrame(xState));
    return true;
}
} // namespace

Kelto_ContainerClientTwins& Kelto_ContainerClientTwins::Instance()
{
    // Built on the first call and shared by all callers from then on. The class declares no data
    // of its own, so the sharing carries no state between queries.
    static Kelto_ContainerClientTwins s_xInstance;
    return s_xInstance;
}

// ---------------------------------------------------------------------------
// The server instances' twins

bool Kelto_ContainerClientTwins::GetMeshBoundingBox(u32 uGuid, Kelto_Container_UniqueID uID, Kelto_Bounding_Box& rxBox)
{
    // False covers three cases the caller can't tell apart: no entity, no part, or a part that
    // gives no box.
    Kelto_ClientContainerInstance* pxPart = FindPart(uGuid, uID);
    return pxPart && pxPart->GetBoundingBox(rxBox);
}

bool Kelto_ContainerClientTwins::GetSharedMeshCachedData(u32 uGuid, Kelto_Container_UniqueID uID,
                                                         Kelto_Container_SharedMeshCachedData& rxData)
{
    // A part that exists but is not a collection also ends in false, because the cast then yields
    // null.
    const Kelto_ClientContainerInstance_Collection* pxCollection =
        Kelto_ClientContainerInstance_Collection::Cast(FindPart(uGuid, uID));
    return pxCollection && pxCollection->GetSharedMeshCachedData(rxData);
}

f32 Kelto_ContainerClientTwins::GetConstraintStrength(const Kelto_ClientContainerInstance& xTwin)
{
    // dynamic_cast also accepts classes derived from the constraint class. Any other twin gives
    // -1, which stays distinct from a constraint whose health has reached 0.
    const Kelto_ClientContainerInstance_Constraint* pxConstraint = dynamic_cast<const Kelto_ClientContainerInstance_Constraint*>(&xTwin);
    return pxConstraint ? pxConstraint->GetConstraintHealth() : -1.0f;
}

bool Kelto_ContainerClientTwins::GetConstraintBodyFrames(const Kelto_ClientContainerInstance& xTwin, Kelto_Vector_3 axPosition[2],
                                                         Kelto_Quat axOrientation[2])
{
    const Kelto_ClientContainerInstance_TwoBodyConstraint* pxTwin =
        dynamic_cast<const Kelto_ClientContainerInstance_TwoBodyConstraint*>(&xTwin);
    // Until the set-up flag is on, the constraint is not read, even if the twin has the right
    // type.
    if (!pxTwin || !pxTwin->GetFlag(Kelto_ClientContainerInstance_Constraint::uFLAG_SET_UP))
        return false;
    const Kelto_Physics_Constraint_TwoBody* pxConstraint = pxTwin->GetTwoBodyConstraint();
    if (!pxConstraint)
        return false;
    // Both frames go into locals first, so that when the second body is missing the caller's
    // arrays are left untouched rather than half written.
    Kelto_Vector_3 axFoundPosition[2];
    Kelto_Quat axFoundOrientation[2];
    if (!FrameInWorld(pxConstraint->m_xBodyA, axFoundPosition[0], axFoundOrientation[0]) ||
        !FrameInWorld(pxConstraint->m_xBodyB, axFoundPosition[1], axFoundOrientation[1]))
        return false;
    // Index 0 is body A and index 1 is body B, in both arrays.
    for (u32 u = 0; u < 2; ++u)
    {
        axPosition[u] = axFoundPosition[u];
        axOrientation[u] = axFoundOrientation[u];
    }
    return true;
}

// ---------------------------------------------------------------------------
// The server entity's questions

bool Kelto_ContainerClientTwins::GetPhysicsEntries(u32 uGuid, std::vector<PhysicsEntry>& raxEntries)
{
    // The blocks are found by GUID in a register of their own, but they only count while the
    // entity exists.
    if (!FindEntity(uGuid))
        return false;
    // An entity without a register still returns true with nothing appended, which tells "no
    // physics" apart from "no entity".
    if (const Kelto_ContainerPhysicsBlockRegister* pxBlocks = Kelto_ContainerPhysicsBlockRegister::FindByOwnerGUID(uGuid))
        pxBlocks->ForEach([&](const Kelto_ContainerPhysicsBlock& xBlock) {
            PhysicsEntry xEntry;
            xEntry.m_uUniqueID = xBlock.GetUniqueID();
            xEntry.m_pxPhysics = xBlock.GetPhysics();
            raxEntries.push_back(xEntry);
        });
    return true;
}

bool Kelto_ContainerClientTwins::GetBlockingParts(u32 uGuid, Kelto_Container_UniqueID uID, std::vector<BlockingPart>& raxParts)
{
    Kelto_ClientContainerInstance* pxPart = FindPart(uGuid, uID);
    if (!pxPart)
        return false;
    BlockingPartVisitor xVisitor(raxParts);
    pxPart->Traverse(xVisitor);
    // True means the part was found; the list may still have gained no records. Existing records
    // are kept, since the visitor only appends.
    return true;
}

bool Kelto_ContainerClientTwins::GetMeshAnimationTime(u32 uGuid, Kelto_Container_UniqueID uID, f32& rfTime)
{
    const Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(FindPart(uGuid, uID));
    // On failure rfTime is not written, so the caller's value survives.
    if (!pxMesh)
        return false;
    rfTime = pxMesh->GetAnimationTime();
    return true;
}

const Kelto_ClientContainerInstance* Kelto_ContainerClientTwins::FindClientInstance(u32 uGuid, Kelto_Container_UniqueID uID)
{
    // The client tree keeps ownership, so the pointer must not be held across a rebuild of that
    // tree.
    return FindPart(uGuid, uID);
}

bool Kelto_ContainerClientTwins::GetPartBoundingSphere(u32 uGuid, Kelto_Container_UniqueID uID, f32& rfRadius,
                                                       Kelto_Vector_3& rxCentre)
{
    Kelto_ClientContainerInstance* pxPart = FindPart(uGuid, uID);
    return pxPart && pxPart->GetBoundingSphere(rfRadius, rxCentre);
}

bool Kelto_ContainerClientTwins::GetForceParts(u32 uGuid, std::vector<ForcePart>& raxParts)
{
    Kelto_ClientEntity_Container* pxEntity = FindEntity(uGuid);
    Kelto_ClientContainerInstance* pxRoot = pxEntity ? pxEntity->GetInstance() : nullptr;
    // An entity can exist before or between its trees; without a root there is nothing to walk and
    // the answer is false, not an empty success.
    if (!pxRoot)
        return false;
    ForcePartVisitor xVisitor(raxParts);
    pxRoot->Traverse(xVisitor);
    return true;
}

bool Kelto_ContainerClientTwins::ApplyRadialImpulse(u32 uGuid, const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xFirst,
                                                    const Kelto_Vector_3& xSecond, const Kelto_ApplyForceData& xForce,
                                                    s32 iPhysicsHandle)
{
    Kelto_ClientEntity_Container* pxEntity = FindEntity(uGuid);
    // The entity does the work, and its own result is passed on, so false can also mean that the
    // entity declined the impulse.
    return pxEntity && pxEntity->ApplyLinearImpulseFromMsg(xCentre, xFirst, xSecond, xForce, iPhysicsHandle);
}

bool Kelto_ContainerClientTwins::WakeDynamicPhysics(u32 uGuid, Kelto_Container_UniqueID uID)
{
    Kelto_ClientEntity_Container* pxEntity = FindEntity(uGuid);
    if (!pxEntity)
        return false;
    // The invalid ID stands for the whole container and selects the root; any other ID selects one
    // part.
    Kelto_ClientContainerInstance* pxPart =
        uID == uKELTO_CONTAINER_UNIQUE_ID_INVALID ? pxEntity->GetInstance() : pxEntity->FindInstance(uID);
    // Finding the part is not enough: the result is true only when the wake call reports a value
    // above zero.
    return pxPart && pxPart->WakeDynamicPhysics() > 0;
}

s32 Kelto_ContainerClientTwins::GetPartPhysicsHandle(u32 uGuid, u32 uAttachmentKey, bool bSecond)
{
    Kelto_ClientEntity_Container* pxEntity = FindEntity(uGuid);
    if (!pxEntity || !pxEntity->GetInstance())
        return -1;
    // Both start at -1, the "no handle" answer, so a body that FindBodies does not fill in is
    // reported as missing.
    s32 iLast = -1;
    s32 iFirst = -1;
    Kelto_ClientContainerInstance_Constraint::FindBodies(pxEntity->GetInterface(), uAttachmentKey, iLast, iFirst);
    // The handles come back in the order last, first; bSecond picks the latter of these.
    return bSecond ? iFirst : iLast;
}
