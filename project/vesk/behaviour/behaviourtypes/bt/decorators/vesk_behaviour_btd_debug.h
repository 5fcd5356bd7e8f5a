#ifndef VESK_BEHAVIOUR_BTD_DEBUG_H
#define VESK_BEHAVIOUR_BTD_DEBUG_H

// Decorators that help follow a tree while it runs. Dbg - Breakpoint pauses the brain at the
// moments asked for (unless the actor's breakpoints are off) and holds its own result back
// until the brain is resumed; Dbg - Output To Actor hands texts to the brain's debug view;
// Dbg - Output To Log keeps its texts and passes its child's run through.

#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_debug.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Behaviour_BTD_Dbg_Breakpoint : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_Dbg_Breakpoint(u32 uType, Vesk_Brain* pxBrain)
        : Vesk_Behaviour_BTD_Base(uType, pxBrain), m_bFinishPending(false), m_bFailPending(false),
          m_bBreakOnStopSuccess(false), m_bBreakOnStopFailure(false)
    {
    }
    ~Vesk_Behaviour_BTD_Dbg_Breakpoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool OnStop() override;

    bool IsBreakAsked(u32 uMoment) const;
    void Break();
    bool IsFinishPending() const { return m_bFinishPending; }
    bool IsFailPending() const { return m_bFailPending; }

private:
    bool m_bFinishPending;
    bool m_bFailPending;
    bool m_bBreakOnStopSuccess;
    bool m_bBreakOnStopFailure;
};

class Vesk_Behaviour_BTD_Dbg_OutputToActor : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTD_Dbg_OutputToActor(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_Dbg_OutputToActor() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
    bool OnStop() override;

    void ShowText(u32 uMoment);
};

class Vesk_Behaviour_BTD_Dbg_OutputToLog : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTD_Dbg_OutputToLog(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTD_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTD_Dbg_OutputToLog() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void Update(f32 fSeconds) override;

    const Kelto_String& GetText(u32 uMoment) const { return m_axText[uMoment]; }

private:
    Kelto_String m_axText[VESK_BTD_DBG_MOMENTS];
};

#endif
