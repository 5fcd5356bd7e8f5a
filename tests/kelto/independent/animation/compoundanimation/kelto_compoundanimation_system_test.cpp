/*
 * Follows compound animations from a written record through loading, lookup by hash or tags,
 * sharing between resource banks, and destruction. Records are made with the class factory's own
 * writer and read back through the system, which keeps each animation by hash and files tagged
 * ones in a library that the query cache searches. The tag tables, banks, library and cache are
 * global, so the fixture sets them up and clears them around each of its tests. Tag counters serve
 * as the check that filing and unfiling balance. The last test works without the fixture, because
 * it is about what happens when nothing is shut down.
 */
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_blendtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_flinchtemplate.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_hierarchyanim.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_randomanim.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// The two banks the tests create. TearDown destroys both by these hashes, so a bank made under
// another hash would have to be cleaned up by its own test.
const u32 COMPOUND_BANK_A = 0x51A79620;
const u32 COMPOUND_BANK_B = 0x51A79621;

u32 CompoundTag(const char* sz)
{
    return Kelto_GetHashID(sz);
}

// The record a kind's own writer makes for the object, as a "CPAN" chunk holds it after the hash.
std::vector<u8> CompoundRecord(const Kelto_CompoundAnimation& xAnimation)
{
    return Kelto_TestWrite(
        [&](Kelto_Chunk_Stream& s) { Kelto_CompoundAnimation::GetClassFactory().WriteObject(s, &xAnimation); });
}

// The hash is passed apart because the record does not hold it. A null result means that no
// animation was made.
Kelto_CompoundAnimation* CompoundLoad(const std::vector<u8>& au, u32 uHash, u32* puLeft = nullptr)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    Kelto_CompoundAnimation* px = Kelto_CompoundAnimation_System::CreateFromChunkStream(xStream, uHash);
    // Filled in on failure too, so a test can see how far a rejected record was read.
    if (puLeft)
        *puLeft = xStream.GetBytesLeft();
    return px;
}

// Holds exactly one animation, so the random choice can only give uAnimation and
// GetAnimationHashID can be compared with a fixed value.
Kelto_CompoundAnimation_RandomAnim CompoundTaggedRandom(std::vector<u32> auTags, u32 uAnimation)
{
    Kelto_CompoundAnimation_RandomAnim x;
    x.GetMetaTagList().Reserve((u32)auTags.size());
    for (u32 u : auTags)
        x.GetMetaTagList().PushBack(u);
    x.GetAnimations().Reserve(1);
    x.GetAnimations().PushBack(uAnimation);
    return x;
}

// Gives all elements the same mode, in the order of the tags passed.
Kelto_MetaTag_Query CompoundQuery(std::vector<u32> auTags, u32 uMode = 0)
{
    Kelto_MetaTag_Query q;
    for (u32 u : auTags)
        q.axElements[q.uNumElements++] = Kelto_MetaTag_QueryElement(u, uMode);
    return q;
}

// Tells how many animations are registered under a tag, from the first node of its ancestors
// entry. A tag with no entry gives 999, so a missing table is not mistaken for a count of 0.
u32 CompoundCounter(const char* szTag)
{
    const Kelto_MetaTag_AncestorsEntry* px = Kelto_MetaTag_Library::FindAncestors(CompoundTag(szTag));
    return px ? px->m_xNodes[0].m_uNumberOfRegistersAnimations : 999u;
}

// Empties the global library and table before filling them, so tags left by other tests do not
// count. CompoundFront is a child of CompoundHit, which the fallback query relies on;
// CompoundRifle stands apart from both.
void CompoundSetUpTags()
{
    Kelto_MetaTag_Library& xLibrary = Kelto_MetaTag_Library::GetGlobal();
    xLibrary.Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    const Kelto_MetaTag axTags[] = {Kelto_MetaTag("CompoundHit", 0, 5), Kelto_MetaTag("CompoundFront", CompoundTag("CompoundHit"), 5),
                                    Kelto_MetaTag("CompoundRifle", 0, 2)};
    for (const Kelto_MetaTag& x : axTags)
        xLibrary.AddTag(x.GetHashID(), x);
    // Has to come after the last AddTag: the counters are read from the table built here.
    xLibrary.RebuildAncestorsTable();
}

class CompoundSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Resource_System::Initialise();
        CompoundSetUpTags();
        Kelto_CompoundAnimation_System::Initialise();
    }
    void TearDown() override
    {
        // Goes first, while the tag table still exists, because destroying filed animations puts
        // the tag counters back. It also runs after a test that has already shut the system down,
        // and the banks below are not made by every test.
        Kelto_CompoundAnimation_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(COMPOUND_BANK_A);
        Kelto_Resource_System::DestroyResourceBank(COMPOUND_BANK_B);
        Kelto_MetaTag_Library::GetGlobal().Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
    }
};
} // namespace

TEST_F(CompoundSystemTest, LoadsKeepsAndFindsByHashAndTags)
{
    const Kelto_CompoundAnimation_RandomAnim xTagged = CompoundTaggedRandom({CompoundTag("CompoundHit")}, 0x81);
    Kelto_CompoundAnimation* pxTagged = CompoundLoad(CompoundRecord(xTagged), 0x51A79601);
    ASSERT_TRUE(pxTagged);
    EXPECT_EQ(pxTagged->GetHashID(), 0x51A79601u);
    EXPECT_EQ(pxTagged->GetAnimationHashID(), 0x81u);
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79601), pxTagged);
    EXPECT_EQ(CompoundCounter("CompoundHit"), 1u);

    // No tags: kept and found by hash, never filed.
    const Kelto_CompoundAnimation_RandomAnim xUntagged = CompoundTaggedRandom({}, 0x82);
    Kelto_CompoundAnimation* pxUntagged = CompoundLoad(CompoundRecord(xUntagged), 0x51A79602);
    ASSERT_TRUE(pxUntagged);
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79602), pxUntagged);
    // Two animations are held but there is one tag list, because the untagged one is not filed.
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetLibrary().GetNumTagLists(), 1u);
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetNumCompoundAnimations(), 2u);

    // The cache asks the library once per query; a reset forgets the answers, not the animations.
    Kelto_MetaTaggedResource_QueryCache& xCache = Kelto_CompoundAnimation_System::GetQueryCache();
    // Nothing is tagged CompoundFront. The fallback mode lets the query climb to its parent
    // CompoundHit, where the tagged animation is filed.
    const auto* pxFound = xCache.Find(CompoundQuery({CompoundTag("CompoundFront")}, Kelto_MetaTag_FallbackModes::MODE_FALLBACK));
    ASSERT_TRUE(pxFound);
    ASSERT_EQ(pxFound->GetSize(), 1u);
    EXPECT_EQ((*pxFound)[0], pxTagged);
    // An answer without matches is an empty list, not null, and it is cached like any other.
    const auto* pxNothing = xCache.Find(CompoundQuery({CompoundTag("CompoundRifle")}));
    ASSERT_TRUE(pxNothing);
    EXPECT_EQ(pxNothing->GetSize(), 0u);
    // Something filed under the query now is not seen: the empty answer is kept, not searched again.
    const Kelto_CompoundAnimation_RandomAnim xRifle = CompoundTaggedRandom({CompoundTag("CompoundRifle")}, 0x83);
    ASSERT_TRUE(CompoundLoad(CompoundRecord(xRifle), 0x51A79603));
    // The same pointer shows that the kept entry answered, although a matching animation has been
    // loaded since.
    EXPECT_EQ(xCache.Find(CompoundQuery({CompoundTag("CompoundRifle")})), pxNothing);
    EXPECT_EQ(pxNothing->GetSize(), 0u);

    Kelto_CompoundAnimation_System::Reset();
    EXPECT_EQ(xCache.GetSize(), 0u);
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79601), pxTagged);
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79602), pxUntagged);
    // With the cache emptied, the query reaches the library again and now finds the rifle
    // animation.
    const auto* pxAgain = xCache.Find(CompoundQuery({CompoundTag("CompoundRifle")}));
    ASSERT_TRUE(pxAgain && pxAgain->GetSize() == 1u);

    // Shutdown destroys them and puts the counters back.
    Kelto_CompoundAnimation_System::Shutdown();
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetNumCompoundAnimations(), 0u);
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetLibrary().GetNumTagLists(), 0u);
    EXPECT_EQ(CompoundCounter("CompoundHit"), 0u);
    EXPECT_EQ(CompoundCounter("CompoundRifle"), 0u);
}

TEST_F(CompoundSystemTest, RecordsThatGiveNoAnimation)
{
    // An unregistered kind: two reports of the class factory, then the system's; the stream is
    // left after the body.
    {
        Kelto_TestBytes x;
        // The record's version, the class hash, a body length of 12, then three words of body, 3 x
        // 4 = 12 bytes. The last word lies past the record and must be the 4 bytes left unread.
        x.U32(2).U32(0x51A796FE).U32(12).U32(1).U32(2).U32(3).U32(0xBEEF);
        Kelto_TestAssertCapture xAsserts;
        u32 uLeft = 0;
        EXPECT_EQ(CompoundLoad(x.Get(), 0x51A79604, &uLeft), nullptr);
        EXPECT_EQ(uLeft, 4u);
        const std::vector<Kelto_TestAssertCapture::Report> axReports = xAsserts.Reports();
        ASSERT_EQ(axReports.size(), 3u) << xAsserts.Text();
        EXPECT_EQ(axReports[0].sMessage, "Failed to create class with hash-ID of 51A796FE - has it been registered?");
        EXPECT_EQ(axReports[1].sMessage, "Failed to create class with hash-ID of 51A796FE - has it been registered?");
        EXPECT_EQ(axReports[2].sMessage, "Failed to create a compound-animation from the specified chunk-stream.");
    }
    // Class 0, a record of another version, a kind body that fails: no animation, one report of
    // the system each, nothing kept.
    Kelto_CompoundAnimation_BlendTemplate xBlend;
    std::vector<u8> auBadBody = CompoundRecord(xBlend);
    // The version, class hash and body length take 4 bytes each, so offset 12 is the first byte of
    // the body. The outer record stays valid and only the kind's own reader refuses it.
    auBadBody[12] = 2; // the blend template's own version
    const std::vector<std::vector<u8>> aauCases = {Kelto_TestBytes().U32(2).U32(0).Get(),
                                                   Kelto_TestBytes().U32(3).U32(0x44F3E7F8).Get(), auBadBody};
    for (const std::vector<u8>& au : aauCases)
    {
        // A new capture for each case, so the count of one report does not add up over the loop.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(CompoundLoad(au, 0x51A79605), nullptr);
        EXPECT_EQ(xAsserts.Count("Failed to create a compound-animation from the specified chunk-stream."), 1u)
            << xAsserts.Text();
        // The class factory stays silent in these cases, which sets them apart from the
        // unregistered kind above.
        EXPECT_FALSE(xAsserts.Has("has it been registered?"));
    }
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetNumCompoundAnimations(), 0u);
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79605), nullptr);
}

TEST_F(CompoundSystemTest, OneAnimationAcrossTwoBanks)
{
    const std::vector<u8> au = CompoundRecord(CompoundTaggedRandom({CompoundTag("CompoundHit")}, 0x91));
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(COMPOUND_BANK_A, "CompoundA", 3));
    Kelto_CompoundAnimation* pxFirst = CompoundLoad(au, 0x51A79606);
    ASSERT_TRUE(pxFirst);
    // A load goes to the bank created last, so making the second bank here is what places the next
    // copy there.
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(COMPOUND_BANK_B, "CompoundB", 4));
    Kelto_TestAssertCapture xAsserts;
    // The second copy goes; the kept one stays filed, without a report of a second filing.
    EXPECT_EQ(CompoundLoad(au, 0x51A79606), pxFirst);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetNumCompoundAnimations(), 1u);
    EXPECT_EQ(CompoundCounter("CompoundHit"), 1u);
    Kelto_CompoundAnimation_System::Library::ResourceList xFound;
    ASSERT_TRUE(Kelto_CompoundAnimation_System::GetLibrary().FindResource(CompoundQuery({CompoundTag("CompoundHit")}), xFound));
    ASSERT_EQ(xFound.GetSize(), 1u);
    EXPECT_EQ(xFound[0], pxFirst);

    // The animation belongs to both banks, so it outlives the first and stays filed. Destroying
    // the second removes the last hold, and the hash, the tag list and the counter all go with it.
    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(COMPOUND_BANK_A));
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79606), pxFirst);
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetLibrary().GetNumTagLists(), 1u);
    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(COMPOUND_BANK_B));
    EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A79606), nullptr);
    EXPECT_EQ(Kelto_CompoundAnimation_System::GetLibrary().GetNumTagLists(), 0u);
    EXPECT_EQ(CompoundCounter("CompoundHit"), 0u);
}

// A cached answer that names an animation goes with it: a bank freed mid-level leaves no freed animation behind
// for the next tag query, and the answer is searched again from what is left.
TEST_F(CompoundSystemTest, AnAnimationThatGoesLeavesNoCachedAnswerNamingIt)
{
    const std::vector<u8> au = CompoundRecord(CompoundTaggedRandom({CompoundTag("CompoundHit")}, 0x93));
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(COMPOUND_BANK_A, "CompoundA", 3));
    Kelto_CompoundAnimation* pxGoing = CompoundLoad(au, 0x51A79607);
    ASSERT_TRUE(pxGoing);
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(COMPOUND_BANK_B, "CompoundB", 4));
    Kelto_CompoundAnimation* pxStaying = CompoundLoad(
        CompoundRecord(CompoundTaggedRandom({CompoundTag("CompoundHit")}, 0x94)), 0x51A79608);
    ASSERT_TRUE(pxStaying);
    Kelto_MetaTaggedResource_QueryCache& xCache = Kelto_CompoundAnimation_System::GetQueryCache();
    // Kept for both lookups, so the second one asks for exactly the key whose entry was dropped.
    const Kelto_MetaTag_Query xQuery = CompoundQuery({CompoundTag("CompoundHit")});
    const auto* pxBefore = xCache.Find(xQuery);
    ASSERT_TRUE(pxBefore);
    ASSERT_EQ(pxBefore->GetSize(), 2u);

    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(COMPOUND_BANK_A));
    // The whole entry goes, not just the one animation in it, so pxBefore must not be read from
    // here on.
    EXPECT_EQ(xCache.GetSize(), 0u);
    const auto* pxAfter = xCache.Find(xQuery);
    ASSERT_TRUE(pxAfter);
    ASSERT_EQ(pxAfter->GetSize(), 1u);
    EXPECT_EQ((*pxAfter)[0], pxStaying);
}

TEST_F(CompoundSystemTest, CopiesAndClones)
{
    // Makes an empty animation straight from a class hash, with no record. Class 0 names no kind
    // and gives null below.
    Kelto_CompoundAnimation* pxHeld =
        Kelto_CompoundAnimation_System::CreateCompoundAnimation(Kelto_CompoundAnimation_FlinchTemplate::CLASS_HASH_ID, 0x51A79607);
    ASSERT_TRUE(pxHeld);
    EXPECT_EQ(pxHeld->GetClassHashID(), Kelto_CompoundAnimation_FlinchTemplate::CLASS_HASH_ID);
    EXPECT_EQ(Kelto_CompoundAnimation_System::CreateCompoundAnimation(0, 0x51A79608), nullptr);

    // A copy under a held hash answers the held one.
    const Kelto_CompoundAnimation_RandomAnim xOther = CompoundTaggedRandom({CompoundTag("CompoundRifle")}, 0xA1);
    {
        Kelto_TestAssertCapture xAsserts;
        // The held animation is a flinch template and the copy asked for is a random one, so a
        // caller can get back another kind than it passed in and should check before casting. The
        // clash is reported as well.
        EXPECT_EQ(Kelto_CompoundAnimation_System::CreateCopy(xOther, 0x51A79607), pxHeld);
        EXPECT_TRUE(xAsserts.Has("Resource already present in this Resource Bank for Resource Set Compound-Animations"));
    }
    // The copy that was turned down must leave no registration behind.
    EXPECT_EQ(CompoundCounter("CompoundRifle"), 0u);

    // A clone of a filed animation carries its hash; destroying the clone leaves the filing.
    Kelto_CompoundAnimation* pxFiled = Kelto_CompoundAnimation_System::CreateCopy(xOther, 0x51A79609);
    ASSERT_TRUE(pxFiled);
    ASSERT_NE(pxFiled, &xOther);
    EXPECT_EQ(CompoundCounter("CompoundRifle"), 1u);
    // The clone shares the hash but is not filed, so the counter stays at 1. It belongs to the
    // caller, who destroys it through the class factory; doing so must not unfile the original.
    Kelto_CompoundAnimation* pxClone = pxFiled->Clone();
    ASSERT_TRUE(pxClone);
    EXPECT_EQ(pxClone->GetHashID(), 0x51A79609u);
    Kelto_ClassFactory<Kelto_CompoundAnimation>::DestroyClass(pxClone);
    EXPECT_EQ(CompoundCounter("CompoundRifle"), 1u);
    Kelto_CompoundAnimation_System::Library::ResourceList xFound;
    ASSERT_TRUE(Kelto_CompoundAnimation_System::GetLibrary().FindResource(CompoundQuery({CompoundTag("CompoundRifle")}), xFound));
    EXPECT_EQ(xFound[0], pxFiled);
}

TEST_F(CompoundSystemTest, ForwardedFindWrapsHierarchyAnimations)
{
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(COMPOUND_BANK_A, "CompoundA", 3));
    Kelto_MetaTaggedResource_Library<Kelto_HierarchyAnim>& xAnims = Kelto_Animation_System::GetHierarchyAnimLibrary();
    Kelto_HierarchyAnim* apxAnims[2] = {};
    const char* aszNames[2] = {"compound_forward_a", "compound_forward_b"};
    for (u32 u = 0; u < 2; ++u)
    {
        ASSERT_TRUE(Kelto_Animation_System::GetOrCreateHierarchyAnim(aszNames[u], apxAnims[u]));
        // The tags go on before Register, which is given only the hash and the animation and so
        // has to take the tags from the animation itself.
        apxAnims[u]->m_xMetaTags.Reserve(1);
        apxAnims[u]->m_xMetaTags.PushBack(CompoundTag("CompoundHit"));
        ASSERT_TRUE(xAnims.Register(apxAnims[u]->GetHashID(), apxAnims[u]));
    }
    Kelto_CompoundAnimation_Forwarder* pxForwarder = nullptr;
    ASSERT_TRUE(Kelto_CompoundAnimation_Forwarder::GetClassFactory().CreateClass(
        Kelto_CompoundAnimation_HierarchyAnimForwarder::CLASS_HASH_ID, pxForwarder, true));
    ASSERT_TRUE(pxForwarder);
    // CreateClass hands over a raw pointer; from here the forwarder is freed even when an
    // assertion leaves the test early.
    std::unique_ptr<Kelto_CompoundAnimation_Forwarder> pxOwned(pxForwarder);

    Kelto_MetaTag_List xTags;
    xTags.Reserve(1);
    xTags.PushBack(CompoundTag("CompoundHit"));
    const u32 uListHash = Kelto_MetaTaggedResource_LibraryBase::GetListHash(xTags);
    Kelto_Collection_Vector<Kelto_CompoundAnimation*> xOut;
    xOut.Reserve(1);
    // A leftover entry, there to show that a lookup that finds nothing also empties the output
    // list.
    xOut.PushBack(nullptr);
    // The tags are right and only the list hash is off by one bit, so the miss shows that the list
    // is looked up by its hash.
    EXPECT_FALSE(pxForwarder->FindResourcesForwarded(uListHash ^ 1, xTags, xOut));
    EXPECT_TRUE(xOut.IsEmpty());

    ASSERT_TRUE(pxForwarder->FindResourcesForwarded(uListHash, xTags, xOut));
    ASSERT_EQ(xOut.GetSize(), 2u);
    for (u32 u = 0; u < 2; ++u)
    {
        const u32 uHash = apxAnims[u]->GetHashID();
        EXPECT_EQ(xOut[u]->GetHashID(), uHash);
        EXPECT_EQ(xOut[u]->GetClassHashID(), Kelto_CompoundAnimation_HierarchyAnim::CLASS_HASH_ID);
        EXPECT_EQ(xOut[u]->GetAnimationHashID(), uHash);
        EXPECT_EQ(Kelto_CompoundAnimation_System::FindCompoundAnimation(uHash), xOut[u]);
    }
    // The stand-ins are filed under the hierarchy animations' tags in the compound library.
    EXPECT_EQ(CompoundCounter("CompoundHit"), 4u);

    // They were registered by hand, so they are taken out by hand, while the bank and the tag
    // table are still there.
    for (Kelto_HierarchyAnim* px : apxAnims)
        xAnims.Unregister(px->GetHashID(), px);
}

TEST_F(CompoundSystemTest, QueryCacheChunks)
{
    ASSERT_TRUE(CompoundLoad(CompoundRecord(CompoundTaggedRandom({CompoundTag("CompoundHit")}, 0xB1)), 0x51A7960A));
    ASSERT_TRUE(CompoundLoad(CompoundRecord(CompoundTaggedRandom({}, 0xB2)), 0x51A7960B));
    Kelto_MetaTaggedResource_QueryCache& xCache = Kelto_CompoundAnimation_System::GetQueryCache();
    // Entry 1 names one loaded, one missing and another loaded animation; entry 2 has a qualifier.
    auto Record = [](u32 uVersion) {
        Kelto_TestBytes x;
        x.U32(uVersion).U32(2);
        x.U32(1).U32(1).U32(CompoundTag("CompoundRifle")).U32(0);
        // Version 1 has one more word before the qualifier. Its value changes nothing in the
        // results, so both versions must give the same entries.
        if (uVersion == 1)
            x.U32(0x5EEDu);
        x.U32(0).U32(3).U32(0x51A7960A).U32(0x51A796FD).U32(0x51A7960B);
        x.U32(1).U32(1).U32(CompoundTag("CompoundHit")).U32(0);
        if (uVersion == 1)
            x.U32(0x5EEDu);
        // Qualifier 7, then a list of one hash. The first entry has qualifier 0, which is what a
        // plain query looks for.
        x.U32(7).U32(1).U32(0x51A7960A);
        return x.AsChunk(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), 1, 0);
    };
    for (u32 uVersion : {1u, 2u})
    {
        // The pass before left three entries, which would upset the sizes expected below.
        xCache.Clear();
        Kelto_TestAssertCapture xAsserts;
        Kelto_TestReadChunk(Record(uVersion), [&](Kelto_Chunk_Stream& s, const u32* puHeader) {
            EXPECT_TRUE(Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation::Process(puHeader, s));
        });
        // A hash that is not loaded is reported once and left out; the rest of the list keeps its
        // order, so three hashes give two animations.
        EXPECT_EQ(xAsserts.Count("Failed to find resource 51A796FD when reading data for the mete-tag query-cache."), 1u)
            << xAsserts.Text();
        EXPECT_EQ(xCache.GetSize(), 2u);
        // Neither animation is tagged CompoundRifle, so a search of the library would come back
        // empty. Two results can only have come from the chunk.
        const auto* pxList = xCache.Find(CompoundQuery({CompoundTag("CompoundRifle")}));
        ASSERT_TRUE(pxList);
        ASSERT_EQ(pxList->GetSize(), 2u) << uVersion;
        EXPECT_EQ((*pxList)[0], Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A7960A));
        EXPECT_EQ((*pxList)[1], Kelto_CompoundAnimation_System::FindCompoundAnimation(0x51A7960B));
        // The qualified entry is not what Find asks for: a search answers the plain query.
        EXPECT_EQ(xCache.GetSize(), 2u);
        const auto* pxPlain = xCache.Find(CompoundQuery({CompoundTag("CompoundHit")}));
        // The plain query was not in the cache, so the search added a third entry beside the
        // qualified one for the same tag.
        EXPECT_EQ(xCache.GetSize(), 3u);
        ASSERT_TRUE(pxPlain);
        EXPECT_EQ(pxPlain->GetSize(), 1u);
        EXPECT_NE(pxPlain, xCache.Find(Kelto_MetaTaggedResource_QueryCacheKey(CompoundQuery({CompoundTag("CompoundHit")}), 7)));
    }
}

// At exit the statics go in reverse order of their making; animations still filed then must not
// reach a library or tag table that is gone (the sanitizer fails the child if they do).
TEST(CompoundSystemExit, AnimationsLeftAtExitDoNotOutliveTheirLibrary)
{
    // In this style the child starts the test program afresh instead of only forking, so its
    // statics are made and destroyed in a full run of their own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in the child and calls no Shutdown. Three filed animations and a cached answer
    // naming them are still there when std::exit runs the static destructors; _exit or abort would
    // skip those and test nothing.
    EXPECT_EXIT(
        {
            CompoundSetUpTags();
            Kelto_CompoundAnimation_System::Initialise();
            for (u32 u = 0; u < 3; ++u)
                CompoundLoad(CompoundRecord(CompoundTaggedRandom({CompoundTag("CompoundHit")}, u)), 0x51A79630 + u);
            Kelto_CompoundAnimation_System::GetQueryCache().Find(CompoundQuery({CompoundTag("CompoundHit")}));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
