/*
 * Builds wheeled vehicles from blueprints made in memory and stands recording doubles around them,
 * so that a test can read what a vehicle asked for or was told. The fixture loads the blueprints,
 * a server vehicle is made from one of them, and its create data is packed into a message from
 * which the client half is built under the same GUID. From then on records and messages are handed
 * straight to the entities, while what the server sends is taken from the platform's sent list.
 * The presentation and world doubles register themselves globally when constructed and clear that
 * registration when destroyed, so only one of each can serve at a time.
 */
#ifndef TALMOR_WHEELEDVEHICLE_TEST_SUPPORT_H
#define TALMOR_WHEELEDVEHICLE_TEST_SUPPORT_H

// What the truck, the armoured car and the passenger car tests share: a presentation for the
// client vehicles that shows and plays nothing and records what they ask of it, an animation
// handler that keeps the messages it is handed, a world and a brain for the server vehicles, an
// actor that records what it is handed, and a fixture with the server, two client machines and
// the blueprints of the three kinds.

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/armouredcar/talmor_clientvehicle_armouredcar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_initialpassengers.h"
#include "project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

namespace talmor_wheeledvehicle_test
{
// Stands in for a client vehicle's own handler, with no vehicle behind it (the base gets null).
// The vehicle drives it through the overrides; the test reads the counters and m_axSeen.
class RecordingAnimationHandler : public Talmor_Vehicle_AnimationHandler
{
public:
    struct Seen
    {
        u16 usID;
        // A copy of the payload, because the message is freed once it has been handled (see Apply
        // and Hand).
        std::vector<u8> aucData;
    };
    RecordingAnimationHandler() : Talmor_Vehicle_AnimationHandler(nullptr) {}
    std::function<void(Kelto_Message*)> m_fnOnMessage;
    std::vector<Seen> m_axSeen;
    u32 m_uInitialised = 0;
    // Counts the calls of SetupAnimations, not of a separate attachment step.
    u32 m_uAttachmentsInitialised = 0;
    // The test sets this to choose what the vehicle reads back as its turret value.
    f32 m_fTurretValue = 0.0f;

    void Initialise() override { ++m_uInitialised; }
    void SetupAnimations() override { ++m_uAttachmentsInitialised; }
    // The message is stored before the callback runs, so inside m_fnOnMessage the last entry of
    // m_axSeen is already the message being handled.
    void HandleMessage(Kelto_Message* pxMessage) override
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        m_axSeen.push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
        if (m_fnOnMessage)
            m_fnOnMessage(pxMessage);
    }
    f32 GetTurretValue() override { return m_fTurretValue; }
};

class VehiclePresentationDouble : public Talmor_ClientVehicle_Presentation
{
public:
    // One entry for each PlaySound call. iHandle is the key under which the pitch, later positions
    // and playing state of the same sound are found in the maps below.
    struct Play
    {
        u32 uEvent;
        s32 iHandle;
        Kelto_Vector_3 xAt;
        u32 uSource;
    };

    // The vehicles made meanwhile get recording handlers in place of their own.
    VehiclePresentationDouble()
    {
        // Both registrations belong to the vehicle class, not to one vehicle, so this double must
        // exist before the client vehicles under test are made.
        Talmor_ClientEntity_Vehicle::SetPresentation(this);
        Talmor_ClientEntity_Vehicle::SetHandlerFactory(&MakeRecordingHandler, this);
    }
    ~VehiclePresentationDouble() override
    {
        // Clearing both keeps a later vehicle from calling into a destroyed double.
        Talmor_ClientEntity_Vehicle::SetPresentation(nullptr);
        Talmor_ClientEntity_Vehicle::SetHandlerFactory(nullptr, nullptr);
    }
    // The factory is a plain function with a context pointer, so the double comes back through
    // pvThis. The cast must name the very type whose this pointer was registered in the
    // constructor.
    static Talmor_Vehicle_AnimationHandler* MakeRecordingHandler(Talmor_ClientEntity_Vehicle& rxVehicle, void* pvThis)
    {
        return static_cast<VehiclePresentationDouble*>(pvThis)->CreateAnimationHandler(rxVehicle.GetClassification(),
                                                                                       rxVehicle.GetGuid());
    }

    // Events exist for these hashes (the event is its hash); each plays at the given pitch.
    void AddEvent(u32 uHash, f32 fPitch = 1.0f) { m_afEventPitch[uHash] = fPitch; }
    // Goes from playing handles to their events, so an event counts as playing while at least one
    // of its handles does. Two plays of one event need two stops before this turns false.
    bool IsPlayingEvent(u32 uHash) const
    {
        for (s32 i : m_aiPlaying)
            if (m_auHandleEvent.at(i) == uHash)
                return true;
        return false;
    }

    // Made for the vehicles as they ask; the last one made of each vehicle is kept here (owned by it).
    std::map<u32, RecordingAnimationHandler*> m_axHandlers;
    // Runs before the vehicle receives the handler, which lets a test set its turret value or
    // message callback ahead of the vehicle's first use of it.
    std::function<void(RecordingAnimationHandler&, u16 usClassification, u32 uGuid)> m_fnOnHandlerMade;

    Talmor_Vehicle_AnimationHandler* CreateAnimationHandler(u16 usClassification, u32 uGuid)
    {
        RecordingAnimationHandler* pxHandler = new RecordingAnimationHandler;
        // A second handler for the same GUID replaces the first here. The map is not told when a
        // vehicle deletes its handler, so an entry may be read only while that vehicle lives.
        m_axHandlers[uGuid] = pxHandler;
        if (m_fnOnHandlerMade)
            m_fnOnHandlerMade(*pxHandler, usClassification, uGuid);
        return pxHandler;
    }
    // Shakes are not recorded: each start answers -1 and stops are ignored.
    s32 StartShake(u32, u32) override { return -1; }
    void StopShake(s32) override {}
    // An event that was not added answers 0, so 0 cannot serve as an event hash in a test. The
    // lookup uses count because operator[] would add the hash merely by asking.
    u32 FindSoundEvent(u32 uHash) override { return m_afEventPitch.count(uHash) ? uHash : 0; }
    s32 PlaySound(u32 uEvent, const Kelto_Vector_3& xAt, u32 uSource) override
    {
        // Handles count up from 1 and are not reused, so the records of a stopped sound never mix
        // with those of a later one.
        const s32 iHandle = m_iNextHandle++;
        m_aiPlaying.insert(iHandle);
        m_auHandleEvent[iHandle] = uEvent;
        // The sound starts at its event's pitch, and SetSoundPitch then changes this handle alone.
        // Events should come from AddEvent: operator[] gives an unknown one pitch 0 and adds it to
        // the known events.
        m_afPitch[iHandle] = m_afEventPitch[uEvent];
        m_axPlays.push_back({uEvent, iHandle, xAt, uSource});
        return iHandle;
    }
    bool IsSoundPlaying(s32 iHandle) override { return m_aiPlaying.count(iHandle) != 0; }
    // Holds moves only; the starting position is in m_axPlays. A handle missing here has not been
    // moved.
    void MoveSound(s32 iHandle, const Kelto_Vector_3& xAt) override { m_axPositions[iHandle] = xAt; }
    // A handle that was never played or given a pitch answers 1. A stopped one still answers its
    // last pitch, since StopSound leaves the pitch map alone.
    f32 GetSoundPitch(s32 iHandle) override
    {
        auto it = m_afPitch.find(iHandle);
        return it == m_afPitch.end() ? 1.0f : it->second;
    }
    void SetSoundPitch(s32 iHandle, f32 fPitch) override { m_afPitch[iHandle] = fPitch; }
    // Every call is noted, even for a handle that is not playing, so a repeated stop shows up as a
    // repeated entry. The handle's event stays on record, which lets a test trace a stopped handle
    // back to its sound.
    void StopSound(s32 iHandle) override
    {
        m_aiStopped.push_back(iHandle);
        m_aiPlaying.erase(iHandle);
    }

    // Its keys are also the list of events that exist, as FindSoundEvent checks them.
    std::map<u32, f32> m_afEventPitch;
    std::map<s32, u32> m_auHandleEvent;
    std::map<s32, f32> m_afPitch;
    std::map<s32, Kelto_Vector_3> m_axPositions;
    std::set<s32> m_aiPlaying;
    std::vector<Play> m_axPlays;
    std::vector<s32> m_aiStopped;
    s32 m_iNextHandle = 1;
};

// The vehicle brain: its target and what it was told.
class VehicleBrainDouble : public Talmor_VehicleBrainView
{
public:
    Kelto_Vector_3 GetVelocity() override { return m_xVelocity; }
    f32 GetAngularVelocity() override { return 0.0f; }
    u32 GetTargetGuid() override { return m_uTarget; }
    Kelto_Vector_3 GetTargetPosition() override { return m_xTargetPosition; }
    // Only the ID is kept, so a test can check which messages came and in what order, but not
    // their contents.
    void PostMessage(Kelto_Message* pxMessage) override { m_ausPosted.push_back(pxMessage->GetID()); }
    void PostDeactivation() override { ++m_uDeactivations; }
    // rxOut is written only when the actor is in m_axKnowledge; on false it keeps what the caller
    // put there.
    bool FindKnowledge(u32 uActorGuid, Talmor_VehicleKnowledge& rxOut) override
    {
        auto it = m_axKnowledge.find(uActorGuid);
        if (it == m_axKnowledge.end())
            return false;
        rxOut = it->second;
        return true;
    }
    void LearnOfAttacker(u32, u16, const Kelto_Vector_3&, const Kelto_Vector_3&, f32) override {}

    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The brain has no target until a test sets one.
    u32 m_uTarget = KELTO_GUID_UNREGISTERED;
    Kelto_Vector_3 m_xTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    std::vector<u16> m_ausPosted;
    u32 m_uDeactivations = 0;
    std::map<u32, Talmor_VehicleKnowledge> m_axKnowledge;
};

// The world around the server vehicles: every marker exists, every wreck is made (GUID WRECK),
// every passenger takes a target.
class VehicleWorldDouble : public Talmor_Vehicle_World
{
public:
    // All wrecks share this GUID and no entity is made for it, so wrecks are told apart by their
    // place in the two vectors below.
    static constexpr u32 WRECK = 7549;
    VehicleWorldDouble() { Talmor_Vehicle_World::Set(this); }
    ~VehicleWorldDouble() override { Talmor_Vehicle_World::Set(nullptr); }
    // No brain comes from the world; VehicleBrainDouble is a separate object that this class does
    // not hand out.
    Talmor_VehicleBrainView* CreateBrain(Talmor_ServerEntity_PhysicalObject&) override { return nullptr; }
    u32 CreateWreck(u32 uContainer, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uState,
                    const Talmor_PhysicalObject_DamageRequest&) override
    {
        // Both vectors grow together, so index i in each describes the same wreck: its state and
        // the blueprint it was asked for.
        m_auWreckStates.push_back(uState);
        m_auWreckBlueprints.push_back(uContainer);
        return WRECK;
    }
    bool AddTargetToPassenger(u32, u32) override { return true; }
    // Marker 0 is the one that is not found. The same point is written for it too, so callers must
    // go by the return value. A null pxPosition asks only whether the marker exists.
    bool FindMarker(Talmor_ServerEntity_PhysicalObject&, u32 uMarker, Kelto_Vector_3* pxPosition) override
    {
        if (pxPosition)
            *pxPosition = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        return uMarker != 0;
    }
    std::vector<u32> m_auWreckStates;
    std::vector<u32> m_auWreckBlueprints;
};

// A server actor that keeps what it is handed, in order.
class RecordingActor : public Talmor_ServerEntity_Actor
{
public:
    // The entity and physical object bases are virtual, so the most derived class has to construct
    // them itself. The GUID and class must therefore be repeated here and agree in all three.
    explicit RecordingActor(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_ACTOR, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_ACTOR, uGuid, true),
          Talmor_ServerEntity_Actor(TALMOR_ENTITYCLASS_ACTOR, uGuid)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        // Recorded before the real actor handles it, so messages that arrive as a result of this
        // one come later in m_axSeen. A message with no data gives an empty vector.
        m_axSeen.push_back({pxMessage->GetID(), pxMessage->GetFromGuid(),
                            std::vector<u8>(puc, puc + (puc ? pxMessage->GetDataSize() : 0))});
        return Talmor_ServerEntity_Actor::HandleMessage(pxMessage);
    }
    struct Seen
    {
        u16 usID;
        u32 uFrom;
        std::vector<u8> aucData;
    };
    std::vector<Seen> m_axSeen;
};

// Blueprints of the three kinds (blueprint type 0x14638F2C).
const u32 VEHICLE_TYPE = Talmor_ServerEntity_Vehicle::uBLUEPRINT_TYPE;
// TRUCK and TRUCK_ONE_CAP differ only in the flag for the second cap. TRUCK_SEATS is the seat list
// that the trucks and the car share, and PART is an empty blueprint used for every attachment.
const u32 TRUCK = 0x75010, TRUCK_ONE_CAP = 0x75011, TRUCK_SEATS = 0x75012, PART = 0x75013, WRECK_BLUEPRINT = 0x75014;
const u32 CAR = 0x75015, ARMOURED = 0x75016, ARMOURED_B = 0x75017, NO_SEATS = 0x75018;
// The eight seats take consecutive hashes from here, 0x75020 to 0x75027.
const u32 FIRST_SEAT = 0x75020;
// Seat u gets base + u, so seat 3 has marker 0x5EA73 and animation blueprint 0xA3, and a value
// seen in a test tells which seat it came from.
const u32 SEAT_MARKER_BASE = 0x5EA70, SEAT_ANIM_BLUEPRINT_BASE = 0xA0;
const u32 IDLE_ANIM = 0x1D1E, DISMOUNT_ANIM = 0xD15, DISMOUNT_ALERTED_ANIM = 0xD16, DISMOUNT_MARKER = 0xD0E;
// Values the kinds' blueprints give their doors, wreck states, hit parts and bullet-camera shots.
const u32 DOOR_DRIVER_ALERTED = 0xD00A, DOOR_DRIVER = 0xD00B, DOOR_PASSENGER_ALERTED = 0xD00C, DOOR_PASSENGER = 0xD00D;
const u32 DOOR_REAR_DRIVER = 0xD00E, DOOR_REAR_OTHER = 0xD00F;
const u32 WRECK_PLAIN = 0xE0, WRECK_CAP_0 = 0xE1, WRECK_CAP_1 = 0xE2, WRECK_CAPS_0_TO_3 = 0xE3;
const u32 HIT_CAP_0 = 0xF0, HIT_CAP_1 = 0xF1, BULLET_CAM = 0xF2;
const u32 IDLE_SOUND = 0x5A1, ENGINE_SOUND = 0x5A2, WHEEL_SOUND = 0x5A3, ENGINE_STOP_SOUND = 0x5A4;

// These helpers put the value's kind in the third field: 3 for a hash, 2 for a bool, 1 for a
// float. The value itself travels as 32 bits.
inline TestParam Hash(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }
inline TestParam Bool(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }
inline TestParam Float(u32 uKey, f32 f)
{
    u32 u;
    // Copies the float's bits rather than converting its value: 1.0f is stored as 0x3F800000, not
    // as 1.
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}

// m_xShow and m_xWorld are members, so they are registered before SetUp and outlast TearDown;
// vehicles that go away during TearDown still find both.
class WheeledVehicleFixture : public talmor_triggers_test::TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        Kelto_Blueprint_System::Reset();
        LoadTestBody(WriteTestBody(3, false, {{VEHICLE_TYPE, Blueprints()}}), false);
        Talmor_ServerEntity_Vehicle::InitialiseTrooperDismountOrders();
        // Without this FindSoundEvent would answer 0 for the sounds that the blueprints name.
        for (u32 u : {IDLE_SOUND, ENGINE_SOUND, WHEEL_SOUND, ENGINE_STOP_SOUND})
            m_xShow.AddEvent(u);
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the blueprint system is still up.
        TalmorTriggerFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
    }

    static std::vector<TestParam> Sounds()
    {
        return {Hash(0x19AEAF55, IDLE_SOUND), Hash(0x19B0AB52, ENGINE_SOUND), Hash(0xC2A2F737, WHEEL_SOUND),
                Hash(0xCF47C9CE, ENGINE_STOP_SOUND)};
    }
    static std::vector<TestBlueprint> Blueprints()
    {
        std::vector<TestBlueprint> ax;
        // The flag sets only the second cap's bool; WRECK_CAP_1 and HIT_CAP_1 are given either
        // way, so the two trucks show what the bool alone changes.
        auto Truck = [](bool bSecondCap) {
            std::vector<TestParam> axParams = {
                Hash(0x8C67E927, TRUCK_SEATS),    Hash(0xD51E173C, DOOR_DRIVER_ALERTED), Hash(0x3E15B30E, DOOR_DRIVER),
                Hash(0x23C651AB, DOOR_PASSENGER_ALERTED), Hash(0xF0606F3F, DOOR_PASSENGER),
                Hash(0x8B12535E, WRECK_PLAIN),    Hash(0x15FB245A, WRECK_CAP_0),         Hash(0xA9BFC829, WRECK_CAP_1),
                Hash(0x5CEA8288, WRECK_BLUEPRINT), Bool(0x54C07E4B, true),               Bool(0x1F93A184, bSecondCap),
                Hash(0xB9FB1D3F, HIT_CAP_0),      Hash(0x85BEEBE4, HIT_CAP_1),          Bool(0x267EBFD6, true),
                Hash(0xE7F12CEB, BULLET_CAM)};
            // The keys come from the client class, so the blueprint follows its attachment count.
            for (u32 u = 0; u < Talmor_ClientVehicle_Truck::uNUM_ATTACHMENTS; ++u)
                axParams.push_back(Hash(Talmor_ClientVehicle_Truck::GetDefaultAttachmentKey(u), PART));
            for (const TestParam& x : Sounds())
                axParams.push_back(x);
            return axParams;
        };
        ax.push_back({TRUCK, TRUCK, 0, Truck(true)});
        ax.push_back({TRUCK_ONE_CAP, TRUCK_ONE_CAP, 0, Truck(false)});
        std::vector<TestParam> axSeats;
        // Key and value step together: the last seat, u = 7, is key 0x992C9C22 with value 0x75027.
        for (u32 u = 0; u < 8; ++u)
            axSeats.push_back(Hash(0x992C9C1B + u, FIRST_SEAT + u));
        ax.push_back({TRUCK_SEATS, TRUCK_SEATS, 0, axSeats});
        for (u32 u = 0; u < 8; ++u)
        {
            std::vector<TestParam> axSeat = {
                Hash(0x25071620, SEAT_MARKER_BASE + u), Hash(0x611596E7, SEAT_ANIM_BLUEPRINT_BASE + u),
                Hash(0x2C62D79B, IDLE_ANIM),            Hash(0x782E5388, DISMOUNT_ANIM),
                Hash(0x0198B302, DISMOUNT_ALERTED_ANIM), Hash(0xD72F1582, DISMOUNT_MARKER)};
            // Each value is the low half of its own key, for example 0x0388 for 0x96B70388. The
            // twelve halves all differ, so a value identifies the key it was read from.
            for (u32 uKey : {0x96B70388u, 0xBA8B93D7u, 0x80B6ADECu, 0x80B6ADEDu, 0x2D316652u, 0xCA4B04AFu, 0x63D98D15u,
                             0x63D98D16u, 0x63D98D17u, 0x2E197FACu, 0x2E197FADu, 0x7A5D25D3u})
                axSeat.push_back(Hash(uKey, uKey & 0xFFFF));
            // Seven consecutive keys, the last being 0x91CC09F6 with value 0x9106.
            for (u32 v = 0; v < 7; ++v)
                axSeat.push_back(Hash(0x91CC09F0 + v, 0x9100 + v));
            ax.push_back({FIRST_SEAT + u, FIRST_SEAT + u, 0, axSeat});
        }
        // Unlike the truck, the car has rear doors, no alerted door values and no cap settings.
        std::vector<TestParam> axCar = {Hash(0x8C67E927, TRUCK_SEATS),   Hash(0x3E15B30E, DOOR_DRIVER),
                                        Hash(0xF0606F3F, DOOR_PASSENGER), Hash(0x4E7D3A10, DOOR_REAR_DRIVER),
                                        Hash(0x9D25747F, DOOR_REAR_OTHER), Hash(0x8B12535E, WRECK_PLAIN),
                                        Hash(0x5CEA8288, WRECK_BLUEPRINT)};
        for (u32 u = 0; u < Talmor_ClientVehicle_PassengerCar::uNUM_ATTACHMENTS; ++u)
            axCar.push_back(Hash(Talmor_ClientVehicle_PassengerCar::GetDefaultAttachmentKey(u), PART));
        for (const TestParam& x : Sounds())
            axCar.push_back(x);
        ax.push_back({CAR, CAR, 0, axCar});
        // Takes three separate flags and gives neither a seat list nor doors. ARMOURED sets all
        // three flags; ARMOURED_B sets only the middle one.
        auto Armoured = [](bool bA, bool bB, bool bC) {
            std::vector<TestParam> axParams = {Bool(0x5FCC1211, bA),          Bool(0x54C07E4B, bB),
                                               Bool(0x1F93A184, bC),          Hash(0x8B12535E, WRECK_PLAIN),
                                               Hash(0x15FB245A, WRECK_CAP_0), Hash(0xA9BFC829, WRECK_CAP_1),
                                               Hash(0xA91AE436, WRECK_CAPS_0_TO_3), Hash(0x5CEA8288, WRECK_BLUEPRINT)};
            for (u32 u = 0; u < Talmor_ClientVehicle_ArmouredCar::uNUM_ATTACHMENTS; ++u)
                axParams.push_back(Hash(Talmor_ClientVehicle_ArmouredCar::GetDefaultAttachmentKey(u), PART));
            for (u32 u = 0; u < Talmor_ClientVehicle_ArmouredCar::uNUM_FUEL_CAPS; ++u)
            {
                // Cap u gets hit part 0xF10 + u and bullet-camera shot 0xB10 + u, so cap 2 has
                // 0xF12 and 0xB12.
                axParams.push_back(Hash(Talmor_ClientVehicle_ArmouredCar::GetFuelCapHitPartKey(u), 0xF10 + u));
                axParams.push_back(Hash(Talmor_ClientVehicle_ArmouredCar::GetFuelCapBulletCamKey(u), 0xB10 + u));
            }
            for (const TestParam& x : Sounds())
                axParams.push_back(x);
            return axParams;
        };
        ax.push_back({ARMOURED, ARMOURED, 0, Armoured(true, true, true)});
        ax.push_back({ARMOURED_B, ARMOURED_B, 0, Armoured(false, true, false)});
        ax.push_back({PART, PART, 0, {}});
        // Carries the sounds and nothing else, for a vehicle whose blueprint names no seats.
        ax.push_back({NO_SEATS, NO_SEATS, 0, Sounds()});
        return ax;
    }

    // A vehicle of a kind as level data makes it.
    template <class T> static T* MakeServer(u16 usClass, u32 uGuid, u32 uBlueprint)
    {
        T* px = new T(usClass, uGuid, true);
        // Type and hash must both be set before ApplyOwnBlueprint, which takes no arguments and
        // has only the entity's own values to find its blueprint by.
        px->SetBlueprintTypeHash(VEHICLE_TYPE);
        px->SetBlueprintHash(uBlueprint);
        px->ApplyOwnBlueprint();
        return px;
    }
    // The client half made from the server half's create data, set up as a new client entity is.
    template <class C> C* Mirror(Talmor_ServerEntity_Vehicle& rxVehicle)
    {
        Kelto_Chunk_Memory_Stream xStream(4096, true);
        rxVehicle.WriteClientCreateData(xStream);
        // The position after writing is the number of bytes written, so the message carries
        // exactly the create data and not the whole buffer.
        const u32 uSize = xStream.GetPosition();
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, uSize, rxVehicle.GetClassification());
        std::memcpy(pxMessage->GetData(), xStream.GetBuffer(), uSize);
        pxMessage->SetFromGuid(rxVehicle.GetGuid());
        // Create is given no GUID of its own to use; the new entity takes the pending one and so
        // matches its server half. It is put back straight afterwards so that the next client
        // entity does not take it too.
        Kelto_Entity_System::SetPendingCreationGuid(rxVehicle.GetGuid());
        Kelto_Entity_Client* pxEntity = C::Create(pxMessage);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        // Gives null when nothing was created or the entity is of another kind. Callers get that
        // null back and should check it before use.
        C* pxClient = dynamic_cast<C*>(pxEntity);
        // One frame passes between creation and PostCreateInitialise, whether or not the creation
        // succeeded.
        Frame(0.05);
        if (pxClient)
            pxClient->PostCreateInitialise();
        return pxClient;
    }
    static Talmor_ClientEntity_Actor* ClientActor(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        pxActor->SetHealth(100.0f, 0.0f);
        return pxActor;
    }
    static RecordingActor* ServerActor(u32 uGuid, bool bActive = true)
    {
        RecordingActor* pxActor = new RecordingActor(uGuid);
        // With bActive false the actor starts with no state flags at all.
        pxActor->SetActiveValue(Kelto_Entity_StateFlags(bActive ? KELTO_ENTITY_STATE_ACTIVE : 0));
        pxActor->SetDestructible(true);
        pxActor->SetMaxHealth(100.0f);
        pxActor->SetHealth(100.0f);
        return pxActor;
    }
    // What left for the client machines since the last call, packed messages opened.
    std::vector<kelto_network_test::SentMessage> TakeSent(u16 usID)
    {
        // Messages may still sit in the send buffers; without the flush they would be missing now
        // and turn up in a later call.
        Kelto_Network::FlushMessageBuffers();
        std::vector<kelto_network_test::SentMessage> axOut;
        for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
            if (x.usID == usID)
                axOut.push_back(x);
        // Clears everything sent, not just the messages with usID. Calling this for one ID and
        // then for another loses the second kind, unless it was sent in between.
        m_xPlatform.m_axSent.clear();
        return axOut;
    }
    // A record handed to a client vehicle as the replication does.
    template <class R> static void Apply(Talmor_ClientEntity_Vehicle& rxClient, const R& xRecord, f32 fTime)
    {
        // The buffer is exactly the record's declared size, so Serialise must not write more than
        // uSIZE. Bytes it leaves alone arrive as 0.
        u8 aucData[R::uSIZE] = {};
        xRecord.Serialise(aucData);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, R::uSIZE, rxClient.GetClassification(), aucData);
        // The record's time travels on the message, not in its data, so a test can apply records
        // with any times it likes.
        pxMessage->SetTime(fTime);
        rxClient.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    static void Hand(Kelto_Entity& rxEntity, u16 usID, const void* pvData = nullptr, u32 uSize = 0, u32 uFrom = 1001)
    {
        // Calls the entity directly, without the network's queues, so the effects are there when
        // this returns. The message is freed at once, and a receiver that needs its data later
        // must copy it.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pvData);
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetToGuid(rxEntity.GetGuid());
        rxEntity.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }

    VehiclePresentationDouble m_xShow;
    VehicleWorldDouble m_xWorld;
};
} // namespace talmor_wheeledvehicle_test

#endif
