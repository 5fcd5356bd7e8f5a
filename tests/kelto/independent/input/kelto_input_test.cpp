/*
 * Drives the input system through port 0 with a controller whose key values the tests set by hand,
 * and checks the answers both from the controller and through the static Kelto_Input calls. A
 * TestController takes the port when it is constructed and gives it up when destroyed, so its
 * scope decides what the port holds. Kelto_Input::Update starts a new frame: it makes the current
 * key values the previous ones and drops the cached any-key answer. Misuse is expected to raise an
 * assertion, which a capture object collects, and still to return a harmless value. The last part
 * runs the text editor over plain buffers, without a controller.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/core/maths/kelto_vector.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"

TEST_F(InputTest, EmptyPortAnswersNothing)
{
    ASSERT_EQ(Kelto_Input::GetController(0), nullptr);
    Kelto_Input::Update();
    EXPECT_EQ(Kelto_Input::GetKeyValue(0, 3), 0.0f);
    EXPECT_EQ(Kelto_Input::GetAxisValue(0, 1, 2), 0.0f);
    EXPECT_EQ(Kelto_Input::GetAxisValue(0, 1), 0.0f);
    EXPECT_EQ(Kelto_Input::GetDeadZone(0, 1), 0.0f);
    EXPECT_EQ(Kelto_Input::GetNumKeys(0), 0u);
    EXPECT_FALSE(Kelto_Input::IsKeyPressed(0, 1));
    EXPECT_FALSE(Kelto_Input::IsKeyJustPressed(0, 1));
    EXPECT_FALSE(Kelto_Input::IsKeyJustReleased(0, 1));
    EXPECT_FALSE(Kelto_Input::IsAnyKeyJustPressed(true));
    EXPECT_FALSE(Kelto_Input::IsCharacterPressed(u'a', 0, 0));

    // The first answer of a frame holds until the next update, controller or not.
    EXPECT_FALSE(Kelto_Input::IsAnyKeyPressed(false));
    TestController xController;
    xController.SetKeyValue(5, 1.0f);
    // The key is down and the port is filled by now, but the answer given before the controller
    // existed still stands.
    EXPECT_FALSE(Kelto_Input::IsAnyKeyPressed(true));
    Kelto_Input::Update();
    xController.SetKeyValue(5, 1.0f);
    EXPECT_TRUE(Kelto_Input::IsAnyKeyPressed(true));
}

TEST_F(InputTest, PortsAndKeyIndicesOutOfRangeReportAndAnswerNothing)
{
    Kelto_TestAssertCapture xAsserts;
    // Port 1 is already out of range here: port 0 is the only one.
    EXPECT_EQ(Kelto_Input::GetKeyValue(1, 0), 0.0f);
    EXPECT_EQ(Kelto_Input::GetController(1), nullptr);
    EXPECT_TRUE(xAsserts.Has("Controller index out of range"));

    {
        // The inner block ends this controller's life before the checks after it, which look at
        // what its destructor did.
        TestController xController(4);
        EXPECT_EQ(Kelto_Input::GetController(0), &xController);
        EXPECT_EQ(Kelto_Input::GetNumKeys(0), 4u);
        // Four keys have the indices 0 to 3, so 4 is the first one refused, for writing as for
        // reading.
        xController.SetKeyValue(4, 1.0f);
        EXPECT_EQ(Kelto_Input::GetKeyValue(0, 4), 0.0f);
        EXPECT_EQ(xController.GetPreviousKeyValue(9), 0.0f);
        EXPECT_TRUE(xAsserts.Has("Key index out of range"));

        // Out-of-range values are reported but stored as given.
        xController.SetKeyValue(1, 1.5f);
        EXPECT_TRUE(xAsserts.Has("Key value out of range"));
        EXPECT_EQ(xController.GetKeyValue(1), 1.5f);

        // A second controller takes the port; the first one leaves it to it.
        xAsserts.Clear();
        // On the heap, so that it can be destroyed while the first controller is still alive. The
        // port is then empty; it does not fall back to the first one.
        TestController* pxSecond = new TestController(2);
        EXPECT_TRUE(xAsserts.Has("There is already a controller registered in this port"));
        EXPECT_EQ(Kelto_Input::GetController(0), pxSecond);
        delete pxSecond;
        EXPECT_EQ(Kelto_Input::GetController(0), nullptr);
        // Cleared so that the count after the block covers the first controller's destructor
        // alone.
        xAsserts.Clear();
    }
    // The displaced controller does not clear a port it no longer holds.
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_Input::UnregisterController(0);
    EXPECT_TRUE(xAsserts.Has("There is no controller registered in this port"));
}

TEST_F(InputTest, DeadZoneBoundaryAndOneFrameEdges)
{
    TestController xController;
    // A key is down only when its value is strictly greater than the dead zone. 0.25 has an exact
    // binary form, so the boundary frames compare equal without rounding.
    xController.m_afDeadZones[3] = 0.25f;
    struct Frame
    {
        float fValue;
        bool bPressed, bJustPressed, bJustReleased;
    };
    const Frame axFrames[] = {
        {0.0f, false, false, false},     {0.25f, false, false, false},  // exactly at the dead zone: not down
        {0.2501f, true, true, false},    {1.0f, true, false, false},    {0.6f, true, false, false},
        {0.25f, false, false, true},     {0.0f, false, false, false},   {0.9f, true, true, false},
        {0.0f, false, false, true},
    };
    int iFrame = 0;
    for (const Frame& f : axFrames)
    {
        // Update comes before the new value, so that the old one becomes the previous value the
        // edges are judged against. From 0.25 to 0.2501 the key is just pressed, from 1.0 to 0.6
        // it is still held with no edge, and from 0.6 to 0.25 it is just released.
        Kelto_Input::Update();
        xController.SetKeyValue(3, f.fValue);
        SCOPED_TRACE(iFrame++);
        EXPECT_EQ(Kelto_Input::IsKeyPressed(0, 3), f.bPressed);
        EXPECT_EQ(Kelto_Input::IsKeyJustPressed(0, 3), f.bJustPressed);
        EXPECT_EQ(Kelto_Input::IsKeyJustReleased(0, 3), f.bJustReleased);
    }
}

TEST_F(InputTest, AnyKeyHonoursExclusionConnectionAndTheFrameCache)
{
    TestController xController;
    // The argument of the any-key questions says whether the excluded key counts, so with key 2
    // alone down, false and true get different answers.
    xController.m_uExcludedKey = 2;
    Kelto_Input::Update();
    xController.SetKeyValue(2, 1.0f);
    EXPECT_FALSE(xController.IsAnyKeyPressed(false));
    EXPECT_TRUE(xController.IsAnyKeyPressed(true));
    EXPECT_TRUE(xController.IsAnyKeyJustPressed(true));
    EXPECT_FALSE(Kelto_Input::IsAnyKeyJustPressed(false));
    // The first question of the frame fixes the answer.
    EXPECT_FALSE(Kelto_Input::IsAnyKeyPressed(false));
    EXPECT_FALSE(Kelto_Input::IsAnyKeyPressed(true));

    Kelto_Input::Update();
    EXPECT_TRUE(Kelto_Input::IsAnyKeyPressed(true));
    EXPECT_FALSE(Kelto_Input::IsAnyKeyJustPressed(true)); // held since the last frame
    xController.m_bConnected = false;
    EXPECT_FALSE(xController.IsAnyKeyPressed(true));
    // The controller itself answers no as soon as it is disconnected, but Kelto_Input keeps the
    // yes it gave earlier in this frame.
    EXPECT_TRUE(Kelto_Input::IsAnyKeyPressed(true));
}

TEST_F(InputTest, AxesThroughPairsAndRelatives)
{
    Kelto_TestAssertCapture xAsserts;
    TestController xController;
    xController.SetKeyValue(4, 0.75f);
    xController.SetKeyValue(5, 0.25f);
    // A pair is the first key minus the second: 0.75 - 0.25 = 0.5, and the other way round -0.5.
    EXPECT_FLOAT_EQ(Kelto_Input::GetAxisValue(0, 4, 5), 0.5f);
    EXPECT_FLOAT_EQ(Kelto_Input::GetAxisValue(0, 5, 4), -0.5f);
    // With one key given, the controller supplies the pair. Asking for key 5 still yields 4 minus
    // 5, so the sign follows the pair's order and not the key asked for.
    EXPECT_FLOAT_EQ(Kelto_Input::GetAxisValue(0, 5), 0.5f);
    EXPECT_EQ(xAsserts.Count(), 0u);
    xController.m_bRelatives = false;
    EXPECT_EQ(Kelto_Input::GetAxisValue(0, 4), 0.0f);
    EXPECT_TRUE(xAsserts.Has("Axis has no relative - check control config"));
}

TEST_F(InputTest, DpadKeepsOneDirection)
{
    Kelto_TestAssertCapture xAsserts;
    TestController xController;
    xController.m_bStandardPad = true;
    struct Case
    {
        float a, b, c, d;
        float afExpected[4];
    };
    // The four values go to keys 4 to 7 and one at most survives. The third wins if it is not
    // zero, then the fourth, the first and the second. Size plays no part: in the second case 0.3
    // is kept over 0.9.
    const Case axCases[] = {
        {0.5f, 0.7f, 0.0f, 0.0f, {0.5f, 0.0f, 0.0f, 0.0f}},
        {0.5f, 0.7f, 0.3f, 0.9f, {0.0f, 0.0f, 0.3f, 0.0f}},
        {0.5f, 0.7f, 0.0f, 0.9f, {0.0f, 0.0f, 0.0f, 0.9f}},
        {0.0f, 0.7f, 0.0f, 0.0f, {0.0f, 0.7f, 0.0f, 0.0f}},
        {0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& x : axCases)
    {
        xController.SetDpadValues(x.a, x.b, x.c, x.d);
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(xController.GetKeyValue(4 + u), x.afExpected[u]) << u;
    }
    EXPECT_EQ(xAsserts.Count(), 0u);
    xController.m_bStandardPad = false;
    // Without the standard pad layout the call is reported, yet the value is still stored.
    xController.SetDpadValues(0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(xAsserts.Has("Function only for controllers that use standard pad enum"));
    EXPECT_EQ(xController.GetKeyValue(5), 1.0f);
}

TEST_F(InputTest, BaseDebugNamesAndPositionsReport)
{
    Kelto_TestAssertCapture xAsserts;
    TestController xController(20);
    EXPECT_STREQ(xController.GetKeyDebugName(7), "07");
    // Three characters hold two digits and the terminator: nothing is written past them.
    EXPECT_STREQ(xController.GetKeyDebugName(123), "12");
    // Starts at 9 so that a component left unwritten would show. Key 10 of 20 lands at 10 / 20 -
    // 0.45 = 0.05.
    Kelto_Vector_2 xPosition(9.0f, 9.0f);
    xController.GetKeyDebugPosition(10, xPosition);
    EXPECT_FLOAT_EQ(xPosition.x, 0.05f);
    EXPECT_EQ(xPosition.y, 0.0f);
    EXPECT_TRUE(xAsserts.Has("Debug overlay not implemented for this controller"));
}

TEST_F(InputTest, ModifierMasks)
{
    Kelto_TestAssertCapture xAsserts;
    struct Case
    {
        u32 uHeld, uModifiers, uMask;
        bool bExpected;
    };
    // With a mask of 0 the wanted modifiers must be held and others are ignored, so 0x1FF
    // satisfies 0x3. With a mask, the held bits inside it must equal the wanted ones: 0x3 & 0x3 is
    // not 0x1, while 0x0 & 0x3 is 0x0 and matches.
    const Case axCases[] = {
        {0x3, 0x3, 0, true},     {0x1FF, 0x3, 0, true},  {0x1, 0x3, 0, false},  {0x1, 0x1, 0x3, true},
        {0x3, 0x1, 0x3, false},  {0x0, 0x0, 0x3, true},  {0x100, 0x100, 0, true},
    };
    for (const Case& x : axCases)
    {
        Kelto_Input::SetKeyboardModifiers(x.uHeld);
        EXPECT_EQ(Kelto_Input::AreModifiersPressed(x.uModifiers, x.uMask), x.bExpected)
            << x.uHeld << " " << x.uModifiers << " " << x.uMask;
    }
    EXPECT_EQ(xAsserts.Count(), 0u);
    // Every bit up to 0x100 is held, so the refusals come from 512, the first bit beyond them,
    // whether it stands in the modifiers or in the mask.
    Kelto_Input::SetKeyboardModifiers(0x1FF);
    EXPECT_FALSE(Kelto_Input::AreModifiersPressed(512, 0));
    EXPECT_FALSE(Kelto_Input::AreModifiersPressed(1, 512));
    EXPECT_TRUE(xAsserts.Has("invalid keyboard modifier bitfields - possibly trying to use another enumeration?"));
    // The modifiers gate the typed-character test; nothing is ever typed here.
    EXPECT_FALSE(Kelto_Input::IsCharacterPressed(u'A', 512, 0));
}

namespace
{
std::u16string Edit(std::u16string sText, u32 uCapacity, u32& ruCursor, std::u16string sKeys,
                    Kelto_Input::EditFilter pfnFilter = nullptr)
{
    // Four guard characters follow the capacity. The text and its terminator must fit in the
    // buffer; "abcd" with capacity 5 just fills the part the editor may use.
    std::u16string sBuffer(uCapacity + 4, u'#');
    for (u32 u = 0; u <= sText.size(); ++u)
        sBuffer[u] = u < sText.size() ? sText[u] : 0;
    std::vector<u16> auKeys(sKeys.begin(), sKeys.end());
    // The cursor is read and written back through the caller's variable. The editor must leave the
    // text terminated, or the string returned below would run on into the '#' characters.
    Kelto_Input::EditString(&sBuffer[0], uCapacity, &ruCursor, pfnFilter, auKeys.data(),
                            static_cast<u32>(auKeys.size()));
    // Nothing beyond the capacity is touched.
    for (u32 u = uCapacity; u < sBuffer.size(); ++u)
        EXPECT_EQ(sBuffer[u], u'#');
    return std::u16string(sBuffer.c_str());
}

// Returning true takes the key away from the editor; here that is the tab and 'q'.
bool TakeTab(u16 uKey)
{
    return uKey == 9 || uKey == u'q';
}
} // namespace

TEST_F(InputTest, EditStringKeyTable)
{
    struct Case
    {
        std::u16string sText;
        u32 uCapacity, uCursor;
        std::u16string sKeys;
        std::u16string sExpected;
        u32 uExpectedCursor;
    };
    // PAD9 lies nine codes after PAD0, as '9' does after '0'.
    const char16_t BACK = 8, END = 0xE003, HOME = 0xE004, LEFT = 0xE005, RIGHT = 0xE007, DEL = 0xE00A,
                   PAD0 = 0xE00B, PAD9 = 0xE014;
    // A cursor past the capacity acts as if the whole text were selected: deleting clears it and a
    // character replaces it. LEFT only drops the selection and moves from the end, so "abc" with
    // 99 gives 3 - 1 = 2. A cursor past the text but within the capacity is simply moved to the
    // end first. When the text is full a key is dropped and the cursor stays: "ef" into "abc" with
    // capacity 5 inserts the e and loses the f.
    const Case axCases[] = {
        {u"abc", 16, 1, u"x", u"axbc", 2},
        {u"abc", 16, 1, u"x\b", u"abc", 1},
        {u"abc", 16, 3, u"d", u"abcd", 4},
        {u"abc", 16, 0, std::u16string(1, BACK), u"abc", 0},
        {u"abc", 16, 99, std::u16string(1, BACK), u"", 0},          // cursor past the capacity: clears
        {u"abc", 16, 99, std::u16string(1, DEL), u"", 0},
        {u"abc", 16, 99, u"z", u"z", 1},                             // the key replaces the text
        {u"abc", 16, 99, std::u16string(1, LEFT), u"abc", 2},
        {u"", 16, 99, std::u16string(1, LEFT), u"", 0},              // no wrap below zero
        {u"abc", 16, 1, std::u16string(1, DEL), u"ac", 1},
        {u"abc", 16, 3, std::u16string(1, DEL), u"abc", 3},
        {u"abc", 16, 1, std::u16string({END}), u"abc", 3},
        {u"abc", 16, 2, std::u16string({HOME, RIGHT, RIGHT, RIGHT, RIGHT}), u"abc", 3},
        {u"abc", 16, 0, std::u16string({LEFT}), u"abc", 0},
        {u"abc", 16, 3, std::u16string({PAD0, PAD9}), u"abc09", 5},
        {u"abc", 16, 3, std::u16string({0x60, 0x1F, 0xE000, 0xE02A, 0xE001}), u"abc", 3},
        {u"abc", 16, 3, std::u16string({0xE02B, 0xD7FF}), std::u16string({u'a', u'b', u'c', 0xE02B, 0xD7FF}), 5},
        // Capacity 5 holds at most 4 characters, wherever the cursor is.
        {u"abcd", 5, 4, u"e", u"abcd", 4},
        {u"abcd", 5, 0, u"e", u"abcd", 0},
        {u"abc", 5, 0, u"ef", u"eabc", 1},
        // A cursor beyond the text stands at its end.
        {u"ab", 16, 7, u"c", u"abc", 3},
    };
    int iCase = 0;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(iCase++);
        // A copy, because the case is const and the editor changes the cursor.
        u32 uCursor = x.uCursor;
        EXPECT_EQ(Edit(x.sText, x.uCapacity, uCursor, x.sKeys), x.sExpected);
        EXPECT_EQ(uCursor, x.uExpectedCursor);
    }

    // The filter takes its keys before the editor sees them.
    u32 uCursor = 0;
    // The tab and the 'q' are swallowed, so two of the four keys arrive and the cursor ends at 2.
    EXPECT_EQ(Edit(u"", 16, uCursor, u"\tpqr", TakeTab), u"pr");
    EXPECT_EQ(uCursor, 2u);
}
