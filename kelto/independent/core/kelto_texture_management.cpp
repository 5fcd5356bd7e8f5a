/*
 * Registers textures by name and gives each one a table index, which the rest of the code uses in
 * its place. A tree keyed by name hash holds the names, while parallel arrays under the same index
 * hold state and flags; the state doubles as the group a texture was loaded into, so a reset
 * sweeps that array. Initialise must run before textures can be registered. Texture readers come
 * in through the adapter classes near the end, which turn a file's own texture numbers into table
 * indices by way of the conversion list. One lock guards the table, and methods call each other
 * while holding it, so it must allow re-entry by the same thread.
 */
#include "kelto/independent/core/kelto_texture_management.h"

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_textureanimation.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
// Declared early because Shutdown compares the installed targets with these before the adapter
// classes are defined.
Kelto_Chunk_TextureTarget* ChunkTarget();
Kelto_PFX_TextureManager* PFXTarget();

struct TextureNode
{
    // Stays -1 only inside LoadTexture, between adding the node and getting a handle.
    s32 m_iIndex = -1;
    // Copy of the tree key, so that DestroyTexture can remove a node it found by index.
    u32 m_uHash = 0;
    Kelto_String m_xName;
    u32 m_uSize = 0;
};

// Keyed by the hash of the name without its extension, so two names that differ only there share
// one entry.
typedef Kelto_TemplateTree<u32, TextureNode> TextureTree;

TextureTree* s_pxTextureTree = nullptr;
Kelto_HandleList* s_pxIndices = nullptr;
// The order of the constants matters: IsTextureLoaded takes anything above
// KELTO_TEXTURE_NOT_LOADED as loaded, and ResetAll takes anything from
// KELTO_TEXTURE_RESETTABLE_GROUP_COMMON up as resettable.
s32 s_aiStates[KELTO_TEXTURE_MAX_TEXTURES];
// Cleared when an index is given out, not when it is freed, so a new texture does not inherit the
// flags of the last holder.
u32 s_auFlags[KELTO_TEXTURE_MAX_TEXTURES];
// Position is the file's own texture number, value is the table index or KELTO_TEXTURE_NONE.
std::vector<s32> s_aiConversionList;
// Kept apart from the list's size, since a file with no textures still has a valid, empty list.
bool s_bHasConversionList = false;
s32 s_iCurrentGroup = KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT;
s32 s_iTextureCount = 0;
// Set by LoadTexture and cleared by FlushNewTextures, which does nothing while it is false.
bool s_bNewTextures = false;
// A function-local static is built on first use, so the lock exists however early the first call
// comes.
Kelto_Mutex& Lock()
{
    static Kelto_Mutex s_xLock;
    return s_xLock;
}

bool IsIndexInTable(s32 iIndex)
{
    return iIndex >= 0 && iIndex < KELTO_TEXTURE_MAX_TEXTURES;
}

// The node carrying that index: a full walk of the tree, taken on destroys and in tools.
TextureNode* FindTextureByIndex(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    if (!s_pxTextureTree || iIndex < 0)
        return nullptr;
    TextureNode* pxFound = nullptr;
    // Returning true continues the walk and false ends it at the match.
    s_pxTextureTree->VisitInOrder([&](u32, TextureNode& rxNode) {
        if (rxNode.m_iIndex != iIndex)
            return true;
        pxFound = &rxNode;
        return false;
    });
    return pxFound;
}

void FreeConversionList()
{
    s_aiConversionList.clear();
    // Clearing a vector keeps its capacity; this asks for the memory back as well.
    s_aiConversionList.shrink_to_fit();
    s_bHasConversionList = false;
}

// Destroys every index whose state passes the test.
template <class F> void DestroyWhere(F&& fnTest)
{
    // Goes by index rather than through the tree, because DestroyTexture removes nodes and would
    // disturb a walk in progress.
    for (s32 i = 0; i < KELTO_TEXTURE_MAX_TEXTURES; ++i)
        if (fnTest(s_aiStates[i]))
            Kelto_Texture_Management::DestroyTexture(i);
}
} // namespace

void Kelto_Texture_Management::Initialise()
{
    Kelto_Texture_Streaming_System::Initialise();
    Kelto_MutexLock xLock(Lock());
    s_iTextureCount = 0;
    // A repeated call drops the old table without running the platform's destroy hook for its
    // textures; DestroyAll, which Shutdown calls, is the path that does.
    delete s_pxTextureTree;
    s_pxTextureTree = new TextureTree;
    delete s_pxIndices;
    s_pxIndices = new Kelto_HandleList(KELTO_TEXTURE_MAX_TEXTURES);
    FreeConversionList();
    s_iCurrentGroup = KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT;
    s_bNewTextures = false;
    for (s32 i = 0; i < KELTO_TEXTURE_MAX_TEXTURES; ++i)
    {
        s_aiStates[i] = KELTO_TEXTURE_UNUSED;
        s_auFlags[i] = 0;
    }
    Platform_TextureManagementInitialiseHook();
    // The game's texture hook does nothing on this server.
    InstallChunkTarget();
}

void Kelto_Texture_Management::Shutdown()
{
    Kelto_Texture_Streaming_System::Shutdown();
    Kelto_MutexLock xLock(Lock());
    // Must come before the tree and the handle list are deleted, since each destroy finds its node
    // in the one and returns its index to the other.
    DestroyAll();
    s_iTextureCount = 0;
    delete s_pxTextureTree;
    s_pxTextureTree = nullptr;
    delete s_pxIndices;
    s_pxIndices = nullptr;
    FreeConversionList();
    Platform_TextureManagementShutdownHook();
    // Uninstalls only its own adapters, so a target that someone else has put in place since
    // stays.
    if (Kelto_Chunk_TextureTarget::GetInstance() == ChunkTarget())
        Kelto_Chunk_TextureTarget::Install(nullptr);
    if (Kelto_PFX_TextureManager::GetInstance() == PFXTarget())
        Kelto_PFX_TextureManager::Install(nullptr);
}

void Kelto_Texture_Management::ResetAll()
{
    Kelto_Texture_Streaming_System::Reset();
    Kelto_MutexLock xLock(Lock());
    // Names that were registered but never loaded go too. Permanent textures stay, as their state
    // lies outside both tests.
    DestroyWhere([](s32 iState) { return iState == KELTO_TEXTURE_NOT_LOADED || iState >= KELTO_TEXTURE_RESETTABLE_GROUP_COMMON; });
    // The entries may now name destroyed indices, which could be given to other textures later.
    FreeConversionList();
    Platform_TextureManagementResetHook();
}

void Kelto_Texture_Management::ResetGroup(s32 iGroup)
{
    Kelto_MutexLock xLock(Lock());
    // Compares with the state, so a texture registered for this group but not yet marked as loaded
    // is not touched.
    DestroyWhere([iGroup](s32 iState) { return iState == iGroup; });
    FreeConversionList();
    Platform_TextureManagementResetHook();
}

// Only registers the name: a new texture stays KELTO_TEXTURE_NOT_LOADED until
// SetTextureLoadedInCurrentGroup is called. The early returns leave rbIsNew unwritten, and it can
// be true while the result is KELTO_TEXTURE_NONE, for instance when the table is full, so callers
// need to check the index as well.
s32 Kelto_Texture_Management::LoadTexture(const char* szName, s32 iGroup, bool& rbIsNew)
{
    // A name with nothing before its extension (".tga") hashes to 0, which no look-up finds: it
    // would hold a slot that nothing could name again, so it names no texture, as an empty one.
    if (!szName || !szName[0] || Kelto_GetHashID_NoExtension(szName) == 0)
        return KELTO_TEXTURE_NONE;
    Kelto_MutexLock xLock(Lock());
    // Before start-up and after shutdown there is no table to register in.
    if (!s_pxTextureTree)
        return KELTO_TEXTURE_NONE;
    KELTO_ASSERTF(!std::strchr(szName, '/'), "Textures must not contain '/' in them %s", szName);
    const s32 iRememberedGroup = s_iCurrentGroup;
    // A change of group flushes new textures to the platform. With the default group current and
    // KELTO_TEXTURE_RESETTABLE_GROUP01 passed in, this call flushes what was pending and the
    // restoring call at the end flushes the texture added here. If both groups are the same,
    // neither call flushes and the new texture waits.
    SetCurrentGroup(iGroup);
    s32 iIndex = Kelto_TextureManager::FindTextureByName(szName);
    rbIsNew = iIndex == KELTO_TEXTURE_NONE;
    if (rbIsNew)
    {
        if (s_iTextureCount >= KELTO_TEXTURE_MAX_TEXTURES)
            KELTO_ASSERTF(false, "Too many textures loaded. %d maximum.", KELTO_TEXTURE_MAX_TEXTURES);
        else
        {
            const u32 uHash = Kelto_GetHashID_NoExtension(szName);
            TextureNode* pxNode = s_pxTextureTree->Add(uHash);
            if (!pxNode)
                KELTO_ASSERT(false, "Texture has some hash ID as an earlier texture");
            else
            {
                int iHandle = -1;
                const bool bAllocated = s_pxIndices->AllocateHandle(iHandle);
                KELTO_ASSERT(bAllocated, "Failed to get new texture DI");
                // Takes the node back out, so the tree never keeps an entry without an index.
                if (!bAllocated)
                    s_pxTextureTree->Remove(uHash);
                else
                {
                    // Until here iIndex is still KELTO_TEXTURE_NONE, which is what the failing
                    // branches return.
                    iIndex = iHandle;
                    pxNode->m_iIndex = iIndex;
                    pxNode->m_uHash = uHash;
                    pxNode->m_xName = szName;
                    pxNode->m_uSize = 0;
                    KELTO_ASSERT(s_aiStates[iIndex] == KELTO_TEXTURE_UNUSED, "Index already in use in Loaded array");
                    ++s_iTextureCount;
                    s_aiStates[iIndex] = KELTO_TEXTURE_NOT_LOADED;
                    s_auFlags[iIndex] = 0;
                    s_bNewTextures = true;
                }
            }
        }
    }
    SetCurrentGroup(iRememberedGroup);
    return iIndex;
}

// Passes the current group, so LoadTexture changes no group and a new texture remains pending
// until a later group change or flush.
s32 Kelto_Texture_Management::AddTexture(const char* szName, bool& rbIsNew)
{
    return LoadTexture(szName, GetCurrentGroup(), rbIsNew);
}

s32 Kelto_Texture_Management::GetTextureIndex(u32 uHash)
{
    // The loader thread inserts while others look up: the tree rotates, so the read is locked.
    Kelto_MutexLock xLock(Lock());
    KELTO_ASSERT(s_pxTextureTree, "s_pxTextureTree");
    if (!s_pxTextureTree || uHash == 0)
        return KELTO_TEXTURE_NONE;
    const TextureNode* pxNode = s_pxTextureTree->Find(uHash, false);
    return pxNode ? pxNode->m_iIndex : KELTO_TEXTURE_NONE;
}

// The pointer comes from the node's own string and is used after the lock is released, so it
// should not be kept beyond the texture's destruction. Null if no texture has the index.
const char* Kelto_Texture_Management::GetTextureName(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    const TextureNode* pxNode = FindTextureByIndex(iIndex);
    return pxNode ? pxNode->m_xName.GetString() : nullptr;
}

u32 Kelto_Texture_Management::GetTextureNameHash(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    const TextureNode* pxNode = FindTextureByIndex(iIndex);
    return pxNode ? Kelto_GetHashID_NoExtension(pxNode->m_xName.GetString()) : 0;
}

// Zero means either an unknown index or a size that SetTextureSize has not supplied yet.
u32 Kelto_Texture_Management::GetTextureSize(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    const TextureNode* pxNode = FindTextureByIndex(iIndex);
    return pxNode ? pxNode->m_uSize : 0;
}

void Kelto_Texture_Management::SetTextureSize(s32 iIndex, u32 uBytes)
{
    Kelto_MutexLock xLock(Lock());
    if (TextureNode* pxNode = FindTextureByIndex(iIndex))
        pxNode->m_uSize = uBytes;
}

u32 Kelto_Texture_Management::GetTextureFlags(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    return IsIndexInTable(iIndex) ? s_auFlags[iIndex] : 0;
}

void Kelto_Texture_Management::SetTextureFlags(s32 iIndex, u32 uFlags)
{
    // No texture (a file-local number that converts to none) takes no flags.
    if (iIndex == KELTO_TEXTURE_NONE)
        return;
    if (!IsIndexInTable(iIndex))
    {
        KELTO_ASSERT(false, "Invalid parameter passed to Kelto_Texture_Management::SetTextureFlags().");
        return;
    }
    Kelto_MutexLock xLock(Lock());
    s_auFlags[iIndex] = uFlags;
}

bool Kelto_Texture_Management::IsTextureLoaded(s32 iIndex)
{
    return GetTextureState(iIndex) > KELTO_TEXTURE_NOT_LOADED;
}

// An index outside the table reads the same as a free slot.
s32 Kelto_Texture_Management::GetTextureState(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    return IsIndexInTable(iIndex) ? s_aiStates[iIndex] : KELTO_TEXTURE_UNUSED;
}

// Uses the group current at the time of this call, not the one given to LoadTexture, which has
// restored the old group by then. A texture registered with group 01 but marked while the default
// group is current belongs to the default group, and a reset of group 01 leaves it alone.
void Kelto_Texture_Management::SetTextureLoadedInCurrentGroup(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    // A free slot is refused, since it would otherwise look loaded with no node behind it.
    if (IsIndexInTable(iIndex) && s_aiStates[iIndex] != KELTO_TEXTURE_UNUSED)
        s_aiStates[iIndex] = s_iCurrentGroup;
}

// Writes only the entries that have a texture, so the caller should fill the array with null
// first. It must have room for KELTO_TEXTURE_MAX_TEXTURES pointers; the bound in the parameter is
// not enforced by the language.
void Kelto_Texture_Management::GetTextureNames(const char* aszNames[KELTO_TEXTURE_MAX_TEXTURES])
{
    Kelto_MutexLock xLock(Lock());
    if (!s_pxTextureTree)
        return;
    s_pxTextureTree->VisitInOrder([&](u32, TextureNode& rxNode) {
        if (IsIndexInTable(rxNode.m_iIndex))
            aszNames[rxNode.m_iIndex] = rxNode.m_xName.GetString();
        return true;
    });
}

s32 Kelto_Texture_Management::GetTextureCount()
{
    Kelto_MutexLock xLock(Lock());
    return s_iTextureCount;
}

void Kelto_Texture_Management::DestroyTexture(s32 iIndex)
{
    Kelto_MutexLock xLock(Lock());
    TextureNode* pxNode = FindTextureByIndex(iIndex);
    // An index without a texture is ignored, which lets the sweeps pass free slots.
    if (!pxNode)
        return;
    // The platform is told first, while the texture is still registered.
    Platform_DestroyTextureHook(iIndex);
    s_aiStates[iIndex] = KELTO_TEXTURE_UNUSED;
    // The node is gone after this, so nothing below may use pxNode.
    s_pxTextureTree->Remove(pxNode->m_uHash);
    // The index can be given out again from here on; one kept elsewhere may later name a different
    // texture.
    s_pxIndices->FreeHandle(iIndex);
    --s_iTextureCount;
}

void Kelto_Texture_Management::DestroyAll()
{
    Kelto_MutexLock xLock(Lock());
    for (s32 i = 0; i < KELTO_TEXTURE_MAX_TEXTURES; ++i)
        DestroyTexture(i);
}

s32 Kelto_Texture_Management::GetCurrentGroup()
{
    Kelto_MutexLock xLock(Lock());
    return s_iCurrentGroup;
}

void Kelto_Texture_Management::SetCurrentGroup(s32 iGroup)
{
    Kelto_MutexLock xLock(Lock());
    if (iGroup == s_iCurrentGroup)
        return;
    // Flushed before the switch, so the platform hook sees the new textures while the group they
    // were added under is still current.
    FlushNewTextures();
    s_iCurrentGroup = iGroup;
}

// The lock is not held during the load, so other threads see the temporary group meanwhile. The
// old group comes back whether or not the load succeeds.
bool Kelto_Texture_Management::LoadFileInGroup(const char* szPath, s32 iGroup)
{
    const s32 iRemembered = GetCurrentGroup();
    SetCurrentGroup(iGroup);
    const bool bLoaded = Kelto_Chunk_LoadFileEx(szPath, false);
    SetCurrentGroup(iRemembered);
    return bLoaded;
}

void Kelto_Texture_Management::FlushNewTextures()
{
    Kelto_MutexLock xLock(Lock());
    if (!s_bNewTextures || !s_pxTextureTree)
        return;
    s_bNewTextures = false;
    // Visits the whole tree, not just the additions, so the hook is called again for textures it
    // has already seen and has to accept repeats.
    s_pxTextureTree->VisitInOrder([](u32, TextureNode& rxNode) {
        Platform_RegisterTextureHook(rxNode.m_xName.GetString(), rxNode.m_iIndex);
        return true;
    });
}

bool Kelto_Texture_Management::HasNewTextures()
{
    Kelto_MutexLock xLock(Lock());
    return s_bNewTextures;
}

// Begins the numbering of one file: the size is set first, LoadTextureWithConversion fills the
// entries and ConvertIndex reads them. There is a single list, so a second call discards the
// previous file's numbers.
void Kelto_Texture_Management::SetConversionListSize(u32 uEntries)
{
    Kelto_MutexLock xLock(Lock());
    s_aiConversionList.assign(uEntries, KELTO_TEXTURE_NONE);
    s_bHasConversionList = true;
}

// If a file's texture 2 is registered at table index 57, entry 2 becomes 57 and ConvertIndex(2)
// returns 57. A refused name stores KELTO_TEXTURE_NONE. With an original index outside the list
// the texture is still registered and returned, but not recorded.
s32 Kelto_Texture_Management::LoadTextureWithConversion(const char* szName, s32 iOriginalIndex, s32 iGroup)
{
    Kelto_MutexLock xLock(Lock());
    bool bIsNew = false;
    const s32 iIndex = LoadTexture(szName, iGroup, bIsNew);
    if (iOriginalIndex < 0 || (size_t)iOriginalIndex >= s_aiConversionList.size())
        KELTO_ASSERT(false, "Invalid original index.");
    else
        s_aiConversionList[(size_t)iOriginalIndex] = iIndex;
    return iIndex;
}

s32 Kelto_Texture_Management::ConvertIndex(s32 iOriginalIndex)
{
    Kelto_MutexLock xLock(Lock());
    KELTO_ASSERT(s_bHasConversionList, "ConversionList");
    if (!s_bHasConversionList)
        return KELTO_TEXTURE_NONE;
    // A number outside the list names no texture: answering a real one (0) would hand its
    // flags and materials a stranger's.
    if (iOriginalIndex < 0 || (size_t)iOriginalIndex >= s_aiConversionList.size())
    {
        KELTO_ASSERT(false, "Invalid texture index passed for conversion.");
        return KELTO_TEXTURE_NONE;
    }
    return s_aiConversionList[(size_t)iOriginalIndex];
}

const char* Kelto_Texture_Management::GetStateName(s32 iState)
{
    switch (iState)
    {
    case KELTO_TEXTURE_UNUSED:
        return "KELTO_TEXTURE_UNUSED";
    case KELTO_TEXTURE_NOT_LOADED:
        return "KELTO_TEXTURE_NOT_LOADED";
    case KELTO_TEXTURE_LOADED_PERMANENT:
        return "KELTO_TEXTURE_LOADED_PERMANENT";
    case KELTO_TEXTURE_RESETTABLE_GROUP_COMMON:
        return "KELTO_TEXTURE_RESETTABLE_GROUP_COMMON";
    case KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT:
        return "KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT";
    case KELTO_TEXTURE_RESETTABLE_GROUP_CUTSCENE_DATA:
        return "KELTO_TEXTURE_RESETTABLE_GROUP_CUTSCENE_DATA";
    case KELTO_TEXTURE_RESETTABLE_GROUP01:
        return "KELTO_TEXTURE_RESETTABLE_GROUP01";
    case KELTO_TEXTURE_RESETTABLE_GROUP02:
        return "KELTO_TEXTURE_RESETTABLE_GROUP02";
    case KELTO_TEXTURE_RESETTABLE_GROUP03:
        return "KELTO_TEXTURE_RESETTABLE_GROUP03";
    default:
        return "<<Unknown>>";
    }
}

void Kelto_Texture_Management::DumpTextureReport(const char* szFileName, const char* szDirectory)
{
    char acPath[256];
    // The two parts are joined with nothing between them, so the directory must end in its own
    // separator: "logs" and "a.txt" would give "logsa.txt".
    Kelto_PrintfToBfr(acPath, "%s%s", sizeof(acPath), true, szDirectory ? szDirectory : "", szFileName ? szFileName : "");
    Kelto_DebugPrintf("Dumping texture report to \"%s\".\n", acPath);
    Kelto_LogFile_Open(acPath);
    Kelto_LogFile_Printf(acPath, "\n\n");
    Kelto_MutexLock xLock(Lock());
    if (!s_pxTextureTree)
        return;
    s_pxTextureTree->VisitInOrder([&](u32, TextureNode& rxNode) {
        const s32 iState = IsIndexInTable(rxNode.m_iIndex) ? s_aiStates[rxNode.m_iIndex] : KELTO_TEXTURE_UNUSED;
        Kelto_LogFile_Printf(acPath, "%i: [%s] %s\n", rxNode.m_iIndex, GetStateName(iState), rxNode.m_xName.GetString());
        return true;
    });
}

// Appends to rxList without clearing it, so several groups can be gathered in one text.
void Kelto_Texture_Management::ListGroupTextures(s32 iGroup, Kelto_String& rxList)
{
    Kelto_MutexLock xLock(Lock());
    bool bAny = false;
    if (s_pxTextureTree)
        s_pxTextureTree->VisitInOrder([&](u32, TextureNode& rxNode) {
            if (IsIndexInTable(rxNode.m_iIndex) && s_aiStates[rxNode.m_iIndex] == iGroup)
            {
                // The label with its tabs takes 11 characters, the line feed and the terminator
                // one each, which leaves 83 for the name.
                char acLine[96];
                Kelto_PrintfToBfr(acLine, "Texture:\t\t\t%s\n", sizeof(acLine), true, rxNode.m_xName.GetString());
                rxList += acLine;
                bAny = true;
            }
            return true;
        });
    if (!bAny)
        rxList += "Texture:\t\t\tNone\n";
}

s32 Kelto_TextureManager::FindTextureByName(const char* szName)
{
    return Kelto_Texture_Management::GetTextureIndex(Kelto_GetHashID_NoExtension(szName));
}

namespace
{
// The texture readers' way into the texture table, the streaming table and the tiles.
class TextureChunkTarget : public Kelto_Chunk_TextureTarget
{
public:
    void MakeConversionList(u32 uEntries) override { Kelto_Texture_Management::SetConversionListSize(uEntries); }
    s32 GetCurrentGroup() override { return Kelto_Texture_Management::GetCurrentGroup(); }
    s32 LoadTextureWithConversion(const char* szName, u32 uIndex, s32 iGroup) override
    {
        // A number above the signed range turns negative here and is then rejected by the range
        // check on the list.
        return Kelto_Texture_Management::LoadTextureWithConversion(szName, (s32)uIndex, iGroup);
    }
    s32 ConvertOriginalIndex(s32 iTextureIndex) override { return Kelto_Texture_Management::ConvertIndex(iTextureIndex); }
    u32 GetTextureFlags(s32 iTextureID) override { return Kelto_Texture_Management::GetTextureFlags(iTextureID); }
    void SetTextureFlags(s32 iTextureID, u32 uFlags) override
    {
        Kelto_Texture_Management::SetTextureFlags(iTextureID, uFlags);
    }
    s32 GetTextureIndex(u32 uHash) override { return Kelto_Texture_Management::GetTextureIndex(uHash); }
    void SetStreamingFileName(const char* szName) override { Kelto_Texture_Streaming_System::SetStreamingFileName(szName); }
    void SetWorldTextureCount(u32 uCount) override { Kelto_Texture_Streaming_System::SetEntryCount(uCount); }
    bool SetStreamingEntry(u32 uIndex, u32 uHash, u32 uPlatformWord, u32 uSize, u32 uPlatformWord2) override
    {
        // The index is compared with the entry count before GetEntry is called; a false result
        // tells the reader that the entry was not stored.
        Kelto_Streaming_Texture* pxEntry =
            uIndex < Kelto_Texture_Streaming_System::GetEntryCount() ? Kelto_Texture_Streaming_System::GetEntry(uIndex)
                                                                     : nullptr;
        if (!pxEntry)
            return false;
        pxEntry->Initialise(uHash, uPlatformWord, uSize, uPlatformWord2);
        return true;
    }
    void AddTile(const Kelto_TiledTexture& rxTile) override { Kelto_TiledTextureManagement::AddTile(rxTile); }
};

// The particle templates' texture look-up.
class PFXTextures : public Kelto_PFX_TextureManager
{
public:
    s32 FindTextureByName(const char* szName) override { return Kelto_TextureManager::FindTextureByName(szName); }
};

// Returns the same object each time, which the comparison in Shutdown depends on.
Kelto_PFX_TextureManager* PFXTarget()
{
    static PFXTextures s_xTextures;
    return &s_xTextures;
}

Kelto_Chunk_TextureTarget* ChunkTarget()
{
    static TextureChunkTarget s_xChunkTarget;
    return &s_xChunkTarget;
}
} // namespace

void Kelto_Texture_Management::InstallChunkTarget()
{
    Kelto_Chunk_TextureTarget::Install(ChunkTarget());
    Kelto_PFX_TextureManager::Install(PFXTarget());
}
