/*
 * Stores timed places in a ring and interpolates the path between them. Record writes at the
 * newest slot and the queries count back from it by age, relying on times that never fall towards
 * the newest. NearestPlace takes both ends of its span from PlaceAt, so a span that reaches beyond
 * the history is held to its oldest or newest place.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_placehistory.h"

#include <cmath>

namespace
{
Kelto_Vector_3 Between(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 f) { return a + (b - a) * f; }
} // namespace

void Talmor_PlaceHistory::Record(f32 fTime, const Kelto_Vector_3& xPlace)
{
    // A NaN time would slip past the clock test below and then fail the ordering tests of the
    // queries.
    if (!std::isfinite(fTime) || !std::isfinite(xPlace.x) || !std::isfinite(xPlace.y) || !std::isfinite(xPlace.z))
        return;
    if (m_uCount > 0 && fTime < At(0).fTime)
        m_uCount = 0;
    // The newest place follows the body until it is a step after the one before it.
    const bool bReplace = m_uCount >= 2 && At(0).fTime - At(1).fTime < fSPACING;
    // With places at 0.00 and 0.02, a record at 0.08 overwrites the second, as their gap is still
    // 0.02; the next, at 0.10, finds a gap of 0.08 and takes a new slot.
    if (!bReplace)
    {
        m_uNewest = m_uCount == 0 ? 0 : (m_uNewest + 1) % uNUM_PLACES;
        if (m_uCount < uNUM_PLACES)
            ++m_uCount;
    }
    m_axPlaces[m_uNewest] = {fTime, xPlace};
}

f32 Talmor_PlaceHistory::GetNewestTime() const { return m_uCount ? At(0).fTime : 0.0f; }

f32 Talmor_PlaceHistory::GetOldestTime() const { return m_uCount ? At(m_uCount - 1).fTime : 0.0f; }

bool Talmor_PlaceHistory::PlaceAt(f32 fTime, Kelto_Vector_3& rxPlace) const
{
    if (m_uCount == 0)
        return false;
    rxPlace = At(0).xPlace;
    if (!(fTime < At(0).fTime))
        return true;
    for (u32 uAge = 1; uAge < m_uCount; ++uAge)
    {
        const Place& rxOlder = At(uAge);
        const Place& rxNewer = At(uAge - 1);
        if (fTime >= rxOlder.fTime)
        {
            const f32 fSpan = rxNewer.fTime - rxOlder.fTime;
            rxPlace = fSpan > 0.0f ? Between(rxOlder.xPlace, rxNewer.xPlace, (fTime - rxOlder.fTime) / fSpan) : rxNewer.xPlace;
            return true;
        }
    }
    rxPlace = At(m_uCount - 1).xPlace;
    return true;
}

bool Talmor_PlaceHistory::NearestPlace(f32 fFrom, f32 fTo, const Kelto_Vector_3& xTarget, Kelto_Vector_3& rxPlace) const
{
    Kelto_Vector_3 xStart;
    if (!PlaceAt(fFrom, xStart))
        return false;
    rxPlace = xStart;
    f32 fBest = (xStart - xTarget).MagnitudeSquared();
    // Each straight run of the path within the span, from its older end.
    auto Consider = [&](const Kelto_Vector_3& a, const Kelto_Vector_3& b) {
        const Kelto_Vector_3 xRun = b - a;
        const f32 fLength = xRun.MagnitudeSquared();
        // The target's projection onto the run, as a fraction of it; a run of no length uses its
        // start.
        f32 f = fLength > 0.0f ? (xTarget - a).Dot(xRun) / fLength : 0.0f;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        const Kelto_Vector_3 xOn = Between(a, b, f);
        const f32 fDistance = (xOn - xTarget).MagnitudeSquared();
        if (fDistance < fBest)
        {
            fBest = fDistance;
            rxPlace = xOn;
        }
    };
    Kelto_Vector_3 xFrom = xStart;
    // Times rise towards age 0, so the first place at or after fTo can end the walk.
    for (u32 uAge = m_uCount; uAge-- > 0;)
    {
        const Place& rxRecorded = At(uAge);
        if (!(rxRecorded.fTime > fFrom))
            continue;
        if (!(rxRecorded.fTime < fTo))
            break;
        Consider(xFrom, rxRecorded.xPlace);
        xFrom = rxRecorded.xPlace;
    }
    Kelto_Vector_3 xEnd;
    PlaceAt(fTo, xEnd);
    Consider(xFrom, xEnd);
    return true;
}
