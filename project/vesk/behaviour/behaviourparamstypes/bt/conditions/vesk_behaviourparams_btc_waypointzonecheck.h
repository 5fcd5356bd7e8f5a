/*
 * Declares a condition's parameter block that adds two public values to its base and overrides the
 * type query, the display name and the stream pair.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_WAYPOINTZONECHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_WAYPOINTZONECHECK_H

// The Waypoint Zone Check node's parameters: the two positions whose nearest
// waypoints are compared.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

class Vesk_BehaviourParams_BTC_WaypointZoneCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    // WriteToChunkStream puts this number ahead of the base block, so a changed field layout needs
    // a new one for the reader to tell old blocks apart.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_WaypointZoneCheck(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTC_WaypointZoneCheck() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Waypoint Zone Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xPositionA;
    Vesk_MetaValue m_xPositionB;
};

#endif
