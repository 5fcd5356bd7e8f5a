/*
 * Declares a manager that adds no fields to its base and differs in its starting policy, type test
 * and name.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTM_PARALLEL_H
#define VESK_BEHAVIOURPARAMS_BTM_PARALLEL_H

// The Parallel manager's parameters: only the policy, "one" by default.

#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

class Vesk_BehaviourParams_BTM_Parallel : public Vesk_BehaviourParams_BTM_Base
{
public:
    // Counts this class's own layout; the base block inside carries a separate version.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTM_Parallel(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTM_Base(uParamsType, uBehaviourType)
    {
        // The base constructor has already set EXECUTE_UNTIL_FAILURE, so the default is replaced
        // here in the body.
        m_iExecutionMode = EXECUTE_ONE;
    }
    ~Vesk_BehaviourParams_BTM_Parallel() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Parallel"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

#endif
