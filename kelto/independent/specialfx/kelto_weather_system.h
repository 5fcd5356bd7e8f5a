#ifndef KELTO_WEATHER_SYSTEM_H
#define KELTO_WEATHER_SYSTEM_H

// The level's weathers, the current one and its intensity, one weather particle effect per
// camera that follows the camera, and the textured cylinder a platform renderer draws around
// the camera. Main thread only; the effects are touched only by ID through the particle
// system's queues.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Kelto_Weather_Properties;
using Kelto_Weather_Settings = Kelto_Weather_Properties;

struct Kelto_Weather_CylinderVertex
{
    Kelto_Vector_3 m_xPosition;
    Kelto_RGBA m_xColour;
    float m_fU;
    float m_fV;
};

class Kelto_Weather_System
{
public:
    static const u32 NUM_CAMERAS = 4;
    static const u32 RENDER_FLAG = 24;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update() {}
    static void Render();
    static void Clear();

    static u32 GetNumWeathers();
    static Kelto_Weather_Settings* GetWeather(u32 uIndex);
    // Makes the one "Default" weather when the level gave none.
    static Kelto_Weather_Settings* GetCurrentWeather();
    static bool HasWeather(const char* szName);
    static void SetCurrentWeather(u32 uNameHash);
    static void SetIntensity(float fIntensity);
    static u32 GetEffectID(u32 uCamera);
    static float GetScroll();

    static u32 GetCylinderVertexCount(u32 uSegments) { return 4 * uSegments + 4; }
    static u32 GetCylinderIndexCount(u32 uSegments) { return 6 * uSegments + 10; }
    // The current weather's cylinder; the number of columns.
    static u32 BuildCylinder(Kelto_Weather_CylinderVertex* pxVertices, u16* pusIndices);
    static void SetCylinderIntensity(Kelto_Weather_CylinderVertex* pxVertices, float fIntensity, u32 uSegments);
};

#endif
