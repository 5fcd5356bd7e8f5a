#include <gtest/gtest.h>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

using namespace talmor_triggers_test;

namespace
{
const u32 ACTOR_A = 5871;
const u32 ACTOR_B = 5872;

// The players' server halves come from the trigger fixture; the client halves are made here.
class GameCoreCheckpointTest : public TalmorTriggerFixture
{
protected:
    void TearDown() override
    {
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
    std::vector<Talmor_ClientEntity_Actor*> m_apxClients;
};
} // namespace

// No checkpoint is saved while any player's client actor has its physics handed to its server actor.
TEST_F(GameCoreCheckpointTest, NoSaveWhileAPlayersPhysicsIsHandedToTheServerActor)
{
    MakePlayer(PLAYER_A, ACTOR_A, INSIDE);
    MakePlayer(PLAYER_B, ACTOR_B, INSIDE, 1);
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
