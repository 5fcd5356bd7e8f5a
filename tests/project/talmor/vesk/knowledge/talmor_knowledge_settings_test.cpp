/*
 * Checks how a brain's knowledge settings turn blueprints, alert level and difficulty into the
 * numbers the senses use. Each test registers "AI" blueprints with AddAI, names them per sense and
 * level in an owner blueprint with SetOwner, and may add a difficulty with SetDifficulty. The
 * sense blueprints and vision cones are loaded by Update for the level of that moment, so a
 * changed level shows up only after another Update, while owner and difficulty values are looked
 * up when asked for. The last part reads the renderer's frame list back to check the lines drawn
 * for each cone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_settings.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace
{
typedef Talmor_Knowledge_Settings KS;
typedef kelto_attachment_test::Param KsParam;

const u32 uKS_ACTOR = 6101;
// Hashes of the blueprint type that holds the owner blueprints, and below it the base from which
// SetOwner counts up its blueprint hashes.
const u32 uKS_OWNER_TYPE = 0x0585A9F5;
const u32 uKS_OWNER_BP = 0xC0C0;
const u32 uKS_DIFFICULTY_TYPE = 0xE3B31B2Cu;
// The owner blueprint's vision, hearing and touch keys of each alert level.
const u32 auKS_VISION[4] = {0xCDB1A9A7, 0xA847B0DD, 0xCFFD63DC, 0xE4B09184};
const u32 auKS_HEARING[4] = {0xAFB280A7, 0xE80379DD, 0x1A47FADC, 0x246C5A84};
const u32 auKS_TOUCH[4] = {0x8E7D9032, 0x98693A72, 0xEF177127, 0xD4D21B19};

// Builds a cone's parameter key from its index: format "Cone.%02d.Range" with index 3 gives
// "Cone.03.Range", and the hash of that text is the key. The longest name used here has 27
// characters, so 48 bytes leave room.
u32 KsConeKey(const char* szFormat, u32 uIndex)
{
    char acName[48];
    std::snprintf(acName, sizeof(acName), szFormat, static_cast<int>(uIndex));
    return Kelto_GetHashID(acName);
}

// One cone's five parameters.
std::vector<KsParam> KsCone(u32 uIndex, f32 fRange, f32 fHorizontal, f32 fUp, f32 fDown, f32 fScore)
{
    // Angles are in degrees. The horizontal one is the full width of the cone and gets halved on
    // loading; up and down are each measured from the axis and are not.
    return {KsParam::FloatKey(KsConeKey("Cone.%02d.Range", uIndex), fRange),
            KsParam::FloatKey(KsConeKey("Cone.%02d.Angle.Horizontal", uIndex), fHorizontal),
            KsParam::FloatKey(KsConeKey("Cone.%02d.Angle.Vertical.Up", uIndex), fUp),
            KsParam::FloatKey(KsConeKey("Cone.%02d.Angle.Vertical.Down", uIndex), fDown),
            KsParam::FloatKey(KsConeKey("Cone.%02d.Range.Score", uIndex), fScore)};
}

// Appends the lists in order, so a blueprint can be put together from several cones and loose
// parameters.
std::vector<KsParam> KsJoin(std::initializer_list<std::vector<KsParam>> aax)
{
    std::vector<KsParam> ax;
    for (const std::vector<KsParam>& a : aax)
        ax.insert(ax.end(), a.begin(), a.end());
    return ax;
}

// A real actor with its own brain, whose blueprint names "AI" blueprints held in a type of the test's own.
class KnowledgeSettingsTest : public vesk_test::VeskFixture
{
protected:
    // The project hook and the console's IO factory are set before the systems that use them are
    // initialised. The actor comes last, because its brain needs those systems and the registered
    // entity classes.
    void SetUp() override
    {
        // Read before the base SetUp, which may bring the lists up itself. TearDown shuts them
        // down only if they were down at this point.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        // AddAI puts its blueprints into this type, the one the settings search for the hashes an
        // owner blueprint names.
        m_pxAIType = Kelto_Blueprint_System::CreateType(KS::uBLUEPRINT_TYPE_AI, 64);
        Talmor_ServerEntity_Actor::Create(uKS_ACTOR);
        m_pxActor = Talmor_ServerEntity_Actor::FindByGUID(uKS_ACTOR);
        ASSERT_NE(m_pxActor, nullptr);
        m_pxBrain = m_pxActor->GetProjectBrain();
        ASSERT_NE(m_pxBrain, nullptr);
    }
    void TearDown() override
    {
        {
            // The difficulty is a global setting and would scale the values of the next test. The
            // capture takes any assert raised while it is put back to 0, and the inner scope ends
            // the capture before the rest of the teardown runs.
            Kelto_TestAssertCapture xQuiet;
            Talmor_Settings::SetAIDifficulty(0);
        }
        // The actor and its brain have to go while the blackboard and Vesk systems are still up.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Blackboard_System::Shutdown();
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // Builds the blueprint parameter by parameter, choosing the value's type from the letter in
    // cType: 'h' a hash, 'i' an integer, anything else a float. The blueprint is handed to the AI
    // type's table and is not deleted here.
    Kelto_Blueprint* AddAI(u32 uHash, const std::vector<KsParam>& axParams)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(uHash, 0);
        // One slot more than needed, so an empty parameter list still asks for a table of one.
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axParams.size()) + 1);
        for (const KsParam& x : axParams)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.uKey;
            if (x.cType == 'h')
                xRecord.m_xValue.SetHash(x.u);
            else if (x.cType == 'i')
                xRecord.m_xValue.SetInt(x.i);
            else
                xRecord.m_xValue.SetFloat(x.f);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        m_pxAIType->GetBlueprints().Insert(uHash, pxBlueprint);
        return pxBlueprint;
    }
    // The owner blueprint the actor names.
    void SetOwner(const std::vector<KsParam>& axParams)
    {
        // A new hash on each call lets a test swap the owner blueprint halfway without colliding
        // with the earlier one, which stays registered.
        static u32 s_uNext = 0;
        const u32 uHash = uKS_OWNER_BP + ++s_uNext;
        kelto_attachment_test::AddBlueprint(uKS_OWNER_TYPE, uHash, axParams);
        m_pxActor->SetBlueprintTypeHash(uKS_OWNER_TYPE);
        m_pxActor->SetBlueprintHash(uHash);
    }
    void SetDifficulty(const std::vector<KsParam>& axParams)
    {
        static u32 s_uNext = 0;
        const u32 uHash = 0xD1F0 + ++s_uNext;
        kelto_attachment_test::AddBlueprint(uKS_DIFFICULTY_TYPE, uHash, axParams);
        Talmor_Settings::SetAIDifficulty(uHash);
        // Makes sure the hash led to a blueprint. Without this a failed lookup would leave the
        // values unscaled and look like an error in the settings.
        ASSERT_NE(Talmor_Settings::GetAIDifficultyBlueprint(), nullptr);
    }
    // Changes the brain only. Settings that are already loaded keep their level until Update is
    // called.
    void SetLevel(s32 iState, bool bInitiallyAlerted)
    {
        m_pxBrain->SetAlertState(iState);
        m_pxBrain->SetInitiallyAlerted(bInitiallyAlerted);
    }
    bool m_bClassifiedListsWereUp = false;
    Kelto_Blueprint_Type* m_pxAIType = nullptr;
    Talmor_ServerEntity_Actor* m_pxActor = nullptr;
    Vesk_Project_Brain* m_pxBrain = nullptr;
};

TEST_F(KnowledgeSettingsTest, ConesAreCountedUpToTheFirstMissingRangeAndConvertedToTangents)
{
    // Index 2 is left out on purpose. Counting stops at the first index without a range, so cone 3
    // is present in the blueprint but not reachable.
    AddAI(0xA1, KsJoin({KsCone(0, 10.0f, 90.0f, 30.0f, 45.0f, 50.0f), KsCone(1, 20.0f, 60.0f, 10.0f, 20.0f, 5.0f),
                        KsCone(3, 40.0f, 10.0f, 10.0f, 10.0f, 1.0f)}));
    SetOwner({KsParam::HashKey(auKS_VISION[0], 0xA1)});
    KS xSettings(m_pxBrain);
    // The constructor loads nothing; the level stays at uNO_LEVEL until the first Update.
    EXPECT_EQ(xSettings.GetVisionLevel(), KS::uNO_LEVEL);
    xSettings.Update();
    EXPECT_EQ(xSettings.GetVisionLevel(), 0u);
    ASSERT_EQ(xSettings.GetFieldOfViewCount(), 2u) << "cone 2 is missing, so cone 3 is never read";
    const Talmor_FieldOfView& rx = xSettings.GetFieldOfView(0);
    EXPECT_FLOAT_EQ(rx.m_fRange, 10.0f);
    // 90 degrees are 1.5708 radians, halved to 0.7854. The downward 45 degrees below are not
    // halved, which is why their tangent comes out as 1.
    EXPECT_FLOAT_EQ(rx.m_fHalfHorizontalAngle, 90.0f * 0.017453292f / 2.0f);
    EXPECT_FLOAT_EQ(rx.m_fVerticalUpAngle, 30.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(rx.m_fVerticalDownAngle, 45.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(rx.m_fTanHalfHorizontal, std::tan(45.0f * 0.017453292f));
    EXPECT_FLOAT_EQ(rx.m_fTanVerticalUp, std::tan(30.0f * 0.017453292f));
    EXPECT_FLOAT_EQ(rx.m_fTanVerticalDown, 1.0f);
    EXPECT_FLOAT_EQ(rx.m_fRangeScore, 50.0f);
    // The cone score falls linearly to 0 at the range.
    EXPECT_FLOAT_EQ(xSettings.GetConeScore(0, 0.0f), 50.0f);
    // 50 * (1 - 5 / 10) = 25. Past the range the score stays at 0 and does not turn negative, as
    // the 11 m case shows.
    EXPECT_FLOAT_EQ(xSettings.GetConeScore(0, 5.0f), 25.0f);
    EXPECT_FLOAT_EQ(xSettings.GetConeScore(0, 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(xSettings.GetConeScore(0, 11.0f), 0.0f);
    EXPECT_FLOAT_EQ(xSettings.GetConeScore(2, 0.0f), 0.0f) << "an index past the cones scores nothing";

    // An index out of range is reported and answers a zeroed cone instead of reading past the vector.
    Kelto_TestAssertCapture xCapture;
    const Talmor_FieldOfView& rxBad = xSettings.GetFieldOfView(7);
    EXPECT_TRUE(xCapture.Has("Bad vision cone index requested (7) - only 2 cones set"));
    EXPECT_EQ(rxBad.m_fRange, 0.0f);
    EXPECT_EQ(rxBad.m_fTanHalfHorizontal, 0.0f);
}

TEST_F(KnowledgeSettingsTest, TheDifficultyScalesTheConeRanges)
{
    AddAI(0xA1, KsCone(0, 10.0f, 90.0f, 30.0f, 45.0f, 50.0f));
    SetOwner({KsParam::HashKey(auKS_VISION[0], 0xA1)});
    SetDifficulty({KsParam::FloatKey(0x523CD378, 1.5f)});
    KS xSettings(m_pxBrain);
    xSettings.Update();
    ASSERT_EQ(xSettings.GetFieldOfViewCount(), 1u);
    EXPECT_FLOAT_EQ(xSettings.GetFieldOfView(0).m_fRange, 15.0f);
    // The score falls off over the scaled range: 50 * (1 - 7.5 / 15) = 25. Over the blueprint's
    // own 10 m it would be 12.5.
    EXPECT_FLOAT_EQ(xSettings.GetConeScore(0, 7.5f), 25.0f);
}

TEST_F(KnowledgeSettingsTest, AVisionBlueprintWithoutConesGivesNoneAndScoresNothing)
{
    AddAI(0xA1, {});
    SetOwner({KsParam::HashKey(auKS_VISION[0], 0xA1)});
    KS xSettings(m_pxBrain);
    xSettings.Update();
    // The blueprint is found and merely has no cones, unlike a level that names no blueprint at
    // all.
    ASSERT_NE(xSettings.GetVisionBlueprint(), nullptr);
    EXPECT_EQ(xSettings.GetFieldOfViewCount(), 0u);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(xSettings.GetConeScore(u, 0.0f), 0.0f);
}

TEST_F(KnowledgeSettingsTest, ALevelWithoutABlueprintKeepsTheConesButAnswersDefaults)
{
    AddAI(0xA1, KsJoin({KsCone(0, 10.0f, 90.0f, 30.0f, 45.0f, 50.0f),
                        {KsParam::FloatKey(0xCA199AC0, 7.0f), KsParam::FloatKey(0x2666301A, 8.0f),
                         KsParam::FloatKey(0x076246AE, 9.0f), KsParam::FloatKey(0x1C9EFC19, 0.7f),
                         KsParam::FloatKey(0x0057D147, 4.0f), KsParam::FloatKey(0x20959C6F, 0.9f),
                         KsParam::FloatKey(0xCDB64B8F, 6.0f), KsParam::FloatKey(0x5642F88B, 1.0f),
                         KsParam::FloatKey(0x1A10C95B, 2.0f), KsParam::FloatKey(0xAAAE3428, 3.0f),
                         KsParam::FloatKey(0xDB14F3B5, 4.0f), KsParam::FloatKey(0x1AC93EC8, 5.0f),
                         KsParam::FloatKey(0x1003D031, 11.0f)}}));
    SetOwner({KsParam::HashKey(auKS_VISION[0], 0xA1)});
    KS xSettings(m_pxBrain);
    xSettings.Update();

    // Holds a getter as a member pointer with both expected answers, so the same table is run once
    // with the blueprint loaded and once without. Each blueprint value differs from its default,
    // so a getter that ignores either case fails.
    struct Getter
    {
        const char* szName;
        f32 (KS::*pfn)() const;
        f32 fWithBlueprint;
        f32 fDefault;
    };
    const Getter axGetters[] = {
        {"notice threshold", &KS::GetVisionNoticeThreshold, 7.0f, 100.0f},
        {"notice limit", &KS::GetVisionNoticeLimit, 8.0f, 20.0f},
        {"full visibility", &KS::GetCurrentThreatFullVisibilityRange, 9.0f, 2.0f},
        {"light min", &KS::GetLightLevelMin, 0.7f, 0.1f},
        {"light max", &KS::GetLightLevelMax, 4.0f, 2.0f},
        {"light exponent", &KS::GetLightLevelExponent, 0.9f, 0.5f},
        {"light penalty", &KS::GetLightLevelPenalty, 6.0f, 3.0f},
        {"moving bonus", &KS::GetMovingTargetBonus, 1.0f, 0.0f},
        {"low profile", &KS::GetLowProfileFactor, 2.0f, 0.0f},
        {"standing", &KS::GetStandingFactor, 3.0f, 0.0f},
        {"crouching", &KS::GetCrouchingFactor, 4.0f, 0.0f},
        {"prone", &KS::GetProneFactor, 5.0f, 0.0f},
        {"memory", &KS::GetVisionMemoryTime, 11.0f, 1e30f},
    };
    for (const Getter& x : axGetters)
        EXPECT_FLOAT_EQ((xSettings.*x.pfn)(), x.fWithBlueprint) << x.szName;

    // The owner blueprint names a vision blueprint for level 0 only, so this level finds none.
    SetLevel(Vesk_Project_Brain::ALERT_SUSPICIOUS, false);
    xSettings.Update();
    EXPECT_EQ(xSettings.GetVisionLevel(), 1u) << "a level without a blueprint still counts as loaded";
    EXPECT_EQ(xSettings.GetVisionBlueprint(), nullptr);
    ASSERT_EQ(xSettings.GetFieldOfViewCount(), 1u) << "the cones stay";
    EXPECT_FLOAT_EQ(xSettings.GetFieldOfView(0).m_fRange, 10.0f);
    // At distance 0 the cone that stayed would score 50, so the 0 comes from the missing blueprint
    // and not from the cone or the distance.
    EXPECT_EQ(xSettings.GetConeScore(0, 0.0f), 0.0f) << "no vision blueprint scores nothing";
    for (const Getter& x : axGetters)
        EXPECT_FLOAT_EQ((xSettings.*x.pfn)(), x.fDefault) << x.szName;
}

TEST_F(KnowledgeSettingsTest, EachSenseLoadsTheBlueprintOfTheAlertLevelAndAnInitiallyAlertedBrainUsesLevelTwo)
{
    std::vector<KsParam> axOwner;
    for (u32 u = 0; u < 4; ++u)
    {
        // The expected values carry their origin: the hundreds tell the sense and the units the
        // level. Touch at level 2 is 302, so a mixed-up sense or level is seen at once in the
        // failed number.
        AddAI(0xB0 + u, {KsParam::FloatKey(0x1003D031, 100.0f + u)});
        AddAI(0xC0 + u, {KsParam::FloatKey(0x1003D031, 200.0f + u)});
        AddAI(0xD0 + u, {KsParam::FloatKey(0x1003D031, 300.0f + u)});
        axOwner.push_back(KsParam::HashKey(auKS_VISION[u], 0xB0 + u));
        axOwner.push_back(KsParam::HashKey(auKS_HEARING[u], 0xC0 + u));
        axOwner.push_back(KsParam::HashKey(auKS_TOUCH[u], 0xD0 + u));
    }
    SetOwner(axOwner);
    KS xSettings(m_pxBrain);
    const struct
    {
        s32 iState;
        bool bInitiallyAlerted;
        u32 uLevel;
    } axCases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {3, false, 3}, {0, true, 2}, {3, true, 2}, {1, false, 1}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.iState << " " << x.bInitiallyAlerted);
        SetLevel(x.iState, x.bInitiallyAlerted);
        EXPECT_EQ(xSettings.GetAlertLevel(), x.uLevel);
        xSettings.Update();
        EXPECT_EQ(xSettings.GetVisionLevel(), x.uLevel);
        EXPECT_EQ(xSettings.GetHearingLevel(), x.uLevel);
        EXPECT_EQ(xSettings.GetTouchLevel(), x.uLevel);
        EXPECT_FLOAT_EQ(xSettings.GetVisionMemoryTime(), 100.0f + x.uLevel);
        EXPECT_FLOAT_EQ(xSettings.GetHearingMemoryTime(), 200.0f + x.uLevel);
        EXPECT_FLOAT_EQ(xSettings.GetTouchMemoryTime(), 300.0f + x.uLevel);
    }
}

TEST_F(KnowledgeSettingsTest, TheNoticeThresholdDefaultsDependOnWhetherThereIsABlueprint)
{
    AddAI(0xA1, {});
    // Only level 1 names a blueprint, so the brain first meets a level without one and then a
    // blueprint that is empty. The two have different defaults, 100 and 1.
    SetOwner({KsParam::HashKey(auKS_VISION[1], 0xA1)});
    KS xSettings(m_pxBrain);
    xSettings.Update();
    EXPECT_EQ(xSettings.GetVisionBlueprint(), nullptr);
    EXPECT_FLOAT_EQ(xSettings.GetVisionNoticeThreshold(), 100.0f);
    SetLevel(Vesk_Project_Brain::ALERT_SUSPICIOUS, false);
    xSettings.Update();
    ASSERT_NE(xSettings.GetVisionBlueprint(), nullptr);
    EXPECT_FLOAT_EQ(xSettings.GetVisionNoticeThreshold(), 1.0f) << "a blueprint without the key notices at once";
    SetDifficulty({KsParam::FloatKey(0xF266935C, 3.0f), KsParam::FloatKey(0x430E7F42, 0.5f)});
    // The default 1 times 3 gives 3, and the default limit 20 times 0.5 gives 10. No Update lies
    // between, so the difficulty is read when the getter is called.
    EXPECT_FLOAT_EQ(xSettings.GetVisionNoticeThreshold(), 3.0f);
    EXPECT_FLOAT_EQ(xSettings.GetVisionNoticeLimit(), 10.0f);
}

TEST_F(KnowledgeSettingsTest, MemoryTimesAreScaledByTheDifficultyEvenWithoutASenseBlueprint)
{
    SetOwner({});
    SetDifficulty({KsParam::FloatKey(0xCE0EB98D, 0.5f)});
    KS xSettings(m_pxBrain);
    xSettings.Update();
    EXPECT_EQ(xSettings.GetHearingBlueprint(), nullptr);
    EXPECT_FLOAT_EQ(xSettings.GetVisionMemoryTime(), 0.5e30f);
    // The default of 30 s halved; for touch below it is 240 s halved. The vision default of 1e30
    // is in effect no limit, with or without the factor.
    EXPECT_FLOAT_EQ(xSettings.GetHearingMemoryTime(), 15.0f);
    EXPECT_FLOAT_EQ(xSettings.GetTouchMemoryTime(), 120.0f);
    EXPECT_FLOAT_EQ(xSettings.GetRecentShotsWindow(), 32.0f) << "not scaled";
}

TEST_F(KnowledgeSettingsTest, HearingRangesPerSoundTypeWithTheirDifficultyFactors)
{
    KS xSettings(m_pxBrain);
    SetOwner({});
    xSettings.Update();
    EXPECT_EQ(xSettings.GetHearingRange(KS::SOUND_ENVIRONMENTAL), 0.0f) << "no hearing blueprint hears nothing";
    EXPECT_EQ(xSettings.GetHearingRange(KS::SOUND_FOOTSTEP), 0.0f);

    AddAI(0xC0, {KsParam::FloatKey(0x4795F9CB, 10.0f), KsParam::FloatKey(0xA476A3C5, 20.0f),
                 KsParam::FloatKey(0xD3F6A0C8, 30.0f), KsParam::FloatKey(0xE4D617A4, 40.0f),
                 KsParam::FloatKey(0x715D7E9F, 50.0f), KsParam::FloatKey(0xF8B6A098, 60.0f),
                 KsParam::FloatKey(0x267EFF38, 70.0f), KsParam::FloatKey(0x1B1BE8D5, 80.0f)});
    // The ranges are given for level 2 alone, so the level must be set and Update called before
    // they are seen.
    SetOwner({KsParam::HashKey(auKS_HEARING[2], 0xC0)});
    SetDifficulty({KsParam::FloatKey(0x96246A9C, 2.0f), KsParam::FloatKey(0x09AB08C8, 3.0f)});
    SetLevel(Vesk_Project_Brain::ALERT_ALERT, false);
    xSettings.Update();
    ASSERT_NE(xSettings.GetHearingBlueprint(), nullptr);
    // 100 can only be the 50 m range times 2, and 210 the 70 m range times 3, while 80 is a range
    // left unscaled. 0x10004 answers 1e30, which none of the ranges gives. The valid types run
    // from 1 to 4 and from 0x10000 to 0x10005; 0, 5 and 0x10006 lie just outside these runs and
    // are heard at no distance.
    const struct
    {
        u32 uType;
        f32 fRange;
    } axCases[] = {{1, 20.0f},       {2, 60.0f},       {3, 30.0f},       {4, 40.0f},         {0x10000, 100.0f},
                   {0x10001, 60.0f}, {0x10002, 210.0f}, {0x10003, 80.0f}, {0x10004, 1e30f},   {0x10005, 60.0f},
                   {0, 0.0f},        {5, 0.0f},        {0x10006, 0.0f}};
    for (const auto& x : axCases)
        EXPECT_FLOAT_EQ(xSettings.GetHearingRange(x.uType), x.fRange) << std::hex << x.uType;
}

TEST_F(KnowledgeSettingsTest, OwnerAndInitialAlertValues)
{
    KS xSettings(m_pxBrain);
    EXPECT_EQ(xSettings.GetOwnerBlueprint(), nullptr) << "the actor names no blueprint";
    EXPECT_FALSE(xSettings.GetIgnoreDeadBodies());
    EXPECT_FLOAT_EQ(xSettings.GetSquadReportDelay(), 3.0f);
    EXPECT_EQ(xSettings.GetMaxInitialAlertShots(), 0);
    EXPECT_FLOAT_EQ(xSettings.GetCloseShotDistance(), 20.0f);

    AddAI(0xE1, {KsParam::Int("unused", 0), KsParam{0x05C81E57, 'i', 0, 2, 0.0f}, KsParam::FloatKey(0xF6B09A10, 12.0f)});
    // Update is not called in this test: the owner and initial alert blueprints are looked up at
    // each question, so the new values count at once.
    SetOwner({KsParam::BoolKey(0x4E583FF6, true), KsParam::FloatKey(0x1D7D63E7, 1.5f),
              KsParam::HashKey(KS::uINITIAL_ALERT_KEY, 0xE1)});
    EXPECT_TRUE(xSettings.GetIgnoreDeadBodies());
    EXPECT_FLOAT_EQ(xSettings.GetSquadReportDelay(), 1.5f);
    ASSERT_NE(xSettings.GetInitialAlertBlueprint(), nullptr);
    EXPECT_EQ(xSettings.GetMaxInitialAlertShots(), 2);
    EXPECT_FLOAT_EQ(xSettings.GetCloseShotDistance(), 12.0f);
    SetDifficulty({KsParam{0x31F1139D, 'i', 0, 3, 0.0f}});
    // The blueprint's 2 shots plus the 3 of the difficulty. This value is a sum, where the range
    // and time factors multiply.
    EXPECT_EQ(xSettings.GetMaxInitialAlertShots(), 5) << "the difficulty adds shots";
}

TEST_F(KnowledgeSettingsTest, InitialAlertExitProbabilityFollowsItsCurve)
{
    const u32 uCurve = 0x77E1;
    AddAI(0xE1, {KsParam{0x05C81E57, 'i', 0, 2, 0.0f}, KsParam::HashKey(KS::uINITIAL_ALERT_CURVE_KEY, uCurve)});
    AddAI(0xE2, {KsParam{0x05C81E57, 'i', 0, 0, 0.0f}});
    AddAI(0xE3, {KsParam{0x05C81E57, 'i', 0, 2, 0.0f}});
    SetOwner({KsParam::HashKey(KS::uINITIAL_ALERT_KEY, 0xE1)});
    KS xSettings(m_pxBrain);
    // No curve yet: 1.0 once any shot was heard.
    EXPECT_FLOAT_EQ(xSettings.GetInitialAlertExitProbability(1), 1.0f);

    // The node is handed to the AI type's graph store under the hash the blueprint names, and is
    // not deleted here.
    Kelto_GraphStoreNode_Float* pxNode = new Kelto_GraphStoreNode_Float;
    // A straight line in 11 points, from 0.2 at input 0 to 0.8 at input 1.
    pxNode->GetGraph().SetLinear(11, 0.2f, 0.8f, 0.0f, 1.0f);
    ASSERT_TRUE(m_pxAIType->GetGraphStore()->AddGraph(pxNode, uCurve));
    // With a maximum of 2 shots, the expected numbers fit a curve input of (shots - 1) / 2: one
    // shot gives 0 and so 0.2, two give 0.5 and so 0.5. Three shots exceed the maximum and give
    // 1.0 instead of the curve's end value 0.8; no shots give 0 without using the curve.
    const struct
    {
        s32 iShots;
        f32 fProbability;
    } axCases[] = {{3, 1.0f}, {0, 0.0f}, {1, 0.2f}, {2, 0.5f}};
    for (const auto& x : axCases)
        EXPECT_NEAR(xSettings.GetInitialAlertExitProbability(x.iShots), x.fProbability, 1e-5f) << x.iShots;

    // With a maximum of 0 the probability is 1 even when no shot was heard, where a maximum of 2
    // gives 0.
    SetOwner({KsParam::HashKey(KS::uINITIAL_ALERT_KEY, 0xE2)});
    for (s32 iShots : {0, 1, 5})
        EXPECT_FLOAT_EQ(xSettings.GetInitialAlertExitProbability(iShots), 1.0f) << "a maximum of 0, " << iShots;
    SetOwner({KsParam::HashKey(KS::uINITIAL_ALERT_KEY, 0xE3)});
    EXPECT_FLOAT_EQ(xSettings.GetInitialAlertExitProbability(0), 0.0f);
    EXPECT_FLOAT_EQ(xSettings.GetInitialAlertExitProbability(1), 1.0f) << "a blueprint without a curve";
}

TEST_F(KnowledgeSettingsTest, DrawingLoadsTheLevelsItDrawsAndRestoresTheCurrentOne)
{
    AddAI(0xA0, KsCone(0, 1.0f, 90.0f, 10.0f, 10.0f, 1.0f));
    // The cone counts 1, 2 and 3 differ between the levels, so a returned count tells which level
    // was drawn. Level 2 is given no blueprint.
    AddAI(0xA1, KsJoin({KsCone(0, 2.0f, 90.0f, 10.0f, 10.0f, 1.0f), KsCone(1, 3.0f, 90.0f, 10.0f, 10.0f, 1.0f)}));
    AddAI(0xA3, KsJoin({KsCone(0, 4.0f, 90.0f, 10.0f, 10.0f, 1.0f), KsCone(1, 5.0f, 90.0f, 10.0f, 10.0f, 1.0f),
                        KsCone(2, 6.0f, 90.0f, 10.0f, 10.0f, 1.0f)}));
    SetOwner({KsParam::HashKey(auKS_VISION[0], 0xA0), KsParam::HashKey(auKS_VISION[1], 0xA1),
              KsParam::HashKey(auKS_VISION[3], 0xA3)});
    KS xSettings(m_pxBrain);
    EXPECT_EQ(xSettings.DrawFieldsOfView(nullptr, true, 0), 0u);
    EXPECT_EQ(xSettings.GetVisionLevel(), KS::uNO_LEVEL) << "no actor draws nothing and loads nothing";
    Talmor_ServerEntity_Actor::Create(uKS_ACTOR + 1);
    Talmor_ServerEntity_Actor* pxOther = Talmor_ServerEntity_Actor::FindByGUID(uKS_ACTOR + 1);
    ASSERT_NE(pxOther, nullptr);
    EXPECT_EQ(xSettings.DrawFieldsOfView(pxOther, false, 3), 0u);
    EXPECT_EQ(xSettings.GetVisionLevel(), KS::uNO_LEVEL) << "another actor's brain has settings of its own";

    // Drawing one named level leaves that level loaded, although the brain itself is at level 0.
    EXPECT_EQ(xSettings.DrawFieldsOfView(m_pxActor, false, 3), 3u);
    EXPECT_EQ(xSettings.GetVisionLevel(), 3u);
    EXPECT_FLOAT_EQ(xSettings.GetFieldOfView(2).m_fRange, 6.0f);

    SetLevel(Vesk_Project_Brain::ALERT_SUSPICIOUS, false);
    // Drawing all levels counts the cones of levels 0, 1 and 3. Level 2 adds nothing: the cones
    // left over from level 1 are not drawn a second time for it.
    EXPECT_EQ(xSettings.DrawFieldsOfView(m_pxActor, true, 0), 1u + 2u + 3u);
    EXPECT_EQ(xSettings.GetVisionLevel(), 1u) << "the current level is loaded afterwards";
    ASSERT_EQ(xSettings.GetFieldOfViewCount(), 2u);
    EXPECT_FLOAT_EQ(xSettings.GetFieldOfView(1).m_fRange, 3.0f);

    // The first three cones have a colour each; a higher index is white, and so is every level 2
    // cone tried here.
    const struct
    {
        u32 uLevel;
        u32 uCone;
        u32 uColour;
    } axColours[] = {{0, 0, 0xFF00FF00}, {1, 1, 0xFF00FFFF}, {3, 2, 0xFFFFFF00}, {0, 3, 0xFFFFFFFF},
                     {2, 0, 0xFFFFFFFF}, {2, 1, 0xFFFFFFFF}, {3, 4, 0xFFFFFFFF}};
    for (const auto& x : axColours)
        EXPECT_EQ(KS::GetConeColour(x.uLevel, x.uCone), x.uColour) << x.uLevel << " " << x.uCone;
}
} // namespace

namespace
{
// The world lines the frame list holds, in the order they were added.
struct KsLine
{
    Kelto_Vector_3 xStart, xEnd;
    u32 uColour;
};
// Walks the renderer's raw list record by record. A record starts with a 12-byte header, of which
// the first four bytes are its size and the next four its kind; for a line, six floats follow at
// offset 12 and the colour at 36. Records of other kinds are stepped over by their size.
std::vector<KsLine> KsFrameLines()
{
    std::vector<KsLine> ax;
    const u8* pData = Kelto_Primitive_Render::GetFrameListData();
    for (u32 uAt = 0; pData && uAt + 12 <= Kelto_Primitive_Render::GetFrameListUsed();)
    {
        u32 uSize = 0, uKind = 0;
        // Copied out with memcpy, since a record's address in the byte list need not be aligned
        // for a u32 or f32.
        std::memcpy(&uSize, pData + uAt, 4);
        std::memcpy(&uKind, pData + uAt + 4, 4);
        // A size of 0 would never move the position on and the loop would not end.
        if (uSize == 0)
            break;
        // The kind is in the lower 16 bits; the upper ones are masked off before comparing.
        if ((uKind & 0xFFFFu) == Kelto_Primitive_Render::KELTO_DO_LINE)
        {
            f32 af[6];
            KsLine x;
            std::memcpy(af, pData + uAt + 12, 24);
            std::memcpy(&x.uColour, pData + uAt + 36, 4);
            x.xStart = Kelto_Vector_3(af[0], af[1], af[2]);
            x.xEnd = Kelto_Vector_3(af[3], af[4], af[5]);
            ax.push_back(x);
        }
        uAt += uSize;
    }
    return ax;
}

TEST_F(KnowledgeSettingsTest, EachDrawnConeIsTwelveLinesFromTheEyeAlongItsForwardAxisInItsLevelsColour)
{
    // The frame list must be up, active and empty before drawing, as the line counts below are
    // taken over the whole list.
    Kelto_Primitive_Render::Initialise();
    Kelto_Primitive_Render::SetActive(true);
    Kelto_Primitive_Render::ResetFrameList();
    // Level 3: a 4 m cone 90 degrees wide, 30 up and 60 down, and a second one; level 2 one cone.
    AddAI(0xB3, KsJoin({KsCone(0, 4.0f, 90.0f, 30.0f, 60.0f, 1.0f), KsCone(1, 2.0f, 60.0f, 10.0f, 10.0f, 1.0f)}));
    AddAI(0xB2, KsCone(0, 1.0f, 90.0f, 10.0f, 10.0f, 1.0f));
    SetOwner({KsParam::HashKey(auKS_VISION[3], 0xB3), KsParam::HashKey(auKS_VISION[2], 0xB2)});
    // A body without an eye marker sees from 2.0 off its position, facing its own way (here along x).
    m_pxActor->SetPosition(Kelto_Vector_3(10.0f, 5.0f, -3.0f));
    // The third column is the forward axis, here +x, and the first is the sideways axis, here -z.
    // With a turned body, a cone drawn along the world's z axis would fail.
    Kelto_Matrix_3x3 xFacingX;
    xFacingX.SetColumns(Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                        Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_pxActor->SetOrientation(xFacingX);
    KS xSettings(m_pxBrain);

    EXPECT_EQ(xSettings.DrawFieldsOfView(m_pxActor, false, 3), 2u);
    std::vector<KsLine> axLines = KsFrameLines();
    ASSERT_EQ(axLines.size(), 24u) << "twelve lines a cone";
    // The eye is at y 5 - 2 = 3, so up is towards smaller y in this world. The point above the
    // axis therefore has a negative y offset and the one below a positive one.
    const Kelto_Vector_3 xEye(10.0f, 3.0f, -3.0f);
    // Both are 4 * 0.7071 = 2.828 for half of 90 degrees. All four rim points share fAlong; the
    // upper one is sin(30) * 4 = 2 off the axis and the lower one sin(60) * 4 = 3.464.
    const f32 fSide = std::sin(0.785398163f) * 4.0f, fAlong = std::cos(0.785398163f) * 4.0f;
    // The first cone's points, in the world: the apex, the sides, above and below, and the far end.
    const Kelto_Vector_3 axPoints[6] = {xEye,
                                        xEye + Kelto_Vector_3(fAlong, 0.0f, -fSide),
                                        xEye + Kelto_Vector_3(fAlong, -std::sin(0.523598776f) * 4.0f, 0.0f),
                                        xEye + Kelto_Vector_3(fAlong, std::sin(1.047197551f) * 4.0f, 0.0f),
                                        xEye + Kelto_Vector_3(fAlong, 0.0f, fSide),
                                        xEye + Kelto_Vector_3(4.0f, 0.0f, 0.0f)};
    // Pairs of indices into axPoints, in drawing order: four edges from the eye to the rim, four
    // around the rim, and four from the rim to the far end.
    const int aiLines[12][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3},
                                {2, 4}, {3, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    for (int i = 0; i < 12; ++i)
    {
        const Kelto_Vector_3& xFrom = axPoints[aiLines[i][0]];
        const Kelto_Vector_3& xTo = axPoints[aiLines[i][1]];
        EXPECT_LT((axLines[i].xStart - xFrom).Magnitude(), 1e-4f) << "line " << i;
        EXPECT_LT((axLines[i].xEnd - xTo).Magnitude(), 1e-4f) << "line " << i;
        EXPECT_EQ(axLines[i].uColour, 0xFF00FF00u) << "line " << i;
    }
    for (int i = 12; i < 24; ++i)
        EXPECT_EQ(axLines[i].uColour, 0xFF00FFFFu) << "the second cone's colour, line " << i;
    EXPECT_LT((axLines[12].xStart - xEye).Magnitude(), 1e-4f);
    EXPECT_LT((axLines[20].xEnd - (xEye + Kelto_Vector_3(2.0f, 0.0f, 0.0f))).Magnitude(), 1e-4f)
        << "the second cone reaches its own range along the eye's axis";

    // Level 2's cones are white.
    Kelto_Primitive_Render::ResetFrameList();
    EXPECT_EQ(xSettings.DrawFieldsOfView(m_pxActor, false, 2), 1u);
    axLines = KsFrameLines();
    ASSERT_EQ(axLines.size(), 12u);
    for (const KsLine& x : axLines)
        EXPECT_EQ(x.uColour, 0xFFFFFFFFu);
    Kelto_Primitive_Render::Shutdown();
}
} // namespace
