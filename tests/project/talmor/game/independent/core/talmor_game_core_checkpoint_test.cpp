#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "tests/project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

using namespace talmor_triggers_test;

namespace
{
const u32 ACTOR_A = 5871;
const u32 ACTOR_B = 5872;

// A game in play, so that the server actors take their players' reports.
class PlayingWorld : public Talmor_ServerActor_World
{
public:
    bool IsGamePlaying() override { return true; }
};

// The players' server halves come from the trigger fixture; the client halves are made here.
class GameCoreCheckpointTest : public TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        Talmor_ServerActor_World::Set(&m_xWorld);
    }
    void TearDown() override
    {
        Talmor_ServerActor_World::Set(nullptr);
        for (Talmor_ClientEntity_Actor* pxActor : m_apxClients)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        TalmorTriggerFixture::TearDown();
        Talmor_Settings::ResetState();
    }
    Talmor_ClientEntity_Actor* MakeClientActor(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        pxActor->SetTransform(INSIDE, Kelto_Maths::IdentityMatrix3x3);
        m_apxClients.push_back(pxActor);
        return pxActor;
    }
    // The player's report of its body, standing where it is, in a movement state.
    static void Report(Talmor_ServerEntity_Actor* pxActor, u32 uMovementState)
    {
        Talmor_Message_PlayerCommands xCommands;
        xCommands.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xCommands.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        xCommands.m_xPosition = pxActor->GetPosition();
        xCommands.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        xCommands.m_uCoverState = uMovementState;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, 1.0f));
    }
    PlayingWorld m_xWorld;
    std::vector<Talmor_ClientEntity_Actor*> m_apxClients;
};
} // namespace

// No checkpoint is saved while any player's client actor has its physics handed to its server actor.
TEST_F(GameCoreCheckpointTest, NoSaveWhileAPlayersPhysicsIsHandedToTheServerActor)
{
    Report(MakePlayer(PLAYER_A, ACTOR_A, INSIDE), 0);
    Report(MakePlayer(PLAYER_B, ACTOR_B, INSIDE, 1), 0);
    EXPECT_TRUE(Talmor_Game_Core::CanSaveCheckpoint()) << "players without client halves";
    MakeClientActor(ACTOR_A);
    Talmor_ClientEntity_Actor* pxSecond = MakeClientActor(ACTOR_B);
    EXPECT_TRUE(Talmor_Game_Core::CanSaveCheckpoint());
    pxSecond->SetPhysicsHandedOver(true);
    EXPECT_FALSE(Talmor_Game_Core::CanSaveCheckpoint());
    pxSecond->SetPhysicsHandedOver(false);
    EXPECT_TRUE(Talmor_Game_Core::CanSaveCheckpoint());
    Talmor_Settings::SetIsGameEnding(true);
    EXPECT_FALSE(Talmor_Game_Core::CanSaveCheckpoint());
}

// A save waits for every player's report of its body and for a body that is not in movement state
// 1 or 8 by its report; then, on this machine, for a client actor that is not busy.
TEST_F(GameCoreCheckpointTest, NoSaveBeforeAPlayersReportOrWhileItsBodyIsInStateOneOrEightOrBusy)
{
    Talmor_ServerEntity_Actor* pxFirst = MakePlayer(PLAYER_A, ACTOR_A, INSIDE);
    Talmor_ServerEntity_Actor* pxSecond = MakePlayer(PLAYER_B, ACTOR_B, INSIDE, 1);
    Report(pxFirst, 0);
    EXPECT_FALSE(Talmor_Game_Core::CanSaveCheckpoint()) << "the second player has not reported yet";
    const struct
    {
        u32 uState;
        bool bSave;
    } axCases[] = {{0, true}, {1, false}, {2, true}, {4, true}, {8, false}, {9, true}, {11, true}, {13, true}};
    for (const auto& x : axCases)
    {
        Report(pxSecond, x.uState);
        EXPECT_EQ(Talmor_Game_Core::CanSaveCheckpoint(), x.bSave) << "movement state " << x.uState;
    }

    Report(pxSecond, 0);
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(ACTOR_B);
    ASSERT_TRUE(Talmor_Game_Core::CanSaveCheckpoint());
    pxClient->SetCarryingBody(true);
    EXPECT_TRUE(pxClient->IsBusy());
    EXPECT_FALSE(Talmor_Game_Core::CanSaveCheckpoint()) << "carrying a body";
    pxClient->SetCarryingBody(false);
    ASSERT_TRUE(Talmor_Game_Core::CanSaveCheckpoint());
    pxClient->SetMovementState(TALMOR_MOVEMENTSTATE_IN_COVER);
    EXPECT_TRUE(pxClient->IsBusy());
    EXPECT_FALSE(Talmor_Game_Core::CanSaveCheckpoint()) << "in cover on this machine";
    pxClient->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
    EXPECT_FALSE(pxClient->IsBusy());
    EXPECT_TRUE(Talmor_Game_Core::CanSaveCheckpoint());
}
