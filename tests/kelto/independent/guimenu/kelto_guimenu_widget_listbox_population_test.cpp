// List box population: visibility and population commands per template element, the localised
// fallback of texts, animation texts, image records, template commands, the function records
// of the data, and a population started while another runs.

#include <gtest/gtest.h>

#include "kelto/independent/guimenu/kelto_guimenu_animation.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_listboxtestsupport.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_texttestsupport.h"

namespace
{
typedef Kelto_GUIMenu_Element_Animation Animation;
typedef Kelto_GUIMenu_Element_Image Image;
// Ties the string put into the test text page to the text that falls back to it. Both places have
// to use the same ID.
const u32 LISTBOX_TEXT_ID = 0x7E58;
} // namespace

// Two things are kept apart here. A command that answers false ends the list, so there are 2
// entries although 4 are allowed. What a command prints decides visibility: "0" hides the element,
// yet its entry still counts.
TEST_F(GUIMenuListBoxTest, AVisibilityAnswerHidesOrShowsTheElementAndStillCountsTheEntry)
{
    ListBox* pxList = MakeList(4);
    Entry* pxTemplate = pxList->GetDefaultEntryTemplate();
    Text* pxText = AddText(pxList, pxTemplate, "Name", "", "ListTest.Visible");
    pxText->SetText(u"Fixed");
    // Row 0 answers true and prints "0", row 1 prints "1", row 2 answers false.
    Visible() = {"0", "1"};
    pxList->Update(0.02f);
    ASSERT_EQ(2u, pxList->GetEntryCount());
    EXPECT_TRUE(pxList->GetEntry(0)->GetContainerPart(0)->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    EXPECT_FALSE(pxList->GetEntry(1)->GetContainerPart(0)->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN));
    // The text has no population command, so it keeps the string copied from the template even
    // while it is hidden.
    EXPECT_EQ("Fixed", EntryText(pxList, 0));
    EXPECT_EQ(std::string(), TakeReports());

    // Output other than "0" or "1" is reported and leaves the last answer.
    pxList->SetListBoxFlags(ListBox::FLAG_ALWAYS_REPOPULATE);
    Visible() = {"yes"};
    pxList->Update(0.02f);
    EXPECT_NE(std::string::npos, TakeReports().find("unhandled data from visibility command"));
}

// A list goes on as long as some element of an entry yields data. A fixed text without commands
// yields none, so the first row already ends the list with 0 entries.
TEST_F(GUIMenuListBoxTest, ElementsWithoutCommandsEndTheListAndALocalisedTextStillYieldsAnEntry)
{
    // Set up before the list and kept for the whole test, since the fallback looks up the string
    // during Update.
    Kelto_TestGUITextSystems xTexts;
    Kelto_TestGUIAddTextPage(Text::DEFAULT_TEXT_PAGE, {{LISTBOX_TEXT_ID, "Localised"}});
    ListBox* pxList = MakeList(3);
    Entry* pxTemplate = pxList->GetDefaultEntryTemplate();
    Text* pxPlain = AddText(pxList, pxTemplate, "Plain", "");
    pxPlain->SetText(u"Fixed");
    pxList->Update(0.02f);
    EXPECT_EQ(0u, pxList->GetEntryCount());

    // A text whose command has no row (Rows() is empty) falls back to its localised string.
    Text* pxTitle = AddText(pxList, pxTemplate, "Title", "ListTest.Row");
    pxTitle->SetTextID(LISTBOX_TEXT_ID);
    pxList->SetListBoxFlags(ListBox::FLAG_ALWAYS_REPOPULATE);
    pxList->Update(0.02f);
    // The localised string is available for every row, so nothing ends the list early and it fills
    // up to its limit of 3. Each entry also carries the plain text as part 0.
    EXPECT_EQ(3u, pxList->GetEntryCount());
    EXPECT_EQ("Fixed", EntryText(pxList, 2, 0));
    EXPECT_EQ("Localised", EntryText(pxList, 2, 1));
    EXPECT_EQ(std::string(), TakeReports());
}

// The text holds up to three numbers: skin, animation and flags. A missing third one leaves the
// flags at 0 without a report.
TEST_F(GUIMenuListBoxTest, AnimationTextsParseToSkinAnimationAndFlags)
{
    struct Case
    {
        const char* szText;
        u32 uSkin;
        u32 uAnimation;
        u32 uFlags;
        std::vector<const char*> aszReports;
    };
    // Parsing stops at the first bad number. In "3 x 1" the skin 3 is kept, the other two stay 0
    // and the remainder is reported. "012" is refused for its leading 0 and read neither as 12 nor
    // as octal 10, while the prefix in "0x10" is accepted and gives 16.
    const std::vector<Case> axCases = {
        {"3 12345 1", 3, 12345, 1, {}},
        {"3 12345", 3, 12345, 0, {}},
        {"3 x 1", 3, 0, 0, {"Parse error!", "Not all data has been parsed!"}},
        {"3 012 1", 3, 0, 0, {"Parse error!", "Not all data has been parsed!"}},
        {"3 0x10 1", 3, 16, 1, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szText);
        ListBox* pxList = MakeList(1);
        Entry* pxTemplate = pxList->GetDefaultEntryTemplate();
        Animation* pxAnimation = new Animation;
        // Named before it is added, because the ID that its population function is registered
        // under comes from its path.
        pxAnimation->SetName("Figure");
        pxTemplate->AddToThisContainer(pxAnimation);
        pxList->GetPopulationFunction(pxAnimation->GetID())->SetName(Kelto_String("ListTest.Row"));
        Rows() = {c.szText};
        pxList->Update(0.02f);
        ASSERT_EQ(1u, pxList->GetEntryCount());
        const Kelto_GUIMenu_Root* pxElement = pxList->GetEntry(0)->GetContainerPart(0);
        // The type is asserted before the cast below, which does not check it.
        ASSERT_TRUE(pxElement && pxElement->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION);
        const Animation* pxShown = static_cast<const Animation*>(pxElement);
        EXPECT_EQ(c.uSkin, pxShown->GetSkinNumber());
        EXPECT_EQ(c.uAnimation, pxShown->GetAnimationID());
        EXPECT_EQ(c.uFlags, pxShown->GetAnimationFlags());
        const std::string sReports = TakeReports();
        for (const char* sz : c.aszReports)
            EXPECT_NE(std::string::npos, sReports.find(sz)) << sz;
        // (The element's own report of the skin it cannot find is not the parser's.)
        if (c.aszReports.empty())
        {
            EXPECT_EQ(std::string::npos, sReports.find("Parse error!"));
            EXPECT_EQ(std::string::npos, sReports.find("Not all data"));
        }
        // Every case builds its list on a page of the same name, so the old page has to go first.
        Kelto_GUIMenu_System::UnloadMenuPage(Hash("Page"), true);
    }
}

// An image is filled by a record handed over during the command and not by printed text. One
// record gives one entry, although the list allows 2.
TEST_F(GUIMenuListBoxTest, AnImageCommandHandsItsRecordAndAnUnchangedValueIsNoChange)
{
    ListBox* pxList = MakeList(2);
    pxList->SetListBoxFlags(ListBox::FLAG_ALWAYS_REPOPULATE);
    Entry* pxTemplate = pxList->GetDefaultEntryTemplate();
    Image* pxImage = new Image;
    pxImage->SetName("Icon");
    pxTemplate->AddToThisContainer(pxImage);
    pxList->GetPopulationFunction(pxImage->GetID())->SetName(Kelto_String("ListTest.Image"));
    Kelto_GUIMenu_ImagePopulationData xIcon(7, 0.0f, 0.0f, 0.5f, 0.5f);
    // With this set the element takes its rectangle from position and size: 4 + 16 = 20 for x1 and
    // 2 + 8 = 10 for y1.
    xIcon.bSetRect = true;
    xIcon.vPosition = Kelto_Vector_2(4.0f, 2.0f);
    xIcon.vSize = Kelto_Vector_2(16.0f, 8.0f);
    Images() = {xIcon};
    pxList->Update(0.02f);
    ASSERT_EQ(1u, pxList->GetEntryCount());
    const Image* pxShown = static_cast<const Image*>(pxList->GetEntry(0)->GetContainerPart(0));
    ASSERT_TRUE(pxShown && pxShown->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE);
    EXPECT_EQ(7, pxShown->GetTexture());
    EXPECT_EQ(0.5f, pxShown->GetUV(1).x);
    EXPECT_EQ(20.0f, pxShown->GetRect().x1);
    EXPECT_EQ(10.0f, pxShown->GetRect().y1);
    EXPECT_TRUE(pxList->GetEntry(0)->HasChanged());
    // The same record again changes nothing; a new texture does.
    pxList->Update(0.02f);
    // The flag describes the latest population and not the whole life of the entry, so the change
    // from the first Update must be gone here.
    EXPECT_FALSE(pxList->GetEntry(0)->HasChanged());
    Images()[0].iTexture = 9;
    pxList->Update(0.02f);
    EXPECT_TRUE(pxList->GetEntry(0)->HasChanged());
    // The pointer was taken after the first Update. Repopulating refills the same element, so the
    // new texture shows through it.
    EXPECT_EQ(9, pxShown->GetTexture());

    // Outside population the record is refused with a report.
    ListBox::SetPopulationImage(xIcon);
    EXPECT_NE(std::string::npos, TakeReports().find("Not currently populating a listbox."));
}

// The list has two templates, 0 and 1. Of "12" the first digit counts and the rest brings a
// report, while "7" names no template and falls back to 0 without one.
TEST_F(GUIMenuListBoxTest, TemplateCommandsNameATemplateByOneDigit)
{
    ListBox* pxList = MakeList(1);
    pxList->AddEntryTemplate();
    pxList->GetEntryTemplateCommand().SetName(Kelto_String("ListTest.Template"));
    struct Case
    {
        const char* szOutput;
        u32 uTemplate;
        const char* szReport;
    };
    const std::vector<Case> axCases = {
        {"1", 1, nullptr},
        {"12", 1, "Expected single digit result from entry template callback"},
        {"7", 0, nullptr},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szOutput);
        Templates() = {c.szOutput};
        // Asks for the index directly, so the command's answer is tested without populating any
        // entries.
        EXPECT_EQ(c.uTemplate, pxList->GetEntryTemplateIndex(0));
        const std::string sReports = TakeReports();
        if (c.szReport)
            EXPECT_NE(std::string::npos, sReports.find(c.szReport));
        else
            EXPECT_EQ(std::string(), sReports);
    }
    // No row: template 0.
    Templates().clear();
    EXPECT_EQ(0u, pxList->GetEntryTemplateIndex(0));
}

// The function records stand in the middle of the list box record. One whose ID fits no template
// child must still be read to its end before it is dropped, or the fields after it would be
// misread.
TEST_F(GUIMenuListBoxTest, RecordsNamingNoTemplateChildAreDroppedAndTheRestReadsInStep)
{
    Kelto_GUIMenu_Menu_Page* pxPage = LoadPage("Page");
    Kelto_GUIMenu_System::SetLoadingPage(pxPage);
    ListBox* pxList = new ListBox;
    Kelto_TestGUIListBoxFields f;
    f.axPopulation = {{0x1234, "ListTest.Row"}, {0x5678, "ListTest.Row"}};
    // These values and the flag come out right only if the read is still in step. Both fractions
    // are exact in binary, so they can be compared for equality.
    f.fRepeatDelay = 0.75f;
    f.fRepeatInterval = 0.125f;
    f.uFlags = ListBox::FLAG_WRAP;
    u32 uLeft = 99;
    EXPECT_TRUE(Kelto_TestGUIRead(
        Kelto_TestGUIListBoxRecord(f),
        [&](Kelto_Chunk_Stream& rxStream) { return pxList->ReadFromChunkStream(rxStream, pxPage, 19); }, &uLeft));
    Kelto_GUIMenu_System::SetLoadingPage(nullptr);
    EXPECT_EQ(0u, uLeft);
    EXPECT_EQ(0.75f, pxList->GetRepeatDelay());
    EXPECT_EQ(0.125f, pxList->GetRepeatInterval());
    EXPECT_EQ(ListBox::FLAG_WRAP, pxList->GetListBoxFlags());
    const std::string sReports = TakeReports();
    // (Each report is made once from its site.)
    EXPECT_NE(std::string::npos, sReports.find("Failed to find population function for item with ID 0x1234"));
    EXPECT_NE(std::string::npos, sReports.find("Failed to find visibility function for item with ID 0x1234"));
}

// The outer list's text command updates the inner list in the middle of the outer population. The
// inner start has to be refused, because the state of the running population would otherwise be
// replaced and the outer rows lost.
TEST_F(GUIMenuListBoxTest, APopulationStartedWhileAnotherRunsIsRefusedAndTheOuterOneCarriesOn)
{
    ListBox* pxOuter = MakeList(3, 200.0f, "Outer");
    AddText(pxOuter, pxOuter->GetDefaultEntryTemplate(), "Name", "ListTest.Nested");
    ListBox* pxInner = MakeList(3, 200.0f, "Inner");
    AddText(pxInner, pxInner->GetDefaultEntryTemplate(), "Name", "ListTest.Row");
    // Names the list that the outer command will try to update. It must be set before the outer
    // Update.
    Nested() = pxInner;
    Rows() = {"a", "b"};
    pxOuter->Update(0.02f);
    // The outer list's entries hold its own rows; the inner population wrote nothing anywhere.
    ASSERT_EQ(2u, pxOuter->GetEntryCount()) << TakeReports();
    EXPECT_EQ("a", EntryText(pxOuter, 0));
    EXPECT_EQ("b", EntryText(pxOuter, 1));
    // The inner list has a template and two rows to show, so 0 entries come from the refusal and
    // not from a lack of data.
    EXPECT_EQ(0u, pxInner->GetEntryCount());
    EXPECT_NE(std::string::npos, TakeReports().find("population was started while another one runs"));
    // Alone, the inner list fills as usual.
    Nested() = nullptr;
    // Makes sure that the next Update populates, whatever the refused attempt left behind.
    pxInner->SetListBoxFlags(ListBox::FLAG_ALWAYS_REPOPULATE);
    pxInner->Update(0.02f);
    EXPECT_EQ(2u, pxInner->GetEntryCount());
    EXPECT_EQ("b", EntryText(pxInner, 1));
}
