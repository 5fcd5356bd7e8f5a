#ifndef VESK_BEHAVIOUR_BTA_LEAVEGS2NODE_H
#define VESK_BEHAVIOUR_BTA_LEAVEGS2NODE_H

// An action that tells the owner's game-scene behaviour to leave the node it stands at,
// by a given link when one resolves, once at its start; it then runs until stopped.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_LeaveGS2Node : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_LeaveGS2Node(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_LeaveGS2Node() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Activate() override;
};

#endif
