#ifndef KELTO_NETMSG_H
#define KELTO_NETMSG_H

// The description of one replicated struct: its typed fields in ascending
// offset order, each with the rule that decides when it has changed. Server
// and client register identical descriptions for a (message ID, entity
// classification) pair; nothing about the layout travels on the wire.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Kelto_NetMsg;
template <class T> class Kelto_HashedList;

enum Kelto_NetMsg_FieldType : u8
{
    Kelto_FieldType_char = 0,
    Kelto_FieldType_uchar = 1,
    Kelto_FieldType_short = 2,
    Kelto_FieldType_ushort = 3,
    Kelto_FieldType_int = 4,
    Kelto_FieldType_uint = 5,
    Kelto_FieldType_float = 6,
    Kelto_FieldType_Vector3 = 7,
    Kelto_FieldType_Vector2 = 8,
    Kelto_FieldType_Euler3 = 9,
    Kelto_FieldType_Quat = 10,
    Kelto_FieldType_UprightQuat = 11,
    Kelto_FieldType_CompressedVector3 = 12,
    Kelto_FieldType_CompressedFloat = 13,
    Kelto_FieldType_uint_bits = 14,
    Kelto_FieldType_CompressedQuat = 15,
    Kelto_FieldType_uint_Bitfield = 16,
    Kelto_FieldType_UnicodeString = 17,
    Kelto_FieldType_Guid = 18,
    Kelto_FieldType_ContainerUniqueID = 19,
    Kelto_FieldType_CompressedPositionOrZero = 20,
    Kelto_FieldType_CompressedQuatOrIdentity = 21,
    NUM_KELTO_NETMSG_FIELD_TYPES = 22
};

enum Kelto_NetMsg_ThresholdType : u8
{
    Kelto_Threshold_ConstantValue = 0,
    Kelto_Threshold_AnyChange = 1,
    Kelto_Threshold_Magnitude = 2,
    Kelto_Threshold_NotEqual = 3,
    Kelto_Threshold_NeverSent = 4,
    NUM_KELTO_NETMSG_THRESHOLD_TYPES = 5
};

static const u32 uMAX_FIELDID = 61;
static const u32 uBITS_FOR_FIELD_INDEX = 6;
static const u32 uMAX_BYTE_OFFSET = 65535;
static const u32 uKELTO_NETMSG_BITS_PER_BYTE = 8;

// The packages one encoding is written to, each in full.
struct Kelto_NetMsg_PackageList
{
    Kelto_BitPacker* const* m_apxPackers;
    u32 m_uNumPackers;
};

class Kelto_NetMsg_Field
{
public:
    const char* m_szName;
    u8 m_ucFieldType;
    u8 m_ucFirstBit;
    u16 m_usByteOffset;
    u8 m_ucFieldDataSourceSizeInBits;
    u8 m_ucFieldDataSendSizeInBits;
    u8 m_ucThresholdType;
    u8 m_ucFieldSizeInBytes;
    float m_fThresholdValue;
    float m_fMinValue;
    float m_fMaxValue;
    s8 m_acBitfieldDesc[32];

    const char* GetName() const { return m_szName ? m_szName : "N/A"; }
    // Bytes of the struct the value occupies.
    u32 GetSizeInMemory() const;
    // Bits of one full encoding (an upright quaternion and a string's
    // characters are counted apart, see GetMaxPackedWholeBytes).
    u32 GetMaxPackedBits() const;
    u32 GetMaxPackedWholeBytes() const;

    // Both point at the field's value inside its struct. When the field counts
    // as changed and bUpdate is set, the last-sent value takes the current one.
    bool HasChanged(const u8* pucCurrent, u8* pucLastSent, bool bUpdate) const;
    void Pack(const u8* pucValue, const Kelto_NetMsg_PackageList& xList) const;
    void Pack(const u8* pucValue, Kelto_BitPacker& xPacker) const;
    void Unpack(Kelto_BitUnpacker& xReader, u8* pucValue) const;

private:
    void Encode(const u8* pucValue, Kelto_BitPacker& xPacker) const;
};

// What the server last sent of one entity, and when its next full update is due.
class Kelto_NetMsg_ServerEntityState
{
public:
    Kelto_NetMsg_ServerEntityState(u32 uGuid, Kelto_NetMsg* pxNetMsg, const u8* pucData, u32 uNumLODSlots);
    u32 GetGuid() const { return m_uGuid; }
    bool IsMarkedForDestruction() const { return false; }

    u32 m_uGuid;
    Kelto_NetMsg* m_pxNetMsg;
    std::vector<u8> m_aucCurrent;
    std::vector<u8> m_aucLastSent;
    std::vector<s8> m_acResendCounters;
    u32 m_uTimeOfNextFullUpdate;
    u32 m_uFullUpdateInterval;
    bool m_bWroteLast;
    // The prepared packages that last took a record of it (0: none yet).
    u32 m_uPackageSerial;
    std::vector<u8> m_aucLODCounters;
};

// The latest values a client knows of one entity.
class Kelto_NetMsg_ClientEntityState
{
public:
    Kelto_NetMsg_ClientEntityState(u32 uGuid, Kelto_NetMsg* pxNetMsg);
    u32 GetGuid() const { return m_uGuid; }
    bool IsMarkedForDestruction() const { return false; }

    u32 m_uGuid;
    Kelto_NetMsg* m_pxNetMsg;
    std::vector<u8> m_aucData;
};

class Kelto_NetMsg
{
public:
    Kelto_NetMsg();
    ~Kelto_NetMsg();
    Kelto_NetMsg(const Kelto_NetMsg&) = delete;
    Kelto_NetMsg& operator=(const Kelto_NetMsg&) = delete;

    // Registration: Begin, the fields in ascending offset order, End. From
    // Begin on the registry owns the description.
    void BeginRegistration(u16 usMsgID, u16 usEntityClassification, u8 ucNumFields, u16 usDataSize);
    static void SetRegistrationBaseOffset(u32 uOffset);
    void RegisterField(const char* szName, u8 ucFieldType, u32 uByteOffset, u32 uSizeInBits, u8 ucArraySize,
                       u8 ucThresholdType, float fThresholdValue);
    void RegisterField_uint_bits(const char* szName, u8 ucFieldType, u32 uByteOffset, u32 uSourceSizeInBits,
                                 u32 uBits, u8 ucArraySize, u8 ucThresholdType);
    void RegisterField_uint_Bitfield(const char* szName, u8 ucFieldType, u32 uByteOffset, u32 uSizeInBits,
                                     u32 uBits, u8 ucFirstBit, u8 ucThresholdType, const s8* pcBitfieldDesc);
    void RegisterField_UnicodeString(const char* szName, u8 ucFieldType, u32 uByteOffset, u32 uLengthInChars,
                                     u8 ucThresholdType);
    void RegisterField_CompressedFloat(const char* szName, u8 ucFieldType, u32 uByteOffset, u32 uSizeInBits,
                                       u32 uBits, float fMin, float fMax, u8 ucArraySize, u8 ucThresholdType,
                                       float fThresholdValue);
    void EndRegistration();

    // The exact pair, else the pair's message ID with classification 0.
    static Kelto_NetMsg* FindNetMsgObject(u16 usMsgID, u16 usEntityClassification);
    // Destroys every description; they are registered again on demand.
    static void DestroyAll();
    // Destroys the description registered for exactly this pair, if any.
    static void DestroyOne(u16 usMsgID, u16 usEntityClassification);
    static u32 GetNumRegistered();

    u16 GetMsgID() const { return m_usMsgID; }
    u16 GetEntityClassification() const { return m_usEntityClassification; }
    u16 GetDataSize() const { return m_usDataSize; }
    u16 GetMaxPackedSize() const { return m_usMaxPackedSize; }
    u8 GetNumFields() const { return m_ucNumFields; }
    const Kelto_NetMsg_Field* GetField(u32 uIndex) const;
    u8 GetThresholdType(u32 uByteOffset) const;
    void ChangeThresholdType(u32 uByteOffset, u8 ucArraySize, u8 ucThresholdType);

    // Every field in index order, NeverSent fields included, without indices.
    void PackAllFields(const u8* pucData, const Kelto_NetMsg_PackageList& xList) const;
    void UnpackAllFields(u8* pucData, Kelto_BitUnpacker& xReader) const;
    // The same from uNumBytes that came from another machine: false when the fields would
    // read past their end, and then nothing past it has been read. pucData may then hold
    // some fields' values.
    bool UnpackAllFieldsFrom(u8* pucData, const u8* pucSource, u32 uNumBytes) const;

    Kelto_HashedList<Kelto_NetMsg_ServerEntityState>* GetServerStates() const { return m_pxServerStates; }
    Kelto_HashedList<Kelto_NetMsg_ClientEntityState>* GetClientStates() const { return m_pxClientStates; }
    // Walks every description; the callback may delete states of the one it is given.
    static void ForEach(void (*pfnVisit)(Kelto_NetMsg& xNetMsg, void* pContext), void* pContext);

    // The registry key.
    u32 GetGuid() const { return (static_cast<u32>(m_usMsgID) << 16) | m_usEntityClassification; }
    bool IsMarkedForDestruction() const { return false; }

private:
    // The shared checks of every Register call; false when no field may be appended.
    bool CheckCanAppend(const char* szName, u8 ucFieldType, u8 ucArraySize, u8 ucThresholdType) const;
    bool CheckOrder(const char* szName, u32 uOffset, bool bMayShareOffset) const;
    Kelto_NetMsg_Field* AppendField(const char* szName, u8 ucFieldType, u32 uOffset, u32 uSourceBits,
                                    u32 uSendBits, u8 ucThresholdType, float fThresholdValue);

    void DestroyStates();

    Kelto_NetMsg_Field* m_axFields;
    Kelto_HashedList<Kelto_NetMsg_ServerEntityState>* m_pxServerStates;
    Kelto_HashedList<Kelto_NetMsg_ClientEntityState>* m_pxClientStates;
    u8 m_ucDeclaredFields;
    u8 m_ucNumFields;
    u16 m_usMsgID;
    u16 m_usEntityClassification;
    u16 m_usDataSize;
    u16 m_usMaxPackedSize;

    static u8 s_ucMaxFields;
    static u32 s_uRegistrationBaseOffset;
};

#endif
