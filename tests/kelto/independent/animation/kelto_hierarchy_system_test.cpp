/*
 * Exercises the hierarchy system's console settings and its draw call, the body-part sets that
 * turn a skin and section name into an id or a random value, and the name tree that holds
 * animation file names. The systems are reached through static calls, so their state outlives a
 * test unless it is shut down: the first test does this itself, the body-part tests leave it to
 * their fixture. Bad input is checked through a capture object that collects reported asserts,
 * which the tests then search by text.
 */
#include "kelto/independent/animation/kelto_hierarchy_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_bodypart.h"
#include "kelto/independent/collections/deprecated/kelto_nametree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"

namespace
{

TEST(HierarchySystem, RenderDrawsNothingAndTheInstancingSettingsExist)
{
    // The console has to be up first, since the hierarchy system's settings are looked up and
    // changed through it.
    Kelto_CommandConsole::Initialise();
    Kelto_Hierarchy_System::Initialise();
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Entity.Instancing.Enabled"));
    EXPECT_TRUE(Kelto_Hierarchy_System::IsInstancingEnabled());
    EXPECT_EQ(Kelto_Hierarchy_System::GetMultipleStripInstancingThreshold(), 2);

    // The cases run in order against one setting, so a refused value must leave the previous one
    // in place: 11 and 1 both leave the 10 set by the first case.
    struct Case
    {
        const char16_t* wszValue;
        bool bAccepted;
        int iAfter;
    };
    const Case axCases[] = {{u"10", true, 10}, {u"11", false, 10}, {u"1", false, 10}, {u"2", true, 2}};
    for (const Case& c : axCases)
    {
        // Starts as the opposite of the expected answer, so the check passes only if the call
        // really writes the flag.
        bool bSuccess = !c.bAccepted;
        // The return value stays true for refused values as well; only bSuccess tells whether the
        // value was taken.
        EXPECT_TRUE(Kelto_CommandConsole::SetVarFromString(u"Entity.Instancing.MultipleStripInstancingThreshold",
                                                           c.wszValue, &bSuccess));
        EXPECT_EQ(bSuccess, c.bAccepted);
        EXPECT_EQ(Kelto_Hierarchy_System::GetMultipleStripInstancingThreshold(), c.iAfter);
    }
    // A second start registers nothing twice.
    Kelto_Hierarchy_System::Initialise();

    {
        // Render-feature flag 3 is off in this program: nothing is drawn and the sorted queue is
        // never reached (it does not exist here to be touched).
        Kelto_TestAssertCapture xReports;
        // Just a non-null address, not an animation. Render has to return before reading through
        // it, and without reporting it as null.
        Kelto_Animation* pxAnimation = reinterpret_cast<Kelto_Animation*>(&xReports);
        EXPECT_EQ(Kelto_Hierarchy_System::Render(pxAnimation, 3, 0xFFFFFFFFu), 0);
        EXPECT_EQ(xReports.Count(), 0u);
        // Comes after the zero count above, because the null pointer adds a report of its own.
        EXPECT_EQ(Kelto_Hierarchy_System::Render(nullptr, 0, 0), 0);
        EXPECT_TRUE(xReports.Has("pxAnimation"));
    }
    Kelto_Hierarchy_System::Shutdown();
    Kelto_CommandConsole::Shutdown();
}

// Sets: [hero, villain] head/neck -> 3 with key 2: {10, 11, 12}, key 4: {}; [hero] arm -> 9 (never
// reached: the first set that lists a skin is the only one asked).
class BodyPartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Hierarchy_BodyPart_System::Initialise();
        Kelto_Hierarchy_BodyPart_Set xSet;
        xSet.m_auSkinHashes = {Kelto_GetHashID("hero"), Kelto_GetHashID("villain")};
        Kelto_Hierarchy_BodyPart_Section xSection;
        xSection.m_iSectionID = 3;
        xSection.m_auNameHashes = {Kelto_GetHashID("head"), Kelto_GetHashID("neck")};
        // Group 1 gets a key below but no indices, which gives the tests a key that is found and
        // still has nothing to choose from.
        xSection.m_axGroups.resize(2);
        xSection.m_axGroups[0].m_iKeyValue = 2;
        xSection.m_axGroups[0].m_auIndices = {10, 11, 12};
        xSection.m_axGroups[1].m_iKeyValue = 4;
        xSet.m_axSections.push_back(xSection);
        Kelto_Hierarchy_BodyPart_System::AddSet(xSet);
        Kelto_Hierarchy_BodyPart_Set xSecond;
        xSecond.m_auSkinHashes = {Kelto_GetHashID("hero")};
        // The section is reused with its groups, so "arm" also holds 10, 11 and 12 under key 2. A
        // lookup that went on to the second set would therefore return a value instead of 0.
        xSection.m_iSectionID = 9;
        xSection.m_auNameHashes = {Kelto_GetHashID("arm")};
        xSecond.m_axSections.push_back(xSection);
        Kelto_Hierarchy_BodyPart_System::AddSet(xSecond);
        // The name ties this skin to the sets, which list skins by name hash.
        m_xHero.SetName("hero");
    }
    void TearDown() override
    {
        // The loader is static state; clearing it keeps RecordLoad from staying installed for
        // later tests. The shutdown after it may be the second one, as one test already shuts the
        // system down itself.
        Kelto_Hierarchy_BodyPart_System::SetFileLoader(nullptr);
        Kelto_Hierarchy_BodyPart_System::Shutdown();
    }

    Kelto_Hierarchy m_xHero;
};

TEST_F(BodyPartTest, SectionsAnswerTheirBodyPartAndMissingOnesDrawNothing)
{
    struct Case
    {
        const char* szSkin;
        const char* szSection;
        s32 iBodyPart;
        s32 iKey;
    };
    const Case axCases[] = {
        {"hero", "neck", 3, 9},     // no entry with the key
        {"villain", "head", 3, 4},  // an entry without values
        {"hero", "arm", -1, 2},     // only in the second set listing the skin
        {"stranger", "head", -1, 2}, // a skin in no set
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(std::string(c.szSkin) + " " + c.szSection);
        EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetBodyPartID(Kelto_GetHashID(c.szSkin), c.szSection), c.iBodyPart);
        int iLow = 0, iHigh = 0, iLowAfter = 0, iHighAfter = 0;
        // The generator state is compared around the lookup: a lookup without a value to return
        // must not use up a random number, or later draws would shift.
        Kelto_Random::GetState(iLow, iHigh);
        EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetRandomValue(Kelto_GetHashID(c.szSkin), c.szSection, c.iKey), 0);
        Kelto_Random::GetState(iLowAfter, iHighAfter);
        EXPECT_EQ(iLow, iLowAfter);
        EXPECT_EQ(iHigh, iHighAfter);
    }
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetBodyPartID(&m_xHero, "head"), 3);

    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetBodyPartID(nullptr, "head"), -1);
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetRandomValue(nullptr, "head", 2), 0);
    // One report from each of the two calls with a null skin.
    EXPECT_EQ(xReports.Count("pxSkin"), 2u);
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetRandomValue(&m_xHero, nullptr, 2), 0);
    EXPECT_TRUE(xReports.Has("pszSectionName"));
}

TEST_F(BodyPartTest, RandomValuesComeEquallyFromOneDrawEach)
{
    Kelto_Random::Seed(77);
    // A second generator with the same seed replays the sequence. The two stay in step only if
    // each lookup takes exactly one number: a raw 7 gives 7 % 3 = 1, so the value is 11.
    Kelto_RandomGenerator xExpected(77);
    std::vector<int> aiSeen(3, 0);
    for (int i = 0; i < 300; ++i)
    {
        const s32 iValue = Kelto_Hierarchy_BodyPart_System::GetRandomValue(&m_xHero, "head", 2);
        EXPECT_EQ(iValue, 10 + (s32)(xExpected.GetIntU() % 3));
        // These two stop the test on a bad value, since it is used as an index into three counters
        // just below.
        ASSERT_GE(iValue, 10);
        ASSERT_LE(iValue, 12);
        ++aiSeen[iValue - 10];
    }
    // 300 draws over three values average 100 each. The fixed seed makes the counts repeatable, so
    // the margin of 30 can't fail by chance.
    for (int iCount : aiSeen)
        EXPECT_GT(iCount, 70);
}

std::vector<std::string>& LoadedNames()
{
    static std::vector<std::string> s_asNames;
    return s_asNames;
}

// Stands in for the real loader and only notes the path. The list is a function static because a
// plain function pointer carries no context.
bool RecordLoad(const char* szPath, bool)
{
    LoadedNames().push_back(szPath);
    return true;
}

TEST_F(BodyPartTest, AnimationFilesLoadOnlyBelowTheDataFolder)
{
    LoadedNames().clear();
    Kelto_Hierarchy_BodyPart_System::SetFileLoader(&RecordLoad);
    Kelto_NameTree* pxTree = Kelto_Hierarchy_BodyPart_System::GetAnimationTree();
    // Refused are the rooted path, both forms of parent step and the drive path. "..hidden.anm"
    // passes, because its dots begin a file name and are not a whole path component.
    const char* aszNames[] = {"anims/death_b.anm", "anims/death_a.anm", "/etc/passwd", "..\\secret.anm",
                              "anims/../../up.anm", "C:\\data\\x.anm", "anims/..hidden.anm"};
    for (const char* szName : aszNames)
        pxTree->Find(szName, true, nullptr);

    Kelto_TestAssertCapture xReports;
    Kelto_Hierarchy_BodyPart_System::LoadAnimationFiles();
    std::vector<std::string> asLoaded = LoadedNames();
    // Sorted so that the check doesn't depend on the order in which the tree is walked.
    std::sort(asLoaded.begin(), asLoaded.end());
    EXPECT_EQ(asLoaded, (std::vector<std::string>{"anims/..hidden.anm", "anims/death_a.anm", "anims/death_b.anm"}));
    EXPECT_TRUE(xReports.Has("refused: names must stay below the data folder")) << xReports.Text();

    // A reset empties the tree; a shutdown removes it, which loading then reports.
    Kelto_Hierarchy_BodyPart_System::Reset();
    EXPECT_EQ(Kelto_Hierarchy_BodyPart_System::GetNumberOfSets(), 0u);
    // Emptied again, so that names from the first load can't hide what the second one does.
    LoadedNames().clear();
    Kelto_Hierarchy_BodyPart_System::LoadAnimationFiles();
    EXPECT_TRUE(LoadedNames().empty());
    Kelto_Hierarchy_BodyPart_System::Shutdown();
    Kelto_Hierarchy_BodyPart_System::LoadAnimationFiles();
    EXPECT_TRUE(xReports.Has("s_pxAnimationTree"));
}

TEST(NameTree, WalkVisitsEveryNodeAfterItsSubtreesAndClearStartsAgain)
{
    Kelto_NameTree xTree;
    xTree.SetIgnoreExtension(false);
    // Builds a balanced tree: d on top, b over a and c, f over e and g. Children before parents
    // gives a c b, then e g f, then d.
    for (const char* szName : {"d", "b", "a", "c", "f", "e", "g"})
        xTree.Find(szName, true, nullptr);
    std::string sOrder;
    xTree.Walk([](const char* szName, s32, void* pContext) { *static_cast<std::string*>(pContext) += szName; },
               &sOrder);
    EXPECT_EQ(sOrder, "acbegfd");

    // A chain (names added in order) is walked whole.
    Kelto_NameTree xChain;
    // The numbers all have six digits, so text order equals numeric order and each name goes below
    // the last, 2000 levels deep.
    for (int i = 0; i < 2000; ++i)
        xChain.Find(("n" + std::to_string(100000 + i)).c_str(), true, nullptr);
    int iCount = 0;
    xChain.Walk([](const char*, s32, void* pContext) { ++*static_cast<int*>(pContext); }, &iCount);
    EXPECT_EQ(iCount, 2000);

    xTree.Clear();
    s32 iValue = -1;
    EXPECT_FALSE(xTree.Find("a", false, &iValue));
    // With true the missing name is added, but the answer is still false because it was not there
    // before. The value ends as 0, not the -1 it started with.
    EXPECT_FALSE(xTree.Find("z", true, &iValue));
    EXPECT_EQ(iValue, 0);
}

} // namespace
