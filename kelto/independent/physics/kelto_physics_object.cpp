/*
 * Wraps one pooled object around one rigid body and turns its calls into reads and writes on that
 * body. Create takes a pool slot, makes a body of the requested type and gives the slot back if no
 * body results; Destroy releases the body first and the slot after it. Almost every method starts
 * with the body check, so an object without a body reports the error and answers a default.
 * Callers speak in velocity per unit of time while the body stores movement per fixed step, so
 * values are multiplied by the step on the way in and divided by it on the way out. The separate
 * actor velocity is the exception and is kept unscaled.
 */
#include "kelto/independent/physics/kelto_physics_object.h"

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_system.h"

// Each use has its own report site; the operation then answers its safe default.
#define KELTO_PHYSICS_CHECK_BODY(xDefault)                                                                  \
    do                                                                                                      \
    {                                                                                                       \
        KELTO_ASSERT(m_pxRigidBodyInstance, "Fatal error: Rigid body instance not allocated!");             \
        if (!m_pxRigidBodyInstance)                                                                         \
            return xDefault;                                                                                \
    } while (0)

namespace
{
typedef Kelto_HandleMemPool<Kelto_Physics_Object> ObjectPool;

// The pool is a local static, so it is built on first use and exists even if a static constructor
// in another file is the first to call Create.
ObjectPool& Pool()
{
    static ObjectPool s_xPool(16, 0);
    return s_xPool;
}

// While this is null, Create leaves the ignore flags of a new body as the body set them up.
Kelto_Physics_Object::PolygonFlagsProvider s_pfnDefaultPolygonFlagsProvider = nullptr;

// The answers of an object without a body.
const Kelto_AVector3 s_xNoBodyVector(0.0f, 0.0f, 0.0f);
// Both defaults live at file scope because the getters return references; a temporary made inside
// the check would be gone before the caller read it.
const Kelto_Bounding_Box s_xNoBodyBounds;

// The factor between the two velocity units. With a step of 0.02, a velocity of 3 is stored as
// 0.06 per step, and 0.06 / 0.02 reads back as 3.
float Step() { return Kelto_Physics_System::GetFixedTimeStep(); }

Kelto_AVector3 ToBody(const Kelto_Vector_3& v) { return Kelto_AVector3(v); }
} // namespace

// ---------------------------------------------------------------------------
// Life cycle

Kelto_Physics_Object* Kelto_Physics_Object::Create(u32 uType)
{
    const int iSlot = Pool().AllocateHandle();
    if (iSlot == KELTO_INVALID_HANDLE)
        return nullptr;
    Kelto_Physics_Object* pxNewObject = Pool().GetElementFromHandle(iSlot);
    if (!pxNewObject)
        return nullptr;
    pxNewObject->m_uType = uType;
    // The object remembers its own slot because Destroy receives only the pointer and needs the
    // handle to free it.
    pxNewObject->m_iPoolHandle = iSlot;
    // SetCollisionProxyData compares against this pointer and returns early on a match, so it must
    // start as null for the first real shape to be accepted.
    pxNewObject->m_pxCollisionProxyData = nullptr;
    pxNewObject->m_xCachedPosition = Kelto_Maths::ZeroVector3;
    pxNewObject->m_xCachedOrientation = Kelto_Maths::IdentityMatrix3x3;
    pxNewObject->m_usFlags = 0;
    switch (uType)
    {
    case KELTO_PHYSICS_OBJECT_STATIC:
        pxNewObject->m_iRigidBodyHandle = Kelto_Physics_RigidBodyInstance::CreateStatic();
        break;
    // Actors and dynamic objects start from the same kind of body; the actor flags are added
    // further down, once the body is known to exist.
    case KELTO_PHYSICS_OBJECT_ACTOR:
    case KELTO_PHYSICS_OBJECT_DYNAMIC:
        pxNewObject->m_iRigidBodyHandle = Kelto_Physics_RigidBodyInstance::CreateDynamic();
        break;
    case KELTO_PHYSICS_OBJECT_EXTERNALCONTROL:
        pxNewObject->m_iRigidBodyHandle = Kelto_Physics_RigidBodyInstance::CreateExternallyControlled();
        break;
    default:
        KELTO_ASSERTF(false, "Kelto_Physics_Object::Create - unknown physics object type %u", uType);
        // The invalid handle leads to a null body pointer below, so an unknown type leaves through
        // the same failure path as a failed allocation.
        pxNewObject->m_iRigidBodyHandle = KELTO_INVALID_HANDLE;
        break;
    }
    // Handle and pointer must go on naming the same body: the handle is what Destroy passes on,
    // the pointer is what every other method works through.
    pxNewObject->m_pxRigidBodyInstance = pxNewObject->m_iRigidBodyHandle != KELTO_INVALID_HANDLE
                                             ? Kelto_Physics_RigidBodyInstance::FromHandle(pxNewObject->m_iRigidBodyHandle)
                                             : nullptr;
    KELTO_ASSERT(pxNewObject->m_pxRigidBodyInstance, "Fatal Error: Unable to allocate a rigid body!");
    if (!pxNewObject->m_pxRigidBodyInstance)
    {
        // Nothing may use an object without a body: the slot goes back at once.
        if (pxNewObject->m_iRigidBodyHandle != KELTO_INVALID_HANDLE)
            Kelto_Physics_RigidBodyInstance::Destroy(pxNewObject->m_iRigidBodyHandle);
        Pool().FreeHandle(iSlot);
        return nullptr;
    }
    KELTO_ASSERT(pxNewObject->m_iRigidBodyHandle == pxNewObject->m_pxRigidBodyInstance->GetHandle(), "Handle Mismatch!");
    // The flags have to be set before SetOrientation below, which looks at KELTO_RB_FIXED_ROTATION
    // to decide where the matrix goes. For an actor it goes into the object's cache and not into
    // the body.
    if (uType == KELTO_PHYSICS_OBJECT_ACTOR)
    {
        pxNewObject->m_pxRigidBodyInstance->SetFlag(KELTO_RB_ACTOR | KELTO_RB_FIXED_ROTATION, true);
        pxNewObject->m_pxRigidBodyInstance->m_fFriction = 0.0f;
    }
    pxNewObject->SetDisabled(false);
    pxNewObject->SetPosition(Kelto_Maths::ZeroVector3);
    pxNewObject->SetOrientation(Kelto_Maths::IdentityMatrix3x3, false);
    // The provider is asked once for each new object, so a later change in what it answers does
    // not reach objects that already exist.
    if (s_pfnDefaultPolygonFlagsProvider)
        pxNewObject->SetPolygonFlagsToIgnore(s_pfnDefaultPolygonFlagsProvider());
    return pxNewObject;
}

// Accepts null. The body goes first because its handle is read from the object, which must not be
// touched once its slot is free. The caller's pointer is dead afterwards.
void Kelto_Physics_Object::Destroy(Kelto_Physics_Object* pxObject)
{
    if (!pxObject)
        return;
    if (pxObject->m_pxRigidBodyInstance)
        Kelto_Physics_RigidBodyInstance::Destroy(pxObject->m_iRigidBodyHandle);
    Pool().FreeHandle(pxObject->m_iPoolHandle);
}

void Kelto_Physics_Object::DestroyAll() { Pool().Clear(); }

// Affects only objects created from now on. Passing null switches the default off again.
void Kelto_Physics_Object::SetDefaultPolygonFlagsProvider(PolygonFlagsProvider pfnProvider)
{
    s_pfnDefaultPolygonFlagsProvider = pfnProvider;
}

// Converts a live object in place: the body keeps its identity while its kind flags, its list and
// its sleep state are brought in line with the new type.
void Kelto_Physics_Object::SetType(u32 uType)
{
    if (uType == m_uType)
        return;
    // Worked out before m_uType is overwritten, since the old type is needed too. Equal types have
    // already returned, so at most one side is static here.
    const bool bInvolvesStatic = uType == KELTO_PHYSICS_OBJECT_STATIC || m_uType == KELTO_PHYSICS_OBJECT_STATIC;
    m_uType = uType;
    // The macro needs an expression to return, and void() serves as one in a function without a
    // result. The type above is stored even when there is no body.
    KELTO_PHYSICS_CHECK_BODY(void());
    Kelto_Physics_RigidBodyInstance& xBody = *m_pxRigidBodyInstance;
    // All three flags are rewritten from the type, so no flag of the old kind survives. A dynamic
    // object ends with all three clear.
    xBody.SetFlag(KELTO_RB_ACTOR, uType == KELTO_PHYSICS_OBJECT_ACTOR);
    xBody.SetFlag(KELTO_RB_STATIC, uType == KELTO_PHYSICS_OBJECT_STATIC);
    xBody.SetFlag(KELTO_RB_EXTERNALLY_CONTROLLED, uType == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    xBody.m_pxIsland = nullptr;
    xBody.Refresh();
    xBody.m_xActorVelocity.Zero();
    // The body must leave its present list before it joins another, because the links can hold its
    // place in one list only.
    xBody.Unlink();
    if (uType == KELTO_PHYSICS_OBJECT_STATIC)
    {
        xBody.LinkAtHead(&Kelto_Physics_System::s_pxStaticList);
        // A static body is put to sleep here, while the other two branches wake theirs.
        xBody.SetFlag(KELTO_RB_ASLEEP, true);
    }
    else if (uType == KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)
    {
        xBody.LinkAtHead(&Kelto_Physics_System::s_pxExternallyControlledList);
        xBody.Wake();
    }
    else
    {
        xBody.LinkAtHead(&Kelto_Physics_System::s_pxDynamicList);
        // An inverse mass of zero means infinite mass, and ApplyImpulse would then add nothing. A
        // body that becomes dynamic or an actor with zero is therefore given 1.
        if (xBody.GetInverseMass(true) == 0.0f)
            xBody.SetInverseMass(1.0f);
        xBody.Wake();
    }
    xBody.UpdateInertia();
    // Needed in both directions: a body that joins the static list and one that leaves it both
    // change the set of static bodies.
    if (bInvolvesStatic)
        Kelto_Physics_System::SetStaticBodiesChanged();
}

// ---------------------------------------------------------------------------
// Placement

const Kelto_Vector_3& Kelto_Physics_Object::GetPosition()
{
    KELTO_PHYSICS_CHECK_BODY(Kelto_Maths::ZeroVector3);
    // The origin is brought up to date before it is read. It is a separate value from m_xPosition,
    // which GetBodyPosition returns.
    m_pxRigidBodyInstance->UpdateOrigin();
    // Copied into a member so that a reference can be returned in the caller's vector type. The
    // next call on this object overwrites it.
    m_xCachedPosition = Kelto_Vector_3(m_pxRigidBodyInstance->m_xOrigin);
    return m_xCachedPosition;
}

// An externally controlled body goes through the body's own SetPosition; any other kind is
// teleported. Use TeleportPosition to get the teleport whatever the kind.
void Kelto_Physics_Object::SetPosition(const Kelto_Vector_3& xPosition)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    if (m_pxRigidBodyInstance->IsExternallyControlled())
        m_pxRigidBodyInstance->SetPosition(ToBody(xPosition));
    else
        m_pxRigidBodyInstance->TeleportPosition(ToBody(xPosition));
}

void Kelto_Physics_Object::TeleportPosition(const Kelto_Vector_3& xPosition)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->TeleportPosition(ToBody(xPosition));
}

// Returns the body's own field and not a copy, so the value behind the reference changes as the
// body moves.
const Kelto_AVector3& Kelto_Physics_Object::GetBodyPosition() const
{
    KELTO_PHYSICS_CHECK_BODY(s_xNoBodyVector);
    return m_pxRigidBodyInstance->m_xPosition;
}

const Kelto_Matrix_3x3& Kelto_Physics_Object::GetOrientation()
{
    KELTO_PHYSICS_CHECK_BODY(Kelto_Maths::IdentityMatrix3x3);
    // With fixed rotation the cached matrix is itself the orientation that SetOrientation stored,
    // so it must not be overwritten from the body. Otherwise the cache is only a converted copy,
    // refreshed on each call.
    if (!m_pxRigidBodyInstance->HasFlag(KELTO_RB_FIXED_ROTATION))
        m_pxRigidBodyInstance->m_xOrientation.ToMatrix_3x3(m_xCachedOrientation);
    return m_xCachedOrientation;
}

// Under fixed rotation the matrix stays in this object, the body is not turned and bKeepCentre has
// no effect.
void Kelto_Physics_Object::SetOrientation(const Kelto_Matrix_3x3& xOrientation, bool bKeepCentre)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    if (m_pxRigidBodyInstance->HasFlag(KELTO_RB_FIXED_ROTATION))
        m_xCachedOrientation = xOrientation;
    else
        m_pxRigidBodyInstance->SetOrientation(Kelto_AMatrix3x3(xOrientation), bKeepCentre);
}

// Takes the same two routes as the matrix form, after conversion, and always passes false for
// keeping the centre.
void Kelto_Physics_Object::SetOrientation(const Kelto_Quat& xOrientation)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    Kelto_Matrix_3x3 xMatrix;
    xOrientation.ToMatrix(xMatrix);
    if (m_pxRigidBodyInstance->HasFlag(KELTO_RB_FIXED_ROTATION))
        m_xCachedOrientation = xMatrix;
    else
        m_pxRigidBodyInstance->SetOrientation(Kelto_AMatrix3x3(xMatrix), false);
}

const Kelto_Bounding_Box& Kelto_Physics_Object::GetBoundingBox() const
{
    KELTO_PHYSICS_CHECK_BODY(s_xNoBodyBounds);
    return m_pxRigidBodyInstance->m_xBounds;
}

void Kelto_Physics_Object::SetRotationMode(u32 uMode)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    // All three flags are cleared first, so at most one mode is in force. The free mode, like any
    // value not listed below, simply leaves them clear.
    m_pxRigidBodyInstance->SetFlag(KELTO_RB_FIXED_ROTATION | KELTO_RB_KEEP_UPRIGHT | KELTO_RB_LIMITED_TILT, false);
    if (uMode == KELTO_PHYSICS_ROTATION_UPRIGHT)
        m_pxRigidBodyInstance->SetFlag(KELTO_RB_KEEP_UPRIGHT, true);
    else if (uMode == KELTO_PHYSICS_ROTATION_FIXED)
        m_pxRigidBodyInstance->SetFlag(KELTO_RB_FIXED_ROTATION, true);
    else if (uMode == KELTO_PHYSICS_ROTATION_LIMITED_TILT)
        m_pxRigidBodyInstance->SetFlag(KELTO_RB_LIMITED_TILT, true);
}

// The reverse of SetRotationMode. If several flags were set by other means, fixed wins over
// upright and upright over limited tilt. A missing body answers free without a report.
u32 Kelto_Physics_Object::GetRotationMode() const
{
    if (!m_pxRigidBodyInstance)
        return KELTO_PHYSICS_ROTATION_FREE;
    if (m_pxRigidBodyInstance->HasFlag(KELTO_RB_FIXED_ROTATION))
        return KELTO_PHYSICS_ROTATION_FIXED;
    if (m_pxRigidBodyInstance->HasFlag(KELTO_RB_KEEP_UPRIGHT))
        return KELTO_PHYSICS_ROTATION_UPRIGHT;
    if (m_pxRigidBodyInstance->HasFlag(KELTO_RB_LIMITED_TILT))
        return KELTO_PHYSICS_ROTATION_LIMITED_TILT;
    return KELTO_PHYSICS_ROTATION_FREE;
}

// ---------------------------------------------------------------------------
// Motion

const Kelto_Vector_3& Kelto_Physics_Object::GetLinearVelocity() const
{
    // One vector for every caller: copy it before the next call.
    static Kelto_Vector_3 s_xVelocity;
    // Reset before the check, so that a missing body yields zero and not the answer of an earlier
    // call on some other object.
    s_xVelocity = Kelto_Maths::ZeroVector3;
    KELTO_PHYSICS_CHECK_BODY(s_xVelocity);
    // Measures how far the body really moved between its previous and present position, whereas
    // GetVelocities reads the stored velocity. A move of 0.1 with a step of 0.02 gives 5.
    s_xVelocity = Kelto_Vector_3(m_pxRigidBodyInstance->m_xPosition - m_pxRigidBodyInstance->m_xPreviousPosition) / Step();
    const float fTimeScale = Kelto_Physics_System::GetTimeScale();
    // Undoes the time scale: the 5 from above becomes 10 at a scale of 0.5. At a scale of zero the
    // division is skipped.
    if (fTimeScale != 0.0f)
        s_xVelocity /= fTimeScale;
    return s_xVelocity;
}

void Kelto_Physics_Object::GetVelocities(Kelto_Vector_3& xLinear, Kelto_Vector_3& xAngular) const
{
    // Both outputs are zeroed before the check, so the caller's vectors are defined even without a
    // body. No time scale is applied here.
    xLinear = Kelto_Maths::ZeroVector3;
    xAngular = Kelto_Maths::ZeroVector3;
    KELTO_PHYSICS_CHECK_BODY(void());
    xLinear = Kelto_Vector_3(m_pxRigidBodyInstance->m_xLinearVelocity) / Step();
    xAngular = Kelto_Vector_3(m_pxRigidBodyInstance->m_xAngularVelocity) / Step();
}

// For an actor the scaled value goes into m_xStepAcceleration and m_xLinearVelocity is left alone;
// every other body has its linear velocity replaced.
void Kelto_Physics_Object::SetLinearVelocity(const Kelto_Vector_3& xVelocity)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    if (m_pxRigidBodyInstance->IsActor())
    {
        const float fThreshold = KELTO_PHYSICS_OBJECT_SUSPICIOUS_VELOCITY_THRESHOLD;
        // Comparing squares avoids a square root. This only reports: no clamp follows, and the
        // large value is stored as given.
        KELTO_ASSERTF(xVelocity.MagnitudeSquared() < fThreshold * fThreshold, "Suspiciously large velocity for entity %d.",
                      static_cast<int>(m_pxRigidBodyInstance->m_uOwnerGuid));
        m_pxRigidBodyInstance->m_xStepAcceleration = ToBody(xVelocity * Step());
    }
    else
    {
        m_pxRigidBodyInstance->m_xLinearVelocity = ToBody(xVelocity * Step());
    }
    m_pxRigidBodyInstance->Wake();
}

void Kelto_Physics_Object::SetAngularVelocity(const Kelto_Vector_3& xVelocity)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_xAngularVelocity = ToBody(xVelocity * Step());
    m_pxRigidBodyInstance->Wake();
}

// Has no branch for actors, unlike SetLinearVelocity: both stored velocities are replaced whatever
// the kind.
void Kelto_Physics_Object::SetVelocities(const Kelto_Vector_3& xLinear, const Kelto_Vector_3& xAngular)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_xLinearVelocity = ToBody(xLinear * Step());
    m_pxRigidBodyInstance->m_xAngularVelocity = ToBody(xAngular * Step());
    m_pxRigidBodyInstance->Wake();
}

// Gives the actor velocity as stored, with no division by the step, which matches
// SetActorVelocity.
void Kelto_Physics_Object::GetActorVelocity(Kelto_Vector_3& xVelocity) const
{
    xVelocity = Kelto_Maths::ZeroVector3;
    KELTO_PHYSICS_CHECK_BODY(void());
    KELTO_ASSERT(m_pxRigidBodyInstance->IsActor(), "Code Bug: This method only valid for ACTORS");
    xVelocity = Kelto_Vector_3(m_pxRigidBodyInstance->m_xActorVelocity);
}

// Does not wake the body, unlike the other velocity setters; a caller that needs it awake calls
// Wake as well.
void Kelto_Physics_Object::SetActorVelocity(const Kelto_Vector_3& xVelocity)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    KELTO_ASSERT(m_pxRigidBodyInstance->IsActor(), "Code Bug: This method only valid for ACTORS");
    m_pxRigidBodyInstance->m_xActorVelocity = ToBody(xVelocity);
}

void Kelto_Physics_Object::ResetMotion()
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->ResetMotion();
}

void Kelto_Physics_Object::ZeroLinearVelocity()
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->ZeroLinearVelocity();
}

void Kelto_Physics_Object::ZeroAngularVelocity()
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->ZeroAngularVelocity();
}

// Reads the body with no check of its own, so callers must have passed the body check first, as
// the impulse methods do. Actors are meant to pass this test.
bool Kelto_Physics_Object::IsDynamicBody() const
{
    return !m_pxRigidBodyInstance->HasFlag(KELTO_RB_STATIC | KELTO_RB_EXTERNALLY_CONTROLLED);
}

// An impulse is divided by mass, a velocity change is not. With impulse 10, inverse mass 0.5 and
// step 0.02, a dynamic body gains 10 * 0.5 * 0.02 = 0.1 per step, a velocity of 5; as a velocity
// change it gains 0.2 per step. Static and externally controlled bodies ignore both.
void Kelto_Physics_Object::ApplyImpulse(const Kelto_Vector_3& xImpulse, bool bVelocityChange)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    if (!IsDynamicBody())
        return;
    Kelto_Physics_RigidBodyInstance& xBody = *m_pxRigidBodyInstance;
    const float fScale = bVelocityChange ? 1.0f : xBody.GetInverseMass(true);
    if (xBody.IsActor())
    {
        // Actor velocity is not kept per step, so the step is left out: the same impulse adds 5
        // here. This path returns without waking the body.
        xBody.m_xActorVelocity += ToBody(xImpulse * fScale);
        return;
    }
    xBody.m_xLinearVelocity += ToBody(xImpulse * (Step() * fScale));
    xBody.Wake();
}

void Kelto_Physics_Object::ApplyImpulseAtPoint(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint,
                                               bool bVelocityChange)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    if (!IsDynamicBody())
        return;
    Kelto_Physics_RigidBodyInstance& xBody = *m_pxRigidBodyInstance;
    const Kelto_AVector3 d = ToBody(xImpulse * Step());
    const Kelto_AVector3 r = ToBody(xPoint) - xBody.m_xPosition;
    // The cross product of arm and impulse gives the turning part, and its order sets the
    // direction of spin. An arm of (0, 0, 2) with d = (1, 0, 0) gives (0, 2, 0), which the world
    // inverse inertia then scales.
    const Kelto_AVector3 xAngular = (r ^ d) * xBody.m_xInverseInertiaWorld;
    const float fInvMass = xBody.GetInverseMass(true);
    if (!bVelocityChange)
    {
        xBody.m_xLinearVelocity += d * fInvMass;
        xBody.m_xAngularVelocity += xAngular;
    }
    else
    {
        // Here d is the wanted change itself, as if an impulse of mass times d had been applied.
        // Mass cancels out of the linear part but not out of the spin, which is why that is
        // multiplied by 1 / fInvMass: an inverse mass of 0.5 doubles it.
        xBody.m_xLinearVelocity += d;
        // With zero inverse mass the factor does not exist, so the spin is left unchanged while
        // the linear part still applies.
        if (fInvMass != 0.0f)
            xBody.m_xAngularVelocity += xAngular * (1.0f / fInvMass);
    }
    xBody.Wake();
}

void Kelto_Physics_Object::ApplyAngularImpulse(const Kelto_Vector_3& xImpulse, bool bVelocityChange)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    if (!IsDynamicBody())
        return;
    Kelto_Physics_RigidBodyInstance& xBody = *m_pxRigidBodyInstance;
    const float fScale = bVelocityChange ? 1.0f : xBody.GetInverseMass(true);
    // Scaled by the step as in SetAngularVelocity, so that the sum stays in the body's unit.
    xBody.m_xAngularVelocity += ToBody(xImpulse * (Step() * fScale));
    xBody.Wake();
}

// The return value is the number of points written. No array size is passed along, so the caller
// must provide room for as many as the shape can give. Without a body the count is 0 and the array
// is untouched.
u32 Kelto_Physics_Object::GetSupportPoints(Kelto_AVector3* pxPoints, const Kelto_AVector3& xDirection) const
{
    KELTO_PHYSICS_CHECK_BODY(0u);
    return m_pxRigidBodyInstance->GetSupportPoints(xDirection, pxPoints);
}

// ---------------------------------------------------------------------------
// Sleep and enabling

bool Kelto_Physics_Object::IsAsleep() const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    return m_pxRigidBodyInstance->IsAsleep();
}

void Kelto_Physics_Object::Wake()
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->Wake();
}

// Sets the flag and does nothing to the velocities here; use ResetMotion or the zeroing methods to
// clear those.
void Kelto_Physics_Object::PutToSleep()
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetFlag(KELTO_RB_ASLEEP, true);
}

bool Kelto_Physics_Object::IsDisabled() const
{
    // A missing body answers false, so false alone does not prove that the object can take part in
    // anything.
    KELTO_PHYSICS_CHECK_BODY(false);
    return m_pxRigidBodyInstance->IsDisabled();
}

void Kelto_Physics_Object::SetDisabled(bool bDisabled)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetDisabled(bDisabled);
}

// ---------------------------------------------------------------------------
// Mass, gravity and material

float Kelto_Physics_Object::GetInverseMass(bool bRespectKind) const
{
    KELTO_PHYSICS_CHECK_BODY(0.0f);
    return m_pxRigidBodyInstance->GetInverseMass(bRespectKind);
}

void Kelto_Physics_Object::SetInverseMass(float fInverseMass)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetInverseMass(fInverseMass);
}

// Needs no check of its own, because GetBodyFlag makes it.
bool Kelto_Physics_Object::IsGravityEnabled() const { return GetBodyFlag(KELTO_RB_GRAVITY_ENABLED); }

void Kelto_Physics_Object::SetGravityEnabled(bool bEnabled)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetFlag(KELTO_RB_GRAVITY_ENABLED, bEnabled);
    // Clears what the actor had built up, including anything ApplyImpulse added, so it does not go
    // on moving by it once gravity is off. Switching gravity on leaves the value alone.
    if (!bEnabled)
        m_pxRigidBodyInstance->m_xActorVelocity.Zero();
}

float Kelto_Physics_Object::GetGravityScale() const
{
    KELTO_PHYSICS_CHECK_BODY(0.0f);
    return m_pxRigidBodyInstance->GetGravityScale();
}

void Kelto_Physics_Object::SetGravityScale(float fScale)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetGravityScale(fScale);
}

bool Kelto_Physics_Object::HasOwnGravityDirection() const { return GetBodyFlag(KELTO_RB_OWN_GRAVITY_DIRECTION); }
void Kelto_Physics_Object::SetUseOwnGravityDirection(bool bUse) { SetBodyFlag(KELTO_RB_OWN_GRAVITY_DIRECTION, bUse); }

const Kelto_AVector3& Kelto_Physics_Object::GetOwnGravityDirection() const
{
    KELTO_PHYSICS_CHECK_BODY(s_xNoBodyVector);
    return m_pxRigidBodyInstance->GetOwnGravityDirection();
}

void Kelto_Physics_Object::SetOwnGravityDirection(const Kelto_AVector3& xDirection)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetOwnGravityDirection(xDirection);
}

const Kelto_AVector3& Kelto_Physics_Object::GetGravityDirection() const
{
    // The fallback is the system's direction and not the zero vector, so a caller still gets a
    // usable direction.
    KELTO_PHYSICS_CHECK_BODY(Kelto_Physics_System::GetGravityDirection());
    return m_pxRigidBodyInstance->GetGravityDirection();
}

float Kelto_Physics_Object::GetRestitution() const
{
    KELTO_PHYSICS_CHECK_BODY(0.0f);
    return m_pxRigidBodyInstance->m_fRestitution;
}

void Kelto_Physics_Object::SetRestitution(float fRestitution)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    // Limited to 0 to 1: 1.5 is stored as 1 and -0.2 as 0.
    m_pxRigidBodyInstance->m_fRestitution = Kelto_Maths::Min(1.0f, Kelto_Maths::Max(0.0f, fRestitution));
}

float Kelto_Physics_Object::GetFriction() const
{
    KELTO_PHYSICS_CHECK_BODY(0.0f);
    return m_pxRigidBodyInstance->m_fFriction;
}

void Kelto_Physics_Object::SetFriction(float fFriction)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    // Only negative values are cut off; friction may be greater than 1.
    m_pxRigidBodyInstance->m_fFriction = Kelto_Maths::Max(0.0f, fFriction);
}

float Kelto_Physics_Object::GetLinearDamping() const
{
    KELTO_PHYSICS_CHECK_BODY(0.0f);
    // The body stores the share of velocity it keeps, and damping is the rest: a keep factor of
    // 0.9 reads as a damping of 0.1.
    return 1.0f - m_pxRigidBodyInstance->m_fLinearKeepFactor;
}

void Kelto_Physics_Object::SetLinearDamping(float fDamping)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    // The limits apply after the conversion. A damping of 1.5 gives -0.5 and is raised to 0; a
    // damping of -0.5 gives 1.5 and is lowered to 1, so negative damping cannot add speed.
    m_pxRigidBodyInstance->SetLinearKeepFactor(Kelto_Maths::Min(1.0f, Kelto_Maths::Max(0.0f, 1.0f - fDamping)));
}

float Kelto_Physics_Object::GetAngularDamping() const
{
    KELTO_PHYSICS_CHECK_BODY(0.0f);
    return 1.0f - m_pxRigidBodyInstance->m_fAngularKeepFactor;
}

void Kelto_Physics_Object::SetAngularDamping(float fDamping)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    // Same conversion and limits as for linear damping, applied to the spin.
    m_pxRigidBodyInstance->SetAngularKeepFactor(Kelto_Maths::Min(1.0f, Kelto_Maths::Max(0.0f, 1.0f - fDamping)));
}

// ---------------------------------------------------------------------------
// Collision shape and filtering

void Kelto_Physics_Object::SetCollisionProxyData(Kelto_CollisionObject* pxCollision)
{
    // Compares pointers only. If the contents of the same collision object change, calling this
    // again with it does not rebuild the definition.
    if (pxCollision == m_pxCollisionProxyData)
        return;
    KELTO_PHYSICS_CHECK_BODY(void());
    Kelto_Physics_RigidBodyInstance& xBody = *m_pxRigidBodyInstance;
    // Null is allowed and removes the shape; the size test is made only for a real collision
    // object.
    KELTO_ASSERTF(!pxCollision || pxCollision->GetBoundingRadius() > 0.001f,
                  "Physics Object belonging to entity '%d' has a tiny collision object.", static_cast<int>(xBody.m_uOwnerGuid));
    m_pxCollisionProxyData = pxCollision;
    // The definition is made here with KELTO_NEW and replaced here, so the old one must be deleted
    // before its pointer is lost; deleting null does nothing. The collision object it was made
    // from is not deleted.
    delete xBody.m_pxDefinition;
    xBody.m_pxDefinition = pxCollision ? KELTO_NEW Kelto_Physics_RigidBodyDefinition(pxCollision) : nullptr;
    // Called for a null definition as well, so that the body also takes up the loss of its shape.
    xBody.SetDefinition();
}

int Kelto_Physics_Object::GetCollisionProxy() const
{
    KELTO_PHYSICS_CHECK_BODY(COLLISION_PROXY_BOX);
    return m_pxRigidBodyInstance->GetCollisionProxy();
}

void Kelto_Physics_Object::SetCollisionProxy(int iKind)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    Kelto_Physics_RigidBodyInstance& xBody = *m_pxRigidBodyInstance;
    if (xBody.m_iCollisionProxy == iKind)
        return;
    // The new kind is stored before the inertia and bounds are updated, since both depend on the
    // shape that stands for the body. An unchanged kind has returned above and skips that work.
    xBody.m_iCollisionProxy = iKind;
    xBody.UpdateInertia();
    xBody.UpdateBounds(false);
    xBody.Refresh();
}

u32 Kelto_Physics_Object::GetCollisionCategory() const
{
    KELTO_PHYSICS_CHECK_BODY(0u);
    return m_pxRigidBodyInstance->m_uCollisionCategory;
}

void Kelto_Physics_Object::SetCollisionCategory(u32 uCategory)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_uCollisionCategory = uCategory;
}

u32 Kelto_Physics_Object::GetCollideWithMask() const
{
    KELTO_PHYSICS_CHECK_BODY(0u);
    return m_pxRigidBodyInstance->m_uCollideWithMask;
}

void Kelto_Physics_Object::SetCollideWithMask(u32 uMask)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_uCollideWithMask = uMask;
}

// Answers the invalid handle when there is no body, so the default cannot be taken for the handle
// of a real one.
int Kelto_Physics_Object::GetNoCollisionHandle() const
{
    KELTO_ASSERT(m_pxRigidBodyInstance, "Rigid body instance not allocated!");
    if (!m_pxRigidBodyInstance)
        return KELTO_INVALID_HANDLE;
    return m_pxRigidBodyInstance->m_iNoCollisionHandle;
}

void Kelto_Physics_Object::SetNoCollisionHandle(int iHandle)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_iNoCollisionHandle = iHandle;
}

u16 Kelto_Physics_Object::GetPolygonFlagsToIgnore() const
{
    KELTO_PHYSICS_CHECK_BODY(u16(0));
    return m_pxRigidBodyInstance->m_xEnvironmentCache.GetIgnoreFlags();
}

void Kelto_Physics_Object::SetPolygonFlagsToIgnore(u16 uFlags)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    Kelto_Physics_EnvironmentCache& xCache = m_pxRigidBodyInstance->m_xEnvironmentCache;
    // Returning early when nothing changes keeps the cache, which would otherwise have to be
    // gathered again.
    if (xCache.GetIgnoreFlags() == uFlags)
        return;
    xCache.SetIgnoreFlags(uFlags);
    // What the cache holds was gathered under the old flags. Without this, polygons now to be
    // ignored could still be hit, and those now wanted could be missed.
    xCache.Clear();
}

u16 Kelto_Physics_Object::GetSurfaceFlags() const
{
    KELTO_PHYSICS_CHECK_BODY(u16(0));
    return m_pxRigidBodyInstance->m_usSurfaceFlags;
}

void Kelto_Physics_Object::SetSurfaceFlags(u16 uFlags)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_usSurfaceFlags = uFlags;
}

u16 Kelto_Physics_Object::GetSurfaceMask() const
{
    KELTO_PHYSICS_CHECK_BODY(u16(0));
    return m_pxRigidBodyInstance->m_usSurfaceMask;
}

void Kelto_Physics_Object::SetSurfaceMask(u16 uMask)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_usSurfaceMask = uMask;
}

// ---------------------------------------------------------------------------
// Reports, contact state, owner and rest frames

Kelto_Physics_ObjectCollisionReport* Kelto_Physics_Object::GetObjectCollisionReportList() const
{
    // Null stands both for a missing body and for an empty list, so a caller can walk the result
    // without telling the two apart.
    KELTO_PHYSICS_CHECK_BODY(nullptr);
    return m_pxRigidBodyInstance->m_pxObjectCollisionReports;
}

Kelto_Physics_EnvironmentCollisionReport* Kelto_Physics_Object::GetEnvironmentCollisionReportList() const
{
    KELTO_PHYSICS_CHECK_BODY(nullptr);
    return m_pxRigidBodyInstance->m_pxEnvironmentCollisionReports;
}

u32 Kelto_Physics_Object::GetOwnerGuid() const
{
    // The answer without a body is 999 here, not 0 as for the masks and categories above.
    KELTO_PHYSICS_CHECK_BODY(999u);
    return m_pxRigidBodyInstance->m_uOwnerGuid;
}

void Kelto_Physics_Object::SetOwnerGuid(u32 uGuid)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->m_uOwnerGuid = uGuid;
}

void Kelto_Physics_Object::SetOwnRestFrame(bool bOwn)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetOwnRestFrame(bOwn);
}

bool Kelto_Physics_Object::HasRestFrame() const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    // Tests whether the body refers to a rest frame at all; GetOwnRestFrame asks for the body's
    // own one.
    return m_pxRigidBodyInstance->m_pxRestFrame != nullptr;
}

Kelto_Physics_RestFrame* Kelto_Physics_Object::GetOwnRestFrame() const
{
    KELTO_PHYSICS_CHECK_BODY(nullptr);
    return m_pxRigidBodyInstance->GetOwnRestFrame();
}

bool Kelto_Physics_Object::HasMatchingRestFrame(const Kelto_Physics_RestFrame* pxRestFrame) const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    return m_pxRigidBodyInstance->HasMatchingRestFrame(pxRestFrame);
}

// Needs a body on both sides. The other object is tested for null before its body is looked at,
// and either failure answers false after a report.
bool Kelto_Physics_Object::HasRestFrameFrom(const Kelto_Physics_Object* pxOtherObject) const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    KELTO_ASSERT(pxOtherObject, "Kelto_Physics_Object::HasRestFrameFrom - other object is null");
    if (!pxOtherObject)
        return false;
    KELTO_ASSERT(pxOtherObject->m_pxRigidBodyInstance, "Fatal error: Rigid body instance not allocated!");
    if (!pxOtherObject->m_pxRigidBodyInstance)
        return false;
    return m_pxRigidBodyInstance->HasRestFrameFrom(pxOtherObject->m_pxRigidBodyInstance);
}

// ---------------------------------------------------------------------------
// Flag helpers

bool Kelto_Physics_Object::GetBodyFlag(u32 uFlag) const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    return m_pxRigidBodyInstance->HasFlag(uFlag);
}

// Changes the bit and nothing else. The kind flags, such as KELTO_RB_STATIC, must go through
// SetType, which also moves the body to the right list and updates its inertia.
void Kelto_Physics_Object::SetBodyFlag(u32 uFlag, bool bSet)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetFlag(uFlag, bSet);
}

// The second set of flags is separate from the one GetBodyFlag reads. Both take a plain u32, so
// the compiler does not notice a flag passed to the wrong pair.
bool Kelto_Physics_Object::GetBodyFlag2(u32 uFlag) const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    return m_pxRigidBodyInstance->HasFlag2(uFlag);
}

void Kelto_Physics_Object::SetBodyFlag2(u32 uFlag, bool bSet)
{
    KELTO_PHYSICS_CHECK_BODY(void());
    m_pxRigidBodyInstance->SetFlag2(uFlag, bSet);
}

// For flags that mean nothing on a static body: such a body answers false without a report,
// whatever its bits hold.
bool Kelto_Physics_Object::GetNonStaticFlag(u32 uFlag) const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    return !m_pxRigidBodyInstance->IsStatic() && m_pxRigidBodyInstance->HasFlag(uFlag);
}

// Stricter than GetNonStaticFlag: asking a static body is reported as a caller's mistake, and the
// bit is then returned as it stands.
bool Kelto_Physics_Object::GetContactFlag(u32 uFlag) const
{
    KELTO_PHYSICS_CHECK_BODY(false);
    KELTO_ASSERTF(!m_pxRigidBodyInstance->IsStatic(), "Code Bug: The flag is not valid for static objects, guid '%u'",
                  m_pxRigidBodyInstance->m_uOwnerGuid);
    return m_pxRigidBodyInstance->HasFlag(uFlag);
}
