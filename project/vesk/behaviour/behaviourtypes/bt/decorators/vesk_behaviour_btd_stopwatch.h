#ifndef VESK_BEHAVIOUR_BTD_STOPWATCH_H
#define VESK_BEHAVIOUR_BTD_STOPWATCH_H

// The Stopwatch decorator: adds the seconds of every scheduled update to a float variable
// while it is active, finished or not, and shows its child's run as its own. The variable is
// the nearest scope's: the behaviour's own, its parents', then the brain's.

#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_Stopwatch : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTD_Stopwatch(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain), m_fElapsed(0.0f)
    {
    }
    ~Vesk_Behaviour_BTD_Stopwatch() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    const Kelto_Any_BlackboardVar& GetVariableKey() const { return m_xVariable; }
    f32 GetElapsed() const { return m_fElapsed; }

private:
    Kelto_Any_BlackboardVar m_xVariable;
    f32 m_fElapsed;
};

#endif
