#ifndef TALMOR_SENSE_VISION_VEHICLE_H
#define TALMOR_SENSE_VISION_VEHICLE_H

// An AI vehicle's vision. It looks through up to three sensors fixed to
// markers of the vehicle's skin: an actor or vehicle inside a sensor's range
// and cone, with a clear line of sight, is seen. A new sighting must last the
// notice time before it is Current; one no longer seen turns Historical (an
// actor still Unknown is dropped at once), and a record not refreshed for the
// memory time is forgotten. The third sensor looks both ways and is also the
// vehicle's viewpoint.

#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision.h"

class Kelto_Entity_Server;
class Talmor_Knowledge_System_Vehicle;
class Talmor_ServerEntity_PhysicalObject;

class Talmor_Sense_Vision_Vehicle : public Talmor_Sense_Vision
{
public:
    static constexpr s32 iVEHICLE_CHUNK_VERSION = 1;
    static constexpr u32 uNUM_SENSORS = 3;
    static constexpr u32 uSENSOR_BLUEPRINT_TYPE = 0xC28;
    static constexpr u32 uBP_SENSOR_BLUEPRINT = 0x87FCEFD5;
    static constexpr u32 uBP_NOTICE_TIME = 0x2666301A;
    static constexpr u32 uBP_MEMORY_TIME = 0xF0665B39;
    static constexpr f32 fTHIRD_SENSOR_HORIZONTAL = 89.0f;
    static constexpr f32 fHISTORICAL_NOTICE_EXTRA = 0.1f;
    static constexpr f32 fSAME_DISTANCE = 0.01f;
    static constexpr u32 uLOS_COLLISION_FLAGS = 0x8008;

    explicit Talmor_Sense_Vision_Vehicle(Talmor_Knowledge_System_Vehicle* pxKnowledgeSystem);

    void Initialise(Kelto_Blueprint* pxBlueprint) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Update(f32 fSeconds) override;
    void RefreshTargetingPriority() override {}
    virtual Vesk_Knowledge* GetBestKnowledge() { return nullptr; }
    virtual Vesk_Knowledge* FindKnowledge(u32) { return nullptr; }
    // Whether no sensor sees the position (the distance is not used); true without a vehicle.
    virtual bool IsOutsideSensors(f32 fDistance, const Kelto_Vector_3& xPosition);

    // Whether the first sensor's cone holds the position, at any distance.
    bool IsPositionInFieldOfView(const Kelto_Vector_3& xPosition);
    bool IsLineOfSightBlocked(Kelto_Entity_Server& rxEntity);
    void AddExternalKnowledge(const Vesk_Knowledge& xRecord);
    static bool IsVisibleClassification(u32 uClassification);

    u32 GetSensorMarker(u32 uSensor) const { return uSensor < uNUM_SENSORS ? m_auSensorMarkers[uSensor] : 0; }
    f32 GetSensorRange(u32 uSensor) const { return uSensor < uNUM_SENSORS ? m_afSensorRanges[uSensor] : 0.0f; }
    // Of sensor n, the tangents of the horizontal angle, the angle above and the angle below.
    f32 GetSensorTangent(u32 uSensor, u32 uAngle) const
    {
        return uSensor < uNUM_SENSORS && uAngle < 3 ? m_afSensorCones[uSensor * 3 + uAngle] : 0.0f;
    }
    f32 GetNoticeTime() const { return m_fNoticeTime; }
    f32 GetMemoryTime() const { return m_fMemoryTime; }

private:
    // Whether the sensor sees the position; without a range test when bTestRange is clear.
    bool SensorSees(u32 uSensor, const Kelto_Vector_3& xPosition, bool bTestRange);
    void SetSensor(u32 uSensor);
    bool InFrame(const Kelto_Vector_3& xRelative, const Kelto_Vector_3& xForward) const;
    void AgeRecords(f32 fSeconds);
    void Consider(Talmor_ServerEntity_PhysicalObject& rxEntity, bool bActor);

    Talmor_Knowledge_System_Vehicle* m_pxVehicleKnowledgeSystem;
    u32 m_auSensorMarkers[uNUM_SENSORS];
    f32 m_afSensorRanges[uNUM_SENSORS];
    f32 m_afSensorCones[uNUM_SENSORS * 3];
    f32 m_fNoticeTime;
    f32 m_fMemoryTime;
};

#endif
