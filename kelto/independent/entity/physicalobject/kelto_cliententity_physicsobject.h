#ifndef KELTO_CLIENTENTITY_PHYSICSOBJECT_H
#define KELTO_CLIENTENTITY_PHYSICSOBJECT_H

// The client half of a physics object: it takes the server's client updates
// and nothing else; game classes add their own messages and update.

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

class Kelto_ClientEntity_PhysicsObject : public virtual Kelto_ClientEntity_PhysicalObject
{
public:
    explicit Kelto_ClientEntity_PhysicsObject(u16 usClassification);
    ~Kelto_ClientEntity_PhysicsObject() override {}

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override {}
};

#endif
