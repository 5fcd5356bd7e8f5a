/*
 * Hangs other animations on the meshes of a container entity and hangs them on again after its
 * instance tree was rebuilt. A bone link is found by unique ID and node index, a marker link by
 * the hash of the marker. Each link that must survive a rebuild leaves a record in the entity's
 * list; RelinkChildAnimations goes through these records once the new tree stands. Unlinking takes
 * the record out first and then searches the tree for the mesh that carries the child. The two
 * visitors do the searches that cannot rely on a known unique ID.
 */
#include "kelto/independent/entity/container/kelto_containeranimationlink.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"

// The marker hash and attachment keep their defaults; a bone link is made again from the offset,
// node and unique ID alone.
Kelto_ContainerAnimationLink Kelto_ContainerAnimationLink::Bone(Kelto_Animation* pxChild, const Kelto_Vector_3& xPosition,
                                                                const Kelto_Quat& xOrientation, s32 iNodeIndex, u32 uUniqueID)
{
    Kelto_ContainerAnimationLink x;
    x.m_pxChildAnimation = pxChild;
    x.m_xPosition = xPosition;
    x.m_xOrientation = xOrientation;
    x.m_iNodeIndex = iNodeIndex;
    x.m_uUniqueID = uUniqueID;
    return x;
}

// The attachment is kept as a plain pointer and used again when relinking, so the record must
// leave the list before the attachment is freed.
Kelto_ContainerAnimationLink Kelto_ContainerAnimationLink::Marker(Kelto_Animation* pxChild, u32 uMarkerHash,
                                                                  Kelto_AnimationAttachment* pxAttachment)
{
    Kelto_ContainerAnimationLink x;
    x.m_pxChildAnimation = pxChild;
    x.m_uMarkerHash = uMarkerHash;
    x.m_pxAttachment = pxAttachment;
    return x;
}

// Takes out one record per call, the first match from the head. It returns at once, so the
// iterator is not advanced from a removed node.
bool Kelto_ContainerAnimationLinks::Remove(const Kelto_Animation* pxChild)
{
    for (List::Iterator it = m_xList.Begin(); it.IsValid(); ++it)
        if (it.GetData()->m_pxChildAnimation == pxChild)
            return m_xList.RemoveNode(it.GetNode());
    return false;
}

// The result points at the list's own record, so changes through it are seen by the next relink.
Kelto_ContainerAnimationLink* Kelto_ContainerAnimationLinks::Find(const Kelto_Animation* pxChild) const
{
    for (List::Iterator it = m_xList.Begin(); it.IsValid(); ++it)
        if (it.GetData()->m_pxChildAnimation == pxChild)
            return it.GetData();
    return nullptr;
}

namespace
{
Kelto_ContainerInstanceFilter MeshFilter()
{
    return Kelto_ContainerTraversalMask::ClassFilter(Kelto_ContainerTraversalMask::KindBit(KeltoContainerClass_Mesh));
}

// The node count of skin 0 of the animation; -1 without it.
s32 NodeCount(const Kelto_Animation* pxAnimation)
{
    const Kelto_Hierarchy* pxSkin = pxAnimation ? pxAnimation->GetSkin(0) : nullptr;
    return pxSkin ? pxSkin->GetNumberOfBones() : -1;
}

bool IsNodeOf(const Kelto_Animation* pxAnimation, s32 iNodeIndex)
{
    // Without a skin the count is -1, so no index passes and callers need no null test of their
    // own.
    return iNodeIndex >= 0 && iNodeIndex < NodeCount(pxAnimation);
}

// The animation of the mesh the marker is found on first, from the root down.
Kelto_ClientContainerInstance* MarkerMesh(Kelto_ClientContainerInstance* pxRoot, u32 uMarkerHash)
{
    // Hands back the mesh instance; callers fetch its animation, start its ticking or take its
    // physics object.
    return pxRoot ? pxRoot->FindMarkerMesh(uMarkerHash) : nullptr;
}
} // namespace

// Detaches the child from the first mesh that carries it (or carries what carries it).
class Kelto_ContainerUnlinkAnimationVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    explicit Kelto_ContainerUnlinkAnimationVisitor(Kelto_Animation* pxChild) : m_pxChild(pxChild) {}
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override { rxFilter = MeshFilter(); }
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        if (!Kelto_ClientContainerInstance_Mesh::Cast(&rxPart))
            return;
        // The tree is searched instead of trusting a recorded ID, which serves bone and marker
        // links alike.
        Kelto_Animation* pxAnimation = rxPart.GetAnimation();
        if (pxAnimation && pxAnimation->DetachChildAnimation(m_pxChild))
        {
            m_bFound = true;
            m_uStop = 1;
        }
    }

    Kelto_Animation* m_pxChild;
    bool m_bFound = false;
};

// Links a bone record to the first mesh below the former mesh's parent whose skin has the node;
// with wrap set, to node 0 of the first mesh with a skin.
class Kelto_ContainerRelinkAnimationVisitor : public Kelto_ClientContainerInstanceVisitor
{
public:
    // The record is held by reference and rewritten on success, so it must outlive the traversal.
    Kelto_ContainerRelinkAnimationVisitor(Kelto_ContainerAnimationLink& rxLink, bool bWrap) : m_rxLink(rxLink), m_bWrap(bWrap) {}
    void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override { rxFilter = MeshFilter(); }
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        if (!Kelto_ClientContainerInstance_Mesh::Cast(&rxPart))
            return;
        Kelto_Animation* pxAnimation = rxPart.GetAnimation();
        const s32 iCount = NodeCount(pxAnimation);
        // A null animation also counts as -1, so this return is what allows the pointer to be used
        // further down.
        if (iCount < 0)
            return;
        s32 iIndex = m_rxLink.m_iNodeIndex;
        // Example: a record for node 7 meets a mesh with 5 nodes. The first pass skips that mesh;
        // the wrapping pass uses node 0. An index the mesh does have is kept in both passes.
        if (iIndex >= iCount)
        {
            if (!m_bWrap)
                return;
            iIndex = 0;
        }
        // A negative index fails here before any attach is tried, as only indices that are too
        // high are wrapped.
        const bool bOk = iIndex >= 0 && pxAnimation->AttachAnimationToBone(m_rxLink.m_pxChildAnimation, m_rxLink.m_xPosition,
                                                                           m_rxLink.m_xOrientation, iIndex, false, 0);
        if (!bOk)
        {
            // The stop flag stays unset, so a failed attach does not end the search and a later
            // mesh may still take the child.
            KELTO_ASSERT(bOk, "Failed to relink animation.");
            return;
        }
        // The record now names the mesh and node that took the child, so the next rebuild looks
        // there first. After a wrap the former node index is gone.
        m_rxLink.m_uUniqueID = rxPart.GetUniqueID();
        m_rxLink.m_iNodeIndex = iIndex;
        m_bFound = true;
        m_uStop = 1;
    }

    Kelto_ContainerAnimationLink& m_rxLink;
    bool m_bWrap;
    bool m_bFound = false;
};

// ---------------------------------------------------------------------------
// The entity's side of the links

bool Kelto_ClientEntity_Container::LinkChildAnimation(Kelto_Animation* pxChildAnimation, const Kelto_Vector_3& xPosition,
                                                      const Kelto_Quat& xOrientation, s32 iNodeIndex, u32 uUniqueID,
                                                      bool bDeleteWithParent)
{
    if (!pxChildAnimation)
    {
        KELTO_ASSERT(pxChildAnimation, "Child animation is null, can't link.");
        return false;
    }
    if (uUniqueID == Kelto_ContainerAnimationLink::uNO_UNIQUE_ID)
    {
        KELTO_ASSERTF(0, "Can't link anim to container. Invalid Unique ID (parent entity %u)", GetGuid());
        return false;
    }
    // Only a report: the link is still tried with the flag set.
    KELTO_ASSERT(!bDeleteWithParent, "bDeleteWithParent is not fully supported!");
    Kelto_Animation* pxAnimation = GetInstanceAnimation(uUniqueID);
    // The node is checked before attaching; a missing instance and a node outside the skin end in
    // the same failure report below.
    if (pxAnimation && IsNodeOf(pxAnimation, iNodeIndex))
    {
        const bool bLinked =
            pxAnimation->AttachAnimationToBone(pxChildAnimation, xPosition, xOrientation, iNodeIndex, bDeleteWithParent, 0);
        // A child that goes with its parent is not made again after a rebuild.
        if (!bLinked || bDeleteWithParent)
            return bLinked;
        // Recorded only once the attach has worked, so a relink deals only with links that once
        // held. New records go to the head, where Remove and Find meet them first.
        m_xAnimationLinks.AddToHead(
            Kelto_ContainerAnimationLink::Bone(pxChildAnimation, xPosition, xOrientation, iNodeIndex, uUniqueID));
        return true;
    }
    KELTO_ASSERTF(false, "Failed to link to child entity %u.", GetGuid());
    return false;
}

Kelto_AnimationAttachment* Kelto_ClientEntity_Container::LinkChildAnimationToMarker(Kelto_Animation* pxChildAnimation,
                                                                                   u32 uMarkerHash)
{
    if (!pxChildAnimation)
    {
        KELTO_ASSERT(pxChildAnimation, "Child animation is null, can't link.");
        return nullptr;
    }
    // The marker is looked up in the whole tree and the first mesh with it wins, so no unique ID
    // is needed or recorded.
    Kelto_ClientContainerInstance* pxMesh = MarkerMesh(m_pxInstance, uMarkerHash);
    Kelto_Animation* pxAnimation = pxMesh ? pxMesh->GetAnimation() : nullptr;
    if (pxAnimation)
    {
        Kelto_AnimationAttachment_Animation* pxAttachment = KELTO_NEW Kelto_AnimationAttachment_Animation(pxChildAnimation, false);
        if (pxAttachment && pxAttachment->LinkToAnimation(pxAnimation, uMarkerHash, false))
        {
            pxMesh->StartTicking();
            m_xAnimationLinks.AddToHead(Kelto_ContainerAnimationLink::Marker(pxChildAnimation, uMarkerHash, pxAttachment));
            return pxAttachment;
        }
        // Neither a record nor the caller has this pointer yet, so a failed link has to free it
        // here.
        delete pxAttachment;
    }
    KELTO_ASSERTF(false, "Failed to link to child entity %u.", GetGuid());
    return nullptr;
}

bool Kelto_ClientEntity_Container::UnlinkChildAnimation(Kelto_Animation* pxChildAnimation)
{
    if (!pxChildAnimation)
        return false;
    // The record goes first: whatever the tree answers, the child may now free its attachment.
    m_xAnimationLinks.Remove(pxChildAnimation);
    // With no tree the result is false although the record may have been removed: the result
    // speaks of the detaching, not of the record.
    if (!m_pxInstance)
        return false;
    Kelto_ContainerUnlinkAnimationVisitor xVisitor(pxChildAnimation);
    m_pxInstance->Traverse(xVisitor);
    return xVisitor.m_bFound;
}

// Safe to repeat for a child that is still attached, as both branches leave such a link alone. A
// marker is searched for afresh, since another mesh may carry it now. A bone link tries its
// recorded mesh first, then the other meshes below the same parent.
void Kelto_ClientEntity_Container::RelinkChildAnimation(Kelto_ContainerAnimationLink* pxLink)
{
    if (!pxLink || !pxLink->m_pxChildAnimation)
        return;
    Kelto_Animation* pxChild = pxLink->m_pxChildAnimation;
    if (pxLink->IsMarkerLink())
    {
        // The mesh survived the rebuild, and the link with it.
        if (pxChild->GetParent())
            return;
        bool bRelinked = false;
        // The attachment made at link time is used again, so the pointer that
        // LinkChildAnimationToMarker returned stays the one in use.
        Kelto_ClientContainerInstance* pxMesh = MarkerMesh(m_pxInstance, pxLink->m_uMarkerHash);
        Kelto_Animation* pxAnimation = pxMesh ? pxMesh->GetAnimation() : nullptr;
        // An attachment still hanging on an animation is not attached a second time.
        if (pxAnimation && !pxLink->m_pxAttachment->HasParentAnimation())
            bRelinked = pxLink->m_pxAttachment->LinkToAnimation(pxAnimation, pxLink->m_uMarkerHash, false);
        if (bRelinked && Kelto_Network::IsServer())
        {
            // The server object is changed only if it names this entity as its parent and is
            // linked with physics. The handle is read after the relink, because the rebuild may
            // have given the marker's mesh another physics object.
            Kelto_ServerEntity_PhysicalObject* pxServer = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxChild->GetEntityGuid());
            // The object must not collide with the body that now carries it.
            if (pxServer && pxServer->GetParentGuid() == GetGuid() && pxServer->IsLinkedWithPhysics() &&
                pxServer->GetPhysicsObject())
                pxServer->GetPhysicsObject()->SetNoCollisionHandle(GetPhysicsHandleOfMarker(pxLink->m_uMarkerHash));
        }
        KELTO_ASSERTF(bRelinked, "Failed to relink animation for container entity %u", GetGuid());
        return;
    }
    if (pxLink->m_uUniqueID == Kelto_ContainerAnimationLink::uNO_UNIQUE_ID)
    {
        KELTO_ASSERTF(0, "Invalid Unique ID (container entity %u)", GetGuid());
        return;
    }
    bool bRelinked = false;
    if (Kelto_ClientContainerInstance* pxInstance = FindInstance(pxLink->m_uUniqueID))
    {
        Kelto_Animation* pxParentAnimation = pxInstance->GetAnimation();
        KELTO_ASSERTF(pxParentAnimation, "Null animation for container entity %u, unique ID %u)", GetGuid(), pxLink->m_uUniqueID);
        if (pxParentAnimation)
        {
            // If the child already hangs on this mesh, the link survived the rebuild; attaching
            // again would add a second attachment for it.
            for (Kelto_AnimationAttachment* pxAttachment = pxParentAnimation->GetFirstAttachment(); pxAttachment;
                 pxAttachment = pxAttachment->GetNext())
                if (pxAttachment->GetAnimation() == pxChild)
                    return;
            // A rebuilt mesh may have fewer nodes than before; the record then falls through to
            // the search below.
            if (IsNodeOf(pxParentAnimation, pxLink->m_iNodeIndex))
                bRelinked = pxParentAnimation->AttachAnimationToBone(pxChild, pxLink->m_xPosition, pxLink->m_xOrientation,
                                                                      pxLink->m_iNodeIndex, false, 0);
        }
    }
    if (!bRelinked)
    {
        // The mesh went with the rebuild: another mesh of its collection takes the child.
        if (Kelto_ClientContainerInstance* pxParent = FindInstance(pxLink->m_uUniqueID >> 8))
        {
            // The shift by 8 dropped the last level of the ID: 0x0305 gives parent 0x03. Two full
            // passes are made so that a later mesh with the exact node is preferred to node 0 of
            // an earlier one.
            Kelto_ContainerRelinkAnimationVisitor xExact(*pxLink, false);
            pxParent->Traverse(xExact);
            bRelinked = xExact.m_bFound;
            if (!bRelinked)
            {
                Kelto_ContainerRelinkAnimationVisitor xWrapped(*pxLink, true);
                pxParent->Traverse(xWrapped);
                bRelinked = xWrapped.m_bFound;
            }
        }
        KELTO_ASSERTF(bRelinked, "Failed to relink animation for container entity %u, unique ID %u", GetGuid(),
                      pxLink->m_uUniqueID);
    }
}

s32 Kelto_ClientEntity_Container::GetPhysicsHandleOfMarker(u32 uMarkerHash)
{
    Kelto_ClientContainerInstance_Mesh* pxMesh = Kelto_ClientContainerInstance_Mesh::Cast(MarkerMesh(m_pxInstance, uMarkerHash));
    Kelto_Physics_Object* pxPhysics = pxMesh ? pxMesh->GetPhysicsObject() : nullptr;
    // The result is -1 when the marker is not found, when its instance is no mesh or when the mesh
    // has no physics object.
    return pxPhysics ? pxPhysics->GetHandle() : -1;
}

bool Kelto_ClientEntity_Container::GetMarkerTransform(u32 uUniqueID, u32 uMarkerHash, Kelto_Vector_3& rxPosition,
                                                      Kelto_Matrix_3x3& rxOrientation, bool bWorld)
{
    // The marker is read from this one instance, not from the first mesh in the tree that has it.
    // Without an animation the result is false and both outputs stay untouched.
    Kelto_Animation* pxAnimation = GetInstanceAnimation(uUniqueID);
    return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarkerHash, &rxPosition, &rxOrientation, bWorld, -1);
}

void Kelto_ClientEntity_Container::RelinkChildAnimations()
{
    // Relinking may rewrite a record in place but neither adds nor removes one, so the list keeps
    // its shape during the walk. Call this once the new tree is in place, since each record is
    // resolved against the current instances.
    m_xAnimationLinks.ForEach([this](Kelto_ContainerAnimationLink& rxLink) { RelinkChildAnimation(&rxLink); });
}
