/*
 * Server traps and trip mines are placed from test blueprints, each one's create data is carried
 * in a message to a new client half, and the tests check what that half shows, whom it names as
 * killer and where its wire runs. A recorder installed as the client traps' presentation logs the
 * effects, shakes, ground queries and animations they ask for. The last two tests take the
 * recorder out and go through the particle, shake and animation systems instead. Blueprints must
 * be loaded before a trap is placed, and a trap must be placed before it is mirrored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_markerskin.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ServerEntity_Trap Trap;
typedef Talmor_ClientEntity_Trap ClientTrap;
typedef Talmor_ClientEntity_TripMine ClientMine;

const u32 TYPE = Trap::uBLUEPRINT_TYPE;
// A trap with an explosion, a shake and a surface effect; a trip mine with an anchor and a wire.
const u32 LOUD = 0x6852A, MINE = 0x6852B;
// The anchor's skin by its name, so that a test can put it in the level.
const char* const ANCHOR_SKIN_NAME = "trap_test_anchor";
// Each hash is different, so a check on one cannot pass with another. ANCHOR_SKIN is worked out
// from the name because a skin made under that name has to be found by this hash.
const u32 TRAP_EFFECT = 0x91, SHAKE = 0x92, SURFACE = 0x93, ANCHOR_SKIN = Kelto_GetHashID(ANCHOR_SKIN_NAME),
          WIRE_SKIN = 0x95;

// The two helpers differ in the third field: 3 goes with the hashes, 0 with the integer. Both
// carry the value as a u32, so a signed -1 would travel as 0xFFFFFFFF.
TestParam CLIENTENTITY_TRAP_H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }
TestParam CLIENTENTITY_TRAP_I(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }

// Logs what the client trap asks to be shown and answers from members that a test can set
// beforehand. Nothing is drawn or loaded, so a test can pose cases such as missing ground or a
// missing anchor marker by changing one field.
class Presentation : public Talmor_ClientTrap_Presentation
{
public:
    struct Effect
    {
        u32 uEffect;
        Kelto_Vector_3 xPosition;
        // Only the third column of the orientation is kept, which is the direction the tests
        // compare.
        Kelto_Vector_3 xForward;
        u32 uFlags;
        u32 uCreator;
        f32 fValue;
    };
    struct Collision
    {
        u32 uEffect;
        Kelto_Vector_3 xPosition;
        Kelto_Vector_3 xNormal;
        u32 uLink;
        s32 iPart;
    };
    s32 CreateEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uFlags,
                     u32 uCreatorGuid, f32 fOwnerValue) override
    {
        m_axEffects.push_back({uEffect, xPosition, xOrientation.GetColumn2(), uFlags, uCreatorGuid, fOwnerValue});
        // A fixed handle: effects are told apart by their place in m_axEffects, not by handle.
        return 7;
    }
    void ReleaseEffect(s32 iHandle) override { m_aiReleased.push_back(iHandle); }
    void StartShake(u32 uShake, u32 uGuid) override { m_axShakes.push_back({uShake, uGuid}); }
    bool QueryWorld(const Kelto_Vector_3& xStart, const Kelto_Vector_3&, f32 fLength, u32, f32& rfDistance,
                    u32& ruMaterialLink) override
    {
        m_axQueryStarts.push_back(xStart);
        m_fQueryLength = fLength;
        // The distance and the material are filled in even when the answer is false, so a caller
        // that ignored the return value would still find a usable material.
        rfDistance = 0.2f;
        ruMaterialLink = m_uMaterialLink;
        return m_bHit;
    }
    void PlayCollisionEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3&,
                             const Kelto_Vector_3& xNormal, u32 uMaterialLink, u32, s32 iPart) override
    {
        m_axCollisions.push_back({uEffect, xPosition, xNormal, uMaterialLink, iPart});
    }
    u32 CreateAnimation(u32 uSkin) override
    {
        m_auAnimations.push_back(uSkin);
        // The skin's hash doubles as the animation's handle. GetMarkerTransform can therefore
        // recognise the anchor, and m_auDestroyed shows which skin went; two mines of one
        // blueprint share their handles.
        return uSkin;
    }
    void DestroyAnimation(u32 uAnimation) override { m_auDestroyed.push_back(uAnimation); }
    void PlaceAnimation(u32 uAnimation, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        m_axPlaced.push_back({uAnimation, xPosition, xOrientation});
    }
    bool GetMarkerTransform(u32 uAnimation, u32, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3&) override
    {
        // Only the anchor's animation has a marker here, and only while m_bAnchorMarker is set. On
        // success just the position is written; the orientation stays as the caller left it.
        if (uAnimation != ANCHOR_SKIN || !m_bAnchorMarker)
            return false;
        rxPosition = m_xAnchorMarker;
        return true;
    }
    // Answers for the mine's own marker whatever animation and node are asked for, and cannot
    // fail.
    bool GetNodeTransform(u32, u32, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = m_xMineMarker;
        rxOrientation = m_xMineMarkerOrientation;
        return true;
    }
    u32 CreateWireAttachment(u32, u32) override { return 77; }
    // Goes into the same list as the destroyed animations, so one comparison checks the order in
    // which the attachment and the animations are given up.
    void DestroyWireAttachment(u32 uAttachment) override { m_auDestroyed.push_back(uAttachment); }
    void AdvanceAnimation(u32, u32) override {}
    bool GetAnimationBounds(u32, Kelto_Bounding_Box&) override { return false; }

    struct Placed
    {
        u32 uAnimation;
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
    };
    std::vector<Effect> m_axEffects;
    std::vector<s32> m_aiReleased;
    std::vector<std::pair<u32, u32>> m_axShakes;
    std::vector<Kelto_Vector_3> m_axQueryStarts;
    // Holds the latest query's length only, while the start points of all queries are kept.
    f32 m_fQueryLength = 0.0f;
    std::vector<Collision> m_axCollisions;
    std::vector<u32> m_auAnimations;
    std::vector<u32> m_auDestroyed;
    std::vector<Placed> m_axPlaced;
    bool m_bHit = true;
    // Zero stands for ground without a material response, so by default a trap finds ground but
    // plays no surface effect.
    u32 m_uMaterialLink = 0;
    bool m_bAnchorMarker = true;
    Kelto_Vector_3 m_xAnchorMarker = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xMineMarker = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // A quarter turn about z: the third axis is still z but the first is not x, so the first
    // column tells this orientation from an unturned one.
    Kelto_Matrix_3x3 m_xMineMarkerOrientation = Kelto_Matrix_3x3(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
};

class ClientTrapTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Talmor_Settings::SetIsSinglePlayer(false);
        Kelto_Blueprint_System::Reset();
        // LOUD has no trap type of its own in its parameters; MINE sets TYPE_TRIPMINE and names
        // the two skins that the recorder later hands back as handles.
        const TestType xTraps = {
            TYPE,
            {{LOUD, LOUD, 0,
              {CLIENTENTITY_TRAP_H(ClientTrap::uEXPLOSION_EFFECT, TRAP_EFFECT), CLIENTENTITY_TRAP_H(ClientTrap::uEXPLOSION_SHAKE, SHAKE),
               CLIENTENTITY_TRAP_H(ClientTrap::uSURFACE_EFFECT, SURFACE)}},
             {MINE, MINE, 0,
              {CLIENTENTITY_TRAP_I(Trap::uTRAP_TYPE, Trap::TYPE_TRIPMINE), CLIENTENTITY_TRAP_H(ClientMine::uANCHOR_SKIN, ANCHOR_SKIN),
               CLIENTENTITY_TRAP_H(ClientMine::uWIRE_SKIN, WIRE_SKIN)}}}};
        LoadTestBody(WriteTestBody(3, false, {xTraps}), false);
        ASSERT_TRUE(StartServer(false, 1));
        // The presentation is shared by all client traps and points into this fixture, so TearDown
        // must take it out before the fixture goes.
        ClientTrap::SetPresentation(&m_xShow);
    }
    void TearDown() override
    {
        // The network side goes down while m_xShow is still installed, so a presentation call made
        // on the way still reaches a live object.
        NetworkFixture::TearDown();
        ClientTrap::SetPresentation(nullptr);
        // The multiplayer switch set up above would change how later tests' messages are packed.
        Talmor_Settings::ResetState();
        Talmor_GenericProjectileData::ClearAll();
        Kelto_Physics_Object::DestroyAll();
        // The objects are destroyed before the physics system they belong to.
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }

    // A server trap placed with the blueprint, owned by uOwner.
    static Trap* Place(u32 uGuid, u32 uBlueprint, u32 uOwner, const Talmor_TrapPlacement& xPlacement)
    {
        // The blueprint also picks the class: MINE gives a trip mine, any other hash a plain trap.
        // Mirror later chooses the client class by the trap's classification, so the two halves
        // match.
        const bool bMine = uBlueprint == MINE;
        Trap* pxTrap = bMine ? new Talmor_ServerEntity_TripMine(TALMOR_ENTITYCLASS_TRIPMINE, uGuid, uOwner, true)
                             : new Trap(TALMOR_ENTITYCLASS_TRAP, uGuid, uOwner, true);
        // ApplyOwnBlueprint takes no argument, so the type and the hash must both be set before it
        // is called.
        pxTrap->SetBlueprintTypeHash(TYPE);
        pxTrap->SetBlueprintHash(uBlueprint);
        pxTrap->Place(xPlacement);
        pxTrap->ApplyOwnBlueprint();
        return pxTrap;
    }
    // The client half made from the trap's create data, set up as a new client entity is.
    ClientTrap* Mirror(Trap& rxTrap)
    {
        // The stream has room for 1024 bytes, but only what the trap wrote, as told by the
        // stream's position, is copied into the message.
        Kelto_Chunk_Memory_Stream xStream(1024, true);
        rxTrap.WriteClientCreateData(xStream);
        const u32 uSize = xStream.GetPosition();
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, uSize, rxTrap.GetClassification());
        std::memcpy(pxMessage->GetData(), xStream.GetBuffer(), uSize);
        pxMessage->SetFromGuid(rxTrap.GetGuid());
        // The new entity takes its guid from this pending value, which is how the client half
        // comes to share the server trap's guid. It is put back to unregistered after creation so
        // that the next entity does not pick it up.
        Kelto_Entity_System::SetPendingCreationGuid(rxTrap.GetGuid());
        Kelto_Entity_Client* pxEntity = rxTrap.GetClassification() == TALMOR_ENTITYCLASS_TRIPMINE
                                            ? ClientMine::Create(pxMessage)
                                            : ClientTrap::Create(pxMessage);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        // The cast gives null both when Create returned null and when it made something that is
        // not a trap, so one check by the caller covers both.
        ClientTrap* pxClient = dynamic_cast<ClientTrap*>(pxEntity);
        // The first sample of the position reaches the entity at the next frame, as it does after creation.
        Frame(0.05);
        // Done after the frame, not straight after Create, so that the trap initialises where it
        // was placed. A trap at y 2 is expected to start its ground query at 1.75, which would not
        // hold from an unset position.
        if (pxClient)
            pxClient->PostCreateInitialise();
        return pxClient;
    }
    static void Destruct(ClientTrap& rxTrap, u8 ucExploded)
    {
        // The single payload byte says whether the trap exploded: 0 for a quiet removal, 1 for a
        // blast. The message is handed straight to the entity, so its result can be checked at
        // once without running a frame, and it still has to be freed here.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 1, TALMOR_ENTITYCLASS_TRAP, &ucExploded);
        pxMessage->SetFromGuid(rxTrap.GetGuid());
        rxTrap.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    static Talmor_ClientEntity_Actor* PlayerActor(u32 uGuid, u32 uPlayerInfo)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // Ties the actor to a player info by guid alone; KillerIsFoundThroughTheAttackersOwner
        // makes no player info entity and still expects 1001 back.
        pxActor->MakeIntoPlayer(uPlayerInfo);
        return pxActor;
    }
    // A client projectile whose first update names its owner.
    static Talmor_ClientProjectile_GenericProjectile* OwnedProjectile(u32 uGuid, u32 uOwner)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_GenericProjectileClientUpdate xRecord;
        xRecord.m_uOwnerGuid = uOwner;
        Talmor_ClientProjectile_GenericProjectile* pxProjectile =
            new Talmor_ClientProjectile_GenericProjectile(TALMOR_ENTITYCLASS_GENERICPROJECTILE, xRecord, true);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // Exactly one record long, so that sizeof(aucRecord) below is also the message's size.
        u8 aucRecord[Talmor_GenericProjectileClientUpdate::uSIZE] = {};
        xRecord.Serialise(aucRecord);
        Kelto_Message* pxUpdate =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(aucRecord), 0, aucRecord);
        pxProjectile->HandleMessage(pxUpdate);
        Kelto_Network::FreeMessage(pxUpdate);
        return pxProjectile;
    }

    // The test framework builds a new fixture for each test, so the logs start empty and the
    // defaults are back each time.
    Presentation m_xShow;
};
} // namespace

TEST_F(ClientTrapTest, CreateDataAndOnlyAnExplodedDestructPlaysTheExplosion)
{
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    Trap* pxQuiet = Place(6870, LOUD, 1234, xPlacement);
    Trap* pxLoud = Place(6871, LOUD, 1234, xPlacement);
    // A missing message makes no entity.
    EXPECT_EQ(ClientTrap::Create(nullptr), nullptr);
    ClientTrap* pxQuietClient = Mirror(*pxQuiet);
    ClientTrap* pxLoudClient = Mirror(*pxLoud);
    ASSERT_NE(pxQuietClient, nullptr);
    ASSERT_NE(pxLoudClient, nullptr);
    EXPECT_EQ(pxLoudClient->GetGuid(), 6871u);
    EXPECT_EQ(pxLoudClient->GetOwnerGuid(), 1234u);
    EXPECT_FLOAT_EQ(pxLoudClient->GetPlacementTime(), pxLoud->GetPlacementTime());
    EXPECT_EQ(pxLoudClient->GetExplosionShakeHash(), SHAKE);
    // The server half has the same guid; the lookup has to give the client one.
    EXPECT_EQ(ClientTrap::FindByGUID(6871), pxLoudClient);

    // The quiet trap goes first, while the logs are empty, so that the counts of one below can
    // only come from the loud trap.
    Destruct(*pxQuietClient, 0);
    EXPECT_TRUE(m_xShow.m_axEffects.empty());
    EXPECT_TRUE(m_xShow.m_axShakes.empty());

    Destruct(*pxLoudClient, 1);
    ASSERT_EQ(m_xShow.m_axEffects.size(), 1u);
    const Presentation::Effect& e = m_xShow.m_axEffects[0];
    EXPECT_EQ(e.uEffect, TRAP_EFFECT);
    EXPECT_EQ(e.xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    // The blast points along negative y, which is up here: the ground query runs towards larger y.
    EXPECT_EQ(e.xForward, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(e.uFlags, 15u);
    EXPECT_EQ(e.uCreator, 6871u);
    EXPECT_FLOAT_EQ(e.fValue, 1.0f);
    ASSERT_EQ(m_xShow.m_axShakes.size(), 1u);
    EXPECT_EQ(m_xShow.m_axShakes[0], std::make_pair(SHAKE, 6871u));
    // Either way the entity goes.
    EXPECT_TRUE(pxQuietClient->IsMarkedForDestruction());
    EXPECT_TRUE(pxLoudClient->IsMarkedForDestruction());
}

TEST_F(ClientTrapTest, SurfaceEffectNeedsALinkedMaterialResponse)
{
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    // No material response on the ground: nothing is played.
    m_xShow.m_uMaterialLink = 0;
    Mirror(*Place(6872, LOUD, 1234, xPlacement));
    ASSERT_EQ(m_xShow.m_axQueryStarts.size(), 1u);
    // The query starts 0.25 above the trap and is 0.5 long, so for a trap at y 2 it covers 1.75 to
    // 2.25.
    EXPECT_EQ(m_xShow.m_axQueryStarts[0], Kelto_Vector_3(1.0f, 1.75f, 3.0f));
    EXPECT_FLOAT_EQ(m_xShow.m_fQueryLength, 0.5f);
    EXPECT_TRUE(m_xShow.m_axCollisions.empty());
    // No ground at all.
    m_xShow.m_bHit = false;
    m_xShow.m_uMaterialLink = 5;
    // The material is now linked, so only the failed query can hold the effect back.
    Mirror(*Place(6873, LOUD, 1234, xPlacement));
    EXPECT_TRUE(m_xShow.m_axCollisions.empty());

    m_xShow.m_bHit = true;
    Mirror(*Place(6874, LOUD, 1234, xPlacement));
    // A count of one also shows that the two traps before this one added nothing.
    ASSERT_EQ(m_xShow.m_axCollisions.size(), 1u);
    const Presentation::Collision& c = m_xShow.m_axCollisions[0];
    EXPECT_EQ(c.uEffect, SURFACE);
    // The contact is the query's start plus the distance found: 1.75 + 0.2 = 1.95.
    EXPECT_NEAR(c.xPosition.y, 1.95f, 1e-5f);
    EXPECT_EQ(c.xNormal, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(c.uLink, 5u);
    EXPECT_EQ(c.iPart, -1);
}

TEST_F(ClientTrapTest, KillerIsFoundThroughTheAttackersOwner)
{
    Talmor_ClientEntity_Actor* pxActor = PlayerActor(6880, 1001);
    // A projectile thrown by the actor.
    Talmor_ClientProjectile_GenericProjectile* pxProjectile = OwnedProjectile(6881, pxActor->GetGuid());
    ASSERT_EQ(pxProjectile->GetOwnerGuid(), pxActor->GetGuid());

    Talmor_TrapPlacement xPlacement;
    // Owned by the actor, unlike the victims below, whose owner 1234 must not turn up as the
    // killer.
    ClientTrap* pxOwnersTrap = Mirror(*Place(6882, LOUD, pxActor->GetGuid(), xPlacement));
    struct Case
    {
        u32 uAttacker;
        u32 uKiller;
        bool bByActor;
    };
    // The attacker is followed to its owner and on to the player: projectile 6881 leads to actor
    // 6880 and so to player info 1001. The last flag is true only if the actor itself was the
    // attacker, and an unknown guid such as 4242 leaves the killer unregistered.
    const Case axCases[] = {
        {pxActor->GetGuid(), 1001, true},
        {pxProjectile->GetGuid(), 1001, false},
        {pxOwnersTrap->GetGuid(), 1001, false},
        {4242, KELTO_GUID_UNREGISTERED, false},
    };
    u32 uGuid = 6883;
    for (const Case& c : axCases)
    {
        // A fresh victim for each case, with guids from 6883 up, so that no killer is carried over
        // from the case before.
        ClientTrap* pxVictim = Mirror(*Place(uGuid++, LOUD, 1234, xPlacement));
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_uAttackerGuid = c.uAttacker;
        pxVictim->OnKilled(xHit);
        EXPECT_EQ(pxVictim->GetKillerPlayerInfoGuid(), c.uKiller) << "attacker " << c.uAttacker;
        EXPECT_EQ(pxVictim->IsKilledByActor(), c.bByActor) << "attacker " << c.uAttacker;
    }
}

TEST_F(ClientTrapTest, TheKillFeedNamesTheOwnerOfTheTrapOrProjectileThatKilled)
{
    typedef Talmor_Multiplayer_GameMessageSystem Feed;
    Feed::Initialise();
    // The player infos go on reading these locals, so the infos must be destroyed before the test
    // returns; leaving that to TearDown would be too late.
    Talmor_PlayerInfo_Stats xStatsA(1001), xStatsB(1002);
    Talmor_ClientEntity_PlayerInfo* pxInfoA = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, 1001, xStatsA);
    Talmor_ClientEntity_PlayerInfo* pxInfoB = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, 1002, xStatsB);
    pxInfoA->SetName(u"Anna");
    pxInfoB->SetName(u"Bert");
    Talmor_ClientEntity_Actor* pxActorA = PlayerActor(6890, 1001);
    Talmor_ClientEntity_Actor* pxActorB = PlayerActor(6891, 1002);
    // Each player info's puppet is its actor, as once the actor has taken its player info.
    pxInfoA->Kelto_ClientEntity_ActorController::SetPuppetGuid(pxActorA->GetGuid());
    // Naming the base class calls its version directly, without virtual dispatch. The link is
    // needed in this direction too: PlayerActor only tells the actor about its player info.
    pxInfoB->Kelto_ClientEntity_ActorController::SetPuppetGuid(pxActorB->GetGuid());
    ASSERT_EQ(pxInfoA->GetActor(), pxActorA);

    Talmor_ClientProjectile_GenericProjectile* pxProjectile = OwnedProjectile(6892, pxActorA->GetGuid());
    Talmor_TrapPlacement xPlacement;
    ClientTrap* pxTrapA = Mirror(*Place(6893, LOUD, pxActorA->GetGuid(), xPlacement));
    ClientTrap* pxLevelTrap = Mirror(*Place(6894, LOUD, KELTO_GUID_UNREGISTERED, xPlacement));
    ASSERT_NE(pxTrapA, nullptr);
    ASSERT_NE(pxLevelTrap, nullptr);

    struct Case
    {
        u32 uSource;
        u32 uVictim;
        const char16_t* wszKiller;
        u32 uKind;
    };
    // A trap's kill keeps the trap kind even when the victim owns the trap, while a projectile
    // that kills its owner has a kind of its own.
    const Case axCases[] = {
        {pxTrapA->GetGuid(), pxActorB->GetGuid(), u"Anna", Feed::DEATH_TRAP},
        {pxTrapA->GetGuid(), pxActorA->GetGuid(), u"Anna", Feed::DEATH_TRAP},
        {pxLevelTrap->GetGuid(), pxActorB->GetGuid(), u"", Feed::DEATH_TRAP},
        {pxProjectile->GetGuid(), pxActorB->GetGuid(), u"Anna", Feed::DEATH_PROJECTILE},
        {pxProjectile->GetGuid(), pxActorA->GetGuid(), u"Anna", Feed::DEATH_OWN_PROJECTILE},
        {pxActorA->GetGuid(), pxActorB->GetGuid(), u"Anna", Feed::DEATH_OTHER_PLAYER},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uSource);
        const u32 uBefore = Feed::GetNumKilledMessages();
        Feed::OnPlayerKilled(c.uSource, c.uVictim);
        // The feed holds at most KILLED_LINES entries, so once it is full a further kill leaves
        // the count unchanged.
        ASSERT_EQ(Feed::GetNumKilledMessages(), std::min(uBefore + 1, Feed::KILLED_LINES));
        // Index 0 is the newest entry, whatever the number of lines.
        const Talmor_GameMessage_Killed* pxEntry = Feed::GetKilledMessage(0);
        ASSERT_NE(pxEntry, nullptr);
        EXPECT_EQ(std::u16string(pxEntry->m_wszKillerName), c.wszKiller);
        EXPECT_EQ(std::u16string(pxEntry->m_wszVictimName), c.uVictim == pxActorA->GetGuid() ? u"Anna" : u"Bert");
        // The entry is matched to its kind through the icon, by comparing the four values of its
        // rectangle.
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(pxEntry->m_xDeathIcon.m_afRect[u], Feed::GetDeathIcon(c.uKind).m_afRect[u]) << "corner " << u;
    }
    Feed::Shutdown();
    // The player infos go before the stats they read.
    Kelto_Entity_System::DestroyAllEntities();
}

TEST_F(ClientTrapTest, WireFollowsTheAnchorUnlessItIsTooShort)
{
    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    xPlacement.m_xWireEnd = Kelto_Vector_3(0.0f, 0.0f, 4.0f);
    m_xShow.m_xMineMarker = Kelto_Vector_3(0.0f, 0.5f, 0.0f);

    // The anchor's marker lies a hair from the mine's marker: the wire keeps the marker's orientation.
    m_xShow.m_xAnchorMarker = Kelto_Vector_3(0.0f, 0.5f, 0.0005f);
    // The markers are 0.0005 apart, too close to give the wire a direction.
    ClientMine* pxShort = dynamic_cast<ClientMine*>(Mirror(*Place(6890, MINE, 1234, xPlacement)));
    ASSERT_NE(pxShort, nullptr);
    // The wire's end stays where the server placed it; the anchor read below is the marker's
    // position instead, so the two may differ.
    EXPECT_EQ(pxShort->GetWireEnd(), Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    EXPECT_EQ(pxShort->GetWireStart(), m_xShow.m_xMineMarker);
    // The first column decides this check: the tiny gap also lies along z, so the third column
    // would be the same had the wire been turned along it.
    EXPECT_EQ(pxShort->GetWireStartOrientation().GetColumn0(), m_xShow.m_xMineMarkerOrientation.GetColumn0());
    EXPECT_EQ(pxShort->GetWireStartOrientation().GetColumn2(), m_xShow.m_xMineMarkerOrientation.GetColumn2());
    Kelto_Vector_3 xAnchor;
    pxShort->GetWireAnchor(xAnchor);
    EXPECT_EQ(xAnchor, m_xShow.m_xAnchorMarker);

    // A real wire faces along itself.
    m_xShow.m_xAnchorMarker = Kelto_Vector_3(0.0f, 0.5f, 4.0f);
    ClientMine* pxLong = dynamic_cast<ClientMine*>(Mirror(*Place(6891, MINE, 1234, xPlacement)));
    ASSERT_NE(pxLong, nullptr);
    const Kelto_Vector_3 xForward = pxLong->GetWireStartOrientation().GetColumn2();
    // From (0, 0.5, 0) to (0, 0.5, 4) the wire runs 4 along z, which is (0, 0, 1) at unit length.
    EXPECT_NEAR(xForward.z, 1.0f, 1e-5f);

    // Without the anchor's marker the wire end stands in.
    m_xShow.m_bAnchorMarker = false;
    // The mine was made while the marker existed, so this answer shows that the anchor is looked
    // up again at each call.
    pxLong->GetWireAnchor(xAnchor);
    EXPECT_EQ(xAnchor, Kelto_Vector_3(0.0f, 0.0f, 4.0f));
    // The level's trip-mine volumes look for the anchors of every placed mine.
    std::vector<Kelto_Vector_3> axPlaced;
    Talmor_Trigger_LocalPlayer::Get().GetPlacedTripMinePositions(axPlaced);
    // The short mine and the long one; their server halves are not counted. With the marker still
    // off, both report their wire's end.
    EXPECT_EQ(axPlaced.size(), 2u);
    EXPECT_NE(std::find(axPlaced.begin(), axPlaced.end(), Kelto_Vector_3(0.0f, 0.0f, 4.0f)), axPlaced.end());
    // The animations and the attachment go with the mine.
    pxLong->PreDestructionShutdown();
    delete pxLong;
    // Only the long mine's three handles, the attachment before the animations. The exact match
    // also shows that deleting the mine after its shutdown gives nothing up twice.
    EXPECT_EQ(m_xShow.m_auDestroyed, std::vector<u32>({77, WIRE_SKIN, ANCHOR_SKIN}));
}

// With no presentation of a test's own, an exploding trap's blast is the particle system's effect
// and the shake system's shake, both made by the trap, and the effect goes with the trap. Skins
// and effects the level does not hold make nothing and are not reported: a trip mine without its
// anchor's skin anchors its wire at the wire's end.
TEST_F(ClientTrapTest, TheBlastReachesTheParticleAndShakeSystems)
{
    const u32 uBLAST_SOURCE = 0x6853;
    const u32 uBANK = 0x6853Bu;
    Kelto_Resource_System::CreateResourceBank(uBANK, "Trap blast tests", 3);
    Kelto_Resource_System::SetCurrentResourceBank(uBANK);
    Kelto_PFX_System::Initialise();
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::UnloadTemplates();
    // The effect's one source names this trail by the same hash, so the trail must be stored for
    // the effect to have something to run.
    Kelto_PFX_TrailTemplateStorage::Get().Add(uBLAST_SOURCE, new Kelto_PFX_Trail_Template(), "trap_blast_trail");
    Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
    pxTemplate->m_uNumSources = 1;
    pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
    pxTemplate->m_pxSources[0].m_bIsTrail = true;
    pxTemplate->m_pxSources[0].m_uTemplateHash = uBLAST_SOURCE;
    // Long enough that the effect does not run out by itself during the test; its end is then due
    // to the trap's release.
    pxTemplate->m_fDuration = 10.0f;
    Kelto_PFX_EffectTemplateStorage::Get().Add(TRAP_EFFECT, pxTemplate, "trap_blast");
    Kelto_Blueprint_Type* pxShakes = Kelto_Blueprint_System::CreateType(Kelto_Shake_System::BLUEPRINT_TYPE, 8);
    ASSERT_NE(pxShakes, nullptr);
    Kelto_Blueprint* pxShake = KELTO_NEW Kelto_Blueprint;
    pxShake->SetHashes(SHAKE, 0);
    // The shake blueprint is in its type before the shake system is initialised.
    pxShakes->GetBlueprints().Insert(SHAKE, pxShake);
    Kelto_Shake_System::Initialise();
    ClientTrap::SetPresentation(nullptr);
    // Setting null does not leave the traps without a presentation: a built-in one takes over, and
    // it must not be the recorder.
    ASSERT_NE(ClientTrap::GetPresentation(), nullptr);
    EXPECT_NE(ClientTrap::GetPresentation(), &m_xShow);

    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    {
        Kelto_TestAssertCapture xAsserts;
        ClientTrap* pxQuiet = Mirror(*Place(6880, LOUD, 1234, xPlacement));
        ClientTrap* pxLoud = Mirror(*Place(6881, LOUD, 1234, xPlacement));
        ASSERT_NE(pxQuiet, nullptr);
        ASSERT_NE(pxLoud, nullptr);
        Destruct(*pxQuiet, 0);
        // Neither system has anything from the quiet trap, so the counts of one that follow belong
        // to the loud one.
        EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 0u);
        EXPECT_EQ(Kelto_Shake_System::GetNumShakes(), 0u);

        Destruct(*pxLoud, 1);
        ASSERT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 1u);
        ASSERT_EQ(Kelto_Shake_System::GetNumShakes(), 1u);
        const std::vector<s32> aiShakes = Kelto_Shake_System::GetHandlesInTableOrder();
        ASSERT_EQ(aiShakes.size(), 1u);
        EXPECT_EQ(Kelto_Shake_System::FindShake(aiShakes[0])->m_uSourceGuid, 6881u);

        // The mine's anchor skin is not in this level.
        xPlacement.m_xWireEnd = Kelto_Vector_3(4.0f, 2.0f, 3.0f);
        // The wire's skin is not in this level either. The capture must still be empty at the end
        // of the block, so both absences have to pass without an assert.
        ClientMine* pxMine = dynamic_cast<ClientMine*>(Mirror(*Place(6882, MINE, 1234, xPlacement)));
        ASSERT_NE(pxMine, nullptr);
        pxMine->Update();
        Kelto_Vector_3 xAnchor;
        pxMine->GetWireAnchor(xAnchor);
        EXPECT_EQ(xAnchor, pxMine->GetWireEnd());
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.DebugOutput();
    }
    // The trap's blast is a particle effect the trap made; it is released with the trap.
    ASSERT_NE(Kelto_ClientEntity_PhysicalObject::FindByGUIDIncludingMarked(6881), nullptr);
    // The destruct message only marked the trap, which is why the lookup above still finds it; the
    // entity and its hold on the effect go here.
    Kelto_Entity_System::ProcessDeletions();
    EXPECT_EQ(Kelto_ClientEntity_PhysicalObject::FindByGUIDIncludingMarked(6881), nullptr);
    // One update takes the release, the next sweeps the effect.
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 0u);

    Kelto_Shake_System::Shutdown();
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::UnloadTemplates();
    Kelto_PFX_System::Shutdown();
    // The bank was made before the systems that use it and goes after they are shut down.
    Kelto_Resource_System::DestroyResourceBank(uBANK);
}

// With no presentation of a test's own and the anchor's skin in the level, the anchor is an
// animation of that skin at the wire's end, turned as the wire: its marker is the anchor the
// level's trip-mine volumes look for. The animation plays with the mine and goes with it.
TEST_F(ClientTrapTest, TheMinesAnchorIsAnAnimationOfItsSkin)
{
    const u32 uBANK = 0x6854Bu;
    Kelto_Resource_System::CreateResourceBank(uBANK, "Trap anchor tests", 3);
    Kelto_Resource_System::SetCurrentResourceBank(uBANK);
    bool bMade = false;
    // The marker sits 0.5 along y in the skin's own space, off the origin, so that the placement's
    // turn shows in where it ends up.
    Kelto_TestMarkerSkin(ANCHOR_SKIN_NAME, ClientMine::uWIRE_MARKER, Kelto_Vector_3(0.0f, 0.5f, 0.0f), &bMade);
    ASSERT_TRUE(bMade);
    ClientTrap::SetPresentation(nullptr);

    Talmor_TrapPlacement xPlacement;
    xPlacement.m_xWireEnd = Kelto_Vector_3(4.0f, 2.0f, 3.0f);
    // A quarter turn about x: the marker half a metre up the skin lies half a metre along z.
    const f32 fS45 = std::sqrt(0.5f);
    // Half of the 90 degree turn is 45, whose sine and cosine are both the root of 0.5: x holds
    // the sine and w, the last value, the cosine.
    xPlacement.m_xWireOrientation = Kelto_Quat(fS45, 0.0f, 0.0f, fS45);
    {
        Kelto_TestAssertCapture xAsserts;
        ClientMine* pxMine = dynamic_cast<ClientMine*>(Mirror(*Place(6892, MINE, 1234, xPlacement)));
        ASSERT_NE(pxMine, nullptr);
        pxMine->Update();
        Kelto_Vector_3 xAnchor;
        pxMine->GetWireAnchor(xAnchor);
        EXPECT_NEAR(xAnchor.x, 4.0f, 1e-4f);
        EXPECT_NEAR(xAnchor.y, 2.0f, 1e-4f);
        // The turn takes the marker's (0, 0.5, 0) to (0, 0, 0.5); added to the wire's end at (4,
        // 2, 3) that gives (4, 2, 3.5).
        EXPECT_NEAR(xAnchor.z, 3.5f, 1e-4f);
        std::vector<Kelto_Vector_3> axPlaced;
        Talmor_Trigger_LocalPlayer::Get().GetPlacedTripMinePositions(axPlaced);
        ASSERT_EQ(axPlaced.size(), 1u);
        // The trigger gets the marker's position and not the wire's end, which would be 3.
        EXPECT_NEAR(axPlaced[0].z, 3.5f, 1e-4f);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.DebugOutput();
        // The mine and its animation must be gone before the bank that holds the skin is destroyed
        // below.
        pxMine->PreDestructionShutdown();
        delete pxMine;
    }
    Kelto_Resource_System::DestroyResourceBank(uBANK);
}
