// The player loadout selector: the level's loadout blueprints or the player's fallback pair, locked
// weapons left out, the default weapons and item counts, the remaining capacity (kept in range when
// the counts are huge), and the words the player-initialise message carries.

#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using Selector = Talmor_Actor_PlayerLoadoutSelector;

// These hashes are arbitrary ids that the tests put into blueprints and look for again in the
// results. The weapon and item hashes double as the values the world's unlock check receives, so
// the weapons need distinct numbers.
const u32 uTPLS_LEVEL = 0x51A79ECB;
const u32 uTPLS_AVAILABLE = 0x51A79ECC;
const u32 uTPLS_DEFAULT = 0x51A79ECD;
const u32 uTPLS_RIFLE_A = 0x51A79ECE;
const u32 uTPLS_RIFLE_B = 0x51A79ECF;
const u32 uTPLS_PISTOL = 0x51A79EC0 + 0x10000;
const u32 uTPLS_SMG = 0x51A79EC1 + 0x10000;
const u32 uTPLS_GRENADE = 0x51A79EC2 + 0x10000;
const u32 uTPLS_MINE = 0x51A79EC3 + 0x10000;
const u32 uTPLS_BINOS = 0x51A79EC4 + 0x10000;

// One blueprint parameter in readable form. Only 'i' is told apart when the record is written;
// another kind letter would be stored as a hash.
struct TPLSParam
{
    std::string sName; // "List#01" names entry 01 of the list "List"
    char cKind;        // 'h' hash, 'i' int
    u32 uValue;
};

u32 TPLSHash(const std::string& sName)
{
    // An entry of a list is the list's hash continued with its number, as the blueprints number them.
    const size_t uMark = sName.find('#');
    if (uMark == std::string::npos)
        return Kelto_GetHashID(sName.c_str());
    // For "Item#01" the mark is at 4: "Item" is hashed first and its hash then seeds the hash of
    // "01". The '#' itself takes part in neither.
    return Kelto_GetHashID_FromSeed(Kelto_GetHashID(sName.substr(0, uMark).c_str()), sName.substr(uMark + 1).c_str());
}

// Creates a blueprint type and gives it each listed blueprint with its parameters. An empty list
// still creates the type, which lets a test have the type present but the looked-up blueprint
// absent.
void TPLSAddType(u32 uType, const std::vector<std::pair<u32, std::vector<TPLSParam>>>& axBlueprints)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 8);
    // A failed ASSERT in a helper returns from the helper alone, so the calling test would run on
    // without its blueprints.
    ASSERT_NE(pxType, nullptr);
    for (const auto& rxBlueprint : axBlueprints)
    {
        // The test keeps no pointer to the blueprint and does not delete it; after Insert it is
        // reached through the type's table.
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(rxBlueprint.first, 0);
        // One slot more than needed, so that a blueprint without parameters asks for 1 and not for
        // 0.
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(rxBlueprint.second.size()) + 1);
        for (const TPLSParam& p : rxBlueprint.second)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = TPLSHash(p.sName);
            if (p.cKind == 'i')
                xRecord.m_xValue.SetInt(static_cast<s32>(p.uValue));
            else
                xRecord.m_xValue.SetHash(p.uValue);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        pxType->GetBlueprints().Insert(rxBlueprint.first, pxBlueprint);
    }
}

// What the selector asks of the game, answered from two fields. With m_uLocked at 0 every weapon
// in these tests is unlocked, because none of their hashes is 0.
class TPLSWorld : public Talmor_Actor_PlayerLoadoutSelector_World
{
public:
    u32 GetLevelHash() override { return uTPLS_LEVEL; }
    bool IsPlayerTwo() override { return m_bPlayerTwo; }
    bool IsUnlocked(u32 uHash) override { return uHash != m_uLocked; }
    bool IsNew(u32) override { return false; }
    bool m_bPlayerTwo = false;
    u32 m_uLocked = 0;
};

class PlayerLoadoutSelectorTest : public ::testing::Test
{
protected:
    // The selector's state is static and outlives a test, so it is reset here as well as in
    // TearDown. The blueprint system has to be up before a test calls MakeLoadouts.
    void SetUp() override
    {
        Kelto_Blueprint_System::Initialise();
        Selector::SetWorld(&m_xWorld);
        Selector::ResetAll();
    }
    void TearDown() override
    {
        Selector::ResetAll();
        // The selector holds a pointer to the fixture's own member, which has to be let go before
        // the fixture is destroyed.
        Selector::SetWorld(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }
    // Builds the usual blueprints: the level names an available and a default loadout by hash, and
    // both of those live in one loadout type. The available side is the same for each caller, and
    // only the defaults, the capacity and the presence of the level's blueprint vary.
    void MakeLoadouts(const std::vector<TPLSParam>& axDefault, s32 iMaxCapacity = 10, bool bLevel = true)
    {
        std::vector<std::pair<u32, std::vector<TPLSParam>>> axLevels;
        if (bLevel)
            axLevels.push_back({uTPLS_LEVEL,
                                {{"availableloadout_player1", 'h', uTPLS_AVAILABLE},
                                 {"loadout_player1", 'h', uTPLS_DEFAULT}}});
        TPLSAddType(Selector::LEVEL_BLUEPRINT_TYPE, axLevels);
        const std::vector<TPLSParam> axAvailable = {
            {"Rifle#01", 'h', uTPLS_RIFLE_A}, {"Rifle#02", 'h', uTPLS_RIFLE_B}, {"Pistol#01", 'h', uTPLS_PISTOL},
            {"SMG#01", 'h', uTPLS_SMG},       {"Item#01", 'h', uTPLS_GRENADE},  {"Item#02", 'h', uTPLS_MINE},
            {"maxitemcapacity", 'i', static_cast<u32>(iMaxCapacity)},         {"binos", 'h', uTPLS_BINOS}};
        TPLSAddType(Selector::LOADOUT_BLUEPRINT_TYPE, {{uTPLS_AVAILABLE, axAvailable}, {uTPLS_DEFAULT, axDefault}});
    }

    TPLSWorld m_xWorld;
};

TEST_F(PlayerLoadoutSelectorTest, TheLevelsBlueprintsFillTheListsTheDefaultsAndTheCapacity)
{
    // The defaults name the mine before the grenade, while the available list has the grenade
    // first. Counts follow the available order: index 0 is the grenade with 2 and index 1 the mine
    // with 3. The capacity left is 10 - (3 + 2) = 5.
    MakeLoadouts({{"RifleSlot", 'h', uTPLS_RIFLE_B},
                  {"Item#01", 'h', uTPLS_MINE},
                  {"ItemCount#01", 'i', 3},
                  {"Item#02", 'h', uTPLS_GRENADE},
                  {"ItemCount#02", 'i', 2}});
    {
        Kelto_TestAssertCapture xAsserts;
        Selector::SelectLoadout();
        EXPECT_EQ(0u, xAsserts.Count()) << "a whole loadout is read without a report";
    }
    EXPECT_EQ(2u, Selector::GetRifles().GetSize());
    EXPECT_EQ(1u, Selector::SelectedRifle());
    EXPECT_EQ(0u, Selector::SelectedPistol());
    EXPECT_EQ(uTPLS_DEFAULT, Selector::GetDefaultLoadout());
    EXPECT_EQ(2u, Selector::GetItemCount(0));
    EXPECT_EQ(3u, Selector::GetItemCount(1));
    // Types are numbered from one, so type 2 is the entry at index 1. Types 0 and 7 lie outside
    // the six counts and give 0.
    EXPECT_EQ(3u, Selector::GetItemCountByType(2));
    EXPECT_EQ(0u, Selector::GetItemCountByType(0));
    EXPECT_EQ(0u, Selector::GetItemCountByType(7));
    EXPECT_EQ(2u, Selector::GetNumItemEntries());
    EXPECT_EQ(10u, Selector::GetMaxItemCapacity());
    EXPECT_EQ(5u, Selector::GetRemainingItemCapacity());
    EXPECT_EQ(10u, Selector::GetPreviousRemainingItemCapacity());
    EXPECT_EQ(uTPLS_BINOS, Selector::GetBinosHash());
    EXPECT_TRUE(Selector::HasItemEntries(2));
    EXPECT_FALSE(Selector::HasItemEntries(3));
    // Out-of-range queries read nothing.
    EXPECT_EQ(nullptr, Selector::GetItemName(5));
    EXPECT_EQ(0u, Selector::GetItemImage(5));
    EXPECT_FALSE(Selector::IsItemNew(5));
}

TEST_F(PlayerLoadoutSelectorTest, ADefaultRifleThatIsNotUnlockedSelectsTheFirst)
{
    m_xWorld.m_uLocked = uTPLS_RIFLE_B;
    MakeLoadouts({{"RifleSlot", 'h', uTPLS_RIFLE_B}});
    // Rifle B is locked and drops out of the list, which leaves one entry. A selection of 1 kept
    // from before would point past its end, so it is set on purpose to show that selecting brings
    // it back to 0.
    Selector::SelectedRifle() = 1;
    Selector::SelectLoadout();
    ASSERT_EQ(1u, Selector::GetRifles().GetSize());
    EXPECT_EQ(uTPLS_RIFLE_A, Selector::GetRifles()[0]);
    EXPECT_EQ(0u, Selector::SelectedRifle());
}

TEST_F(PlayerLoadoutSelectorTest, WithoutTheLevelsBlueprintThePlayersFallbackPairIsUsed)
{
    MakeLoadouts({}, 10, false);
    {
        Kelto_TestAssertCapture xAsserts;
        Selector::SelectLoadout();
        // No blueprint of the level uses the fallback names: both are reported and nothing is filled.
        EXPECT_TRUE(xAsserts.Has("Failed to get default loudout BP"));
        EXPECT_TRUE(xAsserts.Has("Failed to get inventory available loudout BP"));
    }
    EXPECT_EQ(0u, Selector::GetRifles().GetSize());
    // Player two's fallback pair.
    m_xWorld.m_bPlayerTwo = true;
    // The same selector call now finds both blueprints under player two's fallback hashes. The
    // default one is empty, which is enough for it to be taken as the default loadout.
    TPLSAddType(Selector::LOADOUT_BLUEPRINT_TYPE,
                {{Selector::FALLBACK_AVAILABLE_PLAYER2, {{"Rifle#01", 'h', uTPLS_RIFLE_A}}},
                 {Selector::FALLBACK_DEFAULT_PLAYER2, {}}});
    Selector::SelectLoadout();
    EXPECT_EQ(1u, Selector::GetRifles().GetSize());
    EXPECT_EQ(Selector::FALLBACK_DEFAULT_PLAYER2, Selector::GetDefaultLoadout());
}

TEST_F(PlayerLoadoutSelectorTest, AnItemWithoutItsCountGetsNoneAndIsReported)
{
    MakeLoadouts({{"Item#01", 'h', uTPLS_GRENADE},
                  {"ItemCount#01", 'i', 4},
                  {"Item#02", 'h', uTPLS_MINE}});
    // The capture has to exist before SelectLoadout runs, as the report is made during that call.
    Kelto_TestAssertCapture xAsserts;
    Selector::SelectLoadout();
    EXPECT_TRUE(xAsserts.Has("There are more item counts than items in the loadout BP"));
    EXPECT_EQ(4u, Selector::GetItemCount(0));
    EXPECT_EQ(0u, Selector::GetItemCount(1));
}

TEST_F(PlayerLoadoutSelectorTest, CountsOverTheMaximumLeaveNoCapacityEvenWhenTheirSumPassesThirtyTwoBits)
{
    struct Case
    {
        const char* szName;
        u32 auCounts[Selector::NUM_ITEM_COUNTS];
        u32 uRemaining;
    };
    const Case axCases[] = {
        {"within", {1, 2, 0, 0, 0, 0}, 7},
        {"exactly", {5, 5, 0, 0, 0, 0}, 0},
        {"over", {6, 6, 0, 0, 0, 0}, 0},
        // Summed in 32 bits these wrap to 0 and to 3, leaving the whole capacity or 7 of it.
        {"huge", {0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000}, 0},
        {"wrapping", {0xFFFFFFFF, 4, 0, 0, 0, 0}, 0},
    };
    MakeLoadouts({});
    // Sets the maximum to 10 once for all the cases; the loop then changes nothing but the counts.
    Selector::SelectLoadout();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // All six counts are written in each pass, so no case inherits a number from the one
        // before. Writing them directly does not touch the remaining capacity, hence the explicit
        // update that follows.
        for (u32 u = 0; u < Selector::NUM_ITEM_COUNTS; ++u)
            Selector::GetItemCounts()[u] = c.auCounts[u];
        Selector::UpdateRemainingItemCapacity();
        EXPECT_EQ(c.uRemaining, Selector::GetRemainingItemCapacity());
        // The capacity is unsigned: a plain 10 - 12 would come out near four thousand million, and
        // this line would catch it.
        EXPECT_LE(Selector::GetRemainingItemCapacity(), Selector::GetMaxItemCapacity());
    }
}

TEST_F(PlayerLoadoutSelectorTest, ASeventhItemHasNoCount)
{
    std::vector<TPLSParam> axDefault;
    TPLSAddType(Selector::LEVEL_BLUEPRINT_TYPE,
                {{uTPLS_LEVEL, {{"availableloadout_player1", 'h', uTPLS_AVAILABLE}, {"loadout_player1", 'h', uTPLS_DEFAULT}}}});
    std::vector<TPLSParam> axAvailable;
    for (u32 u = 1; u <= 7; ++u)
    {
        // Gives "01" to "07", the two-digit form in which list entries are numbered.
        const std::string sIndex = (u < 10 ? "0" : "") + std::to_string(u);
        // Adding u gives each of the seven items a hash of its own, so that each default can match
        // just one available entry.
        axAvailable.push_back({"Item#" + sIndex, 'h', uTPLS_GRENADE + u});
        axDefault.push_back({"Item#" + sIndex, 'h', uTPLS_GRENADE + u});
        axDefault.push_back({"ItemCount#" + sIndex, 'i', 1});
    }
    axAvailable.push_back({"maxitemcapacity", 'i', 20});
    TPLSAddType(Selector::LOADOUT_BLUEPRINT_TYPE, {{uTPLS_AVAILABLE, axAvailable}, {uTPLS_DEFAULT, axDefault}});
    Selector::SelectLoadout();
    // All seven items are listed but six have a count. The capacity left is 20 - 6 = 14, so the
    // seventh item's count of 1 is not taken off, and asking for index 6 gives 0.
    EXPECT_EQ(7u, Selector::GetItems().GetSize());
    EXPECT_EQ(6u, Selector::GetNumItemEntries());
    EXPECT_EQ(14u, Selector::GetRemainingItemCapacity());
    EXPECT_EQ(0u, Selector::GetItemCount(6));
}

TEST_F(PlayerLoadoutSelectorTest, TheConfirmMessageCarriesTheFieldsInOrder)
{
    {
        // Before any blueprint the remaining capacity (10) stands above the maximum (0): nothing carried.
        u32 auBefore[8] = {};
        // Eight words are the fixed part of the message; each item carried adds two more, its hash
        // and its count.
        ASSERT_EQ(8u, Selector::WritePlayerInitialise(auBefore, 8));
        EXPECT_EQ(0u, auBefore[7]);
    }
    MakeLoadouts({{"RifleSlot", 'h', uTPLS_RIFLE_B},
                  {"Item#01", 'h', uTPLS_MINE},
                  {"ItemCount#01", 'i', 3}});
    Selector::SelectLoadout();
    u32 auWords[32] = {};
    const u32 uWords = Selector::WritePlayerInitialise(auWords, 32);
    // Word 6 is the number of item pairs that follow and word 7 the items carried, 10 - 7 = 3. The
    // grenade is available but has a count of zero, so it gets no pair. That makes 8 + 2 = 10
    // words.
    const std::vector<u32> auExpected = {uTPLS_DEFAULT, uTPLS_RIFLE_B, uTPLS_PISTOL, uTPLS_SMG, uTPLS_BINOS, 0,
                                         1,             3,             uTPLS_MINE,   3};
    EXPECT_EQ(auExpected, std::vector<u32>(auWords, auWords + uWords));
    // Nine words of room are one short of the ten needed, and the writer returns 0 in place of a
    // cut message.
    EXPECT_EQ(0u, Selector::WritePlayerInitialise(auWords, 9));

    // Reset empties the lists and counts: empty slots send 0, and the default loadout goes.
    Selector::Reset();
    EXPECT_EQ(0u, Selector::GetDefaultLoadout());
    const u32 uAfter = Selector::WritePlayerInitialise(auWords, 32);
    ASSERT_EQ(8u, uAfter);
    EXPECT_EQ(0u, auWords[1]);
    EXPECT_EQ(0u, auWords[6]);
}
} // namespace
