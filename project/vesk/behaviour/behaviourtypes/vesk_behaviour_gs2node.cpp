/*
 * Holds an actor at a graph node, facing as the node does and playing an animation template, until
 * an exit condition or a message ends the stay. HandleParams supplies the template, condition and
 * timeout, so it has to run before Activate, which enters WAITING or goes straight to FINISHED.
 * Entering WAITING sets up the brain and calls PrepareExit; PerFrameUpdate then polls
 * IsExitConditionMet. For EXIT_NEXT_NODE_FREE both work on m_uNextLinkGuid, taken from the actor's
 * link path or forced links, or else picked among the free links.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2node.h"

#include <cstdio>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Registers the size and the in-place builder before main runs, so that trees can create this node
// type by its number.
const bool s_bGS2NodeRegistered = Vesk_BT_NodeTypes::Register(
    VESK_BEHAVIOUR_TYPE_GS2_NODE, static_cast<u32>(sizeof(Vesk_Behaviour_GS2Node)),
    [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
        return Vesk_Behaviour::BuildHere<Vesk_Behaviour_GS2Node>(pMemory, VESK_BEHAVIOUR_TYPE_GS2_NODE, pxBrain);
    },
    nullptr);

// The same value as Vesk_Behaviour_GS2Actor::uNO_GUID and the default answer of
// GS2Child::GetNextLink.
const u32 uNO_LINK = 999;
const u32 uTEMPLATE_PAYLOAD = 4;
const char* const s_aszNodeStateNames[] = {"UNSET", "WAITING", "FINISHED"};

// Facing requests of a node: not immediate, above the idle behaviours.
const Vesk_Brain_FacingRequest s_xNodeFacingRequest(0, 2);

Kelto_Vector_3 NoAnchor()
{
    return Kelto_Vector_3(Vesk_Brain::fNO_ANCHOR, Vesk_Brain::fNO_ANCHOR, Vesk_Brain::fNO_ANCHOR);
}
} // namespace

Vesk_Behaviour_GS2Node::Vesk_Behaviour_GS2Node(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_GS2Child(uType, pxBrain), m_eState(UNSET), m_bFinishAtOnce(false), m_uAnimTemplateId(uNO_TEMPLATE),
      m_eExitCondition(EXIT_NONE), m_fTimeout(0.0f), m_uNextLinkGuid(uNO_LINK), m_fFrameTime(0.0f)
{
    (void)s_bGS2NodeRegistered;
}

bool Vesk_Behaviour_GS2Node::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BEHAVIOUR_TYPE_GS2_NODE || Vesk_Behaviour_GS2Child::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_GS2Node::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_GS2Child::HandleParams(pxParams);
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_NODE))
    {
        KELTO_ASSERT(false, "Vesk_Behaviour_GS2Node::HandleParams - unexpected params type");
        return;
    }
    const Vesk_BehaviourParams_GS2Node* pxNodeParams = static_cast<const Vesk_BehaviourParams_GS2Node*>(pxParams);
    m_bFinishAtOnce = pxNodeParams->m_bFinishAtOnce;
    m_uAnimTemplateId = pxNodeParams->m_uAnimTemplateId;
    m_eExitCondition = pxNodeParams->m_eExitCondition;
    // The timeout is drawn once here and counted down in place. With limits of 2 and 5 seconds,
    // the member starts somewhere in that range and later holds the time left.
    m_fTimeout = Kelto_Random::GetFloatInRange(pxNodeParams->m_fMinTimeout, pxNodeParams->m_fMaxTimeout);
    SetNotifyBrainOnFinish(pxNodeParams->GetNotifyBrainOnFinish());
}

// ---------------------------------------------------------------------------
// Life

bool Vesk_Behaviour_GS2Node::Activate()
{
    if (!Vesk_Behaviour_GS2Child::Activate())
        return false;
    if (!FindGS2Actor())
    {
        SetFailed(true);
        return false;
    }
    // The state's entry work happens inside this call. If it fails, that shows in the failed flag
    // and not in the return value.
    SetState(m_bFinishAtOnce ? FINISHED : WAITING);
    return true;
}

bool Vesk_Behaviour_GS2Node::OnStop()
{
    // Leaving WAITING this way stops the animation before the base class stops.
    SetState(UNSET);
    return Vesk_Behaviour_GS2Child::OnStop();
}

const char* Vesk_Behaviour_GS2Node::GetStateName() const
{
    return m_eState >= UNSET && m_eState <= FINISHED ? s_aszNodeStateNames[m_eState] : "";
}

void Vesk_Behaviour_GS2Node::Fail()
{
    // May be called from within SetState(WAITING). The nested SetState then sees WAITING as the
    // current state, undoes it and ends in FINISHED, so the outer call must not touch the state
    // afterwards.
    SetFailed(true);
    SetState(FINISHED);
}

void Vesk_Behaviour_GS2Node::PlayTemplate()
{
    // Shared by entry into WAITING and the animation change message. The sequence gets no anchor
    // position, and the identity matrix stands in for an anchor orientation.
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    GetBrain()->StartAnimSequence(m_uAnimTemplateId, true, NoAnchor(), xIdentity);
}

void Vesk_Behaviour_GS2Node::SetState(STATE eState)
{
    Vesk_Brain* pxBrain = GetBrain();
    // Undoes the old state before the new one is stored: WAITING gives up its animation, and
    // FINISHED clears the finished flag.
    if (m_eState == WAITING)
    {
        OnLeaveWaiting();
        pxBrain->StopAnimSequence();
    }
    else if (m_eState == FINISHED)
    {
        SetFinished(false);
    }
    // Stored before the entry work, because Fail below re-enters this method and relies on
    // m_eState to know what to undo.
    m_eState = eState;

    if (eState == WAITING)
    {
        Vesk_Behaviour_GS2Actor* pxActor = FindGS2Actor();
        Kelto_ServerNode_GS2Node* pxNode = pxActor ? Kelto_ServerNode_GS2Node::FindByGUID(pxActor->GetCurrentGuid()) : nullptr;
        if (!pxNode)
        {
            Fail();
            return;
        }
        const Kelto_Matrix_3x3 xOrientation = pxNode->GetOrientation();
        pxBrain->SetOrientation(xOrientation, s_xNodeFacingRequest);
        pxBrain->SetLookDirection(xOrientation.GetColumn2(), s_xNodeFacingRequest);
        // The owner's collision is switched on or off by the node's flag, so each node entered
        // decides it anew.
        pxBrain->SetOwnerCollision((pxNode->GetGS2NodeFlags() & Kelto_ServerNode_GS2Node::GS2_FLAG_COLLISION) != 0);
        PlayTemplate();
        if (!PrepareExit())
            Fail();
    }
    else if (eState == FINISHED)
    {
        SetFinished(true);
    }
}

// ---------------------------------------------------------------------------
// Exit conditions

bool Vesk_Behaviour_GS2Node::PrepareExit()
{
    // Only EXIT_NEXT_NODE_FREE needs preparation. False means that the node can't be found or the
    // condition is unknown, and SetState then fails the behaviour.
    switch (m_eExitCondition)
    {
    case EXIT_NONE:
    case EXIT_TIMEOUT:
    case EXIT_ANIMS_FINISHED: return true;
    case EXIT_NEXT_NODE_FREE:
    {
        Vesk_Behaviour_GS2Actor* pxActor = FindGS2Actor();
        Kelto_ServerNode_GS2Node* pxNode = pxActor ? Kelto_ServerNode_GS2Node::FindByGUID(pxActor->GetCurrentGuid()) : nullptr;
        if (!pxNode)
            return false;
        m_uNextLinkGuid = uNO_LINK;
        const u32 uNumLinks = pxNode->GetNumberLinks();
        // Tells whether a link belongs to this node by searching the node's own link list.
        auto IsNodeLink = [pxNode, uNumLinks](u32 uGuid) {
            for (u32 u = 0; u < uNumLinks; ++u)
                if (pxNode->GetSplineGuid(u) == uGuid)
                    return true;
            return false;
        };
        Kelto_LinkList<u32>& rxPath = pxActor->GetLinkPath();
        if (rxPath.GetHead())
        {
            // The head of the path is taken if it starts here. Say the node has links 12 and 15: a
            // head of 15 is reserved and popped, while a head of 40 shows that the path doesn't
            // fit this node, so the whole path is dropped and the forced links are tried.
            const u32 uNext = rxPath.GetHead()->GetValue();
            if (IsNodeLink(uNext))
            {
                m_uNextLinkGuid = uNext;
                pxActor->PopLinkPath();
                return true;
            }
            pxActor->ClearLinkPath();
        }
        // The first forced link that belongs to this node wins. Unlike a path link, it stays in
        // its list.
        for (Kelto_LinkList_It<u32> it(&pxActor->GetForcedLinks()); !it.Done(); it.Next())
        {
            if (IsNodeLink(it.GetCurrent()))
            {
                m_uNextLinkGuid = it.GetCurrent();
                return true;
            }
        }
        // Having no link reserved is no failure: IsExitConditionMet then looks for a free one on
        // each update.
        return true;
    }
    default: return false;
    }
}

bool Vesk_Behaviour_GS2Node::IsExitConditionMet(f32 fSeconds)
{
    switch (m_eExitCondition)
    {
    // Such a node stays until a message or a stop ends it.
    case EXIT_NONE: return false;
    case EXIT_TIMEOUT:
        // Time is taken off before the test: with 0.05 left and a frame of 0.1 the value becomes
        // -0.05 and the condition is met. A timeout of zero ends on the first update.
        m_fTimeout -= fSeconds;
        return m_fTimeout <= 0.0f;
    case EXIT_ANIMS_FINISHED:
        // Without a template there is nothing to wait for, so the condition holds at once.
        return m_uAnimTemplateId == uNO_TEMPLATE || GetBrain()->IsAnimSequenceFinished(m_uAnimTemplateId);
    case EXIT_NEXT_NODE_FREE:
    {
        if (m_uNextLinkGuid != uNO_LINK)
        {
            Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(m_uNextLinkGuid);
            Kelto_ServerNode_GS2Node* pxEnd = pxLink ? Kelto_ServerNode_GS2Node::FindByGUID(pxLink->GetEndNodeGuid()) : nullptr;
            // A reserved link is kept while its end node is occupied or has others pending; no
            // other link is tried meanwhile.
            if (pxEnd)
                return !pxEnd->IsOccupied() && pxEnd->GetPendingCount() == 0;
            // The reserved link or its end node no longer resolves. Returning true along with the
            // failed flag makes PerFrameUpdate move to FINISHED instead of waiting forever.
            m_uNextLinkGuid = uNO_LINK;
            SetFailed(true);
            return true;
        }
        // True with no link means that everything is taken at the moment, so the wait goes on;
        // false means that the graph couldn't be followed, which fails the node below.
        if (ChooseFreeLink(m_uNextLinkGuid))
            return m_uNextLinkGuid != uNO_LINK;
        m_uNextLinkGuid = uNO_LINK;
        SetFailed(true);
        return true;
    }
    default: return true;
    }
}

bool Vesk_Behaviour_GS2Node::ChooseFreeLink(u32& ruLinkGuid)
{
    // Cleared first, so the caller sees uNO_LINK on every path that picks nothing.
    ruLinkGuid = uNO_LINK;
    Vesk_Behaviour_GS2Actor* pxActor = FindGS2Actor();
    Kelto_ServerNode_GS2Node* pxNode = pxActor ? Kelto_ServerNode_GS2Node::FindByGUID(pxActor->GetCurrentGuid()) : nullptr;
    if (!pxNode)
        return false;
    const u32 uNumLinks = pxNode->GetNumberLinks();
    // Walks the links in index order; false when one does not resolve. Each free link whose
    // end node is free too is counted, and the one numbered iPick (if any) is returned.
    auto Walk = [pxNode, uNumLinks](s32 iPick, s32& riCount, u32& ruPicked) {
        riCount = 0;
        for (u32 u = 0; u < uNumLinks; ++u)
        {
            Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(pxNode->GetSplineGuid(u));
            // One unresolved link rejects the whole walk, even if free links came before it.
            if (!pxLink)
                return false;
            if (!pxLink->IsFree())
                continue;
            Kelto_ServerNode_GS2Node* pxEnd = Kelto_ServerNode_GS2Node::FindByGUID(pxLink->GetEndNodeGuid());
            if (!pxEnd)
                return false;
            if (!pxEnd->IsFree())
                continue;
            // The count is compared before it is raised, so picks are numbered from 0 among the
            // free links alone. If links 1 and 3 of four are free, pick 1 means link 3.
            if (riCount == iPick)
                ruPicked = pxLink->GetGuid();
            ++riCount;
        }
        return true;
    };
    s32 iCount = 0;
    u32 uPicked = uNO_LINK;
    // The first walk just counts: -1 matches no position, since the count starts at 0.
    if (!Walk(-1, iCount, uPicked))
        return false;
    if (iCount == 0)
        return true;
    // The count is above zero here, so the range is valid. The second walk repeats the same order,
    // which makes the drawn number point at one of the links just counted.
    const s32 iPick = Kelto_Random::GetIntInRange(0, iCount - 1);
    if (!Walk(iPick, iCount, uPicked))
        return false;
    ruLinkGuid = uPicked;
    return true;
}

// ---------------------------------------------------------------------------
// Updates and messages

void Vesk_Behaviour_GS2Node::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_GS2Child::PerFrameUpdate(fSeconds);
    m_fFrameTime = fSeconds;
    // A finished node hands the whole frame to whatever the actor runs next.
    if (HasFailed() || IsFinished())
        return;
    // The frame time survives this method only if the node had already failed or finished when the
    // update began. A node that finishes here has used its frame, so the value drops to zero
    // below.
    if (m_eState == WAITING && IsExitConditionMet(fSeconds))
        SetState(FINISHED);
    m_fFrameTime = 0.0f;
}

bool Vesk_Behaviour_GS2Node::HandleMessage(const Kelto_Message* pxMessage)
{
    // The actor passes these down its tree; a payload shorter than its field is handled and ignored.
    const u32 uSize = pxMessage->GetDataSize();
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    {
        // A repeated exit request is swallowed, so the finished state isn't left and entered
        // again.
        if (m_eState == FINISHED)
            return true;
        const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
        // The first byte asks for the motion to carry on; an empty payload counts as no.
        const bool bKeepMoving = uSize >= 1 && pucData && pucData[0] != 0;
        Vesk_Brain* pxBrain = GetBrain();
        Kelto_Vector_3 xMotion(0.0f, 0.0f, 0.0f);
        // Root motion has to be read before SetState(FINISHED), which stops the sequence it comes
        // from. It is turned by the owner's orientation before being set as a velocity.
        if (bKeepMoving && pxBrain->GetRootMotion(xMotion))
        {
            Kelto_Matrix_3x3 xOrientation;
            xOrientation.SetIdentity();
            pxBrain->GetOrientation(xOrientation);
            pxBrain->SetMovementVelocity(xMotion * xOrientation, Vesk_Behaviour::s_xDefaultFacingRequest);
        }
        SetState(FINISHED);
        return true;
    }
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    {
        u32 uTemplate = 0;
        if (uSize >= uTEMPLATE_PAYLOAD && pxMessage->ReadU32(0, uTemplate))
        {
            // Replacing the member also changes what EXIT_ANIMS_FINISHED waits for: from now on it
            // asks about the new template.
            m_uAnimTemplateId = uTemplate;
            PlayTemplate();
        }
        return true;
    }
    default: return Vesk_Behaviour_GS2Child::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Saved state and debug display

bool Vesk_Behaviour_GS2Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Only the current version is accepted; older saves are refused, not converted.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_GS2Node::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (!Vesk_Behaviour_GS2Child::ReadFromChunkStream(xStream))
        return false;
    s32 iState = 0;
    xStream >> iState >> m_bFinishAtOnce >> m_uAnimTemplateId >> m_eExitCondition >> m_fTimeout >> m_uNextLinkGuid;
    // Assigned directly and not through SetState, so loading doesn't set orientation, start the
    // animation or reserve a link again. The remaining timeout and the reserved link come from the
    // stream.
    m_eState = static_cast<STATE>(iState);
    return true;
}

void Vesk_Behaviour_GS2Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_GS2Child::WriteToChunkStream(xStream);
    // Field order and types have to match the reader exactly, as the stream is read back by
    // position.
    xStream << static_cast<s32>(m_eState) << m_bFinishAtOnce << m_uAnimTemplateId << m_eExitCondition << m_fTimeout
            << m_uNextLinkGuid;
}

void Vesk_Behaviour_GS2Node::GetDebugText(char* szOut, u32 uSize) const
{
    if (!szOut || uSize == 0)
        return;
    // Outside WAITING the exit condition says nothing useful, so the state name is shown instead.
    if (m_eState != WAITING)
    {
        std::snprintf(szOut, uSize, "GS2 Node: %s", GetStateName());
        return;
    }
    switch (m_eExitCondition)
    {
    case EXIT_TIMEOUT: std::snprintf(szOut, uSize, "GS2 Node: WAITING - timeout in %0.2f", m_fTimeout); break;
    case EXIT_ANIMS_FINISHED: std::snprintf(szOut, uSize, "GS2 Node: WAITING - for anims finished"); break;
    case EXIT_NEXT_NODE_FREE: std::snprintf(szOut, uSize, "GS2 Node: WAITING - for next node free"); break;
    default: std::snprintf(szOut, uSize, "GS2 Node: WAITING - no exit condition"); break;
    }
}

void Vesk_Behaviour_GS2Node::DebugRender(Kelto_Vector_2& rxPosition)
{
    Vesk_Behaviour_GS2Child::DebugRender(rxPosition);
    char szLine[128];
    GetDebugText(szLine, sizeof(szLine));
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), 0x1000, "%s", szLine);
    // Advances the caller's position by the height of the line just drawn.
    rxPosition.y += 0.5f;
}
