// The server actor's frame update: its order, footsteps and noises, respawn requests, the
// body it follows, and when it goes to sleep.

#include <gtest/gtest.h>

#include <cmath>

#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/talmor_test_cheats.h"

using namespace serveractor_test;
using A = Talmor_ServerEntity_Actor;

namespace
{
// Gives the tests three ways to drive and read an actor: a whole update after a frame, the
// footstep step alone, and a count of the respawn messages the server handler saw.
class ServerActorUpdateTest : public ServerActorFrameFixture
{
protected:
    void TearDown() override
    {
        // The respawn test turns single player off and leaves it off. The setting is global, so it
        // goes back here before the base fixture tears down, or later tests would run as
        // multiplayer.
        Talmor_Settings::SetIsSinglePlayer(true);
        ServerActorFrameFixture::TearDown();
    }
    // A frame of the given length, then the actor's update.
    void UpdateFrame(A& rxActor, f32 fSeconds)
    {
        Frame(fSeconds);
        rxActor.Update();
    }
    // Footsteps for a time in 33 ms steps; the number of noises the actor made by then.
    u32 Walk(A& rxActor, f32 fSeconds)
    {
        Run(fSeconds, 0.033f, [&](f32 f) { rxActor.UpdateFootsteps(f); });
        // The count covers everything the actor has made since it was created, not just this walk:
        // a result of 2 after an earlier 2 means that this walk added none.
        return static_cast<u32>(m_xFrameWorld.Noises(rxActor.GetGuid()).size());
    }
    // Counts the create-player-actor messages since the seen list was last cleared; messages of
    // other kinds add 0.
    static u32 Requests()
    {
        u32 u = 0;
        for (const SeenMessage& x : ServerHandlerSeen())
            u += x.usID == TALMOR_MSGID_CREATEPLAYERACTOR ? 1u : 0u;
        return u;
    }
};
} // namespace

// The invulnerability countdown is the witness here. It is one of the update's later steps, so if
// it stands still the update stopped at the blocked position.
TEST_F(ServerActorUpdateTest, ABodyWhosePlaceWasBlockedGoesAndRunsNoOtherStep)
{
    A* pxActor = Make();
    std::vector<u8> auc(4, 0);
    PutF(auc, 0, 2.0f);
    Handle(*pxActor, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, auc);
    // Read back from the actor instead of being taken as the 2.0 sent, so both halves compare with
    // what the actor really holds.
    const f32 fInvulnerable = pxActor->GetInvulnerabilityLeft();
    // The bit is added to the flags already there, so nothing else about the actor differs from
    // the second one.
    pxActor->SetFlagsB(pxActor->GetFlagsB() | A::FLAGB_POSITION_INVALID);
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_TRUE(pxActor->IsMarkedForDestruction());
    EXPECT_FLOAT_EQ(pxActor->GetInvulnerabilityLeft(), fInvulnerable);

    // Without the bit the same frame counts the invulnerability down.
    A* pxOther = Make(OTHER);
    Handle(*pxOther, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, auc);
    UpdateFrame(*pxOther, 0.1f);
    EXPECT_FALSE(pxOther->IsMarkedForDestruction());
    EXPECT_NEAR(pxOther->GetInvulnerabilityLeft(), fInvulnerable - 0.1f, 1e-4f);
}

// Only a standing actor at move speed 2 or 3 is heard. Ten noises in one second of 33 ms steps
// also means that the timer carries its overrun: one restarted from zero would fire on each fourth
// step, every 0.132 s, and reach only seven.
TEST_F(ServerActorUpdateTest, AMovingActorMakesANoiseEveryTenthOfASecondByItsSpeedAndStance)
{
    const struct
    {
        s32 iMoveSpeed;
        s32 iStance;
        u32 uNoises;
        u32 uType;
        f32 fRadius;
    } axCases[] = {
        {2, A::STANCE_STANDING, 10, 1, 10.0f},     {3, A::STANCE_STANDING, 10, 0x10000, 20.0f},
        {3, A::STANCE_CROUCHING, 0, 0, 0.0f},      {3, A::STANCE_PRONE, 0, 0, 0.0f},
        {1, A::STANCE_STANDING, 0, 0, 0.0f},       {0, A::STANCE_STANDING, 0, 0, 0.0f},
    };
    u32 uGuid = ACTOR;
    for (const auto& x : axCases)
    {
        // Each row needs a guid of its own. Noises are filed by guid and the count is cumulative,
        // so a shared actor would carry the ten noises of one row into the next.
        A* pxActor = Make(++uGuid);
        // The footsteps follow the physical object's own velocity: no body of the actor's moves it here.
        pxActor->SetPhysicsObject(nullptr);
        pxActor->SetMoveSpeed(x.iMoveSpeed);
        pxActor->ChangeStance(x.iStance, nullptr, true);
        // The velocity is the same in every row, so move speed and stance alone decide the
        // outcome. The last row stays silent at move speed 0 although the object itself is moving.
        pxActor->SetLinearVelocity(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
        pxActor->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 3.0f));
        EXPECT_EQ(Walk(*pxActor, 1.0f), x.uNoises) << x.iMoveSpeed << " " << x.iStance;
        // For the silent rows this list is empty and the loop checks nothing; the count above is
        // their whole check.
        for (const VESK_PROJECT_SOUND_ENTRY* px : m_xFrameWorld.Noises(uGuid))
        {
            EXPECT_EQ(px->m_uSoundType, x.uType);
            EXPECT_FLOAT_EQ(px->m_fRadius, x.fRadius);
            EXPECT_EQ(px->m_xPosition, Kelto_Vector_3(1.0f, 0.0f, 3.0f));
        }
    }
}

// Both actors walk alike and differ only in the player info they are made with. The second row
// shows that the cheat is no general mute: the AI actor still makes its ten noises in a second.
TEST_F(ServerActorUpdateTest, TheSilentFootstepsCheatSilencesPlayersOnly)
{
    Talmor_TestCheats xCheats;
    Talmor_TestCheats::Set(Talmor_Cheat_System::uCHEAT_PLAYER_SILENTFOOTSTEPS, true);
    const struct
    {
        const char* szName;
        u32 uPlayerInfo;
        u32 uNoises;
    } axCases[] = {{"a player's actor", PLAYER_INFO, 0}, {"an AI actor", 999, 10}};
    u32 uGuid = ACTOR + 20;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        A* pxActor = Make(++uGuid, x.uPlayerInfo);
        pxActor->SetPhysicsObject(nullptr);
        pxActor->SetMoveSpeed(2);
        pxActor->SetLinearVelocity(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
        EXPECT_EQ(Walk(*pxActor, 1.0f), x.uNoises);
    }
}

// The expected numbers are running totals: 2 after walking, still 2 after the short stop, 3 after
// the next tenth of a second, and 4 only once the footstep timer has run.
TEST_F(ServerActorUpdateTest, AfterALongStopTheFirstNoiseWaitsTheFootstepTimer)
{
    A* pxActor = Make();
    pxActor->SetPhysicsObject(nullptr);
    pxActor->SetMoveSpeed(2);
    pxActor->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(Walk(*pxActor, 0.2f), 2u);
    // A stop shorter than the linger keeps the cadence.
    pxActor->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(Walk(*pxActor, 0.3f), 2u);
    pxActor->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(Walk(*pxActor, 0.1f), 3u);
    // A longer one: the next noise comes one footstep-timer period after moving again.
    pxActor->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Walk(*pxActor, 1.0f), 3u);
    // The server's wait has to match the client's footstep timer, so the period is read from there
    // and the test follows it if the value is changed.
    const f32 fPeriod = Talmor_ClientEntity_Actor::GetFootstepSoundTimer();
    pxActor->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    // The moment is closed in from both sides: no noise up to 0.04 s before the period, one by
    // 0.02 s after it. That window of 0.06 s is wider than one 33 ms step, so the step size cannot
    // hide the noise.
    EXPECT_EQ(Walk(*pxActor, fPeriod - 0.04f), 3u);
    EXPECT_EQ(Walk(*pxActor, 0.06f), 4u);
}

TEST_F(ServerActorUpdateTest, APlayersLoudestNoiseIsTheWidestOfItsOwnAudibleOnes)
{
    A* pxPlayer = Make(ACTOR, PLAYER_INFO);
    Vesk_Project_Sound_Registry& rxSounds = m_xFrameWorld.m_xSounds;
    const Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    // The sounds have radii of 10, 20, 50 and 40. The 50 is the player's own but of type 3, which
    // does not count as audible, and the 40 belongs to another actor. That leaves 20, whose type
    // 0x10002 is the answer.
    rxSounds.RegisterSound(ACTOR, 0x8001, xAt, 10.0f, 1, 0, ACTOR);
    rxSounds.RegisterSound(ACTOR, 0x8001, xAt, 20.0f, 0x10002, 0, ACTOR);
    rxSounds.RegisterSound(ACTOR, 0x8001, xAt, 50.0f, 3, 0, ACTOR);
    rxSounds.RegisterSound(OTHER, 0x8001, xAt, 40.0f, 2, 0, OTHER);
    pxPlayer->UpdateLoudestNoise();
    EXPECT_EQ(pxPlayer->GetLoudestNoiseType(), 0x10002u);
    // With no sound left the type has to fall back to 0 and not keep the one found before.
    rxSounds.Clear();
    pxPlayer->UpdateLoudestNoise();
    EXPECT_EQ(pxPlayer->GetLoudestNoiseType(), 0u);
}

TEST_F(ServerActorUpdateTest, ARespawnIsRequestedWhenTheTimerRunsOutThenAtMostOnceASecond)
{
    Talmor_Settings::SetIsSinglePlayer(false);
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->SetRespawnTimer(0.5f);
    m_xFrameWorld.m_bRespawnRequested = true;
    // The list is shared, so it is emptied here to make the counts below start from this point.
    ServerHandlerSeen().clear();
    auto Frames = [&](f32 fSeconds) { Run(fSeconds, 0.1f, [&](f32 f) { UpdateFrame(*pxActor, f); }); };
    // On the running clock the checks fall at 0.4 s, before the 0.5 s timer is out, with no
    // request; at 0.8 s with one; at 1.6 s still with one; and at 2.2 s with two.
    Frames(0.4f);
    EXPECT_EQ(Requests(), 0u);
    Frames(0.4f);
    EXPECT_EQ(Requests(), 1u);
    // The next waits a second, however long the player-info entity keeps asking.
    Frames(0.8f);
    EXPECT_EQ(Requests(), 1u);
    Frames(0.6f);
    EXPECT_EQ(Requests(), 2u);
    for (const SeenMessage& x : ServerHandlerSeen())
    {
        if (x.usID == TALMOR_MSGID_CREATEPLAYERACTOR)
        {
            // The request goes out in the name of the player-info entity, not of the actor whose
            // timer ran out.
            EXPECT_EQ(x.uFrom, PLAYER_INFO);
        }
    }

    // Nothing while the player-info entity does not ask, nor once the game is ending.
    m_xFrameWorld.m_bRespawnRequested = false;
    // Three seconds leave room for more requests at one a second, so an unchanged count shows that
    // the missing wish holds them back and not the wait between two requests.
    Frames(3.0f);
    EXPECT_EQ(Requests(), 2u);
    m_xFrameWorld.m_bRespawnRequested = true;
    // This switch is global too, so it is put back as soon as the frames have run.
    Talmor_Settings::SetIsGameEnding(true);
    Frames(3.0f);
    Talmor_Settings::SetIsGameEnding(false);
    EXPECT_EQ(Requests(), 2u);
}

TEST_F(ServerActorUpdateTest, AFollowedRagdollTurnsTheSavedOrientationUnlessItsRootIsAtTheChest)
{
    A* pxActor = Make();
    Kelto_Matrix_3x3 xTurned;
    // A quarter turn about y, with the third column along +x. The first column crossed with the
    // second gives the third, so it is a proper rotation, and it differs from the identity, so a
    // default orientation could not pass for the body's own.
    xTurned.SetColumns(Kelto_Vector_3(0.0f, 0.0f, -1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxActor->SetPosition(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    pxActor->SetOrientation(xTurned);
    pxActor->SetFollowingBody(true);
    m_xFrameWorld.m_bTwinFrame = true;
    m_xFrameWorld.m_xTwinFrame.m_bHasAnimationHandler = true;
    m_xFrameWorld.m_xTwinFrame.m_bHasRagdoll = true;
    m_xFrameWorld.m_xTwinFrame.m_xPosition = Kelto_Vector_3(2.0f, 0.0f, 0.0f);
    m_xFrameWorld.m_xTwinFrame.m_xOrientation = xTurned;
    m_xFrameWorld.m_xTwinChest = Kelto_Vector_3(2.0f, -1.0f, 0.0f);

    // Root at the chest: the orientation saved is the body's own.
    m_xFrameWorld.m_xTwinFrame.m_xRagdollRoot = m_xFrameWorld.m_xTwinChest;
    // The flag works the other way round on the actor: false leaves the body held after the
    // update, true, as set further down, lets it go.
    m_xFrameWorld.m_xTwinFrame.m_bRagdollFlag0 = false;
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_TRUE(pxActor->GetSavedOrientation().ApproximatelyEquals(xTurned, 1e-6f));
    EXPECT_EQ(pxActor->GetSavedPosition(), Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxActor->IsBodyHeld());

    // Root ahead of the chest along x: the third column points at it, the first is up × it.
    m_xFrameWorld.m_xTwinFrame.m_xRagdollRoot = Kelto_Vector_3(5.0f, -1.0f, 0.0f);
    // Root minus chest is (3, 0, 0), which normalised gives the third column (1, 0, 0). Up × that,
    // (0, 1, 0) × (1, 0, 0), gives the first column (0, 0, -1).
    m_xFrameWorld.m_xTwinFrame.m_bRagdollFlag0 = true;
    UpdateFrame(*pxActor, 0.1f);
    const Kelto_Matrix_3x3& xSaved = pxActor->GetSavedOrientation();
    EXPECT_TRUE(xSaved.GetColumn2().ApproximatelyEquals(Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(xSaved.GetColumn0().ApproximatelyEquals(Kelto_Vector_3(0.0f, 0.0f, -1.0f)));
    EXPECT_TRUE(xSaved.GetColumn1().ApproximatelyEquals(Kelto_Vector_3(0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(pxActor->IsBodyHeld());

    // Straight below the chest: the second and third columns turn over.
    m_xFrameWorld.m_xTwinFrame.m_xRagdollRoot = Kelto_Vector_3(2.0f, 3.0f, 0.0f);
    // Root minus chest is now (0, 4, 0), parallel to up, so up × it is zero and gives no first
    // column. The body's own columns are used instead: the second becomes (-1, 0, 0) and the third
    // (0, 1, 0).
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_TRUE(pxActor->GetSavedOrientation().GetColumn1().ApproximatelyEquals(xTurned.GetColumn2() * -1.0f));
    EXPECT_TRUE(pxActor->GetSavedOrientation().GetColumn2().ApproximatelyEquals(xTurned.GetColumn1()));

    // Without a twin the body is followed no longer.
    m_xFrameWorld.m_bTwinFrame = false;
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_FALSE(pxActor->IsFollowingBody());
}

// Once the level has ended neither the twin's kill request nor a finishing off kills anyone.
TEST_F(ServerActorUpdateTest, AfterTheLevelHasEndedNeitherAKillRequestNorAFinishingOffKills)
{
    A* pxActor = Make();
    Talmor_Multiplayer_Game::Initialise();
    Talmor_Multiplayer_Game::SetMatchEnding();
    m_xFrameWorld.m_bTwinFrame = true;
    m_xFrameWorld.m_xTwinFrame.m_bHasAnimationHandler = true;
    // The same request kills in the next test, so the ended match is what stops it here.
    m_xFrameWorld.m_xTwinFrame.m_uKillRequestGuid = OTHER;
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_FALSE(pxActor->IsDead());
    pxActor->FinishOff();
    EXPECT_FALSE(pxActor->IsDead());
    EXPECT_EQ(pxActor->GetHealth(), pxActor->GetMaxHealth());
    // Initialise also serves as the reset. It puts the match back in play for the last check and
    // keeps the ending state from reaching later tests.
    Talmor_Multiplayer_Game::Initialise();
    pxActor->FinishOff();
    EXPECT_TRUE(pxActor->IsDead()) << "in play it kills";
}

TEST_F(ServerActorUpdateTest, AKillRequestKillsAnAIAndADeadBodyAtRestSleeps)
{
    A* pxActor = Make();
    m_xFrameWorld.m_bTwinFrame = true;
    m_xFrameWorld.m_xTwinFrame.m_bHasAnimationHandler = true;
    m_xFrameWorld.m_xTwinFrame.m_uKillRequestGuid = OTHER;
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_TRUE(pxActor->IsDead());
    // Updates are switched on again after the death, and the next frame must leave them on: being
    // dead is not enough to sleep.
    pxActor->EnableUpdates();
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_TRUE(pxActor->IsInUpdatableList());

    // Dead, its weapon dropped, its twin's animation over and its body gone to the ragdoll: asleep.
    EXPECT_NE(pxActor->GetPhysicsObject(), nullptr);
    m_xFrameWorld.m_xTwinFrame.m_bHasRagdoll = true;
    pxActor->SetFollowingBody(false);
    pxActor->SetBodyHeld(false);
    // The twin reports the dropped weapon. Within this one frame the actor has to take that over
    // into its own flag and then leave the updatable list.
    m_xFrameWorld.m_xTwinFrame.m_bWeaponDropped = true;
    UpdateFrame(*pxActor, 0.1f);
    EXPECT_NE(pxActor->GetFlagsA() & A::FLAGA_WEAPON_DROPPED, 0u);
    EXPECT_FALSE(pxActor->IsInUpdatableList());
}
