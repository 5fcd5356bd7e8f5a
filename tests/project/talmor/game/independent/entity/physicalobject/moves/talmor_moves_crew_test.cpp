// The crew moves on a real actor riding a client vehicle: the passenger's lean and idle phase, the
// dismount chains the idle hands over to, the walk to the vehicle's marker, the moves that need the
// vehicle, the weapon through the plain dismount, the tank commander's cycle with the tank's flag, and
// the deaths in a seat with their start records.

#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_crew.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
const u32 uMCR_VEHICLE = 9480;
// MakeCrew counts up from this GUID, so the first crew member of a test is 9481, directly above
// the vehicle's 9480. The vehicle test further down relies on that neighbour not being a vehicle.
const u32 uMCR_FIRST_ACTOR = 9481;
// The hashes from here on all differ, so a check on an animation or marker also shows which word
// of a message or record it was taken from.
const u32 uMCR_CREW_BP_TYPE = 0x51A79D90;
const u32 uMCR_CREW_BP = 0x51A79D91;
const u32 uMCR_NO_DRAW_BP = 0x51A79D92;
const u32 uMCR_SEAT_ANIM = 0x51A79D93;
const u32 uMCR_DISMOUNT_ANIM = 0x51A79D95;
const u32 uMCR_WALK_MARKER = 0x51A79D96;
const u32 uMCR_LAND_MARKER = 0x51A79D9D;
const u32 uMCR_DEATH_ANIM = 0x51A79D97;
const u32 uMCR_DEATH_IDLE_ANIM = 0x51A79D98;
const u32 auMCR_COMMANDER_ANIMS[4] = {0x51A79D99, 0x51A79D9A, 0x51A79D9B, 0x51A79D9C};

// Attachment that reports success for whatever marker it is given, so a link can be made without a
// skin that really has the marker.
class MCRLink : public Kelto_PhysicalObject_LinkAttachment
{
public:
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32) override { return true; }
    void SetHiddenFlag(bool) override {}
    void ClearLineOfSightFlag() override {}
};

// The skin a crew member links to its vehicle with.
class MCRLinkSkin : public kelto_move_test::MoveSkinDouble
{
public:
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        // A new attachment is made on each call and no pointer to it is kept here, so releasing it
        // falls to the caller.
        return new MCRLink;
    }
};

// A vehicle whose lean the test sets and whose markers come from a test animation.
class MCRVehicle : public Talmor_ClientEntity_Vehicle
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so this most derived
    // class has to construct them itself; the arguments Talmor_ClientEntity_Vehicle would pass
    // them are ignored. The GUID passed is the unregistered one, and the real one comes from the
    // pending GUID set before construction.
    MCRVehicle()
        : Kelto_Entity(0x8014, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(0x8014),
          Talmor_ClientEntity_Vehicle(0x8014, true)
    {
    }
    f32 GetLeanValue() override { return m_fLean; }
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    f32 m_fLean = 0.0f;
    // Not owned. The fixture points it at m_pxMarkers and deletes that object itself, after the
    // vehicle.
    Kelto_Animation* m_pxAnimation = nullptr;
};

// Reduces stowing and drawing to one flag, whatever bool is passed, so a test can read the
// weapon's state straight after a move has acted on it.
class MCRActor : public talmor_moves_fixture::Actor
{
public:
    MCRActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    void StowWeapon(bool) override { m_bStowed = true; }
    void DrawWeapon(bool) override { m_bStowed = false; }
    bool IsWeaponStowed() override { return m_bStowed; }
    bool m_bStowed = false;
};

// Holds one client vehicle with two markers and makes crew members on demand. The crew share
// m_xSkin and with it one list of controller records, so a test has to finish with one actor's
// animation before it looks at another's.
class TalmorMovesCrewTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Kelto_HierarchyAnim* pxOverlay = nullptr;
        Kelto_Animation_System::GetOrCreateHierarchyAnim("mcr_overlay", pxOverlay);
        pxOverlay->m_fLength = 1.0f;
        pxOverlay->m_fSpeed = 1.0f;
        // The hash has to be known before LoadBlueprints below, which stores it as the value of
        // the overlay parameter.
        m_uOverlayAnim = pxOverlay->GetHashID();
        // Two blueprints of one type. The first names the overlay and leaves the draw-weapon
        // parameter out, the second sets draw-weapon to 0 and names no overlay. Comparing them
        // shows that a missing draw-weapon parameter counts as yes.
        LoadBlueprints({{uMCR_CREW_BP_TYPE,
                         {{uMCR_CREW_BP, uMCR_CREW_BP, 0,
                           {TestParam{Talmor_Move_VehiclePassengerIdle::uOVERLAY_PARAMETER, 0, 3, m_uOverlayAnim, ""}}},
                          {uMCR_NO_DRAW_BP, uMCR_NO_DRAW_BP, 0,
                           {TestParam{Talmor_Move_VehiclePassengerDismount::uDRAW_WEAPON_PARAMETER, 0, 2, 0, ""}}}}}});
        for (u32 uAnim : {uMCR_SEAT_ANIM, uMCR_DISMOUNT_ANIM, uMCR_DEATH_ANIM, uMCR_DEATH_IDLE_ANIM})
            m_xSkin.m_xAnimation.m_axAnims[uAnim].fLength = 1.0f;
        for (u32 uAnim : auMCR_COMMANDER_ANIMS)
            m_xSkin.m_xAnimation.m_axAnims[uAnim].fLength = 1.0f;
        // The pending GUID has to be in place before the constructor runs, and it is put back
        // afterwards so that 9480 isn't left waiting for the next entity.
        Kelto_Entity_System::SetPendingCreationGuid(uMCR_VEHICLE);
        m_pxVehicle = new MCRVehicle();
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        m_pxVehicle->SetSkin(&m_xVehicleSkin);
        // The markers lie 5 and 6 along z. The walk test takes its distance, its duration and its
        // end position from the 5, so moving the marker changes all three.
        m_pxMarkers = new Kelto_Animation(
            Kelto_TestMarkerSkin("mcr_truck", 1, {{uMCR_WALK_MARKER, Kelto_Vector_3(0.0f, 0.0f, 5.0f)},
                                                 {uMCR_LAND_MARKER, Kelto_Vector_3(0.0f, 0.0f, 6.0f)}})->GetHashID());
        m_pxVehicle->m_pxAnimation = m_pxMarkers;
    }
    void TearDown() override
    {
        // Tanks are made through MakeTank and owned here. Each is shut down while it is still a
        // complete object, then deleted.
        for (Talmor_ServerVehicle_Tank* pxTank : m_apxTanks)
        {
            pxTank->PreDestructionShutdown();
            delete pxTank;
        }
        // The skin is a member of this fixture, not a heap object of the vehicle's, so it is taken
        // off before the vehicle is shut down and deleted.
        m_pxVehicle->SetSkin(nullptr);
        m_pxVehicle->PreDestructionShutdown();
        delete m_pxVehicle;
        // Deleted after the vehicle, which holds a plain pointer to it until then.
        delete m_pxMarkers;
        Fixture::TearDown();
    }
    // Builds the actor in two stages. It first gets the common actor blueprint and its own
    // animations and skin, then the shared skin double and the crew blueprint replace them, so the
    // moves read crew parameters and play on records the test can edit.
    MCRActor* MakeCrew(u32 uBlueprint = uMCR_CREW_BP)
    {
        Kelto_Entity_System::SetPendingCreationGuid(m_uNextGuid++);
        MCRActor* pxActor = new MCRActor();
        m_apxActors.push_back(pxActor);
        // The common blueprint has to be set before CreateAnimations, since the crew blueprints
        // loaded in SetUp carry nothing but move parameters.
        pxActor->SetBlueprintTypeHash(talmor_moves_fixture::uACTOR_BP_TYPE);
        pxActor->SetBlueprintHash(talmor_moves_fixture::uACTOR_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetAI(true);
        pxActor->m_pxWeapon = m_xWeapon.get();
        Kelto_TestAssertCapture xAsserts;
        pxActor->CreateAnimations();
        Step();
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
            pxHandler->Update();
        // The skin the actor came with is remembered before SetSkin replaces it, as the actor no
        // longer refers to it afterwards.
        m_apxOwnSkins.push_back(pxActor->GetSkin());
        pxActor->SetSkin(&m_xSkin);
        // The crew's own blueprint from here on.
        pxActor->SetBlueprintTypeHash(uMCR_CREW_BP_TYPE);
        pxActor->SetBlueprintHash(uBlueprint);
        return pxActor;
    }
    // Packs the words as little-endian at four-byte steps and hands the message straight to the
    // actor, so its effect is in place on return. Six words give 24 bytes, the last of them at
    // byte 20.
    static void Send(Talmor_ClientEntity_Actor* pxActor, u16 usID, const std::vector<u32>& auWords)
    {
        std::vector<u8> auc(4 * auWords.size(), 0);
        for (size_t u = 0; u < auWords.size(); ++u)
            Kelto_Endian_StoreLE32(auc.data() + 4 * u, auWords[u]);
        // A message without words, such as the emerge request, goes out with size 0 and a null
        // payload, since data() of an empty vector need not be a usable pointer.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(auc.size()), 0,
                                                                  auc.empty() ? nullptr : auc.data());
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // The server vehicle's start of the idle, as the actor receives it.
    void SeatAsTheVehicleDoes(talmor_moves_fixture::Actor* pxActor, u32 uSeatAnim, u32 uVehicle)
    {
        // Filled through the real record type and its Write, so the bytes the actor parses follow
        // the layout the game code uses, not a copy of it kept in the test.
        Talmor_MoveStartData_Passenger x;
        x.SetMoveHash(Talmor_GetMoveID("Talmor_Move_VehiclePassengerIdle"));
        x.m_uSeatAnimationHash = uSeatAnim;
        x.m_uVehicleGuid = uVehicle;
        std::vector<u8> auc(Talmor_MoveStartData_Passenger::uSIZE, 0);
        x.Write(auc.data());
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, static_cast<u32>(auc.size()), 0, auc.data());
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxMessage->SetFromGuid(uVehicle);
        pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // With a seat animation of 0 there is nothing to play: PlayNow returns null and the idle
        // stays current without a controller. Several tests use that to give the actor a vehicle
        // GUID and nothing else.
        PlayNow(pxActor);
    }
    // The current move's animation playing now, with time left to play (the double ends a states-group
    // animation with an early tween-out once its time left is within the tween).
    kelto_move_test::ControllerRecord* PlayNow(talmor_moves_fixture::Actor* pxActor)
    {
        // Null comes back when no move is current, when the move has no animation data, or when
        // that data has no hash. Callers that need a controller have to check for it.
        Talmor_Move* pxMove = dynamic_cast<Talmor_Move*>(SystemOf(pxActor).GetCurrentMove());
        if (!pxMove || !pxMove->GetAnimationMoveData() || !pxMove->GetAnimationMoveData()->HasAnimHash())
            return nullptr;
        // Started here only if the move hasn't done so yet; a second start would add another
        // record and restart the animation.
        if (!pxMove->GetAnimationMoveData()->HasController())
            pxMove->StartAnimationData();
        // Takes the newest record of the shared skin to be this move's. That holds as long as no
        // other actor has started an animation since.
        kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
        // The longest loop in these tests runs 100 frames of 0.125 s, or 12.5 s, so 100 s left
        // can't run out by itself.
        rxController.fRemaining = 100.0f;
        return &rxController;
    }
    // Marks the controller finished and no more. The move notices in a later RunFrame, so the
    // current move is still the same on return, and without an animation nothing happens.
    void EndAnimation(talmor_moves_fixture::Actor* pxActor)
    {
        if (kelto_move_test::ControllerRecord* pxController = PlayNow(pxActor))
            pxController->bFinished = true;
    }
    Kelto_Move* Current(talmor_moves_fixture::Actor* pxActor) { return SystemOf(pxActor).GetCurrentMove(); }
    static u32 Id(const char* szName) { return Talmor_GetMoveID(szName); }
    Kelto_Move* Find(talmor_moves_fixture::Actor* pxActor, const char* szName) { return SystemOf(pxActor).FindMove(Id(szName)); }
    // Searches the actor's own animation, not the shared double. Null means the controller is
    // gone, which is how a test sees the overlay removed, so the result is fetched anew after each
    // frame instead of being kept.
    Kelto_AnimationController_Animation* Overlay(talmor_moves_fixture::Actor* pxActor, u32 uHash)
    {
        Kelto_Animation* pxAnimation = pxActor->GetAnimationHandler()->GetAnimation();
        return dynamic_cast<Kelto_AnimationController_Animation*>(pxAnimation->GetControllerAnimation(uHash));
    }
    Talmor_ServerVehicle_Tank* MakeTank(u32 uGuid)
    {
        // Create returns a base type, hence the cast. The list entry is what gets the tank deleted
        // in TearDown.
        Talmor_ServerVehicle_Tank* pxTank = dynamic_cast<Talmor_ServerVehicle_Tank*>(Talmor_ServerVehicle_Tank::Create(uGuid));
        m_apxTanks.push_back(pxTank);
        return pxTank;
    }

    MCRVehicle* m_pxVehicle = nullptr;
    kelto_move_test::MoveSkinDouble m_xVehicleSkin;
    // Worn by the commander just for the LinkToParent call, which needs a skin that can create an
    // attachment.
    MCRLinkSkin m_xLinkSkin;
    Kelto_Animation* m_pxMarkers = nullptr;
    std::vector<Talmor_ServerVehicle_Tank*> m_apxTanks;
    u32 m_uNextGuid = uMCR_FIRST_ACTOR;
    u32 m_uOverlayAnim = 0;
};

TEST_F(TalmorMovesCrewTest, LeanMovesTheOverlayAwayFromTheVehiclesLeanAndBackToTheMiddle)
{
    struct Case
    {
        f32 fTime;
        f32 fLean;
        f32 fTimeScale;
        f32 fExpected;
    };
    // The rows fix a step of 0.01 times the time scale. A lean of 0.05 counts as upright and
    // brings the overlay towards 0.5 without passing it (0.505 gives 0.5), while a lean of 0.2
    // pushes it the other way (0.5 gives 0.49), held within 0 and 1. Scale 2 doubles the step, so
    // 0.53 gives 0.51, and scale 0 leaves the time alone.
    const Case axCases[] = {{0.53f, 0.05f, 1.0f, 0.52f}, {0.505f, 0.05f, 1.0f, 0.5f}, {0.47f, -0.05f, 1.0f, 0.48f},
                            {0.5f, 0.0f, 1.0f, 0.5f},     {0.5f, 0.2f, 1.0f, 0.49f},   {0.5f, -0.2f, 1.0f, 0.51f},
                            {0.005f, 0.2f, 1.0f, 0.0f},   {0.995f, -0.2f, 1.0f, 1.0f}, {0.53f, 0.05f, 0.0f, 0.53f},
                            {0.5f, 0.2f, 0.0f, 0.5f},     {0.53f, 0.05f, 2.0f, 0.51f}};
    for (const Case& x : axCases)
        EXPECT_NEAR(Talmor_Move_VehiclePassengerIdle::StepLean(x.fTime, x.fLean, x.fTimeScale), x.fExpected, 1e-6f)
            << x.fTime << " " << x.fLean << " " << x.fTimeScale;
}

TEST_F(TalmorMovesCrewTest, TheSeatedPassengersOverlayReturnsToTheMiddleAndStopsThere)
{
    MCRActor* pxActor = MakeCrew();
    // Marks the actor as a passenger that leans. It is set before the idle starts because the
    // overlay is looked for directly after the start.
    pxActor->SetVehiclePassengerFlags(Talmor_Move_VehiclePassengerIdle::uLEAN_PASSENGER_BIT);
    Kelto_TestAssertCapture xAsserts;
    SeatAsTheVehicleDoes(pxActor, uMCR_SEAT_ANIM, uMCR_VEHICLE);
    EXPECT_EQ(pxActor->GetVehicleGuid(), uMCR_VEHICLE) << "the vehicle named at 12 of the passenger record";
    auto* pxIdle = dynamic_cast<Talmor_Move_VehiclePassengerIdle*>(Current(pxActor));
    ASSERT_NE(pxIdle, nullptr);
    ASSERT_NE(pxIdle->GetOverlayHash(), 0u);
    const u32 uOverlay = pxIdle->GetOverlayHash();
    ASSERT_NE(Overlay(pxActor, uOverlay), nullptr);
    EXPECT_EQ(Overlay(pxActor, uOverlay)->GetAnimHashID(), m_uOverlayAnim);
    EXPECT_NEAR(Overlay(pxActor, uOverlay)->GetParametricTimer(), 0.5f, 1e-6f);
    EXPECT_TRUE(pxActor->m_bStowed);

    // 0.05 is small enough for StepLean to treat the vehicle as level, so the overlay heads for
    // the middle instead of away from it.
    m_pxVehicle->m_fLean = 0.05f;
    Overlay(pxActor, uOverlay)->SetParametricTime(0.53f, false);
    // From 0.53 each frame takes off 0.01: 0.52, 0.51, 0.5. The fourth frame shows that it rests
    // there and doesn't go on to 0.49.
    const f32 afExpected[] = {0.52f, 0.51f, 0.5f, 0.5f};
    for (f32 f : afExpected)
    {
        RunFrame(pxActor);
        ASSERT_EQ(Current(pxActor), pxIdle);
        ASSERT_NE(Overlay(pxActor, uOverlay), nullptr);
        EXPECT_NEAR(Overlay(pxActor, uOverlay)->GetParametricTimer(), f, 1e-5f);
    }
    // Compared without tolerance because 0.01 has no exact binary form. Subtraction alone could
    // stop a hair off 0.5 and then jitter around it, so the step has to land on the middle itself.
    EXPECT_EQ(Overlay(pxActor, uOverlay)->GetParametricTimer(), 0.5f) << "exactly the middle";
    Overlay(pxActor, uOverlay)->SetParametricTime(0.53f, false);
    // The time scale is static and would outlast this test, so it is set back to 1 right after the
    // single paused frame. Unpaused, that frame would have moved the overlay to 0.52.
    Kelto_Timers::SetGameTimeScale(0.0f);
    RunFrame(pxActor);
    Kelto_Timers::SetGameTimeScale(1.0f);
    EXPECT_NEAR(Overlay(pxActor, uOverlay)->GetParametricTimer(), 0.53f, 1e-6f) << "paused, the overlay stays";

    SystemOf(pxActor).StopCurrentMove(true, true);
    EXPECT_EQ(Overlay(pxActor, uOverlay), nullptr) << "the lean goes with the idle";
}

TEST_F(TalmorMovesCrewTest, TheIdlePhaseIsDrawnOncePerStart)
{
    MCRActor* pxActor = MakeCrew();
    Kelto_TestAssertCapture xAsserts;
    std::vector<f32> afPhases;
    for (u32 u = 0; u < 2; ++u)
    {
        // Seeded before each start, so both rounds draw from the same point of the random sequence
        // and must get the same phase.
        Kelto_Random::Seed(9450);
        SeatAsTheVehicleDoes(pxActor, uMCR_SEAT_ANIM, uMCR_VEHICLE);
        auto* pxIdle = dynamic_cast<Talmor_Move_VehiclePassengerIdle*>(Current(pxActor));
        ASSERT_NE(pxIdle, nullptr);
        EXPECT_TRUE(pxIdle->IsIdlePhaseChosen()) << "drawn as its animation starts";
        afPhases.push_back(m_xSkin.m_xAnimation.Last().fParametric);
        // A marker value written over the drawn phase. If the next frame drew again, 0.9 would be
        // replaced.
        m_xSkin.m_xAnimation.Last().fParametric = 0.9f;
        RunFrame(pxActor);
        EXPECT_EQ(m_xSkin.m_xAnimation.Last().fParametric, 0.9f) << "no second draw in the same start";
        // Ends this start, so the second round has to choose its phase afresh instead of finding
        // it already chosen.
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
    EXPECT_EQ(afPhases[0], afPhases[1]) << "the same seed, the same phase";
    EXPECT_GE(afPhases[0], 0.0f);
    EXPECT_LE(afPhases[0], 1.0f);
}

TEST_F(TalmorMovesCrewTest, TheIdleHandsOverToThePlainThenTheBackThenTheSideDismount)
{
    struct Case
    {
        bool bPlain;
        bool bBack;
        bool bSide;
        const char* szExpected;
    };
    // The rows with several requests set the order: plain wins over back and side, and back wins
    // over side. Without a request the idle goes on.
    const Case axCases[] = {{true, false, false, "Talmor_Move_VehiclePassengerDismount"},
                            {false, true, false, "Talmor_Move_VehiclePassengerDismountStand"},
                            {false, false, true, "Talmor_Move_VehiclePassengerDismountJumpSide"},
                            {true, true, true, "Talmor_Move_VehiclePassengerDismount"},
                            {false, true, true, "Talmor_Move_VehiclePassengerDismountStand"},
                            {false, false, false, "Talmor_Move_VehiclePassengerIdle"}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szExpected);
        // A new actor for each row, because a row may send three requests while one move is
        // started, and the rest must not reach the next row.
        MCRActor* pxActor = MakeCrew();
        Kelto_TestAssertCapture xAsserts;
        SeatAsTheVehicleDoes(pxActor, uMCR_SEAT_ANIM, uMCR_VEHICLE);
        RunFrame(pxActor);
        ASSERT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_VehiclePassengerIdle")) << "seated until asked";
        if (x.bPlain)
            Send(pxActor, TALMOR_MSGID_PASSENGER_DISMOUNT, {uMCR_DISMOUNT_ANIM});
        // Of the six words just the walk marker at byte 20 is filled. The stand is chosen although
        // no animation is named, so the choice rests on the request and not on its contents.
        if (x.bBack)
            Send(pxActor, TALMOR_MSGID_TROOPER_DISMOUNT_BACK, {0, 0, 0, 0, 0, uMCR_WALK_MARKER});
        if (x.bSide)
            Send(pxActor, TALMOR_MSGID_TROOPER_DISMOUNT_SIDE, {0, 0, 0});
        RunFrame(pxActor);
        ASSERT_NE(Current(pxActor), nullptr);
        EXPECT_EQ(Current(pxActor)->GetHash(), Id(x.szExpected)) << Current(pxActor)->GetName();
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCrewTest, TheBackDismountWalksToTheMarkerAtWalkingSpeed)
{
    MCRActor* pxActor = MakeCrew();
    Kelto_TestAssertCapture xAsserts;
    // Seated without an animation, then stopped, purely to leave the vehicle's GUID with the
    // actor. The walk can then be started directly, without going through the idle and the stand.
    SeatAsTheVehicleDoes(pxActor, 0, uMCR_VEHICLE);
    SystemOf(pxActor).StopCurrentMove(true, true);
    Send(pxActor, TALMOR_MSGID_TROOPER_DISMOUNT_BACK, {0, 0, uMCR_DEATH_ANIM, 0, uMCR_LAND_MARKER, uMCR_WALK_MARKER});
    auto* pxWalk = dynamic_cast<Talmor_Move_VehiclePassengerDismountWalk*>(Find(pxActor, "Talmor_Move_VehiclePassengerDismountWalk"));
    ASSERT_NE(pxWalk, nullptr);
    ASSERT_TRUE(SystemOf(pxActor).StartMove(pxWalk, nullptr));
    ASSERT_NE(pxWalk->GetGamePositionTrack(), nullptr);
    // 5 / 1.66 is about 3.01 s.
    EXPECT_NEAR(pxWalk->GetGamePositionTrack()->GetDuration(), 5.0f / 1.66f, 1e-4f) << "5 m at 1.66 m/s";
    // The marker's offset of 5 is also the target, as the test leaves the vehicle where it was
    // created.
    EXPECT_NEAR(pxWalk->GetTargetPosition().z, 5.0f, 1e-5f);
    // The walk lasts as long as its tracks; the jump follows.
    u32 uFrames = 0;
    // The limit of 100 frames makes a walk that never ends fail the checks below instead of
    // hanging the run.
    while (Current(pxActor) == pxWalk && uFrames < 100)
    {
        RunFrame(pxActor);
        ++uFrames;
    }
    // About 24 frames are expected; the tolerance of 0.25 s allows two frames either way for
    // starting and handing over.
    EXPECT_NEAR(uFrames * 0.125f, 5.0f / 1.66f, 0.25f) << "frames of 0.125 s";
    ASSERT_NE(Current(pxActor), nullptr);
    EXPECT_EQ(Current(pxActor)->GetHash(), Id("Talmor_Move_VehiclePassengerDismountJump"));
    // The jump holds the trooper where the walk's last step put it, at the marker, not where its
    // body was shown before that step (a long frame's step short of it).
    RunFrame(pxActor);
    // One frame covers 1.66 * 0.125, about 0.21 m, so a trooper held one step short would stand
    // near 4.79 and miss this tolerance clearly.
    EXPECT_NEAR(SystemOf(pxActor).GetPosition().z, 5.0f, 1e-4f);
    SystemOf(pxActor).StopCurrentMove(true, true);
}

TEST_F(TalmorMovesCrewTest, TheMovesOffTheVehicleNeedItExceptTheSideLanding)
{
    MCRActor* pxActor = MakeCrew();
    Kelto_TestAssertCapture xAsserts;
    struct Case
    {
        const char* szMove;
        bool bWithVehicle;
        bool bStarts;
    };
    // One actor runs all the rows, and each seating replaces the vehicle GUID of the row before.
    // The side landing is the one move here that starts without a vehicle.
    const Case axCases[] = {{"Talmor_Move_VehiclePassengerDismountJump", false, false},
                            {"Talmor_Move_VehiclePassengerDismountLand", false, false},
                            {"Talmor_Move_VehiclePassengerDismountJumpSide", false, false},
                            {"Talmor_Move_VehiclePassengerDismountLandSide", false, true},
                            {"Talmor_Move_VehiclePassengerDismountJump", true, true},
                            {"Talmor_Move_VehiclePassengerDismountLand", true, true},
                            {"Talmor_Move_VehiclePassengerDismountJumpSide", true, true}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.szMove << " " << x.bWithVehicle);
        // uMCR_VEHICLE + 1 is 9481, the GUID of this very actor. The rows without a vehicle
        // therefore name an entity that exists but is not a vehicle.
        SeatAsTheVehicleDoes(pxActor, 0, x.bWithVehicle ? uMCR_VEHICLE : uMCR_VEHICLE + 1);
        // Stopping the idle leaves the vehicle GUID on the actor, and the move started next finds
        // its vehicle through it.
        SystemOf(pxActor).StopCurrentMove(true, true);
        EXPECT_EQ(SystemOf(pxActor).StartMove(Find(pxActor, x.szMove), nullptr), x.bStarts);
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCrewTest, ThePlainDismountDrawsTheWeaponUnlessTheBlueprintSaysNo)
{
    for (u32 uBlueprint : {uMCR_CREW_BP, uMCR_NO_DRAW_BP})
    {
        SCOPED_TRACE(uBlueprint);
        MCRActor* pxActor = MakeCrew(uBlueprint);
        Kelto_TestAssertCapture xAsserts;
        SeatAsTheVehicleDoes(pxActor, uMCR_SEAT_ANIM, uMCR_VEHICLE);
        // The idle has to have stowed the weapon first, or the final check couldn't tell drawing
        // it from never having put it away.
        ASSERT_TRUE(pxActor->m_bStowed);
        Send(pxActor, TALMOR_MSGID_PASSENGER_DISMOUNT, {uMCR_DISMOUNT_ANIM});
        RunFrame(pxActor);
        auto* pxDismount = dynamic_cast<Talmor_Move_VehiclePassengerDismount*>(Current(pxActor));
        ASSERT_NE(pxDismount, nullptr);
        EXPECT_EQ(pxDismount->GetAnimationMoveData()->GetAnimHash(), uMCR_DISMOUNT_ANIM);
        EXPECT_EQ(pxDismount->GetDrawWeaponAtTag(), uBlueprint == uMCR_CREW_BP);
        EndAnimation(pxActor);
        // Gives the finished dismount up to eight frames, one second, to wind down, and stops as
        // soon as it is no longer current.
        for (u32 u = 0; u < 8 && Current(pxActor) == pxDismount; ++u)
            RunFrame(pxActor);
        EXPECT_EQ(Current(pxActor), nullptr) << "the chain ends with the plain dismount";
        // The test fires no animation tag itself; it looks at the weapon once the move is over.
        // With the parameter at 0 the weapon must still be stowed.
        EXPECT_EQ(pxActor->m_bStowed, uBlueprint == uMCR_NO_DRAW_BP);
    }
}

TEST_F(TalmorMovesCrewTest, WithoutASeatAnimationTheIdleEndsAtItsFirstUpdate)
{
    MCRActor* pxActor = MakeCrew();
    Kelto_TestAssertCapture xAsserts;
    // The start itself succeeds without an animation; it is the first update that ends the idle.
    SeatAsTheVehicleDoes(pxActor, 0, uMCR_VEHICLE);
    ASSERT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_VehiclePassengerIdle"));
    RunFrame(pxActor);
    EXPECT_EQ(Current(pxActor), nullptr);

    // A passenger record cut short is refused, never read past its end.
    for (u32 uSize : {8u, 19u})
    {
        std::vector<u8> auc(uSize, 0);
        Kelto_Endian_StoreLE32(auc.data(), Id("Talmor_Move_VehiclePassengerIdle"));
        // 19 bytes reach beyond the vehicle GUID at 12 to 15 and are still refused, so the record
        // has to be complete, not just long enough for the words in use.
        const Kelto_Message_MoveStart xRequest = Request(auc);
        EXPECT_FALSE(SystemOf(pxActor).StartMove(Find(pxActor, "Talmor_Move_VehiclePassengerIdle"), &xRequest)) << uSize;
    }
}

TEST_F(TalmorMovesCrewTest, TheCommanderCycleFollowsTheRequestsAndTellsTheTank)
{
    MCRActor* pxCommander = MakeCrew();
    MCRActor* pxLoose = MakeCrew();
    // The tank gets the same GUID as the client vehicle from SetUp. The commander is linked to
    // 9480 as its parent, and that is the tank whose flag is expected to change.
    Talmor_ServerVehicle_Tank* pxTank = MakeTank(uMCR_VEHICLE);
    Kelto_TestAssertCapture xAsserts;
    pxCommander->SetSkin(&m_xLinkSkin);
    ASSERT_TRUE(pxCommander->LinkToParent(uMCR_VEHICLE, 0, 1.0f, false));
    // The shared skin comes back after linking, because PlayNow and EndAnimation work on the
    // records of m_xSkin.
    pxCommander->SetSkin(&m_xSkin);
    ASSERT_EQ(pxCommander->GetParentGuid(), uMCR_VEHICLE);

    // Both actors go through the same cycle. The one without a parent must complete it too, but
    // leave the tank's flag alone.
    for (MCRActor* pxActor : {pxCommander, pxLoose})
    {
        SCOPED_TRACE(pxActor == pxCommander ? "linked" : "no parent");
        Send(pxActor, TALMOR_MSGID_SET_TANK_COMMANDER_ANIMS,
             {auMCR_COMMANDER_ANIMS[0], auMCR_COMMANDER_ANIMS[1], auMCR_COMMANDER_ANIMS[2], auMCR_COMMANDER_ANIMS[3]});
        ASSERT_TRUE(SystemOf(pxActor).StartMove(Find(pxActor, "Talmor_Move_TankCommanderIdle"), nullptr));
        ASSERT_NE(PlayNow(pxActor), nullptr);
        EXPECT_EQ(m_xSkin.m_xAnimation.Last().uAnimHash, auMCR_COMMANDER_ANIMS[0]);
        RunFrame(pxActor);
        RunFrame(pxActor);
        EXPECT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_TankCommanderIdle")) << "held until asked";
        Send(pxActor, TALMOR_MSGID_COMMANDER_EMERGE, {});
        RunFrame(pxActor);
        ASSERT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_TankCommanderEmerge"));
        // The request is cleared when the emerge starts. Left set, it would send the commander up
        // again as soon as he was back in the idle.
        EXPECT_FALSE(pxActor->IsCommanderEmergeRequested()) << "taken as it starts";
        EndAnimation(pxActor);
        // Two frames, so that the finished emerge can end and the following idle take over before
        // the check.
        RunFrame(pxActor);
        RunFrame(pxActor);
        ASSERT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_TankCommanderEmergedIdle"));
        // The commander runs first and ends with the flag lowered, so a true value in the second
        // round could only come from the actor without a parent.
        EXPECT_EQ(pxTank->IsCommanderEmerged(), pxActor == pxCommander);
        RunFrame(pxActor);
        EXPECT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_TankCommanderEmergedIdle"));
        pxActor->SetCommanderUnemergeRequested(true);
        RunFrame(pxActor);
        ASSERT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_TankCommanderUnemerge"));
        EndAnimation(pxActor);
        RunFrame(pxActor);
        RunFrame(pxActor);
        EXPECT_EQ(Current(pxActor), Find(pxActor, "Talmor_Move_TankCommanderIdle")) << "back inside";
        EXPECT_FALSE(pxTank->IsCommanderEmerged());
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesCrewTest, TheDeathHandsItsIdleOnAndShortRecordsCountAsNone)
{
    MCRActor* pxActor = MakeCrew();
    Kelto_TestAssertCapture xAsserts;
    // Builds a start record with the move's hash at 0 and animation words at 60 and 64. A word is
    // written just when it fits: 60 bytes carry none, 64 the first, 68 both.
    auto Death = [](u32 uSize, u32 uFirst, u32 uSecond) {
        std::vector<u8> auc(uSize, 0);
        Kelto_Endian_StoreLE32(auc.data(), Id("Talmor_Move_VehicleDeath"));
        if (uSize >= 64)
            Kelto_Endian_StoreLE32(auc.data() + 60, uFirst);
        if (uSize >= 68)
            Kelto_Endian_StoreLE32(auc.data() + 64, uSecond);
        return auc;
    };
    auto* pxDeath = dynamic_cast<Talmor_Move_VehicleDeath*>(Find(pxActor, "Talmor_Move_VehicleDeath"));
    auto* pxIdle = dynamic_cast<Talmor_Move_VehicleDeathIdle*>(Find(pxActor, "Talmor_Move_VehicleDeathIdle"));
    ASSERT_NE(pxDeath, nullptr);
    ASSERT_NE(pxIdle, nullptr);
    // The order matters. Both rounds use the same move objects, so the 0 of the second has to
    // replace the idle hash kept from the first, or the old idle would play again.
    for (u32 uIdle : {uMCR_DEATH_IDLE_ANIM, 0u})
    {
        SCOPED_TRACE(uIdle);
        const std::vector<u8> auc = Death(68, uMCR_DEATH_ANIM, uIdle);
        const Kelto_Message_MoveStart xRequest = Request(auc);
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxDeath, &xRequest));
        EXPECT_EQ(pxDeath->GetAnimationMoveData()->GetAnimHash(), uMCR_DEATH_ANIM);
        EXPECT_EQ(pxIdle->GetIdleAnimationHash(), uIdle);
        EndAnimation(pxActor);
        for (u32 u = 0; u < 4 && Current(pxActor) == pxDeath; ++u)
            RunFrame(pxActor);
        // Without an idle animation the move may have no animation data at all, so the pointer is
        // checked before its hash.
        const bool bAnimated = pxIdle->GetAnimationMoveData() && pxIdle->GetAnimationMoveData()->HasAnimHash();
        EXPECT_EQ(bAnimated, uIdle != 0);
        if (uIdle != 0)
        {
            ASSERT_EQ(Current(pxActor), pxIdle) << "the idle follows the death";
            EXPECT_EQ(pxIdle->GetAnimationMoveData()->GetAnimHash(), uIdle);
        }
        SystemOf(pxActor).StopCurrentMove(true, true);
    }

    // Records too short for their words start as if none came: no animation, and reported (the first
    // few in full, as a peer could send them in a loop).
    struct Case
    {
        const char* szMove;
        u32 uSize;
    };
    // Each size falls short for its move. The plain death needs both words, 68 bytes, so 64 is too
    // small although the first word is there; the special death needs one, and 63 misses it by a
    // byte.
    const Case axShort[] = {{"Talmor_Move_VehicleDeath", 60}, {"Talmor_Move_VehicleDeath", 64},
                            {"Talmor_Move_VehicleDeathSpecial", 63}, {"Talmor_Move_VehicleDeathIdleFromCheckPoint", 20}};
    for (const Case& x : axShort)
    {
        SCOPED_TRACE(testing::Message() << x.szMove << " " << x.uSize);
        // Declared inside the loop so that the report looked for below has to come from this row
        // and not from an earlier one.
        Kelto_TestAssertCapture xShortAsserts;
        const std::vector<u8> auc = Death(x.uSize, uMCR_DEATH_ANIM, uMCR_DEATH_IDLE_ANIM);
        const Kelto_Message_MoveStart xRequest = Request(auc);
        auto* pxMove = dynamic_cast<Talmor_Move*>(Find(pxActor, x.szMove));
        // Unlike the passenger idle, which refuses a short record, these moves still start and
        // simply have no animation.
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxMove, &xRequest));
        EXPECT_FALSE(pxMove->GetAnimationMoveData() && pxMove->GetAnimationMoveData()->HasAnimHash());
        EXPECT_TRUE(xShortAsserts.Has("has no room for its animations"));
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
    for (const char* szMove : {"Talmor_Move_VehicleDeathSpecial", "Talmor_Move_VehicleDeathIdleFromCheckPoint"})
    {
        // 64 bytes, too few for the plain death above, are enough here, because these two moves
        // read a single animation word at 60.
        const std::vector<u8> auc = Death(64, uMCR_DEATH_ANIM, 0);
        const Kelto_Message_MoveStart xRequest = Request(auc);
        auto* pxMove = dynamic_cast<Talmor_Move*>(Find(pxActor, szMove));
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxMove, &xRequest)) << szMove;
        EXPECT_EQ(pxMove->GetAnimationMoveData()->GetAnimHash(), uMCR_DEATH_ANIM) << szMove;
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}
} // namespace
