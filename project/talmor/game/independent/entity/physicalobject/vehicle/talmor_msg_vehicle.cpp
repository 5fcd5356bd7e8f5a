/*
 * Moves vehicle state from the server to the clients as flat records. Fill copies a server vehicle
 * into a record, Serialise lays the record out as consecutive 32-bit words, and Read rebuilds it
 * from those bytes. Records nest: the car record holds the vehicle record, the truck and armoured
 * car hold the car record, and the tank builds straight on the vehicle record. Nothing in the
 * bytes names a field, so each write helper and its read helper must go through the fields in the
 * same order. Register separately describes the fields to Kelto_NetMsg, with offsets, ranges and
 * change thresholds.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

namespace
{
// Field offsets for the registrations. Writer and Reader go by order alone and never look at
// these, so the two descriptions have to be kept in step by hand.
typedef Talmor_Msg_VehicleOffsets O;

// A cursor over the caller's buffer. It keeps no length, so the buffer must have room for the
// whole record before the first write.
class Writer
{
public:
    explicit Writer(u8* pucOut) : m_pucOut(pucOut) {}
    void U32(u32 u)
    {
        // Low byte first whatever the machine's own byte order: 0x01020304 goes out as 04 03 02
        // 01.
        for (u32 i = 0; i < 4; ++i)
            m_pucOut[m_uAt++] = static_cast<u8>(u >> (8 * i));
    }
    void F32(f32 f)
    {
        u32 u;
        // Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, where
        // a cast would give 1.
        std::memcpy(&u, &f, sizeof(u));
        U32(u);
    }
    void Vector(const Kelto_Vector_3& x)
    {
        F32(x.x);
        F32(x.y);
        F32(x.z);
    }

private:
    u8* m_pucOut;
    u32 m_uAt = 0;
};

// The counterpart of Writer. It has no length either; the Read methods compare the size with uSIZE
// before they make one.
class Reader
{
public:
    explicit Reader(const u8* pucData) : m_pucData(pucData) {}
    u32 U32()
    {
        u32 u = 0;
        // The cast comes before the shift because a u8 would otherwise be promoted to a signed
        // int, and a top byte of 0x80 or more shifted by 24 does not fit in one.
        for (u32 i = 0; i < 4; ++i)
            u |= static_cast<u32>(m_pucData[m_uAt++]) << (8 * i);
        return u;
    }
    f32 F32()
    {
        const u32 u = U32();
        f32 f;
        std::memcpy(&f, &u, sizeof(f));
        return f;
    }
    Kelto_Vector_3 Vector()
    {
        // Three separate statements fix the order of the reads. As arguments of one constructor
        // call they could be evaluated in any order, which would mix up the components.
        const f32 x = F32();
        const f32 y = F32();
        const f32 z = F32();
        return Kelto_Vector_3(x, y, z);
    }

private:
    const u8* m_pucData;
    u32 m_uAt = 0;
};

// The bits needed for a count of values.
u32 BitsFor(u32 uValues)
{
    // Finds the smallest power of two that is not below the count: 4 values need 2 bits, 5 need 3,
    // and a single value needs 0. The count must not exceed 2^31, or the shift would run past the
    // width of a u32.
    u32 uBits = 0;
    while ((1u << uBits) < uValues)
        ++uBits;
    return uBits;
}

// For values between -1 and 1. The vision timers fit because SetVisionTimer stores them as a
// fraction of fTIMER_SCALE.
void RegisterUnitFloat(Kelto_NetMsg& rxNetMsg, const char* szName, u32 uOffset)
{
    rxNetMsg.RegisterField_CompressedFloat(szName, Kelto_FieldType_CompressedFloat, uOffset, 32, 8, -1.0f, 1.0f, 1,
                                           Kelto_Threshold_AnyChange, 0.01f);
}

// Registers a plain uint, not just a yes or no: the destroyed-wheel flags and the passenger count
// go through here too.
void RegisterFlag(Kelto_NetMsg& rxNetMsg, const char* szName, u32 uOffset)
{
    rxNetMsg.RegisterField(szName, Kelto_FieldType_uint, uOffset, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
}

// Also carries the car's m_xVelocity, whose length need not be 1, so a field type that assumes
// unit vectors would not do here.
void RegisterDirection(Kelto_NetMsg& rxNetMsg, const char* szName, u32 uOffset)
{
    rxNetMsg.RegisterField(szName, Kelto_FieldType_CompressedVector3, uOffset, 96, 1, Kelto_Threshold_Magnitude, 0.0001f);
}

// Expects three adjacent words from uFirstOffset: the two timers at +0 and +4, the knowledge state
// at +8. This is the order WriteVision uses. The state gets 2 bits, enough for 0 to 3.
void RegisterVision(Kelto_NetMsg& rxNetMsg, u32 uFirstOffset)
{
    RegisterUnitFloat(rxNetMsg, "m_fVisionTimer_Player1", uFirstOffset);
    RegisterUnitFloat(rxNetMsg, "m_fVisionTimer_Player2", uFirstOffset + 4);
    rxNetMsg.RegisterField_uint_bits("m_eKnowledgeState", Kelto_FieldType_uint_bits, uFirstOffset + 8, 32, BitsFor(4), 1,
                                     Kelto_Threshold_AnyChange);
}

// The fields a car adds to the vehicle record, shared by the car, truck and armoured car. The tank
// does not use them.
void RegisterCarFields(Kelto_NetMsg& rxNetMsg)
{
    rxNetMsg.RegisterField_CompressedFloat("m_fMovementAngle", Kelto_FieldType_CompressedFloat, O::uCAR_MOVEMENT_ANGLE,
                                           32, 10, -7.0f, 7.0f, 1, Kelto_Threshold_AnyChange, 0.01f);
    RegisterDirection(rxNetMsg, "m_xTargetTurnDirection", O::uCAR_TARGET_TURN_DIRECTION);
    RegisterDirection(rxNetMsg, "m_xVelocity", O::uCAR_VELOCITY);
}

// The shared shape of every registration: declines all but the client update and a pair already there.
bool Register(u16 usMessageID, u16 usClassification, u8 ucNumFields, u32 uSize, void (*pfnFields)(Kelto_NetMsg&))
{
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
        return false;
    const Kelto_NetMsg* pxExisting = Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification);
    // An object found under another classification does not count as a duplicate; both parts of
    // the pair have to match.
    const bool bExists = pxExisting && pxExisting->GetEntityClassification() == usClassification;
    KELTO_ASSERT(!bExists, "already exists");
    if (bExists)
        return false;
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    // Field count and size are announced before any field is registered. They come from the
    // record's own constants, so a new field means updating those for every record that contains
    // it.
    pxNetMsg->BeginRegistration(usMessageID, usClassification, ucNumFields, static_cast<u16>(uSize));
    // From the innermost record outwards: physical object, vehicle, then whatever the kind adds. A
    // kind's callback must therefore leave out the first two, or they would be registered twice.
    Talmor_Msg_PhysicalObject_ClientUpdateCompact::RegisterFields(*pxNetMsg);
    Talmor_Msg_Vehicle_ClientUpdate::RegisterFields(*pxNetMsg);
    if (pfnFields)
        pfnFields(*pxNetMsg);
    pxNetMsg->EndRegistration();
    return true;
}

// Writes 13 words, 52 bytes, at the head of every record. Adding or moving a field here shifts
// everything behind it in all the kinds, and ReadCompact must change with it.
void WriteCompact(Writer& x, const Talmor_Msg_PhysicalObject_ClientUpdateCompact& p)
{
    x.U32(p.m_uTalmorPhysicalObjectFlags);
    x.F32(p.m_xOrientation.x);
    x.F32(p.m_xOrientation.y);
    x.F32(p.m_xOrientation.z);
    x.F32(p.m_xOrientation.w);
    x.Vector(p.m_xPosition);
    x.F32(p.m_fHealth);
    x.U32(p.m_uPhysicalObjectFlags);
    x.U32(p.m_uParentGuid);
    x.U32(p.m_uParentMarkerHashID);
    x.U32(p.m_uBlueprintHashID);
}

void ReadCompact(Reader& r, Talmor_Msg_PhysicalObject_ClientUpdateCompact& p)
{
    p.m_uTalmorPhysicalObjectFlags = r.U32();
    p.m_xOrientation.x = r.F32();
    p.m_xOrientation.y = r.F32();
    p.m_xOrientation.z = r.F32();
    p.m_xOrientation.w = r.F32();
    p.m_xPosition = r.Vector();
    p.m_fHealth = r.F32();
    p.m_uPhysicalObjectFlags = r.U32();
    p.m_uParentGuid = r.U32();
    p.m_uParentMarkerHashID = r.U32();
    p.m_uBlueprintHashID = r.U32();
}

// Adds 6 words to the 13 of the physical object: 76 bytes in all. The movement mode sits between
// the two speeds, and ReadVehicle relies on that.
void WriteVehicle(Writer& x, const Talmor_Msg_Vehicle_ClientUpdate& v)
{
    WriteCompact(x, v.m_xBase);
    x.F32(v.m_fVelocity);
    x.U32(v.m_eMovementMode);
    x.F32(v.m_fAngVelocity);
    x.U32(v.m_uIsVehicleDestroyed);
    x.U32(v.m_uWheelsDestroyedFlags);
    x.U32(v.m_uPassengerCount);
}

void ReadVehicle(Reader& r, Talmor_Msg_Vehicle_ClientUpdate& v)
{
    ReadCompact(r, v.m_xBase);
    v.m_fVelocity = r.F32();
    v.m_eMovementMode = r.U32();
    v.m_fAngVelocity = r.F32();
    v.m_uIsVehicleDestroyed = r.U32();
    v.m_uWheelsDestroyedFlags = r.U32();
    v.m_uPassengerCount = r.U32();
}

// Adds 7 words to the vehicle's 76 bytes, one for the angle and three for each vector: 104 bytes.
void WriteCar(Writer& x, const Talmor_Msg_PassengerCar_ClientUpdate& c)
{
    WriteVehicle(x, c.m_xVehicle);
    x.F32(c.m_fMovementAngle);
    x.Vector(c.m_xTargetTurnDirection);
    x.Vector(c.m_xVelocity);
}

void ReadCar(Reader& r, Talmor_Msg_PassengerCar_ClientUpdate& c)
{
    ReadVehicle(r, c.m_xVehicle);
    c.m_fMovementAngle = r.F32();
    c.m_xTargetTurnDirection = r.Vector();
    c.m_xVelocity = r.Vector();
}

// Three words, 12 bytes. The timers go out as the stored fractions; scaling happens only in
// GetVisionTimer and SetVisionTimer.
void WriteVision(Writer& x, const Talmor_Msg_VehicleVision& v)
{
    x.F32(v.m_afVisionTimers[0]);
    x.F32(v.m_afVisionTimers[1]);
    x.U32(v.m_eKnowledgeState);
}

void ReadVision(Reader& r, Talmor_Msg_VehicleVision& v)
{
    v.m_afVisionTimers[0] = r.F32();
    v.m_afVisionTimers[1] = r.F32();
    v.m_eKnowledgeState = r.U32();
}

// One limiter for all vision records, so the cap on reports holds across vehicles and not for each
// one. It is built on first use.
Kelto_ReportLimiter& SlotReports()
{
    static Kelto_ReportLimiter s_x;
    return s_x;
}
} // namespace

// ---------------------------------------------------------------------------
// The vehicle record

bool Talmor_Msg_Vehicle_ClientUpdate::Register(u16 usMessageID, u16 usClassification)
{
    // The leading :: is needed: inside the class, plain Register would find this two-argument
    // member and hide the shared helper. Null means that no fields follow the vehicle's own.
    return ::Register(usMessageID, usClassification, ucNUM_FIELDS, uSIZE, nullptr);
}

// Registers only the vehicle's own six fields; the shared Register adds the physical object's
// before them.
void Talmor_Msg_Vehicle_ClientUpdate::RegisterFields(Kelto_NetMsg& rxNetMsg)
{
    // The lower limit can be 0 because Fill sends a magnitude, which is never negative.
    rxNetMsg.RegisterField_CompressedFloat("m_fVelocity", Kelto_FieldType_CompressedFloat, O::uVELOCITY, 32, 26, 0.0f,
                                           65535.0f, 1, Kelto_Threshold_AnyChange, 0.001f);
    rxNetMsg.RegisterField_uint_bits("m_eMovementMode", Kelto_FieldType_uint_bits, O::uMOVEMENT_MODE, 32,
                                     BitsFor(Talmor_ServerEntity_Vehicle::NUM_MOVEMENT_MODES), 1,
                                     Kelto_Threshold_AnyChange);
    RegisterUnitFloat(rxNetMsg, "m_fAngVelocity", O::uANG_VELOCITY);
    RegisterFlag(rxNetMsg, "m_uIsVehicleDestroyed", O::uIS_DESTROYED);
    RegisterFlag(rxNetMsg, "m_uWheelsDestroyedFlags", O::uWHEELS_DESTROYED);
    RegisterFlag(rxNetMsg, "m_uPassengerCount", O::uPASSENGER_COUNT);
}

void Talmor_Msg_Vehicle_ClientUpdate::Fill(Talmor_ServerEntity_Vehicle& rxVehicle)
{
    m_xBase.SetFromObject(rxVehicle);
    // The speeds are the brain's: without one they keep what they held (zeros in a fresh record). The
    // vehicle's own state goes out either way, so that a vehicle without a brain still shows its destruction.
    if (Talmor_VehicleBrainView* pxBrain = rxVehicle.GetVehicleBrain())
    {
        Kelto_Vector_3 xVelocity = pxBrain->GetVelocity();
        // Only ground speed counts, so climbing or falling adds nothing: a velocity of (3, 5, 4)
        // gives 5. The magnitude also drops the direction, so reversing reads the same as driving
        // forward.
        xVelocity.y = 0.0f;
        m_fVelocity = xVelocity.Magnitude();
        m_fAngVelocity = pxBrain->GetAngularVelocity();
    }
    m_eMovementMode = static_cast<u32>(rxVehicle.GetMovementMode());
    m_uIsVehicleDestroyed = rxVehicle.IsDestroyed() ? 1u : 0u;
    m_uWheelsDestroyedFlags = rxVehicle.GetWheelsDestroyedFlags();
    m_uPassengerCount = rxVehicle.GetPassengerCount();
}

void Talmor_Msg_Vehicle_ClientUpdate::Serialise(u8* pucOut) const
{
    Writer x(pucOut);
    WriteVehicle(x, *this);
}

bool Talmor_Msg_Vehicle_ClientUpdate::Read(const u8* pucData, u32 uSize)
{
    // Checked before anything is read, so a refused buffer leaves the record as it was. A longer
    // buffer is accepted and its extra bytes are ignored.
    if (!pucData || uSize < uSIZE)
        return false;
    Reader r(pucData);
    ReadVehicle(r, *this);
    return true;
}

// ---------------------------------------------------------------------------
// Passenger car and truck

bool Talmor_Msg_PassengerCar_ClientUpdate::Register(u16 usMessageID, u16 usClassification)
{
    return ::Register(usMessageID, usClassification, ucNUM_FIELDS, uSIZE, &RegisterCarFields);
}

// Covers the car's additions only; the vehicle's fields have to be registered separately.
void Talmor_Msg_PassengerCar_ClientUpdate::RegisterFields(Kelto_NetMsg& rxNetMsg) { RegisterCarFields(rxNetMsg); }

void Talmor_Msg_PassengerCar_ClientUpdate::Fill(Talmor_ServerEntity_Vehicle& rxVehicle)
{
    m_xVehicle.Fill(rxVehicle);
    m_fMovementAngle = rxVehicle.GetMovementAngle();
    m_xTargetTurnDirection = rxVehicle.GetTargetTurnDirection();
    // The full vector, height included, unlike the flat speed in the vehicle record. Without a
    // brain it keeps its earlier value, while the angle and turn direction above come from the
    // vehicle itself and are refreshed regardless.
    if (Talmor_VehicleBrainView* pxBrain = rxVehicle.GetVehicleBrain())
        m_xVelocity = pxBrain->GetVelocity();
}

void Talmor_Msg_PassengerCar_ClientUpdate::Serialise(u8* pucOut) const
{
    Writer x(pucOut);
    WriteCar(x, *this);
}

bool Talmor_Msg_PassengerCar_ClientUpdate::Read(const u8* pucData, u32 uSize)
{
    if (!pucData || uSize < uSIZE)
        return false;
    Reader r(pucData);
    ReadCar(r, *this);
    return true;
}

bool Talmor_Msg_Truck_ClientUpdate::Register(u16 usMessageID, u16 usClassification)
{
    // The lambda must stay without captures, since only then does it convert to the plain function
    // pointer that the shared Register takes.
    return ::Register(usMessageID, usClassification, ucNUM_FIELDS, uSIZE, [](Kelto_NetMsg& rxNetMsg) {
        RegisterCarFields(rxNetMsg);
        RegisterFlag(rxNetMsg, "m_uDriverHasDismounted", O::uTRUCK_DRIVER_DISMOUNTED);
    });
}

// The dismounted state is the caller's to supply; nothing here asks the vehicle for it.
void Talmor_Msg_Truck_ClientUpdate::Fill(Talmor_ServerEntity_Vehicle& rxVehicle, bool bDriverHasDismounted)
{
    m_xCar.Fill(rxVehicle);
    m_uDriverHasDismounted = bDriverHasDismounted ? 1u : 0u;
}

void Talmor_Msg_Truck_ClientUpdate::Serialise(u8* pucOut) const
{
    Writer x(pucOut);
    // The car's 104 bytes come first and the flag makes it 108, so the truck record begins exactly
    // like a car record.
    WriteCar(x, m_xCar);
    x.U32(m_uDriverHasDismounted);
}

bool Talmor_Msg_Truck_ClientUpdate::Read(const u8* pucData, u32 uSize)
{
    if (!pucData || uSize < uSIZE)
        return false;
    Reader r(pucData);
    ReadCar(r, m_xCar);
    m_uDriverHasDismounted = r.U32();
    return true;
}

// ---------------------------------------------------------------------------
// Vision timers

f32 Talmor_Msg_VehicleVision::GetVisionTimer(s32 iPlayerSlot) const
{
    // Turns the stored fraction back into a time: 0.5 gives half of fTIMER_SCALE. A slot other
    // than 0 or 1 gets the whole scale, the same answer as a stored 1.0.
    if (iPlayerSlot == 0 || iPlayerSlot == 1)
        return m_afVisionTimers[iPlayerSlot] * fTIMER_SCALE;
    return fTIMER_SCALE;
}

void Talmor_Msg_VehicleVision::SetVisionTimer(f32 fValue, s32 iPlayerSlot)
{
    if (iPlayerSlot == iALL_PLAYERS)
    {
        // 1.0 is the stored form of a full timer; GetVisionTimer answers fTIMER_SCALE for it.
        m_afVisionTimers[0] = 1.0f;
        m_afVisionTimers[1] = 1.0f;
        return;
    }
    if (iPlayerSlot != 0 && iPlayerSlot != 1)
    {
        // A player without one of the two slots: the set of players is the server's, so say it a few times only.
        KELTO_LIMITED_ASSERTF(SlotReports(), "Vision timers currently cannot be set for more than 2 players (slot %d).",
                              iPlayerSlot);
        return;
    }
    // The inverse of GetVisionTimer. Dividing keeps a timer between 0 and fTIMER_SCALE within the
    // range registered for the field.
    m_afVisionTimers[iPlayerSlot] = fValue / fTIMER_SCALE;
}

// Goes through the players, not the slots: a slot that no listed player holds keeps the timer it
// had, and an empty list leaves the record untouched.
void Talmor_Msg_VehicleVision::Fill(Talmor_ServerEntity_Vehicle& rxVehicle)
{
    Talmor_VehicleBrainView* pxBrain = rxVehicle.GetVehicleBrain();
    Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& rxInfos = Talmor_ServerEntity_PlayerInfo::GetList();
    for (Talmor_ServerEntity_PlayerInfo_It it(&rxInfos, false); !it.IsFinished(); it.Next())
    {
        const Talmor_ServerEntity_PlayerInfo* pxInfo = it.GetCurrent();
        Talmor_VehicleKnowledge xKnowledge;
        // The value for a player the brain knows nothing about, or for a vehicle without a brain.
        // It is stored as 1.0.
        f32 fTimer = fTIMER_SCALE;
        // Knowledge is filed under the GUID of the player's puppet, while the result is stored
        // under the player's slot.
        if (pxBrain && pxBrain->FindKnowledge(pxInfo->GetPuppetGUID(), xKnowledge))
        {
            m_eKnowledgeState = xKnowledge.m_uState;
            fTimer = xKnowledge.m_fVisionTimer;
            // States 0 and 2 keep their own timer unless it is negative. State 1 gives 0 whatever
            // the timer says, and any other state counts as no knowledge even if its timer is
            // valid.
            if (xKnowledge.m_uState == 0 || xKnowledge.m_uState == 2)
            {
                if (fTimer < 0.0f)
                    fTimer = fNO_KNOWLEDGE;
            }
            else if (xKnowledge.m_uState == 1)
                fTimer = 0.0f;
            else
                fTimer = fNO_KNOWLEDGE;
            // The marker must not reach the division in SetVisionTimer, so it becomes a full
            // timer. State 0 with a timer of -1 turns into fNO_KNOWLEDGE, then fTIMER_SCALE, and
            // is stored as 1.0. The exact comparison works because the marker was assigned from
            // the same constant.
            if (fTimer == fNO_KNOWLEDGE)
                fTimer = fTIMER_SCALE;
        }
        else
            m_eKnowledgeState = 0;
        // For a player outside slots 0 and 1 this reports a limited number of times and stores
        // nothing.
        SetVisionTimer(fTimer, pxInfo->GetPlayerSlot());
    }
}

// ---------------------------------------------------------------------------
// Armoured car and tank

bool Talmor_Msg_ArmouredCar_ClientUpdate::Register(u16 usMessageID, u16 usClassification)
{
    return ::Register(usMessageID, usClassification, ucNUM_FIELDS, uSIZE, [](Kelto_NetMsg& rxNetMsg) {
        RegisterCarFields(rxNetMsg);
        RegisterUnitFloat(rxNetMsg, "m_fTimeToPlayTurretAnimUntil", O::uARMOURED_TURRET_ANIM_TIME);
        RegisterFlag(rxNetMsg, "m_uTurretAnimDirectionIsLeft", O::uARMOURED_TURRET_ANIM_LEFT);
        RegisterDirection(rxNetMsg, "m_xTurretAimDir", O::uARMOURED_TURRET_AIM);
        // Takes the offset of the first timer only; RegisterVision works out the other two from
        // it.
        RegisterVision(rxNetMsg, O::uARMOURED_VISION_1);
    });
}

// The turret values are passed in by the caller; the car part and the vision timers are gathered
// from the vehicle.
void Talmor_Msg_ArmouredCar_ClientUpdate::Fill(Talmor_ServerEntity_Vehicle& rxVehicle, f32 fTimeToPlayTurretAnimUntil,
                                              bool bTurretAnimDirectionIsLeft, const Kelto_Vector_3& xTurretAimDir)
{
    m_xCar.Fill(rxVehicle);
    m_fTimeToPlayTurretAnimUntil = fTimeToPlayTurretAnimUntil;
    m_uTurretAnimDirectionIsLeft = bTurretAnimDirectionIsLeft ? 1u : 0u;
    m_xTurretAimDir = xTurretAimDir;
    m_xVision.Fill(rxVehicle);
}

void Talmor_Msg_ArmouredCar_ClientUpdate::Serialise(u8* pucOut) const
{
    Writer x(pucOut);
    // 104 bytes of car, 20 of turret and 12 of vision: 136 in all.
    WriteCar(x, m_xCar);
    x.F32(m_fTimeToPlayTurretAnimUntil);
    x.U32(m_uTurretAnimDirectionIsLeft);
    x.Vector(m_xTurretAimDir);
    WriteVision(x, m_xVision);
}

bool Talmor_Msg_ArmouredCar_ClientUpdate::Read(const u8* pucData, u32 uSize)
{
    if (!pucData || uSize < uSIZE)
        return false;
    Reader r(pucData);
    ReadCar(r, m_xCar);
    m_fTimeToPlayTurretAnimUntil = r.F32();
    m_uTurretAnimDirectionIsLeft = r.U32();
    m_xTurretAimDir = r.Vector();
    ReadVision(r, m_xVision);
    return true;
}

// Has no car fields, so a tank sends neither a movement angle nor a velocity vector, just the
// speeds of the vehicle record.
bool Talmor_Msg_Tank_ClientUpdate::Register(u16 usMessageID, u16 usClassification)
{
    return ::Register(usMessageID, usClassification, ucNUM_FIELDS, uSIZE, [](Kelto_NetMsg& rxNetMsg) {
        RegisterUnitFloat(rxNetMsg, "m_fTimeToPlayTurretAnimUntil", O::uTANK_TURRET_ANIM_TIME);
        RegisterFlag(rxNetMsg, "m_uTurretAnimDirectionIsLeft", O::uTANK_TURRET_ANIM_LEFT);
        RegisterDirection(rxNetMsg, "m_xMGAimDir", O::uTANK_MG_AIM);
        RegisterDirection(rxNetMsg, "m_xTurretAimDir", O::uTANK_TURRET_AIM);
        RegisterFlag(rxNetMsg, "m_uDriverKilled", O::uTANK_DRIVER_KILLED);
        RegisterVision(rxNetMsg, O::uTANK_VISION_1);
    });
}

void Talmor_Msg_Tank_ClientUpdate::Fill(Talmor_ServerEntity_Vehicle& rxVehicle, f32 fTimeToPlayTurretAnimUntil,
                                       bool bTurretAnimDirectionIsLeft, const Kelto_Vector_3& xMGAimDir,
                                       const Kelto_Vector_3& xTurretAimDir, bool bDriverKilled)
{
    m_xVehicle.Fill(rxVehicle);
    m_fTimeToPlayTurretAnimUntil = fTimeToPlayTurretAnimUntil;
    m_uTurretAnimDirectionIsLeft = bTurretAnimDirectionIsLeft ? 1u : 0u;
    m_xMGAimDir = xMGAimDir;
    m_xTurretAimDir = xTurretAimDir;
    m_uDriverKilled = bDriverKilled ? 1u : 0u;
    m_xVision.Fill(rxVehicle);
}

void Talmor_Msg_Tank_ClientUpdate::Serialise(u8* pucOut) const
{
    Writer x(pucOut);
    // 76 bytes of vehicle, 36 of turret, gun and driver state, and 12 of vision: 124 in all.
    WriteVehicle(x, m_xVehicle);
    x.F32(m_fTimeToPlayTurretAnimUntil);
    x.U32(m_uTurretAnimDirectionIsLeft);
    x.Vector(m_xMGAimDir);
    x.Vector(m_xTurretAimDir);
    x.U32(m_uDriverKilled);
    WriteVision(x, m_xVision);
}

bool Talmor_Msg_Tank_ClientUpdate::Read(const u8* pucData, u32 uSize)
{
    if (!pucData || uSize < uSIZE)
        return false;
    Reader r(pucData);
    ReadVehicle(r, m_xVehicle);
    m_fTimeToPlayTurretAnimUntil = r.F32();
    m_uTurretAnimDirectionIsLeft = r.U32();
    // Machine gun first, then turret, as in Serialise. Both are plain vectors, so swapping them
    // would still compile and pass the size check while exchanging the two aims.
    m_xMGAimDir = r.Vector();
    m_xTurretAimDir = r.Vector();
    m_uDriverKilled = r.U32();
    ReadVision(r, m_xVision);
    return true;
}
