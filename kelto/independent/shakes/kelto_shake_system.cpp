/*
 * Runs camera shakes: starts them from blueprints, ages them and turns them into camera rotation
 * and pad motor strengths. Start reads the blueprint, checks that the shake may begin and files it
 * in a table of buckets under a new handle. Update moves time on and removes finished shakes;
 * ApplyShakes then adds up, camera by camera, what the remaining ones contribute. The table, the
 * pad list and the installed callbacks live in one state object reached through S(). Initialise
 * has to run before a shake can be stored, while network messages and console commands go through
 * the same public start and stop methods.
 */
#include "kelto/independent/shakes/kelto_shake_system.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

namespace
{
const int iPROFILE_SHAKES = 80;
// Marks a shake without an entity to follow: one at a fixed position, a global one, or one whose
// source has disappeared.
const u32 uNO_SOURCE = KELTO_GUID_UNREGISTERED;

// Blueprint parameters.
const u32 uBP_RADIUS = 0xC50717EBu;
const u32 uBP_ATTENUATION = 0xC7D1371Bu;
const u32 uBP_AMPLITUDE = 0x9573C8FAu;
const u32 uBP_FREQUENCY = 0x4575B1D3u;
const u32 uBP_MOTOR1 = 0x40B1FD2Eu;
const u32 uBP_MOTOR2 = 0xD596AFEFu;
const u32 uBP_ROTATION_DURATION = 0xF6FF363Du;
const u32 uBP_MOTOR1_DURATION = 0x25CFAB89u;
const u32 uBP_MOTOR2_DURATION = 0x1A191CA8u;
// ReadBlueprint builds m_uFlags from this table; bDefault is the fallback handed to each lookup,
// so a new flag needs only a new row.
const struct
{
    u32 uHash;
    u32 uFlag;
    bool bDefault;
} axFLAG_PARAMS[] = {
    {0x9B06C0A3u, Kelto_Shake::FLAG_OWN_CAMERA_ONLY, false},
    {0xBBCEC559u, Kelto_Shake::FLAG_FULL_STRENGTH_ON_OWN_CAMERA, false},
    {0xD7F1823Cu, Kelto_Shake::FLAG_LOOPING, false},
    {0x1921E18Eu, Kelto_Shake::FLAG_KEEP_Y_SIGN, false},
    {0x4E081CCFu, Kelto_Shake::FLAG_KEEP_Z_SIGN, false},
    {0x37134BECu, Kelto_Shake::FLAG_GAME_TIME, true},
};

struct ShakeState
{
    // Newest first within a bucket.
    std::deque<Kelto_Shake> axBuckets[Kelto_Shake_System::NUM_BUCKETS];
    bool bInitialised = false;
    // Set back to 0 only by Initialise. Reset leaves it alone, so a handle from before a reset
    // finds nothing instead of a newer shake.
    s32 iNextHandle = 0;
    // Entry i belongs to camera i. ApplyShakes appends entries and Initialise clears them, so the
    // list may be longer than the present number of cameras.
    std::vector<s32> aiPads;
    bool bVibration = true;
    Kelto_Shake_System::CameraIndexFunction pfnCameraIndex = nullptr;
    Kelto_Shake_System::SuppressFunction pfnSuppress = nullptr;
    Kelto_Shake_System::IsLocalFunction pfnIsLocal = nullptr;
    Kelto_Shake_CutsceneView* pxCutscenes = nullptr;
    Kelto_Shake_System::UpdatePadFunction pfnUpdatePad = Platform_Shake_UpdatePad;
    Kelto_Shake_System::SetMotorsFunction pfnSetMotors = Platform_Shake_SetMotors;
};

// Built on first use, so callbacks can be installed before Initialise has run.
ShakeState& S()
{
    static ShakeState s_xState;
    return s_xState;
}

// The low four bits choose the bucket, so handle 35 goes to bucket 3. NUM_BUCKETS must be at least
// 16 for this mask.
std::deque<Kelto_Shake>& BucketOf(s32 iHandle) { return S().axBuckets[static_cast<u32>(iHandle) & 15u]; }

// Goes bucket by bucket, newest first within each. The visitor must not add or remove shakes,
// because that would invalidate the iterators of the running loop.
template <class F> void ForEachShake(F&& fnVisit)
{
    for (std::deque<Kelto_Shake>& rxBucket : S().axBuckets)
        for (Kelto_Shake& rxShake : rxBucket)
            fnVisit(rxShake);
}

Kelto_Shake* Find(s32 iHandle)
{
    // Start returns -1 for a shake that was not stored, so callers may pass its result on
    // unchecked.
    if (iHandle < 0)
        return nullptr;
    for (Kelto_Shake& rxShake : BucketOf(iHandle))
        if (rxShake.m_iHandle == iHandle)
            return &rxShake;
    return nullptr;
}

void EmptyTable()
{
    for (std::deque<Kelto_Shake>& rxBucket : S().axBuckets)
        rxBucket.clear();
}

// An installed project function decides alone; otherwise a guid is local when either a client or a
// server entity exists for it.
bool IsLocal(u32 uGuid)
{
    if (S().pfnIsLocal)
        return S().pfnIsLocal(uGuid);
    return Kelto_Entity_System::FindClientEntity(uGuid, false) || Kelto_Entity_System::FindServerEntity(uGuid, false);
}

// A renderable's position, else a cutscene actor's.
bool SourcePosition(u32 uGuid, Kelto_Vector_3& rxPosition)
{
    if (Kelto_Entity_Renderable* pxRenderable = Kelto_Entity_Renderable::FindByGUID(uGuid))
    {
        rxPosition = pxRenderable->GetPosition();
        return true;
    }
    if (Kelto_Shake_CutsceneView* pxCutscenes = S().pxCutscenes)
        return pxCutscenes->GetActorPosition(uGuid, rxPosition);
    return false;
}

Kelto_Shake ReadBlueprint(const Kelto_Blueprint& rxBlueprint, u32 uHash)
{
    const u32 uType = Kelto_Shake_System::BLUEPRINT_TYPE;
    Kelto_Shake x;
    x.m_uBlueprintHash = uHash;
    x.m_fRadius = rxBlueprint.GetBlueprintValueFloat(uBP_RADIUS, 0.0f);
    x.m_fRotationDuration = rxBlueprint.GetBlueprintValueFloat(uBP_ROTATION_DURATION, 0.0f);
    x.m_fMotor1Duration = rxBlueprint.GetBlueprintValueFloat(uBP_MOTOR1_DURATION, 0.0f);
    x.m_fMotor2Duration = rxBlueprint.GetBlueprintValueFloat(uBP_MOTOR2_DURATION, 0.0f);
    // The shake lives as long as its longest part. With 0.5 for rotation and 0.2 and 1.5 for the
    // motors it lasts 1.5, and Apply leaves out the rotation after 0.5.
    x.m_fMaxDuration = std::max(x.m_fRotationDuration, std::max(x.m_fMotor1Duration, x.m_fMotor2Duration));
    auto Curve = [&](u32 uParam) { return rxBlueprint.GetBlueprintValueHash(uParam, 0); };
    const u32 uAttenuation = Curve(uBP_ATTENUATION), uAmplitude = Curve(uBP_AMPLITUDE),
              uFrequency = Curve(uBP_FREQUENCY), uMotor1 = Curve(uBP_MOTOR1), uMotor2 = Curve(uBP_MOTOR2);
    // A curve hash of 0 means no curve. The pointer stays null, and Attenuation and Apply test for
    // that.
    x.m_pxAttenuationCurve = uAttenuation ? Kelto_Blueprint_System::GetFloatGraph(uType, uAttenuation) : nullptr;
    x.m_pxAmplitudeCurve = uAmplitude ? Kelto_Blueprint_System::GetVector3Graph(uType, uAmplitude) : nullptr;
    x.m_pxFrequencyCurve = uFrequency ? Kelto_Blueprint_System::GetVector3Graph(uType, uFrequency) : nullptr;
    x.m_pxMotor1Curve = uMotor1 ? Kelto_Blueprint_System::GetFloatGraph(uType, uMotor1) : nullptr;
    x.m_pxMotor2Curve = uMotor2 ? Kelto_Blueprint_System::GetVector2Graph(uType, uMotor2) : nullptr;
    x.m_uFlags = 0;
    for (const auto& rxParam : axFLAG_PARAMS)
        if (rxBlueprint.GetBlueprintValueBool(rxParam.uHash, rxParam.bDefault))
            x.m_uFlags |= rxParam.uFlag;
    Platform_ShakeAddBehaviourHook(&x, const_cast<Kelto_Blueprint*>(&rxBlueprint));
    return x;
}

// Turns away a shake that no camera is near enough to feel. Global shakes pass at once, and so do
// looping ones, which a camera may approach later. The distance test is strict: with radius 10 a
// camera at 9.9 passes and one at exactly 10 does not, and a radius of 0 fails at any distance.
// The camera tested last stays the current one.
bool MayStart(const Kelto_Shake& x, u32 uSource, const Kelto_Vector_3* pxPosition)
{
    if (!pxPosition && uSource == uNO_SOURCE)
        return true;
    if ((x.m_uFlags & Kelto_Shake::FLAG_LOOPING) || x.m_fMaxDuration <= 0.0f)
        return true;
    if (x.m_uFlags & (Kelto_Shake::FLAG_OWN_CAMERA_ONLY | Kelto_Shake::FLAG_FULL_STRENGTH_ON_OWN_CAMERA))
    {
        const bool bLocal = IsLocal(uSource);
        if ((x.m_uFlags & Kelto_Shake::FLAG_OWN_CAMERA_ONLY) && !bLocal)
            return false;
        if ((x.m_uFlags & Kelto_Shake::FLAG_FULL_STRENGTH_ON_OWN_CAMERA) && bLocal)
            return true;
    }
    Kelto_Vector_3 xAt(0.0f, 0.0f, 0.0f);
    if (pxPosition)
        xAt = *pxPosition;
    else if (!SourcePosition(uSource, xAt))
    {
        KELTO_ASSERT(false, "No way to get Camera Shake position, using the origin");
        xAt = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    for (s32 i = 0; i < iCameras; ++i)
    {
        Kelto_Camera::SetCurrentCamera(static_cast<u32>(i));
        if (x.m_fRadius > (xAt - Kelto_Camera::GetPosition()).Magnitude())
            return true;
    }
    return false;
}

// Flips y and z at random for each shake, so that repeats of one blueprint do not all turn the
// same way. The x sign stays positive.
void SetAxisSigns(Kelto_Shake& x)
{
    x.m_xAxisSigns = Kelto_Vector_3(1.0f, 1.0f, 1.0f);
    if (!(x.m_uFlags & Kelto_Shake::FLAG_KEEP_Y_SIGN))
        x.m_xAxisSigns.y = Kelto_Random::GetIntInRange(0, 1) == 1 ? 1.0f : -1.0f;
    if (!(x.m_uFlags & Kelto_Shake::FLAG_KEEP_Z_SIGN))
        x.m_xAxisSigns.z = Kelto_Random::GetIntInRange(0, 1) == 1 ? 1.0f : -1.0f;
}

// Follows the source and moves time on. With bForce, as Start calls it, only the position is
// fetched: time does not advance and a pause is ignored. A paused shake otherwise keeps both its
// time and its last position.
void UpdateTime(Kelto_Shake& x, bool bForce)
{
    if (x.m_bPaused && !bForce)
        return;
    if (!x.m_bGlobal && x.m_uSourceGuid != uNO_SOURCE)
    {
        Kelto_Vector_3 xAt;
        // When the source is gone, the shake stays at its last known position and drops the guid,
        // which ends the lookups. A position of zero stands for a source that was never located;
        // time then jumps to the end.
        if (SourcePosition(x.m_uSourceGuid, xAt))
            x.m_xSourcePosition = xAt;
        else if (x.m_xSourcePosition.MagnitudeSquared() != 0.0f)
            x.m_uSourceGuid = uNO_SOURCE;
        else
        {
            KELTO_ASSERT(false, "Could not find shake source entity.");
            x.m_fTime = x.m_fMaxDuration;
        }
    }
    if (!bForce)
        x.m_fTime += (x.m_uFlags & Kelto_Shake::FLAG_GAME_TIME) ? Kelto_Timers::GetGameFrameTime()
                                                                 : Kelto_Timers::GetFrameTime();
    // Wraps by subtracting, which keeps the remainder: with a duration of 2.0, time 2.1 becomes
    // 0.1.
    if ((x.m_uFlags & Kelto_Shake::FLAG_LOOPING) && x.m_fMaxDuration > 0.0f && x.m_fTime > x.m_fMaxDuration)
        x.m_fTime -= x.m_fMaxDuration;
}

// Common path of both public start methods. A position wins over a source; with neither, the shake
// is global and reaches each camera at full weight. Returns -1 when nothing was stored.
s32 Start(u32 uBlueprintHash, u32 uSource, const Kelto_Vector_3* pxPosition)
{
    if (uBlueprintHash == 0)
        return -1;
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(Kelto_Shake_System::BLUEPRINT_TYPE, uBlueprintHash);
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Couldn't find blueprint 0x%08x for camera shake", uBlueprintHash);
        return -1;
    }
    Kelto_Shake x = ReadBlueprint(*pxBlueprint, uBlueprintHash);
    if (!MayStart(x, pxPosition ? uNO_SOURCE : uSource, pxPosition))
        return -1;
    ShakeState& s = S();
    // The number is taken after MayStart, so a shake refused there does not use one up.
    const s32 iHandle = s.iNextHandle++;
    x.m_iHandle = iHandle;
    x.m_bGlobal = false;
    if (pxPosition)
    {
        x.m_uSourceGuid = uNO_SOURCE;
        x.m_iSourceCameraIndex = -1;
        x.m_xSourcePosition = *pxPosition;
        SetAxisSigns(x);
    }
    else if (uSource != uNO_SOURCE)
    {
        x.m_uSourceGuid = uSource;
        x.m_iSourceCameraIndex = s.pfnCameraIndex ? s.pfnCameraIndex(uSource) : -1;
        // Must be zero before UpdateTime runs, which reads zero as a source not yet located.
        x.m_xSourcePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        SetAxisSigns(x);
        UpdateTime(x, true);
    }
    else
    {
        x.m_uSourceGuid = uNO_SOURCE;
        x.m_iSourceCameraIndex = -1;
        x.m_fRadius = 0.0f;
        x.m_bGlobal = true;
        x.m_xSourcePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        SetAxisSigns(x);
    }
    // Handles are never reused: a refused insertion still used its number.
    if (!s.bInitialised || Find(iHandle))
        return -1;
    BucketOf(iHandle).push_front(x);
    return iHandle;
}

// The weight of a shake for the current camera, false when it does not reach it.
bool Attenuation(const Kelto_Shake& x, s32 iCamera, const Kelto_Vector_3& xCamera, f32& rfWeight)
{
    if (((x.m_uFlags & Kelto_Shake::FLAG_FULL_STRENGTH_ON_OWN_CAMERA) && iCamera == x.m_iSourceCameraIndex) ||
        x.m_bGlobal)
    {
        rfWeight = 1.0f;
        return true;
    }
    const f32 d = (xCamera - x.m_xSourcePosition).Magnitude();
    // Requiring a radius above 0 protects the division below, and the negated form also rejects a
    // distance that is NaN.
    if (!(x.m_fRadius >= d && x.m_fRadius > 0.0f))
        return false;
    // The ratio is 0 at the source and 1 at the edge. Radius 10 and distance 4 give 0.4, so the
    // weight is 0.6 without a curve.
    const f32 fRatio = d / x.m_fRadius;
    rfWeight = x.m_pxAttenuationCurve ? x.m_pxAttenuationCurve->Evaluate(Kelto_Maths::ClampToRange(fRatio, 0.0f, 1.0f))
                                      : 1.0f - fRatio;
    return true;
}

f32 Clamp01(f32 f) { return Kelto_Maths::ClampToRange(f, 0.0f, 1.0f); }

// Adds one shake to the running totals of one camera: rotation into rxM, motor strengths into rfM1
// and rfM2. The three parts have their own durations, so each is checked against the time
// separately.
void Apply(const Kelto_Shake& x, f32 w, s32 iCamera, Kelto_Matrix_3x3& rxM, f32& rfM1, f32& rfM2)
{
    if (x.m_bPaused)
        return;
    const f32 T = x.m_fTime, s = x.m_fScale;
    const f32 D1 = x.m_fRotationDuration;
    // A shake with an amplitude but no frequency has nothing to turn by; its motors still run.
    if (D1 > 0.0f && x.m_pxAmplitudeCurve && x.m_pxFrequencyCurve)
    {
        const f32 t = Clamp01(T / D1);
        const Kelto_Vector_3 A = x.m_pxAmplitudeCurve->Evaluate(t) * (w * s);
        const Kelto_Vector_3 F = x.m_pxFrequencyCurve->Evaluate(t);
        // The curves are read at the fraction of the duration, but the sine runs on unscaled time,
        // so F counts swings per unit of time. With F.y = 2 and T = 0.125 the sine is about 1 and
        // the y angle reaches its full amplitude.
        const f32 fTwoPiT = T * 3.14159265f * 2.0f;
        const Kelto_Euler_3 xAngles(std::sin(F.x * fTwoPiT) * A.x * x.m_xAxisSigns.x,
                                    std::sin(F.y * fTwoPiT) * A.y * x.m_xAxisSigns.y,
                                    std::sin(F.z * fTwoPiT) * A.z * x.m_xAxisSigns.z);
        Kelto_Matrix_3x3 R;
        xAngles.ToMatrix(R);
        if (D1 >= T)
            rxM = rxM * R;
    }
    const f32 D2 = x.m_fMotor1Duration;
    if (D2 > 0.0f && x.m_pxMotor1Curve)
    {
        const f32 v = x.m_pxMotor1Curve->Evaluate(Clamp01(T / D2)) * w * s;
        if (D2 >= T)
            rfM1 = Clamp01((rfM1 + v) * x.m_fMotor1Multiplier);
    }
    const f32 D3 = x.m_fMotor2Duration;
    if (D3 > 0.0f && x.m_pxMotor2Curve)
    {
        const Kelto_Vector_2 v = x.m_pxMotor2Curve->Evaluate(Clamp01(T / D3)) * (w * s);
        if (D3 >= T)
        {
            // While the hook reports true, x counts only if it exceeds y: (0.3, 0.5) adds nothing,
            // (0.6, 0.5) adds 0.6.
            if (!Platform_ShakeIsActiveHook(static_cast<u32>(iCamera)) || v.x > v.y)
                rfM2 += v.x;
            rfM2 = Clamp01(rfM2);
        }
    }
}
} // namespace

// ---------------------------------------------------------------------------

void Kelto_Shake_CutsceneView::Install(Kelto_Shake_CutsceneView* pxView) { S().pxCutscenes = pxView; }
Kelto_Shake_CutsceneView* Kelto_Shake_CutsceneView::Get() { return S().pxCutscenes; }

// Empties the table and restarts the handles at 0, so handles from before this call must be
// dropped. Installed callbacks and the cutscene view are kept. The console commands are added only
// if they are not there yet, which allows repeated calls.
void Kelto_Shake_System::Initialise()
{
    ShakeState& s = S();
    EmptyTable();
    s.iNextHandle = 0;
    s.bVibration = true;
    s.bInitialised = true;
    s.aiPads.clear();
    s.aiPads.reserve(4);
    if (!Kelto_CommandConsole::FindCmd(u"Camera.Shake.Start", false))
    {
        Kelto_CommandConsole::AddCmd_String(u"Camera.Shake.Start", &Command_Start);
        Kelto_CommandConsole::AddCmd_Void(u"Camera.Shake.Stop", &Command_Stop);
    }
    Platform_ShakeInitialiseHook();
}

// Once bInitialised is false, Start still runs but stores nothing and returns -1.
void Kelto_Shake_System::Shutdown()
{
    EmptyTable();
    S().bInitialised = false;
    Platform_ShakeShutdownHook();
}

void Kelto_Shake_System::Reset()
{
    EmptyTable();
    Platform_ShakeResetHook();
}

s32 Kelto_Shake_System::StartShake(u32 uBlueprintHash, u32 uSourceGuid) { return Start(uBlueprintHash, uSourceGuid, nullptr); }

s32 Kelto_Shake_System::StartShakeAtPosition(u32 uBlueprintHash, const Kelto_Vector_3& xPosition)
{
    return Start(uBlueprintHash, uNO_SOURCE, &xPosition);
}

void Kelto_Shake_System::StopShake(s32 iHandle)
{
    if (iHandle < 0)
        return;
    std::deque<Kelto_Shake>& rxBucket = BucketOf(iHandle);
    rxBucket.erase(std::remove_if(rxBucket.begin(), rxBucket.end(),
                                  [iHandle](const Kelto_Shake& x) { return x.m_iHandle == iHandle; }),
                   rxBucket.end());
}

// Matches the guid held now, so a shake that has lost its source is no longer found under the old
// one. Passing uNO_SOURCE removes positioned, global and orphaned shakes together. The scale and
// pause methods for a source match in the same way.
void Kelto_Shake_System::StopShakesFromSource(u32 uSourceGuid)
{
    for (std::deque<Kelto_Shake>& rxBucket : S().axBuckets)
        rxBucket.erase(std::remove_if(rxBucket.begin(), rxBucket.end(),
                                      [uSourceGuid](const Kelto_Shake& x) { return x.m_uSourceGuid == uSourceGuid; }),
                       rxBucket.end());
}

void Kelto_Shake_System::StopAllShakes() { EmptyTable(); }

void Kelto_Shake_System::SetShakeScale(s32 iHandle, f32 fScale)
{
    KELTO_ASSERT(0.0f <= fScale, "Scale should not be negative");
    // The negated comparison also turns away NaN, which a plain test for less than zero would let
    // through.
    if (!(0.0f <= fScale))
        return;
    if (Kelto_Shake* pxShake = Find(iHandle))
        pxShake->m_fScale = fScale;
}

void Kelto_Shake_System::SetShakeScaleForSource(u32 uSourceGuid, f32 fScale)
{
    KELTO_ASSERT(0.0f <= fScale, "Scale should not be negative");
    if (!(0.0f <= fScale))
        return;
    ForEachShake([&](Kelto_Shake& x) {
        if (x.m_uSourceGuid == uSourceGuid)
            x.m_fScale = fScale;
    });
}

// A pause freezes the shake's time and its effect, so it resumes where it stopped. An unknown
// handle is ignored.
void Kelto_Shake_System::PauseShake(s32 iHandle, bool bPause)
{
    if (Kelto_Shake* pxShake = Find(iHandle))
        pxShake->m_bPaused = bPause;
}

void Kelto_Shake_System::PauseShakesFromSource(u32 uSourceGuid, bool bPause)
{
    ForEachShake([&](Kelto_Shake& x) {
        if (x.m_uSourceGuid == uSourceGuid)
            x.m_bPaused = bPause;
    });
}

void Kelto_Shake_System::PauseAllShakes(bool bPause)
{
    ForEachShake([&](Kelto_Shake& x) { x.m_bPaused = bPause; });
}

bool Kelto_Shake_System::IsShakeLooping(s32 iHandle)
{
    const Kelto_Shake* pxShake = Find(iHandle);
    return pxShake && (pxShake->m_uFlags & Kelto_Shake::FLAG_LOOPING) != 0;
}

void Kelto_Shake_System::SetVibrationEnabled(bool bEnabled) { S().bVibration = bEnabled; }
bool Kelto_Shake_System::IsVibrationEnabled() { return S().bVibration; }

void Kelto_Shake_System::SetProjectFunctions(CameraIndexFunction pfnCameraIndex, SuppressFunction pfnSuppress,
                                             IsLocalFunction pfnIsLocal)
{
    S().pfnCameraIndex = pfnCameraIndex;
    S().pfnSuppress = pfnSuppress;
    S().pfnIsLocal = pfnIsLocal;
}

// Null brings back the platform's function, so ApplyShakes can call both pointers without testing
// them.
void Kelto_Shake_System::SetPadFunctions(UpdatePadFunction pfnUpdatePad, SetMotorsFunction pfnSetMotors)
{
    S().pfnUpdatePad = pfnUpdatePad ? pfnUpdatePad : Platform_Shake_UpdatePad;
    S().pfnSetMotors = pfnSetMotors ? pfnSetMotors : Platform_Shake_SetMotors;
}

void Kelto_Shake_System::Update()
{
    Kelto_CPUProfile_Scope xProfile(iPROFILE_SHAKES, "Shake System");
    for (std::deque<Kelto_Shake>& rxBucket : S().axBuckets)
        for (auto it = rxBucket.begin(); it != rxBucket.end();)
        {
            UpdateTime(*it, false);
            // Tested after the time has moved on. The comparison is strict, so a shake exactly at
            // its end survives until the next update.
            if (it->m_fTime > it->m_fMaxDuration)
                it = rxBucket.erase(it);
            else
                ++it;
        }
    S().aiPads.reserve(static_cast<size_t>(std::max(0, Kelto_Camera::GetNumberOfCameras())));
}

// Reads each camera's orientation and writes the shaken one back, so a second call on the same
// orientation would turn the camera twice. The rotations are multiplied in table order, and that
// order affects the result.
void Kelto_Shake_System::ApplyShakes()
{
    Kelto_CPUProfile_Scope xProfile(iPROFILE_SHAKES, "Shake System");
    ShakeState& s = S();
    const s32 iCameras = Kelto_Camera::GetNumberOfCameras();
    for (s32 i = 0; i < iCameras; ++i)
    {
        Kelto_Camera::SetCurrentCamera(static_cast<u32>(i));
        // Both stay 0 during a camera cutscene or while game time stands still. The pad code below
        // still runs, so the motors are told to stop instead of holding their last strength.
        f32 m1 = 0.0f, m2 = 0.0f;
        const bool bCutscene = s.pxCutscenes && s.pxCutscenes->IsCameraCutscenePlaying();
        if (!bCutscene && Kelto_Timers::GetGameTimeScale() != 0.0f)
        {
            Kelto_Matrix_3x3 M = Kelto_Camera::GetOrientation();
            const Kelto_Vector_3 c = Kelto_Camera::GetPosition();
            ForEachShake([&](Kelto_Shake& x) {
                if ((x.m_uFlags & Kelto_Shake::FLAG_OWN_CAMERA_ONLY) && i != x.m_iSourceCameraIndex)
                    return;
                if (s.pfnSuppress && s.pfnSuppress(x, i))
                    return;
                f32 w = 0.0f;
                if (Attenuation(x, i, c, w))
                    Apply(x, w, i, M, m1, m2);
            });
            Kelto_Camera::SetOrientation(M, false);
        }
        // A camera's pad is learned the first frame it is served; its motors start the frame after.
        if (static_cast<size_t>(i) >= s.aiPads.size())
        {
            s.aiPads.push_back(i);
            s.pfnUpdatePad(static_cast<u32>(i), s.aiPads.back());
            continue;
        }
        // The number is kept because pfnUpdatePad may change the entry. If it did, the old pad is
        // stopped here, or it would go on vibrating, and the new one gets its strengths from the
        // next call.
        const s32 iPad = s.aiPads[static_cast<size_t>(i)];
        s.pfnUpdatePad(static_cast<u32>(i), s.aiPads[static_cast<size_t>(i)]);
        const s32 iNow = s.aiPads[static_cast<size_t>(i)];
        if (!s.bVibration)
            s.pfnSetMotors(iNow, 0.0f, 0.0f);
        else if (iNow != iPad)
            s.pfnSetMotors(iPad, 0.0f, 0.0f);
        else
            s.pfnSetMotors(iNow, m1, m2);
    }
}

// True means that the message id belongs to this system, even if the data was too short or the
// shake did not start. A stop message needs both values as well, though only the source is used.
bool Kelto_Shake_System::HandleMessage(Kelto_Message* pxMsg)
{
    KELTO_ASSERT(pxMsg, "Calling handle message with no message!\n");
    if (!pxMsg)
        return false;
    const u16 usID = pxMsg->GetID();
    if (usID != KELTO_MSG_START_SHAKE_EVENT && usID != KELTO_MSG_STOP_SHAKE_EVENT)
        return false;
    // A message without its 8 bytes (hash, source) is handled and does nothing.
    u32 uHash = 0, uSource = 0;
    if (pxMsg->GetDataSize() < 8 || !pxMsg->ReadU32(0, uHash) || !pxMsg->ReadU32(4, uSource))
    {
        if (pxMsg->GetDataSize() != 0)
            KELTO_ASSERTF(false, "Kelto_Shake_System::HandleMessage - message %u with %u bytes, not 8", usID,
                          pxMsg->GetDataSize());
        return true;
    }
    if (usID == KELTO_MSG_START_SHAKE_EVENT)
        StartShake(uHash, uSource);
    else
        StopShakesFromSource(uSource);
    return true;
}

bool Kelto_Shake_System::Command_Start(const char* szName, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("Usage: Camera.Shake.Start <Shake Blueprint Name>");
        Kelto_CommandConsole::Printf("Starts a camera shake with Player 1 as the source");
        return true;
    }
    // The fixed source guid is what lets Command_Stop find these shakes. The handle is dropped, so
    // a shake that could not start is not reported here.
    StartShake(Kelto_GetHashID(szName ? szName : ""), CONSOLE_SOURCE_GUID);
    return true;
}

bool Kelto_Shake_System::Command_Stop(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Usage: Camera.Shake.Stop");
        Kelto_CommandConsole::Printf("Stops all camera shakes started by Camera.Shake.Start");
        return true;
    }
    StopShakesFromSource(CONSOLE_SOURCE_GUID);
    return true;
}

// The pointer leads into the table and must not be kept across calls that start, stop or update
// shakes.
const Kelto_Shake* Kelto_Shake_System::FindShake(s32 iHandle) { return Find(iHandle); }

u32 Kelto_Shake_System::GetNumShakes()
{
    u32 u = 0;
    ForEachShake([&](Kelto_Shake&) { ++u; });
    return u;
}

// Bucket order, not starting order: with handles 0 to 17 alive the list begins 16, 0, 17, 1, 2.
std::vector<s32> Kelto_Shake_System::GetHandlesInTableOrder()
{
    std::vector<s32> ai;
    ForEachShake([&](Kelto_Shake& x) { ai.push_back(x.m_iHandle); });
    return ai;
}

const std::vector<s32>& Kelto_Shake_System::GetPadList() { return S().aiPads; }
