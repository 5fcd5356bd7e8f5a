#ifndef VESK_BEHAVIOUR_BTC_WAYPOINTZONECHECK_H
#define VESK_BEHAVIOUR_BTC_WAYPOINTZONECHECK_H

// A condition that holds when the waypoints nearest two positions lie in one
// zone of the waypoint graph. The waypoints found are kept, across restarts
// and saves, as the starting points of the next searches, which move them at
// most one connection a test.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_WaypointZoneCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    static const u32 uNO_WAYPOINT = 0xFFFF;

    Vesk_Behaviour_BTC_WaypointZoneCheck(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTC_Base(uType, pxBrain), m_uWaypointA(uNO_WAYPOINT), m_uWaypointB(uNO_WAYPOINT)
    {
    }
    ~Vesk_Behaviour_BTC_WaypointZoneCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;

    u32 GetWaypointA() const { return m_uWaypointA; }
    u32 GetWaypointB() const { return m_uWaypointB; }

private:
    u32 m_uWaypointA;
    u32 m_uWaypointB;
};

#endif
