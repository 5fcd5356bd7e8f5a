/*
 * Drives real server actors through a started test server and checks creation, player and AI
 * control, blueprint values, damage, loading, inventory messages, client update records, spawning,
 * anchor points and the damage world. The fixture starts the network server and physics, and its
 * tear-down destroys the blueprints, bodies and physics objects held in shared static state. Small
 * doubles stand in for an inventory group, a client entity and an AI brain, so a test can log what
 * the actor asks of them or choose what they answer. Tests reach entities by GUID, and 999 is the
 * GUID that stands for no entity. Several tests also set global state such as the current
 * environment or the level, and put it back at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/locations/talmor_node_actoraccess.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
// The GUID ranges are kept apart because entities are looked up by number. Tests that need more
// actors count up from 30001, as in 30002 and 30003, so a new fixed GUID must stay clear of that
// run and must not be 999.
const u32 SERVERENTITY_ACTOR_ACTOR = 30001;
const u32 PLAYER_INFO_1 = 1001;
const u32 PLAYER_INFO_2 = 1002;
const u32 BLUEPRINT = 0x51000001;

// Records what the actor asks of its inventory's groups.
class RecordingGroup : public Talmor_Inventory_Group
{
public:
    // The log is held by reference, so the group writes into the same vector that the test reads
    // and clears between steps. The entries stay in call order, which lets a test compare the
    // whole sequence at once.
    RecordingGroup(Talmor_Inventory_System* pxSystem, u32 uHash, std::vector<std::string>& rasCalls)
        : Talmor_Inventory_Group(pxSystem, uHash, KIND_GENERAL), m_rasCalls(rasCalls)
    {
    }
    // The comma operator runs push_back, drops its empty result and returns true, so the caller
    // sees a successful activation. DeactivateCurrentItem works the same way.
    bool ActivateCurrentItem() override { return m_rasCalls.push_back("activate"), true; }
    bool DeactivateCurrentItem() override { return m_rasCalls.push_back("deactivate"), true; }
    void Update() override { m_rasCalls.push_back("update"); }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The message ID becomes part of the logged text, so a test can tell which message came
        // through and not just that one did.
        m_rasCalls.push_back("message " + std::to_string(pxMessage->GetID()));
        return true;
    }
    std::vector<std::string>& m_rasCalls;
};

// What the actor's client entities hear.
class ListeningClient : public Kelto_Entity_Client
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to initialise it itself. The
    // arguments given to it through Kelto_Entity_Client are not used for that base, which is why
    // class and GUID appear twice.
    explicit ListeningClient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The message is turned into a record as it arrives, because the tests free the message
        // before they look at what was heard.
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    std::vector<SeenMessage> m_axSeen;
};

// The game AI brain as the actor's record reads it.
class BrainDouble : public Talmor_Actor_BrainView
{
public:
    bool HasVisionSense() const override { return true; }
    u32 GetAlertState() const override { return m_uAlert; }
    u32 GetCurrentTargetGuid() const override { return m_uTarget; }
    u32 GetForcedFidgetTemplate() const override { return m_uFidget; }
    // Only the slot decides the answer; the other two arguments are ignored. The default of -1
    // matches neither player slot 0 nor slot 1, so a fresh double is interested in nobody.
    bool IsInterestedIn(u32, s32 iSlot, u32) const override { return iSlot == m_iInterestingSlot; }
    // Both outputs are written even when the result is false, so m_bHasVision alone tells the
    // caller whether there is a record.
    bool GetVisionRecord(u32, s32& riState, f32& rfTimer) const override
    {
        riState = m_iVisionState;
        rfTimer = m_fVisionTimer;
        return m_bHasVision;
    }
    // The knowledge value is written for whichever actor is asked about, but the result is true
    // only for m_uKnownActor. With its default of 999 no actor made by these tests is known.
    bool GetKnowledgeState(u32 uActor, s32& riState) const override
    {
        riState = m_iKnowledge;
        return uActor == m_uKnownActor;
    }
    u8 GetBehaviourFlagByte() const override { return m_ucBehaviour; }
    bool IsBrainActive() const override { return true; }
    bool CanBeIncapacitated() const override { return m_bIncapacitable; }

    // Not 0 on purpose: the player's record is expected to carry alert state 0, so a value of 2
    // here shows whether the brain was read.
    u32 m_uAlert = 2;
    u32 m_uTarget = 999;
    u32 m_uFidget = 0xFFFFFFFF;
    s32 m_iInterestingSlot = -1;
    bool m_bHasVision = false;
    s32 m_iVisionState = 0;
    f32 m_fVisionTimer = 0.0f;
    u32 m_uKnownActor = 999;
    s32 m_iKnowledge = 0;
    u8 m_ucBehaviour = 0;
    bool m_bIncapacitable = true;
};

// Gives each test a running server and an initialised physics system. Actors and blueprints are
// left to the test, which makes just those it needs with Make, Block and AddBlueprint.
class TalmorServerActorTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure here leaves SetUp at once and keeps the test body from running, so no
        // test goes on without a server.
        ASSERT_TRUE(StartServer(false));
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_Blueprint_System::Shutdown();
        // The addresses of the list heads are stored, not the heads themselves, since destroying a
        // body changes the head and the loop must read the new one each time.
        Kelto_Physics_RigidBodyInstance** appxLists[3] = {&Kelto_Physics_System::s_pxDynamicList,
                                                          &Kelto_Physics_System::s_pxExternallyControlledList,
                                                          &Kelto_Physics_System::s_pxStaticList};
        // Takes the first body again and again until the list is empty. This ends only because
        // Destroy unlinks the body from its list, and it avoids stepping on from a body that is
        // already gone.
        for (Kelto_Physics_RigidBodyInstance** ppxList : appxLists)
            while (*ppxList)
                Kelto_Physics_RigidBodyInstance::Destroy((*ppxList)->GetHandle());
        // The box may go only now, as the static body's definition was built on a pointer to it
        // and the loop above has destroyed that body. In tests that never called Block the pointer
        // is null and delete does nothing.
        delete m_pxBlocker;
        m_pxBlocker = nullptr;
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
    // Looks the new actor up by GUID instead of using the result of Create, so the caller gets the
    // actor type and the list entry is exercised too. The result is null if the actor cannot be
    // found.
    Talmor_ServerEntity_Actor* Make(u32 uGuid = SERVERENTITY_ACTOR_ACTOR)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        return Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    }
    // A static body that fills a metre around a point.
    void Block(const Kelto_Vector_3& xAt)
    {
        // The box reaches one unit each way from its centre. Placed at (-20, 0, 4) it covers x -21
        // to -19, y -1 to 1 and z 3 to 5. The fixture keeps a single pointer to it, so call this
        // once per test.
        m_pxBlocker = KELTO_NEW Kelto_CollisionObject_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        Kelto_Physics_RigidBodyInstance* pxBody =
            Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
        // The shape, the definition and the position are all in place before the static bodies are
        // reported as changed; keep that order, so that the change covers a finished body.
        pxBody->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(m_pxBlocker);
        pxBody->SetDefinition();
        pxBody->SetPosition(Kelto_AVector3(xAt.x, xAt.y, xAt.z));
        Kelto_Physics_System::SetStaticBodiesChanged();
    }
    Kelto_CollisionObject_Box* m_pxBlocker = nullptr;
};

TEST_F(TalmorServerActorTest, NewActorIsAStandingAIWithFullHealthAndNoPlayer)
{
    // Cleared first, so that the true read after Make can only come from creating the actor.
    Talmor_ServerEntity_Actor::ClearActorSetChanged();
    Talmor_ServerEntity_Actor* pxActor = Make();
    ASSERT_NE(pxActor, nullptr);
    EXPECT_TRUE(Talmor_ServerEntity_Actor::HasActorSetChanged());
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(SERVERENTITY_ACTOR_ACTOR), pxActor);
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(999), nullptr);
    EXPECT_EQ(pxActor->GetClassification(), TALMOR_ENTITYCLASS_ACTOR);
    EXPECT_TRUE(pxActor->IsClassification(TALMOR_ENTITYCLASS_ACTOR));
    EXPECT_TRUE(pxActor->IsAIControlled());
    EXPECT_FALSE(pxActor->IsPlayer());
    EXPECT_EQ(pxActor->GetStance(), Talmor_ServerEntity_Actor::STANCE_STANDING);
    EXPECT_EQ(pxActor->GetHealth(), 100.0f);
    EXPECT_EQ(pxActor->GetMaxHealth(), 100.0f);
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), 999u);
    EXPECT_EQ(pxActor->GetLastDialogueType(), 47);
    // Both flag words are compared whole, so one extra or missing start flag fails the test. A
    // change to an actor's start flags has to be made here as well.
    EXPECT_EQ(pxActor->GetFlagsA(), 0x2001u);
    EXPECT_EQ(pxActor->GetFlagsB(), 0x40u);
    EXPECT_EQ(pxActor->GetGroundType(), 1u);
    EXPECT_EQ(pxActor->GetFlags() & 1u, 1u);
    // Made at run time (a player's actor is), it can be hurt.
    EXPECT_TRUE(pxActor->IsDestructible());
    EXPECT_TRUE(pxActor->CanTakeDamage());
    EXPECT_EQ(pxActor->GetBlueprintTypeHash(), 0x0585A9F5u);
    EXPECT_EQ(pxActor->GetCollisionFlags(), 0x0104);
    EXPECT_EQ(pxActor->GetAppearanceHash(), 0xC54190CBu);
    // A dynamic box body from its handler; the game AI's actor brain; an inventory always.
    ASSERT_NE(pxActor->GetPhysicsObjectHandler(), nullptr);
    ASSERT_NE(pxActor->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxActor->GetPhysicsObjectHandler()->GetPhysicsObject(), pxActor->GetPhysicsObject());
    EXPECT_EQ(pxActor->GetPhysicsObject()->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_ACTOR));
    EXPECT_EQ(pxActor->GetPhysicsObject()->GetCollisionProxy(), 0);
    // This value has every bit set except bit 3.
    EXPECT_EQ(pxActor->GetPhysicsObject()->GetCollideWithMask(), 0xFFFFFFF7u);
    ASSERT_NE(pxActor->GetBrain(), nullptr);
    EXPECT_NE(pxActor->GetProjectBrain(), nullptr);
    ASSERT_NE(pxActor->GetInventory(), nullptr);
    EXPECT_TRUE(pxActor->GetInventory()->IsSlave());
    EXPECT_TRUE(pxActor->GetInventory()->IsAIControlled());

    // Cleared a second time, so the true checked below shows that removing an actor also counts as
    // a change of the set.
    Talmor_ServerEntity_Actor::ClearActorSetChanged();
    // The shutdown call comes before the delete, and the other tests that delete an actor, object
    // or client entity keep the same order.
    pxActor->PreDestructionShutdown();
    delete pxActor;
    EXPECT_TRUE(Talmor_ServerEntity_Actor::HasActorSetChanged());
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(SERVERENTITY_ACTOR_ACTOR), nullptr);
}

TEST_F(TalmorServerActorTest, ActorsOfMarkedForDestructionAreNotFound)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->Destroy();
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(SERVERENTITY_ACTOR_ACTOR), nullptr);
    // Destroy only marks the actor. FindByGUID passes over a marked actor, while the list still
    // returns it when its second argument is false, so the object stays valid until it is really
    // deleted.
    EXPECT_EQ(Talmor_ServerEntity_Actor::GetList().FindEntity(SERVERENTITY_ACTOR_ACTOR, false), pxActor);
}

TEST_F(TalmorServerActorTest, BecomingAPlayerAndAnAIKeepsTheStoredPlayerInfo)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->BecomePlayer(PLAYER_INFO_1);
    EXPECT_TRUE(pxActor->IsPlayer());
    EXPECT_TRUE(pxActor->IsPlayerControlled());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), PLAYER_INFO_1);
    EXPECT_TRUE(pxActor->IsActive());
    EXPECT_TRUE(pxActor->GetInventory()->IsPlayerControlled());

    // The GUID already stored changes nothing at all.
    pxActor->SetFlagsA(pxActor->GetFlagsA() & ~Talmor_ServerEntity_Actor::FLAGA_PLAYER);
    // The cleared player flag and this master state are markers. Had BecomePlayer run its set-up
    // again for GUID 1001, the flag would be back; both surviving shows that the call changed
    // nothing.
    pxActor->GetInventory()->SetMaster();
    pxActor->BecomePlayer(PLAYER_INFO_1);
    EXPECT_FALSE(pxActor->IsPlayer());
    EXPECT_TRUE(pxActor->GetInventory()->IsMaster());

    // Back to AI with the same GUID: control goes, the rest stays.
    pxActor->SetFlagsA(pxActor->GetFlagsA() | Talmor_ServerEntity_Actor::FLAGA_PLAYER);
    // With the stored GUID, BecomeAI takes away the player flag but leaves the inventory as master
    // and keeps 1001 as the player info. The full set-up, which makes the inventory a slave, is
    // left out.
    pxActor->BecomeAI(PLAYER_INFO_1);
    EXPECT_FALSE(pxActor->IsPlayer());
    EXPECT_TRUE(pxActor->GetInventory()->IsMaster());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), PLAYER_INFO_1);

    // 999 is never "the same": the AI set-up runs again.
    pxActor->BecomeAI(999);
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), 999u);
    EXPECT_TRUE(pxActor->GetInventory()->IsSlave());
    // Master is set once more as a marker. The stored GUID is already 999, so if equal GUIDs were
    // enough to skip the set-up, the inventory would still be master after the next call.
    pxActor->GetInventory()->SetMaster();
    pxActor->BecomeAI(999);
    EXPECT_TRUE(pxActor->GetInventory()->IsSlave());
    EXPECT_EQ(pxActor->GetCollisionFlags() & Talmor_ServerEntity_Actor::usCOLLISION_FLAG_PLAYER_PHYSICS, 0);
}

TEST_F(TalmorServerActorTest, PlayerInfoAttachesAndDetachesItsActor)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    Kelto_Entity_Server* pxEntity = Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO_1);
    Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO_1);
    ASSERT_NE(pxEntity, nullptr);
    ASSERT_NE(pxInfo, nullptr);
    EXPECT_FALSE(pxActor->IsControlledByPlayerInfo());

    // One call on the player info links both sides: the actor becomes a player and stores 1001,
    // and the info finds the actor by its puppet GUID. IsControlledByPlayerInfo needs both links.
    pxInfo->ChangePuppetGuid(SERVERENTITY_ACTOR_ACTOR);
    EXPECT_TRUE(pxActor->IsPlayer());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), PLAYER_INFO_1);
    EXPECT_TRUE(pxActor->IsControlledByPlayerInfo());
    EXPECT_EQ(pxInfo->GetActor(), pxActor);
    EXPECT_TRUE(pxInfo->HasLivingActor());
    pxActor->SetHealth(0.0f);
    // The actor is still attached here, so the false comes from its health of 0 and not from a
    // missing link.
    EXPECT_FALSE(pxInfo->HasLivingActor());

    // Passing 999 detaches, and the actor's own GUID goes back to 999 too, so neither side keeps a
    // stale link.
    pxInfo->ChangePuppetGuid(999);
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), 999u);
    EXPECT_FALSE(pxActor->IsControlledByPlayerInfo());
    EXPECT_EQ(pxInfo->GetActor(), nullptr);

    // An actor that names a player info which names another actor is not controlled by it.
    pxActor->BecomePlayer(PLAYER_INFO_2);
    // This test makes no player info 1002. The actor stores that GUID, yet nothing points back at
    // the actor, so being a player is not enough to count as controlled.
    EXPECT_FALSE(pxActor->IsControlledByPlayerInfo());
    {
        // The capture lives in its own block, so it collects just the report made by this one
        // call. GUID 30002 has no actor in this test.
        Kelto_TestAssertCapture xCapture;
        pxInfo->ChangePuppetGuid(SERVERENTITY_ACTOR_ACTOR + 1);
        EXPECT_TRUE(xCapture.Has("Setting attached actor to non-existent entity"));
    }
}

// Makes a blueprint type holding one blueprint with the given parameters. The type is created on
// each call, so use it once per type; several blueprints of one type have to be inserted into the
// same type object, as the loadout test does.
void AddBlueprint(u32 uType, u32 uHash, const std::vector<std::pair<u32, Kelto_Value>>& axValues)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 4);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    // Sized from the list before the first Add, so three parameters give room for exactly three
    // records.
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axValues.size()));
    for (const auto& x : axValues)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.first;
        xRecord.m_xValue = x.second;
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

// These three helpers wrap a plain value in the matching kind of Kelto_Value, so parameter lists
// can be written inline. The kind matters to the reader of a parameter, so a float must not be
// passed as a hash.
Kelto_Value Float(f32 f)
{
    Kelto_Value x;
    x.SetFloat(f);
    return x;
}
Kelto_Value Bool(bool b)
{
    Kelto_Value x;
    x.SetBool(b);
    return x;
}
Kelto_Value Hash(u32 u)
{
    Kelto_Value x;
    x.SetHash(u);
    return x;
}

TEST_F(TalmorServerActorTest, BlueprintValuesAndTheirDefaults)
{
    typedef Talmor_ServerEntity_Actor A;
    Talmor_ServerEntity_Actor* pxDefaults = Make();
    // A null blueprint is valid input and gives the actor the default values that the table lists.
    pxDefaults->ApplyBlueprint(nullptr);
    // One row per value: how to read it, its default, its blueprint key and a value to set. A key
    // of 0 means the value is not set through the actor's blueprint, so only its default is
    // checked from the table.
    struct Case
    {
        const char* szName;
        // Through a function: some values live in the physical object, a virtual base.
        f32 (*pfnGet)(const A&);
        // Has to differ from fSet in each row with a key, or the second loop could not tell a
        // value read from the blueprint from a default left in place.
        f32 fDefault;
        u32 uKey;
        f32 fSet;
    };
    const Case axCases[] = {
        {"bullet-cam invulnerability", [](const A& a) { return a.GetBulletCamInvulnerability(); }, 1.0f, A::uBP_BULLETCAM_INVULNERABILITY, 3.0f},
        {"player bleed-out", [](const A& a) { return a.GetPlayerBleedOutTime(); }, 20.0f, A::uBP_PLAYER_BLEEDOUT, 25.0f},
        {"incapacitation chance", [](const A& a) { return a.GetIncapacitationChance(); }, 100.0f, A::uBP_INCAPACITATION_CHANCE, 50.0f},
        {"AI bleed-out", [](const A& a) { return a.GetAIBleedOutTime(); }, 15.0f, A::uBP_AI_BLEEDOUT, 12.0f},
        {"tuning value", [](const A& a) { return a.GetTuningValue(); }, 30.0f, A::uBP_TUNING, 31.0f},
        {"brain chance", [](const A& a) { return a.GetBrainChance(); }, 40.0f, A::uBP_BRAIN_CHANCE, 41.0f},
        {"revive by AI", [](const A& a) { return a.GetReviveTimeByAI(); }, 8.0f, A::uBP_REVIVE_BY_AI, 9.0f},
        {"revive by player", [](const A& a) { return a.GetReviveTimeByPlayer(); }, 10.0f, A::uBP_REVIVE_BY_PLAYER, 11.0f},
        {"post-revive invulnerability", [](const A& a) { return a.GetPostReviveInvulnerability(); }, 2.0f, A::uBP_POST_REVIVE_INVULNERABILITY, 4.0f},
        {"duck window", [](const A& a) { return a.GetDuckWindow(); }, 4.0f, A::uBP_DUCK_WINDOW, 5.0f},
        {"duck delay", [](const A& a) { return a.GetDuckDelay(); }, 0.5f, A::uBP_DUCK_DELAY, 0.75f},
        {"duck duration", [](const A& a) { return a.GetDuckDuration(); }, 7.5f, A::uBP_DUCK_DURATION, 6.0f},
        {"maximum health", [](const A& a) { return a.GetMaxHealth(); }, 100.0f, A::uBP_MAX_HEALTH, 250.0f},
        {"regeneration delay", [](const A& a) { return a.GetRegenerationDelay(); }, 5.0f, 0, 0.0f},
        {"regeneration rate", [](const A& a) { return a.GetRegenerationRate(); }, 1.0f, 0, 0.0f},
    };
    std::vector<std::pair<u32, Kelto_Value>> axValues;
    for (const Case& x : axCases)
    {
        // The same loop checks the defaults and collects the parameters for the second actor, so a
        // new row is covered both ways. Maximum health, for example, must be 100 here and 250
        // later.
        EXPECT_EQ(x.pfnGet(*pxDefaults), x.fDefault) << x.szName;
        if (x.uKey)
            axValues.push_back({x.uKey, Float(x.fSet)});
    }
    EXPECT_EQ(pxDefaults->GetFlagsA() & A::FLAGA_BLUEPRINT_FLAG, 0u);
    EXPECT_EQ(pxDefaults->GetLoadout().GetBlueprintHash(), 0u);

    axValues.push_back({A::uBP_AI_IGNORED, Bool(true)});
    axValues.push_back({A::uBP_BLUEPRINT_FLAG, Bool(true)});
    axValues.push_back({A::uBP_LOADOUT, Hash(0x77770001)});
    axValues.push_back({A::uBP_APPEARANCE, Hash(0x12340000)});
    AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, BLUEPRINT, axValues);
    // The regeneration values come from a blueprint of another type, found under the name Health.
    // Nothing in the actor's blueprint here refers to it. It has to exist before ApplyBlueprint
    // runs on the second actor.
    AddBlueprint(A::uBP_HEALTH_TYPE, Kelto_GetHashID("Health"),
                 {{A::uBP_REGEN_DELAY, Float(3.0f)}, {A::uBP_REGEN_RATE, Float(2.5f)}});
    Talmor_ServerEntity_Actor* pxActor = Make(SERVERENTITY_ACTOR_ACTOR + 1);
    // A low health is set first, so the 250 found later must have been filled in by
    // ApplyBlueprint.
    pxActor->SetHealth(10.0f);
    pxActor->ApplyBlueprint(Kelto_Blueprint_System::GetBlueprint(A::uBLUEPRINT_TYPE_ACTOR, BLUEPRINT));
    for (const Case& x : axCases)
    {
        if (x.uKey)
        {
            EXPECT_EQ(x.pfnGet(*pxActor), x.fSet) << x.szName;
        }
    }
    EXPECT_EQ(pxActor->GetRegenerationDelay(), 3.0f);
    EXPECT_EQ(pxActor->GetRegenerationRate(), 2.5f);
    // Health starts full at the blueprint's maximum.
    EXPECT_EQ(pxActor->GetHealth(), 250.0f);
    // The last health is filled along with the health, so the two agree right after the blueprint
    // is applied.
    EXPECT_EQ(pxActor->GetLastHealth(), 250.0f);
    EXPECT_TRUE(pxActor->IsAIIgnored());
    EXPECT_NE(pxActor->GetFlagsA() & A::FLAGA_BLUEPRINT_FLAG, 0u);
    EXPECT_EQ(pxActor->GetLoadout().GetBlueprintHash(), 0x77770001u);
    // The appearance is taken from the blueprint only when the actor has none.
    EXPECT_EQ(pxActor->GetAppearanceHash(), 0xC54190CBu);
}

TEST_F(TalmorServerActorTest, DeadActorWithABlockedSavedPositionIsRemovedOnItsNextUpdate)
{
    const Kelto_Vector_3 xFree(50.0f, 0.0f, 50.0f);
    const Kelto_Vector_3 xBlocked(-20.0f, 0.0f, 4.0f);
    Block(xBlocked);
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();

    // Each row gives the actor's state before activation and what must follow: bInvalid for a
    // flagged position and later removal, bTeleported for a move to the saved position. Both are
    // false when the actor is alive or carried, which leaves it where it was.
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xSaved;
        f32 fHealth;
        bool bCorpse;
        bool bSkipCheck;
        // 999 means not carried. The last row names actor 30101, which is never made, so a carrier
        // GUID alone is enough to spare the body.
        u32 uCarrier;
        bool bInvalid;
        bool bTeleported;
    };
    const Case axCases[] = {
        {"dead, blocked", xBlocked, 0.0f, false, false, 999, true, false},
        {"corpse with health, blocked", xBlocked, 30.0f, true, false, 999, true, false},
        {"dead, free", xFree, 0.0f, false, false, 999, false, true},
        {"dead, blocked, check skipped", xBlocked, 0.0f, false, true, 999, false, true},
        {"alive, blocked", xBlocked, 30.0f, false, false, 999, false, false},
        {"dead and carried, blocked", xBlocked, 0.0f, false, false, SERVERENTITY_ACTOR_ACTOR + 100, false, false},
    };
    u32 uGuid = SERVERENTITY_ACTOR_ACTOR;
    for (const Case& x : axCases)
    {
        // The GUID is raised before use, so the six rows use 30002 to 30007 and no row meets an
        // actor from an earlier one.
        Talmor_ServerEntity_Actor* pxActor = Make(++uGuid);
        pxActor->SetSavedTransform(x.xSaved, xOrientation);
        pxActor->SetHealth(x.fHealth);
        u32 uFlags = pxActor->GetFlagsA();
        if (x.bCorpse)
            uFlags |= Talmor_ServerEntity_Actor::FLAGA_CORPSE;
        if (x.bSkipCheck)
            uFlags |= Talmor_ServerEntity_Actor::FLAGA_SKIP_POSITION_CHECK;
        pxActor->SetFlagsA(uFlags);
        pxActor->SetCarrierGuid(x.uCarrier);
        // This answer depends only on the place and the skip flag, not on health or carrier. The
        // living actor at the blocked point therefore gets false here and is still left alone by
        // Activate.
        EXPECT_EQ(pxActor->CanPlaceAtSavedPosition(), x.xSaved.x == xFree.x || x.bSkipCheck) << x.szName;

        // Activation does the check: a dead, uncarried actor is either moved to its saved position
        // or given the invalid flag. It does not remove the actor itself.
        pxActor->Activate();
        EXPECT_EQ((pxActor->GetFlagsB() & Talmor_ServerEntity_Actor::FLAGB_POSITION_INVALID) != 0, x.bInvalid)
            << x.szName;
        // A new actor stands at x 0, so 0 means it was not moved. The saved points have x 50 and
        // -20, so a move cannot be mistaken for staying.
        EXPECT_EQ(pxActor->GetPosition().x, x.bTeleported ? x.xSaved.x : 0.0f) << x.szName;
        // The removal happens here: Update finds the flag set by Activate and marks the actor for
        // destruction.
        pxActor->Update();
        EXPECT_EQ(pxActor->IsMarkedForDestruction(), x.bInvalid) << x.szName;
    }
}

TEST_F(TalmorServerActorTest, ALethalHitThatMayFellASoldierFellsItOnTheGroundUnlessItsBrainRefuses)
{
    typedef Talmor_ServerEntity_Actor A;
    // Open ground round the origin (its face at y 0, turned up: the up axis is -y), the lying
    // posture's box, and a damage type that can incapacitate.
    std::vector<Kelto_Vector_3> axCorners = {{-10.0f, 0.0f, -10.0f}, {10.0f, 0.0f, -10.0f}, {10.0f, 0.0f, 10.0f},
                                             {-10.0f, 0.0f, 10.0f}};
    std::vector<Kelto_TestEnvironmentPolygon> axGround = {Kelto_TestQuad(0, 1, 2, 3)};
    // The ground is written to the environment's data form and loaded back, and the test stops if
    // that fails, since the fall to the ground needs something to lie on.
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axGround, axCorners)));
    // With up along -y, the y range of -0.4 to 0 is a box 0.4 high standing on the ground. It is
    // 0.6 wide in x and 1.8 long in z, from -1.0 to 0.8.
    AddBlueprint(Talmor_CollisionDescriptor::uBLUEPRINT_TYPE, Talmor_Actor_MoveTestsHandler::uDESCRIPTOR_PRONE,
                 {{Kelto_GetHashID("CollisionBoxXMin"), Float(-0.3f)}, {Kelto_GetHashID("CollisionBoxXMax"), Float(0.3f)},
                  {Kelto_GetHashID("CollisionBoxYMin"), Float(-0.4f)}, {Kelto_GetHashID("CollisionBoxYMax"), Float(0.0f)},
                  {Kelto_GetHashID("CollisionBoxZMin"), Float(-1.0f)}, {Kelto_GetHashID("CollisionBoxZMax"), Float(0.8f)}});
    const u32 uBullet = 0x51000002;
    AddBlueprint(Talmor_ServerEntity_PhysicalObject::uDAMAGE_TYPE_BLUEPRINT_TYPE, uBullet,
                 {{Talmor_ServerEntity_PhysicalObject::uCAN_INCAPACITATE, Bool(true)}});
    u32 uGuid = SERVERENTITY_ACTOR_ACTOR;
    for (const bool bRefuses : {false, true})
    {
        SCOPED_TRACE(bRefuses ? "the brain refuses" : "the brain allows");
        // Set anew in each pass, so both actors are hit at the same play time.
        Talmor_Game_Core::SetUnpausedPlayTimer(999.0f);
        Talmor_ServerEntity_Actor* pxActor = Make(++uGuid);
        // Loads the default values, among them an incapacitation chance of 100, which leaves the
        // brain's answer as the difference between the two passes.
        pxActor->ApplyBlueprint(nullptr);
        pxActor->SetActive(true);
        pxActor->SetDestructible(true);
        BrainDouble xBrain;
        xBrain.m_bIncapacitable = !bRefuses;
        pxActor->SetBrainView(&xBrain);
        const bool abFlags[6] = {false, false, false, false, false, false};
        // 500 damage against a health of 100 is lethal with room to spare. The damage type is the
        // one above that can incapacitate, and uGuid names this pass's actor as the victim.
        Talmor_EntityDamage_RequestVictim xHit(uBullet, nullptr, 999, 999, 0, 500.0f, 0.0f, 0, uGuid,
                                               Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f),
                                               Kelto_Vector_3(0.0f, 0.0f, -1.0f), 0.0f, nullptr, 0, -1, -1, -1, abFlags);
        // Apply must succeed in both passes; a refusal by the brain changes the outcome, not
        // whether the hit counts.
        ASSERT_TRUE(xHit.Apply());
        EXPECT_EQ(pxActor->IsIncapacitated(), !bRefuses);
        EXPECT_EQ(pxActor->GetStance(), bRefuses ? A::STANCE_STANDING : A::STANCE_INCAPACITATED);
        // A felled actor is kept at a health of 5 instead of dying, although the hit was far
        // larger than its health. When the brain refuses, the same hit takes it to 0 and it keeps
        // the standing stance.
        EXPECT_FLOAT_EQ(pxActor->GetHealth(), bRefuses ? 0.0f : 5.0f);
        // The brain is a local of this pass and the actor outlives it, so the pointer has to be
        // taken back before the scope ends.
        pxActor->SetBrainView(nullptr);
    }
    // The loaded ground and the collision descriptors are shared by the whole process and are not
    // named in the fixture's tear-down, so this test clears them itself.
    Kelto_Physics_Environment::Reset();
    Talmor_CollisionDescriptor::Clear();
}

TEST_F(TalmorServerActorTest, DeadActorAtLoadIsPutBackWithoutAHandlerOrDestroyedWhenBlocked)
{
    const Kelto_Vector_3 xBlocked(-20.0f, 0.0f, 4.0f);
    Block(xBlocked);
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();

    Talmor_ServerEntity_Actor* pxFree = Make(SERVERENTITY_ACTOR_ACTOR);
    pxFree->SetSavedTransform(Kelto_Vector_3(50.0f, 1.0f, 50.0f), xOrientation);
    pxFree->SetHealth(0.0f);
    // Loading handles a dead actor at once: it is placed at its saved position and its physics
    // handler is gone, unlike a new living actor, which has one.
    pxFree->PostLoadInitialise();
    EXPECT_EQ(pxFree->GetPhysicsObjectHandler(), nullptr);
    EXPECT_EQ(pxFree->GetPosition().z, 50.0f);
    EXPECT_FALSE(pxFree->IsMarkedForDestruction());
    // The movement direction follows the body's facing.
    EXPECT_EQ(pxFree->GetMovementDirection().z, 1.0f);

    Talmor_ServerEntity_Actor* pxBlocked = Make(SERVERENTITY_ACTOR_ACTOR + 1);
    pxBlocked->SetSavedTransform(xBlocked, xOrientation);
    // Health is left at 100 here. The corpse flag alone makes the actor count as dead, and loading
    // then brings its health down to 0 to match.
    pxBlocked->SetFlagsA(pxBlocked->GetFlagsA() | Talmor_ServerEntity_Actor::FLAGA_CORPSE);
    pxBlocked->PostLoadInitialise();
    EXPECT_EQ(pxBlocked->GetHealth(), 0.0f);
    // Here the mark is set during loading itself, with no Update needed, in contrast to the path
    // through Activate.
    EXPECT_TRUE(pxBlocked->IsMarkedForDestruction());

    // A body carried by a player is held; one carried by an AI dies and lies where its carrier is.
    Talmor_ServerEntity_Actor* pxPlayerCarrier = Make(SERVERENTITY_ACTOR_ACTOR + 2);
    // BecomePlayer alone makes this carrier a player; no player info is created. Whether the
    // carrier is a player decides between holding the body and dropping it.
    pxPlayerCarrier->BecomePlayer(PLAYER_INFO_1);
    Talmor_ServerEntity_Actor* pxHeld = Make(SERVERENTITY_ACTOR_ACTOR + 3);
    pxHeld->SetCarrierGuid(SERVERENTITY_ACTOR_ACTOR + 2);
    pxHeld->PostLoadInitialise();
    EXPECT_EQ(pxHeld->IsBodyHeld(), 1);
    EXPECT_EQ(pxHeld->GetCarrierGuid(), SERVERENTITY_ACTOR_ACTOR + 2);
    EXPECT_EQ(pxHeld->GetHealth(), 100.0f);

    Talmor_ServerEntity_Actor* pxAICarrier = Make(SERVERENTITY_ACTOR_ACTOR + 4);
    // The carrier is put away from the origin, where new actors stand, so the 60 found later can
    // only have come from the carrier.
    pxAICarrier->SetPosition(Kelto_Vector_3(60.0f, 0.0f, 60.0f));
    Talmor_ServerEntity_Actor* pxDropped = Make(SERVERENTITY_ACTOR_ACTOR + 5);
    pxDropped->SetDestructible(true);
    pxDropped->SetCarrierGuid(SERVERENTITY_ACTOR_ACTOR + 4);
    // An arbitrary GUID other than 999, so the check below shows that dropping the body clears
    // this one along with the carrier.
    pxDropped->SetSecondGuid(77);
    pxDropped->PostLoadInitialise();
    EXPECT_EQ(pxDropped->GetHealth(), 0.0f);
    EXPECT_EQ(pxDropped->GetCarrierGuid(), 999u);
    EXPECT_EQ(pxDropped->GetSecondGuid(), 999u);
    EXPECT_EQ(pxDropped->GetSavedPosition().x, 60.0f);
    EXPECT_EQ(pxDropped->GetPosition().x, 60.0f);
}

TEST_F(TalmorServerActorTest, DeactivateDeactivatesTheCurrentItemsAndRunsOneInventoryUpdate)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    std::vector<std::string> asCalls;
    // The group joins the inventory as it is made.
    new RecordingGroup(pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM, asCalls);
    // Activation reaches the group once and runs no update. The log is then cleared, so the next
    // comparison covers Deactivate alone.
    pxActor->Activate();
    EXPECT_EQ(asCalls, (std::vector<std::string>{"activate"}));
    asCalls.clear();
    pxActor->Deactivate();
    // Comparing the whole list fixes both order and count: the item is deactivated first, then one
    // update follows. A second update, or one before the deactivation, would fail.
    EXPECT_EQ(asCalls, (std::vector<std::string>{"deactivate", "update"}));
}

TEST_F(TalmorServerActorTest, InventoryMessagesReachTheInventoryAndThenTheClientEntities)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    ASSERT_EQ(pxActor->GetInventorySystem(), pxActor->GetInventory());
    EXPECT_EQ(pxActor->GetCurrentWeapon(), nullptr);
    std::vector<std::string> asCalls;
    new RecordingGroup(pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON, asCalls);
    // A weapon group without a current item still gives a null weapon, so callers must be ready
    // for null even when the group exists.
    EXPECT_EQ(pxActor->GetCurrentWeapon(), nullptr);
    // The client entity shares the server actor's GUID, which is how messages passed on by the
    // actor find it.
    ListeningClient* pxClient = new ListeningClient(SERVERENTITY_ACTOR_ACTOR);

    // Each of the six, in either delivery, keeps its delivery on the way on.
    const u32 uGroup = Talmor_Inventory_System::uGROUP_WEAPON;
    // Walks the IDs as one unbroken range, so it relies on the inventory message IDs staying next
    // to each other in this order.
    for (u16 usID = TALMOR_MSGID_INVENTORY_CHANGE_ITEM; usID <= TALMOR_MSGID_INVENTORY_REMOVE_ITEM; ++usID)
    {
        // Odd IDs go guaranteed and even ones not, so neighbouring messages differ and both
        // deliveries are covered in a single walk.
        const bool bGuaranteed = (usID & 1) != 0;
        // The payload is 4 bytes, one u32 holding the group's hash. The client must therefore hear
        // exactly one word, equal to that hash.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 4, KeltoEntityClass_PhysicalObject, &uGroup);
        pxMessage->SetToGuid(SERVERENTITY_ACTOR_ACTOR);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        pxMessage->SetGuaranteedDelivery(bGuaranteed);
        EXPECT_TRUE(pxActor->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        // Exactly one entry: the group heard the message once and was not called in another way. A
        // fatal check, because the next line reads the first element.
        ASSERT_EQ(asCalls.size(), 1u) << usID;
        EXPECT_EQ(asCalls[0], "message " + std::to_string(usID));
        asCalls.clear();
        ASSERT_EQ(pxClient->m_axSeen.size(), 1u) << usID;
        EXPECT_EQ(pxClient->m_axSeen[0].usID, usID);
        // The message came in from the server's GUID but goes out from the actor's own, so the
        // sender is rewritten on the way on while ID, payload and delivery stay.
        EXPECT_EQ(pxClient->m_axSeen[0].uFrom, SERVERENTITY_ACTOR_ACTOR);
        EXPECT_EQ(pxClient->m_axSeen[0].bGuaranteed, bGuaranteed);
        ASSERT_EQ(pxClient->m_axSeen[0].auWords.size(), 1u);
        EXPECT_EQ(pxClient->m_axSeen[0].auWords[0], uGroup);
        pxClient->m_axSeen.clear();
    }
    pxClient->PreDestructionShutdown();
    delete pxClient;
}

TEST_F(TalmorServerActorTest, ObjectsWithoutAnInventoryStillPassInventoryMessagesOn)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(SERVERENTITY_ACTOR_ACTOR + 1));
    ASSERT_NE(pxObject, nullptr);
    EXPECT_EQ(pxObject->GetInventorySystem(), nullptr);
    EXPECT_EQ(pxObject->GetCurrentWeapon(), nullptr);
    ListeningClient* pxClient = new ListeningClient(SERVERENTITY_ACTOR_ACTOR + 1);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, 0, KeltoEntityClass_PhysicalObject, nullptr);
    pxMessage->SetToGuid(SERVERENTITY_ACTOR_ACTOR + 1);
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    // True although there is no inventory to take the message: passing it on to the clients is
    // enough for it to count as handled.
    EXPECT_TRUE(pxObject->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    ASSERT_EQ(pxClient->m_axSeen.size(), 1u);
    EXPECT_EQ(pxClient->m_axSeen[0].usID, TALMOR_MSGID_INVENTORY_COLLECT_ITEM);
    pxClient->PreDestructionShutdown();
    delete pxClient;
    pxObject->PreDestructionShutdown();
    delete pxObject;
}

TEST_F(TalmorServerActorTest, RecordOfAnAIWithABrainCarriesItsVisionAndNoTransition)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    BrainDouble xBrain;
    xBrain.m_uTarget = 1234;
    xBrain.m_uFidget = 0xABCD;
    pxActor->SetBrainView(&xBrain);
    // A transition value of 2 and a command state flag are set although no player controls this
    // actor. The record must show neither: its transition stance reads 4 and the input flag stays
    // clear. On a player the transition value is sent.
    pxActor->SetFlagsB(pxActor->GetFlagsB() | Talmor_ServerEntity_Actor::FLAGB_COMMAND_STATE_12 |
                       (2u << Talmor_ServerEntity_Actor::FLAGB_TRANSITION_SHIFT));

    // No player at all: no timer is touched beyond the empty record's, nobody is known.
    Talmor_Msg_Actor_ClientUpdate xRecord;
    xRecord.SetFromObject(*pxActor);
    EXPECT_EQ(xRecord.m_uCurrentAlertState, 2u);
    EXPECT_EQ(xRecord.m_uCurrentAITarget, 1234u);
    EXPECT_EQ(xRecord.m_uForcedFidgetTemplateOverride, 0xABCDu);
    // The mask 7 << 17 is 0xE0000 and covers bits 17, 18 and 19.
    EXPECT_EQ(xRecord.m_uActorFlags & (7u << 17), 0u);
    EXPECT_EQ(xRecord.GetTransitionStance(), 4u);
    EXPECT_EQ(xRecord.m_uActorFlags & TALMOR_ACTORFLAG_PLAYER, 0u);
    EXPECT_NE(xRecord.m_uActorFlags & TALMOR_ACTORFLAG_VISIBLE, 0u);
    EXPECT_EQ(xRecord.m_uPlayerInfoGuid, 999u);
    EXPECT_EQ(xRecord.m_eGroundType, 1);

    // Two players the brain knows nothing about: both timers full, bits 17-19 clear.
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO_1);
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO_2);
    // The slot, not the GUID, decides which of the record's two timers belongs to a player: slot 0
    // goes with Player1 and slot 1 with Player2.
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO_1)->SetPlayerSlot(0);
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO_2)->SetPlayerSlot(1);
    Talmor_ServerEntity_Actor* pxPlayer1 = Make(SERVERENTITY_ACTOR_ACTOR + 1);
    Talmor_ServerEntity_Actor* pxPlayer2 = Make(SERVERENTITY_ACTOR_ACTOR + 2);
    // The players need actors of their own, since the brain is asked about actor GUIDs, such as
    // 30003 for the second player.
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO_1)->ChangePuppetGuid(pxPlayer1->GetGuid());
    Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO_2)->ChangePuppetGuid(pxPlayer2->GetGuid());
    xRecord.SetFromObject(*pxActor);
    EXPECT_EQ(xRecord.m_fVisionTimer_Player1, 1.0f);
    EXPECT_EQ(xRecord.m_fVisionTimer_Player2, 1.0f);
    EXPECT_EQ(xRecord.m_uActorFlags & (7u << 17), 0u);

    // Watching player 2 (slot 1): a record in state 1 reads as 0, one in state 2 as its timer.
    xBrain.m_iInterestingSlot = 1;
    xBrain.m_bHasVision = true;
    xBrain.m_iVisionState = 1;
    xBrain.m_uKnownActor = SERVERENTITY_ACTOR_ACTOR + 2;
    xBrain.m_iKnowledge = 2;
    xBrain.m_ucBehaviour = 0x10;
    xRecord.SetFromObject(*pxActor);
    // The brain has a vision record but is interested only in slot 1, so the first player's timer
    // stays full.
    EXPECT_EQ(xRecord.m_fVisionTimer_Player1, 1.0f);
    EXPECT_EQ(xRecord.m_fVisionTimer_Player2, 0.0f);
    // A knowledge value of 2 counts as aware. The value 3 used further down does not, so this is a
    // test for one state and not for a minimum.
    EXPECT_TRUE(xRecord.IsAwareOfPlayer(1));
    EXPECT_FALSE(xRecord.IsAwareOfPlayer(0));
    EXPECT_NE(xRecord.m_uActorFlags & TALMOR_ACTORFLAG_BEHAVIOUR, 0u);
    xBrain.m_iVisionState = 2;
    xBrain.m_fVisionTimer = 40.0f;
    xBrain.m_iKnowledge = 3;
    xRecord.SetFromObject(*pxActor);
    // The brain's timer runs on a scale to 100 and is sent as a fraction: 40 / 100 = 0.4. The
    // comparison allows for rounding, as 0.4 has no exact float form.
    EXPECT_FLOAT_EQ(xRecord.m_fVisionTimer_Player2, 0.4f);
    EXPECT_FALSE(xRecord.IsAwareOfPlayer(1));
    EXPECT_EQ(xRecord.m_uActorFlags & TALMOR_ACTORFLAG_INPUT, 0u);
}

TEST_F(TalmorServerActorTest, RecordOfAPlayerCarriesItsOwnStateAndNoAI)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    BrainDouble xBrain;
    // The double would answer alert state 2, so the 0 expected below shows that a player's record
    // does not take its AI fields from the brain even when one is attached.
    pxActor->SetBrainView(&xBrain);
    pxActor->BecomePlayer(PLAYER_INFO_1);
    typedef Talmor_ServerEntity_Actor A;
    // This replaces the whole B word, so the start flags are gone and the record's flags follow
    // from the ones listed here. FlagsA below is added to instead, which keeps the player flag.
    pxActor->SetFlagsB(A::FLAGB_VISIBLE | A::FLAGB_AIMING | A::FLAGB_COMMANDS_RECEIVED | A::FLAGB_COMMAND_STATE_12 |
                       A::FLAGB_ONE_SHOT | (1u << A::FLAGB_TRANSITION_SHIFT));
    pxActor->SetFlagsA(pxActor->GetFlagsA() | A::FLAGA_CORPSE_SEARCHED);
    // This direction has unit length, 0.36 + 0.64 = 1, as filling the record is expected to raise
    // no report here.
    pxActor->SetAimDirection(Kelto_Vector_3(0.0f, 0.6f, -0.8f));

    Talmor_Msg_Actor_ClientUpdate xRecord;
    Kelto_TestAssertCapture xCapture;
    xRecord.SetFromObject(*pxActor);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    EXPECT_EQ(xRecord.m_uCurrentAlertState, 0u);
    EXPECT_EQ(xRecord.m_uCurrentAITarget, 999u);
    EXPECT_EQ(xRecord.m_fVisionTimer_Player1, 1.0f);
    EXPECT_EQ(xRecord.m_fVisionTimer_Player2, 1.0f);
    EXPECT_EQ(xRecord.m_uPlayerInfoGuid, PLAYER_INFO_1);
    // Lists each bit the record must have. The last one, bit 22, carries the transition value of 1
    // set above.
    const u32 uExpected = TALMOR_ACTORFLAG_PLAYER | TALMOR_ACTORFLAG_SCOPED | TALMOR_ACTORFLAG_CLIENT_POSITION |
                          TALMOR_ACTORFLAG_VISIBLE | TALMOR_ACTORFLAG_ONE_SHOT | TALMOR_ACTORFLAG_INPUT |
                          TALMOR_ACTORFLAG_CORPSE_SEARCHED | TALMOR_ACTORFLAG_MOVE_Z_POSITIVE | (1u << 22);
    // The word is compared whole, so a flag that should not be sent fails the test just as a
    // missing one does.
    EXPECT_EQ(xRecord.m_uActorFlags, uExpected);
    EXPECT_EQ(xRecord.m_xAimDirection.z, -0.8f);
    EXPECT_EQ(xRecord.m_fIncapacitationEndTime, 0.0f);

    // A movement direction that is not unit length is reported and sent unchanged.
    pxActor->SetCommandedMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 0.99f));
    Kelto_TestAssertCapture xReport;
    xRecord.SetFromObject(*pxActor);
    EXPECT_TRUE(xReport.Has("Fill actor: Movement direction is not normalized, it should be"));
    EXPECT_EQ(xRecord.m_xMovementDirection.z, 0.99f);
}
} // namespace

namespace
{
TEST_F(TalmorServerActorTest, SpawningGivesThePlayerAnActorAtItsSlotsStartPosition)
{
    {
        // With no player info for this GUID, spawning reports the problem and returns instead of
        // crashing. Each failing call has a capture of its own, so the reports do not mix.
        Kelto_TestAssertCapture xCapture;
        Talmor_Server::SpawnPlayerActor(PLAYER_INFO_1);
        EXPECT_TRUE(xCapture.Has("Couldn't find player info in the server"));
    }
    Talmor_ServerEntity_PlayerInfo::CreateFromGuid(PLAYER_INFO_1);
    Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(PLAYER_INFO_1);
    // Slot 1 picks the second start position, x 8, which differs from the first one's x of 1.
    pxInfo->SetPlayerSlot(1);
    Talmor_Loadout xLoadout;
    xLoadout.uConfirmed = 1;
    xLoadout.SetItemCount(1);
    xLoadout.AppendItem(0x1234, 2);
    pxInfo->SetLoadout(xLoadout);
    {
        Kelto_TestAssertCapture xCapture;
        Talmor_Server::SpawnPlayerActor(PLAYER_INFO_1);
        EXPECT_TRUE(xCapture.Has("No environment! Can't spawn"));
        // The failed spawn leaves the player without a puppet, so a later call can still succeed
        // once there is an environment.
        EXPECT_EQ(pxInfo->GetPuppetGUID(), 999u);
    }

    Kelto_Env xEnv;
    Kelto_Env_StartPosition axStarts[2];
    axStarts[0].m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
    axStarts[1].m_xPosition = Kelto_Vector_3(8.0f, -1.0f, 3.0f);
    xEnv.SetStartPositions(2, axStarts);
    // The system is given the address of a local, so it has to be set back to null before the test
    // returns.
    Kelto_Env_System::SetCurrent(&xEnv);
    // Without this class the create message sent by the spawn could not build the client actor
    // that the test looks for below.
    Kelto_EntityClass_Registry::RegisterClientClass(Talmor_ClientEntity_Actor::CLASS_ID, "actor", nullptr,
                                                    &Talmor_ClientEntity_Actor::CreateFromCreateMessage, nullptr);
    Talmor_Server::SpawnPlayerActor(PLAYER_INFO_1);
    const u32 uActorGuid = pxInfo->GetPuppetGUID();
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActorGuid);
    ASSERT_NE(pxActor, nullptr);
    // GUIDs given out at run time start at 10,000,000, well above the fixed ones used in these
    // tests.
    EXPECT_GE(uActorGuid, 10000000u);
    EXPECT_TRUE(pxActor->IsPlayer());
    EXPECT_TRUE(pxActor->IsControlledByPlayerInfo());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), PLAYER_INFO_1);
    EXPECT_EQ(pxActor->GetPosition().x, 8.0f);
    EXPECT_EQ(pxActor->GetStance(), Talmor_ServerEntity_Actor::STANCE_STANDING);
    EXPECT_EQ(pxActor->GetLoadout().GetItemHash(0), 0x1234u);
    EXPECT_TRUE(pxActor->IsActive());
    // The spawn tells the client side: this server's own client actor comes from the create message.
    const Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(uActorGuid);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(pxClient->IsPlayer());
    EXPECT_EQ(pxClient->GetPlayerInfoGuid(), PLAYER_INFO_1);

    // While that actor lives the player keeps it.
    Talmor_Server::SpawnPlayerActor(PLAYER_INFO_1);
    EXPECT_EQ(pxInfo->GetPuppetGUID(), uActorGuid);
    // The unchanged puppet GUID is not enough, as an extra actor could have been made and left
    // unattached; one list entry rules that out.
    EXPECT_EQ(Talmor_ServerEntity_Actor::GetList().GetNumEntries(), 1u);

    // Once it is dead the player gets a new one at its start position, and the old one goes.
    Talmor_ClientEntity_Actor::FindByGUID(uActorGuid)->SetHealth(0.0f, Kelto_Timers::GetSyncedTime() + 1.0f);
    Talmor_Server::SpawnPlayerActor(PLAYER_INFO_1);
    const u32 uNewGuid = pxInfo->GetPuppetGUID();
    EXPECT_NE(uNewGuid, uActorGuid);
    Talmor_ServerEntity_Actor* pxNew = Talmor_ServerEntity_Actor::FindByGUID(uNewGuid);
    ASSERT_NE(pxNew, nullptr);
    EXPECT_EQ(pxNew->GetPlayerInfoGuid(), PLAYER_INFO_1);
    EXPECT_EQ(pxNew->GetPosition().x, 8.0f);
    EXPECT_EQ(Talmor_ServerEntity_Actor::FindByGUID(uActorGuid), nullptr) << "the old actor is on its way out";
    // The old pointer may still be read here because the actor is only marked, not yet deleted.
    EXPECT_TRUE(pxActor->IsMarkedForDestruction());
    // A second request before the new actor's client copy exists, or while it lives, makes no other.
    Talmor_Server::SpawnPlayerActor(PLAYER_INFO_1);
    EXPECT_EQ(pxInfo->GetPuppetGUID(), uNewGuid);
    Kelto_Env_System::SetCurrent(nullptr);
    Kelto_EntityClass_Registry::UnregisterAll();
}

// A player who confirms a loadout naming nothing starts with the level's default loadout, as its
// loading screen would have offered it (the level's own for its first or second player, else the
// game's fallback), or else with its kind's; a confirmation that names anything is kept as sent.
TEST_F(TalmorServerActorTest, AConfirmationThatNamesNothingGivesTheLevelsDefaultLoadout)
{
    typedef Talmor_ServerEntity_Actor A;
    typedef Talmor_Actor_PlayerLoadoutSelector S;
    const u32 uLEVEL_OWN = 0x51A70A01, uLEVEL_SECOND = 0x51A70A02, uKIND_OWN = 0x51A70A03, uRIFLE = 0x51A70A04;
    // Each row says which sources of a default exist, who asks and what the confirmation names.
    // The rows go down the order of preference: the level's loadout, then the fallback for that
    // slot, then the actor kind's own.
    struct Case
    {
        const char* szWhat;
        bool bLevelBlueprint, bFallbacks;
        u32 uSlot;
        u32 uRifleConfirmed;  // the confirmation's rifle slot (0: it names nothing)
        u32 uLoadout;         // the actor's loadout blueprint after the spawn
        bool bUsesRecord;
    };
    const Case axCases[] = {
        {"the level's, first player", true, true, 0, 0, uLEVEL_OWN, false},
        {"the level's, second player", true, true, 1, 0, uLEVEL_SECOND, false},
        {"the fallback without a level blueprint", false, true, 0, 0, S::FALLBACK_DEFAULT_PLAYER1, false},
        {"the second player's fallback", false, true, 1, 0, S::FALLBACK_DEFAULT_PLAYER2, false},
        {"the kind's without either", false, false, 0, 0, uKIND_OWN, false},
        {"a confirmed rifle is kept", true, true, 0, uRIFLE, 0, true},
    };
    // Set before the loop, because the level's blueprint is filed under the ID that GetLevelID
    // returns for the current level.
    Talmor_Settings::SetLevel("envs\\TestGrounds\\DefaultLoadoutLevel.pc");
    Kelto_Env xEnv;
    Kelto_Env_StartPosition axStarts[2];
    // Two start positions, one for each slot used in the rows. Their coordinates do not matter,
    // since no check here reads a position.
    xEnv.SetStartPositions(2, axStarts);
    Kelto_Env_System::SetCurrent(&xEnv);
    Kelto_EntityClass_Registry::RegisterClientClass(Talmor_ClientEntity_Actor::CLASS_ID, "actor", nullptr,
                                                    &Talmor_ClientEntity_Actor::CreateFromCreateMessage, nullptr);
    u32 uPlayer = PLAYER_INFO_1;
    for (const Case& x : axCases)
    {
        // Starts each row with no blueprints, so a loadout or level blueprint left by the row
        // before cannot be picked up, and the same types can be created again.
        Kelto_Blueprint_System::Shutdown();
        // Spawning finds the actor's kind through this chain: the StartPoint blueprint named base
        // gives the actor blueprint, and that one names uKIND_OWN as its loadout.
        AddBlueprint(Kelto_GetHashID("StartPoint"), Kelto_GetHashID("base"), {{Kelto_GetHashID("actor"), Hash(BLUEPRINT)}});
        AddBlueprint(A::uBLUEPRINT_TYPE_ACTOR, BLUEPRINT, {{A::uBP_LOADOUT, Hash(uKIND_OWN)}});
        // The loadouts: one type, so made together.
        Kelto_Blueprint_Type* pxLoadouts = Kelto_Blueprint_System::CreateType(S::LOADOUT_BLUEPRINT_TYPE, 5);
        for (const u32 uLoadout : {uLEVEL_OWN, uLEVEL_SECOND, uKIND_OWN, S::FALLBACK_DEFAULT_PLAYER1, S::FALLBACK_DEFAULT_PLAYER2})
            if (x.bFallbacks || (uLoadout != S::FALLBACK_DEFAULT_PLAYER1 && uLoadout != S::FALLBACK_DEFAULT_PLAYER2))
            {
                // The level's and the kind's loadouts exist in each row; the two fallbacks are
                // left out when the row says so, which forces the choice down to the kind's own.
                // The blueprints are empty because only their hashes are compared.
                Kelto_Blueprint* pxLoadout = KELTO_NEW Kelto_Blueprint;
                pxLoadout->SetHashes(uLoadout, 0);
                pxLoadouts->GetBlueprints().Insert(uLoadout, pxLoadout);
            }
        if (x.bLevelBlueprint)
            AddBlueprint(S::LEVEL_BLUEPRINT_TYPE, Talmor_Settings::GetLevelID(),
                         {{Kelto_GetHashID("loadout_player1"), Hash(uLEVEL_OWN)},
                          {Kelto_GetHashID("loadout_player2"), Hash(uLEVEL_SECOND)}});
        // A new player for each row, from 1002 to 1007. A player whose actor is alive would keep
        // it, and no new loadout would be chosen.
        ++uPlayer;
        Talmor_ServerEntity_PlayerInfo::CreateFromGuid(uPlayer);
        Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uPlayer);
        pxInfo->SetPlayerSlot(x.uSlot);
        // The test client's confirmation: every word 0, no items.
        Talmor_Loadout xConfirmed;
        xConfirmed.uConfirmed = 1;
        xConfirmed.auSelections[Talmor_Loadout::WORD_RIFLE] = x.uRifleConfirmed;
        pxInfo->SetLoadout(xConfirmed);
        Talmor_Server::SpawnPlayerActor(uPlayer);
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxInfo->GetPuppetGUID());
        ASSERT_NE(pxActor, nullptr) << x.szWhat;
        EXPECT_EQ(pxActor->GetLoadout().GetBlueprintHash(), x.uLoadout) << x.szWhat;
        // True only for the confirmed rifle: the loadout then rests on the record the player sent
        // and its blueprint hash is 0. A default works the other way round, with a hash and no
        // record.
        EXPECT_EQ(pxActor->GetLoadout().UsesRecord(), x.bUsesRecord) << x.szWhat;
        EXPECT_EQ(pxActor->GetLoadout().GetWeaponSlot(0), x.uRifleConfirmed) << x.szWhat;
    }
    Kelto_Env_System::SetCurrent(nullptr);
    Kelto_EntityClass_Registry::UnregisterAll();
    Talmor_Settings::SetLevel("");
}

// The location nodes' access, installed as the game installs it, ties a real actor to an anchor,
// finds its chest point, and the anchor forgets an actor that is destroyed.
TEST_F(TalmorServerActorTest, InstalledNodeAccessTiesRealActorsToAnAnchorPoint)
{
    const u32 ANCHOR = 40001;
    const u32 OTHER_ANCHOR = 40002;
    // Puts the access object behind Talmor_NodeActorAccess::Get, which the anchor needs to reach
    // real actors. It is global, so the test removes it again at the end.
    Talmor_ServerEntity_Actor::InstallNodeActorAccess();
    Talmor_NodeActorAccess* pxAccess = Talmor_NodeActorAccess::Get();
    ASSERT_NE(pxAccess, nullptr);
    Talmor_ServerEntity_Actor* pxActor = Make();
    ASSERT_NE(pxActor, nullptr);
    pxActor->SetPosition(Kelto_Vector_3(4.0f, 2.0f, -3.0f));

    EXPECT_TRUE(Talmor_NodeActorAccess::Exists(SERVERENTITY_ACTOR_ACTOR));
    EXPECT_FALSE(Talmor_NodeActorAccess::Exists(SERVERENTITY_ACTOR_ACTOR + 1));
    Kelto_Vector_3 xTarget;
    ASSERT_TRUE(pxAccess->GetTargetPoint(SERVERENTITY_ACTOR_ACTOR, xTarget));
    // Up is minus y: the chest is a metre above the feet.
    EXPECT_NEAR(xTarget.x, 4.0f, 1e-5f);
    EXPECT_NEAR(xTarget.y, 1.0f, 1e-5f);
    EXPECT_NEAR(xTarget.z, -3.0f, 1e-5f);
    // An unknown actor gives false, so a caller has to check the result before using the point.
    EXPECT_FALSE(pxAccess->GetTargetPoint(SERVERENTITY_ACTOR_ACTOR + 1, xTarget));

    Talmor_ServerNode_AnchorPoint* pxAnchor =
        static_cast<Talmor_ServerNode_AnchorPoint*>(Talmor_ServerNode_AnchorPoint::Create(ANCHOR));
    pxAnchor->AddActor(SERVERENTITY_ACTOR_ACTOR);
    // The actor's anchor GUID is checked only after activation; the anchor then writes its own
    // GUID, 40001, into each actor on its list.
    pxAnchor->Activate();
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), ANCHOR);
    // Another anchor cannot untie the actor from this one.
    pxAccess->ClearAnchorPointGuidIf(SERVERENTITY_ACTOR_ACTOR, OTHER_ANCHOR);
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), ANCHOR);
    pxAnchor->Deactivate();
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), 999u);

    pxAnchor->Activate();
    // Succeeds after the earlier Deactivate, which shows that deactivating unties the actor but
    // keeps it on the anchor's list. Removing it does both, and a GUID that is not on the list
    // gives false.
    EXPECT_TRUE(pxAnchor->RemoveActor(SERVERENTITY_ACTOR_ACTOR));
    EXPECT_EQ(pxActor->GetAnchorPointGuid(), 999u);
    EXPECT_EQ(pxAnchor->GetNumActors(), 0u);
    EXPECT_FALSE(pxAnchor->RemoveActor(SERVERENTITY_ACTOR_ACTOR + 1));

    pxAnchor->AddActor(SERVERENTITY_ACTOR_ACTOR);
    pxAnchor->Activate();
    // Deleting the actor must also take it off the anchor's list, so the anchor is not left with
    // the GUID of an actor that is gone.
    pxActor->PreDestructionShutdown();
    delete pxActor;
    EXPECT_EQ(pxAnchor->GetNumActors(), 0u);
    EXPECT_FALSE(Talmor_NodeActorAccess::Exists(SERVERENTITY_ACTOR_ACTOR));
    delete pxAnchor;
    Talmor_NodeActorAccess::Set(nullptr);
}

// The radial damage's own world lists the real actors, marked ones left out, and their aim points.
TEST_F(TalmorServerActorTest, DamageWorldListsTheLiveActorsAndTheirTargetPoints)
{
    // With no world set, Get returns the built-in one that looks at the real actor list, which is
    // the one under test here.
    Talmor_EntityDamage_World::Set(nullptr);
    Talmor_EntityDamage_World& rxWorld = Talmor_EntityDamage_World::Get();
    EXPECT_EQ(rxWorld.GetNumActors(), 0u);
    // An index past the end gives null, even with an empty list, so a loop over the actors may
    // rely on null as well as on the count.
    EXPECT_EQ(rxWorld.GetActor(0), nullptr);
    Talmor_ServerEntity_Actor* pxFirst = Make(SERVERENTITY_ACTOR_ACTOR);
    Talmor_ServerEntity_Actor* pxSecond = Make(SERVERENTITY_ACTOR_ACTOR + 1);
    Talmor_ServerEntity_Actor* pxGone = Make(SERVERENTITY_ACTOR_ACTOR + 2);
    ASSERT_TRUE(pxFirst && pxSecond && pxGone);
    // Marked but not deleted, so this actor is still in memory; the world must leave it out of the
    // count, the index and the lookups by GUID.
    pxGone->Destroy();
    pxSecond->SetPosition(Kelto_Vector_3(0.0f, 5.0f, 1.0f));

    ASSERT_EQ(rxWorld.GetNumActors(), 2u);
    std::vector<Talmor_ServerEntity_PhysicalObject*> apxListed = {rxWorld.GetActor(0), rxWorld.GetActor(1)};
    EXPECT_EQ(rxWorld.GetActor(2), nullptr);
    // Searched for instead of compared by index, so the test does not depend on the order in which
    // actors are listed.
    EXPECT_NE(std::find(apxListed.begin(), apxListed.end(), pxFirst), apxListed.end());
    EXPECT_NE(std::find(apxListed.begin(), apxListed.end(), pxSecond), apxListed.end());

    EXPECT_TRUE(rxWorld.IsActor(SERVERENTITY_ACTOR_ACTOR + 1));
    EXPECT_FALSE(rxWorld.IsActor(SERVERENTITY_ACTOR_ACTOR + 2));
    EXPECT_FALSE(rxWorld.IsActor(PLAYER_INFO_1));
    Kelto_Vector_3 xChest, xEyes;
    ASSERT_TRUE(rxWorld.GetTargetPoint(SERVERENTITY_ACTOR_ACTOR + 1, xChest));
    ASSERT_TRUE(rxWorld.GetSecondTargetPoint(SERVERENTITY_ACTOR_ACTOR + 1, xEyes));
    // Up is -y, so a point above the feet has a smaller y. From feet at y 5 the chest is at 5 - 1
    // = 4 and the second point at 5 - 1.2 = 3.8.
    EXPECT_NEAR(xChest.y, 4.0f, 1e-5f);
    EXPECT_NEAR(xEyes.y, 3.8f, 1e-5f);
    EXPECT_NEAR(xEyes.z, 1.0f, 1e-5f);
    EXPECT_FALSE(rxWorld.GetTargetPoint(SERVERENTITY_ACTOR_ACTOR + 2, xChest));
    EXPECT_FALSE(rxWorld.GetSecondTargetPoint(SERVERENTITY_ACTOR_ACTOR + 2, xEyes));
}
} // namespace
