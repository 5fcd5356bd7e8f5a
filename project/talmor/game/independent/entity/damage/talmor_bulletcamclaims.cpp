/*
 * Pairs two events of an actor that may come in either order, a bullet-camera shot and a claim of
 * the seconds left, and grants time only once both are there. NoteShot and TakeEndClaim are the
 * two halves: the first to come leaves its mark in the actor's ActorClaims and the second uses it
 * up. Taken kills form a separate list, filled by NoteTakenKill, from which NoteSharedSequence
 * spends one as a shot. ClaimsOf drops stale shots and claims on each access, so no regular update
 * is needed.
 */
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"

#include <cmath>
#include <map>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

namespace
{
struct ActorClaims
{
    // Kept shots and a waiting claim never stand together: a claim waits only at zero shots, and a
    // shot that meets a waiting claim is not counted.
    u32 uShots = 0;
    // One time serves all kept shots, that of the newest, so a later shot also prolongs an earlier
    // one.
    f32 fShotTime = 0.0f;
    bool bWaiting = false;
    f32 fWaitingEnd = 0.0f;  // when the waiting claim's sequence is over
    // Taken kill shots not yet spent on a shared sequence, oldest first.
    u32 uKills = 0;
    u32 auKillVictims[Talmor_BulletCamClaims::uMAX_KILLS_KEPT] = {};
    f32 afKillTimes[Talmor_BulletCamClaims::uMAX_KILLS_KEPT] = {};
};

// Past this many actors, those that are gone are dropped.
const size_t uACTORS_KEPT = 64;

std::map<u32, ActorClaims>& Claims()
{
    static std::map<u32, ActorClaims> s_xClaims;
    return s_xClaims;
}

// The frame's unclamped clock: the real time stops counting during a long frame.
f32 Now() { return static_cast<f32>(Kelto_Timers::GetMSecsSinceStart()) * 0.001f; }

ActorClaims& ClaimsOf(u32 uActorGuid)
{
    std::map<u32, ActorClaims>& rxClaims = Claims();
    // Runs only before a new actor's entry is added, so a known actor's lookup drops nobody. If
    // all the actors still exist, the map grows past the limit.
    if (rxClaims.size() >= uACTORS_KEPT && rxClaims.find(uActorGuid) == rxClaims.end())
        for (auto it = rxClaims.begin(); it != rxClaims.end();)
            it = Talmor_ServerEntity_Actor::FindByGUID(it->first) ? std::next(it) : rxClaims.erase(it);
    ActorClaims& rx = rxClaims[uActorGuid];
    const f32 fNow = Now();
    if (rx.uShots > 0 && fNow - rx.fShotTime > Talmor_BulletCamClaims::fMAX_WAIT_SECONDS)
        rx.uShots = 0;
    if (rx.bWaiting && fNow > rx.fWaitingEnd)
        rx.bWaiting = false;
    return rx;
}
}  // namespace

f32 Talmor_BulletCamClaims::NoteShot(u32 uActorGuid)
{
    ActorClaims& rx = ClaimsOf(uActorGuid);
    const f32 fNow = Now();
    if (rx.bWaiting)
    {
        rx.bWaiting = false;
        // A claim of 5 s taken at 100 s ends at 105 s, so a shot at 102 s is granted 3 s.
        return rx.fWaitingEnd - fNow;
    }
    if (rx.uShots < uMAX_SHOTS_KEPT)
        ++rx.uShots;
    rx.fShotTime = fNow;
    return -1.0f;
}

f32 Talmor_BulletCamClaims::TakeEndClaim(u32 uActorGuid, f32 fSeconds)
{
    ActorClaims& rx = ClaimsOf(uActorGuid);
    // The seconds come from a client: NaN, infinity and -2 all become 0, and 45 becomes 30.
    const f32 f = std::isfinite(fSeconds) ? std::fmin(std::fmax(fSeconds, 0.0f), fMAX_WAIT_SECONDS) : 0.0f;
    if (rx.uShots > 0)
    {
        --rx.uShots;
        return f;
    }
    rx.bWaiting = true;
    rx.fWaitingEnd = Now() + f;
    return -1.0f;
}

namespace
{
// The claimant's actor that uShooterGuid names (its player or the actor itself).
Talmor_ServerEntity_Actor* ShooterOf(const Kelto_Message& rxMessage, u32 uShooterGuid)
{
    if (!rxMessage.IsReceived())
        return nullptr;
    const Talmor_HitClaimBounds::Claimant xClaimant = Talmor_HitClaimBounds::ResolveClaimant(rxMessage);
    for (u32 u = 0; u < xClaimant.uNumPlayers; ++u)
    {
        const Talmor_ServerEntity_Actor* pxActor = xClaimant.apxActors[u];
        if (pxActor && (uShooterGuid == xClaimant.auPlayers[u] || uShooterGuid == pxActor->GetGuid()))
            return Talmor_ServerEntity_Actor::FindByGUID(pxActor->GetGuid());
    }
    return nullptr;
}

void GrantShot(Talmor_ServerEntity_Actor& rxActor)
{
    // Negative means that no claim waited and the shot was kept instead; 0 still counts as a
    // grant.
    const f32 fGrant = Talmor_BulletCamClaims::NoteShot(rxActor.GetGuid());
    if (fGrant >= 0.0f)
        rxActor.SetBulletCamEndTime(fGrant);
}
}  // namespace

void Talmor_BulletCamClaims::NoteShotOf(const Kelto_Message& rxMessage, u32 uShooterGuid)
{
    if (Talmor_ServerEntity_Actor* pxActor = ShooterOf(rxMessage, uShooterGuid))
        GrantShot(*pxActor);
}

void Talmor_BulletCamClaims::NoteTakenKill(u32 uActorGuid, u32 uVictimGuid)
{
    if (uVictimGuid == uActorGuid)
        return;
    ActorClaims& rx = ClaimsOf(uActorGuid);
    if (rx.uKills == uMAX_KILLS_KEPT)
    {
        // When full, the oldest kill makes room: A, B, C, D becomes B, C, D before the new one is
        // appended.
        for (u32 u = 1; u < uMAX_KILLS_KEPT; ++u)
        {
            rx.auKillVictims[u - 1] = rx.auKillVictims[u];
            rx.afKillTimes[u - 1] = rx.afKillTimes[u];
        }
        --rx.uKills;
    }
    rx.auKillVictims[rx.uKills] = uVictimGuid;
    rx.afKillTimes[rx.uKills] = Now();
    ++rx.uKills;
}

bool Talmor_BulletCamClaims::NoteSharedSequence(const Kelto_Message& rxMessage, u32 uShooterGuid, const u32* puNamed,
                                                u32 uNumNamed)
{
    Talmor_ServerEntity_Actor* pxActor = ShooterOf(rxMessage, uShooterGuid);
    if (!pxActor)
        return false;
    ActorClaims& rx = ClaimsOf(pxActor->GetGuid());
    const f32 fNow = Now();
    for (u32 u = 0; u < rx.uKills; ++u)
    {
        // A kill that is too old is passed over but stays in the list until newer ones push it
        // out.
        if (!(fNow - rx.afKillTimes[u] <= fKILL_BACKS_SEQUENCE_SECONDS))
            continue;
        bool bNamed = false;
        for (u32 n = 0; n < uNumNamed && !bNamed; ++n)
            bNamed = puNamed[n] == rx.auKillVictims[u] && puNamed[n] != pxActor->GetGuid();
        if (!bNamed)
            continue;
        // Closing the gap keeps the list oldest first, and the spent kill cannot back a second
        // sequence.
        for (u32 v = u + 1; v < rx.uKills; ++v)
        {
            rx.auKillVictims[v - 1] = rx.auKillVictims[v];
            rx.afKillTimes[v - 1] = rx.afKillTimes[v];
        }
        --rx.uKills;
        GrantShot(*pxActor);
        return true;
    }
    return false;
}

void Talmor_BulletCamClaims::Forget() { Claims().clear(); }

Kelto_ReportLimiter& Talmor_BulletCamClaims::Reports()
{
    static Kelto_ReportLimiter s_xReports;
    return s_xReports;
}
