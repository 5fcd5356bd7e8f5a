#ifndef TALMOR_BEHAVIOUR_BTA_SNIPING_H
#define TALMOR_BEHAVIOUR_BTA_SNIPING_H

// AI marksmen at sniper points. Set At and Leave Sniper Point record or clear the
// point the brain is at. Passive Sniping keeps an unalerted sniper looking round
// the point's view sectors. Alert Sniping tracks and shoots the current threat,
// changes posture to suit the target's elevation, keeps aiming (with shots that
// miss) for a while after losing sight, and after a number of shots moves on to
// a linked sniper point.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_ServerEntity_Actor;
class Talmor_ServerNode_SniperPoint;
class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_SetAtSniperPoint : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_SetAtSniperPoint(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_SetAtSniperPoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    Vesk_Project_Brain* m_pxProjectBrain;
    u32 m_uSniperPointGUID;
};

class Talmor_Behaviour_BTA_LeaveSniperPoint : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_LeaveSniperPoint(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_LeaveSniperPoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    Vesk_Project_Brain* m_pxProjectBrain;
};

// What the two sniping actions share: the sectors and postures they look through, the
// point they are at and the look-around.
class Talmor_Behaviour_BTA_SnipingBase : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr f32 fLOOK_AROUND_MIN = 5.0f;
    static constexpr f32 fLOOK_AROUND_MAX = 9.0f;

    Talmor_Behaviour_BTA_SnipingBase(u32 uType, Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_SnipingBase() override {}

    s32 m_iCurrentSector;
    s32 m_iDesiredSector;
    s32 m_iCurrentPosture;
    s32 m_iDesiredPosture;
    u32 m_uSniperPointGUID;
    f32 m_fLookAroundTimer;
    Kelto_Vector_3 m_xLookDirection;

protected:
    // Null for 999, an unknown GUID and a point marked for destruction.
    Talmor_ServerNode_SniperPoint* FindSniperPoint() const;
    Talmor_ServerEntity_Actor* GetOwnerActor() const;
    s32 GetActorPosture() const;
    void ApplyPosture(s32 iPosture);
    void Look(const Kelto_Vector_3& xDirection, bool bImmediate);
    // A sector of the point holding the facing, else the point's own facing in the lowest
    // posture that has one; bTryFacing false skips the actor's facing.
    bool FindInitialSector(const Talmor_ServerNode_SniperPoint& xPoint, bool bTryFacing);
    // Looks along the look direction in the desired sector and takes up the desired posture.
    void TakeAim();
    // The next sector to look into and a direction in it; false when the point has none.
    bool LookAround(const Talmor_ServerNode_SniperPoint& xPoint);
    static f32 DrawLookAroundTime();

    Vesk_Project_Brain* m_pxProjectBrain;
};

class Talmor_Behaviour_BTA_PassiveSniping : public Talmor_Behaviour_BTA_SnipingBase
{
public:
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_PassiveSniping(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_PassiveSniping() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

private:
    bool CheckSniperPoint();
};

class Talmor_Behaviour_BTA_AlertSniping : public Talmor_Behaviour_BTA_SnipingBase
{
public:
    static const u32 uCHUNK_VERSION = 1;
    enum AlertSnipingState : s32
    {
        ALERTSNIPINGSTATE_SNIPING = 0,
        ALERTSNIPINGSTATE_MOVING_TO_LINKED_SNIPERPOINT = 1,
    };
    static constexpr f32 fPOSTURE_COOLDOWN = 5.0f;
    static constexpr f32 fRELOCATION_SEARCH_TIME = 12.0f;
    // Cosines of the elevation bands: 8, 11 and 50 degrees.
    static constexpr f32 fCOS_8 = 0.9902680f;
    static constexpr f32 fCOS_11 = 0.9816271f;
    static constexpr f32 fCOS_50 = 0.6427876f;
    // The weapon and the look direction agree well enough to fire.
    static constexpr f32 fFIRE_DOT = 0.9902f;
    static const u32 uWEAPON_MARKER = 0x0001A7D2;
    static const u32 uVIEW_MARKER = 0x002FBC62;

    explicit Talmor_Behaviour_BTA_AlertSniping(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_AlertSniping() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    // The posture for a target whose elevation has the cosine fCos, from a base posture, with
    // the postures the point allows along the look direction (indexed by posture).
    static s32 ChoosePosture(s32 iBase, f32 fCos, bool bMarkerAboveTarget, const bool abAvailable[3],
                             f32 fProneToCrouchCos);

    s32 m_iAlertSnipingState;
    u32 m_uLinkedSniperPointGUID;
    u32 m_uTrackedTargetGUID;
    f32 m_fTargetMemoryTimer;
    f32 m_fPostureCooldown;
    f32 m_fRelocationSearchTimer;

private:
    // False when the point is gone or inactive (the brain is at none then) or is no longer the
    // brain's (failed).
    bool CheckSniperPoint();
    bool AimAtTarget();
    void DecidePosture(u32 uTargetGuid, s32 iBase);
    void TrackTarget();
    void Aim();
    void Fire();
    void Relocate();
    void ChangeState(s32 iState);
    void MoveToLinkedPoint();
    bool GetTargetAimPoint(u32 uGuid, Kelto_Vector_3& rxPoint) const;
    Kelto_Vector_3 GetViewPosition() const;
};

#endif
