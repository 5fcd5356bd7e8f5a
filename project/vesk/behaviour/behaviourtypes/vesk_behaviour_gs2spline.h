#ifndef VESK_BEHAVIOUR_GS2SPLINE_H
#define VESK_BEHAVIOUR_GS2SPLINE_H

// Carries an actor along a game-scene link from its start node to its end node, in one of
// four ways: an animation template placed at the end node moves it; it is moved along the
// curve at the speed of its own animation; it is moved along the curve on the link's timing;
// or it walks to the end node (teleporting there when its walks keep failing). The link's
// events are sent as their distances are passed, and what is left of the last frame is
// handed on to the behaviour at the end node.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"

class Kelto_Quat;
class Kelto_ServerNode_GS2Node;
class Kelto_ServerNode_GS2Spline;

class Vesk_Behaviour_GS2Spline : public Vesk_Behaviour_GS2Child
{
public:
    static constexpr u32 uCHUNK_VERSION = 10;
    static constexpr u32 uNO_TEMPLATE = 0xFFFFFFFFu;
    // A surface distance that was never found.
    static constexpr f32 fNO_SURFACE = 1.0e30f;
    // How long a curve move at animation speed goes on without animation motion.
    static constexpr f32 fMOTION_GRACE = 0.25f;
    // How long the start offset takes to fade out.
    static constexpr f32 fBLEND_TIME = 1.0f;

    enum STATE : s32
    {
        UNSET = 0,
        FINISHED = 1,
        AM_MOVING = 2,
        SPAS_MOVING = 3,
        SPSS_MOVING = 4,
        FM_MOVING = 5,
    };
    enum MOVE_MODE : s32
    {
        MODE_ANIM = 0,
        MODE_ANIM_SPEED = 1,
        MODE_LINK_TIMING = 2,
        MODE_WALK = 3,
    };

    Vesk_Behaviour_GS2Spline(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_GS2Spline() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "GS2 Spline"; }
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override { return 2; }
    bool Activate() override;
    bool OnStop() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void PerFrameUpdate(f32 fSeconds) override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;

    f32 GetLeftoverTime() override { return m_fLeftoverTime; }

    void SetState(STATE eState);
    void UpdateKeepMomentum();

    const char* GetStateName() const;
    void GetDebugText(char* szOut, u32 uSize) const;
    STATE GetState() const { return m_eState; }
    f32 GetTimeInState() const { return m_fTimeInState; }
    u32 GetAnimTemplateId() const { return m_uAnimTemplateId; }
    s32 GetMoveMode() const { return m_eMoveMode; }
    bool GetKeepMomentum() const { return m_bKeepMomentum; }
    bool GetAuxFlag() const { return m_bAuxFlag; }
    f32 GetOffsetRadius() const { return m_fOffsetRadius; }
    s32 GetRetriesLeft() const { return m_iRetriesLeft; }
    u32 GetNextEvent() const { return m_uNextEvent; }
    f32 GetAnimDuration() const { return m_fAnimDuration; }
    const Kelto_Vector_3& GetStartOffset() const { return m_xStartOffset; }
    f32 GetDistanceAlong() const { return m_fDistanceAlong; }
    f32 GetTimeAlong() const { return m_fTimeAlong; }
    f32 GetSurfaceDistance() const { return m_fSurfaceDistance; }
    const Kelto_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }
    const Kelto_Vector_3& GetVelocity() const { return m_xVelocity; }

protected:
    virtual void ExitState(STATE eOld, STATE eNew);
    virtual void EnterState(STATE eState);
    f32 UpdateAnimMoving(f32 fSeconds);
    f32 UpdateAnimSpeedMoving(f32 fSeconds);
    f32 UpdateLinkTimingMoving(f32 fSeconds);
    void UpdateWalkMoving(f32 fSeconds);

    Kelto_ServerNode_GS2Spline* FindLink() const;
    Kelto_ServerNode_GS2Node* FindEndNode() const;
    void Fail();
    void Finish();
    void Teleport();
    void SendDueEvent(const Kelto_ServerNode_GS2Spline& xLink);
    void SendRemainingEvents();
    bool TakeAnimMotion();
    // The start blend and the surface correction of the curve moves; rxNormal takes the
    // surface normal the facing uses.
    void AdjustCurvePosition(const Kelto_ServerNode_GS2Spline& xLink, const Kelto_Quat& xOrientation,
                             Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxNormal);
    void FaceAlongCurve(const Kelto_ServerNode_GS2Spline& xLink, const Kelto_Quat& xOrientation,
                        const Kelto_Vector_3& xTangent, const Kelto_Vector_3& xNormal);

    STATE m_eState;
    f32 m_fTimeInState;
    u32 m_uAnimTemplateId;
    s32 m_eMoveMode;
    bool m_bKeepMomentum;
    bool m_bAuxFlag;
    f32 m_fOffsetRadius;
    s32 m_iRetriesLeft;
    f32 m_fLeftoverTime;
    u32 m_uNextEvent;
    f32 m_fAnimDuration;
    Kelto_Vector_3 m_xStartOffset;
    f32 m_fDistanceAlong;
    f32 m_fTimeAlong;
    f32 m_fSurfaceDistance;
    Kelto_Vector_3 m_xTargetPosition;
    Kelto_Vector_3 m_xVelocity;
};

#endif
