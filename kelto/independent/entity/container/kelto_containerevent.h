#ifndef KELTO_CONTAINEREVENT_H
#define KELTO_CONTAINEREVENT_H

// The event classes that containers add to the event system. A collection definition lists
// events; each of its instances turns those that apply to its side into caches and raises them
// when its state changed or one of its mesh animations ended. The entries below are how the
// conditions and actions find the container entity, its instance tree, the collection whose
// events run and the mesh whose animation finished. Flag 1 of a context is the server side,
// flag 2 the client side. Every class registers itself with its family's factory. Main thread
// only.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_ClientContainerInstance;
class Kelto_Matrix_3x3;
class Kelto_ServerContainerInstance;
class Kelto_ServerEntity_Container;
class Kelto_Vector_3;

// ---------------------------------------------------------------------------
// Context entries

// The GUID of the container entity whose events run; 999 finds no entity.
class Kelto_EventContext_ContainerEntityGuid : public Kelto_EventContext
{
public:
    u32 GetGuid() const { return m_uGuid; }
    void SetGuid(u32 uGuid) { m_uGuid = uGuid; }

private:
    u32 m_uGuid = 999;
};

class Kelto_EventContext_ServerContainerEntity : public Kelto_EventContext_ContainerEntityGuid
{
public:
    static constexpr u32 uCLASS_HASH = 0xA6413EDEu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
};

class Kelto_EventContext_ClientContainerEntity : public Kelto_EventContext_ContainerEntityGuid
{
public:
    static constexpr u32 uCLASS_HASH = 0x828DD956u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
};

// An instance of the entity's tree, not owned: it lives as long as the entity that set it.
class Kelto_EventContext_ServerContainerInstance : public Kelto_EventContext
{
public:
    static constexpr u32 uCLASS_HASH = 0x3C28BEF6u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    Kelto_ServerContainerInstance* GetInstance() const { return m_pxInstance; }
    void SetInstance(Kelto_ServerContainerInstance* pxInstance) { m_pxInstance = pxInstance; }

private:
    Kelto_ServerContainerInstance* m_pxInstance = nullptr;
};

class Kelto_EventContext_ServerContainerInstanceRoot : public Kelto_EventContext_ServerContainerInstance
{
public:
    static constexpr u32 uCLASS_HASH = 0x315D6F87u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
};

class Kelto_EventContext_ClientContainerInstance : public Kelto_EventContext
{
public:
    static constexpr u32 uCLASS_HASH = 0x37B89B6Eu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    Kelto_ClientContainerInstance* GetInstance() const { return m_pxInstance; }
    void SetInstance(Kelto_ClientContainerInstance* pxInstance) { m_pxInstance = pxInstance; }

private:
    Kelto_ClientContainerInstance* m_pxInstance = nullptr;
};

class Kelto_EventContext_ClientContainerInstanceRoot : public Kelto_EventContext_ClientContainerInstance
{
public:
    static constexpr u32 uCLASS_HASH = 0xFBD1980Fu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
};

// The collection whose events are being raised.
class Kelto_EventContext_ContainerUniqueID : public Kelto_EventContext
{
public:
    static constexpr u32 uCLASS_HASH = 0x1C433812u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    Kelto_Container_UniqueID GetUniqueID() const { return m_uUniqueID; }
    void SetUniqueID(Kelto_Container_UniqueID uID) { m_uUniqueID = uID; }

private:
    Kelto_Container_UniqueID m_uUniqueID = 0;
};

// The container hash of the mesh whose animation has just ended; 0 while none has.
class Kelto_EventContext_ContainerMeshAnimFinished : public Kelto_EventContext
{
public:
    static constexpr u32 uCLASS_HASH = 0xA5DE394Bu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    u32 GetMeshHash() const { return m_uMeshHash; }
    void SetMeshHash(u32 uHash) { m_uMeshHash = uHash; }

private:
    u32 m_uMeshHash = 0;
};

// What the conditions and actions need of the client containers, which own the client entities
// and the part instances' health, owners and transforms.
class Kelto_ContainerEvent_ClientSide
{
public:
    virtual ~Kelto_ContainerEvent_ClientSide() {}
    // The instance with the unique ID in the tree of the client container entity of the GUID.
    virtual Kelto_ClientContainerInstance* FindInstance(u32 uEntityGuid, Kelto_Container_UniqueID uID) = 0;
    // 100 x health / maximum of the collection's health part, clamped to 0..100; 100 without one.
    virtual f32 GetHealthPercentage(const Kelto_ClientContainerInstance& xCollection) = 0;
    // The GUID of the entity that owns the instance's tree.
    virtual u32 GetOwnerGUID(const Kelto_ClientContainerInstance& xInstance) = 0;
    // False while the part has no world transform yet.
    virtual bool GetWorldTransform(const Kelto_ClientContainerInstance& xInstance, Kelto_Vector_3& rxPosition,
                                   Kelto_Matrix_3x3& rxOrientation) = 0;

    // One set here stands in for the default, which the client container entities give; null
    // goes back to the default.
    static void Set(Kelto_ContainerEvent_ClientSide* pxClientSide);
    static void SetDefault(Kelto_ContainerEvent_ClientSide* pxClientSide);
    static Kelto_ContainerEvent_ClientSide* Get();
};

// Searches of a client tree through the instances' own children.
namespace Kelto_ContainerEvent_ClientTree
{
Kelto_ClientContainerInstance* FindInstanceByUniqueID(Kelto_ClientContainerInstance* pxRoot, Kelto_Container_UniqueID uID);
// Only when that instance is a collection.
Kelto_ClientContainerInstance* FindCollection(Kelto_ClientContainerInstance* pxRoot, Kelto_Container_UniqueID uID);
// The collection itself first, then its children depth first into child collections.
Kelto_ClientContainerInstance* FindByContainerHash(Kelto_ClientContainerInstance* pxCollection, u32 uHash);
} // namespace Kelto_ContainerEvent_ClientTree

// The parent of an ID is the ID without its lowest level; the root's parent is the root.
inline Kelto_Container_UniqueID Kelto_ContainerEvent_ParentID(Kelto_Container_UniqueID uID)
{
    return uID == uKELTO_CONTAINER_UNIQUE_ID_INVALID ? uID : uID >> 8;
}

// ---------------------------------------------------------------------------
// Conditions

// The three conditions that fire when a watched collection's effective state enters a target.
class Kelto_EventCondition_ContainerStateBase : public Kelto_EventCondition
{
public:
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;

    u32 GetTargetState() const { return m_uTargetState; }
    void SetTargetState(u32 uHash) { m_uTargetState = uHash; }
    // The record word that is kept but not tested (for the child condition, the child hash).
    u32 GetOtherHash() const { return m_uOtherHash; }
    void SetOtherHash(u32 uHash) { m_uOtherHash = uHash; }

protected:
    // Version 1 of two hashes; the target first when bTargetFirst.
    bool ReadHashes(Kelto_Chunk_Stream& rxStream, const char* szClassName, bool bTargetFirst);
    virtual bool IsTargetFirst() const { return false; }

    u32 m_uOtherHash = 0;
    u32 m_uTargetState = 0;
};

class Kelto_EventCondition_ContainerCollectionStateChangedTo : public Kelto_EventCondition_ContainerStateBase
{
public:
    static constexpr u32 uCLASS_HASH = 0x54D9BA0Cu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;
};

class Kelto_EventCondition_ContainerCollectionParentStateChangedTo : public Kelto_EventCondition_ContainerStateBase
{
public:
    static constexpr u32 uCLASS_HASH = 0x8CD41EB6u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

protected:
    bool IsTargetFirst() const override { return true; }
};

class Kelto_EventCondition_ContainerCollectionChildStateChangedTo : public Kelto_EventCondition_ContainerStateBase
{
public:
    static constexpr u32 uCLASS_HASH = 0xC0E2404Cu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;
    u32 GetChildHash() const { return m_uOtherHash; }
};

class Kelto_EventCondition_ContainerMeshAnimFinished : public Kelto_EventCondition
{
public:
    static constexpr u32 uCLASS_HASH = 0x4E114120u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    u32 GetMeshHash() const { return m_uMeshHash; }
    void SetMeshHash(u32 uHash) { m_uMeshHash = uHash; }

private:
    u32 m_uMeshHash = 0;
};

// What a state condition has resolved and seen: the watched collection, the target and the
// effective state last seen in each of its input slots.
class Kelto_EventConditionCache_ContainerStateBase : public Kelto_EventConditionCache
{
public:
    explicit Kelto_EventConditionCache_ContainerStateBase(const Kelto_EventCondition_ContainerStateBase* pxOwner = nullptr);

    bool Test(Kelto_EventContextCollection& rxContexts) override;

    Kelto_Container_UniqueID GetWatchedID() const { return m_uUniqueID; }
    const Kelto_Collection_Vector<u32>& GetLastSeen() const { return m_xLastSeen; }

protected:
    // Stores the watched collection's ID and sizes the last-seen list.
    virtual void Resolve(Kelto_EventContextCollection& rxContexts, bool bServer) = 0;
    void SizeLastSeen(u32 uNumInputs);
    // Finds the collection of the stored ID and sizes the last-seen list by its inputs; reports a
    // collection that is not there (a tree without its root is not yet there to report).
    void WatchCollection(Kelto_EventContextCollection& rxContexts, bool bServer);
    bool TestStates(Kelto_EventContextCollection& rxContexts, bool bServer);

    Kelto_Container_UniqueID m_uUniqueID;
    u32 m_uTargetState;
    Kelto_Collection_Vector<u32> m_xLastSeen;
};

class Kelto_EventConditionCache_ContainerCollectionStateChangedTo : public Kelto_EventConditionCache_ContainerStateBase
{
public:
    static constexpr u32 uCLASS_HASH = 0x12F250B6u;
    using Kelto_EventConditionCache_ContainerStateBase::Kelto_EventConditionCache_ContainerStateBase;
    u32 GetClassHash() const override { return uCLASS_HASH; }

protected:
    void Resolve(Kelto_EventContextCollection& rxContexts, bool bServer) override;
};

class Kelto_EventConditionCache_ContainerCollectionParentStateChangedTo
    : public Kelto_EventConditionCache_ContainerStateBase
{
public:
    static constexpr u32 uCLASS_HASH = 0xBEC738CCu;
    using Kelto_EventConditionCache_ContainerStateBase::Kelto_EventConditionCache_ContainerStateBase;
    u32 GetClassHash() const override { return uCLASS_HASH; }

protected:
    void Resolve(Kelto_EventContextCollection& rxContexts, bool bServer) override;
};

class Kelto_EventConditionCache_ContainerCollectionChildStateChangedTo
    : public Kelto_EventConditionCache_ContainerStateBase
{
public:
    static constexpr u32 uCLASS_HASH = 0x0032AD21u;
    using Kelto_EventConditionCache_ContainerStateBase::Kelto_EventConditionCache_ContainerStateBase;
    u32 GetClassHash() const override { return uCLASS_HASH; }

protected:
    void Resolve(Kelto_EventContextCollection& rxContexts, bool bServer) override;
};

class Kelto_EventConditionCache_ContainerMeshAnimFinished : public Kelto_EventConditionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x7A1C6B22u;
    using Kelto_EventConditionCache::Kelto_EventConditionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool Test(Kelto_EventContextCollection& rxContexts) override;
};

// ---------------------------------------------------------------------------
// Actions. Five run on the server side and change the container entity; the one-shot effect
// runs on the client side.

// A damage range drawn from the engine's shared generator at every blow.
class Kelto_EventAction_ContainerDamageBase : public Kelto_EventAction
{
public:
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;

    f32 GetMinDamage() const { return m_fMinDamage; }
    f32 GetMaxDamage() const { return m_fMaxDamage; }
    void SetDamageRange(f32 fMin, f32 fMax)
    {
        m_fMinDamage = fMin;
        m_fMaxDamage = fMax;
    }
    // Damages the entity's part by a fresh amount at the part's position.
    void Damage(Kelto_ServerEntity_Container& rxEntity, Kelto_Container_UniqueID uID) const;

protected:
    f32 m_fMinDamage = 50.0f;
    f32 m_fMaxDamage = 50.0f;
};

class Kelto_EventAction_ContainerCollectionApplyDamageTo : public Kelto_EventAction_ContainerDamageBase
{
public:
    static constexpr u32 uCLASS_HASH = 0x6DABF855u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    // The record word that is kept but not used.
    u32 GetUnusedWord() const { return m_uUnused; }
    void SetUnusedWord(u32 u) { m_uUnused = u; }

private:
    u32 m_uUnused = 0;
};

class Kelto_EventAction_ContainerCollectionApplyDamageToParent : public Kelto_EventAction_ContainerDamageBase
{
public:
    static constexpr u32 uCLASS_HASH = 0xA3353973u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;
};

class Kelto_EventAction_ContainerCollectionApplyDamageToChild : public Kelto_EventAction_ContainerDamageBase
{
public:
    static constexpr u32 uCLASS_HASH = 0x2DBEE9E7u;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    const Kelto_Collection_Vector<u32>& GetChildHashes() const { return m_xChildHashes; }
    void SetChildHashes(const u32* puHashes, u32 uCount);

private:
    Kelto_Collection_Vector<u32> m_xChildHashes;
};

class Kelto_EventAction_ContainerAttachmentPlayOneshotPFX : public Kelto_EventAction
{
public:
    static constexpr u32 uCLASS_HASH = 0xFFA9F5BEu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    u32 GetAttachmentHash() const { return m_uAttachmentHash; }
    u32 GetEffectHash() const { return m_uEffectHash; }
    bool UsesFixedDirection() const { return m_ucFixedDirection != 0; }
    void Set(u32 uAttachmentHash, u32 uEffectHash, bool bFixedDirection)
    {
        m_uAttachmentHash = uAttachmentHash;
        m_uEffectHash = uEffectHash;
        m_ucFixedDirection = bFixedDirection ? 1 : 0;
    }

private:
    u32 m_uAttachmentHash = 0;
    u32 m_uEffectHash = 0;
    u8 m_ucFixedDirection = 0;
};

class Kelto_EventAction_ContainerEntitySendMessages : public Kelto_EventAction
{
public:
    static constexpr u32 uCLASS_HASH = 0xCA7B34BCu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    s32 GetEventID() const { return m_iEventID; }
    void SetEventID(s32 iEventID) { m_iEventID = iEventID; }

private:
    s32 m_iEventID = -1;
};

class Kelto_EventAction_ContainerCollectionChangeInputState : public Kelto_EventAction
{
public:
    static constexpr u32 uCLASS_HASH = 0x89F594DAu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;

    const Kelto_Container_InputState& GetInputState() const { return m_xInputState; }
    bool IsHeld() const { return m_bHeld; }
    void Set(const Kelto_Container_InputState& xInputState, bool bHeld)
    {
        m_xInputState = xInputState;
        m_bHeld = bHeld;
    }

private:
    Kelto_Container_InputState m_xInputState;
    bool m_bHeld = true;
};

class Kelto_EventActionCache_ContainerCollectionApplyDamageTo : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0xF1F41E4Du;
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
    Kelto_Container_UniqueID GetDamagedID() const { return m_uUniqueID; }

private:
    Kelto_Container_UniqueID m_uUniqueID = uKELTO_CONTAINER_UNIQUE_ID_INVALID;
};

class Kelto_EventActionCache_ContainerCollectionApplyDamageToParent : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x58D1EE23u;
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
};

class Kelto_EventActionCache_ContainerCollectionApplyDamageToChild : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x2A8850FCu;
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
    const Kelto_Collection_Vector<u32>& GetDamagedIDs() const { return m_xUniqueIDs; }

private:
    void Resolve(Kelto_EventContextCollection& rxContexts);

    Kelto_Collection_Vector<u32> m_xUniqueIDs;
};

class Kelto_EventActionCache_ContainerAttachmentPlayOneshotPFX : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0xBE0AE8C4u;
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
    Kelto_Container_UniqueID GetParentID() const { return m_uParentID; }
    u32 GetChildIndex() const { return m_uChildIndex; }

private:
    Kelto_Container_UniqueID m_uParentID = uKELTO_CONTAINER_UNIQUE_ID_INVALID;
    u32 m_uChildIndex = 0;
};

class Kelto_EventActionCache_ContainerEntitySendMessages : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0xF0627006u;
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
};

class Kelto_EventActionCache_ContainerCollectionChangeInputState : public Kelto_EventActionCache
{
public:
    static constexpr u32 uCLASS_HASH = 0x50DF5228u;
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    void Trigger(Kelto_EventContextCollection& rxContexts) override;
    Kelto_Container_UniqueID GetOverriddenID() const { return m_uUniqueID; }

private:
    Kelto_Container_UniqueID m_uUniqueID = uKELTO_CONTAINER_UNIQUE_ID_INVALID;
};

#endif
