/*
 * Checks the armoured car by building a server car, mirroring it to a client car and feeding that
 * client update records or messages. The tests cover destruction and what it removes, fuel caps
 * and the wreck states they choose, the fields of the update record, vision timers, turret sounds
 * and the version word of the saved record. Saved cars go through Chunk and Load, which turn a car
 * into bytes and back under a new guid. The fixture's m_xWorld and m_xShow record wreck states and
 * sounds across a test, so the tests clear them before the step they measure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_timers.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_wheeledvehicle_test_support.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

using namespace talmor_wheeledvehicle_test;

namespace
{
typedef Talmor_ServerVehicle_ArmouredCar Car;
typedef Talmor_ClientVehicle_ArmouredCar ClientCar;

// Further cars in a test take guids offset from this one, so that no two of them share a guid.
const u32 CAR_GUID = 7503;

class ArmouredCarTest : public WheeledVehicleFixture
{
protected:
    Car* MakeCar(u32 uGuid = CAR_GUID, u32 uBlueprint = ARMOURED)
    {
        Car* pxCar = MakeServer<Car>(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid, uBlueprint);
        pxCar->PostLoadInitialise();
        return pxCar;
    }
    static std::vector<u8> Chunk(Car& rxCar)
    {
        Kelto_Chunk_Memory_Stream xStream(4096, true);
        rxCar.WriteToChunkStream(xStream);
        return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    }
    // A car loaded from the record, as level or save data makes it.
    static Car* Load(const std::vector<u8>& auc, u32 uGuid)
    {
        // The order matters: the blueprint hashes are set and the record is read before the
        // blueprint is applied and post-load runs, so those last steps already know whether the
        // car was saved destroyed.
        Car* pxCar = new Car(TALMOR_ENTITYCLASS_ARMOUREDCAR, uGuid, true);
        pxCar->SetBlueprintTypeHash(VEHICLE_TYPE);
        pxCar->SetBlueprintHash(ARMOURED);
        talmor_triggers_test::Read(*pxCar, auc);
        pxCar->ApplyOwnBlueprint();
        pxCar->PostLoadInitialise();
        return pxCar;
    }
    static void Destroy(Car& rxCar, s32 iPart)
    {
        // One hit of 5000 is enough to destroy the car in these tests. The part decides how it is
        // destroyed: 0 names no particular part, while a fuel cap's part key selects that cap's
        // wreck state.
        Talmor_PhysicalObject_DamageRequest xDamage;
        xDamage.m_fAmount = 5000.0f;
        xDamage.m_iHitPart = iPart;
        rxCar.ApplyDamage(xDamage, false, false);
    }
};

TEST_F(ArmouredCarTest, ACarSavedDestroyedHasNoWeaponsNorPartsSoundsOrInventoryOnItsClients)
{
    // The intact car is the control: it shows that the inventory and its groups do exist on both
    // sides before destruction, so their absence later means something.
    Car* pxIntact = MakeCar();
    ASSERT_NE(pxIntact->GetInventorySystem(), nullptr);
    EXPECT_NE(pxIntact->GetInventorySystem()->GetGroup(Car::uVEHICLE_GUN_GROUP), nullptr);
    EXPECT_NE(pxIntact->GetInventorySystem()->GetGroup(Car::uWEAPONS_GROUP), nullptr);
    EXPECT_FALSE(pxIntact->GetInventorySystem()->IsMaster()) << "the clients hold the master copy";
    ClientCar* pxIntactClient = Mirror<ClientCar>(*pxIntact);
    ASSERT_NE(pxIntactClient, nullptr);
    ASSERT_NE(pxIntactClient->GetInventorySystem(), nullptr);
    EXPECT_TRUE(pxIntactClient->GetInventorySystem()->IsMaster());

    Destroy(*pxIntact, 0);
    ASSERT_TRUE(pxIntact->IsDestroyed());
    EXPECT_EQ(pxIntact->GetInventorySystem(), nullptr) << "destruction deletes the inventory";
    Car* pxLoaded = Load(Chunk(*pxIntact), CAR_GUID + 1);
    EXPECT_TRUE(pxLoaded->IsDestroyed());
    EXPECT_EQ(pxLoaded->GetInventorySystem(), nullptr);

    // Drops the sounds recorded so far, leaving only what the client of the loaded car may play.
    m_xShow.m_axPlays.clear();
    ClientCar* pxClient = Mirror<ClientCar>(*pxLoaded);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_TRUE(pxClient->IsDestroyed());
    for (u32 u = 0; u < ClientCar::uNUM_ATTACHMENTS; ++u)
        EXPECT_EQ(pxClient->GetAttachmentBlueprintHash(u), 0u) << u;
    // The record claims a speed of 4 as well as destruction. Movement would normally bring sounds,
    // so silence after the update shows that the destroyed state wins.
    Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
    xRecord.m_xCar.m_xVehicle.m_uIsVehicleDestroyed = 1;
    xRecord.m_xCar.m_xVehicle.m_fVelocity = 4.0f;
    Apply(*pxClient, xRecord, 1.0f);
    pxClient->Update();
    EXPECT_EQ(pxClient->GetInventorySystem(), nullptr);
    EXPECT_TRUE(pxClient->AreSoundsSilenced());
    EXPECT_TRUE(m_xShow.m_axPlays.empty());
}

TEST_F(ArmouredCarTest, ADestroyMessageDeletesTheClientInventoryAndLaterItemMessagesAreSwallowed)
{
    for (u16 usDestroy : {(u16)TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP, (u16)TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE})
    {
        SCOPED_TRACE(usDestroy);
        // The parity of the message id is added to the guid, giving 7503 or 7504, so the two
        // rounds use separate cars as long as the two ids differ in parity.
        ClientCar* pxClient = Mirror<ClientCar>(*MakeCar(CAR_GUID + usDestroy % 2));
        ASSERT_NE(pxClient->GetInventorySystem(), nullptr);
        Hand(*pxClient, usDestroy, nullptr, 0, pxClient->GetGuid());
        EXPECT_TRUE(pxClient->IsDestroyed());
        EXPECT_EQ(pxClient->GetInventorySystem(), nullptr);
        const u8 aucItem[16] = {};
        for (u16 usItem : {(u16)TALMOR_MSGID_ITEM_BEGIN_USING, (u16)TALMOR_MSGID_ITEM_BEGIN_IDLING,
                           (u16)TALMOR_MSGID_ITEM_REQUEST_BEGIN_USAGE, (u16)TALMOR_MSGID_ITEM_REQUEST_END_USAGE})
        {
            // The messages arrive when there is no inventory left to take them. True means the car
            // has consumed them, and the test frees each message itself because it allocated it.
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usItem, sizeof(aucItem), 0, aucItem);
            EXPECT_TRUE(pxClient->HandleMessage(pxMessage)) << usItem;
            Kelto_Network::FreeMessage(pxMessage);
        }
        // A record after the destruction makes no new inventory.
        Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
        xRecord.m_xCar.m_xVehicle.m_uIsVehicleDestroyed = 1;
        Apply(*pxClient, xRecord, 2.0f);
        EXPECT_EQ(pxClient->GetInventorySystem(), nullptr);
    }
}

TEST_F(ArmouredCarTest, EveryFuelCapNeedsItsPartGroupAndChoosesItsWreckState)
{
    struct Case
    {
        u32 uBlueprint;
        u32 uFuelCap;
        u32 uState;
    };
    // Caps 0 to 3 share one wreck state, tested at both ends of that range, while caps 4 and 5
    // have their own. The last row repeats cap 4 with the other blueprint.
    const Case axCases[] = {{ARMOURED, 0, WRECK_CAPS_0_TO_3}, {ARMOURED, 3, WRECK_CAPS_0_TO_3},
                            {ARMOURED, 4, WRECK_CAP_0},       {ARMOURED, 5, WRECK_CAP_1},
                            {ARMOURED_B, 4, WRECK_CAP_0}};
    // Maps a fuel cap's index to the attachment that is its part: cap 0 is attachment 5, cap 4 is
    // attachment 10 and cap 5 is attachment 12.
    const u32 auPartAttachments[] = {5, 6, 7, 8, 10, 12};
    u32 uGuid = CAR_GUID;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uFuelCap);
        Car* pxCar = MakeCar(uGuid++, x.uBlueprint);
        ClientCar* pxClient = Mirror<ClientCar>(*pxCar);
        ASSERT_NE(pxClient, nullptr);
        // The server's part key and the client's attachment key come from separate classes and
        // must agree, or a hit on the visible cap would not be recognised by the server.
        EXPECT_EQ(pxCar->GetFuelCapPartKey(x.uFuelCap), ClientCar::GetDefaultAttachmentKey(auPartAttachments[x.uFuelCap]));
        // Cleared for each case, because the comparison below wants exactly one wreck state, not
        // merely the right one among several.
        m_xWorld.m_auWreckStates.clear();
        Destroy(*pxCar, static_cast<s32>(pxCar->GetFuelCapPartKey(x.uFuelCap)));
        EXPECT_EQ(m_xWorld.m_auWreckStates, std::vector<u32>{x.uState});
    }
    // The caps run from 0 to 5, so index 6 is out of range and gives the key 0.
    EXPECT_EQ(MakeCar(uGuid++)->GetFuelCapPartKey(6), 0u);

    // With group B alone the only fuel cap is cap 4: its part is attachment 10.
    ClientCar* pxB = Mirror<ClientCar>(*MakeCar(uGuid++, ARMOURED_B));
    // Attachments 0 to 3, 9 and 10 carry a part with this blueprint; the others stay at 0.
    for (u32 u = 0; u < ClientCar::uNUM_ATTACHMENTS; ++u)
        EXPECT_EQ(pxB->GetAttachmentBlueprintHash(u), (u < 4 || u == 9 || u == 10) ? PART : 0u) << u;
    for (u32 u = 0; u < ClientCar::uNUM_FUEL_CAPS; ++u)
    {
        // Part 0xF10 + u belongs to cap u and its bullet camera is 0xB10 + u. For cap 4 that is
        // 0xF14 and 0xB14; parts of the absent caps are refused and have no camera.
        EXPECT_EQ(pxB->IsFuelCapPart(0xF10 + u), u == 4) << u;
        EXPECT_EQ(pxB->GetBulletCamBlueprintForPart(0xF10 + u), u == 4 ? 0xB10 + u : 0u) << u;
    }
    EXPECT_EQ(ClientCar::GetFuelCapHitPartKey(4), 0x1D6BD276u);
    EXPECT_EQ(ClientCar::GetFuelCapHitPartKey(6), 0u);
}

TEST_F(ArmouredCarTest, TheRecordCarriesTwoPassengersAndTheTurretState)
{
    Car* pxCar = MakeCar();
    VehicleBrainDouble xBrain;
    pxCar->SetVehicleBrain(&xBrain);
    EXPECT_EQ(pxCar->GetPassengerCount(), 2u) << "with every seat empty";
    pxCar->SetTurretAimDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxCar->SetTimeToPlayTurretAnimUntil(0.5f);
    pxCar->SetTurretAnimDirectionIsLeft(true);
    pxCar->SetMovementAngle(0.75f);
    // Discards updates already sent, so that the first message taken below is the one sent by the
    // call on the next line.
    TakeSent(KELTO_MSG_CLIENTUPDATE);
    pxCar->SendClientUpdate();
    std::vector<kelto_network_test::SentMessage> axSent = TakeSent(KELTO_MSG_CLIENTUPDATE);
    ASSERT_FALSE(axSent.empty());
    Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
    ASSERT_TRUE(xRecord.Read(axSent[0].aucData.data(), (u32)axSent[0].aucData.size()));
    EXPECT_EQ(xRecord.m_xCar.m_xVehicle.m_uPassengerCount, 2u);
    EXPECT_EQ(xRecord.m_uTurretAnimDirectionIsLeft, 1u);
    EXPECT_FLOAT_EQ(xRecord.m_fTimeToPlayTurretAnimUntil, 0.5f);
    EXPECT_EQ(xRecord.m_xTurretAimDir, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(xRecord.m_xCar.m_fMovementAngle, 0.75f);

    // The client-create data brings the turret state too.
    ClientCar* pxClient = Mirror<ClientCar>(*pxCar);
    EXPECT_FLOAT_EQ(pxClient->GetTurretAnimTime(), 0.5f);
    EXPECT_TRUE(pxClient->IsTurretAnimDirectionLeft());
    EXPECT_TRUE(pxClient->IsValidTarget(true));
    // The aim point on a vehicle is its turret marker, else 1.5 up its up axis (the model's -y).
    Kelto_Vector_3 xAim;
    // With the world double in place the marker's position is returned as it is, not added to the
    // car's.
    Car::GetAimPoint(*pxCar, xAim);
    EXPECT_EQ(xAim, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxCar->SetPosition(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    // Without a world there is no marker, so the fallback applies: up is (0, -1, 0), and 1.5 of it
    // added to (2, 0, 0) gives (2, -1.5, 0). The double is put back at once because the rest of
    // the fixture uses it.
    Talmor_Vehicle_World::Set(nullptr);
    Car::GetAimPoint(*pxCar, xAim);
    Talmor_Vehicle_World::Set(&m_xWorld);
    EXPECT_EQ(xAim, Kelto_Vector_3(2.0f, -1.5f, 0.0f));
    // The brain is a local of this test, so the car must let go of it before it goes out of scope.
    pxCar->SetVehicleBrain(nullptr);
}

TEST_F(ArmouredCarTest, AVisionTimerRisesAtOnceFallsSmoothlyAndOneHundredMeansNone)
{
    MakePlayer(talmor_triggers_test::PLAYER_A, 7509, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0);
    ClientCar* pxClient = Mirror<ClientCar>(*MakeCar());
    // Applies a record whose slot 0 holds the given value, the slot read back below for PLAYER_A.
    // The field is in hundredths of the shown timer: 0.05 becomes 5.
    auto Timer = [&](f32 fField, f32 fTime) {
        Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
        xRecord.m_xVision.m_afVisionTimers[0] = fField;
        xRecord.m_xVision.m_afVisionTimers[1] = 0.1f;
        Apply(*pxClient, xRecord, fTime);
    };
    Timer(0.05f, (f32)Kelto_Timers::GetSyncedTime());
    pxClient->Update();
    EXPECT_FLOAT_EQ(pxClient->GetVisionTimer(talmor_triggers_test::PLAYER_A), 5.0f) << "a rise shows at once";
    Frame(1.0);
    Timer(0.02f, (f32)Kelto_Timers::GetSyncedTime());
    pxClient->Update();
    EXPECT_FLOAT_EQ(pxClient->GetVisionTimer(talmor_triggers_test::PLAYER_A), 5.0f) << "a fall starts from the old value";
    Frame(0.5);
    pxClient->Update();
    // The fall from 5 to 2 is spread over one second, so half a second in, the timer shows 5 - 3 *
    // 0.5 = 3.5.
    EXPECT_NEAR(pxClient->GetVisionTimer(talmor_triggers_test::PLAYER_A), 3.5f, 0.01f);
    Frame(0.5);
    pxClient->Update();
    EXPECT_NEAR(pxClient->GetVisionTimer(talmor_triggers_test::PLAYER_A), 2.0f, 0.01f);
    Frame(0.1);
    // A field of 1.0 stands for 100, which means no vision, so the timer goes to fNO_VISION at
    // once and does not climb to 100.
    Timer(1.0f, (f32)Kelto_Timers::GetSyncedTime());
    pxClient->Update();
    EXPECT_EQ(pxClient->GetVisionTimer(talmor_triggers_test::PLAYER_A), Talmor_ClientEntity_Vehicle::fNO_VISION);
    EXPECT_EQ(pxClient->GetVisionTimer(7777), Talmor_ClientEntity_Vehicle::fNO_VISION) << "no such player";
    // Slot 0 now means no vision, but slot 1 still carries 0.1.
    EXPECT_TRUE(pxClient->HasVisionTimers());
}

TEST_F(ArmouredCarTest, TurretSoundsFollowTheAimAndTheTurretAnimation)
{
    ClientCar* pxClient = Mirror<ClientCar>(*MakeCar());
    RecordingAnimationHandler* pxHandler = m_xShow.m_axHandlers[CAR_GUID];
    ASSERT_NE(pxHandler, nullptr);
    // The handler's turret value is the reference for the turning sound. Against 0.5, times of
    // 0.56 and 0.44 are 0.06 away and count as turning, while 0.54 and 0.5 are too close.
    pxHandler->m_fTurretValue = 0.5f;
    struct Case
    {
        Kelto_Vector_3 xAim;
        f32 fAnimTime;
        bool bMotor;
        bool bTurning;
    };
    // The motor sound depends on how far the aim has moved since the record before: the repeated
    // aim and the shift of 0.02 leave it silent, the swing to (0, 0, 1) starts it. The rows
    // therefore have to run in this order.
    const Case axCases[] = {{Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0.56f, true, true},
                            {Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0.54f, false, false},
                            {Kelto_Vector_3(1.0f, 0.0f, 0.02f), 0.44f, false, true},
                            {Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.5f, true, false}};
    // Each record gets a later time than the one before it, so none of them looks stale to the
    // client.
    f32 fTime = 1.0f;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fAnimTime);
        Talmor_Msg_ArmouredCar_ClientUpdate xRecord;
        xRecord.m_xTurretAimDir = x.xAim;
        xRecord.m_fTimeToPlayTurretAnimUntil = x.fAnimTime;
        Apply(*pxClient, xRecord, fTime);
        fTime += 1.0f;
        pxClient->Update();
        // A handle of -1 means that the sound is not playing.
        EXPECT_EQ(pxClient->GetTurretSoundHandle(ClientCar::TURRET_MOTOR_SOUND) != -1, x.bMotor);
        EXPECT_EQ(pxClient->GetTurretSoundHandle(ClientCar::TURRET_TURNING_SOUND) != -1, x.bTurning);
    }
    // Destruction stops all six sounds.
    Hand(*pxClient, TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, nullptr, 0, CAR_GUID);
    EXPECT_TRUE(m_xShow.m_aiPlaying.empty());
}

TEST_F(ArmouredCarTest, TheRecordVersionIsReadPast)
{
    Car* pxSaved = MakeCar();
    Destroy(*pxSaved, 0);
    std::vector<u8> auc = Chunk(*pxSaved);
    ASSERT_EQ(Kelto_Endian_LoadLE32(auc.data()), 1u);
    // The version is the first little-endian word of the record. Older, current and unknown
    // numbers must all load the same car, because the value is skipped and does not select a
    // layout.
    for (u32 uVersion : {0u, 1u, 7u})
    {
        Kelto_Endian_StoreLE32(auc.data(), uVersion);
        EXPECT_TRUE(Load(auc, CAR_GUID + 10 + uVersion)->IsDestroyed()) << uVersion;
    }
}
} // namespace
