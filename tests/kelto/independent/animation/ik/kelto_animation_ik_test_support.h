#ifndef KELTO_ANIMATION_IK_TEST_SUPPORT_H
#define KELTO_ANIMATION_IK_TEST_SUPPORT_H

// A five-bone leg (pelvis, hip, knee, ankle, toe) with y pointing down, an animation posed on
// it by hand, fixed IK clocks, a chain kind whose target the test sets, and a ground plane
// that answers the LOS chains' world queries.

#include <cmath>
#include <memory>
#include <vector>

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/physics/kelto_physics_environmentfeatures.h"

// Bone offsets from their parents; the knee bends forward (z) so that the rest pose gives a bend axis.
inline std::vector<Kelto_Vector_3> Kelto_IKTestLegOffsets()
{
    return {Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(0.1f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.45f, 0.02f),
            Kelto_Vector_3(0.0f, 0.45f, -0.02f), Kelto_Vector_3(0.1f, 0.05f, 0.0f)};
}

inline Kelto_Hierarchy* Kelto_IKTestLegSkin(const char* szName, const std::vector<Kelto_Vector_3>& axOffsets)
{
    Kelto_Hierarchy* pxSkin = nullptr;
    if (!Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin))
        return pxSkin;
    pxSkin->SetName(szName);
    pxSkin->Initialise(0, static_cast<s32>(axOffsets.size()));
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (std::size_t i = 0; i < axOffsets.size(); ++i)
    {
        xSkeleton.m_aiParentBones[i] = static_cast<s32>(i) - 1;
        xSkeleton.m_axRestPose[i] =
            Kelto_Hierarchy_RestPose{{axOffsets[i].x, axOffsets[i].y, axOffsets[i].z}, {0.0f, 0.0f, 0.0f, 1.0f}};
    }
    return pxSkin;
}

// Writes the offsets into the animation's pose as the controller tree would.
inline Kelto_Hierarchy_Tween* Kelto_IKTestWritePose(Kelto_Animation& rxAnimation, const std::vector<Kelto_Vector_3>& axOffsets)
{
    rxAnimation.GetControllerData().RefreshBoneData(rxAnimation, 0);
    Kelto_Hierarchy_Tween* pxPose = rxAnimation.GetPose();
    if (!pxPose)
        return nullptr;
    for (std::size_t i = 0; i < axOffsets.size(); ++i)
        pxPose->SetBone(static_cast<u32>(i), axOffsets[i], Kelto_Maths::IdentityQuat);
    pxPose->SetPositionDataInWorldspace(false);
    pxPose->SetValid(true);
    return pxPose;
}

// Fixed clocks for the IK code while it lives.
class Kelto_IKTestClock
{
public:
    Kelto_IKTestClock() { Apply(); }
    ~Kelto_IKTestClock() { Kelto_Animation_IK_Clock::SetOverride(nullptr); }
    Kelto_IKTestClock(const Kelto_IKTestClock&) = delete;
    Kelto_IKTestClock& operator=(const Kelto_IKTestClock&) = delete;
    void Frame(f32 fGameFrameTime = 0.05f)
    {
        ++m_xValues.uFrameCount;
        m_xValues.fGameFrameTime = fGameFrameTime;
        Apply();
    }
    void SetTimeScale(f32 fScale)
    {
        m_xValues.fGameTimeScale = fScale;
        Apply();
    }
    void Apply() { Kelto_Animation_IK_Clock::SetOverride(&m_xValues); }
    Kelto_Animation_IK_ClockValues m_xValues = {1, 0.05f, 1.0f, 20.0f};
};

// A chain kind whose target is what the test puts there.
class Kelto_IKTestTargetChain : public Kelto_Animation_IK_Chain
{
public:
    explicit Kelto_IKTestTargetChain(const s32* piBones) : Kelto_Animation_IK_Chain(piBones, nullptr) {}
    bool ComputeTarget() override
    {
        ++m_iComputeCalls;
        m_xTargetPosition = m_xWantedPosition;
        m_xTargetRotation = m_xWantedRotation;
        return m_bTargetValid;
    }
    Kelto_Vector_3 m_xWantedPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xWantedRotation = Kelto_Maths::IdentityQuat;
    bool m_bTargetValid = true;
    int m_iComputeCalls = 0;
};

// The ground: a plane through a point with an upward (towards -y) unit normal.
struct Kelto_IKTestGround
{
    static Kelto_IKTestGround& Get()
    {
        static Kelto_IKTestGround s_xGround;
        return s_xGround;
    }
    static bool Query(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
    {
        Kelto_IKTestGround& g = Get();
        ++g.iCalls;
        const f32 fAlong = xQuery.m_xDirection.Dot(g.xNormal);
        if (fAlong >= 0.0f)
            return false;
        const f32 t = (g.xPoint - xQuery.m_xStart).Dot(g.xNormal) / fAlong;
        if (t < 0.0f || t > xQuery.m_fInitialMaximumRange)
            return false;
        rxResult.m_fDistanceToIntersection = t;
        rxResult.m_xNormal = g.xNormal;
        return true;
    }
    // Ground tilted by the angle (degrees) about z.
    void Set(f32 fY, f32 fSlopeDegrees)
    {
        const f32 a = fSlopeDegrees * Kelto_Maths::Pi / 180.0f;
        xPoint = Kelto_Vector_3(0.1f, fY, 0.0f);
        xNormal = Kelto_Vector_3(std::sin(a), -std::cos(a), 0.0f);
        iCalls = 0;
    }
    Kelto_Vector_3 xPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    int iCalls = 0;
};

// Installs the ground as the LOS chains' world while it lives.
class Kelto_IKTestWorld
{
public:
    Kelto_IKTestWorld()
    {
        Kelto_IKTestGround::Get().Set(0.0f, 0.0f);
        Kelto_Animation_IK_Chain_LOS::SetWorldQuery(&Kelto_IKTestGround::Query);
    }
    ~Kelto_IKTestWorld() { Kelto_Animation_IK_Chain_LOS::SetWorldQuery(nullptr); }
    Kelto_IKTestWorld(const Kelto_IKTestWorld&) = delete;
    Kelto_IKTestWorld& operator=(const Kelto_IKTestWorld&) = delete;
};

// One triangle of static world for the environment collision.
class Kelto_IKTestPolygon : public Kelto_Physics_EnvironmentFeatures
{
public:
    void Update(const Kelto_Bounding_Box&, float, u16, u32) override { ++m_iUpdates; }
    const void* GetFirst() const override { return this; }
    const void* GetNextFace(const void*) const override { return nullptr; }
    u32 GetFaceID(const void*) const override { return 0; }
    void GetFaceVertices(u32, Kelto_AVector3* axCorners) const override
    {
        for (int i = 0; i < 3; ++i)
            axCorners[i] = m_axCorners[i];
        axCorners[3] = m_axCorners[2];
    }
    u16 GetFaceFlags(u32) const override { return m_uFlags; }
    const void* GetFirstEdge() const override { return nullptr; }
    const void* GetNextEdge(const void*) const override { return nullptr; }
    void GetEdge(const void*, Kelto_AVector3&, Kelto_AVector3&) const override {}
    const void* GetFirstVertex() const override { return nullptr; }
    const void* GetNextVertex(const void*) const override { return nullptr; }
    Kelto_AVector3 GetVertex(const void*) const override { return Kelto_AVector3(0.0f, 0.0f, 0.0f); }

    Kelto_AVector3 m_axCorners[3];
    u16 m_uFlags = 0;
    int m_iUpdates = 0;
};

inline bool Kelto_IKTestFinite(const Kelto_Vector_3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool Kelto_IKTestFinite(const Kelto_Quat& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

#endif
