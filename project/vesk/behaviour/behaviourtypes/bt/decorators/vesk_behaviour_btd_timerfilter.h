#ifndef VESK_BEHAVIOUR_BTD_TIMERFILTER_H
#define VESK_BEHAVIOUR_BTD_TIMERFILTER_H

// The Timer Filter decorator: a cool-down gate. After its child has run, the child is not run
// again for a number of seconds of game time: a start then succeeds at once without it, and the
// node predicts failure, so managers choosing by prediction pass it over. The gate outlives
// stops and restarts, and a save keeps the time it has left.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_TimerFilter : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;
    enum : u16
    {
        FLAG_RESTART_ON_SUCCESS = 1u << 0,
        FLAG_RESTART_ON_FAILURE = 1u << 1,
        FLAG_RESTART_ON_STOP = 1u << 2,
        FLAG_CHILD_STARTED = 1u << 3,
    };

    Vesk_Behaviour_BTD_TimerFilter(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTD_Base(uType, pxBrain), m_fFilterDuration(0.0f), m_fNextAllowedTime(0.0f),
          m_uFilterFlags(0)
    {
    }
    ~Vesk_Behaviour_BTD_TimerFilter() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override;
    bool Activate() override;
    bool OnStop() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    f32 GetFilterDuration() const { return m_fFilterDuration; }
    f32 GetNextAllowedTime() const { return m_fNextAllowedTime; }
    u16 GetFilterFlags() const { return m_uFilterFlags; }

private:
    void RestartGate();
    // A finished child's result: closes the gate by the flags and takes its failure.
    void TakeChildResult(const Vesk_Behaviour* pxChild);

    f32 m_fFilterDuration;
    f32 m_fNextAllowedTime;
    u16 m_uFilterFlags;
};

#endif
