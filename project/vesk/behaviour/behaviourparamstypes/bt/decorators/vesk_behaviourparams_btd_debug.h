#ifndef VESK_BEHAVIOURPARAMS_BTD_DEBUG_H
#define VESK_BEHAVIOURPARAMS_BTD_DEBUG_H

// The parameters of the decorators that help follow a tree while it runs, each by moment: the
// decorator's start, its stop, the child's success and its failure.

#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_base.h"

static const u32 VESK_BTD_DBG_MOMENTS = 4;

// A stored count of moments: above four its surplus entries are read and dropped by the caller;
// a count the bytes left cannot hold is refused with a report.
bool Vesk_BTD_ReadMomentCount(Kelto_Chunk_Stream& xStream, u32 uMinEntryBytes, const char* szClass, u32& ruCount);
// Up to four texts of a stored count; the surplus is read and dropped.
bool Vesk_BTD_ReadMomentTexts(Kelto_Chunk_Stream& xStream, const char* szClass, Kelto_String* pxTexts);
void Vesk_BTD_WriteMomentTexts(Kelto_Chunk_Stream& xStream, const Kelto_String* pxTexts);

class Vesk_BehaviourParams_BTD_Dbg_Breakpoint : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTD_Dbg_Breakpoint(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType), m_abBreakOn{false, false, false, false}
    {
    }
    ~Vesk_BehaviourParams_BTD_Dbg_Breakpoint() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool IsDebugNode() const override { return true; }
    const char* GetName() const override { return "Dbg - Breakpoint"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    bool m_abBreakOn[VESK_BTD_DBG_MOMENTS];
};

class Vesk_BehaviourParams_BTD_Dbg_OutputToActor : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_BehaviourParams_BTD_Dbg_OutputToActor(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType), m_afDisplayTime{0.0f, 0.0f, 0.0f, 0.0f},
          m_afRange{100.0f, 100.0f, 100.0f, 100.0f}
    {
    }
    ~Vesk_BehaviourParams_BTD_Dbg_OutputToActor() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool IsDebugNode() const override { return true; }
    const char* GetName() const override { return "Dbg - Output To Actor"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_String m_axText[VESK_BTD_DBG_MOMENTS];
    f32 m_afDisplayTime[VESK_BTD_DBG_MOMENTS];
    f32 m_afRange[VESK_BTD_DBG_MOMENTS];
};

class Vesk_BehaviourParams_BTD_Dbg_OutputToLog : public Vesk_BehaviourParams_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 1;

    Vesk_BehaviourParams_BTD_Dbg_OutputToLog(u32 uParamsType, u32 uBehaviourType)
        : Vesk_BehaviourParams_BTD_Base(uParamsType, uBehaviourType)
    {
    }
    ~Vesk_BehaviourParams_BTD_Dbg_OutputToLog() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool IsDebugNode() const override { return true; }
    const char* GetName() const override { return "Dbg - Output To Log"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    Kelto_String m_axText[VESK_BTD_DBG_MOMENTS];
};

#endif
