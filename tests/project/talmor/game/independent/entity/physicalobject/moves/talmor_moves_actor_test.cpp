// The game moves on a real client actor: the body's external control around a move, a player's
// actor walking to a target without animation, breaking out on the local player's stick, and the
// actor's own starts sending the whole start record.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_positioninterpolation.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movedata_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_factory.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

namespace
{
typedef Talmor_ClientEntity_Actor MAActor;
// The fixture's actor takes this guid, and MALocalPlayer answers for the same one, so its stick
// steers that actor. Tests that make a second actor give it uMA_ACTOR + 1 to keep the two apart.
const u32 uMA_ACTOR = 7401;
// SetUp gives this key a length of 2 seconds on the skin double, so a move handed it, or an
// animation set that maps to it, has something to play.
const u32 uMA_ANIM = 0xB1;

// Records what the moves ask of the body.
class MAPhysicsHandler : public Talmor_ClientActor_PhysicsHandler
{
public:
    void SetupPhysics(u32, Kelto_CollisionObject*, s32, u16) override {}
    // With no body to hand out, a request for control ends in the log and nothing is moved by
    // physics.
    Kelto_Physics_Object* GetPhysicsObject() override { return nullptr; }
    void EnableExternalControlPhysics(u32 uRequester) override { m_asLog.push_back("enable " + std::to_string(uRequester)); }
    void DisableExternalControlPhysics(u32 uRequester, bool bKeepPosition) override
    {
        // The suffix tells the two kinds of release apart: requester 1 gives "disable 1 keep" when
        // the body is to stay where it is and "disable 1" when it is not. The tests compare the
        // whole log, so order and number of the requests count too.
        m_asLog.push_back("disable " + std::to_string(uRequester) + (bKeepPosition ? " keep" : ""));
    }
    std::vector<std::string> m_asLog;
};

// A server actor as a level makes a seated passenger: no brain, its own body.
class MAServerActor : public Talmor_ServerEntity_Actor
{
public:
    // The entity bases are virtual, so this most derived class has to construct them itself; the
    // arguments Talmor_ServerEntity_Actor passes to them are ignored here. Guid and class must
    // therefore be repeated in all three initialisers.
    explicit MAServerActor(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ACTOR, uGuid, true),
          Talmor_ServerEntity_Actor(TALMOR_ENTITYCLASS_ACTOR, uGuid)
    {
    }
};

class MALocalPlayer : public Talmor_Move_LocalPlayerInput
{
public:
    bool ControlsActor(u32 uGuid) override { return uGuid == uMA_ACTOR; }
    // The value is the square of the stick's deflection: a test that wants 0.9 of the stick sets
    // 0.81.
    f32 GetMovementInputSquared() override { return m_fInputSquared; }
    f32 m_fInputSquared = 0.0f;
};

class MAPlainMove : public Talmor_Move
{
public:
    MAPlainMove(Kelto_Movement_System* pxSystem, u32 uHash) : Talmor_Move(pxSystem, uHash) {}
    const char* GetName() const override { return "MAPlainMove"; }
};

// Records the start records the actor's own starts hand over.
class MARecordingMove : public Talmor_Move
{
public:
    MARecordingMove(Kelto_Movement_System* pxSystem, u32 uHash) : Talmor_Move(pxSystem, uHash) {}
    const char* GetName() const override { return "MARecordingMove"; }
    // The record is read here a second time, apart from the base class, and the outcome is stored
    // before the base start runs, so a start that fails is logged as well. A null request is
    // logged with size 0. The two vectors grow together, one entry a start.
    bool Start(const Kelto_Message_MoveStart* pxRequest) override
    {
        Talmor_MoveStartData xData;
        m_aeResults.push_back(Talmor_ReadMoveStartData(pxRequest, xData));
        m_auSizes.push_back(pxRequest ? pxRequest->m_uPayloadSize : 0);
        return Talmor_Move::Start(pxRequest);
    }
    std::vector<Talmor_StartDataResult> m_aeResults;
    std::vector<u32> m_auSizes;
};

// A generic move started from a movement state, as the climbing moves start it.
class MAStateMove : public Talmor_Generic_Move
{
public:
    MAStateMove(Kelto_Movement_System* pxSystem, u32 uHash) : Talmor_Generic_Move(pxSystem, uHash) {}
    bool Start(const Kelto_Message_MoveStart* pxRequest) override { return StartGeneric(pxRequest, false); }
};

// Swaps in the recording move for a single ID and leaves the rest to the game's own factory, so
// the actor under test still has its real moves and their chains.
class MAFactory : public Talmor_ClientActor_MoveFactory
{
public:
    Kelto_Move* CreateMove(u32 uMoveID, Talmor_Movement_System* pxSystem) override
    {
        if (uMoveID == Talmor_GetMoveID("Talmor_Move_ResuscitationEnd"))
            return m_pxResuscitationEnd = new MARecordingMove(pxSystem, uMoveID);
        return Talmor_Moves_Factory::Get().CreateMove(uMoveID, pxSystem);
    }
    // Set when a movement system asks for that move, and overwritten if another actor's system
    // asks again. The factory does not delete it.
    MARecordingMove* m_pxResuscitationEnd = nullptr;
};

// Builds the payload for a move to a target. The duration is marked as not coming from the move,
// so fDuration is the one the record offers; a player's actor without animation still replaces it
// with its walking time. The buffer has exactly the record's size, which Write fills.
std::vector<u8> MATargetRecord(u32 uMove, const Kelto_Vector_3& xTarget, f32 fDuration)
{
    Talmor_TargetPosAndOriStartData x;
    x.SetMoveHash(uMove);
    x.m_xTargetPosition = xTarget;
    x.m_bDurationFromMove = false;
    x.m_fDuration = fDuration;
    std::vector<u8> aucData(Talmor_TargetPosAndOriStartData::uSIZE, 0);
    x.Write(aucData.data());
    return aucData;
}

// The request points into aucPayload and does not own the bytes. The vector must outlive each use
// of the request, which is why the callers keep it in a named local; a temporary would leave the
// pointer dangling once the statement ends.
Kelto_Message_MoveStart MARequest(const std::vector<u8>& aucPayload)
{
    Kelto_Message_MoveStart x;
    x.Read(aucPayload.data(), static_cast<u32>(aucPayload.size()));
    x.m_pucPayload = aucPayload.data();
    x.m_uPayloadSize = static_cast<u32>(aucPayload.size());
    return x;
}

class TalmorMovesActorTest : public kelto_move_test::MoveFixture
{
protected:
    // The order matters. The factory has to be in place before the actor exists, since the actor
    // may build its movement system while it is constructed, and the pending guid has to be set
    // before the constructor that takes it. The limiter is reset so that reports made by an
    // earlier test do not count against this one.
    void SetUp() override
    {
        MoveFixture::SetUp();
        Talmor_MoveStartData_GetReportLimiter().Reset();
        MAActor::SetMoveFactory(&m_xFactory);
        Kelto_Entity_System::SetPendingCreationGuid(uMA_ACTOR);
        m_pxActor = new MAActor(MAActor::CLASS_ID);
        m_pxActor->SetHealth(100.0f, 0.0f);
        m_pxActor->SetSkin(&m_xSkin);
        m_pxHandler = new MAPhysicsHandler();
        Talmor_ClientActor_PhysicsHandler* pxHandler = m_pxHandler;
        Kelto_Physics_Object* pxBody = nullptr;
        // The call gets variables of the base types, so m_pxHandler keeps the address whatever is
        // done to pxHandler. TearDown does not delete the handler; the tests read its log while
        // the actor lives.
        m_pxActor->TakeBackPhysics(pxHandler, pxBody);
        // Creates the system when the actor does not have one yet, so that an existing one, with
        // its moves, is not built a second time.
        if (!m_pxActor->GetTalmorMovementSystem())
            m_pxActor->CreateMovementSystem();
        m_xSkin.m_xAnimation.m_axAnims[uMA_ANIM].fLength = 2.0f;
    }
    // Undoes what outlives a test. The local player input and the move factory are static and
    // point at objects of the test, so both are cleared before the next test can use them. The
    // skin double belongs to the fixture, not to the actor, and is taken off before the actor
    // shuts down.
    void TearDown() override
    {
        Kelto_Blueprint_System::Reset();
        Talmor_Move::SetLocalPlayerInput(nullptr);
        m_pxActor->SetSkin(nullptr);
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        MAActor::SetMoveFactory(nullptr);
        MoveFixture::TearDown();
    }
    Talmor_Movement_System& System() { return *m_pxActor->GetTalmorMovementSystem(); }
    // Time has to advance before the system updates, otherwise the moves would see no time pass in
    // that frame.
    void RunFrame()
    {
        Step();
        System().Update();
    }
    MAFactory m_xFactory;
    kelto_move_test::MoveSkinDouble m_xSkin;
    MAActor* m_pxActor = nullptr;
    MAPhysicsHandler* m_pxHandler = nullptr;
};

TEST_F(TalmorMovesActorTest, ActorsMoveSetHoldsTheCoverMovesAndTheirChains)
{
    Talmor_Movement_System& rxSystem = System();
    Kelto_Move* pxEnter = rxSystem.FindMove(Talmor_GetMoveID("Talmor_Move_AICover_Enter"));
    Kelto_Move* pxReturnHigh = rxSystem.FindMove(Talmor_GetMoveID("Talmor_Move_AICover_ReturnHigh"));
    ASSERT_NE(pxEnter, nullptr);
    ASSERT_NE(pxReturnHigh, nullptr);
    EXPECT_TRUE(pxEnter->HasNextMove(0x7DA488E7));
    EXPECT_TRUE(pxReturnHigh->HasNextMove(0x95089B09));
    EXPECT_NE(rxSystem.FindMove(0x12FDFE6D), nullptr) << "the targeted AI move";
    // The cast checks the class and not just the presence: this hash comes from the engine's
    // header, yet the actor must get a move derived from Talmor_Move for it.
    EXPECT_NE(dynamic_cast<Talmor_Move*>(rxSystem.FindMove(KELTO_MOVE_ANIMTEMPLATEANIM_HASH)), nullptr);
}

TEST_F(TalmorMovesActorTest, PositionTrackTakesTheBodyAndReleasesItAtTheEnd)
{
    Kelto_Move* pxTargeted = System().FindMove(0x12FDFE6D);
    ASSERT_NE(pxTargeted, nullptr);
    const std::vector<u8> aucRecord = MATargetRecord(0x12FDFE6D, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.25f);
    const Kelto_Message_MoveStart xRequest = MARequest(aucRecord);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxTargeted, &xRequest));
    ASSERT_EQ(m_pxHandler->m_asLog, std::vector<std::string>{"enable 1"});
    // The bound of six frames keeps a move that never ends from hanging the test; the check after
    // the loop then fails instead. The move itself should need 0.25 seconds.
    for (u32 u = 0; u < 6 && System().GetCurrentMove(); ++u)
        RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), nullptr);
    EXPECT_EQ(m_pxHandler->m_asLog, (std::vector<std::string>{"enable 1", "disable 1 keep"}))
        << "the targeted move keeps the body where the track left it";
}

TEST_F(TalmorMovesActorTest, ChainedMoveKeepsControlAndADeadActorKeepsIt)
{
    // A move without a track whose next move is ready keeps what an earlier move asked.
    MAPlainMove* pxFirst = new MAPlainMove(&System(), 0x901);
    MAPlainMove* pxNext = new MAPlainMove(&System(), 0x902);
    // The next move has an animation and so keeps playing, while the first has none and is over in
    // its first frame. That makes a single RunFrame enough to pass from one to the other.
    pxNext->SetAnimHash(uMA_ANIM);
    pxFirst->AddNextMove(pxNext);
    Kelto_TestAssertCapture xChainAsserts;
    ASSERT_TRUE(System().StartMove(pxFirst, nullptr));
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), pxNext);
    EXPECT_TRUE(m_pxHandler->m_asLog.empty()) << "the chain goes on: control is not released";
    m_xSkin.m_xAnimation.FinishAll();
    RunFrame();
    // Neither move of this chain asked for control, yet the release is sent when the chain ends.
    // It has no "keep", unlike the one after the targeted move.
    EXPECT_EQ(m_pxHandler->m_asLog, std::vector<std::string>{"disable 1"}) << "the chain's end releases it";

    m_pxHandler->m_asLog.clear();
    Kelto_Move* pxTargeted = System().FindMove(0x12FDFE6D);
    const std::vector<u8> aucRecord = MATargetRecord(0x12FDFE6D, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.25f);
    const Kelto_Message_MoveStart xRequest = MARequest(aucRecord);
    ASSERT_TRUE(System().StartMove(pxTargeted, &xRequest));
    // The actor dies after the start, so the "enable 1" is already in the log. Stopping the move
    // must then add nothing; a living actor would get a "disable 1" entry here.
    m_pxActor->SetHealth(0.0f, 0.0f);
    ASSERT_TRUE(m_pxActor->IsDead());
    Kelto_TestAssertCapture xAsserts;
    System().StopCurrentMove(true, true);
    EXPECT_EQ(m_pxHandler->m_asLog, std::vector<std::string>{"enable 1"}) << "a dead actor keeps its body's control";
}

TEST_F(TalmorMovesActorTest, ABrainlessSoldiersPlacedMoveTakesTheServerActorsOwnBody)
{
    // On the server the client actor of a soldier has no body: the server actor places its own
    // where the move has it, and that body must be out of the physics step's hands meanwhile.
    const u32 uGuid = uMA_ACTOR + 1;
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    MAActor* pxTwin = new MAActor(MAActor::CLASS_ID);
    // The pending guid is put back so that nothing created later picks it up. The server actor
    // gets the same guid through its constructor, and that shared guid is what ties it to this
    // client actor.
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    pxTwin->SetHealth(100.0f, 0.0f);
    pxTwin->SetSkin(&m_xSkin);
    if (!pxTwin->GetTalmorMovementSystem())
        pxTwin->CreateMovementSystem();
    Kelto_TestAssertCapture xAsserts;
    MAServerActor* pxServer = new MAServerActor(uGuid);
    Talmor_Actor_PhysicsObjectHandler* pxHandler = pxServer->GetPhysicsObjectHandler();
    Kelto_Physics_Object* pxBody = pxHandler ? pxHandler->GetPhysicsObject() : nullptr;
    // These checks hold the premises of the test: the client actor has no handler of its own and
    // the server actor has a body but no brain. If one of them changed, the move could take
    // control by another path and the test would no longer show what it is meant to.
    ASSERT_EQ(pxTwin->GetPhysicsObjectHandler(), nullptr);
    ASSERT_EQ(pxServer->GetBrain(), nullptr);
    ASSERT_NE(pxBody, nullptr);
    const u32 eOwnType = pxBody->GetType();
    // Were the body under external control from the beginning, the check after the start would
    // pass without the move doing anything, and the return to eOwnType would prove nothing.
    ASSERT_NE(eOwnType, static_cast<u32>(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));

    Talmor_Movement_System& rxSystem = *pxTwin->GetTalmorMovementSystem();
    Kelto_Move* pxTargeted = rxSystem.FindMove(0x12FDFE6D);
    ASSERT_NE(pxTargeted, nullptr);
    const std::vector<u8> aucRecord = MATargetRecord(0x12FDFE6D, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.25f);
    const Kelto_Message_MoveStart xRequest = MARequest(aucRecord);
    ASSERT_TRUE(rxSystem.StartMove(pxTargeted, &xRequest));
    EXPECT_EQ(pxBody->GetType(), static_cast<u32>(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL));
    // The requests are a bit mask with one bit for a requester. Comparing the whole mask shows
    // that the move's bit is set and that no other is; after the move it has to be 0 again.
    EXPECT_EQ(pxHandler->GetExternalControlRequests(), 1u << Talmor_Actor_PhysicsObjectHandler::ECREQ_MOVE);
    for (u32 u = 0; u < 6 && rxSystem.GetCurrentMove(); ++u)
    {
        Step();
        rxSystem.Update();
    }
    EXPECT_EQ(rxSystem.GetCurrentMove(), nullptr);
    EXPECT_EQ(pxBody->GetType(), eOwnType) << "the move's end gives the body back";
    EXPECT_EQ(pxHandler->GetExternalControlRequests(), 0u);

    delete pxServer;
    // This actor is not the fixture's, so the test ends it in the same order as TearDown: skin
    // off, shutdown, delete. The skin double is still worn by the fixture's actor and must
    // survive.
    pxTwin->SetSkin(nullptr);
    pxTwin->PreDestructionShutdown();
    delete pxTwin;
}

TEST_F(TalmorMovesActorTest, PlayersActorWithoutAnimationWalksToTheTarget)
{
    m_pxActor->MakeIntoPlayer(1001);
    ASSERT_TRUE(m_pxActor->IsPlayer());
    Talmor_GenericMove_With_Pos_And_Ori* pxTargeted =
        dynamic_cast<Talmor_GenericMove_With_Pos_And_Ori*>(System().FindMove(0x12FDFE6D));
    ASSERT_NE(pxTargeted, nullptr);
    const Kelto_Vector_3 xStart = m_pxActor->GetPosition();
    const std::vector<u8> aucRecord =
        MATargetRecord(0x12FDFE6D, xStart + Kelto_Vector_3(0.0f, 0.0f, 4.6f), 9.0f);
    const Kelto_Message_MoveStart xRequest = MARequest(aucRecord);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(m_pxActor->IsStanding());
    ASSERT_TRUE(System().StartMove(pxTargeted, &xRequest));
    // The 9 seconds in the record are not used. The distance is divided by the standing speed: 4.6
    // / 2.3 gives 2 seconds.
    EXPECT_NEAR(pxTargeted->GetGamePositionTrack()->GetDuration(), 4.6f / 2.3f, 1e-4f);
    Kelto_Vector_3 xDirection;
    u32 uCategory = 0;
    EXPECT_TRUE(pxTargeted->GetMovementDirection(xDirection, uCategory));
    EXPECT_NEAR(xDirection.z, 1.0f, 1e-5f);
    EXPECT_EQ(uCategory, 1u);
    // No frame has run since the start, so the actor is still 4.6 from the target and the same
    // request can be used again for the crouching case.
    System().StopCurrentMove(true, true);

    m_pxActor->ChangeStance(TALMOR_ACTORSTANCE_CROUCHING, true);
    ASSERT_FALSE(m_pxActor->IsStanding());
    ASSERT_TRUE(System().StartMove(pxTargeted, &xRequest));
    // Crouching, the same distance is covered at 1.5, which gives about 3.07 seconds. The stance
    // is read when the move starts, so it has to be changed before StartMove.
    EXPECT_NEAR(pxTargeted->GetGamePositionTrack()->GetDuration(), 4.6f / 1.5f, 1e-4f);
}

TEST_F(TalmorMovesActorTest, BreakOutNeedsTheWindowAndPointNineOfStick)
{
    MALocalPlayer xPlayer;
    Talmor_Move::SetLocalPlayerInput(&xPlayer);
    MAPlainMove* pxMove = new MAPlainMove(&System(), 0x903);
    pxMove->SetAnimHash(uMA_ANIM);
    pxMove->SetMoveFlags(TALMOR_MOVEFLAG_BREAKABLE, true);
    Kelto_TestAssertCapture xAsserts;
    ASSERT_TRUE(System().StartMove(pxMove, nullptr));
    // A frame has to run before the controller is fetched, so that the move's animation is playing
    // and Last() refers to it.
    RunFrame();
    kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();

    xPlayer.m_fInputSquared = 1.0f;
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), pxMove) << "outside the window the stick does nothing";

    // The window is a tag on the animation, set here by hand. From now on the stick alone decides:
    // a square of 0.8 is a deflection of about 0.894 and too little, while 0.81 is 0.9.
    rxController.uTags = Talmor_Move::uTAG_BREAK_WINDOW;
    xPlayer.m_fInputSquared = 0.8f;
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), pxMove) << "0.8 is below the threshold";

    xPlayer.m_fInputSquared = 0.81f;
    RunFrame();
    EXPECT_EQ(System().GetCurrentMove(), nullptr) << "0.81 inside the window breaks out";
}

TEST_F(TalmorMovesActorTest, ResuscitationEndCarriesTheWholeStartRecord)
{
    // The move has to exist before the message arrives: SetUp installed the factory early enough
    // for the actor's movement system to ask for it.
    ASSERT_NE(m_xFactory.m_pxResuscitationEnd, nullptr);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_COMPLETE, 0, MAActor::CLASS_ID);
    ASSERT_NE(pxMessage, nullptr);
    pxMessage->SetToGuid(uMA_ACTOR);
    pxMessage->SetFromGuid(uMA_ACTOR);
    Kelto_TestAssertCapture xAsserts;
    m_pxActor->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    // Exactly one start is expected. Its payload must have the full size of the common record and
    // read back without complaint; a bare request would show up as a smaller size and as the
    // "fewer than the" assert.
    ASSERT_EQ(m_xFactory.m_pxResuscitationEnd->m_auSizes.size(), 1u);
    EXPECT_EQ(m_xFactory.m_pxResuscitationEnd->m_auSizes[0], Talmor_MoveStartData::uSIZE);
    EXPECT_EQ(m_xFactory.m_pxResuscitationEnd->m_aeResults[0], Talmor_StartDataResult::READ);
    EXPECT_FALSE(xAsserts.Has("fewer than the"));
}
TEST_F(TalmorMovesActorTest, DeadActorFallsBackToTheDeadAnimationSet)
{
    const u32 uKEY = 0x5151;
    // Only the dead set is loaded, with one entry that maps uKEY to uMA_ANIM. A living actor
    // therefore finds no set at all, while a dead one finds this.
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                                 {{Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT, Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT,
                                   0, {TestParam{uKEY, 0, 3, uMA_ANIM, ""}}}}}}),
                 false);
    MAPlainMove* pxMove = new MAPlainMove(&System(), 0x904);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(pxMove->SetAnimationFromAnimationSet(uKEY)) << "alive: no fallback";
        EXPECT_TRUE(xAsserts.Has("Unable to get Moves blueprint, move will not start"));
    }
    m_pxActor->SetHealth(0.0f, 0.0f);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(pxMove->SetAnimationFromAnimationSet(uKEY));
        EXPECT_EQ(pxMove->GetAnimationMoveData()->GetAnimHash(), uMA_ANIM);
        // The set is found this time but has no entry for 0x5152. That fails with a different
        // assert from the one for a missing blueprint, and the message names the set's hash.
        EXPECT_FALSE(pxMove->SetAnimationFromAnimationSet(0x5152));
        EXPECT_TRUE(xAsserts.Has("Move Anim not set in blueprint!\n Blueprint: 3FC08A29, State: Unknown"));
    }
}

TEST_F(TalmorMovesActorTest, GenericMoveImposesItsMovementStateUnlessTheActorDies)
{
    const u32 uKEY = 0x5153;
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                                 {{Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT, Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT,
                                   0, {TestParam{uKEY, 0, 3, uMA_ANIM, ""}}}}}}),
                 false);
    MAStateMove* pxMove = new MAStateMove(&System(), 0x905);
    Talmor_MoveStartData xData;
    xData.SetMoveHash(pxMove->GetHash());
    xData.m_uAnimationKey = uKEY;
    std::vector<u8> aucPayload(Talmor_MoveStartData::uSIZE, 0);
    xData.Write(aucPayload.data());
    const Kelto_Message_MoveStart xRequest = MARequest(aucPayload);
    Kelto_TestAssertCapture xAsserts;
    // Both passes use the same move object, so the second also shows that a new start brings the
    // state back to the first half after an earlier run.
    for (const bool bDiesBeforeTheEnd : {false, true})
    {
        SCOPED_TRACE(bDiesBeforeTheEnd ? "dies" : "lives");
        // Only the dead animation set is there: the start is made while dead.
        m_pxActor->SetHealth(0.0f, 0.0f);
        m_pxActor->SetMovementState(TALMOR_MOVEMENTSTATE_IN_COVER);
        ASSERT_TRUE(System().StartMove(pxMove, &xRequest));
        EXPECT_EQ(pxMove->GetMovementState(), Talmor_Generic_Move::uMOVEMENT_STATE_FIRST_HALF);
        EXPECT_EQ(pxMove->GetPositionControl(), 0u) << "blueprint hash 0: no tracks";
        EXPECT_EQ(pxMove->GetGamePositionTrack(), nullptr);
        // In the first pass the actor is revived once the start has found its animation. In the
        // second it stays dead from the start to the end of the move.
        if (!bDiesBeforeTheEnd)
            m_pxActor->SetHealth(100.0f, 0.0f);
        RunFrame();
        kelto_move_test::ControllerRecord& rxController = m_xSkin.m_xAnimation.Last();
        EXPECT_EQ(rxController.xBlend.uType, Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN);
        EXPECT_FLOAT_EQ(rxController.xBlend.fTweenOut, 0.2f);
        // The state follows the position in the animation: at 0.5 the move already counts as being
        // in its second half.
        rxController.fParametric = 0.5f;
        RunFrame();
        EXPECT_EQ(pxMove->GetMovementState(), Talmor_Generic_Move::uMOVEMENT_STATE_SECOND_HALF);
        m_xSkin.m_xAnimation.FinishAll();
        RunFrame();
        ASSERT_EQ(System().GetCurrentMove(), nullptr);
        // A living actor has the state cleared to none at the end of the move. For a dead one the
        // cleanup is left out and the last state, the second half, remains.
        EXPECT_EQ(pxMove->GetMovementState(),
                  bDiesBeforeTheEnd ? Talmor_Generic_Move::uMOVEMENT_STATE_SECOND_HALF : TALMOR_MOVEMENTSTATE_NONE);
    }
}

TEST_F(TalmorMovesActorTest, GenericMoveWithoutAnimationLeavesTheWeapon)
{
    Talmor_Generic_Move* pxGeneric = new Talmor_Generic_Move(&System(), Talmor_GetMoveID("Talmor_Generic_Move"));
    Talmor_MoveStartData xData;
    xData.SetMoveHash(pxGeneric->GetHash());
    // No blueprint is loaded in this test, so the key cannot be resolved and the start fails. The
    // record also asks for the weapon to be stowed, which shows that the holster is not touched
    // before the animation has been found.
    xData.m_uAnimationKey = 0x77;
    xData.m_bStowWeapon = true;
    std::vector<u8> aucPayload(Talmor_MoveStartData::uSIZE, 0);
    xData.Write(aucPayload.data());
    const Kelto_Message_MoveStart xRequest = MARequest(aucPayload);
    const bool bStowed = m_pxActor->IsWeaponStowed();
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(System().StartMove(pxGeneric, &xRequest));
    EXPECT_TRUE(xAsserts.Has("Unable to get Moves blueprint, move will not start"));
    EXPECT_EQ(m_pxActor->IsWeaponStowed(), bStowed);
    EXPECT_EQ(System().GetCurrentMove(), nullptr);
}
} // namespace

namespace
{
// A weapon that records the ends of use it is asked for.
class MAUsedWeapon : public Talmor_Inventory_Item
{
public:
    MAUsedWeapon() : Talmor_Inventory_Item(CLASS_WEAPON, nullptr, 0)
    {
        // BeginUsing takes the weapon from inactive to idling and then to using, so these states
        // have to be valid before the test can bring it into use.
        for (u32 uState : {INACTIVE, IDLING, USING})
            AddValidState(uState);
    }
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    // Records the request and reports success but leaves the state as it is, so the weapon still
    // counts as in use afterwards.
    bool RequestEndUsage(bool bInstant, u32) override
    {
        m_asLog.push_back(bInstant ? "end use instantly" : "end use");
        return true;
    }
    std::vector<std::string> m_asLog;
};

// An actor whose weapon's holster the test holds, and which records what the moves do with it.
class MAArmedActor : public Talmor_ClientEntity_Actor
{
public:
    MAArmedActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
    }
    Talmor_Inventory_Item* GetCurrentWeapon() override { return &m_xWeapon; }
    // The answer stays true throughout, because DrawWeapon and StowWeapon write to the log and do
    // not change m_bStowed. After a draw the weapon still looks stowed, so a single "draw" in the
    // log means the move itself remembers that it has taken the weapon out.
    bool IsWeaponStowed() override { return m_bStowed; }
    void DrawWeapon(bool bInstant) override { m_xWeapon.m_asLog.push_back(bInstant ? "draw instantly" : "draw"); }
    void StowWeapon(bool bInstant) override { m_xWeapon.m_asLog.push_back(bInstant ? "stow instantly" : "stow"); }
    MAUsedWeapon m_xWeapon;
    bool m_bStowed = true;
};
} // namespace

// What a generic move does with the actor's weapon: at its start it stows it when the record asks
// and otherwise ends a use of kind 1; the first frame of the animation's tag 0x100 takes a stowed
// weapon out, once, and the end takes it out when the tag never did.
TEST_F(TalmorMovesActorTest, GenericMoveTakesTheWeaponOutOnceAndEndsItsUse)
{
    const u32 uKEY = 0x5154;
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE,
                                 {{Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT, Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT,
                                   0, {TestParam{uKEY, 0, 3, uMA_ANIM, ""}}}}}}),
                 false);
    // asAfter is the whole log at the end, start included. In the stowing case the use is of kind
    // 1 as well, yet the log holds "stow" and no "end use instantly": the record's request comes
    // first, and the tag then adds "draw".
    struct Case
    {
        const char* szName;
        bool bStowRecord;
        u32 uUsageType; // 0: the weapon is not in use
        bool bTag;
        std::vector<std::string> asAtStart;
        std::vector<std::string> asAfter;
    } axCases[] = {
        {"the tag takes the weapon out once", false, 0, true, {}, {"draw"}},
        {"without the tag the end does", false, 0, false, {}, {"draw"}},
        {"a stowing record stows and leaves the use", true, 1, true, {"stow"}, {"stow", "draw"}},
        {"a use of kind 1 is ended at once", false, 1, true, {"end use instantly"}, {"end use instantly", "draw"}},
        {"a use of another kind is left", false, 2, true, {}, {"draw"}},
    };
    Kelto_TestAssertCapture xAsserts;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The guid can serve for all cases because the actor of one pass is deleted before the
        // next is made.
        Kelto_Entity_System::SetPendingCreationGuid(uMA_ACTOR + 1);
        MAArmedActor* pxActor = new MAArmedActor();
        pxActor->SetSkin(&m_xSkin);
        pxActor->CreateMovementSystem();
        Talmor_Movement_System& rxSystem = *pxActor->GetTalmorMovementSystem();
        if (x.uUsageType != 0)
        {
            // Two calls are needed, one for each step: the first starts from inactive, the second
            // from idling. Only then is the weapon in use with the wanted kind.
            ASSERT_TRUE(pxActor->m_xWeapon.BeginUsing(Talmor_Inventory_Item::INACTIVE, x.uUsageType, 0));
            ASSERT_TRUE(pxActor->m_xWeapon.BeginUsing(Talmor_Inventory_Item::IDLING, x.uUsageType, 0));
            ASSERT_TRUE(pxActor->m_xWeapon.IsUsing(false));
            ASSERT_EQ(pxActor->m_xWeapon.GetCurrentUsageType(), x.uUsageType);
        }
        // The dead animation set is the only one loaded; the actor comes back to life after the start.
        pxActor->SetHealth(0.0f, 0.0f);
        Talmor_Generic_Move* pxMove = new Talmor_Generic_Move(&rxSystem, Talmor_GetMoveID("Talmor_Generic_Move"));
        Talmor_MoveStartData xData;
        xData.SetMoveHash(pxMove->GetHash());
        xData.m_uAnimationKey = uKEY;
        xData.m_bStowWeapon = x.bStowRecord;
        std::vector<u8> aucPayload(Talmor_MoveStartData::uSIZE, 0);
        xData.Write(aucPayload.data());
        const Kelto_Message_MoveStart xRequest = MARequest(aucPayload);
        ASSERT_TRUE(rxSystem.StartMove(pxMove, &xRequest));
        // Reviving must wait until after StartMove, which needs a dead actor to find its
        // animation, and must come before the frames that follow, so that tag and end are handled
        // for a living one.
        pxActor->SetHealth(100.0f, 0.0f);
        EXPECT_EQ(pxActor->m_xWeapon.m_asLog, x.asAtStart);
        Step();
        rxSystem.Update();
        EXPECT_EQ(pxActor->m_xWeapon.m_asLog, x.asAtStart) << "no tag yet";
        if (x.bTag)
        {
            // The tag is added to those already set and stays on for three frames. A move that
            // drew on each tagged frame would log "draw" three times.
            m_xSkin.m_xAnimation.Last().uTags |= Talmor_Move::uTAG_TAKE_WEAPON_OUT;
            for (int i = 0; i < 3; ++i)
            {
                Step();
                rxSystem.Update();
            }
        }
        // Ends the animation, so the next update finishes the move. Where the tag was never set
        // this is the moment of the "draw"; where it was, no second one may follow.
        m_xSkin.m_xAnimation.FinishAll();
        Step();
        rxSystem.Update();
        EXPECT_EQ(rxSystem.GetCurrentMove(), nullptr);
        EXPECT_EQ(pxActor->m_xWeapon.m_asLog, x.asAfter);
        pxActor->SetSkin(nullptr);
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
}
