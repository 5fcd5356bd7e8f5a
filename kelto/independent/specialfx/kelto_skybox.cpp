/*
 * Keeps the sky's parameters, builds the dome mesh and draws the sky with its objects through the
 * platform hooks. All state sits in one static block reached through S(), which the chunk target
 * also exposes so that loaded data can be written straight into it. Most setters raise a dirty
 * flag that Render uses up by asking for a rebuild before it draws. The dome tables are separate:
 * BuildDome fills them, and the getters return them as they are, so it must run first.
 */
#include "kelto/independent/specialfx/kelto_skybox.h"

#include <cmath>

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/specialfx/kelto_specialfx_hooks.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"

namespace
{
const int WORLD_RENDER_PROFILE = 27;
const u32 SKYBOX_RENDER_FLAG = 0;
const f32 DOME_CONSTANT = 1.9999999f;
const f64 PI = 3.14159265358979323846;

struct SkyboxStatics
{
    Kelto_Skybox_State xState;
    bool bSkyboxEffects = true;
    bool bSkyObjectPass = false;
    bool bRenderObjects = true;
    Kelto_HashedList<Kelto_Entity_Renderable> xObjects{4};
};

// The block is built on first use, so it is ready even for a call made during static
// initialisation.
SkyboxStatics& S()
{
    static SkyboxStatics s_x;
    return s_x;
}

// Hands out the live state, not a copy. Writing through it does not pass through the setters, so
// it raises no dirty flag by itself.
class SkyboxChunkTarget : public Kelto_Chunk_SkyboxTarget
{
public:
    Kelto_Skybox_State& GetState() override { return S().xState; }
};
SkyboxChunkTarget s_xChunkTarget;

Kelto_Skybox_DomeVertex s_axDomeVertices[Kelto_Skybox::DOME_NUM_VERTICES];
u16 s_ausDomeIndices[Kelto_Skybox::DOME_NUM_INDICES];
bool s_bDomeBuilt = false;

// Ring k (1 to 5 from the pole to the equator) has 4k points; the rings below the equator
// repeat rings 4 to 1 with z negated.
u32 NorthRingStart(u32 k) { return 1 + 2 * k * (k - 1); }
u32 SouthRingStart(u32 k)
{
    // Ring 4 below the equator follows the equator's last point (61).
    u32 uStart = NorthRingStart(Kelto_Skybox::DOME_SEGMENTS + 1);
    // Adds the sizes of the rings between the equator and ring k: ring 4 starts at 61, ring 3 at
    // 77, ring 2 at 89 and ring 1 at 97, which leaves 101 for the south pole.
    for (u32 j = Kelto_Skybox::DOME_SEGMENTS - 1; j > k; --j)
        uStart += 4 * j;
    return uStart;
}
const u32 NORTH_POLE = 0;
const u32 SOUTH_POLE = Kelto_Skybox::DOME_NUM_VERTICES - 1;

void SetVertex(u32 uIndex, f64 dX, f64 dY, f64 dZ)
{
    Kelto_Skybox_DomeVertex& v = s_axDomeVertices[uIndex];
    v.m_afPosition[0] = static_cast<f32>(dX);
    v.m_afPosition[1] = static_cast<f32>(dY);
    v.m_afPosition[2] = static_cast<f32>(dZ);
    v.m_fConstant = DOME_CONSTANT;
    // Rounding could push dY just past 1, where acos returns NaN.
    const f64 dClampedY = dY > 1.0 ? 1.0 : (dY < -1.0 ? -1.0 : dY);
    // U comes from the angle to the y axis and runs from 8 to 16; V comes from the angle around
    // that axis and runs from 0 to 16. The mesh's own poles lie on z, so the north pole gets (12,
    // 12).
    v.m_fU = static_cast<f32>((std::acos(dClampedY) / (2.0 * PI) + 0.5) * 16.0);
    v.m_fV = static_cast<f32>((std::atan2(dZ, dX) / (2.0 * PI) + 0.5) * 16.0);
}

// The ring at polar angle k * pi/10: in each quadrant the octant's points (azimuth e * 90/k
// degrees) mirrored by the signs of x and y, the shared edge points once.
void BuildRing(u32 uStart, u32 k, bool bSouth)
{
    const f64 dPolar = static_cast<f64>(k) * PI / (2.0 * Kelto_Skybox::DOME_SEGMENTS);
    const f64 dRadius = std::sin(dPolar);
    const f64 dZ = bSouth ? -std::cos(dPolar) : std::cos(dPolar);
    f64 adCos[Kelto_Skybox::DOME_SEGMENTS + 1];
    f64 adSin[Kelto_Skybox::DOME_SEGMENTS + 1];
    for (u32 e = 0; e <= k; ++e)
    {
        const f64 dAzimuth = static_cast<f64>(e) * (PI / 2.0) / static_cast<f64>(k);
        // The quarter turn is set exactly, since the computed cosine of PI / 2 is a tiny non-zero
        // value and would move the points off the axis.
        adCos[e] = e == k ? 0.0 : std::cos(dAzimuth);
        adSin[e] = e == k ? 1.0 : std::sin(dAzimuth);
    }
    for (u32 m = 0; m < 4 * k; ++m)
    {
        // A quadrant owns its points 0 to k - 1; its end point is the next quadrant's first. With
        // k = 2, m = 3 is q = 1 and e = 1, the point at 135 degrees.
        const u32 q = m / k;
        const u32 e = m % k;
        f64 dX;
        f64 dY;
        switch (q)
        {
        case 0: dX = adCos[e]; dY = adSin[e]; break;
        // Odd quadrants read the tables backwards, because mirroring reverses the direction of the
        // azimuth.
        case 1: dX = -adCos[k - e]; dY = adSin[k - e]; break;
        case 2: dX = -adCos[e]; dY = -adSin[e]; break;
        default: dX = adCos[k - e]; dY = -adSin[k - e]; break;
        }
        SetVertex(uStart + m, dRadius * dX, dRadius * dY, dZ);
    }
}

// Index of point e (0 to k, wrapping into the next quadrant) of quadrant q on a ring of 4k.
u32 RingPoint(u32 uStart, u32 k, u32 q, u32 e, u32 uPole)
{
    // Ring 0 is the pole itself; returning here also avoids a modulo by zero.
    if (k == 0)
        return uPole;
    // The modulo closes the ring: with k = 2, point 2 of quadrant 3 is (6 + 2) % 8 = 0.
    return uStart + (q * k + e) % (4 * k);
}

// Fills the strip between ring k - 1 and ring k and returns the next free index position. A
// quadrant takes k triangles with their base on the outer ring and k - 1 on the inner one, so a
// band has 4(2k - 1); bands 1 to 5 make 100 per half.
u32 AddBand(u32 uAt, u32 uInnerStart, u32 uOuterStart, u32 k, u32 uPole, bool bFlip)
{
    auto Triangle = [&](u32 a, u32 b, u32 c) {
        s_ausDomeIndices[uAt++] = static_cast<u16>(a);
        // The southern half is a mirror image, so its last two corners are swapped to keep the
        // faces turned outwards as in the north.
        s_ausDomeIndices[uAt++] = static_cast<u16>(bFlip ? c : b);
        s_ausDomeIndices[uAt++] = static_cast<u16>(bFlip ? b : c);
    };
    for (u32 q = 0; q < 4; ++q)
    {
        for (u32 e = 0; e < k; ++e)
            Triangle(RingPoint(uInnerStart, k - 1, q, e, uPole), RingPoint(uOuterStart, k, q, e, uPole),
                     RingPoint(uOuterStart, k, q, e + 1, uPole));
        for (u32 e = 0; e + 1 < k; ++e)
            Triangle(RingPoint(uInnerStart, k - 1, q, e, uPole), RingPoint(uOuterStart, k, q, e + 1, uPole),
                     RingPoint(uInnerStart, k - 1, q, e + 1, uPole));
    }
    return uAt;
}

u32 PackTint(f32 f)
{
    // Halves the tint, so 255 becomes 127.5 and rounds up to 128, and only 510 or more reaches
    // 255. The clamp keeps one channel from spilling into its neighbour's bits.
    const long lValue = std::lround(f * 0.5f);
    return static_cast<u32>(lValue < 0 ? 0 : (lValue > 255 ? 255 : lValue));
}

// Draws each listed object once for the current camera. The tint is read afresh here, so a change
// shows at the next render without a rebuild.
void DrawSkyObjects(Kelto_SpecialFX_Hooks& rxHooks)
{
    SkyboxStatics& s = S();
    const Kelto_Vector_3 xCamera = rxHooks.GetCurrentCameraPosition();
    const u32 uColour = 0xFF000000u | (PackTint(s.xState.m_afObjectTint[0]) << 16) |
                        (PackTint(s.xState.m_afObjectTint[1]) << 8) | PackTint(s.xState.m_afObjectTint[2]);
    for (Kelto_HashedList_It<Kelto_Entity_Renderable> it(&s.xObjects, true); !it.IsFinished(); it.Next())
    {
        Kelto_Entity_Renderable* pxObject = it.GetCurrent();
        // An object's position is an offset from the camera, so moving the camera never brings it
        // nearer.
        rxHooks.DrawSkyObject(pxObject, pxObject->GetPosition() + xCamera, uColour);
    }
}
} // namespace

void Kelto_Skybox::BuildDome()
{
    if (s_bDomeBuilt)
        return;
    SetVertex(NORTH_POLE, 0.0, 0.0, 1.0);
    for (u32 k = 1; k <= DOME_SEGMENTS; ++k)
        BuildRing(NorthRingStart(k), k, false);
    // Goes from ring 4 down to ring 1 and ends when k reaches 0, so the unsigned counter never
    // wraps.
    for (u32 k = DOME_SEGMENTS - 1; k >= 1; --k)
        BuildRing(SouthRingStart(k), k, true);
    SetVertex(SOUTH_POLE, 0.0, 0.0, -1.0);

    u32 uAt = 0;
    for (u32 k = 1; k <= DOME_SEGMENTS; ++k)
        uAt = AddBand(uAt, k > 1 ? NorthRingStart(k - 1) : NORTH_POLE, NorthRingStart(k), k, NORTH_POLE, false);
    for (u32 k = 1; k <= DOME_SEGMENTS; ++k)
    {
        // Both halves share the equator's vertices; only the rings below it have southern copies.
        const u32 uOuter = k == DOME_SEGMENTS ? NorthRingStart(DOME_SEGMENTS) : SouthRingStart(k);
        uAt = AddBand(uAt, k > 1 ? SouthRingStart(k - 1) : SOUTH_POLE, uOuter, k, SOUTH_POLE, true);
    }
    KELTO_ASSERT(uAt == DOME_NUM_INDICES, "The sky dome's index count is not that of its triangles");
    s_bDomeBuilt = true;
}

const Kelto_Skybox_DomeVertex* Kelto_Skybox::GetDomeVertices() { return s_axDomeVertices; }
const u16* Kelto_Skybox::GetDomeIndices() { return s_ausDomeIndices; }

// Puts the parameters back to their defaults before the platform's sky starts. bRenderObjects is
// left alone, so a value set from the console outlives a second initialisation.
void Kelto_Skybox::Initialise()
{
    SkyboxStatics& s = S();
    SetBackgroundColour(40.0f, 40.0f, 40.0f);
    SetObjectTint(255.0f, 255.0f, 255.0f);
    SetSkyValue(0.0f);
    s.xState.m_bExtraTextures = true;
    for (bool& rbOption : s.xState.m_abOptions)
        rbOption = false;
    s.bSkyboxEffects = true;
    // No release is asked for, as the platform's sky is only started at the end of this method.
    Clear(false);
    // The console keeps the address of the static flag, so one registration serves later
    // initialisations too.
    if (!Kelto_CommandConsole::VarExists(u"Render.Skybox.RenderObjects"))
        Kelto_CommandConsole::AddVar_Bool(u"Render.Skybox.RenderObjects", &s.bRenderObjects);
    Kelto_Chunk_SkyboxTarget::Install(&s_xChunkTarget);
    Kelto_SpecialFX_Hooks::Get().SkyInitialise();
}

void Kelto_Skybox::Shutdown()
{
    Clear(false);
    // Withdraws the target only if it is still this one, so a target installed by someone else
    // stays in place.
    if (Kelto_Chunk_SkyboxTarget::GetInstance() == &s_xChunkTarget)
        Kelto_Chunk_SkyboxTarget::Install(nullptr);
    Kelto_SpecialFX_Hooks::Get().SkyShutdown();
}

void Kelto_Skybox::Reset() { Clear(true); }

// Colours, tint, sky value and options survive this; only Initialise resets them.
void Kelto_Skybox::Clear(bool bReleasePlatformSky)
{
    SkyboxStatics& s = S();
    for (Kelto_String& rxName : s.xState.m_axTextureNames)
        rxName = "";
    if (bReleasePlatformSky)
        Kelto_SpecialFX_Hooks::Get().SkyRelease();
    s.xObjects.Clear();
    // The names have changed and the platform's sky may be gone, so the next Render has to rebuild
    // before it draws.
    s.xState.m_bDirty = true;
    s.bSkyboxEffects = true;
}

void Kelto_Skybox::Render()
{
    Kelto_SpecialFX_Hooks& rxHooks = Kelto_SpecialFX_Hooks::Get();
    // Leaving before the profile starts keeps start and stop paired. The dirty flag stays set, so
    // a rebuild that is due waits for the next render that does draw.
    if (!rxHooks.GetStaticFlag(SKYBOX_RENDER_FLAG) || rxHooks.IsRigidBodyDebugFlagSet() ||
        Kelto_Visibility_System::IsXRayMode())
        return;
    SkyboxStatics& s = S();
    rxHooks.StartProfile(WORLD_RENDER_PROFILE, "World Render");
    if (s.xState.m_bDirty)
    {
        rxHooks.SkyRebuild();
        s.xState.m_bDirty = false;
    }
    rxHooks.SkyDraw();
    if (s.bRenderObjects)
    {
        // The sky itself is already drawn with the scene's fog. Only the objects get the altered
        // copy, running from 0 to m_fFurther, and the saved settings are put back after them.
        Kelto_SpecialFX_FogSettings xSaved;
        rxHooks.GetFogSettings(xSaved);
        if (rxHooks.IsFogSupported() && xSaved.m_bEnabled)
        {
            Kelto_SpecialFX_FogSettings xSkyFog = xSaved;
            xSkyFog.m_bEnabled = true;
            xSkyFog.m_uMode = 0;
            xSkyFog.m_fStart = 0.0f;
            xSkyFog.m_fEnd = xSaved.m_fFurther;
            rxHooks.SetFogSettings(xSkyFog);
        }
        rxHooks.SkyObjectsBegin();
        const u32 uCameras = rxHooks.GetNumberOfCameras();
        for (u32 uCamera = 0; uCamera < uCameras; ++uCamera)
        {
            if (!rxHooks.IsCameraActive(uCamera))
                continue;
            // Must come before the drawing, which places the objects around the current camera.
            rxHooks.SetCurrentCamera(uCamera);
            // Each camera draws the whole list twice; IsSkyObjectPass tells code called from the
            // draw which pass is running.
            s.bSkyObjectPass = false;
            DrawSkyObjects(rxHooks);
            s.bSkyObjectPass = true;
            DrawSkyObjects(rxHooks);
        }
        // Without this the flag would stay true after the last camera.
        s.bSkyObjectPass = false;
        rxHooks.SkyObjectsEnd();
        rxHooks.SetFogSettings(xSaved);
    }
    rxHooks.StopProfile(WORLD_RENDER_PROFILE);
}

// Marks the sky dirty even when the values are unchanged, as the other marking setters do, so
// calling it each frame costs a rebuild each frame.
void Kelto_Skybox::SetBackgroundColour(f32 fRed, f32 fGreen, f32 fBlue)
{
    f32* af = S().xState.m_afBackgroundColour;
    af[0] = fRed;
    af[1] = fGreen;
    af[2] = fBlue;
    MarkDirty();
}

void Kelto_Skybox::GetBackgroundColour(f32& rfRed, f32& rfGreen, f32& rfBlue)
{
    const f32* af = S().xState.m_afBackgroundColour;
    rfRed = af[0];
    rfGreen = af[1];
    rfBlue = af[2];
}

void Kelto_Skybox::SetObjectTint(f32 fRed, f32 fGreen, f32 fBlue)
{
    f32* af = S().xState.m_afObjectTint;
    af[0] = fRed;
    af[1] = fGreen;
    af[2] = fBlue;
}

void Kelto_Skybox::GetObjectTint(f32& rfRed, f32& rfGreen, f32& rfBlue)
{
    const f32* af = S().xState.m_afObjectTint;
    rfRed = af[0];
    rfGreen = af[1];
    rfBlue = af[2];
}

void Kelto_Skybox::SetSkyValue(f32 fValue)
{
    S().xState.m_fSkyValue = fValue;
    MarkDirty();
}

f32 Kelto_Skybox::GetSkyValue() { return S().xState.m_fSkyValue; }

void Kelto_Skybox::SetTextureName(const char* szName, u32 uIndex)
{
    KELTO_ASSERTF(uIndex < NUM_TEXTURE_NAMES, "Skybox texture index %u is not below %u", uIndex, NUM_TEXTURE_NAMES);
    if (uIndex >= NUM_TEXTURE_NAMES)
        return;
    // A null name is stored as an empty one.
    S().xState.m_axTextureNames[uIndex] = szName ? szName : "";
    MarkDirty();
}

// Unlike the setter, this does not report a bad index. The result comes from the stored name
// itself, so do not keep it across SetTextureName or Clear.
const char* Kelto_Skybox::GetTextureName(u32 uIndex)
{
    if (uIndex >= NUM_TEXTURE_NAMES)
        return "";
    const char* sz = S().xState.m_axTextureNames[uIndex].GetString();
    return sz ? sz : "";
}

u32 Kelto_Skybox::GetNumTextureNames() { return NUM_TEXTURE_NAMES; }

void Kelto_Skybox::SetOption1(bool bOn)
{
    S().xState.m_abOptions[0] = bOn;
    MarkDirty();
}

void Kelto_Skybox::SetOption2(bool bOn)
{
    S().xState.m_abOptions[1] = bOn;
    MarkDirty();
}

void Kelto_Skybox::SetOption3(bool bOn)
{
    S().xState.m_abOptions[2] = bOn;
    MarkDirty();
}

// Counts from 0, unlike the setters' names: SetOption1 is read back with index 0. Any index from 3
// up reads as false.
bool Kelto_Skybox::GetOption(u32 uIndex) { return uIndex < 3 && S().xState.m_abOptions[uIndex]; }
bool Kelto_Skybox::GetExtraTextures() { return S().xState.m_bExtraTextures; }
void Kelto_Skybox::MarkDirty() { S().xState.m_bDirty = true; }
bool Kelto_Skybox::IsDirty() { return S().xState.m_bDirty; }
bool Kelto_Skybox::IsSkyboxEffectsOn() { return S().bSkyboxEffects; }
bool Kelto_Skybox::IsSkyObjectPass() { return S().bSkyObjectPass; }
bool Kelto_Skybox::IsRenderObjectsOn() { return S().bRenderObjects; }

void Kelto_Skybox::AddObject(Kelto_Entity_Renderable* pxObject)
{
    if (pxObject)
        S().xObjects.AddToList(pxObject, true);
}

// The entry found by GUID must also be this very object, so another one listed under the same GUID
// is not taken out.
void Kelto_Skybox::RemoveObject(Kelto_Entity_Renderable* pxObject)
{
    // A level reset empties the list under objects that still count themselves in it.
    if (pxObject && S().xObjects.FindEntity(pxObject->GetGuid(), false) == pxObject)
        S().xObjects.RemoveFromList(pxObject);
}

u32 Kelto_Skybox::GetNumObjects() { return S().xObjects.GetNumEntries(); }
// This is the live list, so changes made through it affect the next render.
Kelto_HashedList<Kelto_Entity_Renderable>& Kelto_Skybox::GetObjectList() { return S().xObjects; }
