#ifndef VESK_BEHAVIOURPARAMS_BTC_ORIENTATIONCHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_ORIENTATIONCHECK_H

// What the owner's forward axis is tested against: a position (kind 0) or an
// orientation's forward axis; the angle, and whether the owner's up axis is left out.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTC_OrientationCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTC_OrientationCheck(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_OrientationCheck() override;

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Orientation Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    s32 m_iTargetKind;
    Vesk_MetaValue m_xTarget;
    Vesk_MetaValue m_xAngle;
    bool m_bIgnoreUpAxis;
};

#endif
