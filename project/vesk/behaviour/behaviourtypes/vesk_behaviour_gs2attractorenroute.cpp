/*
 * Runs one walk as a movement child and turns its outcome into the next state. HandleParams has to
 * come before Activate, because entering MOVING_TO_ATTRACTOR uses the offset radius to pick a
 * target and start the walk. PerFrameUpdate then asks for the walk's result and finishes, starts
 * over or teleports. The attractor is the one whose GUID the actor above holds as its current one,
 * so this behaviour depends on having such an ancestor. Apart from loading, state changes go
 * through SetState, which pairs the leaving and entering work.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2attractorenroute.h"

#include <cstdio>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_walk.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Runs during static initialisation and gives the registry the object's size with a function that
// builds it in memory supplied by the caller. The constructor mentions the flag so that it counts
// as used.
const bool s_bGS2EnRouteRegistered = Vesk_BT_NodeTypes::Register(
    VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE, static_cast<u32>(sizeof(Vesk_Behaviour_GS2AttractorEnRoute)),
    [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
        return Vesk_Behaviour::BuildHere<Vesk_Behaviour_GS2AttractorEnRoute>(pMemory, VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE, pxBrain);
    },
    nullptr);

// Indexed by STATE, so the order has to follow the enum.
const char* const s_aszEnRouteStateNames[] = {"UNSET", "MOVING_TO_ATTRACTOR", "FINAL_LERPING", "FINISHED"};
// Saved blocks up to this version hold nothing a running server can use.
const u32 uLAST_TOOLS_VERSION = 2;
} // namespace

Vesk_Behaviour_GS2AttractorEnRoute::Vesk_Behaviour_GS2AttractorEnRoute(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_GS2Child(uType, pxBrain), m_eState(UNSET), m_fOffsetRadius(0.0f),
      m_xTargetPosition(0.0f, 0.0f, 0.0f), m_iRetriesLeft(1)
{
    (void)s_bGS2EnRouteRegistered;
}

bool Vesk_Behaviour_GS2AttractorEnRoute::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE || Vesk_Behaviour_GS2Child::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_GS2AttractorEnRoute::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_GS2Child::HandleParams(pxParams);
    // The type check has to precede the static_cast below, which verifies nothing itself. With
    // null or foreign params the members keep their earlier values, such as a radius of 0 and one
    // retry from the constructor.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_ATTRACTOR_ENROUTE))
    {
        KELTO_ASSERT(false, "Vesk_Behaviour_GS2AttractorEnRoute::HandleParams - unexpected params type");
        return;
    }
    const Vesk_BehaviourParams_GS2AttractorEnRoute* pxEnRouteParams =
        static_cast<const Vesk_BehaviourParams_GS2AttractorEnRoute*>(pxParams);
    m_fOffsetRadius = pxEnRouteParams->m_fOffsetRadius;
    m_iRetriesLeft = pxEnRouteParams->m_iRetries;
    SetNotifyBrainOnFinish(pxEnRouteParams->GetNotifyBrainOnFinish());
}

Kelto_ServerNode_GS2Attractor* Vesk_Behaviour_GS2AttractorEnRoute::FindAttractor() const
{
    // Looked up anew on each call, so no attractor pointer is held between frames; callers have to
    // handle null.
    const Vesk_Behaviour_GS2Actor* pxActor = FindGS2Actor();
    return pxActor ? Kelto_ServerNode_GS2Attractor::FindByGUID(pxActor->GetCurrentGuid()) : nullptr;
}

bool Vesk_Behaviour_GS2AttractorEnRoute::Activate()
{
    if (!Vesk_Behaviour_GS2Child::Activate())
        return false;
    if (!FindGS2Actor())
    {
        SetFailed(true);
        return false;
    }
    SetState(MOVING_TO_ATTRACTOR);
    return true;
}

bool Vesk_Behaviour_GS2AttractorEnRoute::OnStop()
{
    // Going through SetState destroys a walk still in progress before the base class stops.
    SetState(FINISHED);
    return Vesk_Behaviour_GS2Child::OnStop();
}

const char* Vesk_Behaviour_GS2AttractorEnRoute::GetStateName() const
{
    // The range check matters because loading casts a saved number straight to STATE, and an index
    // outside the table would read past it.
    return m_eState >= UNSET && m_eState <= FINISHED ? s_aszEnRouteStateNames[m_eState] : "";
}

void Vesk_Behaviour_GS2AttractorEnRoute::SetState(STATE eState)
{
    // Leaving work comes first, and asking for the current state again is not skipped. A retry
    // relies on that: MOVING_TO_ATTRACTOR to itself destroys the old movement child, then chooses
    // a target and starts a new walk.
    if (m_eState == MOVING_TO_ATTRACTOR)
        DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
    else if (m_eState == FINISHED)
        SetFinished(false);
    m_eState = eState;
    if (eState == MOVING_TO_ATTRACTOR)
    {
        // Without the attractor no walk starts: the next update goes to the teleport, which fails.
        if (const Kelto_ServerNode_GS2Attractor* pxAttractor = FindAttractor())
        {
            Kelto_Matrix_3x3 xOrientation;
            // The target is kept in a member because Teleport may need it frames later, and it is
            // saved with the state.
            Vesk_GS2_Walk::ChooseTarget(*pxAttractor, m_fOffsetRadius, m_xTargetPosition, xOrientation);
            Vesk_GS2_Walk::StartWalk(*this, m_xTargetPosition, xOrientation);
        }
    }
    else if (eState == FINISHED)
    {
        SetFinished(true);
    }
}

void Vesk_Behaviour_GS2AttractorEnRoute::Teleport()
{
    if (const Kelto_ServerNode_GS2Attractor* pxAttractor = FindAttractor())
        GetBrain()->Teleport(m_xTargetPosition, pxAttractor->GetOrientation(), true);
    else
        SetFailed(true);
    // Reached on failure too, so a missing attractor leaves the behaviour both failed and
    // finished, with the movement child gone.
    SetState(FINISHED);
}

void Vesk_Behaviour_GS2AttractorEnRoute::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_GS2Child::PerFrameUpdate(fSeconds);
    if (HasFailed() || IsFinished() || m_eState != MOVING_TO_ATTRACTOR)
        return;
    switch (Vesk_GS2_Walk::TakeWalkResult(*this, m_iRetriesLeft))
    {
    case Vesk_GS2_Walk::WALK_GOING: return;
    case Vesk_GS2_Walk::WALK_RETRY: SetState(MOVING_TO_ATTRACTOR); return;
    case Vesk_GS2_Walk::WALK_TELEPORT: Teleport(); return;
    case Vesk_GS2_Walk::WALK_ARRIVED: break;
    }
    SetState(FINISHED);
}

// ---------------------------------------------------------------------------
// Saved state and debug display

bool Vesk_Behaviour_GS2AttractorEnRoute::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_GS2AttractorEnRoute::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!Vesk_Behaviour_GS2Child::ReadFromChunkStream(xStream))
        return false;
    // Counts as a successful read, although just the base part was taken from the stream and this
    // class's members stay as they were.
    if (uVersion <= uLAST_TOOLS_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Vesk_Behaviour_GS2AttractorEnRoute::ReadFromChunkStream - chunk version %u is now only handled in "
                      "tools",
                      uVersion);
        return true;
    }
    s32 iState = 0;
    xStream >> iState;
    m_eState = static_cast<STATE>(iState);
    // Version 3 has one extra number between the state and the radius. It must be read and thrown
    // away, or the radius and target would be filled from the wrong fields.
    if (uVersion == 3)
    {
        u32 uDropped = 0;
        xStream >> uDropped;
    }
    xStream >> m_fOffsetRadius >> m_xTargetPosition.x >> m_xTargetPosition.y >> m_xTargetPosition.z;
    // Versions 3 and 4 end at the target position, so for them the retry count keeps its present
    // value, 1 in a newly built object.
    if (uVersion >= 5)
        xStream >> m_iRetriesLeft;
    return true;
}

void Vesk_Behaviour_GS2AttractorEnRoute::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order here is the one ReadFromChunkStream expects from version 5. A changed layout needs
    // a higher uCHUNK_VERSION and a matching branch in the reader.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_GS2Child::WriteToChunkStream(xStream);
    xStream << static_cast<s32>(m_eState) << m_fOffsetRadius << m_xTargetPosition.x << m_xTargetPosition.y
            << m_xTargetPosition.z << m_iRetriesLeft;
}

void Vesk_Behaviour_GS2AttractorEnRoute::GetDebugText(char* szOut, u32 uSize) const
{
    if (szOut && uSize)
        std::snprintf(szOut, uSize, "GS2 Attractor En Route: %s", GetStateName());
}

void Vesk_Behaviour_GS2AttractorEnRoute::DebugRender(Kelto_Vector_2& rxPosition)
{
    Vesk_Behaviour_GS2Child::DebugRender(rxPosition);
    char szLine[128];
    GetDebugText(szLine, sizeof(szLine));
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), 0x1000, "%s", szLine);
    // Moves the shared position on, so that whatever is drawn next lands below this line.
    rxPosition.y += 0.5f;
}
