/*
 * Checks how level metadata becomes the sorted level lists, and how the registry underneath treats
 * repeated IDs, defaults and missing names. The tests write metadata files, load them and rebuild
 * the lists, then look levels up by the hash of their mission name. A filter chooses the list: a
 * game type, or -1 for the levels of the different types together, which leaves out the solo
 * campaign. The lists do not follow the registry by themselves, so a further load needs another
 * rebuild.
 */
#include <gtest/gtest.h>

#include "project/talmor/game/independent/dlc/dlc_assets/talmor_leveldata_fixture.h"
#include "support/kelto_test_asserts.h"

namespace
{
class LevelListTest : public LevelDataTest
{
};
} // namespace

TEST_F(LevelListTest, ListsAreSortedWithoutCaseAndHoldEachNameOnce)
{
    Kelto_TestAssertCapture xAsserts;
    std::vector<Talmor_LevelData_Level> axLevels = {TestLevel("delta", 0), TestLevel("Bravo", 0), TestLevel("alpha", 0),
                                                    TestLevel("Bomb", 2)};
    // Sixteen solo levels, Solo10 to Solo25, one more than the solo list holds.
    for (u32 u = 0; u < 16; ++u)
        axLevels.push_back(TestLevel("Solo" + std::to_string(10 + u), 4));
    LoadLevels(axLevels);
    // A second asset of the same mission (another ID): the level read first keeps the entry.
    Kelto_Chunk_Memory_Stream xCopy(64, true);
    // A file with just an asset chunk: the ID 0x77 is new, but it points at the blueprint of alpha
    // that is already loaded.
    Talmor_LevelData_WriteMagic(xCopy);
    Talmor_LevelData_WriteAssetChunk(xCopy, 0x77u, 0, TALMOR_LEVELDATA_BLUEPRINT_TYPE, Kelto_GetHashID("alpha"), false);
    Talmor_LevelData_WriteEnd(xCopy);
    LoadFile(Talmor_LevelData_Bytes(xCopy));
    Talmor_LevelList::Rebuild();
    // 3 coop levels, Bomb, 16 solo levels and the second alpha. The registry keeps both alphas;
    // the list merges them, so the coop count below is 3.
    EXPECT_EQ(21u, Talmor_Asset_Metadata_Level::GetNumRegistered());

    ASSERT_EQ(3u, Talmor_LevelList::GetNumLevels(0));
    const char* const aszOrder[] = {"alpha", "Bravo", "delta"};
    for (u32 u = 0; u < 3; ++u)
        EXPECT_EQ(Kelto_GetHashID(aszOrder[u]), Talmor_LevelList::GetLevelHash(u, 0)) << u;
    // An index past the end gives hash 0.
    EXPECT_EQ(0u, Talmor_LevelList::GetLevelHash(3, 0));
    // Three coop levels and Bomb; the solo levels are not counted.
    EXPECT_EQ(4u, Talmor_LevelList::GetNumLevels(-1));
    EXPECT_EQ(1u, Talmor_LevelList::GetNumLevels(2));
    // Ordered as alpha, Bomb, Bravo, delta. A sort that minded case would put Bomb first, at index
    // 0.
    EXPECT_EQ(1, Talmor_LevelList::GetLevelIndex(Kelto_GetHashID("Bomb"), -1));
    EXPECT_EQ(-1, Talmor_LevelList::GetLevelIndex(Kelto_GetHashID("Bomb"), 0));

    // The sixteenth solo level is left out of the solo list only.
    EXPECT_TRUE(xAsserts.Has("Array size has reached capacity"));
    EXPECT_EQ(15u, Talmor_LevelList::GetNumCampaignLevels(false));
    EXPECT_EQ(-1, Talmor_LevelList::GetCampaignLevelIndex(Kelto_GetHashID("Solo25"), false));
    // Solo10 is in the solo list, yet the combined list does not find it.
    EXPECT_EQ(-1, Talmor_LevelList::GetLevelIndex(Kelto_GetHashID("Solo10"), -1));

    EXPECT_EQ(0u, Talmor_LevelList::GetNumLevels(4));
    // The unknown filter 7 gives the same index as -1, so the lookup goes on over the combined
    // list.
    EXPECT_EQ(1, Talmor_LevelList::GetLevelIndex(Kelto_GetHashID("Bomb"), 7));
    EXPECT_TRUE(xAsserts.Has("Invalid game type selected in the filter"));
    EXPECT_TRUE(xAsserts.Has("Campaign levels (coop): alpha, Bravo, delta,"));
}

TEST_F(LevelListTest, LevelFilePath)
{
    LoadLevels({TestLevel("Dam", 0)});
    Kelto_String xPath("untouched");
    u32 uEnvironment = 0;
    // A failed lookup returns false and leaves the caller's path as it was.
    EXPECT_FALSE(Talmor_LevelList::GetLevelFilePath(Kelto_GetHashID("None"), xPath, &uEnvironment));
    EXPECT_STREQ("untouched", xPath.GetString());
    // Looked up in lower case, yet the path comes out in the level's own spelling, Dam.
    ASSERT_TRUE(Talmor_LevelList::GetLevelFilePath(Kelto_GetHashID("dam"), xPath, &uEnvironment));
    EXPECT_STREQ("envs\\EnvDam\\Dam.pc", xPath.GetString());
    EXPECT_EQ(Kelto_GetHashID("EnvDam"), uEnvironment);
}

TEST_F(LevelListTest, RegistryKeepsLaterAssetsOnceADefaultExists)
{
    Kelto_TestAssertCapture xAsserts;
    // The ID comes from the display name, so the two levels called First clash although one is
    // marked as default.
    LoadLevels({TestLevel("First", 0, true), TestLevel("Second", 0), TestLevel("First", 0)});
    // The repeated ID is refused; a new ID registers although the lookup would give the default.
    EXPECT_EQ(2u, Talmor_Asset_Metadata_Level::GetNumRegistered());
    // An unknown ID is answered with the default level, so a found level does not prove that the
    // ID is registered.
    EXPECT_EQ(Talmor_Asset_Metadata_Level::GetDefault(), Talmor_Asset_Metadata_Level::Find(12345));
    EXPECT_EQ(Kelto_GetHashID("Second"), Talmor_Asset_Metadata_Level::Find(Kelto_GetHashID("Second Name"))->GetMissionHash());
}

TEST_F(LevelListTest, UnnamedLevelPrintsAnEmptyName)
{
    Kelto_TestAssertCapture xAsserts;
    // Loaded without rebuilding the lists, since this test looks at the registry alone.
    LoadFile(Talmor_LevelData_BuildMetadataFile({TestLevel("Bare", 0)}));
    // The level's names are gone (their page released) and it names no page of its own.
    Kelto_HashedLocalisedText::ReleaseAll();
    Talmor_Asset_Metadata_Level* pxLevel = Talmor_Asset_Metadata_Level::GetFirst();
    ASSERT_NE(nullptr, pxLevel);
    // The level's own values are handed back except for the second argument, which becomes 0.
    pxLevel->SetFields(pxLevel->GetID(), 0, pxLevel->GetBlueprintTypeHash(), pxLevel->GetBlueprintHash(), false);
    EXPECT_EQ(nullptr, pxLevel->GetName());
    EXPECT_TRUE(xAsserts.Has("DLC Named Object: Failed to find string in any page."));
    // GetName gives null here, while the printable name is an empty string that can go straight
    // into text output.
    EXPECT_EQ(0, pxLevel->GetPrintableName()[0]);
}
