/*
 * Drives a vehicle's idle, engine and wheel sounds from a snapshot taken once per update.
 * Initialise resolves the sound events and pitch limits from the blueprint; until then the events
 * are 0 and nothing starts. Update plays either the idle sound or the engine and wheel sounds,
 * moving those already playing and restarting those that ended. Once the engine is off, it
 * silences everything, plays the stop sound at most once and does nothing more.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_enginesounds.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"

namespace
{
// Indexed like the enum below. The wheel key appears twice because each pair of wheels plays its
// own instance of the same sound.
const u32 SOUND_KEYS[Talmor_Vehicle_EngineSounds::uNUM_SOUNDS] = {
    Talmor_Vehicle_EngineSounds::uIDLE_SOUND, Talmor_Vehicle_EngineSounds::uENGINE_SOUND,
    Talmor_Vehicle_EngineSounds::uWHEEL_SOUND, Talmor_Vehicle_EngineSounds::uWHEEL_SOUND};

// Entries 0 and 1 form one pair, 2 and 3 the other; MakeFrame places a sound midway between the
// two of a pair.
const u32 WHEEL_MARKERS[4] = {0x8EEE4832, 0x4F311F51, 0xE9D961A8, 0x51A9349B};

enum : u32
{
    SOUND_IDLE = 0,
    SOUND_ENGINE = 1,
    SOUND_WHEELS_23 = 2,
    SOUND_WHEELS_01 = 3,
};

// Fetched anew for each use and possibly null, so callers test it before playing anything.
Talmor_ClientVehicle_Presentation* Sound() { return Talmor_ClientEntity_Vehicle::GetPresentation(); }
} // namespace

Talmor_Vehicle_EngineSounds::Talmor_Vehicle_EngineSounds()
    : m_uEngineStopEvent(0), m_fEnginePitchScale(1.0f), m_fEnginePitch(1.0f), m_fMinEnginePitch(0.0f),
      m_fMaxEnginePitch(10.0f), m_bEngineOff(false), m_bEngineOffHandled(false)
{
    for (u32 u = 0; u < uNUM_SOUNDS; ++u)
    {
        // A handle of -1 means no sound is held, an event of 0 means there is none to play. The
        // two must not be mixed up, as Stop tests for -1 and MoveOrStart tests both.
        m_aiSoundHandles[u] = -1;
        m_auSoundEvents[u] = 0;
    }
}

Kelto_Vector_3 Talmor_Vehicle_EngineSounds::GetMarkerPosition(Talmor_ClientEntity_Vehicle& rxVehicle, u32 uMarker)
{
    // A marker the model lacks stands at the vehicle itself.
    Kelto_Vector_3 xMarker;
    if (rxVehicle.GetMarkerTransform(uMarker, &xMarker, nullptr))
        return xMarker;
    // The qualified call bypasses virtual dispatch and takes that class's own position.
    return rxVehicle.Talmor_ClientEntity_PhysicalObject::GetPosition();
}

Talmor_Vehicle_EngineSounds::Frame Talmor_Vehicle_EngineSounds::MakeFrame(Talmor_ClientEntity_Vehicle& rxVehicle)
{
    Frame x;
    x.m_xPosition = rxVehicle.Talmor_ClientEntity_PhysicalObject::GetPosition();
    x.m_xWheels01 = Midpoint(GetMarkerPosition(rxVehicle, WHEEL_MARKERS[0]), GetMarkerPosition(rxVehicle, WHEEL_MARKERS[1]));
    x.m_xWheels23 = Midpoint(GetMarkerPosition(rxVehicle, WHEEL_MARKERS[2]), GetMarkerPosition(rxVehicle, WHEEL_MARKERS[3]));
    // The movement mode, not the speed, decides between idle and engine sounds.
    x.m_bMoving = rxVehicle.GetMovementMode() != 0;
    x.m_fSpeed = rxVehicle.GetVelocity();
    x.m_bDestroyed = rxVehicle.IsDestroyed();
    x.m_uSourceGuid = rxVehicle.GetGuid();
    return x;
}

void Talmor_Vehicle_EngineSounds::Initialise(const Kelto_Blueprint* pxBlueprint)
{
    if (!pxBlueprint)
        return;
    Talmor_ClientVehicle_Presentation* pxSound = Sound();
    for (u32 u = 0; u < uNUM_SOUNDS; ++u)
    {
        Kelto_Value xValue;
        // Without a presentation or a blueprint entry the event stays 0 and that sound remains
        // silent.
        if (pxSound && pxBlueprint->GetParameterValue(SOUND_KEYS[u], xValue))
            m_auSoundEvents[u] = pxSound->FindSoundEvent(pxBlueprint->GetBlueprintValueHash(SOUND_KEYS[u], 0));
    }
    m_fMinEnginePitch = pxBlueprint->GetBlueprintValueFloat(uMIN_ENGINE_PITCH, 0.0f);
    m_fMaxEnginePitch = pxBlueprint->GetBlueprintValueFloat(uMAX_ENGINE_PITCH, 10.0f);
    // Kept as the blueprint's hash and resolved when the engine stops, unlike the events above.
    m_uEngineStopEvent = pxBlueprint->GetBlueprintValueHash(uENGINE_STOP_SOUND, 0);
}

void Talmor_Vehicle_EngineSounds::Stop(s32& riHandle)
{
    if (riHandle == -1)
        return;
    if (Talmor_ClientVehicle_Presentation* pxSound = Sound())
        pxSound->StopSound(riHandle);
    // Cleared even without a presentation, so a repeated call returns at once.
    riHandle = -1;
}

// A sound that has ended is started again under a new handle, which is what keeps it going from
// update to update.
void Talmor_Vehicle_EngineSounds::MoveOrStart(s32& riHandle, u32 uEvent, const Kelto_Vector_3& xAt, u32 uSourceGuid)
{
    Talmor_ClientVehicle_Presentation* pxSound = Sound();
    if (!pxSound)
        return;
    if (riHandle != -1 && pxSound->IsSoundPlaying(riHandle))
        pxSound->MoveSound(riHandle, xAt);
    else if (uEvent != 0)
        riHandle = pxSound->PlaySound(uEvent, xAt, uSourceGuid);
}

void Talmor_Vehicle_EngineSounds::StopAll()
{
    for (u32 u = 0; u < uNUM_SOUNDS; ++u)
        Stop(m_aiSoundHandles[u]);
}

void Talmor_Vehicle_EngineSounds::UpdateSilenced() { StopAll(); }

Kelto_Vector_3 Talmor_Vehicle_EngineSounds::Midpoint(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB)
{
    const Kelto_Vector_3 xToA = xA - xB;
    const f32 fDistance = xToA.Magnitude();
    // Coinciding points would divide by zero below. This happens, for instance, when both markers
    // are missing and stand at the vehicle.
    if (fDistance <= 0.0f)
        return xB;
    // Goes from B half the distance towards A. With A at (4, 0, 0) and B at the origin the
    // distance is 4, the unit direction (1, 0, 0) and the result (2, 0, 0).
    return xB + xToA * (1.0f / fDistance) * (fDistance * 0.5f);
}

void Talmor_Vehicle_EngineSounds::Update(const Frame& xFrame)
{
    Talmor_ClientVehicle_Presentation* pxSound = Sound();
    if (m_bEngineOff)
    {
        // Lets the stop sound through on the first update after the switch-off alone. A destroyed
        // vehicle uses up that chance silently.
        if (!m_bEngineOffHandled)
        {
            m_bEngineOffHandled = true;
            StopAll();
            // Played once and forgotten.
            if (!xFrame.m_bDestroyed && pxSound && m_uEngineStopEvent != 0)
                if (const u32 uStop = pxSound->FindSoundEvent(m_uEngineStopEvent))
                    pxSound->PlaySound(uStop, xFrame.m_xPosition, xFrame.m_uSourceGuid);
        }
        return;
    }
    if (!xFrame.m_bMoving)
    {
        Stop(m_aiSoundHandles[SOUND_ENGINE]);
        Stop(m_aiSoundHandles[SOUND_WHEELS_23]);
        Stop(m_aiSoundHandles[SOUND_WHEELS_01]);
        MoveOrStart(m_aiSoundHandles[SOUND_IDLE], m_auSoundEvents[SOUND_IDLE], xFrame.m_xPosition, xFrame.m_uSourceGuid);
        return;
    }
    Stop(m_aiSoundHandles[SOUND_IDLE]);
    if (pxSound)
    {
        s32& riEngine = m_aiSoundHandles[SOUND_ENGINE];
        // The pitch is adjusted only while the engine sound is already playing; the update that
        // starts it just records the scale.
        if (riEngine != -1 && pxSound->IsSoundPlaying(riEngine))
        {
            pxSound->MoveSound(riEngine, xFrame.m_xPosition);
            const f32 fTarget = xFrame.m_fSpeed * fPITCH_PER_SPEED * m_fEnginePitchScale;
            // The pitch climbs by at most one step per update but drops to a lower target at once.
            // From 1.0 towards 5.0 it gains fPITCH_RISE_PER_FRAME each time; from 5.0 towards 1.0
            // it gets there in one update.
            if (fTarget > m_fEnginePitch + fPITCH_RISE_PER_FRAME)
                m_fEnginePitch += fPITCH_RISE_PER_FRAME;
            else
                m_fEnginePitch = fTarget;
            // The limited value is stored, so the next rise starts from it. With the default
            // limits 0 and 10, a target of 12 ends at 10.
            if (m_fEnginePitch < m_fMinEnginePitch)
                m_fEnginePitch = m_fMinEnginePitch;
            if (m_fEnginePitch > m_fMaxEnginePitch)
                m_fEnginePitch = m_fMaxEnginePitch;
            pxSound->SetSoundPitch(riEngine, m_fEnginePitch);
        }
        else if (m_auSoundEvents[SOUND_ENGINE] != 0)
        {
            riEngine = pxSound->PlaySound(m_auSoundEvents[SOUND_ENGINE], xFrame.m_xPosition, xFrame.m_uSourceGuid);
            // The pitch the sound starts with scales the later targets; a failed start falls back
            // to 1. m_fEnginePitch is not reset, so after a stop the climb resumes from the last
            // pitch.
            m_fEnginePitchScale = riEngine == -1 ? 1.0f : pxSound->GetSoundPitch(riEngine);
        }
    }
    MoveOrStart(m_aiSoundHandles[SOUND_WHEELS_23], m_auSoundEvents[SOUND_WHEELS_23], xFrame.m_xWheels23,
                xFrame.m_uSourceGuid);
    MoveOrStart(m_aiSoundHandles[SOUND_WHEELS_01], m_auSoundEvents[SOUND_WHEELS_01], xFrame.m_xWheels01,
                xFrame.m_uSourceGuid);
}
