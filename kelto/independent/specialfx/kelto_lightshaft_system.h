#ifndef KELTO_LIGHTSHAFT_SYSTEM_H
#define KELTO_LIGHTSHAFT_SYSTEM_H

// Light shafts: beams shaped like a cone cut off at both ends, along their local z axis.
// The system keeps every shaft of the level in a handle pool and hands its owners (the
// light-shaft entities, through the installed Kelto_LightShaft_Objects, and container parts)
// a pointer to fill in; the render step of the special-effects pass culls them through their
// bounding-volume tree and hands the enabled visible ones to the platform, which draws
// nothing on the console server. Main thread only.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"

class Kelto_LightShaft;

// Told about its shaft each time the render step finds it visible.
class Kelto_LightShaft_Observer
{
public:
    virtual ~Kelto_LightShaft_Observer() {}
    virtual void OnLightShaftVisible(Kelto_LightShaft& rxShaft) = 0;
};

class Kelto_LightShaft : public Kelto_LightShaft_Object
{
public:
    // The default shaft; Kelto_LightShaft_System::CreateLightShaft stores the handle.
    Kelto_LightShaft();

    // The bounds (the tree's leaf box) from the shape, orientation and position; owners
    // that write the fields call it afterwards.
    void UpdateBounds() override;

    // The light-shaft entities' setters; each ends with UpdateBounds.
    void SetPosition(const Kelto_Vector_3& xPosition) override;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) override;
    void SetVisible(bool bVisible) override { m_bEnabled = bVisible; }
    void SetColour(const Kelto_RGBA& xColour) override { m_xFurtherColour = xColour; }
    void SetShape(const Kelto_LightShaft_Shape& xShape) override;
    s32 GetLayerTexture(u32 uLayer) const override { return uLayer < 2 ? m_aiTexture[uLayer] : -1; }

    s32 m_iHandle;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    f32 m_fStartRadius;
    f32 m_fEndRadius;
    f32 m_fStartDistance;
    f32 m_fEndDistance;
    Kelto_RGBA m_xStartColour;
    Kelto_RGBA m_xEndColour;
    s32 m_aiTexture[2];
    // The first values of textures 1 and 2, then their second values.
    f32 m_afTextureValues[4];
    f32 m_afRenderValues[4];
    Kelto_Bounding_Box m_xBounds;
    s32 m_iSourceTexture;
    // The bounds' half-width at the start distance is at least this.
    f32 m_fSourceSize;
    f32 m_fSourceValue;
    // The bounds reach at least this local z.
    f32 m_fSourceLength;
    Kelto_RGBA m_xSourceColour;
    // Only enabled shafts are submitted.
    bool m_bEnabled;
    Kelto_RGBA m_xFurtherColour;
    Kelto_LightShaft_Observer* m_pxObserver;
};

template <class T> class Kelto_DynamicBVH_PoolTree;

class Kelto_LightShaft_System
{
public:
    static constexpr int SHAFTS_PER_BLOCK = 16;
    // The profile timer of the render step under detailed special-effects profiling.
    static constexpr int PROFILE_LIGHT_SHAFTS = 9;
    // The render-feature flag that switches the render step on.
    static constexpr u32 RENDER_FLAG_LIGHT_SHAFTS = 15;
    // Floats per vertex of BuildConeMesh: x, y, z, u, v, 1 - v, v.
    static constexpr u32 CONE_VERTEX_FLOATS = 7;

    // Also installs the light-shaft entities' objects.
    static void Initialise();
    static void Shutdown();
    // Every shaft goes; the tree is emptied.
    static void Reset();

    // Null when the pool cannot grow (or does not exist).
    static Kelto_LightShaft* CreateLightShaft();
    // Nothing for null. A shaft that is not the pool's record for its handle is reported
    // and left alone: the record's owner still holds it.
    static void DestroyLightShaft(Kelto_LightShaft* pxLightShaft);
    static Kelto_LightShaft* GetLightShaft(s32 iHandle);

    // The render step of the pass before tone mapping.
    static void Render();

    // The vertices of a cone of s segments and r rings into pfVertices (r rings of
    // 2 x (s + 1) + 2 vertices of CONE_VERTEX_FLOATS floats each).
    static void BuildConeMesh(u32 uSegments, u32 uRings, f32* pfVertices);
    static u32 GetConeMeshVertexCount(u32 uSegments, u32 uRings) { return uRings * (2 * (uSegments + 1) + 2); }

    static bool HasChanged();
    static bool IsInitialised();
    static const Kelto_DynamicBVH_PoolTree<Kelto_LightShaft>& GetTree();
};

#endif
