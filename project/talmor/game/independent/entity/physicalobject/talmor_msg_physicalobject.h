#ifndef TALMOR_MSG_PHYSICALOBJECT_H
#define TALMOR_MSG_PHYSICALOBJECT_H

// The two base records with which the game's physical objects replicate their
// state to clients in the client update. Derived classes append their own
// fields behind the base record and register them after the base's. The
// records are laid out as the wire description registers them (checked below).

#include <cstddef>

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ServerEntity_PhysicalObject;
class Kelto_NetMsg;

enum : u32
{
    TALMOR_PHYSICALOBJECT_FLAG_DESTRUCTIBLE = 0x1,
    TALMOR_PHYSICALOBJECT_FLAG_HAS_BRAIN = 0x2,
};

// The full record (physics objects, pickups): health over 0 to 255.
struct Talmor_Msg_PhysicalObject_ClientUpdate
{
    static const u32 uSIZE = 60;
    static const u8 ucNUM_FIELDS = 10;

    // Registers the base fields into a description between its Begin and End.
    static void RegisterFields(Kelto_NetMsg& rxNetMsg);
    void SetFromObject(const Kelto_ServerEntity_PhysicalObject& xObject);

    u32 m_uTalmorPhysicalObjectFlags;
    Kelto_Quat m_xOrientation;
    Kelto_Vector_3 m_xPosition;
    f32 m_fHealth;
    u32 m_uShapeFileID;
    u32 m_uAnimID;
    u32 m_uPhysicalObjectFlags;
    u32 m_uParentGuid;
    u32 m_uParentMarkerHashID;
    u32 m_uBlueprintHashID;
};

// The compact record (actors, vehicles): no shape or animation, health over 0 to 511.
struct Talmor_Msg_PhysicalObject_ClientUpdateCompact
{
    static const u32 uSIZE = 52;
    static const u8 ucNUM_FIELDS = 8;

    static void RegisterFields(Kelto_NetMsg& rxNetMsg);
    void SetFromObject(const Kelto_ServerEntity_PhysicalObject& xObject);

    u32 m_uTalmorPhysicalObjectFlags;
    Kelto_Quat m_xOrientation;
    Kelto_Vector_3 m_xPosition;
    f32 m_fHealth;
    u32 m_uPhysicalObjectFlags;
    u32 m_uParentGuid;
    u32 m_uParentMarkerHashID;
    u32 m_uBlueprintHashID;
};

static_assert(sizeof(Talmor_Msg_PhysicalObject_ClientUpdate) == Talmor_Msg_PhysicalObject_ClientUpdate::uSIZE,
              "full physical-object record");
static_assert(offsetof(Talmor_Msg_PhysicalObject_ClientUpdate, m_fHealth) == 32 &&
                  offsetof(Talmor_Msg_PhysicalObject_ClientUpdate, m_uPhysicalObjectFlags) == 44 &&
                  offsetof(Talmor_Msg_PhysicalObject_ClientUpdate, m_uBlueprintHashID) == 56,
              "full physical-object layout");
static_assert(sizeof(Talmor_Msg_PhysicalObject_ClientUpdateCompact) == Talmor_Msg_PhysicalObject_ClientUpdateCompact::uSIZE,
              "compact physical-object record");
static_assert(offsetof(Talmor_Msg_PhysicalObject_ClientUpdateCompact, m_fHealth) == 32 &&
                  offsetof(Talmor_Msg_PhysicalObject_ClientUpdateCompact, m_uPhysicalObjectFlags) == 36 &&
                  offsetof(Talmor_Msg_PhysicalObject_ClientUpdateCompact, m_uBlueprintHashID) == 48,
              "compact physical-object layout");

#endif
