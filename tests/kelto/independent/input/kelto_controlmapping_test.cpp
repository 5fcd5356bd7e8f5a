#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"

namespace
{
const s32 CONTROLMAPPING_KEY = 1;
const s32 KEY_B = 6;

Kelto_ControlMapping_Params Params(u32 uType, u32 uHoldType)
{
    Kelto_ControlMapping_Params x;
    x.m_uType = uType;
    x.m_iKey = CONTROLMAPPING_KEY;
    x.m_uHoldType = uHoldType;
    return x;
}

// One frame: the key's value this frame and the control value expected from it.
struct Frame
{
    float fKey;
    float fExpected;
};

struct Case
{
    const char* szName;
    Kelto_ControlMapping_Params xParams;
    std::vector<Frame> axFrames;
};

class MappingTest : public InputTest
{
protected:
    // A frame as the engine runs it: the frame time, the input update (here the
    // device writes the key), then the control map.
    float Step(float fKey, float fKeyB = 0.0f)
    {
        SetFrameTime(m_fFrameTime);
        Kelto_Input::Update();
        m_xController.SetKeyValue(CONTROLMAPPING_KEY, fKey);
        m_xController.SetKeyValue(KEY_B, fKeyB);
        m_xMap.Update();
        return m_xMap.GetValue(0);
    }
    void RunTable(const std::vector<Case>& axCases)
    {
        for (const Case& x : axCases)
        {
            m_xMap.Free();
            m_xMap.Allocate(1);
            ASSERT_NE(m_xMap.AddMappingFromParams(0, x.xParams), nullptr) << x.szName;
            for (u32 u = 0; u < x.axFrames.size(); ++u)
                EXPECT_NEAR(Step(x.axFrames[u].fKey), x.axFrames[u].fExpected, 1e-6f)
                    << x.szName << ", frame " << u;
        }
    }

    TestController m_xController;
    Kelto_ControlMap m_xMap{1};
    float m_fFrameTime = 0.125f;
};
} // namespace

TEST_F(MappingTest, KeyMappingFrameTable)
{
    Kelto_ControlMapping_Params xMin = Params(1, 0);
    xMin.m_fMinThreshold = 0.2f;
    Kelto_ControlMapping_Params xBand = xMin;
    xBand.m_fMaxThreshold = 0.5f;
    Kelto_ControlMapping_Params xStart = Params(1, 0);
    xStart.m_fStartThreshold = 0.8f;
    Kelto_ControlMapping_Params xWeighted = Params(1, 0);
    xWeighted.m_fWeight = -0.5f;
    RunTable({
        {"level", Params(1, 0), {{0, 0}, {0.5f, 0.5f}, {1, 1}, {0.25f, 0.25f}, {0, 0}}},
        {"inverted", Params(1, 1), {{0, 1}, {0.25f, 0.75f}, {1, 0}, {0, 1}}},
        {"press edge", Params(1, 2), {{0, 0}, {1, 1}, {1, 0}, {0.5f, 0}, {0, 0}, {0.5f, 1}, {0, 0}}},
        {"release edge", Params(1, 3), {{1, 0}, {1, 0}, {0, 1}, {0, 0}, {0.3f, 0}, {0, 1}}},
        {"minimum threshold", xMin, {{0, 0}, {0.6f, 0.5f}, {0.2f, 0}, {1, 1}}},
        // Above the band counts as released.
        {"band", xBand, {{0, 0}, {0.6f, 0}, {0.35f, 0.5f}, {0.5f, 1}, {0.51f, 0}}},
        // Must reach the start threshold, then follows the key down.
        {"start threshold",
         xStart,
         {{0, 0}, {0.3f, 0}, {0.6f, 0}, {0.8f, 0.8f}, {0.5f, 0.5f}, {0.1f, 0.1f}, {0, 0}, {0.5f, 0}}},
        {"weight", xWeighted, {{0, 0}, {1, -0.5f}, {0.5f, -0.25f}}},
    });
}

TEST_F(MappingTest, DeadZoneOfTheKeyUnlessIgnored)
{
    m_xController.m_afDeadZones[CONTROLMAPPING_KEY] = 0.2f;
    Kelto_ControlMapping_Params xIgnore = Params(1, 0);
    xIgnore.m_bIgnoreDeadZone = 1;
    Kelto_ControlMapping_Params xMin = Params(1, 0);
    xMin.m_fMinThreshold = 0.6f;
    RunTable({
        {"dead zone", Params(1, 0), {{0, 0}, {0.6f, 0.5f}, {0.2f, 0}}},
        {"ignored", xIgnore, {{0, 0}, {0.6f, 0.6f}, {0.2f, 0.2f}}},
        {"larger minimum wins", xMin, {{0, 0}, {0.8f, 0.5f}}},
    });
}

TEST_F(MappingTest, KeyHeldWhenTheMapBecomesActiveWaitsForRelease)
{
    Kelto_ControlMapping_Params xEager = Params(1, 0);
    xEager.m_bUpdateOnlyWhenActive = 1;
    RunTable({
        {"held from the start", Params(1, 0), {{1, 0}, {1, 0}, {0, 0}, {1, 1}}},
        // Update-only-when-active takes the key at once (reading it from the next frame).
        {"update only when active", xEager, {{1, 0}, {1, 1}, {0.5f, 0.5f}}},
    });

    // Deactivated: no contribution; active again while held: still nothing until released.
    m_xMap.Free();
    m_xMap.Allocate(1);
    m_xMap.AddKeyMapping(0, CONTROLMAPPING_KEY, 0);
    EXPECT_EQ(Step(0), 0.0f);
    EXPECT_EQ(Step(1), 1.0f);
    m_xMap.Deactivate();
    EXPECT_EQ(Step(1), 0.0f);
    m_xMap.Activate();
    EXPECT_EQ(Step(1), 0.0f);
    EXPECT_EQ(Step(0), 0.0f);
    EXPECT_EQ(Step(0.5f), 0.5f);

    // Frozen while inactive with update-only-when-active: the raw value is kept.
    m_xMap.Free();
    m_xMap.Allocate(1);
    m_xMap.AddMappingFromParams(0, xEager);
    Step(0);
    EXPECT_EQ(Step(0.5f), 0.5f);
    m_xMap.Deactivate();
    EXPECT_EQ(Step(1), 0.0f);     // read once more as the map goes quiet
    EXPECT_EQ(Step(0.25f), 0.0f); // then frozen
    m_xMap.Activate();
    EXPECT_EQ(Step(0.25f), 1.0f); // the frozen value counts on the first active frame
    EXPECT_EQ(Step(0.25f), 0.25f);
}

TEST_F(MappingTest, TapKeyFrameTable)
{
    // 0.125 s frames; defaults of the blueprint path: 0.25 s tap, 1.0 s between taps.
    Kelto_ControlMapping_Params xDouble = Params(2, 2);
    xDouble.m_uNumTaps = 2;
    xDouble.m_fMaxTapTime = 0.25f;
    xDouble.m_fMaxTimeBetweenTaps = 1.0f;
    Kelto_ControlMapping_Params xSingleRelease = xDouble;
    xSingleRelease.m_uNumTaps = 1;
    xSingleRelease.m_uHoldType = 3;
    Kelto_ControlMapping_Params xUntilPress = xSingleRelease;
    xUntilPress.m_uHoldType = 1;
    Kelto_ControlMapping_Params xWhileHeld = xSingleRelease;
    xWhileHeld.m_uHoldType = 0;
    Kelto_ControlMapping_Params xSlowDouble = xDouble;
    xSlowDouble.m_fMaxTimeBetweenTaps = 0.25f;
    RunTable({
        // Fires as the second quick tap goes down; a third restarts the count at 1.
        {"double tap",
         xDouble,
         {{0, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 1}, {0, 0}}},
        // The pause is too long: the second press starts over.
        {"pause too long", xSlowDouble, {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 1}}},
        // Fires on the release of a quick tap only.
        {"release of a tap",
         xSingleRelease,
         {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {0, 0}}},
        {"released until the next press", xUntilPress, {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 0}}},
        {"while held", xWhileHeld, {{0, 0}, {1, 1}, {1, 1}, {0, 0}}},
    });
}

TEST_F(MappingTest, TapKeyHeldAtActivationStartsNoSequence)
{
    Kelto_ControlMapping_Params xTap = Params(2, 0);
    xTap.m_fMaxTapTime = 0.25f;
    xTap.m_fMaxTimeBetweenTaps = 1.0f;
    m_xMap.AddMappingFromParams(0, xTap);
    EXPECT_EQ(Step(0), 0.0f);
    EXPECT_EQ(Step(1), 1.0f);
    m_xMap.Deactivate();
    EXPECT_EQ(Step(1), 0.0f);
    m_xMap.Activate();
    // Still in the held state: the mapping stays out until the key goes up.
    EXPECT_EQ(Step(1), 0.0f);
    EXPECT_EQ(Step(0), 0.0f);
    EXPECT_EQ(Step(1), 1.0f);
}

TEST_F(MappingTest, HoldKeyFrameTable)
{
    Kelto_ControlMapping_Params xSwitch = Params(3, 0);
    xSwitch.m_fHoldTime = 0.5f;
    Kelto_ControlMapping_Params xRamp = xSwitch;
    xRamp.m_uRampType = 1;
    Kelto_ControlMapping_Params xLevelRamp = xSwitch;
    xLevelRamp.m_uRampType = 3;
    Kelto_ControlMapping_Params xLevel = xSwitch;
    xLevel.m_uRampType = 2;
    Kelto_ControlMapping_Params xRelease = xSwitch;
    xRelease.m_fHoldTime = 1.0f;
    xRelease.m_uRampType = 1;
    xRelease.m_uHoldType = 3;
    Kelto_ControlMapping_Params xOnce = xSwitch;
    xOnce.m_fHoldTime = 0.25f;
    xOnce.m_uHoldType = 2;
    Kelto_ControlMapping_Params xInverted = xSwitch;
    xInverted.m_uHoldType = 1;
    RunTable({
        {"switch after the hold time", xSwitch, {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 0}}},
        {"ramp", xRamp, {{0, 0}, {1, 0.25f}, {1, 0.5f}, {1, 0.75f}, {1, 1}, {1, 1}, {0, 0}}},
        {"ramp by level", xLevelRamp, {{0, 0}, {0.5f, 0.125f}, {0.5f, 0.25f}, {0.5f, 0.375f}, {0.5f, 0.5f}, {0, 0}}},
        {"level after the hold time", xLevel, {{0, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0.75f, 0.75f}}},
        // Released after 0.5 s of a 1 s ramp: 0.5 on the release frame only.
        {"release after half the time", xRelease, {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0.5f}, {0, 0}}},
        {"once when reached", xOnce, {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {1, 0}, {0, 0}}},
        {"inverted", xInverted, {{0, 1}, {1, 0}, {1, 0}, {0, 1}}},
        // Held when the map starts: out until released.
        {"held at activation", xSwitch, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}}},
    });
}

TEST_F(MappingTest, UnknownKindsReportAndGiveNothing)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_ControlMapping_Params xBadHold = Params(1, 4);
    Kelto_ControlMapping_Params xBadRamp = Params(3, 0);
    xBadRamp.m_uRampType = 4;
    Kelto_ControlMapping_Params xBadHoldKey = Params(3, 5);
    RunTable({
        {"key hold type", xBadHold, {{0, 0}, {1, 0}}},
        {"ramp type", xBadRamp, {{0, 0}, {1, 0}}},
        {"hold type", xBadHoldKey, {{0, 0}, {1, 0}}},
    });
    EXPECT_TRUE(xAsserts.Has("Unexpected key hold-type specified."));
    EXPECT_TRUE(xAsserts.Has("Unexpected hold-key ramping type specified."));
    EXPECT_TRUE(xAsserts.Has("Unexpected hold type found."));

    Kelto_ControlMapping_Params xCharacter = Params(1, 0);
    xCharacter.m_iKey = 1000;
    Kelto_ControlMapping_Key xKey(xCharacter);
    EXPECT_TRUE(xAsserts.Has("invalid controller key ID - trying to use character?"));
    EXPECT_TRUE(xAsserts.Has("m_iKeyID < 1000"));
}

TEST_F(MappingTest, CombinationsMultiplyOrAddWithinOne)
{
    m_xMap.AddCombinationMapping(0, CONTROLMAPPING_KEY, KEY_B);
    struct Row
    {
        float fA, fB, fExpected;
    };
    const Row axProduct[] = {{1, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.25f}, {0, 1, 0}};
    for (const Row& r : axProduct)
        EXPECT_FLOAT_EQ(Step(r.fA, r.fB), r.fExpected);

    Kelto_ControlMapping_Params xKey = Params(1, 0);
    Kelto_ControlMapping* pxFirst = new Kelto_ControlMapping_Key(xKey);
    xKey.m_iKey = KEY_B;
    xKey.m_fWeight = 0.5f;
    Kelto_ControlMapping* pxSecond = new Kelto_ControlMapping_Key(xKey);
    m_xMap.Free();
    m_xMap.Allocate(1);
    m_xMap.AddMapping(0, new Kelto_ControlMapping_Combination(pxFirst, pxSecond, 1.0f, 1));
    // The parts see the map's port through the combination.
    EXPECT_EQ(pxFirst->GetControlMap(), &m_xMap);
    const Row axSum[] = {{1, 1, 1}, {0.25f, 0.5f, 0.5f}, {0, 0, 0}, {0.5f, 0, 0.5f}};
    for (const Row& r : axSum)
        EXPECT_FLOAT_EQ(Step(r.fA, r.fB), r.fExpected);

    Kelto_TestAssertCapture xAsserts;
    Kelto_ControlMapping_Combination xBroken(nullptr, new Kelto_ControlMapping_Key(Params(1, 0)), 1.0f, 0);
    EXPECT_TRUE(xAsserts.Has("pxControlMapping1 && pxControlMapping2"));
    float fOut = 9.0f;
    xBroken.Update(true, fOut);
    EXPECT_EQ(fOut, 0.0f);
}

TEST_F(MappingTest, CursorTypesAndTheNullMapping)
{
    const float afRectangle[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float afExpected[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (u32 uType = 0; uType < 4; ++uType)
    {
        Kelto_ControlMapping_CursorPosition xCursor(afRectangle, uType);
        float fOut = 9.0f;
        xCursor.Update(true, fOut);
        EXPECT_EQ(fOut, afExpected[uType]) << uType;
        EXPECT_TRUE(xCursor.IsActive());
    }
    Kelto_ControlMapping_CursorPosition xEvent(afRectangle, 3);
    xEvent.SetCursorEvent();
    float fOut = 0.0f;
    xEvent.Update(true, fOut);
    EXPECT_EQ(fOut, 1.0f);
    xEvent.Update(true, fOut);
    EXPECT_EQ(fOut, 0.0f);

    Kelto_TestAssertCapture xAsserts;
    Kelto_ControlMapping_CursorPosition xBad(afRectangle, 4);
    xBad.Update(true, fOut);
    EXPECT_EQ(fOut, 0.0f);
    EXPECT_TRUE(xAsserts.Has("unhandled case"));

    // A widget no page holds: reported, the rectangle stays cleared and the cursor type still answers.
    ASSERT_NE(m_xMap.AddCursorPositionMapping(0, 1, 0x1234, 0x5678), nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to find widget to use for \"Kelto_ControlMapping_CursorPosition\"."));
    EXPECT_EQ(Step(0), 1.0f);

    Kelto_ControlMap xNullMap(1);
    Kelto_ControlMapping_Params xNull;
    xNull.m_uType = KELTO_CONTROLMAPPING_CUSTOM;
    Kelto_ControlMapping* pxNull = xNullMap.AddMappingFromParams(0, xNull);
    ASSERT_NE(pxNull, nullptr);
    EXPECT_EQ(xNullMap.GetCustomMapping(0), pxNull);
    xNullMap.Update();
    EXPECT_EQ(xNullMap.GetValue(0), 0.0f);
}

namespace
{
// A widget laid out at a rectangle of the test's choosing.
class MappingTestWidget : public Kelto_GUIMenu_Root
{
public:
    explicit MappingTestWidget(const char* szName)
    {
        SetType(KELTO_GUIMENU_TYPEID_WIDGET_BUTTON);
        SetName(szName);
    }
    void Render(u32) override {}
    void LayOut(const Kelto_Rect& xRect) { SetScreenRect(xRect); }
};
} // namespace

// A cursor over a page's widget: the rectangle is the widget's when the mapping is made; a kept
// widget is followed while it moves and is hidden, and once its page is unloaded the rectangle
// is cleared (the mapping holds no pointer into a deleted page).
TEST_F(MappingTest, ACursorOverAWidgetTakesItsRectangleAndFollowsAKeptOne)
{
    Kelto_GUIMenu_Menu_Page* pxPage = KELTO_NEW Kelto_GUIMenu_Menu_Page;
    pxPage->SetName("Pad");
    pxPage->UpdatePathHashID();
    ASSERT_TRUE(Kelto_GUIMenu_System::AddToMenuList(pxPage));
    MappingTestWidget* pxWidget = new MappingTestWidget("Stick");
    ASSERT_TRUE(pxPage->AddToThisContainer(pxWidget));
    pxWidget->LayOut(Kelto_Rect(10, 20, 30, 40));
    const u32 uPage = pxPage->GetID();
    const u32 uWidget = Kelto_GetHashID("Stick");
    const auto Rectangle = [](const Kelto_ControlMapping_CursorPosition& rx) {
        return std::vector<float>(rx.GetRectangle(), rx.GetRectangle() + 4);
    };

    Kelto_ControlMapping_CursorPosition xCopied(uPage, uWidget, 1, false);
    Kelto_ControlMapping_CursorPosition xKept(uPage, uWidget, 1, true);
    EXPECT_EQ((std::vector<float>{10, 20, 30, 40}), Rectangle(xCopied));
    EXPECT_EQ((std::vector<float>{10, 20, 30, 40}), Rectangle(xKept));

    pxWidget->LayOut(Kelto_Rect(50, 60, 70, 80));
    float fOut = 0.0f;
    xCopied.Update(true, fOut);
    xKept.Update(true, fOut);
    EXPECT_EQ((std::vector<float>{10, 20, 30, 40}), Rectangle(xCopied));
    EXPECT_EQ((std::vector<float>{50, 60, 70, 80}), Rectangle(xKept));
    pxWidget->SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, true);
    xKept.Update(true, fOut);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Rectangle(xKept));
    pxWidget->SetFlag(Kelto_GUIMenu_Root::FLAG_HIDDEN, false);

    EXPECT_TRUE(Kelto_GUIMenu_System::UnloadMenuPage(uPage, true));
    xKept.Update(true, fOut);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), Rectangle(xKept));
    EXPECT_EQ(1.0f, fOut);
}
