#ifndef TALMOR_BEHAVIOUR_BTA_FIREWEAPON_H
#define TALMOR_BEHAVIOUR_BTA_FIREWEAPON_H

// The soldier's fire action: bursts at a target with pauses drawn from the brain's burst
// tuning, no burst while a friendly soldier stands in the line of fire (and a burst cut short
// when one steps into it), and a reload child when the magazine runs dry. It does not turn
// the soldier; it only keeps the actor aiming while it runs.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_Inventory_Item;
class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_FireWeapon : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uTYPE = 1002;
    static constexpr u32 uRELOAD_TYPE = 1003;
    static constexpr u32 uCHUNK_VERSION = 2;
    static constexpr u32 uMUZZLE_MARKER = 0x1A7D2;
    static constexpr u32 uPRE_FIRE_DELAY_KEY = 0x1C4938AB;
    static constexpr f32 fFIRST_BURST_DELAY = 1.0f;
    static constexpr f32 fRIFLE_RELOAD_PAUSE = 2.0f;
    static constexpr f32 fUNKNOWN_TARGET_DISTANCE = 50.0f;
    enum UpdateState : u32
    {
        UPDATE_STATE_UNSET = 0,
        UPDATE_STATE_IDLE = 1,
        UPDATE_STATE_RELOADING = 2,
        UPDATE_STATE_FIREING = 3,
    };

    explicit Talmor_Behaviour_BTA_FireWeapon(Vesk_Project_Brain* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool CanBeInterrupted() override;
    bool GetDebugText(Kelto_String& rsText) override;

    // Whether a soldier whose aim point is there blocks a shot from the muzzle: in front of the
    // muzzle, no farther than the target nor the test range, inside both half-angle sines.
    static bool BlocksLineOfFire(const Kelto_Vector_3& xMuzzle, const Kelto_Matrix_3x3& xMuzzleOrientation,
                                 const Kelto_Vector_3& xAimPoint, f32 fTargetDistance, f32 fRange,
                                 f32 fHorizontalSine, f32 fVerticalSine);
    bool IsFriendlyInLineOfFire();

    u32 GetTargetGUID() const { return m_uTargetGuid; }
    u32 GetUpdateState() const { return m_uUpdateState; }
    bool IsFiring() const { return m_bFiring; }
    bool IsFinishInsteadOfReloading() const { return m_bFinishInsteadOfReloading; }
    f32 GetNextShotDelay() const { return m_fNextShotDelay; }
    f32 GetPreFireDelay() const { return m_fPreFireDelay; }
    static const char* GetStateName(u32 uState);

private:
    // The muzzle marker of the owner in world space.
    bool FindMuzzle(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    void SetUpdateState(u32 uState);
    bool NeedsReload(const Talmor_Inventory_Item* pxWeapon) const;
    bool MayFire(const Talmor_Inventory_Item* pxWeapon);
    bool IsTargetDeadAndFinishing() const;
    bool FinishesWhenTargetDead() const;
    void UpdateReloading(const Talmor_Inventory_Item* pxWeapon);
    void UpdateFiring(Talmor_Inventory_Item* pxWeapon, f32 fSeconds);
    void BeginBurst(Talmor_Inventory_Item* pxWeapon);
    f32 DrawNextShotDelay(const Talmor_Inventory_Item* pxWeapon) const;

    u32 m_uTargetGuid;
    bool m_bFiring;
    bool m_bFinishInsteadOfReloading;
    f32 m_fPreFireDelay;
    bool m_bPreFireDelayStarted;
    bool m_bFriendlyStopSent;
    bool m_bWasAimingAtStart;
    u32 m_uUpdateState;
    f32 m_fNextShotDelay;
};

#endif
