#ifndef TALMOR_BEHAVIOUR_BTA_VEHICLEWEAPONS_H
#define TALMOR_BEHAVIOUR_BTA_VEHICLEWEAPONS_H

// The vehicle gunners: the armoured car's and the tank's turret and the tank's machine gun.
// Each frame they take the gun and turret-base markers of the vehicle's skin, pick a point to
// aim at (a shoot-at node level logic gave the brain, else a target the vehicle's knowledge
// holds), tell the vehicle how far and to which side its turret must turn and where its gun
// points, and ask the vehicle's weapon items for shots once the gun is aligned. The turrets
// also fire on command from level logic and fire the vehicle's target-acquired event once per
// target. They never finish by themselves.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_Brain_Vehicle;
class Talmor_Knowledge_System_Vehicle;
class Talmor_ServerEntity_Vehicle;
class Vesk_Knowledge;

// The geometry, gun items and timing every vehicle gunner shares.
class Talmor_Behaviour_BTA_VehicleGunBase : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr f32 fYAW_TOLERANCE = 0.002f;
    static constexpr f32 fGUN_TOLERANCE = 0.02f;
    static constexpr f32 fVEHICLE_TARGET_LIFT = 1.5f;
    static constexpr u32 uTURRET_BASE_MARKER = 0x11147152;
    static constexpr u32 uUSAGE_FIRE = 3;
    enum Gun : u32
    {
        GUN_MAIN = 0,
        GUN_MACHINE = 1,
    };

    Talmor_Behaviour_BTA_VehicleGunBase(u32 uType, Talmor_Brain_Vehicle* pxBrain, u32 uGunMarker, u32 uBaseMarker);

    void Update(f32) override {}

    const Kelto_Vector_3& GetGunPosition() const { return m_xGunPosition; }
    const Kelto_Vector_3& GetGunForward() const { return m_xGunForward; }
    const Kelto_Vector_3& GetBasePosition() const { return m_xBasePosition; }
    const Kelto_Vector_3& GetBaseForward() const { return m_xBaseForward; }
    const Kelto_Vector_3& GetTarget() const { return m_xTarget; }
    f32 GetBurstDelay() const { return m_fBurstDelay; }
    bool IsNewBurstDelayNeeded() const { return m_bNewBurstDelayNeeded; }

    // The unit direction of v in the horizontal plane (zero for a vertical v).
    static Kelto_Vector_3 Horizontal(const Kelto_Vector_3& v);
    static bool Within(const Kelto_Vector_3& a, const Kelto_Vector_3& b, f32 fTolerance);

protected:
    // The brain's owner vehicle, refetched; then the gun and base markers (a missing marker keeps
    // the previous values). False without a vehicle.
    bool UpdateGeometry();
    Talmor_Brain_Vehicle* GetVehicleBrain() const;
    Talmor_Knowledge_System_Vehicle* GetVehicleKnowledge() const;
    // The turret's shoot-at node when it names an existing node that redirects nowhere.
    bool FindUsableShootAtNode(u32 uGuid, Kelto_Vector_3& rxPosition) const;
    // The gun points at the target, or at the aim point of the Current secondary target's actor.
    bool IsGunAligned() const;
    // The machine gun: a burst when ready and the drawn delay has run out.
    void FireMachineGunWithDelay();

    // What the vehicle's weapon items answer; tests double them.
    virtual bool IsGunReady(u32 eGun);
    virtual void FireGun(u32 eGun);
    virtual f32 DrawBurstDelay(f32 fMin, f32 fMax);
    virtual f32 GetFrameTime();
    virtual void FireVehicleEvent(u16 usEventID);

    Talmor_ServerEntity_Vehicle* m_pxVehicle;
    u32 m_uGunMarker;
    u32 m_uBaseMarker;
    Kelto_Vector_3 m_xGunPosition;
    Kelto_Vector_3 m_xGunForward;
    Kelto_Vector_3 m_xGunUp;
    Kelto_Vector_3 m_xGunSide;
    Kelto_Vector_3 m_xBasePosition;
    Kelto_Vector_3 m_xBaseForward;
    Kelto_Vector_3 m_xBaseSide;
    Kelto_Vector_3 m_xTarget;
    bool m_bNewBurstDelayNeeded;
    f32 m_fBurstDelay;
};

// The car's and the tank's turret: one design, differing in the vehicle's setters and the guns fired.
class Talmor_Behaviour_BTA_VehicleTurret : public Talmor_Behaviour_BTA_VehicleGunBase
{
public:
    static constexpr u32 uCHUNK_VERSION = 3;
    static constexpr u32 uGUN_MARKER = 0xACC75FA6;
    static constexpr u16 usTARGET_ACQUIRED_EVENT = 10001;

    Talmor_Behaviour_BTA_VehicleTurret(u32 uType, Talmor_Brain_Vehicle* pxBrain, const char* szClass, const char* szDebug);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    bool IsFireOnCommandOnly() const { return m_bFireOnCommandOnly; }
    bool IsAiming() const { return m_bAiming; }
    bool IsTargetEventSent() const { return m_bTargetEventSent; }
    f32 GetTurnAmount() const { return m_fTurnAmount; }
    bool ChooseTarget();
    void Turn();
    void Idle();
    bool IsYawAligned() const;
    virtual void Fire() = 0;

protected:
    // The vehicle's turret values. The turn amount and its side are the turret animation's time
    // and direction that the vehicle's state records carry to every machine's animation handler.
    virtual void SetAimVector(const Kelto_Vector_3& xAim) = 0;
    virtual void SetGunDirection(const Kelto_Vector_3& xDirection) = 0;
    virtual void SetTurn(f32 fAmount, bool bSide) = 0;

    const char* m_szClass;
    const char* m_szDebug;
    f32 m_fTurnAmount;
    bool m_bFireOnCommandOnly;
    bool m_bAiming;
    bool m_bTargetEventSent;
};

class Talmor_Behaviour_BTA_CarTurret : public Talmor_Behaviour_BTA_VehicleTurret
{
public:
    static constexpr u32 uTYPE = 1033;
    explicit Talmor_Behaviour_BTA_CarTurret(Talmor_Brain_Vehicle* pxBrain);
    // The main gun and the machine gun.
    void Fire() override;

protected:
    void SetAimVector(const Kelto_Vector_3& xAim) override;
    void SetGunDirection(const Kelto_Vector_3& xDirection) override;
    void SetTurn(f32 fAmount, bool bSide) override;
};

class Talmor_Behaviour_BTA_TankTurret : public Talmor_Behaviour_BTA_VehicleTurret
{
public:
    static constexpr u32 uTYPE = 1022;
    explicit Talmor_Behaviour_BTA_TankTurret(Talmor_Brain_Vehicle* pxBrain);
    // The main gun only.
    void Fire() override;

protected:
    void SetAimVector(const Kelto_Vector_3& xAim) override;
    void SetGunDirection(const Kelto_Vector_3& xDirection) override;
    void SetTurn(f32 fAmount, bool bSide) override;
};

class Talmor_Behaviour_BTA_TankMachineGun : public Talmor_Behaviour_BTA_VehicleGunBase
{
public:
    static constexpr u32 uTYPE = 1024;
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 uGUN_MARKER = 0x3AF3ADEB;
    static constexpr u32 uBASE_MARKER = 0x2BFA215D;

    explicit Talmor_Behaviour_BTA_TankMachineGun(Talmor_Brain_Vehicle* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    bool ChooseTarget();

private:
    void SetAimVector(const Kelto_Vector_3& xAim);
};

#endif
