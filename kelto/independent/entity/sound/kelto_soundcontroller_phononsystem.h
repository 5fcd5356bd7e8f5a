#ifndef KELTO_SOUNDCONTROLLER_PHONONSYSTEM_H
#define KELTO_SOUNDCONTROLLER_PHONONSYSTEM_H

// What the sound controllers need of the audio system's placed sound emitters (phonons):
// finding one by GUID and switching, triggering and moving it. The audio system installs
// itself here once it exists; until then no phonon is ever found.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_Phonon;
class Kelto_Vector_3;

class Kelto_SoundController_PhononSystem
{
public:
    virtual ~Kelto_SoundController_PhononSystem() {}

    // Null when no phonon has the GUID.
    virtual Kelto_Phonon* Find(u32 uPhononGuid) = 0;
    virtual void Enable(Kelto_Phonon& rxPhonon) = 0;
    virtual void Disable(Kelto_Phonon& rxPhonon) = 0;
    // Switched on and started again, unless its retrigger interval has not passed.
    virtual void Trigger(Kelto_Phonon& rxPhonon) = 0;
    virtual void SetPosition(Kelto_Phonon& rxPhonon, const Kelto_Vector_3& xPosition) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_SoundController_PhononSystem* pxSystem);
    static Kelto_SoundController_PhononSystem* GetInstance();
};

#endif
