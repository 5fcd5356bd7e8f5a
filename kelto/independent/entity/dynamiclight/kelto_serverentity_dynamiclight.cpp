/*
 * Runs the server half of a dynamic light: it reacts to triggers and fade requests, steps the fade
 * state, saves and loads the light, and sends it to clients. A handled message starts a fade and
 * switches updates on; Update then steps the state and switches itself off once neither fade is
 * running. Clients receive the description and the full fade state in the create message, and
 * later changes as the forwarded message plus a 16-byte update.
 */
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Kelto_ServerEntity_DynamicLight>& Kelto_ServerEntity_DynamicLight::GetList()
{
    // Built on the first call, so the list exists by the time the first light adds itself,
    // whatever the order of static initialisation.
    static Kelto_HashedList<Kelto_ServerEntity_DynamicLight> s_xList(6);
    return s_xList;
}

Kelto_ServerEntity_DynamicLight::Kelto_ServerEntity_DynamicLight(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid)
{
    AddToPeriodicClientUpdateList(false);
    // Seeds the state from the default description; ReadFromChunkStream fills it again once the
    // stored one is known.
    m_xFadeState.InitialiseFromDescription(m_xDescription);
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_DynamicLight::~Kelto_ServerEntity_DynamicLight() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_DynamicLight::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_DynamicLight(KeltoEntityClass_DynamicLight, uGuid);
}

bool Kelto_ServerEntity_DynamicLight::RegisterNetMsg(u16 usMsgID, u16 usEntityClassification)
{
    if (usMsgID != KELTO_MSG_CLIENTUPDATE)
        return false;
    const Kelto_NetMsg* pxExisting = Kelto_NetMsg::FindNetMsgObject(usMsgID, usEntityClassification);
    KELTO_ASSERT(!pxExisting || pxExisting->GetEntityClassification() != usEntityClassification, "already exists");
    // The lookup can hand back an entry of another classification, which must stay. Only an exact
    // match is destroyed, to make room for the new registration.
    if (pxExisting && pxExisting->GetEntityClassification() == usEntityClassification)
        Kelto_NetMsg::DestroyOne(usMsgID, usEntityClassification);
    Kelto_NetMsg* pxNetMsg = KELTO_NEW Kelto_NetMsg();
    pxNetMsg->BeginRegistration(usMsgID, usEntityClassification, 7, Kelto_Msg_DynamicLight_ClientUpdate::uSIZE);
    // Offsets and widths mirror Kelto_Msg_DynamicLight_ClientUpdate::Serialise: four fields of 8
    // bits and three of 32 make 128 bits, the 16 bytes of uSIZE. A field added there needs an
    // entry here and a higher count in BeginRegistration.
    pxNetMsg->RegisterField("m_cGraphFade", Kelto_FieldType_char, 0, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_ucDestR", Kelto_FieldType_uchar, 1, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_ucDestG", Kelto_FieldType_uchar, 2, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_ucDestB", Kelto_FieldType_uchar, 3, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fDestIntensity", Kelto_FieldType_float, 4, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fDestRange", Kelto_FieldType_float, 8, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fFadeDuration", Kelto_FieldType_float, 12, 32, 1, 1, 0.0f);
    pxNetMsg->EndRegistration();
    return true;
}

bool Kelto_ServerEntity_DynamicLight::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_TRIGGER:
        m_xFadeState.StartGraphFadeForward();
        break;
    case KELTO_MSG_UNTRIGGER:
        m_xFadeState.StartGraphFadeBackward();
        break;
    case KELTO_MSG_DYNAMICLIGHT_FADE:
    {
        Kelto_Message_DynamicLightFade xRequest;
        // A request of the wrong size counts as handled, but it returns before updates are
        // switched on or anything is forwarded.
        if (!Kelto_Network::CheckDataSize(pxMessage, Kelto_Message_DynamicLightFade::uSIZE) ||
            !xRequest.Deserialise(pxMessage->GetConstData(), pxMessage->GetDataSize()))
            return true;
        // The fade is started before the light is activated, so state sent because of the
        // activation already includes it.
        m_xFadeState.StartFade(xRequest);
        if (xRequest.m_uFlags & Kelto_Message_DynamicLightFade::FLAG_ACTIVATE_FIRST)
            SetActive(true);
        break;
    }
    default:
        // Returns directly, so a message the light doesn't know neither switches updates on nor
        // reaches the forwarding below.
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    }
    // Update switches itself off when idle; without this line a new fade would never advance.
    SetUpdatesDisabled(false);
    // An inactive light has no client half; the create message of a later activation carries the state.
    if (IsActive())
    {
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), true, false);
        // The state record follows the change: the periodic refresh ends when the light's first burst
        // ran out before any client machine joined, and nothing else would send it.
        RequestClientUpdate();
    }
    return true;
}

void Kelto_ServerEntity_DynamicLight::Update()
{
    Kelto_Entity_Server::Update();
    // Step returns false just once, when a fade that asked for deactivation ends.
    if (!m_xFadeState.Step(m_xDescription))
        SetActive(false);
    // The mask is 0x2 | 0x10 = 0x12. The other state flags, such as FLAG_HIDDEN, do not keep
    // updates going.
    const u32 uRunning = Kelto_DynamicLight_FadeState::FLAG_VALUE_FADE | Kelto_DynamicLight_FadeState::FLAG_GRAPH_FADE;
    if (!(m_xFadeState.m_uFlags & uRunning))
        SetUpdatesDisabled(true);
}

bool Kelto_ServerEntity_DynamicLight::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                  const Kelto_Any_Type& xArgument)
{
    // The name is hashed on the first call and the result is reused.
    static const u32 s_uPOSITION = Kelto_GetHashID("Position");
    if (uPropertyID == s_uPOSITION)
    {
        rxOut = Kelto_Any_Type(m_xDescription.m_xPosition);
        return true;
    }
    return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_DynamicLight::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A version newer than this code knows raises the assert; where execution goes on, the data is
    // read in the current layout.
    if (uVersion > DYNLIGHT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(uVersion <= DYNLIGHT_CHUNK_VERSION, "Unhandled Kelto_ServerEntity_DynamicLight chunk version");
        uVersion = DYNLIGHT_CHUNK_VERSION;
    }
    // Older streams hold no server part, and reading one would eat into the description's bytes.
    if (uVersion >= uFIRST_VERSION_WITH_SERVER_PART)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    m_xDescription.ReadFromChunkStream(xStream, uVersion);
    bool bFadeState = false;
    if (uVersion >= uFIRST_VERSION_WITH_FADE_STATE)
        xStream >> bFadeState;
    if (bFadeState)
        m_xFadeState.ReadFromChunkStream(xStream, uVersion);
    else
        m_xFadeState.InitialiseFromDescription(m_xDescription);
    SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_DynamicLight::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order here is the order ReadFromChunkStream expects: version, server part, description,
    // fade marker, fade state. The marker is always true in newly written streams.
    xStream << DYNLIGHT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    m_xDescription.WriteToChunkStream(xStream);
    xStream << true;
    m_xFadeState.WriteToChunkStream(xStream);
}

void Kelto_ServerEntity_DynamicLight::WriteClientCreateData(Kelto_Chunk_Stream& xStream) const
{
    // Neither a version nor a fade marker goes in, so the receiver must expect the current layout
    // of both parts, in this order.
    m_xDescription.WriteToChunkStream(xStream);
    m_xFadeState.WriteToChunkStream(xStream);
}

void Kelto_ServerEntity_DynamicLight::SendCreateMessage(u32 uToGuid, bool bGuaranteed)
{
    Kelto_Chunk_Memory_Stream& rxStream = GetScratchStream();
    // The scratch stream is reused, so it is rewound first; its position after writing is then the
    // exact message size, and leftovers from a longer earlier use stay out.
    rxStream.SetPosition(0);
    WriteClientCreateData(rxStream);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, rxStream.GetPosition(),
                                                              GetClassification(), rxStream.GetBuffer());
    // When no message can be allocated the send is dropped, with no retry here.
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    Kelto_Network::SendMessageToClient(pxMessage, uToGuid, true);
}

void Kelto_ServerEntity_DynamicLight::SendClientUpdate()
{
    Kelto_Msg_DynamicLight_ClientUpdate xUpdate;
    // Each update is a full snapshot and not a difference, so a later one makes up for one that
    // was lost.
    xUpdate.FromFadeState(m_xFadeState);
    u8 aucData[Kelto_Msg_DynamicLight_ClientUpdate::uSIZE];
    xUpdate.Serialise(aucData);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, sizeof(aucData), GetClassification(), aucData);
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
