#ifndef VESK_BEHAVIOUR_BTA_WANDER_H
#define VESK_BEHAVIOUR_BTA_WANDER_H

// Wander keeps its owner roaming around a home: it waits a random time, walks along the
// waypoint graph to a point some distance away that stays within a radius of home, waits
// again, and so on; an owner outside the radius first walks back towards home. It runs until
// its parent stops it.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_Wander : public Vesk_Behaviour_BTA_Base
{
public:
    enum : u32
    {
        WAITING_AT_POSITION = 0,
        MOVING_TO_POSITION = 1,
        MOVING_INTO_RANGE = 2,
    };
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTA_Wander(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_Wander() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    // After a load: the home again, and a new walk in place of a saved one.
    void OnRefresh() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    virtual void PickWaitTime();
    virtual void SwitchToState(u32 uState);
    virtual bool StartWanderMove();
    virtual bool StartMoveHome();
    virtual void BeginWaiting();
    void UpdateAtHome();

    const Kelto_Vector_3& GetHome() const { return m_xHome; }
    f32 GetRadius() const { return m_fRadius; }
    f32 GetMinWait() const { return m_fMinWait; }
    f32 GetMaxWait() const { return m_fMaxWait; }
    u32 GetWanderState() const { return m_eState; }
    f32 GetStateTime() const { return m_fStateTime; }
    f32 GetWaitTime() const { return m_fWaitTime; }
    bool IsAtHome() const { return m_bAtHome; }
    // The distance of the last walk's goal from where it started, as drawn.
    f32 GetLastWalkDistance() const { return m_fLastWalkDistance; }
    static const char* GetStateName(u32 uState);

private:
    // The params' home, else the owner's position.
    void ResolveHome();
    void Fail();

    Kelto_Vector_3 m_xHome;
    f32 m_fRadius;
    f32 m_fMinWait;
    f32 m_fMaxWait;
    u32 m_eState;
    f32 m_fStateTime;
    f32 m_fWaitTime;
    bool m_bAtHome;
    f32 m_fLastWalkDistance;
};

#endif
