/*
 * Declares the block that carries one signed number from the tree data to the action, with its
 * type test and stream format.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTA_SETFIDGETOVERRIDE_H
#define TALMOR_BEHAVIOURPARAMS_BTA_SETFIDGETOVERRIDE_H

// The Set Fidget Override action's parameters: the override it gives the brain (-1: none).

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

class Talmor_BehaviourParams_BTA_SetFidgetOverride : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;

    Talmor_BehaviourParams_BTA_SetFidgetOverride(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_SetFidgetOverride() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set Fidget Override"; }
    // Returns false if the version or the base block cannot be read; m_iFidgetOverride then keeps
    // the value it had.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // Signed because -1 is a setting of its own. 0 is therefore an override like any other, not
    // "none".
    s32 m_iFidgetOverride;
};

#endif
