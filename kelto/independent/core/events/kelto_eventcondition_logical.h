/*
 * Declares the and / or nodes of condition trees, split into stored conditions and the caches that
 * do the testing. A condition holds two operand conditions, moves to and from chunk streams, and
 * offers a const CreateCache that takes a context collection. A cache holds two operand caches and
 * answers Test for the contexts passed in. Since an operand may itself be a logical node, trees
 * can nest.
 */
#ifndef KELTO_EVENTCONDITION_LOGICAL_H
#define KELTO_EVENTCONDITION_LOGICAL_H

// Logical and / or of two conditions, so that data can combine any registered
// tests into trees. A missing operand counts as satisfied.

#include "kelto/independent/core/events/kelto_event.h"

class Kelto_EventCondition_Logical : public Kelto_EventCondition
{
public:
    Kelto_EventCondition_Logical();
    // Copying is spelled out because the operands are owned raw pointers: a memberwise copy would
    // leave two conditions destroying the same operands.
    Kelto_EventCondition_Logical(const Kelto_EventCondition_Logical& xOther);
    Kelto_EventCondition_Logical& operator=(const Kelto_EventCondition_Logical& xOther);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    ~Kelto_EventCondition_Logical() override;
    bool CanCreateCache(const Kelto_EventContextCollection& xContexts) const override;

    // The condition keeps ownership. The result is null for a missing operand, and a pointer kept
    // by the caller goes stale once the setter replaces the operand.
    const Kelto_EventCondition* GetLeft() const { return m_pxLeft; }
    const Kelto_EventCondition* GetRight() const { return m_pxRight; }
    // Take ownership; the previous operand is destroyed.
    void SetLeft(Kelto_EventCondition* pxCondition);
    void SetRight(Kelto_EventCondition* pxCondition);

protected:
    bool ReadOperands(Kelto_Chunk_Stream& rxStream, const char* szClassName);
    Kelto_EventConditionCache* CreateOperandCache(const Kelto_EventCondition* pxOperand,
                                                  const Kelto_EventContextCollection& xContexts) const;

    // Null is a legal state. With a missing operand counted as satisfied, an And with one operand
    // depends on that operand alone, while an Or with one operand holds whatever that operand
    // says.
    Kelto_EventCondition* m_pxLeft;
    Kelto_EventCondition* m_pxRight;
};

class Kelto_EventCondition_LogicalAnd : public Kelto_EventCondition_Logical
{
public:
    // The constant gives the hash without an object, GetClassHash gives it through a base pointer.
    // A condition and its cache class have different hashes, so one cannot stand in for the other.
    static constexpr u32 uCLASS_HASH = 0xF0BBB25Fu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;
};

class Kelto_EventCondition_LogicalOr : public Kelto_EventCondition_Logical
{
public:
    static constexpr u32 uCLASS_HASH = 0x5A58A45Bu;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream) override;
    bool WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    Kelto_EventConditionCache* CreateCache(const Kelto_EventContextCollection& xContexts) const override;
};

class Kelto_EventConditionCache_Logical : public Kelto_EventConditionCache
{
public:
    // With every argument defaulted this is also the default constructor; explicit stops a bare
    // condition pointer from silently converting into a cache.
    explicit Kelto_EventConditionCache_Logical(const Kelto_EventCondition* pxOwner = nullptr,
                                               Kelto_EventConditionCache* pxLeft = nullptr,
                                               Kelto_EventConditionCache* pxRight = nullptr);
    Kelto_EventConditionCache_Logical(const Kelto_EventConditionCache_Logical& xOther);
    Kelto_EventConditionCache_Logical& operator=(const Kelto_EventConditionCache_Logical& xOther);
    ~Kelto_EventConditionCache_Logical() override;

    Kelto_EventConditionCache* GetLeft() const { return m_pxLeft; }
    Kelto_EventConditionCache* GetRight() const { return m_pxRight; }

protected:
    Kelto_EventConditionCache* m_pxLeft;
    Kelto_EventConditionCache* m_pxRight;
};

class Kelto_EventConditionCache_LogicalAnd : public Kelto_EventConditionCache_Logical
{
public:
    static constexpr u32 uCLASS_HASH = 0x596AE503u;
    using Kelto_EventConditionCache_Logical::Kelto_EventConditionCache_Logical;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    // Neither the method nor the collection is const, so a caller must not assume that either is
    // unchanged after a test.
    bool Test(Kelto_EventContextCollection& rxContexts) override;
};

class Kelto_EventConditionCache_LogicalOr : public Kelto_EventConditionCache_Logical
{
public:
    static constexpr u32 uCLASS_HASH = 0x6534FF87u;
    using Kelto_EventConditionCache_Logical::Kelto_EventConditionCache_Logical;
    u32 GetClassHash() const override { return uCLASS_HASH; }
    bool Test(Kelto_EventContextCollection& rxContexts) override;
};

#endif
