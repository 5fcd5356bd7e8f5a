/*
 * Runs one AI's stack of behaviours. Trees are built from registered parameter trees and pushed on
 * a linked stack; the top one is updated and, when finished, popped so that the one below resumes.
 * Messages activate, pause and redirect the brain, and those posted during an update wait until it
 * ends. Movement and physics calls go to the owner, some after a priority check. The static half
 * keeps the memory pools and type registries behaviours come from: the class table must be set
 * before InitialiseStatic fills the registries.
 */
#include "project/vesk/core/vesk_brain.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functor.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_gs2actor.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_movement.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/core/vesk_system.h"
#include "kelto/independent/rendering/kelto_font.h"

// One entry more than there are pools, so that POOL_NONE is a valid index too; InitialiseStatic
// leaves its pool null.
Vesk_Brain::BehaviourPool Vesk_Brain::s_axPools[POOL_NONE + 1] = {};
// Raw bytes the pools are constructed in by placement new, which is why ShutdownStatic ends them
// with a destructor call and not with delete.
Vesk_Brain::PoolStorage Vesk_Brain::s_axPoolStorage[POOL_NONE] = {};
Kelto_Collection_HashTable<u32, u32>* Vesk_Brain::s_pxSizeRegistry = nullptr;
Kelto_Collection_HashTable<u32, Kelto_String>* Vesk_Brain::s_pxNameRegistry = nullptr;
const Vesk_BehaviourClass* Vesk_Brain::s_pxFrameworkClasses = nullptr;
u32 Vesk_Brain::s_uNumFrameworkClasses = 0;
Vesk_Brain_AnimSequences* Vesk_Brain::s_pxAnimSequences = nullptr;

namespace
{
// Stands for no entity and no node: the GUID reported when the owner fills none in, and the start
// node of a brain that has none.
const u32 uNO_GUID = 999u;
const u32 uREGISTRY_BUCKETS = 128;
const u32 uSET_PAUSED_PAYLOAD = 8;
const u32 uUSE_NODE_PAYLOAD = 6;
const u32 uSET_BEHAVIOUR_TREE_PAYLOAD = 8;
const s32 iDEBUG_TREE_LINES = 15;

// Gives the message bytes, or null when there are fewer than the caller is going to index. Longer
// messages pass, so a minimum of 6 allows reading up to byte 5.
const u8* Payload(const Kelto_Message* pxMessage, u32 uMinimumSize)
{
    if (pxMessage->GetDataSize() < uMinimumSize || !pxMessage->GetConstData())
        return nullptr;
    return static_cast<const u8*>(pxMessage->GetConstData());
}
}

// ---------------------------------------------------------------------------
// Life

Vesk_Brain::Vesk_Brain(Vesk_BrainOwner* pxOwner)
    : m_pxOwner(pxOwner),
      m_iUpdateCallbackID(-1),
      m_pxFirstBehaviour(nullptr),
      m_uFlags(INITIAL_FLAGS),
      m_uStartGS2NodeGuid(uNO_GUID),
      m_uBehaviourTreeKeyOverride(0),
      m_uLookPriority(0),
      m_uMovementPriority(0),
      m_uFacingPriority(0),
      m_iPendingAnimSequenceOperation(0),
      m_xDebugScreenPosition(0.0f, 0.0f),
      m_ucOnScreen(0),
      m_ucBreakpointsDisabled(0),
      m_uNumDebugTexts(0),
      m_uMessageBufferCount(0)
{
    m_xPhysicsTypeStack.Reserve(4);
    for (DebugText& xText : m_axDebugTexts)
    {
        xText.m_fTimeLeft = 0.0f;
        xText.m_fRangeSquared = 0.0f;
        xText.m_uColour = 0;
        xText.m_uID = 0;
    }
    Vesk_System::RegisterBrain(this);
}

// Does not empty the behaviour stack: Shutdown does that and has to run first.
Vesk_Brain::~Vesk_Brain()
{
    const bool bRegistered = (m_uFlags & FLAG_CALLBACKS_REGISTERED) || m_iUpdateCallbackID != -1;
    KELTO_ASSERT(!bRegistered,
                 "Vesk_Brain::~Vesk_Brain - callbacks are still registered - this is highly likely to cause a crash");
    // The scheduler would otherwise call into this brain after it is gone.
    if (bRegistered)
        Vesk_Brain::UnregisterUpdateCallback();
    Vesk_System::UnregisterBrain(this);
    // The queue holds copies made by PostMessage, and these belong to the brain.
    while (m_xMessageQueue.GetCount())
        Kelto_Network::FreeMessage(m_xMessageQueue.RemoveHead());
}

void Vesk_Brain::Shutdown()
{
    KELTO_ASSERT(!IsUpdatingBehaviours(), "Vesk_Brain::Shutdown - please do not shutdown whilst behaviours are mid-update");
    KELTO_ASSERT(m_xMessageQueue.GetCount() == 0,
                 "Vesk_Brain::Shutdown - we should not have messages still stored at this point");
    if (IsActive())
    {
        // Cleared before the behaviours are stopped, so whatever their stopping calls already sees
        // an inactive brain. The deactivate message keeps the same order.
        SetFlag(FLAG_ACTIVE, false);
        OnDeactivate();
    }
    // Repeats the work of OnDeactivate with no effect if that has just run, and cleans up a brain
    // that was inactive but still holds behaviours.
    UnregisterUpdateCallback();
    RemoveAllBehaviours();
}

// Reaches the whole stack, the paused behaviours under the top included. An anim sequence is sent
// again only if one has started.
void Vesk_Brain::Refresh()
{
    for (Vesk_Behaviour* pxBehaviour = m_pxFirstBehaviour; pxBehaviour; pxBehaviour = pxBehaviour->GetNextInStack())
        pxBehaviour->DoRefresh();
    if (m_xAnimSequence.m_fStartTimer != Vesk_GS2_AnimSequenceData::fNOT_STARTED)
        ResendAnimSequence();
}

void Vesk_Brain::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    ApplyBlueprintStage1(pxBlueprint);
    ApplyBlueprintStage2(pxBlueprint);
}

// ---------------------------------------------------------------------------
// Updates

void Vesk_Brain::DoPerFrameUpdate(f32 fSeconds)
{
    if (IsPaused() || !IsActive())
        return;
    KELTO_ASSERT(!ShouldCallEndUpdate(), "Vesk_Brain::DoPerFrameUpdate - DoOnEndUpdate not called when required");
    // Set before the owner is asked, so DoOnEndUpdate is due for this frame even when the owner
    // declines the update.
    SetFlag(FLAG_SHOULD_CALL_END_UPDATE, true);
    AgeDebugTexts(fSeconds);
    // Claims last one frame. At 0 any request is granted, so the first one of the frame sets the
    // level that later ones must override.
    m_uLookPriority = 0;
    m_uMovementPriority = 0;
    m_uFacingPriority = 0;
    // Starts as true, so an owner that leaves it alone lets the brain update.
    bool bUpdate = true;
    m_pxOwner->ShouldUpdate(bUpdate);
    if (!bUpdate)
        return;
    PrefetchWalk();
    // Handling a message can push or destroy behaviours. Holding messages back until the walk is
    // over keeps the tree whole while it is being updated.
    SetShouldBufferMessages(true);
    PrepareTopBehaviour();
    if (m_pxFirstBehaviour)
    {
        SetFlag(FLAG_UPDATING_BEHAVIOURS, true);
        KELTO_ASSERT((m_pxFirstBehaviour->GetSibling() == NULL),
                     "Vesk_Brain::DoPerFrameUpdate - the top behaviour should not have siblings");
        m_pxFirstBehaviour->DoPerFrameUpdate(fSeconds);
        if (m_pxFirstBehaviour->IsFinished())
        {
            // The next behaviour is activated or resumed in this same frame but gets its first
            // update in the next one.
            PopTopBehaviour();
            PrepareTopBehaviour();
        }
        // Cleared before the buffered messages are let out, so their handlers run outside the
        // update and may replace the whole stack.
        SetFlag(FLAG_UPDATING_BEHAVIOURS, false);
    }
    SetShouldBufferMessages(false);
}

// Asks the processor to load the behaviours noted as hints before the walk reaches them. It
// changes no result: a hint that no longer fits costs time, since a prefetch does not fault.
void Vesk_Brain::PrefetchWalk()
{
    for (u32 u = 0; u < m_uNumWalkHints; ++u)
    {
        // A hint is a node's address with bit 0 used as a mark, which alignment leaves free. For
        // example 0x1041 is the node at 0x1040 with its own update.
        const std::uintptr_t uHint = m_auWalkHints[u];
        const char* pcNode = reinterpret_cast<const char*>(uHint & ~std::uintptr_t(1));
        // The fields the walk reads end at byte 48, which may lie on the next line.
        __builtin_prefetch(pcNode);
        // Byte 47 is the last one the walk needs. For a node at 0x1020 and lines of 64 bytes it
        // lies at 0x104F, on the line after the first.
        __builtin_prefetch(pcNode + 47);
        // A node with its own update reads its class's fields too, which follow the base's.
        if (uHint & 1u)
        {
            __builtin_prefetch(pcNode + sizeof(Vesk_Behaviour));
            __builtin_prefetch(pcNode + sizeof(Vesk_Behaviour) + 64);
        }
    }
    // The hints serve one update and are then forgotten.
    m_uNumWalkHints = 0;
}

// The scheduler's counterpart of DoPerFrameUpdate, with the same prepare, update and pop steps
// around DoUpdate. It leaves the priorities and debug texts alone and does not call for
// DoOnEndUpdate.
void Vesk_Brain::UpdateBehaviours(f32 fSeconds)
{
    if (IsPaused() || !IsActive())
        return;
    bool bUpdate = true;
    m_pxOwner->ShouldUpdate(bUpdate);
    if (!bUpdate)
        return;
    SetShouldBufferMessages(true);
    PrepareTopBehaviour();
    if (m_pxFirstBehaviour)
    {
        SetFlag(FLAG_UPDATING_BEHAVIOURS, true);
        KELTO_ASSERT((m_pxFirstBehaviour->GetSibling() == NULL),
                     "Vesk_Brain::UpdateBehaviours - the top behaviour should not have siblings");
        m_pxFirstBehaviour->DoUpdate(fSeconds);
        if (m_pxFirstBehaviour->IsFinished())
        {
            PopTopBehaviour();
            PrepareTopBehaviour();
        }
        SetFlag(FLAG_UPDATING_BEHAVIOURS, false);
    }
    SetShouldBufferMessages(false);
}

// Closes the frame that DoPerFrameUpdate opened. Until it has run, the next DoPerFrameUpdate
// asserts.
void Vesk_Brain::DoOnEndUpdate()
{
    ApplyPendingAnimSequenceOperation();
    SetFlag(FLAG_SHOULD_CALL_END_UPDATE, false);
}

void Vesk_Brain::RegisterUpdateCallback()
{
    // An ID of -1 means not registered, so a second call does not register the brain twice with
    // the scheduler.
    if (m_iUpdateCallbackID == -1)
        m_iUpdateCallbackID = Vesk_System::GetBehaviourScheduler().RegisterCallback(
            fUPDATE_PERIOD, Kelto_Callback1_Method<Vesk_Brain, f32>(&Vesk_Brain::UpdateBehaviours, this));
    SetFlag(FLAG_CALLBACKS_REGISTERED, true);
}

void Vesk_Brain::UnregisterUpdateCallback()
{
    SetFlag(FLAG_CALLBACKS_REGISTERED, false);
    if (m_iUpdateCallbackID != -1)
    {
        Vesk_System::GetBehaviourScheduler().UnregisterCallback(m_iUpdateCallbackID);
        m_iUpdateCallbackID = -1;
    }
}

void Vesk_Brain::RequestImmediateUpdate()
{
    // Does nothing for a brain without a callback, which includes a paused one.
    if (m_iUpdateCallbackID != -1)
        Vesk_System::GetBehaviourScheduler().RequestImmediateUpdate(m_iUpdateCallbackID);
}

void Vesk_Brain::OnActivate()
{
    // The behaviours are put on the stack without being started; the first update activates them.
    // HandleMessage sets the active flag after this returns, so IsActive is still false in here.
    CreateInitialBehaviours();
    RegisterUpdateCallback();
}

void Vesk_Brain::OnDeactivate()
{
    UnregisterUpdateCallback();
    RemoveAllBehaviours();
}

void Vesk_Brain::OnPause()
{
    // Pausing the top is enough: PushBehaviour has already paused an active behaviour when it put
    // another above it.
    if (m_pxFirstBehaviour)
        m_pxFirstBehaviour->Pause();
    UnregisterUpdateCallback();
}

void Vesk_Brain::OnUnpause()
{
    RegisterUpdateCallback();
    if (m_pxFirstBehaviour)
        m_pxFirstBehaviour->Resume();
}

// ---------------------------------------------------------------------------
// Behaviour stack

void Vesk_Brain::CreateInitialBehaviours()
{
    // The tree goes on first, so the game-scene actor pushed after it runs on top and the tree
    // takes over when the actor finishes.
    PushBehaviourTree(GetBehaviourTreeKey(), false);
    if (m_uStartGS2NodeGuid != uNO_GUID)
    {
        // The actor sends itself the node when it starts.
        if (Vesk_Behaviour* pxActor = PushBehaviourOfType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, false))
            if (pxActor->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR))
            {
                // Pushed without a start, so the node and the teleport option are in place before
                // the first update activates the actor.
                Vesk_Behaviour_GS2Actor* pxGS2Actor = static_cast<Vesk_Behaviour_GS2Actor*>(pxActor);
                pxGS2Actor->SetStartNodeGuid(m_uStartGS2NodeGuid);
                pxGS2Actor->SetTeleportToStartNode((m_uFlags & FLAG_GS2_START_OPTION) != 0);
            }
        // Used once, even if the actor could not be built: the next activation begins with the
        // tree alone unless a node is set again.
        m_uStartGS2NodeGuid = uNO_GUID;
    }
}

// Puts a behaviour on top of the stack and returns it, or destroys it and returns null when it
// fails to start. The caller must not use its own pointer after null. The behaviour passed in must
// not be null.
Vesk_Behaviour* Vesk_Brain::PushBehaviour(Vesk_Behaviour* pxBehaviour, bool bStart, bool bStartTree)
{
    Vesk_Behaviour* pxOldTop = m_pxFirstBehaviour;
    if (pxOldTop && pxOldTop->IsActive())
        pxOldTop->Pause();
    // Without bStart the behaviour goes on the stack idle, and PrepareTopBehaviour activates it
    // later. bStartTree chooses between Start, as used for a single type, and Activate, as used
    // for a built tree.
    if (!bStart || (bStartTree ? pxBehaviour->Start() : pxBehaviour->Activate()))
    {
        // Linked only after a successful start, so the old top is still the head of the stack
        // while Start or Activate runs.
        pxBehaviour->SetNextInStack(pxOldTop);
        m_pxFirstBehaviour = pxBehaviour;
        return pxBehaviour;
    }
    pxBehaviour->Stop();
    DestroyBehaviour(pxBehaviour);
    // The old top was paused for a behaviour that never took its place, so it runs on.
    if (pxOldTop && pxOldTop->IsActive())
        pxOldTop->Resume();
    return nullptr;
}

Vesk_Behaviour* Vesk_Brain::PushBehaviourOfType(u32 uType, bool bStart)
{
    Vesk_Behaviour* pxBehaviour = CreateBehaviour(uType);
    if (!pxBehaviour)
        return nullptr;
    return PushBehaviour(pxBehaviour, bStart, true);
}

// Returns null without a report when the key has no tree, the tree has no root or the root is
// disabled. The behaviours are built anew for each push; the registered parameters are only read.
Vesk_Behaviour* Vesk_Brain::PushBehaviourTree(u32 uTreeKey, bool bStart)
{
    const Vesk_BehaviourTree* pxTree = Vesk_BehaviourTree_System::FindTree(uTreeKey);
    const Vesk_BehaviourParams* pxRoot = pxTree ? pxTree->GetRootNode() : nullptr;
    if (!pxRoot)
        return nullptr;
    bool bSuccess = true;
    Vesk_Behaviour* pxBehaviour = BuildBehaviourTree(pxRoot, uTreeKey, bSuccess);
    if (!pxBehaviour)
        return nullptr;
    // A node below the root could not be made. What was built is discarded from its root, so a
    // tree never runs with a part missing through failure.
    if (!bSuccess)
    {
        DestroyBehaviour(pxBehaviour);
        return nullptr;
    }
    return PushBehaviour(pxBehaviour, bStart, false);
}

// Builds the behaviour of a node and, by recursion, those of its children. Null has two meanings:
// for a disabled node rbSuccess stays true and the tree is built without that branch, while for a
// type that cannot be created it turns false and ends the whole build.
Vesk_Behaviour* Vesk_Brain::BuildBehaviourTree(const Vesk_BehaviourParams* pxNode, u32 uTreeKey, bool& rbSuccess)
{
    if (!pxNode || !pxNode->IsEnabled() || !rbSuccess)
        return nullptr;
    Vesk_Behaviour* pxBehaviour = CreateBehaviour(pxNode->GetBehaviourType());
    if (!pxBehaviour)
    {
        rbSuccess = false;
        return nullptr;
    }
    for (const Vesk_BehaviourParams* pxChild = pxNode->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        if (!pxChild->IsEnabled())
            continue;
        Vesk_Behaviour* pxBuilt = BuildBehaviourTree(pxChild, uTreeKey, rbSuccess);
        if (pxBuilt)
            pxBehaviour->AddChild(pxBuilt);
        // The child is already attached, so the caller can destroy everything built so far from
        // the root.
        if (!rbSuccess)
            return pxBehaviour;
    }
    // The children are attached before HandleParams, which can therefore rely on them. The key
    // comes first too, since it is what finds the parameters again in the registry.
    pxBehaviour->SetTreeKey(uTreeKey);
    pxBehaviour->HandleParams(pxNode);
    return pxBehaviour;
}

void Vesk_Brain::PopTopBehaviour()
{
    Vesk_Behaviour* pxTop = m_pxFirstBehaviour;
    if (!pxTop)
        return;
    // Taken off the stack before Stop, so code that Stop calls sees the next behaviour as the top
    // and cannot pop this one a second time. The new top is not resumed here; PrepareTopBehaviour
    // does that.
    m_pxFirstBehaviour = pxTop->GetNextInStack();
    pxTop->SetNextInStack(nullptr);
    pxTop->Stop();
    DestroyBehaviour(pxTop);
}

void Vesk_Brain::RemoveAllBehaviours()
{
    while (m_pxFirstBehaviour)
        PopTopBehaviour();
}

// Adds a behaviour that gets its turn once everything above it is gone. It is neither started nor
// paused here. On an empty stack it becomes the top.
void Vesk_Brain::AppendBehaviourAtBottom(Vesk_Behaviour* pxBehaviour)
{
    if (!pxBehaviour)
        return;
    pxBehaviour->SetNextInStack(nullptr);
    if (!m_pxFirstBehaviour)
    {
        m_pxFirstBehaviour = pxBehaviour;
        return;
    }
    Vesk_Behaviour* pxLast = m_pxFirstBehaviour;
    while (pxLast->GetNextInStack())
        pxLast = pxLast->GetNextInStack();
    pxLast->SetNextInStack(pxBehaviour);
}

// Leaves either a running top behaviour or an empty stack. If the top fails to activate and a
// paused tree lies below it, the first pass pops the top, the second resumes the paused tree, and
// the loop ends there.
void Vesk_Brain::PrepareTopBehaviour()
{
    while (Vesk_Behaviour* pxTop = m_pxFirstBehaviour)
    {
        // A running top is accepted even if it has finished; the update functions test for that
        // after updating it.
        if (pxTop->IsActive() && !pxTop->IsPaused())
            return;
        bool bActive = true;
        if (pxTop->IsPaused())
            pxTop->Resume();
        else
            bActive = pxTop->Activate();
        if (bActive && !pxTop->IsFinished())
            return;
        // Finished and failing trees fall through to the tree below.
        PopTopBehaviour();
    }
}

// The brain's own variables hide those of the same key in the behaviours, and among these the one
// nearest the top wins. Null means that none has the key.
Kelto_Any_Type* Vesk_Brain::FindVariableInStack(const Kelto_Any_BlackboardVar& xKey)
{
    if (Kelto_Any_Type* pxVariable = FindVariable(xKey))
        return pxVariable;
    for (Vesk_Behaviour* pxBehaviour = m_pxFirstBehaviour; pxBehaviour; pxBehaviour = pxBehaviour->GetNextInStack())
        if (Kelto_Any_Type* pxVariable = pxBehaviour->FindVariableInSubtree(xKey))
            return pxVariable;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Messages

void Vesk_Brain::PostMessage(const Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return;
    if (m_uMessageBufferCount > 0)
    {
        // The caller keeps its message and may release it before the queue is drained, so a copy
        // is stored. If no copy can be made, the message is dropped.
        Kelto_Message* pxCopy = Kelto_Network::CopyMessage(pxMessage, false);
        if (pxCopy)
            m_xMessageQueue.AddToList(pxCopy, false);
        return;
    }
    HandleMessage(pxMessage);
}

// Calls nest and must come in pairs. Going from 2 to 1 just lowers the count; going from 1 to 0
// first delivers the queue. A handler that opens and closes its own pair during that flush moves
// from 1 to 2 and back, so the flush does not start again inside itself.
void Vesk_Brain::SetShouldBufferMessages(bool bBuffer)
{
    if (bBuffer)
    {
        ++m_uMessageBufferCount;
        return;
    }
    KELTO_ASSERT(m_uMessageBufferCount > 0, "Vesk_Brain::SetShouldBufferMessages - buffer count going negative");
    if (m_uMessageBufferCount == 0)
        return;
    // Still buffering while the queue drains, so that what the handlers post
    // joins the end of this same flush.
    if (m_uMessageBufferCount == 1)
        FlushMessages();
    --m_uMessageBufferCount;
}

// Delivers in order of arrival until the queue is empty, including messages posted meanwhile.
// Handlers that keep answering with new posts would keep this loop going.
void Vesk_Brain::FlushMessages()
{
    while (m_xMessageQueue.GetCount())
    {
        // Off the queue before it is handled, so this function alone owns the message and frees it
        // below.
        Kelto_Message* pxMessage = m_xMessageQueue.RemoveHead();
        const bool bHandled = HandleMessage(pxMessage);
        KELTO_ASSERTF(bHandled,
                      "Vesk_Brain::FlushMessages - queued message not handled. From Guid: %u , To Guid: %u , "
                      "MessageID : %u , Message Description: %s",
                      pxMessage->GetFromGuid(), pxMessage->GetToGuid(), static_cast<u32>(pxMessage->GetID()),
                      Kelto_Network::GetMsgIDName(pxMessage->GetID()));
        Kelto_Network::FreeMessage(pxMessage);
    }
}

// Offers the message to the top behaviour only. With an empty stack the answer is false, which
// means not handled.
bool Vesk_Brain::PassOn(const Kelto_Message* pxMessage)
{
    return m_pxFirstBehaviour && m_pxFirstBehaviour->DoHandleMessage(pxMessage);
}

// Acts on the messages that concern the brain itself and passes the rest to the top behaviour.
// False makes FlushMessages assert, so cases that ignore a message on purpose answer true.
bool Vesk_Brain::HandleMessage(const Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_ACTIVATE:
        if (!IsActive())
        {
            OnActivate();
            SetFlag(FLAG_ACTIVE, true);
        }
        return true;
    case KELTO_MSG_DEACTIVATE:
        if (IsActive())
        {
            SetFlag(FLAG_ACTIVE, false);
            OnDeactivate();
        }
        return true;
    case KELTO_MSG_VESK_SET_PAUSED:
    {
        const u8* pucData = Payload(pxMessage, uSET_PAUSED_PAYLOAD);
        if (pucData && IsActive())
        {
            // Byte 4 is the wanted state. A message that repeats the present state is ignored, so
            // OnPause and OnUnpause run in turn.
            const bool bPaused = pucData[4] != 0;
            if (bPaused != IsPaused())
            {
                if (bPaused)
                    OnPause();
                else
                    OnUnpause();
                SetFlag(FLAG_PAUSED, bPaused);
            }
        }
        return true;
    }
    case KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE:
        // A brain that cannot build the game-scene actor stays as it is: a level's attractor pulses its
        // actors again and again, and each would be a report.
        if (!IsActive() || HasGS2ActorBehaviour() || GetBehaviourSize(VESK_BEHAVIOUR_TYPE_GS2_ACTOR) == 0)
            return true;
        // The new actor is now the top, so passing on the same pulse delivers it to the actor. If
        // an actor is already there, the pulse has been dropped above.
        PushBehaviourOfType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, true);
        return PassOn(pxMessage);
    case KELTO_MSG_VESK_GS2_USE_NODE:
    {
        if (!IsActive())
            return true;
        const u8* pucData = Payload(pxMessage, uUSE_NODE_PAYLOAD);
        // A non-zero byte 5 asks for a new actor on top of one already running. A payload that is
        // too short counts as zero here, yet the message is still passed on.
        const bool bNewActor = pucData && pucData[5] != 0;
        if ((bNewActor || !HasGS2ActorBehaviour()) && GetBehaviourSize(VESK_BEHAVIOUR_TYPE_GS2_ACTOR) != 0)
            PushBehaviourOfType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, true);
        return PassOn(pxMessage);
    }
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_LEAVE_NODE:
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL:
        // With no actor there is nobody to act on these, and that is no error.
        return HasGS2ActorBehaviour() ? PassOn(pxMessage) : true;
    case KELTO_MSG_VESK_SET_BEHAVIOUR_TREE:
    {
        // The tree is not changed while game-scene animation runs.
        if (HasGS2ActorBehaviour())
            return PassOn(pxMessage);
        if (!IsActive())
            return false;
        const u8* pucData = Payload(pxMessage, uSET_BEHAVIOUR_TREE_PAYLOAD);
        if (!pucData)
            return true;
        u32 uMode = 0;
        u32 uTreeKey = 0;
        pxMessage->ReadU32(0, uMode);
        pxMessage->ReadU32(4, uTreeKey);
        // Mode 0 puts the tree above the present stack, which continues when the tree is done.
        // Mode 1 empties the stack first, so a key without a tree leaves the brain with no
        // behaviour. Other modes change nothing but count as handled.
        if (uMode == 0)
        {
            PushBehaviourTree(uTreeKey, true);
        }
        else if (uMode == 1)
        {
            RemoveAllBehaviours();
            PushBehaviourTree(uTreeKey, true);
        }
        return true;
    }
    default:
        return PassOn(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// Owner facade

u32 Vesk_Brain::GetOwnerGUID() const
{
    // Filled beforehand, so an owner that gives no GUID reports 999 and not a random number.
    u32 uGuid = uNO_GUID;
    m_pxOwner->GetGUID(uGuid);
    return uGuid;
}

// The calls from here to PopPhysicsType go straight to the owner without a priority check, unlike
// SetMovementVelocity, SetOrientation and FaceDirection below.
void Vesk_Brain::GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash) { m_pxOwner->GetPosition(rxPosition, uMarkerHash); }
bool Vesk_Brain::SetPosition(const Kelto_Vector_3& xPosition, bool bForce) { return m_pxOwner->MoveTo(xPosition, bForce); }
void Vesk_Brain::GetPhysicsVelocity(Kelto_Vector_3& rxVelocity) { m_pxOwner->GetVelocity(rxVelocity); }
void Vesk_Brain::GetOrientation(Kelto_Matrix_3x3& rxOrientation) { m_pxOwner->GetOrientation(rxOrientation); }
void Vesk_Brain::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotify)
{
    m_pxOwner->Teleport(xPosition, xOrientation, bNotify);
}
void Vesk_Brain::SetBroadphaseEnabled(bool bEnabled) { m_pxOwner->SetInBroadphase(bEnabled); }
// Flag A is collision with the environment, the same setting SetOwnerCollision changes; flag B is
// the use of the contact solver.
bool Vesk_Brain::GetPhysicsFlagA() { return m_pxOwner->GetCollideWithEnvironment(); }
void Vesk_Brain::SetPhysicsFlagA(bool bValue) { m_pxOwner->SetCollideWithEnvironment(bValue); }
bool Vesk_Brain::GetPhysicsFlagB() { return m_pxOwner->GetUseContactSolver(); }
void Vesk_Brain::SetPhysicsFlagB(bool bValue) { m_pxOwner->SetUseContactSolver(bValue); }
bool Vesk_Brain::GetRootMotion(Kelto_Vector_3& rxMotion) { return m_pxOwner->GetRootMotion(rxMotion); }
bool Vesk_Brain::GetRootDeltaPositionAndAngle(Kelto_Vector_3& rxPosition, f32& rfAngle)
{
    return m_pxOwner->GetRootMotionValue(rxPosition, rfAngle);
}
bool Vesk_Brain::GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation)
{
    return m_pxOwner->GetRootDeltaTransform(rxPosition, rxRotation);
}
bool Vesk_Brain::GetCollisionBounds(Kelto_Bounding_Box& rxBox) { return m_pxOwner->GetLocalBounds(rxBox); }
bool Vesk_Brain::GetPhysicsIdentifiers(s32& riFirst, s32& riSecond) { return m_pxOwner->GetPhysicsInfo(riFirst, riSecond); }
void Vesk_Brain::SetPhysicsType(s32 iType) { m_pxOwner->SetPhysicsType(iType); }
void Vesk_Brain::PlayDialogueEvent(u32 uHash) { m_pxOwner->PlayDialogueEvent(uHash); }
bool Vesk_Brain::IsPlayingDialogue(u32 uHash) { return m_pxOwner->IsDialoguePlaying(uHash); }
void Vesk_Brain::PlaySoundEvent(u32 uHash) { m_pxOwner->PlaySoundEvent(uHash); }
bool Vesk_Brain::IsPlayingSoundEvent(u32 uHash) { return m_pxOwner->IsSoundEventPlaying(uHash); }
void Vesk_Brain::GetOwnerName(Kelto_String& rsName) { m_pxOwner->GetDebugName(rsName); }

void Vesk_Brain::SetOwnerCollision(bool bOn) { m_pxOwner->SetCollideWithEnvironment(bOn); }

// Saves the owner's present type and sets a new one; each push needs a PopPhysicsType. Starting
// from type 2, pushing 5 and then 7 saves 2 and 5, and two pops restore 5 and then 2.
void Vesk_Brain::PushPhysicsType(s32 iType)
{
    s32 iCurrent = 0;
    m_pxOwner->GetPhysicsType(iCurrent);
    // Room is made before PushBack, doubling from 4 to 8 to 16, so the stack is never pushed to
    // while full.
    if (m_xPhysicsTypeStack.GetSize() == m_xPhysicsTypeStack.GetCapacity())
        m_xPhysicsTypeStack.Reserve(m_xPhysicsTypeStack.GetCapacity() ? m_xPhysicsTypeStack.GetCapacity() * 2 : 4);
    m_xPhysicsTypeStack.PushBack(iCurrent);
    SetPhysicsType(iType);
}

bool Vesk_Brain::PopPhysicsType()
{
    const u32 uSize = m_xPhysicsTypeStack.GetSize();
    // Nothing was saved, and the owner keeps its present type.
    if (uSize == 0)
        return false;
    SetPhysicsType(m_xPhysicsTypeStack[uSize - 1]);
    m_xPhysicsTypeStack.Erase(uSize - 1);
    return true;
}

// Tells whether a request may take over a channel held at uCurrent. The levels are not a plain
// ranking: 3 can replace 5, but 5 cannot replace 3. Levels 3 and 4 yield only to each other or
// themselves, while 0 and anything above 6 yield to all.
bool Vesk_Brain::CanOverridePriority(u32 uCurrent, u32 uNew)
{
    switch (uCurrent)
    {
    case 1:
        return uNew != 0;
    case 2:
        return uNew >= 2 && uNew <= 4;
    case 3:
    case 4:
        return uNew == 3 || uNew == 4;
    case 5:
    case 6:
        return uNew > 1;
    default:
        return true;
    }
}

// The channel takes the priority of whichever request was granted, even a lower one. If it stands
// at 4 and an immediate request comes with 1, it drops to 1, and an ordinary request with 2 is
// then granted as well.
bool Vesk_Brain::GrantRequest(u32& ruChannel, const Vesk_Brain_FacingRequest& xRequest)
{
    if (!xRequest.IsImmediate() && !CanOverridePriority(ruChannel, xRequest.m_uPriority))
        return false;
    ruChannel = xRequest.m_uPriority;
    return true;
}

void Vesk_Brain::SetMovementVelocity(const Kelto_Vector_3& xVelocity, const Vesk_Brain_FacingRequest& xRequest)
{
    if (GrantRequest(m_uMovementPriority, xRequest))
        m_pxOwner->SetLinearVelocity(xVelocity);
}

// Shares the facing channel with FaceDirection, so either can block the other for the rest of the
// frame.
void Vesk_Brain::SetOrientation(const Kelto_Matrix_3x3& xOrientation, const Vesk_Brain_FacingRequest& xRequest)
{
    if (GrantRequest(m_uFacingPriority, xRequest))
        m_pxOwner->SetOrientation(xOrientation);
}

// Turns the owner towards a direction while keeping its up axis. With up (0,1,0) and direction
// (0,1,1), the right axis becomes (1,0,0) and forward (0,0,1): the part of the direction along the
// up axis is lost.
void Vesk_Brain::FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest)
{
    if (!GrantRequest(m_uFacingPriority, xRequest))
        return;
    Kelto_Matrix_3x3 xOrientation;
    m_pxOwner->GetOrientation(xOrientation);
    Kelto_Vector_3 xUp = xOrientation.GetColumn1();
    xUp.Normalise();
    Kelto_Vector_3 xRight = xUp ^ xDirection;
    // The cross product vanishes when the direction is zero or lies along the up axis, and
    // normalising it would give no valid axis.
    if (xRight.MagnitudeSquared() < 1e-12f)
    {
        // No usable heading: keep the up axis and complete the frame from it.
        const Kelto_Vector_3 xAny = (xUp.x * xUp.x < 0.81f) ? Kelto_Vector_3(1.0f, 0.0f, 0.0f)
                                                             : Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        // The helper axis must not be near the up axis either. The x axis serves unless the x part
        // of up reaches 0.9 in size (0.81 squared), and then z does.
        xRight = xUp ^ xAny;
    }
    xRight.Normalise();
    Kelto_Vector_3 xForward = xRight ^ xUp;
    xForward.Normalise();
    xOrientation.SetColumns(xRight, xUp, xForward);
    m_pxOwner->SetOrientation(xOrientation);
}

f32 Vesk_Brain::GetRootMotionSpeedFactor()
{
    Kelto_Vector_3 xMotion(0.0f, 0.0f, 0.0f);
    if (!m_pxOwner->GetRootMotion(xMotion))
        return 2.0f;
    // A motion of length 7.5 gives 3. Length 3 gives 1.2, which is raised to 2, and length 20
    // gives 8, which is cut to 4. Without root motion the answer is the lower limit.
    const f32 fFactor = xMotion.Magnitude() / 10.0f * 4.0f;
    return std::min(4.0f, std::max(2.0f, fFactor));
}

// A non-zero override wins over the owner's blueprint parameter. With neither, the key is 0, and
// PushBehaviourTree then finds a tree only if one is registered under 0.
u32 Vesk_Brain::GetBehaviourTreeKey()
{
    if (m_uBehaviourTreeKeyOverride)
        return m_uBehaviourTreeKeyOverride;
    u32 uTypeHash = 0;
    u32 uBlueprintHash = 0;
    m_pxOwner->GetBlueprintHashes(uTypeHash, uBlueprintHash);
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uTypeHash, uBlueprintHash);
    Kelto_Value xValue;
    if (pxBlueprint && pxBlueprint->GetParameterValue(uBEHAVIOUR_TREE_KEY_PARAMETER, xValue))
        return xValue.GetHash();
    return 0;
}

bool Vesk_Brain::IsUsingGS2Node(u32 uNodeGuid)
{
    // The count of registered actors spares the search through the stack when there is none.
    if (!HasGS2ActorBehaviour())
        return false;
    for (Vesk_Behaviour* pxStacked = m_pxFirstBehaviour; pxStacked; pxStacked = pxStacked->GetNextInStack())
    {
        // The actor may be the stacked behaviour itself or sit somewhere inside its tree. Paused
        // entries are searched too, so a node stays in use while another behaviour runs above its
        // actor.
        Vesk_Behaviour* pxActor = pxStacked->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR)
                                      ? pxStacked
                                      : pxStacked->FindChildWithType(VESK_BEHAVIOUR_TYPE_GS2_ACTOR, true);
        if (pxActor && pxActor->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR) &&
            static_cast<Vesk_Behaviour_GS2Actor*>(pxActor)->GetCurrentGuid() == uNodeGuid)
            return true;
    }
    return false;
}

const Kelto_Navigation::ArrivalParams& Vesk_Brain::GetPathRefineParameters()
{
    return Kelto_Navigation::s_xDefaultArrivalParams;
}

const Kelto_Navigation::TestParams& Vesk_Brain::GetPathSearchParameters()
{
    return Kelto_Navigation::s_xDefaultTestParams;
}

// The functor must go back through ReleasePathSearch. Null means there is no navigation system, or
// that it supplied none.
Kelto_Navigation::NavigationFunctor* Vesk_Brain::AcquirePathSearch(u32 uType)
{
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    return pxSystem ? pxSystem->CreateSearchFunctor(uType) : nullptr;
}

void Vesk_Brain::ReleasePathSearch(Kelto_Navigation::NavigationFunctor* pxFunctor)
{
    if (Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance())
        pxSystem->DestroySearchFunctor(pxFunctor);
}

// Climbs from the parent, so the behaviour itself is not considered, and the nearest modifier
// above it hides those further up. Null when there is none or no behaviour was given.
const Vesk_BehaviourParams* Vesk_Brain::FindPathFindModifier(Vesk_Behaviour* pxBehaviour)
{
    for (Vesk_Behaviour* pxAncestor = pxBehaviour ? pxBehaviour->GetParent() : nullptr; pxAncestor;
         pxAncestor = pxAncestor->GetParent())
        if (pxAncestor->IsBaseOrDerivativeOf(VESK_BP_TYPE_BTD_MODIFY_PATH_FIND))
            return pxAncestor->GetParams();
    return nullptr;
}

// The nearest speed decorator above the behaviour decides; 0 means there is none, or that it asks
// for 0.
f32 Vesk_Brain::GetMovementSpeed(Vesk_Behaviour* pxBehaviour)
{
    for (Vesk_Behaviour* pxAncestor = pxBehaviour ? pxBehaviour->GetParent() : nullptr; pxAncestor;
         pxAncestor = pxAncestor->GetParent())
        if (pxAncestor->IsBaseOrDerivativeOf(VESK_BP_TYPE_BTD_SPEED))
            return static_cast<Vesk_Behaviour_BTD_Speed*>(pxAncestor)->GetSpeed();
    return 0.0f;
}

f32 Vesk_Brain::GetLookAheadDistance()
{
    Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
    GetPhysicsVelocity(xVelocity);
    // Grows with speed: 1 when standing still, 4 at a speed of 6.
    return 1.0f + 0.5f * xVelocity.Magnitude();
}

// ---------------------------------------------------------------------------
// Game-scene actors and debug texts

void Vesk_Brain::RegisterGS2Actor()
{
    const u32 uCount = GetGS2ActorCount();
    KELTO_ASSERTF(uCount < 255u, "%s",
                  "Attempting to register a GS2 actor behaviour, but we only allow 255 registrations at once. May be a "
                  "registration mismatch somewhere.\n");
    // The count shares m_uFlags with the brain's flags, so its bits are cleared and set again
    // without touching the others. At 255 it stays as it is, and the extra actor is not counted.
    if (uCount < 255u)
        m_uFlags = (m_uFlags & ~GS2_ACTOR_COUNT_MASK) | ((uCount + 1) << GS2_ACTOR_COUNT_SHIFT);
}

void Vesk_Brain::UnregisterGS2Actor()
{
    const u32 uCount = GetGS2ActorCount();
    KELTO_ASSERTF(uCount > 0u, "%s",
                  "Attempting to deregister a GS2 actor behaviour, but we have none registered.\n");
    // A call too many leaves the count at 0, where a subtraction would wrap round.
    if (uCount > 0u)
        m_uFlags = (m_uFlags & ~GS2_ACTOR_COUNT_MASK) | ((uCount - 1) << GS2_ACTOR_COUNT_SHIFT);
}

void Vesk_Brain::AddDebugText(const char* szText, f32 fSeconds, f32 fRange, u32 uColour, u32 uID)
{
    const f32 fRangeSquared = fRange * fRange;
    for (u32 u = 0; u < m_uNumDebugTexts; ++u)
    {
        DebugText& xText = m_axDebugTexts[u];
        // The same text or the same non-zero ID refreshes the entry already there, so a caller may
        // add its text each frame without filling the list. An ID of 0 matches nothing.
        if (xText.m_sText == (szText ? szText : "") || (uID != 0 && xText.m_uID == uID))
        {
            xText.m_sText = szText ? szText : "";
            xText.m_uColour = uColour;
            // Time and range can grow but not shrink: with 2 seconds left, a refresh for 1 second
            // leaves 2.
            xText.m_fTimeLeft = std::max(xText.m_fTimeLeft, fSeconds);
            xText.m_fRangeSquared = std::max(xText.m_fRangeSquared, fRangeSquared);
            return;
        }
    }
    // With the list full the new text is dropped and the older ones stay.
    if (m_uNumDebugTexts >= uMAX_DEBUG_TEXTS)
        return;
    DebugText& xText = m_axDebugTexts[m_uNumDebugTexts++];
    xText.m_fTimeLeft = fSeconds;
    xText.m_fRangeSquared = fRangeSquared;
    xText.m_uColour = uColour;
    xText.m_uID = uID;
    xText.m_sText = szText ? szText : "";
}

// Removes the texts whose time has run out and closes the gaps in place, keeping the order. If the
// second of three expires, the third moves to slot 1 and the count becomes 2.
void Vesk_Brain::AgeDebugTexts(f32 fSeconds)
{
    u32 uKept = 0;
    for (u32 u = 0; u < m_uNumDebugTexts; ++u)
    {
        DebugText& xText = m_axDebugTexts[u];
        xText.m_fTimeLeft -= fSeconds;
        if (xText.m_fTimeLeft <= 0.0f)
            continue;
        if (uKept != u)
        {
            DebugText& xTo = m_axDebugTexts[uKept];
            xTo.m_fTimeLeft = xText.m_fTimeLeft;
            xTo.m_fRangeSquared = xText.m_fRangeSquared;
            xTo.m_uColour = xText.m_uColour;
            xTo.m_uID = xText.m_uID;
            xTo.m_sText = xText.m_sText;
        }
        ++uKept;
    }
    m_uNumDebugTexts = uKept;
}

// ---------------------------------------------------------------------------
// Debug display: nothing is drawn on the console server.

bool Vesk_Brain::UpdateScreenPosition()
{
    Kelto_Vector_3 xPosition;
    GetPosition(xPosition, 0);
    // The projection overwrites the position with screen coordinates, and a z above 0 is required
    // besides. Off screen, the last good position is kept, but RenderDebugInfo does not use it.
    const bool bOnScreen = Kelto_Camera::ProjectToScreen(xPosition, true) && xPosition.z > 0.0f;
    m_ucOnScreen = bOnScreen ? 1 : 0;
    if (bOnScreen)
        m_xDebugScreenPosition = Kelto_Vector_2(xPosition.x, xPosition.y);
    return bOnScreen;
}

void Vesk_Brain::RenderDebugTexts()
{
    static const u32 s_uEYES = Kelto_GetHashID("eyes");
    Kelto_Vector_3 xAt;
    GetPosition(xAt, s_uEYES);
    xAt.y -= 1.0f;
    if (!Kelto_Camera::ProjectToScreen(xAt, true) || xAt.z <= 0.0f)
        return;
    // No camera looks at the world on this server: every text is within its range (distance 0).
    f32 fY = xAt.y;
    // Runs from the newest text to the oldest, lowering y by one font height each time. The test
    // before the decrement also copes with an empty list, where an unsigned index would wrap.
    for (u32 u = m_uNumDebugTexts; u-- > 0;)
    {
        const DebugText& rxText = m_axDebugTexts[u];
        if (rxText.m_fRangeSquared < 0.0f)
            continue;
        Kelto_Font_System::Printf(xAt.x, fY, 1.0f, rxText.m_uColour, 0x1000, "%s", rxText.m_sText.GetString());
        fY -= Kelto_Font_System::GetFontHeight();
    }
}

void Vesk_Brain::RenderDebugInfo()
{
    if (!m_ucOnScreen || !m_pxFirstBehaviour)
        return;
    Kelto_Font_System::Printf(m_xDebugScreenPosition.x, m_xDebugScreenPosition.y, 0.5f, 0xFFFFFFFF, 0x1000, "Guid: %u",
                              GetOwnerGUID());
    Kelto_Vector_2 xPosition = m_xDebugScreenPosition;
    s32 iCountdown = static_cast<s32>(m_pxFirstBehaviour->CountActive());
    f32 fMinimum = xPosition.y;
    m_pxFirstBehaviour->MeasureDebugTree(xPosition, fMinimum, iCountdown, iDEBUG_TREE_LINES);
    // The measuring pass works on the position and the countdown, so both are set back to the same
    // start before the tree is drawn.
    xPosition = m_xDebugScreenPosition;
    iCountdown = static_cast<s32>(m_pxFirstBehaviour->CountActive());
    m_pxFirstBehaviour->RenderDebugTree(xPosition, iCountdown, iDEBUG_TREE_LINES);
}

void Vesk_Brain::RenderDebug()
{
    Kelto_Font_System::SelectDefaultFont();
    if (Vesk_System::GetActorRenderLevel() != 0)
        return;
    RenderDebugTexts();
    // Has to come before RenderDebugInfo, which depends on the on-screen mark and the position set
    // here. RenderDebugTexts projects its own point.
    UpdateScreenPosition();
    RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// Pools and type registry

bool Vesk_Brain::IsFrameworkBehaviourType(u32 uType)
{
    return (uType >= 5 && uType <= 9) || (uType >= 101 && uType <= 123) || (uType >= 701 && uType <= 706) ||
           (uType >= 801 && uType <= 816) || uType == 901 || (uType >= 903 && uType <= 923);
}

// Keeps the pointer and does not copy the table, so the table must outlive its use here.
// CreateBehaviourHere reads it at each creation, while sizes and names are taken over once, in
// InitialiseStatic.
void Vesk_Brain::SetFrameworkBehaviourClasses(const Vesk_BehaviourClass* pxClasses, u32 uNumClasses)
{
    s_pxFrameworkClasses = pxClasses;
    s_uNumFrameworkClasses = pxClasses ? uNumClasses : 0;
}

const Vesk_BehaviourClass* Vesk_Brain::FindFrameworkClass(u32 uType)
{
    for (u32 u = 0; u < s_uNumFrameworkClasses; ++u)
        if (s_pxFrameworkClasses[u].m_uType == uType)
            return &s_pxFrameworkClasses[u];
    return nullptr;
}

void Vesk_Brain::InitialiseStatic()
{
    // Behaviours are built and destroyed on the main thread only, many a frame
    // as trees start and stop: the pools take no lock and keep one emptied block
    // while others are in use.
    const u32 uPoolOptions = Kelto_MemPool::OPTION_SINGLE_THREAD | Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK;
    const struct
    {
        u32 uPerBlock;
        u32 uSize;
        int iLine; // each pool's blocks are reported under a line of their own
    } axPools[POOL_NONE] = {{uSMALL_BEHAVIOURS_PER_BLOCK, uSMALL_BEHAVIOUR_SIZE, __LINE__},
                            {uMEDIUM_BEHAVIOURS_PER_BLOCK, uMEDIUM_BEHAVIOUR_SIZE, __LINE__},
                            {uLARGE_BEHAVIOURS_PER_BLOCK, uLARGE_BEHAVIOUR_SIZE, __LINE__}};
    // Pools that exist are left alone, so a second call does not construct over live behaviours.
    for (u32 uClass = POOL_SMALL; uClass < POOL_NONE; ++uClass)
        if (!s_axPools[uClass].m_pxPool)
            s_axPools[uClass].m_pxPool = ::new (s_axPoolStorage[uClass].m_aucBytes)
                Kelto_MemPool(axPools[uClass].uPerBlock, axPools[uClass].uSize, __FILE__, axPools[uClass].iLine,
                              uPoolOptions);
    if (!s_pxSizeRegistry)
        s_pxSizeRegistry = KELTO_NEW Kelto_Collection_HashTable<u32, u32>(uREGISTRY_BUCKETS);
    if (!s_pxNameRegistry)
        s_pxNameRegistry = KELTO_NEW Kelto_Collection_HashTable<u32, Kelto_String>(uREGISTRY_BUCKETS);
    // The node library's classes come in through its node-type table (Vesk_BT_NodeTypes::Install); a row
    // whose class is not linked in has no maker and stays unknown.
    // The game-scene behaviours (6-9) are rows of the same table, as the movement (5) is.
    for (u32 u = 0; u < s_uNumFrameworkClasses; ++u)
    {
        const Vesk_BehaviourClass& xClass = s_pxFrameworkClasses[u];
        // A row left out here has no recorded size, so GetBehaviourSize gives 0 for it and
        // HandleMessage, for one, will not try to build a game-scene actor.
        if (!IsFrameworkBehaviourType(xClass.m_uType) || !xClass.m_pfnCreateHere || xClass.m_uSize == 0)
            continue;
        if (s_pxSizeRegistry)
            s_pxSizeRegistry->Insert(xClass.m_uType, xClass.m_uSize);
        if (s_pxNameRegistry)
            s_pxNameRegistry->Insert(xClass.m_uType, Kelto_String(xClass.m_szName));
    }
}

// Lists behaviours that are still allocated, then ends the pools and the registries. Behaviours
// must be destroyed before this, as their memory is no longer managed afterwards.
void Vesk_Brain::ShutdownStatic()
{
    struct PoolCheck
    {
        // A reference to the entry in s_axPools, so setting it to null below lets InitialiseStatic
        // build the pool again.
        Kelto_MemPool*& rpxPool;
        const char* szMessage;
    } axPools[] = {
        {s_axPools[POOL_LARGE].m_pxPool,
         "Vesk_Brain::ShutdownStatic - there are still large behaviours allocated - see console output"},
        {s_axPools[POOL_MEDIUM].m_pxPool,
         "Vesk_Brain::ShutdownStatic - there are still medium behaviours allocated - see console output"},
        {s_axPools[POOL_SMALL].m_pxPool,
         "Vesk_Brain::ShutdownStatic - there are still small behaviours allocated - see console output"},
    };
    for (PoolCheck& xCheck : axPools)
    {
        if (!xCheck.rpxPool)
            continue;
        if (!xCheck.rpxPool->IsEmpty())
        {
            KELTO_ASSERTF(false, "%s", xCheck.szMessage);
            PrintPoolContents(xCheck.rpxPool);
        }
        xCheck.rpxPool->~Kelto_MemPool();
        xCheck.rpxPool = nullptr;
    }
    // Emptied after the listing: with no brain left they alone name what leaked.
    delete s_pxSizeRegistry;
    s_pxSizeRegistry = nullptr;
    delete s_pxNameRegistry;
    s_pxNameRegistry = nullptr;
}

// 0 means the type is unknown; callers use that to ask whether a behaviour can be built at all.
u32 Vesk_Brain::GetBehaviourSize(u32 uType)
{
    const u32* puSize = s_pxSizeRegistry ? s_pxSizeRegistry->Find(uType) : nullptr;
    return puSize ? *puSize : 0;
}

Kelto_String& Vesk_Brain::GetBehaviourName(Kelto_String& rsName, u32 uType)
{
    const Kelto_String* psName = s_pxNameRegistry ? s_pxNameRegistry->Find(uType) : nullptr;
    rsName = psName ? *psName : Kelto_String("*unknown*");
    return rsName;
}

// Constructs the behaviour in memory the caller has already obtained. On null that memory still
// belongs to the caller.
Vesk_Behaviour* Vesk_Brain::CreateBehaviourHere(u32 uType, void* pMemory)
{
    const Vesk_BehaviourClass* pxClass = IsFrameworkBehaviourType(uType) ? FindFrameworkClass(uType) : nullptr;
    if (!pxClass || !pxClass->m_pfnCreateHere)
    {
        KELTO_ASSERT(false, "Vesk_Brain::CreateBehaviour - unknown behaviour type");
        return nullptr;
    }
    return pxClass->m_pfnCreateHere(pMemory, this);
}

// Tells an unregistered type from a full pool. It returns null in both cases, so a caller can pass
// its answer straight on.
Vesk_Behaviour* Vesk_Brain::ReportNoPoolMemory(u32 uType, u32 uSize)
{
    if (uSize == 0)
    {
        KELTO_ASSERTF(false, "Vesk_Brain::CreateBehaviour - unable to find size of behaviour %u", uType);
    }
    else
    {
        KELTO_ASSERT(false, "Vesk_Brain::CreateBehaviour - failed to allocate memory");
    }
    return nullptr;
}

// No object was constructed in this memory, so it goes back to the pool without a destructor call.
void Vesk_Brain::ReleaseUnbuiltBehaviour(BehaviourPool& rxPool, void* pMemory)
{
    KELTO_ASSERT(false, "Vesk_Brain::CreateBehaviour - failed to create behaviour");
    rxPool.m_pxPool->Deallocate(pMemory);
}

u32 Vesk_Brain::PoolClassOfUnrecorded(Vesk_Brain* pxBrain, const Vesk_Behaviour* pxBehaviour)
{
    // Not built by CreateBehaviour: the pool its size selects, where sizes
    // above the medium class can only have come from the large pool.
    const u32 uSize = pxBrain->GetBehaviourSize(pxBehaviour->GetType());
    // An unknown size gives no clue to the pool, and the small one is assumed.
    if (uSize == 0)
        return POOL_SMALL;
    const u32 uClass = PoolClassForSize(uSize);
    return uClass > POOL_LARGE ? POOL_LARGE : uClass;
}

namespace
{
// One line of the listings below. The listing of sizes leaves the count at 0 and does not print
// it.
struct PoolEntry
{
    u32 m_uType;
    Kelto_String m_sName;
    u32 m_uSize;
    u32 m_uCount;
};

// Size and name of a type from the first live brain that knows it, else from
// the framework's registry.
void DescribeType(u32 uType, u32& ruSize, Kelto_String& rsName, bool bRegistryFallback)
{
    const Kelto_Collection_LinkedList<Vesk_Brain*>& xBrains = Vesk_System::GetBrains();
    if (!xBrains.IsEmpty())
    {
        for (auto xIt = xBrains.Begin(); xIt.IsValid(); xIt.Next())
        {
            Vesk_Brain* pxBrain = *xIt.GetData();
            const u32 uSize = pxBrain->GetBehaviourSize(uType);
            if (uSize)
            {
                ruSize = uSize;
                pxBrain->GetBehaviourName(rsName, uType);
                return;
            }
        }
        // Without the fallback the caller's values stay untouched, and PrintBehaviourSizes
        // recognises an unknown type by the size 0 it put in.
        if (!bRegistryFallback)
            return;
    }
    // Does not read the registries itself: size 0 makes PrintPoolContents look there.
    ruSize = 0;
    rsName = "*unknown*";
}

// The format attribute lets the compiler check the arguments against the format string.
void PrintLine(std::vector<Kelto_String>& rasLines, const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
void PrintLine(std::vector<Kelto_String>& rasLines, const char* szFormat, ...)
{
    char acLine[256];
    va_list xArgs;
    va_start(xArgs, szFormat);
    // Longer lines are cut to 255 characters and the closing zero.
    vsnprintf(acLine, sizeof(acLine), szFormat, xArgs);
    va_end(xArgs);
    rasLines.push_back(Kelto_String(acLine));
}

void Emit(const std::vector<Kelto_String>& asLines)
{
    // Two separate passes, so each output gets its lines as one block.
    for (const Kelto_String& sLine : asLines)
        Kelto_DebugPrintf("%s\n", sLine.GetString());
    for (const Kelto_String& sLine : asLines)
        Kelto_CommandConsole::Printf("%s", sLine.GetString());
}

void SortLargestFirst(std::vector<PoolEntry>& raxEntries)
{
    // Among equal sizes the entry added later comes first.
    std::reverse(raxEntries.begin(), raxEntries.end());
    std::stable_sort(raxEntries.begin(), raxEntries.end(),
                     [](const PoolEntry& a, const PoolEntry& b) { return a.m_uSize > b.m_uSize; });
}
}

// Counts the pool's allocated behaviours by type and prints them with the largest type first.
void Vesk_Brain::PrintPoolContents(const Kelto_MemPool* pxPool)
{
    std::vector<PoolEntry> axEntries;
    auto xCount = [&axEntries](void* pElement) {
        // Treats the start of each pool element as a Vesk_Behaviour, so it needs every allocated
        // element to hold a constructed one.
        const u32 uType = static_cast<Vesk_Behaviour*>(pElement)->GetType();
        for (PoolEntry& xEntry : axEntries)
            if (xEntry.m_uType == uType)
            {
                ++xEntry.m_uCount;
                return;
            }
        axEntries.push_back({uType, Kelto_String(), 0, 1});
    };
    // The pool takes a plain function and a context pointer. A lambda without captures converts to
    // such a function, and the counting lambda travels as the context.
    const_cast<Kelto_MemPool*>(pxPool)->ForEachAllocated(
        [](void* pElement, void* pContext) { (*static_cast<decltype(xCount)*>(pContext))(pElement); }, &xCount);
    for (PoolEntry& xEntry : axEntries)
    {
        DescribeType(xEntry.m_uType, xEntry.m_uSize, xEntry.m_sName, true);
        // This is the usual case at shutdown, when no brain is left to ask. The registries must
        // therefore still exist at that point.
        if (xEntry.m_uSize == 0)
        {
            const u32* puSize = s_pxSizeRegistry ? s_pxSizeRegistry->Find(xEntry.m_uType) : nullptr;
            const Kelto_String* psName = s_pxNameRegistry ? s_pxNameRegistry->Find(xEntry.m_uType) : nullptr;
            xEntry.m_uSize = puSize ? *puSize : 0;
            xEntry.m_sName = psName ? *psName : Kelto_String("*unknown*");
        }
    }
    SortLargestFirst(axEntries);
    std::vector<Kelto_String> asLines;
    PrintLine(asLines, "Mempool contents (type, name, size, count):");
    for (const PoolEntry& xEntry : axEntries)
        PrintLine(asLines, "%u, %s, %u, %u", xEntry.m_uType, xEntry.m_sName.GetString(), xEntry.m_uSize,
                  xEntry.m_uCount);
    Emit(asLines);
}

void Vesk_Brain::PrintAllocations()
{
    const struct
    {
        const Kelto_MemPool* pxPool;
        u32 uCount;
        const char* szFormat;
    } axPools[] = {
        {s_axPools[POOL_SMALL].m_pxPool, CountOf(POOL_SMALL), "Small behaviours: %u (=%u bytes)"},
        {s_axPools[POOL_MEDIUM].m_pxPool, CountOf(POOL_MEDIUM), "Medium behaviours: %u (=%u bytes)"},
        {s_axPools[POOL_LARGE].m_pxPool, CountOf(POOL_LARGE), "Large behaviours: %u (=%u bytes)"},
    };
    std::vector<Kelto_String> asHeader;
    PrintLine(asHeader, "Vesk Allocations:");
    Emit(asHeader);
    for (const auto& xPool : axPools)
    {
        if (!xPool.pxPool)
            continue;
        std::vector<Kelto_String> asLines;
        char acLine[128];
        // The bytes are those of the pool's elements, not the sizes of the behaviours in them: 3
        // behaviours in elements of 200 bytes count as 600.
        snprintf(acLine, sizeof(acLine), xPool.szFormat, xPool.uCount, xPool.uCount * xPool.pxPool->GetElementSize());
        asLines.push_back(Kelto_String(acLine));
        Emit(asLines);
        PrintPoolContents(xPool.pxPool);
    }
}

void Vesk_Brain::PrintBehaviourSizes()
{
    std::vector<PoolEntry> axEntries;
    std::vector<Kelto_String> asLines;
    if (!Vesk_System::GetBrains().IsEmpty())
    {
        PrintLine(asLines, "Vesk Behaviour Sizes (core and any currently existing brains) (type, name, size):");
        // A live brain can know types beyond the framework's table, and there is no list of them,
        // so each number is tried. That makes up to 100000 lookups for each brain, which is fit
        // for a console command but not for a frame.
        for (u32 uType = 0; uType <= 99999; ++uType)
        {
            PoolEntry xEntry = {uType, Kelto_String(), 0, 0};
            DescribeType(uType, xEntry.m_uSize, xEntry.m_sName, false);
            if (xEntry.m_uSize)
                axEntries.push_back(xEntry);
        }
    }
    else
    {
        PrintLine(asLines, "Vesk Behaviour Sizes (core only) (type, name, size):");
        if (s_pxSizeRegistry)
            for (auto xIt = s_pxSizeRegistry->Begin(); xIt.IsValid(); xIt.Next())
            {
                const u32 uType = *xIt.GetKey();
                const Kelto_String* psName = s_pxNameRegistry ? s_pxNameRegistry->Find(uType) : nullptr;
                axEntries.push_back({uType, psName ? *psName : Kelto_String("*unknown*"), *xIt.GetData(), 0});
            }
    }
    // SortLargestFirst reverses the list once more, so among equal sizes the order of adding is
    // kept. With live brains that means ascending type numbers.
    std::reverse(axEntries.begin(), axEntries.end());
    SortLargestFirst(axEntries);
    for (const PoolEntry& xEntry : axEntries)
        PrintLine(asLines, "%u, %s, %u", xEntry.m_uType, xEntry.m_sName.GetString(), xEntry.m_uSize);
    Emit(asLines);
}
