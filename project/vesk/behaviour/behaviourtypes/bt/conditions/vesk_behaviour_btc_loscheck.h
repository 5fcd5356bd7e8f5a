#ifndef VESK_BEHAVIOUR_BTC_LOSCHECK_H
#define VESK_BEHAVIOUR_BTC_LOSCHECK_H

// A condition that casts a line-of-sight ray between two positions and holds
// when nothing stops it short of the far end, or, against entities, when the
// entity it stops at is the target. The query's three settings are read
// through virtual getters so that the game's own class can supply others.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_BehaviourParams_BTC_LOSCheck;

class Vesk_Behaviour_BTC_LOSCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    // Ends nearer than this make no ray.
    static constexpr f32 fMIN_LENGTH = 0.0001f;

    Vesk_Behaviour_BTC_LOSCheck(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_LOSCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool DoTest(s32 iReason) override;

    virtual bool GetQueryFlag(s32 iReason, const Vesk_BehaviourParams_BTC_LOSCheck& xParams);
    virtual u32 GetQueryClass(s32 iReason, const Vesk_BehaviourParams_BTC_LOSCheck& xParams);
    virtual u32 GetPolyFlags(s32 iReason, const Vesk_BehaviourParams_BTC_LOSCheck& xParams);
};

#endif
