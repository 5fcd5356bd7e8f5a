#ifndef VESK_BEHAVIOUR_BTD_SENDMESSAGES_H
#define VESK_BEHAVIOUR_BTD_SENDMESSAGES_H

// The Send Messages decorator: raises a trigger event on the brain's owner when it starts, when
// it is stopped, and once per run when it first sees its child succeeded or failed. Otherwise
// it shows its child's run as its own.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_SendMessages : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_SendMessages(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_SendMessages() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool OnStop() override;
    bool GetDebugText(Kelto_String& rsText) override;

    void SendEvent(u32 uIndex);
    const Vesk_BTD_SendMessages_Event& GetEvent(u32 uIndex) const { return m_axEvents[uIndex]; }

private:
    void SendChildResult();

    Vesk_BTD_SendMessages_Event m_axEvents[VESK_BTD_SENDMESSAGES_LASTEVENT];
};

#endif
