/*
 * Checks the buffer that holds outgoing messages until their delay has run out in game time, or
 * until their group is released, flushed or discarded. A server records what reaches its own GUID:
 * Arrived empties that record, while GetNumHeld and HeldSteps show what still waits. AddMessage
 * takes no group, so a message joins the one NewGroup opened last, and the order of these two
 * calls decides what a test covers. FrameAndUpdate moves the clock and lets the buffer send what
 * has come due.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/network/kelto_network_test_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/network/talmor_player_links_double.h"

namespace
{
using kelto_network_test::ServerHandlerSeen;

// A server whose own handler records every message that reaches GUID 0: a message held by
// the buffer has not reached it, a sent one has.
class MessageBufferTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true));
        Talmor_MessageBuffer::Initialise();
        // Clears what starting the server may have left in the record, so that each test begins
        // with an empty one.
        ServerHandlerSeen().clear();
    }
    // The buffer goes before the network, because the messages it holds were allocated there. The
    // player pointer is cleared because one test sets it to an object of its own.
    void TearDown() override
    {
        Talmor_MessageBuffer::Shutdown();
        Talmor_Game_Core::SetPlayer(nullptr);
        NetworkFixture::TearDown();
    }

    // A message to the server carrying its tag as its only word.
    static Kelto_Message* Tagged(u32 uTag, u16 usID = TALMOR_MSGID_PAUSED)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 4, 0);
        pxMessage->WriteU32(0, uTag);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        return pxMessage;
    }
    // The tags that reached the server since the last call, in order.
    static std::vector<u32> Arrived()
    {
        // Reading also empties the record, so each call reports what is new. A message without
        // words counts as tag 0.
        std::vector<u32> au;
        for (const kelto_network_test::SeenMessage& x : ServerHandlerSeen())
            au.push_back(x.auWords.empty() ? 0u : x.auWords[0]);
        ServerHandlerSeen().clear();
        return au;
    }
    // The steps of the held entries, in order.
    static std::vector<u32> HeldSteps()
    {
        std::vector<u32> au;
        u32 uStep = 0, uGroup = 0;
        // GetHeld returns false for an index past the last held entry, which ends the loop. The
        // group is filled in too but not used.
        for (u32 u = 0; Talmor_MessageBuffer::GetHeld(u, uStep, uGroup); ++u)
            au.push_back(uStep);
        return au;
    }
    // Frames of at most 50 ms: the timers clamp longer ones.
    void FrameAndUpdate(f64 dSeconds)
    {
        // Repeated subtraction of 0.05 may leave a tiny rest, and the threshold keeps that from
        // becoming one more frame. 0.5 gives ten frames and 0.02 a single short one.
        for (; dSeconds > 1e-6; dSeconds -= 0.05)
        {
            Frame(dSeconds < 0.05 ? dSeconds : 0.05);
            Talmor_MessageBuffer::Update();
        }
    }
};

TEST_F(MessageBufferTest, GroupsCountFromTwoAfterInitialise)
{
    EXPECT_EQ(Talmor_MessageBuffer::NewGroup(), 2u);
    EXPECT_EQ(Talmor_MessageBuffer::NewGroup(), 3u);
    // Initialising again starts the numbering over, so a group number from before must not be used
    // afterwards.
    Talmor_MessageBuffer::Initialise();
    EXPECT_EQ(Talmor_MessageBuffer::NewGroup(), 2u);
}

TEST_F(MessageBufferTest, ADelayedMessageGoesOutWhenTheTimeScaledFramesReachItsDelay)
{
    Talmor_MessageBuffer::AddMessage(Tagged(1), 0.0f, 0);
    EXPECT_EQ(Arrived(), std::vector<u32>({1})) << "no delay: sent at once";

    Talmor_MessageBuffer::AddMessage(Tagged(2), 0.5f, 0);
    // At half speed the three steps add 0.25, 0.2 and 0.05 seconds of game time, so the delay of
    // 0.5 is reached with the last one.
    Kelto_Timers::SetGameTimeScale(0.5f);
    FrameAndUpdate(0.5);
    EXPECT_TRUE(Arrived().empty()) << "half a second at half speed is a quarter of game time";
    FrameAndUpdate(0.4);
    EXPECT_TRUE(Arrived().empty());
    FrameAndUpdate(0.1);
    // The time scale is shared static state and has to be back at 1 for the tests that follow.
    Kelto_Timers::SetGameTimeScale(1.0f);
    EXPECT_EQ(Arrived(), std::vector<u32>({2}));
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 0u);
}

TEST_F(MessageBufferTest, TheThirtyThirdMessageIsSentAtOnceWithTheOverflowReport)
{
    for (u32 u = 0; u < Talmor_MessageBuffer::CAPACITY; ++u)
        Talmor_MessageBuffer::AddMessage(Tagged(u), 1.0f, 0);
    EXPECT_TRUE(Arrived().empty());
    Kelto_TestAssertCapture xReports;
    Talmor_MessageBuffer::AddMessage(Tagged(99), 1.0f, 0);
    EXPECT_TRUE(xReports.Has("Talmor_MessageBuffer overflowed, message not delayed"));
    EXPECT_EQ(Arrived(), std::vector<u32>({99}));
    // The message that found no room went out itself; none of the held ones was pushed out or sent
    // early to make space.
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), Talmor_MessageBuffer::CAPACITY);
}

TEST_F(MessageBufferTest, ReleaseShiftAndDiscardWorkOnOneGroupByStep)
{
    // Delays of 9 seconds and no frames mean that nothing here leaves by time. The third argument
    // of AddMessage is the step.
    const u32 uGroup = Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(Tagged(10), 9.0f, 0);
    Talmor_MessageBuffer::AddMessage(Tagged(11), 9.0f, 1);
    Talmor_MessageBuffer::AddMessage(Tagged(12), 9.0f, 2);
    Talmor_MessageBuffer::AddMessage(Tagged(13, TALMOR_MSGID_UNPAUSED), 9.0f, 3);
    Talmor_MessageBuffer::AddMessage(Tagged(14, TALMOR_MSGID_UNPAUSED), 9.0f, 4);
    const u32 uOther = Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(Tagged(20), 9.0f, 0);
    Talmor_MessageBuffer::AddMessage(Tagged(21, TALMOR_MSGID_UNPAUSED), 9.0f, 3);

    Talmor_MessageBuffer::ReleaseGroupUpTo(0, uGroup);
    EXPECT_EQ(Arrived(), std::vector<u32>({10})) << "step 0 releases step 0 of that group only";

    // Tags 12, 13 and 14 go from steps 2, 3 and 4 to 1, 2 and 3, while tag 11 stays at 1. The last
    // two entries, 0 and 3, belong to the other group.
    Talmor_MessageBuffer::ShiftGroupSteps(2, uGroup);
    EXPECT_EQ(HeldSteps(), std::vector<u32>({1, 1, 2, 3, 0, 3})) << "steps 2 and up of the group go down";

    Talmor_MessageBuffer::ReleaseGroupUpTo(1, uGroup);
    EXPECT_EQ(Arrived(), std::vector<u32>({11, 12}));

    Talmor_MessageBuffer::DiscardMessages(TALMOR_MSGID_UNPAUSED, uGroup, 0);
    EXPECT_TRUE(Arrived().empty()) << "discarded messages are never sent";
    EXPECT_EQ(HeldSteps(), std::vector<u32>({0, 3})) << "step 0 discards the ID at every step of the group";
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 2u) << "the discarded ones are freed";

    // Tag 21 has this ID and group but is held at step 3, so naming step 2 leaves it alone.
    Talmor_MessageBuffer::DiscardMessages(TALMOR_MSGID_UNPAUSED, uOther, 2);
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 2u) << "a named step must match";
}

TEST_F(MessageBufferTest, FlushSendsByMessageIDAndKeepsWhatWaitsForItsReceiver)
{
    const u32 uGroup = Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(Tagged(1, TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM), 9.0f, 1);
    Talmor_MessageBuffer::AddMessage(Tagged(2, TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT), 9.0f, 1);
    Talmor_MessageBuffer::AddMessage(Tagged(3, TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED), 9.0f, 1);
    Talmor_MessageBuffer::AddMessage(Tagged(4, TALMOR_MSGID_PAUSED), 9.0f, 1);
    Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(Tagged(5, TALMOR_MSGID_PAUSED), 9.0f, 1);

    // Of the four messages in the group just tag 4 reaches the server. Tags 1, 2 and 3 stay,
    // together with tag 5 of the other group.
    Talmor_MessageBuffer::FlushGroup(uGroup);
    // Any other ID goes now; damage for a victim or exit entity without its client actor waits.
    EXPECT_EQ(Arrived(), std::vector<u32>({4}));
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 4u);
    // The environment damage went to the other player as a copy and stays for this one.
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 4u) << "the copy left and was freed";
    FrameAndUpdate(9.5);
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 0u) << "their delays still run";
}

TEST_F(MessageBufferTest, ExitDamageGoesOnceItsClientActorExists)
{
    Kelto_Message* pxExit = Tagged(6, TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY);
    // The message is addressed to the server's GUID, so the actor created below under that same
    // GUID counts as its receiver, and the server's handler still sees the message arrive.
    const u32 uVictim = pxExit->GetToGuid();
    const u32 uGroup = Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(pxExit, 9.0f, 1);
    Talmor_MessageBuffer::FlushGroup(uGroup);
    EXPECT_TRUE(Arrived().empty());
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 1u);

    // The GUID must be set before the actor is constructed, since that is when the new entity
    // takes it.
    Kelto_Entity_System::SetPendingCreationGuid(uVictim);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Talmor_MessageBuffer::FlushGroup(uGroup);
    EXPECT_EQ(Arrived(), std::vector<u32>({6}));
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 0u);
    // Has to run before the delete, while the actor is still whole.
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

TEST_F(MessageBufferTest, TheBulletCamerasGroupWaitsForItsRelease)
{
    // The links object is declared first and so outlives the player that points to it.
    PlayerLinksDouble xLinks;
    Talmor_Player xPlayer;
    xPlayer.SetLinks(&xLinks);
    Talmor_Game_Core::SetPlayer(&xPlayer);

    const u32 uFollowed = Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(Tagged(1), 0.1f, 1);
    Talmor_MessageBuffer::AddMessage(Tagged(2), 0.1f, 2);
    Talmor_MessageBuffer::NewGroup();
    Talmor_MessageBuffer::AddMessage(Tagged(3), 0.1f, 1);
    // From here the camera follows the first group. All three delays are 0.1, so the 0.2 seconds
    // that follow make every message due, and just the hold can keep tags 1 and 2 back.
    xLinks.bBulletCamera = true;
    xLinks.uGroup = uFollowed;

    FrameAndUpdate(0.2);
    EXPECT_EQ(Arrived(), std::vector<u32>({3})) << "only the followed shot is held";
    Talmor_MessageBuffer::ReleaseGroupUpTo(1, uFollowed);
    EXPECT_EQ(Arrived(), std::vector<u32>({1}));
    // Tag 2 is long overdue but sits at step 2, above the released step 1, so further time alone
    // must not send it.
    FrameAndUpdate(0.2);
    EXPECT_TRUE(Arrived().empty());
    xLinks.bBulletCamera = false;
    FrameAndUpdate(0.02);
    EXPECT_EQ(Arrived(), std::vector<u32>({2})) << "the camera's end lets the rest out at the next due check";
}

TEST_F(MessageBufferTest, ShutdownFreesWhatIsHeldAndAGoneNetworkLeavesNoDanglingMessage)
{
    Talmor_MessageBuffer::AddMessage(Tagged(1), 5.0f, 0);
    Talmor_MessageBuffer::AddMessage(Tagged(2), 5.0f, 0);
    // Shutting down frees held messages without sending them: the allocation count falls to 0 and
    // nothing arrives.
    Talmor_MessageBuffer::Shutdown();
    EXPECT_FALSE(Talmor_MessageBuffer::IsActive());
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
    EXPECT_TRUE(Arrived().empty());

    // A network layer that goes first takes its messages with it: the buffer drops what it
    // held without touching it, and never sends it later.
    Talmor_MessageBuffer::Initialise();
    Talmor_MessageBuffer::AddMessage(Tagged(3), 0.5f, 0);
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Network::Shutdown();
        // One frame counts for at most 50 ms, less than the delay of 0.5, so the entry vanishes
        // because its network has gone and not because it came due.
        Frame(1.0);
        Talmor_MessageBuffer::Update();
    }
    EXPECT_EQ(Talmor_MessageBuffer::GetNumHeld(), 0u);
    // With a new server running, a full second passes, longer than the old delay, to show that tag
    // 3 does not turn up late.
    ASSERT_TRUE(StartServer(true));
    FrameAndUpdate(1.0);
    EXPECT_TRUE(Arrived().empty());
}
} // namespace
