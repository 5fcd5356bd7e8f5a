#ifndef KELTO_SERVERENTITY_DIALOGUEGRAPH_H
#define KELTO_SERVERENTITY_DIALOGUEGRAPH_H

// Gives one dialogue flow graph a place in the level: triggering starts it (or resumes it
// when paused), untriggering stops it, a pause message halts it, and every message reaches
// the graph's nodes first, which is how a node that plays a line learns the line has ended.

#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_FlowGraph;
template <class T> class Kelto_HashedList;

class Kelto_ServerEntity_DialogueGraph : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 CHUNK_VERSION = 0;
    static const u32 REGISTRY_LOG2_BINS = 5;

    Kelto_ServerEntity_DialogueGraph(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_DialogueGraph() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_DialogueGraph>& GetList();
    static Kelto_ServerEntity_DialogueGraph* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnTrigger() override;
    void OnUntrigger() override;
    virtual bool IsRunning() const;

    Kelto_FlowGraph* GetFlowGraph() const { return m_pxFlowGraph; }

private:
    // A fresh dialogue flow graph owned by this entity, or null while there is no dialogue system.
    Kelto_FlowGraph* MakeFlowGraph() const;
    void CreateFlowGraph();

    Kelto_FlowGraph* m_pxFlowGraph;
};

#endif
