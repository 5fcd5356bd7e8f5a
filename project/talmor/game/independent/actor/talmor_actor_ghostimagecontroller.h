#ifndef TALMOR_ACTOR_GHOSTIMAGECONTROLLER_H
#define TALMOR_ACTOR_GHOSTIMAGECONTROLLER_H

// The ghost image of one player-controlled server actor: while no soldier perceives the player but
// at least one remembers him, the player's ghost stands where the best-ranked memory places him;
// otherwise it is hidden. The ghost entity replicates itself when its visibility changes. Server
// side, main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_PhysicalObject_Brain;
class Talmor_ServerEntity_Actor;
class Talmor_ServerEntity_GhostImage;

// A soldier's knowledge of an entity as the ghost reads it.
struct Talmor_Actor_GhostKnowledge
{
    enum : u32
    {
        AWARENESS_PERCEIVED_NOW = 1,
        AWARENESS_PERCEIVED_BEFORE = 2,
    };
    // The record counts only while this is 0.
    u32 m_uValidity = 0;
    // Smaller wins.
    f32 m_fRanking = 0.0f;
    Kelto_Vector_3 m_xLastKnownPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uAwarenessState = 0;
};

class Talmor_Actor_GhostImageController
{
public:
    // Finds the soldier's brain's knowledge of an entity; false when it holds none.
    typedef bool (*KnowledgeLookup)(Talmor_ServerEntity_Actor& rxSoldier, Kelto_PhysicalObject_Brain& rxBrain,
                                    u32 uEntityGuid, Talmor_Actor_GhostKnowledge& rxOut);

    static constexpr u32 uKEY_GHOST_ENABLED = 0x4B4D3068;

    explicit Talmor_Actor_GhostImageController(u32 uPlayerGuid);
    ~Talmor_Actor_GhostImageController();
    Talmor_Actor_GhostImageController(const Talmor_Actor_GhostImageController&) = delete;
    Talmor_Actor_GhostImageController& operator=(const Talmor_Actor_GhostImageController&) = delete;

    void Update();

    u32 GetPlayerGuid() const { return m_uPlayerGuid; }
    u32 GetGhostGuid() const { return m_uGhostGuid; }
    // Null once the entity system has destroyed the ghost (a level ending first).
    Talmor_ServerEntity_GhostImage* GetGhost() const;

    // Null puts back the game AI's own lookup.
    static void SetKnowledgeLookup(KnowledgeLookup pfnLookup);

private:
    u32 m_uPlayerGuid;
    u32 m_uGhostGuid;
};

#endif
