#ifndef TALMOR_CLIENTENTITY_PROJECTILE_H
#define TALMOR_CLIENTENTITY_PROJECTILE_H

// The client mirror of a projectile on every machine that runs client
// entities, the dedicated server included: it follows the replicated body,
// the hand that holds it and the throw, and keeps its looks (skin, rest
// animation, attached object and trail) and its looping sound at the projectile.
// The sound plays through the sound event system on every machine, the
// dedicated server too: with nothing to hear it there, it still tells the AI
// (a grenade's sound is how soldiers notice it landing near).

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

class Talmor_GenericProjectileData;

// Gives a new particle effect its scale: the projectiles' trails and the traps' explosions.
class Talmor_ProjectileEffectScaler : public Kelto_PFX_EffectInitialiser
{
public:
    explicit Talmor_ProjectileEffectScaler(f32 fScale) : m_fScale(fScale) {}
    void Apply(Kelto_PFX_Effect* pxEffect) override
    {
        if (pxEffect)
            pxEffect->SetDragScale(m_fScale);
    }

private:
    f32 m_fScale;
};

// What the client projectile shows through the animation and effects systems: by default the
// particle system's trails; the model is only drawn, and this server draws nothing, so it makes
// no animation and a trail stays free-standing at the projectile. A test may put its own in
// place. Handle 0 is none.
class Talmor_ClientProjectile_Presentation
{
public:
    virtual ~Talmor_ClientProjectile_Presentation() {}
    // The skin's animation instance with the rest animation playing (0: none); false when the rest
    // animation could not be added.
    virtual u32 CreateAnimation(u32 uSkin, u32 uRestAnimation, bool& rbRestAdded) = 0;
    virtual void DestroyAnimation(u32 uAnimation) = 0;
    virtual bool HasMarker(u32 uAnimation, u32 uMarker) = 0;
    // An attachment holding the object at the marker; 0 when none was made.
    virtual u32 AttachObject(u32 uAnimation, u32 uObject, u32 uMarker) = 0;
    virtual void DestroyAttachment(u32 uAttachment) = 0;
    virtual void ResetAnimationOffset(u32 uAnimation) = 0;
    // A trail effect scaled by fScale, made by uCreatorGuid.
    virtual u32 CreateEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                             u32 uFlags, u32 uCreatorGuid, f32 fScale) = 0;
    virtual void MoveEffect(u32 uHandle, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void StopEmitting(u32 uHandle) = 0;
    // An attachment holding the effect at the marker; 0 when it could not be attached.
    virtual u32 AttachEffect(u32 uAnimation, u32 uHandle, u32 uMarker) = 0;
};

class Talmor_ClientEntity_Projectile : public Talmor_ClientEntity_PhysicalObject
{
public:
    Talmor_ClientEntity_Projectile(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_Projectile() override;

    static Kelto_HashedList<Talmor_ClientEntity_Projectile>& GetBaseList();

    bool HandleMessage(Kelto_Message* pxMessage) override;

    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    u32 GetParentMarkerHash() const { return m_uParentMarkerHash; }
    bool IsLaunched() const { return m_bLaunched; }

protected:
    // The record's own fields and the physical object's part; false for a short payload.
    bool ApplyUpdate(const Talmor_GenericProjectileClientUpdate& xRecord, f32 fTime);
    bool HandleLink(Kelto_Message* pxMessage);

    u32 m_uOwnerGuid;
    u32 m_uParentMarkerHash;
    bool m_bLaunched;
};

class Talmor_ClientProjectile_GenericProjectile : public Talmor_ClientEntity_Projectile
{
public:
    static constexpr u32 uTRAIL_EFFECT_FLAGS = 143;
    static constexpr f32 fLAUNCH_TIME_BACKDATE = 0.1f;

    Talmor_ClientProjectile_GenericProjectile(u16 usClassification, const Talmor_GenericProjectileClientUpdate& xRecord,
                                              bool bMostDerived);
    ~Talmor_ClientProjectile_GenericProjectile() override;

    // The client create function of class 0x800B: the projectile's first client update.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientProjectile_GenericProjectile* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientProjectile_GenericProjectile>& GetList();
    // Null puts the particle system's trails back in place.
    static void SetPresentation(Talmor_ClientProjectile_Presentation* pxPresentation);
    static Talmor_ClientProjectile_Presentation* GetPresentation();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool LinkToParent(u32 uParentGuid, u32 uMarkerHash, f32 fTime, bool bWithPhysics) override;
    virtual void UpdateLoopSound();

    const Talmor_GenericProjectileData* GetProjectileData() const { return m_pxProjectileData; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }
    f32 GetScale() const { return m_fScale; }
    u32 GetTrailEffect() const { return m_uTrailEffect; }
    bool IsTrailOnMarker() const { return m_bTrailOnMarker; }
    // The looping sound's handle; KELTO_INVALID_HANDLE while none plays.
    s32 GetLoopSound() const { return m_iLoopSound; }

private:
    u32 m_uAnimation;
    const Talmor_GenericProjectileData* m_pxProjectileData;
    u32 m_uTrailEffect;
    bool m_bTrailOnMarker;
    f32 m_fScale;
    s32 m_iLoopSound;
    u32 m_uAttachedObject;
    u32 m_uTrailAttachment;
    u32 m_uTargetGuid;
};

#endif
