#ifndef KELTO_PHYSICS_BULLET_BENCH_SUPPORT_H
#define KELTO_PHYSICS_BULLET_BENCH_SUPPORT_H

// The reference library's triangle mesh of the same triangles our
// environment holds, for the benchmarks that compare with it.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "tests/support/kelto_test_physicsenvironment.h"

struct Kelto_BenchReferenceMesh
{
    std::vector<int> aiIndices;
    std::vector<btScalar> afVertices;
    std::unique_ptr<btTriangleIndexVertexArray> pxMesh;
    std::unique_ptr<btBvhTriangleMeshShape> pxShape;

    // With bMirrorY our up (-y) becomes the reference's +y, and the corners run the other way round so
    // that the faces still look up.
    void Build(const std::vector<Kelto_TestEnvironmentPolygon>& axPolys, const std::vector<Kelto_Vector_3>& axVertices,
               bool bMirrorY)
    {
        const u32 auOrder[3] = {0u, bMirrorY ? 2u : 1u, bMirrorY ? 1u : 2u};
        for (const Kelto_TestEnvironmentPolygon& p : axPolys)
            for (u32 k : auOrder)
                aiIndices.push_back(static_cast<int>(p.auVertex[k]));
        for (const Kelto_Vector_3& v : axVertices)
        {
            afVertices.push_back(v.x);
            afVertices.push_back(bMirrorY ? -v.y : v.y);
            afVertices.push_back(v.z);
        }
        pxMesh.reset(new btTriangleIndexVertexArray(static_cast<int>(axPolys.size()), aiIndices.data(), 3 * sizeof(int),
                                                    static_cast<int>(axVertices.size()), afVertices.data(),
                                                    3 * sizeof(btScalar)));
        pxShape.reset(new btBvhTriangleMeshShape(pxMesh.get(), true));
    }
};

#endif
