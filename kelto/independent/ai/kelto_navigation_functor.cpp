/*
 * Implements what navigation queries share: ownership of the two cloned parameter objects, a start
 * check, and the run-to-completion path of waypoint searches. The setters swap one clone for
 * another, and the getters lend out references that last until the next swap. A search's CanStart
 * builds on the base check and loads the waypoint table, so it has to succeed before a derived
 * search reads that table. Run then drives the derived Start and Step.
 */
#include "kelto/independent/ai/kelto_navigation_functor.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/debugging/kelto_assert.h"

// Copies global defaults that another source file defines, so no functor may be built during
// static initialisation, where the order between files is not fixed.
Kelto_Navigation::NavigationFunctor::NavigationFunctor()
    : m_uStatus(STATUS_COMPLETE),
      m_pxTestParams(s_xDefaultTestParams.Clone()),
      m_pxArrivalParams(s_xDefaultArrivalParams.Clone())
{
}

Kelto_Navigation::NavigationFunctor::~NavigationFunctor()
{
    delete m_pxTestParams;
    delete m_pxArrivalParams;
}

bool Kelto_Navigation::NavigationFunctor::IsOfType(u32) const
{
    return false;
}

void Kelto_Navigation::NavigationFunctor::ReadParams(Vesk_Behaviour*, const FunctorParams&) {}

bool Kelto_Navigation::NavigationFunctor::CanStart()
{
    // False when a Clone gave null, whether in the constructor or in a setter.
    return m_pxTestParams && m_pxArrivalParams;
}

Kelto_Navigation::FunctorParams* Kelto_Navigation::NavigationFunctor::CreateParams() const
{
    return nullptr;
}

void Kelto_Navigation::NavigationFunctor::WriteParams(FunctorParams&) const {}

void Kelto_Navigation::NavigationFunctor::SetTestParams(const TestParams& rxParams)
{
    // Cloned before the old object goes: it may be the one passed.
    TestParams* pxClone = rxParams.Clone();
    delete m_pxTestParams;
    m_pxTestParams = pxClone;
}

void Kelto_Navigation::NavigationFunctor::SetArrivalParams(const ArrivalParams& rxParams)
{
    ArrivalParams* pxClone = rxParams.Clone();
    delete m_pxArrivalParams;
    m_pxArrivalParams = pxClone;
}

const Kelto_Navigation::TestParams& Kelto_Navigation::NavigationFunctor::GetTestParams() const
{
    KELTO_ASSERT(m_pxTestParams, "GetTestParams - this should never be NULL");
    return m_pxTestParams ? *m_pxTestParams : s_xDefaultTestParams;
}

const Kelto_Navigation::ArrivalParams& Kelto_Navigation::NavigationFunctor::GetArrivalParams() const
{
    return m_pxArrivalParams ? *m_pxArrivalParams : s_xDefaultArrivalParams;
}

Kelto_Navigation::WaypointSearchFunctor::WaypointSearchFunctor() : m_pxWaypoints(nullptr), m_usNumWaypoints(0) {}

bool Kelto_Navigation::WaypointSearchFunctor::IsOfType(u32 uTypeID) const
{
    return uTypeID == FUNCTOR_TYPE_WAYPOINT_SEARCH || NavigationFunctor::IsOfType(uTypeID);
}

bool Kelto_Navigation::WaypointSearchFunctor::CanStart()
{
    if (!NavigationFunctor::CanStart())
        return false;
    // Fetched at every start, not only the first: a level change frees the table a functor
    // held before it.
    m_usNumWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    // With a count of zero waypoint 0 is not asked for; the null table then makes the start fail.
    m_pxWaypoints = m_usNumWaypoints ? Kelto_AI_Navigation_System::GetWaypoint(0) : nullptr;
    return m_pxWaypoints && m_usNumWaypoints;
}

u32 Kelto_Navigation::WaypointSearchFunctor::Run()
{
    if (Start() == STATUS_WORKING)
        Step(0xFFFFFFFFu);
    // Read from the member, so a derived Start and Step must store their status there as well as
    // return it.
    return m_uStatus;
}
