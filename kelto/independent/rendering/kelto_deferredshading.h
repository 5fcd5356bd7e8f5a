#ifndef KELTO_DEFERREDSHADING_H
#define KELTO_DEFERREDSHADING_H

// The front end of the deferred lighting pass. Each rendered frame it walks the lights in the
// camera's view, drops the filtered, faded, invisible and too dark ones, and lists the rest
// for the platform renderer: one list of sphere-type lights and one of projectors, each
// record with its distance fade, shadow strength and shadow projection. Two tasks hand every
// record to the platform between the update and the render step; the render step lets the
// platform draw both lists and keeps the lighting statistics.

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"

class Kelto_Photon;
class Kelto_Bounding_Box;
class Kelto_Matrix_3x3;
class Kelto_AMatrix4x4;

// Five points of the current camera's view pyramid (four far corners, then the camera) and
// their centroid.
struct Kelto_ViewVolume
{
    Kelto_Vector_3 m_axPoints[5];
    Kelto_Vector_3 m_xCentre;
};

// Whether the convex hulls of the view volume's five points and the eight points overlap
// (a portal-refinement search on their difference). xPointsCentre is the mean of the eight.
bool Kelto_ConvexPointSetsIntersect(const Kelto_ViewVolume& xVolume, const Kelto_Vector_3* pxPoints,
                                    const Kelto_Vector_3& xPointsCentre);

// The shadow camera of a light: near and far distance and the half extents of its view at
// distance 1.
struct Kelto_ShadowProjection
{
    f32 m_fNear = 0.0f;
    f32 m_fFar = 0.0f;
    f32 m_fHalfWidth = 0.0f;
    f32 m_fHalfHeight = 0.0f;
};

// One lit light of the frame.
class Kelto_ShadowLight
{
public:
    static const u32 MAX_OBJECT_CASTERS = 64;
    static const u32 MAX_STRIPS = 256;
    static const u32 MAX_EXTRA_STRIPS = 32;

    enum CubeFace
    {
        CUBE_FACE_POSITIVE_X = 0x1,
        CUBE_FACE_NEGATIVE_X = 0x2,
        CUBE_FACE_NEGATIVE_Y = 0x4,
        CUBE_FACE_POSITIVE_Y = 0x8,
        CUBE_FACE_POSITIVE_Z = 0x10,
        CUBE_FACE_NEGATIVE_Z = 0x20,
    };

    struct ObjectCaster
    {
        const void* m_pxAnimation;
        u32 m_uCubeFaceMask;
    };
    struct StripEntry
    {
        u16 m_uStrip;
        u16 m_uCubeFaceMask;
    };

    Kelto_ShadowLight(Kelto_Photon* pxPhoton, f32 fDistanceFade, f32 fShadowStrength);

    Kelto_Photon* GetPhoton() const { return m_pxPhoton; }
    Kelto_ShadowLight* GetNext() const { return m_pxNext; }
    void SetNext(Kelto_ShadowLight* pxNext) { m_pxNext = pxNext; }
    f32 GetShadowStrength() const { return m_fShadowStrength; }
    f32 GetDistanceFade() const { return m_fDistanceFade; }
    // Kept for the platform's use; nothing here sets it.
    const Kelto_Vector_3& GetSpare() const { return m_xSpare; }
    const Kelto_ShadowProjection& GetProjection() const { return m_xProjection; }
    void SetSphereProjection();
    void SetProjectorProjection();

    // The faces of this sphere-type light's cube that see any of the box.
    u32 GetCubeFaceMask(const Kelto_Bounding_Box& xBox) const;
    // The rows of face 0..5's view frame; the light position is its origin.
    static const Kelto_Matrix_3x3& GetCubeFaceView(u32 uFace);
    // View then projection of the light's shadow camera: a projector's own frame with its
    // perspective (orthographic when parallel), a sphere-type light's cube face uFace.
    void GetViewProjection(Kelto_AMatrix4x4& rxOut, u32 uFace) const;

    // Casters of the platform's shadow passes; the face mask is worked out for sphere-type lights.
    void AddObjectCaster(const void* pxAnimation, const Kelto_Bounding_Box& xBox);
    void RemoveObjectCaster(const void* pxAnimation);
    void AddStrip(u16 uStrip, u16 uCubeFaceMask);
    void AddExtraStrip(u16 uStrip, u16 uCubeFaceMask);
    u32 GetNumberOfObjectCasters() const { return m_uNumObjectCasters; }
    u32 GetNumberOfStrips() const { return m_uNumStrips; }
    u32 GetNumberOfExtraStrips() const { return m_uNumExtraStrips; }

    // Read positions: back to the first entry, the entry there (null past the end), one on.
    void ResetObjectCasterRead() { m_uObjectCasterRead = 0; }
    const ObjectCaster* GetObjectCaster() const;
    void NextObjectCaster() { ++m_uObjectCasterRead; }
    void ResetStripRead() { m_uStripRead = 0; }
    const StripEntry* GetStrip() const;
    void NextStrip() { ++m_uStripRead; }
    void ResetExtraStripRead() { m_uExtraStripRead = 0; }
    const StripEntry* GetExtraStrip() const;
    void NextExtraStrip() { ++m_uExtraStripRead; }

private:
    Kelto_Photon* m_pxPhoton;
    Kelto_ShadowLight* m_pxNext;
    f32 m_fShadowStrength;
    Kelto_Vector_3 m_xSpare;
    f32 m_fDistanceFade;
    Kelto_ShadowProjection m_xProjection;
    u32 m_uNumObjectCasters;
    u32 m_uObjectCasterRead;
    ObjectCaster m_axObjectCasters[MAX_OBJECT_CASTERS];
    u32 m_uNumStrips;
    u32 m_uStripRead;
    StripEntry m_axStrips[MAX_STRIPS];
    u32 m_uNumExtraStrips;
    u32 m_uExtraStripRead;
    StripEntry m_axExtraStrips[MAX_EXTRA_STRIPS];
};

// Light-volume meshes for the platform renderer.
namespace Kelto_LightVolumeMesh
{
// The unit cube of custom light volumes: eight corners and 36 indices (12 triangles).
const Kelto_Vector_3* GetUnitCubeCorners();
const u16* GetUnitCubeIndices();
static const u32 UNIT_CUBE_INDICES = 36;

// A sphere as triangle strips, one per stack of slices, joined by two extra vertices each:
// (4 x slices + 2) x stacks positions. The count written; 0 (reported) for a buffer that is
// missing or too small.
u32 GetSphereStripCount(u32 uSlices, u32 uStacks);
u32 BuildSphereStrip(Kelto_Vector_3* pxBuffer, u32 uCapacity, u32 uSlices, u32 uStacks, f32 fRadius);

// An indexed sphere: vertices of (azimuth, polar angle), the two poles first, then the rings.
u32 GetIndexedSphereVertexCount(u32 uSlices, u32 uStacks);
u32 GetIndexedSphereIndexCount(u32 uSlices, u32 uStacks);
// False (reported) for a buffer that is missing or too small or a count that comes out wrong.
bool BuildIndexedSphere(Kelto_Vector_2* pxVertices, u32 uVertexCapacity, u16* puIndices, u32 uIndexCapacity,
                        u32 uSlices, u32 uStacks);

// A sphere segment: vertices of (azimuth, fraction, 1), (0, 1, 0) and (0, 0, 1) first.
u32 GetSphereSegmentVertexCount(u32 uSlices, u32 uStacks);
u32 GetSphereSegmentIndexCount(u32 uSlices, u32 uStacks);
bool BuildSphereSegment(Kelto_Vector_3* pxVertices, u32 uVertexCapacity, u16* puIndices, u32 uIndexCapacity,
                        u32 uSlices, u32 uStacks);
} // namespace Kelto_LightVolumeMesh

typedef void (*Kelto_ShadowTask_Function)(const Kelto_ShadowLight* pxLight);

// Hands each record of a list to a platform function once, however many threads run it.
class Kelto_ShadowTask : public Kelto_Task
{
public:
    explicit Kelto_ShadowTask(Kelto_ShadowTask_Function pfnFunction);
    ~Kelto_ShadowTask() override;

    void SetList(Kelto_ShadowLight* pxHead) { m_pxCursor.store(pxHead); }
    void SetFunction(Kelto_ShadowTask_Function pfnFunction) { m_pfnFunction = pfnFunction; }
    void Run() override;
    void Prepare() override {}

private:
    Kelto_ShadowTask_Function m_pfnFunction;
    std::atomic<Kelto_ShadowLight*> m_pxCursor;
};

// What the front end asks of the platform renderer; the installed default calls the console
// server's empty hooks, tests install their own.
class Kelto_DeferredShading_Platform
{
public:
    virtual ~Kelto_DeferredShading_Platform() {}
    virtual void Initialise();
    virtual void Shutdown();
    virtual void Reset();
    virtual void RenderBegin();
    virtual void RenderEnd();
    virtual void DebugRender();
    virtual bool AreShadowsSupported();
    // Run by the tasks, possibly on several threads at once.
    virtual Kelto_ShadowTask_Function GetSphereLightTaskFunction();
    virtual Kelto_ShadowTask_Function GetProjectorTaskFunction();
    virtual void BeginSphereLights();
    virtual void AddSphereLight(const Kelto_ShadowLight& xLight);
    virtual void EndSphereLights();
    virtual void BeginProjectors();
    virtual void AddProjector(const Kelto_ShadowLight& xLight);
    virtual void EndProjectors();

    // Null restores the default.
    static void Install(Kelto_DeferredShading_Platform* pxPlatform);
    static Kelto_DeferredShading_Platform& Get();
};

class Kelto_DeferredShading
{
public:
    struct Statistics
    {
        u32 m_uVisibleLights = 0;
        u32 m_uLightsCastingObjectShadows = 0;
        u32 m_uObjectShadowsDrawn = 0;
        u32 m_uLightsCastingEnvironmentShadows = 0;
        u32 m_uEnvironmentStripsDrawn = 0;
    };

    static void Initialise();
    static void Shutdown();
    static void Reset();

    // The three render-sequence steps.
    static void Update();
    static void Render();
    static void RenderDebugOutput();

    static const Kelto_ShadowLight* GetSphereLights();
    static const Kelto_ShadowLight* GetProjectors();
    static const Kelto_ViewVolume& GetViewVolume();
    static const Statistics& GetStatistics();
    // The light of the last render step with the most casters and strips (statistics on).
    static const Kelto_Photon* GetMostComplexPhoton();

    // The console items' storages.
    static f32 GetShadowFadeStart();
    static f32 GetShadowFadeEnd();
    static void SetShadowFades(f32 fStart, f32 fEnd);
    static bool* GetUseStencilBufferVariable();
    static void SetLightingStats(bool bOn);
};

#endif
