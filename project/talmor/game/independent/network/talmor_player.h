#ifndef TALMOR_PLAYER_H
#define TALMOR_PLAYER_H

// The person at this machine: the entity through which he controls an actor. It counts down
// to a respawn and asks the server for a new actor, sends the player's own messages, takes
// the messages addressed to him, chooses the camera to look through and throttles how often
// a bullet camera may play.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/kelto_player.h"

static const u16 TALMOR_ENTITYCLASS_PLAYER = 0x8002;

class Talmor_Actor_Camera;
class Talmor_Actor_InputHandler;
class Talmor_Spectator_Camera;
class Talmor_Bullet_Camera;
class Talmor_BulletPathEntry;

// The player's calls into systems that come later (client actors, the bullet camera, the
// input handler). Without links those steps are skipped.
class Talmor_Player_Links
{
public:
    virtual ~Talmor_Player_Links() {}
    virtual bool ActorExists(u32 uActorGuid) = 0;
    virtual bool IsActorDead(u32 uActorGuid) = 0;
    virtual bool IsActorActive(u32 uActorGuid) = 0;
    virtual bool IsBulletCameraRunning() = 0;
    virtual u32 GetBulletCameraGroup() = 0;
    virtual void StopBulletCamera() = 0;
    virtual bool HasSpectatorView() = 0;
    // The camera of the actor, null when it has none.
    virtual Talmor_Actor_Camera* GetActorCamera(u32) { return nullptr; }
    // The live actor's share of the player's control for this frame.
    virtual void UpdatePlayerControl(u32 uActorGuid) = 0;
    // Puts the actor's animation where its physical object stands.
    virtual void PlaceActorAnimation(u32 uActorGuid) = 0;
};

// The alert level of the AI actors aware of the players, for the dynamic music.
class Talmor_Dynamic_Audio
{
public:
    void Update();
    void Reset();
    u32 GetAlertLevel() const { return m_uAlertLevel; }
    // Levels 0 to 3 from the counted alert states (index = state); any other state is refused.
    static u32 LevelFromStates(const u32* puStates, u32 uCount);

private:
    u32 m_uAlertLevel = 0;
    f32 m_fTime = 0.0f;
};

class Talmor_Player : public Kelto_Player
{
public:
    static constexpr u32 NO_ACTOR = 999;

    enum CameraSource
    {
        CAMERA_NONE,
        CAMERA_BULLET,
        CAMERA_SPECTATOR,
        CAMERA_ACTOR,
    };

    struct BulletCameraTuning
    {
        f32 fThresholdMultiplier = 1.0f;
        bool bAdditiveThreshold = false;
        f32 fHoldTime = 15.0f;
        f32 fDecayFactor = 0.5f;
        f32 fDecayPeriod = 3.0f;
        f32 fThresholdFloor = 100.0f;
        f32 fNearFactor = 0.9f;
        f32 fNearDistance = 100.0f;
        f32 fNearRecovery = 4.0f;
        f32 fFarFactor = 0.5f;
        f32 fFarDistance = 500.0f;
        f32 fFarRecovery = 10.0f;
    };

    explicit Talmor_Player(u16 usClassification = TALMOR_ENTITYCLASS_PLAYER);
    ~Talmor_Player() override;

    virtual void Render();
    // The bullet camera's bullet and debug drawing, in the deferred render pass.
    void RenderBulletCamera();
    virtual void SetCamera();
    virtual void Deprecated();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;

    void Reset();
    void SetActorGuid(u32 uGuid);
    u32 GetActorGuid() const { return m_uActorGuid; }
    bool IsActive() const { return m_bActive; }
    bool IsRespawnRequested() const { return m_bRespawnRequested; }
    f32 GetRespawnTimer() const { return m_fRespawnTimer; }
    void SetRespawnTimer(f32 fSeconds) { m_fRespawnTimer = fSeconds; }
    void RequestRespawn() { m_bRespawnRequested = true; }
    bool IsBulletCameraActive() const;
    // The group of the shot the running bullet camera follows.
    u32 GetBulletCameraGroup() const;
    bool IsOwnGuid(u32 uGuid) const;

    void UpdateEarly();
    void SendInput();
    void UpdateControlMaps();
    void SendPlayerConnected(bool bFlag);
    void SendPauseRequest(bool bPaused);

    // Bullet-camera throttle.
    bool CanShowBulletCamera(f32 fDistance, bool bForced) const;
    f32 GetBulletCameraChanceFactor() const;
    void OnBulletCameraShown(f32 fDistance);
    f32 GetBulletCameraThreshold() const { return m_fBulletCamThreshold; }
    f32 GetBulletCameraHoldTimer() const { return m_fBulletCamHoldTimer; }
    f32 GetBulletCameraRecoveryTime() const { return m_fBulletCamRecoveryTime; }
    static BulletCameraTuning& GetBulletCameraTuning();

    // The first source that holds, in the order the camera step asks.
    CameraSource ChooseCameraSource() const;
    s32 GetDynamicAudioLevel() const;

    void SetLinks(Talmor_Player_Links* pxLinks) { m_pxLinks = pxLinks; }
    Talmor_Actor_InputHandler* GetInputHandler() const { return m_pxInputHandler; }
    Talmor_Spectator_Camera* GetSpectatorCamera() const { return m_pxSpectatorCamera; }
    Talmor_Bullet_Camera* GetBulletCamera() const { return m_pxBulletCamera; }
    // A shot's score earns a sequence while the game is not ending.
    bool PassesBulletCamTest(f32 fScore, bool bForced) const;
    // The sequence of a shot of the local player's actor, from where its camera is now.
    void StartBulletCamera(const Talmor_Actor_Camera& rxActorCamera, const Talmor_BulletPathEntry* pxPath, u32 uCount,
                           u32 uShooterGuid, u32 uShotID, u32 uBulletCamBlueprint, f32 fScore, bool bSynchronised);
    // The player's actor died: the spectator camera starts from where the actor's camera is and shows the
    // death, then (stage 0) the killer or (stage 1) the team-mates.
    void StartDeathView(const Talmor_Actor_Camera& rxActorCamera, u32 uAttackerGuid, u32 uStage);
    // The player's actor was teleported by a static message: aiming off, no weapon pending.
    void OnTeleport();
    // Whether the player's actor is dead; false when no client actor has the actor's GUID.
    bool GetActorDead(bool& rbDead) const;

    static void RegisterConsoleItems();
    // The render step that prints the local player's actor position while
    // "Cheat.Player.ShowCoordinates" is on (debug text only).
    static void RenderPlayerCoordinates();
    static bool IsFlyCam();
    // The game's value provider: the player values; false for any other hash or without a
    // local player.
    static bool GetValue(u32 uValueHash, s32& riValue);
    static constexpr u32 VALUE_DYNAMIC_AUDIO_LEVEL = 0x966A02E1;
    static constexpr u32 VALUE_LOCAL_ACTOR_DEAD = 0xF32D60E1;

    // Shot IDs of the ranged weapons' scored shots.
    // The next shot ID of this process: never 0, one higher each call.
    static u32 GetNextShotID();

private:
    void ResetBulletCameraThrottle();
    void UpdateBulletCameraThrottle();
    void SendToServer(u16 usID, const void* pData, u32 uSize, u16 usClassification);

    bool m_bActive;
    u32 m_uActorGuid;
    bool m_bRespawnRequested;
    f32 m_fRespawnTimer;
    Talmor_Dynamic_Audio* m_pxDynamicAudio;
    f32 m_fBulletCamThreshold;
    f32 m_fBulletCamHoldTimer;
    f32 m_fBulletCamChanceFactor;
    f32 m_fBulletCamRecoveryElapsed;
    f32 m_fBulletCamRecoveryTime;
    Talmor_Player_Links* m_pxLinks;
    Talmor_Actor_InputHandler* m_pxInputHandler;
    Talmor_Spectator_Camera* m_pxSpectatorCamera = nullptr;
    Talmor_Bullet_Camera* m_pxBulletCamera = nullptr;
};

#endif
