#ifndef KELTO_CLIENTENTITY_LIFT_H
#define KELTO_CLIENTENTITY_LIFT_H

// The client half of a lift: it shows the server lift where the client updates put it and
// plays the start and stop sounds the server announces, keeping a looping travel sound on
// the lift as it moves.

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

class Kelto_ClientEntity_Lift : public virtual Kelto_Entity, public virtual Kelto_ClientEntity_PhysicalObject
{
public:
    explicit Kelto_ClientEntity_Lift(u16 usClassification, bool bMostDerived = true);
    ~Kelto_ClientEntity_Lift() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;

    s32 GetLiftSoundHandle() const { return m_iLiftSoundHandle; }

private:
    void StopLiftSound();
    void PlayLiftSound(u32 uSoundHash);

    s32 m_iLiftSoundHandle;
};

#endif
