/*
 * Feeds page chunks to the menu page reader and drives pages through the menu system frame by
 * frame, checking their state, commands, logs and fitness to be drawn. Chunk tests fill a field
 * struct, turn it into bytes and hand them to Kelto_Chunk_GUIMenu, then find the page in the
 * system by the hash of its name. Opening and closing finish in later frames, so tests step with
 * Frame and empty the recorded calls and logs before the part they measure. Pages share one
 * system, so a loop that loads the same name again unloads the page first. Later tests send
 * notifications straight to pages.
 */
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_button.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

namespace
{
typedef Kelto_GUIMenu_System System;
typedef Kelto_GUIMenu_Menu_Page Page;

// Copies the header words into a typed record and lets it read the rest of the stream. TRecord
// must be plain data laid out exactly as the header, since the copy takes sizeof(TRecord) bytes
// from its start.
template <class TRecord> bool ProcessRecord(Kelto_Chunk_Stream& rxStream, const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(rxStream);
}

// Reads a "UIMP" chunk of the header values and page block; answers the reader's result.
bool ReadMenuChunk(u32 uChunkVersion, u32 uPageVersion, u32 uType, const Kelto_TestBytes& xBlock, u32* puLeft = nullptr)
{
    Kelto_TestBytes xBody;
    // The page version and object type come before the page block, in the order the reader expects
    // them.
    xBody.U32(uPageVersion).U32(uType).Bytes(xBlock.Get());
    // Stays false if the callback is never reached, so a chunk that is not delivered counts as a
    // failed read.
    bool bResult = false;
    // The callback writes to bResult by reference while Kelto_TestReadChunk runs; the function's
    // own result is what was left of the chunk, which is 0 after a complete read.
    const u32 uLeft = Kelto_TestReadChunk(xBody.AsChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), uChunkVersion, 0),
                                          [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                              bResult = ProcessRecord<Kelto_Chunk_GUIMenu>(rxStream, puHeader);
                                          });
    if (puLeft)
        *puLeft = uLeft;
    return bResult;
}

bool ReadPage(const Kelto_TestGUIPageFields& f)
{
    // The header's version and the block both come from f, so the layout written always matches
    // the version announced.
    return ReadMenuChunk(0, f.uVersion, KELTO_GUIMENU_TYPEID_MENUPAGE, Kelto_TestGUIPageBlock(f));
}

class GUIMenuPageTest : public GUIMenuSystemTest
{
protected:
    void SetUp() override
    {
        GUIMenuSystemTest::SetUp();
        // Children of the group type found in a page block are then made by the test's own reading
        // group. The row is set after the base fixture's set-up so that it builds on a running
        // menu system.
        Kelto_GUIMenu_Allocators::SetTestRow(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, &Kelto_TestGUIReadingGroup::Make);
    }
    Page* Loaded(const char* szName) { return System::GetMenuPageByID(Kelto_GetHashID(szName)); }
};
} // namespace

TEST_F(GUIMenuPageTest, OldPagesGetTheirSizeFlagsAndDesignSizeAsTheirVersionSays)
{
    // One page as stored, and what the reader must make of it.
    struct Case
    {
        u32 uVersion;
        u32 uFlags;
        f32 fWidth, fHeight;
        u32 uExpectedFlags;
        f32 fDesignWidth, fDesignHeight; // 0: unset
    };
    // Version 8 gains flag 0x100, so 0x2 becomes 0x102. Version 10 loses 0x200 while version 11
    // keeps the same stored value whole. Version 9 at 640 by 528 gets a design size of 640 by 480,
    // but at 480 high it gets none. Version 3 ends with 0x107 although 0 was stored.
    const Case axCases[] = {
        {8, 0x2, 640.0f, 480.0f, 0x102, 0.0f, 0.0f},
        {10, 0x202, 640.0f, 480.0f, 0x002, 0.0f, 0.0f},
        {11, 0x202, 640.0f, 480.0f, 0x202, 0.0f, 0.0f},
        {9, 0x0, 640.0f, 528.0f, 0x0, 640.0f, 480.0f},
        {9, 0x0, 640.0f, 480.0f, 0x0, 0.0f, 0.0f},
        {3, 0x0, 640.0f, 480.0f, 0x107, 0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestGUIPageFields f;
        f.uVersion = c.uVersion;
        f.uFlags = c.uFlags;
        f.afRect[2] = c.fWidth;
        f.afRect[3] = c.fHeight;
        ASSERT_TRUE(ReadPage(f)) << c.uVersion;
        Page* pxPage = Loaded("Page");
        ASSERT_NE(pxPage, nullptr) << c.uVersion;
        EXPECT_EQ(c.uExpectedFlags, pxPage->GetPageFlags()) << c.uVersion;
        // A width of 0 in the table means no design size, so this one field also decides what
        // HasDesignSize must answer.
        EXPECT_EQ(c.fDesignWidth > 0.0f, pxPage->HasDesignSize()) << c.uVersion;
        EXPECT_EQ(c.fDesignWidth, pxPage->GetDesignSize().x) << c.uVersion;
        EXPECT_EQ(c.fDesignHeight, pxPage->GetDesignSize().y) << c.uVersion;
        // Every case loads a page of the same name. Were this one still loaded, the next would be
        // thrown away as a duplicate and the old page checked again.
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuPageTest, AVersion7PageTakesItsWidthAndHeightAndFitsItsChildren)
{
    Kelto_TestGUIPageFields f;
    f.uVersion = 7;
    f.afRect[0] = 30.0f;
    f.afRect[1] = 40.0f;
    // Version 7 stores a width and height besides the position: 30 + 200 gives a right edge of
    // 230, and 40 + 100 a bottom edge of 140.
    f.afSize[0] = 200.0f;
    f.afSize[1] = 100.0f;
    f.axChildren = {Kelto_Rect(0, 0, 10, 10)};
    ASSERT_TRUE(ReadPage(f));
    Page* pxPage = Loaded("Page");
    ASSERT_NE(pxPage, nullptr);
    EXPECT_EQ(30.0f, pxPage->GetRect().x0);
    EXPECT_EQ(40.0f, pxPage->GetRect().y0);
    EXPECT_EQ(230.0f, pxPage->GetRect().x1);
    EXPECT_EQ(140.0f, pxPage->GetRect().y1);
    EXPECT_EQ(1u, pxPage->GetContainerPartCount());
}

TEST_F(GUIMenuPageTest, AVersion15PageReadsItsCommandsWidgetsAndEntersTheTableAndLookup)
{
    Kelto_TestGUIPageFields f;
    f.szName = "ServerPage";
    f.axChildren = {Kelto_Rect(0, 0, 10, 10), Kelto_Rect(5, 5, 20, 20)};
    // The leading 0 is kept as an entry: the count is 3 and the first initial widget is 0, not 7.
    f.auInitialWidgets = {0, 7, 9};
    // Three different command names, so that commands read in the wrong order would be noticed.
    f.szInit = "GUITest.Record";
    f.szDeInit = "GUITest.Say";
    f.szBack = "GUITest.Fail";
    f.iRenderPriority = 80;
    // Starts at a value other than 0, so the check below proves that the reader consumed the whole
    // block.
    u32 uLeft = 99;
    ASSERT_TRUE(ReadMenuChunk(0, 15, KELTO_GUIMENU_TYPEID_MENUPAGE, Kelto_TestGUIPageBlock(f), &uLeft));
    EXPECT_EQ(0u, uLeft);
    Page* pxPage = Loaded("ServerPage");
    ASSERT_NE(pxPage, nullptr);
    EXPECT_EQ(3u, pxPage->GetInitialWidgetCount());
    EXPECT_EQ(0u, pxPage->GetFirstInitialWidget());
    EXPECT_EQ(std::string("GUITest.Record"), pxPage->GetInitCommand().GetName().GetString());
    EXPECT_EQ(std::string("GUITest.Say"), pxPage->GetDeInitCommand().GetName().GetString());
    EXPECT_EQ(std::string("GUITest.Fail"), pxPage->GetBackCommand().GetName().GetString());
    EXPECT_EQ(80, pxPage->GetRenderPriority());
    // The two children are entered in the lookup; the page itself is not counted there.
    EXPECT_EQ(2u, System::GetLookupCount());
    const System::LookupEntry* pxEntry = System::FindWidgetInLookup(pxPage->GetContainerPart(1)->GetID());
    ASSERT_NE(pxEntry, nullptr);
    EXPECT_EQ(pxPage, pxEntry->pxPage);
    EXPECT_EQ(std::string(), TakeReports());
}

TEST_F(GUIMenuPageTest, TheMenuReaderRefusesWhatItCannotRead)
{
    struct Case
    {
        const char* szName;
        u32 uChunkVersion, uPageVersion, uType;
        const char* szReport;
    };
    // A readable chunk has the values 0, 15 and 1. Each case changes one of them, so its report
    // can be traced to that value alone.
    const Case axCases[] = {
        {"chunk version 1", 1, 15, 1, "Unknown chunk version 1 for Kelto_Chunk_GUIMenu"},
        {"object type 1001", 0, 15, 1001, "This isn't a menu_page chunk."},
        {"page version 16", 0, 16, 1, "Unrecognised GUI Menu ROOT chunk version '16'"},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestGUIPageFields f;
        EXPECT_FALSE(ReadMenuChunk(c.uChunkVersion, c.uPageVersion, c.uType, Kelto_TestGUIPageBlock(f))) << c.szName;
        // Looks for the message inside the reports, which may hold more text around it.
        EXPECT_NE(std::string::npos, TakeReports().find(c.szReport)) << c.szName;
        // A refused chunk must leave no page behind in the system.
        EXPECT_EQ(0u, System::GetNumberOfPages()) << c.szName;
    }
}

TEST_F(GUIMenuPageTest, ASecondPageOfALoadedNameIsDeletedWithItsWidgetsOutOfTheLookup)
{
    Kelto_TestGUIPageFields f;
    f.axChildren = {Kelto_Rect(0, 0, 10, 10)};
    ASSERT_TRUE(ReadPage(f));
    Page* pxFirst = Loaded("Page");
    const u32 uChild = pxFirst->GetContainerPart(0)->GetID();
    // Both loads use the same names, so the duplicate's child has this same ID. That is what makes
    // its removal from the lookup delicate.
    EXPECT_EQ(pxFirst->GetContainerPart(0), System::FindWidgetInLookup(uChild)->pxWidget);

    // Measured with the first page loaded. Equal bytes afterwards mean that the second page and
    // its widget were freed completely.
    const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
    // The read still succeeds: the chunk was sound, only the page made from it was surplus.
    EXPECT_TRUE(ReadPage(f));
    TakeReports();
    EXPECT_EQ(uBefore, Kelto_MemoryManagement_GetCurrentBytes());
    EXPECT_EQ(1u, System::GetNumberOfPages());
    // The second load counts as another reference to the page already there, so it takes two
    // ordinary unloads to balance the two loads.
    EXPECT_EQ(2u, pxFirst->GetReferenceCount());
    // The lookup names the loaded page's widget, not the deleted one's.
    ASSERT_NE(System::FindWidgetInLookup(uChild), nullptr);
    EXPECT_EQ(pxFirst->GetContainerPart(0), System::FindWidgetInLookup(uChild)->pxWidget);
}

TEST_F(GUIMenuPageTest, APageWithoutTransitionAnimatorsOpensOnTheFirstUpdateAfterInit)
{
    Page* pxPage = LoadPage("Menu");
    pxPage->GetInitCommand().SetName(Kelto_String("GUITest.Record"));
    System::OpenMenuPage(pxPage->GetID(), true, false);
    // The opening call alone does not change the state; that waits for the frames.
    EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
    // The first update initialises the page, the next one opens it.
    Frame(0.0f);
    EXPECT_EQ(Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS, pxPage->GetPageState());
    // The command runs once, in the frame that initialises the page, and not in the call that
    // opened it.
    EXPECT_EQ((Lines{"Record "}), TakeCalls());
    Frame(0.0f);
    EXPECT_EQ(Page::STATE_OPEN, pxPage->GetPageState());
    // Time passing must not move a page that is already open.
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(Page::STATE_OPEN, pxPage->GetPageState());
}

TEST_F(GUIMenuPageTest, ClosingBackwardsRaisesItsEventThenRunsTheDeInitialiseAndBackCommands)
{
    Page* pxPage = LoadPage("Menu");
    pxPage->GetDeInitCommand().SetName(Kelto_String("GUITest.Record"));
    pxPage->GetBackCommand().SetName(Kelto_String("GUITest.Say"));
    System::OpenMenuPage(pxPage->GetID(), true, false);
    Frame(0.0f);
    Frame(0.0f);
    ASSERT_EQ(Page::STATE_OPEN, pxPage->GetPageState());
    // Drops the lines logged while opening, so that the log compared below holds the closing only.
    TakeLog();
    // The reversal serves one transition: the close takes its direction from it and clears it, as
    // the check after the call shows.
    pxPage->SetReverseTransition();
    EXPECT_TRUE(System::CloseMenuPage(pxPage->GetID(), false));
    EXPECT_EQ(Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS, pxPage->GetPageState());
    EXPECT_FALSE(pxPage->IsReverseTransition());
    // The state changes within the call, but the commands wait for the next frame.
    EXPECT_TRUE(TakeCalls().empty());
    Frame(0.0f);
    // The order matters: the de-initialise command comes first and the back command after it. The
    // back command leaves no line in the page log.
    EXPECT_EQ((Lines{"Record ", "Say "}), TakeCalls());
    EXPECT_EQ((Lines{"Close Menu Page (Menu)", "Call Deinit Command (GUITest.Record) for Page (Menu)"}), TakePageLog());
    EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
}

TEST_F(GUIMenuPageTest, AForwardsCloseLogsTheDeInitialiseCommandOnlyWhenItHasOne)
{
    struct Case
    {
        const char* szDeInit;
        Lines asLog;
    };
    // An empty command name means no command, so only the line for leaving the update remains.
    // With a command, its line comes first.
    const Case axCases[] = {
        {"GUITest.Record", {"Call Deinit Command (GUITest.Record) for Page (Menu)", "Update() deactivate page (Menu)"}},
        {"", {"Update() deactivate page (Menu)"}},
    };
    for (const Case& c : axCases)
    {
        Page* pxPage = LoadPage("Menu");
        pxPage->GetDeInitCommand().SetName(Kelto_String(c.szDeInit));
        System::OpenMenuPage(pxPage->GetID(), true, false);
        // One frame only, so the page is closed while it is still opening.
        Frame(0.0f);
        System::CloseMenuPage(pxPage->GetID(), false);
        // Emptied after the close call, so the expected lines are those of the one frame that
        // follows.
        TakeLog();
        Frame(0.0f);
        EXPECT_EQ(c.asLog, TakePageLog()) << c.szDeInit;
        EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
        // The next case loads "Menu" afresh and must not meet this page with its old command.
        System::UnloadMenuPage(pxPage->GetID(), true);
        TakeReports();
    }
}

TEST_F(GUIMenuPageTest, AClosedLayerThatIsDrawnOpensAndAClosedPageStaysClosed)
{
    Kelto_TestGUIPageFields f;
    f.bIsLayer = true;
    ASSERT_TRUE(ReadPage(f));
    Page* pxLayer = Loaded("Page");
    Page* pxPage = LoadPage("Plain");
    // Drawing alone opens the layer: neither page was given to OpenMenuPage and no frame has run.
    pxLayer->Render(0);
    pxPage->Render(0);
    EXPECT_EQ(Page::STATE_OPEN, pxLayer->GetPageState());
    EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
}

TEST_F(GUIMenuPageTest, SetSizeKeepsTheTopLeft)
{
    Page* pxPage = LoadPage("Menu");
    pxPage->SetRect(Kelto_Rect(40, 30, 100, 100));
    // The top left stays at 40, 30, and the new size is added to it: 40 + 300 = 340 and 30 + 200 =
    // 230. The old right and bottom edges of 100 play no part.
    EXPECT_TRUE(System::SetMenuPageSize(pxPage->GetID(), 300.0f, 200.0f));
    const Kelto_Rect& r = pxPage->GetScreenRect();
    EXPECT_EQ(40.0f, r.x0);
    EXPECT_EQ(30.0f, r.y0);
    EXPECT_EQ(340.0f, r.x1);
    EXPECT_EQ(230.0f, r.y1);
    // An ID with no loaded page answers false.
    EXPECT_FALSE(System::SetMenuPageSize(Kelto_GetHashID("Unloaded"), 1.0f, 1.0f));
}

TEST_F(GUIMenuPageTest, OnlyOpenVisiblePagesAboveBothPrioritiesAreDrawn)
{
    struct Case
    {
        const char* szName;
        bool bOpen;
        bool bIsLayer;
        s32 iPriority;
        bool bHidden;
        bool bRenderable;
    };
    // The limit of 70 is exclusive, so 70 fails and 71 passes. A closed layer counts as renderable
    // because being drawn is what opens it, while a closed page does not.
    const Case axCases[] = {
        {"open", true, false, 500, false, true},
        {"closed", false, false, 500, false, false},
        {"closed layer", false, true, 500, false, true},
        {"at 70 without the feature flag", true, false, 70, false, false},
        {"above 70", true, false, 71, false, true},
        {"below the minimum", true, false, 40, false, false},
        {"hidden", true, false, 500, true, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_TestGUIPageFields f;
        f.bIsLayer = c.bIsLayer;
        f.iRenderPriority = c.iPriority;
        ASSERT_TRUE(ReadPage(f)) << c.szName;
        Page* pxPage = Loaded("Page");
        // The state is set directly, without frames or commands, so that each case depends on its
        // own fields only.
        if (c.bOpen)
            pxPage->SetPageState(Page::STATE_OPEN);
        pxPage->SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, c.bHidden);
        EXPECT_EQ(c.bRenderable, pxPage->IsRenderable()) << c.szName;
        System::UnloadMenuPage(pxPage->GetID(), true);
    }
}

// The menu level's pages as the level generator writes them: "ServerPage" loads with its four
// elements and its auto-click button, opens by name with its initialise command and closes with
// its de-initialise command; "ServerPage2", which the button opens, loads beside it.
TEST_F(GUIMenuPageTest, TheMenuLevelsPageOpensByNameAndClosesWithItsCommands)
{
    // The image element finds its texture in the texture table.
    Kelto_Texture_Management::Initialise();
    // Both sums run over the two chunks: uRead must reach 2 and uLeft must stay 0.
    u32 uRead = 0;
    u32 uLeft = 0;
    for (void (*pfnWrite)(Kelto_Chunk_Stream&) : {&Talmor_LevelData_WriteMenuPageChunk, &Talmor_LevelData_WriteMenuSecondPageChunk})
    {
        Kelto_Chunk_Memory_Stream xWriter(256, true);
        pfnWrite(xWriter);
        // Takes the bytes up to the write position only, as the buffer may be larger than what was
        // written.
        uLeft += Kelto_TestReadChunk(std::vector<u8>(xWriter.GetBuffer(), xWriter.GetBuffer() + xWriter.GetPosition()),
                                     [&](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                                         uRead += ProcessRecord<Kelto_Chunk_GUIMenu>(rxStream, puHeader) ? 1 : 0;
                                     });
    }
    // Stops the test here on a failure, since everything below needs both pages loaded.
    ASSERT_EQ(2u, uRead);
    EXPECT_EQ(0u, uLeft);
    EXPECT_EQ(std::string(), TakeReports());
    Page* pxPage = Loaded(TALMOR_LEVELDATA_MENU_PAGE);
    ASSERT_NE(pxPage, nullptr);
    EXPECT_EQ(Page::PAGE_FLAG_DEFAULT, pxPage->GetPageFlags());
    ASSERT_NE(Loaded(TALMOR_LEVELDATA_MENU_SECOND_PAGE), nullptr);
    EXPECT_EQ(0u, Loaded(TALMOR_LEVELDATA_MENU_SECOND_PAGE)->GetContainerPartCount());
    // The last one added is the button, which the two element counts do not include.
    ASSERT_EQ(TALMOR_LEVELDATA_MENU_ELEMENT_COUNT + TALMOR_LEVELDATA_MENU_MODEL_ELEMENT_COUNT + 1u,
              pxPage->GetContainerPartCount());
    // A widget's ID is the hash of its page's name, a slash and its own name. The cast gives null
    // both for a missing widget and for one of another kind.
    auto* pxButton = dynamic_cast<Kelto_GUIMenu_Widget_Button*>(
        System::FindWidgetByID(Kelto_GetHashID((std::string(TALMOR_LEVELDATA_MENU_PAGE) + "/" + TALMOR_LEVELDATA_MENU_BUTTON).c_str())));
    ASSERT_NE(pxButton, nullptr);
    EXPECT_TRUE(pxButton->IsButtonFlagSet(Kelto_GUIMenu_Widget_Button::KELTO_GUIMENU_BUTTON_AUTO_CLICK));
    EXPECT_TRUE(pxButton->IsButtonFlagSet(Kelto_GUIMenu_Widget_Button::KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK));
    const Kelto_GUIMenu_ButtonSettings* pxAccept =
        pxButton->GetButtonSettings().FindButtonSettings(Kelto_GUIMenu_ButtonSettings::ACCEPT_INPUT_MASK);
    ASSERT_NE(pxAccept, nullptr);
    // The link holds the hash of the target page's name, the same value Loaded searches by.
    EXPECT_EQ(Kelto_GetHashID(TALMOR_LEVELDATA_MENU_SECOND_PAGE), pxAccept->GetHotLinkID());

    // The list initialises the page in the first frame; it is open and focused in the next.
    Run("GUIMenu.OpenPage ServerPage");
    Frame(0.0f);
    // The page's initialise command switches this variable on, which shows that the command ran in
    // the first frame. The de-initialise command switches it off again below.
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("GUIMenu.RenderDebugBounds"));
    Frame(0.0f);
    EXPECT_EQ(Page::STATE_OPEN, pxPage->GetPageState());
    EXPECT_TRUE(System::IsMenuPageActive(pxPage->GetID()));
    // The console variable holds the page ID as a signed int, hence the cast; 0 means that no page
    // has the focus.
    EXPECT_EQ((int)pxPage->GetID(), Kelto_CommandConsole::GetVar_Int("GUIMenu.FocusedPage"));

    EXPECT_TRUE(System::CloseMenuPage(pxPage->GetID(), false));
    Frame(0.0f);
    EXPECT_EQ(Page::STATE_CLOSED, pxPage->GetPageState());
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("GUIMenu.RenderDebugBounds"));
    EXPECT_FALSE(System::IsInRenderUpdateList(pxPage));
    EXPECT_EQ(0, Kelto_CommandConsole::GetVar_Int("GUIMenu.FocusedPage"));
    // The animation element's skin is in no level: reported once over the page's frames.
    const std::string sReports = TakeReports();
    // Large enough: the fixed text takes 20 characters and a 32-bit value at most 8 hex digits.
    char szMissing[64];
    std::snprintf(szMissing, sizeof(szMissing), "Skin '0x%x' not found.", Kelto_GetHashID(TALMOR_LEVELDATA_MENU_MISSING_SKIN));
    EXPECT_NE(std::string::npos, sReports.find(szMissing)) << sReports;
    // The first and the last match being at the same place means that there is no second
    // assertion.
    EXPECT_EQ(sReports.find("Assertion failed"), sReports.rfind("Assertion failed")) << sReports;
    // The pages go before the texture table is shut down, because the image element uses a texture
    // from it.
    System::UnloadAllMenuPages();
    // The custom element's variable outlives the system: later tests find it at its default.
    Kelto_CommandConsole::SetVar_Bool("GUIMenu.RenderAnimatorInfo", false);
    Kelto_Texture_Management::Shutdown();
}

namespace
{
// An object that records the notifications whispered to it: type, target and source.
class GUIMenuPageTestListener : public Kelto_TestGUIObject
{
public:
    using Kelto_TestGUIObject::Kelto_TestGUIObject;
    bool Whisper(Kelto_Message_GUIMenu_Notify* pxNotify) override
    {
        // The three numbers are joined by spaces: type 2 to everyone from source 77 is kept as "2
        // 0 77".
        m_asSeen.push_back(std::to_string(pxNotify->uType) + " " + std::to_string(pxNotify->uTargetID) + " " +
                           std::to_string(pxNotify->uSourceID));
        // False leaves the notification unclaimed, so listening does not alter the answer under
        // test.
        return false;
    }
    Lines m_asSeen;
};
} // namespace

// A broadcast addressed to a page goes on, addressed to everyone, to the objects of every page,
// once; a widget deactivation is nothing to a plain page.
TEST_F(GUIMenuPageTest, ABroadcastToAPageReachesTheObjectsOfEveryPageOnce)
{
    Page* pxFirst = LoadPage("First");
    Page* pxSecond = LoadPage("Second");
    GUIMenuPageTestListener* pxA = new GUIMenuPageTestListener(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "A");
    GUIMenuPageTestListener* pxB = new GUIMenuPageTestListener(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, "B");
    // The test does not delete the two objects once their pages have taken them.
    ASSERT_TRUE(pxFirst->AddToThisContainer(pxA));
    ASSERT_TRUE(pxSecond->AddToThisContainer(pxB));

    Kelto_Message_GUIMenu_Notify xNotify;
    xNotify.uType = 2;
    xNotify.uTargetID = pxFirst->GetID();
    xNotify.uSourceID = 77;
    xNotify.uValue = 5;
    // The page answers true for a broadcast that it has sent on.
    EXPECT_TRUE(pxFirst->HandleNotify(&xNotify));
    // The target has been rewritten from the first page's ID to 0, while type and source are
    // unchanged. A single line in each list shows that each object was told once, the one on the
    // other page included.
    EXPECT_EQ((Lines{"2 0 77"}), pxA->m_asSeen);
    EXPECT_EQ((Lines{"2 0 77"}), pxB->m_asSeen);

    // Addressed to another page or to everyone, the page sends nothing on.
    pxA->m_asSeen.clear();
    pxB->m_asSeen.clear();
    xNotify.uTargetID = pxSecond->GetID();
    EXPECT_FALSE(pxFirst->HandleNotify(&xNotify));
    // What a page sends on is itself addressed to 0. If a page passed those on too, one broadcast
    // would keep starting new ones.
    xNotify.uTargetID = 0;
    EXPECT_FALSE(pxFirst->HandleNotify(&xNotify));
    EXPECT_TRUE(pxA->m_asSeen.empty());
    EXPECT_TRUE(pxB->m_asSeen.empty());

    // The target is the page itself again, so it is the type alone that makes the answer false.
    xNotify.uType = 5;
    xNotify.uTargetID = pxFirst->GetID();
    EXPECT_FALSE(pxFirst->HandleNotify(&xNotify));
    EXPECT_EQ(std::string(), TakeReports());
}

namespace
{
// A page of its own kind that takes the notifications a plain page leaves alone.
class SlotPage : public Page
{
public:
    bool OnNotify1(Kelto_Message_GUIMenu_Notify*) override { return Heard("1"); }
    bool OnNotify3(Kelto_Message_GUIMenu_Notify*) override { return Heard("3"); }
    bool OnWidgetActivated(Kelto_Message_GUIMenu_Notify*) override
    {
        // Compares at the moment of the call, so "activated 1" appears only if the active widget
        // was stored before this operation ran.
        return Heard("activated " + std::to_string(GetActiveWidgetID() == WIDGET));
    }
    bool OnNotify6(Kelto_Message_GUIMenu_Notify*) override { return Heard("6"); }
    bool Heard(const std::string& s)
    {
        m_as.push_back(s);
        // True is passed back through each override, which lets the test see that HandleNotify
        // returns the operation's answer.
        return true;
    }
    static constexpr u32 WIDGET = 0x51070001u;
    std::vector<std::string> m_as;
};
} // namespace

// Types 1, 3, 4 and 6 reach the page's own operations, type 4 once the active widget is set, and
// their answers are the page's; a plain page answers false to each.
TEST_F(GUIMenuPageTest, APageOfItsOwnKindTakesTypesOneThreeFourAndSix)
{
    // Both pages are built here and never loaded: these notifications are handled by the page
    // alone.
    SlotPage xPage;
    Page xPlain;
    for (const u32 uType : {1u, 3u, 4u, 6u})
    {
        Kelto_Message_GUIMenu_Notify xNotify;
        xNotify.uType = uType;
        // Type 4 names the widget that became active, so its target is a widget ID and not a page;
        // the others go to everyone.
        xNotify.uTargetID = uType == 4 ? SlotPage::WIDGET : 0;
        EXPECT_TRUE(xPage.HandleNotify(&xNotify)) << uType;
        EXPECT_FALSE(xPlain.HandleNotify(&xNotify)) << uType;
    }
    // One entry for each type in the order sent, so no type reached a second operation.
    EXPECT_EQ((std::vector<std::string>{"1", "3", "activated 1", "6"}), xPage.m_as);
}

// A de-initialise meant for any page, or for all of them, ends this page's wait for another page
// to close; only its own starts its closing.
TEST_F(GUIMenuPageTest, AnyDeInitialiseEndsThePagesWaitForAnotherToClose)
{
    Page* pxPage = LoadPage("Waiting");
    Page* pxOther = LoadPage("Closing");
    // The three targets are everyone, the page being waited for and the waiting page itself.
    for (const u32 uTarget : {0u, pxOther->GetID(), pxPage->GetID()})
    {
        SCOPED_TRACE(uTarget);
        // State and wait are set up anew each time, since every pass ends the wait and one aimed
        // at the page itself also starts its closing.
        pxPage->SetPageState(Page::STATE_OPEN);
        pxPage->SuppressInputUntilClosed(pxOther);
        // Makes sure that there is a wait to end; otherwise the 0 expected below would prove
        // nothing.
        ASSERT_EQ(pxOther->GetID(), pxPage->GetLinkedPage());
        Kelto_Message_GUIMenu_Notify xNotify;
        xNotify.uType = KELTO_GUIMENU_NOTIFY_PAGE_DEINIT;
        xNotify.uTargetID = uTarget;
        // The answer is true for the page's own ID only, yet the link is cleared in all three
        // passes. Clearing it must therefore not depend on whether the page takes the notification
        // as its own.
        EXPECT_EQ(uTarget == pxPage->GetID(), pxPage->HandleNotify(&xNotify));
        EXPECT_EQ(0u, pxPage->GetLinkedPage());
    }
}
