#ifndef VESK_BEHAVIOUR_BTC_RANGECHECK_H
#define VESK_BEHAVIOUR_BTC_RANGECHECK_H

// A condition on the distance between two positions, in a sphere or a
// vertical cylinder, against thresholds read at every real test. A value that
// does not resolve makes the test false without marking the node failed.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_BehaviourParams_BTC_RangeCheck;

class Vesk_Behaviour_BTC_RangeCheck : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_Behaviour_BTC_RangeCheck(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_RangeCheck() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool DoTest(s32 iReason) override;

private:
    // The operands as the test reads them; thresholds a comparison does not use stay 0.
    struct Measure
    {
        Kelto_Vector_3 xA, xB;
        f32 fRange = 0.0f, fHeight = 0.0f, fOuterRange = 0.0f, fOuterHeight = 0.0f;
    };
    bool Resolve(const Vesk_BehaviourParams_BTC_RangeCheck& xParams, Measure& rxMeasure);
};

#endif
