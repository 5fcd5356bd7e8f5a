/*
 * Defines the default settings of navigation queries and the tests that admit or reject waypoints
 * and connections. A waypoint passes only if it survives each filter in turn; the group, blocked
 * and direction filters can be switched off, the game-scene one cannot. Clone gives each owner a
 * separate object, so changing it leaves the shared defaults alone.
 */
#include "kelto/independent/ai/kelto_navigation_params.h"

#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
// cos 10 degrees.
const f32 fREQUIRED_NORMAL_DOT = 0.9848077f;
} // namespace

namespace Kelto_Navigation
{
TestParams s_xDefaultTestParams;
ArrivalParams s_xDefaultArrivalParams;

TestParams::TestParams()
    : m_uLinkFlagMask(Kelto_AI_NavConnection::FLAG_BLOCKED | Kelto_AI_NavConnection::FLAG_FALL |
                      Kelto_AI_NavConnection::FLAG_GS2),
      m_fClearance(0.25f), m_fTestHeight(2.0f), m_bRejectFullyBlocked(false), m_bCheckDirection(false),
      m_bAllowExhaustiveSearch(true), m_xRequiredNormal(0.0f, -1.0f, 0.0f), m_usRequiredGroup(0xFFFF),
      m_xQueryBox(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f)
{
}

bool TestParams::IsWaypointValid(const Kelto_AI_NavVertex& rxWaypoint) const
{
    if (m_usRequiredGroup != 0xFFFF && rxWaypoint.GetGroupID() != m_usRequiredGroup)
        return false;
    if (rxWaypoint.GetFlags() & Kelto_AI_NavVertex::FLAG_GAMESCENE)
        return false;
    if (m_bRejectFullyBlocked)
    {
        // A waypoint without connections is rejected too, since nothing sets bAnyOpen.
        bool bAnyOpen = false;
        for (u32 u = 0; u < rxWaypoint.GetNumConnections() && !bAnyOpen; ++u)
        {
            const Kelto_AI_NavConnection* pxConnection = rxWaypoint.GetConnection(u);
            bAnyOpen = pxConnection && !pxConnection->IsBlocked();
        }
        if (!bAnyOpen)
            return false;
    }
    // Needs unit vectors for the dot to be a cosine: a normal 15 degrees off gives about 0.966 and
    // fails.
    if (m_bCheckDirection && rxWaypoint.GetNormal().Dot(m_xRequiredNormal) < fREQUIRED_NORMAL_DOT)
        return false;
    return true;
}

bool TestParams::IsLinkValid(const Kelto_AI_NavConnection& rxConnection) const
{
    return (rxConnection.GetFlags() & m_uLinkFlagMask) == 0;
}

TestParams* TestParams::Clone() const
{
    // Copies the TestParams part only; a derived class with members or tests of its own must
    // override Clone, or it loses them.
    return KELTO_NEW TestParams(*this);
}

ArrivalParams::ArrivalParams()
    : m_bSphereOnly(false), m_fRadius(0.25f), m_fHeight(0.5f), m_bOriented(false), m_xUpDirection(0.0f, -1.0f, 0.0f)
{
}

ArrivalParams* ArrivalParams::Clone() const
{
    return KELTO_NEW ArrivalParams(*this);
}
} // namespace Kelto_Navigation
