/*
 * Adds two metavalues to the base action parameters and no other data; both start default-built.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_SETVARIABLE_H
#define VESK_BEHAVIOURPARAMS_BTA_SETVARIABLE_H

// The Set Variable action's parameters: where the value goes and the value.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTA_SetVariable : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Layouts after the base block: version 3 has two metavalues, 2 a reference and a metavalue, 0
    // and 1 a reference and a bare value.
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_BTA_SetVariable(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_SetVariable() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Set Variable"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xVariable;
    Vesk_MetaValue m_xValue;
};

#endif
