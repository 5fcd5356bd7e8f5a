/*
 * Exercises the movement system's game-side access to the current move and its rules about who
 * controls an object or may report on it. The fixture starts a local server with one real player
 * and registers a second player info whose puppet GUID has no actor at first. Tests build a
 * movement system around a bare client object, start doubles of a game move on it, and read back
 * what the system passes through. The doubles return fixed values or record what they receive, so
 * a wrong route shows as a wrong number. Global state (settings, player pointer, entities,
 * console) is set up and undone by the fixture in a fixed order.
 */
#include <gtest/gtest.h>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "kelto/independent/network/kelto_network_test_support.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
const u32 ACTOR = 5000;
const u32 OTHER_INFO = 1001;
const u32 OTHER_ACTOR = 5001;

class OwnerObj : public Kelto_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity is initialised here although it is not a direct base: it is a virtual base, so
    // the most derived class must construct it and supply the GUID.
    explicit OwnerObj(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
    }
    ~OwnerObj() override
    {
        // A test may shut the object down itself, so the shutdown runs here only if it has not
        // happened yet. The qualified call names the base version directly, without virtual
        // dispatch.
        if (!HasBeenShutdown())
            Kelto_ClientEntity_PhysicalObject::PreDestructionShutdown();
    }
};

// A game move: the engine move with the game's operations.
class GameMoveDouble : public Kelto_Move, public Talmor_Move_GameOperations
{
public:
    GameMoveDouble(Kelto_Movement_System* pxSystem, u32 uHash) : Kelto_Move(pxSystem, uHash) {}
    bool GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue) override
    {
        // The results differ from what the tests put in their variables beforehand (9, 99 and 0),
        // so a match proves that this override was reached.
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
        ruValue = 17;
        return true;
    }
    // The address of m_iData serves purely as a recognisable pointer. The test compares it and
    // must not read through it, since no real Talmor_MoveData lives there.
    Talmor_MoveData* GetMoveData() override { return reinterpret_cast<Talmor_MoveData*>(&m_iData); }
    void PassAnimationFlags(u32 uFlags) override { m_uAnimationFlags = uFlags; }
    u32 GetGameFlags() const override { return m_uGameFlags; }
    void SetGameFlags(u32 uFlags) override { m_uGameFlags = uFlags; }
    u32 m_uAnimationFlags = 0;
    u32 m_uGameFlags = 0;
    int m_iData = 0;
};

// A listen server with one local player (actor 5000) and a second player's info (actor 5001).
class TalmorMovementSystemTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Talmor_Settings::ResetState();
        Talmor_Settings::SetIsSinglePlayer(false);
        // A failure here leaves SetUp at once with the three pointers still null. TearDown runs
        // all the same, and deleting null pointers does nothing.
        ASSERT_TRUE(StartServer(true, 1));
        m_pxPlayer = new Talmor_Player();
        Talmor_Game_Core::SetPlayer(m_pxPlayer);
        m_pxStats = new Talmor_PlayerInfo_Stats(m_pxPlayer->GetGuid());
        m_pxOtherStats = new Talmor_PlayerInfo_Stats(OTHER_INFO);
        Talmor_ClientEntity_PlayerInfo* pxOther =
            new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, OTHER_INFO, *m_pxOtherStats);
        // This gives the second player a puppet GUID without creating the puppet, which lets a
        // test ask about OTHER_ACTOR both before and after its client actor exists.
        pxOther->Kelto_ClientEntity_ActorController::SetPuppetGuid(OTHER_ACTOR);
    }
    void TearDown() override
    {
        // The game core must let go of the player before it is deleted, or it would keep a
        // dangling pointer.
        Talmor_Game_Core::SetPlayer(nullptr);
        delete m_pxPlayer;
        // Entities go before the stats: the second player info was constructed with a reference to
        // m_pxOtherStats, so those stats have to outlive it.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        delete m_pxStats;
        delete m_pxOtherStats;
        Talmor_Settings::ResetState();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        NetworkFixture::TearDown();
    }

    Talmor_Player* m_pxPlayer = nullptr;
    Talmor_PlayerInfo_Stats* m_pxStats = nullptr;
    Talmor_PlayerInfo_Stats* m_pxOtherStats = nullptr;
};

TEST_F(TalmorMovementSystemTest, CurrentMoveAccessAnswersNothingWithoutAMove)
{
    OwnerObj xOwner(ACTOR);
    // The system is a local declared after its owner, so it is destroyed first and its owner
    // pointer stays valid throughout.
    Talmor_Movement_System xSystem(&xOwner, nullptr);
    // The out parameters start at 9 and 99 so that the checks below can tell "left alone" from
    // "written with zero".
    Kelto_Vector_3 xDirection(9.0f, 9.0f, 9.0f);
    u32 uValue = 99;
    EXPECT_FALSE(xSystem.GetMoveDesiredVelocity(xDirection, uValue));
    EXPECT_EQ(xDirection.x, 9.0f);
    EXPECT_EQ(uValue, 99u);
    EXPECT_EQ(xSystem.GetCurrentMoveData(), nullptr);
    EXPECT_FALSE(xSystem.IsCurrentMoveFlagBit7Set());
    // Neither call returns anything to check; without a move they simply have to come back without
    // touching one.
    xSystem.PassAnimationFlagsToCurrentMove(0x5);
    xSystem.SetCurrentMoveFlagBit3();
    // The second call finds the shared data already released, so freeing has to be repeatable.
    Talmor_Moves_FreeSharedData();
    Talmor_Moves_FreeSharedData();
}

TEST_F(TalmorMovementSystemTest, CurrentMoveAccessReachesTheGameMove)
{
    OwnerObj xOwner(ACTOR);
    // Here the system is allocated and handed to its owner, and the test never deletes it, unlike
    // the local one in the test above.
    Talmor_Movement_System* pxSystem = new Talmor_Movement_System(&xOwner, nullptr);
    xOwner.SetMovementSystem(pxSystem);
    GameMoveDouble* pxMove = new GameMoveDouble(pxSystem, 3);
    pxMove->SetLooping(true);
    pxMove->SetFlags(KELTO_MOVEFLAG_NO_START_MESSAGE, true);
    Frame(0.1);
    ASSERT_TRUE(pxSystem->StartMove(pxMove, nullptr));
    Kelto_Vector_3 xDirection;
    u32 uValue = 0;
    EXPECT_TRUE(pxSystem->GetMoveDesiredVelocity(xDirection, uValue));
    EXPECT_EQ(xDirection.z, 2.0f);
    EXPECT_EQ(uValue, 17u);
    EXPECT_EQ(pxSystem->GetCurrentMoveData(), reinterpret_cast<Talmor_MoveData*>(&pxMove->m_iData));
    pxSystem->PassAnimationFlagsToCurrentMove(0x30);
    EXPECT_EQ(pxMove->m_uAnimationFlags, 0x30u);
    EXPECT_FALSE(pxSystem->IsCurrentMoveFlagBit7Set());
    // 0x7F sets bits 0 to 6 and 0x80 sets bit 7 alone, so the pair shows that exactly one bit is
    // tested and not merely a non-zero value.
    pxMove->m_uGameFlags = 0x7F;
    EXPECT_FALSE(pxSystem->IsCurrentMoveFlagBit7Set()) << "the bits below";
    pxMove->m_uGameFlags = 0x80;
    EXPECT_TRUE(pxSystem->IsCurrentMoveFlagBit7Set());
    // Bit 3 is 0x8, so 0x80 must become 0x88: the flag is added to those already set, not written
    // over them.
    pxSystem->SetCurrentMoveFlagBit3();
    EXPECT_EQ(pxMove->m_uGameFlags, 0x88u);
    EXPECT_EQ(pxMove->GetFlags() & 0x8u, KELTO_MOVEFLAG_LOOPING) << "the engine move's own flags are untouched";
}

TEST_F(TalmorMovementSystemTest, CurrentGameMoveFollowsTheCurrentMove)
{
    // The system keeps the last answer: each change of the current move, to none, to an engine move
    // without game operations, or back to a move seen before, must give the new move's answer.
    OwnerObj xOwner(ACTOR);
    Talmor_Movement_System* pxSystem = new Talmor_Movement_System(&xOwner, nullptr);
    xOwner.SetMovementSystem(pxSystem);
    GameMoveDouble* pxFirst = new GameMoveDouble(pxSystem, 3);
    GameMoveDouble* pxSecond = new GameMoveDouble(pxSystem, 4);
    Kelto_Move* pxEngine = new Kelto_Move(pxSystem, 5);
    // The casts give the braced list a single element type, without which it could not be deduced.
    for (Kelto_Move* pxMove : {static_cast<Kelto_Move*>(pxFirst), static_cast<Kelto_Move*>(pxSecond), pxEngine})
    {
        pxMove->SetLooping(true);
        pxMove->SetFlags(KELTO_MOVEFLAG_NO_START_MESSAGE, true);
    }
    Frame(0.1);
    const struct
    {
        const char* szStep;
        Kelto_Move* pxStart;
        // Game operations are the second base of GameMoveDouble, so converting a move to this type
        // may adjust the address. Storing the converted pointer lets it be compared directly with
        // GetCurrentGameMove.
        Talmor_Move_GameOperations* pxExpected;
    } aSteps[] = {
        {"no move yet", nullptr, nullptr},
        {"the first game move", pxFirst, pxFirst},
        {"stopped", nullptr, nullptr},
        {"the engine move", pxEngine, nullptr},
        {"the second game move", pxSecond, pxSecond},
        {"the first again", pxFirst, pxFirst},
        {"the engine move again", pxEngine, nullptr},
    };
    // The steps share one system and depend on their order. pxFirst and pxEngine are each started
    // twice, so a move must still exist after another has replaced it.
    for (const auto& c : aSteps)
    {
        if (c.pxStart)
            ASSERT_TRUE(pxSystem->StartMove(c.pxStart, nullptr)) << c.szStep;
        else
            pxSystem->CancelCurrentMove();
        EXPECT_EQ(pxSystem->GetCurrentGameMove(), c.pxExpected) << c.szStep;
        // The second question has no change of move before it, so it covers the kept answer,
        // including a kept null.
        EXPECT_EQ(pxSystem->GetCurrentGameMove(), c.pxExpected) << c.szStep << ", asked again";
    }
}

TEST_F(TalmorMovementSystemTest, HooksFollowThePlayers)
{
    OwnerObj xOwner(ACTOR);
    Talmor_Movement_System xSystem(&xOwner, nullptr);
    EXPECT_TRUE(xSystem.IsLocallyControlled(m_pxPlayer->GetGuid()));
    EXPECT_FALSE(xSystem.IsLocallyControlled(OTHER_INFO));
    EXPECT_TRUE(xSystem.AcceptMoveNotificationFrom(OTHER_INFO)) << "a player info's own reports";
    EXPECT_FALSE(xSystem.AcceptMoveNotificationFrom(OTHER_ACTOR)) << "no client actor of that GUID exists";
    EXPECT_FALSE(xSystem.AcceptMoveNotificationFrom(7777)) << "no player's";

    // The puppet's client actor: believed while a player drives it, not while the AI does.
    Kelto_Entity_System::SetPendingCreationGuid(OTHER_ACTOR);
    // The constructor takes only a class id, so the GUID made pending just before it is what turns
    // this actor into OTHER_ACTOR. Setting it later would leave the actor unrelated to the second
    // player's puppet.
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_AI, true);
    EXPECT_FALSE(xSystem.AcceptMoveNotificationFrom(OTHER_ACTOR)) << "the AI drives it";
    pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_AI, false);
    EXPECT_TRUE(xSystem.AcceptMoveNotificationFrom(OTHER_ACTOR)) << "a player drives it";
    EXPECT_FALSE(xSystem.AcceptMoveNotificationFrom(7777));
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

TEST_F(TalmorMovementSystemTest, ChainEndsAreReportedOnlyWithTheServerSetting)
{
    OwnerObj xOwner(ACTOR);
    for (bool bServer : {false, true})
    {
        // The setting is changed before a fresh system is constructed, so each pass checks a
        // system that has known only that value.
        Talmor_Settings::SetIsServer(bServer);
        Talmor_Movement_System xSystem(&xOwner, nullptr);
        EXPECT_EQ((xSystem.GetFlags() & Kelto_Movement_System::FLAG_SEND_CHAIN_COMPLETE) != 0, bServer);
    }
}
} // namespace
