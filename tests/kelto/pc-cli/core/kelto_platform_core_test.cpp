#include <gtest/gtest.h>

#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"
#include "support/kelto_test_asserts.h"

// The dedicated server runs the game platform in server mode from its first
// start-up stage until the platform shuts down.
TEST(PlatformCore, GamePlatformRunsInServerModeBetweenStartAndShutdown)
{
    Kelto_TestAssertCapture xAsserts;
    ASSERT_FALSE(Kelto_PC_Steamworks::IsInitialised());
    Kelto_Platform_PreInitialise();
    EXPECT_TRUE(Kelto_PC_Steamworks::IsInitialised());
    EXPECT_FALSE(Kelto_PC_Steamworks::IsClientInitialised());
    Kelto_Platform_Shutdown();
    EXPECT_FALSE(Kelto_PC_Steamworks::IsInitialised());
}
