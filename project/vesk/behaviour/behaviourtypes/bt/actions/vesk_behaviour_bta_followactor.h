#ifndef VESK_BEHAVIOUR_BTA_FOLLOWACTOR_H
#define VESK_BEHAVIOUR_BTA_FOLLOWACTOR_H

// Follow Object keeps its owner within a band of distances around another entity: it walks
// closer when too far, backs off when too close, drifts to another spot around the entity
// from time to time and otherwise waits looking at it. It never succeeds: it runs until its
// parent stops it, or fails.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_Movement;

class Vesk_Behaviour_BTA_FollowActor : public Vesk_Behaviour_BTA_Base
{
public:
    enum : s32
    {
        WAITING = 0,
        INTO_MOVING_TOWARDS = 1,
        MOVING_TOWARDS = 2,
        MOVING_AWAY = 3,
        MOVING_AROUND = 4,
    };
    static const u32 uCHUNK_VERSION = 2;
    static const u32 uNO_TARGET = 999;
    // How far below the target's position the waiting owner looks.
    static constexpr f32 fLOOK_DROP = 1.5f;
    static const u32 uLOOK_PRIORITY = 6;

    Vesk_Behaviour_BTA_FollowActor(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_FollowActor() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void OnRefresh() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual void Reset();
    virtual void SetState(s32 iState);
    virtual bool ChooseInitialState();

    void SetTarget(u32 uGuid);
    void SetRadii(f32 fInnerRadius, f32 fOuterRadius);
    bool GetTargetPosition(Kelto_Vector_3& rxPosition);
    void GetLookPosition(Kelto_Vector_3& rxPosition);
    void RefreshRadii();
    s32 ClassifyDistance(const Kelto_Vector_3& xTarget);

    u32 GetTargetGUID() const { return m_uTargetGUID; }
    f32 GetInnerRadiusSq() const { return m_fInnerRadiusSq; }
    f32 GetOuterRadiusSq() const { return m_fOuterRadiusSq; }
    f32 GetPreferredRadius() const { return m_fPreferredRadius; }
    f32 GetBandHalfWidth() const { return m_fBandHalfWidth; }
    s32 GetFollowState() const { return m_eFollowState; }
    f32 GetStateTimer() const { return m_fStateTimer; }
    s32 GetDistanceBand() const { return m_eDistanceBand; }
    Vesk_Behaviour_Movement* GetMovementChild() const { return m_pxMovementChild; }
    static const char* GetStateName(s32 iState);

private:
    void Fail();
    // The speed hint of a walk: a tenth of what is left of it, within 0.25 and 1.
    f32 GetSpeedHint() const;
    void StartMovingAround();

    u32 m_uTargetGUID;
    f32 m_fInnerRadiusSq;
    f32 m_fOuterRadiusSq;
    f32 m_fPreferredRadius;
    f32 m_fBandHalfWidth;
    s32 m_eFollowState;
    f32 m_fStateTimer;
    Vesk_Behaviour_Movement* m_pxMovementChild;
    s32 m_eDistanceBand;
    Kelto_Vector_3 m_xPathTargetPosition;
};

#endif
