/*
 * Compares the offset between two positions with a range, either as a sphere or as an upright
 * cylinder whose horizontal and vertical parts are tested apart. Resolve fills one Measure for
 * DoTest and for GetDebugText; the test works on squares, while the text takes roots to show real
 * distances. Each of them resolves the values afresh, so the text can show figures other than
 * those of the last test.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_rangecheck.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_rangecheck.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_RANGE_CHECK, Vesk_Behaviour_BTC_RangeCheck, Vesk_BehaviourParams_BTC_RangeCheck)

namespace
{
template <class T>
bool ResolveAs(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxBehaviour, T& rtOut)
{
    Kelto_Any_Type xAny;
    return xValue.GetValue(pxBehaviour, xAny, Kelto_Any_Type()) && xAny.GetValue(rtOut);
}
} // namespace

bool Vesk_Behaviour_BTC_RangeCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_RANGE_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

// Evaluates only what the shape and comparison use: a sphere with lower-than needs two positions
// and one range, a cylinder with between needs six values. A threshold that is not used therefore
// cannot fail the test. After a false return the measure may be partly filled, so callers drop it.
bool Vesk_Behaviour_BTC_RangeCheck::Resolve(const Vesk_BehaviourParams_BTC_RangeCheck& xParams, Measure& rxMeasure)
{
    const bool bCylinder = xParams.m_iShape == VESK_RANGE_CYLINDER;
    const bool bBetween = xParams.m_iComparison == VESK_RANGE_BETWEEN;
    return ResolveAs(xParams.m_xPositionA, this, rxMeasure.xA) && ResolveAs(xParams.m_xPositionB, this, rxMeasure.xB) &&
           ResolveAs(xParams.m_xRange, this, rxMeasure.fRange) &&
           (!bCylinder || ResolveAs(xParams.m_xHeight, this, rxMeasure.fHeight)) &&
           (!bBetween || ResolveAs(xParams.m_xOuterRange, this, rxMeasure.fOuterRange)) &&
           (!bBetween || !bCylinder || ResolveAs(xParams.m_xOuterHeight, this, rxMeasure.fOuterHeight));
}

bool Vesk_Behaviour_BTC_RangeCheck::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_RANGE_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_RangeCheck& xParams = *static_cast<const Vesk_BehaviourParams_BTC_RangeCheck*>(pxBase);
    Measure xMeasure;
    if (!Resolve(xParams, xMeasure))
        return false;
    // Squared as read: a negative threshold counts as its size.
    const f32 fR2 = xMeasure.fRange * xMeasure.fRange;
    const f32 fH2 = xMeasure.fHeight * xMeasure.fHeight;
    const f32 fOuterR2 = xMeasure.fOuterRange * xMeasure.fOuterRange;
    const f32 fOuterH2 = xMeasure.fOuterHeight * xMeasure.fOuterHeight;
    const Kelto_Vector_3 xD = xMeasure.xA - xMeasure.xB;
    // A shape value other than the cylinder is measured as a sphere.
    if (xParams.m_iShape != VESK_RANGE_CYLINDER)
    {
        const f32 fD2 = xD.MagnitudeSquared();
        switch (xParams.m_iComparison)
        {
        case VESK_RANGE_LOWER_THAN:
            return fD2 < fR2;
        case VESK_RANGE_BETWEEN:
            // Both limits are included here, unlike in the two strict comparisons. With ranges 3
            // and 5, an offset of (3, 0, 4) has a squared length of 25 and passes at 25 <= 25. An
            // outer range smaller than the inner one can never hold.
            return fR2 <= fD2 && fD2 <= fOuterR2;
        case VESK_RANGE_HIGHER_THAN:
            return fD2 > fR2;
        default:
            return false;
        }
    }
    // Y is the vertical axis, so x and z together make the horizontal distance.
    const f32 fHorizontal2 = xD.x * xD.x + xD.z * xD.z;
    const f32 fVertical2 = xD.y * xD.y;
    switch (xParams.m_iComparison)
    {
    case VESK_RANGE_LOWER_THAN:
        return fHorizontal2 < fR2 && fVertical2 < fH2;
    case VESK_RANGE_BETWEEN:
        // Between means inside the outer cylinder but not inside the inner one, and leaving the
        // inner one in a single part is enough. With inner range 2 and height 1, outer range 5 and
        // height 3, an offset of (1, 2, 0) passes: 1 is below 4, but the vertical 4 reaches 1 and
        // stays within 9.
        return (fHorizontal2 >= fR2 || fVertical2 >= fH2) && fHorizontal2 <= fOuterR2 && fVertical2 <= fOuterH2;
    case VESK_RANGE_HIGHER_THAN:
        // Being past the side, or past the top or bottom, puts the offset outside, hence the or.
        // An offset exactly on the surface is neither lower nor higher.
        return fHorizontal2 > fR2 || fVertical2 > fH2;
    default:
        return false;
    }
}

bool Vesk_Behaviour_BTC_RangeCheck::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_RANGE_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_RangeCheck& xParams = *static_cast<const Vesk_BehaviourParams_BTC_RangeCheck*>(pxBase);
    Vesk_Behaviour_BTC_Base::GetDebugText(rsText);
    Measure xMeasure;
    const s32 iComparison = xParams.m_iComparison;
    // A comparison outside the known values shows as an error here, while DoTest just returns
    // false for it. The error still returns true, because there is text to show.
    if (!Resolve(xParams, xMeasure) || iComparison < VESK_RANGE_LOWER_THAN || iComparison > VESK_RANGE_HIGHER_THAN)
    {
        rsText += " - ERROR";
        return true;
    }
    const Kelto_Vector_3 xD = xMeasure.xA - xMeasure.xB;
    // A very large float can take about forty characters in this format, so the bounded print may
    // cut the line short but does not overrun the buffer.
    char acLine[160];
    if (xParams.m_iShape != VESK_RANGE_CYLINDER)
    {
        const f32 fDistance = std::sqrt(xD.MagnitudeSquared());
        if (iComparison == VESK_RANGE_BETWEEN)
            std::snprintf(acLine, sizeof(acLine), ". Range %.1f ( %.1f <-> %.1f )", fDistance, xMeasure.fRange,
                          xMeasure.fOuterRange);
        else
            std::snprintf(acLine, sizeof(acLine), ". Range %.1f %c %.1f", fDistance,
                          iComparison == VESK_RANGE_LOWER_THAN ? '<' : '>', xMeasure.fRange);
    }
    else
    {
        const f32 fHorizontal = std::sqrt(xD.x * xD.x + xD.z * xD.z);
        // The absolute value matches the squared test, which ignores which position is higher.
        // Thresholds print with their own sign, so a range of -5 shows as -5.0 although it is
        // tested as 5.
        const f32 fVertical = std::fabs(xD.y);
        if (iComparison == VESK_RANGE_BETWEEN)
            std::snprintf(acLine, sizeof(acLine), ". Range {%.1f,%.1f} ( {%.1f,%.1f} <-> {%.1f,%.1f} )", fHorizontal,
                          fVertical, xMeasure.fRange, xMeasure.fHeight, xMeasure.fOuterRange, xMeasure.fOuterHeight);
        else
            std::snprintf(acLine, sizeof(acLine), ". Range {%.1f,%.1f} %c {%.1f,%.1f}", fHorizontal, fVertical,
                          iComparison == VESK_RANGE_LOWER_THAN ? '<' : '>', xMeasure.fRange, xMeasure.fHeight);
    }
    rsText += acLine;
    return true;
}

bool Vesk_Behaviour_BTC_RangeCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_RangeCheck", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Older blocks kept copies of the parameters; they are read past and dropped.
    Vesk_MetaValue xDropped;
    s32 iDropped = 0;
    u32 uDropped = 0;
    f32 fDropped = 0.0f;
    // Each old version has its own layout after the base data, and its fields must be read in this
    // order and number to leave the stream at the right place. Version 1, for example, holds a
    // metavalue, an integer, two floats and another metavalue, while version 0 holds plain values
    // only.
    switch (uVersion)
    {
    case 2:
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        xStream >> iDropped;
        return xDropped.ReadFromChunkStream(xStream) && xDropped.ReadFromChunkStream(xStream) &&
               xDropped.ReadFromChunkStream(xStream);
    case 1:
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        xStream >> iDropped >> fDropped >> fDropped;
        return xDropped.ReadFromChunkStream(xStream);
    case 0:
        xStream >> uDropped >> iDropped >> fDropped >> fDropped;
        return true;
    default:
        return true;
    }
}

void Vesk_Behaviour_BTC_RangeCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // No parameter copies follow the base data, so the version written must be one that the
    // reader's switch sends to its default case.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
