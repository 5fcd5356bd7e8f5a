#ifndef KELTO_ANIMATION_IK_CHAIN_LOS_H
#define KELTO_ANIMATION_IK_CHAIN_LOS_H

// A chain whose end effector stands on what a ray from it meets: feet on stairs and slopes.

#include "kelto/independent/animation/ik/kelto_animation_ik_chain.h"
#include "kelto/independent/core/maths/kelto_los_records.h"

// Which entities the chain's ray may hit. The lists belong to whoever sets them.
class Kelto_Animation_IK_LOSFunctor
{
public:
    Kelto_LOS_Result* m_pxResult = nullptr;
    u32 m_uNumClassifications = 0;
    const u16* m_puClassifications = nullptr;
    u32 m_uNumGuids = 0;
    const u32* m_puGuids = nullptr;

    bool ShouldSkip(u32 uGuid, u32 uEntityGuid) const { return uEntityGuid == uGuid; }
    // Whether an entity of that classification and GUID is passed over.
    bool IsInSkipLists(u16 uClassification, u32 uGuid) const;
    f32 GetMaxDistance() const { return m_pxResult ? m_pxResult->m_fDistanceToIntersection : 0.0f; }
    bool IsDone() const { return false; }
};

// Replaces the entity test of the chain's ray when set.
class Kelto_Animation_IK_EntityTester
{
public:
    virtual ~Kelto_Animation_IK_EntityTester() {}
    virtual bool Test(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) = 0;
};

class Kelto_Animation_IK_Chain_LOS : public Kelto_Animation_IK_Chain
{
public:
    // The static-world query; tests answer it themselves.
    typedef bool (*WorldQuery)(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult);

    Kelto_Animation_IK_Chain_LOS(u32 uCount, const Kelto_Vector_3& xDirection);
    Kelto_Animation_IK_Chain_LOS(const s32* piBoneIDs, const s32* piSecondBoneIDs, const Kelto_Vector_3& xDirection);
    ~Kelto_Animation_IK_Chain_LOS() override;

    static void RegisterConsoleItems();
    // Null restores the line-of-sight system's world query.
    static void SetWorldQuery(WorldQuery pfnQuery);

    bool ComputeTarget() override;

    void SetTestEntities(bool bOn) { m_bTestEntities = bOn; }
    void SetEntityToIgnore(u32 uGuid) { m_xQuery.m_uEntityToIgnore = uGuid; }
    void SetMinimumNormalCosine(f32 f) { m_fMinimumNormalCosine = f; }
    void SetFreezeMask(u32 uMask) { m_uFreezeMask = uMask; }
    void SetClassificationsToSkip(u32 uCount, const u16* puClassifications)
    {
        m_xFilter.m_uNumClassifications = uCount;
        m_xFilter.m_puClassifications = puClassifications;
    }
    void SetGuidsToSkip(u32 uCount, const u32* puGuids)
    {
        m_xFilter.m_uNumGuids = uCount;
        m_xFilter.m_puGuids = puGuids;
    }
    void SetLOSDirection(const Kelto_Vector_3& xDirection) { m_xLOSDirection = xDirection; }
    void SetDirectionInAnimationFrame(bool bOn) { m_bDirectionInAnimationFrame = bOn; }
    // Taken over.
    void SetCustomEntityTester(Kelto_Animation_IK_EntityTester* pxTester);

    const Kelto_Vector_3& GetLOSDirection() const { return m_xLOSDirection; }
    u32 GetFreezeMask() const { return m_uFreezeMask; }
    const Kelto_LOS_InputData& GetQuery() const { return m_xQuery; }
    const Kelto_LOS_Result& GetResult() const { return m_xResult; }
    const Kelto_Animation_IK_LOSFunctor& GetFilter() const { return m_xFilter; }

private:
    void ConstructLOS(const Kelto_Vector_3& xDirection);

    Kelto_Animation_IK_LOSFunctor m_xFilter;
    Kelto_Vector_3 m_xLOSDirection;
    Kelto_Vector_3 m_xLastProbeStart;
    Kelto_Vector_3 m_xLastAnimationPosition;
    bool m_bTestEntities;
    bool m_bDirectionInAnimationFrame;
    Kelto_LOS_InputData m_xQuery;
    Kelto_LOS_Result m_xResult;
    u32 m_uQueryFrame;
    u32 m_uFreezeMask;
    f32 m_fMinimumNormalCosine;
    f32 m_fLastHitDistance;
    Kelto_Animation_IK_EntityTester* m_pxCustomEntityTester;
};

#endif
