/*
 * Keeps behaviour trees in 256 bins chosen by key and moves them between chunk streams and memory.
 * An import goes to the importer object, whose ImportFromChunkStream checks a version and calls
 * ReadTrees, which builds each tree and hands it to AddTree. Once added, a tree belongs to the
 * registry, and RemoveTree or Shutdown deletes it. The create hook is read when Initialise makes
 * the importer, so SetProjectHooks has to come before it.
 */
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"

Vesk_BehaviourTree_System* Vesk_BehaviourTree_System::s_pxImporter = nullptr;
Vesk_BehaviourTree_System::CreateHook Vesk_BehaviourTree_System::s_pfnCreate = nullptr;
Vesk_BehaviourTree_System::ConvertOldObjectTypeHook Vesk_BehaviourTree_System::s_pfnConvert = nullptr;

namespace
{
// The smallest tree record: version, key, node counter and an empty root
// record (its version and two zero types).
const u32 uMIN_TREE_RECORD_BYTES = 24;
const u16 uENTITY_CLASS_SPAWN_CONTROLLER = 89;

// The array lives inside the function, so it is built at the first call, whatever order other
// static objects start in. The low eight bits of the key pick the bin: 0x1234 goes to bin 0x34.
// The mask needs uNUM_BINS to stay a power of two.
std::vector<Vesk_BehaviourTree*>& Bin(u32 uKey)
{
    static std::vector<Vesk_BehaviourTree*> s_axBins[Vesk_BehaviourTree_System::uNUM_BINS];
    return s_axBins[uKey & (Vesk_BehaviourTree_System::uNUM_BINS - 1)];
}

// Equals the sum of the bin sizes, so whatever adds or removes a tree must change it too.
u32 s_uNumTrees = 0;
}

// ---------------------------------------------------------------------------
// One tree

Vesk_BehaviourTree::Vesk_BehaviourTree() : m_uKey(0), m_uNodeCounter(0), m_pxRoot(nullptr) {}

Vesk_BehaviourTree::~Vesk_BehaviourTree()
{
    delete m_pxRoot;
}

bool Vesk_BehaviourTree::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourTree::ReadFromChunkStream - bad chunk version (%u)", uVersion);
        return false;
    }
    xStream >> m_uKey;
    xStream >> m_uNodeCounter;
    // Editor data the server has no use for.
    if (uVersion >= 1)
    {
        // These fields must still be consumed, or the root record would be read from the wrong
        // place. Version 3 has the same fields as version 2 here.
        s32 iDropped = 0;
        xStream >> iDropped;
    }
    if (uVersion >= 2)
    {
        u32 uDropped = 0;
        xStream >> uDropped;
        xStream >> uDropped;
    }
    bool bOk = true;
    Vesk_BehaviourParams* pxRoot = Vesk_BehaviourParams::ReadTreeFromChunkStream(xStream, bOk);
    // The old root goes even when the new one failed to read, so a failed read leaves no root,
    // though the key and counter are already the new ones.
    delete m_pxRoot;
    m_pxRoot = nullptr;
    if (!bOk)
    {
        delete pxRoot;
        return false;
    }
    m_pxRoot = pxRoot;
    return true;
}

void Vesk_BehaviourTree::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    xStream << m_uKey;
    xStream << m_uNodeCounter;
    // The three zeros fill the places of the fields the reader drops, since version 3 includes
    // them.
    xStream << (s32)0;
    xStream << 0u;
    xStream << 0u;
    Vesk_BehaviourParams::WriteTreeToChunkStream(m_pxRoot, xStream);
}

void Vesk_BehaviourTree::AdoptNodes(Vesk_BehaviourParams* pxRoot)
{
    KELTO_ASSERT(GetRootNode() == NULL, "Vesk_BehaviourTree::AdoptNodes - we already have nodes");
    // A tree that holds nodes keeps them: the new ones would lose their owner.
    if (m_pxRoot || !pxRoot)
        return;
    m_pxRoot = pxRoot;
    // With the counter at 10, numbering starts at 11. Three nodes move uNext on to 14, and the
    // counter becomes 13, the last number given out.
    u32 uNext = m_uNodeCounter + 1;
    m_pxRoot->RenumberNodes(uNext);
    m_uNodeCounter = uNext - 1;
}

Vesk_BehaviourParams* Vesk_BehaviourTree::FindNode(u32 uNodeID) const
{
    return m_pxRoot ? m_pxRoot->FindNode(uNodeID) : nullptr;
}

// ---------------------------------------------------------------------------
// Registry

void Vesk_BehaviourTree_System::SetProjectHooks(CreateHook pfnCreate, ConvertOldObjectTypeHook pfnConvert)
{
    s_pfnCreate = pfnCreate;
    s_pfnConvert = pfnConvert;
}

void Vesk_BehaviourTree_System::Initialise()
{
    // The game's importer when it has installed one.
    if (!s_pxImporter)
        s_pxImporter = s_pfnCreate ? s_pfnCreate() : KELTO_NEW Vesk_BehaviourTree_System();
}

// The project hooks stay set, so a later Initialise makes its importer through them again.
void Vesk_BehaviourTree_System::Shutdown()
{
    for (u32 u = 0; u < uNUM_BINS; ++u)
    {
        std::vector<Vesk_BehaviourTree*>& rxBin = Bin(u);
        for (Vesk_BehaviourTree* pxTree : rxBin)
            delete pxTree;
        rxBin.clear();
    }
    s_uNumTrees = 0;
    delete s_pxImporter;
    s_pxImporter = nullptr;
}

// Takes ownership on true only; on false, for null or a key already held, the caller still owns
// the tree. The key must not change while the tree is registered, because FindTree searches just
// the bin of the key it is given.
bool Vesk_BehaviourTree_System::AddTree(Vesk_BehaviourTree* pxTree)
{
    if (!pxTree || FindTree(pxTree->GetKey()))
        return false;
    Bin(pxTree->GetKey()).push_back(pxTree);
    ++s_uNumTrees;
    return true;
}

Vesk_BehaviourTree* Vesk_BehaviourTree_System::FindTree(u32 uKey)
{
    for (Vesk_BehaviourTree* pxTree : Bin(uKey))
        if (pxTree->GetKey() == uKey)
            return pxTree;
    return nullptr;
}

void Vesk_BehaviourTree_System::RemoveTree(u32 uKey)
{
    std::vector<Vesk_BehaviourTree*>& rxBin = Bin(uKey);
    for (auto xIt = rxBin.begin(); xIt != rxBin.end(); ++xIt)
    {
        if ((*xIt)->GetKey() == uKey)
        {
            delete *xIt;
            rxBin.erase(xIt);
            --s_uNumTrees;
            // The erase has invalidated the iterator, and AddTree lets in one tree per key, so the
            // search ends here.
            return;
        }
    }
}

// Starts at the name's hash and counts up past keys in use. The key is not reserved: two calls
// with one name give the same key unless a tree is added under it in between.
u32 Vesk_BehaviourTree_System::GenerateUniqueKey(const char* szName)
{
    u32 uKey = Kelto_GetHashID(szName ? szName : "");
    while (FindTree(uKey))
        ++uKey;
    return uKey;
}

u32 Vesk_BehaviourTree_System::GetNumTrees()
{
    return s_uNumTrees;
}

bool Vesk_BehaviourTree_System::Import(Kelto_Chunk_Stream& xStream)
{
    return s_pxImporter ? s_pxImporter->ImportFromChunkStream(xStream) : false;
}

bool Vesk_BehaviourTree_System::ImportFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uIMPORT_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourTree_System::ImportFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    return ReadTrees(xStream, "Vesk_BehaviourTree_System::ImportFromChunkStream");
}

bool Vesk_BehaviourTree_System::ReadTrees(Kelto_Chunk_Stream& xStream, const char* szCaller)
{
    s32 iCount = 0;
    // A zero or negative count reads nothing and succeeds. Dividing the bytes left avoids an
    // overflowing product: 100 bytes hold at most 4 records, so a count of 5 is refused.
    xStream >> iCount;
    // A count the data cannot hold is damage: no tree of it is read.
    if (iCount > 0 && (u32)iCount > xStream.GetBytesLeft() / uMIN_TREE_RECORD_BYTES)
    {
        KELTO_ASSERTF(false, "%s - tree count %d does not fit the data", szCaller, iCount);
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        Vesk_BehaviourTree* pxTree = KELTO_NEW Vesk_BehaviourTree();
        if (!pxTree->ReadFromChunkStream(xStream) || !AddTree(pxTree))
        {
            // Also reached when the key is already registered: the earlier tree stays and the
            // whole read fails.
            delete pxTree;
            return false;
        }
    }
    return true;
}

void Vesk_BehaviourTree_System::ConvertOldObjectType(u32 uOldType, u16& ruEntityClass)
{
    // The game's codes are tried first.
    if (s_pfnConvert && s_pfnConvert(uOldType, ruEntityClass))
        return;
    switch (uOldType)
    {
    case 1: ruEntityClass = KeltoEntityClass_VolumeTrigger; break;
    case 2: ruEntityClass = KeltoEntityClass_Node; break;
    case 5: ruEntityClass = uENTITY_CLASS_SPAWN_CONTROLLER; break;
    default: ruEntityClass = KeltoEntityClass_PhysicalObject; break;
    }
}
