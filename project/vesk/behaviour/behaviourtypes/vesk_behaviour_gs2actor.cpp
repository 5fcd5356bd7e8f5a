/*
 * Drives an actor through a game scene, a graph of nodes joined by one-way links, as a state
 * machine that runs one child behaviour tree at a time. Messages or a start node begin it; from
 * then on PerFrameUpdate watches the child and, when it ends, moves from attractor to node, node
 * to link and link to end node. SetState is the one road between states: ExitState undoes what
 * EnterState did to the scene element named by m_uCurrentGuid, so that GUID must stay valid until
 * the exit has run. ChooseLink picks the way out of a node from a planned route, forced links or
 * chance. The state, GUIDs and link lists are saved and loaded in a versioned block.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"

#include <cmath>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_gs2_pathfindfunctor.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

namespace
{
// Runs during static initialisation. It hands over this class's size and a maker that builds it in
// memory supplied by the caller, and no parameter maker.
const bool s_bGS2ActorRegistered = Vesk_BT_NodeTypes::Register(
    VESK_BEHAVIOUR_TYPE_GS2_ACTOR, static_cast<u32>(sizeof(Vesk_Behaviour_GS2Actor)),
    [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
        return Vesk_Behaviour::BuildHere<Vesk_Behaviour_GS2Actor>(pMemory, VESK_BEHAVIOUR_TYPE_GS2_ACTOR, pxBrain);
    },
    nullptr);

// The owner's physics mode while a game scene drives it.
const s32 iGAMESCENE_PHYSICS_TYPE = 3;
// The node GUID fills bytes 0 to 3 and the teleport flag byte 4; the last three bytes are padding,
// which is why a reader needs only 5 of the 8.
const u32 uUSE_NODE_MESSAGE_SIZE = 8;
// The smallest payloads the handlers read: a word, two words, a word and the teleport byte.
const u32 uONE_WORD = 4;
const u32 uTWO_WORDS = 8;
const u32 uUSE_NODE_PAYLOAD = 5;
const u32 uBEHAVIOUR_TYPE_GS2_CHILD = Vesk_Behaviour_GS2Child::uTYPE;

// Indexed by the state's value, so the order must follow the STATE enum.
const char* const s_aszStateNames[] = {"UNSET", "MOVING_TO_ATTRACTOR", "AT_NODE", "ON_LINK", "FINISHED"};

// The type query stands in for a dynamic cast: null comes back for a null child and for a tree
// root of another kind, so callers can test the result alone.
Vesk_Behaviour_GS2Child* AsGS2Child(Vesk_Behaviour* pxBehaviour)
{
    return pxBehaviour && pxBehaviour->IsBaseOrDerivativeOf(uBEHAVIOUR_TYPE_GS2_CHILD)
               ? static_cast<Vesk_Behaviour_GS2Child*>(pxBehaviour)
               : nullptr;
}

// Appends to the list without emptying it first. False means the count was refused and no GUID was
// read, which leaves the stream just after the count.
bool ReadGuidList(Kelto_Chunk_Stream& xStream, Kelto_LinkList<u32>& rxList)
{
    u32 uCount = 0;
    xStream >> uCount;
    // A count the data cannot hold would read past the block.
    if (uCount > xStream.GetBytesLeft() / 4)
        return false;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uGuid = 0;
        xStream >> uGuid;
        rxList.AddTail(uGuid);
    }
    return true;
}

// Writes the count and then the values head to tail, the layout ReadGuidList expects; since that
// adds at the tail, the order survives a save and load.
void WriteGuidList(Kelto_Chunk_Stream& xStream, Kelto_LinkList<u32>& rxList)
{
    xStream << rxList.GetCount();
    for (Kelto_LinkList_It<u32> it(&rxList); !it.Done(); it.Next())
        xStream << it.GetCurrent();
}

bool ListHolds(Kelto_LinkList<u32>& rxList, u32 uValue) { return rxList.Find(uValue) != nullptr; }

// Also called when a GUID list is refused, so the version it prints can be a supported one.
void ReportUnhandledVersion(u32 uVersion)
{
    KELTO_ASSERTF(false, "Vesk_Behaviour_GS2Actor::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
}
} // namespace

// ---------------------------------------------------------------------------
// Child base

Vesk_Behaviour_GS2Actor* Vesk_Behaviour_GS2Child::FindGS2Actor() const
{
    // The search starts at the parent and stops at the nearest game-scene actor above, so nested
    // actors each serve their own children. Null means there is none above.
    for (Vesk_Behaviour* px = GetParent(); px; px = px->GetParent())
        if (px->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR))
            return static_cast<Vesk_Behaviour_GS2Actor*>(px);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Life

Vesk_Behaviour_GS2Actor::Vesk_Behaviour_GS2Actor(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour(uType, pxBrain), m_eState(UNSET), m_bLeaveNodeRequested(false), m_bTeleportToStartNode(true),
      m_fLeftoverTime(0.0f), m_uStartNodeGuid(uNO_GUID), m_uCurrentGuid(uNO_GUID), m_uPendingTreeKey(0),
      m_bDontStopAtNextNode(false), m_bDontStopAtAnyNode(false), m_bReportedPassCap(false)
{
    (void)s_bGS2ActorRegistered;
    // Paired with the unregistering in the destructor; both are skipped when there is no brain.
    if (pxBrain)
        pxBrain->RegisterGS2Actor();
}

Vesk_Behaviour_GS2Actor::~Vesk_Behaviour_GS2Actor()
{
    if (GetBrain())
        GetBrain()->UnregisterGS2Actor();
    m_xForcedLinks.RemoveAll();
    m_xDontStopNodes.RemoveAll();
    m_xLinkPath.RemoveAll();
}

bool Vesk_Behaviour_GS2Actor::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR || Vesk_Behaviour::IsBaseOrDerivativeOf(uType);
}

u32 Vesk_Behaviour_GS2Actor::GetOwnerGuid() const { return GetBrain() ? GetBrain()->GetOwnerGUID() : uNO_GUID; }

// Needs a brain. The physics mode pushed here is popped by OnStop, so the two must stay paired.
// The start node is entered by sending this behaviour the same message that others use, which
// keeps the teleport and the state change in one place.
bool Vesk_Behaviour_GS2Actor::Activate()
{
    const bool bStarted = Vesk_Behaviour::Activate();
    Vesk_Brain* pxBrain = GetBrain();
    pxBrain->PushPhysicsType(iGAMESCENE_PHYSICS_TYPE);
    if (m_uStartNodeGuid != uNO_GUID)
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_USE_NODE, uUSE_NODE_MESSAGE_SIZE, 0);
        if (pxMessage)
        {
            u8* pucData = static_cast<u8*>(pxMessage->GetData());
            // Clears the whole payload because only bytes 0 to 4 are written below.
            for (u32 u = 0; u < uUSE_NODE_MESSAGE_SIZE; ++u)
                pucData[u] = 0;
            pxMessage->WriteU32(0, m_uStartNodeGuid);
            pucData[4] = m_bTeleportToStartNode ? 1 : 0;
            DoHandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        else
        {
            SetFailed(true);
        }
        // The start node is used once: a later activation does not jump back to it unless it is
        // set again.
        m_uStartNodeGuid = uNO_GUID;
    }
    return bStarted;
}

// Finishing comes first, because leaving the current state needs m_uCurrentGuid to find the node,
// link or attractor that still lists the owner. Only then are the physics mode and collision
// restored.
bool Vesk_Behaviour_GS2Actor::OnStop()
{
    SetState(FINISHED);
    Vesk_Brain* pxBrain = GetBrain();
    pxBrain->PopPhysicsType();
    pxBrain->SetOwnerCollision(true);
    m_uCurrentGuid = uNO_GUID;
    return Vesk_Behaviour::OnStop();
}

// ---------------------------------------------------------------------------
// States

const char* Vesk_Behaviour_GS2Actor::GetStateName() const
{
    // The range test guards the table lookup; a state outside it gives an empty string.
    return m_eState >= UNSET && m_eState <= FINISHED ? s_aszStateNames[m_eState] : "";
}

// The order matters. The old state is left while m_uCurrentGuid still names its element, and
// m_eState is changed before the new state is entered, so that a Fail inside EnterState leaves the
// half-entered state through ExitState and takes back its registrations.
void Vesk_Behaviour_GS2Actor::SetState(STATE eState, u32 uGuid)
{
    ExitState(m_eState);
    m_eState = eState;
    EnterState(eState, uGuid);
}

// Can be called from inside EnterState, where it nests a second SetState; the caller must do no
// more with the state afterwards. The failed flag also stops later per-frame state updates.
void Vesk_Behaviour_GS2Actor::Fail()
{
    SetFailed(true);
    SetState(FINISHED);
}

// Builds the tree, attaches it and starts it; true means the actor now has it as a child. It does
// not release a child that is already there, so callers do that first. On failure nothing of the
// new tree stays attached.
bool Vesk_Behaviour_GS2Actor::BuildChild(const Vesk_BehaviourTree* pxTree)
{
    if (!pxTree || !pxTree->GetRootNode())
        return false;
    Vesk_Brain* pxBrain = GetBrain();
    bool bOk = true;
    Vesk_Behaviour* pxChild = pxBrain->BuildBehaviourTree(pxTree->GetRootNode(), pxTree->GetKey(), bOk);
    if (!pxChild)
        return false;
    // A tree can come back only partly built: it was not attached yet, so its descendants and then
    // the root are destroyed here.
    if (!bOk)
    {
        pxChild->DestroyAllChildren();
        pxBrain->DestroyBehaviour(pxChild);
        return false;
    }
    // The child is attached before it starts, so its nodes can already reach this actor through
    // FindGS2Actor while starting. A failed start therefore has to be stopped and detached before
    // it is destroyed.
    AddChild(pxChild);
    if (pxChild->Start())
        return true;
    pxChild->Stop();
    RemoveChild(pxChild);
    pxChild->DestroyAllChildren();
    pxBrain->DestroyBehaviour(pxChild);
    return false;
}

void Vesk_Behaviour_GS2Actor::ReleaseFirstChild()
{
    // The actor runs one child at a time: releasing it releases them all.
    DestroyAllChildren();
}

// Records the GUID before anything that can fail, because a nested Fail relies on it to find the
// element to leave. The GUID matters only to the three states that sit on an element.
void Vesk_Behaviour_GS2Actor::EnterState(STATE eState, u32 uGuid)
{
    const u32 uOwner = GetOwnerGuid();
    switch (eState)
    {
    case MOVING_TO_ATTRACTOR:
    {
        m_uCurrentGuid = uGuid;
        bool bBuilt = false;
        if (Kelto_ServerNode_GS2Attractor* pxAttractor = Kelto_ServerNode_GS2Attractor::FindByGUID(uGuid))
        {
            // Both marks are set before the tree is built; if the build fails, Fail leaves this
            // state and ExitState takes both back.
            pxAttractor->SetAttractedGuid(uOwner);
            pxAttractor->IncPendingCount();
            bBuilt = BuildChild(pxAttractor->GetEnRouteTree());
        }
        if (!bBuilt)
            Fail();
        break;
    }
    case AT_NODE:
    {
        m_uCurrentGuid = uGuid;
        Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(uGuid);
        if (!pxNode)
        {
            Fail();
            break;
        }
        pxNode->EnterNode(uOwner);
        // A node that is passed through is still entered, so that leaving it stays balanced, but
        // gets no child. UpdateAtNode then finds none and goes straight on to choosing a link.
        if (m_bDontStopAtNextNode || m_bDontStopAtAnyNode || ListHolds(m_xDontStopNodes, uGuid))
            break;
        const Vesk_BehaviourTree* pxTree = pxNode->GetBehaviourTree();
        // Only a tree that is there and cannot be run fails: a node without one holds the actor.
        if (pxTree && pxTree->GetRootNode() && !BuildChild(pxTree))
            Fail();
        break;
    }
    case ON_LINK:
    {
        Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(uGuid);
        Kelto_ServerNode_GS2Node* pxEnd = pxLink ? Kelto_ServerNode_GS2Node::FindByGUID(pxLink->GetEndNodeGuid()) : nullptr;
        m_uCurrentGuid = uGuid;
        bool bBuilt = false;
        // Occupying the link and raising the end node's pending count happen together or not at
        // all. ExitState depends on this: finding the owner among the link's occupiers tells it
        // that the count was raised too.
        if (pxLink && pxEnd)
        {
            pxLink->EnterSpline(uOwner);
            pxEnd->IncPendingCount();
            bBuilt = BuildChild(pxLink->GetBehaviourTree());
        }
        if (!bBuilt)
            Fail();
        break;
    }
    case FINISHED:
        m_uCurrentGuid = uNO_GUID;
        SetFinished(true);
        break;
    case UNSET:
    default: break;
    }
}

// Reverses EnterState for the element in m_uCurrentGuid and destroys the child. An element that
// can no longer be found is skipped, but the child still goes.
void Vesk_Behaviour_GS2Actor::ExitState(STATE eState)
{
    const u32 uOwner = GetOwnerGuid();
    switch (eState)
    {
    case MOVING_TO_ATTRACTOR:
        if (Kelto_ServerNode_GS2Attractor* pxAttractor = Kelto_ServerNode_GS2Attractor::FindByGUID(m_uCurrentGuid))
        {
            pxAttractor->StopAttractingMe(uOwner);
            pxAttractor->DecPendingCount();
        }
        DestroyAllChildren();
        break;
    case AT_NODE:
        // Both requests last for one stay. A "don't stop at next node" received on a link applies
        // to the node at its end and is dropped on leaving that node, while the any-node flag and
        // the node list persist.
        m_bLeaveNodeRequested = false;
        m_bDontStopAtNextNode = false;
        // Only what was entered is left: an element that failed on entry never registered the owner.
        if (Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(m_uCurrentGuid))
            if (pxNode->GetOccupierGuids().Find(uOwner))
                pxNode->ExitNode(uOwner);
        DestroyAllChildren();
        break;
    case ON_LINK:
    {
        Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(m_uCurrentGuid);
        if (pxLink && pxLink->GetOccupierGuids().Find(uOwner))
        {
            // The end node's pending count drops here, before AT_NODE is entered, so an arriving
            // owner is not counted as both pending and occupying.
            pxLink->ExitSpline(uOwner);
            if (Kelto_ServerNode_GS2Node* pxEnd = Kelto_ServerNode_GS2Node::FindByGUID(pxLink->GetEndNodeGuid()))
                pxEnd->DecPendingCount();
        }
        DestroyAllChildren();
        break;
    }
    // Clearing the finished flag lets a message take the actor from FINISHED into another state.
    case FINISHED: SetFinished(false); break;
    case UNSET:
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Updates

void Vesk_Behaviour_GS2Actor::PerFrameUpdate(f32 fSeconds)
{
    // The base update runs first, then the states are examined. With zero elapsed time, or after a
    // failure, no state changes are made.
    Vesk_Behaviour::PerFrameUpdate(fSeconds);
    if (HasFailed() || fSeconds == 0.0f)
        return;
    // Several states can pass in one frame, so short links do not cost a frame each. If a link's
    // child ends with 0.01 s unused, the node's new child is updated with that 0.01 s at once and
    // the next pass looks at the node. The loop ends when a pass leaves the state unchanged.
    for (u32 uPass = 0;; ++uPass)
    {
        // Bounds a ring of nodes whose children all end at once, which would otherwise never leave
        // this loop. It is reported once per behaviour.
        if (uPass == uMAX_STATE_PASSES)
        {
            if (!m_bReportedPassCap)
            {
                KELTO_ASSERTF(false,
                              "Vesk_Behaviour_GS2Actor::PerFrameUpdate - state changed %u times in one frame at %u, "
                              "the rest waits for the next frame",
                              uMAX_STATE_PASSES, m_uCurrentGuid);
                m_bReportedPassCap = true;
            }
            return;
        }
        const STATE eBefore = m_eState;
        switch (m_eState)
        {
        case MOVING_TO_ATTRACTOR: UpdateMovingToAttractor(); break;
        case AT_NODE: UpdateAtNode(); break;
        case ON_LINK: UpdateOnLink(); break;
        default: break;
        }
        if (m_eState == eBefore)
            return;
        // A node passed through has no child, so the unused time is kept for the next child that
        // is created.
        if (Vesk_Behaviour* pxChild = GetFirstChild())
        {
            pxChild->DoPerFrameUpdate(m_fLeftoverTime);
            m_fLeftoverTime = 0.0f;
        }
    }
}

// Swaps the running child for the tree asked for by m_uPendingTreeKey, where 0 means none. It is
// called from the state updates while the child is still running: it asks for an interrupt until
// the child allows one, then replaces it.
void Vesk_Behaviour_GS2Actor::TreeReplacementStep()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild || m_uPendingTreeKey == 0)
        return;
    if (!pxChild->IsInterruptible())
    {
        pxChild->RequestInterrupt();
        return;
    }
    // The tree is looked up before the old child is released, so a key that finds no runnable tree
    // leaves the current child in place and the key pending.
    const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(m_uPendingTreeKey);
    if (!pxTree || !pxTree->GetRootNode())
        return;
    ReleaseFirstChild();
    if (!BuildChild(pxTree))
    {
        Fail();
        return;
    }
    // Done: a key left standing would rebuild the tree at every later update.
    m_uPendingTreeKey = 0;
}

void Vesk_Behaviour_GS2Actor::UpdateMovingToAttractor()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild)
    {
        Fail();
        return;
    }
    if (!pxChild->IsFinished())
    {
        TreeReplacementStep();
        return;
    }
    if (pxChild->HasFailed())
    {
        Fail();
        return;
    }
    if (Vesk_Behaviour_GS2Child* pxGS2Child = AsGS2Child(pxChild))
    {
        if (pxGS2Child->ShouldExitGamescene())
        {
            SetState(FINISHED);
            return;
        }
        // The child's time must be read before SetState, which destroys the child.
        m_fLeftoverTime = pxGS2Child->GetLeftoverTime();
    }
    // The attractor is a game-scene node itself.
    SetState(AT_NODE, m_uCurrentGuid);
}

// The actor moves on when it has no child, when the child ended well, or when leaving was
// requested and the child can be interrupted. Until then it waits, and a pending tree is swapped
// in only while no leave request stands.
void Vesk_Behaviour_GS2Actor::UpdateAtNode()
{
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (pxChild)
    {
        if (pxChild->IsFinished())
        {
            if (pxChild->HasFailed())
            {
                Fail();
                return;
            }
        }
        else if (m_bLeaveNodeRequested)
        {
            if (!pxChild->IsInterruptible())
            {
                pxChild->RequestInterrupt();
                return;
            }
        }
        else
        {
            TreeReplacementStep();
            return;
        }
    }
    // Null for no child or a child of another kind; both go on to ChooseLink.
    Vesk_Behaviour_GS2Child* pxGS2Child = AsGS2Child(pxChild);
    if (pxGS2Child)
    {
        m_fLeftoverTime = pxGS2Child->GetLeftoverTime();
        if (pxGS2Child->ShouldExitGamescene())
        {
            SetState(FINISHED);
            return;
        }
        // The child's own choice overrides ChooseLink. If it answers with no GUID, the actor stays
        // at the node and asks again at the next update.
        if (pxGS2Child->HasNextLink())
        {
            const u32 uLink = pxGS2Child->GetNextLink();
            if (uLink != uNO_GUID)
                SetState(ON_LINK, uLink);
            return;
        }
    }
    u32 uLink = uNO_GUID;
    // A wait changes nothing, so the choice is tried again each update until a link becomes
    // usable; a node without links ends the game scene.
    switch (ChooseLink(m_uCurrentGuid, uLink))
    {
    case CHOOSE_NO_LINKS: SetState(FINISHED); break;
    case CHOOSE_WAIT: break;
    case CHOOSE_CHOSEN: SetState(ON_LINK, uLink); break;
    default: Fail(); break;
    }
}

void Vesk_Behaviour_GS2Actor::UpdateOnLink()
{
    Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(m_uCurrentGuid);
    Vesk_Behaviour* pxChild = GetFirstChild();
    if (!pxLink || !pxChild)
    {
        Fail();
        return;
    }
    if (!pxChild->IsFinished())
    {
        TreeReplacementStep();
        return;
    }
    if (pxChild->HasFailed())
    {
        Fail();
        return;
    }
    if (Vesk_Behaviour_GS2Child* pxGS2Child = AsGS2Child(pxChild))
    {
        if (pxGS2Child->ShouldExitGamescene())
        {
            SetState(FINISHED);
            return;
        }
        m_fLeftoverTime = pxGS2Child->GetLeftoverTime();
    }
    // The end node's GUID is passed by value, so it survives leaving the link.
    SetState(AT_NODE, pxLink->GetEndNodeGuid());
}

// ---------------------------------------------------------------------------
// Links

s32 Vesk_Behaviour_GS2Actor::ChooseLink(u32 uNodeGuid, u32& ruLinkGuid)
{
    // Tries the planned route, then forced links, then a weighted draw, then an even one. The
    // output is no GUID unless CHOOSE_CHOSEN is returned.
    ruLinkGuid = uNO_GUID;
    Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(uNodeGuid);
    if (!pxNode)
        return CHOOSE_ERROR;
    const u32 uNumLinks = pxNode->GetNumberLinks();
    if (uNumLinks == 0)
        return CHOOSE_NO_LINKS;

    // A free link of the node with this GUID, when there is one.
    auto FindFreeLink = [pxNode, uNumLinks](u32 uWanted) {
        // The wanted GUID must belong to this node, so a route or forced link meant for another
        // node is not taken here.
        for (u32 u = 0; u < uNumLinks; ++u)
        {
            const u32 uGuid = pxNode->GetSplineGuid(u);
            Kelto_ServerNode_GS2Spline* pxSpline = Kelto_ServerNode_GS2Spline::FindByGUID(uGuid);
            if (pxSpline && uGuid == uWanted && pxSpline->IsFree())
                return true;
        }
        return false;
    };

    if (m_xLinkPath.GetHead())
    {
        // The value is copied out before PopLinkPath removes the entry that holds it.
        const u32 uNext = m_xLinkPath.GetHead()->GetValue();
        if (FindFreeLink(uNext))
        {
            ruLinkGuid = uNext;
            PopLinkPath();
            return CHOOSE_CHOSEN;
        }
        // The route cannot go on from here: it is given up as a whole.
        ClearLinkPath();
    }
    // Forced links that do not fit this node stay in the list for a later one; the one taken is
    // removed, so it works once. The loop returns right after the removal because the iterator may
    // stand on the removed entry.
    for (Kelto_LinkList_It<u32> it(&m_xForcedLinks); !it.Done(); it.Next())
    {
        const u32 uForced = it.GetCurrent();
        if (FindFreeLink(uForced))
        {
            ruLinkGuid = uForced;
            m_xForcedLinks.Remove(uForced);
            return CHOOSE_CHOSEN;
        }
    }

    // The random choices ask for an enabled and active link, a separate test from the IsFree used
    // above.
    auto IsUsable = [pxNode](u32 uIndex) {
        const Kelto_ServerNode_GS2Spline* pxSpline = Kelto_ServerNode_GS2Spline::FindByGUID(pxNode->GetSplineGuid(uIndex));
        return pxSpline && pxSpline->IsEnabled() && pxSpline->IsActive();
    };
    u32 uNumUsable = 0;
    for (u32 u = 0; u < uNumLinks; ++u)
        if (IsUsable(u))
            ++uNumUsable;
    if (uNumUsable == 0)
        return CHOOSE_WAIT;

    if (pxNode->GetGS2NodeFlags() & Kelto_ServerNode_GS2Node::GS2_FLAG_LINK_WEIGHTS_SET)
    {
        f32 fTotal = 0.0f;
        for (u32 u = 0; u < uNumLinks; ++u)
            if (IsUsable(u))
                fTotal += pxNode->GetLinkWeight(u);
        // Weights that add up to nothing cannot steer a draw, so the even choice below takes over.
        // It also serves if rounding leaves the running sum short of the draw.
        if (fTotal > 0.0f)
        {
            const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, fTotal);
            f32 fSum = 0.0f;
            for (u32 u = 0; u < uNumLinks; ++u)
            {
                if (!IsUsable(u))
                    continue;
                // The draw falls into one link's share of the total. With weights 1 and 3 the
                // total is 4; a draw of 2.5 passes the first sum, 1, and stops at the second, 4.
                fSum += pxNode->GetLinkWeight(u);
                if (fSum >= fDraw)
                {
                    ruLinkGuid = pxNode->GetSplineGuid(u);
                    return CHOOSE_CHOSEN;
                }
            }
        }
    }

    // The pick counts usable links, not link indices. With three links and the middle one
    // unusable, a pick of 1 skips it and gives the link at index 2.
    const s32 iPick = Kelto_Random::GetIntInRange(0, static_cast<s32>(uNumUsable) - 1);
    s32 iSeen = 0;
    for (u32 u = 0; u < uNumLinks; ++u)
    {
        if (!IsUsable(u))
            continue;
        if (iSeen++ == iPick)
        {
            ruLinkGuid = pxNode->GetSplineGuid(u);
            return CHOOSE_CHOSEN;
        }
    }
    return CHOOSE_ERROR;
}

// Appends to the route already held; a caller that wants to replace it has to clear it first.
void Vesk_Behaviour_GS2Actor::SetLinkPath(const Kelto_LinkList<u32>& xPath)
{
    for (const Kelto_LinkList_Node<u32>* px = xPath.GetHead(); px; px = px->GetNext())
        m_xLinkPath.AddTail(px->GetValue());
}

// Turns neighbouring pairs of nodes into the link that joins them, so a path of three nodes gives
// two links and a path of none or one gives none and succeeds. It fails if a pair has no joining
// link or a link checked on the way has no spline; links appended before that stay in the list.
bool Vesk_Behaviour_GS2Actor::ConvertNodePathToLinks(const Kelto_Collection_Vector<Kelto_ServerEntity_Node*>& xNodePath,
                                                     Kelto_LinkList<u32>& rxLinks)
{
    const u32 uNumNodes = xNodePath.GetSize();
    for (u32 uPair = 0; uPair + 1 < uNumNodes; ++uPair)
    {
        const Kelto_ServerEntity_Node* pxFrom = xNodePath[uPair];
        const u32 uToGuid = xNodePath[uPair + 1]->GetGuid();
        bool bFound = false;
        const u32 uNumLinks = pxFrom->GetNumberLinks();
        for (u32 u = 0; u < uNumLinks && !bFound; ++u)
        {
            const Kelto_ServerNode_Spline* pxSpline = Vesk_GS2_PathfindFunctor::FindLinkSpline(pxFrom, u);
            if (!pxSpline)
                return false;
            if (pxSpline->GetEndNodeGuid() == uToGuid)
            {
                rxLinks.AddTail(pxSpline->GetGuid());
                bFound = true;
            }
        }
        if (!bFound)
            return false;
    }
    return true;
}

// Drops the old route before searching, so an unknown target or a failed search leaves no planned
// route and ChooseLink falls back to its other means. The search starts from m_uCurrentGuid, which
// has to be a node: on a link the lookup gives no start.
void Vesk_Behaviour_GS2Actor::PathfindToNode(u32 uTargetGuid)
{
    ClearLinkPath();
    Kelto_ServerNode_GS2Node* pxCurrent = Kelto_ServerNode_GS2Node::FindByGUID(m_uCurrentGuid);
    Kelto_ServerNode_GS2Node* pxTarget = Kelto_ServerNode_GS2Node::FindByGUID(uTargetGuid);
    if (!pxCurrent || !pxTarget)
        return;
    Vesk_GS2_PathfindFunctor xSearch;
    xSearch.SetTarget(pxTarget);
    Kelto_Collection_Vector<Kelto_ServerEntity_Node*> xNodes;
    if (xSearch.Run(pxCurrent, xNodes))
        ConvertNodePathToLinks(xNodes, m_xLinkPath);
}

bool Vesk_Behaviour_GS2Actor::FollowSurfaceTest(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xDirection,
                                                 f32& rfDistance, Kelto_Vector_3& rxNormal)
{
    if (std::fabs(xDirection.Magnitude() - 1.0f) >= 0.001f)
    {
        KELTO_ASSERT(false, "Vesk_Behaviour_GS2Actor::FollowSurfaceTest - direction must be normalised");
    }
    // The ray starts one unit behind the point so that a surface just behind it is still found.
    // The outputs are written only when the world is hit.
    const Kelto_LOS_InputData xInput(xPoint - xDirection, xDirection, Kelto_LOS::uNO_ENTITY, 10.0f, false, 8);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
    if (!pxResult || !pxResult->m_bHitWorld)
        return false;
    // Takes the one-unit head start off again: a hit at 1.3 gives 0.3, and a hit at 0.4 gives
    // -0.6, a surface behind the point. This holds only for a direction of length one.
    rfDistance = pxResult->m_fDistanceToIntersection - 1.0f;
    rxNormal = pxResult->m_xNormal;
    return true;
}

// ---------------------------------------------------------------------------
// Messages

bool Vesk_Behaviour_GS2Actor::HandleMessage(const Kelto_Message* pxMessage)
{
    // Level logic, nodes and attractors send these; a payload shorter than its fields is handled and ignored.
    const u32 uSize = pxMessage->GetDataSize();
    // Messages that belong to the game scene are answered true even when their payload is ignored,
    // so they do not reach the base class; other messages are passed to it.
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    u32 uWord = 0;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
        if (uSize >= uONE_WORD && pxMessage->ReadU32(0, uWord))
            PathfindToNode(uWord);
        return true;
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    {
        u32 uNode = 0;
        if (uSize < uTWO_WORDS || !pxMessage->ReadU32(0, uWord) || !pxMessage->ReadU32(4, uNode))
            return true;
        // The first word chooses the scope: the next node, any node, the node in the second word,
        // or a reset of all three.
        switch (uWord)
        {
        case 0: m_bDontStopAtNextNode = true; break;
        case 1: m_bDontStopAtAnyNode = true; break;
        case 2:
            if (uNode != uNO_GUID)
                m_xDontStopNodes.AddHead(uNode);
            break;
        case 3:
            m_bDontStopAtNextNode = false;
            m_bDontStopAtAnyNode = false;
            m_xDontStopNodes.RemoveAll();
            break;
        default: KELTO_ASSERT(false, "Vesk_Behaviour_GS2Actor::HandleMessage - bad node type"); break;
        }
        return true;
    }
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
        if (uSize >= uONE_WORD && pxMessage->ReadU32(0, uWord))
            m_xForcedLinks.AddHead(uWord);
        return true;
    // A request made away from a node is not kept for the next one; it also clears the flag.
    case KELTO_MSG_VESK_GS2_LEAVE_NODE: m_bLeaveNodeRequested = m_eState == AT_NODE; return true;
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    {
        // The child is told before SetState destroys it, so it can react to the exit.
        Vesk_Behaviour* pxChild = GetFirstChild();
        if (pxChild && (pxChild->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_NODE) ||
                        pxChild->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_SPLINE)))
            pxChild->DoHandleMessage(pxMessage);
        SetState(FINISHED);
        return true;
    }
    case KELTO_MSG_VESK_GS2_USE_NODE:
    {
        if (uSize < uUSE_NODE_PAYLOAD || !pxMessage->ReadU32(0, uWord))
            return true;
        const bool bTeleport = pucData[4] != 0;
        // The element already in use is not entered again, and no teleport is made either.
        if (uWord == m_uCurrentGuid)
            return true;
        Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(uWord);
        if (!pxNode)
        {
            KELTO_ASSERTF(false, "Vesk_Behaviour_GS2Actor::HandleMessage - could not find node %u to teleport to.", uWord);
            Fail();
            return true;
        }
        // The owner is moved before the state is entered, so the node's tree starts with the owner
        // in place.
        if (bTeleport)
            GetBrain()->Teleport(pxNode->GetPosition(), pxNode->GetOrientation(), true);
        SetState(AT_NODE, uWord);
        return true;
    }
    case KELTO_MSG_VESK_SET_BEHAVIOUR_TREE:
    {
        // The tree key is the second word; the first is not read here.
        if (uSize < uTWO_WORDS || !pxMessage->ReadU32(4, uWord))
            return true;
        const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(uWord);
        if (!pxTree || !pxTree->GetRootNode())
            return true;
        Vesk_Behaviour* pxChild = GetFirstChild();
        // A finished or interruptible child is replaced at once. Otherwise its interruption is
        // requested and the key is kept for TreeReplacementStep to finish the swap during a later
        // update.
        if (pxChild && (pxChild->IsFinished() || pxChild->IsInterruptible()))
        {
            ReleaseFirstChild();
            pxChild = nullptr;
        }
        if (pxChild)
        {
            pxChild->RequestInterrupt();
            m_uPendingTreeKey = uWord;
        }
        else if (!BuildChild(pxTree))
        {
            Fail();
        }
        return true;
    }
    case KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE:
        // Only an actor that has not begun answers a pulse, so a second attractor cannot pull it
        // away from the first or out of a scene.
        if (uSize >= uONE_WORD && pxMessage->ReadU32(0, uWord) && m_eState == UNSET)
            SetState(MOVING_TO_ATTRACTOR, uWord);
        return true;
    case KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL:
        if (m_eState == MOVING_TO_ATTRACTOR)
            SetState(FINISHED);
        return true;
    default: return Vesk_Behaviour::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Saved state

bool Vesk_Behaviour_GS2Actor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Accepts versions from 6 up to the current one. The fields must be read in the order they
    // were written, with the version tests below deciding which ones an older block holds; a false
    // return leaves the object partly filled.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion <= 5)
    {
        KELTO_ASSERTF(false, "This chunk version (%d) is no longer supported outside tools", static_cast<s32>(uVersion));
        ReportUnhandledVersion(uVersion);
        return false;
    }
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d), max version recognised is %d", static_cast<s32>(uVersion),
                      static_cast<s32>(uCHUNK_VERSION));
        ReportUnhandledVersion(uVersion);
        return false;
    }
    if (!Vesk_Behaviour::ReadFromChunkStream(xStream))
        return false;
    // The state is set directly, without SetState, so loading does not enter nodes or build
    // children. A value outside the enum becomes UNSET.
    s32 iState = 0;
    xStream >> iState;
    m_eState = iState >= UNSET && iState <= FINISHED ? static_cast<STATE>(iState) : UNSET;
    xStream >> m_bLeaveNodeRequested;
    if (uVersion >= 11)
        xStream >> m_bTeleportToStartNode;
    // Versions 7 to 9 do not hold the start node, so for them the member keeps its value.
    if (uVersion == 6 || uVersion >= 10)
        xStream >> m_uStartNodeGuid;
    xStream >> m_uCurrentGuid;
    if (uVersion >= 12)
        xStream >> m_uPendingTreeKey;
    // Versions 6 and 7 hold four more words here, which must be passed over to reach the lists.
    if (uVersion <= 7)
        xStream.SkipBytes(4 * 4);
    if (!ReadGuidList(xStream, m_xForcedLinks))
    {
        ReportUnhandledVersion(uVersion);
        return false;
    }
    xStream >> m_bDontStopAtNextNode >> m_bDontStopAtAnyNode;
    if (!ReadGuidList(xStream, m_xDontStopNodes) || !ReadGuidList(xStream, m_xLinkPath))
    {
        ReportUnhandledVersion(uVersion);
        return false;
    }
    return true;
}

// Writes the newest layout only. A change to the fields or their order needs a new version number
// and a matching test in ReadFromChunkStream.
void Vesk_Behaviour_GS2Actor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour::WriteToChunkStream(xStream);
    xStream << static_cast<s32>(m_eState) << m_bLeaveNodeRequested << m_bTeleportToStartNode << m_uStartNodeGuid
            << m_uCurrentGuid << m_uPendingTreeKey;
    WriteGuidList(xStream, m_xForcedLinks);
    xStream << m_bDontStopAtNextNode << m_bDontStopAtAnyNode;
    WriteGuidList(xStream, m_xDontStopNodes);
    WriteGuidList(xStream, m_xLinkPath);
}

void Vesk_Behaviour_GS2Actor::DebugRender(Kelto_Vector_2& rxPosition)
{
    Vesk_Behaviour::DebugRender(rxPosition);
    // The GUID is shown only for the three states that sit on an attractor, node or link.
    if (m_eState >= 1 && m_eState <= 3)
        Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), 0x1000, "GS2 Actor: %s - %d",
                                  GetStateName(), (int)m_uCurrentGuid);
    else
        Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), 0x1000, "GS2 Actor: %s",
                                  GetStateName());
    // Moves the shared position down a line so that whatever is drawn next does not overlap.
    rxPosition.y += 0.5f;
}
