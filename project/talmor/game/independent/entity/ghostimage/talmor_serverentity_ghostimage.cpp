/*
 * Keeps the server's state of a ghost and sends it to clients in a fixed byte layout. Updates are
 * event-driven: a change of visibility or a client's creation request leads to SendClientUpdate,
 * which copies the state into the wire struct and writes that into a message. Write, Read and
 * RegisterFields each spell out the same offsets, so a change to the layout must be made in all
 * three.
 */
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"

// ---------------------------------------------------------------------------
// Wire data

void Talmor_Msg_GhostImage_ClientUpdate::Write(Kelto_Message& rxMessage) const
{
    u8* pucData = static_cast<u8*>(rxMessage.GetData());
    // With no buffer, or one smaller than SIZE, the message is left untouched and the caller is
    // not told.
    if (!pucData || rxMessage.GetDataSize() < SIZE)
        return;
    pucData[0] = m_bIsVisible;
    // Bytes 1 to 3 pad the flag so the owner GUID starts at 4; zeroing them gives the padding a
    // fixed value.
    pucData[1] = pucData[2] = pucData[3] = 0;
    // The owner takes bytes 4 to 7, the quaternion 8 to 23 and the position 24 to 35, so SIZE must
    // cover 36 bytes.
    rxMessage.WriteU32(4, m_uOwnerGuid);
    rxMessage.WriteF32(8, m_xOrientation.x);
    rxMessage.WriteF32(12, m_xOrientation.y);
    rxMessage.WriteF32(16, m_xOrientation.z);
    rxMessage.WriteF32(20, m_xOrientation.w);
    rxMessage.WriteF32(24, m_xPosition.x);
    rxMessage.WriteF32(28, m_xPosition.y);
    rxMessage.WriteF32(32, m_xPosition.z);
}

// Reading stops at the first field that fails, and earlier fields are then already overwritten, so
// the struct must be discarded on false.
bool Talmor_Msg_GhostImage_ClientUpdate::Read(const Kelto_Message& rxMessage)
{
    const u8* pucData = static_cast<const u8*>(rxMessage.GetConstData());
    if (!pucData || rxMessage.GetDataSize() < SIZE)
        return false;
    m_bIsVisible = pucData[0];
    return rxMessage.ReadU32(4, m_uOwnerGuid) && rxMessage.ReadF32(8, m_xOrientation.x) &&
           rxMessage.ReadF32(12, m_xOrientation.y) && rxMessage.ReadF32(16, m_xOrientation.z) &&
           rxMessage.ReadF32(20, m_xOrientation.w) && rxMessage.ReadF32(24, m_xPosition.x) &&
           rxMessage.ReadF32(28, m_xPosition.y) && rxMessage.ReadF32(32, m_xPosition.z);
}

// Returns false and leaves the existing registration alone when this message and class pair is
// already known.
bool Talmor_Msg_GhostImage_ClientUpdate::RegisterFields(u16 usMessageID, u16 usEntityClassification)
{
    if (Kelto_NetMsg::FindNetMsgObject(usMessageID, usEntityClassification))
        return false;
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    pxNetMsg->BeginRegistration(usMessageID, usEntityClassification, 4, SIZE);
    // Offsets are in bytes but widths in bits: the quaternion's 128 bits are four floats from byte
    // 8, ending at 24, where the position's 96 bits begin.
    pxNetMsg->RegisterField("m_bIsVisible", Kelto_FieldType_char, 0, 8, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField("m_uOwnerGuid", Kelto_FieldType_uint, 4, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    pxNetMsg->RegisterField("m_xOrientation", Kelto_FieldType_CompressedQuat, 8, 128, 1, Kelto_Threshold_Magnitude,
                            0.01f);
    pxNetMsg->RegisterField("m_xPosition", Kelto_FieldType_CompressedVector3, 24, 96, 1, Kelto_Threshold_Magnitude,
                            0.01f);
    pxNetMsg->EndRegistration();
    return true;
}

// ---------------------------------------------------------------------------
// The server ghost

Kelto_HashedList<Talmor_ServerEntity_GhostImage>& Talmor_ServerEntity_GhostImage::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_GhostImage> s_xList(4);
    return s_xList;
}

Talmor_ServerEntity_GhostImage* Talmor_ServerEntity_GhostImage::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Starts hidden, with no owner and the identity quaternion. Leaving the periodic list means
// clients learn of changes through explicit sends.
Talmor_ServerEntity_GhostImage::Talmor_ServerEntity_GhostImage(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_uOwnerGuid(KELTO_GUID_UNREGISTERED), m_bIsVisible(false),
      m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(0.0f, 0.0f, 0.0f, 1.0f)
{
    RemoveFromPeriodicClientUpdateList();
    SetUpdatesDisabled(true);
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_GhostImage::~Talmor_ServerEntity_GhostImage() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Talmor_ServerEntity_GhostImage::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_GhostImage(TALMOR_ENTITYCLASS_GHOSTIMAGE, uGuid);
}

// Sends nothing itself: the ghost is still hidden on return, and a later SetVisible(true) sends
// the transform and owner set here. The matrix becomes a quaternion because that is the form the
// message carries.
Talmor_ServerEntity_GhostImage* Talmor_ServerEntity_GhostImage::CreateWithTransform(u32 uGuid,
                                                                                   const Kelto_Vector_3& xPosition,
                                                                                   const Kelto_Matrix_3x3& xOrientation,
                                                                                   u32 uOwnerGuid)
{
    Talmor_ServerEntity_GhostImage* pxGhost = KELTO_NEW Talmor_ServerEntity_GhostImage(TALMOR_ENTITYCLASS_GHOSTIMAGE, uGuid);
    pxGhost->m_xPosition = xPosition;
    pxGhost->m_xOrientation = Kelto_Quat(xOrientation);
    pxGhost->m_uOwnerGuid = uOwnerGuid;
    return pxGhost;
}

bool Talmor_ServerEntity_GhostImage::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_CLIENT_REQUESTCREATEMSG)
    {
        // Replies with the full state even while hidden; the client builds its ghost from this
        // same message.
        SendClientUpdate();
        return true;
    }
    return Kelto_Entity_Server::HandleMessage(pxMessage);
}

void Talmor_ServerEntity_GhostImage::FillUpdateData(Talmor_Msg_GhostImage_ClientUpdate& rxData) const
{
    rxData.m_bIsVisible = m_bIsVisible ? 1 : 0;
    rxData.m_uOwnerGuid = m_uOwnerGuid;
    rxData.m_xOrientation = m_xOrientation;
    rxData.m_xPosition = m_xPosition;
}

void Talmor_ServerEntity_GhostImage::SendClientUpdate()
{
    Talmor_Msg_GhostImage_ClientUpdate xData;
    FillUpdateData(xData);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_GhostImage_ClientUpdate::SIZE,
                                                              GetClassification());
    // If no message can be allocated, this update is dropped and the ghost's state stays as it is.
    if (!pxMessage)
        return;
    xData.Write(*pxMessage);
    // Nothing repeats an update on a timer, so a lost one would leave clients with the old
    // visibility.
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

// Setting the same value again sends nothing: true, true, false on a new ghost makes two sends.
// The flag is stored before sending because FillUpdateData reads it.
void Talmor_ServerEntity_GhostImage::SetVisible(bool bVisible)
{
    if (bVisible == m_bIsVisible)
        return;
    m_bIsVisible = bVisible;
    SendClientUpdate();
}
