#ifndef KELTO_FLYCAM_H
#define KELTO_FLYCAM_H

// A debug camera that moves the engine's current camera from the controls of its own control
// map and keeps ten numbered positions, read at start-up from "default.cam.txt"; console
// commands copy the current camera into a slot or put it back from one. Nothing binds input to
// its controls here, so they read 0 and the camera moves only when a slot is loaded.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ControlMap;

class Kelto_FlyCam_FileStorage
{
public:
    static const u32 NUM_SLOTS = 10;

    Kelto_FlyCam_FileStorage();
    void Reset();
    // A slot outside 0 to 9 is reported and nothing is copied.
    void GetPosRot(s32 iSlot, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) const;
    void SetPosRot(s32 iSlot, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    // One line of the camera file: false (the line skipped) unless it names a slot 0 to 9 and a position.
    bool ReadLine(const char* szLine);

private:
    Kelto_Vector_3 m_axPositions[NUM_SLOTS];
    Kelto_Matrix_3x3 m_axOrientations[NUM_SLOTS];
};

class Kelto_FlyCam
{
public:
    static const u32 NUM_CONTROLS = 15;

    static void Initialise();
    static void Shutdown();
    static void ResetControlMap();
    static void Update();
    // The camera file through the engine's file access (nothing when it cannot be opened).
    static void ReadCameraFile(const char* szPath);

    static Kelto_FlyCam_FileStorage& GetStorage();
    static Kelto_ControlMap& GetControlMap();
    // The smoothed movement left from earlier frames, and the acceleration switch.
    static const Kelto_Vector_3& GetVelocity();
    static void SetVelocity(const Kelto_Vector_3& xVelocity);
    static void SetUseAccel(bool bUseAccel);
    // The three platform rows of the engine's start-up, reset and shutdown: nothing to do here.
    static void PlatformInitialise() {}
    static void PlatformReset() {}
    static void PlatformShutdown() {}
    static void ResetModule();

    static bool Command_LoadPosRot(bool bHelp);
    static bool Command_SavePosRot(bool bHelp);
};

#endif
