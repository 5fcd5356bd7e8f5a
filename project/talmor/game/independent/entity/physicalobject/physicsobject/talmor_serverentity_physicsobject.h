#ifndef TALMOR_SERVERENTITY_PHYSICSOBJECT_H
#define TALMOR_SERVERENTITY_PHYSICSOBJECT_H

// A level object of class 7 whose body the server simulates (crates, barrels):
// the game's physical object joined with the engine's physics object. It adds
// the level's flags for the actors' move tests and the AI's near-miss tests, a
// destroy-when-dead switch and an owning actor whose disappearance removes it.

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicsobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

class Talmor_ServerEntity_PhysicsObject : public Talmor_ServerEntity_PhysicalObject, public Kelto_ServerEntity_PhysicsObject
{
public:
    static constexpr u32 uCHUNK_VERSION = 6;
    static constexpr u32 uENVIRONMENT_POLYGON_FLAG = 0x200;

    Talmor_ServerEntity_PhysicsObject(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_PhysicsObject() override;

    // The registry's create function for class 7; null when the allocation failed.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_PhysicsObject* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_PhysicsObject>& GetList();
    static Kelto_ReportLimiter& GetReportLimiter();

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    // Health ran out.
    void Kill() override;

    bool IsIgnoredForMoves() const { return m_bIgnoreForMoves; }
    bool IsIgnoredForCover() const { return m_bIgnoreForCover; }
    bool IsIgnoredForProne() const { return m_bIgnoreForProne; }
    bool IsUseForNearMiss() const { return m_bUseForNearMiss; }
    // A miss shot near it hits nothing that shows: a static object that takes no damage.
    bool IsStaticAndUndamageable() const;
    // Where an AI's near miss aims: the middle of its body, or its position without one.
    Kelto_Vector_3 GetNearMissPoint() const;
    bool IsDestroyWhenDead() const { return m_bDestroyWhenDead; }
    void SetDestroyWhenDead(bool bDestroy) { m_bDestroyWhenDead = bDestroy; }
    u32 GetOwnerActorGuid() const { return m_uOwnerActorGuid; }
    // While set (not 999), the object goes when no server actor of that GUID is left.
    void SetOwnerActorGuid(u32 uGuid) { m_uOwnerActorGuid = uGuid; }

private:
    u32 m_uOwnerActorGuid;
    bool m_bDestroyWhenDead;
    bool m_bIgnoreForMoves;
    bool m_bIgnoreForCover;
    bool m_bIgnoreForProne;
    bool m_bUseForNearMiss;
};

#endif
