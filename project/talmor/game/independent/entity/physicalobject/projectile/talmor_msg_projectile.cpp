/*
 * Converts projectile messages between record structs and fixed little-endian byte layouts. For a
 * client update, Fill copies the state of the server's projectile into the record and Serialise
 * writes it; on receipt, Talmor_ReadProjectileRecord checks the payload size and lets Read unpack
 * it. The update is layered: the physical object's part in bytes 0 to 79, the projectile's from 80
 * and the target GUID at 100. RegisterNetMsg describes those same offsets to the network layer, so
 * a layout change has to be made in Serialise, Read and the registration together.
 */
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"

#include <cstring>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"

namespace
{
void PutVector(u8* p, const Kelto_Vector_3& v)
{
    Kelto_Endian_StoreLEF32(p, v.x);
    Kelto_Endian_StoreLEF32(p + 4, v.y);
    Kelto_Endian_StoreLEF32(p + 8, v.z);
}
// Takes 16 bytes in the order x, y, z, w, which GetQuat relies on.
void PutQuat(u8* p, const Kelto_Quat& q)
{
    Kelto_Endian_StoreLEF32(p, q.x);
    Kelto_Endian_StoreLEF32(p + 4, q.y);
    Kelto_Endian_StoreLEF32(p + 8, q.z);
    Kelto_Endian_StoreLEF32(p + 12, q.w);
}
// A bool byte followed by three bytes of padding, all written.
void PutBool(u8* p, bool b)
{
    p[0] = b ? 1 : 0;
    // Zeroed padding keeps stale buffer contents out of the message and makes equal records
    // serialise to equal bytes.
    p[1] = p[2] = p[3] = 0;
}
Kelto_Vector_3 GetVector(const u8* p) { return Kelto_Vector_3(Kelto_Endian_LoadLEF32(p), Kelto_Endian_LoadLEF32(p + 4), Kelto_Endian_LoadLEF32(p + 8)); }
Kelto_Quat GetQuat(const u8* p) { return Kelto_Quat(Kelto_Endian_LoadLEF32(p), Kelto_Endian_LoadLEF32(p + 4), Kelto_Endian_LoadLEF32(p + 8), Kelto_Endian_LoadLEF32(p + 12)); }

// Does no size check of its own: the caller must have made sure that the whole 80-byte base part
// is there. The offsets have to match what m_xBase.Serialise writes.
void ReadBase(Kelto_PhysicalObject_ClientUpdate& r, const u8* p)
{
    r.m_xOrientation = GetQuat(p);
    r.m_xPosition = GetVector(p + 16);
    r.m_fHealth = Kelto_Endian_LoadLEF32(p + 28);
    // The three IDs sit at 32, 36 and 40, so the animation ID follows at 44.
    for (u32 i = 0; i < 3; ++i)
        r.m_auSkinID[i] = Kelto_Endian_LoadLE32(p + 32 + 4 * i);
    r.m_uAnimID = Kelto_Endian_LoadLE32(p + 44);
    r.m_iAnimFlags = s32(Kelto_Endian_LoadLE32(p + 48));
    r.m_fAnimTimer = Kelto_Endian_LoadLEF32(p + 52);
    r.m_fAnimEndTime = Kelto_Endian_LoadLEF32(p + 56);
    r.m_uPhysicalObjectFlags = Kelto_Endian_LoadLE32(p + 60);
    r.m_uParentGuid = Kelto_Endian_LoadLE32(p + 64);
    r.m_uParentMarkerHashID = Kelto_Endian_LoadLE32(p + 68);
    r.m_uBlueprintHashID = Kelto_Endian_LoadLE32(p + 72);
    // Joins the low and high byte, then reads the result as signed: bytes 0x38 and 0xFF make
    // 0xFF38, which is -200.
    r.m_sTextureAnimSpeed = s16(u16(p[76]) | (u16(p[77]) << 8));
    r.m_ucTextureAnimSequence = p[78];
    // Byte 79 isn't taken from the payload; the field is set so that the record holds no leftover
    // value.
    r.m_ucFree = 0;
}

// One limiter for each kind of record, so a run of bad updates doesn't use up the reports for
// creates or launches.
struct RecordReports
{
    Kelto_ReportLimiter xUpdate;
    Kelto_ReportLimiter xCreate;
    Kelto_ReportLimiter xLaunch;
};
RecordReports& Reports()
{
    // Static because a limiter has to remember earlier reports from one call to the next.
    static RecordReports s_x;
    return s_x;
}

// Shared by the three public overloads; TRecord needs a uSIZE and a Read. A payload longer than
// uSIZE is accepted and the extra bytes are ignored.
template <class TRecord> bool ReadRecord(TRecord& rxRecord, const Kelto_Message& xMessage, Kelto_ReportLimiter& rxLimiter)
{
    const u32 uSize = xMessage.GetDataSize();
    const u8* pucData = static_cast<const u8*>(xMessage.GetConstData());
    if (uSize >= TRecord::uSIZE && pucData && rxRecord.Read(pucData, uSize))
        return true;
    // Fields sit at fixed places: a short payload would be read past its end.
    u32 uUnwritten = 0;
    // The limiter decides only whether the failure is reported. A suppressed one still returns
    // false, and its number turns up as the unreported count in a later report.
    if (rxLimiter.Allow(&uUnwritten))
        KELTO_ASSERTF(false, "Projectile message 0x%04x from %u has %u bytes of data, not %u (%u more not reported)",
                      (u32)xMessage.GetID(), xMessage.GetFromGuid(), uSize, TRecord::uSIZE, uUnwritten);
    return false;
}
} // namespace

void Talmor_ProjectileClientUpdate::Fill(Talmor_ProjectileClientUpdate& rxRecord, const Talmor_ServerEntity_Projectile& xProjectile)
{
    xProjectile.FillClientUpdate(rxRecord.m_xBase);
    rxRecord.m_uOwnerGuid = xProjectile.GetOwnerGuid();
    // The scale sent to clients is the server's damage multiplier, so a stronger projectile also
    // arrives with a larger scale.
    rxRecord.m_fScale = xProjectile.GetDamageMultiplier();
    rxRecord.m_bLaunched = xProjectile.IsLaunched();
    rxRecord.m_uBPType = xProjectile.GetBlueprintTypeHash();
    rxRecord.m_uMyBP = xProjectile.GetBlueprintHash();
}

void Talmor_ProjectileClientUpdate::Serialise(u8* pucOut) const
{
    m_xBase.Serialise(pucOut);
    Kelto_Endian_StoreLE32(pucOut + 80, m_uOwnerGuid);
    Kelto_Endian_StoreLEF32(pucOut + 84, m_fScale);
    // The flag and its padding fill bytes 88 to 91, which puts the blueprint type at 92.
    PutBool(pucOut + 88, m_bLaunched);
    Kelto_Endian_StoreLE32(pucOut + 92, m_uBPType);
    Kelto_Endian_StoreLE32(pucOut + 96, m_uMyBP);
}

bool Talmor_ProjectileClientUpdate::Read(const u8* pucData, u32 uSize)
{
    // Checked before anything is stored, so a refused payload leaves the record as it was.
    if (!pucData || uSize < uSIZE)
        return false;
    ReadBase(m_xBase, pucData);
    m_uOwnerGuid = Kelto_Endian_LoadLE32(pucData + 80);
    m_fScale = Kelto_Endian_LoadLEF32(pucData + 84);
    // Any non-zero byte counts as true: a 2 reads as true and would be written back as 1.
    m_bLaunched = pucData[88] != 0;
    m_uBPType = Kelto_Endian_LoadLE32(pucData + 92);
    m_uMyBP = Kelto_Endian_LoadLE32(pucData + 96);
    return true;
}

void Talmor_GenericProjectileClientUpdate::Fill(Talmor_GenericProjectileClientUpdate& rxRecord,
                                                const Talmor_ServerProjectile_GenericProjectile& xProjectile)
{
    Talmor_ProjectileClientUpdate::Fill(rxRecord, xProjectile);
    rxRecord.m_uTargetGuid = xProjectile.GetTargetGuid();
}

void Talmor_GenericProjectileClientUpdate::Serialise(u8* pucOut) const
{
    // The base class name is required: an unqualified call would pick this same method and recurse
    // without end.
    Talmor_ProjectileClientUpdate::Serialise(pucOut);
    Kelto_Endian_StoreLE32(pucOut + 100, m_uTargetGuid);
}

bool Talmor_GenericProjectileClientUpdate::Read(const u8* pucData, u32 uSize)
{
    // The size test comes before the base class reads, so a payload too short for the target GUID
    // doesn't leave a half-filled record.
    if (!pucData || uSize < uSIZE || !Talmor_ProjectileClientUpdate::Read(pucData, uSize))
        return false;
    m_uTargetGuid = Kelto_Endian_LoadLE32(pucData + 100);
    return true;
}

// Accepts the client update ID alone, and each classification once. Either refusal returns false
// before a message object is allocated.
bool Talmor_GenericProjectileClientUpdate::RegisterNetMsg(u16 usMessageID, u16 usClassification)
{
    if (usMessageID != KELTO_MSG_CLIENTUPDATE)
    {
        KELTO_ASSERT(false, "invalid msg ID");
        return false;
    }
    if (Kelto_NetMsg::FindNetMsgObject(usMessageID, usClassification))
    {
        KELTO_ASSERT(false, "!Kelto_NetMsg::FindNetMsgObject( usMsgID, usEntityClassification ) - already exists");
        return false;
    }
    Kelto_NetMsg* pxNetMsg = new Kelto_NetMsg;
    // The field count and total size are given up front, so adding a field below means updating
    // both constants.
    pxNetMsg->BeginRegistration(usMessageID, usClassification, ucNUM_FIELDS, uSIZE);
    Kelto_ServerEntity_PhysicalObject::RegisterClientUpdateFields(*pxNetMsg);
    // The third argument is the byte offset used by Serialise, the fourth the width in bits: 32
    // for a four-byte value.
    pxNetMsg->RegisterField("m_uOwnerGuid", 5, 80, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_fScale", 6, 84, 32, 1, 1, 0.0f);
    // Just the 8 bits of the flag are described; the three padding bytes after it are not a field.
    pxNetMsg->RegisterField("m_bLaunched", 0, 88, 8, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uBPType", 5, 92, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uMyBP", 5, 96, 32, 1, 1, 0.0f);
    pxNetMsg->RegisterField("m_uTargetGuid", 18, 100, 32, 1, 1, 0.0f);
    pxNetMsg->EndRegistration();
    return true;
}

void Talmor_GenericProjectileCreateData::Serialise(u8* pucOut) const
{
    PutVector(pucOut, m_xPosition);
    PutVector(pucOut + 12, m_xSpareVector);
    PutQuat(pucOut + 24, m_xOrientation);
    Kelto_Endian_StoreLEF32(pucOut + 40, m_fDamageMultiplier);
    Kelto_Endian_StoreLE32(pucOut + 44, m_uBlueprintHash);
    PutBool(pucOut + 48, m_bLaunched);
    Kelto_Endian_StoreLE32(pucOut + 52, m_uSpareGuid);
    // Writes bytes 56 to 59, so the buffer needs 60 bytes although Read looks at no byte past 56.
    PutBool(pucOut + 56, m_bNoFuse);
}

bool Talmor_GenericProjectileCreateData::Read(const u8* pucData, u32 uSize)
{
    if (!pucData || uSize < uSIZE)
        return false;
    m_xPosition = GetVector(pucData);
    // The spare vector and the spare GUID are read back like the rest, which keeps the round trip
    // exact and the later offsets in place.
    m_xSpareVector = GetVector(pucData + 12);
    m_xOrientation = GetQuat(pucData + 24);
    m_fDamageMultiplier = Kelto_Endian_LoadLEF32(pucData + 40);
    m_uBlueprintHash = Kelto_Endian_LoadLE32(pucData + 44);
    m_bLaunched = pucData[48] != 0;
    m_uSpareGuid = Kelto_Endian_LoadLE32(pucData + 52);
    m_bNoFuse = pucData[56] != 0;
    return true;
}

// Fills 56 bytes with no padding: position at 8, orientation at 20, velocity at 36, then two
// floats at 48 and 52.
void Talmor_ProjectileLaunchData::Serialise(u8* pucOut) const
{
    Kelto_Endian_StoreLE32(pucOut, m_uClassification);
    Kelto_Endian_StoreLE32(pucOut + 4, m_uProjectileGuid);
    PutVector(pucOut + 8, m_xPosition);
    PutQuat(pucOut + 20, m_xOrientation);
    PutVector(pucOut + 36, m_xVelocity);
    Kelto_Endian_StoreLEF32(pucOut + 48, m_fDamageMultiplier);
    Kelto_Endian_StoreLEF32(pucOut + 52, m_fFuseTime);
}

bool Talmor_ProjectileLaunchData::Read(const u8* pucData, u32 uSize)
{
    // Like the other records, a launch is refused whole when short, before any field changes.
    if (!pucData || uSize < uSIZE)
        return false;
    m_uClassification = Kelto_Endian_LoadLE32(pucData);
    m_uProjectileGuid = Kelto_Endian_LoadLE32(pucData + 4);
    m_xPosition = GetVector(pucData + 8);
    m_xOrientation = GetQuat(pucData + 20);
    m_xVelocity = GetVector(pucData + 36);
    m_fDamageMultiplier = Kelto_Endian_LoadLEF32(pucData + 48);
    m_fFuseTime = Kelto_Endian_LoadLEF32(pucData + 52);
    return true;
}

// The record's type picks the overload, and with it the size to demand and the limiter to charge.
// On false the record must not be used.
bool Talmor_ReadProjectileRecord(Talmor_GenericProjectileClientUpdate& rxRecord, const Kelto_Message& xMessage)
{
    return ReadRecord(rxRecord, xMessage, Reports().xUpdate);
}

bool Talmor_ReadProjectileRecord(Talmor_GenericProjectileCreateData& rxRecord, const Kelto_Message& xMessage)
{
    return ReadRecord(rxRecord, xMessage, Reports().xCreate);
}

bool Talmor_ReadProjectileRecord(Talmor_ProjectileLaunchData& rxRecord, const Kelto_Message& xMessage)
{
    return ReadRecord(rxRecord, xMessage, Reports().xLaunch);
}
