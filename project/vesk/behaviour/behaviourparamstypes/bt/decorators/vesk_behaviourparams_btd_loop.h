/*
 * Declares the loop settings as four public numbers on top of the decorator base, together with
 * the stream pair that stores them.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTD_LOOP_H
#define VESK_BEHAVIOURPARAMS_BTD_LOOP_H

// The Loop decorator's parameters; by default it repeats its child until its
// parent stops it.

#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

class Vesk_BehaviourParams_BTD_Loop : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    // These values last until a load gets past the version and the base block, which then replaces
    // all four.
    Vesk_BehaviourParams_BTD_Loop(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType),
          m_iLoopType(0),
          m_iExitCondition(2),
          m_iLoopCount(-1),
          m_fLoopTime(-1.0f)
    {
    }
    ~Vesk_BehaviourParams_BTD_Loop() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Loop"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    s32 m_iLoopType;
    s32 m_iExitCondition;
    // Signed because the default is -1, a value no real count can take.
    s32 m_iLoopCount;
    f32 m_fLoopTime;
};

#endif
