#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"
#include "support/kelto_test_physicsenvironment.h"

using namespace serveractor_test;

namespace
{
typedef Talmor_ServerEntity_Actor A;

Talmor_Message_PlayerCommands Commands()
{
    Talmor_Message_PlayerCommands x;
    x.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    x.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    x.m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 4.0f);
    x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    x.m_uMoveSpeed = 1;
    x.m_uCoverState = 0;
    x.m_bCrouching = x.m_bProne = x.m_bIncapacitated = false;
    x.m_bScoped = x.m_bFalling = x.m_bUsingBinoculars = x.m_bStateFlag = x.m_bInputFlag = false;
    x.m_uTransitionStance = 0;
    return x;
}

class ServerActorMovementTest : public ServerActorFixture
{
};

TEST_F(ServerActorMovementTest, StanceComesFromTheCommandBytesWithProneMeaningProne)
{
    struct Case
    {
        bool bCrouching;
        bool bProne;
        bool bIncapacitated;
        s32 iStance;
    };
    // A standing player sends no flags at all: it must stay standing. The incapacitated byte
    // alone downs nobody: the actor keeps the stance it had (prone, from the case before).
    const Case axCases[] = {
        {false, false, false, A::STANCE_STANDING}, {true, false, true, A::STANCE_CROUCHING},
        {false, true, true, A::STANCE_PRONE},      {false, true, false, A::STANCE_PRONE},
        {false, false, true, A::STANCE_PRONE},     {true, true, false, A::STANCE_CROUCHING},
    };
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    f32 fTime = NOW;
    for (const Case& x : axCases)
    {
        Talmor_Message_PlayerCommands xCommands = Commands();
        xCommands.m_bCrouching = x.bCrouching;
        xCommands.m_bProne = x.bProne;
        xCommands.m_bIncapacitated = x.bIncapacitated;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, fTime += 0.1f));
        EXPECT_EQ(pxActor->GetStance(), x.iStance) << x.bCrouching << x.bProne << x.bIncapacitated;
    }
}

// The server's copy alone decides a down: a downed player's client reporting any stance of an
// actor on its feet, however late its report, leaves it down and bleeding; a dead one stays dead.
TEST_F(ServerActorMovementTest, AClientsStanceReportNeverClearsADownOrADeath)
{
    const struct
    {
        const char* szName;
        bool bCrouching;
        bool bProne;
    } axReports[] = {
        {"standing", false, false},
        {"crouching", true, false},
        {"prone", false, true},
    };
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    f32 fTime = NOW;
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(Commands(), fTime));
    pxActor->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
    ASSERT_TRUE(pxActor->IsIncapacitated());
    for (const auto& x : axReports)
    {
        SCOPED_TRACE(x.szName);
        Talmor_Message_PlayerCommands xCommands = Commands();
        xCommands.m_bCrouching = x.bCrouching;
        xCommands.m_bProne = x.bProne;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, fTime += 0.1f));
        EXPECT_TRUE(pxActor->IsIncapacitated());
        EXPECT_EQ(pxActor->GetStance(), A::STANCE_INCAPACITATED);
    }
    // Its body lies where it went down.
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
}

// The corrections the server sends the actor's client entity; the entity system frees it with
// the others when the fixture ends.
ListeningClient& ListenTo(u32 uGuid) { return *new ListeningClient(uGuid); }

// A player's report carries its body no faster than the actor can go: a sprint for the time
// since its last taken report, with the travel of a second held up by loss (and a dive) on
// top. Reports held up by a lost datagram or a route that was down arrive together after a time
// with none, or the next report comes from far on: they may make up that time. A body
// that lies down moves by no more than its settling. What goes farther is dropped, the server's
// place stands and is sent to the client.
TEST_F(ServerActorMovementTest, AReportMovesTheBodyNoFasterThanTheActorCanGo)
{
    const Kelto_Vector_3 xStart(6.0f, 0.0f, 4.0f);
    struct Step
    {
        f32 fAfter;  // seconds after the one before
        Kelto_Vector_3 xTo;
        bool bTaken;
    };
    // uCount reports of fStep m each along x from the start, arriving at once fHeld after the first report
    // (held behind a lost datagram, or by a route that was down): each is taken, or each but the last.
    auto Held = [&](u32 uCount, f32 fHeld, f32 fStep, bool bLastTaken) {
        std::vector<Step> axSteps;
        for (u32 u = 1; u <= uCount; ++u)
            axSteps.push_back({u == 1 ? fHeld : 0.0f, xStart + Kelto_Vector_3(fStep * u, 0.0f, 0.0f), u < uCount || bLastTaken});
        return axSteps;
    };
    const struct
    {
        const char* szName;
        bool bDown;
        std::vector<Step> axSteps;
    } axCases[] = {
        {"17 m in one report", false, {{0.25f, Kelto_Vector_3(-7.0f, 0.0f, -7.0f), false}}},
        {"a walk of 2 m/s", false,
         {{0.25f, Kelto_Vector_3(6.5f, 0.0f, 4.0f), true},
          {0.25f, Kelto_Vector_3(7.0f, 0.0f, 4.0f), true},
          {0.25f, Kelto_Vector_3(7.5f, 0.0f, 4.0f), true}}},
        {"a sprint's 9 m/s, reported every 0.1 s for 3 s", false, {}},
        {"a second's walk held up, its reports arriving at once", false,
         {{1.0f, Kelto_Vector_3(6.5f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(7.0f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(7.5f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(8.0f, 0.0f, 4.0f), true}}},
        {"15 m/s, faster than any sprint", false, {}},
        {"reports of 3 m arriving at once", false,
         {{0.0f, Kelto_Vector_3(9.0f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(12.0f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(15.0f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(18.0f, 0.0f, 4.0f), true},
          {0.0f, Kelto_Vector_3(21.0f, 0.0f, 4.0f), false}}},
        {"a downed body carried 12 m", true, {{0.5f, Kelto_Vector_3(0.0f, 0.0f, -6.0f), false}}},
        {"a downed body dragged 1 m a second", true,
         {{1.0f, Kelto_Vector_3(6.0f, 0.0f, 5.0f), false}}},
        {"a downed body settling", true,
         {{0.5f, Kelto_Vector_3(6.0f, -0.2f, 4.0f), true},
          {0.5f, Kelto_Vector_3(6.1f, -0.3f, 4.0f), true}}},
        {"a sprint's 2 s of reports held behind a lost datagram, arriving at once", false, Held(20, 2.0f, 0.9f, true)},
        {"a walk's 15 s of reports held by a route that was down, arriving at once", false,
         Held(150, 15.0f, 0.1f, true)},
        {"a sprint's 1.3 s of reports arriving at once, no time after the last", false, Held(14, 0.0f, 0.9f, false)},
        {"25 m in one report after 1 s without one", false, {{1.0f, Kelto_Vector_3(31.0f, 0.0f, 4.0f), false}}},
        {"40 m in one report after a route was down 15 s", false, {{15.0f, Kelto_Vector_3(46.0f, 0.0f, 4.0f), true}}},
        {"150 m in one report after a route was down 15 s", false, {{15.0f, Kelto_Vector_3(156.0f, 0.0f, 4.0f), false}}},
        {"a sprint's 2 s of reports held, then the sprint again", false, [&] {
             std::vector<Step> axSteps = Held(20, 2.0f, 0.9f, true);
             for (u32 u = 1; u <= 10; ++u)
                 axSteps.push_back({0.1f, xStart + Kelto_Vector_3(18.0f + 0.9f * u, 0.0f, 0.0f), true});
             return axSteps;
         }()},
        {"a dash at 24 m/s after 2 s without a report", false, {}},
    };
    u32 uGuid = ACTOR;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        std::vector<Step> axSteps = x.axSteps;
        // Steady runs along x, from the start, a report every 0.1 s.
        const f32 fSpeed = std::strstr(x.szName, "9 m/s")    ? 9.0f
                           : std::strstr(x.szName, "15 m/s") ? 15.0f
                           : std::strstr(x.szName, "24 m/s") ? 24.0f
                                                             : 0.0f;
        for (u32 u = 1; fSpeed > 0.0f && u <= 30; ++u)
            axSteps.push_back({u == 1 && fSpeed == 24.0f ? 2.0f : 0.1f,
                               xStart + Kelto_Vector_3(fSpeed * 0.1f * u, 0.0f, 0.0f), fSpeed <= 9.0f});
        Kelto_Timers::UpdateSyncedTime(NOW, 0.0f, true);
        Talmor_ServerEntity_Actor* pxActor = Make(++uGuid, PLAYER_INFO);
        // Its first report, where it stands: all that loss may hold up is there to take.
        pxActor->SetPosition(xStart);
        ListeningClient& rxClient = ListenTo(uGuid);
        Talmor_Message_PlayerCommands xCommands = Commands();
        xCommands.m_xPosition = xStart;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW));
        if (x.bDown)
            pxActor->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
        f32 fTime = NOW;
        Kelto_Vector_3 xAt = xStart;
        u32 uRefused = 0;
        f32 fReached = 0.0f;
        for (const Step& xStep : axSteps)
        {
            fTime += xStep.fAfter;
            Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true);
            xCommands.m_xPosition = xStep.xTo;
            Kelto_TestAssertCapture xCapture;
            const bool bTaken = pxActor->ApplyPlayerCommands(xCommands, fTime);
            if (fSpeed > 9.0f)
            {
                // Past the held-up travel, the body goes no faster than a sprint.
                if (bTaken)
                    xAt = xStep.xTo;
                uRefused += bTaken ? 0 : 1;
                continue;
            }
            EXPECT_EQ(bTaken, xStep.bTaken) << xStep.xTo.x << " " << xStep.xTo.y << " " << xStep.xTo.z;
            if (bTaken)
                xAt = xStep.xTo;
            else
            {
                // Its report is written (the first few in full).
                if (x.szName == axCases[0].szName)
                {
                    EXPECT_TRUE(xCapture.Has("dropped, its place sent again")) << xCapture.Text();
                }
                ++uRefused;
            }
            EXPECT_EQ(pxActor->GetPosition(), xAt);
        }
        fReached = (xAt - xStart).Magnitude();
        if (fSpeed > 9.0f)
        {
            EXPECT_GT(uRefused, 0u);
            // At least 3 s at a sprint; at most a sprint for the time it ran (and the time without a
            // report before it), the held-up second, a dive and a step.
            EXPECT_LE(fReached, 9.0f * (fTime - NOW) + 9.0f + A::fDIVE_LENGTH_UNLOADED + A::fMOVE_SLACK + 0.01f);
            EXPECT_GE(fReached, 9.0f * 3.0f - 0.01f);
        }
        // Every refusal in a stretch of 0.5 s gets one correction at most, and one at least.
        const u32 uCorrections = rxClient.Count(KELTO_MSGID_TELEPORT);
        EXPECT_EQ(uCorrections > 0, uRefused > 0);
        EXPECT_LE(uCorrections, uRefused);
        EXPECT_LE(uCorrections, static_cast<u32>((fTime - NOW) / A::fMOVE_CORRECTION_INTERVAL) + 1u);
    }
}

// A client that runs when the server downs its actor goes on reporting its run until it hears of the
// down, a round trip later: those reports are taken as far as the run went in that time, and what
// goes farther, or comes later, is dropped with a note (the server's place sent again), never an
// assertion report, for an honest client sends them.
TEST_F(ServerActorMovementTest, ADownedBodysReportsInFlightAreTakenAsFarAsItsRunWentInARoundTrip)
{
    const Kelto_Vector_3 xStart(12.0f, 0.0f, 4.0f);
    struct Report
    {
        f32 fAfter; // seconds after the down
        f32 fRun;   // metres along x from where it went down
        bool bTaken;
    };
    const struct
    {
        const char* szName;
        f32 fPingMSecs;
        std::vector<Report> axReports;
    } axCases[] = {
        {"a sprint's last two reports over a direct link (0.5 m and 1.03 m)", 0.0f,
         {{0.1f, 0.5f, true}, {0.2f, 1.03f, true}}},
        {"a run at 5 m/s over a 300 ms link, reported every 0.1 s", 300.0f,
         {{0.1f, 0.5f, true}, {0.2f, 1.0f, true}, {0.3f, 1.5f, true}, {0.4f, 2.0f, true}, {0.5f, 2.5f, true}}},
        {"a report 3 m off 0.2 s after the down: farther than any run", 0.0f, {{0.2f, 3.0f, false}}},
        {"a report of the run 0.9 s after the down over a direct link: it had heard", 0.0f, {{0.9f, 4.5f, false}}},
        {"a ping of 20 s gives no more than a second", 20000.0f, {{0.9f, 8.5f, true}, {1.5f, 9.5f, false}}},
        {"the run's reports in flight carry the body no farther in all than the run went", 0.0f,
         {{0.1f, 0.9f, true}, {0.2f, 1.8f, true}, {0.2f, 2.8f, false}}},
    };
    u32 uGuid = ACTOR;
    bool bNoted = false;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xWorld.m_fLatency = x.fPingMSecs;
        Kelto_Timers::UpdateSyncedTime(NOW, 0.0f, true);
        Talmor_ServerEntity_Actor* pxActor = Make(++uGuid, PLAYER_INFO);
        pxActor->SetPosition(xStart);
        ListeningClient& rxClient = ListenTo(uGuid);
        Talmor_Message_PlayerCommands xCommands = Commands();
        xCommands.m_xPosition = xStart;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW));
        pxActor->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
        Kelto_Vector_3 xAt = xStart;
        u32 uRefused = 0;
        for (const Report& xReport : x.axReports)
        {
            Kelto_Timers::UpdateSyncedTime(NOW + xReport.fAfter, 0.0f, true);
            xCommands.m_xPosition = xStart + Kelto_Vector_3(xReport.fRun, 0.0f, 0.0f);
            Kelto_TestAssertCapture xCapture;
            EXPECT_EQ(pxActor->ApplyPlayerCommands(xCommands, NOW + xReport.fAfter), xReport.bTaken) << xReport.fRun;
            if (xReport.bTaken)
                xAt = xCommands.m_xPosition;
            else
            {
                ++uRefused;
                // Never an assertion report; the first of the notes (a few are written in full) says why.
                EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
                if (!bNoted)
                {
                    EXPECT_NE(xCapture.DebugOutput().find("(lying down) 3 m from (12, 0, 4), farther than its 2.29"),
                              std::string::npos)
                        << xCapture.Text();
                    EXPECT_NE(xCapture.DebugOutput().find("dropped, its place sent again"), std::string::npos);
                }
                bNoted = true;
            }
            EXPECT_EQ(pxActor->GetPosition(), xAt);
            EXPECT_TRUE(pxActor->IsIncapacitated());
        }
        EXPECT_EQ(rxClient.Count(KELTO_MSGID_TELEPORT) > 0, uRefused > 0);
    }
    m_xWorld.m_fLatency = 0.0f;
}

// Every step went by a way: taken where the level leaves a straight way from the last place taken,
// dropped with a note (and the place sent again) where that way goes through the level's geometry,
// whatever its length (a sprint's frame or less too), the silence before it, or the reports that came
// with it. Honest reports, held up by loss or not, are taken as they came.
TEST_F(ServerActorMovementTest, EveryStepIsTakenOnlyAlongAWayTheLevelLeaves)
{
    const Kelto_Vector_3 xStart(6.0f, 0.0f, 4.0f);
    // The level's collision world: a wall 0.2 m thick at x = 20 from z -50 to 30, from the ground to 3 m
    // up (y grows downwards), asked through the server's own query; along the same line farther on, a
    // barrier of polygons a player's body passes (flag 0x800, which its physics ignores) from z 100 to 120,
    // and a wall of polygons lines of sight pass but bodies meet (flag 8) from z 130 to 150.
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    auto Wall = [&](f32 fFromZ, f32 fToZ, u16 usFlags) {
        const Kelto_Vector_3 a(19.9f, -3.0f, fFromZ), b(20.1f, 0.0f, fToZ);
        const u32 uFirst = static_cast<u32>(axVertices.size());
        for (u32 u = 0; u < 8; ++u)
            axVertices.push_back({(u & 1) ? b.x : a.x, (u & 2) ? b.y : a.y, (u & 4) ? b.z : a.z});
        const u32 aauFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& f : aauFaces)
        {
            axPolys.push_back(Kelto_TestQuad(uFirst + f[0], uFirst + f[1], uFirst + f[2], uFirst + f[3], usFlags));
            axPolys.push_back(Kelto_TestQuad(uFirst + f[3], uFirst + f[2], uFirst + f[1], uFirst + f[0], usFlags));
        }
    };
    Wall(-50.0f, 30.0f, 0);
    Wall(100.0f, 120.0f, 0x800);
    Wall(130.0f, 150.0f, 0x8);
    Kelto_Physics_Environment::Reset();
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    m_xWorld.m_fnLevelWall = [this](const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength) {
        return m_xWorld.Talmor_ServerActor_World::QueryBodyWay(xFrom, xDirection, fLength);
    };
    struct Report
    {
        Kelto_Vector_3 xTo;
        bool bTaken;
    };
    // uCount reports along x from xFrom, fStep m apart, all arriving in one frame.
    auto Along = [](const Kelto_Vector_3& xFrom, u32 uCount, f32 fStep, bool bTaken) {
        std::vector<Report> axReports;
        for (u32 u = 1; u <= uCount; ++u)
            axReports.push_back({xFrom + Kelto_Vector_3(fStep * u, 0.0f, 0.0f), bTaken});
        return axReports;
    };
    const Kelto_Vector_3 xNearWall(12.0f, 0.0f, 4.0f);
    const struct
    {
        const char* szName;
        Kelto_Vector_3 xStart;
        bool bDown;
        f32 fSilence;  // after the first report, before the ones below, which arrive together
        std::vector<Report> axReports;
    } axCases[] = {
        {"40 m on this side of the wall after 15 s without a report", xStart, false, 15.0f,
         {{Kelto_Vector_3(6.0f, 0.0f, 44.0f), true}}},
        {"40 m through the wall after 15 s without a report", xStart, false, 15.0f,
         {{Kelto_Vector_3(46.0f, 0.0f, 4.0f), false}}},
        {"40 m around the wall's end, in a straight line past it", xStart, false, 15.0f,
         {{Kelto_Vector_3(30.0f, 0.0f, 60.0f), true}}},
        {"154 m through the wall after 20 s without a report", xStart, false, 20.0f,
         {{Kelto_Vector_3(160.0f, 0.0f, 4.0f), false}}},
        {"12 m through the wall in the room of steady reports", Kelto_Vector_3(10.0f, 0.0f, 4.0f), false, 0.5f,
         {{Kelto_Vector_3(22.0f, 0.0f, 4.0f), false}}},
        {"11 m through the wall 0.1 s after a report", xNearWall, false, 0.1f, {{Kelto_Vector_3(23.0f, 0.0f, 4.0f), false}}},
        {"two 10 m reports through the wall in one frame after 4 s without a report", xNearWall, false, 4.0f,
         Along(xNearWall, 2, 10.0f, false)},
        {"four 12 m reports through the wall in one frame after 6 s without a report", xNearWall, false, 6.0f,
         Along(xNearWall, 4, 12.0f, false)},
        // Steps no longer than a body covers between two reports: each one that crosses the wall is
        // refused however short, and the body walks up to it and along it.
        {"a 0.8 m step through the wall", Kelto_Vector_3(19.5f, 0.0f, 4.0f), false, 0.1f,
         {{Kelto_Vector_3(20.3f, 0.0f, 4.0f), false}}},
        {"two 0.8 m reports through the wall in one frame", Kelto_Vector_3(19.3f, 0.0f, 4.0f), false, 0.1f,
         Along(Kelto_Vector_3(19.3f, 0.0f, 4.0f), 2, 0.8f, false)},
        {"0.5 m reports that add up to a way across the wall in one frame", Kelto_Vector_3(19.0f, 0.0f, 4.0f), false, 0.1f,
         {{Kelto_Vector_3(19.5f, 0.0f, 4.0f), true},
          {Kelto_Vector_3(20.0f, 0.0f, 4.0f), false},
          {Kelto_Vector_3(20.5f, 0.0f, 4.0f), false}}},
        {"a downed body's settling across the wall", Kelto_Vector_3(19.8f, 0.0f, 4.0f), true, 0.1f,
         {{Kelto_Vector_3(20.2f, 0.0f, 4.0f), false}}},
        {"a 0.8 m step through a barrier a player's body passes", Kelto_Vector_3(19.5f, 0.0f, 110.0f), false, 0.1f,
         {{Kelto_Vector_3(20.3f, 0.0f, 110.0f), true}}},
        {"a 0.8 m step through a wall lines of sight pass but bodies meet", Kelto_Vector_3(19.5f, 0.0f, 140.0f), false,
         0.1f, {{Kelto_Vector_3(20.3f, 0.0f, 140.0f), false}}},
        {"a walk up to the wall in 0.3 m steps, then along it", Kelto_Vector_3(18.0f, 0.0f, 4.0f), false, 0.1f,
         [] {
             std::vector<Report> axReports;
             for (u32 u = 1; u <= 5; ++u)
                 axReports.push_back({Kelto_Vector_3(18.0f + 0.3f * u, 0.0f, 4.0f), true});
             for (u32 u = 1; u <= 3; ++u)
                 axReports.push_back({Kelto_Vector_3(19.5f, 0.0f, 4.0f + 0.3f * u), true});
             return axReports;
         }()},
        {"a downed body's report from its run before it heard of the down, 4 m through the wall",
         Kelto_Vector_3(18.0f, 0.0f, 4.0f), true, 0.4f, {{Kelto_Vector_3(22.0f, 0.0f, 4.0f), false}}},
        {"a second's sprint up to the wall held up, its reports arriving at once", xStart, false, 1.0f,
         Along(xStart, 10, 0.9f, true)},
        {"a sprint's 0.3 s lost, then the sprint again, along the wall", Kelto_Vector_3(19.0f, 0.0f, 4.0f), false, 0.4f,
         [] {
             std::vector<Report> axReports = {{Kelto_Vector_3(19.0f, 0.0f, 0.4f), true}};
             for (u32 u = 1; u <= 5; ++u)
                 axReports.push_back({Kelto_Vector_3(19.0f, 0.0f, 0.4f - 0.15f * u), true});
             return axReports;
         }()},
    };
    u32 uGuid = ACTOR;
    bool bNoted = false;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Timers::UpdateSyncedTime(NOW, 0.0f, true);
        Talmor_ServerEntity_Actor* pxActor = Make(++uGuid, PLAYER_INFO);
        pxActor->SetPosition(x.xStart);
        ListeningClient& rxClient = ListenTo(uGuid);
        Talmor_Message_PlayerCommands xCommands = Commands();
        xCommands.m_xPosition = x.xStart;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW));
        if (x.bDown)
            pxActor->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
        Kelto_Timers::UpdateSyncedTime(NOW + x.fSilence, 0.0f, true);
        Kelto_TestAssertCapture xCapture;
        Kelto_Vector_3 xAt = x.xStart;
        bool bAnyRefused = false;
        for (const Report& xReport : x.axReports)
        {
            xCommands.m_xPosition = xReport.xTo;
            EXPECT_EQ(pxActor->ApplyPlayerCommands(xCommands, NOW + x.fSilence), xReport.bTaken)
                << xReport.xTo.x << " " << xReport.xTo.z;
            if (xReport.bTaken)
                xAt = xReport.xTo;
            bAnyRefused |= !xReport.bTaken;
            EXPECT_EQ(pxActor->GetPosition(), xAt);
        }
        // The client is sent the server's place again (once in the frame, however many were dropped),
        // with a note, never an assertion report (the first few notes are written in full).
        EXPECT_EQ(rxClient.Count(KELTO_MSGID_TELEPORT), bAnyRefused ? 1u : 0u);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        if (bAnyRefused && !bNoted)
        {
            EXPECT_NE(xCapture.DebugOutput().find("through the level's geometry; dropped, its place sent again"),
                      std::string::npos)
                << xCapture.Text();
            bNoted = true;
        }
    }
    m_xWorld.m_fnLevelWall = nullptr;
    Kelto_Physics_Environment::Reset();
}

// Until the other machines draw a player's newest report, they may draw its body where the one
// before left it: a hit on it has room for that report's step while it is recent, and no more for
// a report the server refused.
TEST_F(ServerActorMovementTest, AHitOnTheBodyHasRoomForItsNewestTakenStepWhileItIsRecent)
{
    const Kelto_Vector_3 xStart(6.0f, 0.0f, 4.0f);
    const f32 fStill = Talmor_HitClaimBounds::HitPointMargin(0.0f);
    Kelto_Timers::UpdateSyncedTime(NOW, 0.0f, true);
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->SetPosition(xStart);
    ListenTo(ACTOR);
    Talmor_Message_PlayerCommands xCommands = Commands();
    xCommands.m_xPosition = xStart;
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW));
    EXPECT_FLOAT_EQ(Talmor_HitClaimBounds::HitPointRoom(ACTOR), fStill);
    const struct
    {
        const char* szName;
        f32 fAt;  // seconds after the first report
        f32 fStep;  // along x from where the body stands; 0: no report
        bool bTaken;
        f32 fExtraRoom;
    } axCases[] = {
        {"a step of 5.5 m a second later", 1.0f, 5.5f, true, 5.5f},
        {"a report of 17 m, refused", 1.1f, 17.0f, false, 5.5f},
        {"a second on, with no report", 2.1f, 0.0f, false, 5.5f},
        {"past the time reports held up by loss arrive in", 2.5f, 0.0f, false, 0.0f},
        {"a step of 1 m", 2.6f, 1.0f, true, 1.0f},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Timers::UpdateSyncedTime(NOW + x.fAt, 0.0f, true);
        if (x.fStep > 0.0f)
        {
            xCommands.m_xPosition = pxActor->GetPosition() + Kelto_Vector_3(x.fStep, 0.0f, 0.0f);
            Kelto_TestAssertCapture xCapture;
            EXPECT_EQ(pxActor->ApplyPlayerCommands(xCommands, NOW + x.fAt), x.bTaken);
        }
        EXPECT_NEAR(Talmor_HitClaimBounds::HitPointRoom(ACTOR), fStill + x.fExtraRoom, 1e-4f);
    }
}

// Each refused report would send a correction; a flood of them sends one each half second.
TEST_F(ServerActorMovementTest, RefusedReportsSendTheirCorrectionsNoMoreThanTwiceASecond)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    ListeningClient& rxClient = ListenTo(ACTOR);
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(Commands(), NOW));
    Talmor_Message_PlayerCommands xFar = Commands();
    xFar.m_xPosition = Kelto_Vector_3(30.0f, 0.0f, 4.0f);
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < 100; ++u)
        EXPECT_FALSE(pxActor->ApplyPlayerCommands(xFar, NOW));
    EXPECT_EQ(rxClient.Count(KELTO_MSGID_TELEPORT), 1u);
    Kelto_Timers::UpdateSyncedTime(NOW + A::fMOVE_CORRECTION_INTERVAL, 0.0f, true);
    EXPECT_FALSE(pxActor->ApplyPlayerCommands(xFar, NOW + A::fMOVE_CORRECTION_INTERVAL));
    EXPECT_EQ(rxClient.Count(KELTO_MSGID_TELEPORT), 2u);
    // The correction holds the server's place.
    ASSERT_FALSE(rxClient.m_axSeen.empty());
    const std::vector<u32>& auWords = rxClient.m_axSeen.back().auWords;
    ASSERT_GE(auWords.size(), 3u);
    f32 afPlace[3];
    std::memcpy(afPlace, auWords.data(), sizeof(afPlace));
    EXPECT_EQ(Kelto_Vector_3(afPlace[0], afPlace[1], afPlace[2]), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
}

// While a player's pause holds the match a report that moves the body is dropped with a note and the place
// sent again, and one that stands where the pause found it is taken; after the resume the same step is taken.
TEST_F(ServerActorMovementTest, APausedMatchTakesNoMove)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    ListeningClient& rxClient = ListenTo(ACTOR);
    talmor_server_test::PlayerInfosDouble xInfos;
    xInfos.m_xInfos[PLAYER_INFO].uActor = ACTOR;
    xInfos.m_auOrder.push_back(PLAYER_INFO);
    Talmor_Server::SetPlayerInfos(&xInfos);
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(Commands(), NOW));
    Talmor_Message_PlayerCommands xStep = Commands();
    xStep.m_xPosition = Kelto_Vector_3(4.0f, 0.0f, 4.0f);
    const struct
    {
        const char* szName;
        bool bPaused;
        bool bStep;
        bool bTaken;
    } axCases[] = {
        {"a standing report while paused", true, false, true},
        {"a 1 m step while paused", true, true, false},
        {"the same step after the resume", false, true, true},
    };
    f32 fTime = NOW;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        xInfos.m_xInfos[PLAYER_INFO].bPauseOwner = x.bPaused;
        fTime += 1.0f;
        Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true);
        const u32 uCorrections = rxClient.Count(KELTO_MSGID_TELEPORT);
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(pxActor->ApplyPlayerCommands(x.bStep ? xStep : Commands(), fTime), x.bTaken) << xCapture.Text();
        EXPECT_EQ(pxActor->GetPosition(), x.bTaken ? (x.bStep ? xStep : Commands()).m_xPosition : Commands().m_xPosition);
        EXPECT_EQ(xCapture.Has("while a pause holds the match"), !x.bTaken) << xCapture.Text();
        EXPECT_EQ(rxClient.Count(KELTO_MSGID_TELEPORT), uCorrections + (x.bTaken ? 0u : 1u));
    }
    Talmor_Server::SetPlayerInfos(nullptr);
}

TEST_F(ServerActorMovementTest, CommandsAreAppliedAndTheirFlagsCopied)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    Talmor_Message_PlayerCommands xCommands = Commands();
    xCommands.m_xAimDirection = Kelto_Vector_3(2.0f, -3.0f, 0.5f);
    xCommands.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    xCommands.m_uMoveSpeed = 3;
    xCommands.m_uCoverState = 13;
    xCommands.m_bScoped = xCommands.m_bFalling = xCommands.m_bUsingBinoculars = true;
    xCommands.m_bStateFlag = xCommands.m_bInputFlag = true;
    xCommands.m_uTransitionStance = 4;
    // A remote player's commands count from when they were sent plus its ping and 0.1 s.
    m_xWorld.m_fLatency = 50.0f;
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW));
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(pxActor->GetVelocity(), Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(pxActor->GetMovementDirection(), Kelto_Vector_3(1.0f, -1.0f, 0.5f));
    EXPECT_EQ(pxActor->GetMoveSpeed(), 3);
    EXPECT_EQ(pxActor->GetMovementState(), 13);
    EXPECT_NEAR(pxActor->GetCommandTime(), NOW + 0.15f, 1e-4f);
    const u32 uSet = A::FLAGB_COMMANDS_RECEIVED | A::FLAGB_AIMING | A::FLAGB_COMMAND_STATE_3 | A::FLAGB_COMMAND_STATE_7 |
                     A::FLAGB_NOT_ON_TURRET | A::FLAGB_COMMAND_STATE_12;
    EXPECT_EQ(pxActor->GetFlagsB() & uSet, uSet);
    EXPECT_EQ(pxActor->GetTransitionStance(), 4u);

    // This machine's own player has no latency to allow for; cleared bytes clear their bits.
    m_xWorld.m_bLocalPlayer = true;
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(Commands(), NOW + 1.0f));
    EXPECT_FLOAT_EQ(pxActor->GetCommandTime(), NOW + 1.0f);
    EXPECT_EQ(pxActor->GetFlagsB() & uSet, static_cast<u32>(A::FLAGB_COMMANDS_RECEIVED));
    EXPECT_EQ(pxActor->GetTransitionStance(), 0u);

    // Nothing counts before the match is being played or while the body is under AI control.
    m_xWorld.m_bPlaying = false;
    EXPECT_FALSE(pxActor->ApplyPlayerCommands(Commands(), NOW + 2.0f));
    m_xWorld.m_bPlaying = true;
    pxActor->SetFlagsA(pxActor->GetFlagsA() | A::FLAGA_PLAYER_CONVERTED_TO_AI);
    EXPECT_FALSE(pxActor->ApplyPlayerCommands(Commands(), NOW + 2.0f));
    EXPECT_FLOAT_EQ(pxActor->GetCommandTime(), NOW + 1.0f);
}

TEST_F(ServerActorMovementTest, TheStampAddsThePingInMillisecondsAsSeconds)
{
    // The transport's ping is in milliseconds, and 999 until its first sample: a ping taken as
    // seconds would stamp the commands 40 s ahead, or 999 s before the first sample.
    const struct
    {
        f32 fPing;
        bool bLocal;
        f32 fStamp;
    } axCases[] = {{40.0f, false, NOW + 0.04f + 0.1f},
                   {999.0f, false, NOW + 0.999f + 0.1f},
                   {0.0f, false, NOW + 0.1f},
                   {40.0f, true, NOW}};
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    // Each case's report comes a minute after the one before: the lead has long followed its ping.
    f32 fAfter = 0.0f;
    for (const auto& x : axCases)
    {
        m_xWorld.m_fLatency = x.fPing;
        m_xWorld.m_bLocalPlayer = x.bLocal;
        ASSERT_TRUE(pxActor->ApplyPlayerCommands(Commands(), NOW + fAfter));
        EXPECT_NEAR(pxActor->GetCommandTime() - fAfter, x.fStamp, 1e-4f) << x.fPing << (x.bLocal ? " local" : " remote");
        fAfter += 60.0f;
    }
}

// A sprinter's reports every tenth of a second, through pings that move at once (the transport's
// ping is a mean of samples, and a new sample or a route back after an outage moves it by a
// quarter of a second or more), fed as its records are to the interpolator every machine draws a
// remote actor with (the actor's: three samples, speeds from their steps). The command times keep
// the reports apart by at least half their own gap, so the speed drawn stays within twice the
// sprint's and the body within the reach of its route. Times a millisecond apart drew it at
// 1,865 m/s and 960 m off its route.
TEST_F(ServerActorMovementTest, APingThatJumpsLeavesTheBodyDrawnOnItsRoute)
{
    const f32 fSpeed = 9.0f;
    const f32 fRoute = 30.0f;
    const struct
    {
        const char* szName;
        f32 fPingBefore;  // milliseconds
        f32 fPingAfter;
        u32 uJumpAt;     // the report from which the ping is the one after
        f32 fOutage;     // seconds without a report before that one
    } axCases[] = {
        {"a steady ping", 600.0f, 600.0f, 0, 0.0f},
        {"a new sample drops it from 894 to 612 ms", 894.0f, 612.0f, 30, 0.0f},
        {"a new sample raises it from 612 to 894 ms", 612.0f, 894.0f, 30, 0.0f},
        {"the first sample after the 999 of none", 999.0f, 40.0f, 3, 0.0f},
        {"a route back after 15 s down", 894.0f, 612.0f, 30, 15.0f},
    };
    u32 uGuid = ACTOR;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_ServerEntity_Actor* pxActor = Make(uGuid++, PLAYER_INFO);
        Kelto_PosAndOriInterpolator xDrawn;
        xDrawn.SetUseVelocities(true);
        xDrawn.SetNumEntries(3);
        Talmor_Message_PlayerCommands xCommands = Commands();
        // Each case's run starts a minute after the one before.
        f32 fTime = NOW + 60.0f * static_cast<f32>(uGuid - ACTOR);
        f32 fAlong = 0.0f;
        f32 fWay = 1.0f;
        f32 fLastCommandTime = -1.0f;
        f32 fLastStamp = fTime;
        f32 fFastest = 0.0f;
        f32 fFarthest = 0.0f;
        for (u32 u = 0; u < 80; ++u)
        {
            const f32 fGap = u == x.uJumpAt && x.fOutage > 0.0f ? x.fOutage : 0.1f;
            fTime += u == 0 ? 0.0f : fGap;
            Kelto_Timers::UpdateSyncedTime(fTime, 0.0f, true);
            // The runner ran on while its reports were lost: it is where its route has it now.
            fAlong += fWay * fSpeed * (u == 0 ? 0.0f : fGap);
            while (fAlong > fRoute || fAlong < 0.0f)
            {
                fAlong = fAlong > fRoute ? 2.0f * fRoute - fAlong : -fAlong;
                fWay = -fWay;
            }
            xCommands.m_xPosition = Kelto_Vector_3(fAlong, 0.0f, 4.0f);
            xCommands.m_xVelocity = Kelto_Vector_3(fWay * fSpeed, 0.0f, 0.0f);
            m_xWorld.m_fLatency = u < x.uJumpAt ? x.fPingBefore : x.fPingAfter;
            ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, fTime)) << u;
            const f32 fCommandTime = pxActor->GetCommandTime();
            if (fLastCommandTime >= 0.0f)
            {
                EXPECT_GE(fCommandTime - fLastCommandTime, 0.5f * (fTime - fLastStamp) - 1e-4f) << u;
            }
            fLastCommandTime = fCommandTime;
            fLastStamp = fTime;
            xDrawn.AddSample(xCommands.m_xPosition, xCommands.m_xOrientation, fCommandTime);
            Kelto_Vector_3 xPosition, xVelocity;
            xDrawn.GetPosition(xPosition, xVelocity);
            fFastest = std::max(fFastest, xVelocity.Magnitude());
            fFarthest = std::max(fFarthest, std::max(-xPosition.x, xPosition.x - fRoute));
        }
        EXPECT_LE(fFastest, 2.0f * fSpeed + 0.01f);
        // Drawn as much as a second behind its newest sample, at twice its speed.
        EXPECT_LE(fFarthest, 2.0f * fSpeed);
        // The lead has followed the ping after all.
        EXPECT_NEAR(fLastCommandTime - fTime, x.fPingAfter * 0.001f + A::fCOMMAND_DELAY, 1e-3f);
    }
}

TEST_F(ServerActorMovementTest, ACommandNotLaterThanTheLastForcedStateMovesTheBodyButKeepsStanceAndAiming)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->GetDamageView()->Incapacitate(nullptr);
    // A respawn forces the stance at NOW.
    pxActor->Respawn(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    ASSERT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    ASSERT_FLOAT_EQ(pxActor->GetLastForcedStateTime(), NOW);

    Talmor_Message_PlayerCommands xCommands = Commands();
    xCommands.m_bProne = true;
    xCommands.m_bScoped = true;
    ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW));
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    EXPECT_EQ(pxActor->GetFlagsB() & A::FLAGB_AIMING, 0u);

    ASSERT_TRUE(pxActor->ApplyPlayerCommands(xCommands, NOW + 0.01f));
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_PRONE);
    EXPECT_NE(pxActor->GetFlagsB() & A::FLAGB_AIMING, 0u);
}

TEST_F(ServerActorMovementTest, CommandsAClientCannotSendAreRefusedWithAReport)
{
    const f32 fNaN = std::nanf("");
    const f32 fInf = INFINITY;
    struct Case
    {
        const char* szName;
        void (*pfnSpoil)(Talmor_Message_PlayerCommands&, f32, f32);
    };
    const Case axCases[] = {
        {"NaN position", [](Talmor_Message_PlayerCommands& x, f32 n, f32) { x.m_xPosition.y = n; }},
        {"infinite velocity", [](Talmor_Message_PlayerCommands& x, f32, f32 i) { x.m_xVelocity.x = i; }},
        {"NaN direction", [](Talmor_Message_PlayerCommands& x, f32 n, f32) { x.m_xAimDirection.z = n; }},
        {"NaN quaternion", [](Talmor_Message_PlayerCommands& x, f32 n, f32) { x.m_xOrientation.w = n; }},
        {"zero quaternion", [](Talmor_Message_PlayerCommands& x, f32, f32) { x.m_xOrientation = Kelto_Quat(0, 0, 0, 0); }},
        {"move speed 4", [](Talmor_Message_PlayerCommands& x, f32, f32) { x.m_uMoveSpeed = 4; }},
        {"movement state 14", [](Talmor_Message_PlayerCommands& x, f32, f32) { x.m_uCoverState = 14; }},
        {"transition stance 5", [](Talmor_Message_PlayerCommands& x, f32, f32) { x.m_uTransitionStance = 5; }},
    };
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    for (const Case& x : axCases)
    {
        Talmor_Message_PlayerCommands xCommands = Commands();
        xCommands.m_bCrouching = true;
        x.pfnSpoil(xCommands, fNaN, fInf);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(pxActor->ApplyPlayerCommands(xCommands, NOW)) << x.szName;
        EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << x.szName;
        EXPECT_EQ(pxActor->GetStance(), A::STANCE_STANDING) << x.szName;
        EXPECT_EQ(pxActor->GetFlagsB() & A::FLAGB_COMMANDS_RECEIVED, 0u) << x.szName;
        // The reports are rate-limited: the first is always written.
        if (&x == &axCases[0])
        {
            EXPECT_TRUE(xCapture.Has("hold values no client sends"));
        }
    }

    // An AI soldier's body is not a client's to move.
    Talmor_ServerEntity_Actor* pxAI = Make(OTHER);
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(pxAI->ApplyPlayerCommands(Commands(), NOW));
    EXPECT_TRUE(xCapture.Has("which no player controls"));
    EXPECT_EQ(pxAI->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

TEST_F(ServerActorMovementTest, BothMessageFormsReachTheActor)
{
    Talmor_ServerEntity_Actor* pxActor = Make(ACTOR, PLAYER_INFO);
    Talmor_Message_PlayerCommands xCommands = Commands();
    xCommands.m_bCrouching = true;
    u8 aucPlain[Talmor_Message_PlayerCommands::uPLAIN_SIZE] = {};
    ASSERT_TRUE(xCommands.WritePlain(aucPlain, sizeof(aucPlain)));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_PLAYERCOMMANDS, sizeof(aucPlain), 0, aucPlain);
    ASSERT_NE(pxMessage, nullptr);
    pxMessage->SetTime(NOW);
    EXPECT_TRUE(pxActor->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxActor->GetStance(), A::STANCE_CROUCHING);
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));

    // A plain record with a NaN position is taken whole and refused by the actor.
    const f32 fNaN = std::nanf("");
    std::memcpy(aucPlain + Talmor_Message_PlayerCommands::uOFFSET_POSITION, &fNaN, 4);
    pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_PLAYERCOMMANDS, sizeof(aucPlain), 0, aucPlain);
    pxMessage->SetTime(NOW + 1.0f);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(pxActor->HandleMessage(pxMessage));
    }
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(3.0f, 0.0f, 4.0f));
}

TEST_F(ServerActorMovementTest, DirectionSettersClampAndNormalise)
{
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->SetCommandedMovementDirection(Kelto_Vector_3(2.0f, -3.0f, 0.5f));
    EXPECT_EQ(pxActor->GetMovementDirection(), Kelto_Vector_3(1.0f, -1.0f, 0.5f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f)) << "a commanded movement is not the aim";

    // The AI's facing is its aim, clamped; its movement direction is a unit vector.
    pxActor->SetFacingDirection(Kelto_Vector_3(2.0f, -3.0f, 0.5f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(1.0f, -1.0f, 0.5f));
    pxActor->SetMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(pxActor->GetMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxActor->SetMovementDirection(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxActor->GetMovementDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(1.0f, -1.0f, 0.5f)) << "moving does not turn the aim";

    pxActor->SetAimDirection(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxActor->SetAimDirection(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxActor->SetAimDirection(Kelto_Vector_3(0.6f, 0.0f, 0.8f));
    EXPECT_EQ(pxActor->GetAimDirection(), Kelto_Vector_3(0.6f, 0.0f, 0.8f));
}

// The record carries each component of both directions in [-1, 1]: a direction a hair longer
// than a unit (within what counts as one) is no component past 1 once stored.
TEST_F(ServerActorMovementTest, StoredDirectionsKeepEveryComponentWithinOne)
{
    const Kelto_Vector_3 axDirections[] = {
        {1.000004f, 0.0f, 0.0f}, {0.0f, -1.000004f, 0.0f}, {0.0f, 0.0f, 1.000004f}, {3.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, -7.0f},     {0.6f, 0.0f, 0.8000061f},
    };
    Talmor_ServerEntity_Actor* pxActor = Make();
    for (const Kelto_Vector_3& x : axDirections)
    {
        pxActor->SetMovementDirection(x);
        pxActor->SetAimDirection(x);
        for (const Kelto_Vector_3& xStored : {pxActor->GetMovementDirection(), pxActor->GetAimDirection()})
        {
            for (f32 f : {xStored.x, xStored.y, xStored.z})
            {
                EXPECT_LE(f, 1.0f) << x.x << " " << x.y << " " << x.z;
                EXPECT_GE(f, -1.0f) << x.x << " " << x.y << " " << x.z;
            }
            EXPECT_NEAR(xStored.Magnitude(), 1.0f, 1e-5f);
        }
    }
}

TEST_F(ServerActorMovementTest, WithoutAMoveTheBodyTurnsTowardsItsMovementDirectionAtMostATurnASecond)
{
    const f32 fTwoPi = 6.28318530718f;
    struct Case
    {
        f32 fHeading;
        f32 fFrameTime;
        f32 fRate;
    };
    // A frame shorter than a millisecond counts as one.
    const Case axCases[] = {
        {1.0f, 0.0001f, fTwoPi}, {-1.0f, 0.0001f, -fTwoPi}, {0.005f, 0.0001f, 5.0f}, {0.5f, 0.25f, 2.0f}};
    Talmor_ServerEntity_Actor* pxActor = Make();
    pxActor->SetMoveSpeed(1);
    m_xWorld.m_xRootMotion = Kelto_Vector_3(0.0f, 0.0f, 0.02f);
    m_xWorld.m_uGround = 2;
    for (const Case& x : axCases)
    {
        m_xWorld.m_axTurns.clear();
        pxActor->SetCommandedMovementDirection(Kelto_Vector_3(std::sin(x.fHeading), 0.0f, std::cos(x.fHeading)));
        pxActor->UpdatePosition(x.fFrameTime);
        ASSERT_EQ(m_xWorld.m_axTurns.size(), 1u);
        const TurnCall& xTurn = m_xWorld.m_axTurns[0];
        EXPECT_NEAR(xTurn.fRate, x.fRate, 1e-3f) << x.fHeading << " in " << x.fFrameTime;
        EXPECT_EQ(xTurn.xAxis, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(xTurn.xTranslation, Kelto_Vector_3(0.0f, 0.0f, 0.02f));
        EXPECT_FLOAT_EQ(xTurn.fFrameTime, x.fFrameTime);
        EXPECT_TRUE(xTurn.bKeepUpright);
        EXPECT_TRUE(xTurn.bFlag);
        EXPECT_EQ(pxActor->GetTurnRate(), 0.0f);
    }
    EXPECT_EQ(pxActor->GetGroundType(), 2u);

    // Without root motion nothing moves this frame.
    m_xWorld.m_bRootMotion = false;
    m_xWorld.m_asMoves.clear();
    pxActor->UpdatePosition(0.1f);
    EXPECT_TRUE(m_xWorld.m_asMoves.empty());
}

TEST_F(ServerActorMovementTest, TheTwinsMoveChoosesHowTheBodyMoves)
{
    struct Case
    {
        u32 uFlags;
        const char* szCall;
    };
    const u32 uGivesOrientation = 1u << 9;
    const Case axCases[] = {
        {0u << 13, "turn"},
        {(0u << 13) | uGivesOrientation, "orientation"},
        {1u << 13, "turn"},
        {(1u << 13) | uGivesOrientation, "orientation"},
        {2u << 13, "calculate"},
        {(2u << 13) | uGivesOrientation, "calculate"},
        {3u << 13, nullptr},
    };
    Talmor_ServerEntity_Actor* pxActor = Make();
    m_xWorld.m_bMove = true;
    m_xWorld.m_xMove.m_xPositionDelta = Kelto_Vector_3(0.0f, 0.0f, 0.5f);
    m_xWorld.m_xMove.m_xPosition = Kelto_Vector_3(16.0f, 0.0f, -9.5f);
    m_xWorld.m_xMove.m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    for (const Case& x : axCases)
    {
        m_xWorld.m_asMoves.clear();
        m_xWorld.m_xMove.m_uFlags = x.uFlags;
        Kelto_TestAssertCapture xCapture;
        pxActor->UpdatePosition(0.1f);
        if (x.szCall)
        {
            ASSERT_EQ(m_xWorld.m_asMoves.size(), 1u) << std::hex << x.uFlags;
            EXPECT_EQ(m_xWorld.m_asMoves[0], x.szCall) << std::hex << x.uFlags;
            EXPECT_FALSE(xCapture.Has("Unexpected position update-method."));
            // A move that places the body places it where the move has it, not at the frame's step.
            if (std::string(x.szCall) == "calculate")
            {
                EXPECT_EQ(m_xWorld.m_xLastTranslation, Kelto_Vector_3(16.0f, 0.0f, -9.5f)) << std::hex << x.uFlags;
            }
        }
        else
        {
            EXPECT_TRUE(m_xWorld.m_asMoves.empty());
            EXPECT_TRUE(xCapture.Has("Unexpected position update-method."));
        }
    }
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));

    // Bit 1 of the move's flags lets the body leave upright.
    m_xWorld.m_axTurns.clear();
    m_xWorld.m_xMove.m_uFlags = (1u << 13) | 0x2u;
    pxActor->UpdatePosition(0.1f);
    ASSERT_EQ(m_xWorld.m_axTurns.size(), 1u);
    EXPECT_FALSE(m_xWorld.m_axTurns[0].bKeepUpright);
    EXPECT_EQ(m_xWorld.m_axTurns[0].xTranslation, Kelto_Vector_3(0.0f, 0.0f, 0.5f));
}
} // namespace
