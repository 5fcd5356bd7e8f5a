#ifndef KELTO_SOUNDEVENT_SERVICES_H
#define KELTO_SOUNDEVENT_SERVICES_H

// What the sound event system offers the systems that reach sounds through a narrow interface
// of their own: the animation's sound markers and the client physical objects (lifts, doors,
// pickups and the rest). Installed while the sound event system is initialised. Their
// dialogue, particle-effect and raw-voice members belong to systems not built here and do
// nothing (no line, no effect, no voice).

class Kelto_SoundEvent_Services
{
public:
    static void Install();
    static void Uninstall();
};

#endif
