/*
 * Loads server volume triggers from hand-written chunk bytes, puts players, actors and a truck
 * inside or outside a sphere of radius 2 at the origin, and checks which GUID the trigger finds
 * and how many occupiers it counts. Some tests call the search directly. Others run Update and
 * then TakeFired, which pumps the static messages and hands over the events recorded since the
 * last call. The client half is built from the creation data that a server trigger writes, and it
 * asks the installed local player about trip mines. Entities are looked up by GUID, so a test that
 * builds the same scene again must first remove the old one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_volumetrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_volumetrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_localplayer.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

using namespace talmor_triggers_test;

namespace
{
const u32 VOLUMETRIGGER_TRIGGER = 5800;
const u32 VOLUMETRIGGER_ACTOR_A = 5801;
const u32 VOLUMETRIGGER_ACTOR_B = 5802;
const u32 VOLUMETRIGGER_AI = 5803;
const u32 TARGET = 5804;

typedef Talmor_ServerEntity_VolumeTrigger VT;

// A triggering type is a bit index in the mask, so types combine with a bitwise or: Bit(4) |
// Bit(9) is 16 + 512 = 528.
u32 Bit(u32 uType) { return 1u << uType; }

// Game part of the chunk wrapped around the engine part. Version 0 carries the type mask alone,
// and any other version passed in, even an unknown one, also gets the vehicle GUID. The default
// flag word makes the trigger switch itself off once it is untriggered.
std::vector<u8> ChunkVolumetrigger(s32 iVersion, u32 uTypes, u32 uVehicle, u32 uFlags = Kelto_ServerEntity_VolumeTrigger::FLAG_DEACTIVATE_ON_UNTRIGGER)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iVersion;
        VolumeTriggerPart(x, uFlags);
        if (iVersion == 0)
            x << uTypes;
        else
            x << uTypes << uVehicle;
    });
}

class TalmorVolumeTriggerTest : public TalmorTriggerFixture
{
protected:
    // The order matters: the chunk supplies the mask and the volume, and PostLoadInitialise then
    // works on the loaded data. The vehicle GUID is left unregistered, so tests about a target
    // vehicle build their trigger themselves.
    VT* Make(u32 uTypes, u32 uGuid = VOLUMETRIGGER_TRIGGER)
    {
        VT* pxTrigger = static_cast<VT*>(VT::Create(uGuid));
        Read(*pxTrigger, ChunkVolumetrigger(1, uTypes, KELTO_GUID_UNREGISTERED));
        pxTrigger->PostLoadInitialise();
        return pxTrigger;
    }
};

} // namespace

// Who each mask finds, and how many it counts. Actors without collision data are judged by
// their position (the report of that fallback has its own test).
TEST_F(TalmorVolumeTriggerTest, EachMaskFindsTheEntitiesItSelects)
{
    struct Case
    {
        const char* szName;
        u32 uTypes;
        bool bPlayerAInside, bPlayerBInside, bAIInside, bPlayerADead, bAIDead;
        // 999 stands for nobody found. 1000 is the answer when the all-players type is met, as no
        // single actor can be named then.
        u32 uFound;
        u32 uCount;
    };
    // Two results are easy to misread. With Bit(4) | Bit(9) and player B outside, the search ends
    // at 999 although the AI is inside, yet the count is 1. With Bit(1) | Bit(2), player A counts
    // once as a player and once as an actor, and the AI once as an actor: 1 + 2 = 3.
    const Case axCases[] = {
        {"any player, a dead player's actor counts", Bit(1), true, false, false, true, false, VOLUMETRIGGER_ACTOR_A, 1},
        {"any player, no AI", Bit(1), false, false, true, false, false, 999, 0},
        {"any actor, a dead AI never counts", Bit(2), false, false, true, false, true, 999, 0},
        {"any actor, a living AI", Bit(2), false, false, true, false, false, VOLUMETRIGGER_AI, 1},
        {"all players, one outside: 999 and the AI type is never tried", Bit(4) | Bit(9), true, false, true, false,
         false, 999, 1},
        {"any player before all players", Bit(1) | Bit(4), true, false, false, false, false, VOLUMETRIGGER_ACTOR_A, 1},
        {"all players inside", Bit(4), true, true, false, false, false, 1000, 2},
        {"any AI skips players", Bit(9), true, true, true, false, false, VOLUMETRIGGER_AI, 1},
        {"slot 1 only", Bit(7), true, true, false, false, false, VOLUMETRIGGER_ACTOR_B, 1},
        {"slot 0 only", Bit(8), false, true, false, false, false, 999, 0},
        {"an entity selected twice counts twice", Bit(1) | Bit(2), true, false, true, false, false, VOLUMETRIGGER_ACTOR_A, 3},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // These actors have no collision data, so each position test raises a report, and the
        // capture takes it in.
        Kelto_TestAssertCapture xCapture;
        VT* pxTrigger = Make(x.uTypes);
        // Player A gets slot 0 and player B slot 1, which is what the Bit(8) and Bit(7) rows tell
        // apart.
        Talmor_ServerEntity_Actor* pxA = MakePlayer(PLAYER_A, VOLUMETRIGGER_ACTOR_A, x.bPlayerAInside ? INSIDE : OUTSIDE, 0);
        MakePlayer(PLAYER_B, VOLUMETRIGGER_ACTOR_B, x.bPlayerBInside ? INSIDE : OUTSIDE, 1);
        Talmor_ServerEntity_Actor* pxAI = MakeActor(VOLUMETRIGGER_AI, x.bAIInside ? INSIDE : OUTSIDE);
        if (x.bPlayerADead)
            pxA->SetHealth(0.0f);
        if (x.bAIDead)
            pxAI->SetHealth(0.0f);
        EXPECT_EQ(pxTrigger->FindTriggeringEntity(), x.uFound);
        EXPECT_EQ(pxTrigger->CountOccupiers(), x.uCount);
        // The next round uses the same trigger, actor and player GUIDs again, so both the entities
        // and the player stats must go first.
        Kelto_Entity_System::DestroyAllEntities();
        Talmor_PlayerInfo_Stats::DestroyAll();
    }
}

TEST_F(TalmorVolumeTriggerTest, TargetActorAndNumberedPlayersAreLookedUpByGuid)
{
    Kelto_TestAssertCapture xCapture;
    VT* pxTrigger = static_cast<VT*>(VT::Create(VOLUMETRIGGER_TRIGGER));
    // The engine part's watched object is the target actor.
    Read(*pxTrigger, Bytes([](Kelto_Chunk_Stream& x) {
        // Written out by hand because VolumeTriggerPart puts an unregistered GUID where this test
        // needs TARGET. The two leading words are the game version 1 and the engine version 5.
        x << (s32)1 << (s32)5;
        TriggerParts(x, true);
        x << (u32)Kelto_ServerEntity_VolumeTrigger::FLAG_DEACTIVATE_ON_UNTRIGGER << TARGET << (u32)999;
        x << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f << (u32)999 << -1.0f << 0.0f;
        SphereGroup(x);
        // Type 0 is the target actor, type 5 player 1000 and type 6 player 1001. The vehicle GUID
        // that follows belongs to version 1 and must be written even though no vehicle type is
        // selected.
        x << (Bit(0) | Bit(5) | Bit(6)) << (u32)999;
    }));
    EXPECT_EQ(pxTrigger->FindTriggeringEntity(), 999u);
    // Entities are added from the highest type to the lowest, so each one takes the answer over
    // from the one before. Both players stand in slot 0, which shows that these types go by player
    // GUID and not by slot.
    MakePlayer(1001, VOLUMETRIGGER_ACTOR_B, INSIDE);
    EXPECT_EQ(pxTrigger->FindTriggeringEntity(), VOLUMETRIGGER_ACTOR_B) << "player 1001 is the second player";
    MakePlayer(1000, VOLUMETRIGGER_ACTOR_A, INSIDE);
    EXPECT_EQ(pxTrigger->FindTriggeringEntity(), VOLUMETRIGGER_ACTOR_A) << "the first player's type comes first";
    MakeActor(TARGET, INSIDE);
    EXPECT_EQ(pxTrigger->FindTriggeringEntity(), TARGET);
    // One occupier for each of the three types: the target, player 1000 and player 1001.
    EXPECT_EQ(pxTrigger->CountOccupiers(), 3u);
}

// The target vehicle is found by the GUID the level gave, counts while inside and no longer once destroyed.
TEST_F(TalmorVolumeTriggerTest, TheTargetVehicleIsFoundByItsGuidWhileInsideAndIntact)
{
    const u32 VEHICLE = 4321;
    Kelto_TestAssertCapture xCapture;
    VT* pxTrigger = static_cast<VT*>(VT::Create(VOLUMETRIGGER_TRIGGER));
    Read(*pxTrigger, ChunkVolumetrigger(1, Bit(3), VEHICLE));
    pxTrigger->PostLoadInitialise();
    // The trigger has only the GUID at this point. The trucks are created after it was initialised
    // and are still found, so the lookup happens at the time of the call.
    EXPECT_EQ(pxTrigger->FindTriggeringEntity(), 999u) << "no vehicle of that GUID";
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xAt;
        bool bDestroyed;
        u32 uFound;
        u32 uCount;
    };
    const Case axCases[] = {
        {"inside", INSIDE, false, VEHICLE, 1},
        {"outside", OUTSIDE, false, 999, 0},
        {"destroyed inside", INSIDE, true, 999, 0},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_ServerVehicle_Truck::Create(VEHICLE);
        Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(VEHICLE);
        ASSERT_NE(pxVehicle, nullptr);
        pxVehicle->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        pxVehicle->SetPosition(x.xAt);
        pxVehicle->SetDestructible(true);
        pxVehicle->SetHealth(x.bDestroyed ? 0.0f : 100.0f);
        EXPECT_EQ(pxTrigger->FindTriggeringEntity(), x.uFound);
        EXPECT_EQ(pxTrigger->CountOccupiers(), x.uCount);
        // The next round creates a truck under the same GUID, so this one has to be gone by then.
        // The trigger itself lives through all rounds.
        delete pxVehicle;
    }
}

// With nobody in the game, no player is outside, so the all-players condition holds and the first
// Update fires event 2.
TEST_F(TalmorVolumeTriggerTest, AllPlayersWithNoPlayersFiresWith1000AsTheTriggeringObject)
{
    VT* pxTrigger = Make(Bit(4));
    pxTrigger->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxTrigger->GetTriggeringObjectGuid(), 1000u);
    Kelto_Any_Type xOccupiers;
    // Only the fact that the property is answered is checked here, not the value it gives.
    ASSERT_TRUE(pxTrigger->GetProperty(0x1E6BD8B3, xOccupiers, Kelto_Any_Type()));
}

TEST_F(TalmorVolumeTriggerTest, PlayerEnteringAndLeavingFiresTheLevelEvents)
{
    Kelto_TestAssertCapture xCapture;
    VT* pxTrigger = Make(VT::uDEFAULT_TRIGGERING_TYPES);
    Talmor_ServerEntity_Actor* pxActor = MakePlayer(PLAYER_A, VOLUMETRIGGER_ACTOR_A, OUTSIDE);
    // A first Update with the player outside shows that nothing fires before the entry. Event 2
    // then marks the entry and event 4 the exit.
    pxTrigger->Update();
    EXPECT_TRUE(TakeFired().empty());
    pxActor->SetPosition(INSIDE);
    pxTrigger->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_EQ(pxTrigger->GetTriggeringObjectGuid(), VOLUMETRIGGER_ACTOR_A);
    pxActor->SetPosition(OUTSIDE);
    pxTrigger->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    EXPECT_FALSE(pxTrigger->IsActive()) << "the level's flag word asks for deactivation on untrigger";
}

TEST_F(TalmorVolumeTriggerTest, TripMineTriggersAreLeftToTheClients)
{
    Kelto_TestAssertCapture xCapture;
    VT* pxTrigger = Make(Bit(10) | Bit(1));
    // The chunk's flag word asks only for deactivation on untrigger, so the client-side flag must
    // come from the trigger itself, on account of Bit(10).
    EXPECT_NE(pxTrigger->GetFlags() & Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE, 0u);
    // The mask also holds Bit(1), and this player is inside, so a server that did evaluate the
    // trigger would fire event 2.
    MakePlayer(PLAYER_A, VOLUMETRIGGER_ACTOR_A, INSIDE);
    pxTrigger->Update();
    EXPECT_TRUE(TakeFired().empty()) << "the server never evaluates a trip-mine trigger";
    EXPECT_FALSE(xCapture.Has("Unknown triggering type"));

    // Asked anyway, the server reports the type it cannot judge and goes on with the next bits.
    pxTrigger->SetTriggeringTypes(Bit(10) | Bit(12));
    // Calling the search directly goes round Update. Player A is still inside, but neither type 10
    // nor type 12 selects a player, so the result stays 999.
    EXPECT_EQ(pxTrigger->FindTriggeringEntity(), 999u);
    EXPECT_TRUE(xCapture.Has("Unknown triggering type for volume trigger"));
}

TEST_F(TalmorVolumeTriggerTest, ChunkVersionsKeepTheDefaultsTheyDoNotCarry)
{
    struct Case
    {
        s32 iVersion;
        u32 uTypes, uVehicle;
        bool bReported;
    };
    // Version 0 has no vehicle field, so the GUID stays 999 although 4321 was passed in. Version 2
    // is reported and neither field is taken from it, so both keep their defaults.
    const Case axCases[] = {
        {0, Bit(3), 999, false},
        {1, Bit(3), 4321, false},
        {2, VT::uDEFAULT_TRIGGERING_TYPES, 999, true},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.iVersion);
        Kelto_TestAssertCapture xCapture;
        // The triggers of earlier rounds still exist, so each version gets a GUID of its own:
        // 5801, 5802 and 5803.
        VT* pxTrigger = static_cast<VT*>(VT::Create(VOLUMETRIGGER_TRIGGER + 1 + (u32)x.iVersion));
        Read(*pxTrigger, ChunkVolumetrigger(x.iVersion, Bit(3), 4321));
        EXPECT_EQ(pxTrigger->GetTriggeringTypes(), x.uTypes);
        EXPECT_EQ(pxTrigger->GetTargetVehicleGuid(), x.uVehicle);
        EXPECT_EQ(xCapture.Has("Unexpected version for Talmor volume trigger"), x.bReported);
        EXPECT_EQ(pxTrigger->FindTriggeringEntity(), 999u);
    }

    // What is written reads back the same.
    VT* pxWritten = static_cast<VT*>(VT::Create(VOLUMETRIGGER_TRIGGER + 10));
    Read(*pxWritten, ChunkVolumetrigger(1, Bit(3) | Bit(9), 4321));
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxWritten->WriteToChunkStream(xOut);
    VT* pxRead = static_cast<VT*>(VT::Create(VOLUMETRIGGER_TRIGGER + 11));
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    // Equal positions mean that the reader consumed exactly what the writer produced. A field
    // written but not read would show up here.
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxRead->GetTriggeringTypes(), Bit(3) | Bit(9));
    EXPECT_EQ(pxRead->GetTargetVehicleGuid(), 4321u);
}

TEST_F(TalmorVolumeTriggerTest, EntityWithoutCollisionDataIsJudgedByItsPositionWithAReport)
{
    VT* pxTrigger = Make(Bit(2));
    Talmor_ServerEntity_Actor* pxActor = MakeActor(VOLUMETRIGGER_AI, INSIDE);
    // A player's actor: its client twin holds the body.
    pxActor->SetPhysicsObject(nullptr);
    // Opened after the setup, so the report found below comes from the inside tests alone.
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(pxTrigger->IsEntityInside(pxActor));
    EXPECT_TRUE(xCapture.Has("Position test will be used as a fallback\nObject GUID 5803, Classification 32769"));
    pxActor->SetPosition(OUTSIDE);
    EXPECT_FALSE(pxTrigger->IsEntityInside(pxActor));
    EXPECT_FALSE(pxTrigger->IsEntityInside(nullptr));
    // Back inside first, so that the inactive state is the only reason left for the answer to be
    // false.
    pxActor->SetPosition(INSIDE);
    pxActor->SetActiveValue(0);
    EXPECT_FALSE(pxTrigger->IsEntityInside(pxActor)) << "an inactive entity is never inside";
}

TEST_F(TalmorVolumeTriggerTest, CollisionBoxTouchingTheVolumeCountsAsInside)
{
    Kelto_Physics_System::Initialise();
    VT* pxTrigger = Make(Bit(2));
    Talmor_ServerEntity_Actor* pxActor = MakeActor(VOLUMETRIGGER_AI, Kelto_Vector_3(2.8f, 0.0f, 0.0f));
    // The box reaches 1 to each side. At x = 2.8 it starts at 1.8, within the radius of 2, and at
    // x = 3.5 it starts at 2.5 and misses the sphere. Both positions are themselves outside, so
    // the position fallback could not give the first result.
    Kelto_CollisionObject_Box xBox(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxBody->SetCollisionProxyData(&xBox);
    pxActor->SetPhysicsObject(pxBody);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(pxTrigger->IsEntityInside(pxActor)) << "its box reaches into the sphere, its position does not";
        pxActor->SetPosition(Kelto_Vector_3(3.5f, 0.0f, 0.0f));
        EXPECT_FALSE(pxTrigger->IsEntityInside(pxActor));
        // No report at all means that the box was used and the position fallback was not.
        EXPECT_EQ(xCapture.Count(), 0u);
    }
    // The actor lets go of the body before the body is destroyed, and the entities go before the
    // physics system shuts down.
    pxActor->SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxBody);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
}

// ---------------------------------------------------------------------------
// Client half

namespace
{
// A local player whose mines are set directly by the test. GetHeldTripMinePosition fills in the
// position even when it returns false, so a caller must go by the return value. The case that
// holds nothing but has INSIDE as its held position depends on this.
class TripMines : public Talmor_Trigger_LocalPlayer
{
public:
    u32 GetPlayerGuid() const override { return PLAYER_A; }
    u32 GetActorGuid() const override { return VOLUMETRIGGER_ACTOR_A; }
    bool GetHeldTripMinePosition(Kelto_Vector_3& rx) const override
    {
        rx = m_xHeld;
        return m_bHolding;
    }
    void GetPlacedTripMinePositions(std::vector<Kelto_Vector_3>& rax) const override { rax = m_axPlaced; }
    bool m_bHolding = false;
    Kelto_Vector_3 m_xHeld{0.0f, 0.0f, 0.0f};
    std::vector<Kelto_Vector_3> m_axPlaced;
};

// Sends the server trigger's creation data through a create message, as a client would get it. The
// sender GUID must be set before the client is created from the message. The message is freed
// here, and the client outlives it.
Talmor_ClientEntity_VolumeTrigger* MakeClientFromServer(VT& rxServer)
{
    Kelto_Chunk_Memory_Stream xData(64, true);
    rxServer.WriteClientCreateData(xData);
    Kelto_Message* pxCreate =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xData.GetPosition(), KeltoEntityClass_VolumeTrigger,
                                       xData.GetBuffer());
    pxCreate->SetFromGuid(rxServer.GetGuid());
    Kelto_Entity_Client* pxClient = Talmor_ClientEntity_VolumeTrigger::CreateFromCreateMessage(pxCreate);
    Kelto_Network::FreeMessage(pxCreate);
    return static_cast<Talmor_ClientEntity_VolumeTrigger*>(pxClient);
}
} // namespace

TEST_F(TalmorVolumeTriggerTest, ClientFiresOnAHeldOrPlacedTripMine)
{
    VT* pxServer = Make(Bit(10));
    // Opened after the server trigger is made, so the count of zero below speaks only for reading
    // the creation data.
    Kelto_TestAssertCapture xCapture;
    Talmor_ClientEntity_VolumeTrigger* pxClient = MakeClientFromServer(*pxServer);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(xCapture.Count(), 0u) << "the whole creation data is read";
    EXPECT_EQ(pxClient->GetTriggeringTypes(), Bit(10));
    EXPECT_TRUE(pxClient->FiresEventsOnClient());

    // The dedicated server has no player and no mines: never.
    EXPECT_FALSE(pxClient->IsConditionMet());

    TripMines xPlayer;
    Talmor_Trigger_LocalPlayer::Install(&xPlayer);
    struct Case
    {
        bool bHolding;
        Kelto_Vector_3 xHeld;
        std::vector<Kelto_Vector_3> axPlaced;
        bool bMet;
    };
    // One mine inside is enough, held or placed. In {OUTSIDE, INSIDE} the first mine is 10 away
    // and misses, and the second at 0.5 meets the condition, so the search must go past a miss.
    const Case axCases[] = {
        {true, INSIDE, {}, true},
        {true, OUTSIDE, {}, false},
        {false, INSIDE, {}, false},
        {false, INSIDE, {OUTSIDE, INSIDE}, true},
        {false, INSIDE, {OUTSIDE}, false},
    };
    for (const Case& x : axCases)
    {
        xPlayer.m_bHolding = x.bHolding;
        xPlayer.m_xHeld = x.xHeld;
        xPlayer.m_axPlaced = x.axPlaced;
        EXPECT_EQ(pxClient->IsConditionMet(), x.bMet);
    }
    // Without the trip-mine bit the client answers false whatever lies in it.
    VT* pxPlain = Make(Bit(1), VOLUMETRIGGER_TRIGGER + 20);
    // The mask has no trip-mine bit, so the test sets the client-side flag itself before the
    // creation data is written.
    pxPlain->SetFlags(pxPlain->GetFlags() | Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE);
    Talmor_ClientEntity_VolumeTrigger* pxPlainClient = MakeClientFromServer(*pxPlain);
    xPlayer.m_bHolding = true;
    xPlayer.m_xHeld = INSIDE;
    EXPECT_FALSE(pxPlainClient->IsConditionMet());
    // xPlayer lives on this stack frame, so it must be uninstalled before the test returns. An
    // ASSERT placed after Install could return early and leave a dangling pointer behind.
    Talmor_Trigger_LocalPlayer::Install(nullptr);
}
