/*
 * Gives game-scene entities shared code for keeping a behaviour tree inside their own chunk and
 * for handling the list of GUIDs that occupy them. Once a tree is registered, callers hold only
 * its u32 key, and writing, offering messages and releasing all start from that key. The occupier
 * list is stored and reloaded in its order, because its back end stands for the earliest arrival.
 */
#include "kelto/independent/entity/locations/gs2/kelto_gs2_embeddedtree.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
const u32 uGUID_BYTES = 4;
}

namespace Kelto_GS2_EmbeddedTree
{
bool ReadOwnedTree(Kelto_Chunk_Stream& xStream, const char* szName, bool bKeepStoredKey, u32& ruKey)
{
    Vesk_BehaviourTree* pxTree = KELTO_NEW Vesk_BehaviourTree();
    // The fresh key is kept in a local because reading the record replaces the key set on the
    // tree; it is put back below unless the stored key is to stay.
    const u32 uFreshKey = Vesk_BehaviourTree_System::GenerateUniqueKey(szName);
    pxTree->SetKey(uFreshKey);
    bool bOk = pxTree->ReadFromChunkStream(xStream);
    if (bOk && !bKeepStoredKey)
        pxTree->SetKey(uFreshKey);
    // Registration is tried only after a good read. If either step fails, the tree is still held
    // here and is deleted, and ruKey stays untouched.
    bOk = bOk && Vesk_BehaviourTree_System::AddTree(pxTree);
    if (!bOk)
    {
        delete pxTree;
        return false;
    }
    ruKey = pxTree->GetKey();
    return true;
}

bool ReadOldFormTree(Kelto_Chunk_Stream& xStream, const char* szName, u32& ruKey)
{
    bool bOk = true;
    Vesk_BehaviourParams* pxRoot = Vesk_BehaviourParams::ReadTreeFromChunkStream(xStream, bOk);
    // A failed read may still hand back a root, which no tree has adopted yet, so it is deleted
    // directly; deleting null does nothing.
    if (!bOk || !pxRoot)
    {
        delete pxRoot;
        return false;
    }
    Vesk_BehaviourTree* pxTree = KELTO_NEW Vesk_BehaviourTree();
    pxTree->SetKey(Vesk_BehaviourTree_System::GenerateUniqueKey(szName));
    pxTree->AdoptNodes(pxRoot);
    if (!Vesk_BehaviourTree_System::AddTree(pxTree))
    {
        // The tree owns the adopted root now and deletes it with itself.
        delete pxTree;
        return false;
    }
    ruKey = pxTree->GetKey();
    return true;
}

void WriteOwnedTree(Kelto_Chunk_Stream& xStream, u32 uKey, const char* szReport)
{
    if (const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(uKey))
    {
        pxTree->WriteToChunkStream(xStream);
        return;
    }
    KELTO_ASSERTF(false, "%s", szReport);
    const Vesk_BehaviourTree xEmpty;
    xEmpty.WriteToChunkStream(xStream);
}

bool OfferToTree(u32 uKey, Kelto_Message* pxMessage)
{
    const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(uKey);
    Vesk_BehaviourParams* pxRoot = pxTree ? pxTree->GetRootNode() : nullptr;
    // True means a parameter node took the message, and callers then stop handling it. An unknown
    // key or a tree without a root gives false.
    return pxRoot && pxRoot->DoHandleMessage(pxMessage);
}

void ReleaseOwnedTree(u32 uKey)
{
    Vesk_BehaviourTree_System::RemoveTree(uKey);
}

void ForwardToOccupiers(const Kelto_LinkList<u32>& xOccupiers, const Kelto_Message* pxMessage, u32 uFromGuid)
{
    if (xOccupiers.GetCount() == 0)
        return;
    const Kelto_LinkList<u32> xCopy(xOccupiers);
    for (const Kelto_LinkList<u32>::Node* pxNode = xCopy.GetHead(); pxNode; pxNode = pxNode->GetNext())
        Kelto_Network::ForwardMessage(pxMessage, pxNode->GetValue(), uFromGuid, true, false);
}

bool ReadOccupiers(Kelto_Chunk_Stream& xStream, Kelto_LinkList<u32>& rxOccupiers, const char* szOwner, u32 uGuid)
{
    u32 uCount = 0;
    xStream >> uCount;
    // The product is widened to 64 bits: a count of 0x40000001 times 4 would wrap to 4 in 32 bits
    // and pass the check.
    if (static_cast<u64>(uCount) * uGUID_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - %u occupiers of %u but only %u bytes left", szOwner, uCount,
                      uGuid, xStream.GetBytesLeft());
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uOccupier = KELTO_GUID_UNREGISTERED;
        xStream >> uOccupier;
        // Adding at the tail keeps the written order, so the earliest occupier is again the last
        // one after loading.
        rxOccupiers.AddTail(uOccupier);
    }
    return true;
}

void WriteOccupiers(Kelto_Chunk_Stream& xStream, const Kelto_LinkList<u32>& xOccupiers)
{
    xStream << xOccupiers.GetCount();
    for (const Kelto_LinkList<u32>::Node* pxNode = xOccupiers.GetHead(); pxNode; pxNode = pxNode->GetNext())
        xStream << pxNode->GetValue();
}

u32 GetEarliestOccupier(const Kelto_LinkList<u32>& xOccupiers)
{
    const Kelto_LinkList<u32>::Node* pxTail = xOccupiers.GetTail();
    return pxTail ? pxTail->GetValue() : KELTO_GUID_UNREGISTERED;
}
} // namespace Kelto_GS2_EmbeddedTree
