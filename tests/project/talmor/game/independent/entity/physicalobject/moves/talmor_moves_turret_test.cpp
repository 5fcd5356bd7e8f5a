// The turret moves on a real actor and a client turret: when the actor counts as on the turret and
// who is the turret's occupier through a mount and its abort, the local player's dismount prompt, the
// AI gunner's aim limits, the dismount's weapon and the turn's refusal without a body rig.

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_rigidbodydefinition.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;
// These guids tie the tests' parts together: the turret and the actors are created under them, and
// the move records and occupier checks name them. uMTU_PLAYER + 1 equals uMTU_SOLDIER (9462), so a
// test that counts guids up from the player must not also use the soldier.
const u32 uMTU_TURRET = 9460;
const u32 uMTU_PLAYER = 9461;
const u32 uMTU_SOLDIER = 9462;
// Keys of the fake skin's animations. The mount's and the dismount's are reached through the
// animation set loaded in SetUp, while the turn's is passed directly in its move record.
const u32 uMTU_MOUNT_ANIM = 0x51A79D80;
const u32 uMTU_DISMOUNT_ANIM = 0x51A79D81;
const u32 uMTU_TURN_ANIM = 0x51A79D82;

// Writes every prompt call as text into one list, so a single comparison checks the kind, the
// guid, the order and the number of calls. Prompt 21 for the turret becomes "add 21 9460".
class MTUPrompts : public Talmor_Move_TurretPrompts
{
public:
    void AddMovePrompt(u32 uKind, u32 uGuid) override { m_asLog.push_back("add " + std::to_string(uKind) + " " + std::to_string(uGuid)); }
    void RemovePromptForGuid(u32 uPrompt, u32 uGuid) override
    {
        m_asLog.push_back("remove " + std::to_string(uPrompt) + " " + std::to_string(uGuid));
    }
    std::vector<std::string> m_asLog;
};

// An actor whose weapon's holster the test sees.
class MTUActor : public talmor_moves_fixture::Actor
{
public:
    // The two Kelto bases are virtual, so this most derived class has to initialise them itself;
    // the initialisers in the classes between are ignored. The guid is unregistered here because
    // MakeMTUActor sets the real one as pending just before construction.
    MTUActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    // The argument is ignored and the flag changes at once, so a test can read the stowed state
    // directly after the call that should have changed it.
    void StowWeapon(bool) override { m_bStowed = true; }
    void DrawWeapon(bool) override
    {
        m_bStowed = false;
        ++m_uDraws;
    }
    bool IsWeaponStowed() override { return m_bStowed; }
    bool m_bStowed = false;
    u32 m_uDraws = 0;
};

// Holds one client turret, one prompt recorder and the skin shared by the actors. GoogleTest
// builds a new fixture object for each test, so guids can be reused between tests but not between
// actors alive in the same one.
class TalmorMovesTurretTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Only the mount and the dismount look their animation up in the set. The turn has no
        // entry because its record's key is already the animation.
        LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                         {{uANIM_SET, uANIM_SET, 0,
                           {TestParam{Talmor_Move_Mount::uANIMATION_KEY, 0, 3, uMTU_MOUNT_ANIM, ""},
                            TestParam{Talmor_Move_Dismount::uANIMATION_KEY, 0, 3, uMTU_DISMOUNT_ANIM, ""}}}}}});
        m_xSkin.m_xAnimation.m_axAnims[uMTU_MOUNT_ANIM].fLength = 2.0f;
        m_xSkin.m_xAnimation.m_axAnims[uMTU_DISMOUNT_ANIM].fLength = 2.0f;
        m_xSkin.m_xAnimation.m_axAnims[uMTU_TURN_ANIM].fLength = 1.0f;
        // The turret takes its guid from the pending value, which therefore has to be set before
        // the constructor runs. It is put back to unregistered straight afterwards.
        Kelto_Entity_System::SetPendingCreationGuid(uMTU_TURRET);
        m_pxTurret = new Talmor_ClientEntity_Turret(TALMOR_ENTITYCLASS_TURRET, true);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Talmor_Move_TurretPrompts::Set(&m_xPrompts);
    }
    void TearDown() override
    {
        // The registered pointer leads to a member of this fixture, so it must be cleared before
        // the fixture object is destroyed. The turret then goes before the base tear-down, in
        // reverse order of creation.
        Talmor_Move_TurretPrompts::Set(nullptr);
        delete m_pxTurret;
        Fixture::TearDown();
    }
    // An actor that is not AI is also flagged as the local player. With bAnimations false it gets
    // only a movement system, so its animation handler stays null; the turn test needs that for
    // its refusal.
    MTUActor* MakeMTUActor(u32 uGuid, bool bAI, bool bAnimations = true)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        MTUActor* pxActor = new MTUActor();
        m_apxActors.push_back(pxActor);
        pxActor->SetBlueprintTypeHash(talmor_moves_fixture::uACTOR_BP_TYPE);
        pxActor->SetBlueprintHash(talmor_moves_fixture::uACTOR_BP);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetAI(bAI);
        pxActor->m_pxWeapon = m_xWeapon.get();
        if (!bAI)
            pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
        Kelto_TestAssertCapture xAsserts;
        if (bAnimations)
            pxActor->CreateAnimations();
        else
            pxActor->CreateMovementSystem();
        Step();
        if (Talmor_Vertebrate_AnimationHandler* pxHandler = pxActor->GetAnimationHandler())
            pxHandler->Update();
        // The actor's own skin is kept in the fixture's list before it is replaced, as its pointer
        // would otherwise be lost here. From then on the actor plays on the shared m_xSkin, where
        // the tests can set the animation's state.
        m_apxOwnSkins.push_back(pxActor->GetSkin());
        pxActor->SetSkin(&m_xSkin);
        return pxActor;
    }
    // Builds the start record a mount requires: a start position, a facing along +z and the
    // turret's guid as the target. The mount finds its turret through that guid.
    static std::vector<u8> MountRecord(u32 uTurret)
    {
        Talmor_MoveStartData x;
        x.m_xStartPosition = Kelto_Vector_3(1.0f, 0.0f, 2.0f);
        x.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        x.m_uTargetGuid = uTurret;
        return Record(Talmor_GetMoveID("Talmor_Move_Mount"), x, Talmor_MoveStartData::uSIZE, {});
    }
    // Gives null both when the system has no move of that name and when the move found is of
    // another type than MOVE.
    template <class MOVE> MOVE* Move(talmor_moves_fixture::Actor* pxActor, const char* szName)
    {
        return dynamic_cast<MOVE*>(SystemOf(pxActor).FindMove(Talmor_GetMoveID(szName)));
    }
    // Starts the mount and its animation, which the test then moves to a point of its own.
    Talmor_Move_Mount* StartMount(talmor_moves_fixture::Actor* pxActor)
    {
        Talmor_Move_Mount* pxMount = Move<Talmor_Move_Mount>(pxActor, "Talmor_Move_Mount");
        const std::vector<u8> auc = MountRecord(uMTU_TURRET);
        const Kelto_Message_MoveStart xRequest = Request(auc);
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks can only be used in
        // functions that return void.
        EXPECT_TRUE(SystemOf(pxActor).StartMove(pxMount, &xRequest));
        // Called by hand so that the mount's animation is already the skin's last one when the
        // test calls SetProgress.
        pxMount->StartAnimationData();
        return pxMount;
    }
    // Acts on the animation started last on the shared skin, whichever actor that belongs to, so
    // the move's animation must have been started first.
    void SetProgress(f32 fProgress) { m_xSkin.m_xAnimation.Last().fParametric = fProgress; }

    Talmor_ClientEntity_Turret* m_pxTurret = nullptr;
    MTUPrompts m_xPrompts;
};

// The same actor and turret go through all three cases. Each later mount therefore also depends on
// the abort before it having freed the seat, since a mount refuses a seat that another holds.
TEST_F(TalmorMovesTurretTest, TheActorIsOnTheTurretFromHalfWayAndAnAbortTakesItOff)
{
    MTUActor* pxActor = MakeMTUActor(uMTU_SOLDIER, true);
    Kelto_TestAssertCapture xAsserts;
    struct Case
    {
        f32 fProgress;
        bool bOnTurret;
    };
    // The limit is exclusive: at exactly 0.5 the actor is still off the turret, and at 0.6 it is
    // on.
    const Case axCases[] = {{0.3f, false}, {0.5f, false}, {0.6f, true}};
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.fProgress);
        Talmor_Move_Mount* pxMount = StartMount(pxActor);
        EXPECT_EQ(pxMount->GetTurretGuid(), uMTU_TURRET);
        EXPECT_EQ(pxMount->GetAnimationMoveData()->GetAnimHash(), uMTU_MOUNT_ANIM) << "the animation set's, the turret has none";
        EXPECT_EQ(m_pxTurret->GetOccupierGuid(), uMTU_SOLDIER) << "the occupier from the start";
        EXPECT_TRUE(pxActor->m_bStowed) << "the weapon is put away";
        SetProgress(x.fProgress);
        RunFrame(pxActor);
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), pxMount);
        EXPECT_EQ(pxActor->IsOnTurret(), x.bOnTurret);
        // The mounted guid follows the progress, unlike the turret's occupier, which is set as
        // soon as the mount starts. Between the start and half-way the seat is taken although the
        // actor is not yet on the turret.
        EXPECT_EQ(pxActor->GetMountedTurretGuid(), x.bOnTurret ? uMTU_TURRET : KELTO_GUID_UNREGISTERED);

        SystemOf(pxActor).StopCurrentMove(true, true);
        EXPECT_FALSE(pxActor->IsOnTurret());
        EXPECT_EQ(pxActor->GetMountedTurretGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxActor->GetTurretGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(m_pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED) << "the turret is free again";
        EXPECT_FALSE(pxActor->m_bStowed) << "the weapon comes back out";
    }
}

TEST_F(TalmorMovesTurretTest, OnlyTheLocalPlayersActorGetsTheDismountPromptAndOnlyPastHalfWay)
{
    struct Case
    {
        bool bAI;
        f32 fProgress;
        bool bPrompt;
    };
    const Case axCases[] = {{false, 0.4f, false}, {false, 0.7f, true}, {true, 0.7f, false}};
    Kelto_TestAssertCapture xAsserts;
    // Every case gets a new actor with its own guid, 9471 to 9473, clear of the turret's and the
    // soldier's.
    u32 uGuid = uMTU_PLAYER + 10;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(testing::Message() << x.bAI << " " << x.fProgress);
        MTUActor* pxActor = MakeMTUActor(uGuid++, x.bAI);
        // Cleared after the actor is built, so the log holds only what the mount itself causes.
        m_xPrompts.m_asLog.clear();
        StartMount(pxActor);
        SetProgress(x.fProgress);
        RunFrame(pxActor);
        // The second frame is also past half-way in the 0.7 cases. A prompt added on every frame
        // would show up as two entries in the log.
        RunFrame(pxActor);
        const std::vector<std::string> asExpected =
            x.bPrompt ? std::vector<std::string>{"add 21 " + std::to_string(uMTU_TURRET)} : std::vector<std::string>{};
        EXPECT_EQ(m_xPrompts.m_asLog, asExpected) << "once, for the turret";
        // Frees the turret for the next case, whose actor has another guid and would be refused
        // while this one held the seat.
        SystemOf(pxActor).StopCurrentMove(true, true);
    }
}

TEST_F(TalmorMovesTurretTest, AnAIGunnerAimsInsideHalfTheTurretsArcsAPlayerIsLeftAlone)
{
    Kelto_TestAssertCapture xAsserts;
    for (bool bAI : {true, false})
    {
        SCOPED_TRACE(bAI);
        MTUActor* pxActor = MakeMTUActor(bAI ? uMTU_SOLDIER : uMTU_PLAYER, bAI);
        StartMount(pxActor);
        // Past half-way before the animation ends, so the actor is already on the turret when the
        // mount finishes.
        SetProgress(0.8f);
        RunFrame(pxActor);
        m_xSkin.m_xAnimation.Last().bFinished = true;
        // The move may need several frames to end after its animation has finished. The bound of
        // 12 makes a move that never ends fail the check below instead of hanging the test.
        for (u32 u = 0; u < 12 && SystemOf(pxActor).GetCurrentMove(); ++u)
            RunFrame(pxActor);
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr) << "the mount has finished";
        // A mount that runs to its end leaves the actor on the turret, where an abort takes it
        // off.
        EXPECT_TRUE(pxActor->IsOnTurret());
        if (bAI)
        {
            EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_LIMITED);
            // Starts at zero, so the 1.0 expected in z can only come from the call.
            Kelto_AVector3 xDirection(0.0f, 0.0f, 0.0f);
            pxActor->GetAimRequestDirection(xDirection);
            EXPECT_NEAR(xDirection.z, 1.0f, 1e-6f) << "the turret's forward";
            // Walks the limits by their enum values from left to down. Each is half the yaw range,
            // the vertical ones included: a range of 1.0 would give 0.5 for every limit.
            for (u32 uLimit = AIM_DIRECTION_LEFT; uLimit <= AIM_DIRECTION_DOWN; ++uLimit)
                EXPECT_NEAR(pxActor->GetAimLimit(uLimit), m_pxTurret->GetYawRange() * 0.5f, 1e-6f) << uLimit;
        }
        else
            EXPECT_EQ(pxActor->GetActiveAimDirectionMode(), AIMDIRMODE_NONE);
        // A finished mount keeps the seat, so it is released by hand. Otherwise the player's mount
        // in the second pass would be refused because the soldier still held the turret.
        m_pxTurret->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
        pxActor->SetTurretGuids(KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED);
        pxActor->SetAimDirectionRequest(AIMDIRREQ_ACTOR, AIMDIRMODE_NONE);
    }
}

TEST_F(TalmorMovesTurretTest, DismountLeavesTheTurretHalfWayAndDrawsTheWeaponOnlyAtItsTag)
{
    Kelto_TestAssertCapture xAsserts;
    for (bool bTag : {false, true})
    {
        SCOPED_TRACE(bTag);
        MTUActor* pxActor = MakeMTUActor(bTag ? uMTU_PLAYER : uMTU_PLAYER + 1, false);
        // Seats the actor by hand instead of running a mount: the turret as its mounted guid, the
        // actor as the turret's occupier and the weapon stowed.
        pxActor->SetTurretGuids(KELTO_GUID_UNREGISTERED, uMTU_TURRET);
        m_pxTurret->SetOccupierGuid(pxActor->GetGuid());
        pxActor->m_bStowed = true;
        m_xPrompts.m_asLog.clear();
        Talmor_Move_Dismount* pxDismount = Move<Talmor_Move_Dismount>(pxActor, "Talmor_Move_Dismount");
        // A dismount needs no record, unlike a mount: it takes the turret from the actor's own
        // state, as the next check shows.
        ASSERT_TRUE(SystemOf(pxActor).StartMove(pxDismount, nullptr));
        EXPECT_EQ(pxDismount->GetTurretGuid(), uMTU_TURRET);
        pxDismount->StartAnimationData();
        SetProgress(0.4f);
        RunFrame(pxActor);
        EXPECT_TRUE(pxActor->IsOnTurret()) << "still on before half-way";
        SetProgress(0.6f);
        // Only the second pass sets the tag. Both passes run through the same progress, so a
        // difference in the weapon at the end comes from the tag and not from passing half-way.
        if (bTag)
            m_xSkin.m_xAnimation.Last().uTags = Talmor_Move::uTAG_TAKE_WEAPON_OUT;
        RunFrame(pxActor);
        EXPECT_FALSE(pxActor->IsOnTurret());
        // Half-way through, the actor stops counting as mounted but still refers to the turret
        // until the move ends. The occupier lasts equally long, so no other actor can mount while
        // this one climbs down.
        EXPECT_EQ(pxActor->GetTurretGuid(), uMTU_TURRET) << "the turret it is getting off";
        EXPECT_EQ(m_xPrompts.m_asLog, std::vector<std::string>{"remove 53 " + std::to_string(uMTU_TURRET)});
        EXPECT_EQ(m_pxTurret->GetOccupierGuid(), pxActor->GetGuid()) << "the occupier until the end";
        m_xSkin.m_xAnimation.Last().bFinished = true;
        for (u32 u = 0; u < 12 && SystemOf(pxActor).GetCurrentMove(); ++u)
            RunFrame(pxActor);
        ASSERT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr);
        EXPECT_EQ(m_pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(pxActor->GetTurretGuid(), KELTO_GUID_UNREGISTERED);
        // Without the tag the weapon is still stowed after the dismount has ended; the end of the
        // move does not draw it.
        EXPECT_EQ(pxActor->m_bStowed, !bTag) << "drawn at the tag only";
    }
}

TEST_F(TalmorMovesTurretTest, TurnPlaysTheRigsAnimationAndRefusesWithoutABodyRig)
{
    Talmor_MoveStartData x;
    x.m_uAnimationKey = uMTU_TURN_ANIM;
    const std::vector<u8> auc = Record(Talmor_GetMoveID("Talmor_Move_Turret_Turn"), x, Talmor_MoveStartData::uSIZE, {});
    const Kelto_Message_MoveStart xRequest = Request(auc);
    // The full record less its last byte, to show that a record which is too short is refused
    // before the complete one is accepted.
    const std::vector<u8> aucShort(auc.begin(), auc.end() - 1);
    const Kelto_Message_MoveStart xShort = Request(aucShort);

    MTUActor* pxRigged = MakeMTUActor(uMTU_SOLDIER, true);
    // Made without animations, so it has no handler and hence no body rig.
    MTUActor* pxBare = MakeMTUActor(uMTU_PLAYER, false, false);
    ASSERT_NE(pxRigged->GetAnimationHandler(), nullptr);
    ASSERT_NE(pxRigged->GetAnimationHandler()->GetBodyRig(), nullptr);
    Talmor_Move_Turret_Turn* pxTurn = Move<Talmor_Move_Turret_Turn>(pxRigged, "Talmor_Move_Turret_Turn");
    ASSERT_NE(pxTurn, nullptr);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(SystemOf(pxRigged).StartMove(pxTurn, &xShort)) << "the record is the common 60 bytes";
    ASSERT_TRUE(SystemOf(pxRigged).StartMove(pxTurn, &xRequest));
    EXPECT_EQ(pxTurn->GetAnimationMoveData()->GetAnimHash(), uMTU_TURN_ANIM) << "the record's key is the animation";
    SystemOf(pxRigged).StopCurrentMove(true, true);
    Talmor_Move_Mount* pxMount = Move<Talmor_Move_Mount>(pxRigged, "Talmor_Move_Mount");
    EXPECT_FALSE(SystemOf(pxRigged).StartMove(pxMount, nullptr)) << "a mount needs its record";
    // The refused mount must not have touched the seat, which would otherwise stay taken with no
    // move left to free it.
    EXPECT_EQ(m_pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);

    ASSERT_EQ(pxBare->GetAnimationHandler(), nullptr);
    Talmor_Move_Turret_Turn* pxBareTurn = Move<Talmor_Move_Turret_Turn>(pxBare, "Talmor_Move_Turret_Turn");
    ASSERT_NE(pxBareTurn, nullptr);
    // The very request the rigged actor accepted above, so the refusal is down to the missing rig
    // and not to the record.
    EXPECT_FALSE(SystemOf(pxBare).StartMove(pxBareTurn, &xRequest));
    EXPECT_TRUE(xAsserts.Has("Turret Turn Move: could not get body rig!"));
}
// A seat is one actor's at a time: a mount does not take a seat another holds, and an abort or a
// dismount frees the seat only while its own actor holds it.
TEST_F(TalmorMovesTurretTest, AMountTakesOnlyAFreeSeatAndItsEndFreesOnlyItsOwn)
{
    MTUActor* pxPlayer = MakeMTUActor(uMTU_PLAYER, false);
    Kelto_TestAssertCapture xAsserts;
    Talmor_Move_Mount* pxMount = Move<Talmor_Move_Mount>(pxPlayer, "Talmor_Move_Mount");
    const std::vector<u8> auc = MountRecord(uMTU_TURRET);
    const Kelto_Message_MoveStart xRequest = Request(auc);

    // No soldier actor exists in this test. The seat is held by guid alone, and that is enough to
    // refuse the player.
    m_pxTurret->SetOccupierGuid(uMTU_SOLDIER);
    EXPECT_FALSE(SystemOf(pxPlayer).StartMove(pxMount, &xRequest)) << "the soldier's seat";
    EXPECT_EQ(m_pxTurret->GetOccupierGuid(), uMTU_SOLDIER);
    EXPECT_EQ(SystemOf(pxPlayer).GetCurrentMove(), nullptr);

    const struct
    {
        const char* szName;
        bool bPastHalfWay;  // the actor counts as on the turret when its mount ends
    } axAborts[] = {{"an abort before half-way", false}, {"an abort once on the turret", true}};
    for (const auto& x : axAborts)
    {
        SCOPED_TRACE(x.szName);
        // The previous pass leaves the soldier's guid in the seat, so it must be emptied before
        // the player can mount again.
        m_pxTurret->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
        StartMount(pxPlayer);
        ASSERT_EQ(m_pxTurret->GetOccupierGuid(), uMTU_PLAYER) << "a free seat is taken";
        SetProgress(x.bPastHalfWay ? 0.6f : 0.3f);
        RunFrame(pxPlayer);
        ASSERT_EQ(pxPlayer->IsOnTurret(), x.bPastHalfWay);
        // Another actor has the seat by now: the player's abort leaves it with that actor.
        m_pxTurret->SetOccupierGuid(uMTU_SOLDIER);
        SystemOf(pxPlayer).StopCurrentMove(true, true);
        EXPECT_EQ(m_pxTurret->GetOccupierGuid(), uMTU_SOLDIER);
        // The actor's own state is cleared even though the turret's is left alone: the check on
        // who holds the seat covers only the occupier.
        EXPECT_FALSE(pxPlayer->IsOnTurret());
    }

    // The same for a dismount's end.
    pxPlayer->SetTurretGuids(KELTO_GUID_UNREGISTERED, uMTU_TURRET);
    m_pxTurret->SetOccupierGuid(uMTU_PLAYER);
    Talmor_Move_Dismount* pxDismount = Move<Talmor_Move_Dismount>(pxPlayer, "Talmor_Move_Dismount");
    ASSERT_TRUE(SystemOf(pxPlayer).StartMove(pxDismount, nullptr));
    pxDismount->StartAnimationData();
    // The seat changes hands while the dismount is running, so its end has to compare the occupier
    // with its own actor before freeing the turret.
    m_pxTurret->SetOccupierGuid(uMTU_SOLDIER);
    m_xSkin.m_xAnimation.Last().bFinished = true;
    for (u32 u = 0; u < 12 && SystemOf(pxPlayer).GetCurrentMove(); ++u)
        RunFrame(pxPlayer);
    ASSERT_EQ(SystemOf(pxPlayer).GetCurrentMove(), nullptr);
    EXPECT_EQ(m_pxTurret->GetOccupierGuid(), uMTU_SOLDIER);
}

TEST_F(TalmorMovesTurretTest, ABodyInFrontOfTheActorStopsTheMount)
{
    MTUActor* pxActor = MakeMTUActor(uMTU_SOLDIER, true);
    Kelto_Physics_System::Initialise();
    // The box reaches 0.3 forward along z, the way the mount record faces, and spans y from -1.8
    // to 0.
    Kelto_CollisionObject_Box xActorBox(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxBody->SetCollisionProxyData(&xActorBox);
    pxActor->SetPhysicsObject(pxBody);
    // Half a metre deep on either side of its centre. Placed at z 0.805, its near face is at 0.805
    // - 0.5 = 0.305, against the actor's front at 0.3. In y it covers -2 to 0, the actor's whole
    // height.
    Kelto_CollisionObject_Box xBlock(-0.5f, 0.5f, -1.0f, 1.0f, -0.5f, 0.5f);
    Kelto_Physics_RigidBodyInstance* pxBlock =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateExternallyControlled());
    pxBlock->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xBlock);
    pxBlock->SetDefinition();
    // Its near face 0.005 m beyond the front of the actor's box.
    pxBlock->TeleportPosition(Kelto_AVector3(0.0f, -1.0f, 0.805f));
    // Runs a frame and a physics update after the block is placed and before the mount starts.
    Frame(1.0 / 30.0);
    Kelto_Physics_System::Update();

    Kelto_TestAssertCapture xAsserts;
    StartMount(pxActor);
    ASSERT_EQ(m_pxTurret->GetOccupierGuid(), uMTU_SOLDIER);
    // With nothing in the way this progress would put the actor on the turret, as the first test
    // shows, so ending up off it here is the block's doing.
    SetProgress(0.6f);
    RunFrame(pxActor);
    EXPECT_EQ(SystemOf(pxActor).GetCurrentMove(), nullptr) << "the mount ends this frame";
    EXPECT_FALSE(pxActor->IsOnTurret());
    // A blocked mount leaves the same state as an abort: the seat is free and the weapon is out
    // again.
    EXPECT_EQ(m_pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxActor->m_bStowed);

    // The actor lets go of the body before it is destroyed, so it is not left with a pointer to a
    // dead object. The remaining physics objects go next, and the system itself is shut down last.
    pxActor->SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxBody);
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
}
} // namespace
