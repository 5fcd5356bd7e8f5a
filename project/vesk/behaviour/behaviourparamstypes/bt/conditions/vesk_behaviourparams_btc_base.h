#ifndef VESK_BEHAVIOURPARAMS_BTC_BASE_H
#define VESK_BEHAVIOURPARAMS_BTC_BASE_H

// The parameters of the tree's conditions: whether a condition whose test
// holds keeps running, and how long a test result is kept before the next
// real test (negative: never kept).

#include "project/vesk/behaviour/behaviourparamstypes/bt/vesk_behaviourparams_bt_base.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

class Vesk_BehaviourParams_BTC_Base : public Vesk_BehaviourParams_BT_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;
    static constexpr f32 fALWAYS_TEST = -1.0f;

    Vesk_BehaviourParams_BTC_Base(u32 uParamsType, u32 uBehaviourType);
    ~Vesk_BehaviourParams_BTC_Base() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool GetKeepRunning() const { return m_bKeepRunning; }
    void SetKeepRunning(bool bKeepRunning) { m_bKeepRunning = bKeepRunning; }
    const Vesk_MetaValue& GetTestInterval() const { return m_xTestInterval; }
    void SetTestInterval(const Vesk_MetaValue& xInterval) { m_xTestInterval = xInterval; }

protected:
    Vesk_MetaValue m_xTestInterval;

private:
    bool m_bKeepRunning;
};

#endif
