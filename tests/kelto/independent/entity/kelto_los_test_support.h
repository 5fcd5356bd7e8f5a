#ifndef KELTO_LOS_TEST_SUPPORT_H
#define KELTO_LOS_TEST_SUPPORT_H

// A renderable with a box that answers line-of-sight queries with its box and
// counts them, and a fixture with a server that runs client entities.

#include <vector>

#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace kelto_los_test
{
class BoxRenderable : public Kelto_Entity_Renderable
{
public:
    BoxRenderable(u32 uGuid, const Kelto_Bounding_Box& xBox, u16 usClassification = KeltoEntityClass_Objective)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Renderable(usClassification), m_xBox(xBox)
    {
    }
    void Render() override { ++m_uRenders; }
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override { rxBox = m_xBox; }
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        ++m_uTests;
        Order().push_back(GetGuid());
        const float fHit = HitDistance(m_xBox, xInput);
        if (!(fHit < rxResult.m_fDistanceToIntersection))
            return false;
        rxResult.m_fDistanceToIntersection = fHit;
        rxResult.m_uEntityHit = GetGuid();
        return true;
    }
    // The entry distance of the ray into the box, 1e30 for a miss.
    static float HitDistance(const Kelto_Bounding_Box& xBox, const Kelto_LOS_InputData& xInput)
    {
        const Kelto_Vector_3& d = xInput.m_xDirection;
        const Kelto_Vector_3 xInv(d.x != 0.0f ? 1.0f / d.x : 0.0f, d.y != 0.0f ? 1.0f / d.y : 0.0f,
                                  d.z != 0.0f ? 1.0f / d.z : 0.0f);
        float t = xInput.m_fInitialMaximumRange;
        return xBox.IntersectsRay(xInput.m_xStart, xInv, t) ? t : KELTO_LOS_MAX_DISTANCE;
    }
    static std::vector<u32>& Order()
    {
        static std::vector<u32> s_au;
        return s_au;
    }

    Kelto_Bounding_Box m_xBox;
    u32 m_uRenders = 0;
    u32 m_uTests = 0;
};

inline Kelto_Bounding_Box BoxAround(float x, float y, float z, float h = 0.5f)
{
    return Kelto_Bounding_Box(x - h, x + h, y - h, y + h, z - h, z + h);
}

class LOSFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Entity_Renderable::ResetRenderableBVH();
        BoxRenderable::Order().clear();
    }
    void TearDown() override
    {
        Kelto_Entity_Renderable::ResetRenderableBVH();
        NetworkFixture::TearDown();
    }
    // Brings the renderable BVH up to date for this frame's queries.
    void UpdateBVH()
    {
        Frame(0.02);
        Kelto_Entity_Renderable::UpdateRenderableBVH();
        Kelto_Entity_Renderable::EndRenderableBVHUse();
    }
};
} // namespace kelto_los_test

#endif
