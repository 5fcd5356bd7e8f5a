// The group widget (never selectable, draws every child, picks a page's first focus, its record)
// and the list box entry (its owner's registries, its clipping).

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_listboxentry.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_elementtestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;
typedef Kelto_GUIMenu_Widget_Button Button;
typedef Kelto_GUIMenu_Widget_Group Group;
} // namespace

// The group is put into the focused state before it draws, yet what its children receive does not
// depend on that. The text element gets the passed value with 2 added, 0x2002, and the checkbox, a
// widget with a state of its own, gets 0x2000 as it came.
TEST_F(GUIMenuWidgetTest, AGroupIsNeverSelectableAndDrawsEveryChildWithNormalAddedToTheOthers)
{
    Page* pxPage = LoadPage("Page");
    Group* pxGroup = AddWidget<Group>(pxPage, "Group");
    EXPECT_FALSE(pxGroup->IsSelectable());
    Kelto_TestGUIObject* pxText = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, "Text");
    Kelto_TestGUIObject* pxBox = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX, "Box");
    pxGroup->AddToThisContainer(pxText);
    pxGroup->AddToThisContainer(pxBox);
    pxGroup->SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    pxGroup->Render(0x2000);
    EXPECT_EQ((std::vector<u32>{0x2002}), pxText->m_auRendered);
    EXPECT_EQ((std::vector<u32>{0x2000}), pxBox->m_auRendered);
    // Hidden, it draws nothing and is nobody's answer.
    pxGroup->SetHidden(true, true);
    pxGroup->Render(0x2000);
    // The one entry is from the first Render, so the second call did not reach the text.
    EXPECT_EQ(1u, pxText->m_auRendered.size());
    EXPECT_EQ(nullptr, pxGroup->FindPartAt(Kelto_Vector_2(0, 0)));
}

// The count of exits that are not 0 decides: One has 1, ThreeA and ThreeB have 3 each. On a tie
// the earlier child wins, so the order in which the buttons are added is part of the test.
TEST_F(GUIMenuWidgetTest, AGroupOffersTheFirstButtonWithTheMostExits)
{
    Page* pxPage = LoadPage("Page");
    Group* pxGroup = AddWidget<Group>(pxPage, "Group");
    Kelto_TestGUIWidget* pxSlider = AddWidget(pxGroup, "Slider");
    Button* pxOne = AddWidget<Button>(pxGroup, "One");
    Button* pxThreeA = AddWidget<Button>(pxGroup, "ThreeA");
    Button* pxThreeB = AddWidget<Button>(pxGroup, "ThreeB");
    Button* pxEmpty = AddWidget<Button>(pxGroup, "Empty");
    pxOne->SetNavExits(1, 0, 0, 0);
    pxThreeA->SetNavExits(1, 2, 3, 0);
    pxThreeB->SetNavExits(1, 2, 3, 0);
    // Has the highest count with 4 exits, and would win if the lack of children did not rule it
    // out.
    pxEmpty->SetNavExits(1, 2, 3, 4);
    // Only widgets with children are candidates (the empty button with four exits is not).
    for (Kelto_GUIMenu_Root* px : std::initializer_list<Kelto_GUIMenu_Root*>{pxSlider, pxOne, pxThreeA, pxThreeB})
        px->AddToThisContainer(new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Face"));
    EXPECT_EQ(pxThreeA, pxGroup->FindDefaultFocusWidget());
    // An unselectable button is passed over.
    pxThreeA->SetSelectable(false);
    EXPECT_EQ(pxThreeB, pxGroup->FindDefaultFocusWidget());
}

// The record grows by version: the group value from version 1 on, the template mark from version 2
// on, and the child count last in all of them. Fields that an older record lacks keep 0 and false.
TEST_F(GUIMenuWidgetTest, TheGroupRecordReadsItsFieldsByVersionAndItsChildren)
{
    System::SetLoadingPage(nullptr);
    for (u32 v = 0; v <= 2; ++v)
    {
        Page* pxPage = LoadPage("Page");
        System::SetLoadingPage(pxPage);
        Group* pxGroup = new Group;
        Kelto_TestGUIWidgetFields f;
        // The record claims to be selectable, and the group must still refuse to be after the
        // read.
        f.bSelectable = true;
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Group").Get()).Bytes(Kelto_TestGUIWidgetBlock(f).Get());
        if (v >= 1)
            x.U32(77);
        if (v >= 2)
            x.U8(1);
        // No children follow. This count comes after the versioned fields, so a wrong version
        // check would shift it and show in uLeft.
        x.U32(0);
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(
            x, [&](Kelto_Chunk_Stream& rxStream) { return pxGroup->ReadFromChunkStream(rxStream, pxPage, v); }, &uLeft))
            << v;
        System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft) << v;
        EXPECT_FALSE(pxGroup->IsSelectable()) << v;
        EXPECT_EQ(v >= 1 ? 77u : 0u, pxGroup->GetGroupValue()) << v;
        EXPECT_EQ(v >= 2, pxGroup->IsGridTemplate()) << v;
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
    EXPECT_EQ(std::string(), TakeReports());
}

// ---------------------------------------------------------------------------------------------
// List box entries

namespace
{
typedef Kelto_GUIMenu_Widget_ListBoxEntry Entry;

// A list box as its entries see it: the registry calls recorded, the templates named.
class RecordingEntryOwner : public Kelto_GUIMenu_ListBoxEntryOwner
{
public:
    Kelto_GUIMenu_Root* GetOwnerObject() override { return m_pxObject; }
    // Being the template is a matter of identity. While m_pxTemplate is null every entry counts as
    // an ordinary one.
    bool IsEntryTemplate(const Entry* pxEntry) const override { return pxEntry == m_pxTemplate; }
    Kelto_Vector_2 GetEntryMargin() const override { return Kelto_Vector_2(2.0f, 3.0f); }
    // The calls are logged as text in the order they arrive, which lets a test compare the kind,
    // the ID and the sequence at once.
    void AddPopulationFunction(u32 uID) override { m_asCalls.push_back("add population " + std::to_string(uID)); }
    void AddVisibilityFunction(u32 uID) override { m_asCalls.push_back("add visibility " + std::to_string(uID)); }
    void RemovePopulationFunction(u32 uID) override { m_asCalls.push_back("remove population " + std::to_string(uID)); }
    void RemoveVisibilityFunction(u32 uID) override { m_asCalls.push_back("remove visibility " + std::to_string(uID)); }
    void RenamePopulationFunction(u32 uOld, u32 uNew) override
    {
        m_asCalls.push_back("rename population " + std::to_string(uOld) + " " + std::to_string(uNew));
    }
    void RenameVisibilityFunction(u32 uOld, u32 uNew) override
    {
        m_asCalls.push_back("rename visibility " + std::to_string(uOld) + " " + std::to_string(uNew));
    }
    std::vector<std::string> TakeCalls()
    {
        // Swapping with an empty list hands out the log and clears it, so each check sees just the
        // calls made since the one before.
        std::vector<std::string> as;
        as.swap(m_asCalls);
        return as;
    }
    // Both pointers are borrowed. The test sets them, and the page tree keeps the objects.
    Kelto_GUIMenu_Root* m_pxObject = nullptr;
    const Entry* m_pxTemplate = nullptr;
    std::vector<std::string> m_asCalls;
};
} // namespace

// Children of a template are announced to the owner, which keeps one population and one visibility
// function per child ID. Adding, renaming and removing a child must each reach both registries, or
// a function would be left under an ID that no child has.
TEST_F(GUIMenuWidgetTest, ATemplateKeepsItsOwnersRegistriesInStepAndAnEntryInitialisesItsChildren)
{
    Page* pxPage = LoadPage("Page");
    Kelto_TestGUIWidget* pxList = AddWidget(pxPage, "List");
    RecordingEntryOwner xOwner;
    xOwner.m_pxObject = pxList;
    Entry* pxTemplate = AddWidget<Entry>(pxList, "Template");
    // The owner is set and told which entry is its template before any child is added, because the
    // announcement is made while the child is being added.
    pxTemplate->SetOwner(&xOwner);
    xOwner.m_pxTemplate = pxTemplate;
    EXPECT_EQ(pxList, pxTemplate->GetParent());

    Kelto_TestGUIWidget* pxChild = new Kelto_TestGUIWidget("Label");
    EXPECT_TRUE(pxTemplate->AddToThisContainer(pxChild));
    // The ID is the hash of the path through page, list and template, so the child already has its
    // final ID when it is registered.
    const u32 uID = Kelto_GetHashID("Page/List/Template/Label");
    EXPECT_EQ(uID, pxChild->GetID());
    EXPECT_EQ((std::vector<std::string>{"add population " + std::to_string(uID), "add visibility " + std::to_string(uID)}),
              xOwner.TakeCalls());
    // Called directly with a made-up new ID of 5. The entry passes the old and the new ID on to
    // both registries, population first.
    pxTemplate->OnChildPathHashChanged(uID, 5);
    EXPECT_EQ((std::vector<std::string>{"rename population " + std::to_string(uID) + " 5",
                                        "rename visibility " + std::to_string(uID) + " 5"}),
              xOwner.TakeCalls());
    EXPECT_TRUE(pxTemplate->RemoveFromContainer(pxChild));
    // Two calls, in line with the two registries.
    EXPECT_EQ(2u, xOwner.TakeCalls().size());
    // Once removed, the child is no longer the container's to delete, so the test has to do it.
    delete pxChild;

    // An ordinary entry registers nothing; its new child is told the page initialised it.
    Entry* pxEntry = AddWidget<Entry>(pxList, "Entry");
    // The owner's m_pxTemplate still names the other entry, which makes this one an ordinary
    // entry.
    pxEntry->SetOwner(&xOwner);
    Kelto_TestGUIWidget* pxCell = new Kelto_TestGUIWidget("Cell");
    EXPECT_TRUE(pxEntry->AddToThisContainer(pxCell));
    EXPECT_TRUE(xOwner.TakeCalls().empty());
    EXPECT_EQ((std::vector<u32>{KELTO_GUIMENU_TRIGGER_EVENT_PAGE_INITIALISE}), pxCell->TakeEvents());
}

// The list ends at 100 and the entry at 200 on both axes. A clip rectangle ending at 100 is that
// of the list; an entry clipping to itself would give 200.
TEST_F(GUIMenuWidgetTest, AnEntryClipsToItsListBoxNotToItself)
{
    Page* pxPage = LoadPage("Page");
    Kelto_TestGUIWidget* pxList = AddWidget(pxPage, "List");
    pxList->Resize(Kelto_Rect(0, 0, 100, 100));
    RecordingEntryOwner xOwner;
    xOwner.m_pxObject = pxList;
    Entry* pxEntry = AddWidget<Entry>(pxList, "Entry");
    pxEntry->SetOwner(&xOwner);
    pxEntry->Resize(Kelto_Rect(50, 50, 200, 200));
    Kelto_Rect xClip;
    EXPECT_TRUE(pxEntry->GetClipRect(xClip));
    EXPECT_EQ(100.0f, xClip.x1);
    EXPECT_EQ(100.0f, xClip.y1);
}

// An entry record older than version 2 clips its element children to the list box; a newer one
// leaves each element's own flag.
TEST_F(GUIMenuWidgetTest, AnOldEntryRecordClipsItsElementsToTheListBox)
{
    // Versions 1 and 2 lie on either side of the change. The record is the same for both, so the
    // version number alone makes the difference.
    for (u32 v = 1; v <= 2; ++v)
    {
        Page* pxPage = LoadPage("Page");
        System::SetLoadingPage(pxPage);
        // The read adds the entry to the page, which owns it from then on.
        Entry* pxEntry = new Entry;
        Kelto_TestBytes x;
        // After the entry's own blocks comes a child count of 1 and then one custom element with
        // its head and two empty command blocks.
        x.Bytes(Kelto_TestGUIChildRootBlock("Entry").Get())
            .Bytes(Kelto_TestGUIWidgetBlock(Kelto_TestGUIWidgetFields()).Get())
            .U32(1)
            .Bytes(Kelto_TestGUIObjectHeader(KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM, 0).Get())
            .Bytes(Kelto_TestGUIElementHead().Get())
            .Bytes(Kelto_TestGUICommandBlock("", "").Get())
            .Bytes(Kelto_TestGUICommandBlock("", "").Get())
            .U32(0);
        u32 uLeft = 99;
        EXPECT_TRUE(Kelto_TestGUIRead(
            x, [&](Kelto_Chunk_Stream& rxStream) { return pxEntry->ReadFromChunkStream(rxStream, pxPage, v); }, &uLeft))
            << v;
        System::SetLoadingPage(nullptr);
        EXPECT_EQ(0u, uLeft) << v;
        // Stops the test before part 0 is fetched if the child was not read.
        ASSERT_EQ(1u, pxEntry->GetContainerPartCount()) << v;
        const auto* pxCell = static_cast<const Kelto_GUIMenu_Element_Base*>(pxEntry->GetContainerPart(0));
        // The cast above is not checked, so the type is confirmed before the clip flag of the
        // element is relied on.
        ASSERT_EQ((u32)KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM, pxCell->GetType()) << v;
        EXPECT_EQ(v < 2, pxCell->IsClippedToParent()) << v;
        // Takes the entry down with the page, so the next version loads "Page" afresh.
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
    EXPECT_EQ(std::string(), TakeReports());
}
