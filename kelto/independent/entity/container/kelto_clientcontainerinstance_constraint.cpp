/*
 * Ties physics constraints to the mesh bodies of a container tree, for a two-body and a one-body
 * kind. The base class runs the sequence and the derived kinds supply the creation function, the
 * body lookup and the binding. On the server the constructor makes an unbound physics constraint
 * and keeps its handle; placing the part then registers a zero-delay timer, and its expiry leads
 * to SetupConstraint. That step looks the bodies up afresh each time, and either sets the frames
 * and parameters for the first time or swaps body handles on a constraint already set. Off the
 * server the handle stays -1, so setup ends early and the health reads as -1.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_constraint.h"

#include <cstdio>

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_object.h"

namespace
{
// Keeps the last and the first dynamic, enabled body of the meshes whose timer key matches.
class BodyFinder : public Kelto_ClientContainerInstanceVisitor
{
public:
    explicit BodyFinder(u32 uHash) : m_uHash(uHash) {}
    void Visit(Kelto_ClientContainerInstance& rxPart) override
    {
        // This test must come first: the static_cast below is valid for mesh parts alone.
        if (rxPart.GetClassification() != KeltoContainerClass_Mesh)
            return;
        const Kelto_Container_Mesh* pxMesh = dynamic_cast<const Kelto_Container_Mesh*>(rxPart.GetDefinition());
        const Kelto_Physics_Object* pxPhysics = static_cast<Kelto_ClientContainerInstance_Mesh&>(rxPart).GetPhysicsObject();
        // A null definition, a different key, no physics object, a disabled one or a non-dynamic
        // one each leave both results as they were, so a tree without a match ends with -1 in
        // both.
        if (!pxMesh || pxMesh->m_uAnimationSharingKey != m_uHash || !pxPhysics || pxPhysics->IsDisabled() ||
            pxPhysics->GetType() != KELTO_PHYSICS_OBJECT_DYNAMIC)
            return;
        // The last handle is overwritten on each match and the first is kept once set. Matches
        // visited with handles 5, 7 and 9 give first 5 and last 9; a single match gives the same
        // handle in both.
        m_iLast = pxPhysics->GetHandle();
        if (m_iFirst == -1)
            m_iFirst = m_iLast;
    }
    u32 m_uHash;
    s32 m_iLast = -1;
    s32 m_iFirst = -1;
};

Kelto_AVector3 Aligned(const Kelto_Vector_3& x) { return Kelto_AVector3(x); }

Kelto_AMatrix3x3 Aligned(const Kelto_Matrix_3x3& x)
{
    Kelto_AMatrix3x3 xOut;
    xOut.FromMat3(x);
    return xOut;
}

Kelto_AMatrix3x3 Aligned(const Kelto_Quat& q)
{
    Kelto_AMatrix3x3 xOut;
    q.ToMatrix(xOut);
    return xOut;
}

const Kelto_Container_Constraint* ConstraintDefinition(const Kelto_Container* pxDefinition)
{
    return dynamic_cast<const Kelto_Container_Constraint*>(pxDefinition);
}
} // namespace

// ---------------------------------------------------------------------------
// Shared by both kinds

Kelto_ClientContainerInstance_Constraint::Kelto_ClientContainerInstance_Constraint(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent, s32 (*pfnCreatePhysics)())
    : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent)
{
    // Starting health comes from the definition's first parameter; SetFloatParam may replace it
    // before the constraint is set up. With a definition of another type it stays 0.
    if (const Kelto_Container_Constraint* pxConstraint = ConstraintDefinition(pxDefinition))
        m_fHealth = pxConstraint->m_xParam.m_afValues[0];
    if (!Kelto_Network::IsServer())
        return;
    DestroyPhysicsConstraint();
    KELTO_ASSERT(m_iConstraintHandle == -1, "Failed to destroy existing constraint");
    // The creation function comes in as a pointer because a virtual call from this constructor
    // would not reach the derived class. If it returns -1 the part lives on without a physics
    // constraint: SetupConstraint returns early and GetConstraintHealth gives -1.
    if (m_iConstraintHandle == -1)
        m_iConstraintHandle = pfnCreatePhysics();
}

Kelto_ClientContainerInstance_Constraint::~Kelto_ClientContainerInstance_Constraint() { DestroyPhysicsConstraint(); }

// Gives the constraint back to the manager and resets the handle, so a second call does nothing.
// The constructor and the destructor both rely on that.
void Kelto_ClientContainerInstance_Constraint::DestroyPhysicsConstraint()
{
    if (m_iConstraintHandle == -1)
        return;
    Kelto_Physics_ConstraintManager::Destroy(m_iConstraintHandle);
    m_iConstraintHandle = -1;
}

void Kelto_ClientContainerInstance_Constraint::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    if (!Kelto_Container_System::GetRenderStates())
        return;
    char szLine[160];
    // snprintf cuts the text to the buffer, terminator included. The health shown is that of the
    // live physics constraint, not m_fHealth, so a part off the server prints -1.0.
    std::snprintf(szLine, sizeof(szLine), "+ %08X - Constraint, health = %.1f (Trv: %08X/%08X)", (u32)GetUniqueID(),
                  GetConstraintHealth(), GetTraversalMask().GetFeatureWord(), GetTraversalMask().GetClassWord());
    Kelto_ContainerDebugText::Print(rxPosition.x, rxPosition.y, 0xFFFFFFFFu, szLine);
    // The caller's position moves down one step so that the next part prints below; when render
    // states are off nothing is printed and the position stays put.
    rxPosition.y += fDEBUG_LINE_STEP;
}

void Kelto_ClientContainerInstance_Constraint::UpdateTransform(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_ClientContainerInstance::UpdateTransform(xPosition, xOrientation);
    // After the whole tree is placed, so that every body is where the frame expects it.
    if (Kelto_Network::IsServer())
        RegisterTimer(0.0f, uSETUP_TIMER_HASH);
}

// Takes the setup hash for itself and passes the others to the base class, which would otherwise
// never see its own timers. The transform is read here, at expiry, so setup uses the position and
// orientation current at that moment and not those at registration.
void Kelto_ClientContainerInstance_Constraint::OnTimerExpired(u32 uContextHash)
{
    if (uContextHash == uSETUP_TIMER_HASH)
        SetupConstraint(GetPosition(), GetOrientation());
    else
        Kelto_ClientContainerInstance::OnTimerExpired(uContextHash);
}

void Kelto_ClientContainerInstance_Constraint::SetupConstraint(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation)
{
    Kelto_Physics_Constraint* pxConstraint = GetPhysicsConstraint();
    Bodies xBodies;
    // Stops off the server, where there is no constraint, and when the definition is not of the
    // kind. The later calls into the kinds dereference the constraint without a test, so they
    // depend on this line.
    if (!pxConstraint || !FindKindBodies(xBodies))
        return;
    // A constraint that was never bound waits until its bodies are complete. The set-up flag is
    // still clear then, so a later placement of the tree tries again.
    if (!pxConstraint->IsValid() && !xBodies.bAllFound)
        return;
    // Reached with bodies missing only if the constraint is already valid. A two-body constraint
    // that now finds handle 12 for its first body and nothing for its second is re-bound to 12 and
    // -1. Frames and parameters are left alone on this path.
    if (!xBodies.bAllFound || GetFlag(uFLAG_SET_UP))
    {
        RebindBodies(xBodies);
        return;
    }
    // From here on, placing the tree again takes the re-bind path, so the frames and parameters
    // are not reset to their starting values.
    SetFlag(uFLAG_SET_UP);
    BindFirstTime(xPosition, xOrientation, xBodies);
    // Follows the binding and runs on the first setup alone. The health in m_fHealth at this
    // moment is what the physics constraint starts with; a later SetFloatParam changes the member
    // without passing through here.
    ApplyParameters(*pxConstraint);
}

f32 Kelto_ClientContainerInstance_Constraint::GetConstraintHealth() const
{
    const Kelto_Physics_Constraint* pxConstraint = GetPhysicsConstraint();
    if (!pxConstraint || pxConstraint->IsBroken())
        return -1.0f;
    return pxConstraint->GetHealth();
}

void Kelto_ClientContainerInstance_Constraint::FindBodies(u32 uBodyHash, s32& riLast, s32& riFirst) const
{
    // Both outputs are cleared first, so a part without an interface reports -1 and not whatever
    // the caller held.
    riLast = riFirst = -1;
    if (GetInterface())
        FindBodies(*GetInterface(), uBodyHash, riLast, riFirst);
}

void Kelto_ClientContainerInstance_Constraint::FindBodies(Kelto_ContainerInterface_ClientInstance& rxInterface, u32 uBodyHash,
                                                          s32& riLast, s32& riFirst)
{
    BodyFinder xFinder(uBodyHash);
    rxInterface.VisitMeshes(xFinder);
    riLast = xFinder.m_iLast;
    riFirst = xFinder.m_iFirst;
}

void Kelto_ClientContainerInstance_Constraint::ApplyParameters(Kelto_Physics_Constraint& rxConstraint) const
{
    const Kelto_Container_Constraint* pxDefinition = ConstraintDefinition(GetDefinition());
    if (!pxDefinition)
        return;
    Kelto_Container_ConstraintDescription xDescription;
    // The description is filled from the definition but with this part's current health, so a
    // health set through SetFloatParam takes the place of the definition's own. The slots are
    // positional: 0 is health, 1 break threshold, 3 tolerance, 4 and 5 swing limits, 6 twist
    // limit.
    pxDefinition->m_xParam.FillConstraintDescription(&xDescription, m_fHealth);
    rxConstraint.m_fHealth = xDescription.m_afValues[0];
    rxConstraint.m_fBreakThreshold = xDescription.m_afValues[1];
    rxConstraint.m_fReserved = xDescription.m_afValues[2];
    rxConstraint.m_fTolerance = xDescription.m_afValues[3];
    rxConstraint.m_fSwingLimit1 = xDescription.m_afValues[4];
    rxConstraint.m_fSwingLimit2 = xDescription.m_afValues[5];
    rxConstraint.m_fTwistLimit = xDescription.m_afValues[6];
    rxConstraint.m_uOptions = xDescription.m_uFlags;
    // The bit is added to the state and leaves the other bits in place. Zero health does not count
    // as broken here, but -1 does.
    if (m_fHealth < 0.0f)
        rxConstraint.m_uState |= Kelto_Physics_Constraint::STATE_BROKEN;
}

// ---------------------------------------------------------------------------
// Two bodies

namespace
{
// Plain functions, so that they fit the pointer the base constructor takes. Each registers a
// default-constructed constraint with no bodies and returns its handle.
s32 CreateTwoBodyPhysics() { return Kelto_Physics_ConstraintManager::CreateTwoBody(Kelto_Physics_Constraint_TwoBody()); }

s32 CreateOneBodyPhysics() { return Kelto_Physics_ConstraintManager::CreateOneBody(Kelto_Physics_Constraint_OneBody()); }
} // namespace

Kelto_ClientContainerInstance_TwoBodyConstraint::Kelto_ClientContainerInstance_TwoBodyConstraint(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_Constraint(pxDefinition, pxInterface, pxParent, &CreateTwoBodyPhysics)
{
}

Kelto_Physics_Constraint_TwoBody* Kelto_ClientContainerInstance_TwoBodyConstraint::GetTwoBodyConstraint() const
{
    return m_iConstraintHandle == -1 ? nullptr : Kelto_Physics_ConstraintManager::GetTwoBody(m_iConstraintHandle);
}

Kelto_Physics_Constraint* Kelto_ClientContainerInstance_TwoBodyConstraint::GetPhysicsConstraint() const
{
    return GetTwoBodyConstraint();
}

// Takes the last match for the first body and the first match for the second. That lets both
// hashes be the same: with matching meshes of handles 5 and 9 the pair is 9 and 5, two different
// bodies. With a single matching mesh both would be that one handle, which BindFirstTime asserts
// against.
bool Kelto_ClientContainerInstance_TwoBodyConstraint::FindKindBodies(Bodies& rxBodies) const
{
    const Kelto_Container_TwoBodyConstraint* pxDefinition =
        dynamic_cast<const Kelto_Container_TwoBodyConstraint*>(GetDefinition());
    if (!pxDefinition)
        return false;
    s32 iUnused = -1;
    FindBodies(pxDefinition->m_uFirstBodyHash, rxBodies.iFirst, iUnused);
    FindBodies(pxDefinition->m_uSecondBodyHash, iUnused, rxBodies.iSecond);
    rxBodies.bAllFound = rxBodies.iFirst != -1 && rxBodies.iSecond != -1;
    return true;
}

void Kelto_ClientContainerInstance_TwoBodyConstraint::RebindBodies(const Bodies& xBodies)
{
    Kelto_Physics_Constraint_TwoBody* pxConstraint = GetTwoBodyConstraint();
    pxConstraint->SetBodyA(xBodies.iFirst);
    pxConstraint->SetBodyB(xBodies.iSecond);
}

void Kelto_ClientContainerInstance_TwoBodyConstraint::BindFirstTime(const Kelto_Vector_3& xPosition,
                                                                    const Kelto_Matrix_3x3& xOrientation,
                                                                    const Bodies& xBodies)
{
    Kelto_Physics_Constraint_TwoBody* pxConstraint = GetTwoBodyConstraint();
    const s32 iHandleA = xBodies.iFirst, iHandleB = xBodies.iSecond;
    KELTO_ASSERTF(iHandleA != iHandleB, "Same physics handle (%d) for 2-body constraint (container 0x%08x)!", iHandleA,
                  GetDefinition()->GetHash());
    // Puts both body frames at the part's own transform. This is the final state unless the server
    // twin below supplies stored frames.
    pxConstraint->Set(Aligned(xPosition), Aligned(xOrientation), iHandleA, iHandleB);
    // A server that restored the container keeps where the frames sat on each body.
    if (Kelto_ServerEntity_Container* pxServer = Kelto_ServerEntity_Container::FindByGUID(GetOwnerGUID(), true))
        if (const Kelto_ServerContainerInstance_TwoBodyConstraint* pxTwin =
                dynamic_cast<const Kelto_ServerContainerInstance_TwoBodyConstraint*>(pxServer->GetServerInstance(GetUniqueID())))
        {
            Kelto_Vector_3 xPositionA, xPositionB;
            Kelto_Quat xOrientationA, xOrientationB;
            if (pxTwin->GetBodyTransforms(xPositionA, xOrientationA, xPositionB, xOrientationB))
            {
                // Both sides are detached before either frame or handle changes, and attached
                // again once both are set, so that neither body is linked to a half-changed
                // constraint. The handles stay those just found; the twin contributes just the
                // positions and orientations.
                pxConstraint->m_xBodyA.DetachFromBody(pxConstraint);
                pxConstraint->m_xBodyB.DetachFromBody(pxConstraint);
                pxConstraint->m_xBodyA.Set(Aligned(xPositionA), Aligned(xOrientationA), iHandleA);
                pxConstraint->m_xBodyB.Set(Aligned(xPositionB), Aligned(xOrientationB), iHandleB);
                pxConstraint->m_xBodyA.AttachToBody(pxConstraint);
                pxConstraint->m_xBodyB.AttachToBody(pxConstraint);
            }
        }
}

// ---------------------------------------------------------------------------
// One body

Kelto_ClientContainerInstance_OneBodyConstraint::Kelto_ClientContainerInstance_OneBodyConstraint(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
    Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_Constraint(pxDefinition, pxInterface, pxParent, &CreateOneBodyPhysics)
{
}

Kelto_Physics_Constraint_OneBody* Kelto_ClientContainerInstance_OneBodyConstraint::GetOneBodyConstraint() const
{
    return m_iConstraintHandle == -1 ? nullptr : Kelto_Physics_ConstraintManager::GetOneBody(m_iConstraintHandle);
}

Kelto_Physics_Constraint* Kelto_ClientContainerInstance_OneBodyConstraint::GetPhysicsConstraint() const
{
    return GetOneBodyConstraint();
}

// One hash and one body: the last matching mesh is used, and iSecond keeps its -1. Completeness
// therefore rests on iFirst alone.
bool Kelto_ClientContainerInstance_OneBodyConstraint::FindKindBodies(Bodies& rxBodies) const
{
    const Kelto_Container_OneBodyConstraint* pxDefinition =
        dynamic_cast<const Kelto_Container_OneBodyConstraint*>(GetDefinition());
    if (!pxDefinition)
        return false;
    s32 iUnused = -1;
    FindBodies(pxDefinition->m_uBodyHash, rxBodies.iFirst, iUnused);
    rxBodies.bAllFound = rxBodies.iFirst != -1;
    return true;
}

void Kelto_ClientContainerInstance_OneBodyConstraint::RebindBodies(const Bodies& xBodies)
{
    // Swaps the body handle without passing a transform, unlike BindFirstTime, which also sets the
    // frame from the part's placement.
    GetOneBodyConstraint()->Rebind(xBodies.iFirst);
}

void Kelto_ClientContainerInstance_OneBodyConstraint::BindFirstTime(const Kelto_Vector_3& xPosition,
                                                                    const Kelto_Matrix_3x3& xOrientation,
                                                                    const Bodies& xBodies)
{
    GetOneBodyConstraint()->Set(Aligned(xPosition), Aligned(xOrientation), xBodies.iFirst);
}
