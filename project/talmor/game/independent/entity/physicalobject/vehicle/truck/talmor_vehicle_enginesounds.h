#ifndef TALMOR_VEHICLE_ENGINESOUNDS_H
#define TALMOR_VEHICLE_ENGINESOUNDS_H

// The idle, engine and wheel sounds of the wheeled vehicles (truck, armoured car, passenger car).
// They play through the client vehicles' presentation; without one nothing is found and nothing
// plays. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;
class Talmor_ClientEntity_Vehicle;

// Sounds 0 (idle), 1 (engine), 2 (wheels 2 and 3) and 3 (wheels 0 and 1) of one vehicle.
class Talmor_Vehicle_EngineSounds
{
public:
    static constexpr u32 uNUM_SOUNDS = 4;
    static constexpr u32 uIDLE_SOUND = 0x19AEAF55;
    static constexpr u32 uENGINE_SOUND = 0x19B0AB52;
    static constexpr u32 uWHEEL_SOUND = 0xC2A2F737;
    static constexpr u32 uENGINE_STOP_SOUND = 0xCF47C9CE;
    static constexpr u32 uMIN_ENGINE_PITCH = 0xF2F66440;
    static constexpr u32 uMAX_ENGINE_PITCH = 0x865834D2;
    // The engine pitch rises by at most this much a frame and falls at once.
    static constexpr f32 fPITCH_RISE_PER_FRAME = 0.001f;
    static constexpr f32 fPITCH_PER_SPEED = 0.1f;

    // Where the sounds play this frame and what the vehicle is doing.
    struct Frame
    {
        Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 m_xWheels01 = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 m_xWheels23 = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        bool m_bMoving = false;
        // The replicated speed.
        f32 m_fSpeed = 0.0f;
        bool m_bDestroyed = false;
        u32 m_uSourceGuid = 0;
    };

    Talmor_Vehicle_EngineSounds();

    // The vehicle's frame: the sounds at its position and the midpoints of its wheel markers
    // (a missing marker counts as the position), moving in any movement mode but 0.
    static Frame MakeFrame(Talmor_ClientEntity_Vehicle& rxVehicle);
    // The position of a marker of the vehicle's model; the vehicle's position when it has none.
    static Kelto_Vector_3 GetMarkerPosition(Talmor_ClientEntity_Vehicle& rxVehicle, u32 uMarker);

    // Finds the four events the blueprint names and reads the pitch bounds and the engine-stop event.
    void Initialise(const Kelto_Blueprint* pxBlueprint);
    // The truck's and the passenger car's frame: once the engine is off the sounds stop, the
    // engine-stop event plays once (never for a destroyed vehicle), and nothing plays again.
    void Update(const Frame& xFrame);
    // The armoured car's frame after its destruction: every frame the four sounds are stopped.
    void UpdateSilenced();
    // Stops every set handle (the event fades out as it does) and forgets it.
    void StopAll();

    void SetEngineOff() { m_bEngineOff = true; }
    bool IsEngineOff() const { return m_bEngineOff; }
    bool IsEngineOffHandled() const { return m_bEngineOffHandled; }
    f32 GetEnginePitch() const { return m_fEnginePitch; }
    f32 GetEnginePitchScale() const { return m_fEnginePitchScale; }
    f32 GetMinEnginePitch() const { return m_fMinEnginePitch; }
    f32 GetMaxEnginePitch() const { return m_fMaxEnginePitch; }
    s32 GetHandle(u32 uSound) const { return uSound < uNUM_SOUNDS ? m_aiSoundHandles[uSound] : -1; }
    u32 GetEvent(u32 uSound) const { return uSound < uNUM_SOUNDS ? m_auSoundEvents[uSound] : 0; }

    // B plus the unit vector from B to A times half the distance: just B when A equals B.
    static Kelto_Vector_3 Midpoint(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB);

    // Shared with the armoured car's turret sounds: stop a set handle and forget it; move a playing
    // sound, or start it (when its event exists) at volume 1 and pitch 1.
    static void Stop(s32& riHandle);
    static void MoveOrStart(s32& riHandle, u32 uEvent, const Kelto_Vector_3& xAt, u32 uSourceGuid);

private:
    s32 m_aiSoundHandles[uNUM_SOUNDS];
    // 0: the event was not found.
    u32 m_auSoundEvents[uNUM_SOUNDS];
    u32 m_uEngineStopEvent;
    f32 m_fEnginePitchScale;
    f32 m_fEnginePitch;
    f32 m_fMinEnginePitch;
    f32 m_fMaxEnginePitch;
    bool m_bEngineOff;
    bool m_bEngineOffHandled;
};

#endif
