#ifndef KELTO_OBJECTLIGHTING_H
#define KELTO_OBJECTLIGHTING_H

// The light reaching a point: the level's samples (the static part, cached per
// object until it moves 0.1 or more), the dynamic lights around it and the sun
// when a ray towards it meets no static environment.

#include "kelto/independent/light/kelto_gi_solution.h"

class Kelto_Lighting
{
public:
    // The photons around the point, without the sun; empty while the tree is stale.
    static Kelto_LightCoefficients AddDynamicLights(const Kelto_Vector_3& xPoint);
    // How many sun rays were cast (for the cache's checks).
    static u32 GetSunRayCount();
};

class Kelto_ObjectLighting
{
public:
    enum
    {
        FLAG_STATIC_VALID = 0x1,
        FLAG_SUN_VISIBLE = 0x2,
        FLAG_SUN_TESTED = 0x4,
    };

    Kelto_ObjectLighting();

    void SetPosition(const Kelto_Vector_3& xPoint);
    void GetLighting(Kelto_LightCoefficients& rxOut, bool bStatic, bool bDynamic);
    // The static part and the sun, without the dynamic lights (what lights a particle effect).
    void GetStaticAndSunLighting(Kelto_LightCoefficients& rxOut);
    // Fills the three global records that the render code of animations reads.
    void UpdateGlobalLighting(bool bStatic, bool bDynamic);

    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    u32 GetFlags() const { return m_uFlags; }

    // An object drawn in one fixed colour (0xRRGGBB) instead of the light around it: the total and
    // the static record hold that colour as their constant term, the dynamic record nothing.
    static void SetGlobalColour(u32 uRGB);
    static const Kelto_LightCoefficients& GetGlobalStatic();
    static const Kelto_LightCoefficients& GetGlobalDynamic();
    static const Kelto_LightCoefficients& GetGlobalTotal();

private:
    void RefreshStatic();
    // The dynamic part plus the sun term.
    Kelto_LightCoefficients GetDynamicWithSun();
    // Adds the sun's term when a ray towards it meets no static environment.
    void AddSun(Kelto_LightCoefficients& rxResult);

    Kelto_LightCoefficients m_xStatic;
    Kelto_Vector_3 m_xPosition;
    u32 m_uFlags;
};

#endif
