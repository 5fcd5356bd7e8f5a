/*
 * Checks the registry that ties a cheat's key to a value and to a console variable, and then the
 * kill-all cheats acting on real server actors. A value set through a console line is read back by
 * key, and one set by key is read back through the console, so both sides share it. Initialise
 * registers the cheats and Shutdown removes them with their variables; the console has to be up
 * before the first and is closed after the second. The kill-all cheats take effect when Update
 * runs, not when their value is set.
 */
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
// Keeps the low byte of each character, which is enough for the plain ASCII cheat names. The
// string must be non-null and end in 0.
std::string CheatNarrow(const Kelto_UnicodeChar* wsz)
{
    std::string s;
    for (; *wsz; ++wsz)
        s.push_back(static_cast<char>(*wsz));
    return s;
}

// True needs both the line to be executed and the command to report success. bResult starts false,
// so a line that names no variable reads as a failure.
bool CheatLine(const char16_t* wszLine)
{
    bool bResult = false;
    return Kelto_CommandConsole::ExecuteLine(wszLine, false, false, &bResult, nullptr, KELTO_CONSOLE_ACCESS_CONSOLE) &&
           bResult;
}

// A console of the test's own; the registry is shut down after every test.
class CheatSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_CommandConsole::Initialise(); }
    void TearDown() override
    {
        // The registry goes before the console because it removes its variables from it. A test
        // may have shut it down already; the second Shutdown then has nothing left to remove.
        Talmor_Cheat_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
    }
};
} // namespace

TEST_F(CheatSystemTest, TheKeysAreTheHashIDsOfTheEightNamesInRegistrationOrder)
{
    // This array, the names below and s_awszGAME_CHEAT_NAMES are matched index by index, so a new
    // cheat goes into the same place in all three.
    const u32 auKeys[] = {
        Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL,          Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALLFOREVER,
        Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, Talmor_Cheat_System::uCHEAT_PLAYER_INFINITEAMMO,
        Talmor_Cheat_System::uCHEAT_PLAYER_SILENTFOOTSTEPS,  Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE,
        Talmor_Cheat_System::uCHEAT_PLAYER_SHOWCOORDINATES,  Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE,
    };
    const char* aszNames[] = {"Cheat.Global.KillAll",        "Cheat.Global.KillAllForever",
                              "Cheat.Player.ImmunityToDamage", "Cheat.Player.InfiniteAmmo",
                              "Cheat.Player.SilentFootsteps", "Cheat.Player.Invisible",
                              "Cheat.Player.ShowCoordinates", "Cheat.AI.ImmunityToDamage"};
    for (u32 u = 0; u < Talmor_Cheat_System::uNUM_GAME_CHEATS; ++u)
    {
        EXPECT_EQ(CheatNarrow(Talmor_Cheat_System::s_awszGAME_CHEAT_NAMES[u]), aszNames[u]);
        EXPECT_EQ(Kelto_GetHashID(aszNames[u]), auKeys[u]) << aszNames[u];
    }
}

TEST_F(CheatSystemTest, EveryGameRegistersTheEightCheatsOffAndTheyGoWithIt)
{
    // Before the first game nothing is registered and nothing reads as on.
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL), 0);
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL, 1);
    EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 0u);
    EXPECT_EQ(Talmor_Cheat_System::GetCapacity(), 0u);

    // The second round repeats the checks after a full Shutdown, so a value left on by the first,
    // such as the invisible cheat, would show up as a cheat that does not start off.
    for (int iGame = 0; iGame < 2; ++iGame)
    {
        SCOPED_TRACE(iGame == 0 ? "first game" : "second game");
        Talmor_Cheat_System::Initialise();
        EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 8u);
        EXPECT_EQ(Talmor_Cheat_System::GetCapacity(), 16u);
        // Starts at 1 since each key is compared with the one before it. The strict comparison
        // also rules out a key stored twice.
        for (u32 u = 1; u < Talmor_Cheat_System::GetNumCheats(); ++u)
            EXPECT_LT(Talmor_Cheat_System::GetKeyAt(u - 1), Talmor_Cheat_System::GetKeyAt(u)) << "kept in key order";
        for (const Kelto_UnicodeChar* wszName : Talmor_Cheat_System::s_awszGAME_CHEAT_NAMES)
        {
            const std::string sName = CheatNarrow(wszName);
            Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(wszName);
            ASSERT_NE(pxVar, nullptr) << sName;
            EXPECT_EQ(pxVar->GetType(), Kelto_CommandConsole::Var::TYPE_BOOLEAN);
            EXPECT_EQ(pxVar->GetLifetime(), static_cast<u32>(KELTO_CONSOLE_LIFETIME_LEVEL)) << sName;
            EXPECT_TRUE(Kelto_CommandConsole::IsAccessAllowed(KELTO_CONSOLE_ACCESS_CONSOLE, pxVar->GetAccessFlags()))
                << "the operator types it: " << sName;
            EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool(sName.c_str())) << sName;
            EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Kelto_GetHashID(sName.c_str())), 0) << sName;
        }
        // The console line switches the cheat at once, and any letter case names it.
        EXPECT_TRUE(CheatLine(u"cheat.player.invisible 1"));
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE), 1);
        // The 5 is stored as 1, so a caller may compare the result of IsCheatOn with 1. The
        // console variable reads true as well, without a line having been typed for it.
        Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE, 5);
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE), 1) << "5 is on";
        EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Cheat.AI.ImmunityToDamage"));
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(0x12345678u), 0) << "an unknown key";
        // Setting an unknown key is ignored and does not add it: it still reads 0 and the count
        // stays 8.
        Talmor_Cheat_System::SetCheat(0x12345678u, 1);
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(0x12345678u), 0);
        EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 8u);

        // The game's end takes the variables with the bytes: a line typed before the level reset
        // finds no variable (it wrote the freed byte before).
        Talmor_Cheat_System::Shutdown();
        EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 0u);
        EXPECT_EQ(Talmor_Cheat_System::GetCapacity(), 0u);
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE), 0);
        for (const Kelto_UnicodeChar* wszName : Talmor_Cheat_System::s_awszGAME_CHEAT_NAMES)
            EXPECT_FALSE(Kelto_CommandConsole::VarExists(wszName)) << CheatNarrow(wszName);
        EXPECT_FALSE(CheatLine(u"Cheat.Player.Invisible 1"));
        Kelto_CommandConsole::ResetForLevel();
    }
}

TEST_F(CheatSystemTest, AGameThatStartsWithoutTheLastOnesShutdownStartsWithEveryCheatOff)
{
    Talmor_Cheat_System::Initialise();
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE, 1);
    // The next game's level reset takes the variables; its loading registers the cheats again.
    Kelto_CommandConsole::ResetForLevel();
    // The capture is opened before the second Initialise, so a complaint about keys or names that
    // are already registered would fail the test.
    Kelto_TestAssertCapture xReports;
    Talmor_Cheat_System::Initialise();
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 8u);
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE), 0);
    // Checks that the new variable is joined to the new registry entry: a line that still wrote to
    // an old value would leave the key at 0.
    EXPECT_TRUE(CheatLine(u"Cheat.Player.Invisible 1"));
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE), 1);
}

TEST_F(CheatSystemTest, RefusedRegistrationsReportAndLeaveTheRegistryAsItWas)
{
    Talmor_Cheat_System::Initialise();
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Talmor_Cheat_System::RegisterCheat(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE, u"Cheat.Other", 0));
        EXPECT_TRUE(xReports.Has("Cheat registered twice or duplicate names")) << "the key again";
    }
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Talmor_Cheat_System::RegisterCheat(0x1000u, u"Cheat.Player.Invisible", 0));
        EXPECT_TRUE(xReports.Has("Cheat registered twice or duplicate names")) << "the name again";
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(0x1000u), 0);
    }
    // The earlier registration stays in force.
    EXPECT_TRUE(CheatLine(u"Cheat.Player.Invisible 1"));
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE), 1);

    // Eight more fill the sixteen entries; the seventeenth is refused whole.
    for (u32 u = 0; u < 8; ++u)
    {
        // Names run from Cheat.Test.A to Cheat.Test.H and keys from 0x100 to 0x107, so they clash
        // neither with one another nor with the game's eight.
        const std::u16string wsName = u"Cheat.Test." + std::u16string(1, static_cast<char16_t>(u'A' + u));
        EXPECT_TRUE(Talmor_Cheat_System::RegisterCheat(0x100u + u, wsName.c_str(), 0));
    }
    EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 16u);
    {
        Kelto_TestAssertCapture xReports;
        // With an initial value of 1, a half-made entry would show up in IsCheatOn, and a variable
        // left behind would show up in VarExists.
        EXPECT_FALSE(Talmor_Cheat_System::RegisterCheat(0x200u, u"Cheat.Test.Seventeenth", 1));
        EXPECT_TRUE(xReports.Has("Too many cheats!"));
    }
    EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 16u);
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(0x200u), 0);
    EXPECT_FALSE(Kelto_CommandConsole::VarExists(u"Cheat.Test.Seventeenth"));
}

TEST_F(CheatSystemTest, AFullRegistryAnswersEachKeyWithItsOwnValueAndEveryOtherKeyWithOff)
{
    // Sixteen cheats in the reads' table: keys that share a slot must still find their own.
    Talmor_Cheat_System::Initialise();
    // A plain list of what each key should read, kept beside the registry and changed along with
    // it, so that the look-up is checked against something other than itself.
    std::vector<std::pair<u32, u8>> axExpected;
    for (u32 u = 0; u < Talmor_Cheat_System::uNUM_GAME_CHEATS; ++u)
        axExpected.push_back({Talmor_Cheat_System::GetKeyAt(u), 0});
    for (u32 u = 0; u < 8; ++u)
    {
        const std::u16string wsName = u"Cheat.Test." + std::u16string(1, static_cast<char16_t>(u'A' + u));
        // The keys run 0x00000007, 0x08000007 and so on up to 0x38000007. Their low 27 bits are
        // equal, so a table that chose its slot from the low bits would send all eight to one
        // place.
        const u32 uKey = 0x08000000u * u + 7u; // apart only in their high bits
        // Odd u start on: B, D, F and H read 1 and the others 0, so mixing up two neighbours gives
        // a wrong value.
        ASSERT_TRUE(Talmor_Cheat_System::RegisterCheat(uKey, wsName.c_str(), static_cast<u8>(u % 2)));
        axExpected.push_back({uKey, static_cast<u8>(u % 2)});
    }
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE, 1);
    for (auto& rxExpected : axExpected)
        if (rxExpected.first == Talmor_Cheat_System::uCHEAT_PLAYER_INVISIBLE)
            rxExpected.second = 1;
    for (const auto& rxExpected : axExpected)
        EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(rxExpected.first), rxExpected.second) << std::hex << rxExpected.first;
    u32 uWronglyOn = 0;
    for (u32 uKey = 0; uKey < 20000u; ++uKey)
    {
        // Puts uKey in the upper half and uKey + 3 in the lower, so both ends of the key vary:
        // uKey = 4 gives 0x00040007. The largest, from 19999, still fits in 32 bits.
        const u32 uProbe = uKey * 0x00010001u + 3u;
        bool bRegistered = false;
        for (const auto& rxExpected : axExpected)
            bRegistered |= rxExpected.first == uProbe;
        uWronglyOn += !bRegistered && Talmor_Cheat_System::IsCheatOn(uProbe) != 0;
    }
    EXPECT_EQ(uWronglyOn, 0u);
}

TEST_F(CheatSystemTest, ACheatWhoseVariableTheConsoleRefusesStaysRegisteredAndOff)
{
    // A command of the name makes the console refuse a variable of it.
    Kelto_CommandConsole::AddCmd_Void(u"Cheat.Test.Taken", [](bool) { return true; });
    Talmor_Cheat_System::Initialise();
    {
        Kelto_TestAssertCapture xReports;
        // False does not mean refused here: the entry is made and counted, 8 + 1 = 9, and just the
        // variable is lacking. The duplicate and overflow refusals return false too but leave the
        // count unchanged.
        EXPECT_FALSE(Talmor_Cheat_System::RegisterCheat(0x300u, u"Cheat.Test.Taken", 0));
        EXPECT_TRUE(xReports.Has("Failed to add console var for cheat"));
    }
    EXPECT_EQ(Talmor_Cheat_System::GetNumCheats(), 9u);
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(0x300u), 0);
    Talmor_Cheat_System::SetCheat(0x300u, 1);
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(0x300u), 1) << "the key still reads";
    // Shutdown leaves the command alone: it is not the cheat's variable.
    Talmor_Cheat_System::Shutdown();
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Cheat.Test.Taken"));
}

// ---------------------------------------------------------------------------
// The kill-all cheats over real server actors.

namespace
{
using namespace serveractor_test;

// The two values only have to differ: an actor is spared when its allegiance equals that of the
// local player's actor.
const u32 uHOSTILE_ALLEGIANCE = 0xBAD0u;
const u32 uPLAYERS_ALLEGIANCE = 0x600Du;

class KillAllTest : public ServerActorFrameFixture
{
protected:
    void SetUp() override
    {
        ServerActorFrameFixture::SetUp();
        Kelto_CommandConsole::Initialise();
        Talmor_Cheat_System::Initialise();
    }
    void TearDown() override
    {
        // The game core may hold the address of a player local to the test, so it is cleared
        // before the next test can use it.
        Talmor_Game_Core::SetPlayer(nullptr);
        Talmor_Cheat_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        ServerActorFrameFixture::TearDown();
    }
    // Makes an actor that meets the conditions for being killed when its allegiance is hostile,
    // with 100 health. Tests then take a condition away, and a health still at 100 is how they
    // recognise an actor that was spared.
    Talmor_ServerEntity_Actor* MakeAI(u32 uGuid, u32 uAllegiance, bool bBrain = true)
    {
        Talmor_ServerEntity_Actor* pxActor = MakeWithBrain(uGuid);
        if (!bBrain)
            pxActor->DestroyBrain();
        EXPECT_EQ(pxActor->GetBrain() != nullptr, bBrain);
        pxActor->SetAllegiance(uAllegiance);
        pxActor->SetMaxHealth(100.0f);
        pxActor->SetHealth(100.0f);
        return pxActor;
    }
};
} // namespace

// Each actor made first differs in one way from 31005, which meets all the conditions: 31000 is a
// player, 31001 inactive, 31002 dead, 31003 without a brain and 31004 of the other allegiance.
TEST_F(KillAllTest, OnlyAHostileLivingActiveAIActorWithABrainIsKilled)
{
    struct Row
    {
        const char* szName;
        u32 uGuid;
    };
    Talmor_ServerEntity_Actor* pxPlayer = MakeAI(31000, uPLAYERS_ALLEGIANCE);
    pxPlayer->BecomePlayer(PLAYER_INFO);
    MakeAI(31001, uHOSTILE_ALLEGIANCE)->SetActive(false);
    Talmor_ServerEntity_Actor* pxDead = MakeAI(31002, uHOSTILE_ALLEGIANCE);
    pxDead->SetHealth(0.0f);
    MakeAI(31003, uHOSTILE_ALLEGIANCE, false);
    MakeAI(31004, uPLAYERS_ALLEGIANCE);
    MakeAI(31005, uHOSTILE_ALLEGIANCE);
    // The dead 31002 is not in the list, since its health is 0 and cannot be compared with 100.
    const Row axSpared[] = {{"player-controlled", 31000}, {"inactive", 31001}, {"without a brain", 31003},
                            {"of the local player actor's allegiance", 31004}};

    // Without a local player the attacker is 999 and every AI actor with a brain is hostile.
    Talmor_Cheat_System::KillAllEnemies();
    EXPECT_TRUE(Talmor_ServerEntity_Actor::FindByGUID(31005)->IsDead());
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(31005)->GetLastAttackerGuid(), 999u);
    EXPECT_TRUE(Talmor_ServerEntity_Actor::FindByGUID(31004)->IsDead()) << "no local actor to share an allegiance with";
    for (const Row& r : axSpared)
    {
        // 31004 was killed in the first pass, when there was no local player to be allied with.
        if (r.uGuid == 31004)
            continue;
        SCOPED_TRACE(r.szName);
        EXPECT_FLOAT_EQ(Talmor_ServerEntity_Actor::FindByGUID(r.uGuid)->GetHealth(), 100.0f);
    }
    EXPECT_EQ(pxDead->GetLastAttackerGuid(), 999u) << "the dead are left alone";

    // With a local player its actor is the attacker and its allies are spared.
    Talmor_Player xLocal;
    // 31000 has the players' allegiance, so from here on that allegiance is spared and 31000 is
    // named as the attacker.
    xLocal.SetActorGuid(31000);
    Talmor_Game_Core::SetPlayer(&xLocal);
    // 31004 and 31005 are dead by now, so the fresh actors 31014 and 31015 take their parts.
    MakeAI(31004 + 10, uPLAYERS_ALLEGIANCE);
    MakeAI(31005 + 10, uHOSTILE_ALLEGIANCE);
    Talmor_Cheat_System::KillAllEnemies();
    EXPECT_FLOAT_EQ(Talmor_ServerEntity_Actor::FindByGUID(31014)->GetHealth(), 100.0f) << "an ally of the local actor";
    EXPECT_TRUE(Talmor_ServerEntity_Actor::FindByGUID(31015)->IsDead());
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(31015)->GetLastAttackerGuid(), 31000u);
    for (const Row& r : axSpared)
    {
        if (r.uGuid == 31004)
            continue;
        SCOPED_TRACE(r.szName);
        EXPECT_FLOAT_EQ(Talmor_ServerEntity_Actor::FindByGUID(r.uGuid)->GetHealth(), 100.0f);
    }
}

TEST_F(KillAllTest, KillAllRunsOnceAndForeverKeepsKillingActorsThatAppearLater)
{
    MakeAI(31100, uHOSTILE_ALLEGIANCE);
    EXPECT_TRUE(CheatLine(u"Cheat.Global.KillAll 1"));
    Talmor_Cheat_System::Update();
    EXPECT_TRUE(Talmor_ServerEntity_Actor::FindByGUID(31100)->IsDead());
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Cheat.Global.KillAll")) << "back to 0 after one update";
    // Made after KillAll went back to 0, so the next Update must leave it alone; the one after
    // that, under KillAllForever, kills it.
    MakeAI(31101, uHOSTILE_ALLEGIANCE);
    Talmor_Cheat_System::Update();
    EXPECT_FLOAT_EQ(Talmor_ServerEntity_Actor::FindByGUID(31101)->GetHealth(), 100.0f);

    EXPECT_TRUE(CheatLine(u"Cheat.Global.KillAllForever 1"));
    Talmor_Cheat_System::Update();
    EXPECT_TRUE(Talmor_ServerEntity_Actor::FindByGUID(31101)->IsDead());
    MakeAI(31102, uHOSTILE_ALLEGIANCE);
    Talmor_Cheat_System::Update();
    EXPECT_TRUE(Talmor_ServerEntity_Actor::FindByGUID(31102)->IsDead()) << "an actor made later";
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Cheat.Global.KillAllForever"));
}

TEST_F(KillAllTest, WithBothCheatsOnOneUpdateMakesTwoPassesAndTheImmunityCheatHoldsAgainstThem)
{
    // A soldier whose death is refused keeps its health; each pass reports one damage of 0.
    Talmor_ServerEntity_Actor* pxActor = MakeAI(31200, uHOSTILE_ALLEGIANCE);
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_AI_IMMUNITYTODAMAGE, 1);
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_PLAYER_IMMUNITYTODAMAGE, 1);
    m_xFrameWorld.m_axTouches.clear();
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL, 1);
    Talmor_Cheat_System::SetCheat(Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALLFOREVER, 1);
    // KillAll and KillAllForever each make a pass of their own, 1 + 1 = 2, even when both are on
    // in the same Update. KillAll is cleared afterwards although nobody died.
    Talmor_Cheat_System::Update();
    EXPECT_FLOAT_EQ(pxActor->GetHealth(), 100.0f);
    EXPECT_FALSE(pxActor->IsDead());
    EXPECT_EQ(m_xFrameWorld.m_axTouches.size(), 2u) << "two passes, each felt by the soldier";
    EXPECT_EQ(Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_GLOBAL_KILLALL), 0);
}
