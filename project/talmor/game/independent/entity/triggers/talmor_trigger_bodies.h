#ifndef TALMOR_TRIGGER_BODIES_H
#define TALMOR_TRIGGER_BODIES_H

// The body questions the game's volumes ask of actors and vehicles: which physics object
// stands for an entity, and which actors may overlap a group of volumes.

#include <vector>

class Kelto_Physics_Object;
class Kelto_VolumeGroup;
class Talmor_ServerEntity_Actor;
class Talmor_ServerEntity_PhysicalObject;

class Talmor_Trigger_Bodies
{
public:
    // The server object's own body, else that of the client object of the same GUID (not one
    // marked for destruction); null when neither has one.
    static const Kelto_Physics_Object* FindPhysicsObject(const Talmor_ServerEntity_PhysicalObject& rxEntity);
    // The active server actors whose world box overlaps the group's bounding box.
    static void CollectActorsOverlapping(const Kelto_VolumeGroup& rxGroup,
                                         std::vector<Talmor_ServerEntity_Actor*>& rapxOut);
};

#endif
