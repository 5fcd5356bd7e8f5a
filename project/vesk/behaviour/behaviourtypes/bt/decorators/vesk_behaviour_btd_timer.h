#ifndef VESK_BEHAVIOUR_BTD_TIMER_H
#define VESK_BEHAVIOUR_BTD_TIMER_H

// The Timer decorator: lets its child run for at most a duration, counted in the seconds of
// the scheduled updates, then ends it; a child that cannot be interrupted is asked once to wind
// down and ends the Timer with its own result.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_Timer : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_Behaviour_BTD_Timer(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTD_Base(uType, pxBrain), m_fTimeRemaining(0.0f), m_bInterruptRequested(false)
    {
    }
    ~Vesk_Behaviour_BTD_Timer() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    f32 GetTimeRemaining() const { return m_fTimeRemaining; }
    bool IsInterruptRequested() const { return m_bInterruptRequested; }

private:
    // Time is up: finish when the child lets go, else ask it once to wind down.
    void EndChild();

    f32 m_fTimeRemaining;
    bool m_bInterruptRequested;
};

#endif
