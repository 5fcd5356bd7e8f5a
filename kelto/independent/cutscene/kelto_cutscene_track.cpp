/*
 * Turns a list of timed points into a path, and answers where something on it is, how it faces and
 * how fast it moves, by time or by distance. SetPoints stores the points with default times, flags
 * and rotations, the real ones are then filled in, and Prepare must run last to build the
 * distance, sample and speed tables; Copy and SetFromRecord go through that whole sequence. A
 * query first finds a segment i and a fraction u within it, then evaluates the curve or the
 * rotation keys there. Some time queries also take the next track and blend towards its start
 * across the gap between the two.
 */
#include "kelto/independent/cutscene/kelto_cutscene_track.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Distance looked ahead and behind along the track when a direction is measured from two
// positions.
const f32 DIRECTION_STEP = 0.1f;

// Uniform Catmull-Rom on one axis: gives c1 at u = 0 and c2 at u = 1, and c0 and c3 only shape the
// slopes, which are (c2 - c0) / 2 at the start and (c3 - c1) / 2 at the end.
f32 Catmull(f32 c0, f32 c1, f32 c2, f32 c3, f32 u)
{
    const f32 u2 = u * u;
    const f32 u3 = u2 * u;
    return ((3.0f * c1 - c0 - 3.0f * c2 + c3) * u3 + (2.0f * c0 - 5.0f * c1 + 4.0f * c2 - c3) * u2 + (c2 - c0) * u) *
               0.5f +
           c1;
}

Kelto_Quat ToQuat(const Kelto_Matrix_3x3& m)
{
    Kelto_Quat q;
    q.FromMatrix(m);
    return q;
}
} // namespace

// Drops the old points and everything derived from them, but keeps Flags and TrackName. With no
// points the track is left empty. pxPoints must not point into this track's own Pivots, which are
// cleared before the points are read. Distances stay empty until Prepare runs, and the segment
// searches index them.
void Kelto_Cutscene_Track::SetPoints(s32 iNumberOfPoints, const Kelto_Vector_3* pxPoints)
{
    NumberOfPivots = 0;
    Pivots.clear();
    PointTimes.clear();
    PointDurations.clear();
    PointFlags.clear();
    m_pfPointSpeeds.clear();
    PointDistances.clear();
    PointRotations.clear();
    SampleDistances.clear();
    NumberOfSegments = 0;
    Length = 0.0f;
    KELTO_ASSERT(iNumberOfPoints >= 1, "numberOfPoints>=1");
    KELTO_ASSERT(pxPoints, "points");
    if (iNumberOfPoints < 1 || !pxPoints)
        return;
    const size_t n = (size_t)iNumberOfPoints;
    if (n == 1)
    {
        NumberOfPivots = 1;
        Pivots.assign(1, pxPoints[0]);
    }
    else
    {
        // Two extra pivots, one at each end, give the first and last segments the outer neighbours
        // the curve needs. Point k is therefore Pivots[k + 1], and segment i runs from Pivots[i +
        // 1] to Pivots[i + 2]. Five points give seven pivots and four segments.
        NumberOfPivots = iNumberOfPoints + 2;
        Pivots.assign(n + 2, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        for (size_t u = 0; u < n; ++u)
            Pivots[u + 1] = pxPoints[u];
        ComputeEndPivots();
        NumberOfSegments = iNumberOfPoints - 1;
    }
    // Until real times are set, points lie one time unit apart: 0, 1, 2 and so on.
    PointTimes.resize(n);
    for (size_t u = 0; u < n; ++u)
        PointTimes[u] = (f32)u;
    PointFlags.assign(n, 0u);
    PointRotations.assign(n, Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
}

// Fills the two extra pivots from the real points, so it must run again whenever the points or
// FLAG_CLOSED change; Prepare does so.
void Kelto_Cutscene_Track::ComputeEndPivots()
{
    if (NumberOfPivots < 4)
        return;
    KELTO_ASSERT(!Pivots.empty(), "Pivots");
    const size_t uLast = (size_t)NumberOfPivots - 1;
    if ((Flags & FLAG_CLOSED) && NumberOfPivots - 2 > 2)
    {
        // A closed track takes its outer neighbours from the other end. With five points,
        // Pivots[0] becomes the fourth point and Pivots[6] the second, so if the first and last
        // points coincide the curve passes through the join with one slope.
        Pivots[0] = Pivots[uLast - 2];
        Pivots[uLast] = Pivots[2];
    }
    else
    {
        // An open track mirrors the second point through the first, and likewise at the far end:
        // points at 3 and 5 put the extra pivot at 1.
        Pivots[0] = Pivots[1] * 2.0f - Pivots[2];
        Pivots[uLast] = Pivots[uLast - 1] * 2.0f - Pivots[uLast - 2];
    }
}

// Rebuilds the tables derived from points, times, flags and holds; call it after changing any of
// these. The end pivots come first because curve lengths depend on them, and the speeds last
// because they need the finished distances.
void Kelto_Cutscene_Track::Prepare()
{
    if (IsEmpty())
        return;
    ComputeEndPivots();
    const size_t uSegments = (size_t)NumberOfSegments;
    PointDistances.assign(uSegments + 1, 0.0f);
    const bool bSamples = (Flags & FLAG_ARC_LENGTH) != 0;
    // Neighbouring segments share an entry: the one that ends segment i also starts segment i + 1.
    // The extra entry at the back closes the last segment.
    if (bSamples)
        SampleDistances.assign(uSegments * SAMPLES_PER_SEGMENT + 1, 0.0f);
    Length = 0.0f;
    for (s32 i = 0; i < NumberOfSegments; ++i)
    {
        f32 fSegment = 0.0f;
        f32* pfSamples = bSamples ? &SampleDistances[(size_t)i * SAMPLES_PER_SEGMENT] : nullptr;
        if (IsStraight(i))
        {
            fSegment = (Pivots[(size_t)i + 2] - Pivots[(size_t)i + 1]).Magnitude();
            for (s32 j = 0; pfSamples && j < SAMPLES_PER_SEGMENT; ++j)
                pfSamples[j] = Length + (f32)j * fSegment / (f32)SAMPLES_PER_SEGMENT;
        }
        else
        {
            Kelto_Vector_3 xPrevious = EvaluateSegment(i, 0.0f);
            for (s32 k = 1; k <= SAMPLES_PER_SEGMENT; ++k)
            {
                // Stored before the step is added, so entry k - 1 holds the distance at the start
                // of step k. The segment's end is written by the next segment or, after the loop,
                // by the final assignment.
                if (pfSamples)
                    pfSamples[k - 1] = Length + fSegment;
                const Kelto_Vector_3 xNext = EvaluateSegment(i, (f32)k / (f32)SAMPLES_PER_SEGMENT);
                fSegment += (xNext - xPrevious).Magnitude();
                xPrevious = xNext;
            }
        }
        Length += fSegment;
        PointDistances[(size_t)i + 1] = Length;
    }
    if (bSamples)
        SampleDistances.back() = Length;

    if (!(Flags & FLAG_SPEED_PROFILE) || IsSinglePoint())
        return;
    // First estimate of the speed at each point: the distance between its two neighbours over the
    // time between them. An end point stands in for its own missing neighbour. Points with
    // POINT_NO_SPEED keep 0, so the motion comes to rest there. Distances 0, 10, 30 at times 0, 1,
    // 2 without holds give 10, 15, 20.
    m_pfPointSpeeds.assign(uSegments + 1, 0.0f);
    const s32 iLast = NumberOfSegments;
    for (s32 m = 0; m <= iLast; ++m)
    {
        if (PointFlags[(size_t)m] & POINT_NO_SPEED)
            continue;
        const s32 iPrev = std::max(m - 1, 0);
        const s32 iNext = std::min(m + 1, iLast);
        const f32 dt = PointTimes[(size_t)iNext] - PointTimes[(size_t)iPrev] - Hold(iPrev);
        m_pfPointSpeeds[(size_t)m] =
            dt != 0.0f ? (PointDistances[(size_t)iNext] - PointDistances[(size_t)iPrev]) / dt : 0.0f;
    }
    // Second pass, smoothing the estimates. Under constant acceleration a segment's distance is
    // the mean of its end speeds times its duration, so each neighbour implies a speed here of 2 *
    // distance / time minus its own; the two results are averaged. It works in place, so the
    // previous point is already smoothed and the next is not: 10, 15, 20 becomes 7.5, 16.25,
    // 21.875.
    for (s32 m = 0; m <= iLast; ++m)
    {
        if (PointFlags[(size_t)m] & POINT_NO_SPEED)
            continue;
        f32 fIn = m_pfPointSpeeds[(size_t)m];
        if (m > 0)
        {
            const f32 dt = PointTimes[(size_t)m] - PointTimes[(size_t)m - 1] - Hold(m - 1);
            if (dt != 0.0f)
                fIn = 2.0f * (PointDistances[(size_t)m] - PointDistances[(size_t)m - 1]) / dt -
                      m_pfPointSpeeds[(size_t)m - 1];
        }
        // A neighbour too fast for the segment would imply moving backwards, so the result stops
        // at 0.
        fIn = std::max(fIn, 0.0f);
        f32 fOut = m_pfPointSpeeds[(size_t)m];
        if (m < iLast)
        {
            const f32 dt = PointTimes[(size_t)m + 1] - PointTimes[(size_t)m] - Hold(m);
            if (dt != 0.0f)
                fOut = 2.0f * (PointDistances[(size_t)m + 1] - PointDistances[(size_t)m]) / dt -
                       m_pfPointSpeeds[(size_t)m + 1];
        }
        fOut = std::max(fOut, 0.0f);
        m_pfPointSpeeds[(size_t)m] = (fIn + fOut) * 0.5f;
    }
    if ((Flags & FLAG_LOOPING) && (Flags & FLAG_CLOSED))
    {
        f32& rfFirst = m_pfPointSpeeds.front();
        f32& rfLast = m_pfPointSpeeds.back();
        // The end of a closed loop runs straight into its start, so both must share one speed or
        // the motion would jump. A stop at either end makes both stop.
        const f32 fShared = (rfFirst != 0.0f && rfLast != 0.0f) ? (rfFirst + rfLast) * 0.5f : 0.0f;
        rfFirst = rfLast = fShared;
    }
}

// Copies the source data and rebuilds the derived tables here. An empty source leaves this track
// empty with its old TrackName, and the source must be a different track because SetPoints clears
// this one first.
void Kelto_Cutscene_Track::Copy(const Kelto_Cutscene_Track& rxOther)
{
    Flags = rxOther.Flags;
    const s32 n = rxOther.GetNumberOfPoints();
    SetPoints(n, n > 0 ? rxOther.GetPoints() : nullptr);
    if (IsEmpty())
        return;
    PointTimes = rxOther.PointTimes;
    PointFlags = rxOther.PointFlags;
    PointRotations = rxOther.PointRotations;
    PointDurations = rxOther.PointDurations;
    TrackName = rxOther.TrackName;
    Prepare();
}

void Kelto_Cutscene_Track::SetFromRecord(const Kelto_CutsceneTrack_Record& rxRecord)
{
    Flags = rxRecord.m_uFlags;
    TrackName = rxRecord.m_xTrackName;
    const s32 n = (s32)rxRecord.m_axPoints.size();
    SetPoints(n, n > 0 ? rxRecord.m_axPoints.data() : nullptr);
    if (IsEmpty())
        return;
    // The reader keeps the stored arrays as they were; only what covers the points is taken.
    for (size_t u = 0; u < (size_t)n; ++u)
    {
        // Arrays shorter than the points leave the defaults from SetPoints in place for the rest,
        // and surplus entries are ignored.
        if (u < rxRecord.m_afPointTimes.size())
            PointTimes[u] = rxRecord.m_afPointTimes[u];
        if (u < rxRecord.m_auPointFlags.size())
            PointFlags[u] = rxRecord.m_auPointFlags[u];
        if (u < rxRecord.m_axPointRotations.size())
            PointRotations[u] = rxRecord.m_axPointRotations[u];
    }
    // An empty duration array means no holds, so it is filled only when the record has one; points
    // it doesn't cover get a hold of 0.
    if (!rxRecord.m_afPointDurations.empty())
    {
        PointDurations.assign((size_t)n, 0.0f);
        for (size_t u = 0; u < (size_t)n && u < rxRecord.m_afPointDurations.size(); ++u)
            PointDurations[u] = rxRecord.m_afPointDurations[u];
    }
    Prepare();
}

f32 Kelto_Cutscene_Track::GetStartTime() const { return PointTimes.empty() ? 0.0f : PointTimes.front(); }

// The last point's hold counts as part of the track, so the end can be later than the last point's
// time.
f32 Kelto_Cutscene_Track::GetEndTime() const
{
    if (PointTimes.empty())
        return 0.0f;
    return PointTimes.back() + (PointDurations.empty() ? 0.0f : PointDurations.back());
}

// Steps over the extra leading pivot that a track of several points has. The pointer refers to
// Pivots itself and is good only until the points are set again.
const Kelto_Vector_3* Kelto_Cutscene_Track::GetPoints() const
{
    if (IsEmpty())
        return nullptr;
    return IsSinglePoint() ? &Pivots[0] : &Pivots[1];
}

Kelto_Vector_3 Kelto_Cutscene_Track::EvaluateSegment(s32 i, f32 u) const
{
    const size_t s = (size_t)i;
    if (IsStraight(i))
        return Pivots[s + 2] * u + Pivots[s + 1] * (1.0f - u);
    KELTO_ASSERT(u >= 0.0f && u <= 1.0f, "cubic spline parameter out of range");
    Kelto_Vector_3 c0 = Pivots[s];
    const Kelto_Vector_3& c1 = Pivots[s + 1];
    const Kelto_Vector_3& c2 = Pivots[s + 2];
    Kelto_Vector_3 c3 = Pivots[s + 3];
    // Where a straight segment precedes this curve, the outer pivot is moved so that c2 - c0
    // equals the straight segment's own vector. The curve then leaves the join in the line's
    // direction, without a kink.
    if (i >= 1 && IsStraight(i - 1))
        c0 = Pivots[s] + Pivots[s + 2] - Pivots[s + 1];
    // The same at the far end, so the curve arrives in the direction of the straight segment that
    // follows.
    if (i < NumberOfSegments - 1 && IsStraight(i + 1))
        c3 = Pivots[s + 1] + Pivots[s + 3] - Pivots[s + 2];
    return Kelto_Vector_3(Catmull(c0.x, c1.x, c2.x, c3.x, u), Catmull(c0.y, c1.y, c2.y, c3.y, u),
                          Catmull(c0.z, c1.z, c2.z, c3.z, u));
}

// Times before the start are held at the start even on a looping track; only times past the end
// wrap. With start 2 and end 6, a time of 11 is 2.25 lengths in and becomes 3. Exactly 6 stays at
// the end, while 10 returns to 2.
f32 Kelto_Cutscene_Track::ClampTime(f32 t) const
{
    const f32 fStart = GetStartTime();
    const f32 fEnd = GetEndTime();
    if (t < fStart)
        t = fStart;
    if (t > fEnd && (Flags & FLAG_LOOPING) && fEnd > fStart)
    {
        const f32 fRatio = (t - fStart) / (fEnd - fStart);
        t = std::max(fStart, fStart + (fEnd - fStart) * (fRatio - std::trunc(fRatio)));
    }
    return std::min(t, fEnd);
}

// Converts a distance from the track's start into the curve parameter, since equal steps of u
// don't cover equal distances on a curve. It finds the sample interval holding the target and
// interpolates in it: between samples at 4 and 6, a target of 5 gives u = (j + 0.5) /
// SAMPLES_PER_SEGMENT.
f32 Kelto_Cutscene_Track::CorrectBySamples(s32 i, f32 fTarget, f32 u) const
{
    const f32* pfSamples = &SampleDistances[(size_t)i * SAMPLES_PER_SEGMENT];
    s32 j = 0;
    while (j < SAMPLES_PER_SEGMENT - 1 && pfSamples[j + 1] < fTarget)
        ++j;
    const f32 fStep = pfSamples[j + 1] - pfSamples[j];
    const f32 fInto = fTarget - pfSamples[j];
    u = (f32)j / (f32)SAMPLES_PER_SEGMENT;
    if (fStep > 0.0f && fInto > 0.0f)
        u += fInto / fStep / (f32)SAMPLES_PER_SEGMENT;
    return std::min(u, 1.0f);
}

// Finds the segment for a time and how far along it to evaluate. uIgnore names flags whose
// correction is left out, for callers that need the plain time fraction or the distance fraction
// instead of the curve parameter. Needs at least two points and the tables from Prepare.
void Kelto_Cutscene_Track::FindSegmentByTime(f32 t, f32& u, s32& i, u32 uIgnore) const
{
    KELTO_ASSERT(NumberOfPivots >= 4, "Shouldn't be using this function on single point tracks");
    t = ClampTime(t);
    // The end time may include the last point's hold; cutting back to that point's time makes the
    // motion rest there.
    t = std::min(std::max(t, PointTimes[0]), PointTimes[(size_t)NumberOfSegments]);
    i = 0;
    while (i < NumberOfSegments - 1 && t > PointTimes[(size_t)i + 1])
        ++i;
    // A hold delays the departure from the segment's first point. With times 0 and 4 and a hold of
    // 1, time 2 gives u = (2 - 1) / 3; until time 1, u stays 0.
    const f32 fStart = PointTimes[(size_t)i] + Hold(i);
    const f32 fSpan = PointTimes[(size_t)i + 1] - fStart;
    u = (fSpan > 0.0f && t > fStart) ? (t - fStart) / fSpan : 0.0f;
    const f32 fD0 = PointDistances[(size_t)i];
    const f32 fD = PointDistances[(size_t)i + 1] - fD0;
    if ((Flags & FLAG_SPEED_PROFILE) && !(uIgnore & FLAG_SPEED_PROFILE) && fSpan > 0.0f)
    {
        KELTO_ASSERT(!m_pfPointSpeeds.empty(), "Speeds should have been calculated");
        if (!m_pfPointSpeeds.empty() && fD > 0.0f)
        {
            const f32 h = m_pfPointSpeeds[(size_t)i] * fSpan;
            const f32 l = m_pfPointSpeeds[(size_t)i + 1] * fSpan;
            const f32 fU = u;
            // Turns the time fraction into a distance fraction with a cubic whose end slopes match
            // the two point speeds. From speed 0 to 10 over 2 time units and 10 units of distance,
            // h = 0 and l = 20, so halfway in time is a quarter of the distance.
            u = ((2.0f * (h + l) - 4.0f * fD) * fU * fU * fU + (6.0f * fD - 4.0f * h - 2.0f * l) * fU * fU +
                 2.0f * h * fU) /
                (2.0f * fD);
            // Uneven speeds can push the cubic outside the segment, and EvaluateSegment asserts on
            // a parameter outside 0 to 1.
            u = std::min(std::max(u, 0.0f), 1.0f);
        }
    }
    // Must follow the speed step, which yields the fraction of distance looked up here. Straight
    // segments need no correction, as u is already proportional to distance on them.
    if ((Flags & FLAG_ARC_LENGTH) && !(uIgnore & FLAG_ARC_LENGTH) && !SampleDistances.empty() && !IsStraight(i))
        u = CorrectBySamples(i, fD0 + fD * u, u);
}

void Kelto_Cutscene_Track::FindSegmentByDistance(f32 d, f32& u, s32& i) const
{
    d = std::min(std::max(d, PointDistances[0]), PointDistances[(size_t)NumberOfSegments]);
    i = 0;
    while (i < NumberOfSegments - 1 && d > PointDistances[(size_t)i + 1])
        ++i;
    const f32 fD0 = PointDistances[(size_t)i];
    const f32 fD = PointDistances[(size_t)i + 1] - fD0;
    u = (fD > 0.0f && d > fD0) ? (d - fD0) / fD : 0.0f;
    if ((Flags & FLAG_ARC_LENGTH) && !SampleDistances.empty() && !IsStraight(i))
        u = CorrectBySamples(i, d, u);
}

// Gives the share of the next track while t lies in the gap after this one: with this end at 10
// and the next start at 14, time 11 gives 0.25, and from 14 on it stays 1. Pass the unclamped
// time, as a clamped one never exceeds the end. On false, x is left unchanged.
bool Kelto_Cutscene_Track::BlendFactor(f32 t, const Kelto_Cutscene_Track* pxNext, f32& x) const
{
    const f32 fEnd = GetEndTime();
    if (!(Flags & FLAG_BLEND_INTO_NEXT) || !pxNext || t <= fEnd)
        return false;
    const f32 fNextStart = pxNext->GetStartTime();
    if (fNextStart <= fEnd)
        return false;
    x = std::min(1.0f, (t - fEnd) / (fNextStart - fEnd));
    return true;
}

void Kelto_Cutscene_Track::GetPositionAtTime(f32 t, Kelto_Vector_3& rxOut, const Kelto_Cutscene_Track* pxNext) const
{
    if (IsEmpty())
    {
        rxOut = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (IsSinglePoint())
        rxOut = Pivots[0];
    else
    {
        f32 u = 0.0f;
        s32 i = 0;
        FindSegmentByTime(ClampTime(t), u, i, 0);
        rxOut = EvaluateSegment(i, u);
    }
    f32 x = 0.0f;
    if (BlendFactor(t, pxNext, x))
    {
        Kelto_Vector_3 xNext;
        // The next track is sampled at its start without a successor of its own, so a blend
        // involves two tracks at most.
        pxNext->GetPositionAtTime(pxNext->GetStartTime(), xNext, nullptr);
        rxOut += (xNext - rxOut) * x;
    }
}

void Kelto_Cutscene_Track::GetPositionAtDistance(f32 d, Kelto_Vector_3& rxOut) const
{
    if (IsEmpty())
        rxOut = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    else if (IsSinglePoint())
        rxOut = Pivots[0];
    else
    {
        f32 u = 0.0f;
        s32 i = 0;
        FindSegmentByDistance(d, u, i);
        rxOut = EvaluateSegment(i, u);
    }
}

// Takes the direction from the positions just behind and just ahead. At the ends the distances are
// clamped, so the measure becomes one-sided. If both positions coincide the result is the zero
// vector. A single point has no path, so its rotation key supplies the direction.
void Kelto_Cutscene_Track::GetDirectionAtDistance(f32 d, Kelto_Vector_3& rxOut) const
{
    if (IsEmpty())
    {
        rxOut = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (IsSinglePoint())
    {
        Kelto_Matrix_3x3 m;
        PointRotations[0].ToMatrix(m);
        rxOut = m.GetColumn2();
        return;
    }
    Kelto_Vector_3 xAhead;
    Kelto_Vector_3 xBehind;
    GetPositionAtDistance(d + DIRECTION_STEP, xAhead);
    GetPositionAtDistance(d - DIRECTION_STEP, xBehind);
    rxOut = xAhead - xBehind;
    if (rxOut.MagnitudeSquared() > 0.0f)
        rxOut.Normalise();
}

void Kelto_Cutscene_Track::GetDirectionAtTime(f32 t, Kelto_Vector_3& rxOut, const Kelto_Cutscene_Track* pxNext) const
{
    if (IsEmpty() || IsSinglePoint())
        GetDirectionAtDistance(0.0f, rxOut);
    else
        GetDirectionAtDistance(GetDistanceAtTime(t), rxOut);
    f32 x = 0.0f;
    if (!BlendFactor(t, pxNext, x))
        return;
    Kelto_Vector_3 xNext;
    pxNext->GetDirectionAtTime(pxNext->GetStartTime(), xNext, nullptr);
    if (xNext == rxOut)
        return;
    Kelto_Matrix_3x3 mFrom;
    Kelto_Matrix_3x3 mTo;
    // Blends by turning from one direction to the other through quaternions, since a straight mix
    // of the two vectors would shorten and could vanish for opposite ones.
    Kelto_Matrix_3x3::FromDirection(mFrom, rxOut);
    Kelto_Matrix_3x3::FromDirection(mTo, xNext);
    Kelto_Quat q;
    q.Slerp(ToQuat(mFrom), ToQuat(mTo), x);
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    rxOut = m.GetColumn2();
}

void Kelto_Cutscene_Track::RotationInSegment(s32 i, f32 u, Kelto_Matrix_3x3& rxOut) const
{
    if (IsEmpty())
    {
        rxOut.SetIdentity();
        return;
    }
    if (IsSinglePoint())
    {
        PointRotations[0].ToMatrix(rxOut);
        return;
    }
    Kelto_Quat q;
    q.Slerp(PointRotations[(size_t)i], PointRotations[(size_t)i + 1], u);
    q.ToMatrix(rxOut);
}

void Kelto_Cutscene_Track::GetRotationAtTime(f32 t, Kelto_Matrix_3x3& rxOut) const
{
    KELTO_ASSERT(NumberOfPivots, "NumberOfPivots");
    f32 u = 0.0f;
    s32 i = 0;
    // A single point has no segments to search, so i and u stay 0 and RotationInSegment returns
    // its one key.
    if (!IsEmpty() && !IsSinglePoint())
        FindSegmentByTime(t, u, i, 0);
    RotationInSegment(i, u, rxOut);
}

void Kelto_Cutscene_Track::GetRotationAtDistance(f32 d, Kelto_Matrix_3x3& rxOut) const
{
    KELTO_ASSERT(NumberOfPivots, "NumberOfPivots");
    f32 u = 0.0f;
    s32 i = 0;
    if (!IsEmpty() && !IsSinglePoint())
        FindSegmentByDistance(d, u, i);
    RotationInSegment(i, u, rxOut);
}

// Builds a facing from the path's direction. Without FLAG_KEEP_VERTICAL the slope is removed, and
// a purely vertical or zero direction falls back to the x axis so that there is a heading left.
// With FLAG_PATH_WITH_ROLL the z angle comes from the rotation keys and the other two from the
// path.
void Kelto_Cutscene_Track::Orientation(const Kelto_Vector_3& xDirection, const Kelto_Matrix_3x3& xRotation,
                                       Kelto_Matrix_3x3& rxOut) const
{
    Kelto_Vector_3 xDir = xDirection;
    if (!(Flags & FLAG_KEEP_VERTICAL))
    {
        xDir.y = 0.0f;
        if (xDir.x == 0.0f && xDir.z == 0.0f)
            xDir = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    }
    if (xDir.MagnitudeSquared() > 0.0f)
        xDir.Normalise();
    Kelto_Matrix_3x3::FromDirection(rxOut, xDir);
    if (Flags & FLAG_PATH_WITH_ROLL)
    {
        Kelto_Euler_3 xPath;
        xPath.FromMatrix(rxOut);
        Kelto_Euler_3 xRoll;
        xRoll.FromMatrix(xRotation);
        xPath.z = xRoll.z;
        xPath.ToMatrix(rxOut);
    }
}

void Kelto_Cutscene_Track::GetOrientationAtTimeUnblended(f32 t, Kelto_Matrix_3x3& rxOut) const
{
    if (IsEmpty())
    {
        rxOut.SetIdentity();
        return;
    }
    Kelto_Matrix_3x3 xRotation;
    GetRotationAtTime(t, xRotation);
    // With rotation keys the path's direction plays no part.
    if (Flags & FLAG_ROTATION_KEYS)
    {
        rxOut = xRotation;
        return;
    }
    Kelto_Vector_3 xDirection;
    GetDirectionAtDistance(IsSinglePoint() ? 0.0f : GetDistanceAtTime(t), xDirection);
    Orientation(xDirection, xRotation, rxOut);
}

void Kelto_Cutscene_Track::GetOrientationAtDistance(f32 d, Kelto_Matrix_3x3& rxOut) const
{
    if (IsEmpty())
    {
        rxOut.SetIdentity();
        return;
    }
    Kelto_Matrix_3x3 xRotation;
    GetRotationAtDistance(d, xRotation);
    if (Flags & FLAG_ROTATION_KEYS)
    {
        rxOut = xRotation;
        return;
    }
    Kelto_Vector_3 xDirection;
    GetDirectionAtDistance(d, xDirection);
    Orientation(xDirection, xRotation, rxOut);
}

void Kelto_Cutscene_Track::GetOrientationAtTime(f32 t, Kelto_Matrix_3x3& rxOut, const Kelto_Cutscene_Track* pxNext) const
{
    GetOrientationAtTimeUnblended(t, rxOut);
    f32 x = 0.0f;
    if (!BlendFactor(t, pxNext, x))
        return;
    Kelto_Matrix_3x3 xNext;
    pxNext->GetOrientationAtTimeUnblended(pxNext->GetStartTime(), xNext);
    Kelto_Quat q;
    q.Slerp(ToQuat(rxOut), ToQuat(xNext), x);
    q.ToMatrix(rxOut);
}

f32 Kelto_Cutscene_Track::GetDistanceAtTime(f32 t) const
{
    if (NumberOfPivots < 4)
        return 0.0f;
    f32 u = 0.0f;
    s32 i = 0;
    // Arc-length correction is left out because u must remain the fraction of the segment's
    // distance; the corrected value is a curve parameter and would give a wrong distance here.
    FindSegmentByTime(t, u, i, FLAG_ARC_LENGTH);
    return PointDistances[(size_t)i] + (PointDistances[(size_t)i + 1] - PointDistances[(size_t)i]) * u;
}

f32 Kelto_Cutscene_Track::GetSpeedAtTime(f32 t) const
{
    if (NumberOfPivots < 4)
        return 0.0f;
    const f32 fClamped = ClampTime(t);
    f32 u = 0.0f;
    s32 i = 0;
    // Both corrections are left out: the speed formula below is the time derivative of the
    // distance cubic and needs the plain time fraction.
    FindSegmentByTime(fClamped, u, i, FLAG_ARC_LENGTH | FLAG_SPEED_PROFILE);
    const f32 fMoveStart = PointTimes[(size_t)i] + Hold(i);
    // Nothing moves during a hold, or from the last point's time on.
    if (fClamped >= PointTimes[(size_t)NumberOfSegments] || fClamped < fMoveStart)
        return 0.0f;
    const f32 D = PointDistances[(size_t)i + 1] - PointDistances[(size_t)i];
    const f32 T = PointTimes[(size_t)i + 1] - fMoveStart;
    if (!(Flags & FLAG_SPEED_PROFILE))
        return T != 0.0f ? D / T : 0.0f;
    KELTO_ASSERT(!m_pfPointSpeeds.empty(), "Speeds should have been calculated");
    if (m_pfPointSpeeds.empty() || D <= 0.0f || T <= 0.0f)
        return 0.0f;
    const f32 h = m_pfPointSpeeds[(size_t)i] * T;
    const f32 l = m_pfPointSpeeds[(size_t)i + 1] * T;
    // The derivative of the cubic in FindSegmentByTime, turned back into distance per time. With h
    // = 0, l = 20, D = 10, T = 2 and u = 0.5 it gives 5, midway between end speeds 0 and 10.
    return (3.0f * (2.0f * (h + l) - 4.0f * D) * u * u + 2.0f * (6.0f * D - 4.0f * h - 2.0f * l) * u + 2.0f * h) /
           (2.0f * T);
}

f32 Kelto_Cutscene_Track::GetSpeedAtDistance(f32 d) const
{
    if (NumberOfPivots < 4)
        return 0.0f;
    f32 u = 0.0f;
    s32 i = 0;
    FindSegmentByDistance(d, u, i);
    const f32 D = PointDistances[(size_t)i + 1] - PointDistances[(size_t)i];
    // The hold is taken out so that only moving time counts: 12 units between times 2 and 6 with a
    // hold of 1 give a speed of 4 when there is no speed profile.
    const f32 T = PointTimes[(size_t)i + 1] - PointTimes[(size_t)i] - Hold(i);
    if (!(Flags & FLAG_SPEED_PROFILE))
        return T != 0.0f ? D / T : 0.0f;
    KELTO_ASSERT(!m_pfPointSpeeds.empty(), "Speeds should have been calculated");
    if (m_pfPointSpeeds.empty() || D <= 0.0f || T <= 0.0f)
        return 0.0f;
    const f32 h = m_pfPointSpeeds[(size_t)i] * T;
    const f32 l = m_pfPointSpeeds[(size_t)i + 1] * T;
    return (3.0f * (2.0f * (h + l) - 4.0f * D) * u * u + 2.0f * (6.0f * D - 4.0f * h - 2.0f * l) * u + 2.0f * h) /
           (2.0f * T);
}

// An index out of range leaves rxOut as the caller had it.
void Kelto_Cutscene_Track::GetPointRotation(s32 iIndex, Kelto_Matrix_3x3& rxOut) const
{
    KELTO_ASSERT(iIndex >= 0 && iIndex < GetNumberOfPoints(), "Track point index out of range");
    if (iIndex < 0 || iIndex >= GetNumberOfPoints())
        return;
    PointRotations[(size_t)iIndex].ToMatrix(rxOut);
}

// Prepare need not run again afterwards, as none of its tables depend on the rotations.
void Kelto_Cutscene_Track::SetPointRotation(s32 iIndex, const Kelto_Matrix_3x3& rxRotation)
{
    KELTO_ASSERT(iIndex >= 0 && iIndex < GetNumberOfPoints(), "Track point index out of range");
    if (iIndex < 0 || iIndex >= GetNumberOfPoints())
        return;
    PointRotations[(size_t)iIndex].FromMatrix(rxRotation);
}
