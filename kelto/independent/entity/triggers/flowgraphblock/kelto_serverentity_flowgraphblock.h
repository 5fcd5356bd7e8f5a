#ifndef KELTO_SERVERENTITY_FLOWGRAPHBLOCK_H
#define KELTO_SERVERENTITY_FLOWGRAPHBLOCK_H

// A piece of visual level logic placed in the world: it owns one flow graph,
// which triggering starts (or resumes), untriggering stops and a pause message
// halts, and a set of named boolean inputs that level messages switch and the
// graph's nodes read as properties of their owner.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_FlowGraph;

class Kelto_ServerEntity_FlowGraphBlock : public Kelto_ServerEntity_Activatable
{
public:
    static const u32 uCHUNK_VERSION = 1;
    // The fewest bytes one stored input takes: hash, value and an empty name.
    static const u32 uMIN_INPUT_BYTES = 9;

    Kelto_ServerEntity_FlowGraphBlock(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_FlowGraphBlock() override;

    static Kelto_Entity_Server* Create(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    void OnUntrigger() override;
    virtual bool IsRunning() const;

    Kelto_FlowGraph* GetFlowGraph() const { return m_pxFlowGraph; }
    u32 GetNumInputs() const { return m_uNumInputs; }
    u32 GetInputHash(u32 uIndex) const { return m_puInputHashes[uIndex]; }
    bool GetInputValue(u32 uIndex) const { return m_pbInputValues[uIndex]; }
    const Kelto_String& GetInputName(u32 uIndex) const { return m_pxInputNames[uIndex]; }

private:
    // The first input with that hash, or -1.
    s32 FindInput(u32 uHash) const;
    void FreeInputs();

    Kelto_FlowGraph* m_pxFlowGraph;
    u32 m_uNumInputs;
    u32* m_puInputHashes;
    bool* m_pbInputValues;
    Kelto_String* m_pxInputNames;
};

#endif
