/*
 * Checks the rules by which the control manager decides which control maps are active. Default
 * stacks are kept by hash, and overrides form one further stack that silences the default maps
 * while it holds anything. The manager is static and keeps hold of the maps it is given, so the
 * fixture unlists them after a test. Activation is read as a string of digits in the order the
 * maps are passed, and misuse is checked by return value together with the captured assert text.
 */
#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/input/input_test_support.h"

namespace
{
const u32 PLAYER = 0x50;
const u32 CAMERA = 0x10;

class ControlManagerTest : public InputTest
{
protected:
    void TearDown() override
    {
        // Leave the manager empty for the next test, whatever this one did.
        while (Kelto_ControlMap* pxTop = Kelto_ControlManager::GetTopOverride())
            Kelto_ControlManager::RemoveOverride(pxTop);
        {
            // Removing a hash that has no stack asserts, and a test uses few of these hashes, so
            // the asserts are captured here.
            Kelto_TestAssertCapture xQuiet;
            // Stacks are cleaned up by these hashes alone; a test that uses another hash has to
            // remove its stack itself.
            for (u32 uHash : {PLAYER, CAMERA, 1u, 2u, 3u})
                Kelto_ControlManager::RemoveDefaultStack(uHash);
        }
        InputTest::TearDown();
    }
    // Activation of each map, as a string of 1s and 0s.
    static std::string Active(std::initializer_list<const Kelto_ControlMap*> apxMaps)
    {
        std::string s;
        for (const Kelto_ControlMap* pxMap : apxMaps)
            s += pxMap->IsActive() ? '1' : '0';
        return s;
    }

    Kelto_ControlMap m_xA{1}, m_xB{1}, m_xC{1}, m_xOverride1{1}, m_xOverride2{1};
};
} // namespace

TEST_F(ControlManagerTest, DefaultStacksPushAndPopInOrder)
{
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xA));
    EXPECT_FALSE(Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xC));
    EXPECT_TRUE(xAsserts.Has("Already have a default control-map stack with this hash."));
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(PLAYER), &m_xA);

    EXPECT_EQ(Kelto_ControlManager::PushControlMap(PLAYER, &m_xB), &m_xB);
    EXPECT_EQ("01", Active({&m_xA, &m_xB}));
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(PLAYER), &m_xB);
    // Returns the map that is now on top, not the one taken off, so a pop that empties the stack
    // gives null.
    EXPECT_EQ(Kelto_ControlManager::PopControlMap(PLAYER), &m_xA);
    EXPECT_EQ("10", Active({&m_xA, &m_xB}));
    // The last map comes off; the emptied stack stays.
    EXPECT_EQ(Kelto_ControlManager::PopControlMap(PLAYER), nullptr);
    EXPECT_EQ("00", Active({&m_xA, &m_xB}));
    EXPECT_EQ(Kelto_ControlManager::PopControlMap(PLAYER), nullptr);
    EXPECT_EQ(Kelto_ControlManager::GetNumDefaultStacks(), 1u);
    EXPECT_EQ(Kelto_ControlManager::PushControlMap(PLAYER, &m_xC), &m_xC);
    EXPECT_TRUE(m_xC.IsActive());

    xAsserts.Clear();
    EXPECT_EQ(Kelto_ControlManager::PushControlMap(0x77, &m_xB), nullptr);
    EXPECT_TRUE(xAsserts.Has("Cannot find default control-map stack to push the specified control-map to."));
    EXPECT_EQ(Kelto_ControlManager::PopControlMap(0x77), nullptr);
    EXPECT_TRUE(xAsserts.Has("Cannot find default control-map stack to pop the specified control-map from."));
    // True does not mean a stack was removed: an unknown hash gives it too, and only the assert
    // tells the cases apart.
    EXPECT_TRUE(Kelto_ControlManager::RemoveDefaultStack(0x77));
    EXPECT_TRUE(xAsserts.Has("Failed to find default control-map stack to delete."));
    EXPECT_TRUE(Kelto_ControlManager::RemoveDefaultStack(PLAYER));
    EXPECT_EQ(Kelto_ControlManager::GetNumDefaultStacks(), 0u);
    // The maps of a removed stack keep their state.
    EXPECT_TRUE(m_xC.IsActive());
}

TEST_F(ControlManagerTest, OverridesSilenceEveryDefaultMap)
{
    Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xA);
    Kelto_ControlManager::PushControlMap(PLAYER, &m_xB);
    Kelto_ControlManager::AddDefaultStack(CAMERA, &m_xC);
    // m_xA lies under m_xB in one stack, while m_xC is the top of its own, so default stacks do
    // not silence each other.
    EXPECT_EQ("011", Active({&m_xA, &m_xB, &m_xC}));

    EXPECT_EQ(Kelto_ControlManager::PushOverride(&m_xOverride1), &m_xOverride1);
    EXPECT_TRUE(Kelto_ControlManager::HasOverrides());
    EXPECT_EQ("0001", Active({&m_xA, &m_xB, &m_xC, &m_xOverride1}));
    // The hash still names the PLAYER stack, but the top override is the answer while there is
    // one.
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(PLAYER), &m_xOverride1);
    Kelto_ControlManager::PushOverride(&m_xOverride2);
    EXPECT_EQ("01", Active({&m_xOverride1, &m_xOverride2}));
    EXPECT_EQ(Kelto_ControlManager::GetTopOverride(), &m_xOverride2);

    // Stacks added or pushed under an override start silent.
    Kelto_ControlMap xLate(1);
    Kelto_ControlManager::AddDefaultStack(1, &xLate);
    // m_xA is now listed twice, at the bottom of PLAYER and on top of CAMERA.
    Kelto_ControlManager::PushControlMap(CAMERA, &m_xA);
    EXPECT_EQ("00", Active({&xLate, &m_xA}));

    // Removing an override that is not the top changes no activation.
    EXPECT_TRUE(Kelto_ControlManager::RemoveOverride(&m_xOverride1));
    EXPECT_EQ("01", Active({&m_xOverride1, &m_xOverride2}));
    EXPECT_EQ("0000", Active({&m_xA, &m_xB, &m_xC, &xLate}));

    // Removing the last override activates every default map, not only the tops.
    EXPECT_TRUE(Kelto_ControlManager::RemoveOverride(&m_xOverride2));
    EXPECT_FALSE(Kelto_ControlManager::HasOverrides());
    EXPECT_EQ("1111", Active({&m_xA, &m_xB, &m_xC, &xLate}));
    // Though m_xC is active as well, the query gives just the top map, m_xA, which was pushed last
    // onto CAMERA.
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(CAMERA), &m_xA);

    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(Kelto_ControlManager::RemoveOverride(&m_xOverride2));
    EXPECT_TRUE(xAsserts.Has("Cannot find control-map to remove from the override stack."));
}

TEST_F(ControlManagerTest, PopOverrideChecksTheStackOrder)
{
    Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xA);
    Kelto_ControlManager::PushOverride(&m_xOverride1);
    Kelto_ControlManager::PushOverride(&m_xOverride2);
    // As with default stacks, the result is the new top, which becomes active again; m_xA stays
    // silent because one override is left.
    EXPECT_EQ(Kelto_ControlManager::PopOverride(&m_xOverride2), &m_xOverride1);
    EXPECT_EQ("10", Active({&m_xOverride1, &m_xOverride2}));
    EXPECT_FALSE(m_xA.IsActive());

    Kelto_TestAssertCapture xAsserts;
    Kelto_ControlManager::PushOverride(&m_xOverride2);
    // The argument does not choose what comes off. The stack holds override 1 below override 2 and
    // override 1 is passed: the assert fires, yet override 2 is popped and override 1 is returned
    // as the new top.
    EXPECT_EQ(Kelto_ControlManager::PopOverride(&m_xOverride1), &m_xOverride1);
    EXPECT_TRUE(xAsserts.Has("Pushed and popped temp controls must match - this is a stack!"));
    EXPECT_EQ(Kelto_ControlManager::PopOverride(&m_xOverride1), nullptr);
    EXPECT_TRUE(m_xA.IsActive());
    EXPECT_EQ(Kelto_ControlManager::PopOverride(&m_xOverride1), nullptr);
    EXPECT_TRUE(xAsserts.Has("Null control map pointer"));
}

TEST_F(ControlManagerTest, AutomaticHashesAndRemovalByMap)
{
    // Each stack without a hash of its own gets a new one.
    EXPECT_TRUE(Kelto_ControlManager::AddDefaultStack(&m_xA));
    EXPECT_TRUE(Kelto_ControlManager::AddDefaultStack(&m_xB));
    EXPECT_TRUE(Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xC));
    Kelto_ControlManager::PushControlMap(PLAYER, &m_xOverride1);
    EXPECT_EQ(Kelto_ControlManager::GetNumDefaultStacks(), 3u);
    EXPECT_TRUE(Kelto_ControlManager::RemoveDefaultStackContaining(&m_xB));
    // Found below the top too.
    EXPECT_TRUE(Kelto_ControlManager::RemoveDefaultStackContaining(&m_xC));
    // The whole stack goes with the map, m_xOverride1 on top of it included, which leaves the
    // stack of m_xA as the one counted below.
    EXPECT_EQ(Kelto_ControlManager::GetActiveControlMap(PLAYER), nullptr);
    EXPECT_EQ(Kelto_ControlManager::GetNumDefaultStacks(), 1u);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_FALSE(Kelto_ControlManager::RemoveDefaultStackContaining(&m_xB));
    EXPECT_TRUE(xAsserts.Has("Couldn't find control-map to remove."));
    // The test never learns the automatic hash, so it removes this stack by its map.
    EXPECT_TRUE(Kelto_ControlManager::RemoveDefaultStackContaining(&m_xA));
    EXPECT_EQ(Kelto_ControlManager::GetNumDefaultStacks(), 0u);
}

TEST_F(ControlManagerTest, UpdateRunsEveryListedMapAndPushingResets)
{
    TestController xController;
    // m_xA and m_xB share key 1, so a difference between their values comes from activation or
    // reset and not from the keys; the override listens to key 2.
    m_xA.AddKeyMapping(0, 1, 0);
    m_xB.AddKeyMapping(0, 1, 0);
    m_xOverride1.AddKeyMapping(0, 2, 0);
    Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xA);
    // Runs one frame of 0.125 s. The keys are set after the input update and before the manager's,
    // so the maps read them in the same frame.
    auto Frame = [&](float fKey1, float fKey2) {
        SetFrameTime(0.125f);
        Kelto_Input::Update();
        xController.SetKeyValue(1, fKey1);
        xController.SetKeyValue(2, fKey2);
        Kelto_ControlManager::Update();
    };
    Frame(0, 0);
    Frame(1, 1);
    EXPECT_EQ(m_xA.GetValue(0), 1.0f);
    // The pushed map is reset; the one below stops contributing.
    Kelto_ControlManager::PushControlMap(PLAYER, &m_xB);
    // Key 1 is released and pressed again, so the 1 read from m_xB comes from a press made after
    // the push.
    Frame(0, 1);
    Frame(1, 1);
    EXPECT_EQ(m_xA.GetValue(0), 0.0f);
    EXPECT_EQ(m_xB.GetValue(0), 1.0f);
    // Popping keeps the popped map's values (it is not reset).
    Kelto_ControlManager::PopControlMap(PLAYER);
    EXPECT_EQ(m_xB.GetValue(0), 1.0f);
    EXPECT_EQ("10", Active({&m_xA, &m_xB}));
    // Under an override only the override's keys count.
    Kelto_ControlManager::PushOverride(&m_xOverride1);
    Frame(1, 0);
    Frame(1, 1);
    // Key 1 is down in both frames, so the 0 shows that m_xA is silenced and not merely idle.
    EXPECT_EQ(m_xA.GetValue(0), 0.0f);
    EXPECT_EQ(m_xOverride1.GetValue(0), 1.0f);
    Kelto_ControlManager::RemoveOverride(&m_xOverride1);
    Frame(0, 0);
    Frame(1, 0);
    EXPECT_EQ(m_xA.GetValue(0), 1.0f);
}

TEST_F(ControlManagerTest, ShutdownReportsWhatOwnersLeftBehind)
{
    Kelto_TestAssertCapture xAsserts;
    // A silent shutdown here also shows that nothing is listed when the test starts.
    Kelto_ControlManager::Shutdown();
    EXPECT_EQ(xAsserts.Count(), 0u);
    Kelto_ControlManager::AddDefaultStack(PLAYER, &m_xA);
    Kelto_ControlManager::PushOverride(&m_xOverride1);
    Kelto_ControlManager::Shutdown();
    EXPECT_TRUE(xAsserts.Has("Failed to remove all default control-maps before shutdown."));
    // The text of the condition is matched too, so renaming the manager's statics changes what is
    // expected here.
    EXPECT_TRUE(xAsserts.Has("(s_xDefaultStackTree.GetNumberOfNodes() == 0)"));
    EXPECT_TRUE(xAsserts.Has("Failed to remove all control-map overrides before shutdown."));
    EXPECT_TRUE(xAsserts.Has("(s_xOverrideControlMapStack.GetNumEntries() == 0)"));
}
