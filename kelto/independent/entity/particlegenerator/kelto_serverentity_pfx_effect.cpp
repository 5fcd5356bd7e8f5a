/*
 * Holds the server's copy of a placed particle effect and hands it to the clients; the effect
 * itself runs in the client entity with the same GUID. ReadFromChunkStream accepts several chunk
 * layouts and fills the same members from each, while WriteToChunkStream writes the newest.
 * SendCreateMessage wraps WriteClientCreateData, whose byte order must match ReadClientCreateData
 * in the client entity. The progress in both outputs comes from the client entity on this machine,
 * through GetEffectProgress.
 */
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Kelto_ServerEntity_PFX_Effect>& Kelto_ServerEntity_PFX_Effect::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_PFX_Effect> s_xList(8);
    return s_xList;
}

Kelto_ServerEntity_PFX_Effect::Kelto_ServerEntity_PFX_Effect(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_xPosition(0.0f, 0.0f, 0.0f)
{
    m_xOrientation.SetIdentity();
    // The running effect belongs to the client half, so this entity has nothing to advance each
    // frame and nothing to refresh periodically.
    SetUpdatesDisabled(true);
    RemoveFromPeriodicClientUpdateList();
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_PFX_Effect::~Kelto_ServerEntity_PFX_Effect() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_PFX_Effect::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_PFX_Effect(KeltoEntityClass_PFX_Effect, uGuid);
}

bool Kelto_ServerEntity_PFX_Effect::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_POSITION)
    {
        rxOut = Kelto_Any_Type(m_xPosition);
        return true;
    }
    return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
}

// Reads the layout of versions 8 and 9: position and orientation come first, there is no record
// version, one value is skipped and the volume stands last. The shared record's Read would take
// these fields from the wrong places.
void Kelto_ServerEntity_PFX_Effect::ReadOldDescription(Kelto_Chunk_Stream& xStream)
{
    u32 uOrientation = 0;
    u32 uSkipped = 0;
    Kelto_Entity_PFX_EffectData& d = m_xPFXEffectData;
    xStream >> m_xPosition >> uOrientation >> d.m_uEffectTemplateHash >> d.m_xCollisionPlanePoint >>
        d.m_xCollisionPlaneNormal >> uSkipped >> d.m_fRetriggerDelayMin >> d.m_fRetriggerDelayMax >> d.m_uFlags;
    Kelto_PFX_UnpackOrientation(uOrientation, m_xOrientation);
    d.m_xVolume.Read(xStream);
}

void Kelto_ServerEntity_PFX_Effect::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    if (iVersion < 0 || iVersion > KELTO_SERVERENTITY_PFX_EFFECT_VERSION)
        KELTO_ASSERT(false, "Unrecognised chunk version");
    if (iVersion < 8)
    {
        KELTO_ASSERT(false, "Unsupported chunk version");
        return;
    }
    // Version 8 has neither base class data nor the shared record. Version 9 adds the base class
    // data, and version 10 the record.
    if (iVersion >= 9)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    if (iVersion >= 10)
    {
        // The saved progress is read only to move the stream past it. After a failed record the
        // stream does not stand at that value, so the read is left out.
        f32 fIgnoredProgress = 0.0f;
        if (m_xPFXEffectData.Read(xStream, m_xPosition, m_xOrientation))
            xStream >> fIgnoredProgress;
    }
    else
        ReadOldDescription(xStream);
    // Older chunks take the active state from the description's flag, so this must follow the
    // reading of the description. It also replaces whatever state the base class read.
    if (iVersion < KELTO_SERVERENTITY_PFX_EFFECT_VERSION)
        SetActiveValue((m_xPFXEffectData.m_uFlags & Kelto_Entity_PFX_EffectData::FLAG_STARTS_ACTIVE)
                           ? KELTO_ENTITY_STATE_ACTIVE
                           : 0);
}

void Kelto_ServerEntity_PFX_Effect::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << KELTO_SERVERENTITY_PFX_EFFECT_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    m_xPFXEffectData.Write(xStream, m_xPosition, m_xOrientation);
    xStream << (IsActive() ? GetEffectProgress() : 0.0f);
}

void Kelto_ServerEntity_PFX_Effect::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    const Kelto_Spline* pxSpline = m_xPFXEffectData.m_pxSpline;
    // The limit concerns the create message alone; WriteToChunkStream makes no such check.
    if (m_xPFXEffectData.UsesSpline() && pxSpline && pxSpline->GetNumberOfPoints() > MAX_CREATE_MESSAGE_SPLINE_POINTS)
        KELTO_ASSERTF(false, "Too many spline points for PFX create message.  Should be no more than %u",
                      MAX_CREATE_MESSAGE_SPLINE_POINTS);
    // Own state and template state travel separately, one byte each, and the client combines them.
    xStream << static_cast<u8>(GetActiveValue()) << static_cast<u8>(GetTemplateValue());
    m_xPFXEffectData.Write(xStream, m_xPosition, m_xOrientation);
    // An inactive client half reports 1, which would tell a new client that a one-shot is over and
    // keep it from spawning. An inactive server entity sends 0 instead, so a later activation
    // plays the effect from its beginning.
    xStream << (IsActive() ? GetEffectProgress() : 0.0f);
}

void Kelto_ServerEntity_PFX_Effect::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    rxStream.SetPosition(0);
    WriteClientCreateData(rxStream);
    // The payload size is the position reached, so the shared scratch stream has to be rewound
    // before the data is written.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

f32 Kelto_ServerEntity_PFX_Effect::GetEffectProgress()
{
    // Works because the client entity takes its GUID from this entity's create message. If none is
    // found, the effect counts as not yet begun.
    Kelto_ClientEntity_PFX_Effect* pxClient = Kelto_ClientEntity_PFX_Effect::FindByGUID(GetGuid());
    return pxClient ? pxClient->GetEffectProgress() : 0.0f;
}
