/*
 * Runs dialogue scripts on a flow graph. Entering a play line node sends a request with the line,
 * speaker, template, priority and node handle to the client machines; the answer comes back as a
 * message holding that handle and a result. HandleMessage turns the result into flags, and
 * OnUpdate acts on them by passing control on or asking again. The graph supplies the settings its
 * nodes share, and its node factory makes nested graphs dialogue graphs too. Graph and nodes load
 * and save by version, so field order must agree between reader and writer.
 */
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"

namespace
{
// These ids and the payload offsets used below must agree with kelto_dialogue_system.cpp, which
// declares its own copies.
const u16 MSG_NOTIFYFINISHED = 175;
const u16 MSG_GRAPH_PLAY_LINE = 209;
const u16 MSG_GRAPH_STOP_LINE = 210;
const u32 GUID_ALL_CLIENTMACHINES = 8;

void SendToClientMachines(u16 usID, const u8* pucData, u32 uSize, u32 uSender)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pucData);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(GUID_ALL_CLIENTMACHINES);
    // The dialogue system addresses its result to the sender, so a wrong guid here would leave the
    // node without an answer.
    pxMessage->SetFromGuid(uSender);
    Kelto_Network::SendMessage(pxMessage, true, true);
}
} // namespace

Kelto_Dialogue_FlowGraph::Kelto_Dialogue_FlowGraph()
{
    m_pxNodeFactory = &Kelto_Dialogue_NodeFactory::Get();
}

void Kelto_Dialogue_FlowGraph::Reset()
{
    Kelto_FlowGraph::Reset();
    m_xCharacterMap.clear();
    m_uEventTemplateHash = Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH;
}

void Kelto_Dialogue_FlowGraph::RemoveNode(s32 iHandle)
{
    if (GetNode(iHandle))
        Kelto_FlowGraph::RemoveNode(iHandle);
}

bool Kelto_Dialogue_FlowGraph::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (xStream.GetBytesLeft() < 4)
        return false;
    s32 iVersion = 0;
    xStream >> iVersion;
    // Older versions are accepted and newer ones refused, since the layout of an unknown version
    // cannot be told.
    if (iVersion < 0 || iVersion > CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk version in Kelto_Dialogue_FlowGraph");
        return false;
    }
    if (!Kelto_Dialogue_Data::ReadCharacterMap(xStream, m_xCharacterMap))
        return false;
    xStream >> m_uEventTemplateHash;
    // Version 0 data has no priority or actions; they then keep the values they had before the
    // read.
    if (iVersion >= 1)
        xStream >> m_ucPriority >> m_iActionWhenRefused >> m_iActionWhenInterrupted;
    return Kelto_FlowGraph::ReadFromChunkStream(xStream);
}

void Kelto_Dialogue_FlowGraph::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << CHUNK_VERSION;
    Kelto_Dialogue_Data::WriteCharacterMap(xStream, m_xCharacterMap);
    xStream << m_uEventTemplateHash << m_ucPriority << m_iActionWhenRefused << m_iActionWhenInterrupted;
    Kelto_FlowGraph::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------------------------

Kelto_Dialogue_FlowGraph* Kelto_Dialogue_PlayLineNode::Graph() const
{
    // Null when the parent is some other kind of graph; callers then fall back to no speaker,
    // priority 100, the default template, retry on refusal and skip on interruption.
    return dynamic_cast<Kelto_Dialogue_FlowGraph*>(m_pxParentFlowGraph);
}

void Kelto_Dialogue_PlayLineNode::OnEnterNode()
{
    // Flags left from an earlier visit would finish the node at once or repeat a request, so they
    // are cleared before the new request.
    m_bWaitingToRetry = false;
    m_bRetrying = false;
    m_bLineDone = false;
    PlayLine();
}

void Kelto_Dialogue_PlayLineNode::OnUpdate()
{
    if (m_bLineDone)
    {
        Finish(KELTO_INVALID_HANDLE);
        return;
    }
    // The delay counts from the last request, not from the refusal: a request at 10.00 refused at
    // 10.06 is repeated once the clock passes 10.10.
    if (m_bWaitingToRetry && Kelto_Timers::GetSyncedTime() - m_fLastRequestTime > RETRY_SECONDS)
    {
        m_bWaitingToRetry = false;
        m_bRetrying = true;
        PlayLine();
    }
}

void Kelto_Dialogue_PlayLineNode::PlayLine()
{
    m_fLastRequestTime = Kelto_Timers::GetSyncedTime();
    const Kelto_Dialogue_Line* pxLine = Kelto_Dialogue_Data::FindLine(m_uLineHash);
    if (!pxLine)
    {
        KELTO_ASSERTF(false, "Failed to find line with hash %u", m_uLineHash);
        m_bLineDone = true;
        Finish(KELTO_INVALID_HANDLE);
        return;
    }
    const Kelto_Dialogue_FlowGraph* pxGraph = Graph();
    const u32 uSpeaker = pxGraph ? Kelto_Dialogue_Data::LookupCharacter(pxGraph->m_xCharacterMap, pxLine->m_uLineValue)
                                 : KELTO_DIALOGUE_GUID_NONE;
    const u32 uTemplate = m_uTemplateOverride != 0 ? m_uTemplateOverride
                          : pxGraph                ? pxGraph->m_uEventTemplateHash
                                                   : Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH;
    // Layout: line hash at 0, speaker at 4, priority byte at 8, three zero bytes, template at 12,
    // node handle at 16. The receiver hands the node handle back with the result.
    u8 aucData[20] = {};
    Kelto_Endian_StoreLE32(aucData, m_uLineHash);
    Kelto_Endian_StoreLE32(aucData + 4, uSpeaker);
    aucData[8] = pxGraph ? pxGraph->m_ucPriority : 100;
    Kelto_Endian_StoreLE32(aucData + 12, uTemplate);
    Kelto_Endian_StoreLE32(aucData + 16, (u32)m_iHandle);
    SendToClientMachines(MSG_GRAPH_PLAY_LINE, aucData, sizeof(aucData), GetOwnerGUID());
}

void Kelto_Dialogue_PlayLineNode::StopLine()
{
    // Once the line is done there is nothing to stop. The stop names the line by hash alone, and
    // the receiver ends the first playing line with that hash.
    if (!m_bLineDone)
    {
        u8 aucData[4];
        Kelto_Endian_StoreLE32(aucData, m_uLineHash);
        SendToClientMachines(MSG_GRAPH_STOP_LINE, aucData, sizeof(aucData), GetOwnerGUID());
    }
    m_bWaitingToRetry = false;
    m_bRetrying = false;
}

void Kelto_Dialogue_PlayLineNode::ApplyAction(s32 iAction)
{
    switch (iAction)
    {
    case Kelto_Dialogue_FlowGraph::ACTION_RETRY:
        m_bWaitingToRetry = true;
        break;
    case Kelto_Dialogue_FlowGraph::ACTION_SKIP:
        m_bLineDone = true;
        break;
    case Kelto_Dialogue_FlowGraph::ACTION_RESTART:
        if (Kelto_Dialogue_FlowGraph* pxGraph = Graph())
            pxGraph->RestartGraph();
        break;
    default:
        break;
    }
}

bool Kelto_Dialogue_PlayLineNode::HandleMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != MSG_NOTIFYFINISHED || pxMessage->GetDataSize() < 8 ||
        !pxMessage->GetConstData())
        return false;
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    // One client machine's answer may be for another node, so the handle sent with the request
    // decides whether this node claims it.
    if ((s32)Kelto_Endian_LoadLE32(puc) != m_iHandle)
        return false;
    // A late answer to a node that control has left is claimed but changes nothing.
    if (!IsActivated())
        return true;
    const Kelto_Dialogue_FlowGraph* pxGraph = Graph();
    switch ((s32)Kelto_Endian_LoadLE32(puc + 4))
    {
    case KELTO_DIALOGUE_RESULT_FINISHED:
        m_bLineDone = true;
        break;
    case KELTO_DIALOGUE_RESULT_REFUSED:
        // Once a retry has been sent, further refusals keep retrying without consulting the
        // graph's action again.
        if (m_bRetrying)
            m_bWaitingToRetry = true;
        else
            ApplyAction(pxGraph ? pxGraph->m_iActionWhenRefused : Kelto_Dialogue_FlowGraph::ACTION_RETRY);
        break;
    case KELTO_DIALOGUE_RESULT_INTERRUPTED:
        ApplyAction(pxGraph ? pxGraph->m_iActionWhenInterrupted : Kelto_Dialogue_FlowGraph::ACTION_SKIP);
        break;
    case KELTO_DIALOGUE_RESULT_FAILED:
        KELTO_ASSERT(false, "Error playing dialogue, skipping this play line node in the dialogue graph");
        m_bLineDone = true;
        break;
    default:
        break;
    }
    return true;
}

bool Kelto_Dialogue_PlayLineNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!Kelto_FlowGraph_Node::ReadFromChunkStream(xStream))
        return false;
    if (xStream.GetBytesLeft() < 8)
        return false;
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion < 0 || iVersion > CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk version in Kelto_Dialogue_PlayLineNode");
        return false;
    }
    xStream >> m_uLineHash;
    // Versions 1, 2 and 3 each append fields to the one before; fields missing from older data
    // keep their current values.
    if (iVersion >= 1)
        xStream >> m_bWaitingToRetry >> m_bRetrying >> m_fLastRequestTime;
    if (iVersion >= 2)
        xStream >> m_uTemplateOverride;
    if (iVersion >= 3)
        xStream >> m_bLineDone;
    return true;
}

void Kelto_Dialogue_PlayLineNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Kelto_FlowGraph_Node::WriteToChunkStream(xStream);
    xStream << CHUNK_VERSION << m_uLineHash << m_bWaitingToRetry << m_bRetrying << m_fLastRequestTime
            << m_uTemplateOverride << m_bLineDone;
}

// ---------------------------------------------------------------------------------------------

Kelto_FlowGraph* Kelto_Dialogue_SubGraphNode::CreateChildFlowGraph()
{
    // Nested graphs must be of this class as well, or their play line nodes would find no shared
    // settings through Graph().
    return KELTO_NEW Kelto_Dialogue_FlowGraph;
}

Kelto_Dialogue_NodeFactory::Kelto_Dialogue_NodeFactory()
{
    UnregisterNodeType(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_DIALOGUE_FLOWGRAPH);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE);
}

Kelto_FlowGraph_Node* Kelto_Dialogue_NodeFactory::Create(u32 uTypeHash)
{
    switch (uTypeHash)
    {
    case KELTO_FLOWGRAPH_NODE_DIALOGUE_FLOWGRAPH: return KELTO_NEW Kelto_Dialogue_SubGraphNode;
    case KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE: return KELTO_NEW Kelto_Dialogue_PlayLineNode;
    // The plain sub-graph can still be created by hash, although the constructor removed it from
    // the registered types.
    case KELTO_FLOWGRAPH_NODE_FLOWGRAPH: return Kelto_FlowGraph_BaseNodeFactory::Create(uTypeHash);
    default: return Kelto_FlowGraph_NodeFactory::Create(uTypeHash);
    }
}

Kelto_Dialogue_NodeFactory& Kelto_Dialogue_NodeFactory::Get()
{
    static Kelto_Dialogue_NodeFactory s_x;
    return s_x;
}
