/*
 * Turns physics contact reports into effects kept in a table by two guids and a contact type, and
 * mirrors them on network clients. Each running server frame sorts the reports into impacts and
 * slides, starts or moves the matching effects, then destroys entries whose linger time has
 * passed. The table gives the walking order and a hash index beside it serves lookups, so an entry
 * must enter and leave both. The sending calls pack active effects and new decals as bits; the
 * client handlers read the same fields in the same order and replay them locally.
 */
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"

#include <cmath>
#include <new>

#include "kelto/independent/collections/deprecated/kelto_hashtable.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg_system.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/specialfx/kelto_cfx_effect.h"
#include "kelto/independent/specialfx/kelto_compressedfloat.h"

// The test is strict, so a contact at exactly this speed still counts and a slower one is dropped
// before its direction is looked at.
float Kelto_CollisionFX_Tuning::m_fMinSpeed = 0.5f;
float Kelto_CollisionFX_Tuning::m_fImpactCosine = 0.2588f;
// A slide has to last this long, without a pause longer than m_fSlideGapTime, before its effect
// starts. m_fSlideStopTime is the silence after which a running one is stopped.
float Kelto_CollisionFX_Tuning::m_fSlideStartTime = 0.5f;
float Kelto_CollisionFX_Tuning::m_fSlideGapTime = 0.2f;
float Kelto_CollisionFX_Tuning::m_fSlideStopTime = 0.4f;
float Kelto_CollisionFX_Tuning::m_fSoundFadeTime = 0.3f;
// While false, ProcessReports drops contacts that run along the surface, and HandleReport ignores
// slides forced by its caller.
bool Kelto_CollisionFX_Tuning::m_bSlidesEnabled = false;

Kelto_CollisionFX_System* Kelto_CollisionFX_System::s_pxCFXSystem = nullptr;
Kelto_CollisionFX_System::ProjectFactory Kelto_CollisionFX_System::s_pfnProjectFactory = nullptr;

namespace
{
const u32 uNUM_ROWS = 16;
// The compact key form stores the distance from this guid in 14 bits. The two bounds belong
// together: 116383 - 100000 is 16383, the largest value that 14 bits hold.
const u32 uCOMPACT_GUID_FIRST = 100000;
const u32 uCOMPACT_GUID_LAST = 116383;
const u32 uDEFAULT_PFX_FLAGS = 15;
const float fSENT_VOLUME_LIMIT = 0.99f;
const float fCLIENT_TOUCH_TIME = 1.0f;
const float fPLACEHOLDER_LINGER_TIME = 2.0f;
const float fOLDEST_MESSAGE_AGE = -1.0f;
const u32 uDECAL_PACKER_SIZE = 64;
// Field widths and largest values of the four guid sizes, picked by a 2-bit selector. Sender and
// receiver index the same table, so a change here alters the message format on both sides.
const u32 RANGE_BITS[4] = {2, 12, 18, 24};
const u32 RANGE_LIMIT[4] = {3, 2047, 262143, 0xFFFFFFu};

struct EntryTraits
{
    // Hashes the guids in their stored order and leaves out the type, so an impact and a slide of
    // one pair share a hash and IsSameKey tells them apart. Equal keys hash alike because the
    // entry's constructor has already ordered the guids.
    static u32 GetHash(const Kelto_CollisionFX_Entry& x) { return x.m_uGuid1 + 4u * x.m_uGuid2; }
    static bool IsEqual(const Kelto_CollisionFX_Entry& xA, const Kelto_CollisionFX_Entry& xB) { return xA.IsSameKey(xB); }
};
typedef Kelto_HashTable<Kelto_CollisionFX_Entry, EntryTraits> EntryTable;
typedef Kelto_HashTable_Iterator<Kelto_CollisionFX_Entry, EntryTraits> EntryIterator;

// The pools, table and packer are made on first use and never destroyed, so an entry removed
// late in static destruction still finds them.
Kelto_MemPool& NodePool()
{
    // Placement new into static storage is what keeps the pool alive: the static object is a plain
    // pointer, for which no destructor runs at exit.
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool =
        new (s_aucStorage) Kelto_MemPool(16, sizeof(Kelto_HashTable_Node<Kelto_CollisionFX_Entry>), __FILE__, __LINE__);
    return *s_pxPool;
}

Kelto_MemPool& EntryPool()
{
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    static Kelto_MemPool* s_pxPool = new (s_aucStorage) Kelto_MemPool(16, sizeof(Kelto_CollisionFX_Entry), __FILE__, __LINE__);
    return *s_pxPool;
}

void* AllocateNode() { return NodePool().Allocate(); }
void ReleaseNode(void* pxNode) { NodePool().Deallocate(pxNode); }

EntryTable& Table()
{
    alignas(EntryTable) static unsigned char s_aucStorage[sizeof(EntryTable)];
    static EntryTable::Node* s_apxRows[uNUM_ROWS];
    static EntryTable* s_pxTable = []
    {
        // The allocator and releaser are set before the table is constructed, so that its first
        // node comes from NodePool and a node is never given back to a different allocator.
        EntryTable::SetNodeAllocator(&AllocateNode);
        EntryTable::SetNodeReleaser(&ReleaseNode);
        return new (s_aucStorage) EntryTable(uNUM_ROWS, s_apxRows);
    }();
    return *s_pxTable;
}

// A lookup index over the table's entries by key. The table's rows fix the order in which
// entries are listed and sent, but their chains are long and a report's lookup missed the
// branch predictor at every link; the index finds the entry in one probe mostly, and the
// table stays what is walked. A key names its newest entry, as the table's own lookup does:
// a fire-and-forget effect makes a new entry for every impact while the older ones linger.
// Open addressing with linear probing and backward-shift removal, grown at half full; Clear
// gives the storage back, so that nothing of it outlives the system.
class EntryIndex
{
public:
    Kelto_CollisionFX_Entry* Find(u32 uGuid1, u32 uGuid2, s32 iType) const
    {
        const Slot* pxSlot = FindSlot(uGuid1, uGuid2, iType);
        return pxSlot ? pxSlot->pxEntry : nullptr;
    }
    // The entry is the newest of its key: the table has just put it at the head of its row.
    void Insert(Kelto_CollisionFX_Entry* pxEntry)
    {
        // A known key is only pointed at its newer entry. The count is therefore one of distinct
        // keys, not of entries, and does not change here.
        if (Slot* pxSlot = FindSlot(pxEntry->m_uGuid1, pxEntry->m_uGuid2, pxEntry->m_iType))
        {
            pxSlot->pxEntry = pxEntry;
            return;
        }
        // Tested before placing, with the new key counted. At 256 slots the 128th key still fits,
        // since 2 * 128 is not above 256; the 129th doubles the storage. With no storage yet, 2 >
        // 0 makes the first block.
        if (2 * (m_uCount + 1) > m_uCapacity)
            Grow();
        Place(pxEntry);
        ++m_uCount;
    }
    // Called once the entry has left the table; the key then names the newest entry still
    // there, or nothing.
    void Remove(const Kelto_CollisionFX_Entry* pxEntry)
    {
        // The entry must be out of the table but not yet released: its key is read here, and a
        // table that still held it would find it again below.
        Slot* pxSlot = FindSlot(pxEntry->m_uGuid1, pxEntry->m_uGuid2, pxEntry->m_iType);
        // An older entry of a key may leave while the slot names a newer one. The slot is right as
        // it stands.
        if (!pxSlot || pxSlot->pxEntry != pxEntry)
            return;
        // The newest entry has gone but lingering ones of the same key may remain; the table's own
        // lookup supplies the next. The slot is reused without moving its neighbours.
        if (Kelto_CollisionFX_Entry* pxNext = Table().Find(*pxEntry))
        {
            pxSlot->pxEntry = pxNext;
            return;
        }
        const u32 uMask = m_uCapacity - 1;
        u32 u = (u32)(pxSlot - m_pxSlots);
        // Later members of the run move back over the hole unless that would put them before
        // their home slot.
        for (u32 v = (u + 1) & uMask; m_pxSlots[v].pxEntry; v = (v + 1) & uMask)
        {
            const u32 uHome = Home(m_pxSlots[v].uGuid1, m_pxSlots[v].uGuid2, m_pxSlots[v].iType);
            // Distances are taken round the ring, so wrapping needs no special case. With the hole
            // at 5 and a member at 7, a home of 4 gives 3 >= 2 and it moves to 5; a home of 6
            // gives 1 >= 2, false, and it stays, as a probe starting at 6 would never look at 5.
            if (((v - uHome) & uMask) >= ((v - u) & uMask))
            {
                m_pxSlots[u] = m_pxSlots[v];
                u = v;
            }
        }
        // The hole has moved to the last slot vacated. It must read as empty, because a null entry
        // is what ends a probe.
        m_pxSlots[u] = Slot();
        --m_uCount;
    }
    void Clear()
    {
        delete[] m_pxSlots;
        m_pxSlots = nullptr;
        m_uCapacity = 0;
        m_uCount = 0;
    }

private:
    // The key is copied beside the pointer, so that probing compares keys without reading entries
    // scattered over the pool.
    struct Slot
    {
        u32 uGuid1 = 0;
        u32 uGuid2 = 0;
        s32 iType = 0;
        Kelto_CollisionFX_Entry* pxEntry = nullptr;
    };
    Slot* FindSlot(u32 uGuid1, u32 uGuid2, s32 iType) const
    {
        if (!m_uCapacity)
            return nullptr;
        // The loop has no bound of its own. It ends because the table is kept at most half full,
        // so an empty slot lies somewhere on the ring.
        for (u32 u = Home(uGuid1, uGuid2, iType);; u = (u + 1) & (m_uCapacity - 1))
        {
            Slot& rxSlot = m_pxSlots[u];
            if (!rxSlot.pxEntry)
                return nullptr;
            if (rxSlot.uGuid1 == uGuid1 && rxSlot.uGuid2 == uGuid2 && rxSlot.iType == iType)
                return &rxSlot;
        }
    }
    // Gives the slot where a key's probe starts. The mask works as a remainder only for a power of
    // two, which 256 and its doublings are. The shift folds high bits into the low ones that the
    // mask keeps, and the added constant lets a second guid of zero still contribute.
    u32 Home(u32 uGuid1, u32 uGuid2, s32 iType) const
    {
        u32 h = uGuid1 * 0x9E3779B1u ^ (uGuid2 + 0x7F4A7C15u) * 0x85EBCA77u ^ (u32)iType * 0xC2B2AE3Du;
        h ^= h >> 15;
        return h & (m_uCapacity - 1);
    }
    // Takes the first empty slot from the home on and does not look for an equal key. Insert has
    // ruled that out, and Grow moves keys that are already distinct.
    void Place(Kelto_CollisionFX_Entry* pxEntry)
    {
        u32 u = Home(pxEntry->m_uGuid1, pxEntry->m_uGuid2, pxEntry->m_iType);
        while (m_pxSlots[u].pxEntry)
            u = (u + 1) & (m_uCapacity - 1);
        Slot& rxSlot = m_pxSlots[u];
        rxSlot.uGuid1 = pxEntry->m_uGuid1;
        rxSlot.uGuid2 = pxEntry->m_uGuid2;
        rxSlot.iType = pxEntry->m_iType;
        rxSlot.pxEntry = pxEntry;
    }
    void Grow()
    {
        Slot* pxOld = m_pxSlots;
        const u32 uOld = m_uCapacity;
        // The new capacity must be set before the keys are placed again, because Home masks with
        // it and nearly every key may get another slot.
        m_uCapacity = uOld ? 2 * uOld : 256;
        m_pxSlots = new Slot[m_uCapacity];
        for (u32 u = 0; u < uOld; ++u)
            if (pxOld[u].pxEntry)
                Place(pxOld[u].pxEntry);
        delete[] pxOld;
    }

    Slot* m_pxSlots = nullptr;
    u32 m_uCapacity = 0;
    u32 m_uCount = 0;
};

EntryIndex& Index()
{
    alignas(EntryIndex) static unsigned char s_aucStorage[sizeof(EntryIndex)];
    static EntryIndex* s_pxIndex = new (s_aucStorage) EntryIndex();
    return *s_pxIndex;
}

Kelto_BitPacker& UpdatePacker()
{
    alignas(Kelto_BitPacker) static unsigned char s_aucStorage[sizeof(Kelto_BitPacker)];
    static u8 s_aucBuffer[Kelto_CollisionFX_System::uBITPACKER_SIZE];
    static Kelto_BitPacker* s_pxPacker =
        new (s_aucStorage) Kelto_BitPacker(s_aucBuffer, Kelto_CollisionFX_System::uBITPACKER_SIZE);
    return *s_pxPacker;
}

// The earliest time at which some entry needs attention. It lets most frames skip the walk over
// the table; whoever sets an earlier deadline has to report it through RequestCheckBy.
float s_fNextCheckTime = Kelto_CollisionFX_System::fNO_CHECK;
// Stamp of the newest client update taken so far. Updates with a lower stamp are handled as late
// ones.
float s_fLastUpdateTime = 0.0f;
u32 s_uDebugCategory = 0;

float Now() { return Kelto_Timers::GetGameTime(); }

// The caller has already taken the entry out of table and index. The effect is stopped explicitly
// because deletion cannot pass on bImmediate, and it is deleted here because the entry's block
// goes straight back to the pool.
void DestroyEntry(Kelto_CollisionFX_Entry* pxEntry, bool bImmediate)
{
    if (pxEntry->m_pxEffect)
    {
        pxEntry->m_pxEffect->Stop(bImmediate);
        delete pxEntry->m_pxEffect;
        pxEntry->m_pxEffect = nullptr;
    }
    EntryPool().Deallocate(pxEntry);
}

bool IsFireAndForget(const Kelto_CFX_Effect* pxEffect)
{
    return pxEffect && pxEffect->HasFlags(KELTO_CFX_FIRE_AND_FORGET);
}

// Writes a 2-bit selector and then the guid in the smallest size whose limit covers it. Guid 3
// takes 2 + 2 bits, guid 1500 takes 2 + 12 and guid 100200 takes 2 + 18. Above 0xFFFFFF only the
// low 24 bits are sent.
void PackGuid(Kelto_BitPacker& rxPacker, u32 uGuid)
{
    u32 uRange = 3;
    for (u32 u = 0; u < 3; ++u)
        if (uGuid <= RANGE_LIMIT[u])
        {
            uRange = u;
            break;
        }
    rxPacker.Pack(uRange, 2);
    rxPacker.Pack(uGuid & RANGE_LIMIT[uRange], RANGE_BITS[uRange]);
}

u32 UnpackGuid(Kelto_BitUnpacker& rxUnpacker)
{
    const u32 uRange = rxUnpacker.Unpack(2);
    return rxUnpacker.Unpack(RANGE_BITS[uRange & 3u]);
}

void PackDirection(Kelto_BitPacker& rxPacker, const Kelto_Vector_3& xDirection)
{
    u16 usValue = 0;
    Kelto_NetMsg_System::PackDirectionToShort(xDirection, usValue);
    rxPacker.Pack(usValue, 16);
}

// A direction that went through 16 bits comes back only roughly of unit length, hence the
// renormalising.
Kelto_Vector_3 UnpackDirection(Kelto_BitUnpacker& rxUnpacker)
{
    Kelto_Vector_3 xDirection;
    Kelto_NetMsg_System::UnpackDirectionFromShort(static_cast<u16>(rxUnpacker.Unpack(16)), xDirection);
    xDirection.Normalise();
    return xDirection;
}

// Both messages come from the server only; a machine acting as both never takes them.
bool IsReplicating() { return Kelto_Network::IsExternalNetworkActive() && Kelto_Network::IsServer(); }

// An empty body is allowed, with a null pointer and size zero; the copy is then skipped. For an
// update it tells clients that nothing is shown. If no message can be allocated, nothing is sent.
void SendToClients(u16 usID, const u8* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    pxMessage->SetToGuid(KELTO_GUID_ALL_OTHER_CLIENTMACHINES);
    if (uSize != 0)
        memcpy(pxMessage->GetData(), pucData, uSize);
    Kelto_Network::SendMessage(pxMessage, true, true);
}
} // namespace

// ---------------------------------------------------------------------------
// Entry

Kelto_CollisionFX_Entry::Kelto_CollisionFX_Entry(u32 uGuid1, u32 uGuid2, s32 iType)
    : Kelto_CollisionFX_Entry(uGuid1, uGuid2, iType, Now())
{
}

// Puts the larger guid first for impacts and slides, so that a report of A against B and one of B
// against A share an entry: (5, 100200) is stored as (100200, 5). Other types keep their order,
// unless the first guid is zero, which moves to second place.
Kelto_CollisionFX_Entry::Kelto_CollisionFX_Entry(u32 uGuid1, u32 uGuid2, s32 iType, float fNow)
    : m_uGuid1(uGuid1), m_uGuid2(uGuid2), m_iType(iType), m_fStartTime(fNow), m_fLastTime(fNow),
      m_fSlideTime(0.0f), m_fDestroyTime(0.0f), m_pxEffect(nullptr)
{
    if ((iType == 0 || iType == 1 || uGuid1 == 0) && uGuid2 > uGuid1)
    {
        m_uGuid1 = uGuid2;
        m_uGuid2 = uGuid1;
    }
}

Kelto_CollisionFX_Entry::Kelto_CollisionFX_Entry(const Kelto_CollisionFX_Entry& xRight)
    : m_uGuid1(xRight.m_uGuid1), m_uGuid2(xRight.m_uGuid2), m_iType(xRight.m_iType), m_fStartTime(xRight.m_fStartTime),
      m_fLastTime(xRight.m_fLastTime), m_fSlideTime(xRight.m_fSlideTime), m_fDestroyTime(xRight.m_fDestroyTime),
      m_pxEffect(nullptr)
{
    // Only fresh keys are copied: an effect has one owner.
    KELTO_ASSERT(xRight.m_pxEffect == 0, "Tried to copy collision FX entry with non-null effect pointer");
}

// Links both ways, so that the effect can reach its entry. It does not delete an effect set
// before; the callers here use it on entries that have none.
void Kelto_CollisionFX_Entry::SetEffect(Kelto_CFX_Effect* pxEffect)
{
    m_pxEffect = pxEffect;
    if (pxEffect)
        pxEffect->SetEntry(this);
}

void Kelto_CollisionFX_Entry::Touch(float fLingerTime) { Touch(fLingerTime, Now()); }

// Extends the entry's life from fNow, whatever remained of it. The check time is requested in the
// same step, as an expiry that nobody announced would not be looked for.
void Kelto_CollisionFX_Entry::Touch(float fLingerTime, float fNow)
{
    m_fLastTime = fNow;
    m_fDestroyTime = fNow + fLingerTime;
    Kelto_CollisionFX_System::RequestCheckBy(m_fDestroyTime);
}

// ---------------------------------------------------------------------------
// Message bodies

void Kelto_CollisionFX_ClientUpdateEntry::Pack(Kelto_BitPacker& rxPacker) const
{
    // The short form covers one registered object against guid 0. For guid 100200 it takes 1 + 14
    // + 1 = 16 bits, where the general form needs 1 + 20 + 4 + 3 = 28. It has no room for a type
    // other than 0 or 1.
    const bool bCompact = m_uGuid2 == 0 && (m_iType == 0 || m_iType == 1) && m_uGuid1 >= uCOMPACT_GUID_FIRST &&
                          m_uGuid1 <= uCOMPACT_GUID_LAST;
    rxPacker.PackBool(bCompact);
    if (bCompact)
    {
        rxPacker.Pack(m_uGuid1 - uCOMPACT_GUID_FIRST, 14);
        rxPacker.PackBool(m_iType == 1);
    }
    else
    {
        PackGuid(rxPacker, m_uGuid1);
        PackGuid(rxPacker, m_uGuid2);
        // Three bits hold 0 to 7. Clamping keeps the receiver's bit position right, at the price
        // of a changed key.
        const s32 iType = m_iType < 0 ? 0 : (m_iType > 7 ? 7 : m_iType);
        KELTO_ASSERT(iType == m_iType, "Clamped CFX entry type to fit range");
        rxPacker.Pack(static_cast<u32>(iType), 3);
    }
    const bool bSound = (m_uFlags & KELTO_CFX_SOUND_STARTED) != 0;
    const bool bPFX = (m_uFlags & KELTO_CFX_PFX_STARTED) != 0;
    rxPacker.PackBool(bSound);
    rxPacker.PackBool(bPFX);
    // A start implies its fields, so no bits are spent on announcing them: a sound brings position
    // and volume, particles bring position and normal. Without a start, three bits name the fields
    // that follow.
    bool bPosition = bSound || bPFX;
    bool bNormal = bPFX;
    bool bVolume = bSound;
    if (!bSound && !bPFX)
    {
        bPosition = (m_uFlags & KELTO_CFX_POSITION_CHANGED) != 0;
        bNormal = (m_uFlags & KELTO_CFX_NORMAL_CHANGED) != 0;
        bVolume = (m_uFlags & KELTO_CFX_VOLUME_CHANGED) != 0;
        rxPacker.PackBool(bPosition);
        rxPacker.PackBool(bNormal);
        rxPacker.PackBool(bVolume);
    }
    if (bSound)
        rxPacker.Pack(m_uSoundEventID, 32);
    if (bVolume)
    {
        // Written as a negation, so a volume that compares false with everything, such as a NaN,
        // goes the sending way too.
        const bool bSendVolume = !(m_fVolume >= fSENT_VOLUME_LIMIT);
        rxPacker.PackBool(bSendVolume);
        if (bSendVolume)
        {
            Kelto_CompressedFloat xVolume(0.0f, 1.0f, 7);
            xVolume.Compress(m_fVolume, false);
            xVolume.Pack(rxPacker);
        }
    }
    if (bPFX)
    {
        rxPacker.Pack(m_uPFXEffectID, 32);
        const bool bSendFlags = m_uPFXFlags != uDEFAULT_PFX_FLAGS;
        rxPacker.PackBool(bSendFlags);
        if (bSendFlags)
            rxPacker.Pack(m_uPFXFlags & 0xFFFFu, 16);
    }
    if (bPosition)
        Kelto_NetMsg_System::PackPosition(m_xPosition, rxPacker);
    if (bNormal)
        PackDirection(rxPacker, m_xNormal);
}

// Reads exactly the fields that Pack writes, in its order. A field added, dropped or moved in one
// of the two shifts every later bit of the message, the following entries included.
void Kelto_CollisionFX_ClientUpdateEntry::Unpack(Kelto_BitUnpacker& rxUnpacker)
{
    if (rxUnpacker.UnpackBool())
    {
        m_uGuid1 = rxUnpacker.Unpack(14) + uCOMPACT_GUID_FIRST;
        m_uGuid2 = 0;
        m_iType = rxUnpacker.UnpackBool() ? 1 : 0;
    }
    else
    {
        m_uGuid1 = UnpackGuid(rxUnpacker);
        m_uGuid2 = UnpackGuid(rxUnpacker);
        m_iType = static_cast<s32>(rxUnpacker.Unpack(3));
    }
    // Fields that were not sent get their agreed defaults first: full volume and creation flags of
    // 15. The active bit does not travel, so the flags built here consist of change bits.
    m_uFlags = 0;
    m_fVolume = 1.0f;
    m_uPFXFlags = uDEFAULT_PFX_FLAGS;
    const bool bSound = rxUnpacker.UnpackBool();
    const bool bPFX = rxUnpacker.UnpackBool();
    bool bPosition = bSound || bPFX;
    bool bNormal = bPFX;
    bool bVolume = bSound;
    if (bSound)
        m_uFlags |= KELTO_CFX_SOUND_STARTED;
    if (bPFX)
        m_uFlags |= KELTO_CFX_PFX_STARTED;
    // The change bits are set only in this branch. After a start the flags carry the start bits
    // alone, and the handler uses the record as a whole.
    if (!bSound && !bPFX)
    {
        bPosition = rxUnpacker.UnpackBool();
        bNormal = rxUnpacker.UnpackBool();
        bVolume = rxUnpacker.UnpackBool();
        m_uFlags |= (bPosition ? KELTO_CFX_POSITION_CHANGED : 0u) | (bNormal ? KELTO_CFX_NORMAL_CHANGED : 0u) |
                    (bVolume ? KELTO_CFX_VOLUME_CHANGED : 0u);
    }
    if (bSound)
        m_uSoundEventID = rxUnpacker.Unpack(32);
    // The second test consumes the bit that says whether a number follows. Clear means that the
    // sender's volume was at or near full, and the default of 1.0 stands.
    if (bVolume && rxUnpacker.UnpackBool())
    {
        Kelto_CompressedFloat xVolume(0.0f, 1.0f, 7);
        xVolume.Unpack(rxUnpacker);
        m_fVolume = xVolume.Decompress();
    }
    if (bPFX)
    {
        m_uPFXEffectID = rxUnpacker.Unpack(32);
        if (rxUnpacker.UnpackBool())
            m_uPFXFlags = rxUnpacker.Unpack(16);
    }
    if (bPosition)
        Kelto_NetMsg_System::UnpackPosition(rxUnpacker, m_xPosition);
    if (bNormal)
        m_xNormal = UnpackDirection(rxUnpacker);
}

void Kelto_CollisionFX_ClientUpdate::Pack(Kelto_BitPacker& rxPacker) const
{
    KELTO_ASSERT(m_uNumEntries > 0, "Error: number of entries is zero");
    if (m_uNumEntries == 0)
        return;
    const u32 uNum = m_uNumEntries > uMAX_ENTRIES ? uMAX_ENTRIES : m_uNumEntries;
    // The count is stored less one, so that 5 bits cover 1 to 32 instead of 0 to 31. Zero cannot
    // be expressed, which is why an empty update is sent as a message without a body.
    rxPacker.Pack(uNum - 1, 5);
    for (u32 u = 0; u < uNum; ++u)
        m_axEntries[u].Pack(rxPacker);
}

void Kelto_CollisionFX_ClientUpdate::Unpack(Kelto_BitUnpacker& rxUnpacker)
{
    m_uNumEntries = rxUnpacker.Unpack(5) + 1;
    for (u32 u = 0; u < m_uNumEntries; ++u)
    {
        // A fresh record, so that positions, normals and IDs of an earlier unpack do not show
        // through where this message leaves them out.
        m_axEntries[u] = Kelto_CollisionFX_ClientUpdateEntry();
        m_axEntries[u].Unpack(rxUnpacker);
    }
}

Kelto_CollisionFX_CreateDecal::Kelto_CollisionFX_CreateDecal() { m_xParameters.m_uIndex = 0xFFFFFFFFu; }

// The flag and the vector are set together; Pack writes the tangent only when the flag is up. The
// vector is normalised here because it is sent as a direction, without its length.
void Kelto_CollisionFX_CreateDecal::SetTangent(const Kelto_Vector_3& xTangent)
{
    m_bHasTangent = true;
    m_xTangent = xTangent;
    m_xTangent.Normalise();
}

// The order is parameters, position, normal, tangent flag, then the tangent if there is one, 17
// bits at most after the normal. Unpack mirrors it.
void Kelto_CollisionFX_CreateDecal::Pack(Kelto_BitPacker& rxPacker) const
{
    m_xParameters.Pack(rxPacker);
    Kelto_NetMsg_System::PackPosition(m_xPosition, rxPacker);
    PackDirection(rxPacker, m_xNormal);
    rxPacker.PackBool(m_bHasTangent);
    if (m_bHasTangent)
        PackDirection(rxPacker, m_xTangent);
}

void Kelto_CollisionFX_CreateDecal::Unpack(Kelto_BitUnpacker& rxUnpacker)
{
    m_xParameters.Unpack(rxUnpacker);
    m_bCreated = false;
    Kelto_NetMsg_System::UnpackPosition(rxUnpacker, m_xPosition);
    m_xNormal = UnpackDirection(rxUnpacker);
    m_bHasTangent = rxUnpacker.UnpackBool();
    if (m_bHasTangent)
        m_xTangent = UnpackDirection(rxUnpacker);
}

// ---------------------------------------------------------------------------
// Static front

Kelto_CollisionFX_System::Kelto_CollisionFX_System() = default;

Kelto_CollisionFX_System::~Kelto_CollisionFX_System() = default;

// Has to come before Initialise, which calls the factory once. A later change shows at the next
// Initialise.
void Kelto_CollisionFX_System::SetProjectFactory(ProjectFactory pfnFactory) { s_pfnProjectFactory = pfnFactory; }

void Kelto_CollisionFX_System::Initialise()
{
    KELTO_ASSERT(s_pxCFXSystem == NULL, "Kelto_CollisionFX_System::Initialise - system already initialised");
    if (s_pxCFXSystem)
        return;
    // The project's subclass decides what each contact shows; without a factory nothing does.
    if (s_pfnProjectFactory)
        s_pxCFXSystem = s_pfnProjectFactory();
    // The factory may return null. The system then stays absent, and Update, Reset and Shutdown do
    // nothing.
    if (s_pxCFXSystem)
        s_pxCFXSystem->InitialiseInstance();
}

void Kelto_CollisionFX_System::Shutdown()
{
    if (!s_pxCFXSystem)
        return;
    // Runs while the static pointer is still set: ShutdownInstance goes through the static Reset,
    // which does nothing once the pointer is null.
    s_pxCFXSystem->ShutdownInstance();
    delete s_pxCFXSystem;
    s_pxCFXSystem = nullptr;
}

void Kelto_CollisionFX_System::Reset()
{
    if (s_pxCFXSystem)
        s_pxCFXSystem->ResetInstance();
}

void Kelto_CollisionFX_System::Update()
{
    if (s_pxCFXSystem)
        s_pxCFXSystem->UpdateInstance();
}

// ---------------------------------------------------------------------------
// Instance

void Kelto_CollisionFX_System::InitialiseInstance()
{
    s_fNextCheckTime = fNO_CHECK;
    s_fLastUpdateTime = 0.0f;
    // Fills in the default position compression only where none has been set, so settings chosen
    // earlier by the project remain. Both messages pack their positions through these settings.
    if (Kelto_NetMsg_System::GetCompressionSettings().m_uIntegerBitsX == 0)
        Kelto_NetMsg_System::SetCompressionSettings(Kelto_NetMsg_System::GetDefaultCompressionSettings());
    s_uDebugCategory = Kelto_Primitive_Render::RegisterDebugFlag("CollisionFX", false);
    Kelto_Primitive_Render::SetDebugFlag(s_uDebugCategory, false);
}

void Kelto_CollisionFX_System::ShutdownInstance() { Reset(); }

void Kelto_CollisionFX_System::ResetInstance()
{
    EntryTable& rxTable = Table();
    // The pools refuse a reset while they hold anything: every entry goes back first.
    for (EntryIterator xIt(&rxTable); !xIt.IsDone();)
    {
        // The entry is fetched before the removal, which also moves the iterator on; that is why
        // the loop header has no step.
        Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
        xIt.RemoveCurrent();
        DestroyEntry(pxEntry, true);
    }
    rxTable.RemoveAll();
    // Cleared in one go instead of entry by entry. Until this line it still holds pointers to
    // entries already returned, so nothing may look one up in between.
    Index().Clear();
    NodePool().Reset();
    EntryPool().Reset();
    s_fNextCheckTime = fNO_CHECK;
    // Without this, an update stamped lower than those seen before the reset would count as a late
    // one and start fewer things than it should.
    s_fLastUpdateTime = 0.0f;
}

void Kelto_CollisionFX_System::UpdateInstance()
{
    if (Kelto_Primitive_Render::IsActive())
        RenderDebugTable();
    // In a frame without game time no contact is handled and nothing expires, but the debug table
    // above is still drawn.
    if (Kelto_Timers::GetGameFrameTime() == 0.0f)
        return;
    // Clients make no effects from their own physics reports; theirs come from the server's
    // messages. Expiry runs on both.
    if (Kelto_Network::IsServer())
        ProcessReports();
    ExpireEntries();
}

// The project's subclass overrides this. Null is a valid answer for a contact that should show
// nothing, and the caller then makes no entry.
Kelto_CFX_Effect* Kelto_CollisionFX_System::CreateEffect(const Kelto_Physics_CollisionFXReport&, s32)
{
    KELTO_ASSERT(0, "Kelto_CollisionFX_System::CreateEffect() - No project virtual function for CreateEffect");
    return nullptr;
}

// Hundreds of reports a frame: the handling is inlined into the loop.
__attribute__((flatten)) void Kelto_CollisionFX_System::ProcessReports()
{
    for (const Kelto_Physics_CollisionFXReport* pxReport = Kelto_Physics_CollisionFXReport::GetFirst(); pxReport;
         pxReport = pxReport->GetNext())
    {
        const Kelto_AVector3& xV = pxReport->GetVelocity();
        const Kelto_AVector3& xN = pxReport->GetNormal();
        const float fSpeed = std::sqrt(xV.x * xV.x + xV.y * xV.y + xV.z * xV.z);
        if (Kelto_CollisionFX_Tuning::m_fMinSpeed > fSpeed)
            continue;
        s32 iType = 0;
        // Guards the division below. A contact at speed zero gets this far only when the speed
        // limit is zero or less, and then counts as an impact.
        if (fSpeed > 0.0f)
        {
            const float fCosine = (xV.x * xN.x + xV.y * xN.y + xV.z * xN.z) / fSpeed;
            // The sign of the normal does not matter, only how steeply the contact meets the
            // surface. At speed 10 with 2 along the normal the cosine is 0.2, under 0.2588, so it
            // is a slide; with 5 along the normal it is 0.5, an impact.
            if (std::fabs(fCosine) < Kelto_CollisionFX_Tuning::m_fImpactCosine)
            {
                if (!Kelto_CollisionFX_Tuning::m_bSlidesEnabled)
                    continue;
                iType = 1;
            }
        }
        HandleReport(*pxReport, iType, false);
    }
}

void Kelto_CollisionFX_System::HandleReport(const Kelto_Physics_CollisionFXReport& xReport, s32 iType, bool bForceSlide)
{
    const float fNow = Now();
    // The time is read once and passed on, and the key's constructor orders the guids, so the
    // lookup works whichever body the report names first.
    const Kelto_CollisionFX_Entry xKey(xReport.GetFirstGuid(), xReport.GetSecondGuid(), iType, fNow);
    KELTO_ASSERT(xReport.GetFirstGuid() != KELTO_GUID_UNREGISTERED && xReport.GetSecondGuid() != KELTO_GUID_UNREGISTERED,
                 "Unregistered guid in collision FX report");
    // The newest entry of the key, so for a fire-and-forget effect the one made by the latest
    // impact.
    Kelto_CollisionFX_Entry* pxEntry = FindEntry(xKey);
    // One report per pair and type a frame, except for effects that each impact makes anew.
    if (pxEntry && pxEntry->m_fLastTime == fNow && !IsFireAndForget(pxEntry->m_pxEffect))
        return;
    if (iType == 1 || bForceSlide)
    {
        if (Kelto_CollisionFX_Tuning::m_bSlidesEnabled)
            RunSlideTiming(xKey, pxEntry, xReport, iType);
        return;
    }
    // A continuing contact moves its effect and prolongs its life instead of starting a second
    // one. Fire-and-forget effects pass on to the creation below.
    if (pxEntry && pxEntry->m_pxEffect && !IsFireAndForget(pxEntry->m_pxEffect))
    {
        pxEntry->Touch(pxEntry->m_pxEffect->GetLingerTime(), fNow);
        pxEntry->m_pxEffect->Update(xReport);
        return;
    }
    // An entry without an effect is a placeholder, for instance from a forced slide of type 0 that
    // is still being timed. An impact leaves it alone.
    if (pxEntry && !pxEntry->m_pxEffect)
        return;
    // The effect is made before the entry, so that a contact with nothing to show leaves no trace
    // in the table. It belongs to this method until SetEffect, hence the delete when no entry can
    // be had.
    Kelto_CFX_Effect* pxEffect = CreateEffect(xReport, iType);
    if (!pxEffect)
        return;
    Kelto_CollisionFX_Entry* pxNew = AllocateEntry(xKey);
    if (!pxNew)
    {
        delete pxEffect;
        return;
    }
    // Linked and touched before Start, which can then rely on the entry and its times.
    pxNew->SetEffect(pxEffect);
    pxNew->Touch(pxEffect->GetLingerTime());
    pxEffect->Start(xReport);
}

void Kelto_CollisionFX_System::RunSlideTiming(const Kelto_CollisionFX_Entry& xKey, Kelto_CollisionFX_Entry* pxEntry,
                                              const Kelto_Physics_CollisionFXReport& xReport, s32 iType)
{
    const float fNow = Now();
    if (!pxEntry)
    {
        // The first report of a slide shows nothing yet. The placeholder remembers when the run
        // began and is forgotten after 2 seconds without a report.
        Kelto_CollisionFX_Entry* pxPlaceholder = AllocateEntry(xKey);
        if (pxPlaceholder)
        {
            pxPlaceholder->Touch(fPLACEHOLDER_LINGER_TIME);
            pxPlaceholder->m_fSlideTime = fNow;
        }
        return;
    }
    // Saved before Touch overwrites it: the tests below measure the pause between this report and
    // the previous one.
    const float fPreviousLast = pxEntry->m_fLastTime;
    Kelto_CFX_Effect* pxEffect = pxEntry->m_pxEffect;
    const bool bActive = pxEffect && pxEffect->IsActive();
    pxEntry->Touch(pxEffect ? pxEffect->GetLingerTime() : fPLACEHOLDER_LINGER_TIME);
    if (bActive)
    {
        // The effect outlived a silence that should have ended it, before the expiry walk came to
        // it. It is stopped, and a new run is timed from now.
        if (fNow >= fPreviousLast + Kelto_CollisionFX_Tuning::m_fSlideStopTime)
        {
            pxEffect->Stop(false);
            pxEntry->m_fSlideTime = fNow;
        }
        else
        {
            pxEffect->Update(xReport);
            // Touch asks for a check only at the end of the linger time. With 2.0 seconds of that
            // and 0.4 until a slide stops, the stop needs this earlier appointment.
            RequestCheckBy(fNow + Kelto_CollisionFX_Tuning::m_fSlideStopTime);
        }
        return;
    }
    // Starts the run afresh after too long a pause, or when SlideTimeOut has pushed the slide time
    // past the last report.
    if (fNow > fPreviousLast + Kelto_CollisionFX_Tuning::m_fSlideGapTime || pxEntry->m_fSlideTime > fPreviousLast)
    {
        pxEntry->m_fSlideTime = fNow;
        return;
    }
    // A run begun at 10.0 with steady reports gets its effect at the first report from 10.5 on. A
    // pause from 10.2 to 10.45 exceeds the 0.2 allowed and moves that to 10.95.
    if (!(fNow >= pxEntry->m_fSlideTime + Kelto_CollisionFX_Tuning::m_fSlideStartTime))
        return;
    if (pxEffect)
    {
        // The effect was kept after an earlier stop and is used again. Stop comes first so that
        // anything still fading is let go before Start.
        pxEffect->Stop(false);
        pxEffect->Start(xReport);
        return;
    }
    pxEffect = CreateEffect(xReport, iType);
    if (!pxEffect)
        return;
    // Here the entry already exists as a placeholder and merely receives the effect. When
    // CreateEffect declines, it stays a placeholder and the next report asks again.
    pxEntry->SetEffect(pxEffect);
    pxEffect->SetFlags(KELTO_CFX_SLIDING);
    pxEntry->Touch(pxEffect->GetLingerTime());
    pxEffect->Start(xReport);
}

void Kelto_CollisionFX_System::SlideTimeOut(Kelto_CollisionFX_Entry& rxEntry)
{
    Kelto_CFX_Effect* pxEffect = rxEntry.m_pxEffect;
    if (!pxEffect || !pxEffect->IsActive())
        return;
    // With a last report at 12.0 the effect stops at the first check from 12.4 on, and the slide
    // time becomes 12.1. An earlier check just renews the appointment.
    if (Now() >= rxEntry.m_fLastTime + Kelto_CollisionFX_Tuning::m_fSlideStopTime)
    {
        pxEffect->Stop(false);
        // Later than the last report, so that the next one starts a new run.
        rxEntry.m_fSlideTime = rxEntry.m_fLastTime + 0.1f;
    }
    else
        RequestCheckBy(rxEntry.m_fLastTime + Kelto_CollisionFX_Tuning::m_fSlideStopTime);
}

void Kelto_CollisionFX_System::ExpireEntries()
{
    const float fNow = Now();
    if (fNow < s_fNextCheckTime)
        return;
    // Built anew from the entries that survive the walk. The old value may have been too early, as
    // touching an entry moves its end without withdrawing the former request; that costs one extra
    // walk.
    s_fNextCheckTime = fNO_CHECK;
    EntryIterator xIt(&Table());
    while (!xIt.IsDone())
    {
        Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
        if (fNow >= pxEntry->m_fDestroyTime)
        {
            // Table first, then index, then destruction: the index asks the table for a remaining
            // entry of the same key and still reads this one while doing so. RemoveCurrent has
            // moved the iterator on, so the step at the end is skipped.
            xIt.RemoveCurrent();
            Index().Remove(pxEntry);
            DestroyEntry(pxEntry, false);
            continue;
        }
        RequestCheckBy(pxEntry->m_fDestroyTime);
        // The type alone is not enough, because a forced slide can have type 0; the effect's
        // sliding bit marks those.
        if (pxEntry->m_iType == 1 || (pxEntry->m_pxEffect && pxEntry->m_pxEffect->HasFlags(KELTO_CFX_SLIDING)))
            SlideTimeOut(*pxEntry);
        xIt.Next();
    }
}

void Kelto_CollisionFX_System::RenderDebugTable()
{
    static const u32 s_uCategory = Kelto_GetHashID("CollisionFX");
    if (!Kelto_Primitive_Render::IsDebugFlagSet(s_uCategory))
        return;
    Kelto_Primitive_Render::SetDrawParameters(0.0f, s_uCategory, false);
    Kelto_Vector_2 xAt(0.05f, 0.1f);
    const float fLine = 0.02f;
    Kelto_Primitive_Render::DebugStringAt(xAt, 0xFFFFFFFFu, "Collision FX Table:  Number of entries: %u   (time = %.2f)",
                                          GetNumEntries(), Now());
    if (GetNumEntries() == 0)
        return;
    xAt.y += 2.0f * fLine;
    Kelto_Primitive_Render::DebugStringAt(
        xAt, 0xFFFFFFFFu,
        "Num    Guid 1   Guid 2  Type      Start       Last      Slide    Destroy Started        SE       PFX");
    u32 uNumber = 0;
    for (EntryIterator xIt(&Table()); !xIt.IsDone(); xIt.Next(), ++uNumber)
    {
        const Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
        Kelto_CFX_Effect* pxEffect = pxEntry->m_pxEffect;
        const Kelto_CFX_SoundPart* pxSound = pxEffect ? pxEffect->GetSoundPart() : nullptr;
        const Kelto_CFX_PFXPart* pxPFX = pxEffect ? pxEffect->GetPFXPart() : nullptr;
        xAt.y += fLine;
        Kelto_Primitive_Render::DebugStringAt(xAt, 0xFFFFFFFFu, "%3u: %8u %8u %5d %10.2f %10.2f %10.2f %10.2f %7u  %08x  %08x",
                                              uNumber, pxEntry->m_uGuid1, pxEntry->m_uGuid2, pxEntry->m_iType,
                                              pxEntry->m_fStartTime, pxEntry->m_fLastTime, pxEntry->m_fSlideTime,
                                              pxEntry->m_fDestroyTime, pxEffect && pxEffect->IsActive() ? 1u : 0u,
                                              pxSound ? pxSound->m_uEventID : 0u, pxPFX ? pxPFX->m_uTemplateID : 0u);
    }
}

// ---------------------------------------------------------------------------
// Table

Kelto_CollisionFX_Entry* Kelto_CollisionFX_System::AllocateEntry(const Kelto_CollisionFX_Entry& xKey)
{
    // Memory comes from the entry pool and the key is copied into it; the copy constructor insists
    // on a key without an effect. Null tells the caller that nothing was added anywhere.
    void* pMem = EntryPool().Allocate();
    KELTO_ASSERT(pMem, "Failed to allocate collision entry from mempool.");
    if (!pMem)
        return nullptr;
    Kelto_CollisionFX_Entry* pxEntry = new (pMem) Kelto_CollisionFX_Entry(xKey);
    // If the table cannot take the entry, its block goes back at once and the index never hears of
    // it.
    if (!Table().Add(pxEntry))
    {
        EntryPool().Deallocate(pxEntry);
        return nullptr;
    }
    // Has to follow the table's Add: the index holds the newest entry of a key, and this is now
    // the one the table would find first.
    Index().Insert(pxEntry);
    return pxEntry;
}

Kelto_CollisionFX_Entry* Kelto_CollisionFX_System::FindEntry(const Kelto_CollisionFX_Entry& xKey)
{
    return Index().Find(xKey.m_uGuid1, xKey.m_uGuid2, xKey.m_iType);
}

bool Kelto_CollisionFX_System::RemoveEntry(u32 uGuid1, u32 uGuid2, s32 iType, bool bImmediate)
{
    // Building a key puts the guids in stored order, so the caller may pass them either way round
    // for impacts and slides. One entry is removed per call, even where several share the key.
    Kelto_CollisionFX_Entry* pxEntry = Table().FindAndRemove(Kelto_CollisionFX_Entry(uGuid1, uGuid2, iType));
    if (!pxEntry)
        return false;
    Index().Remove(pxEntry);
    DestroyEntry(pxEntry, bImmediate);
    return true;
}

// Walks the whole table, since neither hash can find an entry by one guid alone. Both places are
// tested, because the ordering of the guids may have put it in either.
void Kelto_CollisionFX_System::RemoveEntriesOfGuid(u32 uGuid, bool bImmediate)
{
    EntryIterator xIt(&Table());
    while (!xIt.IsDone())
    {
        Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
        if (pxEntry->m_uGuid1 == uGuid || pxEntry->m_uGuid2 == uGuid)
        {
            xIt.RemoveCurrent();
            Index().Remove(pxEntry);
            DestroyEntry(pxEntry, bImmediate);
        }
        else
            xIt.Next();
    }
}

// The effects stop but stay in their entries until these expire, so a contact that goes on can
// start them again.
void Kelto_CollisionFX_System::StopAllEffects(bool bImmediate)
{
    for (EntryIterator xIt(&Table()); !xIt.IsDone(); xIt.Next())
        if (Kelto_CFX_Effect* pxEffect = xIt.GetCurrent()->m_pxEffect)
            pxEffect->Stop(bImmediate);
}

// The pointers are borrowed and hold only until the entry is removed or expires. The order is the
// table's, the one in which entries are sent.
void Kelto_CollisionFX_System::GetEntries(std::vector<Kelto_CollisionFX_Entry*>& raxEntries)
{
    raxEntries.clear();
    for (EntryIterator xIt(&Table()); !xIt.IsDone(); xIt.Next())
        raxEntries.push_back(xIt.GetCurrent());
}

u32 Kelto_CollisionFX_System::GetNumEntries() { return Table().GetNumEntries(); }

// Only ever brings the check forward. An entry that needs a later time asks for it again during
// the next walk.
void Kelto_CollisionFX_System::RequestCheckBy(float fTime)
{
    if (fTime < s_fNextCheckTime)
        s_fNextCheckTime = fTime;
}

float Kelto_CollisionFX_System::GetNextCheckTime() { return s_fNextCheckTime; }

float Kelto_CollisionFX_System::GetLastUpdateTime() { return s_fLastUpdateTime; }

void Kelto_CollisionFX_System::DumpTable()
{
    Kelto_DebugPrintf("Collision FX Table:  Number of entries: %u   (time = %.2f)\n", GetNumEntries(), Now());
    if (GetNumEntries() != 0)
    {
        Kelto_DebugPrintf("Num    Guid 1   Guid 2   Type      Start       Last      Slide    Destroy\n");
        u32 uNumber = 0;
        for (EntryIterator xIt(&Table()); !xIt.IsDone(); xIt.Next(), ++uNumber)
        {
            const Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
            Kelto_DebugPrintf("%3u: %8u %8u %6d %10.2f %10.2f %10.2f %10.2f\n", uNumber, pxEntry->m_uGuid1,
                              pxEntry->m_uGuid2, pxEntry->m_iType, pxEntry->m_fStartTime, pxEntry->m_fLastTime,
                              pxEntry->m_fSlideTime, pxEntry->m_fDestroyTime);
        }
    }
    Kelto_DebugPrintf("\n");
}

// ---------------------------------------------------------------------------
// Replication, server side

Kelto_BitPacker& Kelto_CollisionFX_System::GetBitPacker() { return UpdatePacker(); }

void Kelto_CollisionFX_System::PackClientUpdate(Kelto_BitPacker& rxPacker, bool& rbSent)
{
    Kelto_CollisionFX_ClientUpdate xUpdate;
    for (EntryIterator xIt(&Table()); !xIt.IsDone() && xUpdate.m_uNumEntries < Kelto_CollisionFX_ClientUpdate::uMAX_ENTRIES;
         xIt.Next())
    {
        const Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
        Kelto_CFX_Effect* pxEffect = pxEntry->m_pxEffect;
        // Inactive effects are left out, which is how clients come to stop them. Local ones are
        // skipped before a record is taken, so they use up no room in the message.
        if (!pxEffect || !pxEffect->IsActive() || pxEffect->HasFlags(KELTO_CFX_LOCAL_ONLY))
            continue;
        Kelto_CollisionFX_ClientUpdateEntry& rxRecord = xUpdate.m_axEntries[xUpdate.m_uNumEntries++];
        rxRecord.m_uGuid1 = pxEntry->m_uGuid1;
        rxRecord.m_uGuid2 = pxEntry->m_uGuid2;
        rxRecord.m_iType = pxEntry->m_iType;
        rxRecord.m_uFlags = pxEffect->GetFlags() & KELTO_CFX_STATE_BITS;
        rxRecord.m_xPosition = pxEffect->GetPosition();
        // Kinds without a part leave the record's defaults, and since a part sets its own start
        // bit, the bits and the filled fields agree.
        if (const Kelto_CFX_SoundPart* pxSound = pxEffect->GetSoundPart())
        {
            rxRecord.m_uSoundEventID = pxSound->m_uEventID;
            rxRecord.m_fVolume = pxSound->m_fVolume;
        }
        if (const Kelto_CFX_PFXPart* pxPFX = pxEffect->GetPFXPart())
        {
            rxRecord.m_uPFXEffectID = pxPFX->m_uTemplateID;
            rxRecord.m_uPFXFlags = pxPFX->m_uCreationFlags;
            rxRecord.m_xNormal = pxPFX->m_xNormal;
        }
        // Cleared after the flags were copied, so a start or move is reported once. Effects
        // skipped above, or beyond the entry limit, keep their bits for a later update.
        pxEffect->ClearFlags(KELTO_CFX_CHANGE_BITS);
    }
    if (xUpdate.m_uNumEntries == 0)
        return;
    xUpdate.Pack(rxPacker);
    rbSent = true;
}

void Kelto_CollisionFX_System::SendClientUpdateMessage()
{
    if (!s_pxCFXSystem || !IsReplicating())
        return;
    // An empty table sends nothing at all. Entries without an active effect still lead to a
    // message, with an empty body, and on clients that stops what is running.
    if (GetNumEntries() == 0)
        return;
    Kelto_BitPacker& rxPacker = s_pxCFXSystem->GetBitPacker();
    // The packer is shared and kept between calls, so bits of the previous update must go first.
    // The packed data is the packer's own and is copied into the message before the next use.
    rxPacker.Reset();
    bool bSent = false;
    s_pxCFXSystem->PackClientUpdate(rxPacker, bSent);
    u32 uSize = 0;
    const u8* pucData = nullptr;
    if (bSent)
        pucData = rxPacker.GetPackedData(uSize);
    SendToClients(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, pucData, uSize);
}

void Kelto_CollisionFX_System::SendCreateDecalMessage(const Kelto_DecalParameters& xParameters, const Kelto_Vector_3& xPosition,
                                                      const Kelto_Vector_3& xNormal, const Kelto_Vector_3* pxTangent)
{
    if (!IsReplicating())
        return;
    // A decal is sent at once as a message of its own. It makes no entry in the table, and no
    // later update moves or ends it.
    Kelto_CollisionFX_CreateDecal xDecal;
    xDecal.m_xParameters = xParameters;
    xDecal.m_xPosition = xPosition;
    xDecal.m_xNormal = xNormal;
    if (pxTangent)
        xDecal.SetTangent(*pxTangent);
    Kelto_BitPacker xPacker(uDECAL_PACKER_SIZE);
    xDecal.Pack(xPacker);
    u32 uSize = 0;
    const u8* pucData = xPacker.GetPackedData(uSize);
    SendToClients(KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL, pucData, uSize);
}

// ---------------------------------------------------------------------------
// Replication, client side. What a server sends is outside data: its malformed messages are
// reported through the limited reports, so a faulty or hostile server cannot flood the log.

void Kelto_CollisionFX_System::HandleClientUpdateMessage(const Kelto_Message* pxMessage)
{
    if (!s_pxCFXSystem)
        return;
    if (Kelto_Network::IsServer())
    {
        KELTO_ASSERT(0, "Server shouldn't be receiving CFX update messages");
        return;
    }
    if (!pxMessage)
        return;
    if (pxMessage->GetID() != KELTO_MSG_COLLISIONFX_CLIENTUPDATE)
    {
        KELTO_NET_REPORT("Wrong message ID");
        return;
    }
    const float fStamp = pxMessage->GetTime();
    // Updates more than a second behind the synced clock are dropped whole: a stamp of 99.5 at
    // synced time 101.0 gives -1.5, below -1.0. Younger ones that merely arrive out of order go on
    // as older updates.
    if (fStamp - Kelto_Timers::GetSyncedTime() < fOLDEST_MESSAGE_AGE)
        return;
    const bool bOlder = fStamp < s_fLastUpdateTime;
    if (!bOlder)
        s_fLastUpdateTime = fStamp;
    // A message without a body is valid. It skips the unpacking but not the walk below, which then
    // stops the effects not touched in this frame.
    if (pxMessage->GetDataSize() != 0)
        s_pxCFXSystem->UnpackHandleClientUpdateMessage(*pxMessage, bOlder);
    // A late update must not stop anything, as what it leaves out may have started since.
    if (bOlder)
        return;
    // What the newest update does not mention, the server no longer shows.
    const float fNow = Now();
    for (EntryIterator xIt(&Table()); !xIt.IsDone(); xIt.Next())
    {
        Kelto_CollisionFX_Entry* pxEntry = xIt.GetCurrent();
        // Handling a record touches its entry with the current game time, so any other time means
        // that it was not mentioned. The entry itself stays until its linger time ends.
        if (pxEntry->m_fLastTime != fNow && pxEntry->m_pxEffect)
            pxEntry->m_pxEffect->StopForClient();
    }
}

void Kelto_CollisionFX_System::UnpackHandleClientUpdateMessage(const Kelto_Message& xMessage, bool bOlder)
{
    const u32 uSize = xMessage.GetDataSize();
    Kelto_BitUnpacker xUnpacker(static_cast<const u8*>(xMessage.GetConstData()), uSize);
    Kelto_CollisionFX_ClientUpdate xUpdate;
    xUpdate.Unpack(xUnpacker);
    const u32 uBitsRead = xUnpacker.GetNextBit();
    // Accepts a body read to its last bit or into its last byte. With 3 bytes, 24 or 23 bits read
    // pass, while 15 give 15 / 8 + 1 = 2 and are reported. The records are applied in either case.
    if (uBitsRead != 8 * uSize && uBitsRead / 8 + 1 != uSize)
        KELTO_NET_REPORT("Kelto_CollisionFX_System::UnpackHandleClientUpdateMessage() - Didn't read all of the "
                         "bitpacked message data");
    for (u32 u = 0; u < xUpdate.m_uNumEntries; ++u)
        HandleClientUpdateEntry(xUpdate.m_axEntries[u], bOlder);
}

void Kelto_CollisionFX_System::HandleClientUpdateEntry(const Kelto_CollisionFX_ClientUpdateEntry& xRecord, bool bOlder)
{
    const Kelto_CollisionFX_Entry xKey(xRecord.m_uGuid1, xRecord.m_uGuid2, xRecord.m_iType);
    Kelto_CollisionFX_Entry* pxEntry = FindEntry(xKey);
    const bool bStarted = (xRecord.m_uFlags & (KELTO_CFX_SOUND_STARTED | KELTO_CFX_PFX_STARTED)) != 0;
    if (!pxEntry || IsFireAndForget(pxEntry->m_pxEffect))
    {
        // A mere change to an effect unknown here is ignored: the record then lacks the IDs needed
        // to build it, which come only with a start.
        if (!bStarted)
            return;
        Kelto_CollisionFX_Entry* pxNew = AllocateEntry(xKey);
        if (!pxNew)
            return;
        Kelto_CFX_Effect* pxEffect = CreateClientEffect(xRecord);
        if (!pxEffect)
        {
            // The entry is kept without an effect, so further records of this contact just touch
            // it and do not try to create one again until it has expired.
            pxNew->Touch(fCLIENT_TOUCH_TIME);
            return;
        }
        if (Kelto_CFX_PFXPart* pxPFX = pxEffect->GetPFXPart())
            pxPFX->m_uCreationFlags |= xRecord.m_uPFXFlags;
        pxEffect->StartAt(xRecord.m_xPosition, xRecord.m_xNormal);
        pxNew->SetEffect(pxEffect);
        pxNew->Touch(pxEffect->GetLingerTime());
        return;
    }
    Kelto_CFX_Effect* pxEffect = pxEntry->m_pxEffect;
    // For an entry that exists, a late update only counts as a sign of life. Its position, volume
    // or start could be behind what a newer one has already set.
    if (bOlder || !pxEffect)
    {
        pxEntry->Touch(fCLIENT_TOUCH_TIME);
        return;
    }
    if (bStarted)
    {
        // IDs, flags and volume are replaced before the stop and the start, so StartAt plays the
        // new event and template, while the old ones are stopped through their running handles.
        ApplySoundUpdate(xRecord, *pxEffect);
        ApplyPFXUpdate(xRecord, *pxEffect);
        pxEffect->StopForClient();
        pxEffect->StartAt(xRecord.m_xPosition, xRecord.m_xNormal);
    }
    else
    {
        const u32 uFlags = xRecord.m_uFlags;
        // Only fields named by a change bit are passed on. The others hold the record's defaults,
        // which must not overwrite good values.
        pxEffect->UpdateFromClient((uFlags & KELTO_CFX_POSITION_CHANGED) ? &xRecord.m_xPosition : nullptr,
                                   (uFlags & KELTO_CFX_NORMAL_CHANGED) ? &xRecord.m_xNormal : nullptr,
                                   (uFlags & KELTO_CFX_VOLUME_CHANGED) ? &xRecord.m_fVolume : nullptr);
    }
    pxEntry->Touch(pxEffect->GetLingerTime());
}

void Kelto_CollisionFX_System::ApplySoundUpdate(const Kelto_CollisionFX_ClientUpdateEntry& xRecord, Kelto_CFX_Effect& rxEffect)
{
    Kelto_CFX_SoundPart* pxSound = rxEffect.GetSoundPart();
    if (!(xRecord.m_uFlags & KELTO_CFX_SOUND_STARTED) || !pxSound)
        return;
    pxSound->m_uEventID = xRecord.m_uSoundEventID;
    // The volume is stored but not applied to the playing sound, because the caller stops that one
    // next and starts it anew with this value.
    pxSound->SetVolume(rxEffect, xRecord.m_fVolume, false);
}

void Kelto_CollisionFX_System::ApplyPFXUpdate(const Kelto_CollisionFX_ClientUpdateEntry& xRecord, Kelto_CFX_Effect& rxEffect)
{
    Kelto_CFX_PFXPart* pxPFX = rxEffect.GetPFXPart();
    if (!(xRecord.m_uFlags & KELTO_CFX_PFX_STARTED) || !pxPFX)
        return;
    pxPFX->m_uTemplateID = xRecord.m_uPFXEffectID;
    // Replaces the flags instead of adding to them, so that a bit dropped by the server is dropped
    // here as well.
    pxPFX->m_uCreationFlags = xRecord.m_uPFXFlags;
}

Kelto_CFX_Effect* Kelto_CollisionFX_System::CreateClientEffect(const Kelto_CollisionFX_ClientUpdateEntry& xRecord)
{
    // The client does not know which kind the server uses, so it builds the one with both parts
    // and fills in whatever IDs came. Failure to allocate gives null, which the caller handles.
    // The decal of the richest kind arrives in its own message.
    return new (std::nothrow) Kelto_CFX_Effect_PFX_SoundEvent(xRecord.m_uPFXEffectID, xRecord.m_uSoundEventID,
                                                              KELTO_CFX_FOLLOW_POSITION | KELTO_CFX_FOLLOW_NORMAL,
                                                              xRecord.m_fVolume);
}

void Kelto_CollisionFX_System::HandleCreateDecalMessage(const Kelto_Message* pxMessage)
{
    if (Kelto_Network::IsServer())
    {
        KELTO_ASSERT(0, "Server shouldn't be receiving CFX create decal messages");
        return;
    }
    if (!pxMessage)
        return;
    if (pxMessage->GetID() != KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL)
    {
        KELTO_NET_REPORT("Wrong message ID");
        return;
    }
    if (pxMessage->GetDataSize() == 0)
        return;
    // Unlike the update handler this one needs no system instance: the decal goes straight to the
    // decal system.
    Kelto_BitUnpacker xUnpacker(static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize());
    Kelto_CollisionFX_CreateDecal xDecal;
    xDecal.Unpack(xUnpacker);
    // A short body reads zeros past its end: no bits remain then.
    const u32 uRemaining = xUnpacker.GetNextBit() < 8 * pxMessage->GetDataSize() ? xUnpacker.GetNumBitsRemaining() : 0;
    // Bits are padded to whole bytes, so up to 7 may be left over and must be zero. In a 12-byte
    // body of which 93 bits were read, the last 3 are checked; 8 or more left over are reported
    // unseen. The decal is created in each of these cases.
    if (uRemaining >= 8)
        KELTO_NET_REPORT("Didn't read all of the bitpacked message data");
    else if (uRemaining != 0 && xUnpacker.Unpack(uRemaining) != 0)
        KELTO_NET_REPORT("Didn't read all of the bitpacked message data");
    if (xDecal.m_bHasTangent)
        Kelto_Decal_System::CreateDecal(
            Kelto_Decal(Kelto_Decal::SOURCE_SET, xDecal.m_xPosition, xDecal.m_xNormal, xDecal.m_xTangent, xDecal.m_xParameters));
    else
        Kelto_Decal_System::CreateDecal(Kelto_Decal(Kelto_Decal::SOURCE_SET, xDecal.m_xPosition, xDecal.m_xNormal, xDecal.m_xParameters));
}
