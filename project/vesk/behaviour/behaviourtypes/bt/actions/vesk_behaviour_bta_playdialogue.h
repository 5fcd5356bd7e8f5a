#ifndef VESK_BEHAVIOUR_BTA_PLAYDIALOGUE_H
#define VESK_BEHAVIOUR_BTA_PLAYDIALOGUE_H

// An action that starts a dialogue event on the owner and either finishes at once or
// runs until the owner says the line has ended. Stopping it leaves the line playing.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_PlayDialogue : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTA_PlayDialogue(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_uDialogueHash(0) {}
    ~Vesk_Behaviour_BTA_PlayDialogue() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;

    u32 GetDialogueHash() const { return m_uDialogueHash; }

private:
    u32 m_uDialogueHash;
};

#endif
