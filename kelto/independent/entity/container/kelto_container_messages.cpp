/*
 * Carries container state from server to client in two ways: updates with a fixed field layout,
 * and a creation record made of a fixed head plus lists in a chunk stream. In both, Fill reads the
 * server entity and Apply pushes the result into a client target. Updates send state machine
 * inputs as one-byte indices, with room for no, one or several physics entries depending on the
 * message. The creation record keeps its list counts in the head, so Fill and Apply must walk the
 * stream in the same order. FinishUpdate is called only when the target reports that its input
 * state was taken.
 */
#include "kelto/independent/entity/container/kelto_container_messages.h"

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"

namespace
{
const f32 fPOSITION_THRESHOLD = 0.0075f;
const f32 fORIENTATION_THRESHOLD = 0.0001f;
const u32 uPLANE_NORMAL_BITS = 17;

// Reports a value above 255 and then clamps it, so 300 is stored as 255 instead of wrapping to 44.
u8 CompressToByte(u32 uValue)
{
    KELTO_ASSERTF(uValue <= 0xff, "Parameter value (%u) too large!", uValue);
    return static_cast<u8>(uValue > 0xff ? 0xff : uValue);
}

// Eight one-byte indices at offset 0. Each update message starts with this block, so the offsets
// of later fields count from byte 8.
void RegisterStateIndices(Kelto_NetMsg& rxNetMsg)
{
    rxNetMsg.RegisterField("m_aucStateIndex", Kelto_FieldType_uchar, 0, 8, 8, Kelto_Threshold_AnyChange, 0.0f);
}

// Checks the ID, creates the message object and registers the index block all updates share.
// Registration is left open: the caller adds its own fields, if it has some, and must then call
// EndRegistration. An object found under another classification does not count as a duplicate,
// which is why the classification is compared again after the lookup.
Kelto_NetMsg* BeginNetMsg(u16 usMsgID, u16 usEntityClassification, u16 usExpected, const char* szExpected, u8 ucFields,
                          u16 usSize)
{
    KELTO_ASSERTF(usMsgID == usExpected, "invalid msg ID (%s)", szExpected);
    KELTO_ASSERT(!Kelto_NetMsg::FindNetMsgObject(usMsgID, usEntityClassification) ||
                     Kelto_NetMsg::FindNetMsgObject(usMsgID, usEntityClassification)->GetEntityClassification() !=
                         usEntityClassification,
                 "already exists");
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg();
    pxNetMsg->BeginRegistration(usMsgID, usEntityClassification, ucFields, usSize);
    RegisterStateIndices(*pxNetMsg);
    return pxNetMsg;
}

// The parameters of one array entry, as the client updates send them.
void RegisterPhysicsParam(Kelto_NetMsg& rxNetMsg, u32 uOffset, bool bMayBeAbsent)
{
    // The offsets follow the entry's memory layout: position at 0, orientation at 12, unique ID at
    // 28, 32 bytes in all. Entries that may be unused take the field types with a zero or identity
    // form. Position and orientation are compared by magnitude against a threshold, while the ID
    // counts as changed on any difference.
    rxNetMsg.RegisterField("m_xPosition",
                           bMayBeAbsent ? Kelto_FieldType_CompressedPositionOrZero : Kelto_FieldType_CompressedVector3,
                           uOffset, 96, 1, Kelto_Threshold_Magnitude, fPOSITION_THRESHOLD);
    rxNetMsg.RegisterField("m_xOrient",
                           bMayBeAbsent ? Kelto_FieldType_CompressedQuatOrIdentity : Kelto_FieldType_CompressedQuat,
                           uOffset + 12, 128, 1, Kelto_Threshold_Magnitude, fORIENTATION_THRESHOLD);
    rxNetMsg.RegisterField("m_uUniqueID", Kelto_FieldType_ContainerUniqueID, uOffset + 28, 32, 1,
                           Kelto_Threshold_AnyChange, 0.0f);
}

u32 FillParams(const Kelto_ServerEntity_Container* pxServer, Kelto_Msg_Container_PhysicsParam* pxParams, u32 uCount)
{
    return pxServer->WritePhysicsParamArray(pxParams, uCount);
}

// Reads the list's items when all of them fit what is left of the stream; otherwise the list
// stops there with a report and the stream is left at its end.
template <class Item>
bool ReadItems(Kelto_Chunk_Stream& rxStream, u32 uCount, const char* szWhat, u32 uGuid, std::vector<Item>& raxItems)
{
    // Cleared before the size check, so a failed read leaves an empty list that the caller can
    // still hand on with a size of 0.
    raxItems.clear();
    const u32 uLeft = rxStream.GetBytesLeft();
    // The product is taken in 64 bits so that a large count cannot wrap and pass the test. Three
    // 32-byte items need 96 bytes; with 80 left, none is read and all 80 are skipped.
    if ((u64)uCount * Item::uSTREAM_SIZE > uLeft)
    {
        KELTO_ASSERTF(false, "Container entity %u: %u %s do not fit the %u bytes left in its creation message", uGuid,
                      uCount, szWhat, uLeft);
        rxStream.SkipBytes(uLeft);
        return false;
    }
    raxItems.resize(uCount);
    for (Item& x : raxItems)
        rxStream >> x;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Items

void Kelto_Msg_Container_PhysicsParam::Set(const Kelto_Container_GatheredPhysicsParam& x)
{
    // Element order is part of the format: x, y, z for the position and x, y, z, w for the
    // quaternion, as Apply takes them apart again by index in the creation head too.
    m_afPosition[0] = x.m_xPosition.x;
    m_afPosition[1] = x.m_xPosition.y;
    m_afPosition[2] = x.m_xPosition.z;
    m_afOrient[0] = x.m_xOrientation.x;
    m_afOrient[1] = x.m_xOrientation.y;
    m_afOrient[2] = x.m_xOrientation.z;
    m_afOrient[3] = x.m_xOrientation.w;
    m_uUniqueID = x.m_uUniqueID;
}

Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Msg_Container_PhysicsParam& x)
{
    // In a stream the unique ID comes first, although it sits last in the entry's registered
    // layout. The reading operator must mirror this order.
    s << x.m_uUniqueID;
    for (f32 f : x.m_afPosition)
        s << f;
    for (f32 f : x.m_afOrient)
        s << f;
    return s;
}

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Msg_Container_PhysicsParam& x)
{
    s >> x.m_uUniqueID;
    for (f32& f : x.m_afPosition)
        s >> f;
    for (f32& f : x.m_afOrient)
        s >> f;
    return s;
}

Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_FloatParam& x)
{
    return s << x.m_uUniqueID << x.m_fValue;
}

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_FloatParam& x)
{
    return s >> x.m_uUniqueID >> x.m_fValue;
}

Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_SharedMeshCachedData& x)
{
    // Orientation precedes both positions here; a change of order has to be made in the reading
    // operator as well.
    return s << x.m_uUniqueID << x.m_xOrientation << x.m_xBodyPosition << x.m_xPosition;
}

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_SharedMeshCachedData& x)
{
    return s >> x.m_uUniqueID >> x.m_xOrientation >> x.m_xBodyPosition >> x.m_xPosition;
}

Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_OverrideState& x)
{
    // All inputs are written whatever the flags say. That keeps the item at a fixed size, which
    // ReadItems and GetRequiredSize multiply by the count.
    s << x.m_uUniqueID << x.m_uOverrideFlags;
    for (u32 u : x.m_auInputs)
        s << u;
    return s;
}

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_OverrideState& x)
{
    s >> x.m_uUniqueID >> x.m_uOverrideFlags;
    for (u32& u : x.m_auInputs)
        s >> u;
    return s;
}

Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& s, const Kelto_Container_ForcedOffParam& x)
{
    // Being in the list is the whole message, so the ID is all that is sent.
    return s << x.m_uUniqueID;
}

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& s, Kelto_Container_ForcedOffParam& x)
{
    return s >> x.m_uUniqueID;
}

// ---------------------------------------------------------------------------
// State indices

void FillStateIndices(u8* pucIndices, const Kelto_ServerEntity_Container* pxServer)
{
    // Clears all the slots first: those past the container's input count, and all of them for a
    // null server, go out as 0.
    std::memset(pucIndices, 0, uKELTO_MAX_NUM_CONTAINER_INPUTS);
    if (!pxServer)
        return;
    Kelto_ContainerStateIndices xIndices;
    Kelto_ContainerStateMachine::MakeStateIndices(xIndices, pxServer->GetInputState(), pxServer->GetRootStateMachine());
    for (u32 u = 0; u < xIndices.m_uCount && u < uKELTO_MAX_NUM_CONTAINER_INPUTS; ++u)
    {
        const u32 uIndex = xIndices.m_auIndices[u];
        KELTO_ASSERTF(uIndex <= 0xff, "Container state index is %u. Too big to compress!", uIndex);
        // An index that does not fit travels as "off", which the client also makes of unknown states.
        pucIndices[u] = uIndex <= 0xff ? static_cast<u8>(uIndex) : 0;
    }
}

// The reverse of FillStateIndices. The client's own input count and state machine decide how the
// bytes are read, so indices turn back into the same states only if both sides use matching state
// machines.
void ApplyStateIndices(const u8* pucIndices, Kelto_Container_ClientTarget* pxClient, Kelto_Container_InputState& rxInputs)
{
    Kelto_ContainerStateIndices xIndices;
    Kelto_ContainerStateMachine::SetStateIndices(xIndices, pxClient->GetNumInputs(), pucIndices,
                                                 uKELTO_MAX_NUM_CONTAINER_INPUTS);
    Kelto_ContainerStateMachine::InputsFromStateIndices(rxInputs, xIndices, pxClient->GetStateMachine());
}

namespace
{
// Returns what SetInputState reports, which the callers use to decide whether FinishUpdate is due.
bool ApplyIndices(const u8* pucIndices, Kelto_Container_ClientTarget* pxClient, f32 fTime)
{
    Kelto_Container_InputState xInputs;
    ApplyStateIndices(pucIndices, pxClient, xInputs);
    return pxClient->SetInputState(xInputs, fTime);
}
} // namespace

// ---------------------------------------------------------------------------
// Client updates

Kelto_NetMsg* Kelto_Msg_Container_ClientUpdate::RegisterNetMsg(u16 usMsgID, u16 usEntityClassification)
{
    Kelto_NetMsg* pxNetMsg = BeginNetMsg(usMsgID, usEntityClassification, KELTO_MSG_CLIENTUPDATE,
                                         "usMsgID == KELTO_MSG_CLIENTUPDATE", ucNUM_FIELDS, uSIZE);
    pxNetMsg->EndRegistration();
    return pxNetMsg;
}

void Kelto_Msg_Container_ClientUpdate::Fill(const Kelto_ServerEntity_Container* pxServer)
{
    KELTO_ASSERT(pxServer, "Null server pointer");
    if (!pxServer)
        return;
    // This message has no room for physics entries. A container that has some is reported, and its
    // state indices are still sent without them.
    KELTO_ASSERTF(pxServer->GetNumPhysicsParam() == 0, "Container entity (%u) using wrong update message!",
                  pxServer->GetGuid());
    FillStateIndices(m_aucStateIndex, pxServer);
}

void Kelto_Msg_Container_ClientUpdate::Apply(Kelto_Container_ClientTarget* pxClient, f32 fTime) const
{
    KELTO_ASSERT(pxClient, "Null client pointer");
    if (!pxClient)
        return;
    // The indices are handed to the client either way; only the finishing step depends on the
    // result.
    if (ApplyIndices(m_aucStateIndex, pxClient, fTime))
        pxClient->FinishUpdate();
}

Kelto_NetMsg* Kelto_Msg_Container_ClientUpdateExtended1::RegisterNetMsg(u16 usMsgID, u16 usEntityClassification)
{
    Kelto_NetMsg* pxNetMsg =
        BeginNetMsg(usMsgID, usEntityClassification, KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1,
                    "usMsgID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1", ucNUM_FIELDS, uSIZE);
    // The single entry follows the eight index bytes directly. It is registered as present, since
    // this message is meant for containers with exactly one.
    RegisterPhysicsParam(*pxNetMsg, 8, false);
    pxNetMsg->EndRegistration();
    return pxNetMsg;
}

void Kelto_Msg_Container_ClientUpdateExtended1::Fill(const Kelto_ServerEntity_Container* pxServer)
{
    KELTO_ASSERT(pxServer, "Null server pointer");
    if (!pxServer)
        return;
    FillStateIndices(m_aucStateIndex, pxServer);
    // Cleared before filling, so a server with no entry to write does not send what an earlier
    // Fill left here.
    m_xPhysicsParam.Clear();
    const u32 uNumServerPhysicsParam = pxServer->GetNumPhysicsParam();
    KELTO_ASSERTF(uNumServerPhysicsParam == 1, "Container entity (%u) has wrong number of dynamic physics objects!",
                  pxServer->GetGuid());
    if (uNumServerPhysicsParam > 0)
        FillParams(pxServer, &m_xPhysicsParam, 1);
}

void Kelto_Msg_Container_ClientUpdateExtended1::Apply(Kelto_Container_ClientTarget* pxClient, f32 fTime) const
{
    KELTO_ASSERT(pxClient, "Null client pointer");
    if (!pxClient)
        return;
    // The result is held back so that the physics entry is passed on before FinishUpdate runs. The
    // entry is passed on even when the inputs report no change.
    const bool bChanged = ApplyIndices(m_aucStateIndex, pxClient, fTime);
    pxClient->SetBlockNetworkStates(&m_xPhysicsParam, 1, fTime);
    if (bChanged)
        pxClient->FinishUpdate();
}

Kelto_NetMsg* Kelto_Msg_Container_ClientUpdateExtended::RegisterNetMsg(u16 usMsgID, u16 usEntityClassification)
{
    Kelto_NetMsg* pxNetMsg =
        BeginNetMsg(usMsgID, usEntityClassification, KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED,
                    "usMsgID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED", ucNUM_FIELDS, uSIZE);
    // The count takes bytes 8 to 11, between the index block and the entries, which is why the
    // entries start at 12 here and not at 8.
    pxNetMsg->RegisterField_uint_bits("m_uNumPhysicsParam", Kelto_FieldType_uint_bits, 8, 32, uCOUNT_BITS, 1,
                                      Kelto_Threshold_AnyChange);
    // All slots are registered up front because the field list is fixed, however many are in use.
    // Slot 0 starts at byte 12 and slot 1 at 12 + 32 = 44.
    for (u32 u = 0; u < uMAX_PHYSICS_PARAMS; ++u)
        RegisterPhysicsParam(*pxNetMsg, 12 + Kelto_Msg_Container_PhysicsParam::uSTREAM_SIZE * u, true);
    pxNetMsg->EndRegistration();
    return pxNetMsg;
}

void Kelto_Msg_Container_ClientUpdateExtended::Fill(const Kelto_ServerEntity_Container* pxServer)
{
    KELTO_ASSERT(pxServer, "Null server pointer");
    if (!pxServer)
        return;
    FillStateIndices(m_aucStateIndex, pxServer);
    // Every slot is a registered field, so unused ones are cleared too and do not carry entries
    // from an earlier Fill.
    for (Kelto_Msg_Container_PhysicsParam& x : m_axPhysicsParam)
        x.Clear();
    const u32 uNumServerPhysicsParam = pxServer->GetNumPhysicsParam();
    // Limits the count to the array before writing. Entries beyond the limit are left out, and the
    // assert below reports the difference.
    m_uNumPhysicsParam = uNumServerPhysicsParam > uMAX_PHYSICS_PARAMS ? uMAX_PHYSICS_PARAMS : uNumServerPhysicsParam;
    KELTO_ASSERTF(m_uNumPhysicsParam == uNumServerPhysicsParam, "Container entity (%u) has too many dynamic physics objects!",
                  pxServer->GetGuid());
    if (m_uNumPhysicsParam > 0)
        FillParams(pxServer, m_axPhysicsParam, m_uNumPhysicsParam);
}

void Kelto_Msg_Container_ClientUpdateExtended::Apply(Kelto_Container_ClientTarget* pxClient, f32 fTime) const
{
    KELTO_ASSERT(pxClient, "Null client pointer");
    if (!pxClient)
        return;
    const bool bChanged = ApplyIndices(m_aucStateIndex, pxClient, fTime);
    // The received count is limited again, since it decides how many array elements the client
    // reads. A count of 0 skips the call, unlike in the single-entry message.
    const u32 uCount = m_uNumPhysicsParam > uMAX_PHYSICS_PARAMS ? uMAX_PHYSICS_PARAMS : m_uNumPhysicsParam;
    if (uCount > 0)
        pxClient->SetBlockNetworkStates(m_axPhysicsParam, uCount, fTime);
    if (bChanged)
        pxClient->FinishUpdate();
}

// ---------------------------------------------------------------------------
// The creation record

u32 Kelto_Msg_Container_ClientCreate::GetContainerHash() const
{
    // The hash fills head bytes 0 to 3 in little-endian order, whatever the byte order of the
    // machine.
    return Kelto_Endian_LoadLE32(m_aucHead);
}

// True while Apply hands over inputs, overrides and forced-off parts, so code called from there
// can tell creation from a later update. The flag is static and thus shared by all containers.
bool Kelto_Msg_Container_ClientCreate::IsApplyingCreation()
{
    return Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress;
}

// Adds up the head and the lists announced by its count bytes. Byte 7 is left out on purpose: it
// holds the total number of float parameters, not the number written. Two inputs and one physics
// entry, for example, need the head plus 2 * 4 + 32 = 40 bytes.
u64 Kelto_Msg_Container_ClientCreate::GetRequiredSize() const
{
    const u8* p = m_aucHead;
    return (u64)uHEAD_SIZE + 4ull * p[4] + (u64)Kelto_Msg_Container_PhysicsParam::uSTREAM_SIZE * p[5] +
           (u64)Kelto_Container_FloatParam::uSTREAM_SIZE * p[6] + (u64)Kelto_Container_ForcedOffParam::uSTREAM_SIZE * p[8] +
           (u64)Kelto_Container_OverrideState::uSTREAM_SIZE * p[9] +
           (u64)Kelto_Container_SharedMeshCachedData::uSTREAM_SIZE * p[10] + p[11];
}

void Kelto_Msg_Container_ClientCreate::PackPlaneNormal(const Kelto_Vector_3& xNormal, u8 aucOut[4])
{
    // Zeroing first gives any bit the packer leaves alone a fixed value, so equal normals give
    // equal bytes.
    std::memset(aucOut, 0, 4);
    Kelto_BitPacker xPacker(aucOut, 4);
    xPacker.PackUnitVector(xNormal, uPLANE_NORMAL_BITS);
}

Kelto_Vector_3 Kelto_Msg_Container_ClientCreate::UnpackPlaneNormal(const u8 aucIn[4])
{
    // Must unpack with the bit count used in PackPlaneNormal, which is why both share one
    // constant.
    Kelto_BitUnpacker xReader(aucIn, 4);
    return xReader.UnpackUnitVector(uPLANE_NORMAL_BITS);
}

// Writes the lists to the stream and notes each count in the head. Stream order is inputs,
// physics, floats, shared meshes, extra data, overrides, forced-off parts; it does not follow the
// order of the count bytes, where forced-off parts (8) and overrides (9) come before shared meshes
// (10) and extra data (11). Apply depends on the stream order.
void Kelto_Msg_Container_ClientCreate::Fill(Kelto_Chunk_Stream& rxStream, Kelto_ServerEntity_Container* pxServer)
{
    KELTO_ASSERT(pxServer, "Null server pointer");
    if (!pxServer)
        return;
    u8* p = m_aucHead;
    Kelto_Endian_StoreLE32(p, pxServer->GetContainerHash());
    const Kelto_Vector_3& xPosition = pxServer->GetBasePosition();
    const Kelto_Quat& xOrientation = pxServer->GetBaseOrientation();
    const f32 afPose[7] = {xPosition.x, xPosition.y, xPosition.z, xOrientation.x, xOrientation.y, xOrientation.z,
                           xOrientation.w};
    // Seven floats of four bytes take head bytes 12 to 39, so the packed plane normal can start at
    // 40.
    for (u32 u = 0; u < 7; ++u)
        Kelto_Endian_StoreLEF32(p + 12 + 4 * u, afPose[u]);
    PackPlaneNormal(pxServer->GetPlaneNormal(), p + 40);
    const Kelto_Vector_3& xNormal = pxServer->GetPlaneNormal();
    const Kelto_Vector_3& xPoint = pxServer->GetPlanePoint();
    // The plane's distance is the dot product of normal and point: normal (0, 1, 0) with point (3,
    // 2, 5) gives 2.
    Kelto_Endian_StoreLEF32(p + 44, xNormal.x * xPoint.x + xNormal.y * xPoint.y + xNormal.z * xPoint.z);
    const u32 uFlags = pxServer->GetContainerEntityFlags();
    // Flags are translated one by one, so the server's own bit values do not have to match those
    // in the message.
    p[48] = static_cast<u8>(((uFlags & Kelto_ServerEntity_Container::CONTAINER_FLAG_EXTERNAL_CONTROL) ? FLAG_EXTERNAL_CONTROL : 0) |
                            ((uFlags & Kelto_ServerEntity_Container::CONTAINER_FLAG_CLIENT_A) ? FLAG_CLIENT_A : 0) |
                            ((uFlags & Kelto_ServerEntity_Container::CONTAINER_FLAG_CLIENT_B) ? FLAG_CLIENT_B : 0));

    const Kelto_Container_InputState& xInputs = pxServer->GetInputState();
    p[4] = CompressToByte(xInputs.GetCount());
    for (u32 u = 0; u < xInputs.GetCount(); ++u)
        rxStream << xInputs.GetInput(u);

    // The writer returns how many items it put in the stream, and that number becomes the count
    // the reader goes by. The limit passed in caps the items written.
    p[5] = CompressToByte(pxServer->WritePhysicsParams(rxStream, uMAX_ITEMS));
    p[6] = CompressToByte(pxServer->WriteFloatParams(rxStream, uMAX_ITEMS));
    // A total kept apart from the number written in byte 6; the client receives both.
    p[7] = CompressToByte(pxServer->GetNumFloatParamTotal());
    p[10] = CompressToByte(pxServer->WriteSharedMeshCachedData(rxStream, uMAX_ITEMS));

    const u32 uExtra = pxServer->GetExtraCreateDataSize();
    if (uExtra != 0)
    {
        KELTO_ASSERTF(uExtra <= 0xff, "Parameter value (%u) too large!", uExtra);
        KELTO_ASSERTF(uExtra <= rxStream.GetBytesLeft(), "Container entity %u: its %u extra creation bytes do not fit",
                      pxServer->GetGuid(), uExtra);
        // Extra data goes out whole or not at all. Byte 11 is set only after the write, so a head
        // that starts cleared announces no extra bytes when they are dropped.
        if (uExtra <= 0xff && uExtra <= rxStream.GetBytesLeft())
        {
            // The buffer starts zeroed, so bytes the entity does not fill are sent as 0.
            std::vector<u8> aucExtra(uExtra, 0);
            pxServer->WriteExtraCreateData(aucExtra.data());
            rxStream.Write(uExtra, aucExtra.data());
            p[11] = static_cast<u8>(uExtra);
        }
    }
    p[9] = CompressToByte(pxServer->WriteOverrideStates(rxStream, uMAX_ITEMS));
    p[8] = CompressToByte(pxServer->WriteForcedOffInstanceParams(rxStream, uMAX_ITEMS));
}

// Reads the head, then the lists in the order Fill wrote them. A list that does not fit ends the
// reading, but the client still gets the hash, pose, plane, flags, and the inputs as far as they
// were read.
void Kelto_Msg_Container_ClientCreate::Apply(Kelto_Chunk_Stream& rxStream, Kelto_Container_ClientTarget* pxClient,
                                             f32 fTime) const
{
    KELTO_ASSERT(pxClient, "Null client pointer");
    if (!pxClient)
        return;
    const u8* p = m_aucHead;
    const u32 uGuid = pxClient->GetGuid();
    pxClient->SetContainerHash(GetContainerHash());
    f32 af[7];
    for (u32 u = 0; u < 7; ++u)
        af[u] = Kelto_Endian_LoadLEF32(p + 12 + 4 * u);
    pxClient->SetPositionAndOrientation(Kelto_Vector_3(af[0], af[1], af[2]), Kelto_Quat(af[3], af[4], af[5], af[6]), fTime);
    // The server writes its plane: the normal, and the distance along it.
    pxClient->SetDirectionAndSpeed(p + 40, Kelto_Endian_LoadLEF32(p + 44));
    pxClient->SetShadowFlag30((p[48] & FLAG_CLIENT_A) != 0);
    pxClient->SetShadowFlag29((p[48] & FLAG_CLIENT_B) != 0);

    // Values past the eighth are read and dropped.
    Kelto_Container_InputState xInputs;
    xInputs.SetCount(p[4]);
    // Stays true while the stream position can be relied on. After the first list that does not
    // fit, no later list is read, because its start can no longer be found.
    bool bWhole = true;
    {
        const u32 uLeft = rxStream.GetBytesLeft();
        if ((u32)p[4] * 4u > uLeft)
        {
            KELTO_ASSERTF(false, "Container entity %u: %u state inputs do not fit the %u bytes left in its creation message",
                          uGuid, (u32)p[4], uLeft);
            rxStream.SkipBytes(uLeft);
            bWhole = false;
        }
        else
            for (u32 u = 0; u < p[4]; ++u)
            {
                u32 uValue = 0;
                // Read even when the value has no slot, since the stream must move past all the
                // announced inputs before the physics entries begin.
                rxStream >> uValue;
                if (u < xInputs.GetCount())
                    xInputs.SetInput(u, uValue);
            }
    }
    std::vector<Kelto_Msg_Container_PhysicsParam> axPhysics;
    if (bWhole)
        bWhole = ReadItems(rxStream, p[5], "physics parameters", uGuid, axPhysics);
    // Called even when nothing was read, with a size of 0; the data pointer of an empty vector may
    // be null, so the size must be what counts.
    pxClient->SetBlockNetworkStates(axPhysics.data(), (u32)axPhysics.size(), fTime);
    std::vector<Kelto_Container_FloatParam> axFloats;
    if (bWhole)
        bWhole = ReadItems(rxStream, p[6], "float parameters", uGuid, axFloats);
    // Passes the announced count as well as the number read. They differ when the list did not
    // fit: 5 announced with 0 read, for example.
    pxClient->SetFloatParams(p[7], p[6], axFloats.data(), (u32)axFloats.size(), fTime);
    std::vector<Kelto_Container_SharedMeshCachedData> axShared;
    if (bWhole)
        bWhole = ReadItems(rxStream, p[10], "shared meshes", uGuid, axShared);
    pxClient->SetSharedMeshData(p[10], axShared.data(), (u32)axShared.size(), fTime);
    if (bWhole && p[11] != 0)
    {
        if (rxStream.GetBytesLeft() < p[11])
        {
            KELTO_ASSERTF(false, "Container entity %u: %u extra bytes do not fit the %u bytes left in its creation message",
                          uGuid, (u32)p[11], rxStream.GetBytesLeft());
            rxStream.SkipBytes(rxStream.GetBytesLeft());
            bWhole = false;
        }
        else
        {
            // The size comes from one byte, so it is at most 255 and fits this buffer.
            u8 aucExtra[256];
            rxStream.Read(p[11], aucExtra);
            pxClient->OnProjectCreateData(p[11], aucExtra);
        }
    }
    std::vector<Kelto_Container_OverrideState> axOverrides;
    std::vector<Kelto_Container_ForcedOffParam> axForcedOff;
    // Raised before the inputs are set and lowered after the last list. Nothing in between may
    // return early, or the flag would stay set for every container.
    Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress = true;
    if (pxClient->SetInputState(xInputs, fTime))
        pxClient->FinishUpdate();
    // Unlike the lists above, an announced count of 0 means no call at all. A non-zero count that
    // does not fit still leads to a call, with an empty list.
    if (bWhole && p[9] != 0)
    {
        bWhole = ReadItems(rxStream, p[9], "override states", uGuid, axOverrides);
        pxClient->ApplyInputOverrides(axOverrides.data(), (u32)axOverrides.size(), fTime);
    }
    if (bWhole && p[8] != 0)
    {
        // The result is not kept because no further list follows in the stream.
        ReadItems(rxStream, p[8], "forced-off parts", uGuid, axForcedOff);
        pxClient->ApplyForcedOffInstances(axForcedOff.data(), (u32)axForcedOff.size(), fTime);
    }
    Kelto_ClientContainer_StaticFlags::s_bCreateMessageInProgress = false;
    // Comes after the flag is lowered, so anything this call sets off sees IsApplyingCreation as
    // false.
    pxClient->SetExternallyControlled((p[48] & FLAG_EXTERNAL_CONTROL) != 0);
}
