/*
 * Runs a vehicle movement behaviour as a closed loop without the game around it. MakeVehicle ties
 * a real vehicle entity to a recording brain through one owner GUID. Frame updates the movement,
 * takes the velocity and facing it left in that brain and applies them to the entity, so the next
 * update starts from the new position. What the movement asks of the world goes to the double that
 * the fixture installs in SetUp, which a test scripts beforehand and reads afterwards. Nodes have
 * to be made before the links that join them, and brain and network are released before the entity
 * systems shut down.
 */
#ifndef TALMOR_VEHICLEDRIVING_TEST_SUPPORT_H
#define TALMOR_VEHICLEDRIVING_TEST_SUPPORT_H

// A game-scene network of nodes and straight spline links read from chunk bytes, a vehicle
// brain that records what its movement asks of it, a driving world double (targets, flags,
// clock, dice, sent messages and fired events) and a small simulation that moves the vehicle
// by the velocity and facing its movement asks for.

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/locations/spline/kelto_servernode_spline.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_vehicledriving.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "tests/kelto/independent/entity/locations/gs2/kelto_gs2_test_support.h"
#include "tests/kelto/independent/entity/locations/spline/kelto_spline_test_support.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace talmor_driving_test
{
using kelto_node_test::Vec;

// Answers come from the public fields, which a test may change between frames. Nothing in the
// class clears the recording vectors, so counts run on until the test empties them.
class DrivingWorldDouble : public Talmor_VehicleDriving_World
{
public:
    struct Sent
    {
        u32 uFrom;
        u16 usID;
    };
    struct Fired
    {
        u32 uGuid;
        u16 usEvent;
    };

    bool GetMainTarget(Talmor_Brain_Vehicle&, Talmor_VehicleDrivingTarget& rxOut) override { return Give(m_bMain, m_xMain, rxOut); }
    bool GetSecondaryTarget(Talmor_Brain_Vehicle&, Talmor_VehicleDrivingTarget& rxOut) override
    {
        return Give(m_bSecondary, m_xSecondary, rxOut);
    }
    bool GetNearestTarget(Talmor_Brain_Vehicle&, Talmor_VehicleDrivingTarget& rxOut) override
    {
        return Give(m_bNearest, m_xNearest, rxOut);
    }
    bool IsMainTargetInView(Talmor_Brain_Vehicle&) override { return m_bMainInView; }
    bool IsImmobilised(Talmor_ServerEntity_Vehicle&) override { return m_bImmobilised; }
    bool IsThreatReactive(Talmor_ServerEntity_Vehicle&) override { return m_bThreatReactive; }
    bool StopsForThreats(Talmor_ServerEntity_Vehicle&) override { return m_bStopsForThreats; }
    bool GetGroundNormal(Talmor_ServerEntity_Vehicle&, Kelto_Vector_3& rxNormal) override
    {
        // The normal is written even when m_bGround is false, so the return value alone says
        // whether there is ground.
        rxNormal = m_xGroundNormal;
        return m_bGround;
    }
    f32 GetGameTimeScale() override { return m_fTimeScale; }
    f32 GetGameFrameTime() override { return m_fGameStep; }
    f32 DrawWeight(f32 fSum) override
    {
        // The sum is recorded before the queue is looked at, so a call without a scripted draw
        // leaves an entry too. With 0.7 queued, the first call returns 0.7 and the second 0.
        m_afWeightSums.push_back(fSum);
        if (m_afWeightDraws.empty())
            return 0.0f;
        const f32 f = m_afWeightDraws.front();
        m_afWeightDraws.pop_front();
        return f;
    }
    u32 DrawIndex(u32 uCount) override
    {
        m_auIndexCounts.push_back(uCount);
        if (m_auIndexDraws.empty())
            return 0;
        // The queued index is returned without a check against uCount, so a test has to queue
        // values below the count it expects.
        const u32 u = m_auIndexDraws.front();
        m_auIndexDraws.pop_front();
        return u;
    }
    void SendToClients(Talmor_ServerEntity_Vehicle& rxVehicle, u16 usMessageID) override
    {
        m_axSent.push_back({rxVehicle.GetGuid(), usMessageID});
    }
    void FireEvent(Kelto_Entity_Server& rxEntity, u16 usEvent) override { m_axFired.push_back({rxEntity.GetGuid(), usEvent}); }
    void FireSplineEvent(Kelto_ServerNode_Spline& rxSpline, u32 uIndex) override
    {
        // Reuses the Fired record with the link's GUID and the event's index, cut to 16 bits.
        // These go in a vector of their own, so CountFired does not see them.
        m_axSplineEvents.push_back({rxSpline.GetGuid(), static_cast<u16>(uIndex)});
    }

    u32 CountSent(u16 usID) const
    {
        u32 n = 0;
        for (const Sent& x : m_axSent)
            n += x.usID == usID;
        return n;
    }
    u32 CountFired(u32 uGuid, u16 usEvent) const
    {
        u32 n = 0;
        for (const Fired& x : m_axFired)
            n += x.uGuid == uGuid && x.usEvent == usEvent;
        return n;
    }

    bool m_bMain = false, m_bSecondary = false, m_bNearest = false, m_bMainInView = false;
    Talmor_VehicleDrivingTarget m_xMain, m_xSecondary, m_xNearest;
    bool m_bImmobilised = false, m_bThreatReactive = true, m_bStopsForThreats = false;
    bool m_bGround = false;
    Kelto_Vector_3 m_xGroundNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fTimeScale = 1.0f;
    // Equals the default step of DrivingFixture::Frame, but the two are separate: a test that
    // passes another fSeconds has to change this as well if both clocks are to agree.
    f32 m_fGameStep = 0.1f;
    std::deque<f32> m_afWeightDraws;
    std::deque<u32> m_auIndexDraws;
    std::vector<f32> m_afWeightSums;
    std::vector<u32> m_auIndexCounts;
    std::vector<Sent> m_axSent;
    std::vector<Fired> m_axFired;
    std::vector<Fired> m_axSplineEvents;

private:
    // Leaves rxOut alone when there is no target, so the caller's old contents survive a false
    // return.
    static bool Give(bool bHas, const Talmor_VehicleDrivingTarget& x, Talmor_VehicleDrivingTarget& rxOut)
    {
        if (bHas)
            rxOut = x;
        return bHas;
    }
};

// A vehicle brain that keeps the last velocity and facing asked of it.
class RecordingVehicleBrain : public Talmor_Brain_Vehicle
{
public:
    explicit RecordingVehicleBrain(Vesk_BrainOwner* pxOwner) : Talmor_Brain_Vehicle(pxOwner) {}
    // Shutdown is called while the object is still of this class; once the base destructor runs,
    // virtual calls no longer reach the overrides here.
    ~RecordingVehicleBrain() override { Shutdown(); }
    void SetMovementVelocity(const Kelto_Vector_3& xVelocity, const Vesk_Brain_FacingRequest&) override
    {
        // Kept until the next request, so a movement that asks for nothing in a frame leaves the
        // vehicle moving at this velocity. The counter tells a repeated request from none.
        m_xVelocity = xVelocity;
        ++m_uVelocityRequests;
    }
    void FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest&) override { m_xFacing = xDirection; }
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xFacing = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    u32 m_uVelocityRequests = 0;
};

// The orientation whose forward (column 2) is the direction, y up.
inline Kelto_Matrix_3x3 FacingMatrix(Kelto_Vector_3 f)
{
    // Height is dropped before normalising, so a sloping direction still gives a level vehicle:
    // (3, 4, 0) becomes (3, 0, 0) and then (1, 0, 0). A zero or vertical direction has no heading
    // left and falls back to +z.
    f.y = 0.0f;
    if (f.Normalise() == 0.0f)
        f = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 u(0.0f, 1.0f, 0.0f);
    const Kelto_Vector_3 r = u ^ f;
    return Kelto_Matrix_3x3(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

// A straight link from one point to another with events at the distances.
inline std::vector<u8> LinkBytes(u32 uStart, u32 uEnd, Vec a, Vec b, const std::vector<f32>& afEvents = {},
                                 u8 ucState = 1)
{
    // The order of the writes is the record's layout: node part, GUIDs of both ends, curve, event
    // count, then one entry for each event.
    Kelto_TestBytes x;
    x.S32(6);
    kelto_node_test::NodePart(x, 3, 0x2001, a, {}, 0, ucState);
    x.U32(uStart).U32(uEnd);
    kelto_spline_test::CurvePart(x, kelto_spline_test::Straight({a, b}));
    x.U32(static_cast<u32>(afEvents.size()));
    for (f32 f : afEvents)
        x.F32(f).U16(0).U32(0).String("");
    kelto_spline_test::Pad(x);
    return x.Get();
}

class Network
{
public:
    // A node facing along the direction (x, z) with the links leaving it.
    Kelto_ServerNode_GS2Node& Node(u32 uGuid, Vec xAt, const std::vector<u32>& auLinks = {}, f32 fFaceX = 0.0f,
                                   f32 fFaceZ = 1.0f, const std::vector<f32>& afWeights = {})
    {
        kelto_gs2_test::NodeRecord r;
        r.auLinks = auLinks;
        r.xPosition = xAt;
        r.aucTree = kelto_gs2_test::Key(0);
        r.afWeights = afWeights;
        // The flag depends on the weights as given, before padding. Links {1, 2, 3} with weights
        // {0.5} set it and give {0.5, 0, 0}; without weights it is not set here and the list is
        // three zeros.
        if (!afWeights.empty())
            r.uFlags |= Kelto_ServerNode_GS2Node::GS2_FLAG_LINK_WEIGHTS_SET;
        r.afWeights.resize(auLinks.size(), 0.0f);
        m_apxNodes.emplace_back(new Kelto_ServerNode_GS2Node(uGuid));
        Kelto_ServerNode_GS2Node& rxNode = *m_apxNodes.back();
        EXPECT_EQ(kelto_node_test::ReadInto(rxNode, kelto_gs2_test::NodeChunk(r)), 0u) << uGuid;
        Kelto_Quat xTurn;
        // Taking x first measures the angle from +z about the y axis: (0, 1) gives 0 and (1, 0) a
        // quarter turn. The vector need not have unit length.
        xTurn.FromAxisAngle(std::atan2(fFaceX, fFaceZ), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        rxNode.SetOrientation(xTurn);
        return rxNode;
    }
    Kelto_ServerNode_Spline& Link(u32 uGuid, u32 uStart, u32 uEnd, const std::vector<f32>& afEvents = {}, bool bActive = true)
    {
        // Both end nodes must exist by now, because the curve runs between the positions they have
        // at this moment.
        const Kelto_Vector_3 a = Kelto_ServerEntity_Node::FindByGUID(uStart)->GetPosition();
        const Kelto_Vector_3 b = Kelto_ServerEntity_Node::FindByGUID(uEnd)->GetPosition();
        m_apxLinks.emplace_back(new Kelto_ServerNode_Spline(uGuid));
        Kelto_ServerNode_Spline& rxLink = *m_apxLinks.back();
        EXPECT_EQ(kelto_node_test::ReadInto(rxLink, LinkBytes(uStart, uEnd, {a.x, a.y, a.z}, {b.x, b.y, b.z}, afEvents,
                                                              bActive ? 1 : 0)),
                  0u)
            << uGuid;
        return rxLink;
    }
    void Clear()
    {
        // Links go before the nodes they join. References handed out by Node and Link end here.
        m_apxLinks.clear();
        m_apxNodes.clear();
    }

private:
    std::vector<std::unique_ptr<Kelto_ServerNode_GS2Node>> m_apxNodes;
    std::vector<std::unique_ptr<Kelto_ServerNode_Spline>> m_apxLinks;
};

class DrivingFixture : public talmor_bt_test::GameNodeFixture
{
protected:
    static constexpr u32 uVEHICLE = 6301;
    void SetUp() override
    {
        GameNodeFixture::SetUp();
        // Has to follow the base SetUp, which gives the owner another GUID.
        m_xOwner.m_uGuid = uVEHICLE;
        Talmor_VehicleDriving_World::Set(&m_xWorld);
    }
    void TearDown() override
    {
        Talmor_VehicleDriving_World::Set(nullptr);
        m_pxBrain.reset();
        m_xNet.Clear();
        GameNodeFixture::TearDown();
    }
    // Everything goes: the brain, the network and the entities.
    void ResetWorld()
    {
        // m_xWorld is not touched, so flags, queued draws and recorded messages carry over to the
        // next case.
        m_pxBrain.reset();
        m_xNet.Clear();
        Kelto_Entity_System::DestroyAllEntities();
        m_pxVehicle = nullptr;
    }
    // The vehicle of the class and its brain, starting from the node.
    Talmor_ServerEntity_Vehicle& MakeVehicle(Kelto_Entity_Server* (*pfnCreate)(u32), u32 uStartNode)
    {
        // The same GUID serves each vehicle, so call ResetWorld before making another in the same
        // test.
        Kelto_Entity_Server* pxEntity = pfnCreate(uVEHICLE);
        EXPECT_NE(pxEntity, nullptr);
        m_pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uVEHICLE);
        m_pxBrain.reset(new RecordingVehicleBrain(&m_xOwner));
        m_pxBrain->SetStartNodeGUID(uStartNode);
        return *m_pxVehicle;
    }
    // One frame of the behaviour, then the vehicle moves as asked.
    template <class Movement> void Frame(Movement& rxMovement, f32 fSeconds = 0.1f)
    {
        rxMovement.PerFrameUpdate(fSeconds);
        // Uses the velocity asked for in this very update: (0, 0, 5) over 0.1 seconds moves the
        // vehicle 0.5 along z.
        m_pxVehicle->SetPosition(m_pxVehicle->GetPosition() + m_pxBrain->m_xVelocity * fSeconds);
        m_pxVehicle->SetOrientation(FacingMatrix(m_pxBrain->m_xFacing));
    }
    template <class Movement, class Until> bool RunUntil(Movement& rxMovement, Until&& fnUntil, u32 uFrames = 3000)
    {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // once more after the last. 3000 frames of 0.1 seconds allow 300 simulated seconds.
        for (u32 u = 0; u < uFrames; ++u)
        {
            if (fnUntil())
                return true;
            Frame(rxMovement);
        }
        return fnUntil();
    }
    static void Send(Vesk_Behaviour& rxMovement, u16 usID, const std::vector<u8>& aucData = {})
    {
        Kelto_Message* pxMessage = vesk_test::NewMessage(usID, aucData, uVEHICLE);
        EXPECT_TRUE(rxMovement.HandleMessage(pxMessage)) << usID;
        Kelto_Network::FreeMessage(pxMessage);
    }
    static std::vector<u8> MaxSpeed(f32 fSpeed, bool bNow)
    {
        Kelto_TestBytes b;
        b.F32(fSpeed).U8(bNow ? 1 : 0).U8(0).U8(0).U8(0);
        return b.Get();
    }
    static std::vector<u8> Guid(u32 uGuid)
    {
        Kelto_TestBytes b;
        b.U32(uGuid);
        return b.Get();
    }

    DrivingWorldDouble m_xWorld;
    Network m_xNet;
    Talmor_ServerEntity_Vehicle* m_pxVehicle = nullptr;
    std::unique_ptr<RecordingVehicleBrain> m_pxBrain;
};
} // namespace talmor_driving_test

#endif
