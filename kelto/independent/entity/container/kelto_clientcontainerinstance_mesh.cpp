/*
 * Runs the mesh part of a container: an animated skin, an optional physics body and a bounding box
 * published to the parent. Initialise builds the animation first, since no body is made without
 * it, and then offers a dynamic body to the physics blocks. After that the transform flows one of
 * two ways: SetTransform pushes a placement into the body, or a dynamic body that is not held
 * leads and OnExternalMovement copies its placement out. OnTick advances the animation, and a
 * timer can turn the part dynamic when it ends. The DYNAMIC flag and the body type are separate,
 * and on a network client they differ.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_screenshot_system.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_attachment.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

namespace
{
// Shared by all meshes and read when a body is created, so a change affects bodies made afterwards
// and leaves existing ones as they are.
bool s_bBodyFlagSwitchA = false;
bool s_bBodyFlagSwitchB = false;

// The blueprint parameters of a Physics part.
const u32 uGRAVITY_SCALE_KEY = 0xB65BD7BCu;
// ApplyPhysicsParameters passes each of these keys together with the value from the part's
// definition as the default.
const u32 uELASTICITY_KEY = 0xD97F79B9u;
const u32 uFRICTION_KEY = 0xAB1486FAu;
const u32 uDRAG_KEY = 0x002F2D34u;
const u32 uANGULAR_DRAG_KEY = 0x80C53A16u;
const u32 uMASS_KEY = 0x003306F4u;

// NaN fails both comparisons and comes back unchanged; other values end up in 0 to 1.
f32 Clamp01(f32 f)
{
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// An exact comparison on purpose of the caller: MovePhysicsTo treats a body at precisely zero as
// one that has not been placed yet.
bool IsOrigin(const Kelto_Vector_3& x)
{
    return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f;
}

// Compares element by element with a tolerance of 1e-6, so rounding noise does not cause a write
// to the body. An element that is NaN counts as equal, because the comparison is then false.
bool OrientationDiffers(const Kelto_Matrix_3x3& a, const Kelto_Matrix_3x3& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.m_axRows[i].x - b.m_axRows[i].x) > 1e-6f || std::fabs(a.m_axRows[i].y - b.m_axRows[i].y) > 1e-6f ||
            std::fabs(a.m_axRows[i].z - b.m_axRows[i].z) > 1e-6f)
            return true;
    return false;
}

// Exact, without a tolerance: the smallest change of one side makes OnTick publish the box again.
bool BoxesDiffer(const Kelto_Bounding_Box& a, const Kelto_Bounding_Box& b)
{
    return a.MinX != b.MinX || a.MaxX != b.MaxX || a.MinY != b.MinY || a.MaxY != b.MaxY || a.MinZ != b.MinZ || a.MaxZ != b.MaxZ;
}

// An ID of 0 stands for no controller. The cast also turns a controller of another kind into null,
// so callers have a single case to test.
Kelto_AnimationController_Animation* FindAnimationController(Kelto_Animation* pxAnimation, u32 uID)
{
    if (!pxAnimation || uID == 0)
        return nullptr;
    return dynamic_cast<Kelto_AnimationController_Animation*>(pxAnimation->GetControllerAnimation(uID));
}
} // namespace

// Animation and body are left null until Initialise. The creation time is taken here, so the delay
// in IsHiddenByDelay counts from construction and not from the first frame drawn.
Kelto_ClientContainerInstance_Mesh::Kelto_ClientContainerInstance_Mesh(const Kelto_Container* pxDefinition,
                                                                       Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                       Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent), m_bBoundingBoxValid(false), m_pxParentBoxSlot(nullptr),
      m_pxAnimation(nullptr),
      m_pxPhysicsObject(nullptr), m_pxBodyHint(nullptr), m_uCurrentControllerID(0), m_fStartTimeParameter(0.0f),
      m_fCreationTime(Kelto_Timers::GetGameTime()), m_iSavedPhysicsType(iNO_SAVED_TYPE)
{
    // Cast requires this mark, so the object answers as a mesh from here until the end of its
    // destructor.
    SetMeshInstance(true);
}

Kelto_ClientContainerInstance_Mesh::~Kelto_ClientContainerInstance_Mesh()
{
    const Kelto_Container_Mesh& xMesh = GetMesh();
    // A state change or rebuild that destroys this mesh leaves its play position for the next mesh
    // of the key.
    Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
    // The play position is kept just for a state change or rebuild, and just with a sharing key,
    // as a later mesh finds it by that key. This has to happen before the animation is deleted,
    // because the timer is read from its controller.
    if ((IsStateTransition() || Kelto_ClientContainer_StaticFlags::s_bInstanceRebuildInProgress) && pxParent && m_pxAnimation && xMesh.m_uAnimationSharingKey != 0)
    {
        Kelto_AnimationController_Animation* pxController = FindAnimationController(m_pxAnimation, m_uCurrentControllerID);
        pxParent->StoreAnimationTimer(xMesh.m_uAnimationHash, xMesh.m_uAnimationSharingKey,
                                      pxController ? pxController->GetParametricTimer() : 0.0f, (u32)xMesh.m_iAnimationFlags);
    }
    delete m_pxAnimation;
    m_pxAnimation = nullptr;
    DestroyPhysicsObject();
    if (GetInterface())
        GetInterface()->UnregisterMesh(this);
    // Whoever destroys it, the collection's copy no longer counts it.
    SetBoundingBox(nullptr);
    // Cleared after the slot has been emptied through SetBoundingBox; in the other order the
    // parent would keep the old box.
    m_pxParentBoxSlot = nullptr;
    // What is left of the object is no longer a mesh.
    SetMeshInstance(false);
}

// The caller receives a newly allocated part without animation or body; Initialise has to follow
// before it can be drawn or moved.
Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Mesh::Create(const Kelto_Container* pxDefinition,
                                                                          Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                          Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Mesh(pxDefinition, pxInterface, pxParent);
}

// Null, another classification or a missing mesh mark gives null. The destructor removes the mark
// last, so a mesh that is no longer whole is not handed out.
Kelto_ClientContainerInstance_Mesh* Kelto_ClientContainerInstance_Mesh::Cast(Kelto_ClientContainerInstance* pxInstance)
{
    // The game may register its own kinds for the classification; only this class answers.
    return pxInstance && pxInstance->GetClassification() == KeltoContainerClass_Mesh && pxInstance->IsMeshInstance()
               ? static_cast<Kelto_ClientContainerInstance_Mesh*>(pxInstance)
               : nullptr;
}

// The cast is unchecked: the constructor must have been given a mesh definition.
const Kelto_Container_Mesh& Kelto_ClientContainerInstance_Mesh::GetMesh() const
{
    return *static_cast<const Kelto_Container_Mesh*>(GetDefinition());
}

void Kelto_ClientContainerInstance_Mesh::SetBodyFlagSwitches(bool bFirst, bool bSecond)
{
    s_bBodyFlagSwitchA = bFirst;
    s_bBodyFlagSwitchB = bSecond;
}

void Kelto_ClientContainerInstance_Mesh::GetBodyFlagSwitches(bool& rbFirst, bool& rbSecond)
{
    rbFirst = s_bBodyFlagSwitchA;
    rbSecond = s_bBodyFlagSwitchB;
}

u32 Kelto_ClientContainerInstance_Mesh::GetOptions() const
{
    return GetMesh().m_uMeshFlags;
}

// The server simulates a dynamic part itself. A client drives the body from outside instead,
// although the part still carries the DYNAMIC flag there.
u32 Kelto_ClientContainerInstance_Mesh::GetDynamicType()
{
    return Kelto_Network::IsServer() ? KELTO_PHYSICS_OBJECT_DYNAMIC : KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
}

bool Kelto_ClientContainerInstance_Mesh::IsExcludedFromSearches() const
{
    return (GetOptions() & OPTION_EXCLUDED_FROM_SEARCHES) != 0;
}

// Both bits are required. The option that forbids external control has no effect on a mesh that is
// not dynamic.
bool Kelto_ClientContainerInstance_Mesh::ForbidsExternalControl() const
{
    return (GetOptions() & (OPTION_NO_EXTERNAL_CONTROL | OPTION_DYNAMIC)) == (OPTION_NO_EXTERNAL_CONTROL | OPTION_DYNAMIC);
}

// Needs the three bits together; a test for a nonzero result would accept a mesh with just one of
// them.
bool Kelto_ClientContainerInstance_Mesh::IsSharedDynamic() const
{
    const u32 uAll = OPTION_SHARED_BLOCK | OPTION_DYNAMIC | OPTION_OWN_BLOCK;
    return (GetOptions() & uAll) == uAll;
}

// A mesh without an animation cannot wait for its end, and one without physics has nothing to
// release, so both are ruled out here.
bool Kelto_ClientContainerInstance_Mesh::BecomesDynamicAfterAnimation() const
{
    const u32 uOptions = GetOptions();
    return (uOptions & OPTION_DYNAMIC_AFTER_ANIM) && (uOptions & OPTION_DYNAMIC) && !(uOptions & OPTION_NO_PHYSICS) &&
           GetMesh().m_uAnimationHash != 0;
}

bool Kelto_ClientContainerInstance_Mesh::StartsAtParameter() const
{
    return (GetOptions() & OPTION_START_AT_PARAMETER) || BecomesDynamicAfterAnimation();
}

// Created at 100 with m_fFloatC = 5, a mesh is hidden at 103 and shown from 105 on. With
// OPTION_HIDDEN_AFTER_DELAY the two halves swap: shown at 103, hidden from 105 on.
bool Kelto_ClientContainerInstance_Mesh::IsHiddenByDelay() const
{
    const bool bAfterDelay = (GetOptions() & OPTION_HIDDEN_AFTER_DELAY) != 0;
    if (Kelto_Timers::GetGameTime() < m_fCreationTime + GetMesh().m_fFloatC)
        return !bAfterDelay;
    return bAfterDelay;
}

// Returns -1 when there is no body, which is why the result is signed.
s32 Kelto_ClientContainerInstance_Mesh::GetPhysicsObjectType() const
{
    return m_pxPhysicsObject ? (s32)m_pxPhysicsObject->GetType() : -1;
}

// A result of 0 can mean the start of the animation or that there is no controller.
f32 Kelto_ClientContainerInstance_Mesh::GetAnimationTime() const
{
    Kelto_AnimationController_Animation* pxController = FindAnimationController(m_pxAnimation, m_uCurrentControllerID);
    return pxController ? pxController->GetParametricTimer() : 0.0f;
}

// ---------------------------------------------------------------------------
// Animation

void Kelto_ClientContainerInstance_Mesh::CreateAnimation()
{
    // Initialise can run more than once; the existing animation is kept, so it plays on instead of
    // starting over.
    if (m_pxAnimation)
        return;
    const Kelto_Container_Mesh& xMesh = GetMesh();
    // Without a skin there is no animation, and Initialise then makes no body and registers no
    // mesh. As the pointer stays null, a later Initialise tries again.
    if (xMesh.m_uSkinHash == 0 || !Kelto_Animation_System::FindSkin(xMesh.m_uSkinHash))
        return;
    m_pxAnimation = new Kelto_Animation(xMesh.m_uSkinHash);
    m_pxAnimation->SetEntityGuid(GetOwnerGUID());
    f32 fStartTime = 0.0f;
    f32 fTweenIn = 0.0f;
    Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
    const u32 uOptions = GetOptions();
    if (pxParent && xMesh.m_uAnimationHash != 0)
    {
        // A predecessor matters just when the definition asks for one of the two tweens and has a
        // sharing key to find it by.
        const bool bHasPrevious = (xMesh.m_bTween || xMesh.m_bAnimatedTween) && xMesh.m_uAnimationSharingKey != 0;
        // The collection picks the start time from the remembered timer, a random start or the
        // parameter. Without a collection as parent the animation starts at 0.
        fStartTime = pxParent->GetAnimationStartTime(xMesh.m_uAnimationHash, xMesh.m_uAnimationSharingKey,
                                                     bHasPrevious || (uOptions & OPTION_REMEMBERED_TIMER),
                                                     (uOptions & OPTION_RANDOM_START) != 0,
                                                     StartsAtParameter() ? m_fStartTimeParameter : 0.0f);
        u32 uPrevious = 0, uPreviousFlags = 0;
        f32 fPreviousTime = 0.0f;
        if (bHasPrevious && pxParent->GetPreviousAnimation(xMesh.m_uAnimationHash, xMesh.m_uAnimationSharingKey, uPrevious,
                                                           fPreviousTime, uPreviousFlags))
        {
            // The old animation is started at full weight as the pose to blend away from. It must
            // be created before the new controller, whose tween fades in over it.
            Kelto_AnimationBlend* pxBlend = new Kelto_AnimationBlend(1.0f);
            pxBlend->SetWeight(1.0f);
            Kelto_AnimationController_Animation* pxPrevious = dynamic_cast<Kelto_AnimationController_Animation*>(
                m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(uPreviousFlags, 0, uPrevious, pxBlend,
                                                                                   nullptr, *m_pxAnimation));
            if (pxPrevious)
            {
                // Holds the predecessor for the moment; the ID of the mesh's own controller
                // replaces it further down.
                m_uCurrentControllerID = pxPrevious->GetHashID();
                if (fPreviousTime != 0.0f)
                    pxPrevious->SetParametricTime(fPreviousTime, false);
                pxPrevious->Play();
            }
            fTweenIn = 0.1f;
        }
    }
    // Without an animation of its own the console's skin hook never asks for per-frame updates.
    if (xMesh.m_uAnimationHash != 0)
    {
        Kelto_AnimationBlend* pxBlend = nullptr;
        // With a predecessor the new animation fades in over 0.1; without one it has full weight
        // at once, since there is nothing to blend from.
        if (fTweenIn > 0.0f)
            pxBlend = xMesh.m_bAnimatedTween ? new Kelto_AnimationBlend_AnimatedTween(fTweenIn, false)
                                             : new Kelto_AnimationBlend_Tween(fTweenIn, false);
        else
        {
            pxBlend = new Kelto_AnimationBlend(1.0f);
            pxBlend->SetWeight(1.0f);
        }
        Kelto_AnimationController_Animation* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
            m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID((u32)xMesh.m_iAnimationFlags, 0,
                                                                               xMesh.m_uAnimationHash, pxBlend, nullptr,
                                                                               *m_pxAnimation));
        // Zero when no controller was made, which FindAnimationController answers with null.
        m_uCurrentControllerID = pxController ? pxController->GetHashID() : 0;
        if (pxController)
        {
            if (fStartTime != 0.0f)
                pxController->SetParametricTime(fStartTime, false);
            pxController->Play();
            StartTicking();
            // Read after the start time has been set, so an animation that begins partway through
            // gets a shorter timer.
            f32 fLength = pxController->GetRemainingTime();
            // A remaining time of 1e30 or more is treated as having no end, so neither timer is
            // registered for it.
            if (fLength < 1e30f)
            {
                // The plain tween adds its fade to the wait: 2.0 left and a fade of 0.1 give a
                // timer of 2.1. With the animated tween the timer stays at 2.0.
                if (!xMesh.m_bAnimatedTween && fTweenIn > 0.0f)
                    fLength += fTweenIn;
                if (fLength > 0.0f)
                {
                    // The flag makes Initialise take the DYNAMIC state off again until the timer
                    // fires. Setting one without the other would leave the part waiting for
                    // nothing or not waiting at all.
                    if (BecomesDynamicAfterAnimation())
                    {
                        RegisterTimer(fLength, uTIMER_BECOME_DYNAMIC);
                        SetFlag(FLAG_DYNAMIC_AFTER_ANIM);
                    }
                    if (pxParent && pxParent->IsListeningForAnimFinished(*this))
                        RegisterTimer(fLength, uTIMER_ANIM_FINISHED);
                }
            }
        }
        // Advances the animation by a tiny step at once, so its first update does not have to wait
        // for OnTick.
        m_pxAnimation->UpdateAndPlaySounds(0.0001f, true);
    }
    if (xMesh.m_uWordA & uRENDER_BLACK)
        m_pxAnimation->SetTintColour(0.0f, 0.0f, 0.0f, true);
}

// ---------------------------------------------------------------------------
// Physics

void Kelto_ClientContainerInstance_Mesh::DestroyPhysicsObject()
{
    // The hint comes from the body and has to be dropped with it. The saved type is left alone, so
    // a held part is still held after its body is gone.
    if (m_pxPhysicsObject)
        Kelto_Physics_Object::Destroy(m_pxPhysicsObject);
    m_pxPhysicsObject = nullptr;
    m_pxBodyHint = nullptr;
    ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
}

void Kelto_ClientContainerInstance_Mesh::CreatePhysicsObject()
{
    DestroyPhysicsObject();
    const Kelto_Container_Mesh& xMesh = GetMesh();
    const u32 uOptions = GetOptions();
    // This is the fallback type. External control, the dynamic option and root motion are tested
    // after it, in that order, and the first that applies replaces it.
    u32 uType = m_iSavedPhysicsType != iNO_SAVED_TYPE ? KELTO_PHYSICS_OBJECT_EXTERNALCONTROL : KELTO_PHYSICS_OBJECT_STATIC;
    // Removes a request for external control that the options forbid, so that the test below falls
    // through to the dynamic case.
    if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL) && ForbidsExternalControl())
        ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL);
    if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL))
        uType = KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
    else if (uOptions & OPTION_DYNAMIC)
    {
        // Set on server and client alike, even though GetDynamicType gives them different body
        // types.
        SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
        uType = GetDynamicType();
    }
    else if ((u32)xMesh.m_iAnimationFlags & uANIM_FLAG_ROOT_MOTION)
        uType = KELTO_PHYSICS_OBJECT_EXTERNALCONTROL;
    m_pxPhysicsObject = Kelto_Physics_Object::Create(uType);
    m_pxBodyHint = m_pxPhysicsObject ? m_pxPhysicsObject->GetRigidBodyInstance() : nullptr;
    if (!m_pxPhysicsObject)
    {
        KELTO_ASSERT(m_pxPhysicsObject, "Failed to create physics object.");
        // The flag was set before the body existed. Without a body it must go again, or the part
        // would be taken for one that a body leads.
        ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
        return;
    }
    s32 iProxy = (s32)(uOptions & OPTION_PROXY_MASK);
    m_pxPhysicsObject->SetCollisionCategory(xMesh.m_uValueC);
    m_pxPhysicsObject->SetCollideWithMask(xMesh.m_uValueD);
    if (Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr)
        if (Kelto_CollisionObject* pxBounds = pxSkin->GetCollisionObject())
        {
            m_pxPhysicsObject->SetCollisionProxyData(pxBounds);
            // Proxy 3 needs a collision mesh in the skin; if there is none, the body falls back to
            // proxy 0.
            if (iProxy == 3 && !pxSkin->GetCollisionMesh())
                iProxy = 0;
        }
    m_pxPhysicsObject->SetCollisionProxy(iProxy);
    if (uOptions & OPTION_NO_BROADPHASE_B)
        m_pxPhysicsObject->SetExcludedFromBroadphaseB(true);
    if (uOptions & OPTION_BODY_FLAG_1000000)
        m_pxPhysicsObject->SetExcludedFromBroadphaseC(true);
    if (s_bBodyFlagSwitchA)
        m_pxPhysicsObject->SetObjectCollisionEffects(true);
    if (s_bBodyFlagSwitchB)
        m_pxPhysicsObject->SetEnvironmentCollisionEffects(true);
    // Both calls come last: the parameters need the body and the DYNAMIC flag, and the disabling
    // rule needs the type and the radius of the collision data set above.
    ApplyPhysicsParameters();
    UpdatePhysicsDisabled();
}

// The values come from a sibling: the collection's physics child, or rather its leaf, which must
// be a Physics part. If a link of that chain is missing, the body keeps the values it has.
void Kelto_ClientContainerInstance_Mesh::ApplyPhysicsParameters()
{
    Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
    if (!pxParent || !m_pxPhysicsObject || !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC))
        return;
    Kelto_ClientContainerInstance* pxChild = pxParent->GetPhysicsChild();
    Kelto_ClientContainerInstance* pxLeaf = pxChild ? pxChild->GetLeafInstance() : nullptr;
    if (!pxLeaf || pxLeaf->GetClassification() != KeltoContainerClass_Physics)
        return;
    const Kelto_Container_Physics& xPhysics = *static_cast<const Kelto_Container_Physics*>(pxLeaf->GetDefinition());
    const Kelto_Container_Physics_Param& xDefault = xPhysics.m_xParam;
    m_pxPhysicsObject->SetGravityScale(xPhysics.GetBlueprintFloat(uGRAVITY_SCALE_KEY, xDefault.m_fGravityScale));
    m_pxPhysicsObject->SetRestitution(Clamp01(xPhysics.GetBlueprintFloat(uELASTICITY_KEY, xDefault.m_fElasticity)));
    const f32 fFriction = xPhysics.GetBlueprintFloat(uFRICTION_KEY, xDefault.m_fFriction);
    // Friction has a lower limit but no upper one, unlike elasticity, which is held to 0 to 1.
    m_pxPhysicsObject->SetFriction(fFriction < 0.0f ? 0.0f : fFriction);
    // The body keeps 1 - drag of its velocity per step.
    m_pxPhysicsObject->SetLinearDamping(1.0f - Clamp01(1.0f - xPhysics.GetBlueprintFloat(uDRAG_KEY, xDefault.m_fDrag)));
    // The double subtraction limits the drag to 0 to 1. A drag of 0.1 stays 0.1, 1.5 becomes 1 - 0
    // = 1, and -0.2 becomes 1 - 1 = 0.
    m_pxPhysicsObject->SetAngularDamping(
        1.0f - Clamp01(1.0f - xPhysics.GetBlueprintFloat(uANGULAR_DRAG_KEY, xDefault.m_fAngularDrag)));
    const f32 fMass = xPhysics.GetBlueprintFloat(uMASS_KEY, xDefault.m_fMass);
    // A mass of 4 gives 0.25. Zero or a negative mass cannot be inverted and gives 10, the same as
    // a mass of 0.1.
    const f32 fInverseMass = fMass > 0.0f ? 1.0f / fMass : 10.0f;
    if (fInverseMass != m_pxPhysicsObject->GetInverseMass(false))
        m_pxPhysicsObject->SetInverseMass(fInverseMass);
}

// Applies on clients alone. There the body of a dynamic part is driven from outside, and if its
// bounding radius is below 1 it is switched off: 0.4 is disabled, 1.5 stays active. A body without
// collision data counts as radius 0 and so as small.
void Kelto_ClientContainerInstance_Mesh::UpdatePhysicsDisabled()
{
    if (Kelto_Network::IsServer() || !m_pxPhysicsObject)
        return;
    const Kelto_CollisionObject* pxCollision = m_pxPhysicsObject->GetCollisionProxyData();
    const f32 fRadius = pxCollision ? pxCollision->GetBoundingRadius() : 0.0f;
    const bool bDisabled = (m_pxPhysicsObject->GetType() == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL &&
                            GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC) && fRadius < 1.0f) ||
                           GetFlag(FLAG_PHYSICS_DISABLED);
    if (m_pxPhysicsObject->IsDisabled() != bDisabled)
        m_pxPhysicsObject->SetDisabled(bDisabled);
}

// The flag is stored even when there is no body, so a client applies the request when one is
// created. An existing body is switched directly, without the size rule of UpdatePhysicsDisabled.
void Kelto_ClientContainerInstance_Mesh::SetPhysicsDisabled(bool bDisabled)
{
    if (bDisabled)
        SetFlag(FLAG_PHYSICS_DISABLED);
    else
        ClearFlag(FLAG_PHYSICS_DISABLED);
    if (m_pxPhysicsObject && m_pxPhysicsObject->IsDisabled() != bDisabled)
        m_pxPhysicsObject->SetDisabled(bDisabled);
}

void Kelto_ClientContainerInstance_Mesh::SetHeldPhysics(bool bHeld)
{
    // The saved type doubles as the held state. Without this test a second hold would save
    // EXTERNALCONTROL over the real type, and the release could not restore it.
    if (bHeld == (m_iSavedPhysicsType != iNO_SAVED_TYPE))
        return;
    if (bHeld)
    {
        // A hold without a body saves STATIC, so that the held state is still recorded.
        if (m_pxPhysicsObject)
        {
            m_iSavedPhysicsType = (s32)m_pxPhysicsObject->GetType();
            m_pxPhysicsObject->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
        }
        else
            m_iSavedPhysicsType = KELTO_PHYSICS_OBJECT_STATIC;
    }
    else
    {
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetType((u32)m_iSavedPhysicsType);
        m_iSavedPhysicsType = iNO_SAVED_TYPE;
    }
    // Both depend on the state that has just changed: the disabling rule looks at the body type,
    // which is different now.
    ApplyPhysicsParameters();
    UpdatePhysicsDisabled();
}

// Returns 1 when a body was woken and 0 otherwise. Disabled bodies and those that are not
// simulated are left asleep.
s32 Kelto_ClientContainerInstance_Mesh::WakeDynamicPhysics()
{
    if (!m_pxPhysicsObject || m_pxPhysicsObject->GetType() != KELTO_PHYSICS_OBJECT_DYNAMIC || m_pxPhysicsObject->IsDisabled())
        return 0;
    m_pxPhysicsObject->Wake();
    return 1;
}

// ---------------------------------------------------------------------------
// Initialise and placement

void Kelto_ClientContainerInstance_Mesh::Initialise(Kelto_ClientContainerInstance* pxParent,
                                                    Kelto_ContainerInitialiseContext& rxContext)
{
    Kelto_ClientContainerInstance::Initialise(pxParent, rxContext);
    // These flags are worked out again below. A repeated Initialise would otherwise keep answers
    // from the previous run.
    ClearFlag(FLAG_PHYSICS_BLOCK | KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS | KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE |
              FLAG_PHYSICS_HELD);
    const u32 uOptions = GetOptions();
    CreateAnimation();
    if (m_pxAnimation)
    {
        // A part that is forced off loses its body but keeps its animation. When it comes back,
        // the missing body is created again by the branch below.
        if (IsForcedOff())
            DestroyPhysicsObject();
        else if (!m_pxPhysicsObject)
        {
            if (!(uOptions & OPTION_NO_PHYSICS))
                CreatePhysicsObject();
        }
        else
            ApplyPhysicsParameters();
    }
    const bool bInBlock = !(uOptions & OPTION_OWN_BLOCK);
    // A part that is forced off counts as sharing physics as well, although its body has just been
    // destroyed.
    if (bInBlock && (uOptions & OPTION_DYNAMIC) && !(uOptions & OPTION_NO_PHYSICS) && (m_pxPhysicsObject || IsForcedOff()))
        SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS);
    if (bInBlock)
        SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE);
    if (m_pxPhysicsObject)
    {
        m_pxPhysicsObject->SetOwnerGuid(GetOwnerGUID());
        // The counters collect totals for the caller: 0 meshes that cast shadows, 1 bodies, 2
        // dynamic bodies and 3 meshes open to line tests.
        ++rxContext.m_auCounters[1];
        if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC))
        {
            // Dropping the low eight bits puts parts that differ just there into one block: 0x1203
            // and 0x1204 both give 0x12. A mesh with a block of its own uses its full ID.
            const u32 uBlockID = bInBlock ? GetUniqueID() >> 8 : GetUniqueID();
            bool bAccepted = false;
            if (rxContext.m_pxBlocks)
                bAccepted = rxContext.m_pxBlocks->RegisterPhysicsBlock(m_pxPhysicsObject, uBlockID, GetUniqueID(),
                                                                       IsSharedDynamic(), (uOptions & OPTION_BLOCK_FLAG) != 0);
            ++rxContext.m_auCounters[2];
            // An accepted body makes the next UpdateTransform take its placement from the body. A
            // refused one that cannot be externally controlled is held instead, so SetTransform
            // still places it.
            if (bAccepted)
                SetFlag(FLAG_PHYSICS_BLOCK);
            else if (ForbidsExternalControl())
                SetFlag(FLAG_PHYSICS_HELD);
        }
    }
    if (m_pxAnimation)
    {
        if (IsForcedOff())
        {
            // The feature bit and the registration are changed together, so traversal and
            // interface agree on whether this mesh takes part.
            GetTraversalMask().ClearFeatureBits(2);
            if (GetInterface())
                GetInterface()->UnregisterMesh(this);
        }
        else
        {
            GetTraversalMask().SetFeatureBits(2);
            if (GetInterface())
                GetInterface()->RegisterMesh(this);
        }
        if (!(GetMesh().m_uWordA & uRENDER_NO_SHADOW_A) && !IsForcedOff() && !IsOff())
            ++rxContext.m_auCounters[0];
        if (!(uOptions & OPTION_NO_LINE_TESTS) && !IsForcedOff())
            ++rxContext.m_auCounters[3];
    }
    // Must come after the block registration, which looks at the DYNAMIC flag. From here the body
    // is driven from outside until the timer hands it back to physics.
    if (GetFlag(FLAG_DYNAMIC_AFTER_ANIM) && GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC))
    {
        ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    }
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED);
}

void Kelto_ClientContainerInstance_Mesh::MovePhysicsTo(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxPhysicsObject)
        return;
    const Kelto_Vector_3 xCurrent = m_pxPhysicsObject->GetPosition();
    // Compared as squares, so the limit of 1e-6 means a distance of 0.001. Smaller moves leave the
    // body untouched.
    const f32 fDistanceSquared = (xPosition - xCurrent).MagnitudeSquared();
    if (fDistanceSquared > 1e-6f)
    {
        // A short step from a known place is a normal move. The first placement, a jump of 15 or
        // more and a body still at the origin are teleports: 3 units are moved, 20 are teleported.
        if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SET) && std::sqrt(fDistanceSquared) < 15.0f && !IsOrigin(xCurrent))
            m_pxPhysicsObject->SetPosition(xPosition);
        else
            m_pxPhysicsObject->TeleportPosition(xPosition);
    }
    if (OrientationDiffers(xOrientation, m_pxPhysicsObject->GetOrientation()))
        m_pxPhysicsObject->SetOrientation(xOrientation, false);
}

void Kelto_ClientContainerInstance_Mesh::UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Vector_3 xUsedPosition = xPosition;
    Kelto_Matrix_3x3 xUsedOrientation = xOrientation;
    // The block has already placed this body, so its transform overrides the one passed in. The
    // flag is used up here, and the next call pushes the given transform into the body again.
    if (m_pxPhysicsObject && GetFlag(FLAG_PHYSICS_BLOCK))
    {
        xUsedPosition = m_pxPhysicsObject->GetPosition();
        xUsedOrientation = m_pxPhysicsObject->GetOrientation();
        ClearFlag(FLAG_PHYSICS_BLOCK);
    }
    else if (m_pxPhysicsObject)
        MovePhysicsTo(xPosition, xOrientation);
    if (m_pxAnimation)
        m_pxAnimation->SetPositionAndOrientation(xUsedPosition, xUsedOrientation);
    Kelto_ClientContainerInstance::UpdateTransform(xUsedPosition, xUsedOrientation);
    // Runs after the base has taken the transform, because the server part is asked to work out
    // its blocking for the new place.
    if (GetMesh().FindsBlockedWaypoints() && Kelto_Network::IsServer())
        if (Kelto_ServerEntity_Container* pxServer = Kelto_ServerEntity_Container::FindByGUID(GetOwnerGUID(), true))
            if (Kelto_ServerContainerInstance* pxInstance = pxServer->GetServerInstance(GetUniqueID()))
                pxInstance->UpdateWaypointBlocking(true);
}

void Kelto_ClientContainerInstance_Mesh::SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                      bool bNotifyParent)
{
    Kelto_Vector_3 xUsedPosition = xPosition;
    Kelto_Matrix_3x3 xUsedOrientation = xOrientation;
    // Read once and passed on, since PlaceAnimationAndBox uses it to decide whether root motion
    // owns the placement.
    const bool bDynamic = GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
    if (m_pxPhysicsObject)
    {
        if (!bDynamic || GetFlag(FLAG_PHYSICS_HELD))
        {
            // While the part waits for its animation to end, the body is not moved from here; the
            // animation, the box and the base still take the given transform.
            if (!GetFlag(FLAG_DYNAMIC_AFTER_ANIM))
                MovePhysicsTo(xPosition, xOrientation);
        }
        else
        {
            // A dynamic body that is not held leads: the caller's transform is dropped and the
            // body's own is stored in its place.
            xUsedPosition = m_pxPhysicsObject->GetPosition();
            xUsedOrientation = m_pxPhysicsObject->GetOrientation();
        }
    }
    PlaceAnimationAndBox(xUsedPosition, xUsedOrientation, bDynamic, bNotifyParent);
}

void Kelto_ClientContainerInstance_Mesh::PlaceAnimationAndBox(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                              bool bDynamic, bool bNotifyParent)
{
    if (m_pxAnimation)
    {
        // Root motion on a part that is not dynamic places the animation itself in OnTick; writing
        // the position here would interfere with that movement.
        if (!(((u32)GetMesh().m_iAnimationFlags & uANIM_FLAG_ROOT_MOTION) && !bDynamic))
            m_pxAnimation->SetPositionAndOrientation(xPosition, xOrientation);
        // The box is read from the animation, so this has to follow its placement.
        RefreshBounds();
    }
    Kelto_ClientContainerInstance::SetTransform(xPosition, xOrientation, bNotifyParent);
}

void Kelto_ClientContainerInstance_Mesh::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    // Placing the body first means that SetTransform finds no distance left to cover and makes no
    // ordinary move of the jump. A simulated body is not touched here; unless it is held,
    // SetTransform goes back to the body's own position.
    if (m_pxPhysicsObject && (m_pxPhysicsObject->GetType() == KELTO_PHYSICS_OBJECT_STATIC ||
                              m_pxPhysicsObject->GetType() == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL))
    {
        m_pxPhysicsObject->TeleportPosition(xPosition);
        m_pxPhysicsObject->SetOrientation(xOrientation, false);
    }
    SetTransform(xPosition, xOrientation, true);
}

void Kelto_ClientContainerInstance_Mesh::OnExternalMovement()
{
    if (!m_pxPhysicsObject || !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC) || GetFlag(FLAG_PHYSICS_HELD))
        return;
    // The body's transform is at the end of a chain of reads through memory that a frame of
    // many moving bodies has long left; what placing the animation and the boxes reads next is
    // fetched meanwhile.
    if (m_pxBodyHint)
        m_pxBodyHint->PrefetchPlacement();
    // These fetches are hints and change no result. They can be removed or reordered without
    // affecting behaviour, just the time spent waiting for memory.
    if (m_pxAnimation)
        m_pxAnimation->PrefetchPlacement();
    __builtin_prefetch(&GetPosition());
    __builtin_prefetch(GetDefinition());
    Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
    if (pxParent)
        pxParent->PrefetchChildren();
    const Kelto_Vector_3 xPosition = m_pxPhysicsObject->GetPosition();
    const Kelto_Matrix_3x3 xOrientation = m_pxPhysicsObject->GetOrientation();
    // A body at rest ends here and saves the bounds update and the call to the parent.
    if (!HasTransformChanged(xPosition, xOrientation))
        return;
    // A dynamic body that is not held leads: SetTransform would read back the transform just
    // read, and this runs for every moving mesh every frame.
    PlaceAnimationAndBox(xPosition, xOrientation, true, false);
    // The base was told not to notify the parent, so the move is reported here, after the box is
    // up to date.
    if (pxParent)
        pxParent->OnMeshMoved(*this);
}

void Kelto_ClientContainerInstance_Mesh::SetBoundingBox(const Kelto_Bounding_Box* pxBox)
{
    // The box is stored even when it fails the check. Its contents may be used just while the
    // valid flag is set.
    m_bBoundingBoxValid = pxBox && CheckBoundingBox(*pxBox);
    if (pxBox)
        m_xBoundingBox = *pxBox;
    // The parent's slot follows in the same call, with null for an invalid box, so the collection
    // does not go on counting old bounds.
    if (m_pxParentBoxSlot)
        m_pxParentBoxSlot->Set(m_bBoundingBoxValid ? &m_xBoundingBox : nullptr);
}

// Fills the new slot at once with the present box or with null, so the parent need not wait for
// the next movement. Passing null detaches the mesh from its slot.
void Kelto_ClientContainerInstance_Mesh::BindParentBoxSlot(Kelto_ContainerChildBox* pxSlot)
{
    m_pxParentBoxSlot = pxSlot;
    SetBoundingBox(m_bBoundingBoxValid ? &m_xBoundingBox : nullptr);
}

void Kelto_ClientContainerInstance_Mesh::RefreshBounds()
{
    if (!m_pxAnimation)
    {
        SetBoundingBox(nullptr);
        return;
    }
    Kelto_Bounding_Box xBox;
    m_pxAnimation->GetBoundingBox(xBox);
    SetBoundingBox(&xBox);
}

// ---------------------------------------------------------------------------
// Ticks and timers

void Kelto_ClientContainerInstance_Mesh::StartTicking()
{
    // The test keeps a second start from registering the part twice.
    if (!IsRegisteredOnTick())
        RegisterOnTick();
}

void Kelto_ClientContainerInstance_Mesh::OnTick()
{
    if (!m_pxAnimation)
    {
        SetBoundingBox(nullptr);
        return;
    }
    const Kelto_Container_Mesh& xMesh = GetMesh();
    const bool bRootMotion = ((u32)xMesh.m_iAnimationFlags & uANIM_FLAG_ROOT_MOTION) != 0;
    // Stays at -1 unless one of the two cases below applies. A screenshot freezes the animation
    // with 0. Root motion computes its own step: a frame time of 0.016, m_fFloatD of 1 and a time
    // scale of 0.5 give 0.032. A time scale of 0 skips the division.
    f32 fStep = -1.0f;
    if (Kelto_Screenshot_System::IsTakingScreenshot())
        fStep = 0.0f;
    else if (bRootMotion && Kelto_Timers::GetGameTimeScale() > 0.0f)
        fStep = Kelto_Timers::GetFrameTime() * xMesh.m_fFloatD / Kelto_Timers::GetGameTimeScale();
    // The result is discarded, so the call is there for its effect inside the animation.
    if (GetOptions() & OPTION_REFRESH_BOUNDS)
        (void)m_pxAnimation->GetCoarseBoundingSphereRadius();
    // The root delta and the box below describe the pose after this step, so the update has to
    // come before both.
    m_pxAnimation->UpdateAndPlaySounds(fStep, true);
    if (bRootMotion)
    {
        Kelto_Vector_3 xDelta(0.0f, 0.0f, 0.0f);
        Kelto_Quat xRotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (m_pxAnimation->GetRootDeltaTransform(&xDelta, &xRotation))
        {
            // The delta is local to the part. It is turned by the present orientation before being
            // added, so a step forward follows the way the mesh faces.
            const Kelto_Vector_3 xPosition = GetPosition() + xDelta * GetOrientation();
            Kelto_Matrix_3x3 xDeltaMatrix;
            xRotation.ToMatrix(xDeltaMatrix);
            const Kelto_Matrix_3x3 xOrientation = GetOrientation() * xDeltaMatrix;
            // A dynamic body that is not held has its placement from physics, and root motion must
            // not pull it away.
            if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC) || GetFlag(FLAG_PHYSICS_HELD))
            {
                MovePhysicsTo(xPosition, xOrientation);
                m_pxAnimation->SetPositionAndOrientation(xPosition, xOrientation);
            }
        }
    }
    Kelto_Bounding_Box xBox;
    m_pxAnimation->GetBoundingBox(xBox);
    // The parent is told just when the box differs from the stored one or none was valid, which
    // spares it work for poses that do not change the bounds.
    if (!m_bBoundingBoxValid || BoxesDiffer(xBox, m_xBoundingBox))
    {
        SetBoundingBox(&xBox);
        if (GetParent())
            GetParent()->OnChildMoved();
    }
}

void Kelto_ClientContainerInstance_Mesh::OnTimerExpired(u32 uContextHash)
{
    if (uContextHash == uTIMER_BECOME_DYNAMIC)
    {
        // Cleared before the early return, so that SetTransform can move the body again even if
        // the part was taken under external control in the meantime.
        ClearFlag(FLAG_DYNAMIC_AFTER_ANIM);
        if (GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC) || GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL))
            return;
        // Must be set before the two calls below: ApplyPhysicsParameters returns at once without
        // it, and the size rule for clients tests it.
        SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
        if (m_pxPhysicsObject)
            m_pxPhysicsObject->SetType(GetDynamicType());
        ApplyPhysicsParameters();
        UpdatePhysicsDisabled();
        Kelto_Vector_3 xRootMotion(0.0f, 0.0f, 0.0f);
        // The server carries the speed of the animation over to the body, so it moves on instead
        // of starting from rest. The root motion is local and is turned into world space; spin
        // starts at zero.
        if (Kelto_Network::IsServer() && m_pxPhysicsObject && m_pxAnimation && m_pxAnimation->GetRootMotion(xRootMotion))
        {
            m_pxPhysicsObject->SetLinearVelocity(xRootMotion * GetOrientation());
            m_pxPhysicsObject->SetAngularVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        }
        return;
    }
    if (uContextHash == uTIMER_ANIM_FINISHED)
    {
        Kelto_ClientContainerInstance_Collection* pxParent = Kelto_ClientContainerInstance_Collection::Cast(GetParent());
        // Tested again because the collection may have stopped listening since the timer was
        // registered.
        if (pxParent && pxParent->GetFlag(Kelto_ClientContainerInstance_Collection::FLAG_LISTENS_FOR_MESH_ANIMS))
        {
            pxParent->OnMeshAnimFinished(*this);
            pxParent->OnMeshAnimFinishedOnServer(*this);
        }
        return;
    }
    Kelto_ClientContainerInstance::OnTimerExpired(uContextHash);
}

// ---------------------------------------------------------------------------
// Queries

bool Kelto_ClientContainerInstance_Mesh::GetBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    if (!m_pxAnimation)
        return false;
    const f32 fRadius = m_pxAnimation->GetCoarseBoundingSphereRadius();
    // Written as a negation so that NaN is refused along with zero and negative radii. The output
    // arguments are untouched when false is returned.
    if (!(fRadius > 0.0f))
        return false;
    rfRadius = fRadius;
    rxCentre = m_pxAnimation->GetBoundingSphereCentre();
    return true;
}

bool Kelto_ClientContainerInstance_Mesh::GetVisualBoundingSphere(f32& rfRadius, Kelto_Vector_3& rxCentre)
{
    return GetBoundingSphere(rfRadius, rxCentre);
}

bool Kelto_ClientContainerInstance_Mesh::LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    if (!m_pxAnimation || (GetOptions() & OPTION_NO_LINE_TESTS) || IsForcedOff() || IsOff())
        return false;
    // Static-only queries pass through anything that moves.
    if (xQuery.m_bRootContainerPartsOnly &&
        (!m_pxPhysicsObject || m_pxPhysicsObject->GetType() != KELTO_PHYSICS_OBJECT_STATIC))
        return false;
    // Tests against the placement of the animation, which is what is drawn. The part ID is written
    // after a hit alone.
    if (!m_pxAnimation->TestLineOfSight(m_pxAnimation->GetPosition(), m_pxAnimation->GetOrientation(), xQuery, rxResult))
        return false;
    rxResult.m_iPartID = (s32)GetUniqueID();
    return true;
}

bool Kelto_ClientContainerInstance_Mesh::AttachToMarker(Kelto_ClientContainerInstance_Attachment* pxAttachment)
{
    Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr;
    if (!pxAttachment || !pxSkin)
        return false;
    // The index belongs to skin 0 of this animation and is meaningful just together with this
    // mesh, so both are handed to the attachment.
    s32 iMarker = -1;
    if (!Kelto_Animation::FindMarkerPointIndex(*pxSkin, pxAttachment->GetAttachmentDefinition().m_uMarkerHash, iMarker))
        return false;
    return pxAttachment->BindToMarker(this, iMarker);
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Mesh::FindMarkerMesh(u32 uMarkerHash)
{
    Kelto_Hierarchy* pxSkin = m_pxAnimation ? m_pxAnimation->GetSkin(0) : nullptr;
    s32 iMarker = -1;
    // The index is not needed here; the search serves as a test of whether this mesh has the
    // marker.
    return pxSkin && Kelto_Animation::FindMarkerPointIndex(*pxSkin, uMarkerHash, iMarker) ? this : nullptr;
}

void Kelto_ClientContainerInstance_Mesh::SetExternallyControlled()
{
    if (ForbidsExternalControl())
        return;
    // Set even without a body, so that CreatePhysicsObject picks the externally controlled type
    // later.
    SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL);
    if (!m_pxPhysicsObject)
        return;
    m_pxPhysicsObject->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    // Cleared before UpdatePhysicsDisabled, so that the size rule for dynamic parts no longer
    // applies and a small body on a client can become active again.
    ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC);
    UpdatePhysicsDisabled();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Mesh::FindByPhysicsHandle(s32 iHandle)
{
    return m_pxPhysicsObject && m_pxPhysicsObject->GetHandle() == iHandle ? this : nullptr;
}

bool Kelto_ClientContainerInstance_Mesh::GetAttachTransform(bool bUseBodyPosition, Kelto_Vector_3& rxPosition,
                                                            Kelto_Matrix_3x3& rxOrientation)
{
    // Initialise sets this flag for meshes without a block of their own; the others refuse here
    // and leave the output arguments unchanged.
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE))
        return false;
    if (m_pxPhysicsObject)
    {
        const Kelto_AVector3& xBody = m_pxPhysicsObject->GetBodyPosition();
        rxPosition = bUseBodyPosition ? Kelto_Vector_3(xBody.x, xBody.y, xBody.z) : m_pxPhysicsObject->GetPosition();
        rxOrientation = m_pxPhysicsObject->GetOrientation();
        return true;
    }
    if (!m_pxAnimation)
        return false;
    // Without a body the centre of the bounding sphere stands in for the body position.
    rxPosition = bUseBodyPosition ? m_pxAnimation->GetBoundingSphereCentre() : m_pxAnimation->GetPosition();
    m_pxAnimation->GetOrientationQuat().ToMatrix(rxOrientation);
    return true;
}

// Follows the same choice of source as GetAttachTransform, but returns both positions at once and
// the orientation as a quaternion.
bool Kelto_ClientContainerInstance_Mesh::GetPhysicsState(Kelto_Vector_3& rxBodyPosition, Kelto_Vector_3& rxPosition,
                                                         Kelto_Quat& rxOrientation)
{
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE))
        return false;
    if (m_pxPhysicsObject)
    {
        const Kelto_AVector3& xBody = m_pxPhysicsObject->GetBodyPosition();
        rxBodyPosition = Kelto_Vector_3(xBody.x, xBody.y, xBody.z);
        rxPosition = m_pxPhysicsObject->GetPosition();
        rxOrientation.FromMatrix(m_pxPhysicsObject->GetOrientation());
        return true;
    }
    if (!m_pxAnimation)
        return false;
    rxBodyPosition = m_pxAnimation->GetBoundingSphereCentre();
    rxPosition = m_pxAnimation->GetPosition();
    rxOrientation = m_pxAnimation->GetOrientationQuat();
    return true;
}

// ---------------------------------------------------------------------------
// Drawing: the animation's calls reach the empty render hooks on the server.

void Kelto_ClientContainerInstance_Mesh::UpdateColour()
{
    const u32 uOptions = GetOptions();
    if (!m_pxAnimation || !(uOptions & (OPTION_TINTED | OPTION_INTENSITY | OPTION_COLOUR_WHILE_ENABLED)))
        return;
    // With this option a part that is switched off loses its tint altogether, and the graph colour
    // is not consulted.
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED) && (uOptions & OPTION_COLOUR_WHILE_ENABLED))
    {
        m_pxAnimation->EnableTextureAnimTint(false);
        return;
    }
    const Kelto_Container_Mesh& xMesh = GetMesh();
    f32 fIntensity = xMesh.m_fFloatA;
    f32 fSecond = 0.0f;
    Kelto_RGBA xColour(1.0f, 1.0f, 1.0f, 0.0f);
    Kelto_ContainerColourModulation xModulation = Kelto_ContainerColourModulation::Neutral();
    if (uOptions & (OPTION_TINTED | OPTION_INTENSITY))
    {
        // The link is updated first, as that call fills the modulation; the flag is tested after
        // it. Without a graph colour the tint is switched off instead of being applied with
        // neutral values.
        if (!UpdateGraphColourLink(xModulation) || !GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR))
        {
            m_pxAnimation->EnableTextureAnimTint(false);
            return;
        }
        // An m_fFloatA of 2 and a modulation of 0.5 give an intensity of 1. Without this option
        // the value from the definition is used as it is.
        if (uOptions & OPTION_INTENSITY)
            fIntensity *= xModulation.m_fIntensity;
        if (uOptions & OPTION_TINTED)
        {
            xColour.r *= xModulation.m_fRed;
            xColour.g *= xModulation.m_fGreen;
            xColour.b *= xModulation.m_fBlue;
            fSecond = xMesh.m_fFloatB;
        }
    }
    m_pxAnimation->SetTextureAnimTint(fIntensity, fSecond, xColour);
}

void Kelto_ClientContainerInstance_Mesh::Render(u32 uFlags, const Kelto_ContainerTraversalMask&)
{
    if (!m_pxAnimation || IsOff() || !IsInView())
        return;
    UpdateColour();
    u32 uRenderFlags = uFlags | GetMesh().m_uWordA;
    // A part that is off returns above, whereas one that is forced off or hidden by the delay
    // still reaches the animation's Render, with its hierarchy skipped.
    if (IsForcedOff() || IsHiddenByDelay())
        uRenderFlags |= uRENDER_SKIP_HIERARCHY;
    m_pxAnimation->Render(uRenderFlags, 0);
    // A hold set in Initialise lasts until the mesh is first rendered; from then on a dynamic body
    // leads. A mesh that is off or out of view returns earlier and stays held.
    ClearFlag(FLAG_PHYSICS_HELD);
}

void Kelto_ClientContainerInstance_Mesh::RenderShadow(bool bSkipA, bool bSkipB)
{
    if (!m_pxAnimation || IsOff() || IsForcedOff())
        return;
    const bool bA = bSkipA || (GetMesh().m_uWordA & uRENDER_NO_SHADOW_A);
    const bool bB = bSkipB || (GetMesh().m_uWordA & uRENDER_NO_SHADOW_B);
    // With both passes skipped there is nothing left to draw.
    if ((bA && bB) || IsHiddenByDelay())
        return;
    // The bits tell the animation what to leave out: skipping A alone gives 0x40000000, skipping B
    // alone 0x20000000.
    m_pxAnimation->RenderShadow(((u32)bA << 30) | ((u32)bB << 29));
}

void Kelto_ClientContainerInstance_Mesh::RenderInto(Kelto_ContainerRenderer& rxRenderer, bool bSceneFlag, s32 iValue)
{
    if (!m_pxAnimation || IsOff() || IsForcedOff())
        return;
    // The shadow option and the delay count just when bSceneFlag is set; other callers get the
    // mesh regardless of both.
    if (bSceneFlag && ((GetMesh().m_uWordA & uRENDER_NO_SHADOW_A) || IsHiddenByDelay()))
        return;
    KELTO_ASSERT(m_pxAnimation->GetCoarseBoundingSphereRadius() > 0.0f, "Animation is not initialised");
    rxRenderer.RenderAnimation(*m_pxAnimation, iValue);
}

void Kelto_ClientContainerInstance_Mesh::SetTexturePriority()
{
    if (m_pxAnimation)
        Kelto_Texture_Streaming_System::RequestForEntity(m_pxAnimation);
}

void Kelto_ClientContainerInstance_Mesh::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    char ac[96];
    Kelto_AnimationController_Animation* pxController = FindAnimationController(m_pxAnimation, m_uCurrentControllerID);
    if (pxController)
        std::snprintf(ac, sizeof(ac), "%08X (Mesh w/anim), timer = %.3f", GetUniqueID(), pxController->GetParametricTimer());
    else
        std::snprintf(ac, sizeof(ac), "%08X (Mesh)", GetUniqueID());
    // The label sits at the centre of the box, so it is left out while the box is invalid. The
    // plain line is printed in either case.
    if (m_bBoundingBoxValid)
        Kelto_ContainerDebugText::PrintWorld(Kelto_Vector_3((m_xBoundingBox.MinX + m_xBoundingBox.MaxX) * 0.5f,
                                                          (m_xBoundingBox.MinY + m_xBoundingBox.MaxY) * 0.5f,
                                                          (m_xBoundingBox.MinZ + m_xBoundingBox.MaxZ) * 0.5f), 0x80FFFFFFu, ac);
    DebugDisplayLine(rxPosition, "Mesh");
}

// ---------------------------------------------------------------------------
// Impulses

void Kelto_ClientContainerInstance_Mesh::ApplyLinearImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint,
                                                            bool bIgnoreMass)
{
    // Impulses act on simulated bodies on the server; a client does nothing here, so the call can
    // be made on both sides.
    if (!Kelto_Network::IsServer() || !m_pxPhysicsObject || m_pxPhysicsObject->GetType() != KELTO_PHYSICS_OBJECT_DYNAMIC)
        return;
    const f32 fDrawDuration = Kelto_Container_System::GetLinearImpulseDrawDuration();
    if (fDrawDuration > 0.0f)
    {
        const f32 fLength = xImpulse.Magnitude();
        // Changes shared drawing state, which ResetContext puts back at the end of this block. A
        // return added in between would leave it changed.
        Kelto_Primitive_Render::SetDrawParameters(fDrawDuration, Kelto_GetHashID("Containers"), true);
        // A zero impulse has no direction to draw; it is still applied.
        if (fLength > 0.0f)
            Kelto_Primitive_Render::AddArrowIfEnabled(xPoint - xImpulse * (1.0f / fLength), xPoint, 0xFFFFFFFFu, 0.125f,
                                                      0.125f);
        char ac[128];
        // Used for the label alone: an impulse of 6 with an inverse mass of 0.25 is shown as v =
        // 1.5.
        const f32 fInverseMass = m_pxPhysicsObject->GetInverseMass(false);
        if (bIgnoreMass)
            std::snprintf(ac, sizeof(ac), "UniqueID = %d, Imp = %.3f (ignoring mass)", (int)GetUniqueID(), fLength);
        else
            std::snprintf(ac, sizeof(ac), "UniqueID = %d, Imp = %.3f, 1/m = %.3f (v = %.3f)", (int)GetUniqueID(), fLength,
                          fInverseMass, fLength * fInverseMass);
        Kelto_ContainerDebugText::PrintWorld(xPoint, 0xFFFFFFFFu, ac);
        Kelto_Primitive_Render::ResetContext();
    }
    // Outside the drawing block, so the impulse is the same whether or not it is displayed.
    m_pxPhysicsObject->ApplyImpulseAtPoint(xImpulse, xPoint, bIgnoreMass);
}

void Kelto_ClientContainerInstance_Mesh::ApplyRotationalImpulse(const Kelto_Vector_3& xVector, bool bFlag)
{
    if (!Kelto_Network::IsServer() || !m_pxPhysicsObject || m_pxPhysicsObject->GetType() != KELTO_PHYSICS_OBJECT_DYNAMIC)
        return;
    m_pxPhysicsObject->ApplyAngularImpulse(xVector, bFlag);
}
