/*
 * Flies the engine's current camera from a control map and stores camera poses in numbered slots.
 * All the code works on one shared state object, which holds the controls, slots, speeds and
 * smoothed rates. Initialise allocates the controls, fills slots from the camera file and exposes
 * the tunables to the console; Update then turns control values into a new position and
 * orientation each time it is called. The load command only raises a flag that the next Update
 * serves, while the save command copies the camera into its slot at once. Camera position and
 * angles are not kept here but read back from Kelto_Camera on every update, so movement continues
 * from wherever the camera was last put.
 */
#include "kelto/independent/camera/kelto_flycam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/animation/kelto_cliententity_animpreviewobject.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

namespace
{
const char* const szCAMERA_FILE = "default.cam.txt";
// Bounds the pitch Euler angle in Update. Taken as radians it is 85 degrees, so the view stops
// short of straight up or down, where yaw and roll would turn about the same axis.
const f32 fPITCH_LIMIT = 1.4835298f;
const f32 fPREVIEW_DISTANCE = 8.0f;

// Lives until the program ends, which the console relies on: Initialise hands it the addresses of
// several of these fields.
struct FlyCamState
{
    Kelto_ControlMap xControls;
    Kelto_FlyCam_FileStorage xStorage;
    int iCurrentIndex = 0;
    bool bLoadRequest = false;
    // The velocity and the three rates carry over between updates and are advanced only while
    // bUseAccel is on.
    Kelto_Vector_3 xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 fRollRate = 0.0f, fPitchRate = 0.0f, fYawRate = 0.0f;
    f32 fDeadZone = 0.266f;
    bool bInvertY = false;
    bool bUseAccel = false;
    f32 fTurnNormal = 2.0f, fTurnSlow = 0.5f, fTurnAccel = 10.0f;
    f32 fMoveFast = 20.0f, fMoveNormal = 5.0f, fMoveSlow = 0.5f, fMoveAccel = 20.0f;
};

// The state is built on first call, so no other static object's construction order matters.
FlyCamState& S()
{
    static FlyCamState s_xState;
    return s_xState;
}

// Fields are counted by single spaces: two in a row make an empty field, which is not valid.
bool NextField(const char*& rpc, char* pcField, u32 uSize)
{
    // Only the end of the text gives false. "3  7" therefore yields "3", an empty field and "7",
    // while a single trailing space adds no field.
    if (!*rpc)
        return false;
    u32 u = 0;
    while (*rpc && *rpc != ' ')
    {
        // An overlong field is cut to fit the buffer but still consumed whole, so the next call
        // starts at the next field.
        if (u + 1 < uSize)
            pcField[u++] = *rpc;
        ++rpc;
    }
    pcField[u] = 0;
    if (*rpc == ' ')
        ++rpc;
    return true;
}

// Accepts an optional sign and plain digits: "7", "+7" and "0" pass, "07", "7a" and "" do not. On
// failure ri is left alone.
bool ParseInt(const char* sz, int& ri)
{
    const char* p = sz;
    if (*p == '+' || *p == '-')
        ++p;
    if (!*p)
        return false;
    // A leading zero followed by further digits is not a slot number.
    if (p[0] == '0' && p[1] != 0)
        return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9')
            return false;
    // Nine digits at most, sign not counted, keeps the value within a 32-bit int, so atoi cannot
    // overflow.
    if (std::strlen(p) > 9)
        return false;
    ri = std::atoi(sz);
    return true;
}

// Optional sign, digits, optional fraction, optional trailing f.
bool ParseFloat(const char* sz, f32& rf)
{
    const char* p = sz;
    if (*p == '+' || *p == '-')
        ++p;
    bool bDigits = false;
    while (*p >= '0' && *p <= '9')
        ++p, bDigits = true;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, bDigits = true;
    }
    if (*p == 'f')
        ++p;
    // At least one digit must have been seen and nothing may follow. ".5", "5." and "1.5f" pass;
    // ".", "f" and "1e5" fail, as exponents are not read.
    if (!bDigits || *p)
        return false;
    // Forty digits overflow a float: a camera at infinity would poison every derived value.
    rf = std::strtof(sz, nullptr);
    return std::isfinite(rf);
}

// Moves a value towards its target by at most fStep and lands exactly on it instead of
// overshooting. With a target of 5 and a step of 2, 0 goes to 2, 4, then 5.
f32 ApproachValue(f32 fValue, f32 fTarget, f32 fStep)
{
    if (fValue < fTarget)
        return fValue + fStep > fTarget ? fTarget : fValue + fStep;
    if (fValue > fTarget)
        return fValue - fStep < fTarget ? fTarget : fValue - fStep;
    return fValue;
}
} // namespace

// ---------------------------------------------------------------------------
// The slots

Kelto_FlyCam_FileStorage::Kelto_FlyCam_FileStorage() { Reset(); }

void Kelto_FlyCam_FileStorage::Reset()
{
    for (u32 u = 0; u < NUM_SLOTS; ++u)
    {
        m_axPositions[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_axOrientations[u].SetIdentity();
    }
}

void Kelto_FlyCam_FileStorage::GetPosRot(s32 iSlot, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const
{
    if (iSlot < 0 || iSlot >= static_cast<s32>(NUM_SLOTS))
    {
        KELTO_ASSERT(false, "Kelto_FlyCam_FileStorage::GetPosRot - Invalid index");
        return;
    }
    rxPosition = m_axPositions[iSlot];
    rxOrientation = m_axOrientations[iSlot];
}

void Kelto_FlyCam_FileStorage::SetPosRot(s32 iSlot, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (iSlot < 0 || iSlot >= static_cast<s32>(NUM_SLOTS))
    {
        KELTO_ASSERT(false, "Kelto_FlyCam_FileStorage::SetPosRot - Invalid index");
        return;
    }
    m_axPositions[iSlot] = xPosition;
    m_axOrientations[iSlot] = xOrientation;
}

// Line layout: slot, three position numbers, then nine matrix elements row by row, divided by
// single spaces. The slot is written only at the end, so a rejected line leaves it unchanged; when
// two lines name the same slot, the later one wins.
bool Kelto_FlyCam_FileStorage::ReadLine(const char* szLine)
{
    const char* p = szLine;
    // Larger than the line buffer in ReadCameraFile, so no field from the file is ever cut.
    char acField[1024];
    int iSlot = 0;
    if (!NextField(p, acField, sizeof(acField)) || !ParseInt(acField, iSlot) || iSlot < 0 ||
        iSlot >= static_cast<int>(NUM_SLOTS))
        return false;
    f32 afPosition[3];
    for (f32& rf : afPosition)
        if (!NextField(p, acField, sizeof(acField)) || !ParseFloat(acField, rf))
            return false;
    // An accepted line's missing or unreadable orientation element keeps the identity's.
    const Kelto_Matrix_3x3& rxIdentity = Kelto_Maths::IdentityMatrix3x3;
    f32 afElements[9] = {rxIdentity.e11, rxIdentity.e12, rxIdentity.e13, rxIdentity.e21, rxIdentity.e22,
                         rxIdentity.e23, rxIdentity.e31, rxIdentity.e32, rxIdentity.e33};
    for (f32& rf : afElements)
    {
        // Parsed into a temporary because ParseFloat writes its output even when it then rejects
        // an overflowing number. A bad field still uses up its place, so the elements after it
        // stay aligned.
        f32 f = 0.0f;
        if (NextField(p, acField, sizeof(acField)) && ParseFloat(acField, f))
            rf = f;
    }
    const Kelto_Matrix_3x3 xOrientation(afElements[0], afElements[1], afElements[2], afElements[3], afElements[4],
                                        afElements[5], afElements[6], afElements[7], afElements[8]);
    SetPosRot(iSlot, Kelto_Vector_3(afPosition[0], afPosition[1], afPosition[2]), xOrientation);
    return true;
}

// ---------------------------------------------------------------------------
// The camera

void Kelto_FlyCam::ReadCameraFile(const char* szPath)
{
    const s32 iHandle = Kelto_FileAccess::Open(szPath, true);
    if (iHandle == KELTO_INVALID_HANDLE)
        return;
    char acLine[1023];
    for (;;)
    {
        const u32 uLength = Kelto_FileAccess::ReadLine(iHandle, acLine, sizeof(acLine));
        if (uLength == 0)
            break;
        // The result is ignored on purpose of continuing: a rejected line does not stop the lines
        // after it from loading.
        S().xStorage.ReadLine(acLine);
    }
    Kelto_FileAccess::Close(iHandle, true);
}

void Kelto_FlyCam::Initialise()
{
    FlyCamState& s = S();
    // Allocates only when the map is empty, so a repeated Initialise keeps the existing mappings.
    if (s.xControls.GetNumberOfMappings() == 0)
        s.xControls.Allocate(NUM_CONTROLS);
    ReadCameraFile(szCAMERA_FILE);
    // This one variable stands for the whole group: if it is already registered, none of the items
    // below is added again.
    if (!Kelto_CommandConsole::FindVar(u"Camera.FlyCam.CurrentIndex"))
    {
        // The largest finite float, which leaves the speeds without a practical upper limit.
        const f32 fMax = 3.4028235e38f;
        // The range must match the slots of the storage, since load and save pass this index
        // straight to it.
        Kelto_CommandConsole::AddVar_Int(u"Camera.FlyCam.CurrentIndex", &s.iCurrentIndex, 0, 9);
        Kelto_CommandConsole::AddCmd_Void(u"Camera.FlyCam.LoadPosRot", &Command_LoadPosRot);
        Kelto_CommandConsole::AddCmd_Void(u"Camera.FlyCam.SavePosRot", &Command_SavePosRot);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.DeadZone", &s.fDeadZone, 0.0f, 0.3f);
        Kelto_CommandConsole::AddVar_Bool(u"Camera.FlyCam.Behaviour.InvertY", &s.bInvertY);
        Kelto_CommandConsole::AddVar_Bool(u"Camera.FlyCam.Behaviour.UseAccel", &s.bUseAccel);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Turn.Normal", &s.fTurnNormal, 0.0f, fMax);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Turn.Slow", &s.fTurnSlow, 0.0f, fMax);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Turn.Accel", &s.fTurnAccel, 0.0f, fMax);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Move.Fast", &s.fMoveFast, 0.0f, fMax);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Move.Normal", &s.fMoveNormal, 0.0f, fMax);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Move.Slow", &s.fMoveSlow, 0.0f, fMax);
        Kelto_CommandConsole::AddVar_Float(u"Camera.FlyCam.Behaviour.Move.Accel", &s.fMoveAccel, 0.0f, fMax);
    }
    Platform_FlyCamInitialiseHook();
}

void Kelto_FlyCam::Shutdown()
{
    S().xControls.Free();
    Platform_FlyCamShutdownHook();
}

void Kelto_FlyCam::ResetControlMap()
{
    S().xControls.Free();
    // The count must cover indices 0 to 14, the ones Update reads.
    S().xControls.Allocate(NUM_CONTROLS);
}

void Kelto_FlyCam::Update()
{
    FlyCamState& s = S();
    const bool bOverridden = Kelto_ControlManager::HasOverrides();
    // Served before the override test, so a slot can be loaded even while the controls are
    // overridden. Otherwise flight goes on in the same call from the loaded pose, because position
    // and angles are read from the camera further down.
    if (s.bLoadRequest)
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        s.xStorage.GetPosRot(s.iCurrentIndex, xPosition, xOrientation);
        Kelto_Camera::SetPosition(xPosition, false);
        Kelto_Camera::SetOrientationFromQuat(Kelto_Quat(xOrientation));
    }
    s.bLoadRequest = false;
    if (bOverridden)
        return;
    Kelto_ControlMap& c = s.xControls;
    // While control 11 is held and a preview object is found, the controls drive that object and
    // the camera stays put. The first of 12, 13 and 14 that is positive wins. With no object
    // found, normal flight continues.
    if (c.GetValue(11) > 0.0f)
        if (Kelto_ClientEntity_AnimPreviewObject* pxPreview = Kelto_ClientEntity_AnimPreviewObject::FindNearest(fPREVIEW_DISTANCE))
        {
            if (c.GetValue(12) > 0.0f)
                pxPreview->NextAnimation();
            else if (c.GetValue(13) > 0.0f)
                pxPreview->PreviousAnimation();
            else if (c.GetValue(14) > 0.0f)
                pxPreview->TogglePause();
            c.Update();
            return;
        }
    const f32 dt = Kelto_Timers::GetFrameTime();
    // Control 7 outranks 6, which outranks 8. With the default speeds, 7 fully on gives 40, 6 at
    // half gives 12.5, 8 fully on gives 0.5, and none gives 5.
    f32 fSpeed = s.fMoveNormal;
    if (c.GetValue(7) > 0.0f)
        fSpeed = Kelto_Maths::Lerp(s.fMoveFast, 2.0f * s.fMoveFast, c.GetValue(7));
    else if (c.GetValue(6) > 0.0f)
        fSpeed = Kelto_Maths::Lerp(s.fMoveNormal, s.fMoveFast, c.GetValue(6));
    else if (c.GetValue(8) != 0.0f)
        fSpeed = Kelto_Maths::Lerp(s.fMoveNormal, s.fMoveSlow, c.GetValue(8));
    // Turning is slowed by control 8 alone, even when 7 or 6 decides the movement speed.
    const f32 fTurn = Kelto_Maths::Lerp(s.fTurnNormal, s.fTurnSlow, c.GetValue(8));
    f32 fRoll = c.GetValue(3), fPitch = c.GetValue(4), fYaw = c.GetValue(5);
    Kelto_Vector_3 m(c.GetValue(1), c.GetValue(2), c.GetValue(0));
    const bool bLevel = c.GetValue(9) > 0.0f;
    const bool bToggleInvert = c.GetValue(10) > 0.0f;
    Kelto_Vector_3 xPosition = Kelto_Camera::GetPosition();
    Kelto_Euler_3 xEuler = Kelto_Camera::GetEulerAngles();
    const Kelto_Quat xQuat(Kelto_Camera::GetOrientation());
    // Every control needed below has been copied to a local by now, so this step uses the values
    // from before the update.
    c.Update();
    m = m * fSpeed;
    fRoll *= fTurn;
    fPitch *= fTurn;
    fYaw *= fTurn;
    // Smoothing works on speeds per second and so must come before the scaling by dt. An
    // acceleration of 0 skips it for that group, and the requested speed applies at once.
    if (s.bUseAccel)
    {
        if (s.fMoveAccel > 0.0f)
        {
            const f32 fStep = s.fMoveAccel * dt;
            s.xVelocity = Kelto_Vector_3(ApproachValue(s.xVelocity.x, m.x, fStep), ApproachValue(s.xVelocity.y, m.y, fStep),
                                         ApproachValue(s.xVelocity.z, m.z, fStep));
            m = s.xVelocity;
        }
        if (s.fTurnAccel > 0.0f)
        {
            // With the defaults and a frame of 0.02 s the step is 0.2, so a turn rate climbs from
            // 0 to 2 in ten updates.
            const f32 fStep = s.fTurnAccel * dt;
            s.fRollRate = ApproachValue(s.fRollRate, fRoll, fStep);
            s.fPitchRate = ApproachValue(s.fPitchRate, fPitch, fStep);
            s.fYawRate = ApproachValue(s.fYawRate, fYaw, fStep);
            fRoll = s.fRollRate;
            fPitch = s.fPitchRate;
            fYaw = s.fYawRate;
        }
    }
    m = m * dt;
    fRoll *= dt;
    fPitch *= dt;
    fYaw *= dt;
    // The movement is in camera space and is rotated by the orientation from before this update's
    // turn.
    xPosition = xPosition + xQuat.RotateVector(m);
    xEuler.x += s.bInvertY ? -fPitch : fPitch;
    xEuler.x = Kelto_Maths::ClampToRange(xEuler.x, -fPITCH_LIMIT, fPITCH_LIMIT);
    xEuler.y += fYaw;
    // The level control discards any accumulated roll, including this update's.
    xEuler.z = bLevel ? 0.0f : xEuler.z + fRoll;
    const Kelto_Quat xNew(xEuler);
    // Flipped after the pitch was applied, so the new sense counts from the next update.
    if (bToggleInvert)
        s.bInvertY = !s.bInvertY;
    Kelto_Camera::SetPosition(xPosition, false);
    Kelto_Camera::SetOrientationFromQuat(xNew);
}

bool Kelto_FlyCam::Command_LoadPosRot(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Load camera pos&rot from CurrentIndex slot");
        return true;
    }
    // Only marks the request; the slot index is read when Update serves it, so a change of index
    // in between decides which slot is loaded.
    S().bLoadRequest = true;
    return true;
}

bool Kelto_FlyCam::Command_SavePosRot(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Save camera pos&rot to CurrentIndex slot");
        return true;
    }
    Kelto_Matrix_3x3 xOrientation;
    // Passes through a quaternion, the form in which Update also gives a loaded slot back to the
    // camera.
    Kelto_Quat(Kelto_Camera::GetOrientation()).ToMatrix(xOrientation);
    S().xStorage.SetPosRot(S().iCurrentIndex, Kelto_Camera::GetPosition(), xOrientation);
    // The console server's save hook writes nothing: saved slots last until the program ends.
    Platform_FlyCamSaveHook(szCAMERA_FILE);
    return true;
}

Kelto_FlyCam_FileStorage& Kelto_FlyCam::GetStorage() { return S().xStorage; }
Kelto_ControlMap& Kelto_FlyCam::GetControlMap() { return S().xControls; }
const Kelto_Vector_3& Kelto_FlyCam::GetVelocity() { return S().xVelocity; }
// Has an effect on movement only while acceleration is on, where it is the starting point for the
// next smoothing step.
void Kelto_FlyCam::SetVelocity(const Kelto_Vector_3& xVelocity) { S().xVelocity = xVelocity; }
void Kelto_FlyCam::SetUseAccel(bool bUseAccel) { S().bUseAccel = bUseAccel; }

void Kelto_FlyCam::ResetModule()
{
    FlyCamState& s = S();
    // The map is left freed, so Initialise or ResetControlMap has to run before the controls are
    // used again.
    s.xControls.Free();
    s.xStorage.Reset();
    s.iCurrentIndex = 0;
    s.bLoadRequest = false;
    s.xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    s.fRollRate = s.fPitchRate = s.fYawRate = 0.0f;
    s.bInvertY = false;
    s.bUseAccel = false;
}
