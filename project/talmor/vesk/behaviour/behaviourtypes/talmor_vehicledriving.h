#ifndef TALMOR_VEHICLEDRIVING_H
#define TALMOR_VEHICLEDRIVING_H

// What the vehicles' movements share: the game-scene network they drive over (nodes joined by
// spline links), the link choice at a node, the spline events a driver passes, and what they ask
// of the systems around them (targets, the ground, the clock, the dice), which a test replaces.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;
class Kelto_Entity_Server;
class Kelto_Message;
class Kelto_ServerNode_GS2Node;
class Kelto_ServerNode_Spline;
class Talmor_Brain_Vehicle;
class Talmor_ServerEntity_Vehicle;

// One target entry of the vehicle's knowledge, as the movements read it.
struct Talmor_VehicleDrivingTarget
{
    u32 m_uGuid = 999;
    u16 m_usClassification = 0;
    Kelto_Vector_3 m_xPosition;
};

class Talmor_VehicleDriving_World
{
public:
    virtual ~Talmor_VehicleDriving_World() {}

    // The knowledge system's target entries; false when the vehicle has no such entry.
    virtual bool GetMainTarget(Talmor_Brain_Vehicle& rxBrain, Talmor_VehicleDrivingTarget& rxOut);
    virtual bool GetSecondaryTarget(Talmor_Brain_Vehicle& rxBrain, Talmor_VehicleDrivingTarget& rxOut);
    virtual bool GetNearestTarget(Talmor_Brain_Vehicle& rxBrain, Talmor_VehicleDrivingTarget& rxOut);
    virtual bool IsMainTargetInView(Talmor_Brain_Vehicle& rxBrain);

    // The vehicles' own flags.
    virtual bool IsImmobilised(Talmor_ServerEntity_Vehicle& rxVehicle);
    virtual bool IsThreatReactive(Talmor_ServerEntity_Vehicle& rxVehicle);
    virtual bool StopsForThreats(Talmor_ServerEntity_Vehicle& rxVehicle);
    // The normal of the static world under the vehicle; false without a hit.
    virtual bool GetGroundNormal(Talmor_ServerEntity_Vehicle& rxVehicle, Kelto_Vector_3& rxNormal);

    virtual f32 GetGameTimeScale();
    virtual f32 GetGameFrameTime();
    // A weight in [0, fSum] and an index in [0, uCount - 1] for the link choice.
    virtual f32 DrawWeight(f32 fSum);
    virtual u32 DrawIndex(u32 uCount);

    // The vehicle's message without data to the client entities.
    virtual void SendToClients(Talmor_ServerEntity_Vehicle& rxVehicle, u16 usMessageID);
    virtual void FireEvent(Kelto_Entity_Server& rxEntity, u16 usEvent);
    virtual void FireSplineEvent(Kelto_ServerNode_Spline& rxSpline, u32 uIndex);

    static Talmor_VehicleDriving_World& Get();
    // Null restores the server's answers.
    static void Set(Talmor_VehicleDriving_World* pxWorld);
};

namespace Talmor_VehicleDriving
{
const u32 uNONE = 999;
const f32 fFOLLOW_AHEAD = 5.0f;

Kelto_ServerNode_GS2Node* FindNode(u32 uGuid);
Kelto_ServerNode_Spline* FindLink(u32 uGuid);
Kelto_Vector_3 PointAt(Kelto_ServerNode_Spline& rxLink, f32 fDistance);
Kelto_Vector_3 StartPoint(Kelto_ServerNode_Spline& rxLink);
Kelto_Vector_3 EndPoint(Kelto_ServerNode_Spline& rxLink);
// The unit direction of the curve at the distance.
Kelto_Vector_3 DirectionAt(Kelto_ServerNode_Spline& rxLink, f32 fDistance);
f32 Length(Kelto_ServerNode_Spline& rxLink);
// How far along the link's chord the point lies.
f32 ProjectedDistance(Kelto_ServerNode_Spline& rxLink, const Kelto_Vector_3& xPoint);
void FireNodeEvent(u32 uNodeGuid, u16 usEvent);

// A link leaving the node whose spline is active: weighted at random, or the forced one when it is
// among them (the forced link is then cleared; pass null for no forced link). 999 for none.
u32 ChooseLink(u32 uNodeGuid, u32* puForcedLink);

// Fires the nearest not yet fired event of the link that the distance has passed: one a frame.
void FireNextEvent(Kelto_ServerNode_Spline& rxLink, f32 fDistanceOnLink, std::vector<u32>& rauFired);

// The saved fired-event list: a count the bytes left cannot hold is refused with the report.
bool ReadFiredEvents(Kelto_Chunk_Stream& xStream, std::vector<u32>& rauFired, const char* szClass);
void WriteFiredEvents(Kelto_Chunk_Stream& xStream, const std::vector<u32>& rauFired);

// The message's data when it has at least the bytes asked for, else null.
const u8* MessageData(const Kelto_Message& xMessage, u32 uBytes);

// SET_VEHICLE_MAX_SPEED: f32 speed, then a byte that also makes it the current speed. A short
// message, or a speed the vehicle cannot drive at, changes nothing.
void ApplyMaxSpeedMessage(const Kelto_Message& xMessage, f32& rfMaxSpeed, f32& rfSpeed);
} // namespace Talmor_VehicleDriving

#endif
