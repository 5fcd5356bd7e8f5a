// The check box: toggling by LEFT/RIGHT, by a press and by ACCEPT, what reaches the variable and
// the game, the variable found at a later page initialisation, and the live update's report.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_widget_checkbox.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_valuewidgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Widget_CheckBox CheckBox;
typedef std::vector<std::string> Lines;

// Fixture for the check box tests. The box knows its variable by name, and registering that
// variable is a separate step, so a test can have the box without the variable. The state then
// shows in three places to compare: the box, m_bVar, and the notifies the game receives.
class GUIMenuCheckBoxTest : public GUIMenuValueWidgetTest
{
protected:
    CheckBox* AddCheckBox(u32 uFlags, const char* szVar = "Test.Check")
    {
        CheckBox* pxBox = AddWidget<CheckBox>(m_pxPage, "Box");
        pxBox->SetCheckBoxFlags(uFlags);
        pxBox->GetConsoleVar().SetName(Kelto_String(szVar));
        // Places the box from 10 to 50 both ways, so a cursor at (20, 20) hits it and one at (80,
        // 80) misses.
        pxBox->Resize(Kelto_Rect(10, 10, 50, 50));
        return pxBox;
    }
    // The console gets the address of m_bVar, so a write by the box shows up in the member, and a
    // test can change the value without telling the box.
    void AddVar() { Kelto_CommandConsole::AddVar_Bool(u"Test.Check", &m_bVar); }
    bool m_bVar = false;
};
} // namespace

TEST_F(GUIMenuCheckBoxTest, WithLeftRightTogglesRightFlipsAndKeepsTheFocusThenAcceptSendsUnflipped)
{
    AddVar();
    CheckBox* pxBox = AddCheckBox(CheckBox::KELTO_GUIMENU_CHECKBOX_FLAG_LEFT_RIGHT_TOGGLES);
    Kelto_TestGUIWidget* pxRight = AddWidget(m_pxPage, "Right");
    // There is a widget to the right that the focus could move to. This proves that the toggling
    // flag takes RIGHT away from navigation.
    pxBox->SetNavExits(0, 0, 0, pxRight->GetID());
    pxBox->SetFocused(true);
    Kelto_GUIMenu_InputData xRight = Input(KELTO_GUIMENU_INPUT_RIGHT);
    EXPECT_EQ(KELTO_GUIMENU_INPUT_RIGHT, pxBox->HandleInput(&xRight));
    EXPECT_TRUE(pxBox->IsChecked());
    EXPECT_TRUE(m_bVar);
    EXPECT_TRUE(pxBox->IsFocused());
    EXPECT_FALSE(pxRight->IsFocused());
    EXPECT_TRUE(pxBox->IsFlagSet(0x80));
    EXPECT_EQ((std::vector<u32>{VALUE_CHANGE}), m_xAudio.TakePlayed());
    // The game is told parameter 2002 with the new value 1.
    EXPECT_EQ((Lines{"1:2002:1"}), TakeExternal());
    Kelto_GUIMenu_InputData xAccept = Input(KELTO_GUIMENU_INPUT_ACCEPT);
    EXPECT_EQ(KELTO_GUIMENU_INPUT_ACCEPT, pxBox->HandleInput(&xAccept));
    // With this flag the directions do the flipping, so ACCEPT sends the current value once more,
    // without changing it and without a sound.
    EXPECT_TRUE(pxBox->IsChecked());
    EXPECT_EQ((Lines{"1:2002:1"}), TakeExternal());
    EXPECT_TRUE(m_xAudio.TakePlayed().empty());
}

TEST_F(GUIMenuCheckBoxTest, WithoutItLeftWithoutAnExitPlaysErrorAndIsStillConsumed)
{
    CheckBox* pxBox = AddCheckBox(0);
    Kelto_GUIMenu_InputData xLeft = Input(KELTO_GUIMENU_INPUT_LEFT);
    // Without the flag LEFT is plain navigation. No exit is set, so the ERROR sound is played, but
    // the bit is still returned as consumed.
    EXPECT_EQ(KELTO_GUIMENU_INPUT_LEFT, pxBox->HandleInput(&xLeft));
    EXPECT_EQ((std::vector<u32>{ERROR}), m_xAudio.TakePlayed());
    EXPECT_FALSE(pxBox->IsChecked());
    EXPECT_TRUE(TakeExternal().empty());
}

TEST_F(GUIMenuCheckBoxTest, APressInsideFlipsAndOutsideDoesNothingAndAcceptWithAnotherButtonOnlySends)
{
    AddVar();
    CheckBox* pxBox = AddCheckBox(0);
    // The cases run in order on one box, each starting from the state the last one left: false,
    // flipped to true by the click, kept by the miss and by the mixed input, and flipped back to
    // false by plain ACCEPT.
    struct Case
    {
        Kelto_GUIMenu_InputData xInput;
        u32 uConsumed;
        bool bChecked;
        Lines asExternal;
    } axCases[] = {
        {Cursor(KELTO_GUIMENU_INPUT_CURSOR_CLICK, 20, 20), KELTO_GUIMENU_INPUT_CURSOR_CLICK, true, {"1:2002:1"}},
        {Cursor(KELTO_GUIMENU_INPUT_CURSOR_CLICK, 80, 80), 0, true, {}},
        // ACCEPT with button 0x20: the base input reports 0x30, which is not ACCEPT alone.
        {Input(KELTO_GUIMENU_INPUT_ACCEPT | 0x20), KELTO_GUIMENU_INPUT_ACCEPT | 0x20, true, {"1:2002:1"}},
        {Input(KELTO_GUIMENU_INPUT_ACCEPT), KELTO_GUIMENU_INPUT_ACCEPT, false, {"1:2002:0"}},
    };
    for (Case& c : axCases)
    {
        // The variable is set to the opposite of what is expected, so finding the right value
        // afterwards proves that this input wrote it. The miss sends nothing, and its variable is
        // not checked.
        m_bVar = !c.bChecked;
        EXPECT_EQ(c.uConsumed, pxBox->HandleInput(&c.xInput)) << c.xInput.uInputBits;
        EXPECT_EQ(c.bChecked, pxBox->IsChecked()) << c.xInput.uInputBits;
        EXPECT_EQ(c.asExternal, TakeExternal()) << c.xInput.uInputBits;
        if (!c.asExternal.empty())
        {
            EXPECT_EQ(c.bChecked, m_bVar) << c.xInput.uInputBits;
        }
    }
}

TEST_F(GUIMenuCheckBoxTest, AVariableRegisteredAfterLoadingIsFoundAtTheNextPageInitialisation)
{
    CheckBox* pxBox = AddCheckBox(0);
    // No variable exists yet. The box falls back to unchecked and still tells the game its value,
    // 0.
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    EXPECT_FALSE(pxBox->IsChecked());
    EXPECT_EQ((Lines{"2:2002:0"}), TakeExternal());
    m_bVar = true;
    AddVar();
    // The lookup by name is repeated at each page initialisation, so a variable registered in the
    // meantime is found and its value true is taken over.
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    EXPECT_TRUE(pxBox->IsChecked());
    // The game's answer: any non-zero value is true and is written as 1.
    m_bVar = false;
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED, 2002, 5);
    EXPECT_TRUE(pxBox->IsChecked());
    EXPECT_TRUE(m_bVar);
    // Its own notify is refused; another parameter changes nothing.
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED, 2002, 0, pxBox->GetID());
    Notify(pxBox, KELTO_GUIMENU_NOTIFY_VALUE_CHANGED, 2009, 0);
    EXPECT_TRUE(pxBox->IsChecked());
}

namespace
{
size_t CountOf(const std::string& sText, const std::string& sPart)
{
    size_t uCount = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t u = sText.find(sPart); u != std::string::npos; u = sText.find(sPart, u + 1))
        ++uCount;
    return uCount;
}
} // namespace

TEST_F(GUIMenuCheckBoxTest, TheLiveValueReportsAnUnusableVariableOncePerWidgetUntilItIsABool)
{
    // Two boxes with two different troubles: this one's variable exists but is an int, the other's
    // is not registered at all.
    int iSeconds = 30;
    Kelto_CommandConsole::AddVar_Int(u"Test.Seconds", &iSeconds, 0, 100);
    CheckBox* pxInt = AddCheckBox(CheckBox::KELTO_GUIMENU_CHECKBOX_FLAG_LIVE_VALUE, "Test.Seconds");
    CheckBox* pxMissing = AddWidget<CheckBox>(m_pxPage, "Missing");
    pxMissing->SetCheckBoxFlags(CheckBox::KELTO_GUIMENU_CHECKBOX_FLAG_LIVE_VALUE);
    pxMissing->GetConsoleVar().SetName(Kelto_String("Test.Check"));
    Notify(pxInt, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    Notify(pxMissing, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    // Throws away what initialisation reported, so the counts below come from the live updates
    // alone.
    TakeReports();
    // Each taking of the reports lets every check site report again, as the console's
    // "Asserts.Enable" does: only the widget keeps its report to one.
    std::string sReports;
    for (int i = 0; i < 5; ++i)
    {
        pxInt->Update(0.1f);
        pxMissing->Update(0.1f);
        sReports += TakeReports();
    }
    // Each message ends in the widget's name, which lets the two boxes be counted apart in the
    // joined text.
    EXPECT_EQ(1u, CountOf(sReports, "Checkbox supports bool types only at present :Box")) << sReports;
    EXPECT_EQ(1u, CountOf(sReports, "hasn't been created yet. :Missing")) << sReports;
    EXPECT_FALSE(pxInt->IsChecked());
    // Once the variable is there the live update follows it.
    m_bVar = true;
    AddVar();
    // Registering is not enough by itself: the page initialisation is what makes the box look its
    // variable up again. After that, changing m_bVar directly is seen by the next Update() without
    // any notify.
    Notify(pxMissing, KELTO_GUIMENU_NOTIFY_PAGE_INIT, 0, 0);
    m_bVar = false;
    pxMissing->Update(0.1f);
    EXPECT_FALSE(pxMissing->IsChecked());
    m_bVar = true;
    pxMissing->Update(0.1f);
    EXPECT_TRUE(pxMissing->IsChecked());
    EXPECT_EQ("", TakeReports());
}
