// Compound animations through the chunk readers with the compound animation system installed.
// The first byte picks what the rest is: without its top bit, the body of a "CPAN" chunk (the
// hash, then a class-factory record of any kind with any body), read once or, with bit 0x20, a
// second time in another resource bank; with bit 0x40 a "QCCA" chunk naming the hash follows.
// With the top bit the rest is the body of a "QCCA" chunk read over two loaded animations. Every
// animation read is asked what it answers, cloned, written and read back; after each input the
// banks go and no animation, library entry or cached answer may be left.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_flinchtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_hierarchyanim.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_randomanim.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"

namespace
{
// Writes to a volatile must be carried out, so the compiler cannot drop the queries whose answers
// are folded into it.
volatile u32 g_uSink = 0;
const u32 FUZZ_BANK_A = 0x51A79650;
const u32 FUZZ_BANK_B = 0x51A79651;
const u32 FUZZ_TAG_A = 0x51A79660;
const u32 FUZZ_TAG_B = 0x51A79661;
const u32 FUZZ_LOADED_A = 0x51A79670;
const u32 FUZZ_LOADED_B = 0x51A79671;

// Wraps a body in a 16-byte header whose size field counts the header too, then reads it back
// through a memory stream and hands the header to xRead. The four zero bytes at the end lie
// outside that size: a 5-byte body gives a stated size of 21 in a buffer of 25.
template <class F> void ReadCompoundChunk(u32 uType, const u8* pucData, size_t uSize, F&& xRead)
{
    std::vector<u8> aucChunk(16 + uSize + 4, 0);
    const u32 auHeader[4] = {uType, (u32)(16 + uSize), 1, 0};
    std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
    if (uSize)
        std::memcpy(aucChunk.data() + 16, pucData, uSize);
    Kelto_Chunk_Memory_Stream xStream((u32)aucChunk.size(), (const void*)aucChunk.data());
    alignas(4) u32 auRead[4] = {};
    // The ID is read first and the rest of the header joins it in the same array. If either step
    // fails, xRead is not called.
    if (!xStream.GetNewChunkID(auRead) || !xStream.GetNewChunkHeader(auRead, 16))
        return;
    xRead(auRead, xStream);
    xStream.EndChunkRead(false);
}

void ReadCPAN(const u8* pucData, size_t uSize)
{
    ReadCompoundChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), pucData, uSize,
                      [](const u32* puHeader, Kelto_Chunk_Stream& s) { Kelto_Chunk_CompoundAnimation::Process(puHeader, s); });
}

void ReadQCCA(const u8* pucData, size_t uSize)
{
    ReadCompoundChunk(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), pucData, uSize, [](const u32* puHeader, Kelto_Chunk_Stream& s) {
        Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation::Process(puHeader, s);
    });
}

// Folds the animation's answers into the sink, then sends a clone through the class factory's
// writer and reader. The clone is destroyed before the reading starts, so the second object has to
// come from the written bytes alone.
void TouchCompoundAnimation(const Kelto_CompoundAnimation& xAnimation)
{
    u32 u = xAnimation.GetAnimationHashID() ^ xAnimation.GetMetaTagList().GetSize();
    // The cast gives null for other classes, so each kind gets only its own questions. The blend
    // is asked at 0 and 1, the ends of the seed's keys.
    if (const auto* pxBlend = dynamic_cast<const Kelto_CompoundAnimation_BlendTemplate*>(&xAnimation))
        u ^= pxBlend->FindAnimation(0.0f) ^ pxBlend->FindAnimation(1.0f);
    if (const auto* pxFlinch = dynamic_cast<const Kelto_CompoundAnimation_FlinchTemplate*>(&xAnimation))
        u ^= pxFlinch->FindAnimation(-0.5f) ^ pxFlinch->FindAnimation(3.0f) ^ pxFlinch->FindAnimation(7.0f);
    g_uSink = g_uSink + u;
    // The copy is unregistered and goes without touching the registered one.
    Kelto_CompoundAnimation* pxCopy = xAnimation.Clone();
    if (!pxCopy)
        return;
    Kelto_Chunk_Memory_Stream xWrite(64, true);
    Kelto_CompoundAnimation::GetClassFactory().WriteObject(xWrite, static_cast<const Kelto_CompoundAnimation*>(pxCopy));
    Kelto_ClassFactory<Kelto_CompoundAnimation>::DestroyClass(pxCopy);
    // The length is the write position, so only bytes really written are offered, not the whole
    // buffer. xWrite has to outlive this stream's use of its buffer.
    Kelto_Chunk_Memory_Stream xRead(xWrite.GetPosition(), static_cast<const void*>(xWrite.GetBuffer()));
    // Starts as null because the reader may make no object; DestroyClass is then handed that null.
    Kelto_CompoundAnimation* pxAgain = nullptr;
    Kelto_CompoundAnimation::GetClassFactory().ReadObject(xRead, pxAgain, true);
    Kelto_ClassFactory<Kelto_CompoundAnimation>::DestroyClass(pxAgain);
}

// Reaches animations in two ways, by hash and through the query cache, so one animation may be
// touched twice. Either way may find nothing.
void TouchEverything(u32 uHash)
{
    if (const Kelto_CompoundAnimation* px = Kelto_CompoundAnimation_System::FindCompoundAnimation(uHash))
        TouchCompoundAnimation(*px);
    Kelto_MetaTag_Query xQuery;
    xQuery.uNumElements = 2;
    // The same two tag and number pairs, in the same order, as the second query of the QCCA seeds,
    // so those seeds lead to a cached answer here.
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(FUZZ_TAG_A, 1);
    xQuery.axElements[1] = Kelto_MetaTag_QueryElement(FUZZ_TAG_B, 3);
    // The static_cast in the loop relies on this cache holding compound animations only.
    if (const auto* pxList = Kelto_CompoundAnimation_System::GetQueryCache().Find(xQuery))
        for (u32 u = 0; u < pxList->GetSize(); ++u)
            TouchCompoundAnimation(*static_cast<const Kelto_CompoundAnimation*>((*pxList)[u]));
}

// What every input must leave: nothing.
void ResetCompoundSystem()
{
    // Everything is released before anything is counted. Bank B exists only for inputs with bit
    // 0x20, and bank A may already be gone, so destroying a missing bank has to be harmless.
    Kelto_CompoundAnimation_System::Reset();
    Kelto_Resource_System::DestroyResourceBank(FUZZ_BANK_A);
    Kelto_Resource_System::DestroyResourceBank(FUZZ_BANK_B);
    // Anything left here would carry over into the next input and make its result depend on
    // earlier ones, so the run stops at once.
    if (Kelto_CompoundAnimation_System::GetNumCompoundAnimations() != 0 ||
        Kelto_CompoundAnimation_System::GetLibrary().GetNumTagLists() != 0 ||
        Kelto_CompoundAnimation_System::GetQueryCache().GetSize() != 0)
        __builtin_trap();
    // The two tags are added once at start-up and outlive every input, so their animation counts
    // must come back to zero each time.
    for (u32 uTag : {FUZZ_TAG_A, FUZZ_TAG_B})
    {
        const Kelto_MetaTag_AncestorsEntry* px = Kelto_MetaTag_Library::FindAncestors(uTag);
        if (px && px->m_xNodes[0].m_uNumberOfRegistersAnimations != 0)
            __builtin_trap();
    }
}

// The hash takes the first four bytes, where LLVMFuzzerTestOneInput looks for it after the mode
// byte, and the factory's record follows.
std::vector<u8> CompoundRecordBody(u32 uHash, const Kelto_CompoundAnimation& xAnimation)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << uHash;
        Kelto_CompoundAnimation::GetClassFactory().WriteObject(s, &xAnimation);
    });
}

// Tag B has the larger value and goes in first, so the stored list is not in ascending order.
void CompoundTags(Kelto_CompoundAnimation& rx)
{
    rx.GetMetaTagList().Reserve(2);
    rx.GetMetaTagList().PushBack(FUZZ_TAG_B);
    rx.GetMetaTagList().PushBack(FUZZ_TAG_A);
}

void WriteCompoundSeeds()
{
    Kelto_CompoundAnimation_BlendTemplate xBlend;
    CompoundTags(xBlend);
    Kelto_CompoundAnimation_BlendTemplate_Entry xEntry;
    xEntry.m_xKeys.Reserve(2);
    xEntry.m_xKeys.PushBack(Kelto_CompoundAnimation_BlendTemplate_Key{0.0f, 0x11});
    xEntry.m_xKeys.PushBack(Kelto_CompoundAnimation_BlendTemplate_Key{1.0f, 0x12});
    xBlend.GetEntries().Reserve(1);
    xBlend.GetEntries().PushBack(xEntry);
    Kelto_CompoundAnimation_FlinchTemplate xFlinch;
    Kelto_CompoundAnimation_FlinchTemplate_Entry xRange;
    // The minimum lies above the maximum, so the range runs through zero. Of the angles asked in
    // TouchCompoundAnimation, -0.5 is 5.78 after a full turn and 7.0 is 0.72, both within it,
    // while 3.0 is outside.
    xRange.m_fMinAngle = 5.5f;
    xRange.m_fMaxAngle = 0.8f;
    xRange.m_xAnimations.Reserve(2);
    xRange.m_xAnimations.PushBack(0x21);
    xRange.m_xAnimations.PushBack(0x22);
    xFlinch.GetEntries().Reserve(1);
    xFlinch.GetEntries().PushBack(xRange);
    Kelto_CompoundAnimation_RandomAnim xRandom;
    CompoundTags(xRandom);
    xRandom.GetAnimations().Reserve(2);
    xRandom.GetAnimations().PushBack(0x31);
    xRandom.GetAnimations().PushBack(0x32);
    Kelto_CompoundAnimation_HierarchyAnim xStandIn(0x41);
    const Kelto_CompoundAnimation* apx[] = {&xBlend, &xFlinch, &xRandom, &xStandIn};
    const char* const aszNames[] = {"cpan_blend", "cpan_flinch", "cpan_random", "cpan_hierarchyanim"};
    // Matched by index with the animations and names above. Together the four modes cover a second
    // bank with a QCCA chunk, neither, the bank alone and the chunk alone.
    const u8 aucModes[] = {0x60, 0x00, 0x20, 0x40};
    for (u32 u = 0; u < 4; ++u)
    {
        std::vector<u8> au = CompoundRecordBody(0x51A79680 + u, *apx[u]);
        au.insert(au.begin(), aucModes[u]);
        kelto_fuzz::WriteSeed(aszNames[u], au);
    }
    // After the mode byte and hash come record version 2, a class hash, a body size of 8 and the
    // two words that fill it. The u8 cast and the u suffixes set the width of each field, so they
    // matter here.
    kelto_fuzz::WriteSeed("cpan_unregistered", kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << (u8)0x00 << 0x51A79684u << 2u << 0x51A796FFu << 8u << 1u << 2u;
    }));
    // The class hash is 0 and the record ends there, without a body size.
    kelto_fuzz::WriteSeed("cpan_no_class", kelto_fuzz::Write([](Kelto_Chunk_Stream& s) { s << (u8)0x00 << 0x51A79685u << 2u << 0u; }));
    // Before the mode byte goes in, bytes 0 to 3 are the hash, 4 to 7 the record version, 8 to 11
    // the class and 12 to 15 the body size. Inserting the mode byte earlier would shift all these
    // offsets by one.
    std::vector<u8> auOld = CompoundRecordBody(0x51A79686, xRandom);
    auOld[4] = 1; // record version 1: no body size
    auOld.erase(auOld.begin() + 12, auOld.begin() + 16);
    auOld.insert(auOld.begin(), 0x00);
    kelto_fuzz::WriteSeed("cpan_record_v1", auOld);
    // Both versions store the same two queries; version 1 has one more word after the tag pairs of
    // each.
    for (u32 uVersion : {1u, 2u})
    {
        std::vector<u8> au = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
            s << (u8)0x80 << uVersion << 2u;
            s << 1u << 1u << FUZZ_TAG_A << 1u;
            if (uVersion == 1)
                s << 0u;
            // Three results follow, and the middle hash is not one that LoadTwoAnimations loads,
            // so a missing animation is met between two present ones.
            s << 0u << 3u << FUZZ_LOADED_A << 0x51A796FEu << FUZZ_LOADED_B;
            s << 1u << 2u << FUZZ_TAG_A << 1u << FUZZ_TAG_B << 3u;
            if (uVersion == 1)
                s << 0u;
            s << 9u << 1u << FUZZ_LOADED_B;
        });
        kelto_fuzz::WriteSeed(uVersion == 1 ? "qcca_v1" : "qcca_v2", au);
    }
}

// Loads through ReadCPAN, the same path the inputs take, and so needs a resource bank to exist
// already. The first animation has both tags, the second has no tags and no entries.
void LoadTwoAnimations()
{
    Kelto_CompoundAnimation_RandomAnim xA;
    CompoundTags(xA);
    xA.GetAnimations().Reserve(1);
    xA.GetAnimations().PushBack(0x51);
    std::vector<u8> au = CompoundRecordBody(FUZZ_LOADED_A, xA);
    ReadCPAN(au.data(), au.size());
    Kelto_CompoundAnimation_FlinchTemplate xB;
    au = CompoundRecordBody(FUZZ_LOADED_B, xB);
    ReadCPAN(au.data(), au.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteCompoundSeeds);
    Kelto_Resource_System::Initialise();
    Kelto_MetaTag_Library& xTags = Kelto_MetaTag_Library::GetGlobal();
    xTags.AddTag(FUZZ_TAG_A, Kelto_MetaTag("FuzzCompoundA", 0, 3));
    xTags.AddTag(FUZZ_TAG_B, Kelto_MetaTag("FuzzCompoundB", 0, 1));
    // Has to follow both AddTag calls, since ResetCompoundSystem looks the tags up among the
    // ancestors.
    xTags.RebuildAncestorsTable();
    Kelto_CompoundAnimation_System::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // This return comes before any bank is made; past this point every path has to reach
    // ResetCompoundSystem.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucMode = pucData[0];
    Kelto_Resource_System::CreateResourceBank(FUZZ_BANK_A, "FuzzCompoundA", 3);
    if (ucMode & 0x80)
    {
        LoadTwoAnimations();
        ReadQCCA(pucData + 1, uSize - 1);
        TouchEverything(FUZZ_LOADED_A);
    }
    else
    {
        ReadCPAN(pucData + 1, uSize - 1);
        // An input under five bytes has no whole hash, so the lookup is then made with 0.
        u32 uHash = 0;
        if (uSize >= 5)
            std::memcpy(&uHash, pucData + 1, 4);
        if (ucMode & 0x20)
        {
            // The same body is read again with the second bank in place, then the first bank goes.
            // A lookup after that must not return an animation that went with bank A.
            Kelto_Resource_System::CreateResourceBank(FUZZ_BANK_B, "FuzzCompoundB", 4);
            ReadCPAN(pucData + 1, uSize - 1);
            Kelto_Resource_System::DestroyResourceBank(FUZZ_BANK_A);
        }
        if (ucMode & 0x40)
        {
            // A version 2 body with one query on tag A and two results. The input's own animation
            // may be present, while FUZZ_LOADED_A was not loaded on this path unless the input
            // used that hash itself.
            const std::vector<u8> au = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                s << 2u << 1u << 1u << 1u << FUZZ_TAG_A << 1u << 0u << 2u << uHash << FUZZ_LOADED_A;
            });
            ReadQCCA(au.data(), au.size());
        }
        TouchEverything(uHash);
    }
    ResetCompoundSystem();
    return 0;
}
