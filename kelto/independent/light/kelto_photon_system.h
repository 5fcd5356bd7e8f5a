#ifndef KELTO_PHOTON_SYSTEM_H
#define KELTO_PHOTON_SYSTEM_H

// Owns every photon in a handle table (blocks of 16, newest first) and the tree
// over the usable ones. From "Update Photon BVH" until the frame's rendering ends
// the set of photons is frozen: creating, destroying and switching a photon on or
// off are refused and reported. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Photon;
class Kelto_Photon_Tree;
template <typename T> class Kelto_HandleMemPool;

class Kelto_Photon_System
{
public:
    static const s32 PHOTONS_PER_BLOCK = 16;
    static const u32 REBUILD_PERIOD = 100;

    enum LightType
    {
        LIGHT_TYPE_CUBOID,
        LIGHT_TYPE_SPHERE,
        LIGHT_TYPE_SPHERE_SEGMENT,
        LIGHT_TYPE_SUNLIGHT,
        LIGHT_TYPE_SPOTLIGHT,
        LIGHT_TYPE_PROJECTOR,
        LIGHT_TYPE_COUNT
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static bool IsInitialised();

    static Kelto_Photon* CreatePhoton();
    static void DestroyPhoton(Kelto_Photon* pxPhoton);
    static Kelto_Photon* GetPhoton(s32 iHandle);

    // The update-sequence step "Update Photon BVH": brings the tree up to date and
    // starts the freeze.
    static void UpdatePhotonBVH();
    // Ends the frame's freeze.
    static void EndRendering();
    static bool IsRendering();
    static bool IsTreeStale();
    // Null while the photon set has changed since the last "Update Photon BVH".
    static Kelto_Photon_Tree* GetPhotonBVH();
    static Kelto_Photon* GetSunlightPhoton();
    static void SetSunlightPhoton(Kelto_Photon* pxPhoton);
    // Photons call it when they are switched on or off.
    static void MarkTreeStale();

    static bool GetLightTypeToggle(LightType eType);
    static void SetLightTypeToggle(LightType eType, bool bOn);

    // The table, for the tree's iterator.
    static Kelto_HandleMemPool<Kelto_Photon>* GetTable();
};

#endif
