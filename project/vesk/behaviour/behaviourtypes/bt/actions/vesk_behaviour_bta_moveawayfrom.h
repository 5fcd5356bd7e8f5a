#ifndef VESK_BEHAVIOUR_BTA_MOVEAWAYFROM_H
#define VESK_BEHAVIOUR_BTA_MOVEAWAYFROM_H

// Move Away From walks its owner until it is a given distance from a position, and plans
// again when that position has moved more than 10 units since the last plan.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_Movement;

class Vesk_Behaviour_BTA_MoveAwayFrom : public Vesk_Behaviour_BTA_Base
{
public:
    enum : s32
    {
        INITIAL = 0,
        FINDING_ROUTE = 1,
        TRAVERSING_ROUTE = 2,
    };
    static const u32 uCHUNK_VERSION = 1;
    // A position that moved farther than this since the last plan is planned from again.
    static constexpr f32 fREPLAN_DISTANCE = 10.0f;

    Vesk_Behaviour_BTA_MoveAwayFrom(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_MoveAwayFrom() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void OnRefresh() override;
    void PerFrameUpdate(f32 fSeconds) override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    bool StartMovingAway(const Kelto_Vector_3& xPosition);
    bool IsFarEnough();
    bool RefreshAwayFromPosition(bool bForce);

    s32 GetMoveState() const { return m_eMoveState; }
    f32 GetDistanceSq() const { return m_fDistanceSq; }
    const Kelto_Vector_3& GetAwayFromPosition() const { return m_xAwayFromPosition; }
    Vesk_Behaviour_Movement* GetMovementChild() const { return m_pxMovementChild; }
    static const char* GetStateName(s32 iState);

private:
    void Fail();
    // Reports a child that went while the node still runs; the node then fails.
    bool HasChild();

    f32 m_fDistanceSq;
    Vesk_Behaviour_Movement* m_pxMovementChild;
    Kelto_Vector_3 m_xAwayFromPosition;
    s32 m_eMoveState;
};

#endif
