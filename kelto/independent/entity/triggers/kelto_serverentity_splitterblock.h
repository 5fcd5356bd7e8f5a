#ifndef KELTO_SERVERENTITY_SPLITTERBLOCK_H
#define KELTO_SERVERENTITY_SPLITTERBLOCK_H

// Fans one trigger out to numbered outputs (static message blocks): all of
// them, one chosen at random by weight, or the next in turn, each firing
// perhaps delayed by a random time through the static-message queue or the
// splitter's own timers. Level logic can also switch and fire single outputs.

#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_ServerEntity_SplitterBlock : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 KELTO_SERVERENTITY_SPLITTERBLOCK_VERSION_NUMBER = 7;
    static const u32 uOUTPUT_SIZE = 8;
    enum Flags : u32
    {
        FLAG_RANDOM = 1,
        FLAG_DISABLE_ON_FIRE = 2,
        FLAG_RANDOM_DELAY = 4,
        FLAG_SEQUENTIAL = 8,
        FLAG_DELAY_IN_QUEUE = 0x100,
    };
    enum OutputFlags : u16
    {
        OUTPUT_ENABLED = 1,
    };
    struct Output
    {
        Kelto_StaticMessageBlockRef m_xBlock;
        u16 m_usFlags = 0;
        u32 m_uWeight = 0;
    };

    explicit Kelto_ServerEntity_SplitterBlock(u16 usClassification);
    Kelto_ServerEntity_SplitterBlock(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_SplitterBlock() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    void OnDeactivate() override;

    void FireOutput(u32 uIndex, bool bUseRandomDelay);
    u32 GetNumberOfOutputs() const { return m_uNumberOfOutputs; }
    const Output& GetOutput(u32 uIndex) const { return m_pxOutputs[uIndex]; }
    f32 GetOutputTimer(u32 uIndex) const { return m_pfOutputTimers ? m_pfOutputTimers[uIndex] : 0.0f; }
    bool HasOwnTimers() const { return m_pfOutputTimers != nullptr; }
    u32 GetNextOutput() const { return m_uNextOutput; }
    u32 GetFlags() const { return m_uFlags; }

private:
    bool UsesOwnTimers() const;
    void FreeOutputs();

    f32 m_fMinimumDelay;
    f32 m_fMaximumDelay;
    u32 m_uFlags;
    u32 m_uNumberOfOutputs;
    Output* m_pxOutputs;
    f32* m_pfOutputTimers;
    u32 m_uNextOutput;
};

#endif
