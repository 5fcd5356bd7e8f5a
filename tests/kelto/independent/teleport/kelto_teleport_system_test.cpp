/*
 * Drives the teleport system through its messages and per-frame update, checking the fade, the
 * moves and the reports. A begin message only files a request; the following updates act on it and
 * pass each move to a hook that records it. The tests read the result from the system's state, the
 * fade colour and the recorded calls. The system is static, so the fixture resets it around each
 * test. A derived fixture adds physics to check the move made when the hook declines.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Kelto_Teleport_System TS;

struct HookCall
{
    u32 uGuid;
    Kelto_Vector_3 xPosition;
};

std::vector<HookCall>& HookCalls()
{
    static std::vector<HookCall> s_ax;
    return s_ax;
}

// True means the game has handled the move; false leaves it to the system, which then moves the
// server entity itself.
bool s_bHookAnswer = true;

bool RecordingHook(u32 uGuid, const Kelto_Vector_3& xPosition, const Kelto_Quat&)
{
    // Recorded before answering, so declined moves are counted too.
    HookCalls().push_back({uGuid, xPosition});
    return s_bHookAnswer;
}

class TeleportSystemTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        TS::Initialise();
        TS::SetTeleportHook(&RecordingHook);
        HookCalls().clear();
        s_bHookAnswer = true;
    }
    // Initialise doesn't remove the hook: the table test below calls it for each case and still
    // records moves. The hook therefore has to be cleared separately here.
    void TearDown() override
    {
        TS::SetTeleportHook(nullptr);
        TS::Initialise();
        NetworkFixture::TearDown();
    }

    // Hands the system a begin record; uSize below 72 makes a short one.
    static void Begin(u32 uMask, f32 fFade, u32 uColour, f32 fOffset = 0.0f, u32 uSize = 72, u32 uFrom = 3000)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSGID_BEGIN_PLAYER_TELEPORT, uSize, 0);
        ASSERT_NE(pxMessage, nullptr);
        Kelto_Teleport_BeginMessageData xData;
        xData.m_uDestinationMask = uMask;
        // Slot 0 goes to x = 10 and slot 1 to x = 20, both shifted by fOffset, so a recorded x
        // tells which slot and which message caused the move.
        xData.m_axPosition[0] = Kelto_Vector_3(10.0f + fOffset, 0.0f, 0.0f);
        xData.m_axPosition[1] = Kelto_Vector_3(20.0f + fOffset, 0.0f, 0.0f);
        xData.m_fFadeTime = fFade;
        xData.m_fSecondTime = 0.5f;
        xData.m_uColour = uColour;
        if (uSize >= 72)
        {
            EXPECT_TRUE(xData.Write(*pxMessage));
        }
        pxMessage->SetFromGuid(uFrom);
        // True says that the message type was recognised, not that a sequence began: short records
        // and messages sent during a sequence get it too. The message stays with the caller, who
        // frees it.
        EXPECT_TRUE(TS::HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
    }
    // One frame of game time, then the system's update; the fade colour's alpha byte.
    u32 Step(f64 dSeconds = 0.1)
    {
        // Time has to advance before the update, which works out the fade from it.
        Frame(dSeconds);
        TS::Update();
        return TS::GetFadeColour() >> 24;
    }
};

TEST_F(TeleportSystemTest, AFadedSequenceRisesMovesOneFrameLaterAndFadesBack)
{
    TS::SetDestinationEntity(0, 5000);
    Begin(1, 0.25f, 0xFF000000u);
    // The request is visible at once, while the state changes only at the next update.
    EXPECT_EQ(TS::GetRequestedState(), KELTO_TELEPORT_STATE_FADE_OUT);
    EXPECT_EQ(TS::GetState(), KELTO_TELEPORT_STATE_IDLE);

    struct Expected
    {
        s32 iState;
        u32 uAlpha;
        size_t uMoves;
    };
    // Alpha bytes of 0, 0.4, 0.8, 1 (the frame at 0.3 s asks for the move), the move, then the fade in.
    const Expected axFrames[] = {
        {KELTO_TELEPORT_STATE_FADE_OUT, 0, 0},   {KELTO_TELEPORT_STATE_FADE_OUT, 102, 0},
        {KELTO_TELEPORT_STATE_FADE_OUT, 204, 0}, {KELTO_TELEPORT_STATE_FADE_OUT, 255, 0},
        {KELTO_TELEPORT_STATE_TELEPORT, 255, 1}, {KELTO_TELEPORT_STATE_FADE_IN, 255, 1},
        {KELTO_TELEPORT_STATE_FADE_IN, 153, 1},  {KELTO_TELEPORT_STATE_FADE_IN, 51, 1},
        {KELTO_TELEPORT_STATE_FADE_IN, 0, 1},    {KELTO_TELEPORT_STATE_IDLE, 0, 1},
    };
    // Each step adds 0.1 s to a 0.25 s fade, or 0.4 of the range: 0, 102, 204, then 255 where 1.2
    // is capped at 1. The fade in runs back through 255, 153 and 51 to 0. The move count rises
    // once, while the screen is fully covered.
    for (size_t u = 0; u < sizeof(axFrames) / sizeof(axFrames[0]); ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(Step(), axFrames[u].uAlpha);
        EXPECT_EQ(TS::GetState(), axFrames[u].iState);
        EXPECT_EQ(HookCalls().size(), axFrames[u].uMoves);
    }
    EXPECT_EQ(axFrames[3].iState, KELTO_TELEPORT_STATE_FADE_OUT);
    EXPECT_EQ(TS::GetRequestedState(), KELTO_TELEPORT_STATE_NONE);
    ASSERT_EQ(HookCalls().size(), 1u);
    EXPECT_EQ(HookCalls()[0].uGuid, 5000u);
    EXPECT_EQ(HookCalls()[0].xPosition.x, 10.0f);
    EXPECT_EQ(TS::GetSecondTime(), 0.5f);
}

TEST_F(TeleportSystemTest, ColourZeroGivesOneOpaqueTeleportFrameWithoutFade)
{
    TS::SetDestinationEntity(0, 5000);
    Begin(1, 0.25f, 0);
    // Colour 0 overrides the times in the message, 0.25 and 0.5, with zero.
    EXPECT_EQ(TS::GetFadeTime(), 0.0f);
    EXPECT_EQ(TS::GetSecondTime(), 0.0f);
    Step();
    EXPECT_EQ(TS::GetState(), KELTO_TELEPORT_STATE_TELEPORT);
    EXPECT_EQ(TS::GetFadeColour(), 0xFF000000u);
    EXPECT_EQ(HookCalls().size(), 1u);
    Step();
    EXPECT_EQ(TS::GetState(), KELTO_TELEPORT_STATE_IDLE);
    EXPECT_EQ(TS::GetFadeColour(), 0u);
    EXPECT_EQ(HookCalls().size(), 1u);
}

TEST_F(TeleportSystemTest, BeginMessagesDuringASequenceAreReportedAndDroppedAndTheLastOfAnIdleFrameWins)
{
    TS::SetDestinationEntity(0, 5000);
    // No update runs between these two messages, so the system is still idle and the second
    // replaces the first.
    Begin(1, 0.25f, 0xFF102030u, 0.0f);
    Begin(1, 0.5f, 0xFF405060u, 100.0f);
    EXPECT_EQ(TS::GetColour(), 0xFF405060u);
    EXPECT_EQ(TS::GetFadeTime(), 0.5f);
    Step();
    EXPECT_EQ(TS::GetState(), KELTO_TELEPORT_STATE_FADE_OUT);
    {
        Kelto_TestAssertCapture xAsserts;
        Begin(1, 0.1f, 0xFF000000u, 500.0f, 72, 3456);
        EXPECT_TRUE(xAsserts.Has("Unexpected state (1) to teleport from (msg sent by teleporter 3456)."));
    }
    EXPECT_EQ(TS::GetColour(), 0xFF405060u);
    // Both values are checked because the state alone reads idle while a request is still waiting.
    while (TS::GetState() != KELTO_TELEPORT_STATE_IDLE || TS::GetRequestedState() != KELTO_TELEPORT_STATE_NONE)
        Step();
    ASSERT_EQ(HookCalls().size(), 1u);
    // 10 plus the second message's offset of 100; the dropped message would have given 510.
    EXPECT_EQ(HookCalls()[0].xPosition.x, 110.0f);
    // Idle again: a new message starts a new sequence.
    Begin(1, 0.0f, 0xFF000000u, 1000.0f);
    Step();
    ASSERT_EQ(HookCalls().size(), 2u);
    EXPECT_EQ(HookCalls()[1].xPosition.x, 1010.0f);
}

TEST_F(TeleportSystemTest, OnlyPresentDestinationsWithAnEntityAreMoved)
{
    struct Case
    {
        u32 uMask;
        u32 uSlot0;
        u32 uSlot1;
        std::vector<u32> auMoved;
    };
    // Bit n of the mask selects slot n. A set bit isn't enough: the slot holding 999 is skipped
    // while its neighbour still moves.
    const Case axCases[] = {
        {0b01, 5000, 5001, {5000}},
        {0b11, 5000, 5001, {5000, 5001}},
        {0b11, 999, 5001, {5001}},
        {0b00, 5000, 5001, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uMask);
        TS::Initialise();
        HookCalls().clear();
        TS::SetDestinationEntity(0, c.uSlot0);
        TS::SetDestinationEntity(1, c.uSlot1);
        Begin(c.uMask, 0.0f, 0);
        // With no fade the first step makes the move and the second returns to idle.
        Step();
        Step();
        std::vector<u32> auMoved;
        for (const HookCall& x : HookCalls())
            auMoved.push_back(x.uGuid);
        EXPECT_EQ(auMoved, c.auMoved);
    }
    // The last case had an empty mask, yet its slots are still found: the lookup depends on the
    // assignment, not on the mask.
    EXPECT_EQ(TS::FindSlot(5001), 1);
    EXPECT_EQ(TS::FindSlot(4242), -1);
}

TEST_F(TeleportSystemTest, ShortRecordsBadSlotsAndMissingTargetsAreReportedAndChangeNothing)
{
    Kelto_TestAssertCapture xAsserts;
    // One byte short of a full record.
    Begin(1, 0.25f, 0xFF000000u, 0.0f, 71);
    EXPECT_EQ(TS::GetRequestedState(), KELTO_TELEPORT_STATE_NONE);
    // Slots 0 and 1 exist, so 2 is the first index out of range.
    TS::SetDestinationEntity(2, 5000);
    EXPECT_TRUE(xAsserts.Has("Index out of range, increase KELTO_TELEPORTER_ENTITY_MAX_DESTINATIONS?"));
    EXPECT_EQ(TS::FindSlot(5000), -1);

    // Without a hook the call reaches the system's own entity lookup, which reports the missing
    // guid.
    TS::SetTeleportHook(nullptr);
    TS::TeleportToDestination(5000, 6000);
    EXPECT_TRUE(xAsserts.Has("Cannot find destination to teleport to."));
    TS::TeleportServerEntity(5000, Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Quat().SetIdentity());
    EXPECT_TRUE(xAsserts.Has("Cannot find server-entity 5000 to teleport."));
    Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSGID_TELEPORT, 0, 0);
    EXPECT_FALSE(TS::HandleMessage(pxOther));
    Kelto_Network::FreeMessage(pxOther);
}

class TeleportPhysicalTest : public TeleportSystemTest
{
protected:
    void SetUp() override
    {
        TeleportSystemTest::SetUp();
        Kelto_Physics_System::Initialise();
    }
    // The teleport and network side goes down first, then the physics objects, and the physics
    // system last, as the objects were created after it.
    void TearDown() override
    {
        TeleportSystemTest::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
    static Kelto_ServerEntity_PhysicalObject* Make(u32 uGuid)
    {
        Kelto_ServerEntity_PhysicalObject* pxObject =
            dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::Create(uGuid));
        pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
        return pxObject;
    }
};

TEST_F(TeleportPhysicalTest, TheServerMovesThePhysicalObjectUnlessTheGameHookTakesIt)
{
    Kelto_ServerEntity_PhysicalObject* pxObject = Make(5000);
    TS::SetDestinationEntity(0, 5000);
    Begin(1, 0.0f, 0);
    Step();
    EXPECT_EQ(HookCalls().size(), 1u);
    EXPECT_EQ(pxObject->GetPosition().x, 0.0f);

    s_bHookAnswer = false;
    // Returns the sequence to idle; without this step the next begin message would be dropped as
    // arriving during a teleport.
    Step();
    Begin(1, 0.0f, 0, 5.0f);
    Step();
    EXPECT_EQ(HookCalls().size(), 2u);
    EXPECT_EQ(pxObject->GetPosition().x, 15.0f);
}
} // namespace
