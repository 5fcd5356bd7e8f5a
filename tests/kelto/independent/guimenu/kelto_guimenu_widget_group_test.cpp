// The group widget: never selectable, draws every child, picks a page's first focus, and its record.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_group.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_widgettestsupport.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;
typedef Kelto_GUIMenu_Widget_Button Button;
typedef Kelto_GUIMenu_Widget_Group Group;
} // namespace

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
    EXPECT_EQ(1u, pxText->m_auRendered.size());
    EXPECT_EQ(nullptr, pxGroup->FindPartAt(Kelto_Vector_2(0, 0)));
}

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
    pxEmpty->SetNavExits(1, 2, 3, 4);
    // Only widgets with children are candidates (the empty button with four exits is not).
    for (Kelto_GUIMenu_Root* px : std::initializer_list<Kelto_GUIMenu_Root*>{pxSlider, pxOne, pxThreeA, pxThreeB})
        px->AddToThisContainer(new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Face"));
    EXPECT_EQ(pxThreeA, pxGroup->FindDefaultFocusWidget());
    // An unselectable button is passed over.
    pxThreeA->SetSelectable(false);
    EXPECT_EQ(pxThreeB, pxGroup->FindDefaultFocusWidget());
}

TEST_F(GUIMenuWidgetTest, TheGroupRecordReadsItsFieldsByVersionAndItsChildren)
{
    System::SetLoadingPage(nullptr);
    for (u32 v = 0; v <= 2; ++v)
    {
        Page* pxPage = LoadPage("Page");
        System::SetLoadingPage(pxPage);
        Group* pxGroup = new Group;
        Kelto_TestGUIWidgetFields f;
        f.bSelectable = true;
        Kelto_TestBytes x;
        x.Bytes(Kelto_TestGUIChildRootBlock("Group").Get()).Bytes(Kelto_TestGUIWidgetBlock(f).Get());
        if (v >= 1)
            x.U32(77);
        if (v >= 2)
            x.U8(1);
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
