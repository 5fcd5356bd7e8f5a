/*
 * Checks callbacks that wrap functions or methods, the holders that own them, and a factory that
 * makes objects from a class hash. The callback tests call through originals, clones and bound
 * forms, then compare what was recorded in the globals or in a Counter. The factory tests work on
 * one static factory that registrars fill during static initialisation, so its registrations carry
 * over from test to test. Refused requests run while a Core_AssertWatch is in scope, which is then
 * asked for the reported text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core_assertwatch.h"
#include "kelto/independent/core/kelto_callback.h"
#include "kelto/independent/core/kelto_classfactory.h"

namespace
{
int g_iPlainCalls = 0;
void Plain() { ++g_iPlainCalls; }

std::vector<float> g_xBoundCalls;
void WithUser(float fArg, int iUser) { g_xBoundCalls.push_back(fArg + static_cast<float>(iUser)); }

struct Counter
{
    void Add(float f) { m_xSeen.push_back(f); }
    std::vector<float> m_xSeen;
};
} // namespace

TEST(Callback, KindsCallCloneAndReportTheirShape)
{
    // The call records are shared with the other callback tests, which may have run first.
    g_iPlainCalls = 0;
    g_xBoundCalls.clear();
    Kelto_Callback_Function xPlain(Plain);
    EXPECT_EQ(xPlain.GetType(), KELTO_CALLBACK_FUNCTION);
    EXPECT_FALSE(xPlain.IsEmpty());
    Kelto_Callback* pxClone = xPlain.Clone();
    pxClone->Call();
    delete pxClone;
    EXPECT_EQ(g_iPlainCalls, 1);

    // Clone in place into caller memory sized by GetSize.
    Counter xCounter;
    Kelto_Callback1_Method<Counter, float> xMethod(&Counter::Add, &xCounter);
    EXPECT_EQ(xMethod.GetType(), KELTO_CALLBACK1_METHOD);
    alignas(alignof(std::max_align_t)) unsigned char aucMemory[64];
    // ASSERT rather than EXPECT: the test must stop here, or the clone would be constructed past
    // the end of the 64 bytes.
    ASSERT_LE(xMethod.GetSize(), sizeof(aucMemory));
    Kelto_Callback1<float>* pxInPlace = xMethod.CloneInPlace(aucMemory);
    pxInPlace->Call(2.0f);
    // The clone lives in stack memory, so its destructor is run by hand; delete would try to free
    // aucMemory.
    pxInPlace->~Kelto_Callback1<float>();

    // Binding 0.5 to a method gives a bound method on the same object.
    Kelto_Callback* pxBound = xMethod.Bind(0.5f);
    EXPECT_EQ(pxBound->GetType(), KELTO_CALLBACK_BOUND_METHOD);
    Kelto_Callback* pxBoundClone = pxBound->Clone();
    typedef Kelto_Callback_BoundMethod<Counter, float> BoundMethod;
    EXPECT_EQ(static_cast<BoundMethod*>(pxBoundClone)->GetObject(), &xCounter);
    pxBound->Call();
    pxBoundClone->Call();
    delete pxBound;
    delete pxBoundClone;
    // 2.0 came through the in-place clone, then 0.5 once from the bound callback and once from its
    // clone, all reaching the same xCounter.
    EXPECT_EQ(xCounter.m_xSeen, (std::vector<float>{2.0f, 0.5f, 0.5f}));

    // The user value 10 is given at construction and arrives as the second argument: Call(1.0f)
    // records 1 + 10 = 11, and the callback bound to 2.0f records 12.
    Kelto_Callback1_Function<float, int> xUser(10, WithUser);
    EXPECT_EQ(xUser.GetType(), KELTO_CALLBACK1_FUNCTION);
    xUser.Call(1.0f);
    Kelto_Callback* pxBoundFn = xUser.Bind(2.0f);
    EXPECT_EQ(pxBoundFn->GetType(), KELTO_CALLBACK_BOUND_FUNCTION);
    pxBoundFn->Call();
    delete pxBoundFn;
    EXPECT_EQ(g_xBoundCalls, (std::vector<float>{11.0f, 12.0f}));
}

TEST(Callback, HolderOwnsOneCloneAndStaysEmptyForEmptySources)
{
    Kelto_CallbackHolder xHolder;
    EXPECT_FALSE(xHolder.IsSet());
    Kelto_Callback_Function xEmpty(nullptr);
    EXPECT_TRUE(xEmpty.IsEmpty());
    xHolder = xEmpty;
    EXPECT_FALSE(xHolder.IsSet());
    xHolder.Set(nullptr);
    EXPECT_FALSE(xHolder.IsSet());

    g_iPlainCalls = 0;
    xHolder = Kelto_Callback_Function(Plain);
    ASSERT_TRUE(xHolder.IsSet());
    Kelto_CallbackHolder xCopy(xHolder);
    // Different pointers show that copying a holder clones the callback; sharing one would have
    // both holders own it.
    EXPECT_NE(xCopy.Get(), xHolder.Get());
    xHolder.Call();
    xCopy.Call();
    // Self-assignment through a reference: the callback must survive it, so the next call brings
    // the count to 3, one from xHolder and two from xCopy.
    const auto& rxSame = xCopy;
    xCopy = rxSame;
    xCopy.Call();
    EXPECT_EQ(g_iPlainCalls, 3);
    xHolder.Reset();
    EXPECT_FALSE(xHolder.IsSet());

    Counter xCounter;
    // The temporary callback is gone after this statement, so the call below runs the holder's own
    // clone. The method still points at xCounter, which has to outlive the holder.
    Kelto_Callback1Holder<float> xOne(Kelto_Callback1_Method<Counter, float>(&Counter::Add, &xCounter));
    xOne.Call(3.0f);
    EXPECT_EQ(xCounter.m_xSeen, std::vector<float>{3.0f});
}

// ---------------------------------------------------------------------------

namespace
{
struct Shape
{
    virtual ~Shape() {}
    virtual u32 GetClassHash() const = 0;
    int m_iSize = 0;
};
// The function-local static is constructed on first call, so a registrar can reach the factory
// during static initialisation whatever the order of the globals.
Kelto_ClassFactory<Shape>& GetShapeFactory()
{
    static Kelto_ClassFactory<Shape> s_xFactory;
    return s_xFactory;
}
const u32 HASH_SQUARE = 0x1A2B3C4D;
const u32 HASH_CIRCLE = 0x00C1AC1E;
const u32 HASH_OLD_SQUARE = 0x0000BEEF;
struct Square : Shape
{
    u32 GetClassHash() const override { return HASH_SQUARE; }
};
struct Circle : Shape
{
    u32 GetClassHash() const override { return HASH_CIRCLE; }
};
struct OldSquare : Shape
{
    u32 GetClassHash() const override { return HASH_OLD_SQUARE; }
};
// Registered during static initialisation, before any test runs.
Kelto_ClassFactory_Registrar<Shape, Square> s_xSquareRegistrar(HASH_SQUARE, GetShapeFactory);
Kelto_ClassFactory_Registrar<Shape, Circle> s_xCircleRegistrar(HASH_CIRCLE, GetShapeFactory);
} // namespace

TEST(ClassFactory, CreatesRegisteredClassesByHash)
{
    EXPECT_EQ(GetShapeFactory().GetNumClasses(), 2);
    Shape* pxShape = nullptr;
    ASSERT_TRUE(GetShapeFactory().CreateClass(HASH_CIRCLE, pxShape));
    EXPECT_NE(dynamic_cast<Circle*>(pxShape), nullptr);

    // A new Shape has size 0, so finding 7 in the copy proves the object was copied and not just
    // created.
    pxShape->m_iSize = 7;
    Shape* pxCopy = nullptr;
    ASSERT_TRUE(GetShapeFactory().Create(*pxShape, pxCopy, false));
    EXPECT_NE(dynamic_cast<Circle*>(pxCopy), nullptr);
    EXPECT_EQ(pxCopy->m_iSize, 7);
    Kelto_ClassFactory<Shape>::DestroyClass(pxCopy);
    EXPECT_EQ(pxCopy, nullptr);
    Kelto_ClassFactory<Shape>::DestroyClass(pxShape);

    // Starts as a non-null marker, never dereferenced, to show that hash 0 succeeds and overwrites
    // the pointer with null.
    Shape* pxNone = reinterpret_cast<Shape*>(1);
    EXPECT_TRUE(GetShapeFactory().CreateClass(0, pxNone));
    EXPECT_EQ(pxNone, nullptr);
}

TEST(ClassFactory, FirstRegistrationWins)
{
    Core_AssertWatch xWatch;
    {
        // A second creator under a registered hash is refused and reported.
        Kelto_ClassFactory_Registrar<Shape, Circle> xImpostor(HASH_SQUARE, GetShapeFactory);
    }
    EXPECT_TRUE(xWatch.Saw("Unable to register class 0x1A2B3C4D"));
    Shape* pxShape = nullptr;
    ASSERT_TRUE(GetShapeFactory().CreateClass(HASH_SQUARE, pxShape));
    EXPECT_NE(dynamic_cast<Square*>(pxShape), nullptr);
    delete pxShape;
    EXPECT_EQ(GetShapeFactory().GetNumClasses(), 2);
}

TEST(ClassFactory, UnknownHashIsReportedWithItsEightDigits)
{
    Shape* pxShape = nullptr;
    {
        Core_AssertWatch xWatch;
        // The leading zeros matter: the report must print 00ABCDEF, not ABCDEF.
        EXPECT_FALSE(GetShapeFactory().CreateClass(0x00ABCDEF, pxShape));
        EXPECT_TRUE(xWatch.Saw("Failed to create class with hash-ID of 00ABCDEF - has it been registered?"));
    }
    EXPECT_EQ(pxShape, nullptr);

    // An unregistered source class is reported the same way; with a redirect
    // it is made as its replacement.
    OldSquare xOld;
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(GetShapeFactory().Create(xOld, pxShape, true));
        EXPECT_TRUE(xWatch.Saw("Failed to create class with hash-ID of 0000BEEF - has it been registered?"));
    }
    // The redirect stays in the static factory, so the failure without one had to be checked
    // before this line.
    ASSERT_TRUE(GetShapeFactory().RegisterRedirect(HASH_OLD_SQUARE, HASH_SQUARE));
    ASSERT_TRUE(GetShapeFactory().CreateClass(HASH_OLD_SQUARE, pxShape, true));
    EXPECT_NE(dynamic_cast<Square*>(pxShape), nullptr);
    delete pxShape;
    // Cleared after the delete so that the final null check tests the refused calls and not a
    // stale pointer.
    pxShape = nullptr;
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(GetShapeFactory().CreateClass(HASH_OLD_SQUARE, pxShape, false));
    }
    // Copying across a redirect to another class is refused, not miscast.
    {
        Core_AssertWatch xWatch;
        // The redirect leads to Square while the source is an OldSquare; the two only share the
        // base Shape, so there is no Square to copy from.
        EXPECT_FALSE(GetShapeFactory().Create(xOld, pxShape, true));
        EXPECT_TRUE(xWatch.Saw("Class factory asked to copy an object of another class"));
    }
    EXPECT_EQ(pxShape, nullptr);
}
