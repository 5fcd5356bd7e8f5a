/*
 * Declares the node classes whose objects answer for their own type hash, validity, display text,
 * stored payload and evaluation, all through virtual functions of one base class. Evaluation
 * writes into a variant supplied by the caller and takes a context. The operators come from a
 * single macro and differ in their constants and in Evaluate, while the leaves are written out
 * because each carries its own data. Two of the leaves, the blackboard variable and the property,
 * also have a Store, which makes them possible targets of an assignment. The enumeration ties the
 * classes to stored data, since GetTypeHash returns its values.
 */
#ifndef KELTO_ANY_EXPRESSION_ELEMENTS_H
#define KELTO_ANY_EXPRESSION_ELEMENTS_H

// The element classes of expression trees: operators, the blank place-holder
// and the four leaves (constant, blackboard variable, entity property,
// blueprint parameter). Numeric operands are Int or Float and every numeric
// result is a Float.

#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/core/kelto_anytype.h"

// Type IDs as data holds them.
enum Kelto_Any_ExpressionElementType : u32
{
    // These numbers belong to the stored format, not to the class names or the display texts. A
    // class or its text can be renamed freely, but a changed number no longer matches trees that
    // are already written.
    KELTO_EXPRESSION_ABS = 0x47C9BEDAu,
    KELTO_EXPRESSION_LENGTH = 0x21477B7Eu,
    KELTO_EXPRESSION_DISTANCE = 0x8B1D068Du,
    KELTO_EXPRESSION_ANGLE = 0x7C5AC53Bu,
    KELTO_EXPRESSION_NOT = 0x47C9F13Bu,
    KELTO_EXPRESSION_RANDOM = 0x2B4C255Bu,
    KELTO_EXPRESSION_TERNARY = 0xAF151543u,
    KELTO_EXPRESSION_VECTOR = 0x325321DBu,
    KELTO_EXPRESSION_NORMALISE = 0xD19E369Cu,
    KELTO_EXPRESSION_ADD = 0x47C9BF09u,
    KELTO_EXPRESSION_SUBTRACT = 0xFF1E95ACu,
    KELTO_EXPRESSION_MULTIPLY = 0xA0E420BCu,
    KELTO_EXPRESSION_DIVIDE = 0x13DCBD11u,
    KELTO_EXPRESSION_AND = 0x47C9C03Fu,
    KELTO_EXPRESSION_OR = 0x44615A7Bu,
    KELTO_EXPRESSION_EQUALS = 0xF7D13A10u,
    KELTO_EXPRESSION_NOTEQUALS = 0x5B85F9CBu,
    KELTO_EXPRESSION_GREATERTHAN = 0x29228B03u,
    KELTO_EXPRESSION_GREATERTHANEQUALS = 0x9B497C82u,
    KELTO_EXPRESSION_LESSTHAN = 0xF687F552u,
    KELTO_EXPRESSION_LESSTHANEQUALS = 0xB083AF91u,
    KELTO_EXPRESSION_ASSIGN = 0x0F49C187u,
    // The place-holder has an ID like the real operators, so a tree with a gap in it can still
    // name what stands there.
    KELTO_EXPRESSION_BLANK = 0x7C67DDBCu,
    KELTO_EXPRESSION_CONSTANT = 0x58135E3Cu,
    KELTO_EXPRESSION_BBDVAR = 0x1008691Bu,
    KELTO_EXPRESSION_PROPERTY = 0x3EB9586Du,
    KELTO_EXPRESSION_BPPARAM = 0x09885F67u,
};

// Operators and the blank element: a fixed name, operand count and style, and
// a payload of one version word.
class Kelto_Any_ExpressionOperator : public Kelto_Any_ExpressionElement
{
public:
    // The blank element is never valid.
    bool IsValid(u32 uArgument) const override;
    void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const override;
    // Write and read have to change together: the stream is sequential, so a reader that takes a
    // different number of bytes leaves the position wrong for whatever follows.
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

protected:
    // Supplied by the macro as a string literal, so the pointer stays good for the whole run and
    // nobody frees it. Being pure, it also keeps this class from being instantiated by itself.
    virtual const char* GetOperatorName() const = 0;
};

// Expands to a class that answers its type, style, operand count and name from the macro's
// arguments and leaves only Evaluate to be defined. A new operator therefore needs an ID in the
// enumeration, a line in the list below and an Evaluate body. The macro is undefined after the
// list, so it cannot be used elsewhere.
#define KELTO_EXPRESSION_OPERATOR(NAME, TYPE, TEXT, OPERANDS, FUNCTION_STYLE)                                         \
    class NAME : public Kelto_Any_ExpressionOperator                                                                   \
    {                                                                                                                  \
    public:                                                                                                            \
        bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const override;          \
        u32 GetTypeHash() const override { return TYPE; }                                                              \
        bool IsFunctionStyle() const override { return FUNCTION_STYLE; }                                              \
        u32 GetNumOperands() const override { return OPERANDS; }                                                       \
                                                                                                                       \
    protected:                                                                                                         \
        const char* GetOperatorName() const override { return TEXT; }                                                  \
    };

// Function-style operators come first and take one to three operands; the infix ones follow with
// two. Style alone does not give the count: Ternary is function style with 3, Add is not and has
// 2, and Blank is not either but has 0. Code that gathers operands has to ask GetNumOperands.
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Abs, KELTO_EXPRESSION_ABS, "Abs", 1, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Length, KELTO_EXPRESSION_LENGTH, "VectorLength", 1, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Distance, KELTO_EXPRESSION_DISTANCE, "VectorDistance", 2, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Angle, KELTO_EXPRESSION_ANGLE, "VectorAngle", 2, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Not, KELTO_EXPRESSION_NOT, "NOT", 1, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Random, KELTO_EXPRESSION_RANDOM, "Random", 2, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Ternary, KELTO_EXPRESSION_TERNARY, "Condition", 3, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Vector, KELTO_EXPRESSION_VECTOR, "Vector", 3, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Normalise, KELTO_EXPRESSION_NORMALISE, "VectorNormalise", 1, true)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Add, KELTO_EXPRESSION_ADD, "+", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Subtract, KELTO_EXPRESSION_SUBTRACT, "-", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Multiply, KELTO_EXPRESSION_MULTIPLY, "*", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Divide, KELTO_EXPRESSION_DIVIDE, "/", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_And, KELTO_EXPRESSION_AND, "AND", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Or, KELTO_EXPRESSION_OR, "OR", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Equals, KELTO_EXPRESSION_EQUALS, "==", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_NotEquals, KELTO_EXPRESSION_NOTEQUALS, "!=", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_GreaterThan, KELTO_EXPRESSION_GREATERTHAN, ">", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_GreaterThanEquals, KELTO_EXPRESSION_GREATERTHANEQUALS, ">=", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_LessThan, KELTO_EXPRESSION_LESSTHAN, "<", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_LessThanEquals, KELTO_EXPRESSION_LESSTHANEQUALS, "<=", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Assign, KELTO_EXPRESSION_ASSIGN, "=", 2, false)
KELTO_EXPRESSION_OPERATOR(Kelto_Any_ExpressionElement_Blank, KELTO_EXPRESSION_BLANK, "...", 0, false)

#undef KELTO_EXPRESSION_OPERATOR

class Kelto_Any_ExpressionElement_Constant : public Kelto_Any_ExpressionElement
{
public:
    // Like the other leaves, this class does not override GetNumOperands, so the count it reports
    // is the base class's.
    bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const override;
    u32 GetTypeHash() const override { return KELTO_EXPRESSION_CONSTANT; }
    bool IsValid(u32 uArgument) const override;
    bool IsFunctionStyle() const override { return false; }
    void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    // Assigning a variant clones its holder, so the element owns its value and later changes to
    // the caller's variant do not show here.
    void SetValue(const Kelto_Any_Type& xValue) { m_xValue = xValue; }
    // The reference is to the member itself. A value pointer taken from it goes stale at the next
    // SetValue, which releases the old holder.
    const Kelto_Any_Type& GetValue() const { return m_xValue; }

private:
    Kelto_Any_Type m_xValue;
};

// Keeps a pair of hashes, for the blackboard and for the variable, and no pointer to a blackboard.
// That is why reading and storing both take the context as an argument.
class Kelto_Any_ExpressionElement_BBDVar : public Kelto_Any_ExpressionElement
{
public:
    bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const override;
    u32 GetTypeHash() const override { return KELTO_EXPRESSION_BBDVAR; }
    bool IsValid(u32 uArgument) const override;
    bool IsFunctionStyle() const override { return false; }
    void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    // Replaces both hashes at once; the pair is not looked up at this point.
    void SetReference(const Kelto_Any_BlackboardVar& xReference) { m_xReference = xReference; }
    const Kelto_Any_BlackboardVar& GetReference() const { return m_xReference; }
    // The store of an assignment; a Float stored into an Int variable is truncated.
    bool Store(const Kelto_Any_Type& xValue, const Kelto_Any_ExpressionContext* pxContext) const;

private:
    Kelto_Any_BlackboardVar m_xReference;
};

// The leaf with the most state: a source, and a path of levels described by two parallel arrays.
// The source is given by a kind, a GUID and a blackboard reference side by side.
class Kelto_Any_ExpressionElement_Property : public Kelto_Any_ExpressionElement
{
public:
    // Sizes both arrays below, so valid levels are 0, 1 and 2.
    static constexpr u32 NUM_LEVELS = 3;

    // The integers and arrays below have no initialisers of their own, so their starting values
    // can only come from this constructor. A new plain member has to be set there too, or it
    // starts indeterminate.
    Kelto_Any_ExpressionElement_Property();

    bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const override;
    u32 GetTypeHash() const override { return KELTO_EXPRESSION_PROPERTY; }
    bool IsValid(u32 uArgument) const override;
    bool IsFunctionStyle() const override { return false; }
    void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    // Const because an assignment changes the entity and leaves this element as it was, so one
    // tree can be run repeatedly.
    bool Store(const Kelto_Any_Type& xValue, const Kelto_Any_ExpressionContext* pxContext) const;

    // These fields are public and have no setter, unlike the data of the other leaves. Whoever
    // fills them in is responsible for keeping them consistent with one another.
    u32 m_uSourceKind;
    u32 m_uGUID;
    Kelto_Any_BlackboardVar m_xReference;
    // Entry u here belongs with entry u of the kinds below, so the two have to be written
    // together.
    u32 m_auPropertyHashes[NUM_LEVELS];
    s32 m_aiPropertyKinds[NUM_LEVELS];

private:
    // A level passed here has to be below NUM_LEVELS if it is to index the arrays above.
    bool SetAlongPath(u32 uLevel, const Kelto_Any_Object& xObject, const Kelto_Any_Type& xValue) const;
    bool SetThroughServer(u32 uGUID, const Kelto_Any_Type& xValue) const;
};

// Holds three hashes, for the type, the blueprint and the parameter. It has no Store, so a
// blueprint parameter can be read through an expression but not assigned through this class.
class Kelto_Any_ExpressionElement_BPParam : public Kelto_Any_ExpressionElement
{
public:
    bool Evaluate(Kelto_Any_Type& rxResult, const Kelto_Any_ExpressionContext* pxContext) const override;
    u32 GetTypeHash() const override { return KELTO_EXPRESSION_BPPARAM; }
    bool IsValid(u32 uArgument) const override;
    bool IsFunctionStyle() const override { return false; }
    void GetDisplayString(char* pcBuffer, u32 uBufferLength, const Kelto_Any_ExpressionContext* pxContext) const override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    // Replaces all three hashes together, so a parameter hash is not left paired with the
    // blueprint of an earlier reference.
    void SetParameter(const Kelto_Any_BlueprintParam& xParameter) { m_xParameter = xParameter; }
    const Kelto_Any_BlueprintParam& GetParameter() const { return m_xParameter; }

private:
    Kelto_Any_BlueprintParam m_xParameter;
};

#endif
