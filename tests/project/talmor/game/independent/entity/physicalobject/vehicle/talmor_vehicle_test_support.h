/*
 * Blueprint tables built in code are written to a test body and loaded in SetUp, and each test
 * then makes vehicles that read their settings from those tables by hash. Two doubles stand in for
 * the vehicle's brain and for the world around it: the test sets their public fields to choose the
 * answers, then reads the recorded calls back from other fields. To get a client vehicle, a server
 * entity's create data is serialised, wrapped in a message and passed to a client create function.
 * Messages can also be handed straight to an entity, and what the server sends is collected per
 * call and decoded word by word. The doubles belong to the fixture, while the world is reached
 * through a static pointer, so teardown must clear that pointer.
 */
#ifndef TALMOR_VEHICLE_TEST_SUPPORT_H
#define TALMOR_VEHICLE_TEST_SUPPORT_H

// The dedicated server of the trigger tests (players 1001 and 1002 on machines 1 and 2) with a
// physics system, vehicle blueprints, a vehicle brain and a vehicle world that the test drives,
// and the helpers that make a client vehicle from a server vehicle's create data in the same process.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

namespace talmor_vehicle_test
{
using namespace talmor_triggers_test;

typedef Talmor_ServerEntity_Vehicle Vehicle;
typedef Talmor_ClientEntity_Vehicle ClientVehicle;

// The third member of a TestParam tells the kind of value: 0 integer, 1 float, 2 bool, 3 hash. The
// value itself is always a u32, so a float goes in as its bit pattern, not converted: 500.0f is
// stored as 0x43FA0000. Copying with memcpy keeps the bits without breaking the aliasing rules.
inline TestParam F(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
// A negative integer keeps its two's complement bits, so -1 is stored as 0xFFFFFFFF.
inline TestParam I(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
inline TestParam B(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }
inline TestParam H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

// Blueprint hashes of the vehicle tests (type 0x14638F2C): a vehicle with eight seats, its seat set and
// seats; a vehicle with a wreck; one whose run-over reference speed is 0.
const u32 CAR = 0x7450A, SEAT_SET = 0x7450B, FIRST_SEAT = 0x74510, WRECKING = 0x7450C, NO_REFERENCE = 0x7450D;
// SEAT_MARKER is a base value: seat u gets SEAT_MARKER + 0x100 * u, so seat 3 has 0x7760. The
// other three are shared by all seats, and the alerted dismount animation is DISMOUNT_ANIM + 1.
const u32 SEAT_MARKER = 0x7460, IDLE_ANIM = 0x7461, DISMOUNT_MARKER = 0x7462, DISMOUNT_ANIM = 0x7463;
const u32 WRECK_BLUEPRINT = 0x7470;
const u32 ENEMY = 0x11111111, FRIEND = 0x22222222;

// The parameters common to the test vehicles, followed by axMore. A key in axMore that repeats a
// default doesn't replace it here; both entries stay in the list, the default first.
inline std::vector<TestParam> VehicleParams(std::vector<TestParam> axMore)
{
    std::vector<TestParam> ax = {B(Vehicle::uDESTRUCTIBLE, true), F(Vehicle::uMAX_HEALTH, 500.0f),
                                 H(Vehicle::uSEAT_SET, SEAT_SET)};
    ax.insert(ax.end(), axMore.begin(), axMore.end());
    return ax;
}

// Vehicles, the seat set and the seats all go into one blueprint type and refer to each other by
// hash: a vehicle names SEAT_SET, and the seat set names one seat blueprint per index. Blueprints
// in axMore are added to the same type, so their hashes must differ from those used here,
// including the run of seat hashes that starts at FIRST_SEAT.
inline TestType VehicleBlueprints(std::vector<TestBlueprint> axMore)
{
    std::vector<TestParam> axSeatSet;
    std::vector<TestBlueprint> axBlueprints;
    for (u32 u = 0; u < Vehicle::uNUM_SEATS; ++u)
    {
        // Key and hash advance together, so seat 2 is found under uSEAT_BASE + 2 and leads to
        // blueprint 0x74512.
        axSeatSet.push_back(H(Vehicle::uSEAT_BASE + u, FIRST_SEAT + u));
        axBlueprints.push_back({FIRST_SEAT + u, FIRST_SEAT + u, 0,
                                {H(Vehicle::uSEAT_MARKER, SEAT_MARKER + 0x100 * u), H(Vehicle::uSEAT_IDLE_ANIM, IDLE_ANIM),
                                 H(Vehicle::uSEAT_DISMOUNT_MARKER, DISMOUNT_MARKER),
                                 H(Vehicle::uSEAT_DISMOUNT_ANIM, DISMOUNT_ANIM),
                                 H(Vehicle::uSEAT_DISMOUNT_ALERTED_ANIM, DISMOUNT_ANIM + 1)}});
    }
    axBlueprints.push_back({SEAT_SET, SEAT_SET, 0, axSeatSet});
    axBlueprints.push_back({CAR, CAR, 0, VehicleParams({})});
    axBlueprints.push_back({WRECKING, WRECKING, 0, VehicleParams({H(Vehicle::uWRECK_BLUEPRINT, WRECK_BLUEPRINT)})});
    axBlueprints.push_back({NO_REFERENCE, NO_REFERENCE, 0, VehicleParams({F(Vehicle::uRUN_OVER_REFERENCE_SPEED, 0.0f)})});
    axBlueprints.insert(axBlueprints.end(), axMore.begin(), axMore.end());
    return {Vehicle::uBLUEPRINT_TYPE, axBlueprints};
}

// Getters return whatever the test last put in the fields, and calls that would act on a brain are
// only recorded.
class BrainDouble : public Talmor_VehicleBrainView
{
public:
    Kelto_Vector_3 GetVelocity() override { return m_xVelocity; }
    f32 GetAngularVelocity() override { return m_fAngularVelocity; }
    u32 GetTargetGuid() override { return m_uTarget; }
    Kelto_Vector_3 GetTargetPosition() override { return m_xTargetPosition; }
    // Only the ID is kept, so the record doesn't depend on how long the message lives.
    void PostMessage(Kelto_Message* pxMessage) override { m_ausPosted.push_back(pxMessage->GetID()); }
    void PostDeactivation() override { ++m_uDeactivations; }
    bool FindKnowledge(u32 uActorGuid, Talmor_VehicleKnowledge& rxOut) override
    {
        const auto it = m_xKnowledge.find(uActorGuid);
        // An actor without an entry yields false and leaves rxOut untouched.
        if (it == m_xKnowledge.end())
            return false;
        rxOut = it->second;
        return true;
    }
    void LearnOfAttacker(u32 uAttackerGuid, u16, const Kelto_Vector_3&, const Kelto_Vector_3&, f32 fDistance) override
    {
        // Each call adds an entry, repeated attackers included, but only the distance of the
        // latest call is kept.
        m_auLearned.push_back(uAttackerGuid);
        m_fLastDistance = fDistance;
    }

    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fAngularVelocity = 0.0f;
    u32 m_uTarget = KELTO_GUID_UNREGISTERED;
    Kelto_Vector_3 m_xTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    std::vector<u16> m_ausPosted;
    u32 m_uDeactivations = 0;
    std::map<u32, Talmor_VehicleKnowledge> m_xKnowledge;
    std::vector<u32> m_auLearned;
    f32 m_fLastDistance = 0.0f;
};

// Answers are the same whichever vehicle asks, since the entity arguments are ignored.
class WorldDouble : public Talmor_Vehicle_World
{
public:
    void GetTouchingEntities(Talmor_ServerEntity_PhysicalObject&, std::vector<u32>& rauGuids) override
    {
        rauGuids = m_auTouching;
    }
    Kelto_CollisionObject* GetCollisionProxyData(u32) override { return nullptr; }
    u32 CreateWreck(u32 uBlueprint, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uState,
                    const Talmor_PhysicalObject_DamageRequest&) override
    {
        // Blueprint and state are pushed together, so the same index in both lists belongs to the
        // same call. The returned guid is KELTO_GUID_UNREGISTERED unless the test sets
        // m_uWreckGuid.
        m_auWreckBlueprints.push_back(uBlueprint);
        m_auWreckStates.push_back(uState);
        return m_uWreckGuid;
    }
    bool AddTargetToPassenger(u32 uPassenger, u32) override
    {
        m_auTargeted.push_back(uPassenger);
        return true;
    }
    bool FindMarker(Talmor_ServerEntity_PhysicalObject&, u32 uMarker, Kelto_Vector_3* pxPosition) override
    {
        // Every marker exists, at the one shared position, unless the test lists it as missing. A
        // missing marker leaves *pxPosition unwritten, and a null pxPosition asks only whether the
        // marker exists.
        if (m_xMissingMarkers.count(uMarker))
            return false;
        if (pxPosition)
            *pxPosition = m_xMarkerPosition;
        return true;
    }

    std::vector<u32> m_auTouching;
    std::vector<u32> m_auWreckBlueprints;
    std::vector<u32> m_auWreckStates;
    u32 m_uWreckGuid = KELTO_GUID_UNREGISTERED;
    std::vector<u32> m_auTargeted;
    std::set<u32> m_xMissingMarkers;
    Kelto_Vector_3 m_xMarkerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class VehicleFixture : public TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then physics and an emptied blueprint system, into
        // which the test body is loaded. Blueprints() is called here rather than in a constructor,
        // so an override in a derived fixture takes effect.
        TalmorTriggerFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        LoadTestBody(WriteTestBody(3, false, Blueprints()), false);
        Talmor_Vehicle_World::Set(&m_xWorld);
        ClientVehicle::SetServerMachineOverride(1);
    }
    void TearDown() override
    {
        // The base teardown runs while the world double, physics and blueprints are still in
        // place. The static settings are then put back so that none carries over into the next
        // test or points at a destroyed fixture, and physics objects are destroyed before their
        // system shuts down.
        TalmorTriggerFixture::TearDown();
        Talmor_Vehicle_World::Set(nullptr);
        ClientVehicle::SetServerMachineOverride(-1);
        ClientVehicle::SetPresentation(nullptr);
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }
    // The blueprint types of the test; a derived fixture adds its own.
    virtual std::vector<TestType> Blueprints() { return {VehicleBlueprints({})}; }

    // Both blueprint hashes must be set before ApplyOwnBlueprint, which has nothing else here to
    // tell it which blueprint to use. Vehicles made with a brain all share m_xBrain, so with
    // several vehicles its records are mixed. Pass bBrain as false to test a vehicle that has been
    // given none, or another T to use a derived class.
    template <class T = Vehicle> T* MakeVehicle(u16 usClassification, u32 uGuid, u32 uBlueprint, bool bBrain = true)
    {
        T* pxVehicle = new T(usClassification, uGuid, true);
        pxVehicle->SetBlueprintTypeHash(Vehicle::uBLUEPRINT_TYPE);
        pxVehicle->SetBlueprintHash(uBlueprint);
        pxVehicle->ApplyOwnBlueprint();
        pxVehicle->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
        if (bBrain)
            pxVehicle->SetVehicleBrain(&m_xBrain);
        return pxVehicle;
    }
    // A living actor seated in the vehicle's seat.
    Talmor_ServerEntity_Actor* Seat(Vehicle& rxVehicle, u32 uSeat, u32 uGuid)
    {
        Talmor_ServerEntity_Actor* pxActor = MakeActor(uGuid, rxVehicle.GetPosition());
        pxActor->SetHealth(100.0f);
        // The seat blueprint and the seat index must agree with VehicleBlueprints: seat 2 goes
        // with FIRST_SEAT + 2.
        rxVehicle.CreateAndAddPassenger(uGuid, FIRST_SEAT + uSeat, uSeat);
        return pxActor;
    }
    // The create message of a server entity handed to a client create function, and the client made.
    template <class Client, class Server> Client* Mirror(Server& rxServer, Kelto_Entity_Client* (*pfnCreate)(Kelto_Message*))
    {
        Kelto_Chunk_Memory_Stream xStream(1024, true);
        rxServer.WriteClientCreateData(xStream);
        // Only the bytes up to the stream's position are copied, not the whole buffer.
        return MirrorBytes<Client>(rxServer.GetGuid(), rxServer.GetClassification(),
                                   std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition()),
                                   pfnCreate);
    }
    // Takes the create data as raw bytes, so a test can also pass data that no server entity
    // wrote. Returns null if the create function yields null or an entity that isn't a Client;
    // PostCreateInitialise runs only on success.
    template <class Client>
    Client* MirrorBytes(u32 uGuid, u16 usClassification, const std::vector<u8>& aucData,
                        Kelto_Entity_Client* (*pfnCreate)(Kelto_Message*))
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucData.size(), usClassification);
        if (!aucData.empty())
            std::memcpy(pxMessage->GetData(), aucData.data(), aucData.size());
        pxMessage->SetFromGuid(uGuid);
        // The pending guid is set just for the create call and reset straight after, so that later
        // creations don't pick it up.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Kelto_Entity_Client* pxEntity = pfnCreate(pxMessage);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        Client* pxClient = dynamic_cast<Client*>(pxEntity);
        if (pxClient)
            pxClient->PostCreateInitialise();
        return pxClient;
    }
    // A message with the given bytes handed to an entity's handler and freed.
    static bool Hand(Kelto_Entity& rxEntity, u16 usID, const std::vector<u8>& aucData, u32 uFrom = 0, f32 fTime = 0.0f)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0);
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!aucData.empty())
            std::memcpy(pxMessage->GetData(), aucData.data(), aucData.size());
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetToGuid(rxEntity.GetGuid());
        pxMessage->SetTime(fTime);
        const bool bHandled = rxEntity.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    // Packs words with the low byte first, whatever the host's byte order: 0x7450A becomes 0A 45
    // 07 00.
    static std::vector<u8> Words(const std::vector<u32>& auWords)
    {
        std::vector<u8> auc(auWords.size() * 4);
        for (u32 u = 0; u < auWords.size(); ++u)
            for (u32 b = 0; b < 4; ++b)
                auc[u * 4 + b] = static_cast<u8>(auWords[u] >> (8 * b));
        return auc;
    }
    // What left for client machine 1 since the last call, packed messages opened.
    std::vector<SentMessage> TakeSent()
    {
        // Flushing first moves messages still waiting in the buffers out to the platform's list.
        // The whole list is then cleared, so messages for other machines are dropped too and can't
        // be read by a later call.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMessage> axAll = OpenPacked(m_xPlatform.m_axSent);
        m_xPlatform.m_axSent.clear();
        std::vector<SentMessage> ax;
        for (const SentMessage& x : axAll)
            if (x.iMachine == 1)
                ax.push_back(x);
        return ax;
    }
    static std::vector<SentMessage> OfID(const std::vector<SentMessage>& ax, u16 usID)
    {
        std::vector<SentMessage> axOut;
        for (const SentMessage& x : ax)
            if (x.usID == usID)
                axOut.push_back(x);
        return axOut;
    }
    // Reads back the layout that Words writes. uIndex counts words, not bytes, and the message
    // must hold at least uIndex * 4 + 4 bytes.
    static u32 Word(const SentMessage& x, u32 uIndex)
    {
        u32 u = 0;
        for (u32 b = 0; b < 4; ++b)
            u |= static_cast<u32>(x.aucData[uIndex * 4 + b]) << (8 * b);
        return u;
    }
    // The bytes the entity writes to a chunk stream, cut to the length written, so that tests can
    // compare or replay them.
    static std::vector<u8> Chunk(Kelto_Entity_Server& rxEntity)
    {
        Kelto_Chunk_Memory_Stream xStream(512, true);
        rxEntity.WriteToChunkStream(xStream);
        return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    }

    // GoogleTest builds a new fixture object for each test, so both doubles start with empty
    // records and default answers.
    BrainDouble m_xBrain;
    WorldDouble m_xWorld;
};
} // namespace talmor_vehicle_test

#endif
