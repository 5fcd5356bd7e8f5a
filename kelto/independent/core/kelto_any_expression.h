#ifndef KELTO_ANY_EXPRESSION_H
#define KELTO_ANY_EXPRESSION_H

// Expression trees over the variant value: small authored formulas whose
// leaves read constants, blackboard variables, entity properties and blueprint
// parameters and whose inner elements are operators. They arrive in level data
// and in network messages, are evaluated, copied, written back and rendered as
// text for debugging; there is no parser for expression text.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Any_Type;
class Kelto_Blackboard;
class Kelto_Blackboard_Fetcher;
typedef Kelto_Blackboard_Fetcher Kelto_BlackboardFetcher;
class Kelto_Chunk_Stream;

// What an evaluation runs with; built on the stack by each caller.
class Kelto_Any_ExpressionContext
{
public:
    Kelto_Any_ExpressionContext();
    Kelto_Any_ExpressionContext(u32 uOwnerGUID, const Kelto_BlackboardFetcher* pxFetcher, u32 uFlags);
    ~Kelto_Any_ExpressionContext();
    Kelto_Any_ExpressionContext(const Kelto_Any_ExpressionContext&) = delete;
    Kelto_Any_ExpressionContext& operator=(const Kelto_Any_ExpressionContext&) = delete;

    // Stores a clone of the fetcher (null clears it); the one held before is deleted.
    void SetBlackboardFetcher(const Kelto_BlackboardFetcher* pxFetcher);
    // Takes ownership of a fetcher made for this context.
    void AdoptBlackboardFetcher(Kelto_BlackboardFetcher* pxFetcher);
    const Kelto_BlackboardFetcher* GetBlackboardFetcher() const { return m_pxFetcher; }
    Kelto_Blackboard* GetBlackboard(u32 uBlackboardHashID) const;

    void SetOwnerGUID(u32 uGUID) { m_uOwnerGUID = uGUID; }
    u32 GetOwnerGUID() const { return m_uOwnerGUID; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    u32 GetFlags() const { return m_uFlags; }

private:
    u32 m_uOwnerGUID;
    Kelto_BlackboardFetcher* m_pxFetcher;
    u32 m_uFlags;
};

// The systems the leaves reach: blackboards, entities, the server's property
// service and static message blocks. Those systems install their answers here
// when they start; until then every call fails, and so the leaf that needs it.
class Kelto_Any_ExpressionServices
{
public:
    virtual ~Kelto_Any_ExpressionServices() {}

    // Kelto_Blackboard::GetVariableValue / SetVariableValue (the variable or a
    // parent blackboard's; a stored value never changes its kind).
    virtual bool GetVariableValue(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID, Kelto_Any_Type& rxOut) = 0;
    virtual bool SetVariableValue(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID, const Kelto_Any_Type& xValue) = 0;
    // Kelto_Blackboard::GetName and GetVariableName; null when unknown.
    virtual const char* GetBlackboardName(Kelto_Blackboard* pxBlackboard) = 0;
    virtual const char* GetVariableName(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID) = 0;

    // Kelto_Entity_System::FindServerEntity (GUID, true) != null.
    virtual bool ServerEntityExists(u32 uGUID) = 0;
    // Kelto_Entity::GetProperty / SetProperty of the server entity with that GUID;
    // false when there is none.
    virtual bool GetEntityProperty(u32 uGUID, u32 uPropertyHashID, Kelto_Any_Type& rxValue,
                                   const Kelto_Any_Type& xArgument) = 0;
    virtual bool SetEntityProperty(u32 uGUID, u32 uPropertyHashID, const Kelto_Any_Type& xValue,
                                   const Kelto_Any_Type& xArgument) = 0;
    // Kelto_Server::GetProperty / SetProperty.
    virtual bool GetServerProperty(u32 uGUID, u32 uPropertyHashID, Kelto_Any_Type& rxValue,
                                   const Kelto_Any_Type& xArgument) = 0;
    virtual bool SetServerProperty(u32 uGUID, u32 uPropertyHashID, const Kelto_Any_Type& xValue,
                                   const Kelto_Any_Type& xArgument) = 0;

    // Kelto_Blackboard lifetime and chunk form, for the blackboard a flow graph owns.
    virtual Kelto_Blackboard* CreateBlackboard() = 0;
    virtual void DestroyBlackboard(Kelto_Blackboard* pxBlackboard) = 0;
    virtual bool ReadBlackboard(Kelto_Blackboard* pxBlackboard, Kelto_Chunk_Stream& xStream) = 0;
    virtual void WriteBlackboard(const Kelto_Blackboard* pxBlackboard, Kelto_Chunk_Stream& xStream) = 0;
    virtual u32 GetBlackboardHashID(const Kelto_Blackboard* pxBlackboard) = 0;

    // Kelto_StaticMessageBlockRef::Send for a block index (0xFFFF is none).
    virtual void SendStaticMessageBlock(u16 usBlockIndex, u32 uSenderGUID, f32 fExtraDelay) = 0;

    // Null removes them.
    static void Install(Kelto_Any_ExpressionServices* pxServices);
    static Kelto_Any_ExpressionServices* Get();
};

class Kelto_Any_ExpressionElement
{
public:
    Kelto_Any_ExpressionElement();
    // Detaches from the parent, then deletes every operand.
    virtual ~Kelto_Any_ExpressionElement();
    Kelto_Any_ExpressionElement(const Kelto_Any_ExpressionElement&) = delete;
    Kelto_Any_ExpressionElement& operator=(const Kelto_Any_ExpressionElement&) = delete;

    virtual bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const = 0;
    virtual u32 GetTypeHash() const = 0;
    virtual bool IsValid(u32 uArgument) const;
    virtual bool IsFunctionStyle() const = 0;
    virtual u32 GetNumOperands() const { return 0; }
    virtual void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const = 0;
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const = 0;
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;

    bool GetOperandValue(u32 uOperand, Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const;
    Kelto_Any_ExpressionElement* GetChild(u32 uIndex) const;
    Kelto_Any_ExpressionElement* GetParent() const { return m_pxParent; }
    Kelto_Any_ExpressionElement* GetNext() const { return m_pxNext; }
    bool HasParent() const { return m_pxParent != nullptr; }
    void AddChild(Kelto_Any_ExpressionElement* pxChild);
    void RemoveChild(Kelto_Any_ExpressionElement* pxChild);
    void InsertChildBefore(Kelto_Any_ExpressionElement* pxChild, Kelto_Any_ExpressionElement* pxExisting);
    void ReplaceChild(Kelto_Any_ExpressionElement* pxNew, Kelto_Any_ExpressionElement* pxOld);
    // Copies the other element's own payload (not its operands).
    void CopyFrom(const Kelto_Any_ExpressionElement& xOther);

protected:
    Kelto_Any_ExpressionElement* m_pxParent;
    Kelto_Any_ExpressionElement* m_pxChildExpr;
    Kelto_Any_ExpressionElement* m_pxNext;
};

// A default element of the type, or null (reported) for an unknown type.
Kelto_Any_ExpressionElement* CreateTreeNode(u32 uTypeID);

class Kelto_Any_Expression
{
public:
    // Trees nest no deeper than this when read; deeper data is refused, so
    // evaluation, copying and rendering never recurse without bound.
    static constexpr u32 MAX_TREE_DEPTH = 64;
    // The fewest bytes one element record takes: type, version and count.
    static constexpr u32 MIN_ELEMENT_RECORD_BYTES = 12;

    Kelto_Any_Expression() : m_pxRoot(nullptr) {}
    Kelto_Any_Expression(const Kelto_Any_Expression& xOther);
    Kelto_Any_Expression& operator=(const Kelto_Any_Expression& xOther);
    ~Kelto_Any_Expression();

    void Clear();
    bool IsEmpty() const { return m_pxRoot == nullptr; }
    bool IsValid(u32 uArgument) const;
    bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const;
    void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    Kelto_Any_ExpressionElement* GetRoot() const { return m_pxRoot; }
    // Takes ownership; the tree held before is deleted.
    void SetRoot(Kelto_Any_ExpressionElement* pxRoot);

private:
    Kelto_Any_ExpressionElement* m_pxRoot;
};

// One element record and its operands; false (with nothing returned) for a
// malformed record.
void WriteTreeNode(const Kelto_Any_ExpressionElement* pxElement, Kelto_Chunk_Stream& xStream);
Kelto_Any_ExpressionElement* ReadTreeNode(Kelto_Chunk_Stream& xStream, u32 uDepth);

enum Kelto_Any_ExpressionWalkType
{
    EXPRESSION_WALK_READ_ORDER = 0,
    EXPRESSION_WALK_STACK_ORDER = 1,
};

class Kelto_Any_ExpressionWalker
{
public:
    Kelto_Any_ExpressionWalker(const Kelto_Any_ExpressionElement* pxExpressionTree, Kelto_Any_ExpressionWalkType eWalkType);
    ~Kelto_Any_ExpressionWalker();

    bool IsFinished() const { return m_pxCurrent == nullptr; }
    const Kelto_Any_ExpressionElement* GetCurrent(bool bAdvance);
    void Next();
    void SkipChildren();

private:
    const Kelto_Any_ExpressionElement* Descend(const Kelto_Any_ExpressionElement* pxElement) const;
    const Kelto_Any_ExpressionElement* Ascend(const Kelto_Any_ExpressionElement* pxElement) const;
    const Kelto_Any_ExpressionElement* PopPending();

    Kelto_Collection_LinkedList<const Kelto_Any_ExpressionElement*> m_xPending;
    const Kelto_Any_ExpressionElement* m_pxRoot;
    const Kelto_Any_ExpressionElement* m_pxCurrent;
    Kelto_Any_ExpressionWalkType m_eWalkType;
};

#endif
