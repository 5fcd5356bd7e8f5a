#ifndef KELTO_DECAL_SYSTEM_H
#define KELTO_DECAL_SYSTEM_H

// Placing decals: a Kelto_Decal says which template goes where and which way up; AddDecal
// projects it onto the static environment, clips every face it covers to the decal's box and
// to its texture rectangle, and hands each clipped polygon, as a triangle strip, to the
// platform's decal renderer. The system also keeps the debug records of new decals and the
// "Render.Decals." settings.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Decal_Buffer;

struct Kelto_Decal
{
    enum Source
    {
        SOURCE_TEMPLATE_ID,
        SOURCE_SET,
    };

    Kelto_Decal() = default;
    // The template from the info: by template ID, or by set ID and index.
    Kelto_Decal(Source eSource, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal, const Kelto_Decal_Info& xInfo);
    Kelto_Decal(Source eSource, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal, const Kelto_Vector_3& xTop,
                const Kelto_Decal_Info& xInfo);
    Kelto_Decal(Source eSource, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, const Kelto_Decal_Info& xInfo);
    // The template given directly.
    Kelto_Decal(const Kelto_Decal_Template* pxTemplate, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                const Kelto_Decal_Info& xInfo);
    Kelto_Decal(const Kelto_Decal_Template* pxTemplate, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                const Kelto_Vector_3& xTop, const Kelto_Decal_Info& xInfo);
    Kelto_Decal(const Kelto_Decal_Template* pxTemplate, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                const Kelto_Decal_Info& xInfo);

    // Null when the placement failed: nothing is placed then.
    const Kelto_Decal_Template* m_pxDecalTemplate = nullptr;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Columns: the decal's X (width) and Y (height) axes and the surface normal it is projected along.
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    float m_fScale = 1.0f;
    u32 m_uSurfaceObject = 0;

private:
    void TakeInfo(const Kelto_Vector_3& xPosition, const Kelto_Decal_Info& xInfo);
    void LookUp(Source eSource, const Kelto_Decal_Info& xInfo);
    void OrientByNormal(const Kelto_Vector_3& xNormal, float fRotation);
    void OrientByNormalAndTop(const Kelto_Vector_3& xNormal, const Kelto_Vector_3& xTop, float fRotation);
};
typedef Kelto_Decal Kelto_DecalRequest;

struct Kelto_Decal_Vertex
{
    Kelto_Vector_3 m_xPosition;
    float m_fU;
    float m_fV;
};

// A static-lighting sample at a decal's position.
struct Kelto_Decal_Irradiance
{
    float m_afColour[3];
};

enum
{
    KELTO_DECAL_MAX_CLIPPED_VERTICES = 13,
};

struct Kelto_Decal_DebugFace
{
    Kelto_AVector3 m_axCorners[3];
    Kelto_AVector3 m_axClipped[KELTO_DECAL_MAX_CLIPPED_VERTICES];
    Kelto_Vector_2 m_axClippedUVs[KELTO_DECAL_MAX_CLIPPED_VERTICES];
    // 0 for a rejected or wholly clipped face.
    s32 m_iNumClipped = 0;
};

struct Kelto_Decal_DebugRecord
{
    Kelto_Bounding_Box m_xBox;
    Kelto_Decal m_xDecal;
    float m_fTime = 0.0f;
    Kelto_Decal_DebugRecord* m_pxNext = nullptr;
    Kelto_Decal_DebugFace* m_pxFaces = nullptr;
    s32 m_iNumFaces = 0;
    bool m_bClipToTexture = true;

    Kelto_Decal_DebugRecord() = default;
    ~Kelto_Decal_DebugRecord() { delete[] m_pxFaces; }
    Kelto_Decal_DebugRecord(const Kelto_Decal_DebugRecord&) = delete;
    Kelto_Decal_DebugRecord& operator=(const Kelto_Decal_DebugRecord&) = delete;
};

class Kelto_Decal_Renderer
{
public:
    virtual ~Kelto_Decal_Renderer();
    // The platform's render back end; nothing on this server.
    virtual void Render();

    // Owned; destroying the head destroys the list.
    Kelto_Decal_Buffer* m_pxBuffers = nullptr;
};

class Kelto_Decal_System
{
public:
    typedef const Kelto_Decal_Template* (*TemplateLookup)(u32 uTemplateID);
    typedef const Kelto_Decal_Material* (*MaterialLookup)(u32 uMaterialSlot);
    typedef void (*ProjectInitialise)();

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void ReleaseBuffers();
    static void InitialiseVertexBuffers();
    static void ResetVertexBuffers();
    static void FreeVertexBuffers();

    static void Render();
    static void RenderDebugInfo();
    // The light a decal at that point is drawn with: the constant terms of the level's lighting
    // samples there; unlit on a level without samples.
    static Kelto_Decal_Irradiance SampleIrradiance(const Kelto_Vector_3& xPosition);

    static void AddDecal(const Kelto_Decal& xDecal, bool bClipToTexture);
    // AddDecal under the decals' CPU profile timer.
    static void CreateDecal(const Kelto_Decal& xDecal);

    static void ComputeTangentFrame(const Kelto_Vector_3* axPositions, const Kelto_Vector_2* axUVs, Kelto_Vector_3& rxNormal,
                                    Kelto_Vector_3& rxTangent, Kelto_Vector_3& rxBinormal);

    // The game's lookups (null for the manager's own) and its decal initialisation (null for none).
    static void SetProjectLookups(TemplateLookup pfnTemplate, MaterialLookup pfnMaterial,
                                  ProjectInitialise pfnInitialise = nullptr);
    static const Kelto_Decal_Template* LookUpTemplate(u32 uTemplateID);
    static const Kelto_Decal_Material* LookUpMaterial(u32 uMaterialSlot);

    static Kelto_Decal_Renderer* GetRenderer() { return s_pxRenderer; }
    static const Kelto_Decal_DebugRecord* GetDebugRecords() { return s_pxDebugRecords; }
    static const Kelto_Vector_3& GetLastDecalNormal() { return s_xLastDecalNormal; }

    // The projection's steps, for its tests and benchmark.
    // Keeps the side where v · normal + offset >= 0; returns the new count (0: nothing left).
    static s32 ClipToPlane(const Kelto_Vector_3* axIn, s32 iNumIn, const Kelto_Vector_3& xNormal, float fOffset,
                           Kelto_Vector_3* axOut);
    // Keeps u (iCoordinate 0) or v (1) >= 0 (bUpper false) or <= 1 (bUpper true).
    static s32 ClipToTexture(const Kelto_Decal_Vertex* axIn, s32 iNumIn, s32 iCoordinate, bool bUpper, Kelto_Decal_Vertex* axOut);
    static void ToStripOrder(const Kelto_Decal_Vertex* axIn, s32 iNum, Kelto_Decal_Vertex* axOut);
    // The face clipped to the decal's box and texture rectangle, in atlas coordinates and
    // strip order; 0 when the face is rejected or clipped away.
    static s32 ProjectFace(const Kelto_Decal& xDecal, bool bClipToTexture, const Kelto_Vector_3* axCorners,
                           Kelto_Decal_Vertex* axOut);

private:
    static Kelto_Decal_Renderer* s_pxRenderer;
    static Kelto_Decal_DebugRecord* s_pxDebugRecords;
    static Kelto_Vector_3 s_xLastDecalNormal;
    static TemplateLookup s_pfnTemplateLookup;
    static MaterialLookup s_pfnMaterialLookup;
    static ProjectInitialise s_pfnProjectInitialise;
    static bool s_bDebugRenderHasRun;
};

#endif
