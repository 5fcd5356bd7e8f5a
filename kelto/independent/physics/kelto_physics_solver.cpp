/*
 * Pushes touching and jointed bodies apart or together by repeated impulses. SolveIsland and
 * SolveRagdoll take a buffer from the platform layer, copy the bodies into it, append contact and
 * constraint rows behind them, run Solve, and give the buffer back. Rows change the copies;
 * WriteBack then moves the results to the real bodies. The buffer is packed with no gaps and
 * sections are found from the row counts, so rows must be added in this order: bodies, pair
 * contacts, single-body contacts, cone-twist constraints, single-body constraints.
 */
#include "kelto/independent/physics/kelto_physics_solver.h"

#include <atomic>
#include <new>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/physics/kelto_physics_contact.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_pairing.h"
#include "kelto/independent/physics/kelto_physics_ragdoll.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/pc/physics/kelto_platform_physics_solver.h"

// Rows start s_uHeaderSize bytes into the block whatever the size of the class, so a larger class
// would have its last fields overwritten by the first body.
static_assert(sizeof(Kelto_Physics_Solver) <= Kelto_Physics_Solver::s_uHeaderSize, "solver header outgrew its room");

namespace
{
// Passes over the rows in one Solve. Each row is solved alone and disturbs its neighbours, so the
// passes are what brings them into agreement.
const u32 s_uIterations = 20;
const float s_fPositionPassBias = 0.02f;
// Ceiling on the bias of a soft contact, reached at a depth of about 0.025. Deeper overlap is
// pushed out no faster.
const float s_fSoftBiasLimit = 0.01f;
// The share of the overlap a contact row tries to remove: a depth of 0.1 gives a bias of 0.04.
const float s_fBiasFactor = 0.4f;

// The step of the last "buffer full" and "no buffer" reports: each is made once per step.
std::atomic<u32> s_uFullReportStep(~0u);
// Like the counter above, it starts at ~0u so that the first report is not taken for a repeat,
// unless the step number is itself ~0u.
std::atomic<u32> s_uNoBufferReportStep(~0u);

// The exchange stores the step and returns the old value in one operation, so when several threads
// report in the same step just one of them sees a different value and prints. Relaxed order is
// enough because no other data is passed through the counter.
bool FirstReportThisStep(std::atomic<u32>& xStep)
{
    const u32 uStep = Kelto_Physics_System::GetStepNumber();
    return xStep.exchange(uStep, std::memory_order_relaxed) != uStep;
}

// Turns a summed inverse mass into an effective mass: 4 gives 0.25. Zero means that nothing in the
// row can move along that direction, and a mass of zero then makes the row's impulse zero instead
// of dividing by zero.
float Inverse(float fDenominator)
{
    return fDenominator == 0.0f ? 0.0f : 1.0f / fDenominator;
}

// The velocity along d at offset r that the turning in xResponse brings about. With the response
// to d itself it is the angular part of the effective mass; with the response to another direction
// it is the angular part of a coupling coefficient.
float AngularTerm(const Kelto_AVector3& xResponse, const Kelto_AVector3& r, const Kelto_AVector3& d)
{
    return (xResponse ^ r).Dot(d);
}

// Some unit vector at right angles to n.
Kelto_AVector3 FallbackTangent(const Kelto_AVector3& n)
{
    // Both forms have a zero dot product with n. The first vanishes when n lies along y, so that
    // case takes the second: n = (0, 1, 0) gives (-1, 0, 0).
    Kelto_AVector3 t = (n.z != 0.0f || n.x != 0.0f) ? Kelto_AVector3(n.z, 0.0f, -n.x) : Kelto_AVector3(-n.y, n.x, 0.0f);
    t.NormaliseReturningMagnitude();
    return t;
}

// A NaN fails both comparisons and is returned unchanged.
float Clamp(float f, float fLow, float fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

// Adds up the turning caused by an impulse p, where axRows[i] is the response to a unit impulse
// along world axis i. The result is an angular velocity change.
Kelto_AVector3 RowsTimes(const Kelto_AVector3& p, const Kelto_AVector3* axRows)
{
    return axRows[0] * p.x + axRows[1] * p.y + axRows[2] * p.z;
}

// The constraint rows solve their anchor point along these three fixed directions, so the x, y and
// z parts of an impulse can be used as they are, with no change of basis.
const Kelto_AVector3 s_axWorldAxes[3] = {Kelto_AVector3(1.0f, 0.0f, 0.0f), Kelto_AVector3(0.0f, 1.0f, 0.0f),
                                         Kelto_AVector3(0.0f, 0.0f, 1.0f)};

// The contact loops run in plain floats: the vector type's lanes live in memory, and mixing its packed loads
// with lane stores stalls every iteration. Each operation is the vector type's own, lane by lane and in its
// order, so the results are the same to the bit.
struct Lanes
{
    float x, y, z;
};

inline Lanes ToLanes(const Kelto_AVector3& v)
{
    return Lanes{v.x, v.y, v.z};
}

inline void StoreLanes(Kelto_AVector3& v, const Lanes& l)
{
    v = Kelto_AVector3(l.x, l.y, l.z);
}

inline Lanes operator+(const Lanes& a, const Lanes& b)
{
    return Lanes{a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Lanes operator-(const Lanes& a, const Lanes& b)
{
    return Lanes{a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Lanes operator*(const Lanes& a, float f)
{
    return Lanes{a.x * f, a.y * f, a.z * f};
}

inline Lanes& operator+=(Lanes& a, const Lanes& b)
{
    return a = a + b;
}

inline Lanes& operator-=(Lanes& a, const Lanes& b)
{
    return a = a - b;
}

// The order of the operands matters: the velocity of a point at offset r is Cross(w, r), and the
// turning effect of an impulse d there is Cross(r, d). Swapping them flips the sign.
inline Lanes Cross(const Lanes& a, const Lanes& b)
{
    return Lanes{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Dot(const Lanes& a, const Lanes& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The rows weighted by p, as the vector type's RowsTimes.
inline Lanes RowsTimes(const Lanes& p, const Kelto_AVector3* axRows)
{
    return ToLanes(axRows[0]) * p.x + ToLanes(axRows[1]) * p.y + ToLanes(axRows[2]) * p.z;
}

// M·u, as the vector type's u * M: M's columns weighted by u.
inline Lanes MatrixTimes(const Kelto_AMatrix3x3& M, const Lanes& u)
{
    return ToLanes(M.m_axColumns[0]) * u.x + ToLanes(M.m_axColumns[1]) * u.y + ToLanes(M.m_axColumns[2]) * u.z;
}

// Leaves v as it was when its length is zero or NaN and returns that length, so no division by
// zero takes place.
inline float NormaliseReturningMagnitude(Lanes& v)
{
    const float fMag = Kelto_Maths::Sqrt(Dot(v, v));
    // The self-comparison is false just for NaN.
    if (fMag != 0.0f && fMag == fMag)
        v = Lanes{v.x / fMag, v.y / fMag, v.z / fMag};
    return fMag;
}

// The world inverse inertia is symmetric: the row product equals the column product.
Kelto_AVector3 Response(const Kelto_AVector3& r, const Kelto_AVector3& d, const Kelto_AMatrix3x3& xInverseInertia)
{
    // The cross product is the angular impulse of a unit impulse along d at offset r; the inverse
    // inertia turns it into the change of angular velocity. The setup code stores these so that
    // the iterations need no matrix product for contacts.
    const Lanes l = MatrixTimes(xInverseInertia, Cross(ToLanes(r), ToLanes(d)));
    return Kelto_AVector3(l.x, l.y, l.z);
}

// The two friction steps of a contact row after its normal step, each clamped to the limit on its own (a box,
// not a cone). v is the contact's relative velocity before the normal step; the velocity along t1 and then t2
// follows the impulses so far through the row's coupling coefficients.
template <typename Row>
void SolveFriction(Row& xRow, const Lanes& v, const Lanes& t1, const Lanes& t2, float fNormal, float fLimit,
                   float& fTangent1, float& fTangent2)
{
    // v predates the normal step, so that step's effect on t1 is added by its coefficient. If v
    // along t1 is 2, fNormal is 3 and the coefficient 0.1, the slip to remove is 2.3.
    const float vt1 = Dot(v, t1) + fNormal * xRow.m_fNormalOnTangent1;
    const float fOld1 = xRow.m_fTangent1Impulse;
    // The running total is clamped, not this pass's step. From a total of 0, a slip of 2.3 with a
    // mass of 0.5 asks for -1.15; with a limit of 1 the total becomes -1.
    xRow.m_fTangent1Impulse = Clamp(fOld1 - vt1 * xRow.m_fTangent1Mass, -fLimit, fLimit);
    // The caller receives the change in the total, since the earlier part has already been applied
    // to the bodies.
    fTangent1 = xRow.m_fTangent1Impulse - fOld1;
    // The second direction must also count the first friction step just taken, or it would answer
    // a velocity that no longer exists.
    const float vt2 = Dot(v, t2) + fNormal * xRow.m_fNormalOnTangent2 + fTangent1 * xRow.m_fTangent1OnTangent2;
    const float fOld2 = xRow.m_fTangent2Impulse;
    xRow.m_fTangent2Impulse = Clamp(fOld2 - vt2 * xRow.m_fTangent2Mass, -fLimit, fLimit);
    fTangent2 = xRow.m_fTangent2Impulse - fOld2;
}
} // namespace

// ---------------------------------------------------------------------------
// Solver bodies

void Kelto_Physics_Solver_Body::SetFromRigidBody(Kelto_Physics_RigidBodyInstance* pxInstance)
{
    // The solver works on copies, so the instance's velocities stay as they were until WriteBack.
    m_xInverseInertiaWorld = pxInstance->m_xInverseInertiaWorld;
    m_xLinearVelocity = pxInstance->m_xLinearVelocity;
    m_xAngularVelocity = pxInstance->m_xAngularVelocity;
    // The corrections gather the displacement and rotation found by SolvePosition. They are kept
    // apart from the velocities, so pushing bodies out of an overlap adds no speed.
    m_xPositionCorrection.Zero();
    m_xRotationCorrection.Zero();
    m_fInverseMass = pxInstance->GetInverseMass(true);
    m_fRestitution = pxInstance->m_fRestitution;
    m_fFriction = pxInstance->m_fFriction;
    // The instance is itself a body state. This address is both the place WriteBack writes to and
    // the key FindBody searches by.
    m_pxParentBody = pxInstance;
}

// The ragdoll counterpart of SetFromRigidBody: the motion comes from the part's body state, but
// the inverse mass comes from the part.
void Kelto_Physics_Solver_Body::SetFromCollisionObject(Kelto_Physics_Ragdoll_CollisionObject* pxObject)
{
    Kelto_Physics_BodyState* pxState = pxObject->GetBodyState();
    m_xInverseInertiaWorld = pxState->m_xInverseInertiaWorld;
    m_xLinearVelocity = pxState->m_xLinearVelocity;
    m_xAngularVelocity = pxState->m_xAngularVelocity;
    m_xPositionCorrection.Zero();
    m_xRotationCorrection.Zero();
    m_fInverseMass = pxObject->GetInverseMass();
    // Pair contacts multiply the two restitutions, so zero here removes the bounce from a contact
    // with a ragdoll part, whatever the other body has.
    m_fRestitution = 0.0f;
    // Pair contacts multiply the frictions too: against a body with 0.5 the coefficient is 2.
    // Against the environment the 4 is used alone.
    m_fFriction = 4.0f;
    m_pxParentBody = pxState;
}

// Copies the solved motion back to the body it was taken from. A body with no inverse mass gets no
// velocity change from linear impulses, and skipping it keeps two threads from writing to the same
// partner.
void Kelto_Physics_Solver_Body::WriteBack() const
{
    // Static and externally controlled partners may be shared by islands solved at the same time.
    if (m_fInverseMass == 0.0f)
        return;
    m_pxParentBody->m_xLinearVelocity = m_xLinearVelocity;
    m_pxParentBody->m_xAngularVelocity = m_xAngularVelocity;
    Kelto_Physics_Solver::MoveBodyState(m_pxParentBody, m_xPositionCorrection, m_xRotationCorrection);
}

// Moves the position by xDisplacement and turns the orientation by the small rotation vector w.
// The turn is first order, adding w × r to two of the matrix rows, so the rows are then made
// orthonormal again; without that, stretching would build up step after step.
void Kelto_Physics_Solver::MoveBodyState(Kelto_Physics_BodyState* pxState, const Kelto_AVector3& xDisplacement,
                                         const Kelto_AVector3& w)
{
    pxState->m_xPosition += xDisplacement;
    const Kelto_AVector3* c = pxState->m_xOrientation.m_axColumns;
    const Lanes xW = ToLanes(w);
    // The rows are gathered from the y and z lanes of the columns. They are copies, so the
    // orientation can be overwritten at the end.
    Lanes r1{c[0].y, c[1].y, c[2].y};
    Lanes r2{c[0].z, c[1].z, c[2].z};
    // For w = (0, 0, 0.1) and r1 = (0, 1, 0) this gives (-0.1, 1, 0), which is slightly too long
    // at about 1.005; the normalisation below takes the excess off.
    r1 += Cross(xW, r1);
    r2 += Cross(xW, r2);
    NormaliseReturningMagnitude(r1);
    // r1 keeps its direction and r2 gives up its part along r1, which makes the two perpendicular.
    r2 = r2 - r1 * Dot(r2, r1);
    NormaliseReturningMagnitude(r2);
    // The first row needs no turning of its own: the cross product of the other two is of unit
    // length, perpendicular to both, and keeps the matrix right-handed.
    const Lanes r0 = Cross(r1, r2);
    pxState->m_xOrientation = Kelto_AMatrix3x3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
}

// ---------------------------------------------------------------------------
// Single-body contacts

void Kelto_Physics_Solver_SingleBodyContact::Setup(Kelto_Physics_Solver_Body* pxBody, const Kelto_AVector3& r,
                                                   const Kelto_AVector3& n, float fDepth)
{
    // A negative or NaN depth counts as no overlap, so a separated contact cannot get a negative
    // bias.
    fDepth = fDepth > 0.0f ? fDepth : 0.0f;
    m_pxBody = pxBody;
    m_xR = r;
    m_xNormal = n;
    // The velocity of the contact point, from the body's travel and spin. A positive impulse
    // pushes the body along n, so a negative vn means it is moving into the surface.
    const Kelto_AVector3 v = pxBody->m_xLinearVelocity + (pxBody->m_xAngularVelocity ^ r);
    const float vn = v.Dot(n);
    const Kelto_AMatrix3x3& I = pxBody->m_xInverseInertiaWorld;
    m_xRn = Response(r, n, I);
    // Impulse needed per unit of velocity change along n. When r is parallel to n the angular term
    // is zero, so an inverse mass of 0.5 gives a mass of 2; a longer lever arm makes it smaller.
    m_fNormalMass = Inverse(pxBody->m_fInverseMass + AngularTerm(m_xRn, r, n));
    m_fPositionBias = s_fBiasFactor * fDepth;
    // Fixed here from the speed before solving, because vn changes during the iterations. A vn of
    // -4 with a restitution of 0.25 asks for a speed of 1 away from the surface; a body already
    // leaving gives a negative value, set to zero next.
    m_fRestitutionTarget = -vn * pxBody->m_fRestitution;
    if (m_fRestitutionTarget < 0.0f)
        m_fRestitutionTarget = 0.0f;
    // A bounce that is faster than the overlap correction separates the bodies by itself, so the
    // two are not added. With a bias of 0 the contact also stays out of the position pass.
    if (m_fRestitutionTarget > m_fPositionBias)
        m_fPositionBias = 0.0f;
    // The sliding part of the velocity sets the first friction direction, so that friction works
    // straight against the slide, and the second direction handles what turning adds later.
    m_xTangent1 = v - n * vn;
    // Written as a negated comparison so that a NaN length also takes the fallback, as does a
    // contact with no sliding.
    if (!(m_xTangent1.NormaliseReturningMagnitude() > 0.0f))
        m_xTangent1 = FallbackTangent(n);
    m_xTangent2 = m_xTangent1 ^ n;
    m_xRt1 = Response(r, m_xTangent1, I);
    m_xRt2 = Response(r, m_xTangent2, I);
    m_fTangent1Mass = Inverse(pxBody->m_fInverseMass + AngularTerm(m_xRt1, r, m_xTangent1));
    m_fTangent2Mass = Inverse(pxBody->m_fInverseMass + AngularTerm(m_xRt2, r, m_xTangent2));
    // How much the velocity along one direction changes per unit impulse along another. For
    // perpendicular directions the linear part is about zero and the turning part remains.
    // SolveFriction uses these in place of finding the contact velocity again.
    m_fNormalOnTangent1 = pxBody->m_fInverseMass * n.Dot(m_xTangent1) + AngularTerm(m_xRn, r, m_xTangent1);
    m_fNormalOnTangent2 = pxBody->m_fInverseMass * n.Dot(m_xTangent2) + AngularTerm(m_xRn, r, m_xTangent2);
    m_fTangent1OnTangent2 = pxBody->m_fInverseMass * m_xTangent1.Dot(m_xTangent2) + AngularTerm(m_xRt1, r, m_xTangent2);
    // Impulse totals start from nothing each step; none are carried over from the step before.
    m_fNormalImpulse = 0.0f;
    m_fPositionImpulse = 0.0f;
    m_fTangent1Impulse = 0.0f;
    m_fTangent2Impulse = 0.0f;
    // Flags are cleared here, so FLAG_SOFT has to be set after Setup.
    m_uFlags = 0;
}

// One pass of the contact: find the normal impulse that brings the velocity along n to its target,
// then friction within the limit that impulse allows, then apply the changes to the body together.
// Totals are kept in the row across passes.
void Kelto_Physics_Solver_SingleBodyContact::SolveVelocity()
{
    Kelto_Physics_Solver_Body& b = *m_pxBody;
    const Lanes vBody = ToLanes(b.m_xLinearVelocity);
    const Lanes w = ToLanes(b.m_xAngularVelocity);
    // The contact point's velocity is found once, as for pair contacts.
    const Lanes v = vBody + Cross(w, ToLanes(m_xR));
    const Lanes n = ToLanes(m_xNormal);
    const float vn = Dot(v, n);
    float fBias;
    // Soft contacts have no position pass, so they keep a bias here, capped at 0.01. A hard
    // contact with a bias of 0.016 corrects it here; with 0.04 it uses zero here and leaves the
    // work to SolvePosition.
    if (m_uFlags & FLAG_SOFT)
        fBias = m_fPositionBias < s_fSoftBiasLimit ? m_fPositionBias : s_fSoftBiasLimit;
    else
        fBias = m_fPositionBias < s_fPositionPassBias ? m_fPositionBias : 0.0f;
    // The total is clamped to zero or more because a contact can push but not pull. A later pass
    // may still take some back: a total of 3 and a step of -5 give 0, so -3 is applied.
    float fNew = m_fNormalImpulse + (m_fRestitutionTarget - vn + fBias) * m_fNormalMass;
    fNew = fNew > 0.0f ? fNew : 0.0f;
    const float fNormal = fNew - m_fNormalImpulse;
    m_fNormalImpulse = fNew;
    float fTangent1 = 0.0f;
    float fTangent2 = 0.0f;
    const Lanes t1 = ToLanes(m_xTangent1);
    const Lanes t2 = ToLanes(m_xTangent2);
    // The friction limit grows with the total normal impulse, not with this pass's change, which
    // may be zero or negative in a settled contact.
    if (m_fNormalImpulse > 0.0f)
        SolveFriction(*this, v, t1, t2, fNormal, m_fNormalImpulse * b.m_fFriction, fTangent1, fTangent2);
    // The body is written once, from velocities read at the start; the coupling coefficients have
    // already accounted for what each impulse does to the next.
    StoreLanes(b.m_xLinearVelocity, vBody + (n * fNormal + t1 * fTangent1 + t2 * fTangent2) * b.m_fInverseMass);
    StoreLanes(b.m_xAngularVelocity,
               w + ToLanes(m_xRn) * fNormal + ToLanes(m_xRt1) * fTangent1 + ToLanes(m_xRt2) * fTangent2);
}

// The same scheme as the normal part of SolveVelocity, but run on the corrections instead of the
// velocities, and with no friction. Its impulse total is separate too.
void Kelto_Physics_Solver_SingleBodyContact::SolvePosition()
{
    Kelto_Physics_Solver_Body& b = *m_pxBody;
    const Lanes n = ToLanes(m_xNormal);
    const Lanes xPosition = ToLanes(b.m_xPositionCorrection);
    const Lanes xRotation = ToLanes(b.m_xRotationCorrection);
    // How far the contact point has already been moved along n by this row and the others that
    // share the body.
    const float vp = Dot(xPosition + Cross(xRotation, ToLanes(m_xR)), n);
    // Setup zeroes the bias when the restitution target is larger, and Solve calls this just for a
    // bias of at least 0.02, so there the bias is the value picked.
    const float fTarget = m_fPositionBias > m_fRestitutionTarget ? m_fPositionBias : m_fRestitutionTarget;
    // With a target of 0.04 and a mass of 1 on a body of inverse mass 1, the first pass moves it
    // by 0.04; in the next pass vp is 0.04 and nothing is added.
    float fNew = m_fPositionImpulse + (fTarget - vp) * m_fNormalMass;
    fNew = fNew > 0.0f ? fNew : 0.0f;
    const float fDelta = fNew - m_fPositionImpulse;
    m_fPositionImpulse = fNew;
    StoreLanes(b.m_xPositionCorrection, xPosition + n * (fDelta * b.m_fInverseMass));
    StoreLanes(b.m_xRotationCorrection, xRotation + ToLanes(m_xRn) * fDelta);
}

// ---------------------------------------------------------------------------
// Pair contacts

void Kelto_Physics_Solver_Contact::Setup(Kelto_Physics_Solver_Body* pxA, const Kelto_AVector3& rA,
                                         Kelto_Physics_Solver_Body* pxB, const Kelto_AVector3& rB,
                                         const Kelto_AVector3& n, float fDepth)
{
    // Negative and NaN depths become zero, as for single-body contacts.
    fDepth = fDepth > 0.0f ? fDepth : 0.0f;
    m_pxBodyA = pxA;
    m_pxBodyB = pxB;
    m_xRA = rA;
    m_xRB = rB;
    m_xNormal = n;
    // Velocity of A's contact point relative to B's. The normal runs from B towards A: a positive
    // impulse drives A along n and B against it, so a negative vn means they are closing.
    const Kelto_AVector3 v = (pxA->m_xLinearVelocity + (pxA->m_xAngularVelocity ^ rA)) -
                             (pxB->m_xLinearVelocity + (pxB->m_xAngularVelocity ^ rB));
    const float vn = v.Dot(n);
    const Kelto_AMatrix3x3& IA = pxA->m_xInverseInertiaWorld;
    const Kelto_AMatrix3x3& IB = pxB->m_xInverseInertiaWorld;
    // A body that cannot move adds zero, which leaves the other to take the whole correction.
    const float fInverseMasses = pxA->m_fInverseMass + pxB->m_fInverseMass;
    m_xRnA = Response(rA, n, IA);
    m_xRnB = Response(rB, n, IB);
    // Both bodies' turning counts, since both give way. Two inverse masses of 0.5 with arms along
    // n give 1 / (0.5 + 0.5) = 1.
    m_fNormalMass = Inverse(fInverseMasses + AngularTerm(m_xRnA, rA, n) + AngularTerm(m_xRnB, rB, n));
    m_fPositionBias = s_fBiasFactor * fDepth;
    // The restitutions are multiplied, so one body with zero stops the bounce. A vn of -4 with 0.5
    // on both sides gives 4 × 0.25 = 1.
    m_fRestitutionTarget = -vn * pxA->m_fRestitution * pxB->m_fRestitution;
    if (m_fRestitutionTarget < 0.0f)
        m_fRestitutionTarget = 0.0f;
    // As for one body, the larger of bounce and overlap correction is used, not their sum.
    if (m_fRestitutionTarget > m_fPositionBias)
        m_fPositionBias = 0.0f;
    m_xTangent1 = v - n * vn;
    // Below this slip the direction is mostly rounding error, so a fixed tangent is used. A NaN
    // length lands here too.
    if (!(m_xTangent1.NormaliseReturningMagnitude() > 1e-6f))
        m_xTangent1 = FallbackTangent(n);
    m_xTangent2 = m_xTangent1 ^ n;
    m_xRt1A = Response(rA, m_xTangent1, IA);
    m_xRt2A = Response(rA, m_xTangent2, IA);
    m_xRt1B = Response(rB, m_xTangent1, IB);
    m_xRt2B = Response(rB, m_xTangent2, IB);
    m_fTangent1Mass = Inverse(fInverseMasses + AngularTerm(m_xRt1A, rA, m_xTangent1) +
                              AngularTerm(m_xRt1B, rB, m_xTangent1));
    m_fTangent2Mass = Inverse(fInverseMasses + AngularTerm(m_xRt2A, rA, m_xTangent2) +
                              AngularTerm(m_xRt2B, rB, m_xTangent2));
    // The coupling coefficients hold the sum of both bodies' responses, because the velocity they
    // predict is the relative one.
    m_fNormalOnTangent1 = fInverseMasses * n.Dot(m_xTangent1) + AngularTerm(m_xRnA, rA, m_xTangent1) +
                          AngularTerm(m_xRnB, rB, m_xTangent1);
    m_fNormalOnTangent2 = fInverseMasses * n.Dot(m_xTangent2) + AngularTerm(m_xRnA, rA, m_xTangent2) +
                          AngularTerm(m_xRnB, rB, m_xTangent2);
    m_fTangent1OnTangent2 = fInverseMasses * m_xTangent1.Dot(m_xTangent2) + AngularTerm(m_xRt1A, rA, m_xTangent2) +
                            AngularTerm(m_xRt1B, rB, m_xTangent2);
    m_fNormalImpulse = 0.0f;
    m_fPositionImpulse = 0.0f;
    m_fTangent1Impulse = 0.0f;
    m_fTangent2Impulse = 0.0f;
}

// One pass of a contact between two bodies. The steps match the single-body version, working on
// the relative velocity, with the resulting impulse given to A and its opposite to B.
void Kelto_Physics_Solver_Contact::SolveVelocity()
{
    Kelto_Physics_Solver_Body& a = *m_pxBodyA;
    Kelto_Physics_Solver_Body& b = *m_pxBodyB;
    const Lanes vA = ToLanes(a.m_xLinearVelocity);
    const Lanes wA = ToLanes(a.m_xAngularVelocity);
    const Lanes vB = ToLanes(b.m_xLinearVelocity);
    const Lanes wB = ToLanes(b.m_xAngularVelocity);
    // The relative velocity at the contact is found once: each impulse changes it along the later directions
    // in proportion, by the coefficients found at setup.
    const Lanes v = (vA + Cross(wA, ToLanes(m_xRA))) - (vB + Cross(wB, ToLanes(m_xRB)));
    const Lanes n = ToLanes(m_xNormal);
    const float vn = Dot(v, n);
    // There is no soft case for pairs: a bias below 0.02 is worked off here, and a larger one is
    // left to SolvePosition.
    const float fBias = m_fPositionBias < s_fPositionPassBias ? m_fPositionBias : 0.0f;
    float fNew = m_fNormalImpulse + (m_fRestitutionTarget - vn + fBias) * m_fNormalMass;
    fNew = fNew > 0.0f ? fNew : 0.0f;
    const float fNormal = fNew - m_fNormalImpulse;
    m_fNormalImpulse = fNew;
    float fTangent1 = 0.0f;
    float fTangent2 = 0.0f;
    const Lanes t1 = ToLanes(m_xTangent1);
    const Lanes t2 = ToLanes(m_xTangent2);
    // The two frictions are multiplied: 0.5 and 0.8 with a normal total of 10 allow up to 4 along
    // each tangent.
    if (m_fNormalImpulse > 0.0f)
        SolveFriction(*this, v, t1, t2, fNormal, m_fNormalImpulse * a.m_fFriction * b.m_fFriction, fTangent1,
                      fTangent2);
    // The three impulses together, applied once.
    const Lanes P = n * fNormal + t1 * fTangent1 + t2 * fTangent2;
    StoreLanes(a.m_xLinearVelocity, vA + P * a.m_fInverseMass);
    StoreLanes(a.m_xAngularVelocity,
               wA + ToLanes(m_xRnA) * fNormal + ToLanes(m_xRt1A) * fTangent1 + ToLanes(m_xRt2A) * fTangent2);
    // B gets the same impulse with the opposite sign, so the pair's total momentum is unchanged
    // when both can move.
    StoreLanes(b.m_xLinearVelocity, vB - P * b.m_fInverseMass);
    StoreLanes(b.m_xAngularVelocity,
               wB - ToLanes(m_xRnB) * fNormal - ToLanes(m_xRt1B) * fTangent1 - ToLanes(m_xRt2B) * fTangent2);
}

void Kelto_Physics_Solver_Contact::SolvePosition()
{
    Kelto_Physics_Solver_Body& a = *m_pxBodyA;
    Kelto_Physics_Solver_Body& b = *m_pxBodyB;
    const Lanes n = ToLanes(m_xNormal);
    const Lanes xPositionA = ToLanes(a.m_xPositionCorrection);
    const Lanes xRotationA = ToLanes(a.m_xRotationCorrection);
    const Lanes xPositionB = ToLanes(b.m_xPositionCorrection);
    const Lanes xRotationB = ToLanes(b.m_xRotationCorrection);
    // The gap along n that the corrections have opened so far, from both bodies' displacement and
    // rotation.
    const float vp = Dot((xPositionA + Cross(xRotationA, ToLanes(m_xRA))) - (xPositionB + Cross(xRotationB, ToLanes(m_xRB))), n);
    const float fTarget = m_fPositionBias > m_fRestitutionTarget ? m_fPositionBias : m_fRestitutionTarget;
    float fNew = m_fPositionImpulse + (fTarget - vp) * m_fNormalMass;
    fNew = fNew > 0.0f ? fNew : 0.0f;
    const float fDelta = fNew - m_fPositionImpulse;
    m_fPositionImpulse = fNew;
    // The correction is shared by inverse mass: a body with twice the inverse mass moves twice as
    // far, and one with zero is not displaced.
    StoreLanes(a.m_xPositionCorrection, xPositionA + n * (fDelta * a.m_fInverseMass));
    StoreLanes(a.m_xRotationCorrection, xRotationA + ToLanes(m_xRnA) * fDelta);
    StoreLanes(b.m_xPositionCorrection, xPositionB - n * (fDelta * b.m_fInverseMass));
    StoreLanes(b.m_xRotationCorrection, xRotationB - ToLanes(m_xRnB) * fDelta);
}

// ---------------------------------------------------------------------------
// Constraint rows

void Kelto_Physics_Solver_ConeTwistConstraint::Prepare()
{
    // Solve calls this once after the rows are built and before the first pass. It needs the body
    // pointers and both lever arms; the limit axes, targets and limit masses are not filled here
    // and must already be in the row.
    const Kelto_Physics_Solver_Body& a = *m_pxBodyA;
    const Kelto_Physics_Solver_Body& b = *m_pxBodyB;
    // Lets the loop reach the three separate mass fields by axis number.
    float* afMass[3] = {&m_fMassX, &m_fMassY, &m_fMassZ};
    for (int i = 0; i < 3; ++i)
    {
        const Kelto_AVector3& d = s_axWorldAxes[i];
        // Response of each body's spin to a unit impulse along this axis, kept so that Solve can
        // weight them by the impulse in RowsTimes. The axes are treated as independent here, and
        // the repeated passes deal with their effect on one another.
        m_axMA[i] = Response(m_xRA, d, a.m_xInverseInertiaWorld);
        m_axMB[i] = Response(m_xRB, d, b.m_xInverseInertiaWorld);
        *afMass[i] = Inverse(a.m_fInverseMass + b.m_fInverseMass + AngularTerm(m_axMA[i], m_xRA, d) +
                             AngularTerm(m_axMB[i], m_xRB, d));
    }
}

// One pass of a joint: pull the two anchor points together, then hold up to three angular limits.
// The four weights scale how strongly position error and velocity count in each part.
void Kelto_Physics_Solver_ConeTwistConstraint::Solve(float fLinPosition, float fLinVelocity, float fAngPosition,
                                                     float fAngVelocity)
{
    Kelto_Physics_Solver_Body& a = *m_pxBodyA;
    Kelto_Physics_Solver_Body& b = *m_pxBodyB;
    Lanes vA = ToLanes(a.m_xLinearVelocity);
    Lanes wA = ToLanes(a.m_xAngularVelocity);
    Lanes vB = ToLanes(b.m_xLinearVelocity);
    Lanes wB = ToLanes(b.m_xAngularVelocity);
    // The wanted velocity change at the anchor: a share of the position error, less a share of the
    // current relative velocity. With both weights at 1 the anchors would be left with a relative
    // velocity equal to m_xError, apart from coupling between axes.
    const Lanes e = ToLanes(m_xError) * fLinPosition -
                    ((vA + Cross(wA, ToLanes(m_xRA))) - (vB + Cross(wB, ToLanes(m_xRB)))) * fLinVelocity;
    // Nothing is clamped and no total is kept, because a joint may both push and pull.
    const Lanes P{e.x * m_fMassX, e.y * m_fMassY, e.z * m_fMassZ};
    vA += P * a.m_fInverseMass;
    vB -= P * b.m_fInverseMass;
    wA += RowsTimes(P, m_axMA);
    wB -= RowsTimes(P, m_axMB);
    // The low three bits of the flags switch on the limits, one bit for each axis: a value of 5
    // means axes 0 and 2.
    if (m_uFlags & 7u)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (!(m_uFlags & (1u << k)))
                continue;
            const Lanes ak = ToLanes(m_axLimitAxes[k]);
            // Read from wA and wB after the anchor impulse and any earlier limit have changed
            // them, so each limit answers the current spin.
            const float c = Dot(ak, wA - wB);
            float fNew = m_afImpulse[k] + (fAngPosition * m_afTarget[k] - fAngVelocity * c) * m_afLimitMass[k];
            // A limit works in one direction, so its total may not go below zero. Unlike the
            // anchor part it needs m_afImpulse kept between passes, to know how much can be taken
            // back.
            fNew = fNew > 0.0f ? fNew : 0.0f;
            const float fDelta = fNew - m_afImpulse[k];
            m_afImpulse[k] = fNew;
            // The limit impulse is a pure turning one: it changes the spins by equal and opposite
            // angular impulses and leaves the linear velocities alone.
            wA += MatrixTimes(a.m_xInverseInertiaWorld, ak * fDelta);
            wB -= MatrixTimes(b.m_xInverseInertiaWorld, ak * fDelta);
        }
    }
    StoreLanes(a.m_xLinearVelocity, vA);
    StoreLanes(a.m_xAngularVelocity, wA);
    StoreLanes(b.m_xLinearVelocity, vB);
    StoreLanes(b.m_xAngularVelocity, wB);
}

void Kelto_Physics_Solver_SingleBodyConstraint::Prepare()
{
    // The one-body form of the cone-twist Prepare, with the same needs: body pointer and arm set
    // beforehand, limit data filled in by whoever builds the row.
    const Kelto_Physics_Solver_Body& b = *m_pxBody;
    float* afMass[3] = {&m_fMassX, &m_fMassY, &m_fMassZ};
    for (int i = 0; i < 3; ++i)
    {
        const Kelto_AVector3& d = s_axWorldAxes[i];
        m_axM[i] = Response(m_xR, d, b.m_xInverseInertiaWorld);
        *afMass[i] = Inverse(b.m_fInverseMass + AngularTerm(m_axM[i], m_xR, d));
    }
}

// One pass for a body held to a point or by angular limits. No weights are passed in, so errors
// and targets are used at full strength as stored in the row.
void Kelto_Physics_Solver_SingleBodyConstraint::Solve()
{
    Kelto_Physics_Solver_Body& b = *m_pxBody;
    Kelto_AVector3 v = b.m_xLinearVelocity;
    Kelto_AVector3 w = b.m_xAngularVelocity;
    // The error is added to the velocity and the impulse is then subtracted, so the anchor is
    // driven towards a velocity of -m_xError. At rest, with an x error of 0.5, a mass of 2 and an
    // inverse mass of 0.5, the body leaves with an x velocity of -0.5.
    const Kelto_AVector3 e = v + (w ^ m_xR) + m_xError;
    const Kelto_AVector3 P(e.x * m_fMassX, e.y * m_fMassY, e.z * m_fMassZ);
    v -= P * b.m_fInverseMass;
    w -= RowsTimes(P, m_axM);
    if (m_uFlags & 7u)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (!(m_uFlags & (1u << k)))
                continue;
            const Kelto_AVector3& ak = m_axLimitAxes[k];
            // The limits use the spin after the anchor impulse. Here the impulse is added, so the
            // spin along ak is raised towards the target and not pushed below it.
            float fNew = m_afImpulse[k] + (m_afTarget[k] - ak.Dot(w)) * m_afLimitMass[k];
            fNew = fNew > 0.0f ? fNew : 0.0f;
            const float fDelta = fNew - m_afImpulse[k];
            m_afImpulse[k] = fNew;
            w += (ak * fDelta) * b.m_xInverseInertiaWorld;
        }
    }
    b.m_xLinearVelocity = v;
    b.m_xAngularVelocity = w;
}

// ---------------------------------------------------------------------------
// The buffer

void Kelto_Physics_Solver::Initialise()
{
    Platform_InitialiseSolverBuffers();
}

void Kelto_Physics_Solver::Shutdown()
{
    Platform_ShutdownSolverBuffers();
}

void Kelto_Physics_Solver::PreUpdate()
{
    Platform_PhysicsUpdateBeginHook();
}

void Kelto_Physics_Solver::PreStep()
{
    Platform_PhysicsStepBeginHook();
}

void Kelto_Physics_Solver::PostStep()
{
    Platform_PhysicsStepEndHook();
}

void Kelto_Physics_Solver::PostUpdate()
{
    Platform_PhysicsUpdateEndHook();
}

// A quarter of the buffer is left out of the budget. Dividing first avoids overflow in the
// multiplication and rounds down: 1003 bytes give 750.
u32 Kelto_Physics_Solver::GetBudget()
{
    return Platform_GetSolverBufferSize() / 4u * 3u;
}

// Builds the header at the start of the caller's block and starts with empty sections. The block
// stays the caller's to release; nothing here owns it. The counts must be zero before a row is
// added, as the section addresses are worked out from them.
Kelto_Physics_Solver* Kelto_Physics_Solver::Begin(void* pBlock)
{
    Kelto_Physics_Solver* pxSolver = new (pBlock) Kelto_Physics_Solver();
    pxSolver->m_uNumberOfBodies = 0;
    pxSolver->m_uNumberOfPairContacts = 0;
    pxSolver->m_uNumberOfSingleBodyContacts = 0;
    pxSolver->m_uNumberOfConeTwistConstraints = 0;
    pxSolver->m_uNumberOfSingleBodyConstraints = 0;
    pxSolver->m_uDataSize = 0;
    pxSolver->m_pucRows = pxSolver->GetRowStart();
    return pxSolver;
}

// Depends on the address of the header alone, so it can be used before a row exists. The
// const_cast lets const accessors return rows that can be written.
unsigned char* Kelto_Physics_Solver::GetRowStart() const
{
    return reinterpret_cast<unsigned char*>(const_cast<Kelto_Physics_Solver*>(this)) + s_uHeaderSize;
}

// The bytes taken by the five sections together, worked out from the counts. Raising a count
// claims the room of one row and lowering the count of the last section hands it back.
u32 Kelto_Physics_Solver::GetDataSize() const
{
    return static_cast<u32>(sizeof(Kelto_Physics_Solver_Body)) * m_uNumberOfBodies +
           static_cast<u32>(sizeof(Kelto_Physics_Solver_Contact)) * m_uNumberOfPairContacts +
           static_cast<u32>(sizeof(Kelto_Physics_Solver_SingleBodyContact)) * m_uNumberOfSingleBodyContacts +
           static_cast<u32>(sizeof(Kelto_Physics_Solver_ConeTwistConstraint)) * m_uNumberOfConeTwistConstraints +
           static_cast<u32>(sizeof(Kelto_Physics_Solver_SingleBodyConstraint)) * m_uNumberOfSingleBodyConstraints;
}

// Returns the next free bytes without claiming them: until the caller raises the matching count, a
// second call gives the same address. Returns null when the request does not fit. With 900 of 1000
// bytes used, 100 more fit and 101 do not.
void* Kelto_Physics_Solver::Reserve(u32 uBytes)
{
    const u32 uUsed = s_uHeaderSize + GetDataSize();
    if (uUsed + uBytes > Platform_GetSolverBufferSize())
    {
        // Once the buffer is full many rows may be refused, so the message is limited to one per
        // step.
        if (FirstReportThisStep(s_uFullReportStep))
            Kelto_DebugPrintf("Physics Solver Buffer full, expect broken behaviour: rows dropped in step %u\n",
                              Kelto_Physics_System::GetStepNumber());
        return nullptr;
    }
    return GetRowStart() + (uUsed - s_uHeaderSize);
}

Kelto_Physics_Solver_Body* Kelto_Physics_Solver::GetBodies() const
{
    return reinterpret_cast<Kelto_Physics_Solver_Body*>(GetRowStart());
}

// The section begins where the bodies end, so its address changes whenever a body is added. The
// same holds for the later sections and the counts before them; pointers taken earlier would then
// be stale.
Kelto_Physics_Solver_Contact* Kelto_Physics_Solver::GetPairContacts() const
{
    return reinterpret_cast<Kelto_Physics_Solver_Contact*>(GetRowStart() +
                                                           sizeof(Kelto_Physics_Solver_Body) * m_uNumberOfBodies);
}

Kelto_Physics_Solver_SingleBodyContact* Kelto_Physics_Solver::GetSingleBodyContacts() const
{
    return reinterpret_cast<Kelto_Physics_Solver_SingleBodyContact*>(
        reinterpret_cast<unsigned char*>(GetPairContacts()) +
        sizeof(Kelto_Physics_Solver_Contact) * m_uNumberOfPairContacts);
}

Kelto_Physics_Solver_ConeTwistConstraint* Kelto_Physics_Solver::GetConeTwistConstraints() const
{
    return reinterpret_cast<Kelto_Physics_Solver_ConeTwistConstraint*>(
        reinterpret_cast<unsigned char*>(GetSingleBodyContacts()) +
        sizeof(Kelto_Physics_Solver_SingleBodyContact) * m_uNumberOfSingleBodyContacts);
}

Kelto_Physics_Solver_SingleBodyConstraint* Kelto_Physics_Solver::GetSingleBodyConstraints() const
{
    return reinterpret_cast<Kelto_Physics_Solver_SingleBodyConstraint*>(
        reinterpret_cast<unsigned char*>(GetConeTwistConstraints()) +
        sizeof(Kelto_Physics_Solver_ConeTwistConstraint) * m_uNumberOfConeTwistConstraints);
}

// Finds the solver copy of a rigid body, or with bAdd makes one. May return null, for a null
// object, a missing body or a full buffer, and callers drop the row in that case. The search is
// linear over the bodies in the block.
Kelto_Physics_Solver_Body* Kelto_Physics_Solver::FindBody(Kelto_Physics_Solver* pxSolver,
                                                          Kelto_Physics_RigidBodyInstance* pxObject, bool bAdd)
{
    KELTO_ASSERT(pxObject, "Code bug: passed in a null pointer");
    if (!pxObject)
        return nullptr;
    const Kelto_Physics_BodyState* pxState = pxObject;
    Kelto_Physics_Solver_Body* pxBodies = pxSolver->GetBodies();
    for (u32 i = 0; i < pxSolver->m_uNumberOfBodies; ++i)
    {
        // Bodies are matched by the address of their state, so adding the same object twice gives
        // back the first copy and both sets of rows act on one velocity.
        if (pxBodies[i].m_pxParentBody == pxState)
            return &pxBodies[i];
    }
    if (!bAdd)
    {
        KELTO_ASSERT(false, "Code bug: body not found");
        return nullptr;
    }
    // Bodies come first: once any row follows, a new body would land on it.
    KELTO_ASSERT(pxSolver->GetDataSize() == sizeof(Kelto_Physics_Solver_Body) * pxSolver->m_uNumberOfBodies,
                 "Bodies must be added before any row");
    // Tests whether bodies are still the only thing in the block; if a row is already there, no
    // body is added.
    if (pxSolver->GetDataSize() != sizeof(Kelto_Physics_Solver_Body) * pxSolver->m_uNumberOfBodies)
        return nullptr;
    void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_Body));
    if (!pMem)
        return nullptr;
    Kelto_Physics_Solver_Body* pxBody = new (pMem) Kelto_Physics_Solver_Body();
    pxBody->SetFromRigidBody(pxObject);
    // Raised after the copy is filled, which is what makes the body part of the block.
    ++pxSolver->m_uNumberOfBodies;
    return pxBody;
}

// The same search for a ragdoll part. The key is the part's body state, which is also what
// SetFromCollisionObject stores, so parts and rigid bodies can share one list.
Kelto_Physics_Solver_Body* Kelto_Physics_Solver::FindBody(Kelto_Physics_Solver* pxSolver,
                                                          Kelto_Physics_Ragdoll_CollisionObject* pxObject, bool bAdd)
{
    KELTO_ASSERT(pxObject, "Code bug: passed in a null pointer");
    if (!pxObject)
        return nullptr;
    const Kelto_Physics_BodyState* pxState = pxObject->GetBodyState();
    Kelto_Physics_Solver_Body* pxBodies = pxSolver->GetBodies();
    for (u32 i = 0; i < pxSolver->m_uNumberOfBodies; ++i)
    {
        if (pxBodies[i].m_pxParentBody == pxState)
            return &pxBodies[i];
    }
    if (!bAdd)
    {
        KELTO_ASSERT(false, "Code bug: body not found");
        return nullptr;
    }
    if (pxSolver->GetDataSize() != sizeof(Kelto_Physics_Solver_Body) * pxSolver->m_uNumberOfBodies)
        return nullptr;
    void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_Body));
    if (!pMem)
        return nullptr;
    Kelto_Physics_Solver_Body* pxBody = new (pMem) Kelto_Physics_Solver_Body();
    pxBody->SetFromCollisionObject(pxObject);
    ++pxSolver->m_uNumberOfBodies;
    return pxBody;
}

// Shared end of the two ragdoll contact functions. Pair rows must come before the later sections:
// one added afterwards would sit at the end of the block but shift the computed start of those
// sections by a row.
void Kelto_Physics_Solver::AddPairRow(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Solver_Body* pxBodyA,
                                      const Kelto_AVector3& rA, Kelto_Physics_Solver_Body* pxBodyB,
                                      const Kelto_AVector3& rB, const Kelto_AVector3& n, float fDepth)
{
    KELTO_ASSERT(pxSolver->m_uNumberOfSingleBodyContacts == 0, "Pairing contacts must be added before SingleBody contacts");
    // A part or body dropped for want of room drops its rows too.
    if (!pxBodyA || !pxBodyB || pxSolver->m_uNumberOfSingleBodyContacts || pxSolver->m_uNumberOfConeTwistConstraints ||
        pxSolver->m_uNumberOfSingleBodyConstraints)
        return;
    void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_Contact));
    if (!pMem)
        return;
    Kelto_Physics_Solver_Contact* pxRow = new (pMem) Kelto_Physics_Solver_Contact();
    pxRow->Setup(pxBodyA, rA, pxBodyB, rB, n, fDepth);
    ++pxSolver->m_uNumberOfPairContacts;
}

// The ragdoll part is body A and the rigid body is body B, so n has to point from the body towards
// the part. Neither is added here; both must have been put in the block before the first row.
void Kelto_Physics_Solver::AddRagdollObjectContact(Kelto_Physics_Solver* pxSolver,
                                                   Kelto_Physics_Ragdoll_CollisionObject* pxObject,
                                                   const Kelto_AVector3& rObject, Kelto_Physics_RigidBodyInstance* pxBody,
                                                   const Kelto_AVector3& rBody, const Kelto_AVector3& n, float fDepth)
{
    Kelto_Physics_Solver_Body* pxBodyA = FindBody(pxSolver, pxObject, false);
    Kelto_Physics_Solver_Body* pxBodyB = FindBody(pxSolver, pxBody, false);
    KELTO_ASSERT(!pxBodyA || pxBodyA->m_pxParentBody == pxObject->GetBodyState(), "Solver body mismatch");
    KELTO_ASSERT(!pxBodyB || pxBodyB->m_pxParentBody == pxBody->GetBodyState(), "Solver body mismatch");
    AddPairRow(pxSolver, pxBodyA, rObject, pxBodyB, rBody, n, fDepth);
}

// Contact between parts of ragdolls, with the normal pointing from B's part to A's.
void Kelto_Physics_Solver::AddRagdollRagdollContact(Kelto_Physics_Solver* pxSolver,
                                                    Kelto_Physics_Ragdoll_CollisionObject* pxObjectA,
                                                    const Kelto_AVector3& rA,
                                                    Kelto_Physics_Ragdoll_CollisionObject* pxObjectB,
                                                    const Kelto_AVector3& rB, const Kelto_AVector3& n, float fDepth)
{
    Kelto_Physics_Solver_Body* pxBodyA = FindBody(pxSolver, pxObjectA, false);
    Kelto_Physics_Solver_Body* pxBodyB = FindBody(pxSolver, pxObjectB, false);
    AddPairRow(pxSolver, pxBodyA, rA, pxBodyB, rB, n, fDepth);
}

// Turns the part's stored contact clusters into soft single-body rows, one for each contact point.
// Once the first is added the block takes no more pair contacts.
void Kelto_Physics_Solver::AddRagdollEnvironmentContacts(Kelto_Physics_Solver* pxSolver,
                                                         Kelto_Physics_Ragdoll_CollisionObject* pxObject,
                                                         Kelto_Physics_Solver_Body* pxBody)
{
    KELTO_ASSERT(pxSolver->m_uNumberOfConeTwistConstraints == 0,
                 "Environment contacts must be added before ConeTwist constraints");
    KELTO_ASSERT(pxSolver->m_uNumberOfSingleBodyConstraints == 0,
                 "Environment contacts must be added before SingleBody constraints");
    KELTO_ASSERT(pxObject->GetBodyState() == pxBody->m_pxParentBody, "Ragdoll - solver Body mismatch");
    if (pxSolver->m_uNumberOfConeTwistConstraints || pxSolver->m_uNumberOfSingleBodyConstraints ||
        pxObject->GetBodyState() != pxBody->m_pxParentBody)
        return;
    const Kelto_AVector3& xOrigin = pxObject->GetPosition();
    for (const Kelto_Physics_ContactCluster* pxCluster = Kelto_Physics_ContactCluster::GetFirst(pxObject->GetContactClusters());
         pxCluster; pxCluster = Kelto_Physics_ContactCluster::GetNext(*pxCluster))
    {
        const Kelto_AVector3& n = Kelto_Physics_ContactCluster::GetNormal(*pxCluster);
        // Normal and depth belong to the cluster, so the rows made from it share them and differ
        // in their lever arms.
        const float fDepth = Kelto_Physics_ContactCluster::GetDepth(*pxCluster, xOrigin);
        const u32 uCount = Kelto_Physics_ContactCluster::GetNumberOfContacts(*pxCluster);
        for (u32 i = 0; i < uCount; ++i)
        {
            void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_SingleBodyContact));
            if (!pMem)
                return;
            Kelto_Physics_Solver_SingleBodyContact* pxRow = new (pMem) Kelto_Physics_Solver_SingleBodyContact();
            pxRow->Setup(pxBody, Kelto_Physics_ContactCluster::GetContact(*pxCluster, i) - xOrigin, n, fDepth);
            // Set after Setup, which clears the flags. It keeps the row out of the position pass
            // and caps its bias.
            pxRow->m_uFlags |= Kelto_Physics_Solver_SingleBodyContact::FLAG_SOFT;
            ++pxSolver->m_uNumberOfSingleBodyContacts;
            // Checked after each row, because a single cluster can hold several contacts.
            if (pxSolver->IsOverBudget())
                return;
        }
    }
}

// Appends the ragdoll's parts as bodies and tells the ragdoll where they begin. They must go in
// before the first row, because Reserve hands out the end of the block, which is in the body
// section just as long as there are no rows.
void Kelto_Physics_Solver::AddRagdollBodies(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll)
{
    // A ragdoll's parts are consecutive solver bodies, in part order.
    const u32 uFirst = pxSolver->m_uNumberOfBodies;
    u32 uCount = 0;
    for (u32 i = 0; i < pxRagdoll->GetNumCollisionObjects() && !pxSolver->IsOverBudget(); ++i)
    {
        void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_Body));
        if (!pMem)
            break;
        Kelto_Physics_Solver_Body* pxBody = new (pMem) Kelto_Physics_Solver_Body();
        pxBody->SetFromCollisionObject(pxRagdoll->GetCollisionObject(i));
        ++pxSolver->m_uNumberOfBodies;
        ++uCount;
    }
    // The count can be smaller than the number of parts when room runs out. The row builders below
    // use this range to leave out parts that have no solver body.
    pxRagdoll->SetSolverBodies(uFirst, uCount);
}

void Kelto_Physics_Solver::AddRagdollEnvironmentRows(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll)
{
    // Part k is body k of the ragdoll's range, so no search is needed.
    Kelto_Physics_Solver_Body* pxBodies = pxSolver->GetBodies() + pxRagdoll->GetFirstSolverBody();
    for (u32 k = 0; k < pxRagdoll->GetNumSolverBodies() && !pxSolver->IsOverBudget(); ++k)
        AddRagdollEnvironmentContacts(pxSolver, pxRagdoll->GetCollisionObject(k), &pxBodies[k]);
}

// Adds a cone-twist row for each valid joint while there is room. A ragdoll without a description
// gets none.
void Kelto_Physics_Solver::AddRagdollJointRows(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll)
{
    const Kelto_Physics_Ragdoll_Description* pxDescription = pxRagdoll->GetDescription();
    Kelto_Physics_Solver_Body* pxBodies = pxSolver->GetBodies() + pxRagdoll->GetFirstSolverBody();
    for (u32 j = 0; pxDescription && j < pxDescription->GetNumJoints() && !pxSolver->IsOverBudget(); ++j)
    {
        if (!pxDescription->GetJoint(j).IsValid())
            continue;
        Kelto_Physics_Solver_ConeTwistConstraint* pxRow = AppendConeTwistConstraint(pxSolver);
        if (!pxRow)
            break;
        // The row was counted when it was appended. It is the last one in the block, so lowering
        // the count removes it and the next joint reuses its bytes.
        if (!pxRagdoll->SetupConeTwistConstraint(*pxRow, pxDescription->GetJoint(j), pxBodies))
            --pxSolver->m_uNumberOfConeTwistConstraints;
    }
}

void Kelto_Physics_Solver::AddRagdollConstraintRows(Kelto_Physics_Solver* pxSolver, Kelto_Physics_Ragdoll* pxRagdoll)
{
    Kelto_Physics_Solver_Body* pxBodies = pxSolver->GetBodies() + pxRagdoll->GetFirstSolverBody();
    for (const Kelto_Physics_ConstraintList::Entry* e = pxRagdoll->GetConstraintList().GetFirst(); e; e = e->m_pxNext)
    {
        // The part may have been dropped for want of room, and its index would then point past the
        // ragdoll's bodies. Later entries may still be valid, so the loop goes on.
        if (e->m_uCollisionObjectIndex >= pxRagdoll->GetNumSolverBodies())
            continue;
        Kelto_Physics_Solver_SingleBodyConstraint* pxRow = AppendSingleBodyConstraint(pxSolver);
        if (!pxRow)
            break;
        pxRagdoll->SetupConstraint(*pxRow, *e, &pxBodies[e->m_uCollisionObjectIndex]);
    }
}

// Solves a single ragdoll by itself, in its own buffer, against the environment and its own joints
// and constraints; no pair contacts are made. The calls follow the order of the sections. Without
// a free buffer the ragdoll's motion is left as it is.
void Kelto_Physics_Solver::SolveRagdoll(Kelto_Physics_Ragdoll* pxRagdoll)
{
    void* pBlock = Platform_AcquireSolverBuffer();
    if (!pBlock)
        return;
    Kelto_Physics_Solver* pxSolver = Begin(pBlock);
    AddRagdollBodies(pxSolver, pxRagdoll);
    AddRagdollEnvironmentRows(pxSolver, pxRagdoll);
    AddRagdollJointRows(pxSolver, pxRagdoll);
    AddRagdollConstraintRows(pxSolver, pxRagdoll);
    Finalise(pxSolver);
    Solve(pxSolver);
    // The rows and body copies live in this block, so it is released after Solve has written the
    // results back.
    Platform_ReleaseSolverBuffer(pBlock);
}

// Adds one contact point between two rigid bodies, with n pointing from B to A. Both bodies must
// be in the block already, and this must come before the first single-body contact or constraint.
void Kelto_Physics_Solver::AddContact(Kelto_Physics_Solver* pxSolver, Kelto_Physics_RigidBodyInstance* pxObjectA,
                                      const Kelto_AVector3& rA, Kelto_Physics_RigidBodyInstance* pxObjectB,
                                      const Kelto_AVector3& rB, const Kelto_AVector3& n, float fDepth)
{
    KELTO_ASSERT(pxSolver->m_uNumberOfSingleBodyContacts == 0, "Pairing contacts must be added before SingleBody contacts");
    KELTO_ASSERT(pxSolver->m_uNumberOfConeTwistConstraints == 0,
                 "Pairing contacts must be added before ConeTwist constraints");
    KELTO_ASSERT(pxSolver->m_uNumberOfSingleBodyConstraints == 0,
                 "Pairing contacts must be added before SingleBody constraints");
    if (pxSolver->m_uNumberOfSingleBodyContacts || pxSolver->m_uNumberOfConeTwistConstraints ||
        pxSolver->m_uNumberOfSingleBodyConstraints)
        return;
    Kelto_Physics_Solver_Body* pxBodyA = FindBody(pxSolver, pxObjectA, false);
    Kelto_Physics_Solver_Body* pxBodyB = FindBody(pxSolver, pxObjectB, false);
    // A body dropped for want of room drops its rows too.
    if (!pxBodyA || !pxBodyB)
        return;
    KELTO_ASSERT(pxBodyA->m_pxParentBody == pxObjectA->GetBodyState(), "Solver body mismatch");
    KELTO_ASSERT(pxBodyB->m_pxParentBody == pxObjectB->GetBodyState(), "Solver body mismatch");
    void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_Contact));
    if (!pMem)
        return;
    Kelto_Physics_Solver_Contact* pxRow = new (pMem) Kelto_Physics_Solver_Contact();
    pxRow->Setup(pxBodyA, rA, pxBodyB, rB, n, fDepth);
    ++pxSolver->m_uNumberOfPairContacts;
}

// Adds a hard contact row for each point of one cluster. Unlike the ragdoll version it leaves the
// flags at zero, so a deep overlap is corrected by the position pass.
void Kelto_Physics_Solver::AddEnvironmentContacts(Kelto_Physics_Solver* pxSolver,
                                                  Kelto_Physics_RigidBodyInstance* pxInstance,
                                                  Kelto_Physics_Solver_Body* pxBody,
                                                  const Kelto_Physics_ContactCluster& xCluster)
{
    KELTO_ASSERT(pxSolver->m_uNumberOfConeTwistConstraints == 0,
                 "Environment contacts must be added before ConeTwist constraints");
    KELTO_ASSERT(pxSolver->m_uNumberOfSingleBodyConstraints == 0,
                 "Environment contacts must be added before SingleBody constraints");
    KELTO_ASSERT(pxInstance->GetBodyState() == pxBody->m_pxParentBody, "Rigidbody - solver Body mismatch");
    if (pxSolver->m_uNumberOfConeTwistConstraints || pxSolver->m_uNumberOfSingleBodyConstraints ||
        pxInstance->GetBodyState() != pxBody->m_pxParentBody)
        return;
    Kelto_AVector3 xOrigin = pxInstance->m_xPosition;
    // For such an actor the lever arms are taken from m_xOrigin, which has to be brought up to
    // date first. The depth below is still measured from m_xPosition.
    if (pxInstance->IsActor() && pxInstance->HasFlag(KELTO_RB_VEHICLE_MOVEMENT))
    {
        pxInstance->UpdateOrigin();
        xOrigin = pxInstance->m_xOrigin;
    }
    const Kelto_AVector3& n = Kelto_Physics_ContactCluster::GetNormal(xCluster);
    const float fDepth = Kelto_Physics_ContactCluster::GetDepth(xCluster, pxInstance->m_xPosition);
    const u32 uCount = Kelto_Physics_ContactCluster::GetNumberOfContacts(xCluster);
    for (u32 i = 0; i < uCount; ++i)
    {
        void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_SingleBodyContact));
        if (!pMem)
            return;
        Kelto_Physics_Solver_SingleBodyContact* pxRow = new (pMem) Kelto_Physics_Solver_SingleBodyContact();
        pxRow->Setup(pxBody, Kelto_Physics_ContactCluster::GetContact(xCluster, i) - xOrigin, n, fDepth);
        ++pxSolver->m_uNumberOfSingleBodyContacts;
        if (pxSolver->IsOverBudget())
            return;
    }
}

// Counts the row before it has been filled, so the caller must either complete it or lower the
// count again; Solve would otherwise work on an unfinished row. Null means no room or that the
// section is already closed.
Kelto_Physics_Solver_ConeTwistConstraint* Kelto_Physics_Solver::AppendConeTwistConstraint(Kelto_Physics_Solver* pxSolver)
{
    KELTO_ASSERT(pxSolver->m_uNumberOfSingleBodyConstraints == 0,
                 "ConeTwist constraints must be added before SingleBody constraints");
    if (pxSolver->m_uNumberOfSingleBodyConstraints)
        return nullptr;
    void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_ConeTwistConstraint));
    if (!pMem)
        return nullptr;
    Kelto_Physics_Solver_ConeTwistConstraint* pxRow = new (pMem) Kelto_Physics_Solver_ConeTwistConstraint();
    // The limits add to these totals from the first pass on, so they have to start at zero.
    for (int k = 0; k < 3; ++k)
        pxRow->m_afImpulse[k] = 0.0f;
    ++pxSolver->m_uNumberOfConeTwistConstraints;
    return pxRow;
}

// This is the last section, so there is no later one to disturb and no order to test. As with the
// cone-twist rows, the caller has to fill what it gets.
Kelto_Physics_Solver_SingleBodyConstraint* Kelto_Physics_Solver::AppendSingleBodyConstraint(
    Kelto_Physics_Solver* pxSolver)
{
    void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_SingleBodyConstraint));
    if (!pMem)
        return nullptr;
    Kelto_Physics_Solver_SingleBodyConstraint* pxRow = new (pMem) Kelto_Physics_Solver_SingleBodyConstraint();
    for (int k = 0; k < 3; ++k)
        pxRow->m_afImpulse[k] = 0.0f;
    ++pxSolver->m_uNumberOfSingleBodyConstraints;
    return pxRow;
}

// Notes the final size and start of the data once the last row is in.
void Kelto_Physics_Solver::Finalise(Kelto_Physics_Solver* pxSolver)
{
    pxSolver->m_uDataSize = pxSolver->GetDataSize();
    pxSolver->m_pucRows = pxSolver->GetRowStart();
    KELTO_ASSERT((pxSolver->GetDataSize() < Platform_GetSolverBufferSize()),
                 "Physics Solver Buffer full, expect broken behaviour");
}

// Prepares the constraints, runs the passes and writes the bodies back. With no rows it returns at
// once: the copies would equal the originals.
void Kelto_Physics_Solver::Solve(Kelto_Physics_Solver* pxSolver)
{
    if (!pxSolver->m_uNumberOfPairContacts && !pxSolver->m_uNumberOfSingleBodyContacts &&
        !pxSolver->m_uNumberOfConeTwistConstraints && !pxSolver->m_uNumberOfSingleBodyConstraints)
        return;
    // The counts no longer change from here on, so the section addresses can be found once and
    // kept.
    Kelto_Physics_Solver_Body* pxBodies = pxSolver->GetBodies();
    Kelto_Physics_Solver_Contact* pxPairs = pxSolver->GetPairContacts();
    Kelto_Physics_Solver_SingleBodyContact* pxSingles = pxSolver->GetSingleBodyContacts();
    Kelto_Physics_Solver_ConeTwistConstraint* pxConeTwists = pxSolver->GetConeTwistConstraints();
    Kelto_Physics_Solver_SingleBodyConstraint* pxConstraints = pxSolver->GetSingleBodyConstraints();
    for (u32 i = 0; i < pxSolver->m_uNumberOfConeTwistConstraints; ++i)
        pxConeTwists[i].Prepare();
    for (u32 i = 0; i < pxSolver->m_uNumberOfSingleBodyConstraints; ++i)
        pxConstraints[i].Prepare();
    // The table holds the angular position and velocity weights at 0 and 1, and the linear ones at
    // 2 and 3, while Solve takes the linear pair first.
    const float* afCoefficients = Kelto_Physics_System::GetSolverCoefficients();
    for (u32 uIteration = 0; uIteration < s_uIterations; ++uIteration)
    {
        // The console may change these while the step runs; each solve reads them as it goes.
        const float fLinPosition = std::atomic_ref<const float>(afCoefficients[2]).load(std::memory_order_relaxed);
        const float fLinVelocity = std::atomic_ref<const float>(afCoefficients[3]).load(std::memory_order_relaxed);
        const float fAngPosition = std::atomic_ref<const float>(afCoefficients[0]).load(std::memory_order_relaxed);
        const float fAngVelocity = std::atomic_ref<const float>(afCoefficients[1]).load(std::memory_order_relaxed);
        // Rows solved later in a pass act on the results of the earlier ones and are best
        // satisfied at its end. Joints go first and contacts after them, so when they disagree the
        // contacts, and those with the environment above all, have the last word on velocity.
        for (u32 i = 0; i < pxSolver->m_uNumberOfConeTwistConstraints; ++i)
            pxConeTwists[i].Solve(fLinPosition, fLinVelocity, fAngPosition, fAngVelocity);
        for (u32 i = 0; i < pxSolver->m_uNumberOfSingleBodyConstraints; ++i)
            pxConstraints[i].Solve();
        for (u32 i = 0; i < pxSolver->m_uNumberOfPairContacts; ++i)
            pxPairs[i].SolveVelocity();
        for (u32 i = 0; i < pxSolver->m_uNumberOfSingleBodyContacts; ++i)
            pxSingles[i].SolveVelocity();
        for (u32 i = 0; i < pxSolver->m_uNumberOfPairContacts; ++i)
        {
            // The exact counterpart of the test in SolveVelocity: a bias of 0.016 is handled there
            // and one of 0.04 here, so an overlap is not corrected twice.
            if (pxPairs[i].m_fPositionBias >= s_fPositionPassBias)
                pxPairs[i].SolvePosition();
        }
        for (u32 i = 0; i < pxSolver->m_uNumberOfSingleBodyContacts; ++i)
        {
            // Soft contacts have already used their capped bias in the velocity pass.
            if (!(pxSingles[i].m_uFlags & Kelto_Physics_Solver_SingleBodyContact::FLAG_SOFT) &&
                pxSingles[i].m_fPositionBias >= s_fPositionPassBias)
                pxSingles[i].SolvePosition();
        }
    }
    // Done after the last pass, so the real bodies see one change per solve.
    for (u32 i = 0; i < pxSolver->m_uNumberOfBodies; ++i)
        pxBodies[i].WriteBack();
}

// ---------------------------------------------------------------------------
// Islands

namespace
{
// The pairings' awake-touch rule reaches one neighbour per step, and its flags are cleared every step, so a
// still pile would fall asleep from the bottom up while its top still moves. A sleeper is solved as a movable
// body that is never moved, so whatever rests on it would sink in. The island therefore sleeps as a whole.
void KeepIslandAwake(Kelto_Physics_Island* pxIsland)
{
    // One body that is awake and must stay so is enough, and the search stops there. The second
    // loop then flags every body in the island, sleepers included.
    bool bKeepAwake = false;
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n && !bKeepAwake; n = n->m_pxNext)
        bKeepAwake = !n->m_pxBody->IsAsleep() && n->m_pxBody->MustStayAwake();
    if (!bKeepAwake)
        return;
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
        n->m_pxBody->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, true);
}
} // namespace

// Solves one island from start to end. The phases follow the layout of the block: bodies, pair
// contacts, environment contacts, joints, one-body constraints. When room runs out, later rows are
// dropped and the solve goes on with what fits.
void Kelto_Physics_Solver::SolveIsland(Kelto_Physics_Island* pxIsland)
{
    KELTO_ASSERT(!((pxIsland->GetPairings() != 0) && (pxIsland->GetBodies() == 0)), "Code bug: pairing with objects?");
    if (!pxIsland->GetBodies() && !pxIsland->GetRagdolls())
        return;
    if (!pxIsland->GetPairings() && !pxIsland->GetRagdolls())
    {
        // With no pairings and no ragdolls, an island of sleepers needs no work. One awake body is
        // enough to go on.
        bool bAllAsleep = true;
        for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n && bAllAsleep; n = n->m_pxNext)
            bAllAsleep = n->m_pxBody->IsAsleep();
        if (bAllAsleep)
            return;
    }
    void* pBlock = Platform_AcquireSolverBuffer();
    // Returning here leaves the bodies' velocities as they were and skips their contact detection
    // for this call.
    if (!pBlock)
    {
        if (FirstReportThisStep(s_uNoBufferReportStep))
            Kelto_DebugPrintf("Physics solver: no free solver buffer, islands left unsolved in step %u\n",
                              Kelto_Physics_System::GetStepNumber());
        return;
    }
    Kelto_Physics_Solver* pxSolver = Begin(pBlock);

    // Done before the bodies are copied, so that the copies include whatever waking changes.
    if (pxIsland->GetWakeFlag())
    {
        for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
            n->m_pxBody->Wake();
    }
    // Body i of the island is solver body i, as far as the block holds them.
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n; n = n->m_pxNext)
    {
        void* pMem = pxSolver->Reserve(sizeof(Kelto_Physics_Solver_Body));
        if (!pMem)
            break;
        Kelto_Physics_Solver_Body* pxBody = new (pMem) Kelto_Physics_Solver_Body();
        pxBody->SetFromRigidBody(n->m_pxBody);
        ++pxSolver->m_uNumberOfBodies;
    }
    // The partners added below follow the island's own bodies, so this marks how far the list
    // position and the solver index agree.
    const u32 uIslandBodies = pxSolver->m_uNumberOfBodies;
    // Partners that are not in the island's list still need a solver body, and it must exist
    // before the first row. Those already present are just found again. A refused body shows up
    // later as a null from FindBody.
    for (Kelto_Physics_IslandPairingNode* n = pxIsland->GetPairings(); n; n = n->m_pxNext)
    {
        FindBody(pxSolver, n->m_pxPairing->m_pxInstanceA, true);
        FindBody(pxSolver, n->m_pxPairing->m_pxInstanceB, true);
    }
    for (Kelto_Physics_IslandConstraintNode* n = pxIsland->GetConstraintsA(); n; n = n->m_pxNext)
    {
        const Kelto_Physics_Constraint_OneBody* pxConstraint =
            static_cast<const Kelto_Physics_Constraint_OneBody*>(n->m_pxConstraint);
        // A constraint may have no body to work on in this step, so the result is tested before it
        // is looked up.
        if (Kelto_Physics_RigidBodyInstance* pxBody = pxConstraint->m_xBody.GetStepBody())
            FindBody(pxSolver, pxBody, true);
    }
    for (Kelto_Physics_IslandConstraintNode* n = pxIsland->GetConstraintsB(); n; n = n->m_pxNext)
    {
        const Kelto_Physics_Constraint_TwoBody* pxConstraint =
            static_cast<const Kelto_Physics_Constraint_TwoBody*>(n->m_pxConstraint);
        if (Kelto_Physics_RigidBodyInstance* pxBody = pxConstraint->m_xBodyA.GetStepBody())
            FindBody(pxSolver, pxBody, true);
        if (Kelto_Physics_RigidBodyInstance* pxBody = pxConstraint->m_xBodyB.GetStepBody())
            FindBody(pxSolver, pxBody, true);
    }
    // Rigid bodies that overlap a ragdoll may be absent from the island's list, and the ragdoll
    // contacts look them up without adding them.
    for (Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
    {
        for (Kelto_Physics_BroadphaseResultNode* b = n->m_pxRagdoll->GetOverlapList().GetFirst(); b; b = b->GetNext())
            FindBody(pxSolver, b->GetObject(), true);
    }
    // The ragdoll parts are the last bodies, each ragdoll in one run. This closes the body
    // section.
    for (Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
        AddRagdollBodies(pxSolver, n->m_pxRagdoll);

    for (Kelto_Physics_IslandPairingNode* n = pxIsland->GetPairings(); n; n = n->m_pxNext)
    {
        Kelto_Physics_Pairing::Collide(n->m_pxPairing, pxSolver);
        if (pxSolver->IsOverBudget())
            break;
    }
    KeepIslandAwake(pxIsland);
    if (pxIsland->GetRagdolls())
    {
        // Ragdoll pair contacts have to be in before the first environment row, so the islands'
        // ragdolls are collided together first and the environment rows are made in a second loop.
        Kelto_Physics_Ragdoll::CollideIsland(pxIsland->GetRagdolls(), pxSolver);
        for (Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
            AddRagdollEnvironmentRows(pxSolver, n->m_pxRagdoll);
    }

    // Counts list nodes, skipped ones included: the increment is in the loop header, so it runs
    // after a continue and i stays in step with the solver bodies.
    u32 i = 0;
    for (Kelto_Physics_IslandBodyNode* n = pxIsland->GetBodies(); n && !pxSolver->IsOverBudget(); n = n->m_pxNext, ++i)
    {
        Kelto_Physics_RigidBodyInstance* pxInstance = n->m_pxBody;
        if (!pxInstance->IsDynamic() || pxInstance->IsAsleep())
            continue;
        // Clusters from the last detection would otherwise turn into rows beside the new ones.
        Kelto_Physics_ContactCluster::ClearList(pxInstance->m_xContactClusters);
        pxInstance->DetectEnvironmentContacts();
        // A body that found no room in the block still gets its contacts detected, but has no
        // solver body to attach rows to.
        if (i < uIslandBodies)
        {
            Kelto_Physics_Solver_Body* pxBody = &pxSolver->GetBodies()[i];
            for (const Kelto_Physics_ContactCluster* pxCluster =
                     Kelto_Physics_ContactCluster::GetFirst(pxInstance->m_xContactClusters);
                 pxCluster && !pxSolver->IsOverBudget(); pxCluster = Kelto_Physics_ContactCluster::GetNext(*pxCluster))
                AddEnvironmentContacts(pxSolver, pxInstance, pxBody, *pxCluster);
        }
        // Comes after the rows are made, so their arms and depths are measured from the position
        // before any move made here.
        if (pxInstance->IsActor())
            pxInstance->ResolvePenetration();
    }
    // From here on cone-twist rows are added, which closes the contact sections. The two-body
    // constraints below share this section with the ragdoll joints.
    for (Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
        AddRagdollJointRows(pxSolver, n->m_pxRagdoll);
    for (Kelto_Physics_IslandConstraintNode* n = pxIsland->GetConstraintsB(); n && !pxSolver->IsOverBudget();
         n = n->m_pxNext)
    {
        Kelto_Physics_Solver_ConeTwistConstraint* pxRow = AppendConeTwistConstraint(pxSolver);
        if (!pxRow)
            break;
        // A joint that writes nothing gives its room back.
        if (!static_cast<const Kelto_Physics_Constraint_TwoBody*>(n->m_pxConstraint)->BuildSolverRows(*pxRow, pxSolver))
            --pxSolver->m_uNumberOfConeTwistConstraints;
    }
    for (Kelto_Physics_IslandConstraintNode* n = pxIsland->GetConstraintsA(); n && !pxSolver->IsOverBudget();
         n = n->m_pxNext)
    {
        const Kelto_Physics_Constraint_OneBody* pxConstraint =
            static_cast<const Kelto_Physics_Constraint_OneBody*>(n->m_pxConstraint);
        Kelto_Physics_RigidBodyInstance* pxInstance = pxConstraint->m_xBody.GetStepBody();
        // The body was offered to the block above, before the rows, so it is looked up and not
        // added. Null means there was no step body or no room for it, and the constraint is
        // skipped.
        Kelto_Physics_Solver_Body* pxBody = pxInstance ? FindBody(pxSolver, pxInstance, false) : nullptr;
        KELTO_ASSERT(pxBody, "Failed to find solver body referenced by constraint");
        if (!pxBody)
            continue;
        Kelto_Physics_Solver_SingleBodyConstraint* pxRow = AppendSingleBodyConstraint(pxSolver);
        if (!pxRow)
            break;
        pxConstraint->BuildSolverRows(*pxRow, pxBody);
    }
    // These share the last section with the one-body constraints above, so the order between the
    // two groups does not affect the layout.
    for (Kelto_Physics_IslandRagdollNode* n = pxIsland->GetRagdolls(); n; n = n->m_pxNext)
        AddRagdollConstraintRows(pxSolver, n->m_pxRagdoll);

    Finalise(pxSolver);
    Solve(pxSolver);
    // Safe to hand on only now, as Solve has copied the results out of the block.
    Platform_ReleaseSolverBuffer(pBlock);
}
