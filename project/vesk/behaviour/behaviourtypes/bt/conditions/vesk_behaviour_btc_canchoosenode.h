#ifndef VESK_BEHAVIOUR_BTC_CANCHOOSENODE_H
#define VESK_BEHAVIOUR_BTC_CANCHOOSENODE_H

// A condition that holds when the choice of its parameters would choose an
// object now. A test for a start or a scheduled update also writes the chosen
// object to the output; a cached true result writes the object it remembers.

#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"

class Vesk_Behaviour_BTC_CanChooseNode : public Vesk_Behaviour_BTC_Base
{
public:
    static const u32 uCHUNK_VERSION = 2;

    Vesk_Behaviour_BTC_CanChooseNode(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTC_CanChooseNode() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Test(s32 iReason) override;
    bool DoTest(s32 iReason) override;

    u32 GetChosenObjectGUID() const { return m_uChosenObjectGUID; }

private:
    // The GUID chosen by the last real test; not saved.
    u32 m_uChosenObjectGUID = 999;
    bool m_bRealTest = false;
};

#endif
