#ifndef KELTO_SERVERENTITY_PICKUPOBJECT_H
#define KELTO_SERVERENTITY_PICKUPOBJECT_H

// The server half of an object lying in the level to be picked up. It shows a
// container or a skin chosen by its "Pickups" blueprint; picked up, it stops,
// drops out of the physics and waits to respawn at its spawn place, up to a
// number of appearances. Without a respawn time, or when it had been dropped,
// it destroys itself 5 seconds after the pickup; a dropped pickup also dies
// once it has lain longer than its dropped lifetime. Game code decides who
// picks it up (PickUp, Respawn). Every pickup is in one registry, and a tree
// over them answers box queries. Main thread only.

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/container/kelto_containerwrapper.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

class Kelto_ServerEntity_PickupObject : public virtual Kelto_ServerEntity_PhysicalObject
{
public:
    typedef Kelto_DynamicBVHOf<Kelto_ServerEntity_PickupObject> Tree;

    static constexpr s32 iCHUNK_VERSION = 1003;
    static constexpr u32 uPICKUPS_TYPE_HASH = 0xDD8C4577u;
    static constexpr u32 uDROPPED_LIFETIME_KEY = 0xFCC5F4EDu;
    static constexpr u32 uCONTAINER_KEY = 0xE7814C81u;
    // The container input "On".
    static constexpr u32 uCONTAINER_STATE_ON = 3551u;
    static constexpr f32 fDESTROY_DELAY = 5.0f;
    enum : u32
    {
        FLAG_PICKED_UP = 0x1,
        FLAG_DROPPED = 0x2,
    };
    enum : u16
    {
        EVENT_PICKED_UP = 221,
        EVENT_RESPAWNED = 222,
    };

    Kelto_ServerEntity_PickupObject(u16 usClassification, u32 uGuid, bool bMostDerived = true);
    ~Kelto_ServerEntity_PickupObject() override;

    // A new pickup with a new GUID, placed; null when it cannot be made.
    static Kelto_ServerEntity_PickupObject* Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                   u32 uBlueprintHash);
    static Kelto_Entity_Server* CreateFromGUID(u32 uGuid);

    // Own operations, in slot order.
    virtual void WritePickupState(Kelto_Chunk_Stream& xStream);
    virtual void Collect() { PickUp(); }
    virtual void PickUp();
    virtual void Respawn();
    virtual void RequestClientUpdate() { Kelto_Entity_Server::RequestClientUpdate(); }

    // Entity operations.
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    void SetDropped(bool bDropped);
    bool IsPickedUp() const { return (m_uPickupFlags & FLAG_PICKED_UP) != 0; }
    bool IsDropped() const { return (m_uPickupFlags & FLAG_DROPPED) != 0; }
    void SetPickedUp(bool bPickedUp)
    {
        m_uPickupFlags = bPickedUp ? (m_uPickupFlags | FLAG_PICKED_UP) : (m_uPickupFlags & ~FLAG_PICKED_UP);
    }
    bool IsDestroyPending() const { return m_fDestroyTimer > 0.0f; }
    Kelto_Bounding_Box GetWorldBoundingBox() const;

    // The state word of the client update.
    u32 GetPickupFlags() const { return m_uPickupFlags; }
    u32 GetContainerHash() const { return m_uContainerHash; }
    const Kelto_Vector_3& GetSpawnPosition() const { return m_xSpawnPosition; }
    const Kelto_Matrix_3x3& GetSpawnOrientation() const { return m_xSpawnOrientation; }
    void SetSpawnTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
    {
        m_xSpawnPosition = xPosition;
        m_xSpawnOrientation = xOrientation;
    }
    f32 GetDroppedLifetime() const { return m_fDroppedLifetime; }
    f32 GetRespawnTime() const { return m_fRespawnTime; }
    f32 GetRespawnTimer() const { return m_fRespawnTimer; }
    f32 GetDroppedTimer() const { return m_fDroppedTimer; }
    s32 GetQuantity() const { return m_iQuantity; }
    s32 GetMaxToSpawn() const { return m_iMaxToSpawn; }
    s32 GetSpawnCount() const { return m_iSpawnCount; }
    f32 GetDestroyTimer() const { return m_fDestroyTimer; }

    static Kelto_HashedList<Kelto_ServerEntity_PickupObject>* GetRegistry();
    // The tree over the registry, brought up to date.
    static Tree& GetTree();
    static void ClearTree();

    const Kelto_ContainerWrapper& GetContainerWrapper() const { return m_xContainerWrapper; }

private:
    // The pickup as the wrapper's owner: it lends the container's skin and animation to the pickup.
    class WrapperParent : public Kelto_ContainerWrapper_Parent
    {
    public:
        explicit WrapperParent(Kelto_ServerEntity_PickupObject& rxPickup) : m_rxPickup(rxPickup) {}
        u32 GetGuid() const override;
        // The server object carries no animation instance: nothing hangs on it here.
        Kelto_Animation* GetAnimation() override { return nullptr; }
        bool IsHidden() const override { return false; }
        u32 GetParentGuid() const override;
        // The server object has no skin instance to give way.
        void SetSkinFlag(u32, bool) override {}
        void SetSkinAndAnimation(u32 uSkinHash, u32 uAnimHash) override;

    private:
        Kelto_ServerEntity_PickupObject& m_rxPickup;
    };
    friend class WrapperParent;

    WrapperParent m_xWrapperParent;
    Kelto_ContainerWrapper m_xContainerWrapper;
    u32 m_uContainerHash;
    Kelto_Vector_3 m_xSpawnPosition;
    Kelto_Matrix_3x3 m_xSpawnOrientation;
    f32 m_fDroppedLifetime;
    f32 m_fRespawnTime;
    u32 m_uPickupFlags;
    f32 m_fRespawnTimer;
    f32 m_fDroppedTimer;
    s32 m_iQuantity;
    s32 m_iMaxToSpawn;
    s32 m_iSpawnCount;
    f32 m_fDestroyTimer;
};

#endif
