/*
 * Drives a real player on a listen server, with the objects around it replaced by a double, and
 * checks what it asks of the server, which camera it uses and how it answers messages. The fixture
 * builds the server, player, stats and player info for each test and takes them down again. Tests
 * change the double's flags or the global settings, run frames of a tenth of a second, then read
 * the player's state, the double's lists or the messages the server saw. Settings, game state and
 * console are global, so whatever a test changes has to be put back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/network/kelto_network_test_support.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/camera/talmor_watch_camera.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/physicsobject/talmor_cliententity_physicsobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/network/talmor_player_links_double.h"

namespace
{
using kelto_network_test::ServerHandlerSeen;

// The console takes a plain function as its line callback, so the lines it prints are gathered in
// this one shared list, which Line empties before each command.
std::vector<std::u16string>& ConsoleLinesPlayer()
{
    static std::vector<std::u16string> s_as;
    return s_as;
}
void KeepLinePlayer(const Kelto_UnicodeChar* wsz) { ConsoleLinesPlayer().push_back(wsz); }

// A listen server with one local player whose client player info permits a respawn; the
// match has started and the player's actor is 5000.
class PlayerTest : public kelto_network_test::NetworkFixture
{
protected:
    static constexpr u32 ACTOR = 5000;

    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The test IO factory is set before Initialise and removed only after Shutdown, so it is
        // in place for the console's whole life.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Talmor_Settings::ResetState();
        Talmor_Settings::SetIsSinglePlayer(false);
        // The 3 seconds set here are what the tests expect on the timer whenever the player gets a
        // new actor.
        Talmor_Multiplayer_GameRules::SetRespawnTimeSecs(3);
        // A start time above zero counts as a started match; the animation test sets it back to 0
        // to get the state before the start.
        Talmor_Game_Core::SetMatchStartTime(1.0f);
        // If this fails, SetUp returns here and the test body is skipped, but TearDown still runs;
        // the pointers are then null, and deleting null does nothing.
        ASSERT_TRUE(StartServer(true, 1));
        m_pxPlayer = new Talmor_Player();
        m_pxPlayer->SetLinks(&m_xLinks);
        Talmor_Game_Core::SetPlayer(m_pxPlayer);
        // The stats are made before the player info built from them, and TearDown deletes them
        // only after the entities are destroyed.
        m_pxStats = new Talmor_PlayerInfo_Stats(m_pxPlayer->GetGuid());
        new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, m_pxPlayer->GetGuid(), *m_pxStats);
        // Drops whatever set-up sent, so the first RunFrames counts only requests made by the
        // test.
        ServerHandlerSeen().clear();
    }
    void TearDown() override
    {
        // Taken out of the game core before it is deleted, so the core is not left pointing at a
        // dead player.
        Talmor_Game_Core::SetPlayer(nullptr);
        delete m_pxPlayer;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        delete m_pxStats;
        Talmor_Game_Core::SetMatchStartTime(0.0f);
        Talmor_Settings::ResetState();
        Talmor_Settings::SetCompetitiveLevel(false);
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        NetworkFixture::TearDown();
    }
    // Frames of 0.1 s with the player's update; the actor requests that reached the server.
    u32 RunFrames(u32 uFrames)
    {
        for (u32 u = 0; u < uFrames; ++u)
        {
            Frame(0.1);
            m_pxPlayer->Update();
        }
        u32 uRequests = 0;
        for (const kelto_network_test::SeenMessage& x : ServerHandlerSeen())
            uRequests += x.usID == TALMOR_MSGID_CREATEPLAYERACTOR ? 1u : 0u;
        ServerHandlerSeen().clear();
        return uRequests;
    }
    // Runs one console line and returns its success flag with the lines it printed. The flag
    // starts false, and the lines are copied into the pair, so a later command does not change an
    // earlier result.
    static std::pair<bool, std::vector<std::u16string>> Line(const char16_t* wszLine)
    {
        ConsoleLinesPlayer().clear();
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, KeepLinePlayer);
        return {bResult, ConsoleLinesPlayer()};
    }

    PlayerLinksDouble m_xLinks;
    Talmor_Player* m_pxPlayer = nullptr;
    Talmor_PlayerInfo_Stats* m_pxStats = nullptr;
};

TEST_F(PlayerTest, ACoopGameNeverAsksForAnActor)
{
    m_pxPlayer->SetActorGuid(ACTOR);
    EXPECT_FLOAT_EQ(m_pxPlayer->GetRespawnTimer(), 3.0f);
    // 60 frames are 6 seconds, twice the respawn time, so the lack of requests does not come from
    // a timer still running.
    EXPECT_EQ(RunFrames(60), 0u);
    EXPECT_FLOAT_EQ(m_pxPlayer->GetRespawnTimer(), 0.0f) << "the countdown still runs";
}

TEST_F(PlayerTest, ACompetitiveLevelAsksOnceASecondUntilAnActorArrives)
{
    Talmor_Settings::SetCompetitiveLevel(true);
    m_pxPlayer->SetActorGuid(ACTOR);
    m_xLinks.bActor = true;
    // 40 frames are 4 seconds, longer than the 3 second countdown, which therefore must not have
    // moved.
    EXPECT_EQ(RunFrames(40), 0u) << "a living, active actor holds the countdown";
    EXPECT_FLOAT_EQ(m_pxPlayer->GetRespawnTimer(), 3.0f);

    m_xLinks.bActorDead = true;
    ASSERT_NE(Talmor_ClientEntity_PlayerInfo::FindByGUID(m_pxPlayer->GetGuid()), nullptr);
    // 29 frames take 2.9 of the 3 seconds, which leaves 0.1 and no request yet.
    EXPECT_EQ(RunFrames(29), 0u);
    EXPECT_NEAR(m_pxPlayer->GetRespawnTimer(), 0.1f, 1e-3);
    // Frame times are measured, so the last tenth may leave a crumb for one more frame.
    EXPECT_EQ(RunFrames(3), 1u) << "the first request on the first frame after the timer ran out";
    // 33 frames are 3.3 seconds: room for three one-second waits but not for a fourth.
    EXPECT_EQ(RunFrames(33), 3u) << "then one a second while the server is slow";

    // The same actor again keeps the countdown; a new one restarts it.
    m_pxPlayer->SetActorGuid(ACTOR);
    // By now the timer holds only the wait of up to a second between requests; a restart by the
    // same GUID would show 3 here.
    EXPECT_LE(m_pxPlayer->GetRespawnTimer(), 1.0f);
    m_pxPlayer->SetActorGuid(ACTOR + 1);
    EXPECT_FLOAT_EQ(m_pxPlayer->GetRespawnTimer(), 3.0f);
    EXPECT_TRUE(m_pxPlayer->IsActive());
    // With the new actor alive the countdown is held again, so 4 more seconds bring no request.
    m_xLinks.bActorDead = false;
    EXPECT_EQ(RunFrames(40), 0u);
}

// Each frame of the match runs the player's control of a live actor and puts the actor's animation where its
// body is, living or dead, unless the fly camera has taken the player's view.
TEST_F(PlayerTest, EachFramePlacesTheActorsAnimationUnlessTheFlyCameraRuns)
{
    // Registers Player.FlyCam, which the test switches on and off further down.
    Talmor_Player::RegisterConsoleItems();
    m_pxPlayer->SetActorGuid(ACTOR);
    RunFrames(2);
    EXPECT_TRUE(m_xLinks.auPlaced.empty()) << "no actor yet";
    EXPECT_TRUE(m_xLinks.auControlled.empty()) << "no actor yet";
    m_xLinks.bActor = true;
    RunFrames(2);
    // One entry per frame, so two frames must give exactly two calls, each with the player's own
    // actor.
    EXPECT_EQ(m_xLinks.auPlaced, (std::vector<u32>{ACTOR, ACTOR}));
    EXPECT_EQ(m_xLinks.auControlled, (std::vector<u32>{ACTOR, ACTOR}));
    m_xLinks.bActorDead = true;
    RunFrames(1);
    EXPECT_EQ(m_xLinks.auPlaced.size(), 3u) << "a dead actor's body is placed too";
    EXPECT_EQ(m_xLinks.auControlled.size(), 2u) << "but a dead actor takes no control";
    m_xLinks.bActorDead = false;
    ASSERT_TRUE(Line(u"Player.FlyCam 1").first);
    RunFrames(2);
    EXPECT_EQ(m_xLinks.auPlaced.size(), 3u) << "the fly camera";
    EXPECT_EQ(m_xLinks.auControlled.size(), 2u) << "the fly camera";
    // The fly camera is switched off first, so that the missing match start is the only thing left
    // to hold the calls back.
    ASSERT_TRUE(Line(u"Player.FlyCam 0").first);
    Talmor_Game_Core::SetMatchStartTime(0.0f);
    RunFrames(2);
    EXPECT_EQ(m_xLinks.auPlaced.size(), 3u) << "before the match starts";
    EXPECT_EQ(m_xLinks.auControlled.size(), 2u) << "before the match starts";
}

TEST_F(PlayerTest, TheRespawnTimeCommandsRoundUp)
{
    Talmor_Player::RegisterConsoleItems();
    // 2.2 tells rounding up from the other choices: truncating or rounding to nearest would print
    // 2, but the commands must print 3.
    m_pxPlayer->SetRespawnTimer(2.2f);
    const struct
    {
        const char16_t* wszLine;
        bool bResult;
        // An argument of 3 fails and prints nothing, while leaving the argument out succeeds and
        // prints the help text, so both the flag and the lines are checked.
        std::vector<std::u16string> asLines;
    } axCases[] = {
        {u"Player.ListRespawnTimeSeconds 0", true, {u"3"}},
        {u"Player.ListRespawnTimeSeconds 3", false, {}},
        {u"Player.ListRespawnTimeSeconds", true, {u"Display respawn time in seconds for player"}},
        {u"Player.RespawnTimeSecs", true, {u"3"}},
    };
    for (const auto& c : axCases)
    {
        const auto x = Line(c.wszLine);
        EXPECT_EQ(x.first, c.bResult) << Kelto_ToUTF8(c.wszLine);
        EXPECT_EQ(x.second, c.asLines) << Kelto_ToUTF8(c.wszLine);
    }
    // With no local player the command still prints a time, 0. The fixture keeps its own pointer,
    // so TearDown can still delete the player.
    Talmor_Game_Core::SetPlayer(nullptr);
    EXPECT_EQ(Line(u"Player.ListRespawnTimeSeconds 0").second, std::vector<std::u16string>{u"0"});
}

TEST_F(PlayerTest, TheBulletCameraThrottle)
{
    Talmor_Player& p = *m_pxPlayer;
    m_pxPlayer->SetActorGuid(ACTOR);
    m_xLinks.bActor = true;

    // 99 and 100 sit on either side of the limit for a long shot: both set the threshold, but only
    // 100 lowers the chance and starts a recovery.
    p.OnBulletCameraShown(99.0f);
    EXPECT_FLOAT_EQ(p.GetBulletCameraThreshold(), 99.0f);
    EXPECT_FLOAT_EQ(p.GetBulletCameraChanceFactor(), 1.0f) << "a short shot leaves the chance alone";
    // 98 is below the threshold of 99, so it is refused unless the second argument lets it past.
    EXPECT_FALSE(p.CanShowBulletCamera(98.0f, false));
    EXPECT_TRUE(p.CanShowBulletCamera(98.0f, true));

    p.OnBulletCameraShown(100.0f);
    EXPECT_FLOAT_EQ(p.GetBulletCameraRecoveryTime(), 4.0f);
    EXPECT_FLOAT_EQ(p.GetBulletCameraChanceFactor(), 0.9f);
    // One second passes, which leaves 3 of the 4 seconds of recovery.
    RunFrames(10);
    // A shot of 500 adds 10 seconds to the 3 left, giving 13, and halves the factor from 0.9 to
    // 0.45.
    p.OnBulletCameraShown(500.0f);
    EXPECT_NEAR(p.GetBulletCameraRecoveryTime(), 10.0f + 3.0f, 1e-3) << "the unexpired recovery carries over";
    EXPECT_NEAR(p.GetBulletCameraChanceFactor(), 0.45f, 1e-5);
    // 65 frames are 6.5 of the 13 seconds. The way back to 1 is squared, so half the time gives a
    // quarter of the gap: 0.45 + 0.1375 = 0.5875.
    RunFrames(65);
    // Half way: factor + (1 - factor) * 0.25.
    EXPECT_NEAR(p.GetBulletCameraChanceFactor(), 0.45f + 0.55f * 0.25f, 1e-3);
    EXPECT_FLOAT_EQ(p.GetBulletCameraThreshold(), 500.0f) << "held for 15 s";
    // 65 + 86 frames make 15.1 seconds since the last shot: past the 13 seconds of recovery and
    // just past the 15 second hold, so the threshold has halved once, from 500 to 250.
    RunFrames(86);
    EXPECT_FLOAT_EQ(p.GetBulletCameraChanceFactor(), 1.0f);
    EXPECT_FLOAT_EQ(p.GetBulletCameraRecoveryTime(), 0.0f);
    EXPECT_FLOAT_EQ(p.GetBulletCameraThreshold(), 250.0f) << "the first decay step after the hold";
    // Three more seconds bring one more halving.
    RunFrames(30);
    EXPECT_FLOAT_EQ(p.GetBulletCameraThreshold(), 125.0f);
    // The next halving would give 62.5, which is low enough to be dropped to 0.
    RunFrames(31);
    EXPECT_FLOAT_EQ(p.GetBulletCameraThreshold(), 0.0f) << "at or below the floor becomes 0";

    // The threshold is 0 and the override is set, so only the ending game can be the reason for
    // the refusal.
    Talmor_Settings::SetIsGameEnding(true);
    EXPECT_FALSE(p.CanShowBulletCamera(1000.0f, true));
    Talmor_Settings::SetIsGameEnding(false);
}

TEST_F(PlayerTest, TheCameraIsChosenInOrder)
{
    Talmor_Settings::RegisterConsoleItems();
    m_pxPlayer->SetActorGuid(ACTOR);
    const struct
    {
        // The spectator camera needs its setting on. It beats a running bullet camera only with a
        // live actor and a spectator view, as in the fifth row; with a dead actor or none the
        // bullet camera wins. Without a bullet camera or a spectator view, a live actor's own
        // camera comes before the spectator's, which is used when there is no actor.
        bool bActor, bDead, bBullet, bUseSpectator, bSpectatorView;
        Talmor_Player::CameraSource eSource;
    } axCases[] = {
        {true, false, false, false, false, Talmor_Player::CAMERA_ACTOR},
        {true, false, true, false, false, Talmor_Player::CAMERA_BULLET},
        {true, true, true, true, true, Talmor_Player::CAMERA_BULLET},
        {false, false, true, true, false, Talmor_Player::CAMERA_BULLET},
        {true, false, true, true, true, Talmor_Player::CAMERA_SPECTATOR},
        {true, false, false, true, false, Talmor_Player::CAMERA_ACTOR},
        {false, false, false, true, false, Talmor_Player::CAMERA_SPECTATOR},
        {false, false, false, false, false, Talmor_Player::CAMERA_NONE},
    };
    for (const auto& c : axCases)
    {
        m_xLinks.bActor = c.bActor;
        m_xLinks.bActorDead = c.bDead;
        m_xLinks.bBulletCamera = c.bBullet;
        m_xLinks.bSpectatorView = c.bSpectatorView;
        Kelto_CommandConsole::SetVar_Bool("Player.UseSpectatorCamera", c.bUseSpectator);
        // The digits printed on a failure are the row's five inputs in order, which tells which
        // row failed.
        EXPECT_EQ(m_pxPlayer->ChooseCameraSource(), c.eSource)
            << c.bActor << c.bDead << c.bBullet << c.bUseSpectator << c.bSpectatorView;
    }
}

// The chosen game camera places the engine camera, unless a fixed or fly camera holds it; the
// spectator camera follows the player's actor GUID.
TEST_F(PlayerTest, TheChosenCameraPlacesTheEngineCamera)
{
    Talmor_Settings::RegisterConsoleItems();
    Talmor_Player::RegisterConsoleItems();
    m_pxPlayer->SetActorGuid(ACTOR);
    ASSERT_NE(m_pxPlayer->GetSpectatorCamera(), nullptr);
    EXPECT_EQ(m_pxPlayer->GetSpectatorCamera()->GetActorGuid(), ACTOR);
    Talmor_Actor_Camera xCamera(ACTOR);
    m_xLinks.bActor = true;
    m_xLinks.pxCamera = &xCamera;
    const struct
    {
        bool bFixCam;
        // The rows depend on their order. The second moves the actor's camera while the engine
        // camera is fixed, so the engine must still be where the first row left it; the third lets
        // go, and the engine jumps to the new place.
        Kelto_Vector_3 xCameraAt, xEngineAt;
    } axCases[] = {
        {false, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
        {true, {4.0f, 5.0f, 6.0f}, {1.0f, 2.0f, 3.0f}},
        {false, {7.0f, 8.0f, 9.0f}, {7.0f, 8.0f, 9.0f}},
    };
    for (const auto& c : axCases)
    {
        Kelto_CommandConsole::SetVar_Bool("Player.FixCam", c.bFixCam);
        xCamera.SetPosition(c.xCameraAt);
        m_pxPlayer->SetCamera();
        EXPECT_EQ(Kelto_Camera::GetPosition(), c.xEngineAt) << c.bFixCam;
    }
    EXPECT_NEAR(Kelto_Camera::GetCurrentVerticalFOV(), xCamera.GetFOV(), 1e-5f) << "the camera's field of view";
    Kelto_CommandConsole::SetVar_Bool("Player.FixCam", false);
    // A new actor GUID must reach the spectator camera too, or it would go on following the old
    // actor.
    m_pxPlayer->SetActorGuid(ACTOR + 1);
    EXPECT_EQ(m_pxPlayer->GetSpectatorCamera()->GetActorGuid(), ACTOR + 1u) << "rebuilt for the new actor";
}

// The death view starts where the actor's camera is, showing the death before the killer.
TEST_F(PlayerTest, TheDeathViewStartsTheKillCameraFromTheActorsCamera)
{
    m_pxPlayer->SetActorGuid(ACTOR);
    Talmor_Actor_Camera xCamera(ACTOR);
    xCamera.SetPosition(Kelto_Vector_3(4.0f, -2.0f, 9.0f));
    // A second death starts over from that moment's camera: a fresh camera, not the last one
    // restarted (which would keep where the first death view was).
    Talmor_Actor_Camera xLater(ACTOR);
    xLater.SetPosition(Kelto_Vector_3(-3.0f, -1.5f, 12.0f));
    const struct
    {
        const Talmor_Actor_Camera* pxCamera;
        u32 uAttacker;
    } axDeaths[] = {{&xCamera, 777}, {&xLater, 778}};
    // Both deaths happen to the same player without a reset between them, so the second pass would
    // expose a position, stage or target kept from the first.
    for (const auto& x : axDeaths)
    {
        SCOPED_TRACE(x.uAttacker);
        m_pxPlayer->StartDeathView(*x.pxCamera, x.uAttacker, 0);
        const Talmor_Spectator_Camera* px = m_pxPlayer->GetSpectatorCamera();
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetPosition(), x.pxCamera->GetPosition());
        EXPECT_EQ(px->GetSpectatorMode(), Talmor_Spectator_Camera::SPECTATE_KILLCAM);
        // Stage 0 is where each kill camera must begin, for the second death as much as for the
        // first.
        EXPECT_EQ(px->GetKillCamStage(), 0u);
        EXPECT_EQ(px->GetTargetGuid(), x.uAttacker);
    }
}

// The server's match-control messages to every player restart the level, from its start
// or the checkpoint, or end the game for the rotation's next level.
TEST_F(PlayerTest, MatchControlMessagesRestartOrEndTheGame)
{
    struct Case
    {
        u16 usID;
        Talmor_GameState ePending;
        bool bFromCheckpoint;
    };
    const Case axCases[] = {
        {TALMOR_MSGID_RESTART_LEVEL, TALMOR_GAMESTATE_RESETTING, false},
        {TALMOR_MSGID_RESTART_FROM_CHECKPOINT, TALMOR_GAMESTATE_RESETTING, true},
        {TALMOR_MSGID_ROTATE_MAP, TALMOR_GAMESTATE_TERMINATED, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.usID);
        Talmor_Game::ResetState();
        // Leaves a time-out as the reason for ending, so the last row can pass only if the message
        // writes its own reason. In the other rows the restart must be what is pending after this
        // call.
        Talmor_Game::Terminate(KELTO_NDR_TIMEOUT);
        // These messages carry no data; the ID alone selects the action. The test allocates the
        // message and frees it after HandleMessage, which must therefore not free it.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(c.usID, 0, 0);
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(KELTO_GUID_ALL_PLAYERS);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        EXPECT_TRUE(m_pxPlayer->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(Talmor_Game::GetPendingState(), c.ePending);
        EXPECT_EQ(Talmor_Game::IsRestartingFromCheckpoint(), c.bFromCheckpoint);
        // The reason is checked only for the row that ends the game; a restart makes no promise
        // about it here.
        if (c.ePending == TALMOR_GAMESTATE_TERMINATED)
        {
            EXPECT_EQ(Talmor_Game::GetTerminationReason(), static_cast<u32>(KELTO_NDR_NOTDISCONNECTED));
        }
    }
    Talmor_Game::ResetState();
}

TEST_F(PlayerTest, ThePlayerIsARegisteredEntityClassOfItsOwn)
{
    // The class pointer is used only between RegisterAll and UnregisterAll.
    Kelto_EntityClass_Registry::RegisterAll();
    const Kelto_EntityClass_Client* pxClass = Kelto_EntityClass_Registry::GetClientClass(TALMOR_ENTITYCLASS_PLAYER);
    ASSERT_NE(pxClass, nullptr);
    EXPECT_EQ(std::string(pxClass->m_szName), "Player");
    Kelto_EntityClass_Registry::UnregisterAll();

    EXPECT_EQ(m_pxPlayer->GetClassification(), TALMOR_ENTITYCLASS_PLAYER);
    // Both the player's own GUID and its actor's GUID count as the local player, but no
    // neighbouring GUID does.
    EXPECT_TRUE(Talmor_Game_Core::IsLocalPlayerGuid(m_pxPlayer->GetGuid()));
    m_pxPlayer->SetActorGuid(ACTOR);
    EXPECT_TRUE(Talmor_Game_Core::IsLocalPlayerGuid(ACTOR));
    EXPECT_FALSE(Talmor_Game_Core::IsLocalPlayerGuid(ACTOR + 1));

    // Starts at -1 so that the 0 expected below proves a value was written.
    s32 iValue = -1;
    EXPECT_TRUE(Talmor_Player::GetValue(Talmor_Player::VALUE_DYNAMIC_AUDIO_LEVEL, iValue));
    EXPECT_EQ(iValue, 0);
    m_xLinks.bActor = true;
    m_xLinks.bActorDead = true;
    EXPECT_TRUE(Talmor_Player::GetValue(Talmor_Player::VALUE_LOCAL_ACTOR_DEAD, iValue));
    EXPECT_EQ(iValue, 1);
    // GetValue is static and finds the player through the game core, so with none set there it
    // must report failure.
    Talmor_Game_Core::SetPlayer(nullptr);
    EXPECT_FALSE(Talmor_Player::GetValue(Talmor_Player::VALUE_DYNAMIC_AUDIO_LEVEL, iValue)) << "no local player";

    // Reset stops a running bullet camera and forgets the actor.
    m_xLinks.bBulletCamera = true;
    // The player is no longer in the game core, yet Reset works on the object itself and stops the
    // bullet camera exactly once.
    m_pxPlayer->Reset();
    EXPECT_EQ(m_xLinks.uStops, 1u);
    EXPECT_EQ(m_pxPlayer->GetActorGuid(), Talmor_Player::NO_ACTOR);
    EXPECT_FALSE(m_pxPlayer->IsActive());
}

// The player's tagging system: made for its GUID, bound to its actor, and given the partner's markers
// from the server while the player's own come back without effect.
TEST_F(PlayerTest, TheTaggingSystemFollowsThePlayer)
{
    // The system is reached through a static getter, but its life is tied to the player: it exists
    // once the player is made and is gone after the delete at the end of this test.
    Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get();
    ASSERT_NE(pxTagging, nullptr);
    EXPECT_EQ(Talmor_Actor_TaggingSystem::GetOwner(), m_pxPlayer->GetGuid());
    m_pxPlayer->SetActorGuid(ACTOR);
    EXPECT_EQ(Talmor_Actor_TaggingSystem::GetOwnerPuppet(), ACTOR);

    struct Case
    {
        u32 uOwner;
        u32 uMarkers;
    };
    // The player's own GUID comes first because the list is not emptied between rows: it must add
    // nothing, and then the other owner's marker brings the count to 1.
    const Case axCases[] = {{m_pxPlayer->GetGuid(), 0}, {m_pxPlayer->GetGuid() + 1, 1}};
    for (const Case& x : axCases)
    {
        // The test fills three fields of the 36 bytes: the tagged entity's GUID at offset 0, the
        // owner's at 4 and the flags at 32. The rest stays zero.
        std::vector<u8> auc(36, 0);
        // This test makes no entity with GUID 999, so the tag has no object to land on and ends up
        // as an environment marker.
        const u32 uNobody = 999, uFlags = 7;
        std::memcpy(auc.data(), &uNobody, 4);
        std::memcpy(auc.data() + 4, &x.uOwner, 4);
        std::memcpy(auc.data() + 32, &uFlags, 4);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_TAGGED, 36, 0, auc.data());
        EXPECT_TRUE(m_pxPlayer->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(GetEnvironmentTagList().GetNumEntries(), x.uMarkers) << x.uOwner;
    }
    EXPECT_NE(GetEnvironmentTagList().FindEntity(Talmor_Tag::KIND_PARTNER_ENVIRONMENT, false), nullptr);

    m_pxPlayer->Reset();
    EXPECT_EQ(Talmor_Actor_TaggingSystem::GetOwnerPuppet(), Talmor_Player::NO_ACTOR);
    EXPECT_EQ(GetTagList().GetNumEntries(), 0u);
    // Deleted here to see the tagging system go with it; the pointer is then cleared so that
    // TearDown does not delete the player a second time.
    delete m_pxPlayer;
    m_pxPlayer = nullptr;
    Talmor_Game_Core::SetPlayer(nullptr);
    EXPECT_EQ(Talmor_Actor_TaggingSystem::Get(), nullptr);
}

TEST_F(PlayerTest, ATagReachesTheTaggedObjectUnlessItsFlagsKeepItOut)
{
    struct Case
    {
        u32 uFlags;
        u32 uSize;
        // Flag 0x1 alone tags the object, and adding 0x4 keeps it out. In the last row the
        // declared size is one byte short, so the tag is ignored although the buffer still holds
        // all 36 bytes.
        bool bTagged;
    } axCases[] = {{0x1, 36, true}, {0x1 | 0x4, 36, false}, {0x1, 35, false}};
    // Each row gets an object with a new GUID, 24001 to 24003, so a tag from one row cannot pass
    // for a tag in the next.
    u32 uGuid = 24001;
    for (const Case& x : axCases)
    {
        // Sets the GUID the next entity is created with, which lets the message name the object.
        // It is put back to unregistered right after, so that no later entity picks it up.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_PhysicsObject* pxObject =
            new Talmor_ClientEntity_PhysicsObject(KeltoEntityClass_PhysicsObject, true);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        std::vector<u8> auc(36, 0);
        std::memcpy(auc.data(), &uGuid, 4);
        std::memcpy(auc.data() + 32, &x.uFlags, 4);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_TAGGED, x.uSize, 0, auc.data());
        // The message counts as handled even when it is too short or its flags keep the tag out;
        // only the object's state tells the rows apart.
        EXPECT_TRUE(m_pxPlayer->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxObject->IsTagged(), x.bTagged) << x.uFlags << " " << x.uSize;
        delete pxObject;
        ++uGuid;
    }
}
} // namespace

namespace
{
// The player's input handler: rebound with the actor, reset with the player, and a teleport by a static message
// turns aiming off and drops the weapon chosen but not yet requested.
TEST_F(PlayerTest, TheInputHandlerFollowsThePlayer)
{
    Talmor_Actor_InputHandler* pxInput = m_pxPlayer->GetInputHandler();
    ASSERT_NE(pxInput, nullptr);
    m_pxPlayer->SetActorGuid(ACTOR);
    EXPECT_EQ(pxInput->GetActorGuid(), ACTOR);
    // Aiming is switched on first, so the teleport has something to turn off.
    pxInput->SetRequestedAimingType(Talmor_Actor_InputHandler::AIM_SCOPE);
    m_pxPlayer->OnTeleport();
    EXPECT_EQ(pxInput->GetRequestedAimingType(), u32(Talmor_Actor_InputHandler::AIM_NONE));
    EXPECT_EQ(pxInput->GetPendingWeapon(), 0u);

    // Every frame selects the maps and updates the handler; without a client actor nothing is sent.
    pxInput->SetActorDead(true);
    ServerHandlerSeen().clear();
    // RunFrames empties the log as it returns, so the loop below sees only messages logged after
    // these frames.
    RunFrames(3);
    m_pxPlayer->UpdateControlMaps();
    // The handler was marked dead above, so the death map must be the one in use.
    EXPECT_EQ(pxInput->GetCurrentControlMap(), &pxInput->GetDeathMap());
    m_pxPlayer->SendInput();
    for (const kelto_network_test::SeenMessage& x : ServerHandlerSeen())
        EXPECT_NE(x.usID, TALMOR_MSGID_PLAYERCOMMANDS);

    // The zoom lock, like the dead flag set earlier, gives Reset something to clear. The same
    // handler pointer is read afterwards, so Reset has to clear the handler in place and not
    // replace it.
    pxInput->LockZoom(ACTOR, 0.1f);
    m_pxPlayer->Reset();
    EXPECT_FALSE(pxInput->IsZoomLocked());
    EXPECT_FALSE(pxInput->IsActorDead());
    EXPECT_EQ(pxInput->GetActorGuid(), Talmor_Player::NO_ACTOR);
}
} // namespace
