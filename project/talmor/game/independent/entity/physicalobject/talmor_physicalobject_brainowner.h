#ifndef TALMOR_PHYSICALOBJECT_BRAINOWNER_H
#define TALMOR_PHYSICALOBJECT_BRAINOWNER_H

// The brain owner the server actor gives its AI brain: the engine's adapter, with
// the client actor as the client object, the actor's eyes and facing, and the
// actor's own handling of externally controlled physics.

#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"

class Talmor_ServerEntity_PhysicalObject;
class Talmor_ClientEntity_Actor;

class Talmor_PhysicalObject_BrainOwner : public Kelto_PhysicalObject_BrainOwner
{
public:
    static const s32 iPHYSICS_TYPE_EXTERNALLY_CONTROLLED = 3;

    explicit Talmor_PhysicalObject_BrainOwner(Talmor_ServerEntity_PhysicalObject* pxObject);

    Kelto_ClientEntity_PhysicalObject* RefreshClientObject() override;
    void SetDesiredDirection(const Kelto_Vector_3& xDirection) override;
    void SetDesiredDirectionTowards(const Kelto_Vector_3& xPoint) override;
    void SetPhysicsType(s32 iType) override;
    void GetEyePosition(Kelto_Vector_3& rxPosition);

protected:
    Talmor_ServerEntity_PhysicalObject* m_pxGameObject;
    Talmor_ClientEntity_Actor* m_pxClientActor;
};

#endif
