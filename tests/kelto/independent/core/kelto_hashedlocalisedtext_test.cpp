/*
 * Builds pages of localised text as a loader would, then checks how texts are found by page ID and
 * hash, how capacity and duplicates are handled, and when pages disappear. LoadPage reserves a
 * page through AddPage, copies the texts into its buffer and registers each one; the tests then
 * query the static functions of Kelto_HashedLocalisedText. Pages are shared state tied to resource
 * banks, so the fixture starts the resource system before each test and releases the pages before
 * shutting it down. The last test covers the current language index and uses no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"

namespace
{
struct PageText
{
    u32 m_uHash;
    std::u16string m_sText;
};

// Lays the texts out as the loader does: each zero-terminated text directly
// after the previous one, filling the page's storage exactly.
Kelto_HashedLocalisedText_Page* LoadPage(u32 uPageID, const std::vector<PageText>& axTexts, u32 uExtraCapacity = 0)
{
    // Counted in bytes with every terminator included: Easy, Hard and Täglich need 10 + 10 + 16 =
    // 36 bytes at two bytes a character.
    u32 uBytes = 0;
    for (const PageText& x : axTexts)
        uBytes += static_cast<u32>((x.m_sText.size() + 1) * sizeof(Kelto_UnicodeChar));
    Kelto_HashedLocalisedText_Page* pxPage =
        Kelto_HashedLocalisedText::AddPage(uPageID, static_cast<u32>(axTexts.size()) + uExtraCapacity, uBytes);
    // AddPage gives null for a page of no strings or for an ID the bank already holds; passing the
    // null on lets a test expect the refusal.
    if (!pxPage)
        return nullptr;
    u8* pucAt = pxPage->GetStringBuffer();
    for (const PageText& x : axTexts)
    {
        const size_t uSize = (x.m_sText.size() + 1) * sizeof(Kelto_UnicodeChar);
        std::memcpy(pucAt, x.m_sText.c_str(), uSize);
        // The pointer handed over lies in the page's own buffer, not in axTexts, which is often a
        // temporary that dies after the call.
        pxPage->AddString(x.m_uHash, reinterpret_cast<const Kelto_UnicodeChar*>(pucAt));
        pucAt += uSize;
    }
    // The write position must end exactly at the buffer's end, or the size summed above and the
    // bytes copied disagree.
    EXPECT_EQ(pxPage->GetStringBuffer() + pxPage->GetStringBufferSize(), pucAt);
    return pxPage;
}

std::u16string Str(const Kelto_UnicodeChar* wsz)
{
    // Building a string from a null pointer is undefined, so a failed lookup becomes a visible
    // text that a failing comparison can print.
    return wsz ? std::u16string(wsz) : std::u16string(u"<null>");
}

class LocalisedTextTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Resource_System::Initialise(); }
    void TearDown() override
    {
        // Pages go first, while the resource system that holds their banks is still running.
        Kelto_HashedLocalisedText::ReleaseAll();
        Kelto_Resource_System::Shutdown();
    }
};

const u32 uPAGE = 0x1234;
} // namespace

TEST_F(LocalisedTextTest, LookupsByPageAndHash)
{
    ASSERT_NE(nullptr, LoadPage(uPAGE, {{0x10, u"Easy"}, {0x20, u"Hard"}, {0x30, u"Täglich"}}));
    EXPECT_EQ(1u, Kelto_HashedLocalisedText::GetNumPages());
    EXPECT_EQ(u"Hard", Str(Kelto_HashedLocalisedText::GetString(uPAGE, 0x20)));
    EXPECT_EQ(u"Täglich", Str(Kelto_HashedLocalisedText::GetString(uPAGE, 0x30)));
    EXPECT_TRUE(Kelto_HashedLocalisedText::HasString(uPAGE, 0x10));
    EXPECT_FALSE(Kelto_HashedLocalisedText::HasString(uPAGE, 0x11));
    EXPECT_FALSE(Kelto_HashedLocalisedText::HasString(0x999, 0x10)); // silent
    EXPECT_EQ(3, Kelto_HashedLocalisedText::GetNumStrings(uPAGE));
    EXPECT_EQ(u"Easy", Str(Kelto_HashedLocalisedText::GetStringByIndex(uPAGE, 0)));
    EXPECT_EQ(u"Täglich", Str(Kelto_HashedLocalisedText::GetStringByIndex(uPAGE, 2)));

    // Safe results after the reports.
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetString(0, 0x20));
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetString(uPAGE, 0));
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetString(uPAGE, 0x21));
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetString(0x999, 0x20));
    // Three strings have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetStringByIndex(uPAGE, 3));
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetStringByIndex(0x999, 0));
    EXPECT_EQ(0, Kelto_HashedLocalisedText::GetNumStrings(0x999));
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::AddPage(0x777, 0, 16));
}

TEST_F(LocalisedTextTest, PageCapacityBucketsAndDuplicates)
{
    // The bucket count is the string capacity rounded up to a power of two: 5 gives 8, 8 stays 8
    // and 9 gives 16.
    const struct
    {
        u32 m_uStrings;
        u32 m_uBuckets;
    } axCases[] = {{1, 1}, {5, 8}, {8, 8}, {9, 16}};
    for (const auto& x : axCases)
    {
        Kelto_HashedLocalisedText_Page xPage(x.m_uStrings, 16);
        EXPECT_EQ(x.m_uBuckets, xPage.GetNumBuckets()) << x.m_uStrings;
    }

    // A sixth string on a page for five changes nothing.
    std::vector<PageText> axFive = {{1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u"d"}, {5, u"e"}};
    // No extra capacity is asked for, so the page is already full when LoadPage returns.
    Kelto_HashedLocalisedText_Page* pxPage = LoadPage(uPAGE, axFive);
    ASSERT_NE(nullptr, pxPage);
    static const Kelto_UnicodeChar s_wszExtra[] = u"f";
    pxPage->AddString(6, s_wszExtra);
    EXPECT_EQ(5, pxPage->GetNumStrings());
    EXPECT_FALSE(pxPage->HasString(6));

    // A hash added twice finds the later text.
    Kelto_HashedLocalisedText_Page* pxTwice = LoadPage(0x4321, {{7, u"old"}, {7, u"new"}});
    ASSERT_NE(nullptr, pxTwice);
    EXPECT_EQ(u"new", Str(Kelto_HashedLocalisedText::GetString(0x4321, 7)));

    // The same page ID again in the same bank keeps the first page's texts.
    EXPECT_EQ(nullptr, LoadPage(uPAGE, {{1, u"z"}}));
    EXPECT_EQ(u"a", Str(Kelto_HashedLocalisedText::GetString(uPAGE, 1)));
    // The two pages are uPAGE and 0x4321; the refused load added none.
    EXPECT_EQ(2u, Kelto_HashedLocalisedText::GetNumPages());
}

TEST_F(LocalisedTextTest, PagesGoWithTheirBankAndReleaseAll)
{
    ASSERT_NE(nullptr, LoadPage(uPAGE, {{1, u"permanent"}}));
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(0xABCD, "Level", 9));
    // Loaded after the Level bank was created, this page belongs to that bank and leaves with it,
    // while the uPAGE page loaded earlier stays.
    ASSERT_NE(nullptr, LoadPage(uKELTO_HASHEDLOCALISEDTEXT_DEFAULT_PAGE_ID, {{2, u"level"}}));
    EXPECT_EQ(2u, Kelto_HashedLocalisedText::GetNumPages());
    EXPECT_TRUE(Kelto_Resource_System::DestroyResourceBank(0xABCD));
    EXPECT_EQ(1u, Kelto_HashedLocalisedText::GetNumPages());
    EXPECT_FALSE(Kelto_HashedLocalisedText::HasString(uKELTO_HASHEDLOCALISEDTEXT_DEFAULT_PAGE_ID, 2));

    Kelto_HashedLocalisedText::ReleaseAll();
    EXPECT_EQ(0u, Kelto_HashedLocalisedText::GetNumPages());
    EXPECT_FALSE(Kelto_HashedLocalisedText::HasString(uPAGE, 1));
    EXPECT_EQ(nullptr, Kelto_HashedLocalisedText::GetString(uPAGE, 1));
}

TEST(Kelto_LocalisedText, CurrentLanguage)
{
    Kelto_LocalisedText::Initialise(3);
    EXPECT_EQ(3u, Kelto_LocalisedText::GetCurrentLanguage());
    Kelto_LocalisedText::Initialise(40); // reported, stored anyway
    EXPECT_EQ(40u, Kelto_LocalisedText::GetCurrentLanguage());
    Kelto_LocalisedText::SetCurrentLanguage(31);
    EXPECT_EQ(31u, *Kelto_LocalisedText::GetCurrentLanguageVariable());
    // The language is static and no fixture resets it, so index 0 is put back for whatever runs
    // next.
    Kelto_LocalisedText::SetCurrentLanguage(0);
}
