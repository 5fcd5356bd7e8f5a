/*
 * Checks the compound animation kinds through three things: the bytes they write and read, the
 * animation they choose, and the class factory that creates them. Most cases build a stream word
 * by word, read it into an object through the helpers below, then compare the fields, the bytes
 * left over and the captured assert text. The bytes left show how far a refused read got, so the
 * order of words in these cases is the stream layout a reader has to keep. Random choices are
 * checked by how many numbers they take from the global Kelto_Random state, which the counting
 * helper seeds, rewinds and replays.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_flinchtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_hierarchyanim.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_randomanim.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
const u32 COMPOUND_ABSENT_TEXT = 0x00FFFF00u;

// The shared body: version, two texts, the tag collection.
Kelto_TestBytes& CompoundBaseBody(Kelto_TestBytes& x, const std::vector<u32>& auTags, u32 uVersion = 1)
{
    // One text is absent and the other is present, so a read has to get past both forms. The 1
    // after them is the tag collection's own version, and its count follows.
    x.U32(uVersion).U32(COMPOUND_ABSENT_TEXT).String("tools text").U32(1).U32((u32)auTags.size());
    for (u32 u : auTags)
        x.U32(u);
    return x;
}

// Reads the bytes into the object; answers the read's result, the bytes it left in ruLeft.
bool CompoundReadBytes(Kelto_CompoundAnimation& rxAnimation, const std::vector<u8>& au, u32& ruLeft)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    const bool bRead = rxAnimation.ReadFromChunkStream(xStream);
    // Taken after a failed read too, which lets a caller check at which word the read gave up.
    ruLeft = xStream.GetBytesLeft();
    return bRead;
}

std::vector<u8> CompoundWriteBytes(const Kelto_CompoundAnimation& xAnimation)
{
    return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { xAnimation.WriteToChunkStream(s); });
}

// How many draws of the global generator a call made: the generator's state is compared with a
// copy advanced draw by draw.
int CompoundCountDraws(const std::function<void()>& fnCall)
{
    int iLow = 0, iHigh = 0;
    // Each measurement starts from the same state, so the count and the choice made repeat from
    // run to run.
    Kelto_Random::SetSeed(0x1234567u);
    Kelto_Random::GetState(iLow, iHigh);
    fnCall();
    int iAfterLow = 0, iAfterHigh = 0;
    Kelto_Random::GetState(iAfterLow, iAfterHigh);
    // Rewinds to the state before the call, so the same generator can be replayed as the
    // reference.
    Kelto_Random::SetState(iLow, iHigh);
    // The comparison comes before the draw, so a call that took nothing answers 0. A call that
    // took one number misses at 0, steps once and matches at 1. Seven is the highest count that
    // can be recognised. On a match the generator stands where the call left it.
    for (int iDraws = 0; iDraws < 8; ++iDraws)
    {
        int iNowLow = 0, iNowHigh = 0;
        Kelto_Random::GetState(iNowLow, iNowHigh);
        if (iNowLow == iAfterLow && iNowHigh == iAfterHigh)
            return iDraws;
        Kelto_Random::GetIntU();
    }
    // No match within seven draws; -1 equals none of the counts the tests expect.
    return -1;
}

Kelto_CompoundAnimation_FlinchTemplate_Entry CompoundFlinchEntry(float fMin, float fMax, std::vector<u32> auAnims)
{
    Kelto_CompoundAnimation_FlinchTemplate_Entry x;
    x.m_fMinAngle = fMin;
    x.m_fMaxAngle = fMax;
    x.m_xAnimations.Reserve((u32)auAnims.size());
    for (u32 u : auAnims)
        x.m_xAnimations.PushBack(u);
    return x;
}

void CompoundAddFlinchEntry(Kelto_CompoundAnimation_FlinchTemplate& rx, const Kelto_CompoundAnimation_FlinchTemplate_Entry& xEntry)
{
    // Room is made for one more entry on each call, so a template can be filled by repeated calls.
    // The order of the calls is the order of the entries, and the search depends on it.
    rx.GetEntries().Reserve(rx.GetEntries().GetSize() + 1);
    rx.GetEntries().PushBack(xEntry);
}

void CompoundAddBlendEntry(Kelto_CompoundAnimation_BlendTemplate& rx, float f1, float f2,
                           std::vector<std::pair<float, u32>> axKeys)
{
    Kelto_CompoundAnimation_BlendTemplate_Entry xEntry;
    xEntry.m_fFirstValue = f1;
    xEntry.m_fSecondValue = f2;
    // Keys keep the order in which they are given. Two entries may hold the same key; the lookup
    // test relies on that.
    xEntry.m_xKeys.Reserve((u32)axKeys.size());
    for (const auto& x : axKeys)
    {
        Kelto_CompoundAnimation_BlendTemplate_Key xKey;
        xKey.m_fKey = x.first;
        xKey.m_uAnimation = x.second;
        xEntry.m_xKeys.PushBack(xKey);
    }
    rx.GetEntries().Reserve(rx.GetEntries().GetSize() + 1);
    rx.GetEntries().PushBack(xEntry);
}
} // namespace

// The base body is exercised through a RandomAnim. Its stream opens with the kind's own version,
// then comes the base body with its separate version, then the kind's own data.
TEST(CompoundAnimationBase, BaseBodyVersionsAndTags)
{
    // Tags come back in their order; the two texts are written absent.
    Kelto_CompoundAnimation_RandomAnim xWritten;
    xWritten.GetMetaTagList().Reserve(3);
    // The values are out of numeric order, so a list that sorted itself would be caught: index 0
    // has to come back as 30, not 10.
    for (u32 u : {30u, 10u, 20u})
        xWritten.GetMetaTagList().PushBack(u);
    const std::vector<u8> au = CompoundWriteBytes(xWritten);
    Kelto_TestBytes xExpected;
    xExpected.U32(1);
    CompoundBaseBody(xExpected, {30, 10, 20}, 1);
    // Guards the fixed offsets used below, which reach up to byte 20. The two buffers are not
    // compared as a whole, because the expected body holds a real second text where the writer
    // puts the absent word.
    ASSERT_GE(au.size(), xExpected.Size());
    // The kind's version, then the base body with both texts as the absent-text word.
    EXPECT_EQ(std::vector<u8>(au.begin(), au.begin() + 8), std::vector<u8>(xExpected.Get().begin(), xExpected.Get().begin() + 8));
    u32 auWords[3];
    // Copied out instead of read through a cast pointer, since a byte buffer may not be accessed
    // as u32 under the aliasing rules.
    std::memcpy(auWords, au.data() + 8, sizeof(auWords));
    EXPECT_EQ(auWords[0], COMPOUND_ABSENT_TEXT);
    EXPECT_EQ(auWords[1], COMPOUND_ABSENT_TEXT);
    // With each text taking a single word, the tag collection's version lands at byte 16.
    EXPECT_EQ(auWords[2], 1u);
    Kelto_CompoundAnimation_RandomAnim xRead;
    // Starts at a value no check expects, so the 0 below has to come from the read.
    u32 uLeft = 99;
    ASSERT_TRUE(CompoundReadBytes(xRead, au, uLeft));
    EXPECT_EQ(uLeft, 0u);
    ASSERT_EQ(xRead.GetMetaTagList().GetSize(), 3u);
    EXPECT_EQ(xRead.GetMetaTagList()[0], 30u);
    EXPECT_EQ(xRead.GetMetaTagList()[2], 20u);

    // Tag count 0 reads; base versions 0 and 2 fail before the texts (all twelve text bytes left).
    struct Case
    {
        u32 uBaseVersion;
        bool bRead;
        const char* szReport;
    };
    // Versions 0 and 2 are refused with different texts, one as too old and one as too new, and
    // the same general assert goes with both.
    const Case axCases[] = {{1, true, nullptr},
                            {0, false, "This chunk version (0) is no longer supported outside tools"},
                            {2, false, "Unknown chunk version (2), max version recognised is 1"}};
    for (const Case& c : axCases)
    {
        Kelto_TestBytes x;
        x.U32(1);
        // After the base body come the trailing value, then the animation list's version and its
        // count of 0.
        CompoundBaseBody(x, {}, c.uBaseVersion).F32(0.0f).U32(1).U32(0);
        // A new capture for each case, so the count of 0 expected for version 1 does not include
        // reports from another case.
        Kelto_TestAssertCapture xAsserts;
        Kelto_CompoundAnimation_RandomAnim xAnim;
        EXPECT_EQ(CompoundReadBytes(xAnim, x.Get(), uLeft), c.bRead) << c.uBaseVersion;
        EXPECT_TRUE(xAnim.GetMetaTagList().IsEmpty());
        if (c.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
            EXPECT_TRUE(xAsserts.Has("Unexpected chunk-version found."));
            // Eight bytes are gone: the kind's version and the base version that was refused.
            EXPECT_EQ(uLeft, x.Size() - 8);
        }
        else
        {
            EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
            EXPECT_EQ(uLeft, 0u);
        }
    }
    // A tag collection of another version, and a count beyond the bytes left.
    for (u32 uWhich = 0; uWhich < 2; ++uWhich)
    {
        Kelto_TestBytes x;
        x.U32(1).U32(1).U32(COMPOUND_ABSENT_TEXT).U32(COMPOUND_ABSENT_TEXT);
        // The second case is chosen at an overflow: 0x40000000 elements of four bytes need
        // 0x100000000 bytes, which is 0 in 32 bits. A size check done in u32 would let that count
        // through, while only one word, 4 bytes, is really left.
        if (uWhich == 0)
            x.U32(2).U32(0);
        else
            x.U32(1).U32(0x40000000u).U32(5);
        Kelto_TestAssertCapture xAsserts;
        Kelto_CompoundAnimation_RandomAnim xAnim;
        EXPECT_FALSE(CompoundReadBytes(xAnim, x.Get(), uLeft));
        EXPECT_TRUE(xAsserts.Has(uWhich == 0 ? "Unexpected chunk-version found when reading collection"
                                             : "needs more than the 4 bytes left"))
            << xAsserts.Text();
        EXPECT_TRUE(xAnim.GetMetaTagList().IsEmpty());
    }
}

TEST(CompoundAnimationBase, FactoryCloneAndRecords)
{
    Kelto_ClassFactory<Kelto_CompoundAnimation>& xFactory = Kelto_CompoundAnimation::GetClassFactory();
    // Each kind is created from its hash ID alone and has to report that same ID. The object's own
    // hash stays 0 until someone sets it.
    for (u32 uClass : {Kelto_CompoundAnimation_BlendTemplate::CLASS_HASH_ID, Kelto_CompoundAnimation_FlinchTemplate::CLASS_HASH_ID,
                       Kelto_CompoundAnimation_HierarchyAnim::CLASS_HASH_ID, Kelto_CompoundAnimation_RandomAnim::CLASS_HASH_ID})
    {
        Kelto_CompoundAnimation* px = nullptr;
        ASSERT_TRUE(xFactory.CreateClass(uClass, px, true)) << std::hex << uClass;
        ASSERT_TRUE(px);
        EXPECT_EQ(px->GetClassHashID(), uClass);
        EXPECT_EQ(px->GetHashID(), 0u);
        // Takes the pointer by reference and clears it, so the caller is not left with a dangling
        // one.
        Kelto_ClassFactory<Kelto_CompoundAnimation>::DestroyClass(px);
        EXPECT_EQ(px, nullptr);
    }
    // Forwarders are registered in a factory of their own, separate from the one used above.
    EXPECT_TRUE(Kelto_CompoundAnimation_Forwarder::GetClassFactory().IsRegistered(
        Kelto_CompoundAnimation_HierarchyAnimForwarder::CLASS_HASH_ID, true));

    // Clone: same class, hash, list and trailing value, and not the same object.
    Kelto_CompoundAnimation_RandomAnim xSource;
    xSource.SetHashID(0x51A79601);
    xSource.SetTrailingValue(2.5f);
    xSource.GetAnimations().Reserve(2);
    xSource.GetAnimations().PushBack(7);
    xSource.GetAnimations().PushBack(8);
    // The clone belongs to the caller, so a unique_ptr holds it.
    std::unique_ptr<Kelto_CompoundAnimation> pxClone(xSource.Clone());
    ASSERT_TRUE(pxClone);
    EXPECT_NE(pxClone.get(), &xSource);
    // Clone answers a base pointer; the cast proves that the copy has the derived class and was
    // not cut down to the base.
    const auto* pxRandomClone = dynamic_cast<const Kelto_CompoundAnimation_RandomAnim*>(pxClone.get());
    ASSERT_TRUE(pxRandomClone);
    EXPECT_EQ(pxRandomClone->GetHashID(), 0x51A79601u);
    EXPECT_EQ(pxRandomClone->GetTrailingValue(), 2.5f);
    ASSERT_EQ(pxRandomClone->GetAnimations().GetSize(), 2u);
    EXPECT_EQ(pxRandomClone->GetAnimations()[1], 8u);
    // Source and clone share one hash here; both go back to 0 before they are destroyed at the end
    // of the scope.
    xSource.SetHashID(0);
    pxClone->SetHashID(0);

    // Records of an unregistered class: version 2 is stepped over by its size, version 1 cannot be.
    for (u32 uRecordVersion : {1u, 2u})
    {
        Kelto_TestBytes x;
        x.U32(uRecordVersion).U32(0x51A796FFu);
        if (uRecordVersion == 2)
            x.U32(8);
        // Two body words make the 8 bytes that a version 2 record announces, and 0xBEEF stands
        // behind the record. With the size known, the next read gives 0xBEEF; without it, the
        // stream still stands at the body and gives its first word, 1.
        x.U32(1).U32(2).U32(0xBEEFu);
        Kelto_Chunk_Memory_Stream xStream(x.Size(), static_cast<const void*>(x.Get().data()));
        Kelto_TestAssertCapture xAsserts;
        Kelto_CompoundAnimation* px = nullptr;
        // Answers false for both versions: stepping over a record moves the stream on but makes no
        // object, so the pointer stays null.
        EXPECT_FALSE(xFactory.ReadObject(xStream, px, true));
        EXPECT_EQ(px, nullptr);
        EXPECT_TRUE(xAsserts.Has("Failed to create class with hash-ID of 51A796FF - has it been registered?"));
        u32 uAfter = 0;
        xStream >> uAfter;
        EXPECT_EQ(uAfter, uRecordVersion == 2 ? 0xBEEFu : 1u) << uRecordVersion;
    }
}

TEST(CompoundAnimationKinds, BlendTemplate)
{
    Kelto_CompoundAnimation_BlendTemplate xDefault;
    EXPECT_EQ(xDefault.GetAnimationHashID(), 0u);
    EXPECT_EQ(xDefault.FindAnimation(0.0f), 0u);
    // A default template: its version, the base body, an empty entry collection, then 0.2.
    const std::vector<u8> auDefault = CompoundWriteBytes(xDefault);
    Kelto_TestBytes xDefaultBytes;
    // The two pairs of 1 and 0 are the tag collection and the entry collection, each a version and
    // a count. The trailing value closes this kind's stream, whereas a RandomAnim has it before
    // its list.
    xDefaultBytes.U32(1).U32(1).U32(COMPOUND_ABSENT_TEXT).U32(COMPOUND_ABSENT_TEXT).U32(1).U32(0).U32(1).U32(0).F32(0.2f);
    EXPECT_EQ(auDefault, xDefaultBytes.Get());

    // An empty first entry answers 0 even when a later one has keys.
    Kelto_CompoundAnimation_BlendTemplate xTemplate;
    CompoundAddBlendEntry(xTemplate, 1.0f, 2.0f, {});
    CompoundAddBlendEntry(xTemplate, 3.0f, 4.0f, {{0.5f, 0x11}, {1.0f, 0x12}});
    CompoundAddBlendEntry(xTemplate, 5.0f, 6.0f, {{1.0f, 0x13}, {2.0f, 0x14}});
    xTemplate.SetTrailingValue(0.75f);
    // Only this call stops at the first entry. FindAnimation goes on past the empty one, which is
    // why the key 1.0 below is found in the second entry as 0x12 and not in the third as 0x13.
    EXPECT_EQ(xTemplate.GetAnimationHashID(), 0u);
    // Exact float keys; the first entry holding the key wins.
    EXPECT_EQ(xTemplate.FindAnimation(1.0f), 0x12u);
    EXPECT_EQ(xTemplate.FindAnimation(2.0f), 0x14u);
    // The very next float above 1.0 finds nothing, so there is no tolerance and no search for the
    // nearest key.
    EXPECT_EQ(xTemplate.FindAnimation(std::nextafter(1.0f, 2.0f)), 0u);
    Kelto_TestAssertCapture xReserved;
    EXPECT_FALSE(xTemplate.ReservedOperation(nullptr));
    EXPECT_TRUE(xReserved.Has("Not yet implemented"));

    // Round trip.
    const std::vector<u8> au = CompoundWriteBytes(xTemplate);
    Kelto_CompoundAnimation_BlendTemplate xRead;
    u32 uLeft = 99;
    ASSERT_TRUE(CompoundReadBytes(xRead, au, uLeft));
    EXPECT_EQ(uLeft, 0u);
    ASSERT_EQ(xRead.GetEntries().GetSize(), 3u);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_TRUE(xRead.GetEntries()[u] == xTemplate.GetEntries()[u]) << u;
    EXPECT_EQ(xRead.GetTrailingValue(), 0.75f);

    // Version 2 is refused before the base body.
    {
        Kelto_TestBytes x;
        x.U32(2);
        // The tag 5 is there to be missed: the list staying empty shows, together with the four
        // bytes consumed, that the read stopped ahead of the base body.
        CompoundBaseBody(x, {5}).U32(1).U32(0).F32(0.2f);
        Kelto_TestAssertCapture xAsserts;
        Kelto_CompoundAnimation_BlendTemplate xRefused;
        EXPECT_FALSE(CompoundReadBytes(xRefused, x.Get(), uLeft));
        EXPECT_TRUE(xAsserts.Has("Unexpected chunk-version found."));
        EXPECT_EQ(uLeft, x.Size() - 4);
        EXPECT_TRUE(xRefused.GetMetaTagList().IsEmpty());
    }
    // A key of another version fails its entry, the collection and the read: nothing after it is
    // taken for a count.
    {
        Kelto_TestBytes x;
        x.U32(1);
        CompoundBaseBody(x, {});
        x.U32(1).U32(2);                         // two entries
        // An entry is its version, two values, then a key collection with its own version and
        // count.
        x.U32(1).F32(1.0f).F32(2.0f).U32(1).U32(1); // first entry, one key
        x.U32(2).F32(0.5f).U32(0x21);            // the key, of version 2
        x.U32(1).F32(3.0f).F32(4.0f).U32(1).U32(0);
        x.F32(0.2f);
        Kelto_TestAssertCapture xAsserts;
        Kelto_CompoundAnimation_BlendTemplate xBad;
        EXPECT_FALSE(CompoundReadBytes(xBad, x.Get(), uLeft));
        EXPECT_TRUE(xAsserts.Has("Unexpected chunk-version found."));
        // No partly read entries remain after the failure, although the second entry is well
        // formed.
        EXPECT_TRUE(xBad.GetEntries().IsEmpty());
    }
}

TEST(CompoundAnimationKinds, FlinchTemplateRangesAndDraws)
{
    struct Case
    {
        float fMin, fMax, fAngle;
        bool bHeld;
    };
    // Both bounds belong to the range. A minimum above the maximum runs through zero, so 5.5..0.8
    // holds 6.0 and 0.0 but not 3.0, and equal bounds hold the whole circle. Angles outside one
    // turn are brought back into it: 7.5 less a full turn of about 6.283 is 1.217, which lies in
    // 1.0..2.0, while -0.5 becomes about 5.783, which does not.
    const Case axCases[] = {
        {5.5f, 0.8f, 0.0f, true},  {5.5f, 0.8f, 6.0f, true},   {5.5f, 0.8f, 0.8f, true},
        {5.5f, 0.8f, 3.0f, false}, {1.0f, 1.0f, 4.0f, true},   {1.0f, 1.0f, 1.0f, true},
        {5.5f, 0.8f, -0.5f, true}, {5.5f, 0.8f, 7.0f, true},   {1.0f, 2.0f, 7.5f, true},
        {1.0f, 2.0f, -0.5f, false}, {1.0f, 2.0f, 2.5f, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_CompoundAnimation_FlinchTemplate xTemplate;
        // With a single animation the answer depends on the range alone and not on a draw.
        CompoundAddFlinchEntry(xTemplate, CompoundFlinchEntry(c.fMin, c.fMax, {0x31}));
        EXPECT_EQ(xTemplate.FindAnimation(c.fAngle), c.bHeld ? 0x31u : 0u)
            << c.fMin << ".." << c.fMax << " at " << c.fAngle;
    }

    // An entry without animations is skipped; one animation draws nothing, two draw once.
    Kelto_CompoundAnimation_FlinchTemplate xTemplate;
    CompoundAddFlinchEntry(xTemplate, CompoundFlinchEntry(0.0f, 1.0f, {}));
    CompoundAddFlinchEntry(xTemplate, CompoundFlinchEntry(0.0f, 1.0f, {0x41}));
    CompoundAddFlinchEntry(xTemplate, CompoundFlinchEntry(2.0f, 3.0f, {0x42, 0x43}));
    u32 uFound = 0;
    // Draw counts matter because the generator is shared: one draw more or less shifts each number
    // that later users get from it.
    EXPECT_EQ(CompoundCountDraws([&] { uFound = xTemplate.FindAnimation(0.5f); }), 0);
    EXPECT_EQ(uFound, 0x41u);
    // The empty first entry is passed over here, whereas a BlendTemplate answers 0 in the same
    // situation.
    EXPECT_EQ(xTemplate.GetAnimationHashID(), 0x41u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(CompoundCountDraws([&] { uFound = xTemplate.FindAnimation(2.5f); }), 1);
        // Either animation is accepted; the number of draws is what this loop pins down.
        EXPECT_TRUE(uFound == 0x42u || uFound == 0x43u) << uFound;
    }
    // An angle that no entry holds costs no draw, so the range has to be tested before the
    // generator is used.
    EXPECT_EQ(CompoundCountDraws([&] { uFound = xTemplate.FindAnimation(4.0f); }), 0);
    EXPECT_EQ(uFound, 0u);

    // Round trip, and an entry of another version fails the read.
    const std::vector<u8> au = CompoundWriteBytes(xTemplate);
    Kelto_CompoundAnimation_FlinchTemplate xRead;
    u32 uLeft = 99;
    ASSERT_TRUE(CompoundReadBytes(xRead, au, uLeft));
    EXPECT_EQ(uLeft, 0u);
    ASSERT_EQ(xRead.GetEntries().GetSize(), 3u);
    for (u32 u = 0; u < 3; ++u)
        EXPECT_TRUE(xRead.GetEntries()[u] == xTemplate.GetEntries()[u]) << u;

    Kelto_TestBytes x;
    x.U32(1);
    CompoundBaseBody(x, {});
    // Collection version 1 and count 2, then for each entry its version, two angles and an empty
    // animation list. The first entry has version 0, and the valid second one does not rescue the
    // read.
    x.U32(1).U32(2).U32(0).F32(0.0f).F32(1.0f).U32(1).U32(0).U32(1).F32(0.0f).F32(1.0f).U32(1).U32(0);
    Kelto_TestAssertCapture xAsserts;
    Kelto_CompoundAnimation_FlinchTemplate xBad;
    EXPECT_FALSE(CompoundReadBytes(xBad, x.Get(), uLeft));
    EXPECT_TRUE(xAsserts.Has("This chunk version (0) is no longer supported outside tools"));
    EXPECT_TRUE(xBad.GetEntries().IsEmpty());
}

TEST(CompoundAnimationKinds, RandomAndHierarchyAnims)
{
    Kelto_CompoundAnimation_RandomAnim xEmpty;
    u32 uFound = 99;
    EXPECT_EQ(CompoundCountDraws([&] { uFound = xEmpty.GetAnimationHashID(); }), 0);
    EXPECT_EQ(uFound, 0u);
    u32 uIndex = 77;
    EXPECT_EQ(xEmpty.ChooseAnimation(&uIndex), 0u);
    // An empty list leaves the caller's index unwritten, so the index means something only when an
    // animation was found.
    EXPECT_EQ(uIndex, 77u);

    Kelto_CompoundAnimation_RandomAnim xOne;
    xOne.GetAnimations().Reserve(1);
    xOne.GetAnimations().PushBack(0x51);
    // Unlike a flinch entry, a RandomAnim draws even when there is just one animation to choose
    // from. Skipping that draw as needless would change the sequence for later users of the
    // generator.
    EXPECT_EQ(CompoundCountDraws([&] { uFound = xOne.ChooseAnimation(&uIndex); }), 1);
    EXPECT_EQ(uFound, 0x51u);
    EXPECT_EQ(uIndex, 0u);

    // The trailing value comes before the list in the stream.
    Kelto_TestBytes x;
    x.U32(1);
    CompoundBaseBody(x, {9}).F32(1.5f).U32(1).U32(2).U32(0x61).U32(0x62);
    Kelto_CompoundAnimation_RandomAnim xRead;
    u32 uLeft = 99;
    ASSERT_TRUE(CompoundReadBytes(xRead, x.Get(), uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(xRead.GetTrailingValue(), 1.5f);
    ASSERT_EQ(xRead.GetAnimations().GetSize(), 2u);
    EXPECT_EQ(xRead.GetAnimations()[1], 0x62u);
    // Written back, the tools text is gone.
    Kelto_TestBytes xWrittenBack;
    // Reading and writing back does not reproduce the input bytes, so the expected stream is
    // spelled out with the absent word in both text places.
    xWrittenBack.U32(1).U32(1).U32(COMPOUND_ABSENT_TEXT).U32(COMPOUND_ABSENT_TEXT).U32(1).U32(1).U32(9);
    xWrittenBack.F32(1.5f).U32(1).U32(2).U32(0x61).U32(0x62);
    EXPECT_EQ(CompoundWriteBytes(xRead), xWrittenBack.Get());

    // A hierarchy anim round trip says once each way that the kind is not expected in data.
    Kelto_CompoundAnimation_HierarchyAnim xStandIn(0x71);
    EXPECT_EQ(xStandIn.GetAnimationHashID(), 0x71u);
    std::vector<u8> au;
    {
        // This capture ends with the block, which keeps the write's report apart from the one
        // counted for the read.
        Kelto_TestAssertCapture xAsserts;
        au = CompoundWriteBytes(xStandIn);
        EXPECT_EQ(xAsserts.Count("I don't think these should be getting written to chunk streams"), 1u);
    }
    Kelto_TestAssertCapture xAsserts;
    Kelto_CompoundAnimation_HierarchyAnim xBack;
    // The report does not stop the read: it still succeeds and consumes the whole stream.
    ASSERT_TRUE(CompoundReadBytes(xBack, au, uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(xBack.GetAnimationHashID(), 0x71u);
    EXPECT_EQ(xBack.GetTrailingValue(), 0.0f);
    EXPECT_EQ(xAsserts.Count("I don't think these should be getting read from chunk streams"), 1u);
    EXPECT_FALSE(xBack.ReservedOperation(nullptr));
    EXPECT_TRUE(xAsserts.Has("Not yet implemented."));
}
