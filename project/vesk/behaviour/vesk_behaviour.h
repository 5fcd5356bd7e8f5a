#ifndef VESK_BEHAVIOUR_H
#define VESK_BEHAVIOUR_H

// The running node of an AI behaviour tree. A brain builds one object per
// node from pooled memory and owns it; a node owns its children. The base
// class keeps the links and state bits and walks the subtree for starting,
// stopping, pausing, updating and message delivery; node classes override the
// per-node operations.
//
// The per-frame walk reaches a child through its parent's walk list: the
// children, in sibling order, that are active and have a node with its own
// per-frame update somewhere in their subtree. Linking, unlinking and every
// change of the active bit keep the lists, so the walk makes the same calls in
// the same order as a visit of every child would, without reading the others.

#include <new>
#include <type_traits>
#include <utility>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Any_Type;
class Kelto_Chunk_Stream;
class Kelto_Message;
class Kelto_String;
class Kelto_Vector_2;
class Vesk_Brain;
class Vesk_BehaviourParams;
struct Kelto_Any_BlackboardVar;
class Kelto_Blackboard;

// Passed with every look, movement and orientation request: an immediate
// request (low byte non-zero) is applied whatever was granted this frame.
struct Vesk_Brain_FacingRequest
{
    Vesk_Brain_FacingRequest(u32 uImmediate = 0, u32 uPriority = 0) : m_uImmediate(uImmediate), m_uPriority(uPriority) {}
    bool IsImmediate() const { return (m_uImmediate & 0xFFu) != 0; }
    u32 m_uImmediate;
    u32 m_uPriority;
};

class Vesk_Behaviour
{
public:
    enum : u32
    {
        STATE_ACTIVE = 1u << 0,
        STATE_PAUSED = 1u << 1,
        STATE_FINISHED = 1u << 2,
        STATE_FAILED = 1u << 3,
        STATE_NOTIFY_BRAIN_ON_FINISH = 1u << 4,
    };
    static const u32 uCHUNK_VERSION = 3;
    static const u32 uTREE_CHUNK_VERSION = 0;
    // Saved subtrees nest no deeper than this; deeper data is refused.
    static const u32 uMAX_TREE_DEPTH = 64;

    Vesk_Behaviour(u32 uType, Vesk_Brain* pxBrain);
    virtual ~Vesk_Behaviour() = 0;
    Vesk_Behaviour(const Vesk_Behaviour&) = delete;
    Vesk_Behaviour& operator=(const Vesk_Behaviour&) = delete;

    // False when the block cannot be read in step with the stream (a version it
    // refuses, a count the data cannot hold): the saved subtree is then discarded.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void Pause();
    virtual void DoUpdate(f32 fSeconds);
    virtual const char* GetName() const { return "Behaviour"; }
    virtual bool IsBaseOrDerivativeOf(u32) const { return false; }
    virtual void HandleParams(const Vesk_BehaviourParams*) {}
    virtual void SetTreeKey(u32) {}
    virtual u32 GetTreeKey() const { return 0; }
    virtual u32 GetNodeID() const { return 0; }
    virtual const Vesk_BehaviourParams* GetParams() const;
    virtual int GetStartOutcome() { return 1; }
    virtual bool Activate();
    virtual bool OnStop();
    virtual bool HandleMessage(const Kelto_Message*) { return false; }
    virtual void OnPause() { m_uState |= STATE_PAUSED; }
    virtual void OnResume() { m_uState &= ~STATE_PAUSED; }
    virtual void OnRefresh() {}
    virtual void PerFrameUpdate(f32) {}
    virtual void Update(f32) {}
    virtual Kelto_Any_Type* FindOwnVariable(const Kelto_Any_BlackboardVar&) { return nullptr; }
    virtual bool GetOwnVariable(const Kelto_Any_BlackboardVar&, Kelto_Any_Type&) { return false; }
    virtual bool SetOwnVariable(const Kelto_Any_BlackboardVar&, const Kelto_Any_Type&) { return false; }
    virtual bool CanBeInterrupted() { return true; }
    virtual void OnInterruptRequest() {}
    virtual bool GetOwnVariableText(const Kelto_Any_BlackboardVar&, Kelto_String&) { return false; }
    virtual void DebugRender(Kelto_Vector_2& rxPosition);
    virtual u32 GetDebugColour() const { return 0xFFFFFFFFu; }
    // The behaviour's own blackboard of that hash (a blackboard decorator's), or none.
    virtual Kelto_Blackboard* FindOwnBlackboard(u32) const { return nullptr; }

    u32 GetID() const { return m_uInstanceID; }
    u32 GetType() const { return m_uType; }
    Vesk_Brain* GetBrain() const { return m_pxBrain; }
    Vesk_Behaviour* GetParent() const { return m_pxParent; }
    Vesk_Behaviour* GetFirstChild() const { return m_pxFirstChild; }
    Vesk_Behaviour* GetSibling() const { return m_pxNextSibling; }
    Vesk_Behaviour* GetNextInStack() const { return m_pxNextInStack; }
    void SetNextInStack(Vesk_Behaviour* pxNext) { m_pxNextInStack = pxNext; }
    u32 GetState() const { return m_uState; }
    bool IsActive() const { return (m_uState & STATE_ACTIVE) != 0; }
    bool IsPaused() const { return (m_uState & STATE_PAUSED) != 0; }
    bool IsFinished() const { return (m_uState & STATE_FINISHED) != 0; }
    // A finished behaviour without the failed bit has succeeded.
    bool HasFailed() const { return (m_uState & STATE_FAILED) != 0; }
    void SetFailed(bool bFailed) { SetBit(STATE_FAILED, bFailed); }
    void SetNotifyBrainOnFinish(bool bNotify) { SetBit(STATE_NOTIFY_BRAIN_ON_FINISH, bNotify); }
    void SetFinished(bool bFinished);

    bool Start();
    void Stop();
    void Resume();
    void DoPerFrameUpdate(f32 fSeconds);
    bool DoHandleMessage(const Kelto_Message* pxMessage);
    bool IsInterruptible();
    void RequestInterrupt();
    void DoRefresh();

    Vesk_Behaviour* CreateChildWithType(u32 uType, const Kelto_Message* pxMessage, bool bStart);
    void DestroyChildWithType(u32 uType, bool bStop, bool bRecursive);
    void DestroyChildWithID(u32 uID, bool bStop);
    void DestroyAllChildren();

    void AddChild(Vesk_Behaviour* pxChild);
    void LinkParent(Vesk_Behaviour* pxParent);
    bool RemoveChild(Vesk_Behaviour* pxChild);
    Vesk_Behaviour* RemoveChildWithID(u32 uID);
    Vesk_Behaviour* RemoveChildWithType(u32 uType, bool bRecursive);

    Vesk_Behaviour* FindChildWithType(u32 uType, bool bRecursive) const;
    Vesk_Behaviour* FindChildWithID(u32 uID) const;
    Vesk_Behaviour* FindChildWithNodeID(u32 uNodeID) const;
    Vesk_Behaviour* FindParentWithType(u32 uType) const;
    u32 CountChildren(bool bDirectOnly) const;
    u32 CountActive() const;

    Kelto_Any_Type* FindVariable(const Kelto_Any_BlackboardVar& xKey);
    bool GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue);
    bool SetVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue);
    bool GetVariableText(const Kelto_Any_BlackboardVar& xKey, Kelto_String& rsText);
    Kelto_Any_Type* FindVariableInSubtree(const Kelto_Any_BlackboardVar& xKey);
    // The own blackboard of that hash, else the nearest parent's, else the brain's.
    Kelto_Blackboard* FindBlackboard(u32 uHashID) const;

    // Reads one saved subtree; on failure rbOk ends false and the caller
    // releases what was returned.
    static Vesk_Behaviour* ReadTreeFromChunkStream(Vesk_Brain* pxBrain, Kelto_Chunk_Stream& xStream, bool& rbOk);
    void WriteTreeToChunkStream(Kelto_Chunk_Stream& xStream);

    // Builds a node of that class in the memory given (a brain's pool) and tells the walk whether
    // the class has per-frame work, which only its type can say. A node built any other way is
    // walked as if it had.
    template <class BEHAVIOUR, class... ARGS>
    static BEHAVIOUR* BuildHere(void* pMemory, ARGS&&... xArgs);
    // True when the walk calls this node's PerFrameUpdate: its class has one of its own, or it
    // was not built by BuildHere.
    bool HasOwnPerFrameWork() const;

    void MeasureDebugTree(Kelto_Vector_2& rxPosition, f32& rfMinimum, s32& riCountdown, s32 iLimit);
    void RenderDebugTree(Kelto_Vector_2& rxPosition, s32& riCountdown, s32 iLimit);

    // The parameters behaviours fall back to: node 0, no types, enabled.
    static const Vesk_BehaviourParams s_xDefaultParams;
    static const Vesk_Brain_FacingRequest s_xDefaultFacingRequest;

private:
    friend class Vesk_Brain;
    static const u8 ucNOT_POOLED = 0xFF;

    enum : u8
    {
        WALK_OWN_KNOWN = 1u << 0,
        WALK_OWN_WORK = 1u << 1,
        WALK_LINKED = 1u << 2,
        WALK_LISTED = 1u << 3,
        // Set by BuildHere, with WALK_CLASS_WORK when the class has its own PerFrameUpdate.
        WALK_CLASS_TOLD = 1u << 4,
        WALK_CLASS_WORK = 1u << 5,
    };
    // A count that reached this stays: the subtree is then walked as if it
    // always had work, which makes no call the full walk would not.
    static const u16 usWORK_CHILDREN_STUCK = 0xFFFF;

    void SetBit(u32 uBit, bool bSet) { SetState(bSet ? (m_uState | uBit) : (m_uState & ~uBit)); }
    void SetState(u32 uState);
    bool HasWalkWork() const { return (m_ucWalk & WALK_OWN_WORK) || m_usWorkChildren != 0; }
    bool IsListed() const { return (m_ucWalk & WALK_LISTED) != 0; }
    void LearnOwnWork();
    void RefreshListing();
    void OnWalkWorkChanged(bool bHadWork);
    void CountWorkChild(bool bAdded);
    Vesk_Behaviour* NextToWalk() const;
    static Vesk_Behaviour* ReadTree(Vesk_Brain* pxBrain, Kelto_Chunk_Stream& xStream, bool& rbOk, u32 uDepth);
    void Unlink(Vesk_Behaviour* pxChild);

    // The per-frame walk reads only the fields up to m_pxBrain: they come first, so that a node the
    // walk passes through costs it one cache line, seldom two.
    u32 m_uInstanceID;
    // The brain's pool the object's memory came from (Vesk_Brain's size
    // class), uNOT_POOLED until the brain records it.
    u8 m_ucPoolClass;
    u8 m_ucWalk;
    // Children whose subtree has work, to usWORK_CHILDREN_STUCK.
    u16 m_usWorkChildren;
    u32 m_uState;
    u32 m_uType;
    Vesk_Behaviour* m_pxFirstToWalk;
    Vesk_Behaviour* m_pxNextToWalk;
    Vesk_Brain* m_pxBrain;
    Vesk_Behaviour* m_pxNextSibling;
    Vesk_Behaviour* m_pxFirstChild;
    Vesk_Behaviour* m_pxNextInStack;
    Vesk_Behaviour* m_pxParent;

    static u32 s_uNextInstanceID;
};

// True when the class's PerFrameUpdate is not Vesk_Behaviour's empty one: lookup finds the
// declaration of the class nearest it, whose type names that class.
template <class BEHAVIOUR>
inline constexpr bool Vesk_HasOwnPerFrameUpdate =
    !std::is_same_v<decltype(&BEHAVIOUR::PerFrameUpdate), void (Vesk_Behaviour::*)(f32)>;

template <class BEHAVIOUR, class... ARGS>
BEHAVIOUR* Vesk_Behaviour::BuildHere(void* pMemory, ARGS&&... xArgs)
{
    static_assert(std::is_base_of_v<Vesk_Behaviour, BEHAVIOUR>);
    BEHAVIOUR* pxBehaviour = ::new (pMemory) BEHAVIOUR(std::forward<ARGS>(xArgs)...);
    Vesk_Behaviour* pxNode = pxBehaviour;
    const u32 uClassWork = Vesk_HasOwnPerFrameUpdate<BEHAVIOUR> ? u32{WALK_CLASS_WORK} : 0u;
    pxNode->m_ucWalk = static_cast<u8>(pxNode->m_ucWalk | WALK_CLASS_TOLD | uClassWork);
    return pxBehaviour;
}

#endif
