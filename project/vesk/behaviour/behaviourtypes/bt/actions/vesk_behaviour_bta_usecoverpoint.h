#ifndef VESK_BEHAVIOUR_BTA_USECOVERPOINT_H
#define VESK_BEHAVIOUR_BTA_USECOVERPOINT_H

// Use Coverpoint keeps its owner at a cover point: it waits in cover, then pops up in place
// or steps out to one of the point's emerge points, waits there and steps back, over and
// over. It steps by asking the brain for a movement direction, and ends, succeeded, once the
// cover point is gone or offers neither an emerge point nor popping up.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_UseCoverpoint : public Vesk_Behaviour_BTA_Base
{
public:
    enum : u32
    {
        IN_COVER = 0,
        CHOOSE_EMERGE = 1,
        MOVING_TO_EMERGE = 2,
        IN_EMERGE = 3,
        POPPED_UP = 4,
        MOVING_TO_COVER = 5,
    };
    static const u32 uCHUNK_VERSION = 0;
    static const u32 uNO_COVERPOINT = 999;
    // A step that has not arrived by then counts as arrived.
    static constexpr f32 fSTEP_TIME_LIMIT = 2.0f;
    static constexpr f32 fARRIVED_DISTANCE_SQ = 0.01f;
    static constexpr f32 fSTEP_SPEED = 5.0f;
    static const u32 uSTEP_PRIORITY = 5;

    Vesk_Behaviour_BTA_UseCoverpoint(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_UseCoverpoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual bool ResolveParams();
    virtual void SwitchToState(u32 uState);

    u32 GetCoverpointGUID() const { return m_uCoverpointGUID; }
    f32 GetInCoverTime() const { return m_fInCoverTime; }
    f32 GetPoppedUpTime() const { return m_fPoppedUpTime; }
    u32 GetCoverState() const { return m_eState; }
    f32 GetTimer() const { return m_fTimer; }
    u32 GetEmergePoint() const { return m_uEmergePoint; }
    static const char* GetStateName(u32 uState);

private:
    void SendStopRequest();
    void CountDown(f32 fSeconds, u32 uNextState);
    void Step(const Kelto_Vector_3& xTarget, f32 fSeconds, u32 uArrivalState);

    u32 m_uCoverpointGUID;
    f32 m_fInCoverTime;
    f32 m_fPoppedUpTime;
    u32 m_eState;
    f32 m_fTimer;
    u32 m_uEmergePoint;
};

#endif
