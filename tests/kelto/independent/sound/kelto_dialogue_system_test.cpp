/*
 * Tests dialogue from its data records to its output: how events choose lines, how lines and
 * events take slots and move through their states, and what reaches subtitles, network messages,
 * save data, the mixer and voices. The fixture starts the system afresh for each test with default
 * templates, and nothing moves by itself: a test steps the clock and calls Update or
 * RenderSubtitle. Handles link the calls, since PlayLine and PlayEvent fill them in and StopLine,
 * IsLinePlaying and the slot getters show what became of them. Tests that need messages or the
 * server's role start the network themselves, and voices come from a fake platform.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_dialogue_data.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/rendering/font_fixture.h"
#include "tests/kelto/independent/sound/kelto_audio_fakevoice.h"
#include "support/kelto_test_clock.h"

namespace
{
// Line and Event build records directly in the dialogue data, so no resource file is needed.
// Records last until the TearDown of the same test, and names need to be unique within a test
// unless finding the record again is the point.
class DialogueFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Dialogue_System::Initialise();
        // The machine counts as voiced here, so lines are not held for their subtitle time.
        // TearDown sets the flag back to true, so that code run after these tests does not inherit
        // the change.
        Kelto_Dialogue_System::SetVoicelessMachine(false);
        // A fixed seed makes the random choices repeat from run to run, which the counts of the
        // uniform event rely on.
        Kelto_Random::Seed(7);
        bool bExisted = false;
        // Both templates must exist before a line is played or the lookups below are dereferenced;
        // their name has to hash to DEFAULT_TEMPLATE_HASH.
        Kelto_Dialogue_Data::CreateEventTemplate("default", &bExisted);
        Kelto_Dialogue_Data::CreateLineTemplate("default", &bExisted);
        // Voice-over, so that lines need no speaker position.
        Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH)->m_uFlags = 0x01u;
        // With key 0 the template names no mixer channel, so playing a line does not report a
        // missing one.
        Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH)->m_uMixingChannelKey = 0;
        // Reports raised while setting up are dropped, so a test counts its own.
        m_xAsserts.Clear();
    }
    void TearDown() override
    {
        Kelto_Dialogue_System::Shutdown();
        Kelto_Dialogue_System::SetVoicelessMachine(true);
    }
    // Calling this again with the same name finds the same record and replaces its subtitle, with
    // an empty one if no text is given.
    Kelto_Dialogue_Line* Line(const char* szName, const std::u16string& sText = u"")
    {
        bool bExisted = false;
        Kelto_Dialogue_Line* px = Kelto_Dialogue_Data::CreateLine(szName, &bExisted);
        px->m_acSubtitle.assign(sText.begin(), sText.end());
        return px;
    }
    // Playback types used here are 0 for a conversation that runs through its lines, 1 for a
    // cycle, 2 for a weighted random choice and 3 for a shuffle. Each line is named after the
    // event and its index, such as Cycle0.
    Kelto_Dialogue_Event* Event(const char* szName, s32 iType, u32 uLines, const std::vector<u8>& aucWeights = {})
    {
        bool bExisted = false;
        Kelto_Dialogue_Event* px = Kelto_Dialogue_Data::CreateEvent(szName, &bExisted);
        px->m_iPlaybackType = iType;
        px->m_axLines.resize(uLines);
        for (u32 u = 0; u < uLines; ++u)
        {
            px->m_axLines[u].m_uLineKey = Line((std::string(szName) + std::to_string(u)).c_str())->m_uNameHash;
            // Lines beyond the given weights get weight 0, so an empty list means that all are 0.
            px->m_axLines[u].m_ucWeight = u < aucWeights.size() ? aucWeights[u] : 0;
        }
        // The shuffle walks this many elements. The count is set by hand, because the record is
        // not read from a stream here, and it has to match the number of lines.
        px->m_uPrimeSearchElements = iType == 3 ? uLines : 0u;
        return px;
    }
    // Both members are built before SetUp runs, so the clock and the capture are in place when the
    // dialogue system starts.
    Kelto_TestClock m_xClock;
    Kelto_TestAssertCapture m_xAsserts;
};

TEST_F(DialogueFixture, EventsChooseTheirLinesByPlaybackType)
{
    // The index goes up by one per play and wraps after the last line, so five plays of three
    // lines give 0, 1, 2, 0, 1.
    Kelto_Dialogue_Event* pxCycle = Event("Cycle", 1, 3);
    std::vector<s32> aiCycle;
    for (int i = 0; i < 5; ++i)
        aiCycle.push_back(pxCycle->GetNextLine());
    EXPECT_EQ(aiCycle, (std::vector<s32>{0, 1, 2, 0, 1}));

    Kelto_Dialogue_Event* pxWeighted = Event("Weighted", 2, 3, {0, 5, 0});
    EXPECT_EQ(pxWeighted->GetNextLine(), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pxWeighted->GetNextLine(), 1);

    // When the weights add up to 0 the lines are equally likely. Sixty plays give about 20 each,
    // so more than 5 is a wide margin.
    Kelto_Dialogue_Event* pxUniform = Event("Uniform", 2, 3, {0, 0, 0});
    std::vector<int> aiSeen(3, 0);
    for (int i = 0; i < 60; ++i)
        ++aiSeen[(u32)pxUniform->GetNextLine()];
    for (int iCount : aiSeen)
        EXPECT_GT(iCount, 5);

    Kelto_Dialogue_Event* pxOne = Event("ShuffleOne", 3, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pxOne->GetNextLine(), 0);

    // Four lines: 0 first, then every line once per order.
    Kelto_Dialogue_Event* pxFour = Event("ShuffleFour", 3, 4);
    EXPECT_EQ(pxFour->GetNextLine(), 0);
    std::vector<int> aiOrder(4, 0);
    for (int i = 0; i < 4; ++i)
        ++aiOrder[(u32)pxFour->GetNextLine()];
    EXPECT_EQ(aiOrder, (std::vector<int>{1, 1, 1, 1}));

    // An event without lines gives -1 and a report, so a caller must check the index before using
    // it on m_axLines.
    Kelto_Dialogue_Event* pxEmpty = Event("Empty", 1, 0);
    EXPECT_EQ(pxEmpty->GetNextLine(), -1);
    EXPECT_TRUE(m_xAsserts.Has("No items to play in dialogue event Empty"));
}

// The prime search's draws in their order: the step's three factors, then the start.
std::vector<int>& DialogueShuffleDraws()
{
    // The list is static because the prime search takes a plain function, which has no object to
    // keep its script in.
    static std::vector<int> s_ai;
    return s_ai;
}
// Stands in for the random source and hands out the script in order. The range checks tie each
// scripted number to the draw it was meant for: a draw added or left out shifts the rest and tends
// to show up here.
int NextDialogueShuffleDraw(int iMinimum, int iMaximum)
{
    EXPECT_FALSE(DialogueShuffleDraws().empty()) << "a draw the script did not expect";
    // EXPECT does not end the function, so an empty script has to return here; front() on an empty
    // vector is undefined.
    if (DialogueShuffleDraws().empty())
        return iMinimum;
    const int i = DialogueShuffleDraws().front();
    DialogueShuffleDraws().erase(DialogueShuffleDraws().begin());
    EXPECT_GE(i, iMinimum);
    EXPECT_LE(i, iMaximum);
    return i;
}

TEST_F(DialogueFixture, AShuffleFollowsThePrimeSearchsOrderAndDrawsANewOneWhenUsedUp)
{
    // Four lines walk the prime 5. Draws 1, 1, 1 make the step (1 x 4 + 1) x 4 + 1 = 21, which
    // from start 0 visits 1, 2, 3, (4 skipped), 0; draws 1, 1, 2 make 22, which from start 1
    // visits 3, 0, 2, (4 skipped), 1. The ninth play chooses the tenth line: a third order.
    DialogueShuffleDraws() = {1, 1, 1, 0, 1, 1, 2, 1, 1, 1, 1, 0};
    // The twelve numbers are three orders of four draws each. Modulo the prime 5 the step 21 is 1
    // and the step 22 is 2, which gives the visits above. The function must be in place before the
    // first GetNextLine, which already draws.
    Kelto_PrimeSearch::SetRandomFunction(&NextDialogueShuffleDraw);
    Kelto_Dialogue_Event* pxFour = Event("ShuffleOrder", 3, 4);
    std::vector<s32> aiPlayed;
    for (int i = 0; i < 9; ++i)
        aiPlayed.push_back(pxFour->GetNextLine());
    // Taken off before the results are compared, so that later tests do not draw from the used-up
    // script.
    Kelto_PrimeSearch::SetRandomFunction(nullptr);
    // Line 0 first; each choice takes effect one play later.
    EXPECT_EQ(aiPlayed, (std::vector<s32>{0, 1, 2, 3, 0, 3, 0, 2, 1}));
    EXPECT_TRUE(DialogueShuffleDraws().empty()) << "a new order is drawn each time one is used up";
}

// A name defined again finds the record it named first: within one bank that is reported and
// the later definition is skipped; a level read again into a new bank keeps what was played.
TEST_F(DialogueFixture, ARecordDefinedTwiceKeepsItsFirstDefinitionAndItsPlayHistory)
{
    const u32 uLEVEL_BANK = Kelto_GetHashID("DialogueTwiceLevel");
    // The records created below go into this bank, which is why freeing it later takes the
    // templates with it.
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uLEVEL_BANK, "DialogueTwiceLevel", 0));
    Kelto_Dialogue_Event* pxFirst = Event("Twice", 1, 3);
    // Moves game time on by 2 s, so that the play time to be kept differs from 0 and cannot be
    // mistaken for an event not yet played.
    m_xClock.StepFrames(20, 0.1f);
    EXPECT_EQ(pxFirst->GetNextLine(), 0);
    EXPECT_EQ(pxFirst->GetNextLine(), 1);
    pxFirst->MarkPlayed();
    const f32 fPlayed = pxFirst->m_fLastPlayTime;
    ASSERT_GT(fPlayed, 0.0f);
    Kelto_Dialogue_Line* pxLine = Line("TwiceLine");
    // The values set on the line and the templates are markers: a second definition that reset or
    // replaced a record would lose them.
    pxLine->m_fValue4 = 4.0f;
    Kelto_Dialogue_EventTemplate* pxEventTemplate = Kelto_Dialogue_Data::CreateEventTemplate("TwiceTemplate", nullptr);
    pxEventTemplate->m_fVolume = 0.5f;
    Kelto_Dialogue_LineTemplate* pxLineTemplate = Kelto_Dialogue_Data::CreateLineTemplate("TwiceTemplate", nullptr);
    pxLineTemplate->m_bStreamed = true;
    // From here the count covers the second definitions alone.
    m_xAsserts.Clear();

    // Each kind of record, found again: the same record, the flag set, and a report in the same bank.
    auto FindAgain = [](bool* pbExisted) -> std::vector<const void*> {
        std::vector<const void*> apx;
        // The four flags are combined with and, so the caller sees true only if each of the four
        // records was found.
        bool b = false;
        apx.push_back(Kelto_Dialogue_Data::CreateEvent("Twice", &b));
        *pbExisted = b;
        apx.push_back(Kelto_Dialogue_Data::CreateLine("TwiceLine", &b));
        *pbExisted = *pbExisted && b;
        apx.push_back(Kelto_Dialogue_Data::CreateEventTemplate("TwiceTemplate", &b));
        *pbExisted = *pbExisted && b;
        apx.push_back(Kelto_Dialogue_Data::CreateLineTemplate("TwiceTemplate", &b));
        *pbExisted = *pbExisted && b;
        return apx;
    };
    const std::vector<const void*> apxFirst{pxFirst, pxLine, pxEventTemplate, pxLineTemplate};
    bool bExisted = false;
    EXPECT_EQ(FindAgain(&bExisted), apxFirst);
    EXPECT_TRUE(bExisted);
    // The searched text is the common beginning of the four set names, so one report per kind of
    // record makes 4. The loop below then checks that each set was named.
    EXPECT_EQ(m_xAsserts.Count("Resource already present in this Resource Bank for Resource Set Dialogue"), 4u)
        << m_xAsserts.Text();
    for (const char* szSet : {"Dialogue Events", "Dialogue Lines", "Dialogue Event Templates", "Dialogue Line Templates"})
        EXPECT_TRUE(m_xAsserts.Has(std::string("for Resource Set ") + szSet)) << szSet;
    EXPECT_EQ(pxFirst->m_iPlaybackType, 1);
    EXPECT_EQ(pxLine->m_fValue4, 4.0f);
    EXPECT_EQ(pxEventTemplate->m_fVolume, 0.5f);
    EXPECT_TRUE(pxLineTemplate->m_bStreamed);

    // The level read again: its bank is freed and made anew. The event and the line are found,
    // quietly, with the lines the event played and the next it chose; the templates, which hold no
    // history, are made anew, so that the combined template record (which refuses a name it finds)
    // reads again.
    ASSERT_TRUE(Kelto_Resource_System::DestroyResourceBank(uLEVEL_BANK));
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uLEVEL_BANK, "DialogueTwiceLevel", 0));
    m_xAsserts.Clear();
    bool b = true;
    EXPECT_EQ(Kelto_Dialogue_Data::CreateEvent("Twice", &b), pxFirst);
    EXPECT_TRUE(b);
    EXPECT_EQ(Kelto_Dialogue_Data::CreateLine("TwiceLine", &b), pxLine);
    EXPECT_TRUE(b);
    // b still holds true from the line above, so the false expected next shows that the call wrote
    // it.
    Kelto_Dialogue_Data::CreateEventTemplate("TwiceTemplate", &b);
    EXPECT_FALSE(b);
    Kelto_Dialogue_Data::CreateLineTemplate("TwiceTemplate", &b);
    EXPECT_FALSE(b);
    // The new bank held none of these names yet, so finding the old event and line in it is no
    // double definition and is not reported.
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_EQ(pxFirst->m_iLastPlayedLine, 1);
    EXPECT_EQ(pxFirst->m_iNextLine, 2);
    EXPECT_EQ(pxFirst->m_fLastPlayTime, fPlayed);
    EXPECT_EQ(pxFirst->GetNextLine(), 2);
    Kelto_Resource_System::DestroyResourceBank(uLEVEL_BANK);
}

TEST_F(DialogueFixture, ReplayIntervalProbabilityAndCharacterMaps)
{
    Kelto_Dialogue_Event* px = Event("Replay", 1, 1);
    px->m_fReplayInterval = 10.0f;
    m_xClock.StepFrames(50, 0.1f);
    px->MarkPlayed();
    const f32 fPlayed = Kelto_Timers::GetGameTime();
    // 99 steps of 0.1 s make about 9.9 s, just short of the interval, and two more make about 10.1
    // s. Exactly 100 steps are avoided, since the rounding of the added steps could fall on either
    // side of 10.
    m_xClock.StepFrames(99, 0.1f);
    EXPECT_LT(Kelto_Timers::GetGameTime() - fPlayed, 10.0f);
    EXPECT_FALSE(px->HasReplayIntervalPassed());
    m_xClock.StepFrames(2, 0.1f);
    EXPECT_TRUE(px->HasReplayIntervalPassed());

    px->m_ucPlayChance = 100;
    EXPECT_TRUE(px->RollProbability());
    // A chance of 0 has to fail whatever number is rolled, so it is tried repeatedly.
    px->m_ucPlayChance = 0;
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(px->RollProbability());

    const Kelto_Dialogue_CharacterMap xMap{{11u, 11900u}, {12u, 11901u}};
    EXPECT_EQ(Kelto_Dialogue_Data::LookupCharacter(xMap, 12u), 11901u);
    // A character that the map lacks gives 999, the GUID these tests also pass where no one in
    // particular speaks or is to be notified.
    EXPECT_EQ(Kelto_Dialogue_Data::LookupCharacter(xMap, 13u), 999u);
}

TEST_F(DialogueFixture, HandlesArbitrationAndSelfRelease)
{
    Kelto_Dialogue_Line* pxA = Line("A");
    s32 aiHandles[3] = {-1, -1, -1};
    // Three different speakers, so that none interrupts another, and each line takes the lowest
    // free slot. After the handle come the GUID and the node to notify, the priority, and a
    // template key left at 0.
    for (u32 u = 0; u < 3; ++u)
        Kelto_Dialogue_System::PlayLine(pxA, 11900u + u, &aiHandles[u], 999, 0, 100, 0);
    EXPECT_EQ(aiHandles[0], 0);
    EXPECT_EQ(aiHandles[1], 1);
    EXPECT_EQ(aiHandles[2], 2);
    // StopLine takes the handle by reference and sets it to -1. The freed slot 1 is the lowest
    // free one, so the next play gets it.
    Kelto_Dialogue_System::StopLine(aiHandles[1]);
    EXPECT_EQ(aiHandles[1], -1);
    s32 iAgain = -1;
    Kelto_Dialogue_System::PlayLine(pxA, 11910u, &iAgain, 999, 0, 100, 0);
    EXPECT_EQ(iAgain, 1);

    // Equal priority interrupts the speaker's line; lower is refused.
    s32 iSame = -1;
    // The speaker's old line gives up slot 0 before the new one looks for a place, so the handle
    // is 0 again. With priority 50 against 100 the running line stays and the handle remains -1.
    Kelto_Dialogue_System::PlayLine(pxA, 11900u, &iSame, 999, 0, 100, 0);
    EXPECT_EQ(iSame, 0);
    s32 iLower = -1;
    Kelto_Dialogue_System::PlayLine(pxA, 11900u, &iLower, 999, 0, 50, 0);
    EXPECT_EQ(iLower, -1);

    s32 iMinus = -1;
    // A handle that holds no line must be accepted and left alone, since callers start with -1.
    Kelto_Dialogue_System::StopLine(iMinus);
    EXPECT_EQ(iMinus, -1);

    // An owned line stays after it ends; a self-releasing one is freed.
    Kelto_Dialogue_System::StopAll(true);
    s32 iOwned = -1;
    // Passing a handle makes the caller the owner, who must call StopLine to free the slot. With a
    // null handle there is no one to do so, and the system frees the slot itself.
    Kelto_Dialogue_System::PlayLine(pxA, 11901u, &iOwned, 999, 0, 100, 0);
    Kelto_Dialogue_System::PlayLine(pxA, 11902u, nullptr, 999, 0, 100, 0);
    EXPECT_EQ(Kelto_Dialogue_System::GetNumActive(), 2u);
    // With no voice to wait for, four updates are enough for both lines to end. The owned one
    // still counts as active, though it is no longer playing.
    for (int i = 0; i < 4; ++i)
        Kelto_Dialogue_System::Update();
    EXPECT_EQ(Kelto_Dialogue_System::GetNumActive(), 1u);
    EXPECT_FALSE(Kelto_Dialogue_System::IsLinePlaying(iOwned));

    Kelto_Dialogue_Event* pxEvent = Event("Conversation", 0, 2);
    s32 iEvent = -1;
    // Event handles start at 50, so a handle alone tells an event from a line, and the same calls
    // serve both.
    Kelto_Dialogue_System::PlayEvent(pxEvent, 11920u, &iEvent);
    EXPECT_EQ(iEvent, 50);
}

TEST_F(DialogueFixture, ShortPayloadsAreDroppedAndReported)
{
    Line("Short");
    Kelto_Network_InitParams xParams;
    // A local server without an external network is enough to allocate messages and handle them on
    // the spot.
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    // The sizes fall short of what the handlers read. Message 74, for example, needs the 4 bytes
    // of a line hash and gets 3, 203 gets 7 of 8, and 209 gets 19 of 20. A handler must check the
    // size before it reads, and no line may start.
    const struct
    {
        u16 usID;
        u32 uSize;
    } axCases[] = {{74, 3}, {75, 0}, {202, 23}, {203, 7}, {209, 19}, {210, 3}};
    for (const auto& x : axCases)
    {
        std::vector<u8> auc(x.uSize, 0);
        // data() of an empty vector may or may not be null, so size 0 passes null outright.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, x.uSize, 0, auc.empty() ? nullptr : auc.data());
        ASSERT_NE(pxMessage, nullptr);
        Kelto_Dialogue_System::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(Kelto_Dialogue_System::GetNumActive(), 0u) << x.usID;
    }
    EXPECT_TRUE(m_xAsserts.Has("too few"));

    // A full 74 plays.
    u8 aucLine[4];
    // Message 74 carries nothing but the line's hash, copied in the machine's own byte order.
    const u32 uHash = Kelto_GetHashID("Short");
    std::memcpy(aucLine, &uHash, 4);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(74, 4, 0, aucLine);
    Kelto_Dialogue_System::HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(Kelto_Dialogue_System::GetNumActive(), 1u);
    Kelto_Dialogue_System::StopAll(true);
    Kelto_Network::Shutdown();
}

TEST_F(DialogueFixture, SegmentedSubtitleShowsEachPartInItsTime)
{
    // The hook's lambda captures nothing, so what it records has to be static. It is cleared
    // because a static outlives a single run of the test.
    static std::vector<std::u16string> s_asShown;
    s_asShown.clear();
    Kelto_Dialogue_System::SetSubtitleHook([](const char16_t* pc) { s_asShown.push_back(pc); });
    Kelto_Dialogue_Line* px = Line("Segmented", u"aaaaa|bbbbb");
    Kelto_Dialogue_System::StartSubtitle(px, 999, 4.0f, true);
    std::vector<std::pair<f32, std::u16string>> axSeen;
    for (int i = 0; i < 420; ++i)
    {
        m_xClock.StepFrames(1, 0.01f);
        // Cleared before each frame, so that an empty list means nothing was shown in that frame
        // and not that the text stayed the same.
        s_asShown.clear();
        Kelto_Dialogue_System::RenderSubtitle();
        axSeen.push_back({0.01f * (f32)(i + 1), s_asShown.empty() ? u"" : s_asShown.back()});
    }
    // Entry i was taken at 0.01 x (i + 1) seconds. The change to the second part falls between
    // 1.51 and 1.71 s, earlier than half of the 4 s asked for, and the text is gone by 3.91 s.
    EXPECT_EQ(axSeen[0].second, u"aaaaa");
    EXPECT_EQ(axSeen[150].second, u"aaaaa");  // 1.51 s
    EXPECT_EQ(axSeen[170].second, u"bbbbb");  // 1.71 s
    EXPECT_EQ(axSeen[390].second, u"");       // 3.91 s
    EXPECT_EQ(Kelto_Dialogue_System::GetSubtitleText()[0], 0);
    Kelto_Dialogue_System::SetSubtitleHook(nullptr);

    Kelto_Dialogue_Line* pxLong = Line("Long", std::u16string(600, u'x'));
    // A text of 600 characters is cut to 511. The 1 s asked for comes out as 2.5 s on screen.
    Kelto_Dialogue_System::StartSubtitle(pxLong, 999, 1.0f, false);
    EXPECT_EQ(std::u16string(Kelto_Dialogue_System::GetSubtitleText()).size(), 511u);
    EXPECT_FLOAT_EQ(Kelto_Dialogue_System::GetSubtitleDisplayTime(), 2.5f);
}

TEST_F(DialogueFixture, WithoutAGameHookTheSubtitleIsPrintedCentredAtTheTopInTheDefaultFont)
{
    // The font system's console items need the console, up before the fonts and down after them.
    struct Console
    {
        Console() { Kelto_CommandConsole::Initialise(); }
        ~Console() { Kelto_CommandConsole::Shutdown(); }
    } xConsole;
    // Declared after the console, so it is destroyed before it, also when a failed ASSERT leaves
    // the test early.
    FontSystemFixture xFonts;
    ASSERT_TRUE(xFonts.Load({AsciiFont("Subtitles")}));
    Kelto_Dialogue_System::SetSubtitleHook(nullptr);
    const Kelto_Dialogue_Line* pxLine = Line("Shown", u"Hello there");
    Kelto_Dialogue_System::StartSubtitle(pxLine, 999, 4.0f, true);
    m_xClock.StepFrames(1, 0.01f);
    Kelto_Dialogue_System::RenderSubtitle();
    std::string sText;
    // One quad is recorded per character, the space included, in reading order, so the text can be
    // put together again from them.
    for (const RecordedQuad& q : RecordedQuads())
    {
        sText += static_cast<char>(QuadCharacter(q));
        EXPECT_EQ(0xFFFFFFFFu, q.uColour);
        EXPECT_GE(q.fY0, 0.0f);
        EXPECT_LE(q.fY1, 0.125f * 600.0f) << "the top eighth of the 800 x 600 screen";
    }
    EXPECT_EQ("Hello there", sText);
    // front() and back() below need at least one quad, hence an ASSERT rather than an EXPECT.
    ASSERT_FALSE(RecordedQuads().empty());
    // The middle of the text, from the left edge of its first quad to the right edge of its last,
    // should lie at half of 800, give or take one pixel.
    EXPECT_NEAR(400.0f, (RecordedQuads().front().fX0 + RecordedQuads().back().fX1) / 2.0f, 1.0f);
    // A shown subtitle is drawn once a frame; an ended one not at all.
    RecordedQuads().clear();
    Kelto_Dialogue_System::EndSubtitle(pxLine);
    Kelto_Dialogue_System::RenderSubtitle();
    EXPECT_TRUE(RecordedQuads().empty());
}

TEST_F(DialogueFixture, VoicelessMachineHoldsALineForItsSubtitleTime)
{
    Kelto_Dialogue_System::SetVoicelessMachine(true);
    // 60 characters at 12 a second take 5 s to read. The line must still play after 48 steps of
    // 0.1 s, at 4.8 s, and be over after 52, at 5.2 s.
    Kelto_Dialogue_Line* px = Line("Voiceless", std::u16string(60, u'a'));
    s32 iHandle = -1;
    Kelto_Dialogue_System::PlayLine(px, 999, &iHandle, 999, 0, 100, 0);
    for (int i = 0; i < 48; ++i)
    {
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Dialogue_System::Update();
    }
    EXPECT_TRUE(Kelto_Dialogue_System::IsLinePlaying(iHandle));
    for (int i = 0; i < 4; ++i)
    {
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Dialogue_System::Update();
    }
    EXPECT_FALSE(Kelto_Dialogue_System::IsLinePlaying(iHandle));
}

// A request that names a GUID to notify, here 11941 with node 3 or 4, gets a notification when its
// line is stopped or refused, but it is queued only while this machine is the server.
TEST_F(DialogueFixture, NotificationsAreQueuedOnlyOnTheServerAndDroppedByStopAll)
{
    Kelto_Dialogue_Line* px = Line("Notified");
    s32 iHandle = -1;
    Kelto_Dialogue_System::PlayLine(px, 11940u, &iHandle, 11941u, 3, 100, 0);
    // The network has not been started yet, so the same stop that queues a notification further
    // down queues nothing here.
    Kelto_Dialogue_System::StopLine(iHandle);
    EXPECT_EQ(Kelto_Dialogue_System::GetQueuedNotificationCount(), 0u) << "not the server";

    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    Kelto_Dialogue_System::PlayLine(px, 11940u, &iHandle, 11941u, 3, 100, 0);
    Kelto_Dialogue_System::StopLine(iHandle);
    // Refused (a lower priority for a busy speaker) and no-guid requests.
    s32 iBusy = -1;
    // This line asks for no notification, since its GUID is 999, and keeps its speaker busy at
    // priority 100. The request after it, at priority 10, is refused. The two queued entries are
    // thus the stopped line and the refusal.
    Kelto_Dialogue_System::PlayLine(px, 11942u, &iBusy, 999u, 0, 100, 0);
    s32 iRefused = -1;
    Kelto_Dialogue_System::PlayLine(px, 11942u, &iRefused, 11941u, 4, 10, 0);
    EXPECT_EQ(iRefused, -1);
    EXPECT_EQ(Kelto_Dialogue_System::GetQueuedNotificationCount(), 2u);
    // StopAll has to empty the queue as well as the slots, or results of lines from before it
    // would still be sent.
    Kelto_Dialogue_System::StopAll(true);
    EXPECT_EQ(Kelto_Dialogue_System::GetQueuedNotificationCount(), 0u);
    Kelto_Network::Shutdown();
}

TEST_F(DialogueFixture, StopMessageFreesOnlyTheFirstSlotPlayingTheLine)
{
    Kelto_Dialogue_Line* px = Line("Twice");
    // Neither line has an owner, yet both are still in their slots when the message comes, because
    // no Update runs in between.
    Kelto_Dialogue_System::PlayLine(px, 11943u, nullptr, 999u, 0, 100, 0);
    Kelto_Dialogue_System::PlayLine(px, 11944u, nullptr, 999u, 0, 100, 0);
    // Message 203 is 8 bytes long with the line's hash in the first four; the rest stays 0 here.
    u8 aucData[8] = {};
    const u32 uHash = px->m_uNameHash;
    std::memcpy(aucData, &uHash, 4);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(203, 8, 0, aucData);
    Kelto_Dialogue_System::HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    // A free slot reads as null. The search stops at its first match, so the other speaker's copy
    // in slot 1 goes on.
    EXPECT_EQ(Kelto_Dialogue_System::GetLineSlot(0), nullptr);
    ASSERT_NE(Kelto_Dialogue_System::GetLineSlot(1), nullptr);
    EXPECT_EQ(Kelto_Dialogue_System::GetLineSlot(1)->m_uSpeakerGuid, 11944u);
    Kelto_Dialogue_System::StopAll(true);
    Kelto_Network::Shutdown();
}

TEST_F(DialogueFixture, PlaybackStatesOfLines)
{
    // A positional line whose speaker cannot be found is idle at its first update.
    Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH)->m_uFlags = 0x00u;
    // With flag bit 0 clear the line needs a position, and nothing supplies one for GUID 11945. An
    // idle line no longer counts as playing but still holds its slot, so it has to be stopped
    // before slot 0 is used again.
    Kelto_Dialogue_Line* px = Line("Positional");
    s32 iHandle = -1;
    Kelto_Dialogue_System::PlayLine(px, 11945u, &iHandle, 999u, 0, 100, 0);
    Kelto_Dialogue_System::Update();
    EXPECT_EQ(Kelto_Dialogue_System::GetLineSlot(0)->m_iState, Kelto_Dialogue_ActiveLine::STATE_IDLE);
    EXPECT_FALSE(Kelto_Dialogue_System::IsLinePlaying(iHandle));
    Kelto_Dialogue_System::StopLine(iHandle);

    // Paused, a voice-over line keeps its state; resumed, it goes on.
    Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH)->m_uFlags = 0x01u;
    Kelto_Dialogue_System::PlayLine(px, 999u, &iHandle, 999u, 0, 100, 0);
    // The line has had no update yet, so it is still in its first state. Three updates while
    // paused must not move it, and a single one after ResumeAll takes it on to the voice.
    Kelto_Dialogue_System::PauseAll();
    for (int i = 0; i < 3; ++i)
        Kelto_Dialogue_System::Update();
    EXPECT_EQ(Kelto_Dialogue_System::GetLineSlot(0)->m_iState, Kelto_Dialogue_ActiveLine::STATE_START_SOUND);
    Kelto_Dialogue_System::ResumeAll();
    Kelto_Dialogue_System::Update();
    EXPECT_EQ(Kelto_Dialogue_System::GetLineSlot(0)->m_iState, Kelto_Dialogue_ActiveLine::STATE_VOICE);
    Kelto_Dialogue_System::StopLine(iHandle);

    // A restored line starts again at its start sound.
    Kelto_Dialogue_ActiveLine* pxRestored = Kelto_Dialogue_System::CreateRestoredLine(2, 4);
    // The slot gets the line and its template as keys, the form in which saved lines hold them, so
    // both have to be set before the update that starts it.
    pxRestored->m_uLineKey = px->m_uNameHash;
    pxRestored->m_uEventTemplateKey = Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH;
    pxRestored->m_iState = Kelto_Dialogue_ActiveLine::STATE_RESTORED;
    Kelto_Dialogue_System::Update();
    EXPECT_EQ(pxRestored->m_iState, Kelto_Dialogue_ActiveLine::STATE_START_SOUND);
}

TEST_F(DialogueFixture, ConversationsWaitTheirDelaysAndMapTheirSpeakers)
{
    Kelto_Dialogue_Event* px = Event("Sequence", 0, 3);
    // The delays are 1, 2 and 3 s, and each is waited out after its line: the second line starts
    // about 1 s after the first, the third about 2 s after that, and the conversation ends about 3
    // s later.
    for (u32 u = 0; u < 3; ++u)
        px->m_axLines[u].m_fLineValue = (f32)(u + 1);
    // Only the first line is given a character that the map knows, so it speaks as 11946 while the
    // second falls back to 999.
    Kelto_Dialogue_Data::FindLine(px->m_axLines[0].m_uLineKey)->m_uLineValue = 21u;
    s32 iHandle = -1;
    Kelto_Dialogue_System::PlayEventWithCharacterMap(px, {{21u, 11946u}}, &iHandle);
    ASSERT_EQ(iHandle, 50);
    ASSERT_NE(Kelto_Dialogue_System::GetEventSlot(0)->m_pxLine, nullptr);
    EXPECT_EQ(Kelto_Dialogue_System::GetEventSlot(0)->m_pxLine->m_uSpeakerGuid, 11946u);
    std::vector<f32> afStarts;
    s32 iLast = -1;
    f32 fTime = 0.0f;
    // The limit of 10 s lies well above the 6 s of delays, so a conversation that hangs ends the
    // loop and fails the checks below it.
    while (Kelto_Dialogue_System::IsLinePlaying(iHandle) && fTime < 10.0f)
    {
        const Kelto_Dialogue_ActiveEvent* pxActive = Kelto_Dialogue_System::GetEventSlot(0);
        // A change of index marks the start of a line.
        if (pxActive->m_iLastLineIndex != iLast)
        {
            iLast = pxActive->m_iLastLineIndex;
            afStarts.push_back(fTime);
            // The event may have no active line while it waits out a delay, so the pointer is
            // checked first.
            if (pxActive->m_pxLine && iLast == 1)
            {
                EXPECT_EQ(pxActive->m_pxLine->m_uSpeakerGuid, 999u) << "the map lacks its character";
            }
        }
        m_xClock.StepFrames(1, 0.05f);
        fTime += 0.05f;
        Kelto_Dialogue_System::Update();
    }
    ASSERT_EQ(afStarts.size(), 3u);
    // The tolerance of 0.25 s is five steps of 0.05 s; it covers the updates a line needs to pass
    // through its own states.
    EXPECT_NEAR(afStarts[1] - afStarts[0], 1.0f, 0.25f);
    EXPECT_NEAR(afStarts[2] - afStarts[1], 2.0f, 0.25f);
    EXPECT_NEAR(fTime - afStarts[2], 3.0f, 0.25f);
    // The event is owned through iHandle, so it keeps its slot until this call; the next event
    // then gets slot 0.
    Kelto_Dialogue_System::StopLine(iHandle);

    Kelto_Dialogue_Event* pxDelayed = Event("Delayed", 1, 1);
    // These two values bound the wait before the event starts. It is chosen inside PlayEvent, as
    // the state is already WAIT before any update, and has to lie between 2 and 4 s.
    pxDelayed->m_fValue2 = 2.0f;
    pxDelayed->m_fValue3 = 4.0f;
    Kelto_Dialogue_System::PlayEvent(pxDelayed, 11947u, &iHandle);
    const Kelto_Dialogue_ActiveEvent* pxWaiting = Kelto_Dialogue_System::GetEventSlot(0);
    ASSERT_NE(pxWaiting, nullptr);
    EXPECT_EQ(pxWaiting->m_iState, Kelto_Dialogue_ActiveEvent::EVENT_STATE_WAIT);
    EXPECT_GE(pxWaiting->m_fValue, 2.0f);
    EXPECT_LE(pxWaiting->m_fValue, 4.0f);
}

TEST_F(DialogueFixture, SavedRecordsWithHandlesOutsideTheirTablesFailTheLoad)
{
    Line("Saved");
    // Line handles have to lie below 50 and event handles from 50 up. The rows that fail use an
    // event's handle for a line, a negative handle, the same handle twice, and a line's handle for
    // an event.
    const struct
    {
        std::vector<s32> aiLines;
        std::vector<s32> aiEvents;
        bool bLoads;
    } axCases[] = {
        {{0, 3}, {50}, true},
        {{50}, {}, false},
        {{-1}, {}, false},
        {{2, 2}, {}, false},
        {{}, {49}, false},
    };
    for (const auto& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        // Each list is written as its count followed by its records, lines before events, and the
        // reader depends on that order.
        xOut << (s32)x.aiLines.size();
        for (s32 iHandle : x.aiLines)
        {
            Kelto_Dialogue_ActiveLine xLine;
            xLine.m_iHandle = iHandle;
            xLine.m_uLineKey = Kelto_GetHashID("Saved");
            xLine.WriteToChunkStream(xOut);
        }
        xOut << (s32)x.aiEvents.size();
        for (s32 iHandle : x.aiEvents)
        {
            Kelto_Dialogue_ActiveEvent xEvent;
            xEvent.m_iHandle = iHandle;
            xEvent.WriteToChunkStream(xOut);
        }
        const std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), static_cast<const void*>(auc.data()));
        Kelto_Chunk_Dialogue_InGame xChunk;
        // The stream holds the chunk's body without a header, so the version is set by hand.
        xChunk.m_xHeader.m_uVersion = 2;
        EXPECT_EQ(xChunk.Process(xIn), x.bLoads);
        // A failed load must leave nothing behind. With handles 2 and 2 the first record is valid
        // by itself, yet no line may remain active.
        EXPECT_EQ(Kelto_Dialogue_System::GetNumActive(), x.bLoads ? x.aiLines.size() + x.aiEvents.size() : 0u);
        Kelto_Dialogue_System::StopAll(true);
    }
}

TEST_F(DialogueFixture, DebugPageShortensNamesAndRecordsStartsSeenWhileDrawn)
{
    const std::string sForty = "abcdefghijklmnopqrstuvwxyz0123456789WXYZ";
    // The limit of 30 is made up of the first 26 characters, two dots and the last 2. A name that
    // fits is returned unchanged.
    EXPECT_EQ(Kelto_Dialogue_System::ShortenDebugName(sForty.c_str(), 30), sForty.substr(0, 26) + ".." + "YZ");
    EXPECT_EQ(Kelto_Dialogue_System::ShortenDebugName("short", 30), "short");

    const Kelto_Vector_2 xTop(0.0f, 0.0f);
    const Kelto_Vector_2 xBottom(400.0f, 400.0f);
    // Starts are noticed by the page when it is drawn, so it is drawn once beforehand. The line
    // played and stopped between the two draws leaves no entry, while the one still active at the
    // second draw is recorded.
    Kelto_Dialogue_System::RenderDebug(xTop, xBottom);
    s32 iGone = -1;
    Kelto_Dialogue_System::PlayLine(Line("Unseen"), 11948u, &iGone, 999u, 0, 100, 0);
    Kelto_Dialogue_System::StopLine(iGone);
    s32 iSeen = -1;
    Kelto_Dialogue_System::PlayLine(Line("Seen"), 11949u, &iSeen, 999u, 0, 100, 0);
    Kelto_Dialogue_System::RenderDebug(xTop, xBottom);
    std::vector<std::string> asRing;
    // The list has eight places, and unused ones are empty strings. The [L] in the entry marks a
    // line.
    for (u32 u = 0; u < 8; ++u)
        if (Kelto_Dialogue_System::GetRecentActivity(u)[0] != 0)
            asRing.push_back(Kelto_Dialogue_System::GetRecentActivity(u));
    EXPECT_EQ(asRing, (std::vector<std::string>{"[L] Seen"}));
}

TEST_F(DialogueFixture, AMissingMixerChannelIsReportedOnce)
{
    Kelto_Dialogue_EventTemplate* px = Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
    px->m_xMixingChannelName = "NoSuchChannel";
    // The lookup goes by the key, while the name is what appears in the report, so the two are set
    // to match.
    px->m_uMixingChannelKey = Kelto_GetHashID("NoSuchChannel");
    // The result is null each time, but the report must not be repeated, since a playing line can
    // ask again and again.
    EXPECT_EQ(px->GetMixingChannel(), nullptr);
    EXPECT_EQ(px->GetMixingChannel(), nullptr);
    EXPECT_EQ(m_xAsserts.Count("Failed to get mixer NoSuchChannel"), 1u);
}

TEST_F(DialogueFixture, OnAVoicedPlatformAPositionalLineStartsASpatialVoice)
{
    kelto_audio_test::FakePlatform::Install();
    // The hook writes the position and tells by its return value whether the speaker was found,
    // which is so for 11940 alone.
    Kelto_Dialogue_System::SetSpeakerPositionHook([](u32 uGuid, Kelto_Vector_3& rx) {
        rx = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        return uGuid == 11940u;
    });
    Kelto_Dialogue_EventTemplate* pxTemplate =
        Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
    // With bit 0 clear the line is placed at its speaker, which the spatial mapping and the
    // position checked below depend on.
    pxTemplate->m_uFlags = 0x00u;
    pxTemplate->m_fMinimumDistance = 7.0f;
    pxTemplate->m_fMaximumDistance = 40.0f;
    s32 iHandle = -1;
    Kelto_Dialogue_System::PlayLine(Line("Voiced", u"Hello"), 11940u, &iHandle, 999u, 0, 100, 0);
    Kelto_Dialogue_System::Update();
    const Kelto_Dialogue_ActiveLine* pxLine = Kelto_Dialogue_System::GetLineSlot(0);
    ASSERT_NE(pxLine, nullptr);
    EXPECT_EQ(pxLine->m_iState, Kelto_Dialogue_ActiveLine::STATE_VOICE);
    const kelto_audio_test::FakeVoice* pxVoice = kelto_audio_test::FakePlatform::Voice(pxLine->m_iDialogueVoice);
    ASSERT_NE(pxVoice, nullptr);
    EXPECT_EQ(pxVoice->GetSpeakerMappingType(), (u32)KELTO_SPEAKER_MAPPING_SPATIAL);
    EXPECT_TRUE(pxVoice->HasPosition());
    EXPECT_EQ(pxVoice->m_uPlays, 1u);
    Kelto_Dialogue_System::StopLine(iHandle);
    EXPECT_EQ(kelto_audio_test::FakePlatform::Voice(0), nullptr) << "the voice is released with its line";
    // The hook and the fake platform are global, so both are taken off again before the next test.
    Kelto_Dialogue_System::SetSpeakerPositionHook(nullptr);
    kelto_audio_test::FakePlatform::Uninstall();
}

// On the fake voiced platform the event template decides: a voice-over line of speaker 999
// starts an unpositioned voice; the template's mixer preset is queued once while the voice plays
// and unqueued when the line goes; with flag bit 6 the line holds after its voice for the text's
// reading time (12 characters a second, at least 1 s).
TEST_F(DialogueFixture, OnAVoicedPlatformTheTemplateDecidesPositionPresetAndHold)
{
    kelto_audio_test::FakePlatform::Install();
    Kelto_Sound_Mixer_System::Initialise();
    // The bottom of the stack is the mixer's default preset, which a level's mixer data brings.
    Kelto_Sound_Mixer_System::CreatePreset("Default");
    Kelto_Sound_Mixer_System::CreatePreset("TestLevel70Duck");
    const u32 uDUCK = Kelto_GetHashID("TestLevel70Duck");
    Kelto_Dialogue_EventTemplate* pxTemplate =
        Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
    // Bit 0 makes the line a voice-over, so it needs no position, and 0x40 is bit 6, the hold
    // after the voice.
    pxTemplate->m_uFlags = 0x01u | 0x40u;
    pxTemplate->m_uMixerPresetKey = uDUCK;
    const struct
    {
        // 60 characters at 12 a second give 5 s, or 50 updates. 6 characters would give 0.5 s, so
        // the minimum of 1 s applies, or 10 updates.
        u32 uCharacters;
        int iHoldFrames; // updates of 0.1 s after the voice ended
    } axCases[] = {{60, 50}, {6, 10}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.uCharacters);
        s32 iHandle = -1;
        // The count is part of the name, so each case gets a line record of its own.
        Kelto_Dialogue_System::PlayLine(Line(("Held" + std::to_string(x.uCharacters)).c_str(),
                                             std::u16string(x.uCharacters, u'a')),
                                        999u, &iHandle, 999u, 0, 100, 0);
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Dialogue_System::Update();
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Dialogue_System::Update();
        const Kelto_Dialogue_ActiveLine* pxLine = Kelto_Dialogue_System::GetLineSlot(0);
        ASSERT_NE(pxLine, nullptr);
        ASSERT_EQ(pxLine->m_iState, Kelto_Dialogue_ActiveLine::STATE_VOICE);
        kelto_audio_test::FakeVoice* pxVoice = kelto_audio_test::FakePlatform::Voice(pxLine->m_iDialogueVoice);
        ASSERT_NE(pxVoice, nullptr);
        EXPECT_FALSE(pxVoice->HasPosition());
        EXPECT_NE(pxVoice->GetSpeakerMappingType(), (u32)KELTO_SPEAKER_MAPPING_SPATIAL);
        EXPECT_TRUE(Kelto_Sound_Mixer_System::IsPresetQueued(uDUCK));
        // The voice ends: the line holds for the text's time from the voice's start, then ends.
        pxVoice->m_bPlaying = false;
        int iFrames = 0;
        // The limit of 100 updates is twice the longest hold, so a line that does not end fails
        // the check instead of looping on.
        while (Kelto_Dialogue_System::IsLinePlaying(iHandle) && iFrames < 100)
        {
            m_xClock.StepFrames(1, 0.1f);
            Kelto_Dialogue_System::Update();
            ++iFrames;
        }
        // One update either way is allowed, because an update has already run since the voice
        // started and counts towards the hold.
        EXPECT_NEAR(iFrames, x.iHoldFrames, 1);
        // Queued once: the one unqueue when the line goes leaves it off the stack.
        Kelto_Dialogue_System::StopLine(iHandle);
        // The preset is looked up after a further update, which gives the systems a step to act on
        // the line's end.
        m_xClock.StepFrames(1, 0.1f);
        Kelto_Dialogue_System::Update();
        EXPECT_FALSE(Kelto_Sound_Mixer_System::IsPresetQueued(uDUCK));
    }
    // Taking the preset off more often than it was queued would raise this report.
    EXPECT_FALSE(m_xAsserts.Has("Preset applied in DeactivatePreset not found")) << m_xAsserts.Text();
    Kelto_Sound_Mixer_System::Shutdown();
    kelto_audio_test::FakePlatform::Uninstall();
}

// Once the dialogue system has started, a speaker's face handler is given the line's own
// facial animation hash (the field after the line's audio hash).
TEST_F(DialogueFixture, TheFaceHandlerGetsTheLinesFacialAnimation)
{
    Kelto_Dialogue_Line* px = Line("Faced", u"Hello");
    px->m_uValue2 = 0x51A7B1E3u;
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::GetDialogueFaceAnimationHash(*px), 0x51A7B1E3u);
    // A line without an animation gives 0, with no other hash put in its place.
    px->m_uValue2 = 0;
    EXPECT_EQ(Kelto_FacialAnimation_AnimationHandler::GetDialogueFaceAnimationHash(*px), 0u);
}
} // namespace
