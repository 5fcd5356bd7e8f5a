#ifndef VESK_BEHAVIOUR_BTC_HASTHREAT_H
#define VESK_BEHAVIOUR_BTC_HASTHREAT_H

// The framework's Has Threat condition: a debugging stand-in that answers one
// process-wide flag, set from the console. Brains that know their threats
// build a class of their own for this type.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_HasThreat : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    // The first one made registers "AI.Actor.SetHasThreat".
    Vesk_Behaviour_BTC_HasThreat(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTC_HasThreat() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;

    static bool GetHasThreat() { return s_bHasThreat; }
    static bool Cmd_SetHasThreat(bool bValue, bool bNoParameter, bool bHelp);

private:
    static bool s_bHasThreat;
};

#endif
