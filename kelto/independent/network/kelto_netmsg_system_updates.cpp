// Server: change detection, levels of detail and the per-player update packages.
// Client: unpacking the packages into every entity's copy of its struct.

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Field indices share their number space with two markers, so a description's own fields must stay
// within 0 to 61. A field at index 62 would read as the end of the record, and one at 63 as the
// start of a full update.
const u32 uFIELD_INDEX_END_OF_DATA = 62;
const u32 uFIELD_INDEX_FULL_UPDATE = 63;
const u32 uTIME_OFFSET_BITS = 10;
// The largest value that fits in uTIME_OFFSET_BITS: ten bits hold 0 to 1023, so the two constants
// have to change together.
const u32 uMAX_TIME_OFFSET_MS = 1023;
const u32 uTIME_OFFSET_RECORD_BITS = 1 + Kelto_Message_PackedHeader::PACKED_ID_BITS + uTIME_OFFSET_BITS;
// Number of further passes a field is repeated after the pass on which it changed. With 3, a
// single change is written on four passes in a row, which covers the loss of some of the packages
// that carry it.
const s8 cRESEND_COUNT = 3;
const u32 uROOM_RESERVE_BYTES = 9;
// GUIDs from 1000 up to and including 1031 go out as a five-bit difference from this base. Writer
// and reader must agree on both constants, or updates land on the wrong entity.
const u32 uSHORT_GUID_BASE = 1000;
const u32 uSHORT_GUID_BITS = 5;
const u32 uSTAGGER_GROUP_BYTES = 200;
const u32 uSTAGGER_EXTRA_BYTES = 11;
const u32 uSTAGGER_STEP_MS = 100;
const u32 uSTAGGER_MAX_MS = 2000;
// Highest GUID of each size class. The last entry covers every u32, so the search in
// PackPackedGuid finds a class for any GUID. The entries pair by position with the widths in
// auGUID_BITS.
const u32 auGUID_RANGE_LIMIT[4] = {3, 2047, 262143, 0xFFFFFFFFu};
const u32 auGUID_BITS[4] = {2, 12, 18, 24};
const float fPREVIOUS_VALUES_TIME_OFFSET = 0.1f;

// One outgoing stream of records: a count byte, then the records and time offsets packed without
// gaps. With LOD updates on there is one for each player, otherwise package 0 serves all clients.
struct UpdatePackage
{
    UpdatePackage() : m_xPacker(uKELTO_NETMSG_UPDATE_PACKAGE_MAX_SIZE) {}
    Kelto_BitPacker m_xPacker;
    u32 m_uNumMessages = 0;
    u32 m_uNumTimeOffsets = 0;
    // Becomes the time of the sent message. Time offset records inside the package are measured
    // from it, so it must not move once the package holds a record.
    float m_fStartTime = 0.0f;
    // Set when records from a later pass are about to follow earlier ones in the same package. The
    // next record header then writes a time offset first and clears the flag.
    bool m_bTimeOffsetNeeded = false;
    bool m_bHasViewer = false;
    Kelto_Vector_3 m_xViewerPosition{0.0f, 0.0f, 0.0f};
    u32 m_uPlayerGuid = KELTO_GUID_UNREGISTERED;
};

// All state of the system, shared by the free functions here and the static methods. The package
// lists are filled for one entity at a time: SendEntityUpdate selects the active packages, and the
// writing helpers then work on whatever is selected.
struct SystemState
{
    bool m_bInitialised = false;
    bool m_bLODUpdatesAllowed = false;
    bool m_bUsingLODUpdates = false;
    u32 m_uMaxDistinctClientUpdates = 0;
    // Owns the packages. The first m_uNumPreparedPackages of them are in use; the active lists
    // below only point into this array.
    std::vector<UpdatePackage*> m_apxPackages;
    UpdatePackage* m_pxSparePackage = nullptr;
    std::vector<UpdatePackage*> m_apxActive;
    std::vector<Kelto_BitPacker*> m_apxActivePackers;
    // The players of the active packages while a full one is sent (sized once, at start).
    std::vector<u32> m_auChosenPlayers;
    bool m_bPackagesPrepared = false;
    // Counts the packages prepared since start; the current ones' number.
    u32 m_uPackageSerial = 1;
    u32 m_uNumPreparedPackages = 0;
    // The message whose record header is still unwritten, not owned here. It is cleared when the
    // header goes out, so a value still set at the end of an entity's update means that no field
    // was written.
    Kelto_Message* m_pxPendingMessage = nullptr;
    u16 m_usEntityClassificationPlayer = 0;
    Kelto_NetMsg_System::ShouldSendClientMessageHook m_pfnProjectShouldSendClientMessage = nullptr;
    // Squared distances, so that levels can be found without a square root: the defaults stand for
    // 25, 200, 400 and 500 units. GetLODLevel walks them in order and relies on them ascending.
    float m_afLODThresholdsSquared[uKELTO_NETMSG_NUM_LOD_THRESHOLDS] = {625.0f, 40000.0f, 160000.0f, 250000.0f};
    u32 m_uStaggerBytes = 0;
    u32 m_uInitialHeartbeatTimerValue = 0;
    Kelto_NetMsg_System::DeliveryObserver m_pfnDeliveryObserver = nullptr;
};

// The state is built on first use and lives until the program ends. Settings such as the player
// classification, the hooks and the LOD permission therefore survive a Shutdown and a new
// Initialise.
SystemState& S()
{
    static SystemState s_xState;
    return s_xState;
}

// A view into the active packer array, not a copy. It is valid only until that array is changed,
// so fetch it anew for each field instead of keeping it.
Kelto_NetMsg_PackageList ActiveList()
{
    SystemState& s = S();
    return {s.m_apxActivePackers.data(), static_cast<u32>(s.m_apxActivePackers.size())};
}

// Every write checks its room; the reserve taken before an entity update keeps this from failing.
void WriteToActive(u32 uValue, u32 uBits)
{
    // The same bits go to every active package, which is why an entity's fields are compared only
    // once for all players. With no active package nothing is written, yet the entity's change
    // tracking still moves on.
    for (Kelto_BitPacker* pxPacker : S().m_apxActivePackers)
    {
        KELTO_ASSERT(pxPacker->RoomForBits(uBits), "CRASH BUG: no room for data");
        pxPacker->Pack(uValue, uBits);
    }
}

// Halves round up: 33.4 gives 33 and 33.5 gives 34. Zero, negative values and NaN fail the
// comparison and give 0, which keeps the cast to unsigned defined.
u32 RoundToNearest(float f) { return f > 0.0f ? static_cast<u32>(std::floor(f + 0.5f)) : 0u; }

// Writes a two-bit size class and then the GUID in that class's width, so small GUIDs cost less.
// GUID 3 takes class 0 and 2 + 2 = 4 bits; GUID 500 takes class 1 and 2 + 12 = 14 bits.
void PackPackedGuid(Kelto_BitPacker& xPacker, u32 uGuid)
{
    u32 uRange = 0;
    while (uRange < 3 && uGuid > auGUID_RANGE_LIMIT[uRange])
        ++uRange;
    xPacker.Pack(uRange, 2);
    xPacker.Pack(uGuid & ((1u << auGUID_BITS[uRange]) - 1), auGUID_BITS[uRange]);
}

// Reads what PackPackedGuid wrote. It does not check the remaining bits itself; ReadRecordHeader
// peeks at the size class and does so before calling.
u32 UnpackPackedGuid(Kelto_BitUnpacker& xReader)
{
    const u32 uRange = xReader.Unpack(2);
    return xReader.Unpack(auGUID_BITS[uRange & 3]);
}

// Machine 0 and negative results do not count as remote. Players on them get no package of their
// own, and their packages are left out when records are written.
bool PlayerHasRemoteMachine(u32 uPlayerGuid)
{
    const s32 iMachine = Kelto_Network::GetMachineOfPlayer(uPlayerGuid, true);
    return iMachine > 0;
}

// Writes the start of one record into one package, preceded by a time offset if one is due. Each
// part that equals the common case is replaced by a single 0 bit: a client update of the player
// class with GUID 1005 needs 1 + 1 + 1 + 5 = 8 bits.
void WriteRecordHeader(UpdatePackage& xPackage, const Kelto_Message& xMessage)
{
    SystemState& s = S();
    Kelto_BitPacker& xPacker = xPackage.m_xPacker;
    if (xPackage.m_bTimeOffsetNeeded)
    {
        const float fOffset = Kelto_Timers::GetSyncedTime() - xPackage.m_fStartTime;
        KELTO_ASSERT(fOffset >= 0.0f, "negative time offset");
        // A pass at the very time the package was started needs no offset record, since the reader
        // assumes the package's own time until told otherwise.
        if (fOffset > 0.0f)
        {
            if (xPacker.RoomForBits(uTIME_OFFSET_RECORD_BITS))
            {
                // Seconds become whole milliseconds: an offset of 0.0334 s is sent as 33. Anything
                // above 1023 ms is clamped, because larger values would not fit in the ten bits.
                u32 uMs = RoundToNearest(fOffset * 1000.0f);
                if (uMs > uMAX_TIME_OFFSET_MS)
                {
                    Kelto_DebugPrintf("clamping time offset for NetMsg.\n");
                    uMs = uMAX_TIME_OFFSET_MS;
                }
                // A time offset looks like a record with an explicit packed ID of 0.
                // ReadRecordHeader tells the two apart by that ID alone, so no real message may
                // pack to 0.
                xPacker.Pack(1, 1);
                xPacker.Pack(0, Kelto_Message_PackedHeader::PACKED_ID_BITS);
                xPacker.Pack(uMs, uTIME_OFFSET_BITS);
                // Offsets are counted apart from messages but share the count byte, because the
                // client steps through both in the same loop.
                ++xPackage.m_uNumTimeOffsets;
            }
            else
                KELTO_ASSERT(false, "no room to add time offset");
        }
        // Cleared whether or not a record was written, so one pass adds at most one offset to a
        // package however many entities follow.
        xPackage.m_bTimeOffsetNeeded = false;
    }
    KELTO_ASSERT(xPacker.RoomForBits(3 + Kelto_Message_PackedHeader::PACKED_ID_BITS +
                                     Kelto_Message_PackedHeader::PACKED_CLASSIFICATION_BITS + 26),
                 "CRASH BUG: no room for data");
    const bool bID = xMessage.GetID() != KELTO_MSG_CLIENTUPDATE;
    xPacker.PackBool(bID);
    if (bID)
        xPacker.Pack(Kelto_Message_PackedHeader::PackID(xMessage.GetID()), Kelto_Message_PackedHeader::PACKED_ID_BITS);
    // The player classification is the one left out of the header. Server and clients need the
    // same value set, or the clients assign such records to another class.
    KELTO_ASSERT(s.m_usEntityClassificationPlayer != 0, "player entity classification not set. You need to call "
                                                         "Kelto_NetMsg_System::SetPlayerEntityClassForProject()");
    const bool bClassification = xMessage.GetEntityClassification() != s.m_usEntityClassificationPlayer;
    xPacker.PackBool(bClassification);
    if (bClassification)
        xPacker.Pack(Kelto_Message_PackedHeader::PackClassification(xMessage.GetEntityClassification()),
                     Kelto_Message_PackedHeader::PACKED_CLASSIFICATION_BITS);
    const u32 uGuid = xMessage.GetFromGuid();
    // GUID 1031 still takes the short form, as 31; GUIDs 999 and 1032 take the packed form. The
    // flag bit is 1 for the packed form.
    const bool bFullGuid = uGuid < uSHORT_GUID_BASE || uGuid >= uSHORT_GUID_BASE + (1u << uSHORT_GUID_BITS);
    xPacker.PackBool(bFullGuid);
    if (bFullGuid)
        PackPackedGuid(xPacker, uGuid);
    else
        xPacker.Pack(uGuid - uSHORT_GUID_BASE, uSHORT_GUID_BITS);
    ++xPackage.m_uNumMessages;
}

// Every field write of a delta and the marker of a full update come through here, so the record
// header is written at the last moment, just ahead of the first index. An entity without changes
// therefore leaves no bits in any package.
void WriteFieldIndex(u32 uIndex)
{
    SystemState& s = S();
    if (s.m_pxPendingMessage)
    {
        for (UpdatePackage* pxPackage : s.m_apxActive)
            WriteRecordHeader(*pxPackage, *s.m_pxPendingMessage);
        // Cleared after the first index, so the remaining fields of this entity do not repeat the
        // header.
        s.m_pxPendingMessage = nullptr;
    }
    KELTO_ASSERT(uIndex < 64, "field index too big for range");
    WriteToActive(uIndex, uBITS_FOR_FIELD_INDEX);
}

// False when nothing of the entity was written.
bool FinishEntityUpdate(bool bDelta, const Kelto_NetMsg_ServerEntityState& xState)
{
    SystemState& s = S();
    // The header was never needed, so there is no record to close. The message must be forgotten
    // here, or the next entity's first field would carry this one's header.
    if (s.m_pxPendingMessage)
    {
        s.m_pxPendingMessage = nullptr;
        return false;
    }
    // Only a delta needs an end marker. A full update holds a value for each field that is sent at
    // all, so the reader knows from the description where it ends.
    if (bDelta)
        WriteToActive(uFIELD_INDEX_END_OF_DATA, uBITS_FOR_FIELD_INDEX);
    // The closing bit is 1 if the pass before this one wrote nothing for the entity. m_bWroteLast
    // still has the previous pass's result here, as the caller stores the new one only after this
    // returns.
    WriteToActive(xState.m_bWroteLast ? 0u : 1u, 1);
    return true;
}

// Decides whether one field goes into the current record and packs it. Last-sent values and resend
// counters are kept per entity, not per player, so call it once per field and pass, after the
// active packages have been chosen.
void FieldStep(Kelto_NetMsg_ServerEntityState& xState, u32 uField, bool bFull)
{
    const Kelto_NetMsg_Field& xField = *xState.m_pxNetMsg->GetField(uField);
    if (xField.m_ucThresholdType == Kelto_Threshold_NeverSent)
        return;
    // Constant values travel in full updates only, so a client first learns them from the entity's
    // first full record.
    if (!bFull && xField.m_ucThresholdType == Kelto_Threshold_ConstantValue)
        return;
    const u8* pucCurrent = xState.m_aucCurrent.data() + xField.m_usByteOffset;
    u8* pucLastSent = xState.m_aucLastSent.data() + xField.m_usByteOffset;
    bool bChanged = xField.HasChanged(pucCurrent, pucLastSent, true);
    // A whole record carries every value, also one that moved less than its field's threshold (a
    // downed player's last point of health): a client that loses that record would keep the old
    // value until the next whole one, so the records after it carry the value too, and later
    // changes are measured from it.
    if (bFull && !bChanged && xField.m_ucThresholdType != Kelto_Threshold_AnyChange &&
        std::memcmp(pucCurrent, pucLastSent, xField.GetSizeInMemory()) != 0)
    {
        std::memcpy(pucLastSent, pucCurrent, xField.GetSizeInMemory());
        bChanged = true;
    }
    s8& rcResend = xState.m_acResendCounters[uField];
    bool bWrite = bChanged;
    // A change restarts the repeats. If a field changes once, the counter reads 3, 2 and 1 on the
    // next three passes and the field is written on each; at 0 it stays out of deltas.
    if (bChanged)
        rcResend = cRESEND_COUNT;
    else
    {
        // Tested against zero, not for being positive: a negative counter makes the field go out
        // on every pass and is not counted down.
        bWrite = rcResend != 0;
        if (rcResend > 0)
            --rcResend;
    }
    if (!bFull)
    {
        if (!bWrite)
            return;
        // The index has to come before the value, as the reader finds the field's description
        // through it. Full updates leave it out and rely on the field order instead.
        WriteFieldIndex(uField);
    }
    xField.Pack(pucCurrent, ActiveList());
}

// Makes a package ready for a new run of records and notes whose it is. The viewer's position is
// taken once here, so LOD levels are measured from where the player stood when the package was
// prepared.
void ResetPackage(UpdatePackage& xPackage, u32 uPlayerGuid)
{
    xPackage.m_uNumMessages = 0;
    xPackage.m_uNumTimeOffsets = 0;
    xPackage.m_bTimeOffsetNeeded = false;
    xPackage.m_xPacker.Reset();
    // Byte 0 is kept free for the record count, which is known only when the package is sent or
    // inspected.
    xPackage.m_xPacker.SkipBytes(1);
    xPackage.m_fStartTime = Kelto_Timers::GetSyncedTime();
    xPackage.m_uPlayerGuid = uPlayerGuid;
    // The player's own object is the viewer while it is alive.
    Kelto_ServerEntity_PhysicalObject* pxViewer = Kelto_ServerEntity_PhysicalObject::FindByGUID(uPlayerGuid);
    // A player whose object is missing or dead has no viewer position. SendEntityUpdate then skips
    // the distance thinning and gives that player every pass.
    xPackage.m_bHasViewer = pxViewer && !pxViewer->IsDead();
    if (xPackage.m_bHasViewer)
        xPackage.m_xViewerPosition = pxViewer->GetPosition();
}

// Completes the count byte and hands the package to the network. A package without messages is not
// sent; time offsets cannot be alone in one, as each is written just before a record.
void SendPackage(UpdatePackage& xPackage, u32 uTo, u32 uFrom)
{
    if (xPackage.m_uNumMessages == 0)
        return;
    const u32 uCount = xPackage.m_uNumMessages + xPackage.m_uNumTimeOffsets;
    // The count has a single byte on the wire, so messages and time offsets together may not
    // exceed 255.
    KELTO_ASSERT(uCount < 256, "num messages overflowed");
    xPackage.m_xPacker.SetByte(0, static_cast<u8>(uCount));
    u32 uLength = 0;
    const u8* pucData = xPackage.m_xPacker.GetPackedData(uLength);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_NETMSGUPDATE, uLength, 0, pucData);
    if (!pxMessage)
    {
        KELTO_ASSERT(false, "failed to create message");
        return;
    }
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(uFrom);
    // The start time, not the time of sending: the client adds each offset in the package to this
    // value.
    pxMessage->SetTime(xPackage.m_fStartTime);
    Kelto_Network::SendMessage(pxMessage, true, false);
}

// The active lists hold pointers into the packages and are emptied along with them, so that no
// later write reaches freed memory.
void DestroyPackages()
{
    SystemState& s = S();
    for (UpdatePackage* pxPackage : s.m_apxPackages)
        delete pxPackage;
    s.m_apxPackages.clear();
    delete s.m_pxSparePackage;
    s.m_pxSparePackage = nullptr;
    s.m_apxActive.clear();
    s.m_apxActivePackers.clear();
}

// Looks up the description for a message and class, registering it on first use. rbRegistered is
// false only if registration was refused; it stays true for a description that already existed.
// Callers use it to tell an unsupported class from other failures.
Kelto_NetMsg* FindOrRegister(u16 usID, u16 usClassification, bool& rbRegistered)
{
    rbRegistered = true;
    if (Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(usID, usClassification))
        return pxNetMsg;
    rbRegistered = Kelto_Entity_System::RegisterUpdateMessage(usID, usClassification);
    if (!rbRegistered)
        return nullptr;
    Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(usID, usClassification);
    KELTO_ASSERT(pxNetMsg, "Kelto_Entity_System::RegisterUpdateMessage returned true but didn't create object");
    return pxNetMsg;
}
}

// ---------------------------------------------------------------------------------------------
// Life cycle and settings

void Kelto_NetMsg_System::Initialise()
{
    SystemState& s = S();
    KELTO_ASSERT(!s.m_bInitialised, "system already initialised");
    if (s.m_bInitialised)
        return;
    // Packages per player make sense on a server only. A client, or a server without permission
    // for LOD updates, gets one package.
    const bool bLOD = Kelto_Network::IsServer() && s.m_bLODUpdatesAllowed;
    s.m_uMaxDistinctClientUpdates = bLOD ? Kelto_Network::GetMaxNumberOfMachines() : 1;
    if (s.m_uMaxDistinctClientUpdates == 0)
        s.m_uMaxDistinctClientUpdates = 1;
    s.m_bUsingLODUpdates = bLOD;
    for (u32 u = 0; u < s.m_uMaxDistinctClientUpdates; ++u)
        s.m_apxPackages.push_back(new UpdatePackage);
    s.m_pxSparePackage = new UpdatePackage;
    // At most one entry per package is ever added, so reserving now keeps the per-entity writing
    // free of allocations later on.
    s.m_apxActive.reserve(s.m_uMaxDistinctClientUpdates);
    s.m_apxActivePackers.reserve(s.m_uMaxDistinctClientUpdates);
    s.m_auChosenPlayers.reserve(s.m_uMaxDistinctClientUpdates);
    s.m_bPackagesPrepared = false;
    s.m_uNumPreparedPackages = 0;
    s.m_pxPendingMessage = nullptr;
    s.m_uStaggerBytes = 0;
    s.m_uInitialHeartbeatTimerValue = 0;
    SetCompressionSettings(GetDefaultCompressionSettings());
    s.m_bInitialised = true;
}

void Kelto_NetMsg_System::Shutdown()
{
    // Packages that were prepared but not yet sent are discarded, not flushed. Call
    // SendUpdatePackages first if their records still matter.
    SystemState& s = S();
    Kelto_NetMsg::DestroyAll();
    DestroyPackages();
    s.m_uMaxDistinctClientUpdates = 0;
    s.m_bPackagesPrepared = false;
    s.m_uNumPreparedPackages = 0;
    s.m_pxPendingMessage = nullptr;
    s.m_bInitialised = false;
}

bool Kelto_NetMsg_System::IsInitialised() { return S().m_bInitialised; }

void Kelto_NetMsg_System::ResetForLevel()
{
    Kelto_NetMsg::DestroyAll();
    // Dropping the flag abandons any records still waiting. The next PrepareUpdatePackages takes
    // the full path and resets each package it uses.
    S().m_bPackagesPrepared = false;
}

void Kelto_NetMsg_System::SetLODUpdatesAllowed(bool bAllowed)
{
    SystemState& s = S();
    // Initialise sizes the package array from this setting, so a later change would leave too few
    // packages for the players.
    KELTO_ASSERT(!s.m_bInitialised, "can't change whether LOD updates are allowed once initialised");
    if (!s.m_bInitialised)
        s.m_bLODUpdatesAllowed = bAllowed;
}

void Kelto_NetMsg_System::SetUsingLODUpdates(bool bUsing)
{
    SystemState& s = S();
    KELTO_ASSERT(s.m_bLODUpdatesAllowed, "LOD updates are not allowed");
    if (!s.m_bLODUpdatesAllowed || s.m_bUsingLODUpdates == bUsing)
        return;
    // Waiting packages were filled and addressed for the old mode. They have to leave before the
    // flag changes, since SendUpdatePackages picks the receivers by the mode in force; the new
    // mode then starts with fresh packages.
    if (s.m_bPackagesPrepared)
    {
        SendUpdatePackages();
        s.m_bUsingLODUpdates = bUsing;
        PrepareUpdatePackages();
    }
    else
        s.m_bUsingLODUpdates = bUsing;
}

bool Kelto_NetMsg_System::IsUsingLODUpdates() { return S().m_bUsingLODUpdates; }

// Returns the squared distance as stored, not the distance given to SetLODThreshold: after setting
// 30 this returns 900. An index out of range gives 0.
float Kelto_NetMsg_System::GetLODThreshold(u32 uIndex)
{
    KELTO_ASSERT(uIndex < uKELTO_NETMSG_NUM_LOD_THRESHOLDS, "Invalid threshold");
    return uIndex < uKELTO_NETMSG_NUM_LOD_THRESHOLDS ? S().m_afLODThresholdsSquared[uIndex] : 0.0f;
}

void Kelto_NetMsg_System::SetLODThreshold(u32 uIndex, float fDistance)
{
    KELTO_ASSERT(uIndex < uKELTO_NETMSG_NUM_LOD_THRESHOLDS, "Invalid threshold");
    if (uIndex < uKELTO_NETMSG_NUM_LOD_THRESHOLDS)
        S().m_afLODThresholdsSquared[uIndex] = fDistance * fDistance;
}

void Kelto_NetMsg_System::SetPlayerEntityClassForProject(u16 usClassification)
{
    S().m_usEntityClassificationPlayer = usClassification;
}

u16 Kelto_NetMsg_System::GetPlayerEntityClassForProject() { return S().m_usEntityClassificationPlayer; }

// The hook decides per player whether an entity's message is sent to that player. It is consulted
// only while LOD updates are in use, because the shared package cannot leave out single players.
void Kelto_NetMsg_System::SetShouldSendClientMessageHook(ShouldSendClientMessageHook pfnHook)
{
    S().m_pfnProjectShouldSendClientMessage = pfnHook;
}

void Kelto_NetMsg_System::SetDeliveryObserver(DeliveryObserver pfnObserver)
{
    S().m_pfnDeliveryObserver = pfnObserver;
}

u32 Kelto_NetMsg_System::GetInitialHeartbeatTimerValue() { return S().m_uInitialHeartbeatTimerValue; }

// ---------------------------------------------------------------------------------------------
// Server

void Kelto_NetMsg_System::PrepareUpdatePackages()
{
    SystemState& s = S();
    if (!s.m_bInitialised)
        return;
    // Calling this again before sending keeps the packages and their contents. A package with
    // records gets a time offset ahead of its next one; an empty one simply moves its start time
    // to now.
    if (s.m_bPackagesPrepared)
    {
        for (u32 u = 0; u < s.m_uNumPreparedPackages; ++u)
        {
            UpdatePackage& xPackage = *s.m_apxPackages[u];
            if (xPackage.m_uNumMessages > 0)
                xPackage.m_bTimeOffsetNeeded = true;
            else
                xPackage.m_fStartTime = Kelto_Timers::GetSyncedTime();
        }
        return;
    }
    u32 uNum = 1;
    if (s.m_bUsingLODUpdates)
    {
        uNum = Kelto_Network::GetNumberOfPlayers();
        KELTO_ASSERT(uNum <= s.m_uMaxDistinctClientUpdates, "too many players");
        // Players beyond the number of packages get none in this pass, which keeps the loop below
        // inside the array.
        if (uNum > s.m_uMaxDistinctClientUpdates)
            uNum = s.m_uMaxDistinctClientUpdates;
    }
    for (u32 u = 0; u < uNum; ++u)
        ResetPackage(*s.m_apxPackages[u],
                     s.m_bUsingLODUpdates ? Kelto_Network::GetPlayerGuid(u) : KELTO_GUID_UNREGISTERED);
    s.m_uNumPreparedPackages = uNum;
    s.m_bPackagesPrepared = true;
    // A new number makes the serials stored in entity states outdated, so NoteRecordSentOutside
    // can tell that their records are no longer waiting.
    ++s.m_uPackageSerial;
}

void Kelto_NetMsg_System::SendUpdatePackages()
{
    SystemState& s = S();
    if (!s.m_bPackagesPrepared)
        return;
    // Cleared first, so a second call without a new preparing does nothing and the next
    // PrepareUpdatePackages resets the packages instead of extending them.
    s.m_bPackagesPrepared = false;
    if (s.m_bUsingLODUpdates)
    {
        for (u32 u = 0; u < s.m_uNumPreparedPackages; ++u)
        {
            UpdatePackage& xPackage = *s.m_apxPackages[u];
            // In this mode the sender field carries the player's GUID, and the receiver value
            // stands for that player's client machine. The player may have left since the
            // preparing, so the machine is looked up again.
            if (PlayerHasRemoteMachine(xPackage.m_uPlayerGuid))
                SendPackage(xPackage, KELTO_GUID_PLAYERS_CLIENTMACHINE, xPackage.m_uPlayerGuid);
        }
    }
    else if (s.m_uNumPreparedPackages > 0)
        SendPackage(*s.m_apxPackages[0], KELTO_GUID_ALL_OTHER_CLIENTMACHINES, KELTO_GUID_UNREGISTERED);
}

// Takes one entity's update message, stores its data as the current values and has the differences
// written. False tells the caller that nothing was taken on, for example because no packages are
// prepared or the message has no description.
bool Kelto_NetMsg_System::ProcessMessageOnServer(Kelto_Message* pxMessage)
{
    SystemState& s = S();
    if (!s.m_bPackagesPrepared || !pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    const u16 usClassification = pxMessage->GetEntityClassification();
    bool bRegistered = true;
    Kelto_NetMsg* pxNetMsg = FindOrRegister(usID, usClassification, bRegistered);
    if (!bRegistered && usID == KELTO_MSG_CLIENTUPDATE)
    {
        const char* szName = "unknown";
        Kelto_EntityClass_Registry::GetClassName(usClassification, szName);
        KELTO_ASSERTF(false, "entity class %s is not using Kelto_NetMsg_System for its updates", szName);
    }
    if (!pxNetMsg)
        return false;
    KELTO_ASSERT(!pxMessage->IsUsingGuaranteedDelivery(), "net msg system doesn't do guaranteed messages");
    // The field offsets are only valid for a struct of the described size, so other sizes stop
    // here, before anything is copied. The message still counts as handled.
    if (pxMessage->GetDataSize() != pxNetMsg->GetDataSize())
    {
        KELTO_ASSERT(false, "netmsg data size and kelto message data size do not match. No updates will be sent");
        return true;
    }
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    Kelto_NetMsg_ServerEntityState* pxState = pxNetMsg->GetServerStates()->FindEntity(pxMessage->GetFromGuid());
    if (!pxState)
    {
        pxState = new Kelto_NetMsg_ServerEntityState(pxMessage->GetFromGuid(), pxNetMsg, pucData,
                                                     s.m_bLODUpdatesAllowed ? s.m_uMaxDistinctClientUpdates : 0);
        const float fInterval = Kelto_Entity_System::GetUpdateMessageParameter(usID, usClassification);
        // The parameter is in seconds: 0.5 becomes 500 ms. The minimum of 1 matters because
        // SendEntityUpdate divides by this interval.
        pxState->m_uFullUpdateInterval = RoundToNearest(1000.0f * fInterval);
        if (pxState->m_uFullUpdateInterval == 0)
            pxState->m_uFullUpdateInterval = 1;
        // Spreads the full updates of many entities over time. With a maximum packed size of 40
        // bytes each entity adds 51; the fourth brings the sum to 204, so the sum restarts and the
        // offset grows by 100 ms. Beyond 2000 ms the offset returns to 0.
        s.m_uStaggerBytes += pxNetMsg->GetMaxPackedSize() + uSTAGGER_EXTRA_BYTES;
        if (s.m_uStaggerBytes >= uSTAGGER_GROUP_BYTES)
        {
            s.m_uStaggerBytes = 0;
            s.m_uInitialHeartbeatTimerValue += uSTAGGER_STEP_MS;
            if (s.m_uInitialHeartbeatTimerValue > uSTAGGER_MAX_MS)
                s.m_uInitialHeartbeatTimerValue = 0;
        }
        const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
        KELTO_ASSERT(uNow >= s.m_uInitialHeartbeatTimerValue, "timer problem");
        // The due time lies at or before now, so an entity's first record is a full one, which
        // clients need to start its copy. Later ones are staggered: with an offset of 300 and an
        // interval of 1000, the next is due 700 ms from now.
        pxState->m_uTimeOfNextFullUpdate =
            uNow >= s.m_uInitialHeartbeatTimerValue ? uNow - s.m_uInitialHeartbeatTimerValue : uNow;
        pxNetMsg->GetServerStates()->AddToList(pxState, false);
    }
    s.m_pxPendingMessage = pxMessage;
    // Must come before SendEntityUpdate, which compares these current values with the last ones
    // sent.
    std::memcpy(pxState->m_aucCurrent.data(), pucData, pxNetMsg->GetDataSize());
    return SendEntityUpdate(*pxState, pxMessage);
}

// Chooses the packages for one entity, makes sure the largest possible record fits, then writes a
// delta or a full update into all of them at once. The order matters: once FieldStep has run, the
// change tracking has moved on and the record cannot simply be repeated.
bool Kelto_NetMsg_System::SendEntityUpdate(Kelto_NetMsg_ServerEntityState& xState, Kelto_Message* pxMessage)
{
    SystemState& s = S();
    Kelto_NetMsg& xNetMsg = *xState.m_pxNetMsg;
    const u32 uNow = Kelto_Timers::GetMSecsSinceStart();
    const bool bFull = uNow >= xState.m_uTimeOfNextFullUpdate;

    s.m_apxActive.clear();
    s.m_apxActivePackers.clear();
    if (s.m_bUsingLODUpdates)
    {
        Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(xState.m_uGuid);
        // From here on a null object means that distance plays no part, whether the entity has no
        // physical object or has opted out.
        if (pxObject && !pxObject->UsesDistanceLevelOfDetail())
            pxObject = nullptr;
        for (u32 u = 0; u < s.m_uNumPreparedPackages; ++u)
        {
            UpdatePackage& xPackage = *s.m_apxPackages[u];
            bool bInclude = s.m_pfnProjectShouldSendClientMessage
                                ? s.m_pfnProjectShouldSendClientMessage(xPackage.m_uPlayerGuid, pxMessage)
                                : true;
            if (bInclude && !PlayerHasRemoteMachine(xPackage.m_uPlayerGuid))
                bInclude = false;
            // Full updates pass by the thinning and leave the counters alone, so every player the
            // checks above admit gets them whatever the distance.
            if (bInclude && !bFull && xPackage.m_bHasViewer && u < xState.m_aucLODCounters.size())
            {
                // Objects that are not thinned by distance go out on every pass (level 0).
                const u32 uLevel =
                    pxObject ? GetLODLevel((xPackage.m_xViewerPosition - pxObject->GetPosition()).MagnitudeSquared()) : 0;
                u8& rucCounter = xState.m_aucLODCounters[u];
                // The level is the number of passes skipped between two sends. At level 2 the
                // counter goes 0 to 1 and 1 to 2 while skipping, then the third pass sends and
                // resets it, giving one pass in three. Level 0 sends each time.
                if (rucCounter < uLevel)
                {
                    ++rucCounter;
                    bInclude = false;
                }
                else
                    rucCounter = 0;
            }
            if (bInclude)
            {
                s.m_apxActive.push_back(&xPackage);
                s.m_apxActivePackers.push_back(&xPackage.m_xPacker);
            }
        }
    }
    else
    {
        KELTO_ASSERT(!s.m_pfnProjectShouldSendClientMessage, "not currently supported unless using LOD updates");
        if (s.m_uNumPreparedPackages > 0)
        {
            s.m_apxActive.push_back(s.m_apxPackages[0]);
            s.m_apxActivePackers.push_back(&s.m_apxPackages[0]->m_xPacker);
        }
    }

    // An upper bound for one record: all values, one byte per field for the indices, and a fixed
    // amount for the rest. With 40 bytes packed and 10 fields this is 40 + 10 + 9 = 59 bytes.
    const u32 uReserve = xNetMsg.GetMaxPackedSize() + xNetMsg.GetNumFields() + uROOM_RESERVE_BYTES;
    auto AllHaveRoom = [&]
    {
        for (Kelto_BitPacker* pxPacker : s.m_apxActivePackers)
            if (!pxPacker->RoomForBytes(uReserve))
                return false;
        return true;
    };
    // The check comes before the first bit is written, since a record cannot be split between two
    // packages. One full package is enough to send them all.
    if (!AllHaveRoom())
    {
        // The record goes to the players it was chosen for, in the packages that are theirs once
        // sent and prepared again. The slots themselves can change hands: packages prepared while
        // a player who has left since still had one keep that player's slot, and a new preparing
        // hands the players on to slots that start from the first.
        s.m_auChosenPlayers.clear();
        for (const UpdatePackage* pxPackage : s.m_apxActive)
            s.m_auChosenPlayers.push_back(pxPackage->m_uPlayerGuid);
        SendUpdatePackages();
        PrepareUpdatePackages();
        s.m_pxPendingMessage = pxMessage;
        s.m_apxActive.clear();
        s.m_apxActivePackers.clear();
        for (const u32 uChosen : s.m_auChosenPlayers)
        {
            for (u32 u = 0; u < s.m_uNumPreparedPackages; ++u)
            {
                UpdatePackage* pxPackage = s.m_apxPackages[u];
                // Without LOD updates the shared package and the chosen entry both carry
                // KELTO_GUID_UNREGISTERED, so the same search finds package 0 again.
                if (pxPackage->m_uPlayerGuid != uChosen)
                    continue;
                if (!s.m_bUsingLODUpdates || PlayerHasRemoteMachine(pxPackage->m_uPlayerGuid))
                {
                    s.m_apxActive.push_back(pxPackage);
                    s.m_apxActivePackers.push_back(&pxPackage->m_xPacker);
                }
                break;
            }
        }
        // The packages are freshly reset here, so a second failure means the record is too large
        // for a package at all. The pending message is dropped, to keep its header from reaching
        // another entity's record.
        if (!AllHaveRoom())
        {
            KELTO_ASSERT(false, "no room for update package");
            s.m_pxPendingMessage = nullptr;
            return false;
        }
    }

    if (!bFull)
    {
        for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
            FieldStep(xState, u, false);
        xState.m_bWroteLast = FinishEntityUpdate(true, xState);
    }
    else
    {
        // Writes the header as well, as the message is still pending. A full update therefore
        // always produces a record, even when no value has changed.
        WriteFieldIndex(uFIELD_INDEX_FULL_UPDATE);
        for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
            FieldStep(xState, u, true);
        KELTO_ASSERT(uNow >= xState.m_uTimeOfNextFullUpdate, "Error in heartbeat timers!");
        const u32 uInterval = xState.m_uFullUpdateInterval;
        // Moves the due time on by whole intervals until it lies after now, keeping the entity's
        // stagger. Due at 1000 with an interval of 500 and now 2300: 1300 / 500 + 1 = 3 intervals,
        // so the next is due at 2500.
        xState.m_uTimeOfNextFullUpdate += ((uNow - xState.m_uTimeOfNextFullUpdate) / uInterval + 1) * uInterval;
        KELTO_ASSERT(xState.m_uTimeOfNextFullUpdate > uNow, "Next full update should be in the future!");
        xState.m_bWroteLast = FinishEntityUpdate(false, xState);
    }
    // Remembers that a record of this entity is waiting in the current packages. The test for
    // active packages is needed because a pass with changes counts as written even if no player
    // was chosen.
    if (xState.m_bWroteLast && !s.m_apxActive.empty())
        xState.m_uPackageSerial = s.m_uPackageSerial;
    return true;
}

// Counts the thresholds at or below the squared distance, giving 0 to
// uKELTO_NETMSG_NUM_LOD_THRESHOLDS. With the defaults, 24 units (576) is level 0, exactly 25 (625)
// is level 1, and 500 or more is the highest.
u32 Kelto_NetMsg_System::GetLODLevel(float fDistanceSquared)
{
    u32 uLevel = 0;
    while (uLevel < uKELTO_NETMSG_NUM_LOD_THRESHOLDS && S().m_afLODThresholdsSquared[uLevel] <= fDistanceSquared)
        ++uLevel;
    return uLevel;
}

namespace
{
struct RemoveContext
{
    u32 m_uGuid;
};

// Callback for Kelto_NetMsg::ForEach. An entity can have state under several descriptions and in
// both the server and the client list, so both are searched; each state is unlinked before it is
// deleted.
void RemoveStatesOf(Kelto_NetMsg& xNetMsg, void* pContext)
{
    const u32 uGuid = static_cast<RemoveContext*>(pContext)->m_uGuid;
    if (Kelto_NetMsg_ServerEntityState* pxState = xNetMsg.GetServerStates()->FindEntity(uGuid))
    {
        xNetMsg.GetServerStates()->RemoveFromList(pxState);
        delete pxState;
    }
    if (Kelto_NetMsg_ClientEntityState* pxState = xNetMsg.GetClientStates()->FindEntity(uGuid))
    {
        xNetMsg.GetClientStates()->RemoveFromList(pxState);
        delete pxState;
    }
}
}

void Kelto_NetMsg_System::RemoveEntity(u32 uGuid)
{
    RemoveContext xContext{uGuid};
    Kelto_NetMsg::ForEach(&RemoveStatesOf, &xContext);
}

void Kelto_NetMsg_System::ForceFullUpdate(u16 usMsgID, u16 usClassification, u32 uGuid)
{
    KELTO_ASSERT(Kelto_Network::IsServer(), "Should only call on server!");
    Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(usMsgID, usClassification);
    if (!pxNetMsg)
        return;
    // Sends nothing by itself: the entity's next SendEntityUpdate finds the time reached and
    // writes a full record. Later full updates are counted from this moment. An entity without
    // state needs no help, as its first record is full anyway.
    if (Kelto_NetMsg_ServerEntityState* pxState = pxNetMsg->GetServerStates()->FindEntity(uGuid))
        pxState->m_uTimeOfNextFullUpdate = Kelto_Timers::GetMSecsSinceStart();
}

void Kelto_NetMsg_System::NoteRecordSentOutside(u16 usMsgID, u16 usClassification, u32 uGuid)
{
    Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(usMsgID, usClassification);
    if (!pxNetMsg)
        return;
    Kelto_NetMsg_ServerEntityState* pxState = pxNetMsg->GetServerStates()->FindEntity(uGuid);
    if (!pxState)
        return;
    // Makes the next record's closing bit 0, so that clients do not replay the values they held
    // before the record sent outside.
    pxState->m_bWroteLast = true;
    // A record of it still waiting in the packages would reach the clients after the newer one:
    // the packages leave now, ahead of it.
    SystemState& s = S();
    // The serials match only while the entity's last record sits in packages that have not left
    // yet. In other cases there is nothing to overtake, and the packages can go on filling.
    if (s.m_bPackagesPrepared && pxState->m_uPackageSerial == s.m_uPackageSerial)
    {
        SendUpdatePackages();
        PrepareUpdatePackages();
    }
}

// Gives a look at a package without sending it. The count byte is filled in here because it is
// otherwise written only by SendPackage; ruNumBits is 0 if the slot does not exist.
const u8* Kelto_NetMsg_System::GetPackageData(u32 uSlot, u32& ruNumBits)
{
    SystemState& s = S();
    ruNumBits = 0;
    if (uSlot >= s.m_apxPackages.size())
        return nullptr;
    UpdatePackage& xPackage = *s.m_apxPackages[uSlot];
    xPackage.m_xPacker.SetByte(0, static_cast<u8>(xPackage.m_uNumMessages + xPackage.m_uNumTimeOffsets));
    ruNumBits = xPackage.m_xPacker.GetNumBitsWritten();
    u32 uLength = 0;
    return xPackage.m_xPacker.GetPackedData(uLength);
}

// ---------------------------------------------------------------------------------------------
// Client

namespace
{
// Reads one record's body into pucData; false when the package cannot be read further.
bool UnpackFields(const Kelto_NetMsg& xNetMsg, Kelto_BitUnpacker& xReader, u8* pucData, bool& rbFull,
                  bool& rbPreviousWroteNothing)
{
    rbFull = false;
    bool bFirst = true;
    while (xReader.GetNumBitsRemaining() >= 2)
    {
        if (xReader.GetNumBitsRemaining() < uBITS_FOR_FIELD_INDEX)
            return false;
        const u32 uIndex = xReader.Unpack(uBITS_FOR_FIELD_INDEX);
        if (uIndex == uFIELD_INDEX_END_OF_DATA)
        {
            // FinishEntityUpdate writes no record for an entity without changes, so a delta from
            // the server holds at least one field. An empty one is noted but still read to its
            // end.
            if (bFirst)
                KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED), "An update's first field is its end of data.\n");
            break;
        }
        if (uIndex == uFIELD_INDEX_FULL_UPDATE)
        {
            if (!bFirst)
                KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED), "An update's full-update value comes mid-data.\n");
            // The values follow in description order without indices. Skipping the same never-sent
            // fields as FieldStep does is what keeps the reader in step with the writer.
            rbFull = true;
            for (u32 u = 0; u < xNetMsg.GetNumFields(); ++u)
            {
                const Kelto_NetMsg_Field& xField = *xNetMsg.GetField(u);
                if (xField.m_ucThresholdType != Kelto_Threshold_NeverSent)
                    xField.Unpack(xReader, pucData + xField.m_usByteOffset);
            }
            break;
        }
        if (uIndex >= xNetMsg.GetNumFields())
        {
            // Nothing tells how long the unknown field is: the rest of the package is lost.
            KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED),
                                      "An update names an invalid field index (%u of %u); the rest of its package "
                                      "is dropped.\n",
                                      uIndex, xNetMsg.GetNumFields());
            return false;
        }
        const Kelto_NetMsg_Field& xField = *xNetMsg.GetField(uIndex);
        xField.Unpack(xReader, pucData + xField.m_usByteOffset);
        bFirst = false;
    }
    // The closing bit follows both kinds of record. Without it the record is cut short and the
    // caller stops reading the package.
    if (xReader.GetNumBitsRemaining() < 1)
        return false;
    rbPreviousWroteNothing = xReader.UnpackBool();
    return true;
}

// Wraps an entity's complete struct in an ordinary message and passes it to the client entities,
// so they see whole values and not single fields. The observer, if set, gets the message first; it
// must not keep it, as it is freed at the end.
void Deliver(const Kelto_NetMsg& xNetMsg, u32 uGuid, const u8* pucData, float fTime)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xNetMsg.GetMsgID(), xNetMsg.GetDataSize(),
                                                              xNetMsg.GetEntityClassification(), pucData);
    if (!pxMessage)
    {
        KELTO_ASSERT(false, "Couldn't create message!");
        return;
    }
    pxMessage->SetTime(fTime);
    pxMessage->SetFromGuid(uGuid);
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    if (S().m_pfnDeliveryObserver)
        S().m_pfnDeliveryObserver(pxMessage);
    Kelto_Entity_System::DeliverToClientEntities(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

// Bits a record header needs at least: the three presence bits.
const u32 uMIN_RECORD_BITS = 3;

// One record's header. False when the bits run out (nothing further can be read).
struct RecordHeader
{
    // When set, only the milliseconds are meaningful and no body follows; the ID, class and GUID
    // keep their defaults.
    bool m_bTimeOffset;
    u32 m_uTimeOffsetMs;
    u16 m_usID;
    u16 m_usClassification;
    u32 m_uGuid;
};

bool ReadRecordHeader(Kelto_BitUnpacker& xReader, RecordHeader& rx)
{
    // Starts from the values that WriteRecordHeader leaves out, so a 0 presence bit needs no
    // further work. Only the GUID has no default: one of its two forms is always read.
    rx = RecordHeader{false, 0, KELTO_MSG_CLIENTUPDATE, S().m_usEntityClassificationPlayer, 0};
    if (xReader.GetNumBitsRemaining() < uMIN_RECORD_BITS)
        return false;
    if (xReader.UnpackBool())
    {
        if (xReader.GetNumBitsRemaining() < Kelto_Message_PackedHeader::PACKED_ID_BITS)
            return false;
        const u32 uPackedID = xReader.Unpack(Kelto_Message_PackedHeader::PACKED_ID_BITS);
        if (uPackedID == 0)
        {
            if (xReader.GetNumBitsRemaining() < uTIME_OFFSET_BITS)
                return false;
            rx.m_bTimeOffset = true;
            rx.m_uTimeOffsetMs = xReader.Unpack(uTIME_OFFSET_BITS);
            return true;
        }
        rx.m_usID = Kelto_Message_PackedHeader::UnpackID(uPackedID);
    }
    // Both remaining presence bits, for the class and the GUID form, have to be there before
    // either is read.
    if (xReader.GetNumBitsRemaining() < 2)
        return false;
    if (xReader.UnpackBool())
    {
        // The extra bit is the GUID's presence bit, which is read right after the class.
        if (xReader.GetNumBitsRemaining() < Kelto_Message_PackedHeader::PACKED_CLASSIFICATION_BITS + 1)
            return false;
        rx.m_usClassification = Kelto_Message_PackedHeader::UnpackClassification(
            xReader.Unpack(Kelto_Message_PackedHeader::PACKED_CLASSIFICATION_BITS));
    }
    else
        KELTO_ASSERT(rx.m_usClassification != 0, "player entity classification not set. You need to call "
                                                 "Kelto_NetMsg_System::SetPlayerEntityClassForProject()");
    if (xReader.UnpackBool())
    {
        // The GUID's length depends on its size class, so the class is peeked at first. For class
        // 1 the reader must still hold 2 + 12 = 14 bits.
        if (xReader.GetNumBitsRemaining() < 2 + auGUID_BITS[xReader.PeekBits(2) & 3])
            return false;
        rx.m_uGuid = UnpackPackedGuid(xReader);
    }
    else
    {
        if (xReader.GetNumBitsRemaining() < uSHORT_GUID_BITS)
            return false;
        rx.m_uGuid = uSHORT_GUID_BASE + xReader.Unpack(uSHORT_GUID_BITS);
    }
    return true;
}
}

void Kelto_NetMsg_System::ProcessPacketOnClient(const u8* pucData, u16 usNumBytes, float fTime)
{
    // The package is the server's bytes: one that is empty or larger than any it sends is noted.
    if (!pucData || usNumBytes == 0 || usNumBytes > uKELTO_NETMSG_UPDATE_PACKAGE_MAX_SIZE)
    {
        KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED), "An update package of %u bytes (at most %u): %s.\n", (unsigned)usNumBytes,
                                  (unsigned)uKELTO_NETMSG_UPDATE_PACKAGE_MAX_SIZE,
                                  usNumBytes == 0 || !pucData ? "no data / zero data size; dropped"
                                                              : "too much data received; read as it is");
        if (!pucData || usNumBytes == 0)
            return;
    }
    Kelto_BitUnpacker xReader(pucData, usNumBytes);
    const u32 uNumRecords = xReader.Unpack(8);
    // Time given to the records that follow. It starts as the package's time and is replaced by
    // each time offset record.
    float fCurrentTime = fTime;
    std::vector<u8> aucScratch;
    bool bComplete = true;
    for (u32 uRecord = 0; uRecord < uNumRecords; ++uRecord)
    {
        // A count larger than the records present must not deliver phantom updates.
        RecordHeader xHeader;
        if (!ReadRecordHeader(xReader, xHeader))
        {
            bComplete = false;
            break;
        }
        if (xHeader.m_bTimeOffset)
        {
            // Offsets count from the package's start and do not add up: with a package time of
            // 12.0, offsets of 33 and then 66 give 12.033 and 12.066.
            fCurrentTime = fTime + static_cast<float>(xHeader.m_uTimeOffsetMs) / 1000.0f;
            continue;
        }
        const u16 usID = xHeader.m_usID;
        const u16 usClassification = xHeader.m_usClassification;
        const u32 uGuid = xHeader.m_uGuid;

        bool bRegistered = true;
        Kelto_NetMsg* pxNetMsg = FindOrRegister(usID, usClassification, bRegistered);
        // The server named a message or class this machine has no updates for.
        if (!bRegistered)
            KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED), "failed to register message on client (ID %u, classification %u).\n",
                                      (unsigned)usID, (unsigned)usClassification);
        // Without a description the length of the body is unknown, so the next record cannot be
        // found and the rest of the package is given up.
        if (!pxNetMsg)
        {
            KELTO_ASSERT(!bRegistered,
                         "Kelto_Entity_System::RegisterUpdateMessage returned true but didn't create object");
            return;
        }
        Kelto_NetMsg_ClientEntityState* pxState = pxNetMsg->GetClientStates()->FindEntity(uGuid);
        bool bFull = false;
        bool bPreviousWroteNothing = false;
        // A client can begin an entity's copy only with a full update, because a delta names just
        // some of the fields and would leave the others unset. The marker is peeked at, so
        // UnpackFields still finds it.
        if (!pxState)
        {
            const bool bFullNext = xReader.GetNumBitsRemaining() >= uBITS_FOR_FIELD_INDEX &&
                                   xReader.PeekBits(uBITS_FOR_FIELD_INDEX) == uFIELD_INDEX_FULL_UPDATE;
            if (!bFullNext)
            {
                // The delta is read into scratch memory only to get past it. Records of other
                // entities may follow and can still be used; this one is not delivered.
                aucScratch.assign(pxNetMsg->GetDataSize(), 0);
                if (!UnpackFields(*pxNetMsg, xReader, aucScratch.data(), bFull, bPreviousWroteNothing))
                    return;
                continue;
            }
            pxState = new Kelto_NetMsg_ClientEntityState(uGuid, pxNetMsg);
            pxNetMsg->GetClientStates()->AddToList(pxState, false);
            if (!UnpackFields(*pxNetMsg, xReader, pxState->m_aucData.data(), bFull, bPreviousWroteNothing))
                return;
            Deliver(*pxNetMsg, uGuid, pxState->m_aucData.data(), fCurrentTime);
            continue;
        }
        // Copied before unpacking, which overwrites the fields in place. The old values are needed
        // if the closing bit says that the server was silent on the pass before.
        const std::vector<u8> aucBefore = pxState->m_aucData;
        if (!UnpackFields(*pxNetMsg, xReader, pxState->m_aucData.data(), bFull, bPreviousWroteNothing))
            return;
        // After a silent pass the old values are delivered first, dated 0.1 s earlier. This tells
        // the entity that they still held shortly before the change, so it does not appear to have
        // crept in since the last record.
        if (bPreviousWroteNothing)
            Deliver(*pxNetMsg, uGuid, aucBefore.data(), fCurrentTime - fPREVIOUS_VALUES_TIME_OFFSET);
        Deliver(*pxNetMsg, uGuid, pxState->m_aucData.data(), fCurrentTime);
    }
    // The packet is another machine's bytes: one whose fields do not fill it exactly is noted.
    const u32 uRemaining = bComplete ? xReader.GetNumBitsRemaining() : 0;
    // A well-formed package ends in less than one byte of zero padding. If reading broke off early
    // the first test already decides, and no further bits are read.
    if (!bComplete || uRemaining >= uKELTO_NETMSG_BITS_PER_BYTE || xReader.Unpack(uRemaining) != 0)
        KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED),
                                  "ProcessPacketOnClient read unexpected amount of data (%u bytes).\n", (unsigned)usNumBytes);
}

// Unpacks a whole struct into a message that already has its ID, class and full data size. It uses
// no entity state and does not register missing descriptions. On false the contents must not be
// used.
bool Kelto_NetMsg_System::DecompressMessageData(Kelto_Message* pxMessage, const u8* pucData, u32 uNumBytes)
{
    Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(pxMessage->GetID(), pxMessage->GetEntityClassification());
    // A compressed message is another machine's: one no description reads is noted and dropped.
    if (!pxNetMsg || pxMessage->GetDataSize() != pxNetMsg->GetDataSize() || !pxMessage->GetData())
    {
        KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED),
                                  "Compressed message %u from machine %d: %s; it is dropped.\n",
                                  (unsigned)pxMessage->GetID(), (int)pxMessage->GetSourceMachine(),
                                  pxNetMsg ? "mismatched data size in Kelto message and NetMsg"
                                           : "failed to find NetMsg to unpack received data");
        return false;
    }
    // The bytes no field writes (padding, the bits of a word outside its fields) are zero, not
    // what an earlier message left in the buffer. Another machine wrote the data: fields that
    // would run past its end drop the message.
    std::memset(pxMessage->GetData(), 0, pxMessage->GetDataSize());
    if (!pxNetMsg->UnpackAllFieldsFrom(static_cast<u8*>(pxMessage->GetData()), pucData, uNumBytes))
    {
        KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED),
                              "Compressed message %u from machine %d: its %u bytes hold too few bits for its fields; "
                              "it is dropped.\n",
                              (unsigned)pxMessage->GetID(), (int)pxMessage->GetSourceMachine(), uNumBytes);
        return false;
    }
    return true;
}

// Lists the records of a package for inspection without delivering anything or touching an
// entity's copy. The arrays are filled in parallel, each needing room for uCapacity entries, and
// the return value says how many entries are valid.
u32 Kelto_NetMsg_System::GetPackageSummary(const u8* pucData, u32 uNumBytes, u32 uCapacity, u8* paucHeaderBits,
                                           u16* pausID, u16* pausClassification, u32* pauGuid, u16* pausBodyBits,
                                           bool* pabFull, bool* pabTimeOffset)
{
    if (!pucData || uNumBytes == 0)
    {
        KELTO_ASSERT(false, "no data / zero data size");
        return 0;
    }
    Kelto_BitUnpacker xReader(pucData, uNumBytes);
    const u32 uNumRecords = xReader.Unpack(8);
    KELTO_ASSERT(uNumRecords <= uCapacity, "array too small to receive summary data for all messages");
    std::vector<u8> aucScratch;
    u32 uRecord = 0;
    for (; uRecord < uNumRecords && uRecord < uCapacity; ++uRecord)
    {
        const u32 uHeaderStart = xReader.GetNextBit();
        RecordHeader xHeader;
        if (!ReadRecordHeader(xReader, xHeader))
            break;
        const u32 uBodyStart = xReader.GetNextBit();
        // Header sizes come from the reader's position before and after, so they include the
        // presence bits; for a time offset this is the whole record.
        paucHeaderBits[uRecord] = static_cast<u8>(uBodyStart - uHeaderStart);
        pausID[uRecord] = xHeader.m_bTimeOffset ? 0 : xHeader.m_usID;
        pausClassification[uRecord] = xHeader.m_bTimeOffset ? 0 : xHeader.m_usClassification;
        // For a time offset this entry carries the milliseconds instead of a GUID, so check
        // pabTimeOffset before using it.
        pauGuid[uRecord] = xHeader.m_bTimeOffset ? xHeader.m_uTimeOffsetMs : xHeader.m_uGuid;
        pausBodyBits[uRecord] = 0;
        pabFull[uRecord] = false;
        pabTimeOffset[uRecord] = xHeader.m_bTimeOffset;
        if (xHeader.m_bTimeOffset)
            continue;
        const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(xHeader.m_usID, xHeader.m_usClassification);
        if (!pxNetMsg)
        {
            KELTO_ASSERT(false, "failed to find netmsg object when logging - it must exist if it was created.");
            continue;
        }
        // The fields are unpacked only to measure them and to reach the next record, so the values
        // go to scratch memory.
        aucScratch.assign(pxNetMsg->GetDataSize(), 0);
        bool bFull = false;
        bool bPreviousWroteNothing = false;
        const bool bRead = UnpackFields(*pxNetMsg, xReader, aucScratch.data(), bFull, bPreviousWroteNothing);
        // Includes the field indices, the end marker of a delta and the closing bit, not just the
        // values.
        pausBodyBits[uRecord] = static_cast<u16>(xReader.GetNextBit() - uBodyStart);
        pabFull[uRecord] = bFull;
        if (!bRead)
        {
            // A record cut short still has its entries filled in. The break skips the loop's own
            // increment, so it is counted here.
            ++uRecord;
            break;
        }
    }
    return uRecord;
}
