/*
 * Holds one pose: an array of bones, plus three root-motion channels for position, rotation and
 * transform. Each bone is unwritten, written by deltas only, or written absolutely, and that state
 * decides whether a new contribution replaces, blends, starts from identity or is refused as a
 * mismatch. The bone count, two running totals and the channel flags share one header word, while
 * two bit masks hold the state per bone. Initialise sizes the pose, the Blend and Add methods fill
 * it, FillFromRestPose completes the untouched bones, and PassDeltasTo hands the root motion to
 * another pose.
 */
#include "kelto/independent/animation/kelto_hierarchy_tween.h"

#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const Kelto_Vector_3 s_xInitialRotationAxis(0.0f, 0.0f, 1.0f);

// What a pose without bones answers for any bone: never memory outside the array.
Kelto_Hierarchy_Tween_Bone& IdentityBone()
{
    static Kelto_Hierarchy_Tween_Bone s_xBone;
    s_xBone.m_xPosition = Kelto_Maths::ZeroVector3;
    s_xBone.m_xRotation = Kelto_Maths::IdentityQuat;
    return s_xBone;
}

Kelto_Vector_3 LerpVector(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 t)
{
    return a + (b - a) * t;
}

Kelto_Quat NlerpFromIdentity(const Kelto_Quat& q, f32 fWeight)
{
    return q.Scale(fWeight);
}

Kelto_Quat SlerpQuat(const Kelto_Quat& a, const Kelto_Quat& b, f32 t)
{
    Kelto_Quat xOut;
    xOut.Slerp(a, b, t);
    return xOut;
}

// An axis and an angle from an accumulated rotation vector; a vector that cancelled out
// gives angle 0 about the pose's initial axis rather than a normalised zero.
void SplitRotationVector(const Kelto_Vector_3& v, Kelto_Vector_3& rxAxis, f32& rfAngle)
{
    const f32 fLength = v.Magnitude();
    // Written as a negated comparison so that a NaN length also lands here. A vector of (0, 0,
    // 0.5) passes and splits into axis (0, 0, 1) and angle 0.5.
    if (!(fLength > 1.0e-12f))
    {
        rxAxis = s_xInitialRotationAxis;
        rfAngle = 0.0f;
        return;
    }
    rxAxis = v * (1.0f / fLength);
    rfAngle = fLength;
}

// Rotates the unit direction a towards the unit direction b by the fraction w of the angle
// between them. Opposite directions have no shortest arc (their cross product is zero): they
// turn about a fixed perpendicular of a.
Kelto_Vector_3 TurnDirection(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 w)
{
    f32 fCos = a.Dot(b);
    // Rounding can push the dot product of two unit vectors slightly past 1, outside the domain of
    // the arc cosine.
    fCos = fCos > 1.0f ? 1.0f : (fCos < -1.0f ? -1.0f : fCos);
    const f32 fAngle = Kelto_Maths::ACos(fCos) * w;
    Kelto_Vector_3 xAxis = a ^ b;
    // The cross product has the length of the sine, so this catches angles near zero and near a
    // half turn; the cosine's sign tells them apart.
    if (xAxis.MagnitudeSquared() < 1.0e-12f)
    {
        if (fCos > 0.0f)
            return a;
        // Takes the x axis unless a lies close to it, so the cross product below cannot vanish.
        // Turning (0, 0, 1) halfway to (0, 0, -1) uses the axis (0, 1, 0) and passes through (1,
        // 0, 0).
        const Kelto_Vector_3 xOther = Kelto_Maths::Abs(a.x) < 0.9f ? Kelto_Vector_3(1.0f, 0.0f, 0.0f)
                                                                     : Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        xAxis = a ^ xOther;
    }
    xAxis.Normalise();
    f32 s = 0.0f;
    f32 c = 1.0f;
    Kelto_Maths::SinCos(fAngle, s, c);
    // The axis is perpendicular to a, so Rodrigues' formula loses its last term.
    return a * c + (xAxis ^ a) * s;
}
} // namespace

// The header must be zero before ResetMarks runs, because that method masks bits out of it and
// keeps the bone count.
Kelto_Hierarchy_Tween::Kelto_Hierarchy_Tween() : m_uHeader(0), m_pxBones(nullptr)
{
    ResetDeltas();
    ResetMarks();
}

Kelto_Hierarchy_Tween::~Kelto_Hierarchy_Tween()
{
    delete[] m_pxBones;
}

// The pointer starts null because the assignment below deletes the current array first.
Kelto_Hierarchy_Tween::Kelto_Hierarchy_Tween(const Kelto_Hierarchy_Tween& xOther) : m_uHeader(0), m_pxBones(nullptr)
{
    ResetDeltas();
    ResetMarks();
    *this = xOther;
}

Kelto_Hierarchy_Tween& Kelto_Hierarchy_Tween::operator=(const Kelto_Hierarchy_Tween& xOther)
{
    if (this == &xOther)
        return *this;
    delete[] m_pxBones;
    m_pxBones = nullptr;
    const u32 uCount = xOther.GetNumberOfBones();
    if (uCount > 0)
        m_pxBones = KELTO_NEW Kelto_Hierarchy_Tween_Bone[uCount];
    // If the allocation yields null the header becomes 0, so the count never promises bones that
    // are not there.
    m_uHeader = m_pxBones || uCount == 0 ? xOther.m_uHeader : 0;
    for (u32 u = 0; u < 4; ++u)
    {
        m_auWritten[u] = xOther.m_auWritten[u];
        m_auDeltaOnly[u] = xOther.m_auDeltaOnly[u];
    }
    m_xDeltaPosition = xOther.m_xDeltaPosition;
    m_xDeltaRotationAxis = xOther.m_xDeltaRotationAxis;
    m_fDeltaRotationAngle = xOther.m_fDeltaRotationAngle;
    m_xDeltaTransformPosition = xOther.m_xDeltaTransformPosition;
    m_xDeltaTransformRotation = xOther.m_xDeltaTransformRotation;
    if (m_pxBones)
        for (u32 u = 0; u < uCount; ++u)
            m_pxBones[u] = xOther.m_pxBones[u];
    return *this;
}

// Resets the values but not the channel flags; ClearDeltaMarks does both. A channel whose flag is
// clear gets overwritten by its next contribution.
void Kelto_Hierarchy_Tween::ResetDeltas()
{
    m_xDeltaPosition = Kelto_Maths::ZeroVector3;
    m_xDeltaRotationAxis = s_xInitialRotationAxis;
    m_fDeltaRotationAngle = 0.0f;
    m_xDeltaTransformPosition = Kelto_Maths::ZeroVector3;
    m_xDeltaTransformRotation = Kelto_Maths::IdentityQuat;
}

// Asking for the current size returns at once and keeps bones, marks and deltas, so a caller
// wanting a fresh pose must also call ResetMarks. Any other size discards everything, and 0 leaves
// a pose without an array.
void Kelto_Hierarchy_Tween::Initialise(u32 uNumberOfBones)
{
    // A skin of more bones than a pose holds keeps its (clamped) pose from call to call.
    if (uNumberOfBones == GetNumberOfBones() || (uNumberOfBones > MAX_BONES && GetNumberOfBones() == MAX_BONES))
        return;
    Shutdown();
    ResetDeltas();
    // The header keeps the count in eight bits and the masks hold 128 bones.
    KELTO_ASSERTF(uNumberOfBones <= MAX_BONES, "A pose holds at most %u bones (%u asked)", MAX_BONES, uNumberOfBones);
    if (uNumberOfBones > MAX_BONES)
        uNumberOfBones = MAX_BONES;
    if (uNumberOfBones == 0)
        return;
    m_pxBones = KELTO_NEW Kelto_Hierarchy_Tween_Bone[uNumberOfBones];
    if (m_pxBones)
        m_uHeader = uNumberOfBones;
}

void Kelto_Hierarchy_Tween::Shutdown()
{
    delete[] m_pxBones;
    m_pxBones = nullptr;
    m_uHeader = 0;
    ResetMarks();
}

// Unwritten bones have their delta-only bit set, and the first absolute write clears it. The bone
// count in the low eight bits and the bone data stay as they are.
void Kelto_Hierarchy_Tween::ResetMarks()
{
    for (u32 u = 0; u < 4; ++u)
    {
        m_auWritten[u] = 0;
        m_auDeltaOnly[u] = 0xFFFFFFFFu;
    }
    m_uHeader &= ~(0xFFFF00u | FLAG_DELTA_POSITION | FLAG_DELTA_ROTATION | FLAG_DELTA_TRANSFORM | FLAG_BLEND_MISMATCH);
}

void Kelto_Hierarchy_Tween::ClearDeltaMarks()
{
    ResetDeltas();
    m_uHeader &= ~(FLAG_DELTA_POSITION | FLAG_DELTA_ROTATION | FLAG_DELTA_TRANSFORM);
}

// Bits 8 to 15 hold the written total and bits 16 to 23 the delta-only total. 3 written with 1
// delta-only is stored as 0x010300; a total of 128 still fits in its eight bits.
void Kelto_Hierarchy_Tween::SetCounts(u32 uWritten, u32 uDeltaOnly)
{
    m_uHeader = (m_uHeader & ~0xFFFF00u) | ((uWritten & 0xFFu) << 8) | ((uDeltaOnly & 0xFFu) << 16);
}

void Kelto_Hierarchy_Tween::ReportBoneOutOfRange(u32 uBone) const
{
    const u32 m_uNumberOfBones = GetNumberOfBones();
    KELTO_ASSERT(uBone < m_uNumberOfBones, "Bone index out of range.");
}

// Returns a writable reference, so with at least one bone a write through it changes bone 0.
Kelto_Hierarchy_Tween_Bone& Kelto_Hierarchy_Tween::GetBoneOutOfRange(u32 uIndex)
{
    const u32 m_uNumberOfBones = GetNumberOfBones();
    KELTO_ASSERT(uIndex < m_uNumberOfBones, "Bone index out of range. Returning data for bone 0");
    return m_uNumberOfBones > 0 ? m_pxBones[0] : IdentityBone();
}

void Kelto_Hierarchy_Tween::SetBone(u32 uBone, const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation)
{
    if (!CheckBone(uBone))
        return;
    m_pxBones[uBone].m_xPosition = xPosition;
    m_pxBones[uBone].m_xRotation = xRotation;
    MarkBoneWritten(uBone, false);
}

// Keeps masks and totals in step. A bone moves from unwritten to delta-only or absolute, and from
// delta-only to absolute, but a later delta never turns an absolute bone back. Marking bone 37
// (word 1, bit 5) as a delta on a fresh pose gives totals 1 and 1; a following absolute mark gives
// 1 and 0.
void Kelto_Hierarchy_Tween::MarkBoneWritten(u32 uBone, bool bDelta)
{
    if (!CheckBone(uBone))
        return;
    const u32 uBit = 1u << (uBone % 32);
    u32& ruWritten = m_auWritten[uBone / 32];
    u32& ruDelta = m_auDeltaOnly[uBone / 32];
    // Most marks land on a bone already written the same way: nothing changes.
    if ((ruWritten & uBit) != 0 && (bDelta || (ruDelta & uBit) == 0))
        return;
    u32 uWritten = GetNumberOfWrittenBones();
    u32 uDeltaOnly = GetNumberOfDeltaOnlyBones();
    if ((ruWritten & uBit) == 0)
    {
        ruWritten |= uBit;
        ++uWritten;
        if (bDelta)
            ++uDeltaOnly;
        else
            ruDelta &= ~uBit;
    }
    else if (!bDelta && (ruDelta & uBit) != 0)
    {
        --uDeltaOnly;
        ruDelta &= ~uBit;
    }
    SetCounts(uWritten, uDeltaOnly);
}

// Does not mark the bone as written, whereas BlendBoneRotation does. When both parts of a bone are
// blended, the position must come first, or it would see the state the rotation has just set.
void Kelto_Hierarchy_Tween::BlendBonePosition(u32 uBone, const Kelto_Vector_3& xPosition, bool bDelta, f32 fWeight)
{
    if (!CheckBone(uBone))
        return;
    Kelto_Vector_3& rx = m_pxBones[uBone].m_xPosition;
    if (fWeight >= 1.0f)
        rx = xPosition;
    else if (IsBoneWritten(uBone) && bDelta == IsBoneDeltaOnly(uBone))
        rx = LerpVector(rx, xPosition, fWeight);
    else if (!IsBoneWritten(uBone) && bDelta)
        rx = xPosition * fWeight;
    else
        SetBlendError(true);
}

// At partial weight, contribution and bone must be of the same kind, or the bone unwritten and the
// contribution a delta, which then starts from identity. Anything else raises the blend error and
// leaves the bone and its mark unchanged.
void Kelto_Hierarchy_Tween::BlendBoneRotation(u32 uBone, const Kelto_Quat& xRotation, bool bDelta, f32 fWeight)
{
    if (!CheckBone(uBone))
        return;
    Kelto_Quat& rx = m_pxBones[uBone].m_xRotation;
    if (fWeight >= 1.0f)
        rx = xRotation;
    else if (IsBoneWritten(uBone) && bDelta == IsBoneDeltaOnly(uBone))
        rx = SlerpQuat(rx, xRotation, fWeight);
    else if (!IsBoneWritten(uBone) && bDelta)
        rx = NlerpFromIdentity(xRotation, fWeight);
    else
    {
        SetBlendError(true);
        return;
    }
    MarkBoneWritten(uBone, bDelta);
}

// The offset is turned by the bone's present rotation before it is added. If that rotation takes x
// to y, a bone at (1, 0, 0) given (2, 0, 0) at weight 0.5 ends at (1, 1, 0). Weights above 1 count
// as 1, and the bone is not marked here.
void Kelto_Hierarchy_Tween::AddBonePosition(u32 uBone, const Kelto_Vector_3& xPosition, f32 fWeight)
{
    if (!CheckBone(uBone))
        return;
    Kelto_Hierarchy_Tween_Bone& rxBone = m_pxBones[uBone];
    const Kelto_Vector_3 xOffset = fWeight < 1.0f ? xPosition * fWeight : xPosition;
    if (IsBoneWritten(uBone))
        rxBone.m_xPosition = rxBone.m_xPosition + rxBone.m_xRotation.RotateVector(xOffset);
    else
        rxBone.m_xPosition = xOffset;
}

void Kelto_Hierarchy_Tween::AddBoneRotation(u32 uBone, const Kelto_Quat& xRotation, f32 fWeight)
{
    if (!CheckBone(uBone))
        return;
    Kelto_Quat& rx = m_pxBones[uBone].m_xRotation;
    const Kelto_Quat xPart = fWeight >= 1.0f ? xRotation : NlerpFromIdentity(xRotation, fWeight);
    // Multiplied on the right of the existing rotation, so the order in which parts are added
    // matters.
    rx = IsBoneWritten(uBone) ? rx * xPart : xPart;
    // Marked as a delta: an unwritten bone becomes delta-only, while an absolute one stays
    // absolute.
    MarkBoneWritten(uBone, true);
}

// Treats position and rotation as one entry, so both follow the same case and the bone is marked
// once.
void Kelto_Hierarchy_Tween::BlendBone(u32 uBone, const Kelto_Hierarchy_Tween_Bone& xEntry, bool bDelta, f32 fWeight)
{
    if (!CheckBone(uBone))
        return;
    Kelto_Hierarchy_Tween_Bone& rxBone = m_pxBones[uBone];
    if (fWeight >= 1.0f)
    {
        rxBone = xEntry;
    }
    else if (IsBoneWritten(uBone) && bDelta == IsBoneDeltaOnly(uBone))
    {
        rxBone.m_xPosition = LerpVector(rxBone.m_xPosition, xEntry.m_xPosition, fWeight);
        rxBone.m_xRotation = SlerpQuat(rxBone.m_xRotation, xEntry.m_xRotation, fWeight);
    }
    else if (!IsBoneWritten(uBone) && bDelta)
    {
        rxBone.m_xPosition = xEntry.m_xPosition * fWeight;
        rxBone.m_xRotation = NlerpFromIdentity(xEntry.m_xRotation, fWeight);
    }
    else
    {
        SetBlendError(true);
        return;
    }
    MarkBoneWritten(uBone, bDelta);
}

void Kelto_Hierarchy_Tween::AddBone(u32 uBone, const Kelto_Hierarchy_Tween_Bone& xEntry, f32 fWeight)
{
    // The position has to go first: it needs the rotation from before this addition and the
    // unchanged written state, both of which AddBoneRotation alters.
    AddBonePosition(uBone, xEntry.m_xPosition, fWeight);
    AddBoneRotation(uBone, xEntry.m_xRotation, fWeight);
}

// Both ends are inclusive, and a first bone above the last fills nothing. Bones already written,
// delta-only ones included, are kept; filled bones become absolute.
void Kelto_Hierarchy_Tween::FillFromRestPose(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone)
{
    const u32 m_uNumberOfBones = GetNumberOfBones();
    KELTO_ASSERT(uLastBone < m_uNumberOfBones && uFirstBone < m_uNumberOfBones, "Bone index out of range.");
    if (!(uLastBone < m_uNumberOfBones && uFirstBone < m_uNumberOfBones))
        return;
    const Kelto_Hierarchy_Skeleton& xSkeleton = xSkin.GetSkeleton();
    for (u32 u = uFirstBone; u <= uLastBone; ++u)
    {
        if (IsBoneWritten(u))
            continue;
        if (u < xSkeleton.m_axRestPose.size())
        {
            const Kelto_Hierarchy_RestPose& xRest = xSkeleton.m_axRestPose[u];
            SetBone(u, Kelto_Vector_3(xRest.m_afPosition[0], xRest.m_afPosition[1], xRest.m_afPosition[2]),
                    Kelto_Quat(xRest.m_afRotation[0], xRest.m_afRotation[1], xRest.m_afRotation[2],
                               xRest.m_afRotation[3]));
        }
        else
        {
            // Bones beyond the skin's stored rest pose get identity, so the whole range counts as
            // written afterwards.
            SetBone(u, Kelto_Maths::ZeroVector3, Kelto_Maths::IdentityQuat);
        }
    }
}

// Only a cache hint; the pose is unchanged.
void Kelto_Hierarchy_Tween::PrefetchBone(u32 uBone) const
{
    if (CheckBone(uBone))
        __builtin_prefetch(&m_pxBones[uBone]);
}

void Kelto_Hierarchy_Tween::AddDeltaPosition(const Kelto_Vector_3& xPosition, f32 fWeight)
{
    // A set flag means the channel already holds a contribution to add to; otherwise the stored
    // value is stale and gets replaced.
    if (m_uHeader & FLAG_DELTA_POSITION)
    {
        m_xDeltaPosition = m_xDeltaPosition + (fWeight < 1.0f ? xPosition * fWeight : xPosition);
        return;
    }
    m_xDeltaPosition = xPosition * fWeight;
    m_uHeader |= FLAG_DELTA_POSITION;
}

void Kelto_Hierarchy_Tween::BlendDeltaPosition(const Kelto_Vector_3& xPosition, bool bSourceDelta, f32 fWeight,
                                               bool bSpherical)
{
    if (fWeight >= 1.0f)
    {
        m_xDeltaPosition = xPosition;
        m_uHeader |= FLAG_DELTA_POSITION;
        return;
    }
    // The first contribution blends from zero: (4, 0, 0) at weight 0.25 stores (1, 0, 0).
    if (!(m_uHeader & FLAG_DELTA_POSITION))
    {
        m_xDeltaPosition = xPosition * fWeight;
        m_uHeader |= FLAG_DELTA_POSITION;
        return;
    }
    if (!bSourceDelta && IsRootDeltaOnly())
    {
        SetBlendError(true);
        return;
    }
    if (!bSpherical)
    {
        m_xDeltaPosition = LerpVector(m_xDeltaPosition, xPosition, fWeight);
        return;
    }
    // The spherical blend treats length and direction separately. Halfway from (2, 0, 0) to (0, 4,
    // 0) has length 3 at 45 degrees, about (2.12, 2.12, 0), while the linear blend gives (1, 2,
    // 0), which is shorter.
    const f32 fOldLength = m_xDeltaPosition.Magnitude();
    const f32 fNewLength = xPosition.Magnitude();
    const f32 fLength = fOldLength + (fNewLength - fOldLength) * fWeight;
    Kelto_Vector_3 xDirection;
    // A zero vector has no direction, so the other one supplies it; with both zero the result is
    // zero and nothing is divided by a zero length.
    if (!(fOldLength > 0.0f))
    {
        if (!(fNewLength > 0.0f))
        {
            m_xDeltaPosition = Kelto_Maths::ZeroVector3;
            return;
        }
        xDirection = xPosition * (1.0f / fNewLength);
    }
    else if (!(fLength > 0.0f) || !(fNewLength > 0.0f))
    {
        // The new vector is zero or the blended length is not positive, so the old direction is
        // kept and only the length changes.
        xDirection = m_xDeltaPosition * (1.0f / fOldLength);
    }
    else
    {
        xDirection = TurnDirection(m_xDeltaPosition * (1.0f / fOldLength), xPosition * (1.0f / fNewLength), fWeight);
    }
    m_xDeltaPosition = xDirection * fLength;
}

// Blends towards zero, so weight 0.25 leaves three quarters. The flag is set even on an empty
// channel, and later contributions then combine with the stored zero.
void Kelto_Hierarchy_Tween::FadeDeltaPosition(f32 fWeight)
{
    if (!(m_uHeader & FLAG_DELTA_POSITION) || fWeight >= 1.0f)
        m_xDeltaPosition = Kelto_Maths::ZeroVector3;
    else
        m_xDeltaPosition = LerpVector(m_xDeltaPosition, Kelto_Maths::ZeroVector3, fWeight);
    m_uHeader |= FLAG_DELTA_POSITION;
}

void Kelto_Hierarchy_Tween::RotateDeltaPosition(const Kelto_Quat& xRotation)
{
    m_xDeltaPosition = xRotation.RotateVector(m_xDeltaPosition);
}

void Kelto_Hierarchy_Tween::AddDeltaRotation(const Kelto_Vector_3& xAxis, f32 fAngle, f32 fWeight)
{
    if (m_uHeader & FLAG_DELTA_ROTATION)
    {
        // Rotations add as axis times angle. About one axis this is exact: 0.5 plus 0.25 gives
        // 0.75. About different axes the sum does not depend on order, unlike a product of
        // quaternions.
        const Kelto_Vector_3 v = m_xDeltaRotationAxis * m_fDeltaRotationAngle +
                                 xAxis * (fWeight < 1.0f ? fAngle * fWeight : fAngle);
        SplitRotationVector(v, m_xDeltaRotationAxis, m_fDeltaRotationAngle);
        return;
    }
    m_xDeltaRotationAxis = xAxis;
    m_fDeltaRotationAngle = fAngle * fWeight;
    m_uHeader |= FLAG_DELTA_ROTATION;
}

void Kelto_Hierarchy_Tween::BlendDeltaRotation(const Kelto_Vector_3& xAxis, f32 fAngle, bool bSourceDelta,
                                               f32 fWeight)
{
    // An empty channel takes the new axis whole and scales only the angle, which equals blending
    // from no rotation.
    if (fWeight >= 1.0f || !(m_uHeader & FLAG_DELTA_ROTATION))
    {
        m_xDeltaRotationAxis = xAxis;
        m_fDeltaRotationAngle = fWeight >= 1.0f ? fAngle : fAngle * fWeight;
        m_uHeader |= FLAG_DELTA_ROTATION;
        return;
    }
    if (!bSourceDelta && IsRootDeltaOnly())
    {
        SetBlendError(true);
        return;
    }
    const Kelto_Vector_3 v = LerpVector(m_xDeltaRotationAxis * m_fDeltaRotationAngle, xAxis * fAngle, fWeight);
    SplitRotationVector(v, m_xDeltaRotationAxis, m_fDeltaRotationAngle);
}

// Only the angle shrinks and the axis is kept: 1.2 at weight 0.25 becomes 0.9.
void Kelto_Hierarchy_Tween::FadeDeltaRotation(f32 fWeight)
{
    if (!(m_uHeader & FLAG_DELTA_ROTATION) || fWeight >= 1.0f)
        m_fDeltaRotationAngle = 0.0f;
    else
        m_fDeltaRotationAngle *= 1.0f - fWeight;
    m_uHeader |= FLAG_DELTA_ROTATION;
}

void Kelto_Hierarchy_Tween::AddDeltaTransform(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation,
                                              f32 fWeight)
{
    if (m_uHeader & FLAG_DELTA_TRANSFORM)
    {
        // The position is summed without being turned by the accumulated rotation, unlike in
        // AddBonePosition, so the two halves build up independently.
        m_xDeltaTransformPosition = m_xDeltaTransformPosition + (fWeight < 1.0f ? xPosition * fWeight : xPosition);
        m_xDeltaTransformRotation =
            m_xDeltaTransformRotation * (fWeight >= 1.0f ? xRotation : NlerpFromIdentity(xRotation, fWeight));
        return;
    }
    m_xDeltaTransformPosition = xPosition * fWeight;
    m_xDeltaTransformRotation = NlerpFromIdentity(xRotation, fWeight);
    m_uHeader |= FLAG_DELTA_TRANSFORM;
}

// Same order of cases as BlendDeltaPosition: full weight replaces, an empty channel starts from
// identity, and an absolute source over a delta-only root is refused with both halves unchanged.
void Kelto_Hierarchy_Tween::BlendDeltaTransform(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation,
                                                bool bSourceDelta, f32 fWeight)
{
    if (fWeight >= 1.0f)
    {
        m_xDeltaTransformPosition = xPosition;
        m_xDeltaTransformRotation = xRotation;
    }
    else if (!(m_uHeader & FLAG_DELTA_TRANSFORM))
    {
        m_xDeltaTransformPosition = xPosition * fWeight;
        m_xDeltaTransformRotation = NlerpFromIdentity(xRotation, fWeight);
    }
    else if (bSourceDelta || !IsRootDeltaOnly())
    {
        m_xDeltaTransformPosition = LerpVector(m_xDeltaTransformPosition, xPosition, fWeight);
        m_xDeltaTransformRotation = SlerpQuat(m_xDeltaTransformRotation, xRotation, fWeight);
    }
    else
    {
        SetBlendError(true);
        return;
    }
    m_uHeader |= FLAG_DELTA_TRANSFORM;
}

void Kelto_Hierarchy_Tween::FadeDeltaTransform(f32 fWeight)
{
    if (!(m_uHeader & FLAG_DELTA_TRANSFORM) || fWeight >= 1.0f)
    {
        m_xDeltaTransformPosition = Kelto_Maths::ZeroVector3;
        m_xDeltaTransformRotation = Kelto_Maths::IdentityQuat;
    }
    else
    {
        m_xDeltaTransformPosition = LerpVector(m_xDeltaTransformPosition, Kelto_Maths::ZeroVector3, fWeight);
        m_xDeltaTransformRotation = SlerpQuat(m_xDeltaTransformRotation, Kelto_Maths::IdentityQuat, fWeight);
    }
    m_uHeader |= FLAG_DELTA_TRANSFORM;
}

// Passes on only the channels flagged here, so the parent keeps its own values in the others.
// bSpherical matters only for a blended position; when bBlend is false the channels are added and
// the source's kind plays no part.
void Kelto_Hierarchy_Tween::PassDeltasTo(Kelto_Hierarchy_Tween& rxParent, f32 fWeight, bool bBlend,
                                         bool bSpherical) const
{
    const bool bSourceDelta = IsRootDeltaOnly();
    if (m_uHeader & FLAG_DELTA_POSITION)
    {
        if (bBlend)
            rxParent.BlendDeltaPosition(m_xDeltaPosition, bSourceDelta, fWeight, bSpherical);
        else
            rxParent.AddDeltaPosition(m_xDeltaPosition, fWeight);
    }
    if (m_uHeader & FLAG_DELTA_ROTATION)
    {
        if (bBlend)
            rxParent.BlendDeltaRotation(m_xDeltaRotationAxis, m_fDeltaRotationAngle, bSourceDelta, fWeight);
        else
            rxParent.AddDeltaRotation(m_xDeltaRotationAxis, m_fDeltaRotationAngle, fWeight);
    }
    if (m_uHeader & FLAG_DELTA_TRANSFORM)
    {
        if (bBlend)
            rxParent.BlendDeltaTransform(m_xDeltaTransformPosition, m_xDeltaTransformRotation, bSourceDelta, fWeight);
        else
            rxParent.AddDeltaTransform(m_xDeltaTransformPosition, m_xDeltaTransformRotation, fWeight);
    }
}

// A false result leaves the output untouched. The pointer may be null when the caller only wants
// to know whether the channel was written; the two getters below work the same way.
bool Kelto_Hierarchy_Tween::GetRootDeltaPosition(Kelto_Vector_3* pxPosition) const
{
    if (!(m_uHeader & FLAG_DELTA_POSITION))
        return false;
    if (pxPosition)
        *pxPosition = m_xDeltaPosition;
    return true;
}

bool Kelto_Hierarchy_Tween::GetRootDeltaRotation(Kelto_Vector_3* pxAxis, f32* pfAngle) const
{
    if (!(m_uHeader & FLAG_DELTA_ROTATION))
        return false;
    if (pxAxis)
        *pxAxis = m_xDeltaRotationAxis;
    if (pfAngle)
        *pfAngle = m_fDeltaRotationAngle;
    return true;
}

bool Kelto_Hierarchy_Tween::GetRootDeltaTransform(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation) const
{
    if (!(m_uHeader & FLAG_DELTA_TRANSFORM))
        return false;
    if (pxPosition)
        *pxPosition = m_xDeltaTransformPosition;
    if (pxRotation)
        *pxRotation = m_xDeltaTransformRotation;
    return true;
}
