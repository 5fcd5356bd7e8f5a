/*
 * Builds and drives what a client shows of a dynamic light: a photon, an optional corona and an
 * optional linked light shaft. The create message fills a description and a fade state, and
 * RebuildLight makes or reconfigures the photon and corona from them on creation, activation and
 * deactivation. While the light changes, Update steps the fade, EvaluateState turns it into a
 * colour and a size factor, and ApplyToPhoton passes these on. Placement is separate:
 * UpdateTransform works out rotation and parent following and moves the photon, corona and shaft.
 * Rendering goes through the installed Kelto_DynamicLight_Lighting, which may be null;
 * PhotonLighting implements it over the photon and corona systems.
 */
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_lighting.h"
#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "kelto/independent/light/kelto_photon.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

#include <algorithm>
#include <cmath>

namespace
{
typedef Kelto_DynamicLight_Description Desc;
typedef Kelto_DynamicLight_FadeState Fade;

// Flags that make the light's look depend on time, so that it needs stepping even when no value
// fade runs.
const u32 uGRAPH_FLAGS = Desc::FLAG_COLOUR_GRAPH | Desc::FLAG_ALPHA_SCALES_SIZE | Desc::FLAG_RANDOM_FLICKER |
                         Desc::FLAG_ON_OFF_FLICKER;

// One generator with a fixed seed serves all lights, so each draw by one light shifts the sequence
// the others get.
Kelto_RandomGenerator& Random()
{
    static Kelto_RandomGenerator s_xRandom(0x1F0E);
    return s_xRandom;
}

// Linear between the bounds: 2 and 5 with a draw of 0.5 give 3.5.
f32 RandomBetween(f32 fLow, f32 fHigh) { return fLow + (fHigh - fLow) * Random().GetUnitFloat(); }

// Gives -1 when no lighting is installed, the same index Setup uses to clear a photon's textures.
s32 TextureIndex(u32 uHash)
{
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    return pxLighting ? pxLighting->GetTextureIndex(uHash) : -1;
}

// A light's photon as the light entity drives it.
class PhotonAdapter : public Kelto_Photon_Interface
{
public:
    // The adapter does not own the photon: deleting it leaves the photon in its system.
    // PhotonLighting::DestroyPhoton releases both.
    explicit PhotonAdapter(Kelto_Photon* pxPhoton) : m_pxPhoton(pxPhoton) {}
    Kelto_Photon* GetPhoton() const { return m_pxPhoton; }

    s32 GetHandle() const override { return m_pxPhoton->GetHandle(); }
    void Reset() override { m_pxPhoton->SetDefaults(); }
    // Writes only what the given kind of light uses and, for instance, never switches sunlight or
    // projector mode off. The photon must therefore be new or just Reset, or settings of its
    // former kind would remain.
    void Setup(const Kelto_Photon_Setup& x) override
    {
        Kelto_Photon& p = *m_pxPhoton;
        p.SetRange(x.m_fInnerRadius, x.m_fOuterRadius);
        p.SetFalloffExponent(x.m_fFalloffExponent);
        p.SetFalloffScale(x.m_fAttenuationScale);
        p.SetParallel(x.m_bParallel);
        p.SetCustomLightVolumeEnable(x.m_bCustomVolume);
        if (x.m_bCustomVolume)
        {
            p.SetCustomLightVolumeBox(x.m_xVolume);
            p.SetCustomLightVolumeOrientation(x.m_xVolumeOrientation);
        }
        p.SetDistanceFade(x.m_bDistanceFade, x.m_fDistanceFadeStart, x.m_fDistanceFadeLength);
        if (x.m_iKind == Kelto_DynamicLight_Description::KIND_PARALLEL)
            p.SetOrientation(x.m_xOrientation);
        if (x.m_bSunlight)
        {
            p.SetSunlight(true);
            p.SetShadowSettings(0, 1.0f, 0.0f, 1.0f);
            p.SetTexture(-1);
            p.SetSecondTexture(-1);
        }
        else if (x.m_bFrustum)
        {
            p.SetProjector(true);
            p.SetSpotlight(x.m_bSpotlight);
            p.SetFieldOfView(x.m_fFieldOfView);
            if (x.m_bSpotlight)
                p.SetConeAngles(x.m_fInnerConeAngle, x.m_fOuterAngle);
            p.m_aiProjectorTexture[0] = x.m_aiTexture[0];
            p.m_aiProjectorTexture[1] = x.m_aiTexture[1];
            p.m_afProjectorValue[0] = x.m_fProjectorValueA;
            p.m_afProjectorValue[1] = x.m_fProjectorValueB;
            p.m_fAspectRatio = x.m_fAspectRatio;
            p.m_fOrthographicSize = x.m_fOrthographicSize;
            p.m_fProjectorIntensity = x.m_fFurtherValue;
            for (u32 u = 0; u < 2; ++u)
            {
                p.m_afTextureScrollSpeed[u] = x.m_afTextureSpeed[u];
                p.m_afTextureWobbleAmplitude[u] = x.m_afTextureAmplitude[u];
                p.m_afTextureOffset[u] = x.m_afTextureOffset[u];
            }
        }
        else
        {
            p.SetTexture(x.m_aiTexture[0]);
            p.SetSecondTexture(x.m_aiTexture[1]);
            p.SetTextureParameter(x.m_fTextureParameter);
        }
    }
    void SetShadowParameters(const Kelto_ShadowParameters& x) override
    {
        m_pxPhoton->SetShadowSettings(x.m_uFlags, x.m_afValues[0], x.m_afValues[1], x.m_afValues[2]);
    }
    void SetColour(f32 fRed, f32 fGreen, f32 fBlue) override { m_pxPhoton->SetColour(fRed, fGreen, fBlue); }
    // The photon keeps its outer angle as the field of view.
    void SetOuterAngle(f32 fAngle) override { m_pxPhoton->SetFieldOfView(fAngle); }
    void SetConeAngles(f32 fInner, f32 fOuter) override { m_pxPhoton->SetConeAngles(fInner, fOuter); }
    void SetRadii(f32 fInner, f32 fOuter) override { m_pxPhoton->SetRange(fInner, fOuter); }
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        m_pxPhoton->SetPosition(xPosition);
        m_pxPhoton->SetOrientation(xOrientation);
    }
    // A segment borrows the photon's cone angles and field of view. Switching it off leaves those
    // alone and ignores the two angles, so a spotlight's cone survives the SetSphereSegment(false,
    // 0, 0) that UpdateTransform sends.
    void SetSphereSegment(bool bOn, f32 fInner, f32 fOuter) override
    {
        m_pxPhoton->SetSphereSegment(bOn);
        if (bOn)
        {
            m_pxPhoton->SetConeAngles(fInner, fOuter);
            m_pxPhoton->SetFieldOfView(fOuter);
        }
    }
    void SetAsActive(bool bActive) override { m_pxPhoton->SetAsActive(bActive); }
    // Lets RebuildLight save the scroll position before it resets the photon.
    void GetTextureOffsets(f32& rfU, f32& rfV) const override
    {
        rfU = m_pxPhoton->m_afTextureOffset[0];
        rfV = m_pxPhoton->m_afTextureOffset[1];
    }
    // Must follow changes of angle, range or transform, since the projector volume is worked out
    // from them.
    void UpdateShape() override { m_pxPhoton->UpdateProjectorVolume(); }

private:
    Kelto_Photon* m_pxPhoton;
};

// The adapters made by CreatePhoton belong to the light until it hands them back to DestroyPhoton.
class PhotonLighting : public Kelto_DynamicLight_Lighting
{
public:
    Kelto_Photon_Interface* CreatePhoton() override
    {
        Kelto_Photon* pxPhoton = Kelto_Photon_System::CreatePhoton();
        // When the photon system yields none, null is passed on and the light carries on without a
        // photon.
        return pxPhoton ? KELTO_NEW PhotonAdapter(pxPhoton) : nullptr;
    }
    void DestroyPhoton(Kelto_Photon_Interface* pxPhoton) override
    {
        if (!pxPhoton)
            return;
        // The cast is unchecked, so only photons made by this class may be passed in.
        PhotonAdapter* pxAdapter = static_cast<PhotonAdapter*>(pxPhoton);
        // During rendering the photon system keeps the light; the entity forgets it
        // either way, so the light is found by the next level reset at the latest.
        Kelto_Photon_System::DestroyPhoton(pxAdapter->GetPhoton());
        delete pxAdapter;
    }
    s32 GetTextureIndex(u32 uHash) override { return Kelto_Texture_Management::GetTextureIndex(uHash); }
    s32 CreateCorona() override { return Kelto_Corona_System::CreateCorona(); }
    void DestroyCorona(s32 iCorona) override { Kelto_Corona_System::DestroyCorona(iCorona); }
    void SetCorona(s32 iCorona, f32 fSize, s32 iTexture, bool bOption, f32 fParameter) override
    {
        Kelto_Corona_System::SetRadius(iCorona, fSize);
        Kelto_Corona_System::SetTexture(iCorona, iTexture);
        Kelto_Corona_System::SetOption(iCorona, Kelto_Corona::OPTION_RENDER_B, bOption);
        Kelto_Corona_System::SetParameter(iCorona, fParameter);
    }
    void SetCoronaPosition(s32 iCorona, const Kelto_Vector_3& xPosition) override
    {
        Kelto_Corona_System::SetPosition(iCorona, xPosition);
    }
    void SetCoronaColour(s32 iCorona, f32 fRed, f32 fGreen, f32 fBlue) override
    {
        Kelto_Corona_System::SetColour(iCorona, fRed, fGreen, fBlue);
    }
    void SetCoronaHidden(s32 iCorona, bool bHidden) override
    {
        Kelto_Corona_System::SetOption(iCorona, Kelto_Corona::OPTION_HIDDEN, bHidden);
    }
};

// A single instance with a fixed address, which UninstallPhotonLighting relies on for its
// comparison.
PhotonLighting& ThePhotonLighting()
{
    static PhotonLighting s_xLighting;
    return s_xLighting;
}
} // namespace

void Kelto_ClientEntity_DynamicLight::InstallPhotonLighting() { Kelto_DynamicLight_Lighting::Install(&ThePhotonLighting()); }

// Removes the lighting only if it is still this one, so another implementation installed since
// then stays in place.
void Kelto_ClientEntity_DynamicLight::UninstallPhotonLighting()
{
    if (Kelto_DynamicLight_Lighting::Get() == &ThePhotonLighting())
        Kelto_DynamicLight_Lighting::Install(nullptr);
}

// Returned by reference because the console variable is bound to its address; as a static it
// outlives any one sunlight.
bool& Kelto_ClientEntity_DynamicLight::AttachSunToCamera()
{
    static bool s_bAttach = false;
    return s_bAttach;
}

Kelto_HashedList<Kelto_ClientEntity_DynamicLight>& Kelto_ClientEntity_DynamicLight::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_DynamicLight> s_xList(6);
    return s_xList;
}

Kelto_ClientEntity_DynamicLight* Kelto_ClientEntity_DynamicLight::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Places lights that follow a parent or rotate. Neither of these counts in NeedsUpdates, so such a
// light may not be on the updatable list and Update alone would leave it standing still.
void Kelto_ClientEntity_DynamicLight::UpdateAllTransforms()
{
    Kelto_HashedList_It<Kelto_ClientEntity_DynamicLight> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
        xIt.GetCurrent()->UpdateTransformIfNeeded();
}

// Until the create message is read the light is plain white at intensity 1. A corona of -1 and a
// shaft GUID of KELTO_GUID_UNREGISTERED mean that there is none.
Kelto_ClientEntity_DynamicLight::Kelto_ClientEntity_DynamicLight(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false), m_fAlpha(1.0f),
      m_xCurrentPosition(0.0f, 0.0f, 0.0f), m_fNextFlickerToggle(0.0f), m_pxPhoton(nullptr), m_iCorona(-1),
      m_uLinkedShaftGuid(KELTO_GUID_UNREGISTERED), m_pxLinkedShaft(nullptr), m_bBeingCreated(false)
{
    for (u32 u = 0; u < 3; ++u)
        m_xFadeState.m_afStart[u] = m_xFadeState.m_afDestination[u] = m_xFadeState.m_afCurrent[u] = 1.0f;
    m_xFadeState.m_afStart[Fade::VALUE_INTENSITY] = m_xFadeState.m_afDestination[Fade::VALUE_INTENSITY] =
        m_xFadeState.m_afCurrent[Fade::VALUE_INTENSITY] = 1.0f;
    m_afEvaluatedColour[0] = m_afEvaluatedColour[1] = m_afEvaluatedColour[2] = 1.0f;
    m_xCurrentOrientation.SetIdentity();
    GetList().AddToList(this, true);
}

// Leaves the list first, so that a walk such as UpdateAllTransforms no longer meets the light.
Kelto_ClientEntity_DynamicLight::~Kelto_ClientEntity_DynamicLight()
{
    GetList().RemoveFromList(this);
    // A driven shaft is not handed back: its entity may already be gone.
    DestroyPhotonAndCorona();
}

// The new light takes the sender's GUID as its own. The message then goes through HandleMessage,
// which runs the create sequence, so the light returned already holds its description.
Kelto_Entity_Client* Kelto_ClientEntity_DynamicLight::CreateFromCreateMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "No message to create from!");
        return nullptr;
    }
    if (pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
    {
        KELTO_ASSERT(pxMessage->GetID() == KELTO_MSG_CLIENTCREATE, "can only create from create message");
        return nullptr;
    }
    Kelto_ClientEntity_DynamicLight* pxLight =
        KELTO_NEW Kelto_ClientEntity_DynamicLight(KeltoEntityClass_DynamicLight, pxMessage->GetFromGuid());
    pxLight->HandleMessage(pxMessage);
    return pxLight;
}

// The shaft GUIDs differ for as long as the wanted shaft has not been found, which keeps the light
// updating and trying again. With no shaft wanted both are KELTO_GUID_UNREGISTERED and the test is
// false.
bool Kelto_ClientEntity_DynamicLight::NeedsUpdates() const
{
    return (m_xFadeState.m_uFlags & Fade::FLAG_VALUE_FADE) || (m_xDescription.m_uFlags & uGRAPH_FLAGS) ||
           m_xDescription.m_uLightShaftGuid != m_uLinkedShaftGuid || m_xDescription.m_iKind == Desc::KIND_SUNLIGHT;
}

// Only adds; a light whose fade has finished stays on the list until it is deactivated.
void Kelto_ClientEntity_DynamicLight::JoinUpdatesIfNeeded()
{
    if (NeedsUpdates())
        AddToUpdatableList();
}

bool Kelto_ClientEntity_DynamicLight::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    // A graph fade does not join the updates. It shows only through the graph flags, and a light
    // with those has already joined on creation or activation.
    case KELTO_MSG_TRIGGER:
        m_xFadeState.StartGraphFadeForward();
        return true;
    case KELTO_MSG_UNTRIGGER:
        m_xFadeState.StartGraphFadeBackward();
        return true;
    case KELTO_MSG_DYNAMICLIGHT_FADE:
    {
        Kelto_Message_DynamicLightFade xRequest;
        // A short payload starts nothing.
        if (Kelto_Network::CheckDataSize(pxMessage, Kelto_Message_DynamicLightFade::uSIZE) &&
            xRequest.Deserialise(pxMessage->GetConstData(), pxMessage->GetDataSize()))
            m_xFadeState.StartFade(xRequest);
        // A value fade just started would not advance if the light had been idle, so it may have
        // to join here.
        JoinUpdatesIfNeeded();
        return true;
    }
    case KELTO_MSG_CLIENTUPDATE:
    {
        Kelto_Msg_DynamicLight_ClientUpdate xUpdate;
        // An update without data is only a nudge; one with data must hold the whole record.
        if (pxMessage->GetDataSize() > 0 &&
            Kelto_Network::CheckDataSize(pxMessage, Kelto_Msg_DynamicLight_ClientUpdate::uSIZE) &&
            xUpdate.Deserialise(pxMessage->GetConstData(), pxMessage->GetDataSize()))
            xUpdate.ApplyToFadeState(m_xFadeState);
        JoinUpdatesIfNeeded();
        return true;
    }
    case KELTO_MSG_CLIENTCREATE:
        RunCreateSequence(pxMessage);
        return true;
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

// Reads the payload, description first and fade state second, then builds the light from it.
// m_bBeingCreated is set throughout, so a parent that has not arrived yet does not hide the light.
void Kelto_ClientEntity_DynamicLight::RunCreateSequence(Kelto_Message* pxMessage)
{
    m_bBeingCreated = true;
    Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
    m_xDescription.ReadFromChunkStream(xStream, Desc::CURRENT_VERSION);
    m_xFadeState.ReadFromChunkStream(xStream, Desc::CURRENT_VERSION);
    EvaluateState();
    UpdateTransform();
    ApplyToPhoton();
    UpdateCorona();
    UpdateLightShaftLink();
    // Like ResetFromDescription, except that a light joining after a fade ended must show
    // the server's current values, not the base ones: the payload's are kept.
    m_xDescription.Copy(Desc(m_xDescription));
    m_xCurrentPosition = m_xDescription.m_xPosition;
    m_xCurrentOrientation = m_xDescription.m_xOrientation;
    m_fAlpha = 1.0f;
    // Graphs and flicker are left out here; an updating light gets them at its next Update.
    for (u32 u = 0; u < 3; ++u)
        m_afEvaluatedColour[u] = m_xFadeState.m_afCurrent[u] * m_xFadeState.m_afCurrent[Fade::VALUE_INTENSITY];
    RebuildLight();
    m_bBeingCreated = false;
}

// The first sunlight registers the variable and later ones find it there, so they all share one
// switch.
void Kelto_ClientEntity_DynamicLight::RegisterSunVariableIfNeeded()
{
    if (m_xDescription.m_iKind != Desc::KIND_SUNLIGHT || Kelto_CommandConsole::VarExists(u"Render.CSM.AttachSunToCamera"))
        return;
    Kelto_CommandConsole::AddVar_Bool(u"Render.CSM.AttachSunToCamera", &AttachSunToCamera());
    // The registration's flag: the operator's console reaches it. A refused registration answers
    // the console's shared stand-in, which must stay as it is.
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::FindVar(u"Render.CSM.AttachSunToCamera"))
        pxVar->SetAccessFlags(KELTO_CONSOLE_ACCESS_CONSOLE);
}

void Kelto_ClientEntity_DynamicLight::PostCreateInitialise()
{
    Kelto_Entity_Client::PostCreateInitialise();
    JoinUpdatesIfNeeded();
    // A light made active by its create message is never activated as such: a sunlight that
    // arrives lit offers its variable here, or a level that never switches it would not.
    if (IsActive())
        RegisterSunVariableIfNeeded();
}

// The order matters: Step moves the fade on, EvaluateState turns the new values into a colour and
// size, and ApplyToPhoton sends them out. Swapping them would show the state of the frame before.
void Kelto_ClientEntity_DynamicLight::Update()
{
    if ((m_xFadeState.m_uFlags & Fade::FLAG_VALUE_FADE) || (m_xDescription.m_uFlags & uGRAPH_FLAGS))
    {
        // Deactivation belongs to the server half.
        m_xFadeState.Step(m_xDescription);
        EvaluateState();
        ApplyToPhoton();
    }
    // Tries again until the wanted shaft exists and has its object.
    if (m_xDescription.m_uLightShaftGuid != m_uLinkedShaftGuid)
        UpdateLightShaftLink();
}

void Kelto_ClientEntity_DynamicLight::UpdateTransformIfNeeded()
{
    // An inactive light is skipped unless it is hidden, because UpdateTransform is where a parent
    // that turns up clears the hidden flag.
    if (!IsActive() && !(m_xFadeState.m_uFlags & Fade::FLAG_HIDDEN))
        return;
    // A light without rotation, parent or open shaft link has nothing to recompute.
    if ((m_xDescription.m_uFlags & Desc::FLAG_ROTATION) || m_xDescription.m_uParentGuid != KELTO_GUID_UNREGISTERED ||
        m_xDescription.m_uLightShaftGuid != m_uLinkedShaftGuid)
        UpdateTransform();
}

// The base class goes before RebuildLight, which asks IsActive and would otherwise take the photon
// and corona away instead of making them.
void Kelto_ClientEntity_DynamicLight::Activate()
{
    JoinUpdatesIfNeeded();
    Kelto_Entity_Client::Activate();
    RegisterSunVariableIfNeeded();
    RebuildLight();
}

// With the light inactive, RebuildLight destroys the photon and corona and hides the linked shaft.
// The graph is rewound to 0 so that the next activation begins at its start; a value fade is not
// cancelled.
void Kelto_ClientEntity_DynamicLight::Deactivate()
{
    if (NeedsUpdates())
        RemoveFromUpdatableList();
    Kelto_Entity_Client::Deactivate();
    RebuildLight();
    m_xFadeState.m_uFlags &= ~static_cast<u32>(Fade::FLAG_GRAPH_FADE);
    m_xFadeState.m_fGraphPosition = 0.0f;
}

// Sets the base placement only: UpdateTransform then adds rotation, or lets a parent override it.
void Kelto_ClientEntity_DynamicLight::SetPositionAndOrientation(const Kelto_Vector_3& xPosition,
                                                                const Kelto_Matrix_3x3& xOrientation)
{
    m_xDescription.m_xPosition = xPosition;
    m_xDescription.m_xOrientation = xOrientation;
    UpdateTransform();
}

// Puts the base colour, intensity and range back as current values, dropping whatever a fade had
// reached. Fade flags and destinations are left alone, so a running fade goes on.
void Kelto_ClientEntity_DynamicLight::ResetFromDescription()
{
    m_xDescription.Copy(Desc(m_xDescription));
    m_xFadeState.m_afCurrent[Fade::VALUE_RED] = m_xDescription.m_afColour[0];
    m_xFadeState.m_afCurrent[Fade::VALUE_GREEN] = m_xDescription.m_afColour[1];
    m_xFadeState.m_afCurrent[Fade::VALUE_BLUE] = m_xDescription.m_afColour[2];
    m_xFadeState.m_afCurrent[Fade::VALUE_INTENSITY] = m_xDescription.m_fIntensity;
    m_xFadeState.m_afCurrent[Fade::VALUE_RANGE] = m_xDescription.m_fRange;
    m_xCurrentPosition = m_xDescription.m_xPosition;
    m_xCurrentOrientation = m_xDescription.m_xOrientation;
    m_fAlpha = 1.0f;
    for (u32 u = 0; u < 3; ++u)
        m_afEvaluatedColour[u] = m_xFadeState.m_afCurrent[u] * m_xFadeState.m_afCurrent[Fade::VALUE_INTENSITY];
    RebuildLight();
}

// Handles are cleared even when no lighting is installed, so they cannot be used again later.
// Corona 0 is a valid handle, hence the test against zero and the -1 for none.
void Kelto_ClientEntity_DynamicLight::DestroyPhotonAndCorona()
{
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    if (pxLighting)
    {
        if (m_pxPhoton)
            pxLighting->DestroyPhoton(m_pxPhoton);
        if (m_iCorona >= 0)
            pxLighting->DestroyCorona(m_iCorona);
    }
    m_pxPhoton = nullptr;
    m_iCorona = -1;
}

// Brings the photon, corona and shaft into line with the description and the active state. It may
// be called repeatedly: an existing photon is reset and reused, and the custom volume is converted
// only the first time.
void Kelto_ClientEntity_DynamicLight::RebuildLight()
{
    Desc& d = m_xDescription;
    if ((d.m_uFlags & Desc::FLAG_CUSTOM_VOLUME) && !(d.m_uFlags & Desc::FLAG_VOLUME_IN_WORLD))
    {
        // The box was authored in the light's frame; it is moved into the world once.
        Kelto_Bounding_Box& b = d.m_xCustomVolume;
        // Only the centre moves; the size stays. With the light at (10, 0, 0), unrotated, and a
        // box centred on (0, 2, 0), the world centre is (10, 2, 0), so MinX and MaxX both grow by
        // 10.
        const Kelto_Vector_3 c = b.GetCentre();
        const Kelto_Vector_3 xWorldCentre = d.m_xPosition + c * d.m_xOrientation;
        const Kelto_Vector_3 xShift = xWorldCentre - c;
        b.MinX += xShift.x;
        b.MaxX += xShift.x;
        b.MinY += xShift.y;
        b.MaxY += xShift.y;
        b.MinZ += xShift.z;
        b.MaxZ += xShift.z;
        Kelto_Matrix_3x3 xVolume;
        d.m_xCustomVolumeOrientation.ToMatrix(xVolume);
        // The box's own rotation applies first, then the light's, in the same row-vector order as
        // the centre above.
        d.m_xCustomVolumeOrientation = Kelto_Quat(xVolume * d.m_xOrientation);
        // Without this mark each later rebuild would shift and turn the box again.
        d.m_uFlags |= Desc::FLAG_VOLUME_IN_WORLD;
    }
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    if (!IsActive())
    {
        DestroyPhotonAndCorona();
        if (m_pxLinkedShaft)
            m_pxLinkedShaft->SetVisible(false);
        return;
    }
    f32 afOffset[2] = {0.0f, 0.0f};
    if (m_pxPhoton)
    {
        // Read before Reset puts the photon back to its defaults, so that a scrolling texture can
        // carry on from where it was.
        m_pxPhoton->GetTextureOffsets(afOffset[0], afOffset[1]);
        m_pxPhoton->Reset();
    }
    else if (pxLighting)
    {
        m_pxPhoton = pxLighting->CreatePhoton();
    }
    if (m_pxPhoton)
    {
        Kelto_Photon_Setup x;
        x.m_iKind = d.m_iKind;
        // The attenuation scale set next is the inverse of the part of the range left after the
        // start: a start of 0 gives 1, and 0.75 gives 1 / 0.25 = 4.
        x.m_fFalloffExponent = d.m_fFalloffExponent;
        // A start of 1 would divide by zero: the light then ends in a hard edge.
        x.m_fAttenuationScale = d.m_fAttenuationStart < 1.0f ? 1.0f / (1.0f - d.m_fAttenuationStart) : 0.0f;
        x.m_bCustomVolume = (d.m_uFlags & Desc::FLAG_CUSTOM_VOLUME) != 0;
        if (x.m_bCustomVolume)
        {
            x.m_xVolume = d.m_xCustomVolume;
            x.m_xVolumeOrientation = d.m_xCustomVolumeOrientation;
        }
        // Copied for all kinds, but the omni and parallel cases are the ones that switch the
        // distance fade on.
        x.m_fDistanceFadeStart = d.m_fDistanceFadeStart;
        x.m_fDistanceFadeLength = d.m_fDistanceFadeLength;
        bool bKnown = true;
        switch (d.m_iKind)
        {
        case Desc::KIND_OMNI:
            // Taken from the fade state, not the description, so a rebuild in the middle of a fade
            // does not make the range jump.
            x.m_fOuterRadius = m_xFadeState.m_afCurrent[Fade::VALUE_RANGE];
            x.m_bDistanceFade = true;
            x.m_aiTexture[0] = TextureIndex(d.m_uOmniTextureA);
            x.m_aiTexture[1] = TextureIndex(d.m_uOmniTextureB);
            x.m_fTextureParameter = d.m_fOmniTextureParameter;
            break;
        case Desc::KIND_PROJECTOR:
            x.m_aiTexture[0] = TextureIndex(d.m_uProjectorTexture);
            x.m_aiTexture[1] = TextureIndex(d.m_uProjectorSecondTexture);
            x.m_fProjectorValueA = d.m_fProjectorValueA;
            x.m_fProjectorValueB = d.m_fProjectorValueB;
            x.m_fFieldOfView = d.m_fFieldOfView;
            // Projectors and spotlights reach between fixed near and far distances; the fading
            // range does not affect them.
            x.m_fInnerRadius = d.m_fNearDistance;
            x.m_fOuterRadius = d.m_fFarDistance;
            x.m_bParallel = (d.m_uFlags & Desc::FLAG_ORTHOGRAPHIC) != 0;
            x.m_fAspectRatio = d.m_fAspectRatio;
            x.m_fOrthographicSize = d.m_fOrthographicSize;
            x.m_bFrustum = true;
            x.m_fFurtherValue = 1.0f;
            x.m_afTextureSpeed[0] = d.m_fTextureUSpeed;
            x.m_afTextureSpeed[1] = d.m_fTextureVSpeed;
            x.m_afTextureAmplitude[0] = d.m_fTextureUAmplitude;
            x.m_afTextureAmplitude[1] = d.m_fTextureVAmplitude;
            // The old offset is kept only on an axis that scrolls steadily. With speed 0.2 and
            // amplitude 0 an offset of 0.37 carries over; with an amplitude set, or speed 0, the
            // axis keeps the setup's default offset.
            for (u32 u = 0; u < 2; ++u)
                if (x.m_afTextureSpeed[u] != 0.0f && x.m_afTextureAmplitude[u] == 0.0f)
                    x.m_afTextureOffset[u] = afOffset[u];
            break;
        case Desc::KIND_SPOTLIGHT:
            x.m_fInnerConeAngle = d.m_fInnerConeAngle;
            x.m_fFieldOfView = d.m_fFieldOfView;
            // The field of view doubles as the outer cone angle, so the two stay equal.
            x.m_fOuterAngle = d.m_fFieldOfView;
            x.m_fInnerRadius = d.m_fNearDistance;
            x.m_fOuterRadius = d.m_fFarDistance;
            x.m_bFrustum = true;
            x.m_bSpotlight = true;
            x.m_fFurtherValue = 1.0f;
            break;
        case Desc::KIND_PARALLEL:
            x.m_fOuterRadius = m_xFadeState.m_afCurrent[Fade::VALUE_RANGE];
            x.m_bParallel = true;
            x.m_xOrientation = m_xCurrentOrientation;
            x.m_bDistanceFade = true;
            break;
        case Desc::KIND_SUNLIGHT:
            // Undoes the volume and distance fade copied above for any kind, as a sunlight uses
            // neither.
            x.m_bCustomVolume = false;
            x.m_fDistanceFadeStart = 0.0f;
            x.m_fDistanceFadeLength = 0.0f;
            x.m_bSunlight = true;
            break;
        default:
            // An unknown kind gives its photon back rather than leave one without settings; bKnown
            // then keeps Setup from using the null pointer.
            bKnown = false;
            KELTO_ASSERTF(false, "Unknown dynamic light type (%d).", static_cast<int>(d.m_iKind));
            pxLighting->DestroyPhoton(m_pxPhoton);
            m_pxPhoton = nullptr;
            break;
        }
        if (bKnown)
        {
            m_pxPhoton->Setup(x);
            m_pxPhoton->SetShadowParameters(d.m_xShadowParameters);
        }
    }
    // ApplyToPhoton comes last because a corona made by UpdateCorona gets its colour from there.
    UpdateTransform();
    UpdateCorona();
    ApplyToPhoton();
}

// Works from the current fade values each time, so factors do not pile up between calls. Each
// channel is its value times the intensity, then times the graph: red 0.5 at intensity 2 is 1.0,
// and a graph value of 0.25 brings it to 0.25. Flicker is applied after that.
void Kelto_ClientEntity_DynamicLight::EvaluateState()
{
    const Desc& d = m_xDescription;
    const f32* af = m_xFadeState.m_afCurrent;
    for (u32 u = 0; u < 3; ++u)
        m_afEvaluatedColour[u] = af[u] * af[Fade::VALUE_INTENSITY];
    const Kelto_RGBA c = d.m_xColourGraph.Evaluate(m_xFadeState.m_fGraphX);
    if (d.m_uFlags & Desc::FLAG_COLOUR_GRAPH)
    {
        m_afEvaluatedColour[0] *= c.r;
        m_afEvaluatedColour[1] *= c.g;
        m_afEvaluatedColour[2] *= c.b;
    }
    // The graph's alpha scales angles or radii rather than brightness, and is held at zero or
    // above because a negative size has no meaning.
    if (d.m_uFlags & Desc::FLAG_ALPHA_SCALES_SIZE)
        m_fAlpha = std::max(0.0f, c.a);
    if (d.m_uFlags & Desc::FLAG_RANDOM_FLICKER)
    {
        // The graph value is the depth of the flicker: 0.3 at time scale 1 draws a factor between
        // 0.7 and 1, and anything from 1 upwards can reach black. At time scale 0 the factor is
        // exactly 1, so a stopped game does not flicker.
        const f32 fV = d.m_xFlickerGraph.Evaluate(m_xFadeState.m_fGraphX) * Kelto_Timers::GetGameTimeScale();
        const f32 fFactor = RandomBetween(std::clamp(1.0f - fV, 0.0f, 1.0f), 1.0f);
        // One factor for the three channels, so the brightness flickers but the hue holds.
        for (f32& f : m_afEvaluatedColour)
            f *= fFactor;
    }
    if (d.m_uFlags & Desc::FLAG_ON_OFF_FLICKER)
    {
        const f32 fNow = Kelto_Timers::GetGameTime();
        // Each phase draws its own length. Switching on at 10.0 with times between 0.5 and 1.5 and
        // a draw of 0.5 puts the next toggle at 11.0. A call toggles at most once, even after a
        // long gap.
        if (fNow >= m_fNextFlickerToggle)
        {
            m_xFadeState.m_uFlags ^= Fade::FLAG_LIT_PHASE;
            if (m_xFadeState.m_uFlags & Fade::FLAG_LIT_PHASE)
                m_fNextFlickerToggle = fNow + RandomBetween(d.m_fOnTimeMin, d.m_fOnTimeMax);
            else
                m_fNextFlickerToggle = fNow + RandomBetween(d.m_fOffTimeMin, d.m_fOffTimeMax);
        }
        // In the dark phase the colour is overwritten with black, so the corona and shaft, which
        // share these values, go dark too.
        if (!(m_xFadeState.m_uFlags & Fade::FLAG_LIT_PHASE))
            m_afEvaluatedColour[0] = m_afEvaluatedColour[1] = m_afEvaluatedColour[2] = 0.0f;
    }
}

// Passes on the results of EvaluateState without computing new ones, so that must have run first
// if the fade moved.
void Kelto_ClientEntity_DynamicLight::ApplyToPhoton()
{
    const Desc& d = m_xDescription;
    if (m_pxPhoton)
    {
        m_pxPhoton->SetColour(m_afEvaluatedColour[0], m_afEvaluatedColour[1], m_afEvaluatedColour[2]);
        // The size factor narrows the angles of a frustum light and shrinks the radius of the
        // other kinds: an angle of 60 at 0.5 becomes 30. The shape is refreshed after the angles
        // are set.
        if (d.m_iKind == Desc::KIND_PROJECTOR || d.m_iKind == Desc::KIND_SPOTLIGHT)
        {
            m_pxPhoton->SetOuterAngle(d.m_fFieldOfView * m_fAlpha);
            if (d.m_iKind == Desc::KIND_SPOTLIGHT)
                m_pxPhoton->SetConeAngles(d.m_fInnerConeAngle * m_fAlpha, d.m_fFieldOfView * m_fAlpha);
            m_pxPhoton->UpdateShape();
        }
        else
            m_pxPhoton->SetRadii(0.0f, m_xFadeState.m_afCurrent[Fade::VALUE_RANGE] * m_fAlpha);
    }
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    // Coronas show twice the light's colour, held to the range 0 to 1: 0.3 becomes 0.6, and 0.5 or
    // more is full. The linked shaft below gets the colour undoubled and unclamped.
    if (m_iCorona >= 0 && pxLighting)
        pxLighting->SetCoronaColour(m_iCorona, std::clamp(m_afEvaluatedColour[0] * 2.0f, 0.0f, 1.0f),
                                    std::clamp(m_afEvaluatedColour[1] * 2.0f, 0.0f, 1.0f),
                                    std::clamp(m_afEvaluatedColour[2] * 2.0f, 0.0f, 1.0f));
    if (m_pxLinkedShaft)
        m_pxLinkedShaft->SetColour(Kelto_RGBA(m_afEvaluatedColour[0], m_afEvaluatedColour[1], m_afEvaluatedColour[2], 1.0f));
}

// Starts from the description on each call, so rotation does not build up errors. A parent that is
// found then replaces both position and orientation.
void Kelto_ClientEntity_DynamicLight::UpdateTransform()
{
    const Desc& d = m_xDescription;
    m_xCurrentPosition = d.m_xPosition;
    m_xCurrentOrientation = d.m_xOrientation;
    if (d.m_uFlags & Desc::FLAG_ROTATION)
    {
        Kelto_Euler_3 xAngles;
        // Angles come from game time, not from adding up frames, so a skipped call loses nothing.
        // The offset puts lights of equal speed out of step.
        const f32 fTime = Kelto_Timers::GetGameTime() + d.m_fRotationTimeOffset;
        for (int i = 0; i < 3; ++i)
        {
            // A spinning axis turns by time times speed. An oscillating one swings: time 2 and
            // speed 0.5 give 1, and an amplitude of 0.2 makes that sin(1) * 0.2, about 0.17.
            f32 fE = fTime * d.m_xAngularSpeed[i];
            if (d.m_abOscillate[i])
                fE = std::sin(fE) * d.m_xSwingAmplitude[i];
            xAngles[i] = fE;
        }
        Kelto_Matrix_3x3 xRotation;
        xAngles.ToMatrix(xRotation);
        m_xCurrentOrientation = m_xCurrentOrientation * xRotation;
    }
    if (d.m_uParentGuid != KELTO_GUID_UNREGISTERED)
    {
        // The client object is preferred; the server's is looked up only when there is none. Node
        // transforms exist only for a client parent, so a server parent uses the offset.
        Kelto_ClientEntity_PhysicalObject* pxClient =
            Kelto_ClientEntity_PhysicalObject::FindByGUIDIncludingMarked(d.m_uParentGuid);
        Kelto_ServerEntity_PhysicalObject* pxServer =
            pxClient ? nullptr : Kelto_ServerEntity_PhysicalObject::FindByGUID(d.m_uParentGuid);
        if (!pxClient && !pxServer)
        {
            // A parent may arrive after its light, so a missing one hides the light only once
            // creation is over.
            if (!m_bBeingCreated)
                SetHidden(true);
        }
        else
        {
            Kelto_Vector_3 xParentPosition;
            Kelto_Matrix_3x3 xParentOrientation;
            bool bDying = false;
            if (pxClient)
            {
                xParentPosition = pxClient->GetPosition();
                xParentOrientation = pxClient->GetOrientation();
                bDying = pxClient->IsMarkedForDestruction();
            }
            else
            {
                xParentPosition = pxServer->GetPosition();
                xParentOrientation = pxServer->GetOrientation();
                bDying = pxServer->IsMarkedForDestruction();
            }
            if (bDying && (m_xFadeState.m_uFlags & Fade::FLAG_FOLLOWING_PARENT))
            {
                SetHidden(true);
                m_xFadeState.m_uFlags &= ~static_cast<u32>(Fade::FLAG_FOLLOWING_PARENT);
            }
            else
            {
                m_xFadeState.m_uFlags |= Fade::FLAG_FOLLOWING_PARENT;
                SetHidden(false);
                // A client parent's marker, else its bone of that name; without either, the offset.
                Kelto_Vector_3 xNodePosition;
                Kelto_Matrix_3x3 xNodeOrientation;
                const bool bAtNode =
                    pxClient && d.m_uParentNodeHash != 0 &&
                    (pxClient->GetNodeTransform(d.m_uParentNodeHash, &xNodePosition, &xNodeOrientation) ||
                     pxClient->GetNodeTransform(d.m_uParentNodeHash, &xNodePosition, &xNodeOrientation, true, -1, true));
                if (bAtNode)
                {
                    m_xCurrentPosition = xNodePosition;
                    m_xCurrentOrientation = xNodeOrientation;
                }
                else
                {
                    // The offset is given in the parent's frame and turned by its orientation, so
                    // the light stays at the same spot on a turning parent.
                    m_xCurrentPosition = xParentPosition + d.m_xParentOffset * xParentOrientation;
                    m_xCurrentOrientation = xParentOrientation;
                }
            }
        }
    }
    if (m_pxPhoton)
    {
        m_pxPhoton->SetTransform(m_xCurrentPosition, m_xCurrentOrientation);
        if (d.m_uFlags & Desc::FLAG_SPHERE_SEGMENT)
            m_pxPhoton->SetSphereSegment(true, d.m_fSegmentInnerAngle, d.m_fSegmentOuterAngle);
        else
            m_pxPhoton->SetSphereSegment(false, 0.0f, 0.0f);
        // Last of the photon calls, because the shape depends on the transform and the segment
        // angles set before it.
        m_pxPhoton->UpdateShape();
    }
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    if (m_iCorona >= 0 && pxLighting)
        pxLighting->SetCoronaPosition(m_iCorona, m_xCurrentPosition);
    UpdateLightShaftLink();
}

// Makes the corona when it is first wanted and destroys it once the flag is gone. If creation
// yields a negative handle, the next call tries again.
void Kelto_ClientEntity_DynamicLight::UpdateCorona()
{
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    if (!pxLighting)
        return;
    const Desc& d = m_xDescription;
    if (d.m_uFlags & Desc::FLAG_CORONA)
    {
        if (m_iCorona < 0)
            m_iCorona = pxLighting->CreateCorona();
        if (m_iCorona >= 0)
        {
            pxLighting->SetCoronaPosition(m_iCorona, d.m_xPosition);
            pxLighting->SetCorona(m_iCorona, d.m_fCoronaSize, pxLighting->GetTextureIndex(d.m_uCoronaTexture),
                                  (d.m_uFlags & Desc::FLAG_CORONA_OPTION) != 0, d.m_fCoronaParameter);
        }
    }
    else if (m_iCorona >= 0)
    {
        pxLighting->DestroyCorona(m_iCorona);
        m_iCorona = -1;
    }
}

// Clearing the GUID as well makes it differ from the wanted one, so a later update looks for the
// shaft again.
void Kelto_ClientEntity_DynamicLight::DropShaftLink()
{
    m_pxLinkedShaft = nullptr;
    m_uLinkedShaftGuid = KELTO_GUID_UNREGISTERED;
}

// Swaps the linked shaft when the description wants another one, then places the linked shaft
// where the light is. The old shaft is released before the new one is taken over.
void Kelto_ClientEntity_DynamicLight::UpdateLightShaftLink()
{
    const u32 uWanted = m_xDescription.m_uLightShaftGuid;
    if (uWanted != m_uLinkedShaftGuid)
    {
        Kelto_ClientEntity_LightShaft* pxOld = Kelto_ClientEntity_LightShaft::FindByGUID(m_uLinkedShaftGuid);
        if (pxOld)
            pxOld->ReleaseFromLight();
        DropShaftLink();
        Kelto_ClientEntity_LightShaft* pxNew = Kelto_ClientEntity_LightShaft::FindByGUID(uWanted);
        // A shaft entity without its object does not count as found, and the link stays open for a
        // later try.
        if (pxNew && pxNew->GetShaftObject())
        {
            m_pxLinkedShaft = pxNew->GetShaftObject();
            pxNew->SetDrivenByLight();
            // Set before UpdateTransform, which calls back into this method: the GUIDs now match,
            // so the inner call skips this block and the recursion ends.
            m_uLinkedShaftGuid = uWanted;
            UpdateTransform();
        }
    }
    if (m_pxLinkedShaft)
    {
        // The shaft object is held by a bare pointer, so its entity is looked up by GUID before
        // the pointer is used; if the entity is gone, the link is dropped untouched.
        if (!Kelto_ClientEntity_LightShaft::FindByGUID(m_uLinkedShaftGuid))
        {
            DropShaftLink();
            return;
        }
        m_pxLinkedShaft->SetPosition(m_xCurrentPosition);
        m_pxLinkedShaft->SetOrientation(m_xCurrentOrientation);
        m_pxLinkedShaft->UpdateBounds();
        m_pxLinkedShaft->SetVisible(IsActive());
    }
}

// Hiding keeps the photon, corona and shaft and only switches them off, so the light can return
// without a rebuild, unlike after Deactivate. The flag also keeps UpdateTransformIfNeeded looking
// for the parent.
void Kelto_ClientEntity_DynamicLight::SetHidden(bool bHidden)
{
    if (bHidden)
        m_xFadeState.m_uFlags |= Fade::FLAG_HIDDEN;
    else
        m_xFadeState.m_uFlags &= ~static_cast<u32>(Fade::FLAG_HIDDEN);
    if (m_pxPhoton)
        m_pxPhoton->SetAsActive(!bHidden);
    Kelto_DynamicLight_Lighting* pxLighting = Kelto_DynamicLight_Lighting::Get();
    if (m_iCorona >= 0 && pxLighting)
        pxLighting->SetCoronaHidden(m_iCorona, bHidden);
    if (m_pxLinkedShaft)
        m_pxLinkedShaft->SetVisible(!bHidden);
}

s32 Kelto_ClientEntity_DynamicLight::GetPhotonHandle() const { return m_pxPhoton ? m_pxPhoton->GetHandle() : -1; }

// Without a photon this gives the origin, not the light's last position, and GetPhotonOrientation
// gives the identity; a handle of -1 tells that case apart from a light standing at the origin.
Kelto_Vector_3 Kelto_ClientEntity_DynamicLight::GetPhotonPosition() const
{
    return m_pxPhoton ? m_xCurrentPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Matrix_3x3 Kelto_ClientEntity_DynamicLight::GetPhotonOrientation() const
{
    Kelto_Matrix_3x3 x;
    x.SetIdentity();
    return m_pxPhoton ? m_xCurrentOrientation : x;
}
