// The numeric widget: stepping with and without a path, the key repeat, the record by version,
// the feedback text's formats, what reaches an int variable, and its value notifies.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_numeric.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_valuewidgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_Numeric Numeric;
typedef std::vector<std::string> Lines;

class GUIMenuNumericTest : public GUIMenuValueWidgetTest
{
protected:
    // The range goes in before the step, because a step larger than the range is refused with a
    // report and the old step stays. Setting the editing state directly lets HandleInput() step
    // the value without an accept press first.
    Numeric* AddNumeric(f32 fMin, f32 fMax, f32 fStep, f32 fValue)
    {
        Numeric* pxNumeric = AddWidget<Numeric>(m_pxPage, "Number");
        pxNumeric->SetMinAndMaxValue(fMin, fMax);
        pxNumeric->SetStepValue(fStep);
        pxNumeric->SetValue(fValue);
        pxNumeric->SetState(KELTO_GUIMENU_WIDGET_STATE_EDITING);
        return pxNumeric;
    }
    // The text becomes a child of the widget and is then named as its feedback element. The tests
    // call Update() before they read it with TextOf(), since that is where the widget writes the
    // text.
    static Kelto_GUIMenu_Element_Text* AddText(Numeric* pxNumeric)
    {
        Kelto_GUIMenu_Element_Text* pxText = new Kelto_GUIMenu_Element_Text;
        pxText->SetName("Feedback");
        pxNumeric->AddToThisContainer(pxText);
        pxNumeric->SetFeedbackTextElement(pxText);
        return pxText;
    }
    static std::string TextOf(const Kelto_GUIMenu_Element_Text* pxText) { return Kelto_ToUTF8(pxText->GetOwnText()); }
};
} // namespace

TEST_F(GUIMenuNumericTest, StepsWrapToTheOtherEndWithoutAPathAndStopAtTheEndsWithOne)
{
    // The range is 0 to 10 and the step is 3. Right from 9 would give 12, which wraps to 0 without
    // a path and stops at 10 with one. Left from 1 would give -2, which wraps to 10 or stops at 0.
    // From 4 the step lands on 7, inside the range, so neither rule applies.
    const struct
    {
        bool bPath;
        f32 fStart;
        u32 uInput;
        f32 fExpected;
    } axCases[] = {
        {false, 9.0f, KELTO_GUIMENU_INPUT_RIGHT, 0.0f},
        {false, 1.0f, KELTO_GUIMENU_INPUT_LEFT, 10.0f},
        {true, 9.0f, KELTO_GUIMENU_INPUT_RIGHT, 10.0f},
        {true, 1.0f, KELTO_GUIMENU_INPUT_LEFT, 0.0f},
        {false, 4.0f, KELTO_GUIMENU_INPUT_RIGHT, 7.0f},
    };
    for (const auto& c : axCases)
    {
        Numeric* pxNumeric = AddNumeric(0.0f, 10.0f, 3.0f, c.fStart);
        // A path among the widget's children is enough to change the rule; it needs no name and no
        // setter call.
        if (c.bPath)
            pxNumeric->AddToThisContainer(new Kelto_GUIMenu_Element_Path);
        Kelto_GUIMenu_InputData xInput = Input(c.uInput);
        // The result for right includes 0x40000, the bit the key repeat test sends for a held
        // right.
        EXPECT_EQ(c.uInput == KELTO_GUIMENU_INPUT_RIGHT ? 0x40008u : 0x20004u, pxNumeric->HandleInput(&xInput));
        EXPECT_EQ(c.fExpected, pxNumeric->GetValue()) << c.bPath << " " << c.fStart;
        // Exactly one value sound plays per step, also when the step wraps or is cut short at an
        // end.
        EXPECT_EQ((std::vector<u32>{VALUE_CHANGE}), m_xAudio.TakePlayed()) << c.bPath << " " << c.fStart;
        // Removing the widget before deleting it leaves the page without a pointer to it, and the
        // next case adds a new widget under the same name.
        m_pxPage->RemoveFromContainer(pxNumeric);
        delete pxNumeric;
    }
    EXPECT_EQ("", TakeReports());
}

TEST_F(GUIMenuNumericTest, HeldRightActsAtOnceAfterTheDelayThenEveryIntervalAndAFreshPressActsAtOnce)
{
    // With a range of 1000 and a step of 1 no action in these 125 frames can reach an end, so each
    // one shows as a change of the value.
    Numeric* pxNumeric = AddNumeric(0.0f, 1000.0f, 1.0f, 0.0f);
    std::vector<int> aiActed;
    for (int iFrame = 0; iFrame < 125; ++iFrame)
    {
        // The widget gets its frame time before the input. The value is read after Update(), so a
        // difference can come from HandleInput() alone.
        pxNumeric->Update(0.01f);
        const f32 fBefore = pxNumeric->GetValue();
        // Frames other than 0 and 80 carry the held bit without the press, so the key counts as
        // down throughout.
        Kelto_GUIMenu_InputData xInput = Input(iFrame == 0 || iFrame == 80 ? KELTO_GUIMENU_INPUT_RIGHT : 0x40000u);
        pxNumeric->HandleInput(&xInput);
        if (pxNumeric->GetValue() != fBefore)
            aiActed.push_back(iFrame);
    }
    // Frame 80's fresh press acts in its own frame and starts the delay again.
    // The frame times are not exact in binary, so a repeat may come a frame late.
    ASSERT_EQ(4u, aiActed.size());
    // At 0.01 seconds a frame, the first repeat after about 50 frames means a delay of 0.5
    // seconds, and the next 20 frames later an interval of 0.2. Without the press at frame 80
    // repeats would follow near 90 and 110; with the delay started again the next is due near 130,
    // after the loop has ended.
    EXPECT_EQ(0, aiActed[0]);
    EXPECT_NEAR(50, aiActed[1], 1);
    EXPECT_NEAR(70, aiActed[2], 1);
    EXPECT_EQ(80, aiActed[3]);
    // Without a request the repeat starts again: the next hold acts at once.
    Kelto_GUIMenu_InputData xNone = Input(0);
    pxNumeric->HandleInput(&xNone);
    Kelto_GUIMenu_InputData xHeld = Input(0x40000u);
    const f32 fBefore = pxNumeric->GetValue();
    pxNumeric->HandleInput(&xHeld);
    EXPECT_EQ(fBefore + 1.0f, pxNumeric->GetValue());
}

TEST_F(GUIMenuNumericTest, TheRecordReadsItsFieldsByVersionAndOlderDataTakesItsRangeFromTheVariable)
{
    int iNumber = 4;
    Kelto_CommandConsole::AddVar_Int(u"Test.Number", &iNumber, -5, 50);
    // The flags word exists from version 3 on, so 2 and 4 cover a record without it and one with
    // it.
    for (u32 v : {2u, 4u})
    {
        Kelto_GUIMenu_System::SetLoadingPage(m_pxPage);
        Numeric* pxNumeric = new Numeric;
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Number").Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get());
        x.U32(0);
        // The maximum comes first and the minimum second. A stored maximum of -2147483648 is read
        // as 2147483648, which is checked below.
        x.F32(-2147483648.0f).F32(2.0f).F32(1.0f);
        x.F32(1.0f).F32(0.5f).F32(0.25f).F32(1.0f).F32(0.2f).U32(1).U32(2).U32(0).U32(0).U32(0);
        x.Bytes(Kelto_TestGUIVarBlock("Test.Number").Get());
        x.F32(0.3f).F32(0.1f);
        if (v >= 3)
            x.U32(Numeric::KELTO_GUIMENU_NUMERIC_FLAG_LIVE_VALUE);
        // A start value other than 0 makes the check fail if the reader never sets it.
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& rxStream) { return pxNumeric->ReadFromChunkStream(rxStream, m_pxPage, v); },
                                      &uLeft))
            << v;
        Kelto_GUIMenu_System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft) << v;
        EXPECT_EQ(2147483648.0f, pxNumeric->GetMaximumValue()) << v;
        EXPECT_EQ(2.0f, pxNumeric->GetMinimumValue()) << v;
        EXPECT_TRUE(pxNumeric->IsDisplayAsInteger()) << v;
        EXPECT_EQ(2u, pxNumeric->GetFeedbackTextFloatingPointPrecision()) << v;
        EXPECT_EQ(0.3f, pxNumeric->GetRepeatDelay()) << v;
        // A record without the flags word gets the flag that takes the range from the variable. A
        // record with the word keeps just what it stores.
        EXPECT_EQ(v == 2 ? (u32)Numeric::KELTO_GUIMENU_NUMERIC_FLAG_RANGE_FROM_VAR : (u32)Numeric::KELTO_GUIMENU_NUMERIC_FLAG_LIVE_VALUE,
                  pxNumeric->GetNumericFlags())
            << v;
        // Up to here both versions hold the range from the record. Page initialisation fetches the
        // value 4 from the variable, and for version 2 also its range of -5 to 50.
        Notify(pxNumeric, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
        EXPECT_EQ(4.0f, pxNumeric->GetValue()) << v;
        EXPECT_EQ(v == 2 ? -5.0f : 2.0f, pxNumeric->GetMinimumValue()) << v;
        EXPECT_EQ(v == 2 ? 50.0f : 2147483648.0f, pxNumeric->GetMaximumValue()) << v;
        m_pxPage->RemoveFromContainer(pxNumeric);
        delete pxNumeric;
    }
    EXPECT_EQ("", TakeReports());
}

TEST_F(GUIMenuNumericTest, ThePrecisionAndStepSettersRefuseOutOfRangeValuesAndTheFormatsFollowThem)
{
    Numeric* pxNumeric = AddNumeric(0.0f, 1.0f, 0.5f, 0.75f);
    Kelto_GUIMenu_Element_Text* pxText = AddText(pxNumeric);
    // A precision of 6 is refused and the default of 3 stays, so 0.75 is shown as 0.750.
    pxNumeric->SetFeedbackTextFloatingPointPrecision(6);
    EXPECT_NE(std::string::npos, TakeReports().find("Precision passed is invalid."));
    EXPECT_EQ(3u, pxNumeric->GetFeedbackTextFloatingPointPrecision());
    pxNumeric->Update(0.0f);
    EXPECT_EQ("0.750", TextOf(pxText));
    // The range is 1 wide, so a step of 5 is refused and 0.5 stays.
    pxNumeric->SetStepValue(5.0f);
    EXPECT_NE(std::string::npos, TakeReports().find("Step specified is greater than the range"));
    EXPECT_EQ(0.5f, pxNumeric->GetStepValue());
    // The range is widened first because 7 lies outside 0 to 1.
    pxNumeric->SetMinAndMaxValue(0.0f, 10.0f);
    pxNumeric->SetValue(7.0f);
    pxNumeric->SetFeedbackTextFloatingPointPrecision(0);
    pxNumeric->Update(0.0f);
    // Without decimals the text is padded to two characters, hence the space before the 7.
    EXPECT_EQ(" 7", TextOf(pxText));
    EXPECT_EQ("", TakeReports());
}

TEST_F(GUIMenuNumericTest, AnIntVariableReceivesTheValueTruncatedWhileTheIntegerTextShowsItRounded)
{
    int iNumber = 0;
    Kelto_CommandConsole::AddVar_Int(u"Test.Number", &iNumber, 0, 10);
    // From 2.0 a step of 0.9 gives 2.9, where truncating (2) and rounding (3) differ.
    Numeric* pxNumeric = AddNumeric(0.0f, 10.0f, 0.9f, 2.0f);
    pxNumeric->SetConsoleVarName("Test.Number");
    pxNumeric->SetDisplayAsInteger();
    Kelto_GUIMenu_Element_Text* pxText = AddText(pxNumeric);
    Kelto_GUIMenu_InputData xRight = Input(KELTO_GUIMENU_INPUT_RIGHT);
    pxNumeric->HandleInput(&xRight);
    pxNumeric->Update(0.0f);
    // The widget keeps 2.9 although its variable holds 2, so the truncated number does not come
    // back into it.
    EXPECT_FLOAT_EQ(2.9f, pxNumeric->GetValue());
    EXPECT_EQ(2, iNumber);
    EXPECT_EQ("3", TextOf(pxText));
    // Halves go to the even neighbour.
    pxNumeric->SetValue(2.5f);
    pxNumeric->Update(0.0f);
    EXPECT_EQ("2", TextOf(pxText));
}

TEST_F(GUIMenuNumericTest, ValueNotifiesSetTheValueUnscaledAndTheWidgetReportsItScaled)
{
    float fNumber = 0.0f;
    Kelto_CommandConsole::AddVar_Float(u"Test.Float", &fNumber, 0.0f, 1000.0f);
    Numeric* pxNumeric = AddNumeric(0.0f, 10.0f, 1.0f, 1.0f);
    pxNumeric->SetConsoleVarName("Test.Float");
    pxNumeric->SetNumericFlags(0);
    // Without 1 in the upper half of the type word nothing happens.
    Notify(pxNumeric, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED, 2009, 250);
    EXPECT_EQ(1.0f, pxNumeric->GetValue());
    // The 250 arrives as 250.0: it is neither divided by 100 nor held to the maximum of 10 that
    // AddNumeric() set.
    Notify(pxNumeric, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED | (1u << 16), 2009, 250);
    EXPECT_EQ(250.0f, pxNumeric->GetValue());
    EXPECT_EQ(250.0f, fNumber);
    // A notify that carries the widget's own ID as its sender is ignored, so the 7 has no effect.
    Notify(pxNumeric, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED | (1u << 16), 2009, 7, pxNumeric->GetID());
    EXPECT_EQ(250.0f, pxNumeric->GetValue());
    pxNumeric->SetValue(2.5f);
    Kelto_TestGUIWidget* pxAsker = AddWidget(m_pxPage, "Asker");
    // The answer goes to the sender and carries the value times 1000, so 2.5 becomes 2500. The
    // external report below uses times 100 and gives 250.
    Notify(pxNumeric, KELTO_GUIMENU_NOTIFY_VALUE_REQUEST, 0, 0, pxAsker->GetID());
    EXPECT_EQ((Lines{"1:2500"}), pxAsker->TakeNotifies());
    pxNumeric->SetFlag(0x40, true);
    Notify(pxNumeric, KELTO_GUIMENU_NOTIFY_PAGE_DEINIT, 0, 0);
    EXPECT_EQ((Lines{"1:2009:250"}), TakeExternal());
    EXPECT_EQ(2.5f, fNumber);
}
