/*
 * Builds, saves, copies, evaluates and prints trees of expression elements. The holder owns the
 * root, and each element owns its operands through a chain of sibling links. Evaluate enters at
 * the root, and GetOperandValue passes evaluation on to a chosen operand. Copying uses the same
 * records as saving: a write to a stream, then a read that rebuilds the data. Display text comes
 * from a walker in read order, and the only state shared by the whole file is the installed
 * services pointer.
 */
#include "kelto/independent/core/kelto_any_expression.h"

#include "kelto/independent/chunksystem/kelto_chunk_counting_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 uCHUNK_VERSION = 0;
const u32 DISPLAY_BUFFER_LENGTH = 128;

Kelto_Any_ExpressionServices* s_pxServices = nullptr;

// Copies by serialisation: the size first, then the record through a buffer of
// exactly that size.
template <class TWrite, class TRead>
void CopyThroughStreams(TWrite fnWrite, TRead fnRead)
{
    // The write function runs twice and must produce the same bytes both times, since the buffer
    // is sized from the first pass.
    Kelto_Chunk_Counting_Stream xCounter;
    fnWrite(xCounter);
    const u32 uSize = xCounter.GetPosition();
    Kelto_Chunk_Memory_Stream xBuffer(uSize, false);
    fnWrite(xBuffer);
    // Writing left the position at the end of the record; reading has to start at byte 0.
    xBuffer.SetPosition(0);
    fnRead(xBuffer);
}

bool HasBytes(Kelto_Chunk_Stream& xStream, u32 uBytes)
{
    return xStream.GetBytesLeft() >= uBytes;
}

// Appends to the text already in pcOut, so the caller must have terminated that buffer. An infix
// element + over a and b gives " a + b"; a function-style element prints its name, then its
// operands between brackets, separated by commas.
void RenderSubtree(const Kelto_Any_ExpressionElement* pxElement, char* pcOut, u32 uOutLength,
                   const Kelto_Any_ExpressionContext* pxContext)
{
    Kelto_Any_ExpressionWalker xWalker(pxElement, EXPRESSION_WALK_READ_ORDER);
    while (!xWalker.IsFinished())
    {
        const Kelto_Any_ExpressionElement* pxCurrent = xWalker.GetCurrent(false);
        char acText[DISPLAY_BUFFER_LENGTH];
        acText[0] = 0;
        pxCurrent->GetDisplayString(acText, DISPLAY_BUFFER_LENGTH, pxContext);
        Kelto_PrintfToBfr(pcOut, "%s %s", uOutLength, true, pcOut, acText);
        if (!pxCurrent->IsFunctionStyle())
        {
            xWalker.Next();
            continue;
        }
        Kelto_PrintfToBfr(pcOut, "%s(", uOutLength, true, pcOut);
        for (u32 u = 0; u < pxCurrent->GetNumOperands(); ++u)
        {
            // Each operand is rendered into its own buffer of DISPLAY_BUFFER_LENGTH characters, so
            // that length limits an operand's text even when pcOut is larger.
            char acOperand[DISPLAY_BUFFER_LENGTH];
            acOperand[0] = 0;
            if (const Kelto_Any_ExpressionElement* pxChild = pxCurrent->GetChild(u))
                RenderSubtree(pxChild, acOperand, DISPLAY_BUFFER_LENGTH, pxContext);
            Kelto_PrintfToBfr(pcOut, u == 0 ? "%s %s" : "%s,%s", uOutLength, true, pcOut, acOperand);
        }
        Kelto_PrintfToBfr(pcOut, "%s)", uOutLength, true, pcOut);
        // The recursive calls have printed the operands already; Next would walk into them and
        // print them again.
        xWalker.SkipChildren();
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Context and services

Kelto_Any_ExpressionContext::Kelto_Any_ExpressionContext()
    : m_uOwnerGUID(KELTO_GUID_UNREGISTERED), m_pxFetcher(nullptr), m_uFlags(0)
{
}

Kelto_Any_ExpressionContext::Kelto_Any_ExpressionContext(u32 uOwnerGUID, const Kelto_BlackboardFetcher* pxFetcher,
                                                         u32 uFlags)
    : m_uOwnerGUID(uOwnerGUID), m_pxFetcher(nullptr), m_uFlags(uFlags)
{
    // m_pxFetcher has to be null before this call, because the setter ends by deleting whatever
    // fetcher is held.
    SetBlackboardFetcher(pxFetcher);
}

Kelto_Any_ExpressionContext::~Kelto_Any_ExpressionContext()
{
    delete m_pxFetcher;
}

void Kelto_Any_ExpressionContext::SetBlackboardFetcher(const Kelto_BlackboardFetcher* pxFetcher)
{
    // The caller keeps its own fetcher. The clone is made before the old fetcher is deleted, so
    // passing in the one already held works too.
    AdoptBlackboardFetcher(pxFetcher ? pxFetcher->Clone() : nullptr);
}

void Kelto_Any_ExpressionContext::AdoptBlackboardFetcher(Kelto_BlackboardFetcher* pxFetcher)
{
    // Without this test, adopting the fetcher already held would delete it and keep a dangling
    // pointer.
    if (pxFetcher == m_pxFetcher)
        return;
    delete m_pxFetcher;
    m_pxFetcher = pxFetcher;
}

Kelto_Blackboard* Kelto_Any_ExpressionContext::GetBlackboard(u32 uBlackboardHashID) const
{
    return m_pxFetcher ? m_pxFetcher->Fetch(uBlackboardHashID) : nullptr;
}

void Kelto_Any_ExpressionServices::Install(Kelto_Any_ExpressionServices* pxServices)
{
    // Only the pointer is stored and the previous object is not deleted, so the installer keeps
    // ownership and must keep the object alive while it is in use. Null uninstalls it.
    s_pxServices = pxServices;
}

Kelto_Any_ExpressionServices* Kelto_Any_ExpressionServices::Get()
{
    return s_pxServices;
}

// ---------------------------------------------------------------------------
// Element base

Kelto_Any_ExpressionElement::Kelto_Any_ExpressionElement()
    : m_pxParent(nullptr), m_pxChildExpr(nullptr), m_pxNext(nullptr)
{
}

Kelto_Any_ExpressionElement::~Kelto_Any_ExpressionElement()
{
    // Unlinking first means an element can be deleted on its own without leaving its parent's
    // chain pointing at freed memory.
    if (m_pxParent)
        m_pxParent->RemoveChild(this);
    // Each operand unlinks itself from the head of the chain as it goes.
    while (m_pxChildExpr)
        delete m_pxChildExpr;
}

bool Kelto_Any_ExpressionElement::IsValid(u32 uArgument) const
{
    // An element without operands passes; otherwise the first invalid operand settles the answer.
    for (const Kelto_Any_ExpressionElement* p = m_pxChildExpr; p; p = p->m_pxNext)
        if (!p->IsValid(uArgument))
            return false;
    return true;
}

bool Kelto_Any_ExpressionElement::GetOperandValue(u32 uOperand, Kelto_Any_Type& rxResult,
                                                  const Kelto_Any_ExpressionContext* pxContext) const
{
    KELTO_ASSERT(uOperand <= GetNumOperands(), "Invalid operand");
    KELTO_ASSERT(m_pxChildExpr, "No children");
    if (uOperand > GetNumOperands() || !m_pxChildExpr)
        return false;
    const Kelto_Any_ExpressionElement* p = m_pxChildExpr;
    for (u32 u = 0; u < uOperand && p; ++u)
        p = p->m_pxNext;
    // When the chain ends before the requested operand, the result is false and rxResult is not
    // touched here.
    return p ? p->Evaluate(rxResult, pxContext) : false;
}

// Index 0 is the head of the chain, and an index past the end gives null. Each call walks from the
// head, so the cost grows with the index.
Kelto_Any_ExpressionElement* Kelto_Any_ExpressionElement::GetChild(u32 uIndex) const
{
    Kelto_Any_ExpressionElement* p = m_pxChildExpr;
    for (u32 u = 0; u < uIndex && p; ++u)
        p = p->m_pxNext;
    return p;
}

void Kelto_Any_ExpressionElement::AddChild(Kelto_Any_ExpressionElement* pxChild)
{
    if (!pxChild)
        return;
    pxChild->m_pxParent = this;
    // The child becomes the tail, so its link must be null. A child still linked under another
    // parent would cut that chain short here; remove it there first.
    pxChild->m_pxNext = nullptr;
    if (!m_pxChildExpr)
    {
        m_pxChildExpr = pxChild;
        return;
    }
    Kelto_Any_ExpressionElement* p = m_pxChildExpr;
    while (p->m_pxNext)
        p = p->m_pxNext;
    p->m_pxNext = pxChild;
}

// Only unlinks: a removed child is not deleted and belongs to the caller from then on.
void Kelto_Any_ExpressionElement::RemoveChild(Kelto_Any_ExpressionElement* pxChild)
{
    if (!pxChild)
        return;
    // Walking the links rather than the elements lets the head and later positions share one code
    // path, with no special case for the first child.
    Kelto_Any_ExpressionElement** ppxLink = &m_pxChildExpr;
    while (*ppxLink && *ppxLink != pxChild)
        ppxLink = &(*ppxLink)->m_pxNext;
    if (*ppxLink)
        *ppxLink = pxChild->m_pxNext;
    pxChild->m_pxParent = nullptr;
    pxChild->m_pxNext = nullptr;
}

void Kelto_Any_ExpressionElement::InsertChildBefore(Kelto_Any_ExpressionElement* pxChild,
                                                    Kelto_Any_ExpressionElement* pxExisting)
{
    if (!pxChild)
        return;
    Kelto_Any_ExpressionElement** ppxLink = &m_pxChildExpr;
    // With a, c in the chain, inserting b before c stops at the link from a to c and gives a, b,
    // c. If pxExisting is null or not in the chain, the walk ends at the tail and the child is
    // appended.
    while (*ppxLink && *ppxLink != pxExisting)
        ppxLink = &(*ppxLink)->m_pxNext;
    pxChild->m_pxParent = this;
    pxChild->m_pxNext = *ppxLink;
    *ppxLink = pxChild;
}

void Kelto_Any_ExpressionElement::ReplaceChild(Kelto_Any_ExpressionElement* pxNew, Kelto_Any_ExpressionElement* pxOld)
{
    if (!pxNew || !pxOld || pxOld->m_pxParent != this)
        return;
    pxNew->m_pxParent = this;
    // The new element is linked in behind the old one, which is then removed: a, old, c becomes a,
    // old, new, c and then a, new, c. The position is kept, and the old element is left to the
    // caller.
    pxNew->m_pxNext = pxOld->m_pxNext;
    pxOld->m_pxNext = pxNew;
    RemoveChild(pxOld);
}

// Copies only the element's own payload. The type hash and the operands are written by
// WriteTreeNode, not here, so both elements must share a payload layout and this one keeps its
// operands.
void Kelto_Any_ExpressionElement::CopyFrom(const Kelto_Any_ExpressionElement& xOther)
{
    if (&xOther == this)
        return;
    CopyThroughStreams([&](Kelto_Chunk_Stream& s) { xOther.WriteToChunkStream(s); },
                       [&](Kelto_Chunk_Stream& s) { ReadFromChunkStream(s); });
}

// ---------------------------------------------------------------------------
// Tree records

void WriteTreeNode(const Kelto_Any_ExpressionElement* pxElement, Kelto_Chunk_Stream& xStream)
{
    // The type comes first because the reader must create the element before it can read the
    // payload. The operand count and the full record of each operand follow, so for a + b the +
    // record ends with 2, then a, then b.
    xStream << pxElement->GetTypeHash();
    pxElement->WriteToChunkStream(xStream);
    const u32 uNumOperands = pxElement->GetNumOperands();
    xStream << uNumOperands;
    for (u32 u = 0; u < uNumOperands; ++u)
    {
        const Kelto_Any_ExpressionElement* pxChild = pxElement->GetChild(u);
        KELTO_ASSERT(pxChild, "Expected operand in expression");
        if (pxChild)
            WriteTreeNode(pxChild, xStream);
    }
}

// Returns a tree owned by the caller, or null. On failure, whatever was built at this level is
// deleted, so a partial tree never gets out.
Kelto_Any_ExpressionElement* ReadTreeNode(Kelto_Chunk_Stream& xStream, u32 uDepth)
{
    // The root is read at depth 0, so a path may hold MAX_TREE_DEPTH elements. The limit also
    // bounds the recursion, whose depth is set by the data.
    if (uDepth >= Kelto_Any_Expression::MAX_TREE_DEPTH)
    {
        KELTO_ASSERTF(uDepth < Kelto_Any_Expression::MAX_TREE_DEPTH,
                      "Expression tree nested deeper than %u elements", Kelto_Any_Expression::MAX_TREE_DEPTH);
        return nullptr;
    }
    if (!HasBytes(xStream, Kelto_Any_Expression::MIN_ELEMENT_RECORD_BYTES))
    {
        KELTO_ASSERT(false, "Expression element record is cut short");
        return nullptr;
    }
    u32 uTypeID = 0;
    xStream >> uTypeID;
    Kelto_Any_ExpressionElement* pxElement = CreateTreeNode(uTypeID);
    if (!pxElement)
        return nullptr;
    // A payload that could not be read leaves the stream at an unknown place.
    if (!pxElement->ReadFromChunkStream(xStream) || !HasBytes(xStream, 4))
    {
        KELTO_ASSERTF(false, "Expression element of type %u could not be read", uTypeID);
        delete pxElement;
        return nullptr;
    }
    u32 uCount = 0;
    xStream >> uCount;
    // Evaluation reads every operand the element takes, so too few are refused;
    // further operands are data of the tree and are kept.
    if (uCount < pxElement->GetNumOperands())
    {
        KELTO_ASSERTF(false, "Expression element of type %u has %u operands in data, expected %u", uTypeID, uCount,
                      pxElement->GetNumOperands());
        delete pxElement;
        return nullptr;
    }
    // Checked before the loop so that an absurd count fails at once. The product is formed in 64
    // bits because in 32 bits a large count could wrap to a small number and pass.
    if (static_cast<u64>(uCount) * Kelto_Any_Expression::MIN_ELEMENT_RECORD_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Expression element of type %u: %u operands cannot fit in the data left", uTypeID, uCount);
        delete pxElement;
        return nullptr;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_Any_ExpressionElement* pxChild = ReadTreeNode(xStream, uDepth + 1);
        if (!pxChild)
        {
            // This also deletes the operands attached so far, through the element's destructor.
            delete pxElement;
            return nullptr;
        }
        pxElement->AddChild(pxChild);
    }
    return pxElement;
}

// ---------------------------------------------------------------------------
// Holder

Kelto_Any_Expression::Kelto_Any_Expression(const Kelto_Any_Expression& xOther) : m_pxRoot(nullptr)
{
    *this = xOther;
}

Kelto_Any_Expression& Kelto_Any_Expression::operator=(const Kelto_Any_Expression& xOther)
{
    // The source is fully written to the buffer before reading clears this tree, so assigning an
    // expression to itself keeps its content.
    CopyThroughStreams([&](Kelto_Chunk_Stream& s) { xOther.WriteToChunkStream(s); },
                       [&](Kelto_Chunk_Stream& s) { ReadFromChunkStream(s); });
    return *this;
}

Kelto_Any_Expression::~Kelto_Any_Expression()
{
    Clear();
}

void Kelto_Any_Expression::Clear()
{
    delete m_pxRoot;
    m_pxRoot = nullptr;
}

void Kelto_Any_Expression::SetRoot(Kelto_Any_ExpressionElement* pxRoot)
{
    // Setting the current root again must not delete it. Any other root is taken over by the
    // holder, and null empties it.
    if (pxRoot == m_pxRoot)
        return;
    Clear();
    m_pxRoot = pxRoot;
}

bool Kelto_Any_Expression::IsValid(u32 uArgument) const
{
    return m_pxRoot ? m_pxRoot->IsValid(uArgument) : false;
}

bool Kelto_Any_Expression::Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const
{
    return m_pxRoot ? m_pxRoot->Evaluate(rxResult, pxContext) : false;
}

void Kelto_Any_Expression::GetDisplayString(char* pcBuffer, u32 uBufferLength,
                                            const Kelto_Any_ExpressionContext* pxContext) const
{
    if (!pcBuffer || uBufferLength == 0)
        return;
    pcBuffer[0] = 0;
    if (!m_pxRoot)
    {
        Kelto_StringUtil::Copy(pcBuffer, "*unset*", uBufferLength);
        return;
    }
    RenderSubtree(m_pxRoot, pcBuffer, uBufferLength, pxContext);
}

bool Kelto_Any_Expression::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The start value differs from the known version, so a stream with fewer than four bytes fails
    // the version test below.
    u32 uVersion = 0xFFFFFFFFu;
    if (HasBytes(xStream, 4))
        xStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Unknown expression chunk version (need new code?)");
        return false;
    }
    // An unknown version returned above with the old tree still in place; from here on, a failed
    // read leaves the expression empty.
    Clear();
    bool bHasTree = false;
    if (!HasBytes(xStream, 1))
    {
        KELTO_ASSERT(false, "Expression record is cut short");
        return false;
    }
    xStream >> bHasTree;
    if (bHasTree)
    {
        m_pxRoot = ReadTreeNode(xStream, 0);
        if (!m_pxRoot)
            return false;
    }
    if (!HasBytes(xStream, 4))
    {
        KELTO_ASSERT(false, "Expression record is cut short");
        Clear();
        return false;
    }
    // Steps over the closing zero that WriteToChunkStream adds. Its value is not checked, but its
    // four bytes must be present or the tree just read is dropped.
    xStream.Skip(4);
    return true;
}

void Kelto_Any_Expression::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    // The flag lets an empty expression be saved: version, false and the closing value, which the
    // reader counts as 4 + 1 + 4 = 9 bytes.
    xStream << (m_pxRoot != nullptr);
    if (m_pxRoot)
        WriteTreeNode(m_pxRoot, xStream);
    xStream << static_cast<s32>(0);
}

// ---------------------------------------------------------------------------
// Walker

Kelto_Any_ExpressionWalker::Kelto_Any_ExpressionWalker(const Kelto_Any_ExpressionElement* pxExpressionTree,
                                                       Kelto_Any_ExpressionWalkType eWalkType)
    : m_pxRoot(pxExpressionTree), m_pxCurrent(nullptr), m_eWalkType(eWalkType)
{
    KELTO_ASSERT(pxExpressionTree, "No expression provided to expression walker");
    if (!pxExpressionTree)
        return;
    // Read order starts at the leftmost element, which for a + b is a; stack order starts at the
    // root.
    m_pxCurrent = m_eWalkType == EXPRESSION_WALK_READ_ORDER ? Descend(pxExpressionTree) : pxExpressionTree;
}

Kelto_Any_ExpressionWalker::~Kelto_Any_ExpressionWalker()
{
    m_xPending.Clear();
}

// With bAdvance the walker moves on but the element it was on is returned, so a loop can fetch and
// step in one call. The result is null once the walk is finished.
const Kelto_Any_ExpressionElement* Kelto_Any_ExpressionWalker::GetCurrent(bool bAdvance)
{
    const Kelto_Any_ExpressionElement* pxCurrent = m_pxCurrent;
    if (bAdvance)
        Next();
    return pxCurrent;
}

const Kelto_Any_ExpressionElement* Kelto_Any_ExpressionWalker::Descend(const Kelto_Any_ExpressionElement* pxElement) const
{
    KELTO_ASSERT(m_eWalkType == EXPRESSION_WALK_READ_ORDER,
                 "This function should only be called for read order tree walking");
    if (m_eWalkType != EXPRESSION_WALK_READ_ORDER)
        return nullptr;
    // Finds the element that reads first in a subtree. A function-style element comes before its
    // operands, so the descent stops there; any other element is read after its first operand.
    while (pxElement && !pxElement->IsFunctionStyle() && pxElement->GetChild(0))
        pxElement = pxElement->GetChild(0);
    return pxElement;
}

const Kelto_Any_ExpressionElement* Kelto_Any_ExpressionWalker::Ascend(const Kelto_Any_ExpressionElement* pxElement) const
{
    KELTO_ASSERT(m_eWalkType == EXPRESSION_WALK_READ_ORDER,
                 "This function should only be called for read order tree walking");
    if (m_eWalkType != EXPRESSION_WALK_READ_ORDER)
        return nullptr;
    // Stopping at m_pxRoot confines the walk to the given subtree even when that element has a
    // parent, which RenderSubtree relies on when it renders a single operand.
    while (pxElement && pxElement != m_pxRoot && pxElement->GetParent())
    {
        const Kelto_Any_ExpressionElement* pxParent = pxElement->GetParent();
        if (pxParent->IsFunctionStyle())
        {
            // Operands of a function-style parent are read one after another; after the last one
            // the climb continues, as the parent was visited before them.
            if (pxElement->GetNext())
                return Descend(pxElement->GetNext());
        }
        else if (pxParent->GetChild(0) == pxElement)
        {
            // The first operand is done, so the infix parent is next. Coming up from a later
            // operand, the parent has been visited already and is passed over.
            return pxParent;
        }
        pxElement = pxParent;
    }
    return nullptr;
}

const Kelto_Any_ExpressionElement* Kelto_Any_ExpressionWalker::PopPending()
{
    if (m_xPending.IsEmpty())
        return nullptr;
    const Kelto_Any_ExpressionElement* pxElement = *m_xPending.GetBack();
    m_xPending.PopBack();
    return pxElement;
}

void Kelto_Any_ExpressionWalker::Next()
{
    if (!m_pxCurrent)
        return;
    if (m_eWalkType == EXPRESSION_WALK_STACK_ORDER)
    {
        // Operands are pushed left to right and taken from the back, so the rightmost comes first:
        // a + (b * c) is visited as +, *, c, b, a. Read backwards that is the postfix form a b c *
        // +.
        for (const Kelto_Any_ExpressionElement* p = m_pxCurrent->GetChild(0); p; p = p->GetNext())
            m_xPending.PushBack(p);
        m_pxCurrent = PopPending();
        return;
    }
    // For a + b, a has no operands and Ascend yields +; + then descends into b, its second
    // operand; from b the climb reaches the root and the walk ends.
    const Kelto_Any_ExpressionElement* pxFirst = m_pxCurrent->GetChild(0);
    if (m_pxCurrent->IsFunctionStyle() && pxFirst)
        m_pxCurrent = Descend(pxFirst);
    else if (!m_pxCurrent->IsFunctionStyle() && pxFirst && pxFirst->GetNext())
        m_pxCurrent = Descend(pxFirst->GetNext());
    else
        m_pxCurrent = Ascend(m_pxCurrent);
}

void Kelto_Any_ExpressionWalker::SkipChildren()
{
    if (!m_pxCurrent)
        return;
    // The current element's operands are pushed only by Next, so taking the next pending element
    // leaves them out.
    if (m_eWalkType == EXPRESSION_WALK_STACK_ORDER)
        m_pxCurrent = PopPending();
    else
        m_pxCurrent = Ascend(m_pxCurrent);
}
