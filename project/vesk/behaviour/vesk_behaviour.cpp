/*
 * Keeps a tree of behaviour nodes and carries lifecycle calls, updates, messages, variable lookups
 * and saved state through it. Nodes hang together by parent, first-child and next-sibling
 * pointers, and nodes that are created or released here go through the brain. Most walks stop at
 * an inactive node, so an active node beneath one is not reached. Beside the sibling chain, each
 * parent keeps a shorter list of children worth visiting every frame; AddChild, Unlink and
 * SetState keep it right through RefreshListing, and OnWalkWorkChanged carries changes up to the
 * ancestors. Code that alters links or the active bit by another path would leave that list stale.
 */
#include "project/vesk/behaviour/vesk_behaviour.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

u32 Vesk_Behaviour::s_uNextInstanceID = 0;
const Vesk_BehaviourParams Vesk_Behaviour::s_xDefaultParams(0u, 0u);
const Vesk_Brain_FacingRequest Vesk_Behaviour::s_xDefaultFacingRequest(0u, 0u);

namespace
{
// The smallest saved subtree: record version, type, child count and the
// node's own state version.
const u32 uMIN_TREE_RECORD_BYTES = 16;
}

// The counter is raised before it is used, so the first node gets ID 1, and 0 could appear only
// after the 32-bit counter wraps. A new node is inactive, unlinked and has no known per-frame
// work; that is settled when it is first linked.
Vesk_Behaviour::Vesk_Behaviour(u32 uType, Vesk_Brain* pxBrain)
    : m_uInstanceID(++s_uNextInstanceID),
      m_ucPoolClass(ucNOT_POOLED),
      m_ucWalk(0),
      m_usWorkChildren(0),
      m_uState(0),
      m_uType(uType),
      m_pxFirstToWalk(nullptr),
      m_pxNextToWalk(nullptr),
      m_pxBrain(pxBrain),
      m_pxNextSibling(nullptr),
      m_pxFirstChild(nullptr),
      m_pxNextInStack(nullptr),
      m_pxParent(nullptr)
{
}

// The destructor is pure virtual in the class but still needs this body, because every derived
// destructor ends by calling it.
Vesk_Behaviour::~Vesk_Behaviour() { DestroyAllChildren(); }

// The default is one shared static object, so callers must not release it.
const Vesk_BehaviourParams* Vesk_Behaviour::GetParams() const { return &s_xDefaultParams; }

// ---------------------------------------------------------------------------
// State

bool Vesk_Behaviour::Activate()
{
    // Starting again wipes the previous outcome and any pause, but keeps the request to notify the
    // brain, which belongs to the node and not to one run.
    SetState((m_uState | STATE_ACTIVE) & ~(STATE_PAUSED | STATE_FINISHED | STATE_FAILED));
    return true;
}

bool Vesk_Behaviour::OnStop()
{
    SetState(m_uState & ~STATE_ACTIVE);
    return IsFinished() && HasFailed();
}

void Vesk_Behaviour::SetState(u32 uState)
{
    // The XOR leaves only the bits that differ. The new state is stored before RefreshListing
    // runs, since that reads IsActive. Of the state bits only the active one affects the walk
    // list, which is why OnPause and OnResume can write the paused bit directly.
    const u32 uChanged = m_uState ^ uState;
    m_uState = uState;
    if ((uChanged & STATE_ACTIVE) && (m_ucWalk & WALK_LINKED))
        RefreshListing();
}

void Vesk_Behaviour::SetFinished(bool bFinished)
{
    SetBit(STATE_FINISHED, bFinished);
    // The finished bit is already set when the brain is called, so an update made in response sees
    // the node as finished. Clearing the bit notifies nobody, while setting it again on a finished
    // node notifies again.
    if (bFinished && (m_uState & STATE_NOTIFY_BRAIN_ON_FINISH) && m_pxBrain)
        m_pxBrain->RequestImmediateUpdate();
}

// ---------------------------------------------------------------------------
// Subtree walks

bool Vesk_Behaviour::Start()
{
    // An active node reports success at once, without visiting children that may have been added
    // or stopped since.
    if (IsActive())
        return true;
    if (!Activate())
        return false;
    bool bAll = true;
    // The child's Start stands on the left of the && so that one failure does not keep later
    // siblings from starting. With results true, false, true all three are started and the call
    // returns false; this node and the children that did start stay active.
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        bAll = pxChild->Start() && bAll;
    return bAll;
}

void Vesk_Behaviour::Stop()
{
    if (!IsActive())
        return;
    // The pause is lifted first, so OnStop runs on a node that has had its OnResume. Children stop
    // before their parent, whose OnStop can therefore rely on the subtree having been stopped.
    if (IsPaused())
        Resume();
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->Stop();
    OnStop();
}

// Children pause before their parent and Resume goes the other way, so a child's OnPause and
// OnResume both run while its parent is not paused.
void Vesk_Behaviour::Pause()
{
    if (!IsActive() || IsPaused())
        return;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->Pause();
    OnPause();
}

// Resume does not remember who paused a child: one that was paused on its own before the parent
// resumes along with it. A paused node below an unpaused one is not reached.
void Vesk_Behaviour::Resume()
{
    if (!IsPaused())
        return;
    OnResume();
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->Resume();
}

void Vesk_Behaviour::DoUpdate(f32 fSeconds)
{
    if (!IsActive())
        return;
    // Children update first, so a node's Update sees what they did in this same step, such as a
    // child that has just finished. Only the active bit is tested; the paused bit does not hold
    // back the update.
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->DoUpdate(fSeconds);
    Update(fSeconds);
}

void Vesk_Behaviour::DoPerFrameUpdate(f32 fSeconds)
{
    if (!IsActive())
        return;
    // The flag passed covers the node's own work only. A node visited just for the sake of its
    // descendants reports false.
    if (m_pxBrain)
        m_pxBrain->NoteWalked(this, (m_ucWalk & WALK_OWN_WORK) != 0);
    // Every brain's tree is walked every frame, and the walk waits on each node's first read: the
    // next one is asked for while the child's subtree is walked.
    for (Vesk_Behaviour* pxChild = m_pxFirstToWalk; pxChild; pxChild = pxChild->NextToWalk())
    {
        // The prefetch is only a hint and does not decide the next node: NextToWalk works that out
        // after the child has run.
        if (pxChild->m_pxNextToWalk)
            __builtin_prefetch(pxChild->m_pxNextToWalk);
        pxChild->DoPerFrameUpdate(fSeconds);
    }
    // A class that keeps the base's empty update has nothing to call. The bit is learnt at the
    // first link; an object walked before any link is called as before.
    if ((m_ucWalk & (WALK_OWN_KNOWN | WALK_OWN_WORK)) != WALK_OWN_KNOWN)
        PerFrameUpdate(fSeconds);
}

// The child's update may have changed the tree: a child still listed knows the next listed
// sibling; one that left the list is followed as the full walk follows it, by its next sibling
// (none once it is unlinked).
Vesk_Behaviour* Vesk_Behaviour::NextToWalk() const
{
    if (IsListed())
        return m_pxNextToWalk;
    // RefreshListing clears the next-to-walk pointer of a node that leaves the list. If A stops
    // itself during its update while C is still listed behind it, A's pointer is null, and without
    // this scan C would miss its update for the frame.
    for (Vesk_Behaviour* pxSibling = m_pxNextSibling; pxSibling; pxSibling = pxSibling->m_pxNextSibling)
        if (pxSibling->IsListed())
            return pxSibling;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Walk lists

bool Vesk_Behaviour::HasOwnPerFrameWork() const
{
    if (!(m_ucWalk & WALK_CLASS_TOLD))
        return true;
    return (m_ucWalk & WALK_CLASS_WORK) != 0;
}

// Learnt at the first link, when the object is whole: its class is not known while it is built.
void Vesk_Behaviour::LearnOwnWork()
{
    // The answer depends only on the class, so it is worked out once and kept through later
    // unlinking and relinking.
    if (m_ucWalk & WALK_OWN_KNOWN)
        return;
    const bool bHadWork = HasWalkWork();
    m_ucWalk |= WALK_OWN_KNOWN;
    if (HasOwnPerFrameWork())
        m_ucWalk |= WALK_OWN_WORK;
    OnWalkWorkChanged(bHadWork);
}

// Brings the node's place in its parent's walk list into line with its state. The node must still
// be in the parent's sibling chain when this runs, because the search below ends only on meeting
// it.
void Vesk_Behaviour::RefreshListing()
{
    const bool bWanted = (m_ucWalk & WALK_LINKED) && IsActive() && HasWalkWork();
    if (bWanted == IsListed())
        return;
    // The link to change is that of the nearest listed sibling before this node, or the parent's
    // head if there is none. With siblings A, B, C, D of which A and D are listed, C becoming
    // active ends the search at A's link: C then points to D and A to C, which keeps sibling
    // order. Removal uses the same link.
    Vesk_Behaviour** ppxLink = &m_pxParent->m_pxFirstToWalk;
    for (Vesk_Behaviour* pxSibling = m_pxParent->m_pxFirstChild; pxSibling != this;
         pxSibling = pxSibling->m_pxNextSibling)
        if (pxSibling->IsListed())
            ppxLink = &pxSibling->m_pxNextToWalk;
    if (bWanted)
    {
        m_pxNextToWalk = *ppxLink;
        *ppxLink = this;
        m_ucWalk |= WALK_LISTED;
    }
    else
    {
        *ppxLink = m_pxNextToWalk;
        m_pxNextToWalk = nullptr;
        m_ucWalk &= ~WALK_LISTED;
    }
}

// Called when the node's own work or its count may have changed, with whether it had work before;
// a change goes up while it changes whether an ancestor has work.
void Vesk_Behaviour::OnWalkWorkChanged(bool bHadWork)
{
    Vesk_Behaviour* pxNode = this;
    // The climb ends at the first node whose answer stays the same. If C gains work under P, and P
    // had none, P's count goes from 0 to 1 and P's own parent must be told; if P's count was
    // already 1 it becomes 2, and nothing above P changes.
    while (pxNode->HasWalkWork() != bHadWork && (pxNode->m_ucWalk & WALK_LINKED))
    {
        pxNode->RefreshListing();
        Vesk_Behaviour* pxParent = pxNode->m_pxParent;
        // The parent's answer is taken before its count changes, as the next round compares
        // against it.
        bHadWork = pxParent->HasWalkWork();
        pxParent->CountWorkChild(pxNode->HasWalkWork());
        pxNode = pxParent;
    }
}

void Vesk_Behaviour::CountWorkChild(bool bAdded)
{
    // Children added after the limit are not counted, so counting down again could not be trusted.
    // With 70000 working children, 65535 removals would bring the count to 0 while 4465 still had
    // work, and the walk would skip them.
    if (m_usWorkChildren == usWORK_CHILDREN_STUCK)
        return;
    if (bAdded)
        ++m_usWorkChildren;
    else
        --m_usWorkChildren;
}

bool Vesk_Behaviour::DoHandleMessage(const Kelto_Message* pxMessage)
{
    if (!IsActive())
        return false;
    bool bHandled = HandleMessage(pxMessage);
    // Handling a message does not use it up: every active node reached receives it, parent before
    // children. The call stands on the left of the || so that an earlier true cannot skip it.
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        bHandled = pxChild->DoHandleMessage(pxMessage) || bHandled;
    return bHandled;
}

bool Vesk_Behaviour::IsInterruptible()
{
    if (!IsActive())
        return true;
    // A finished node is not asked for its consent, but its children still are, and a single
    // active descendant that refuses blocks the whole subtree.
    if (!IsFinished() && !CanBeInterrupted())
        return false;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (!pxChild->IsInterruptible())
            return false;
    return true;
}

void Vesk_Behaviour::RequestInterrupt()
{
    if (!IsActive())
        return;
    OnInterruptRequest();
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->RequestInterrupt();
}

// Unlike the other walks this one includes inactive nodes, children before parent.
void Vesk_Behaviour::DoRefresh()
{
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->DoRefresh();
    OnRefresh();
}

u32 Vesk_Behaviour::CountActive() const
{
    if (!IsActive())
        return 0;
    u32 uCount = 1;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        uCount += pxChild->CountActive();
    return uCount;
}

// ---------------------------------------------------------------------------
// Children

Vesk_Behaviour* Vesk_Behaviour::CreateChildWithType(u32 uType, const Kelto_Message* pxMessage, bool bStart)
{
    Vesk_Behaviour* pxChild = m_pxBrain ? m_pxBrain->CreateBehaviour(uType) : nullptr;
    if (!pxChild)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour::CreateChildWithType - could not create new behaviour with type %u", uType);
        return nullptr;
    }
    // The child is linked before it starts, so its start code can already reach parents and their
    // variables. The message follows the start because DoHandleMessage turns inactive nodes away.
    AddChild(pxChild);
    if (!bStart || pxChild->Start())
    {
        if (pxMessage)
            pxChild->DoHandleMessage(pxMessage);
        return pxChild;
    }
    // A child that failed to start is released as it is: it never ran.
    RemoveChild(pxChild);
    m_pxBrain->DestroyBehaviour(pxChild);
    return nullptr;
}

void Vesk_Behaviour::DestroyChildWithType(u32 uType, bool bStop, bool bRecursive)
{
    Vesk_Behaviour* pxChild = FindChildWithType(uType, bRecursive);
    if (!pxChild)
        return;
    if (bStop)
        pxChild->Stop();
    // The child is looked up again after Stop, because a node class's OnStop may have changed the
    // tree and the earlier pointer may no longer be in it. The same holds for DestroyChildWithID.
    pxChild = RemoveChildWithType(uType, bRecursive);
    if (pxChild && m_pxBrain)
        m_pxBrain->DestroyBehaviour(pxChild);
}

void Vesk_Behaviour::DestroyChildWithID(u32 uID, bool bStop)
{
    Vesk_Behaviour* pxChild = FindChildWithID(uID);
    if (!pxChild)
        return;
    if (bStop)
        pxChild->Stop();
    pxChild = RemoveChildWithID(uID);
    if (pxChild && m_pxBrain)
        m_pxBrain->DestroyBehaviour(pxChild);
}

void Vesk_Behaviour::DestroyAllChildren()
{
    // All children stop before any is released, so a child's OnStop can still reach its siblings.
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->Stop();
    while (m_pxFirstChild)
    {
        Vesk_Behaviour* pxChild = m_pxFirstChild;
        // Depth first: the child's own descendants go back before it does.
        pxChild->DestroyAllChildren();
        // Unlinking comes before release so that neither the sibling chain nor the walk list keeps
        // a pointer to freed memory. It also moves the head on, which is what ends the loop.
        Unlink(pxChild);
        KELTO_ASSERT(m_pxBrain, "Vesk_Behaviour::DestroyAllChildren - behaviour without a brain");
        if (m_pxBrain)
            m_pxBrain->DestroyBehaviour(pxChild);
    }
}

// Appends at the end, so sibling order is the order of adding, and the walks visit children in
// that order.
void Vesk_Behaviour::AddChild(Vesk_Behaviour* pxChild)
{
    if (!pxChild)
        return;
    pxChild->LinkParent(this);
    pxChild->m_pxNextSibling = nullptr;
    Vesk_Behaviour** ppxLink = &m_pxFirstChild;
    while (*ppxLink)
        ppxLink = &(*ppxLink)->m_pxNextSibling;
    *ppxLink = pxChild;
    LearnOwnWork();
    // The child must learn its work before it is marked as linked. The other way round,
    // LearnOwnWork would already report it to this node, and the count below would add it a second
    // time.
    pxChild->LearnOwnWork();
    pxChild->m_ucWalk |= WALK_LINKED;
    pxChild->RefreshListing();
    if (pxChild->HasWalkWork())
    {
        const bool bHadWork = HasWalkWork();
        CountWorkChild(true);
        OnWalkWorkChanged(bHadWork);
    }
}

void Vesk_Behaviour::LinkParent(Vesk_Behaviour* pxParent)
{
    KELTO_ASSERT(!m_pxParent, "LinkParent() - parent already linked.");
    m_pxParent = pxParent;
}

void Vesk_Behaviour::Unlink(Vesk_Behaviour* pxChild)
{
    for (Vesk_Behaviour** ppxLink = &m_pxFirstChild; *ppxLink; ppxLink = &(*ppxLink)->m_pxNextSibling)
    {
        if (*ppxLink == pxChild)
        {
            // With the linked bit gone, RefreshListing takes the child off the walk list. This
            // must happen while the child is still in the sibling chain, so the chain is cut only
            // afterwards.
            pxChild->m_ucWalk &= ~WALK_LINKED;
            pxChild->RefreshListing();
            *ppxLink = pxChild->m_pxNextSibling;
            pxChild->m_pxNextSibling = nullptr;
            // The child keeps its own work count, so the subtree can be removed whole; only this
            // node and its ancestors are adjusted.
            if (pxChild->HasWalkWork())
            {
                const bool bHadWork = HasWalkWork();
                CountWorkChild(false);
                OnWalkWorkChanged(bHadWork);
            }
            return;
        }
    }
}

bool Vesk_Behaviour::RemoveChild(Vesk_Behaviour* pxChild)
{
    if (!pxChild)
        return false;
    for (Vesk_Behaviour* pxDirect = m_pxFirstChild; pxDirect; pxDirect = pxDirect->m_pxNextSibling)
    {
        if (pxDirect == pxChild)
        {
            Unlink(pxChild);
            return true;
        }
    }
    // The search goes down by recursion so that Unlink runs on the child's real parent, whose
    // lists and count have to change.
    for (Vesk_Behaviour* pxDirect = m_pxFirstChild; pxDirect; pxDirect = pxDirect->m_pxNextSibling)
        if (pxDirect->RemoveChild(pxChild))
            return true;
    return false;
}

// The node is only detached. Releasing it is left to the caller, as DestroyChildWithID does
// through the brain.
Vesk_Behaviour* Vesk_Behaviour::RemoveChildWithID(u32 uID)
{
    Vesk_Behaviour* pxChild = FindChildWithID(uID);
    if (pxChild && pxChild->m_pxParent)
        pxChild->m_pxParent->Unlink(pxChild);
    return pxChild;
}

Vesk_Behaviour* Vesk_Behaviour::RemoveChildWithType(u32 uType, bool bRecursive)
{
    Vesk_Behaviour* pxChild = FindChildWithType(uType, bRecursive);
    if (pxChild && pxChild->m_pxParent)
        pxChild->m_pxParent->Unlink(pxChild);
    return pxChild;
}

// Direct children are checked before anything deeper, so a direct match beats a grandchild under
// an earlier sibling. Below that the search finishes one child's subtree before the next, so a
// deep match under the first child beats a shallower one under the second.
Vesk_Behaviour* Vesk_Behaviour::FindChildWithType(u32 uType, bool bRecursive) const
{
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (pxChild->m_uType == uType)
            return pxChild;
    if (!bRecursive)
        return nullptr;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (Vesk_Behaviour* pxFound = pxChild->FindChildWithType(uType, true))
            return pxFound;
    return nullptr;
}

Vesk_Behaviour* Vesk_Behaviour::FindChildWithID(u32 uID) const
{
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (pxChild->m_uInstanceID == uID)
            return pxChild;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (Vesk_Behaviour* pxFound = pxChild->FindChildWithID(uID))
            return pxFound;
    return nullptr;
}

Vesk_Behaviour* Vesk_Behaviour::FindChildWithNodeID(u32 uNodeID) const
{
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (pxChild->GetNodeID() == uNodeID)
            return pxChild;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (Vesk_Behaviour* pxFound = pxChild->FindChildWithNodeID(uNodeID))
            return pxFound;
    return nullptr;
}

// The search starts at the parent, so a node never finds itself.
Vesk_Behaviour* Vesk_Behaviour::FindParentWithType(u32 uType) const
{
    for (Vesk_Behaviour* pxParent = m_pxParent; pxParent; pxParent = pxParent->m_pxParent)
        if (pxParent->m_uType == uType)
            return pxParent;
    return nullptr;
}

// A node with two children, one of which has three leaves, gives 2 for direct children and 5 for
// the whole subtree. Inactive nodes count too.
u32 Vesk_Behaviour::CountChildren(bool bDirectOnly) const
{
    u32 uCount = 0;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        uCount += 1 + (bDirectOnly ? 0 : pxChild->CountChildren(false));
    return uCount;
}

// ---------------------------------------------------------------------------
// Blackboard scoping: the nearest scope that knows the variable answers.

Kelto_Any_Type* Vesk_Behaviour::FindVariable(const Kelto_Any_BlackboardVar& xKey)
{
    for (Vesk_Behaviour* pxNode = this; pxNode; pxNode = pxNode->m_pxParent)
    {
        if (Kelto_Any_Type* pxVariable = pxNode->FindOwnVariable(xKey))
            return pxVariable;
        // The root has no parent, so the brain is the last and widest scope. It is the root's
        // brain that is asked.
        if (!pxNode->m_pxParent)
            return pxNode->m_pxBrain ? pxNode->m_pxBrain->FindVariable(xKey) : nullptr;
    }
    return nullptr;
}

bool Vesk_Behaviour::GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue)
{
    for (Vesk_Behaviour* pxNode = this; pxNode; pxNode = pxNode->m_pxParent)
    {
        if (pxNode->GetOwnVariable(xKey, rxValue))
            return true;
        if (!pxNode->m_pxParent)
            return pxNode->m_pxBrain && pxNode->m_pxBrain->GetVariable(xKey, rxValue);
    }
    return false;
}

// The write goes to the nearest scope that accepts it and stops there, so a variable of the same
// name further out keeps its value.
bool Vesk_Behaviour::SetVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue)
{
    for (Vesk_Behaviour* pxNode = this; pxNode; pxNode = pxNode->m_pxParent)
    {
        if (pxNode->SetOwnVariable(xKey, xValue))
            return true;
        if (!pxNode->m_pxParent)
            return pxNode->m_pxBrain && pxNode->m_pxBrain->SetVariable(xKey, xValue);
    }
    return false;
}

bool Vesk_Behaviour::GetVariableText(const Kelto_Any_BlackboardVar& xKey, Kelto_String& rsText)
{
    for (Vesk_Behaviour* pxNode = this; pxNode; pxNode = pxNode->m_pxParent)
    {
        if (pxNode->GetOwnVariableText(xKey, rsText))
            return true;
        if (!pxNode->m_pxParent)
            return pxNode->m_pxBrain && pxNode->m_pxBrain->GetVariableText(xKey, rsText);
    }
    return false;
}

Kelto_Blackboard* Vesk_Behaviour::FindBlackboard(u32 uHashID) const
{
    const Vesk_Behaviour* pxNode = this;
    for (; pxNode; pxNode = pxNode->m_pxParent)
    {
        if (Kelto_Blackboard* pxBlackboard = pxNode->FindOwnBlackboard(uHashID))
            return pxBlackboard;
        if (!pxNode->m_pxParent)
            return pxNode->m_pxBrain ? pxNode->m_pxBrain->FindBlackboard(uHashID) : nullptr;
    }
    return nullptr;
}

// Searches downwards, the node itself first and then each child's subtree in order. The brain is
// not consulted.
Kelto_Any_Type* Vesk_Behaviour::FindVariableInSubtree(const Kelto_Any_BlackboardVar& xKey)
{
    if (Kelto_Any_Type* pxVariable = FindOwnVariable(xKey))
        return pxVariable;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        if (Kelto_Any_Type* pxVariable = pxChild->FindVariableInSubtree(xKey))
            return pxVariable;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Saved state

bool Vesk_Behaviour::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    switch (uVersion)
    {
    // Version 0 has no state word, so the node keeps the state it has.
    case 0:
        return true;
    case 1:
    {
        // The old word had a flag at bit 2 that no longer exists; finished and
        // the result bit sat one place higher.
        u32 uOld = 0;
        xStream >> uOld;
        // An old word of 0x19 (active, finished, failed) becomes 0x0D. The old failed bit sits
        // where the notify bit is now, so that bit is taken from the node and not from the data.
        SetState((uOld & (STATE_ACTIVE | STATE_PAUSED)) | (((uOld >> 3) & 1u) << 2) | (((uOld >> 4) & 1u) << 3) |
                 (m_uState & STATE_NOTIFY_BRAIN_ON_FINISH));
        return true;
    }
    case 2:
    case 3:
    {
        u32 uState = 0;
        xStream >> uState;
        // The stored bits go through SetState and not Activate, so a node is restored as running
        // without its start code being run again.
        SetState(uState);
        return true;
    }
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
}

// The order and width of these two values must match the version 3 case of the reader.
void Vesk_Behaviour::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    xStream << m_uState;
}

Vesk_Behaviour* Vesk_Behaviour::ReadTreeFromChunkStream(Vesk_Brain* pxBrain, Kelto_Chunk_Stream& xStream, bool& rbOk)
{
    return ReadTree(pxBrain, xStream, rbOk, 0);
}

Vesk_Behaviour* Vesk_Behaviour::ReadTree(Vesk_Brain* pxBrain, Kelto_Chunk_Stream& xStream, bool& rbOk, u32 uDepth)
{
    if (!rbOk)
        return nullptr;
    // The root is at depth 0, so depths 0 to 63 are accepted. The limit bounds the recursion when
    // the data is damaged.
    if (uDepth >= uMAX_TREE_DEPTH)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour::ReadTreeFromChunkStream - tree nested deeper than %u levels",
                      uMAX_TREE_DEPTH);
        rbOk = false;
        return nullptr;
    }
    if (xStream.GetBytesLeft() < uMIN_TREE_RECORD_BYTES)
    {
        KELTO_ASSERT(false, "Vesk_Behaviour::ReadTreeFromChunkStream - tree record cut short");
        rbOk = false;
        return nullptr;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uTREE_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour::ReadTreeFromChunkStream - unhandled tree chunk version (%u)", uVersion);
        return nullptr;
    }
    u32 uType = 0;
    xStream >> uType;
    Vesk_Behaviour* pxNode = pxBrain ? pxBrain->CreateBehaviour(uType) : nullptr;
    if (!pxNode)
    {
        rbOk = false;
        return nullptr;
    }
    u32 uNumChildren = 0;
    xStream >> uNumChildren;
    // Each child takes at least a minimal record: a count the bytes left cannot
    // hold is damage, not a tree.
    if (uNumChildren > xStream.GetBytesLeft() / uMIN_TREE_RECORD_BYTES)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour::ReadTreeFromChunkStream - child count %u does not fit the data",
                      uNumChildren);
        rbOk = false;
        // The partly built node is returned even on failure, since the caller has to release it.
        return pxNode;
    }
    for (u32 u = 0; u < uNumChildren && rbOk; ++u)
    {
        Vesk_Behaviour* pxChild = ReadTree(pxBrain, xStream, rbOk, uDepth + 1);
        // Without this child the position of the next record is unknown, so reading cannot go on.
        if (!pxChild)
        {
            rbOk = false;
            return pxNode;
        }
        // A child whose own read failed is linked as well, so that it is released with the tree.
        // The child's state was restored before it had a parent; AddChild is what puts an active
        // child on the walk list.
        pxNode->AddChild(pxChild);
    }
    if (rbOk && !pxNode->ReadFromChunkStream(xStream))
        rbOk = false;
    return pxNode;
}

void Vesk_Behaviour::WriteTreeToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // ReadTree depends on this order: version, type, number of direct children, their full
    // records, and the node's own state last.
    xStream << uTREE_CHUNK_VERSION;
    xStream << m_uType;
    xStream << CountChildren(true);
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->WriteTreeToChunkStream(xStream);
    WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Debug display

void Vesk_Behaviour::DebugRender(Kelto_Vector_2& rxPosition)
{
    // The position is shared by the whole tree walk, so each drawn line moves it down for the next
    // node.
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 1.0f, GetDebugColour(), 0x1000, "%s", GetName());
    rxPosition.y += 1.0f;
}

void Vesk_Behaviour::MeasureDebugTree(Kelto_Vector_2& rxPosition, f32& rfMinimum, s32& riCountdown, s32 iLimit)
{
    if (!IsActive())
        return;
    // The countdown drops for each active node, shown or not, and a line counts once it has fallen
    // to the limit. Starting at 5 with a limit of 3, the nodes that see 5 and 4 are skipped and
    // the one that sees 3 is the first shown.
    const s32 iBefore = riCountdown--;
    if (iLimit >= iBefore)
    {
        if (rxPosition.y < rfMinimum)
            rfMinimum = rxPosition.y;
        rxPosition.y += 1.0f;
    }
    rxPosition.x += 20.0f;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->MeasureDebugTree(rxPosition, rfMinimum, riCountdown, iLimit);
    rxPosition.x -= 20.0f;
}

// Visits the same nodes in the same order as MeasureDebugTree and uses the same countdown test, so
// both agree on which lines are shown. The two need to change together.
void Vesk_Behaviour::RenderDebugTree(Kelto_Vector_2& rxPosition, s32& riCountdown, s32 iLimit)
{
    if (!IsActive())
        return;
    const s32 iBefore = riCountdown--;
    if (iLimit >= iBefore)
        DebugRender(rxPosition);
    rxPosition.x += 20.0f;
    for (Vesk_Behaviour* pxChild = m_pxFirstChild; pxChild; pxChild = pxChild->m_pxNextSibling)
        pxChild->RenderDebugTree(rxPosition, riCountdown, iLimit);
    // The indent is undone on the way out, so the next sibling is drawn at this node's level.
    rxPosition.x -= 20.0f;
}
