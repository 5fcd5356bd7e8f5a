#ifndef KELTO_LOS_BENCH_SUPPORT_H
#define KELTO_LOS_BENCH_SUPPORT_H

// What the line-of-sight benchmarks share: an axis-aligned box entity that tests rays
// against its box, and the seeded boxes and rays they all walk.

#include <vector>

#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/network/kelto_message.h"

namespace kelto_losbench
{
constexpr float WORLD_HALF = 100.0f;
constexpr float RAY_LENGTH = 150.0f;
constexpr u32 FIRST_GUID = 20000;

inline Kelto_Vector_3 Inverse(const Kelto_Vector_3& d)
{
    return Kelto_Vector_3(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                          d.z != 0.0f ? 1.0f / d.z : 0.0f);
}

// The entry distance of the ray into the box (units of the direction), if below fMax.
inline bool RayBox(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& o, const Kelto_Vector_3& xInv, float fMax,
                   float& rfT)
{
    float t = fMax;
    if (!xBox.IntersectsRay(o, xInv, t))
        return false;
    rfT = t;
    return true;
}

class BoxRenderable : public Kelto_Entity_Renderable
{
public:
    BoxRenderable(u32 uGuid, const Kelto_Bounding_Box& xBox)
        : Kelto_Entity(KeltoEntityClass_Objective, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_Objective),
          m_xBox(xBox)
    {
    }
    void Render() override {}
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override { rxBox = m_xBox; }
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        float t = 0.0f;
        if (!RayBox(m_xBox, xInput.m_xStart, Inverse(xInput.m_xDirection), rxResult.m_fDistanceToIntersection, t) ||
            !(t < rxResult.m_fDistanceToIntersection))
            return false;
        rxResult.m_fDistanceToIntersection = t;
        rxResult.m_uEntityHit = GetGuid();
        return true;
    }
    Kelto_Bounding_Box m_xBox;
};

inline void Bounds(Kelto_Entity_Renderable* pxObject, Kelto_Bounding_Box& rxBox)
{
    pxObject->GetLineOfSightAABB(rxBox);
}

// uCount boxes of half size 0.25 to 1 inside the world cube.
inline std::vector<Kelto_Bounding_Box> MakeBoxes(Kelto_BenchRandom& rxRandom, u32 uCount)
{
    std::vector<Kelto_Bounding_Box> axBoxes;
    for (u32 u = 0; u < uCount; ++u)
    {
        const float x = rxRandom.Range(-WORLD_HALF, WORLD_HALF);
        const float y = rxRandom.Range(-WORLD_HALF, WORLD_HALF);
        const float z = rxRandom.Range(-WORLD_HALF, WORLD_HALF);
        const float h = rxRandom.Range(0.25f, 1.0f);
        axBoxes.push_back(Kelto_Bounding_Box(x - h, x + h, y - h, y + h, z - h, z + h));
    }
    return axBoxes;
}

// uCount rays of RAY_LENGTH in random directions from inside the world cube.
inline std::vector<Kelto_LOS_InputData> MakeRays(Kelto_BenchRandom& rxRandom, u32 uCount)
{
    std::vector<Kelto_LOS_InputData> axRays;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_Vector_3 d(rxRandom.Range(-1, 1), rxRandom.Range(-1, 1), rxRandom.Range(-1, 1));
        d = d * (1.0f / d.Magnitude());
        const Kelto_Vector_3 o(rxRandom.Range(-WORLD_HALF, WORLD_HALF), rxRandom.Range(-WORLD_HALF, WORLD_HALF),
                               rxRandom.Range(-WORLD_HALF, WORLD_HALF));
        axRays.emplace_back(o, d, 0u, RAY_LENGTH);
    }
    return axRays;
}
} // namespace kelto_losbench

#endif
