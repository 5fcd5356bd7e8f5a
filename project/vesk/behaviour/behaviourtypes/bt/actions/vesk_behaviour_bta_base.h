#ifndef VESK_BEHAVIOUR_BTA_BASE_H
#define VESK_BEHAVIOUR_BTA_BASE_H

// The base of the tree's actions: the nodes that act. A manager asking what an
// action would do hears that it runs.

#include "project/vesk/behaviour/behaviourtypes/bt/vesk_behaviour_bt_base.h"

class Vesk_Behaviour_BTA_Base : public Vesk_Behaviour_BT_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_Base(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BT_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_Base() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    int GetStartOutcome() override;
    bool GetDebugText(Kelto_String& rsText) override;
};

#endif
