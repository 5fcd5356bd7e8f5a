/*
 * Keeps ribbon trails as rings of points, oldest first, and turns them into strips for drawing.
 * The last element is a moving head that AddPoint rewrites, while earlier ones are pinned at steps
 * of distance or time. The release timer holds how far the head has gone beyond the last pinned
 * point, as a fraction of a step, and BuildStrip uses it to move the strip smoothly between pins.
 * Drift and noise are added when points are read out, so stored positions stay undisplaced. A
 * source owns a pool of trails with the active ones in front; its Update feeds, ages and retires
 * them.
 */
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particlemotion.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_renderqueue.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
const Kelto_Vector_3 xZERO(0.0f, 0.0f, 0.0f);

// Template floats decide capacities, so a damaged or careless one must not ask for an
// unbounded ring; each template is reported once.
u32 HoldCapacity(const Kelto_PFX_Trail_Template& rxTemplate, float fWanted)
{
    u32 uCapacity = 0;
    // The range is tested before the cast because converting a float that does not fit a u32 is
    // undefined. NaN fails both comparisons here and the one below, so it ends at MIN_CAPACITY,
    // while infinity ends at MAX_CAPACITY.
    if (fWanted >= (float)Kelto_PFX_Trail::MIN_CAPACITY && fWanted <= (float)Kelto_PFX_Trail::MAX_CAPACITY)
        return (u32)fWanted;
    uCapacity = fWanted > (float)Kelto_PFX_Trail::MAX_CAPACITY ? Kelto_PFX_Trail::MAX_CAPACITY : Kelto_PFX_Trail::MIN_CAPACITY;
    // The exchange lets just one caller see the old false, even if several threads build trails of
    // the template at once. Relaxed order is enough, since the flag publishes no other data.
    const bool bReport = !rxTemplate.m_bCapacityReported.exchange(true, std::memory_order_relaxed);
    KELTO_ASSERTF(!bReport, "Trail template '%s' asks for %g elements; held to %u",
                  rxTemplate.m_xName.GetString() ? rxTemplate.m_xName.GetString() : "", (double)fWanted, uCapacity);
    return uCapacity;
}

// The largest baked sample of a graph. It starts from the first sample and not from zero, so an
// all-negative graph gives a negative result; ComputeBounds tests for that before it grows a box.
float SampledMax(const Kelto_Graph<float>& rxGraph)
{
    const u32 uCount = rxGraph.GetNumberOfDiscreteSamples();
    const float* pfSamples = rxGraph.GetDiscreteSamples();
    // A graph never read from data has no samples and adds nothing.
    if (!uCount || !pfSamples)
        return 0.0f;
    float fMax = pfSamples[0];
    for (u32 u = 1; u < uCount; ++u)
        if (pfSamples[u] > fMax)
            fMax = pfSamples[u];
    return fMax;
}

// Unit direction of the path by a difference across 0.01 either side of the distance. At the start
// the lower sample is held to 0, so the difference becomes one-sided. If both samples coincide the
// result is +Z, so the caller never builds a basis from a zero vector.
Kelto_Vector_3 PathTangent(const Kelto_Spline& rxSpline, float fDistance)
{
    const float fLength = rxSpline.GetTotalLength();
    const float fStep = 0.01f;
    float fA = fDistance - fStep;
    float fB = fDistance + fStep;
    if (fA < 0.0f)
        fA = 0.0f;
    if (fB > fLength)
        fB = fLength;
    Kelto_Vector_3 xTangent = Kelto_PFX_ParticleMotion::GetPathPosition(rxSpline, fB) -
                              Kelto_PFX_ParticleMotion::GetPathPosition(rxSpline, fA);
    if (xTangent.MagnitudeSquared() > 0.0f)
        xTangent.Normalise();
    else
        xTangent = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    return xTangent;
}

Kelto_Vector_3 ShapeOffset(const Kelto_PFX_Trail_Template& rxTemplate, float fDistance, const Kelto_Matrix_3x3& xBasis)
{
    const float fRepeat = fDistance * rxTemplate.m_fShapeRepeat;
    const float fU = fRepeat - std::floor(fRepeat);
    return rxTemplate.m_xShapeOffsetGraph.EvaluateDiscreteSamples(fU) * xBasis;
}
} // namespace

// Without a template nothing is reserved; the ring's capacity stays 0, and PushElement and
// AddPoint then do nothing.
Kelto_PFX_Trail::Kelto_PFX_Trail(const Kelto_PFX_Trail_Template* pxTemplate)
    : m_fAge(0.0f), m_fReleaseTimer(0.0f), m_fAlpha(1.0f), m_pxTemplate(pxTemplate), m_uPlatformRenderData(0),
      m_bCurveSmooth(false)
{
    if (m_pxTemplate)
        m_xElements.Reserve(GetCapacityFor(*m_pxTemplate));
}

// Elements needed to cover the whole trail, plus one for the moving head. A length of 10 with
// segments of 3 gives ceil(3.33) + 1 = 5; 20 elements a second living 0.5 seconds give 11.
u32 Kelto_PFX_Trail::GetCapacityFor(const Kelto_PFX_Trail_Template& rxTemplate)
{
    float fWanted = 0.0f;
    if (rxTemplate.m_uFlags & FLAG_DISTANCE_BASED)
        fWanted = rxTemplate.m_fSegmentLength > 0.0f ? std::ceil(rxTemplate.m_fLength / rxTemplate.m_fSegmentLength) + 1.0f : 0.0f;
    else
        fWanted = std::ceil(rxTemplate.m_fElementsPerSecond * rxTemplate.m_fElementLifetime) + 1.0f;
    // Only NaN differs from itself, for example from zero times infinity in the template's values.
    // It becomes 0 and is then held to the minimum.
    if (!(fWanted == fWanted))
        fWanted = 0.0f;
    return HoldCapacity(rxTemplate, fWanted);
}

// Replaces the ring by an empty one of another size, since a spline or ray can need a different
// count than the template's own length. All elements are lost, so the caller has to push new ones.
void Kelto_PFX_Trail::Recreate(u32 uCapacity)
{
    m_xElements.Destroy();
    m_xElements.Reserve(uCapacity);
}

// The head, or null for an empty trail. The pointer leads into the ring, so a later push or
// Recreate can change what it refers to.
const Kelto_PFX_TrailElement* Kelto_PFX_Trail::GetNewestElement() const
{
    return m_xElements.IsEmpty() ? nullptr : &m_xElements[m_xElements.GetSize() - 1];
}

// Starts the trail again with a single element. The ring keeps the capacity it has, which may come
// from an earlier spline or ray build, and the alpha is left as it was.
void Kelto_PFX_Trail::Reset(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xSide)
{
    m_fAge = 0.0f;
    m_fReleaseTimer = 0.0f;
    m_xElements.Clear();
    PushElement(xPosition, xSide);
}

void Kelto_PFX_Trail::PushElement(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xSide)
{
    // A ring that was never reserved has no slot to overwrite.
    if (m_xElements.GetCapacity() == 0)
        return;
    m_xElements.PushBackOverwrite(Kelto_PFX_TrailElement{xPosition, xSide});
}

void Kelto_PFX_Trail::Translate(const Kelto_Vector_3& xOffset)
{
    for (u32 u = 0; u < m_xElements.GetSize(); ++u)
        m_xElements[u].m_xPosition += xOffset;
}

// Age is a fraction of the template's lifetime: a frame of 0.05 seconds with a lifetime of 2 adds
// 0.025. A lifetime of zero or less leaves the age unchanged.
void Kelto_PFX_Trail::UpdateAge(bool bRun)
{
    if (bRun && m_pxTemplate && m_pxTemplate->m_fLifetime > 0.0f)
        m_fAge += Kelto_Timers::GetGameFrameTime() / m_pxTemplate->m_fLifetime;
}

// Point on the curve that AddPoint set up: 0 is the new head position and 1 the last pinned
// element. The straight form reads only entries 2 and 3, because AddPoint does not refresh 0 and 1
// unless the trail is smooth.
Kelto_Vector_3 Kelto_PFX_Trail::CurvePoint(float fX) const
{
    if (!m_bCurveSmooth)
        return m_axCurve[3] + m_axCurve[2] * fX;
    return ((m_axCurve[0] * fX + m_axCurve[1]) * fX + m_axCurve[2]) * fX + m_axCurve[3];
}

// Pins a point between the last pinned element and the head. The pinned value replaces the head's
// slot, and a copy is pushed as the new head, which drops the oldest element when the ring is
// full. The copy is only a placeholder until AddPoint writes the real position at its end, so this
// must not be called without that last step.
void Kelto_PFX_Trail::InsertPoint(float fX, const Kelto_Vector_3& xSide, const Kelto_PFX_TrailElement& rxPrevious)
{
    Kelto_PFX_TrailElement xPinned;
    xPinned.m_xPosition = CurvePoint(fX);
    xPinned.m_xSide = xZERO;
    if (!(m_pxTemplate->m_uFlags & FLAG_CAMERA_FACING))
    {
        // fX runs from the new position back to the previous element, so the new side has full
        // weight at 0. Blending shortens the vector, hence the normalise below.
        xPinned.m_xSide = xSide * (1.0f - fX) + rxPrevious.m_xSide * fX;
        // Without an orientation both sides are zero and stay so.
        if (xPinned.m_xSide.MagnitudeSquared() > 0.0f)
            xPinned.m_xSide.Normalise();
    }
    m_xElements[m_xElements.GetSize() - 1] = xPinned;
    m_xElements.PushBackOverwrite(xPinned);
}

void Kelto_PFX_Trail::AddPoint(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation)
{
    if (!m_pxTemplate || m_xElements.GetCapacity() == 0)
        return;
    const u32 uFlags = m_pxTemplate->m_uFlags;
    const float fSegment = m_pxTemplate->m_fSegmentLength;
    const u32 uCount = m_xElements.GetSize();
    Kelto_Vector_3 xSide = xZERO;
    if (!(uFlags & FLAG_CAMERA_FACING) && pxOrientation)
        xSide = pxOrientation->GetColumn1();

    // With fewer than two elements there is no pinned point behind a head yet, so the position is
    // simply appended: the first becomes the anchor, the second the head.
    if (uCount <= 1)
    {
        if (uCount == 1)
        {
            if (uFlags & FLAG_DISTANCE_BASED)
            {
                const Kelto_Vector_3 xGap = m_xElements[0].m_xPosition - xPosition;
                // A source that has not moved gets no second element, because a head on top of the
                // anchor would give a strip of zero length. The inverted test also catches NaN.
                if (!(xGap.MagnitudeSquared() > 0.0f))
                    return;
                m_fReleaseTimer = fSegment > 0.0f ? xGap.Magnitude() / fSegment : 0.0f;
            }
            else
                m_fReleaseTimer += Kelto_Timers::GetGameFrameTime() * m_pxTemplate->m_fElementsPerSecond;
        }
        PushElement(xPosition, xSide);
        return;
    }

    // Taken by value: InsertPoint rewrites and pushes into the ring, so a reference could end up
    // on another element while the loops below still need this one.
    const Kelto_PFX_TrailElement xPrevious = m_xElements[uCount - 2];
    const Kelto_Vector_3 xChord = xPrevious.m_xPosition - xPosition;
    m_bCurveSmooth = (uFlags & FLAG_SMOOTH) != 0;
    m_axCurve[2] = xChord;
    m_axCurve[3] = xPosition;
    if (m_bCurveSmooth)
    {
        // Tangent at the last pinned point, aimed at the element before it so that the new piece
        // joins the old one without a kink. It is scaled to the chord's length to suit the curve's
        // 0 to 1 parameter, and stays zero while there are only two elements.
        Kelto_Vector_3 xEndTangent = xZERO;
        if (uCount > 2)
        {
            xEndTangent = m_xElements[uCount - 3].m_xPosition - xPrevious.m_xPosition;
            if (xEndTangent.MagnitudeSquared() > 0.0f)
            {
                xEndTangent.Normalise();
                xEndTangent *= xChord.Magnitude();
            }
        }
        // Cubic Hermite coefficients from the new position to the previous element, with the chord
        // as start tangent. At 1 the four entries add up to the previous position, so the curve
        // meets the pinned point exactly.
        m_axCurve[0] = xPosition * 2.0f - xPrevious.m_xPosition * 2.0f + xChord + xEndTangent;
        m_axCurve[1] = xPosition * -3.0f + xPrevious.m_xPosition * 3.0f - xChord * 2.0f - xEndTangent;
    }

    if (uFlags & FLAG_DISTANCE_BASED)
    {
        const float fLength = xChord.Magnitude();
        // Walks from the previous element towards the head, one segment at a time. A chord of 2.5
        // with segments of 1 pins at 1.5 / 2.5 = 0.6 and 0.5 / 2.5 = 0.2, and leaves a timer of
        // 0.5. On a smooth trail the steps are even in the curve's parameter, not in its arc
        // length.
        float fLeft = fLength;
        // A segment length of zero or less would pin without end.
        if (fSegment > 0.0f && fLength > fSegment)
            while (fLeft > fSegment)
            {
                fLeft -= fSegment;
                InsertPoint(fLeft / fLength, xSide, xPrevious);
            }
        m_fReleaseTimer = fSegment > 0.0f ? fLeft / fSegment : 0.0f;
    }
    else
    {
        m_fReleaseTimer += Kelto_Timers::GetGameFrameTime() * m_pxTemplate->m_fElementsPerSecond;
        if (m_fReleaseTimer >= 1.0f)
        {
            // Scales the timer so that its full value maps to the previous element. A timer of 2.5
            // pins at 1.5 * 0.4 = 0.6 and 0.5 * 0.4 = 0.2, then carries 0.5 into the next frame. A
            // slow frame therefore spreads its points along the curve instead of stacking them at
            // the head.
            const float fK = 1.0f / m_fReleaseTimer;
            while (m_fReleaseTimer > 1.0f)
            {
                m_fReleaseTimer -= 1.0f;
                InsertPoint(m_fReleaseTimer * fK, xSide, xPrevious);
            }
        }
    }
    // Puts the head at the true position, over either its old value or the placeholder left by
    // InsertPoint. The size is read again because pins may have changed it.
    m_xElements[m_xElements.GetSize() - 1] = Kelto_PFX_TrailElement{xPosition, xSide};
}

// Replaces the points with the caller's, first one as the tail and last one as the head. Positions
// beyond the capacity are dropped from the end, and a null array leaves the trail empty. Age is
// not touched.
void Kelto_PFX_Trail::SetPath(const Kelto_Vector_3* pxPositions, u32 uCount, const Kelto_Vector_3* pxSides)
{
    const u32 uCapacity = m_xElements.GetCapacity();
    KELTO_ASSERT(uCount <= uCapacity, "Too many positions passed to SetPath");
    const u32 uUsed = uCount < uCapacity ? uCount : uCapacity;
    m_xElements.Clear();
    for (u32 u = 0; u < uUsed && pxPositions; ++u)
        PushElement(pxPositions[u], pxSides ? pxSides[u] : xZERO);
    // A full step, so BuildStrip counts the last segment as complete and two points already give a
    // non-zero length.
    m_fReleaseTimer = 1.0f;
}

// Lays the whole path out at once, from the start of the spline as tail to its end as head.
// Without a segment length just the two ends are wanted.
void Kelto_PFX_Trail::BuildFromSpline(const Kelto_Spline* pxSpline)
{
    KELTO_ASSERT(pxSpline, "Missing spline");
    KELTO_ASSERT(m_pxTemplate, "Missing trail template");
    if (!pxSpline || !m_pxTemplate)
        return;
    const float fLength = pxSpline->GetTotalLength();
    const float fSegment = m_pxTemplate->m_fSegmentLength;
    const float fWanted = fSegment > 0.0f ? std::ceil(fLength / fSegment) + 1.0f : 2.0f;
    const u32 uCount = HoldCapacity(*m_pxTemplate, fWanted);
    Recreate(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        const float fDistance = fSegment > 0.0f ? (float)u * fSegment : (u ? fLength : 0.0f);
        Kelto_Vector_3 xPosition = Kelto_PFX_ParticleMotion::GetPathPosition(*pxSpline, fDistance);
        if (m_pxTemplate->m_uFlags & FLAG_SHAPE_OFFSETS)
        {
            // The basis is made for each point, since the shape has to follow the bends of the
            // path.
            Kelto_Matrix_3x3 xBasis;
            Kelto_Matrix_3x3::FromDirection(xBasis, PathTangent(*pxSpline, fDistance));
            xPosition += ShapeOffset(*m_pxTemplate, fDistance, xBasis);
        }
        PushElement(xPosition, xZERO);
    }
    // The timer is 0 when the path is longer than one segment, as the pinned steps alone give
    // BuildStrip a length. A shorter path has to supply the fraction: length 2 with segments of 4
    // gives 0.5.
    m_fReleaseTimer = fSegment > 0.0f ? (fLength > fSegment ? 0.0f : fLength / fSegment) : 1.0f;
}

// Lays points along a straight line. The distance is multiplied by xDirection as given, so that
// has to be a unit vector for fLength to hold; SetRay normalises it first.
void Kelto_PFX_Trail::BuildFromRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float fLength)
{
    KELTO_ASSERT(m_pxTemplate, "Missing trail template");
    if (!m_pxTemplate)
        return;
    const float fSegment = m_pxTemplate->m_fSegmentLength;
    const float fWanted = fSegment > 0.0f ? std::ceil(fLength / fSegment) + 1.0f : 2.0f;
    // A NaN count, as from a NaN length, falls back to the two ends of the ray.
    const u32 uCount = HoldCapacity(*m_pxTemplate, fWanted == fWanted ? fWanted : 2.0f);
    Recreate(uCount);
    Kelto_Matrix_3x3 xBasis;
    Kelto_Matrix_3x3::FromDirection(xBasis, xDirection);
    for (u32 u = 0; u < uCount; ++u)
    {
        float fDistance = fSegment > 0.0f ? (float)u * fSegment : (u ? fLength : 0.0f);
        // The last step usually overshoots: length 10 with segments of 3 gives 0, 3, 6, 9 and 12,
        // and the 12 is held to 10 so the ray ends exactly at its length.
        if (fDistance > fLength)
            fDistance = fLength;
        Kelto_Vector_3 xPosition = xOrigin + xDirection * fDistance;
        if (m_pxTemplate->m_uFlags & FLAG_SHAPE_OFFSETS)
            xPosition += ShapeOffset(*m_pxTemplate, (float)u * fSegment, xBasis);
        PushElement(xPosition, xZERO);
    }
    m_fReleaseTimer = fSegment > 0.0f ? (fLength > fSegment ? 0.0f : fLength / fSegment) : 1.0f;
}

// Position as drawn, with drift and noise for graph position fU. The stored element is not
// changed, so the displacement does not build up from frame to frame. Noise is sampled at the
// undrifted position, which keeps the two effects independent.
Kelto_Vector_3 Kelto_PFX_Trail::Displace(const Kelto_Vector_3& xPosition, float fU, float fNoiseTime) const
{
    Kelto_Vector_3 xOut = xPosition;
    if (!m_pxTemplate)
        return xOut;
    if (m_pxTemplate->m_uFlags & FLAG_DRIFT)
        xOut += m_pxTemplate->m_xDriftDirection * m_pxTemplate->m_xDriftGraph.EvaluateDiscreteSamples(fU);
    if (m_pxTemplate->m_uFlags & FLAG_NOISE)
    {
        const Kelto_Vector_3 xAt(xPosition.x * m_pxTemplate->m_fNoiseFrequencyXZ,
                                 xPosition.y * m_pxTemplate->m_fNoiseFrequencyY,
                                 xPosition.z * m_pxTemplate->m_fNoiseFrequencyXZ);
        xOut += Kelto_PFX_ParticleMotion::GetNoiseVector(xAt, fNoiseTime) *
                m_pxTemplate->m_xNoiseAmplitudeGraph.EvaluateDiscreteSamples(fU);
    }
    return xOut;
}

// Asks the callback for room for two vertices per element, then emits each element once per active
// camera in the mask, tail first. Returns 0 without emitting when there are fewer than two
// elements or the allocation gives no handle.
uintptr_t Kelto_PFX_Trail::BuildStrip(u32 uCameraMask, u32 uFacingMode, void* pUser, StripAllocateFunction pfnAllocate,
                                      StripEmitFunction pfnEmit) const
{
    const u32 n = m_xElements.GetSize();
    if (n < 2 || !m_pxTemplate || !pfnAllocate || !pfnEmit)
        return 0;
    const uintptr_t uHandle = pfnAllocate(pUser, 2 * n, uCameraMask);
    if (!uHandle)
        return 0;
    const u32 uFlags = m_pxTemplate->m_uFlags;
    const float r = m_fReleaseTimer;
    // Length in steps: n points make n - 1 segments, of which the newest is only r long. Five
    // elements with r = 0.5 give 3.5.
    const float fSegments = (float)(n - 2) + r;
    KELTO_ASSERT(fSegments > 0.0f, "We should always have a non-zero release timer and/or more than two elements");
    const float a = 1.0f / std::max(1.0e-4f, fSegments);
    const float b = r / (float)(n - 1);
    const u32 uCapacity = m_xElements.GetCapacity();
    // Steps that make up a full strip. A full ring of 5 gives 3, so its element 0 lies at (3 + r)
    // / 3, which passes 1 as soon as the head moves on from a pin.
    const float o = (float)(uCapacity > 3 ? uCapacity - 2 : 1);
    const float fNoiseTime = Kelto_Timers::GetGameTime() * m_pxTemplate->m_fNoiseSpeed;
    const u32 uHead = n - 1;
    auto StripParameter = [&](u32 i) { return i == uHead ? 0.0f : ((float)(n - 2 - i) + r) / o; };
    // The tail slides towards the next element as the head advances past a full ring.
    float fTail = StripParameter(0);
    Kelto_Vector_3 xTail = m_xElements[0].m_xPosition;
    if (fTail > 1.0f)
    {
        // For a full ring the weight works out as r. With capacity 5 and r = 0.25 the tail is at
        // 1.083, so w is 0.25 and the tail is drawn a quarter of the way to element 1. When the
        // next pin drops element 0, the tail has already arrived there and does not jump.
        const float w = std::min((fTail - 1.0f) * o, 1.0f);
        xTail = xTail * (1.0f - w) + m_xElements[1].m_xPosition * w;
        fTail = 1.0f;
    }
    // Where the template's graphs are read for an element: by length, by age or by strip position,
    // with length winning if both flags are set. The head reads 0, except in a two-element trail
    // driven by age alone.
    auto GraphParameter = [&](u32 i) {
        if (i == uHead)
            return (n == 2 && (uFlags & FLAG_GRAPHS_BY_AGE) && !(uFlags & FLAG_GRAPHS_BY_LENGTH)) ? m_fAge : 0.0f;
        if (uFlags & FLAG_GRAPHS_BY_LENGTH)
            return i == 0 ? 1.0f : (float)(n - 2 - i) * a + b;
        if (uFlags & FLAG_GRAPHS_BY_AGE)
            return m_fAge;
        return i == 0 ? fTail : StripParameter(i);
    };
    const bool bCameraFacing = (uFlags & FLAG_CAMERA_FACING) != 0;
    // Held to the supported range, which also keeps the shift of the camera mask below within its
    // bounds.
    const u32 uCameras = (u32)std::max(0, std::min((s32)KELTO_MAX_NO_OF_CAMERAS, Kelto_Camera::GetNumberOfCameras()));
    for (u32 uCamera = 0; uCamera < uCameras; ++uCamera)
    {
        if (!(uCameraMask & (1u << uCamera)) || !Kelto_Camera::IsCameraActive(uCamera))
            continue;
        // In the camera-relative mode the camera's position is added to every point, so the
        // elements then count as offsets from the camera.
        const Kelto_Vector_3 xReference =
            uFacingMode == STRIP_FACING_CAMERA_RELATIVE ? Kelto_Camera::GetCamera(uCamera)->Position() : xZERO;
        auto Drawn = [&](u32 i) {
            return Displace(i == 0 ? xTail : m_xElements[i].m_xPosition, GraphParameter(i), fNoiseTime) + xReference;
        };
        // A sliding window of three points, so each one is displaced once per camera although its
        // neighbours need it too.
        Kelto_Vector_3 xPrevious = Drawn(0);
        Kelto_Vector_3 xCurrent = xPrevious;
        Kelto_Vector_3 xNext = Drawn(1);
        for (u32 i = 0; i < n; ++i)
        {
            Kelto_Vector_3 xSide = m_xElements[i].m_xSide;
            // For camera-facing trails the side passed on is the direction of the strip, from
            // older to newer and not normalised. The ends have one neighbour and use a one-sided
            // difference; at the head xNext is stale and must not be read.
            if (bCameraFacing)
                xSide = i == 0 ? xNext - xCurrent : (i == uHead ? xCurrent - xPrevious : xNext - xPrevious);
            pfnEmit(pUser, xCurrent, xSide, i == 0 ? fTail : StripParameter(i), m_fAge);
            xPrevious = xCurrent;
            xCurrent = xNext;
            if (i + 2 < n)
                xNext = Drawn(i + 2);
        }
    }
    return uHandle;
}

Kelto_PFX_TrailSource::Kelto_PFX_TrailSource(Kelto_PFX_Effect* pxEffect, const Kelto_Vector_3& xPosition,
                                             const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash)
    : Kelto_PFX_Source(pxEffect, uTemplateHash, xPosition, xOrientation), m_ppxTrails(nullptr), m_uNumTrails(0),
      m_uNumActiveTrails(0), m_bSpawningFromParticles(false), m_bPathBuilt(false), m_bPathSet(false),
      m_pxTemplate(nullptr)
{
    KELTO_ASSERT(pxEffect, "No parent effect given for source");
    m_pxTemplate = Kelto_PFX_TrailTemplateStorage::Get().Find(uTemplateHash, true);
    KELTO_ASSERTF(m_pxTemplate, "No template for source '0x%x'", uTemplateHash);
    // A source without a template keeps a null array and no trails, which the other methods have
    // to allow for.
    if (!m_pxTemplate)
        return;
    CreateTrails(1);
    // Set after CreateTrails, which leaves the count of active trails at 0.
    m_uNumActiveTrails = 1;
    m_ppxTrails[0]->Reset(m_xPosition, m_xOrientation.GetColumn1());
}

Kelto_PFX_TrailSource::~Kelto_PFX_TrailSource()
{
    DestroyTrails();
}

void Kelto_PFX_TrailSource::CreateTrails(u32 uCount)
{
    DestroyTrails();
    m_ppxTrails = new Kelto_PFX_Trail*[uCount ? uCount : 1];
    for (u32 u = 0; u < uCount; ++u)
        m_ppxTrails[u] = new Kelto_PFX_Trail(m_pxTemplate);
    m_uNumTrails = uCount;
    m_uNumActiveTrails = 0;
}

void Kelto_PFX_TrailSource::DestroyTrails()
{
    // Runs over the whole pool, not just the active trails, because removed ones stay allocated.
    // The members are cleared so that a second call finds nothing to delete.
    for (u32 u = 0; u < m_uNumTrails; ++u)
        delete m_ppxTrails[u];
    delete[] m_ppxTrails;
    m_ppxTrails = nullptr;
    m_uNumTrails = 0;
    m_uNumActiveTrails = 0;
}

void Kelto_PFX_TrailSource::AddTrail(const Kelto_Vector_3& xPosition)
{
    if (m_uNumActiveTrails >= m_uNumTrails)
    {
        KELTO_ASSERT(false, "Too many trails");
        return;
    }
    // Takes the first idle trail of the pool. Its side is zero, as no orientation is given.
    m_ppxTrails[m_uNumActiveTrails++]->Reset(xPosition, xZERO);
}

// Moves the trail to the first idle slot for reuse and closes the gap, so the others keep their
// order. Removing index 0 from A, B, C leaves B, C active and A idle behind them. Indices above
// the removed one drop by one.
void Kelto_PFX_TrailSource::RemoveTrail(u32 uIndex)
{
    if (uIndex >= m_uNumActiveTrails)
        return;
    Kelto_PFX_Trail* pxRemoved = m_ppxTrails[uIndex];
    for (u32 u = uIndex + 1; u < m_uNumActiveTrails; ++u)
        m_ppxTrails[u - 1] = m_ppxTrails[u];
    m_ppxTrails[--m_uNumActiveTrails] = pxRemoved;
}

void Kelto_PFX_TrailSource::AddTrailPoint(u32 uIndex, const Kelto_Vector_3& xPosition)
{
    Kelto_PFX_Trail* pxTrail = GetTrail(uIndex);
    if (!pxTrail)
    {
        KELTO_ASSERT(false, "Missing trail");
        return;
    }
    // Without an orientation the new point gets a zero side.
    pxTrail->AddPoint(xPosition, nullptr);
    PrepareRenderData(uIndex);
}

void Kelto_PFX_TrailSource::PrepareRenderData(u32 uIndex)
{
    // The platform builds no render data on this server.
    if (Kelto_PFX_Trail* pxTrail = GetTrail(uIndex))
        pxTrail->SetPlatformRenderData(0);
}

void Kelto_PFX_TrailSource::SetPath(const Kelto_Vector_3* pxPositions, u32 uCount, const Kelto_Vector_3* pxSides)
{
    KELTO_ASSERT(!m_bSpawningFromParticles, "Should not use SetPath if spawning from particles");
    if (m_ppxTrails && m_uNumTrails && m_uNumActiveTrails)
    {
        KELTO_ASSERT(m_ppxTrails[0]->GetPlatformRenderData() == 0, "Already calculated trail render data this frame");
        m_ppxTrails[0]->SetPath(pxPositions, uCount, pxSides);
    }
    // Set even when no trail is active. From then on Update adds no points and builds no path, and
    // Restart leaves the flag as it is.
    m_bPathSet = true;
}

void Kelto_PFX_TrailSource::SetRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xVector)
{
    KELTO_ASSERT(!m_bSpawningFromParticles, "Should not use SetRay if spawning from particles");
    if (m_ppxTrails && m_uNumTrails && m_uNumActiveTrails)
    {
        KELTO_ASSERT(m_ppxTrails[0]->GetPlatformRenderData() == 0, "Already calculated trail render data this frame");
        Kelto_Vector_3 xDirection = xVector;
        // The vector's magnitude is the ray's length. A zero vector is not divided, so it gives a
        // ray of length 0.
        const float fLength = xDirection.Magnitude();
        if (fLength > 0.0f)
            xDirection *= 1.0f / fLength;
        m_ppxTrails[0]->BuildFromRay(xOrigin, xDirection, fLength);
    }
    m_bPathSet = true;
}

void Kelto_PFX_TrailSource::SetAlpha(float fAlpha)
{
    for (u32 u = 0; u < m_uNumActiveTrails; ++u)
        m_ppxTrails[u]->SetAlpha(fAlpha);
}

void Kelto_PFX_TrailSource::Update(bool, const Kelto_Spline* pxPath)
{
    if (!m_pxTemplate)
        return;
    const u32 uFlags = m_pxTemplate->m_uFlags;
    // A spline comes first, then the ray flag, then plain following of the source. Spline and ray
    // are laid out once, and m_bPathBuilt then stops both rebuilding and the adding of points
    // until Restart clears it.
    if (!m_bPathBuilt && !m_bSpawningFromParticles && !m_bPathSet)
    {
        KELTO_ASSERT(m_uNumTrails == 1, "Unexpected number of trails");
        if (pxPath && m_uNumTrails)
        {
            m_ppxTrails[0]->BuildFromSpline(pxPath);
            m_bPathBuilt = true;
        }
        else if ((uFlags & Kelto_PFX_Trail::FLAG_RAY) && m_uNumTrails)
        {
            m_ppxTrails[0]->BuildFromRay(m_xPosition, m_xOrientation.GetColumn2(), m_pxTemplate->m_fLength);
            m_bPathBuilt = true;
        }
        else if (m_uNumActiveTrails)
            m_ppxTrails[0]->AddPoint(m_xPosition, &m_xOrientation);
    }
    const bool bStoppedOnly = (uFlags & Kelto_PFX_Trail::FLAG_AGE_WHEN_STOPPED) != 0;
    for (u32 u = 0; u < m_uNumActiveTrails;)
    {
        // With the flag set, trails age only once the effect has left its running state; a source
        // without an effect does not age them at all.
        const bool bRun = !bStoppedOnly || (m_pxEffect && m_pxEffect->GetState() != KELTO_PFX_EFFECT_RUNNING);
        m_ppxTrails[u]->UpdateAge(bRun);
        if (!m_bSpawningFromParticles && m_ppxTrails[u]->IsFinished())
        {
            RemoveTrail(u);
            // The index stays put, because RemoveTrail has moved the next trail into this slot.
            // Trails spawned from particles are not retired here.
            continue;
        }
        if (!m_bSpawningFromParticles)
            PrepareRenderData(u);
        ++u;
    }
}

void Kelto_PFX_TrailSource::Render()
{
    // The effect's trail submission reaches an empty platform hook on this server.
    for (u32 u = 0; u < m_uNumActiveTrails; ++u)
        m_ppxTrails[u]->SetPlatformRenderData(0);
}

// Without force or the template's clearing flag the trails are left to run out their age.
void Kelto_PFX_TrailSource::Kill(bool bForce)
{
    if (m_pxTemplate && (m_pxTemplate->m_uFlags & Kelto_PFX_Trail::FLAG_KILL_CLEARS))
        bForce = true;
    if (bForce)
        ClearTrails();
}

void Kelto_PFX_TrailSource::Restart()
{
    if (!m_pxTemplate || m_bSpawningFromParticles)
        return;
    KELTO_ASSERT(m_uNumTrails == 1, "Unexpected number of trails");
    if (!m_uNumTrails)
        return;
    // A live trail keeps its points and only starts its age again. Otherwise the idle trail in
    // slot 0 is revived at the source's position, and clearing m_bPathBuilt makes the next Update
    // lay out its spline or ray again.
    if (m_uNumActiveTrails)
    {
        m_ppxTrails[0]->ResetAge();
        return;
    }
    m_bPathBuilt = false;
    m_uNumActiveTrails = 1;
    m_ppxTrails[0]->Reset(m_xPosition, m_xOrientation.GetColumn1());
}

void Kelto_PFX_TrailSource::Move(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                                 bool bMoveContents)
{
    if (!m_pxTemplate)
        return;
    if (bMoveContents)
    {
        // Has to be taken before m_xPosition is overwritten below. Without bMoveContents the old
        // points stay behind and the trail stretches from them to the new position.
        const Kelto_Vector_3 xOffset = xPosition - m_xPosition;
        for (u32 u = 0; u < m_uNumActiveTrails; ++u)
            m_ppxTrails[u]->Translate(xOffset);
    }
    m_xPosition = xPosition;
    if (pxOrientation)
        m_xOrientation = *pxOrientation;
}

void Kelto_PFX_TrailSource::ComputeBounds(Kelto_Bounding_Box& rxBox, float)
{
    if (!m_pxTemplate)
        return;
    const u32 uFlags = m_pxTemplate->m_uFlags;
    // Built around the origin and starting as a zero box, so the source's own position is always
    // inside. Rotation has to come before the move to m_xPosition, or the box would swing about
    // the world origin.
    Kelto_Bounding_Box xBox;
    xBox.SetZero();
    if (uFlags & Kelto_PFX_Trail::FLAG_RAY)
    {
        if (uFlags & Kelto_PFX_Trail::FLAG_SHAPE_OFFSETS)
        {
            const Kelto_Graph<Kelto_Vector_3>& rxShape = m_pxTemplate->m_xShapeOffsetGraph;
            for (u32 u = 0; u < rxShape.GetNumberOfDiscreteSamples(); ++u)
                xBox.Enclose(rxShape.GetDiscreteSamples()[u]);
        }
        // The ray runs along local Z, matching orientation column 2 that Update passes to
        // BuildFromRay.
        xBox.MaxZ += m_pxTemplate->m_fLength;
    }
    if (uFlags & Kelto_PFX_Trail::FLAG_DRIFT)
        xBox.Enclose(m_pxTemplate->m_xDriftDirection * SampledMax(m_pxTemplate->m_xDriftGraph));
    if (uFlags & Kelto_PFX_Trail::FLAG_NOISE)
    {
        const float fNoise = SampledMax(m_pxTemplate->m_xNoiseAmplitudeGraph);
        if (fNoise > 0.0f)
            xBox.Grow(fNoise);
    }
    // The template's width is the full one, so the strip reaches half of it to either side.
    const float fHalfWidth = 0.5f * SampledMax(m_pxTemplate->m_xWidthGraph);
    if (fHalfWidth > 0.0f)
        xBox.Grow(fHalfWidth);
    if (uFlags & Kelto_PFX_Trail::FLAG_RAY)
        xBox.Transform(xBox, m_xOrientation, false);
    xBox += m_xPosition;
    rxBox.Enclose(xBox);
}

bool Kelto_PFX_TrailSource::GetRandomParticlePosition(Kelto_Vector_3& rxPosition, float)
{
    if (!m_uNumActiveTrails)
        return false;
    // The draws come in the order trail, element, fraction; adding or reordering one changes what
    // later users of the same generator get.
    Kelto_RandomGenerator& rxRandom = m_pxEffect ? m_pxEffect->GetRandomGenerator() : Kelto_Random::GetGenerator();
    const Kelto_PFX_Trail& rxTrail = *m_ppxTrails[rxRandom.GetInt(0, (int)m_uNumActiveTrails - 1)];
    const Kelto_Collection_RingBuffer<Kelto_PFX_TrailElement>& rxElements = rxTrail.GetElements();
    const u32 uCount = rxElements.GetSize();
    if (!uCount)
        return false;
    const float fNoiseTime = Kelto_Timers::GetGameTime() * m_pxTemplate->m_fNoiseSpeed;
    if (uCount == 1)
    {
        rxPosition = rxTrail.Displace(rxElements[0].m_xPosition, 0.0f, fNoiseTime);
        return true;
    }
    // The upper bound of uCount - 2 keeps uK + 1 within the ring.
    const u32 uK = (u32)rxRandom.GetInt(0, (int)uCount - 2);
    const float fF = rxRandom.GetFloat(0.0f, 1.0f);
    const float fG = 1.0f / (float)rxElements.GetCapacity();
    const float fE = rxTrail.GetReleaseTimer() * fG;
    const Kelto_Vector_3 xA = rxTrail.Displace(rxElements[uK].m_xPosition, fE + fG * (float)(uCount - uK - 1), fNoiseTime);
    const Kelto_Vector_3 xB = rxTrail.Displace(rxElements[uK + 1].m_xPosition, fE + fG * (float)(uCount - uK), fNoiseTime);
    // Both ends are displaced first and then blended, so the point lies on the straight line
    // between the two displaced elements.
    rxPosition = xA * (1.0f - fF) + xB * fF;
    return true;
}

u32 Kelto_PFX_TrailSource::GetRenderSortKey(u32 uPriority) const
{
    if (!m_pxTemplate)
        return 0;
    return Kelto_PFX_RenderQueue::MakeSortKey(m_xPosition, m_pxTemplate->m_xTextureAnimation.m_iRenderMode,
                                              m_pxTemplate->m_xTextureAnimation.m_iTextureHandle, false, uPriority);
}
