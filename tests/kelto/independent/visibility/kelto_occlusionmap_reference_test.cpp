#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "kelto/independent/visibility/kelto_occlusionmesh.h"
#include "tests/kelto/independent/visibility/occlusion_test_support.h"

// The map's rasteriser against a plain one written here: every triangle is tested at every
// pixel of the map, without bounding boxes, groups of four, clip flags or clamping, in double
// precision. Vertices are projected by the same arithmetic (in float, in the same order) so
// that both sides start from the same pixel positions; every vertex lies ahead of the near
// plane, so no clipping is involved.
namespace
{
struct Mesh
{
    std::vector<OcclusionVertexSpec> axWorld;
    std::vector<u16> auIndices;
};

// World point of a camera-space point: the position plus the camera's axes (the columns).
OcclusionVertexSpec ToWorld(const Kelto_OcclusionCameraSnapshot& xCamera, f32 x, f32 y, f32 z)
{
    const f32(&m)[3][3] = xCamera.m_afOrientation;
    return {xCamera.m_xPosition.x + m[0][0] * x + m[0][1] * y + m[0][2] * z,
            xCamera.m_xPosition.y + m[1][0] * x + m[1][1] * y + m[1][2] * z,
            xCamera.m_xPosition.z + m[2][0] * x + m[2][1] * y + m[2][2] * z};
}

// Small and large triangles and quads of either winding, some reaching off the map, from 1 to
// 30 ahead.
Mesh SeededMesh(u32 uSeed, u32 uGroups, const Kelto_OcclusionCameraSnapshot& xCamera)
{
    std::mt19937 xRandom(uSeed);
    std::uniform_real_distribution<f32> xUnit(0.0f, 1.0f);
    Mesh x;
    for (u32 g = 0; g < uGroups; ++g)
    {
        const f32 z = 1.0f + 29.0f * xUnit(xRandom);
        const f32 cx = (xUnit(xRandom) * 3.0f - 1.5f) * z;
        const f32 cy = (xUnit(xRandom) * 3.0f - 1.5f) * z;
        const f32 fSize = (xUnit(xRandom) < 0.2f ? 2.0f : 0.2f) * z * xUnit(xRandom);
        const bool bQuad = xUnit(xRandom) < 0.5f;
        const u16 uFirst = (u16)x.axWorld.size();
        for (u32 v = 0; v < (bQuad ? 4u : 3u); ++v)
        {
            const f32 fZ = std::max(1.0f, z + fSize * (xUnit(xRandom) - 0.5f));
            x.axWorld.push_back(ToWorld(xCamera, cx + fSize * (xUnit(xRandom) - 0.5f),
                                        cy + fSize * (xUnit(xRandom) - 0.5f), fZ));
        }
        for (u16 v = 0; v < 3; ++v)
            x.auIndices.push_back(uFirst + v);
        x.auIndices.push_back(bQuad ? (u16)(uFirst + 3) : Kelto_OcclusionMesh::TRIANGLE_END);
    }
    return x;
}

struct RefVertex
{
    s64 x, y;
    double w;
};

class ReferenceRasteriser
{
public:
    ReferenceRasteriser(s32 iWidth, s32 iHeight, const Kelto_OcclusionCameraSnapshot& xCamera)
        : m_iWidth(iWidth), m_iHeight(iHeight), m_xCamera(xCamera),
          m_afDepth(static_cast<std::size_t>(iWidth) * iHeight, 0.0)
    {
    }

    RefVertex Project(const OcclusionVertexSpec& v) const
    {
        const f32 fX = v.x - m_xCamera.m_xPosition.x, fY = v.y - m_xCamera.m_xPosition.y,
                  fZ = v.z - m_xCamera.m_xPosition.z;
        const f32(&m)[3][3] = m_xCamera.m_afOrientation;
        const f32 cx = fX * m[0][0] + fY * m[1][0] + fZ * m[2][0];
        const f32 cy = fX * m[0][1] + fY * m[1][1] + fZ * m[2][1];
        const f32 cz = fX * m[0][2] + fY * m[1][2] + fZ * m[2][2];
        const f32 fHalfWidth = (f32)(m_iWidth / 2), fHalfHeight = (f32)(m_iHeight / 2);
        const f32 fW = 1.0f / cz;
        return {(s64)std::trunc(cx * (m_xCamera.m_fHorizontalScale * fHalfWidth) * fW + fHalfWidth),
                (s64)std::trunc(cy * (m_xCamera.m_fVerticalScale * fHalfHeight) * fW + fHalfHeight), (double)fW};
    }

    // Pixel (x, y) is covered when it lies on the inner side of all three edges, or on one;
    // triangles wound the other way, or of no area, draw nothing. Nearer (larger) depths win.
    void Triangle(const RefVertex& a, const RefVertex& b, const RefVertex& c)
    {
        const s64 iArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (iArea >= 0)
            return;
        for (s64 y = 0; y < m_iHeight; ++y)
            for (s64 x = 0; x < m_iWidth; ++x)
            {
                const s64 eAB = Edge(a, b, x, y), eBC = Edge(b, c, x, y), eCA = Edge(c, a, x, y);
                if (eAB < 0 || eBC < 0 || eCA < 0)
                    continue;
                // Each vertex weighs as the area of the triangle the pixel makes with the other two.
                const double d = ((double)eBC * a.w + (double)eCA * b.w + (double)eAB * c.w) / (double)(eAB + eBC + eCA);
                double& rd = m_afDepth[y * m_iWidth + x];
                rd = std::max(rd, d);
            }
    }

    void DrawMesh(const Mesh& xMesh)
    {
        for (std::size_t i = 0; i + 3 < xMesh.auIndices.size(); i += 4)
        {
            const u16* pu = &xMesh.auIndices[i];
            Triangle(Project(xMesh.axWorld[pu[0]]), Project(xMesh.axWorld[pu[1]]), Project(xMesh.axWorld[pu[2]]));
            if (pu[3] != Kelto_OcclusionMesh::TRIANGLE_END)
                Triangle(Project(xMesh.axWorld[pu[2]]), Project(xMesh.axWorld[pu[3]]), Project(xMesh.axWorld[pu[0]]));
        }
    }

    // Level n + 1 holds the least of each 2 x 2 square of level n.
    std::vector<double> Level(s32 iLevel) const
    {
        std::vector<double> ad = m_afDepth;
        s32 iWidth = m_iWidth, iHeight = m_iHeight;
        for (s32 n = 0; n < iLevel; ++n)
        {
            std::vector<double> adNext(static_cast<std::size_t>(iWidth / 2) * (iHeight / 2));
            for (s32 r = 0; r < iHeight / 2; ++r)
                for (s32 c = 0; c < iWidth / 2; ++c)
                    adNext[r * (iWidth / 2) + c] =
                        std::min({ad[2 * r * iWidth + 2 * c], ad[2 * r * iWidth + 2 * c + 1],
                                  ad[(2 * r + 1) * iWidth + 2 * c], ad[(2 * r + 1) * iWidth + 2 * c + 1]});
            ad.swap(adNext);
            iWidth /= 2;
            iHeight /= 2;
        }
        return ad;
    }

private:
    static s64 Edge(const RefVertex& p, const RefVertex& q, s64 x, s64 y)
    {
        return (x - p.x) * (q.y - p.y) - (y - p.y) * (q.x - p.x);
    }

    s32 m_iWidth, m_iHeight;
    Kelto_OcclusionCameraSnapshot m_xCamera;
    std::vector<double> m_afDepth;
};

Kelto_OcclusionCameraSnapshot TurnedCamera()
{
    // Turned 25 degrees about y, then pitched 10 degrees, away from the origin, with a wider
    // view across than down.
    const f32 fYaw = 0.4363323f, fPitch = 0.1745329f;
    const f32 cy = std::cos(fYaw), sy = std::sin(fYaw), cp = std::cos(fPitch), sp = std::sin(fPitch);
    const f32 afRight[3] = {cy, 0.0f, -sy};
    const f32 afUp[3] = {sy * sp, cp, cy * sp};
    const f32 afForward[3] = {sy * cp, -sp, cy * cp};
    Kelto_OcclusionCameraSnapshot x;
    for (int r = 0; r < 3; ++r)
    {
        x.m_afOrientation[r][0] = afRight[r];
        x.m_afOrientation[r][1] = afUp[r];
        x.m_afOrientation[r][2] = afForward[r];
    }
    x.m_xForward = Kelto_Vector_3(afForward[0], afForward[1], afForward[2]);
    x.m_xPosition = Kelto_Vector_3(3.5f, -1.25f, -7.0f);
    x.m_fHorizontalScale = 0.75f;
    x.m_fVerticalScale = 1.3333f;
    return x;
}

TEST(OcclusionMapReference, SeededMeshesDrawAsThePlainRasteriserDrawsThem)
{
    struct Case
    {
        const char* szName;
        u32 uSeed;
        s32 iWidth, iHeight;
        bool bTurned;
    };
    const Case axCases[] = {
        {"default map, straight camera", 1, 256, 144, false},
        {"default map, turned camera", 2, 256, 144, true},
        {"larger map, turned camera", 3, 512, 288, true},
        {"odd height, straight camera", 4, 256, 90, false},
    };
    for (const Case& xCase : axCases)
    {
        const Kelto_OcclusionCameraSnapshot xCamera = xCase.bTurned ? TurnedCamera() : Kelto_OcclusionCameraSnapshot();
        const Mesh xMesh = SeededMesh(xCase.uSeed, 300, xCamera);
        Kelto_OcclusionMesh xOurs;
        Kelto_TestBytes xBody = OcclusionMeshBody(xMesh.axWorld, xMesh.auIndices);
        bool bRead = false;
        Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('O', 'C', 'M', 'H'), 1, 0),
                            [&](Kelto_Chunk_Stream& rx, u32*) { bRead = xOurs.ReadFromChunkStream(rx, 1); });
        ASSERT_TRUE(bRead) << xCase.szName;
        Kelto_OcclusionMap xMap(xCase.iWidth, xCase.iHeight);
        xMap.Begin(xCamera);
        xOurs.Render(xMap);

        ReferenceRasteriser xReference(xCase.iWidth, xCase.iHeight, xCamera);
        xReference.DrawMesh(xMesh);
        for (s32 iLevel = 0; iLevel < Kelto_OcclusionMap::LEVEL_COUNT; ++iLevel)
        {
            const std::vector<double> adExpected = xReference.Level(iLevel);
            u32 uCovered = 0, uCoverageDiffers = 0, uDepthDiffers = 0;
            for (s32 r = 0; r < xMap.GetLevelHeight(iLevel); ++r)
                for (s32 c = 0; c < xMap.GetLevelWidth(iLevel); ++c)
                {
                    const double dExpected = adExpected[r * xMap.GetLevelWidth(iLevel) + c];
                    const double dGot = xMap.GetValue(iLevel, c, r);
                    uCovered += dExpected != 0.0;
                    uCoverageDiffers += (dExpected != 0.0) != (dGot != 0.0);
                    uDepthDiffers += std::fabs(dGot - dExpected) > 1e-5 * std::max(1.0, dExpected);
                }
            EXPECT_EQ(uCoverageDiffers, 0u) << xCase.szName << ", level " << iLevel;
            EXPECT_EQ(uDepthDiffers, 0u) << xCase.szName << ", level " << iLevel;
            if (iLevel == 0)
            {
                EXPECT_GT(uCovered, (u32)(xCase.iWidth * xCase.iHeight / 10)) << xCase.szName << ": too little drawn";
            }
        }
    }
}
} // namespace
