#ifndef VESK_BEHAVIOURPARAMS_BTD_SENDMESSAGES_H
#define VESK_BEHAVIOURPARAMS_BTD_SENDMESSAGES_H

// The Send Messages decorator's parameters: the trigger events raised on the brain's owner at
// the entry, the exit, the child's success and its failure.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

static const u32 VESK_BTD_SENDMESSAGES_LASTEVENT = 4;

struct Vesk_BTD_SendMessages_Event
{
    // Kept and saved with the slot, never sent.
    u16 m_uCode = 0xFFFF;
    // 0: the slot sends nothing.
    u32 m_uEventID = 0;
};

// The slots of a saved block; a count above the four slots is reported and its surplus entries
// read and dropped, a count the bytes left cannot hold refuses the block.
bool Vesk_BTD_ReadSendMessagesEvents(Kelto_Chunk_Stream& xStream, Vesk_BTD_SendMessages_Event* pxEvents);
void Vesk_BTD_WriteSendMessagesEvents(Kelto_Chunk_Stream& xStream, const Vesk_BTD_SendMessages_Event* pxEvents);

class Vesk_BehaviourParams_BTD_SendMessages : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTD_SendMessages(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTD_SendMessages() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Send Messages"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Vesk_BTD_SendMessages_Event m_axEvents[VESK_BTD_SENDMESSAGES_LASTEVENT];
};

#endif
