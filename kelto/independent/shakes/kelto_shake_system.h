#ifndef KELTO_SHAKE_SYSTEM_H
#define KELTO_SHAKE_SYSTEM_H

// Camera shakes: each made from a shake blueprint whose curves give a rotation amplitude and
// frequency per axis and two vibration-motor strengths over time, fading with the distance
// between its source and each camera. Every frame the shakes' clocks advance and finished
// ones go; then camera by camera the current camera's orientation is turned by the shakes that
// reach it and the summed motor strengths go to the platform's vibration hooks (empty on the
// console server). Shakes are visited in table order (bucket handle & 15, newest first within
// a bucket): their rotations are multiplied onto the camera in that order.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;
class Kelto_Message;

struct Kelto_Shake
{
    enum : u32
    {
        FLAG_OWN_CAMERA_ONLY = 1u << 0,
        FLAG_FULL_STRENGTH_ON_OWN_CAMERA = 1u << 1,
        FLAG_LOOPING = 1u << 2,
        FLAG_KEEP_Y_SIGN = 1u << 3,
        FLAG_KEEP_Z_SIGN = 1u << 4,
        FLAG_GAME_TIME = 1u << 5,
    };

    u32 m_uBlueprintHash = 0;
    f32 m_fRadius = 10.0f;
    const Kelto_Graph<f32>* m_pxAttenuationCurve = nullptr;
    const Kelto_Graph<Kelto_Vector_3>* m_pxAmplitudeCurve = nullptr;
    const Kelto_Graph<f32>* m_pxMotor1Curve = nullptr;
    const Kelto_Graph<Kelto_Vector_2>* m_pxMotor2Curve = nullptr;
    f32 m_fRotationDuration = 10.0f;
    f32 m_fMotor1Duration = 0.0f;
    f32 m_fMotor2Duration = 0.0f;
    f32 m_fMotor1Multiplier = 1.0f;
    const Kelto_Graph<Kelto_Vector_3>* m_pxFrequencyCurve = nullptr;
    u32 m_uFlags = 0;
    f32 m_fMaxDuration = 10.0f;
    f32 m_fTime = 0.0f;
    f32 m_fScale = 1.0f;
    Kelto_Vector_3 m_xAxisSigns = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uSourceGuid = 999;
    s32 m_iSourceCameraIndex = 0;
    Kelto_Vector_3 m_xSourcePosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bGlobal = false;
    bool m_bPaused = false;
    s32 m_iHandle = -1;
};

// What the cutscenes tell the shakes: whether a camera cutscene plays, and where a cutscene
// actor of a GUID stands. Installed by the cutscene system; without one neither exists.
class Kelto_Shake_CutsceneView
{
public:
    virtual ~Kelto_Shake_CutsceneView() {}
    virtual bool IsCameraCutscenePlaying() = 0;
    virtual bool GetActorPosition(u32 uGuid, Kelto_Vector_3& rxPosition) = 0;

    static void Install(Kelto_Shake_CutsceneView* pxView);
    static Kelto_Shake_CutsceneView* Get();
};

class Kelto_Shake_System
{
public:
    static const u32 BLUEPRINT_TYPE = 0xCA24922Du;
    static const u32 NUM_BUCKETS = 16;
    static const u32 CONSOLE_SOURCE_GUID = 1000;

    typedef s32 (*CameraIndexFunction)(u32 uGuid);
    typedef bool (*SuppressFunction)(const Kelto_Shake& rxShake, s32 iCameraIndex);
    typedef bool (*IsLocalFunction)(u32 uGuid);

    static void Initialise();
    static void Shutdown();
    static void Reset();

    // The new shake's handle, or −1.
    static s32 StartShake(u32 uBlueprintHash, u32 uSourceGuid);
    static s32 StartShakeAtPosition(u32 uBlueprintHash, const Kelto_Vector_3& xPosition);

    static void StopShake(s32 iHandle);
    static void StopShakesFromSource(u32 uSourceGuid);
    static void StopAllShakes();

    static void SetShakeScale(s32 iHandle, f32 fScale);
    static void SetShakeScaleForSource(u32 uSourceGuid, f32 fScale);
    static void PauseShake(s32 iHandle, bool bPause);
    static void PauseShakesFromSource(u32 uSourceGuid, bool bPause);
    static void PauseAllShakes(bool bPause);
    static bool IsShakeLooping(s32 iHandle);
    static void SetVibrationEnabled(bool bEnabled);
    static bool IsVibrationEnabled();

    // Any of them may be null.
    static void SetProjectFunctions(CameraIndexFunction pfnCameraIndex, SuppressFunction pfnSuppress,
                                    IsLocalFunction pfnIsLocal);

    // The pads and their motors are the platform's; null restores its hooks.
    typedef void (*UpdatePadFunction)(u32 uCameraIndex, s32& riPad);
    typedef void (*SetMotorsFunction)(s32 iPad, f32 fMotor1, f32 fMotor2);
    static void SetPadFunctions(UpdatePadFunction pfnUpdatePad, SetMotorsFunction pfnSetMotors);

    static void Update();
    static void ApplyShakes();
    static bool HandleMessage(Kelto_Message* pxMsg);

    // Tests: the shake of a handle (null when none), the count, the handles in table order.
    static const Kelto_Shake* FindShake(s32 iHandle);
    static u32 GetNumShakes();
    static std::vector<s32> GetHandlesInTableOrder();
    // The pad list (one pad per camera index served so far).
    static const std::vector<s32>& GetPadList();

    static bool Command_Start(const char* szName, bool bNoParameter, bool bHelp);
    static bool Command_Stop(bool bHelp);
};

#endif
