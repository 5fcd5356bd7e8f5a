// Collision-mesh data as level files carry it (versions 10 to 13, the stored
// tree of version 13 included), read inside one chunk; whatever loads then
// answers rays from fixed and input-chosen origins, hands its triangles to the
// dynamics and is walked triangle by triangle. With KELTO_FUZZ_SEED_DIR set,
// the first run writes seed meshes of every version there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/physics/kelto_physics_collisionmesh.h"
#include "tests/support/kelto_test_collisionmesh.h"

namespace
{
// The seeds are a small sheet of three quads and three triangles, written once for each version
// from 10 to 13, so the versions differ in format and not in shape.
void WriteSeeds()
{
    Kelto_TestMeshData x;
    // The third coordinate is 1 only where i and j are both odd, at (1,1) and (3,1), so the sheet
    // is not flat.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            x.axVertices.push_back(Kelto_Vector_3((float)i, (float)j, (float)((i * j) % 2)));
    for (u16 i = 0; i < 3; ++i)
        for (u16 j = 0; j < 2; ++j)
        {
            // Vertices were added with j running fastest, so a + 1 is the next j and a + 3 the
            // next i. The last cell, i = 2 and j = 1, has a = 7 and reaches a + 4 = 11, the last
            // of the 12 vertices.
            const u16 a = (u16)(i * 3 + j);
            if ((i + j) % 2)
                x.AddQuad(a, (u16)(a + 3), (u16)(a + 4), (u16)(a + 1));
            else
                x.AddTriangle(a, (u16)(a + 3), (u16)(a + 4));
        }
    for (size_t u = 0; u < x.aaPolygons.size(); ++u)
    {
        x.auFlags.push_back((u16)(1u << u));
        x.aiMaterials.push_back((s16)u);
        x.auResponses.push_back((u32)(0x100 + u));
    }
    const char* aszNames[4] = {"v10", "v11", "v12", "v13"};
    for (u32 v = 10; v <= 13; ++v)
        kelto_fuzz::WriteSeed(aszNames[v - 10], Kelto_TestWriteCollisionMesh(x, v));
}

void Exercise(const Kelto_CollisionMesh& xMesh, const uint8_t* pucData, size_t uSize)
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    const Kelto_Bounding_Box& xBox = xMesh.GetBoundingBox();
    const Kelto_Vector_3 xCentre = xBox.GetCentre();
    for (int r = 0; r < 16; ++r)
    {
        float afPick[3] = {0, 0, 0};
        // The remainder is at most uSize - 12, so the twelve bytes copied stay inside the input.
        // The size test also keeps the divisor at 1 or more.
        if (uSize >= 12)
            std::memcpy(afPick, pucData + (r * 4) % (uSize - 11), sizeof afPick);
        // The low three bits of r choose the signs, so eight rays cover all diagonals: r = 5 gives
        // (1, -1, 1).
        Kelto_Vector_3 d((float)((r & 1) * 2 - 1), (float)(((r >> 1) & 1) * 2 - 1), (float)(((r >> 2) & 1) * 2 - 1));
        // Comparing a float with itself fails only for NaN, in which case the diagonal stays. Zero
        // and infinite values do reach Normalise.
        if (r >= 8 && afPick[0] == afPick[0] && afPick[1] == afPick[1] && afPick[2] == afPick[2])
            d = Kelto_Vector_3(afPick[0], afPick[1], afPick[2]);
        d.Normalise();
        Kelto_LOS_InputData xInput;
        std::memset((void*)&xInput, 0, sizeof xInput);
        xInput.m_xStart = xCentre - d * (xMesh.GetBoundingRadius() + 1.0f);
        xInput.m_xDirection = d;
        xInput.m_fInitialMaximumRange = KELTO_LOS_MAX_DISTANCE;
        xInput.m_uPolyFlagsToIgnore = (u32)r << 2;
        Kelto_LOS_Result xResult;
        std::memset((void*)&xResult, 0, sizeof xResult);
        xResult.m_fDistanceToIntersection = KELTO_LOS_MAX_DISTANCE;
        xMesh.RayTest(Kelto_Vector_3(0, 0, 0), xIdentity, xInput, xResult);
    }
    // Twelve floats for each of 64 triangles; the 64 passed to GetPolygons must change with it.
    std::vector<float> afTriangles(12 * 64);
    u8* pucCursor = (u8*)afTriangles.data();
    xMesh.GetPolygons(64, &pucCursor, nullptr, &xIdentity);
    Kelto_Physics_CollisionMeshIterator it(&xMesh);
    Kelto_AVector3 axCorners[3];
    for (int i = 0; i < 256 && it.GetTriangle(axCorners); ++i)
    {
        (void)it.GetFlags();
        it.Next();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_Assert_IgnoreAll(true);
    static bool s_bSeeded = false;
    if (!s_bSeeded)
    {
        s_bSeeded = true;
        if (kelto_fuzz::WantSeeds())
            WriteSeeds();
    }
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& xStream) {
        Kelto_CollisionMesh xMesh;
        u32 uVersion = 0;
        // An odd input size turns the second argument on. Exercise runs however the read went, so
        // an empty or partly read mesh must answer the same calls.
        xMesh.ReadFromChunkStream(xStream, (uSize & 1) != 0, &uVersion);
        Exercise(xMesh, pucData, uSize);
    });
    return 0;
}
