/*
 * Walks an arc round a centre in small angular steps, tests sight and movement at each step
 * against the bullet camera world, and joins neighbouring usable samples into ranges. Analyse
 * walks the senses asked for, then compares their counts to choose one, and GetLargestRange picks
 * from that sense. The results sit in one static state shared by all callers: ranges add up over
 * calls until Clear, while the recorded samples describe only the last arc walked.
 */
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"

#include <cmath>

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"

namespace
{
using Analyser = Talmor_RotatingCameraAnalyser;

struct AnalyserState
{
    std::vector<Analyser::ClearRange> axPositive;
    std::vector<Analyser::ClearRange> axNegative;
    Analyser::Direction eChosen = Analyser::DIRECTION_NONE;
    Kelto_Vector_3 xCentre{0.0f, 0.0f, 0.0f};
    std::vector<Analyser::Sample> axSamples;
    u32 uSamplesAnalysed = 0;
};

AnalyserState& AnalyserData()
{
    static AnalyserState s_x;
    return s_x;
}

// The offset turned about the world's up axis.
Kelto_Vector_3 TurnAboutUp(const Kelto_Vector_3& v, f32 fAngle)
{
    // The height is left alone, and a positive angle turns +z towards +x: a quarter turn takes (0,
    // 0, 1) to (1, 0, 0).
    const f32 c = std::cos(fAngle), s = std::sin(fAngle);
    return Kelto_Vector_3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

// Each range carries one count beyond its samples, so the sum depends on the number of ranges too:
// two ranges of 3 samples give 8, one range of 6 gives 7.
u32 SumCounts(const std::vector<Analyser::ClearRange>& ax)
{
    u32 u = 0;
    for (const Analyser::ClearRange& x : ax)
        u += x.uCount;
    return u;
}
} // namespace

void Talmor_RotatingCameraAnalyser::Analyse(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xOffset, f32 fAngle,
                                            f32 fStartDistance, f32 fEndDistance, u32 uIgnoreGuid, bool bPositive,
                                            bool bNegative)
{
    // The sign of the angle is dropped because the two flags pick the sense; passing both walks
    // the same arc each way.
    const f32 A = std::fabs(fAngle);
    if (bPositive)
        AnalyseArc(xCentre, xOffset, A, fStartDistance, fEndDistance, uIgnoreGuid);
    if (bNegative)
        AnalyseArc(xCentre, xOffset, -A, fStartDistance, fEndDistance, uIgnoreGuid);
    ChooseDirection();
}

void Talmor_RotatingCameraAnalyser::AnalyseArc(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xOffset,
                                               f32 fAngle, f32 d0, f32 d1, u32 uIgnoreGuid)
{
    AnalyserState& s = AnalyserData();
    Talmor_BulletCam_World& rxWorld = Talmor_BulletCam_World::Get();
    const s32 iIgnoreHandle = rxWorld.GetIgnoreHandle(uIgnoreGuid);
    f32 A = std::fabs(fAngle);
    if (A > fANGLE_STEP * static_cast<f32>(uMAX_SAMPLES))
    {
        KELTO_ASSERTF(false, "Rotating camera arc of %.1f radians analysed only to %.1f", static_cast<double>(A),
                      static_cast<double>(fANGLE_STEP * static_cast<f32>(uMAX_SAMPLES)));
        // The distance blend divides by this shortened A, so the end distance is now reached at
        // the cap, 0.05 * 1000 = 50 radians.
        A = fANGLE_STEP * static_cast<f32>(uMAX_SAMPLES);
    }
    const f32 fSign = fAngle > 0.0f ? 1.0f : (fAngle < 0.0f ? -1.0f : 0.0f);
    std::vector<ClearRange>& rxList = fAngle < 0.0f ? s.axNegative : s.axPositive;
    s.xCentre = xCentre;
    s.axSamples.clear();
    s.uSamplesAnalysed = 0;
    // Progress a is unsigned and the sense enters only through fSign. The distance runs linearly
    // with it: from 2 to 4 over an arc of 1 radian, a = 0.25 gives 2.5. The length of xOffset
    // multiplies that distance, so it should be a unit vector.
    auto PositionAt = [&](f32 a, f32& rfDistance, Kelto_Vector_3& rxDirection) {
        rxDirection = TurnAboutUp(xOffset, a * fSign);
        // An arc of no width would divide by zero; it keeps the start distance instead.
        const f32 t = A <= 1e-6f ? 0.0f : a / A;
        rfDistance = d0 + (d1 - d0) * t;
        return xCentre + rxDirection * rfDistance;
    };
    // Points into rxList, which may move its elements when it grows. That is harmless here, as a
    // push happens only while this is null and it is then set to the new last element.
    ClearRange* pxOpen = nullptr;
    f32 a = 0.0f;
    bool bLast = false;
    // The count bounds the walk even where adding the step no longer moves a float on.
    for (u32 uSample = 0; !bLast && uSample <= uMAX_SAMPLES + 1; ++uSample)
    {
        Sample xSample;
        f32 d = 0.0f;
        Kelto_Vector_3 xDir;
        const Kelto_Vector_3 p = PositionAt(a, d, xDir);
        xSample.xPosition = p;
        xSample.xNext = p;
        const bool bOut = rxWorld.IsSightClear(xCentre, xDir, d, uIgnoreGuid);
        // The view back is asked for only when the view out is clear, so at most one of the two
        // sight flags is set on a sample.
        const bool bBack = bOut && rxWorld.IsSightClear(p, -xDir, d, uIgnoreGuid);
        xSample.bSightOutBlocked = !bOut;
        xSample.bSightBackBlocked = bOut && !bBack;
        // The arc's far end is always a sample of its own, whatever the steps add up to.
        f32 fNext = a + fANGLE_STEP;
        if (fNext > A)
            fNext = A;
        // An arc of 0.12 gives samples at 0, 0.05, 0.1 and 0.12. The last has no successor and
        // sweeps to itself: the length is 0, so a sweep distance of zero or more does not count as
        // blocked.
        if (a >= A || uSample == uMAX_SAMPLES)
        {
            fNext = a;
            bLast = true;
        }
        bool bBlocked = false;
        if (bOut && bBack)
        {
            f32 dNext = 0.0f;
            Kelto_Vector_3 xNextDir;
            const Kelto_Vector_3 q = PositionAt(fNext, dNext, xNextDir);
            const f32 fLength = (q - p).Magnitude();
            // The sweep counts as blocked when it stops short of the next sample; the small
            // tolerance keeps rounding from closing a free step. The reverse sweep is skipped once
            // this one is blocked.
            const bool bBlockedOut =
                rxWorld.SweepDistance(p, q - p, fSWEEP_RADIUS, iIgnoreHandle, true) < fLength - 1e-6f;
            const bool bBlockedBack =
                !bBlockedOut && rxWorld.SweepDistance(q, p - q, fSWEEP_RADIUS, iIgnoreHandle, true) < fLength - 1e-6f;
            bBlocked = bBlockedOut || bBlockedBack;
            xSample.bSweepOutBlocked = bBlockedOut;
            xSample.bSweepBackBlocked = bBlockedBack;
            xSample.xNext = q;
        }
        const bool bUsable = bOut && bBack && !bBlocked;
        // A sample with clear sight but a blocked step onwards is unusable as well, so the range
        // ends at the sample before it. The closing mark goes on the sample that failed, not on
        // the last one inside the range.
        if (!bUsable && pxOpen)
        {
            pxOpen = nullptr;
            xSample.bRangeClosed = true;
        }
        if (!pxOpen && bUsable)
        {
            rxList.push_back(ClearRange{a, a, d, d, 1});
            pxOpen = &rxList.back();
            xSample.bRangeOpened = true;
        }
        if (pxOpen)
        {
            pxOpen->fEndAngle = a;
            pxOpen->fEndDistance = d;
            ++pxOpen->uCount;
        }
        // Only the record is capped; the walk, the ranges and the sample count go on past it.
        if (s.axSamples.size() < uMAX_RECORDED_SAMPLES)
            s.axSamples.push_back(xSample);
        ++s.uSamplesAnalysed;
        a = fNext;
    }
}

// Compares everything gathered since the last Clear, not just the latest arcs. Two empty lists are
// a tie too, so a direction can be set although it has no range.
void Talmor_RotatingCameraAnalyser::ChooseDirection()
{
    AnalyserState& s = AnalyserData();
    const u32 uPositive = SumCounts(s.axPositive), uNegative = SumCounts(s.axNegative);
    if (uPositive > uNegative)
        s.eChosen = DIRECTION_POSITIVE;
    else if (uPositive < uNegative)
        s.eChosen = DIRECTION_NEGATIVE;
    else
        s.eChosen = Kelto_Random::GetInt(0, 1) == 0 ? DIRECTION_POSITIVE : DIRECTION_NEGATIVE;
}

// The result points into the stored list, so it must not be kept across Clear or another analysis.
const Talmor_RotatingCameraAnalyser::ClearRange* Talmor_RotatingCameraAnalyser::GetLargestRange()
{
    AnalyserState& s = AnalyserData();
    if (s.eChosen == DIRECTION_NONE)
        return nullptr;
    const std::vector<ClearRange>& rx = s.eChosen == DIRECTION_POSITIVE ? s.axPositive : s.axNegative;
    const ClearRange* pxBest = nullptr;
    // The strict comparison keeps the earliest of equally wide ranges. The first range is taken
    // whatever its width, so a range of a single sample, 0 wide, can still be returned.
    for (const ClearRange& x : rx)
        if (!pxBest || std::fabs(x.fEndAngle - x.fStartAngle) > std::fabs(pxBest->fEndAngle - pxBest->fStartAngle))
            pxBest = &x;
    return pxBest;
}

// The chosen direction and the recorded samples stay. GetLargestRange then returns null because
// the chosen list is empty.
void Talmor_RotatingCameraAnalyser::Clear()
{
    AnalyserData().axPositive.clear();
    AnalyserData().axNegative.clear();
}

void Talmor_RotatingCameraAnalyser::DebugRender()
{
    const AnalyserState& s = AnalyserData();
    // Half the up axis (y is up).
    const Kelto_Vector_3 xRaise(0.0f, 0.5f, 0.0f);
    for (const Sample& x : s.axSamples)
    {
        const u32 uSight =
            x.bSightOutBlocked ? 0xFFFF4444u : (x.bSightBackBlocked ? 0xFF4444FFu : 0xFF44FF44u);
        Kelto_Primitive_Render::AddLineIfEnabled(s.xCentre, x.xPosition + xRaise, uSight);
        if (!x.bSightOutBlocked && !x.bSightBackBlocked)
        {
            const u32 uSweep =
                x.bSweepOutBlocked ? 0xFFFF4444u : (x.bSweepBackBlocked ? 0xFF4444FFu : 0xFF44FF44u);
            Kelto_Primitive_Render::AddLineIfEnabled(x.xPosition, x.xNext, uSweep);
        }
        // A sample never both opens and closes a range, since one needs it usable and the other
        // unusable. The mark is a short line pointing away from the centre.
        if (x.bRangeOpened || x.bRangeClosed)
        {
            Kelto_Vector_3 xAway = x.xPosition - s.xCentre;
            xAway.Normalise();
            Kelto_Primitive_Render::AddLineIfEnabled(x.xPosition, x.xPosition + xAway * 0.5f,
                                                     x.bRangeOpened ? 0xFF44FF44u : 0xFFFF4444u);
        }
    }
}

const std::vector<Talmor_RotatingCameraAnalyser::ClearRange>& Talmor_RotatingCameraAnalyser::GetRanges(bool bPositive)
{
    return bPositive ? AnalyserData().axPositive : AnalyserData().axNegative;
}

Talmor_RotatingCameraAnalyser::Direction Talmor_RotatingCameraAnalyser::GetChosenDirection()
{
    return AnalyserData().eChosen;
}

const std::vector<Talmor_RotatingCameraAnalyser::Sample>& Talmor_RotatingCameraAnalyser::GetRecordedSamples()
{
    return AnalyserData().axSamples;
}

u32 Talmor_RotatingCameraAnalyser::GetNumSamplesAnalysed() { return AnalyserData().uSamplesAnalysed; }
