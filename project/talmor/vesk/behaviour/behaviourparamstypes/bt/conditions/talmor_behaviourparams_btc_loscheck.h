#ifndef TALMOR_BEHAVIOURPARAMS_BTC_LOSCHECK_H
#define TALMOR_BEHAVIOURPARAMS_BTC_LOSCHECK_H

// The soldier's LOS Check parameters: the framework's block behind the game's own version
// word, and whether the query is an AI one (entities transparent to the AI let it through).
// Blocks written before the game's wrapper hold the framework's block alone.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_loscheck.h"

class Talmor_BehaviourParams_BTC_LOSCheck : public Vesk_BehaviourParams_BTC_LOSCheck
{
public:
    // Above every framework version, so that the first word tells the two forms apart.
    static const u32 uCHUNK_VERSION = 1000;
    // Set in the first flag word of an AI query.
    static const u32 uAI_LINE_OF_SIGHT_FLAG = 0x8000u;

    Talmor_BehaviourParams_BTC_LOSCheck(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTC_LOSCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool m_bAILineOfSight;
};

#endif
