/*
 * Declares a plain holder of three meta values on top of the action base, with the overrides that
 * identify it and stream it.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_USECOVERPOINT_H
#define VESK_BEHAVIOURPARAMS_BTA_USECOVERPOINT_H

// The Use Coverpoint action's parameters: the cover point, and the mean times spent in cover
// and out of it.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_UseCoverpoint : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Goes at the head of each written block, so raise it whenever the fields or their order
    // change.
    static const u32 uCHUNK_VERSION = 0;

    // The three values are left as their own default constructor makes them.
    Vesk_BehaviourParams_BTA_UseCoverpoint(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_UseCoverpoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Use Coverpoint"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xCoverpoint;
    Vesk_MetaValue m_xInCoverTime;
    Vesk_MetaValue m_xPoppedUpTime;
};

#endif
