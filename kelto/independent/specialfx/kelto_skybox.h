#ifndef KELTO_SKYBOX_H
#define KELTO_SKYBOX_H

// The sky: its parameters (filled by the level's skybox chunks), the sky dome the platform
// draws it on, the renderable client entities drawn around each camera as sky objects, and
// the render-sequence entry that hands all of it to the platform. A change of the
// parameters marks the sky dirty, and the next render asks the platform to rebuild its sky
// resources. Main thread only.

#include "kelto/independent/chunksystem/kelto_chunk_skybox.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Entity_Renderable;
template <class T> class Kelto_HashedList;

// One vertex of the sky dome: its position on the unit sphere and three further values
// for the platform's sky shader (a constant 1.9999999 and the texture coordinates).
struct Kelto_Skybox_DomeVertex
{
    f32 m_afPosition[3];
    f32 m_fConstant;
    f32 m_fU;
    f32 m_fV;
};

class Kelto_Skybox
{
public:
    static constexpr u32 NUM_TEXTURE_NAMES = KELTO_SKYBOX_TEXTURES;
    // An octahedron whose edges are split into five: 102 vertices and 200 triangles.
    static constexpr u32 DOME_SEGMENTS = 5;
    static constexpr u32 DOME_NUM_VERTICES = 102;
    static constexpr u32 DOME_NUM_TRIANGLES = 200;
    static constexpr u32 DOME_NUM_INDICES = 3 * DOME_NUM_TRIANGLES;

    static void Initialise();
    static void Shutdown();
    static void Reset();
    // Empties the texture names and the sky objects; the platform releases its sky when asked.
    static void Clear(bool bReleasePlatformSky);
    // The render-sequence entry "Skybox Render".
    static void Render();

    static void SetBackgroundColour(f32 fRed, f32 fGreen, f32 fBlue);
    static void GetBackgroundColour(f32& rfRed, f32& rfGreen, f32& rfBlue);
    // The tint does not ask for a rebuild: it only colours the sky objects.
    static void SetObjectTint(f32 fRed, f32 fGreen, f32 fBlue);
    static void GetObjectTint(f32& rfRed, f32& rfGreen, f32& rfBlue);
    static void SetSkyValue(f32 fValue);
    static f32 GetSkyValue();
    // An index outside 0 to 7 is reported and ignored.
    static void SetTextureName(const char* szName, u32 uIndex);
    static const char* GetTextureName(u32 uIndex);
    static u32 GetNumTextureNames();
    static void SetOption1(bool bOn);
    static void SetOption2(bool bOn);
    static void SetOption3(bool bOn);
    static bool GetOption(u32 uIndex);
    static bool GetExtraTextures();
    static void MarkDirty();
    static bool IsDirty();
    static bool IsSkyboxEffectsOn();
    // True during the second sky-object pass of a camera.
    static bool IsSkyObjectPass();
    static bool IsRenderObjectsOn();

    // Renderable client entities switch themselves in and out, and leave when destroyed.
    static void AddObject(Kelto_Entity_Renderable* pxObject);
    static void RemoveObject(Kelto_Entity_Renderable* pxObject);
    static u32 GetNumObjects();
    static Kelto_HashedList<Kelto_Entity_Renderable>& GetObjectList();

    // The dome's tables, built once (BuildDome; later calls keep them).
    static void BuildDome();
    static const Kelto_Skybox_DomeVertex* GetDomeVertices();
    static const u16* GetDomeIndices();
};

#endif
