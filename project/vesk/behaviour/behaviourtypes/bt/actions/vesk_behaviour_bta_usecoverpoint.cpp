/*
 * Runs a small state machine: PerFrameUpdate advances the current state, and SwitchToState makes
 * each change apart from the reset in OnStop and a loaded save. Activate has to resolve the
 * parameters before entering the first state, because the waits are drawn from the resolved times.
 * One timer serves two purposes, counting down while the owner waits and counting up while it
 * walks. The cover point is held as a GUID and looked up again when needed, so its removal is
 * noticed at the next update.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_usecoverpoint.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_usecoverpoint.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_USE_COVERPOINT, Vesk_Behaviour_BTA_UseCoverpoint, Vesk_BehaviourParams_BTA_UseCoverpoint)

Vesk_Behaviour_BTA_UseCoverpoint::Vesk_Behaviour_BTA_UseCoverpoint(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain),
      m_uCoverpointGUID(uNO_COVERPOINT),
      m_fInCoverTime(0.0f),
      m_fPoppedUpTime(0.0f),
      m_eState(IN_COVER),
      m_fTimer(0.0f),
      m_uEmergePoint(0)
{
}

bool Vesk_Behaviour_BTA_UseCoverpoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_USE_COVERPOINT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_BTA_UseCoverpoint::GetStateName(u32 uState)
{
    switch (uState)
    {
    case IN_COVER: return "IN_COVER";
    case CHOOSE_EMERGE: return "CHOOSE_EMERGE";
    case MOVING_TO_EMERGE: return "MOVING_TO_EMERGE";
    case IN_EMERGE: return "IN_EMERGE";
    case POPPED_UP: return "POPPED_UP";
    case MOVING_TO_COVER: return "MOVING_TO_COVER";
    default: return "UNKNOWN";
    }
}

// Stores the cover point's GUID and the two times from the parameters. The type check must precede
// the static_cast, which verifies nothing itself. Values are stored as they resolve, so a time
// that fails to resolve returns false with the new GUID already in place.
bool Vesk_Behaviour_BTA_UseCoverpoint::ResolveParams()
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_USE_COVERPOINT))
        return false;
    const Vesk_BehaviourParams_BTA_UseCoverpoint& xParams = *static_cast<const Vesk_BehaviourParams_BTA_UseCoverpoint*>(pxBase);
    Kelto_Any_Object xCoverpoint;
    if (!Vesk_BTA_Movement::ResolveObject(xParams.m_xCoverpoint, this, xCoverpoint))
        return false;
    m_uCoverpointGUID = xCoverpoint.m_uGuid;
    return Vesk_BTA_Movement::ResolveFloat(xParams.m_xInCoverTime, this, m_fInCoverTime) &&
           Vesk_BTA_Movement::ResolveFloat(xParams.m_xPoppedUpTime, this, m_fPoppedUpTime);
}

bool Vesk_Behaviour_BTA_UseCoverpoint::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate() || !ResolveParams())
        return false;
    SwitchToState(IN_COVER);
    return true;
}

void Vesk_Behaviour_BTA_UseCoverpoint::SendStopRequest()
{
    if (GetBrain())
        GetBrain()->SetMovementVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Vesk_Brain_FacingRequest(0, uSTEP_PRIORITY));
}

void Vesk_Behaviour_BTA_UseCoverpoint::SwitchToState(u32 uState)
{
    // The old state is tested before it is overwritten, since a walk leaves a velocity request
    // behind that has to be cancelled.
    if (m_eState == MOVING_TO_EMERGE || m_eState == MOVING_TO_COVER)
        SendStopRequest();
    m_eState = uState;
    switch (uState)
    {
    case IN_COVER:
        // The wait varies by a quarter either way: a resolved time of 4 seconds gives between 3
        // and 5.
        m_fTimer = Kelto_Random::GetFloatInRange(0.75f * m_fInCoverTime, 1.25f * m_fInCoverTime);
        break;
    // A passing state: it picks the next state and enters it through a nested call, so m_eState
    // stays here only when the node finishes for want of a choice.
    case CHOOSE_EMERGE:
    {
        Kelto_ServerNode_Coverpoint* pxCover = Kelto_ServerNode_Coverpoint::FindCoverpoint(m_uCoverpointGUID);
        const u32 uNumEmerge = pxCover ? pxCover->GetNumEmergePoints() : 0;
        if (pxCover && uNumEmerge > 0)
        {
            // Popping up is one more choice beside the emerge points, all equally likely.
            const u32 uTop = pxCover->IsLowCover() ? uNumEmerge : uNumEmerge - 1;
            // With three emerge points, low cover draws from 0 to 3, where 3 means popping up, and
            // other cover draws from 0 to 2. The test for at least one point keeps uNumEmerge - 1
            // from wrapping round.
            const u32 uPick = static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(uTop)));
            if (uPick == uNumEmerge)
                SwitchToState(POPPED_UP);
            else
            {
                m_uEmergePoint = uPick;
                SwitchToState(MOVING_TO_EMERGE);
            }
        }
        else if (pxCover && pxCover->IsLowCover())
            SwitchToState(POPPED_UP);
        else
            SetFinished(true);
        break;
    }
    case MOVING_TO_EMERGE:
    case MOVING_TO_COVER:
        // A walk counts up from zero toward fSTEP_TIME_LIMIT.
        m_fTimer = 0.0f;
        break;
    case IN_EMERGE:
    case POPPED_UP:
        m_fTimer = Kelto_Random::GetFloatInRange(0.75f * m_fPoppedUpTime, 1.25f * m_fPoppedUpTime);
        break;
    default:
        SetFinished(true);
        break;
    }
}

// The comparison is strict, so even a wait of zero lasts until the first update that brings some
// time with it.
void Vesk_Behaviour_BTA_UseCoverpoint::CountDown(f32 fSeconds, u32 uNextState)
{
    m_fTimer -= fSeconds;
    if (m_fTimer < 0.0f)
        SwitchToState(uNextState);
}

void Vesk_Behaviour_BTA_UseCoverpoint::Step(const Kelto_Vector_3& xTarget, f32 fSeconds, u32 uArrivalState)
{
    m_fTimer += fSeconds;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    if (GetBrain())
        GetBrain()->GetPosition(xOwner, 0);
    Kelto_Vector_3 xDirection = xTarget - xOwner;
    // The limit is squared, so 0.01 means within 0.1 units. Leaving here also keeps a vector of
    // almost no length from reaching Normalise.
    if (m_fTimer > fSTEP_TIME_LIMIT || xDirection.MagnitudeSquared() < fARRIVED_DISTANCE_SQ)
    {
        // m_eState still holds the walking state at this point, so the switch also cancels the
        // velocity request.
        SwitchToState(uArrivalState);
        return;
    }
    xDirection.Normalise();
    if (GetBrain())
        GetBrain()->SetMovementVelocity(xDirection * fSTEP_SPEED, Vesk_Brain_FacingRequest(0, uSTEP_PRIORITY));
}

void Vesk_Behaviour_BTA_UseCoverpoint::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    Kelto_ServerNode_Coverpoint* pxCover = Kelto_ServerNode_Coverpoint::FindCoverpoint(m_uCoverpointGUID);
    // Finishing here makes the next test return, so the switch below can use pxCover without
    // checking it.
    if (!pxCover)
        SetFinished(true);
    if (IsFinished())
        return;
    switch (m_eState)
    {
    case IN_COVER:
        CountDown(fSeconds, CHOOSE_EMERGE);
        break;
    case IN_EMERGE:
        CountDown(fSeconds, MOVING_TO_COVER);
        break;
    case POPPED_UP:
        // Popping up happens in place, so there is no walk back as there is from an emerge point.
        CountDown(fSeconds, IN_COVER);
        break;
    case MOVING_TO_EMERGE:
        Step(pxCover->GetEmergePointPosition(m_uEmergePoint), fSeconds, IN_EMERGE);
        break;
    case MOVING_TO_COVER:
        Step(pxCover->GetPosition(), fSeconds, IN_COVER);
        break;
    default:
        // CHOOSE_EMERGE only ever comes from a save.
        SetFinished(true);
        break;
    }
}

bool Vesk_Behaviour_BTA_UseCoverpoint::OnStop()
{
    SendStopRequest();
    // Set directly because SwitchToState would draw a new wait and, during a walk, send the stop
    // request a second time.
    m_eState = IN_COVER;
    return Vesk_Behaviour_BTA_Base::OnStop();
}

bool Vesk_Behaviour_BTA_UseCoverpoint::GetDebugText(Kelto_String& rsText)
{
    char acLine[256];
    std::snprintf(acLine, sizeof(acLine), "A: %s: %u, %s, %.1f", GetName(), m_uCoverpointGUID, GetStateName(m_eState),
                  m_fTimer);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_UseCoverpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This block's version follows the action base's block.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The base's data is read before the version is judged. With uCHUNK_VERSION at 0, only version
    // 0 gets past this test.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTA_UseCoverpoint::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    xStream >> m_uCoverpointGUID;
    xStream >> m_fInCoverTime;
    xStream >> m_fPoppedUpTime;
    xStream >> m_eState;
    xStream >> m_fTimer;
    // Lets a walk restored from a save go on to the same emerge point.
    xStream >> m_uEmergePoint;
    return true;
}

// The version goes first, then the base's data, then the fields in exactly the order
// ReadFromChunkStream takes them.
void Vesk_Behaviour_BTA_UseCoverpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_uCoverpointGUID;
    xStream << m_fInCoverTime;
    xStream << m_fPoppedUpTime;
    xStream << m_eState;
    xStream << m_fTimer;
    xStream << m_uEmergePoint;
}
