/*
 * Creates, places, switches and recolours four kinds of container light: corona, light shaft,
 * projector and photon. CreateLight obtains the light from its system and, if the definition's
 * flags ask for graph colour, installs a callback object that the instance owns. ApplyDefinition
 * writes the definition's values and the pose, MoveLight follows later pose changes, and
 * DestroyLight gives up both light and callback. For colour, the callback finds its instance again
 * by identifier, and UpdateFromGraphColour writes into the light it was handed. Modulation starts
 * from the definition's values at each update, so it does not build up.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_lights.h"

#include <cmath>

#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/light/kelto_photon_system.h"

namespace
{
// Both limits are inclusive: with a range of 0 to 100, -3 becomes 0, 250 becomes 100 and 40 is
// left alone.
f32 LightClamp(f32 f, f32 fMin, f32 fMax)
{
    return f < fMin ? fMin : (f > fMax ? fMax : f);
}

// 100 for t of 0.99 and above, else 1 / (1 - t).
f32 LightFalloffExponent(f32 fT)
{
    // The cap starts where the formula itself reaches 100, so the curve has no jump there, and an
    // fT of 1 never reaches the division by zero. An fT of 0 gives 1, 0.5 gives 2 and 0.75 gives
    // 4.
    return fT >= 0.99f ? 100.0f : 1.0f / (1.0f - fT);
}

// Compares element by element with an absolute tolerance, so a single element that differs by more
// than 1e-6 is enough to count as a turn.
bool IsLightOrientationClose(const Kelto_Matrix_3x3& xA, const Kelto_Matrix_3x3& xB)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(xA[i][j] - xB[i][j]) > 1e-6f)
                return false;
    return true;
}

// The colour callbacks keep this identifier rather than a pointer to the instance, and look the
// instance up at each update.
Kelto_ContainerInstance_Identifier LightIdentifierOf(const Kelto_ClientContainerInstance& rxInstance)
{
    Kelto_ContainerInstance_Identifier xIdentifier;
    rxInstance.MakeIdentifier(0, xIdentifier);
    return xIdentifier;
}
} // namespace

// Resolves in two steps, from the handle to the interface and from the unique ID to the part, then
// filters by classification. The callbacks take a null result to mean that there is nothing to
// update, so an identifier that no longer resolves leaves the light as it is.
Kelto_ClientContainerInstance* Kelto_ContainerLight_Resolve(const Kelto_ContainerInstance_Identifier& xIdentifier,
                                                            u32 uClassification)
{
    Kelto_ContainerInterface_ClientInstance* pxInterface = Kelto_Container_System::FindInterface(xIdentifier.m_xHandle);
    Kelto_ClientContainerInstance* pxInstance = pxInterface ? pxInterface->FindPartInstance(xIdentifier.m_uUniqueID) : nullptr;
    return Kelto_ClientContainerInstance_Cast::IfClassification(pxInstance, uClassification);
}

void Kelto_ContainerCoronaColourCallback::UpdateColour(Kelto_Corona& rxCorona)
{
    // The downcast relies on the classification passed to the resolve call. The two must name the
    // same class in each of these callbacks, because static_cast does no check of its own.
    if (Kelto_ClientContainerInstance* px = Kelto_ContainerLight_Resolve(m_xIdentifier, KeltoContainerClass_Corona))
        static_cast<Kelto_ClientContainerInstance_Corona*>(px)->UpdateFromGraphColour(rxCorona);
}

void Kelto_ContainerLightShaftColourCallback::UpdateColour(Kelto_LightShaft& rxShaft)
{
    if (Kelto_ClientContainerInstance* px = Kelto_ContainerLight_Resolve(m_xIdentifier, KeltoContainerClass_LightShaft))
        static_cast<Kelto_ClientContainerInstance_LightShaft*>(px)->UpdateFromGraphColour(rxShaft);
}

void Kelto_ContainerProjectorColourCallback::UpdateColour(Kelto_Photon& rxPhoton)
{
    if (Kelto_ClientContainerInstance* px = Kelto_ContainerLight_Resolve(m_xIdentifier, KeltoContainerClass_Projector))
        static_cast<Kelto_ClientContainerInstance_Projector*>(px)->UpdateFromGraphColour(rxPhoton);
}

void Kelto_ContainerPhotonColourCallback::UpdateColour(Kelto_Photon& rxPhoton)
{
    if (Kelto_ClientContainerInstance* px = Kelto_ContainerLight_Resolve(m_xIdentifier, KeltoContainerClass_Photon))
        static_cast<Kelto_ClientContainerInstance_Photon*>(px)->UpdateFromGraphColour(rxPhoton);
}

// ---------------------------------------------------------------------------
// Corona

Kelto_ClientContainerInstance_Corona::Kelto_ClientContainerInstance_Corona(const Kelto_Container* pxDefinition,
                                                                           Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                           Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_LightBase(pxDefinition, pxInterface, pxParent), m_iCoronaHandle(-1),
      m_pxColourCallback(nullptr)
{
}

// The light has to be released at this level: the handle and the callback are members of this
// class and are gone by the time the base destructor runs.
Kelto_ClientContainerInstance_Corona::~Kelto_ClientContainerInstance_Corona()
{
    DestroyLight();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Corona::Create(const Kelto_Container* pxDefinition,
                                                                            Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                            Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Corona(pxDefinition, pxInterface, pxParent);
}

// An unchecked cast: the instance must have been created with a corona definition. The other three
// parts make the same assumption about their own definition types.
const Kelto_Container_Corona& Kelto_ClientContainerInstance_Corona::GetCorona() const
{
    return *static_cast<const Kelto_Container_Corona*>(GetDefinition());
}

void Kelto_ClientContainerInstance_Corona::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Corona");
}

// Can be called again on a live instance, because the previous corona and callback are released
// first. Only the corona and its observer are set up here; texture, size, colour and pose wait for
// ApplyDefinition.
void Kelto_ClientContainerInstance_Corona::CreateLight()
{
    DestroyLight();
    const s32 iHandle = Kelto_Corona_System::CreateCorona();
    if (iHandle < 0 || !Kelto_Corona_System::GetCoronaPointer(iHandle))
    {
        // Without the corona system nothing is there to refuse.
        if (Kelto_Corona_System::IsInitialised())
            KELTO_ASSERT(0, "Failed to create corona");
        return;
    }
    m_iCoronaHandle = iHandle;
    // The callback is allocated only for a definition that uses the graph. UpdateFromGraphColour
    // asserts on the same flags, so the two tests must stay in step.
    if (GetCorona().m_xParam.m_uMode & FLAG_GRAPH_ANY)
    {
        m_pxColourCallback = new Kelto_ContainerCoronaColourCallback(LightIdentifierOf(*this));
        Kelto_Corona_System::GetCoronaPointer(m_iCoronaHandle)->m_pxObserver = m_pxColourCallback;
    }
}

void Kelto_ClientContainerInstance_Corona::DestroyLight()
{
    Kelto_Corona_System::DestroyCorona(m_iCoronaHandle);
    // The corona holds a bare pointer to the callback as its observer, so the callback is deleted
    // only after the corona has been given up.
    delete m_pxColourCallback;
    m_pxColourCallback = nullptr;
}

void Kelto_ClientContainerInstance_Corona::ApplySwitch(bool bEnabled)
{
    // The option says hidden, not visible, hence the negation. A corona whose definition lacks the
    // switchable flag ignores the switch.
    if (m_iCoronaHandle >= 0 && (GetCorona().m_xParam.m_uMode & FLAG_SWITCHABLE))
        Kelto_Corona_System::SetOption(m_iCoronaHandle, Kelto_Corona::OPTION_HIDDEN, !bEnabled);
}

void Kelto_ClientContainerInstance_Corona::MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (m_iCoronaHandle < 0)
        return;
    Kelto_Corona_System::SetPosition(m_iCoronaHandle, xPosition);
    // The direction is the third column of the orientation matrix, that is, the image of the local
    // z axis. Unlike the other lights, the corona gets its pose on each call, with no test for a
    // change.
    Kelto_Corona_System::SetDirection(m_iCoronaHandle,
                                      Kelto_Vector_3(xOrientation[0][2], xOrientation[1][2], xOrientation[2][2]));
}

void Kelto_ClientContainerInstance_Corona::ApplyDefinition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (m_iCoronaHandle < 0)
        return;
    const Kelto_Container_Corona_Param& x = GetCorona().m_xParam;
    MoveLight(xPosition, xOrientation);
    Kelto_Corona_System::SetTexture(m_iCoronaHandle, Kelto_Texture_Management::GetTextureIndex(x.m_uValue));
    Kelto_Corona_System::SetRadius(m_iCoronaHandle, x.m_fValueA);
    Kelto_Corona_System::SetParameter(m_iCoronaHandle, x.m_fValueB);
    Kelto_Corona_System::SetOption(m_iCoronaHandle, Kelto_Corona::OPTION_RENDER_B, (x.m_uMode & FLAG_OPTION_B) != 0);
    Kelto_Corona_System::SetOption(m_iCoronaHandle, Kelto_Corona::OPTION_RENDER_A, (x.m_uMode & FLAG_OPTION_A) != 0);
    // The colour may go above 1 but is held within 0 to 100 per channel, so a red of 150 is passed
    // on as 100. Alpha is not passed at all.
    Kelto_Corona_System::SetColour(m_iCoronaHandle, LightClamp(x.m_xColour.r, 0.0f, 100.0f), LightClamp(x.m_xColour.g, 0.0f, 100.0f),
                                   LightClamp(x.m_xColour.b, 0.0f, 100.0f));
    // Comes last so that a part that is already disabled gets its off state applied on top of the
    // values just written.
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
        SetEnabled(false);
}

void Kelto_ClientContainerInstance_Corona::UpdateFromGraphColour(Kelto_Corona& rxCorona)
{
    // The callback supplies the corona to write to, and this checks that it is the one this
    // instance owns, which would not hold if a callback were attached to another part's light.
    KELTO_ASSERT((&rxCorona == Kelto_Corona_System::GetCoronaPointer(m_iCoronaHandle)),
                 "UpdateFromGraphColour(): Mismatch between corona pointers.");
    const Kelto_Container_Corona_Param& x = GetCorona().m_xParam;
    if ((x.m_uMode & FLAG_GRAPH_ANY) == 0)
    {
        KELTO_ASSERT(false, "Shouldn't be calling \"UpdateFromGraphColour()\" since the corona doesn't use it.");
        return;
    }
    Kelto_ContainerColourModulation m;
    // Without a usable graph link the corona keeps the colour it already has; it is not reset to
    // the definition's colour.
    if (!UpdateGraphColourLink(m))
        return;
    // Works on a copy of the definition's colour, with intensity first and then the separate
    // channels. A red of 0.8 with an intensity of 0.5 and a red factor of 0.25 becomes 0.4 and
    // then 0.1. With one flag set, just that factor applies.
    Kelto_RGBA c = x.m_xColour;
    if (x.m_uMode & FLAG_GRAPH_INTENSITY)
        c = Kelto_RGBA(c.r * m.m_fIntensity, c.g * m.m_fIntensity, c.b * m.m_fIntensity, c.a * m.m_fIntensity);
    if (x.m_uMode & FLAG_GRAPH_COLOUR)
        c = Kelto_RGBA(c.r * m.m_fRed, c.g * m.m_fGreen, c.b * m.m_fBlue, c.a);
    rxCorona.m_afColour[0] = c.r;
    rxCorona.m_afColour[1] = c.g;
    rxCorona.m_afColour[2] = c.b;
}

// ---------------------------------------------------------------------------
// Light shaft

Kelto_ClientContainerInstance_LightShaft::Kelto_ClientContainerInstance_LightShaft(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_LightBase(pxDefinition, pxInterface, pxParent), m_pxLightShaft(nullptr),
      m_pxColourCallback(nullptr)
{
}

Kelto_ClientContainerInstance_LightShaft::~Kelto_ClientContainerInstance_LightShaft()
{
    DestroyLight();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_LightShaft::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_LightShaft(pxDefinition, pxInterface, pxParent);
}

const Kelto_Container_LightShaft& Kelto_ClientContainerInstance_LightShaft::GetDefinitionShaft() const
{
    return *static_cast<const Kelto_Container_LightShaft*>(GetDefinition());
}

// The shaft has no mode word of its own for this: it uses the one in its embedded corona block.
// That is why the tests in this class use the corona class's flag constants.
u32 Kelto_ClientContainerInstance_LightShaft::GetFlags() const
{
    return GetDefinitionShaft().m_xParam.m_xCorona.m_uMode;
}

void Kelto_ClientContainerInstance_LightShaft::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "LightShaft");
}

void Kelto_ClientContainerInstance_LightShaft::CreateLight()
{
    DestroyLight();
    m_pxLightShaft = Kelto_LightShaft_System::CreateLightShaft();
    // Having no shaft is a state the class supports: the pointer stays null and the switch, move
    // and apply methods return early. The assert is kept for a system that is running and still
    // refused.
    if (!m_pxLightShaft)
    {
        if (Kelto_LightShaft_System::IsInitialised())
            KELTO_ASSERT(0, "Failed to create light shaft");
        return;
    }
    // Gives the bounds a defined, empty extent at the origin until ApplyDefinition has the shape
    // and pose to compute real ones.
    m_pxLightShaft->m_xBounds.SetToPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    m_pxLightShaft->m_bEnabled = true;
    if (GetFlags() & Kelto_ClientContainerInstance_Corona::FLAG_GRAPH_ANY)
    {
        m_pxColourCallback = new Kelto_ContainerLightShaftColourCallback(LightIdentifierOf(*this));
        m_pxLightShaft->m_pxObserver = m_pxColourCallback;
    }
}

void Kelto_ClientContainerInstance_LightShaft::DestroyLight()
{
    if (m_pxLightShaft)
        Kelto_LightShaft_System::DestroyLightShaft(m_pxLightShaft);
    m_pxLightShaft = nullptr;
    // Deleted after the shaft, which was given this pointer as its observer. Clearing both
    // pointers makes a second call harmless, as happens when CreateLight starts with DestroyLight.
    delete m_pxColourCallback;
    m_pxColourCallback = nullptr;
}

void Kelto_ClientContainerInstance_LightShaft::ApplySwitch(bool bEnabled)
{
    if (m_pxLightShaft && (GetFlags() & Kelto_ClientContainerInstance_Corona::FLAG_SWITCHABLE))
        m_pxLightShaft->m_bEnabled = bEnabled;
}

void Kelto_ClientContainerInstance_LightShaft::MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxLightShaft)
        return;
    bool bMoved = false;
    // The threshold is on the squared distance, so it stands for 0.001 units: a step of 0.002
    // gives 4e-6 and counts, while 0.0005 gives 2.5e-7 and does not. The comparison is with the
    // position last stored, so small steps add up until they cross it.
    if ((xPosition - m_pxLightShaft->m_xPosition).MagnitudeSquared() > 1e-6f)
    {
        m_pxLightShaft->m_xPosition = xPosition;
        bMoved = true;
    }
    // A change of position also stores the orientation without comparing it, so turns below the
    // tolerance are picked up along with a move.
    if (bMoved || !IsLightOrientationClose(xOrientation, m_pxLightShaft->m_xOrientation))
    {
        m_pxLightShaft->m_xOrientation = xOrientation;
        bMoved = true;
    }
    // The bounds depend on both position and orientation, so they are recomputed once after both
    // are stored, and not at all for a part at rest.
    if (bMoved)
        m_pxLightShaft->UpdateBounds();
}

void Kelto_ClientContainerInstance_LightShaft::ApplyDefinition(const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxLightShaft)
        return;
    const Kelto_Container_LightShaft_Param& x = GetDefinitionShaft().m_xParam;
    Kelto_LightShaft& s = *m_pxLightShaft;
    s.m_fStartRadius = x.m_axEnds[0].m_fA;
    s.m_fStartDistance = x.m_axEnds[0].m_fB;
    s.m_xStartColour = x.m_axEnds[0].m_xColour;
    s.m_fEndRadius = x.m_axEnds[1].m_fA;
    s.m_fEndDistance = x.m_axEnds[1].m_fB;
    s.m_xEndColour = x.m_axEnds[1].m_xColour;
    // The four texture values are grouped by kind, not by end: slots 0 and 1 hold m_fC of the
    // start and the end, slots 2 and 3 hold m_fD of the start and the end.
    for (u32 u = 0; u < 2; ++u)
    {
        s.m_aiTexture[u] = Kelto_Texture_Management::GetTextureIndex(x.m_axEnds[u].m_uValue);
        s.m_afTextureValues[u] = x.m_axEnds[u].m_fC;
        s.m_afTextureValues[u + 2] = x.m_axEnds[u].m_fD;
    }
    s.m_afRenderValues[0] = x.m_fE;
    s.m_afRenderValues[1] = x.m_fF;
    s.m_afRenderValues[2] = x.m_fG;
    s.m_afRenderValues[3] = x.m_fH;
    s.m_iSourceTexture = Kelto_Texture_Management::GetTextureIndex(x.m_xCorona.m_uValue);
    s.m_fSourceSize = x.m_xCorona.m_fValueA;
    s.m_fSourceValue = x.m_xCorona.m_fValueB;
    s.m_xSourceColour = x.m_xCorona.m_xColour;
    s.m_fSourceLength = x.m_fI;
    // The shaft's shape changed: its bounds follow even where the place did not.
    s.m_xPosition = xPosition;
    // The pose is written without MoveLight's tolerance test, which would skip the bounds update
    // for an unmoved shaft.
    s.m_xOrientation = xOrientation;
    s.UpdateBounds();
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
        SetEnabled(false);
}

void Kelto_ClientContainerInstance_LightShaft::UpdateFromGraphColour(Kelto_LightShaft& rxLightShaft)
{
    KELTO_ASSERT((&rxLightShaft == m_pxLightShaft), "UpdateFromGraphColour(): Mismatch between light-shaft pointers.");
    const u32 uFlags = GetFlags();
    if ((uFlags & Kelto_ClientContainerInstance_Corona::FLAG_GRAPH_ANY) == 0)
    {
        KELTO_ASSERT(false, "Shouldn't be calling \"UpdateFromGraphColour()\" since the light-shaft doesn't use it.");
        return;
    }
    Kelto_ContainerColourModulation m;
    if (!UpdateGraphColourLink(m))
        return;
    // Builds a pure multiplier rather than a finished colour: grey at the intensity, or 1 without
    // that flag, then tinted. An intensity of 0.5 with a red factor of 0.5 gives 0.25 in red;
    // alpha stays 1.
    const f32 k = (uFlags & Kelto_ClientContainerInstance_Corona::FLAG_GRAPH_INTENSITY) ? m.m_fIntensity : 1.0f;
    Kelto_RGBA c(k, k, k, 1.0f);
    if (uFlags & Kelto_ClientContainerInstance_Corona::FLAG_GRAPH_COLOUR)
        c = Kelto_RGBA(c.r * m.m_fRed, c.g * m.m_fGreen, c.b * m.m_fBlue, c.a);
    rxLightShaft.m_xFurtherColour = c;
    // An index below 1 is treated as having no source texture, so the source colour is left
    // untouched.
    if (rxLightShaft.m_iSourceTexture >= 1)
    {
        const Kelto_RGBA& xCorona = GetDefinitionShaft().m_xParam.m_xCorona.m_xColour;
        // Multiplies the definition's colour, not the one stored in the shaft, which already
        // carries the previous update's factor. Only alpha is carried over from the shaft.
        rxLightShaft.m_xSourceColour = Kelto_RGBA(c.r * xCorona.r, c.g * xCorona.g, c.b * xCorona.b, rxLightShaft.m_xSourceColour.a);
    }
}

// ---------------------------------------------------------------------------
// Projector

Kelto_ClientContainerInstance_Projector::Kelto_ClientContainerInstance_Projector(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_LightBase(pxDefinition, pxInterface, pxParent), m_pxProjector(nullptr),
      m_pxColourCallback(nullptr)
{
}

Kelto_ClientContainerInstance_Projector::~Kelto_ClientContainerInstance_Projector()
{
    DestroyLight();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Projector::Create(
    const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Projector(pxDefinition, pxInterface, pxParent);
}

const Kelto_Container_Projector& Kelto_ClientContainerInstance_Projector::GetProjectorDefinition() const
{
    return *static_cast<const Kelto_Container_Projector*>(GetDefinition());
}

// These flags have their own word and their own constants in this class; the corona's flag values
// do not apply to them.
u32 Kelto_ClientContainerInstance_Projector::GetFlags() const
{
    return GetProjectorDefinition().m_xParam.m_uProjectorFlags;
}

void Kelto_ClientContainerInstance_Projector::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Projector");
}

void Kelto_ClientContainerInstance_Projector::CreateLight()
{
    DestroyLight();
    m_pxProjector = Kelto_Photon_System::CreatePhoton();
    if (!m_pxProjector)
    {
        if (Kelto_Photon_System::IsInitialised())
            KELTO_ASSERT(0, "Failed to create projector");
        return;
    }
    // Projectors and photons come from the same photon system and share one type. This call is
    // what makes the new object a projector, so it must precede the projector values that
    // ApplyDefinition sets.
    m_pxProjector->SetProjector(true);
    if (GetFlags() & FLAG_GRAPH_ANY)
    {
        m_pxColourCallback = new Kelto_ContainerProjectorColourCallback(LightIdentifierOf(*this));
        m_pxProjector->SetListener(m_pxColourCallback);
    }
}

void Kelto_ClientContainerInstance_Projector::DestroyLight()
{
    if (m_pxProjector)
        Kelto_Photon_System::DestroyPhoton(m_pxProjector);
    m_pxProjector = nullptr;
    // Follows the destruction of the projector, which has this object as its listener.
    delete m_pxColourCallback;
    m_pxColourCallback = nullptr;
}

// Acts through the distance fade and the shadow settings, not through SetAsActive as the photon
// part does. Switching on restores both from the definition, so nothing has to be remembered while
// the part is off.
void Kelto_ClientContainerInstance_Projector::ApplySwitch(bool bEnabled)
{
    if (!m_pxProjector || (GetFlags() & FLAG_SWITCHABLE) == 0)
        return;
    const Kelto_Container_Projector& x = GetProjectorDefinition();
    if (bEnabled)
    {
        m_pxProjector->SetDistanceFade(true, x.m_xParam.m_fS, x.m_xParam.m_fT);
        m_pxProjector->SetShadowSettings(x.m_xShadow.m_uFlags, x.m_xShadow.m_afValues[0], x.m_xShadow.m_afValues[1],
                                         x.m_xShadow.m_afValues[2]);
    }
    else
    {
        m_pxProjector->SetDistanceFade(false, 0.0f, 0.0f);
        m_pxProjector->SetShadowSettings(0, 1.0f, 0.0f, 1.0f);
    }
}

void Kelto_ClientContainerInstance_Projector::MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxProjector)
        return;
    bool bMoved = false;
    if ((xPosition - m_pxProjector->GetPosition()).MagnitudeSquared() > 1e-6f)
    {
        m_pxProjector->SetPosition(xPosition);
        bMoved = true;
    }
    // Moving forces the orientation to be stored too. The comparison is with what the photon holds
    // now, so values written by ApplyDefinition count as the starting point.
    if (bMoved || !IsLightOrientationClose(xOrientation, m_pxProjector->GetOrientation()))
    {
        m_pxProjector->SetOrientation(xOrientation);
        bMoved = true;
    }
    if (bMoved)
        m_pxProjector->UpdateProjectorVolume();
}

void Kelto_ClientContainerInstance_Projector::ApplyDefinition(const Kelto_Vector_3& xPosition,
                                                              const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxProjector)
        return;
    const Kelto_Container_Projector& xDefinition = GetProjectorDefinition();
    const Kelto_Container_Projector_Param& x = xDefinition.m_xParam;
    // Words 2 to 15 of the parameter block.
    const f32* af = x.m_afValues;
    Kelto_Photon& p = *m_pxProjector;
    p.m_aiProjectorTexture[0] = Kelto_Texture_Management::GetTextureIndex(x.m_uValueA);
    p.m_aiProjectorTexture[1] = Kelto_Texture_Management::GetTextureIndex(x.m_uValueB);
    // The field of view is also the second cone angle further down, and the base that graph
    // modulation scales. A change to the meaning of af[0] therefore affects all three uses.
    p.SetFieldOfView(af[0]);
    p.SetRange(af[1], af[2]);
    p.m_fAspectRatio = af[3];
    // Back to neutral, so that an intensity left by an earlier graph update does not carry over.
    // The graph update writes its factor here instead of scaling the colour.
    p.m_fProjectorIntensity = 1.0f;
    p.SetColour(af[4], af[5], af[6]);
    // An af[8] of 0.5 gives an exponent of 2; from 0.99 upwards it is fixed at 100.
    p.SetFalloffExponent(LightFalloffExponent(af[8]));
    p.SetFalloffScale(af[9]);
    p.m_afTextureScrollSpeed[0] = af[10];
    p.m_afTextureScrollSpeed[1] = af[11];
    p.m_afTextureWobbleAmplitude[0] = af[12];
    p.m_afTextureWobbleAmplitude[1] = af[13];
    p.m_afTextureOffset[0] = x.m_fP;
    p.m_afTextureOffset[1] = x.m_fQ;
    p.m_afProjectorValue[0] = x.m_fR;
    p.SetSpotlight((x.m_uProjectorFlags & FLAG_CONE) != 0);
    p.SetParallel((x.m_uProjectorFlags & FLAG_PARALLEL) != 0);
    // Read after SetSpotlight has taken the cone flag, so the choice follows the definition being
    // applied. The other branch replaces cone terms that an earlier definition may have left.
    if (p.IsSpotlight())
        p.SetConeAngles(af[7], af[0]);
    else
        p.SetConeTerms(0.0f, 1.0f);
    // The fade's enabled state belongs to the switch.
    p.SetDistanceFade(p.IsDistanceFadeEnabled(), x.m_fS, x.m_fT);
    // Written from the definition whether or not the part is switched on, which is why the
    // disabled state has to be applied again at the end.
    p.SetShadowSettings(xDefinition.m_xShadow.m_uFlags, xDefinition.m_xShadow.m_afValues[0],
                        xDefinition.m_xShadow.m_afValues[1], xDefinition.m_xShadow.m_afValues[2]);
    p.SetPosition(xPosition);
    p.SetOrientation(xOrientation);
    // Runs after the field of view, range and pose are in place, because the volume has to reflect
    // all of them.
    p.UpdateProjectorVolume();
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
        SetEnabled(false);
}

void Kelto_ClientContainerInstance_Projector::UpdateFromGraphColour(Kelto_Photon& rxProjector)
{
    KELTO_ASSERT((&rxProjector == m_pxProjector), "UpdateFromGraphColour(): Mismatch between projector pointers.");
    const u32 uFlags = GetFlags();
    if ((uFlags & FLAG_GRAPH_ANY) == 0)
    {
        KELTO_ASSERT(false, "Shouldn't be calling \"UpdateFromGraphColour()\" since the projector doesn't use it.");
        return;
    }
    Kelto_ContainerColourModulation m;
    if (!UpdateGraphColourLink(m))
        return;
    const f32* af = GetProjectorDefinition().m_xParam.m_afValues;
    // Colour, intensity and cone are handled separately, and a value whose flag is not set keeps
    // what ApplyDefinition wrote. Indices 4 to 6 are the same colour words used there.
    if (uFlags & FLAG_GRAPH_COLOUR)
        rxProjector.SetColour(af[4] * m.m_fRed, af[5] * m.m_fGreen, af[6] * m.m_fBlue);
    if (uFlags & FLAG_GRAPH_INTENSITY)
        rxProjector.m_fProjectorIntensity = m.m_fIntensity;
    if (uFlags & FLAG_GRAPH_CONE)
    {
        // The graph's alpha serves as a scale for the angle, not as opacity: a base of 40 with an
        // alpha of 0.5 gives 20. Clamping keeps the result between 0 and the class's maximum.
        const f32 fAngle = LightClamp(af[0] * m.m_fAlpha, 0.0f, fMAX_CONE_ANGLE);
        // Skips the volume rebuild for changes of 0.001 or less. The test is against the angle in
        // use, so a slow drift is still applied once it has added up.
        if (std::fabs(fAngle - rxProjector.GetFieldOfView()) > 0.001f)
        {
            rxProjector.SetFieldOfView(fAngle);
            // The first cone angle is scaled by the same factor, which keeps its proportion to the
            // second one. A projector that is not a spotlight changes its field of view alone.
            if (rxProjector.IsSpotlight())
                rxProjector.SetConeAngles(af[7] * m.m_fAlpha, fAngle);
            rxProjector.UpdateProjectorVolume();
        }
    }
}

// ---------------------------------------------------------------------------
// Photon

Kelto_ClientContainerInstance_Photon::Kelto_ClientContainerInstance_Photon(const Kelto_Container* pxDefinition,
                                                                           Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                           Kelto_ClientContainerInstance* pxParent)
    : Kelto_ClientContainerInstance_LightBase(pxDefinition, pxInterface, pxParent), m_pxPhoton(nullptr),
      m_pxColourCallback(nullptr)
{
}

Kelto_ClientContainerInstance_Photon::~Kelto_ClientContainerInstance_Photon()
{
    DestroyLight();
}

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Photon::Create(const Kelto_Container* pxDefinition,
                                                                            Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                            Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Photon(pxDefinition, pxInterface, pxParent);
}

const Kelto_Container_Photon& Kelto_ClientContainerInstance_Photon::GetPhotonDefinition() const
{
    return *static_cast<const Kelto_Container_Photon*>(GetDefinition());
}

u32 Kelto_ClientContainerInstance_Photon::GetFlags() const
{
    return GetPhotonDefinition().m_xParam.m_uValueE;
}

void Kelto_ClientContainerInstance_Photon::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Photon");
}

// Takes its object from the same system as the projector but leaves it an ordinary light. The
// listener is installed only if a graph flag is set, matching the test in UpdateFromGraphColour.
void Kelto_ClientContainerInstance_Photon::CreateLight()
{
    DestroyLight();
    m_pxPhoton = Kelto_Photon_System::CreatePhoton();
    if (!m_pxPhoton)
    {
        if (Kelto_Photon_System::IsInitialised())
            KELTO_ASSERT(0, "Failed to create photon");
        return;
    }
    if (GetFlags() & FLAG_GRAPH_ANY)
    {
        m_pxColourCallback = new Kelto_ContainerPhotonColourCallback(LightIdentifierOf(*this));
        m_pxPhoton->SetListener(m_pxColourCallback);
    }
}

void Kelto_ClientContainerInstance_Photon::DestroyLight()
{
    if (m_pxPhoton)
        Kelto_Photon_System::DestroyPhoton(m_pxPhoton);
    m_pxPhoton = nullptr;
    // The photon is destroyed first because it still refers to this listener.
    delete m_pxColourCallback;
    m_pxColourCallback = nullptr;
}

void Kelto_ClientContainerInstance_Photon::ApplySwitch(bool bEnabled)
{
    if (m_pxPhoton && (GetFlags() & FLAG_SWITCHABLE))
        m_pxPhoton->SetAsActive(bEnabled);
}

void Kelto_ClientContainerInstance_Photon::MoveLight(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxPhoton)
        return;
    // Position and orientation are tested and stored independently here, because each drives a
    // different part of the clipping volume. The tolerances are those of the other lights: 0.001
    // units and 1e-6 per matrix element.
    const bool bMoved = (xPosition - m_pxPhoton->GetPosition()).MagnitudeSquared() > 1e-6f;
    const bool bTurned = !IsLightOrientationClose(xOrientation, m_pxPhoton->GetOrientation());
    if (bMoved)
        m_pxPhoton->SetPosition(xPosition);
    if (bTurned)
        m_pxPhoton->SetOrientation(xOrientation);
    const Kelto_Container_Photon_Param& x = GetPhotonDefinition().m_xParam;
    // The rest concerns the custom volume, which exists only for box-clipped photons.
    if ((x.m_uValueE & FLAG_BOX_CLIP) == 0)
        return;
    if (bMoved)
    {
        // The offset goes onto a fresh copy of the definition's box, so repeated moves do not
        // accumulate and the shared definition stays unchanged.
        Kelto_Bounding_Box xBox = x.m_xBox;
        xBox += xPosition;
        m_pxPhoton->SetCustomLightVolumeBox(xBox);
    }
    // The box has an orientation of its own, combined with that of the part. Quaternion products
    // do not commute, so the order must stay the same as in ApplyDefinition, or the box would jump
    // on the first turn.
    if (bTurned)
        m_pxPhoton->SetCustomLightVolumeOrientation(Kelto_Quat(xOrientation) * x.m_xOrientation);
}

void Kelto_ClientContainerInstance_Photon::ApplyDefinition(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    if (!m_pxPhoton)
        return;
    const Kelto_Container_Photon& xDefinition = GetPhotonDefinition();
    const Kelto_Container_Photon_Param& x = xDefinition.m_xParam;
    Kelto_Photon& p = *m_pxPhoton;
    // Turns the photon on regardless of the part's state; the check at the end of the method
    // switches a disabled part off again.
    p.SetAsActive(true);
    // Written out because the type is shared with projectors, which can be parallel; a photon part
    // never is.
    p.SetParallel(false);
    p.SetColour(x.m_afValuesA[0], x.m_afValuesA[1], x.m_afValuesA[2]);
    p.SetRange(0.0f, x.m_afValuesA[3]);
    p.SetCustomLightVolumeEnable((x.m_uValueE & FLAG_BOX_CLIP) != 0);
    // Sets box and orientation unconditionally, where MoveLight writes them only after a change,
    // so a new definition takes effect on a part that stands still.
    if (x.m_uValueE & FLAG_BOX_CLIP)
    {
        Kelto_Bounding_Box xBox = x.m_xBox;
        xBox += xPosition;
        p.SetCustomLightVolumeBox(xBox);
        p.SetCustomLightVolumeOrientation(Kelto_Quat(xOrientation) * x.m_xOrientation);
    }
    p.SetSphereSegment((x.m_uValueE & FLAG_SPOT) != 0);
    if (x.m_uValueE & FLAG_SPOT)
    {
        p.SetConeAngles(x.m_afValuesB[0], x.m_afValuesB[1]);
        // The field of view follows the second cone angle, so the two have to be changed together.
        p.SetFieldOfView(x.m_afValuesB[1]);
    }
    p.SetTexture(Kelto_Texture_Management::GetTextureIndex(x.m_auValuesC[0]));
    p.SetSecondTexture(Kelto_Texture_Management::GetTextureIndex(x.m_auValuesC[1]));
    p.SetTextureParameter(x.m_afValuesD[0]);
    p.SetFalloffExponent(LightFalloffExponent(x.m_afValuesD[1]));
    p.SetFalloffScale(x.m_afValuesD[2]);
    // The fade is always on for a photon, since its switch works through SetAsActive and leaves
    // the fade alone.
    p.SetDistanceFade(true, x.m_afValuesF[0], x.m_afValuesF[1]);
    p.SetShadowSettings(xDefinition.m_xShadow.m_uFlags, xDefinition.m_xShadow.m_afValues[0],
                        xDefinition.m_xShadow.m_afValues[1], xDefinition.m_xShadow.m_afValues[2]);
    p.SetPosition(xPosition);
    p.SetOrientation(xOrientation);
    if (!GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED))
        SetEnabled(false);
}

void Kelto_ClientContainerInstance_Photon::UpdateFromGraphColour(Kelto_Photon& rxPhoton)
{
    KELTO_ASSERT((&rxPhoton == m_pxPhoton), "UpdateFromGraphColour(): Mismatch between photon pointers.");
    const u32 uFlags = GetFlags();
    if ((uFlags & FLAG_GRAPH_ANY) == 0)
    {
        KELTO_ASSERT(false, "Shouldn't be calling \"UpdateFromGraphColour()\" since the photon doesn't use it.");
        return;
    }
    Kelto_ContainerColourModulation m;
    if (!UpdateGraphColourLink(m))
        return;
    const Kelto_Container_Photon_Param& x = GetPhotonDefinition().m_xParam;
    // Alpha scales the far distance from the definition and leaves the near distance as it is: a
    // range of 20 with an alpha of 0.5 ends at 10.
    if (uFlags & FLAG_GRAPH_RANGE)
        rxPhoton.SetRange(rxPhoton.GetNearDistance(), x.m_afValuesA[3] * m.m_fAlpha);
    // Range modulation alone must not touch the colour, so the method stops before writing it.
    if ((uFlags & (FLAG_GRAPH_COLOUR | FLAG_GRAPH_INTENSITY)) == 0)
        return;
    f32 c[3] = {x.m_afValuesA[0], x.m_afValuesA[1], x.m_afValuesA[2]};
    // The intensity is multiplied into the colour here, whereas the projector stores it in a
    // separate field. A red of 2 with an intensity of 0.5 and a red factor of 0.5 ends as 0.5.
    if (uFlags & FLAG_GRAPH_INTENSITY)
        for (f32& f : c)
            f *= m.m_fIntensity;
    if (uFlags & FLAG_GRAPH_COLOUR)
    {
        c[0] *= m.m_fRed;
        c[1] *= m.m_fGreen;
        c[2] *= m.m_fBlue;
    }
    rxPhoton.SetColour(c[0], c[1], c[2]);
}
