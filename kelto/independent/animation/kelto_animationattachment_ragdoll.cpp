/*
 * Linking an attachment builds a one-body constraint between a ragdoll body and the attachment's
 * world transform, Update drags the world side along, and unlinking or destruction takes the
 * constraint out again. Ragdolls are reached through the system that Get() returns, by default an
 * adapter which resolves the handle afresh in each call that takes one, so a ragdoll may vanish
 * between two calls. m_pxConstraint is the state these steps share: while it is null nothing is
 * pinned and Update returns at once. The remaining methods place, draw and visit the ragdoll's own
 * animation as if it were part of the carrying one.
 */
#include "kelto/independent/animation/kelto_animationattachment_ragdoll.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_animation.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_maths.h"

namespace
{
// The physics system's own ragdolls.
class PhysicsRagdollSystem : public Kelto_AnimationAttachment_RagdollSystem
{
public:
    bool Exists(s32 iRagdoll) override { return Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll) != nullptr; }
    Kelto_Animation* GetAnimation(s32 iRagdoll) override
    {
        // Two links can be missing here: the ragdoll itself, or its animation view. Either one
        // gives null, so callers need a single null test.
        Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll);
        Kelto_Physics_RagdollAnimation* pxView = pxRagdoll ? pxRagdoll->GetAnimation() : nullptr;
        return pxView ? pxView->GetAnimationInstance() : nullptr;
    }
    u32 GetNumBodies(s32 iRagdoll) override
    {
        Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll);
        return pxRagdoll ? pxRagdoll->GetNumCollisionObjects() : 0;
    }
    Kelto_Vector_3 GetBodyPosition(s32 iRagdoll, u32 uBody) override
    {
        Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll);
        // A missing ragdoll and an index past the last body both give the origin, which a caller
        // cannot tell from a body that really lies there. Indices therefore have to come from
        // GetNumBodies.
        if (!pxRagdoll || uBody >= pxRagdoll->GetNumCollisionObjects())
            return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return Kelto_Physics_RagdollMaths::ToVector3(pxRagdoll->GetCollisionObjectPosition(uBody));
    }
    Constraint* CreateConstraint(s32 iRagdoll, u32 uBody, const Kelto_Vector_3& xBodyAnchor,
                                 const Kelto_Matrix_3x3& xBodyFrame, const Kelto_Vector_3& xWorldAnchor,
                                 const Kelto_Matrix_3x3& xWorldFrame) override
    {
        using namespace Kelto_Physics_RagdollMaths;
        Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll);
        if (!pxRagdoll)
            return nullptr;
        // The local constraint is a template: Setup fills in the body side, SetWorldFrame the
        // world side, and AddConstraint returns the list entry made from it. Later moves go
        // through that entry's m_xConstraint, not through this local.
        Kelto_Physics_Constraint_OneBody xConstraint;
        Kelto_Physics_Ragdoll::SetupAttachmentConstraint(xConstraint, ToAVector3(xBodyAnchor), ToAligned(xBodyFrame),
                                                         pxRagdoll, uBody);
        xConstraint.SetWorldFrame(ToAVector3(xWorldAnchor), ToAligned(xWorldFrame));
        return pxRagdoll->AddConstraint(xConstraint, uBody);
    }
    void SetWorldAnchor(Constraint* pxConstraint, const Kelto_Vector_3& xWorldAnchor,
                        const Kelto_Matrix_3x3& xWorldFrame) override
    {
        using namespace Kelto_Physics_RagdollMaths;
        // No handle comes in, so this cannot notice that the ragdoll has gone. The caller must
        // know that the ragdoll still exists, as Update makes sure of before it calls.
        if (pxConstraint)
            pxConstraint->m_xConstraint.SetWorldFrame(ToAVector3(xWorldAnchor), ToAligned(xWorldFrame));
    }
    void RemoveConstraint(s32 iRagdoll, Constraint* pxConstraint) override
    {
        if (Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll))
            pxRagdoll->RemoveConstraint(pxConstraint);
    }
    void ClearFlags(s32 iRagdoll, u32 uFlags) override
    {
        if (Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll))
            pxRagdoll->m_uFlags &= ~uFlags;
    }
    void WakeUp(s32 iRagdoll) override
    {
        if (Kelto_Physics_Ragdoll* pxRagdoll = Kelto_Physics_Ragdoll::FindFromHandle(iRagdoll))
            pxRagdoll->WakeUp();
    }
};

PhysicsRagdollSystem s_xPhysicsRagdolls;
Kelto_AnimationAttachment_RagdollSystem* s_pxRagdollSystem = &s_xPhysicsRagdolls;
} // namespace

// Only the pointer is kept, so the installed system has to outlive its use. Attachments hand their
// constraint to whichever system is installed at that moment; swap systems while no attachment
// holds a constraint made by the previous one.
void Kelto_AnimationAttachment_RagdollSystem::Install(Kelto_AnimationAttachment_RagdollSystem* pxSystem)
{
    s_pxRagdollSystem = pxSystem ? pxSystem : &s_xPhysicsRagdolls;
}

Kelto_AnimationAttachment_RagdollSystem& Kelto_AnimationAttachment_RagdollSystem::Get() { return *s_pxRagdollSystem; }

Kelto_AnimationAttachment_Ragdoll::Kelto_AnimationAttachment_Ragdoll(s32 iRagdollHandle, u32 uRagdollMarkerHash,
                                                                     bool bDriveRagdollAnimation)
    : m_xLastAnchorPosition(0.0f, 0.0f, 0.0f),
      m_pxConstraint(nullptr),
      m_iRagdollHandle(iRagdollHandle),
      m_iBodyIndex(0),
      m_uRagdollMarkerHash(uRagdollMarkerHash),
      m_bDriveRagdollAnimation(bDriveRagdollAnimation)
{
}

// By the time the base destructor runs, a virtual call no longer reaches this class's Unlink, so
// the constraint has to be released here or the ragdoll would stay pinned.
Kelto_AnimationAttachment_Ragdoll::~Kelto_AnimationAttachment_Ragdoll() { DestroyConstraint(); }

Kelto_Animation* Kelto_AnimationAttachment_Ragdoll::GetRagdollAnimation() const
{
    Kelto_AnimationAttachment_RagdollSystem& rxRagdolls = Kelto_AnimationAttachment_RagdollSystem::Get();
    return rxRagdolls.Exists(m_iRagdollHandle) ? rxRagdolls.GetAnimation(m_iRagdollHandle) : nullptr;
}

bool Kelto_AnimationAttachment_Ragdoll::LinkToAnimation(Kelto_Animation* pxParentAnimation, u32 uMarkerHash,
                                                        bool bDeleteWithParent)
{
    // The base link comes first because CreateConstraint needs m_pxParentAnimation and the world
    // transform that follows from it. The result reports the link alone: with no ragdoll animation
    // to be found it is still true, and m_pxConstraint stays null.
    if (!Kelto_AnimationAttachment::LinkToAnimation(pxParentAnimation, uMarkerHash, bDeleteWithParent))
        return false;
    CreateConstraint();
    return true;
}

bool Kelto_AnimationAttachment_Ragdoll::LinkToAnimation(Kelto_Animation* pxParentAnimation, const char* pszMarkerName,
                                                        bool bDeleteWithParent)
{
    KELTO_ASSERT(pszMarkerName, "pszMarkerName");
    // A null name is passed on as KELTO_HASH_ID_UNSET, so both overloads share one path and the
    // constraint is built in one place.
    return LinkToAnimation(pxParentAnimation, pszMarkerName ? Kelto_GetHashID(pszMarkerName) : KELTO_HASH_ID_UNSET,
                           bDeleteWithParent);
}

void Kelto_AnimationAttachment_Ragdoll::Unlink()
{
    // Undone in the reverse order of linking. Without this step the constraint would go on holding
    // the ragdoll at its last anchor after the attachment has let go.
    DestroyConstraint();
    Kelto_AnimationAttachment::Unlink();
}

void Kelto_AnimationAttachment_Ragdoll::CreateConstraint()
{
    // Linking again replaces the old constraint, so the ragdoll is not held by two constraints of
    // the same attachment.
    DestroyConstraint();
    KELTO_ASSERT(!m_pxConstraint, "Failed to destroy existing constraint");
    if (!m_pxParentAnimation || m_pxConstraint)
        return;
    Kelto_AnimationAttachment_RagdollSystem& rxRagdolls = Kelto_AnimationAttachment_RagdollSystem::Get();
    Kelto_Animation* pxRagdollAnimation = GetRagdollAnimation();
    if (!pxRagdollAnimation)
        return;

    // A marker the ragdoll's animation lacks pins the ragdoll at its origin.
    Kelto_Vector_3 xMarkerPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xMarkerOrientation = Kelto_Maths::IdentityMatrix3x3;
    pxRagdollAnimation->GetMarkerPointTransform(m_uRagdollMarkerHash, &xMarkerPosition, &xMarkerOrientation, true);
    Kelto_Vector_3 xWorldPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xWorldOrientation = Kelto_Maths::IdentityMatrix3x3;
    GetWorldTransform(&xWorldPosition, &xWorldOrientation);

    m_iBodyIndex = 0;
    const u32 uBodies = rxRagdolls.GetNumBodies(m_iRagdollHandle);
    f32 fNearest = 0.0f;
    // Finds the body nearest to the marker. Squared distances order the bodies as true ones would,
    // without a root. Body 0 seeds the search and the strict comparison lets the lowest index win
    // a tie: squared distances 4, 1, 1 choose body 1.
    for (u32 u = 0; u < uBodies; ++u)
    {
        const Kelto_Vector_3 d = rxRagdolls.GetBodyPosition(m_iRagdollHandle, u) - xMarkerPosition;
        const f32 fDistance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (u == 0 || fDistance < fNearest)
        {
            fNearest = fDistance;
            m_iBodyIndex = static_cast<s32>(u);
        }
    }
    m_pxConstraint = rxRagdolls.CreateConstraint(m_iRagdollHandle, static_cast<u32>(m_iBodyIndex), xMarkerPosition,
                                                 xMarkerOrientation, xWorldPosition, xWorldOrientation);
}

void Kelto_AnimationAttachment_Ragdoll::DestroyConstraint()
{
    if (!m_pxConstraint)
        return;
    Kelto_AnimationAttachment_RagdollSystem& rxRagdolls = Kelto_AnimationAttachment_RagdollSystem::Get();
    // If the ragdoll has gone, its constraint went with it, so the pointer is dropped without
    // being passed on. Clearing it in both cases makes a second call harmless, which Unlink
    // followed by the destructor relies on.
    if (rxRagdolls.Exists(m_iRagdollHandle))
    {
        rxRagdolls.RemoveConstraint(m_iRagdollHandle, m_pxConstraint);
        rxRagdolls.ClearFlags(m_iRagdollHandle, RAGDOLL_PINNED_FLAG);
    }
    m_pxConstraint = nullptr;
}

Kelto_AnimationAttachment* Kelto_AnimationAttachment_Ragdoll::Clone(Kelto_Animation*)
{
    KELTO_ASSERT(false, "Cannot clone a ragdoll attachment.");
    return nullptr;
}

void Kelto_AnimationAttachment_Ragdoll::Update(f32, bool)
{
    // No once-per-frame gate: every call may drag the anchor.
    if (!m_pxConstraint)
        return;
    Kelto_AnimationAttachment_RagdollSystem& rxRagdolls = Kelto_AnimationAttachment_RagdollSystem::Get();
    if (!rxRagdolls.Exists(m_iRagdollHandle))
    {
        KELTO_ASSERT(false,
                     "Ragdoll attachment still exists but our ragdoll has been deleted. Potential dangling constraint "
                     "pointer.");
        // The constraint went with its ragdoll: it is never touched again.
        m_pxConstraint = nullptr;
        return;
    }
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
    GetWorldTransform(&xPosition, &xOrientation);
    // Measured from the last anchor applied, not from the last call, so slow drift adds up. The
    // limit is 0.001 units: at 0.0004 a call, the first two calls are skipped and the third, at
    // 0.0012, moves the anchor.
    const Kelto_Vector_3 d = xPosition - m_xLastAnchorPosition;
    if (d.x * d.x + d.y * d.y + d.z * d.z < ANCHOR_MOVE_EPSILON_SQUARED)
        return;
    rxRagdolls.SetWorldAnchor(m_pxConstraint, xPosition, xOrientation);
    // A ragdoll that has come to rest has to be awake for the moved anchor to pull it along, so
    // each applied move is followed by a wake-up.
    rxRagdolls.WakeUp(m_iRagdollHandle);
    m_xLastAnchorPosition = xPosition;
}

void Kelto_AnimationAttachment_Ragdoll::Render(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                               u32 uRenderFlags)
{
    // Without the drive flag the ragdoll's animation is neither placed nor drawn from here;
    // VisitAnimations applies the same test, so visitors meet the same animation that Render would
    // draw.
    if (!m_bDriveRagdollAnimation)
        return;
    if (Kelto_Animation* pxAnimation = GetRagdollAnimation())
    {
        pxAnimation->SetPositionAndOrientation(xPosition, xOrientation);
        pxAnimation->Render(uRenderFlags, -1);
    }
}

void Kelto_AnimationAttachment_Ragdoll::VisitAnimations(Kelto_AnimationVisitor& rxVisitor, bool bFlag,
                                                        u32 uRenderFlags)
{
    if (!m_bDriveRagdollAnimation)
        return;
    if (Kelto_Animation* pxAnimation = GetRagdollAnimation())
        rxVisitor.VisitAnimation(*pxAnimation, bFlag, uRenderFlags);
}

bool Kelto_AnimationAttachment_Ragdoll::UpdateTransform(const Kelto_AnimationAttachment_BoneTransform* pxBones,
                                                        const Kelto_Hierarchy* pxSkin, bool bWorldSpace)
{
    // The marker transform is brought up to date before the world transform is fetched. If either
    // step fails, the ragdoll's animation keeps its previous pose and the caller gets false. A
    // missing ragdoll animation is no failure.
    if (!UpdateMarkerTransform(pxBones, pxSkin, bWorldSpace))
        return false;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!GetWorldTransform(&xPosition, &xOrientation))
        return false;
    if (Kelto_Animation* pxAnimation = GetRagdollAnimation())
        pxAnimation->SetPositionAndOrientation(xPosition, xOrientation);
    return true;
}

u32 Kelto_AnimationAttachment_Ragdoll::GetTypeID()
{
    // Hashed once, on the first call, and then reused.
    static const u32 s_uID = Kelto_GetHashID("Kelto_AnimationAttachment_Ragdoll");
    return s_uID;
}

bool Kelto_Animation::RemoveRagdollAttachment(s32 iID)
{
    Kelto_AnimationAttachment* pxAttachment = FindAttachmentByID(iID);
    // The cast keeps an ID that belongs to another kind of attachment from being detached here;
    // such an ID gets false, just like an unknown one.
    if (!pxAttachment || !dynamic_cast<Kelto_AnimationAttachment_Ragdoll*>(pxAttachment))
        return false;
    pxAttachment->Detach(true);
    return true;
}
