/*
 * On each Update the camera either follows another living player of the local team or sits at one
 * of the level's viewpoints, and moves to another candidate on a next or previous control. Both
 * modes choose through ChooseEntry and keep the result in m_uSpectatedGuid, where uOWN_ACTOR
 * stands for nothing followed. All knowledge of players, viewpoints and controls comes through the
 * world set with SetSpectatorWorld; while that is null, Update does nothing.
 */
#include "project/talmor/game/independent/camera/talmor_spectator_camera.h"

#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Returned by reference so that the setter can replace the pointer. The world is not owned and
// must outlive its use here.
Talmor_Spectator_Camera_World*& SpectatorWorldPointer()
{
    static Talmor_Spectator_Camera_World* s_px = nullptr;
    return s_px;
}

// The entry a walk of the list chooses: the first suitable one with nothing followed; after the
// followed entry with next (going round to the start at most once, so a list with nothing suitable
// ends the walk); the last suitable one before it with previous, else the last of the list.
// Returns the index, or uCount for none.
template <class TSuitable, class TGuidOf>
u32 ChooseEntry(u32 uCount, u32 uFollowed, bool bNext, bool bPrevious, TSuitable fnSuitable, TGuidOf fnGuidOf)
{
    // uCount doubles as not found. A followed GUID that has left the list therefore counts as
    // nothing followed, and the first suitable entry is taken.
    u32 uAt = uCount;
    if (uFollowed != Talmor_Actor_Camera::uOWN_ACTOR)
        for (u32 u = 0; u < uCount && uAt == uCount; ++u)
            if (fnGuidOf(u) == uFollowed)
                uAt = u;
    if (uAt == uCount)
    {
        for (u32 u = 0; u < uCount; ++u)
            if (fnSuitable(u))
                return u;
        return uCount;
    }
    // Next wins when both controls are pressed.
    if (bNext)
    {
        for (u32 u = uAt + 1; u < uCount; ++u)
            if (fnSuitable(u))
                return u;
        // The second pass includes the followed entry itself, so it stays chosen if it is the only
        // suitable one. With 4 entries and entry 2 followed, the order tested is 3, 0, 1, 2.
        for (u32 u = 0; u <= uAt; ++u)
            if (fnSuitable(u))
                return u;
        return uCount;
    }
    if (bPrevious)
    {
        // Each candidate is tested, not the entry followed now.
        for (u32 u = uAt; u-- > 0;)
            if (fnSuitable(u))
                return u;
        // Decrementing inside the test keeps the unsigned index from running below 0 in the body
        // and includes uAt. With 4 entries and entry 1 followed, the order tested over both loops
        // is 0, 3, 2, 1.
        for (u32 u = uCount; u-- > uAt;)
            if (fnSuitable(u))
                return u;
        return uCount;
    }
    return uAt;
}
} // namespace

void Talmor_Spectator_Camera::SetSpectatorWorld(Talmor_Spectator_Camera_World* pxWorld)
{
    SpectatorWorldPointer() = pxWorld;
}

Talmor_Spectator_Camera_World* Talmor_Spectator_Camera::SpectatorWorld()
{
    // Waiting for the client player infos' list and teams: Talmor_ClientEntity_PlayerInfo seen through the
    // local player's team, its controls and the level's viewpoints (Talmor_ClientEntity_ViewPoint).
    return SpectatorWorldPointer();
}

Talmor_Spectator_Camera::Talmor_Spectator_Camera(u32 uActorGuid) : Talmor_Actor_Camera(uActorGuid) {}

Talmor_Spectator_Camera::Talmor_Spectator_Camera(const Talmor_Actor_Camera& rxCamera) : Talmor_Actor_Camera(rxCamera)
{
    ResetSpectatorState();
}

void Talmor_Spectator_Camera::ResetSpectatorState()
{
    m_uSpectatedGuid = uOWN_ACTOR;
    m_uTargetGuid = uOWN_ACTOR;
    m_fLostSightTime = 0.0f;
    m_fKillCamTimer = 0.0f;
    m_uSpectatorMode = SPECTATE_NOT_STARTED;
    m_bNextPressed = m_bPreviousPressed = false;
    m_uKillCamStage = 4;
}

void Talmor_Spectator_Camera::Update()
{
    Talmor_Spectator_Camera_World* pxWorld = SpectatorWorld();
    if (!pxWorld)
        return;
    // A camera just reset starts with the viewpoints.
    if (m_uSpectatorMode == SPECTATE_NOT_STARTED)
        m_uSpectatorMode = SPECTATE_VIEWPOINTS;
    if (pxWorld->LocalPlayerControls(m_uActorGuid) && m_uSpectatorMode != SPECTATE_KILLCAM)
    {
        m_bNextPressed = pxWorld->GetControlValue(CONTROL_NEXT) != 0.0f;
        m_bPreviousPressed = pxWorld->GetControlValue(CONTROL_PREVIOUS) != 0.0f;
    }
    switch (m_uSpectatorMode)
    {
    case SPECTATE_FOLLOW:
        StepFollow(*pxWorld);
        break;
    case SPECTATE_VIEWPOINTS:
        StepViewpoints(*pxWorld);
        break;
    case SPECTATE_KILLCAM:
        // Waiting for the kill camera: Talmor_Spectator_Camera::StartKillCamera() and its stages.
        break;
    default:
        KELTO_ASSERT(false, "Unknow Spectator Camera Mode");
        break;
    }
}

bool Talmor_Spectator_Camera::IsFollowable(Talmor_Spectator_Camera_World& rxWorld,
                                           const Talmor_Spectator_Camera_World::PlayerEntry& rx, u32 uTeam)
{
    // Existence is checked first, so the later queries are made only for an actor that exists. The
    // camera's own actor is ruled out, which relies on m_uActorGuid still being the own one when
    // this is called.
    const u32 uGuid = rx.uActorGuid;
    return rxWorld.ActorExists(uGuid) && rxWorld.IsActorActive(uGuid) && !rxWorld.IsActorDead(uGuid) &&
           uGuid != m_uActorGuid && rx.uTeam == uTeam;
}

void Talmor_Spectator_Camera::StepFollow(Talmor_Spectator_Camera_World& rxWorld)
{
    m_bFollowOther = true;
    const u32 uTeam = rxWorld.GetLocalTeam();
    if (rxWorld.LocalPlayerControls(m_uActorGuid) && rxWorld.CanRequestRespawn() &&
        rxWorld.GetControlValue(CONTROL_RESPAWN) != 0.0f)
        rxWorld.RequestRespawn();
    // With one player or none in the team no new choice is made, and the present one stands.
    if ((m_uSpectatedGuid == uOWN_ACTOR || m_bNextPressed || m_bPreviousPressed) &&
        rxWorld.CountPlayersInTeam(uTeam) > 1)
    {
        const u32 uCount = rxWorld.GetPlayerInfoCount();
        const u32 uChosen = ChooseEntry(
            uCount, m_uSpectatedGuid, m_bNextPressed, m_bPreviousPressed,
            [&](u32 u) { return IsFollowable(rxWorld, rxWorld.GetPlayerInfo(u), uTeam); },
            [&](u32 u) { return rxWorld.GetPlayerInfo(u).uActorGuid; });
        const u32 uBefore = m_uSpectatedGuid;
        m_uSpectatedGuid = uChosen < uCount ? rxWorld.GetPlayerInfo(uChosen).uActorGuid : uOWN_ACTOR;
        // Going round to the same player is no change, so the view does not jump then.
        if (m_uSpectatedGuid != uBefore)
            m_bSnap = true;
    }
    if (m_uSpectatedGuid == uOWN_ACTOR)
        return;
    // The base camera works on m_uActorGuid, so the followed actor is put there for the length of
    // its Update. Nothing between here and the restore may return early, or the camera would lose
    // its own actor.
    const u32 uOwn = m_uActorGuid;
    m_uActorGuid = m_uSpectatedGuid;
    // An actor that is gone, or dead with its ragdoll active, is dropped and the next Update
    // chooses again. One that is dead without an active ragdoll stays followed, but the camera is
    // not updated. A living one gets the ordinary actor camera.
    if (!rxWorld.ActorExists(m_uActorGuid) || (rxWorld.IsActorDead(m_uActorGuid) && rxWorld.IsRagdollActive(m_uActorGuid)))
        m_uSpectatedGuid = uOWN_ACTOR;
    else if (!rxWorld.IsActorDead(m_uActorGuid))
        Talmor_Actor_Camera::Update();
    m_uActorGuid = uOwn;
}

void Talmor_Spectator_Camera::StepViewpoints(Talmor_Spectator_Camera_World& rxWorld)
{
    const u32 uCount = rxWorld.GetViewpointCount();
    if ((m_uSpectatedGuid == uOWN_ACTOR || m_bNextPressed || m_bPreviousPressed) && uCount > 0)
    {
        m_uTargetGuid = uOWN_ACTOR;
        // Raised on every choice here, even if the same viewpoint comes out again.
        m_bSnap = true;
        const u32 uChosen = ChooseEntry(
            uCount, m_uSpectatedGuid, m_bNextPressed, m_bPreviousPressed,
            [&](u32 u) { return rxWorld.GetViewpoint(u).bActive; }, [&](u32 u) { return rxWorld.GetViewpoint(u).uGuid; });
        // With no active viewpoint nothing is followed, the camera stays where it is, and the
        // choice is tried again on the next Update.
        m_uSpectatedGuid = uChosen < uCount ? rxWorld.GetViewpoint(uChosen).uGuid : uOWN_ACTOR;
    }
    Talmor_Spectator_Camera_World::ViewpointEntry xViewpoint;
    if (m_uSpectatedGuid == uOWN_ACTOR || !rxWorld.FindViewpoint(m_uSpectatedGuid, xViewpoint))
        return;
    SetPosition(xViewpoint.xPosition);
    // Waiting for the viewpoint's look-at: the turn towards players in view of a tracking viewpoint.
    Kelto_Euler_3 xWanted;
    xWanted.FromMatrix(xViewpoint.xOrientation);
    // The position is always taken at once; only the angles blend. A snap sets both current and
    // target angles, so no earlier turn carries on. Otherwise the factor is twice the frame time:
    // 0.04 for a frame of 0.02 s, and capped at 1 from half a second up.
    if (m_bSnap)
    {
        m_xOrientation = xViewpoint.xOrientation;
        m_xTargetAngles = m_xAngles = xWanted;
        m_bSnap = false;
    }
    else
        BlendAngles(xWanted, Kelto_Maths::ClampToRange(2.0f * World().GetGameFrameTime(), 0.001f, 1.0f));
}
