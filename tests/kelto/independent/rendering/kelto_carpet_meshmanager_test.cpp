/*
 * Runs the carpet fade's console command through a table of calls and checks its result and the
 * fade in force after each.
 */
#include "kelto/independent/rendering/kelto_carpet_meshmanager.h"

#include <gtest/gtest.h>


namespace
{
TEST(CarpetFadeTest, TheConsoleCommandReadsAndSetsTheFadeWithinZeroToOne)
{
    struct Case
    {
        f32 fValue;
        bool bNoParameter;
        bool bResult;
        f32 fFadeAfter;
    };
    // What each prints is shown by the server's script test, where the console is up.
    Kelto_Carpet_MeshManager::SetFade(1.0f);
    // The rows share one static fade, so their order matters: a refused 1.5 or -0.1 must leave the
    // 0.5 set by the row before.
    const Case axCases[] = {
        {0.0f, true, true, 1.0f},
        {0.5f, false, true, 0.5f},
        {1.5f, false, false, 0.5f},
        {-0.1f, false, false, 0.5f},
        {0.0f, false, true, 0.0f},
        {1.0f, false, true, 1.0f},
    };
    for (const Case& c : axCases)
    {
        EXPECT_EQ(Kelto_Carpet_MeshManager::Command_CarpetFade(c.fValue, c.bNoParameter, false), c.bResult) << c.fValue;
        EXPECT_EQ(Kelto_Carpet_MeshManager::GetFade(), c.fFadeAfter) << c.fValue;
    }
    // Help changes nothing.
    EXPECT_TRUE(Kelto_Carpet_MeshManager::Command_CarpetFade(0.0f, false, true));
    EXPECT_EQ(Kelto_Carpet_MeshManager::GetFade(), 1.0f);
}
} // namespace
