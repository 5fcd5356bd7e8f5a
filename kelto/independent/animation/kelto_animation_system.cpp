/*
 * Holds the state that animation instances share and manages its lifetime. Hierarchy chunk readers
 * deliver loaded skins and animations through a receiver, which files them in hashed sets and
 * enters newly added animations in the tag library that answers queries through a cache. Bone maps
 * between differing skeletons are built on first request and kept until a reset or shutdown.
 * Initialise must run before chunks are read or tag queries made, because it installs the receiver
 * and the cache's finder. Reset drops what belongs to a level, while Shutdown also empties the
 * library and removes the console variables.
 */
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include "kelto/independent/chunksystem/kelto_chunk_hierarchy.h"
#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/animation/kelto_hierarchy_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
const u32 NUM_RESOURCE_BINS = 1024;
const u32 NUM_BONE_MAP_BUCKETS = 1024;
const u32 NUM_LIBRARY_BUCKETS = 1024;
const u32 DEBUG_INFO_NO_ENTITY = 999;

Kelto_HashedResourceSet<Kelto_HierarchyAnim, NUM_RESOURCE_BINS> s_xHierarchyAnimSet("AnimationSet");
Kelto_HashedResourceSet<Kelto_Hierarchy, NUM_RESOURCE_BINS> s_xSkinSet("SkinSet");

// Maps are filed under the sum of the two hashes, as peers and tools count them, but two
// different pairs can sum alike: each map keeps its own pair and a bucket key holds a chain.
struct BoneMapEntry
{
    u32 m_uSkinHash;
    u32 m_uAnimHash;
    // One entry per skin bone: the index of the animation track that drives it, or -1 when the
    // animation has no track for that bone.
    Kelto_Animation_System::BoneMap m_xMap;
    BoneMapEntry* m_pxNext;
};
// Made on first use. The table stores raw pointers to the chain heads, so the entries themselves
// are deleted by ReleaseSharedCaches and not by clearing the table.
Kelto_Collection_HashTable<u32, BoneMapEntry*>& BoneMaps()
{
    static Kelto_Collection_HashTable<u32, BoneMapEntry*> s_xBoneMaps(NUM_BONE_MAP_BUCKETS);
    return s_xBoneMaps;
}

// Hands out raw blocks of one record's size. No constructor runs on them, so
// AllocateSoundMarkerInstance fills in the fields itself.
Kelto_MemPool& SoundMarkerPool()
{
    static Kelto_MemPool s_xSoundMarkerPool(32, sizeof(Kelto_Animation_SoundMarkerInstance), __FILE__, __LINE__);
    return s_xSoundMarkerPool;
}

// The animation set above outlives the library at exit (it is made first), and the
// animations it deletes then unregister themselves: they must find the library gone, not freed.
bool s_bHierarchyAnimLibraryGone = false;
// The destructor body runs before the member is destroyed, so the flag is already up while the
// library is being torn down, and stays up afterwards.
struct HierarchyAnimLibraryHolder
{
    Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim> m_xLibrary{NUM_LIBRARY_BUCKETS};
    ~HierarchyAnimLibraryHolder() { s_bHierarchyAnimLibraryGone = true; }
};

Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim>& HierarchyAnimLibrary()
{
    static HierarchyAnimLibraryHolder s_xHolder;
    return s_xHolder.m_xLibrary;
}

// The console is given the addresses of these fields, so they need static lifetime and must stay
// put while the variables are registered.
Kelto_Animation_DebugVariables s_xDebug;
u32 s_uMaxSoundMarkerInstances = Kelto_Animation_System::NO_SOUND_MARKER_LIMIT;

// Shared by Reset and Shutdown. Pointers handed out earlier by GetBoneMap or FindAnimationByQuery
// are dead after this and must be asked for again.
void ReleaseSharedCaches()
{
    // Cached query answers point at the animations of the level that is going.
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    Kelto_Collection_HashTable<u32, BoneMapEntry*>& xMaps = BoneMaps();
    for (u32 uBucket = 0; uBucket < xMaps.GetBucketCount(); ++uBucket)
    {
        for (auto* pxNode = xMaps.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
        {
            BoneMapEntry* pxEntry = pxNode->m_xPair.m_tValue;
            while (pxEntry)
            {
                // The link is read before the delete, since it lives inside the entry being freed.
                BoneMapEntry* pxNext = pxEntry->m_pxNext;
                delete pxEntry;
                pxEntry = pxNext;
            }
        }
    }
    // Until this call the table's nodes still hold the addresses of deleted entries, so nothing
    // may look up a map between the loop and here.
    xMaps.Clear();
}

// The query cache's finder: runs a tag query on the library and copies the typed pointers into the
// cache's untyped list. Room for the full answer is reserved before the first PushBack, so a
// failed reservation leaves no partial list behind.
bool FindAnimationsForCache(const Kelto_MetaTag_Query& xQuery, Kelto_Collection_Vector<void*>& rxOut, void*)
{
    Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim>::ResourceList xFound;
    if (!HierarchyAnimLibrary().FindResource(xQuery, xFound) || !rxOut.Reserve(xFound.GetSize()))
        return false;
    for (u32 u = 0; u < xFound.GetSize(); ++u)
        rxOut.PushBack(xFound[u]);
    return true;
}

// The animation system's side of the hierarchy chunk readers.
class AnimationSystemReceiver : public Kelto_Chunk_Hierarchy_Receiver
{
public:
    Kelto_Hierarchy* FindSkin(u32 uHash) override { return Kelto_Animation_System::FindSkin(uHash); }
    // Takes ownership: a skin the set refuses is deleted here, so the reader must not use its
    // pointer afterwards without looking the skin up again.
    void AddSkin(Kelto_Hierarchy* pxSkin) override
    {
        if (!s_xSkinSet.AddResource(pxSkin->GetHashID(), pxSkin, true))
            delete pxSkin;
    }
    Kelto_Hierarchy* CreateHierarchy() override { return Kelto_Project_Hierarchy::Create(); }
    Kelto_HierarchyAnim* FindHierarchyAnim(u32 uHash) override { return Kelto_Animation_System::FindHierarchyAnim(uHash); }
    // Takes ownership as AddSkin does. Whether the hash was present has to be asked before
    // AddResource, because afterwards a lookup would find an entry in either case.
    void AddHierarchyAnim(Kelto_HierarchyAnim* pxAnim) override
    {
        const u32 uHash = pxAnim->GetHashID();
        // One already in the set takes this bank too and the new copy goes: it is filed once.
        const bool bNew = s_xHierarchyAnimSet.GetResource(uHash) == nullptr;
        if (!s_xHierarchyAnimSet.AddResource(uHash, pxAnim, true))
        {
            // The destructor unregisters the animation, but that removal matches the object as
            // well as the hash, so the copy already filed under this hash keeps its library entry.
            delete pxAnim;
            return;
        }
        if (bNew)
            HierarchyAnimLibrary().Register(uHash, pxAnim);
    }
};
// Static because the chunk reader keeps its address from Initialise until Shutdown.
AnimationSystemReceiver s_xReceiver;
} // namespace

// Each console registration is guarded by an existence check, so a repeated call does not add a
// variable twice.
void Kelto_Animation_System::Initialise()
{
    Kelto_Hierarchy_System::Initialise();
    Kelto_Chunk_Hierarchy::SetReceiver(&s_xReceiver);
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().SetFinder(&FindAnimationsForCache, nullptr);

    if (!Kelto_CommandConsole::VarExists(u"Animation.RenderAllMarkerPoints"))
        Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderAllMarkerPoints", &s_xDebug.bRenderAllMarkerPoints);
    if (!Kelto_CommandConsole::VarExists(u"Animation.RenderMarkerPoint"))
    {
        s_xDebug.awcRenderMarkerPoint[0] = 0;
        // The capacity is passed in characters, not bytes: the array's size divided by one
        // element's size gives 257.
        Kelto_CommandConsole::AddVar_String(u"Animation.RenderMarkerPoint", s_xDebug.awcRenderMarkerPoint,
                                            static_cast<int>(sizeof(s_xDebug.awcRenderMarkerPoint) /
                                                             sizeof(s_xDebug.awcRenderMarkerPoint[0])));
    }
    // One name stands for the whole group of seven. A variable added to this block also has to be
    // removed in the matching block of Shutdown.
    if (!Kelto_CommandConsole::VarExists(u"Animation.RenderDebugInfoGuid"))
    {
        Kelto_CommandConsole::AddVar_UInt(u"Animation.RenderDebugInfoGuid", &s_xDebug.uDebugInfoGuid, 0, 2147483647u);
        Kelto_CommandConsole::AddVar_Int(u"Animation.RenderDebugInfoMarkerIndex", &s_xDebug.iDebugInfoMarkerIndex, -1,
                                         2147483647);
        Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderBoundingSpheres", &s_xDebug.bRenderBoundingSpheres);
        Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderAllBoundingSpheres", &s_xDebug.bRenderAllBoundingSpheres);
        Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderFullDebugInfo", &s_xDebug.bRenderFullDebugInfo);
        Kelto_CommandConsole::AddVar_Bool(u"Animation.RenderAnimControllerDebugInfo",
                                          &s_xDebug.bRenderAnimControllerDebugInfo);
        // The same 0 to 10 range that SetDebugInfoScreenOffset enforces for callers in code.
        Kelto_CommandConsole::AddVar_Float(u"Animation.RenderDebugInfoScreenOffset", &s_xDebug.fDebugInfoScreenOffset,
                                           0.0f, 10.0f);
    }
    Kelto_Primitive_Render::RegisterDebugFlag("AnimationDebug", true);
}

void Kelto_Animation_System::Shutdown()
{
    // A level reset keeps the entries of the banks that stay loaded (each animation leaves as it
    // is deleted); only a shutdown empties the library whole.
    HierarchyAnimLibrary().Clear();
    ReleaseSharedCaches();
    Kelto_Hierarchy_System::Shutdown();
    if (Kelto_CommandConsole::VarExists(u"Animation.RenderAllMarkerPoints"))
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderAllMarkerPoints", false);
    if (Kelto_CommandConsole::VarExists(u"Animation.RenderMarkerPoint"))
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderMarkerPoint", false);
    // All seven go together, as they came: a start after a shutdown registers them again.
    if (Kelto_CommandConsole::VarExists(u"Animation.RenderDebugInfoGuid"))
    {
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderDebugInfoGuid", false);
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderDebugInfoMarkerIndex", false);
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderBoundingSpheres", false);
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderAllBoundingSpheres", false);
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderFullDebugInfo", false);
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderAnimControllerDebugInfo", false);
        Kelto_CommandConsole::RemoveVar(u"Animation.RenderDebugInfoScreenOffset", false);
    }
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().SetFinder(nullptr, nullptr);
    // The receiver is withdrawn only if it is still this one; another installed in the meantime is
    // left in place.
    if (Kelto_Chunk_Hierarchy::GetReceiver() == &s_xReceiver)
        Kelto_Chunk_Hierarchy::SetReceiver(nullptr);
}

// Prepares for the next level. The finder, the receiver and the console variables stay installed,
// so no new Initialise is needed.
void Kelto_Animation_System::Reset()
{
    ReleaseSharedCaches();
    Kelto_Hierarchy_System::Reset();
    // Records still held by animations become invalid here, so they must be dropped and not freed
    // afterwards.
    SoundMarkerPool().Reset();
}

Kelto_Hierarchy* Kelto_Animation_System::FindSkin(u32 uHashID)
{
    return s_xSkinSet.GetResource(uHashID);
}

Kelto_HierarchyAnim* Kelto_Animation_System::FindHierarchyAnim(u32 uHashID)
{
    return s_xHierarchyAnimSet.GetResource(uHashID);
}

// The lookup sets the output to null when nothing is found, and the new skin is assigned to it
// only once the set has accepted it. A failure therefore never exposes a deleted skin. Identity is
// the name's hash: two names that hash alike would share one skin.
bool Kelto_Animation_System::GetOrCreateSkin(const char* szName, Kelto_Hierarchy*& rpxSkin)
{
    const u32 uHash = Kelto_GetHashID(szName);
    rpxSkin = FindSkin(uHash);
    if (rpxSkin)
        return false;
    Kelto_Hierarchy* pxSkin = Kelto_Project_Hierarchy::Create();
    if (!pxSkin)
        return false;
    pxSkin->SetName(szName);
    if (!s_xSkinSet.AddResource(uHash, pxSkin, true))
    {
        delete pxSkin;
        return false;
    }
    rpxSkin = pxSkin;
    return true;
}

// Follows the same steps as GetOrCreateSkin, with the output left null on failure.
bool Kelto_Animation_System::GetOrCreateHierarchyAnim(const char* szName, Kelto_HierarchyAnim*& rpxAnim)
{
    const u32 uHash = Kelto_GetHashID(szName);
    rpxAnim = FindHierarchyAnim(uHash);
    if (rpxAnim)
        return false;
    Kelto_HierarchyAnim* pxAnim = KELTO_NEW Kelto_HierarchyAnim();
    if (!pxAnim)
        return false;
    pxAnim->SetName(szName);
    if (!s_xHierarchyAnimSet.AddResource(uHash, pxAnim, true))
    {
        delete pxAnim;
        return false;
    }
    rpxAnim = pxAnim;
    return true;
}

// Finds or builds the map that says which animation track drives each skin bone. Null also comes
// back for a null argument or when memory runs out. The returned map belongs to the shared table
// and lasts until ReleaseSharedCaches runs.
const Kelto_Animation_System::BoneMap* Kelto_Animation_System::GetBoneMap(const Kelto_Hierarchy* pxSkin,
                                                                          const Kelto_HierarchyAnim* pxAnim)
{
    if (!pxSkin || !pxAnim)
        return nullptr;
    // A skeleton hash of 0 on either side counts as a match, so no map is made for it.
    if (pxAnim->m_uSkeletonHash == pxSkin->m_uSkeletonHash || pxAnim->m_uSkeletonHash == 0 ||
        pxSkin->m_uSkeletonHash == 0)
        return nullptr;
    const u32 uSkinHash = pxSkin->GetHashID();
    const u32 uAnimHash = pxAnim->GetHashID();
    // Unsigned addition wraps on overflow, which does no harm to a key. Pairs (3, 5) and (4, 4)
    // both give 8, so the loop below compares both hashes before accepting an entry.
    const u32 uKey = uSkinHash + uAnimHash;
    Kelto_Collection_HashTable<u32, BoneMapEntry*>& xMaps = BoneMaps();
    BoneMapEntry** ppxHead = xMaps.Find(uKey);
    for (BoneMapEntry* pxEntry = ppxHead ? *ppxHead : nullptr; pxEntry; pxEntry = pxEntry->m_pxNext)
        if (pxEntry->m_uSkinHash == uSkinHash && pxEntry->m_uAnimHash == uAnimHash)
            return &pxEntry->m_xMap;

    BoneMapEntry* pxEntry = KELTO_NEW BoneMapEntry{uSkinHash, uAnimHash, BoneMap(), nullptr};
    const s32 iBones = pxSkin->GetNumberOfBones();
    // At least one slot is requested even for a skin without bones. Deleting a null entry is
    // harmless, so both failures share one exit.
    if (!pxEntry || !pxEntry->m_xMap.Reserve(iBones > 0 ? static_cast<u32>(iBones) : 1u))
    {
        delete pxEntry;
        return nullptr;
    }
    // Matches bones by hash. With skin bones A, B, C and tracks C, A the map becomes 1, -1, 0. The
    // nested search costs bones times tracks, but is paid once per pair while the map is kept.
    for (s32 i = 0; i < iBones; ++i)
    {
        s32 iTrack = -1;
        // A skin may list fewer hashes than it has bones; the remainder get -1, so the map still
        // has one entry per bone.
        if (static_cast<std::size_t>(i) < pxSkin->m_auBoneHashes.size())
        {
            const u32 uBoneID = pxSkin->m_auBoneHashes[static_cast<std::size_t>(i)];
            for (std::size_t t = 0; t < pxAnim->m_auBoneHashes.size(); ++t)
            {
                if (pxAnim->m_auBoneHashes[t] == uBoneID)
                {
                    iTrack = static_cast<s32>(t);
                    break;
                }
            }
        }
        pxEntry->m_xMap.PushBack(iTrack);
    }
    if (ppxHead)
    {
        // Find returned the address of the stored head, so the new entry goes in front of the
        // chain without a second insertion under the same key.
        pxEntry->m_pxNext = *ppxHead;
        *ppxHead = pxEntry;
    }
    else if (!xMaps.Insert(uKey, pxEntry))
    {
        delete pxEntry;
        return nullptr;
    }
    return &pxEntry->m_xMap;
}

// Counts maps and not keys: pairs (3, 5) and (4, 4) share key 8 but count as 2.
u32 Kelto_Animation_System::GetNumBoneMaps()
{
    u32 uCount = 0;
    Kelto_Collection_HashTable<u32, BoneMapEntry*>& xMaps = BoneMaps();
    for (u32 uBucket = 0; uBucket < xMaps.GetBucketCount(); ++uBucket)
        for (auto* pxNode = xMaps.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            for (BoneMapEntry* pxEntry = pxNode->m_xPair.m_tValue; pxEntry; pxEntry = pxEntry->m_pxNext)
                ++uCount;
    return uCount;
}

void Kelto_Animation_System::UnregisterHierarchyAnim(const Kelto_HierarchyAnim& xAnim)
{
    // The flag is tested before HierarchyAnimLibrary is called, since at exit that function would
    // return a destroyed object.
    if (s_bHierarchyAnimLibraryGone || xAnim.GetHashID() == 0)
        return;
    // A cached answer may hold the animation that is going.
    if (HierarchyAnimLibrary().Unregister(xAnim.GetHashID(), &xAnim))
        Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
}

Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim>& Kelto_Animation_System::GetHierarchyAnimLibrary()
{
    return HierarchyAnimLibrary();
}

// The entries are untyped pointers to Kelto_HierarchyAnim. Do not keep the list: a reset, a
// shutdown or the removal of a registered animation clears the cache.
const Kelto_Collection_Vector<void*>* Kelto_Animation_System::FindAnimationByQuery(const Kelto_MetaTag_Query& xQuery)
{
    return Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().GetResults(xQuery, 0);
}

// Gives out a record in its "nothing playing" state, or null at the limit or when the pool fails.
// With a limit of 2, a third request while two are out returns null; a limit of 0 refuses every
// request.
Kelto_Animation_SoundMarkerInstance* Kelto_Animation_System::AllocateSoundMarkerInstance()
{
    if (s_uMaxSoundMarkerInstances != NO_SOUND_MARKER_LIMIT &&
        SoundMarkerPool().GetNumAllocated() >= s_uMaxSoundMarkerInstances)
        return nullptr;
    void* pMemory = SoundMarkerPool().Allocate();
    if (!pMemory)
        return nullptr;
    Kelto_Animation_SoundMarkerInstance* pxInstance = static_cast<Kelto_Animation_SoundMarkerInstance*>(pMemory);
    pxInstance->m_iSoundHandle = -1;
    pxInstance->m_iSoundMarkerID = -1;
    pxInstance->m_pxSound = nullptr;
    pxInstance->m_uAnimationHash = 0;
    pxInstance->m_uNodeHash = 0;
    pxInstance->m_uEventHash = 0;
    pxInstance->m_bPlayingThisFrame = 0;
    pxInstance->m_bDialogueLine = 0;
    pxInstance->m_uMarkerFlags = 0;
    pxInstance->m_pxNext = nullptr;
    return pxInstance;
}

// Returns the memory without touching the sound, so a sound that should end has to be stopped
// first.
void Kelto_Animation_System::FreeSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance)
{
    if (pxInstance)
        SoundMarkerPool().Deallocate(pxInstance);
}

// Stops the sound but keeps the record allocated. Without an audio service there is nothing to
// stop, so the handle is simply forgotten. Dialogue lines and sound events have separate stop
// calls, and the record's flag picks the one that fits its handle.
void Kelto_Animation_System::StopSoundMarkerInstance(Kelto_Animation_SoundMarkerInstance* pxInstance)
{
    if (!pxInstance)
        return;
    Kelto_Animation_AudioService* pxAudio = Kelto_Animation_Services::GetAudio();
    if (!pxAudio || pxInstance->m_iSoundHandle == -1)
    {
        pxInstance->m_iSoundHandle = -1;
        return;
    }
    if (pxInstance->m_bDialogueLine)
        pxAudio->StopLine(pxInstance->m_iSoundHandle);
    else
        pxAudio->StopEvent(pxInstance->m_iSoundHandle, -1.0f, true);
}

Kelto_Animation_DebugVariables& Kelto_Animation_System::GetDebugVariables() { return s_xDebug; }

// Lowering the limit frees nothing; it takes effect at the next allocation.
void Kelto_Animation_System::SetMaxSoundMarkerInstances(u32 uMax) { s_uMaxSoundMarkerInstances = uMax; }

u32 Kelto_Animation_System::GetNumSoundMarkerInstances()
{
    return SoundMarkerPool().GetNumAllocated();
}

// The smoothed offset restarts from zero so that the new choice does not inherit the previous
// one's value.
void Kelto_Animation_System::SetDebugInfoGuid(u32 uGuid)
{
    s_xDebug.uDebugInfoGuid = uGuid;
    s_xDebug.fSmoothedScreenOffset = 0.0f;
}

u32 Kelto_Animation_System::GetDebugInfoGuid()
{
    return s_xDebug.uDebugInfoGuid;
}

void Kelto_Animation_System::SetDebugInfoScreenOffset(f32 fOffset)
{
    // For example, -3 is stored as 0 and 12 as 10.
    s_xDebug.fDebugInfoScreenOffset = fOffset < 0.0f ? 0.0f : (fOffset > 10.0f ? 10.0f : fOffset);
}

f32 Kelto_Animation_System::GetDebugInfoScreenOffset()
{
    return s_xDebug.fDebugInfoScreenOffset;
}

f32 Kelto_Animation_System::GetSmoothedScreenOffset()
{
    return s_xDebug.fSmoothedScreenOffset;
}

void Kelto_Animation_System::SetFullDebugInfo(bool bFull)
{
    s_xDebug.bRenderFullDebugInfo = bFull;
}

bool Kelto_Animation_System::GetFullDebugInfo()
{
    return s_xDebug.bRenderFullDebugInfo;
}

s32 Kelto_Animation_System::GetDebugInfoMarkerIndex()
{
    return s_xDebug.iDebugInfoMarkerIndex;
}
