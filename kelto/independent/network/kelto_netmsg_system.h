#ifndef KELTO_NETMSG_SYSTEM_H
#define KELTO_NETMSG_SYSTEM_H

// Replicated entity state: the lossy encodings shared by the field types of
// the update descriptions and by other senders of positions and directions.
// Both ends must use the same compression settings: nothing about them
// travels on the wire.

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Kelto_Message;
class Kelto_NetMsg_ServerEntityState;
class Kelto_Quat;
class Kelto_Vector_3;

static const u32 uKELTO_NETMSG_UPDATE_PACKAGE_MAX_SIZE = 1024;
static const u32 uKELTO_NETMSG_NUM_LOD_THRESHOLDS = 4;

struct Kelto_NetMsg_CompressionSettings
{
    u32 m_uIntegerBitsX;
    u32 m_uIntegerBitsY;
    u32 m_uIntegerBitsZ;
    u32 m_uFractionalBits;

    // Bits of one component on each axis: integer, fraction and sign.
    u32 GetBitsX() const { return m_uIntegerBitsX + m_uFractionalBits + 1; }
    u32 GetBitsY() const { return m_uIntegerBitsY + m_uFractionalBits + 1; }
    u32 GetBitsZ() const { return m_uIntegerBitsZ + m_uFractionalBits + 1; }
};

// On the server, entity update messages are taken apart into one package of
// changed fields per player and send tick (KELTO_MSG_NETMSGUPDATE); clients
// rebuild each entity's struct from the packages.
class Kelto_NetMsg_System
{
public:
    typedef bool (*ShouldSendClientMessageHook)(u32 uPlayerGuid, const Kelto_Message* pxMessage);
    // Sees every message the client side delivers to its entities.
    typedef void (*DeliveryObserver)(const Kelto_Message* pxMessage);

    static void Initialise();
    static void Shutdown();
    static bool IsInitialised();
    // Destroys every description with its entity states; they are registered again on demand.
    static void ResetForLevel();

    static void SetLODUpdatesAllowed(bool bAllowed);
    static void SetUsingLODUpdates(bool bUsing);
    static bool IsUsingLODUpdates();
    // Squared distances; the setter takes the distance.
    static float GetLODThreshold(u32 uIndex);
    static void SetLODThreshold(u32 uIndex, float fDistance);
    // The number of LOD distances whose square is at most this.
    static u32 GetLODLevel(float fDistanceSquared);
    static void SetPlayerEntityClassForProject(u16 usClassification);
    static u16 GetPlayerEntityClassForProject();
    static void SetShouldSendClientMessageHook(ShouldSendClientMessageHook pfnHook);
    static void SetDeliveryObserver(DeliveryObserver pfnObserver);
    static u32 GetInitialHeartbeatTimerValue();

    // Server.
    static void PrepareUpdatePackages();
    static void SendUpdatePackages();
    // True when the message was taken (packed, or dropped for a size mismatch).
    static bool ProcessMessageOnServer(Kelto_Message* pxMessage);
    static bool SendEntityUpdate(Kelto_NetMsg_ServerEntityState& xState, Kelto_Message* pxMessage);
    static void RemoveEntity(u32 uGuid);
    static void ForceFullUpdate(u16 usMsgID, u16 usClassification, u32 uGuid);
    // A whole record of the entity goes to the clients by another road (a guaranteed message), sent
    // right after this call. It stands for the passes since its last package record: the next package
    // record does not have the clients repeat, 0.1 s before it, the values they held before it, which
    // that record has overtaken. Packages that still hold an older record of it leave first.
    static void NoteRecordSentOutside(u16 usMsgID, u16 usClassification, u32 uGuid);
    // A prepared package as it would leave now (record count in byte 0), and its bits.
    static const u8* GetPackageData(u32 uSlot, u32& ruNumBits);

    // Client.
    static void ProcessPacketOnClient(const u8* pucData, u16 usNumBytes, float fTime);
    static bool DecompressMessageData(Kelto_Message* pxMessage, const u8* pucData, u32 uNumBytes);
    // Reads a package without applying it: per record, while the arrays have room, the
    // header bits, message ID, classification and GUID (0, 0 and the milliseconds for a
    // time offset), the body bits and whether it is a full update or a time offset.
    // The number of records summarised.
    static u32 GetPackageSummary(const u8* pucData, u32 uNumBytes, u32 uCapacity, u8* paucHeaderBits, u16* pausID,
                                 u16* pausClassification, u32* pauGuid, u16* pausBodyBits, bool* pabFull,
                                 bool* pabTimeOffset);

    // Positions: 9, 5 and 9 integer bits and 6 fractional bits until changed.
    static bool SetCompressionSettings(const Kelto_NetMsg_CompressionSettings& xSettings);
    static const Kelto_NetMsg_CompressionSettings& GetCompressionSettings();
    static Kelto_NetMsg_CompressionSettings GetDefaultCompressionSettings();

    static bool IsPositionCompressible(const Kelto_Vector_3& xPosition);
    // An out-of-range component is reported and sent at its axis' largest magnitude.
    static void PackPosition(const Kelto_Vector_3& xPosition, Kelto_BitPacker& xPacker);
    static void UnpackPosition(Kelto_BitUnpacker& xReader, Kelto_Vector_3& xPosition);

    static void PackDirectionToShort(const Kelto_Vector_3& xDirection, u16& rusOut);
    static void UnpackDirectionFromShort(u16 usValue, Kelto_Vector_3& xDirection);
    static void PackDirectionToBytes(const Kelto_Vector_3& xDirection, u8* pucOut);
    static void UnpackDirectionFromBytes(const u8* pucValue, Kelto_Vector_3& xDirection);

    // A float quantised into [fMin, fMax] in uNumBits bits; a value above the
    // minimum never arrives as the minimum.
    static u32 CompressFloat(float fValue, float fMin, float fMax, u32 uNumBits);
    static float DecompressFloat(u32 uQuantised, float fMin, float fMax, u32 uNumBits);

    // A rotation about y only: a sign bit and the yaw in 15 bits.
    static void PackUprightQuat(const Kelto_Quat& xQuat, Kelto_BitPacker& xPacker);
    static void UnpackUprightQuat(Kelto_BitUnpacker& xReader, Kelto_Quat& xQuat);
    // The 16 bits PackUprightQuat writes, sign bit highest.
    static u32 EncodeUprightQuat(const Kelto_Quat& xQuat);
    static void DecodeUprightQuat(u32 uEncoded, Kelto_Quat& xQuat);

    // One position component in the settings' widths (bit 0 the sign).
    static u32 EncodePositionComponent(float fValue, u32 uIntegerBits, u32 uFractionalBits);
    static float DecodePositionComponent(u32 uComponent, u32 uIntegerBits, u32 uFractionalBits);
};

#endif
