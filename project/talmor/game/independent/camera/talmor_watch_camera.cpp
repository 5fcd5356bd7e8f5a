/*
 * Steers a dead or waiting player's view as a small state machine: Update reads the controls and
 * passes the step to follow mode, viewpoint mode or the kill camera. The match is reached only
 * through a world interface, which a class here implements over the entity lists and which
 * SetSpectatorWorld can replace. The modes share the spectated GUID, the look target, the
 * lost-sight time and the snap flag, which asks for a cut instead of a blend. StartKillCamera has
 * to come before the first Update, since Update leaves the not-started mode and StartKillCamera
 * does nothing outside it.
 */
#include "project/talmor/game/independent/camera/talmor_watch_camera.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
// The lists are walked in their own order, leaving out entities marked for destruction.
template <class T>
u32 CountListed(Kelto_HashedList<T>& rxList)
{
    // Counts with the same iterator settings as NthListed, so every index below this count finds
    // an entry as long as the list does not change in between.
    u32 uCount = 0;
    for (Kelto_HashedList_It<T> it(&rxList, true); !it.IsFinished(); it.Next())
        ++uCount;
    return uCount;
}

template <class T>
T* NthListed(Kelto_HashedList<T>& rxList, u32 uIndex)
{
    // Walks from the head on each call, so fetching entries one by one over a whole list costs
    // quadratic time. An index past the end gives null.
    u32 u = 0;
    for (Kelto_HashedList_It<T> it(&rxList, true); !it.IsFinished(); it.Next(), ++u)
        if (u == uIndex)
            return it.GetCurrent();
    return nullptr;
}

// The match as this machine has it: the client player infos and viewpoints in list order, the local player
// with its input handler, the client actors, the line of sight and engine camera 0.
class GameSpectatorWorld final : public Talmor_Spectator_Camera_World
{
public:
    u32 GetPlayerInfoCount() override { return CountListed(Talmor_ClientEntity_PlayerInfo::GetList()); }
    PlayerEntry GetPlayerInfo(u32 uIndex) override
    {
        // The entry starts with uOWN_ACTOR and team 0, which is what an index past the end
        // returns.
        PlayerEntry xEntry;
        if (const Talmor_ClientEntity_PlayerInfo* pxInfo = NthListed(Talmor_ClientEntity_PlayerInfo::GetList(), uIndex))
        {
            xEntry.uActorGuid = pxInfo->GetPuppetGUID();
            xEntry.uTeam = static_cast<u32>(pxInfo->GetTeam());
        }
        return xEntry;
    }
    u32 GetLocalTeam() override
    {
        const Talmor_ClientEntity_PlayerInfo* pxInfo = LocalInfo();
        // Without a player info the result is a team that CountPlayersInTeam reports as empty, so
        // StepFollow never starts a choice for it.
        return pxInfo ? static_cast<u32>(pxInfo->GetTeam()) : uNO_TEAM;
    }
    u32 CountPlayersInTeam(u32 uTeam) override
    {
        // Only the two real teams have lists; any other team has no players.
        return uTeam < static_cast<u32>(Talmor_Multiplayer_Game::MAX_TEAMS)
                   ? Talmor_Multiplayer_Game::GetNumPlayersInTeam(static_cast<s32>(uTeam))
                   : 0;
    }
    bool LocalPlayerControls(u32 uActorGuid) override
    {
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        // The input handler is part of the test, so a true result also means GetControlValue has
        // something to read from.
        return pxPlayer && pxPlayer->GetInputHandler() && pxPlayer->IsOwnGuid(uActorGuid);
    }
    f32 GetControlValue(u32 uControl) override
    {
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
        // With no player or no input handler each control reads 0, which the callers take as not
        // pressed.
        return pxInput ? pxInput->GetControlValue(uControl) : 0.0f;
    }
    bool CanRequestRespawn() override
    {
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        const Talmor_ClientEntity_PlayerInfo* pxInfo = LocalInfo();
        // The player info's actor-request flag is the one the player's own respawn countdown obeys.
        return pxPlayer && pxInfo && pxPlayer->GetRespawnTimer() == 0.0f && pxInfo->CanRequestActor();
    }
    void RequestRespawn() override
    {
        if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
            pxPlayer->RequestRespawn();
    }
    // The state queries below answer false for a missing actor, so "not dead" does not imply that
    // the actor is there. Callers test existence first.
    bool ActorExists(u32 uGuid) override { return Actor(uGuid) != nullptr; }
    bool IsActorActive(u32 uGuid) override
    {
        const Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
        return pxActor && pxActor->IsActive();
    }
    bool IsActorDead(u32 uGuid) override
    {
        const Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
        return pxActor && pxActor->IsDead();
    }
    bool IsRagdollActive(u32 uGuid) override
    {
        Talmor_ClientEntity_Actor* pxActor = Actor(uGuid);
        return pxActor && pxActor->IsRagdoll();
    }
    u32 GetViewpointCount() override { return CountListed(Talmor_ClientEntity_ViewPoint::GetList()); }
    ViewpointEntry GetViewpoint(u32 uIndex) override
    {
        ViewpointEntry xEntry;
        const Talmor_ClientEntity_ViewPoint* pxViewpoint = NthListed(Talmor_ClientEntity_ViewPoint::GetList(), uIndex);
        if (pxViewpoint)
            Fill(*pxViewpoint, xEntry);
        return xEntry;
    }
    bool FindViewpoint(u32 uGuid, ViewpointEntry& rxViewpoint) override
    {
        const Talmor_ClientEntity_ViewPoint* pxViewpoint = Talmor_ClientEntity_ViewPoint::FindByGUID(uGuid);
        if (!pxViewpoint)
            return false;
        Fill(*pxViewpoint, rxViewpoint);
        return true;
    }
    u32 ResolveKiller(u32 uAttackerGuid) override
    {
        // The attacker may be the projectile rather than the one who fired it. Actors are tried
        // first, then projectiles; a GUID that is neither comes back unchanged, so the result need
        // not name an existing actor.
        if (Actor(uAttackerGuid))
            return uAttackerGuid;
        const Talmor_ClientEntity_Projectile* pxProjectile =
            Talmor_ClientEntity_Projectile::GetBaseList().FindEntity(uAttackerGuid, true);
        return pxProjectile ? pxProjectile->GetOwnerGuid() : uAttackerGuid;
    }
    bool GetNodePosition(u32 uActorGuid, u32 uNodeHash, Kelto_Vector_3& rxPosition) override
    {
        // The node where the actor's animation stands.
        Talmor_ClientEntity_Actor* pxActor = Actor(uActorGuid);
        // The order of the tests matters: the actor must exist before its skin instance is asked,
        // and the transform is only requested when there is an animation. On false the caller must
        // not use the position.
        return pxActor && pxActor->GetSkinInstance().GetAnimation() &&
               pxActor->GetSkinInstance().GetTransform(uNodeHash, &rxPosition, nullptr, true, -1, false);
    }
    bool LineOfSightNames(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, u32 uIgnoreGuid,
                          u32 uTargetGuid) override
    {
        // uOWN_ACTOR means "nobody" in the camera's terms, so it is translated into the
        // line-of-sight system's own value for ignoring no entity.
        const u32 uIgnore = uIgnoreGuid == Talmor_Actor_Camera::uOWN_ACTOR ? Kelto_LOS::uNO_ENTITY : uIgnoreGuid;
        const Kelto_LOS_InputData xInput(xFrom, xMovement, uIgnore, 1.0f);
        const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorldAndEntities(xInput);
        // A hit on the world counts as blocked whatever entity is reported, and so does another
        // entity standing in the way. No result at all also means not seen.
        return pxResult && !pxResult->m_bHitWorld && pxResult->m_uEntityHit == uTargetGuid;
    }
    void GetEngineFieldsOfView(f32& rfHorizontal, f32& rfVertical) override
    {
        rfHorizontal = Kelto_Camera::GetHorizontalFOV();
        rfVertical = Kelto_Camera::GetCurrentVerticalFOV();
    }

private:
    // Must stay at or above MAX_TEAMS, because CountPlayersInTeam relies on that to answer 0 for
    // it.
    static constexpr u32 uNO_TEAM = 4;

    static const Talmor_ClientEntity_PlayerInfo* LocalInfo()
    {
        return Talmor_ClientEntity_PlayerInfo::FindByGUID(Talmor_Game_Core::GetPlayerGuid());
    }
    static Talmor_ClientEntity_Actor* Actor(u32 uGuid) { return Talmor_ClientEntity_Actor::FindByGUID(uGuid); }
    // A viewpoint the level has switched off is passed over.
    static void Fill(const Talmor_ClientEntity_ViewPoint& rxViewpoint, ViewpointEntry& rxEntry)
    {
        // The active flag is only copied. StepViewpoints leaves out inactive viewpoints when it
        // chooses, while FindViewpoint does not look at the flag, so a viewpoint already in use
        // stays in use after being switched off.
        rxEntry.uGuid = rxViewpoint.GetGuid();
        rxEntry.bActive = rxViewpoint.IsActive();
        rxEntry.bTracking = rxViewpoint.m_bTrackTarget;
        rxEntry.xPosition = rxViewpoint.m_xPosition;
        rxEntry.xOrientation = rxViewpoint.m_xOrientation;
    }
};

// Returns a reference to the slot, so that the setter and the getter work on the same pointer.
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
    // uCount doubles as "not found". A followed GUID that has left the list therefore ends up in
    // the same branch as nothing followed, and the walk begins again from the first suitable
    // entry.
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
    // With five entries and the third followed (index 2), the order is 3, 4, then 0, 1, 2. The
    // followed entry comes last, so it is chosen again when it is the only suitable one. Next wins
    // when both controls are pressed.
    if (bNext)
    {
        for (u32 u = uAt + 1; u < uCount; ++u)
            if (fnSuitable(u))
                return u;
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
        // Goes on from the end of the list down to and including the followed entry: with five
        // entries and index 2 followed, the whole order is 1, 0, then 4, 3, 2. The decrement
        // inside the condition keeps the unsigned index from wrapping below 0.
        for (u32 u = uCount; u-- > uAt;)
            if (fnSuitable(u))
                return u;
        return uCount;
    }
    return uAt;
}
} // namespace

// The pointer is stored without taking ownership, so the world passed in has to outlive its use or
// be replaced with null first.
void Talmor_Spectator_Camera::SetSpectatorWorld(Talmor_Spectator_Camera_World* pxWorld)
{
    SpectatorWorldPointer() = pxWorld;
}

Talmor_Spectator_Camera_World* Talmor_Spectator_Camera::SpectatorWorld()
{
    // Built on the first call and kept for the rest of the program; it holds no state of its own,
    // so all spectator cameras can share it.
    static GameSpectatorWorld s_xGame;
    return SpectatorWorldPointer() ? SpectatorWorldPointer() : &s_xGame;
}

Talmor_Spectator_Camera::Talmor_Spectator_Camera(u32 uActorGuid) : Talmor_Actor_Camera(uActorGuid) {}

Talmor_Spectator_Camera::Talmor_Spectator_Camera(const Talmor_Actor_Camera& rxCamera) : Talmor_Actor_Camera(rxCamera)
{
    ResetSpectatorState();
}

// Puts back the values that mean "nothing chosen yet". Stage 4 stands for no kill camera running.
// The kill camera's times and zoom values are left alone, since StartKillCamera loads them.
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

// Runs one step of the current mode. The first call turns a camera that was not started into a
// viewpoint camera.
void Talmor_Spectator_Camera::Update()
{
    Talmor_Spectator_Camera_World* pxWorld = SpectatorWorld();
    if (!pxWorld)
        return;
    if (m_uSpectatorMode == SPECTATE_NOT_STARTED)
        m_uSpectatorMode = SPECTATE_VIEWPOINTS;
    // Next and previous are not read during the kill camera, so its steps cannot change whom the
    // camera follows. Every update that reads a non-zero value moves the choice on by one entry.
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
        StepKillCamera(*pxWorld);
        break;
    default:
        KELTO_ASSERT(false, "Unknow Spectator Camera Mode");
        break;
    }
}

// A candidate must be an existing, active, living actor of the given team other than the camera's
// own actor. The active and dead queries say nothing useful for a missing actor, hence the
// existence test in front.
bool Talmor_Spectator_Camera::IsFollowable(Talmor_Spectator_Camera_World& rxWorld,
                                           const Talmor_Spectator_Camera_World::PlayerEntry& rx, u32 uTeam)
{
    const u32 uGuid = rx.uActorGuid;
    return rxWorld.ActorExists(uGuid) && rxWorld.IsActorActive(uGuid) && !rxWorld.IsActorDead(uGuid) &&
           uGuid != m_uActorGuid && rx.uTeam == uTeam;
}

// Follows a team-mate by lending its GUID to the base camera for one update. The choice is made
// first, then the chosen actor is checked, so one that is lost here is replaced in the next update
// at the earliest.
void Talmor_Spectator_Camera::StepFollow(Talmor_Spectator_Camera_World& rxWorld)
{
    m_bFollowOther = true;
    const u32 uTeam = rxWorld.GetLocalTeam();
    if (rxWorld.LocalPlayerControls(m_uActorGuid) && rxWorld.CanRequestRespawn() &&
        rxWorld.GetControlValue(CONTROL_RESPAWN) != 0.0f)
        rxWorld.RequestRespawn();
    // A new choice is only made with nobody followed or on a key press; otherwise the current
    // team-mate is kept. The team count includes the local player, so it takes at least two
    // players for there to be someone to follow.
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
        // Snap only on a real change: pressing next with a single team-mate chooses the same one
        // again and must not make the view jump.
        if (m_uSpectatedGuid != uBefore)
            m_bSnap = true;
    }
    if (m_uSpectatedGuid == uOWN_ACTOR)
        return;
    // The base Update frames whatever m_uActorGuid names, so the followed actor is put there for
    // the call. The own GUID has to be back before leaving, because LocalPlayerControls and
    // IsFollowable compare against it in the next step.
    const u32 uOwn = m_uActorGuid;
    m_uActorGuid = m_uSpectatedGuid;
    // Three cases: an actor that is gone or already a ragdoll is let go; a living one is framed; a
    // dead one that is not yet a ragdoll is kept but not framed, so the view holds still until
    // then.
    if (!rxWorld.ActorExists(m_uActorGuid) || (rxWorld.IsActorDead(m_uActorGuid) && rxWorld.IsRagdollActive(m_uActorGuid)))
        m_uSpectatedGuid = uOWN_ACTOR;
    else if (!rxWorld.IsActorDead(m_uActorGuid))
        Talmor_Actor_Camera::Update();
    m_uActorGuid = uOwn;
}

// Looks out from a level viewpoint. The position is taken over at once, and only the orientation
// is blended unless a snap is due.
void Talmor_Spectator_Camera::StepViewpoints(Talmor_Spectator_Camera_World& rxWorld)
{
    const u32 uCount = rxWorld.GetViewpointCount();
    if ((m_uSpectatedGuid == uOWN_ACTOR || m_bNextPressed || m_bPreviousPressed) && uCount > 0)
    {
        // The look target was picked from the previous viewpoint's position and view, so it is
        // dropped and TrackFromViewpoint searches afresh from the new one.
        m_uTargetGuid = uOWN_ACTOR;
        m_bSnap = true;
        const u32 uChosen = ChooseEntry(
            uCount, m_uSpectatedGuid, m_bNextPressed, m_bPreviousPressed,
            [&](u32 u) { return rxWorld.GetViewpoint(u).bActive; }, [&](u32 u) { return rxWorld.GetViewpoint(u).uGuid; });
        m_uSpectatedGuid = uChosen < uCount ? rxWorld.GetViewpoint(uChosen).uGuid : uOWN_ACTOR;
    }
    Talmor_Spectator_Camera_World::ViewpointEntry xViewpoint;
    if (m_uSpectatedGuid == uOWN_ACTOR || !rxWorld.FindViewpoint(m_uSpectatedGuid, xViewpoint))
        return;
    // Has to come before the tracking call, which measures directions and distances from
    // m_xPosition.
    SetPosition(xViewpoint.xPosition);
    // The viewpoint's own orientation is the fallback: TrackFromViewpoint leaves it untouched when
    // it finds nobody to look at.
    Kelto_Matrix_3x3 xLook = xViewpoint.xOrientation;
    if (xViewpoint.bTracking)
        TrackFromViewpoint(rxWorld, xViewpoint, xLook);
    Kelto_Euler_3 xWanted;
    xWanted.FromMatrix(xLook);
    // The matrix, the current angles and the target angles are set together. Leaving one out would
    // let the next blend start from the old viewpoint's pose.
    if (m_bSnap)
    {
        m_xOrientation = xLook;
        m_xTargetAngles = m_xAngles = xWanted;
        m_bSnap = false;
    }
    else
        BlendAngles(xWanted, Kelto_Maths::ClampToRange(2.0f * World().GetGameFrameTime(), 0.001f, 1.0f));
}

namespace
{
// Whether the direction lies inside the engine camera's view cone turned as the viewpoint is.
bool IsInViewOf(const Kelto_Matrix_3x3& m, const Kelto_Vector_3& d, f32 fHorizontalFOV, f32 fVerticalFOV)
{
    // Column 2 is the forward direction and column 0 the right. The horizontal angle is measured
    // on the ground plane, where neither vector has a direction if it points straight up or down;
    // such a case counts as out of view.
    const Kelto_Vector_3 f = m.GetColumn2();
    Kelto_Vector_3 xFlatForward(f.x, 0.0f, f.z), xFlatD(d.x, 0.0f, d.z);
    if (xFlatForward.Normalise() < 0.00001f || xFlatD.Normalise() < 0.00001f)
        return false;
    // The field of view is the full angle, so 1.2 rad admits 0.6 rad to each side. The clamp keeps
    // rounding from pushing the dot product outside the range that ACos accepts.
    if (Kelto_Maths::ACos(Kelto_Maths::ClampToRange(xFlatForward.Dot(xFlatD), -1.0f, 1.0f)) > 0.5f * fHorizontalFOV)
        return false;
    const Kelto_Vector_3 xRight = m.GetColumn0();
    // Taking out the part along the right axis leaves the direction in the plane of forward and
    // up, so the sideways offset does not count towards the vertical angle.
    Kelto_Vector_3 xUpright = d - xRight * d.Dot(xRight);
    if (xUpright.Normalise() < 0.00001f)
        return true;
    Kelto_Vector_3 xForward = f;
    xForward.Normalise();
    return Kelto_Maths::ACos(Kelto_Maths::ClampToRange(xForward.Dot(xUpright), -1.0f, 1.0f)) <= 0.5f * fVerticalFOV;
}

// The first node is the one looked at and measured to; the second serves only KeepSightOf, as
// another chance to see the target.
constexpr u32 uNODE_VIEW = 0xE5A85D03u;
constexpr u32 uNODE_SECOND = 0xE5A85D04u;
} // namespace

// Works in three steps: drop a target that no longer qualifies, search for the nearest visible one
// if there is none, then aim at it. A drop and a new pick can happen in the same call.
bool Talmor_Spectator_Camera::TrackFromViewpoint(Talmor_Spectator_Camera_World& rxWorld,
                                                 const Talmor_Spectator_Camera_World::ViewpointEntry& rxViewpoint,
                                                 Kelto_Matrix_3x3& rxOrientation)
{
    const f32 fDt = World().GetGameFrameTime();
    f32 fHorizontal = 0.0f, fVertical = 0.0f;
    rxWorld.GetEngineFieldsOfView(fHorizontal, fVertical);
    // KeepSightOf adds up the unseen time. Once it passes 2 s the target is given up here, before
    // the search below, which can pick it again only if it is in plain sight.
    if (m_fLostSightTime > 2.0f)
    {
        m_uTargetGuid = uOWN_ACTOR;
        m_fLostSightTime = 0.0f;
    }
    Kelto_Vector_3 q(0.0f, 0.0f, 0.0f);
    if (m_uTargetGuid != uOWN_ACTOR)
    {
        Kelto_Vector_3 p;
        if (!rxWorld.ActorExists(m_uTargetGuid) || !rxWorld.GetNodePosition(m_uTargetGuid, uNODE_VIEW, p))
            m_uTargetGuid = uOWN_ACTOR;
        else if (rxWorld.IsActorDead(m_uTargetGuid))
        {
            // A dead target is held without the field-of-view test until it turns into a ragdoll,
            // so the view stays on someone who has just been killed.
            if (rxWorld.IsRagdollActive(m_uTargetGuid))
                m_uTargetGuid = uOWN_ACTOR;
            else
                q = p - m_xPosition;
        }
        else if (IsInViewOf(rxViewpoint.xOrientation, p - m_xPosition, fHorizontal, fVertical))
            q = p - m_xPosition;
        else
            m_uTargetGuid = uOWN_ACTOR;
    }
    if (m_uTargetGuid == uOWN_ACTOR && rxWorld.GetPlayerInfoCount() > 1)
    {
        f32 fNearest = 0.0f;
        for (u32 u = 0, n = rxWorld.GetPlayerInfoCount(); u < n; ++u)
        {
            const u32 uGuid = rxWorld.GetPlayerInfo(u).uActorGuid;
            if (uGuid == uOWN_ACTOR || uGuid == m_uActorGuid || !rxWorld.ActorExists(uGuid) ||
                (rxWorld.IsActorDead(uGuid) && rxWorld.IsRagdollActive(uGuid)))
                continue;
            Kelto_Vector_3 p;
            if (!rxWorld.GetNodePosition(uGuid, uNODE_VIEW, p))
                continue;
            Kelto_Vector_3 d = p - m_xPosition;
            const f32 fLength = d.Magnitude();
            // The first candidate is taken without a distance comparison, because fNearest means
            // nothing until a target is set. The length test also guards the division in the
            // line-of-sight call below.
            if ((m_uTargetGuid != uOWN_ACTOR && fLength >= fNearest) ||
                !IsInViewOf(rxViewpoint.xOrientation, d, fHorizontal, fVertical) || fLength < 0.00001f)
                continue;
            // The ray goes 0.25 beyond the node so that it reaches into the actor instead of
            // ending at the node: at distance 10 the factor is 1.025 and the movement 10.25 long.
            // The costly query comes last, after the cheaper tests.
            if (!rxWorld.LineOfSightNames(m_xPosition, d * ((fLength + 0.25f) / fLength), m_uActorGuid, uGuid))
                continue;
            m_uTargetGuid = uGuid;
            fNearest = fLength;
            q = d;
        }
    }
    if (m_uTargetGuid == uOWN_ACTOR)
        return false;
    // Normalise returns the former length, and KeepSightOf needs both: the unit direction and the
    // distance.
    const f32 r = q.Normalise();
    if (r < 0.00001f)
        return false;
    // For a target just found, this repeats the ray of the search and so starts the lost-sight
    // time again from 0.
    KeepSightOf(rxWorld, m_uTargetGuid, q, r, fDt);
    Kelto_Matrix_3x3::FromDirection(rxOrientation, q);
    return true;
}

void Talmor_Spectator_Camera::KeepSightOf(Talmor_Spectator_Camera_World& rxWorld, u32 uTarget,
                                          const Kelto_Vector_3& q, f32 r, f32 fDt)
{
    // Seen along the view or towards the second node.
    bool bSeen = rxWorld.LineOfSightNames(m_xPosition, q * (r + 0.25f), m_uActorGuid, uTarget);
    Kelto_Vector_3 xSecond;
    if (!bSeen && rxWorld.GetNodePosition(uTarget, uNODE_SECOND, xSecond))
        bSeen = rxWorld.LineOfSightNames(m_xPosition, xSecond - m_xPosition, m_uActorGuid, uTarget);
    if (bSeen)
    {
        m_fLostSightTime = 0.0f;
        m_xLastSeenDirection = q;
    }
    else
        m_fLostSightTime += fDt;
}

// ---------------------------------------------------------------------------
// Kill camera

namespace
{
constexpr u32 uKILL_CAMERA_BLUEPRINT = 0xF647AE99u;
} // namespace

// Starts the kill camera, with the death view first. Stage 0 or 1 is expected: the other values
// skip the death view, and 4 is the idle stage that StepKillCamera asserts on.
void Talmor_Spectator_Camera::StartKillCamera(u32 uAttackerGuid, u32 uStage)
{
    if (m_uSpectatorMode != SPECTATE_NOT_STARTED)
        return;
    m_uKillCamStage = uStage;
    m_uSpectatorMode = SPECTATE_KILLCAM;
    Talmor_Spectator_Camera_World* pxWorld = SpectatorWorld();
    // Resolved once at the start, so the later steps do not depend on the projectile still being
    // in the list.
    m_uTargetGuid = pxWorld ? pxWorld->ResolveKiller(uAttackerGuid) : uAttackerGuid;
    // Each read gives a fallback value along with the key. The zoom field of view is stored in
    // degrees, so 50 becomes about 0.873 rad. Without the blueprint the members keep their values;
    // with a death view time of 0 that view still lasts one step.
    if (const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uKILL_CAMERA_BLUEPRINT))
    {
        m_fDeathViewTime = pxBlueprint->GetBlueprintValueFloat(0x172FA28Eu, 2.0f);
        m_fKillerViewTime = pxBlueprint->GetBlueprintValueFloat(0x50E365AEu, 2.0f);
        m_fKillerZoomFOV = pxBlueprint->GetBlueprintValueFloat(0x8F78CEB7u, 50.0f) * Kelto_Maths::DegreesToRadians;
        m_fKillerZoomWeight = pxBlueprint->GetBlueprintValueFloat(0x8FE0337Au, 1.0f);
        m_fTurnRate = pxBlueprint->GetBlueprintValueFloat(0x4777343Cu, 2.0f);
        m_fKillerZoomDistance = pxBlueprint->GetBlueprintValueFloat(0xC1B762C1u, 5.0f);
    }
    m_fKillCamTimer = m_fDeathViewTime;
}

// Clears the target and timers and undoes the zoom. The stage is left to the caller, which sets it
// to 3 beforehand.
void Talmor_Spectator_Camera::ResetKillCamera()
{
    m_uTargetGuid = uOWN_ACTOR;
    m_fKillCamTimer = 0.0f;
    m_fLostSightTime = 0.0f;
    m_fFOV = m_fBaseFOV;
}

// The stage decides how to look: stage 0 aims straight at the node, stage 2 at the direction where
// the target was last seen, and stage 1 leaves the orientation unchanged.
bool Talmor_Spectator_Camera::LookAtTarget(Talmor_Spectator_Camera_World& rxWorld, u32 uTarget,
                                           Kelto_Matrix_3x3& rxOrientation)
{
    const f32 fDt = World().GetGameFrameTime();
    Kelto_Vector_3 p;
    if (uTarget == uOWN_ACTOR || !rxWorld.ActorExists(uTarget) || !rxWorld.GetNodePosition(uTarget, uNODE_VIEW, p))
        return false;
    Kelto_Vector_3 q = p - m_xPosition;
    // On the first step of the killer view the direction to a living killer is stored even if
    // something blocks the sight, so there is a direction to turn to at once.
    if (m_uKillCamStage == 2 && m_bSnap && !rxWorld.IsActorDead(uTarget))
    {
        m_xLastSeenDirection = q;
        m_bSnap = false;
    }
    const f32 r = q.Normalise();
    if (m_uKillCamStage == 2)
    {
        // Refreshes the stored direction only while the killer is seen. Behind cover the view
        // stays where the killer disappeared instead of tracking through walls.
        KeepSightOf(rxWorld, uTarget, q, r, fDt);
        if (m_xLastSeenDirection.MagnitudeSquared() < 0.000001f)
            return false;
        Kelto_Matrix_3x3::FromDirection(rxOrientation, m_xLastSeenDirection);
        return true;
    }
    if (m_uKillCamStage != 0 || r < 0.00001f)
        return false;
    Kelto_Matrix_3x3::FromDirection(rxOrientation, q);
    return true;
}

// Stages run from the death view (0 or 1) to the killer view (2) and the free look (3), or from 1
// straight to follow mode. The stages that aim share the blend at the end.
void Talmor_Spectator_Camera::StepKillCamera(Talmor_Spectator_Camera_World& rxWorld)
{
    const f32 fDt = World().GetGameFrameTime();
    // Starting from the present orientation means that a failed LookAtTarget leaves the blend with
    // nothing to turn towards.
    Kelto_Matrix_3x3 xLook = m_xOrientation;
    bool bBlend = false;
    switch (m_uKillCamStage)
    {
    case 0:
    case 1:
    {
        if (m_uMode != MODE_NORMAL)
        {
            // Without a transition; a running one keeps the mode it leaves.
            if (!m_bInTransition)
                m_uPreviousMode = m_uMode;
            m_uMode = MODE_NORMAL;
            return;
        }
        Talmor_Actor_Camera_Subject* pxActor = World().FindActor(m_uActorGuid);
        // The death timer does not run during a transition, so the full death view time begins
        // once the normal framing is reached.
        if (m_bInTransition)
        {
            if (pxActor)
                StepTransition(*pxActor, fDt);
            return;
        }
        // Runs once after a zoomed view, since the field of view equals the base value from then
        // on. The offsets are chosen again for the actor's posture, and the sweep puts the camera
        // at the farthest free point towards the wanted place.
        if (m_fFOV != m_fBaseFOV)
        {
            m_fFOV = m_fBaseFOV;
            if (pxActor)
            {
                if (pxActor->IsCrouching())
                    m_xCameraOffset = m_xCameraOffsetCrouching, m_xPivot = m_xPivotCrouching, m_xOrigin = m_xOriginCrouching;
                else if (pxActor->IsProne())
                    m_xCameraOffset = m_xCameraOffsetProne, m_xPivot = m_xPivotProne, m_xOrigin = m_xOriginProne;
                else
                    m_xCameraOffset = m_xCameraOffsetStanding, m_xPivot = m_xPivotStanding, m_xOrigin = m_xOriginStanding;
                const Kelto_Vector_3 A = pxActor->GetPosition();
                const Kelto_Vector_3 O = A + m_xOrigin;
                Kelto_Vector_3 xDirection;
                f32 fFree = 0.0f;
                SweepCamera(*pxActor, O, A + m_xPivot + m_xCameraOffset, xDirection, fFree);
                m_xPosition = O + xDirection * fFree;
            }
        }
        bBlend = true;
        if (m_fKillCamTimer >= 0.0f)
        {
            // The death view: the camera's own actor.
            LookAtTarget(rxWorld, m_uActorGuid, xLook);
            m_fKillCamTimer -= fDt;
            // Looking steeply at the body, the boom swings with the look so the camera is not left
            // inside the ground or a wall; a body gone to ragdoll is left where it is seen from.
            Kelto_Euler_3 xLookAngles;
            xLookAngles.FromMatrix(xLook);
            // The limit is a pitch of 45 degrees up or down. Shallower looks leave the camera
            // where it is and only turn it.
            if (pxActor && !rxWorld.IsRagdollActive(m_uActorGuid) && std::fabs(xLookAngles.x) > Kelto_Maths::Pi * 0.25f)
            {
                const Kelto_Vector_3 A = pxActor->GetPosition();
                const Kelto_Vector_3 O = A + m_xOrigin;
                const Kelto_Vector_3 xWanted = A + m_xPivot + (m_xCameraOffset - m_xPivot) * xLook;
                Kelto_Vector_3 xDirection;
                f32 fFree = 0.0f;
                SweepCamera(*pxActor, O, xWanted, xDirection, fFree);
                UpdateBoom(O, xDirection, xWanted, fFree);
            }
            if (m_fKillCamTimer < 0.0f)
            {
                // Stage 1 hands over to follow mode, where the next update picks a team-mate.
                // Stage 0 goes on to the killer, or to the free look if there is none to show.
                if (m_uKillCamStage == 1)
                {
                    m_uKillCamStage = 4;
                    m_uSpectatorMode = SPECTATE_FOLLOW;
                }
                else if (m_uTargetGuid == m_uActorGuid)
                {
                    // A suicide has no killer to show.
                    m_uKillCamStage = 3;
                    ResetKillCamera();
                }
                else
                {
                    m_uKillCamStage = 2;
                    m_fKillCamTimer = m_fKillerViewTime;
                    // Tells LookAtTarget to store a first direction for the new target.
                    m_bSnap = true;
                }
            }
        }
        break;
    }
    case 2:
        // Respawning can be requested in the killer view and the free look, but not during the
        // death view, which does not read the control.
        if (rxWorld.LocalPlayerControls(m_uActorGuid) && rxWorld.CanRequestRespawn() &&
            rxWorld.GetControlValue(CONTROL_RESPAWN) != 0.0f)
        {
            rxWorld.RequestRespawn();
            return;
        }
        bBlend = true;
        if (m_fKillCamTimer >= 0.0f)
        {
            LookAtTarget(rxWorld, m_uTargetGuid, xLook);
            m_fKillCamTimer -= fDt;
            Kelto_Vector_3 xKiller;
            // A killer whose node cannot be found counts as 999 away, which is far beyond the
            // fallback zoom distance of 5.
            const f32 fDistance = rxWorld.GetNodePosition(m_uTargetGuid, uNODE_VIEW, xKiller)
                                      ? (xKiller - m_xPosition).Magnitude()
                                      : 999.0f;
            // Past 2 s of the killer view: a view of 2 s ends without a zoom, whatever the frame times.
            if (fDistance > m_fKillerZoomDistance && m_fKillerViewTime - m_fKillCamTimer > 2.0f)
                m_fFOV = Kelto_Maths::Lerp(m_fFOV, m_fKillerZoomFOV, Kelto_Maths::ClampToRange(m_fKillerZoomWeight, 0.0f, 1.0f));
            else if (fDistance < m_fKillerZoomDistance)
                m_fFOV = Kelto_Maths::Lerp(m_fFOV, m_fBaseFOV, 0.3f);
            if (m_fKillCamTimer < 0.0f)
            {
                m_uKillCamStage = 3;
                ResetKillCamera();
            }
        }
        break;
    case 3:
        if (rxWorld.LocalPlayerControls(m_uActorGuid))
        {
            // Pitch is held within a quarter turn up and down so the view cannot tip over; yaw is
            // free. The control values act as turning speeds, scaled by the frame time.
            m_xAngles.x = Kelto_Maths::ClampToRange(m_xAngles.x + rxWorld.GetControlValue(1) * fDt,
                                                    -Kelto_Maths::HalfPi, Kelto_Maths::HalfPi);
            m_xAngles.y += rxWorld.GetControlValue(0) * fDt;
            m_xAngles.ToMatrix(m_xOrientation);
            if (rxWorld.CanRequestRespawn() && rxWorld.GetControlValue(CONTROL_RESPAWN) != 0.0f)
                rxWorld.RequestRespawn();
        }
        // The orientation was written directly from the angles, so the blend below is skipped.
        return;
    default:
        KELTO_ASSERT(false, "Unknow Spectator Camera Mode in Update()");
        return;
    }
    if (!bBlend)
        return;
    Kelto_Euler_3 a;
    a.FromMatrix(xLook);
    // The blend gets faster with the pitch still to cover: a turn rate of 2, a gap of 0.5 rad and
    // a frame of 0.02 s give 2.5 * 0.02 = 0.05. The upper limit of 1 keeps a long frame from
    // overshooting.
    BlendAngles(a, Kelto_Maths::ClampToRange((m_fTurnRate + Kelto_Maths::Abs(a.x - m_xAngles.x)) * fDt, 0.001f, 1.0f));
}
