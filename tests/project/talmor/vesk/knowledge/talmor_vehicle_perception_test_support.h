/*
 * Gives vehicle tests a world whose markers, animation poses and sight lines come from tables that
 * the test fills in. The fixture installs its own PerceptionWorld as the global perception world
 * after the base SetUp and removes it first in TearDown. Code under test then reaches the
 * overrides through that global, and the test reads back the query count, the last exceptions and
 * the AI flag. The fixture's helpers create real entities by GUID and send a vehicle brain its
 * orders as network messages.
 */
#ifndef TALMOR_VEHICLE_PERCEPTION_TEST_SUPPORT_H
#define TALMOR_VEHICLE_PERCEPTION_TEST_SUPPORT_H

// A world for the vehicle perception and vehicle gunner tests: real vehicles, actors and
// shoot-at nodes, a vehicle brain, and a perception world whose markers, poses and line of
// sight the test sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_los.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_servervehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/knowledge/talmor_vehicleperception_world.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace talmor_vehicle_perception_test
{
// Markers by (entity, marker hash); posed entities; a line of sight that a listed blocker
// hides unless the query passes over it.
class PerceptionWorld : public Talmor_VehiclePerception_World
{
public:
    struct Marker
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
    };
    bool GetMarkerTransform(Kelto_ServerEntity_PhysicalObject& rxObject, u32 uMarkerHash, Kelto_Vector_3& rxPosition,
                            Kelto_Matrix_3x3& rxOrientation) override
    {
        // The physical object is cross-cast to reach its GUID. An object that is no server entity
        // is looked up under GUID 0, which finds nothing unless a test set a marker for 0.
        const Kelto_Entity_Server* pxEntity = dynamic_cast<const Kelto_Entity_Server*>(&rxObject);
        const auto it = m_xMarkers.find({pxEntity ? pxEntity->GetGuid() : 0, uMarkerHash});
        // On a miss both output arguments keep the values the caller gave them.
        if (it == m_xMarkers.end())
            return false;
        rxPosition = it->second.xPosition;
        rxOrientation = it->second.xOrientation;
        return true;
    }
    bool HasAnimationPose(u32 uGuid, bool bMustBeValid) override
    {
        const auto it = m_xPoses.find(uGuid);
        // A GUID without an entry has no pose at all. One entered as false has a pose that is not
        // valid yet, so it gives true when bMustBeValid is false and false when it is true.
        return it != m_xPoses.end() && (!bMustBeValid || it->second);
    }
    const Kelto_LOS_Result* QueryLineOfSight(const Kelto_LOS_InputData& xInput, u32 uNumGuidExceptions,
                                             const u32* auGuidExceptions) override
    {
        ++m_uQueries;
        // A running AND over all queries: a single query made without the AI flag turns it false
        // for good. It is also true when nothing was queried, so it says something only together
        // with m_uQueries.
        m_bAIFlagEveryQuery = m_bAIFlagEveryQuery && Talmor_LOS::IsAIQuery();
        // Copied out of the caller's array, so a test can look at the exceptions after the query
        // has returned. A count of 0 leaves the list empty.
        m_auLastExceptions.assign(auGuidExceptions, auGuidExceptions + uNumGuidExceptions);
        // The result is a member shared by all queries. It is initialised afresh each time so that
        // the blocker of the previous query does not carry over, and the returned pointer shows
        // the latest query only.
        m_xResult.Initialise(xInput.m_fInitialMaximumRange);
        m_xResult.m_bHitWorld = m_bWorldBlocks;
        for (u32 uBlocker : m_auBlockers)
            if (std::find(m_auLastExceptions.begin(), m_auLastExceptions.end(), uBlocker) == m_auLastExceptions.end())
            {
                // The first blocker in list order that is not excepted is reported, at half the
                // range: with blockers {7, 8}, 7 excepted and a range of 40, the hit is entity 8
                // at 20. Positions play no part in this.
                m_xResult.m_uEntityHit = uBlocker;
                m_xResult.m_fDistanceToIntersection = xInput.m_fInitialMaximumRange * 0.5f;
                break;
            }
        return &m_xResult;
    }
    void SetMarker(u32 uGuid, u32 uHash, const Kelto_Vector_3& xAt, const Kelto_Matrix_3x3& xOrientation = Identity())
    {
        // Setting the same entity and marker hash again replaces the earlier marker.
        m_xMarkers[{uGuid, uHash}] = Marker{xAt, xOrientation};
    }
    static Kelto_Matrix_3x3 Identity()
    {
        Kelto_Matrix_3x3 x;
        x.SetIdentity();
        return x;
    }

    // The key is the GUID first and the marker hash second, the order in which GetMarkerTransform
    // looks it up.
    std::map<std::pair<u32, u32>, Marker> m_xMarkers;
    // GUID -> whether the pose reports itself valid.
    std::map<u32, bool> m_xPoses;
    std::vector<u32> m_auBlockers;
    bool m_bWorldBlocks = false;
    bool m_bAIFlagEveryQuery = true;
    u32 m_uQueries = 0;
    std::vector<u32> m_auLastExceptions;
    Kelto_LOS_Result m_xResult;
};

class VehicleWorldFixture : public talmor_bt_test::GameNodeFixture
{
protected:
    static constexpr u32 uVEHICLE = 6201;

    void SetUp() override
    {
        GameNodeFixture::SetUp();
        // Gives the owner the GUID that ShootAt passes along with its messages.
        m_xOwner.m_uGuid = uVEHICLE;
        Talmor_VehiclePerception_World::Set(&m_xWorld);
    }
    void TearDown() override
    {
        // The global points at a member of this fixture, so it has to be cleared before the
        // fixture is destroyed, or it would dangle into the next test.
        Talmor_VehiclePerception_World::Set(nullptr);
        Vesk_Knowledge_System::SetStorageLimit(0);
        GameNodeFixture::TearDown();
    }
    // The vehicle class is chosen by the Create function passed in, so one helper serves tanks,
    // trucks and cars alike. The vehicle is then found by GUID, and the result is null when none
    // is registered under it.
    Talmor_ServerEntity_Vehicle* AddVehicle(Kelto_Entity_Server* (*pfnCreate)(u32), u32 uGuid, const Kelto_Vector_3& xAt,
                                            u32 uAllegiance)
    {
        pfnCreate(uGuid);
        Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(uGuid);
        if (pxVehicle)
        {
            pxVehicle->SetPosition(xAt);
            pxVehicle->SetAllegiance(uAllegiance);
        }
        return pxVehicle;
    }
    Talmor_ServerEntity_Actor* AddActor(u32 uGuid, const Kelto_Vector_3& xAt, u32 uAllegiance = 2)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (pxActor)
        {
            pxActor->SetAllegiance(uAllegiance);
            pxActor->SetPosition(xAt);
        }
        return pxActor;
    }
    Talmor_ServerEntity_ShootAt* AddShootAt(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        Talmor_ServerEntity_ShootAt::Create(uGuid);
        Talmor_ServerEntity_ShootAt* pxNode = Talmor_ServerEntity_ShootAt::FindByGUID(uGuid);
        if (pxNode)
            pxNode->SetPosition(xAt);
        return pxNode;
    }
    // Level logic's order to a vehicle brain: the turret's (primary) or the machine gun's target.
    static void ShootAt(Vesk_Brain& rxBrain, u32 uTarget, bool bPrimary)
    {
        // The payload is the target's GUID in four bytes, lowest first, and then one byte for the
        // weapon. Target 6201 is 0x1839 and gives 39 18 00 00, followed by 01 for the turret or 00
        // for the machine gun.
        std::vector<u8> au(5, 0);
        for (u32 u = 0; u < 4; ++u)
            au[u] = static_cast<u8>(uTarget >> (8 * u));
        au[4] = bPrimary ? 1 : 0;
        Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_SHOOTATTARGET, au, uVEHICLE);
        rxBrain.HandleMessage(pxMessage);
        // The message is made and freed here, so it exists only while the brain handles it.
        Kelto_Network::FreeMessage(pxMessage);
    }
    static u32 PoolCount()
    {
        const Kelto_MemPool* pxPool = Vesk_Knowledge_System::GetStorage();
        // A missing pool counts as 0 records.
        return pxPool ? pxPool->GetNumAllocated() : 0;
    }

    PerceptionWorld m_xWorld;
};
} // namespace talmor_vehicle_perception_test

#endif
