#ifndef VESK_BEHAVIOURPARAMS_BTC_LOSCHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_LOSCHECK_H

// The LOS Check node's parameters: the two ends of the sight line (each read
// with a marker of the entity whose property gives it), the entity whose hit
// counts as seen, the entity the ray passes through, the longest ray and the
// settings handed to the line-of-sight query.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

enum VESK_LOS_TEST_AGAINST : s32
{
    VESK_LOS_TEST_AGAINST_ENVIRONMENT = 0,
    VESK_LOS_TEST_AGAINST_ENTITIES = 1,
    // Also every value other than the two above.
    VESK_LOS_TEST_AGAINST_EVERYTHING = 2,
};

const char* Vesk_GetLOSTestAgainstName(s32 iTestAgainst);

class Vesk_BehaviourParams_BTC_LOSCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourParams_BTC_LOSCheck(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_LOSCheck() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "LOS Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xFrom;
    u32 m_uFromMarker;
    Vesk_MetaValue m_xTo;
    u32 m_uToMarker;
    Vesk_MetaValue m_xTargetObject;
    f32 m_fMaxRange;
    Vesk_MetaValue m_xIgnoreObject;
    u32 m_uQueryClass;
    u32 m_uPolyFlags;
    bool m_bQueryFlag;
    s32 m_iTestAgainst;
};

#endif
