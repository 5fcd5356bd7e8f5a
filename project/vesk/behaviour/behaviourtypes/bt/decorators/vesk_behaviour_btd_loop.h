#ifndef VESK_BEHAVIOUR_BTD_LOOP_H
#define VESK_BEHAVIOUR_BTD_LOOP_H

// A decorator that runs its child again after every run: for a number of runs,
// for a time, or until a run fails or succeeds. The same child behaviour is
// stopped and started again each time. Asked to wind down, it finishes at the
// end of the child's current run.

#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_Loop : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;
    enum : s32
    {
        LOOP_COUNT = 0,
        LOOP_TIME = 1,
    };
    enum : s32
    {
        EXIT_ON_FAILURE = 0,
        EXIT_ON_SUCCESS = 1,
    };

    Vesk_Behaviour_BTD_Loop(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTD_Loop() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    void OnInterruptRequest() override { m_bInterruptRequested = true; }
    bool GetDebugText(Kelto_String& rsText) override;

    s32 GetIterations() const { return m_iIterations; }
    f32 GetElapsedTime() const { return m_fElapsedTime; }
    bool IsInterruptRequested() const { return m_bInterruptRequested; }
    bool HasAnyIterationFailed() const { return m_bAnyIterationFailed; }

protected:
    bool IsDebugTextFormatted() const override { return false; }

private:
    void EndOfRun(bool bInUpdate);

    s32 m_iLoopType;
    s32 m_iExitCondition;
    s32 m_iLoopCount;
    f32 m_fLoopTime;
    bool m_bInterruptRequested;
    bool m_bAnyIterationFailed;
    s32 m_iIterations;
    f32 m_fElapsedTime;
};

#endif
