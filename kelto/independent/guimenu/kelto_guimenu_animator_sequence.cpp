/*
 * Loads animator sequences from a chunk and keeps them findable by the hash of their name. A chunk
 * read walks named blocks: a new name makes a sequence, which enters the store in its constructor
 * and then fills itself from the block, while a known name has its block parsed and dropped. One
 * block parser serves both paths, so they consume the same bytes. The store also holds the global
 * clock and the state mode shared by all sequences. Functions that touch the store take the GUI
 * lock and call one another while holding it, so the lock has to be re-entrant.
 */
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"

#include <cstring>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"

namespace
{
typedef Kelto_TemplateTree<u32, Kelto_GUIMenu_Animator_Sequence*> SequenceTree;

// Guarded by the GUI lock.
struct SequenceStore
{
    // Sequences nobody deleted go with the program, before the leak report is written.
    ~SequenceStore()
    {
        // Set before the first delete: each sequence's destructor sees it and leaves the tree
        // alone.
        bEmptying = true;
        std::vector<Kelto_GUIMenu_Animator_Sequence*> apx;
        // The pointers are copied out first, so that nothing is deleted while the tree is being
        // walked.
        xTree.VisitInOrderConst([&](u32, Kelto_GUIMenu_Animator_Sequence* px) {
            apx.push_back(px);
            return true;
        });
        for (Kelto_GUIMenu_Animator_Sequence* px : apx)
            delete px;
    }

    SequenceTree xTree;
    bool bEmptying = false;
    bool bLegacyStateMode = false;
    f32 fGlobalClock = 0.0f;
};

// Built on first use, so a sequence constructed during static initialisation still finds a store
// to register in.
SequenceStore& Store()
{
    static SequenceStore s_xStore;
    return s_xStore;
}

// Sequence names are chunk strings shorter than this.
const u32 NAME_BUFFER = 256;
// The smallest sequence block: version, state mask, modifier type, data type, frame count,
// duration and flags.
const u32 MIN_SEQUENCE_BYTES = 7 * 4;
// The smallest folder: version, an empty name, the two counts.
const u32 MIN_FOLDER_BYTES = 4 * 4;

// One sequence block as stored.
struct SequenceBlock
{
    u32 uVersion = 0;
    u32 uStateMask = 0;
    u32 eModifierType = 0;
    u32 eDataType = 0;
    u32 uNumberOfFrames = 0;
    std::unique_ptr<f32[]> pfKeys;
    std::unique_ptr<u32[]> puValues;
    f32 fDuration = 0.0f;
    u32 uFlags = 0;
    Kelto_GUIMenu_ConsoleVar xDrivingVar;
    bool bUseGlobalClock = false;
    bool bSmoothDrivingVar = false;
    f32 fSmoothingTime = 0.0f;
    u32 eEasing = 0;
    Kelto_GUIMenu_Trigger xTriggers;
    // Stays true for blocks below version 5, which don't store it; the store's own flag starts
    // false until a block is read.
    bool bLegacyStateMode = true;
};

// A stored bool is one byte, and anything but zero counts as true. On a failed read rb keeps its
// value.
bool ReadBool(Kelto_GUIMenu_BlockReader& rxReader, bool& rb)
{
    u8 uc = 0;
    if (!rxReader.ReadByte(uc))
        return false;
    rb = uc != 0;
    return true;
}

// The reading and the skipping of a block report from sites of their own.
const u32 READ_SITE = 0;
const u32 SKIP_SITE = 1;

// Reads one block in stored order; xReader and the members that read themselves share rxStream, so
// no read may be moved. False can leave rx partly filled, which is why callers pass a local block
// and discard it on failure.
bool ReadSequenceBlock(Kelto_Chunk_Stream& rxStream, SequenceBlock& rx, u32 uSite)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Animator Sequence", uSite);
    s32 iDataType = 0;
    if (!xReader.ReadVersion(Kelto_GUIMenu_Animator_Sequence::HIGHEST_VERSION, rx.uVersion) ||
        !xReader.ReadU32(rx.uStateMask) || !xReader.ReadU32(rx.eModifierType) || !xReader.ReadS32(iDataType) ||
        !xReader.ReadU32(rx.uNumberOfFrames))
        return false;
    rx.eDataType = (u32)iDataType;
    KELTO_ASSERT(rx.uNumberOfFrames < Kelto_GUIMenu_Animator_Sequence::LARGE_FRAME_COUNT,
                 "suspiciously-large number of frames");
    // Zero for an unknown data type: such a block is read as keys only and gets no value array.
    const u32 uValueSize = Kelto_GUIMenu_Animator_Sequence::GetFrameSize(rx.eDataType);
    // Checked before the count sizes any allocation. Ten RGBA frames, for example, stand for 10 *
    // (4 + 16) = 200 bytes.
    if (!xReader.CheckCount(rx.uNumberOfFrames, 4 + uValueSize, "frames"))
        return false;
    if (rx.uNumberOfFrames > 0)
    {
        rx.pfKeys.reset(KELTO_NEW f32[rx.uNumberOfFrames]());
        if (!rx.pfKeys || !xReader.ReadFloats(rx.pfKeys.get(), rx.uNumberOfFrames))
            return false;
        // All keys come first, then all values, held as 32-bit words whatever their type. Ten
        // VECTOR2 frames take 10 * (8 / 4) = 20 words.
        const u32 uWords = rx.uNumberOfFrames * (uValueSize / 4);
        if (uWords > 0)
        {
            rx.puValues.reset(KELTO_NEW u32[uWords]());
            if (!rx.puValues)
                return false;
            for (u32 u = 0; u < uWords; ++u)
                if (!xReader.ReadU32(rx.puValues[u]))
                    return false;
        }
    }
    if (!xReader.ReadFloat(rx.fDuration) || !xReader.ReadU32(rx.uFlags))
        return false;
    // Version 0 blocks never play to the end, whatever their stored flags say.
    if (rx.uVersion == 0)
        rx.uFlags &= ~Kelto_GUIMenu_Animator_Sequence::FLAG_PLAY_TO_END;
    // Fields build up by version: a version 3 block has the driving variable, the clock flag and
    // the smoothing, but no easing or triggers. Those it lacks keep the defaults of SequenceBlock.
    if (rx.uVersion >= 2 && (!rx.xDrivingVar.ReadFromChunkStream(rxStream) || !ReadBool(xReader, rx.bUseGlobalClock)))
        return false;
    if (rx.uVersion >= 3 && (!ReadBool(xReader, rx.bSmoothDrivingVar) || !xReader.ReadFloat(rx.fSmoothingTime)))
        return false;
    if (rx.uVersion >= 4 && !xReader.ReadU32(rx.eEasing))
        return false;
    if (rx.uVersion >= 5 && (!rx.xTriggers.ReadFromChunkStream(rxStream) || !ReadBool(xReader, rx.bLegacyStateMode)))
        return false;
    return true;
}
} // namespace

// A null name is hashed like an empty one. When the hash is already taken, the object is still
// constructed but not registered, and lookups go on returning the first.
Kelto_GUIMenu_Animator_Sequence::Kelto_GUIMenu_Animator_Sequence(const char* szName)
    : m_uHashID(Kelto_GetHashID(szName ? szName : ""))
{
    Kelto_GUIMenu_Lock xLock;
    KELTO_ASSERT(!FindSequence(m_uHashID), "Sequence already exists in tree");
    if (!FindSequence(m_uHashID))
        Store().xTree.Add(m_uHashID, this);
}

Kelto_GUIMenu_Animator_Sequence::~Kelto_GUIMenu_Animator_Sequence()
{
    Kelto_GUIMenu_Lock xLock;
    SequenceStore& rxStore = Store();
    // A sequence refused as a repeated name must not take the first one's place with it.
    if (rxStore.bEmptying || FindSequence(m_uHashID) != this)
        return;
    const bool bOK = rxStore.xTree.Remove(m_uHashID);
    KELTO_ASSERT(bOK, "failed to delete node from hash tree");
}

// The caller gets a pointer it doesn't own. The lock is released on return, so the pointer lasts
// only until the sequence is deleted.
Kelto_GUIMenu_Animator_Sequence* Kelto_GUIMenu_Animator_Sequence::FindSequence(u32 uHashID)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Animator_Sequence** ppx = Store().xTree.Find(uHashID, false);
    return ppx ? *ppx : nullptr;
}

u32 Kelto_GUIMenu_Animator_Sequence::GetSequenceCount()
{
    Kelto_GUIMenu_Lock xLock;
    return (u32)Store().xTree.GetNumberOfNodes();
}

// Every pointer handed out by FindSequence dangles afterwards. The global clock and the state mode
// are left as they are.
void Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences()
{
    Kelto_GUIMenu_Lock xLock;
    SequenceStore& rxStore = Store();
    std::vector<Kelto_GUIMenu_Animator_Sequence*> apx;
    rxStore.xTree.VisitInOrderConst([&](u32, Kelto_GUIMenu_Animator_Sequence* px) {
        apx.push_back(px);
        return true;
    });
    // Destructors skip the tree while this is set, so RemoveAll has to clear the entries. It must
    // be false again at the end, or sequences deleted later would leave dead pointers behind.
    rxStore.bEmptying = true;
    for (Kelto_GUIMenu_Animator_Sequence* px : apx)
        delete px;
    rxStore.xTree.RemoveAll();
    rxStore.bEmptying = false;
}

bool Kelto_GUIMenu_Animator_Sequence::IsLegacyStateMode()
{
    Kelto_GUIMenu_Lock xLock;
    return Store().bLegacyStateMode;
}

f32 Kelto_GUIMenu_Animator_Sequence::GetGlobalClock()
{
    Kelto_GUIMenu_Lock xLock;
    return Store().fGlobalClock;
}

// The clock only accumulates what is passed in; nothing here resets or wraps it.
void Kelto_GUIMenu_Animator_Sequence::AdvanceGlobalClock(f32 fSeconds)
{
    Kelto_GUIMenu_Lock xLock;
    Store().fGlobalClock += fSeconds;
}

// Bytes per frame value. Every size is a multiple of 4, so the divisions into 32-bit words
// elsewhere are exact.
u32 Kelto_GUIMenu_Animator_Sequence::GetFrameSize(u32 eDataType)
{
    switch (eDataType)
    {
    case KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT:
    case KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT:
        return 4;
    case KELTO_GUIMENU_ANIMATOR_DATA_TYPE_VECTOR2:
        return 8;
    case KELTO_GUIMENU_ANIMATOR_DATA_TYPE_UVSET:
    case KELTO_GUIMENU_ANIMATOR_DATA_TYPE_RGBA:
        return 16;
    default:
        KELTO_ASSERT(false, "invalid data type");
        return 0;
    }
}

// Indices count frames, not bytes: VECTOR2 frame 3 starts at byte 3 * 8 = 24. The arrays' lengths
// aren't known here, so the caller must keep both indices in range, and the two frames must not
// overlap. Null pointers and unknown types copy nothing.
void Kelto_GUIMenu_Animator_Sequence::CopyFrameValue(void* pDestination, u32 uDestinationIndex, const void* pSource,
                                                     u32 uSourceIndex, u32 eDataType)
{
    const u32 uSize = GetFrameSize(eDataType);
    if (!pDestination || !pSource || uSize == 0)
        return;
    std::memcpy(static_cast<u8*>(pDestination) + (std::size_t)uDestinationIndex * uSize,
                static_cast<const u8*>(pSource) + (std::size_t)uSourceIndex * uSize, uSize);
}

f32 Kelto_GUIMenu_Animator_Sequence::GetFrameKey(u32 uFrame) const
{
    const u32 u = uFrame;
    KELTO_ASSERT(u < m_uNumberOfFrames, "invalid frame");
    return u < m_uNumberOfFrames && m_pfFrameKeys ? m_pfFrameKeys[u] : 0.0f;
}

// Points into the sequence's own array, so it is valid until the sequence is read again or
// deleted. The frame is turned into a word offset: RGBA frame 2 starts at word 2 * (16 / 4) = 8.
// Null when out of range or without values.
const void* Kelto_GUIMenu_Animator_Sequence::GetFrameValue(u32 uFrame) const
{
    const u32 u = uFrame;
    KELTO_ASSERT(u < m_uNumberOfFrames, "invalid frame");
    if (u >= m_uNumberOfFrames || !m_puFrameData)
        return nullptr;
    return m_puFrameData.get() + (std::size_t)u * (GetFrameSize(m_eDataType) / 4);
}

// The block is parsed into a local first, so a failed read leaves this sequence and the shared
// state mode unchanged.
bool Kelto_GUIMenu_Animator_Sequence::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    KELTO_ASSERT(!m_uNumberOfFrames, "already set up");
    SequenceBlock xBlock;
    if (!ReadSequenceBlock(rxStream, xBlock, READ_SITE))
        return false;
    // The old arrays go as the new ones are taken.
    m_uStateMask = xBlock.uStateMask;
    m_eModifierType = xBlock.eModifierType;
    m_eDataType = xBlock.eDataType;
    m_uNumberOfFrames = xBlock.uNumberOfFrames;
    m_pfFrameKeys = std::move(xBlock.pfKeys);
    m_puFrameData = std::move(xBlock.puValues);
    m_fDuration = xBlock.fDuration;
    m_uFlags = xBlock.uFlags;
    m_xDrivingVar = xBlock.xDrivingVar;
    m_bUseGlobalClock = xBlock.bUseGlobalClock;
    m_bSmoothDrivingVar = xBlock.bSmoothDrivingVar;
    m_fSmoothingTime = xBlock.fSmoothingTime;
    m_eEasing = xBlock.eEasing;
    m_xTriggers = xBlock.xTriggers;
    // One mode for all sequences: the last one read decides.
    Kelto_GUIMenu_Lock xLock;
    // A block below version 5 switches the mode to legacy, even after a newer block had turned it
    // off. Skipped blocks don't touch it.
    Store().bLegacyStateMode = xBlock.bLegacyStateMode;
    return true;
}

// A block stores no length; its size follows from its version, data type and frame count, so it
// must be parsed in full to reach the next one.
bool Kelto_GUIMenu_Animator_Sequence::SkipChunkData(Kelto_Chunk_Stream& rxStream)
{
    SequenceBlock xBlock;
    return ReadSequenceBlock(rxStream, xBlock, SKIP_SITE);
}

// Folder contents are read only to move the stream past them; nothing is kept. The depth limit
// bounds the recursion on nested data: depths 0 to MAX_FOLDER_DEPTH - 1 are accepted.
bool Kelto_GUIMenu_Animator_Sequence::ReadFolder(Kelto_Chunk_Stream& rxStream, u32 uDepth)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu Animator folder");
    if (uDepth >= MAX_FOLDER_DEPTH)
    {
        KELTO_ASSERTF(false, "GUIMenu Animator folder: folders nested deeper than %u", MAX_FOLDER_DEPTH);
        return false;
    }
    u32 uVersion = 0;
    char acName[NAME_BUFFER];
    u32 uSubFolders = 0;
    u32 uEntries = 0;
    if (!xReader.ReadVersion(0, uVersion) || !xReader.ReadString(acName, sizeof(acName)) ||
        !xReader.ReadU32(uSubFolders) || !xReader.ReadU32(uEntries) || !xReader.CheckCount(uEntries, 4, "entries"))
        return false;
    for (u32 u = 0; u < uEntries; ++u)
    {
        u32 uEntry = 0;
        if (!xReader.ReadU32(uEntry))
            return false;
    }
    // Checked after the entries are consumed, because the sub-folders follow them in the stream.
    if (!xReader.CheckCount(uSubFolders, MIN_FOLDER_BYTES, "sub-folders"))
        return false;
    for (u32 u = 0; u < uSubFolders; ++u)
        if (!ReadFolder(rxStream, uDepth + 1))
            return false;
    return true;
}

bool Kelto_GUIMenu_Animator_Sequence::ReadAnimatorFolder(Kelto_Chunk_Stream& rxStream)
{
    return ReadFolder(rxStream, 0);
}

// The lock is held for the whole chunk, so other users of it don't find a sequence that is
// registered but not yet filled. A failure stops the read, and sequences already loaded stay
// registered.
bool Kelto_GUIMenu_Animator_Sequence::ReadChunk(Kelto_Chunk_Stream& rxStream, u32 uChunkVersion)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUIMenu animator sequences");
    u32 uNumSequences = 0;
    // Each sequence needs at least 4 bytes for its name and 28 for its block, 32 in all.
    if (!xReader.ReadU32(uNumSequences) || !xReader.CheckCount(uNumSequences, 4 + MIN_SEQUENCE_BYTES, "sequences"))
        return false;
    for (u32 u = 0; u < uNumSequences; ++u)
    {
        char acName[NAME_BUFFER];
        if (!xReader.ReadString(acName, sizeof(acName)))
            return false;
        // The first sequence of a name wins, also when the name repeats within one chunk. The
        // block still has to be consumed, or the next name would be read from the middle of it.
        if (FindSequence(Kelto_GetHashID(acName)))
        {
            if (!SkipChunkData(rxStream))
                return false;
            continue;
        }
        // The store owns it from here; a refused block leaves it registered with what it had.
        Kelto_GUIMenu_Animator_Sequence* pxSequence = KELTO_NEW Kelto_GUIMenu_Animator_Sequence(acName);
        if (!pxSequence)
            return false;
        if (!pxSequence->ReadFromChunkStream(rxStream))
            return false;
    }
    // Only version 1 chunks have a folder tree after the sequences.
    if (uChunkVersion == 1)
        return ReadAnimatorFolder(rxStream);
    return true;
}
