#ifndef TALMOR_RANGEDWEAPON_CLIENTEFFECTSHANDLER_H
#define TALMOR_RANGEDWEAPON_CLIENTEFFECTSHANDLER_H

// The presentation side of one ranged weapon on a client copy of an inventory:
// per weapon event (types 0 to 18) the actor's weapon animation, the weapon
// model's animation and the event's sound; the muzzle flash, the scope glint,
// camera shakes, ejected shell casings and bullet trails. Its configuration is
// an effect set shared by every weapon of one blueprint.
//
// Particles, sounds and shakes belong to systems that reach the handler
// through narrow services; where none is installed that effect is skipped and
// only the handler's own bookkeeping runs. Main thread only.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_PhysicalObject_AnimationAttachment;
class Talmor_InventoryWeapon_RangedWeapon;
class Talmor_BulletPathEntry;
class Kelto_Animation;

// What one weapon blueprint gives its handlers: sounds, weapon model animations, markers and
// templates by event type. Made on first use, kept in a table of 32 bins by blueprint.
class Talmor_RangedWeapon_EffectSet
{
public:
    static constexpr u32 NUM_TYPES = 19;
    static constexpr u32 NUM_BINS = 32;
    static constexpr u32 uDEFAULT_MUZZLE_MARKER = 0x0001A7D2;

    // The set of a weapon blueprint, made on first use; null without the blueprint.
    static Talmor_RangedWeapon_EffectSet* Get(u32 uBlueprintHash);
    // Deletes every set and empties the table.
    static void DeleteAll();
    static u32 GetNumSets();

    u32 m_uBlueprintHash = 0;
    u32 m_uNearMissEntry = 0;
    u32 m_auSounds[NUM_TYPES] = {};
    u32 m_auLocalSounds[NUM_TYPES] = {};
    u32 m_uMuzzleMarker = uDEFAULT_MUZZLE_MARKER;
    u32 m_uMuzzleFlashTemplate = 0;
    u32 m_uGlintMarker = 0;
    u32 m_uGlintTemplate = 0;
    u32 m_auWeaponAnimations[NUM_TYPES] = {};
    u32 m_uShake = 0;
    u32 m_uSecondShake = 0;
};

// The particle effects bullet trails use. Installed by the special-effects system.
class Talmor_RangedWeapon_TrailEffects
{
public:
    virtual ~Talmor_RangedWeapon_TrailEffects() {}
    // An effect at a point along a direction whose trail follows the spline; 0 when none was made.
    virtual u32 CreateWithDirection(u32 uTemplate, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                    u32 uFlags, u32 uCreatorGuid, const Kelto_Spline& xSpline) = 0;
    virtual bool IsValid(u32 uEffect) = 0;
    virtual void Release(u32 uEffect) = 0;
};

// The program's 100 bullet-trail slots.
class Talmor_RangedWeapon_TrailPool
{
public:
    static constexpr u32 NUM_SLOTS = 100;
    static constexpr u32 uTRAIL_FLAGS = 15;
    static constexpr u32 uTRAIL_CREATOR_GUID = 999;

    // Null puts the particle system's trails back in place.
    static void SetEffects(Talmor_RangedWeapon_TrailEffects* pxEffects);
    // Makes the slots (emptying any that exist); Destroy frees them.
    static void Create();
    static void Destroy();
    static bool Exists();
    // The first uFirst points in one trail, the rest in a second trail of the second template (the first when 0).
    static void CreateTrail(const Kelto_Vector_3& xDirection, const Kelto_Vector_3* pxPoints, u32 uTotal, u32 uFirst,
                            u32 uTemplate, u32 uSecondTemplate);
    static void Update();
    // The positions of a shot's path entries into the points; answers the index of the first
    // ricochet entry, or the count when the bullet never ricocheted.
    static u32 CopyPathPoints(const Talmor_BulletPathEntry* axPath, u32 uCount, Kelto_Vector_3* axPoints);
    // The slot's effect (0 free) and age, for the tests and the debug views.
    static u32 GetSlotEffect(u32 uSlot);
    static f32 GetSlotAge(u32 uSlot);
    static const Kelto_Spline* GetSlotSpline(u32 uSlot);
};

// What the shell casings ask of the local player's camera, of physics and of audio.
class Talmor_RangedWeapon_ShellServices
{
public:
    virtual ~Talmor_RangedWeapon_ShellServices() {}
    // The local player's actor camera and its field of view in radians; false without one.
    virtual bool GetLocalPlayerCamera(Kelto_Vector_3& rxPosition, f32& rfFieldOfView) = 0;
    virtual bool GetOwnerPosition(u32 uOwnerGuid, Kelto_Vector_3& rxPosition) = 0;
    // The box of the shell skin; false without the skin.
    virtual bool GetSkinBox(u32 uSkin, Kelto_Vector_3& rxMin, Kelto_Vector_3& rxMax) = 0;
    // A dynamic body of that box (kind 2, polygon flags 0x204 ignored); 0 when none was made.
    virtual u32 CreateBody(const Kelto_Vector_3& xMin, const Kelto_Vector_3& xMax, bool bSecondProxy) = 0;
    virtual void DestroyBody(u32 uBody) = 0;
    // Places the body and resets its motion.
    virtual void PlaceBody(u32 uBody, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void ApplyImpulse(u32 uBody, const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xAt) = 0;
    virtual void GetBodyTransform(u32 uBody, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) = 0;
    virtual bool IsTouching(u32 uBody) = 0;
    virtual f32 GetSpeedSquared(u32 uBody) = 0;
    virtual void PlaySound(u32 uSound, const Kelto_Vector_3& xPosition, f32 fVolume) = 0;
    // A marker's world transform on the owner's body, or on its weapon model; false when it has none.
    virtual bool GetMarkerTransform(u32 uOwnerGuid, u32 uMarkerHash, bool bOnWeaponModel, Kelto_Vector_3& rxPosition,
                                    Kelto_Matrix_3x3& rxOrientation);
};

class Talmor_RangedWeapon_ShellEjector
{
public:
    static constexpr u32 uMAX_BOUNCE_SOUNDS = 3;
    static constexpr f32 fLIFETIME = 10.0f;
    // 30 units at the default field of view of 46.7 degrees.
    static constexpr f32 fMAX_VIEW_DISTANCE = 30.0f * 46.7f * 3.14159265358979f / 180.0f;

    static void SetServices(Talmor_RangedWeapon_ShellServices* pxServices);
    static Talmor_RangedWeapon_ShellServices* GetServices();

    Talmor_RangedWeapon_ShellEjector(u32 uOwnerGuid, u32 uSkin, u32 uCount, u32 uBounceSound, bool bSecondProxy);
    virtual ~Talmor_RangedWeapon_ShellEjector();
    Talmor_RangedWeapon_ShellEjector(const Talmor_RangedWeapon_ShellEjector&) = delete;
    Talmor_RangedWeapon_ShellEjector& operator=(const Talmor_RangedWeapon_ShellEjector&) = delete;

    // False when no shell was ejected (no camera, too far, no body).
    bool Eject(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xImpulse);
    void Update();
    bool IsAnyAlive() const { return m_bAnyAlive; }
    u32 GetNextShell() const { return m_uNextShell; }
    u32 GetCount() const { return static_cast<u32>(m_axShells.size()); }
    f32 GetShellLifetime(u32 uShell) const { return uShell < m_axShells.size() ? m_axShells[uShell].fLifetime : 0.0f; }
    u32 GetShellBounceSounds(u32 uShell) const { return uShell < m_axShells.size() ? m_axShells[uShell].uBounceSounds : 0; }
    u32 GetShellBody(u32 uShell) const { return uShell < m_axShells.size() ? m_axShells[uShell].uBody : 0; }
    f32 GetVerticalLift() const { return m_fVerticalLift; }

private:
    struct Shell
    {
        u32 uBody = 0;
        f32 fLifetime = 0.0f;
        u32 uBounceSounds = 0;
        // The casing's model, when its skin is loaded.
        std::shared_ptr<class Kelto_Animation> pxModel;
    };
    u32 m_uOwnerGuid;
    u32 m_uSkin;
    std::vector<Shell> m_axShells;
    u32 m_uNextShell;
    u32 m_uBounceSound;
    bool m_bSecondProxy;
    bool m_bAnyAlive;
    f32 m_fVerticalLift;
};

class Talmor_RangedWeapon_ClientEffectsHandler
{
public:
    static constexpr u32 NUM_TYPES = Talmor_RangedWeapon_EffectSet::NUM_TYPES;
    static constexpr u32 uNO_TYPE = 19;
    static constexpr f32 fGLINT_MAX_BRIGHTNESS = 0.83f;
    static constexpr f32 fGLINT_AGE_SPAN = 0.17f;

    Talmor_RangedWeapon_ClientEffectsHandler(Talmor_InventoryWeapon_RangedWeapon* pxWeapon, u32 uBlueprintHash,
                                             Kelto_PhysicalObject_AnimationAttachment* pxWeaponObject);
    virtual ~Talmor_RangedWeapon_ClientEffectsHandler();
    Talmor_RangedWeapon_ClientEffectsHandler(const Talmor_RangedWeapon_ClientEffectsHandler&) = delete;
    Talmor_RangedWeapon_ClientEffectsHandler& operator=(const Talmor_RangedWeapon_ClientEffectsHandler&) = delete;

    static void RegisterConsoleItems();
    // The scope glint's brightness at an angle (radians) off the glinting weapon's aim; false beyond
    // the outer cone.
    static bool ComputeGlintBrightness(f32 fAngle, f32& rfBrightness);
    // The first value at weight 0 or less, the second at 1 or more.
    static f32 Lerp(f32 fFrom, f32 fTo, f32 fWeight);
    static f32 GetOuterConeRadius();

    void PlayEffect(u32 uType);
    void StopEffects(bool bInstant);
    bool IsEffectPlaying(u32 uType) const;
    // The sound event a type plays for this weapon's user; 0 when none.
    u32 GetSoundForType(u32 uType) const;
    void PlaySound(u32 uType, f32 fVolume);
    void StopSound(s32 iType);
    bool IsSoundPlaying(s32 iType) const;
    void UpdateSoundPosition(u32 uType);
    void PlayActorAnimation(u32 uType, f32 fStart);
    // The actor animation a type would play now, for the owner's present situation; 0 when none.
    u32 GetActorAnimationForType(u32 uType) const;
    void StopActorAnimation(bool bInstant);
    bool IsActorAnimationPlaying(s32 iType) const;
    u32 GetActorAnimationEvents() const;
    // The weapon model animation entry a type uses; 0 when none.
    u32 GetWeaponAnimationForType(u32 uType) const;
    void PlayWeaponAnimation(u32 uType);
    void StopWeaponAnimation(bool bInstant);
    void ClearWeaponAnimations();
    bool IsWeaponAnimationPlaying(s32 iType) const;
    u32 GetWeaponAnimationFlags() const;
    f32 GetWeaponAnimationLength(u32 uType) const;
    bool GetMuzzleTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const;
    // The transform of a marker on the weapon model; false without a model.
    bool GetWeaponMarkerTransform(u32 uMarker, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const;
    void CreateMuzzleFlash(u32 uTemplate);
    void CreateWeaponEffect(u32 uTemplate, u32 uMarker, f32 fStartAge, f32 fEndAge);
    void CreateScopeGlint();
    // The angle between the owner's aim and the way to the local player's actor; false without both.
    bool GetScopeGlintAngle(f32& rfAngle) const;
    void StartShake(u32 uTargetGuid);
    void StopShake();
    void RequestActorViewState(f32 fValue);
    void Reset();

    // The ammunition's overrides of this weapon's set: its first entry and its muzzle flash; 0 keeps the set's.
    void SetNearMissEntryOverride(u32 uEntry) { m_uNearMissEntryOverride = uEntry; }
    void SetMuzzleFlashOverride(u32 uTemplate) { m_uMuzzleFlashOverride = uTemplate; }
    u32 GetNearMissEntry() const;
    u32 GetMuzzleFlashTemplate() const;

    const Talmor_RangedWeapon_EffectSet* GetEffectSet() const { return m_pxEffectSet; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    u32 GetActorAnimationHash() const { return m_uActorAnimationHash; }
    u32 GetWeaponAnimationHash() const { return m_uWeaponAnimationHash; }
    u32 GetLastActorAnimationType() const { return m_uLastActorAnimationType; }
    u32 GetActorAnimationID() const { return m_uActorAnimationID; }
    u32 GetActorAdditiveAnimationID() const { return m_uActorAdditiveAnimationID; }
    u32 GetWeaponAnimationID() const { return m_uWeaponAnimationID; }

    // Blend times and the one-shot flag of an actor animation type.
    struct ActorAnimationParams
    {
        u32 uKey = 0;
        f32 fBlendIn = 0.2f;
        f32 fBlendOut = 0.2f;
        bool bOneShot = false;
    };

private:
    // The type's actor animation for the user's present situation with its blend values and the
    // key it was found under (and its additive animation when asked); 0 when none.
    u32 ResolveActorAnimation(u32 uType, ActorAnimationParams& rxParams, u32& ruKey, u32* puAdditive) const;
    // The actor that uses the weapon (the owner, or the occupier of the owning turret) is the
    // local player's.
    bool IsUserLocalPlayer() const;
    // The weapon model's own animation; null without a model.
    Kelto_Animation* GetWeaponModelAnimation() const;
    bool IsOwnerLocalPlayer() const;
    u32 GetAnimationUserGuid() const;

    Talmor_RangedWeapon_EffectSet* m_pxEffectSet;
    u32 m_uOwnerGuid;
    Talmor_InventoryWeapon_RangedWeapon* m_pxWeapon;
    Kelto_PhysicalObject_AnimationAttachment* m_pxWeaponObject;
    s32 m_aiSoundHandles[NUM_TYPES];
    u32 m_uActorAnimationID;
    u32 m_uActorAdditiveAnimationID;
    u32 m_uWeaponAnimationID;
    u32 m_uActorAnimationHash;
    u32 m_uWeaponAnimationHash;
    s32 m_iShakeHandle;
    u32 m_uLastActorAnimationType;
    u32 m_uNearMissEntryOverride;
    u32 m_uMuzzleFlashOverride;
};

#endif
