/*
 * Declares a block with two positions and a route type, and one with no fields at all. They hold
 * no reference to each other: the route the two actions share belongs to the brain, not to these
 * parameters. Both derive directly from the Vesk base and override the same set of functions.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_TACTICALROUTE_H
#define TALMOR_BEHAVIOURPARAMS_BTA_TACTICALROUTE_H

// Parameters of the two actions over the brain's tactical route: planning a
// route between two positions, and stepping along it.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_CreateTacticalRoute : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Written at the head of every saved block of this class and passed to the version check on
    // load.
    static const u32 uCHUNK_VERSION = 6;

    Talmor_BehaviourParams_BTA_CreateTacticalRoute(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_CreateTacticalRoute() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Create Tactical Route"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Both positions start as blackboard sources with no typed default.
    Vesk_MetaValue m_xStartPosition;
    Vesk_MetaValue m_xDestination;
    // "Talmor AI Route Type": 0 "Direct Route", 1 "Flanking Route".
    s32 m_iRouteType;
};

// Overrides the reader and writer itself and does not use the field-less step class, so its
// version constant is in plain view here.
class Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Equal to the 6 of Create Tactical Route but separate from it, so either can be raised alone.
    static const u32 uCHUNK_VERSION = 6;

    Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_IncrementTacticalRouteIndex() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Increment Tactical Route Index"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
