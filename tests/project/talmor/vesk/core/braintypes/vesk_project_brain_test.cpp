/*
 * Drives the soldier's brain through its life cycle, tuning, squads, messages, facing, movement,
 * rescue, turrets and debug text. The fixture starts the AI, blackboard and console systems, and
 * most tests build a brain over a double owner that shares its GUID with a real server actor.
 * Position, velocity and physics type are thus set on the double, while squads, health, aim and
 * rescue state are looked up on the real actor. Client actors join in where aim or rescue marks
 * need them, and the brain finds its own in a frame update. Friendly-fire tuning is shared by the
 * whole program, so the tests that touch it put the defaults back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_blueprints.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/rendering/font_fixture.h"
#include "tests/project/vesk/vesk_test_support.h"
#include "tools/leveldata/talmor_leveldata_squads.h"

namespace
{
typedef Vesk_Project_Brain PB;
typedef Talmor_ServerEntity_Actor BrainActor;
typedef kelto_attachment_test::Param BrainParam;

// The double owner takes this GUID too, so what the brain looks up by its owner's GUID lands on
// the real actor made under it. That actor has a brain of its own, separate from the one a test
// constructs.
const u32 uBRAIN_ACTOR = 6001;
const u32 uBRAIN_OTHER = 6002;
const u32 uBRAIN_TURRET = 6003;
// Key of the blueprint parameter from which a brain without a tree key of its own takes one.
const u32 uBRAIN_TREE_PARAMETER = 0x08B9412Eu;

// An owner that moves, turns and names its blueprint as a test asks; its GUID is a real actor's.
class BrainOwnerDouble : public vesk_test::DoubleOwner
{
public:
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    // Together these two hashes name the blueprint the brain reads its tree key from. Both are 0
    // until a test sets them.
    u32 m_uBlueprintType = 0;
    u32 m_uBlueprint = 0;
    // Counts the orientations that reach the owner, which is how tests tell an accepted request
    // from a refused one. The matrix passed in is not stored, so GetOrientation goes on returning
    // what the test set.
    u32 m_uOrientationSets = 0;
    void GetBlueprintHashes(u32& ruType, u32& ruBlueprint) override
    {
        ruType = m_uBlueprintType;
        ruBlueprint = m_uBlueprint;
    }
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xPosition; }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override { rxOrientation = m_xOrientation; }
    void SetOrientation(const Kelto_Matrix_3x3&) override { ++m_uOrientationSets; }
};

// A knowledge system that counts what the brain asks of it.
class BrainKnowledgeDouble : public Vesk_Project_BrainKnowledge
{
public:
    u32 m_uInitialised = 0;
    u32 m_uDeactivated = 0;
    u32 m_uScheduled = 0;
    void Initialise() override { ++m_uInitialised; }
    void Shutdown() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    void PerFrameUpdate(f32) override {}
    void ScheduledUpdate(f32) override { ++m_uScheduled; }
    // Returning false leaves every message unclaimed, so the double does not change how the brain
    // handles it.
    bool HandleMessage(const Kelto_Message*) override { return false; }
    void Deactivate() override { ++m_uDeactivated; }
};

// The actor brain with the framework's test behaviours and, when asked, a knowledge double.
class ProjectBrainDouble : public Vesk_Project_Brain
{
public:
    explicit ProjectBrainDouble(Vesk_BrainOwner* pxOwner, bool bKnowledge = false)
        : Vesk_Project_Brain(pxOwner), m_bKnowledge(bKnowledge)
    {
    }
    // Shutdown is called here, while the overrides of this class can still be reached. Once this
    // destructor is done, virtual calls made during the base class's destruction go to the base
    // versions.
    ~ProjectBrainDouble() override { Shutdown(); }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override
    {
        // A virtual call from the base constructor could not reach this override, so tests that
        // want the double call Initialise before they use Knowledge(). With the flag off the brain
        // runs without a knowledge system.
        return m_bKnowledge ? new BrainKnowledgeDouble : nullptr;
    }
    u32 GetBehaviourSize(u32 uType) override
    {
        // Types 5000 to 5099 are the framework's test behaviours. The range must match the one in
        // CreateBehaviourHere: the size given here has to fit the object that is then constructed
        // in the memory.
        return uType >= 5000 && uType < 5100 ? static_cast<u32>(sizeof(vesk_test::TestBehaviour))
                                              : Vesk_Project_Brain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        // Placement new builds the behaviour in memory the caller supplies, so nothing is
        // allocated here. Types outside the test range go to the real brain, which lets a test mix
        // both kinds, as the path test does with its movement behaviour.
        if (uType >= 5000 && uType < 5100)
            return ::new (pMemory) vesk_test::TestBehaviour(uType, this);
        return Vesk_Project_Brain::CreateBehaviourHere(uType, pMemory);
    }
    // The cast holds because CreateKnowledgeSystem makes no other type in this class. A null
    // pointer stays null through it, so callers can test the result.
    BrainKnowledgeDouble* Knowledge() const { return static_cast<BrainKnowledgeDouble*>(GetKnowledgeSystem()); }

private:
    bool m_bKnowledge;
};

// The game's AI system over the framework fixture, with real actors, squads and blueprints.
class ActorBrainTest : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        // Noted before the base SetUp runs, since that may itself bring the lists up. TearDown
        // shuts them down only if they were not already running at this point.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        // The hook is set before Vesk_System::Initialise, so that it is in place by the time the
        // system is created.
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        // The console gets its test input and output before it is initialised. TearDown goes the
        // other way round, clearing the factory after the console has shut down.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        // A fixed seed makes random draws, such as the sniper's shot count and the resuscitation
        // choice, come out the same on every run.
        Kelto_Random::SetSeed(1234);
        m_xOwner.m_uGuid = uBRAIN_ACTOR;
    }
    void TearDown() override
    {
        // The fixture owns the client actors, which were made with plain new, and deletes them
        // before the remaining entities are destroyed. The list is cleared so that no dangling
        // pointer stays behind.
        for (Talmor_ClientEntity_Actor* px : m_apxClientActors)
            delete px;
        m_apxClientActors.clear();
        // Entities go while the AI system is still up, because server actors hold brains that
        // belong to it. The blackboard and AI systems follow.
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
    // A real server actor; its own brain is made by the actor.
    static BrainActor* MakeActor(u32 uGuid)
    {
        // Create makes the actor and the lookup returns it, which also proves it was registered.
        // The lookup can give null, so tests that depend on the pointer assert it first.
        BrainActor::Create(uGuid);
        return BrainActor::FindByGUID(uGuid);
    }
    Talmor_ClientEntity_Actor* MakeClientActor(u32 uGuid)
    {
        // The constructor takes a class and no GUID, so the GUID is left for it beforehand. It is
        // reset straight afterwards, or a later entity could be built under the same one.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // With the identity orientation the body looks along (0, 0, 1), the forward direction from
        // which the facing tests measure their angles.
        pxActor->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        m_apxClientActors.push_back(pxActor);
        return pxActor;
    }
    static void PostMessage(Vesk_Brain& rxBrain, u16 usID, const std::vector<u8>& aucData)
    {
        // The message is freed as soon as PostMessage returns, so a test can check what the brain
        // did with it but not the message itself.
        Kelto_Message* pxMessage = vesk_test::NewMessage(usID, aucData, uBRAIN_ACTOR);
        rxBrain.PostMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    static std::vector<u8> Targeting(u32 uKind, u32 uForm, u32 uGuid)
    {
        // Four 32-bit values make a record of 16 bytes. The targeting test drops the last byte to
        // get the 15-byte record that must be refused.
        return Kelto_TestBytes().U32(uKind).U32(uForm).U32(0).U32(uGuid).Get();
    }
    static std::vector<u8> AlertState(s32 iState, u8 ucPlayersOnly = 0)
    {
        // The state takes 4 bytes and the flag 1, so a full record has 5. Dropping the flag gives
        // the 4-byte record the brain reports as too short.
        std::vector<u8> auc = Kelto_TestBytes().S32(iState).Get();
        auc.push_back(ucPlayersOnly);
        return auc;
    }
    // An active infantry squad of an allegiance; the default one of it when asked.
    static Talmor_ServerEntity_Squad_Infantry* MakeSquad(u32 uGuid, u32 uAllegiance, bool bDefault)
    {
        typedef Talmor_ServerEntity_Squad_Infantry Infantry;
        Infantry* pxSquad = static_cast<Infantry*>(Infantry::Create(uGuid));
        pxSquad->SetAllegiance(uAllegiance);
        pxSquad->SetActive(true);
        if (bDefault)
        {
            // A squad becomes its allegiance's default as level data loads it.
            pxSquad->SetSquadFlags(pxSquad->GetSquadFlags() | Talmor_ServerEntity_Squad::SQUAD_FLAG_DEFAULT_SQUAD);
            Kelto_Chunk_Memory_Stream xOut(4096, true);
            pxSquad->WriteToChunkStream(xOut);
            // The input stream is as long as the output's position, so it covers the bytes written
            // and not the whole 4096-byte buffer. Reading them back into the same squad runs the
            // step that makes it the default.
            Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
            pxSquad->ReadFromChunkStream(xIn);
        }
        return pxSquad;
    }
    // A brain over the double owner, active as its actor's would be.
    static void Activate(Vesk_Brain& rxBrain) { PostMessage(rxBrain, KELTO_MSG_ACTIVATE, {}); }
    bool m_bClassifiedListsWereUp = false;
    BrainOwnerDouble m_xOwner;
    // Owned by the fixture: MakeClientActor adds to the list and TearDown deletes what is in it.
    std::vector<Talmor_ClientEntity_Actor*> m_apxClientActors;
};

// ---------------------------------------------------------------------------
// Life cycle

TEST_F(ActorBrainTest, TheActorMakesAnActorBrainWithItsDefaults)
{
    // The brain checked here is the actor's own, made along with it, and not one built over the
    // double owner. The values are therefore those of a soldier in the game before any blueprint
    // is applied.
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    Vesk_Project_Brain* pxBrain = pxActor->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    EXPECT_EQ(PB::FindByOwnerGUID(uBRAIN_ACTOR), pxBrain);
    EXPECT_EQ(pxBrain->GetCurrentFacing(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pxBrain->GetDesiredMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(pxBrain->GetTurnRate(), 125.66f, 0.01f);
    // Stage 1 is where a new brain starts; applying a blueprint moves it to 2, as the tuning test
    // shows.
    EXPECT_EQ(pxBrain->GetTuningStage(), 1u);
    EXPECT_EQ(pxBrain->GetAlertState(), PB::ALERT_PASSIVE);
    EXPECT_TRUE(pxBrain->IsContentWithRole());
    EXPECT_EQ(pxBrain->GetCurrentAssignment().m_iRole, 3);
    EXPECT_EQ(pxBrain->GetForcedTarget().m_uGuid, KELTO_GUID_UNREGISTERED);
    // Coverpoint and sniper point carry their entity class from the start, before anything has
    // picked one.
    EXPECT_EQ(pxBrain->GetDesiredCoverpoint().m_uClassification, TALMOR_ENTITYCLASS_COVERPOINTNODE);
    EXPECT_EQ(pxBrain->GetCurrentSniperPoint().m_uClassification, TALMOR_ENTITYCLASS_SNIPERPOINT);
    EXPECT_EQ(pxBrain->GetFidgetOverride(), -1);
    EXPECT_EQ(pxBrain->GetAppliedPhysicsType(), -1);
    // The soldier's knowledge system with its three senses.
    const Talmor_Knowledge_System_Actor* pxKnowledge = dynamic_cast<Talmor_Knowledge_System_Actor*>(pxBrain->GetKnowledgeSystem());
    ASSERT_NE(pxKnowledge, nullptr);
    EXPECT_NE(pxKnowledge->GetActorVisionSense(), nullptr);
    EXPECT_NE(pxKnowledge->GetActorHearingSense(), nullptr);
    EXPECT_NE(pxKnowledge->GetActorTouchSense(), nullptr);
    // The squads now find the brain and its state.
    EXPECT_TRUE(Talmor_Squad_Services::Get().HasBrain(uBRAIN_ACTOR));
    // The turret is set through the squad services and read from the brain, which proves that both
    // work on the same state. The rescue GUID makes its round trip through the services alone.
    Talmor_Squad_Services::Get().SetRequestedTurret(uBRAIN_ACTOR, 77, false);
    EXPECT_EQ(pxBrain->GetRequestedTurretGuid(), 77u);
    Talmor_Squad_Services::Get().SetRescueActorGUID(uBRAIN_ACTOR, 78);
    EXPECT_EQ(Talmor_Squad_Services::Get().GetRescueActorGUID(uBRAIN_ACTOR), 78u);
}

TEST_F(ActorBrainTest, TheBlackboardIsACopyOfItsTemplateAndAbsentWithoutOne)
{
    {
        // With no template registered, construction leaves the blackboard null and a lookup by
        // hash finds nothing. The inner scope ends this brain before the template is added.
        PB xBrain(&m_xOwner);
        EXPECT_EQ(xBrain.GetBlackboard(), nullptr);
        EXPECT_EQ(xBrain.FindBlackboard(PB::uBLACKBOARD_TEMPLATE), nullptr);
    }
    Kelto_Blackboard xTemplate;
    xTemplate.SetHashID(PB::uBLACKBOARD_TEMPLATE);
    xTemplate.SetName(Kelto_String("Soldier"));
    std::vector<u8> auc = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xTemplate.WriteToChunkStream(x); });
    // The template is registered from its written bytes, so the system holds an object other than
    // the local xTemplate. Brains constructed from here on find it.
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    ASSERT_NE(Kelto_Blackboard_System::AddBBTemplateFromStream(xStream), nullptr);
    PB xBrain(&m_xOwner);
    ASSERT_NE(xBrain.GetBlackboard(), nullptr);
    // A different address with the same hash and name means that the brain has a blackboard of its
    // own, so what one soldier writes there does not change the template or another soldier's
    // copy.
    EXPECT_NE(xBrain.GetBlackboard(), Kelto_Blackboard_System::GetBBTemplate(PB::uBLACKBOARD_TEMPLATE));
    EXPECT_EQ(xBrain.FindBlackboard(PB::uBLACKBOARD_TEMPLATE), xBrain.GetBlackboard());
    EXPECT_EQ(xBrain.GetBlackboard()->GetHashID(), PB::uBLACKBOARD_TEMPLATE);
    EXPECT_STREQ(xBrain.GetBlackboard()->GetName().GetString(), "Soldier") << "a copy of the template";
}

TEST_F(ActorBrainTest, ATreeKeyOfZeroTakesTheOwnersTreeAndTheReplacedTreeStartsAsItsReplacement)
{
    MakeActor(uBRAIN_ACTOR);
    // The owner's two hashes lead to this blueprint, and its one parameter holds 0xAAAA.
    // Initialise follows that path when the brain's key is 0, so 0xAAAA becomes the brain's key.
    kelto_attachment_test::AddBlueprint(0x0585A9F5, 0xB0B0, {BrainParam::HashKey(uBRAIN_TREE_PARAMETER, 0xAAAA)});
    m_xOwner.m_uBlueprintType = 0x0585A9F5;
    m_xOwner.m_uBlueprint = 0xB0B0;
    {
        ProjectBrainDouble xBrain(&m_xOwner, true);
        xBrain.Initialise();
        EXPECT_EQ(xBrain.GetBehaviourTreeKeyOverride(), 0xAAAAu);
        ASSERT_NE(xBrain.Knowledge(), nullptr);
        EXPECT_EQ(xBrain.Knowledge()->m_uInitialised, 1u);
    }
    {
        ProjectBrainDouble xBrain(&m_xOwner);
        // The key is set before Initialise, which then has no reason to ask the blueprint, so
        // 0xCCCC stays and 0xAAAA is not taken.
        xBrain.SetBehaviourTreeKey(0xCCCC);
        xBrain.Initialise();
        EXPECT_EQ(xBrain.GetBehaviourTreeKeyOverride(), 0xCCCCu) << "a key of its own stays";
    }

    Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
    pxTree->SetKey(PB::uTREE_REPLACEMENT);
    // The test adds a tree under the replacement key and none under the replaced one. A top
    // behaviour of type T_A after the push below therefore shows that the brain swapped the keys
    // before looking the tree up.
    pxTree->SetRootNode(new Vesk_BehaviourParams(1, vesk_test::T_A));
    ASSERT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
    ProjectBrainDouble xBrain(&m_xOwner);
    xBrain.SetBehaviourTreeKey(PB::uTREE_REPLACED);
    Vesk_Behaviour* pxTop = xBrain.PushBehaviourTree(PB::uTREE_REPLACED, false);
    ASSERT_NE(pxTop, nullptr);
    EXPECT_EQ(pxTop->GetType(), vesk_test::T_A);
    EXPECT_EQ(xBrain.GetBehaviourTreeKeyOverride(), PB::uTREE_REPLACEMENT);
    EXPECT_FALSE(xBrain.IsGS2ActorRunning()) << "no game-scene actor runs";
    EXPECT_NE(xBrain.GetFlags() & Vesk_Brain::FLAG_SAVE_BEHAVIOURS, 0u) << "the framework still saves the trees";
    // The behaviours are removed while the brain is still fully alive, ahead of the Shutdown in
    // its destructor.
    xBrain.RemoveAllBehaviours();
}

TEST_F(ActorBrainTest, CallbacksRegisterOnceEachAndUnregisterToMinusOne)
{
    MakeActor(uBRAIN_ACTOR);
    ProjectBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    // The queue lengths are taken as a baseline because other brains, such as the real actor's,
    // may have callbacks queued as well. What counts is that two registrations add one entry to
    // each queue.
    const u32 uKnowledge = Vesk_System::GetKnowledgeScheduler().GetNumQueued();
    const u32 uCollision = Vesk_Project_System::GetCollisionScheduler().GetNumQueued();
    xBrain.RegisterUpdateCallback();
    const s32 iKnowledge = xBrain.GetKnowledgeCallbackID();
    const s32 iAvoidance = xBrain.GetAvoidanceCallbackID();
    // Registering again must keep both IDs. A second entry under a new ID would lose the first
    // one, which would then stay queued after UnregisterUpdateCallback.
    xBrain.RegisterUpdateCallback();
    EXPECT_NE(iKnowledge, -1);
    EXPECT_NE(iAvoidance, -1);
    EXPECT_EQ(xBrain.GetKnowledgeCallbackID(), iKnowledge);
    EXPECT_EQ(xBrain.GetAvoidanceCallbackID(), iAvoidance);
    EXPECT_EQ(Vesk_System::GetKnowledgeScheduler().GetNumQueued(), uKnowledge + 1);
    EXPECT_EQ(Vesk_Project_System::GetCollisionScheduler().GetNumQueued(), uCollision + 1);
    const Kelto_Scheduler_QueueEntry* pxEntry = Vesk_System::GetKnowledgeScheduler().FindEntry(iKnowledge);
    ASSERT_NE(pxEntry, nullptr);
    // Knowledge is updated every 0.3 seconds and avoidance every 0.5, each from a scheduler of its
    // own.
    EXPECT_FLOAT_EQ(pxEntry->m_fPeriod, 0.3f);
    pxEntry = Vesk_Project_System::GetCollisionScheduler().FindEntry(iAvoidance);
    ASSERT_NE(pxEntry, nullptr);
    EXPECT_FLOAT_EQ(pxEntry->m_fPeriod, 0.5f);

    xBrain.UnregisterUpdateCallback();
    EXPECT_EQ(xBrain.GetKnowledgeCallbackID(), -1);
    EXPECT_EQ(xBrain.GetAvoidanceCallbackID(), -1);
    EXPECT_EQ(xBrain.GetUpdateCallbackID(), -1);
    // The ID in the brain is already -1, so the lookup uses the old one to show that the
    // scheduler's entry is gone too and cannot call into a brain that no longer expects it.
    EXPECT_EQ(Vesk_System::GetKnowledgeScheduler().FindEntry(iKnowledge), nullptr);
}

TEST_F(ActorBrainTest, TheSquadFlagAsksWhetherTheSquadsTargetsExpire)
{
    typedef Talmor_ServerEntity_Squad Squad;
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    // Without a squad the answer is false, the same as for a squad that keeps its targets. A
    // caller cannot tell the two apart from this value.
    EXPECT_FALSE(xBrain.QuerySquadFlag()) << "no squad";
    Talmor_ServerEntity_Squad_Infantry* pxSquad = MakeSquad(4150, Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false);
    pxActor->SetSquad(4150);
    struct Case
    {
        bool bAlternate;
        u32 uFlags;
        bool bExpected;
    };
    // The flag that counts depends on which settings the squad uses. With the normal ones
    // KEEP_TARGETS gives false and KEEP_TARGETS_ALT has no effect; with the alternate ones it is
    // the other way round. With neither flag, targets expire and the answer is true.
    const Case axCases[] = {{false, 0, true},
                            {false, Squad::SQUAD_FLAG_KEEP_TARGETS, false},
                            {false, Squad::SQUAD_FLAG_KEEP_TARGETS_ALT, true},
                            {true, Squad::SQUAD_FLAG_KEEP_TARGETS_ALT, false},
                            {true, Squad::SQUAD_FLAG_KEEP_TARGETS, true}};
    for (const Case& c : axCases)
    {
        pxSquad->SetUseAlternateSettings(c.bAlternate);
        pxSquad->SetSquadFlags(c.uFlags);
        EXPECT_EQ(xBrain.QuerySquadFlag(), c.bExpected) << c.bAlternate << "/" << c.uFlags;
    }
}

TEST_F(ActorBrainTest, DeactivationLeavesTheSquadOnlyWhenDeadAndReleasesARescue)
{
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    pxActor->SetAllegiance(uGerman);
    BrainActor* pxRescued = MakeActor(uBRAIN_OTHER);
    Talmor_ServerEntity_Squad_Infantry* pxSquad = MakeSquad(4100, uGerman, false);
    pxActor->SetSquad(4100);
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(uBRAIN_ACTOR);
    Talmor_ClientEntity_Actor* pxRescuedClient = MakeClientActor(uBRAIN_OTHER);
    // Alive has to come first: the dead pass sets the actor's health to 0 and takes it out of the
    // squad, and nothing here puts either back.
    for (const bool bDead : {false, true})
    {
        SCOPED_TRACE(bDead ? "dead" : "alive");
        ProjectBrainDouble xBrain(&m_xOwner, true);
        xBrain.Initialise();
        Activate(xBrain);
        ASSERT_TRUE(xBrain.IsActive());
        EXPECT_TRUE(xBrain.CanBeIncapacitated());
        EXPECT_TRUE(pxSquad->IsMember(uBRAIN_ACTOR)) << "activation joins the squad";
        // The shot count is drawn at random from 3 to 5, so the test checks the range and not a
        // value.
        EXPECT_LE(xBrain.GetSniperTuning().m_uShotCount, 5u);
        EXPECT_GE(xBrain.GetSniperTuning().m_uShotCount, 3u);
        // A rescue under way: the rescuer's client marks and the rescued actor's.
        xBrain.SetRescueActorGUID(uBRAIN_OTHER);
        pxRescued->StartResuscitation(uBRAIN_ACTOR, true, 0.0f);
        pxClient->SetRescueTargetGuid(uBRAIN_OTHER);
        pxClient->SetRescuing(true);
        pxRescuedClient->SetRescuerGuid(uBRAIN_ACTOR);
        pxRescuedClient->SetRescueState(1);
        pxRescued->SetRescueLocked(true);
        pxActor->SetResuscitationTarget(uBRAIN_OTHER);
        // Taken before the deactivation, because letting go must neither refill nor shorten the
        // time the rescued actor has left.
        const f32 fBleedLeft = pxRescued->GetBleedOutLeft();
        if (bDead)
            pxActor->SetHealth(0.0f);
        PostMessage(xBrain, KELTO_MSG_DEACTIVATE, {});
        // Let go with the time to bleed it had: its squad may send another.
        EXPECT_FALSE(pxRescued->IsRescueLocked());
        EXPECT_FLOAT_EQ(pxRescued->GetBleedOutLeft(), fBleedLeft);
        EXPECT_FALSE(pxActor->IsResuscitating());
        EXPECT_FALSE(xBrain.IsActive());
        EXPECT_FALSE(xBrain.CanBeIncapacitated()) << "a soldier whose mind is off dies of a felling blow";
        // A living soldier keeps its place in the squad while its brain is off, so it can be
        // switched on again as a member. A dead one gives the place up.
        EXPECT_EQ(pxSquad->IsMember(uBRAIN_ACTOR), !bDead);
        EXPECT_FALSE(pxRescued->IsBeingRescued());
        EXPECT_EQ(pxRescuedClient->GetRescuerGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxRescuedClient->GetRescueState(), Talmor_ClientEntity_Actor::iRESCUE_STATE_RELEASED);
        EXPECT_EQ(pxClient->GetRescueTargetGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_FALSE(pxClient->IsRescuing());
        // A new brain and a new knowledge double are made on each pass, so the count is 1 both
        // times and not 1 and then 2.
        EXPECT_EQ(xBrain.Knowledge()->m_uDeactivated, 1u) << "the knowledge system's deactivation step runs";
        EXPECT_EQ(xBrain.GetKnowledgeCallbackID(), -1);
    }
}

// A rescuer felled while on its way or reviving lets its ally go, as one whose mind stops does:
// its tree runs on where it lies, and held, the ally would neither bleed nor be sent another.
TEST_F(ActorBrainTest, ARescuerFelledItselfLetsItsAllyGoToBleedOn)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    BrainActor* pxRescued = MakeActor(uBRAIN_OTHER);
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(uBRAIN_ACTOR);
    MakeClientActor(uBRAIN_OTHER);
    // The standing rescuer is the control case. It goes through the same frame update and must
    // keep its ally, so the release in the second pass comes from the rescuer's stance and not
    // from the update as such.
    for (const bool bFelled : {false, true})
    {
        SCOPED_TRACE(bFelled ? "rescuer felled" : "rescuer standing");
        ProjectBrainDouble xBrain(&m_xOwner);
        xBrain.Initialise();
        Activate(xBrain);
        ASSERT_TRUE(xBrain.IsActive());
        // The rescued actor is incapacitated in both passes; the rescuer's stance is the one thing
        // that varies.
        pxRescued->SetInitialStance(BrainActor::STANCE_INCAPACITATED);
        pxActor->SetInitialStance(bFelled ? BrainActor::STANCE_INCAPACITATED : BrainActor::STANCE_STANDING);
        xBrain.SetRescueActorGUID(uBRAIN_OTHER);
        pxRescued->StartResuscitation(uBRAIN_ACTOR, true, 0.0f);
        pxActor->SetResuscitationTarget(uBRAIN_OTHER);
        pxClient->SetRescueTargetGuid(uBRAIN_OTHER);
        pxClient->SetRescuing(true);
        pxRescued->SetRescueLocked(true);
        const f32 fBleedLeft = pxRescued->GetBleedOutLeft();
        xBrain.DoPerFrameUpdate(0.1f);
        // A released rescue also clears the GUID in the brain, so the next frame finds no ally to
        // let go again.
        EXPECT_EQ(xBrain.GetRescueActorGUID(), bFelled ? KELTO_GUID_UNREGISTERED : uBRAIN_OTHER);
        EXPECT_EQ(pxRescued->IsRescueLocked(), !bFelled);
        EXPECT_EQ(pxRescued->IsBeingRescued(), !bFelled);
        EXPECT_EQ(pxActor->IsResuscitating(), !bFelled);
        EXPECT_EQ(pxClient->IsRescuing(), !bFelled);
        EXPECT_FLOAT_EQ(pxRescued->GetBleedOutLeft(), fBleedLeft) << "what it had left to bleed";
        // In the standing pass the rescue is still held here. Deactivating lets it go, so the
        // second pass starts from a rescue it sets up itself.
        PostMessage(xBrain, KELTO_MSG_DEACTIVATE, {});
    }
}

TEST_F(ActorBrainTest, ARestoreAppliesTheSavedPhysicsTypeAndFacesTheOwnersWay)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    m_xOwner.m_iPhysicsType = 1;
    // Pushing 3 over the owner's type 1 applies 3 and keeps 1 below it, which the pop further down
    // brings back.
    xBrain.PushPhysicsType(3);
    EXPECT_EQ(xBrain.GetAppliedPhysicsType(), 3);
    EXPECT_EQ(m_xOwner.m_iPhysicsType, 3);
    // A restored brain applies the type again, once.
    m_xOwner.m_iPhysicsType = 0;
    Kelto_Quat xTurn;
    xTurn.FromAxisAngle(0.5f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // The orientation is built from forward turned by 0.5 radians about the y axis. Any direction
    // other than (0, 0, 1) would do: it must differ from a new brain's facing, or the checks after
    // Refresh would pass without a change.
    Kelto_Matrix_3x3::FromDirection(m_xOwner.m_xOrientation, xTurn.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f)));
    // Column 2 of the matrix is the forward direction, the one the brain takes as its facing.
    const Kelto_Vector_3 xForward = m_xOwner.m_xOrientation.GetColumn2();
    xBrain.Refresh();
    EXPECT_EQ(m_xOwner.m_iPhysicsType, 3);
    // Refresh applies the remembered type and then sets it to -1, meaning none, so the saved type
    // is not applied a second time.
    EXPECT_EQ(xBrain.GetAppliedPhysicsType(), -1);
    EXPECT_EQ(m_xOwner.m_uOrientationSets, 1u) << "an immediate look at the owner's own orientation";
    EXPECT_EQ(xBrain.GetCurrentFacing(), xForward);
    EXPECT_EQ(xBrain.GetDesiredFacing(), xForward);
    EXPECT_NEAR((xBrain.GetCurrentMovementDirection() - xForward).Magnitude(), 0.0f, 1e-6f);
    EXPECT_NEAR((pxActor->GetMovementDirection() - xForward).Magnitude(), 0.0f, 1e-6f) << "the server actor moves that way";
    // Popping takes the type below back and remembers it.
    xBrain.PopPhysicsType();
    // Type 1 comes back although Refresh had reset the remembered type, so what was pushed is kept
    // apart from what is still to be applied.
    EXPECT_EQ(m_xOwner.m_iPhysicsType, 1);
    EXPECT_EQ(xBrain.GetAppliedPhysicsType(), 1);
    // A teleported actor's brain moves the way its actor faces.
    pxActor->Teleport(Kelto_Vector_3(1.0f, 0.0f, 1.0f), m_xOwner.m_xOrientation, false);
    // This is the real actor's own brain. Teleport acts on the actor, so xBrain, built over the
    // double, would not show the effect.
    Vesk_Project_Brain* pxOwn = pxActor->GetProjectBrain();
    ASSERT_NE(pxOwn, nullptr);
    EXPECT_NEAR((pxOwn->GetCurrentMovementDirection() - xForward).Magnitude(), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// Tuning

// What the generated levels' friendly-fire test holds: a range in metres and two cone angles in degrees.
const f32 fFF_RANGE = 12.0f;
const f32 fFF_HORIZONTAL = 8.0f;
const f32 fFF_VERTICAL = 6.0f;

// The friendly-fire test every generated level carries is what the soldiers' brains then hold: each of its three values
// differs from the reader's default, so a value not read would show.
TEST_F(ActorBrainTest, TheGeneratedFriendlyFireTestIsWhatTheBrainsRead)
{
    MakeActor(uBRAIN_ACTOR);
    Kelto_Chunk_Memory_Stream xOut(256, true);
    Talmor_LevelData_WriteAITuningBlueprints(xOut);
    // Copies the written part of the buffer, from its start to the stream's position, and not the
    // 256 bytes it was created with.
    const std::vector<u8> auChunk(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    ASSERT_EQ(Kelto_TestReadChunk(auChunk, [](Kelto_Chunk_Stream& s, const u32* puHeader) {
                  Kelto_Chunk_Blueprints::Process(puHeader, s);
              }),
              0u);
    // The actor's blueprint has no parameters, so the friendly-fire values read below cannot have
    // come from it.
    Kelto_Blueprint* pxPlainBp = kelto_attachment_test::AddBlueprint(0x0585A9F5, 0xB0B3, {});
    // The values are static and shared by every brain. Resetting them first keeps an earlier
    // test's numbers from passing as freshly read ones.
    PB::GetFriendlyFireTuning() = PB::FriendlyFireTuning();
    Kelto_TestAssertCapture xCapture;
    PB xBrain(&m_xOwner);
    xBrain.ApplyBlueprint(pxPlainBp);
    EXPECT_FALSE(xCapture.Has("Missing FriendlyFireTest Blueprint under AI BP"));
    const PB::FriendlyFireTuning& rxTest = PB::GetFriendlyFireTuning();
    // The level holds degrees and the brain radians, along with the sine of half of each cone. For
    // the horizontal cone of 8 degrees that is sin(4 degrees), about 0.0698, against a default of
    // sin(5 degrees), about 0.0872.
    const f32 fDegrees = 3.14159265f / 180.0f;
    const struct
    {
        const char* szValue;
        f32 fRead, fWritten, fDefault;
    } axValues[] = {
        {"range", rxTest.m_fRange, fFF_RANGE, 16.0f},
        {"horizontal cone", rxTest.m_fHorizontalCone, fFF_HORIZONTAL * fDegrees, 10.0f * fDegrees},
        {"horizontal half sine", rxTest.m_fHorizontalHalfSine, std::sin(fFF_HORIZONTAL * 0.5f * fDegrees),
         std::sin(5.0f * fDegrees)},
        {"vertical cone", rxTest.m_fVerticalCone, fFF_VERTICAL * fDegrees, 10.0f * fDegrees},
        {"vertical half sine", rxTest.m_fVerticalHalfSine, std::sin(fFF_VERTICAL * 0.5f * fDegrees),
         std::sin(5.0f * fDegrees)},
    };
    for (const auto& x : axValues)
    {
        SCOPED_TRACE(x.szValue);
        EXPECT_NEAR(x.fRead, x.fWritten, 1e-5f);
        // Guards the test itself: if a level value were ever changed to equal the reader's
        // default, the check above could no longer tell a value that was read from one that was
        // not.
        EXPECT_GT(std::fabs(x.fWritten - x.fDefault), 1e-3f) << "the level's value is not the default";
    }
    // Puts the shared values back, since they outlive this brain and the fixture.
    PB::GetFriendlyFireTuning() = PB::FriendlyFireTuning();
}

TEST_F(ActorBrainTest, TuningFromTheBlueprintsWithItsRepairsAndReports)
{
    MakeActor(uBRAIN_ACTOR);
    const u32 uSniper = 0x5A5A0001;
    const u32 uDifficulty = 0x5A5A0002;
    const u32 uAIDifficultyType = 0xE3B31B2Cu;
    // The sniper's values are picked to meet the repairs: 1.5 seconds between shots lies under the
    // minimum of 2 and is raised to it, while a hit probability of 0.4 is taken as it stands. The
    // 3 misses are the base for the table below.
    kelto_attachment_test::AddBlueprint(PB::uBLUEPRINT_TYPE_AI, uSniper,
                                        {BrainParam::Int("Num Initial Misses", 3),
                                         BrainParam::FloatKey(PB::uBP_TIME_BETWEEN_SHOTS, 1.5f),
                                         BrainParam::FloatKey(PB::uBP_HIT_PROBABILITY, 0.4f)});
    // A maximum burst distance of 0 is there to be repaired. The minimum pause is given and the
    // maximum left out, which shows that a missing parameter falls back by itself without
    // affecting its neighbour.
    Kelto_Blueprint* pxActorBp = kelto_attachment_test::AddBlueprint(
        0x0585A9F5, 0xB0B1,
        {BrainParam::Float("AI.BurstFire.MaxDistance", 0.0f), BrainParam::FloatKey(PB::uBP_BURST_MIN_PAUSE, 0.25f),
         BrainParam::HashKey(PB::uBP_SNIPER_SKILL_LEVEL, uSniper), BrainParam::BoolKey(PB::uBP_PATHFIND_FLAG, true)});
    Kelto_Blueprint* pxPlainBp = kelto_attachment_test::AddBlueprint(0x0585A9F5, 0xB0B2, {});

    // The difficulty's added misses, as a table: a sum below 0 keeps the sniper's own count.
    const struct
    {
        s32 iAdded;
        u32 uMisses;
        // The base of 3 is added to each row. Adding -3 gives 0, which is still valid; adding -5
        // would give -2, so the sum is dropped, 3 is kept and the fault in the data is reported.
        bool bReported;
    } axMisses[] = {{0, 3, false}, {-2, 1, false}, {-3, 0, false}, {-5, 3, true}, {4, 7, false}};
    for (const auto& x : axMisses)
    {
        SCOPED_TRACE(x.iAdded);
        // The row's index goes into the hash, so each row has a difficulty blueprint of its own:
        // the first is 0x5A5A0002, the second 0x5A5A0003. One shared hash could return an earlier
        // row's value.
        const u32 uThis = uDifficulty + static_cast<u32>(&x - axMisses);
        Kelto_Blueprint* pxDifficulty = kelto_attachment_test::AddBlueprint(
            uAIDifficultyType, uThis, {BrainParam::Int("SniperNumMissesToAdd", x.iAdded)});
        Talmor_Settings::SetAIDifficulty(uThis);
        ASSERT_EQ(Talmor_Settings::GetAIDifficultyBlueprint(), pxDifficulty);
        Kelto_TestAssertCapture xCapture;
        PB xBrain(&m_xOwner);
        xBrain.ApplyBlueprint(pxActorBp);
        EXPECT_EQ(xBrain.GetSniperTuning().m_uInitialMisses, x.uMisses);
        EXPECT_EQ(xCapture.Has("SniperNumMissesToAdd in Game Difficulty BP, when added to Sniper Num Initial Misses "
                               "results in value less than zero, please FIX"),
                  x.bReported);
        // A distance of 0 is replaced by 100 as well as reported, so a brain with this blueprint
        // still has a usable range.
        EXPECT_FLOAT_EQ(xBrain.GetBurstFireTuning().m_fMaxDistance, 100.0f);
        EXPECT_TRUE(xCapture.Has("BP Parameter AI.BurstFire.MaxDistance appears to be zero. Please fix"));
        EXPECT_FLOAT_EQ(xBrain.GetSniperTuning().m_fTimeBetweenShots, 2.0f);
        EXPECT_TRUE(xCapture.Has("Time Delay between shots for snipers should not be below 2 seconds, or else anim "
                                 "problems arise"));
        EXPECT_FLOAT_EQ(xBrain.GetBurstFireTuning().m_fMinPause, 0.25f);
        EXPECT_FLOAT_EQ(xBrain.GetBurstFireTuning().m_fMaxPause, 2.0f) << "a missing member takes its default";
        EXPECT_FLOAT_EQ(xBrain.GetSniperTuning().m_fHitChanceFactor, 0.4f);
        EXPECT_NEAR(xBrain.GetSniperTuning().m_fElevationCosine, std::cos(20.0f * 3.14159265f / 180.0f), 1e-5f);
        // The mask starts as 3 and the blueprint's flag adds 0x10, which makes 0x13. The plain
        // blueprint further down leaves it at 3.
        EXPECT_EQ(xBrain.GetPathFindSettings().m_uLinkFlagMask, 3u | 0x10u) << "0x41C7978E sets bit 4";
        EXPECT_TRUE(xBrain.GetPathFindSettings().m_bRejectFullyBlocked);
        EXPECT_EQ(xBrain.GetTuningStage(), 2u);
    }

    // Without a sniper blueprint the constructor's values hold; a missing friendly-fire blueprint is
    // reported and keeps the program-wide values.
    {
        // Clearing the difficulty may report something of its own. A capture limited to this block
        // takes it, so it does not mix with the reports checked below.
        Kelto_TestAssertCapture xNone;
        Talmor_Settings::SetAIDifficulty(0);
    }
    PB::GetFriendlyFireTuning() = PB::FriendlyFireTuning();
    Kelto_TestAssertCapture xCapture;
    PB xBrain(&m_xOwner);
    xBrain.ApplyBlueprint(pxPlainBp);
    // These are the constructor's numbers. They differ from the values in the table's runs, so a
    // sniper blueprint wrongly used here would show up.
    EXPECT_FLOAT_EQ(xBrain.GetSniperTuning().m_fHitChanceFactor, 50.0f);
    EXPECT_FLOAT_EQ(xBrain.GetSniperTuning().m_fTimeBetweenShots, 3.0f);
    EXPECT_FLOAT_EQ(xBrain.GetSniperTuning().m_fElevationCosine, 0.9396f);
    EXPECT_FLOAT_EQ(xBrain.GetSniperTuning().m_fGlintConeCosine, 0.906f);
    EXPECT_EQ(xBrain.GetPathFindSettings().m_uLinkFlagMask, 3u);
    EXPECT_TRUE(xCapture.Has("Missing FriendlyFireTest Blueprint under AI BP"));
    // A missing blueprint leaves the shared values untouched. They read as the defaults here
    // because they were reset just before.
    EXPECT_FLOAT_EQ(PB::GetFriendlyFireTuning().m_fRange, 16.0f);
    EXPECT_NEAR(PB::GetFriendlyFireTuning().m_fHorizontalCone, 10.0f * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_EQ(xBrain.GetTuningStage(), 2u);

    // With the blueprint the program-wide values follow it.
    kelto_attachment_test::AddBlueprint(PB::uBLUEPRINT_TYPE_AI, Kelto_GetHashID("FriendlyFireTest"),
                                        {BrainParam::Float("Range", 12.0f), BrainParam::FloatKey(PB::uBP_HORIZONTAL_CONE, 30.0f)});
    // Applying a blueprint again to the same brain reads the friendly-fire test anew. The
    // 30-degree cone gives sin(15 degrees), about 0.2588, as its half sine.
    xBrain.ApplyBlueprint(pxPlainBp);
    EXPECT_FLOAT_EQ(PB::GetFriendlyFireTuning().m_fRange, 12.0f);
    EXPECT_NEAR(PB::GetFriendlyFireTuning().m_fHorizontalHalfSine, 0.258819f, 1e-5f);
    PB::GetFriendlyFireTuning() = PB::FriendlyFireTuning();
}

// ---------------------------------------------------------------------------
// Squads

TEST_F(ActorBrainTest, JoiningASquadByIDOrTheAllegiancesDefault)
{
    typedef Talmor_ServerEntity_Squad_Infantry Infantry;
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    pxActor->SetAllegiance(Infantry::uALLEGIANCE_GERMAN);
    // Making the default squad does not add the actor to it. The actor's squad GUID is still
    // unregistered when AddToSquad runs, and that is what sends the brain to the allegiance's
    // default.
    Infantry* pxDefault = MakeSquad(4200, Infantry::uALLEGIANCE_GERMAN, true);
    ASSERT_EQ(Infantry::GetDefaultSquad(Infantry::uALLEGIANCE_GERMAN), pxDefault);
    Infantry* pxRussian = MakeSquad(4201, Infantry::uALLEGIANCE_RUSSIAN, false);
    PB xBrain(&m_xOwner);
    {
        Kelto_TestAssertCapture xCapture;
        ASSERT_EQ(pxActor->GetSquadGuid(), KELTO_GUID_UNREGISTERED);
        xBrain.AddToSquad();
        EXPECT_TRUE(pxDefault->IsMember(uBRAIN_ACTOR)) << "squad 999 joins the allegiance's default";
        xBrain.AddToSquad();
        EXPECT_EQ(pxDefault->GetMembers().GetSize(), 1u) << "a member already in changes nothing";
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    // A squad not found is reported when the actor joins; its death, with no squad to leave,
    // reports nothing more.
    const struct
    {
        // Three ways to fail: a squad GUID that nothing has, an allegiance without a default
        // squad, and squad 4201, which exists but is Russian and does not take a German actor.
        u32 uSquad;
        u32 uAllegiance;
        std::string sReport;
    } axCases[] = {
        {4242, Infantry::uALLEGIANCE_GERMAN, "Vesk_Project_Brain::AddToSquad(): squad 4242 not found"},
        {KELTO_GUID_UNREGISTERED, 0x12345678u,
         "Vesk_Project_Brain::AddToSquad(): default squad for actor allegiance 0x12345678 not found"},
        {4201, Infantry::uALLEGIANCE_GERMAN, "Vesk_Project_Brain::AddToSquad(): failed to add actor 6001 to squad 4201"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.sReport);
        pxActor->SetSquad(x.uSquad);
        pxActor->SetAllegiance(x.uAllegiance);
        Kelto_TestAssertCapture xCapture;
        xBrain.AddToSquad();
        EXPECT_TRUE(xCapture.Has(x.sReport)) << xCapture.Text();
        EXPECT_FALSE(pxRussian->IsMember(uBRAIN_ACTOR));
        // None of these joins succeeded, so there is no membership to undo and RemoveFromSquad
        // must stay quiet. A complaint here would report the same problem twice.
        xBrain.RemoveFromSquad();
        EXPECT_FALSE(xCapture.Has("Could not remove actor to squad")) << xCapture.Text();
    }
    {
        // The squad it joined gone by its death: that is still reported.
        pxActor->SetSquad(4200);
        pxActor->SetAllegiance(Infantry::uALLEGIANCE_GERMAN);
        xBrain.AddToSquad();
        // The actor did join 4200, but its GUID now points at 4343, which does not exist. The
        // brain has a membership to end and cannot find the squad, and this case must be reported.
        pxActor->SetSquad(4343);
        Kelto_TestAssertCapture xCapture;
        xBrain.RemoveFromSquad();
        EXPECT_TRUE(xCapture.Has("Vesk_Project_Brain :: RemoveToSquad - Could not remove actor to squad")) << xCapture.Text();
        // Pointing back at 4200 lets the removal succeed, so the actor is out of that squad before
        // the neutral case starts.
        pxActor->SetSquad(4200);
        xBrain.RemoveFromSquad();
    }
    // An allegiance whose default squad the level did not give (a soldier spawned in play) gets one.
    pxActor->SetSquad(KELTO_GUID_UNREGISTERED);
    // Neutral is an allegiance the squads know, so a default squad is made when it is first
    // needed. The unknown allegiance 0x12345678 in the table above got a report instead.
    pxActor->SetAllegiance(Infantry::uALLEGIANCE_NEUTRAL);
    Kelto_TestAssertCapture xCapture;
    xBrain.AddToSquad();
    Infantry* pxNeutral = Infantry::GetDefaultSquad(Infantry::uALLEGIANCE_NEUTRAL);
    ASSERT_NE(pxNeutral, nullptr);
    EXPECT_TRUE(pxNeutral->IsMember(uBRAIN_ACTOR));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

// ---------------------------------------------------------------------------
// Messages and alert state

TEST_F(ActorBrainTest, TargetingPriorityMessagesAsATable)
{
    MakeActor(uBRAIN_ACTOR);
    BrainActor* pxTarget = MakeActor(uBRAIN_OTHER);
    MakeSquad(4300, Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false);
    Talmor_ServerEntity_Turret::Create(uBRAIN_TURRET);
    // A forced target that occurs in no message. After a message it shows whether the brain kept
    // the old target, cleared it to (999, 0) or took a new one.
    const Kelto_Any_Object xKept(1234, 56);
    std::vector<u8> aucShort = Targeting(1, 0, 0);
    aucShort.pop_back();
    const struct
    {
        std::vector<u8> aucData;
        Kelto_Any_Object xAfter;
        const char* szReport;
        const char* szWhat;
    } axCases[] = {
        {Targeting(1, 0, uBRAIN_OTHER), Kelto_Any_Object(999, 0), nullptr, "kind 1 clears"},
        {Targeting(0, 1, uBRAIN_OTHER), Kelto_Any_Object(uBRAIN_OTHER, pxTarget->GetClassification()), nullptr,
         "a positioned entity"},
        {Targeting(0, 1, 4300), Kelto_Any_Object(999, 0), nullptr, "a squad clears"},
        {Targeting(0, 1, 7777), Kelto_Any_Object(7777, 0), nullptr, "no entity: the GUID with class 0"},
        {Targeting(0, 0, uBRAIN_OTHER), Kelto_Any_Object(999, 0), nullptr, "form 0 names no GUID"},
        {Targeting(2, 1, uBRAIN_OTHER), xKept, "has a new type of targeting priority been added?", "another kind"},
        {aucShort, xKept,
         "TALMOR_MSGID_SET_TARGETING_PRIORITY of 15 bytes", "a short record is none"},
        {{}, xKept, "TALMOR_MSGID_SET_TARGETING_PRIORITY of 0 bytes", "an empty record"},
    };
    PB xBrain(&m_xOwner);
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szWhat);
        // Every case starts again from the same target, so the result of one message cannot pass
        // for the result of the next.
        xBrain.SetForcedTarget(xKept);
        Kelto_TestAssertCapture xCapture;
        PostMessage(xBrain, TALMOR_MSGID_SET_TARGETING_PRIORITY, x.aucData);
        EXPECT_EQ(xBrain.GetForcedTarget().m_uGuid, x.xAfter.m_uGuid);
        EXPECT_EQ(xBrain.GetForcedTarget().m_uClassification, x.xAfter.m_uClassification);
        // A row without a report text demands silence, so a valid message that sets the right
        // target but complains still fails.
        if (x.szReport)
            EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
}

TEST_F(ActorBrainTest, AlertStateMessagesAndTransitions)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    // The same state: nothing changes but the initial alert.
    xBrain.SetInitiallyAlerted(true);
    // The state is already passive, so there is no transition, yet the message still clears the
    // initial alert. That step therefore cannot sit behind an early return for an unchanged state.
    PostMessage(xBrain, TALMOR_MSGID_SET_ALERT_STATE, AlertState(PB::ALERT_PASSIVE));
    EXPECT_EQ(xBrain.GetAlertState(), PB::ALERT_PASSIVE);
    EXPECT_FALSE(xBrain.IsInitiallyAlerted());

    // A short record changes nothing.
    {
        Kelto_TestAssertCapture xCapture;
        std::vector<u8> aucShort = AlertState(PB::ALERT_ALERT);
        aucShort.pop_back();
        PostMessage(xBrain, TALMOR_MSGID_SET_ALERT_STATE, aucShort);
        // The length is checked before any field is used. The 4 bytes do hold a complete state,
        // and it is still not applied.
        EXPECT_EQ(xBrain.GetAlertState(), PB::ALERT_PASSIVE);
        EXPECT_TRUE(xCapture.Has("TALMOR_MSGID_SET_ALERT_STATE of 4 bytes"));
    }
    // The message sets the state and clears the initial alert its setting made.
    PostMessage(xBrain, TALMOR_MSGID_SET_ALERT_STATE, AlertState(PB::ALERT_SUSPICIOUS, 1));
    EXPECT_EQ(xBrain.GetAlertState(), PB::ALERT_SUSPICIOUS);
    // The message went to xBrain, built over the double, while the services look up the brain that
    // belongs to the real actor, which is still passive.
    EXPECT_EQ(Talmor_Squad_Services::Get().GetAlertState(uBRAIN_ACTOR), Talmor_Squad_Services::ALERT_PASSIVE)
        << "the squads read the actor's own brain";

    const struct
    {
        s32 iFrom;
        s32 iTo;
        bool bForcedTurret;
        bool bInitially;
        bool bDialogue;
    } axCases[] = {
        {PB::ALERT_PASSIVE, PB::ALERT_ALERT, false, true, false},
        {PB::ALERT_PASSIVE, PB::ALERT_ALERT, true, false, false},
        {PB::ALERT_SUSPICIOUS, PB::ALERT_AGGRESSIVE, false, true, false},
        {PB::ALERT_ALERT, PB::ALERT_PASSIVE, false, false, true},
        {PB::ALERT_ALERT, PB::ALERT_AGGRESSIVE, false, true, false}, // stays as it was
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(std::to_string(x.iFrom) + " to " + std::to_string(x.iTo));
        PB xCase(&m_xOwner);
        xCase.SetAlertState(x.iFrom);
        // Rows that start from alert begin with the mark set. Only so can the fourth row show that
        // it is cleared and the fifth that it is kept.
        xCase.SetInitiallyAlerted(x.iFrom == PB::ALERT_ALERT);
        xCase.RequestTurret(x.bForcedTurret ? uBRAIN_TURRET : KELTO_GUID_UNREGISTERED, x.bForcedTurret);
        // Reaching the starting state may already have played a line. Setting the last one to 0
        // means that a 34 afterwards comes from the transition under test.
        pxActor->PlayDialogue(0);
        xCase.SetAlertState(x.iTo);
        EXPECT_EQ(xCase.GetAlertState(), x.iTo);
        EXPECT_EQ(xCase.IsInitiallyAlerted(), x.bInitially);
        EXPECT_EQ(pxActor->GetLastDialogueType(), x.bDialogue ? 34 : 0);
    }
}

TEST_F(ActorBrainTest, AClientsAlertStateToAnAIActorIsDroppedByTheActor)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    Vesk_Project_Brain* pxBrain = pxActor->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    std::vector<u8> auc = AlertState(PB::ALERT_AGGRESSIVE);
    Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_SET_ALERT_STATE, auc, uBRAIN_ACTOR);
    // Marks the message as sent by machine 1, a client. The message made further down carries no
    // such mark and counts as the server's own.
    pxMessage->SetReceivedFrom(1);
    {
        Kelto_TestAssertCapture xCapture;
        // The actor returns true for the dropped message as well, so the return value does not
        // tell whether the brain saw it. The report and the unchanged state do.
        EXPECT_TRUE(pxActor->HandleMessage(pxMessage));
        EXPECT_TRUE(xCapture.Has("dropped message 32780 from machine 1")) << xCapture.Text();
    }
    EXPECT_EQ(pxBrain->GetAlertState(), PB::ALERT_PASSIVE);
    Kelto_Network::FreeMessage(pxMessage);
    // The same from the server's own level logic reaches the brain.
    pxMessage = vesk_test::NewMessage(TALMOR_MSGID_SET_ALERT_STATE, auc, uBRAIN_ACTOR);
    EXPECT_TRUE(pxActor->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxBrain->GetAlertState(), PB::ALERT_AGGRESSIVE);
}

TEST_F(ActorBrainTest, GameSceneCallsGiveTheActorBrainAGameSceneActor)
{
    MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    Activate(xBrain);
    ASSERT_GT(xBrain.GetBehaviourSize(VESK_BEHAVIOUR_TYPE_GS2_ACTOR), 0u);
    // A pulse from an attractor that has gone: the actor is made, and fails at once.
    PostMessage(xBrain, KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, {1, 0, 0, 0});
    Vesk_Behaviour* pxTop = xBrain.GetTopBehaviour();
    ASSERT_NE(pxTop, nullptr);
    EXPECT_TRUE(pxTop->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR));
    EXPECT_TRUE(xBrain.HasGS2ActorBehaviour());
    // The behaviour has failed and finished but is still on the brain, since no update has run to
    // take it off. That is why the next message still reaches it and brings its own report.
    EXPECT_TRUE(pxTop->IsFinished());
    EXPECT_TRUE(pxTop->HasFailed());
    Kelto_TestAssertCapture xCapture;
    PostMessage(xBrain, KELTO_MSG_VESK_GS2_USE_NODE, {1, 0, 0, 0, 0, 1});
    EXPECT_TRUE(xCapture.Has("Vesk_Behaviour_GS2Actor::HandleMessage - could not find node 1 to teleport to."))
        << xCapture.Text();
}

// ---------------------------------------------------------------------------
// Requests

TEST_F(ActorBrainTest, PriorityOverridesAsATable)
{
    PB xBrain(&m_xOwner);
    // The order is not a plain comparison of numbers. Priority 5 is let in over 0 and 6 but not
    // over 2, and 5 and 1000 can each replace the other. A change to the rule has to be checked
    // pair by pair.
    const struct
    {
        u32 uCurrent;
        u32 uNew;
        bool bOverrides;
    } axCases[] = {
        {0, 1002, true},   {2, 1002, true},   {1000, 1002, true}, {1000, 0, false}, {1000, 1, false},
        {1000, 2, true},   {1000, 5, true},   {0, 5, true},       {1, 6, true},     {5, 1000, true},
        {6, 5, true},      {2, 5, false},     {3, 1000, false},   {1, 0, false},    {1, 2, true},
        {2, 1, false},     {2, 4, true},      {3, 2, false},      {4, 3, true},     {5, 1, false},
        {6, 2, true},      {0, 0, true},      {7, 0, true},
    };
    for (const auto& x : axCases)
        EXPECT_EQ(xBrain.CanOverridePriority(x.uCurrent, x.uNew), x.bOverrides) << x.uCurrent << " <- " << x.uNew;
}

TEST_F(ActorBrainTest, FacingRequestsCompeteWithinAFrame)
{
    MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    Activate(xBrain);
    const Kelto_Vector_3 xA(1.0f, 0.0f, 0.0f), xB(0.0f, 0.0f, -1.0f), xC(-1.0f, 0.0f, 0.0f), xD(0.0f, 0.0f, 1.0f);
    typedef Vesk_Brain_FacingRequest R;
    // The request's first value marks it as immediate and the second is its priority. Tripling the
    // vector shows that the stored facing is brought back to length 1.
    xBrain.SetLookDirection(xA * 3.0f, R(0, 1));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xA) << "normalised";
    xBrain.SetLookDirection(xB, R(0, 2));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xB) << "2 after 1 wins";
    xBrain.SetLookDirection(xC, R(0, 1));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xB) << "1 after 2 loses";
    xBrain.SetLookDirection(xC, R(0, 1002));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xC) << "1002 wins";
    xBrain.SetLookDirection(xD, R(1, 0));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xD) << "an immediate request skips the test";
    xBrain.SetLookDirection(Kelto_Vector_3(0.0f, 0.0f, 0.0f), R(1, 0));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xD) << "a zero direction is ignored";
    // Priority 1 is accepted here although 1002 won earlier, because the immediate request came in
    // between. It then sets the mark that the request of priority 0 fails to pass.
    xBrain.SetLookDirection(xA, R(0, 1));
    xBrain.SetLookDirection(xB, R(0, 0));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xA) << "0 after 1 loses";
    // Ending a frame forgets the priority that last won. Without that step a single strong request
    // would block weaker ones for good.
    xBrain.DoPerFrameUpdate(0.05f);
    xBrain.DoOnEndUpdate();
    xBrain.SetLookDirection(xB, R(0, 0));
    EXPECT_EQ(xBrain.GetDesiredFacing(), xB) << "after the next base update 0 wins";
    // The look (orientation) request keeps a priority of its own.
    xBrain.SetOrientation(Kelto_Maths::IdentityMatrix3x3, R(0, 2));
    xBrain.SetOrientation(Kelto_Maths::IdentityMatrix3x3, R(0, 1));
    // The request of priority 1 loses to the 2 before it and does not reach the owner, so the
    // count stays at 1. The facing requests above do not matter here, because the two priorities
    // are kept apart.
    EXPECT_EQ(m_xOwner.m_uOrientationSets, 1u);
    EXPECT_EQ(xBrain.GetLookPriority(), 2u);
}

TEST_F(ActorBrainTest, TheFacingUpdateTurnsAnAnimatedBodyNoFasterThanItsTurnRate)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    typedef Vesk_Brain_FacingRequest R;
    // Without a client actor the facing is the desired one; the server actor aims along it, clamped,
    // and keeps moving the way it moved.
    const Kelto_Vector_3 xMoving = pxActor->GetMovementDirection();
    // The brain keeps the vector as given, while the server actor's aim has each component limited
    // to the range -1 to 1: (2, -3, 0.5) becomes (1, -1, 0.5).
    xBrain.FaceDirection(Kelto_Vector_3(2.0f, -3.0f, 0.5f), R(0, 0));
    xBrain.UpdateFacing(0.1f);
    EXPECT_EQ(xBrain.GetCurrentFacing(), Kelto_Vector_3(2.0f, -3.0f, 0.5f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(1.0f, -1.0f, 0.5f));
    EXPECT_EQ(pxActor->GetMovementDirection(), xMoving);

    // Turn mode 1: forward (0, 0, 1), turn rate 1 rad/s, a request at 90 degrees.
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(uBRAIN_ACTOR);
    pxClient->SetTurnMode(1);
    pxClient->SetBodyTurnRate(1.0f);
    xBrain.DoPerFrameUpdate(0.0f); // finds its client actor; an inactive brain turns nothing else
    xBrain.FaceDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f), R(1, 0));
    xBrain.UpdateFacing(0.1f);
    const Kelto_Vector_3 xFirst = xBrain.GetCurrentFacing();
    // A rate of 1 radian per second over 0.1 seconds allows 0.1 radians. The angle is measured
    // from the request and not from forward: the update starts at the requested direction and
    // turns it back toward the body. The cap at 1 keeps rounding from giving acos a value outside
    // its range.
    EXPECT_NEAR(std::acos(std::min(1.0f, xFirst.Dot(Kelto_Vector_3(1.0f, 0.0f, 0.0f)))), 0.1f, 1e-4f);
    EXPECT_NEAR(xFirst.Magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(xFirst.y, 0.0f, 1e-6f);
    EXPECT_EQ(xBrain.GetDesiredFacing(), xFirst) << "the turned facing is requested";

    // The body turns by 0.3 rad about the up axis: the request turns with it, then 0.1 rad toward the body.
    Kelto_Quat xTurn;
    xTurn.FromAxisAngle(0.3f, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_Matrix_3x3 xBody;
    const Kelto_Vector_3 xForward = xTurn.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    Kelto_Matrix_3x3::FromDirection(xBody, xForward);
    pxClient->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xBody);
    // The facing moves along with the body, so the starting point for the next step is the first
    // result turned by the same 0.3 radians.
    const Kelto_Vector_3 xCarried = xTurn.RotateVector(xFirst);
    xBrain.UpdateFacing(0.1f);
    const f32 fCarriedToBody = std::acos(std::min(1.0f, xCarried.Dot(xForward)));
    const f32 fNowToBody = std::acos(std::min(1.0f, xBrain.GetCurrentFacing().Dot(xForward)));
    // Compares the angle to the body before and after the step. Their difference is the 0.1
    // radians allowed, which also proves that the turn goes toward the body and not away from it.
    EXPECT_NEAR(fCarriedToBody - fNowToBody, 0.1f, 1e-3f);
    Kelto_AVector3 xAim;
    pxClient->GetAimDirection(xAim);
    EXPECT_NEAR(xAim.x, xBrain.GetDesiredFacing().x, 1e-5f) << "the client actor aims along it";

    // Any other turn mode takes the desired facing as it is.
    pxClient->SetTurnMode(0);
    xBrain.FaceDirection(Kelto_Vector_3(-1.0f, 0.0f, 0.0f), R(1, 0));
    xBrain.UpdateFacing(0.1f);
    EXPECT_EQ(xBrain.GetCurrentFacing(), Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
}

// A thrown grenade flies along its thrower's aim. A look request (Look At's) turns the facing the
// client actor aims along; an orientation request (Turn To's) goes to the owner alone and turns
// neither, so a Turn To before a throw leaves the grenade on its old bearing.
TEST_F(ActorBrainTest, ALookRequestTurnsTheAimAThrowTakesAndAnOrientationRequestDoesNot)
{
    MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(uBRAIN_ACTOR);
    xBrain.DoPerFrameUpdate(0.0f); // finds its client actor
    typedef Vesk_Brain_FacingRequest R;
    xBrain.FaceDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f), R(1, 0));
    xBrain.UpdateFacing(0.1f);
    const Talmor_GenericProjectileData xGrenade;
    // The lambda asks the client actor for its aim on every call, so the same helper serves before
    // and after each request. atan2(x, z) gives 0 along +z and a quarter turn, about 1.5708, along
    // +x.
    const auto ThrowBearing = [&] {
        Kelto_AVector3 xAim;
        pxClient->GetAimDirection(xAim);
        const Kelto_Vector_3 xVelocity =
            Talmor_InventoryItem_Projectile::ComputeThrowVelocity(Kelto_Vector_3(xAim.x, xAim.y, xAim.z), &xGrenade);
        return std::atan2(xVelocity.x, xVelocity.z);
    };
    ASSERT_NEAR(ThrowBearing(), 0.0f, 1e-4f);

    // A target a quarter turn to the right (+x): the orientation request reaches the owner only.
    Kelto_Matrix_3x3 xTurned;
    Kelto_Matrix_3x3::FromDirection(xTurned, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    xBrain.SetOrientation(xTurned, R(0, 3));
    // The facing update runs after the orientation request as well, so the unchanged bearing is
    // not just a matter of an update that has not happened yet.
    xBrain.UpdateFacing(0.1f);
    EXPECT_EQ(m_xOwner.m_uOrientationSets, 1u);
    EXPECT_NEAR(ThrowBearing(), 0.0f, 1e-4f) << "the throw keeps its bearing";

    // The look request turns the facing, and the aim and the throw with it.
    xBrain.SetLookDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f), R(0, 4));
    xBrain.UpdateFacing(0.1f);
    EXPECT_NEAR(ThrowBearing(), 1.5707964f, 1e-3f);
    Kelto_AVector3 xAim;
    pxClient->GetAimDirection(xAim);
    const Kelto_Vector_3 xVelocity =
        Talmor_InventoryItem_Projectile::ComputeThrowVelocity(Kelto_Vector_3(xAim.x, xAim.y, xAim.z), &xGrenade);
    // The pitch offset changes the direction of the throw but not its speed, which stays at the
    // grenade's launch speed.
    EXPECT_NEAR(xVelocity.Magnitude(), xGrenade.GetLaunchSpeed(), 1e-3f);
    EXPECT_LT(xVelocity.y, 0.0f) << "raised by the pitch offset (up is -y)";
}

TEST_F(ActorBrainTest, SpeedScaleIsClampedAndOneWithoutAVelocity)
{
    PB xBrain(&m_xOwner);
    // The scale follows speed / 3, held between 0.75 and 3. Speed 4.5 gives 1.5; speed 1 would
    // give 0.33 and is raised to 0.75; speed 30 would give 10 and is cut to 3. Standing still is a
    // case of its own and gives 1, not the lower limit.
    const struct
    {
        f32 fSpeed;
        f32 fScale;
    } axCases[] = {{0.0f, 1.0f}, {1.0f, 0.75f}, {4.5f, 1.5f}, {9.0f, 3.0f}, {30.0f, 3.0f}};
    for (const auto& x : axCases)
    {
        m_xOwner.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, x.fSpeed);
        EXPECT_FLOAT_EQ(xBrain.GetSpeedScale(), x.fScale) << x.fSpeed;
    }
}

TEST_F(ActorBrainTest, MovementDirectionsAndTheTurningCircle)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    {
        Kelto_TestAssertCapture xCapture;
        xBrain.SetMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(xBrain.GetDesiredMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << "reported and stored";
        EXPECT_TRUE(xCapture.Has("movement direction should never be zero"));
    }
    // A squared length within 0.00001 of 1 is kept as it is; beyond it is normalised.
    const Kelto_Vector_3 xKept(0.0f, 0.0f, std::sqrt(1.0f - 0.000009f));
    xBrain.SetMovementDirection(xKept);
    EXPECT_EQ(xBrain.GetDesiredMovementDirection(), xKept);
    const Kelto_Vector_3 xLong(0.0f, 0.0f, std::sqrt(1.0f + 0.00002f));
    xBrain.SetMovementDirection(xLong);
    EXPECT_EQ(xBrain.GetDesiredMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));

    // Forcing drops the vertical part and sets both directions and the server actor's.
    xBrain.ForceMovementDirection(Kelto_Vector_3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(xBrain.GetCurrentMovementDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(xBrain.GetDesiredMovementDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxActor->GetMovementDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f)) << "moving does not turn the aim";

    // A request passes its priority test before it moves anything.
    typedef Vesk_Brain_FacingRequest R;
    xBrain.SetMovementVelocity(Kelto_Vector_3(0.0f, 0.0f, 5.0f), R(0, 2));
    EXPECT_EQ(xBrain.GetDesiredMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // Priority 1 after 2 is refused and the desired direction stays as it was. The same velocity
    // sent as an immediate request gets through and also changes the current direction.
    xBrain.SetMovementVelocity(Kelto_Vector_3(-5.0f, 0.0f, 0.0f), R(0, 1));
    EXPECT_EQ(xBrain.GetDesiredMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    xBrain.SetMovementVelocity(Kelto_Vector_3(-5.0f, 0.0f, 0.0f), R(1, 0));
    EXPECT_EQ(xBrain.GetCurrentMovementDirection(), Kelto_Vector_3(-1.0f, 0.0f, 0.0f)) << "an immediate one is forced";
    xBrain.CommitMovementDirection();

    // The turning circle: radius speed / turn rate, centres to either side, strictly inside.
    xBrain.ForceMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // A speed equal to the turn rate makes the radius 1, with centres at x = 1 and x = -1. The
    // point (1.5, 0, 0) is 0.5 from the nearer centre and so inside. The origin is exactly 1 from
    // both, and (0, 0, 0.5) about 1.118, so neither counts.
    m_xOwner.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, xBrain.GetTurnRate());
    EXPECT_TRUE(xBrain.IsInsideTurningCircle(Kelto_Vector_3(1.5f, 0.0f, 0.0f)));
    EXPECT_TRUE(xBrain.IsInsideTurningCircle(Kelto_Vector_3(-1.5f, 0.0f, 0.0f)));
    EXPECT_FALSE(xBrain.IsInsideTurningCircle(Kelto_Vector_3(0.0f, 0.0f, 0.0f))) << "on the circle is outside";
    EXPECT_FALSE(xBrain.IsInsideTurningCircle(Kelto_Vector_3(0.0f, 0.0f, 0.5f)));
    // An actor of kind 1 turns about its own axis: lying on its side, its circles stand on either side
    // above and below it; another kind keeps the world's axis whatever its own.
    pxActor->SetOrientation(Kelto_Matrix_3x3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    for (const s32 iKind : {1, 0})
    {
        SCOPED_TRACE(iKind);
        pxActor->SetActorKind(iKind);
        EXPECT_EQ(xBrain.IsInsideTurningCircle(Kelto_Vector_3(0.0f, 1.5f, 0.0f)), iKind == 1);
        EXPECT_EQ(xBrain.IsInsideTurningCircle(Kelto_Vector_3(0.0f, -1.5f, 0.0f)), iKind == 1);
        EXPECT_EQ(xBrain.IsInsideTurningCircle(Kelto_Vector_3(1.5f, 0.0f, 0.0f)), iKind != 1);
    }
    m_xOwner.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Speed 0 makes the radius 0, and no point is strictly inside a circle of that size.
    EXPECT_FALSE(xBrain.IsInsideTurningCircle(Kelto_Vector_3(0.0f, 0.0f, 0.0f))) << "standing still has no circle";
}

TEST_F(ActorBrainTest, ADirectionWithANotANumberIsReportedAndChangesNothing)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    PB xBrain(&m_xOwner);
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    // Ordinary comparisons with a NaN come out false, so a length or tolerance test does not
    // reliably catch such a vector. It needs a check of its own in every setter, before anything
    // is stored.
    const Kelto_Vector_3 xBad(fNaN, 0.0f, 1.0f);
    // Puts a known direction in place first, so that "unchanged" below means this vector and not
    // the starting value (0, 0, 1).
    xBrain.ForceMovementDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    typedef Vesk_Brain_FacingRequest R;
    Kelto_TestAssertCapture xCapture;
    xBrain.SetMovementDirection(xBad);
    xBrain.ForceMovementDirection(xBad);
    xBrain.SetMovementVelocity(xBad, R(1, 0));
    EXPECT_EQ(xBrain.GetDesiredMovementDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(xBrain.GetCurrentMovementDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxActor->GetMovementDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f)) << "nothing reaches the actor";
    EXPECT_TRUE(xCapture.Has("Vesk_Project_Brain::SetMovementDirection - bad vector"));
    EXPECT_TRUE(xCapture.Has("Vesk_Project_Brain::ForceMovementDirection - bad vector"));

    xBrain.FaceDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f), R(1, 0));
    xBrain.SetLookDirection(xBad, R(1, 0));
    xBrain.FaceDirection(xBad, R(1, 0));
    // Also while a move plays, where no other test applies.
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(uBRAIN_ACTOR);
    xBrain.DoPerFrameUpdate(0.0f);
    // The frame update must have found the client actor, or the calls that follow would take the
    // same path as those before it.
    ASSERT_EQ(xBrain.GetClientActor(), pxClient);
    xBrain.SetLookDirection(xBad, R(1, 0));
    xBrain.UpdateFacing(0.1f);
    EXPECT_EQ(xBrain.GetDesiredFacing(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(xCapture.Has("Vesk_Project_Brain::SetFacingDirection - bad vector"));
}

// ---------------------------------------------------------------------------
// Rescue and turrets

TEST_F(ActorBrainTest, TheRescueSideIsTheNearerOfTheOfferedSides)
{
    MakeActor(uBRAIN_ACTOR)->ApplyBlueprint(nullptr);
    BrainActor* pxRescued = MakeActor(uBRAIN_OTHER);
    PB xBrain(&m_xOwner);
    {
        Kelto_TestAssertCapture xCapture;
        xBrain.TestAndSetRescuePositionAsLeftOrRight();
        EXPECT_TRUE(xCapture.Has("No actor to rescue has been setup"));
        // GUID 7777 belongs to no actor. This report differs from the one for a rescue that was
        // never set, and in both cases the rescue position stays at its zero start.
        xBrain.SetRescueActorGUID(7777);
        xBrain.TestAndSetRescuePositionAsLeftOrRight();
        EXPECT_TRUE(xCapture.Has("Actor to rescue cannot be found in Actors list"));
        EXPECT_EQ(xBrain.GetRescuePosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    }
    xBrain.SetRescueActorGUID(uBRAIN_OTHER);
    // Both positions lie at the same place (none was found free when it fell): equal distances.
    const u32 uLeft = BrainActor::FLAGA_RESCUE_LEFT_FREE, uRight = BrainActor::FLAGA_RESCUE_RIGHT_FREE;
    // With equal distances the right side wins, so left is chosen only when it is the one side on
    // offer. With no side offered the answer is right as well, which means that IsRescueFromLeft
    // alone does not say whether a side is free.
    const struct
    {
        u32 uOffered;
        bool bLeft;
    } axCases[] = {{uLeft | uRight, false}, {uLeft, true}, {uRight, false}, {0, false}};
    // Takes out just the two side bits, so each row sets its own and leaves the rescued actor's
    // other flags as they were.
    const u32 uBase = pxRescued->GetFlagsA() & ~(uLeft | uRight);
    for (const auto& x : axCases)
    {
        pxRescued->SetFlagsA(uBase | x.uOffered);
        xBrain.TestAndSetRescuePositionAsLeftOrRight();
        EXPECT_EQ(xBrain.IsRescueFromLeft(), x.bLeft) << x.uOffered;
    }
    // The resuscitate-on-the-spot draw against the actor's chance.
    PB xOther(&m_xOwner);
    u32 uOnTheSpot = 0;
    // At 40 percent, 200 draws give 80 on average with a spread of about 7. The limits of 40 and
    // 120 are far enough out for chance to stay inside them, yet would catch a choice that is
    // stuck or inverted.
    for (u32 u = 0; u < 200; ++u)
    {
        xOther.DecideResuscitateOnTheSpot();
        uOnTheSpot += xOther.ShouldResuscitateOnTheSpot() ? 1 : 0;
    }
    EXPECT_GT(uOnTheSpot, 40u);
    EXPECT_LT(uOnTheSpot, 120u) << "the actor's chance is 40 percent";
}

TEST_F(ActorBrainTest, TurretRequestsFollowTheTurretsOccupier)
{
    BrainActor* pxActor = MakeActor(uBRAIN_ACTOR);
    MakeActor(uBRAIN_OTHER);
    Talmor_ServerEntity_Turret::Create(uBRAIN_TURRET);
    Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uBRAIN_TURRET);
    ASSERT_NE(pxTurret, nullptr);
    PB xBrain(&m_xOwner);
    Activate(xBrain);

    xBrain.RequestTurret(uBRAIN_TURRET, true);
    EXPECT_TRUE(xBrain.IsTurretUseForced());
    xBrain.UpdateTurretRequest();
    EXPECT_TRUE(xBrain.ShouldUseTurret()) << "unoccupied";
    // The turret is unoccupied, so a dismount has nobody else's place to touch and is accepted
    // even though the actor has not mounted.
    xBrain.RequestTurretDismount();
    EXPECT_TRUE(xBrain.ShouldDismountTurret()) << "an accepted dismount";

    // Occupied by another: the next frame clears the request.
    xBrain.RequestTurret(uBRAIN_TURRET, false);
    // Now the turret belongs to another actor. The frame update checks the request again by
    // itself, so a soldier does not keep walking to a turret that was taken on the way.
    pxTurret->SetOccupierGuid(uBRAIN_OTHER);
    xBrain.DoPerFrameUpdate(0.05f);
    xBrain.DoOnEndUpdate();
    EXPECT_EQ(xBrain.GetRequestedTurretGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(xBrain.ShouldUseTurret());
    // A dismount of a turret another holds clears the request too; one the actor is in is accepted.
    xBrain.RequestTurret(uBRAIN_TURRET, false);
    xBrain.RequestTurretDismount();
    EXPECT_EQ(xBrain.GetRequestedTurretGuid(), KELTO_GUID_UNREGISTERED);
    xBrain.RequestTurret(uBRAIN_TURRET, false);
    // The occupier is still the other actor. What makes the dismount valid this time is the
    // actor's own record of the turret it is mounted on.
    pxActor->SetMountedTurretGuid(uBRAIN_TURRET);
    xBrain.RequestTurretDismount();
    EXPECT_TRUE(xBrain.ShouldDismountTurret());
    // The turret gone: the request goes.
    pxTurret->Destroy();
    // Must cope with a GUID that no longer finds a turret. The test does not use pxTurret again
    // after Destroy.
    xBrain.UpdateTurretRequest();
    EXPECT_EQ(xBrain.GetRequestedTurretGuid(), KELTO_GUID_UNREGISTERED);
    pxActor->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);

    // The actor's own turret messages reach its brain.
    Vesk_Project_Brain* pxOwn = pxActor->GetProjectBrain();
    ASSERT_NE(pxOwn, nullptr);
    Talmor_ServerActor_World::Get().BrainUseTurret(*pxActor, 4444);
    // The GUID is stored as given, although no turret 4444 exists. Whether the turret is there is
    // settled later, in UpdateTurretRequest.
    EXPECT_EQ(pxOwn->GetRequestedTurretGuid(), 4444u);
    EXPECT_TRUE(pxOwn->IsTurretUseForced());
}

} // namespace

TEST_F(ActorBrainTest, ThePositionOnPathIsAskedOfTheMovementsCurrentPointWithoutMovingIt)
{
    ProjectBrainDouble xBrain(&m_xOwner);
    // With no behaviour on the brain there is no movement to ask, and the answer is false rather
    // than an error.
    EXPECT_FALSE(xBrain.UpdatePositionOnPath(1.0f));
    // The movement below another behaviour is found as well as one on top.
    Vesk_Behaviour* pxTop = xBrain.PushBehaviourOfType(vesk_test::T_A, false);
    ASSERT_NE(pxTop, nullptr);
    Vesk_Behaviour* pxChild = xBrain.CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
    ASSERT_NE(pxChild, nullptr);
    // The movement hangs below the T_A behaviour, so looking at the top of the stack alone would
    // miss it.
    pxTop->AddChild(pxChild);
    Vesk_Behaviour_Movement& rxMovement = *static_cast<Vesk_Behaviour_Movement*>(pxChild);
    // A movement without route points also answers false, so the query has to allow for an empty
    // route.
    EXPECT_FALSE(xBrain.UpdatePositionOnPath(1.0f));
    for (f32 x : {0.0f, 4.0f, 8.0f})
        rxMovement.GetRefinedRoute().AddTail(Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, 255, 0, Kelto_Vector_3(x, 0.0f, 0.0f)));
    rxMovement.SetCurrentPathPoint(rxMovement.GetRefinedRoute().GetHead());
    m_xOwner.m_xPosition = Kelto_Vector_3(5.0f, 0.0f, 0.0f);
    EXPECT_FALSE(xBrain.UpdatePositionOnPath(1.0f));
    EXPECT_TRUE(xBrain.UpdatePositionOnPath(3.0f));
    // The query may look further along the route, but the movement's current point stays at the
    // head. Moving it here would make the soldier skip part of its path.
    EXPECT_EQ(rxMovement.GetCurrentPathPoint(), rxMovement.GetRefinedRoute().GetHead());
}

// ---------------------------------------------------------------------------
// Debug text

namespace
{
// The glyphs drawn on each line, joined in draw order.
std::vector<std::string> DrawnBrainLines()
{
    std::vector<std::string> asLines;
    float fY = -1.0f;
    for (const RecordedQuad& q : RecordedQuads())
    {
        // A new line starts when a glyph's top edge differs from that of the glyph before it.
        // Lines are thus split by changes in height in draw order, and text drawn later at an
        // earlier height gets an entry of its own.
        if (asLines.empty() || q.fY0 != fY)
            asLines.emplace_back();
        fY = q.fY0;
        asLines.back() += static_cast<char>(QuadCharacter(q));
    }
    return asLines;
}
} // namespace

TEST_F(ActorBrainTest, TheDebugTextShowsTheAlertStateAndAssignmentUnlessAnimationIsShown)
{
    // Declared first, so the font is loaded before anything is drawn and stays until the test
    // ends.
    FontSystemFixture xFonts;
    ASSERT_TRUE(xFonts.Load({AsciiFont("Debug")}));
    PB xBrain(&m_xOwner);
    // In front of the camera, so on screen.
    m_xOwner.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    xBrain.SetAlertState(PB::ALERT_SUSPICIOUS);
    // The recorded glyphs are shared between draws, so they are cleared before each one; otherwise
    // the empty check further down would see text from this call.
    RecordedQuads().clear();
    xBrain.RenderDebug();
    const std::vector<std::string> asLines = DrawnBrainLines();
    EXPECT_NE(std::find(asLines.begin(), asLines.end(), "Suspicious"), asLines.end());
    // Role 3 and the unregistered GUID are a new brain's assignment, so the line can be foreseen
    // without setting one.
    EXPECT_NE(std::find(asLines.begin(), asLines.end(), "Role: 3, Target: " + std::to_string(KELTO_GUID_UNREGISTERED)),
              asLines.end());

    // Behind the camera nothing of the brain's own is drawn.
    m_xOwner.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, -10.0f);
    RecordedQuads().clear();
    xBrain.RenderDebug();
    EXPECT_TRUE(RecordedQuads().empty());

    m_xOwner.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    // The setting is changed through the console, as a user would do it, and is not part of this
    // brain.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"AI.Actor.Render.Animation 1", nullptr, nullptr);
    RecordedQuads().clear();
    xBrain.RenderDebug();
    const std::vector<std::string> asAnimation = DrawnBrainLines();
    EXPECT_EQ(std::find(asAnimation.begin(), asAnimation.end(), "Suspicious"), asAnimation.end());
    // Switched off again so that it does not affect later tests. The checks before it are EXPECTs,
    // which do not leave the test when they fail, so this line still runs.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"AI.Actor.Render.Animation 0", nullptr, nullptr);
}
