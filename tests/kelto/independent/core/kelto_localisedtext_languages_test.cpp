/*
 * Spot-checks the language code and name tables by index, and checks that an index past their end
 * is reported and answered with an unused entry.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/core/kelto_localisedtext.h"
#include "maths/kelto_maths_test_support.h"

namespace
{
TEST(KeltoLocalisedText, LanguageCodeAndNameTables)
{
    struct Case
    {
        u32 uIndex;
        const char* szCode;
        const char* szName;
    };
    // The numbered languages run backwards: 31 minus the index gives the number, so 27 is l4, 30
    // is l1 and 31 is l0.
    const Case axCases[] = {
        {0, "en", "english"}, {2, "ge", "german"},  {6, "am", "american"},   {7, "jp", "japanese"},
        {13, "cz", "czech"},  {14, "pl", "polish"}, {15, "xx", "unused"},    {26, "xx", "unused"},
        {27, "l4", "language4"}, {30, "l1", "language1"}, {31, "l0", "language0"},
    };
    for (const Case& c : axCases)
    {
        EXPECT_STREQ(Kelto_LocalisedText::GetLanguageCode(c.uIndex), c.szCode);
        EXPECT_STREQ(Kelto_LocalisedText::GetLanguageName(c.uIndex), c.szName);
        EXPECT_STREQ(Kelto_LocalisedText::GetLanguageNames()[c.uIndex], c.szName);
    }
    for (u32 u = 0; u < KELTO_LT_L_NUM_LANGUAGES; ++u)
        EXPECT_EQ(std::strlen(Kelto_LocalisedText::GetLanguageCode(u)), 2u);
    Kelto_LocalisedText::Shutdown();
}

TEST(KeltoLocalisedText, IndexOutsideTheTablesReadsAnUnusedEntry)
{
    // The watch has to exist before the lookups, or their reports would not be caught.
    Kelto_MathsAssertWatch xWatch;
    // 32 is one past language0, the entry at 31.
    EXPECT_STREQ(Kelto_LocalisedText::GetLanguageCode(32), "xx");
    EXPECT_STREQ(Kelto_LocalisedText::GetLanguageName(0xFFFFFFFF), "unused");
    EXPECT_TRUE(xWatch.Reported("Language index out-of-range!"));
}
} // namespace
