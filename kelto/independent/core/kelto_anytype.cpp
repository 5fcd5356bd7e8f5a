/*
 * Keeps the value of a variant in a holder taken from one of three pools by size, and converts
 * variants to and from chunk streams and text. Releasing a holder works out its pool again from
 * its size, so allocation and release depend on the same thresholds. A stored record is a version,
 * a kind and a payload, and a set stores its elements as complete records, which makes reading,
 * writing and printing recursive. Reading drops the old value and then adopts a new holder.
 * Resetting, reading, writing and printing each switch on the kind, so a new kind has to be added
 * to all of them.
 */
#include "kelto/independent/core/kelto_anytype.h"

#include <mutex>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/core/kelto_anytype_poolkeeper.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"
#include "kelto/independent/core/kelto_enumerationnames.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_network.h"

using namespace Kelto_Any_Types;

// ---------------------------------------------------------------------------
// Holder pools

namespace
{
// The pools are built in place on first use and never destroyed: a variant
// held by another file's static object may be released after this file's
// statics are gone. A pool gives its blocks back once they are empty, so
// nothing is left at exit when every variant has gone.
template <u32 uElementSize, u32 uElementsPerBlock, int iLine>
Kelto_MemPool& GetPool()
{
    // The alignment has to be asked for, because a plain byte array need not be aligned for the
    // object built in it.
    alignas(Kelto_MemPool) static unsigned char s_aucStorage[sizeof(Kelto_MemPool)];
    // A local static is initialised once even when threads race to it. The constructor takes the
    // count per block before the element size, the reverse of the template's order. The line
    // number is a template argument too, so two accessors with equal sizes would still get
    // separate pools.
    static Kelto_MemPool* s_pxPool = ::new (s_aucStorage) Kelto_MemPool(uElementsPerBlock, uElementSize, __FILE__, iLine);
    return *s_pxPool;
}

Kelto_MemPool& SmallPool()
{
    // The line passed is this accessor's own, so each pool is labelled with the place that asks
    // for it and not with the shared template.
    return GetPool<KELTO_ANY_POOL_SMALL, 2048, __LINE__>();
}
Kelto_MemPool& MediumPool()
{
    return GetPool<KELTO_ANY_POOL_MEDIUM, 1024, __LINE__>();
}
Kelto_MemPool& LargePool()
{
    return GetPool<KELTO_ANY_POOL_LARGE, 128, __LINE__>();
}

// The pools exist before any variant can be made.
struct PoolStarter
{
    // Calling each accessor is enough to build its pool. If another file's statics are initialised
    // earlier and need a pool, GetPool builds it at that moment and these calls find it ready.
    PoolStarter()
    {
        SmallPool();
        MediumPool();
        LargePool();
    }
} s_xPoolStarter;

// Picks the smallest pool that fits, with inclusive limits: a size equal to KELTO_ANY_POOL_SMALL
// goes to the small pool and one byte more goes to the medium one. The tests rely on the three
// limits rising in this order. Allocation and release both come through here, which is how a block
// gets back to the pool it came from.
Kelto_MemPool* ChoosePool(u32 uSize)
{
    if (uSize <= KELTO_ANY_POOL_SMALL)
        return &SmallPool();
    if (uSize <= KELTO_ANY_POOL_MEDIUM)
        return &MediumPool();
    if (uSize <= KELTO_ANY_POOL_LARGE)
        return &LargePool();
    // Null means the size is beyond the largest pool; there is no fallback to the general heap.
    return nullptr;
}

// The keepers alive and the element each pool lends them while there are any.
struct KeeperState
{
    // Guards the count and the elements together, so that a change of the count from or to zero
    // and the pool calls it causes are one step for other threads.
    std::mutex m_xMutex;
    u32 m_uKeepers = 0;
    // Indexed as in KeptPool. A null entry means nothing is held from that pool.
    void* m_apElement[3] = {};
};
// Never destroyed, as the pools are not: a keeper may outlive this file's statics.
KeeperState& Keepers()
{
    alignas(KeeperState) static unsigned char s_aucStorage[sizeof(KeeperState)];
    static KeeperState* s_pxState = ::new (s_aucStorage) KeeperState;
    return *s_pxState;
}
Kelto_MemPool& KeptPool(u32 uIndex)
{
    // The order has to match m_apElement, because the destructor returns each element to the pool
    // of the same index. Any index above 1 gives the large pool.
    return uIndex == 0 ? SmallPool() : uIndex == 1 ? MediumPool() : LargePool();
}
} // namespace

// One element out of each pool is enough to keep it from becoming empty, so its last block is not
// given back and allocated again each time the number of variants falls to zero and rises.
Kelto_Any_PoolKeeper::Kelto_Any_PoolKeeper()
{
    KeeperState& rxState = Keepers();
    const std::lock_guard<std::mutex> xGuard(rxState.m_xMutex);
    // Tests the count before the increment: the first keeper sees 0 and goes on to allocate, a
    // second sees 1 and returns.
    if (rxState.m_uKeepers++ != 0)
        return;
    // Done under the lock, so a second keeper cannot finish constructing before the elements are
    // held.
    for (u32 u = 0; u < 3; ++u)
        rxState.m_apElement[u] = KeptPool(u).Allocate();
}

Kelto_Any_PoolKeeper::~Kelto_Any_PoolKeeper()
{
    KeeperState& rxState = Keepers();
    const std::lock_guard<std::mutex> xGuard(rxState.m_xMutex);
    // Tests the count after the decrement: going from 2 to 1 returns here, going from 1 to 0 gives
    // the elements back.
    if (--rxState.m_uKeepers != 0)
        return;
    for (u32 u = 0; u < 3; ++u)
    {
        // Skips a pool whose Allocate returned null.
        if (rxState.m_apElement[u])
            KeptPool(u).Deallocate(rxState.m_apElement[u]);
        rxState.m_apElement[u] = nullptr;
    }
}

// Gives the size of the block a value of uSize would occupy, which may be larger than uSize. Zero
// means that no pool takes it.
u32 AnyBase::GetPoolElementSize(u32 uSize)
{
    const Kelto_MemPool* pxPool = ChoosePool(uSize);
    return pxPool ? pxPool->GetElementSize() : 0;
}

// Returns raw memory in which the caller has to construct the holder. The size given here must
// lead to the same pool as the holder's GetSize later does, or Destroy would hand the block to the
// wrong one.
void* AnyBase::AllocateHolder(u32 uSize)
{
    Kelto_MemPool* pxPool = ChoosePool(uSize);
    if (!pxPool)
    {
        KELTO_ASSERT(false, "Any< T >::Create - need to add a larger mempool to support types of this size");
        return nullptr;
    }
    return pxPool->Allocate();
}

void AnyBase::Destroy(AnyBase* pxHolder)
{
    if (!pxHolder)
        return;
    // Has to be read before the destructor runs, because the holder cannot be asked anything
    // afterwards.
    const u32 uSize = pxHolder->GetSize();
    // Ends the holder's life without freeing its memory, which belongs to a pool and must not go
    // through delete.
    pxHolder->~AnyBase();
    Kelto_MemPool* pxPool = ChoosePool(uSize);
    if (!pxPool)
    {
        KELTO_ASSERT(false, "AnyBase::Destroy - attempting to deallocate memory that can't fit in any of our mempools.");
        return;
    }
    // The pool needs the address it gave out, so AnyBase has to sit at the very start of a holder.
    pxPool->Deallocate(pxHolder);
}

// ---------------------------------------------------------------------------
// Values

bool Kelto_Any_ValuesEqual(const Kelto_Any_Set& a, const Kelto_Any_Set& b)
{
    if (&a == &b)
        return true;
    // Has to come before the loop, which indexes both sets with the size of the first.
    if (a.GetSize() != b.GetSize())
        return false;
    // Compares position by position, so order counts: 1, 2 and 2, 1 already differ at index 0.
    // Elements that are sets themselves lead back here through the variant's comparison.
    for (u32 u = 0; u < a.GetSize(); ++u)
        if (!(a[u] == b[u]))
            return false;
    return true;
}

// Each handle owns its fetcher alone. Copying clones it, so both destructors can delete without
// touching the same object, and an empty handle copies as empty.
Kelto_Blackboard_FetcherHandle::Kelto_Blackboard_FetcherHandle(const Kelto_Blackboard_FetcherHandle& xOther)
    : m_pxFetcher(xOther.m_pxFetcher ? xOther.m_pxFetcher->Clone() : nullptr)
{
}

Kelto_Blackboard_FetcherHandle& Kelto_Blackboard_FetcherHandle::operator=(const Kelto_Blackboard_FetcherHandle& xOther)
{
    // Without this test, self-assignment would delete the fetcher and then try to clone it.
    if (this == &xOther)
        return *this;
    delete m_pxFetcher;
    m_pxFetcher = xOther.m_pxFetcher ? xOther.m_pxFetcher->Clone() : nullptr;
    return *this;
}

Kelto_Blackboard_FetcherHandle::~Kelto_Blackboard_FetcherHandle()
{
    // Deleting null does nothing, so an empty handle needs no test. A fetcher held here must have
    // been made with new, whether it came from Clone or from Adopt.
    delete m_pxFetcher;
}

Kelto_Blackboard* Kelto_Blackboard_FetcherHandle::Fetch(u32 uBlackboardHashID) const
{
    // An empty handle is a normal state and gives null, so callers have to test the result.
    return m_pxFetcher ? m_pxFetcher->Fetch(uBlackboardHashID) : nullptr;
}

// Takes ownership of the pointer itself, without a clone, so the caller must not delete it or give
// it to a second handle. Null empties the handle.
void Kelto_Blackboard_FetcherHandle::Adopt(Kelto_BlackboardFetcher* pxFetcher)
{
    // Adopting the pointer already held has to be a no-op, since the delete below would destroy
    // the object being kept.
    if (pxFetcher == m_pxFetcher)
        return;
    delete m_pxFetcher;
    m_pxFetcher = pxFetcher;
}

void Kelto_Any_Enumeration::AppendToString(const Kelto_Any_Enumeration& xValue, Kelto_String& rxOut)
{
    // The signed value is passed on as the same 32 bits, so -1 is looked up as 0xFFFFFFFF.
    const Kelto_EnumerationValue xNamed = {static_cast<u32>(xValue.m_iValue), xValue.m_uEnumerationType};
    Kelto_EnumerationNames::GetValueName(xNamed, rxOut);
}

// ---------------------------------------------------------------------------
// Variant

void Kelto_Any_Type::CheckKnownType(bool bConstructing) const
{
    // Both branches test the same condition; the flag only chooses whether the message speaks of
    // construction or of assignment.
    if (bConstructing)
        KELTO_ASSERT(GetType() != Kelto_Any_Types::TYPE_UNKNOWN, "Kelto_Any_Type::Kelto_Any_Type - unknown type");
    else
        KELTO_ASSERT(GetType() != Kelto_Any_Types::TYPE_UNKNOWN, "Kelto_Any_Type::operator= - unknown type");
}

Kelto_Any_Type& Kelto_Any_Type::operator=(const Kelto_Any_Type& xOther)
{
    // Equal pointers mean either the same variant or two empty ones. For the same variant, going
    // on would release the holder that is about to be cloned.
    if (m_pxHolder == xOther.m_pxHolder)
        return *this;
    Release();
    m_pxHolder = xOther.m_pxHolder ? xOther.m_pxHolder->Clone() : nullptr;
    // Taken from the holder that was really obtained: if the clone is null the tag becomes
    // TYPE_NONE, so tag and holder agree.
    m_uType = m_pxHolder ? xOther.m_uType : TYPE_NONE;
    return *this;
}

bool Kelto_Any_Type::operator==(const Kelto_Any_Type& xOther) const
{
    if (m_pxHolder && xOther.m_pxHolder)
        return m_pxHolder->IsEqual(*xOther.m_pxHolder);
    // Reached when at least one side is empty: two empty variants are equal, an empty and a filled
    // one are not.
    return !m_pxHolder && !xOther.m_pxHolder;
}

// Clears the value but keeps the kind. A hash ID keeps its category, an object its classification
// and an enumeration its type, because these say what the value may refer to. An empty variant
// stays empty.
void Kelto_Any_Type::ResetToDefault()
{
    switch (GetType())
    {
    case TYPE_INT: Assign(s32(0)); break;
    case TYPE_FLOAT: Assign(0.0f); break;
    case TYPE_BOOL: Assign(false); break;
    case TYPE_VECTOR: Assign(Kelto_Vector_3(0.0f, 0.0f, 0.0f)); break;
    case TYPE_BLUEPRINT: Assign(Kelto_Blueprint_System::s_xEmptyBlueprint); break;
    case TYPE_BLUEPRINT_PARAM: Assign(Kelto_Blueprint_System::s_xEmptyBlueprintParam); break;
    // The casts in these cases matter: a bare 0 is an int and would turn the variant into another
    // kind.
    case TYPE_USHORT: Assign(u16(0)); break;
    case TYPE_UCHAR: Assign(u8(0)); break;
    case TYPE_GUID: Assign(Kelto_Any_Guid()); break;
    case TYPE_HASH_ID:
    {
        // Points into the holder that Assign is about to replace. The new value is complete before
        // Assign is entered, so the category is read in time; the object and enumeration cases
        // rely on the same order.
        const Kelto_Any_HashID* pxOld = GetValuePointer<Kelto_Any_HashID>();
        Assign(Kelto_Any_HashID(0, pxOld->m_uCategory));
        break;
    }
    case TYPE_BLACKBOARD_VAR: Assign(Kelto_Any_BlackboardVar()); break;
    case TYPE_OBJECT:
    {
        const Kelto_Any_Object* pxOld = GetValuePointer<Kelto_Any_Object>();
        Assign(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, pxOld->m_uClassification));
        break;
    }
    // The identity rotation has w at 1; four zeros would not be a rotation at all.
    case TYPE_ORIENTATION: Assign(Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)); break;
    case TYPE_ENUMERATION:
    {
        const Kelto_Any_Enumeration* pxOld = GetValuePointer<Kelto_Any_Enumeration>();
        Assign(Kelto_Any_Enumeration(0, pxOld->m_uEnumerationType));
        break;
    }
    case TYPE_SET: Assign(Kelto_Any_Set()); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Stored form

namespace
{
// The argument's type picks the holder, so the declared type of a local at the call decides the
// kind of the variant: a u16 and a u8 with the same number become different kinds.
template <class T>
AnyBase* MakeHolder(const T& tValue)
{
    return Any<T>::Create(tValue);
}

// The kinds whose payload reads the same in the first layout and in the
// versioned record. False where the kind is not one of them.
bool ReadPlainPayload(Kelto_Chunk_Stream& xStream, s32 iKind, AnyBase*& rpxHolder)
{
    switch (iKind)
    {
    case TYPE_INT: { s32 i = 0; xStream >> i; rpxHolder = MakeHolder(i); return true; }
    case TYPE_FLOAT: { f32 f = 0.0f; xStream >> f; rpxHolder = MakeHolder(f); return true; }
    // A flag is stored as one byte, and any value but 0 reads as true.
    case TYPE_BOOL: { u8 uc = 0; xStream >> uc; rpxHolder = MakeHolder(uc != 0); return true; }
    case TYPE_VECTOR:
    {
        Kelto_Vector_3 x(0.0f, 0.0f, 0.0f);
        xStream >> x.x >> x.y >> x.z;
        rpxHolder = MakeHolder(x);
        return true;
    }
    case TYPE_BLUEPRINT:
    {
        Kelto_Any_Blueprint x;
        xStream >> x.m_uTypeHashID >> x.m_uBlueprintHashID;
        rpxHolder = MakeHolder(x);
        return true;
    }
    case TYPE_BLUEPRINT_PARAM:
    {
        Kelto_Any_BlueprintParam x;
        // The fields are read one by one in the order WriteToChunkStream puts them, so the stored
        // form does not depend on how the struct is laid out in memory.
        xStream >> x.m_uTypeHashID >> x.m_uBlueprintHashID >> x.m_uParamHashID;
        rpxHolder = MakeHolder(x);
        return true;
    }
    case TYPE_USHORT: { u16 u = 0; xStream >> u; rpxHolder = MakeHolder(u); return true; }
    case TYPE_UCHAR: { u8 u = 0; xStream >> u; rpxHolder = MakeHolder(u); return true; }
    case TYPE_GUID: { Kelto_Any_Guid x; xStream >> x.m_uGuid; rpxHolder = MakeHolder(x); return true; }
    // Neither the stream nor the holder pointer has been touched here, so the caller can still
    // report the kind as unknown.
    default: return false;
    }
}
} // namespace

void Kelto_Any_Type::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Drops the result. A caller that has to know about a damaged record uses
    // ReadCheckedFromChunkStream, which reads in the same way.
    ReadRecord(xStream, 0);
}

bool Kelto_Any_Type::ReadCheckedFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // After false the variant is not necessarily empty: a set with a bad element is kept and still
    // reported as a failure.
    return ReadRecord(xStream, 0);
}

// Reads one complete record; uDepth is the number of sets around it, 0 for a record of its own.
bool Kelto_Any_Type::ReadRecord(Kelto_Chunk_Stream& xStream, u32 uDepth)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Comes before the version is judged, so a refused record leaves the variant empty instead of
    // keeping its old value.
    Release();
    // Versions 0 and 1 are both read here and differ only in how a hash ID's category is treated.
    if (uVersion > 1)
    {
        KELTO_ASSERTF(false, "Kelto_Any_Type::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    s32 iKind = 0;
    xStream >> iKind;
    switch (iKind)
    {
    // An empty variant has no payload, and reading one is a success.
    case TYPE_NONE: return true;
    // This kind carries a hash without a category. It becomes an ordinary hash ID of category 0,
    // so it is not written back in its old form.
    case TYPE_OLD_HASH:
    {
        u32 uHash = 0;
        xStream >> uHash;
        Adopt(MakeHolder(Kelto_Any_HashID(uHash, 0)));
        return true;
    }
    case TYPE_HASH_ID:
    {
        Kelto_Any_HashID xValue;
        xStream >> xValue.m_uHashID >> xValue.m_uCategory;
        // Category 1 of the first layout is the AI framework's 0xC14CFFC2 today.
        if (uVersion == 0 && xValue.m_uCategory == 1)
            xValue.m_uCategory = 0xC14CFFC2u;
        Adopt(MakeHolder(xValue));
        return true;
    }
    case TYPE_BLACKBOARD_VAR:
    {
        Kelto_Any_BlackboardVar xValue;
        xStream >> xValue.m_uBlackboardHashID >> xValue.m_uVariableHashID;
        Adopt(MakeHolder(xValue));
        return true;
    }
    case TYPE_OBJECT:
    {
        Kelto_Any_Object xValue;
        // Goes through a signed number because the writer stores it so; the cast back restores the
        // same bits, with -1 becoming 0xFFFFFFFF.
        s32 iClassification = 0;
        xStream >> xValue.m_uGuid >> iClassification;
        xValue.m_uClassification = static_cast<u32>(iClassification);
        Adopt(MakeHolder(xValue));
        return true;
    }
    case TYPE_ORIENTATION:
    {
        Kelto_Quat xValue(0.0f, 0.0f, 0.0f, 1.0f);
        xStream >> xValue.x >> xValue.y >> xValue.z >> xValue.w;
        Adopt(MakeHolder(xValue));
        return true;
    }
    case TYPE_ENUMERATION:
    {
        Kelto_Any_Enumeration xValue;
        xStream >> xValue.m_iValue >> xValue.m_uEnumerationType;
        Adopt(MakeHolder(xValue));
        return true;
    }
    case TYPE_SET:
    {
        // Bounds the recursion that stored data can cause. With a limit of 2, a set inside a set
        // would still be read, at depth 1, and a set inside that one refused.
        if (uDepth >= MAX_SET_DEPTH)
        {
            KELTO_ASSERTF(false, "Kelto_Any_Type::ReadFromChunkStream - sets nested deeper than %u", MAX_SET_DEPTH);
            return false;
        }
        u32 uCount = 0;
        xStream >> uCount;
        // Every element is a record of its own: a count the data cannot hold is damage,
        // refused before anything is reserved.
        const u64 uNeeded = static_cast<u64>(uCount) * MIN_RECORD_BYTES;
        const u32 uBytesLeft = xStream.GetBytesLeft();
        // The product is formed in 64 bits because it could wrap in 32: 0x20000000 elements at 8
        // bytes each come to 0x100000000, which would be cut to 0 and pass.
        if (uNeeded > uBytesLeft)
        {
            KELTO_ASSERTF(false, "Kelto_Any_Type::ReadFromChunkStream - set of %u elements needs more than the %u bytes left",
                          uCount, uBytesLeft);
            return false;
        }
        Kelto_Any_Set xSet;
        xSet.Reserve(uCount);
        bool bAllRead = true;
        for (u32 u = 0; u < uCount; ++u)
        {
            Kelto_Any_Type xElement;
            // The read stands on the left of the && so that it runs even after an earlier failure.
            // The other way round, the first bad element would stop the rest from being read.
            bAllRead = xElement.ReadRecord(xStream, uDepth + 1) && bAllRead;
            // An element that failed is added as well, so the later ones keep their positions.
            xSet.PushBack(xElement);
        }
        // The set is kept even when some element failed; only the return value tells the
        // difference.
        Adopt(MakeHolder(xSet));
        return bAllRead;
    }
    default:
    {
        AnyBase* pxHolder = nullptr;
        // An unknown kind has a payload of unknown length, so nothing is skipped and the stream
        // stays just behind the kind.
        if (!ReadPlainPayload(xStream, iKind, pxHolder))
        {
            KELTO_ASSERT(false, "Kelto_Any_Type::ReadFromChunkStream - type not recognised");
            return false;
        }
        Adopt(pxHolder);
        return true;
    }
    }
}

void Kelto_Any_Type::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const u32 uVersion = 1;
    const u32 uKind = GetType();
    // These two words open every record, including that of an empty variant, which consists of
    // nothing else. The payloads below have to match ReadRecord field for field.
    xStream << uVersion << static_cast<s32>(uKind);
    switch (uKind)
    {
    case TYPE_NONE: return;
    case TYPE_INT: xStream << *GetValuePointer<s32>(); return;
    case TYPE_FLOAT: xStream << *GetValuePointer<f32>(); return;
    // Written as one byte of 0 or 1, since the size of bool is up to the compiler.
    case TYPE_BOOL: xStream << static_cast<u8>(*GetValuePointer<bool>() ? 1 : 0); return;
    case TYPE_VECTOR:
    {
        const Kelto_Vector_3& x = *GetValuePointer<Kelto_Vector_3>();
        xStream << x.x << x.y << x.z;
        return;
    }
    case TYPE_BLUEPRINT:
    {
        const Kelto_Any_Blueprint& x = *GetValuePointer<Kelto_Any_Blueprint>();
        xStream << x.m_uTypeHashID << x.m_uBlueprintHashID;
        return;
    }
    case TYPE_BLUEPRINT_PARAM:
    {
        const Kelto_Any_BlueprintParam& x = *GetValuePointer<Kelto_Any_BlueprintParam>();
        xStream << x.m_uTypeHashID << x.m_uBlueprintHashID << x.m_uParamHashID;
        return;
    }
    case TYPE_USHORT: xStream << *GetValuePointer<u16>(); return;
    case TYPE_UCHAR: xStream << *GetValuePointer<u8>(); return;
    case TYPE_GUID: xStream << GetValuePointer<Kelto_Any_Guid>()->m_uGuid; return;
    case TYPE_HASH_ID:
    {
        const Kelto_Any_HashID& x = *GetValuePointer<Kelto_Any_HashID>();
        xStream << x.m_uHashID << static_cast<s32>(x.m_uCategory);
        return;
    }
    case TYPE_BLACKBOARD_VAR:
    {
        const Kelto_Any_BlackboardVar& x = *GetValuePointer<Kelto_Any_BlackboardVar>();
        xStream << x.m_uBlackboardHashID << x.m_uVariableHashID;
        return;
    }
    case TYPE_OBJECT:
    {
        const Kelto_Any_Object& x = *GetValuePointer<Kelto_Any_Object>();
        xStream << x.m_uGuid << static_cast<s32>(x.m_uClassification);
        return;
    }
    case TYPE_ORIENTATION:
    {
        const Kelto_Quat& x = *GetValuePointer<Kelto_Quat>();
        xStream << x.x << x.y << x.z << x.w;
        return;
    }
    case TYPE_ENUMERATION:
    {
        const Kelto_Any_Enumeration& x = *GetValuePointer<Kelto_Any_Enumeration>();
        xStream << x.m_iValue << x.m_uEnumerationType;
        return;
    }
    case TYPE_SET:
    {
        const Kelto_Any_Set& xSet = *GetValuePointer<Kelto_Any_Set>();
        // The count comes first, then a full record for each element with a version and kind of
        // its own. A set of two ints takes nine words: version, kind and count, then three words
        // for each int.
        xStream << xSet.GetSize();
        for (u32 u = 0; u < xSet.GetSize(); ++u)
            xSet[u].WriteToChunkStream(xStream);
        return;
    }
    default:
        KELTO_ASSERT(false, "Kelto_Any_Type::WriteToChunkStream - type not recognised");
        return;
    }
}

// This layout has no version word and begins with the kind, so the caller has to know which layout
// it is reading. The variant is emptied first and stays empty on failure.
bool Kelto_Any_Type::OldReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Release();
    s32 iKind = 0;
    xStream >> iKind;
    if (iKind == TYPE_NONE)
        return true;
    // Has to be handled here, because ReadRecord would read a category after the hash of
    // TYPE_HASH_ID.
    if (iKind == TYPE_HASH_ID || iKind == TYPE_OLD_HASH)
    {
        // The first layout kept the hash alone.
        u32 uHash = 0;
        xStream >> uHash;
        Adopt(MakeHolder(Kelto_Any_HashID(uHash, 0)));
        return true;
    }
    // Compared as signed numbers, so a negative kind fails at the lower limit.
    if (iKind < s32(TYPE_INT) || iKind > s32(TYPE_HASH_ID))
    {
        KELTO_ASSERT(false, "Kelto_Any_Type::OldReadFromChunkStream - type not recognised");
        return false;
    }
    // Kinds 2 to 11 carry the payload of the versioned record.
    AnyBase* pxHolder = nullptr;
    // A second check behind the range: a kind that ReadPlainPayload does not know leaves the
    // variant empty.
    if (!ReadPlainPayload(xStream, iKind, pxHolder))
        return false;
    Adopt(pxHolder);
    return true;
}

// ---------------------------------------------------------------------------
// Text form

namespace
{
// The format must use exactly one unsigned number; smaller types are widened by the parameter.
void AppendFormatted(Kelto_String& rxOut, const char* szFormat, u32 uValue)
{
    // Ample for the formats used here: a u32 needs at most ten digits, or ten characters as 0x and
    // eight hex digits.
    char acBuffer[64];
    Kelto_PrintfToBfr(acBuffer, szFormat, sizeof(acBuffer), true, uValue);
    rxOut += acBuffer;
}
void AppendFloat(Kelto_String& rxOut, f32 fValue)
{
    // The longest finite f32 has 39 digits before the point; with sign, point, two decimals and
    // terminator that makes 44 characters.
    char acBuffer[64];
    Kelto_PrintfToBfr(acBuffer, "%0.2f", sizeof(acBuffer), true, static_cast<double>(fValue));
    rxOut += acBuffer;
}
void AppendFloats(Kelto_String& rxOut, const f32* pfValues, u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        // The separator goes before each number but the first, so 1, 0.5 and 0 give "1.00, 0.50,
        // 0.00".
        if (u)
            rxOut += ", ";
        AppendFloat(rxOut, pfValues[u]);
    }
}

// "type.blueprint" of a blueprint reference; the blueprint when its name was
// written, null when the text already says why there is none.
const Kelto_Blueprint* AppendBlueprintName(Kelto_String& rxOut, bool bSet, u32 uTypeHashID, u32 uBlueprintHashID)
{
    if (!bSet)
    {
        rxOut += "*unset*";
        return nullptr;
    }
    if (!Kelto_Blueprint_System::HasType(uTypeHashID))
    {
        rxOut += "NOT FOUND";
        return nullptr;
    }
    // The type is shown by its hash and the blueprint by its name, so a type hash of 42 gives
    // "0x0000002A." and then the name.
    AppendFormatted(rxOut, "0x%08X", uTypeHashID);
    rxOut += ".";
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uTypeHashID, uBlueprintHashID);
    // When the blueprint is missing, the text ends here and the null returned keeps the caller
    // from adding a parameter.
    rxOut += pxBlueprint ? pxBlueprint->GetName() : "NOT FOUND";
    return pxBlueprint;
}
} // namespace

// Adds to what rxOut already holds and does not clear it, which is what lets a set print its
// elements into the same string.
void Kelto_Any_Type::AppendToString(Kelto_String& rxOut) const
{
    switch (GetType())
    {
    // An empty variant adds no text, not even a marker.
    case TYPE_NONE:
    case TYPE_UNKNOWN: return;
    case TYPE_INT: rxOut.AppendInt(*GetValuePointer<s32>()); return;
    case TYPE_FLOAT: AppendFloat(rxOut, *GetValuePointer<f32>()); return;
    case TYPE_BOOL: rxOut += *GetValuePointer<bool>() ? "true" : "false"; return;
    case TYPE_VECTOR:
    {
        const Kelto_Vector_3& x = *GetValuePointer<Kelto_Vector_3>();
        // Copied into an array because AppendFloats steps through consecutive numbers, which
        // separate members do not promise.
        const f32 af[3] = {x.x, x.y, x.z};
        AppendFloats(rxOut, af, 3);
        return;
    }
    case TYPE_BLUEPRINT:
    {
        const Kelto_Any_Blueprint& x = *GetValuePointer<Kelto_Any_Blueprint>();
        AppendBlueprintName(rxOut, x.IsSet(), x.m_uTypeHashID, x.m_uBlueprintHashID);
        return;
    }
    case TYPE_BLUEPRINT_PARAM:
    {
        const Kelto_Any_BlueprintParam& x = *GetValuePointer<Kelto_Any_BlueprintParam>();
        const Kelto_Blueprint* pxBlueprint = AppendBlueprintName(rxOut, x.IsSet(), x.m_uTypeHashID, x.m_uBlueprintHashID);
        if (!pxBlueprint)
            return;
        rxOut += ".";
        const Kelto_Blueprint_Parameter* pxParameter = pxBlueprint->FindParameter(x.m_uParamHashID, true);
        if (pxParameter)
            AppendFormatted(rxOut, "0x%08X", pxParameter->m_uHashID);
        else
            rxOut += "NOT FOUND";
        return;
    }
    case TYPE_USHORT: AppendFormatted(rxOut, "%u", *GetValuePointer<u16>()); return;
    case TYPE_UCHAR: AppendFormatted(rxOut, "%u", *GetValuePointer<u8>()); return;
    case TYPE_GUID:
    {
        const u32 uGuid = GetValuePointer<Kelto_Any_Guid>()->m_uGuid;
        if (uGuid == KELTO_GUID_UNREGISTERED)
            rxOut += "*unset*";
        else
            AppendFormatted(rxOut, "%u", uGuid);
        return;
    }
    case TYPE_HASH_ID:
    {
        // The category is not printed, so two IDs with the same hash and different categories look
        // alike. A hash of 0 counts as unset.
        const u32 uHash = GetValuePointer<Kelto_Any_HashID>()->m_uHashID;
        if (uHash == 0)
            rxOut += "*unset*";
        else
            AppendFormatted(rxOut, "%08X", uHash);
        return;
    }
    case TYPE_BLACKBOARD_VAR:
    {
        const Kelto_Any_BlackboardVar& x = *GetValuePointer<Kelto_Any_BlackboardVar>();
        if (!x.IsSet())
        {
            rxOut += "*unset*";
            return;
        }
        // The names come from the blackboard's template, so no live blackboard is needed to print
        // a reference.
        const Kelto_Blackboard* pxTemplate = Kelto_Blackboard_System::GetBBTemplate(x.m_uBlackboardHashID);
        const Kelto_String* pxName = pxTemplate ? pxTemplate->GetValueName(x.m_uVariableHashID) : nullptr;
        if (!pxTemplate || !pxName)
        {
            rxOut += "NOT FOUND";
            return;
        }
        rxOut += pxTemplate->GetName();
        rxOut += ".";
        rxOut += *pxName;
        return;
    }
    case TYPE_OBJECT:
    {
        const Kelto_Any_Object& x = *GetValuePointer<Kelto_Any_Object>();
        // Only the low 16 bits take part in the lookup: 0x00030012 is looked up as 0x0012. The
        // classification is printed even when the GUID is unset.
        rxOut += Kelto_Network::GetEntityClassificationName((u16)(x.m_uClassification & 0xFFFFu));
        rxOut += ": ";
        if (x.m_uGuid == KELTO_GUID_UNREGISTERED)
            rxOut += "*unset*";
        else
            AppendFormatted(rxOut, "%u", x.m_uGuid);
        return;
    }
    case TYPE_ORIENTATION:
    {
        const Kelto_Quat& x = *GetValuePointer<Kelto_Quat>();
        const f32 af[4] = {x.x, x.y, x.z, x.w};
        AppendFloats(rxOut, af, 4);
        return;
    }
    case TYPE_ENUMERATION:
    {
        // The name is built in a string of its own, so the text already in rxOut is kept however
        // the lookup treats its output.
        Kelto_String xName;
        Kelto_Any_Enumeration::AppendToString(*GetValuePointer<Kelto_Any_Enumeration>(), xName);
        rxOut += xName;
        return;
    }
    case TYPE_SET:
    {
        const Kelto_Any_Set& xSet = *GetValuePointer<Kelto_Any_Set>();
        if (xSet.IsEmpty())
        {
            rxOut += "*empty*";
            return;
        }
        AppendFormatted(rxOut, "[%u]: ", xSet.GetSize());
        // At most three elements are printed, however large the set; the count in brackets gives
        // the true size.
        const u32 uShown = xSet.GetSize() < 3 ? xSet.GetSize() : 3;
        for (u32 u = 0; u < uShown; ++u)
        {
            xSet[u].AppendToString(rxOut);
            if (u < 2)
                rxOut += "; ";
        }
        // Added only when elements were left out, so a set of exactly three does not get it.
        if (xSet.GetSize() > 3)
            rxOut += " ...";
        return;
    }
    default:
        // Reports the kind's number and adds nothing to the text, so a kind added without a case
        // here shows up as an assertion.
        KELTO_ASSERTF(false, "Kelto_Any_Type::AppendToString - missing AppendToString implementation for type %u",
                      GetType());
        return;
    }
}
