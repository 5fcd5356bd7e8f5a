#ifndef TALMOR_BULLETCAMCLAIMS_H
#define TALMOR_BULLETCAMCLAIMS_H

// Which bullet-camera ends a client may claim for its own actor. A client whose shot starts a
// bullet camera that its partner does not share tells the server how long the sequence has left,
// and the server keeps the shooter's actor from harm that long. That is the client's word, so it
// holds only for a bullet camera the server saw a shot of that actor start: its kill shot (a hit
// the bounds took, carrying the camera flag, that felled its victim), or a shared sequence of its
// that follows closely on a kill shot the bounds took from it on a victim the sequence names (a
// sequence costs its sender nothing, so alone it proves no shot, and a hit that felled nothing is
// no bullet camera's shot). Each such shot answers one claim. The sequence holds its shot's hits back until the slowed bullet
// reaches them, so a claim usually comes before its kill shot: it then waits, and the shot, when
// it comes before the claimed sequence is over, grants what is left of it.
//
// Server-side only; the state is keyed by actor GUID and read on the main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;
class Kelto_ReportLimiter;

class Talmor_BulletCamClaims
{
public:
    // How long a shot waits for its claim, and a claim for its shot: no sequence lasts longer.
    static constexpr f32 fMAX_WAIT_SECONDS = 30.0f;
    // Shots of one actor kept unclaimed at most.
    static constexpr u32 uMAX_SHOTS_KEPT = 2;
    // How long a taken kill shot backs a shared sequence of its shot, and how many are kept per actor.
    static constexpr f32 fKILL_BACKS_SEQUENCE_SECONDS = 3.0f;
    static constexpr u32 uMAX_KILLS_KEPT = 4;

    // A shot of the actor that started a bullet camera. Returns the seconds of a waiting claim to
    // grant now, or a negative value when none waits (the shot is kept for the next claim).
    static f32 NoteShot(u32 uActorGuid);
    // The actor's machine claims a bullet camera with fSeconds left. Returns the seconds to grant
    // now (one kept shot spent), or a negative value when no shot of the actor is kept: the claim
    // then waits for one, in place of any claim that waited before it.
    static f32 TakeEndClaim(u32 uActorGuid, f32 fSeconds);
    // A remote machine's message showed a bullet-camera shot of uShooterGuid (its player or its
    // actor): the shot is noted for the machine's actor, which gets what a waiting claim is owed.
    static void NoteShotOf(const Kelto_Message& rxMessage, u32 uShooterGuid);
    // The bounds took a remote machine's victim claim of the actor that felled the victim.
    static void NoteTakenKill(u32 uActorGuid, u32 uVictimGuid);
    // A remote machine shared a bullet-camera sequence of uShooterGuid's shot naming these
    // bodies: a shot of the machine's actor only when one of its taken kill shots, recent and not
    // yet spent so, was on one of them, and never on the actor itself. Whether such a kill shot
    // backs it (and is spent): only then is the sequence passed on to the partner.
    static bool NoteSharedSequence(const Kelto_Message& rxMessage, u32 uShooterGuid, const u32* puNamed, u32 uNumNamed);
    static void Forget();
    static Kelto_ReportLimiter& Reports();
};

#endif
