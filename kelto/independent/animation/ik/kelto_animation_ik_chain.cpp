/*
 * Bends chains of bones so that their last link reaches a target, then blends the result into a
 * pose. Initialise copies the bones from the pose into the links, Solve starts from that copy and
 * moves the links, and ApplyToPose writes the rotations back by weight; they must run in that
 * order. Links hold the animated, the solved and the previous solve's state, which PostSolve uses
 * for smoothing. Turning a link carries the links after it along, and child chains follow the last
 * link of their parent. Weights and targets are refreshed by frame stamp, so repeated calls in a
 * frame reuse them.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_environmentfeatures.h"
#include "kelto/independent/physics/kelto_physics_placement.h"

#include <cfloat>
#include <vector>

namespace
{
bool s_bIKRenderChainDebugInfo = false;
// Upper bound on the passes in Solve. At 0 the loop does not run and the links keep the animated
// pose, apart from what PostSolve does.
unsigned s_uIKNumItr = 5;
// These three defaults are copied into a chain by ResetFields, so a change made at the console
// reaches a chain at its construction or its next Clear.
float s_fIKDefaultMoveLimit = 0.5f;
float s_fIKDefaultPosSmoothingSpeed = 2.0f;
float s_fIKDefaultAngleSmoothingSpeed = 3.1415927f;

// Polygons whose own or material flags meet this are left out of the environment collision.
const u16 IK_ENVIRONMENT_EXCLUSION_MASK = 32;
const f32 IK_ENVIRONMENT_MARGIN = 0.1f;
// Shorter vectors have no direction worth normalising.
const f32 IK_TINY_LENGTH = 1.0e-6f;

// While this is set, the clock functions answer from s_xIKClock instead of the engine's timers.
bool s_bIKClockOverridden = false;
Kelto_Animation_IK_ClockValues s_xIKClock = {0, 0.0f, 1.0f, 0.0f};

// Without a camera UpdateTarget takes the distance as 0 and uses the chain's reference field of
// view.
bool s_bIKCameraSet = false;
Kelto_Vector_3 s_xIKCameraPosition(0.0f, 0.0f, 0.0f);
f32 s_fIKCameraFOV = 0.0f;

// Marks a link or target that has no place yet. UpdateTarget and PostSolve recognise it by an x
// that is not below 1.0e20.
const Kelto_Vector_3 IK_NOT_PLACED_POSITION(Kelto_Animation_IK_Chain::NOT_PLACED, Kelto_Animation_IK_Chain::NOT_PLACED,
                                            Kelto_Animation_IK_Chain::NOT_PLACED);

Kelto_Quat IKChainConjugate(const Kelto_Quat& q)
{
    // Equal to the inverse for unit quaternions alone, which is what the link rotations are meant
    // to be.
    return Kelto_Quat(-q.x, -q.y, -q.z, q.w);
}

Kelto_Quat IKChainFromAToB(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    Kelto_Quat q;
    q.RotationFromAToB(a, b);
    return q;
}

Kelto_Quat IKChainFromRotation(f32 fAngle, const Kelto_Vector_3& xAxis)
{
    Kelto_Quat q;
    q.FromAxisAngle(fAngle, xAxis);
    return q;
}

Kelto_Vector_3 IKChainUnit(const Kelto_Vector_3& v)
{
    Kelto_Vector_3 u = v;
    u.Normalise();
    return u;
}

f32 IKChainClamp(f32 f, f32 fLow, f32 fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}

// The rotation by acos(fCos) (times the sign) about the unit axis, from the half-angle formulas:
// no inverse cosine and no sine or cosine to evaluate on the solve path.
Kelto_Quat IKChainFromCosine(f32 fCos, f32 fSign, const Kelto_Vector_3& xAxis)
{
    // The clamp absorbs rounding that carries a cosine just past 1 or -1, where the roots would be
    // of a negative number. A cosine of 0 gives 0.7071 for both halves, a quarter turn; a cosine
    // of 1 gives the identity. The sign has to come from the caller, since a cosine is the same
    // for both directions of turning.
    const f32 c = IKChainClamp(fCos, -1.0f, 1.0f);
    const f32 fHalfSin = fSign * Kelto_Maths::Sqrt(Kelto_Maths::Max(0.0f, 0.5f * (1.0f - c)));
    const f32 fHalfCos = Kelto_Maths::Sqrt(Kelto_Maths::Max(0.0f, 0.5f * (1.0f + c)));
    return Kelto_Quat(xAxis.x * fHalfSin, xAxis.y * fHalfSin, xAxis.z * fHalfSin, fHalfCos);
}

} // namespace

// ---------------------------------------------------------------------------
// Clocks

void Kelto_Animation_IK_Clock::SetOverride(const Kelto_Animation_IK_ClockValues* pxValues)
{
    // Null returns to the engine's timers. The values are copied, so the caller's struct need not
    // outlive the call.
    s_bIKClockOverridden = pxValues != nullptr;
    if (pxValues)
        s_xIKClock = *pxValues;
}

u32 Kelto_Animation_IK_Clock::GetFrameCount()
{
    return s_bIKClockOverridden ? s_xIKClock.uFrameCount : Kelto_Timers::GetFrameNumber();
}

f32 Kelto_Animation_IK_Clock::GetGameFrameTime()
{
    return s_bIKClockOverridden ? s_xIKClock.fGameFrameTime : Kelto_Timers::GetGameFrameTime();
}

f32 Kelto_Animation_IK_Clock::GetGameTimeScale()
{
    return s_bIKClockOverridden ? s_xIKClock.fGameTimeScale : Kelto_Timers::GetGameTimeScale();
}

f32 Kelto_Animation_IK_Clock::GetFrameRate()
{
    return s_bIKClockOverridden ? s_xIKClock.fFrameRate : Kelto_Timers::GetFrameRate();
}

// ---------------------------------------------------------------------------
// Links

Kelto_Animation_IK_Link::Kelto_Animation_IK_Link(s32 iBoneID, s32 iSecondBoneID)
    : m_xPosition(IK_NOT_PLACED_POSITION), m_xAnimatedPosition(IK_NOT_PLACED_POSITION),
      m_xPreviousPosition(IK_NOT_PLACED_POSITION), m_xPreviousAnimatedPosition(IK_NOT_PLACED_POSITION),
      m_xVelocity(0.0f, 0.0f, 0.0f), m_xBendAxis(0.0f, 1.0f, 0.0f), m_xRestDirection(1.0f, 0.0f, 0.0f),
      m_xRotation(Kelto_Maths::IdentityQuat), m_xAnimatedRotation(Kelto_Maths::IdentityQuat),
      m_xPreviousRotation(Kelto_Maths::IdentityQuat), m_xPreviousAnimatedRotation(Kelto_Maths::IdentityQuat),
      m_iBoneID(iBoneID), m_iSecondBoneID(iSecondBoneID), m_fLength(0.0f), m_xAngleMinimum(-1.0e30f, -1.0e30f, -1.0e30f),
      m_xAngleMaximum(1.0e30f, 1.0e30f, 1.0e30f), m_pxPrevious(nullptr), m_pxNext(nullptr)
{
}

// With bPropagate the link is not put at xPosition: the previous link is turned until this one
// lies in that direction, and their distance stays. With the previous link at the origin and this
// one at (1, 0, 0), asking for (0, 2, 0) ends at (0, 1, 0). The links after it swing along.
void Kelto_Animation_IK_Link::SetPosition(const Kelto_Vector_3& xPosition, bool bPropagate)
{
    if (bPropagate && m_pxPrevious)
    {
        const Kelto_Vector_3 a = m_xPosition - m_pxPrevious->m_xPosition;
        const Kelto_Vector_3 b = xPosition - m_pxPrevious->m_xPosition;
        // A link on its parent's position has no direction to swing from or to.
        if (a.MagnitudeSquared() > IK_TINY_LENGTH * IK_TINY_LENGTH &&
            b.MagnitudeSquared() > IK_TINY_LENGTH * IK_TINY_LENGTH)
            m_pxPrevious->RotateBy(IKChainFromAToB(IKChainUnit(a), IKChainUnit(b)), true);
        return;
    }
    // Also reached by the first link when bPropagate is set, as it has no previous link to turn.
    // The other links stay where they are.
    m_xPosition = xPosition;
}

void Kelto_Animation_IK_Link::SetRotation(const Kelto_Quat& xRotation, bool bPropagate)
{
    // The new rotation times the inverse of the old is the world-space turn between them, so the
    // following links can be given the same turn.
    if (bPropagate)
        RotateBy(xRotation * IKChainConjugate(m_xRotation), true);
    else
        m_xRotation = xRotation;
}

// The per-update functions are flattened: gcc leaves the small vector and quaternion helpers
// out of line otherwise, and the calls cost more than the arithmetic. Inlining keeps the same
// operations in the same order, so the results do not change.
[[gnu::flatten]] void Kelto_Animation_IK_Link::RotateBy(const Kelto_Quat& xDelta, bool bPropagate)
{
    m_xRotation = xDelta * m_xRotation;
    // Repeated products drift away from unit length, and the conjugate would then no longer undo
    // the rotation.
    m_xRotation.Normalise();
    if (!bPropagate)
        return;
    // The followers circle this link's position as one rigid piece, so the distances between them
    // are kept. This link turns on the spot.
    for (Kelto_Animation_IK_Link* pxLink = m_pxNext; pxLink; pxLink = pxLink->m_pxNext)
    {
        pxLink->m_xPosition = m_xPosition + xDelta.RotateVector(pxLink->m_xPosition - m_xPosition);
        pxLink->m_xRotation = xDelta * pxLink->m_xRotation;
    }
}

bool Kelto_Animation_IK_Link::ApplyAngleLimits()
{
    // The limits bear on the Euler angles of m_xRotation itself, not on the turn relative to the
    // previous link.
    Kelto_Euler_3 e;
    m_xRotation.ToEuler(e);
    const Kelto_Euler_3 xClamped(IKChainClamp(e.x, m_xAngleMinimum.x, m_xAngleMaximum.x),
                                 IKChainClamp(e.y, m_xAngleMinimum.y, m_xAngleMaximum.y),
                                 IKChainClamp(e.z, m_xAngleMinimum.z, m_xAngleMaximum.z));
    // An exact comparison is enough, because the clamp hands back a value within the limits
    // unchanged. False tells the solver that nothing moved.
    if (xClamped.x == e.x && xClamped.y == e.y && xClamped.z == e.z)
        return false;
    SetRotation(Kelto_Quat(xClamped), true);
    return true;
}

// ---------------------------------------------------------------------------
// Chain: construction and fields

Kelto_Animation_IK_Chain::Kelto_Animation_IK_Chain(u32 uCount)
    : m_pxEnvironmentFeatures(nullptr), m_uLinkCount(0), m_fTotalLength(0.0f), m_fDistanceWeight(1.0f),
      m_fNearDistance(15.0f), m_fFarDistance(30.0f), m_fReferenceFOV(46.7f * Kelto_Maths::Pi / 180.0f),
      m_pxFirstLink(nullptr), m_pxLastLink(nullptr), m_pxNextChain(nullptr), m_pxFirstChildChain(nullptr)
{
    // The member initialisers set the tuning values that ResetFields leaves out; the rest gets its
    // first value here.
    ResetFields();
    // These links have the bone ID -1, which Initialise rejects. FillFromBoneArrays must give them
    // their bones first.
    for (u32 u = 0; u < uCount; ++u)
        AppendLink(-1, -1);
}

Kelto_Animation_IK_Chain::Kelto_Animation_IK_Chain(const s32* piBoneIDs, const s32* piSecondBoneIDs)
    : Kelto_Animation_IK_Chain(0u)
{
    // The delegated constructor made no links, so this appends one per bone instead of filling
    // existing ones.
    FillFromBoneArrays(piBoneIDs, piSecondBoneIDs);
}

Kelto_Animation_IK_Chain::~Kelto_Animation_IK_Chain()
{
    // Clear also writes to the child chains still attached. They must be alive at this point or
    // have been taken out with RemoveChildChain.
    Clear();
}

void Kelto_Animation_IK_Chain::RegisterConsoleItems()
{
    Kelto_CommandConsole::AddVar_Bool(u"Animation.IK.RenderChainDebugInfo", &s_bIKRenderChainDebugInfo);
    Kelto_CommandConsole::AddVar_UInt(u"Animation.IK.NumItr", &s_uIKNumItr, 0, 100);
    Kelto_CommandConsole::AddVar_Float(u"Animation.IK.DefaultMoveLimit", &s_fIKDefaultMoveLimit, 0.0f, FLT_MAX);
    Kelto_CommandConsole::AddVar_Float(u"Animation.IK.DefaultPosSmoothingSpeed", &s_fIKDefaultPosSmoothingSpeed, 0.0f,
                                       FLT_MAX);
    Kelto_CommandConsole::AddVar_Float(u"Animation.IK.DefaultAngleSmoothingSpeed", &s_fIKDefaultAngleSmoothingSpeed,
                                       0.0f, FLT_MAX);
}

void Kelto_Animation_IK_Chain::SetCamera(const Kelto_Vector_3* pxPosition, f32 fVerticalFOV)
{
    // A null position switches the camera off. The field of view is stored in any case, but
    // UpdateTarget looks at it just while a camera is set.
    s_bIKCameraSet = pxPosition != nullptr;
    if (pxPosition)
        s_xIKCameraPosition = *pxPosition;
    s_fIKCameraFOV = fVerticalFOV;
}

// Everything but the total length, the distance weight, the two distances and the reference
// field of view, which belong to the chain's tuning and survive a Clear.
void Kelto_Animation_IK_Chain::ResetFields()
{
    m_xBendHint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xTargetPosition = IK_NOT_PLACED_POSITION;
    m_xAnimationPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xTargetRotation = Kelto_Maths::IdentityQuat;
    m_xRootParentRotation = Kelto_Maths::IdentityQuat;
    m_xAnimationOrientation = Kelto_Maths::IdentityQuat;
    m_xInverseAnimationOrientation = Kelto_Maths::IdentityQuat;
    m_uTargetFrame = 0;
    m_uLerpFrame = 0;
    m_uControllerFlags = 0;
    m_uFlags = 0;
    // A chain starts at full weight with nothing to fade.
    m_fLerp = 1.0f;
    m_fTargetLerp = 1.0f;
    m_fEndHeight = 0.0f;
    // Limits this wide leave the end height unclamped until a chain narrows them.
    m_fEndHeightMinimum = -1.0e30f;
    m_fEndHeightMaximum = 1.0e30f;
    m_fReachMargin = 0.05f;
    m_fMoveLimit = s_fIKDefaultMoveLimit;
    m_fPositionSmoothingSpeed = s_fIKDefaultPosSmoothingSpeed;
    m_fAngleSmoothingSpeed = s_fIKDefaultAngleSmoothingSpeed;
    m_fCollisionRadius = 0.05f;
    m_xEnvironmentCache.Reset();
    m_xEnvironmentCache.SetIgnoreFlags(IK_ENVIRONMENT_EXCLUSION_MASK);
    m_xEnvironmentCache.SetFacesOnly(true);
}

// The new link goes to the tail, so links stand in the order of the calls. A bone must be appended
// after the bone it hangs from, because Initialise builds each link on the one before it.
void Kelto_Animation_IK_Chain::AppendLink(s32 iBoneID, s32 iSecondBoneID)
{
    Kelto_Animation_IK_Link* pxLink = new Kelto_Animation_IK_Link(iBoneID, iSecondBoneID);
    pxLink->m_pxPrevious = m_pxLastLink;
    if (m_pxLastLink)
        m_pxLastLink->m_pxNext = pxLink;
    else
        m_pxFirstLink = pxLink;
    m_pxLastLink = pxLink;
    ++m_uLinkCount;
}

void Kelto_Animation_IK_Chain::DeleteLinks()
{
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink;)
    {
        // Read before the delete, since the link holds the pointer to its successor.
        Kelto_Animation_IK_Link* pxNext = pxLink->m_pxNext;
        delete pxLink;
        pxLink = pxNext;
    }
    m_pxFirstLink = nullptr;
    m_pxLastLink = nullptr;
    m_uLinkCount = 0;
}

// Walks the list from the start and gives null for an index past the end.
Kelto_Animation_IK_Link* Kelto_Animation_IK_Chain::GetLink(u32 uIndex) const
{
    Kelto_Animation_IK_Link* pxLink = m_pxFirstLink;
    for (u32 u = 0; pxLink && u < uIndex; ++u)
        pxLink = pxLink->m_pxNext;
    return pxLink;
}

// Works in two ways. A chain that has links keeps its number of links and gets new bone IDs in
// order; an empty chain gets one link per ID. The first array ends at -1, so {4, 5, 6, -1} makes
// the three links that SolveChain needs.
void Kelto_Animation_IK_Chain::FillFromBoneArrays(const s32* piBonesArray, const s32* piSecondBonesArray)
{
    if (m_pxFirstLink)
    {
        Kelto_Animation_IK_Link* pxItrLink = m_pxFirstLink;
        const s32* piItr = piBonesArray;
        const s32* piSecondItr = piSecondBonesArray;
        // Stops at the shorter of chain and array; the asserts after the loop report which of them
        // ran out.
        while (pxItrLink && piItr && *piItr != -1)
        {
            pxItrLink->m_iBoneID = *piItr++;
            // Read in step with the first array and not checked for an end of its own, so it needs
            // an entry for each bone there.
            if (piSecondItr)
                pxItrLink->m_iSecondBoneID = *piSecondItr++;
            pxItrLink = pxItrLink->m_pxNext;
        }
        KELTO_ASSERT(!pxItrLink, "Not enough data in array to fill chain.");
        if (piItr)
            KELTO_ASSERT(*piItr == -1, "Not enough space in chain for data in array.");
        return;
    }
    if (!(piBonesArray && *piBonesArray != -1))
    {
        KELTO_ASSERT(piBonesArray && *piBonesArray != -1, "No array of bone IDs specified, not filling chain.");
        return;
    }
    // Without a second array the second bone is -1, which ApplyToPose passes over.
    for (u32 u = 0; piBonesArray[u] != -1; ++u)
        AppendLink(piBonesArray[u], piSecondBonesArray ? piSecondBonesArray[u] : -1);
}

void Kelto_Animation_IK_Chain::Clear()
{
    ResetFields();
    DeleteLinks();
    // Child chains are emptied and detached, not deleted: the chain does not own them. Clearing
    // goes down through their own children.
    for (Kelto_Animation_IK_Chain* pxChild = m_pxFirstChildChain; pxChild;)
    {
        Kelto_Animation_IK_Chain* pxNext = pxChild->m_pxNextChain;
        // Cut before the child is cleared, with the next one already saved, so the child can later
        // be added to another chain.
        pxChild->m_pxNextChain = nullptr;
        pxChild->Clear();
        pxChild = pxNext;
    }
    m_pxFirstChildChain = nullptr;
}

Kelto_Vector_3 Kelto_Animation_IK_Chain::GetFirstLinkPosition() const
{
    return m_pxFirstLink ? m_pxFirstLink->m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Vector_3 Kelto_Animation_IK_Chain::GetLastLinkPosition() const
{
    return m_pxLastLink ? m_pxLastLink->m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Weight and level of detail

void Kelto_Animation_IK_Chain::UpdateLerp()
{
    // The stamp limits the fade to one step per frame, however often GetWeight and IsActive ask.
    const u32 uFrame = Kelto_Animation_IK_Clock::GetFrameCount();
    if (m_uLerpFrame != uFrame)
    {
        m_uLerpFrame = uFrame;
        // A disabled chain fades to 0 without losing m_fTargetLerp, so it fades back to the old
        // target when it is enabled again.
        const f32 fGoal = (m_uFlags & FLAG_DISABLED) ? 0.0f : m_fTargetLerp;
        if (m_fLerp != fGoal)
        {
            // A full fade takes 0.1 of game time: a frame time of 0.02 gives steps of 0.2, five
            // frames from 0 to 1. The last step lands exactly on the goal, which is what the test
            // for inequality above relies on.
            const f32 fStep = 10.0f * Kelto_Animation_IK_Clock::GetGameFrameTime();
            if (fGoal > m_fLerp)
                m_fLerp = (m_fLerp + fStep >= fGoal) ? fGoal : m_fLerp + fStep;
            else
                m_fLerp = (m_fLerp - fStep <= fGoal) ? fGoal : m_fLerp - fStep;
        }
    }
    KELTO_ASSERT(m_fLerp >= 0.0f && m_fLerp <= 1.0f, "Invalid weight for lerp lerp");
}

void Kelto_Animation_IK_Chain::SetLerpTarget(f32 fLerp, bool bImmediate)
{
    KELTO_ASSERT(fLerp >= 0.0f && fLerp <= 1.0f, "Invalid weight for lerp");
    fLerp = IKChainClamp(fLerp, 0.0f, 1.0f);
    // Takes this frame's step towards the old target before it is replaced. The new target then
    // takes effect from the next frame, unless bImmediate sets the weight at once.
    UpdateLerp();
    m_fTargetLerp = fLerp;
    if (bImmediate)
        m_fLerp = fLerp;
}

f32 Kelto_Animation_IK_Chain::GetWeight()
{
    UpdateLerp();
    return m_fLerp * m_fDistanceWeight;
}

bool Kelto_Animation_IK_Chain::IsActive()
{
    // A chain about to fade in counts as active while its weight is still 0; otherwise it would be
    // skipped before its first step. The test below keeps a chain that is fading out active until
    // its weight has reached 0.
    if (!(m_uFlags & FLAG_DISABLED) && m_fTargetLerp * m_fDistanceWeight > 0.0f)
        return true;
    return GetWeight() > 0.0f;
}

[[gnu::flatten]] bool Kelto_Animation_IK_Chain::UpdateTarget(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation, bool bForce)
{
    // The distance and field of view would be those of the view a local player's camera gives the current
    // camera; the dedicated server has no local player and its camera is nobody's view, so every chain is
    // seen close up at its reference field of view.
    const Kelto_Vector_3 p = GetFirstLinkPosition();
    // A narrower view magnifies, so the fading distances grow in proportion. At half the reference
    // field of view the constructor's 15 and 30 become 30 and 60.
    const f32 fFOV = s_bIKCameraSet && s_fIKCameraFOV > 0.0f ? s_fIKCameraFOV : m_fReferenceFOV;
    const f32 fNear = m_fNearDistance * m_fReferenceFOV / fFOV;
    const f32 fFar = m_fFarDistance * m_fReferenceFOV / fFOV;
    // A first link that is not placed has no distance to measure, and the chain gets no weight.
    if (p.x < 1.0e20f)
    {
        const f32 d = s_bIKCameraSet ? (p - s_xIKCameraPosition).Magnitude() : 0.0f;
        const f32 fSpan = fFar - fNear;
        // Full weight up to the near distance, none from the far one, linear between. With 15 and
        // 30, a distance of 20 gives 1 - 5 / 15, about 0.67. Without a span between them the
        // weight switches at the near distance.
        m_fDistanceWeight = fSpan > 0.0f ? IKChainClamp(1.0f - (d - fNear) / fSpan, 0.0f, 1.0f) : (d <= fNear ? 1.0f : 0.0f);
    }
    else
    {
        m_fDistanceWeight = 0.0f;
    }
    // Leaves without writing the outputs, so a caller that goes on must take the stored target
    // itself, as SolveChain does.
    if (m_fDistanceWeight <= 0.0f)
        return false;
    const u32 uFrame = Kelto_Animation_IK_Clock::GetFrameCount();
    // The target is computed once a frame, so the passes of one solve aim at the same place;
    // bForce overrides that.
    if (uFrame != m_uTargetFrame || bForce)
    {
        SetFlag(FLAG_TARGET_VALID, ComputeTarget());
        m_uTargetFrame = uFrame;
    }
    // Both outputs are filled even when the target is not valid; the return value tells the
    // difference.
    if (pxPosition)
        *pxPosition = m_xTargetPosition;
    if (pxRotation)
        *pxRotation = m_xTargetRotation;
    return (m_uFlags & FLAG_TARGET_VALID) != 0;
}

// ---------------------------------------------------------------------------
// Gathering, solving, writing back

[[gnu::flatten]] bool Kelto_Animation_IK_Chain::Initialise(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose)
{
    m_uControllerFlags = rxAnimation.GetCombinedControllerFlags();
    if (!rxPose.IsValid())
    {
        LerpOut(true);
        return false;
    }
    LerpIn(false);
    m_xAnimationPosition = rxAnimation.GetPosition();
    m_fTotalLength = 0.0f;
    m_xAnimationOrientation = rxAnimation.GetOrientationQuat();
    m_xInverseAnimationOrientation = IKChainConjugate(m_xAnimationOrientation);
    const Kelto_Hierarchy* pxSkin = rxAnimation.GetSkin(0);
    // Positions in this form are taken as they stand, with no parent or animation transform
    // applied.
    const bool bModelSpace = rxPose.IsPositionDataInWorldspace();
    const u32 uPoseBones = rxPose.GetNumberOfBones();
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        const s32 iBone = pxLink->m_iBoneID;
        // A bone outside the pose has nothing to bend.
        if (iBone < 0 || static_cast<u32>(iBone) >= uPoseBones)
        {
            KELTO_ASSERTF(iBone >= 0 && static_cast<u32>(iBone) < uPoseBones, "IK chain bone %d is not in the pose (%u bones)",
                          iBone, uPoseBones);
            LerpOut(true);
            return false;
        }
        Kelto_Vector_3 xPos = rxPose.GetBone(static_cast<u32>(iBone)).m_xPosition;
        Kelto_Quat xRot = rxPose.GetBone(static_cast<u32>(iBone)).m_xRotation;
        // The bone's offset must be longer than 0.01, since the squared length is tested. Written
        // as a negation, the test also turns away a position that is not a number.
        if (!(xPos.MagnitudeSquared() > 0.0001f))
        {
            KELTO_ASSERTF(xPos.MagnitudeSquared() > 0.0001f, "Link too short for IK: Skin = %s, Guid = %d, BoneID = %d",
                          pxSkin ? pxSkin->GetName().GetString() : "Unset", static_cast<int>(rxAnimation.GetEntityGuid()),
                          iBone);
            LerpOut(true);
            return false;
        }
        if (!bModelSpace)
        {
            const Kelto_Animation_IK_Link* pxPrevious = pxLink->m_pxPrevious;
            // When the previous link is the direct parent, its world transform has just been
            // worked out in this loop and one product is enough. Other bones need the walk up the
            // skeleton.
            if (pxPrevious && pxSkin && pxSkin->GetParentBone(iBone) == pxPrevious->m_iBoneID)
            {
                xPos = pxPrevious->m_xAnimatedRotation.RotateVector(xPos) + pxPrevious->m_xAnimatedPosition;
                xRot = pxPrevious->m_xAnimatedRotation * xRot;
            }
            else if (pxSkin)
            {
                // The bone's place in the animation's world, put together from this pose along
                // the skeleton's parents (each parent precedes its bones).
                const std::vector<s32>& aiParents = pxSkin->GetSkeleton().m_aiParentBones;
                u32 uBone = static_cast<u32>(iBone);
                while (uBone < aiParents.size())
                {
                    const s32 iParent = aiParents[uBone];
                    // Stops at a root, and the demand for a lower parent index makes sure the walk
                    // ends.
                    if (iParent < 0 || iParent >= static_cast<s32>(uBone))
                        break;
                    uBone = static_cast<u32>(iParent);
                    const Kelto_Hierarchy_Tween_Bone& xParent = rxPose.GetBone(uBone);
                    xPos = xParent.m_xRotation.RotateVector(xPos) + xParent.m_xPosition;
                    xRot = xParent.m_xRotation * xRot;
                }
                // The walk ends in the animation's own frame; its orientation and position take
                // the bone into the world.
                xPos = m_xAnimationOrientation.RotateVector(xPos) + m_xAnimationPosition;
                xRot = m_xAnimationOrientation * xRot;
            }
        }
        // Animated and solved state start out equal, so a chain that is not solved would write
        // back the pose it was given.
        pxLink->m_xAnimatedPosition = xPos;
        pxLink->m_xPosition = xPos;
        pxLink->m_xAnimatedRotation = xRot;
        pxLink->m_xRotation = xRot;
        // ApplyToPose needs this rotation to turn the first link's world rotation back into a
        // local one; later links use the previous link instead.
        if (!pxLink->m_pxPrevious)
        {
            // The parent's world rotation is the bone's own with its local rotation taken off.
            const s32 iParent = pxSkin ? pxSkin->GetParentBone(iBone) : -1;
            if (bModelSpace)
                m_xRootParentRotation = Kelto_Maths::IdentityQuat;
            else if (iParent >= 0)
                m_xRootParentRotation = xRot * IKChainConjugate(rxPose.GetBone(static_cast<u32>(iBone)).m_xRotation);
            else
                m_xRootParentRotation = m_xAnimationOrientation;
        }
        else
        {
            const f32 fLength = (xPos - pxLink->m_pxPrevious->m_xAnimatedPosition).Magnitude();
            KELTO_ASSERTF(fLength > 0.0001f, "Link too short for IK: Skin = %s, Guid = %d, BoneID = %d",
                          pxSkin ? pxSkin->GetName().GetString() : "Unset", static_cast<int>(rxAnimation.GetEntityGuid()),
                          iBone);
            // A link's length is the distance to the next link, so it is filled in one step late
            // and the last link has 0.
            pxLink->m_pxPrevious->m_fLength = fLength;
            m_fTotalLength += fLength;
        }
        if (!pxLink->m_pxNext)
        {
            pxLink->m_fLength = 0.0f;
            // The height is the negated y of the end in the animation's frame: a local y of -0.1
            // gives 0.1 before clamping.
            const Kelto_Vector_3 xLocal = m_xInverseAnimationOrientation.RotateVector(xPos - m_xAnimationPosition);
            m_fEndHeight = IKChainClamp(-xLocal.y, m_fEndHeightMinimum, m_fEndHeightMaximum);
        }
    }
    // The call stands before the && so that a child is initialised even after an earlier one
    // failed.
    bool bOK = true;
    for (Kelto_Animation_IK_Chain* pxChild = m_pxFirstChildChain; pxChild; pxChild = pxChild->m_pxNextChain)
        bOK = pxChild->Initialise(rxAnimation, rxPose) && bOK;
    return bOK;
}

bool Kelto_Animation_IK_Chain::Solve()
{
    // Forgetting the previous positions keeps PostSolve from smoothing out of an old place when
    // the chain becomes active again. The caller must run Initialise before the next solve to
    // place the links.
    if (!IsActive())
    {
        for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
        {
            pxLink->m_xPosition = IK_NOT_PLACED_POSITION;
            pxLink->m_xPreviousPosition = IK_NOT_PLACED_POSITION;
        }
        return false;
    }
    if (m_uLinkCount < 3)
    {
        KELTO_ASSERT(m_uLinkCount >= 3, "Don't be silly, you can't do IK with less than 3 nodes");
        return false;
    }
    bool bOK = ResetToAnimation();
    // Each step is called before its || so that it runs even when an earlier one changed
    // something. The loop ends after a pass without changes or at the pass limit. With the base
    // ExtraIteration, and neither constraints nor environment collision switched on, that is a
    // single pass.
    bool bChanged = true;
    for (u32 uIteration = 0; uIteration < s_uIKNumItr && bChanged; ++uIteration)
    {
        if (!SolveChain())
            bOK = false;
        bChanged = ExtraIteration();
        bChanged = ResolveEnvironment() || bChanged;
        bChanged = ApplyAngleLimits() || bChanged;
        bChanged = RestoreLinkLengths() || bChanged;
    }
    // The children hang on the last link, so they wait until this chain's passes are done.
    SolveChildChains();
    if (!PostSolve())
        bOK = false;
    RestoreLinkLengths();
    return bOK;
}

[[gnu::flatten]] bool Kelto_Animation_IK_Chain::ApplyToPose(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose, f32 fWeight)
{
    if (!IsActive())
        return false;
    const bool bModelSpace = rxPose.IsPositionDataInWorldspace();
    // The caller's weight scales the chain's own, which already joins the fade and the camera
    // distance.
    const f32 t = GetWeight() * fWeight;
    const u32 uPoseBones = rxPose.GetNumberOfBones();
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        if (pxLink->m_iBoneID < 0 || static_cast<u32>(pxLink->m_iBoneID) >= uPoseBones)
            continue;
        Kelto_Hierarchy_Tween_Bone& rxBone = rxPose.GetBone(static_cast<u32>(pxLink->m_iBoneID));
        // Kept from before the overwrite: both the blend and the second bone's turn start from it.
        const Kelto_Quat o = rxBone.m_xRotation;
        Kelto_Quat xGoal = pxLink->m_xRotation;
        if (!bModelSpace)
        {
            const Kelto_Quat& P = pxLink->m_pxPrevious ? pxLink->m_pxPrevious->m_xRotation : m_xRootParentRotation;
            // Takes the parent's solved rotation off the world rotation, leaving the local one
            // that this kind of pose stores.
            xGoal = IKChainConjugate(P) * pxLink->m_xRotation;
        }
        Kelto_Quat xNew = xGoal;
        // A partial weight turns from the animated rotation part of the way to the goal. From 1
        // on, the goal is written as it is.
        if (t < 1.0f)
        {
            xNew = o;
            xNew.SlerpTowards(xGoal, t);
        }
        // Rotations are written back but positions are not; the pose's bone offsets stay as they
        // were.
        rxBone.m_xRotation = xNew;
        const s32 iSecond = pxLink->m_iSecondBoneID;
        if (iSecond >= 0 && static_cast<u32>(iSecond) < uPoseBones)
        {
            Kelto_Hierarchy_Tween_Bone& rxSecond = rxPose.GetBone(static_cast<u32>(iSecond));
            // Gives the second bone the same turn that the first received. If the new rotation
            // equals the old, the factor is the identity and the second bone stays.
            rxSecond.m_xRotation = xNew * IKChainConjugate(o) * rxSecond.m_xRotation;
        }
    }
    bool bOK = true;
    for (Kelto_Animation_IK_Chain* pxChild = m_pxFirstChildChain; pxChild; pxChild = pxChild->m_pxNextChain)
        bOK = pxChild->ApplyToPose(rxAnimation, rxPose, fWeight) && bOK;
    return bOK;
}

bool Kelto_Animation_IK_Chain::ResetToAnimation()
{
    // Each solve starts from the animation, so corrections do not pile up from one solve to the
    // next. The previous state stays for PostSolve.
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        pxLink->m_xPosition = pxLink->m_xAnimatedPosition;
        pxLink->m_xRotation = pxLink->m_xAnimatedRotation;
    }
    return true;
}

bool Kelto_Animation_IK_Chain::ExtraIteration()
{
    // True would ask Solve for another pass, up to its limit.
    return false;
}

void Kelto_Animation_IK_Chain::Offset(const Kelto_Vector_3& xTranslation, const Kelto_Quat& xRotation,
                                      const Kelto_Vector_3& xPivot)
{
    // For a turn this small the links are moved and not rotated, and the pivot plays no part.
    if (xRotation.ApproximatelyEquals(Kelto_Maths::IdentityQuat, 0.01f))
    {
        m_xAnimationPosition += xTranslation;
        for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
        {
            pxLink->m_xPosition += xTranslation;
            pxLink->m_xAnimatedPosition += xTranslation;
        }
    }
    else
    {
        m_xRootParentRotation = xRotation * m_xRootParentRotation;
        // Translation comes first, then the turn about the pivot. With a translation of (0, 1, 0),
        // a pivot of (1, 1, 0) and a half turn about z, a point at (2, 0, 0) goes to (2, 1, 0) and
        // ends at (0, 1, 0).
        m_xAnimationPosition = xPivot + xRotation.RotateVector(m_xAnimationPosition + xTranslation - xPivot);
        for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
        {
            pxLink->m_xPosition = xPivot + xRotation.RotateVector(pxLink->m_xPosition + xTranslation - xPivot);
            pxLink->m_xAnimatedPosition =
                xPivot + xRotation.RotateVector(pxLink->m_xAnimatedPosition + xTranslation - xPivot);
            pxLink->m_xRotation = xRotation * pxLink->m_xRotation;
            pxLink->m_xAnimatedRotation = xRotation * pxLink->m_xAnimatedRotation;
        }
    }
    // A target computed earlier in this frame belonged to the old place. Clearing the stamp makes
    // the next UpdateTarget compute it again, as long as the frame count is not 0.
    m_uTargetFrame = 0;
    for (Kelto_Animation_IK_Chain* pxChild = m_pxFirstChildChain; pxChild; pxChild = pxChild->m_pxNextChain)
        pxChild->Offset(xTranslation, xRotation, xPivot);
}

bool Kelto_Animation_IK_Chain::SolveChildChains()
{
    if (!m_pxFirstChildChain || !m_pxLastLink)
        return true;
    // How far this chain's solve carried its last link from the animated place, and how it turned
    // it. Offset moves before it turns, so with the solved position as pivot a child point on the
    // animated end lands on the solved end.
    const Kelto_Vector_3 t = m_pxLastLink->m_xPosition - m_pxLastLink->m_xAnimatedPosition;
    const Kelto_Quat q = m_pxLastLink->m_xRotation * IKChainConjugate(m_pxLastLink->m_xAnimatedRotation);
    bool bOK = true;
    for (Kelto_Animation_IK_Chain* pxChild = m_pxFirstChildChain; pxChild; pxChild = pxChild->m_pxNextChain)
    {
        pxChild->Offset(t, q, m_pxLastLink->m_xPosition);
        bOK = pxChild->Solve() && bOK;
    }
    return bOK;
}

void Kelto_Animation_IK_Chain::AddChildChain(Kelto_Animation_IK_Chain* pxChain)
{
    if (!pxChain)
        return;
    // Walking the addresses of the pointers lets the same assignment serve an empty list and the
    // tail of a full one, and children are solved in the order they were added.
    Kelto_Animation_IK_Chain** ppxEnd = &m_pxFirstChildChain;
    for (; *ppxEnd; ppxEnd = &(*ppxEnd)->m_pxNextChain)
    {
        if (*ppxEnd == pxChain)
        {
            KELTO_ASSERT(false, "Chain already added");
            return;
        }
    }
    *ppxEnd = pxChain;
    // The list pointer lives in the child itself, so a chain can have one parent at a time. Remove
    // it from its old parent before adding it here.
    pxChain->m_pxNextChain = nullptr;
}

void Kelto_Animation_IK_Chain::RemoveChildChain(Kelto_Animation_IK_Chain* pxChain)
{
    for (Kelto_Animation_IK_Chain** ppx = &m_pxFirstChildChain; *ppx; ppx = &(*ppx)->m_pxNextChain)
    {
        if (*ppx == pxChain)
        {
            *ppx = pxChain->m_pxNextChain;
            // The chain is unlinked and otherwise left alone: its links and its own children stay.
            pxChain->m_pxNextChain = nullptr;
            return;
        }
    }
    // Set to null so that the assert below fires.
    pxChain = nullptr;
    KELTO_ASSERT(pxChain, "Chain not found in list");
}

// ---------------------------------------------------------------------------
// Solving steps

void Kelto_Animation_IK_Chain::CalculateBendAxes(const Kelto_Hierarchy_RestPose* pxRestPose)
{
    if (pxRestPose == NULL)
    {
        KELTO_ASSERT(pxRestPose != NULL, "No rest pose");
        return;
    }
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        if (!pxLink->m_pxNext)
        {
            pxLink->m_xRestDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
            pxLink->m_xBendAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
            continue;
        }
        // The next bone's rest position is its offset in this bone's frame, so its direction is
        // the way this bone points. The array is indexed by bone ID, which must be filled in
        // before this runs.
        const Kelto_Hierarchy_RestPose& rxNext = pxRestPose[pxLink->m_pxNext->m_iBoneID];
        Kelto_Vector_3 xDirection(rxNext.m_afPosition[0], rxNext.m_afPosition[1], rxNext.m_afPosition[2]);
        if (xDirection.MagnitudeSquared() > IK_TINY_LENGTH * IK_TINY_LENGTH)
            xDirection.Normalise();
        else
            xDirection = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        pxLink->m_xRestDirection = xDirection;
        pxLink->m_xBendAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        // The first link has no previous direction to bend from and keeps the y axis.
        if (!pxLink->m_pxPrevious)
            continue;
        const Kelto_Hierarchy_RestPose& rxThis = pxRestPose[pxLink->m_iBoneID];
        const Kelto_Quat xRest(rxThis.m_afRotation[0], rxThis.m_afRotation[1], rxThis.m_afRotation[2],
                               rxThis.m_afRotation[3]);
        // Brings this bone's direction into the previous link's frame, where the two can be
        // compared.
        const Kelto_Vector_3 a = xRest.RotateVector(xDirection);
        // The axis of the turn between the two directions is the bend axis: (1, 0, 0) before and
        // (0, 1, 0) here give (0, 0, 1). The previous link's direction was set earlier in this
        // loop.
        const Kelto_Quat q = IKChainFromAToB(pxLink->m_pxPrevious->m_xRestDirection, a);
        Kelto_Vector_3 xAxis;
        const f32 fAngle = q.ToRotation(xAxis);
        xAxis.Normalise();
        // Flipping the axis makes the angle count as positive about it. Within 0.001 of zero the
        // bones are in line and the axis would be arbitrary, so the y axis is used.
        if (fAngle < -0.001f)
        {
            xAxis = -xAxis;
        }
        else if (fAngle < 0.001f)
        {
            KELTO_ASSERTF(false,
                          "This bone (ID: %d) is not bent enough relative to the parent bone to calculate the bend axis.",
                          pxLink->m_iBoneID);
            xAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        }
        pxLink->m_xBendAxis = xAxis;
    }
}

[[gnu::flatten]] bool Kelto_Animation_IK_Chain::SolveChain()
{
    if (m_uLinkCount != 3)
    {
        KELTO_ASSERT(m_uLinkCount == 3, "Default IK implementation of SolveChain only works for 3 bones!");
        return false;
    }
    // Root, middle and end of the two-bone limb. The lengths of the first two and the distance to
    // the target form a triangle, which fixes both bends.
    Kelto_Animation_IK_Link& R = *m_pxFirstLink;
    Kelto_Animation_IK_Link& M = *R.m_pxNext;
    Kelto_Animation_IK_Link& E = *M.m_pxNext;
    bool bOK = true;
    Kelto_Vector_3 t;
    Kelto_Quat q;
    // Without a valid target the last stored one is still solved for while the chain is told to
    // fade out, and the result reports the failure.
    if (!UpdateTarget(&t, &q, false))
    {
        bOK = false;
        LerpOut(false);
        t = m_xTargetPosition;
        q = m_xTargetRotation;
    }
    // An end already on the target needs no new bend; its rotation is still set at the bottom.
    if (!(t - E.m_xPosition).IsWithinDistanceSquared(Kelto_Maths::ZeroVector3, 1.0e-10f))
    {
        // The move limit: a target at the animated end has no direction to be limited along.
        const Kelto_Vector_3 v = t - E.m_xAnimatedPosition;
        const f32 fMove = v.Magnitude();
        // The limit counts from the animated end: with a limit of 0.5, a target 0.8 away is drawn
        // back along the same line to 0.5.
        if (fMove > IK_TINY_LENGTH)
            t = E.m_xAnimatedPosition + v * (IKChainClamp(fMove, -m_fMoveLimit, m_fMoveLimit) / fMove);
        const Kelto_Vector_3 xToTarget = t - R.m_xPosition;
        f32 d = xToTarget.Magnitude();
        if (d == 0.0f)
            return false;
        const Kelto_Vector_3 u = xToTarget / d;
        const f32 a = R.m_fLength;
        const f32 b = M.m_fLength;
        // The margin holds the limb short of fully straight. Two bones of 0.5 with a margin of
        // 0.05 reach 0.95, unless the animated end is already farther out, in which case that
        // distance is allowed. A longer distance is cut to this, while the direction to the target
        // stays.
        const f32 fReach = a + b - m_fReachMargin;
        const f32 m = Kelto_Maths::Max(fReach * fReach, (E.m_xAnimatedPosition - R.m_xPosition).MagnitudeSquared());
        if (d * d > m)
        {
            bOK = false;
            d = Kelto_Maths::Sqrt(m);
        }
        Kelto_Vector_3 n;
        // A hint fixes the bend direction in the animation's frame. Without one, the current pose
        // decides.
        if (m_xBendHint.MagnitudeSquared() != 0.0f)
        {
            n = m_xAnimationOrientation.RotateVector(m_xBendHint);
        }
        else
        {
            // What is left of the direction to the middle link after removing its part along the
            // line to the end is the side on which the limb is bent.
            const Kelto_Vector_3 e = IKChainUnit(E.m_xPosition - R.m_xPosition);
            const Kelto_Vector_3 w = IKChainUnit(M.m_xPosition - R.m_xPosition);
            n = w - e * e.Dot(w);
            const f32 fBend = n.Magnitude();
            if (fBend > IK_TINY_LENGTH)
                n = n / fBend;
            else
                // A straight chain shows no bend to follow: the middle link's bend axis, in the
                // animation's frame, stands in for it.
                n = m_xAnimationOrientation.RotateVector(M.m_xBendAxis);
            // Turns the bend side along with the line from the old end to the target, so the
            // middle keeps to its side as the limb swings. With the lines opposed there is no axis
            // to turn about, and the side is reversed.
            const Kelto_Vector_3 xCross = e ^ u;
            const f32 fCross = xCross.Magnitude();
            if (fCross > 0.0f)
                n = IKChainFromCosine(u.Dot(e), 1.0f, xCross / fCross).RotateVector(n);
            else if (u.Dot(e) < 0.0f)
                n = -n;
        }
        // Swings the root's rest direction onto the line to the target; how the limb lies around
        // that line is still open.
        Kelto_Quat s = IKChainFromAToB(R.m_xRestDirection, u);
        // Law of cosines for the angle between the first bone and the target line. With both bones
        // and the distance at 1, the cosine is 0.5, an angle of 60 degrees. The root tilts off the
        // line by it with a negative sign, and the middle bends back with a positive one.
        const f32 fCosB = (a > 0.0f && d > 0.0f) ? (a * a + d * d - b * b) / (2.0f * a * d) : 1.0f;
        const Kelto_Quat k = IKChainFromCosine(fCosB, -1.0f, M.m_xBendAxis);
        // The side on which the bend would fall after the swing alone, and the wanted side made
        // square to the target line. The twist turns the first into the second.
        const Kelto_Vector_3 c = s.RotateVector(R.m_xRestDirection ^ M.m_xBendAxis);
        const Kelto_Vector_3 g = IKChainUnit(n - u * u.Dot(n));
        // The twist by the angle of the turn from c to g, about the root's rest direction: that
        // turn's w is the half angle's cosine and its axis length the sine.
        const Kelto_Quat xTurn = IKChainFromAToB(c, g);
        const Kelto_Vector_3 xTurnAxis(xTurn.x, xTurn.y, xTurn.z);
        Kelto_Quat xTwist = Kelto_Maths::IdentityQuat;
        if (!xTurnAxis.IsWithinDistanceSquared(Kelto_Maths::ZeroVector3, 1.0e-6f))
        {
            // The turn's axis lies along the target line or against it, and the sign carries this
            // over to the rest direction.
            const f32 fHalfSin = (xTurnAxis.Dot(u) < 0.0f ? -1.0f : 1.0f) * xTurnAxis.Magnitude();
            xTwist = Kelto_Quat(R.m_xRestDirection.x * fHalfSin, R.m_xRestDirection.y * fHalfSin,
                                R.m_xRestDirection.z * fHalfSin, xTurn.w);
        }
        // Read from the right: tilt in the bend plane, twist that plane about the rest direction,
        // then swing the whole onto the target line. Another order would twist about the wrong
        // line.
        s = s * xTwist * k;
        // The root goes first, since its turn carries the middle to its new place, about which the
        // middle then turns.
        R.SetRotation(s, true);
        // The negated cosine measures the bend away from straight, not the angle inside the
        // triangle. Both bones and the distance at 1 give -0.5, a bend of 120 degrees; a distance
        // of 2 gives 1, no bend.
        const f32 fCosC = (a > 0.0f && b > 0.0f) ? -(b * b + a * a - d * d) / (2.0f * b * a) : 1.0f;
        // The last factor lines the middle's rest direction up with the root's, so the bend is
        // counted from a straight limb.
        M.SetRotation(s * IKChainFromCosine(fCosC, 1.0f, M.m_xBendAxis) *
                          IKChainFromAToB(M.m_xRestDirection, R.m_xRestDirection),
                      true);
    }
    // The target rotation is applied on top of the animated one, so an identity leaves the end
    // oriented as in the animation.
    E.SetRotation(q * E.m_xAnimatedRotation, true);
    return bOK;
}

bool Kelto_Animation_IK_Chain::RestoreLinkLengths()
{
    if (!(m_uFlags & FLAG_CONSTRAINTS))
        return false;
    bool bMoved = false;
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink && pxLink->m_pxNext; pxLink = pxLink->m_pxNext)
    {
        const Kelto_Vector_3 v = pxLink->m_pxNext->m_xPosition - pxLink->m_xPosition;
        const f32 fMag = v.Magnitude();
        // The division by the distance below needs two separate places, so a coinciding pair is
        // reported and passed over.
        if (!(fMag > 0.0001f))
        {
            KELTO_ASSERT(fMag > 0.0001f, "IK chain has nodes with same position");
            continue;
        }
        if (Kelto_Maths::Abs(fMag - pxLink->m_fLength) > 0.0001f)
        {
            pxLink->m_pxNext->SetPosition(pxLink->m_xPosition + v * (pxLink->m_fLength / fMag), true);
            bMoved = true;
        }
    }
    return bMoved;
}

bool Kelto_Animation_IK_Chain::ApplyAngleLimits()
{
    if (!(m_uFlags & FLAG_CONSTRAINTS))
        return false;
    // The last link is left out. The others are checked in turn even after one was clamped, and
    // each sees what the clamps before it did to its rotation.
    bool bClamped = false;
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink && pxLink->m_pxNext; pxLink = pxLink->m_pxNext)
        bClamped = pxLink->ApplyAngleLimits() || bClamped;
    return bClamped;
}

bool Kelto_Animation_IK_Chain::ResolveEnvironment()
{
    if (!(m_uFlags & FLAG_ENVIRONMENT_COLLISION) || !m_pxFirstLink)
        return false;
    Kelto_Bounding_Box xBox;
    xBox.SetEmpty();
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
        xBox.Enclose(pxLink->m_xPosition);
    // The box of the link centres is widened by the collision radius on each side, since a link
    // collides as a sphere around its position.
    const Kelto_Vector_3 xGrow(m_fCollisionRadius, m_fCollisionRadius, m_fCollisionRadius);
    xBox.Enclose(Kelto_Vector_3(xBox.MinX, xBox.MinY, xBox.MinZ) - xGrow);
    xBox.Enclose(Kelto_Vector_3(xBox.MaxX, xBox.MaxY, xBox.MaxZ) + xGrow);
    Kelto_Physics_EnvironmentCacheFeatures xOwnFeatures(m_xEnvironmentCache);
    // Features handed to the chain take precedence over those from its own cache.
    Kelto_Physics_EnvironmentFeatures& rxFeatures = m_pxEnvironmentFeatures ? *m_pxEnvironmentFeatures : xOwnFeatures;
    rxFeatures.Update(xBox, IK_ENVIRONMENT_MARGIN, IK_ENVIRONMENT_EXCLUSION_MASK,
                      Kelto_Physics_EnvironmentFeatures::OPTION_FACES_ONLY);
    bool bChanged = false;
    for (const void* pEntry = rxFeatures.GetFirst(); pEntry; pEntry = rxFeatures.GetNextFace(pEntry))
    {
        const u32 uFace = rxFeatures.GetFaceID(pEntry);
        Kelto_AVector3 axCorners[4];
        rxFeatures.GetFaceVertices(uFace, axCorners);
        const u16 uFlags = rxFeatures.GetFaceFlags(uFace);
        const bool bDoubleSided = (uFlags & 1) != 0;
        const Kelto_Vector_3 A(axCorners[0].x, axCorners[0].y, axCorners[0].z);
        const Kelto_Vector_3 B(axCorners[1].x, axCorners[1].y, axCorners[1].z);
        const Kelto_Vector_3 C(axCorners[2].x, axCorners[2].y, axCorners[2].z);
        const Kelto_Vector_3 xWinding = (B - A) ^ (C - A);
        // A triangle without area has no normal to push along.
        if (xWinding.MagnitudeSquared() <= 0.0f)
            continue;
        Kelto_Vector_3 n = IKChainUnit(xWinding);
        // A double-sided face has no outer side of its own, so the side on which the chain's root
        // lies is taken as outside.
        if (bDoubleSided && n.Dot(m_pxFirstLink->m_xPosition - A) < 0.0f)
            n = -n;
        // The root stays out of the test: it is the point from which the chain hangs.
        for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink->m_pxNext; pxLink; pxLink = pxLink->m_pxNext)
        {
            // The deepest point of the link's sphere, seen along the normal. If it is not behind
            // the face's plane, the link is clear of it.
            const Kelto_Vector_3 s = pxLink->m_xPosition - n * m_fCollisionRadius;
            if (!((A - s).Dot(n) > 0.0f))
                continue;
            bool bFrontFacing = false;
            f32 h = 0.0f;
            if (!Kelto_Physics_Placement::RayIntersectsTriangle(Kelto_AVector3(s), Kelto_AVector3(n), axCorners[0],
                                                                axCorners[1], axCorners[2], bFrontFacing, h))
                continue;
            // The ray runs outwards from behind the face, and its length is how far the link must
            // go. With a radius of 0.05 and a link 0.02 above the plane, the point is 0.03 below
            // and the request is for 0.05 above. SetPosition meets it by swinging, so the link may
            // end up a little off.
            if (!bFrontFacing || bDoubleSided)
            {
                pxLink->SetPosition(pxLink->m_xPosition + n * h, true);
                bChanged = true;
            }
        }
    }
    return bChanged;
}

bool Kelto_Animation_IK_Chain::PostSolve()
{
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink ? m_pxFirstLink->m_pxNext : nullptr; pxLink;
         pxLink = pxLink->m_pxNext)
    {
        // No previous solve to smooth from, so a chain that has just become active takes its
        // solved place at once.
        if (!(pxLink->m_xPreviousPosition.x < 1.0e20f))
            continue;
        if (!(m_uFlags & FLAG_NO_POSITION_SMOOTHING))
        {
            const f32 fStep = Kelto_Animation_IK_Clock::GetGameFrameTime() * m_fPositionSmoothingSpeed;
            // Where the link would be had it simply followed the animation since the last solve.
            // Measuring from there limits how fast the correction changes and lets the animation's
            // own motion through.
            const Kelto_Vector_3 xExpected =
                pxLink->m_xPreviousPosition + (pxLink->m_xAnimatedPosition - pxLink->m_xPreviousAnimatedPosition);
            const Kelto_Vector_3 xAway = pxLink->m_xPosition - xExpected;
            const f32 fAway = xAway.Magnitude();
            // With a speed of 2 and a frame time of 0.02 the step is 0.04, so a link 0.1 from its
            // expected place is aimed at a point 0.04 from it.
            if (fAway > fStep)
                pxLink->SetPosition(xExpected + xAway * (fStep / fAway), true);
        }
        if (!pxLink->m_pxNext && !(m_uFlags & FLAG_NO_ANGLE_SMOOTHING))
        {
            const f32 fStep = Kelto_Animation_IK_Clock::GetGameFrameTime() * m_fAngleSmoothingSpeed;
            // The same idea for the end link's rotation: the previous one, turned as the animation
            // turned since.
            const Kelto_Quat xExpected = pxLink->m_xAnimatedRotation *
                                         IKChainConjugate(pxLink->m_xPreviousAnimatedRotation) *
                                         pxLink->m_xPreviousRotation;
            Kelto_Vector_3 xAxis;
            f32 fAngle = (pxLink->m_xRotation * IKChainConjugate(xExpected)).ToRotation(xAxis);
            // A negative angle is the same turn about the opposite axis; the comparison with the
            // step needs it positive.
            if (fAngle < 0.0f)
            {
                fAngle = -fAngle;
                xAxis = -xAxis;
            }
            if (fAngle > fStep)
                pxLink->SetRotation(IKChainFromRotation(fStep, xAxis) * xExpected, true);
        }
    }
    // Saved in a loop of its own, because smoothing one link turns the link before it and moves
    // those after it. Saving earlier would keep states that were still changing.
    for (Kelto_Animation_IK_Link* pxLink = m_pxFirstLink; pxLink; pxLink = pxLink->m_pxNext)
    {
        pxLink->m_xPreviousPosition = pxLink->m_xPosition;
        pxLink->m_xPreviousAnimatedPosition = pxLink->m_xAnimatedPosition;
        pxLink->m_xPreviousRotation = pxLink->m_xRotation;
        pxLink->m_xPreviousAnimatedRotation = pxLink->m_xAnimatedRotation;
    }
    return true;
}
