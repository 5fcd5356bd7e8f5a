#ifndef TALMOR_KNOWLEDGE_SYSTEM_VEHICLE_H
#define TALMOR_KNOWLEDGE_SYSTEM_VEHICLE_H

// The knowledge system of an AI vehicle. A vehicle sees and feels but does not
// hear, and keeps no single threat: an armed vehicle (tank, armoured car) keeps
// a main and a secondary target for its gunners, taken from the shoot-at
// entities level logic gave its brain or else from what it sees; an unarmed one
// (truck, passenger car) keeps the nearest entity it knows of and fires an
// event on the vehicle when the first one appears. It also gives the vision its
// viewpoint, a turret or cab marker once the vehicle's model is posed.

#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"

class Talmor_Brain_Vehicle;
class Talmor_ServerEntity_ShootAt;
class Talmor_ServerEntity_Vehicle;
class Talmor_Sense_Vision_Vehicle;

class Talmor_Knowledge_System_Vehicle : public Talmor_Knowledge_System
{
public:
    static constexpr u32 uVEHICLE_CHUNK_VERSION = 2;
    static constexpr u16 usNEAREST_TARGET_EVENT = 10005;
    static constexpr u32 uTRUCK_VIEWPOINT_MARKER = 0x4753F8A6;
    static constexpr f32 fVIEWPOINT_DROP = 2.0f;

    explicit Talmor_Knowledge_System_Vehicle(Talmor_Brain_Vehicle* pxBrain);
    ~Talmor_Knowledge_System_Vehicle() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void CreateSenses() override;
    void Update(f32 fSeconds) override;
    void DestroySenses() override;
    Talmor_Sense_Vision* CreateVisionSense() override;
    Talmor_Sense_Hearing* CreateHearingSense() override { return nullptr; }
    Talmor_Sense_Touch* CreateTouchSense() override;
    Vesk_Knowledge* FindKnowledge(u32 uGuid) override;
    Vesk_Knowledge* FindVisionKnowledge(u32 uGuid) override;
    void NewTouchData(u32 uGuid, u32 uClassification, f32 fValue, const Kelto_Vector_3& xPosition,
                      const Kelto_Vector_3& xDirection, u32 uTouchType, f32 fDistance) override;

    // Null when the vehicle is of a kind that does not keep that target, or the pool had no entry.
    Vesk_Knowledge* GetMainTargetKnowledge() const { return m_pxMainTarget; }
    Vesk_Knowledge* GetSecondaryTargetKnowledge() const { return m_pxSecondaryTarget; }
    Vesk_Knowledge* GetNearestTargetKnowledge() const { return m_pxNearestTarget; }
    bool HasNewSecondaryTarget() const { return m_bNewSecondaryTarget; }
    void SetNewSecondaryTarget(bool bNew) { m_bNewSecondaryTarget = bNew; }
    void ClearNewSecondaryTarget() { m_bNewSecondaryTarget = false; }
    u32 GetLastSecondaryTargetGUID() const { return m_uLastSecondaryTargetGUID; }
    bool IsNearestTargetEventFired() const { return m_bNearestTargetEventFired; }
    bool IsViewpointMarkerReady() const { return m_bViewpointMarkerReady; }

    // Whether the vision's first cone holds the main target; false without either.
    bool IsMainTargetInView();
    void AddVisionKnowledge(const Vesk_Knowledge& xEntry);
    void GetVisionOriginAndDirection(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxDirection);
    bool UpdateOwnerVehicle();
    static void ResetKnowledge(Vesk_Knowledge& rxEntry);

    Talmor_Brain_Vehicle* GetVehicleBrain() const { return m_pxVehicleBrain; }
    Talmor_ServerEntity_Vehicle* GetOwnerVehicle() const { return m_pxOwnerVehicle; }
    Talmor_Sense_Vision_Vehicle* GetVehicleVisionSense() const;
    bool IsArmed() const;
    bool IsUnarmed() const;

protected:
    // Fires an event of the owner vehicle.
    virtual void FireOwnerEvent(u16 usEventID);

private:
    // The target entries the vehicle's kind keeps that are still missing; false when one could not be had.
    bool AllocateTargets();
    void UpdateTargets();
    void SelectNearestTarget();
    void SelectTargetsFromVision();
    void UpdateShootAtTargets();
    void SelectSecondaryTarget();
    void SelectMainTarget();
    void FillShootAtKnowledge(Vesk_Knowledge& rxEntry, const Talmor_ServerEntity_ShootAt& xShootAt);
    // Points rpxTarget at the shoot-at entry, returning the entry it held before to the pool.
    static void UseShootAtEntry(Vesk_Knowledge*& rpxTarget, Vesk_Knowledge* pxShootAt);
    f32 DistanceSquared(const Vesk_Knowledge& xEntry) const;
    bool PassesFilter(const Vesk_Knowledge& xEntry, bool bHistoricalActors) const;
    static void Take(Vesk_Knowledge* pxTarget, const Vesk_Knowledge& xFrom);
    void ReleaseTargets();

    Talmor_Brain_Vehicle* m_pxVehicleBrain;
    Talmor_ServerEntity_Vehicle* m_pxOwnerVehicle;
    Vesk_Knowledge* m_pxMainTarget;
    Vesk_Knowledge* m_pxSecondaryTarget;
    Vesk_Knowledge* m_pxNearestTarget;
    Vesk_Knowledge* m_pxShootAtSecondaryKnowledge;
    Vesk_Knowledge* m_pxShootAtMainKnowledge;
    bool m_bNewSecondaryTarget;
    u32 m_uLastSecondaryTargetGUID;
    bool m_bNearestTargetEventFired;
    bool m_bViewpointMarkerReady;
};

#endif
