/*
 * Exercises the behaviour-tree nodes that start a move, an animation, a dialogue line or a sound
 * event, and the two conditions that ask about moves. A test fills a parameter block, has the
 * fixture's brain build the node from it, then drives start, update and messages by hand while
 * watching the finished and failed states. Move requests are caught by a delivery hook and kept in
 * a static list that the fixture empties during set-up, so their bytes can be compared. The nodes'
 * owner is known by GUID 12345, and a test decides whether such an entity exists by declaring one.
 * The storage tests write blocks field by field and put a marker word behind them, which reads
 * back correctly only if the reader stopped exactly at the block's end.
 */
#include <cstring>

#include "kelto/independent/sound/kelto_dialogue_data.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playanim.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playdialogue.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playsoundevent.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canplaymove.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_playingmove.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playanim.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playdialogue.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playmove.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playsoundevent.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_canplaymove.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_playingmove.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_actor_doubles.h"
#include "tests/support/kelto_test_asserts.h"

using namespace vesk_bt_test;

namespace
{
// The four bytes of uPLAY_MOVE differ from one another, so the payload check also fixes their
// order.
const u32 uPLAY_MOVE = 0x4D4F5645u, uPLAY_OTHER_MOVE = 0x4F544852u;
// A behaviour type that GuardedBrain answers for itself; the parameters built with it still have
// the ordinary play-move parameter type.
const u32 uPLAY_GUARDED_TYPE = 5108;
// Key of the variable through which the dialogue and sound tests hand over their event hash, or
// leave it unresolved.
const u32 uPLAY_HASH = 0x61;

// A plain move of 8 bytes.
class PlayMoveDescriptor : public Vesk_MoveDescNode
{
public:
    PlayMoveDescriptor() : Vesk_MoveDescNode("Test Move") {}
    // Eight bytes hold just the start header: a 4-byte hash, 2 bytes of flags and 2 of extra.
    // MoveParams allocates the same size and the save test compares as many bytes, so the three
    // have to change together.
    u32 GetDataSize() const override { return 8; }
};

// A play-move node whose own test refuses every start.
class GuardedPlayMove : public Vesk_Behaviour_BTA_PlayMove
{
public:
    using Vesk_Behaviour_BTA_PlayMove::Vesk_Behaviour_BTA_PlayMove;
    // The refusal takes effect inside Start, before a request is sent, which sets it apart from a
    // missing owner, noticed only at the first update.
    bool CanStartMove() override { return false; }
};

// A move that counts how often it is asked whether it can start.
class CountingMove : public kelto_move_test::TestMove
{
public:
    using kelto_move_test::TestMove::TestMove;
    // Overriding this one overload would hide the base class's others by name, so the
    // using-declaration brings them back.
    bool CanStart(const Kelto_Message_MoveStart*) override
    {
        ++m_iAsked;
        return m_bCanStartRequest;
    }
    using kelto_move_test::TestMove::CanStart;
    // Counts up from construction and is not reset, so the tests compare running totals.
    int m_iAsked = 0;
};

// An entity that exists under the owner's GUID but plays no moves, for the case between a missing
// owner and one with a movement system.
class PlayOwnerObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    // Kelto_Entity_Server is a virtual base, so the most derived class has to initialise it; the
    // physical object's own initialiser for it is ignored here.
    explicit PlayOwnerObject(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    // The shutdown runs while the object is still complete, and is skipped if it has already
    // happened, so it never runs twice.
    ~PlayOwnerObject() override
    {
        if (!HasBeenShutdown())
            PreDestructionShutdown();
    }
};

// One sequence of a second.
class PlaySequences : public Vesk_Brain_AnimSequences
{
public:
    bool Exists(u32 uID) override { return uID == 42; }
    // The wait test counts on this length: it looks once before and once after a second of game
    // time.
    f32 GetLength(u32, Vesk_BrainOwner*) override { return 1.0f; }
    // Reports that there is no root transform and leaves both output arguments untouched.
    bool GetRootTransform(u32, f32, Vesk_BrainOwner*, Kelto_Vector_3&, Kelto_Matrix_3x3&) override { return false; }
};

struct SentMoveStarts
{
    // The list is a function-local static, made at first use and alive until the program ends. It
    // therefore carries over from one test to the next unless SetUp clears it.
    static std::vector<std::vector<u8>>& Payloads()
    {
        static std::vector<std::vector<u8>> s_a;
        return s_a;
    }
    // Answers true for a move start after recording it, and false for other messages, which leave
    // no trace in the list. It is static because it is registered as a plain function pointer.
    static bool Hook(Kelto_Message* pxMessage)
    {
        if (pxMessage->GetID() != KELTO_MSG_MOVE_START)
            return false;
        EXPECT_EQ(pxMessage->GetToGuid(), 12345u);
        EXPECT_EQ(pxMessage->GetFromGuid(), 12345u);
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        // The bytes are copied, so the record does not depend on how long the message lives.
        Payloads().emplace_back(puc, puc + pxMessage->GetDataSize());
        return true;
    }
};

class PlayTest : public ActorNodeFixture
{
protected:
    // The console's IO factory is set before Initialise and removed only after Shutdown, so it is
    // in place for the console's whole life.
    void SetUp() override
    {
        ActorNodeFixture::SetUp();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        if (WithRegistry())
        {
            Vesk_System::Initialise();
            // This is the only hash the fixture registers. Moves with uPLAY_OTHER_MOVE are
            // constructed by the tests directly on an owner's system.
            Vesk_System::GetMoveRegistry()->AddMove(uPLAY_MOVE, new PlayMoveDescriptor());
        }
        SentMoveStarts::Payloads().clear();
        Kelto_Entity_System::SetServerDeliveryHook(&SentMoveStarts::Hook);
        Vesk_Brain::SetAnimSequences(&m_xSequences);
        Kelto_Movement_System::SetDeferUpdates(false);
    }
    // The brain class holds a pointer to m_xSequences, a member of this fixture, so it has to be
    // withdrawn before the fixture dies. The registry is shut down after the base fixture's
    // TearDown, so it is still available while that runs.
    void TearDown() override
    {
        Vesk_Brain::SetAnimSequences(nullptr);
        Kelto_Entity_System::SetServerDeliveryHook(nullptr);
        ActorNodeFixture::TearDown();
        if (WithRegistry())
            Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    // Asked in both SetUp and TearDown, so an override has to give the same answer each time, or
    // the system would be shut down without having been initialised, or the reverse.
    virtual bool WithRegistry() const { return true; }
    // Parameters of the move with a start request whose header carries the hash and every flag.
    Vesk_BehaviourParams_BTA_PlayMove* MoveParams(u32 uMoveHash, bool bWithBlock, u32 uBehaviourType = VESK_BT_TYPE_BTA_PLAY_MOVE)
    {
        // Create takes the parameter type and the behaviour type separately. Passing another
        // behaviour type keeps these parameters but lets a brain build a different node class from
        // them.
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_PlayMove*>(
            Vesk_BehaviourParams::Create(VESK_BT_TYPE_BTA_PLAY_MOVE, uBehaviourType));
        pxParams->m_uMoveHash = uMoveHash;
        // Without the block the parameters name a move but carry no request, which a node treats
        // as nothing to start.
        if (bWithBlock)
        {
            pxParams->m_pxMoveData = KELTO_NEW u8[8]();
            Kelto_Message_MoveStart xHeader;
            xHeader.m_uMoveHash = uMoveHash;
            // All flag bits are set so that the payload shows exactly which one Start clears:
            // 0xFFFF goes out as 0xFFFE. The nonzero extra value shows that the field behind the
            // flags is passed on unchanged.
            xHeader.m_usFlags = 0xFFFF;
            xHeader.m_usExtra = 7;
            xHeader.Write(pxParams->m_pxMoveData);
        }
        return pxParams;
    }
    Vesk_Behaviour_BTA_PlayMove* PlayMove(u32 uMoveHash, bool bWithBlock)
    {
        return static_cast<Vesk_Behaviour_BTA_PlayMove*>(Build(MoveParams(uMoveHash, bWithBlock)));
    }
    // PARAMS has to be the class that Node creates for uType, because the cast is not checked.
    template <class PARAMS> Vesk_Behaviour* MoveCondition(u32 uType, const Vesk_MetaValue& xTarget, u32 uMove, bool bTestValue)
    {
        auto* pxParams = static_cast<PARAMS*>(Node(uType));
        pxParams->m_xTarget = xTarget;
        pxParams->m_uMoveHash = uMove;
        pxParams->m_bTestValue = bTestValue ? 1 : 0;
        return Build(pxParams);
    }
    PlaySequences m_xSequences;
};

// Guarded play-move nodes are built by a brain that knows their class.
class GuardedBrain : public ActorDoubleBrain
{
public:
    using ActorDoubleBrain::ActorDoubleBrain;
    // This has to agree with CreateBehaviourHere: the node is constructed in place, in memory of
    // the size reported here, so a type handled in one method must be handled in the other.
    u32 GetBehaviourSize(u32 uType) override
    {
        return uType == uPLAY_GUARDED_TYPE ? static_cast<u32>(sizeof(GuardedPlayMove)) : ActorDoubleBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (uType == uPLAY_GUARDED_TYPE)
            return ::new (pMemory) GuardedPlayMove(uType, this);
        return ActorDoubleBrain::CreateBehaviourHere(uType, pMemory);
    }
};

// There are two ways to have nothing to start: a known move without a request block, and a request
// for a hash the registry does not hold. Start returns false in both, yet the node counts as
// finished and not failed.
TEST_F(PlayTest, PlayMoveWithoutARequestOrAKnownMoveEndsAtOnceWithoutFailing)
{
    Kelto_TestAssertCapture xReports;
    for (Vesk_Behaviour_BTA_PlayMove* pxMove : {PlayMove(uPLAY_MOVE, false), PlayMove(0x12121212u, true)})
    {
        EXPECT_FALSE(pxMove->Start());
        EXPECT_TRUE(pxMove->IsFinished());
        EXPECT_FALSE(pxMove->HasFailed());
    }
    EXPECT_TRUE(SentMoveStarts::Payloads().empty());
}

TEST_F(PlayTest, PlayMoveSendsItsRequestToTheOwnerWithTheFirstFlagCleared)
{
    // The entity is looked up by GUID, so declaring it is enough; nothing else in the test refers
    // to it.
    PlayOwnerObject xOwner(12345);
    Vesk_Behaviour_BTA_PlayMove* pxMove = PlayMove(uPLAY_MOVE, true);
    ASSERT_TRUE(pxMove->Start());
    ASSERT_EQ(SentMoveStarts::Payloads().size(), 1u);
    // The fields are stored low byte first: the hash 0x4D4F5645 as 45 56 4F 4D, the flags 0xFFFF
    // without their lowest bit as FE FF, and the extra value 7 as 07 00.
    EXPECT_EQ(SentMoveStarts::Payloads()[0], (std::vector<u8>{0x45, 0x56, 0x4F, 0x4D, 0xFE, 0xFF, 7, 0}));
    EXPECT_FALSE(pxMove->IsFinished());
    // The owner has no movement system: the move is over at the first update, and the node succeeded.
    pxMove->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxMove->IsFinished());
    EXPECT_FALSE(pxMove->HasFailed());
}

TEST_F(PlayTest, PlayMoveRunsWhileTheOwnersMovementSystemPlaysAMove)
{
    kelto_move_test::OwnerObj xOwner(12345);
    // The move being played has a different hash from the one the node requests, so the node
    // staying unfinished shows that it waits while the system is busy, without comparing hashes.
    kelto_move_test::TestMove* pxCurrent = new kelto_move_test::TestMove(&xOwner.System(), uPLAY_OTHER_MOVE);
    ASSERT_TRUE(xOwner.System().StartMove(pxCurrent, nullptr));
    Vesk_Behaviour_BTA_PlayMove* pxMove = PlayMove(uPLAY_MOVE, true);
    ASSERT_TRUE(pxMove->Start());
    pxMove->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxMove->IsFinished());
    // Other messages leave it running; an abort fails it.
    Kelto_Message* pxOther = vesk_test::NewMessage(KELTO_MSG_MOVE_START);
    pxMove->DoHandleMessage(pxOther);
    // The test made the message and frees it itself; handling it does not take it over.
    Kelto_Network::FreeMessage(pxOther);
    EXPECT_FALSE(pxMove->IsFinished());
    // The system is still playing its move and no update follows, so the failure can only come
    // from the message.
    Kelto_Message* pxAbort = vesk_test::NewMessage(KELTO_MSG_MOVE_ABORT);
    pxMove->DoHandleMessage(pxAbort);
    Kelto_Network::FreeMessage(pxAbort);
    EXPECT_TRUE(pxMove->IsFinished());
    EXPECT_TRUE(pxMove->HasFailed());
}

TEST_F(PlayTest, PlayMoveFailsWithoutAnOwnerOrWhenItsOwnTestRefuses)
{
    // No entity of the owner's GUID.
    Vesk_Behaviour_BTA_PlayMove* pxMove = PlayMove(uPLAY_MOVE, true);
    // Start succeeds even though nobody is there to receive the request; the missing entity is
    // noticed at the first update. An owner that exists without a movement system ends the node as
    // a success instead.
    ASSERT_TRUE(pxMove->Start());
    pxMove->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxMove->IsFinished());
    EXPECT_TRUE(pxMove->HasFailed());

    // The fixture keeps two pointers to the same brain, so both have to be replaced. pxMove was
    // built by the brain deleted here and is not used again.
    delete m_pxBrain;
    m_pxActor = new GuardedBrain(&m_xActorOwner);
    m_pxBrain = m_pxActor;
    // Forgets the first half's request, so that the final check for an empty list speaks for the
    // guarded node alone.
    SentMoveStarts::Payloads().clear();
    Vesk_Behaviour* pxGuarded = Build(MoveParams(uPLAY_MOVE, true, uPLAY_GUARDED_TYPE));
    // Makes sure the brain built the guarded class; an ordinary node would make the checks below
    // meaningless.
    ASSERT_NE(dynamic_cast<GuardedPlayMove*>(pxGuarded), nullptr);
    EXPECT_FALSE(pxGuarded->Start());
    EXPECT_TRUE(pxGuarded->IsFinished());
    EXPECT_TRUE(pxGuarded->HasFailed());
    EXPECT_TRUE(SentMoveStarts::Payloads().empty());
}

// This one override is enough to leave Vesk_System uninitialised, since SetUp and TearDown both
// consult it.
class PlayWithoutRegistryTest : public PlayTest
{
protected:
    bool WithRegistry() const override { return false; }
};

TEST_F(PlayWithoutRegistryTest, PlayMoveWithoutARegistryReportsAndEnds)
{
    ASSERT_EQ(Vesk_System::GetMoveRegistry(), nullptr);
    Vesk_Behaviour_BTA_PlayMove* pxMove = PlayMove(uPLAY_MOVE, true);
    // The capture begins after the node is built, so the report it is checked for does not come
    // from building.
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(pxMove->Start());
    EXPECT_TRUE(pxMove->IsFinished());
    EXPECT_TRUE(xReports.Has("Vesk System MoveRegistary is NULL and we're trying to start a move"));
}

TEST_F(PlayTest, NonInterruptibleParametersKeepTheSubtreeRunning)
{
    kelto_move_test::OwnerObj xOwner(12345);
    ASSERT_TRUE(xOwner.System().StartMove(new kelto_move_test::TestMove(&xOwner.System(), uPLAY_OTHER_MOVE), nullptr));
    Vesk_BehaviourParams_BTA_PlayMove* pxParams = MoveParams(uPLAY_MOVE, true);
    // MoveParams leaves this flag as Create set it, and pxFree below shows that such a node can be
    // interrupted while it runs.
    pxParams->m_bInterruptible = false;
    Vesk_Behaviour* pxMove = Build(pxParams);
    ASSERT_TRUE(pxMove->Start());
    EXPECT_FALSE(pxMove->IsInterruptible());
    Vesk_Behaviour* pxFree = PlayMove(uPLAY_MOVE, true);
    ASSERT_TRUE(pxFree->Start());
    EXPECT_TRUE(pxFree->IsInterruptible());
}

TEST_F(PlayTest, PlayMoveBlocksSaveTheRequestAndRefuseWhatCannotBeReadInStep)
{
    Vesk_Behaviour_BTA_PlayMove* pxMove = PlayMove(uPLAY_MOVE, true);
    Kelto_Chunk_Memory_Stream xStream(256, true);
    pxMove->WriteToChunkStream(xStream);
    // A marker behind the block: a reader that takes a byte too many or too few no longer finds
    // 0x77777777 at the end.
    xStream << 0x77777777u;
    xStream.SetPosition(0);
    // The receiving node starts with hash 0 and no request, so whatever it holds afterwards came
    // from the stream.
    Vesk_Behaviour_BTA_PlayMove* pxRead = PlayMove(0, false);
    ASSERT_TRUE(pxRead->ReadFromChunkStream(xStream));
    EXPECT_EQ(pxRead->GetMoveHash(), uPLAY_MOVE);
    ASSERT_TRUE(pxRead->OwnsMoveData());
    EXPECT_EQ(std::memcmp(pxRead->GetMoveData(), pxMove->GetMoveData(), 8), 0);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0x77777777u);

    // Blocks naming a move that is gone, by version and count.
    struct Case
    {
        const char* szName;
        u32 uVersion;
        bool bParams;
        // The number of request bytes the block claims to hold. It is written from version 2 on,
        // so the first two rows do not use it.
        u32 uCount;
        // The expected return value. Without a count the reader cannot know how much to skip and
        // refuses; with a count that fits, it skips the request and succeeds.
        bool bAnswer;
        const char* szReport;
    } axCases[] = {
        {"a behaviour block of version 1 (no count)", 1, false, 0, false, "This can cause chunk errors."},
        {"parameters of version 0", 0, true, 0, false, "This can cause chunk errors."},
        {"a behaviour block of version 3", 3, false, 12, true, "SKipping forward 12 bytes"},
        {"a count past the chunk", 3, false, 4000, false, "runs past the chunk"},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Chunk_Memory_Stream xOld(256, false);
        xOld << x.uVersion;
        // Only the base class's part is written. For the behaviour this takes the qualified call,
        // since a virtual one would write pxMove's whole block with its registered hash.
        if (x.bParams)
            Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_PLAY_MOVE, VESK_BT_TYPE_BTA_PLAY_MOVE).WriteToChunkStream(xOld);
        else
            static_cast<Vesk_Behaviour_BTA_Base*>(pxMove)->Vesk_Behaviour_BTA_Base::WriteToChunkStream(xOld);
        // A hash the registry does not hold, standing for the removed move.
        xOld << 0x0BADu;
        // The flag that a request follows is missing only from version 0 of the parameters;
        // behaviour blocks have it in every row.
        if (!x.bParams || x.uVersion >= 1)
            xOld << true;
        if (x.uVersion >= 2)
            xOld << x.uCount;
        // Three zero words make the 12 request bytes that the version 3 row announces, so skipping
        // them lands on the marker 0x66666666.
        xOld << 0u << 0u << 0u << 0x66666666u;
        const u32 uEnd = xOld.GetPosition();
        // The input holds only the bytes written above, so a count of 4000 has to run past its
        // end.
        Kelto_Chunk_Memory_Stream xIn(uEnd, static_cast<const void*>(xOld.GetBuffer()));
        Kelto_TestAssertCapture xReports;
        bool bAnswer = false;
        if (x.bParams)
        {
            Vesk_BehaviourParams_BTA_PlayMove xParams(VESK_BT_TYPE_BTA_PLAY_MOVE, VESK_BT_TYPE_BTA_PLAY_MOVE);
            bAnswer = xParams.ReadFromChunkStream(xIn);
        }
        else
            bAnswer = PlayMove(0, false)->ReadFromChunkStream(xIn);
        EXPECT_EQ(bAnswer, x.bAnswer);
        EXPECT_TRUE(xReports.Has(x.szReport));
        // The position is checked only after a successful read; a refused one promises nothing
        // about where it stopped.
        if (bAnswer)
        {
            xIn >> uNext;
            EXPECT_EQ(uNext, 0x66666666u);
        }
    }
}

TEST_F(PlayTest, ParametersOfARemovedMoveSkipItsRequestAndStillReadTheInterruptibleFlag)
{
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xStream << 2u;
    Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_PLAY_MOVE, VESK_BT_TYPE_BTA_PLAY_MOVE).WriteToChunkStream(xStream);
    // In order: the unknown hash, the flag that a request follows, the count 12, three words of
    // request, the interruptible flag and the marker. The three words of 4 bytes are exactly the
    // 12 to skip, so the next value read is the false that m_bInterruptible must show.
    xStream << 0x0BADu << true << 12u << 0u << 0x1111u << 0x2222u << false << 0x3333u;
    xStream.SetPosition(0);
    Kelto_TestAssertCapture xReports;
    Vesk_BehaviourParams_BTA_PlayMove xParams(VESK_BT_TYPE_BTA_PLAY_MOVE, VESK_BT_TYPE_BTA_PLAY_MOVE);
    ASSERT_TRUE(xParams.ReadFromChunkStream(xStream));
    EXPECT_EQ(xParams.m_pxMoveData, nullptr);
    EXPECT_FALSE(xParams.m_bInterruptible);
    u32 uNext = 0;
    xStream >> uNext;
    EXPECT_EQ(uNext, 0x3333u);
}

TEST_F(PlayTest, CanPlayMoveAsksOncePerSyncedTime)
{
    kelto_move_test::OwnerObj xOwner(12345);
    // The move is never started here; the condition reaches it through the owner's system.
    CountingMove* pxCounted = new CountingMove(&xOwner.System(), uPLAY_MOVE);
    pxCounted->m_bCanStartRequest = true;
    const Vesk_MetaValue xTarget = Constant(Kelto_Any_Type(Kelto_Any_Object(12345, 0)));
    // The time is set before the node is built, because the node's first answer depends on the
    // time of its construction.
    Kelto_Timers::UpdateSyncedTime(10.0f, 0.0f, true);
    auto* pxCan = static_cast<Vesk_Behaviour_BTC_Base*>(MoveCondition<Vesk_BehaviourParams_BTC_CanPlayMove>(
        VESK_BT_TYPE_BTC_CAN_PLAY_MOVE, xTarget, uPLAY_MOVE, true));
    // Still the construction's time: false, and nothing asked.
    EXPECT_FALSE(pxCan->DoTest(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxCounted->m_iAsked, 0);
    // At the new time 10.5 the first test asks the move and the second, though for another reason,
    // reuses that answer, so the count stays at 1.
    Kelto_Timers::UpdateSyncedTime(10.5f, 0.0f, true);
    EXPECT_TRUE(pxCan->DoTest(VESK_TEST_REASON_EVALUATE));
    EXPECT_TRUE(pxCan->DoTest(VESK_TEST_REASON_START));
    EXPECT_EQ(pxCounted->m_iAsked, 1);
    // The changed answer is seen only because the time moves on to 11.0, which allows a second
    // question.
    pxCounted->m_bCanStartRequest = false;
    Kelto_Timers::UpdateSyncedTime(11.0f, 0.0f, true);
    EXPECT_FALSE(pxCan->DoTest(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxCounted->m_iAsked, 2);

    // A test value of false is always false.
    pxCounted->m_bCanStartRequest = true;
    auto* pxNever = static_cast<Vesk_Behaviour_BTC_Base*>(MoveCondition<Vesk_BehaviourParams_BTC_CanPlayMove>(
        VESK_BT_TYPE_BTC_CAN_PLAY_MOVE, xTarget, uPLAY_MOVE, false));
    // Both times lie after the node's construction at 11.0, so false here is not merely the answer
    // given before the first question.
    for (f32 fTime : {12.0f, 13.0f})
    {
        Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true);
        EXPECT_FALSE(pxNever->DoTest(VESK_TEST_REASON_EVALUATE));
    }
}

TEST_F(PlayTest, PlayingMoveComparesTheCurrentMove)
{
    kelto_move_test::OwnerObj xOwner(12345);
    ASSERT_TRUE(xOwner.System().StartMove(new kelto_move_test::TestMove(&xOwner.System(), uPLAY_OTHER_MOVE), nullptr));
    const Vesk_MetaValue xOwnerTarget = Constant(Kelto_Any_Type(Kelto_Any_Object(12345, 0)));
    const Vesk_MetaValue xNobody = Constant(Kelto_Any_Type(Kelto_Any_Object(4444, 0)));
    // Nothing in this test sets this variable, so the target does not resolve.
    const Vesk_MetaValue xUnset = Variable(0x62);
    // With a target, the result is whether "the named move is playing" equals the test value:
    // naming uPLAY_MOVE while the other one plays gives false against false, so true. The last two
    // rows have no target and also use a test value of false. Plain comparison would make them
    // true, so their false shows that a missing target is decided first.
    struct Case
    {
        const char* szName;
        const Vesk_MetaValue* pxTarget;
        u32 uMove;
        bool bTestValue;
        bool bResult;
    } axCases[] = {
        {"playing it, test value true", &xOwnerTarget, uPLAY_OTHER_MOVE, true, true},
        {"playing another, test value true", &xOwnerTarget, uPLAY_MOVE, true, false},
        {"playing another, test value false", &xOwnerTarget, uPLAY_MOVE, false, true},
        {"playing it, test value false", &xOwnerTarget, uPLAY_OTHER_MOVE, false, false},
        {"no such entity, test value false", &xNobody, uPLAY_MOVE, false, false},
        {"an unresolved target, test value false", &xUnset, uPLAY_MOVE, false, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        auto* pxPlaying = static_cast<Vesk_Behaviour_BTC_Base*>(MoveCondition<Vesk_BehaviourParams_BTC_PlayingMove>(
            VESK_BT_TYPE_BTC_PLAYING_MOVE, *x.pxTarget, x.uMove, x.bTestValue));
        EXPECT_EQ(pxPlaying->DoTest(VESK_TEST_REASON_EVALUATE), x.bResult);
    }
}

TEST_F(PlayTest, PlayAnimWaitsOnlyWhenAskedAndStoppingStopsTheSequence)
{
    for (bool bWait : {false, true})
    {
        SCOPED_TRACE(bWait ? "waiting" : "not waiting");
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_PlayAnim*>(Node(VESK_BT_TYPE_BTA_PLAY_ANIM));
        // The only ID that PlaySequences says exists.
        pxParams->m_uAnimID = 42;
        pxParams->m_bWaitForFinish = bWait;
        Vesk_Behaviour* pxAnim = Build(pxParams);
        ASSERT_TRUE(pxAnim->Start());
        EXPECT_EQ(m_pxActor->GetAnimSequence().m_uAnimTemplateSequenceID, 42u);
        EXPECT_EQ(pxAnim->IsFinished(), !bWait);
        EXPECT_FALSE(pxAnim->HasFailed());
        if (bWait)
        {
            // Game time ends the wait, not the time passed to the update: 0.5 is short of the
            // sequence's one second and 0.5 + 0.6 = 1.1 is past it, while the two updates add up
            // to only 0.2.
            AdvanceGameTime(0.5);
            pxAnim->DoPerFrameUpdate(0.1f);
            EXPECT_FALSE(pxAnim->IsFinished());
            AdvanceGameTime(0.6);
            pxAnim->DoPerFrameUpdate(0.1f);
            EXPECT_TRUE(pxAnim->IsFinished());
            EXPECT_FALSE(pxAnim->HasFailed());
        }
        // Stopping after the end still stops the sequence.
        pxAnim->Stop();
        EXPECT_EQ(m_pxActor->GetAnimSequence().m_uAnimTemplateSequenceID, u32{Vesk_GS2_AnimSequenceData::uNO_SEQUENCE});
    }
}

TEST_F(PlayTest, StoredPlayAnimParametersAlwaysWait)
{
    for (u32 uVersion : {1u, 2u})
    {
        SCOPED_TRACE(uVersion);
        Kelto_Chunk_Memory_Stream xStream(128, true);
        xStream << uVersion;
        Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_PLAY_ANIM, VESK_BT_TYPE_BTA_PLAY_ANIM).WriteToChunkStream(xStream);
        // The stored wait flag is false. It is still read, or the marker 0x4242 would not follow,
        // but the parameters wait regardless, in version 1 as in version 2.
        xStream << 42u << false << 0x4242u;
        xStream.SetPosition(0);
        Vesk_BehaviourParams_BTA_PlayAnim xParams(VESK_BT_TYPE_BTA_PLAY_ANIM, VESK_BT_TYPE_BTA_PLAY_ANIM);
        ASSERT_TRUE(xParams.ReadFromChunkStream(xStream));
        EXPECT_EQ(xParams.m_uAnimID, 42u);
        EXPECT_TRUE(xParams.m_bWaitForFinish);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0x4242u);
    }
}

TEST_F(PlayTest, DialogueAndSoundEventsReachTheOwnerAndWaitWhileTheyPlay)
{
    struct Case
    {
        const char* szName;
        bool bSound;
        u32 uHash;
        bool bWait;
        bool bFinishedAtStart;
    } axCases[] = {
        {"a line, not waiting", false, 0x1234, false, true},
        {"a line, waiting", false, 0x1234, true, false},
        {"no line (hash 0), waiting", false, 0, true, false},
        {"a sound, not waiting", true, 0x5678, false, true},
        {"a sound, waiting", true, 0x5678, true, false},
        {"no sound (hash 0), waiting", true, 0, true, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xActorOwner.m_auDialogue.clear();
        m_xActorOwner.m_auSounds.clear();
        // Makes the owner appear to be playing the event on the matching channel only. The other
        // channel is 0, so a waiting node that asked about the wrong one would end at its first
        // update.
        m_xActorOwner.m_uPlayingDialogue = x.bSound ? 0 : x.uHash;
        m_xActorOwner.m_uPlayingSound = x.bSound ? x.uHash : 0;
        SetVariable(uPLAY_HASH, Kelto_Any_Type(Kelto_Any_HashID(x.uHash)));
        Vesk_BehaviourParams* pxParams = nullptr;
        if (x.bSound)
        {
            auto* pxSound = static_cast<Vesk_BehaviourParams_BTA_PlaySoundEvent*>(Node(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT));
            pxSound->m_xSoundEvent = Variable(uPLAY_HASH);
            pxSound->m_bWaitForFinish = x.bWait;
            pxParams = pxSound;
        }
        else
        {
            auto* pxLine = static_cast<Vesk_BehaviourParams_BTA_PlayDialogue*>(Node(VESK_BT_TYPE_BTA_PLAY_DIALOGUE));
            pxLine->m_xDialogue = Variable(uPLAY_HASH);
            // This flag is a number where the sound event's is a bool, so it is set to exactly 1
            // or 0.
            pxLine->m_bWaitForFinish = x.bWait ? 1 : 0;
            pxParams = pxLine;
        }
        Vesk_Behaviour* pxNode = Build(pxParams);
        ASSERT_TRUE(pxNode->Start());
        EXPECT_EQ(pxNode->IsFinished(), x.bFinishedAtStart);
        // The owner is asked exactly once, and hash 0 is passed on like any other.
        EXPECT_EQ(x.bSound ? m_xActorOwner.m_auSounds : m_xActorOwner.m_auDialogue, std::vector<u32>{x.uHash});
        pxNode->DoPerFrameUpdate(0.1f);
        // Hash 0 never plays: the first update ends it.
        EXPECT_EQ(pxNode->IsFinished(), x.bFinishedAtStart || x.uHash == 0);
        // The owner falls silent, so the next update has to end a node that was waiting. Nodes
        // already finished are updated again too and must stay finished without failing.
        m_xActorOwner.m_uPlayingDialogue = m_xActorOwner.m_uPlayingSound = 0;
        pxNode->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(pxNode->IsFinished());
        EXPECT_FALSE(pxNode->HasFailed());
    }
}

TEST_F(PlayTest, AnUnresolvedEventFailsTheDialogueButOnlyRefusesTheSound)
{
    ClearVariable(uPLAY_HASH);
    auto* pxLine = static_cast<Vesk_BehaviourParams_BTA_PlayDialogue*>(Node(VESK_BT_TYPE_BTA_PLAY_DIALOGUE));
    pxLine->m_xDialogue = Variable(uPLAY_HASH);
    Vesk_Behaviour* pxDialogue = Build(pxLine);
    EXPECT_FALSE(pxDialogue->Start());
    EXPECT_TRUE(pxDialogue->IsFinished());
    EXPECT_TRUE(pxDialogue->HasFailed());
    auto* pxSoundParams = static_cast<Vesk_BehaviourParams_BTA_PlaySoundEvent*>(Node(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT));
    pxSoundParams->m_xSoundEvent = Variable(uPLAY_HASH);
    Vesk_Behaviour* pxSound = Build(pxSoundParams);
    // Unlike the dialogue node, this one ends up neither finished nor failed, so the return value
    // of Start is the only sign that nothing was played.
    EXPECT_FALSE(pxSound->Start());
    EXPECT_FALSE(pxSound->IsFinished());
    EXPECT_FALSE(pxSound->HasFailed());
    EXPECT_TRUE(m_xActorOwner.m_auDialogue.empty());
    EXPECT_TRUE(m_xActorOwner.m_auSounds.empty());
}

TEST_F(PlayTest, TheSoundEventLabelNamesTheEvent)
{
    const u32 uBank = 0x51A7B0BDu;
    // The bank is created before the event is added, and destroying it at the end takes the event
    // away again, as the last check confirms. No event is left for other tests.
    Kelto_Resource_System::CreateResourceBank(uBank, "TestLevel51", 0);
    bool bExisted = false;
    Kelto_SoundEvent_Storage::AddEvent("Alarm", &bExisted, 0x51A7B0BEu);
    // The rows cover a hash with an event, its neighbour without one, and 0, which is labelled as
    // unset rather than as not found.
    const struct
    {
        u32 uHash;
        const char* szLine;
    } axCases[] = {{0x51A7B0BEu, "A: Play Sound Event - Alarm"},
                   {0x51A7B0BFu, "A: Play Sound Event - NOT FOUND"},
                   {0u, "A: Play Sound Event - *unset*"}};
    for (const auto& c : axCases)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_PlaySoundEvent*>(Node(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT));
        pxParams->m_xSoundEvent = Constant(Kelto_Any_Type(Kelto_Any_HashID(c.uHash)));
        Kelto_String sLine;
        // The label needs only a built node; it is never started.
        ASSERT_TRUE(static_cast<Vesk_Behaviour_BT_Base*>(Build(pxParams))->GetDebugText(sLine));
        EXPECT_STREQ(sLine.GetString(), c.szLine);
    }
    Kelto_Resource_System::DestroyResourceBank(uBank);
    EXPECT_EQ(Kelto_SoundEvent_System::FindEvent(0x51A7B0BEu), nullptr);
}

TEST_F(PlayTest, AStoredDialogueFlagWordOfTwoDoesNotWait)
{
    Kelto_Chunk_Memory_Stream xStream(256, true);
    xStream << 0u;
    Vesk_BehaviourParams_BTA_Base(VESK_BT_TYPE_BTA_PLAY_DIALOGUE, VESK_BT_TYPE_BTA_PLAY_DIALOGUE).WriteToChunkStream(xStream);
    Constant(Kelto_Any_Type(Kelto_Any_HashID(0x99))).WriteToChunkStream(xStream);
    // A stored 2 is read as 0 instead of counting as true like any nonzero number.
    xStream << 2u;
    xStream.SetPosition(0);
    auto* pxParams = static_cast<Vesk_BehaviourParams_BTA_PlayDialogue*>(Node(VESK_BT_TYPE_BTA_PLAY_DIALOGUE));
    ASSERT_TRUE(pxParams->ReadFromChunkStream(xStream));
    EXPECT_EQ(pxParams->m_bWaitForFinish, 0u);
    // The owner is playing this very line, so a node that waited would still be running after
    // Start.
    m_xActorOwner.m_uPlayingDialogue = 0x99;
    Vesk_Behaviour* pxDialogue = Build(pxParams);
    ASSERT_TRUE(pxDialogue->Start());
    EXPECT_TRUE(pxDialogue->IsFinished());
    Kelto_String sLine;
    ASSERT_TRUE(static_cast<Vesk_Behaviour_BT_Base*>(pxDialogue)->GetDebugText(sLine));
    // No event was created for hash 0x99, so the label has no name to show although the line was
    // started.
    EXPECT_STREQ(sLine.GetString(), "A: Play Dialogue - NOT FOUND");

    // A known event is named.
    bool bExisted = false;
    Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::CreateEvent("Greeting", &bExisted);
    auto* pxKnown = static_cast<Vesk_BehaviourParams_BTA_PlayDialogue*>(Node(VESK_BT_TYPE_BTA_PLAY_DIALOGUE));
    pxKnown->m_xDialogue = Constant(Kelto_Any_Type(Kelto_Any_HashID(pxEvent->m_uNameHash)));
    ASSERT_TRUE(static_cast<Vesk_Behaviour_BT_Base*>(Build(pxKnown))->GetDebugText(sLine));
    EXPECT_STREQ(sLine.GetString(), "A: Play Dialogue - Greeting");
    // Events live in shared dialogue data, so they are cleared before the next test runs.
    Kelto_Dialogue_Data::ClearAll();
}
} // namespace

namespace
{
TEST_F(PlayTest, NewerBlocksAreRefusedWithTheirClassesReports)
{
    struct Case
    {
        u32 uType;
        bool bParams;
        const char* szReport;
    } axCases[] = {
        {VESK_BT_TYPE_BTA_PLAY_DIALOGUE, true, "ReadFromChunkStream - unhandled chunk version (9)"},
        {VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT, true, "Vesk_BehaviourParams_BTA_PlaySoundEvent::ReadFromChunkStream - unhandled chunk version (9)"},
        {VESK_BT_TYPE_BTA_PLAY_ANIM, true, "Vesk_BehaviourParams_BTA_PlayAnim::ReadFromChunkStream - unhandled chunk version (9)"},
        {VESK_BT_TYPE_BTA_PLAY_DIALOGUE, false, "Vesk_Behaviour_BTA_PlayDialogue::ReadFromChunkStream - unhandled chunk version (9)"},
        {VESK_BT_TYPE_BTA_PLAY_ANIM, false, "Vesk_Behaviour_BTA_PlayAnim::ReadFromChunkStream - unhandled chunk version (9)"},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szReport);
        Kelto_Chunk_Memory_Stream xStream(64, true);
        // Three more words follow the version, so a reader that went on would find data and move
        // the position past the 4 bytes checked below.
        xStream << 9u << 0u << 0u << 0u;
        xStream.SetPosition(0);
        Kelto_TestAssertCapture xReports;
        Vesk_BehaviourParams* pxParams = Node(x.uType);
        const bool bRead = x.bParams ? pxParams->ReadFromChunkStream(xStream) : Build(pxParams)->ReadFromChunkStream(xStream);
        EXPECT_FALSE(bRead);
        EXPECT_TRUE(xReports.Has(x.szReport));
        // Nothing after the version was read.
        EXPECT_EQ(xStream.GetPosition(), 4u);
        // Parameters that were only read belong to nobody else and are deleted here; those handed
        // to Build are not.
        if (x.bParams)
            delete pxParams;
    }
}
} // namespace
