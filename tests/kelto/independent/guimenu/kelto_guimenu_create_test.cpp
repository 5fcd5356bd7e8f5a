/*
 * Tests how the menu system makes objects in code: by type, as named pages, with content, and by
 * cloning. The fixture registers makers that build the button, group and list box entry types from
 * a test class, and it resets the name counters, which are shared by the whole system, around each
 * test. Creation then goes through the system's static methods, and the tests check the names,
 * hashes, parents and reports that result. Who frees an object depends on the call: pages are left
 * to the unload in TearDown, clones with a parent to that parent, and the rest is held by smart
 * pointers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/guimenu/kelto_guimenu_allocators.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_path.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_roottestsupport.h"

namespace
{
// Widgets of the kinds the tests create, made of the test object class.
Kelto_GUIMenu_Root* MakeCreatedButton()
{
    return new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_BUTTON);
}
Kelto_GUIMenu_Root* MakeCreatedGroup()
{
    return new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP);
}
Kelto_GUIMenu_Root* MakeCreatedEntry()
{
    return new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY);
}

// Gives an empty string both for a null object and for an object whose name has no text, because
// building a std::string from a null pointer is undefined.
std::string CreatedName(const Kelto_GUIMenu_Root* px)
{
    return px && px->GetName().GetString() ? px->GetName().GetString() : "";
}
} // namespace

class GUIMenuCreateTest : public GUIMenuConsoleTest
{
protected:
    void SetUp() override
    {
        GUIMenuConsoleTest::SetUp();
        // The expected names carry exact numbers, so each test has to start with the counters at
        // zero, whatever ran before it.
        Kelto_GUIMenu_System::ResetGeneratedNames();
        Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_BUTTON, &MakeCreatedButton);
        Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, &MakeCreatedGroup);
        Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, &MakeCreatedEntry);
    }
    void TearDown() override
    {
        // Pages are unloaded while the test makers and the base fixture are still in place; the
        // base part is taken down last, in the reverse of SetUp.
        Kelto_GUIMenu_System::UnloadAllMenuPages();
        Kelto_GUIMenu_Allocators::ClearTestRows();
        Kelto_GUIMenu_System::ResetGeneratedNames();
        GUIMenuConsoleTest::TearDown();
    }

    // Creates through the system and keeps the object until the fixture is destroyed, which is
    // after TearDown. A null result is passed on and not stored, so a test can check a refused
    // type.
    Kelto_GUIMenu_Root* Create(u32 eType, const Kelto_Rect& xRect = Kelto_Rect(1, 2, 3, 4))
    {
        Kelto_GUIMenu_Root* px = Kelto_GUIMenu_System::CreateMenuItem(eType, xRect, false);
        if (px)
            m_apxOwned.emplace_back(px);
        return px;
    }

    std::vector<std::unique_ptr<Kelto_GUIMenu_Root>> m_apxOwned;
};

// Widgets, elements and pages count separately, and types of one family share a counter: button
// 0000, group 0001, then button 0002, although three elements and a page were made in between. The
// number is padded to four digits after the type's name.
TEST_F(GUIMenuCreateTest, ObjectsMadeByCodeGetGeneratedNamesFromThreeCounters)
{
    struct Case
    {
        u32 eType;
        const char* szName;
        bool bCreatedFlag;
    };
    const Case axCases[] = {
        {KELTO_GUIMENU_TYPEID_WIDGET_BUTTON, "Widget_Button_0000", false},
        {KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Widget_Group_0001", false},
        {KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE, "Element_Image_0000", true},
        {KELTO_GUIMENU_TYPEID_ELEMENT_TEXT, "Element_Text_0001", false},
        {KELTO_GUIMENU_TYPEID_ELEMENT_PATH, "Element_Path_0002", false},
        {KELTO_GUIMENU_TYPEID_MENUPAGE, "MenuPage_0000", false},
        {KELTO_GUIMENU_TYPEID_WIDGET_BUTTON, "Widget_Button_0002", false},
    };
    for (const Case& c : axCases)
    {
        Kelto_GUIMenu_Root* px = Create(c.eType);
        ASSERT_NE(px, nullptr) << c.szName;
        EXPECT_EQ(px->GetType(), c.eType);
        EXPECT_EQ(CreatedName(px), c.szName);
        EXPECT_EQ(px->GetNameHashID(), Kelto_GetHashID(c.szName));
        EXPECT_EQ(px->IsFlagSet(Kelto_GUIMenu_Root::FLAG_CREATED_BY_CODE), c.bCreatedFlag) << c.szName;
        // The x1 of the default rectangle (1, 2, 3, 4), so the rectangle reached the object
        // unchanged.
        EXPECT_FLOAT_EQ(px->GetRect().x1, 3.0f);
    }

    Kelto_TestAssertCapture xAsserts;
    // This type yields no object here, so the call returns null with a report that gives the type
    // as a decimal number.
    EXPECT_EQ(Create(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX_VARIANT), nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to create menu item of type '2012'"));
    // A type that made nothing takes no number.
    EXPECT_EQ(CreatedName(Create(KELTO_GUIMENU_TYPEID_WIDGET_GROUP)), "Widget_Group_0003");
}

TEST_F(GUIMenuCreateTest, PagesJoinTheTableAndALoadedNameIsReportedButStillCreated)
{
    Kelto_GUIMenu_Menu_Page* pxFirst = Kelto_GUIMenu_System::CreateMenuPage("Shop", 0, 0, 640, 480);
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_EQ(CreatedName(pxFirst), "Shop");
    EXPECT_EQ(pxFirst->GetID(), Kelto_GetHashID("Shop"));
    EXPECT_FLOAT_EQ(pxFirst->GetRect().y1, 480.0f);
    EXPECT_TRUE(Kelto_GUIMenu_System::DoesMenuPageExist(Kelto_GetHashID("Shop")));

    Kelto_TestAssertCapture xAsserts;
    // The duplicate is reported but not refused: a second page object with the same name joins the
    // table, which then holds two. The ID is the hash of the name, so the name alone no longer
    // tells them apart.
    Kelto_GUIMenu_Menu_Page* pxSecond = Kelto_GUIMenu_System::CreateMenuPage("Shop", Kelto_Rect(0, 0, 10, 10));
    EXPECT_TRUE(xAsserts.Has("menu Shop already exists"));
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_NE(pxSecond, pxFirst);
    EXPECT_EQ(CreatedName(pxSecond), "Shop");
    EXPECT_EQ(Kelto_GUIMenu_System::GetNumberOfPages(), 2u);
}

// Green is the channel that tells the two cases apart: the red passed to the text gives 0, while
// the path gets a null colour pointer and keeps 1. The text and the path also draw on one element
// counter, hence 0000 and 0001.
TEST_F(GUIMenuCreateTest, AContentElementIsMadeWithItsContentAndColour)
{
    const Kelto_RGBA xRed(1, 0, 0, 1);
    std::unique_ptr<Kelto_GUIMenu_Element_Text> pxText(
        Kelto_GUIMenu_System::CreateTextElement("Hello", nullptr, Kelto_Rect(0, 0, 50, 10), &xRed));
    ASSERT_NE(pxText, nullptr);
    EXPECT_EQ(CreatedName(pxText.get()), "Element_Text_0000");
    EXPECT_FLOAT_EQ(pxText->GetColour().g, 0.0f);

    const Kelto_Vector_2 axPoints[] = {{0, 0}, {100, 0}};
    std::unique_ptr<Kelto_GUIMenu_Element_Path> pxPath(Kelto_GUIMenu_System::CreatePathElement(axPoints, 2, nullptr));
    ASSERT_NE(pxPath, nullptr);
    EXPECT_EQ(CreatedName(pxPath.get()), "Element_Path_0001");
    EXPECT_EQ(pxPath->GetPointCount(), 2u);
    EXPECT_FLOAT_EQ(pxPath->GetColour().g, 1.0f);
}

TEST_F(GUIMenuCreateTest, ACloneCopiesTheSubtreeAndIsRenamedBesideItsOriginal)
{
    Kelto_TestGUIObject xMenu(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "Menu");
    Kelto_TestGUIObject* pxOptions = xMenu.AddChild("Options", Kelto_Rect(0, 0, 200, 100));
    pxOptions->SetColour(0xFF0000FFu);
    pxOptions->AddChild("Yes", Kelto_Rect(0, 0, 50, 20));
    pxOptions->AddChild("No", Kelto_Rect(60, 0, 110, 20));
    // Sets the path hashes of the source tree before cloning. An ID is the hash of the names from
    // the root down, joined by slashes, as in "Menu/Options_1/No".
    xMenu.UpdatePathHashID();

    Kelto_GUIMenu_Root* pxClone = Kelto_GUIMenu_System::CloneMenuItem(&xMenu, pxOptions, nullptr);
    ASSERT_NE(pxClone, nullptr);
    // "Options" is already taken under this parent, so the clone gets the suffix "_1". Its
    // children have a new parent and no rivals there, so they keep "Yes" and "No", but their IDs
    // follow the renamed path.
    EXPECT_EQ(CreatedName(pxClone), "Options_1");
    EXPECT_EQ(pxClone->GetParent(), &xMenu);
    EXPECT_EQ(xMenu.GetContainerPartCount(), 2u);
    EXPECT_EQ(pxClone->GetID(), Kelto_GetHashID("Menu/Options_1"));
    EXPECT_EQ(pxClone->GetColour().GetARGB(false), pxOptions->GetColour().GetARGB(false));
    ASSERT_EQ(pxClone->GetContainerPartCount(), 2u);
    EXPECT_EQ(CreatedName(pxClone->GetContainerPart(0)), "Yes");
    EXPECT_EQ(CreatedName(pxClone->GetContainerPart(1)), "No");
    EXPECT_FLOAT_EQ(pxClone->GetContainerPart(1)->GetRect().x1, 110.0f);
    EXPECT_EQ(pxClone->GetContainerPart(1)->GetID(), Kelto_GetHashID("Menu/Options_1/No"));

    // A given name wins; without a parent the source's name stays.
    Kelto_GUIMenu_Root* pxNamed = Kelto_GUIMenu_System::CloneMenuItem(&xMenu, pxOptions, "Extras");
    ASSERT_NE(pxNamed, nullptr);
    EXPECT_EQ(CreatedName(pxNamed), "Extras");
    // Without a parent no container holds the clone, so the caller has to own it. There are no
    // siblings to clash with either, and the name stays as it was.
    std::unique_ptr<Kelto_GUIMenu_Root> pxAlone(Kelto_GUIMenu_System::CloneMenuItem(nullptr, pxOptions, nullptr));
    ASSERT_NE(pxAlone, nullptr);
    EXPECT_EQ(CreatedName(pxAlone.get()), "Options");
    EXPECT_EQ(pxAlone->GetContainerPartCount(), 2u);
}

// List box entries are the exception to cloning: no object is added, and the source is copied over
// an entry that the list already has. The target list starts with a header, so the search has to
// pass over parts of other types.
TEST_F(GUIMenuCreateTest, AListBoxEntryCloneGoesOverTheParentsFirstEntry)
{
    Kelto_TestGUIObject xSourceList(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, "Source");
    Kelto_TestGUIObject* pxSourceEntry = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, "Row");
    pxSourceEntry->SetColour(0x00FF00FFu);
    xSourceList.AddToThisContainer(pxSourceEntry);

    Kelto_TestGUIObject xList(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, "List");
    xList.AddChild("Header");
    Kelto_TestGUIObject* pxEntry = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY, "Entry");
    xList.AddToThisContainer(pxEntry);

    // Returns the existing entry itself, so the caller must not treat the result as a new object
    // to free. The part count stays at two.
    EXPECT_EQ(Kelto_GUIMenu_System::CloneMenuItem(&xList, pxSourceEntry, nullptr), pxEntry);
    EXPECT_EQ(xList.GetContainerPartCount(), 2u);
    EXPECT_EQ(pxEntry->GetColour().GetARGB(false), pxSourceEntry->GetColour().GetARGB(false));

    Kelto_TestGUIObject xEmpty(KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX, "Empty");
    Kelto_TestAssertCapture xAsserts;
    // With no entry to copy over, the clone fails with a report and a null result, and the list
    // stays empty.
    EXPECT_EQ(Kelto_GUIMenu_System::CloneMenuItem(&xEmpty, pxSourceEntry, nullptr), nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to find existing listbox entry to copy over"));
    EXPECT_EQ(xEmpty.GetContainerPartCount(), 0u);
}
