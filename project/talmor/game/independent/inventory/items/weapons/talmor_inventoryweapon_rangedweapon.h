#ifndef TALMOR_INVENTORYWEAPON_RANGEDWEAPON_H
#define TALMOR_INVENTORYWEAPON_RANGEDWEAPON_H

// Every gun an actor, turret or vehicle carries: magazine, rate of fire,
// spread, pellets, muzzle speed, ammunition type and scoring tunables, read
// from the weapon's blueprint, plus the settings all ranged weapons share,
// read once per game. The same class serves the server and client copies of
// an inventory; a client copy owns the client effects handler.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_weapon.h"

template <class T> class Kelto_Graph;
class Kelto_LOS_Result;
struct Kelto_MaterialResponse;
class Kelto_Matrix_3x3;
class Talmor_AmmoType;
class Talmor_BulletPathEntry;
class Talmor_RangedWeapon_ClientEffectsHandler;
struct Talmor_RangedWeapon_NearMissActor;
struct Talmor_RangedWeapon_VictimView;
class Talmor_RangedWeapon_ShellEjector;
class Kelto_Chunk_Stream;
struct Talmor_ShotScore;
struct Talmor_ShotScore_Hit;
struct Talmor_ShotScore_Outcome;
class Talmor_ShotScore_TextSink;
class Kelto_Message;
class Kelto_RandomGenerator;
class Kelto_DebugLineRender;
class Kelto_PhysicalObject_AttachmentManager;

// The values every ranged weapon shares, read from one blueprint at the first weapon of a game.
struct Talmor_RangedWeapon_SharedSettings
{
    static constexpr u32 NUM_RANGE_THRESHOLDS = 4;
    static constexpr u32 NUM_RANGE_VALUES = 5;
    static constexpr u32 NUM_LOCATION_SCORES = 5;
    static constexpr u32 NUM_PLAYER_FLOATS = 11;

    f32 fCarriedExplosiveScore = 1.0f;
    f32 fMoveScoreScale = 1.0f;
    // The shot-score unit the player's score tracker steps by.
    f32 fGameCoreSetting = 5.0f;
    f32 fLungBonus = 1.5f;
    f32 afRangeThreshold[NUM_RANGE_THRESHOLDS] = {50.0f, 100.0f, 150.0f, 200.0f};
    f32 afRangeValue[NUM_RANGE_VALUES] = {1.0f, 20.0f, 40.0f, 100.0f, 100.0f};
    f32 afLocationScore[NUM_LOCATION_SCORES] = {1.5f, 1.0f, 3.0f, 2.5f, 2.0f};
    f32 fMultiKillStep = 0.5f;
    u32 uStreakCap = 4;
    f32 fStreakStep = 0.5f;
    f32 fRangeDisplayExponent = 1.05f;
    // The player's bullet-camera and score values, in blueprint order.
    f32 afPlayerValues[NUM_PLAYER_FLOATS] = {1.0f, 0.5f, 15.0f, 3.0f, 100.0f, 0.9f, 100.0f, 4.0f, 0.5f, 500.0f, 10.0f};
    bool bPlayerFlag = false;
};

class Talmor_InventoryWeapon_RangedWeapon : public Talmor_InventoryItem_Weapon
{
public:
    static constexpr u32 uWEAPON_BLUEPRINT_TYPE = 0x9372777F;
    static constexpr u32 uSETTINGS_BLUEPRINT_TYPE = 0xC53E9AE1;
    static constexpr u32 uSETTINGS_BLUEPRINT = 0x72ADFECF;
    static constexpr u32 uKEY_ALTERNATIVE_USAGE = 0x1C3963E8;
    // The pellet pattern: first separation, tries, and the shrink step between tries.
    static constexpr f32 fPELLET_FIRST_SEPARATION = 0.5f;
    static constexpr u32 uPELLET_TRIES = 4;
    static constexpr f32 fPELLET_SHRINK_STEP = 0.5f / 4.0f;

    Talmor_InventoryWeapon_RangedWeapon(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    ~Talmor_InventoryWeapon_RangedWeapon() override;

    // Makes a weapon for the group and fills it from its blueprint.
    static Talmor_InventoryWeapon_RangedWeapon* Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    static void RegisterConsoleItems();

    // The shared settings and the effect records, for the game core: cleared when the players of a
    // new game are initialised (so the next weapon reads the settings again), freed at teardown.
    static void ClearEffects();
    static void FreeEffects();
    static const Talmor_RangedWeapon_SharedSettings& GetSharedSettings();
    // A distance as the HUD shows it: raised to the shared settings' range display exponent.
    static f32 ApplyDistanceExponent(f32 fDistance);
    static bool AreSharedSettingsRead();
    // Puts the shared settings back as the program starts them (tests).
    static void ResetSharedSettings();

    // Talmor_Inventory_Item
    bool InitialiseFromBlueprint() override;
    const Kelto_Blueprint* FindBlueprint() const override;
    bool MatchesKey(u32 uKey) const override;
    u32 Unnamed20() const override;
    bool IsEmpty() const override { return m_uRoundsInClip == 0; }
    bool IsFull() const override { return m_uRoundsInClip >= m_uClipSize; }
    u32 GetRoundsInMagazine() const override { return m_uRoundsInClip; }
    bool IsMagazineFull() const override { return m_uRoundsInClip >= GetClipSize(); }
    bool HasAlternativeUsage() const override;
    // The usage's body animation is the client effects' actor animation of the last type played.
    u32 GetUsageAnimationKind() const override;
    // The weapon model's animation, through the client effects.
    u32 GetAnimationFlags() const override;
    u32 GetUsageAnimation(u32 uKind, u32 uAimingState, u32 uMoveState) const override;
    void ReplayUsageAnimation(u32 uKind, f32 fPosition) override;

    // Talmor_InventoryItem_Weapon
    u32 GetAmmoType() const override { return m_uAmmoType; }
    u32 GetSyncAmmo() const override { return m_uRoundsInClip; }
    void SetSyncAmmo(u32 uAmmo) override { m_uRoundsInClip = uAmmo; }
    // The owner's client tells its use's count: on the server's copy a lower count is rounds
    // fired, and a higher one is refused, as rounds come into the magazine only by a reload.
    void SetSyncQuantity(u32 uQuantity) override;
    u32 AddSyncAmmo(u32 uAmmo) override;
    u32 RemoveSyncAmmo(u32 uAmmo) override;
    void OnBeginUsage(u32 uUsageType, u32 uTransition) override;
    void OnUsageStateChange(u32 uFrom, u32 uTo) override;

    // The ranged weapon's own table.
    virtual u32 GetClipSize() const { return m_uClipSize; }
    virtual Talmor_RangedWeapon_ClientEffectsHandler* GetClientEffectsHandler() const { return m_pxClientEffectsHandler; }
    // A new handler for this weapon, carried by the owner's attachment object of the weapon's model.
    virtual void CreateClientEffectsHandler();
    // Client effects of a fire usage: its start, each fire cycle, shots fired, and its state changes.
    virtual void OnBeginFireUsage();
    virtual void UpdateFireEffects(u32 uUsageType);
    virtual void OnShotsFired();
    virtual void OnFireUsageStateChange();
    // Moves rounds from the ammunition store into the magazine (master).
    virtual void Reload();
    // The bullet camera's start phase shows the shot leaving this weapon with its own effect at the muzzle;
    // nothing for 0 or without client effects.
    void PlayStartPhaseEffect(u32 uEffect);

    f32 GetSpread() const { return m_fSpread; }
    u32 GetPelletsPerShot() const { return m_uPelletsPerShot; }
    u32 GetDryFireSound() const { return m_uDryFireSound; }
    u32 GetDryFireSoundLocal() const { return m_uDryFireSoundLocal; }
    u32 GetBurstMin() const { return m_uBurstMin; }
    u32 GetBurstMax() const { return m_uBurstMax; }
    bool IsSingleRoundReload() const { return m_bSingleRoundReload; }
    bool IsAutomatic() const { return (m_uWeaponFlags & 1u) != 0; }
    bool IsAutoReload() const { return (m_uWeaponFlags & 2u) != 0; }
    bool IsSilentForAI() const { return (m_uWeaponFlags & 4u) != 0; }
    // The time the next shot waits after one shot: 1 / rate of fire (infinite without a rate).
    f32 GetTimeBetweenShots() const { return 1.0f / m_fRateOfFire; }
    f32 GetFireTimer() const { return m_fFireTimer; }

    f32 GetSpreadMin() const { return m_fSpreadMin; }
    f32 GetSpreadMax() const { return m_fSpreadMax; }
    f32 GetSpreadBaseValue() const { return m_fSpreadBase; }
    f32 GetSpreadPerShot() const { return m_fSpreadPerShot; }
    f32 GetSpreadGrowRate() const { return m_fSpreadGrowRate; }
    f32 GetSpreadRecoverRate() const { return m_fSpreadRecoverRate; }
    f32 GetSpreadRecoverDelayTime() const { return m_fSpreadRecoverDelayTime; }
    f32 GetStanceSpreadScale(u32 uStance) const;
    f32 GetWalkSpreadScale() const { return m_fWalkSpreadScale; }
    f32 GetRunSpreadScale() const { return m_fRunSpreadScale; }
    f32 GetScopeModeSpreadScale() const { return m_fScopeModeSpreadScale; }
    bool StanceScalesSpreadPerShot() const { return m_bStanceScalesSpreadPerShot; }
    f32 GetRateOfFire() const { return m_fRateOfFire; }
    bool RefiresFromAnimation() const { return m_bRefireFromAnimation; }
    f32 GetAutoReloadRounds() const { return m_fAutoReloadRounds; }
    u32 GetRoundsInClip() const { return m_uRoundsInClip; }
    // Every round this copy fired or was told its owner fired: what the hits claimed of it may
    // come from.
    u32 GetRoundsSpent() const { return m_uRoundsSpent; }
    // Of those, the rounds a shot fired (the copy's own, or its owner's as told): not the ones a
    // hit claim spent (SpendRoundForHit).
    u32 GetRoundsShot() const { return m_uRoundsSpent - m_uRoundsSpentByClaims; }
    // A hit claimed of this copy that no round it heard of backs fires one from the magazine,
    // as the shot must have; false when the magazine is empty.
    bool SpendRoundForHit();
    f32 GetMuzzleSpeed() const { return m_fMuzzleSpeed; }
    f32 GetCriticalRange() const { return m_fCriticalRange; }
    f32 GetScoreMultiplier() const { return m_fScoreMultiplier; }
    u32 GetMuzzleMarkerValue() const { return m_uMuzzleMarker; }
    f32 GetProjectileValue(u32 uIndex) const { return uIndex < 4 ? m_afProjectileValues[uIndex] : 0.0f; }
    u32 GetProjectileHash() const { return m_uProjectileHash; }
    u32 GetWeaponAttachmentHash() const { return m_uAttachmentHash; }
    u32 GetWeaponAttachmentMarker() const { return m_uAttachmentMarker; }
    u32 GetSecondAttachmentHash() const { return m_uSecondAttachmentHash; }
    u32 GetThirdAttachmentHash() const { return m_uThirdAttachmentHash; }
    u32 GetHandlingHash() const { return m_uHandlingHash; }
    f32 GetAccuracyScale() const { return m_fAccuracyScale; }
    f32 GetAccuracyRange() const { return m_fAccuracyRange; }
    const Kelto_Graph<f32>* GetAccuracyCurve() const { return m_pxAccuracyCurve; }
    const Kelto_Graph<f32>* GetScopeCurve() const { return m_pxScopeCurve; }
    f32 GetRecoilKick() const { return m_fRecoilKick; }
    void SetRecoilKick(f32 fKick) { m_fRecoilKick = fKick; }
    f32 GetCriticalRadiusA() const { return m_fCriticalRadiusA; }
    f32 GetCriticalRadiusB() const { return m_fCriticalRadiusB; }
    bool IsManualReloadAllowed() const { return m_bManualReloadAllowed; }
    u32 GetWeaponFlags() const { return m_uWeaponFlags; }
    // The view the weapon asks of its holder's camera, as its blueprint gives it. Each getter is false, and
    // leaves its output, when the blueprint gives no such value: the camera then keeps its own.
    enum CameraFOV : u32
    {
        CAMERA_FOV_SCOPE_ZOOMED,
        CAMERA_FOV_SCOPE_UNZOOMED,
        CAMERA_FOV_AIM,
    };
    // Degrees.
    bool GetCameraFOV(CameraFOV eWhich, f32& rfDegrees) const;
    bool GetCameraStartZoom(f32& rfZoom) const;
    // Stances in the camera's order: crouching, emerging, crouch-moving, standing, prone. An offset is given
    // when any of its three components is; a component it lacks is 0.
    static constexpr u32 NUM_CAMERA_AIM_OFFSETS = 5;
    bool GetCameraAimOffset(u32 uStance, Kelto_Vector_3& rxOffset) const;
    // Where the holder's camera aim last met the world (the local player's weapon only).
    const Kelto_Vector_3& GetAimPoint() const { return m_xAimPoint; }


    // ---- Shot score, score breakdown, update and reload ----
    // The score factors over the shared settings; zone classes are those of the bones a hit record marks.
    static f32 ComputeRangeFactor(f32 fDistance);
    static f32 ComputeLocationFactor(const u32* puZoneClasses, u32 uNumZones);
    static f32 ComputeZoneDamageMultiplier(const u32* puZoneClasses, u32 uNumZones, u32 uDamageType);
    static f32 ComputeMultiKillFactor(u32 uKills);
    static f32 ComputeStreakFactor(u32 uStreak);
    static f32 ComputeDifficultyScoreFactor();
    static f32 ApplyRecentSequenceFactor(f32 fScore);
    // The live record of the last traced bullet and the copy the breakdown shows.
    static const Talmor_ShotScore& GetShotScore();
    static const Talmor_ShotScore& GetDisplayShotScore();
    // Replaces the live record (the bullet camera's figures, tests).
    static void SetShotScore(const Talmor_ShotScore& xScore);
    // Clears the live record as a bullet's trace starts; only a player's shot is scored.
    static void BeginShotScore(u32 uShotID, bool bPlayerControlled);
    // Scores one entity hit of the bullet being traced; gives the victim's score.
    static f32 ScoreShotHit(const Talmor_ShotScore_Hit& xHit);
    // Finishes the score once the bullet is traced: factors, kill message and kill streak.
    void FinishShotScore(const Talmor_ShotScore_Outcome& xOutcome);
    // The HUD's copy request and the per-frame debug report of the copied record.
    static void CopyScoreForDisplay(u32 uStatsValue, u32 uShotID);
    static void RenderScoreBreakdown();
    // Where the report's lines go besides the debug primitive renderer (tests); null for none.
    static void SetScoreBreakdownSink(Talmor_ShotScore_TextSink* pxSink);
    // Talmor_Inventory_Item, for the weapon's life between shots.
    void Setup() override;
    void UpdateClientState() override;
    void SkipClientState() override;
    void OnStateChange(u32 uFrom, u32 uTo) override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager) override;
    void DetachFromOwner(Kelto_PhysicalObject_AttachmentManager* pxManager) override;
    bool MoveAttachment(u32 uMarkerHash) override;
    bool IsAvailable() const override { return true; }
    // The master's reload, then the new counts to the other copies.
    void CompleteReload();
    void PlayScopeGlint();
    // 1 unless a player's own camera shows the weapon's zoom.
    f32 GetNormalisedZoom() const;
    // The twin of this server copy in the owner's client inventory on this machine.
    Talmor_InventoryWeapon_RangedWeapon* GetCorrespondingClientWeapon() const;
    // Whether either ejector has a live piece, and their per-frame update.
    bool AreEjectedPiecesAlive() const;
    void UpdateEjectors();
    // The velocity a dropped magazine leaves with: the hand's movement over the frame, capped, or straight
    // up at the cap when the hand jumped a unit or more (or no time passed).
    static Kelto_Vector_3 ComputeClipVelocity(const Kelto_Vector_3& xMovement, f32 fDeltaTime);
    // The kick a spent case leaves the ejection port with, in the port's frame: within 20 degrees of x, 2 long.
    static Kelto_Vector_3 MakeShellCaseImpulse(Kelto_RandomGenerator& rxRandom);
    bool GetCanFire() const { return m_bCanFire; }
    Talmor_RangedWeapon_ShellEjector* GetShellEjector() const { return m_pxShellEjector; }
    Talmor_RangedWeapon_ShellEjector* GetClipEjector() const { return m_pxClipEjector; }
    u32 GetExtraAttachmentID(u32 uIndex) const { return uIndex < 3 ? m_auExtraAttachmentIDs[uIndex] : 0; }

    // The console variables, as the firing, flight and scoring code reads them.
    static s32 GetShowBulletPath();
    static f32 GetBulletPathLifetime();
    // The lines of the last shot drawn while "Talmor.Weapon.ShowBulletPath" is 1; null before any.
    static const Kelto_DebugLineRender* GetBulletPathDrawing();
    // With the level's effects.
    static void ReleaseBulletPathDrawing();
    static bool IsBulletCamEnabled();
    static f32 GetClickCycleTime();
    static f32 GetShotLOSStep();
    // The longest path any ranged weapon's shot takes: where its explosive hit can be farthest.
    static f32 GetLongestShotPath();
    static bool AreRubberBullets();
    static f32 GetDeflectionUpDamp();
    static f32 GetMinBulletVelocity();
    static bool IsNoSpread();
    static bool IsInstantHit();
    static bool GetShowScoreBreakdowns();
    static bool DoesMultiplayerBulletCamAlwaysSync();
    static f32 GetPlayerShotFromCameraParametric();
    static f32 GetAimBehindThreshold();
    static f32 GetHeadAimCheckRadius();
    static f32 GetMaxClipVelocity();

    // ---- Bullet flight ----
    static constexpr u32 uMAX_PATH_ENTRIES = 20;
    // The longest path a bullet flies: 500 off slot 0, twenty line-of-sight steps on it.
    f32 GetMaxPathLength() const;
    // Moves a bullet one step, bent by wind and gravity when a speed is given (and above 0);
    // answers the distance covered, which a hit shortens.
    f32 StepBullet(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection, f32 fStepLength, f32* pfSpeed,
                   Kelto_LOS_Result* pxResult, bool bTestLineOfSight) const;
    // Moves an AI's aim point so that its bullet, dropping on the way, meets a moving target.
    void CompensateBulletDrop(Kelto_Vector_3& rxAimPoint, const Kelto_Vector_3& xTargetVelocity) const;
    // Where a scoped player's bullet would land, and the rangefinder's next measurement.
    void PredictScopeImpact();
    const Kelto_Vector_3& GetPredictedImpact() const { return m_xPredictedImpact; }
    // Tells an actor the shot passed close to it; false when nothing was sent.
    bool SendNearMissNotice(const Talmor_RangedWeapon_NearMissActor& xActor, const Talmor_BulletPathEntry* axPath,
                            u32 uCount) const;
    // The owner's ammunition record of the weapon's type; null without a store or a blueprint.
    Talmor_AmmoType* GetAmmoRecord() const;
    u32 GetOwnerGuid() const;

    // ---- Firing ----
    void FireShots(u32 uUsageType);
    void FireShots(u32 uUsageType, f32 fFrameTime);
    // The spread's recovery and growth towards the base over one frame of the client state.
    void UpdateSpread(f32 fFrameTime);
    f32 GetStanceSpreadFactor() const;
    f32 GetSpreadBase() const;
    u32 GetMuzzleMarker() const;
    // The damage a shot claims for a kill: a critical zone, a critical sphere or a weak point.
    static constexpr f32 fKILL_DAMAGE = 1023.0f;
    // Whether a hit of this weapon's shot may name that muzzle marker, on any machine that fires
    // it: its own marker, the scope's camera of a local player, or a turret's.
    bool MayNameMuzzleMarker(u32 uMarker) const;
    // Whether a hit of this weapon's shot may name that damage type, on any machine that fires it: its
    // rounds' impact type (0 when it has none), the scoped shot's, or, for a gun of the first slot, a
    // weak point's. The types are the shot's own, whether or not the level's blueprints define them.
    bool MayNameDamageType(u32 uDamageTypeHash) const;
    void ComputeAim(Kelto_Vector_3& rxStart, Kelto_Vector_3& rxDirection, f32& rfDistance, u32& ruTargetGuid) const;
    // The local player's aim through its camera: the start in and out, the orientation towards what the
    // camera's ray meets; the aim distance.
    f32 AimFromCamera(f32 fMaxPath, Kelto_Vector_3& rxStart, Kelto_Matrix_3x3& rxOrientation) const;
    // A sight line from the origin along the forward axis, ignoring the owner; the hit distance.
    f32 CastCameraRay(f32 fMaxPath, const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xForward,
                      Kelto_Vector_3& rxPoint) const;
    // The pellet points of one shot, accepted in order.
    static u32 MakePelletPattern(Kelto_Vector_2* axPoints, u32 uCount);
    // The direction offset by a point of the unit disc at a spread angle.
    static Kelto_Vector_3 ApplySpread(const Kelto_Vector_3& xDirection, const Kelto_Vector_2& xPoint, f32 fSpread);
    void FireBullet(const Kelto_Vector_3& xDirection);
    void LaunchProjectile(const Kelto_Vector_3& xDirection);
    // What the last traced bullet left: its path, for the effects, the score and the tests.
    const Talmor_BulletPathEntry* GetLastPath(u32& ruCount) const;
    bool FiredThisFrame() const { return m_bFiredThisFrame; }
    f32 GetLastBulletSpeed() const { return m_fLastBulletSpeed; }
    // The message-buffer group that holds the last traced bullet's messages.
    u32 GetLastMessageGroup() const { return m_uMessageGroup; }
    // The local player's sequence of a scoring shot of its own actor: the chosen camera, or the one the
    // first killed actor names for the kills made after the choice.
    void StartBulletCameraFor(const Talmor_ShotScore_Outcome& xOutcome, f32 fScore, bool bSynchronised);
    static constexpr u32 uKEY_BULLETCAM_FORCED = 0x73D1506Bu;
    static constexpr u32 uKEY_MULTIKILL_CAMERA_2 = 0x3713292Bu;
    static constexpr u32 uKEY_MULTIKILL_CAMERA_3 = 0x38C801CAu;
    static constexpr u32 uKEY_MULTIKILL_CAMERA_MORE = 0xA8031C76u;
    void SetSpread(f32 fSpread) { m_fSpread = fSpread; }
    void SetFireTimer(f32 fTimer) { m_fFireTimer = fTimer; }
    u32 GetBurstShotsLeft() const { return m_uBurstShotsLeft; }
    void SetBurstShotsLeft(u32 uShots) { m_uBurstShotsLeft = uShots; }

    // ---- Support operations ----
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    void ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const override;
    u32 CollectQuantity(u32 uCount, bool bFillMagazine) override;
    bool CanCollect(bool bCountMagazine) const override;
    Talmor_AmmoType* GetAmmoEntry() const { return GetAmmoRecord(); }
    bool NeedsAutoReload() const;
    bool CanReload() const;
    bool CanFireRound() const { return m_uRoundsInClip != 0; }
    bool IsReloading() const { return IsUsing(false) && GetCurrentUsageType() == 1; }
    // The owner's controls of one frame: 32 reload, 33 fire held, 34 fire pressed.
    struct Controls
    {
        bool bReload = false;
        bool bFireHeld = false;
        bool bFirePressed = false;
        // The handler blocks firing input.
        bool bFiringBlocked = false;
        // The owner plays a move that does not allow its weapon, is in cover, or sprints.
        bool bOwnerBlocked = false;
        bool bInfiniteAmmoCheat = false;
    };
    void HandleControls(const Controls& xControls);
    bool CanContinueFiring() const { return m_bCanFire; }
    bool IsReloadStarted() const { return m_bReloadStarted; }
    u32 GetBurstLength() const { return m_uBurstLength; }
    // Where a bullet starts, with the local player's blend towards the camera axis unless told not to.
    void GetBulletStart(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3* pxOrientation, bool bNoCameraBlend) const;
    // A material's penetration values: entry cost, cost per depth, ricochet cost factor, lower and
    // upper ricochet angles (radians), scatter. Outs that are null or that the material lacks stay.
    static void GetPenetrationParameters(u32 uMaterialHash, f32* pfEntryCost, f32* pfCostPerDepth,
                                         f32* pfRicochetCostFactor, f32* pfLowerAngle, f32* pfUpperAngle,
                                         f32* pfScatter);
    // The same from the blueprint a material response links to; nothing without a link.
    static void GetPenetrationParameters(const Kelto_MaterialResponse* pxResponse, f32* pfEntryCost,
                                         f32* pfCostPerDepth, f32* pfRicochetCostFactor, f32* pfLowerAngle,
                                         f32* pfUpperAngle, f32* pfScatter);
    // The material response of the world surface a line of sight hit; null for an entity hit.
    static const Kelto_MaterialResponse* GetStruckResponse(const Kelto_LOS_Result& rxResult);
    f32 GetAccuracyDistanceFactor(f32 fDistance) const;
    // The AI's accuracy against a target: by its distance from the shooter, and when it hides in cover.
    f32 GetTargetDistanceFactor(u32 uTargetGuid, const Kelto_Vector_3& xShooterPosition) const;
    f32 GetTargetCoverFactor(u32 uTargetGuid) const;
    // A player's reload starts by itself once the magazine runs low; true when it began.
    bool TryAutoReload();
    // The weapon's own sounds through its effects handler: the local pair (13 when set, else 14) and a
    // sound type the client actor asks for.
    void PlayLocalSound(bool bFlag);
    void PlayHandlerSound(u32 uType);
    void SetAmmoType(u32 uAmmoType) { m_uAmmoType = uAmmoType; }
    void SetClipSize(u32 uClipSize) { m_uClipSize = uClipSize; }

private:
    void ReadSharedSettings();
    struct ShotState;
    void HandleHit(ShotState& rxShot);
    void DrawBulletPath(u32 uShooterGuid) const;
    struct HitOutcome;
    // The score, carried explosive, critical zones, weak point and kill of an entity hit; the damage
    // is changed in place.
    HitOutcome JudgeEntityHit(ShotState& rxShot, const Talmor_RangedWeapon_VictimView& xVictim, bool bHitRecord,
                              f32& rfDamage);
    // Makes the victim record of a hit the bullet camera may film, and chooses the camera.
    void ChooseBulletCamCandidate(ShotState& rxShot, const Talmor_RangedWeapon_VictimView& xVictim, bool bHitRecord,
                                  HitOutcome& rxHit);
    // ---- Update and reload ----
    bool IsOwnerPlayerControlledClient() const;
    Kelto_PhysicalObject_AttachmentManager* GetOwnerManager() const;
    void AttachExtra(u32 uIndex, bool bAttach);
    void MoveExtra(u32 uIndex, u32 uMarker);
    void UpdateReload(f32 fDeltaTime);
    void EjectShellCase();
    void OnBeginUsageReload();
    // The three attachments of the weapon model (magazine, second, third); 0: none.
    u32 m_auExtraAttachmentIDs[3] = {0, 0, 0};
    // The time of the last reload message a slave applied.
    f32 m_fLastReloadTime = 0.0f;

    Talmor_RangedWeapon_ClientEffectsHandler* m_pxClientEffectsHandler;
    Talmor_RangedWeapon_ShellEjector* m_pxShellEjector;
    Talmor_RangedWeapon_ShellEjector* m_pxClipEjector;
    bool m_bCanFire;
    u32 m_uBurstShotsLeft;
    u32 m_uBurstLength;
    f32 m_fAimAnimTimer;
    bool m_bFiredThisFrame;
    bool m_bFireAnimStarted;
    bool m_abEffectFlags[2];
    u32 m_uProjectileHash;
    u32 m_uAttachmentHash;
    u32 m_uAttachmentMarker;
    u32 m_uSecondAttachmentHash;
    u32 m_uThirdAttachmentHash;
    u32 m_uSavedAttachmentMarker;
    Kelto_Vector_3 m_xEjectPosition;
    Kelto_Vector_3 m_xWeaponNodePosition;
    u32 m_uHandlingHash;
    f32 m_fSpreadMin;
    f32 m_fSpreadMax;
    f32 m_fSpreadBase;
    f32 m_fSpread;
    f32 m_fSpreadPerShot;
    f32 m_fSpreadGrowRate;
    f32 m_fSpreadRecoverRate;
    f32 m_fSpreadRecoverDelay;
    f32 m_fSpreadRecoverDelayTime;
    f32 m_fProneSpreadScale;
    f32 m_fCrouchSpreadScale;
    f32 m_fStandSpreadScale;
    f32 m_fWalkSpreadScale;
    f32 m_fRunSpreadScale;
    f32 m_fScopeModeSpreadScale;
    bool m_bStanceScalesSpreadPerShot;
    f32 m_fRateOfFire;
    bool m_bRefireFromAnimation;
    f32 m_fAutoReloadRounds;
    u32 m_uRoundsInClip;
    u32 m_uRoundsSpent = 0;
    u32 m_uRoundsSpentByClaims = 0;
    u32 m_uClipSize;
    u32 m_uPelletsPerShot;
    u32 m_uDryFireSound;
    u32 m_uDryFireSoundLocal;
    const Kelto_Graph<f32>* m_pxScopeCurve;
    u32 m_uAmmoType;
    f32 m_fFireTimer;
    f32 m_fMuzzleSpeed;
    f32 m_fCriticalRange;
    f32 m_fScoreMultiplier;
    bool m_bSingleRoundReload;
    u32 m_uBurstMin;
    u32 m_uBurstMax;
    u32 m_uMuzzleMarker;
    f32 m_afProjectileValues[4];
    const Kelto_Graph<f32>* m_pxAccuracyCurve;
    f32 m_fAccuracyRange;
    f32 m_fAccuracyScale;
    f32 m_fRecoilKick;
    f32 m_fCriticalRadiusA;
    f32 m_fCriticalRadiusB;
    u32 m_uWeaponFlags;
    bool m_bReloadStarted;
    bool m_bManualReloadAllowed;
    Kelto_Vector_3 m_xPredictedImpact;
    Kelto_Vector_3 m_xAimPoint;
    Kelto_Vector_3 m_xPreviousAimPoint;
    // The last traced bullet's path.
    Talmor_BulletPathEntry* m_axPath;
    u32 m_uPathCount;
    f32 m_fLastBulletSpeed;
    u32 m_uMessageGroup;
};

#endif
