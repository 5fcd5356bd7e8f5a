#ifndef TALMOR_ENTITYDAMAGE_WORLD_H
#define TALMOR_ENTITYDAMAGE_WORLD_H

// What the radial damage asks of the world around its centre: the rays, the bodies in a
// box, the actors and the traps. The server's answers come from the physics, the
// line-of-sight queries and the entity lists; a test installs its own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Bounding_Box;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Talmor_ServerEntity_PhysicalObject;

// One body whose bounds meet a box.
struct Talmor_EntityDamage_Body
{
    // 999: the body belongs to no entity.
    u32 m_uOwnerGuid;
    Kelto_Vector_3 m_xPosition;
    // 1 when the body has no shape.
    f32 m_fRadius;
    // The unique id of the container part that owns the body, -1 none.
    s32 m_iContainerPartId;
};

// Takes the bodies a query finds, one at a time; false ends the query.
class Talmor_EntityDamage_BodySink
{
public:
    virtual bool TakeBody(const Talmor_EntityDamage_Body& xBody) = 0;

protected:
    ~Talmor_EntityDamage_BodySink() = default;
};

class Talmor_EntityDamage_World
{
public:
    virtual ~Talmor_EntityDamage_World() = default;

    // The static world only; the result records a hit in m_bHitWorld.
    virtual void QueryWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    // The game's line of sight through the world and the entities.
    virtual void QueryLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    // The ray against the renderable of one entity on this machine; false when it has none.
    virtual bool HasRenderable(u32 uGuid);
    virtual bool RayTestRenderable(u32 uGuid, const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    // Every body whose bounds meet the box, in the physics' order, until the sink ends the query.
    virtual void QueryBodies(const Kelto_Bounding_Box& xBox, Talmor_EntityDamage_BodySink& rxSink);

    // The server actors, marked ones left out.
    virtual u32 GetNumActors();
    // The index-th in the actor list's order; null past the end.
    virtual Talmor_ServerEntity_PhysicalObject* GetActor(u32 uIndex);
    virtual bool IsActor(u32 uGuid);
    // Whether the actor's client twin on this machine lies as a ragdoll.
    virtual bool IsRagdolled(u32 uGuid);
    // The actor's state flag 5: its position comes from its player's commands, and its body may lie
    // where the physics' queries do not find it.
    virtual bool GetStateFlag5(u32 uGuid);
    // False when the GUID is no server actor.
    virtual bool GetTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint);
    virtual bool GetSecondTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint);
    // The part a bullet from xFrom through xAt meets on the victim's twin, its bones moved by
    // xBodyOffset, as the shot's own bone test names it (the key of the nearest hittable attachment
    // on that line, which the item carried there matches); -1 when the line meets none.
    virtual s32 FindStruckPart(u32 uVictimGuid, const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xAt,
                               const Kelto_Vector_3& xBodyOffset);

    // The server traps, marked ones left out, and whether one's bounds overlap a box.
    virtual u32 GetNumTraps();
    virtual Talmor_ServerEntity_PhysicalObject* GetTrap(u32 uIndex);
    virtual bool IsTrapInBox(u32 uIndex, const Kelto_Bounding_Box& xBox);

    // The answers in use; null restores the server's own.
    static Talmor_EntityDamage_World& Get();
    static void Set(Talmor_EntityDamage_World* pxWorld);
};

#endif
