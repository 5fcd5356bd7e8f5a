/*
 * Drives a dialogue controller through loading, triggers, finished lines, interruption and saving.
 * A ControllerSpec is turned into stored bytes, Make() reads them into a controller and calls
 * PostLoadInitialise(), and messages and Advance() then move it between idle, playing and waiting.
 * Results come back as play and stop records through Sent() and Played(), and as message blocks
 * through TakeBlocks(). The controllers of a test share the event behind Event(), whose play order
 * the tests set before calling Make().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguecontroller.h"
#include "tests/kelto/independent/entity/sound/kelto_sound_test_support.h"

using namespace kelto_sound_test;

namespace
{
typedef Kelto_ServerEntity_DialogueController Controller;
const u32 CONTROLLER = 6650;
const u32 EVENT = 0xE0E0E0E0u;
const u32 LINE_A = 0xA1, LINE_B = 0xB2, LINE_C = 0xC3, LINE_D = 0xD4;
const u32 SPEAKER = 0x5EA4E2;
const u32 SPEAKER_ENTITY = 4242;
// Every line's start messages are block 0, its finished messages block 1; event 12 is block 4.
const u16 START_BLOCK = 0, FINISHED_BLOCK = 1, NO_LINE_BLOCK = 4;

// The values of one stored line. The hash alone has no default, so {hash} gives an active line of
// weight 1 that does not continue into the next.
struct LineSpec
{
    u32 uHash;
    bool bActive = true;
    bool bContinue = false;
    f32 fDelayAfter = 0.0f;
    u8 ucWeight = 1;
};

// The values of one stored controller, by default an active one that has not played anything. A
// test changes just the fields it is about.
struct ControllerSpec
{
    std::vector<LineSpec> axLines;
    bool bActive = true;
    bool bDeactivateOnce = false;
    bool bRandomDelay = false;
    f32 fMinDelay = 0.0f;
    f32 fMaxDelay = 0.0f;
    u32 uEvent = EVENT;
    // An index into axLines, or -1 when no line has been played.
    s32 iLastPlayed = -1;
    f32 fDelayRemaining = 0.0f;
    // The state that a refused value falls back to; 0 and 4 are among those refused.
    s32 iState = 1;
    // 0xFFFFFFFF makes the writer store the real number. Any other value is stored as it stands,
    // so a count can promise more entries than the bytes hold.
    u32 uLineCount = 0xFFFFFFFF;
    u32 uMapCount = 0xFFFFFFFF;
};

// The last test compares the controller's own output with these bytes, so the order and width of
// the fields have to follow the stored layout. The casts matter, because the type of each argument
// decides which operator writes it.
std::vector<u8> ControllerChunkDialoguecontroller(const ControllerSpec& xSpec)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        // The server-entity part with event 12 bound to its block.
        x << (s32)6 << 0u << 0u << (u8)(xSpec.bActive ? 1 : 0) << (u8)1 << true << (s32)1 << (u16)12 << NO_LINE_BLOCK;
        x << (s32)2 << xSpec.bDeactivateOnce << xSpec.bRandomDelay << xSpec.fMinDelay << xSpec.fMaxDelay << xSpec.uEvent
          << xSpec.iLastPlayed << xSpec.fDelayRemaining << xSpec.iState
          << (xSpec.uLineCount == 0xFFFFFFFF ? (u32)xSpec.axLines.size() : xSpec.uLineCount);
        for (const LineSpec& l : xSpec.axLines)
            x << (s32)3 << l.uHash << START_BLOCK << FINISHED_BLOCK << l.ucWeight << l.bActive << l.bContinue
              << l.fDelayAfter;
        // One mapping follows, whatever uMapCount says. It covers SPEAKER and no other speaker.
        x << (xSpec.uMapCount == 0xFFFFFFFF ? 1u : xSpec.uMapCount) << SPEAKER << SPEAKER_ENTITY;
        x << true << -1.0f;
    });
}

// Lets a test take the event away from a loaded controller. DropEvent() has to come after Make(),
// since loading looks the event up.
class NoEventController : public Controller
{
public:
    explicit NoEventController(u32 uGuid) : Controller(KeltoEntityClass_DialogueController, uGuid) {}
    void DropEvent() { m_pxEvent = nullptr; }
};

class DialogueControllerTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // A fixed seed gives the shuffles and weighted rolls the same outcome on each run.
        Kelto_Random::SetSeed(12345);
        // Has to come before the first Make(), because loading asks the dialogue system for the
        // event.
        Kelto_DialogueEntity_DialogueSystem::Install(&m_xDialogue);
        Event().m_iPlayOrder = Kelto_DialogueEntity_Event::PLAY_ORDER_SEQUENTIAL;
        // LINE_A gets the speaker that the stored mapping covers; the other lines show what a play
        // record holds for a speaker without one.
        for (u32 u : {LINE_A, LINE_B, LINE_C, LINE_D})
            m_xDialogue.AddLine(Event(), u, u == LINE_A ? SPEAKER : 0x0DD);
    }

    Kelto_DialogueEntity_Event& Event() { return m_xDialogue.m_axEvents[EVENT]; }

    // The bytes are read first, as PostLoadInitialise() works on what they contain. uGuid counts
    // only when the controller is created here; one passed in px keeps the GUID it was built with.
    Controller* Make(const ControllerSpec& xSpec, u32 uGuid = CONTROLLER, Controller* px = nullptr)
    {
        if (!px)
            px = static_cast<Controller*>(Controller::Create(uGuid));
        Read(*px, ControllerChunkDialoguecontroller(xSpec));
        px->PostLoadInitialise();
        return px;
    }
    static std::vector<LineSpec> Lines(const std::vector<u32>& auHashes)
    {
        std::vector<LineSpec> ax;
        for (u32 u : auHashes)
            ax.push_back({u});
        return ax;
    }

    // The hashes of the lines each play record asked for, in order.
    std::vector<u32> Played()
    {
        // The line hash is the first word of a play record. Sent() hands each record over once, so
        // a further call returns just what was played since the last one, and the checks for an
        // empty result depend on that.
        std::vector<u32> au;
        for (const SentMessage& x : Sent(KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER))
            au.push_back(U32At(x.aucData, 0));
        return au;
    }
    // Reports the end of a line. uValue is the notify value from its play record: 0 for a line
    // picked by a trigger, index plus 1 for a line played on request.
    static void Finish(Controller* px, u32 uValue = 0) { SoundFixture::Deliver(px, KELTO_MSG_NOTIFYFINISHED, Words({uValue, 0})); }

    DialogueDouble m_xDialogue;
};
} // namespace

// The chance roll stays pending until it passes once. At chance 0, 20 triggers play nothing and
// leave it pending; at chance 100 the first trigger settles it.
TEST_F(DialogueControllerTest, ChanceIsRolledUntilATriggerPassesAndTheRepeatDelayHoldsOffTriggers)
{
    Event().m_ucChance = 0;
    Controller* pxNever = Make({Lines({LINE_A})});
    for (int i = 0; i < 20; ++i)
        Deliver(pxNever, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Played().empty());
    EXPECT_TRUE(pxNever->IsChanceRollPending());

    Event().m_ucChance = 100;
    Event().m_fRepeatDelay = 5.0f;
    Controller* px = Make({Lines({LINE_A, LINE_B})}, CONTROLLER + 1);
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_A});
    EXPECT_FALSE(px->IsChanceRollPending());
    // Later triggers never roll again, whatever the chance has become.
    Event().m_ucChance = 0;
    Finish(px);
    // The delay of 5.0 counts from Finish(): a trigger after 2.0 is held off, one after 2.0 + 3.5
    // = 5.5 plays the next line.
    Advance(2.0);
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Played().empty()) << "within the repeat delay of the last finish";
    Advance(3.5);
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_B});
}

TEST_F(DialogueControllerTest, SequentialOrderPlaysToTheEndThenIdlesAndStartsAgain)
{
    Controller* px = Make({Lines({LINE_A, LINE_B, LINE_C})});
    std::vector<u32> auPlayed;
    for (int i = 0; i < 3; ++i)
    {
        Deliver(px, KELTO_MSG_TRIGGER);
        for (u32 u : Played())
            auPlayed.push_back(u);
        EXPECT_EQ(px->GetState(), Controller::STATE_PLAYING);
        // C is left playing, so that the finish which ends the sequence can be checked by itself
        // after the loop.
        if (i < 2)
        {
            Finish(px);
            EXPECT_EQ(px->GetState(), Controller::STATE_IDLE);
        }
    }
    EXPECT_EQ(auPlayed, (std::vector<u32>{LINE_A, LINE_B, LINE_C}));
    EXPECT_TRUE(px->GetLine(2).m_bContinue) << "the last entry goes on so that the end is noticed";
    // C goes on, finds the sequence over and idles.
    Finish(px);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(px->GetState(), Controller::STATE_IDLE);
    // Going back to -1 drops the position in the sequence, so the next trigger begins with LINE_A
    // again.
    EXPECT_EQ(px->GetLastPlayed(), -1);
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_A});
    // Each start and each end sent the line's blocks.
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{START_BLOCK, FINISHED_BLOCK, START_BLOCK, FINISHED_BLOCK, START_BLOCK,
                                              FINISHED_BLOCK, START_BLOCK}));
}

TEST_F(DialogueControllerTest, CyclicOrderWrapsAndSkipsInactiveLines)
{
    Event().m_iPlayOrder = Kelto_DialogueEntity_Event::PLAY_ORDER_CYCLIC;
    ControllerSpec xSpec{Lines({LINE_A, LINE_B, LINE_C})};
    // The inactive line sits between the two active ones, so A, C, A, C shows both the skip and
    // the wrap from the last line to the first.
    xSpec.axLines[1].bActive = false;
    Controller* px = Make(xSpec);
    std::vector<u32> auPlayed;
    for (int i = 0; i < 4; ++i)
    {
        Deliver(px, KELTO_MSG_TRIGGER);
        Finish(px);
        for (u32 u : Played())
            auPlayed.push_back(u);
    }
    EXPECT_EQ(auPlayed, (std::vector<u32>{LINE_A, LINE_C, LINE_A, LINE_C}));
}

TEST_F(DialogueControllerTest, WeightedOrderGivesEachLineItsShareOfTheRoll)
{
    Event().m_iPlayOrder = Kelto_DialogueEntity_Event::PLAY_ORDER_WEIGHTED_RANDOM;
    ControllerSpec xSpec{Lines({LINE_A, LINE_B})};
    // Weights 1 and 3 add up to 4, so the roll runs from 0 to 3: LINE_A owns 0, LINE_B owns 1, 2
    // and 3. The range given to GetInt() below has to follow if the weights change.
    xSpec.axLines[0].ucWeight = 1;
    xSpec.axLines[1].ucWeight = 3;
    Controller* px = Make(xSpec);
    // This first trigger settles the chance roll, which later triggers skip. From here on the next
    // number drawn is the weighted roll that the loop predicts. What this trigger plays was not
    // predicted, so it is thrown away.
    Deliver(px, KELTO_MSG_TRIGGER);
    Finish(px);
    Played();
    std::set<int> aiRolls;
    for (int i = 0; i < 40; ++i)
    {
        // The roll the controller will draw: 0 is the first line's, 1 to 3 the second's.
        int iLow = 0, iHigh = 0;
        // Saves the generator's state, draws a number and puts the state back, so that the
        // controller's own draw gives the same number.
        Kelto_Random::GetState(iLow, iHigh);
        const int iRoll = Kelto_Random::GetInt(0, 3);
        Kelto_Random::SetState(iLow, iHigh);
        aiRolls.insert(iRoll);
        Deliver(px, KELTO_MSG_TRIGGER);
        Finish(px);
        EXPECT_EQ(Played(), std::vector<u32>{iRoll == 0 ? LINE_A : LINE_B}) << "roll " << iRoll;
    }
    // Without this check the loop could pass while a value at the edge of a share, such as 0 or 1,
    // never came up.
    EXPECT_EQ(aiRolls.size(), 4u) << "the rolls cover all four values";

    // All weights 0: nothing plays.
    ControllerSpec xZero{Lines({LINE_A, LINE_B})};
    xZero.axLines[0].ucWeight = 0;
    xZero.axLines[1].ucWeight = 0;
    Controller* pxZero = Make(xZero, CONTROLLER + 1);
    // The weights add up to 0, so no line has a share and the trigger leaves the controller idle.
    Deliver(pxZero, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(pxZero->GetState(), Controller::STATE_IDLE);
}

TEST_F(DialogueControllerTest, ShuffledOrderPlaysEachLineOnceThenNothing)
{
    Event().m_iPlayOrder = Kelto_DialogueEntity_Event::PLAY_ORDER_SHUFFLED;
    Controller* px = Make({Lines({LINE_A, LINE_B, LINE_C, LINE_D})});
    std::vector<u32> auPlayed;
    // Six triggers for four lines: the last two find the shuffled order used up and play nothing.
    for (int i = 0; i < 6; ++i)
    {
        Deliver(px, KELTO_MSG_TRIGGER);
        Finish(px);
        for (u32 u : Played())
            auPlayed.push_back(u);
    }
    ASSERT_EQ(auPlayed.size(), 4u);
    std::vector<u32> auSorted = auPlayed;
    // The order depends on the generator, so the test sorts the hashes and checks only that each
    // line came up once.
    std::sort(auSorted.begin(), auSorted.end());
    EXPECT_EQ(auSorted, (std::vector<u32>{LINE_A, LINE_B, LINE_C, LINE_D}));

    // A line switched off after the order was built is passed over.
    Kelto_Random::SetSeed(99);
    Controller* pxOff = Make({Lines({LINE_A, LINE_B, LINE_C, LINE_D})}, CONTROLLER + 1);
    // The payload is a hash with its lowest byte first, then one byte for on or off: 0xB2 is
    // LINE_B and the final 0 switches it off.
    Deliver(pxOff, KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE, {0xB2, 0, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
    {
        Deliver(pxOff, KELTO_MSG_TRIGGER);
        Finish(pxOff);
    }
    // The records have piled up over the four triggers, so one call collects the three lines that
    // played.
    std::vector<u32> auOff = Played();
    std::sort(auOff.begin(), auOff.end());
    EXPECT_EQ(auOff, (std::vector<u32>{LINE_A, LINE_C, LINE_D}));
}

TEST_F(DialogueControllerTest, PlayAndStopRecordsCarryTheSpeakerPriorityMixerAndNotifyValue)
{
    Event().m_ucPriority = 7;
    Event().m_uMixerHash = 0xABCDEF01u;
    Controller* px = Make({Lines({LINE_A, LINE_B})});
    Deliver(px, KELTO_MSG_TRIGGER);
    std::vector<SentMessage> ax = Sent(KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_CLIENT) << "every client machine takes it at its client handler";
    EXPECT_EQ(ax[0].uFrom, CONTROLLER);
    // In order: line hash, speaker entity, priority, a 0, mixer hash and notify value, which is 0
    // for a line that a trigger picked.
    EXPECT_EQ(ax[0].aucData, Words({LINE_A, SPEAKER_ENTITY, 7, 0, 0xABCDEF01u, 0}));

    // Played on request: the notify value is the index plus 1; B's speaker has no mapping.
    Deliver(px, KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE, Words({LINE_B}));
    ax = Sent(KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER);
    ASSERT_EQ(ax.size(), 1u);
    // LINE_B has index 1, so its notify value is 2. The record carries 999 for a speaker that has
    // no mapping.
    EXPECT_EQ(ax[0].aucData, Words({LINE_B, 999, 7, 0, 0xABCDEF01u, 2}));
    // Its end sends B's finished messages and idles.
    Finish(px, 2);
    EXPECT_EQ(px->GetState(), Controller::STATE_IDLE);

    // Interrupting a playing line stops the last line played.
    Deliver(px, KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE, Words({LINE_A}));
    // Takes LINE_A's play record away, so that the last part of the test counts only its own.
    Played();
    // A byte of 1 stops the line that is playing and sends a stop record for it; the next test
    // sends 0.
    Deliver(px, KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT, {1});
    ax = Sent(KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uFrom, CONTROLLER);
    EXPECT_EQ(ax[0].aucData, Words({LINE_A, 0}));
    EXPECT_EQ(px->GetState(), Controller::STATE_IDLE);

    // Without an event the record takes the default priority and mixer.
    NoEventController* pxNoEvent = new NoEventController(CONTROLLER + 1);
    Make({Lines({LINE_A})}, CONTROLLER + 1, pxNoEvent);
    pxNoEvent->DropEvent();
    // Called directly, past the choice of a line that a trigger would make.
    pxNoEvent->PlayLine(0, false);
    ax = Sent(KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].aucData, Words({LINE_A, SPEAKER_ENTITY, 100, 0, 0, 0}));
}

TEST_F(DialogueControllerTest, ToggleSwitchesLinesAndInterruptWithAZeroByteDropsAPendingLine)
{
    ControllerSpec xSpec{Lines({LINE_A, LINE_B})};
    xSpec.axLines[0].bContinue = true;
    xSpec.axLines[0].fDelayAfter = 1.0f;
    Controller* px = Make(xSpec);

    // Hash 0 switches every line, even while the controller is inactive.
    Deliver(px, KELTO_MSG_DEACTIVATE);
    // Four bytes of hash 0, then the switch: 0 turns both lines off, and the same message ending
    // in 1 turns them on again below. Without that second message the next trigger would find no
    // active line.
    Deliver(px, KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE, {0, 0, 0, 0, 0});
    Deliver(px, KELTO_MSG_ACTIVATE);
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(px->GetState(), Controller::STATE_IDLE);
    Deliver(px, KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE, {0, 0, 0, 0, 1});

    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_A});
    Finish(px);
    EXPECT_EQ(px->GetState(), Controller::STATE_WAITING);
    // No line is playing while the controller waits, so there is nothing to stop and no stop
    // record is sent. What goes is the pending LINE_B.
    Deliver(px, KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT, {0});
    EXPECT_TRUE(Sent(KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER).empty());
    EXPECT_EQ(px->GetState(), Controller::STATE_IDLE);
    // Well past LINE_A's delay of 1.0, so a line still pending would have started by now.
    Advance(3.0);
    EXPECT_TRUE(Played().empty()) << "the pending line was dropped";
}

TEST_F(DialogueControllerTest, AContinueLineGoesOnAtOnceOrAfterItsDelay)
{
    ControllerSpec xSpec{Lines({LINE_A, LINE_B, LINE_C})};
    xSpec.axLines[0].bContinue = true;
    xSpec.axLines[1].bContinue = true;
    xSpec.axLines[1].fDelayAfter = 1.0f;
    Controller* px = Make(xSpec);
    // One trigger sets off all three lines; bContinue on A and B carries the run on from each
    // finish.
    Deliver(px, KELTO_MSG_TRIGGER);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_A});
    // No delay: the next line starts in the same handling.
    Finish(px);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_B});
    Finish(px);
    EXPECT_EQ(px->GetState(), Controller::STATE_WAITING);
    // 0.5 is short of the delay of 1.0, while 0.5 + 0.75 = 1.25 is past it.
    Advance(0.5);
    EXPECT_TRUE(Played().empty());
    Advance(0.75);
    EXPECT_EQ(Played(), std::vector<u32>{LINE_C});
}

TEST_F(DialogueControllerTest, AControllerSavedWhileWaitingResumesTheRemainingDelay)
{
    ControllerSpec xSpec{Lines({LINE_A, LINE_B})};
    xSpec.axLines[0].bContinue = true;
    xSpec.axLines[0].fDelayAfter = 2.0f;
    Controller* px = Make(xSpec);
    Deliver(px, KELTO_MSG_TRIGGER);
    Finish(px);
    Advance(0.5);
    Played();
    // Written before the original is deactivated, since the chunk also holds the active flag and
    // the loaded controller has to come up active.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // Keeps the original from reaching the end of its own delay and adding a play record to the
    // one under test.
    Deliver(px, KELTO_MSG_DEACTIVATE);

    // Make() builds its bytes from a spec, so a controller that is loaded from saved bytes goes
    // through the same steps by hand.
    Controller* pxLoaded = static_cast<Controller*>(Controller::Create(CONTROLLER + 1));
    Read(*pxLoaded, auc);
    pxLoaded->PostLoadInitialise();
    EXPECT_EQ(pxLoaded->GetState(), Controller::STATE_WAITING);
    // 2.0 less the 0.5 already waited leaves 1.5, so the loaded controller is silent after 1.0 and
    // has played after 2.0.
    EXPECT_NEAR(pxLoaded->GetDelayRemaining(), 1.5f, 1e-4f);
    EXPECT_FALSE(pxLoaded->IsChanceRollPending());
    // With index 0 kept, the line that follows is index 1, LINE_B.
    EXPECT_EQ(pxLoaded->GetLastPlayed(), 0);
    Advance(1.0);
    EXPECT_TRUE(Played().empty());
    Advance(1.0);
    const std::vector<SentMessage> ax = Sent(KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uFrom, CONTROLLER + 1);
    EXPECT_EQ(U32At(ax[0].aucData, 0), LINE_B);
}

TEST_F(DialogueControllerTest, NoLinesOrNoEventLeaveTheControllerIdleAndSpentLinesFireEvent12)
{
    Controller* pxEmpty = Make({});
    Deliver(pxEmpty, KELTO_MSG_TRIGGER);
    EXPECT_EQ(pxEmpty->GetState(), Controller::STATE_IDLE);

    Kelto_TestAssertCapture xAsserts;
    ControllerSpec xUnknown{Lines({LINE_A})};
    // No event has this hash. The load reports it and leaves the line not valid, so a trigger has
    // nothing to play.
    xUnknown.uEvent = 0x1234;
    Controller* pxUnknown = Make(xUnknown, CONTROLLER + 1);
    EXPECT_TRUE(xAsserts.Has("Dialogue event not found - Hash 0x00001234"));
    EXPECT_FALSE(pxUnknown->GetLine(0).m_bIsValid);
    Deliver(pxUnknown, KELTO_MSG_TRIGGER);
    EXPECT_TRUE(Played().empty());

    ControllerSpec xOnce{Lines({LINE_A, LINE_B})};
    // A line that has played is not used again. When LINE_B ends none is left, so the block of
    // event 12 follows LINE_B's finished block in the same handling.
    xOnce.bDeactivateOnce = true;
    Controller* px = Make(xOnce, CONTROLLER + 2);
    Deliver(px, KELTO_MSG_TRIGGER);
    Finish(px);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{START_BLOCK, FINISHED_BLOCK}));
    Deliver(px, KELTO_MSG_TRIGGER);
    Finish(px);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{START_BLOCK, FINISHED_BLOCK, NO_LINE_BLOCK}));
    EXPECT_EQ(Played(), (std::vector<u32>{LINE_A, LINE_B}));
}

TEST_F(DialogueControllerTest, StoredIndexesAndCountsTheLinesCannotBackAreRefused)
{
    // The first four numbers go into the spec; the iWant and uWant members say what the controller
    // must hold after loading it.
    struct Case
    {
        const char* szName;
        s32 iLastPlayed;
        s32 iState;
        u32 uLineCount;
        u32 uMapCount;
        s32 iWantLastPlayed;
        s32 iWantState;
        u32 uWantLines;
        const char* szReport;
    };
    // Three lines allow a last played index from -1 to 2, so 3 and -2 are the nearest values
    // outside, and both become -1. A refused state becomes 1 and leaves the index alone. A refused
    // line count drops all lines, while a refused mapping count keeps them.
    const Case axCases[] = {
        {"last played past the lines", 3, 1, 0xFFFFFFFF, 0xFFFFFFFF, -1, 1, 3, "last line played 3"},
        {"last played below -1", -2, 1, 0xFFFFFFFF, 0xFFFFFFFF, -1, 1, 3, "last line played -2"},
        {"state 0", 1, 0, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 3, "unknown state 0"},
        {"state 4", 1, 4, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 3, "unknown state 4"},
        {"line count past the bytes", -1, 1, 0x10000000, 0xFFFFFFFF, -1, 1, 0, "lines do not fit"},
        {"map count past the bytes", -1, 1, 0xFFFFFFFF, 0x10000000, -1, 1, 3, "character mappings do not fit"},
    };
    u32 uGuid = CONTROLLER;
    for (const Case& c : axCases)
    {
        // A capture for each case, so that one case's report cannot satisfy the next.
        Kelto_TestAssertCapture xAsserts;
        ControllerSpec xSpec{Lines({LINE_A, LINE_B, LINE_C})};
        xSpec.iLastPlayed = c.iLastPlayed;
        xSpec.iState = c.iState;
        xSpec.uLineCount = c.uLineCount;
        xSpec.uMapCount = c.uMapCount;
        // The controllers are not deleted between cases, so each is made under a GUID of its own.
        Controller* px = Make(xSpec, uGuid++);
        EXPECT_EQ(px->GetLastPlayed(), c.iWantLastPlayed) << c.szName;
        EXPECT_EQ(px->GetState(), c.iWantState) << c.szName;
        EXPECT_EQ(px->GetNumLines(), c.uWantLines) << c.szName;
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << c.szName << ": " << xAsserts.Text();
    }
}

TEST_F(DialogueControllerTest, ShortMessagesAreDroppedWithoutEffect)
{
    struct Case
    {
        u16 usID;
        std::vector<u8> aucData;
    };
    // The payloads are picked so that a handler which filled the gap with zeros would be noticed:
    // four zero bytes would switch every line off, and {0xA1, 0, 0} is LINE_A without its last
    // byte and would play it again.
    const Case axCases[] = {
        {KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE, {0, 0, 0, 0}},
        {KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT, {}},
        {KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE, {0xA1, 0, 0}},
        {KELTO_MSG_NOTIFYFINISHED, {0, 0, 0}},
    };
    Controller* px = Make({Lines({LINE_A})});
    // The controller is put into the playing state first, because a finish or interrupt that got
    // through would take it out of that state.
    Deliver(px, KELTO_MSG_TRIGGER);
    Played();
    Kelto_TestAssertCapture xAsserts;
    for (const Case& c : axCases)
    {
        // A dropped message still counts as handled, so the result is true although nothing
        // changes.
        EXPECT_TRUE(Deliver(px, c.usID, c.aucData)) << c.usID;
        EXPECT_EQ(px->GetState(), Controller::STATE_PLAYING) << c.usID;
        EXPECT_TRUE(px->GetLine(0).m_bActive) << c.usID;
        EXPECT_TRUE(Played().empty()) << c.usID;
    }
    EXPECT_EQ(xAsserts.Count(), 4u) << xAsserts.Text();
}

TEST_F(DialogueControllerTest, TheChunkReadsBackAsItWasWritten)
{
    // Neighbouring fields get different values, such as 1.0 and 2.0 for the two delays, so that a
    // swap between them would change the bytes.
    ControllerSpec xSpec{Lines({LINE_A, LINE_B})};
    xSpec.axLines[1].bContinue = true;
    xSpec.axLines[1].fDelayAfter = 0.25f;
    xSpec.axLines[1].ucWeight = 9;
    xSpec.bRandomDelay = true;
    xSpec.fMinDelay = 1.0f;
    xSpec.fMaxDelay = 2.0f;
    // No trigger is sent, so the last played index, state and remaining delay are written as they
    // were read.
    Controller* px = Make(xSpec);
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    EXPECT_EQ(auc, ControllerChunkDialoguecontroller(xSpec));
}
