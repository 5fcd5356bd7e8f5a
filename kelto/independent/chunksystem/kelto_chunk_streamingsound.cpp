/*
 * Reads the chunks for background sound zones and streamed sound files, and saves and restores the
 * zones' flags in save blocks. Static registrars tie each chunk ID to a small function that copies
 * the raw header words into a record and calls its Process. The readers share one installed system
 * pointer, which may be null. Saved flags are matched to zones by index, so the zones must be
 * loaded before their in-game state is read.
 */
#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"

namespace
{
// Null until Install sets it. The readers here test it, or rely on a zone count that is 0 without
// it.
Kelto_Chunk_StreamingSoundSystem* s_pxStreamingSystem = nullptr;

const u32 SOUND_NAME_BUFFER = 256;
const u32 FILE_PATH_BUFFER = 256;
// The tree's root box, and each node as the tree reads it.
const u32 TREE_ROOT_BYTES = 24;
const u32 TREE_NODE_BYTES = 11;
// A zone takes at least its volume, two boxes and its skipped string.
const u32 ZONE_MINIMUM_BYTES = 56;

template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    // Copying gives the record its own storage, so the header words are not viewed through another
    // type. puHeader must hold sizeof(TRecord) bytes: 24 for the SBSN record, 16 for SBIG and
    // ASTS.
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
bool ReadBackgroundSoundChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_StreamingBackgroundSound>(puHeader).Process(xStream);
}
bool ReadStreamingSoundsChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_StreamingSounds>(puHeader).Process(xStream);
}
bool ReadInGameChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_StreamingBackgroundSound_InGame>(puHeader).Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xBackground(KELTO_CHUNK_ID('S', 'B', 'S', 'N'), &ReadBackgroundSoundChunk);
const Kelto_Chunk_ReaderRegistrar g_xStreams(KELTO_CHUNK_ID('A', 'S', 'T', 'S'), &ReadStreamingSoundsChunk);

struct InGameRegistrar
{
    // Runs during static initialisation through g_xInGame below. SBIG needs a writer as well as a
    // reader, so both are set in Kelto_LoadAndSave.
    InGameRegistrar()
    {
        Kelto_LoadAndSave::SetSaveChunkReader(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), &ReadInGameChunk);
        Kelto_LoadAndSave::SetSaveChunkWriter(KELTO_CHUNK_ID('S', 'B', 'I', 'G'),
                                              &Kelto_Chunk_StreamingBackgroundSound_InGame::WriteToSaveBlock);
    }
};
const InGameRegistrar g_xInGame;

// A sound named by a string of at most 256 bytes: its hash ID, 0 for an empty name.
u32 ReadSoundKey(Kelto_Chunk_Stream& rxStream)
{
    char acName[SOUND_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    return acName[0] ? Kelto_GetHashID(acName) : 0u;
}

// Controller GUIDs handed out while no streaming system is installed.
u32 s_uScratchControllerGuid = 0;

// Needed for zones older than version 6, which carry no GUID. Both counters return their present
// value and then step on: starting from 0, three zones get 0, 1 and 2.
u32 AllocateControllerGuid()
{
    return s_pxStreamingSystem ? s_pxStreamingSystem->AllocateControllerGuid() : s_uScratchControllerGuid++;
}

// Reads one zone in file order. Each version test matches fields that the file has only on one
// side of that version, so moving a read shifts all that follow. Failure is reported only for the
// volume group.
bool ReadZone(Kelto_Chunk_Stream& rxStream, u32 v, Kelto_StreamingBackgroundSound_Zone& rx)
{
    if (v == 0)
        rxStream.SkipBytes(4);
    rxStream >> rx.m_fVolume >> rx.m_xInnerBox >> rx.m_xOuterBox;
    if (v >= 2)
        rxStream >> rx.m_xOrientation;
    if (v >= 4)
        rxStream >> rx.m_uPriority;
    if (v >= 5)
        rxStream.SkipBytes(4);
    // From version 13 the file stores the hash ID itself. Older files store the name, which is
    // hashed here so that later code sees one kind of key.
    if (v >= 13)
        rxStream >> rx.m_uSoundKey;
    else
        rx.m_uSoundKey = ReadSoundKey(rxStream);
    if (v >= 6)
        rxStream >> rx.m_uFlags >> rx.m_uControllerGuid >> rx.m_uSecondGuid;
    else
    {
        rx.m_uFlags = 1;
        rx.m_uControllerGuid = AllocateControllerGuid();
        rx.m_uSecondGuid = 999;
    }
    // Versions below 7 have no focus point, so the centre of the inner box is used: MinX 2 and
    // MaxX 6 give X = 4. The first two ranges then keep their defaults, 5 and 20.
    if (v >= 7)
        rxStream >> rx.m_afRange[0] >> rx.m_afRange[1] >> rx.m_xFocusPoint;
    else
        rx.m_xFocusPoint = Kelto_Vector_3((rx.m_xInnerBox.MinX + rx.m_xInnerBox.MaxX) * 0.5f,
                                          (rx.m_xInnerBox.MinY + rx.m_xInnerBox.MaxY) * 0.5f,
                                          (rx.m_xInnerBox.MinZ + rx.m_xInnerBox.MaxZ) * 0.5f);
    if (v >= 9)
        rxStream >> rx.m_iValueT;
    if (v >= 10)
        rxStream.SkipBytes(8);
    if (v >= 11)
        rxStream >> rx.m_iValueS >> rx.m_afRange[2] >> rx.m_afRange[3];
    else
    {
        // Older zones kept value S as a flag bit.
        rx.m_iValueS = (rx.m_uFlags & Kelto_StreamingBackgroundSound_Zone::FLAG_VALUE_S) ? 1 : 0;
        // Clearing the bit after the copy leaves the value in one place: flags 7 become value 1
        // and flags 5. The 0x4 bit survives for the volume group test below.
        rx.m_uFlags &= ~Kelto_StreamingBackgroundSound_Zone::FLAG_VALUE_S;
    }
    rxStream.SkipStringObject();
    // This flag tells whether group data follows in the stream, so the flags must have been read
    // before this point.
    if (rx.m_uFlags & Kelto_StreamingBackgroundSound_Zone::FLAG_VOLUME_GROUP)
    {
        rx.m_pxVolumeGroup.reset(new Kelto_VolumeGroup);
        if (!rx.m_pxVolumeGroup->Read(rxStream))
            return false;
    }
    if (v >= 14)
        Kelto_ModificationInfo::SkipDataInChunkStream(rxStream);
    return true;
}
} // namespace

void Kelto_Chunk_StreamingSoundSystem::Install(Kelto_Chunk_StreamingSoundSystem* pxSystem)
{
    s_pxStreamingSystem = pxSystem;
}

Kelto_Chunk_StreamingSoundSystem* Kelto_Chunk_StreamingSoundSystem::GetInstance()
{
    return s_pxStreamingSystem;
}

bool Kelto_Chunk_StreamingBackgroundSound::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 v = m_xHeader.m_uVersion;
    KELTO_ASSERT(v <= KELTO_CHUNK_STREAMINGBACKGROUNDSOUND_VERSION, "Unknown chunk version");
    // Without a system the default sound, the zones and their tree are read, checked and dropped.
    Kelto_Chunk_StreamingSoundSystem* pxSystem = s_pxStreamingSystem;
    // Current streams are deleted first. The chunk is then refused if zones from an earlier one
    // are still loaded.
    if (pxSystem)
    {
        pxSystem->DeleteCurrentStreams();
        if (pxSystem->GetNumberOfZones() != 0)
        {
            KELTO_ASSERT(false, "Background sounds already loaded");
            return false;
        }
    }
    // Zones from version 6 on bring their own GUIDs, and the chunk brings the counter value to
    // carry on from.
    if (v >= 6)
    {
        u32 uNextGuid = 0;
        rxStream >> uNextGuid;
        if (pxSystem)
            pxSystem->SetNextControllerGuid(uNextGuid);
        else
            s_uScratchControllerGuid = uNextGuid;
    }
    s32 iDefaults = 1;
    if (v >= 5)
        rxStream >> iDefaults;
    if (iDefaults != 1)
    {
        KELTO_ASSERT(false, "Should only be getting one default streaming background sound in exports for retail builds");
        return false;
    }
    Kelto_StreamingBackgroundSound_Default xDefault;
    if (v >= 8)
    {
        // The word is read only to move the stream past it.
        u32 uMask = 0;
        rxStream >> uMask;
    }
    rxStream >> xDefault.m_fVolume;
    if (v >= 13)
        rxStream >> xDefault.m_uSoundKey;
    else if (const u32 uKey = ReadSoundKey(rxStream))
        xDefault.m_uSoundKey = uKey;
    if (v >= 4)
        rxStream >> xDefault.m_uPriority;
    if (pxSystem)
    {
        // The default sound and flags are handed over before the zone count is looked at, so a
        // chunk with no zones still sets them.
        pxSystem->SetDefaultSound(xDefault);
        pxSystem->SetFlags(v >= 3 ? m_uFlags : 0u);
    }
    const s32 iZones = m_iNumberOfSounds;
    if (iZones == 0)
        return true;
    // The sign test comes first, because a negative count cast to u64 would become huge. Two zones
    // need at least 2 * 56 + 24 = 136 bytes. Testing before the reserve keeps a bad count from
    // asking for a huge allocation.
    if (iZones < 0 || (u64)iZones * ZONE_MINIMUM_BYTES + TREE_ROOT_BYTES > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Streaming background sound chunk: %d zones do not fit the %u bytes left", iZones,
                      rxStream.GetBytesLeft());
        return false;
    }
    // The zones belong to this local vector until the tree has been read too. A failure on the way
    // frees them, and the system never gets a partial set.
    std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>> apxZones;
    apxZones.reserve((u32)iZones);
    for (s32 i = 0; i < iZones; ++i)
    {
        apxZones.emplace_back(new Kelto_StreamingBackgroundSound_Zone);
        if (!ReadZone(rxStream, v, *apxZones.back()))
            return false;
    }
    // The earlier test counted only the root box. Here each zone after the first adds a node:
    // three zones need 24 + 2 * 11 = 46 bytes.
    if ((u64)TREE_ROOT_BYTES + ((u64)iZones - 1) * TREE_NODE_BYTES > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Streaming background sound chunk: a tree of %d zones does not fit the %u bytes left",
                      iZones, rxStream.GetBytesLeft());
        return false;
    }
    std::unique_ptr<Kelto_AABB_Tree> pxTree(new Kelto_AABB_Tree);
    if (!pxTree->ReadFromChunkStream(rxStream, (u32)iZones))
        return false;
    if (pxSystem)
        pxSystem->SetZones(apxZones, pxTree);
    return true;
}

bool Kelto_Chunk_StreamingBackgroundSound_InGame::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion != VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for streaming background sound in-game state",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    s32 iSaved = 0;
    rxStream >> iSaved;
    Kelto_Chunk_StreamingSoundSystem* pxSystem = s_pxStreamingSystem;
    const s32 iLoaded = pxSystem ? pxSystem->GetNumberOfZones() : 0;
    // Without a system iLoaded is 0, so a positive iSaved fails here and the loop can use pxSystem
    // without a null test.
    if (iSaved != iLoaded || (u64)(iSaved < 0 ? 0 : iSaved) * 4 > rxStream.GetBytesLeft())
    {
        KELTO_ASSERT(false, "Incorrect number of streaming background sounds in game state chunk");
        return false;
    }
    for (s32 i = 0; i < iSaved; ++i)
    {
        u32 uFlags = 0;
        // The word is read before the zone is looked up, so a null zone drops its flags without
        // shifting those of later zones.
        rxStream >> uFlags;
        if (Kelto_StreamingBackgroundSound_Zone* pxZone = pxSystem->GetZone(i))
            pxZone->m_uFlags = uFlags;
    }
    return true;
}

void Kelto_Chunk_StreamingBackgroundSound_InGame::Write(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_StreamingSoundSystem* pxSystem = s_pxStreamingSystem;
    const s32 iZones = pxSystem ? pxSystem->GetNumberOfZones() : 0;
    if (iZones <= 0)
        return;
    rxStream.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), VERSION, 0);
    rxStream << iZones;
    for (s32 i = 0; i < iZones; ++i)
    {
        const Kelto_StreamingBackgroundSound_Zone* pxZone = pxSystem->GetZone(i);
        // A null zone still writes a word, which keeps the number of words equal to iZones and
        // each index in step with Process.
        rxStream << (pxZone ? pxZone->m_uFlags : 0u);
    }
    rxStream.EndChunk();
}

bool Kelto_Chunk_StreamingBackgroundSound_InGame::WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(xStream);
    // Write returns nothing, so success is taken from the save block afterwards.
    return !pxSaveBlock->HasWriteFailed();
}

bool Kelto_Chunk_StreamingSounds::SiblingDataFile(char* szPath, u32 uCapacity)
{
    // The extension of the file name only: a dot in a folder name is not one.
    char* pcName = szPath;
    for (char* pc = szPath; *pc; ++pc)
        if (*pc == '/' || *pc == '\\')
            pcName = pc + 1;
    char* pcDot = std::strrchr(pcName, '.');
    // Counting from the dot, the new ending takes five bytes: the dot, three letters and the
    // terminator. In "a/b.ssm" the dot is at 3, so the capacity must be at least 8.
    if (!pcDot || (u32)(pcDot - szPath) + 5 > uCapacity)
        return false;
    // The fourth byte is the terminator, so a longer extension is cut off: "b.sound" becomes
    // "b.klt".
    std::memcpy(pcDot + 1, "klt", 4);
    return true;
}

// Version 0 puts each sound's data straight after its entry. Later versions list the entries
// first, each with an offset, and keep the data behind the list or in the sibling file.
bool Kelto_Chunk_StreamingSounds::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 v = m_xHeader.m_uVersion;
    if (v > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Streaming sounds chunk version (%d) is too new. Must be <= %d. You may need new code.",
                      (int)v, (int)NEWEST_VERSION);
        return false;
    }
    // Taken before any read, while position plus bytes left gives the end of the chunk. Stored
    // offsets are compared with it below.
    const u64 uChunkEnd = (u64)rxStream.GetPosition() + rxStream.GetBytesLeft();
    u32 uSounds = 0;
    bool bExternal = false;
    rxStream >> uSounds;
    if (v >= 2)
        rxStream >> bExternal;

    char acPath[FILE_PATH_BUFFER] = {};
    const s32 iHandle = rxStream.GetFileHandle();
    if (iHandle >= 0)
        std::snprintf(acPath, sizeof(acPath), "%s", Kelto_FileAccess::GetFileName(iHandle));
    bool bRegister = true;
    // A failed path change only turns registration off; the entries are still read and checked.
    // Without a file handle the path is empty, so an external chunk also ends up here.
    if (bExternal && !SiblingDataFile(acPath, sizeof(acPath)))
    {
        KELTO_ASSERT(false, "Expected .ssm extension");
        bRegister = false;
    }
    // An entry takes at least its name, flag and size (and from version 1 its offset).
    if ((u64)uSounds * (v >= 1 ? 13u : 9u) > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Streaming sounds chunk: %u sounds do not fit the %u bytes left", uSounds,
                      rxStream.GetBytesLeft());
        return false;
    }
    // The audio system keeps where each sound lives (nothing is kept with no system installed).
    Kelto_Chunk_StreamingSoundSystem* pxSystem = s_pxStreamingSystem;
    u64 uSummedSize = 0;
    u32 uDataStart = 0;
    for (u32 u = 0; u < uSounds; ++u)
    {
        Kelto_String xName;
        bool bFlag = false;
        u32 uSize = 0;
        u32 uOffset = 0;
        rxStream.ReadStringObject(&xName);
        rxStream >> bFlag >> uSize;
        const char* szName = xName.GetString() ? xName.GetString() : "";
        if (v == 0)
            uOffset = rxStream.GetPosition();
        else
            rxStream >> uOffset;
        bool bInside = true;
        if (v >= 1)
        {
            uSummedSize += uSize;
            if (u == 0)
                uDataStart = uOffset;
            // External offsets point into another file and cannot be checked against this chunk.
            // Other ranges must start at or after the read position and end by uChunkEnd, with the
            // sum done in 64 bits so that it cannot wrap. A range that fails is not registered,
            // but reading goes on.
            if (!bExternal && uSize != 0 &&
                (uOffset < rxStream.GetPosition() || (u64)uOffset + uSize > uChunkEnd))
            {
                KELTO_ASSERT(false, "Invalid sound location or file size");
                bInside = false;
            }
        }
        else if (uSize > rxStream.GetBytesLeft())
        {
            // The data follows the entry: it never reaches past the chunk.
            KELTO_ASSERT(false, "Invalid sound location or file size");
            return false;
        }
        if (uSize == 0)
        {
            KELTO_ASSERTF(false, "stream %s has zero file size", szName);
            Kelto_DebugPrintf("stream %s has zero file size\n", szName);
            continue;
        }
        if (pxSystem && bRegister && bInside)
            pxSystem->RegisterStreamedSound(szName, acPath, uOffset, bFlag);
        // In version 0 the next entry starts only after this sound's data.
        if (v == 0)
            rxStream.SkipBytes(uSize);
    }
    if (v >= 1 && !bExternal && uSummedSize != 0)
    {
        if (uDataStart != rxStream.GetPosition())
            KELTO_ASSERT(false, "Unexpected first sound location");
        if (uSummedSize > rxStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "Streaming sounds chunk: %llu bytes of sound data do not fit the %u bytes left",
                          (unsigned long long)uSummedSize, rxStream.GetBytesLeft());
            return false;
        }
        // The test above keeps the sum within the bytes left, so the cast to u32 loses nothing.
        rxStream.SkipBytes((u32)uSummedSize);
    }
    return true;
}
