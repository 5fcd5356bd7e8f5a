/*
 * Runs one dialogue flow graph as an activatable server entity. The graph comes from the installed
 * dialogue system, once at construction and afresh each time a matching chunk is read. Without
 * that system the pointer stays null, so the methods here test it before use and the entity then
 * behaves as a plain activatable. Messages and frame updates go to the graph before the base
 * class, while chunk data goes the other way round, base part first.
 */
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/sound/kelto_dialogueentity_dialoguesystem.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_HashedList<Kelto_ServerEntity_DialogueGraph>& Kelto_ServerEntity_DialogueGraph::GetList()
{
    // Built on the first call, so the list exists before the first entity registers itself,
    // whatever the order of static initialisation.
    static Kelto_HashedList<Kelto_ServerEntity_DialogueGraph> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerEntity_DialogueGraph* Kelto_ServerEntity_DialogueGraph::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_ServerEntity_DialogueGraph::Kelto_ServerEntity_DialogueGraph(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_pxFlowGraph(nullptr)
{
    CreateFlowGraph();
}

Kelto_ServerEntity_DialogueGraph::~Kelto_ServerEntity_DialogueGraph()
{
    // Leaves the list before the graph is deleted, so FindByGUID cannot return an entity that is
    // already being taken apart.
    GetList().RemoveFromList(this);
    delete m_pxFlowGraph;
    m_pxFlowGraph = nullptr;
}

Kelto_Entity_Server* Kelto_ServerEntity_DialogueGraph::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_DialogueGraph(KeltoEntityClass_DialogueGraph, uGuid);
}

Kelto_FlowGraph* Kelto_ServerEntity_DialogueGraph::MakeFlowGraph() const
{
    // A dialogue flow graph with its defaults, made by the installed dialogue system.
    Kelto_DialogueEntity_DialogueSystem* pxSystem = Kelto_DialogueEntity_DialogueSystem::GetInstance();
    Kelto_FlowGraph* pxGraph = pxSystem ? pxSystem->CreateFlowGraph() : nullptr;
    // Setting the owner here covers graphs made at construction, on reading and for the default
    // written in place of a missing one.
    if (pxGraph)
        pxGraph->SetOwnerGUID(GetGuid());
    return pxGraph;
}

void Kelto_ServerEntity_DialogueGraph::CreateFlowGraph()
{
    m_pxFlowGraph = MakeFlowGraph();
    GetList().AddToList(this, true);
}

bool Kelto_ServerEntity_DialogueGraph::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && m_pxFlowGraph)
    {
        // A message the graph accepts ends here: neither the pause check below nor the base class
        // sees it.
        if (m_pxFlowGraph->HandleMessage(pxMessage))
            return true;
        if (pxMessage->GetID() == KELTO_MSG_FLOWGRAPH_PAUSE)
        {
            // Pause is consumed even when the graph is not running. With no graph at all, the
            // message goes on to the base class instead.
            if (m_pxFlowGraph->IsRunning())
                m_pxFlowGraph->Pause();
            return true;
        }
    }
    return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
}

void Kelto_ServerEntity_DialogueGraph::Update()
{
    if (m_pxFlowGraph)
        m_pxFlowGraph->Update();
    Kelto_ServerEntity_Activatable::Update();
}

bool Kelto_ServerEntity_DialogueGraph::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                   const Kelto_Any_Type& xArgument)
{
    if (uPropertyID != PROPERTY_BLACKBOARD)
        return Kelto_ServerEntity_Activatable::GetProperty(uPropertyID, rxOut, xArgument);
    // On this path rxOut is left untouched, so a caller must check the result before using it.
    if (!m_pxFlowGraph)
        return false;
    Kelto_Blackboard_FetcherHandle xHandle;
    Kelto_Blackboard_Fetcher_FlowGraph::Make(xHandle, m_pxFlowGraph);
    rxOut = xHandle;
    return true;
}

void Kelto_ServerEntity_DialogueGraph::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    // Only an exact match is read. On a mismatch the graph from construction or an earlier read is
    // kept, and the rest of the record stays unread.
    if (iVersion != CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Read wrong chunk version from dialogue graph entity");
        return;
    }
    // Reading into a new graph means no run state or contents of the former one can mix with the
    // loaded data.
    delete m_pxFlowGraph;
    m_pxFlowGraph = MakeFlowGraph();
    // Without a dialogue system the graph's bytes stay unread: there is nothing to read them into.
    if (m_pxFlowGraph)
        m_pxFlowGraph->ReadFromChunkStream(xStream);
}

void Kelto_ServerEntity_DialogueGraph::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << CHUNK_VERSION;
    if (m_pxFlowGraph)
    {
        m_pxFlowGraph->WriteToChunkStream(xStream);
        return;
    }
    // A reader always reads a graph after the version, so a missing one is written as a
    // default graph; with no dialogue system there is none to write, and no reader of one.
    Kelto_FlowGraph* pxDefault = MakeFlowGraph();
    if (!pxDefault)
        return;
    KELTO_ASSERT(false, "No flowgraph in dialogue graph entity");
    pxDefault->WriteToChunkStream(xStream);
    // The default graph was needed only for its bytes; the entity itself still has no graph
    // afterwards.
    delete pxDefault;
}

void Kelto_ServerEntity_DialogueGraph::OnTrigger()
{
    if (!m_pxFlowGraph)
        return;
    // Only a paused graph resumes. In any other state Start is called, even if the graph is
    // already running, since a repeated trigger is not filtered here.
    if (m_pxFlowGraph->IsPaused())
        m_pxFlowGraph->Resume();
    else
        m_pxFlowGraph->Start();
}

void Kelto_ServerEntity_DialogueGraph::OnUntrigger()
{
    if (m_pxFlowGraph && m_pxFlowGraph->IsRunning())
        m_pxFlowGraph->Stop();
}

bool Kelto_ServerEntity_DialogueGraph::IsRunning() const { return m_pxFlowGraph && m_pxFlowGraph->IsRunning(); }
