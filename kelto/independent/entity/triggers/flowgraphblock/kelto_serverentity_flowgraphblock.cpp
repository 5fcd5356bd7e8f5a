/*
 * Runs a flow graph inside an activatable entity and gives it named on/off inputs. Triggering
 * starts or resumes the graph, untriggering stops it, and messages are offered to the graph before
 * the block looks at them. Inputs live in three parallel arrays that share one index and one
 * count, and can be changed by message or as properties. The graph may be null after a load, so
 * code that uses it tests for that first.
 */
#include "kelto/independent/entity/triggers/flowgraphblock/kelto_serverentity_flowgraphblock.h"

#include "kelto/independent/blackboard/kelto_blackboard_fetcher.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// How inputs are listed: as arguments, readable and settable like "Is Active".
const u32 uPROPERTY_KIND_ARGUMENT = 3;
const u32 uACCESS_READ_WRITE = 3;
} // namespace

Kelto_ServerEntity_FlowGraphBlock::Kelto_ServerEntity_FlowGraphBlock(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_pxFlowGraph(KELTO_NEW Kelto_FlowGraph),
      m_uNumInputs(0), m_puInputHashes(nullptr), m_pbInputValues(nullptr), m_pxInputNames(nullptr)
{
    m_pxFlowGraph->SetOwnerGUID(uGuid);
}

Kelto_ServerEntity_FlowGraphBlock::~Kelto_ServerEntity_FlowGraphBlock()
{
    delete m_pxFlowGraph;
    m_pxFlowGraph = nullptr;
    FreeInputs();
}

Kelto_Entity_Server* Kelto_ServerEntity_FlowGraphBlock::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_FlowGraphBlock(KeltoEntityClass_FlowGraphBlock, uGuid);
}

// Resets the count along with the arrays, because the lookups trust the count and never test the
// arrays for null.
void Kelto_ServerEntity_FlowGraphBlock::FreeInputs()
{
    delete[] m_puInputHashes;
    delete[] m_pbInputValues;
    delete[] m_pxInputNames;
    m_puInputHashes = nullptr;
    m_pbInputValues = nullptr;
    m_pxInputNames = nullptr;
    m_uNumInputs = 0;
}

// The first match wins: with hashes 7, 9, 7 a search for 7 gives index 0, and the last entry is
// never reached. Gives -1 when nothing matches.
s32 Kelto_ServerEntity_FlowGraphBlock::FindInput(u32 uHash) const
{
    for (u32 u = 0; u < m_uNumInputs; ++u)
        if (m_puInputHashes[u] == uHash)
            return static_cast<s32>(u);
    return -1;
}

bool Kelto_ServerEntity_FlowGraphBlock::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_FlowGraphBlock || Kelto_Entity::IsClassification(usClassification);
}

bool Kelto_ServerEntity_FlowGraphBlock::HandleMessage(Kelto_Message* pxMessage)
{
    // Only the base class sees a null message; the code below reads from it.
    if (!pxMessage)
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    // A message the graph accepts goes no further, not even to the base class.
    if (m_pxFlowGraph && m_pxFlowGraph->HandleMessage(pxMessage))
        return true;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_FLOWGRAPH_PAUSE:
        // Without a graph the pause request falls through to the base class. With one it counts as
        // handled even if the graph was not running.
        if (!m_pxFlowGraph)
            break;
        if (m_pxFlowGraph->IsRunning())
            m_pxFlowGraph->Pause();
        return true;
    case KELTO_MSG_SET_INPUT_ON:
    case KELTO_MSG_SET_INPUT_OFF:
    {
        // A message that fails the size check is consumed without touching an input.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uHash = 0;
        pxMessage->ReadU32(0, uHash);
        const s32 iInput = FindInput(uHash);
        // An unknown hash changes nothing, yet the message still counts as handled.
        if (iInput >= 0)
            m_pbInputValues[iInput] = pxMessage->GetID() == KELTO_MSG_SET_INPUT_ON;
        return true;
    }
    default: break;
    }
    return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
}

void Kelto_ServerEntity_FlowGraphBlock::Update()
{
    Kelto_ServerEntity_Activatable::Update();
    if (m_pxFlowGraph)
        m_pxFlowGraph->Update();
}

bool Kelto_ServerEntity_FlowGraphBlock::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                    const Kelto_Any_Type& xArgument)
{
    // Inputs are looked up first, so an input whose hash equals another property's ID hides that
    // property.
    const s32 iInput = FindInput(uPropertyID);
    if (iInput >= 0)
    {
        rxOut = m_pbInputValues[iInput];
        return true;
    }
    if (uPropertyID == PROPERTY_BLACKBOARD)
    {
        // Fails outright rather than asking the base class when there is no graph to wrap.
        if (!m_pxFlowGraph)
            return false;
        Kelto_Blackboard_FetcherHandle xHandle;
        Kelto_Blackboard_Fetcher_FlowGraph::Make(xHandle, m_pxFlowGraph);
        rxOut = xHandle;
        return true;
    }
    return Kelto_ServerEntity_Activatable::GetProperty(uPropertyID, rxOut, xArgument);
}

bool Kelto_ServerEntity_FlowGraphBlock::SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue)
{
    const s32 iInput = FindInput(uPropertyID);
    if (iInput < 0)
        return Kelto_ServerEntity_Activatable::SetProperty(uPropertyID, xValue);
    bool bValue = false;
    // A value that cannot be read as a bool is refused, and the input keeps its old state.
    if (!xValue.GetValue(bValue))
        return false;
    m_pbInputValues[iInput] = bValue;
    return true;
}

void Kelto_ServerEntity_FlowGraphBlock::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Activatable::EnumerateProperties(rxSink);
    // Lists each input with the value false whatever it currently holds; the current state comes
    // from GetProperty.
    for (u32 u = 0; u < m_uNumInputs; ++u)
        rxSink.AddProperty(m_puInputHashes[u], Kelto_Any_Type(false), uPROPERTY_KIND_ARGUMENT, uACCESS_READ_WRITE,
                           m_pxInputNames[u].GetString(), "Input");
}

// Replaces the graph and the inputs from a chunk. An unknown version returns before anything
// changes. Version 0 ends after the graph and so leaves the block without inputs.
void Kelto_ServerEntity_FlowGraphBlock::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Kelto_ServerEntity_FlowGraphBlock::ReadFromChunkStream - unhandled chunk version");
        return;
    }
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    bool bHasFlowGraph = false;
    xStream >> bHasFlowGraph;
    if (bHasFlowGraph)
    {
        // An earlier read may have deleted the graph, so a new one is made and given its owner, as
        // in the constructor.
        if (!m_pxFlowGraph)
        {
            m_pxFlowGraph = KELTO_NEW Kelto_FlowGraph;
            m_pxFlowGraph->SetOwnerGUID(GetGuid());
        }
        m_pxFlowGraph->ReadFromChunkStream(xStream);
    }
    else
    {
        delete m_pxFlowGraph;
        m_pxFlowGraph = nullptr;
    }
    // Runs before the early returns below, so that reading again never keeps inputs from the
    // previous chunk.
    FreeInputs();
    if (uVersion < 1)
        return;
    u32 uCount = 0;
    xStream >> uCount;
    if (uCount == 0)
        return;
    // Dividing the bytes left, rather than multiplying the count, means a huge count cannot wrap
    // round and pass.
    if (uCount > xStream.GetBytesLeft() / uMIN_INPUT_BYTES)
    {
        KELTO_ASSERTF(false, "Flow-graph block %u: %u inputs do not fit in its chunk", GetGuid(), uCount);
        return;
    }
    m_puInputHashes = KELTO_NEW u32[uCount]();
    m_pbInputValues = KELTO_NEW bool[uCount]();
    m_pxInputNames = KELTO_NEW Kelto_String[uCount];
    // Set only once all three arrays exist, since the count is what makes their entries reachable.
    m_uNumInputs = uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        xStream >> m_puInputHashes[u] >> m_pbInputValues[u];
        xStream.ReadStringObject(&m_pxInputNames[u]);
    }
}

void Kelto_ServerEntity_FlowGraphBlock::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    // This flag tells the reader whether a graph block follows, so it must be written even when
    // there is no graph.
    xStream << (m_pxFlowGraph != nullptr);
    if (m_pxFlowGraph)
        m_pxFlowGraph->WriteToChunkStream(xStream);
    xStream << m_uNumInputs;
    for (u32 u = 0; u < m_uNumInputs; ++u)
    {
        // Saves the current on/off state, so a reload brings back the inputs as they were. Hash,
        // value and name are interleaved for each input, not stored array by array.
        xStream << m_puInputHashes[u] << m_pbInputValues[u];
        xStream.WriteStringObject(m_pxInputNames[u]);
    }
}

// A paused graph carries on through Resume; in every other state, running included, Start is
// called.
void Kelto_ServerEntity_FlowGraphBlock::OnTrigger()
{
    if (!m_pxFlowGraph)
        return;
    if (m_pxFlowGraph->IsPaused())
        m_pxFlowGraph->Resume();
    else
        m_pxFlowGraph->Start();
}

// Does nothing unless the graph reports that it is running.
void Kelto_ServerEntity_FlowGraphBlock::OnUntrigger()
{
    if (m_pxFlowGraph && m_pxFlowGraph->IsRunning())
        m_pxFlowGraph->Stop();
}

bool Kelto_ServerEntity_FlowGraphBlock::IsRunning() const { return m_pxFlowGraph && m_pxFlowGraph->IsRunning(); }
