// A menu page's layers, the walk along its back links and its fit to the page area.

#include <gtest/gtest.h>

#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;

// The menu system's shutdown forgets the page size a test sets.
class GUIMenuPageLayersTest : public GUIMenuSystemTest
{
};
} // namespace

// The count ends at 11 with the extra ID at index 10, so MAX_LAYERS is 10. Passing it only
// reports; the list grows and still holds the newcomer.
TEST_F(GUIMenuPageLayersTest, LayerZeroIsIgnoredAndTheEleventhIsReportedAndKept)
{
    Page* pxPage = LoadPage("Owner");
    Page* pxLayer = LoadPage("Layer");
    Kelto_TestAssertCapture xAsserts;
    // Zero stands for no page here, so the call must leave the count at 0.
    pxPage->AddLayer(0);
    EXPECT_EQ(0u, pxPage->GetLayerCount());
    EXPECT_FALSE(pxPage->HasLayer(pxLayer));
    // Fills the list with 100, 101, 102, the real layer's ID, then 104 to 109. The one real ID
    // sits in the middle, so HasLayer has to search past entries that match no page of this test.
    for (u32 u = 0; u < Page::MAX_LAYERS; ++u)
        pxPage->AddLayer(u == 3 ? pxLayer->GetID() : 100 + u);
    EXPECT_EQ(0u, xAsserts.Count());
    // This is the first call past the limit. The loop above had to stay silent, so the captured
    // message can only come from here.
    pxPage->AddLayer(200);
    EXPECT_TRUE(xAsserts.Has("Too many layers have been added to this menu page"));
    EXPECT_EQ(11u, pxPage->GetLayerCount());
    EXPECT_EQ(200u, pxPage->GetLayerID(10));
    EXPECT_TRUE(pxPage->HasLayer(pxLayer));
    // A page is never its own layer, and no page is.
    pxPage->AddLayer(pxPage->GetID());
    EXPECT_FALSE(pxPage->HasLayer(pxPage));
    EXPECT_FALSE(pxPage->HasLayer(nullptr));
}

// A has the back destination flag and B lacks it, so a walk from C has to pass B to find A.
TEST_F(GUIMenuPageLayersTest, TheBackWalkPassesPagesThatAreNotDestinationsAndClearsTheirLinks)
{
    Page* pxA = LoadPage("A", Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_BACK_DESTINATION);
    Page* pxB = LoadPage("B", Page::PAGE_FLAG_DEFAULT & ~Page::PAGE_FLAG_BACK_DESTINATION);
    Page* pxC = LoadPage("C");
    pxB->SetBackMenu(pxA->GetID(), Hash("A/Widget"));
    pxC->SetBackMenu(pxB->GetID(), Hash("B/Widget"));
    u32 uPage = 0;
    u32 uWidget = 0;
    // With true the walk takes one step: it answers C's own link even though B is no destination,
    // and B's link to A survives.
    pxC->GetBackMenu(uPage, uWidget, true);
    EXPECT_EQ(pxB->GetID(), uPage);
    EXPECT_EQ(Hash("B/Widget"), uWidget);
    EXPECT_EQ(pxA->GetID(), pxB->GetBackMenu());
    // With false it goes on: C links to B, B is no destination, so B's link is followed to A. The
    // page and widget both come from the last link followed, hence "A/Widget" and not "B/Widget".
    pxC->GetBackMenu(uPage, uWidget, false);
    EXPECT_EQ(pxA->GetID(), uPage);
    EXPECT_EQ(Hash("A/Widget"), uWidget);
    // Only the page passed on the way loses its link. C, where the walk began, keeps its own and
    // can be asked again.
    EXPECT_EQ(0u, pxB->GetBackMenu());
    EXPECT_EQ(pxB->GetID(), pxC->GetBackMenu());
}

TEST_F(GUIMenuPageLayersTest, TwoPagesLinkingToEachOtherEndTheWalkWithNoPage)
{
    const u32 uNotDestination = Page::PAGE_FLAG_DEFAULT & ~Page::PAGE_FLAG_BACK_DESTINATION;
    Page* pxA = LoadPage("A", uNotDestination);
    Page* pxB = LoadPage("B", uNotDestination);
    Page* pxC = LoadPage("C");
    pxA->SetBackMenu(pxB->GetID(), 0);
    pxB->SetBackMenu(pxA->GetID(), 0);
    pxC->SetBackMenu(pxA->GetID(), 0);
    // The walk goes from C to A, to B and back to A. Passing a page clears its link, so A has none
    // the second time and the answer is 0. Without that clearing the two links would lead round
    // for ever.
    EXPECT_EQ(0u, pxC->GetBackMenuID(false));
    // A page whose link comes back to itself ends the same way.
    pxA->SetBackMenu(pxB->GetID(), 0);
    // Both links are set again because the walk from C has used them up.
    pxB->SetBackMenu(pxA->GetID(), 0);
    EXPECT_EQ(0u, pxA->GetBackMenuID(false));
}

TEST_F(GUIMenuPageLayersTest, GoingBackWithFlag4OpensTheBackPageAndClosesThisOneBackwards)
{
    Page* pxBack = LoadPage("Back");
    Page* pxPage = LoadPage("Page", Page::PAGE_FLAG_DEFAULT | Page::PAGE_FLAG_CLOSE_ON_BACK);
    ASSERT_TRUE(System::OpenMenuPage(pxPage->GetID(), true, false));
    // One frame initialises the page and the next opens it, so GoBack starts from a page that is
    // fully open.
    Frame(0.0f);
    Frame(0.0f);
    pxPage->SetBackMenu(pxBack->GetID(), 0);
    pxPage->GoBack();
    // Going back uses up the link at once, before a frame has run.
    EXPECT_EQ(0u, pxPage->GetBackMenu());
    Frame(0.0f);
    EXPECT_EQ(Page::PAGE_STATE_OPENING_BACKWARDS, pxBack->GetPageState());
    Frame(0.0f);
    Frame(0.0f);
    EXPECT_TRUE(System::IsMenuPageOpen(pxBack));
    EXPECT_FALSE(System::IsMenuPageOpen(pxPage));
    EXPECT_EQ(pxBack, System::GetFocusedMenuPage());
}

// A 1080 high area has a 16:9 band 1920 wide. At 2560 that leaves 640 over, 320 on each side, so
// the band runs from 320 to 2240; at 5760 each side gets 1920. An area of 1600 by 900 is already
// 16:9 and is filled. Centring keeps the page's 400 by 300 size: (800 - 400) / 2 = 200 and (600 -
// 300) / 2 = 150. With neither flag the rectangle stays as set.
TEST_F(GUIMenuPageLayersTest, TheFullScreenFlagKeepsASixteenByNineBandAndTheCentreFlagCentres)
{
    const struct
    {
        f32 fWidth;
        f32 fHeight;
        u32 uFlags;
        Kelto_Rect xExpected;
    } axCases[] = {
        {2560.0f, 1080.0f, Page::PAGE_FLAG_FULL_SCREEN, Kelto_Rect(320, 0, 2240, 1080)},
        {5760.0f, 1080.0f, Page::PAGE_FLAG_FULL_SCREEN, Kelto_Rect(1920, 0, 3840, 1080)},
        {1600.0f, 900.0f, Page::PAGE_FLAG_FULL_SCREEN, Kelto_Rect(0, 0, 1600, 900)},
        {800.0f, 600.0f, Page::PAGE_FLAG_CENTRE, Kelto_Rect(200, 150, 600, 450)},
        {800.0f, 600.0f, 0, Kelto_Rect(10, 20, 410, 320)},
    };
    for (const auto& c : axCases)
    {
        Page* pxPage = NewPage("Fitted", c.uFlags);
        pxPage->SetRect(Kelto_Rect(10, 20, 410, 320));
        System::SetPageSize(c.fWidth, c.fHeight);
        System::SetPageOffset(0.0f, 0.0f);
        // The expected numbers are in units of the page size set above, so no virtual resolution
        // may be in force.
        ASSERT_FALSE(System::HasVirtualResolution());
        pxPage->UpdateLayout();
        const Kelto_Rect& xRect = pxPage->GetScreenRect();
        EXPECT_FLOAT_EQ(c.xExpected.x0, xRect.x0) << c.fWidth << " " << c.uFlags;
        EXPECT_FLOAT_EQ(c.xExpected.x1, xRect.x1) << c.fWidth << " " << c.uFlags;
        EXPECT_FLOAT_EQ(c.xExpected.y0, xRect.y0) << c.fWidth << " " << c.uFlags;
        EXPECT_FLOAT_EQ(c.xExpected.y1, xRect.y1) << c.fWidth << " " << c.uFlags;
        // A page from NewPage is deleted by the test itself, one for each case.
        delete pxPage;
    }
}

TEST_F(GUIMenuPageLayersTest, ALayerRunsItsDeInitialiseCommandOnceWhenItsOwnerCloses)
{
    Page* pxLayer = LoadPage("Layer");
    pxLayer->SetIsLayer(true);
    pxLayer->GetDeInitCommand().SetName(Kelto_String("GUITest.Record"));
    Page* pxOwner = LoadPage("Owner");
    pxOwner->AddLayer(pxLayer->GetID());
    ASSERT_TRUE(System::OpenMenuPage(pxOwner->GetID(), true, false));
    // Gives the owner time to open and to bring its layer into the update list.
    for (u32 u = 0; u < 3; ++u)
        Frame(0.1f);
    ASSERT_TRUE(System::IsInRenderUpdateList(pxLayer));
    // Drops what was recorded during opening, so that the final check counts the closing alone.
    TakeCalls();
    ASSERT_TRUE(System::CloseMenuPage(pxOwner->GetID(), false));
    // Frames go on after the close so that a second run of the command would show up in the
    // record.
    for (u32 u = 0; u < 4; ++u)
        Frame(0.1f);
    EXPECT_FALSE(System::IsInRenderUpdateList(pxLayer));
    EXPECT_EQ((std::vector<std::string>{"Record "}), TakeCalls());
}

TEST_F(GUIMenuPageLayersTest, ALayerOpensInTheDirectionItsOwnerOpens)
{
    // The two passes use different names because the pages of the first are closed but still
    // loaded during the second.
    for (const bool bBackwards : {false, true})
    {
        Page* pxLayer = LoadPage(bBackwards ? "BackLayer" : "Layer");
        pxLayer->SetIsLayer(true);
        Page* pxOwner = LoadPage(bBackwards ? "BackOwner" : "Owner");
        pxOwner->AddLayer(pxLayer->GetID());
        if (bBackwards)
            pxOwner->SetReverseTransition();
        // The owner's activation holds its layers before its first frame takes it out of its
        // opening state.
        ASSERT_TRUE(System::OpenMenuPage(pxOwner->GetID(), true, false));
        // No frame has run yet, so the layer must have been put in the list by the opening call
        // itself.
        ASSERT_TRUE(System::IsInRenderUpdateList(pxLayer));
        EXPECT_EQ(bBackwards ? Kelto_GUIMenu_Root::PAGE_STATE_OPENING_BACKWARDS
                             : Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS,
                  pxLayer->GetPageState())
            << bBackwards;
        // Closes the owner and lets it finish before the next pass opens another.
        ASSERT_TRUE(System::CloseMenuPage(pxOwner->GetID(), true));
        for (u32 u = 0; u < 4; ++u)
            Frame(0.1f);
    }
}
