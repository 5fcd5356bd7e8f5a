// The vehicle animation handlers on client vehicles of the four kinds, with fixture skins, hierarchy
// animations and attachments: the animation and its owner, scripted animations, the destroyed look,
// the effects and the engine, the wheels, steering and doors, and the tank's tracks, turret and
// commander.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/vehicle/talmor_armouredcar_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_passengercar_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_tank_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_truck_animationhandler.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicleanimation_test_support.h"
#include "support/kelto_test_asserts.h"

using namespace talmor_vehicleanimation_test;

namespace
{
// The parameter keys, wheel keys and wheel count used below belong to this shared wheeled handler,
// so one parameter list and one set of wheel attachments can serve the truck, the passenger car
// and the armoured car.
typedef Talmor_WheeledVehicle_AnimationHandler Wheeled;
// Every fixture blueprint, wheel, track and door parts included, is loaded under this one type,
// and Make looks the parts up under it too.
const u32 VTYPE = Talmor_ClientEntity_Vehicle::uBLUEPRINT_TYPE;
const u32 WHEEL_PART = 0x7A001, TRACK_PART = 0x7A002, DOOR_PART = 0x7A003;
const u32 TRUCK_BP = 0x7A010, NO_SKIN_BP = 0x7A011, ARMOURED_BP = 0x7A013, TANK_BP = 0x7A014;
const u32 NO_WRECK_SKIN_BP = 0x7A016, CAR_BP = 0x7A017;
// The last hex digit of a marker also becomes its height on the skin in SetUp, so two markers must
// not share it: WHEEL_MARKER sits at 2, the engine markers at 3 and 4, WRECK_MARKER at 9.
const u32 WHEEL_FX = 0x7AF01, WHEEL_MARKER = 0x7AF02, ENGINE_MARKER_A = 0x7AF03, ENGINE_MARKER_B = 0x7AF04;
const u32 ENGINE_FX_A = 0x7AF05, ENGINE_FX_B = 0x7AF06, BURST_FX = 0x7AF07, WRECK_FX = 0x7AF08, WRECK_MARKER = 0x7AF09;
// "Skin" of an attachment blueprint.
const u32 SKIN_HASH_PARAM = Kelto_GetHashID("Skin");

// The three helpers differ in the third field, 3 for a hash, 0 for an integer and 1 for a float;
// the value itself always travels as 32 raw bits in the fourth.
inline TestParam VatHash(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }
// A negative integer keeps its bit pattern through the cast: -1 is stored as 0xFFFFFFFF and reads
// back as -1 when taken as signed.
inline TestParam VatInt(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
inline TestParam VatFloat(u32 uKey, f32 f)
{
    u32 u;
    // Copies the bits instead of converting the value: 0.5f must arrive as 0x3F000000, where a
    // cast to u32 would store 0.
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}

// The hashes of the fixture skins and animations. The members are filled by position in N() and
// share one type, so a new member put in a different place in the two lists would still compile
// and quietly swap assets.
struct Names
{
    u32 uBody, uWheel, uTrack, uDoor, uRoll, uSteer, uDrive, uLoop, uStart, uDoorAnim, uTurret, uGun, uEmerge, uIdle,
        uUnemerge, uRoad, uWreck;
};
// Creates the assets on the first call and hands out the same hashes for the rest of the process.
const Names& N()
{
    // Several lengths are relied on by the tests: the roll's 2 s and the road wheels' 3 s are the
    // base durations that speeds are scaled from, and the commander's 0.1 s lets him emerge within
    // a few 0.05 s steps.
    static const Names s_x = {
        VehicleTestSkin("vat_body", 6),        VehicleTestSkin("vat_wheel", 3),   VehicleTestSkin("vat_track", 5),
        VehicleTestSkin("vat_door", 3),        VehicleTestAnim("vat_roll", 2.0f), VehicleTestAnim("vat_steer", 1.0f),
        VehicleTestAnim("vat_drive", 1.0f),    VehicleTestAnim("vat_loop", 1.0f), VehicleTestAnim("vat_start", 1.0f),
        VehicleTestAnim("vat_door_open", 1.0f), VehicleTestAnim("vat_turret", 1.0f), VehicleTestAnim("vat_gun", 1.0f),
        VehicleTestAnim("vat_emerge", 0.1f),   VehicleTestAnim("vat_idle", 1.0f), VehicleTestAnim("vat_unemerge", 0.1f),
        VehicleTestAnim("vat_road", 3.0f), VehicleTestSkin("vat_wreck", 6)};
    return s_x;
}

// Builds the blueprint of a wheeled vehicle. A false flag leaves the skin's key out altogether, so
// the handler meets a missing parameter and not one holding 0.
std::vector<TestParam> VatWheeledParams(bool bSkin, bool bWreckSkin)
{
    // The engine markers and effects are numbered pairs, and the start burst is a single effect
    // that is played at both of the markers. No stop animation is named, which the start message
    // test depends on.
    std::vector<TestParam> ax = {VatHash(Talmor_Vehicle_AnimationHandler::uSTART_ANIM, N().uStart),
                                 VatHash(Talmor_Vehicle_AnimationHandler::uBASE_LOOP_ANIM, N().uLoop),
                                 VatHash(Talmor_Vehicle_AnimationHandler::uDRIVING_ANIM, N().uDrive),
                                 VatHash(Wheeled::uWHEEL_ROLL_ANIM, N().uRoll),
                                 VatHash(Wheeled::uSTEERING_ANIM, N().uSteer),
                                 VatHash(Wheeled::uDESTROYED_EFFECT, WRECK_FX),
                                 VatHash(Wheeled::uDESTROYED_EFFECT_MARKER, WRECK_MARKER),
                                 VatHash(Talmor_Vehicle_EffectSet::uENGINE_MARKER_0, ENGINE_MARKER_A),
                                 VatHash(Talmor_Vehicle_EffectSet::uENGINE_EFFECT_0, ENGINE_FX_A),
                                 VatHash(Talmor_Vehicle_EffectSet::uENGINE_MARKER_1, ENGINE_MARKER_B),
                                 VatHash(Talmor_Vehicle_EffectSet::uENGINE_EFFECT_1, ENGINE_FX_B),
                                 VatHash(Talmor_Vehicle_EffectSet::uENGINE_START_BURST, BURST_FX)};
    if (bSkin)
        ax.push_back(VatHash(Talmor_Vehicle_AnimationHandler::uSKIN, N().uBody));
    if (bWreckSkin)
        ax.push_back(VatHash(Wheeled::uDESTROYED_SKIN, N().uWreck));
    for (u32 u = 0; u < Wheeled::uNUM_WHEELS; ++u)
    {
        // Naming the wheel part here does not attach it. A vehicle made without Wheels() has no
        // wheel controllers even with these entries, so tests that need wheels must pass them to
        // Make as well.
        ax.push_back(VatHash(Wheeled::s_auWheelKeys[u], WHEEL_PART));
        // Bone 0 is left to the body, so wheel 0 hangs on bone 1 and wheel 3 on bone 4; the ground
        // probe test checks for bone 1.
        ax.push_back(VatInt(Wheeled::s_auWheelBoneKeys[u], (s32)u + 1));
    }
    return ax;
}

// Builds the tank's blueprint. It names no start animation and no engine effects, and tests rely
// on both gaps: a start message must add no controller, and a tank without tracks must end up with
// no effects.
std::vector<TestParam> VatTankParams()
{
    // The gun's elevation and both machine gun motions share one animation, as no test tells them
    // apart by hash. The turret step of 0.5 is expected back from the handler as 0.05.
    std::vector<TestParam> ax = {VatHash(Talmor_Vehicle_AnimationHandler::uSKIN, N().uBody),
                                 VatHash(Talmor_Tank_AnimationHandler::uTURRET_ANIM, N().uTurret),
                                 VatHash(Talmor_Tank_AnimationHandler::uGUN_ELEVATION_ANIM, N().uGun),
                                 VatHash(Talmor_Tank_AnimationHandler::uMG_TRAVERSE_ANIM, N().uGun),
                                 VatHash(Talmor_Tank_AnimationHandler::uMG_ELEVATION_ANIM, N().uGun),
                                 VatHash(Talmor_Tank_AnimationHandler::uEMERGE_ANIM, N().uEmerge),
                                 VatHash(Talmor_Tank_AnimationHandler::uEMERGED_IDLE_ANIM, N().uIdle),
                                 VatHash(Talmor_Tank_AnimationHandler::uUNEMERGE_ANIM, N().uUnemerge),
                                 VatFloat(Talmor_Tank_AnimationHandler::uTURRET_STEP, 0.5f),
                                 VatHash(Talmor_Tank_AnimationHandler::s_auRoadWheelAnims[0], N().uRoad),
                                 VatHash(Talmor_Tank_AnimationHandler::s_auRoadWheelAnims[1], N().uRoad)};
    for (u32 u = 0; u < 2; ++u)
    {
        // As with the wheels, the part is only named here; MakeTank attaches it.
        ax.push_back(VatHash(Talmor_Tank_AnimationHandler::s_auTrackKeys[u], TRACK_PART));
        // Road wheels 1 and 2, a negative entry left out, and 9, which the track's skin lacks.
        const s32 aiBones[4] = {1, -1, 2, 9};
        for (s32 i = 0; i < 4; ++i)
        {
            // Room for two digits and the terminator, with one byte to spare.
            char acDigits[4];
            // The keys count from 01 and the array from 0, so the entry left out is key 02 and the
            // one for bone 9 is key 04.
            std::snprintf(acDigits, sizeof(acDigits), "%02d", i + 1);
            // The track's hash is the seed that the digits are hashed onto, so the key equals the
            // hash of a common prefix followed by 01 to 04.
            ax.push_back(VatInt(Kelto_GetHashID_FromSeed(Talmor_Tank_AnimationHandler::s_auRoadWheelBones[u], acDigits),
                             aiBones[i]));
        }
    }
    return ax;
}

// Prepares skins with markers, a blueprint for each case and doubles for the effects and part
// systems, and offers helpers that build a vehicle and its handler. Tests then call single update
// steps directly, or Update when the whole frame matters.
class VehicleAnimationTest : public talmor_triggers_test::TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        // The result is dropped; the call is made so that the skins exist before they are looked
        // up below.
        N();
        // Markers of the vehicles' body and wreck.
        for (u32 uSkin : {N().uBody, N().uWreck})
        {
            // The lookup is dereferenced unchecked, so it counts on N() having registered both
            // skins.
            Kelto_Hierarchy_Skeleton& xSkeleton = Kelto_Animation_System::FindSkin(uSkin)->GetSkeleton();
            // The skins are made once per process and outlive a test, so from the second test on
            // the markers are already there; without this check four more would be added per test.
            if (!xSkeleton.m_axMarkerPoints.empty())
                continue;
            for (u32 uMarker : {WHEEL_MARKER, ENGINE_MARKER_A, ENGINE_MARKER_B, WRECK_MARKER})
            {
                Kelto_Hierarchy_MarkerPoint xPoint;
                xPoint.m_uNameHash = uMarker;
                xPoint.m_iBoneIndex = 0;
                // Indices 0, 4 and 8 are the diagonal of the 3x3 orientation, which makes the
                // marker unrotated as long as the other entries start at zero.
                xPoint.m_afOrientation[0] = xPoint.m_afOrientation[4] = xPoint.m_afOrientation[8] = 1.0f;
                // Gives each marker its own height, for example 0x7AF03 & 0xF = 3, so that no two
                // of them coincide.
                xPoint.m_afPosition[1] = (f32)(uMarker & 0xF);
                xSkeleton.m_axMarkerPoints.push_back(xPoint);
            }
            // The flag is kept apart from the list, so filling the list has to be followed by
            // setting it.
            xSkeleton.m_bHasMarkerPoints = true;
        }
        // Empties the blueprint system first, so that only the blueprints listed here are found.
        Kelto_Blueprint_System::Reset();
        // The wheel's effect and marker are parameters of the part, not of the vehicle, so a
        // vehicle gets one such effect for every wheel attached to it. The track and door parts
        // carry a skin alone.
        std::vector<TestBlueprint> ax = {
            {WHEEL_PART, WHEEL_PART, 0,
             {VatHash(SKIN_HASH_PARAM, N().uWheel), VatHash(Talmor_Vehicle_EffectSet::uPART_EFFECT, WHEEL_FX),
              VatHash(Talmor_Vehicle_EffectSet::uPART_MARKER, WHEEL_MARKER)}},
            {TRACK_PART, TRACK_PART, 0, {VatHash(SKIN_HASH_PARAM, N().uTrack)}},
            {DOOR_PART, DOOR_PART, 0, {VatHash(SKIN_HASH_PARAM, N().uDoor)}},
            {TRUCK_BP, TRUCK_BP, 0, VatWheeledParams(true, true)},
            {CAR_BP, CAR_BP, 0, VatWheeledParams(true, true)},
            {NO_SKIN_BP, NO_SKIN_BP, 0, VatWheeledParams(false, true)},
            {NO_WRECK_SKIN_BP, NO_WRECK_SKIN_BP, 0, VatWheeledParams(true, false)},
            {ARMOURED_BP, ARMOURED_BP, 0, VatWheeledParams(true, true)},
            {TANK_BP, TANK_BP, 0, VatTankParams()}};
        LoadTestBody(WriteTestBody(3, false, {{VTYPE, ax}}), false);
        // At a scale of 1 the seconds given to Frame pass into game time unscaled, which the
        // steering steps are measured by.
        Kelto_Timers::SetGameTimeScale(1.0f);
        Frame(0.02);
    }
    void TearDown() override
    {
        // The factory is static and would outlive the test, so it is cleared before anything is
        // torn down.
        Talmor_ClientEntity_Vehicle::SetHandlerFactory(nullptr, nullptr);
        TalmorTriggerFixture::TearDown();
        // The blueprints go last, so whatever the base fixture destroys can still reach them.
        Kelto_Blueprint_System::Shutdown();
    }

    // A vehicle of the kind with the blueprint, its parts attached under the keys given.
    template <class V> V* Make(u32 uGuid, u32 uBlueprint, std::vector<std::pair<u32, u32>> axParts = {})
    {
        // The constructor picks up the pending guid, so it is set just before and put back
        // straight after; left in place, the next entity constructed would be given the same one.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        V* pxVehicle = new V();
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // Type and blueprint are set before the parts are attached and before Handler runs, since
        // the handler reads its parameters from the vehicle's blueprint.
        pxVehicle->SetBlueprintTypeHash(VTYPE);
        pxVehicle->SetBlueprintHash(uBlueprint);
        pxVehicle->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        // Each pair holds the attachment key first and the part's blueprint second, the reverse of
        // the order AttachBlueprintPart takes them in.
        for (const std::pair<u32, u32>& x : axParts)
            pxVehicle->AttachBlueprintPart(Kelto_Blueprint_System::GetBlueprint(VTYPE, x.second), x.first);
        return pxVehicle;
    }
    // Pairs every wheel key with the same wheel part, ready to be passed to Make.
    static std::vector<std::pair<u32, u32>> Wheels()
    {
        std::vector<std::pair<u32, u32>> ax;
        for (u32 u : Wheeled::s_auWheelKeys)
            ax.push_back({u, WHEEL_PART});
        return ax;
    }
    // The handler of the kind, initialised and set up as its vehicle does.
    template <class H, class V> H* Handler(V& rxVehicle, bool bSetup = true)
    {
        // The vehicle takes ownership in SetAnimationHandler: the deletion test deletes only the
        // vehicle and expects the memory of both back. A test must therefore not delete the
        // handler.
        H* pxHandler = new H(&rxVehicle);
        rxVehicle.SetAnimationHandler(pxHandler);
        // Initialise comes first, as it makes the animation that SetupAnimations adds its
        // controllers to. With bSetup false a test can see what Initialise does alone, as for a
        // vehicle that is already destroyed.
        pxHandler->Initialise();
        if (bSetup)
            pxHandler->SetupAnimations();
        return pxHandler;
    }
    // The controllers take the states they were asked for at their animation's next update.
    static void Settle(Kelto_Animation* pxAnimation)
    {
        // A time step of 0 lets requested states take effect without moving any controller
        // forward, so durations and flags can be read undisturbed. Null is accepted because an
        // attachment may be absent.
        if (pxAnimation)
            pxAnimation->Update(0.0f, true);
    }
    // The wheel controllers live on the animations of the attachments, so updating the body's
    // animation would leave their requested states pending.
    static void SettleWheels(Talmor_Vehicle_AnimationHandler& rxHandler)
    {
        for (u32 uKey : Wheeled::s_auWheelKeys)
            Settle(rxHandler.GetAttachmentAnimation(uKey));
    }
    // Counts the direct children of the root group only, and gives 0 when there is no root; the
    // tests compare it before and after a message.
    static u32 CountControllers(Kelto_Animation& rxAnimation)
    {
        Kelto_AnimationController_Group* pxRoot = rxAnimation.GetRootControllerGroup();
        return pxRoot ? pxRoot->GetChildCount() : 0;
    }
    // Hands a message straight to the handler, passing the vehicle by. The caller keeps the
    // message, so it is freed here after the call.
    static void Send(Talmor_Vehicle_AnimationHandler& rxHandler, u16 usID, const std::vector<u8>& auc = {})
    {
        // An empty payload is passed as size 0 and a null pointer, so the handler also gets to see
        // messages with no data at all.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, (u32)auc.size(), 0, auc.empty() ? nullptr : auc.data());
        rxHandler.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // Lays out the eight bytes of a door message: the animation's hash with its low byte first, so
    // 0x12345678 becomes 78 56 34 12, then the driver byte, the rear byte and two bytes of zero.
    static std::vector<u8> Door(u32 uAnim, bool bDriver, bool bRear)
    {
        return {(u8)uAnim, (u8)(uAnim >> 8), (u8)(uAnim >> 16), (u8)(uAnim >> 24), (u8)bDriver, (u8)bRear, 0, 0};
    }

    // Records the effects made, moved, restarted, stopped and released. As fixture members, this
    // and the part systems exist before SetUp and are destroyed only after TearDown, so handlers
    // that go during teardown still find them.
    EffectsDouble m_xEffects;
    PartSystems m_xParts;
};

// ---------------------------------------------------------------------------------------------
// The base

TEST_F(VehicleAnimationTest, AnimationWithoutSkinStaysTheHandlersAndTakesControllers)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, NO_SKIN_BP, Wheels());
    // Earlier vehicles without a skin may have used the report's first lines.
    Talmor_Vehicle_AnimationHandler::GetSetupReportLimiter().Reset();
    // The capture has to exist before the handler is made, since the report comes while it is
    // being initialised.
    Kelto_TestAssertCapture xAsserts;
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    EXPECT_TRUE(xAsserts.Has("Cannot find the skin parameter in blueprint for vehicle 9401 - initialisation failed."));
    // A missing skin does not mean a missing animation: one is made, with a skin hash of 0, and
    // kept by the handler.
    ASSERT_NE(pxHandler->GetAnimation(), nullptr);
    EXPECT_EQ(pxHandler->GetSkinHash(), 0u);
    EXPECT_FALSE(pxHandler->IsAnimationHandedOver());
    EXPECT_EQ(pxTruck->GetSkinAnimation(), nullptr) << "the skin instance never receives it";
    EXPECT_EQ(pxTruck->GetAnimation(), nullptr);
    // Setup must carry on after the failed skin, so that code using these controllers needs no
    // special case for a vehicle without a model.
    EXPECT_NE(pxHandler->GetSteeringController(), nullptr);
    EXPECT_NE(pxHandler->GetDrivingController(), nullptr);
    EXPECT_NE(pxHandler->GetBaseLoopController(), nullptr);

    // With a skin the vehicle's model takes the animation.
    TestTruck* pxSkinned = Make<TestTruck>(9402, TRUCK_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxOther = Handler<Talmor_Truck_AnimationHandler>(*pxSkinned);
    EXPECT_TRUE(pxOther->IsAnimationHandedOver());
    // Handing over shares one object: the vehicle and the handler give out the same pointer,
    // though the handler no longer owns it.
    EXPECT_EQ(pxSkinned->GetAnimation(), pxOther->GetAnimation());
    EXPECT_EQ(pxOther->GetAnimation()->GetSkinHashID(0), N().uBody);
    EXPECT_EQ(pxOther->GetAnimation()->GetEntityGuid(), 9402u);
}

TEST_F(VehicleAnimationTest, EachStartMessageAddsAControllerAndWithoutTheParameterNothing)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, TRUCK_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    Kelto_Animation& rxAnimation = *pxHandler->GetAnimation();
    // Taken after setup, so the steering, driving and loop controllers are already counted and
    // only the messages' effect is measured.
    const u32 uBefore = CountControllers(rxAnimation);
    Send(*pxHandler, TALMOR_MSGID_PLAY_START_ANIM);
    Send(*pxHandler, TALMOR_MSGID_PLAY_START_ANIM);
    // Two identical messages give two controllers; the second neither replaces nor restarts the
    // first.
    EXPECT_EQ(CountControllers(rxAnimation), uBefore + 2);
    // The stop animation is not named, and other messages are not scripted animations.
    Send(*pxHandler, TALMOR_MSGID_PLAY_STOP_ANIM);
    // This door message has no payload, and it must leave the body's controllers alone.
    Send(*pxHandler, TALMOR_MSGID_OPENDOOR);
    EXPECT_EQ(CountControllers(rxAnimation), uBefore + 2);

    // The tank's blueprint lacks the start parameter, so the same message that added a controller
    // on the truck has nothing to play here.
    TestTank* pxTank = Make<TestTank>(9403, TANK_BP);
    Talmor_Tank_AnimationHandler* pxTankHandler = Handler<Talmor_Tank_AnimationHandler>(*pxTank);
    const u32 uTankBefore = CountControllers(*pxTankHandler->GetAnimation());
    Send(*pxTankHandler, TALMOR_MSGID_PLAY_START_ANIM);
    EXPECT_EQ(CountControllers(*pxTankHandler->GetAnimation()), uTankBefore);
}

TEST_F(VehicleAnimationTest, AVehicleMadeDestroyedShowsItsWreckAtOnce)
{
    // The second blueprint has no wreck skin but still names the wreck effect and its marker,
    // which shows that the effect depends on the skin being there.
    for (const u32 uBlueprint : {TRUCK_BP, NO_WRECK_SKIN_BP})
    {
        SCOPED_TRACE(uBlueprint);
        // The double keeps its records for the whole test, so the first truck's effect would
        // otherwise be counted for the second.
        m_xEffects.m_axMade.clear();
        // The first truck still exists in the second round, so the two need different guids.
        TestTruck* pxTruck = Make<TestTruck>(uBlueprint == TRUCK_BP ? 9401 : 9402, uBlueprint, Wheels());
        // The flag must be set before the handler is made, because the case under test is a
        // vehicle that is already a wreck when it first appears.
        pxTruck->SetDestroyed(true);
        // SetupAnimations is left out on purpose: the wreck has to show after Initialise alone.
        Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck, false);
        EXPECT_TRUE(pxHandler->IsDestroyedLookApplied());
        // Without a wreck skin the animation holds no skin, hash 0; it does not fall back to the
        // intact body.
        EXPECT_EQ(pxHandler->GetAnimation()->GetSkinHashID(0), uBlueprint == TRUCK_BP ? N().uWreck : 0u);
        // The fatal form is needed, as the lines below index the first record.
        ASSERT_EQ(m_xEffects.m_axMade.size(), uBlueprint == TRUCK_BP ? 1u : 0u);
        if (uBlueprint != TRUCK_BP)
            continue;
        EXPECT_EQ(m_xEffects.m_axMade[0].uFlags, Talmor_Vehicle_EffectSet::uONE_SHOT_FLAGS);
        EXPECT_EQ(m_xEffects.m_axMade[0].uCreator, 999u);
        for (int i = 0; i < 3; ++i)
        {
            Frame(0.02);
            pxHandler->Update();
        }
        EXPECT_EQ(m_xEffects.CountMade(WRECK_FX), 1u) << "the wreck's effect fires once";
        // Nothing was set up for the wheels, so Update has just run three times with no wheel
        // controller and no ground update.
        EXPECT_EQ(pxHandler->GetWheelController(0), nullptr);
        EXPECT_EQ(pxHandler->GetIKUpdate(0), nullptr);
    }
}

TEST_F(VehicleAnimationTest, TheEngineStartsItsEffectsOnceAndStopsThemWithoutKillingThem)
{
    TestCar* pxCar = Make<TestCar>(9401, CAR_BP, Wheels());
    Talmor_PassengerCar_AnimationHandler* pxHandler = Handler<Talmor_PassengerCar_AnimationHandler>(*pxCar);
    const Talmor_Vehicle_EffectSet& xSet = pxHandler->GetEffects();
    // Two engine effects, then four wheel effects.
    ASSERT_EQ(xSet.GetCount(), 6u);
    // All six effects already exist after setup; the engine's mode later starts and stops them but
    // makes no new ones apart from the bursts.
    EXPECT_EQ(m_xEffects.CountMade(ENGINE_FX_A) + m_xEffects.CountMade(ENGINE_FX_B), 2u);
    EXPECT_EQ(m_xEffects.CountMade(WHEEL_FX), 4u);
    for (const EffectsDouble::Made& x : m_xEffects.m_axMade)
        EXPECT_EQ(x.uFlags, Talmor_Vehicle_EffectSet::uPERSISTENT_FLAGS);

    // The expected counts are running totals since the start of the test, as the double's records
    // are not cleared between steps.
    struct Step
    {
        u32 uMode;
        u32 uBursts;
        size_t uRestarts;
        size_t uStops;
        bool bRunning;
    };
    // The first update in mode 0 stops all 6 effects. Going to mode 4 restarts the 6 and adds a
    // burst for each of the two engine effects. Staying in mode 4 changes nothing. Returning to
    // mode 0 brings the stops to 6 + 6 = 12 and fires no burst.
    const Step axSteps[] = {{0, 0, 0, 6, false}, {4, 2, 6, 6, true}, {4, 2, 6, 6, true}, {0, 2, 6, 12, false}};
    for (const Step& x : axSteps)
    {
        // The speed stays the same in all the steps, so only the mode can account for a change.
        pxCar->Drive(1.0f, x.uMode);
        Frame(0.02);
        pxHandler->Update();
        EXPECT_EQ(m_xEffects.CountMade(BURST_FX), x.uBursts);
        EXPECT_EQ(m_xEffects.m_auRestarted.size(), x.uRestarts);
        EXPECT_EQ(m_xEffects.m_axStopped.size(), x.uStops);
        EXPECT_EQ(xSet.IsEngineRunning(), x.bRunning);
    }
    // The second member of a stop record tells whether living particles were killed with it.
    for (const std::pair<u32, bool>& x : m_xEffects.m_axStopped)
        EXPECT_FALSE(x.second) << "live particles play out";
    EXPECT_FALSE(m_xEffects.m_axMoves.empty()) << "the effects follow their markers";
    // Stopping keeps the effects for the next start; they are given back only by Shutdown, all six
    // at once.
    EXPECT_TRUE(m_xEffects.m_auReleased.empty());
    pxHandler->Shutdown();
    EXPECT_EQ(m_xEffects.m_auReleased.size(), 6u);
}

TEST_F(VehicleAnimationTest, WithoutAModelNoEffectMovesAndTheEngineNeverStarts)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, NO_SKIN_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    // Goes in and out of mode 4, so that both a start and a stop would show up if the handler
    // acted on either without a model.
    for (u32 uMode : {4u, 0u, 4u})
    {
        pxTruck->Drive(3.0f, uMode);
        Frame(0.02);
        pxHandler->Update();
        EXPECT_FALSE(pxHandler->GetEffects().IsEngineRunning());
    }
    EXPECT_TRUE(m_xEffects.m_axMoves.empty());
    EXPECT_TRUE(m_xEffects.m_auRestarted.empty());
    // With a model the first update in mode 0 records six stops; here not even those are made.
    EXPECT_TRUE(m_xEffects.m_axStopped.empty());
}

// ---------------------------------------------------------------------------------------------
// Wheels, steering and doors

TEST_F(VehicleAnimationTest, WheelsRollWithTheSpeedAndPauseOtherwise)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, TRUCK_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    const f32 D = pxHandler->GetWheelRollBaseDuration();
    EXPECT_FLOAT_EQ(D, 2.0f) << "the roll's authored duration";
    // The speeds below are chosen against this value: 7 is twice 3.5 and plays the roll at its
    // authored length.
    EXPECT_FLOAT_EQ(pxHandler->GetWheelRollReferenceSpeed(), 3.5f);
    // The duration is compared only where the wheels play, so the 0 in the paused cases is a
    // filler.
    struct Case
    {
        f32 fSpeed;
        u32 uMode;
        bool bPlaying;
        f32 fDuration;
    };
    // Playing needs both mode 4 and some speed. The duration falls as the speed rises: 7 gives the
    // authored 2 s and 14 gives 2 / 2 = 1 s. At speed 0, or in modes 2 and 0 even at speed 10, the
    // wheels pause.
    const Case axCases[] = {{7.0f, 4, true, D}, {14.0f, 4, true, D / 2.0f}, {0.0f, 4, false, 0.0f},
                            {10.0f, 2, false, 0.0f}, {10.0f, 0, false, 0.0f}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fSpeed);
        pxTruck->Drive(x.fSpeed, x.uMode);
        pxHandler->UpdateWheelMoveAnims();
        // Without this the controllers would still show the state of the previous case.
        SettleWheels(*pxHandler);
        for (u32 u = 0; u < 4; ++u)
        {
            Kelto_AnimationController_Animation* px = pxHandler->GetWheelController(u);
            ASSERT_NE(px, nullptr);
            EXPECT_EQ(px->IsPaused(), !x.bPlaying) << "wheel " << u;
            // Checked for paused wheels too: a duration divided by a speed of 0 would be infinite
            // and would stay in the controller.
            EXPECT_TRUE(std::isfinite(px->GetDuration()));
            if (x.bPlaying)
            {
                EXPECT_NEAR(px->GetDuration(), x.fDuration, 1e-5f);
                // The same bit stands for reversed playing in the tank's cases below; here wheels
                // 1 and 3 carry it and wheels 0 and 2 do not.
                EXPECT_EQ((px->GetFlags() & 0x20000) != 0, u == 1 || u == 3) << "wheel " << u;
            }
        }
    }
}

TEST_F(VehicleAnimationTest, SteeringRecentresStandingAndStepsByTheFrameTime)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, TRUCK_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    Kelto_AnimationController_Animation* pxSteering = pxHandler->GetSteeringController();
    ASSERT_NE(pxSteering, nullptr);
    // Half way through the steering animation is straight ahead, so times above and below 0.5 are
    // the two directions.
    EXPECT_FLOAT_EQ(pxSteering->GetParametricTimer(), 0.5f);
    // Starts 0.4 off centre, which is 16 steps of 0.025.
    pxSteering->SetParametricTime(0.9f, false);
    pxTruck->Drive(0.0f, 0);
    // After 15 steps the time is 0.9 - 0.375 = 0.525, still off centre. No frame passes between
    // the calls, so recentring goes by a fixed step per call and not by the frame time.
    for (int i = 0; i < 15; ++i)
        pxHandler->UpdateWheelTurnAnims();
    EXPECT_GT(pxSteering->GetParametricTimer(), 0.5f + 0.01f);
    pxHandler->UpdateWheelTurnAnims();
    EXPECT_NEAR(pxSteering->GetParametricTimer(), 0.5f, 1e-5f) << "16 frames of 0.025";
    // One more call at the centre must not step past it to the other side.
    pxHandler->UpdateWheelTurnAnims();
    EXPECT_FLOAT_EQ(pxSteering->GetParametricTimer(), 0.5f);

    // Moving, with the wheel straight ahead (angle 0) and a commanded angle of 0 (replicated): no step;
    // the wheel at 90 degrees to the commanded 0 steps by the game frame time.
    pxTruck->Drive(5.0f, 4);
    // While moving, the step is the game frame time, so a frame has to run before anything is
    // measured.
    Frame(0.02);
    // What this call does to the time is not checked; the time is put back to 0.5 before the first
    // measurement.
    pxHandler->UpdateWheelTurnAnims();
    const f32 G = Kelto_Timers::GetGameFrameTime();
    ASSERT_GT(G, 0.0f);
    // The actual steering angle is read from the wheel with index 2, so turning this one
    // attachment is enough to set up each case.
    Kelto_Animation* pxWheel2 = pxHandler->GetAttachmentAnimation(Wheeled::s_auWheelKeys[2]);
    ASSERT_NE(pxWheel2, nullptr);
    // The axle along the vehicle's forward axis: an angle of 0, commanded 0.
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetColumns(Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
    pxWheel2->SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xTurned);
    pxSteering->SetParametricTime(0.5f, false);
    pxHandler->UpdateWheelTurnAnims();
    EXPECT_NEAR(pxSteering->GetParametricTimer(), 0.5f, 1e-6f) << "no gap, no step";
    // The axle across the forward axis: an angle of pi/2 (its Z axis against the zero heading
    // counts as not against it), so delta = -pi/2 and the time rises by one frame time.
    pxWheel2->SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    // The gap of pi/2 is far larger than a frame's step, so the time moves by G alone and not by
    // the gap.
    pxHandler->UpdateWheelTurnAnims();
    EXPECT_NEAR(pxSteering->GetParametricTimer(), 0.5f + G, 1e-5f);
    // A gap smaller than the frame time is closed exactly: an axle 0.005 off the forward axis.
    const f32 e = 0.005f;
    // If the frame time were the smaller one, the step would be cut to it and the case of closing
    // a gap exactly would not be reached.
    ASSERT_LT(e, G);
    Kelto_Matrix_3x3 xNearly;
    // This is the matrix from above turned by e about the vertical axis: with e = 0 the columns
    // are the same, and they stay perpendicular because -sin(e)cos(e) + cos(e)sin(e) = 0.
    xNearly.SetColumns(Kelto_Vector_3(std::sin(e), 0.0f, std::cos(e)), Kelto_Vector_3(0.0f, 1.0f, 0.0f),
                       Kelto_Vector_3(-std::cos(e), 0.0f, std::sin(e)));
    pxWheel2->SetPositionAndOrientation(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xNearly);
    // The previous case left the time one step above the centre, so it is set back before
    // measuring.
    pxSteering->SetParametricTime(0.5f, false);
    pxHandler->UpdateWheelTurnAnims();
    // The result is 0.505. Stepping by the whole frame time would overshoot, and the steering
    // would then swing about its target from frame to frame.
    EXPECT_NEAR(pxSteering->GetParametricTimer(), 0.5f + e, 1e-4f);
}

TEST_F(VehicleAnimationTest, DoorsOpenOnTheirAttachmentsAndTheDriversSwitchesTheEngineOff)
{
    // The passenger car: the two bytes choose the door.
    struct CarCase
    {
        bool bDriver;
        bool bRear;
        u32 uKey;
        u32 uSlot;
    };
    const CarCase axCar[] = {{true, false, 0x6E5E9143, 0}, {true, true, 0xDD873937, 1}, {false, false, 0x5DC9F860, 2},
                             {false, true, 0xD3B64EEC, 3}};
    // The car gets its four doors and no wheels; the doors have to work without them.
    std::vector<std::pair<u32, u32>> axDoors;
    for (const CarCase& x : axCar)
        axDoors.push_back({x.uKey, DOOR_PART});
    TestCar* pxCar = Make<TestCar>(9401, CAR_BP, axDoors);
    Talmor_PassengerCar_AnimationHandler* pxCarHandler = Handler<Talmor_PassengerCar_AnimationHandler>(*pxCar);
    for (const CarCase& x : axCar)
    {
        EXPECT_EQ(Talmor_PassengerCar_AnimationHandler::GetDoorKey(x.bDriver, x.bRear), x.uKey);
        // Opening one door must leave the others' controllers in place, as each has its own slot.
        Send(*pxCarHandler, TALMOR_MSGID_OPENDOOR, Door(N().uDoorAnim, x.bDriver, x.bRear));
        Kelto_AnimationController_Animation* px = pxCarHandler->GetDoorController(x.uSlot);
        ASSERT_NE(px, nullptr) << x.uSlot;
        // The door plays on its own attachment's animation, and it counts as playing only once
        // that has been updated.
        Settle(pxCarHandler->GetAttachmentAnimation(x.uKey));
        EXPECT_TRUE(px->IsPlaying());
        EXPECT_EQ(px->GetAnimHashID(), N().uDoorAnim);
        EXPECT_EQ(pxCar->GetSounds().IsEngineOff(), true) << "the driver's front door came first";
    }
    // The truck's driver door is its third attachment, the passenger's its fourth.
    TestTruck* pxTruck = Make<TestTruck>(9402, TRUCK_BP,
                                         {{Talmor_ClientVehicle_Truck::GetDefaultAttachmentKey(2), DOOR_PART},
                                          {Talmor_ClientVehicle_Truck::GetDefaultAttachmentKey(3), DOOR_PART}});
    Talmor_Truck_AnimationHandler* pxTruckHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    // The passenger's door goes first, to show that opening it leaves the engine running and the
    // driver's controller unset; the order matters because the engine stays off once switched off.
    Send(*pxTruckHandler, TALMOR_MSGID_OPENDOOR, Door(N().uDoorAnim, false, false));
    // The truck's controllers are chosen by whether the door is the driver's, unlike the car's,
    // which go by slot number.
    EXPECT_NE(pxTruckHandler->GetDoorController(false), nullptr);
    EXPECT_EQ(pxTruckHandler->GetDoorController(true), nullptr);
    EXPECT_FALSE(pxTruck->GetSounds().IsEngineOff());
    Send(*pxTruckHandler, TALMOR_MSGID_OPENDOOR, Door(N().uDoorAnim, true, false));
    EXPECT_NE(pxTruckHandler->GetDoorController(true), nullptr);
    EXPECT_TRUE(pxTruck->GetSounds().IsEngineOff());
}

TEST_F(VehicleAnimationTest, TheDriversFrontDoorSwitchesTheEngineOffWithoutADoorAndShortMessagesAreNotRead)
{
    TestCar* pxCar = Make<TestCar>(9401, CAR_BP);
    Talmor_PassengerCar_AnimationHandler* pxHandler = Handler<Talmor_PassengerCar_AnimationHandler>(*pxCar);
    // Three bytes cannot hold the hash and the two flags. The message must be dropped whole, since
    // reading on would take the driver byte from past the payload's end.
    Send(*pxHandler, TALMOR_MSGID_OPENDOOR, {1, 2, 3});
    EXPECT_FALSE(pxCar->GetSounds().IsEngineOff());
    Send(*pxHandler, TALMOR_MSGID_OPENDOOR, Door(N().uDoorAnim, true, true));
    EXPECT_FALSE(pxCar->GetSounds().IsEngineOff()) << "a rear door";
    // The engine goes off by what the message says, not by whether a door was found: this car has
    // no door attachments, and its controller stays null.
    Send(*pxHandler, TALMOR_MSGID_OPENDOOR, Door(N().uDoorAnim, true, false));
    EXPECT_TRUE(pxCar->GetSounds().IsEngineOff());
    EXPECT_EQ(pxHandler->GetDoorController(0), nullptr);
}

TEST_F(VehicleAnimationTest, AnArmouredCarFlaggedDestroyedKeepsItsWheelsAsTheyWere)
{
    TestArmouredCar* pxCar = Make<TestArmouredCar>(9401, ARMOURED_BP, Wheels());
    Talmor_ArmouredCar_AnimationHandler* pxHandler = Handler<Talmor_ArmouredCar_AnimationHandler>(*pxCar);
    pxCar->Drive(7.0f, 4);
    pxHandler->UpdateWheelMoveAnims();
    SettleWheels(*pxHandler);
    // Remembered before the flag is set, so the later comparison shows that the duration was left
    // alone and not worked out again.
    const f32 fDuration = pxHandler->GetWheelController(0)->GetDuration();
    pxCar->SetDestroyed(true);
    // Speed 0 in mode 0 would pause the wheels of an intact vehicle, so if they still play it is
    // the destroyed flag that kept the handler from touching them.
    pxCar->Drive(0.0f, 0);
    pxHandler->UpdateWheelMoveAnims();
    SettleWheels(*pxHandler);
    for (u32 u = 0; u < 4; ++u)
    {
        EXPECT_TRUE(pxHandler->GetWheelController(u)->IsPlaying()) << u;
        EXPECT_FLOAT_EQ(pxHandler->GetWheelController(u)->GetDuration(), fDuration);
    }
    // The truck's wheels stop whatever the flag says.
    TestTruck* pxTruck = Make<TestTruck>(9402, TRUCK_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxTruckHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    pxTruck->Drive(7.0f, 4);
    pxTruckHandler->UpdateWheelMoveAnims();
    SettleWheels(*pxTruckHandler);
    // The same steps as for the armoured car with the opposite result, so the exception cannot
    // move into the shared wheeled code without this test failing.
    pxTruck->SetDestroyed(true);
    pxTruck->Drive(0.0f, 0);
    pxTruckHandler->UpdateWheelMoveAnims();
    SettleWheels(*pxTruckHandler);
    EXPECT_TRUE(pxTruckHandler->GetWheelController(0)->IsPaused());
}

TEST_F(VehicleAnimationTest, MissingControllersAreReportedAFewTimesNotEveryFrame)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, TRUCK_BP);
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    EXPECT_EQ(pxHandler->GetWheelController(0), nullptr) << "no wheel attachments";
    // Made after the handler, so that reports from the setup are not counted with those of the
    // frames.
    Kelto_TestAssertCapture xAsserts;
    for (int i = 0; i < 100; ++i)
    {
        Frame(0.02);
        pxHandler->Update();
    }
    // Counts this one message only, as other missing parts may be reported in the same frames.
    u32 uReports = 0;
    for (const Kelto_TestAssertCapture::Report& x : xAsserts.Reports())
        uReports += x.sMessage.find("Talmor_Truck_AnimationHandler::UpdateWheelMoveAnims - Wheel Anims Are Invalid") !=
                            std::string::npos
                        ? 1u
                        : 0u;
    // The limits allow for how the limiter spaces its reports: at least one must get through, but
    // one per frame would make 100.
    EXPECT_GE(uReports, 1u);
    EXPECT_LE(uReports, 8u) << "100 frames";
}

TEST_F(VehicleAnimationTest, NearACameraTheGroundIsProbedBelowTheWheelAlongTheVehiclesUp)
{
    TestTruck* pxTruck = Make<TestTruck>(9401, TRUCK_BP, Wheels());
    Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
    Talmor_Vehicle_IKUpdate* pxUpdate = pxHandler->GetIKUpdate(0);
    ASSERT_NE(pxUpdate, nullptr);
    // Each wheel has its own ground update with a single part, here the bone that the blueprint
    // gives wheel 0.
    EXPECT_EQ(pxUpdate->GetNumParts(), 1u);
    EXPECT_EQ(pxUpdate->GetLowestBone(), 1);
    // The double stands in for the camera while it is in scope; the probe needs one close by
    // before it does its query.
    CameraDouble xCamera;
    // A wheel 1 m below the body: the ray starts 1 m further down and runs up 3 m; with nothing
    // in the way it measures 3 - 2, the up travel's limit then.
    f32 fOffset = 0.0f;
    // The ray starts at -1 - 1 = -2 and ends at 1. A free ray measures 3 - 2 = 1, which is then
    // cut to this 0.25.
    pxUpdate->SetUpTravel(0.25f);
    EXPECT_TRUE(pxUpdate->ProbeGround(Kelto_Vector_3(0.0f, -1.0f, 0.0f), fOffset));
    EXPECT_FLOAT_EQ(fOffset, 0.25f);
    // Beyond the cut-off: no query, 0.
    xCamera.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 100.0f);
    // The probe still succeeds out of range. As the offset held 0.25 from the call before, reading
    // 0 shows that it is written and not merely left alone.
    EXPECT_TRUE(pxUpdate->ProbeGround(Kelto_Vector_3(0.0f, -1.0f, 0.0f), fOffset));
    EXPECT_EQ(fOffset, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// The tank

class TankAnimationTest : public VehicleAnimationTest
{
protected:
    // Makes a tank with both tracks attached, which its setup needs to get past the first step.
    // The tank comes back through the reference and the handler as the result.
    Talmor_Tank_AnimationHandler* MakeTank(TestTank*& rpxTank)
    {
        rpxTank = Make<TestTank>(9410, TANK_BP,
                                 {{Talmor_Tank_AnimationHandler::s_auTrackKeys[0], TRACK_PART},
                                  {Talmor_Tank_AnimationHandler::s_auTrackKeys[1], TRACK_PART}});
        return Handler<Talmor_Tank_AnimationHandler>(*rpxTank);
    }
    // The cast holds because the fixture's part systems supply the track skins; a test should
    // check that the skin is not null before using this.
    static PartSkin& Track(Talmor_Tank_AnimationHandler& rxHandler, u32 u)
    {
        return *static_cast<PartSkin*>(rxHandler.GetTrackSkin(u));
    }
};

TEST_F(TankAnimationTest, TracksScrollAndRoadWheelsRollWithTheTurnRateOrTheSpeed)
{
    TestTank* pxTank = nullptr;
    Talmor_Tank_AnimationHandler* pxHandler = MakeTank(pxTank);
    ASSERT_NE(pxHandler->GetTrackSkin(0), nullptr);
    // Setup chooses sequence 0 exactly once; the later updates change only the scroll speed.
    EXPECT_EQ(Track(*pxHandler, 0).m_aiSequences, std::vector<s32>{0});
    // The road wheel animation's own length, which the durations in the cases are expressed in.
    const f32 D0 = pxHandler->GetTrackWheelBaseDuration();
    EXPECT_FLOAT_EQ(D0, 3.0f);
    struct Case
    {
        u32 uMode;
        f32 fSpeed;
        f32 fTurn;
        f32 afTexture[2];
        bool bPlaying;
        f32 fDuration;
        bool abReversed[2];
    };
    // In modes 2 and 1 the turn rate counts: the tracks scroll at half of it in opposite
    // directions, 0.6 giving 0.3 and -0.3, and the road wheels take 4 * 3 / 0.6 = 20 s, with the
    // sign only choosing which track is reversed. In mode 4 the speed counts and the turn of 0.3
    // is ignored. Modes 3 and 0 stand still whatever the speed.
    const Case axCases[] = {
        {2, 0.0f, 0.6f, {0.3f, -0.3f}, true, 4.0f * D0 / 0.6f, {false, true}},
        {1, 0.0f, -0.6f, {-0.3f, 0.3f}, true, 4.0f * D0 / 0.6f, {true, false}},
        {4, 10.0f, 0.3f, {2.0f, 2.0f}, true, D0, {false, false}},
        {4, 0.0f, 0.3f, {0.0f, 0.0f}, false, 0.0f, {false, false}},
        {3, 5.0f, 0.0f, {0.0f, 0.0f}, false, 0.0f, {false, false}},
        {0, 5.0f, 0.5f, {0.0f, 0.0f}, false, 0.0f, {false, false}},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.uMode);
        pxTank->Drive(x.fSpeed, x.uMode, x.fTurn);
        pxHandler->UpdateTrackTextures();
        pxHandler->UpdateWheelAnims();
        // Each track carries its own animation, so both must be updated before the controllers
        // show their new state.
        Settle(pxHandler->GetTrackAnimation(0));
        Settle(pxHandler->GetTrackAnimation(1));
        for (u32 u = 0; u < 2; ++u)
        {
            // The double keeps all the speeds it was given and the last one counts, so a standing
            // tank must send an explicit 0 or the track would scroll on at its old speed.
            EXPECT_NEAR(Track(*pxHandler, u).m_afSpeeds.back(), x.afTexture[u], 1e-6f) << u;
            Kelto_AnimationController_Animation* px = pxHandler->GetTrackWheelController(u);
            ASSERT_NE(px, nullptr);
            EXPECT_EQ(px->IsPlaying(), x.bPlaying);
            if (!x.bPlaying)
                continue;
            EXPECT_NEAR(px->GetDuration(), x.fDuration, 1e-4f);
            EXPECT_EQ((px->GetFlags() & 0x20000) != 0, x.abReversed[u]) << u;
        }
    }
}

TEST_F(TankAnimationTest, TurretStepIsATenthOfTheParameterAndRoadWheelsComeFromTheList)
{
    TestTank* pxTank = nullptr;
    Talmor_Tank_AnimationHandler* pxHandler = MakeTank(pxTank);
    EXPECT_FLOAT_EQ(pxHandler->GetTurret().m_fStep, 0.05f);
    Kelto_AnimationController_Animation* pxTurret = pxHandler->GetTurret().m_pxController;
    ASSERT_NE(pxTurret, nullptr);
    // Starts well short of the target of 0.9, so a full step fits and is not cut short at the
    // target.
    pxTurret->SetParametricTime(0.2f, false);
    // The first frame adopts the direction; the next steps 0.05 toward the target.
    pxTank->ApplyTankUpdate([] {
        Talmor_Msg_Tank_ClientUpdate x;
        x.m_fTimeToPlayTurretAnimUntil = 0.9f;
        x.m_uTurretAnimDirectionIsLeft = 1;
        return x;
    }(), 0.0f, false);
    // Puts the tank back at the origin, so that the placement carried by the update cannot
    // influence the turret.
    pxTank->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    pxHandler->UpdateTurretTurnAnims();
    EXPECT_NEAR(pxTurret->GetParametricTimer(), 0.2f, 1e-6f);
    pxHandler->UpdateTurretTurnAnims();
    // The second call moves by one step, 0.2 + 0.05 = 0.25, and not straight to the target.
    EXPECT_NEAR(pxTurret->GetParametricTimer(), 0.25f, 1e-6f);
    EXPECT_NEAR(pxHandler->GetTurretValue(), 0.2f, 1e-6f) << "the time read before the step";
    // Bones 1 and 2 of each track; the negative entry is left out and bone 9 is refused.
    for (u32 u = 0; u < 2; ++u)
    {
        ASSERT_NE(pxHandler->GetIKUpdate(u), nullptr);
        // Four entries were given per track and two remain, so a bad entry is skipped without
        // ending the list: bone 2 comes after the negative one and is still taken.
        EXPECT_EQ(pxHandler->GetIKUpdate(u)->GetNumParts(), 2u);
        EXPECT_EQ(pxHandler->GetIKUpdate(u)->GetLowestBone(), 1);
        EXPECT_EQ(pxHandler->GetIKUpdate(u)->GetHighestBone(), 2);
        // The blueprint gives neither the travel nor the offset, so these are the tank's own
        // values.
        EXPECT_FLOAT_EQ(pxHandler->GetIKUpdate(u)->GetUpTravel(), 0.1f);
        EXPECT_FLOAT_EQ(pxHandler->GetIKUpdate(u)->GetOffset(), -0.08f);
    }
}

TEST_F(TankAnimationTest, TheCommanderEmergesIdlesAndGoesBackIn)
{
    TestTank* pxTank = nullptr;
    Talmor_Tank_AnimationHandler* pxHandler = MakeTank(pxTank);
    Kelto_Animation& rxAnimation = *pxHandler->GetAnimation();
    // Sends to the tank and not to the handler: the tank turns the message into a request, which
    // UpdateCommander then picks up.
    auto Hand = [&](u16 usID) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        pxTank->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    // The animation is moved on before the commander is updated, so an animation that ends within
    // the step is noticed in that same step.
    auto Step = [&] {
        Frame(0.05);
        rxAnimation.Update(0.05f, false);
        pxHandler->UpdateCommander();
    };
    Hand(TALMOR_MSGID_COMMANDER_EMERGE);
    Step();
    ASSERT_NE(pxHandler->GetCommanderController(), nullptr);
    EXPECT_EQ(pxHandler->GetCommanderController()->GetAnimHashID(), N().uEmerge);
    // The emerge lasts 0.1 s, about two steps. The limit of 20 turns a commander who never gets
    // out into a failed check instead of an endless loop.
    for (int i = 0; i < 20 && !pxTank->IsCommanderEmerged(); ++i)
        Step();
    ASSERT_TRUE(pxTank->IsCommanderEmerged());
    // The request must be cleared once it is fulfilled, or he would start to emerge again.
    EXPECT_FALSE(pxTank->IsCommanderEmergeRequested());
    ASSERT_NE(pxHandler->GetCommanderController(), nullptr);
    EXPECT_EQ(pxHandler->GetCommanderController()->GetAnimHashID(), N().uIdle);

    Hand(TALMOR_MSGID_COMMANDER_UNEMERGE);
    // Saved while the controller exists, because the next update removes it and the pointer may
    // not be used after that.
    const u32 uIdleHash = pxHandler->GetCommanderController()->GetHashID();
    // Calls the commander's update alone, without a step, so that each of the two frames of the
    // change can be seen separately.
    pxHandler->UpdateCommander();
    EXPECT_EQ(pxHandler->GetCommanderController(), nullptr) << "the idle goes in one frame";
    // The handler letting go of its pointer is not enough; the animation must have dropped the
    // controller too, or the idle would go on playing under the next one.
    EXPECT_EQ(rxAnimation.GetControllerAnimation(uIdleHash), nullptr);
    pxHandler->UpdateCommander();
    ASSERT_NE(pxHandler->GetCommanderController(), nullptr) << "the unemerge starts in the next";
    EXPECT_EQ(pxHandler->GetCommanderController()->GetAnimHashID(), N().uUnemerge);
    for (int i = 0; i < 20 && pxTank->IsCommanderEmerged(); ++i)
        Step();
    EXPECT_FALSE(pxTank->IsCommanderEmerged());
    EXPECT_FALSE(pxTank->IsCommanderUnemergeRequested());
    // Unlike the emerge, which leads on to the idle, the unemerge is followed by nothing.
    EXPECT_EQ(pxHandler->GetCommanderController(), nullptr);
}

TEST_F(TankAnimationTest, WithoutTracksOnlyTheFirstAndLastSetupStepsRun)
{
    TestTank* pxTank = Make<TestTank>(9410, TANK_BP);
    Talmor_Tank_AnimationHandler* pxHandler = Handler<Talmor_Tank_AnimationHandler>(*pxTank);
    // The blueprint names the turret, gun and other animations, so it is the absent tracks that
    // keep their controllers from being made.
    EXPECT_EQ(CountControllers(*pxHandler->GetAnimation()), 0u);
    EXPECT_EQ(pxHandler->GetTurret().m_pxController, nullptr);
    EXPECT_EQ(pxHandler->GetGunController(), nullptr);
    EXPECT_EQ(pxHandler->GetIKUpdate(0), nullptr);
    EXPECT_EQ(pxHandler->GetEffects().GetCount(), 0u);
    EXPECT_EQ(pxHandler->GetTurret().m_xAppliedTime.GetCurrent(), 0.0f);
    Kelto_TestAssertCapture xAsserts;
    // Update has to get through a frame with the turret, gun and ground updates all null.
    for (int i = 0; i < 50; ++i)
    {
        Frame(0.02);
        pxHandler->Update();
    }
    u32 uTrackReports = 0;
    for (const Kelto_TestAssertCapture::Report& x : xAsserts.Reports())
        uTrackReports += x.sMessage.find("Talmor_Tank_AnimationHandler::Update - Track Anims Are Invalid") !=
                                 std::string::npos
                             ? 1u
                             : 0u;
    // As for the wheels, the report must appear but be limited: one per frame would make 50.
    EXPECT_GE(uTrackReports, 1u);
    EXPECT_LE(uTrackReports, 7u) << "50 frames";
    EXPECT_TRUE(xAsserts.Has("Turret anim controller is invalid"));
}

// ---------------------------------------------------------------------------------------------
// Shutdown

TEST_F(TankAnimationTest, ShutdownAndDeletionLeaveNoAnimationControllerOrUpdate)
{
    // The first round of each warms what is made once (the kinds' lists, sites that report once);
    // the effects double's records would grow, so no effects system is installed.
    Talmor_Vehicle_Effects::Set(nullptr);
    // The two blueprints cover both owners of the animation: the vehicle's model with a skin, the
    // handler itself without one. Each must free it exactly once.
    for (const u32 uBlueprint : {TRUCK_BP, NO_SKIN_BP})
    {
        SCOPED_TRACE(uBlueprint);
        for (int iRound = 0; iRound < 2; ++iRound)
        {
            // Read anew in each round, so the second compares only with what the first left
            // behind.
            const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
            TestTruck* pxTruck = Make<TestTruck>(9401, uBlueprint, Wheels());
            Talmor_Truck_AnimationHandler* pxHandler = Handler<Talmor_Truck_AnimationHandler>(*pxTruck);
            // Adds a scripted controller on top of those from the setup, so there is more to clean
            // up than a vehicle that was never used would have.
            Send(*pxHandler, TALMOR_MSGID_PLAY_START_ANIM);
            pxTruck->Drive(5.0f, 4);
            pxHandler->Update();
            // The shutdown goes before the delete, while the vehicle is still whole; the delete
            // then takes the handler with it.
            pxTruck->PreDestructionShutdown();
            delete pxTruck;
            if (iRound == 1)
            {
                EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBefore);
            }
        }
    }
    // A tank destroyed by message: its updates go, then its shutdown, then the handler. The first
    // round warms the sites that report once.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
        TestTank* pxTank = nullptr;
        Talmor_Tank_AnimationHandler* pxHandler = MakeTank(pxTank);
        // Runs one moving frame first, so that the tracks and road wheels have been in use when
        // they are taken down.
        pxTank->Drive(10.0f, 4);
        pxHandler->Update();
        // The ground updates are released on their own before the shutdown, so Shutdown has to
        // accept that they are already gone.
        pxHandler->ReleaseIKUpdates();
        EXPECT_EQ(pxHandler->GetIKUpdate(0), nullptr);
        pxHandler->Shutdown();
        // Shutdown clears the handler's pointers as well as the controllers, so a later look at
        // them finds null and not freed memory.
        EXPECT_EQ(pxHandler->GetTrackWheelController(0), nullptr);
        EXPECT_EQ(pxHandler->GetCommanderController(), nullptr);
        // The handler has been shut down but not freed; that happens here with the tank, and
        // cleaning up after an earlier shutdown must free nothing twice.
        delete pxTank;
        if (iRound == 1)
        {
            EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBefore);
        }
    }
}
} // namespace
