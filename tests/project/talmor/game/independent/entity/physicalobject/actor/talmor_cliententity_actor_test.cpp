/*
 * Exercises the client-side actor from outside: how it is created, taken over by a player or the
 * AI, steered, hurt, killed, replaced and drawn from its skin. Most tests run on one fixture whose
 * Make builds an actor and lists it, so that TearDown destroys whatever a test has not destroyed
 * itself. Much of what they touch is shared by the whole process, such as the physics services,
 * the current player, the sound interface, the HUD statics and the settings. A local player's test
 * therefore runs in a set order: register the player, give him the GUID he controls, make the
 * actor with that GUID, and unregister the player before deleting him. Physics is watched through
 * two doubles, one that records the handlers the actor asks for and one that owns a real body and
 * counts how often it is set up again.
 */
#include <gtest/gtest.h>

#include <set>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_player_actorlinks.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_brainowner.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "support/kelto_test_controls.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ClientEntity_Actor Actor;

// The actor handlers as the actor sees them: each handler owns a real body.
class HandlerDoubleCliententityActor : public Talmor_ClientActor_PhysicsHandler
{
public:
    // The body is made here and freed by the destructor, so it lives exactly as long as the
    // handler. Whoever deletes the handler must do so while the physics system is still up.
    explicit HandlerDoubleCliententityActor(u32 uMode) : m_uMode(uMode), m_pxBody(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL)) {}
    ~HandlerDoubleCliententityActor() override { Kelto_Physics_Object::Destroy(m_pxBody); }
    // Records the mode and counts the call, but keeps the same body and ignores the proxy, kind
    // and polygon flags. A test can therefore tell a body set up again in place (the count rises,
    // the pointer stays) from a new handler (a new entry in the services' m_axMade).
    void SetupPhysics(u32 uMode, Kelto_CollisionObject*, s32, u16) override
    {
        m_uMode = uMode;
        ++m_uReinitialised;
    }
    Kelto_Physics_Object* GetPhysicsObject() override { return m_pxBody; }
    // Orientation is dropped, so a test that needs a turned body cannot read it back through this
    // double.
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    void EnableExternalControlPhysics(u32) override { m_bExternal = true; }

    u32 m_uMode;
    // Stays 0 after construction, because the constructor does not go through SetupPhysics: 0
    // means the handler is as it was made, 1 that it was set up again once.
    u32 m_uReinitialised = 0;
    bool m_bExternal = false;
    Kelto_Physics_Object* m_pxBody;
};

// Hands out handler doubles and keeps a log of what was asked for. It holds no pointer to the
// handlers it makes, so they belong to the actor that asked and may outlive this object.
class ServicesDoubleCliententityActor : public Talmor_ClientActor_PhysicsServices
{
public:
    // Logs the request before making the handler, so m_axMade.size() is the number of handlers
    // made. The proxy goes into the log and no further: the new body has no collision shape until
    // a test gives it one.
    Talmor_ClientActor_PhysicsHandler* CreateHandler(u32 uGuid, u32 uMode, Kelto_CollisionObject* pxProxy, s32 iKind,
                                                     u16 usPolygonFlags) override
    {
        m_axMade.push_back({uGuid, uMode, pxProxy, iKind, usPolygonFlags});
        return new HandlerDoubleCliententityActor(uMode);
    }
    // Null unless a test points m_pxProxy at a box. With null the actor has no default collision
    // object, which is the case the test without collision data relies on.
    Kelto_CollisionObject* GetDefaultCollisionProxy(u32) override { return m_pxProxy; }
    // Two different answers make the choice visible in the log: an entry whose iKind is 7 was
    // asked for with bPlayer true, one with 3 without. The polygon flags play no part.
    s32 GetProxyKind(u16, bool bPlayer) override { return bPlayer ? 7 : 3; }

    // The arguments of one CreateHandler call. The entry is filled by position in braces, so the
    // fields must keep the order of that list; swapping the two u32 fields would still compile and
    // quietly exchange GUID and mode.
    struct Made
    {
        u32 uGuid;
        u32 uMode;
        Kelto_CollisionObject* pxProxy;
        s32 iKind;
        u16 usPolygonFlags;
    };
    std::vector<Made> m_axMade;
    // Borrowed, not owned: tests point it at a box on their own stack.
    Kelto_CollisionObject* m_pxProxy = nullptr;
};

// Gives each test an empty world: base fixture, physics system, blueprints and player stats are
// reset on both sides of the test. The base class is set up first and torn down last, so the
// network outlives the actors that were made through it.
class ClientActorTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        Talmor_PlayerInfo_Stats::DestroyAll();
        // Keep the fall tables from reloading at every actor unless a test asks for it.
        Actor::ClearFallTypes();
    }
    // The order matters. Actors go first, because deleting one deletes its handler, and the
    // handler's destructor destroys a physics body; with DestroyAll or the physics shutdown before
    // that, it would destroy a body that is already gone.
    void TearDown() override
    {
        // The loop leaves the pointers in place and the list is emptied afterwards. An actor that
        // a test destroyed itself must already be out of the list, or it would be deleted a second
        // time here.
        for (Actor* pxActor : m_apxActors)
            Destroy(pxActor);
        m_apxActors.clear();
        // The services pointer is static and aims at a double on a test's stack, so it must not
        // carry over into the next test.
        Actor::SetPhysicsServices(nullptr);
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Actor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    // From a create message while the network runs, else as the entity system builds one.
    Actor* Make(u32 uGuid)
    {
        Actor* pxActor = nullptr;
        // A null message is what selects the other branch. Both branches end with an actor that
        // carries uGuid, so the tests need not care which one ran.
        if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, 0, Actor::CLASS_ID))
        {
            // The actor takes its GUID from the sender field. The target field names the client
            // entities as a whole, since no single receiver exists yet.
            pxMessage->SetFromGuid(uGuid);
            pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
            pxActor = dynamic_cast<Actor*>(Actor::CreateFromCreateMessage(pxMessage));
            // The message stays the caller's: creating the actor does not free it.
            Kelto_Network::FreeMessage(pxMessage);
        }
        else
        {
            // The constructor takes only the class ID, so the GUID has to be left with the entity
            // system beforehand. Calling these two lines the other way round would build the actor
            // without it.
            Kelto_Entity_System::SetPendingCreationGuid(uGuid);
            pxActor = new Actor(Actor::CLASS_ID);
        }
        m_apxActors.push_back(pxActor);
        return pxActor;
    }
    // The shutdown call runs while the object is still a complete actor, before any destructor has
    // begun. The fixture's list is not touched, so a listed actor must be passed through Release
    // first.
    void Destroy(Actor* pxActor)
    {
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
    // Takes the actor off the fixture's list without destroying it and returns the same pointer,
    // so the two calls nest as Destroy(Release(pxActor)). An actor that is not listed comes back
    // unchanged.
    Actor* Release(Actor* pxActor)
    {
        for (auto it = m_apxActors.begin(); it != m_apxActors.end(); ++it)
            if (*it == pxActor)
            {
                m_apxActors.erase(it);
                break;
            }
        return pxActor;
    }
    std::vector<Actor*> m_apxActors;
};

// Runs the four combinations of server and services. A new actor gets a handler in just one of
// them, when it is not on the server and services are installed; the state checked at the end of
// the loop is the same in all four.
TEST_F(ClientActorTest, TheNetworkServerGivesNewActorsNoPhysicsHandler)
{
    struct Case
    {
        bool bServer;
        bool bServices;
        bool bHandler;
    };
    const Case axCases[] = {{true, true, false}, {false, true, true}, {false, false, false}, {true, false, false}};
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "server " << xCase.bServer << ", services " << xCase.bServices);
        if (xCase.bServer)
        {
            ASSERT_TRUE(StartServer(true));
        }
        ServicesDoubleCliententityActor xServices;
        Actor::SetPhysicsServices(xCase.bServices ? &xServices : nullptr);
        // Set up after the server start and just before Make, so what it catches comes from
        // creating the actor.
        Kelto_TestAssertCapture xAsserts;
        Actor* pxActor = Make(20001);
        ASSERT_EQ(pxActor->GetGuid(), 20001u);
        EXPECT_FALSE(xAsserts.Has("Unhandled message")) << "the create message is the actor's";
        EXPECT_EQ(pxActor->GetPhysicsObjectHandler() != nullptr, xCase.bHandler);
        EXPECT_EQ(pxActor->GetPhysicsObject() != nullptr, xCase.bHandler);
        if (xCase.bHandler)
        {
            ASSERT_EQ(xServices.m_axMade.size(), 1u);
            EXPECT_EQ(xServices.m_axMade[0].uGuid, 20001u);
            EXPECT_EQ(xServices.m_axMade[0].uMode, Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL);
            // The double's own proxy is null in this test, yet the logged one is not. At creation
            // the actor therefore brings a box of its own and does not depend on
            // GetDefaultCollisionProxy, unlike MakeIntoPlayer later.
            EXPECT_NE(xServices.m_axMade[0].pxProxy, nullptr) << "the default collision box";
            EXPECT_EQ(xServices.m_axMade[0].usPolygonFlags, 0x104);
            Kelto_Physics_Object* pxBody = pxActor->GetPhysicsObject();
            EXPECT_EQ(pxBody->GetGravityScale(), 2.0f);
            EXPECT_EQ(pxBody->GetCollisionCategory(), 2u);
            // Every category but bit 3 (value 8). Becoming a player clears bit 4 as well, which
            // turns the mask into ~24u.
            EXPECT_EQ(pxBody->GetCollideWithMask(), ~8u);
            // 0.0125 is 1/80, so the body has a mass of 80.
            EXPECT_FLOAT_EQ(pxBody->GetInverseMass(false), 0.0125f);
            EXPECT_TRUE(pxBody->IsActorMoveObstacle());
            EXPECT_TRUE(pxBody->GetActorMoveTestsBodies());
        }
        // A new actor: standing, AI state unset, ground type 1, no local player's handlers.
        EXPECT_TRUE(pxActor->IsStanding());
        EXPECT_EQ(pxActor->GetGroundType(), 1u);
        EXPECT_FALSE(pxActor->IsPlayer());
        EXPECT_FALSE(pxActor->IsLocalPlayer());
        EXPECT_EQ(pxActor->GetPlayerInfoGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxActor->GetBlueprintTypeHash(), 0x0585A9F5u);
        EXPECT_EQ(pxActor->GetCamera(), nullptr);
        EXPECT_EQ(pxActor->GetHUDHandler(), nullptr);
        EXPECT_EQ(pxActor->GetInputHandler(), nullptr);
        EXPECT_TRUE(pxActor->IsInUpdateList());
        // The actor is destroyed inside the pass, because the next row makes another with the same
        // GUID 20001 and a second live one would be refused as a duplicate. The services pointer
        // is cleared before xServices goes out of scope.
        Destroy(Release(pxActor));
        Actor::SetPhysicsServices(nullptr);
        // Each row starts from a stopped network, so that a row with bServer false does not
        // inherit the server of the row before.
        Kelto_Network::Shutdown();
    }
}

// The local player's input handler is the actor's while he controls it, and the handler's own view of the game
// drives that actor and reads its state into the player commands.
TEST_F(ClientActorTest, TheLocalPlayersInputHandlerDrivesTheActorHeControls)
{
    ASSERT_TRUE(StartServer(true));
    Actor* pxActor = Make(20003);
    Talmor_Player* pxPlayer = new Talmor_Player();
    // The game core holds a plain pointer to the player, which is why the end of the test clears
    // it before the delete.
    Talmor_Game_Core::SetPlayer(pxPlayer);
    EXPECT_EQ(pxActor->GetInputHandler(), nullptr) << "the player controls another actor";
    // The link is the GUID: as soon as the player's actor GUID equals this actor's,
    // GetInputHandler returns his handler. Nothing here raises FLAG_LOCAL_PLAYER, so the flag is
    // not what decides.
    pxPlayer->SetActorGuid(20003);
    ASSERT_NE(pxPlayer->GetInputHandler(), nullptr);
    EXPECT_EQ(pxActor->GetInputHandler(), pxPlayer->GetInputHandler());

    Talmor_Actor_InputHandler_Services xServices;
    Talmor_Actor_InputHandler_Actor* pxView = xServices.FindActor(20003);
    ASSERT_NE(pxView, nullptr);
    // A GUID without an actor gives null, so callers must test the view before they use it.
    EXPECT_EQ(xServices.FindActor(20004), nullptr);
    EXPECT_EQ(pxView->GetGuid(), 20003u);
    // The view keeps no copy of the state: what is set through it is read back from the actor, and
    // the stance set below shows up in the commands in the same way.
    pxView->SetMoveSpeed(2);
    EXPECT_EQ(pxActor->GetMoveSpeed(), 2);
    pxView->SetStance(TALMOR_ACTORSTANCE_CROUCHING);
    EXPECT_TRUE(pxView->IsCrouching());
    Talmor_Message_PlayerCommands xCommands;
    pxView->FillPlayerCommands(xCommands);
    EXPECT_EQ(xCommands.m_uMoveSpeed, 2u);
    EXPECT_EQ(xCommands.m_bCrouching, pxActor->IsCrouching());
    Kelto_Vector_3 xPosition;
    EXPECT_TRUE(xServices.GetObjectPosition(20003, xPosition));
    EXPECT_EQ(xPosition.x, pxActor->GetPosition().x);
    // A missing object is told by the return value, so xPosition must not be used after a false.
    EXPECT_FALSE(xServices.GetObjectPosition(20004, xPosition));

    // Unregistered first, then deleted: an actor that looked up its handler between the two lines
    // in the other order would reach a freed player. The check that follows shows that the actor
    // holds no handler of its own.
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    EXPECT_EQ(pxActor->GetInputHandler(), nullptr);
    Kelto_Network::Shutdown();
}

// A stance change while the local player looks through a scope shows the scope overlay's stance icons again;
// one while he does not leaves them as they are.
TEST_F(ClientActorTest, AStanceChangeWhileScopedShowsTheScopesStanceIcons)
{
    // The overlay state is read through a console variable, so the console must be up before the
    // scope registers its variables. The end of the test undoes the same things in reverse.
    ASSERT_TRUE(StartServer(true));
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_HUD_Scope::ResetState();
    Talmor_HUD_Scope::RegisterConsoleVariables();
    // The local player's actor, made with the camera a scope needs.
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(20005);
    Actor* pxActor = Make(20005);
    // The flag comes before PostCreateInitialise, since the camera is set up for the local
    // player's actor during that call. Raised afterwards, it would come too late for the camera
    // the scope needs.
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    pxActor->PostCreateInitialise();
    ASSERT_NE(pxActor->GetCamera(), nullptr);
    ASSERT_NE(pxActor->GetInputHandler(), nullptr);

    // Crouching here has a second use: the change back to standing below is then a real change of
    // stance, and the aim is the one thing that differs between the two.
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayStanceIcons")) << "not scoped";
    pxPlayer->GetInputHandler()->SetAimingType(Talmor_Actor_InputHandler::AIM_SCOPE);
    ASSERT_TRUE(pxPlayer->GetInputHandler()->IsScoped());
    pxActor->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("TLM.HUD.Scope.DisplayStanceIcons"));

    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Talmor_HUD_Scope::ResetState();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
    Kelto_Network::Shutdown();
}

namespace
{
// The mixer presets the local player's actor keeps queued.
class ScopedMixSounds : public Talmor_ClientActor_Sounds
{
public:
    // Reports that nothing was started, and IsPlaying agrees, so the actor has no event to follow
    // and the presets are the only record this double keeps.
    s32 StartEvent(u32, u32) override { return -1; }
    bool IsPlaying(s32) override { return false; }
    void SetPosition(s32, const Kelto_Vector_3&) override {}
    void Stop(s32) override {}
    void Release(s32) override {}
    // A set, not a count: queueing the same hash twice leaves one entry and one unqueue removes
    // it. Tests can ask whether a preset is queued, not how often it was requested.
    void QueueMixerPreset(u32 uHash) override { m_xPresets.insert(uHash); }
    void UnqueueMixerPreset(u32 uHash) override { m_xPresets.erase(uHash); }
    std::set<u32> m_xPresets;
};
} // namespace

// The scoped mix plays while the local player looks through binoculars, or a scope with a weapon in
// hand, and goes when he looks up again.
TEST_F(ClientActorTest, TheScopedMixFollowsTheLocalPlayersAim)
{
    const u32 uSCOPED_PRESET = 1707730503;
    ASSERT_TRUE(StartServer(true));
    ScopedMixSounds xSounds;
    // Static, and aimed at a local: it is cleared at the end, before xSounds goes out of scope.
    Actor::SetSounds(&xSounds);
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(20007);
    Actor* pxActor = Make(20007);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    pxActor->SetHealth(100.0f, 0.0f);
    pxActor->PostCreateInitialise(); // the camera an aim needs
    Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler();
    ASSERT_NE(pxInput, nullptr);
    struct Case
    {
        const char* szName;
        u32 uAim;
        bool bQueued;
    };
    // The rows share one actor and build on each other. "No aim" and "the sights" each follow a
    // binoculars row, so they prove that a queued preset is taken off; the scope row starts with
    // nothing queued and proves that none is added.
    const Case axCases[] = {
        {"binoculars", Talmor_Actor_InputHandler::AIM_BINOCULARS, true},
        {"no aim", Talmor_Actor_InputHandler::AIM_NONE, false},
        {"a scope with no weapon in hand", Talmor_Actor_InputHandler::AIM_SCOPE, false},
        {"binoculars again", Talmor_Actor_InputHandler::AIM_BINOCULARS, true},
        {"the sights", Talmor_Actor_InputHandler::AIM_SIGHTS, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxInput->SetAimingType(x.uAim);
        pxActor->UpdateSoundMixes();
        // Looks for this one preset, so others that the actor may queue do not disturb the result.
        EXPECT_EQ(xSounds.m_xPresets.count(uSCOPED_PRESET), x.bQueued ? 1u : 0u);
    }
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Actor::SetSounds(nullptr);
    Kelto_Network::Shutdown();
}

// The actor is a game client physical object: listed as one, and a damage report lowers its health through
// the game's damage road.
TEST_F(ClientActorTest, TheActorTakesDamageReportsAsAGamePhysicalObject)
{
    ASSERT_TRUE(StartServer(false, 1));
    Actor* pxActor = Make(30501);
    ASSERT_NE(pxActor, nullptr);
    // Looked up through the game's physical object class rather than the actor class, so the check
    // covers the list that the damage code can see.
    EXPECT_EQ(Talmor_ClientEntity_PhysicalObject::FindByGUID(30501, true),
              static_cast<Talmor_ClientEntity_PhysicalObject*>(pxActor));
    pxActor->SetHealth(10.0f, 0.0f);

    Talmor_EntityDamage_ApplyToEntity xRecord{};
    xRecord.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xRecord.m_uAttackerGuid = 30599;
    xRecord.m_uVictimGuid = 30501;
    // This is the health left after the hit, not the amount lost. The actor starts at 10 and is
    // expected to end at 4; a loss of 4 would have left 6.
    xRecord.m_fHealth = 4.0f;
    xRecord.m_iReactionPart = -1;
    xRecord.m_iContainerPartId = -1;
    Talmor_EntityDamage_Message_ApplyToEntity xWriter;
    xWriter.WriteRecord(xRecord);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(),
                                                              Actor::CLASS_ID, xWriter.GetData());
    ASSERT_NE(pxMessage, nullptr);
    // The receiver must be the victim, because the message is handed straight to that actor's
    // HandleMessage.
    pxMessage->SetToGuid(30501);
    pxMessage->SetFromGuid(30501);
    EXPECT_TRUE(pxActor->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_NEAR(pxActor->GetHealth(), 4.0f, 0.01f);
}

// The first actor with a GUID keeps the list entry. The second one is still built and returned,
// but lookups do not find it, so it is the caller's to destroy.
TEST_F(ClientActorTest, ADuplicateGuidIsReportedAndKeptOnce)
{
    Kelto_TestAssertCapture xAsserts;
    Actor* pxFirst = Make(20002);
    EXPECT_FALSE(xAsserts.Has("already exists")) << xAsserts.Text();
    Actor* pxSecond = Make(20002);
    EXPECT_TRUE(xAsserts.Has("Object (GUID 20002) already exists in hashed list"));
    EXPECT_EQ(Actor::FindByGUID(20002), pxFirst);
    // One entry for two live actors: the refused copy is not in the list under any other key
    // either.
    EXPECT_EQ(Actor::GetList().GetNumEntries(), 1u);
    // The unregistered GUID is not a key, so looking it up finds nothing even while actors are
    // listed.
    EXPECT_EQ(Actor::FindByGUID(KELTO_GUID_UNREGISTERED), nullptr);

    // Destroying the refused copy leaves the listed one where it is.
    Destroy(Release(pxSecond));
    EXPECT_EQ(Actor::FindByGUID(20002), pxFirst);
    // Cleared so that the final count covers only what happens when the listed actor is destroyed,
    // not the duplicate report above.
    xAsserts.Clear();
    Destroy(Release(pxFirst));
    EXPECT_EQ(Actor::FindByGUID(20002), nullptr);
    EXPECT_EQ(Actor::GetList().GetNumEntries(), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u) << "an actor outside the ragdoll list leaves silently: " << xAsserts.Text();
}

// Loads a small blueprint tree, reads each table entry back by type, then empties the blueprints
// and shows that creating an actor tries the load again.
TEST_F(ClientActorTest, FallTablesComeFromTheFallBlueprints)
{
    const u32 uPlayer = Actor::uBLUEPRINT_TYPE_PLAYER;
    const u32 uParent = Actor::uFALL_BLUEPRINT_PARENT;
    // Builds one fall blueprint under the common parent. The three float parameters get their
    // hashes by index below, so their order in the braces is tied to those lines: damage, height,
    // third value. A negative iType leaves the type parameter out altogether, which makes an
    // untyped blueprint instead of one with a wild index.
    auto Fall = [&](u32 uHash, s32 iType, f32 fDamage, f32 fHeight, f32 fThird, u32 uShake) {
        std::vector<TestParam> ax = {TestParam::Float("", fDamage), TestParam::Float("", fHeight),
                                     TestParam::Float("", fThird), TestParam{0x4FF2C142u, 0, 3, uShake, ""}};
        ax[0].uHash = 0x946F60B3u;
        ax[1].uHash = 0xB893D8A7u;
        ax[2].uHash = 0x9C0717B4u;
        if (iType >= 0)
            ax.push_back(TestParam{0x7E73E57Eu, 0, 0, static_cast<u32>(iType), ""});
        return TestBlueprint{uHash, uHash, uParent, ax};
    };
    // The parent carries one value of its own, 0.7, which is read back further down under index 5,
    // one past the last fall type.
    TestBlueprint xParent{uParent, uParent, 0, {TestParam::Float("", 0.7f)}};
    xParent.axParams[0].uHash = 0xEE5AC79Eu;
    // Types 0, 1, 2 and 4; the fifth child has no type (UNDEFINED); a grandchild does not count.
    const std::vector<TestBlueprint> axFive = {xParent,
                                               Fall(0x101, 0, 10.0f, 2.0f, 0.1f, 0xA0),
                                               Fall(0x102, 1, 20.0f, 4.0f, 0.2f, 0xA1),
                                               Fall(0x103, 2, 30.0f, 6.0f, 0.3f, 0xA2),
                                               Fall(0x104, 4, 50.0f, 10.0f, 0.5f, 0xA4),
                                               Fall(0x105, -1, 99.0f, 99.0f, 0.9f, 0xFF),
                                               TestBlueprint{0x106, 0x106, 0x101, {}}};
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{uPlayer, axFive}}), false), 0u);
    {
        Kelto_TestAssertCapture xAsserts;
        Actor::LoadFallTypes();
        // The parent has five direct children, which matches the number of types, so no mismatch
        // is reported although one child has no type. Had the grandchild 0x106 been counted there
        // would be six.
        EXPECT_FALSE(xAsserts.Has("Number of fall type in blueprints different")) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has("Fall blueprint has 5 = UNDEFINED as fall type")) << xAsserts.Text();
    }
    struct Expected
    {
        f32 fDamage, fHeight, fThird;
        u32 uShake;
    };
    // Indexed by fall type. Type 3 has no blueprint and stays at zero, and the 99s of the untyped
    // child must not turn up in any row. Type 4 comes from the fourth child, so the index is the
    // type parameter and not the position among the children.
    const Expected axExpected[] = {{10, 2, 0.1f, 0xA0}, {20, 4, 0.2f, 0xA1}, {30, 6, 0.3f, 0xA2}, {0, 0, 0, 0},
                                   {50, 10, 0.5f, 0xA4}};
    for (u32 u = 0; u < TALMOR_NUM_FALL_TYPES; ++u)
    {
        EXPECT_FLOAT_EQ(Actor::GetFallDamagePercentage(u), axExpected[u].fDamage) << u;
        EXPECT_FLOAT_EQ(Actor::GetFallHeightThreshold(u), axExpected[u].fHeight) << u;
        EXPECT_FLOAT_EQ(Actor::GetFallThirdValue(u), axExpected[u].fThird) << u;
        EXPECT_EQ(Actor::GetFallCameraShakeHash(u), axExpected[u].uShake) << u;
    }
    // Index 5 is not a fall type: it yields the parent's value. After a load without blueprints
    // the same index gives 0.
    EXPECT_FLOAT_EQ(Actor::GetFallThirdValue(5), 0.7f);

    // Without fall blueprints the count is reported and every entry stays empty; a new actor
    // reloads the tables while the first damage percentage is 0.
    Kelto_Blueprint_System::Reset();
    Actor::ClearFallTypes();
    {
        Kelto_TestAssertCapture xAsserts;
        Make(20003);
        EXPECT_TRUE(xAsserts.Has("Number of fall type in blueprints different from number defined in code enum"));
        // Cleared between the two actors, so the second check can pass only if the second creation
        // reports again. The first failed load leaves the tables empty, hence the repeat.
        xAsserts.Clear();
        Make(20004);
        EXPECT_TRUE(xAsserts.Has("Number of fall type in blueprints different from number defined in code enum"));
    }
    EXPECT_EQ(Actor::GetFallDamagePercentage(0), 0.0f);
    EXPECT_EQ(Actor::GetFallThirdValue(5), 0.0f);
}

// Covers four lookups: location to body part, location to region, region back to one location, and
// location to effect and sound hashes through a blueprint.
TEST_F(ClientActorTest, HitLocationTables)
{
    const u32 uTorso = Kelto_GetHashID("Torso"), uArms = Kelto_GetHashID("Arms");
    const u32 uHead = Kelto_GetHashID("Head"), uLegs = Kelto_GetHashID("Legs");
    struct Case
    {
        u32 uLocation;
        u32 uBodyPart;
        u32 uRegion;
    };
    // Body part and region are separate mappings: location 33 belongs to the legs, yet shares
    // region 12 with the torso locations 0 and 35. Locations past the table, such as 78 and 200,
    // give body part 0 and region 13.
    const Case axCases[] = {
        {0, uTorso, 12},  {1, uTorso, 11},  {3, uTorso, 9},   {5, uTorso, 6},   {6, uArms, 6},   {7, uArms, 7},
        {9, uHead, 8},    {11, uTorso, 4},  {12, uArms, 4},   {13, uArms, 5},   {15, uLegs, 2},  {17, uLegs, 3},
        {18, uLegs, 0},   {20, uLegs, 1},   {21, uArms, 7},   {22, uArms, 5},   {25, uArms, 6},  {26, uHead, 8},
        {29, uArms, 4},   {30, uTorso, 9},  {32, uTorso, 11}, {33, uLegs, 12},  {35, uTorso, 12}, {40, uArms, 7},
        {51, uArms, 5},   {61, uArms, 7},   {62, uLegs, 3},   {63, uLegs, 1},   {64, uHead, 8},  {77, uHead, 8},
        {78, 0, 13},      {200, 0, 13},
    };
    for (const Case& x : axCases)
    {
        EXPECT_EQ(Actor::GetBodyPartNameHash(x.uLocation), x.uBodyPart) << x.uLocation;
        EXPECT_EQ(Actor::GetHitRegion(x.uLocation), x.uRegion) << x.uLocation;
    }
    // Indexed by region, with -1 where a region has no representative location. That does not mean
    // the region is empty: region 11 holds locations 1 and 32 and still has -1 here, so callers
    // have to handle -1 for regions that can be hit.
    const s32 aiRegionLocations[] = {18, 20, 15, 17, 12, 13, 6, 7, 10, 4, -1, -1, 2, -1, -1};
    for (u32 u = 0; u < 15; ++u)
    {
        EXPECT_EQ(Actor::GetRegionHitLocation(u), aiRegionLocations[u]) << u;
        // Every representative location lies in its region.
        if (aiRegionLocations[u] >= 0)
        {
            // The way back is checked in this direction only, as several locations share a region:
            // region 4 gives location 12, while location 29 also lies in region 4 and is not what
            // comes back.
            EXPECT_EQ(Actor::GetHitRegion(static_cast<u32>(aiRegionLocations[u])), u);
        }
    }
    // A region number beyond the table is answered with -1 and is not used as an index.
    EXPECT_EQ(Actor::GetRegionHitLocation(1000), -1);

    // The effect and sound hashes from the hit-location blueprint.
    Actor* pxActor = Make(20005);
    EXPECT_EQ(pxActor->GetHitLocationEffectHash(8), 0u) << "no blueprint";
    const TestBlueprint xHits{0xD163BBC0u,
                              0xD163BBC0u,
                              0,
                              {TestParam{0x53C86ABAu, 0, 3, 0xE1, ""}, TestParam{0x5C760B34u, 0, 3, 0xE2, ""},
                               TestParam{0x27857ECEu, 0, 3, 0x51, ""}, TestParam{0x2AE8D68Eu, 0, 3, 0x52, ""},
                               TestParam{0x2A80FCC2u, 0, 3, 0x53, ""}}};
    // Loaded after the actor exists and after a query has already returned 0. The queries below
    // still find the hashes, so neither the creation nor that first answer fixes the result.
    ASSERT_EQ(LoadTestBody(WriteTestBody(3, false, {TestType{0xF6388455u, {xHits}}}), false), 0u);
    struct HashCase
    {
        u32 uLocation;
        u32 uEffect;
        u32 uSound;
    };
    // This grouping follows neither the body part nor the region: locations 0 and 35 are both
    // torso and both in region 12, but 0 gives 0xE2 with 0x53 and 35 gives 0xE1 with 0x52. Do not
    // derive one mapping from the other.
    const HashCase axHashes[] = {{8, 0xE1, 0x52},  {14, 0xE1, 0x52}, {35, 0xE1, 0x52}, {50, 0xE2, 0x53},
                                 {51, 0xE1, 0x52}, {6, 0xE2, 0x51},  {28, 0xE2, 0x51}, {0, 0xE2, 0x53},
                                 {61, 0xE2, 0x53}};
    // Asked through the game physical object's interface, as systems that hold any object ask.
    Talmor_ClientEntity_PhysicalObject& rxObject = *pxActor;
    for (const HashCase& x : axHashes)
    {
        EXPECT_EQ(rxObject.GetHitLocationEffectHash(static_cast<s32>(x.uLocation)), x.uEffect) << x.uLocation;
        EXPECT_EQ(rxObject.GetHitLocationSoundHash(static_cast<s32>(x.uLocation)), x.uSound) << x.uLocation;
    }
}

// Follows one server-side actor through three calls of MakeIntoPlayer: the first makes a handler
// and an interpolator, the second with the same player is a no-op, and the third with another
// player reuses the body.
TEST_F(ClientActorTest, MakeIntoPlayerOnTheServerTakesTheRemotePath)
{
    ASSERT_TRUE(StartServer(true));
    ServicesDoubleCliententityActor xServices;
    Kelto_CollisionObject_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    xServices.m_pxProxy = &xProxy;
    Actor::SetPhysicsServices(&xServices);
    Actor* pxActor = Make(20006);
    // No handler yet although services are installed, because a new actor on the server gets none.
    // The one found after MakeIntoPlayer was therefore made by that call.
    ASSERT_EQ(pxActor->GetPhysicsObjectHandler(), nullptr);

    Kelto_TestAssertCapture xAsserts;
    pxActor->MakeIntoPlayer(1001);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_TRUE(pxActor->IsPlayer());
    EXPECT_FALSE(pxActor->IsAI());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), 1001u);
    EXPECT_EQ(pxActor->GetLastPlayerInfoGuid(), 1001u);
    // 0x104 from creation plus 0x800 gives 0x904. The extra bit is added as part of the physics
    // setup, so an actor whose setup fails keeps 0x104.
    EXPECT_EQ(pxActor->GetPolygonFlagsToIgnore(), 0x904);
    ASSERT_EQ(xServices.m_axMade.size(), 1u);
    EXPECT_EQ(xServices.m_axMade[0].uMode, Talmor_ClientActor_PhysicsHandler::MODE_EXTERNAL_CONTROL);
    EXPECT_EQ(xServices.m_axMade[0].pxProxy, &xProxy);
    // 7 is the double's answer for bPlayer true, so the actor was already treated as a player when
    // the proxy kind was asked for.
    EXPECT_EQ(xServices.m_axMade[0].iKind, 7);
    Kelto_Physics_Object* pxBody = pxActor->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    // 24 is 16 + 8, so bits 3 and 4 are off; a freshly created actor has only bit 3 off.
    EXPECT_EQ(pxBody->GetCollideWithMask(), ~24u);
    EXPECT_EQ(pxBody->GetCollisionCategory(), 2u);
    EXPECT_EQ(pxBody->GetGravityScale(), 2.0f);
    Kelto_PosAndOriInterpolator* pxInterpolator = pxActor->GetInterpolator();
    ASSERT_NE(pxInterpolator, nullptr);
    EXPECT_EQ(pxInterpolator->GetNumEntries(), 3u);
    // The interpolator carries the actor's GUID, not the GUID of the player who took the actor
    // over.
    EXPECT_EQ(pxInterpolator->GetOwnerGuid(), 20006u);

    // The same player again changes nothing.
    pxActor->SetActorFlag(Actor::FLAG_AI, false);
    pxActor->MakeIntoPlayer(1001);
    EXPECT_EQ(xServices.m_axMade.size(), 1u);
    EXPECT_EQ(pxActor->GetInterpolator(), pxInterpolator);
    EXPECT_EQ(pxActor->GetPhysicsObject(), pxBody);
    EXPECT_EQ(pxActor->GetPolygonFlagsToIgnore(), 0x904);
    // The cast holds because the handler came from this test's services, which hand out nothing
    // but this double. A count of 0 shows that the repeated call did not reach SetupPhysics.
    EXPECT_EQ(static_cast<HandlerDoubleCliententityActor*>(pxActor->GetPhysicsObjectHandler())->m_uReinitialised, 0u);

    // Another player re-initialises the existing body in place.
    pxActor->MakeIntoPlayer(1002);
    EXPECT_EQ(xServices.m_axMade.size(), 1u);
    // The log still has one entry while the set-up count has gone to 1: the change of player goes
    // through SetupPhysics on the handler at hand, so pointers to the body stay valid across it.
    EXPECT_EQ(static_cast<HandlerDoubleCliententityActor*>(pxActor->GetPhysicsObjectHandler())->m_uReinitialised, 1u);
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), 1002u);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

// Every client actor owns move tests, a remote player's (all a dedicated server ever has) and an AI's as well as
// the local player's, and asks them through its handlers and frame services; only the local player's reads an
// input handler.
TEST_F(ClientActorTest, TheLocalPlayersActorAsksItsMoveTestsThroughItsOwnServices)
{
    ASSERT_TRUE(StartServer(false));
    ServicesDoubleCliententityActor xServices;
    Kelto_CollisionObject_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    xServices.m_pxProxy = &xProxy;
    Actor::SetPhysicsServices(&xServices);
    // Both actors are taken over before any player is registered with the game core, so neither
    // GUID can match a local player's and both follow the path without input.
    Actor* pxRemote = Make(20030);
    pxRemote->MakeIntoPlayer(1002);
    Actor* pxSoldier = Make(20032);
    pxSoldier->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    for (Actor* pxOther : {pxRemote, pxSoldier})
    {
        Talmor_Actor_MoveTestsHandler* pxOwn = pxOther->GetMoveTestsHandler();
        ASSERT_NE(pxOwn, nullptr);
        ASSERT_NE(pxOther->GetHandlers(), nullptr);
        ASSERT_NE(pxOther->GetFrameServices(), nullptr);
        // The handlers and the frame services must give out the same object the actor holds. With
        // separate ones, a stance requested through one would not be seen by the other.
        EXPECT_EQ(pxOther->GetHandlers()->GetMoveTestsHandler(), pxOwn);
        EXPECT_EQ(pxOther->GetFrameServices()->GetMoveTestsHandler(), pxOwn);
        // Accepts either no player side at all or one without an input handler; code that uses the
        // player side has to allow for both.
        EXPECT_FALSE(pxOwn->GetPlayerSide() && pxOwn->GetPlayerSide()->HasInputHandler());
    }

    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    // The GUID is set before the actor is made and before MakeIntoPlayer, which is what turns it
    // into the local player's actor. In the other order it would be handled as a remote one.
    pxPlayer->SetActorGuid(20031);
    Actor* pxLocal = Make(20031);
    pxLocal->MakeIntoPlayer(1001);
    Talmor_Actor_MoveTestsHandler* pxTests = pxLocal->GetMoveTestsHandler();
    ASSERT_NE(pxTests, nullptr);
    ASSERT_NE(pxLocal->GetHandlers(), nullptr);
    ASSERT_NE(pxLocal->GetFrameServices(), nullptr);
    EXPECT_EQ(pxLocal->GetHandlers()->GetMoveTestsHandler(), pxTests);
    EXPECT_EQ(pxLocal->GetFrameServices()->GetMoveTestsHandler(), pxTests);
    EXPECT_TRUE(pxLocal->GetHandlers()->HasMoveTests());
    EXPECT_TRUE(pxLocal->GetFrameServices()->HasMoveTests());
    // The handler's own player side reads the local player's input handler.
    ASSERT_NE(pxTests->GetPlayerSide(), nullptr);
    EXPECT_TRUE(pxTests->GetPlayerSide()->HasInputHandler());
    EXPECT_FALSE(pxTests->GetPlayerSide()->IsControlHeld(37));
    // The stance change goes through the handler: standing to crouching makes its crouch move pending.
    EXPECT_TRUE(pxLocal->GetHandlers()->RequestStanceTransition(TALMOR_ACTORSTANCE_STANDING,
                                                                TALMOR_ACTORSTANCE_CROUCHING));
    EXPECT_EQ(pxLocal->GetHandlers()->GetPendingMoveKind(), 10u);
    // The frame runs the tests: refreshed from the actor, and no start mark left behind by a scan with nothing.
    pxLocal->GetFrameServices()->UpdateMoveTests();
    EXPECT_EQ(pxTests->GetPosition().x, pxLocal->GetPosition().x);
    EXPECT_FALSE(pxLocal->GetFrameServices()->IsMoveTestRequestPending());

    // Destroyed with the actor (the sanitiser build sees a leak or a stale binding).
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    // Clearing the pointer does not touch the handlers already given out. They hold no reference
    // to the services, so TearDown can still delete them with their actors after xServices is
    // gone.
    Actor::SetPhysicsServices(nullptr);
}

// Only the local player's actor makes the HUD and the heart rate, once each; an actor taken over by a remote
// player (all a dedicated server ever has) makes neither. The HUD goes when the actor becomes an AI, and both go
// with the actor (the sanitiser build sees a leak or a stale instance). The player's early update clears the
// HUD's hit flag, and his wave and round messages reach the HUD.
TEST_F(ClientActorTest, TheLocalPlayersActorAloneMakesTheHUDAndTheHeartRate)
{
    ASSERT_TRUE(StartServer(false));
    ServicesDoubleCliententityActor xServices;
    Kelto_CollisionObject_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    xServices.m_pxProxy = &xProxy;
    Actor::SetPhysicsServices(&xServices);
    // The HUD instance, its flags and the listener's ignore GUID are process-wide. They are put
    // into a known state first, so the null and zero checks on the remote actor cannot be decided
    // by an earlier test.
    Talmor_Actor_HUDHandler::ResetStatics();
    Kelto_Audio_System::SetListenerIgnoreGUID(0, 0);
    Actor* pxRemote = Make(20040);
    pxRemote->MakeIntoPlayer(1002);
    EXPECT_EQ(pxRemote->GetHUDHandler(), nullptr);
    // Checked on an actor that really is a player's, so being a player is not enough to get a HUD
    // or a heart rate: he must also be the one on this machine.
    EXPECT_EQ(pxRemote->GetHeartRate(), nullptr);
    EXPECT_EQ(Talmor_Actor_HUDHandler::Get(), nullptr);
    EXPECT_EQ(Kelto_Audio_System::GetListenerIgnoreGUID(0), 0u) << "another player's actor is heard as any other";

    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(20041);
    Actor* pxLocal = Make(20041);
    pxLocal->MakeIntoPlayer(1001);
    Talmor_Actor_HUDHandler* pxHUD = pxLocal->GetHUDHandler();
    ASSERT_NE(pxHUD, nullptr);
    ASSERT_NE(pxLocal->GetHeartRate(), nullptr);
    EXPECT_EQ(Talmor_Actor_HUDHandler::Get(), pxHUD);
    // The GUID ignored is the actor's (20041), not the player's (1001). The remote actor left the
    // same slot at 0.
    EXPECT_EQ(Kelto_Audio_System::GetListenerIgnoreGUID(0), 20041u) << "the first listener's rays pass through it";
    // Another player GUID on the same actor. The takeover runs again, but the handler found
    // afterwards must be the same object, because the static Get() hands the instance to others.
    pxLocal->MakeIntoPlayer(1003);
    EXPECT_EQ(pxLocal->GetHUDHandler(), pxHUD) << "made once";

    // Raised by hand to show that the player's early update is what lowers it.
    Talmor_Actor_HUDHandler::Vars().bIsPlayerHit = true;
    pxPlayer->UpdateEarly();
    EXPECT_FALSE(Talmor_Actor_HUDHandler::Vars().bIsPlayerHit);
    // 8 + 12 is 20 bytes, the size the message is allocated with. Out of it the HUD must read
    // exactly one description, with a count of 3.
    u8 aucWave[8 + 12] = {1, 0, 0, 0, 6, 0, 0, 0, 0x11, 0, 0, 0, 0x22, 0, 0, 0, 3, 0, 0, 0};
    Kelto_Message* pxWave = Kelto_Network::AllocateMessage(TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION, sizeof(aucWave), 0, aucWave);
    EXPECT_TRUE(pxPlayer->HandleMessage(pxWave));
    // Handling a message does not free it. Each message is freed by the test once HandleMessage
    // has returned, and the results are read from the HUD rather than from the message.
    Kelto_Network::FreeMessage(pxWave);
    ASSERT_EQ(pxHUD->GetWaveDescriptions().size(), 1u);
    EXPECT_EQ(pxHUD->GetWaveDescriptions()[0].uCount, 3u);
    EXPECT_TRUE(Talmor_Actor_HUDHandler::Vars().bDisplayWaveDescription);
    Kelto_Message* pxStats = Kelto_Network::AllocateMessage(TALMOR_MSGID_DISPLAY_ROUND_STATS, 0, 0, nullptr);
    EXPECT_TRUE(pxPlayer->HandleMessage(pxStats));
    Kelto_Network::FreeMessage(pxStats);
    EXPECT_TRUE(Talmor_Actor_HUDHandler::Vars().bDisplayRoundStats);

    // Becoming an AI must clear both the actor's pointer and the static instance; if just one were
    // cleared, the other would be left pointing at a deleted handler.
    pxLocal->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxLocal->GetHUDHandler(), nullptr);
    EXPECT_EQ(Talmor_Actor_HUDHandler::Get(), nullptr);
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Actor::SetPhysicsServices(nullptr);
    Talmor_Actor_HUDHandler::ResetStatics();
}

// What the actor camera reads of the local player's actor through the actor's handlers: the HUD's factor on
// the scope view, and the move tests' way out of cover with the place the emerge move is anchored.
TEST_F(ClientActorTest, TheActorCameraReadsTheHUDFactorAndTheMoveTestsEmerge)
{
    ASSERT_TRUE(StartServer(false));
    ServicesDoubleCliententityActor xServices;
    Kelto_CollisionObject_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    xServices.m_pxProxy = &xProxy;
    Actor::SetPhysicsServices(&xServices);
    Talmor_Actor_HUDHandler::ResetStatics();
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(20045);
    Actor* pxLocal = Make(20045);
    pxLocal->MakeIntoPlayer(1001);
    Talmor_Actor_HUDHandler* pxHUD = pxLocal->GetHUDHandler();
    Talmor_Actor_MoveTestsHandler* pxTests = pxLocal->GetMoveTestsHandler();
    // The camera finds its subject by GUID through its own world interface, the same route that
    // xCamera takes below, so the test sees the actor as the camera code does.
    Talmor_Actor_Camera_Subject* pxSeen = Talmor_Actor_Camera::World().FindActor(20045);
    ASSERT_NE(pxHUD, nullptr);
    ASSERT_NE(pxTests, nullptr);
    ASSERT_NE(pxSeen, nullptr);

    // A second camera, built on the stack with the actor's GUID. It has no link to the one the
    // actor may own and reads the HUD factor through the lookup.
    Talmor_Actor_Camera xCamera(20045);
    // Read before the factor is changed, so the check compares two results of the same camera and
    // needs no fixed angle: with a factor of 0.5 the zoomed view must be half of what it was.
    const f32 fScope = xCamera.GetZoomFOV();
    pxHUD->SetScopeFOVFactor(0.5f);
    EXPECT_FLOAT_EQ(xCamera.GetZoomFOV(), 0.5f * fScope);

    Kelto_Vector_3 xAt;
    Kelto_Matrix_3x3 xFacing;
    EXPECT_FALSE(pxSeen->HasEmergeMove());
    EXPECT_FALSE(pxSeen->GetEmergeMoveAnchor(xAt, xFacing)) << "no move started yet";
    // Two kinds of leaving cover exist, and only the emerge move counts for the camera. The exit
    // move has to answer no, or the camera would anchor itself to a walk out of cover.
    pxTests->SetCoverMove(Talmor_Actor_MoveTestsHandler::eMOVE_EXIT_COVER);
    EXPECT_FALSE(pxSeen->HasEmergeMove()) << "leaving cover is not coming out to aim";
    pxTests->SetCoverMove(Talmor_Actor_MoveTestsHandler::eMOVE_COVER_EMERGE);
    // The anchor is the start position unchanged, with a facing made from the second vector. That
    // vector has length 3 and points along -z, so the facing's third column must come out at unit
    // length, with z = -3 / 3 = -1.
    pxTests->SetMoveStart(Kelto_Vector_3(1.0f, 0.0f, 2.0f), Kelto_Vector_3(0.0f, 0.0f, -3.0f));
    EXPECT_TRUE(pxSeen->HasEmergeMove());
    ASSERT_TRUE(pxSeen->GetEmergeMoveAnchor(xAt, xFacing));
    EXPECT_EQ(xAt, Kelto_Vector_3(1.0f, 0.0f, 2.0f));
    EXPECT_NEAR(xFacing.GetColumn2().z, -1.0f, 1e-5f) << "facing the way the move started";

    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Actor::SetPhysicsServices(nullptr);
    Talmor_Actor_HUDHandler::ResetStatics();
}

// The local player's input handler tells his actor, and so its camera, that a throw is aimed: the camera
// animates into the throw framing and back out of it. Up over low cover counts as over the cover.
TEST_F(ClientActorTest, TheInputHandlerSetsTheAimingFlagsTheActorCameraReads)
{
    ASSERT_TRUE(StartServer(false));
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(20046);
    Actor* pxLocal = Make(20046);
    // An actor that has no camera after Make gets one the same way as elsewhere here: raise the
    // local player's flag, then run PostCreateInitialise. The condition keeps the initialisation
    // from running again on an actor that already has its camera.
    if (!pxLocal->GetCamera())
    {
        pxLocal->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
        pxLocal->PostCreateInitialise();
    }
    Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler();
    ASSERT_NE(pxInput, nullptr);
    ASSERT_NE(pxLocal->GetCamera(), nullptr);
    Talmor_Actor_Camera& rxCamera = *pxLocal->GetCamera();

    // One call has to reach two places: the actor's throw flag and, through it, the mode of the
    // actor's camera. Setting the aim back to none must undo both.
    pxInput->SetAimingType(Talmor_Actor_InputHandler::AIM_ITEM);
    EXPECT_TRUE(pxLocal->IsAimingThrow());
    EXPECT_EQ(rxCamera.GetMode(), u32(Talmor_Actor_Camera::MODE_THROW));
    EXPECT_TRUE(rxCamera.IsInTransition()) << "into the throw framing";
    rxCamera.Update();
    pxInput->SetAimingType(Talmor_Actor_InputHandler::AIM_NONE);
    EXPECT_FALSE(pxLocal->IsAimingThrow());
    EXPECT_EQ(rxCamera.GetMode(), u32(Talmor_Actor_Camera::MODE_NORMAL));
    EXPECT_TRUE(rxCamera.IsInTransition()) << "back out of it";

    Talmor_Actor_InputHandler_Services xServices;
    Talmor_Actor_InputHandler_Actor* pxView = xServices.FindActor(20046);
    ASSERT_NE(pxView, nullptr);
    // The two emerge states are told apart: EMERGE_1 counts as over the cover, EMERGE_2 does not.
    pxLocal->SetMovementState(TALMOR_MOVEMENTSTATE_EMERGE_2);
    EXPECT_FALSE(pxView->IsEmergingOverCover()) << "round the side";
    pxLocal->SetMovementState(TALMOR_MOVEMENTSTATE_EMERGE_1);
    EXPECT_TRUE(pxView->IsEmergingOverCover());
    pxView->SetAimingLowInCoverFlag(true);
    EXPECT_TRUE(pxLocal->IsAimingLowInCover());

    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
}

// The local player runs at a wall: his stick goes through his input handler to the move tests of his actor,
// which sweep its body along it. Head-on he stops, a glancing run walks, a run nearly along the wall is turned
// along it, and on open ground he keeps the speed he asked for. The move tests refreshed after the step take
// where the stick points (the body has no velocity) and, while the wall holds him back, the run he asked for.
TEST_F(ClientActorTest, ARunAtAWallIsStoppedSlowedOrTurnedByThePlayersMoveTests)
{
    ASSERT_TRUE(StartServer(false));
    ServicesDoubleCliententityActor xServices;
    Kelto_CollisionObject_Box xProxy(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    xServices.m_pxProxy = &xProxy;
    Actor::SetPhysicsServices(&xServices);
    const u32 uGuid = 9900;
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(uGuid);
    Actor* pxActor = Make(uGuid);
    pxActor->MakeIntoPlayer(1001);
    Talmor_Actor_MoveTestsHandler* pxTests = pxActor->GetMoveTestsHandler();
    ASSERT_NE(pxTests, nullptr);
    ASSERT_NE(pxActor->GetPhysicsObject(), nullptr);
    // The handler double makes a bare body and drops the proxy it is given, so the box has to be
    // attached here. Without a shape the move tests would have nothing to sweep against the wall.
    pxActor->GetPhysicsObject()->SetCollisionProxyData(&xProxy);

    // The ground the body stands on (Y down: its top at y = 0), and a wall across z, 3 m high, its face 0.005
    // in front of the body at the origin, which faces +z.
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    // Each block is a pair of opposite corners, smallest first. The wall's near face is at z =
    // 0.305 and the body's box reaches to z = 0.3, which leaves the gap of 0.005. With Y down the
    // wall stands from y = 0 up to y = -3.
    const Kelto_Vector_3 axBlocks[2][2] = {{Kelto_Vector_3(-10.0f, 0.0f, -10.0f), Kelto_Vector_3(10.0f, 0.2f, 10.0f)},
                                           {Kelto_Vector_3(-5.0f, -3.0f, 0.305f), Kelto_Vector_3(5.0f, 0.0f, 0.505f)}};
    // Corners are numbered by bits: bit 0 picks x, bit 1 y, bit 2 z, with a set bit taking the far
    // corner. Corner 5 is (b.x, a.y, b.z). The six rows go round the faces in the order near z,
    // far z, low y, high y, low x, high x.
    const u32 aaFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& xBlock : axBlocks)
    {
        const Kelto_Vector_3& a = xBlock[0];
        const Kelto_Vector_3& b = xBlock[1];
        // Index of this block's first vertex: 0 for the ground, 8 for the wall. It must be taken
        // before the eight corners are added.
        const u32 v = static_cast<u32>(axVertices.size());
        for (u32 u = 0; u < 8; ++u)
            axVertices.push_back({(u & 1) ? b.x : a.x, (u & 2) ? b.y : a.y, (u & 4) ? b.z : a.z});
        for (const auto& f : aaFaces)
        {
            axPolys.push_back(Kelto_TestQuad(v + f[0], v + f[1], v + f[2], v + f[3]));
            // The same face again with the corners in reverse order, so that it faces the other
            // way too and a sweep meets it from either side. Two blocks of six faces give 24
            // polygons.
            axPolys.push_back(Kelto_TestQuad(v + f[3], v + f[2], v + f[1], v + f[0]));
        }
    }
    // The environment is process-wide, so it is emptied before the load and again at the end of
    // the test, where the wall would otherwise stay in the way of later tests.
    Kelto_Physics_Environment::Reset();
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));

    Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler();
    ASSERT_NE(pxInput, nullptr);
    Kelto_ControlMap* pxMap = pxInput->GetCurrentControlMap();
    ASSERT_NE(pxMap, nullptr);
    f32 afControls[Talmor_Actor_InputHandler::NUM_CONTROLS] = {};
    // Every control is mapped to an object that reads its slot in afControls, so writing to the
    // array is the same as moving the stick. The array must stay alive as long as the map is
    // updated.
    for (u32 u = 0; u < Talmor_Actor_InputHandler::NUM_CONTROLS; ++u)
        pxMap->AddMapping(u, new Kelto_TestHeldControl(&afControls[u]));
    Talmor_Actor_InputHandler_Services xInputServices;
    Talmor_Actor_InputHandler_Actor* pxView = xInputServices.FindActor(uGuid);
    ASSERT_NE(pxView, nullptr);
    // Fixes what the stick means: looking along +z, forward is +z and right is +x, so each row's
    // side and forward values are also its wanted direction in the world.
    pxView->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));

    struct Case
    {
        const char* szCase;
        f32 fSide, fForward;
        s32 iSpeed;
        Kelto_Vector_3 xDirection;
        bool bDeflected;
    };
    // Sines and cosines of 30 and 70 degrees, measured from the wall's normal (+z). Side is the
    // sine and forward the cosine, so the stick is at full deflection in each row.
    const f32 s30 = 0.5f, c30 = 0.8660254f, s70 = 0.9396926f, c70 = 0.3420201f;
    // Speed 2 is the run that every row asks for. Head-on it falls to 0 with no direction; at 30
    // degrees it falls to 1 and the direction stays (0.5, 0, 0.866); at 70 degrees it stays 2, but
    // the direction turns from (0.94, 0, 0.34) to (1, 0, 0), straight along the wall. The last row
    // runs the other way and is left alone.
    const Case axCases[] = {
        {"head-on", 0.0f, 1.0f, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), true},
        {"30 degrees off the wall's normal: walks", s30, c30, 1, Kelto_Vector_3(s30, 0.0f, c30), true},
        {"70 degrees off: runs on along the wall", s70, c70, 2, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true},
        {"away from the wall, open ground", 0.0f, -1.0f, 2, Kelto_Vector_3(0.0f, 0.0f, -1.0f), false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szCase);
        afControls[Talmor_Actor_InputHandler::MOVE_RL] = c.fSide;
        afControls[Talmor_Actor_InputHandler::MOVE_FB] = c.fForward;
        // The map has to be updated first, since that is what takes over the new stick values;
        // UpdateMovement alone would work with those of the previous row.
        pxMap->Update();
        pxInput->UpdateMovement(*pxView);
        EXPECT_EQ(pxActor->GetMoveSpeed(), c.iSpeed);
        // Filled with 9s so that a direction left unwritten is noticed. In the head-on row the
        // result must be written as zero, not skipped.
        Kelto_Vector_3 xMove(9.0f, 9.0f, 9.0f);
        pxActor->GetMovementDirection(xMove);
        EXPECT_NEAR(xMove.x, c.xDirection.x, 0.01f);
        EXPECT_NEAR(xMove.y, 0.0f, 1e-5f);
        EXPECT_NEAR(xMove.z, c.xDirection.z, 0.01f);
        EXPECT_EQ(pxInput->IsMovementDeflected(), c.bDeflected);

        // Refreshed after the movement update, so that the tests see the speed and deflection of
        // this row. The expected direction is the stick's, even in the rows where the movement
        // itself was stopped or turned.
        pxTests->Refresh();
        const Kelto_Vector_3& d = pxTests->GetMoveInputDirection();
        EXPECT_NEAR(d.x, c.fSide, 1e-4f) << "the stick, not the body's velocity";
        EXPECT_NEAR(d.z, c.fForward, 1e-4f);
        // 2 in each row, including the head-on one where the actor's own speed is 0: these bits
        // hold the request, not the result.
        EXPECT_EQ(pxTests->GetStateFlags() & Talmor_Actor_MoveTestsHandler::STATE_SPEED_MASK, 2u)
            << "the run he asked for";
    }

    Kelto_Physics_Environment::Reset();
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Actor::SetPhysicsServices(nullptr);
}

// Without a collision proxy MakeIntoPlayer still makes the actor a player and stores his GUID;
// just the physics is left out, with a report. Code that follows a takeover must therefore allow
// for a player without a body.
TEST_F(ClientActorTest, MakeIntoPlayerWithoutCollisionDataReportsAndHasNoBody)
{
    ASSERT_TRUE(StartServer(true));
    // The reports are limited for the whole process: from their first, each of the cases below is written.
    Actor::GetNoBodyReportLimiter().Reset();
    Actor::GetNoProxyReportLimiter().Reset();
    struct Case
    {
        bool bServices;
        bool bHandedToServer;
    };
    // The report about the collision object comes in all three rows. The one about the dynamic
    // object is left out when the physics has been handed to the server, because no body is
    // expected here then.
    const Case axCases[] = {{true, false}, {false, false}, {true, true}};
    // Each row takes a fresh GUID, since the earlier actors stay listed until TearDown and a
    // repeated one would be refused.
    u32 uGuid = 20010;
    for (const Case& xCase : axCases)
    {
        ServicesDoubleCliententityActor xServices; // no collision proxy
        Actor::SetPhysicsServices(xCase.bServices ? &xServices : nullptr);
        Actor* pxActor = Make(uGuid++);
        // Set between creation and takeover, because MakeIntoPlayer is the call that looks at it.
        pxActor->SetActorFlag(Actor::FLAG_PHYSICS_HANDED_TO_SERVER, xCase.bHandedToServer);
        Kelto_TestAssertCapture xAsserts;
        pxActor->MakeIntoPlayer(1001);
        EXPECT_TRUE(xAsserts.Has("No default collision object for actor, physics won't be set up"));
        EXPECT_EQ(xAsserts.Has("Dynamic object not created when trying to make actor into a player."),
                  !xCase.bHandedToServer);
        EXPECT_EQ(pxActor->GetPhysicsObject(), nullptr);
        EXPECT_TRUE(pxActor->IsPlayer());
        EXPECT_EQ(pxActor->GetPlayerInfoGuid(), 1001u);
        EXPECT_EQ(pxActor->GetPolygonFlagsToIgnore(), 0x104) << "set only when the physics is set up";
        Actor::SetPhysicsServices(nullptr);
    }
}

// Per-player data on an actor is kept by slot, not by GUID. A query first turns the player's GUID
// into a slot through his stats and then picks the flag or timer of that slot.
TEST_F(ClientActorTest, PerPlayerStateFollowsThePlayerSlots)
{
    // Players 1001 and 1002 hold slots 0 and 1; the server machine (1000) and a third player hold none.
    Talmor_PlayerInfo_Stats::FindOrCreate(1001)->SetPlayerSlot(0);
    Talmor_PlayerInfo_Stats::FindOrCreate(1002)->SetPlayerSlot(1);
    Talmor_PlayerInfo_Stats::FindOrCreate(1003)->SetPlayerSlot(2);
    Actor* pxActor = Make(20020);
    // The flag's number counts from 1 and the slots from 0: PLAYER_2 is slot 1, which belongs to
    // player 1002.
    pxActor->SetActorFlag(Actor::FLAG_AWARE_OF_PLAYER_2, true);
    EXPECT_FALSE(pxActor->IsAwareOfPlayer(1001));
    EXPECT_TRUE(pxActor->IsAwareOfPlayer(1002));
    // 1000 has no stats entry and 1003 sits in slot 2, beyond the two that are tracked. Both are
    // reported and answered with no awareness and no timer, not mapped onto somebody else's slot.
    for (u32 uGuid : {1000u, 1003u})
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(pxActor->IsAwareOfPlayer(uGuid));
        EXPECT_TRUE(xAsserts.Has("IsAwareOfPlayer: guid provided is not a player guid")) << uGuid;
        EXPECT_EQ(pxActor->GetVisionTimer(uGuid), Actor::NO_VISION_TIMER);
    }

    // The vision timers glide between the replicated samples.
    Kelto_Timers::UpdateSyncedTime(1.0f, 0.0f, true);
    // Index 1 is the slot of player 1002. The samples are 10 at time 1.0 and 20 at time 1.5.
    pxActor->GetVisionTimerInterpolator(1).Reset(10.0f, 1.0f);
    pxActor->GetVisionTimerInterpolator(1).AddSample(20.0f, 1.5f);
    Frame(0.02);
    Kelto_Timers::UpdateSyncedTime(1.75f, 0.0f, true);
    // 15 is halfway between 10 and 20, although at 1.75 the clock is already past the second
    // sample's time of 1.5. The value trails the samples and does not jump to the newest one.
    EXPECT_FLOAT_EQ(pxActor->GetVisionTimer(1002), 15.0f);
    // Slot 0 was given no sample, so player 1001 gets the marker for no timer rather than a 0 that
    // would look like a real value.
    EXPECT_EQ(pxActor->GetVisionTimer(1001), Actor::NO_VISION_TIMER);
}

// Groups several small queries on one actor. Later parts depend on earlier ones having put flags
// and settings back, so keep the resets when adding to it.
TEST_F(ClientActorTest, PassengerBitsAndSmallQueries)
{
    Actor* pxActor = Make(20030);
    EXPECT_FALSE(pxActor->IsInVehicle());
    EXPECT_FALSE(pxActor->HasStatusFlags());
    // One bit at a time, 0 to 13. Bits 0 to 12 each mean that the actor is seated; bit 13 does
    // not, so both queries mask the word and do not just compare it with zero.
    for (u32 uBit = 0; uBit < 14; ++uBit)
    {
        pxActor->SetVehiclePassengerFlags(1u << uBit);
        EXPECT_EQ(pxActor->IsInVehicle(), uBit < 13) << uBit;
        EXPECT_EQ(pxActor->HasStatusFlags(), uBit < 13) << uBit;
    }
    pxActor->SetVehiclePassengerFlags(0);

    EXPECT_TRUE(pxActor->CanBeDamaged());
    pxActor->SetActorFlag(Actor::FLAG_CANNOT_BE_DAMAGED, true);
    EXPECT_FALSE(pxActor->CanBeDamaged());
    pxActor->StartCountdown();
    EXPECT_FLOAT_EQ(pxActor->GetCountdown(), 0.3f);
    EXPECT_FALSE(pxActor->IsPlayingMove());

    // A dead player's actor on another machine, in a multiplayer game only.
    struct DeadCase
    {
        bool bMultiplayer, bPlayer, bLocal;
        f32 fHealth;
        bool bExpected;
    };
    // The second row is the one that meets every condition. Each of the others changes one thing
    // (single player, not a player's actor, the local player, still alive), and that one thing is
    // enough for a no.
    const DeadCase axDead[] = {{false, true, false, 0.0f, false}, {true, true, false, 0.0f, true},
                               {true, false, false, 0.0f, false}, {true, true, true, 0.0f, false},
                               {true, true, false, 50.0f, false}};
    for (const DeadCase& x : axDead)
    {
        Talmor_Settings::SetIsSinglePlayer(!x.bMultiplayer);
        pxActor->SetActorFlag(Actor::FLAG_PLAYER, x.bPlayer);
        pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, x.bLocal);
        pxActor->SetHealth(x.fHealth, 0.0f);
        EXPECT_EQ(pxActor->IsDeadRemotePlayer(), x.bExpected)
            << x.bMultiplayer << x.bPlayer << x.bLocal << " " << x.fHealth;
    }
    // The setting is shared by the whole process, so it is put back to single player for the
    // checks and tests that follow.
    Talmor_Settings::SetIsSinglePlayer(true);
    // The flag argument is a mask, so both bits are cleared in one call.
    pxActor->SetActorFlag(Actor::FLAG_PLAYER | Actor::FLAG_LOCAL_PLAYER, false);

    // Dropping player control rejoins the update list of an active actor.
    pxActor->RemoveFromUpdatableList();
    pxActor->ClearPlayerInfoGuid();
    EXPECT_TRUE(pxActor->IsInUpdateList());
    EXPECT_EQ(pxActor->GetPlayerInfoGuid(), KELTO_GUID_UNREGISTERED);
}

// An actor lies in one of two lists: the ragdoll list or the update list. Being created dead moves
// it to the first, unless a passenger bit says that it sits in a vehicle.
TEST_F(ClientActorTest, AnActorCreatedDeadLiesInTheRagdollListUnlessSeated)
{
    struct Case
    {
        u32 uPassengerFlags;
        bool bRagdollList;
    };
    // 1u << 4 is one of the bits that count as seated, so the second actor stays in the update
    // list although it was created dead in the same way.
    const Case axCases[] = {{0, true}, {1u << 4, false}};
    u32 uGuid = 20040;
    for (const Case& xCase : axCases)
    {
        Actor* pxActor = Make(uGuid++);
        // Both the flag and the passenger bits must be in place before PostCreateInitialise, which
        // reads them to choose the list.
        pxActor->SetActorFlag(Actor::FLAG_DEAD_AT_CREATION, true);
        pxActor->SetVehiclePassengerFlags(xCase.uPassengerFlags);
        pxActor->PostCreateInitialise();
        EXPECT_EQ(Actor::GetRagdollList().FindEntity(pxActor->GetGuid(), false) == pxActor, xCase.bRagdollList);
        EXPECT_EQ(pxActor->IsInUpdateList(), !xCase.bRagdollList);
        // Sight tests that pass through ragdolls skip it.
        Talmor_LOS_NoRagdollFunctor xFunctor(nullptr);
        EXPECT_EQ(xFunctor.Accepts(pxActor), !xCase.bRagdollList);
    }
    // Started after the actors are made, so the count of 0 is about destroying them. They are
    // destroyed here rather than in TearDown so that the ragdoll list can be seen to empty, and
    // the fixture's list is cleared so that they are not deleted twice.
    Kelto_TestAssertCapture xAsserts;
    for (Actor* pxActor : m_apxActors)
        Destroy(pxActor);
    m_apxActors.clear();
    EXPECT_EQ(Actor::GetRagdollList().GetNumEntries(), 0u);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}
} // namespace

namespace
{
TEST_F(ClientActorTest, DialogueForAMissingClientActorIsIgnorable)
{
    ASSERT_TRUE(StartServer(true));
    // One message serves for every question below; only its target GUID changes, or the set of
    // living actors around it.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_PLAY_DIALOGUE_EVENT, 0, 0);
    ASSERT_NE(pxMessage, nullptr);
    pxMessage->SetToGuid(20050);
    EXPECT_TRUE(Kelto_Entity_System::Project_IsMessageIgnorableWithoutClientEntity(pxMessage));
    Actor* pxActor = Make(20050);
    // The same message to the same GUID now has a receiver, so it may no longer be dropped.
    EXPECT_FALSE(Kelto_Entity_System::Project_IsMessageIgnorableWithoutClientEntity(pxMessage));
    pxMessage->SetToGuid(20051);
    EXPECT_TRUE(Kelto_Entity_System::Project_IsMessageIgnorableWithoutClientEntity(pxMessage));
    // Destroying the actor makes the message ignorable again, so the answer comes from the present
    // list of actors and not from whether the GUID was ever in use.
    Destroy(Release(pxActor));
    pxMessage->SetToGuid(20050);
    EXPECT_TRUE(Kelto_Entity_System::Project_IsMessageIgnorableWithoutClientEntity(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
}
} // namespace

namespace
{
// Links three objects that share one GUID: the server actor, the client actor, and the brain owner
// that steers the first and looks up the second.
TEST_F(ClientActorTest, TheServerCopyFollowsTheCarrierAndTheBrainOwnerFindsTheClientActor)
{
    ASSERT_TRUE(StartServer(true));
    const u32 uGuid = 20060;
    Talmor_ServerEntity_Actor::Create(uGuid);
    Talmor_ServerEntity_Actor* pxServer = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    ASSERT_NE(pxServer, nullptr);
    // Built from the server actor alone. The client actor is found by a fresh lookup, so the owner
    // may exist before it.
    Talmor_PhysicalObject_BrainOwner xOwner(pxServer);
    EXPECT_EQ(xOwner.RefreshClientObject(), nullptr) << "no client actor yet";

    Actor* pxActor = Make(uGuid);
    EXPECT_EQ(xOwner.RefreshClientObject(), pxActor);

    // The brain's steering reaches the actor's facing, each component kept within -1..1; a point is turned
    // into the direction from the actor.
    pxServer->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 1.0f));
    // Each component is limited by itself: 3 becomes 1 and -0.5 stays. The vector is not scaled as
    // a whole, so its direction can change.
    xOwner.SetDesiredDirection(Kelto_Vector_3(3.0f, 0.0f, -0.5f));
    EXPECT_EQ(pxServer->GetAimDirection(), Kelto_Vector_3(1.0f, 0.0f, -0.5f));
    // From the actor at (1, 0, 1) to the point (1, 0, 5) the difference is (0, 0, 4), which
    // arrives as (0, 0, 1). The position set above is therefore part of this result.
    xOwner.SetDesiredDirectionTowards(Kelto_Vector_3(1.0f, 0.0f, 5.0f));
    EXPECT_EQ(pxServer->GetAimDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // A client actor whose model has no head marker leaves the eyes to the server actor.
    Kelto_Vector_3 xEyes;
    xOwner.GetEyePosition(xEyes);
    EXPECT_EQ(xEyes, pxServer->GetEyePosition());

    struct Case
    {
        bool bServerSetting;
        u32 uCarrier;
        u32 uServerExpected;
    };
    // Read before the loop, because the first row expects the server actor to keep exactly this
    // value.
    const u32 uBefore = pxServer->GetCarrierGuid();
    // The client actor takes the carrier in each row. The server actor follows only while the
    // server setting is on: 30001 does not reach it, 30002 does, and the unregistered GUID then
    // clears it.
    const Case axCases[] = {{false, 30001, uBefore}, {true, 30002, 30002}, {true, KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED}};
    for (const Case& x : axCases)
    {
        Talmor_Settings::SetIsServer(x.bServerSetting);
        pxActor->SetCarrierGuid(x.uCarrier);
        EXPECT_EQ(pxActor->GetCarrierGuid(), x.uCarrier);
        EXPECT_EQ(pxServer->GetCarrierGuid(), x.uServerExpected) << x.bServerSetting;
    }
    Talmor_Settings::SetIsServer(true);
    Destroy(Release(pxActor));
    // The server actor is not in the fixture's list, so the test shuts it down and deletes it
    // itself, after the client actor.
    pxServer->PreDestructionShutdown();
    delete pxServer;
}
} // namespace

// Three interfaces other systems use to reach a client actor by GUID: the server actor's world for
// the stance, the trigger's local player for the aim, and the shot world for the movement state.
TEST_F(ClientActorTest, OtherSystemsReachTheTwinsStanceAimAndMovementState)
{
    Actor* pxActor = Make(20050);
    const Talmor_ActorStance eStart = static_cast<Talmor_ActorStance>(pxActor->GetStance(false));
    // Chooses a stance that differs from the present one, whatever that is, so that the write can
    // be seen.
    const Talmor_ActorStance eOther =
        eStart == TALMOR_ACTORSTANCE_PRONE ? TALMOR_ACTORSTANCE_CROUCHING : TALMOR_ACTORSTANCE_PRONE;
    Talmor_ServerActor_World::Get().SetTwinStance(20051, eOther);
    EXPECT_EQ(pxActor->GetStance(false), static_cast<u32>(eStart)) << "another GUID's stance";
    Talmor_ServerActor_World::Get().SetTwinStance(20050, eOther);
    EXPECT_EQ(pxActor->GetStance(false), static_cast<u32>(eOther));

    // A local player whose actor GUID the test can change. 999 belongs to no actor, so the first
    // query runs without one.
    struct LocalPlayer : Talmor_Trigger_LocalPlayer
    {
        u32 GetActorGuid() const override { return uGuid; }
        u32 uGuid = 999;
    } xLocal;
    Kelto_Vector_3 xAim(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(xLocal.GetActorAimDirection(xAim)) << "no local actor";
    // On failure the output keeps what the caller had put in. Other lookups in this program clear
    // their outputs instead, so do not assume the same of them.
    EXPECT_EQ(xAim, Kelto_Vector_3(9.0f, 9.0f, 9.0f));
    // (0, 0.6, 0.8) already has length 1 (0.36 + 0.64), so it comes back the same whether or not
    // the actor normalises it.
    pxActor->SetAimDirection(Kelto_AVector3(0.0f, 0.6f, 0.8f), 0.0f);
    xLocal.uGuid = 20050;
    ASSERT_TRUE(xLocal.GetActorAimDirection(xAim));
    EXPECT_EQ(xAim, Kelto_Vector_3(0.0f, 0.6f, 0.8f));

    // A gun's spread reads the owner's movement state through the shot world.
    EXPECT_EQ(Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(20050).uMovementState, 0u);
    pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_EMERGE_1);
    EXPECT_EQ(Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(20050).uMovementState,
              static_cast<u32>(TALMOR_MOVEMENTSTATE_EMERGE_1));
    pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
}

// GetOwnerStance returns a part of what GetOwnerView returns. The test sets a state, asks both and
// compares field by field, so a change to one of the two lookups has to be made in the other as
// well.
TEST_F(ClientActorTest, AGunsStanceLookupAnswersAsTheWholeOwnerViewDoes)
{
    // The spread reads only these fields every frame: they must be the view's, for every kind of owner.
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Game_Core::SetPlayer(pxPlayer);
    // Set before the actors are made, so that 20062 becomes the local player's on takeover while
    // 20061 becomes a remote one.
    pxPlayer->SetActorGuid(20062);
    Make(20060);
    Make(20061)->MakeIntoPlayer(1002);
    Make(20062)->MakeIntoPlayer(1001);
    const struct
    {
        // The last owner has no actor. Both lookups must then fall back to the same defaults, and
        // the writes in the loop have to cope with an unknown GUID.
        const char* pcName;
        u32 uGuid;
    } axOwners[] = {{"AI actor", 20060}, {"remote player", 20061}, {"local player", 20062}, {"no actor", 20069}};
    const struct
    {
        Talmor_ActorStance eStance;
        u32 uMovementState;
    } axRows[] = {{TALMOR_ACTORSTANCE_STANDING, TALMOR_MOVEMENTSTATE_NONE},
                  {TALMOR_ACTORSTANCE_CROUCHING, TALMOR_MOVEMENTSTATE_COVER_1},
                  {TALMOR_ACTORSTANCE_PRONE, TALMOR_MOVEMENTSTATE_EMERGE_1}};
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    bool bAnyPlayer = false, bAnyMoving = false;
    for (const auto& xOwner : axOwners)
        for (const auto& xRow : axRows)
        {
            Talmor_ServerActor_World::Get().SetTwinStance(xOwner.uGuid, xRow.eStance);
            if (Actor* pxActor = Actor::FindByGUID(xOwner.uGuid))
                pxActor->SetMovementState(xRow.uMovementState);
            const Talmor_RangedWeapon_OwnerView xView = rxWorld.GetOwnerView(xOwner.uGuid);
            const Talmor_RangedWeapon_OwnerStance xStance = rxWorld.GetOwnerStance(xOwner.uGuid);
            const std::string sCase = std::string(xOwner.pcName) + ", stance " + std::to_string(xRow.eStance);
            EXPECT_EQ(xStance.uStance, xView.uStance) << sCase;
            EXPECT_EQ(xStance.uMovementState, xView.uMovementState) << sCase;
            EXPECT_EQ(xStance.bPlayerControlled, xView.bPlayerControlled) << sCase;
            EXPECT_EQ(xStance.bHasCamera, xView.bHasCamera) << sCase;
            EXPECT_EQ(xStance.uCameraMode, xView.uCameraMode) << sCase;
            // Two answers made up of zeros would also agree. These flags require that at least one
            // view was player-controlled and one had a movement state, so the comparisons did have
            // something to compare.
            bAnyPlayer |= xView.bPlayerControlled;
            bAnyMoving |= xView.uMovementState != 0;
        }
    EXPECT_TRUE(bAnyPlayer && bAnyMoving) << "the rows reach the fields they compare";
    for (const auto& xOwner : axOwners)
        if (Actor* pxActor = Actor::FindByGUID(xOwner.uGuid))
            pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_NONE);
    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
}

// Runs the same weapon switch for a player's actor and for one that is not, and compares the old
// weapon's state after a single update.
TEST_F(ClientActorTest, SwitchingAPlayersWeaponPutsTheOldOneAwayAtOnce)
{
    typedef Talmor_InventoryWeapon_RangedWeapon W;
    const u32 RIFLE = 0x5B000011;
    const u32 PISTOL = 0x5B000012;
    // The weapon class keeps settings shared by all weapons. They are reset before the blueprints
    // are added and again at the end, so no test sees another's.
    W::ResetSharedSettings();
    for (u32 uHash : {RIFLE, PISTOL})
        kelto_attachment_test::AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, uHash,
                                            {kelto_attachment_test::Param{0x51DDE356, 'i', 0, uHash == RIFLE ? 1 : 2, 0.0f}});
    for (const bool bPlayer : {true, false})
    {
        Actor* pxActor = Make(bPlayer ? 20060 : 20061);
        // Only the flag is set, without MakeIntoPlayer, so the difference between the two passes
        // hangs on FLAG_PLAYER alone.
        pxActor->SetActorFlag(Actor::FLAG_PLAYER, bPlayer);
        // The inventory, and below it the weapon group, are created only if the actor does not
        // have them yet, so the test does not replace ones that came with the actor.
        if (!pxActor->GetInventorySystem())
            pxActor->CreateInventorySystem();
        Talmor_Inventory_System* pxSystem = pxActor->GetInventorySystem();
        ASSERT_NE(pxSystem, nullptr);
        ASSERT_EQ(pxSystem->GetClientActor(), pxActor);
        Talmor_Inventory_Group* pxGroup = pxSystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
        if (!pxGroup)
            pxGroup = new Talmor_InventoryGroup_Weapons(pxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
        W* pxRifle = W::Create(pxGroup, RIFLE);
        ASSERT_NE(W::Create(pxGroup, PISTOL), nullptr);
        ASSERT_TRUE(pxGroup->SetCurrentItem(RIFLE, true, false, false));
        // Ten updates take the rifle through drawing until it idles in the hand. The switch has to
        // start from there, since a weapon still being drawn would leave its state by another way.
        for (int i = 0; i < 10; ++i)
            pxGroup->Update();
        ASSERT_EQ(pxRifle->GetCurrentState(), Talmor_Inventory_Item::IDLING) << bPlayer;
        ASSERT_FALSE(pxRifle->IsHolstered());

        // The switch puts the rifle away: a player's goes to its holster at once, without the put-away
        // cycle an AI's weapon plays.
        ASSERT_TRUE(pxGroup->SetCurrentItem(PISTOL, false, false, false));
        // A single update is the point of the test: after it the player's rifle is already
        // INACTIVE, while the other actor's is still DEACTIVATING.
        pxGroup->Update();
        EXPECT_EQ(pxRifle->GetCurrentState(),
                  bPlayer ? Talmor_Inventory_Item::INACTIVE : Talmor_Inventory_Item::DEACTIVATING) << bPlayer;
        if (!bPlayer)
            continue;
        // The pistol needs a few more updates to become the current item. The other actor is left
        // out here, as its rifle is still being put away.
        for (int i = 0; i < 5; ++i)
            pxGroup->Update();
        EXPECT_EQ(pxGroup->GetCurrentItemHash(), PISTOL);
    }
    W::ResetSharedSettings();
}

// The guns that came with the actor's creation data get their effects once the actor is complete:
// without them a reload never leaves its first step.
TEST_F(ClientActorTest, TheCreationDatasGunsAreSetUpWhenTheActorIsComplete)
{
    typedef Talmor_InventoryWeapon_RangedWeapon W;
    const u32 RIFLE = 0x5B000021;
    W::ResetSharedSettings();
    kelto_attachment_test::AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, RIFLE,
                                        {kelto_attachment_test::Param{0x51DDE356, 'i', 0, 1, 0.0f}});
    Actor* pxActor = Make(20070);
    if (!pxActor->GetInventorySystem())
        pxActor->CreateInventorySystem();
    Talmor_Inventory_System* pxSystem = pxActor->GetInventorySystem();
    ASSERT_NE(pxSystem, nullptr);
    Talmor_Inventory_Group* pxGroup = pxSystem->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
    if (!pxGroup)
        pxGroup = new Talmor_InventoryGroup_Weapons(pxSystem, Talmor_Inventory_System::uGROUP_WEAPON);
    W* pxRifle = W::Create(pxGroup, RIFLE);
    ASSERT_NE(pxRifle, nullptr);
    // Creating the weapon in the group does not give it an effects handler. The check after
    // PostCreateInitialise therefore shows that this call walks the weapons already present, so
    // weapons from the creation data must be in place before it.
    EXPECT_EQ(pxRifle->GetClientEffectsHandler(), nullptr) << "read, not yet set up";
    pxActor->PostCreateInitialise();
    EXPECT_NE(pxRifle->GetClientEffectsHandler(), nullptr);
    // Destroyed while the weapon class's shared effects still exist; they are cleared afterwards.
    // The actor is the one entry in the fixture's list, so pop_back takes out the right one.
    Destroy(pxActor);
    m_apxActors.pop_back();
    W::ClearEffects();
    W::ResetSharedSettings();
}

namespace
{
// The server replaces a player's actor only once it is dead or out of play; the answer stays
// yes when the actor comes back, and no once a replacement has begun.
TEST_F(ClientActorTest, AnActorMayBeReplacedOnceDeadOrOutOfPlayAndOnlyOnce)
{
    // The events that a row can apply to its actor, one after another.
    enum Step
    {
        NONE,
        KILL,
        DEACTIVATE,
        REACTIVATE,
        HEAL,
        BEGIN_REPLACEMENT
    };
    struct Case
    {
        const char* szName;
        std::vector<Step> aeSteps;
        bool bReplaceable;
    };
    // Having been dead or out of play is remembered: healing or reactivating does not take the yes
    // back. Having begun a replacement overrules it, whichever came first, so KILL then
    // BEGIN_REPLACEMENT gives no, and a later REACTIVATE changes nothing.
    const Case axCases[] = {
        {"alive and in play", {NONE}, false},
        {"healed but never down", {HEAL}, false},
        {"dead", {KILL}, true},
        {"out of play", {DEACTIVATE}, true},
        {"back in play after it was out", {DEACTIVATE, REACTIVATE}, true},
        {"dead, then its health restored", {KILL, HEAL}, true},
        {"alive when its replacement begins", {BEGIN_REPLACEMENT}, false},
        {"dead and already being replaced", {KILL, BEGIN_REPLACEMENT}, false},
        {"being replaced, asked again after it was out", {DEACTIVATE, BEGIN_REPLACEMENT, REACTIVATE}, false},
    };
    Kelto_TestAssertCapture xAsserts;
    u32 uGuid = 20100;
    for (const Case& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szName);
        Actor* pxActor = Make(uGuid++);
        pxActor->SetHealth(100.0f, 1.0f);
        pxActor->SetActive(true);
        ASSERT_TRUE(pxActor->IsActive());
        // The initial health is stamped 1.0 and the steps run from 2.0 upwards, so each health
        // change is newer than the one before it. A repeated or older time could be taken for a
        // stale update.
        f32 fTime = 2.0f;
        for (Step eStep : xCase.aeSteps)
        {
            switch (eStep)
            {
            case NONE: break;
            case KILL: pxActor->SetHealth(0.0f, fTime); break;
            case DEACTIVATE: pxActor->SetActive(false); break;
            case REACTIVATE: pxActor->SetActive(true); break;
            case HEAL: pxActor->SetHealth(100.0f, fTime); break;
            case BEGIN_REPLACEMENT: pxActor->BeginReplacement(); break;
            }
            fTime += 1.0f;
            // Each step is asked about, as the server asks whenever a spawn is requested.
            pxActor->CanBeReplaced();
        }
        EXPECT_EQ(pxActor->CanBeReplaced(), xCase.bReplaceable);
        EXPECT_EQ(pxActor->CanBeReplaced(), xCase.bReplaceable) << "asking changes nothing";
    }
}
} // namespace

// The player's links put the actor's animation where its physical object stands; a skin without an
// animation is reported, and an actor that is gone is nothing to place.
TEST_F(ClientActorTest, ThePlayersLinksPutTheActorsAnimationWhereItsBodyStands)
{
    // A skin without any markers, registered under this name so that the animation made from the
    // name's hash below can find it.
    Kelto_TestMarkerSkin("TestLevel69_body_placed", 3, {});
    Actor* pxActor = Make(12502);
    Talmor_Player_ActorLinks xLinks;
    {
        Kelto_TestAssertCapture xAsserts;
        xLinks.PlaceActorAnimation(12502);
        EXPECT_EQ(xAsserts.Count("Talmor_Player::Update() - No animation, unable to update!"), 1u);
        xLinks.PlaceActorAnimation(12503);
        // The count is still 1: a GUID without an actor adds no report, unlike an actor without an
        // animation.
        EXPECT_EQ(xAsserts.Count(), 1u) << "no actor of that GUID";
    }
    Kelto_Animation* pxAnimation = new Kelto_Animation(Kelto_GetHashID("TestLevel69_body_placed"));
    pxActor->GetSkinInstance().SetAnimation(pxAnimation);
    // A quarter turn about the vertical axis.
    const Kelto_Matrix_3x3 xTurned(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xWhere(3.0f, -1.0f, 7.5f);
    pxActor->SetTransform(xWhere, xTurned);
    // Confirms that moving the actor did not move the animation by itself. Otherwise the checks
    // after PlaceActorAnimation would prove nothing.
    ASSERT_FALSE(pxAnimation->GetWorldPosition().ApproximatelyEquals(xWhere, 1e-3f));
    Kelto_TestAssertCapture xAsserts;
    xLinks.PlaceActorAnimation(12502);
    EXPECT_TRUE(pxAnimation->GetWorldPosition().ApproximatelyEquals(pxActor->GetPosition(), 1e-5f));
    EXPECT_TRUE(pxAnimation->GetOrientation().ApproximatelyEquals(pxActor->GetOrientation(), 1e-5f));
    // Compared with the matrix itself as well as with the actor's orientation: if the turn had
    // been lost on the actor, the two would still agree with each other.
    EXPECT_TRUE(pxAnimation->GetOrientation().ApproximatelyEquals(xTurned, 1e-5f));
    EXPECT_EQ(xAsserts.Count(), 0u);
}

// A death of the local player's actor leaves his controls on the death map with chat only; the player's
// frame hands them back to a live, active actor (the new one after a respawn), but not while the actor is
// dead or inactive, nor while the fly camera has the player's view.
TEST_F(ClientActorTest, ThePlayersFrameHandsHisControlsBackToALiveActor)
{
    ASSERT_TRUE(StartServer(true));
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_Player::RegisterConsoleItems();
    Talmor_Game_Core::SetMatchStartTime(1.0f);
    Talmor_Player* pxPlayer = new Talmor_Player();
    Talmor_Player_ActorLinks xLinks;
    // The links are what joins the player's frame to the actor. They live on the stack, so the
    // player, who keeps a pointer to them, is deleted before the function ends.
    pxPlayer->SetLinks(&xLinks);
    Talmor_Game_Core::SetPlayer(pxPlayer);
    pxPlayer->SetActorGuid(20011);
    Actor* pxActor = Make(20011);
    pxActor->SetActorFlag(Actor::FLAG_LOCAL_PLAYER, true);
    pxActor->SetHealth(100.0f, 0.0f);
    pxActor->SetActive(true);
    Kelto_TestMarkerSkin("TestLevel69_body_controlled", 3, {});
    pxActor->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel69_body_controlled")));
    ASSERT_TRUE(pxActor->IsActive());
    Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler();
    ASSERT_NE(pxInput, nullptr);
    ASSERT_EQ(pxActor->GetInputHandler(), pxInput);

    struct Case
    {
        const char* szName;
        f32 fHealth;
        bool bActive;
        bool bFlyCam;
        bool bStillDead;
    };
    // Each of the first three rows breaks one condition and must leave the controls dead; the last
    // one meets all of them. The fly camera row has a live, active actor, so there the camera
    // alone decides.
    const Case axCases[] = {
        {"a dead actor", 0.0f, true, false, true},
        {"an inactive actor", 100.0f, false, false, true},
        {"the fly camera", 100.0f, true, true, true},
        {"a live, active actor", 100.0f, true, false, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Set again in each row, so that a row does not start from the result of the one before.
        pxInput->SetActorDead(true);
        pxActor->SetHealth(x.fHealth, 0.0f);
        pxActor->SetActive(x.bActive);
        ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Player.FlyCam", x.bFlyCam));
        pxPlayer->Update();
        EXPECT_EQ(pxInput->IsActorDead(), x.bStillDead);
        // The fly camera is switched off before the control maps are chosen, so the choice below
        // depends on the dead mark alone and not on the camera.
        ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Player.FlyCam", false));
        pxPlayer->UpdateControlMaps();
        // Compares addresses: the current map must be the handler's own death map exactly when the
        // actor is still marked dead.
        EXPECT_EQ(pxInput->GetCurrentControlMap() == &pxInput->GetDeathMap(), x.bStillDead);
        pxActor->SetActive(true);
    }

    Talmor_Game_Core::SetPlayer(nullptr);
    delete pxPlayer;
    Talmor_Game_Core::SetMatchStartTime(0.0f);
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
    Kelto_Network::Shutdown();
}

// Goes through the sources in order: skin nodes first, then a share of the animation's height,
// then fixed heights. The return value says whether a node was used; the position is written in
// every case, so a false result can still be used as an estimate.
TEST_F(ClientActorTest, EyesAndHeadComeFromTheSkinsNodesOrFromTheAnimationsHeight)
{
    const u32 uEyes = Kelto_GetHashID("Eyes");
    const u32 uHead = 0xE5A85D03;
    Kelto_TestMarkerSkin("TestLevel69_body_nodes", 3, {{uEyes, Kelto_Vector_3(0.1f, -1.6f, 0.0f)},
                                                       {uHead, Kelto_Vector_3(0.0f, -1.75f, 0.2f)}});
    Kelto_Hierarchy* pxPlain = Kelto_TestMarkerSkin("TestLevel69_body_plain", 3, {});
    // These two calls, rest pose first and bounds after it, give this skin the height that the
    // fallback scales. The unbounded skin further down is made the same way but without them.
    pxPlain->SetupBoneRestPoseTransforms();
    pxPlain->SetupBB();
    Actor* pxActor = Make(12501);
    const Kelto_Vector_3 xFeet = pxActor->GetPosition();
    Kelto_Vector_3 xEyes, xHead;

    // No animation: fixed heights above the feet.
    EXPECT_FALSE(pxActor->GetEyesPosition(xEyes, false));
    EXPECT_FALSE(pxActor->GetHeadPosition(xHead, false));
    // Y points down, so -1.2 is above the feet. Without an animation the head point (1.0) lies
    // below the eyes (1.2); do not take it for the top of the actor.
    EXPECT_TRUE(xEyes.ApproximatelyEquals(xFeet + Kelto_Vector_3(0.0f, -1.2f, 0.0f), 1e-5f));
    EXPECT_TRUE(xHead.ApproximatelyEquals(xFeet + Kelto_Vector_3(0.0f, -1.0f, 0.0f), 1e-5f));

    // The skin's nodes, where the animation stands.
    pxActor->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel69_body_nodes")));
    // Needed after each new animation: it puts the skin where the actor stands, and the node
    // positions are read from there in world space.
    pxActor->PlaceSkinInstance();
    EXPECT_TRUE(pxActor->GetEyesPosition(xEyes, false));
    EXPECT_TRUE(pxActor->GetHeadPosition(xHead, false));
    EXPECT_TRUE(xEyes.ApproximatelyEquals(xFeet + Kelto_Vector_3(0.1f, -1.6f, 0.0f), 1e-4f));
    EXPECT_TRUE(xHead.ApproximatelyEquals(xFeet + Kelto_Vector_3(0.0f, -1.75f, 0.2f), 1e-4f));

    // A skin without them: 0.9 and 0.7 of the animation's height, straight above the feet.
    pxActor->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel69_body_plain")));
    pxActor->PlaceSkinInstance();
    EXPECT_FALSE(pxActor->GetEyesPosition(xEyes, false));
    EXPECT_FALSE(pxActor->GetHeadPosition(xHead, false));
    const f32 fEyesUp = xFeet.y - xEyes.y, fHeadUp = xFeet.y - xHead.y;
    // Also keeps the division in the next line from running into zero.
    EXPECT_GT(fHeadUp, 0.0f);
    // The height itself is not known to the test, so it is cancelled out: 0.9h / 0.7h is about
    // 1.286 for any height h.
    EXPECT_NEAR(fEyesUp / fHeadUp, 0.9f / 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(xEyes.x, xFeet.x);
    EXPECT_FLOAT_EQ(xEyes.z, xFeet.z);

    // A skin that carries no bounds has no height to scale: the fixed heights, never a point at infinity.
    Kelto_TestMarkerSkin("TestLevel69_body_unbounded", 3, {});
    pxActor->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel69_body_unbounded")));
    pxActor->PlaceSkinInstance();
    EXPECT_FALSE(pxActor->GetEyesPosition(xEyes, false));
    EXPECT_TRUE(xEyes.ApproximatelyEquals(xFeet + Kelto_Vector_3(0.0f, -1.2f, 0.0f), 1e-5f));
}

// Thrown items hold and release at a marker of the thrower's body: read from its skin, in the world.
TEST_F(ClientActorTest, TheThrownItemsViewReadsAMarkerFromTheActorsSkin)
{
    const u32 uHand = Kelto_GetHashID("ThrowHand");
    // The marker sits 0.3 to the side, 1.4 up (Y down) and 0.2 forward of the skin's origin. The
    // actor is not turned, so adding this offset to its position gives the expected point.
    Kelto_TestMarkerSkin("TestLevel69_throw_hand", 3, {{uHand, Kelto_Vector_3(0.3f, -1.4f, 0.2f)}});
    Actor* pxActor = Make(12502);
    Talmor_ItemUse_ActorView xView;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    EXPECT_FALSE(xView.GetNodeTransform(12502, uHand, xPosition, xOrientation)) << "no animation yet";
    pxActor->GetSkinInstance().SetAnimation(new Kelto_Animation(Kelto_GetHashID("TestLevel69_throw_hand")));
    pxActor->PlaceSkinInstance();
    ASSERT_TRUE(xView.GetNodeTransform(12502, uHand, xPosition, xOrientation));
    EXPECT_TRUE(xPosition.ApproximatelyEquals(pxActor->GetPosition() + Kelto_Vector_3(0.3f, -1.4f, 0.2f), 1e-4f));
    // Two different causes with one answer: an unknown node on a known actor, and an unknown
    // actor. The caller learns only that there is no transform to use.
    EXPECT_FALSE(xView.GetNodeTransform(12502, Kelto_GetHashID("NoSuchNode"), xPosition, xOrientation));
    EXPECT_FALSE(xView.GetNodeTransform(12599, uHand, xPosition, xOrientation)) << "no such actor";
}

// A health item is usable only while its holder has less than the health it started with (its
// blueprint's health scale): the item's view reads both from the actor, and nothing of another.
TEST_F(ClientActorTest, TheItemsViewGivesTheActorsHealthAndTheMostItCanHave)
{
    Actor* pxActor = Make(12504);
    Talmor_ItemUse_ActorView xView;
    // Start at -1 so that the zeros expected after the failed call can only have been written by
    // it.
    f32 fHealth = -1.0f, fMax = -1.0f;
    // The health goes down to 35.5 while the maximum stays at 100, so the maximum is not taken
    // from the present health.
    for (const f32 fNow : {100.0f, 35.5f})
    {
        pxActor->SetHealth(fNow, 0.0f);
        ASSERT_TRUE(xView.GetHealth(12504, fHealth, fMax));
        EXPECT_FLOAT_EQ(fHealth, fNow);
        EXPECT_FLOAT_EQ(fMax, 100.0f);
    }
    EXPECT_FALSE(xView.GetHealth(12599, fHealth, fMax)) << "no such actor";
    // For an unknown actor both outputs are set to 0, not left as they were. A caller that ignores
    // the return value sees no health and no room for any.
    EXPECT_EQ(fHealth, 0.0f);
    EXPECT_EQ(fMax, 0.0f);
}

// A throw readied from cover raises the actor's own cover-throw flag (bit 19 of its flag word),
// which its handlers and cameras read; the item's view of another GUID touches nothing.
TEST_F(ClientActorTest, TheThrownItemsViewRaisesAndLowersTheActorsCoverThrowFlag)
{
    Actor* pxActor = Make(12503);
    Talmor_ItemUse_ActorView xView;
    EXPECT_FALSE(xView.IsCoverThrowPending(12503));
    xView.SetCoverThrowPending(12503, true);
    EXPECT_TRUE(pxActor->IsCoverThrowPending());
    // The bit position is part of what is tested, because others read the flag word itself: 1 <<
    // 19 is 0x80000.
    EXPECT_EQ(pxActor->GetActorFlags() & (1u << 19), 1u << 19);
    EXPECT_TRUE(xView.IsCoverThrowPending(12503));
    // Lowers the flag for a GUID without an actor. The real actor's flag must stay up, so the
    // write goes by GUID and does not fall back to some other actor.
    xView.SetCoverThrowPending(12599, false);
    EXPECT_FALSE(xView.IsCoverThrowPending(12599)) << "no such actor";
    EXPECT_TRUE(pxActor->IsCoverThrowPending());
    xView.SetCoverThrowPending(12503, false);
    EXPECT_FALSE(pxActor->IsCoverThrowPending());
    EXPECT_FALSE(xView.IsCoverThrowPending(12503));
}

// A passing bullet is measured against the players' actors and every active AI actor still
// alive, each at its head point; a full list takes no more.
TEST_F(ClientActorTest, NearMissesAreMeasuredForThePlayersActorsAndTheLivingActiveAI)
{
    // This actor is given neither a player flag nor an active state. It is found through the
    // player info below, whose puppet GUID names it.
    Actor* pxPlayer = Make(12511);
    pxPlayer->SetHealth(100.0f, 0.0f);
    const struct
    {
        u32 uGuid;
        bool bAlive;
        bool bActive;
    } axAI[] = {{12512, true, true}, {12513, false, true}, {12514, true, false}};
    // One AI actor that qualifies and two that fail for one reason each: 12513 is dead, 12514 is
    // inactive.
    for (const auto& x : axAI)
    {
        Actor* pxActor = Make(x.uGuid);
        pxActor->SetActorFlag(Actor::FLAG_AI, true);
        pxActor->SetHealth(x.bAlive ? 100.0f : 0.0f, 0.0f);
        pxActor->SetActive(x.bActive);
    }
    Actor* pxIdle = Make(12515); // neither a player's nor the AI's
    pxIdle->SetHealth(100.0f, 0.0f);
    pxIdle->SetActive(true);
    auto* pxInfo = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, 1001,
                                                      *Talmor_PlayerInfo_Stats::FindOrCreate(1001));
    // This is the link that makes 12511 a player's actor for the search; player 1001's stats are
    // created on the spot to go with it.
    pxInfo->SetPuppetGuid(12511);

    // The player info goes at the end whatever is found, so no early return.
    Talmor_RangedWeapon_NearMissActor axOut[32];
    const u32 uFound = Talmor_RangedWeapon_ShotWorld::Get().CollectNearMissActors(axOut, 32);
    // Five actors exist and two are found: 12511 through the player info and 12512 as a living,
    // active AI. 12515 is alive and active but belongs to neither group.
    EXPECT_EQ(uFound, 2u);
    // Entries past the count were not filled in, so they are read only when both are there.
    if (uFound == 2u)
    {
        // The players' actors come before the AI's, so a short list gives up AI actors first.
        EXPECT_EQ(axOut[0].uGuid, 12511u);
        EXPECT_FALSE(axOut[0].bAIControlled);
        EXPECT_EQ(axOut[1].uGuid, 12512u);
        EXPECT_TRUE(axOut[1].bAIControlled);
        Kelto_Vector_3 xHead;
        pxPlayer->GetHeadPosition(xHead, false);
        EXPECT_TRUE(axOut[0].xReferencePoint.ApproximatelyEquals(xHead, 1e-5f));
    }
    // The array still has 32 places, but the limit passed is 1. The search must stop at the limit,
    // and the one place goes to the player's actor.
    EXPECT_EQ(Talmor_RangedWeapon_ShotWorld::Get().CollectNearMissActors(axOut, 1), 1u);
    EXPECT_EQ(axOut[0].uGuid, 12511u);

    // The player info is not an actor and is not in the fixture's list, so it is shut down and
    // deleted by hand.
    pxInfo->PreDestructionShutdown();
    delete pxInfo;
}

// The animation a joining actor's handler has just made: run forward at creation, its states group
// (made empty, freed once it runs out of animations) is still there for the handler's first frame.
TEST(ClientActorJoiningAnimation, TheCreationUpdateKeepsTheHandlersEmptyStatesGroup)
{
    const u32 uRootStates = 0x571C179B, uStates = 0x7CED99BD;
    Kelto_TestMarkerSkin("TestLevel79_joining_body", 3, {});
    // Both fillings must end with the group alive and its flags unchanged: empty, where an
    // ordinary update would free it, and filled, where its animation must be run as usual.
    for (const bool bFilled : {false, true})
    {
        SCOPED_TRACE(bFilled ? "the states group holds an animation" : "the states group is empty");
        Kelto_Animation xAnimation(Kelto_GetHashID("TestLevel79_joining_body"));
        Kelto_AnimationController_Group* pxRoot =
            xAnimation.CreateControllerGroup(uRootStates, 0x10001, 0x30000, new Kelto_AnimationBlend(1.0f), nullptr);
        ASSERT_NE(pxRoot, nullptr);
        // The states group hangs below the root group and is made with flags 0x3. The same value
        // is expected afterwards, so whatever protects the group during the update must be undone
        // by the end.
        Kelto_AnimationController_Group* pxStates =
            xAnimation.CreateControllerGroup(uStates, 0x3, 0x30000, new Kelto_AnimationBlend(1.0f), pxRoot);
        ASSERT_NE(pxStates, nullptr);
        Kelto_TestAnimController* pxWalk = nullptr;
        if (bFilled)
        {
            pxWalk = new Kelto_TestAnimController(0x51A7B271, KAC_FLAG_ENABLED, 0);
            ASSERT_TRUE(xAnimation.GetControllerData().AddControllerAnimation(pxWalk, new Kelto_AnimationBlend(1.0f),
                                                                              pxStates, xAnimation));
        }

        // The hash names the group to be kept, and the time step is 0: the controllers are run
        // once without moving the animation on.
        Talmor_ClientEntity_Actor::RunJoiningAnimation(xAnimation, uStates, 0.0f);
        ASSERT_EQ(xAnimation.GetControllerGroup(uStates), pxStates) << "the handler's walk would carry no one";
        EXPECT_EQ(pxStates->GetFlags(), 0x3u) << "freed once it runs out of animations, as before";
        if (pxWalk)
        {
            // The controller is still there to be read after the update, and it was updated once:
            // not skipped for the group's sake and not run twice.
            EXPECT_EQ(pxWalk->m_iUpdates, 1) << "what the group holds is run as any update runs it";
        }
    }
    // The same update without that care frees the empty group.
    Kelto_Animation xAnimation(Kelto_GetHashID("TestLevel79_joining_body"));
    Kelto_AnimationController_Group* pxRoot =
        xAnimation.CreateControllerGroup(uRootStates, 0x10001, 0x30000, new Kelto_AnimationBlend(1.0f), nullptr);
    ASSERT_NE(xAnimation.CreateControllerGroup(uStates, 0x3, 0x30000, new Kelto_AnimationBlend(1.0f), pxRoot), nullptr);
    // The counter-check. An ordinary update with the same time step on the same arrangement does
    // free the group, so the loop above passes because of RunJoiningAnimation and not because
    // empty groups survive anyway.
    xAnimation.UpdateAndPlaySounds(0.0f, true);
    EXPECT_EQ(xAnimation.GetControllerGroup(uStates), nullptr);
}
