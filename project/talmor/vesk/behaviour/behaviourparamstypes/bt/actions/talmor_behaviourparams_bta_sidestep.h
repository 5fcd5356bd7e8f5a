#ifndef TALMOR_BEHAVIOURPARAMS_BTA_SIDESTEP_H
#define TALMOR_BEHAVIOURPARAMS_BTA_SIDESTEP_H

// The parameters of the two actions that step a soldier aside: Active Avoidance has none of
// its own; Strafe names its target, how far it steps, how far the way must be clear and whether
// it tries a step straight back first.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_ActiveAvoidance : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTA_ActiveAvoidance(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_ActiveAvoidance() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Active Avoidance"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

class Talmor_BehaviourParams_BTA_Strafe : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 2;

    Talmor_BehaviourParams_BTA_Strafe(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_Strafe() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Strafe"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xTarget;
    Vesk_MetaValue m_xStrafeDistance;
    Vesk_MetaValue m_xClearanceDistance;
    Vesk_MetaValue m_xMoveAwayFirst;
};

#endif
