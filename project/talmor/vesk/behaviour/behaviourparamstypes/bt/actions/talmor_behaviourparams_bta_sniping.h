/*
 * Declares one block with a value and three without. Set At Sniper Point overrides the base's
 * streaming and type test to handle its sniper point, while the rest inherit theirs and add only a
 * constructor.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_SNIPING_H
#define TALMOR_BEHAVIOURPARAMS_BTA_SNIPING_H

// Parameters of the sniping actions: the sniper point to take up, and the
// field-less blocks of leaving it and of passive and alert sniping.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_fieldlessstep.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Talmor_BehaviourParams_BTA_SetAtSniperPoint : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Covers the layout with the sniper point in it. Adding a field means raising this and letting
    // the reader skip that field for older data.
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTA_SetAtSniperPoint(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_SetAtSniperPoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set At Sniper Point"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Starts as a blackboard source with a default-constructed Kelto_Any_Type, so unlike a typed
    // default it names no value type.
    Vesk_MetaValue m_xSniperPoint;
};

// A class of its own, though it adds no members, so that it can be registered under its own node
// type.
class Talmor_BehaviourParams_BTA_LeaveSniperPoint : public Talmor_BehaviourParams_BTA_FieldlessStep
{
public:
    Talmor_BehaviourParams_BTA_LeaveSniperPoint(u32 uParamsType, u32 uBehaviourType);
};

class Talmor_BehaviourParams_BTA_PassiveSniping : public Talmor_BehaviourParams_BTA_FieldlessStep
{
public:
    Talmor_BehaviourParams_BTA_PassiveSniping(u32 uParamsType, u32 uBehaviourType);
};

// A field added here would not be saved by the inherited writer; the class would need its own
// reader and writer, as Set At Sniper Point has.
class Talmor_BehaviourParams_BTA_AlertSniping : public Talmor_BehaviourParams_BTA_FieldlessStep
{
public:
    Talmor_BehaviourParams_BTA_AlertSniping(u32 uParamsType, u32 uBehaviourType);
};

#endif
