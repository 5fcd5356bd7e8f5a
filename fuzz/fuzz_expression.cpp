// Reads arbitrary bytes as a stored expression tree, then uses a tree that was
// read the way its owners do: evaluates it (leaves reach stand-in services),
// checks it, copies it, renders it, walks it both ways and writes it back.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_blackboardfetcher.h"

namespace
{

// Every hash finds the one blackboard.
class Fetcher : public Kelto_BlackboardFetcher
{
public:
    // Keeps only the pointer. The board stays owned by whoever made it and must outlive this
    // object and its clones.
    explicit Fetcher(Kelto_Blackboard* pxBoard) : m_pxBoard(pxBoard) {}
    // A hash whose two low bits are both clear finds nothing, so evaluation also meets a missing
    // blackboard: 0x11 & 3 is 1 and gives the board, 0x10 & 3 is 0 and gives null.
    Kelto_Blackboard* Fetch(u32 uHash) const override { return (uHash & 3) ? m_pxBoard : nullptr; }
    // The clone is a new heap object that shares the same board.
    Kelto_BlackboardFetcher* Clone() const override { return new Fetcher(m_pxBoard); }

private:
    Kelto_Blackboard* m_pxBoard;
};

// Operands become children in list order, so that order is part of the seed's meaning. Their
// number is not checked against the operator.
Kelto_Any_ExpressionElement* Op(u32 uType, std::initializer_list<Kelto_Any_ExpressionElement*> apxOperands)
{
    Kelto_Any_ExpressionElement* p = CreateTreeNode(uType);
    for (Kelto_Any_ExpressionElement* pxOperand : apxOperands)
        p->AddChild(pxOperand);
    return p;
}
Kelto_Any_ExpressionElement* C(const Kelto_Any_Type& x)
{
    // The cast is unchecked: the type passed to CreateTreeNode and the class named here must be
    // changed together.
    auto* p = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    p->SetValue(x);
    return p;
}
Kelto_Any_ExpressionElement* Var(u32 uVariable)
{
    auto* p = static_cast<Kelto_Any_ExpressionElement_BBDVar*>(CreateTreeNode(KELTO_EXPRESSION_BBDVAR));
    p->SetReference(Kelto_Any_BlackboardVar(0x11, uVariable));
    return p;
}

// Writing through the expression class itself keeps the seeds in step with the format that the
// target reads.
void Seed(const char* szName, Kelto_Any_ExpressionElement* pxRoot)
{
    Kelto_Any_Expression x;
    x.SetRoot(pxRoot);
    kelto_fuzz::WriteSeed(szName, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { x.WriteToChunkStream(s); }));
}

void WriteSeeds()
{
    Seed("add", Op(KELTO_EXPRESSION_ADD, {C(Kelto_Any_Type((s32)2)), Var(0x101)}));
    Seed("ternary", Op(KELTO_EXPRESSION_TERNARY, {Op(KELTO_EXPRESSION_LESSTHAN, {Var(0x105), C(Kelto_Any_Type(3.0f))}),
                                                  C(Kelto_Any_Type(true)), C(Kelto_Any_Type(false))}));
    Seed("assign", Op(KELTO_EXPRESSION_ASSIGN, {Var(0x122), Op(KELTO_EXPRESSION_MULTIPLY, {Var(0x133), C(Kelto_Any_Type(4))})}));
    Seed("vector", Op(KELTO_EXPRESSION_LENGTH, {Op(KELTO_EXPRESSION_NORMALISE, {Op(KELTO_EXPRESSION_VECTOR,
        {C(Kelto_Any_Type(1.0f)), C(Kelto_Any_Type(2.0f)), C(Kelto_Any_Type(3.0f))})})}));
    Seed("logic", Op(KELTO_EXPRESSION_AND, {Op(KELTO_EXPRESSION_NOT, {Var(0x1FF)}),
                                            Op(KELTO_EXPRESSION_OR, {C(Kelto_Any_Type(true)), Var(0x102)})}));
    // If the variable holds 0, the divisor is abs(0 - 0) = 0, which puts division by zero within
    // reach of this seed.
    Seed("divide", Op(KELTO_EXPRESSION_DIVIDE, {Op(KELTO_EXPRESSION_RANDOM, {C(Kelto_Any_Type(1)), C(Kelto_Any_Type(9))}),
                                                Op(KELTO_EXPRESSION_ABS, {Op(KELTO_EXPRESSION_SUBTRACT, {Var(0x1), C(Kelto_Any_Type(0))})})}));
    // Both operands stay as CreateTreeNode made them, with no reference set.
    Seed("property", Op(KELTO_EXPRESSION_EQUALS, {CreateTreeNode(KELTO_EXPRESSION_PROPERTY), CreateTreeNode(KELTO_EXPRESSION_BPPARAM)}));
    Seed("compare", Op(KELTO_EXPRESSION_GREATERTHANEQUALS, {Op(KELTO_EXPRESSION_DISTANCE, {C(Kelto_Any_Type(Kelto_Any_Object(3))),
        C(Kelto_Any_Type(Kelto_Any_Object(5)))}), Op(KELTO_EXPRESSION_ANGLE, {Var(0x7), Var(0x9)})}));
    Seed("blank", Op(KELTO_EXPRESSION_NOTEQUALS, {CreateTreeNode(KELTO_EXPRESSION_BLANK), C(Kelto_Any_Type(1))}));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_Assert_IgnoreAll(true);
    if (kelto_fuzz::WantSeeds())
    {
        kelto_fuzz::Services xServices;
        WriteSeeds();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Declared first so that it is destroyed last, after the expression, fetcher and contexts
    // below.
    kelto_fuzz::Services xServices;
    Kelto_Any_Expression xExpression;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xExpression.ReadFromChunkStream(s); });
    // A refused read is an ordinary outcome for arbitrary bytes, not a failure of the target.
    if (!bRead || xExpression.IsEmpty())
        return 0;

    Kelto_Blackboard* pxBoard = xServices.CreateBlackboard();
    Fetcher xFetcher(pxBoard);
    Kelto_Any_ExpressionContext xContext(3, &xFetcher, 0);
    Kelto_Any_ExpressionContext xBare;
    Kelto_Any_Type xResult;
    xExpression.IsValid(0);
    xExpression.IsValid(1);
    // The same tree runs with a full context, a default one and none at all. xResult is reused, so
    // later runs start with an earlier result in it.
    xExpression.Evaluate(xResult, &xContext);
    xExpression.Evaluate(xResult, &xBare);
    xExpression.Evaluate(xResult, nullptr);

    char acText[256];
    xExpression.GetDisplayString(acText, sizeof(acText), &xContext);
    // Seven bytes hold at most six characters and the terminator, so longer texts have to be cut
    // short.
    xExpression.GetDisplayString(acText, 7, nullptr);

    Kelto_Any_Expression xCopy(xExpression);
    xCopy.Evaluate(xResult, &xContext);
    // Assigns over a copy that already holds a tree, unlike the construction above.
    xCopy = xExpression;

    for (int iWalk = 0; iWalk < 2; ++iWalk)
    {
        Kelto_Any_ExpressionWalker xWalker(xExpression.GetRoot(), (Kelto_Any_ExpressionWalkType)iWalk);
        // GetCurrent(true) is the only step in the loop, so the walk's progress rests on it; the
        // cap of 4096 bounds large trees.
        for (u32 u = 0; u < 4096 && !xWalker.IsFinished(); ++u)
            xWalker.GetCurrent(true);
    }

    // What is written must read back as it was.
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xCopy.WriteToChunkStream(s); });
    Kelto_Any_Expression xReread;
    // The comparison starts from the bytes xCopy wrote, not from the fuzz input, so input that is
    // readable but stored differently is no mismatch. It also covers the copied tree. Both
    // callbacks share xReread, which must be read before it is written.
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xReread.WriteToChunkStream(s); });
    return 0;
}
