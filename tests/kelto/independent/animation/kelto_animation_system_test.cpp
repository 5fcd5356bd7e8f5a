/*
 * Checks the static animation system: lookup by name, bone maps between skins and animations,
 * debug settings, the sound marker pool, start and shutdown, and tag queries. Its state outlives
 * each test, so the tests use their own resource names, and those that count maps or cached
 * answers call Reset first or clear up at the end. Tests that need the chunk receiver start the
 * command console before the system and shut them down in reverse order. Animations given to the
 * receiver can then be found both by name hash and by tag query, until their resource bank is
 * destroyed.
 */
#include "kelto/independent/animation/kelto_animation_system.h"

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Makes or refetches a skin and gives it the two things bone maps are built from: a skeleton hash
// and an ordered list of bone hashes.
Kelto_Hierarchy* SystemTestSkin(const char* szName, u32 uSkeleton, std::vector<u32> auBones)
{
    Kelto_Hierarchy* pxSkin = nullptr;
    Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin);
    // Only a skin without bones is initialised, so asking again for the same name does not set it
    // up twice.
    if (pxSkin && pxSkin->GetNumberOfBones() == 0)
        pxSkin->Initialise(0, static_cast<s32>(auBones.size()));
    pxSkin->m_uSkeletonHash = uSkeleton;
    pxSkin->m_auBoneHashes = auBones;
    return pxSkin;
}

// The animation side of a bone map pair. The order of auBones matters, as a bone's index in it is
// what the map gives back.
Kelto_HierarchyAnim* SystemTestAnim(const char* szName, u32 uSkeleton, std::vector<u32> auBones)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim);
    pxAnim->m_uSkeletonHash = uSkeleton;
    pxAnim->m_auBoneHashes = auBones;
    return pxAnim;
}
} // namespace

TEST(AnimationSystem, SkinsAndAnimationsAreFoundByTheirNamesHash)
{
    Kelto_Hierarchy* pxFirst = nullptr;
    // The result tells whether the resource was created, while the pointer is filled in either
    // way. The doubled backslash is a single one in the name.
    ASSERT_TRUE(Kelto_Animation_System::GetOrCreateSkin("Skins\\System_Test_Soldier", pxFirst));
    ASSERT_TRUE(pxFirst);
    Kelto_Hierarchy* pxSecond = nullptr;
    // Letter case and the slash's direction fold to one resource.
    EXPECT_FALSE(Kelto_Animation_System::GetOrCreateSkin("skins/system_test_soldier", pxSecond));
    EXPECT_EQ(pxSecond, pxFirst);
    // The hash function folds case too, so a name in capitals still leads to the same skin.
    EXPECT_EQ(Kelto_Animation_System::FindSkin(Kelto_GetHashID("SKINS/SYSTEM_TEST_SOLDIER")), pxFirst);

    Kelto_HierarchyAnim* pxAnim = nullptr;
    ASSERT_TRUE(Kelto_Animation_System::GetOrCreateHierarchyAnim("system_test_walk", pxAnim));
    Kelto_HierarchyAnim* pxAgain = nullptr;
    EXPECT_FALSE(Kelto_Animation_System::GetOrCreateHierarchyAnim("SYSTEM_TEST_WALK", pxAgain));
    EXPECT_EQ(pxAgain, pxAnim);
    EXPECT_EQ(Kelto_Animation_System::FindHierarchyAnim(pxAnim->GetHashID()), pxAnim);
    // A lookup by hash does not create anything; an unknown hash gives null.
    EXPECT_EQ(Kelto_Animation_System::FindHierarchyAnim(0x12345678u), nullptr);
}

TEST(AnimationSystem, BoneMapsAreSharedPerPairAndDroppedAtReset)
{
    // Drops maps left by earlier tests, so the counts below start from zero.
    Kelto_Animation_System::Reset();
    Kelto_Hierarchy* pxSkin = SystemTestSkin("system_map_skin", 7, {10, 20, 30});
    // Same skeleton hash as the skin, so no map is made although the bones are in another order.
    Kelto_HierarchyAnim* pxSame = SystemTestAnim("system_map_same", 7, {30, 20, 10});
    // A skeleton hash of 0 gives no map either, although it differs from the skin's 7.
    Kelto_HierarchyAnim* pxNone = SystemTestAnim("system_map_none", 0, {30, 20, 10});
    Kelto_HierarchyAnim* pxOther = SystemTestAnim("system_map_other", 9, {30, 99, 10});
    EXPECT_EQ(Kelto_Animation_System::GetBoneMap(pxSkin, pxSame), nullptr);
    EXPECT_EQ(Kelto_Animation_System::GetBoneMap(pxSkin, pxNone), nullptr);
    EXPECT_EQ(Kelto_Animation_System::GetBoneMap(nullptr, pxOther), nullptr);

    // The map is indexed by skin bone and gives the animation's bone index. Skin bones {10, 20,
    // 30} against {30, 99, 10} give 2 for bone 10, -1 for the absent bone 20, and 0 for bone 30.
    const Kelto_Animation_System::BoneMap* pxMap = Kelto_Animation_System::GetBoneMap(pxSkin, pxOther);
    ASSERT_TRUE(pxMap);
    ASSERT_EQ(pxMap->GetSize(), 3u);
    EXPECT_EQ((*pxMap)[0], 2);
    EXPECT_EQ((*pxMap)[1], -1);
    EXPECT_EQ((*pxMap)[2], 0);
    // Both calls share one stored map. The count of 1 also shows that the three null answers above
    // stored nothing.
    EXPECT_EQ(Kelto_Animation_System::GetBoneRemap(pxSkin, pxOther), pxMap);
    EXPECT_EQ(Kelto_Animation_System::GetNumBoneMaps(), 1u);

    // pxMap must not be read after this, since the reset drops the map it points to.
    Kelto_Animation_System::Reset();
    EXPECT_EQ(Kelto_Animation_System::GetNumBoneMaps(), 0u);
    // A dropped map is built again on the next request.
    EXPECT_TRUE(Kelto_Animation_System::GetBoneMap(pxSkin, pxOther));
    EXPECT_EQ(Kelto_Animation_System::GetNumBoneMaps(), 1u);
}

TEST(AnimationSystem, PairsWhoseHashesSumAlikeGetMapsOfTheirOwn)
{
    Kelto_Animation_System::Reset();
    // (skin x, animation y) and (skin y, animation x) share the sum of their hashes.
    Kelto_Hierarchy* pxSkinX = SystemTestSkin("system_pair_x", 1, {5, 6});
    Kelto_Hierarchy* pxSkinY = SystemTestSkin("system_pair_y", 1, {6, 5});
    Kelto_HierarchyAnim* pxAnimX = SystemTestAnim("system_pair_x", 2, {5, 6});
    Kelto_HierarchyAnim* pxAnimY = SystemTestAnim("system_pair_y", 2, {6, 7});
    // Checks the premise: if the sums differed, the rest would pass without testing a collision.
    ASSERT_EQ(pxSkinX->GetHashID() + pxAnimY->GetHashID(), pxSkinY->GetHashID() + pxAnimX->GetHashID());
    const Kelto_Animation_System::BoneMap* pxXY = Kelto_Animation_System::GetBoneMap(pxSkinX, pxAnimY);
    const Kelto_Animation_System::BoneMap* pxYX = Kelto_Animation_System::GetBoneMap(pxSkinY, pxAnimX);
    ASSERT_TRUE(pxXY && pxYX);
    EXPECT_NE(pxXY, pxYX);
    // Skin x has {5, 6} and animation y {6, 7}: bone 5 is missing and bone 6 is at index 0. Skin y
    // has {6, 5} and animation x {5, 6}, which gives 1 and 0.
    EXPECT_EQ((*pxXY)[0], -1);
    EXPECT_EQ((*pxXY)[1], 0);
    EXPECT_EQ((*pxYX)[0], 1);
    EXPECT_EQ((*pxYX)[1], 0);
    // Asked again once both maps exist, to show that the second did not replace the first.
    EXPECT_EQ(Kelto_Animation_System::GetBoneMap(pxSkinX, pxAnimY), pxXY);
    EXPECT_EQ(Kelto_Animation_System::GetBoneMap(pxSkinY, pxAnimX), pxYX);
    Kelto_Animation_System::Reset();
}

TEST(AnimationSystem, DebugSettingsAndTheSoundMarkerPool)
{
    // The offset is held within 0 and 10: 12 becomes 10 and -1 becomes 0.
    Kelto_Animation_System::SetDebugInfoScreenOffset(12.0f);
    EXPECT_EQ(Kelto_Animation_System::GetDebugInfoScreenOffset(), 10.0f);
    Kelto_Animation_System::SetDebugInfoScreenOffset(-1.0f);
    EXPECT_EQ(Kelto_Animation_System::GetDebugInfoScreenOffset(), 0.0f);
    Kelto_Animation_System::SetDebugInfoGuid(1234);
    EXPECT_EQ(Kelto_Animation_System::GetDebugInfoGuid(), 1234u);
    EXPECT_EQ(Kelto_Animation_System::GetSmoothedScreenOffset(), 0.0f);
    // The setting is static, so it is left at the GUID for no entity and 1234 does not outlast
    // this test.
    Kelto_Animation_System::SetDebugInfoGuid(999);

    // A new record starts unlinked, with -1 for both the handle and the marker ID, so neither can
    // be taken for a real one.
    Kelto_Animation_SoundMarkerInstance* pxRecord = Kelto_Animation_System::AllocateSoundMarkerInstance();
    ASSERT_TRUE(pxRecord);
    EXPECT_EQ(pxRecord->m_iSoundHandle, -1);
    EXPECT_EQ(pxRecord->m_iSoundMarkerID, -1);
    EXPECT_EQ(pxRecord->m_pxNext, nullptr);
    {
        // A level reset with a record in use keeps the pool, with a report.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Animation_System::Reset();
        EXPECT_TRUE(xAsserts.Has("Resetting a non-empty pool! Must clear up allocations before reset!"));
        EXPECT_EQ(Kelto_Animation_System::GetNumSoundMarkerInstances(), 1u);
    }
    // The record survived the refused reset, so it can still be given back here. The next reset
    // then finds an empty pool and reports nothing.
    Kelto_Animation_System::FreeSoundMarkerInstance(pxRecord);
    Kelto_TestAssertCapture xAsserts;
    Kelto_Animation_System::Reset();
    EXPECT_EQ(xAsserts.Count(), 0u);
    EXPECT_EQ(Kelto_Animation_System::GetNumSoundMarkerInstances(), 0u);
}

TEST(AnimationSystem, StartAndShutdownInstallTheReaderSideAndTheVariables)
{
    const Kelto_UnicodeChar* const awszNames[] = {
        u"Animation.RenderAllMarkerPoints",        u"Animation.RenderMarkerPoint",
        u"Animation.RenderDebugInfoGuid",          u"Animation.RenderDebugInfoMarkerIndex",
        u"Animation.RenderBoundingSpheres",        u"Animation.RenderAllBoundingSpheres",
        u"Animation.RenderFullDebugInfo",          u"Animation.RenderAnimControllerDebugInfo",
        u"Animation.RenderDebugInfoScreenOffset",
    };
    // The system registers its variables with the console, so the console has to be up first and
    // is shut down last.
    Kelto_CommandConsole::Initialise();
    // The second round shows that a shutdown leaves nothing behind that would hinder a new start,
    // such as a variable still registered.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        // Made anew in each round, so its count covers just that round's start and shutdown.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Animation_System::Initialise();
        EXPECT_TRUE(Kelto_Chunk_Hierarchy::GetReceiver());
        for (const Kelto_UnicodeChar* wsz : awszNames)
            EXPECT_TRUE(Kelto_CommandConsole::VarExists(wsz));
        // Minus one means that no marker index is chosen.
        EXPECT_EQ(Kelto_Animation_System::GetDebugInfoMarkerIndex(), -1);
        Kelto_Animation_System::Shutdown();
        EXPECT_FALSE(Kelto_Chunk_Hierarchy::GetReceiver());
        for (const Kelto_UnicodeChar* wsz : awszNames)
            EXPECT_FALSE(Kelto_CommandConsole::VarExists(wsz));
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
    Kelto_CommandConsole::Shutdown();
}

TEST(AnimationSystem, ReadAnimationsAreFiledByTagsAndFoundByQuery)
{
    Kelto_MetaTag_Library& xTags = Kelto_MetaTag_Library::GetGlobal();
    const Kelto_MetaTag xWalking("system_test_walking", 0, 1);
    xTags.AddTag(xWalking.GetHashID(), xWalking);
    // Rebuilt after the tag is added, so that the table covers it before a query is run.
    xTags.RebuildAncestorsTable();
    Kelto_CommandConsole::Initialise();
    Kelto_Animation_System::Initialise();
    Kelto_Chunk_Hierarchy_Receiver* pxReceiver = Kelto_Chunk_Hierarchy::GetReceiver();
    ASSERT_TRUE(pxReceiver);

    // Not deleted by the test: the receiver takes the animation over, as it would one read from a
    // chunk.
    Kelto_HierarchyAnim* pxAnim = new Kelto_HierarchyAnim();
    pxAnim->SetName("system_test_tagged_walk");
    pxAnim->m_xMetaTags.Reserve(1);
    // The tag has to be in place before AddHierarchyAnim, which files the animation by the tags it
    // has at that moment.
    pxAnim->m_xMetaTags.PushBack(xWalking.GetHashID());
    pxReceiver->AddHierarchyAnim(pxAnim);
    EXPECT_EQ(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID("system_test_tagged_walk")), pxAnim);

    Kelto_MetaTag_Query xQuery;
    // Says how many entries of axElements count; here only the first is filled in.
    xQuery.uNumElements = 1;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(xWalking.GetHashID(), Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    const Kelto_Collection_Vector<void*>* pxFound = Kelto_Animation_System::FindAnimationByQuery(xQuery);
    ASSERT_TRUE(pxFound);
    ASSERT_EQ(pxFound->GetSize(), 1u);
    EXPECT_EQ((*pxFound)[0], pxAnim);
    // The same query returns the same vector, so the answer comes from the cache and is not the
    // caller's to free.
    EXPECT_EQ(Kelto_Animation_System::FindAnimationByQuery(xQuery), pxFound);

    // A level reset drops the cached answers but not the animations that are still loaded.
    Kelto_Animation_System::Reset();
    EXPECT_EQ(Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().GetSize(), 0u);
    // The query is run again because the reset emptied the cache that held the earlier vector; the
    // old pointer must not be used.
    pxFound = Kelto_Animation_System::FindAnimationByQuery(xQuery);
    ASSERT_TRUE(pxFound);
    ASSERT_EQ(pxFound->GetSize(), 1u);
    EXPECT_EQ((*pxFound)[0], pxAnim);

    Kelto_Animation_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
    // The query after the reset filled the cache again, so it is cleared along with the tags its
    // answers rest on.
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    xTags.Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
}

TEST(AnimationSystem, AnAnimationFreedWithItsBankLeavesNoEntryForTagQueries)
{
    Kelto_MetaTag_Library& xTags = Kelto_MetaTag_Library::GetGlobal();
    const Kelto_MetaTag xRunning("system_test_running", 0, 1);
    xTags.AddTag(xRunning.GetHashID(), xRunning);
    xTags.RebuildAncestorsTable();
    Kelto_CommandConsole::Initialise();
    Kelto_Animation_System::Initialise();
    Kelto_Chunk_Hierarchy_Receiver* pxReceiver = Kelto_Chunk_Hierarchy::GetReceiver();
    ASSERT_TRUE(pxReceiver);
    const u32 uKEPT_BANK = Kelto_GetHashID("system_test_kept_bank");
    const u32 uFREED_BANK = Kelto_GetHashID("system_test_freed_bank");
    // Builds a tagged animation in the given bank and passes it to the receiver. The bank must
    // already exist, and it stays the current one after the call.
    auto AddRunningAnim = [&](u32 uBank, const char* szName) {
        // Set before the animation is created and added, as the current bank decides which bank it
        // belongs to and so when it is freed.
        Kelto_Resource_System::SetCurrentResourceBank(uBank);
        Kelto_HierarchyAnim* pxAnim = new Kelto_HierarchyAnim();
        pxAnim->SetName(szName);
        pxAnim->m_xMetaTags.Reserve(1);
        pxAnim->m_xMetaTags.PushBack(xRunning.GetHashID());
        pxReceiver->AddHierarchyAnim(pxAnim);
        return pxAnim;
    };
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uKEPT_BANK, "system_test_kept", 0));
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uFREED_BANK, "system_test_freed", 0));
    Kelto_HierarchyAnim* pxKept = AddRunningAnim(uKEPT_BANK, "system_test_kept_run");
    // The returned pointer is dropped on purpose, since it would dangle once the bank is
    // destroyed; the test later looks this animation up by its name hash.
    AddRunningAnim(uFREED_BANK, "system_test_freed_run");

    Kelto_MetaTag_Query xQuery;
    xQuery.uNumElements = 1;
    xQuery.axElements[0] = Kelto_MetaTag_QueryElement(xRunning.GetHashID(), Kelto_MetaTag_FallbackModes::MODE_REQUIRED);
    const Kelto_Collection_Vector<void*>* pxFound = Kelto_Animation_System::FindAnimationByQuery(xQuery);
    ASSERT_TRUE(pxFound);
    // This query also puts an answer with both animations into the cache, without which destroying
    // the bank would have no cached entry to remove.
    ASSERT_EQ(pxFound->GetSize(), 2u);

    // The freed bank's animation leaves the library and the cached answer with it, without a
    // reset; under the sanitizer a dangling entry would be read here.
    Kelto_Resource_System::DestroyResourceBank(uFREED_BANK);
    EXPECT_EQ(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID("system_test_freed_run")), nullptr);
    pxFound = Kelto_Animation_System::FindAnimationByQuery(xQuery);
    ASSERT_TRUE(pxFound);
    // Two entries have become one: only the freed bank's animation was taken out.
    ASSERT_EQ(pxFound->GetSize(), 1u);
    EXPECT_EQ((*pxFound)[0], pxKept);

    // The kept bank's animation is still found after a level reset.
    Kelto_Animation_System::Reset();
    pxFound = Kelto_Animation_System::FindAnimationByQuery(xQuery);
    ASSERT_TRUE(pxFound);
    ASSERT_EQ(pxFound->GetSize(), 1u);
    EXPECT_EQ((*pxFound)[0], pxKept);

    Kelto_Resource_System::DestroyResourceBank(uKEPT_BANK);
    // With the last tagged animation gone the answer is an empty vector, not null.
    pxFound = Kelto_Animation_System::FindAnimationByQuery(xQuery);
    ASSERT_TRUE(pxFound);
    EXPECT_EQ(pxFound->GetSize(), 0u);

    // The tag library and the query cache are global, so both are emptied here to keep this test's
    // tag out of later ones.
    Kelto_Animation_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    xTags.Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
}
