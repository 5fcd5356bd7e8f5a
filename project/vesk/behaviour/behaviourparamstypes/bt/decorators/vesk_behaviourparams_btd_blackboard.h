#ifndef VESK_BEHAVIOURPARAMS_BTD_BLACKBOARD_H
#define VESK_BEHAVIOURPARAMS_BTD_BLACKBOARD_H

// The Blackboard decorator's parameters: the variables of its sub-tree with their initial
// values. Every behaviour made from them works on its own copy; this one is never written.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Kelto_Blackboard;

class Vesk_BehaviourParams_BTD_Blackboard : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTD_Blackboard(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType), m_pxBlackboard(nullptr)
    {
    }
    ~Vesk_BehaviourParams_BTD_Blackboard() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Blackboard"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_Blackboard* m_pxBlackboard;
};

// The optional blackboard of a saved block: a flag, then the blackboard's own record. A record
// that cannot be read leaves no blackboard and answers false.
bool Vesk_BTD_ReadOptionalBlackboard(Kelto_Chunk_Stream& xStream, Kelto_Blackboard*& rpxBlackboard);
void Vesk_BTD_WriteOptionalBlackboard(Kelto_Chunk_Stream& xStream, const Kelto_Blackboard* pxBlackboard);

#endif
