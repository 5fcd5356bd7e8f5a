/*
 * Gives the driving behaviours a replaceable world object, which answers for targets, ground, time
 * and draws and sends messages and events, plus free functions that work on the network of nodes
 * and links. Link choice and event firing go through Get(), so the object last installed with
 * Set() receives them. Nodes and links are held as GUIDs, with uNONE for none, and resolved again
 * when needed. ChooseLink turns a node's GUID into a link's, FindLink resolves that, and the
 * sampling functions then work by distance along the link. The list of fired events belongs to the
 * caller, who passes it in for firing, saving and loading.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"

namespace
{
Talmor_VehicleDriving_World s_xServerDrivingWorld;

// Copies the fields out, so the caller holds no pointer into the brain's knowledge. On false rxOut
// is left as it was.
bool CopyKnownTarget(const Vesk_Knowledge* pxKnowledge, Talmor_VehicleDrivingTarget& rxOut)
{
    if (!pxKnowledge)
        return false;
    rxOut.m_uGuid = pxKnowledge->m_uGUID;
    rxOut.m_usClassification = static_cast<u16>(pxKnowledge->m_uClassification);
    rxOut.m_xPosition = pxKnowledge->m_xPosition;
    return true;
}
// Never null: it starts at the default object and Set() replaces null with that same object, so
// Get() can dereference it unchecked.
Talmor_VehicleDriving_World* s_pxDrivingWorld = &s_xServerDrivingWorld;
} // namespace

Talmor_VehicleDriving_World& Talmor_VehicleDriving_World::Get() { return *s_pxDrivingWorld; }

// Does not take ownership. The installed object must outlive its use here, and passing null goes
// back to the default one.
void Talmor_VehicleDriving_World::Set(Talmor_VehicleDriving_World* pxWorld)
{
    s_pxDrivingWorld = pxWorld ? pxWorld : &s_xServerDrivingWorld;
}

bool Talmor_VehicleDriving_World::GetMainTarget(Talmor_Brain_Vehicle& rxBrain, Talmor_VehicleDrivingTarget& rxOut)
{
    return CopyKnownTarget(rxBrain.GetMainTargetKnowledge(), rxOut);
}

bool Talmor_VehicleDriving_World::GetSecondaryTarget(Talmor_Brain_Vehicle& rxBrain, Talmor_VehicleDrivingTarget& rxOut)
{
    return CopyKnownTarget(rxBrain.GetSecondaryTargetKnowledge(), rxOut);
}

bool Talmor_VehicleDriving_World::GetNearestTarget(Talmor_Brain_Vehicle& rxBrain, Talmor_VehicleDrivingTarget& rxOut)
{
    return CopyKnownTarget(rxBrain.GetNearestTargetKnowledge(), rxOut);
}

bool Talmor_VehicleDriving_World::IsMainTargetInView(Talmor_Brain_Vehicle& rxBrain)
{
    return rxBrain.IsMainTargetInView();
}

bool Talmor_VehicleDriving_World::IsImmobilised(Talmor_ServerEntity_Vehicle& rxVehicle)
{
    // A tank stops itself for good once its driver is killed.
    const Talmor_ServerVehicle_Tank* pxTank = Talmor_ServerVehicle_Tank::FindByGUID(rxVehicle.GetGuid());
    // A vehicle for which the tank lookup finds nothing counts as not immobilised.
    return pxTank && pxTank->IsDriverKilled();
}

// Nothing turns a tank's threat reaction off yet: the tank reacts, as it starts.
bool Talmor_VehicleDriving_World::IsThreatReactive(Talmor_ServerEntity_Vehicle&) { return true; }

// A truck the level has told to unload once its AI has a target stops for that target too.
bool Talmor_VehicleDriving_World::StopsForThreats(Talmor_ServerEntity_Vehicle& rxVehicle)
{
    // The cast yields null for a vehicle that is not a truck, which therefore never stops for
    // threats here.
    const Talmor_ServerVehicle_Truck* pxTruck = dynamic_cast<const Talmor_ServerVehicle_Truck*>(&rxVehicle);
    return pxTruck && pxTruck->IsDismountOnTarget();
}

bool Talmor_VehicleDriving_World::GetGroundNormal(Talmor_ServerEntity_Vehicle& rxVehicle, Kelto_Vector_3& rxNormal)
{
    Kelto_Vector_3 xFrom = rxVehicle.GetPosition();
    // With +y pointing down, subtracting raises the start: a vehicle at y = 10 is queried from y =
    // 9.5, so the ray meets the ground from above.
    xFrom.y -= 0.5f;
    // The vehicles' own ground query: +y runs down into the ground.
    const Kelto_LOS_InputData xInput(xFrom, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0, 1.0f, false, 4);
    const Kelto_LOS_Result* pxResult = Kelto_LOS::QueryWorld(xInput);
    // A result that did not hit the world counts as no ground, and rxNormal keeps its earlier
    // value.
    if (!pxResult || !pxResult->m_bHitWorld)
        return false;
    rxNormal = pxResult->m_xNormal;
    return true;
}

f32 Talmor_VehicleDriving_World::GetGameTimeScale() { return Kelto_Timers::GetGameTimeScale(); }

f32 Talmor_VehicleDriving_World::GetGameFrameTime() { return Kelto_Timers::GetGameFrameTime(); }

f32 Talmor_VehicleDriving_World::DrawWeight(f32 fSum) { return Kelto_Random::GetFloatInRange(0.0f, fSum); }

u32 Talmor_VehicleDriving_World::DrawIndex(u32 uCount)
{
    // The upper bound is the last index, so a count of 3 asks for 0 to 2. A count of 0 returns 0
    // without drawing, as the bound would be -1; that 0 is not a usable index.
    return uCount ? static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(uCount) - 1)) : 0;
}

void Talmor_VehicleDriving_World::SendToClients(Talmor_ServerEntity_Vehicle& rxVehicle, u16 usMessageID)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, 0, rxVehicle.GetClassification());
    if (pxMessage)
        rxVehicle.SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Talmor_VehicleDriving_World::FireEvent(Kelto_Entity_Server& rxEntity, u16 usEvent) { rxEntity.FireEvent(usEvent); }

void Talmor_VehicleDriving_World::FireSplineEvent(Kelto_ServerNode_Spline& rxSpline, u32 uIndex) { rxSpline.SendEvent(uIndex); }

// ---------------------------------------------------------------------------
// The network

namespace Talmor_VehicleDriving
{
Kelto_ServerNode_GS2Node* FindNode(u32 uGuid)
{
    return uGuid == uNONE ? nullptr : Kelto_ServerNode_GS2Node::FindByGUID(uGuid);
}

Kelto_ServerNode_Spline* FindLink(u32 uGuid)
{
    // The cast also gives null when the GUID belongs to a node that is not a spline, so callers
    // need just one null check.
    return uGuid == uNONE ? nullptr : dynamic_cast<Kelto_ServerNode_Spline*>(Kelto_ServerEntity_Node::FindByGUID(uGuid));
}

Kelto_Vector_3 PointAt(Kelto_ServerNode_Spline& rxLink, f32 fDistance)
{
    Kelto_Vector_3 xPoint;
    rxLink.SampleAtDistance(fDistance, xPoint, nullptr);
    return xPoint;
}

Kelto_Vector_3 StartPoint(Kelto_ServerNode_Spline& rxLink) { return PointAt(rxLink, 0.0f); }

Kelto_Vector_3 EndPoint(Kelto_ServerNode_Spline& rxLink) { return PointAt(rxLink, rxLink.GetTotalLength()); }

Kelto_Vector_3 DirectionAt(Kelto_ServerNode_Spline& rxLink, f32 fDistance)
{
    Kelto_Vector_3 xTangent(0.0f, 0.0f, 0.0f);
    rxLink.SampleTangentAtDistance(fDistance, xTangent);
    xTangent.Normalise();
    return xTangent;
}

f32 Length(Kelto_ServerNode_Spline& rxLink) { return rxLink.GetTotalLength(); }

// Measures along the straight line between the link's ends, not along its curve. For ends (0,0,0)
// and (10,0,0), the point (4,0,3) gives 4. On a bent link the result is thus an approximation of
// the distance that PointAt takes.
f32 ProjectedDistance(Kelto_ServerNode_Spline& rxLink, const Kelto_Vector_3& xPoint)
{
    const Kelto_Vector_3 xStart = StartPoint(rxLink);
    const Kelto_Vector_3 xNearest = Kelto_Navigation::NearestPointOnLineSegment(xStart, EndPoint(rxLink), xPoint);
    return (xStart - xNearest).Magnitude();
}

void FireNodeEvent(u32 uNodeGuid, u16 usEvent)
{
    if (Kelto_ServerNode_GS2Node* pxNode = FindNode(uNodeGuid))
        Talmor_VehicleDriving_World::Get().FireEvent(*pxNode, usEvent);
}

// Picks among the node's active links: first the forced one, then by weight, otherwise evenly.
// Returns uNONE if the node is not found or has no active link. puForcedLink may be null.
u32 ChooseLink(u32 uNodeGuid, u32* puForcedLink)
{
    Kelto_ServerNode_GS2Node* pxNode = FindNode(uNodeGuid);
    if (!pxNode || pxNode->GetNumberLinks() == 0)
        return uNONE;
    // These two lists run in parallel: entry i of both describes the same active link, so they
    // must be filled together.
    std::vector<u32> auActive;
    std::vector<f32> afWeights;
    const bool bWeighted = (pxNode->GetGS2NodeFlags() & Kelto_ServerNode_GS2Node::GS2_FLAG_LINK_WEIGHTS_SET) != 0;
    f32 fSum = 0.0f;
    for (u32 u = 0; u < pxNode->GetNumberLinks(); ++u)
    {
        const u32 uLink = pxNode->GetSplineGuid(u);
        const Kelto_ServerNode_Spline* pxLink = FindLink(uLink);
        if (!pxLink || !pxLink->IsActive())
            continue;
        auActive.push_back(uLink);
        // Weights are looked up by the node's own slot u, not by position among the active links.
        // With weights 5, 1, 3 and the first link inactive, the list becomes 1, 3 and the sum 4.
        const f32 fWeight = bWeighted ? pxNode->GetLinkWeight(u) : 0.0f;
        afWeights.push_back(fWeight);
        fSum += fWeight;
    }
    if (auActive.empty())
        return uNONE;
    // The forced link is used once and then cleared through the pointer. If it is not an active
    // link of this node, it stays set for a later choice.
    if (puForcedLink && *puForcedLink != uNONE)
        for (u32 uLink : auActive)
            if (uLink == *puForcedLink)
            {
                *puForcedLink = uNONE;
                return uLink;
            }
    Talmor_VehicleDriving_World& rxWorld = Talmor_VehicleDriving_World::Get();
    // When the flag is set but the active weights sum to zero, the choice falls through to the
    // even draw.
    if (bWeighted && fSum > 0.0f)
    {
        // The draw falls into one link's share of the running sum. With weights 1 and 3, a draw of
        // 0.5 takes the first link; 2.5 passes the first total of 1 and takes the second at 4.
        const f32 r = rxWorld.DrawWeight(fSum);
        f32 fRunning = 0.0f;
        for (size_t i = 0; i < auActive.size(); ++i)
        {
            fRunning += afWeights[i];
            if (fRunning >= r)
                return auActive[i];
        }
        // Rounding in the draw: the last link carries the rest.
        return auActive.back();
    }
    const u32 k = rxWorld.DrawIndex(static_cast<u32>(auActive.size()));
    // An index beyond the list is held to the last link, so the world object's draw cannot cause a
    // read out of bounds.
    return auActive[k < auActive.size() ? k : auActive.size() - 1];
}

// Fires at most one event per call, the nearest one not yet fired. With events at 2, 5 and 9 and
// the vehicle at 6, the first call fires 2, the second 5 and the third nothing. rauFired holds
// indices into this link's events, so it means nothing for another link.
void FireNextEvent(Kelto_ServerNode_Spline& rxLink, f32 fDistanceOnLink, std::vector<u32>& rauFired)
{
    u32 uBest = uNONE;
    f32 fBest = 0.0f;
    for (u32 u = 0; u < rxLink.GetNumberOfEvents(); ++u)
    {
        bool bFired = false;
        for (u32 uFired : rauFired)
            bFired = bFired || uFired == u;
        if (bFired)
            continue;
        const f32 fDistance = rxLink.GetEventDistance(u);
        // The strict comparison lets the lower index go first when two events share a distance.
        if (uBest == uNONE || fDistance < fBest)
        {
            uBest = u;
            fBest = fDistance;
        }
    }
    if (uBest == uNONE || fBest > fDistanceOnLink)
        return;
    Talmor_VehicleDriving_World::Get().FireSplineEvent(rxLink, uBest);
    rauFired.push_back(uBest);
}

bool ReadFiredEvents(Kelto_Chunk_Stream& xStream, std::vector<u32>& rauFired, const char* szClass)
{
    u32 uCount = 0;
    xStream >> uCount;
    rauFired.clear();
    // Checked before resizing, so a corrupt count cannot trigger a huge allocation. Dividing the
    // bytes left avoids the overflow that uCount * 4 could have: 10 bytes left allow at most 2
    // entries. On failure the list stays empty.
    if (uCount > xStream.GetBytesLeft() / 4)
    {
        KELTO_ASSERTF(false, "%s::ReadFromChunkStream - %u fired events do not fit the block", szClass, uCount);
        return false;
    }
    rauFired.resize(uCount);
    for (u32& ruIndex : rauFired)
        xStream >> ruIndex;
    return true;
}

// The layout must match ReadFiredEvents: a u32 count, then one u32 per index, in the order fired.
void WriteFiredEvents(Kelto_Chunk_Stream& xStream, const std::vector<u32>& rauFired)
{
    xStream << static_cast<u32>(rauFired.size());
    for (u32 uIndex : rauFired)
        xStream << uIndex;
}

// Returns null when there is no data or fewer than uBytes, so a caller may read that many bytes
// once it has checked for null.
const u8* MessageData(const Kelto_Message& xMessage, u32 uBytes)
{
    if (!xMessage.GetConstData() || xMessage.GetDataSize() < uBytes)
        return nullptr;
    return static_cast<const u8*>(xMessage.GetConstData());
}

void ApplyMaxSpeedMessage(const Kelto_Message& xMessage, f32& rfMaxSpeed, f32& rfSpeed)
{
    // Five bytes are needed: a float speed, then one flag byte at offset 4.
    const u8* pucData = MessageData(xMessage, 5);
    if (!pucData)
        return;
    f32 fSpeed = 0.0f;
    // Copied bytewise because the payload need not be aligned for a float.
    std::memcpy(&fSpeed, pucData, 4);
    // Level data names the speed: one the vehicle cannot drive at changes nothing.
    if (!std::isfinite(fSpeed) || fSpeed < 0.0f)
        return;
    // Zero passes the check above and sets a maximum of 0.
    rfMaxSpeed = fSpeed;
    // A non-zero flag makes the vehicle take the new speed at once; otherwise rfSpeed is untouched
    // and only the limit changes.
    if (pucData[4] != 0)
        rfSpeed = rfMaxSpeed;
}
} // namespace Talmor_VehicleDriving
