/*
 * Checks the fixed table of render flags, first as the server has it and then after the console
 * changes one entry through a variable. The second test initialises the console before the hook
 * registers the variable on it. It sets the flag back to 0 before shutting the console down,
 * because the flag is static and would stay on for later tests.
 */
#include "kelto/independent/rendering/kelto_render.h"

#include <gtest/gtest.h>

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"

namespace
{
TEST(RenderSwitchesTest, TheServersRenderPathsFollowTheFixedTable)
{
    struct Case
    {
        u32 uIndex;
        bool bOn;
    };
    // Skinned rendering, particles and full-screen effects off; environment, photons and
    // deferred shading on; outside the table off.
    const Case axCases[] = {{3, false}, {13, false}, {17, false}, {2, true}, {7, true}, {11, true},
                            {0, false}, {16, false}, {25, true},  {26, false}, {0xFFFFFFFFu, false}};
    for (const Case& c : axCases)
        EXPECT_EQ(Kelto_Render::GetStaticFlag(c.uIndex), c.bOn) << c.uIndex;
    // GetStaticFlag returns false both for 16, which is off, and for 26, which is past the end.
    // The null storage pointer tells the two apart.
    EXPECT_EQ(Kelto_Render::GetStaticFlagStorage(26), nullptr);
}

TEST(RenderSwitchesTest, TheHUDConsoleVariableIsSwitchSixteen)
{
    Kelto_CommandConsole::Initialise();
    Platform_RegisterRenderVariablesHook();
    ASSERT_TRUE(Kelto_CommandConsole::VarExists(u"Render.Enable.HUD"));
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Render.Enable.HUD 1", nullptr, nullptr);
    EXPECT_TRUE(Kelto_Render::GetStaticFlag(KELTO_RENDER_FLAG_HUD));
    // Its neighbours are untouched.
    EXPECT_FALSE(Kelto_Render::GetStaticFlag(15));
    // A 1 written one slot out or too wide would show here.
    EXPECT_FALSE(Kelto_Render::GetStaticFlag(17));
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Render.Enable.HUD 0", nullptr, nullptr);
    EXPECT_FALSE(Kelto_Render::GetStaticFlag(KELTO_RENDER_FLAG_HUD));
    Kelto_CommandConsole::Shutdown();
}
} // namespace
