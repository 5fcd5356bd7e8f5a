/*
 * Turns damage records into network messages and back, in one of two forms: a plain image with
 * fields at fixed byte offsets, or a bit-packed stream. Sending runs WriteRecord on a fresh
 * message object, then MakeMessage wraps the bytes in a network message that goes to the message
 * buffer or straight to the network. Receiving runs Read, which goes through ReadAs to the
 * ReadRecord of the message type. m_bCompressed picks the form in both directions. Neither form
 * tags its fields, so a writer and its reader must agree on offsets, or on the exact order of
 * packing; a change to one needs the same change in the other.
 */
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

typedef Talmor_MessageCompression MC;

namespace
{
// Shared by CheckPlainSize and ReadAs, so plain images that are too short and compressed records
// that end early are reported through one limiter, and GetNumRefused reads its count.
Kelto_ReportLimiter s_xShortImage;

// References travel as tokens that only say whether there was one: the item blueprint as its
// hash, the material response as 1. No receiver turns a token back into a reference; the item's
// hash is kept as a number (the server finds the gun a hit claim names by it).
u32 ItemToken(const Talmor_EntityDamage& x) { return x.m_pxItemBlueprint ? x.m_pxItemBlueprint->GetHashID() : x.m_uItemToken; }
// The readers set the material pointer to null, so a record that was received and is written again
// carries 0 here, whatever the first sender had.
u32 MaterialToken(const void* pxMaterial) { return pxMaterial ? 1u : 0u; }

// The plain image: little-endian fields at fixed offsets.
class PlainWriter
{
public:
    explicit PlainWriter(u8* puc) : m_puc(puc) {}
    // Works byte by byte, so the image is the same whatever the byte order of the machine, and the
    // offset needs no alignment. 0x11223344 is stored as 44 33 22 11.
    void U32(u32 uOffset, u32 u)
    {
        for (u32 i = 0; i < 4; ++i)
            m_puc[uOffset + i] = static_cast<u8>(u >> (8 * i));
    }
    void S32(u32 uOffset, s32 i) { U32(uOffset, static_cast<u32>(i)); }
    void F32(u32 uOffset, f32 f)
    {
        u32 u;
        // Copies the bits of the float, not its value: 1.0f becomes 0x3F800000 and lands as 00 00
        // 80 3F. A cast would round to a whole number, and a pointer cast would break the aliasing
        // rules.
        std::memcpy(&u, &f, 4);
        U32(uOffset, u);
    }
    void U16(u32 uOffset, u16 us)
    {
        m_puc[uOffset] = static_cast<u8>(us);
        m_puc[uOffset + 1] = static_cast<u8>(us >> 8);
    }
    void Bool(u32 uOffset, bool b) { m_puc[uOffset] = b ? 1 : 0; }
    // Takes 12 bytes, x then y then z, so the field after a vector starts at least 12 further on.
    void Vec(u32 uOffset, const Kelto_Vector_3& x)
    {
        F32(uOffset, x.x);
        F32(uOffset + 4, x.y);
        F32(uOffset + 8, x.z);
    }

private:
    u8* m_puc;
};

// The mirror of PlainWriter, equally without bounds checks. The ReadRecord methods call
// CheckPlainSize before they build one, and that check is what keeps the offsets inside the
// received bytes.
class PlainReader
{
public:
    explicit PlainReader(const u8* puc) : m_puc(puc) {}
    u32 U32(u32 uOffset) const
    {
        u32 u = 0;
        // The byte is widened to u32 before the shift. Left as a promoted int, a top byte of 0x80
        // or more shifted by 24 would not fit a signed 32-bit value.
        for (u32 i = 0; i < 4; ++i)
            u |= static_cast<u32>(m_puc[uOffset + i]) << (8 * i);
        return u;
    }
    s32 S32(u32 uOffset) const { return static_cast<s32>(U32(uOffset)); }
    f32 F32(u32 uOffset) const
    {
        const u32 u = U32(uOffset);
        f32 f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    u16 U16(u32 uOffset) const { return static_cast<u16>(m_puc[uOffset] | (m_puc[uOffset + 1] << 8)); }
    // The writer stores 0 or 1, but any nonzero byte reads as true, so the result is a valid bool
    // whatever arrived.
    bool Bool(u32 uOffset) const { return m_puc[uOffset] != 0; }
    Kelto_Vector_3 Vec(u32 uOffset) const { return Kelto_Vector_3(F32(uOffset), F32(uOffset + 4), F32(uOffset + 8)); }

private:
    const u8* m_puc;
};

// Offsets of the plain images. A leading word no receiver reads, then the base fields.
const u32 OFS_DAMAGE_TYPE = 4, OFS_ITEM = 8, OFS_ATTACKER = 12, OFS_INSTIGATOR = 16, OFS_SEQUENCE = 20,
          OFS_DAMAGE = 24, OFS_TIME = 28, OFS_BASE_END = 32;
// Requests put the weapon hash straight after the base, at 32 to 35, and their own fields are
// counted from 36.
const u32 OFS_WEAPON = 32, OFS_REQUEST_END = 36;

void WritePlainBase(PlainWriter& w, const Talmor_EntityDamage& x)
{
    // Nothing reads this word, but it holds its place: the other base offsets are counted from
    // behind it.
    w.U32(0, 0);
    w.U32(OFS_DAMAGE_TYPE, x.m_uDamageTypeHash);
    w.U32(OFS_ITEM, ItemToken(x));
    w.U32(OFS_ATTACKER, x.m_uAttackerGuid);
    w.U32(OFS_INSTIGATOR, x.m_uInstigatorGuid);
    w.U32(OFS_SEQUENCE, x.m_uSequenceId);
    w.F32(OFS_DAMAGE, x.m_fDamage);
    w.F32(OFS_TIME, x.m_fTime);
}

void ReadPlainBase(const PlainReader& r, Talmor_EntityDamage& x)
{
    x.m_uDamageTypeHash = r.U32(OFS_DAMAGE_TYPE);
    // Must be cleared along with setting the token. ItemToken prefers the pointer, so one left
    // over in a reused record would hide the hash that just arrived.
    x.m_pxItemBlueprint = nullptr;
    x.m_uItemToken = r.U32(OFS_ITEM);
    x.m_uAttackerGuid = r.U32(OFS_ATTACKER);
    x.m_uInstigatorGuid = r.U32(OFS_INSTIGATOR);
    x.m_uSequenceId = r.U32(OFS_SEQUENCE);
    x.m_fDamage = r.F32(OFS_DAMAGE);
    x.m_fTime = r.F32(OFS_TIME);
}

// Base first, then three vectors and a hash: 32 + 3 * 12 + 4 = 72, which is OFS_APPLY_END. A field
// added here has to move that constant, or it overlaps the first field of each apply message.
void WritePlainApply(PlainWriter& w, const Talmor_EntityDamage_Apply& x)
{
    WritePlainBase(w, x);
    w.Vec(OFS_BASE_END, x.m_xPosition);
    w.Vec(OFS_BASE_END + 12, x.m_xDirection);
    w.Vec(OFS_BASE_END + 24, x.m_xNormal);
    w.U32(OFS_BASE_END + 36, x.m_uCollisionEffectHash);
}

void ReadPlainApply(const PlainReader& r, Talmor_EntityDamage_Apply& x)
{
    ReadPlainBase(r, x);
    x.m_xPosition = r.Vec(OFS_BASE_END);
    x.m_xDirection = r.Vec(OFS_BASE_END + 12);
    x.m_xNormal = r.Vec(OFS_BASE_END + 24);
    x.m_uCollisionEffectHash = r.U32(OFS_BASE_END + 36);
}
// Where the apply messages' own fields begin, behind everything that WritePlainApply stores.
const u32 OFS_APPLY_END = 72;

// The compressed blocks.
void PackBase(Kelto_BitPacker& p, const Talmor_EntityDamage& x)
{
    MC::PackDamageType(p, x.m_uDamageTypeHash);
    MC::PackOptionalU32(p, ItemToken(x));
    MC::PackGuid(p, x.m_uAttackerGuid);
    MC::PackGuid(p, x.m_uInstigatorGuid);
    MC::PackU16(p, x.m_uSequenceId);
    MC::PackFloat(p, x.m_fDamage);
}

// Leaves m_fTime alone. That lets a caller unpack the time before this block, as the victim
// request does, without losing it.
void UnpackBase(Kelto_BitUnpacker& r, Talmor_EntityDamage& x)
{
    x.m_uDamageTypeHash = MC::UnpackDamageType(r);
    x.m_uItemToken = MC::UnpackOptionalU32(r);
    x.m_pxItemBlueprint = nullptr;
    x.m_uAttackerGuid = MC::UnpackGuid(r);
    x.m_uInstigatorGuid = MC::UnpackGuid(r);
    x.m_uSequenceId = MC::UnpackU16(r);
    x.m_fDamage = MC::UnpackFloat(r);
}

// The weapon hash comes before the base here but after it in the plain image. The two forms are
// independent, so their orders need not match.
void PackRequestBlock(Kelto_BitPacker& p, const Talmor_EntityDamage_Request& x)
{
    MC::PackOptionalU32(p, x.m_uWeaponHash);
    PackBase(p, x);
}

void UnpackRequestBlock(Kelto_BitUnpacker& r, Talmor_EntityDamage_Request& x)
{
    x.m_uWeaponHash = MC::UnpackOptionalU32(r);
    UnpackBase(r, x);
}

// The shared tail of the three apply messages, each of which packs its own fields first. The
// readers therefore have to finish their own fields before they call UnpackApplyBlock.
void PackApplyBlock(Kelto_BitPacker& p, const Talmor_EntityDamage_Apply& x)
{
    MC::PackVector(p, x.m_xPosition);
    MC::PackUnitVector(p, x.m_xDirection);
    MC::PackUnitVector(p, x.m_xNormal);
    MC::PackOptionalU32(p, x.m_uCollisionEffectHash);
    PackBase(p, x);
}

// A compressed form that carries no time: the record is taken as made when it is read. Left as
// it was, the time is whatever the record held, and is passed on to every client.
void StampReadTime(Talmor_EntityDamage& x) { x.m_fTime = Kelto_Timers::GetSyncedTime(); }

// Sets the collision effect and the base fields but not the time, so callers either unpack m_fTime
// beforehand or call StampReadTime afterwards.
void UnpackApplyBlock(Kelto_BitUnpacker& r, Talmor_EntityDamage_Apply& x)
{
    MC::UnpackVector(r, x.m_xPosition);
    MC::UnpackUnitVector(r, x.m_xDirection);
    MC::UnpackUnitVector(r, x.m_xNormal);
    x.m_uCollisionEffectHash = MC::UnpackOptionalU32(r);
    UnpackBase(r, x);
}

// Hands a made message on: through the message buffer, or at once.
void SendBuffered(Kelto_Message* pxMessage, f32 fDelay, u32 uIndex)
{
    // MakeMessage returns null when no message could be allocated; the record is then dropped here
    // and the buffer never sees the null.
    if (pxMessage)
        Talmor_MessageBuffer::AddMessage(pxMessage, fDelay, uIndex);
}
} // namespace

// The common receiving path behind the Read functions. It is a template because it needs the
// concrete message type, to construct readers and to call that type's ReadRecord. Its body is in
// this source file, so it is instantiated through the Read wrappers below. False means the message
// was refused, and the callers must not use the record then.
template <class TMessage, class TRecord>
bool Talmor_EntityDamage_MessageBase::ReadAs(TRecord& rxRecord, const Kelto_Message& xMessage)
{
    const u32 uSize = xMessage.GetDataSize();
    TMessage xReader(xMessage.GetConstData(), uSize);
    // The constructor set m_bCompressed from this machine's own multiplayer setting, so the ID
    // that arrived is handed over before the flag is looked at below.
    xReader.FollowID(xMessage.GetID());
    // Three cases go straight to ReadRecord: the plain form, which checks its length itself; a
    // message without data; and one of uMAX_PLAIN_SIZE bytes or more, which would leave no room
    // for a zero behind it. The last condition also keeps the copy below inside aucPadded.
    if (!xReader.m_bCompressed || !xMessage.GetConstData() || uSize >= uMAX_PLAIN_SIZE)
        return xReader.ReadRecord(rxRecord);
    // A compressed record is read from its bytes followed by zeros (a bit reader takes a read past
    // its end for this program's fault), and refused when it ran past the bytes that came.
    u8 aucPadded[uMAX_PLAIN_SIZE] = {};
    std::memcpy(aucPadded, xMessage.GetConstData(), uSize);
    // First into a scratch record, so that a refused one leaves the caller's as it was (whose fields
    // the reader does not set may hold anything, so it is not copied).
    TMessage xProbe(aucPadded, uMAX_PLAIN_SIZE);
    xProbe.FollowID(xMessage.GetID());
    TRecord xScratch{};
    if (!xProbe.ReadRecord(xScratch))
        return false;
    // GetNextBit is the position after the last field read. With 10 bytes received the limit is
    // 80: a record that ends at bit 80 passes, one that ends at 81 took at least one bit from the
    // padding and is refused. A record that ends earlier passes, since its last byte may be only
    // partly filled.
    if (xProbe.m_xUnpacker.GetNextBit() > uSize * 8)
    {
        KELTO_LIMITED_DEBUGPRINTF(s_xShortImage,
                                  "Damage message 0x%04x of %u bytes ends inside its compressed record; dropped.\n",
                                  (unsigned)xMessage.GetID(), uSize);
        return false;
    }
    // The probe's unpacker already stands at the end of the record, so the real read needs a new
    // reader that starts at the first bit. It sees the same bytes as the probe, and so takes the
    // same path.
    TMessage xPadded(aucPadded, uMAX_PLAIN_SIZE);
    xPadded.FollowID(xMessage.GetID());
    return xPadded.ReadRecord(rxRecord);
}

// ---------------------------------------------------------------------------
// The common part

Talmor_EntityDamage_MessageBase::Talmor_EntityDamage_MessageBase(u16 usPlainID, u16 usCompressedID, u32 uPlainSize)
    : m_usPlainID(usPlainID), m_usCompressedID(usCompressedID), m_uPlainSize(uPlainSize),
      m_bCompressed(Talmor_Settings::IsMultiplayer()), m_xPacker(uPlainSize), m_xUnpacker(nullptr, 0),
      m_aucPlain(), m_pucReceived(nullptr), m_uReceivedSize(0)
{
}

// For receiving. The object keeps a pointer to the caller's bytes and does not copy them, so those
// bytes must outlive it. With null data the size counts as 0, whatever uDataSize says.
Talmor_EntityDamage_MessageBase::Talmor_EntityDamage_MessageBase(u16 usPlainID, u16 usCompressedID, u32 uPlainSize,
                                                                 const void* pData, u32 uDataSize)
    : m_usPlainID(usPlainID), m_usCompressedID(usCompressedID), m_uPlainSize(uPlainSize),
      m_bCompressed(Talmor_Settings::IsMultiplayer()), m_xPacker(uPlainSize),
      // The reader stops at the bytes that arrived: past them it reads zeros.
      m_xUnpacker(pData ? static_cast<const u8*>(pData) : nullptr, pData ? uDataSize : 0), m_aucPlain(),
      m_pucReceived(static_cast<const u8*>(pData)), m_uReceivedSize(pData ? uDataSize : 0)
{
}

// A plain image has one fixed size per message type, while a compressed one is as long as what has
// been packed so far. In the compressed form the size is thus right only after WriteRecord.
u32 Talmor_EntityDamage_MessageBase::GetDataSize() const
{
    return m_bCompressed ? m_xPacker.GetPackedLength() : m_uPlainSize;
}

const void* Talmor_EntityDamage_MessageBase::GetData() const
{
    if (!m_bCompressed)
        return m_aucPlain;
    // The length is an output the packer asks for and is not used here; MakeMessage takes it from
    // GetDataSize.
    u32 uLength = 0;
    return m_xPacker.GetPackedData(uLength);
}

// Run before any field of a plain image is read, so a refused message leaves the record untouched.
// Only too few bytes are refused; bytes beyond the record are ignored. The fields of the exit
// wound, for example, end at 72 + 8 = 80, so 79 bytes could not hold its last one.
bool Talmor_EntityDamage_MessageBase::CheckPlainSize()
{
    if (m_pucReceived && m_uReceivedSize >= m_uPlainSize)
        return true;
    KELTO_LIMITED_DEBUGPRINTF(s_xShortImage,
                              "Damage message 0x%04x of %u bytes is shorter than its record (%u); dropped.\n",
                              (unsigned)m_usPlainID, m_uReceivedSize, m_uPlainSize);
    return false;
}

// Counts what went through s_xShortImage. Trails refused for having too many points are reported
// through a limiter of their own and are not included.
u32 Talmor_EntityDamage_MessageBase::GetNumRefused() { return s_xShortImage.GetCount(); }

// Call it after WriteRecord. ID, size and data all follow m_bCompressed, so they describe the same
// form. The caller takes the returned message and has to handle null.
Kelto_Message* Talmor_EntityDamage_MessageBase::MakeMessage(u32 uFromGuid, u32 uToGuid) const
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(GetMessageID(), GetDataSize(), 0, GetData());
    KELTO_ASSERT(pxMessage, "Failed to create network message");
    // Still needed behind the assertion: where assertions do not stop the program, a null message
    // would be dereferenced just below.
    if (!pxMessage)
        return nullptr;
    pxMessage->SetFromGuid(uFromGuid);
    pxMessage->SetToGuid(uToGuid);
    return pxMessage;
}

// ---------------------------------------------------------------------------
// Victim request

Talmor_EntityDamage_Message_RequestVictim::Talmor_EntityDamage_Message_RequestVictim()
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM,
                                      TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED, uPLAIN_SIZE)
{
}

Talmor_EntityDamage_Message_RequestVictim::Talmor_EntityDamage_Message_RequestVictim(const void* pData, u32 uDataSize)
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM,
                                      TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED, uPLAIN_SIZE, pData,
                                      uDataSize)
{
}

// Packs the time itself, ahead of the request block, because the shared base block has none; a
// receiver so gets the sender's time in both forms.
void Talmor_EntityDamage_Message_RequestVictim::WriteRecord(const Talmor_EntityDamage_RequestVictim& x)
{
    if (m_bCompressed)
    {
        Kelto_BitPacker& p = m_xPacker;
        MC::PackGuid(p, x.m_uVictimGuid);
        MC::PackVector(p, x.m_xPosition);
        MC::PackUnitVector(p, x.m_xDirection);
        MC::PackUnitVector(p, x.m_xNormal);
        // The direction goes out a second time, and the reader unpacks it twice to match. Taking
        // out one side alone would shift the impulse and everything after it.
        MC::PackUnitVector(p, x.m_xDirection);
        MC::PackFloat(p, x.m_fImpulse);
        MC::PackOptionalU32(p, MaterialToken(x.m_pxMaterialResponse));
        MC::PackOptionalU32(p, x.m_uCollisionEffectHash);
        MC::PackIntPlusOne(p, x.m_iHitPart);
        MC::PackIntPlusOne(p, x.m_iSecondaryHitPart);
        MC::PackOptionalS32(p, x.m_iContainerPartId);
        // Runs over the whole array, while the plain form below writes a fixed six bytes at 100 to
        // 105 (36 + 64 + i). Another flag would widen this form by itself, but the plain loops and
        // the plain size would need changing by hand.
        for (bool b : x.m_abHitFlags)
            MC::PackBool(p, b);
        MC::PackFloat(p, x.m_fTime);
        PackRequestBlock(p, x);
        return;
    }
    PlainWriter w(m_aucPlain);
    WritePlainBase(w, x);
    w.U32(OFS_WEAPON, x.m_uWeaponHash);
    const u32 o = OFS_REQUEST_END;
    w.U32(o, x.m_uVictimGuid);
    w.Vec(o + 4, x.m_xPosition);
    w.Vec(o + 16, x.m_xDirection);
    w.Vec(o + 28, x.m_xNormal);
    w.F32(o + 40, x.m_fImpulse);
    // Stored so that the image has its full layout; the reader passes over offset o + 44 and sets
    // the pointer to null.
    w.U32(o + 44, MaterialToken(x.m_pxMaterialResponse));
    w.U32(o + 48, x.m_uCollisionEffectHash);
    w.S32(o + 52, x.m_iHitPart);
    w.S32(o + 56, x.m_iSecondaryHitPart);
    w.S32(o + 60, x.m_iContainerPartId);
    for (u32 i = 0; i < 6; ++i)
        w.Bool(o + 64 + i, x.m_abHitFlags[i]);
}

// The compressed branch does not check for a short message and returns true in every case; ReadAs
// finds out afterwards from the bit position. The plain branch checks its length before it touches
// the record.
bool Talmor_EntityDamage_Message_RequestVictim::ReadRecord(Talmor_EntityDamage_RequestVictim& x)
{
    if (m_bCompressed)
    {
        Kelto_BitUnpacker& r = m_xUnpacker;
        x.m_uVictimGuid = MC::UnpackGuid(r);
        MC::UnpackVector(r, x.m_xPosition);
        MC::UnpackUnitVector(r, x.m_xDirection);
        MC::UnpackUnitVector(r, x.m_xNormal);
        // The second copy of the direction is the one kept.
        MC::UnpackUnitVector(r, x.m_xDirection);
        x.m_fImpulse = MC::UnpackFloat(r);
        // The value is thrown away, but the call has to stay: it moves the reader past the token
        // to the collision effect.
        MC::UnpackOptionalU32(r);
        x.m_pxMaterialResponse = nullptr;
        x.m_uCollisionEffectHash = MC::UnpackOptionalU32(r);
        x.m_iHitPart = MC::UnpackIntPlusOne(r);
        x.m_iSecondaryHitPart = MC::UnpackIntPlusOne(r);
        x.m_iContainerPartId = MC::UnpackOptionalS32(r);
        for (bool& b : x.m_abHitFlags)
            b = MC::UnpackBool(r);
        x.m_fTime = MC::UnpackFloat(r);
        UnpackRequestBlock(r, x);
        return true;
    }
    if (!CheckPlainSize())
        return false;
    const PlainReader r(m_pucReceived);
    ReadPlainBase(r, x);
    x.m_uWeaponHash = r.U32(OFS_WEAPON);
    const u32 o = OFS_REQUEST_END;
    x.m_uVictimGuid = r.U32(o);
    x.m_xPosition = r.Vec(o + 4);
    x.m_xDirection = r.Vec(o + 16);
    x.m_xNormal = r.Vec(o + 28);
    x.m_fImpulse = r.F32(o + 40);
    x.m_pxMaterialResponse = nullptr;
    x.m_uCollisionEffectHash = r.U32(o + 48);
    x.m_iHitPart = r.S32(o + 52);
    x.m_iSecondaryHitPart = r.S32(o + 56);
    x.m_iContainerPartId = r.S32(o + 60);
    for (u32 i = 0; i < 6; ++i)
        x.m_abHitFlags[i] = r.Bool(o + 64 + i);
    return true;
}

// The message object lives only for this call, one object to one record. Its packer is never reset
// here, so writing a second record into the same object would append to the first.
void Talmor_EntityDamage_Message_RequestVictim::Send(const Talmor_EntityDamage_RequestVictim& xRecord, u32 uFromGuid,
                                                     u32 uToGuid, f32 fDelay, u32 uIndex)
{
    Talmor_EntityDamage_Message_RequestVictim xMessage;
    xMessage.WriteRecord(xRecord);
    SendBuffered(xMessage.MakeMessage(uFromGuid, uToGuid), fDelay, uIndex);
}

bool Talmor_EntityDamage_Message_RequestVictim::Read(Talmor_EntityDamage_RequestVictim& rxRecord,
                                                     const Kelto_Message& xMessage)
{
    return ReadAs<Talmor_EntityDamage_Message_RequestVictim>(rxRecord, xMessage);
}

// ---------------------------------------------------------------------------
// Radial request

Talmor_EntityDamage_Message_RequestRadial::Talmor_EntityDamage_Message_RequestRadial()
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL,
                                      TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED, uPLAIN_SIZE)
{
}

Talmor_EntityDamage_Message_RequestRadial::Talmor_EntityDamage_Message_RequestRadial(const void* pData, u32 uDataSize)
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL,
                                      TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL_COMPRESSED, uPLAIN_SIZE, pData,
                                      uDataSize)
{
}

// The two forms do not carry the same fields. The plain one has the collision effect and the time;
// the compressed one leaves both out, and the reader fills them in with 0 and the time of reading.
void Talmor_EntityDamage_Message_RequestRadial::WriteRecord(const Talmor_EntityDamage_RequestRadial& x)
{
    if (m_bCompressed)
    {
        Kelto_BitPacker& p = m_xPacker;
        MC::PackFloat(p, x.m_fRadiusFor100PercentDamage);
        MC::PackFloat(p, x.m_fRadiusFor0PercentDamage);
        MC::PackBool(p, x.m_bRequireLineOfSight);
        MC::PackPosition(p, x.m_xCentre);
        // The impulse goes through the damage packer here, where the victim request uses the float
        // packer, so the reader must call UnpackDamage for it.
        MC::PackDamage(p, x.m_fImpulse);
        MC::PackGuid(p, x.m_uIgnoreGuid);
        PackRequestBlock(p, x);
        return;
    }
    PlainWriter w(m_aucPlain);
    WritePlainBase(w, x);
    w.U32(OFS_WEAPON, x.m_uWeaponHash);
    const u32 o = OFS_REQUEST_END;
    w.F32(o, x.m_fImpulse);
    w.U32(o + 4, x.m_uIgnoreGuid);
    w.U32(o + 8, x.m_uCollisionEffectHash);
    w.F32(o + 12, x.m_fRadiusFor100PercentDamage);
    w.F32(o + 16, x.m_fRadiusFor0PercentDamage);
    w.Bool(o + 20, x.m_bRequireLineOfSight);
    // The flag takes one byte at o + 20 and the centre starts at o + 24; the three bytes between
    // stay zero. The image ends at 36 + 36 = 72.
    w.Vec(o + 24, x.m_xCentre);
}

bool Talmor_EntityDamage_Message_RequestRadial::ReadRecord(Talmor_EntityDamage_RequestRadial& x)
{
    if (m_bCompressed)
    {
        Kelto_BitUnpacker& r = m_xUnpacker;
        x.m_fRadiusFor100PercentDamage = MC::UnpackFloat(r);
        x.m_fRadiusFor0PercentDamage = MC::UnpackFloat(r);
        x.m_bRequireLineOfSight = MC::UnpackBool(r);
        MC::UnpackPosition(r, x.m_xCentre);
        x.m_fImpulse = MC::UnpackDamage(r);
        x.m_uIgnoreGuid = MC::UnpackGuid(r);
        UnpackRequestBlock(r, x);
        // The compressed form carries no collision effect.
        x.m_uCollisionEffectHash = 0;
        StampReadTime(x);
        return true;
    }
    if (!CheckPlainSize())
        return false;
    const PlainReader r(m_pucReceived);
    ReadPlainBase(r, x);
    x.m_uWeaponHash = r.U32(OFS_WEAPON);
    const u32 o = OFS_REQUEST_END;
    x.m_fImpulse = r.F32(o);
    x.m_uIgnoreGuid = r.U32(o + 4);
    x.m_uCollisionEffectHash = r.U32(o + 8);
    x.m_fRadiusFor100PercentDamage = r.F32(o + 12);
    x.m_fRadiusFor0PercentDamage = r.F32(o + 16);
    x.m_bRequireLineOfSight = r.Bool(o + 20);
    x.m_xCentre = r.Vec(o + 24);
    return true;
}

// Takes no receiver, unlike the victim request: a radial request is addressed to the server in
// every case.
void Talmor_EntityDamage_Message_RequestRadial::Send(const Talmor_EntityDamage_RequestRadial& xRecord, u32 uFromGuid,
                                                     f32 fDelay, u32 uIndex)
{
    Talmor_EntityDamage_Message_RequestRadial xMessage;
    xMessage.WriteRecord(xRecord);
    SendBuffered(xMessage.MakeMessage(uFromGuid, KELTO_GUID_SERVER), fDelay, uIndex);
}

bool Talmor_EntityDamage_Message_RequestRadial::Read(Talmor_EntityDamage_RequestRadial& rxRecord,
                                                     const Kelto_Message& xMessage)
{
    return ReadAs<Talmor_EntityDamage_Message_RequestRadial>(rxRecord, xMessage);
}

// ---------------------------------------------------------------------------
// Apply to entity

Talmor_EntityDamage_Message_ApplyToEntity::Talmor_EntityDamage_Message_ApplyToEntity()
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY,
                                      TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED, uPLAIN_SIZE)
{
}

Talmor_EntityDamage_Message_ApplyToEntity::Talmor_EntityDamage_Message_ApplyToEntity(const void* pData, u32 uDataSize)
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY,
                                      TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY_COMPRESSED, uPLAIN_SIZE, pData,
                                      uDataSize)
{
}

// The compressed form leaves out the material token that the plain one stores at o + 12. The
// reader sets the pointer to null either way, so both forms give the same result.
void Talmor_EntityDamage_Message_ApplyToEntity::WriteRecord(const Talmor_EntityDamage_ApplyToEntity& x)
{
    if (m_bCompressed)
    {
        Kelto_BitPacker& p = m_xPacker;
        MC::PackGuid(p, x.m_uVictimGuid);
        MC::PackDamage(p, x.m_fHealth);
        MC::PackDamage(p, x.m_fDamageApplied);
        MC::PackFloat(p, x.m_fImpulse);
        MC::PackIntPlusOne(p, x.m_iHitPart);
        MC::PackIntPlusOne(p, x.m_iReactionPart);
        MC::PackSkinElementFlags(p, x.m_auSkinElementFlags[0]);
        MC::PackSkinElementFlags(p, x.m_auSkinElementFlags[1]);
        MC::PackOptionalS32(p, x.m_iContainerPartId);
        for (bool b : x.m_abFlags)
            MC::PackBool(p, b);
        // Has to be packed before the apply block, as the reader expects it there.
        // UnpackApplyBlock does not touch the time, so the value survives the rest of the read.
        MC::PackFloat(p, x.m_fTime);
        PackApplyBlock(p, x);
        return;
    }
    PlainWriter w(m_aucPlain);
    WritePlainApply(w, x);
    const u32 o = OFS_APPLY_END;
    w.U32(o, x.m_uVictimGuid);
    w.F32(o + 4, x.m_fHealth);
    w.F32(o + 8, x.m_fDamageApplied);
    w.U32(o + 12, MaterialToken(x.m_pxMaterialResponse));
    w.F32(o + 16, x.m_fImpulse);
    w.S32(o + 20, x.m_iHitPart);
    w.S32(o + 24, x.m_iReactionPart);
    w.U32(o + 28, x.m_auSkinElementFlags[0]);
    w.U32(o + 32, x.m_auSkinElementFlags[1]);
    w.S32(o + 36, x.m_iContainerPartId);
    // The three flags take the bytes 112 to 114 (72 + 40 + i), so the fields end at 115.
    for (u32 i = 0; i < 3; ++i)
        w.Bool(o + 40 + i, x.m_abFlags[i]);
}

bool Talmor_EntityDamage_Message_ApplyToEntity::ReadRecord(Talmor_EntityDamage_ApplyToEntity& x)
{
    if (m_bCompressed)
    {
        Kelto_BitUnpacker& r = m_xUnpacker;
        x.m_uVictimGuid = MC::UnpackGuid(r);
        x.m_fHealth = MC::UnpackDamage(r);
        x.m_fDamageApplied = MC::UnpackDamage(r);
        x.m_fImpulse = MC::UnpackFloat(r);
        x.m_iHitPart = MC::UnpackIntPlusOne(r);
        x.m_iReactionPart = MC::UnpackIntPlusOne(r);
        x.m_auSkinElementFlags[0] = MC::UnpackSkinElementFlags(r);
        x.m_auSkinElementFlags[1] = MC::UnpackSkinElementFlags(r);
        x.m_iContainerPartId = MC::UnpackOptionalS32(r);
        for (bool& b : x.m_abFlags)
            b = MC::UnpackBool(r);
        x.m_fTime = MC::UnpackFloat(r);
        UnpackApplyBlock(r, x);
        x.m_pxMaterialResponse = nullptr;
        return true;
    }
    if (!CheckPlainSize())
        return false;
    const PlainReader r(m_pucReceived);
    ReadPlainApply(r, x);
    const u32 o = OFS_APPLY_END;
    x.m_uVictimGuid = r.U32(o);
    x.m_fHealth = r.F32(o + 4);
    x.m_fDamageApplied = r.F32(o + 8);
    x.m_pxMaterialResponse = nullptr;
    x.m_fImpulse = r.F32(o + 16);
    x.m_iHitPart = r.S32(o + 20);
    x.m_iReactionPart = r.S32(o + 24);
    x.m_auSkinElementFlags[0] = r.U32(o + 28);
    x.m_auSkinElementFlags[1] = r.U32(o + 32);
    x.m_iContainerPartId = r.S32(o + 36);
    for (u32 i = 0; i < 3; ++i)
        x.m_abFlags[i] = r.Bool(o + 40 + i);
    return true;
}

// Goes directly to the network with guaranteed delivery instead of through the message buffer, and
// so has no delay or index to pass. The delivery flag is set before the message is handed over.
void Talmor_EntityDamage_Message_ApplyToEntity::Send(const Talmor_EntityDamage_ApplyToEntity& xRecord, u32 uFromGuid,
                                                     u32 uToGuid)
{
    Talmor_EntityDamage_Message_ApplyToEntity xMessage;
    xMessage.WriteRecord(xRecord);
    if (Kelto_Message* pxMessage = xMessage.MakeMessage(uFromGuid, uToGuid))
    {
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

bool Talmor_EntityDamage_Message_ApplyToEntity::Read(Talmor_EntityDamage_ApplyToEntity& rxRecord,
                                                     const Kelto_Message& xMessage)
{
    return ReadAs<Talmor_EntityDamage_Message_ApplyToEntity>(rxRecord, xMessage);
}

// ---------------------------------------------------------------------------
// Exit wound

Talmor_EntityDamage_Message_ApplyExitToEntity::Talmor_EntityDamage_Message_ApplyExitToEntity()
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY,
                                      TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED, uPLAIN_SIZE)
{
}

Talmor_EntityDamage_Message_ApplyExitToEntity::Talmor_EntityDamage_Message_ApplyExitToEntity(const void* pData,
                                                                                             u32 uDataSize)
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY,
                                      TALMOR_MSGID_ENTITYDAMAGE_APPLY_EXIT_TO_ENTITY_COMPRESSED, uPLAIN_SIZE, pData,
                                      uDataSize)
{
}

// Victim and material token come first in the compressed form but last in the plain one, at 72 and
// 76 behind the shared apply fields.
void Talmor_EntityDamage_Message_ApplyExitToEntity::WriteRecord(const Talmor_EntityDamage_ApplyExitToEntity& x)
{
    if (m_bCompressed)
    {
        MC::PackGuid(m_xPacker, x.m_uVictimGuid);
        MC::PackOptionalU32(m_xPacker, MaterialToken(x.m_pxMaterialResponse));
        PackApplyBlock(m_xPacker, x);
        return;
    }
    PlainWriter w(m_aucPlain);
    WritePlainApply(w, x);
    w.U32(OFS_APPLY_END, x.m_uVictimGuid);
    w.U32(OFS_APPLY_END + 4, MaterialToken(x.m_pxMaterialResponse));
}

bool Talmor_EntityDamage_Message_ApplyExitToEntity::ReadRecord(Talmor_EntityDamage_ApplyExitToEntity& x)
{
    if (m_bCompressed)
    {
        x.m_uVictimGuid = MC::UnpackGuid(m_xUnpacker);
        // Read only to step over the token; without it the apply block would start at the wrong
        // bit.
        MC::UnpackOptionalU32(m_xUnpacker);
        x.m_pxMaterialResponse = nullptr;
        UnpackApplyBlock(m_xUnpacker, x);
        StampReadTime(x);
        return true;
    }
    if (!CheckPlainSize())
        return false;
    const PlainReader r(m_pucReceived);
    ReadPlainApply(r, x);
    x.m_uVictimGuid = r.U32(OFS_APPLY_END);
    x.m_pxMaterialResponse = nullptr;
    return true;
}

void Talmor_EntityDamage_Message_ApplyExitToEntity::Send(const Talmor_EntityDamage_ApplyExitToEntity& xRecord,
                                                         u32 uFromGuid, u32 uToGuid, f32 fDelay, u32 uIndex)
{
    Talmor_EntityDamage_Message_ApplyExitToEntity xMessage;
    xMessage.WriteRecord(xRecord);
    SendBuffered(xMessage.MakeMessage(uFromGuid, uToGuid), fDelay, uIndex);
}

bool Talmor_EntityDamage_Message_ApplyExitToEntity::Read(Talmor_EntityDamage_ApplyExitToEntity& rxRecord,
                                                         const Kelto_Message& xMessage)
{
    return ReadAs<Talmor_EntityDamage_Message_ApplyExitToEntity>(rxRecord, xMessage);
}

// ---------------------------------------------------------------------------
// Environment hit

Talmor_EntityDamage_Message_ApplyToEnvironment::Talmor_EntityDamage_Message_ApplyToEnvironment()
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT,
                                      TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, uPLAIN_SIZE)
{
}

Talmor_EntityDamage_Message_ApplyToEnvironment::Talmor_EntityDamage_Message_ApplyToEnvironment(const void* pData,
                                                                                               u32 uDataSize)
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT,
                                      TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT_COMPRESSED, uPLAIN_SIZE, pData,
                                      uDataSize)
{
}

void Talmor_EntityDamage_Message_ApplyToEnvironment::WriteRecord(const Talmor_EntityDamage_ApplyToEnvironment& x)
{
    if (m_bCompressed)
    {
        MC::PackOptionalU32(m_xPacker, x.m_uHitEntityGuid);
        MC::PackU16(m_xPacker, x.m_uSurfaceId);
        // Packed here and once more inside PackApplyBlock. The reader takes both, so the two calls
        // belong together with the two on the reading side.
        MC::PackOptionalU32(m_xPacker, x.m_uCollisionEffectHash);
        MC::PackOptionalU32(m_xPacker, x.m_uCameraShakeHash);
        PackApplyBlock(m_xPacker, x);
        return;
    }
    PlainWriter w(m_aucPlain);
    WritePlainApply(w, x);
    w.U32(OFS_APPLY_END, x.m_uHitEntityGuid);
    w.U16(OFS_APPLY_END + 4, x.m_uSurfaceId);
    // The surface id takes two bytes at 76, and the hash starts at 80 rather than 78. The two
    // bytes between stay zero from the constructor.
    w.U32(OFS_APPLY_END + 8, x.m_uCameraShakeHash);
}

bool Talmor_EntityDamage_Message_ApplyToEnvironment::ReadRecord(Talmor_EntityDamage_ApplyToEnvironment& x)
{
    if (m_bCompressed)
    {
        x.m_uHitEntityGuid = MC::UnpackOptionalU32(m_xUnpacker);
        x.m_uSurfaceId = static_cast<u16>(MC::UnpackU16(m_xUnpacker));
        x.m_uCollisionEffectHash = MC::UnpackOptionalU32(m_xUnpacker);
        x.m_uCameraShakeHash = MC::UnpackOptionalU32(m_xUnpacker);
        // The apply block carries the collision effect again; its copy is kept.
        UnpackApplyBlock(m_xUnpacker, x);
        StampReadTime(x);
        return true;
    }
    if (!CheckPlainSize())
        return false;
    const PlainReader r(m_pucReceived);
    ReadPlainApply(r, x);
    x.m_uHitEntityGuid = r.U32(OFS_APPLY_END);
    x.m_uSurfaceId = r.U16(OFS_APPLY_END + 4);
    x.m_uCameraShakeHash = r.U32(OFS_APPLY_END + 8);
    return true;
}

void Talmor_EntityDamage_Message_ApplyToEnvironment::Send(const Talmor_EntityDamage_ApplyToEnvironment& xRecord,
                                                          u32 uFromGuid, u32 uToGuid, f32 fDelay, u32 uIndex)
{
    Talmor_EntityDamage_Message_ApplyToEnvironment xMessage;
    xMessage.WriteRecord(xRecord);
    SendBuffered(xMessage.MakeMessage(uFromGuid, uToGuid), fDelay, uIndex);
}

bool Talmor_EntityDamage_Message_ApplyToEnvironment::Read(Talmor_EntityDamage_ApplyToEnvironment& rxRecord,
                                                          const Kelto_Message& xMessage)
{
    return ReadAs<Talmor_EntityDamage_Message_ApplyToEnvironment>(rxRecord, xMessage);
}

// ---------------------------------------------------------------------------
// Trail

namespace
{
// The share of a trail's step that the packed position's range holds on every axis (1 when it all does).
f32 TrailStepScale(const Kelto_Vector_3& xStep)
{
    // The largest whole number that the integer bits of each axis can hold: 10 bits, for instance,
    // give 1024 - 1 = 1023.
    const f32 afLimits[3] = {(f32)(1u << MC::POSITION_INTEGER_BITS_X) - 1.0f, (f32)(1u << MC::POSITION_INTEGER_BITS_Y) - 1.0f,
                             (f32)(1u << MC::POSITION_INTEGER_BITS_Z) - 1.0f};
    const f32 afAxes[3] = {std::fabs(xStep.x), std::fabs(xStep.y), std::fabs(xStep.z)};
    f32 fScale = 1.0f;
    for (u32 u = 0; u < 3; ++u)
        if (afAxes[u] > afLimits[u])
            fScale = std::min(fScale, afLimits[u] / afAxes[u]);
    return fScale;
}
} // namespace

Talmor_EntityDamage_Message_Trail::Talmor_EntityDamage_Message_Trail()
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_TRAIL, TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED,
                                      uPLAIN_SIZE)
{
}

Talmor_EntityDamage_Message_Trail::Talmor_EntityDamage_Message_Trail(const void* pData, u32 uDataSize)
    : Talmor_EntityDamage_MessageBase(TALMOR_MSGID_ENTITYDAMAGE_TRAIL, TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED,
                                      uPLAIN_SIZE, pData, uDataSize)
{
}

// The count is cut to the maximum even where the assertion does not stop the program, and the
// split index is cut to the count. Both forms therefore start from a split that is never beyond
// the end of the trail.
void Talmor_EntityDamage_Message_Trail::WriteRecord(const Talmor_EntityDamage_Trail& x)
{
    KELTO_ASSERT(x.m_uNumPoints <= TALMOR_DAMAGE_MAX_TRAIL_POINTS, "Too many trail points");
    const u32 uNumPoints = x.m_uNumPoints <= TALMOR_DAMAGE_MAX_TRAIL_POINTS ? x.m_uNumPoints
                                                                              : TALMOR_DAMAGE_MAX_TRAIL_POINTS;
    const u32 uSplit = x.m_uSplitIndex <= uNumPoints ? x.m_uSplitIndex : uNumPoints;
    if (m_bCompressed)
    {
        // A step the packed form cannot hold (a miss that flew on far below the floor) ends the
        // trail where the packed range does, along the step: a clamped axis would bend the trail.
        Kelto_Vector_3 axSteps[TALMOR_DAMAGE_MAX_TRAIL_POINTS];
        u32 uSent = 0;
        for (; uSent < uNumPoints; ++uSent)
        {
            if (uSent == 0)
            {
                // The first entry is the point itself, not a step, and is not scaled. The reader
                // takes it as it is and adds the later entries to it.
                axSteps[0] = x.m_axPoints[0];
                continue;
            }
            const Kelto_Vector_3 xStep = x.m_axPoints[uSent] - x.m_axPoints[uSent - 1];
            const f32 fScale = TrailStepScale(xStep);
            axSteps[uSent] = xStep * fScale;
            if (fScale < 1.0f)
            {
                // The break skips the loop's own increment, so the shortened step is counted here.
                // With five points and a step to index 3 that is too long, uSent goes from 3 to 4:
                // indices 0 to 3 are sent and the last point is dropped.
                ++uSent;
                break;
            }
        }
        Kelto_BitPacker& p = m_xPacker;
        // Five bits hold 0 to 31, so TALMOR_DAMAGE_MAX_TRAIL_POINTS must not go above 31.
        MC::PackBits(p, uSent, 5);
        // The trail may have been cut short above, so the split is limited again by what is sent:
        // a split of 5 on a trail cut to 4 points goes out as 4.
        MC::PackBits(p, uSplit <= uSent ? uSplit : uSent, 5);
        MC::PackVector(p, x.m_xOrigin);
        for (u32 i = 0; i < uSent; ++i)
            MC::PackPosition(p, axSteps[i]);
        MC::PackOptionalU32(p, x.m_uFirstOwnerGuid);
        MC::PackOptionalU32(p, x.m_uSecondOwnerGuid);
        return;
    }
    PlainWriter w(m_aucPlain);
    // The trail has a layout of its own, without the leading word and base fields of the other
    // images: count at 0, split at 4, origin at 8, points from 20.
    w.U32(0, uNumPoints);
    w.U32(4, uSplit);
    w.Vec(8, x.m_xOrigin);
    for (u32 i = 0; i < TALMOR_DAMAGE_MAX_TRAIL_POINTS; ++i)
        w.Vec(20 + 12 * i, i < uNumPoints ? x.m_axPoints[i] : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // 20 + 12 * 20 = 260, so there is room for twenty points in front of the owners. A higher
    // maximum would make points and owners overlap unless these offsets, the reader's and the
    // plain size all move.
    w.U32(260, x.m_uFirstOwnerGuid);
    w.U32(264, x.m_uSecondOwnerGuid);
}

// Reads in two stages: count and split by form, then one shared check, then the remaining fields
// by form. Nothing is written to the record until the count has passed.
bool Talmor_EntityDamage_Message_Trail::ReadRecord(Talmor_EntityDamage_Trail& x)
{
    static Kelto_ReportLimiter s_xTooManyPoints;
    u32 uNumPoints = 0;
    u32 uSplit = 0;
    if (m_bCompressed)
    {
        uNumPoints = MC::UnpackBits(m_xUnpacker, 5);
        uSplit = MC::UnpackBits(m_xUnpacker, 5);
    }
    else
    {
        if (!CheckPlainSize())
            return false;
        const PlainReader r(m_pucReceived);
        uNumPoints = r.U32(0);
        uSplit = r.U32(4);
    }
    // The count comes from the message and bounds the loops that fill m_axPoints. Five bits can
    // say up to 31 and the plain word any 32-bit value, so both forms need this check.
    if (uNumPoints > TALMOR_DAMAGE_MAX_TRAIL_POINTS)
    {
        KELTO_LIMITED_DEBUGPRINTF(s_xTooManyPoints, "Trail of %u points (at most %u); dropped.\n", uNumPoints,
                                  TALMOR_DAMAGE_MAX_TRAIL_POINTS);
        return false;
    }
    x.m_uNumPoints = uNumPoints;
    // Cut again on the receiving side, so that a record that was read keeps the split within its
    // count whatever the message said.
    x.m_uSplitIndex = uSplit <= uNumPoints ? uSplit : uNumPoints;
    if (m_bCompressed)
    {
        MC::UnpackVector(m_xUnpacker, x.m_xOrigin);
        for (u32 i = 0; i < uNumPoints; ++i)
        {
            Kelto_Vector_3 xValue(0.0f, 0.0f, 0.0f);
            MC::UnpackPosition(m_xUnpacker, xValue);
            // Rebuilds each point from the one before: entries 10, 5, -2 on one axis give 10, 15,
            // 13. The points must be read in order, and whatever a step loses in packing carries
            // on into the points after it.
            x.m_axPoints[i] = i == 0 ? xValue : x.m_axPoints[i - 1] + xValue;
        }
        x.m_uFirstOwnerGuid = MC::UnpackOptionalU32(m_xUnpacker);
        x.m_uSecondOwnerGuid = MC::UnpackOptionalU32(m_xUnpacker);
        return true;
    }
    const PlainReader r(m_pucReceived);
    x.m_xOrigin = r.Vec(8);
    // Only the points that count are copied; entries of m_axPoints beyond m_uNumPoints keep what
    // the record held before.
    for (u32 i = 0; i < uNumPoints; ++i)
        x.m_axPoints[i] = r.Vec(20 + 12 * i);
    x.m_uFirstOwnerGuid = r.U32(260);
    x.m_uSecondOwnerGuid = r.U32(264);
    return true;
}

// The receiver follows from the role of this machine: a server sends to all other client machines,
// anyone else to the server. The buffer index is fixed at 0.
void Talmor_EntityDamage_Message_Trail::Send(const Talmor_EntityDamage_Trail& xRecord, u32 uFromGuid, f32 fDelay)
{
    Talmor_EntityDamage_Message_Trail xMessage;
    xMessage.WriteRecord(xRecord);
    const u32 uTo = Kelto_Network::IsServer() ? static_cast<u32>(KELTO_GUID_ALL_OTHER_CLIENTMACHINES)
                                              : static_cast<u32>(KELTO_GUID_SERVER);
    SendBuffered(xMessage.MakeMessage(uFromGuid, uTo), fDelay, 0);
}

bool Talmor_EntityDamage_Message_Trail::Read(Talmor_EntityDamage_Trail& rxRecord, const Kelto_Message& xMessage)
{
    return ReadAs<Talmor_EntityDamage_Message_Trail>(rxRecord, xMessage);
}
