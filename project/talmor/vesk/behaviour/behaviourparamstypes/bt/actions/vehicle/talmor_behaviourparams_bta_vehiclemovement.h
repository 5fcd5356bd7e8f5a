/*
 * Declares one flag on top of the action base block, with its own type check and versioned stream
 * methods.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_VEHICLEMOVEMENT_H
#define TALMOR_BEHAVIOURPARAMS_BTA_VEHICLEMOVEMENT_H

// The Vehicle Movement action's parameters: whether a tank stops for any threat or only for
// enemy tanks.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

class Talmor_BehaviourParams_BTA_VehicleMovement : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Version 1 is the layout with m_bStopForAnyThreat after the base block.
    static const u32 uCHUNK_VERSION = 1;

    // uParamsType is ignored: the base gets the fixed node type whatever the caller passes.
    Talmor_BehaviourParams_BTA_VehicleMovement(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_VehicleMovement() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Vehicle Movement"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool m_bStopForAnyThreat;
};

#endif
