#ifndef TALMOR_WHEELEDVEHICLE_ANIMATIONHANDLER_H
#define TALMOR_WHEELEDVEHICLE_ANIMATIONHANDLER_H

// What the armoured car's, the passenger car's and the truck's handlers share: four wheels that
// roll with the replicated speed, steering toward the replicated angle, one ground-following
// update per wheel bone, the base loop and driving animations, the engine and wheel effects, and
// the destroyed look of a vehicle made destroyed. Main thread only.

#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"

class Talmor_Vehicle_IKUpdate;

class Talmor_WheeledVehicle_AnimationHandler : public Talmor_Vehicle_AnimationHandler
{
public:
    static constexpr u32 uNUM_WHEELS = 4;
    static constexpr u32 uWHEEL_ROLL_ANIM = 0xA4F2DDBD;
    static constexpr u32 uSTEERING_ANIM = 0xB32BEC69;
    static constexpr u32 uIK_UP_TRAVEL = 0xCB41430E;
    static constexpr u32 uIK_DOWN_TRAVEL = 0x64B00875;
    static constexpr u32 uIK_OFFSET = 0xF62FDEA3;
    static constexpr u32 uDESTROYED_SKIN = 0x8C46C716;
    static constexpr u32 uDESTROYED_EFFECT = 0xE1E66129;
    static constexpr u32 uDESTROYED_EFFECT_MARKER = 0x8555E89F;
    static constexpr u32 uREVERSE_FLAG = 0x20000;
    static constexpr f32 fSTANDING_SPEED = 0.001f;
    static constexpr f32 fRECENTRE_STEP = 0.025f;
    static constexpr f32 fREFERENCE_SPEED = 3.5f;
    static const u32 s_auWheelKeys[uNUM_WHEELS];
    static const u32 s_auWheelBoneKeys[uNUM_WHEELS];

    explicit Talmor_WheeledVehicle_AnimationHandler(Talmor_ClientEntity_Vehicle* pxVehicle);
    ~Talmor_WheeledVehicle_AnimationHandler() override;

    // The base part, then the destroyed look of a vehicle that is already destroyed.
    void Initialise() override;
    void Shutdown() override;
    void SetupAnimations() override;
    void Update() override;
    void ReleaseIKUpdates() override;

    void UpdateWheelMoveAnims();
    void UpdateWheelTurnAnims();

    Kelto_AnimationController_Animation* GetWheelController(u32 u) const
    {
        return u < uNUM_WHEELS ? m_apxWheelControllers[u] : nullptr;
    }
    Kelto_AnimationController_Animation* GetSteeringController() const { return m_pxSteeringController; }
    Kelto_AnimationController_Animation* GetBaseLoopController() const { return m_pxBaseLoopController; }
    Kelto_AnimationController_Animation* GetDrivingController() const { return m_pxDrivingController; }
    Talmor_Vehicle_IKUpdate* GetIKUpdate(u32 u) const { return u < uNUM_WHEELS ? m_apxIKUpdates[u] : nullptr; }
    f32 GetWheelRollBaseDuration() const { return m_fWheelRollBaseDuration; }
    f32 GetWheelRollReferenceSpeed() const { return m_fWheelRollReferenceSpeed; }
    bool IsDestroyedLookApplied() const { return m_bDestroyed; }
    const Talmor_Vehicle_EffectSet& GetEffects() const { return m_xEffects; }

protected:
    // The kind's name in its reports, its driving divisor and what sets it apart.
    virtual const char* GetKindName() const = 0;
    virtual f32 GetDrivingDivisor() const { return 10.0f; }
    virtual bool HasBothEngineEffects() const { return true; }
    // The armoured car's roll stays as it was once the vehicle is flagged destroyed.
    virtual bool FreezesWheelsWhenDestroyed() const { return false; }
    // The armoured car makes its engine effects after its wheels, the others before.
    virtual bool MakesEffectsFirst() const { return true; }
    // The armoured car's turret and weapons: made after the driving animation, updated after the steering.
    virtual void SetupTurret(const Kelto_Blueprint&) {}
    virtual void UpdateTurret() {}
    virtual void ForgetTurret() {}

    void ApplyDestroyedLook();
    void ForgetControllers();
    void DeleteIKUpdates();
    void CreateEffects(const Kelto_Blueprint& xBlueprint);

    Kelto_AnimationController_Animation* m_pxBaseLoopController;
    Kelto_AnimationController_Animation* m_apxWheelControllers[uNUM_WHEELS];
    Kelto_AnimationController_Animation* m_pxSteeringController;
    Talmor_Vehicle_IKUpdate* m_apxIKUpdates[uNUM_WHEELS];
    Kelto_AnimationController_Animation* m_pxDrivingController;
    f32 m_fWheelRollBaseDuration;
    f32 m_fWheelRollReferenceSpeed;
    Talmor_Vehicle_EffectSet m_xEffects;
    bool m_bDestroyed;
    Kelto_ReportLimiter m_xWheelReports;
    Kelto_ReportLimiter m_xSteeringReports;
};

#endif
