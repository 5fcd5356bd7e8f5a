/*
 * Ties a rigid body to a point and frame in the world, or two bodies to each other, limits how far
 * they swing and twist, and turns this into rows for the solver. Binding converts a world pose to
 * body space; building rows carries it back through the current poses. The manager's Update first
 * erases broken constraints, then updates the rest, which puts them in islands, wakes sleeping
 * bodies and tests for breakage. Bodies are told of the constraints that hold them, so a handle is
 * replaced only after detaching from its old body, unless that body is being destroyed.
 */
#include "kelto/independent/physics/kelto_physics_constraint.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/physics/kelto_physics_island.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_solver.h"
#include "kelto/independent/physics/kelto_physics_system.h"

namespace
{
const float s_fPi = 3.14159265358979f;
// Floor for the two-body joint limits, about 0.0245 radians or 1.4 degrees. The cone test divides
// by the squared limits, so a joint given a limit of 0 still yields finite numbers.
const float s_fMinimumJointLimit = s_fPi / 128.0f;
const u32 s_uBuckets = 32;

typedef Kelto_Collection_HashTable<s32, Kelto_Physics_Constraint_OneBody, Kelto_Collection_AbsoluteKey> OneBodyTable;
typedef Kelto_Collection_HashTable<s32, Kelto_Physics_Constraint_TwoBody, Kelto_Collection_AbsoluteKey> TwoBodyTable;

// Made on first use and gone at the physics system's Shutdown, so that nothing of them is left for the
// program's exit to tear down after the bodies they point at.
OneBodyTable* s_pxOneBodies = nullptr;
TwoBodyTable* s_pxTwoBodies = nullptr;

// Any access can create the table, even one after Shutdown, which then starts out empty. A
// reference from here must not be held across Shutdown, which deletes the table.
OneBodyTable& OneBodies()
{
    if (!s_pxOneBodies)
        s_pxOneBodies = KELTO_NEW OneBodyTable(s_uBuckets);
    return *s_pxOneBodies;
}

TwoBodyTable& TwoBodies()
{
    if (!s_pxTwoBodies)
        s_pxTwoBodies = KELTO_NEW TwoBodyTable(s_uBuckets);
    return *s_pxTwoBodies;
}

// Both kinds draw handles from this one counter.
s32 s_iNextHandle = 0;

Kelto_AVector3 Row(const Kelto_AMatrix3x3& m, unsigned i)
{
    return Kelto_AVector3(m.GetElement(i, 0), m.GetElement(i, 1), m.GetElement(i, 2));
}

// Takes rows, whereas the three-vector matrix constructor used in WorldFrame takes columns. Mixing
// the two up gives the transpose, which for a rotation is its inverse and turns the wrong way
// without any other sign of trouble.
Kelto_AMatrix3x3 FromRows(const Kelto_AVector3& r0, const Kelto_AVector3& r1, const Kelto_AVector3& r2)
{
    return Kelto_AMatrix3x3(r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z);
}

// The matrices keep columns, so the products below work on whole columns rather than gathering rows: the
// same products, summed in the same order, without building each row in memory first. w comes out 0.

// The columns of M weighted by x, y and z: lane i is x·c0ᵢ + y·c1ᵢ + z·c2ᵢ.
Kelto_AVector3 WeightedColumns(const Kelto_AMatrix3x3& M, float x, float y, float z)
{
    const __m128 xSum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(M.m_axColumns[0].Load(), _mm_set1_ps(x)),
                                              _mm_mul_ps(M.m_axColumns[1].Load(), _mm_set1_ps(y))),
                                   _mm_mul_ps(M.m_axColumns[2].Load(), _mm_set1_ps(z)));
    // _mm_set_epi32 lists the highest lane first, so the 0 falls on w and the three all-ones masks
    // keep x, y and z.
    const __m128 xXYZ = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return Kelto_AVector3::FromLanes(_mm_and_ps(xSum, xXYZ));
}

// v · Rᵀ: the components of v along the rows of R.
Kelto_AVector3 TimesTranspose(const Kelto_AVector3& v, const Kelto_AMatrix3x3& R)
{
    return WeightedColumns(R, v.x, v.y, v.z);
}

// v · R: the rows of R weighted by v.
Kelto_AVector3 TimesRows(const Kelto_AVector3& v, const Kelto_AMatrix3x3& R)
{
    return Kelto_AVector3(R.m_axColumns[0].Dot(v), R.m_axColumns[1].Dot(v), R.m_axColumns[2].Dot(v));
}

Kelto_AVector3 Normalised(Kelto_AVector3 v)
{
    v.NormaliseReturningMagnitude();
    return v;
}

// The rows of a local frame carried into world axes by the body's orientation: column j of the result is the
// frame's columns weighted by R's column j.
Kelto_AMatrix3x3 WorldFrame(const Kelto_AMatrix3x3& xLocalFrame, const Kelto_AMatrix3x3& R)
{
    const Kelto_AVector3* c = R.m_axColumns;
    return Kelto_AMatrix3x3(WeightedColumns(xLocalFrame, c[0].x, c[0].y, c[0].z),
                            WeightedColumns(xLocalFrame, c[1].x, c[1].y, c[1].z),
                            WeightedColumns(xLocalFrame, c[2].x, c[2].y, c[2].z));
}

// A zero sign would leave a limit without an axis: 0 counts as positive.
float SignOf(float f) { return f < 0.0f ? -1.0f : 1.0f; }

// Turns an inverse mass into a mass. A body that cannot turn about the axis contributes 0, and a
// mass of 0 then stands for a row that can do nothing, instead of an infinity.
float InverseOrZero(float f) { return f == 0.0f ? 0.0f : 1.0f / f; }

// n · (n · I⁻¹): how readily the body turns about the axis n. For a two-body limit the terms of
// both bodies are added before inverting.
float AngularTerm(const Kelto_AVector3& n, const Kelto_AMatrix3x3& xInverseInertia)
{
    return n.Dot(n * xInverseInertia);
}

// v turned by the shortest rotation that takes the unit vector a to the unit vector b.
Kelto_AVector3 RotateShortestArc(const Kelto_AVector3& a, const Kelto_AVector3& b, const Kelto_AVector3& v)
{
    // With unit inputs k is the rotation axis scaled by the sine of the angle and c is the cosine,
    // so no trigonometry or square root is needed on the usual path.
    const Kelto_AVector3 k = a ^ b;
    const float c = a.Dot(b);
    // As c nears -1 the divisor 1 + c below goes to 0 and k vanishes, so opposite vectors need
    // their own branch.
    if (c < -0.999999f)
    {
        // Half a turn about any axis at right angles to a.
        Kelto_AVector3 p = (a.x * a.x < 0.5f) ? Kelto_AVector3(1.0f, 0.0f, 0.0f) : Kelto_AVector3(0.0f, 1.0f, 0.0f);
        // Taking out the part along a leaves an axis at right angles to it. The x axis is the
        // start unless a lies mostly along x, in which case y is, so what is left is never close
        // to zero length.
        p = Normalised(p - a * p.Dot(a));
        // A half turn keeps the part of v along p and reverses the rest. With p = (1, 0, 0), v =
        // (1, 2, 0) becomes (1, -2, 0).
        return p * (2.0f * p.Dot(v)) - v;
    }
    // Rodrigues' rotation formula. The usual factor (1 - c) / |k|² equals 1 / (1 + c) because |k|²
    // = 1 - c².
    return v * c + (k ^ v) + k * (k.Dot(v) / (1.0f + c));
}

// The break test takes the anchor as the body keeps it, in the body's own space.
Kelto_AVector3 AnchorVelocity(const Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_AVector3& xLocalAnchor)
{
    return pxBody->m_xLinearVelocity + (pxBody->m_xAngularVelocity ^ xLocalAnchor);
}

// The part of the gap d beyond the tolerance, along d.
Kelto_AVector3 LinearError(Kelto_AVector3 d, float fTolerance)
{
    const float L = d.Magnitude();
    // A gap of exactly zero has no direction; it skips the division and stays the zero vector.
    if (L > 0.0f)
        d = d * (1.0f / L);
    // With a tolerance of 0.001, a gap of 0.005 gives an error of length 0.004, and a gap of
    // 0.0008 gives none. The error grows from 0 at the edge of the tolerance, without a jump.
    return d * Kelto_Maths::Max(0.0f, L - fTolerance);
}

// Every angular row of a constraint row off.
template <class Row>
void ClearLimits(Row& xRow)
{
    // SetLimit only adds its own bit to the flags, so this has to run before the first limit is
    // set or bits from the row's previous use would stay on.
    xRow.m_uFlags = 0;
    for (int k = 0; k < 3; ++k)
    {
        xRow.m_afTarget[k] = 0.0f;
        xRow.m_afImpulse[k] = 0.0f;
        xRow.m_afLimitMass[k] = 0.0f;
        xRow.m_axLimitAxes[k] = Kelto_AVector3(0.0f, 0.0f, 0.0f);
    }
}

// Only three floats go out; the w lane is not stored. ReadVector has to take back the same three
// in the same order.
void WriteVector(Kelto_Chunk_Stream& xStream, const Kelto_AVector3& v) { xStream << v.x << v.y << v.z; }

void ReadVector(Kelto_Chunk_Stream& xStream, Kelto_AVector3& v)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    xStream >> x >> y >> z;
    v = Kelto_AVector3(x, y, z);
}

void WriteFrame(Kelto_Chunk_Stream& xStream, const Kelto_AMatrix3x3& m)
{
    for (unsigned i = 0; i < 3; ++i)
        WriteVector(xStream, Row(m, i));
}

// Nine floats, row by row as WriteFrame puts them, although the matrix holds columns in memory.
void ReadFrame(Kelto_Chunk_Stream& xStream, Kelto_AMatrix3x3& m)
{
    Kelto_AVector3 r[3];
    for (Kelto_AVector3& v : r)
        ReadVector(xStream, v);
    m = FromRows(r[0], r[1], r[2]);
}

// A block of a version this program does not know is refused whole, so that its owner stops reading.
bool ReadVersion(Kelto_Chunk_Stream& xStream, const char* szBlock)
{
    // Starts at a value that is not a known version, so a read that leaves it untouched is refused
    // too.
    u32 uVersion = ~0u;
    xStream >> uVersion;
    if (uVersion == 0)
        return true;
    Kelto_DebugPrintf("Physics constraint: %s block of version %u not read\n", szBlock, uVersion);
    return false;
}

template <class Table>
void DestroyBroken(Table& xTable)
{
    // The iterator is advanced in the loop body alone: Erase has to leave it on the next entry,
    // and a further step after it would skip one.
    for (typename Table::Iterator it = xTable.Begin(); it.IsValid();)
    {
        if (it.GetData()->IsBroken())
            xTable.Erase(it);
        else
            ++it;
    }
}

template <class Table>
void Count(const Table& xTable, u32& uStored, u32& uUnbroken, u32& uActive)
{
    // Adds to the caller's counters without clearing them, so they must be set beforehand. Active
    // means neither broken nor processed, which makes it a subset of the unbroken ones.
    for (typename Table::Iterator it = xTable.Begin(); it.IsValid(); ++it)
    {
        ++uStored;
        if (it.GetData()->IsBroken())
            continue;
        ++uUnbroken;
        if (!it.GetData()->IsProcessed())
            ++uActive;
    }
}
} // namespace

// Approximates the size of atan2(y, x) with one division in place of a library call. The sign of y
// is dropped, so results run from 0 to just under π, and callers that need the side take it from
// the dot product themselves.
float Kelto_Physics_FastAngle(float y, float x)
{
    // Also catches both inputs being 0, where the ratios below would be 0 / 0.
    const float s = 100.0f * (x * x + y * y);
    if (s == 0.0f)
        return 0.0f;
    const float c = Kelto_Maths::Abs(y);
    // Each half is linear in a ratio that runs from 1 to -1. For x = y the ratio is 0 and the
    // angle π/4; at x = 0 both halves give π/2; for y = 0 and x < 0 the ratio is -1 and the angle
    // π.
    const float fAngle = x >= 0.0f ? (1.0f - (x - c) / (x + c)) * (s_fPi * 0.25f)
                                   : (3.0f - (x + c) / (c - x)) * (s_fPi * 0.25f);
    // Fades the angle out as both inputs near 0, where its direction means little. At x² + y² = 1
    // the factor is 100/101, so a half turn reads about 3.11 and a limit of π is never exceeded;
    // at x² + y² = 0.01 the angle is halved.
    return fAngle * s / (s + 1.0f);
}

// ---------------------------------------------------------------------------
// Parameters

Kelto_Physics_Constraint::Kelto_Physics_Constraint()
    : m_fHealth(0.0f), m_fBreakThreshold(20.0f), m_fReserved(0.0f), m_fTolerance(0.001f), m_fSwingLimit1(s_fPi),
      m_fSwingLimit2(s_fPi), m_fTwistLimit(s_fPi), m_uOptions(0), m_uState(STATE_PROCESSED)
{
}

// Runs the default constructor first because CopyParameters keeps the upper bits of m_uState and
// so needs it set already.
Kelto_Physics_Constraint::Kelto_Physics_Constraint(const Kelto_Physics_Constraint& xOther) : Kelto_Physics_Constraint()
{
    CopyParameters(xOther);
    // Drops the state bits just copied: a copy is bound to no body, so it must not count as valid
    // or broken until it is bound itself.
    m_uState = STATE_PROCESSED;
}

void Kelto_Physics_Constraint::CopyParameters(const Kelto_Physics_Constraint& xOther)
{
    m_fHealth = xOther.m_fHealth;
    m_fBreakThreshold = xOther.m_fBreakThreshold;
    m_fReserved = xOther.m_fReserved;
    m_fTolerance = xOther.m_fTolerance;
    m_fSwingLimit1 = xOther.m_fSwingLimit1;
    m_fSwingLimit2 = xOther.m_fSwingLimit2;
    m_fTwistLimit = xOther.m_fTwistLimit;
    m_uOptions = xOther.m_uOptions;
    // Only the low three state bits come from the other constraint; the higher ones stay as they
    // are here.
    m_uState = (m_uState & ~7u) | (xOther.m_uState & 7u);
}

void Kelto_Physics_Constraint::SetValid(bool bValid)
{
    if (bValid)
        m_uState |= STATE_VALID;
    else
        m_uState &= ~static_cast<u32>(STATE_VALID);
}

// Breaks the constraint when the velocity at the anchor, divided by the time step, exceeds the
// threshold. In health mode an overload costs health instead, and the constraint breaks once none
// is left.
void Kelto_Physics_Constraint::TestBreak(const Kelto_AVector3& xVelocity)
{
    const float fInverseStep = 1.0f / Kelto_Physics_System::GetFixedTimeStep();
    // Compares squares to avoid a root. With a threshold of 20 and a step of 1/60 the limit is a
    // speed of 1/3.
    const bool bOverloaded = xVelocity.MagnitudeSquared() * (fInverseStep * fInverseStep) >
                             m_fBreakThreshold * m_fBreakThreshold;
    const bool bHealthMode = (m_uOptions & OPTION_HEALTH) != 0;
    if (bOverloaded)
    {
        // The loss is the threshold itself, however large the overload. Health 50 with a threshold
        // of 20 goes to 30, then 10, and the third overload breaks it.
        if (bHealthMode)
            m_fHealth -= m_fBreakThreshold;
        else
            m_uState |= STATE_BROKEN;
    }
    // Tested even without an overload, so a constraint in health mode that starts with the default
    // health of 0 breaks at its first test.
    if (bHealthMode && m_fHealth <= 0.0f)
    {
        m_uState |= STATE_BROKEN;
        m_fHealth = 0.0f;
    }
}

void Kelto_Physics_Constraint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The leading 0 is the block version that ReadVersion checks. Neither the state nor a body
    // handle is written, so a constraint that has been read back has to be bound again. The
    // reserved value keeps its place so that the later fields line up.
    xStream << 0u << m_fBreakThreshold << m_fHealth << m_fBreakThreshold << m_fReserved << m_fTolerance
            << m_fSwingLimit1 << m_fSwingLimit2 << m_fTwistLimit << m_uOptions;
}

bool Kelto_Physics_Constraint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadVersion(xStream, "parameter"))
        return false;
    // The threshold is stored twice; the second copy is the one kept.
    xStream >> m_fBreakThreshold >> m_fHealth >> m_fBreakThreshold >> m_fReserved >> m_fTolerance >> m_fSwingLimit1 >>
        m_fSwingLimit2 >> m_fTwistLimit >> m_uOptions;
    return true;
}

// ---------------------------------------------------------------------------
// Attachments

Kelto_Physics_ConstraintBody::Kelto_Physics_ConstraintBody()
    : m_xLocalFrame(Kelto_Maths::IdentityAMatrix3x3), m_xLocalAnchor(0.0f, 0.0f, 0.0f), m_iBodyHandle(-1),
      m_pxStepBody(nullptr), m_uStepBodyStep(~0u)
{
}

// Drops the cached body along with the handle. Without that, GetStepBody could return the previous
// body for the rest of the step.
void Kelto_Physics_ConstraintBody::SetHandle(s32 iHandle)
{
    m_iBodyHandle = iHandle;
    m_uStepBodyStep = ~0u;
}

// Looks the body up at most once per step and handle, and remembers a failed lookup as well. It is
// meant for the per-step paths; binding and drawing use GetRigidBody, which looks it up afresh.
Kelto_Physics_RigidBodyInstance* Kelto_Physics_ConstraintBody::GetStepBody() const
{
    const u32 uStep = Kelto_Physics_System::GetStepNumber();
    if (m_uStepBodyStep != uStep)
    {
        m_pxStepBody = GetRigidBody();
        m_uStepBodyStep = uStep;
    }
    return m_pxStepBody;
}

// Stores the world point and frame relative to the body's present pose, so the pose at the moment
// of binding becomes the rest position. If the handle finds no body, it is kept but the local
// anchor and frame stay as they were.
void Kelto_Physics_ConstraintBody::Set(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame,
                                       s32 iHandle)
{
    SetHandle(iHandle);
    const Kelto_Physics_RigidBodyInstance* pxBody = GetRigidBody();
    if (!pxBody)
        return;
    const Kelto_AMatrix3x3& R = pxBody->m_xOrientation;
    // World to local is the transpose of the orientation, and GetWorldOffset undoes it with
    // TimesRows. This holds only while the orientation is a pure rotation.
    m_xLocalAnchor = TimesTranspose(xWorldPoint - pxBody->m_xPosition, R);
    m_xLocalFrame = FromRows(TimesTranspose(Row(xWorldFrame, 0), R), TimesTranspose(Row(xWorldFrame, 1), R),
                             TimesTranspose(Row(xWorldFrame, 2), R));
}

Kelto_Physics_RigidBodyInstance* Kelto_Physics_ConstraintBody::GetRigidBody() const
{
    return m_iBodyHandle == -1 ? nullptr : Kelto_Physics_RigidBodyInstance::FromHandle(m_iBodyHandle);
}

void Kelto_Physics_ConstraintBody::AttachToBody(Kelto_Physics_Constraint* pxOwner) const
{
    if (Kelto_Physics_RigidBodyInstance* pxBody = GetRigidBody())
        pxBody->AddConstraint(pxOwner);
}

// Finds the body through the stored handle, so it has to be called before that handle is
// overwritten. With a handle of -1 it does nothing.
void Kelto_Physics_ConstraintBody::DetachFromBody(Kelto_Physics_Constraint* pxOwner) const
{
    if (Kelto_Physics_RigidBodyInstance* pxBody = GetRigidBody())
        pxBody->RemoveConstraint(pxOwner);
}

// An end without a body counts as asleep, so it cannot keep anything awake.
bool Kelto_Physics_ConstraintBody::IsBodyAsleep() const
{
    const Kelto_Physics_RigidBodyInstance* pxBody = GetRigidBody();
    return !pxBody || pxBody->IsAsleep();
}

Kelto_AVector3 Kelto_Physics_ConstraintBody::GetWorldOffset(const Kelto_Physics_BodyState& xBody) const
{
    return TimesRows(m_xLocalAnchor, xBody.m_xOrientation);
}

Kelto_AMatrix3x3 Kelto_Physics_ConstraintBody::GetWorldFrame(const Kelto_Physics_BodyState& xBody) const
{
    const Kelto_AMatrix3x3& R = xBody.m_xOrientation;
    return FromRows(TimesRows(Row(m_xLocalFrame, 0), R), TimesRows(Row(m_xLocalFrame, 1), R),
                    TimesRows(Row(m_xLocalFrame, 2), R));
}

void Kelto_Physics_ConstraintBody::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 0u;
    WriteFrame(xStream, m_xLocalFrame);
    WriteVector(xStream, m_xLocalAnchor);
}

bool Kelto_Physics_ConstraintBody::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadVersion(xStream, "attachment"))
        return false;
    ReadFrame(xStream, m_xLocalFrame);
    ReadVector(xStream, m_xLocalAnchor);
    return true;
}

// ---------------------------------------------------------------------------
// One body pinned to the world

Kelto_Physics_Constraint_OneBody::Kelto_Physics_Constraint_OneBody()
    : m_xWorldAnchor(0.0f, 0.0f, 0.0f), m_xWorldFrame(Kelto_Maths::IdentityAMatrix3x3)
{
}

// The result of the read is not passed on: after a refused block the remaining fields hold their
// defaults. The constraint starts without a body either way.
Kelto_Physics_Constraint_OneBody::Kelto_Physics_Constraint_OneBody(Kelto_Chunk_Stream& xStream)
    : Kelto_Physics_Constraint_OneBody()
{
    ReadFromChunkStream(xStream);
}

// Copies the shape of the attachment but not its handle, and does not register with the body.
// Otherwise the copy's destructor would detach from a body it had never joined.
Kelto_Physics_Constraint_OneBody::Kelto_Physics_Constraint_OneBody(const Kelto_Physics_Constraint_OneBody& xOther)
    : Kelto_Physics_Constraint(xOther), m_xWorldAnchor(xOther.m_xWorldAnchor), m_xWorldFrame(xOther.m_xWorldFrame)
{
    m_xBody.m_xLocalFrame = xOther.m_xBody.m_xLocalFrame;
    m_xBody.m_xLocalAnchor = xOther.m_xBody.m_xLocalAnchor;
}

// The body must not keep a pointer to a destroyed constraint. If the body went first,
// OnBodyDestroyed has already set the handle to -1 and this does nothing.
Kelto_Physics_Constraint_OneBody::~Kelto_Physics_Constraint_OneBody() { m_xBody.DetachFromBody(this); }

void Kelto_Physics_Constraint_OneBody::Set(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame,
                                           s32 iHandle)
{
    // Detaching has to come first because it finds the old body by the handle that the next call
    // replaces.
    m_xBody.DetachFromBody(this);
    m_xBody.Set(xWorldPoint, xWorldFrame, iHandle);
    m_xBody.AttachToBody(this);
    m_xWorldAnchor = xWorldPoint;
    m_xWorldFrame = xWorldFrame;
    // Valid means only that a handle was given. Whether it still leads to a body is checked when
    // the body is fetched in Update and BuildSolverRows.
    SetValid(iHandle != -1);
}

void Kelto_Physics_Constraint_OneBody::Reset(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame)
{
    Set(xWorldPoint, xWorldFrame, m_xBody.GetHandle());
}

// Attaches the stored world anchor and frame to another body and works out the local ones from
// that body's present pose. Copies are passed because Set takes references and writes to these
// same members.
void Kelto_Physics_Constraint_OneBody::Rebind(s32 iHandle)
{
    const Kelto_AVector3 xAnchor = m_xWorldAnchor;
    const Kelto_AMatrix3x3 xFrame = m_xWorldFrame;
    Set(xAnchor, xFrame, iHandle);
}

// Moves only the world side. The body's local anchor and frame stay, so the solver pulls the body
// towards the new place, whereas Reset takes the body's current pose as the new rest position.
void Kelto_Physics_Constraint_OneBody::SetWorldFrame(const Kelto_AVector3& xWorldPoint,
                                                     const Kelto_AMatrix3x3& xWorldFrame)
{
    m_xWorldAnchor = xWorldPoint;
    m_xWorldFrame = xWorldFrame;
}

// Clears the handle without calling RemoveConstraint, since the body is already on its way out.
// SetHandle also forgets the cached pointer, so nothing later in the step can reach the body
// through it.
void Kelto_Physics_Constraint_OneBody::OnBodyDestroyed(s32 iHandle)
{
    if (m_xBody.GetHandle() != iHandle)
        return;
    m_xBody.SetHandle(-1);
    SetValid(false);
}

// Runs once until the processed mark is cleared: a second call returns at once, so the constraint
// does not enter its island twice or lose health twice.
void Kelto_Physics_Constraint_OneBody::Update()
{
    if (IsProcessed() || !IsValid())
        return;
    Kelto_Physics_RigidBodyInstance* pxBody = m_xBody.GetStepBody();
    KELTO_ASSERTF(pxBody, "Failed to find Rigid body with handle %i", m_xBody.GetHandle());
    if (pxBody)
    {
        Kelto_Physics_Island* pxIsland = pxBody->GetIsland();
        // A body touching nothing else may have no island yet. Create can fail, in which case the
        // constraint joins none but is still tested for breakage and marked processed.
        if (!pxIsland)
        {
            pxIsland = Kelto_Physics_Island::Create();
            if (pxIsland)
                pxIsland->AddBody(pxBody);
        }
        if (pxIsland)
        {
            pxIsland->AddConstraintA(this);
            if (pxBody->IsAsleep())
            {
                pxBody->Wake();
                pxIsland->SetWakeFlag();
            }
        }
        // A constraint that breaks here stays in its table and island for now; the manager erases
        // it at the start of its next Update.
        if (m_uOptions & OPTION_BREAKABLE)
        {
            TestBreak(AnchorVelocity(pxBody, m_xBody.m_xLocalAnchor));
        }
    }
    SetProcessed();
}

// Without a solver body or a rigid body the row is left exactly as the caller passed it.
void Kelto_Physics_Constraint_OneBody::BuildSolverRows(Kelto_Physics_Solver_SingleBodyConstraint& xRow,
                                                       Kelto_Physics_Solver_Body* pxSolverBody) const
{
    const Kelto_Physics_RigidBodyInstance* pxBody = m_xBody.GetStepBody();
    if (!pxSolverBody || !pxBody)
        return;
    BuildSolverRows(xRow, pxSolverBody, *pxBody);
}

// Fills the row from a given pose. The linear part is always set; limits take slot 0 for the first
// swing or the whole cone, slot 1 for the second swing and slot 2 for twist, and only those
// exceeded get a flag.
void Kelto_Physics_Constraint_OneBody::BuildSolverRows(Kelto_Physics_Solver_SingleBodyConstraint& xRow,
                                                       Kelto_Physics_Solver_Body* pxSolverBody,
                                                       const Kelto_Physics_BodyState& xBody) const
{
    const Kelto_Physics_BodyState* pxBody = &xBody;
    const Kelto_AMatrix3x3& I = pxSolverBody->m_xInverseInertiaWorld;
    xRow.m_pxBody = pxSolverBody;
    const Kelto_AVector3 r = m_xBody.GetWorldOffset(*pxBody);
    xRow.m_xR = r;
    xRow.m_xError = LinearError((pxBody->m_xPosition + r) - m_xWorldAnchor, m_fTolerance);
    ClearLimits(xRow);
    if (!(m_uOptions & (OPTION_SWING_LIMIT_1 | OPTION_SWING_LIMIT_2 | OPTION_TWIST_LIMIT)))
        return;

    const Kelto_AMatrix3x3 F = m_xBody.GetWorldFrame(*pxBody);
    const Kelto_AVector3 f0 = Row(F, 0), f1 = Row(F, 1), f2 = Row(F, 2);
    const Kelto_AVector3 g0 = Row(m_xWorldFrame, 0), g2 = Row(m_xWorldFrame, 2);
    // f2 is the body's twist axis and g2 the world's. The first swing is measured towards f1 and
    // the second towards f0; the two-body rows pair them the other way round, so limits cannot be
    // carried over between the kinds unchanged.
    const float s1 = Kelto_Physics_FastAngle(f1.Dot(g2), f2.Dot(g2));
    const float s2 = Kelto_Physics_FastAngle(f0.Dot(g2), f2.Dot(g2));
    const float L1 = m_fSwingLimit1;
    const float L2 = m_fSwingLimit2;
    const float dt = Kelto_Physics_System::GetFixedTimeStep();
    auto SetLimit = [&](int k, const Kelto_AVector3& xAxis, float fTarget) {
        xRow.m_afTarget[k] = fTarget;
        xRow.m_afImpulse[k] = 0.0f;
        xRow.m_axLimitAxes[k] = xAxis;
        xRow.m_afLimitMass[k] = InverseOrZero(AngularTerm(xAxis, I));
        xRow.m_uFlags |= 1u << k;
    };
    const u32 uElliptic = OPTION_ELLIPTIC_CONE | OPTION_SWING_LIMIT_1 | OPTION_SWING_LIMIT_2;
    // The ellipse is used only if both swing limits are on and less than a factor of 2 apart: 1.0
    // with 0.6 qualifies, 1.0 with 0.5 does not. Passing the test also proves both limits
    // positive, so the divisions by their squares cannot meet a 0.
    if ((m_uOptions & uElliptic) == uElliptic && 2.0f * Kelto_Maths::Min(L1, L2) > Kelto_Maths::Max(L1, L2))
    {
        const float q = (s1 * s1) / (L1 * L1) + (s2 * s2) / (L2 * L2);
        if (q > 1.0f)
        {
            // The bracket is g2 without its part along f2, so the cross product equals f2 × g2
            // scaled by f2 · g2. Flipping it when that dot product is negative leaves the axis
            // that turns f2 towards g2 by the shorter way.
            Kelto_AVector3 xAxis = Normalised(g2 ^ (f1 * f1.Dot(g2) + f0 * f0.Dot(g2)));
            if (f2.Dot(g2) < 0.0f)
                xAxis = -xAxis;
            // The target is the relative excess, capped at 1, times the step. With both limits at
            // 0.4 and swings of 0.3 and 0.4, q is 1.5625, its root 1.25 and the target 0.25 · dt.
            SetLimit(0, xAxis, Kelto_Maths::Min(1.0f, std::sqrt(q) - 1.0f) * dt);
        }
    }
    else
    {
        const bool bF2Below = f2.Dot(g2) < 0.0f;
        if ((m_uOptions & OPTION_SWING_LIMIT_1) && s1 > L1)
        {
            Kelto_AVector3 xAxis = Normalised(g2 ^ f1);
            // The two signs multiply: the axis is flipped when exactly one of the dot products is
            // negative. This gives the same sense as in the elliptic case, for one swing alone.
            if (bF2Below != (f1.Dot(g2) < 0.0f))
                xAxis = -xAxis;
            SetLimit(0, xAxis, Kelto_Maths::Min(1.0f, s1 / L1 - 1.0f) * dt);
        }
        if ((m_uOptions & OPTION_SWING_LIMIT_2) && s2 > L2)
        {
            Kelto_AVector3 xAxis = Normalised(g2 ^ f0);
            if (bF2Below != (f0.Dot(g2) < 0.0f))
                xAxis = -xAxis;
            SetLimit(1, xAxis, Kelto_Maths::Min(1.0f, s2 / L2 - 1.0f) * dt);
        }
    }
    if (m_uOptions & OPTION_TWIST_LIMIT)
    {
        // Swings g0 along with g2 onto f2, which removes the swing. What angle remains between the
        // result and f0, about f2, is pure twist.
        const Kelto_AVector3 t = RotateShortestArc(g2, f2, g0);
        const float a = Kelto_Physics_FastAngle(t.Dot(f1), t.Dot(f0));
        // FastAngle has lost the direction of the twist, so the sign of t · f1 restores it. Unlike
        // the swing targets, this one is the excess in radians and is not multiplied by the step.
        if (a >= m_fTwistLimit)
            SetLimit(2, f2 * SignOf(t.Dot(f1)), Kelto_Maths::Min(1.001f, a - m_fTwistLimit));
    }
}

void Kelto_Physics_Constraint_OneBody::DebugRender() const
{
    const Kelto_Physics_RigidBodyInstance* pxBody = m_xBody.GetRigidBody();
    if (!pxBody)
        return;
    const u32 uColour = IsProcessed() ? 0xFFFF00FFu : 0xFF00FFFFu;
    const Kelto_Vector_3 xAnchor(pxBody->m_xPosition + m_xBody.GetWorldOffset(*pxBody));
    Kelto_Primitive_Render::AddCrossIfEnabled(xAnchor, uColour, 0.2f);
    // The line runs from where the body has the anchor to where the world holds it, so its length
    // shows the current error.
    Kelto_Primitive_Render::AddLineIfEnabled(xAnchor, Kelto_Vector_3(m_xWorldAnchor), uColour);
}

// The order is parameters, this class's version, attachment, world anchor, world frame.
// ReadFromChunkStream has to follow it exactly, as the blocks carry no lengths to skip by.
void Kelto_Physics_Constraint_OneBody::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Kelto_Physics_Constraint::WriteToChunkStream(xStream);
    xStream << 0u;
    m_xBody.WriteToChunkStream(xStream);
    WriteVector(xStream, m_xWorldAnchor);
    WriteFrame(xStream, m_xWorldFrame);
}

bool Kelto_Physics_Constraint_OneBody::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!Kelto_Physics_Constraint::ReadFromChunkStream(xStream) || !ReadVersion(xStream, "one-body constraint") ||
        !m_xBody.ReadFromChunkStream(xStream))
        return false;
    ReadVector(xStream, m_xWorldAnchor);
    ReadFrame(xStream, m_xWorldFrame);
    return true;
}

// ---------------------------------------------------------------------------
// Two bodies jointed

Kelto_Physics_Constraint_TwoBody::Kelto_Physics_Constraint_TwoBody() = default;

Kelto_Physics_Constraint_TwoBody::Kelto_Physics_Constraint_TwoBody(Kelto_Chunk_Stream& xStream)
{
    ReadFromChunkStream(xStream);
}

// Takes the attachments' local poses but no handles, as the one-body copy does; the new joint has
// to be given its bodies before it does anything.
Kelto_Physics_Constraint_TwoBody::Kelto_Physics_Constraint_TwoBody(const Kelto_Physics_Constraint_TwoBody& xOther)
    : Kelto_Physics_Constraint(xOther)
{
    m_xBodyA.m_xLocalFrame = xOther.m_xBodyA.m_xLocalFrame;
    m_xBodyA.m_xLocalAnchor = xOther.m_xBodyA.m_xLocalAnchor;
    m_xBodyB.m_xLocalFrame = xOther.m_xBodyB.m_xLocalFrame;
    m_xBodyB.m_xLocalAnchor = xOther.m_xBodyB.m_xLocalAnchor;
}

Kelto_Physics_Constraint_TwoBody::~Kelto_Physics_Constraint_TwoBody()
{
    m_xBodyA.DetachFromBody(this);
    m_xBodyB.DetachFromBody(this);
}

void Kelto_Physics_Constraint_TwoBody::Set(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame,
                                           s32 iHandleA, s32 iHandleB)
{
    // Both ends let go before either takes hold. When the two bodies swap places, detaching one
    // end after attaching the other could undo the link just made.
    m_xBodyA.DetachFromBody(this);
    m_xBodyB.DetachFromBody(this);
    m_xBodyA.Set(xWorldPoint, xWorldFrame, iHandleA);
    m_xBodyB.Set(xWorldPoint, xWorldFrame, iHandleB);
    m_xBodyA.AttachToBody(this);
    m_xBodyB.AttachToBody(this);
    SetValid(iHandleA != -1 && iHandleB != -1);
}

void Kelto_Physics_Constraint_TwoBody::Reset(const Kelto_AVector3& xWorldPoint, const Kelto_AMatrix3x3& xWorldFrame)
{
    Set(xWorldPoint, xWorldFrame, m_xBodyA.GetHandle(), m_xBodyB.GetHandle());
}

// Changes the body but keeps the local anchor and frame, unlike Set and Reset, which rework them.
// That suits a joint read from a stream, whose local poses are known but whose bodies are not.
void Kelto_Physics_Constraint_TwoBody::SetBodyA(s32 iHandle)
{
    m_xBodyA.DetachFromBody(this);
    m_xBodyA.SetHandle(iHandle);
    m_xBodyA.AttachToBody(this);
    SetValid(m_xBodyA.HasBody() && m_xBodyB.HasBody());
}

void Kelto_Physics_Constraint_TwoBody::SetBodyB(s32 iHandle)
{
    m_xBodyB.DetachFromBody(this);
    m_xBodyB.SetHandle(iHandle);
    m_xBodyB.AttachToBody(this);
    SetValid(m_xBodyA.HasBody() && m_xBodyB.HasBody());
}

void Kelto_Physics_Constraint_TwoBody::OnBodyDestroyed(s32 iHandle)
{
    // The two ends are tested separately, so a joint with the same body at both ends loses both.
    // Losing either one makes it invalid.
    if (m_xBodyA.GetHandle() == iHandle)
        m_xBodyA.SetHandle(-1);
    if (m_xBodyB.GetHandle() == iHandle)
        m_xBodyB.SetHandle(-1);
    SetValid(m_xBodyA.HasBody() && m_xBodyB.HasBody());
}

void Kelto_Physics_Constraint_TwoBody::Update()
{
    if (IsProcessed() || !IsValid())
        return;
    Kelto_Physics_RigidBodyInstance* pxA = m_xBodyA.GetStepBody();
    Kelto_Physics_RigidBodyInstance* pxB = m_xBodyB.GetStepBody();
    KELTO_ASSERTF(pxA, "Failed to find Rigid body with handle %i", m_xBodyA.GetHandle());
    KELTO_ASSERTF(pxB, "Failed to find Rigid body with handle %i", m_xBodyB.GetHandle());
    if (pxA && pxB)
    {
        Kelto_Physics_Island::Join(pxA, pxB);
        // Joining comes first so that the two bodies share an island. The second body's is asked
        // for only if the first has none.
        Kelto_Physics_Island* pxIsland = pxA->GetIsland() ? pxA->GetIsland() : pxB->GetIsland();
        KELTO_ASSERT(pxIsland, "Failed to Assign Constraint to Island");
        if (pxIsland)
        {
            pxIsland->AddConstraintB(this);
            // One sleeper is enough to wake both, as a joint cannot be solved with one end
            // standing still while the other moves.
            if (pxA->IsAsleep() || pxB->IsAsleep())
            {
                pxA->Wake();
                pxB->Wake();
                pxIsland->SetWakeFlag();
            }
        }
    }
    if (m_uOptions & OPTION_BREAKABLE)
    {
        KELTO_ASSERTF(pxA, "Failed to find Physics rigid body with handle %i", m_xBodyA.GetHandle());
        KELTO_ASSERTF(pxB, "Failed to find Physics rigid body with handle %i", m_xBodyB.GetHandle());
        Kelto_AVector3 vA(0.0f, 0.0f, 0.0f), vB(0.0f, 0.0f, 0.0f);
        if (pxA)
            vA = AnchorVelocity(pxA, m_xBodyA.m_xLocalAnchor);
        if (pxB)
            vB = AnchorVelocity(pxB, m_xBodyB.m_xLocalAnchor);
        // The difference between the two anchor velocities is tested, so a pair moving along
        // together puts no strain on the joint. An end without a body counts as at rest.
        TestBreak(vB - vA);
    }
    SetProcessed();
}

// Returns false if the joint cannot take part in this solve, and then the row must not be used.
// Although the method is const, it may flag the rigid bodies.
bool Kelto_Physics_Constraint_TwoBody::BuildSolverRows(Kelto_Physics_Solver_ConeTwistConstraint& xRow,
                                                       Kelto_Physics_Solver* pxSolver) const
{
    if (!IsValid())
        return false;
    Kelto_Physics_RigidBodyInstance* pxA = m_xBodyA.GetStepBody();
    Kelto_Physics_RigidBodyInstance* pxB = m_xBodyB.GetStepBody();
    if (!pxA || !pxB)
        return false;
    // A sleeper held by this joint stays awake at the end of the step.
    if (pxA->IsAsleep())
        pxA->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, true);
    if (pxB->IsAsleep())
        pxB->SetFlag(KELTO_RB_TOUCHED_BY_AWAKE_BODY, true);
    Kelto_Physics_Solver_Body* pxSolverA = Kelto_Physics_Solver::FindBody(pxSolver, pxA, false);
    Kelto_Physics_Solver_Body* pxSolverB = Kelto_Physics_Solver::FindBody(pxSolver, pxB, false);
    KELTO_ASSERT(pxSolverA && pxSolverB, "Failed to find solver body referenced by constraint");
    if (!pxSolverA || !pxSolverB)
        return false;
    Kelto_Physics_SetupConeTwistRows(xRow, pxSolverA, *pxA, m_xBodyA.m_xLocalAnchor, m_xBodyA.m_xLocalFrame, pxSolverB,
                                     *pxB, m_xBodyB.m_xLocalAnchor, m_xBodyB.m_xLocalFrame, m_fTolerance,
                                     m_fSwingLimit1, m_fSwingLimit2, m_fTwistLimit);
    return true;
}

// Works from poses passed in rather than from a constraint object. The option bits play no part
// here: swing and twist limits always apply, and a limit of π, the default, is what leaves an axis
// free in practice.
void Kelto_Physics_SetupConeTwistRows(Kelto_Physics_Solver_ConeTwistConstraint& xRow,
                                      Kelto_Physics_Solver_Body* pxSolverA, const Kelto_Physics_BodyState& xA,
                                      const Kelto_AVector3& xLocalAnchorA, const Kelto_AMatrix3x3& xLocalFrameA,
                                      Kelto_Physics_Solver_Body* pxSolverB, const Kelto_Physics_BodyState& xB,
                                      const Kelto_AVector3& xLocalAnchorB, const Kelto_AMatrix3x3& xLocalFrameB,
                                      float fTolerance, float fSwingLimit1, float fSwingLimit2, float fTwistLimit)
{
    xRow.m_pxBodyA = pxSolverA;
    xRow.m_pxBodyB = pxSolverB;
    const Kelto_AVector3 rA = TimesRows(xLocalAnchorA, xA.m_xOrientation);
    const Kelto_AVector3 rB = TimesRows(xLocalAnchorB, xB.m_xOrientation);
    xRow.m_xRA = rA;
    xRow.m_xRB = rB;
    // Measured from A's anchor to B's, so the row's sign convention is B minus A.
    xRow.m_xError = LinearError((xB.m_xPosition + rB) - (xA.m_xPosition + rA), fTolerance);
    ClearLimits(xRow);

    const Kelto_AMatrix3x3 FA = WorldFrame(xLocalFrameA, xA.m_xOrientation);
    const Kelto_AMatrix3x3 FB = WorldFrame(xLocalFrameB, xB.m_xOrientation);
    const Kelto_AVector3 a0 = Row(FA, 0), a1 = Row(FA, 1), a2 = Row(FA, 2);
    const Kelto_AVector3 b0 = Row(FB, 0), b2 = Row(FB, 2);
    const float d0 = a0.Dot(b2), d1 = a1.Dot(b2), d2 = a2.Dot(b2);
    const float s1 = Kelto_Physics_FastAngle(d0, d2);
    const float s2 = Kelto_Physics_FastAngle(d1, d2);
    const float L1 = Kelto_Maths::Max(s_fMinimumJointLimit, fSwingLimit1);
    const float L2 = Kelto_Maths::Max(s_fMinimumJointLimit, fSwingLimit2);
    const float fAlpha = Kelto_Physics_System::GetRagdollJointAlpha();
    const Kelto_AMatrix3x3& IA = pxSolverA->m_xInverseInertiaWorld;
    const Kelto_AMatrix3x3& IB = pxSolverB->m_xInverseInertiaWorld;
    auto SetLimit = [&](int k, const Kelto_AVector3& xAxis, float fTarget) {
        xRow.m_afTarget[k] = fTarget;
        xRow.m_afImpulse[k] = 0.0f;
        xRow.m_axLimitAxes[k] = xAxis;
        xRow.m_afLimitMass[k] = InverseOrZero(AngularTerm(xAxis, IA) + AngularTerm(xAxis, IB));
        xRow.m_uFlags |= 1u << k;
    };
    // The excess x softened by α, never beyond x itself (α = 0: x at once).
    auto Soft = [fAlpha](float x, int iPower) {
        if (fAlpha == 0.0f)
            return x;
        const float f = x / fAlpha;
        return Kelto_Maths::Min(iPower == 2 ? f * f : f * f * f, x);
    };
    // As in the one-body case, limits a factor of 2 or more apart are tested one by one. The floor
    // applied above keeps both positive here.
    if (2.0f * Kelto_Maths::Min(L1, L2) > Kelto_Maths::Max(L1, L2))
    {
        // Straight along the first swing the ellipse's radius is the second limit.
        float fRho2 = L2 * L2;
        if (s2 != 0.0f)
        {
            const float h = s1 / s2;
            // k is the squared second swing at the point where the direction of (s1, s2) meets the
            // ellipse, and k · h² the squared first swing there. With both limits 0.5 and swings
            // 0.3 and 0.6, h is 0.5, k is 0.2 and the squared radius 0.25, which is 0.5² as a
            // circle requires.
            const float k = 1.0f / ((h * h) / (L2 * L2) + 1.0f / (L1 * L1));
            fRho2 = k * h * h + k;
        }
        const float fM2 = s1 * s1 + s2 * s2;
        if (fM2 > fRho2)
        {
            // Comes out along a2 × b2 once the flip below has undone the sign of d2, so a turn
            // about it takes A's twist axis towards B's.
            Kelto_AVector3 xAxis = Normalised(b2 ^ (a0 * d0 + a1 * d1));
            if (d2 < 0.0f)
                xAxis = -xAxis;
            // In the example above the swing is √0.45, about 0.671, so 0.171 goes into Soft. With
            // α = 0.5 that gives 0.117; an excess of 0.4 would give 0.64 and is held at 0.4.
            SetLimit(0, xAxis, Soft(std::sqrt(fM2) - std::sqrt(fRho2), 2));
        }
    }
    else
    {
        const float afS[2] = {s1, s2};
        const float afL[2] = {L1, L2};
        const float afD[2] = {d0, d1};
        const Kelto_AVector3 axA[2] = {a0, a1};
        for (int k = 0; k < 2; ++k)
        {
            if (!(afS[k] > afL[k]))
                continue;
            // FastAngle gives only sizes, so the sign of the dot product picks the side on which
            // the limit was passed.
            Kelto_AVector3 xAxis = Normalised(b2 ^ (axA[k] * (afD[k] >= 0.0f ? 1.0f : -1.0f)));
            if (d2 < 0.0f)
                xAxis = -xAxis;
            SetLimit(k, xAxis, Soft(afS[k] - afL[k], 3));
        }
    }
    // Swings B's frame until its twist axis lies on A's, then reads the twist left between the two
    // frames in A's plane.
    const Kelto_AVector3 t = RotateShortestArc(b2, a2, b0);
    const float a = Kelto_Physics_FastAngle(t.Dot(a1), t.Dot(a0));
    const float Lt = Kelto_Maths::Max(s_fMinimumJointLimit, fTwistLimit);
    // Uses the direction midway between the twist axes, so neither body is favoured while the
    // joint is also swung.
    if (a > Lt)
        SetLimit(2, Normalised((a2 + b2) * SignOf(t.Dot(a1))), Soft(a - Lt, 3));
}

void Kelto_Physics_Constraint_TwoBody::DebugRender() const
{
    const Kelto_Physics_RigidBodyInstance* pxA = m_xBodyA.GetRigidBody();
    const Kelto_Physics_RigidBodyInstance* pxB = m_xBodyB.GetRigidBody();
    if (!pxA || !pxB)
        return;
    const u32 uColour = IsProcessed() ? 0xFFFF00FFu : 0xFF00FFFFu;
    const Kelto_Vector_3 xAnchorA(pxA->m_xPosition + m_xBodyA.GetWorldOffset(*pxA));
    const Kelto_Vector_3 xAnchorB(pxB->m_xPosition + m_xBodyB.GetWorldOffset(*pxB));
    Kelto_Primitive_Render::AddCrossIfEnabled(xAnchorA, uColour, 0.2f);
    Kelto_Primitive_Render::AddCrossIfEnabled(xAnchorB, uColour, 0.2f);
    Kelto_Primitive_Render::AddLineIfEnabled(xAnchorA, xAnchorB, uColour);
}

void Kelto_Physics_Constraint_TwoBody::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Kelto_Physics_Constraint::WriteToChunkStream(xStream);
    xStream << 0u;
    m_xBodyA.WriteToChunkStream(xStream);
    m_xBodyB.WriteToChunkStream(xStream);
}

// The && chain stops at the first refused block. This matters because everything after such a
// block would be read from the wrong place.
bool Kelto_Physics_Constraint_TwoBody::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return Kelto_Physics_Constraint::ReadFromChunkStream(xStream) && ReadVersion(xStream, "two-body constraint") &&
           m_xBodyA.ReadFromChunkStream(xStream) && m_xBodyB.ReadFromChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Tables

s32 Kelto_Physics_ConstraintManager::CreateOneBody(const Kelto_Physics_Constraint_OneBody& xTemplate)
{
    // The counter moves on only after a successful insert, so a failure uses up no handle and
    // returns -1, the same value that stands for no body elsewhere.
    if (!OneBodies().Insert(s_iNextHandle, xTemplate))
        return -1;
    return s_iNextHandle++;
}

s32 Kelto_Physics_ConstraintManager::CreateTwoBody(const Kelto_Physics_Constraint_TwoBody& xTemplate)
{
    if (!TwoBodies().Insert(s_iNextHandle, xTemplate))
        return -1;
    return s_iNextHandle++;
}

bool Kelto_Physics_ConstraintManager::Destroy(s32 iHandle)
{
    // One counter numbers both kinds, so a handle is in at most one table and the order of the two
    // tries makes no difference.
    return OneBodies().Remove(iHandle) || TwoBodies().Remove(iHandle);
}

Kelto_Physics_Constraint_OneBody* Kelto_Physics_ConstraintManager::GetOneBody(s32 iHandle)
{
    return OneBodies().Find(iHandle);
}

Kelto_Physics_Constraint_TwoBody* Kelto_Physics_ConstraintManager::GetTwoBody(s32 iHandle)
{
    return TwoBodies().Find(iHandle);
}

void Kelto_Physics_ConstraintManager::Initialise() { Reset(); }

void Kelto_Physics_ConstraintManager::Shutdown()
{
    // The constraints' destructors look up their bodies to detach, so this has to run while body
    // handles can still be resolved.
    Reset();
    delete s_pxOneBodies;
    delete s_pxTwoBodies;
    s_pxOneBodies = nullptr;
    s_pxTwoBodies = nullptr;
}

void Kelto_Physics_ConstraintManager::Reset()
{
    OneBodies().Clear();
    TwoBodies().Clear();
    // Numbering starts again at 0, so a handle kept from before a Reset may later name a different
    // constraint. Both tables have to be empty first, or new handles would collide with old keys.
    s_iNextHandle = 0;
}

void Kelto_Physics_ConstraintManager::Update()
{
    // Erasing comes first so that broken constraints do not enter an island again or wake their
    // bodies.
    DestroyBroken(OneBodies());
    DestroyBroken(TwoBodies());
    // Joints go before pins: a body that is both jointed and pinned normally has its island from
    // the joint by the time its pin looks for one.
    for (TwoBodyTable::Iterator it = TwoBodies().Begin(); it.IsValid(); ++it)
        it.GetData()->Update();
    for (OneBodyTable::Iterator it = OneBodies().Begin(); it.IsValid(); ++it)
        it.GetData()->Update();
}

void Kelto_Physics_ConstraintManager::DebugRender()
{
    for (OneBodyTable::Iterator it = OneBodies().Begin(); it.IsValid(); ++it)
        it.GetData()->DebugRender();
    for (TwoBodyTable::Iterator it = TwoBodies().Begin(); it.IsValid(); ++it)
        it.GetData()->DebugRender();
}

void Kelto_Physics_ConstraintManager::GetOneBodyCounts(u32& uStored, u32& uUnbroken, u32& uActive)
{
    Count(OneBodies(), uStored, uUnbroken, uActive);
}

void Kelto_Physics_ConstraintManager::GetTwoBodyCounts(u32& uStored, u32& uUnbroken, u32& uActive)
{
    Count(TwoBodies(), uStored, uUnbroken, uActive);
}
