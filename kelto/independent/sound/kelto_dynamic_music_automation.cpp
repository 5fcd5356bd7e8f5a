/*
 * Runs flow graphs that fire dynamic music triggers, and keeps the table of loaded presets
 * together with the hash of the active one. On a music update, UpdateAutomation looks that preset
 * up and either steps its running graph or restarts it once the interval has passed. A trigger
 * node queues its trigger on entry and finishes when the trigger is neither active nor queued.
 * Presets are found by hash at the time of use, so replacing a table entry leaves no old pointer
 * held here. A saved state holds the active hash followed by that preset's own data.
 */
#include "kelto/independent/sound/kelto_dynamic_music_automation.h"

#include <cstdio>
#include <memory>
#include <unordered_map>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"

namespace
{
const s32 NODE_VERSION = 0;
const u32 PRESET_VERSION = 0;
const u32 AUTOMATION_STATE_VERSION = 0;

// A zero hash means that no preset is active. The map owns the presets, so erasing or replacing an
// entry destroys the graph, and its destructor stops it if it is still running.
struct AutomationState
{
    u32 uActivePreset = 0;
    std::unordered_map<u32, std::unique_ptr<Kelto_Dynamic_Music_AutomationPreset>> xPresets;
};

AutomationState& A()
{
    static AutomationState s_x;
    return s_x;
}
} // namespace

void Kelto_FlowGraph_Node_DynamicMusicTrigger::OnEnterNode()
{
    // A trigger that cannot be queued is not waited for: the node finishes on its first update.
    Kelto_Dynamic_Music_System::ActivateTrigger(m_uTriggerHash);
}

// Polls by hash, so a second queued entry of the same trigger keeps the node waiting too. A
// trigger thrown out of the queue by a later one counts as finished, and the graph moves on.
void Kelto_FlowGraph_Node_DynamicMusicTrigger::OnUpdate()
{
    if (!Kelto_Dynamic_Music_System::IsTriggerPending(m_uTriggerHash))
        Finish(KELTO_INVALID_HANDLE);
}

bool Kelto_FlowGraph_Node_DynamicMusicTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!Kelto_FlowGraph_Node::ReadFromChunkStream(xStream))
        return false;
    // The version and the trigger hash take four bytes each, and one test covers both reads.
    if (xStream.GetBytesLeft() < 8)
        return false;
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion > NODE_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk version in flowgraph node (need new code?)");
        return false;
    }
    xStream >> m_uTriggerHash;
    return true;
}

void Kelto_FlowGraph_Node_DynamicMusicTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Kelto_FlowGraph_Node::WriteToChunkStream(xStream);
    xStream << NODE_VERSION << m_uTriggerHash;
}

Kelto_Dynamic_Music_AutomationNodeTypes::Kelto_Dynamic_Music_AutomationNodeTypes()
{
    UnregisterNodeType(KELTO_FLOWGRAPH_NODE_SENDMESSAGE);
    RegisterNodeType(KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER);
}

// Translates the automation's child graph hash to the core one and passes types it does not know
// to the base factory. A type newly registered in the constructor needs a case here unless the
// base factory can already make it.
Kelto_FlowGraph_Node* Kelto_Dynamic_Music_AutomationNodeTypes::Create(u32 uTypeHash)
{
    switch (uTypeHash)
    {
    case KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER: return KELTO_NEW Kelto_FlowGraph_Node_DynamicMusicTrigger;
    case KELTO_FLOWGRAPH_NODE_DYNAMICMUSIC_FLOWGRAPH: return Kelto_FlowGraph_NodeFactory::Create(KELTO_FLOWGRAPH_NODE_FLOWGRAPH);
    default: return Kelto_FlowGraph_NodeFactory::Create(uTypeHash);
    }
}

Kelto_Dynamic_Music_AutomationNodeTypes& Kelto_Dynamic_Music_AutomationNodeTypes::Get()
{
    static Kelto_Dynamic_Music_AutomationNodeTypes s_x;
    return s_x;
}

Kelto_Dynamic_Music_AutomationPreset::Kelto_Dynamic_Music_AutomationPreset() : m_fLastStartTime(0.0f)
{
    m_pxNodeFactory = &Kelto_Dynamic_Music_AutomationNodeTypes::Get();
}

// Stopping here, and not in a base destructor, means the graph stops while this class's members
// still exist.
Kelto_Dynamic_Music_AutomationPreset::~Kelto_Dynamic_Music_AutomationPreset() { StopPreset(); }

void Kelto_Dynamic_Music_AutomationPreset::UpdatePreset()
{
    if (IsRunning())
    {
        Update();
        return;
    }
    const float fNow = Kelto_Timers::GetRealTime();
    if (fNow - m_fLastStartTime > RESTART_INTERVAL)
    {
        // Stamped at the start, so a graph that finishes at once is still held to about four
        // starts a second.
        m_fLastStartTime = fNow;
        Restart();
    }
}

void Kelto_Dynamic_Music_AutomationPreset::StopPreset()
{
    if (IsRunning())
        Stop();
}

bool Kelto_Dynamic_Music_AutomationPreset::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (xStream.GetBytesLeft() < 4)
        return false;
    u32 uVersion = 0;
    xStream >> uVersion;
    // The version has to match exactly here, whereas the trigger node accepts lower ones.
    if (uVersion != PRESET_VERSION)
    {
        KELTO_ASSERT(false, "Unknown chunk verison for DMS automation preset, need new code?");
        return false;
    }
    if (!Kelto_FlowGraph::ReadFromChunkStream(xStream))
        return false;
    xStream.ReadStringObject(&m_xName);
    return xStream.GetState() != STREAM_ERROR;
}

void Kelto_Dynamic_Music_AutomationPreset::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << PRESET_VERSION;
    Kelto_FlowGraph::WriteToChunkStream(xStream);
    xStream.WriteStringObject(m_xName);
}

// ---------------------------------------------------------------------------------------------

void Kelto_Dynamic_Music_System::InitialiseAutomation() { A().uActivePreset = 0; }

// No StopAutomation is needed: clearing the map runs the preset destructors, which stop a running
// graph.
void Kelto_Dynamic_Music_System::ResetAutomation()
{
    A().uActivePreset = 0;
    A().xPresets.clear();
}

void Kelto_Dynamic_Music_System::UpdateAutomation()
{
    if (A().uActivePreset == 0)
        return;
    // A restored state can name a preset that is not registered; the update then does nothing.
    if (Kelto_Dynamic_Music_AutomationPreset* pxPreset = FindPreset(A().uActivePreset))
        pxPreset->UpdatePreset();
}

// Asking for the preset that is already active changes nothing, so its graph is not restarted
// midway. Otherwise the old preset is stopped first, even when the new hash turns out to be
// unknown, which leaves none active. Zeroing the start time lets the interval test pass even if
// this preset was started a moment ago.
void Kelto_Dynamic_Music_System::ActivatePreset(u32 uPresetHash)
{
    if (uPresetHash == A().uActivePreset)
        return;
    StopAutomation();
    Kelto_Dynamic_Music_AutomationPreset* pxPreset = FindPreset(uPresetHash);
    if (!pxPreset)
    {
        KELTO_ASSERTF(false, "Failed to find automation preset with hash %u", uPresetHash);
        return;
    }
    A().uActivePreset = uPresetHash;
    // The next automation update starts it.
    pxPreset->SetLastStartTime(0.0f);
}

// Leaves the music system's trigger queue and active trigger alone: what the graph has already
// queued still runs.
void Kelto_Dynamic_Music_System::StopAutomation()
{
    if (A().uActivePreset == 0)
        return;
    if (Kelto_Dynamic_Music_AutomationPreset* pxPreset = FindPreset(A().uActivePreset))
        pxPreset->StopPreset();
    A().uActivePreset = 0;
}

Kelto_Dynamic_Music_AutomationPreset* Kelto_Dynamic_Music_System::FindPreset(u32 uPresetHash)
{
    auto it = A().xPresets.find(uPresetHash);
    return it == A().xPresets.end() ? nullptr : it->second.get();
}

// Reads into a new object, so a failed read leaves an earlier preset of the same hash registered
// and running.
bool Kelto_Dynamic_Music_System::ReadAutomationPreset(u32 uPresetHash, Kelto_Chunk_Stream& rxStream)
{
    std::unique_ptr<Kelto_Dynamic_Music_AutomationPreset> pxPreset = std::make_unique<Kelto_Dynamic_Music_AutomationPreset>();
    // A preset that cannot be read leaves no way to find the next one: it is not registered.
    if (!pxPreset->ReadFromChunkStream(rxStream))
        return false;
    // The assignment below destroys the old preset. Without clearing the active hash first, the
    // next update would find the new graph under it and start that.
    if (A().uActivePreset == uPresetHash)
        StopAutomation();
    A().xPresets[uPresetHash] = std::move(pxPreset);
    return true;
}

// Nothing in the stream says whether preset data follows the hash. The reader decides by its own
// lookup, so the same presets must be registered before the state is read.
void Kelto_Dynamic_Music_System::WriteAutomationState(Kelto_Chunk_Stream& rxStream)
{
    rxStream << AUTOMATION_STATE_VERSION << A().uActivePreset;
    if (Kelto_Dynamic_Music_AutomationPreset* pxPreset = FindPreset(A().uActivePreset))
        pxPreset->WriteToChunkStream(rxStream);
}

void Kelto_Dynamic_Music_System::ReadAutomationState(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != AUTOMATION_STATE_VERSION)
    {
        KELTO_ASSERT(false, "Unknown DMS automation save state version, ignoring");
        return;
    }
    rxStream >> A().uActivePreset;
    Kelto_Dynamic_Music_AutomationPreset* pxPreset = FindPreset(A().uActivePreset);
    KELTO_ASSERT(pxPreset || (A().uActivePreset == KELTO_HASH_ID_UNSET), "Failed to find automation preset to resume?");
    if (pxPreset)
    {
        // The restored preset keeps its last start time.
        const float fLastStart = pxPreset->GetLastStartTime();
        pxPreset->ReadFromChunkStream(rxStream);
        pxPreset->SetLastStartTime(fLastStart);
    }
}

// An active hash without a registered preset gives an empty text, which sets it apart from
// "[None]".
void Kelto_Dynamic_Music_System::GetAutomationText(char* szBuffer, u32 uLength)
{
    if (!szBuffer || !uLength)
        return;
    const Kelto_Dynamic_Music_AutomationPreset* pxPreset = A().uActivePreset ? FindPreset(A().uActivePreset) : nullptr;
    if (!A().uActivePreset)
        std::snprintf(szBuffer, uLength, "[None]");
    else
        std::snprintf(szBuffer, uLength, "%s", pxPreset && pxPreset->GetName().GetString() ? pxPreset->GetName().GetString() : "");
}

u32 Kelto_Dynamic_Music_System::GetActivePresetHash() { return A().uActivePreset; }
u32 Kelto_Dynamic_Music_System::GetNumPresets() { return static_cast<u32>(A().xPresets.size()); }
