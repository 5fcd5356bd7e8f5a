/*
 * Feeds client vehicles hand-built messages and compares the state, calls and physics body that
 * result. Byte records from Update or Words go in through Hand, and the vehicle's getters or one
 * of two recording doubles show what came of them. The animation double logs its own teardown,
 * while the presentation double hands out predictable shake handles. The second fixture puts no
 * double in place, so the same presentation interface is followed through to the real shake and
 * sound event systems. Presentation, time scale and server machine override are set through static
 * calls, so a test that changes one affects whatever runs after it until it is set back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/vehicle/talmor_vehicle_test_support.h"

using namespace talmor_vehicle_test;

namespace
{
// One hash serves both fixtures: the first writes it into the vehicle blueprint as the movement
// shake, the second registers a shake blueprint under it so that the real shake system can find
// it.
const u32 SHAKE = 0x74B01;

// Logs calls into a vector that belongs to the test, because the vehicle deletes the handler and
// its own members could not be read afterwards. The vector must outlive the handler, whose
// destructor still writes to it.
class HandlerDouble : public Talmor_Vehicle_AnimationHandler
{
public:
    explicit HandlerDouble(std::vector<const char*>& rasCalls)
        : Talmor_Vehicle_AnimationHandler(nullptr), m_rasCalls(rasCalls)
    {
    }
    ~HandlerDouble() override { m_rasCalls.push_back("deleted"); }
    // This entry reads "destroyed", not the method's name; the expected sequence in the
    // destruction test is written with that word.
    void ReleaseIKUpdates() override { m_rasCalls.push_back("destroyed"); }
    void Shutdown() override { m_rasCalls.push_back("shutdown"); }
    void HandleMessage(Kelto_Message*) override { m_rasCalls.push_back("message"); }
    std::vector<const char*>& m_rasCalls;
};

// Records shakes and answers the sound calls as if no sound existed: event 0, handle -1, not
// playing. The tank test can then count shakes without a sound system running.
class ShowDouble : public Talmor_ClientVehicle_Presentation
{
public:
    s32 StartShake(u32 uShake, u32) override
    {
        // The push comes before the size is read, so the first handle is 41 and the second 42.
        // Distinct handles let a test tell which shake was stopped.
        m_auShakes.push_back(uShake);
        return 40 + (s32)m_auShakes.size();
    }
    void StopShake(s32 iHandle) override { m_aiStopped.push_back(iHandle); }
    u32 FindSoundEvent(u32) override { return 0; }
    s32 PlaySound(u32, const Kelto_Vector_3&, u32) override { return -1; }
    bool IsSoundPlaying(s32) override { return false; }
    void MoveSound(s32, const Kelto_Vector_3&) override {}
    f32 GetSoundPitch(s32) override { return 1.0f; }
    void SetSoundPitch(s32, f32) override {}
    void StopSound(s32) override {}
    std::vector<u32> m_auShakes;
    std::vector<s32> m_aiStopped;
};

class ClientVehicleTest : public VehicleFixture
{
protected:
    void TearDown() override
    {
        VehicleFixture::TearDown();
        Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
    }
    std::vector<TestType> Blueprints() override
    {
        // A single blueprint whose one parameter is the movement shake. The tank test builds its
        // server tank from this hash and expects the mirrored client to report SHAKE.
        return {VehicleBlueprints({{0x74B0A, 0x74B0A, 0, VehicleParams({H(ClientVehicle::uMOVEMENT_SHAKE, SHAKE)})}})};
    }
    ClientVehicle* MakeClient(u32 uGuid)
    {
        // The GUID reaches the new vehicle through the entity system's pending value, not through
        // a constructor argument. It has to be set before the construction and put back
        // afterwards, or an entity made later could pick up the same GUID.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        ClientVehicle* pxVehicle = new ClientVehicle(TALMOR_ENTITYCLASS_ARMOUREDCAR, true);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        return pxVehicle;
    }
    // Serialises a plain vehicle record with the four values a test varies. The wheel flags are
    // fixed at 0x2, and fields not assigned here go out with the record's own defaults.
    static std::vector<u8> Update(f32 fVelocity, f32 fAngular, u32 uMode, u32 uPassengers)
    {
        Talmor_Msg_Vehicle_ClientUpdate xRecord;
        xRecord.m_fVelocity = fVelocity;
        xRecord.m_fAngVelocity = fAngular;
        xRecord.m_eMovementMode = uMode;
        xRecord.m_uPassengerCount = uPassengers;
        xRecord.m_uWheelsDestroyedFlags = 0x2;
        std::vector<u8> auc(Talmor_Msg_Vehicle_ClientUpdate::uSIZE);
        xRecord.Serialise(auc.data());
        return auc;
    }
};
} // namespace

// Registrations are counted, not merely flagged. A refused attempt still adds to the count, so a
// caller has to unregister once per attempt, whether or not it was accepted.
TEST_F(ClientVehicleTest, ASecondBulletCameraIsRefusedUnlessForcedButStillCounts)
{
    ClientVehicle* pxVehicle = MakeClient(7450);
    const Kelto_Vector_3 xAt(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(pxVehicle->TryRegisterBulletCam(xAt, Kelto_Matrix_3x3(), false, false, false));
    EXPECT_TRUE(pxVehicle->IsRegisteredWithBulletCam());
    EXPECT_FALSE(pxVehicle->TryRegisterBulletCam(xAt, Kelto_Matrix_3x3(), false, false, false));
    EXPECT_TRUE(pxVehicle->TryRegisterBulletCam(xAt, Kelto_Matrix_3x3(), false, false, true)) << "forced";
    // Accepted, refused and forced make three, which is why the vehicle is still registered after
    // two unregister calls and free after the third.
    EXPECT_EQ(pxVehicle->GetBulletCamRegistrationCount(), 3u);
    pxVehicle->UnregisterBulletCam();
    pxVehicle->UnregisterBulletCam();
    EXPECT_TRUE(pxVehicle->IsRegisteredWithBulletCam()) << "one registration is still open";
    pxVehicle->UnregisterBulletCam();
    EXPECT_FALSE(pxVehicle->IsRegisteredWithBulletCam());
    // The capture starts here so that it sees the surplus call alone. That call is reported and
    // the count stays at 0 instead of wrapping below it.
    Kelto_TestAssertCapture xAsserts;
    pxVehicle->UnregisterBulletCam();
    EXPECT_TRUE(xAsserts.Has("Bullet cam registration count mismatch."));
    EXPECT_EQ(pxVehicle->GetBulletCamRegistrationCount(), 0u);
}

TEST_F(ClientVehicleTest, UpdatesWhilePausedKeepTheSpeedsButTakeTheRest)
{
    ClientVehicle* pxVehicle = MakeClient(7450);
    EXPECT_TRUE(Hand(*pxVehicle, KELTO_MSG_CLIENTUPDATE, Update(4.0f, 0.5f, 2, 3)));
    EXPECT_FLOAT_EQ(pxVehicle->GetVelocity(), 4.0f);
    EXPECT_FLOAT_EQ(pxVehicle->GetAngVelocity(), 0.5f);
    EXPECT_EQ(pxVehicle->GetMovementMode(), 2u);
    EXPECT_EQ(pxVehicle->GetPassengerCount(), 3u);
    EXPECT_EQ(pxVehicle->GetWheelsDestroyedFlags(), 0x2u);
    // A scale of 0.1 is slow enough to count as paused. The second record then changes mode and
    // passenger count, from 2 to 1 and from 3 to 5, while its speeds of 9.0 and -0.5 are dropped
    // in favour of the earlier 4.0 and 0.5.
    Kelto_Timers::SetGameTimeScale(0.1f);
    EXPECT_TRUE(Hand(*pxVehicle, KELTO_MSG_CLIENTUPDATE, Update(9.0f, -0.5f, 1, 5)));
    // Set back before the checks, because the scale belongs to the whole process and not to this
    // vehicle.
    Kelto_Timers::SetGameTimeScale(1.0f);
    EXPECT_FLOAT_EQ(pxVehicle->GetVelocity(), 4.0f);
    EXPECT_FLOAT_EQ(pxVehicle->GetAngVelocity(), 0.5f);
    EXPECT_EQ(pxVehicle->GetMovementMode(), 1u);
    EXPECT_EQ(pxVehicle->GetPassengerCount(), 5u);
    // A short record is refused whole. The report site is shared with every client object, so
    // earlier reports in this process must not have used up the ones written in full.
    Talmor_ClientEntity_PhysicalObject::GetReportLimiter().Reset();
    Kelto_TestAssertCapture xAsserts;
    std::vector<u8> aucShort = Update(7.0f, 0.0f, 0, 0);
    // Cut to 40 bytes, below the size of the plain record. Hand still returns true, so the message
    // counts as handled although nothing is taken from it: the passenger count stays 5 and does
    // not become the record's 0.
    aucShort.resize(40);
    EXPECT_TRUE(Hand(*pxVehicle, KELTO_MSG_CLIENTUPDATE, aucShort));
    EXPECT_TRUE(xAsserts.Has("Vehicle client update of 40 bytes"));
    EXPECT_EQ(pxVehicle->GetPassengerCount(), 5u);
}

TEST_F(ClientVehicleTest, TheDestroyedMessagesCreditTheirAttackerAndInstigator)
{
    struct Case
    {
        const char* szWhat;
        u16 usID;
        std::vector<u8> aucData;
        u32 uAttacker;
        u32 uInstigator;
    };
    // The explosive message carries three words before the attacker and instigator, the fuel cap
    // message one. A GUID that the data does not reach is expected as 999, and each is judged on
    // its own: four words of an explosive message still yield attacker 7005 while the instigator
    // falls back to 999.
    const Case axCases[] = {
        {"explosive without data", TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, {}, 999, 999},
        {"fuel cap without data", TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP, {}, 999, 999},
        {"explosive", TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, Words({0, 0, 0, 7001, 7002}), 7001, 7002},
        {"fuel cap", TALMOR_MSGID_DESTROY_VEHICLE_VIA_FUELCAP, Words({1, 7003, 7004}), 7003, 7004},
        {"explosive cut short", TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, Words({0, 0, 0, 7005}), 7005, 999},
    };
    u32 uGuid = 7450;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // Destruction is not undone between cases, so each case gets a vehicle of its own, with
        // GUIDs running from 7450 to 7454.
        ClientVehicle* pxVehicle = MakeClient(uGuid++);
        std::vector<const char*> asCalls;
        // The vehicle owns the handler from here on, which is why the test has no delete; the
        // "deleted" entry below proves that the vehicle did it.
        pxVehicle->SetAnimationHandler(new HandlerDouble(asCalls));
        EXPECT_TRUE(Hand(*pxVehicle, TALMOR_MSGID_PLAY_START_ANIM, {}));
        EXPECT_TRUE(Hand(*pxVehicle, c.usID, c.aucData));
        EXPECT_TRUE(pxVehicle->IsDestroyed());
        EXPECT_EQ(pxVehicle->GetLastKillAttacker(), c.uAttacker);
        EXPECT_EQ(pxVehicle->GetLastKillInstigator(), c.uInstigator);
        EXPECT_EQ(pxVehicle->GetAnimationHandler(), nullptr);
        // The start animation message proves the handler was live beforehand. Destruction then
        // releases the IK updates, shuts the handler down and deletes it, in that order.
        EXPECT_EQ(asCalls, (std::vector<const char*>{"message", "destroyed", "shutdown", "deleted"}));
        EXPECT_TRUE(pxVehicle->IsHidden());
    }
}

// The timer is looked up by player and then by that player's slot. An ID with no player behind it
// gets fNO_VISION, while a player with a slot gets the stored value, which is 0 on a vehicle that
// does not track vision.
TEST_F(ClientVehicleTest, VisionTimersAreThePlayersSlotsOnly)
{
    ClientVehicle* pxVehicle = MakeClient(7450);
    Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER_B)->SetPlayerSlot(1);
    EXPECT_EQ(pxVehicle->GetVisionTimer(5), ClientVehicle::fNO_VISION);
    EXPECT_EQ(pxVehicle->GetVisionTimer(1000), ClientVehicle::fNO_VISION) << "the server machine is no player";
    EXPECT_EQ(pxVehicle->GetVisionTimer(PLAYER_B), 0.0f) << "a plain vehicle keeps its zero timers";
    EXPECT_TRUE(pxVehicle->IsTaggable());
    EXPECT_TRUE(pxVehicle->ShowsAwarenessMeter());
}

TEST_F(ClientVehicleTest, TheTankShakesTheCameraOnlyWhileMovingInModeFour)
{
    ShowDouble xShow;
    // The presentation is shared by the class, so the double is installed before the client tank
    // exists and catches its first shake.
    ClientVehicle::SetPresentation(&xShow);
    Talmor_ServerVehicle_Tank* pxTank =
        MakeVehicle<Talmor_ServerVehicle_Tank>(TALMOR_ENTITYCLASS_TANK, 7450, 0x74B0A);
    Talmor_ClientVehicle_Tank* pxClient = Mirror<Talmor_ClientVehicle_Tank>(*pxTank, &Talmor_ClientVehicle_Tank::Create);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetMovementShakeBlueprint(), SHAKE);
    // Takes the same two steps as a network frame: the record sets the mode, then Update gets its
    // chance to start or stop the shake.
    auto Mode = [&](u32 uMode) {
        Talmor_Msg_Tank_ClientUpdate xRecord;
        xRecord.m_xVehicle.m_eMovementMode = uMode;
        pxClient->ApplyTankUpdate(xRecord, 0.0f, false);
        pxClient->Update();
    };
    Mode(1);
    EXPECT_TRUE(xShow.m_auShakes.empty());
    // The mode is applied twice because the second pass finds a handle already held and must not
    // start another shake.
    Mode(4);
    Mode(4);
    EXPECT_EQ(xShow.m_auShakes, std::vector<u32>{SHAKE}) << "one shake while it lasts";
    EXPECT_EQ(pxClient->GetMovementShakeHandle(), 41);
    // Leaving mode 4 stops handle 41 and resets the stored handle to -1. That reset is what allows
    // the next Mode(4) to start a new shake, which gets 42.
    Mode(2);
    EXPECT_EQ(xShow.m_aiStopped, std::vector<s32>{41});
    EXPECT_EQ(pxClient->GetMovementShakeHandle(), -1);
    Mode(4);
    EXPECT_TRUE(Hand(*pxClient, TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, {}));
    EXPECT_EQ(xShow.m_aiStopped, (std::vector<s32>{41, 42})) << "destruction ends the shake";
    EXPECT_EQ(pxClient->GetInventorySystem(), nullptr);
}

TEST_F(ClientVehicleTest, AClientMachinesVehicleHasAnExternallyPlacedBodyUntilItIsDestroyed)
{
    // The server's client vehicles have none: the server vehicle's body is the one.
    ClientVehicle* pxServerCopy = MakeClient(7460);
    pxServerCopy->PostCreateInitialise();
    EXPECT_EQ(pxServerCopy->GetPhysicsObject(), nullptr);

    // From here the process acts as a client machine, so the vehicle made next builds a body of
    // its own, unlike the copy above.
    ClientVehicle::SetServerMachineOverride(0);
    ClientVehicle* pxVehicle = MakeClient(7461);
    {
        Kelto_TestAssertCapture xAsserts;
        pxVehicle->PostCreateInitialise();
        // Without its collision descriptor it keeps the built-in box, and says so.
        EXPECT_TRUE(xAsserts.Has("Actor has no default collision object, physics won't be set up")) << xAsserts.Text();
    }
    Kelto_Physics_Object* pxBody = pxVehicle->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    EXPECT_EQ(pxBody->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));
    EXPECT_FALSE(pxBody->IsDisabled());
    // The settings checked from here on are those the vehicle applies to its body while
    // initialising. The collide mask is written as a complement: all bits set except the two in
    // 0x18.
    EXPECT_EQ(pxBody->GetPolygonFlagsToIgnore(), 0x104u);
    EXPECT_EQ(pxBody->GetCollisionProxy(), 0);
    EXPECT_EQ(pxBody->GetOwnerGuid(), 7461u);
    EXPECT_EQ(pxBody->GetRotationMode(), static_cast<u32>(KELTO_PHYSICS_ROTATION_FREE));
    EXPECT_FLOAT_EQ(pxBody->GetGravityScale(), 5.0f);
    EXPECT_EQ(pxBody->GetCollisionCategory(), 2u);
    EXPECT_EQ(pxBody->GetCollideWithMask(), ~0x18u);
    EXPECT_TRUE(pxBody->GetUseVehicleMovement());
    EXPECT_TRUE(pxBody->GetReportObjectCollisions());
    EXPECT_TRUE(pxBody->IsActorMoveObstacle());
    EXPECT_FALSE(pxBody->GetActorMoveTestsBodies());
    ASSERT_NE(pxBody->GetCollisionProxyData(), nullptr);
    // Comparing one edge with the vehicle's default box shows that the fallback was the vehicle's
    // own box.
    EXPECT_FLOAT_EQ(pxBody->GetCollisionProxyData()->GetBoundingBox().MinY, Vehicle::GetDefaultCollisionBox().MinY);

    // Each frame the body goes where the vehicle is.
    pxVehicle->SetTransform(Kelto_Vector_3(12.0f, -1.0f, 30.0f), Kelto_Maths::IdentityMatrix3x3);
    pxVehicle->Update();
    const Kelto_Vector_3 xAt = pxBody->GetPosition();
    EXPECT_NEAR(xAt.x, 12.0f, 1e-4f);
    EXPECT_NEAR(xAt.y, -1.0f, 1e-4f);
    EXPECT_NEAR(xAt.z, 30.0f, 1e-4f);

    // Destroyed, it leaves no body behind.
    EXPECT_TRUE(Hand(*pxVehicle, TALMOR_MSGID_DESTROY_VEHICLE_VIA_EXPLOSIVE, {}));
    EXPECT_EQ(pxVehicle->GetPhysicsObject(), nullptr);
}

// Client updates create the movement system on demand. Creation has to be repeatable, because a
// second vehicle move would raise the count of 2 and leave FindMove with two candidates.
TEST_F(ClientVehicleTest, ItsMovementSystemHoldsTheOneVehicleMove)
{
    ClientVehicle* pxVehicle = MakeClient(9300);
    // The first update makes the system; later ones, and a second making, keep it as it is.
    for (u32 u = 0; u < 2; ++u)
        EXPECT_TRUE(Hand(*pxVehicle, KELTO_MSG_CLIENTUPDATE, Update(1.0f, 0.0f, 1, 0)));
    EXPECT_TRUE(pxVehicle->CreateMovementSystem());
    Kelto_Movement_System* pxSystem = pxVehicle->GetMovementSystem();
    ASSERT_NE(pxSystem, nullptr);
    // The physical object's own template move, and the vehicle move.
    EXPECT_EQ(pxSystem->GetNumMoves(), 2u);
    Kelto_Move* pxMove = pxSystem->FindMove(Talmor_GetMoveID("Talmor_Move_Vehicle"));
    ASSERT_NE(pxMove, nullptr);
    EXPECT_STREQ(pxMove->GetName(), "Talmor_Move_Vehicle");
    EXPECT_NE(dynamic_cast<Talmor_Move_Vehicle*>(pxMove), nullptr);
    // The move is started with a null second argument and becomes the current one at once. Finish
    // then marks it finished without any frame being run.
    EXPECT_TRUE(pxSystem->StartMove(pxMove, nullptr));
    EXPECT_EQ(pxSystem->GetCurrentMove(), pxMove);
    pxMove->Finish();
    EXPECT_TRUE(pxMove->IsFinished());
}

namespace
{
using kelto_soundevent_test::SoundEventTest;

// With no presentation of a test's own, a client vehicle's shakes and sounds reach the shake and
// sound event systems.
class VehicleSystemsPresentationTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        // Passing null selects the built-in presentation: the test below gets a usable object from
        // GetPresentation afterwards.
        Talmor_ClientEntity_Vehicle::SetPresentation(nullptr);
        Kelto_Blueprint_System::Initialise();
        // The shake type and its blueprint are in place before the shake system starts. TearDown
        // goes the other way round, so that the shake system is gone before the blueprints are.
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Kelto_Shake_System::BLUEPRINT_TYPE, 8);
        Kelto_Blueprint* pxShake = KELTO_NEW Kelto_Blueprint;
        pxShake->SetHashes(SHAKE, 0);
        pxType->GetBlueprints().Insert(SHAKE, pxShake);
        Kelto_Shake_System::Initialise();
    }
    void TearDown() override
    {
        Kelto_Shake_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        SoundEventTest::TearDown();
    }
};
// The base suite takes a bool parameter, and these tests run with false alone.
INSTANTIATE_TEST_SUITE_P(Silent, VehicleSystemsPresentationTest, ::testing::Values(false));
} // namespace

TEST_P(VehicleSystemsPresentationTest, ShakesAndSoundsReachTheirSystems)
{
    Talmor_ClientVehicle_Presentation* pxShow = Talmor_ClientEntity_Vehicle::GetPresentation();
    ASSERT_NE(pxShow, nullptr);

    const s32 iShake = pxShow->StartShake(SHAKE, 12345);
    ASSERT_GE(iShake, 0);
    const Kelto_Shake* pxShake = Kelto_Shake_System::FindShake(iShake);
    ASSERT_NE(pxShake, nullptr);
    // The second argument of StartShake has to arrive as the shake's source GUID, so the test uses
    // a value that a default would not match by chance.
    EXPECT_EQ(pxShake->m_uSourceGuid, 12345u);
    pxShow->StopShake(iShake);

    Simple("vehicle_test_engine", true);
    const u32 uEngine = Kelto_GetHashID("vehicle_test_engine");
    EXPECT_EQ(pxShow->FindSoundEvent(uEngine), uEngine);
    EXPECT_EQ(pxShow->FindSoundEvent(Kelto_GetHashID("vehicle_test_missing")), 0u);
    // Hash 0 and an unknown name both give event 0, and playing event 0 gives -1. A caller can
    // therefore pass on a failed lookup without testing it first.
    EXPECT_EQ(pxShow->FindSoundEvent(0), 0u);
    EXPECT_EQ(pxShow->PlaySound(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 12345), -1);

    const s32 iSound = pxShow->PlaySound(uEngine, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 12345);
    ASSERT_NE(iSound, -1);
    EXPECT_TRUE(pxShow->IsSoundPlaying(iSound));
    EXPECT_EQ(ActiveHandles(), 1u);
    pxShow->SetSoundPitch(iSound, 1.5f);
    EXPECT_FLOAT_EQ(pxShow->GetSoundPitch(iSound), 1.5f);
    pxShow->MoveSound(iSound, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    pxShow->StopSound(iSound);
    // The stop gets ten frames to take effect before the active handles are counted again.
    Frames(10);
    EXPECT_EQ(ActiveHandles(), 0u);
}
