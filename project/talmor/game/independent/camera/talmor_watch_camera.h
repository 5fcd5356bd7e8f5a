#ifndef TALMOR_WATCH_CAMERA_H
#define TALMOR_WATCH_CAMERA_H

// The camera of a player who is dead or waiting: it follows a living team-mate with the actor
// camera's framing, or looks out of the level's viewpoints.

#include "project/talmor/game/independent/camera/talmor_actor_camera.h"

// What the spectator camera asks of the match: the player infos, the local player and the actors.
class Talmor_Spectator_Camera_World
{
public:
    struct PlayerEntry
    {
        u32 uActorGuid = Talmor_Actor_Camera::uOWN_ACTOR;
        u32 uTeam = 0;
    };
    struct ViewpointEntry
    {
        u32 uGuid = Talmor_Actor_Camera::uOWN_ACTOR;
        bool bActive = false;
        // A tracking viewpoint turns towards the players it sees.
        bool bTracking = false;
        Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
        Kelto_Matrix_3x3 xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    };
    virtual ~Talmor_Spectator_Camera_World() = default;
    virtual u32 GetPlayerInfoCount() = 0;
    virtual PlayerEntry GetPlayerInfo(u32 uIndex) = 0;
    // The local player info's team; 4 (a team without players) when there is none.
    virtual u32 GetLocalTeam() = 0;
    virtual u32 CountPlayersInTeam(u32 uTeam) = 0;
    // Whether the local player controls the actor and has an input handler.
    virtual bool LocalPlayerControls(u32 uActorGuid) = 0;
    virtual f32 GetControlValue(u32 uControl) = 0;
    // The respawn timer is 0 and the player info's respawn flag is set.
    virtual bool CanRequestRespawn() = 0;
    virtual void RequestRespawn() = 0;
    virtual bool ActorExists(u32 uGuid) = 0;
    virtual bool IsActorActive(u32 uGuid) = 0;
    virtual bool IsActorDead(u32 uGuid) = 0;
    virtual bool IsRagdollActive(u32 uGuid) = 0;
    virtual u32 GetViewpointCount() = 0;
    virtual ViewpointEntry GetViewpoint(u32 uIndex) = 0;
    // False when no viewpoint has the GUID.
    virtual bool FindViewpoint(u32 uGuid, ViewpointEntry& rxViewpoint) = 0;
    // The attacker when it is an actor, else the owner of the projectile with that GUID, else the GUID.
    virtual u32 ResolveKiller(u32 uAttackerGuid) = 0;
    // The world position of the actor's node; false when the actor or the node is missing.
    virtual bool GetNodePosition(u32 uActorGuid, u32 uNodeHash, Kelto_Vector_3& rxPosition) = 0;
    // Whether a line-of-sight test from the point along the movement, ignoring one entity, names the target.
    virtual bool LineOfSightNames(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xMovement, u32 uIgnoreGuid,
                                  u32 uTargetGuid) = 0;
    // The engine camera's full horizontal and vertical fields of view, in radians.
    virtual void GetEngineFieldsOfView(f32& rfHorizontal, f32& rfVertical) = 0;
};

class Talmor_Spectator_Camera : public Talmor_Actor_Camera
{
public:
    enum : u32
    {
        SPECTATE_FOLLOW = 0,
        SPECTATE_VIEWPOINTS = 1,
        SPECTATE_KILLCAM = 2,
        SPECTATE_NOT_STARTED = 3,
    };
    enum : u32
    {
        CONTROL_NEXT = 41,
        CONTROL_PREVIOUS = 42,
        CONTROL_RESPAWN = 43,
    };

    explicit Talmor_Spectator_Camera(u32 uActorGuid);
    // The actor camera's pose and tuning, with the spectator's own state fresh.
    explicit Talmor_Spectator_Camera(const Talmor_Actor_Camera& rxCamera);

    void Update() override;
    // The death view of the local player's actor: stage 0 turns to the killer afterwards, stage 1 to the
    // team-mates. Only before the spectator camera has started.
    void StartKillCamera(u32 uAttackerGuid, u32 uStage);
    u32 GetKillCamStage() const { return m_uKillCamStage; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }

    u32 GetSpectatorMode() const { return m_uSpectatorMode; }
    void SetSpectatorMode(u32 uMode) { m_uSpectatorMode = uMode; }
    u32 GetSpectatedGuid() const { return m_uSpectatedGuid; }

    // A test's world; null puts back the game's own.
    static void SetSpectatorWorld(Talmor_Spectator_Camera_World* pxWorld);
    static Talmor_Spectator_Camera_World* SpectatorWorld();

private:
    void ResetSpectatorState();
    void StepFollow(Talmor_Spectator_Camera_World& rxWorld);
    void StepViewpoints(Talmor_Spectator_Camera_World& rxWorld);
    void StepKillCamera(Talmor_Spectator_Camera_World& rxWorld);
    // Turns the view towards the target; false when the orientation is left as it was.
    bool LookAtTarget(Talmor_Spectator_Camera_World& rxWorld, u32 uTarget, Kelto_Matrix_3x3& rxOrientation);
    // The look of a tracking viewpoint: the target while it is in view and seen within 2 s, else the
    // nearest player in view; false when there is nobody to look at.
    bool TrackFromViewpoint(Talmor_Spectator_Camera_World& rxWorld,
                            const Talmor_Spectator_Camera_World::ViewpointEntry& rxViewpoint,
                            Kelto_Matrix_3x3& rxOrientation);
    // The target seen from the camera along q (length r) or towards its second node: the lost-sight
    // time starts again and q is kept as the last seen direction; unseen, the time runs on.
    void KeepSightOf(Talmor_Spectator_Camera_World& rxWorld, u32 uTarget, const Kelto_Vector_3& q, f32 r, f32 fDt);
    void ResetKillCamera();
    // Whether the player info is one the follow step may choose.
    bool IsFollowable(Talmor_Spectator_Camera_World& rxWorld, const Talmor_Spectator_Camera_World::PlayerEntry& rx,
                      u32 uTeam);

    u32 m_uSpectatedGuid = uOWN_ACTOR;
    u32 m_uTargetGuid = uOWN_ACTOR;
    f32 m_fLostSightTime = 0.0f;
    f32 m_fKillCamTimer = 0.0f;
    u32 m_uSpectatorMode = SPECTATE_NOT_STARTED;
    bool m_bNextPressed = false;
    bool m_bPreviousPressed = false;
    u32 m_uKillCamStage = 4;
    f32 m_fDeathViewTime = 0.0f;
    f32 m_fKillerViewTime = 0.0f;
    f32 m_fKillerZoomDistance = 0.0f;
    f32 m_fKillerZoomFOV = 0.0f;
    f32 m_fKillerZoomWeight = 0.0f;
    f32 m_fTurnRate = 0.0f;
    Kelto_Vector_3 m_xLastSeenDirection{0.0f, 0.0f, 0.0f};
};

#endif
