// The server actor's player commands, position update and direction setters.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"

namespace
{
const f32 fTWO_PI = 6.28318530718f;
// How far the reports of a body held by a pause may still differ: their packing alone.
const f32 fPAUSED_MOVE_ROOM = 0.05f;

bool IsFinite(const Kelto_Vector_3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// What a client's report may hold: finite numbers, a rotation, and enumerations in range.
bool IsSound(const Talmor_Message_PlayerCommands& x, f32 fTime)
{
    const Kelto_Quat& q = x.m_xOrientation;
    if (!std::isfinite(fTime) || !IsFinite(x.m_xAimDirection) || !IsFinite(x.m_xVelocity) || !IsFinite(x.m_xPosition) ||
        !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    if (!(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-6f))
        return false;
    return x.m_uMoveSpeed <= Talmor_ServerEntity_Actor::uMAX_MOVE_SPEED &&
           x.m_uCoverState < Talmor_ServerEntity_Actor::uNUM_MOVEMENT_STATES &&
           x.m_uTransitionStance <= Talmor_ServerEntity_Actor::uMAX_TRANSITION_STANCE;
}

u32 WithBit(u32 uWord, u32 uBit, bool bSet) { return bSet ? (uWord | uBit) : (uWord & ~uBit); }

// Whether the world leaves a straight way for the body from one place to another: a line at its
// waist that meets none of the level's geometry a body meets.
bool IsWayClear(Talmor_ServerActor_World& rxWorld, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo)
{
    const Kelto_Vector_3 xWaist(0.0f, -Talmor_ServerEntity_Actor::fMAKE_UP_LINE_HEIGHT, 0.0f);
    const Kelto_Vector_3 xStep = xTo - xFrom;
    const f32 fLength = xStep.Magnitude();
    return !(fLength > 0.0f) || rxWorld.QueryBodyWay(xFrom + xWaist, xStep, fLength) < 0.0f;
}
} // namespace

namespace
{
// A zero vector leaves the stored one; any other is stored as a unit vector. A vector a hair
// longer than a unit, or one whose scaling rounds up, can have a component just past 1, which
// the actor's record cannot carry: each component is kept within [-1, 1].
void StoreUnitDirection(Kelto_Vector_3& rxStored, const Kelto_Vector_3& xDirection)
{
    const f32 fLengthSquared = xDirection.MagnitudeSquared();
    if (fLengthSquared == 0.0f)
        return;
    Kelto_Vector_3 xUnit = xDirection;
    if (std::fabs(fLengthSquared - 1.0f) > 0.00001f)
        xUnit = xDirection * (1.0f / std::sqrt(fLengthSquared));
    auto Within1 = [](f32 f) { return f > 1.0f ? 1.0f : (f < -1.0f ? -1.0f : f); };
    rxStored = Kelto_Vector_3(Within1(xUnit.x), Within1(xUnit.y), Within1(xUnit.z));
}
} // namespace

void Talmor_ServerEntity_Actor::SetAimDirection(const Kelto_Vector_3& xDirection)
{
    StoreUnitDirection(m_xAimDirection, xDirection);
}

void Talmor_ServerEntity_Actor::SetMovementDirection(const Kelto_Vector_3& xDirection)
{
    StoreUnitDirection(m_xMovementDirection, xDirection);
}

f32 Talmor_ServerEntity_Actor::GetSteadyMoveRoom() const
{
    if (IsDownForMatch())
        return fDOWN_MOVE_SLACK;
    const f32 fDive = Talmor_Actor_MoveTestsHandler::AreParametersLoaded()
                          ? Talmor_Actor_MoveTestsHandler::GetParameters().fProneDiveDistance
                          : fDIVE_LENGTH_UNLOADED;
    return fFASTEST_ON_FOOT * fMOVE_CATCH_UP_SECONDS + fDive + fMOVE_SLACK;
}

f32 Talmor_ServerEntity_Actor::GetMoveAllowance()
{
    const bool bDown = IsDownForMatch();
    const f32 fRate = bDown ? fDOWN_DRIFT_SPEED : fFASTEST_ON_FOOT;
    const f32 fOne = GetSteadyMoveRoom();
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    // The reports find the body down for the first time: it went down after the last of them.
    if (!bDown)
        m_fDownSince = -1.0f;
    else if (m_fDownSince < 0.0f)
    {
        m_fDownSince = m_fMoveAllowanceTime >= 0.0f && m_fMoveAllowanceTime <= fNow ? m_fMoveAllowanceTime : fNow;
        m_fDownTravel = 0.0f;
    }
    if (m_fMoveAllowanceTime < 0.0f)
    {
        m_fMoveAllowance = fOne;
        m_fMoveAllowanceMost = fOne;
    }
    else if (fNow > m_fMoveAllowanceTime)
    {
        const f32 fElapsed = fNow - m_fMoveAllowanceTime;
        // The time with no report is time the reports that now come together may make up, on top of
        // the room kept while reports keep coming, as far as a connection lives without hearing from
        // its peer; what it leaves runs out at the rate it came.
        const f32 fHold = static_cast<f32>(Kelto_NetTransport_System::GetTimeout()) * fMILLISECONDS_TO_SECONDS;
        m_fMoveAllowanceMost =
            bDown ? fOne : std::max(fOne + fRate * std::min(fElapsed, fHold), m_fMoveAllowanceMost - fRate * fElapsed);
        m_fMoveAllowance += fRate * fElapsed;
    }
    // A clock set back (a new synchronisation) counts on from where it now stands.
    m_fMoveAllowanceTime = fNow;
    m_fMoveAllowanceMost = bDown ? fOne : std::max(m_fMoveAllowanceMost, fOne);
    if (m_fMoveAllowance > m_fMoveAllowanceMost)
        m_fMoveAllowance = m_fMoveAllowanceMost;
    if (!bDown)
        return m_fMoveAllowance;
    // Until its client can have heard of the down (a round trip and a little), its reports were made
    // on its feet: they may carry the body as far as it went on foot since then.
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const f32 fPing =
        rxWorld.IsLocalPlayerGuid(m_uPlayerInfoGuid) ? 0.0f : rxWorld.GetPlayerLatency(m_uPlayerInfoGuid) * fMILLISECONDS_TO_SECONDS;
    const f32 fInFlight = std::min(std::max(fPing, 0.0f) + fDOWN_IN_FLIGHT_SECONDS, fDOWN_IN_FLIGHT_MOST_SECONDS);
    const f32 fSinceDown = fNow - m_fDownSince;
    if (!(fSinceDown >= 0.0f && fSinceDown <= fInFlight))
        return m_fMoveAllowance;
    return std::max(m_fMoveAllowance, fDOWN_MOVE_SLACK + fFASTEST_ON_FOOT * fSinceDown - m_fDownTravel);
}

void Talmor_ServerEntity_Actor::RecordPlace() { m_xPlaceHistory.Record(Kelto_Timers::GetSyncedTime(), GetPosition()); }

f32 Talmor_ServerEntity_Actor::GetRecentReportStep(f32 fWithinSeconds) const
{
    const f32 fAge = Kelto_Timers::GetSyncedTime() - m_fLastReportStepTime;
    return m_fLastReportStepTime >= 0.0f && fAge >= 0.0f && fAge <= fWithinSeconds ? m_fLastReportStep : 0.0f;
}

f32 Talmor_ServerEntity_Actor::GetCommandLead(f32 fPing, f32 fTime)
{
    // Every machine draws the actor from these times, with a speed it takes from two records' step
    // over their times' difference. A ping that moves at once (a new sample, a route back after an
    // outage) would set two reports a tenth of a second apart a millisecond apart, or reverse them,
    // and the actor would be drawn hundreds of metres off at hundreds of metres a second. The lead
    // follows the ping by at most half the time between the reports: their times then stay
    // between half and one and a half of their true distance apart.
    // A report stamped before the newest (overtaken on its way, or from a clock set back) keeps the lead.
    const f32 fWanted = fPing + fCOMMAND_DELAY;
    if (m_fCommandLeadTime < 0.0f)
    {
        m_fCommandLead = fWanted;
        m_fCommandLeadTime = fTime;
    }
    else if (fTime > m_fCommandLeadTime)
    {
        const f32 fMost = fCOMMAND_LEAD_FOLLOW * (fTime - m_fCommandLeadTime);
        m_fCommandLead += std::clamp(fWanted - m_fCommandLead, -fMost, fMost);
        m_fCommandLeadTime = fTime;
    }
    return m_fCommandLead;
}

bool Talmor_ServerEntity_Actor::ApplyPlayerCommands(const Talmor_Message_PlayerCommands& xCommands, f32 fTime)
{
    static Kelto_ReportLimiter s_xNotPlayer;
    static Kelto_ReportLimiter s_xUnsound;
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    if (!rxWorld.IsGamePlaying() || (m_uFlagsA & FLAGA_PLAYER_CONVERTED_TO_AI))
        return false;
    // Only a player steers its own body; an AI soldier's is the server's.
    if (!IsPlayer())
    {
        KELTO_LIMITED_NOTEF(s_xNotPlayer, "Player commands for actor %u, which no player controls; dropped.", GetGuid());
        return false;
    }
    if (!IsSound(xCommands, fTime))
    {
        KELTO_LIMITED_NOTEF(s_xUnsound, "Player commands for actor %u hold values no client sends; dropped.", GetGuid());
        return false;
    }
    // The client moves its own body, but within the level: every position the server tells the
    // machines packs into the level's ranges, and nothing the actor does takes it outside them.
    if (!Kelto_NetMsg_System::IsPositionCompressible(xCommands.m_xPosition))
    {
        static Kelto_ReportLimiter s_xOutside;
        const Kelto_Vector_3& x = xCommands.m_xPosition;
        KELTO_LIMITED_NOTEF(s_xOutside, "Player commands put actor %u at (%g, %g, %g), outside the level's bounds; dropped.",
                            GetGuid(), (double)x.x, (double)x.y, (double)x.z);
        return false;
    }
    // The body goes no farther than the actor could have carried it since the last report the
    // server took: the server's place stands, and the client is sent it again. A body riding a
    // parent is placed by the parent.
    if (GetParentGuid() == KELTO_GUID_UNREGISTERED)
    {
        const f32 fDistance = (xCommands.m_xPosition - GetPosition()).Magnitude();
        const f32 fAllowance = GetMoveAllowance();
        const bool bDown = IsDownForMatch();
        const Kelto_Vector_3 x = GetPosition();
        // The server's place stands, and the client is sent it again (at most twice a second).
        auto SendPlaceAgain = [&]() {
            const f32 fNow = Kelto_Timers::GetSyncedTime();
            if (m_fLastMoveCorrectionTime < 0.0f || fNow < m_fLastMoveCorrectionTime ||
                fNow - m_fLastMoveCorrectionTime >= fMOVE_CORRECTION_INTERVAL)
            {
                m_fLastMoveCorrectionTime = fNow;
                Teleport(GetPosition(), GetOrientation(), true);
            }
        };
        // A paused partner cannot answer: the body stays where the pause found it. The reports an
        // honest client sends while paused stand still, and one made as the pause began may not.
        if (fDistance > fPAUSED_MOVE_ROOM && Talmor_Server::IsMatchPaused())
        {
            static Kelto_ReportLimiter s_xPaused;
            KELTO_LIMITED_DEBUGPRINTF(s_xPaused,
                                      "Player commands move actor %u %g m from (%g, %g, %g) while a pause holds the "
                                      "match; dropped, its place sent again.\n",
                                      GetGuid(), (double)fDistance, (double)x.x, (double)x.y, (double)x.z);
            SendPlaceAgain();
            return false;
        }
        if (!(fDistance <= fAllowance) && bDown)
        {
            // A report its client made before it knew of the down, or the settling of a body its
            // client draws elsewhere: a note, for an honest client sends such reports.
            static Kelto_ReportLimiter s_xDownTooFar;
            KELTO_LIMITED_DEBUGPRINTF(s_xDownTooFar,
                                      "Player commands move actor %u (lying down) %g m from (%g, %g, %g), farther than its "
                                      "%g m since its last report; dropped, its place sent again.\n",
                                      GetGuid(), (double)fDistance, (double)x.x, (double)x.y, (double)x.z,
                                      (double)fAllowance);
            SendPlaceAgain();
            return false;
        }
        if (!(fDistance <= fAllowance))
        {
            static Kelto_ReportLimiter s_xTooFar;
            KELTO_LIMITED_NOTEF(s_xTooFar,
                                "Player commands move actor %u %g m from (%g, %g, %g), farther than its %g m "
                                "since its last report; dropped, its place sent again.",
                                GetGuid(), (double)fDistance, (double)x.x, (double)x.y, (double)x.z, (double)fAllowance);
            SendPlaceAgain();
            return false;
        }
        // The allowance says how far, not by which way: many short steps add up to what one long one
        // would, a standing body's room alone reaches past a wall, and a step shorter than a body's
        // width crosses a thin wall from one side to the other. So every step went
        // by a way the world must leave it, however short, whatever the time before it: the line is
        // one ray a report, of the step's own length.
        if (fDistance > 0.0f && !IsWayClear(rxWorld, x, xCommands.m_xPosition))
        {
            static Kelto_ReportLimiter s_xThroughWorld;
            KELTO_LIMITED_DEBUGPRINTF(s_xThroughWorld,
                                      "Player commands move actor %u %g m from (%g, %g, %g) through the level's geometry; "
                                      "dropped, its place sent again.\n",
                                      GetGuid(), (double)fDistance, (double)x.x, (double)x.y, (double)x.z);
            SendPlaceAgain();
            return false;
        }
        m_fMoveAllowance = std::max(m_fMoveAllowance - fDistance, 0.0f);
        if (bDown)
            m_fDownTravel += fDistance;
        m_fLastReportStep = fDistance;
        m_fLastReportStepTime = Kelto_Timers::GetSyncedTime();
    }

    SetCommandedMovementDirection(xCommands.m_xAimDirection);
    Kelto_Quat xRotation = xCommands.m_xOrientation;
    const f32 fLength = std::sqrt(xRotation.x * xRotation.x + xRotation.y * xRotation.y + xRotation.z * xRotation.z +
                                  xRotation.w * xRotation.w);
    xRotation = Kelto_Quat(xRotation.x / fLength, xRotation.y / fLength, xRotation.z / fLength, xRotation.w / fLength);
    Kelto_Matrix_3x3 xOrientation;
    xRotation.ToMatrix(xOrientation);
    SetLinearVelocity(xCommands.m_xVelocity);
    SetPosition(xCommands.m_xPosition);
    SetOrientation(xOrientation);
    RecordPlace();

    m_iMoveSpeed = static_cast<s32>(xCommands.m_uMoveSpeed);
    // A report made before the server last forced the stance still shows the old one. The
    // server's copy alone decides a down and a death (its damage, a bleed-out, a revive): the
    // client's report picks only among the stances of an actor on its feet.
    const bool bAfterForcedState = fTime > m_fLastForcedStateTime;
    if (bAfterForcedState && !IsDownForMatch())
    {
        s32 iStance = STANCE_STANDING;
        if (xCommands.m_bCrouching)
            iStance = STANCE_CROUCHING;
        else if (xCommands.m_bProne)
            iStance = STANCE_PRONE;
        else if (xCommands.m_bIncapacitated)
            iStance = m_iStance;
        ChangeStance(iStance, nullptr, false);
    }

    m_iMovementState = static_cast<s32>(xCommands.m_uCoverState);
    m_uFlagsB |= FLAGB_COMMANDS_RECEIVED;
    m_fCommandTime = fTime;
    if (!rxWorld.IsLocalPlayerGuid(m_uPlayerInfoGuid))
        m_fCommandTime += GetCommandLead(rxWorld.GetPlayerLatency(m_uPlayerInfoGuid) * fMILLISECONDS_TO_SECONDS, fTime);

    if (bAfterForcedState)
        m_uFlagsB = WithBit(m_uFlagsB, FLAGB_AIMING, xCommands.m_bScoped);
    m_uFlagsB = WithBit(m_uFlagsB, FLAGB_COMMAND_STATE_7, xCommands.m_bFalling);
    m_uFlagsB = WithBit(m_uFlagsB, FLAGB_COMMAND_STATE_3, xCommands.m_bUsingBinoculars);
    m_uFlagsB = WithBit(m_uFlagsB, FLAGB_NOT_ON_TURRET, xCommands.m_bStateFlag);
    m_uFlagsB = WithBit(m_uFlagsB, FLAGB_COMMAND_STATE_12, xCommands.m_bInputFlag);
    m_uFlagsB = (m_uFlagsB & ~static_cast<u32>(FLAGB_TRANSITION_MASK)) |
                ((xCommands.m_uTransitionStance & 7u) << FLAGB_TRANSITION_SHIFT);
    return true;
}

bool Talmor_ServerEntity_Actor::GetRootMotionTranslation(u32 uTwinGuid, Kelto_Vector_3& rxTranslation)
{
    return Talmor_ServerActor_World::Get().GetTwinRootMotion(uTwinGuid, rxTranslation);
}

bool Talmor_ServerEntity_Actor::GetRootMotionRotation(u32 uTwinGuid, f32& rfRate, Kelto_Vector_3& rxAxis)
{
    return Talmor_ServerActor_World::Get().GetTwinRootRotation(uTwinGuid, rfRate, rxAxis);
}

void Talmor_ServerEntity_Actor::UpdatePosition(f32 fFrameTime)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 uGuid = GetGuid();
    if (GetParentGuid() != KELTO_GUID_UNREGISTERED)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        if (rxWorld.GetTwinAttachmentTransform(uGuid, xPosition, xOrientation))
        {
            SetPosition(xPosition);
            SetOrientation(xOrientation);
        }
        return;
    }
    if (!rxWorld.HasPhysicsHandler(*this))
        return;
    m_uFlagsA = (m_uFlagsA & ~static_cast<u32>(FLAGA_GROUND_MASK)) | (rxWorld.GetGroundContact(*this) & FLAGA_GROUND_MASK);

    // The turn for the frame from the twin's animation; none when it has none.
    auto TakeRootTurn = [&]() {
        if (!GetRootMotionRotation(uGuid, m_fTurnRate, m_xTurnAxis))
        {
            m_fTurnRate = 0.0f;
            m_xTurnAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        }
    };

    Kelto_Vector_3 xTranslation(0.0f, 0.0f, 0.0f);
    bool bKeepUpright = true;
    Talmor_ServerActor_Move xMove;
    if (rxWorld.TwinExists(uGuid) && rxWorld.GetTwinMove(uGuid, xMove))
    {
        bKeepUpright = xMove.KeepsUpright();
        switch (xMove.GetPositionMethod())
        {
        case 0:
            if (!GetRootMotionTranslation(uGuid, xTranslation))
                return;
            if (xMove.GivesOrientation())
            {
                rxWorld.MoveWithOrientation(*this, xMove.m_xOrientation, xTranslation * xMove.m_xOrientation);
                m_fTurnRate = 0.0f;
                return;
            }
            TakeRootTurn();
            break;
        case 1:
            xTranslation = xMove.m_xPositionDelta;
            if (xMove.GivesOrientation())
            {
                rxWorld.MoveWithOrientation(*this, xMove.m_xOrientation, xTranslation);
                return;
            }
            xTranslation = GetOrientation() * xTranslation;
            TakeRootTurn();
            break;
        case 2:
        {
            // The move places the body: the handler takes where the move has it, not the
            // frame's step, which would put the body near the world's origin.
            const Kelto_Vector_3 xPosition = xMove.m_xPosition;
            Kelto_Matrix_3x3 xOrientation = xMove.m_xOrientation;
            if (!xMove.GivesOrientation())
            {
                xOrientation = GetOrientation();
                if (GetRootMotionRotation(uGuid, m_fTurnRate, m_xTurnAxis))
                {
                    Kelto_Quat xTurn;
                    xTurn.FromAxisAngle(m_fTurnRate * fFrameTime, m_xTurnAxis);
                    Kelto_Matrix_3x3 xTurnMatrix;
                    xTurn.ToMatrix(xTurnMatrix);
                    xOrientation = xTurnMatrix * xOrientation;
                }
                else
                {
                    m_fTurnRate = 0.0f;
                    m_xTurnAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
                }
            }
            rxWorld.CalculateMovement(*this, fFrameTime, xOrientation, xPosition, bKeepUpright);
            return;
        }
        default:
            KELTO_ASSERT(false, "Unexpected position update-method.");
            return;
        }
    }
    else
    {
        if (!GetRootMotionTranslation(uGuid, xTranslation))
            return;
        if (m_iMoveSpeed != 0)
        {
            // Turn towards the movement direction within the frame, at most a turn a second.
            const Kelto_Vector_3 xLocal = GetOrientation() * m_xMovementDirection;
            const f32 fHeading = std::atan2(xLocal.x, xLocal.z);
            const f32 fTime = fFrameTime > fMIN_TURN_FRAME_TIME ? fFrameTime : fMIN_TURN_FRAME_TIME;
            f32 fRate = fHeading / fTime;
            if (fRate > fTWO_PI)
                fRate = fTWO_PI;
            if (fRate < -fTWO_PI)
                fRate = -fTWO_PI;
            m_fTurnRate = fRate;
            m_xTurnAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        }
        else
        {
            TakeRootTurn();
        }
        bKeepUpright = true;
    }
    rxWorld.MoveWithTurn(*this, fFrameTime, m_xTurnAxis, m_fTurnRate, xTranslation, bKeepUpright, true);
    m_fTurnRate = 0.0f;
}
