/*
 * Turns a create message into a client entity and keeps its beam object in line with the stored
 * description. ApplyDescription is the centre: it stores the description, creates the beam on
 * first success and pushes the values into it, and the message, update, activation and release
 * paths all lead there. Creation can fail and textures can be missing, so Update repeats the call
 * until the beam exists and both layer textures are found. While a light drives the shaft,
 * transform and visibility are left alone here.
 */
#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_HashedList<Kelto_ClientEntity_LightShaft>& Kelto_ClientEntity_LightShaft::GetList()
{
    // Built on the first call, so the list exists before the first entity registers itself.
    static Kelto_HashedList<Kelto_ClientEntity_LightShaft> s_xList(5);
    return s_xList;
}

Kelto_ClientEntity_LightShaft* Kelto_ClientEntity_LightShaft::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Kelto_Entity is a virtual base, so the most derived class has to construct it itself. No beam is
// made yet; that waits for ApplyDescription.
Kelto_ClientEntity_LightShaft::Kelto_ClientEntity_LightShaft(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false),
      m_bDrivenByLight(false), m_pxShaft(nullptr)
{
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_LightShaft::~Kelto_ClientEntity_LightShaft()
{
    GetList().RemoveFromList(this);
    // The beam is given back through the installed objects, which may already be gone when the
    // entity dies.
    if (m_pxShaft && Kelto_LightShaft_Objects::Get())
        Kelto_LightShaft_Objects::Get()->DestroyLightShaft(m_pxShaft);
    m_pxShaft = nullptr;
}

Kelto_Entity_Client* Kelto_ClientEntity_LightShaft::CreateFromCreateMessage(Kelto_Message* pxMessage)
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
    // The sender's GUID becomes the entity's own, which is how the client and server halves share
    // one GUID.
    Kelto_ClientEntity_LightShaft* pxShaft =
        KELTO_NEW Kelto_ClientEntity_LightShaft(KeltoEntityClass_LightShaft, pxMessage->GetFromGuid());
    // Until this call the entity holds the default description; the same message supplies the real
    // one.
    pxShaft->HandleMessage(pxMessage);
    return pxShaft;
}

bool Kelto_ClientEntity_LightShaft::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    // Accepted without reading anything: the server half sends this message with no payload.
    case KELTO_MSG_CLIENTUPDATE:
        return true;
    case KELTO_MSG_CLIENTCREATE:
    {
        Kelto_Chunk_Memory_Stream xStream(pxMessage->GetDataSize(), pxMessage->GetConstData());
        Kelto_LightShaft_Description xDescription;
        // The payload carries no version number. The server half writes it with
        // WriteToChunkStream, which uses the newest layout, so it must be read as the current
        // version.
        xDescription.ReadFromChunkStream(xStream, Kelto_LightShaft_Description::CURRENT_VERSION);
        ApplyDescription(xDescription);
        // Does work only if the beam is still missing or a layer texture was not found.
        Update();
        return true;
    }
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

void Kelto_ClientEntity_LightShaft::ApplyDescription(const Kelto_LightShaft_Description& xDescription)
{
    // Most callers pass the stored description itself, which needs no copy.
    if (&xDescription != &m_xDescription)
        m_xDescription = xDescription;
    Kelto_LightShaft_Objects* pxObjects = Kelto_LightShaft_Objects::Get();
    // The description is already stored, so a later call can still build the beam from it.
    if (!pxObjects)
        return;
    if (!m_pxShaft)
    {
        // Kelto_LightShaft_System::CreateLightShaft() through the installed objects.
        m_pxShaft = pxObjects->CreateLightShaft();
        if (!m_pxShaft)
            return;
        // A new beam stays hidden while it is filled in; a driven one remains so until it is shown
        // from elsewhere.
        m_pxShaft->SetVisible(false);
    }
    if (!m_bDrivenByLight)
    {
        m_pxShaft->SetPosition(m_xDescription.m_xPosition);
        m_pxShaft->SetOrientation(m_xDescription.m_xOrientation);
    }
    Kelto_LightShaft_Shape xShape;
    xShape.m_fNearHalfWidth = m_xDescription.m_fNearHalfWidth;
    xShape.m_fFarHalfWidth = m_xDescription.m_fFarHalfWidth;
    xShape.m_fNearDistance = m_xDescription.m_fNearDistance;
    xShape.m_fFarDistance = m_xDescription.m_fFarDistance;
    xShape.m_xNearColour = m_xDescription.m_xNearColour;
    xShape.m_xFarColour = m_xDescription.m_xFarColour;
    // The installed objects look textures up by hash in the texture table.
    for (u32 u = 0; u < Kelto_LightShaft_Description::NUM_LAYERS; ++u)
    {
        // A texture that is not found goes in as -1, the negative value Update tests for when it
        // asks the beam for its layers.
        xShape.m_aiLayerTexture[u] = pxObjects->GetTextureIndex(m_xDescription.m_axLayers[u].m_uTexture);
        xShape.m_afLayerValueA[u] = m_xDescription.m_axLayers[u].m_fValueA;
        xShape.m_afLayerValueB[u] = m_xDescription.m_axLayers[u].m_fValueB;
    }
    for (u32 u = 0; u < 5; ++u)
        xShape.m_afShaftValues[u] = m_xDescription.m_afShaftValues[u];
    xShape.m_iThirdTexture = pxObjects->GetTextureIndex(m_xDescription.m_uThirdTexture);
    xShape.m_fMinNearHalfWidth = m_xDescription.m_fMinNearHalfWidth;
    xShape.m_fMinFarDistance = m_xDescription.m_fMinFarDistance;
    xShape.m_xTint = m_xDescription.m_xTint;
    m_pxShaft->SetShape(xShape);
    // Has to follow SetShape, as the extent of the beam comes from the widths and distances just
    // set.
    m_pxShaft->UpdateBounds();
    if (!m_bDrivenByLight)
        m_pxShaft->SetVisible(IsActive());
}

void Kelto_ClientEntity_LightShaft::Update()
{
    // Textures that were not loaded yet are looked up again.
    if (!m_pxShaft || m_pxShaft->GetLayerTexture(0) < 0 || m_pxShaft->GetLayerTexture(1) < 0)
        ApplyDescription(m_xDescription);
}

void Kelto_ClientEntity_LightShaft::Activate()
{
    // Being on the updatable list is what lets Update retry a missing beam or texture.
    AddToUpdatableList();
    Kelto_Entity_Client::Activate();
    ApplyDescription(m_xDescription);
    // Settles the visibility whatever IsActive() returned inside ApplyDescription.
    if (m_pxShaft && !m_bDrivenByLight)
        m_pxShaft->SetVisible(true);
}

void Kelto_ClientEntity_LightShaft::Deactivate()
{
    RemoveFromUpdatableList();
    Kelto_Entity_Client::Deactivate();
    // This may even create the beam if it was missing; the call below still leaves it hidden.
    ApplyDescription(m_xDescription);
    if (m_pxShaft && !m_bDrivenByLight)
        m_pxShaft->SetVisible(false);
}

void Kelto_ClientEntity_LightShaft::ReleaseFromLight()
{
    // Cleared first, because ApplyDescription restores position and orientation only for a shaft
    // that is not driven.
    m_bDrivenByLight = false;
    ApplyDescription(m_xDescription);
    if (m_pxShaft)
    {
        m_pxShaft->SetVisible(IsActive());
        // ApplyDescription never sets this colour, so the light's last one would otherwise remain.
        m_pxShaft->SetColour(Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
    }
}
