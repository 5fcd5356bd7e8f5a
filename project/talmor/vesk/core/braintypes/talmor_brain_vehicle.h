#ifndef TALMOR_BRAIN_VEHICLE_H
#define TALMOR_BRAIN_VEHICLE_H

// The brain of every AI-driven vehicle. Over the framework brain it builds the game's
// vehicle behaviours (the tank's or the wheeled vehicles' movement, the turrets and the
// vehicle movement action), keeps the start node its movement begins from and two
// shoot-at targets that level logic sets by message, and refreshes its knowledge and
// obstacles on their schedules. It has no blackboard, variables or squad.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/talmor_obstacleset.h"
#include "project/vesk/core/vesk_brain.h"

class Talmor_Knowledge_System_Vehicle;
class Talmor_ServerEntity_Vehicle;

class Talmor_Brain_Vehicle : public Vesk_Brain
{
public:
    static constexpr u32 uSAVE_VERSION = 3;
    static constexpr f32 fKNOWLEDGE_PERIOD = 0.5f;
    static constexpr f32 fOBSTACLE_PERIOD = 1.0f;
    static constexpr u32 uBP_BURST_MIN_PAUSE = 0x34FDAA02;
    static constexpr u32 uBP_BURST_MAX_PAUSE = 0x9EDC4630;
    // The marker data of TALMOR_MSGID_SHOOTATTARGET: the target, then the primary flag.
    static constexpr u32 uSHOOT_AT_TARGET_SIZE = 5;

    explicit Talmor_Brain_Vehicle(Vesk_BrainOwner* pxOwner);
    ~Talmor_Brain_Vehicle() override;

    void Initialise() override;
    void Shutdown() override;
    void ApplyBlueprintStage2(Kelto_Blueprint* pxBlueprint) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    void RegisterUpdateCallback() override;
    void UnregisterUpdateCallback() override;
    u32 GetBehaviourSize(u32 uType) override;
    Kelto_String& GetBehaviourName(Kelto_String& rsName, u32 uType) override;
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override;

    virtual bool UpdatePositionOnPath(f32) { return false; }
    // The vehicle knowledge system; tests double it.
    virtual Vesk_Project_BrainKnowledge* CreateKnowledgeSystem();
    void UpdateKnowledge(f32 fSeconds);
    void RefreshObstacles(f32 fSeconds);

    const Talmor_Navigation::WaypointTestParams& GetPathFindSettings() const { return m_xPathFind; }
    // The server vehicle the owner names; reported and null when there is none.
    Talmor_ServerEntity_Vehicle* GetOwnerVehicle() const;
    // 999 for a shoot-at marker that aims at the players while they are invisible.
    u32 GetPrimaryShootAtTarget() const { return Visible(m_uPrimaryShootAtTarget); }
    u32 GetSecondaryShootAtTarget() const { return Visible(m_uSecondaryShootAtTarget); }
    // The turret takes the primary shoot-at target, the machine gun the secondary one.
    u32 GetTurretShootAtGUID() const { return GetPrimaryShootAtTarget(); }
    u32 GetMachineGunShootAtGUID() const { return GetSecondaryShootAtTarget(); }
    u32 GetStartNodeGUID() const { return m_uStartNodeGuid; }
    void SetStartNodeGUID(u32 uGuid) { m_uStartNodeGuid = uGuid; }
    f32 GetBurstMinPause() const { return m_fBurstMinPause; }
    f32 GetBurstMaxPause() const { return m_fBurstMaxPause; }
    // Set by the tank's movement as it turns.
    f32 GetAngularVelocity() const { return m_fAngularVelocity; }
    void SetAngularVelocity(f32 f) { m_fAngularVelocity = f; }
    Vesk_Project_BrainKnowledge* GetKnowledgeSystem() const { return m_pxKnowledge; }
    // Null when the brain's knowledge system is not the vehicle's.
    Talmor_Knowledge_System_Vehicle* GetVehicleKnowledgeSystem() const;
    // The vehicle knowledge system's target entries; null without one.
    Vesk_Knowledge* GetMainTargetKnowledge() const;
    Vesk_Knowledge* GetSecondaryTargetKnowledge() const;
    Vesk_Knowledge* GetNearestTargetKnowledge() const;
    bool IsMainTargetInView() const;
    s32 GetKnowledgeCallbackID() const { return m_iKnowledgeCallbackID; }
    s32 GetAvoidanceCallbackID() const { return m_iAvoidanceCallbackID; }
    Talmor_ObstacleSet_Vehicle& GetObstacleSet() { return m_xObstacleSet; }
    const Talmor_ObstacleSet_Vehicle& GetObstacleSet() const { return m_xObstacleSet; }

    // Whether "Cheat.Player.Invisible" is on.
    static bool IsPlayerInvisibleCheatOn();

private:
    u32 Visible(u32 uTarget) const;

    Vesk_Project_BrainKnowledge* m_pxKnowledge;
    s32 m_iAvoidanceCallbackID;
    Talmor_Navigation::WaypointTestParams m_xPathFind;
    s32 m_iKnowledgeCallbackID;
    u32 m_uStartNodeGuid;
    u32 m_uPrimaryShootAtTarget;
    u32 m_uSecondaryShootAtTarget;
    f32 m_fBurstMinPause;
    f32 m_fBurstMaxPause;
    f32 m_fAngularVelocity;
    Talmor_ObstacleSet_Vehicle m_xObstacleSet;
};

// The vehicle's view of its brain (Talmor_VehicleBrainView), over the brain the vehicle's
// physical-object adapter owns.
class Talmor_Brain_VehicleView : public Talmor_VehicleBrainView
{
public:
    explicit Talmor_Brain_VehicleView(Talmor_Brain_Vehicle* pxBrain) : m_pxBrain(pxBrain) {}
    Kelto_Vector_3 GetVelocity() override;
    f32 GetAngularVelocity() override { return m_pxBrain->GetAngularVelocity(); }
    u32 GetTargetGuid() override;
    Kelto_Vector_3 GetTargetPosition() override;
    void PostMessage(Kelto_Message* pxMessage) override { m_pxBrain->PostMessage(pxMessage); }
    void PostDeactivation() override;
    bool FindKnowledge(u32 uActorGuid, Talmor_VehicleKnowledge& rxOut) override;
    void LearnOfAttacker(u32 uAttackerGuid, u16 usClassification, const Kelto_Vector_3& xPosition,
                         const Kelto_Vector_3& xDirection, f32 fDistance) override;
    Talmor_Brain_Vehicle* GetBrain() const { return m_pxBrain; }

private:
    const Vesk_Knowledge* GetCurrentTarget() const;

    Talmor_Brain_Vehicle* m_pxBrain;
};

#endif
