/*
 * Declares three sibling classes that share the action base and differ only in the fields they add
 * to its block. Each reports itself as a debug node, and each has its own type value, display name
 * and version, so the layout of one can change without touching the other two.
 */
#ifndef VESK_BEHAVIOURPARAMS_BTA_DEBUG_H
#define VESK_BEHAVIOURPARAMS_BTA_DEBUG_H

// The parameters of the debug actions: nothing for the breakpoint, the text with its time and
// range for Output To Actor, the text for Output To Log.

#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"

class Vesk_BehaviourParams_BTA_Dbg_Breakpoint : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Covers this class's layer only; the base block inside carries a separate version.
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTA_Dbg_Breakpoint(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_Dbg_Breakpoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool IsDebugNode() const override { return true; }
    const char* GetName() const override { return "Dbg - Breakpoint"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
};

class Vesk_BehaviourParams_BTA_Dbg_OutputToActor : public Vesk_BehaviourParams_BTA_Base
{
public:
    // Raised twice, once for the distance and once for the duration. Another field needs a new
    // number and a matching test in the reader, or existing blocks would be read out of step.
    static const u32 uCHUNK_VERSION = 2;

    // These defaults also serve blocks too old to hold the values: a version 0 block read into a
    // new object gives duration 0 and distance 100.
    Vesk_BehaviourParams_BTA_Dbg_OutputToActor(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_fDuration(0.0f), m_fMaxDistance(100.0f)
    {
    }
    ~Vesk_BehaviourParams_BTA_Dbg_OutputToActor() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool IsDebugNode() const override { return true; }
    const char* GetName() const override { return "Dbg - Output To Actor"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    f32 m_fDuration;
    f32 m_fMaxDistance;
    // Present in every version and stored last, after the numbers.
    Kelto_String m_xText;
};

class Vesk_BehaviourParams_BTA_Dbg_OutputToLog : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTA_Dbg_OutputToLog(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTA_Dbg_OutputToLog() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool IsDebugNode() const override { return true; }
    const char* GetName() const override { return "Dbg - Output To Log"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_String m_xText;
};

#endif
