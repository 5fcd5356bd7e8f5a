#ifndef KELTO_LIGHTSHAFT_OBJECTS_H
#define KELTO_LIGHTSHAFT_OBJECTS_H

// What light-shaft and dynamic-light entities need of the light-shaft renderer:
// one beam object per client shaft, textures found by hash. Installed by the
// light-shaft system; without one no object exists and entities keep retrying.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

// The values a beam takes from its description, textures already looked up (-1: not found).
struct Kelto_LightShaft_Shape
{
    f32 m_fNearHalfWidth = 1.0f;
    f32 m_fFarHalfWidth = 2.0f;
    f32 m_fNearDistance = 0.0f;
    f32 m_fFarDistance = 5.0f;
    Kelto_RGBA m_xNearColour;
    Kelto_RGBA m_xFarColour;
    s32 m_aiLayerTexture[2] = {-1, -1};
    f32 m_afLayerValueA[2] = {1.0f, 1.0f};
    f32 m_afLayerValueB[2] = {0.0f, 0.0f};
    f32 m_afShaftValues[5] = {};
    s32 m_iThirdTexture = -1;
    f32 m_fMinNearHalfWidth = 3.0f;
    f32 m_fMinFarDistance = 2.0f;
    Kelto_RGBA m_xTint;
};

class Kelto_LightShaft_Object
{
public:
    virtual ~Kelto_LightShaft_Object() {}
    virtual void SetPosition(const Kelto_Vector_3& xPosition) = 0;
    virtual void SetOrientation(const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void SetVisible(bool bVisible) = 0;
    virtual void SetColour(const Kelto_RGBA& xColour) = 0;
    virtual void SetShape(const Kelto_LightShaft_Shape& xShape) = 0;
    virtual s32 GetLayerTexture(u32 uLayer) const = 0;
    virtual void UpdateBounds() = 0;
};

class Kelto_LightShaft_Objects
{
public:
    virtual ~Kelto_LightShaft_Objects() {}
    // None when the renderer has no free object.
    virtual Kelto_LightShaft_Object* CreateLightShaft() = 0;
    virtual void DestroyLightShaft(Kelto_LightShaft_Object* pxShaft) = 0;
    // -1 when no texture has that hash.
    virtual s32 GetTextureIndex(u32 uHash) = 0;

    static void Install(Kelto_LightShaft_Objects* pxObjects);
    static Kelto_LightShaft_Objects* Get();
};

#endif
