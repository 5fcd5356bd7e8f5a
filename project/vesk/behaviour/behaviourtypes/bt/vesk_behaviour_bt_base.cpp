/*
 * Ties a tree node to its parameters and lets it find them again after a load. HandleParams binds
 * them directly, while ReadFromChunkStream restores the node ID and tree key and clears the
 * pointer, so that the next GetParams searches the tree system and keeps what it finds. GetName
 * goes through the same lookup.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_behaviour_bt_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "kelto/independent/rendering/kelto_font.h"

Vesk_Behaviour_BT_Base::Vesk_Behaviour_BT_Base(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour(uType, pxBrain), m_uNodeID(0), m_uTreeKey(0), m_pxParams(nullptr)
{
}

Vesk_Behaviour_BT_Base::~Vesk_Behaviour_BT_Base() {}

bool Vesk_Behaviour_BT_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_CATEGORY_TREE_NODE || Vesk_Behaviour::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BT_Base::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour::HandleParams(pxParams);
    // Null leaves the earlier binding, node ID and name as they were.
    if (!pxParams)
        return;
    m_pxParams = pxParams;
    m_uNodeID = pxParams->GetNodeID();
    SetNotifyBrainOnFinish(pxParams->GetNotifyBrainOnFinish());
    m_xName = pxParams->GetName();
}

const Vesk_BehaviourParams* Vesk_Behaviour_BT_Base::GetParams() const
{
    if (m_pxParams)
        return m_pxParams;
    // The key picks the tree and the ID the node in it, so both must be set before the first
    // lookup.
    const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(m_uTreeKey);
    m_pxParams = pxTree ? pxTree->FindNode(m_uNodeID) : nullptr;
    if (m_pxParams)
    {
        m_xName = m_pxParams->GetName();
        return m_pxParams;
    }
    // Remembered: a tree that has gone does not come back while this node lives.
    m_pxParams = &s_xDefaultParams;
    // The result is therefore never null. Only a later HandleParams with parameters, or a load,
    // replaces the default.
    return m_pxParams;
}

const char* Vesk_Behaviour_BT_Base::GetName() const { return GetParams()->GetName(); }

// ---------------------------------------------------------------------------
// Saved state

bool Vesk_Behaviour_BT_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BT_Base::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (!Vesk_Behaviour::ReadFromChunkStream(xStream))
        return false;
    // A version 0 save holds neither value, so the node keeps the ID and key it already has.
    if (uVersion >= 1)
    {
        xStream >> m_uNodeID;
        xStream >> m_uTreeKey;
    }
    // Version 1 has two more values here. They must be read past, or whatever a derived class
    // reads next would start 2 values too early.
    if (uVersion == 1)
    {
        u32 uDropped = 0;
        s32 iDropped = 0;
        xStream >> uDropped;
        xStream >> iDropped;
    }
    // Found again by the ID and key just read.
    m_pxParams = nullptr;
    return true;
}

void Vesk_Behaviour_BT_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The newest layout is the one written: version, base class state, node ID, tree key.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour::WriteToChunkStream(xStream);
    xStream << m_uNodeID;
    xStream << m_uTreeKey;
}

// ---------------------------------------------------------------------------
// Debug display

bool Vesk_Behaviour_BT_Base::GetDebugText(Kelto_String&) { return false; }

void Vesk_Behaviour_BT_Base::DebugRender(Kelto_Vector_2& rxPosition)
{
    Kelto_String sText;
    if (!GetDebugText(sText))
        return;
    const u32 uFlags = IsDebugTextFormatted() ? 0x1002u : 2u;
    // A formatted text is a format of the behaviour's own; any other goes through "%s".
    if (uFlags & 0x1000u)
        Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), uFlags, "%s", sText.GetString());
    else
        Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), uFlags, sText.GetString());
    // Moves down for the next line only when one was drawn; the early return leaves the position
    // alone.
    rxPosition.y += 0.5f * Kelto_Font_System::GetFontHeight();
}
