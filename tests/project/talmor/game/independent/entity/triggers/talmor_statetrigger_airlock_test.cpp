/*
 * Tests two server triggers: one that checks a mask of conditions against the settings, the player
 * profile and the difficulty blueprints, and an airlock that fires once the players' actors are
 * all inside. Each test writes chunk bytes, reads them into an entity, calls its update and drains
 * the fired events, where 2 stands for triggered and 4 for untriggered. The airlock's client side
 * is built from the creation data its server entity writes, then driven by messages. Settings,
 * profile and blueprints are shared state, so tests and table rows must put back what they change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_statetrigger.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

using namespace talmor_triggers_test;

namespace
{
const u32 STATE = 5810;
const u32 AIRLOCK = 5811;
const u32 STATETRIGGER_AIRLOCK_ACTOR_A = 5812;
const u32 STATETRIGGER_AIRLOCK_ACTOR_B = 5813;
const u32 WEAPON_DIFFICULTY_TYPE = 0x7699AF20u;
const u32 AI_DIFFICULTY_TYPE = 0xE3B31B2Cu;
const u32 TACTICAL_DIFFICULTY_TYPE = 0x2F4D2B67u;
const u32 EASY = 0x002F6402, MEDIUM = 0xBFBE8F75, HARD = 0x0030C0EB;

typedef Talmor_ServerEntity_StateTrigger ST;

// The layout is the same for any version number, which lets a chunk marked 1 still be read as
// version 0 with its conditions intact.
std::vector<u8> StateChunk(u32 uVersion, u32 uConditions)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        TriggerParts(x, true);
        x << uConditions;
    });
}

class TalmorStateTriggerTest : public TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        Talmor_Settings::ResetState();
        // Cleared before loading, so that the lookups see only the types built below.
        Kelto_Blueprint_System::Reset();
        // A weapon difficulty "medium" without bullet drop, next to "easy" and "hard" that keep the default.
        const TestParam xNoDrop{ST::uPARAM_BULLET_DROP, 0, 2, 0, ""};
        const TestType xWeapon = {WEAPON_DIFFICULTY_TYPE,
                                  {{EASY, EASY, 0, {}}, {MEDIUM, MEDIUM, 0, {xNoDrop}}, {HARD, HARD, 0, {}}}};
        // The AI type has easy and hard because one row wants hard while easy is chosen. The
        // tactical type needs only the medium entry that its one row selects.
        const TestType xAI = {AI_DIFFICULTY_TYPE, {{EASY, EASY, 0, {}}, {HARD, HARD, 0, {}}}};
        const TestType xTactical = {TACTICAL_DIFFICULTY_TYPE, {{MEDIUM, MEDIUM, 0, {}}}};
        LoadTestBody(WriteTestBody(3, false, {xWeapon, xAI, xTactical}), false);
    }
    void TearDown() override
    {
        TalmorTriggerFixture::TearDown();
        // Settings outlive the test, and the airlock tests below add no reset of their own, so no
        // game mode or difficulty may be left behind.
        Talmor_Settings::ResetState();
        Kelto_Blueprint_System::Shutdown();
    }
    // Tested once per activation: fired (event 2) or not, and active afterwards or not.
    void Expect(u32 uConditions, bool bFires, bool bStaysActive)
    {
        // Every call uses the same GUID, so the trigger is deleted at the end to free it for the
        // next row.
        ST* pxTrigger = static_cast<ST*>(ST::Create(STATE));
        Read(*pxTrigger, StateChunk(0, uConditions));
        pxTrigger->Update();
        EXPECT_EQ(TakeFired(), bFires ? std::vector<u16>{2} : std::vector<u16>{});
        // A decided test uses up the activation whether it fired or not. Only a test that can't be
        // decided yet leaves the trigger active to try again, so the two flags are checked
        // separately.
        EXPECT_EQ(pxTrigger->IsActive(), bStaysActive);
        delete pxTrigger;
    }
};
} // namespace

TEST_F(TalmorStateTriggerTest, ConditionsOnTheGameModeAndLevel)
{
    struct Case
    {
        const char* szName;
        bool bSinglePlayer;
        bool bStandardCoopLevel;
        u32 uConditions;
        bool bFires;
    };
    // The level flag conditions also ask for co-op: with the flag clear, the trigger fires in
    // co-op but not in single player. The last row sets bit 20 alone, which must act like an empty
    // mask and fire.
    const Case axCases[] = {
        {"no conditions", false, true, 0, true},
        {"single player in co-op", false, true, ST::CONDITION_SINGLE_PLAYER, false},
        {"single player", true, true, ST::CONDITION_SINGLE_PLAYER, true},
        {"co-op", false, true, ST::CONDITION_COOP, true},
        {"co-op in single player", true, true, ST::CONDITION_COOP, false},
        {"co-op with the level flag", false, true, ST::CONDITION_COOP_LEVEL_FLAG_SET, true},
        {"co-op without the level flag", false, false, ST::CONDITION_COOP_LEVEL_FLAG_SET, false},
        {"level flag clear", false, false, ST::CONDITION_COOP_LEVEL_FLAG_CLEAR, true},
        {"level flag clear in single player", true, false, ST::CONDITION_COOP_LEVEL_FLAG_CLEAR, false},
        {"the profile option holds by default", false, true, ST::CONDITION_PROFILE_OPTION, true},
        {"bits above 14 are ignored", false, true, 1u << 20, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_Settings::SetIsSinglePlayer(x.bSinglePlayer);
        if (x.bStandardCoopLevel)
            Talmor_Settings::SetLevel("levels/a.lvl");
        else
        {
            // The level path is the same in both branches, so the game type alone makes the level
            // non-standard.
            Talmor_Settings::SetGameType(3);
            Talmor_Settings::SetLevel("levels/a.lvl");
        }
        // Checks the setup itself. Without it, a row that expects no firing could pass only
        // because the level was not of the kind it names.
        ASSERT_EQ(Talmor_Settings::IsStandardCoopLevel(), x.bStandardCoopLevel);
        Expect(x.uConditions, x.bFires, false);
        // Game type 3 would otherwise carry over into later rows, as the rows for a standard level
        // don't set a type.
        Talmor_Settings::ResetState();
    }
}

// The profile's yes/no option is its tutorials flag: with tutorials turned off the condition fails,
// and only triggers that ask for it are affected.
TEST_F(TalmorStateTriggerTest, TheProfileOptionIsTheProfilesTutorialsFlag)
{
    // A reference into the live profile, not a copy, so writing through it changes what the
    // trigger reads.
    bool& rbTutorials = Talmor_Core::GetPlayerProfile().GetGeneralGameSettings().m_bTutorials;
    ASSERT_TRUE(rbTutorials) << "yes by default";
    rbTutorials = false;
    // A profile that says no is a definite answer, so the trigger goes inactive without firing.
    Expect(ST::CONDITION_PROFILE_OPTION, false, false);
    Expect(0, true, false);
    // Checks the way back and also leaves the profile as it was found.
    rbTutorials = true;
    Expect(ST::CONDITION_PROFILE_OPTION, true, false);
}

TEST_F(TalmorStateTriggerTest, ConditionsOnTheDifficultyBlueprints)
{
    struct Case
    {
        const char* szName;
        u32 uWeapon, uAI, uTactical;
        u32 uConditions;
        bool bFires, bStaysActive;
    };
    // Marks a difficulty that is left unset. The setter is then not called at all, so the trigger
    // meets a missing blueprint and not an entry with hash 0.
    const u32 NONE = 0;
    // All set bits must hold together, so easy and medium of one difficulty exclude each other. A
    // missing blueprint is treated in two ways: a difficulty bit such as 8 stays undecided and
    // keeps the trigger active, while bullet drop counts as present and fires. With a blueprint,
    // only medium switches bullet drop off, and hard falls back to the parameter's default.
    const Case axCases[] = {
        {"weapon easy", EASY, NONE, NONE, 1u << 5, true, false},
        {"weapon easy and medium at once never fires", EASY, NONE, NONE, (1u << 5) | (1u << 6), false, false},
        {"AI hard", NONE, HARD, NONE, 1u << 10, true, false},
        {"AI hard wanted, easy chosen", NONE, EASY, NONE, 1u << 10, false, false},
        {"tactical medium", NONE, NONE, MEDIUM, 1u << 12, true, false},
        {"a missing blueprint holds the test and the trigger stays active", NONE, NONE, NONE, 1u << 8, false, true},
        {"bullet drop without a weapon blueprint holds", NONE, NONE, NONE, ST::CONDITION_BULLET_DROP, true, false},
        {"bullet drop by default", HARD, NONE, NONE, ST::CONDITION_BULLET_DROP, true, false},
        {"bullet drop switched off", MEDIUM, NONE, NONE, ST::CONDITION_BULLET_DROP, false, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        // Clears the difficulties of the row before, which would otherwise fill in for one that
        // this row leaves unset.
        Talmor_Settings::ResetState();
        if (x.uWeapon)
            Talmor_Settings::SetWeaponDifficulty(x.uWeapon);
        if (x.uAI)
            Talmor_Settings::SetAIDifficulty(x.uAI);
        if (x.uTactical)
            Talmor_Settings::SetTacticalDifficulty(x.uTactical);
        Expect(x.uConditions, x.bFires, x.bStaysActive);
    }
}

TEST_F(TalmorStateTriggerTest, FiresOncePerActivationAndReadsWhatItWrites)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    ST* pxTrigger = static_cast<ST*>(ST::Create(STATE));
    Read(*pxTrigger, StateChunk(0, ST::CONDITION_COOP));
    pxTrigger->Update();
    // The first update already used up the activation, so this one must add no second event.
    pxTrigger->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    // Setting it active again arms it for one more test, and the conditions still hold.
    pxTrigger->SetActive(true);
    pxTrigger->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2})) << "a new activation tests again";

    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxTrigger->WriteToChunkStream(xOut);
    ST* pxRead = static_cast<ST*>(ST::Create(STATE + 1));
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    // Equal positions show that the reader takes exactly the bytes the writer made, no more and no
    // fewer.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxRead->GetConditions(), ST::CONDITION_COOP);

    Kelto_TestAssertCapture xCapture;
    ST* pxNewer = static_cast<ST*>(ST::Create(STATE + 2));
    // The newer version is reported but doesn't stop the read, and the mask 7 still arrives.
    Read(*pxNewer, StateChunk(1, 7));
    EXPECT_TRUE(xCapture.Has("Unexpected version for Talmor state trigger"));
    EXPECT_EQ(pxNewer->GetConditions(), 7u) << "read as version 0";
}

// ---------------------------------------------------------------------------
// Airlock

namespace
{
typedef Talmor_ServerEntity_Airlock AL;

std::vector<u8> AirlockChunk(u32 uVersion, bool bBlocks, bool bUsed)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        VolumeTriggerPart(x, Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE);
        // The direction the client entity starts with. Once the airlock is used it becomes its
        // opposite, (0, 0, -1).
        x << 0.0f << 0.0f << 1.0f;
        // Version 1 put the blocking flag in front of the used flag. In a version 0 chunk the used
        // flag follows the direction directly, so a reader that missed this gate would take it for
        // the blocking flag.
        if (uVersion >= 1)
            x << bBlocks;
        x << bUsed;
    });
}

class TalmorAirlockTest : public TalmorTriggerFixture
{
protected:
    // Unlike the tests that only read a chunk, this also runs the step that follows loading. The
    // GUID is fixed, so an airlock must be deleted before a second one is made in the same test.
    AL* Make(bool bBlocks = false, bool bUsed = false)
    {
        AL* pxAirlock = static_cast<AL*>(AL::Create(AIRLOCK));
        Read(*pxAirlock, AirlockChunk(1, bBlocks, bUsed));
        pxAirlock->PostLoadInitialise();
        return pxAirlock;
    }
};
} // namespace

TEST_F(TalmorAirlockTest, FiresOnceWhenEveryPlayersActorIsInside)
{
    AL* pxAirlock = Make();
    ListeningClient* pxClients = new ListeningClient(AIRLOCK);
    Talmor_ServerEntity_Actor* pxA = MakePlayer(PLAYER_A, STATETRIGGER_AIRLOCK_ACTOR_A, INSIDE);
    Talmor_ServerEntity_Actor* pxB = MakePlayer(PLAYER_B, STATETRIGGER_AIRLOCK_ACTOR_B, OUTSIDE);
    pxAirlock->Update();
    EXPECT_TRUE(TakeFired().empty()) << "one of two players inside";
    pxB->SetPosition(INSIDE);
    pxAirlock->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_TRUE(pxAirlock->IsUsed());
    // Exactly one trigger message reaches the clients, although the airlock was updated twice.
    EXPECT_EQ(pxClients->TakeIDs(), (std::vector<u16>{KELTO_MSG_TRIGGER}));
    // Walks out and back in with an update at each step. Everyone is inside again, so only the
    // used state keeps it from firing.
    pxA->SetPosition(OUTSIDE);
    pxAirlock->Update();
    pxA->SetPosition(INSIDE);
    pxAirlock->Update();
    EXPECT_TRUE(TakeFired().empty()) << "leaving and entering again fires nothing";

    // Only an untrigger message untriggers it; it stays used.
    Send(KELTO_MSG_UNTRIGGER, AIRLOCK, KELTO_GUID_SERVER);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    // Untriggering sends event 4 and tells the clients, but does not make the airlock ready to
    // fire again.
    EXPECT_TRUE(pxAirlock->IsUsed());
    EXPECT_EQ(pxClients->TakeIDs(), (std::vector<u16>{KELTO_MSG_UNTRIGGER}));
}

TEST_F(TalmorAirlockTest, NeverFiresWithoutActorsOrWhenItBlocks)
{
    AL* pxEmpty = Make();
    // With no actors at all, a plain "nobody is outside" test would be true, so the empty case has
    // to be refused separately.
    pxEmpty->Update();
    EXPECT_TRUE(TakeFired().empty()) << "no player has an actor";
    // A player without an actor is left out; the others decide.
    Talmor_ServerEntity_PlayerInfo::Create(PLAYER_B, *Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER_B), false);
    pxEmpty->Update();
    EXPECT_TRUE(TakeFired().empty());
    // Player B still has no actor, so A alone makes up the whole group and the airlock fires.
    MakePlayer(PLAYER_A, STATETRIGGER_AIRLOCK_ACTOR_A, INSIDE);
    pxEmpty->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    delete pxEmpty;

    // Player A still stands inside, just as when the airlock before fired, so the blocking flag is
    // the only difference.
    AL* pxBlocking = Make(true);
    for (int i = 0; i < 3; ++i)
        pxBlocking->Update();
    EXPECT_TRUE(TakeFired().empty());
}

TEST_F(TalmorAirlockTest, LateJoinerStartsReversedAndAUsedAirlockStaysUsedAcrossSaves)
{
    AL* pxAirlock = Make();
    MakePlayer(PLAYER_A, STATETRIGGER_AIRLOCK_ACTOR_A, INSIDE);
    pxAirlock->Update();
    ASSERT_TRUE(pxAirlock->IsUsed());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));

    Kelto_Chunk_Memory_Stream xSave(64, true);
    pxAirlock->WriteToChunkStream(xSave);
    AL* pxLoaded = static_cast<AL*>(AL::Create(AIRLOCK + 21));
    Kelto_Chunk_Memory_Stream xLoad(xSave.GetPosition(), xSave.GetBuffer());
    pxLoaded->ReadFromChunkStream(xLoad);
    EXPECT_EQ(xLoad.GetPosition(), xSave.GetPosition());
    EXPECT_TRUE(pxLoaded->IsUsed());
    // The player is still inside, so an airlock that had lost its used state in the save would
    // fire here.
    pxLoaded->Update();
    EXPECT_TRUE(TakeFired().empty()) << "a used airlock never fires again";

    // The creation data a late joiner gets.
    Kelto_Chunk_Memory_Stream xData(64, true);
    pxAirlock->WriteClientCreateData(xData);
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xData.GetPosition(),
                                                             TALMOR_ENTITYCLASS_AIRLOCK, xData.GetBuffer());
    // The sender's GUID becomes the identity of the client entity. The next test reaches its
    // client by sending from the same GUID that created it.
    pxCreate->SetFromGuid(AIRLOCK + 22);
    Kelto_TestAssertCapture xCapture;
    Talmor_ClientEntity_Airlock* pxClient =
        static_cast<Talmor_ClientEntity_Airlock*>(Talmor_ClientEntity_Airlock::CreateFromCreateMessage(pxCreate));
    // Freed before the client is looked at, so the entity can't rely on the message's memory for
    // its state.
    Kelto_Network::FreeMessage(pxCreate);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(xCapture.Count(), 0u);
    EXPECT_TRUE(pxClient->IsUsed());
    EXPECT_EQ(pxClient->GetDirection(), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    // A second trigger message does not turn it back.
    pxClient->OnTrigger();
    EXPECT_EQ(pxClient->GetDirection(), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    EXPECT_LT(pxClient->GetSignedDistance(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), 0.0f);
}

TEST_F(TalmorAirlockTest, ClientThatWasNotUsedTurnsOnTheServersTrigger)
{
    AL* pxAirlock = Make();
    Kelto_Chunk_Memory_Stream xData(64, true);
    pxAirlock->WriteClientCreateData(xData);
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xData.GetPosition(),
                                                             TALMOR_ENTITYCLASS_AIRLOCK, xData.GetBuffer());
    pxCreate->SetFromGuid(AIRLOCK + 23);
    Talmor_ClientEntity_Airlock* pxClient =
        static_cast<Talmor_ClientEntity_Airlock*>(Talmor_ClientEntity_Airlock::CreateFromCreateMessage(pxCreate));
    Kelto_Network::FreeMessage(pxCreate);
    // An unused airlock passes its direction on unchanged, so the turn below is due to the message
    // alone.
    EXPECT_EQ(pxClient->GetDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxClient->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    // Addressed to the client entities as a group, with the sender's GUID picking out the one
    // concerned.
    Send(KELTO_MSG_TRIGGER, KELTO_GUID_MY_CLIENT_ENTITIES, AIRLOCK + 23);
    EXPECT_TRUE(pxClient->IsUsed());
    EXPECT_EQ(pxClient->GetDirection(), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
}

TEST_F(TalmorAirlockTest, NewerChunkIsReportedAndReadAsVersionOne)
{
    Kelto_TestAssertCapture xCapture;
    AL* pxAirlock = static_cast<AL*>(AL::Create(AIRLOCK));
    // Version 2 is written in the layout of version 1, so the blocking flag must survive the
    // report.
    Read(*pxAirlock, AirlockChunk(2, true, false));
    EXPECT_TRUE(xCapture.Has("Unexpected version for Talmor airlock"));
    EXPECT_TRUE(pxAirlock->BlocksPlayers());
    AL* pxOld = static_cast<AL*>(AL::Create(AIRLOCK + 21));
    // The used flag is true and no blocking flag is written. Read as version 1, this chunk would
    // give a blocking airlock instead.
    Read(*pxOld, AirlockChunk(0, false, true));
    EXPECT_FALSE(pxOld->BlocksPlayers());
    EXPECT_TRUE(pxOld->IsUsed());
    EXPECT_NE(AL::Create(AIRLOCK + 22), nullptr);
    // No chunk was read into this airlock, so the client-side flag has to be set at creation and
    // doesn't depend on the data.
    EXPECT_NE(Talmor_ServerEntity_Airlock::FindByGUID(AIRLOCK + 22)->GetFlags() &
                  Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE,
              0u);
}
