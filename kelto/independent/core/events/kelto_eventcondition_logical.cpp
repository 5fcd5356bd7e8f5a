/*
 * Combines two optional conditions into one by logical and or logical or. The condition classes
 * own the operand conditions and load, save and copy them; CreateCache mirrors the operands with a
 * cache that owns one operand cache per side and does the testing. Operands may be logical
 * conditions themselves, so copying, loading and testing recurse through a tree. An absent operand
 * counts as true in both kinds.
 */
#include "kelto/independent/core/events/kelto_eventcondition_logical.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Two versions are written in front of the operands: this one for the concrete class, the next for
// the part that both classes share.
const u32 CLASS_VERSION = 1;
const u32 OPERANDS_VERSION = 1;

typedef Kelto_ClassFactory<Kelto_EventCondition> ConditionFactory;
typedef Kelto_ClassFactory<Kelto_EventConditionCache> ConditionCacheFactory;

// Registration lets the factory create these classes by hash. Clone depends on it too: for a
// condition class that is not registered it returns null, and the copied operand would be lost.
const Kelto_ClassFactory_Registrar<Kelto_EventCondition, Kelto_EventCondition_LogicalAnd>
    s_xAndRegistrar(Kelto_EventCondition_LogicalAnd::uCLASS_HASH, &Kelto_EventCondition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventCondition, Kelto_EventCondition_LogicalOr>
    s_xOrRegistrar(Kelto_EventCondition_LogicalOr::uCLASS_HASH, &Kelto_EventCondition::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventConditionCache, Kelto_EventConditionCache_LogicalAnd>
    s_xAndCacheRegistrar(Kelto_EventConditionCache_LogicalAnd::uCLASS_HASH,
                         &Kelto_EventConditionCache::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventConditionCache, Kelto_EventConditionCache_LogicalOr>
    s_xOrCacheRegistrar(Kelto_EventConditionCache_LogicalOr::uCLASS_HASH, &Kelto_EventConditionCache::GetClassFactory);

// The class name serves only the message; the caller must stop reading on false, since the layout
// that follows is then unknown.
bool ReadVersion(Kelto_Chunk_Stream& rxStream, u32 uCurrent, const char* szClassName)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != uCurrent)
    {
        KELTO_ASSERTF(false, "Unexpected chunk version found when reading \"%s\" (found %d, current %d).", szClassName,
                      static_cast<int>(uVersion), static_cast<int>(uCurrent));
        return false;
    }
    return true;
}
} // namespace

// ---- conditions ----

Kelto_EventCondition_Logical::Kelto_EventCondition_Logical() : m_pxLeft(nullptr), m_pxRight(nullptr) {}

// Operands are cloned, not shared, because each condition destroys its own two in the destructor.
Kelto_EventCondition_Logical::Kelto_EventCondition_Logical(const Kelto_EventCondition_Logical& xOther)
    : Kelto_EventCondition(xOther), m_pxLeft(xOther.m_pxLeft ? xOther.m_pxLeft->Clone() : nullptr),
      m_pxRight(xOther.m_pxRight ? xOther.m_pxRight->Clone() : nullptr)
{
}

Kelto_EventCondition_Logical& Kelto_EventCondition_Logical::operator=(const Kelto_EventCondition_Logical& xOther)
{
    // Without this test, self-assignment would destroy the operands and then clone from them.
    if (this != &xOther)
    {
        ConditionFactory::DestroyClass(m_pxLeft);
        ConditionFactory::DestroyClass(m_pxRight);
        m_pxLeft = xOther.m_pxLeft ? xOther.m_pxLeft->Clone() : nullptr;
        m_pxRight = xOther.m_pxRight ? xOther.m_pxRight->Clone() : nullptr;
    }
    return *this;
}

Kelto_EventCondition_Logical::~Kelto_EventCondition_Logical()
{
    ConditionFactory::DestroyClass(m_pxLeft);
    ConditionFactory::DestroyClass(m_pxRight);
}

void Kelto_EventCondition_Logical::SetLeft(Kelto_EventCondition* pxCondition)
{
    // Setting the operand already held must do nothing, or it would be destroyed and then kept as
    // a dangling pointer.
    if (pxCondition == m_pxLeft)
        return;
    ConditionFactory::DestroyClass(m_pxLeft);
    m_pxLeft = pxCondition;
}

// Takes ownership like SetLeft; null removes the operand, which then counts as true.
void Kelto_EventCondition_Logical::SetRight(Kelto_EventCondition* pxCondition)
{
    if (pxCondition == m_pxRight)
        return;
    ConditionFactory::DestroyClass(m_pxRight);
    m_pxRight = pxCondition;
}

// Every operand present must apply to the owner, for logical or as well as for logical and. With
// no operands at all the condition applies everywhere.
bool Kelto_EventCondition_Logical::CanCreateCache(const Kelto_EventContextCollection& xContexts) const
{
    if (m_pxLeft != nullptr && !m_pxLeft->CanCreateCache(xContexts))
        return false;
    return m_pxRight == nullptr || m_pxRight->CanCreateCache(xContexts);
}

// Does not ask CanCreateCache again; callers are expected to have checked the whole condition. A
// missing operand gives a null cache, which Test treats as true.
Kelto_EventConditionCache*
Kelto_EventCondition_Logical::CreateOperandCache(const Kelto_EventCondition* pxOperand,
                                                 const Kelto_EventContextCollection& xContexts) const
{
    return pxOperand ? pxOperand->CreateCache(xContexts) : nullptr;
}

bool Kelto_EventCondition_Logical::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    return ReadOperands(rxStream, "Kelto_EventCondition_Logical");
}

// Expects class version, operands version, left record, right record. Both versions are checked
// before the old operands are destroyed, so a version mismatch leaves the condition as it was. If
// only the right record fails, the new left operand stays in place.
bool Kelto_EventCondition_Logical::ReadOperands(Kelto_Chunk_Stream& rxStream, const char* szClassName)
{
    if (!ReadVersion(rxStream, CLASS_VERSION, szClassName))
        return false;
    if (!ReadVersion(rxStream, OPERANDS_VERSION, "Kelto_EventCondition_Logical"))
        return false;
    ConditionFactory::DestroyClass(m_pxLeft);
    ConditionFactory::DestroyClass(m_pxRight);
    if (!GetClassFactory().ReadObject(rxStream, m_pxLeft, true))
        return false;
    return GetClassFactory().ReadObject(rxStream, m_pxRight, true);
}

// The order must match ReadOperands. Operands are passed on even when null, so a record is written
// for both sides and the right one is not mistaken for the left.
bool Kelto_EventCondition_Logical::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << CLASS_VERSION << OPERANDS_VERSION;
    if (!GetClassFactory().WriteObject(rxStream, m_pxLeft))
        return false;
    return GetClassFactory().WriteObject(rxStream, m_pxRight);
}

bool Kelto_EventCondition_LogicalAnd::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // Differs from the base version only in the class name reported on a version mismatch.
    return ReadOperands(rxStream, "Kelto_EventCondition_LogicalAnd");
}

bool Kelto_EventCondition_LogicalAnd::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    return Kelto_EventCondition_Logical::WriteToChunkStream(rxStream);
}

Kelto_EventConditionCache*
Kelto_EventCondition_LogicalAnd::CreateCache(const Kelto_EventContextCollection& xContexts) const
{
    // The new cache takes ownership of both operand caches. The language does not fix which of the
    // two is created first, so creation must not depend on the order.
    return KELTO_NEW Kelto_EventConditionCache_LogicalAnd(this, CreateOperandCache(m_pxLeft, xContexts),
                                                          CreateOperandCache(m_pxRight, xContexts));
}

bool Kelto_EventCondition_LogicalOr::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    return ReadOperands(rxStream, "Kelto_EventCondition_LogicalOr");
}

bool Kelto_EventCondition_LogicalOr::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    return Kelto_EventCondition_Logical::WriteToChunkStream(rxStream);
}

Kelto_EventConditionCache*
Kelto_EventCondition_LogicalOr::CreateCache(const Kelto_EventContextCollection& xContexts) const
{
    return KELTO_NEW Kelto_EventConditionCache_LogicalOr(this, CreateOperandCache(m_pxLeft, xContexts),
                                                         CreateOperandCache(m_pxRight, xContexts));
}

// ---- caches ----

Kelto_EventConditionCache_Logical::Kelto_EventConditionCache_Logical(const Kelto_EventCondition* pxOwner,
                                                                     Kelto_EventConditionCache* pxLeft,
                                                                     Kelto_EventConditionCache* pxRight)
    : Kelto_EventConditionCache(pxOwner), m_pxLeft(pxLeft), m_pxRight(pxRight)
{
}

// Clones the operand caches, so state held in them develops separately in the copy. The owning
// condition is shared and must outlive both.
Kelto_EventConditionCache_Logical::Kelto_EventConditionCache_Logical(const Kelto_EventConditionCache_Logical& xOther)
    : Kelto_EventConditionCache(xOther), m_pxLeft(xOther.m_pxLeft ? xOther.m_pxLeft->Clone() : nullptr),
      m_pxRight(xOther.m_pxRight ? xOther.m_pxRight->Clone() : nullptr)
{
}

Kelto_EventConditionCache_Logical&
Kelto_EventConditionCache_Logical::operator=(const Kelto_EventConditionCache_Logical& xOther)
{
    if (this != &xOther)
    {
        // Takes over the other cache's owning condition, so that GetOwner agrees with the operand
        // caches cloned below.
        Kelto_EventConditionCache::operator=(xOther);
        ConditionCacheFactory::DestroyClass(m_pxLeft);
        ConditionCacheFactory::DestroyClass(m_pxRight);
        m_pxLeft = xOther.m_pxLeft ? xOther.m_pxLeft->Clone() : nullptr;
        m_pxRight = xOther.m_pxRight ? xOther.m_pxRight->Clone() : nullptr;
    }
    return *this;
}

// Frees the operand caches only; the conditions they were made from belong to the owning
// condition.
Kelto_EventConditionCache_Logical::~Kelto_EventConditionCache_Logical()
{
    ConditionCacheFactory::DestroyClass(m_pxLeft);
    ConditionCacheFactory::DestroyClass(m_pxRight);
}

// The right operand is not tested when the left one fails, so a cache that changes state in Test
// may miss calls. With no left operand the result is that of the right one, and with neither it is
// true.
bool Kelto_EventConditionCache_LogicalAnd::Test(Kelto_EventContextCollection& rxContexts)
{
    const bool bLeft = m_pxLeft == nullptr || m_pxLeft->Test(rxContexts);
    if (!bLeft)
        return false;
    return m_pxRight == nullptr || m_pxRight->Test(rxContexts);
}

// The right operand is tested only when the left one is present and fails. Since a missing operand
// counts as true, a logical or with just one operand is always true: with left failing and right
// null, the last line still returns true.
bool Kelto_EventConditionCache_LogicalOr::Test(Kelto_EventContextCollection& rxContexts)
{
    const bool bLeft = m_pxLeft == nullptr || m_pxLeft->Test(rxContexts);
    if (bLeft)
        return true;
    return m_pxRight == nullptr || m_pxRight->Test(rxContexts);
}
