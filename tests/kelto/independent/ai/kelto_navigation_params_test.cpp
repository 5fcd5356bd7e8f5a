/*
 * Checks the parameter objects that steer navigation queries: their default values, the two
 * filters that accept or refuse a link or a waypoint, and their cloning. The filter tests are
 * tables: a row describes a link or waypoint, the loop builds it on the stack and asks the
 * parameters for a yes or no. The last test reads the shared default objects without changing
 * them, then alters local ones and compares their clones member by member.
 */
#include "kelto/independent/ai/kelto_navigation_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kelto/independent/ai/kelto_ai_navvertex.h"

namespace
{
// A unit vector in the xz plane, fDegrees away from +z, so its dot product with (0, 0, 1) is the
// cosine of that angle. 0 gives (0, 0, 1) and 90 gives about (1, 0, 0).
Kelto_Vector_3 NavParamsTilted(f32 fDegrees)
{
    const f32 a = fDegrees * 3.14159265358979f / 180.0f;
    return Kelto_Vector_3(std::sin(a), 0.0f, std::cos(a));
}
} // namespace

TEST(NavigationTestParams, DefaultLinkMaskRefusesBlockedFallAndGameSceneLinksOnly)
{
    const Kelto_Navigation::TestParams xParams;
    EXPECT_EQ(xParams.m_uLinkFlagMask, 0xBu);
    struct Case
    {
        u16 usFlags;
        bool bUsable;
    };
    // A link is refused as soon as it shares one bit with the mask, here bits 0, 1 and 3. 0x5
    // fails through bit 0 although bit 2 is harmless, and 0xFFF4 passes because 0xFFF4 & 0xB is 0.
    const Case axCases[] = {
        {0x0, true},  {0x1, false}, {0x2, false}, {0x4, true},   {0x8, false},
        {0x10, true}, {0x14, true}, {0x5, false}, {0xFFF4, true}, {0xFFFF, false},
    };
    for (const Case& c : axCases)
    {
        Kelto_AI_NavConnection xLink;
        xLink.m_usFlags = c.usFlags;
        EXPECT_EQ(xParams.IsLinkValid(xLink), c.bUsable) << c.usFlags;
    }
}

TEST(NavigationTestParams, WaypointTests)
{
    // The waypoints below point at this array instead of owning links, so it is declared outside
    // the loop, and uLinks must not exceed 2.
    Kelto_AI_NavConnection axLinks[2];
    struct Case
    {
        const char* szName;
        u16 usGroup;
        u16 usFlags;
        u32 uLinks;
        u16 usLinkFlags;      // of every link
        u16 usRequiredGroup;
        bool bRejectFullyBlocked;
        bool bCheckDirection;
        f32 fRequiredTilt;    // degrees from the waypoint's normal (0, 0, 1)
        bool bValid;
    };
    const u16 B = Kelto_AI_NavConnection::FLAG_BLOCKED;
    const u16 G = Kelto_AI_NavVertex::FLAG_GAMESCENE;
    // The game-scene flag outweighs even a matching group. A waypoint without links has no open
    // one, so it is refused like one whose two links are blocked. The 9.9 and 10.1 degree rows
    // bracket a limit of about ten degrees.
    const Case axCases[] = {
        {"the defaults take any group", 7, 0, 0, 0, 0xFFFF, false, false, 0.0f, true},
        {"a game-scene node's waypoint, whatever else", 7, G, 2, 0, 0xFFFF, false, false, 0.0f, false},
        {"a game-scene waypoint of the required group", 7, G | 1, 2, 0, 7, false, false, 0.0f, false},
        {"the required group", 7, 0, 0, 0, 7, false, false, 0.0f, true},
        {"another group", 7, 0, 0, 0, 8, false, false, 0.0f, false},
        {"fully blocked, rejected", 0, 0, 2, B, 0xFFFF, true, false, 0.0f, false},
        {"no links counts as fully blocked", 0, 0, 0, 0, 0xFFFF, true, false, 0.0f, false},
        {"one open link", 0, 0, 2, 0, 0xFFFF, true, false, 0.0f, true},
        {"fully blocked, not asked", 0, 0, 2, B, 0xFFFF, false, false, 0.0f, true},
        {"normal 9.9 degrees away", 0, 0, 0, 0, 0xFFFF, false, true, 9.9f, true},
        {"normal 10.1 degrees away", 0, 0, 0, 0, 0xFFFF, false, true, 10.1f, false},
        {"direction not asked", 0, 0, 0, 0, 0xFFFF, false, false, 90.0f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_AI_NavVertex xWaypoint;
        xWaypoint.m_usGroupID = c.usGroup;
        xWaypoint.m_usFlags = c.usFlags;
        // The tilts are measured from (0, 0, 1), so the table relies on index 0 giving that
        // normal.
        xWaypoint.m_ucNormalIndex = 0;
        xWaypoint.m_ucNumConnections = (u8)c.uLinks;
        xWaypoint.m_pxFirstConnection = c.uLinks ? axLinks : nullptr;
        axLinks[0].m_usFlags = c.usLinkFlags;
        axLinks[1].m_usFlags = c.usLinkFlags;
        Kelto_Navigation::TestParams xParams;
        xParams.m_usRequiredGroup = c.usRequiredGroup;
        xParams.m_bRejectFullyBlocked = c.bRejectFullyBlocked;
        xParams.m_bCheckDirection = c.bCheckDirection;
        // Set for every row but decisive only with m_bCheckDirection: the last row is 90 degrees
        // off and still passes.
        xParams.m_xRequiredNormal = NavParamsTilted(c.fRequiredTilt);
        EXPECT_EQ(xParams.IsWaypointValid(xWaypoint), c.bValid);
    }
}

TEST(NavigationTestParams, DefaultsAndClonesCopyEveryMember)
{
    const Kelto_Navigation::TestParams& xDefault = Kelto_Navigation::s_xDefaultTestParams;
    EXPECT_EQ(xDefault.m_fClearance, 0.25f);
    EXPECT_EQ(xDefault.m_fTestHeight, 2.0f);
    EXPECT_FALSE(xDefault.m_bRejectFullyBlocked);
    EXPECT_FALSE(xDefault.m_bCheckDirection);
    EXPECT_TRUE(xDefault.m_bAllowExhaustiveSearch);
    EXPECT_EQ(xDefault.m_xRequiredNormal, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(xDefault.m_usRequiredGroup, 0xFFFF);
    EXPECT_EQ(xDefault.m_xQueryBox, Kelto_Bounding_Box(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f));

    // Each member gets a value other than its default, so a member that Clone() forgot would show
    // up as the default.
    Kelto_Navigation::TestParams xParams;
    xParams.m_uLinkFlagMask = 0x13;
    xParams.m_fClearance = 0.5f;
    xParams.m_fTestHeight = 1.5f;
    xParams.m_bRejectFullyBlocked = true;
    xParams.m_bCheckDirection = true;
    xParams.m_bAllowExhaustiveSearch = false;
    xParams.m_xRequiredNormal = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    xParams.m_usRequiredGroup = 12;
    // Six different bounds, so that two swapped ones would be noticed as well.
    xParams.m_xQueryBox = Kelto_Bounding_Box(-1.0f, 2.0f, -3.0f, 4.0f, -5.0f, 6.0f);
    // The caller owns what Clone() returns; the unique_ptr deletes it at the end of the test.
    const std::unique_ptr<Kelto_Navigation::TestParams> pxCopy(xParams.Clone());
    ASSERT_NE(pxCopy.get(), &xParams);
    EXPECT_EQ(pxCopy->m_uLinkFlagMask, 0x13u);
    EXPECT_EQ(pxCopy->m_fClearance, 0.5f);
    EXPECT_EQ(pxCopy->m_fTestHeight, 1.5f);
    EXPECT_TRUE(pxCopy->m_bRejectFullyBlocked);
    EXPECT_TRUE(pxCopy->m_bCheckDirection);
    EXPECT_FALSE(pxCopy->m_bAllowExhaustiveSearch);
    EXPECT_EQ(pxCopy->m_xRequiredNormal, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxCopy->m_usRequiredGroup, 12);
    EXPECT_EQ(pxCopy->m_xQueryBox, Kelto_Bounding_Box(-1.0f, 2.0f, -3.0f, 4.0f, -5.0f, 6.0f));

    const Kelto_Navigation::ArrivalParams& xArrival = Kelto_Navigation::s_xDefaultArrivalParams;
    EXPECT_FALSE(xArrival.m_bSphereOnly);
    EXPECT_EQ(xArrival.m_fRadius, 0.25f);
    EXPECT_EQ(xArrival.m_fHeight, 0.5f);
    EXPECT_FALSE(xArrival.m_bOriented);
    EXPECT_EQ(xArrival.m_xUpDirection, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    // Again no member keeps its default, for the same reason as above.
    Kelto_Navigation::ArrivalParams xSet;
    xSet.m_bSphereOnly = true;
    xSet.m_fRadius = 1.0f;
    xSet.m_fHeight = 3.0f;
    xSet.m_bOriented = true;
    xSet.m_xUpDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    const std::unique_ptr<Kelto_Navigation::ArrivalParams> pxArrival(xSet.Clone());
    EXPECT_TRUE(pxArrival->m_bSphereOnly);
    EXPECT_EQ(pxArrival->m_fRadius, 1.0f);
    EXPECT_EQ(pxArrival->m_fHeight, 3.0f);
    EXPECT_TRUE(pxArrival->m_bOriented);
    EXPECT_EQ(pxArrival->m_xUpDirection, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
}
