#ifndef TALMOR_CLIENTACTOR_SOUNDEVENTS_H
#define TALMOR_CLIENTACTOR_SOUNDEVENTS_H

// The client actors' vocals, looping sounds and sound mixes played through the sound event
// system and the mixer's preset stack: installed for every client actor when the game starts.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"

class Talmor_ClientActor_SoundEvents : public Talmor_ClientActor_Sounds
{
public:
    // Played at the actor's place, with the actor as its source; -1 for an event the loaded
    // data lacks or one that found no handle.
    s32 StartEvent(u32 uEventHash, u32 uActorGuid) override;
    bool IsPlaying(s32 iHandle) override;
    void SetPosition(s32 iHandle, const Kelto_Vector_3& xPosition) override;
    void Stop(s32 iHandle) override;
    // Gives up a handle the actor still owns: a stopped one has already let go.
    void Release(s32 iHandle) override;
    void QueueMixerPreset(u32 uPresetHash) override;
    void UnqueueMixerPreset(u32 uPresetHash) override;

    static void Install();
    static void Uninstall();
};

#endif
