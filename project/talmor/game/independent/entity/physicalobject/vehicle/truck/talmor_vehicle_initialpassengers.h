#ifndef TALMOR_VEHICLE_INITIALPASSENGERS_H
#define TALMOR_VEHICLE_INITIALPASSENGERS_H

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/network/kelto_message.h"

class Kelto_Blueprint;
class Kelto_Chunk_Stream;
class Talmor_ServerEntity_Actor;
class Talmor_ServerEntity_Vehicle;

// The initial passengers the level puts into a truck's or a passenger car's seats, and how they
// are seated, activated, detached and attached again.
class Talmor_Vehicle_InitialPassengers
{
public:
    static constexpr u32 uMAX_SEATS = 8;
    // The seat-set and seat blueprints.
    static constexpr u32 uSEAT_BLUEPRINT_TYPE = 0x14638F2C;
    static constexpr u32 uSEAT_SET = 0x8C67E927;
    static constexpr u32 uFIRST_SEAT = 0x992C9C1B;
    static constexpr u32 uSEAT_MARKER = 0x25071620;
    static constexpr u32 uSET_PAUSED_SIZE = 8;

    // How an actor records the seat it holds in one kind of vehicle.
    using SeatSetter = void (Talmor_ServerEntity_Actor::*)(u32 uSeat, bool bIn);

    explicit Talmor_Vehicle_InitialPassengers(u32 uNumSeats);

    u32 GetNumSeats() const { return m_uNumSeats; }
    u32 GetGuid(u32 uSeat) const { return uSeat < m_uNumSeats ? m_auGuids[uSeat] : KELTO_GUID_UNREGISTERED; }
    void SetGuid(u32 uSeat, u32 uGuid)
    {
        if (uSeat < m_uNumSeats)
            m_auGuids[uSeat] = uGuid;
    }
    u32 CountOccupied() const;
    // Every entry naming the GUID becomes empty.
    void Remove(u32 uGuid);
    // Whether every initial passenger has its client actor.
    bool AllHaveClientActors() const;
    // The seat blueprint of a seat through the vehicle blueprint's seat set: null when any is missing.
    static const Kelto_Blueprint* FindSeatSet(const Kelto_Blueprint* pxVehicleBlueprint);
    // Puts each initial passenger into its seat of the vehicle by the seat set of the vehicle's
    // blueprint and records the seat on its actor. Without a seat set nobody is seated; a seat the
    // set does not name stays empty.
    void Seat(Talmor_ServerEntity_Vehicle& rxVehicle, SeatSetter pfnSetSeat) const;
    // Hands each initial passenger that is not active the activation through the network, then
    // pauses its brain at once.
    void ActivateWaiting(u32 uVehicleGuid) const;
    // Unlinks every initial passenger linked to a parent.
    void Detach() const;
    // Links every initial passenger without physics to the parent at its seat marker and moves it
    // to the vehicle. A missing seat blueprint, seat marker or actor ends the pass.
    void Attach(const Kelto_Blueprint* pxVehicleBlueprint, u32 uParentGuid, const Kelto_Vector_3& xPosition,
                const Kelto_Matrix_3x3& xOrientation) const;

    void Read(Kelto_Chunk_Stream& xStream);
    void Write(Kelto_Chunk_Stream& xStream) const;

private:
    // The seat blueprint the seat set names for a seat with an initial passenger; 0 for an empty seat.
    u32 OccupiedSeatHash(const Kelto_Blueprint& xSeatSet, u32 uSeat) const;

    u32 m_uNumSeats;
    u32 m_auGuids[uMAX_SEATS];
};

#endif
