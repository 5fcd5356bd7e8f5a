/*
 * Projects decals onto the triangles of the physics environment and hands the resulting strips to
 * the platform renderer. A decal combines a template with an orientation frame; a failed lookup or
 * an unusable normal leaves the template null, which the projection and the debug drawing read as
 * nothing to place. CreateDecal leads to AddDecal, which collects the faces around the decal's
 * box, and ProjectFace clips each one, gives it texture coordinates and orders it as a strip. The
 * state is static: Initialise creates the renderer that receives the strips, Render draws it, and
 * Shutdown deletes it. While debug info is switched on, each decal that can be placed also leaves
 * a record for RenderDebugInfo to draw and age out.
 */
#include "kelto/independent/decals/kelto_decal_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/decals/kelto_decal_buffer.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/light/kelto_gi_solution.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

Kelto_Decal_Renderer* Kelto_Decal_System::s_pxRenderer = nullptr;
// Singly linked and owned here, newest first: AddDecal pushes at the head. The expiry in
// RenderDebugInfo and the re-add in Render both depend on that order.
Kelto_Decal_DebugRecord* Kelto_Decal_System::s_pxDebugRecords = nullptr;
// Written by AddDecal and read back by ComputeTangentFrame, so the frame's normal belongs to the
// decal added last.
Kelto_Vector_3 Kelto_Decal_System::s_xLastDecalNormal(0.0f, 0.0f, 0.0f);
Kelto_Decal_System::TemplateLookup Kelto_Decal_System::s_pfnTemplateLookup = nullptr;
Kelto_Decal_System::MaterialLookup Kelto_Decal_System::s_pfnMaterialLookup = nullptr;
Kelto_Decal_System::ProjectInitialise Kelto_Decal_System::s_pfnProjectInitialise = nullptr;
// Set by RenderDebugInfo and cleared by Render, so that Render can tell whether the debug drawing
// was already done since the previous Render.
bool Kelto_Decal_System::s_bDebugRenderHasRun = false;

namespace
{
const u32 RENDER_FLAG_DECALS = 10;
// In seconds, like the records' times, which are milliseconds divided by 1000.
const float DEBUG_RECORD_LIFETIME = 20.0f;
// With texture clipping a face only has to be not turned away: the clipping trims the rest.
const float CLIPPED_FACE_THRESHOLD = -0.7f;
const u16 DECAL_IGNORED_POLYGON_FLAGS = 2;

// Defaults of the console variables that Initialise registers. The variables are given the
// addresses of these fields, so the one instance has to stay in place for the whole run.
struct DecalSettings
{
    bool bRenderDebugInfo = false;
    // A one-shot request: Render clears it as soon as it has seen it.
    bool bReAddLastDecal = false;
    // Applies to decals placed without texture clipping. It is the cosine of the largest angle
    // between the decal's and the face's normals: 0.25 lets through faces up to about 75 degrees
    // away.
    float fNormalDotThreshold = 0.25f;
    bool bRenderBB = true;
    bool bRenderClipBox = true;
    bool bRenderRejectedEnvPolys = false;
    bool bRenderAcceptedEnvPolys = false;
    bool bRenderClippedPolys = true;
    bool bRenderAxis = true;
};
DecalSettings g_xSettings;

void AddBoolVar(const Kelto_UnicodeChar* wszName, bool* pb)
{
    // The check lets Initialise run more than once without registering the same name again.
    if (!Kelto_CommandConsole::FindVar(wszName))
        Kelto_CommandConsole::AddVar_Bool(wszName, pb);
}

void FreeDebugRecords(Kelto_Decal_DebugRecord* pxRecord)
{
    // Frees the given record and everything after it; null is fine. The caller still has to clear
    // whichever pointer led to the first record.
    while (pxRecord)
    {
        // The link has to be read before the delete, as it lives inside the record.
        Kelto_Decal_DebugRecord* pxNext = pxRecord->m_pxNext;
        delete pxRecord;
        pxRecord = pxNext;
    }
}

u32 WithAlpha(u32 uColour, s32 iAlpha)
{
    // The alpha goes to the top byte and replaces what the colour had there: 200 (0xC8) with
    // 0xFF0000 gives 0xC8FF0000. It has to lie in 0 to 255, since higher bits are shifted out.
    return ((u32)iAlpha << 24) | (uColour & 0x00FFFFFFu);
}

void DrawLine(const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32 uColour)
{
    Platform_DebugDrawAlignedLineHook(Kelto_AVector3(a), Kelto_AVector3(b), uColour);
}

Kelto_Vector_3 FaceNormal(const Kelto_Vector_3& p0, const Kelto_Vector_3& p1, const Kelto_Vector_3& p2)
{
    // The corner order decides the side: the corners run anticlockwise when seen from the side the
    // normal points to. Corners in one line give a zero cross product, hence no usable direction,
    // and callers have to test for that.
    Kelto_Vector_3 n = (p1 - p0) ^ (p2 - p0);
    n.Normalise();
    return n;
}

// Half sizes of the decal's box along orientation columns 0, 1 and 2, with the decal's scale
// applied.
struct Extents
{
    float ex;
    float ey;
    float ez;
};

// False for a decal that cannot be placed: no template, no material, or no size.
bool GetExtents(const Kelto_Decal& xDecal, Extents& rxOut)
{
    const Kelto_Decal_Template* pxTemplate = xDecal.m_pxDecalTemplate;
    // Slots start at 1 for real materials, so this one test covers both 0 (no material) and -1
    // (the default template). The output is not written on this path, so a caller that goes on
    // regardless has to initialise it.
    if (!pxTemplate || pxTemplate->m_iMaterialSlot <= 0)
        return false;
    const float s = xDecal.m_fScale;
    rxOut.ex = pxTemplate->m_fXHalfExtent * s;
    rxOut.ey = pxTemplate->m_fYHalfExtent * s;
    rxOut.ez = pxTemplate->m_fDepthHalfExtent * s;
    // The texture coordinates divide by the extents; NaN fails too.
    return rxOut.ex > 0.0f && rxOut.ey > 0.0f && rxOut.ez > 0.0f;
}

Kelto_Vector_3 Unit(Kelto_Vector_3 v)
{
    v.Normalise();
    return v;
}
} // namespace

// -------------------------------------------------------------------------------------------
// Placement

void Kelto_Decal::TakeInfo(const Kelto_Vector_3& xPosition, const Kelto_Decal_Info& xInfo)
{
    // The rotation is not kept in the decal. The constructors that take a normal pass it to the
    // orientation step instead.
    m_xPosition = xPosition;
    m_fScale = xInfo.m_fScale;
    m_uSurfaceObject = xInfo.m_uSurfaceObject;
}

void Kelto_Decal::LookUp(Source eSource, const Kelto_Decal_Info& xInfo)
{
    // Cleared first so that the early return for an unknown set leaves a decal that GetExtents
    // turns down.
    m_pxDecalTemplate = nullptr;
    u32 uTemplateID = xInfo.m_uID;
    if (eSource == SOURCE_SET)
    {
        const Kelto_Decal_Set* pxSet = Kelto_Decal_Manager::FindSet(xInfo.m_uID);
        if (!pxSet)
        {
            KELTO_ASSERT(false, "Failed to find decal-set");
            return;
        }
        // A set only translates its index into a template ID; from here on both sources share one
        // lookup, including a project's own if it has installed one.
        uTemplateID = (u32)pxSet->GetTemplateIndex((s32)xInfo.m_uIndex);
    }
    m_pxDecalTemplate = Kelto_Decal_System::LookUpTemplate(uTemplateID);
    KELTO_ASSERT((m_pxDecalTemplate != NULL), "null decal template");
}

void Kelto_Decal::OrientByNormal(const Kelto_Vector_3& xNormal, float fRotation)
{
    // A zero normal has no direction to take: the orientation would not be finite.
    if (xNormal.MagnitudeSquared() == 0.0f || !std::isfinite(xNormal.MagnitudeSquared()))
    {
        // NaN compares unequal to zero, which is why the finite test stands beside the zero test.
        // Dropping the template cancels the decal, so the orientation left unset here is not used
        // for placement.
        KELTO_ASSERT(0, "Null surface normal vector");
        m_pxDecalTemplate = nullptr;
        return;
    }
    // Column 2 of the frame is the decal's projection axis. The direction alone does not settle
    // how the decal is turned about it; the rotation below adds the caller's angle.
    Kelto_Matrix_3x3::FromDirection(m_xOrientation, xNormal);
    // Quaternions take half the angle. A quarter turn (1.5708) about (0, 0, 1) has h = 0.7854 and
    // gives (0, 0, 0.7071, 0.7071).
    const float h = fRotation * 0.5f;
    if (h == 0.0f)
        return;
    // A normal of any other length would make the quaternion skew the decal's axes.
    const Kelto_Vector_3 n = Unit(xNormal);
    const float fSin = std::sin(h);
    Kelto_Matrix_3x3 xRotation;
    Kelto_Quat(n.x * fSin, n.y * fSin, n.z * fSin, std::cos(h)).ToMatrix(xRotation);
    // Multiplying from the left turns the finished frame about the world-space normal, so column 2
    // keeps its direction and only the other two columns swing round.
    m_xOrientation = xRotation * m_xOrientation;
}

void Kelto_Decal::OrientByNormalAndTop(const Kelto_Vector_3& xNormal, const Kelto_Vector_3& xTop, float fRotation)
{
    Kelto_Vector_3 n = xNormal;
    if (n.MagnitudeSquared() == 0.0f || !std::isfinite(n.MagnitudeSquared()))
    {
        KELTO_ASSERT(0, "Null surface normal vector");
        m_pxDecalTemplate = nullptr;
        return;
    }
    n.Normalise();
    // Top only has to be a rough hint: it need be neither of unit length nor at right angles to
    // the normal. With n = (0, 0, 1) and top = (0, 1, 0) the side is (1, 0, 0) and the up below is
    // (0, 1, 0). A zero top, or one along the normal, gives a zero side and cancels the decal.
    Kelto_Vector_3 xSide = xTop ^ n;
    if (xSide.MagnitudeSquared() == 0.0f || !std::isfinite(xSide.MagnitudeSquared()))
    {
        KELTO_ASSERT(false, "Surface normal parallel to top direction");
        m_pxDecalTemplate = nullptr;
        return;
    }
    xSide.Normalise();
    // Already of unit length, because n and xSide are perpendicular unit vectors.
    const Kelto_Vector_3 xUp = n ^ xSide;
    m_xOrientation.SetColumns(xSide, xUp, n);
    const float h = fRotation * 0.5f;
    if (h == 0.0f)
        return;
    const float fSin = std::sin(h);
    Kelto_Matrix_3x3 xRotation;
    Kelto_Quat(n.x * fSin, n.y * fSin, n.z * fSin, std::cos(h)).ToMatrix(xRotation);
    m_xOrientation = xRotation * m_xOrientation;
}

Kelto_Decal::Kelto_Decal(Source eSource, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                         const Kelto_Decal_Info& xInfo)
{
    TakeInfo(xPosition, xInfo);
    LookUp(eSource, xInfo);
    OrientByNormal(xNormal, xInfo.m_fRotation);
}

Kelto_Decal::Kelto_Decal(Source eSource, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                         const Kelto_Vector_3& xTop, const Kelto_Decal_Info& xInfo)
{
    TakeInfo(xPosition, xInfo);
    LookUp(eSource, xInfo);
    OrientByNormalAndTop(xNormal, xTop, xInfo.m_fRotation);
}

Kelto_Decal::Kelto_Decal(Source eSource, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                         const Kelto_Decal_Info& xInfo)
{
    TakeInfo(xPosition, xInfo);
    LookUp(eSource, xInfo);
    // The matrix is taken as it is, and the rotation in xInfo has no effect. ProjectFace reads the
    // columns as texture U axis, texture V axis and projection axis.
    m_xOrientation = xOrientation;
}

Kelto_Decal::Kelto_Decal(const Kelto_Decal_Template* pxTemplate, const Kelto_Vector_3& xPosition,
                         const Kelto_Vector_3& xNormal, const Kelto_Decal_Info& xInfo)
{
    TakeInfo(xPosition, xInfo);
    // Only the pointer is kept, so the template has to outlive the decal and any debug record that
    // copies it.
    m_pxDecalTemplate = pxTemplate;
    KELTO_ASSERT((m_pxDecalTemplate != NULL), "null decal template");
    OrientByNormal(xNormal, xInfo.m_fRotation);
}

Kelto_Decal::Kelto_Decal(const Kelto_Decal_Template* pxTemplate, const Kelto_Vector_3& xPosition,
                         const Kelto_Vector_3& xNormal, const Kelto_Vector_3& xTop, const Kelto_Decal_Info& xInfo)
{
    TakeInfo(xPosition, xInfo);
    m_pxDecalTemplate = pxTemplate;
    KELTO_ASSERT((m_pxDecalTemplate != NULL), "null decal template");
    OrientByNormalAndTop(xNormal, xTop, xInfo.m_fRotation);
}

Kelto_Decal::Kelto_Decal(const Kelto_Decal_Template* pxTemplate, const Kelto_Vector_3& xPosition,
                         const Kelto_Matrix_3x3& xOrientation, const Kelto_Decal_Info& xInfo)
{
    TakeInfo(xPosition, xInfo);
    m_pxDecalTemplate = pxTemplate;
    m_xOrientation = xOrientation;
}

// -------------------------------------------------------------------------------------------
// Projection

s32 Kelto_Decal_System::ClipToPlane(const Kelto_Vector_3* axIn, s32 iNumIn, const Kelto_Vector_3& xNormal, float fOffset,
                                    Kelto_Vector_3* axOut)
{
    // Signed distances, scaled by the normal's length; zero or more is inside. They are worked out
    // once because each vertex is needed twice, as the end of one edge and the start of the next.
    // The array's size also limits iNumIn.
    float afD[KELTO_DECAL_MAX_CLIPPED_VERTICES];
    bool bAnyInside = false;
    for (s32 i = 0; i < iNumIn; ++i)
    {
        afD[i] = axIn[i].Dot(xNormal) + fOffset;
        bAnyInside = bAnyInside || afD[i] >= 0.0f;
    }
    if (!bAnyInside)
        return 0;
    s32 iOut = 0;
    // Walks the edges from j to i, starting with the closing edge from the last vertex to the
    // first. An inside vertex is copied, and each edge that crosses the plane adds its crossing
    // point, so the order round the polygon is kept.
    for (s32 i = 0, j = iNumIn - 1; i < iNumIn; j = i++)
    {
        // A convex polygon gains at most one vertex per plane, so a triangle has at most 9 after
        // the six sides of the box. The test keeps the writes inside axOut whatever the input.
        if (iOut >= KELTO_DECAL_MAX_CLIPPED_VERTICES)
            break;
        if (afD[i] < 0.0f)
        {
            if (afD[j] >= 0.0f)
            {
                const Kelto_Vector_3 e = axIn[j] - axIn[i];
                const float f = e.Dot(xNormal);
                KELTO_ASSERT(f != 0.0f, "edge parallel to plane");
                // f is the difference of the two distances, so t is the share of the edge between
                // the inside vertex and the plane. With distances 1 at j and -3 at i, f is 4 and t
                // is 0.25: the crossing lies a quarter of the way from j to i.
                const float t = f != 0.0f ? std::clamp(afD[j] / f, 0.0f, 1.0f) : 0.0f;
                axOut[iOut++] = axIn[j] - e * t;
            }
            continue;
        }
        if (afD[j] < 0.0f)
        {
            // The entering edge is also measured from its inside end, here i, and its crossing has
            // to be written before vertex i to keep the order.
            const Kelto_Vector_3 e = axIn[i] - axIn[j];
            const float f = e.Dot(xNormal);
            KELTO_ASSERT(f != 0.0f, "edge parallel to plane");
            const float t = f != 0.0f ? std::clamp(afD[i] / f, 0.0f, 1.0f) : 0.0f;
            axOut[iOut++] = axIn[i] - e * t;
            if (iOut >= KELTO_DECAL_MAX_CLIPPED_VERTICES)
                break;
        }
        axOut[iOut++] = axIn[i];
    }
    return iOut;
}

s32 Kelto_Decal_System::ClipToTexture(const Kelto_Decal_Vertex* axIn, s32 iNumIn, s32 iCoordinate, bool bUpper,
                                      Kelto_Decal_Vertex* axOut)
{
    // Works on coordinates before the atlas mapping, where the whole decal texture spans 0 to 1. A
    // vertex exactly on the bound counts as inside.
    const float fBound = bUpper ? 1.0f : 0.0f;
    auto Coordinate = [iCoordinate](const Kelto_Decal_Vertex& v) { return iCoordinate == 0 ? v.m_fU : v.m_fV; };
    auto Outside = [&](const Kelto_Decal_Vertex& v) { return bUpper ? Coordinate(v) > 1.0f : Coordinate(v) < 0.0f; };
    bool bAnyInside = false;
    for (s32 i = 0; i < iNumIn; ++i)
        bAnyInside = bAnyInside || !Outside(axIn[i]);
    if (!bAnyInside)
        return 0;
    s32 iOut = 0;
    for (s32 i = 0, j = iNumIn - 1; i < iNumIn && iOut < KELTO_DECAL_MAX_CLIPPED_VERTICES; j = i++)
    {
        const bool bInside = !Outside(axIn[i]);
        if (bInside != !Outside(axIn[j]))
        {
            const Kelto_Decal_Vertex& a = axIn[j];
            const Kelto_Decal_Vertex& b = axIn[i];
            // The ends lie on different sides of the bound, so their coordinates differ and the
            // divisor is not zero. With U of -0.5 at a and 1.5 at b, the lower bound gives t = 0.5
            // / 2 = 0.25.
            const float t = (fBound - Coordinate(a)) / (Coordinate(b) - Coordinate(a));
            Kelto_Decal_Vertex x;
            x.m_xPosition = a.m_xPosition + (b.m_xPosition - a.m_xPosition) * t;
            // The clipped coordinate is set to the bound itself instead of being interpolated, so
            // rounding cannot leave the new vertex slightly outside.
            x.m_fU = iCoordinate == 0 ? fBound : a.m_fU + (b.m_fU - a.m_fU) * t;
            x.m_fV = iCoordinate == 1 ? fBound : a.m_fV + (b.m_fV - a.m_fV) * t;
            axOut[iOut++] = x;
        }
        if (bInside && iOut < KELTO_DECAL_MAX_CLIPPED_VERTICES)
            axOut[iOut++] = axIn[i];
    }
    return iOut;
}

void Kelto_Decal_System::ToStripOrder(const Kelto_Decal_Vertex* axIn, s32 iNum, Kelto_Decal_Vertex* axOut)
{
    if (iNum <= 0)
        return;
    // Takes vertices from the two ends of the polygon in turn, so that any three in a row form a
    // triangle of it: 0 1 2 3 4 becomes 0 1 4 2 3, with the triangles 0 1 4, 1 4 2 and 4 2 3. The
    // input has to be convex, and axOut must not be the same array as axIn.
    s32 iFront = 1;
    s32 iBack = iNum - 1;
    s32 iOut = 0;
    axOut[iOut++] = axIn[0];
    bool bFromFront = true;
    while (iFront <= iBack)
    {
        axOut[iOut++] = bFromFront ? axIn[iFront++] : axIn[iBack--];
        bFromFront = !bFromFront;
    }
}

s32 Kelto_Decal_System::ProjectFace(const Kelto_Decal& xDecal, bool bClipToTexture, const Kelto_Vector_3* axCorners,
                                    Kelto_Decal_Vertex* axOut)
{
    Extents xExtents;
    if (!GetExtents(xDecal, xExtents))
        return 0;
    const float ex = xExtents.ex;
    const float ey = xExtents.ey;
    const float ez = xExtents.ez;
    const Kelto_Decal_Template& t = *xDecal.m_pxDecalTemplate;
    // The columns are normalised so that the extents alone set the decal's size, even when the
    // caller's matrix carries a scale.
    const Kelto_Vector_3 X = Unit(xDecal.m_xOrientation.GetColumn0());
    const Kelto_Vector_3 Y = Unit(xDecal.m_xOrientation.GetColumn1());
    const Kelto_Vector_3 Z = Unit(xDecal.m_xOrientation.GetColumn2());
    const Kelto_Vector_3& p = xDecal.m_xPosition;

    const Kelto_Vector_3 n = FaceNormal(axCorners[0], axCorners[1], axCorners[2]);
    const float fFacing = Z.Dot(n);
    // A wall at right angles to the decal has a facing of 0. It passes the clipped threshold of
    // -0.7, so the decal can wrap round an edge, but fails the default of 0.25 used without
    // texture clipping.
    const float fThreshold = bClipToTexture ? CLIPPED_FACE_THRESHOLD : g_xSettings.fNormalDotThreshold;
    // NaN (a degenerate face) is rejected too.
    if (!(fFacing > fThreshold))
        return 0;

    // The two arrays alternate between the passes.
    Kelto_Vector_3 aaxPositions[2][KELTO_DECAL_MAX_CLIPPED_VERTICES];
    aaxPositions[0][0] = axCorners[0];
    aaxPositions[0][1] = axCorners[1];
    aaxPositions[0][2] = axCorners[2];
    s32 iNum = 3;
    const Kelto_Vector_3 axPlaneNormals[6] = {X, -X, Y, -Y, Z, -Z};
    // Each pair bounds one axis. For X the first plane keeps points with X.(v - p) >= -ex and the
    // second those with X.(v - p) <= ex.
    const float afOffsets[6] = {ex - X.Dot(p), ex + X.Dot(p), ey - Y.Dot(p), ey + Y.Dot(p), ez - Z.Dot(p), ez + Z.Dot(p)};
    s32 iCurrent = 0;
    for (s32 k = 0; k < 6 && iNum > 0; ++k)
    {
        // Every pass reads one array and writes the other, then iCurrent moves to the array just
        // written. ClipToPlane cannot work in place, as its output may run ahead of its input.
        iNum = ClipToPlane(aaxPositions[iCurrent], iNum, axPlaneNormals[k], afOffsets[k], aaxPositions[1 - iCurrent]);
        iCurrent = 1 - iCurrent;
    }
    if (iNum <= 0)
        return 0;

    Kelto_Decal_Vertex aaxVertices[2][KELTO_DECAL_MAX_CLIPPED_VERTICES];
    for (s32 i = 0; i < iNum; ++i)
    {
        Kelto_Vector_3 d = aaxPositions[iCurrent][i] - p;
        // Slides the point along the face normal by its depth, so the texture carries on down a
        // slanted or side face instead of smearing. With ex = 1, a face whose normal is X and a
        // point 0.5 along X and -0.3 along Z, the X distance becomes 0.8 and U is 0.9; without the
        // slide U would be 0.75 at every depth.
        if (bClipToTexture)
            d = d - n * d.Dot(Z);
        Kelto_Decal_Vertex& v = aaxVertices[0][i];
        v.m_xPosition = aaxPositions[iCurrent][i];
        // Maps -ex to 0, the centre to 0.5 and ex to 1.
        v.m_fU = d.Dot(X) * 0.5f / ex + 0.5f;
        v.m_fV = d.Dot(Y) * 0.5f / ey + 0.5f;
    }
    iCurrent = 0;
    // The box clipping bounds the positions, but the slide above can carry coordinates outside 0
    // to 1. Unclipped, they would reach into neighbouring parts of the atlas.
    if (bClipToTexture)
    {
        const s32 aiCoordinate[4] = {0, 0, 1, 1};
        const bool abUpper[4] = {false, true, false, true};
        for (s32 k = 0; k < 4 && iNum > 0; ++k)
        {
            iNum = ClipToTexture(aaxVertices[iCurrent], iNum, aiCoordinate[k], abUpper[k], aaxVertices[1 - iCurrent]);
            iCurrent = 1 - iCurrent;
        }
        if (iNum <= 0)
            return 0;
    }
    for (s32 i = 0; i < iNum; ++i)
    {
        Kelto_Decal_Vertex& v = aaxVertices[iCurrent][i];
        // This has to follow the texture clipping, whose bounds of 0 and 1 hold only for unmapped
        // coordinates. A negative size mirrors the texture: start 0.5 and size -0.25 send 0 to 0.5
        // and 1 to 0.25.
        v.m_fU = v.m_fU * t.m_fUSize + t.m_fUStart;
        v.m_fV = v.m_fV * t.m_fVSize + t.m_fVStart;
    }
    ToStripOrder(aaxVertices[iCurrent], iNum, axOut);
    return iNum;
}

void Kelto_Decal_System::AddDecal(const Kelto_Decal& xDecal, bool bClipToTexture)
{
    Extents xExtents;
    // Tested before anything is recorded or queried, so a decal that cannot be placed changes
    // neither the last normal nor the debug list.
    if (!GetExtents(xDecal, xExtents))
        return;
    const Kelto_Vector_3 X = xDecal.m_xOrientation.GetColumn0();
    const Kelto_Vector_3 Y = xDecal.m_xOrientation.GetColumn1();
    const Kelto_Vector_3 Z = xDecal.m_xOrientation.GetColumn2();
    s_xLastDecalNormal = Z;

    Kelto_Decal_DebugRecord* pxRecord = nullptr;
    if (g_xSettings.bRenderDebugInfo)
    {
        pxRecord = new Kelto_Decal_DebugRecord;
        pxRecord->m_xDecal = xDecal;
        pxRecord->m_fTime = (float)Kelto_Timers::GetMSecsSinceStart() / 1000.0f;
        pxRecord->m_bClipToTexture = bClipToTexture;
        pxRecord->m_pxNext = s_pxDebugRecords;
        s_pxDebugRecords = pxRecord;
    }

    Kelto_Bounding_Box xBox;
    // Encloses the eight corners of the turned box relative to its centre, then moves the result
    // to the decal's position. The axis-aligned box can be much larger than the decal, so it only
    // picks candidates; ProjectFace does the exact clipping.
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f})
                xBox.Enclose(X * (sx * xExtents.ex) + Y * (sy * xExtents.ey) + Z * (sz * xExtents.ez));
    xBox += xDecal.m_xPosition;
    if (pxRecord)
        pxRecord->m_xBox = xBox;

    Kelto_Physics_EnvironmentCache xCache;
    xCache.SetIgnoreFlags(DECAL_IGNORED_POLYGON_FLAGS);
    const bool bHitObjectOnly = (xDecal.m_pxDecalTemplate->m_uFlags & Kelto_Decal_Template::FLAG_HIT_OBJECT_ONLY) != 0;
    // The restriction needs both the template's flag and a surface object named by the caller. In
    // every other case 0 is passed.
    xCache.SetRequiredMaterial(bHitObjectOnly && xDecal.m_uSurfaceObject != 0 ? xDecal.m_uSurfaceObject : 0u);
    xCache.SetFacesOnly(true);
    xCache.Update(xBox, 0.0f);

    if (pxRecord)
    {
        s32 iFaces = 0;
        // The faces are counted first so that the record's array can be allocated in one piece.
        // The loop below walks the same list, so iFace stays within it.
        for (const Kelto_Physics_EnvironmentCache_Face* pxFace = xCache.GetFirst(); pxFace; pxFace = pxFace->m_pxNext)
            ++iFaces;
        pxRecord->m_iNumFaces = iFaces;
        pxRecord->m_pxFaces = iFaces ? new Kelto_Decal_DebugFace[(size_t)iFaces] : nullptr;
    }
    s32 iFace = 0;
    for (const Kelto_Physics_EnvironmentCache_Face* pxFace = xCache.GetFirst(); pxFace; pxFace = pxFace->m_pxNext, ++iFace)
    {
        Kelto_Vector_3 axCorners[3];
        for (u32 k = 0; k < 3; ++k)
            axCorners[k] = Kelto_Physics_Environment::GetFaceVertex(pxFace->m_uFaceID, k);
        Kelto_Decal_DebugFace* pxDebugFace = pxRecord ? &pxRecord->m_pxFaces[iFace] : nullptr;
        if (pxDebugFace)
            for (u32 k = 0; k < 3; ++k)
                pxDebugFace->m_axCorners[k] = axCorners[k];
        Kelto_Decal_Vertex axStrip[KELTO_DECAL_MAX_CLIPPED_VERTICES];
        const s32 iNum = ProjectFace(xDecal, bClipToTexture, axCorners, axStrip);
        if (iNum <= 0)
            continue;
        // Taken at the decal's centre, not at the face, so the pieces of a decal that spans
        // several faces are lit alike. Faces that were clipped away skip the lookup.
        const Kelto_Decal_Irradiance xIrradiance = SampleIrradiance(xDecal.m_xPosition);
        if (pxDebugFace)
        {
            pxDebugFace->m_iNumClipped = iNum;
            for (s32 i = 0; i < iNum; ++i)
            {
                pxDebugFace->m_axClipped[i] = axStrip[i].m_xPosition;
                pxDebugFace->m_axClippedUVs[i] = Kelto_Vector_2(axStrip[i].m_fU, axStrip[i].m_fV);
            }
        }
        // The strip is a local array reused for the next face, and the renderer pointer is null
        // until Initialise has run.
        Platform_Decal_AddDecal(s_pxRenderer, axStrip, (u32)iNum, xIrradiance, xDecal.m_pxDecalTemplate);
    }
    xCache.Clear();
}

Kelto_Decal_Irradiance Kelto_Decal_System::SampleIrradiance(const Kelto_Vector_3& xPosition)
{
    Kelto_Decal_Irradiance xIrradiance = {{0.0f, 0.0f, 0.0f}};
    // A level without samples has them reported once by the actors' lighting; a decal asking
    // would only add to the count.
    const Kelto_GI_Solution& rxSolution = Kelto_GI_Solution::GetGlobal();
    if (rxSolution.GetNumberOfSamples() == 0)
        return xIrradiance;
    const Kelto_LightCoefficients xLighting = rxSolution.GetLighting(xPosition);
    // Keeps just the constant term of each colour channel, so the result does not depend on the
    // direction of the surface.
    for (u32 c = 0; c < 3; ++c)
        xIrradiance.m_afColour[c] = xLighting.At(c, Kelto_LightCoefficients::TERM_CONSTANT);
    return xIrradiance;
}

void Kelto_Decal_System::CreateDecal(const Kelto_Decal& xDecal)
{
    const bool bDetailed = Kelto_CPUProfile::IsDetailedSpecialFX();
    // The scope object has to live until the function returns, so that the projection is counted
    // under the chosen label.
    Kelto_CPUProfile_Scope xProfile(bDetailed ? KELTO_CPU_PROFILE__SPECIALFX_DECALS : KELTO_CPU_PROFILE__SPECIALFX,
                                    bDetailed ? "SpecialFX - Decals" : "SpecialFX");
    AddDecal(xDecal, true);
}

// -------------------------------------------------------------------------------------------
// The system

Kelto_Decal_Renderer::~Kelto_Decal_Renderer()
{
    delete m_pxBuffers;
}

void Kelto_Decal_Renderer::Render()
{
    Platform_Decal_Render(this);
}

void Kelto_Decal_System::SetProjectLookups(TemplateLookup pfnTemplate, MaterialLookup pfnMaterial,
                                           ProjectInitialise pfnInitialise)
{
    // Each lookup is replaced separately, and null falls back to the decal manager's own table.
    // The initialise function is called from Initialise, so it has to be installed before that.
    s_pfnTemplateLookup = pfnTemplate;
    s_pfnMaterialLookup = pfnMaterial;
    s_pfnProjectInitialise = pfnInitialise;
}

const Kelto_Decal_Template* Kelto_Decal_System::LookUpTemplate(u32 uTemplateID)
{
    return s_pfnTemplateLookup ? s_pfnTemplateLookup(uTemplateID) : Kelto_Decal_Manager::GetTemplate(uTemplateID);
}

const Kelto_Decal_Material* Kelto_Decal_System::LookUpMaterial(u32 uMaterialSlot)
{
    return s_pfnMaterialLookup ? s_pfnMaterialLookup(uMaterialSlot) : Kelto_Decal_Manager::GetMaterial(uMaterialSlot);
}

void Kelto_Decal_System::Initialise()
{
    // The project's step runs before the platform hook and before the renderer exists.
    if (s_pfnProjectInitialise)
        s_pfnProjectInitialise();
    Platform_DecalInitialiseHook();
    if (!s_pxRenderer)
        s_pxRenderer = new Kelto_Decal_Renderer;
    AddBoolVar(u"Render.Decals.RenderDebugInfo", &g_xSettings.bRenderDebugInfo);
    AddBoolVar(u"Render.Decals.ReAddLastDecal", &g_xSettings.bReAddLastDecal);
    if (!Kelto_CommandConsole::FindVar(u"Render.Decals.NormalDotThreshold"))
        Kelto_CommandConsole::AddVar_Float(u"Render.Decals.NormalDotThreshold", &g_xSettings.fNormalDotThreshold, 0.0f, 1.0f);
    AddBoolVar(u"Render.Decals.DebugInfo.RenderBB", &g_xSettings.bRenderBB);
    AddBoolVar(u"Render.Decals.DebugInfo.RenderClipBox", &g_xSettings.bRenderClipBox);
    AddBoolVar(u"Render.Decals.DebugInfo.RenderRejectedEnvPolys", &g_xSettings.bRenderRejectedEnvPolys);
    AddBoolVar(u"Render.Decals.DebugInfo.RenderAcceptedEnvPolys", &g_xSettings.bRenderAcceptedEnvPolys);
    AddBoolVar(u"Render.Decals.DebugInfo.RenderClippedPolys", &g_xSettings.bRenderClippedPolys);
    AddBoolVar(u"Render.Decals.DebugInfo.RenderAxis", &g_xSettings.bRenderAxis);
}

void Kelto_Decal_System::Reset()
{
    // The records hold copies of decals whose template pointers can refer to the manager's tables,
    // so they must not survive a rebuild of those tables.
    FreeDebugRecords(s_pxDebugRecords);
    s_pxDebugRecords = nullptr;
    ReleaseBuffers();
    Platform_DecalResetHook();
}

void Kelto_Decal_System::ReleaseBuffers()
{
    if (!s_pxRenderer)
        return;
    delete s_pxRenderer->m_pxBuffers;
    // The renderer's destructor deletes the same pointer, so it has to be cleared here or the
    // buffers would be freed twice.
    s_pxRenderer->m_pxBuffers = nullptr;
}

void Kelto_Decal_System::InitialiseVertexBuffers() {}

void Kelto_Decal_System::ResetVertexBuffers() {}

void Kelto_Decal_System::FreeVertexBuffers()
{
    ReleaseBuffers();
}

void Kelto_Decal_System::Shutdown()
{
    // Needs the renderer, so it comes before the delete below. Each step copes with null and
    // leaves null behind.
    ReleaseBuffers();
    FreeDebugRecords(s_pxDebugRecords);
    s_pxDebugRecords = nullptr;
    delete s_pxRenderer;
    s_pxRenderer = nullptr;
    Platform_DecalShutdownHook();
}

void Kelto_Decal_System::Render()
{
    if (!Kelto_Render::GetStaticFlag(RENDER_FLAG_DECALS))
        return;
    if (g_xSettings.bReAddLastDecal)
    {
        g_xSettings.bReAddLastDecal = false;
        if (Kelto_Decal_DebugRecord* pxNewest = s_pxDebugRecords)
        {
            // The record is unlinked before the decal is added again, because AddDecal pushes a
            // new record at the head when debug info is on. Without this the list would keep both.
            s_pxDebugRecords = pxNewest->m_pxNext;
            pxNewest->m_pxNext = nullptr;
            AddDecal(pxNewest->m_xDecal, true);
            delete pxNewest;
        }
    }
    // A project that calls RenderDebugInfo itself before Render has set the flag by now, and the
    // drawing is not repeated.
    if (g_xSettings.bRenderDebugInfo && !s_bDebugRenderHasRun)
    {
        KELTO_ASSERT(0, "To use the decal debug render, you should call to Kelto_Decal_System::RenderDebugInfo in your "
                        "project render core after tonemapping, calling it by default in the Render makes it more "
                        "difficult to see");
        RenderDebugInfo();
    }
    s_bDebugRenderHasRun = false;
    if (s_pxRenderer)
        s_pxRenderer->Render();
}

void Kelto_Decal_System::RenderDebugInfo()
{
    // Set even when debug info is off, as it only tells Render that the call was made.
    s_bDebugRenderHasRun = true;
    if (!g_xSettings.bRenderDebugInfo)
        return;
    const float fNow = (float)Kelto_Timers::GetMSecsSinceStart() / 1000.0f;
    // Keeps the newest record at age zero, so the last decal stays visible at full strength until
    // another one is placed.
    if (s_pxDebugRecords)
        s_pxDebugRecords->m_fTime = fNow;
    Kelto_Decal_DebugRecord* pxPrevious = nullptr;
    for (Kelto_Decal_DebugRecord* pxRecord = s_pxDebugRecords; pxRecord; pxPrevious = pxRecord, pxRecord = pxRecord->m_pxNext)
    {
        const float fAge = fNow - pxRecord->m_fTime;
        if (fAge > DEBUG_RECORD_LIFETIME)
        {
            // Times only get older along the list, so once one record has expired all those behind
            // it have too, and the whole tail goes at once.
            FreeDebugRecords(pxRecord);
            if (pxPrevious)
                pxPrevious->m_pxNext = nullptr;
            else
                s_pxDebugRecords = nullptr;
            break;
        }
        // Fades in a straight line from 200 to 0 over the lifetime: at 5 of 20 seconds the alpha
        // is 150 and the half alpha 75.
        const s32 iAlpha = (s32)std::lround((1.0f - std::clamp(fAge / DEBUG_RECORD_LIFETIME, 0.0f, 1.0f)) * 200.0f);
        const s32 iHalfAlpha = iAlpha / 2;
        const Kelto_Decal& d = pxRecord->m_xDecal;
        const Kelto_Vector_3 X = Unit(d.m_xOrientation.GetColumn0());
        const Kelto_Vector_3 Y = Unit(d.m_xOrientation.GetColumn1());
        const Kelto_Vector_3 Z = Unit(d.m_xOrientation.GetColumn2());
        const Kelto_Vector_3& p = d.m_xPosition;
        if (g_xSettings.bRenderAxis)
        {
            DrawLine(p, p + X, WithAlpha(0xFF0000u, iAlpha));
            DrawLine(p, p + Y, WithAlpha(0x00FF00u, iAlpha));
            DrawLine(p, p + Z, WithAlpha(0x0000FFu, iAlpha));
        }
        // Zeroed because GetExtents can fail without writing to it.
        Extents e = {0.0f, 0.0f, 0.0f};
        const bool bHasExtents = GetExtents(d, e);
        if (g_xSettings.bRenderClipBox && bHasExtents)
        {
            const Kelto_Vector_3 axAxes[3] = {X * e.ex, Y * e.ey, Z * e.ez};
            const u32 auColours[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
            // Four edges along each axis, one colour per axis.
            for (s32 a = 0; a < 3; ++a)
            {
                // The two axes other than a, found by wrapping round: for a = 2 they are 0 and 1.
                // The signs sb and sc then pick the four parallel edges.
                const Kelto_Vector_3& b = axAxes[(a + 1) % 3];
                const Kelto_Vector_3& c = axAxes[(a + 2) % 3];
                for (float sb : {-1.0f, 1.0f})
                    for (float sc : {-1.0f, 1.0f})
                    {
                        const Kelto_Vector_3 o = p + b * sb + c * sc;
                        DrawLine(o - axAxes[a], o + axAxes[a], WithAlpha(auColours[a], iHalfAlpha));
                    }
            }
        }
        if (g_xSettings.bRenderBB)
            Platform_DebugDrawBoxHook(pxRecord->m_xBox, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3,
                                      WithAlpha(0xFFFF23u, iAlpha));
        Kelto_Primitive_Render::SetStateSwitch(false);
        // Repeats ProjectFace's facing test with the current console value. Changing the threshold
        // therefore recolours old records at once, while their clipped polygons stay as they were
        // recorded.
        const float fThreshold = pxRecord->m_bClipToTexture ? CLIPPED_FACE_THRESHOLD : g_xSettings.fNormalDotThreshold;
        for (s32 f = 0; f < pxRecord->m_iNumFaces; ++f)
        {
            const Kelto_Decal_DebugFace& rxFace = pxRecord->m_pxFaces[f];
            const Kelto_Vector_3 P0(rxFace.m_axCorners[0]);
            const Kelto_Vector_3 P1(rxFace.m_axCorners[1]);
            const Kelto_Vector_3 P2(rxFace.m_axCorners[2]);
            const Kelto_Vector_3 n = FaceNormal(P0, P1, P2);
            if (!(Z.Dot(n) > fThreshold))
            {
                if (g_xSettings.bRenderRejectedEnvPolys)
                {
                    DrawLine(P0, P1, WithAlpha(0xFF0000u, iHalfAlpha));
                    DrawLine(P1, P2, WithAlpha(0xFF0000u, iHalfAlpha));
                    DrawLine(P2, P0, WithAlpha(0xFF0000u, iHalfAlpha));
                }
                continue;
            }
            if (g_xSettings.bRenderAcceptedEnvPolys)
            {
                DrawLine(P0, P1, WithAlpha(0x00FF00u, iHalfAlpha));
                DrawLine(P1, P2, WithAlpha(0x00FF00u, iHalfAlpha));
                DrawLine(P2, P0, WithAlpha(0x00FF00u, iHalfAlpha));
                const Kelto_Vector_3 c = (P0 + P1 + P2) * (1.0f / 3.0f);
                DrawLine(c, c + n, WithAlpha(0x00FF00u, iHalfAlpha));
            }
            const s32 iNum = rxFace.m_iNumClipped;
            if (iNum == 0 || !g_xSettings.bRenderClippedPolys)
                continue;
            Kelto_Vector_3 axFrame[3];
            for (s32 k = 0; k < 3 && k < iNum; ++k)
                axFrame[k] = Kelto_Vector_3(rxFace.m_axClipped[k]);
            Kelto_Vector_3 xNormal;
            Kelto_Vector_3 xTangent;
            Kelto_Vector_3 xBinormal;
            // One frame, taken from the first three vertices, is used for the whole strip: the
            // face is flat and its texture mapping is linear.
            ComputeTangentFrame(axFrame, rxFace.m_axClippedUVs, xNormal, xTangent, xBinormal);
            // The vertices are stored in strip order, so each run of three is a triangle; 5
            // vertices give 3 triangles.
            for (s32 k = 0; k + 2 < iNum; ++k)
            {
                const Kelto_Vector_3 a(rxFace.m_axClipped[k]);
                const Kelto_Vector_3 b(rxFace.m_axClipped[k + 1]);
                const Kelto_Vector_3 c(rxFace.m_axClipped[k + 2]);
                DrawLine(a, b, WithAlpha(0xFFFFFFu, iAlpha));
                DrawLine(a, c, WithAlpha(0xFFFFFFu, iAlpha));
                const Kelto_Vector_3 m = (a + b + c) * (1.0f / 3.0f);
                DrawLine(m, m + xTangent * 0.3f, WithAlpha(0xFF0000u, iAlpha));
                DrawLine(m, m + xBinormal * 0.3f, WithAlpha(0x00FF00u, iAlpha));
                DrawLine(m, m + xNormal * 0.3f, WithAlpha(0x0000FFu, iAlpha));
                DrawLine(m, m + n * 0.3f, WithAlpha(0xFFFFFFu, iAlpha));
            }
        }
        Kelto_Primitive_Render::SetStateSwitch(true);
    }
}

void Kelto_Decal_System::ComputeTangentFrame(const Kelto_Vector_3* axPositions, const Kelto_Vector_2* axUVs,
                                             Kelto_Vector_3& rxNormal, Kelto_Vector_3& rxTangent, Kelto_Vector_3& rxBinormal)
{
    const Kelto_Vector_3 e1 = axPositions[1] - axPositions[0];
    const Kelto_Vector_3 e2 = axPositions[2] - axPositions[0];
    const float dU1 = axUVs[1].x - axUVs[0].x;
    const float dU2 = axUVs[2].x - axUVs[0].x;
    const float dV1 = axUVs[1].y - axUVs[0].y;
    const float dV2 = axUVs[2].y - axUVs[0].y;
    // Solves e1 = T * dU1 + B * dV1 and e2 = T * dU2 + B * dV2 for T. A determinant near zero
    // means the coordinates span no area, and the first edge then stands in for the tangent.
    const float det = dU1 * dV2 - dU2 * dV1;
    Kelto_Vector_3 T = std::fabs(det) > 0.0001f ? (e1 * dV2 - e2 * dV1) * (1.0f / det) : e1;
    Kelto_Vector_3 B;
    // B comes from whichever equation has a usable V difference, to avoid dividing by almost
    // nothing. If V does not change along either edge, B falls back to T.
    if (std::fabs(dV1) > 0.0001f)
        B = (e1 - T * dU1) * (1.0f / dV1);
    else if (std::fabs(dV2) > 0.0001f)
        B = (e2 - T * dU2) * (1.0f / dV2);
    else
        B = T;
    // The binormal points towards decreasing V. For e1 = (1, 0, 0) with UV step (1, 0) and e2 =
    // (0, 1, 0) with step (0, 1), T is (1, 0, 0) and B ends as (0, -1, 0).
    B = -B;
    T.Normalise();
    B.Normalise();
    rxTangent = T;
    rxBinormal = B;
    // The normal is not derived from the positions passed in, and it is not normalised here.
    rxNormal = s_xLastDecalNormal;
}
