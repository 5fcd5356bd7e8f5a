#ifndef TALMOR_MSG_VEHICLE_H
#define TALMOR_MSG_VEHICLE_H

// The replicated state of the four vehicle kinds: one client-update record per
// kind, each beginning with the vehicle record, which itself begins with the
// compact physical-object record. The server vehicles fill them; the
// replication sends the fields that changed. Byte offsets are the wire
// description's and are checked below. The armoured car and the tank carry the
// vehicle's vision timer on each of the two players, indexed by player slot
// (0 and 1): on the dedicated server the players' GUIDs do not start at a
// fixed number.

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"

class Talmor_ServerEntity_Vehicle;

struct Talmor_Msg_Vehicle_ClientUpdate
{
    static constexpr u32 uSIZE = 76;
    static constexpr u8 ucNUM_FIELDS = 14;

    // The registration of the plain vehicle record (no class uses it): declines any message but the
    // client update; a second registration of a pair is reported and declined.
    static bool Register(u16 usMessageID, u16 usClassification);
    // The vehicle's fields into a description, after the physical object's.
    static void RegisterFields(Kelto_NetMsg& rxNetMsg);
    // The physical object's part, then (when the vehicle has a brain) the vehicle's fields.
    void Fill(Talmor_ServerEntity_Vehicle& rxVehicle);
    // The record's bytes field by field (little-endian, as the wire description reads them).
    void Serialise(u8* pucOut) const;
    // False when fewer than uSIZE bytes are given.
    bool Read(const u8* pucData, u32 uSize);

    Talmor_Msg_PhysicalObject_ClientUpdateCompact m_xBase{};
    f32 m_fVelocity = 0.0f;
    u32 m_eMovementMode = 0;
    f32 m_fAngVelocity = 0.0f;
    u32 m_uIsVehicleDestroyed = 0;
    u32 m_uWheelsDestroyedFlags = 0;
    u32 m_uPassengerCount = 0;
};

struct Talmor_Msg_PassengerCar_ClientUpdate
{
    static constexpr u32 uSIZE = 104;
    static constexpr u8 ucNUM_FIELDS = 17;

    static bool Register(u16 usMessageID, u16 usClassification);
    static void RegisterFields(Kelto_NetMsg& rxNetMsg);
    void Fill(Talmor_ServerEntity_Vehicle& rxVehicle);
    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);

    Talmor_Msg_Vehicle_ClientUpdate m_xVehicle{};
    f32 m_fMovementAngle = 0.0f;
    Kelto_Vector_3 m_xTargetTurnDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

struct Talmor_Msg_Truck_ClientUpdate
{
    static constexpr u32 uSIZE = 108;
    static constexpr u8 ucNUM_FIELDS = 18;

    static bool Register(u16 usMessageID, u16 usClassification);
    // The passenger-car part, then the truck's driver flag.
    void Fill(Talmor_ServerEntity_Vehicle& rxVehicle, bool bDriverHasDismounted);
    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);

    Talmor_Msg_PassengerCar_ClientUpdate m_xCar{};
    u32 m_uDriverHasDismounted = 0;
};

// The per-player vision timers and the knowledge state of the armoured car and the tank.
struct Talmor_Msg_VehicleVision
{
    static constexpr u32 uNUM_PLAYERS = 2;
    // The timer value (seconds, 100 for "no knowledge") a field of 1 stands for.
    static constexpr f32 fTIMER_SCALE = 100.0f;
    static constexpr f32 fNO_KNOWLEDGE = 1.0e30f;
    // Passed for the slot where every player is meant.
    static constexpr s32 iALL_PLAYERS = -1;

    // The timer of a player slot × 100; 100 for any slot the record does not carry.
    f32 GetVisionTimer(s32 iPlayerSlot) const;
    // iALL_PLAYERS sets both fields to 1 and ignores the value; slot 0 or 1 sets that field to
    // value / 100; any other slot is reported (rate-limited) and changes nothing.
    void SetVisionTimer(f32 fValue, s32 iPlayerSlot);
    // For every server player info in list order: the knowledge the vehicle's brain holds of the
    // player's actor becomes the player's timer, and the knowledge state that of the last player.
    void Fill(Talmor_ServerEntity_Vehicle& rxVehicle);

    f32 m_afVisionTimers[uNUM_PLAYERS] = {0.0f, 0.0f};
    u32 m_eKnowledgeState = 0;
};

struct Talmor_Msg_ArmouredCar_ClientUpdate
{
    static constexpr u32 uSIZE = 136;
    static constexpr u8 ucNUM_FIELDS = 23;

    static bool Register(u16 usMessageID, u16 usClassification);
    // The passenger-car part, the turret state the armoured car gives, then the vision timers.
    void Fill(Talmor_ServerEntity_Vehicle& rxVehicle, f32 fTimeToPlayTurretAnimUntil, bool bTurretAnimDirectionIsLeft,
              const Kelto_Vector_3& xTurretAimDir);
    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);
    f32 GetVisionTimer(s32 iPlayerSlot) const { return m_xVision.GetVisionTimer(iPlayerSlot); }
    void SetVisionTimer(f32 fValue, s32 iPlayerSlot) { m_xVision.SetVisionTimer(fValue, iPlayerSlot); }

    Talmor_Msg_PassengerCar_ClientUpdate m_xCar{};
    f32 m_fTimeToPlayTurretAnimUntil = 0.0f;
    u32 m_uTurretAnimDirectionIsLeft = 0;
    Kelto_Vector_3 m_xTurretAimDir = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Talmor_Msg_VehicleVision m_xVision{};
};

struct Talmor_Msg_Tank_ClientUpdate
{
    static constexpr u32 uSIZE = 124;
    static constexpr u8 ucNUM_FIELDS = 22;

    static bool Register(u16 usMessageID, u16 usClassification);
    // The vehicle part, the turret and machine-gun state the tank gives, its driver flag, then the
    // vision timers.
    void Fill(Talmor_ServerEntity_Vehicle& rxVehicle, f32 fTimeToPlayTurretAnimUntil, bool bTurretAnimDirectionIsLeft,
              const Kelto_Vector_3& xMGAimDir, const Kelto_Vector_3& xTurretAimDir, bool bDriverKilled);
    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);
    f32 GetVisionTimer(s32 iPlayerSlot) const { return m_xVision.GetVisionTimer(iPlayerSlot); }
    void SetVisionTimer(f32 fValue, s32 iPlayerSlot) { m_xVision.SetVisionTimer(fValue, iPlayerSlot); }

    Talmor_Msg_Vehicle_ClientUpdate m_xVehicle{};
    f32 m_fTimeToPlayTurretAnimUntil = 0.0f;
    u32 m_uTurretAnimDirectionIsLeft = 0;
    Kelto_Vector_3 m_xMGAimDir = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xTurretAimDir = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uDriverKilled = 0;
    Talmor_Msg_VehicleVision m_xVision{};
};

// Wire offsets of the fields behind the physical object's record.
struct Talmor_Msg_VehicleOffsets
{
    static constexpr u32 uVELOCITY = 52;
    static constexpr u32 uMOVEMENT_MODE = 56;
    static constexpr u32 uANG_VELOCITY = 60;
    static constexpr u32 uIS_DESTROYED = 64;
    static constexpr u32 uWHEELS_DESTROYED = 68;
    static constexpr u32 uPASSENGER_COUNT = 72;
    static constexpr u32 uCAR_MOVEMENT_ANGLE = 76;
    static constexpr u32 uCAR_TARGET_TURN_DIRECTION = 80;
    static constexpr u32 uCAR_VELOCITY = 92;
    static constexpr u32 uTRUCK_DRIVER_DISMOUNTED = 104;
    static constexpr u32 uARMOURED_TURRET_ANIM_TIME = 104;
    static constexpr u32 uARMOURED_TURRET_ANIM_LEFT = 108;
    static constexpr u32 uARMOURED_TURRET_AIM = 112;
    static constexpr u32 uARMOURED_VISION_1 = 124;
    static constexpr u32 uARMOURED_VISION_2 = 128;
    static constexpr u32 uARMOURED_KNOWLEDGE = 132;
    static constexpr u32 uTANK_TURRET_ANIM_TIME = 76;
    static constexpr u32 uTANK_TURRET_ANIM_LEFT = 80;
    static constexpr u32 uTANK_MG_AIM = 84;
    static constexpr u32 uTANK_TURRET_AIM = 96;
    static constexpr u32 uTANK_DRIVER_KILLED = 108;
    static constexpr u32 uTANK_VISION_1 = 112;
    static constexpr u32 uTANK_VISION_2 = 116;
    static constexpr u32 uTANK_KNOWLEDGE = 120;
};

#endif
