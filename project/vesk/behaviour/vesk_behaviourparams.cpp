/*
 * Builds, links, searches, saves and loads trees of behaviour-tree node descriptions. A parent
 * owns its children through a first-child pointer and a next-sibling chain, and deleting a node
 * deletes everything below it. Loading makes each node through Create, which asks the installed
 * factories for the right class, then reads its children and last the node's own block through a
 * virtual call. Saving writes the same order, so the two sides must change together.
 */
#include "project/vesk/behaviour/vesk_behaviourparams.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

Vesk_BehaviourParams::Factory Vesk_BehaviourParams::s_pfnProjectFactory = nullptr;
Vesk_BehaviourParams::Factory Vesk_BehaviourParams::s_pfnFrameworkFactory = nullptr;

namespace
{
// The smallest node record inside a child list: record version, both types,
// child count and the base block's version.
const u32 uMIN_NODE_RECORD_BYTES = 20;
// The version, both types and the child count, read before the node's block.
const u32 uNODE_RECORD_HEADER_BYTES = 12;

// Type 1 is left out because Create makes it itself. The gaps matter too: 5 to 9, 99, 100, 700,
// 800, 900 and 902 give false, so for these Create never asks the framework factory and only the
// project factory can supply a class.
bool IsFrameworkParamsType(u32 uType)
{
    return (uType >= 2 && uType <= 4) || (uType >= 101 && uType <= 123) || (uType >= 701 && uType <= 706) ||
           (uType >= 801 && uType <= 816) || uType == 901 || (uType >= 903 && uType <= 923);
}
}

Vesk_BehaviourParams::Vesk_BehaviourParams(u32 uBehaviourType) : Vesk_BehaviourParams(VESK_BP_TYPE_BT_NODE, uBehaviourType)
{
}

Vesk_BehaviourParams::Vesk_BehaviourParams(u32 uParamsType, u32 uBehaviourType)
    : m_uNodeID(0),
      m_uParamsType(uParamsType),
      m_uBehaviourType(uBehaviourType),
      m_pxParent(nullptr),
      m_pxFirstChild(nullptr),
      m_pxNextSibling(nullptr),
      m_bEnabled(true),
      m_bNotifyBrainOnFinish(false)
{
}

// Unlink moves m_pxFirstChild on to the next sibling before each delete, which is what ends the
// loop. The node does not take itself out of its parent's list, so call RemoveChild before
// deleting a node that is still linked.
Vesk_BehaviourParams::~Vesk_BehaviourParams()
{
    while (m_pxFirstChild)
    {
        Vesk_BehaviourParams* pxChild = m_pxFirstChild;
        Unlink(pxChild);
        delete pxChild;
    }
}

// ---------------------------------------------------------------------------
// Factory

Vesk_BehaviourParams* Vesk_BehaviourParams::Create(u32 uParamsType, u32 uBehaviourType)
{
    // The game's hook answers first, so its classes for 111 and 905 replace the framework's.
    if (s_pfnProjectFactory)
        if (Vesk_BehaviourParams* pxParams = s_pfnProjectFactory(uParamsType, uBehaviourType))
            return pxParams;
    if (uParamsType == VESK_BP_TYPE_BT_NODE)
        return KELTO_NEW Vesk_BehaviourParams(uBehaviourType);
    // The game-scene records (2-4) and the node library's parameter classes (101-923) answer through its
    // node-type table, installed as the framework factory (Vesk_BT_NodeTypes::Install).
    if (IsFrameworkParamsType(uParamsType) && s_pfnFrameworkFactory)
        if (Vesk_BehaviourParams* pxParams = s_pfnFrameworkFactory(uParamsType, uBehaviourType))
            return pxParams;
    KELTO_ASSERT(false, "Vesk_BehaviourParams::Create - could not create behaviour parameters");
    return nullptr;
}

// ---------------------------------------------------------------------------
// Links

void Vesk_BehaviourParams::AddChild(Vesk_BehaviourParams* pxNode)
{
    // A null node is ignored. The node's old links are overwritten without touching its former
    // list, so it must be unlinked from another parent first; from here on this node owns it.
    if (!pxNode)
        return;
    pxNode->m_pxParent = this;
    pxNode->m_pxNextSibling = nullptr;
    Vesk_BehaviourParams** ppxLink = &m_pxFirstChild;
    while (*ppxLink)
        ppxLink = &(*ppxLink)->m_pxNextSibling;
    *ppxLink = pxNode;
}

void Vesk_BehaviourParams::Unlink(Vesk_BehaviourParams* pxNode)
{
    for (Vesk_BehaviourParams** ppxLink = &m_pxFirstChild; *ppxLink; ppxLink = &(*ppxLink)->m_pxNextSibling)
    {
        if (*ppxLink == pxNode)
        {
            *ppxLink = pxNode->m_pxNextSibling;
            pxNode->m_pxNextSibling = nullptr;
            pxNode->m_pxParent = nullptr;
            return;
        }
    }
}

// Looks at direct children only. On true, ownership passes to the caller, who must delete the node
// or link it elsewhere; on false nothing has changed.
bool Vesk_BehaviourParams::RemoveChild(Vesk_BehaviourParams* pxNode)
{
    for (Vesk_BehaviourParams* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
    {
        if (pxChild == pxNode)
        {
            Unlink(pxNode);
            return true;
        }
    }
    return false;
}

// When pxExisting is null or not a direct child, the node is appended at the end instead of being
// refused.
void Vesk_BehaviourParams::InsertChildBefore(Vesk_BehaviourParams* pxNode, Vesk_BehaviourParams* pxExisting)
{
    if (!pxNode)
        return;
    for (Vesk_BehaviourParams** ppxLink = &m_pxFirstChild; *ppxLink; ppxLink = &(*ppxLink)->m_pxNextSibling)
    {
        if (*ppxLink == pxExisting)
        {
            pxNode->m_pxParent = this;
            pxNode->m_pxNextSibling = pxExisting;
            *ppxLink = pxNode;
            return;
        }
    }
    AddChild(pxNode);
}

void Vesk_BehaviourParams::InsertChildAfter(Vesk_BehaviourParams* pxNode, Vesk_BehaviourParams* pxExisting)
{
    if (!pxNode)
        return;
    for (Vesk_BehaviourParams* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
    {
        if (pxChild == pxExisting)
        {
            pxNode->m_pxParent = this;
            // The new node takes over the rest of the chain before pxChild is pointed at it; the
            // other order would lose the siblings that follow.
            pxNode->m_pxNextSibling = pxChild->m_pxNextSibling;
            pxChild->m_pxNextSibling = pxNode;
            return;
        }
    }
    AddChild(pxNode);
}

// Depth-first search that starts with this node itself. If an ID occurs twice, the first in
// pre-order wins.
Vesk_BehaviourParams* Vesk_BehaviourParams::FindNode(u32 uNodeID)
{
    if (m_uNodeID == uNodeID)
        return this;
    for (Vesk_BehaviourParams* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (Vesk_BehaviourParams* pxFound = pxChild->FindNode(uNodeID))
            return pxFound;
    return nullptr;
}

Vesk_BehaviourParams* Vesk_BehaviourParams::FindParentWithType(u32 uParamsType) const
{
    for (Vesk_BehaviourParams* pxParent = m_pxParent; pxParent; pxParent = pxParent->m_pxParent)
        if (pxParent->m_uParamsType == uParamsType)
            return pxParent;
    return nullptr;
}

// For a node with two children, one of which has three leaves, the direct count is 2 and the full
// count is (1 + 3) + (1 + 0) = 5. The node itself is not counted.
u32 Vesk_BehaviourParams::CountChildren(bool bDirectOnly) const
{
    u32 uCount = 0;
    for (Vesk_BehaviourParams* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        uCount += 1 + (bDirectOnly ? 0 : pxChild->CountChildren(false));
    return uCount;
}

void Vesk_BehaviourParams::RenumberNodes(u32& ruNextNodeID)
{
    m_uNodeID = ruNextNodeID++;
    for (Vesk_BehaviourParams* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->RenumberNodes(ruNextNodeID);
}

bool Vesk_BehaviourParams::DoHandleMessage(const Kelto_Message* pxMessage)
{
    bool bHandled = HandleMessage(pxMessage);
    // The child's call stands left of ||, so every node gets the message even after one has
    // handled it; swapping the operands would stop that at the first handler.
    for (Vesk_BehaviourParams* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        bHandled = pxChild->DoHandleMessage(pxMessage) || bHandled;
    return bHandled;
}

// ---------------------------------------------------------------------------
// Saved form

bool Vesk_BehaviourParams::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion < 3)
    {
        // These blocks hold fields only the tools know; reading on would put
        // the next reader out of step.
        KELTO_ASSERTF(false, "Vesk_BehaviourParams::ReadFromChunkStream - version %u is only supported in tools",
                      uVersion);
        return false;
    }
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    xStream >> m_uNodeID;
    if (uVersion >= 5)
        xStream >> m_bEnabled;
    if (uVersion >= 8)
        xStream >> m_bNotifyBrainOnFinish;
    // Editor data: names, a flag and numbers the server has no use for.
    xStream.SkipStringObject();
    if (uVersion >= 4)
        xStream.SkipStringObject();
    bool bEditorFlag = false;
    xStream >> bEditorFlag;
    u32 uEditorValue = 0;
    // Version 6 stores three numbers here, version 7 and later one, and versions 3 to 5 none. They
    // are read only to keep the stream in step.
    if (uVersion == 6)
    {
        xStream >> uEditorValue;
        xStream >> uEditorValue;
        xStream >> uEditorValue;
    }
    else if (uVersion >= 7)
    {
        xStream >> uEditorValue;
    }
    return true;
}

void Vesk_BehaviourParams::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Must match what the reader takes for version 8: the ID, two flags, two strings, one flag and
    // one number. A new field needs a higher uCHUNK_VERSION and a version test in the reader.
    xStream << uCHUNK_VERSION;
    xStream << m_uNodeID;
    xStream << m_bEnabled;
    xStream << m_bNotifyBrainOnFinish;
    xStream.WriteChunkString("", 0);
    xStream.WriteChunkString("", 0);
    xStream << false;
    xStream << 0u;
}

Vesk_BehaviourParams* Vesk_BehaviourParams::ReadTreeFromChunkStream(Kelto_Chunk_Stream& xStream, bool& rbOk)
{
    // rbOk must be true on entry, otherwise nothing is read. Afterwards a false rbOk can come with
    // a non-null, partly built tree, which the caller owns and has to delete.
    return ReadTree(xStream, rbOk, 0);
}

Vesk_BehaviourParams* Vesk_BehaviourParams::ReadTree(Kelto_Chunk_Stream& xStream, bool& rbOk, u32 uDepth)
{
    if (!rbOk)
        return nullptr;
    if (uDepth >= uMAX_TREE_DEPTH)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams::ReadTreeFromChunkStream - tree nested deeper than %u levels",
                      uMAX_TREE_DEPTH);
        rbOk = false;
        return nullptr;
    }
    if (xStream.GetBytesLeft() < uNODE_RECORD_HEADER_BYTES)
    {
        KELTO_ASSERT(false, "Vesk_BehaviourParams::ReadTreeFromChunkStream - node record cut short");
        rbOk = false;
        return nullptr;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uTREE_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams::ReadTreeFromChunkStream - unhandled tree chunk version (%u)",
                      uVersion);
        return nullptr;
    }
    u32 uParamsType = 0;
    u32 uBehaviourType = 0;
    xStream >> uParamsType;
    xStream >> uBehaviourType;
    // A zero type marks an empty tree, so rbOk stays true and the root caller gets a plain null.
    // In a child list the same null counts as damage.
    if (uParamsType == 0 || uBehaviourType == 0)
        return nullptr;
    Vesk_BehaviourParams* pxNode = Create(uParamsType, uBehaviourType);
    if (!pxNode)
    {
        // The record does not store the size of its block, so without a class to read it the next
        // record cannot be found and the whole load stops.
        rbOk = false;
        return nullptr;
    }
    u32 uNumChildren = 0;
    xStream >> uNumChildren;
    // Each child takes at least a minimal record: a count the bytes left cannot
    // hold is damage, not a tree.
    if (uNumChildren > xStream.GetBytesLeft() / uMIN_NODE_RECORD_BYTES)
    {
        // With 100 bytes left, 100 / 20 allows five children; a count of six ends here before any
        // child is read.
        KELTO_ASSERTF(false, "Vesk_BehaviourParams::ReadTreeFromChunkStream - child count %u does not fit the data",
                      uNumChildren);
        rbOk = false;
        return pxNode;
    }
    for (u32 u = 0; u < uNumChildren && rbOk; ++u)
    {
        Vesk_BehaviourParams* pxChild = ReadTree(xStream, rbOk, uDepth + 1);
        if (!pxChild)
        {
            rbOk = false;
            return pxNode;
        }
        // Linked even when the child's own read failed, so that deleting the root frees everything
        // made so far.
        pxNode->AddChild(pxChild);
    }
    if (rbOk && !pxNode->ReadFromChunkStream(xStream))
        rbOk = false;
    return pxNode;
}

void Vesk_BehaviourParams::WriteTreeToChunkStream(const Vesk_BehaviourParams* pxNode, Kelto_Chunk_Stream& xStream)
{
    xStream << uTREE_CHUNK_VERSION;
    if (!pxNode)
    {
        // The reader stops at a zero type, so no child count or block follows.
        xStream << 0;
        xStream << 0;
        return;
    }
    xStream << pxNode->m_uParamsType;
    xStream << pxNode->m_uBehaviourType;
    xStream << pxNode->CountChildren(true);
    for (const Vesk_BehaviourParams* pxChild = pxNode->m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        WriteTreeToChunkStream(pxChild, xStream);
    pxNode->WriteToChunkStream(xStream);
}

// Reads one node without a child list, behind its own version number. rpxParams must come in null,
// or nothing is read and it is left alone; it is still null after an unhandled version, an unknown
// type or a failed block.
void Vesk_BehaviourParams::CreateTreeFromChunkStream(Kelto_Chunk_Stream& xStream, Vesk_BehaviourParams*& rpxParams)
{
    KELTO_ASSERT(rpxParams == nullptr,
                 "Vesk_BehaviourParams::CreateTreeFromChunkStream - should not already have parameters");
    if (rpxParams)
        return;
    s32 iVersion = -1;
    xStream >> iVersion;
    if (iVersion != 0)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams::CreateTreeFromChunkStream - unhandled master chunk version (%d)",
                      iVersion);
        return;
    }
    u32 uParamsType = 0;
    u32 uBehaviourType = 0;
    xStream >> uParamsType;
    xStream >> uBehaviourType;
    Vesk_BehaviourParams* pxParams = Create(uParamsType, uBehaviourType);
    if (pxParams && !pxParams->ReadFromChunkStream(xStream))
    {
        delete pxParams;
        pxParams = nullptr;
    }
    rpxParams = pxParams;
}
