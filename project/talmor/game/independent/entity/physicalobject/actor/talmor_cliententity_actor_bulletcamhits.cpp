/*
 * Decides when an actor hit under the bullet camera shows its reaction. ApplyBulletCamHit plays a
 * hit at once or stores it, and PlayHeldHitReaction later passes the stored hit to the same
 * playing code. EndBulletCamHitReactions plays what is still held before clearing the camera's
 * flags.
 */
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"

namespace
{
// The hit blend of a reaction the camera let play, as strong as an ordinary hit's.
const f32 fBULLETCAM_HIT_BLEND_WEIGHT = 100.0f;
} // namespace

bool Talmor_ClientEntity_Actor::IsBeyondReactions() { return !m_pxAnimHandler || IsRagdollState(); }

void Talmor_ClientEntity_Actor::ApplyBulletCamHit(const Talmor_ClientPhysicalObject_Hit& xHit, bool bHoldForLater)
{
    if (IsBeyondReactions())
        return;
    if (bHoldForLater || !IsAlive())
    {
        HoldHitReaction(xHit);
        return;
    }
    PlayHitReaction(xHit);
    m_bHitByBulletCamera = true;
}

void Talmor_ClientEntity_Actor::HoldHitReaction(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    // The first held hit wins; later ones are dropped until it has been played.
    if (m_bHitReactionHeld)
        return;
    m_xHeldHit = xHit;
    m_bHitReactionHeld = true;
}

void Talmor_ClientEntity_Actor::PlayHeldHitReaction()
{
    if (!m_bHitReactionHeld)
        return;
    // Cleared first, so the hit is used up even if PlayHitReaction turns it away because the actor
    // has become a ragdoll.
    m_bHitReactionHeld = false;
    PlayHitReaction(m_xHeldHit);
}

void Talmor_ClientEntity_Actor::PlayHitReaction(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    if (IsBeyondReactions())
        return;
    if (!IsAlive())
    {
        // Its ragdoll waits for the camera's release.
        BulletCamDeathReaction(xHit);
        return;
    }
    PlayFlinchOrDeath(xHit, false);
    m_pxAnimHandler->StartHitBlend(xHit.m_iPart, fBULLETCAM_HIT_BLEND_WEIGHT);
}

void Talmor_ClientEntity_Actor::EndBulletCamHitReactions()
{
    PlayHeldHitReaction();
    m_bHitByBulletCamera = false;
    m_bBulletCamVictim = false;
}
