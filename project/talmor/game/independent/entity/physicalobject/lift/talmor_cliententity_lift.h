#ifndef TALMOR_CLIENTENTITY_LIFT_H
#define TALMOR_CLIENTENTITY_LIFT_H

// The client half of a level lift on every machine that runs client entities: the
// engine's client lift (client updates, travel sound) joined with the game's client
// physical object (damage, tagging, teleport and the other game messages). It is made
// from the lift's first client update.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_lift.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

class Talmor_ClientEntity_Lift : public Talmor_ClientEntity_PhysicalObject, public virtual Kelto_ClientEntity_Lift
{
public:
    Talmor_ClientEntity_Lift(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_Lift() override;

    // The registry's create-from-update function for class 21.
    static Kelto_Entity_Client* CreateFromUpdateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Lift* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Lift>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    // The engine lift's alone: the game's velocity estimate does not run for lifts.
    void Update() override;
};

#endif
