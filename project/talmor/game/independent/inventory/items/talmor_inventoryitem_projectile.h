#ifndef TALMOR_INVENTORYITEM_PROJECTILE_H
#define TALMOR_INVENTORYITEM_PROJECTILE_H

// Thrown projectiles (grenades and the like). The usage cycle becomes a throw:
// a start animation, a hold (with the aim-arc preview for the local player)
// and the release. The master asks the owner's server actor for a held
// projectile, launches it when the release animation lets go (with the
// release pose corrected for the time between samples), or destroys it on an
// abort; the server copy follows its client copy. The AI asks where a throw
// from the actor's present pose would land.

#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"

class Talmor_GenericProjectileData;

// The traced path of a throw, shown as a particle trail while the player holds the projectile.
class Talmor_ThrowArcPreview
{
public:
    static constexpr u32 uDEFAULT_SAMPLES = 21;
    static constexpr u32 uTRAIL_EFFECT_FLAGS = 0x40F;
    enum FadeMode : u32
    {
        FADE_HIDDEN = 0,
        FADE_IN = 1,
        FADE_STEADY = 2,
        FADE_OUT = 3,
    };

    explicit Talmor_ThrowArcPreview(const Talmor_GenericProjectileData* pxData);
    virtual ~Talmor_ThrowArcPreview();
    Talmor_ThrowArcPreview(const Talmor_ThrowArcPreview&) = delete;
    Talmor_ThrowArcPreview& operator=(const Talmor_ThrowArcPreview&) = delete;

    void SetLaunch(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xVelocity);
    void Update();
    void Rebuild();
    Kelto_Vector_3 GetPositionAtTime(f32 fTime) const;

    void SetFade(u32 uMode, f32 fFade)
    {
        m_uFadeMode = uMode;
        m_fFade = fFade;
    }
    u32 GetFadeMode() const { return m_uFadeMode; }
    f32 GetFade() const { return m_fFade; }
    // The traced path (at most sample count - 3 points) and its resampled form.
    const std::vector<Kelto_Vector_3>& GetPath() const { return m_axPath; }
    f32 GetPathLength() const;
    const Kelto_Vector_3* GetPoints() const { return m_axPoints.empty() ? nullptr : m_axPoints.data(); }
    u32 GetPointCount() const { return m_uPointCount; }
    // Whether the trail is out: a trail template and more than two points.
    bool IsTrailShown() const { return m_bTrailShown; }
    // The particle effect drawing the arc; 0 while none is shown.
    u32 GetTrailEffect() const { return m_uTrailEffect; }

private:
    void StopTrail();

    const Talmor_GenericProjectileData* m_pxData;
    bool m_bTrailShown;
    u32 m_uTrailEffect;
    Kelto_Vector_3 m_xStartPosition;
    Kelto_Matrix_3x3 m_xStartOrientation;
    Kelto_Vector_3 m_xStartVelocity;
    std::vector<Kelto_Vector_3> m_axPath;
    std::vector<Kelto_Vector_3> m_axPoints;
    u32 m_uPointCount;
    u32 m_uSampleCount;
    u32 m_uFadeMode;
    f32 m_fFade;
    f32 m_fFadeTime;
};

class Talmor_InventoryItem_Projectile : public Talmor_Inventory_Item
{
public:
    static constexpr u32 uCREATE_SIZE = 60;
    static constexpr u32 uLAUNCH_SIZE = 56;
    static constexpr u32 uNO_GUID = 999;
    static constexpr u32 uEVENT_CREATE = 0x1000000;
    static constexpr u32 uEVENT_RELEASE = 0x8000000;
    static constexpr u32 uEVENT_WEAPON_OUT = 0x100;
    static constexpr u32 uATTACHMENT_TYPE = 0x843A3731;
    static constexpr f32 fQUICK_THROW_TIME = 0.1f;
    static constexpr f32 fTIME_OUT = 5.0f;

    static Talmor_Inventory_Item* Create(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    // The throwing item of the holder's inventory that makes a held projectile of that blueprint,
    // when its server copy holds a unit (or its owner has infinite ammunition); null otherwise, and
    // the refusal is reported (rate-limited).
    static Talmor_InventoryItem_Projectile* FindMakingItem(Talmor_Inventory_System* pxHolder, u32 uBlueprint,
                                                           u32 uSenderGuid);
    // How many creations of a held projectile were refused (no item, no unit, a full hand).
    static u32 GetRefusedCreations();
    static void ReportRefusedCreation(u32 uBlueprint, u32 uSenderGuid, const char* szWhy);
    // p0 + v t + (0, g, 0) t^2 / 2.
    static Kelto_Vector_3 GetPositionAtTime(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xVelocity, f32 fTime,
                                            f32 fGravity);
    // The velocity of a throw along the direction: pitch offset and limits of the data, its speed.
    static Kelto_Vector_3 ComputeThrowVelocity(const Kelto_Vector_3& xDirection, const Talmor_GenericProjectileData* pxData);

    Talmor_InventoryItem_Projectile(Talmor_Inventory_Group* pxGroup, u32 uItemHash);
    ~Talmor_InventoryItem_Projectile() override;

    bool RequestEndUsage(bool bInstant, u32 uTransition) override;
    bool CanUse() const override;
    bool IsConsumable() const override { return true; }
    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool CanBeginIdling(bool bInstant, u32 uTransition) override;
    bool MatchesKey(u32 uKey) const override { return uKey == GetAttachmentHash(); }
    u32 Unnamed20() const override { return GetBlueprint(); }
    u32 GetHandlingMode() const override;
    bool AllowsTurnWhileUsing() const override { return GetCurrentState() == END_USING; }
    bool CanCancel() const override { return true; }
    void OnStateChange(u32 uFrom, u32 uTo) override;
    void UpdateClientState() override;
    void UpdateServerState() override;
    bool AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager) override;
    // A server copy never gains units from its master's word: a throw only spends them.
    void SetSyncQuantity(u32 uQuantity) override;

    virtual void PlayProjectileAnim(u32 uState);
    virtual bool IsProjectileAnimPlaying() const;
    virtual u32 GetProjectileAnimEvents() const;

    void CreateProjectile();
    void ThrowProjectile();
    void CancelProjectile();
    u32 ChooseCoverThrowAnim() const;
    // Where a throw from the actor's present pose would first hit; false (and the zero vector)
    // when it cannot tell or nothing is hit within 3 s.
    bool PredictImpactPoint(Kelto_Vector_3& rxPoint) const;
    u32 GetReleaseMarker() const;
    Talmor_Inventory_Item* GetCorrespondingClientItem() const;
    // The projectile entity made for this throw registers itself here.
    void SetProjectileGuid(u32 uGuid) { m_uProjectileGuid = uGuid; }

    u32 GetProjectileGuid() const { return m_uProjectileGuid; }
    f32 GetFuseTime() const { return m_fFuseTime; }
    bool IsProjectileCreated() const { return m_bCreated; }
    bool IsProjectileThrown() const { return m_bThrown; }
    bool IsWeaponStowed() const { return m_bWeaponStowed; }
    bool IsDropped() const { return m_bDropped; }
    bool IsQuickThrow() const { return m_bQuickThrow; }
    u32 GetThrowAnimation() const { return m_uThrowAnim; }
    const Talmor_ThrowArcPreview* GetArcPreview() const { return m_pxArcPreview; }
    const Talmor_GenericProjectileData* GetProjectileData() const;

private:
    u32 GetOwner() const;
    bool HasActor() const;
    bool IsLocalPlayerInMovementState() const;
    void DeleteArcPreview();
    void UpdateArcPreview();
    // The release marker's pose now: false (and the actor's own) when the marker is not found.
    bool GetReleasePose(Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) const;
    void SampleReleaseMarker();
    void CorrectReleasePose(Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation, const Kelto_Vector_3& xVelocity) const;

    u32 m_uThrowAnim;
    u32 m_uSecondaryAnim;
    u32 m_uProjectileGuid;
    f32 m_fFuseTime;
    bool m_bCreated;
    bool m_bThrown;
    bool m_bWeaponStowed;
    Talmor_ThrowArcPreview* m_pxArcPreview;
    bool m_bDropped;
    bool m_bQuickThrow;
    mutable u32 m_uReleaseMarker;
    Kelto_Vector_3 m_axMarkerPositions[2];
    Kelto_Quat m_axMarkerOrientations[2];
    f32 m_afSampleTimes[2];
};

#endif
