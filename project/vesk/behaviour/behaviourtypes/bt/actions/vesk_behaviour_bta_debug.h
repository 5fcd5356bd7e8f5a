#ifndef VESK_BEHAVIOUR_BTA_DEBUG_H
#define VESK_BEHAVIOUR_BTA_DEBUG_H

// Actions that help follow a tree while it runs. They pass when a manager asks what they would
// do, and never fail. Dbg - Breakpoint pauses the brain and finishes at the first update after
// the resume; Dbg - Output To Actor shows a text over the actor for its duration; Dbg - Output
// To Log keeps its text and finishes at once.

#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_Dbg_Breakpoint : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_Dbg_Breakpoint(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_Dbg_Breakpoint() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    int GetStartOutcome() override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
};

class Vesk_Behaviour_BTA_Dbg_OutputToActor : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_Behaviour_BTA_Dbg_OutputToActor(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_fTimeLeft(0.0f) {}
    ~Vesk_Behaviour_BTA_Dbg_OutputToActor() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    int GetStartOutcome() override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    // A restored brain shows the text again for the rest of its time.
    void OnRefresh() override;

    f32 GetTimeLeft() const { return m_fTimeLeft; }

private:
    f32 m_fTimeLeft;
};

class Vesk_Behaviour_BTA_Dbg_OutputToLog : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_Dbg_OutputToLog(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_Dbg_OutputToLog() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    int GetStartOutcome() override;
    bool Activate() override;

    const Kelto_String& GetText() const { return m_xText; }

private:
    Kelto_String m_xText;
};

#endif
