/*
 * Turns the player's sticks and buttons into requests on one actor: speed and direction, stance,
 * weapon, item and interaction. UpdateMovement reads the stick as a vector in the actor's frame,
 * lets SteerByAirlocks and then RunAtWall bend it and adjust a speed ceiling, and ends by giving
 * the actor a speed level from 0 to 3 and a world direction. The button updates share state with
 * it through the aiming type, the status bits and the pending weapon; a pending weapon, for
 * example, keeps UpdateItems from readying an item. The two services methods at the end of their
 * callers' paths walk the client's lists of airlocks and triggers, so the handler itself does not
 * touch those entities directly.
 */
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"

#include <cmath>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_interactiontrigger.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_searchtrigger.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Stick thresholds are compared with squared lengths to spare a square root: 0.01 is a push of
// 0.1, and 0.64 is a push of 0.8.
const f32 fDEAD_ZONE_SQUARED = 0.01f;
const f32 fWALK_SQUARED = 0.64f;
const f32 fWEAPON_SELECT_SETTLE_TIME = 0.25f;

const u32 uACTION_PISTOL_SELECT = 0x9D4D7CC4;
const u32 uACTION_PISTOL_UNSELECT = 0x37B1A29D;

// The actor's stances as Talmor_ActorStance numbers them.
const u32 uSTANCE_CROUCHING = 0;
const u32 uSTANCE_PRONE = 1;
const u32 uSTANCE_STANDING = 2;
const u32 uCOVER_STANCE_PRONE = 1;
const u32 uCOVER_STANCE_STANDING = 2;
const u32 uPISTOL_SLOT = 1;
const u32 uAIM_REQUESTER_SPRINT = 2;
// A weapon of this type cannot be used prone and stops its owner while busy.
const u32 uITEMTYPE_BUSY_STOPS = 5;
const u32 uITEMTYPE_GRENADE = 7;
const u32 uITEMTYPE_MINE = 8;
const u32 uITEMTYPE_TRIP_MINE = 9;
const u32 uITEMTYPE_BUSY_HANDS = 12;
const u32 uACTION_TRIP_SELECT = 0xEE59BA56;
const u32 uACTION_TRIP_UNSELECT = 0x76A4C3AF;
const u32 uACTION_MINE_SELECT = 0xB42D1A68;
const u32 uACTION_MINE_UNSELECT = 0x15206741;
const u32 uTUTORIAL_PROMPT_ITEM_READY = 5;
// No group holds more items than this; a walk that finds no end stops there.
const u32 uMAX_ITEM_WALK = 256;

// Size of the array on the stack in SteerByAirlocks; airlocks further down the list than this are
// not considered.
const u32 uMAX_AIRLOCKS = 32;
const f32 fAIRLOCK_FOOT = 0.5f;
const f32 fAIRLOCK_NEAR = 0.5f;
const f32 fAIRLOCK_FAR = 2.5f;
// How deep inside the volume a point may be and still count as near the exit. The nudge below is
// the small step used to find out whether the depth shrinks towards the exit.
const f32 fAIRLOCK_EDGE = 0.5f;
const f32 fAIRLOCK_NUDGE = 0.01f;
const f32 fAIRLOCK_SLIDE_ORIGIN = 5.0f;
// Cosine of about 37 degrees: a move closer than that to the exit face's normal is stopped instead
// of being turned along the face.
const f32 fAIRLOCK_SLIDE_COS = 0.8f;

f32 LengthSquaredMove(const Kelto_Vector_3& x) { return x.x * x.x + x.y * x.y + x.z * x.z; }
f32 DotMove(const Kelto_Vector_3& a, const Kelto_Vector_3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Kelto_Vector_3 AddMove(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 f)
{
    return Kelto_Vector_3(a.x + b.x * f, a.y + b.y * f, a.z + b.z * f);
}

// Between the actor's frame (its heading about the vertical) and the world.
Kelto_Vector_3 LocalToWorldMove(const Kelto_Vector_3& x, f32 fHeading)
{
    // At a heading of a quarter turn, (0, 0, 1) becomes (1, 0, 0). This agrees with the yaws taken
    // as atan2(x, z) further down, so headings and view yaws can be used here alike.
    const f32 c = std::cos(fHeading);
    const f32 s = std::sin(fHeading);
    return Kelto_Vector_3(x.x * c + x.z * s, x.y, -x.x * s + x.z * c);
}
Kelto_Vector_3 WorldToLocalMove(const Kelto_Vector_3& x, f32 fHeading)
{
    // The exact inverse of the turn above: at a quarter turn, (1, 0, 0) comes back as (0, 0, 1).
    const f32 c = std::cos(fHeading);
    const f32 s = std::sin(fHeading);
    return Kelto_Vector_3(x.x * c - x.z * s, x.y, x.x * s + x.z * c);
}

// The cover control of the player's map.
constexpr u32 uCONTROL_COVER = 46;

Kelto_Vector_3 NormaliseMove(const Kelto_Vector_3& x)
{
    // A zero vector comes back unchanged, so callers can still test the result for having no
    // direction.
    const f32 fLength = std::sqrt(LengthSquaredMove(x));
    return fLength > 0.0f ? Kelto_Vector_3(x.x / fLength, x.y / fLength, x.z / fLength) : x;
}
} // namespace

void Talmor_Actor_InputHandler::UpdateMovement(Talmor_Actor_InputHandler_Actor& rxActor)
{
    // RunAtWall sets this bit again if it limits the move in this update. The asked speed stored
    // beside it is not cleared here, so it belongs to this update only while the limited bit is
    // set.
    m_uStatusBits &= ~u32(STATUS_RUN_AT_WALL_LIMITED);
    if (rxActor.IsIncapacitated() || rxActor.IsExternallyControlled() || rxActor.IsOnTurret())
    {
        // An externally controlled actor's move may steer it itself; the player's controls never do here.
        Kelto_Vector_3 xDirection(0.0f, 0.0f, 0.0f);
        s32 iSpeedLevel = 0;
        if (!rxActor.IsExternallyControlled() || !rxActor.GetMoveSteering(xDirection, iSpeedLevel))
        {
            // Zeroed again so that nothing a refused steering call may have left in them reaches
            // the actor.
            xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
            iSpeedLevel = 0;
        }
        rxActor.SetMoveSpeed(iSpeedLevel);
        rxActor.SetMoveDirection(xDirection);
        // The sprint and rest timers, the stored stick input and the airlock timer all stand still
        // while this path is taken.
        return;
    }
    Kelto_Vector_3 m(GetControlValue(MOVE_RL), 0.0f, GetControlValue(MOVE_FB));
    // Keeps the raw stick, before sprinting, airlocks or walls change it.
    m_xMoveInput = m;
    f32 fSprint = std::fabs(GetControlValue(FAST));
    f32 fSlow = std::fabs(GetControlValue(SLOW));
    const s32 iCurrent = rxActor.GetMoveSpeed();

    const bool bAnyToggle = m_bScopeToggle || m_bSightsToggle || m_bBinocularsToggle;
    // Sprinting needs the stick within 45 degrees of straight ahead: x 0.5 with z 0.6 passes, x
    // 0.7 with z 0.6 does not. Aiming cancels it too, unless one of the aims is set to toggle, in
    // which case a sprint may override the aim's speed cap below.
    if (std::fabs(m.x) > m.z || m.z < 0.0f || (m_uAimingType != AIM_NONE && !bAnyToggle))
        fSprint = 0.0f;
    // A sprint takes the stick at full length, so a forward push of 0.05 is not lost in the dead
    // zone. A centred stick stays zero and still ends at level 0.
    if (fSprint > 0.0f && (iCurrent == 3 || m.z > 0.0f))
        m = NormaliseMove(m);
    if (iCurrent == 3)
    {
        // The sprint holds the aim straight ahead.
        rxActor.SetAimRequest(uAIM_REQUESTER_SPRINT, 4);
        rxActor.SetAimRequestLimit(uAIM_REQUESTER_SPRINT, 2, 0.0f);
        rxActor.SetAimRequestLimit(uAIM_REQUESTER_SPRINT, 3, 0.0f);
        // Asked only of an actor already at level 3. The stick has been normalised by now, so a
        // refused sprint goes on as a run unless something else slows it.
        if (!rxActor.CanSprint())
            fSprint = 0.0f;
    }
    else if (!rxActor.HasMovementState())
        rxActor.SetAimRequest(uAIM_REQUESTER_SPRINT, 0);

    // The highest speed level the tests below still permit: 0 still, 1 walk, 2 run, 3 sprint. Most
    // of them take a minimum with it so that an earlier, stricter limit survives.
    s32 iMaximum = 3;
    u32 uUsage = 0;
    const bool bWeaponInUse = rxActor.GetWeaponUsage(uUsage);
    // Usage 1 is firing; a weapon in use in another way counts as busy.
    const bool bWeaponBusy = bWeaponInUse && uUsage != 1;
    const bool bWeaponFiring = bWeaponInUse && uUsage == 1;
    const bool bDryFire = rxActor.IsWeaponClipEmpty() && Pressed(FIRE);
    // A prone actor lies still while its weapon is in use. Firing alone does not pin it if a
    // sprint is asked for, which leaves the ceiling at 3 and lets the sprint bring the actor to
    // its feet below.
    if (rxActor.IsProne() && (rxActor.IsWeaponsGroupBusy() || bWeaponBusy || (bWeaponFiring && fSprint == 0.0f) || bDryFire))
        iMaximum = 0;
    const u32 uWeapon = rxActor.GetCurrentWeapon();
    if (uWeapon != 0 && rxActor.GetWeaponItemType(uWeapon) == uITEMTYPE_BUSY_STOPS && bWeaponBusy)
        iMaximum = 0;
    const f32 fHeading = rxActor.GetHeading();
    // World direction used for the airlock tests. It is turned by the actor's heading, whereas the
    // final direction is turned by the view.
    Kelto_Vector_3 d = NormaliseMove(LocalToWorldMove(m, fHeading));
    // In cover the move runs along the wall behind the actor.
    const bool bReversed = rxActor.HasMovementState() && !rxActor.IsEmergingFromCover();
    if (bReversed)
        d = Kelto_Vector_3(-d.x, -d.y, -d.z);
    // Airlocks come first so that the wall test probes the direction they have steered to. They
    // may also clear the sprint, which the aiming caps and the standing up below depend on.
    SteerByAirlocks(rxActor, d, bReversed, m, fSprint, iMaximum);
    RunAtWall(rxActor, m, fSlow, iMaximum);

    // A held aim caps the speed at a walk. A toggled aim does so just while no sprint is asked
    // for.
    if ((m_uAimingType == AIM_SIGHTS && (!m_bSightsToggle || fSprint == 0.0f)) ||
        (m_uAimingType == AIM_SCOPE && (!m_bScopeToggle || fSprint == 0.0f)))
        iMaximum = iMaximum < 1 ? iMaximum : 1;
    else if (m_uAimingType == AIM_BINOCULARS || rxActor.IsCarryingBody() ||
             (rxActor.IsCrouching() && !rxActor.IsInCover()) || (bWeaponBusy && !bDryFire))
        iMaximum = iMaximum < 1 ? iMaximum : 1;
    // No item's data limits its holder's speed below the levels above.
    if (iMaximum == 0)
    {
        // Clearing the stick and both modifiers together keeps cover movement, the standing up and
        // the level choice below from acting on a move that is not allowed.
        m = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        fSprint = 0.0f;
        fSlow = 0.0f;
    }
    // Cover gets the first chance at the move; prone movement is updated only if cover reports
    // that it did not handle it.
    if (!rxActor.UpdateCoverMovement(m, GetControlValue(FIRE) > 0.0f, GetControlValue(uCONTROL_COVER) > 0.0f,
                                     fSprint > 0.0f, m_pxServices->GetGameFrameTime()))
    {
        if (rxActor.IsProne())
            rxActor.UpdateProneMovement(m);
    }

    if (fSprint > 0.0f && !rxActor.IsStanding() && !rxActor.IsCarryingBody() && rxActor.IsStanceChangeAllowedByMove())
    {
        // A prone actor gets up on any sprint request that got this far, while a crouching one
        // also needs the steered stick to point forward.
        if (rxActor.IsProne() && rxActor.CanToggleProne())
            rxActor.SetStance(uSTANCE_STANDING);
        else if (rxActor.IsCrouching() && m.z > 0.0f && rxActor.CanToggleCrouch())
            rxActor.SetStance(uSTANCE_STANDING);
    }

    const f32 fDt = m_pxServices->GetGameFrameTime();
    // Exhaustion blocks sprinting until the rest timer reaches the rest time, and then the whole
    // sprint budget is restored. Otherwise time not spent sprinting pays back the time spent: 3
    // seconds of sprint followed by 2 of running leave 1 on the counter. It does not go below 0.
    if (m_bExhausted)
    {
        fSprint = 0.0f;
        m_fRestTimer += fDt;
        if (m_fRestTimer >= m_fRestTime)
        {
            m_bExhausted = false;
            m_fRestTimer = 0.0f;
            m_fSprintTime = 0.0f;
        }
    }
    else if (iCurrent != 3)
        m_fSprintTime = std::fmax(0.0f, m_fSprintTime - fDt);

    s32 iLevel = 0;
    const f32 fLengthSquared = LengthSquaredMove(m);
    // Without a modifier or a cap, a stick at 0.05 gives level 0, at 0.5 (squared 0.25) a walk,
    // and at 0.9 (squared 0.81) a run. A ceiling of 0 needs no case of its own because the stick
    // was zeroed for it above.
    if (fLengthSquared < fDEAD_ZONE_SQUARED)
        m = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    else if ((fSprint == 0.0f && (fSlow > 0.0f || fLengthSquared < fWALK_SQUARED)) || iMaximum == 1)
        iLevel = 1;
    else if (fSprint > 0.0f && iMaximum > 2)
    {
        iLevel = 3;
        if (!m_bExhausted)
        {
            m_fSprintTime += fDt;
            // Passing the limit marks the actor exhausted, but this update still goes out at level
            // 3; the next one drops the sprint.
            if (m_fSprintTime > m_fSprintLimit)
                m_bExhausted = true;
        }
    }
    else
    {
        iLevel = 2;
        // Set on stepping up from standing still or walking; slowing from a sprint or keeping up a
        // run leaves the breath state alone.
        if (rxActor.IsStanding() && (iCurrent == 0 || iCurrent == 1))
            rxActor.SetBreathState(12);
    }
    m = NormaliseMove(m);
    // Stored in the stick's own frame, before the turn into the world.
    m_xLastMoveDirection = m;
    const Kelto_Vector_3 xView = rxActor.GetViewDirection();
    // Pushing forward moves the actor where the view points, not where its body faces. Only the
    // view's horizontal part counts, so looking up or down does not shorten the move.
    const f32 fYaw = std::atan2(xView.x, xView.z);
    const f32 fCos = std::cos(fYaw);
    const f32 fSin = std::sin(fYaw);
    const Kelto_Vector_3 xWorld(m.x * fCos + m.z * fSin, 0.0f, -m.x * fSin + m.z * fCos);
    rxActor.SetMoveSpeed(iLevel);
    rxActor.SetMoveDirection(xWorld);
}

// Has the actor test the way ahead and, if it is obstructed, turns m along the deflected direction
// and lowers riMaximum. m is in the actor's frame on entry and on return. When the test finds
// nothing to limit, both are left as they were.
void Talmor_Actor_InputHandler::RunAtWall(Talmor_Actor_InputHandler_Actor& rxActor, Kelto_Vector_3& m, f32 fSlow,
                                          s32& riMaximum)
{
    // Cover and prone movement have tests of their own.
    const f32 fLengthSquared = LengthSquaredMove(m);
    if (fLengthSquared < fDEAD_ZONE_SQUARED || rxActor.HasMovementState() || rxActor.IsProne() ||
        !GetConsoleValues().bUseRunAtWallTests)
        return;
    // The level to test for: a walk for a light push or the slow control, otherwise a run. A
    // sprint is tested as a run, since its stick was normalised to length 1.
    const s32 iAsked = (fLengthSquared < fWALK_SQUARED || fSlow > 0.0f) ? 1 : 2;
    // A body standing still has not turned to where it will go yet: it sets off along the view.
    f32 fYaw = rxActor.GetHeading();
    const Kelto_Vector_3 xVelocity = WorldToLocalMove(rxActor.GetVelocity(), fYaw);
    // Height is left out, so an actor with purely vertical velocity counts as standing still.
    if (xVelocity.x == 0.0f && xVelocity.z == 0.0f)
    {
        const Kelto_Vector_3 xView = rxActor.GetViewDirection();
        fYaw = std::atan2(xView.x, xView.z);
    }
    const Kelto_Vector_3 u = LocalToWorldMove(NormaliseMove(m), fYaw);
    // These starting values mean no limit and no deflection, so a test that succeeds without
    // changing them leads to the early return below.
    s32 iLevel = iAsked;
    Kelto_Vector_3 xDeflected(0.0f, 0.0f, 0.0f);
    if (!rxActor.TestMovement(u, iAsked, iLevel, xDeflected))
        return;
    const bool bDeflected = LengthSquaredMove(xDeflected) != 0.0f;
    if (iLevel >= iAsked && !bDeflected)
        return;
    // The asked level is stored one bit up, 1 as 2 and 2 as 4, cut to the field's mask. The old
    // field is cleared first so that a 1 written after a 2 leaves no stray bit.
    m_uStatusBits = (m_uStatusBits & ~u32(STATUS_RUN_AT_WALL_SPEED)) | STATUS_RUN_AT_WALL_LIMITED |
                    ((u32(iAsked) << 1) & STATUS_RUN_AT_WALL_SPEED);
    // Slowed but not turned: the actor keeps its own direction.
    if (!bDeflected)
        xDeflected = u;
    // A result of 2 leaves the ceiling alone, so a sprint that is merely deflected may stay a
    // sprint.
    if (iLevel < 2)
        riMaximum = riMaximum < iLevel ? riMaximum : iLevel;
    // Back into the frame the direction was turned out of; the stick has no height, so a slope's climb is
    // dropped and the stick stays full length along the wall.
    const Kelto_Vector_3 xLocal = WorldToLocalMove(xDeflected, fYaw);
    const Kelto_Vector_3 xFlat = NormaliseMove(Kelto_Vector_3(xLocal.x, 0.0f, xLocal.z));
    // A deflection straight up or down leaves nothing once flattened, and then the old stick is
    // kept.
    if (LengthSquaredMove(xFlat) != 0.0f)
        m = xFlat;
}

// Bends the stick around airlocks. Those acting as walls keep the actor out; the others, when its
// feet are inside, forbid sprinting and keep it from crossing the exit. d is the world direction
// of the move and stays fixed, while m and riMaximum carry over from one airlock to the next, so
// the list's order can matter.
void Talmor_Actor_InputHandler::SteerByAirlocks(Talmor_Actor_InputHandler_Actor& rxActor, const Kelto_Vector_3& d,
                                                bool bReversed, Kelto_Vector_3& m, f32& rfSprint, s32& riMaximum)
{
    bool bLocked = false;
    Kelto_Vector_3 xPosition;
    Talmor_Actor_InputHandler_Airlock axAirlocks[uMAX_AIRLOCKS];
    // Without a position no airlock is looked at, and the locked timer at the end falls back to 0.
    const u32 uCount = rxActor.GetPosition(xPosition) ? m_pxServices->GetAirlocks(axAirlocks, uMAX_AIRLOCKS) : 0;
    const f32 fHeading = rxActor.GetHeading();
    const f32 fSign = bReversed ? -1.0f : 1.0f;
    // In cover d was negated, so the same sign is applied on the way back to keep m in the stick's
    // terms.
    auto ToLocal = [&](const Kelto_Vector_3& x) {
        const Kelto_Vector_3 l = WorldToLocalMove(x, fHeading);
        return Kelto_Vector_3(l.x * fSign, l.y * fSign, l.z * fSign);
    };
    // The world's Y points down: the feet are below the actor's position.
    const Kelto_Vector_3 F(xPosition.x, xPosition.y + fAIRLOCK_FOOT, xPosition.z);
    // Two probes along the move, 0.5 and 2.5 ahead of the feet: the near one decides on stopping,
    // the far one on slowing to a walk.
    const Kelto_Vector_3 H = AddMove(F, d, fAIRLOCK_NEAR);
    const Kelto_Vector_3 G = AddMove(F, d, fAIRLOCK_FAR);
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_VolumeGroup* pxVolumes = axAirlocks[u].pxVolumes;
        if (!pxVolumes)
            continue;
        if (axAirlocks[u].bWall)
        {
            if (pxVolumes->ContainsPoint(F))
            {
                Kelto_Bounding_Box xBox;
                pxVolumes->GetBoundingBox(xBox);
                const Kelto_Vector_3 xCentre = xBox.GetCentre();
                // Feet already inside a wall: the stick is replaced, even if centred, by a
                // horizontal walk away from the box's centre. With the centre at x 10 and the feet
                // at x 11, same z, the world direction is (1, 0, 0).
                m = ToLocal(NormaliseMove(Kelto_Vector_3(F.x - xCentre.x, 0.0f, F.z - xCentre.z)));
                // At the exact centre there is no way out to prefer, so the actor backs up.
                if (LengthSquaredMove(m) == 0.0f)
                    m.z = -1.0f;
                riMaximum = riMaximum < 1 ? riMaximum : 1;
            }
            else if (LengthSquaredMove(m) != 0.0f)
            {
                f32 fDistance = 0.0f;
                Kelto_Vector_3 xHit;
                Kelto_Vector_3 xNormal(0.0f, 0.0f, 0.0f);
                bool bInside = false;
                if (pxVolumes->IntersectsRay(F, d, &fDistance, &xHit, &bInside, &xNormal))
                {
                    // Within 0.5 the part of the stick along the wall's normal is removed. A stick
                    // of (0.6, 0, 0.8) against a normal of (0, 0, -1) becomes (0.6, 0, 0) and then
                    // (1, 0, 0); a head-on push leaves zero and stops. From 0.5 up to 2.5 the
                    // direction is kept and just the speed is capped.
                    if (fDistance < fAIRLOCK_NEAR)
                    {
                        const Kelto_Vector_3 n = ToLocal(xNormal);
                        const Kelto_Vector_3 mn = NormaliseMove(m);
                        m = NormaliseMove(AddMove(mn, n, -DotMove(mn, n)));
                        riMaximum = riMaximum < 1 ? riMaximum : 1;
                    }
                    else if (fDistance < fAIRLOCK_FAR)
                        riMaximum = riMaximum < 1 ? riMaximum : 1;
                }
            }
            continue;
        }
        if (!pxVolumes->ContainsPoint(F))
            continue;
        // Sprinting is off anywhere inside, not just near the exit.
        rfSprint = 0.0f;
        if (!axAirlocks[u].bReversed)
            bLocked = true;
        const Kelto_Vector_3 a = axAirlocks[u].xDirection;
        // Negated so that depth grows towards the inside. A point is near the exit if it is less
        // than 0.5 deep and a small step along the airlock's direction makes it shallower: 0.30
        // falling to 0.29 counts, while by a side or the far end the depth does not shrink and the
        // test fails.
        auto Depth = [pxVolumes](const Kelto_Vector_3& x) { return -pxVolumes->GetSignedDistance(x); };
        auto NearExit = [&](const Kelto_Vector_3& x) {
            const f32 fDepth = Depth(x);
            return fDepth < fAIRLOCK_EDGE && Depth(AddMove(x, a, fAIRLOCK_NUDGE)) < fDepth;
        };
        bool bSlide = false;
        if (NearExit(F))
        {
            // The feet have reached the exit: the actor is walked back inside whatever the stick
            // says.
            m = ToLocal(Kelto_Vector_3(-a.x, -a.y, -a.z));
            riMaximum = riMaximum < 1 ? riMaximum : 1;
            bSlide = true;
        }
        else if (NearExit(H))
        {
            // The next half unit would reach the exit, so the actor stops, unless the slide below
            // finds a way along the face.
            riMaximum = 0;
            bSlide = true;
        }
        else if (NearExit(G))
            riMaximum = riMaximum < 1 ? riMaximum : 1;
        if (!bSlide)
            continue;
        f32 fDistance = 0.0f;
        Kelto_Vector_3 xHit;
        Kelto_Vector_3 w(0.0f, 0.0f, 0.0f);
        bool bInside = false;
        // Cast from 5 units out, back towards the feet, to get the normal of the exit's face. If
        // it misses, what was decided above stands.
        if (!pxVolumes->IntersectsRay(AddMove(F, a, fAIRLOCK_SLIDE_ORIGIN), Kelto_Vector_3(-a.x, -a.y, -a.z), &fDistance,
                                      &xHit, &bInside, &w))
            continue;
        w = NormaliseMove(Kelto_Vector_3(w.x, 0.0f, w.z));
        // With a ceiling of 1 the actor is walked straight back from the face. With 0, a move
        // whose dot product with the normal is 0.9 stays stopped, while one at 0.6 loses its part
        // along the normal and slides sideways.
        if (riMaximum != 0 || DotMove(w, d) < fAIRLOCK_SLIDE_COS)
        {
            const Kelto_Vector_3 c = ToLocal(Kelto_Vector_3(-w.x, -w.y, -w.z));
            if (riMaximum != 0)
                m = c;
            else
            {
                const Kelto_Vector_3 mn = NormaliseMove(m);
                m = NormaliseMove(AddMove(mn, c, -DotMove(c, mn)));
            }
            // Sets the ceiling outright rather than taking a minimum: left at 0, UpdateMovement
            // would zero the stick and the slide would be lost.
            riMaximum = 1;
        }
    }
    ConsoleValues& rxValues = GetConsoleValues();
    // Kept in the shared console values. Being in several locked airlocks at once still adds one
    // frame's time, and an update outside them all starts it again from 0.
    rxValues.fTimeInLockedAirlock = bLocked ? rxValues.fTimeInLockedAirlock + m_pxServices->GetGameFrameTime() : 0.0f;
}

// Fills the caller's array and returns the number of entries written, at most uMax. The volume
// pointers refer to the airlock entities' own groups, so the entries should be used at once and
// not kept.
u32 Talmor_Actor_InputHandler_Services::GetAirlocks(Talmor_Actor_InputHandler_Airlock* axAirlocks, u32 uMax)
{
    u32 uCount = 0;
    Kelto_HashedList_It<Talmor_ClientEntity_Airlock> xIt(&Talmor_ClientEntity_Airlock::GetList(), true);
    for (; !xIt.IsFinished() && uCount < uMax; xIt.Next())
    {
        Talmor_ClientEntity_Airlock* pxAirlock = xIt.GetCurrent();
        axAirlocks[uCount].pxVolumes = &pxAirlock->GetVolumeGroup();
        axAirlocks[uCount].xDirection = pxAirlock->GetDirection();
        axAirlocks[uCount].bWall = pxAirlock->BlocksPlayers();
        axAirlocks[uCount].bReversed = pxAirlock->IsUsed();
        ++uCount;
    }
    return uCount;
}

void Talmor_Actor_InputHandler::UpdateStanceControls(Talmor_Actor_InputHandler_Actor& rxActor)
{
    // Leaving here also leaves the prone latch as it was, set or not.
    if (rxActor.IsExternallyControlled() || rxActor.IsCarryingBody() || rxActor.IsIncapacitated() ||
        !rxActor.IsStanceChangeAllowedByMove())
        return;
    if (Pressed(CROUCH) && rxActor.CanToggleCrouch())
    {
        // In cover the control asks for the standing cover stance and fires no action trigger.
        if (rxActor.IsInCover())
            rxActor.RequestCoverStance(uCOVER_STANCE_STANDING);
        else if (rxActor.IsCrouching())
        {
            m_pxServices->FireActionTrigger(Kelto_GetHashID("on_stand"));
            rxActor.SetStance(uSTANCE_STANDING);
        }
        else
        {
            m_pxServices->FireActionTrigger(Kelto_GetHashID("on_crouch"));
            rxActor.SetStance(uSTANCE_CROUCHING);
        }
    }
    // The latch permits one prone toggle until the control is seen back at 0, so holding it does
    // not flip the actor up and down.
    if (Pressed(PRONE) && rxActor.CanToggleProne() && !(m_uStatusBits & STATUS_PRONE_LATCH))
    {
        m_uStatusBits |= STATUS_PRONE_LATCH;
        if (rxActor.IsProne())
        {
            m_pxServices->FireActionTrigger(Kelto_GetHashID("on_stand"));
            rxActor.SetStance(uSTANCE_STANDING);
        }
        else
        {
            m_pxServices->FireActionTrigger(Kelto_GetHashID("on_prone"));
            if (rxActor.IsInCover())
                rxActor.RequestCoverStance(uCOVER_STANCE_PRONE);
            else
                rxActor.SetStance(uSTANCE_PRONE);
        }
    }
    if (GetControlValue(PRONE) == 0.0f)
        m_uStatusBits &= ~u32(STATUS_PRONE_LATCH);
}

// Works in two stages: a press records a pending weapon, and the request goes out once the weapons
// group is free and the change timer has run out. The pending weapon therefore survives across
// updates while the group is busy.
void Talmor_Actor_InputHandler::UpdateWeaponSelection(Talmor_Actor_InputHandler_Actor& rxActor)
{
    if (m_pxServices->GetSyncedTime() - rxActor.GetCreationTime() < fWEAPON_SELECT_SETTLE_TIME ||
        rxActor.IsExternallyControlled() || rxActor.IsCarryingBody())
        return;
    const u32 uCurrent = rxActor.GetCurrentWeapon();
    // A weapon of this type cannot be used lying down, so holding one raises a prone actor to a
    // crouch.
    if (uCurrent != 0 && rxActor.GetWeaponItemType(uCurrent) == uITEMTYPE_BUSY_STOPS && rxActor.IsProne())
        rxActor.SetStance(uSTANCE_CROUCHING);
    if (uCurrent != 0 && !rxActor.IsItemInUse())
    {
        Talmor_Actor_InputHandler_Actor::WeaponControls xControls;
        xControls.bReload = Pressed(RELOAD);
        xControls.bFireHeld = Pressed(FIRE);
        xControls.bFirePressed = Pressed(ITEM_ACTION);
        xControls.bFiringBlocked = (m_uStatusBits & STATUS_FIRE_BLOCKED) != 0;
        rxActor.HandleWeaponInput(xControls);
    }
    if (!rxActor.IsIncapacitated() && rxActor.IsWeaponUseAllowedByMove() && !rxActor.IsItemInUse() &&
        !rxActor.IsOnTurret())
    {
        if (!rxActor.HasWeaponsGroup())
            KELTO_ASSERT(false, "Player has inventory but no weapon group");
        else
        {
            if (Pressed(WEAPON_RIFLE) || Pressed(WEAPON_PISTOL) || Pressed(WEAPON_OTHER))
            {
                // If several are pressed together, the rifle wins over the pistol and the pistol
                // over the other slot. A direct choice waits for no cycle delay.
                const u32 uSlot = Pressed(WEAPON_RIFLE) ? 0 : (Pressed(WEAPON_PISTOL) ? 1 : 2);
                m_uPendingWeapon = rxActor.GetWeaponInSlot(uSlot);
                m_fWeaponChangeTimer = 0.0f;
            }
            else if (m_uAimingType == AIM_SCOPE || m_uAimingType == AIM_BINOCULARS)
                m_fWeaponChangeTimer = 0.0f;
            else
            {
                // Cycling goes on from the pending weapon: with A in hand, two quick presses for
                // next move the choice to B and then C, and only C is requested.
                const u32 uFrom = m_uPendingWeapon != 0 ? m_uPendingWeapon : uCurrent;
                bool bCycled = true;
                if (Pressed(WEAPON_DIRECT_NEXT))
                    m_uPendingWeapon = rxActor.GetNextWeapon(uFrom, true, true);
                else if (Pressed(WEAPON_NEXT))
                    m_uPendingWeapon = rxActor.GetNextWeapon(uFrom, true, false);
                else if (Pressed(WEAPON_DIRECT_LAST))
                    m_uPendingWeapon = rxActor.GetNextWeapon(uFrom, false, true);
                else if (Pressed(WEAPON_LAST))
                    m_uPendingWeapon = rxActor.GetNextWeapon(uFrom, false, false);
                else
                    bCycled = false;
                // Each step restarts the delay, giving the player time to step on before the
                // change is made.
                if (bCycled)
                    m_fWeaponChangeTimer = GetConsoleValues().fWeaponCycleDelay;
            }
            if (m_uPendingWeapon != 0)
            {
                if (!rxActor.IsWeaponsGroupBusy() && m_fWeaponChangeTimer <= 0.0f)
                {
                    const u32 uPistol = rxActor.GetWeaponInSlot(uPISTOL_SLOT);
                    // Triggers tell of a change to or from the weapon in the pistol slot; asking
                    // again for the weapon in hand fires neither.
                    if (m_uPendingWeapon == uPistol && m_uPendingWeapon != uCurrent)
                        m_pxServices->FireActionTrigger(uACTION_PISTOL_SELECT);
                    else if (uCurrent != 0 && uCurrent == uPistol && m_uPendingWeapon != uCurrent)
                        m_pxServices->FireActionTrigger(uACTION_PISTOL_UNSELECT);
                    rxActor.RequestWeapon(m_uPendingWeapon);
                    m_uPendingWeapon = 0;
                    m_fWeaponChangeTimer = 0.0f;
                }
                // In the update that makes the request this passes 0, because the pending weapon
                // has just been cleared.
                m_pxServices->ShowWeaponSelection(m_uPendingWeapon);
            }
            else
                m_pxServices->ClearWeaponSelection();
        }
    }
    // Counts down in real rather than game time. It may run below 0, which the test above treats
    // as expired.
    m_fWeaponChangeTimer -= m_pxServices->GetRealFrameTime();
}

// Handles choosing an item first and using it second. The second half works on the item that was
// current on entry, even if another has just been requested.
void Talmor_Actor_InputHandler::UpdateItems(Talmor_Actor_InputHandler_Actor& rxActor)
{
    if (rxActor.IsExternallyControlled() || rxActor.IsCarryingBody() || rxActor.IsOnTurret() || rxActor.IsIncapacitated())
        return;
    const u32 p = rxActor.GetCurrentItem();
    u32 uChosen = 0;
    // An item can be swapped only while idle, or when there is none.
    if (rxActor.HasInventory() && (p == 0 || rxActor.IsItemIdle(p)) && m_uAimingType != AIM_SCOPE &&
        m_uAimingType != AIM_BINOCULARS)
    {
        // The first grenade with uses left other than the one given, in the group's order.
        auto FirstGrenade = [&rxActor](u32 uNot) {
            u32 uItem = 0;
            for (u32 u = 0; u < uMAX_ITEM_WALK; ++u)
            {
                uItem = rxActor.GetNextItem(uItem, true);
                // Ends at the end of the group or, if the group wraps round, on coming back to its
                // first item.
                if (uItem == 0 || (u > 0 && uItem == rxActor.GetNextItem(0, true)))
                    break;
                if (uItem != uNot && rxActor.GetItemType(uItem) == uITEMTYPE_GRENADE && !rxActor.IsItemEmpty(uItem))
                    return uItem;
            }
            return 0u;
        };
        const bool bNext = Pressed(ITEM_NEXT);
        if (bNext || Pressed(ITEM_LAST))
        {
            u32 uItem = p;
            for (u32 u = 0; u < uMAX_ITEM_WALK; ++u)
            {
                uItem = rxActor.GetNextItem(uItem, bNext);
                // Starting from the current item, the walk ends once it comes round to it. With no
                // current item in a wrapping group of empty items, the step limit is what ends it.
                if (uItem == 0 || uItem == p)
                    break;
                if (!rxActor.IsItemEmpty(uItem))
                {
                    uChosen = uItem;
                    break;
                }
            }
            if (uChosen != 0)
                rxActor.RequestItem(uChosen);
            m_pxServices->ShowItemSelection(bNext);
        }
        else if (Pressed(SELECT_GRENADE) && (p == 0 || rxActor.GetItemType(p) != uITEMTYPE_GRENADE))
        {
            if ((uChosen = FirstGrenade(0)) != 0)
                rxActor.RequestItem(uChosen);
        }
        else if (p != 0 && rxActor.GetItemType(p) == uITEMTYPE_GRENADE && rxActor.IsItemEmpty(p))
        {
            // A grenade that has run out is replaced without a press.
            if ((uChosen = FirstGrenade(p)) != 0)
                rxActor.RequestItem(uChosen);
        }
        else
            m_pxServices->ClearItemSelection();
    }
    if (uChosen != 0)
    {
        // A missing current item counts as an item of no type.
        const u32 uFrom = p != 0 ? rxActor.GetItemType(p) : 0;
        const u32 uTo = rxActor.GetItemType(uChosen);
        // Types are compared, not items, so swapping one mine for another of its type fires
        // nothing. Going from a trip mine to a mine fires the trip unselect and then the mine
        // select.
        if (uTo == uITEMTYPE_TRIP_MINE && uFrom != uITEMTYPE_TRIP_MINE)
            m_pxServices->FireActionTrigger(uACTION_TRIP_SELECT);
        if (uFrom == uITEMTYPE_TRIP_MINE && uTo != uITEMTYPE_TRIP_MINE)
            m_pxServices->FireActionTrigger(uACTION_TRIP_UNSELECT);
        if (uTo == uITEMTYPE_MINE && uFrom != uITEMTYPE_MINE)
            m_pxServices->FireActionTrigger(uACTION_MINE_SELECT);
        if (uFrom == uITEMTYPE_MINE && uTo != uITEMTYPE_MINE)
            m_pxServices->FireActionTrigger(uACTION_MINE_UNSELECT);
    }
    if (p == 0)
        return;
    if (Pressed(ITEM_READY))
    {
        if (rxActor.IsItemIdle(p))
        {
            const bool bMoveAllows = rxActor.IsWeaponUseAllowedByMove() || rxActor.IsPlayingStanceMove();
            // Readying an item needs a weapon in hand that is idle, with no change pending, no aim
            // active or requested, and the actor not sprinting.
            if (rxActor.GetCurrentWeapon() != 0 && rxActor.IsWeaponIdle() && !rxActor.IsWeaponsGroupBusy() &&
                m_uPendingWeapon == 0 && m_uAimingType == AIM_NONE && m_uRequestedAimingType == AIM_NONE &&
                bMoveAllows && rxActor.GetMoveSpeed() != 3 && !rxActor.IsItemEmpty(p))
            {
                rxActor.BeginItemUsage(p);
                m_pxServices->ShowTutorialPrompt(uTUTORIAL_PROMPT_ITEM_READY);
            }
        }
        else if (rxActor.IsItemUsing(p, true) && !rxActor.IsItemEmpty(p))
            rxActor.EndItemUsage(p, 0);
    }
    // Releasing the control uses the item.
    if (rxActor.IsItemUsing(p, false) && GetControlValue(USE_ITEM) <= 0.0f && rxActor.CanEndItemUsage(p, 1))
        rxActor.EndItemUsage(p, 1);
    // The last argument tells how the use ends: 0 when the ready control is pressed again, 1 when
    // the use control is released, 2 for the item's third action.
    if (rxActor.IsItemUsing(p, true) && rxActor.HasItemThirdAction(p))
    {
        m_pxServices->ShowItemActionPrompt();
        if (Pressed(ITEM_ACTION))
            rxActor.EndItemUsage(p, 2);
    }
}

// Offers reviving another actor first and the world's triggers second. The availability bit is
// rebuilt here and, once set, keeps the later stages from claiming the same control.
void Talmor_Actor_InputHandler::UpdateInteraction(Talmor_Actor_InputHandler_Actor& rxActor)
{
    u32 uTarget = NO_GUID;
    // Setting the bit while incapacitated blocks both searches below. The target then stays
    // NO_GUID, which also aborts a resuscitation under way.
    if (rxActor.IsIncapacitated())
        m_uStatusBits |= STATUS_INTERACTION_AVAILABLE;
    else
        m_uStatusBits &= ~u32(STATUS_INTERACTION_AVAILABLE);
    const bool bBusy = rxActor.IsCarryingBody() || rxActor.HasMovementState() || !rxActor.IsInteractionAllowedByMove();
    const u32 uItem = rxActor.GetCurrentItem();
    const u32 uItemType = uItem != 0 ? rxActor.GetItemType(uItem) : 0;
    const bool bHandsBusy = (uItem != 0 && (uItemType == uITEMTYPE_GRENADE || uItemType == uITEMTYPE_BUSY_HANDS) &&
                             rxActor.IsItemUsing(uItem, true)) ||
                            m_uAimingType == AIM_SCOPE || m_uAimingType == AIM_BINOCULARS;
    const bool bResuscitating = rxActor.IsResuscitating();
    // A busy actor may not start a resuscitation, but one already reviving goes on looking for its
    // target, so being busy does not break it off.
    if (!(m_uStatusBits & STATUS_INTERACTION_AVAILABLE) && !bHandsBusy && (!bBusy || bResuscitating))
    {
        uTarget = rxActor.FindResuscitationTarget(bResuscitating);
        if (uTarget != NO_GUID)
            m_pxServices->ShowResuscitationPrompt();
    }
    rxActor.SetResuscitationTarget(uTarget);
    if (uTarget != NO_GUID)
        m_uStatusBits |= STATUS_INTERACTION_AVAILABLE;

    const u32 uActor = rxActor.GetGuid();
    // The control must stay held: letting go or losing the target aborts.
    if (GetControlValue(INTERACT) == 0.0f || uTarget == NO_GUID)
    {
        if (bResuscitating)
        {
            // Addressed from the actor to itself with guaranteed delivery. If no message can be
            // allocated, the resuscitating state is cleared all the same.
            if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_ABORT, 0, 0))
            {
                pxMessage->SetFromGuid(uActor);
                pxMessage->SetToGuid(uActor);
                pxMessage->SetGuaranteedDelivery(true);
                m_pxServices->SendMessage(pxMessage);
            }
            rxActor.SetResuscitating(false);
        }
    }
    else if (!bResuscitating)
    {
        rxActor.SetResuscitating(true);
        if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_RESUSCITATION_START, 4, 0))
        {
            // The 4 bytes of payload hold the target's GUID.
            pxMessage->WriteU32(0, uTarget);
            pxMessage->SetFromGuid(uActor);
            pxMessage->SetToGuid(uActor);
            pxMessage->SetGuaranteedDelivery(true);
            m_pxServices->SendMessage(pxMessage);
        }
    }
    // An externally controlled actor may still use triggers while busy; others may not.
    if ((m_uStatusBits & STATUS_INTERACTION_AVAILABLE) || bHandsBusy || (bBusy && !rxActor.IsExternallyControlled()))
        return;
    if (m_pxServices->UpdateInteractionTriggers(Pressed(INTERACT), Pressed(SEARCH)))
        m_uStatusBits |= STATUS_INTERACTION_AVAILABLE;
}

// Returns true as soon as one trigger is available, pressed or not, so the caller can mark an
// interaction as possible. Search triggers are tried only if no ordinary trigger can be used.
bool Talmor_Actor_InputHandler_Services::UpdateInteractionTriggers(bool bInteract, bool bSearch)
{
    {
        Kelto_HashedList_It<Talmor_ClientEntity_InteractionTrigger> xIt(&Talmor_ClientEntity_InteractionTrigger::GetList(),
                                                                         true);
        for (; !xIt.IsFinished(); xIt.Next())
        {
            Talmor_ClientEntity_InteractionTrigger* pxTrigger = xIt.GetCurrent();
            // Search triggers met in this list are passed over because the second loop handles
            // them with their own control.
            if (dynamic_cast<Talmor_ClientEntity_SearchTrigger*>(pxTrigger) || !pxTrigger->CanInteract())
                continue;
            if (bInteract)
                pxTrigger->RequestInteraction();
            return true;
        }
    }
    Kelto_HashedList_It<Talmor_ClientEntity_SearchTrigger> xIt(&Talmor_ClientEntity_SearchTrigger::GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->UpdateSearch(bSearch))
            return true;
    return false;
}
