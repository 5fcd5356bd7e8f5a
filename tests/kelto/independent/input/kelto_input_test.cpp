#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/input/kelto_input.h"

namespace
{
struct EditCase
{
    const char* szName;
    std::u16string sText;
    u32 uCapacity;
    u32 uCursor;
    std::vector<u16> auKeys;
    std::u16string sExpected;
    u32 uExpectedCursor;
};

bool TakeTab(u16 uKey)
{
    return uKey == 9;
}
} // namespace

TEST(Kelto_Input, EditStringAppliesEachKeyInOrder)
{
    const EditCase axCases[] = {
        {"insert inside", u"abc", 128, 1, {u'x'}, u"axbc", 2},
        {"insert then backspace", u"abc", 128, 1, {u'x', 8}, u"abc", 1},
        {"backspace at start", u"abc", 128, 0, {8}, u"abc", 0},
        {"full text ignores a fifth key anywhere", u"abcd", 5, 2, {u'x'}, u"abcd", 2},
        {"append at the end", u"ab", 5, 2, {u'c', u'd'}, u"abcd", 4},
        {"home end left right", u"abc", 128, 1, {0xE004, 0xE007, 0xE007, 0xE003, 0xE005}, u"abc", 2},
        {"right stops at the end", u"ab", 128, 2, {0xE007}, u"ab", 2},
        {"delete at cursor", u"abc", 128, 1, {0xE00A}, u"ac", 1},
        {"delete at the end", u"abc", 128, 3, {0xE00A}, u"abc", 3},
        {"keypad digits", u"", 128, 0, {0xE00B, 0xE014}, u"09", 2},
        {"toggle key and controls ignored", u"a", 128, 1, {0x60, 27, 13, 0xE001, 0xE02A}, u"a", 1},
        {"characters above the special range", u"", 128, 0, {0xE02B, 0x00E9}, u"\uE02B\u00E9", 2},
        {"cursor past capacity: backspace empties", u"abc", 3, 3, {8}, u"", 0},
        {"cursor past capacity: insert restarts", u"abc", 3, 3, {u'z'}, u"z", 1},
        {"cursor past capacity: left", u"abc", 3, 5, {0xE005}, u"abc", 2},
        {"filtered key skipped", u"ab", 128, 2, {9, u'c'}, u"abc", 3},
    };
    for (const EditCase& rxCase : axCases)
    {
        Kelto_UnicodeChar awcText[128] = {};
        std::copy(rxCase.sText.begin(), rxCase.sText.end(), awcText);
        u32 uCursor = rxCase.uCursor;
        Kelto_Input::EditString(awcText, rxCase.uCapacity, &uCursor, &TakeTab, rxCase.auKeys.data(),
                                static_cast<u32>(rxCase.auKeys.size()));
        EXPECT_EQ(std::u16string(awcText), rxCase.sExpected) << rxCase.szName;
        EXPECT_EQ(uCursor, rxCase.uExpectedCursor) << rxCase.szName;
    }
}
