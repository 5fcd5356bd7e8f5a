#ifndef TALMOR_MSG_PHYSICSOBJECT_H
#define TALMOR_MSG_PHYSICSOBJECT_H

// The record with which a physics object (class 7) replicates its state: the
// full physical-object record, then the three flags the actors' move tests
// read. 64 bytes, the last one never sent.

#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"

class Talmor_ServerEntity_PhysicsObject;

struct Talmor_Msg_PhysicsObject_ClientUpdate
{
    static const u32 uSIZE = 64;
    static const u8 ucNUM_FIELDS = 13;

    // The update-message registration of class 7: false for any message but the client update, or when the
    // description exists already.
    static bool RegisterUpdateMessage(u16 usMessageID, u16 usClassification);
    void SetFromObject(const Talmor_ServerEntity_PhysicsObject& xObject);

    Talmor_Msg_PhysicalObject_ClientUpdate m_xBase;
    u8 m_bIgnoreForMoves;
    u8 m_bIgnoreForCover;
    u8 m_bIgnoreForProne;
    u8 m_ucUnused;
};

static_assert(sizeof(Talmor_Msg_PhysicsObject_ClientUpdate) == Talmor_Msg_PhysicsObject_ClientUpdate::uSIZE,
              "physics-object record");
static_assert(offsetof(Talmor_Msg_PhysicsObject_ClientUpdate, m_bIgnoreForMoves) == 60 &&
                  offsetof(Talmor_Msg_PhysicsObject_ClientUpdate, m_bIgnoreForProne) == 62,
              "physics-object layout");

#endif
