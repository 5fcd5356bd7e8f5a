#ifndef TALMOR_SERVERENTITY_PHYSICALOBJECT_H
#define TALMOR_SERVERENTITY_PHYSICALOBJECT_H

// The game's server physical object: what every level object of class 2
// becomes. The game's other physical classes (lifts, physics objects,
// pickups) derive from it and share its virtual bases.

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

class Talmor_ServerEntity_PhysicalObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    // bMostDerived: the caller is the most-derived class and builds the shared virtual bases.
    Talmor_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_PhysicalObject() override;

    static const u32 uCHUNK_VERSION = 8;
    enum : u32
    {
        // Physics is enabled again when the object is unhidden.
        GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE = 0x1,
        // Mirrored into PHYSICS_FLAG_GAME of the physics object.
        GAMEFLAG_PHYSICS_MARK = 0x2,
    };
    static const u16 PHYSICS_FLAG_GAME = 0x80;
    static const u32 uALLEGIANCE_NEUTRAL = 0x6DEE1DC7;

    // The registry's create function for class 2; null when the allocation failed.
    static Kelto_Entity_Server* Create(u32 uGuid);

    static const u32 uTAG_RECORD_SIZE = 36;
    static const u32 uTAG_FLAGS_OFFSET = 32;
    static const u32 uTAG_FLAG_TAG = 0x1;
    static const u16 EVENT_TAGGED = 10000;
    // A body that is awake and has flown above this height has left the level.
    static constexpr f32 fSELF_DESTRUCT_HEIGHT = 25.0f;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;

    virtual bool IsPlayerControlled() const { return false; }
    // Fires the destroyed event and destroys the entity.
    virtual void SelfDestruct();

    // The game's block: its version, the engine's block, then the game's fields.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    u32 GetGameFlags() const { return m_uGameFlags; }
    // Stores the mark bit and mirrors it onto the physics object, when there is one.
    void SetPhysicsMark(bool bSet);
    u32 GetCollisionEffect() const { return m_uCollisionEffect; }
    u32 GetSurfaceType() const { return m_uSurfaceType; }
    u32 GetAllegiance() const { return m_uAllegiance; }
    u32 GetLastAttackerGuid() const { return m_uLastAttackerGuid; }
    u32 GetBulletCamOverrideBlueprint() const { return m_uBulletCamOverrideBlueprint; }
    bool IsTagged() const { return m_bTagged; }

private:
    u32 m_uCollisionEffect;
    u32 m_uSurfaceType;
    u32 m_uAllegiance;
    u32 m_uLastAttackerGuid;
    u32 m_uBulletCamOverrideBlueprint;
    bool m_bTagged;
    u32 m_uGameFlags;
};

#endif
