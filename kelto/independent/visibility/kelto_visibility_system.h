#ifndef KELTO_VISIBILITY_SYSTEM_H
#define KELTO_VISIBILITY_SYSTEM_H

// Owns the level's occluder mesh and the occlusion map, draws the one into the other
// once a frame on a task-system worker and answers whether a box could be seen from
// the current camera. Without a mesh, a map or a camera every box counts as visible.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Chunk_Stream;
class Kelto_OcclusionMap;
class Kelto_OcclusionMesh;

class Kelto_Visibility_System
{
public:
    static constexpr u32 DEFAULT_MAP_WIDTH = 256;
    static constexpr u32 DEFAULT_MAP_HEIGHT = 144;

    static void Initialise();
    static void ResetForLevel();
    static void Shutdown();

    // Between these two frame steps the worker owns the mesh and the map.
    static void Update();
    static void FinishUpdate();
    static void DebugRender();
    // The occlusion task's work.
    static void DrawOccluders();

    static bool IsVisible(const Kelto_Bounding_Box& xBox, bool bFrustumCheck, bool bFineTest);
    // False (reported, no mesh kept) for a body that does not hold a sound mesh.
    static bool ReadOcclusionMesh(Kelto_Chunk_Stream& rxStream, u32 uVersion);
    // Takes effect when the map is next made; a width that is not a multiple of 256 is
    // refused (reported) and the old size kept.
    static void SetOcclusionMapSize(u32 uWidth, u32 uHeight);
    static bool IsXRayMode();

    static u32 GetOcclusionMapWidth();
    static u32 GetOcclusionMapHeight();
    static const Kelto_OcclusionMap* GetOcclusionMap();
    static const Kelto_OcclusionMesh* GetOcclusionMesh();
};

#endif
