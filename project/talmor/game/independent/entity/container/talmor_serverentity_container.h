#ifndef TALMOR_SERVERENTITY_CONTAINER_H
#define TALMOR_SERVERENTITY_CONTAINER_H

// The game's rules for the engine's containers (composite objects of typed parts).
// On the server a container takes damage only through the unique id of the part that
// was hit, pushes the hit mesh part with a randomised impulse, remembers who damaged
// it, rewards the finding of a collectible bottle, and carries the game's flags to
// the clients. What the game needs of the engine container it is built on comes
// through Talmor_ServerContainerEngine.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

class Kelto_Chunk_Stream;
class Kelto_Message;
class Talmor_EntityDamage_RequestVictim;

// The container part that the engine's damage reached, and the client side's hold on the part's body.
class Talmor_ContainerImpulseTarget
{
public:
    virtual ~Talmor_ContainerImpulseTarget() {}
    // The dynamic body of the client mesh instance with that unique id in the client container of that
    // GUID; false without the container, the instance, a body, or when the body is not dynamic.
    // rfProxyRadius: the bounding radius of the body's collision proxy, below 0 when it has none.
    virtual bool FindDynamicBody(u32 uContainerGuid, s32 iUniqueId, Kelto_Vector_3& rxBodyPosition,
                                 f32& rfProxyRadius) = 0;
    virtual void ApplyImpulseAtPoint(u32 uContainerGuid, s32 iUniqueId, const Kelto_Vector_3& xImpulse,
                                     const Kelto_Vector_3& xPoint) = 0;
};

// The per-hit callback handed to the engine's container damage: pushes the mesh part the damage reached.
class Talmor_ContainerDamageImpulse
{
public:
    static constexpr u32 uCLASSIFICATION_MESH = 1;
    static constexpr u32 uDAMAGE_TYPE_BLUEPRINT_TYPE = 0x9643CB29;
    static constexpr u32 uMIN_SCALE = 0x6694D081;
    static constexpr u32 uMAX_SCALE = 0x6694CF93;
    static constexpr u32 uCONE_ANGLE = 0x420C6D80;
    static constexpr u32 uLEVER_FRACTION = 0x7F0C5435;
    static constexpr f32 fDEGREES_TO_RADIANS = 0.017453292f;
    static constexpr f32 fTWO_PI = 6.2831855f;

    struct Tuning
    {
        f32 m_fMinScale = 0.5f;
        f32 m_fMaxScale = 1.5f;
        // Radians: the full angle of the cone the push may turn within.
        f32 m_fConeAngle = 0.0f;
        f32 m_fLeverFraction = 0.25f;
    };

    Talmor_ContainerDamageImpulse(u32 uContainerGuid, const Talmor_EntityDamage_RequestVictim& xDamage)
        : m_uContainerGuid(uContainerGuid), m_pxDamage(&xDamage)
    {
    }

    // The damage type's tuning, clamped to what makes sense.
    static Tuning GetTuning(u32 uDamageTypeHash);
    // The engine calls this for the part the damage reached; only a mesh part on the server is pushed.
    void Apply(u32 uPartClassification, s32 iUniqueId, Talmor_ContainerImpulseTarget& rxTarget) const;
    // Where the clients' bodies are reached: the client containers this machine runs, unless a
    // target is set in their place (null gives them back).
    static void SetTarget(Talmor_ContainerImpulseTarget* pxTarget);
    static Talmor_ContainerImpulseTarget* GetTarget();

    u32 GetContainerGuid() const { return m_uContainerGuid; }

private:
    u32 m_uContainerGuid;
    const Talmor_EntityDamage_RequestVictim* m_pxDamage;
};

// What the game's server container needs of the engine container it is built on: on the server
// its own base; tests stand another in.
class Talmor_ServerContainerEngine
{
public:
    virtual ~Talmor_ServerContainerEngine() {}
    // The engine's container damage (amount at the hit position) on the part with the unique id, the
    // change sent to the clients; true when the hit collection changed state.
    virtual bool Damage(f32 fAmount, const Kelto_Vector_3& xHitPosition, s32 iUniqueId,
                        const Talmor_ContainerDamageImpulse& xCallback) = 0;
    // The client container of the same GUID pushes the part with a linear impulse at a point.
    virtual void ApplyClientImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPosition, s32 iUniqueId) = 0;
    virtual void ReadRecord(Kelto_Chunk_Stream& xStream) = 0;
    virtual void WriteRecord(Kelto_Chunk_Stream& xStream) = 0;
    virtual bool HandleMessage(Kelto_Message* pxMessage) = 0;
};

class Talmor_ServerEntity_Container : public Kelto_ServerEntity_Container
{
public:
    static constexpr u32 uCHUNK_VERSION = 1003;
    static constexpr u32 uFIRST_GAME_VERSION = 1000;
    static constexpr u32 uREWARD_BOTTLE_FOUND = 0x963521C0;
    static constexpr u32 uGAME_CREATE_DATA_SIZE = 7;
    enum : u32
    {
        FLAG_MESH_PHYSICS = 1u << 0,
        FLAG_STATE_CHANGED = 1u << 1,
        FLAG_NEAR_MISS = 1u << 2,
        FLAG_MOVE_TEST_0x400 = 1u << 3,
        FLAG_MOVE_TEST_0x4000 = 1u << 4,
    };

    // The engine container underneath is this entity's own base.
    explicit Talmor_ServerEntity_Container(u32 uGuid);
    Talmor_ServerEntity_Container(u32 uGuid, Talmor_ServerContainerEngine& rxEngine);
    // The game's creator in the container registry.
    static Kelto_Entity_Server* Create(u32 uGuid);

    // The damage road's entry for a container victim; the second argument is not used.
    void ApplyDamage(const Talmor_EntityDamage_RequestVictim& xDamage, const void* pvUnused, bool bSendToClients);
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    // The game's blocks go to the navigation graph's block counter.
    void ApplyWaypointLinkBlock(const Kelto_Container_LinkBlock& xBlock, u32 uUniqueID, const Kelto_Container* pxDefinition,
                                bool bBlock) override;
    u32 GetExtraCreateDataSize() const override { return GetGameCreateDataSize(); }
    void WriteExtraCreateData(u8* pucOut) const override { WriteGameCreateData(pucOut); }
    bool IsSaveable() const { return m_bIsSaveable; }
    bool IsUsedForNearMiss() const { return (m_uContainerFlags & FLAG_NEAR_MISS) != 0; }
    u32 GetGameCreateDataSize() const { return uGAME_CREATE_DATA_SIZE; }
    // The 7-byte block the clients read with Talmor_ClientEntity_Container::ReadGameCreateData.
    void WriteGameCreateData(u8* pucOut) const;
    // Who did it, with the damage's sequence id and type.
    void RecordDamageSource(const Talmor_EntityDamage_RequestVictim& xDamage);

    s32 GetBottleIndex() const { return m_iBottleIndex; }
    void SetBottleIndex(s32 iIndex) { m_iBottleIndex = iIndex; }
    u32 GetContainerFlags() const { return m_uContainerFlags; }
    void SetContainerFlags(u32 uFlags) { m_uContainerFlags = uFlags; }
    u32 GetLastDamagerGuid() const { return m_uLastDamagerGuid; }
    u32 GetLastDamageSequenceId() const { return m_uLastDamageSequenceId; }
    u32 GetLastDamageTypeHash() const { return m_uLastDamageTypeHash; }

private:
    // The engine container's operations, as this entity's base answers them.
    class BaseEngine : public Talmor_ServerContainerEngine
    {
    public:
        explicit BaseEngine(Talmor_ServerEntity_Container& rxEntity) : m_rxEntity(rxEntity) {}
        bool Damage(f32 fAmount, const Kelto_Vector_3& xHitPosition, s32 iUniqueId,
                    const Talmor_ContainerDamageImpulse& xCallback) override;
        void ApplyClientImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPosition, s32 iUniqueId) override;
        void ReadRecord(Kelto_Chunk_Stream& xStream) override;
        void WriteRecord(Kelto_Chunk_Stream& xStream) override;
        bool HandleMessage(Kelto_Message* pxMessage) override;

    private:
        Talmor_ServerEntity_Container& m_rxEntity;
    };

    BaseEngine m_xBaseEngine;
    Talmor_ServerContainerEngine& m_rxEngine;
    s32 m_iBottleIndex;
    bool m_bIsSaveable;
    u32 m_uLastDamagerGuid;
    u32 m_uLastDamageSequenceId;
    u32 m_uLastDamageTypeHash;
    u32 m_uContainerFlags;
};

// The game's container classes in the container registry; the game's initialisation calls it once.
void Talmor_RegisterContainerClasses();

#endif
