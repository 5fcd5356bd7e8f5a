// "pasd" anim state data through the game's chunk reader: the first byte picks the chunk version
// (mostly the current 2) and, with its top bit, whether the rest is one class-factory record read
// alone instead of a whole body. Every entry the read stored is then asked everything it answers
// (regions, region anims, their region's and entry's values), cloned and written, and the store is
// emptied after every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "tools/leveldata/talmor_leveldata_animstatechunks.h"

namespace
{
// Volatile, so the compiler must keep the store and cannot drop the getter results that feed it.
volatile u32 g_uSink = 0;

// Mixes every answer into one value that ends in g_uSink. The value itself means nothing; the
// reads are what matters.
void TouchAnimStateEntry(const Talmor_Actor_AnimStateData& xEntry)
{
    u32 u = xEntry.GetClassHashID() ^ xEntry.GetAnimationHash() ^ xEntry.GetPoseAnimation1Hash() ^
            xEntry.GetPoseAnimation2Hash() ^ xEntry.GetRigAnimation1Hash() ^ xEntry.GetRigAnimation3Hash() ^
            xEntry.GetRigAnimation9Hash() ^ xEntry.GetOverlayAnimation2Hash() ^ xEntry.GetFidgetTemplate() ^
            xEntry.GetFlinchBlueprintHash() ^ xEntry.GetRegionsValue() ^ xEntry.GetFirstValue();
    const u32 uRegions = xEntry.GetNumBlendRegions();
    // The bound is inclusive on purpose of reach: with 2 regions it asks for 0, 1 and 2, so the
    // index just past the end is tried too. That is why a null region is skipped.
    for (u32 uRegion = 0; uRegion <= uRegions; ++uRegion)
    {
        const Talmor_Actor_AnimStateData_BlendRegion* pxRegion = xEntry.GetBlendRegion(uRegion);
        if (!pxRegion)
            continue;
        // Also goes one past the end. GetAnimValue is called with that index, and GetAnim's result
        // is checked for null before use.
        for (u32 uAnim = 0; uAnim <= pxRegion->GetNumAnims(); ++uAnim)
        {
            u ^= pxRegion->GetAnimValue(uAnim);
            if (const Talmor_Actor_AnimStateData_RegionAnim* pxAnim = pxRegion->GetAnim(uAnim))
                u ^= pxAnim->GetAnimationHash() ^ pxAnim->GetPoseAnimation2Hash() ^ pxAnim->GetRigAnimation2Hash() ^
                     pxAnim->GetOverlayAnimation1Hash() ^ pxAnim->GetFidgetTemplate();
        }
    }
    g_uSink = g_uSink + u;
    // A copy owns its own regions: reading and deleting both must stay sound.
    if (Talmor_Actor_AnimStateData* pxCopy = xEntry.Clone())
    {
        Kelto_Chunk_Memory_Stream xWrite(64, true);
        Talmor_Actor_AnimStateData::GetClassFactory().WriteObject(xWrite, static_cast<const Talmor_Actor_AnimStateData*>(pxCopy));
        // The copy is deleted before its bytes are read back, so pxAgain can depend only on the
        // stream. The read stream's length is the write position, which offers just the bytes
        // written.
        delete pxCopy;
        Kelto_Chunk_Memory_Stream xRead(xWrite.GetPosition(), static_cast<const void*>(xWrite.GetBuffer()));
        Talmor_Actor_AnimStateData* pxAgain = Talmor_Actor_AnimStateData::CreateFromChunkStream(xRead);
        delete pxAgain;
    }
}

// The bytes as one chunk of the type and version, handed to the reader.
template <class F> void ReadAnimStateChunk(const uint8_t* pucData, size_t uSize, u32 uVersion, F&& xRead)
{
    // Four zero bytes follow the chunk outside its declared size. With 10 body bytes the buffer
    // holds 30 while the header says 26, so the stream doesn't end where the chunk does.
    std::vector<u8> aucChunk(16 + uSize + 4, 0);
    const u32 auHeader[4] = {TALMOR_CHUNK_PASD, (u32)(16 + uSize), uVersion, 0};
    std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
    if (uSize)
        std::memcpy(aucChunk.data() + 16, pucData, uSize);
    Kelto_Chunk_Memory_Stream xStream((u32)aucChunk.size(), (const void*)aucChunk.data());
    alignas(4) u32 auRead[4] = {};
    // The ID has to be taken before the header, and both go to the same buffer. If either fails,
    // xRead is never called.
    if (!xStream.GetNewChunkID(auRead) || !xStream.GetNewChunkHeader(auRead, 16))
        return;
    Kelto_Chunk_Header xHeader;
    std::memcpy(&xHeader, auRead, sizeof(xHeader));
    xRead(xHeader, xStream);
    // Closes the chunk however much of the body the reader left unread.
    xStream.EndChunkRead(false);
}

// The level data writer produces a whole chunk, but ReadAnimStateChunk makes its own header, so
// the first 16 bytes are cut off. The mode byte 0x02 put in front selects version 2 and, with its
// top bit clear, a whole body.
std::vector<u8> AnimStateSeedBody(u32 uWeapon, bool bUnknown)
{
    std::vector<u8> au = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        Talmor_LevelData_WriteAnimStateChunk(s, uWeapon, 2, bUnknown);
    });
    au.erase(au.begin(), au.begin() + 16);
    au.insert(au.begin(), 0x02);
    return au;
}

void WriteAnimStateSeeds()
{
    kelto_fuzz::WriteSeed("pasd_three_kinds", AnimStateSeedBody(0x5A5D0001, true));
    kelto_fuzz::WriteSeed("pasd_no_unknown", AnimStateSeedBody(0x5A5D0002, false));
    std::vector<u8> auOld = AnimStateSeedBody(0x5A5D0003, false);
    // Mode 0 makes the header say version 1; the body bytes stay as the writer made them.
    auOld[0] = 0x00;
    kelto_fuzz::WriteSeed("pasd_version1", auOld);
    // Single records, one entry kind per seed, in each version the readers know.
    Talmor_Actor_AnimStateData_SingleRig xRig;
    xRig.m_uAnimationHash = 7;
    Talmor_Actor_AnimStateData_BlendRegions* pxRegions = Talmor_LevelData_MakeBlendRegions();
    const Talmor_Actor_AnimStateData* apxEntries[] = {&xRig, pxRegions};
    const char* const aszNames[] = {"record_singlerig", "record_blendregions"};
    for (u32 u = 0; u < 2; ++u)
    {
        std::vector<u8> au = kelto_fuzz::Write(
            [&](Kelto_Chunk_Stream& s) { Talmor_Actor_AnimStateData::GetClassFactory().WriteObject(s, apxEntries[u]); });
        // 0x82 is the top bit, for single records, plus 2 in the low three bits, for version 2.
        au.insert(au.begin(), 0x82);
        kelto_fuzz::WriteSeed(aszNames[u], au);
    }
    // Only the blend regions were allocated; xRig is a local and is used again below.
    delete pxRegions;
    // Version 0 of a SingleRig body (a seventh hash) and of a blend-regions body (no fidget template).
    std::vector<u8> auRig0 = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        // The class factory's framing is written by hand, because the factory would write the
        // current body. The last 0 holds the place of the body's size until that is known.
        s << 2u << Talmor_Actor_AnimStateData_SingleRig::uCLASS_HASH << 0u;
        const u32 uStart = s.GetPosition();
        s << 0u;
        static_cast<const Talmor_Actor_AnimStateData_Single&>(xRig).WriteToChunkStream(s);
        for (u32 v = 0; v < 7; ++v)
            s << v;
        const u32 uSize = s.GetPosition() - uStart;
        // Fills in the size, which doesn't count the three framing words. If the record starts at
        // 0, the words sit at 0, 4 and 8, uStart is 12 and the size goes to 8.
        s.Write(4, &uSize, uStart - 4);
    });
    auRig0.insert(auRig0.begin(), 0x82);
    kelto_fuzz::WriteSeed("record_singlerig_v0", auRig0);
    std::vector<u8> auRegions0 = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << 2u << Talmor_Actor_AnimStateData_BlendRegions::uCLASS_HASH << 0u;
        const u32 uStart = s.GetPosition();
        // The leading 0 is the body's version; the framing and the later size patch work as in the
        // SingleRig record above.
        s << 0u << 0u << 9u << 1u;
        s << 0u << 0.0f << 1.0f << 1u << 0u << 0u << 0.0f << 1.0f << 0u << 0u << 0u << 0u << 0u;
        s << 0.5f << 3u;
        Talmor_Actor_AnimStateData_RegionAnim(nullptr).WriteToChunkStream(s);
        const u32 uSize = s.GetPosition() - uStart;
        s.Write(4, &uSize, uStart - 4);
    });
    auRegions0.insert(auRegions0.begin(), 0x82);
    kelto_fuzz::WriteSeed("record_blendregions_v0", auRegions0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteAnimStateSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucMode = pucData[0];
    // Low bits 0 give version 1, 1 gives version 3 and 2 to 7 give version 2, so six of the eight
    // patterns reach the current layout.
    const u32 uVersion = (ucMode & 0x7) == 0 ? 1u : ((ucMode & 0x7) == 1 ? 3u : 2u);
    if (ucMode & 0x80)
    {
        // Reads up to four records in a row and stops at the first that yields no entry. Each is
        // deleted straight after use, so this path returns without clearing the weapon store.
        ReadAnimStateChunk(pucData + 1, uSize - 1, uVersion, [](const Kelto_Chunk_Header&, Kelto_Chunk_Stream& s) {
            for (u32 u = 0; u < 4 && s.GetBytesLeft() > 0; ++u)
            {
                Talmor_Actor_AnimStateData* pxEntry = Talmor_Actor_AnimStateData::CreateFromChunkStream(s);
                if (!pxEntry)
                    break;
                TouchAnimStateEntry(*pxEntry);
                delete pxEntry;
            }
        });
        return 0;
    }
    ReadAnimStateChunk(pucData + 1, uSize - 1, uVersion, [](const Kelto_Chunk_Header& xHeader, Kelto_Chunk_Stream& s) {
        Talmor_Chunk_AnimStateData::ReadFromChunkStream(xHeader, s);
    });
    // The weapon is taken from body bytes 1 to 4, past the mode byte and one body byte, to find
    // what the reader has just stored. Under 6 input bytes it stays 0 and the lookup is still
    // made.
    u32 uWeapon = 0;
    if (uSize >= 6)
        std::memcpy(&uWeapon, pucData + 2, 4);
    if (Talmor_Actor_AnimStateData** ppxCells = Talmor_Actor_AnimStateData::FindWeaponData(uWeapon))
    {
        // A weapon found does not mean that every cell is filled, so each is checked for null.
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
            if (ppxCells[u])
                TouchAnimStateEntry(*ppxCells[u]);
        // The mode byte also serves as unmasked lookup arguments: 0x74 asks for 116, 29 and 7,
        // which tries far larger values than a stored entry need have.
        g_uSink = g_uSink + (Talmor_Actor_AnimStateData::GetAnimStateData(uWeapon, ucMode, ucMode >> 2, ucMode >> 4) != nullptr);
    }
    // Runs even when the lookup found nothing, since the store outlives this call and entries left
    // in it would carry over to the next input.
    Talmor_Actor_AnimStateData::ClearAllWeaponData();
    return 0;
}
