// The text box: what its active element shows (password masks, the authored text), the limits
// of its buffer, completed and cancelled entries through the menu system's text input, its
// record by version, and the scrolling of a tall text.

#include <gtest/gtest.h>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_checkbox.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_textbox.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_texttestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_valuewidgettestsupport.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

namespace
{
typedef Kelto_GUIMenu_Widget_TextBox TextBox;
typedef Kelto_GUIMenu_System System;
typedef std::vector<std::string> Lines;

class GUIMenuTextBoxTest : public GUIMenuValueWidgetTest
{
protected:
    // The base fixture is set up first. Fonts are global, so they are cleared before the test's
    // own is added. The length 17 given to the variable includes the terminator.
    void SetUp() override
    {
        GUIMenuValueWidgetTest::SetUp();
        Kelto_Font_System::DeleteAllFonts();
        Kelto_TestGUIAddFont(KELTO_TEST_GUI_FONT, false);
        Kelto_CommandConsole::AddVar_String(u"Test.Text", m_awcVar, 17);
    }
    // The fonts go before the base fixture is torn down, the reverse of SetUp().
    void TearDown() override
    {
        Kelto_Font_System::DeleteAllFonts();
        GUIMenuValueWidgetTest::TearDown();
    }
    // A box of that maximum with an active text element at (0, 0, 100, 20).
    TextBox* AddBox(u32 uMax)
    {
        TextBox* pxBox = AddWidget<TextBox>(m_pxPage, "Box");
        Kelto_GUIMenu_Element_Text* pxText = new Kelto_GUIMenu_Element_Text;
        pxText->SetName("Shown");
        pxText->SetFont(KELTO_TEST_GUI_FONT);
        pxText->SetRect(Kelto_Rect(0, 0, 100, 20));
        pxBox->AddToThisContainer(pxText);
        // The element's ID depends on its place in the box, so it is updated after the element is
        // added and before the box looks it up.
        pxText->UpdatePathHashID();
        EXPECT_TRUE(pxBox->SetActiveTextElement(pxText->GetID()));
        pxBox->Resize(Kelto_Rect(0, 0, 100, 20));
        pxBox->SetTextEntryMaxChars(uMax);
        pxBox->GetConsoleVar().SetName(Kelto_String("Test.Text"));
        return pxBox;
    }
    // The element receives what the box wants shown when the box renders, so the text is read
    // after Render().
    static std::string Shown(TextBox* pxBox)
    {
        pxBox->Render(0);
        return Kelto_ToUTF8(pxBox->GetActiveTextElement()->GetOwnText());
    }
    std::string Var() const { return Kelto_ToUTF8(m_awcVar); }
    // The console variable works directly on this buffer, so a write by the box shows up in Var()
    // at once.
    Kelto_UnicodeChar m_awcVar[17] = u"start";
};
} // namespace

TEST_F(GUIMenuTextBoxTest, APasswordShowsOneStarPerCharacterWhileEnteringAndEightOtherwise)
{
    TextBox* pxBox = AddBox(32);
    pxBox->SetPassword(true);
    pxBox->SetText(u"abcde");
    // The eight stars do not depend on the text, so they do not give away its length of five.
    EXPECT_EQ("********", Shown(pxBox));
    pxBox->BeginTextEntry();
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_EDITING, pxBox->GetCurrentState());
    EXPECT_EQ("*****", Shown(pxBox));
    pxBox->SetText(u"");
    EXPECT_EQ("", Shown(pxBox));
    // Cancelling leaves the editing state, but an empty password still shows nothing rather than
    // eight stars.
    System::FinishTextInput(false);
    EXPECT_EQ("", Shown(pxBox));
    pxBox->SetPassword(false);
    pxBox->SetText(u"plain");
    EXPECT_EQ("plain", Shown(pxBox));
    EXPECT_EQ("", TakeReports());
}

TEST_F(GUIMenuTextBoxTest, WithoutAMaximumNoEntryStartsAndTheNotifiesChangeNothing)
{
    TextBox* pxBox = AddBox(0);
    // With entry on focus allowed, the missing maximum is what keeps the focus notify below from
    // starting an entry.
    pxBox->SetNoEntryOnFocus(false);
    Kelto_GUIMenu_InputData xAccept = Input(KELTO_GUIMENU_INPUT_ACCEPT);
    // The accept bit comes back in the result even though no entry starts.
    EXPECT_EQ(KELTO_GUIMENU_INPUT_ACCEPT, pxBox->HandleInput(&xAccept));
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    EXPECT_FALSE(System::IsDoingTextInput());
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_PAGE_DEINIT, 0, 0);
    // A box without a maximum must not write its empty text over the variable when the page
    // closes.
    EXPECT_EQ("start", Var());
    EXPECT_EQ("", Shown(pxBox));
    EXPECT_EQ("", Kelto_ToUTF8(pxBox->GetText()));
}

TEST_F(GUIMenuTextBoxTest, AStringVariableShorterThanTheBoxShrinksItsMaximumAndAHugeMaximumIsRefused)
{
    TextBox* pxBox = AddBox(32);
    // The box asks for 32 characters but the variable decides. Without the smaller maximum a long
    // entry would not fit the variable.
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    // The variable's buffer of 17 holds 16 characters and its terminator.
    EXPECT_EQ(16u, pxBox->GetTextEntryMaxChars());
    EXPECT_EQ("start", Kelto_ToUTF8(pxBox->GetText()));
    // Adding one for a terminator to 0xFFFFFFFF would wrap to 0 in a u32 and lead to a far too
    // small buffer. 65536 is refused as well, without any wrap.
    for (u32 uMax : {0xFFFFFFFEu, 0xFFFFFFFFu, 65536u})
    {
        TextBox* pxHuge = new TextBox;
        pxHuge->SetTextEntryMaxChars(uMax);
        EXPECT_NE(std::string::npos, TakeReports().find("SetTextEntryMaxChars")) << uMax;
        EXPECT_FALSE(pxHuge->IsTextEntryEnabled()) << uMax;
        // A refused maximum leaves the box without a buffer, so callers of GetText() have to
        // expect null.
        EXPECT_EQ(nullptr, pxHuge->GetText()) << uMax;
        delete pxHuge;
    }
}

TEST_F(GUIMenuTextBoxTest, AnAcceptedEntryWritesTheVariableRunsTheAcceptCommandAndReadsTheTextBack)
{
    TextBox* pxBox = AddBox(16);
    pxBox->SetNoEntryOnFocus(false);
    // The accept command sets the variable itself, so the text read back shows it ran after the write.
    pxBox->GetAcceptCommand().SetName(Kelto_String("GUITest.Record"));
    // If the entry were taken as cancelled, this command would run in place of the accept command.
    pxBox->GetCancelCommand().SetName(Kelto_String("GUITest.Fail"));
    pxBox->SetText(u"typed");
    // Gaining the focus is enough to start the entry here, because SetNoEntryOnFocus(false) was
    // called.
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    EXPECT_EQ(pxBox->GetID(), System::GetTextInputOwnerID());
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_EDITING, pxBox->GetCurrentState());
    // This server's text input completes as accepted at the next update.
    Frame(0.0f);
    EXPECT_FALSE(System::IsDoingTextInput());
    // The variable held "start" before, so the entry's completion wrote it.
    EXPECT_EQ("typed", Var());
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_FOCUSED, pxBox->GetCurrentState());
    // A command named after the variable sets it to its argument. The box writes its own text
    // first, the command then stores "changed", and the box reads that back.
    pxBox->GetAcceptCommand().SetName(Kelto_String("Test.Text"));
    pxBox->GetAcceptCommand().SetArguments(Kelto_String("changed"));
    pxBox->BeginTextEntry();
    Frame(0.0f);
    EXPECT_EQ("changed", Kelto_ToUTF8(pxBox->GetText()));
    // Another box's entry ends the first one's as accepted.
    pxBox->GetAcceptCommand().SetName(Kelto_String("GUITest.Record"));
    // The argument is cleared so that the recorded call is again the bare "Record ".
    pxBox->GetAcceptCommand().SetArguments(Kelto_String(""));
    TextBox* pxOther = AddWidget<TextBox>(m_pxPage, "Other");
    pxOther->SetTextEntryMaxChars(4);
    pxBox->SetText(u"first");
    pxBox->BeginTextEntry();
    // The system has one text input. Starting here completes the entry of the first box before the
    // ownership passes on, without waiting for a frame.
    pxOther->BeginTextEntry();
    EXPECT_EQ(pxOther->GetID(), System::GetTextInputOwnerID());
    EXPECT_EQ("first", Var());
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    // The other box's entry is still open, and the text input is shared by the whole system, so it
    // is ended here.
    System::FinishTextInput(true);
}

TEST_F(GUIMenuTextBoxTest, ACancelledEntryRestartsAtOnceAndClearOnCancelEmptiesTheTextAfterTheWrite)
{
    TextBox* pxBox = AddBox(16);
    pxBox->GetCancelCommand().SetName(Kelto_String("GUITest.Record"));
    pxBox->SetRestartOnCancel(true);
    pxBox->SetClearOnCancel(true);
    pxBox->SetText(u"gone");
    pxBox->BeginTextEntry();
    // One call does it all in order: the text goes to the variable, the cancel command runs, the
    // text is emptied and the entry starts again. Emptying before the write would leave the
    // variable empty instead of "gone".
    System::FinishTextInput(false);
    EXPECT_EQ("gone", Var());
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    EXPECT_EQ("", Kelto_ToUTF8(pxBox->GetText()));
    // The box owns the input again although no frame has passed.
    EXPECT_EQ(pxBox->GetID(), System::GetTextInputOwnerID());
    EXPECT_EQ((u32)KELTO_GUIMENU_WIDGET_STATE_EDITING, pxBox->GetCurrentState());
    // A copy carries the restart like every other setting.
    TextBox* pxCopy = AddWidget<TextBox>(m_pxPage, "Copy");
    pxCopy->Copy(pxBox);
    EXPECT_TRUE(pxCopy->GetRestartOnCancel());
    EXPECT_TRUE(pxCopy->GetClearOnCancel());
    EXPECT_EQ(16u, pxCopy->GetTextEntryMaxChars());
    // The restart is switched off first; otherwise this cancel would open yet another entry and
    // the input would never end.
    pxBox->SetRestartOnCancel(false);
    System::FinishTextInput(false);
    EXPECT_FALSE(System::IsDoingTextInput());
}

TEST_F(GUIMenuTextBoxTest, TheRecordPlacesTheLaterFlagsBeforeTheBindingAndReadsEachVersionsFields)
{
    // The start of the record is the same in all versions, so it is built once and copied in the
    // loop.
    const Kelto_TestBytes xText = Kelto_TestBytes()
                                      .Bytes(Kelto_TestGUIChildRootBlock("Box").Get())
                                      .Bytes(Kelto_TestGUIWidgetBlock({}).Get())
                                      .U32(0);
    for (u32 v : {2u, 4u, 6u})
    {
        System::SetLoadingPage(m_pxPage);
        TextBox* pxBox = new TextBox;
        Kelto_TestBytes x = xText;
        // The 12 is the maximum number of characters.
        x.U32(0).U32(12);
        // Versions 3 and 4 each put one byte ahead of the variable's block. A reader that looked
        // for them at the end would misread the variable as well.
        if (v >= 3)
            x.U8(1);
        if (v >= 4)
            x.U8(1);
        x.Bytes(Kelto_TestGUIVarBlock("Test.Text").Get());
        // Version 5 appends two command blocks and six flag bytes, and version 6 one more byte for
        // the restart.
        if (v >= 5)
        {
            x.Bytes(Kelto_TestGUICommandBlock("GUITest.Fail", "").Get()).Bytes(Kelto_TestGUICommandBlock("GUITest.Record", "").Get());
            x.U8(1).U8(0).U8(1).U8(0).U8(1).U8(1);
        }
        if (v >= 6)
            x.U8(1);
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(x, [&](Kelto_Chunk_Stream& rxStream) { return pxBox->ReadFromChunkStream(rxStream, m_pxPage, v); },
                                      &uLeft))
            << v;
        System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft) << v;
        EXPECT_EQ(12u, pxBox->GetTextEntryMaxChars()) << v;
        EXPECT_EQ(v >= 4, pxBox->IsPassword()) << v;
        EXPECT_EQ(v >= 4, pxBox->GetShowEmptyText()) << v;
        EXPECT_EQ("Test.Text", std::string(pxBox->GetConsoleVar().GetName().GetString())) << v;
        EXPECT_EQ(v >= 5, pxBox->GetClosePageOnComplete()) << v;
        // Records before version 5 do not say, and the default keeps such boxes from starting an
        // entry on focus.
        EXPECT_EQ(v < 5, pxBox->GetNoEntryOnFocus()) << v;
        EXPECT_EQ(v >= 5, pxBox->GetClearOnCancel()) << v;
        EXPECT_EQ(v >= 6, pxBox->GetRestartOnCancel()) << v;
        m_pxPage->RemoveFromContainer(pxBox);
        delete pxBox;
    }
    EXPECT_EQ("", TakeReports());
}

TEST_F(GUIMenuTextBoxTest, ScrollingStopsAtTheMeasuredMinimumAndAtZero)
{
    TextBox* pxBox = AddBox(64);
    // The text goes straight into the element and not through the box's own buffer; it is long
    // enough to wrap well beyond the 20 units of height.
    pxBox->GetActiveTextElement()->SetText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll");
    pxBox->Update(0.0f);
    const f32 fMin = pxBox->GetMinScrollOffset();
    // The test needs some room to scroll, so it ends here if the measured minimum is too close to
    // 0.
    ASSERT_LT(fMin, -5.0f);
    Kelto_GUIMenu_InputData xDown = Input(0x80000 | 0x10000);
    // Many more calls than needed, so the offset runs into the limit and must then stay exactly on
    // it. The result names 0x10000 but not 0x80000.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(0x10000u, pxBox->HandleInput(&xDown));
    EXPECT_EQ(fMin, pxBox->GetActiveTextElement()->GetTextYOffset());
    Kelto_GUIMenu_InputData xUp = Input(0x80000 | 0x8000);
    for (int i = 0; i < 200; ++i)
        pxBox->HandleInput(&xUp);
    EXPECT_EQ(0.0f, pxBox->GetActiveTextElement()->GetTextYOffset());
    // A negative minimum is measured once.
    pxBox->GetActiveTextElement()->SetText(u"a");
    // The short text would need no scrolling, yet the earlier minimum stays because it is already
    // negative.
    pxBox->Update(0.0f);
    EXPECT_EQ(fMin, pxBox->GetMinScrollOffset());
}

namespace
{
template <class TRecord> bool TextBoxPageRecord(Kelto_Chunk_Stream& rxStream, const u32* puHeader)
{
    TRecord xRecord;
    // The header words are copied into the record and not cast, which avoids alignment and
    // aliasing trouble. TRecord must be trivially copyable, and puHeader must offer at least its
    // size.
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(rxStream);
}

// Ten characters and a terminator, the length registered for the variable below.
Kelto_UnicodeChar s_awcTextBoxScore[11];
// The lobby's command as the page uses it: the score text held within 1000000.
bool TextBoxConsumeScore(const char*, bool, bool bHelp)
{
    // More than six characters means seven digits or more, so "999999" stays and "2000000" becomes
    // "1000000". The replacement takes 8 of the 11 places with its terminator. A help request
    // leaves the text alone.
    if (!bHelp && std::u16string(s_awcTextBoxScore).size() > 6)
        std::memcpy(s_awcTextBoxScore, u"1000000", sizeof(u"1000000"));
    return true;
}
} // namespace

// The menu level's "ServerPage4" as the level generator writes it: its text box, the page's
// initial widget, fills from its variable at page initialisation within the variable's length,
// and once it has the focus its entry completes at the next update, running its accept command
// and reading the result back; its check box follows an int variable live.
TEST_F(GUIMenuTextBoxTest, TheMenuLevelsValuePageLoadsItsTextBoxAndLiveCheckBox)
{
    std::memcpy(s_awcTextBoxScore, u"2000000", sizeof(u"2000000"));
    Kelto_CommandConsole::AddVar_String(u"Frontend.Filter.ScoreLimitText", s_awcTextBoxScore, 11);
    Kelto_CommandConsole::AddCmd_String(u"Frontend.Filter.ConsumeScoreLimitText", &TextBoxConsumeScore);
    Kelto_Chunk_Memory_Stream xWriter(256, true);
    Talmor_LevelData_WriteMenuValuePageChunk(xWriter);
    // It starts false so that a read that never calls the function below is noticed.
    bool bRead = false;
    // The written bytes are copied up to the writer's position, so unused space in its buffer is
    // not read. The result 0 means the chunk was used up completely.
    EXPECT_EQ(0u, Kelto_TestReadChunk(std::vector<u8>(xWriter.GetBuffer(), xWriter.GetBuffer() + xWriter.GetPosition()),
                                      [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                          bRead = TextBoxPageRecord<Kelto_Chunk_GUIMenu>(rxStream, puHeader);
                                      }));
    ASSERT_TRUE(bRead);
    EXPECT_EQ("", TakeReports());
    Kelto_GUIMenu_Menu_Page* pxPage = System::GetMenuPageByID(Hash(TALMOR_LEVELDATA_MENU_VALUE_PAGE));
    ASSERT_NE(pxPage, nullptr);
    const std::string sPath = std::string(TALMOR_LEVELDATA_MENU_VALUE_PAGE) + "/";
    // A widget's ID is the hash of the page name, a slash and the widget name. The cast gives null
    // if the ID belongs to another kind of widget, so the check below also covers the type.
    TextBox* pxBox = dynamic_cast<TextBox*>(System::FindWidgetByID(Hash((sPath + TALMOR_LEVELDATA_MENU_TEXT_BOX).c_str())));
    auto* pxCheck = dynamic_cast<Kelto_GUIMenu_Widget_CheckBox*>(
        System::FindWidgetByID(Hash((sPath + TALMOR_LEVELDATA_MENU_CHECK_BOX).c_str())));
    ASSERT_NE(pxBox, nullptr);
    ASSERT_NE(pxCheck, nullptr);
    EXPECT_EQ(pxBox->GetID(), pxPage->GetFirstInitialWidget());
    EXPECT_FALSE(pxBox->GetNoEntryOnFocus());
    EXPECT_TRUE(pxCheck->IsCheckBoxFlagSet(Kelto_GUIMenu_Widget_CheckBox::KELTO_GUIMENU_CHECKBOX_FLAG_LIVE_VALUE));
    EXPECT_STREQ("Frontend.Lobby.TimeLimitSeconds", pxCheck->GetConsoleVar().GetName().GetString());

    Notify(pxBox, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    // The score limit's text holds ten characters.
    EXPECT_EQ(10u, pxBox->GetTextEntryMaxChars());
    EXPECT_EQ("2000000", Kelto_ToUTF8(pxBox->GetText()));
    // Waiting for the menu page input: Kelto_GUIMenu_Menu_Page::SetInitialActiveWidget() gives the
    // page's initial widget the focus; the test sends it.
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_FOCUS_GAINED, 0, 0);
    // The update accepts the entry: "2000000" is written, the accept command cuts it to "1000000",
    // and the box reads that back.
    Frame(0.0f);
    EXPECT_EQ("1000000", Kelto_ToUTF8(s_awcTextBoxScore));
    EXPECT_EQ("1000000", Kelto_ToUTF8(pxBox->GetText()));
    EXPECT_EQ("", TakeReports());
}
