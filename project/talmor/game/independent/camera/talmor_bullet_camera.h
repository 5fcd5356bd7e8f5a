#ifndef TALMOR_BULLET_CAMERA_H
#define TALMOR_BULLET_CAMERA_H

// The slow-motion camera that follows a scoring shot from the shooter to its victims: a sequence
// of up to three phases (start, travel, hit) chosen from data by the shot's score, played on real
// time while the game runs at the phase's time scale. A co-op shooter's machine can send the
// sequence to its partner, who replays it with the same phases.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"

class Kelto_OBB;

class Kelto_Blueprint;
class Kelto_Message;
class Kelto_Spline;
class Talmor_BulletCam_Phase;

// What the bullet camera asks of the game beyond its own state; tests give their own.
class Talmor_Bullet_Camera_Services
{
public:
    virtual ~Talmor_Bullet_Camera_Services() = default;
    // The frame time before the game's time scale.
    virtual f32 GetRealFrameTime() = 0;
    virtual f32 GetGameTimeScale() = 0;
    // The local player's bullet-camera skip control.
    virtual f32 GetSkipControl() = 0;
    virtual bool IsMultiplayer() = 0;
    virtual bool IsServer() = 0;
    // The firer's actor exists; its player's GUID in ruPlayerGuid.
    virtual bool FindFirer(u32 uFirerGuid, u32& ruPlayerGuid) = 0;
    // The message buffer's messages of the shot.
    virtual void ReleaseShotUpTo(u32 uShotID, u32 uNode) = 0;
    virtual void ReleaseShot(u32 uShotID) = 0;
    virtual void HoldShotUnshared(u32 uShotID) = 0;
    // A finished sequence on the server: its end time is now for the local player's server actor, and
    // for the co-op partner's too when the partner saw it.
    virtual void MarkSequenceEnd(bool bPartnerToo) = 0;
    // The HUD goes while a sequence runs (false) and comes back on its first page after (true).
    virtual void SetHUDShown(bool bShown) = 0;
    // Guaranteed.
    virtual void Send(u16 usID, u32 uTo, u32 uFrom, const void* pData, u32 uSize) = 0;
    // Sound events at full volume and pitch, owned by no entity; a handle, -1 when nothing plays.
    virtual s32 PlaySound(u32 uEvent, const Kelto_Vector_3* pxPosition) = 0;
    virtual bool IsSoundPlaying(s32 iHandle) = 0;
    // With the event's own fade-out; the handle becomes -1.
    virtual void StopSound(s32& riHandle) = 0;
    // Moves a playing sound to the position.
    virtual void MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition) = 0;
    // The audio mixer's presets, with the default fade.
    virtual void QueueMixerPreset(u32 uPreset) = 0;
    virtual void UnqueueMixerPreset(u32 uPreset) = 0;
};

class Talmor_Bullet_Camera : public Talmor_Actor_Camera
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x4B4DE38Du;
    static constexpr u32 uMAX_PHASES = 8;
    static constexpr u32 uMAX_PATH_NODES = Talmor_BulletCamRecord::uMAX_PATH_NODES;
    static constexpr u32 uMAX_CANDIDATES = 30;
    static constexpr u32 uNONE = 999;
    // The numbered lists: sequences of a bullet-cam blueprint, and the three phase lists of a sequence.
    static constexpr u32 uSEQUENCE_LIST = 0xBD9E808Du;
    static constexpr u32 uSTART_PHASE_LIST = 0x4E7D0D51u;
    static constexpr u32 uTRAVEL_PHASE_LIST = 0xC0696454u;
    static constexpr u32 uHIT_PHASE_LIST = 0x0030DEFBu;
    static constexpr u32 uPARAM_MULTIPLAYER_OVERRIDE = 0x17144888u;
    static constexpr u32 uPARAM_NEEDS_DAMAGED_BODY_PARTS = 0x92BD37C1u;
    static constexpr u32 uPARAM_ALLOWED_WITHOUT_DAMAGED_BODY_PARTS = 0xCA8F4683u;
    static constexpr u32 uPARAM_FIRER_WEAPON_EFFECT = 0x4800EFDFu;
    static constexpr u32 uPARAM_COUNTDOWN_SOUND = 0x335D906Cu;
    static constexpr u32 uPARAM_COUNTDOWN_TIME = 0x54792F53u;
    static constexpr u32 uPARAM_INCLUDES_HIT = 0x8AEA992Fu;
    static constexpr u32 uMAX_VICTIM_EFFECTS = 8;
    static constexpr u32 uMAX_DAMAGED_BODY_PARTS = 10;
    // Along the bullet's line through the victim at most this many are chosen.
    static constexpr u32 uMAX_DAMAGED_BODY_PARTS_ALONG_PATH = 3;
    static constexpr u32 uNO_BODY_PART = 255;
    // The bullet model's marker the trail and the impact effect follow, and the flag it is drawn with.
    static constexpr u32 uBULLET_MARKER = 0xBA632778u;
    static constexpr u32 uBULLET_RENDER_FLAGS = 0x10000000u;
    static constexpr u32 uDAMAGED_BODY_PART_TYPE = 0xF6388455u;
    static constexpr u32 uDAMAGED_BODY_PART_ROOT = 0x0585A9F5u;
    static constexpr u32 uMIXER_PRESET = 0x1E6CC312u;
    static constexpr u32 uDAMAGED_BODY_PART_INPUT = 0x766B9619u;
    static constexpr u32 uPARAM_HIT_SOUND = 0x4347BF02u;
    static constexpr u32 uPARAM_HIT_SOUND_LOOPS = 0x528DD77Au;
    static constexpr u32 uPARAM_XRAY_HIT_SOUND = 0x25457849u;
    static constexpr u32 uPARAM_EXIT_SOUND = 0x43447267u;
    static constexpr u32 uPARAM_DAMAGED_BODY_PART_SOUND = 0xA76DD6B0u;
    static constexpr u32 uPARAM_ENTRY_EFFECT_CONTAINER = 0xF0BDD07Du;
    static constexpr u32 uPARAM_EXIT_EFFECT_CONTAINER = 0x70DC7299u;

    // A wound or blood effect along the victim's entry and exit.
    struct VictimEffect
    {
        Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
        Kelto_Vector_3 xNormal{0.0f, 0.0f, 0.0f};
        // A body part 0..77 (uNO_BODY_PART for none), or a wound's material link.
        u32 uPart = uNO_BODY_PART;
        // -1: attached to the body part; else handed to the collision effect.
        s32 iValue = -1;
        bool bExit = false;
    };

    explicit Talmor_Bullet_Camera(u32 uOwnerGuid);
    ~Talmor_Bullet_Camera() override;
    Talmor_Bullet_Camera(const Talmor_Bullet_Camera&) = delete;
    Talmor_Bullet_Camera& operator=(const Talmor_Bullet_Camera&) = delete;

    void Update() override;
    // The bullet camera gives no near-clip distance of its own.
    bool GetNearClipDistance(f32&) override { return false; }

    bool IsActive() const { return m_uCurrentPhase < m_uNumPhases; }
    void SetOwner(u32 uGuid);
    void CopyFromActorCamera(const Talmor_Actor_Camera& rxActorCamera);
    // A sequence for the shot; nothing runs when the shot or the data give none.
    void Start(const Talmor_BulletPathNode* pxNodes, u32 uCount, u32 uFirerGuid, u32 uShotID,
               const Kelto_Blueprint* pxBulletCam, f32 fScore, bool bSynchronise,
               const Talmor_BulletCamRecord::Record* pxReplay);
    // The partner's shared sequence: replayed unless the record is refused or names no sequence.
    void StartFromMessage(const Talmor_Actor_Camera& rxActorCamera, const Kelto_Message& rxMessage);
    void Stop(bool bFinished);

    // For the phases.
    bool NextPathSegment();
    // The bullet reached its segment's end: the next segment starts and the current phase hears of the hit, or
    // after the last one the bullet model goes. False when no segment was left.
    bool ReachSegmentEnd();
    void SetVictimFromCursor();
    // The bullet reaches the entity hit of node uNode: its held messages go out and the camera shakes.
    void TriggerVictimHit(u32 uNode);
    // The bullet leaves the entity of node uNode (an entity hit or exit).
    void TriggerVictimExit(u32 uNode);
    // The exit of the entity of node uNode (an entity hit or exit): the first later exit of the same
    // entity from a hit; false without one.
    bool FindVictimExit(u32 uNode, Kelto_Vector_3& rxPosition) const;
    void ActivateVictimAnimation(u32 uNode);
    // The reactions of the node's entity to the bullet; the current victim's first effect.
    void ApplyVictimHit(u32 uNode);

    // The victim and its effects (999: none).
    void SetVictim(u32 uGuid);
    // The untriggered effects up to the index.
    void TriggerVictimEffects(u32 uUpToIndex);
    const VictimEffect& GetVictimEffect(u32 uIndex) const;
    u32 GetNumVictimEffects() const { return m_uNumCurrentVictimEffects; }
    u32 GetNextVictimEffect() const { return m_uNextVictimEffect; }

    // The body parts of the primary victim shown damaged; the override bullet-cam blueprint the
    // first names, or null. A replay takes the record's parts.
    const Kelto_Blueprint* ChooseDamagedBodyParts(const Talmor_BulletCamRecord::Record* pxReplay);
    void FindDamagedBodyPartsAlongPath(const Kelto_Vector_3& xEntry, const Kelto_Vector_3& xDirection);
    // The part's box at the entity's bone; false without the bone.
    static bool GetDamagedBodyPartBox(Kelto_OBB& rxBox, const Kelto_Blueprint& rxPart, u32 uGuid);
    void AddDamagedBodyPart(u32 uHash, const Kelto_Vector_3& xPosition);
    void TriggerDamagedBodyPart(u32 uIndex);
    const Kelto_Vector_3& GetDamagedBodyPartPosition(u32 uIndex) const;
    const Kelto_Vector_3& GetDamagedBodyPartDirection(u32 uIndex) const;
    u32 GetDamagedBodyPart(u32 uIndex) const { return uIndex < m_uNumDamagedBodyParts ? m_auDamagedBodyParts[uIndex] : 0; }
    u32 GetDamagedBodyPartAttachment(u32 uIndex) const
    {
        return uIndex < m_uNumDamagedBodyParts ? m_auDamagedBodyPartAttachments[uIndex] : 0;
    }
    u32 GetNumDamagedBodyParts() const { return m_uNumDamagedBodyParts; }
    void ClearDamagedBodyParts() { m_uNumDamagedBodyParts = 0; }
    bool IsExclusiveBodyPart() const { return m_bExclusiveBodyPart; }
    bool UsesSecondaryXRay() const { return m_bSecondaryXRay; }
    bool AreBodyPartsChosenLocally() const { return m_bBodyPartsChosenLocally; }
    // The first damaged body part's direction, else the away direction.
    const Kelto_Vector_3& GetFocusDirection() const;

    // The internals skin and X-ray look of the entity; a previous one is removed first.
    void ApplyInternalsSkin(u32 uGuid);
    void RemoveInternalsSkin();
    u32 GetSkinnedGuid() const { return m_uSkinnedGuid; }

    void InitialiseSounds();
    void ShutdownSounds();
    void PlayAmbientLoopSound(u32 uEvent);
    // The phase blueprint's hit sound at the bullet, kept while it loops.
    void PlayHitSound();
    // The sound the phase blueprint names by the parameter, at the bullet.
    void PlayPhaseSound(u32 uParameter);
    void StopLoopSounds();
    bool IsHitSoundPlaying() const;

    // Once: the impact skin, the trail's last particles and the impact attachment.
    void PlayImpactEffects();
    bool AreImpactEffectsDone() const { return m_bImpactEffectsDone; }
    void RenderBullet();
    void RenderDebug();
    // The planes a phase's particle filter tests against: through the point and through the camera.
    void SetProjectionPlanes(const Kelto_Vector_3& xPoint);
    bool IsEffectInProjection(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xBoxMin,
                              const Kelto_Vector_3& xBoxMax) const;
    // The travel loop at the bullet, unless one is already running.
    void PlayTravelLoopSound(u32 uEvent);
    // Once, unpositioned: a chasing camera meeting geometry.
    void PlayCollisionSound(u32 uEvent);
    // The bullet is drawn from Start until the last segment's end; without a model the phases look at the hit.
    bool HasBulletModel() const { return m_uBulletModel != 0; }
    bool HasBulletTrail() const { return m_uBulletTrail != 0; }
    const Talmor_BulletPathNode* GetPathNodes() const { return m_axPaths; }
    u32 GetNumPathNodes() const { return m_uNumPathNodes; }
    u32 GetPathCursor() const { return m_uPathCursor; }
    u32 GetLastPassedNode() const { return m_uLastPassedNode; }
    const Kelto_Spline* GetPathSpline() const { return m_pxPathSpline; }
    f32 GetPathLength() const { return m_fPathLength; }
    const Kelto_Vector_3& GetSegmentStart() const { return m_xSegmentStart; }
    const Kelto_Vector_3& GetSegmentEnd() const { return m_xSegmentEnd; }
    const Kelto_Vector_3& GetSegmentDirection() const { return m_xSegmentDirection; }
    const Kelto_Vector_3& GetBulletPosition() const { return m_xBulletPosition; }
    const Kelto_Matrix_3x3& GetBulletOrientation() const { return m_xBulletOrientation; }
    const Kelto_Vector_3& GetAwayDirection() const { return m_xAwayDirection; }
    bool IsMirrored() const { return m_bMirrored; }
    bool IsImpactReached() const { return m_bImpactReached; }
    f32 GetBulletSpin() const { return m_fBulletSpin; }

    u32 GetFirerGuid() const { return m_uFirerGuid; }
    u32 GetShotID() const { return m_uShotID; }
    bool IsSynchronised() const { return m_bSynchronised; }
    u32 GetVictimGuid() const { return m_uVictimGuid; }
    u32 GetNumPhases() const { return m_uNumPhases; }
    u32 GetCurrentPhase() const { return m_uCurrentPhase; }
    Talmor_BulletCam_Phase* GetPhase(u32 uIndex) const { return uIndex < m_uNumPhases ? m_apxPhases[uIndex] : nullptr; }
    u32 GetSequenceBlueprint() const { return m_uSequenceBlueprint; }
    // The sequence's and phases' list positions as chosen (0: nothing of that kind).
    u32 GetSequenceID() const { return m_auIDs[0]; }
    u32 GetPhaseID(u32 uKind) const { return m_auIDs[1 + uKind]; }
    bool WasStartPhaseDropped() const { return m_bStartPhaseDropped; }
    f32 GetScore() const { return m_fScore; }
    // The current phase's time left and the durations of the later ones; 0 with none current.
    f32 GetRemainingTime() const;
    bool IsFirerWithWeaponEffect(u32 uGuid) const { return uGuid == m_uFirerGuid && m_uFirerWeaponEffect != 0; }

    // The factor the game core slows the game by, 1 while no sequence runs.
    static f32 GetTimeScale();
    static void RegisterConsoleItems();
    static void SetServices(Talmor_Bullet_Camera_Services* pxServices);
    // The installed services, else the game's.
    static Talmor_Bullet_Camera_Services& GetServices();

private:
    void SetPathNodes(const Talmor_BulletPathNode* pxNodes, u32 uCount);
    bool ChoosePhases(const Kelto_Blueprint& rxBulletCam, u32 uNumSequences,
                      const Talmor_BulletCamRecord::Record* pxReplay);
    void ReleasePhases();
    void MirrorSide(const Kelto_Vector_3& q);
    void AdvancePhase(f32 fDt);
    // The travel loop follows the bullet; the countdown sound starts as the time left (fBefore at the frame's
    // start) passes its time.
    void UpdateSounds(f32 fBefore);
    void SendSequence(const Talmor_BulletCamRecord::Record* pxReplay);
    // Places the victim on the other machines where this one holds it, in the firer's name.
    void SendTeleport(u32 uVictimGuid, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void MirrorDamagedBodyParts(const Kelto_Matrix_3x3& Q);
    // The model of the bullet skin, and with it the trail, started at the muzzle pointing back along q.
    void CreateBulletModel(const Kelto_Vector_3& q);
    // The model goes; the trail stops emitting and its particles play out.
    void ReleaseBulletModel();
    void ApplyBodyPartBlueprint(u32 uIndex, const Kelto_Blueprint& rxPart, u32 uGuid);
    // The hit phase blueprint, else the travel phase's; null with neither.
    const Kelto_Blueprint* GetEffectsPhaseBlueprint() const;
    // Per frame: attachments whose parent animation went are deleted.
    void UpdateDamagedBodyPartAttachments();
    // The exit node for node uNode (itself for an exit), or the node count for none.
    u32 FindExitNode(u32 uNode) const;

    u32 m_uFirerGuid = uNONE;
    u32 m_uSequenceBlueprint = 0;
    u32 m_uStartPhaseBlueprint = 0;
    u32 m_uTravelPhaseBlueprint = 0;
    u32 m_uHitPhaseBlueprint = 0;
    Kelto_Vector_3 m_xSegmentStart{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xSegmentEnd{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xSegmentDirection{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xBulletPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xBulletOrientation;
    Kelto_Vector_3 m_xAwayDirection{0.0f, 0.0f, 0.0f};
    bool m_bMirrored = false;
    f32 m_fPathLength = 0.0f;
    f32 m_fBulletSpin = 0.0f;
    f32 m_fImpactSpin = 0.0f;
    Talmor_BulletCam_Phase* m_apxPhases[uMAX_PHASES] = {};
    u32 m_uNumPhases = 0;
    u32 m_uCurrentPhase = 0;
    u32 m_uFullScreenEffect = 0;
    f32 m_fFullScreenEffectWeight = 0.0f;
    f32 m_fFullScreenEffectBlendOut = 0.0f;
    f32 m_fFullScreenEffectBlendIn = 0.0f;
    u32 m_uBulletSkin = 0;
    u32 m_uBulletImpactSkin = 0;
    u32 m_uTrailEffect = 0;
    u32 m_uImpactAttachment = 0;
    u32 m_uBulletModel = 0;
    u32 m_uBulletTrail = 0;
    u32 m_uFirerWeaponEffect = 0;
    Talmor_BulletPathNode m_axPaths[uMAX_PATH_NODES];
    u32 m_uNumPathNodes = 0;
    u32 m_uPathCursor = 0;
    u32 m_uShotID = 0;
    u32 m_uLastPassedNode = 0;
    bool m_bImpactReached = false;
    bool m_bImpactEffectsDone = false;
    Kelto_Spline* m_pxPathSpline = nullptr;
    f32 m_fCountdownSoundTime = 0.0f;
    u32 m_uCountdownSound = 0;
    u32 m_uNumDamagedBodyParts = 0;
    u32 m_uVictimGuid = uNONE;
    bool m_bSynchronised = false;
    // What was chosen, for the partner's replay: the sequence, start, travel and hit IDs.
    u32 m_auIDs[4] = {};
    bool m_bStartPhaseDropped = false;
    f32 m_fScore = 0.0f;
    bool m_bLocalStart = false;
    s32 m_iTravelLoopSound = -1;
    s32 m_iAmbientLoopSound = -1;
    s32 m_iHitSound = -1;
    s32 m_iCountdownLoopSound = -1;
    bool m_bPresetQueued = false;
    u32 m_auDamagedBodyParts[uMAX_DAMAGED_BODY_PARTS] = {};
    Kelto_Vector_3 m_axDamagedBodyPartPositions[uMAX_DAMAGED_BODY_PARTS];
    Kelto_Vector_3 m_axDamagedBodyPartDirections[uMAX_DAMAGED_BODY_PARTS];
    u32 m_auDamagedBodyPartAttachments[uMAX_DAMAGED_BODY_PARTS] = {};
    bool m_bExclusiveBodyPart = false;
    bool m_bSecondaryXRay = false;
    bool m_bBodyPartsChosenLocally = false;
    u32 m_uSkinnedGuid = uNONE;
    // Whether the internals skin went into the skinned entity's temporary slot, so the slot is ours to clear.
    bool m_bInternalsSkinInSlot = false;
    VictimEffect m_axVictimEffects[uMAX_VICTIM_EFFECTS];
    u32 m_uWoundEntryEffect = 0;
    u32 m_uWoundExitEffect = 0;
    u32 m_uNumCurrentVictimEffects = 0;
    u32 m_uNextVictimEffect = 0;
    Kelto_Vector_3 m_xProjectionNormal{0.0f, 0.0f, 1.0f};
    Kelto_Vector_3 m_xProjectionTarget{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xProjectionCamera{0.0f, 0.0f, 0.0f};
};

#endif
