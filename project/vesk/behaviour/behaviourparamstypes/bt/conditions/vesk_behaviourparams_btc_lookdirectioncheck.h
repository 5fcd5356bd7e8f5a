/*
 * Declares a condition with two meta values, a target and an angle, whose constructor, destructor
 * and chunk functions are defined out of line.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_LOOKDIRECTIONCHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_LOOKDIRECTIONCHECK_H

// The position the owner's look direction is tested against, and the angle.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTC_LookDirectionCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    // Goes in front of the base's block when writing. The reader hands it to the version check, so
    // it must change together with the stored layout.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_LookDirectionCheck(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_LookDirectionCheck() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Look Direction Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xTarget;
    Vesk_MetaValue m_xAngle;
};

#endif
