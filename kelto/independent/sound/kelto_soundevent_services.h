#ifndef KELTO_SOUNDEVENT_SERVICES_H
#define KELTO_SOUNDEVENT_SERVICES_H

// What the sound event system offers the systems that reach sounds through a narrow interface
// of their own: the animation's sound markers and the client physical objects (lifts, doors,
// pickups and the rest), with the dialogue lines, one-shot particle effects and raw voices they
// start. Installed while the sound event system is initialised.

class Kelto_SoundEvent_Services
{
public:
    static void Install();
    static void Uninstall();
};

#endif
