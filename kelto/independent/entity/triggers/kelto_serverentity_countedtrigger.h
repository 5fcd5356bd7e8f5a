#ifndef KELTO_SERVERENTITY_COUNTEDTRIGGER_H
#define KELTO_SERVERENTITY_COUNTEDTRIGGER_H

// A counter that level logic raises and lowers by messages, with counted
// outputs: each sends its static messages when the counter passes its count.
// Trigger and untrigger count up and down instead of firing events.

#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

class Kelto_ServerEntity_CountedTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const s32 KELTO_SERVERENTITY_COUNTEDTRIGGER_VERSION_NUMBER = 3;
    static const u32 uOUTPUT_SIZE = 12;
    enum OutputFlags : u16
    {
        OUTPUT_ENABLED = 1,
        OUTPUT_REPEAT = 2,
    };
    struct Output
    {
        u32 m_uID = 0;
        s32 m_iTriggerCount = 0;
        Kelto_StaticMessageBlockRef m_xBlock;
        u16 m_usFlags = 0;
    };

    Kelto_ServerEntity_CountedTrigger(u16 usClassification, bool bInitiallyActive);
    Kelto_ServerEntity_CountedTrigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_CountedTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    void OnUntrigger() override;
    bool ShouldTrigger() override { return false; }

    void EvaluateOutputs(s32 iFrom, s32 iTo);
    void SetTriggerCount(u32 uOutput, s32 iTriggerCount);
    s32 GetCounter() const { return m_iCounter; }
    u32 GetNumberOfOutputs() const { return m_uNumberOfMessageBlocks; }
    const Output& GetOutput(u32 uIndex) const { return m_pxOutputs[uIndex]; }

private:
    // The same over 64 bits: a step from the counter's lowest or highest value has no 32-bit end.
    void EvaluateRange(s64 iFrom, s64 iTo);
    void Fire(Output& rxOutput);
    Output* FindOutput(u32 uID);
    void FreeOutputs();

    s32 m_iCounter;
    u32 m_uNumberOfMessageBlocks;
    Output* m_pxOutputs;
};

#endif
