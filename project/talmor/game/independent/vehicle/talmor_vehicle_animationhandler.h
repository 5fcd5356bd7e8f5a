#ifndef TALMOR_VEHICLE_ANIMATIONHANDLER_H
#define TALMOR_VEHICLE_ANIMATIONHANDLER_H

// The animation handler every client vehicle owns: it makes the vehicle's animation from the
// blueprint's skin, plays the scripted start and stop animations, and is the base of the four
// kinds' handlers, which make the controllers of wheels, tracks, turrets, doors and commander and
// drive them each frame from the replicated state. Also here: the particle effects the kinds keep
// at their markers, switched with the engine. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

class Kelto_Animation;
class Kelto_AnimationController_Animation;
class Kelto_Blueprint;
class Kelto_Message;
class Kelto_PhysicalObject_Skin;
class Talmor_ClientEntity_Vehicle;

// The effects a vehicle makes at its markers: the particle system's unless another is installed;
// with none installed no effect is made and every handle stays 0.
class Talmor_Vehicle_Effects
{
public:
    virtual ~Talmor_Vehicle_Effects() {}
    // The handle of the new effect, 0 when none was made.
    virtual u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                       u32 uFlags, u32 uCreatorGuid) = 0;
    virtual void Move(u32 uHandle, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void Restart(u32 uHandle) = 0;
    // Not immediate: emission stops and live particles play out.
    virtual void Stop(u32 uHandle, bool bImmediate) = 0;
    // Freed once finished; the handle becomes 0.
    virtual void Release(u32& ruHandle) = 0;

    static void Set(Talmor_Vehicle_Effects* pxEffects);
    static Talmor_Vehicle_Effects* Get();
};

// The persistent effects of one vehicle at its markers (engine effects first, then those of the
// wheels or tracks), their engine-start burst and the engine running flag.
class Talmor_Vehicle_EffectSet
{
public:
    static constexpr u32 uMAX_EFFECTS = 6;
    static constexpr u32 uPERSISTENT_FLAGS = 143;
    static constexpr u32 uONE_SHOT_FLAGS = 15;
    static constexpr u32 uNO_CREATOR = 999;
    static constexpr u32 uENGINE_MARKER_0 = 0x408F4D85;
    static constexpr u32 uENGINE_EFFECT_0 = 0xCA63A771;
    static constexpr u32 uENGINE_MARKER_1 = 0xCFBE3EC6;
    static constexpr u32 uENGINE_EFFECT_1 = 0xC5FEF4D0;
    static constexpr u32 uENGINE_START_BURST = 0xE97C8FAF;
    static constexpr u32 uPART_EFFECT = 0xA62FA13F;
    static constexpr u32 uPART_MARKER = 0x0E875596;

    Talmor_Vehicle_EffectSet();
    ~Talmor_Vehicle_EffectSet() { Release(); }
    Talmor_Vehicle_EffectSet(const Talmor_Vehicle_EffectSet&) = delete;
    Talmor_Vehicle_EffectSet& operator=(const Talmor_Vehicle_EffectSet&) = delete;

    // The engine effects: both pairs, or the first only.
    void CreateEngineEffects(Talmor_ClientEntity_Vehicle& rxVehicle, const Kelto_Blueprint& xBlueprint, bool bBoth);
    // The effect of a wheel or track: the blueprint its parameter names gives the template and marker.
    void CreatePartEffect(Talmor_ClientEntity_Vehicle& rxVehicle, const Kelto_Blueprint& xBlueprint, u32 uPartKey);
    // Each frame: the effects follow their markers and the engine state is applied.
    void Update(Talmor_ClientEntity_Vehicle& rxVehicle);
    void Release();

    bool IsEngineRunning() const { return m_bEngineRunning; }
    u32 GetCount() const { return m_uCount; }
    u32 GetMarker(u32 u) const { return u < m_uCount ? m_auMarkers[u] : 0; }
    u32 GetHandle(u32 u) const { return u < m_uCount ? m_auHandles[u] : 0; }

private:
    void Add(Talmor_ClientEntity_Vehicle& rxVehicle, u32 uMarker, u32 uTemplate);
    void FireEngineStartBurst(Talmor_ClientEntity_Vehicle& rxVehicle);

    u32 m_auMarkers[uMAX_EFFECTS];
    u32 m_auHandles[uMAX_EFFECTS];
    u32 m_uCount;
    // The engine markers that are set, for the burst.
    u32 m_auEngineMarkers[2];
    bool m_bEngineRunning;
};

class Talmor_Vehicle_AnimationHandler
{
public:
    static constexpr u32 uSKIN = 0x0035E57D;
    static constexpr u32 uSTART_ANIM = 0x9F80A41D;
    static constexpr u32 uSTOP_ANIM = 0x5E6EA47D;
    static constexpr u32 uBASE_LOOP_ANIM = 0x0352F7E5;
    static constexpr u32 uDRIVING_ANIM = 0x3CF47A0E;
    static constexpr u32 uSCRIPTED_FLAGS = 0x80007;
    static constexpr u32 uLOOPED_FLAGS = 0x90005;
    static constexpr u32 uONE_SHOT_FLAGS = 0x80005;

    explicit Talmor_Vehicle_AnimationHandler(Talmor_ClientEntity_Vehicle* pxVehicle);
    // An animation the skin instance never took is deleted with the handler.
    virtual ~Talmor_Vehicle_AnimationHandler();
    Talmor_Vehicle_AnimationHandler(const Talmor_Vehicle_AnimationHandler&) = delete;
    Talmor_Vehicle_AnimationHandler& operator=(const Talmor_Vehicle_AnimationHandler&) = delete;

    virtual void Initialise();
    // Base: deletes an animation the skin instance never took. The kinds run it last.
    virtual void Shutdown();
    // After the vehicle has made its attachments.
    virtual void SetupAnimations() {}
    virtual void Update();
    // The scripted start and stop animations.
    virtual void HandleMessage(Kelto_Message* pxMessage);
    virtual void ReleaseIKUpdates() {}
    // After the vehicle placed its skin for the frame.
    virtual void OnSkinPlaced() {}
    // The turret controller's current time (the tank's and the armoured car's sounds read it).
    virtual f32 GetTurretValue() { return 0.0f; }

    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }
    Talmor_ClientEntity_Vehicle* GetVehicle() const { return m_pxVehicle; }
    u32 GetGuid() const { return m_uGuid; }
    u32 GetSkinHash() const { return m_uSkinHash; }
    // Whether the vehicle's skin instance took the animation (it owns it then).
    bool IsAnimationHandedOver() const { return m_bHandedOver; }

    // The object a vehicle attachment carries: its skin, and that skin's animation instance.
    Kelto_PhysicalObject_Skin* GetAttachmentSkin(u32 uKey) const;
    Kelto_Animation* GetAttachmentAnimation(u32 uKey) const;
    // A controller of blend weight 1 for the animation (null without animation or hash).
    static Kelto_AnimationController_Animation* AddController(Kelto_Animation* pxAnimation, u32 uAnimHash, u32 uFlags,
                                                              u32 uPriority);
    // A one-shot controller finished and set to the given time.
    static Kelto_AnimationController_Animation* AddHeldController(Kelto_Animation* pxAnimation, u32 uAnimHash,
                                                                  f32 fTime);
    // The driving animation's step: played while the vehicle moves, weighted by speed / divisor.
    static void UpdateDrivingController(Kelto_AnimationController_Animation* pxController, u32 uMovementMode,
                                        f32 fSpeed, f32 fDivisor);

    static Kelto_ReportLimiter& GetSetupReportLimiter();

protected:
    Talmor_ClientEntity_Vehicle* m_pxVehicle;
    Kelto_Animation* m_pxAnimation;
    u32 m_uGuid;
    u32 m_uSkinHash;
    bool m_bHandedOver;
};

#endif
