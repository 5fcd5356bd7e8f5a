/*
 * Checks how a movement system starts, updates, hands over and ends the moves of its owner, and
 * how it reacts to start and abort messages. A typical test builds an OwnerObj and its TestMoves,
 * calls Step(), starts a move with StartMove() or Request(), runs Update(), then looks at the
 * current move, the text log and the messages taken by TakeSentMoves(). Deferral is static state
 * shared by the systems: while it is on, Update() just enrols a system and DeferredUpdate() runs
 * the enrolled ones. The last tests cover the stored form of a start request and the server's
 * handling of notifications.
 */
#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"

#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

using namespace kelto_move_test;

namespace
{
// The velocity test expects this number in hex inside a report, 23101 being 0x00005A3D, so a new
// value here needs a new string there.
const u32 MOVEMENT_SYSTEM_GUID = 23101;

class MovementSystemTest : public MoveFixture
{
};

// The higher GUID enrols first, yet the log has to open with move 1 of the lower GUID, so the
// order comes from the GUID and not from the order of enrolment.
TEST_F(MovementSystemTest, DeferredUpdatesEnrolOnceAndRunInOwnerGuidOrder)
{
    // The moves write to the log through a pointer. It is declared before the owners because
    // locals are destroyed in reverse order, so it outlives them.
    std::vector<std::string> asLog;
    OwnerObj xHigh(MOVEMENT_SYSTEM_GUID + 1);
    OwnerObj xLow(MOVEMENT_SYSTEM_GUID);
    TestMove* pxHigh = new TestMove(&xHigh.System(), 2, &asLog);
    TestMove* pxLow = new TestMove(&xLow.System(), 1, &asLog);
    pxHigh->SetLooping(true);
    pxLow->SetLooping(true);
    Step();
    ASSERT_TRUE(xHigh.System().StartMove(pxHigh, nullptr));
    ASSERT_TRUE(xLow.System().StartMove(pxLow, nullptr));
    asLog.clear();

    Kelto_Movement_System::SetDeferUpdates(true);
    // Three calls for two systems: the count of 2 below shows that a repeated Update() adds no
    // second entry.
    xHigh.System().Update();
    xHigh.System().Update();
    xLow.System().Update();
    EXPECT_TRUE(asLog.empty());
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), 2u);

    Kelto_Movement_System::DeferredUpdate();
    // A looping move without tracks counts as finished every frame and stays current.
    EXPECT_EQ(asLog, (std::vector<std::string>{"1 update", "1 finish", "2 update", "2 finish"}));
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), 0u);
}

// A crowd larger than the list's own room, enrolled out of GUID order and twice over, runs once
// per GUID in ascending order; a system destroyed before the pass leaves the list at once.
// Enrolment takes from the allocator only when the list's own room overflows.
TEST_F(MovementSystemTest, DeferredCrowdRunsOnceEachInOwnerGuidOrder)
{
    // 300 systems overflow the list's own room while the 200 enrolled at the end of the test fit
    // it, so that room lies between the two. A change to its size may call for new numbers here.
    const u32 uCROWD = 300;
    std::vector<std::string> asLog;
    asLog.reserve(2 * uCROWD); // its short lines take nothing more from the allocator
    std::vector<std::unique_ptr<OwnerObj>> apxOwners;
    std::vector<TestMove*> apxMoves;
    // Every seventh GUID in turn: neither ascending nor descending.
    for (u32 u = 0; u < uCROWD; ++u)
    {
        // 7 and 300 share no factor, so every offset from 0 to 299 comes up once: 0, 7, 14 and so
        // on to 294, then 301 - 300 = 1 for u = 43. A crowd size divisible by 7 would repeat
        // GUIDs.
        const u32 uOffset = (u * 7u) % uCROWD;
        apxOwners.push_back(std::make_unique<OwnerObj>(MOVEMENT_SYSTEM_GUID + uOffset));
        apxMoves.push_back(new TestMove(&apxOwners.back()->System(), uOffset, &asLog));
        apxMoves.back()->SetLooping(true);
    }
    Step();
    for (u32 u = 0; u < uCROWD; ++u)
        ASSERT_TRUE(apxOwners[u]->System().StartMove(apxMoves[u], nullptr));
    asLog.clear();

    Kelto_Movement_System::SetDeferUpdates(true);
    // Read after the whole set-up, so that the difference below covers the enrolment alone.
    const u64 uAllocationsBefore = Kelto_MemoryManagement_GetNumAllocations();
    // 600 calls for 300 systems: the second round may add neither an entry nor another buffer.
    for (u32 uRound = 0; uRound < 2; ++uRound)
        for (const std::unique_ptr<OwnerObj>& pxOwner : apxOwners)
            pxOwner->System().Update();
    EXPECT_TRUE(asLog.empty());
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), uCROWD);
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations() - uAllocationsBefore, 1u) << "one buffer for the overflow";
    // GUID offsets 0 and 7 go before the pass.
    apxOwners[0]->SetMovementSystem(nullptr);
    // Index 1 holds offset 1 * 7 = 7, which is why the expected log leaves out 0 and 7 and not 0
    // and 1.
    apxOwners[1]->SetMovementSystem(nullptr);
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), uCROWD - 2);

    Kelto_Movement_System::DeferredUpdate();
    std::vector<std::string> asExpected;
    // Ascending offsets are ascending GUIDs, so the expected log does not follow the order of
    // apxOwners.
    for (u32 uOffset = 0; uOffset < uCROWD; ++uOffset)
    {
        if (uOffset == 0 || uOffset == 7)
            continue;
        asExpected.push_back(std::to_string(uOffset) + " update");
        asExpected.push_back(std::to_string(uOffset) + " finish");
    }
    EXPECT_EQ(asLog, asExpected);
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), 0u);

    // The next frame's smaller crowd fits the list's own room.
    const u64 uAllocationsNextFrame = Kelto_MemoryManagement_GetNumAllocations();
    // Indexes 2 to 201 are 200 owners that still have their system; 0 and 1 lost theirs above.
    for (u32 u = 2; u < 202; ++u)
        apxOwners[u]->System().Update();
    EXPECT_EQ(Kelto_MemoryManagement_GetNumAllocations(), uAllocationsNextFrame);
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), 200u);
    Kelto_Movement_System::DeferredUpdate();
}

// The lower GUID runs first, so its move removes the other system while that one is still waiting
// in the same pass. The pass has to notice this: no line of move 2 may reach the log.
TEST_F(MovementSystemTest, SystemDestroyedDuringTheDeferredPassIsNotUpdated)
{
    std::vector<std::string> asLog;
    OwnerObj* pxLow = new OwnerObj(MOVEMENT_SYSTEM_GUID);
    OwnerObj xHigh(MOVEMENT_SYSTEM_GUID + 1);
    TestMove* pxVictim = new TestMove(&xHigh.System(), 2, &asLog);
    pxVictim->SetLooping(true);
    TestMove* pxKiller = new TestMove(&pxLow->System(), 1, &asLog);
    pxKiller->SetLooping(true);
    static OwnerObj* s_pxToDelete = nullptr;
    // The callback captures nothing, so it finds its target through a static. The assignment is
    // separate from the declaration because a static initialiser runs only once, while a repeated
    // run of the test has a new xHigh.
    s_pxToDelete = &xHigh;
    pxKiller->m_pfnOnUpdate = [](TestMove&) { s_pxToDelete->SetMovementSystem(nullptr); };
    Step();
    ASSERT_TRUE(xHigh.System().StartMove(pxVictim, nullptr));
    ASSERT_TRUE(pxLow->System().StartMove(pxKiller, nullptr));
    asLog.clear();
    Kelto_Movement_System::SetDeferUpdates(true);
    xHigh.System().Update();
    pxLow->System().Update();
    Kelto_Movement_System::DeferredUpdate();
    EXPECT_EQ(asLog, (std::vector<std::string>{"1 update", "1 finish"}));
    EXPECT_EQ(Kelto_Movement_System::GetNumDeferredSystems(), 0u);
    delete pxLow;
}

// One and the same message has two outcomes, depending on m_bLocal. Both return true, since an
// ignored notification still counts as consumed.
TEST_F(MovementSystemTest, NotificationsAreBelievedByWhoSentThem)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    TestMove* pxMove = new TestMove(&xOwner.System(), 5);
    Step();

    // The originator ignores its own report.
    xOwner.System().m_bLocal = true;
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 5, Kelto_Message_MoveStart::usFLAG_NOTIFICATION, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);

    // Another client starts the move by hash and does not announce it again.
    xOwner.System().m_bLocal = false;
    // Empties the list of sent moves, so that the check after the start sees what that start sent
    // and nothing older.
    TakeSentMoves();
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 5, Kelto_Message_MoveStart::usFLAG_NOTIFICATION, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
    EXPECT_TRUE(TakeSentMoves().empty());

    // An abort request takes it away silently, whatever hash it names.
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_ABORT, 0x1234, 0, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    EXPECT_TRUE(TakeSentMoves().empty());
}

// Move 1 cannot be interrupted, so a plain request for move 2 is consumed without effect and the
// forced one replaces it.
TEST_F(MovementSystemTest, StartRequestsRespectTheCurrentMoveUnlessForced)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    xOwner.System().m_bLocal = true;
    TestMove* pxOld = new TestMove(&xOwner.System(), 1);
    pxOld->SetLooping(true);
    pxOld->m_bInterruptible = false;
    TestMove* pxNew = new TestMove(&xOwner.System(), 2);
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxOld, nullptr));
    TakeSentMoves();

    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 2, 0, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxOld);

    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 2, Kelto_Message_MoveStart::usFLAG_FORCE, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxNew);
    // The forced start silences the abort through this flag. If it stayed set, later aborts of the
    // move would be silent as well.
    EXPECT_FALSE(pxOld->HasFlags(KELTO_MOVEFLAG_NO_ABORT_MESSAGE)) << "the flag gets its value back";
    EXPECT_TRUE(TakeSentMoves().empty()) << "no abort notification, and a requested start is not announced";

    // An unknown hash is left to the owner's other handlers.
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 0xDEAD, 0, MOVEMENT_SYSTEM_GUID));
    EXPECT_TRUE(xAsserts.Has("Could not start move from message: failed to find move 0x0000DEAD."));
    // Hash 2 belongs to a known move, so the false here is due to the message ID alone.
    EXPECT_FALSE(Request(xOwner.System(), KELTO_MSG_DESTRUCT, 2, 0, MOVEMENT_SYSTEM_GUID));
}

TEST_F(MovementSystemTest, ShortRequestPayloadsAreReportedAndChangeNothing)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    TestMove* pxMove = new TestMove(&xOwner.System(), 0x00000002);
    pxMove->SetLooping(true);
    Step();
    Kelto_TestAssertCapture xAsserts;
    // All three sizes are below the 8 bytes a request needs, 7 being the closest miss. The
    // requests return true, so a short message is consumed and not passed on to other handlers.
    for (u32 uSize : {0u, 4u, 7u})
    {
        EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 2, 0, MOVEMENT_SYSTEM_GUID, uSize));
        EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    }
    // With a move running, an abort that was carried out by mistake would show; with none, there
    // would be nothing to tell it by.
    ASSERT_TRUE(xOwner.System().StartMove(pxMove, nullptr));
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_ABORT, 2, 0, MOVEMENT_SYSTEM_GUID, 3));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
    EXPECT_TRUE(xAsserts.Has("Move start payload of 4 bytes (needs 8)"));
    EXPECT_TRUE(xAsserts.Has("Move abort payload of 3 bytes (needs 8)"));
}

TEST_F(MovementSystemTest, DisabledOwnerAbortsTheMoveAndReportsTheChain)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    xOwner.System().m_bLocal = true;
    xOwner.System().SetSendMoveChainComplete(true);
    TestMove* pxFirst = new TestMove(&xOwner.System(), 0xA);
    TestMove* pxSecond = new TestMove(&xOwner.System(), 0xB);
    // B loops, so having no tracks does not end it and it is still current when the owner is
    // disabled.
    pxSecond->SetLooping(true);
    pxSecond->m_bCanStart = true;
    pxFirst->AddNextMove(pxSecond);
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxFirst, nullptr));
    // A has no tracks and does not loop, so it finishes in this Update() and hands over to B,
    // which m_bCanStart lets in.
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxSecond);
    // Takes away what the starts have sent, which keeps the count of 2 below exact.
    TakeSentMoves();

    xOwner.m_bEnabled = false;
    Step();
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    const std::vector<SentMove> axSent = TakeSentMoves();
    // The abort of the running move comes first and the chain report second, with the chain's
    // first move in uHash and its last in uSecond. ASSERT ends the test before a shorter vector is
    // indexed.
    ASSERT_EQ(axSent.size(), 2u);
    EXPECT_EQ(axSent[0].usID, KELTO_MSG_MOVE_ABORT);
    EXPECT_EQ(axSent[0].uHash, 0xBu);
    EXPECT_EQ(axSent[1].usID, KELTO_MSG_MOVECHAINCOMPLETE);
    EXPECT_EQ(axSent[1].uHash, 0xAu);
    EXPECT_EQ(axSent[1].uSecond, 0xBu);

    // A start request is ignored while the owner does not let the system run.
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 0xA, 0, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
}

TEST_F(MovementSystemTest, ChainEndingByItselfReportsFirstAndLastMove)
{
    // Declared before the owner because B holds its address: the owner and its moves go first, the
    // animation data after them.
    Kelto_MoveData_Animation xAnimation(0xA11A, 0, 0, 0);
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    // The key is the hash given to xAnimation. With a length to play, B is still current after the
    // Update() in which A ends.
    xOwner.Animation().m_axAnims[0xA11A].fLength = 1.0f;
    xOwner.System().SetSendMoveChainComplete(true);
    TestMove* pxFirst = new TestMove(&xOwner.System(), 0xA);
    TestMove* pxSecond = new TestMove(&xOwner.System(), 0xB);
    pxSecond->m_bCanStart = true;
    pxSecond->m_pxAnimation = &xAnimation;
    pxFirst->AddNextMove(pxSecond);
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxFirst, nullptr));
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxSecond) << "A handed over to B, which plays its animation";
    TakeSentMoves();
    xOwner.Animation().FinishAll();
    Step();
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    const std::vector<SentMove> axSent = TakeSentMoves();
    // The test fixes just the last message and leaves open what was sent before it. back() needs a
    // vector that is not empty.
    ASSERT_FALSE(axSent.empty());
    EXPECT_EQ(axSent.back().usID, KELTO_MSG_MOVECHAINCOMPLETE);
    EXPECT_EQ(axSent.back().uHash, 0xAu);
    EXPECT_EQ(axSent.back().uSecond, 0xBu);
}

// The moves form a ring in which each may start and none has tracks, so each finishes at once and
// Update() has to cut the run short. Three moves allow three passes: A to B, B to C, C to A. With
// the first start of A by StartMove() that makes 1 + 3 = 4 starts.
TEST_F(MovementSystemTest, MovesThatHandOverForEverStopAfterAPassPerMove)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    TestMove* pxA = new TestMove(&xOwner.System(), 1);
    TestMove* pxB = new TestMove(&xOwner.System(), 2);
    TestMove* pxC = new TestMove(&xOwner.System(), 3);
    pxA->m_bCanStart = pxB->m_bCanStart = pxC->m_bCanStart = true;
    pxA->AddNextMove(pxB);
    pxB->AddNextMove(pxC);
    pxC->AddNextMove(pxA);
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxA, nullptr));
    Kelto_TestAssertCapture xAsserts;
    xOwner.System().Update();
    EXPECT_EQ(xAsserts.Count("kept handing over for 3 passes"), 1u);
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxA) << "A, B and C each ran once; A goes on next frame";
    EXPECT_EQ(pxA->m_uStarts + pxB->m_uStarts + pxC->m_uStarts, 4u);
    // Leaving the loop because of the pass limit has to clear the flag just as a normal end does.
    EXPECT_FALSE(xOwner.System().GetFlags() & Kelto_Movement_System::FLAG_IN_UPDATE_LOOP);
}

// One message can be held. The callback asks for 0x7 and then for 2, so the second replaces the
// first, which is reported, and move 2 is the one that starts. The log shows the order inside a
// single Update(): move 1 completes its pass, is aborted, and move 2 starts and runs in the same
// call.
TEST_F(MovementSystemTest, RequestDuringTheUpdateLoopIsHeldUntilTheMoveHasRun)
{
    std::vector<std::string> asLog;
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    TestMove* pxRunning = new TestMove(&xOwner.System(), 1, &asLog);
    pxRunning->SetLooping(true);
    TestMove* pxRequested = new TestMove(&xOwner.System(), 2, &asLog);
    pxRequested->SetLooping(true);
    pxRunning->m_pfnOnUpdate = [](TestMove& rxMove) {
        // With no captures to use, the callback reaches the system through the move it is given.
        Kelto_Movement_System& rxSystem = *rxMove.GetMovementSystem();
        Request(rxSystem, KELTO_MSG_MOVE_START, 0x7, 0, rxSystem.GetOwnerGuid());
        Request(rxSystem, KELTO_MSG_MOVE_START, 2, 0, rxSystem.GetOwnerGuid());
    };
    Step();
    ASSERT_TRUE(xOwner.System().StartMove(pxRunning, nullptr));
    asLog.clear();
    Kelto_TestAssertCapture xAsserts;
    xOwner.System().Update();
    EXPECT_TRUE(xAsserts.Has("Already have a move message pending. Currently pending message will be lost."));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxRequested);
    EXPECT_EQ(asLog, (std::vector<std::string>{"1 update", "1 finish", "1 abort", "2 start-request", "2 update",
                                               "2 finish"}));
    EXPECT_EQ(xOwner.System().GetPendingMoveMessage(), nullptr);
}

TEST_F(MovementSystemTest, SuspiciousVelocityIsReportedAndKept)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    Kelto_TestAssertCapture xAsserts;
    // The check goes by length: (200, 149) comes to about 249.4 and passes, (200, 150) comes to
    // exactly 250 and is reported. The reported velocity is still stored.
    xOwner.System().SetVelocity(Kelto_AVector3(200.0f, 149.0f, 0.0f));
    EXPECT_FALSE(xAsserts.Has("Suspicious velocity"));
    xOwner.System().SetVelocity(Kelto_AVector3(200.0f, 150.0f, 0.0f));
    EXPECT_TRUE(xAsserts.Has("Suspicious velocity set for move '<no current move>' (entity GUID 0x00005A3D)"));
    EXPECT_EQ(xOwner.System().GetVelocity().y, 150.0f);
}

// Two machines' systems for one object: A controls it, B follows.
TEST_F(MovementSystemTest, StartedMoveReachesTheOtherMachineOnce)
{
    OwnerObj xOwnerA(MOVEMENT_SYSTEM_GUID);
    xOwnerA.System().m_bLocal = true;
    TestMove* pxMoveA = new TestMove(&xOwnerA.System(), 9);
    pxMoveA->SetLooping(true);
    // A pointer lets B be built inside the scope of the capture, which takes the report about the
    // doubled GUID, and live on after it.
    std::unique_ptr<OwnerObj> pxOwnerB;
    {
        // Both objects carry one MOVEMENT_SYSTEM_GUID; only the first is in the registry.
        Kelto_TestAssertCapture xAsserts;
        pxOwnerB.reset(new OwnerObj(MOVEMENT_SYSTEM_GUID));
    }
    TestMove* pxMoveB = new TestMove(&pxOwnerB->System(), 9);
    pxMoveB->SetLooping(true);
    Step();
    TakeSentMoves();

    ASSERT_TRUE(xOwnerA.System().StartMove(pxMoveA, nullptr));
    // The announcement waits in a message buffer until it is flushed and then reaches the platform
    // in packed form, so OpenPacked() has to take it apart.
    Kelto_Network::FlushMessageBuffers();
    std::vector<kelto_network_test::SentMessage> axSent = kelto_network_test::OpenPacked(m_xPlatform.m_axSent);
    m_xPlatform.m_axSent.clear();
    ASSERT_EQ(axSent.size(), 1u);
    const kelto_network_test::SentMessage xAnnounced = axSent[0];
    EXPECT_EQ(xAnnounced.usID, KELTO_MSG_MOVE_START);
    EXPECT_EQ(xAnnounced.uFrom, MOVEMENT_SYSTEM_GUID);
    EXPECT_EQ(xAnnounced.uTo, MOVEMENT_SYSTEM_GUID);
    EXPECT_TRUE(xAnnounced.bGuaranteed);

    // Rebuilds the message from the captured ID, bytes and GUIDs, as a receiving machine would get
    // it. HandleMessage() leaves ownership with the caller, so the message is freed here whether
    // it was consumed or not.
    auto Deliver = [&](Kelto_Movement_System& rxSystem) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xAnnounced.usID, (u32)xAnnounced.aucData.size(), 0);
        std::memcpy(pxMessage->GetData(), xAnnounced.aucData.data(), xAnnounced.aucData.size());
        pxMessage->SetFromGuid(xAnnounced.uFrom);
        pxMessage->SetToGuid(xAnnounced.uTo);
        const bool bConsumed = rxSystem.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bConsumed;
    };
    EXPECT_TRUE(Deliver(pxOwnerB->System()));
    EXPECT_EQ(pxOwnerB->System().GetCurrentMove(), pxMoveB);
    EXPECT_TRUE(TakeSentMoves().empty()) << "B does not announce it again";

    // The one start counted is that of StartMove(); if A acted on the message, m_uStarts would be
    // 2.
    EXPECT_TRUE(Deliver(xOwnerA.System()));
    EXPECT_EQ(pxMoveA->m_uStarts, 1u) << "A ignores its own report";
    EXPECT_TRUE(TakeSentMoves().empty());
}

TEST(MoveRequestStoredForm, TwelveBytesReadBackAndALaterVersionIsReported)
{
    Kelto_Message_MoveStart xRequest;
    xRequest.SetMoveHash(0x11223344);
    xRequest.SetFlag1(true);
    xRequest.m_usExtra = 9;
    Kelto_Chunk_Memory_Stream xOut(16, true);
    xRequest.WriteToChunk(xOut);
    // The length has to be right before memcmp() reads 12 bytes from the buffer.
    ASSERT_EQ(xOut.GetPosition(), Kelto_Message_MoveStart::GetChunkSize());
    // Four bytes of version, the hash 0x11223344 with its lowest byte first, then two 16-bit
    // values: flag 1 stored as 2, and m_usExtra as 9.
    const u8 aucExpected[12] = {0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 2, 0, 9, 0};
    EXPECT_EQ(std::memcmp(xOut.GetBuffer(), aucExpected, 12), 0);

    for (u8 ucVersion : {u8(0), u8(1)})
    {
        // A header of 16 bytes, a body of 12 and 4 spare bytes. The second header word counts
        // header and body, 28, and leaves out the spare ones.
        std::vector<u8> aucChunk(16 + 12 + 4, 0);
        const u32 auHeader[4] = {0x5A5A5A5Au, 16 + 12, 1, 0};
        std::memcpy(aucChunk.data(), auHeader, sizeof(auHeader));
        std::memcpy(aucChunk.data() + 16, aucExpected, 12);
        // Offset 16 is the first byte after the header and the lowest byte of the version.
        aucChunk[16] = ucVersion;
        Kelto_Chunk_Memory_Stream xIn((u32)aucChunk.size(), (const void*)aucChunk.data());
        alignas(4) u32 auRead[4] = {};
        // The ID has to be read before the rest of the header, and && keeps the two calls in that
        // order.
        ASSERT_TRUE(xIn.GetNewChunkID(auRead) && xIn.GetNewChunkHeader(auRead, 16));
        Kelto_TestAssertCapture xAsserts;
        Kelto_Message_MoveStart xBack;
        xBack.ReadFromChunkVersion(xIn);
        EXPECT_EQ(xBack.GetMoveHash(), 0x11223344u);
        EXPECT_TRUE(xBack.GetFlag1());
        EXPECT_FALSE(xBack.GetFlag0());
        EXPECT_EQ(xBack.m_usExtra, 9u);
        // Comparing with ucVersion == 1 tests both ways: version 1 must be reported, although its
        // fields are still read, and version 0 must not be.
        EXPECT_EQ(xAsserts.Has("ReadFromChunkVersion() - invalid chunk version."), ucVersion == 1);
    }
}

// On the server the base hooks believe no notification; requests still work.
class MovementSystemServerTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        // Deferral is static and this fixture does not derive from MoveFixture, so it sets the
        // mode itself.
        Kelto_Movement_System::SetDeferUpdates(false);
    }
};

TEST_F(MovementSystemServerTest, ServerIgnoresNotificationsUnderTheBaseHooks)
{
    OwnerObj xOwner(MOVEMENT_SYSTEM_GUID);
    TestMove* pxMove = new TestMove(&xOwner.System(), 5);
    pxMove->SetFlags(KELTO_MOVEFLAG_NO_START_MESSAGE, true);
    Frame(0.125);
    // The notification is consumed without starting anything. The second request has the same hash
    // and sender but no flag, so the flag alone makes the difference.
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 5, Kelto_Message_MoveStart::usFLAG_NOTIFICATION, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    EXPECT_TRUE(Request(xOwner.System(), KELTO_MSG_MOVE_START, 5, 0, MOVEMENT_SYSTEM_GUID));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
}
} // namespace
