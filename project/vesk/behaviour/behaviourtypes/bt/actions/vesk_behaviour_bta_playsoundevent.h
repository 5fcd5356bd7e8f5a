#ifndef VESK_BEHAVIOUR_BTA_PLAYSOUNDEVENT_H
#define VESK_BEHAVIOUR_BTA_PLAYSOUNDEVENT_H

// An action that starts a sound event on the owner and either finishes at once or runs
// until the owner says the event has ended. Stopping it leaves the event playing.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_PlaySoundEvent : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_PlaySoundEvent(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_uSoundEventHash(0)
    {
    }
    ~Vesk_Behaviour_BTA_PlaySoundEvent() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;

    u32 GetSoundEventHash() const { return m_uSoundEventHash; }

private:
    u32 m_uSoundEventHash;
};

#endif
