/*
 * Declares a condition that pairs a target entity with a move hash and the outcome expected of the
 * comparison. The constructor's defaults matter on loading too, because version 0 blocks don't
 * carry the outcome.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTC_PLAYINGMOVE_H
#define VESK_BEHAVIOURPARAMS_BTC_PLAYINGMOVE_H

// The entity whose current move is compared, the move, and the value the test holds for.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTC_PlayingMove : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTC_PlayingMove(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_uMoveHash(0), m_bTestValue(1)
    {
    }
    ~Vesk_BehaviourParams_BTC_PlayingMove() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Playing Move"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xTarget;
    u32 m_uMoveHash;
    // A u8 rather than a bool, written as it stands; the reader masks it to 0 or 1.
    u8 m_bTestValue;
};

#endif
