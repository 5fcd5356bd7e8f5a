/*
 * Checks the server properties the game adds through two hooks on the engine's server: whether the
 * local player is dead, and its threat state. Requests go through Kelto_Server, first with no
 * player, then with a player whose actor answers come from a test double, and last with the game's
 * own links and a real client actor. The hooks and the local player are global, so they are
 * cleared again after use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_server.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/kelto_project_server.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_player_actorlinks.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/network/talmor_player_links_double.h"

namespace
{
// Keeps what the server enumerates, in order. Name, kind and access are joined into one string so
// that one comparison covers all three, as in "AI THREAT STATE 3 1".
class Listing : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uPropertyID, const Kelto_Any_Type&, u32 uKind, u32 uAccess, const char* szName,
                     const char*) override
    {
        m_auIDs.push_back(uPropertyID);
        m_asNames.push_back(std::string(szName) + " " + std::to_string(uKind) + " " + std::to_string(uAccess));
    }
    std::vector<u32> m_auIDs;
    std::vector<std::string> m_asNames;
};

TEST(TalmorServerVariables, AnsweredOnlyForTheServerAndALocalPlayer)
{
    Talmor_ServerVariables::Install();
    ASSERT_EQ(Talmor_Game_Core::GetPlayer(), nullptr);
    const Kelto_Any_Type xNone;
    // GUID 0 addresses the server, which has no answer to these two while there is no local
    // player; 5 and 1000 get none either.
    struct Case
    {
        u32 uGuid;
        u32 uHash;
    } axCases[] = {{5, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD},
                   {0, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD},
                   {0, Talmor_ServerVariables::uAI_THREAT_STATE},
                   {1000, Talmor_ServerVariables::uAI_THREAT_STATE}};
    for (const Case& x : axCases)
    {
        Kelto_Any_Type xValue;
        EXPECT_FALSE(Kelto_Server::GetProperty(x.uGuid, x.uHash, xValue, xNone)) << x.uGuid << " " << x.uHash;
    }
    // The engine's own variables still answer behind the game's.
    Kelto_Any_Type xTime;
    EXPECT_TRUE(Kelto_Server::GetProperty(0, Kelto_Server::PROPERTY_GAME_TIME, xTime, xNone));

    Listing xServer;
    Kelto_Server::EnumerateProperties(0, xServer);
    // The game's two entries come first in the list of four.
    ASSERT_EQ(xServer.m_asNames.size(), 4u);
    EXPECT_EQ(xServer.m_asNames[0], "AI THREAT STATE 3 1");
    EXPECT_EQ(xServer.m_asNames[1], "IS THE PLAYER DEAD 3 1");
    // Pins the numeric ID, so a changed value shows up here.
    EXPECT_EQ(xServer.m_auIDs[1], 0xF32D60E1u);
    // No player info with that GUID, and nothing for other GUIDs.
    Listing xOther;
    Kelto_Server::EnumerateProperties(1001, xOther);
    Kelto_Server::EnumerateProperties(7, xOther);
    EXPECT_TRUE(xOther.m_auIDs.empty());

    Kelto_Server::SetGetPropertyHook(nullptr);
    Kelto_Server::SetEnumeratePropertiesHook(nullptr);
}

class TalmorServerVariablesWithPlayer : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true, 1));
        Talmor_ServerVariables::Install();
        m_pxPlayer = new Talmor_Player();
        m_pxPlayer->SetLinks(&m_xLinks);
        m_pxPlayer->SetActorGuid(5000);
        Talmor_Game_Core::SetPlayer(m_pxPlayer);
    }
    void TearDown() override
    {
        // Unregistered before it is deleted, so the game core is not left with a dangling pointer.
        Talmor_Game_Core::SetPlayer(nullptr);
        delete m_pxPlayer;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Server::SetGetPropertyHook(nullptr);
        Kelto_Server::SetEnumeratePropertiesHook(nullptr);
        NetworkFixture::TearDown();
    }
    // Starts null because the assertion in SetUp can return before the player is made; TearDown
    // still runs then, and deleting null does nothing.
    Talmor_Player* m_pxPlayer = nullptr;
    PlayerLinksDouble m_xLinks;
};

TEST_F(TalmorServerVariablesWithPlayer, TheLocalPlayersThreatAndWhetherItsActorIsDead)
{
    const Kelto_Any_Type xNone;
    Kelto_Any_Type xValue;
    ASSERT_TRUE(Kelto_Server::GetProperty(0, Talmor_ServerVariables::uAI_THREAT_STATE, xValue, xNone));
    s32 iThreat = -1;
    ASSERT_TRUE(xValue.GetValue(iThreat));
    EXPECT_EQ(iThreat, m_pxPlayer->GetDynamicAudioLevel());

    // No client actor with the player's actor GUID: no answer.
    EXPECT_FALSE(Kelto_Server::GetProperty(0, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD, xValue, xNone));
    // The double now reports an actor, so the answer depends on bActorDead alone.
    m_xLinks.bActor = true;
    for (bool bDead : {false, true})
    {
        m_xLinks.bActorDead = bDead;
        ASSERT_TRUE(Kelto_Server::GetProperty(0, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD, xValue, xNone));
        // Starts as the opposite of the expected value, so a read that writes nothing fails.
        bool bRead = !bDead;
        ASSERT_TRUE(xValue.GetValue(bRead));
        EXPECT_EQ(bRead, bDead);
    }
    EXPECT_FALSE(Kelto_Server::GetProperty(5, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD, xValue, xNone));
}

// With the game's own links the answer is the player's client actor's replicated health.
TEST_F(TalmorServerVariablesWithPlayer, TheGamesLinksAskThePlayersClientActor)
{
    Talmor_Player_ActorLinks xLinks;
    m_pxPlayer->SetLinks(&xLinks);
    const Kelto_Any_Type xNone;
    Kelto_Any_Type xValue;
    EXPECT_FALSE(Kelto_Server::GetProperty(0, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD, xValue, xNone))
        << "no client actor 5000 yet";

    Kelto_Physics_System::Initialise();
    // The pending GUID is taken by the entity created next, which makes this actor the one the
    // player points to; it is then reset so that later entities do not ask for 5000 as well.
    Kelto_Entity_System::SetPendingCreationGuid(5000);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    // Death starts at zero health: 0.5 is still alive, 0 and -3 are dead.
    const struct
    {
        f32 fHealth;
        bool bDead;
    } axCases[] = {{100.0f, false}, {0.5f, false}, {0.0f, true}, {-3.0f, true}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.fHealth);
        pxActor->SetHealth(x.fHealth, 1.0f);
        ASSERT_TRUE(Kelto_Server::GetProperty(0, Talmor_ServerVariables::uIS_THE_PLAYER_DEAD, xValue, xNone));
        bool bRead = !x.bDead;
        ASSERT_TRUE(xValue.GetValue(bRead));
        EXPECT_EQ(bRead, x.bDead);
        EXPECT_TRUE(xLinks.ActorExists(5000));
        EXPECT_EQ(xLinks.IsActorDead(5000), x.bDead);
    }
    // A GUID without an actor is answered with false, not with an error.
    EXPECT_FALSE(xLinks.ActorExists(5001));
    EXPECT_FALSE(xLinks.IsActorDead(5001));
    EXPECT_FALSE(xLinks.IsActorActive(5001));
    EXPECT_FALSE(xLinks.IsBulletCameraRunning());
    EXPECT_FALSE(xLinks.HasSpectatorView());

    // xLinks is a local and the player lives until TearDown, so the player must let go of it
    // first. The actor is deleted before physics is shut down, the reverse of how they were set
    // up.
    m_pxPlayer->SetLinks(nullptr);
    pxActor->PreDestructionShutdown();
    delete pxActor;
    Kelto_Physics_System::Shutdown();
}
} // namespace
