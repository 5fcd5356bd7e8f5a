// The "PHEN" physics-environment reader, then cache gathers and rays on whatever it
// accepted. Entries that a gather hands out must name vertices that exist; a loaded
// environment must answer every query without reading outside its arrays.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{

// Feeds one environment block to the reader and, if it is accepted, queries the result from
// several places. Up to 16 polygons spread over the environment, where their bounds are usable,
// each get a cache gather and rays from two sides; a gather over one large box and a last ray
// follow. WalkCache and Rays test the answers and abort through Check when one breaks a rule. The
// environment is global state, so a loaded one is reset before the input ends. The seeds written
// here are made once, before the first input is read.
void WriteSeeds()
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(4, 0, 0), Kelto_Vector_3(0, 0, 4),
                                              Kelto_Vector_3(4, 0, 4), Kelto_Vector_3(0, 3, 0), Kelto_Vector_3(4, 3, 4)};
    // The triangle and the first quad both lie in the plane y = 0; the second quad stands upright
    // on that quad's diagonal from vertex 0 to vertex 3.
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestTriangle(0, 1, 2, 0, 7, 0x77),
                                                         Kelto_TestQuad(1, 3, 2, 0, 1, 8, 0xFF),
                                                         Kelto_TestQuad(4, 5, 3, 0, 4, 9, 0x11)};
    kelto_fuzz::WriteSeed("three", Kelto_TestEnvironment_Write(axPolys, axVertices));
    // The polygon uses three of the six vertices, so this seed also holds vertices that no polygon
    // names.
    std::vector<Kelto_TestEnvironmentPolygon> axOne = {Kelto_TestTriangle(0, 1, 2)};
    kelto_fuzz::WriteSeed("one", Kelto_TestEnvironment_Write(axOne, axVertices, false));
    // A small grid whose tree has inner nodes.
    std::vector<Kelto_Vector_3> axGrid;
    std::vector<Kelto_TestEnvironmentPolygon> axCells;
    // 36 vertices, numbered z * 6 + x, make 25 quads; the cell at x = 2, z = 1 names 8, 14, 15 and
    // 9. The heights vary from 0 to 0.4, so the ground is uneven.
    for (u32 z = 0; z < 6; ++z)
        for (u32 x = 0; x < 6; ++x)
            axGrid.push_back(Kelto_Vector_3((float)x, 0.1f * (float)((x * 7 + z * 3) % 5), (float)z));
    for (u32 z = 0; z < 5; ++z)
        for (u32 x = 0; x < 5; ++x)
            axCells.push_back(Kelto_TestQuad(z * 6 + x, (z + 1) * 6 + x, (z + 1) * 6 + x + 1, z * 6 + x + 1, 0, x, 0x3F));
    kelto_fuzz::WriteSeed("grid", Kelto_TestEnvironment_Write(axCells, axGrid));
}

// Aborts by itself, because the engine's own asserts are set to be ignored in this process.
void Check(bool b)
{
    if (!b)
        std::abort();
}

// The maxima need no test of their own: with a finite minimum, an infinite or NaN maximum makes
// the size non-finite. The size also rules out finite corners so far apart that their difference
// overflows.
bool IsUsable(const Kelto_Bounding_Box& xBox)
{
    const Kelto_Vector_3 xSize = xBox.GetSize();
    return std::isfinite(xSize.x) && std::isfinite(xSize.y) && std::isfinite(xSize.z) && std::isfinite(xBox.MinX) &&
           std::isfinite(xBox.MinY) && std::isfinite(xBox.MinZ);
}

void WalkCache(const Kelto_Physics_EnvironmentCache& xCache)
{
    const u32 uPolys = Kelto_Physics_Environment::GetNumberOfPolygons();
    const u32 uVertices = Kelto_Physics_Environment::GetNumberOfVertices();
    for (const Kelto_Physics_EnvironmentCache_Face* p = xCache.GetFirst(); p; p = p->m_pxNext)
    {
        // A face ID is the polygon index doubled, plus 1 for the second triangle of a quad: 13 is
        // the second half of polygon 6. The index is checked first because the next line looks the
        // polygon up, and a set low bit is valid only on a quad.
        Check((p->m_uFaceID >> 1) < uPolys);
        Check(!(p->m_uFaceID & 1) || Kelto_Physics_Environment::GetPolygon(p->m_uFaceID >> 1)->IsQuad());
        // The vertices are fetched only for the reads this causes; their values are not used.
        for (u32 k = 0; k < 3; ++k)
            Kelto_Physics_Environment::GetFaceVertex(p->m_uFaceID, k);
    }
    for (const Kelto_Physics_EnvironmentCache_Edge* p = xCache.GetFirstEdge(); p; p = p->m_pxNext)
        Check(p->m_uVertexA < uVertices && p->m_uVertexB < uVertices);
    for (const Kelto_Physics_EnvironmentCache_Corner* p = xCache.GetFirstCorner(); p; p = p->m_pxNext)
        Check(p->m_uVertexID < uVertices);
}

void Rays(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection)
{
    Kelto_LOS_InputData xInput{};
    xInput.m_xStart = xStart;
    xInput.m_xDirection = xDirection;
    xInput.m_fInitialMaximumRange = 100.0f;
    xInput.m_uPolyFlagsToIgnore = 8;
    xInput.m_uPolyFlagsToTestFor = 0xFFFFFFFFu;
    for (int iBackFaces = 0; iBackFaces < 2; ++iBackFaces)
    {
        xInput.m_bDoubleSidedPolys = iBackFaces;
        // Made afresh for both passes, so a hit found with single-sided polygons cannot limit the
        // double-sided query.
        Kelto_LOS_Result xResult{};
        xResult.m_fDistanceToIntersection = KELTO_LOS_MAX_DISTANCE;
        Kelto_Physics_Environment::RayQuery(xInput, xResult);
        Kelto_Physics_EnvironmentRayHit axHits[4];
        Kelto_Physics_EnvironmentRayHits xHits{axHits, 0, 4};
        Kelto_Physics_Environment::RayQueryAll(xInput, xHits);
        // Must come before the loop, which would otherwise index past the four entries of axHits.
        Check(xHits.m_uCount <= 4);
        // Hits must come nearest first. Equal distances pass: 1, 1, 3 is accepted and 3, 1 aborts.
        for (u32 i = 1; i < xHits.m_uCount; ++i)
            Check(!(axHits[i].m_fDistance < axHits[i - 1].m_fDistance));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    static bool s_bReady = false;
    if (!s_bReady)
    {
        Kelto_Assert_IgnoreAll(true);
        if (kelto_fuzz::WantSeeds())
            WriteSeeds();
        s_bReady = true;
    }
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    bool bLoaded = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& xStream) {
        bLoaded = Kelto_Physics_Environment::ReadFromChunkStream(xStream);
    });
    // A refused block must leave nothing half loaded, so both counts have to be zero. This path
    // therefore returns without a reset.
    if (!bLoaded)
    {
        Check(Kelto_Physics_Environment::GetNumberOfPolygons() == 0);
        Check(Kelto_Physics_Environment::GetNumberOfVertices() == 0);
        return 0;
    }
    const u32 uPolys = Kelto_Physics_Environment::GetNumberOfPolygons();
    const u32 uSamples = uPolys < 16 ? uPolys : 16;
    Kelto_Physics_EnvironmentCache xCache;
    for (u32 i = 0; i < uSamples; ++i)
    {
        // Spreads the samples evenly: 100 polygons give 0, 6, 12, 18 and so on up to 93. With no
        // polygons the loop does not run, so there is no division by zero.
        const u32 uPoly = static_cast<u32>(static_cast<u64>(i) * uPolys / uSamples);
        Kelto_Bounding_Box xBox;
        Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
        for (u32 k = 0; k < 3; ++k)
        {
            // Doubling the index names the polygon's first triangle; a quad's second half adds
            // nothing to the box or the centre.
            const Kelto_Vector_3 v(Kelto_Physics_Environment::GetFaceVertex(uPoly * 2, k));
            xBox.Enclose(v);
            xCentre += v * (1.0f / 3.0f);
        }
        if (!IsUsable(xBox))
            continue;
        // Odd samples gather faces only. The cache is not cleared between samples, so each update
        // also meets what the previous one left.
        xCache.SetFacesOnly(i & 1);
        xCache.Update(xBox, 0.1f);
        WalkCache(xCache);
        Rays(xCentre + Kelto_Vector_3(0.0f, 10.0f, 0.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f));
        // Starts about 1.73 units from the centre and heads straight through it; 0.57735 is close
        // to 1/√3, which gives the direction unit length.
        Rays(xCentre - Kelto_Vector_3(1.0f, 1.0f, 1.0f), Kelto_Vector_3(0.57735f, 0.57735f, 0.57735f));
    }
    xCache.Clear();
    xCache.Update(Kelto_Bounding_Box(-128.0f, 128.0f, -128.0f, 128.0f, -128.0f, 128.0f), 0.0f);
    WalkCache(xCache);
    // This direction is about 0.99 long, so the queries also meet one that is not quite
    // normalised.
    Rays(Kelto_Vector_3(-50.0f, 1.0f, -50.0f), Kelto_Vector_3(0.7f, 0.0f, 0.7f));
    // The cache is emptied while the environment still exists, as its entries name polygons and
    // vertices by index. The reset then keeps this input's counts from reaching the zero check of
    // a later, refused one.
    xCache.Clear();
    Kelto_Physics_Environment::Reset();
    return 0;
}
