#ifndef OCCLUSION_TEST_SUPPORT_H
#define OCCLUSION_TEST_SUPPORT_H

// A camera double and "OCMH" bodies for the occlusion tests.

#include <atomic>
#include <thread>
#include <vector>

#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "support/kelto_test_bytes.h"

// At the origin looking along +z, projection scales 1: a camera-space point (x, y, z)
// lands on column trunc(x · 128 / z + 128), row trunc(y · 72 / z + 72) of a 256 × 144 map.
class OcclusionCameraDouble : public Kelto_OcclusionCamera
{
public:
    bool GetSnapshot(Kelto_OcclusionCameraSnapshot& rxSnapshot) override
    {
        rxSnapshot = m_xSnapshot;
        m_xAskedOn = std::this_thread::get_id();
        m_bAsked.store(true);
        m_bAsked.notify_all();
        return m_bHasCamera;
    }
    Kelto_OcclusionCameraSnapshot m_xSnapshot;
    bool m_bHasCamera = true;
    // The thread that last asked, the one drawing the map, and whether one asked.
    std::thread::id m_xAskedOn;
    std::atomic<bool> m_bAsked{false};
};

struct OcclusionVertexSpec
{
    f32 x, y, z;
};

// A version-1 body: counts, vertices, 16-bit indices.
inline Kelto_TestBytes OcclusionMeshBody(const std::vector<OcclusionVertexSpec>& axVertices,
                                         const std::vector<u16>& auIndices)
{
    Kelto_TestBytes x;
    x.U32(static_cast<u32>(axVertices.size())).U32(static_cast<u32>(auIndices.size()));
    for (const OcclusionVertexSpec& v : axVertices)
        x.F32(v.x).F32(v.y).F32(v.z);
    for (u16 u : auIndices)
        x.U16(u);
    return x;
}

// A quad at camera depth z covering the whole 256 × 144 map (with room to spare).
inline Kelto_TestBytes FullScreenOccluder(f32 z)
{
    return OcclusionMeshBody({{-2 * z, -2 * z, z}, {-2 * z, 2 * z, z}, {2 * z, 2 * z, z}, {2 * z, -2 * z, z}},
                             {0, 1, 2, 3});
}

inline Kelto_OcclusionVertex PixelVertex(s32 x, s32 y, f32 fInvZ)
{
    return Kelto_OcclusionVertex{x, y, static_cast<f32>(x), static_cast<f32>(y), fInvZ};
}

#endif
