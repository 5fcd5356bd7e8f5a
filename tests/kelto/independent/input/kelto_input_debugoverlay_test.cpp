/*
 * Checks what two debug overlay modes draw by reading back the records they leave in the overlay's
 * buffer. A test selects a mode, updates it and turns the buffer into a list of screen texts, then
 * compares their count, order, place and colour. The overlay, the input system and the control
 * manager are reached through static calls, so the fixture starts and stops them around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

namespace
{

struct ScreenText
{
    float fX;
    float fY;
    u32 uARGB;
    std::string sText;
};

// The screen texts recorded in the overlay's buffer this frame.
std::vector<ScreenText> RecordedTexts()
{
    std::vector<ScreenText> axTexts;
    const u8* puc = Kelto_DebugOverlay::GetBufferBegin();
    const u8* pucEnd = puc + Kelto_DebugOverlay::GetBytesRecorded();
    while (puc < pucEnd)
    {
        // A record opens with its own size in bytes, header included, then a word whose low 16
        // bits hold the type. memcpy reads the fields whatever their alignment.
        u32 uBytes, uWord;
        std::memcpy(&uBytes, puc, 4);
        std::memcpy(&uWord, puc + 4, 4);
        if ((uWord & 0xFFFF) == KELTO_DO_DEBUG_STRING)
        {
            ScreenText xText;
            std::memcpy(&xText.fX, puc + 8, 4);
            std::memcpy(&xText.fY, puc + 12, 4);
            std::memcpy(&xText.uARGB, puc + 20, 4);
            xText.sText = reinterpret_cast<const char*>(puc + 24);
            axTexts.push_back(xText);
        }
        // Records of other types are stepped over by their size alone.
        puc += uBytes;
    }
    return axTexts;
}

class InputOverlayTest : public ConsoleTest
{
protected:
    // The overlay starts before the systems whose modes the tests look up; TearDown undoes the
    // steps in reverse.
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Kelto_DebugOverlay::Initialise();
        Kelto_Input::Initialise();
        Kelto_ControlManager::Initialise();
        Kelto_DebugOverlay::SetActive(true);
    }
    void TearDown() override
    {
        Kelto_DebugOverlay::SetActive(false);
        Kelto_ControlManager::Shutdown();
        Kelto_Input::Shutdown();
        Kelto_DebugOverlay::Shutdown();
        ConsoleTest::TearDown();
    }
};

TEST_F(InputOverlayTest, TheInputModeShowsEveryKeyOfEveryPort)
{
    EXPECT_TRUE(Kelto_DebugOverlay::IsModeRegistered(5));
    TestController xPad(3, 0);
    Kelto_Input::RegisterController(0, &xPad);
    xPad.SetKeyValue(0, 1.0f);
    xPad.SetKeyValue(1, 0.2f);
    // Key 1 at 0.2 stays under this dead zone and is expected in grey, where key 0 at 1.0 is
    // white.
    xPad.m_afDeadZones[1] = 0.5f;
    ASSERT_TRUE(Kelto_DebugOverlay::SelectMode(5));

    // Letters on the pad's picture; the base class places key k at k / keys - 0.45.
    Kelto_TestAssertCapture xAsserts;
    Kelto_DebugOverlay::UpdateMode();
    std::vector<ScreenText> axTexts = RecordedTexts();
    ASSERT_EQ(axTexts.size(), 3u);
    // The letter climbs from A to Z with the key's value: 1.0 gives Z, 0.2 gives 'A' + 0.2 * 25 =
    // F, and 0 gives A.
    EXPECT_EQ(axTexts[0].sText, "Z");
    EXPECT_EQ(axTexts[0].uARGB, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(axTexts[0].fX, 0.05f);
    EXPECT_FLOAT_EQ(axTexts[0].fY, 0.4f);
    EXPECT_EQ(axTexts[1].sText, "F");
    EXPECT_EQ(axTexts[1].uARGB, 0xFF7F7F7Fu);
    EXPECT_EQ(axTexts[2].sText, "A");

    // Text columns: the key names, then the port and the values.
    Kelto_DebugOverlay::Flush();
    Run("Input.DebugOverlay.UseText 1");
    xPad.m_bConnected = false;
    Kelto_DebugOverlay::UpdateMode();
    axTexts = RecordedTexts();
    // Three names, the port, three values: index 3 is the port and index 5 the value of key 1. A
    // disconnected pad still shows them all.
    ASSERT_EQ(axTexts.size(), 3u + 1u + 3u);
    EXPECT_EQ(axTexts[0].sText, "00");
    EXPECT_EQ(axTexts[0].uARGB, 0xFF000000u);
    EXPECT_FLOAT_EQ(axTexts[2].fY, 0.26f);
    EXPECT_EQ(axTexts[3].sText, "0");
    EXPECT_FLOAT_EQ(axTexts[3].fX, 0.3f);
    EXPECT_FLOAT_EQ(axTexts[3].fY, 0.15f);
    EXPECT_EQ(axTexts[5].sText, "0.2");
    Run("Input.DebugOverlay.UseText 0");
    Kelto_Input::UnregisterController(0);
}

TEST_F(InputOverlayTest, TheControlsModeShowsTheTopMapOfEachStack)
{
    EXPECT_TRUE(Kelto_DebugOverlay::IsModeRegistered(6));
    Kelto_ControlMap xFirst(2);
    Kelto_ControlMap xSecond(25);
    ASSERT_TRUE(Kelto_ControlManager::AddDefaultStack(1, &xFirst));
    ASSERT_TRUE(Kelto_ControlManager::AddDefaultStack(2, &xSecond));
    ASSERT_TRUE(Kelto_DebugOverlay::SelectMode(6));
    Kelto_DebugOverlay::UpdateMode();
    const std::vector<ScreenText> axTexts = RecordedTexts();
    ASSERT_EQ(axTexts.size(), 2u + 25u);
    // One column per stack, 0.3 apart from 0.2, in the stacks' order; a long map wraps
    // into the next tenth below 0.9.
    const bool bLongFirst = axTexts[2].fX == axTexts[0].fX;
    // The order of the stacks is not assumed. Text 2 shares text 0's column only if the map of 25
    // came first, because the short map ends after two texts.
    const float fLongColumn = bLongFirst ? 0.2f : 0.5f;
    const size_t uLongStart = bLongFirst ? 0 : 2;
    const size_t uShortStart = bLongFirst ? 25 : 0;
    EXPECT_FLOAT_EQ(axTexts[uShortStart].fX, bLongFirst ? 0.5f : 0.2f);
    EXPECT_FLOAT_EQ(axTexts[uShortStart + 1].fY, 0.33f);
    EXPECT_EQ(axTexts[uShortStart].sText, "0");
    EXPECT_FLOAT_EQ(axTexts[uLongStart + 19].fX, fLongColumn);
    // Rows step by 0.03 from 0.3, so row 19 stands at 0.3 + 19 * 0.03 = 0.87. Row 20 would reach
    // 0.9 and opens the next column, which puts row 21 at 0.33.
    EXPECT_FLOAT_EQ(axTexts[uLongStart + 19].fY, 0.87f);
    EXPECT_FLOAT_EQ(axTexts[uLongStart + 21].fX, fLongColumn + 0.1f);
    EXPECT_FLOAT_EQ(axTexts[uLongStart + 21].fY, 0.33f);
    // The maps are locals of this test, so their stacks go before they do.
    Kelto_ControlManager::RemoveDefaultStack(1);
    Kelto_ControlManager::RemoveDefaultStack(2);
}
} // namespace
