#ifndef VESK_BRAIN_H
#define VESK_BRAIN_H

// The AI of one entity. A brain holds a stack of running behaviour trees,
// starts, updates, pauses and replaces them, turns the messages its entity
// hands it into behaviour changes, and is the one door through which
// behaviours reach that entity (through its owner adapter). Behaviours come
// from three shared pools of fixed-size blocks, chosen by the size of their
// class. Messages posted while a tree is being updated are queued and handled
// in posting order once the update is over.

#include <cstdint>
#include <new>

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

class Kelto_Any_Type;
class Kelto_Blackboard;
class Kelto_Blueprint;
class Kelto_Bounding_Box;
class Kelto_Chunk_Stream;
class Kelto_Matrix_3x3;
class Kelto_Message;
class Kelto_PropertySink;
class Kelto_Quat;
class Vesk_BehaviourParams;
class Vesk_BrainOwner;
struct Kelto_Any_BlueprintParam;
struct Kelto_Blueprint_Parameter;
namespace Kelto_Navigation
{
class ArrivalParams;
class NavigationFunctor;
class TestParams;
} // namespace Kelto_Navigation

// What a brain needs of the game-scene animation sequence registry: whether a
// sequence exists, its length and its root transform, each for the owner's
// animation meta tags (the owner is given so the registry can ask for them).
// The AI framework installs the registered templates' answers at start-up.
class Vesk_Brain_AnimSequences
{
public:
    virtual ~Vesk_Brain_AnimSequences() {}
    virtual bool Exists(u32 uSequenceID) = 0;
    // The sum of the items' durations; 1e30 when an item has no end.
    virtual f32 GetLength(u32 uSequenceID, Vesk_BrainOwner* pxOwner) = 0;
    // The root's offset and rotation at a time since the start; false when the sequence has none.
    virtual bool GetRootTransform(u32 uSequenceID, f32 fTime, Vesk_BrainOwner* pxOwner, Kelto_Vector_3& rxOffset,
                                  Kelto_Matrix_3x3& rxRotation) = 0;
};

// A behaviour class that the brain's factory can build in pooled memory.
struct Vesk_BehaviourClass
{
    u32 m_uType;
    const char* m_szName;
    u32 m_uSize;
    Vesk_Behaviour* (*m_pfnCreateHere)(void* pMemory, Vesk_Brain* pxBrain);
};

class Vesk_Brain
{
public:
    enum : u32
    {
        FLAG_UPDATING_BEHAVIOURS = 1u << 0,
        FLAG_PAUSED = 1u << 1,
        FLAG_ACTIVE = 1u << 2,
        FLAG_CALLBACKS_REGISTERED = 1u << 3,
        FLAG_GS2_START_OPTION = 1u << 4,
        FLAG_SHOULD_CALL_END_UPDATE = 1u << 5,
        FLAG_SAVE_BEHAVIOURS = 1u << 6,
        GS2_ACTOR_COUNT_SHIFT = 8,
        GS2_ACTOR_COUNT_MASK = 0xFFu << GS2_ACTOR_COUNT_SHIFT,
        INITIAL_FLAGS = FLAG_GS2_START_OPTION | FLAG_SAVE_BEHAVIOURS,
    };
    static const u32 uMAX_DEBUG_TEXTS = 5;
    static constexpr f32 fUPDATE_PERIOD = 0.1f;
    static const u32 uBEHAVIOUR_TREE_KEY_PARAMETER = 0x08B9412Eu;

    // Pool size classes. The figures hold every class whose 32-bit build fits
    // 88, 128 and 1024 bytes: its 64-bit build is at most twice as large.
    static const u32 uSMALL_BEHAVIOUR_SIZE = 176;
    static const u32 uMEDIUM_BEHAVIOUR_SIZE = 256;
    static const u32 uLARGE_BEHAVIOUR_SIZE = 2048;
    static const u32 uSMALL_BEHAVIOURS_PER_BLOCK = 150;
    static const u32 uMEDIUM_BEHAVIOURS_PER_BLOCK = 64;
    static const u32 uLARGE_BEHAVIOURS_PER_BLOCK = 8;

    struct DebugText
    {
        f32 m_fTimeLeft;
        f32 m_fRangeSquared;
        u32 m_uColour;
        u32 m_uID;
        Kelto_String m_sText;
    };

    explicit Vesk_Brain(Vesk_BrainOwner* pxOwner);
    virtual ~Vesk_Brain();
    Vesk_Brain(const Vesk_Brain&) = delete;
    Vesk_Brain& operator=(const Vesk_Brain&) = delete;

    virtual void Initialise() {}
    virtual void Refresh();
    virtual void Shutdown();
    virtual void DoPerFrameUpdate(f32 fSeconds);
    virtual void DoOnEndUpdate();
    virtual void ApplyBlueprint(Kelto_Blueprint* pxBlueprint);
    // The brain's block inside its owner's save block (version 16; versions 12 to 16 are read).
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);
    // False when the last block read stopped early (a version, count or tree it refused): an owner
    // cannot find what follows the block.
    bool WasSavedStateReadWhole() const { return m_bSavedStateReadWhole; }
    virtual void CreateInitialBehaviours();
    virtual Kelto_Any_Type* FindVariable(const Kelto_Any_BlackboardVar&) { return nullptr; }
    virtual bool GetVariable(const Kelto_Any_BlackboardVar&, Kelto_Any_Type&) { return false; }
    virtual bool SetVariable(const Kelto_Any_BlackboardVar&, const Kelto_Any_Type&) { return false; }
    virtual bool GetVariableText(const Kelto_Any_BlackboardVar&, Kelto_String&) { return false; }
    // The brain's blackboard of that hash, or none.
    virtual Kelto_Blackboard* FindBlackboard(u32) const { return nullptr; }
    virtual bool GetProperty(u32, Kelto_Any_Type&, const Kelto_Any_Type&) { return false; }
    virtual bool SetProperty(u32, const Kelto_Any_Type&, const Kelto_Any_Type&) { return false; }
    virtual void EnumerateProperties(Kelto_PropertySink&) {}
    virtual bool HasKnowledgeOf(u32, f32) { return false; }
    virtual bool ExtraTestA(u32, u32) { return false; }
    virtual bool ExtraTestB(u32, u32) { return false; }
    virtual void GetPosition(Kelto_Vector_3& rxPosition, u32 uMarkerHash);
    virtual bool SetPosition(const Kelto_Vector_3& xPosition, bool bForce);
    virtual void GetVelocity(Kelto_Vector_3&) {}
    virtual void SetLookDirection(const Kelto_Vector_3&, const Vesk_Brain_FacingRequest&) {}
    virtual void LookAt(const Kelto_Vector_3&, const Vesk_Brain_FacingRequest&) {}
    virtual void GetPhysicsVelocity(Kelto_Vector_3& rxVelocity);
    virtual void SetMovementVelocity(const Kelto_Vector_3& xVelocity, const Vesk_Brain_FacingRequest& xRequest);
    virtual void GetOrientation(Kelto_Matrix_3x3& rxOrientation);
    // Where the owner looks. A brain whose owner has no look direction leaves the output as it
    // was: callers start it at the zero vector.
    virtual void GetLookDirection(Kelto_Vector_3&) const {}
    virtual void FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest);
    virtual void SetOrientation(const Kelto_Matrix_3x3& xOrientation, const Vesk_Brain_FacingRequest& xRequest);
    virtual void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bNotify);
    virtual void PushPhysicsType(s32 iType);
    virtual bool PopPhysicsType();
    virtual void SetBroadphaseEnabled(bool bEnabled);
    virtual bool GetPhysicsFlagA();
    virtual void SetPhysicsFlagA(bool bValue);
    virtual bool GetPhysicsFlagB();
    virtual void SetPhysicsFlagB(bool bValue);
    virtual bool GetRootMotion(Kelto_Vector_3& rxMotion);
    virtual bool GetRootDeltaPositionAndAngle(Kelto_Vector_3& rxPosition, f32& rfAngle);
    virtual bool GetRootDeltaTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation);
    virtual bool GetCollisionBounds(Kelto_Bounding_Box& rxBox);
    virtual bool GetPhysicsIdentifiers(s32& riFirst, s32& riSecond);
    virtual f32 GetRootMotionSpeedFactor();
    virtual u32 GetBehaviourTreeKey();
    virtual bool HasGS2ActorBehaviour() const { return GetGS2ActorCount() > 0; }
    virtual bool IsUsingGS2Node(u32 uNodeGuid);
    // The navigation library's default arrival and test parameters.
    virtual const Kelto_Navigation::ArrivalParams& GetPathRefineParameters();
    virtual const Kelto_Navigation::TestParams& GetPathSearchParameters();
    // A search or refiner of a kind from the navigation system's pool; null when the kind is unknown, the pool
    // is exhausted or no navigation system exists. Given back with ReleasePathSearch (null is ignored).
    virtual Kelto_Navigation::NavigationFunctor* AcquirePathSearch(u32 uType);
    virtual void ReleasePathSearch(Kelto_Navigation::NavigationFunctor* pxFunctor);
    virtual const Vesk_BehaviourParams* FindPathFindModifier(Vesk_Behaviour* pxBehaviour);
    // The speed of the nearest Movement Speed decorator above the behaviour, read afresh; 0.0 without one.
    virtual f32 GetMovementSpeed(Vesk_Behaviour* pxBehaviour);
    // How far ahead on its route a walking owner steers: 1 m plus half a second at its
    // physics speed. Derived brains may answer otherwise.
    virtual f32 GetLookAheadDistance();
    virtual void RenderDebug();
    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void OnPause();
    virtual void OnUnpause();
    virtual void RegisterUpdateCallback();
    virtual void UnregisterUpdateCallback();
    virtual bool HandleMessage(const Kelto_Message* pxMessage);
    virtual void UpdateBehaviours(f32 fSeconds);
    virtual u32 GetBehaviourSize(u32 uType);
    virtual Kelto_String& GetBehaviourName(Kelto_String& rsName, u32 uType);
    virtual Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory);
    virtual void SetPhysicsType(s32 iType);
    virtual u32 ExtraValue() { return 0; }
    virtual bool UpdateScreenPosition();
    virtual void RenderDebugTexts();
    virtual void RenderDebugInfo();
    virtual void ApplyBlueprintStage1(Kelto_Blueprint*) {}
    virtual void ApplyBlueprintStage2(Kelto_Blueprint*) {}
    virtual bool CanOverridePriority(u32 uCurrent, u32 uNew);
    // A blueprint parameter named by a reference: the owner's own blueprint (and its parents) first when it is
    // of the reference's type, then the referenced blueprint.
    virtual bool GetBlueprintParameter(const Kelto_Any_BlueprintParam& xReference, Kelto_Blueprint_Parameter& rxOut);
    // The parameter's value (overrides applied) as an integer, float, bool or hash; false for any other kind.
    virtual bool GetBlueprintParameterValue(const Kelto_Any_BlueprintParam& xReference, Kelto_Any_Type& rxOut);

    // Game-scene animation sequences. Starts and stops asked for during a behaviour update are applied
    // at the end of the frame (DoOnEndUpdate). An anchor position whose x is 1e30 gives no anchor.
    static constexpr f32 fNO_ANCHOR = 1e30f;
    static constexpr f32 fENDLESS = 1e30f;
    enum : s32
    {
        ANIM_SEQUENCE_NONE = 0,
        ANIM_SEQUENCE_START = 1,
        ANIM_SEQUENCE_STOP = 2,
    };
    void StartAnimSequence(u32 uSequenceID, bool bOption, const Kelto_Vector_3& xAnchorPosition,
                           const Kelto_Matrix_3x3& xAnchorOrientation);
    void StopAnimSequence();
    bool IsAnimSequenceFinished(u32 uSequenceID);
    f32 GetAnimSequenceTimeLeft();
    f32 GetAnimSequenceLength(u32 uSequenceID);
    bool GetAnimSequenceTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation);
    const Vesk_GS2_AnimSequenceData& GetAnimSequence() const { return m_xAnimSequence; }
    s32 GetPendingAnimSequenceOperation() const { return m_iPendingAnimSequenceOperation; }
    const Vesk_GS2_AnimSequenceData& GetPendingAnimSequence() const { return m_xPendingAnimSequence; }
    // The game-scene animation clock: the network-synchronised time while an external link is active,
    // else the game time.
    static f32 GetAnimClock();
    // Null: no sequence is registered.
    static void SetAnimSequences(Vesk_Brain_AnimSequences* pxSequences) { s_pxAnimSequences = pxSequences; }

    u32 GetOwnerGUID() const;
    Vesk_BrainOwner* GetOwner() const { return m_pxOwner; }
    void RequestImmediateUpdate();
    // The caller keeps the message; a copy is queued while buffering.
    void PostMessage(const Kelto_Message* pxMessage);
    void SetShouldBufferMessages(bool bBuffer);
    void FlushMessages();

    // Inline: trees make and destroy behaviours many times a frame.
    inline Vesk_Behaviour* CreateBehaviour(u32 uType);
    inline void DestroyBehaviour(Vesk_Behaviour*& rpxBehaviour);
    Vesk_Behaviour* BuildBehaviourTree(const Vesk_BehaviourParams* pxNode, u32 uTreeKey, bool& rbSuccess);
    Vesk_Behaviour* PushBehaviourOfType(u32 uType, bool bStart);
    // Game brains adjust the key and their state around the start.
    virtual Vesk_Behaviour* PushBehaviourTree(u32 uTreeKey, bool bStart);
    void PopTopBehaviour();
    void RemoveAllBehaviours();
    void AppendBehaviourAtBottom(Vesk_Behaviour* pxBehaviour);
    void PrepareTopBehaviour();
    Kelto_Any_Type* FindVariableInStack(const Kelto_Any_BlackboardVar& xKey);

    // Called by the per-frame walk for each behaviour it enters, in walk order.
    void NoteWalked(const Vesk_Behaviour* pxBehaviour, bool bOwnWork)
    {
        if (m_uNumWalkHints < uMAX_WALK_HINTS)
            m_auWalkHints[m_uNumWalkHints++] = reinterpret_cast<std::uintptr_t>(pxBehaviour) | (bOwnWork ? 1u : 0u);
    }

    void AddDebugText(const char* szText, f32 fSeconds, f32 fRange, u32 uColour, u32 uID);
    void AgeDebugTexts(f32 fSeconds);
    u32 GetNumDebugTexts() const { return m_uNumDebugTexts; }
    const DebugText& GetDebugText(u32 uIndex) const { return m_axDebugTexts[uIndex]; }

    void RegisterGS2Actor();
    void UnregisterGS2Actor();
    u32 GetGS2ActorCount() const { return (m_uFlags & GS2_ACTOR_COUNT_MASK) >> GS2_ACTOR_COUNT_SHIFT; }
    // Any bit of the second state byte: a game-scene actor holds the owner's movement.
    bool IsMovementLocked() const { return (m_uFlags & GS2_ACTOR_COUNT_MASK) != 0; }

    void PlayDialogueEvent(u32 uHash);
    bool IsPlayingDialogue(u32 uHash);
    void PlaySoundEvent(u32 uHash);
    bool IsPlayingSoundEvent(u32 uHash);
    void GetOwnerName(Kelto_String& rsName);

    // Whether the owner collides with its environment; a game scene switches it per node.
    void SetOwnerCollision(bool bOn);
    void SetStartGS2Node(u32 uNodeGuid) { m_uStartGS2NodeGuid = uNodeGuid; }
    void SetGS2StartOption(bool bOption) { SetFlag(FLAG_GS2_START_OPTION, bOption); }
    void SetBehaviourTreeKey(u32 uKey) { m_uBehaviourTreeKeyOverride = uKey; }
    // The key set on the brain itself; 0 when the owner's blueprint decides.
    u32 GetBehaviourTreeKeyOverride() const { return m_uBehaviourTreeKeyOverride; }

    u32 GetFlags() const { return m_uFlags; }
    bool IsActive() const { return (m_uFlags & FLAG_ACTIVE) != 0; }
    bool IsPaused() const { return (m_uFlags & FLAG_PAUSED) != 0; }
    bool IsUpdatingBehaviours() const { return (m_uFlags & FLAG_UPDATING_BEHAVIOURS) != 0; }
    bool ShouldCallEndUpdate() const { return (m_uFlags & FLAG_SHOULD_CALL_END_UPDATE) != 0; }
    bool AreBreakpointsDisabled() const { return m_ucBreakpointsDisabled != 0; }
    void SetBreakpointsDisabled(bool bDisabled) { m_ucBreakpointsDisabled = bDisabled ? 1 : 0; }
    s32 GetUpdateCallbackID() const { return m_iUpdateCallbackID; }
    Vesk_Behaviour* GetTopBehaviour() const { return m_pxFirstBehaviour; }
    u32 GetNumQueuedMessages() const { return m_xMessageQueue.GetCount(); }
    u32 GetLookPriority() const { return m_uLookPriority; }
    u32 GetMovementPriority() const { return m_uMovementPriority; }
    u32 GetFacingPriority() const { return m_uFacingPriority; }

    // Behaviour pools and the framework's type registry.
    static void InitialiseStatic();
    static void ShutdownStatic();
    static void PrintAllocations();
    static void PrintBehaviourSizes();
    static u32 GetNumSmallBehaviours() { return CountOf(POOL_SMALL); }
    static u32 GetNumMediumBehaviours() { return CountOf(POOL_MEDIUM); }
    static u32 GetNumLargeBehaviours() { return CountOf(POOL_LARGE); }
    static const Kelto_MemPool* GetSmallPool() { return s_axPools[POOL_SMALL].m_pxPool; }
    static const Kelto_MemPool* GetMediumPool() { return s_axPools[POOL_MEDIUM].m_pxPool; }
    static const Kelto_MemPool* GetLargePool() { return s_axPools[POOL_LARGE].m_pxPool; }

    // Stand-in for a later layer: the node library's framework behaviour
    // classes. Null removes them.
    static void SetFrameworkBehaviourClasses(const Vesk_BehaviourClass* pxClasses, u32 uNumClasses);

protected:
    // A game brain whose own fields after the base block stop early says so here.
    void SetSavedStateReadWhole(bool bWhole) { m_bSavedStateReadWhole = bWhole; }
    void SetFlag(u32 uFlag, bool bSet) { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
    bool GrantRequest(u32& ruChannel, const Vesk_Brain_FacingRequest& xRequest);
    u32& LookPriority() { return m_uLookPriority; }
    u32& MovementPriority() { return m_uMovementPriority; }
    u32& FacingPriority() { return m_uFacingPriority; }
    // Where the owner was on screen when UpdateScreenPosition last found it there.
    const Kelto_Vector_2& GetDebugScreenPosition() const { return m_xDebugScreenPosition; }
    u32 GetPhysicsTypeStackSize() const { return m_xPhysicsTypeStack.GetSize(); }
    // -1 when the stack is empty.
    s32 GetTopPhysicsType() const
    {
        const u32 uSize = m_xPhysicsTypeStack.GetSize();
        return uSize ? m_xPhysicsTypeStack[uSize - 1] : -1;
    }

private:
    void PrefetchWalk();
    Vesk_Behaviour* PushBehaviour(Vesk_Behaviour* pxBehaviour, bool bStart, bool bStartTree);
    bool PassOn(const Kelto_Message* pxMessage);
    void ApplyPendingAnimSequenceOperation();
    void StartAnimSequenceNow(u32 uSequenceID, const Kelto_Vector_3& xAnchorPosition, const Kelto_Quat& xAnchorOrientation,
                              bool bOption);
    void StopAnimSequenceNow();
    void ResendAnimSequence();
    void SendAnimSequence();
    // The size classes, and POOL_NONE for sizes above the large class.
    enum PoolClass : u32
    {
        POOL_SMALL = 0,
        POOL_MEDIUM = 1,
        POOL_LARGE = 2,
        POOL_NONE = 3,
    };
    // m_pxPool is null while the pool does not exist; when it does, it is
    // the pool in its static storage.
    struct BehaviourPool
    {
        Kelto_MemPool* m_pxPool;
    };
    // The pools live in static storage, each starting on a cache line: create
    // and destroy reach a pool at an address known without a load (the test
    // that it exists is predicted and waits for nothing), and the fields its
    // every use reads share one line.
    struct alignas(64) PoolStorage
    {
        unsigned char m_aucBytes[sizeof(Kelto_MemPool)];
    };
    static Kelto_MemPool* PoolAt(u32 uClass)
    {
        return std::launder(reinterpret_cast<Kelto_MemPool*>(s_axPoolStorage[uClass].m_aucBytes));
    }
    // The behaviours allocated from a pool are the pool's own count: every
    // create and destroy would otherwise keep a second one.
    static u32 CountOf(u32 uClass)
    {
        const Kelto_MemPool* pxPool = s_axPools[uClass].m_pxPool;
        return pxPool ? pxPool->GetNumAllocated() : 0;
    }
    // The class of a size, POOL_NONE for 0 (an unknown type): counted rather
    // than tested in turn, as the classes of the behaviours trees build and
    // destroy follow no pattern a branch predictor could learn. Size 0 wraps
    // round to the top, above every class.
    static u32 PoolClassForSize(u32 uSize)
    {
        const u32 uBelow = uSize - 1;
        return static_cast<u32>(uBelow >= uSMALL_BEHAVIOUR_SIZE) + static_cast<u32>(uBelow >= uMEDIUM_BEHAVIOUR_SIZE) +
               static_cast<u32>(uBelow >= uLARGE_BEHAVIOUR_SIZE);
    }
    static void PrintPoolContents(const Kelto_MemPool* pxPool);
    static Vesk_Behaviour* ReportNoPoolMemory(u32 uType, u32 uSize);
    static void ReleaseUnbuiltBehaviour(BehaviourPool& rxPool, void* pMemory);
    static u32 PoolClassOfUnrecorded(Vesk_Brain* pxBrain, const Vesk_Behaviour* pxBehaviour);
    static bool IsFrameworkBehaviourType(u32 uType);
    static const Vesk_BehaviourClass* FindFrameworkClass(u32 uType);

    Vesk_BrainOwner* m_pxOwner;
    s32 m_iUpdateCallbackID;
    Vesk_Behaviour* m_pxFirstBehaviour;
    u32 m_uFlags;
    Kelto_List<Kelto_Message*> m_xMessageQueue;
    u32 m_uStartGS2NodeGuid;
    u32 m_uBehaviourTreeKeyOverride;
    Kelto_Collection_Vector<s32> m_xPhysicsTypeStack;
    u32 m_uLookPriority;
    u32 m_uMovementPriority;
    u32 m_uFacingPriority;
    Vesk_GS2_AnimSequenceData m_xAnimSequence;
    s32 m_iPendingAnimSequenceOperation;
    Vesk_GS2_AnimSequenceData m_xPendingAnimSequence;
    Kelto_Vector_2 m_xDebugScreenPosition;
    u8 m_ucOnScreen;
    u8 m_ucBreakpointsDisabled;
    DebugText m_axDebugTexts[uMAX_DEBUG_TEXTS];
    u32 m_uNumDebugTexts;
    u32 m_uMessageBufferCount;
    bool m_bSavedStateReadWhole = true;
    // The behaviours the last per-frame walk entered, in walk order, with bit 0 set for one that
    // runs its own update. A tree changes little from one frame to the next, so the next walk asks
    // for all of them at once instead of waiting on each node's first read in turn. An entry may
    // name a behaviour destroyed since: entries are only ever prefetched, never read through.
    static const u32 uMAX_WALK_HINTS = 48;
    u32 m_uNumWalkHints = 0;
    std::uintptr_t m_auWalkHints[uMAX_WALK_HINTS];

    // Small, medium and large, then an entry that never has a pool, so that
    // a size above every class needs no test of its own.
    static BehaviourPool s_axPools[POOL_NONE + 1];
    static PoolStorage s_axPoolStorage[POOL_NONE];
    static Kelto_Collection_HashTable<u32, u32>* s_pxSizeRegistry;
    static Kelto_Collection_HashTable<u32, Kelto_String>* s_pxNameRegistry;
    static const Vesk_BehaviourClass* s_pxFrameworkClasses;
    static u32 s_uNumFrameworkClasses;
    static Vesk_Brain_AnimSequences* s_pxAnimSequences;
};

inline Vesk_Behaviour* Vesk_Brain::CreateBehaviour(u32 uType)
{
    const u32 uSize = GetBehaviourSize(uType);
    const u32 uClass = PoolClassForSize(uSize);
    BehaviourPool& rxPool = s_axPools[uClass];
    // A size of 0 (an unknown type) has no pool: it takes no memory.
    void* pMemory = rxPool.m_pxPool ? PoolAt(uClass)->Allocate() : nullptr;
    if (__builtin_expect(!pMemory, 0))
        return ReportNoPoolMemory(uType, uSize);
    Vesk_Behaviour* pxBehaviour = CreateBehaviourHere(uType, pMemory);
    if (__builtin_expect(!pxBehaviour, 0))
    {
        ReleaseUnbuiltBehaviour(rxPool, pMemory);
        return nullptr;
    }
    // Its memory goes back to this pool whatever the size lookup would say
    // later, and without asking it again.
    pxBehaviour->m_ucPoolClass = static_cast<u8>(uClass);
    return pxBehaviour;
}

inline void Vesk_Brain::DestroyBehaviour(Vesk_Behaviour*& rpxBehaviour)
{
    if (!rpxBehaviour)
        return;
    u32 uClass = rpxBehaviour->m_ucPoolClass;
    if (__builtin_expect(uClass >= POOL_NONE, 0))
        uClass = PoolClassOfUnrecorded(this, rpxBehaviour);
    BehaviourPool& rxPool = s_axPools[uClass];
    // The pool element starts with the most-derived object, which need not
    // start with its behaviour part.
    void* pMemory = dynamic_cast<void*>(rpxBehaviour);
    rpxBehaviour->~Vesk_Behaviour();
    if (rxPool.m_pxPool)
        PoolAt(uClass)->Deallocate(pMemory);
    rpxBehaviour = nullptr;
}

#endif
