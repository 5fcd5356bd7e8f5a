#include "kelto/independent/light/kelto_gi_solution.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Once per level load in full, every later lookup only counted: every actor asks
// every frame on a level without samples.
Kelto_ReportLimiter& MissingSamples()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

Kelto_GI_Solution& Global()
{
    static Kelto_GI_Solution s_xSolution;
    return s_xSolution;
}

f32 Axis(const f32 afPoint[3], u32 uAxis) { return afPoint[uAxis]; }
} // namespace

void Kelto_LightCoefficients::AddLight(const f32 afColour[3], const Kelto_Vector_3& xDirection)
{
    for (u32 c = 0; c < 3; ++c)
    {
        At(c, TERM_CONSTANT) += afColour[c];
        At(c, TERM_X) += afColour[c] * xDirection.x;
        At(c, TERM_Y) += afColour[c] * xDirection.y;
        At(c, TERM_Z) += afColour[c] * xDirection.z;
    }
}

void Kelto_LightCoefficients::ScaleDynamic()
{
    for (u32 c = 0; c < 3; ++c)
    {
        At(c, TERM_CONSTANT) *= 0.23529412f;
        for (u32 t = TERM_X; t <= TERM_Z; ++t)
            At(c, t) *= 0.47058824f;
    }
}

u32 Kelto_GI_Sample::GetSplitAxisBits() const
{
    u32 uWord;
    std::memcpy(&uWord, &m_afPosition[1], sizeof(uWord));
    return uWord & 3u;
}

u32 Kelto_GI_Solution::FindNearest(const Kelto_Vector_3& xPoint, u32 auIndex[NEAREST],
                                   f32 afDistanceSquared[NEAREST]) const
{
    if (!m_pxSamples || m_uNumberOfSamples < 2)
        return 0;
    const f32 afPoint[3] = {xPoint.x, xPoint.y, xPoint.z};
    u32 uHeld = 0;
    f32 fWorst = 0.0f;
    u32 uWorstSlot = 0;
    // Each level of the tree adds at most one pending entry, and a u32 count has at most 32
    // levels. A pending subtree keeps the least squared distance from the point to its cell
    // (the sum over the axes of the squared distance to the cell's nearest split plane on each),
    // and its offsets on the three axes: by the time it comes up, the six held may already be
    // nearer than the cell, and the sum prunes far more than the one plane it was split by.
    struct Pending
    {
        u32 uNode;
        f32 fCell;
        f32 afOffset[3];
    };
    Pending axStack[40];
    u32 uDepth = 0;
    axStack[uDepth++] = Pending{0, 0.0f, {0.0f, 0.0f, 0.0f}};
    u32 i = 1;
    f32 fCell = 0.0f;
    f32 afOffset[3] = {0.0f, 0.0f, 0.0f};
    const u64 uCount = m_uNumberOfSamples;
    while (i != 0)
    {
        const Kelto_GI_Sample& xSample = m_pxSamples[i];
        const bool bInner = 2 * static_cast<u64>(i) < uCount - 1;
        // The children are side by side: fetch them while this sample is read.
        if (bInner)
        {
            __builtin_prefetch(&m_pxSamples[2 * i]);
            __builtin_prefetch(&m_pxSamples[2 * i + 1]);
        }
        u32 uAxis = xSample.GetSplitAxisBits();
        if (uAxis == 3)
        {
            // Only axes 0-2 exist; a damaged file's 3 is read as z.
            KELTO_ASSERT(false, "GI sample with split axis 3: read as z");
            uAxis = 2;
        }
        const f32 d = Axis(afPoint, uAxis) - Axis(xSample.m_afPosition, uAxis);
        u32 uNear = 0;
        if (bInner && uDepth + 2 <= KELTO_ARRAY_SIZE(axStack))
        {
            uNear = d > 0.0f ? 2 * i + 1 : 2 * i;
            const u32 uFar = d > 0.0f ? 2 * i : 2 * i + 1;
            const f32 fFarCell = fCell - afOffset[uAxis] * afOffset[uAxis] + d * d;
            if (uHeld < NEAREST || fWorst > fFarCell)
            {
                Pending& rxFar = axStack[uDepth++];
                rxFar.uNode = uFar;
                rxFar.fCell = fFarCell;
                rxFar.afOffset[0] = afOffset[0];
                rxFar.afOffset[1] = afOffset[1];
                rxFar.afOffset[2] = afOffset[2];
                rxFar.afOffset[uAxis] = d;
            }
        }
        const f32 dx = afPoint[0] - xSample.m_afPosition[0];
        const f32 dy = afPoint[1] - xSample.m_afPosition[1];
        const f32 dz = afPoint[2] - xSample.m_afPosition[2];
        const f32 s = dx * dx + dy * dy + dz * dz;
        if (uHeld < NEAREST)
        {
            auIndex[uHeld] = i;
            afDistanceSquared[uHeld] = s;
            if (s > fWorst)
            {
                fWorst = s;
                uWorstSlot = uHeld;
            }
            ++uHeld;
        }
        else if (s < fWorst)
        {
            auIndex[uWorstSlot] = i;
            afDistanceSquared[uWorstSlot] = s;
            fWorst = afDistanceSquared[0];
            uWorstSlot = 0;
            for (u32 u = 1; u < NEAREST; ++u)
            {
                if (afDistanceSquared[u] > fWorst)
                {
                    fWorst = afDistanceSquared[u];
                    uWorstSlot = u;
                }
            }
        }
        // The near child shares this cell's distance and offsets.
        if (uNear != 0)
        {
            i = uNear;
            continue;
        }
        do
        {
            --uDepth;
            i = axStack[uDepth].uNode;
        } while (i != 0 && uHeld == NEAREST && !(fWorst > axStack[uDepth].fCell));
        fCell = axStack[uDepth].fCell;
        afOffset[0] = axStack[uDepth].afOffset[0];
        afOffset[1] = axStack[uDepth].afOffset[1];
        afOffset[2] = axStack[uDepth].afOffset[2];
    }
    return uHeld;
}

Kelto_LightCoefficients Kelto_GI_Solution::GetLighting(const Kelto_Vector_3& xPoint) const
{
    Kelto_LightCoefficients xResult;
    xResult.Clear();
    if (!m_pxSamples || m_uNumberOfSamples == 0)
    {
        const bool bFirst = MissingSamples().GetCount() == 0;
        MissingSamples().Allow();
        if (bFirst)
            Kelto_Assert_ReportLimited(__FILE__, __LINE__, 0,
                                       "There are no GI samples. Please flag level and/or select Recalc Entity GI "
                                       "Solution in the GI mode.");
        for (u32 c = 0; c < 3; ++c)
            xResult.At(c, Kelto_LightCoefficients::TERM_Y) = -1.0f;
        return xResult;
    }
    u32 auIndex[NEAREST];
    f32 afDistanceSquared[NEAREST];
    const u32 uFound = FindNearest(xPoint, auIndex, afDistanceSquared);
    if (uFound == 0)
        return xResult;
    f32 fWeights = 0.0f;
    for (u32 u = 0; u < uFound; ++u)
    {
        const f32 w = 1.0f / (afDistanceSquared[u] + 0.001f);
        fWeights += w;
        const Kelto_LightCoefficients& x = m_pxSamples[auIndex[u]].m_xCoefficients;
        for (u32 k = 0; k < Kelto_LightCoefficients::COUNT; ++k)
            xResult.m_afValue[k] += w * x.m_afValue[k];
    }
    const f32 fInverse = 1.0f / fWeights;
    for (f32& f : xResult.m_afValue)
        f *= fInverse;
    return xResult;
}

const Kelto_GI_Solution& Kelto_GI_Solution::GetGlobal()
{
    // The chunk reader owns the array; a new level's chunk replaces it.
    Kelto_GI_Solution& s = Global();
    s.m_pxSamples = reinterpret_cast<const Kelto_GI_Sample*>(Kelto_Chunk_GI_Solution::GetSamples());
    s.m_uNumberOfSamples = s.m_pxSamples ? Kelto_Chunk_GI_Solution::GetNumberOfSamples() : 0;
    return s;
}

Kelto_LightCoefficients Kelto_GI_Solution::GetGlobalLighting(const Kelto_Vector_3& xPoint)
{
    return GetGlobal().GetLighting(xPoint);
}

void Kelto_GI_Solution::Initialise()
{
    Global() = Kelto_GI_Solution();
    MissingSamples().Reset();
}

void Kelto_GI_Solution::Reset()
{
    Kelto_Chunk_GI_Solution::FreeSamples();
    Global() = Kelto_GI_Solution();
    MissingSamples().Reset();
}

void Kelto_GI_Solution::Shutdown() { Reset(); }

u32 Kelto_GI_Solution::GetMissingSampleReports() { return MissingSamples().GetCount(); }
