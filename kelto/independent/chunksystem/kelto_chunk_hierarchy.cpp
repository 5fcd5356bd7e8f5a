/*
 * Turns skin, detail-level skin, marker point, section box, animation, query cache and sound
 * chunks into engine objects. Registrars bind the chunk IDs to small adapters, which call the
 * Process methods; these read a body through a stream and compare stored counts with the bytes
 * left before making room for records. Finished objects go to the one installed receiver, which
 * also finds earlier ones by name hash. A skin must therefore be loaded before its detail levels,
 * markers, section boxes and sounds, and an animation before its sounds. With no receiver
 * installed, chunk data is mostly read, checked and dropped.
 */
#include "kelto/independent/chunksystem/kelto_chunk_hierarchy.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"

// Reports whose expression text is the condition the data broke, as written in the checks of
// the tools that write these chunks.
#define HIERARCHY_REPORT(szExpression, szMessage)                                                  \
    do                                                                                             \
    {                                                                                              \
        static unsigned int s_uIgnore = 0;                                                       \
        if (s_uIgnore != g_uAssertGeneration &&                                                  \
            Kelto_Assert_Report(__FILE__, __LINE__, szExpression, szMessage, &s_uIgnore))         \
            Kelto_Debug_Break();                                                                   \
    } while (0)

// Each expansion has its own static, so ignoring one report leaves the others active. The && chain
// evaluates the message arguments only once the location call has returned true, so they must not
// carry side effects that the reading relies on.
#define HIERARCHY_REPORTF(szExpression, ...)                                                       \
    do                                                                                             \
    {                                                                                              \
        static unsigned int s_uIgnore = 0;                                                       \
        if (s_uIgnore != g_uAssertGeneration &&                                                  \
            Kelto_Assert_SetLocation(__FILE__, __LINE__, szExpression, &s_uIgnore) &&             \
            Kelto_Assert_ReportFormatted(__VA_ARGS__))                                             \
            Kelto_Debug_Break();                                                                   \
    } while (0)

namespace
{

// Shared by the readers below and not owned here: nothing in this code deletes it, so it has to
// stay alive until SetReceiver replaces it. Null is a valid state.
Kelto_Chunk_Hierarchy_Receiver* s_pxReceiver = nullptr;

// Used only to step over vertex records, in both kinds of skin chunk: 1,000 vertices move the
// stream on by 72,000 bytes.
const u32 SKIN_VERTEX_BYTES = 72;
const u32 SKIN_NAME_BUFFER = 100;
const u32 BONE_NAME_BUFFER = 200;
const u32 FILE_STRING_BUFFER = 512;
const u32 SOUND_NAME_BUFFER = 256;
const u32 ANIM_NAME_BUFFER = 256;
// A chunk string takes at least one word.
const u32 MIN_STRING_BYTES = 4;

// Words 2 and 3 of the header buffer hold the version and the flags; words 4 and 5 are counts
// whose meaning depends on the chunk kind.
u32 Version(const u32* puHeader)
{
    return puHeader[2];
}
u32 Flags(const u32* puHeader)
{
    return puHeader[3];
}
// Copies the bits instead of converting the value, so a stored 0xFFFFFFFF comes back as -1 and the
// callers' tests for negative counts can catch it. The buffer must reach past uWord, which is 5
// for skins.
s32 HeaderS32(const u32* puHeader, u32 uWord)
{
    s32 i = 0;
    std::memcpy(&i, &puHeader[uWord], 4);
    return i;
}

// Whether uCount records of uBytes each fit in what is left of the chunk.
bool Fits(const Kelto_Chunk_Stream& xStream, u64 uCount, u64 uBytes)
{
    // The product is taken in 64 bits because a 32-bit one could wrap and pass: 0x10000001 records
    // of 16 bytes would come to 16, where the true size is 4,294,967,312.
    return uCount * uBytes <= xStream.GetBytesLeft();
}

// A bounded view that was asked for more than its chunk held.
bool Overran(const Kelto_Chunk_Stream& xStream)
{
    // The pointer cast gives null for another kind of stream, and the answer is then false. For
    // such streams the Fits tests are the only length checks made here.
    const Kelto_Chunk_Body_Stream* pxBody = dynamic_cast<const Kelto_Chunk_Body_Stream*>(&xStream);
    return pxBody && pxBody->HasOverrun();
}

// Copies raw file bytes straight over the elements, so T must have exactly the layout of the
// stored record. The room is made before the read, which is why callers test the count against the
// chunk first. A count of zero empties the vector and leaves the stream alone.
template <class T>
void ReadArray(Kelto_Chunk_Stream& xStream, std::vector<T>& raxOut, size_t uCount)
{
    raxOut.resize(uCount);
    if (uCount)
        xStream.Read((u32)(uCount * sizeof(T)), raxOut.data());
}

// The caller owns the returned mesh. Both callers give it to the skin at once, before the next
// overrun test, so a chunk that fails later does not leave it without a holder.
Kelto_CollisionMesh* ReadCollisionMesh(Kelto_Chunk_Stream& xStream, bool bRemapMaterials)
{
    Kelto_CollisionMesh* pxMesh = new Kelto_CollisionMesh();
    pxMesh->ReadFromChunkStream(xStream, bRemapMaterials, nullptr);
    return pxMesh;
}

// The body after the name and the bone check, into a skin that has no skeleton yet.
bool ReadSkinSkeleton(const u32* puHeader, Kelto_Chunk_Stream& xStream, Kelto_Hierarchy& rxSkin, bool bRemapMaterials)
{
    const u32 uVersion = Version(puHeader);
    const u32 uFlags = Flags(puHeader);
    const u32 uVertices = puHeader[4];
    const s32 iBones = HeaderS32(puHeader, 5);
    const char* szName = rxSkin.GetName().GetString();
    // The bone count must already lie between 0 and the model limit, which ReadSkin sees to; the
    // unsigned copy below and the array sizes depend on it. A false return from here on leaves the
    // skin partly filled.
    if (!rxSkin.Initialise(uVertices, iBones))
        return false;
    Kelto_Hierarchy_Skeleton& xSkeleton = rxSkin.GetSkeleton();
    const u32 uBones = (u32)iBones;

    if (uVertices != 0 && !(uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_NO_VERTICES))
    {
        // This platform keeps no vertex data: the tools records are stepped over.
        if (!Fits(xStream, uVertices, SKIN_VERTEX_BYTES))
        {
            KELTO_ASSERTF(false, "Skin %s has %u vertices but its chunk holds only %u bytes more", szName, uVertices,
                          xStream.GetBytesLeft());
            return false;
        }
        // The 32-bit product cannot wrap, since Fits has just shown the 64-bit one to be no larger
        // than the bytes left.
        xStream.SkipBytes(uVertices * SKIN_VERTEX_BYTES);
    }

    // One test covers the two arrays that follow: a 4-byte parent index and a rest pose for each
    // bone.
    if (!Fits(xStream, uBones, 4 + sizeof(Kelto_Hierarchy_RestPose)))
    {
        KELTO_ASSERTF(false, "Skin %s has %d bones but its chunk holds only %u bytes more", szName, iBones,
                      xStream.GetBytesLeft());
        return false;
    }
    // The file holds all parents first and then all poses, not pairs, so these two reads cannot be
    // swapped or merged.
    ReadArray(xStream, xSkeleton.m_aiParentBones, uBones);
    ReadArray(xStream, xSkeleton.m_axRestPose, uBones);
    for (u32 u = 0; u < uBones; ++u)
    {
        // Only the upper end is tested. With 3 bones, parents 0 to 2 and negative values pass,
        // while 3 refuses the skin.
        if (xSkeleton.m_aiParentBones[u] >= iBones)
        {
            KELTO_ASSERTF(false, "Skin %s: bone %u names parent %d outside its %d bones", szName, u,
                          xSkeleton.m_aiParentBones[u], iBones);
            return false;
        }
    }

    // The byte's value is not used, but it must be consumed or the fields after it would be read
    // one byte early.
    if (uVersion >= 10)
    {
        u8 ucUnused = 0;
        xStream >> ucUnused;
    }
    // Filled for every skin, even one without the flag, so the array has one entry per bone and
    // null stands for a bone with no mesh.
    xSkeleton.m_apxBoneCollisionMeshes.assign(uBones, nullptr);
    if (uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_BONE_COLLISION_MESHES)
    {
        // A lower bound of 8 bytes per bone: the shortest name and the word that says whether a
        // mesh follows. The meshes themselves have no size known beforehand, so the overrun test
        // in the loop covers the rest.
        if (!Fits(xStream, uBones, MIN_STRING_BYTES + 4))
        {
            KELTO_ASSERTF(false, "Skin %s: the bone collision meshes of %d bones do not fit its chunk", szName, iBones);
            return false;
        }
        for (u32 u = 0; u < uBones; ++u)
        {
            char acBoneName[BONE_NAME_BUFFER];
            xStream.ReadString(acBoneName, sizeof(acBoneName));
            if (uVersion >= 10)
            {
                u8 ucUnused = 0;
                xStream >> ucUnused;
            }
            s32 iHasMesh = 0;
            xStream >> iHasMesh;
            if (iHasMesh != 0)
                xSkeleton.m_apxBoneCollisionMeshes[u] = ReadCollisionMesh(xStream, bRemapMaterials);
            // Tested after each bone, so a chunk that has run out stops here instead of making
            // meshes for the remaining bones out of missing data.
            if (Overran(xStream))
                return false;
        }
    }

    // Called once the parents have passed their range test and the rest poses are in place; it
    // must not move above either step.
    rxSkin.SetupBoneRestPoseTransforms();

    // The optional blocks from here on follow one pattern: the version says whether the format
    // knows the block, the flag whether this skin has it. An older chunk with the bit set has no
    // such bytes, so testing the flag alone would shift each later field.
    if (uVersion >= 5 && (uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_BOUNDING_BOX))
    {
        Kelto_Bounding_Box xBox;
        xStream >> xBox;
        rxSkin.SetCollisionBox(xBox);
    }
    if (uVersion >= 6 && (uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_COLLISION_MESH))
    {
        // Consumed only to bring the stream to the start of the mesh.
        s32 iUnused = 0;
        xStream >> iUnused;
        rxSkin.SetCollisionMesh(ReadCollisionMesh(xStream, bRemapMaterials));
    }
    if (uVersion >= 7)
    {
        if (!Fits(xStream, uBones, 4))
        {
            KELTO_ASSERTF(false, "Skin %s: the bone index table does not fit its chunk", szName);
            return false;
        }
        ReadArray(xStream, xSkeleton.m_aiBoneIndexTable, uBones);
    }
    // These two obsolete blocks are stepped over so that the fields behind them line up. The
    // products stay small because ReadSkin has already limited the bone count: 128 bones give
    // 3,584 bytes here.
    if (uVersion >= 8 && (uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_OBSOLETE_28))
        xStream.SkipBytes(uBones * 28);
    if (uVersion >= 9 && (uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_OBSOLETE_4))
        xStream.SkipBytes(uBones * 4);
    if (uVersion >= 11)
        xStream >> rxSkin.m_uFlagWord;
    // The hash is read before the size test, so that the test compares the per-bone array with
    // only the bytes that really remain for it.
    if (uVersion >= 12 && (uFlags & Kelto_Chunk_Hierarchy_Skin::FLAG_BONE_HASHES))
    {
        xStream >> rxSkin.m_uSkeletonHash;
        if (!Fits(xStream, uBones, 4))
        {
            KELTO_ASSERTF(false, "Skin %s: the bone hashes do not fit its chunk", szName);
            return false;
        }
        ReadArray(xStream, rxSkin.m_auBoneHashes, uBones);
    }
    if (uVersion >= 13)
        xStream >> rxSkin.m_fCullDistance;
    if (uVersion >= 14)
    {
        u32 uEntries = 0;
        xStream >> uEntries;
        if (!Fits(xStream, uEntries, 8))
        {
            KELTO_ASSERTF(false, "Skin %s has %u bone LOD entries but its chunk holds only %u bytes more", szName,
                          uEntries, xStream.GetBytesLeft());
            return false;
        }
        // Entries beyond the skin's fixed number of levels are still read, so the stream ends in
        // the right place, but are not stored. With fewer entries, the remaining levels keep the
        // values the skin already had.
        for (u32 u = 0; u < uEntries; ++u)
        {
            Kelto_Hierarchy_BoneLOD xEntry;
            xStream >> xEntry.m_fDistance >> xEntry.m_iHighestBone;
            if (u < KELTO_NUM_BONE_LOD_LEVELS)
                rxSkin.m_axBoneLODs[u] = xEntry;
        }
    }
    // Catches the single fields above that had no size test of their own, such as the box, the
    // flag word and the cull distance.
    if (Overran(xStream))
    {
        KELTO_ASSERTF(false, "Skin %s ends before its chunk's data does", szName);
        return false;
    }
    return true;
}

// The skin chunk's body. ppxKept receives the skin that was kept (the pre-allocated one or
// the one the receiver took), null when none was.
bool ReadSkin(const u32* puHeader, Kelto_Chunk_Stream& xStream, Kelto_Hierarchy* pxPreAllocatedSkin,
              bool bRemapMaterials, Kelto_Hierarchy** ppxKept)
{
    *ppxKept = nullptr;
    // Neither of the two version tests stops the load. After the report, the body is read with the
    // field rules this reader knows.
    const u32 uVersion = Version(puHeader);
    if (uVersion > KELTO_CHUNK_HIERARCHY_SKIN_VERSION)
        HIERARCHY_REPORT("Version<=KELTO_CHUNK_HIERARCHY_SKIN_VERSION", "Unknown chunk version");
    if (uVersion < 4)
        HIERARCHY_REPORT("Version >= 4", "Skin chunk version is older than any this reader knows");

    char acName[SKIN_NAME_BUFFER];
    xStream.ReadString(acName, sizeof(acName));
    const s32 iBones = HeaderS32(puHeader, 5);
    // A skin holds at most 128 bones: one with more (or a negative count) is refused before
    // anything is made, so nothing of it is kept.
    if (iBones > KELTO_MAX_NO_OF_BONES_PER_MODEL || iBones < 0)
    {
        HIERARCHY_REPORTF("NumberOfBones <= KELTO_MAX_NO_OF_BONES_PER_MODEL",
                          "Skin %s has %d bones. Fix this model or increase KELTO_MAX_NO_OF_BONES_PER_MODEL for "
                          "your project. The skin is not loaded.",
                          acName, iBones);
        return false;
    }

    // With a skin supplied by the caller, the receiver is not asked: no search for a duplicate
    // name and no handover. On failure the caller still owns the skin, which may then hold the new
    // name and part of the data, and ppxKept stays null.
    if (pxPreAllocatedSkin)
    {
        // The name has to be set before the body is read, because ReadSkinSkeleton takes the name
        // for its reports from the skin itself.
        pxPreAllocatedSkin->SetName(acName);
        if (!ReadSkinSkeleton(puHeader, xStream, *pxPreAllocatedSkin, bRemapMaterials))
            return false;
        *ppxKept = pxPreAllocatedSkin;
        return true;
    }

    Kelto_Chunk_Hierarchy_Receiver* pxReceiver = s_pxReceiver;
    // The first skin of a name wins; a later one is skipped without a word.
    if (pxReceiver && pxReceiver->FindSkin(Kelto_GetHashID(acName)))
        return false;
    // The unique_ptr keeps ownership until the receiver takes the skin, so each early return below
    // also deletes what was built.
    std::unique_ptr<Kelto_Hierarchy> pxSkin(pxReceiver ? pxReceiver->CreateHierarchy() : new Kelto_Hierarchy());
    if (!pxSkin)
        return false;
    pxSkin->SetName(acName);
    if (!ReadSkinSkeleton(puHeader, xStream, *pxSkin, bRemapMaterials))
        return false;
    // The address is noted before release gives the skin away. From then on ppxKept is only a view
    // of an object that the receiver was handed.
    if (pxReceiver)
    {
        *ppxKept = pxSkin.get();
        pxReceiver->AddSkin(pxSkin.release());
    }
    // Without a receiver (the animation system installs one at start-up) the skin is read,
    // checked and dropped.
    return true;
}

// The adapters from here to ReadSounds give the Process methods the two function shapes that the
// registrar accepts. Those with a file handle leave it to Process to wrap the body in a bounded
// stream; the others are handed a stream already made.
bool ReadHandleSkin(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Hierarchy_Skin::Process(puHeader, iFileHandle);
}
// Null for the supplied skin selects the path that finds the root through the receiver, and the
// null buffer means that nobody wants the root's name.
bool ReadSkinLOD(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_Hierarchy_SkinLOD::Process(puHeader, xStream, nullptr, nullptr, 0);
}
bool ReadMarkerPoints(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Hierarchy_MarkerPoints::Process(puHeader, iFileHandle);
}
bool ReadSectionBBs(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Hierarchy_SectionBBs::Process(puHeader, iFileHandle);
}
bool ReadAnim(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Hierarchy_Anim::Process(puHeader, iFileHandle);
}
bool ReadCompressedAnim(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Hierarchy_CompressedAnim::Process(puHeader, iFileHandle);
}
bool ReadQueryCache(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_MetaTaggedResource_QueryCache_HierarchyAnim::Process(puHeader, xStream);
}
bool ReadSounds(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Hierarchy_Sounds::Process(puHeader, iFileHandle);
}

// Constructed during static initialisation, so their constructors must not need anything that is
// only set up later. The receiver is not needed yet, as the readers look at it when a chunk
// arrives.
const Kelto_Chunk_ReaderRegistrar g_xSkin(KELTO_CHUNK_ID('H', 'S', 'K', 'N'), &ReadHandleSkin);
const Kelto_Chunk_ReaderRegistrar g_xSkinLOD(KELTO_CHUNK_ID('H', 'S', 'K', 'L'), &ReadSkinLOD);
const Kelto_Chunk_ReaderRegistrar g_xMarkers(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), &ReadMarkerPoints);
const Kelto_Chunk_ReaderRegistrar g_xSections(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), &ReadSectionBBs);
const Kelto_Chunk_ReaderRegistrar g_xAnim(KELTO_CHUNK_ID('H', 'A', 'N', 'M'), &ReadAnim);
const Kelto_Chunk_ReaderRegistrar g_xCompressedAnim(KELTO_CHUNK_ID('H', 'C', 'A', 'N'), &ReadCompressedAnim);
const Kelto_Chunk_ReaderRegistrar g_xQueryCache(KELTO_CHUNK_ID('Q', 'C', 'H', 'A'), &ReadQueryCache);
const Kelto_Chunk_ReaderRegistrar g_xSounds(KELTO_CHUNK_ID('H', 'S', 'N', 'D'), &ReadSounds);

// Callback for the query cache. The context must be the very receiver pointer that was passed
// along with it, since a cast back from void pointer is not checked.
void* LookUpHierarchyAnim(u32 uHash, void* pContext)
{
    return static_cast<Kelto_Chunk_Hierarchy_Receiver*>(pContext)->FindHierarchyAnim(uHash);
}

// The number of tracks comes from the animation object and not from the stream, so ReadBody fills
// in the object's header fields before this runs. A track takes 8 bytes in the short form and 16
// in the old one: 30 tracks need 240 or 480 bytes.
bool ReadTracks(const u32* puHeader, Kelto_Chunk_Stream& xStream, Kelto_HierarchyAnim& rxAnim)
{
    const u32 uTracks = (u32)rxAnim.GetBoneArraySize();
    const bool bShort = (Flags(puHeader) & Kelto_Chunk_Hierarchy_CompressedAnim::FLAG_SHORT_TRACKS) != 0;
    if (!Fits(xStream, uTracks, bShort ? 8 : 16))
    {
        KELTO_ASSERTF(false, "Animation %s has %u tracks but its chunk holds only %u bytes more",
                      rxAnim.GetName().GetString(), uTracks, xStream.GetBytesLeft());
        return false;
    }
    // Starting from zeros matters for the old form, where a track without rotation keys is left
    // exactly as set here.
    rxAnim.m_axTracks.assign(uTracks, Kelto_HierarchyAnim_TrackKeys{0, 0, 0, 0});
    for (Kelto_HierarchyAnim_TrackKeys& xTrack : rxAnim.m_axTracks)
    {
        if (bShort)
        {
            xStream >> xTrack.m_uNumberOfKeyFrames >> xTrack.m_uFirstKeyFrameIndex >> xTrack.m_uNumberOfBoneOffsets >>
                xTrack.m_uFirstBoneOffsetIndex;
            continue;
        }
        // The old form: four u32 narrowed to 16 bits.
        u32 au[4] = {};
        xStream >> au[0] >> au[1] >> au[2] >> au[3];
        // The four words are already consumed, so the stream is at the next track. The other three
        // values are dropped too, even a position count that is not zero.
        if (au[0] == 0)
            continue;
        // A value past the limit is reported but does not end the load: 65,537 keys are stored as
        // 1, and it is this stored value that TracksFitKeys judges later.
        if (au[0] >= 65536)
            HIERARCHY_REPORT("pxOldBone->m_uNumberOfKeyFrames < 65536", "too many keyframes");
        if (au[1] >= 65536)
            HIERARCHY_REPORT("pxOldBone->m_uFirstKeyFrameIndex < 65536", "animation value out of range");
        if (au[2] >= 65536)
            HIERARCHY_REPORT("pxOldBone->m_uNumberOfBoneOffsets < 65536", "animation value out of range");
        if (au[3] >= 65536)
            HIERARCHY_REPORT("pxOldBone->m_uFirstBoneOffsetIndex < 65536", "animation value out of range");
        // Kept truncated, as the tools always loaded them.
        xTrack.m_uNumberOfKeyFrames = (u16)au[0];
        xTrack.m_uFirstKeyFrameIndex = (u16)au[1];
        xTrack.m_uNumberOfBoneOffsets = (u16)au[2];
        xTrack.m_uFirstBoneOffsetIndex = (u16)au[3];
    }
    return true;
}

// Every track must find its keys inside the shared arrays, or the animation system would
// read beyond them.
bool TracksFitKeys(const Kelto_HierarchyAnim& xAnim)
{
    for (size_t u = 0; u < xAnim.m_axTracks.size(); ++u)
    {
        const Kelto_HierarchyAnim_TrackKeys& xTrack = xAnim.m_axTracks[u];
        const u32 uKeys = xTrack.m_uNumberOfKeyFrames;
        // Both operands are widened 16-bit values, so the sum is at most 131,070 and cannot wrap.
        // Keys from index 10 with a count of 5 fit when the total is 15 and fail when it is 14.
        bool bFits = (u32)xTrack.m_uFirstKeyFrameIndex + uKeys <= xAnim.m_uTotalNumberOfCompressedKeyFrames;
        // With 20 rotation keys, a track with 1 position must find 1, and a track with 5 must find
        // 20, as the larger of the two counts is taken. A track with none is not tested, and its
        // first index is ignored.
        if (xTrack.m_uNumberOfBoneOffsets > 0)
        {
            // One constant position, or one per rotation key.
            const u32 uPositions = xTrack.m_uNumberOfBoneOffsets == 1
                                       ? 1u
                                       : (uKeys > (u32)xTrack.m_uNumberOfBoneOffsets ? uKeys
                                                                                      : (u32)xTrack.m_uNumberOfBoneOffsets);
            bFits = bFits &&
                    (u32)xTrack.m_uFirstBoneOffsetIndex + uPositions <= xAnim.m_uTotalNumberOfCompressedBoneOffsets;
        }
        if (!bFits)
        {
            KELTO_ASSERTF(false, "Animation %s: track %u names keys beyond its %u rotation and %u position keys",
                          xAnim.GetName().GetString(), (u32)u, xAnim.m_uTotalNumberOfCompressedKeyFrames,
                          xAnim.m_uTotalNumberOfCompressedBoneOffsets);
            return false;
        }
    }
    return true;
}

// Expects the name, bone count and key totals to be set already. The blocks must be read in this
// order, since none of them stores its own offset. On false the animation is partly filled and the
// caller drops it.
bool ReadCompressedAnimBody(const u32* puHeader, Kelto_Chunk_Stream& xStream, Kelto_HierarchyAnim& rxAnim,
                            s32 iRanges)
{
    const u32 uVersion = Version(puHeader);
    const u32 uFlags = Flags(puHeader);
    const char* szName = rxAnim.GetName().GetString();
    const u32 uBones = (u32)rxAnim.m_iNumberOfBones;

    if (!ReadTracks(puHeader, xStream, rxAnim))
        return false;

    const u32 uRotationKeys = rxAnim.m_uTotalNumberOfCompressedKeyFrames;
    const u32 uPositionKeys = rxAnim.m_uTotalNumberOfCompressedBoneOffsets;
    // Covers the next three arrays in one test: 4 bytes of packed rotation and 2 of key time per
    // rotation key, and three floats per position key. 100 rotation and 10 position keys need 600
    // + 120 = 720 bytes.
    if ((u64)uRotationKeys * 6 + (u64)uPositionKeys * 12 > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Animation %s has %u rotation and %u position keys but its chunk holds only %u bytes more",
                      szName, uRotationKeys, uPositionKeys, xStream.GetBytesLeft());
        return false;
    }
    ReadArray(xStream, rxAnim.m_auRotationKeys, uRotationKeys);
    // Older keys are converted in place, one 32-bit word for another, so code that uses the
    // animation meets a single packed form whatever the chunk's version.
    if (uVersion < 5)
    {
        for (u32& ruKey : rxAnim.m_auRotationKeys)
        {
            f32 x, y, z, w;
            Kelto_Chunk_Hierarchy_CompressedAnim::UnpackOldRotation(ruKey, x, y, z, w);
            ruKey = Kelto_CompressedQuatF(Kelto_Quat(x, y, z, w)).GetBits();
        }
    }
    // Key times form an array of their own behind all the rotations; entry n belongs to rotation
    // key n.
    ReadArray(xStream, rxAnim.m_auKeyTimes, uRotationKeys);
    ReadArray(xStream, rxAnim.m_afPositionKeys, (size_t)uPositionKeys * 3);

    // The reference bone is updated only when lengths were stored, and only after they have been
    // read.
    if (uFlags & Kelto_Chunk_Hierarchy_CompressedAnim::FLAG_BONE_LENGTHS)
    {
        if (!Fits(xStream, uBones, 4))
        {
            KELTO_ASSERTF(false, "Animation %s: the bone lengths do not fit its chunk", szName);
            return false;
        }
        ReadArray(xStream, rxAnim.m_afBoneLengths, uBones);
        rxAnim.UpdateReferenceBone();
    }

    // A range is one flag word and two floats, with a direction word added in version 8. The
    // negative test must come before the resize, where -1 would turn into a huge unsigned size.
    const u32 uRangeBytes = uVersion >= 8 ? 16 : 12;
    if (iRanges < 0 || !Fits(xStream, (u32)iRanges, uRangeBytes))
    {
        KELTO_ASSERTF(false, "Animation %s has %d flag ranges but its chunk holds only %u bytes more", szName, iRanges,
                      xStream.GetBytesLeft());
        return false;
    }
    rxAnim.m_axFlagRanges.resize((size_t)iRanges);
    for (Kelto_HierarchyAnim_FlagRange& xRange : rxAnim.m_axFlagRanges)
    {
        xStream >> xRange.m_iFlags >> xRange.m_fStart >> xRange.m_fEnd;
        if (uVersion >= 8)
            xStream >> xRange.m_uDirectionFlags;
    }

    // Version 0 can have the flag but stores no box, so the animation then gets a box as its
    // constructor left it and no bytes are consumed.
    if (uFlags & Kelto_Chunk_Hierarchy_CompressedAnim::FLAG_BOUNDING_BOX)
    {
        Kelto_Bounding_Box xBox;
        if (uVersion >= 1)
            xStream >> xBox;
        rxAnim.SetBoundingBox(&xBox);
    }
    if (uVersion >= 2)
    {
        f32 fValue = 0.0f;
        xStream >> fValue;
        // Clamps to the range 0 to 1, so 1.5 becomes 1 and -0.2 becomes 0. NaN fails both
        // comparisons and would come through unchanged, hence the separate test after it.
        rxAnim.m_fNormalisedValue = fValue < 0.0f ? 0.0f : (fValue > 1.0f ? 1.0f : fValue);
        if (std::isnan(fValue))
            rxAnim.m_fNormalisedValue = 0.0f;
    }
    if (uVersion >= 3)
    {
        s32 iMarkers = 0;
        xStream >> iMarkers;
        // Eight bytes is the size of the oldest marker, a start and a sound ID. Later versions
        // store more per marker, and the overrun test near the end covers that difference.
        if (iMarkers < 0 || !Fits(xStream, (u32)iMarkers, 8))
        {
            KELTO_ASSERTF(false, "Animation %s has %d sound markers but its chunk holds only %u bytes more", szName,
                          iMarkers, xStream.GetBytesLeft());
            return false;
        }
        rxAnim.m_axSoundMarkers.resize((size_t)iMarkers);
        for (Kelto_HierarchyAnim_SoundMarker& xMarker : rxAnim.m_axSoundMarkers)
        {
            xStream >> xMarker.m_fStart >> xMarker.m_iSoundID;
            // Before version 6 a marker has a start only, so its end is set to the same time;
            // newer chunks overwrite it on the next read.
            xMarker.m_fEnd = xMarker.m_fStart;
            if (uVersion >= 6)
                xStream >> xMarker.m_fEnd;
            // A version 7 marker that stored 1 ends up as 7, and one that stored 0 as 6. From
            // version 8 the word is kept as read, and before version 7 the marker keeps the value
            // it was constructed with.
            if (uVersion >= 7)
                xStream >> xMarker.m_uDirectionFlags;
            // Version 7 stored no direction yet where it meant both.
            if (uVersion == 7)
                xMarker.m_uDirectionFlags |= 6;
            if (uVersion >= 11)
                xStream >> xMarker.m_uNodeHash;
        }
    }
    if (uVersion >= 9 && (uFlags & Kelto_Chunk_Hierarchy_CompressedAnim::FLAG_BONE_HASHES))
    {
        xStream >> rxAnim.m_uSkeletonHash;
        if (!Fits(xStream, uBones, 4))
        {
            KELTO_ASSERTF(false, "Animation %s: the bone hashes do not fit its chunk", szName);
            return false;
        }
        ReadArray(xStream, rxAnim.m_auBoneHashes, uBones);
    }
    // The tag list carries a version of its own, separate from the chunk's. With a value other
    // than 1 the layout of the rest is unknown, so reading stops.
    if (uVersion >= 10)
    {
        u32 uListVersion = 0;
        u32 uTags = 0;
        xStream >> uListVersion;
        if (uListVersion != 1)
        {
            KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
            return false;
        }
        xStream >> uTags;
        // The order matters: the short circuit keeps Reserve from being asked for a number of tags
        // that the chunk could not hold.
        if (!Fits(xStream, uTags, 4) || !rxAnim.m_xMetaTags.Reserve(uTags))
        {
            KELTO_ASSERTF(false, "Animation %s has %u meta tags but its chunk holds only %u bytes more", szName, uTags,
                          xStream.GetBytesLeft());
            return false;
        }
        for (u32 u = 0; u < uTags; ++u)
        {
            u32 uTag = 0;
            xStream >> uTag;
            rxAnim.m_xMetaTags.PushBack(uTag);
        }
    }
    if (Overran(xStream))
    {
        KELTO_ASSERTF(false, "Animation %s ends before its chunk's data does", szName);
        return false;
    }
    // Comes last because it needs the tracks and the key totals together, and before the handover,
    // so an animation whose tracks reach past its keys is not given to the receiver.
    return TracksFitKeys(rxAnim);
}

} // namespace

// Neither frees nor informs the previous receiver. Null is accepted and puts the readers back into
// the mode without a receiver.
void Kelto_Chunk_Hierarchy::SetReceiver(Kelto_Chunk_Hierarchy_Receiver* pxReceiver)
{
    s_pxReceiver = pxReceiver;
}

Kelto_Chunk_Hierarchy_Receiver* Kelto_Chunk_Hierarchy::GetReceiver()
{
    return s_pxReceiver;
}

// The name counts only through its hash, which must be made with the same function that the
// receiver's lookup relies on. Null means either no receiver or no such skin.
Kelto_Hierarchy* Kelto_Chunk_Hierarchy::FindSkinByName(const char* szName)
{
    return s_pxReceiver ? s_pxReceiver->FindSkin(Kelto_GetHashID(szName)) : nullptr;
}

Kelto_HierarchyAnim* Kelto_Chunk_Hierarchy::FindHierarchyAnimByName(const char* szName)
{
    return s_pxReceiver ? s_pxReceiver->FindHierarchyAnim(Kelto_GetHashID(szName)) : nullptr;
}

// The stream is bounded to this chunk's body, so a bad count cannot pull in bytes of the next
// chunk. False also covers a skin whose name is already loaded, which is not an error in the data.
bool Kelto_Chunk_Hierarchy_Skin::Process(const u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    Kelto_Hierarchy* pxKept = nullptr;
    return ReadSkin(puHeader, xBody, nullptr, true, &pxKept);
}

// Null does not tell the causes apart: refused data, a name already loaded, or a skin read with no
// receiver to keep it. A supplied skin comes back as the same pointer; one that went to the
// receiver must not be deleted by the caller.
Kelto_Hierarchy* Kelto_Chunk_Hierarchy_Skin::ReadBody(const u32* puHeader, Kelto_Chunk_Stream& xStream,
                                                      Kelto_Hierarchy* pxPreAllocatedSkin, bool bRemapMaterials)
{
    Kelto_Hierarchy* pxKept = nullptr;
    ReadSkin(puHeader, xStream, pxPreAllocatedSkin, bRemapMaterials, &pxKept);
    return pxKept;
}

// Works in two modes. With a supplied skin the root is not searched for, only its name is copied
// out. Otherwise the new skin takes the root's skeleton and is appended to the root at the very
// end.
bool Kelto_Chunk_Hierarchy_SkinLOD::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream,
                                            Kelto_Hierarchy* pxPreAllocatedSkin, char* pcRootNameOut,
                                            u32 uRootNameCapacity)
{
    const s32 Version = (s32)puHeader[2];
    if (!(Version <= 0))
        HIERARCHY_REPORT("Version<=0", "Unknown chunk version");

    char acRootName[SKIN_NAME_BUFFER];
    char acName[SKIN_NAME_BUFFER];
    xStream.ReadString(acRootName, sizeof(acRootName));
    if (pcRootNameOut && uRootNameCapacity)
    {
        // strncpy adds no zero when the text fills the space, so the last place is written by
        // hand: a capacity of 8 keeps 7 characters. This happens before the root is looked up, so
        // the caller gets the name even if the load then fails.
        std::strncpy(pcRootNameOut, acRootName, uRootNameCapacity - 1);
        pcRootNameOut[uRootNameCapacity - 1] = 0;
    }
    xStream.ReadString(acName, sizeof(acName));

    Kelto_Chunk_Hierarchy_Receiver* pxReceiver = s_pxReceiver;
    Kelto_Hierarchy* pxRoot = nullptr;
    std::unique_ptr<Kelto_Hierarchy> pxNew;
    Kelto_Hierarchy* pxSkin = pxPreAllocatedSkin;
    if (!pxSkin)
    {
        if (pxReceiver)
        {
            pxRoot = Kelto_Chunk_Hierarchy::FindSkinByName(acRootName);
            // A level-of-detail skin has no skeleton of its own to stand on: without its root
            // nothing is built.
            if (!pxRoot)
            {
                HIERARCHY_REPORT("pxRootSkin", "Root skin of a level-of-detail skin is not loaded");
                return false;
            }
            pxNew.reset(pxReceiver->CreateHierarchy());
        }
        else
        {
            // No animation system to find the root in: the skin is read and dropped.
            pxNew.reset(new Kelto_Hierarchy());
        }
        if (!pxNew)
            return false;
        // The chunk brings no bones, so the skeleton has to come from the root. In the mode
        // without a receiver there is no root, and the skin goes without.
        if (pxRoot)
            pxNew->CopySkeleton(*pxRoot);
        pxSkin = pxNew.get();
    }
    pxSkin->SetName(acName);

    s32 iVertices = 0;
    // A chunk too short for the count is given -1, so it is refused in the same place as a
    // negative stored count.
    if (xStream.GetBytesLeft() >= 4)
        xStream >> iVertices;
    else
        iVertices = -1;
    if (iVertices < 0)
    {
        KELTO_ASSERTF(false, "LOD skin %s has %d vertices", acName, iVertices);
        return false;
    }
    pxSkin->m_uNumberOfVertices = (u32)iVertices;
    // Bit 0 of the flags says that no vertex records follow. The count stored just above is kept
    // in either case.
    if (iVertices != 0 && !(puHeader[3] & 1))
    {
        if (!Fits(xStream, (u32)iVertices, SKIN_VERTEX_BYTES))
        {
            KELTO_ASSERTF(false, "LOD skin %s has %d vertices but its chunk holds only %u bytes more", acName,
                          iVertices, xStream.GetBytesLeft());
            return false;
        }
        xStream.SkipBytes((u32)iVertices * SKIN_VERTEX_BYTES);
    }
    if (xStream.GetBytesLeft() < 4)
    {
        KELTO_ASSERTF(false, "LOD skin %s ends before its switch distance", acName);
        return false;
    }
    xStream >> pxSkin->m_fLODSwitchDistance;
    // Attached only after the last field has been read, so a chunk that fails leaves the root's
    // list of detail levels as it was. Release hands ownership over; without a root the unique_ptr
    // deletes the new skin on return.
    if (pxRoot)
        pxRoot->AppendLOD(pxNew.release());
    return true;
}

bool Kelto_Chunk_Hierarchy_MarkerPoints::Process(const u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    char acName[FILE_STRING_BUFFER];
    xBody.ReadString(acName, sizeof(acName));
    Kelto_Hierarchy* pxSkin = nullptr;
    if (s_pxReceiver)
    {
        pxSkin = Kelto_Chunk_Hierarchy::FindSkinByName(acName);
        if (!pxSkin)
        {
            HIERARCHY_REPORT("skin", "Failed to find skin for marker points.");
            return false;
        }
        // The first set of markers wins. The flag decides this rather than the size of the list,
        // so a loaded set with no markers counts too.
        if (pxSkin->GetSkeleton().m_bHasMarkerPoints)
            return false;
    }
    // Without a receiver there is no skin to take the marker points: they are read, checked
    // and dropped.

    const s32 iCount = HeaderS32(puHeader, 4);
    // The smallest possible marker is 56 bytes: 12 of position, 36 of orientation, 4 of bone index
    // and the shortest name. Ten markers therefore need at least 560 bytes, and longer names are
    // covered by the overrun test.
    const u32 uMarkerBytes = 12 + 36 + 4 + MIN_STRING_BYTES;
    if (iCount < 0 || !Fits(xBody, (u32)iCount, uMarkerBytes))
    {
        KELTO_ASSERTF(false, "Skin %s has %d marker points but the chunk holds only %u bytes more", acName, iCount,
                      xBody.GetBytesLeft());
        return false;
    }
    // Read into a local list first, so that the skin changes only when the whole chunk has been
    // read.
    std::vector<Kelto_Hierarchy_MarkerPoint> axMarkers((size_t)iCount);
    for (Kelto_Hierarchy_MarkerPoint& xMarker : axMarkers)
    {
        xBody.Read(sizeof(xMarker.m_afPosition), xMarker.m_afPosition);
        xBody.Read(sizeof(xMarker.m_afOrientation), xMarker.m_afOrientation);
        xBody >> xMarker.m_iBoneIndex;
        char acMarker[FILE_STRING_BUFFER];
        xBody.ReadString(acMarker, sizeof(acMarker));
        xMarker.SetName(acMarker);
    }
    if (xBody.HasOverrun())
    {
        KELTO_ASSERTF(false, "The marker points of skin %s end before their chunk's data does", acName);
        return false;
    }
    if (pxSkin)
    {
        // List and flag are set together; the flag is what makes a later marker chunk for this
        // skin return early.
        pxSkin->GetSkeleton().m_axMarkerPoints = std::move(axMarkers);
        pxSkin->GetSkeleton().m_bHasMarkerPoints = true;
    }
    return true;
}

bool Kelto_Chunk_Hierarchy_SectionBBs::Process(const u32* puHeader, s32 iFileHandle)
{
    // A newer version is reported, and reading then goes on with the layout known here.
    if (Version(puHeader) > KELTO_CHUNK_HIERARCHY_SECTIONBBS_VERSION)
        HIERARCHY_REPORT("Version <= KELTO_CHUNK_HIERARCHY_SECTIONBBS_VERSION",
                         "Chunk version is too new. You need new code.");
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    char acName[FILE_STRING_BUFFER];
    xBody.ReadString(acName, sizeof(acName));
    Kelto_Hierarchy* pxSkin = nullptr;
    if (s_pxReceiver)
    {
        pxSkin = Kelto_Chunk_Hierarchy::FindSkinByName(acName);
        if (!pxSkin)
        {
            KELTO_ASSERTF(false, "Couldn't find skin \"%s\" in order to process section BB chunk.", acName);
            return false;
        }
        if (pxSkin->m_bHasSectionBoundingBoxes)
            return false;
    }
    // Without a receiver there is no skin to take the section boxes: they are read, checked
    // and dropped.

    u32 uCount = 0;
    xBody >> uCount;
    // The array is indexed like the bones, one box for each, so another count is refused. The test
    // needs a skin and is left out when there is no receiver.
    if (pxSkin && uCount != (u32)pxSkin->GetNumberOfBones())
    {
        KELTO_ASSERTF(false, "Bone count in section BB chunk doesn't match bone count in skin \"%s\".", acName);
        return false;
    }
    if (!Fits(xBody, uCount, sizeof(Kelto_Hierarchy_SectionBoundingBox)))
    {
        KELTO_ASSERTF(false, "Skin %s has %u section boxes but the chunk holds only %u bytes more", acName, uCount,
                      xBody.GetBytesLeft());
        return false;
    }
    std::vector<Kelto_Hierarchy_SectionBoundingBox> axBoxes;
    ReadArray(xBody, axBoxes, uCount);
    if (xBody.HasOverrun())
        return false;
    // Written as a negated comparison so that NaN is reported as well as a value at or above the
    // limit. Boxes without the valid flag are not tested, and a report does not keep the boxes
    // from being stored.
    for (const Kelto_Hierarchy_SectionBoundingBox& xBox : axBoxes)
        if ((xBox.m_uFlags & Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID) && !(xBox.m_xBB.MinX < Kelto_Maths::LargeFloat))
            HIERARCHY_REPORT("pxSkin->m_pxSectionBoundingBoxData[i].m_xBB.MinX < Kelto_Maths::LargeFloat",
                             "Section BB data is invalid.");
    if (pxSkin)
    {
        pxSkin->m_axSectionBoundingBoxes = std::move(axBoxes);
        pxSkin->m_bHasSectionBoundingBoxes = true;
        // Must follow the move and the flag, so that the set-up finds the new boxes already in the
        // skin.
        pxSkin->SetupBB();
    }
    return true;
}

// Reads nothing from the handle, so the position in the file is left where it was.
bool Kelto_Chunk_Hierarchy_Anim::Process(const u32*, s32)
{
    KELTO_ASSERT(false, "loading uncompressed anim - no longer supported.\n");
    return false;
}

// Bits 0 to 10 hold w in steps of 1/1024, bits 11 to 19 and 20 to 28 two angles, and bits 29, 30
// and 31 the signs of z, y and x. The angles give a direction of length 1, which is then scaled to
// fit w. The packed value 512 gives w = 0.5 and zero angles, and so the rotation (0, 0, 0.866,
// 0.5).
void Kelto_Chunk_Hierarchy_CompressedAnim::UnpackOldRotation(u32 uPacked, f32& rfX, f32& rfY, f32& rfZ, f32& rfW)
{
    const f32 ANGLE_STEP = 0.0061359233f;
    const f32 ANGLE_LIMIT = 1.5708f;
    const f32 w = (f32)(uPacked & 0x7FFu) * 0.0009765625f;
    // Eleven bits reach 2047, nearly 2.0, so values from 1024 up are taken as no rotation. This
    // also keeps the square root below from getting a negative number.
    if (w >= 1.0f)
    {
        rfX = rfY = rfZ = 0.0f;
        rfW = 1.0f;
        return;
    }
    // Nine bits can count to 511, about 3.14, but the limit stops the angle at a quarter turn: 256
    // steps just fit and 257 are cut. Sine and cosine thus stay practically non-negative, and the
    // signs come from the three top bits alone.
    const f32 b = std::fmin((f32)((uPacked >> 11) & 0x1FFu) * ANGLE_STEP, ANGLE_LIMIT);
    const f32 a = std::fmin((f32)((uPacked >> 20) & 0x1FFu) * ANGLE_STEP, ANGLE_LIMIT);
    f32 x = std::sin(a) * std::cos(b);
    f32 y = std::sin(b);
    f32 z = std::cos(a) * std::cos(b);
    if (uPacked & (1u << 29))
        z = -z;
    if (uPacked & (1u << 30))
        y = -y;
    if (uPacked & (1u << 31))
        x = -x;
    // The x, y, z direction has length 1, so this factor makes the squares of all four parts add
    // up to 1. For w = 0.5 it is the root of 0.75.
    const f32 fScale = std::sqrt(1.0f - w * w);
    rfX = x * fScale;
    rfY = y * fScale;
    rfZ = z * fScale;
    rfW = w;
}

// Returns true even when the animation was refused or its name is already loaded, so one such
// animation does not count as a failed chunk.
bool Kelto_Chunk_Hierarchy_CompressedAnim::Process(const u32* puHeader, s32 iFileHandle)
{
    const u32 uBodyBytes = Kelto_Chunk_Body_Stream::GetBodyBytes(puHeader, HEADER_SIZE);
    Kelto_Chunk_Body_Stream xBody(iFileHandle, uBodyBytes);
    if (!ReadBody(puHeader, xBody))
    {
        // The loader finds the handle at the chunk's end and sees a chunk read in full.
        const u32 uConsumed = xBody.GetByteCount();
        // With a body of 1,000 bytes of which 300 were read, the handle moves on by 700. The
        // comparison comes first because the unsigned difference would wrap if the count had
        // reached past the body.
        if (uConsumed < uBodyBytes)
            Kelto_FileAccess::Skip(iFileHandle, (s32)(uBodyBytes - uConsumed), false);
    }
    return true;
}

bool Kelto_Chunk_Hierarchy_CompressedAnim::ReadBody(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<0> xReader(xStream);
    // The version is settled before the first field is read, so a refused chunk has consumed
    // nothing of its body and creates no animation.
    if (!xReader.SetVersion(Version(puHeader), KELTO_CHUNK_HIERARCHY_COMPRESSEDANIM_VERSION, 0xFFFFFFFFu))
        return false;

    s32 iBones = 0;
    f32 fLength = 0.0f, fSpeed = 0.0f, fThird = 0.0f;
    u32 uRotationKeys = 0, uPositionKeys = 0;
    s32 iRanges = 0;
    char acName[ANIM_NAME_BUFFER];
    // These counts sit at the start of the body and not in the header record. The range count is
    // read here but used much later, which is why it is passed on as an argument.
    xStream >> iBones >> fLength >> fSpeed >> fThird >> uRotationKeys >> uPositionKeys >> iRanges;
    xStream.ReadString(acName, sizeof(acName));
    if (iBones < 0 || iBones > 0xFFFF)
    {
        KELTO_ASSERTF(false, "Animation %s has %d bones", acName, iBones);
        return false;
    }

    Kelto_Chunk_Hierarchy_Receiver* pxReceiver = s_pxReceiver;
    // The first animation of a name wins; a later one is skipped without a word.
    if (pxReceiver && pxReceiver->FindHierarchyAnim(Kelto_GetHashID(acName)))
        return false;

    // Owned here until the receiver takes it, so a body that fails to read deletes the animation
    // on return.
    std::unique_ptr<Kelto_HierarchyAnim> pxAnim(new Kelto_HierarchyAnim());
    const u32 uFlags = Flags(puHeader);
    pxAnim->SetName(acName);
    pxAnim->m_iNumberOfBones = iBones;
    pxAnim->m_fLength = fLength;
    pxAnim->m_fSpeed = fSpeed;
    pxAnim->m_fThirdValue = fThird;
    pxAnim->m_uTotalNumberOfCompressedKeyFrames = uRotationKeys;
    pxAnim->m_uTotalNumberOfCompressedBoneOffsets = uPositionKeys;
    pxAnim->m_bExtraTrack = (uFlags & FLAG_EXTRA_TRACK) != 0;
    // Gathers four separate chunk flags into bits 0 to 3 of the animation's own flags; with the
    // first and the third set, the result is 1 + 4 = 5.
    pxAnim->m_uFlags = ((uFlags & FLAG_ANIM_BIT_0) ? 1u : 0u) | ((uFlags & FLAG_ANIM_BIT_1) ? 2u : 0u) |
                       ((uFlags & FLAG_ANIM_BIT_2) ? 4u : 0u) | ((uFlags & FLAG_ANIM_BIT_3) ? 8u : 0u);
    if (!ReadCompressedAnimBody(puHeader, xStream, *pxAnim, iRanges))
        return false;

    if (pxReceiver)
        pxReceiver->AddHierarchyAnim(pxAnim.release());
    // The receiver files it in the animation set and in the hierarchy-animation library under
    // its tags; without one it is read, checked and dropped.
    return true;
}

bool Kelto_Chunk_MetaTaggedResource_QueryCache_HierarchyAnim::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // Unlike the skin reader, this one accepts exactly one version and stops before reading if it
    // meets another.
    if (Version(puHeader) != 1)
    {
        KELTO_ASSERTF(false,
                      "Unexpected chunk-version %d when reading \"Kelto_Chunk_MetaTaggedResource_QueryCache_HierarchyAnim\"",
                      (int)Version(puHeader));
        return false;
    }
    // The receiver's animation set resolves the cached hashes; without one the cache's entries
    // are read, checked and dropped.
    Kelto_Chunk_Hierarchy_Receiver* pxReceiver = s_pxReceiver;
    // Callback and context depend on the same receiver, so the callback is never given a null
    // context. The entries go into the one shared cache and not into an object made here.
    return Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().ReadFromChunkStream(
        xStream, pxReceiver ? &LookUpHierarchyAnim : nullptr, pxReceiver);
}

bool Kelto_Chunk_Hierarchy_Sounds::Process(const u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    return ReadBody(puHeader, xBody, true, nullptr, nullptr, 0);
}

// Either the owner is looked up and receives the definitions, or the caller supplies the list and
// no owner is touched. Whichever it is, the target changes only after the whole chunk has been
// read.
bool Kelto_Chunk_Hierarchy_Sounds::ReadBody(const u32* puHeader, Kelto_Chunk_Stream& xStream, bool bLookUpOwner,
                                            std::vector<Kelto_Hierarchy_SoundDefinition>* paxDefinitionsOut,
                                            char* pcNameOut, u32 uNameCapacity)
{
    const u32 uVersion = Version(puHeader);
    if (uVersion > KELTO_CHUNK_HIERARCHY_SOUNDS_VERSION)
    {
        HIERARCHY_REPORT("Version <= KELTO_CHUNK_HIERARCHY_SOUNDS_VERSION", "Unknown chunk version for hierarchy sounds");
        return false;
    }
    char acOwner[SOUND_NAME_BUFFER];
    xStream.ReadString(acOwner, sizeof(acOwner));
    if (pcNameOut && uNameCapacity)
    {
        std::strncpy(pcNameOut, acOwner, uNameCapacity - 1);
        pcNameOut[uNameCapacity - 1] = 0;
    }

    const bool bAnimation = (Flags(puHeader) & FLAG_ANIMATION) != 0;
    // Stays in force when a lookup is wanted but there is no receiver. It may then be null, as it
    // is when called from Process, and the definitions are dropped.
    std::vector<Kelto_Hierarchy_SoundDefinition>* paxTarget = paxDefinitionsOut;
    bool* pbTargetSet = nullptr;
    bool bOwnerLookedUp = false;
    if (!bLookUpOwner)
    {
        if (!paxDefinitionsOut)
        {
            HIERARCHY_REPORT("piNumberOfSoundDefns && ppxSoundDefns", "Nowhere to put the sound definitions");
            return false;
        }
    }
    else if (s_pxReceiver)
    {
        bOwnerLookedUp = true;
        // The flag chooses which set the owner name is searched in, so an animation and a skin of
        // the same name can each have their own sounds.
        if (bAnimation)
        {
            Kelto_HierarchyAnim* pxAnim = s_pxReceiver->FindHierarchyAnim(Kelto_GetHashID(acOwner));
            if (!pxAnim)
            {
                HIERARCHY_REPORT("pxAnim", "Failed to find anim for sounds.");
                return false;
            }
            if (pxAnim->m_bHasSoundDefinitions)
                return false;
            paxTarget = &pxAnim->m_axSoundDefinitions;
            pbTargetSet = &pxAnim->m_bHasSoundDefinitions;
        }
        else
        {
            Kelto_Hierarchy* pxSkin = Kelto_Chunk_Hierarchy::FindSkinByName(acOwner);
            if (!pxSkin)
            {
                HIERARCHY_REPORT("pxSkin", "Failed to find skin for sounds.");
                return false;
            }
            if (pxSkin->m_bHasSoundDefinitions)
                return false;
            paxTarget = &pxSkin->m_axSoundDefinitions;
            pbTargetSet = &pxSkin->m_bHasSoundDefinitions;
        }
    }
    // Without a receiver there is no owner to take the definitions: they are read, checked and
    // dropped.

    const s32 iCount = HeaderS32(puHeader, 4);
    // A negative count is treated as zero. The owner then gets an empty list and still counts as
    // having its definitions, so a later sound chunk for it is turned away.
    const u32 uCount = iCount > 0 ? (u32)iCount : 0;
    // Adds up the fields each version stores, plus the shortest name: 8 bytes for version 0, 24
    // for version 3, 36 for version 6. A field added to the loop below must be added here too.
    const u32 uDefinitionBytes = 4 + (uVersion >= 1 ? 4 : 0) + (uVersion >= 2 ? 8 : 0) + (uVersion >= 3 ? 4 : 0) +
                                 (uVersion >= 4 ? 4 : 0) + (uVersion >= 5 ? 4 : 0) + (uVersion >= 6 ? 4 : 0) +
                                 MIN_STRING_BYTES;
    if (!Fits(xStream, uCount, uDefinitionBytes))
    {
        KELTO_ASSERTF(false, "%s '%s' has %d sound definitions but the chunk holds only %u bytes more",
                      bAnimation ? "Anim" : "Skin", acOwner, iCount, xStream.GetBytesLeft());
        return false;
    }
    std::vector<Kelto_Hierarchy_SoundDefinition> axDefinitions(uCount);
    for (Kelto_Hierarchy_SoundDefinition& xSound : axDefinitions)
    {
        xStream >> xSound.m_iSoundID;
        if (uVersion >= 1)
            xStream >> xSound.m_fWaveLevel;
        if (uVersion >= 2)
            xStream >> xSound.m_fNearDistance >> xSound.m_fFarDistance;
        if (uVersion >= 3)
            xStream >> xSound.m_fPlaybackRate;
        if (uVersion >= 4)
            xStream >> xSound.m_uSoundEventHash;
        // The version 6 hash lies before the version 5 value in the file. Both are 4 bytes, so
        // swapping these reads would exchange the two values without any size test noticing.
        if (uVersion >= 6)
            xStream >> xSound.m_uAlternativeSoundEventHash;
        if (uVersion >= 5)
            xStream >> xSound.m_uHeldEventValue;
        char acWave[SOUND_NAME_BUFFER];
        xStream.ReadString(acWave, sizeof(acWave));
        // Zero is kept for a definition without a wave name, so that the test below can tell it
        // from one that names a wave.
        xSound.m_uSoundHash = acWave[0] ? Kelto_GetHashID(acWave) : 0;
        // A report only: the definition is kept and loading goes on. It is limited to owners found
        // through the receiver, so reading into a caller's list stays quiet.
        if (bOwnerLookedUp && xSound.m_uSoundHash != 0)
            HIERARCHY_REPORTF("pxSound->m_uSoundHash==0",
                              "%s '%s' is still using individual wavs for sounds instead of sound events",
                              bAnimation ? "Anim" : "Skin", acOwner);
    }
    // Stands before the move, so a chunk that ends early leaves the owner's list and flag
    // untouched and a later chunk can still supply them.
    if (Overran(xStream))
    {
        KELTO_ASSERTF(false, "The sound definitions of '%s' end before their chunk's data does", acOwner);
        return false;
    }
    if (paxTarget)
        *paxTarget = std::move(axDefinitions);
    // Set even for an empty list, since this flag and not the list's size is what the early
    // returns above look at.
    if (pbTargetSet)
        *pbTargetSet = true;
    return true;
}
