/*
 * Declares the holder that pairs a target and a move hash with the answer the condition wants, so
 * one node type can test for either outcome.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_CANPLAYMOVE_H
#define VESK_BEHAVIOURPARAMS_BTC_CANPLAYMOVE_H

// The entity whose movement system is asked, the move, and the value the test holds for.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTC_CanPlayMove : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_CanPlayMove(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_CanPlayMove() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Can Play Move"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xTarget;
    u32 m_uMoveHash;
    // A byte rather than a bool, since loading reads it raw and then masks it to 0 or 1.
    u8 m_bTestValue;
};

#endif
