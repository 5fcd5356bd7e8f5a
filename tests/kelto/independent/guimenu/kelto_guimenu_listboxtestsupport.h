#ifndef KELTO_GUIMENU_LISTBOXTESTSUPPORT_H
#define KELTO_GUIMENU_LISTBOXTESTSUPPORT_H

// What the list box tests share: console commands that answer per row from tables the test
// fills, a list box on a page with a default template of text elements, and a writer of list
// box records.

#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listbox.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

// A mapping that holds its control at a fixed value.
class Kelto_TestGUIFixedMapping : public Kelto_ControlMapping
{
public:
    explicit Kelto_TestGUIFixedMapping(float fValue) : Kelto_ControlMapping(1.0f), m_fValue(fValue) {}
    void Reset() override {}
    void Update(bool, float& rfOut) override
    {
        m_uFlags |= FLAG_ACTIVE;
        rfOut = m_fValue;
    }

private:
    float m_fValue;
};

// The menu control map's control held at that value (0 lets it go); the menus have read their
// input once, so that the controls count.
inline void Kelto_TestGUISetMenuControl(u32 uControl, float fValue)
{
    Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap();
    ASSERT_NE(nullptr, pxMap);
    pxMap->DeleteMappings(uControl);
    if (fValue != 0.0f)
        pxMap->AddMapping(uControl, new Kelto_TestGUIFixedMapping(fValue));
    pxMap->Update();
    if (!Kelto_GUIMenu_System::IsInputValid())
        Kelto_GUIMenu_System::Update(0.0f);
}

// "ListTest.Row" prints the row's text (nothing for an empty one) and answers true for the rows
// of Rows(), false past them; "ListTest.Visible" the same from Visible(); "ListTest.Template"
// from Templates(); "ListTest.Image" hands the row's image (Images()) to the list box being
// populated. "ListTest.Selection" is an integer variable.
class GUIMenuListBoxTest : public GUIMenuWidgetTest
{
protected:
    typedef Kelto_GUIMenu_Widget_ListBox ListBox;
    typedef Kelto_GUIMenu_Widget_ListBoxEntry Entry;
    typedef Kelto_GUIMenu_Element_Text Text;

    void SetUp() override
    {
        GUIMenuWidgetTest::SetUp();
        Rows().clear();
        Visible().clear();
        Templates().clear();
        Images().clear();
        Nested() = nullptr;
        s_iSelection = 0;
        Kelto_CommandConsole::AddCmd_UInt(u"ListTest.Row", &Row);
        Kelto_CommandConsole::AddCmd_UInt(u"ListTest.Visible", &Visibility);
        Kelto_CommandConsole::AddCmd_UInt(u"ListTest.Template", &Template);
        Kelto_CommandConsole::AddCmd_UInt(u"ListTest.Image", &ImageRow);
        Kelto_CommandConsole::AddCmd_UInt(u"ListTest.Nested", &NestedRow);
        Kelto_CommandConsole::AddVar_Int(u"ListTest.Selection", &s_iSelection, 0, 100);
    }
    void TearDown() override
    {
        Nested() = nullptr;
        GUIMenuWidgetTest::TearDown();
    }

    static std::vector<std::string>& Rows()
    {
        static std::vector<std::string> s_as;
        return s_as;
    }
    static std::vector<std::string>& Visible()
    {
        static std::vector<std::string> s_as;
        return s_as;
    }
    static std::vector<std::string>& Templates()
    {
        static std::vector<std::string> s_as;
        return s_as;
    }
    static std::vector<Kelto_GUIMenu_ImagePopulationData>& Images()
    {
        static std::vector<Kelto_GUIMenu_ImagePopulationData> s_ax;
        return s_ax;
    }
    // The list box "ListTest.Nested" updates while it runs.
    static ListBox*& Nested()
    {
        static ListBox* s_px = nullptr;
        return s_px;
    }

    // A list box "List" of that extent (100 wide) on the page "Page", its default template 20
    // high.
    ListBox* MakeList(u32 uMaxEntries, f32 fHeight = 200.0f, const char* szName = "List")
    {
        Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(Hash("Page"));
        if (!pxPage)
            pxPage = LoadPage("Page");
        ListBox* pxList = AddWidget<ListBox>(pxPage, szName);
        pxList->SetRect(Kelto_Rect(0, 0, 100, fHeight));
        pxList->SetMaxEntries(uMaxEntries);
        pxList->GetDefaultEntryTemplate()->SetRect(Kelto_Rect(0, 0, 100, 20));
        return pxList;
    }
    // A text element of the template with these commands ("" for none).
    static Text* AddText(ListBox* pxList, Entry* pxTemplate, const char* szName, const char* szPopulation,
                         const char* szVisibility = "")
    {
        Text* pxText = new Text;
        pxText->SetName(szName);
        pxTemplate->AddToThisContainer(pxText);
        if (*szPopulation)
            pxList->GetPopulationFunction(pxText->GetID())->SetName(Kelto_String(szPopulation));
        if (*szVisibility)
            pxList->GetVisibilityFunction(pxText->GetID())->SetName(Kelto_String(szVisibility));
        return pxText;
    }
    static std::string Narrow(const Kelto_UnicodeChar* wsz)
    {
        std::string s;
        for (; wsz && *wsz; ++wsz)
            s += (char)*wsz;
        return s;
    }
    // The text of the entry's element at that index, "<none>" without a text element.
    static std::string EntryText(const ListBox* pxList, u32 uEntry, u32 uElement = 0)
    {
        const Entry* pxEntry = pxList->GetEntry(uEntry);
        const Kelto_GUIMenu_Root* pxElement = pxEntry ? pxEntry->GetContainerPart(uElement) : nullptr;
        if (!pxElement || pxElement->GetType() != KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
            return "<none>";
        return Narrow(static_cast<const Text*>(pxElement)->GetText());
    }

    static s32 s_iSelection;

private:
    static bool Answer(const std::vector<std::string>& rasTable, unsigned uRow, bool bHelp)
    {
        if (bHelp || uRow >= rasTable.size())
            return false;
        if (!rasTable[uRow].empty())
            Kelto_CommandConsole::Printf("%s", rasTable[uRow].c_str());
        return true;
    }
    static bool Row(unsigned uRow, bool, bool bHelp) { return Answer(Rows(), uRow, bHelp); }
    static bool Visibility(unsigned uRow, bool, bool bHelp) { return Answer(Visible(), uRow, bHelp); }
    static bool Template(unsigned uRow, bool, bool bHelp) { return Answer(Templates(), uRow, bHelp); }
    static bool ImageRow(unsigned uRow, bool, bool bHelp)
    {
        if (bHelp || uRow >= Images().size())
            return false;
        ListBox::SetPopulationImage(Images()[uRow]);
        return true;
    }
    static bool NestedRow(unsigned uRow, bool, bool bHelp)
    {
        if (Nested())
            Nested()->Update(0.02f);
        return Answer(Rows(), uRow, bHelp);
    }
};
inline s32 GUIMenuListBoxTest::s_iSelection = 0;

// The fields of a list box record that the tests vary; the rest are written as zero or empty.
struct Kelto_TestGUIListBoxFields
{
    const char* szName = "List";
    u32 uVersion = 19;
    u32 uMaxEntries = 4;
    f32 fSpacing = 0.0f;
    // Template names (one is written below version 19 whatever the count).
    std::vector<const char*> aszTemplates = {"T0"};
    // Population records (item ID, command); the visibility records repeat the IDs with no command.
    std::vector<std::pair<u32, const char*>> axPopulation;
    f32 fRepeatDelay = 0.5f;
    f32 fRepeatInterval = 0.2f;
    u32 uFlags = 0;
    u32 auArrowIDs[3] = {0, 0, 0};
    Kelto_Vector_2 vDirection = Kelto_Vector_2(0.0f, 1.0f);
    const char* szSelectionVariable = "";
    const char* szRefresh = "";
};

inline Kelto_TestBytes Kelto_TestGUIListBoxRecord(const Kelto_TestGUIListBoxFields& f)
{
    const u32 v = f.uVersion;
    Kelto_TestBytes x;
    x.Bytes(Kelto_TestGUIChildRootBlock(f.szName).Get()).Bytes(Kelto_TestGUIWidgetBlock({}).Get());
    x.U32(0);
    if (v < 6)
        x.F32(100.0f).F32(80.0f);
    x.U32(f.uMaxEntries).F32(f.fSpacing);
    x.U32(2).U32(0);
    const u32 uTemplates = v >= 19 ? (u32)f.aszTemplates.size() : 1;
    if (v >= 19)
        x.U32(uTemplates);
    for (u32 u = 0; u < uTemplates; ++u)
        x.U32(2)
            .U32(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY)
            .Bytes(Kelto_TestGUIChildRootBlock(f.aszTemplates[u]).Get())
            .Bytes(Kelto_TestGUIWidgetBlock({}).Get())
            .U32(0);
    x.U32((u32)f.axPopulation.size());
    for (const auto& r : f.axPopulation)
        x.U32(r.first).Bytes(Kelto_TestGUICommandBlock(r.second, "").Get());
    for (const auto& r : f.axPopulation)
        x.U32(r.first).Bytes(Kelto_TestGUICommandBlock("", "").Get());
    x.F32(f.fRepeatDelay).F32(f.fRepeatInterval);
    if (v >= 3 && v <= 11)
        x.U8(f.uFlags & 1);
    else if (v >= 12)
        x.U32(f.uFlags);
    if (v >= 17 && v <= 18)
        x.U32(0);
    if (v >= 5)
        x.U32(f.auArrowIDs[0]).U32(f.auArrowIDs[1]).U32(f.auArrowIDs[2]);
    if (v >= 7)
        x.F32(f.vDirection.x).F32(f.vDirection.y);
    if (v >= 13)
        x.F32(0).F32(0).F32(0).F32(0);
    if (v >= 8)
        x.F32(1).F32(1).F32(1).F32(1).F32(0.1f);
    if (v >= 9)
        x.Bytes(Kelto_TestGUIVarBlock(f.szSelectionVariable).Get());
    if (v >= 10)
        x.Bytes(Kelto_TestGUIVarBlock(f.szSelectionVariable).Get());
    if (v >= 18)
        x.Bytes(Kelto_TestGUIVarBlock("").Get());
    if (v >= 14)
        x.U8(0);
    if (v >= 15)
        x.Bytes(Kelto_TestGUICommandBlock(f.szRefresh, "").Get());
    if (v >= 19)
        x.Bytes(Kelto_TestGUICommandBlock("", "").Get()).Bytes(Kelto_TestGUICommandBlock("", "").Get());
    return x;
}

#endif
