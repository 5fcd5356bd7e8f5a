/*
 * Declares a decorator parameter class whose only additions to the base are its type id, its name
 * and a version word.
 */
#ifndef TALMOR_BEHAVIOURPARAMS_BTD_LOCKRESCUE_H
#define TALMOR_BEHAVIOURPARAMS_BTD_LOCKRESCUE_H

// The Lock Rescue decorator's parameters: none of its own.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Talmor_BehaviourParams_BTD_LockRescue : public Vesk_BehaviourParams_BTD_Base
{
public:
    // Raise this when a field is added, so that blocks saved without the field can be told apart.
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTD_LockRescue(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTD_LockRescue() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Lock Rescue"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
