#ifndef VESK_BEHAVIOURPARAMS_BTC_RANGECHECK_H
#define VESK_BEHAVIOURPARAMS_BTC_RANGECHECK_H

// The Range Check node's parameters: two positions, the shape they are
// measured in and the thresholds of the comparison. The comparisons are
// shared with the Health Check.

#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"

enum VESK_RANGE_COMPARISON : s32
{
    VESK_RANGE_LOWER_THAN = 0,
    VESK_RANGE_BETWEEN = 1,
    VESK_RANGE_HIGHER_THAN = 2,
};

enum VESK_RANGE_SHAPE : s32
{
    VESK_RANGE_SPHERE = 0,
    // Vertical: horizontal distance in x and z, vertical in y.
    VESK_RANGE_CYLINDER = 1,
};

class Vesk_BehaviourParams_BTC_RangeCheck : public Vesk_BehaviourParams_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;
    // The owner's position property, which the first blocks measured from.
    static const u32 uPOSITION_PROPERTY = 0x02A6AF24u;

    Vesk_BehaviourParams_BTC_RangeCheck(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_iShape(VESK_RANGE_SPHERE),
          m_iComparison(VESK_RANGE_LOWER_THAN)
    {
    }
    ~Vesk_BehaviourParams_BTC_RangeCheck() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Range Check"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_MetaValue m_xPositionA;
    s32 m_iShape;
    s32 m_iComparison;
    Vesk_MetaValue m_xRange;
    Vesk_MetaValue m_xHeight;
    Vesk_MetaValue m_xOuterRange;
    Vesk_MetaValue m_xOuterHeight;
    Vesk_MetaValue m_xPositionB;
};

#endif
