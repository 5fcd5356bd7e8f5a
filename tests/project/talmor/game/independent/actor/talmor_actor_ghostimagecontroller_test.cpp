// The last-known-position ghost of a player's server actor: which soldiers' memories count, the
// best one's place, hiding, and the ghost made and removed with the player's server actor.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/actor/talmor_actor_ghostimagecontroller.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"

using namespace serveractor_test;

namespace
{
// Drives the ghost controller of one player against server soldiers whose memories the test writes
// by hand. A lookup function replaces the brain's knowledge: it finds a soldier's record by GUID
// in a shared map, and the controller weighs those records on each update to place, show or hide
// the ghost. In these records awareness state 1 hides the ghost and state 2 offers a place for it.
// The last test puts the default lookup back and goes through a real brain.
const u32 GHOST_PLAYER = 31001;

// The lookup is a free function and cannot reach the fixture, so the records live in a static map.
// It outlasts each test, which is why SetUp and TearDown both clear it.
std::map<u32, Talmor_Actor_GhostKnowledge>& GhostKnowledgeBySoldier()
{
    static std::map<u32, Talmor_Actor_GhostKnowledge> s_x;
    return s_x;
}

// Answers only for the test's player. A soldier without a record gives false and leaves the output
// untouched, which means that soldier knows nothing.
bool GhostTestLookup(Talmor_ServerEntity_Actor& rxSoldier, Kelto_PhysicalObject_Brain&, u32 uEntity,
                     Talmor_Actor_GhostKnowledge& rxOut)
{
    if (uEntity != GHOST_PLAYER)
        return false;
    const auto it = GhostKnowledgeBySoldier().find(rxSoldier.GetGuid());
    if (it == GhostKnowledgeBySoldier().end())
        return false;
    rxOut = it->second;
    return true;
}

// Validity 0 marks a usable record and is the default; the tests pass 1 for a record that must be
// ignored.
Talmor_Actor_GhostKnowledge GhostMemory(u32 uState, f32 fRanking, const Kelto_Vector_3& xWhere, u32 uValidity = 0)
{
    Talmor_Actor_GhostKnowledge x;
    x.m_uAwarenessState = uState;
    x.m_fRanking = fRanking;
    x.m_xLastKnownPosition = xWhere;
    x.m_uValidity = uValidity;
    return x;
}

class GhostImageControllerTest : public ServerActorFrameFixture
{
protected:
    // The player's actor is made before the controller, which is given only its GUID.
    void SetUp() override
    {
        ServerActorFrameFixture::SetUp();
        GhostKnowledgeBySoldier().clear();
        Talmor_Actor_GhostImageController::SetKnowledgeLookup(&GhostTestLookup);
        m_pxPlayer = Make(GHOST_PLAYER, PLAYER_INFO);
        ASSERT_NE(m_pxPlayer, nullptr);
        m_pxController.reset(new Talmor_Actor_GhostImageController(GHOST_PLAYER));
    }
    // The controller goes while the actors still exist. The settings and the lookup are static, so
    // they are put back here or they would leak into the next test.
    void TearDown() override
    {
        m_pxController.reset();
        Talmor_Settings::ResetState();
        Talmor_Actor_GhostImageController::SetKnowledgeLookup(nullptr);
        GhostKnowledgeBySoldier().clear();
        ServerActorFrameFixture::TearDown();
    }
    // The record is written before the soldier exists, so the first update that meets the soldier
    // already finds its memory.
    Talmor_ServerEntity_Actor* Soldier(u32 uGuid, const Talmor_Actor_GhostKnowledge& xMemory)
    {
        GhostKnowledgeBySoldier()[uGuid] = xMemory;
        return MakeWithBrain(uGuid);
    }
    Talmor_ServerEntity_GhostImage& Ghost() { return *m_pxController->GetGhost(); }
    // Not a plain query: each call runs one controller update, so two calls in a test are two
    // steps of the ghost's life.
    bool Shown()
    {
        m_pxController->Update();
        return Ghost().IsVisible();
    }

    Talmor_ServerEntity_Actor* m_pxPlayer = nullptr;
    std::unique_ptr<Talmor_Actor_GhostImageController> m_pxController;
};
} // namespace

// Of the rankings 3.0, 1.5 and 1.5 the smallest wins, so x = 1 is ruled out. The two equal ones
// may be visited in either order, and both x = 2 and x = 3 are accepted.
TEST_F(GhostImageControllerTest, TheGhostStandsAtTheBestMemory)
{
    ASSERT_NE(m_pxController->GetGhost(), nullptr);
    EXPECT_EQ(Ghost().GetOwner(), GHOST_PLAYER);
    EXPECT_FALSE(Ghost().IsVisible()) << "it starts hidden";
    EXPECT_FALSE(Shown()) << "nobody remembers the player";
    Soldier(40001, GhostMemory(2, 3.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
    Soldier(40002, GhostMemory(2, 1.5f, Kelto_Vector_3(2.0f, 0.0f, 0.0f)));
    Soldier(40003, GhostMemory(2, 1.5f, Kelto_Vector_3(3.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Shown());
    const Kelto_Vector_3 xWhere = Ghost().GetGhostPosition();
    EXPECT_FLOAT_EQ(xWhere.y, 0.0f);
    EXPECT_TRUE(xWhere.x == 2.0f || xWhere.x == 3.0f) << xWhere.x;
    EXPECT_NE(xWhere.x, 1.0f) << "the smaller ranking wins";
}

TEST_F(GhostImageControllerTest, OneSoldierPerceivingThePlayerHidesIt)
{
    Soldier(40001, GhostMemory(2, 1.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Shown());
    // Ranking plays no part in hiding: this record's 9.0 would lose to 1.0 as a place, yet its
    // state 1 alone hides the ghost.
    Soldier(40002, GhostMemory(1, 9.0f, Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(Shown());
    // A record that is not valid counts for nothing, whatever it says.
    GhostKnowledgeBySoldier()[40002] = GhostMemory(1, 9.0f, Kelto_Vector_3(5.0f, 0.0f, 0.0f), 1);
    EXPECT_TRUE(Shown());
}

// Each soldier that must not count holds a perceiving record. If even one of them were considered
// the ghost would be hidden, so a visible ghost at x = 1 rules out all four at once.
TEST_F(GhostImageControllerTest, OnlyLivingActiveSoldiersWithBrainsCount)
{
    const Talmor_Actor_GhostKnowledge xPerceiving = GhostMemory(1, 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Soldier(40001, GhostMemory(2, 1.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
    Talmor_ServerEntity_Actor* pxDead = Soldier(40002, xPerceiving);
    pxDead->SetHealth(0.0f);
    Talmor_ServerEntity_Actor* pxInactive = Soldier(40003, xPerceiving);
    pxInactive->SetActive(false);
    // Written straight into the map because Soldier() would make an actor with a brain, and for
    // 40005 it has no way to name another player.
    GhostKnowledgeBySoldier()[40004] = xPerceiving;
    Make(40004)->DestroyBrain();
    GhostKnowledgeBySoldier()[40005] = xPerceiving;
    MakeWithBrain(40005, PLAYER_B); // another player's actor
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Ghost().GetGhostPosition().x, 1.0f);
}

TEST_F(GhostImageControllerTest, TheTacticalSettingOffKeepsItHidden)
{
    Soldier(40001, GhostMemory(2, 1.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
    AddBlueprint(0x2F4D2B67, 0x7AC70001, {{Talmor_Actor_GhostImageController::uKEY_GHOST_ENABLED, Bool(false)}});
    // Has no entry for the key, so the setting falls back to its default, which is on.
    AddBlueprint(0x2F4D2B67, 0x7AC70002, {});
    Talmor_Settings::SetTacticalDifficulty(0x7AC70001);
    EXPECT_FALSE(Shown());
    Talmor_Settings::SetTacticalDifficulty(0x7AC70002);
    EXPECT_TRUE(Shown()) << "on by default";
    Talmor_Settings::SetTacticalDifficulty(0x7AC70001);
    EXPECT_FALSE(Shown()) << "a shown ghost is hidden again";
}

TEST_F(GhostImageControllerTest, AShownGhostKeepsItsPlace)
{
    Soldier(40001, GhostMemory(2, 1.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Shown());
    // The memory moves from x = 1 to x = 8 while the ghost is visible, and the ghost does not
    // follow. Its place is taken only on the change from hidden to shown, so it must be hidden
    // once before 8 is used.
    GhostKnowledgeBySoldier()[40001] = GhostMemory(2, 1.0f, Kelto_Vector_3(8.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Ghost().GetGhostPosition().x, 1.0f) << "shown at A it stays at A";
    GhostKnowledgeBySoldier()[40001] = GhostMemory(1, 1.0f, Kelto_Vector_3(8.0f, 0.0f, 0.0f));
    EXPECT_FALSE(Shown());
    GhostKnowledgeBySoldier()[40001] = GhostMemory(2, 1.0f, Kelto_Vector_3(8.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Shown());
    EXPECT_FLOAT_EQ(Ghost().GetGhostPosition().x, 8.0f) << "shown again, at B";
}

TEST_F(GhostImageControllerTest, ThePlayersServerActorMakesUpdatesAndDeletesItsGhost)
{
    // Removes the fixture's own controller, so the ghost seen below can only come from the
    // actor's.
    m_pxController.reset();
    Talmor_ServerEntity_Actor* pxSoldier = MakeWithBrain(40001);
    m_xFrameWorld.m_bTwinFrame = true;
    // The actor creates its controller during Update, and only once the twin's model is ready;
    // until then the pointer stays null.
    m_xFrameWorld.m_xTwinFrame.m_bModelReady = false;
    m_pxPlayer->Update();
    pxSoldier->Update();
    EXPECT_EQ(m_pxPlayer->GetGhostImageController(), nullptr) << "not before the twin animates";
    m_xFrameWorld.m_xTwinFrame.m_bModelReady = true;
    pxSoldier->Update();
    EXPECT_EQ(pxSoldier->GetGhostImageController(), nullptr) << "a soldier has none";
    m_pxPlayer->Update();
    Talmor_Actor_GhostImageController* pxController = m_pxPlayer->GetGhostImageController();
    ASSERT_NE(pxController, nullptr);
    EXPECT_EQ(pxController->GetPlayerGuid(), GHOST_PLAYER);
    Talmor_ServerEntity_GhostImage* pxGhost = pxController->GetGhost();
    ASSERT_NE(pxGhost, nullptr);
    GhostKnowledgeBySoldier()[40001] = GhostMemory(2, 1.0f, Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    m_pxPlayer->Update();
    EXPECT_TRUE(pxGhost->IsVisible()) << "updated with the actor";
    // The shutdown deletes the controller but only marks the ghost for destruction, so the ghost
    // pointer can still be read afterwards.
    m_pxPlayer->PreDestructionShutdown();
    EXPECT_EQ(m_pxPlayer->GetGhostImageController(), nullptr);
    EXPECT_TRUE(pxGhost->IsMarkedForDestruction());
    delete m_pxPlayer;
    m_pxPlayer = nullptr;
}

TEST_F(GhostImageControllerTest, TheSoldiersOwnBrainsKnowledgeOfThePlayerPlacesTheGhost)
{
    // The product's lookup: what the soldier's brain merged from its senses.
    Talmor_Actor_GhostImageController::SetKnowledgeLookup(nullptr);
    // The records come from the pool the game's AI makes at start-up.
    const bool bOwnStorage = Vesk_Knowledge_System::GetStorage() == nullptr;
    // The pool is made only if none exists, and the same flag decides at the end whether to
    // destroy it, so a pool made elsewhere is left alone.
    if (bOwnStorage)
        Vesk_Knowledge_System::CreateStorage(sizeof(Vesk_Knowledge));
    Talmor_ServerEntity_Actor::Create(40001);
    Talmor_ServerEntity_Actor* pxSoldier = Talmor_ServerEntity_Actor::FindByGUID(40001);
    ASSERT_NE(pxSoldier, nullptr);
    pxSoldier->SetActive(true);
    Vesk_Project_Brain* pxBrain = pxSoldier->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    auto* pxSystem = dynamic_cast<Talmor_Knowledge_System_Actor*>(pxBrain->GetKnowledgeSystem());
    ASSERT_NE(pxSystem, nullptr);
    ASSERT_NE(pxSystem->GetActorVisionSense(), nullptr);
    EXPECT_FALSE(Shown()) << "the soldier knows nothing of the player";
    // Knowledge passed on by squad member 40002 is enough to create a record in the vision sense,
    // without the soldier having to see the player.
    pxSystem->GetActorVisionSense()->AddSquadKnowledge(GHOST_PLAYER, Kelto_Vector_3(6.0f, 0.0f, 2.0f),
                                                       Kelto_Vector_3(6.0f, 0.0f, 2.0f), 40002);
    Vesk_Knowledge* pxRecord = pxSystem->GetActorVisionSense()->FindSeen(GHOST_PLAYER);
    ASSERT_NE(pxRecord, nullptr);
    pxRecord->m_eState = Vesk_Knowledge::STATE_HISTORICAL;
    // The loop below changes only this record, so it would prove nothing if the brain had merged
    // into a different one.
    ASSERT_EQ(pxBrain->FindKnowledge(GHOST_PLAYER), pxRecord) << "the brain's merged record is the seen one";
    // Sets the expected place by hand; the ghost is still hidden here, so the first case takes x =
    // 6 and z = 2 from it.
    pxRecord->m_xPosition = Kelto_Vector_3(6.0f, 0.0f, 2.0f);
    pxRecord->m_fTimeSincePerceived = 4.0f;
    const struct
    {
        const char* szCase;
        u32 uState;
        bool bShown;
    } axCases[] = {
        {"remembered: shown where it was last seen", Vesk_Knowledge::STATE_HISTORICAL, true},
        {"seen now: hidden", Vesk_Knowledge::STATE_CURRENT, false},
        {"not aware: hidden", Vesk_Knowledge::STATE_DONT_CARE, false},
    };
    // The remembered case runs first, so the next one has to hide a ghost that is already visible
    // and the last has to keep it hidden.
    for (const auto& xCase : axCases)
    {
        pxRecord->m_eState = xCase.uState;
        EXPECT_EQ(Shown(), xCase.bShown) << xCase.szCase;
        if (xCase.bShown)
        {
            EXPECT_FLOAT_EQ(Ghost().GetGhostPosition().x, 6.0f) << xCase.szCase;
            EXPECT_FLOAT_EQ(Ghost().GetGhostPosition().z, 2.0f) << xCase.szCase;
        }
    }
    // The soldier gives its records back before the pool goes.
    pxSoldier->PreDestructionShutdown();
    delete pxSoldier;
    if (bOwnStorage)
        Vesk_Knowledge_System::DestroyStorage();
}
