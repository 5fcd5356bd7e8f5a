/*
 * Owns the pool of light shafts and the tree over it, both in one shared state object. Creating or
 * destroying a shaft only marks the set as changed; the next Render that runs empties the tree,
 * lets its update build it again from the pool, and submits the enabled shafts the camera may see.
 * Initialise has to come first, since creation returns null without the pool. The tree reads each
 * shaft's stored box, so changed fields count for culling only after UpdateBounds. BuildConeMesh
 * is plain arithmetic and touches none of this state.
 */
#include "kelto/independent/specialfx/kelto_lightshaft_system.h"

#include <cmath>

#include "kelto/independent/core/kelto_handle.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/specialfx/kelto_dynamicbvh_pooltree.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"

namespace
{
void GetShaftBounds(Kelto_LightShaft* pxShaft, Kelto_Bounding_Box& rxBox) { rxBox = pxShaft->m_xBounds; }

struct ShaftState
{
    // Null before Initialise and after Shutdown, which is what IsInitialised tests.
    Kelto_HandleMemPool<Kelto_LightShaft>* pxList = nullptr;
    bool bChanged = false;
    Kelto_DynamicBVH_PoolTree<Kelto_LightShaft> xTree{&GetShaftBounds};
};

ShaftState& State()
{
    // Constructed on the first call, so it does not depend on the order in which other files'
    // statics are initialised.
    static ShaftState s_xState;
    return s_xState;
}

struct ShaftVisitor
{
    void Visit(Kelto_LightShaft* pxShaft)
    {
        if (!pxShaft->m_bEnabled)
            return;
        // The observer runs before the submission and gets a mutable shaft, so what it changes is
        // already in what the platform receives. A disabled shaft reaches neither.
        if (pxShaft->m_pxObserver)
            pxShaft->m_pxObserver->OnLightShaftVisible(*pxShaft);
        Kelto_SpecialFX_Hooks::Get().SubmitLightShaft(*pxShaft);
    }
};

// The light-shaft entities' objects are the system's shafts.
class ShaftObjects : public Kelto_LightShaft_Objects
{
public:
    Kelto_LightShaft_Object* CreateLightShaft() override { return Kelto_LightShaft_System::CreateLightShaft(); }
    void DestroyLightShaft(Kelto_LightShaft_Object* pxShaft) override
    {
        // The downcast relies on the pointer having come from CreateLightShaft, which hands out
        // Kelto_LightShaft objects.
        Kelto_LightShaft_System::DestroyLightShaft(static_cast<Kelto_LightShaft*>(pxShaft));
    }
    s32 GetTextureIndex(u32 uHash) override { return Kelto_Texture_Management::GetTextureIndex(uHash); }
};

ShaftObjects& TheObjects()
{
    static ShaftObjects s_xObjects;
    return s_xObjects;
}

const f32 TWO_PI = 6.28318530717958647692f;

// Appends one vertex of CONE_VERTEX_FLOATS floats and moves the caller's pointer past it. The
// position lies on the unit circle at z 0 (angle 0 gives 0, 1, 0), so only v tells the rings
// apart.
void WriteVertex(f32*& rpf, f32 fAngle, f32 fU, f32 fV)
{
    *rpf++ = std::sin(fAngle);
    *rpf++ = std::cos(fAngle);
    *rpf++ = 0.0f;
    *rpf++ = fU;
    *rpf++ = fV;
    *rpf++ = 1.0f - fV;
    *rpf++ = fV;
}
} // namespace

// The handle stays invalid until CreateLightShaft stores one, and the bounds wait for the first
// UpdateBounds.
Kelto_LightShaft::Kelto_LightShaft()
    : m_iHandle(KELTO_INVALID_HANDLE), m_xPosition(0.0f, 0.0f, 0.0f), m_fStartRadius(0.0f), m_fEndRadius(2.5f),
      m_fStartDistance(0.0f), m_fEndDistance(10.0f), m_xStartColour(1.0f, 1.0f, 1.0f, 1.0f),
      m_xEndColour(0.0f, 0.0f, 0.0f, 1.0f), m_aiTexture{-1, -1}, m_afTextureValues{1.0f, 1.0f, 0.0f, 0.0f},
      m_afRenderValues{150.0f, 10.0f, 0.0f, 10.0f}, m_iSourceTexture(-1), m_fSourceSize(3.0f), m_fSourceValue(0.6f),
      m_fSourceLength(2.0f), m_xSourceColour(1.0f, 1.0f, 1.0f, 1.0f), m_bEnabled(true),
      m_xFurtherColour(1.0f, 1.0f, 1.0f, 1.0f), m_pxObserver(nullptr)
{
    m_xOrientation.SetIdentity();
}

// Encloses two opposite corners of the square around each end, which is enough for an axis-aligned
// box. The default shaft has half-widths 3 (the source size exceeds the start radius 0) and 2.5,
// and z from 0 to 10, so its local box runs from (-3, -3, 0) to (3, 3, 10).
void Kelto_LightShaft::UpdateBounds()
{
    const f32 a = m_fStartRadius > m_fSourceSize ? m_fStartRadius : m_fSourceSize;
    const f32 b = m_fEndRadius;
    const f32 z0 = m_fStartDistance;
    const f32 z1 = m_fEndDistance > m_fSourceLength ? m_fEndDistance : m_fSourceLength;
    Kelto_Bounding_Box xLocal;
    xLocal.Enclose(Kelto_Vector_3(a, a, z0));
    xLocal.Enclose(Kelto_Vector_3(-a, -a, z0));
    xLocal.Enclose(Kelto_Vector_3(b, b, z1));
    xLocal.Enclose(Kelto_Vector_3(-b, -b, z1));
    m_xBounds.Transform(xLocal, m_xOrientation, false);
    // Added after the rotation; otherwise the orientation would swing the shaft's position around
    // the world origin.
    m_xBounds += m_xPosition;
}

void Kelto_LightShaft::SetPosition(const Kelto_Vector_3& xPosition)
{
    m_xPosition = xPosition;
    UpdateBounds();
}

void Kelto_LightShaft::SetOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    m_xOrientation = xOrientation;
    UpdateBounds();
}

void Kelto_LightShaft::SetShape(const Kelto_LightShaft_Shape& xShape)
{
    m_fStartRadius = xShape.m_fNearHalfWidth;
    m_fEndRadius = xShape.m_fFarHalfWidth;
    m_fStartDistance = xShape.m_fNearDistance;
    m_fEndDistance = xShape.m_fFarDistance;
    m_xStartColour = xShape.m_xNearColour;
    m_xEndColour = xShape.m_xFarColour;
    for (u32 u = 0; u < 2; ++u)
    {
        m_aiTexture[u] = xShape.m_aiLayerTexture[u];
        m_afTextureValues[u] = xShape.m_afLayerValueA[u];
        m_afTextureValues[2 + u] = xShape.m_afLayerValueB[u];
    }
    // The description's first four shaft values are the render values, its fifth the
    // source value.
    for (u32 u = 0; u < 4; ++u)
        m_afRenderValues[u] = xShape.m_afShaftValues[u];
    m_fSourceValue = xShape.m_afShaftValues[4];
    m_iSourceTexture = xShape.m_iThirdTexture;
    m_fSourceSize = xShape.m_fMinNearHalfWidth;
    m_fSourceLength = xShape.m_fMinFarDistance;
    m_xSourceColour = xShape.m_xTint;
    // Comes last because it reads the radii, distances and source limits copied above.
    UpdateBounds();
}

void Kelto_LightShaft_System::Initialise()
{
    ShaftState& s = State();
    // A repeated call keeps the existing pool and its shafts.
    if (!s.pxList)
        s.pxList = KELTO_NEW Kelto_HandleMemPool<Kelto_LightShaft>(SHAFTS_PER_BLOCK, 0);
    Kelto_LightShaft_Objects::Install(&TheObjects());
    Kelto_SpecialFX_Hooks::Get().LightShaftInitialise();
}

void Kelto_LightShaft_System::Shutdown()
{
    ShaftState& s = State();
    // Owners that outlive the system must not reach shafts that are gone.
    if (Kelto_LightShaft_Objects::Get() == &TheObjects())
        Kelto_LightShaft_Objects::Install(nullptr);
    // Emptied before the pool is deleted, so the tree does not outlive the shafts it refers to.
    s.xTree.Clear();
    delete s.pxList;
    s.pxList = nullptr;
    s.bChanged = false;
    Kelto_SpecialFX_Hooks::Get().LightShaftShutdown();
}

void Kelto_LightShaft_System::Reset()
{
    ShaftState& s = State();
    KELTO_ASSERT(s.pxList, "Reset called when not Initialised - crash imminent.");
    if (s.pxList)
        s.pxList->Clear();
    // No need to set bChanged here: an empty tree is built afresh at its next update.
    s.xTree.Clear();
    Kelto_SpecialFX_Hooks::Get().LightShaftReset();
}

Kelto_LightShaft* Kelto_LightShaft_System::CreateLightShaft()
{
    ShaftState& s = State();
    if (!s.pxList)
        return nullptr;
    const s32 iHandle = s.pxList->AllocateHandle();
    if (iHandle == KELTO_INVALID_HANDLE)
        return nullptr;
    Kelto_LightShaft* pxShaft = s.pxList->GetElementFromHandle(iHandle);
    if (!pxShaft)
        return nullptr;
    *pxShaft = Kelto_LightShaft();
    // Stored after the assignment above, which resets the whole record, handle included.
    pxShaft->m_iHandle = iHandle;
    s.bChanged = true;
    return pxShaft;
}

void Kelto_LightShaft_System::DestroyLightShaft(Kelto_LightShaft* pxLightShaft)
{
    if (!pxLightShaft)
        return;
    const s32 iHandle = pxLightShaft->m_iHandle;
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(iHandle != KELTO_INVALID_HANDLE, "invalid handle");
        return;
    }
    ShaftState& s = State();
    if (!s.pxList)
        return;
    Kelto_LightShaft* pxLightShaftTest = s.pxList->GetElementFromHandle(iHandle);
    if (pxLightShaftTest != pxLightShaft)
    {
        // Freeing the handle would free the shaft that really holds it under its owner.
        KELTO_ASSERT(pxLightShaftTest == pxLightShaft, "pointer mismatch");
        return;
    }
    s.pxList->FreeHandle(iHandle);
    // Makes the next Render drop the tree before walking it; the old tree would still lead to the
    // freed shaft.
    s.bChanged = true;
}

Kelto_LightShaft* Kelto_LightShaft_System::GetLightShaft(s32 iHandle)
{
    if (iHandle == KELTO_INVALID_HANDLE)
    {
        KELTO_ASSERT(iHandle != KELTO_INVALID_HANDLE, "Invalid handle!");
        return nullptr;
    }
    ShaftState& s = State();
    return s.pxList ? s.pxList->GetElementFromHandle(iHandle) : nullptr;
}

void Kelto_LightShaft_System::Render()
{
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    if (!rxHooks.GetStaticFlag(RENDER_FLAG_LIGHT_SHAFTS))
        return;
    // Read once, so that the start and stop of the timer stay paired within this call.
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
        rxHooks.StartProfile(PROFILE_LIGHT_SHAFTS, "SpecialFX - Light Shafts");
    ShaftState& s = State();
    if (s.bChanged)
    {
        // Emptying is what forces the build: the update builds an empty tree even if it already
        // ran this frame.
        s.xTree.Clear();
        s.bChanged = false;
    }
    s.xTree.Update(s.pxList);
    rxHooks.LightShaftsBegin();
    ShaftVisitor xVisitor;
    u32 uCamera = 0;
    s.xTree.QueryVisible(xVisitor, uCamera);
    rxHooks.LightShaftsEnd();
    if (bProfile)
        rxHooks.StopProfile(PROFILE_LIGHT_SHAFTS);
}

// Writes each ring as a band of alternating lower and upper vertices. The buffer must hold
// GetConeMeshVertexCount times CONE_VERTEX_FLOATS floats: 4 segments and 2 rings make 2 x 12 = 24
// vertices, or 168 floats. Nothing is written for a null buffer or a zero count, which would also
// divide by zero.
void Kelto_LightShaft_System::BuildConeMesh(u32 uSegments, u32 uRings, f32* pfVertices)
{
    if (!pfVertices || uSegments == 0 || uRings == 0)
        return;
    const f32 fSegments = (f32)uSegments;
    const f32 fRings = (f32)uRings;
    // Half a segment as a fraction of the full turn; it offsets u directly and, times TWO_PI, the
    // angle.
    const f32 h = 0.5f / fSegments;
    f32* pf = pfVertices;
    for (u32 i = 0; i < uRings; ++i)
    {
        const bool bOdd = (i & 1u) != 0;
        const f32 fLowerV = (f32)i / fRings;
        const f32 fUpperV = (f32)(i + 1) / fRings;
        for (u32 j = 0; j <= uSegments; ++j)
        {
            // The modulo brings the last column back to angle 0, so the seam closes on identical
            // positions while u still runs on to 1.
            const f32 fAngle = (f32)(j % uSegments) / fSegments * TWO_PI;
            // Odd rings shift their lower edge back and even rings their upper edge forward, so
            // neighbouring rings share points. With 4 segments, ring 0 has upper points at 45,
            // 135, 225 and 315 degrees, and ring 1 has its lower points at -45, 45, 135 and 225.
            const f32 fLowerAngle = bOdd ? fAngle - h * TWO_PI : fAngle;
            const f32 fUpperAngle = bOdd ? fAngle : fAngle + h * TWO_PI;
            const f32 fU = (f32)j / fSegments;
            const f32 fLowerU = fU - (bOdd ? h : 0.0f);
            const f32 fUpperU = fU + (bOdd ? 0.0f : h);
            WriteVertex(pf, fLowerAngle, fLowerU, fLowerV);
            // The first lower and last upper vertex of a ring are doubled, so that in a single
            // triangle strip the rings are joined by triangles of zero area.
            if (j == 0)
                WriteVertex(pf, fLowerAngle, fLowerU, fLowerV);
            WriteVertex(pf, fUpperAngle, fUpperU, fUpperV);
            if (j == uSegments)
                WriteVertex(pf, fUpperAngle, fUpperU, fUpperV);
        }
    }
}

// Stays true from a creation or destruction until Render empties the tree or Shutdown runs; Reset
// leaves it as it is.
bool Kelto_LightShaft_System::HasChanged() { return State().bChanged; }

bool Kelto_LightShaft_System::IsInitialised() { return State().pxList != nullptr; }

// While HasChanged is true, the tree may not match the pool yet.
const Kelto_DynamicBVH_PoolTree<Kelto_LightShaft>& Kelto_LightShaft_System::GetTree() { return State().xTree; }
