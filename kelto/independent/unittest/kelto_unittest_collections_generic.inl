// The generic collection checks: one series of steps, written once against
// every tested collection, reaching each through a small adapter. Included at
// namespace scope after kelto_unittest.h, the collection headers (linked list,
// vector, sorted vector, maps, binary tree, hash table, the deferred forms,
// algorithms, serialisation), kelto_chunk_memory_stream.h, kelto_mempool.h
// and kelto_maths.h; by the program and by GoogleTests that run the same
// checks against a broken variant.

// Number u is the word g_aszNumberStrings[u] and, in keyed collections, the
// key g_auNumberKeys[u] (its hash ID).
static const char* const g_aszNumberStrings[] = {
    "Zero", "One",     "Two",     "Three",    "Four",     "Five",    "Six",     "Seven",     "Eight",    "Nine",
    "Ten",  "Eleven",  "Twelve",  "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
static const u32 g_uTotalNumbers = 20;
static const char* const g_szInvalidNumberString = "Invalid";
static const u32 g_auNumberKeys[] = {3735208u,    110182u,     115276u,    110339486u,  3149094u,
                                     3143346u,    113890u,     109330445u, 96505999u,   3381426u,
                                     114717u,     2994410049u, 3433996953u, 1228536567u, 565136640u,
                                     3434878301u, 2104147644u, 2874258535u, 1677195487u, 380252812u};
// The numbers in ascending order of their words, without regard to case.
static const u32 g_auStringOrder[] = {8, 18, 11, 15, 5, 4, 14, 9, 19, 1, 7, 17, 6, 16, 10, 13, 3, 12, 2, 0};
// The numbers in ascending order of their keys as unsigned values.
static const u32 g_auKeyOrder[] = {1, 6, 10, 2, 5, 4, 9, 0, 8, 7, 3, 19, 14, 13, 18, 16, 17, 11, 12, 15};
static_assert(sizeof(g_aszNumberStrings) / sizeof(g_aszNumberStrings[0]) == g_uTotalNumbers);
static_assert(sizeof(g_auNumberKeys) / sizeof(g_auNumberKeys[0]) == g_uTotalNumbers);
static_assert(sizeof(g_auStringOrder) / sizeof(g_auStringOrder[0]) == g_uTotalNumbers);
static_assert(sizeof(g_auKeyOrder) / sizeof(g_auKeyOrder[0]) == g_uTotalNumbers);

// The key of no entry, for positions past the last.
static const u32 g_uInvalidKey = Kelto_GetHashID(g_szInvalidNumberString);

// Iterator categories, each tag converting to the one it extends.
struct Kelto_CollectionTest_ForwardTag
{
};
struct Kelto_CollectionTest_BidirectionalTag : Kelto_CollectionTest_ForwardTag
{
};
struct Kelto_CollectionTest_RandomAccessTag : Kelto_CollectionTest_BidirectionalTag
{
};

// What differs per collection: how entries go in (Insert), the insertion that
// returns an iterator, the position table of its iteration order (null: the
// insertion order), whether entries are keyed, its iterator category, and
// whether it is a deferred form (which has no insertion returning an iterator).
template <class TCollection>
struct Kelto_CollectionTestTraits;

template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_LinkedList<Kelto_String>>
{
    typedef Kelto_CollectionTest_BidirectionalTag Category;
    static constexpr const u32* puOrder = nullptr;
    static constexpr bool bKeyed = false;
    static constexpr bool bDeferred = false;
    static bool Insert(Kelto_Collection_LinkedList<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.PushBack(xWord);
    }
    static auto InsertIterator(Kelto_Collection_LinkedList<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.PushBackIterator(xWord);
    }
};

template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_Vector<Kelto_String>>
{
    typedef Kelto_CollectionTest_RandomAccessTag Category;
    static constexpr const u32* puOrder = nullptr;
    static constexpr bool bKeyed = false;
    static constexpr bool bDeferred = false;
    static bool Insert(Kelto_Collection_Vector<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.Insert(x.GetSize(), xWord) != nullptr;
    }
    static auto InsertIterator(Kelto_Collection_Vector<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        const Kelto_String* pxNew = x.Insert(x.GetSize(), xWord);
        return pxNew ? x.GetIterator(pxNew) : x.GetEnd();
    }
};

template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_LinkedList_DeferredOp<Kelto_String>>
{
    typedef Kelto_CollectionTest_BidirectionalTag Category;
    static constexpr const u32* puOrder = nullptr;
    static constexpr bool bKeyed = false;
    static constexpr bool bDeferred = true;
    static bool Insert(Kelto_Collection_LinkedList_DeferredOp<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.PushBack(xWord);
    }
};

template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_Vector_DeferredOp<Kelto_String>>
{
    typedef Kelto_CollectionTest_RandomAccessTag Category;
    static constexpr const u32* puOrder = nullptr;
    static constexpr bool bKeyed = false;
    static constexpr bool bDeferred = true;
    static bool Insert(Kelto_Collection_Vector_DeferredOp<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.PushBack(xWord);
    }
};

template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_SortedVector<Kelto_String>>
{
    typedef Kelto_CollectionTest_RandomAccessTag Category;
    static constexpr const u32* puOrder = g_auStringOrder;
    static constexpr bool bKeyed = false;
    static constexpr bool bDeferred = false;
    static bool Insert(Kelto_Collection_SortedVector<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.Insert(xWord);
    }
    static auto InsertIterator(Kelto_Collection_SortedVector<Kelto_String>& x, const Kelto_String& xWord, u32)
    {
        return x.InsertIterator(xWord);
    }
};

// Keyed collections: entries go in under the number's key.
template <class TCollection, class TCategory, bool bIsDeferred = false>
struct Kelto_CollectionTestKeyedTraits
{
    typedef TCategory Category;
    static constexpr const u32* puOrder = g_auKeyOrder;
    static constexpr bool bKeyed = true;
    static constexpr bool bDeferred = bIsDeferred;
    static bool Insert(TCollection& x, const Kelto_String& xWord, u32 uKey) { return x.Insert(uKey, xWord) ? true : false; }
    static auto InsertIterator(TCollection& x, const Kelto_String& xWord, u32 uKey)
    {
        if constexpr (requires { x.InsertIt(uKey, xWord); })
            return x.InsertIt(uKey, xWord);
        else
            return x.InsertIterator(uKey, xWord);
    }
};

template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_MultiMap<u32, Kelto_String>>
    : Kelto_CollectionTestKeyedTraits<Kelto_Collection_MultiMap<u32, Kelto_String>, Kelto_CollectionTest_RandomAccessTag>
{
};
template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_Map<u32, Kelto_String>>
    : Kelto_CollectionTestKeyedTraits<Kelto_Collection_Map<u32, Kelto_String>, Kelto_CollectionTest_RandomAccessTag>
{
};
template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_BinaryTree<u32, Kelto_String>>
    : Kelto_CollectionTestKeyedTraits<Kelto_Collection_BinaryTree<u32, Kelto_String>, Kelto_CollectionTest_ForwardTag>
{
};
template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String>>
    : Kelto_CollectionTestKeyedTraits<Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String>,
                                      Kelto_CollectionTest_ForwardTag, true>
{
};
template <>
struct Kelto_CollectionTestTraits<Kelto_Collection_HashTable<u32, Kelto_String>>
    : Kelto_CollectionTestKeyedTraits<Kelto_Collection_HashTable<u32, Kelto_String>, Kelto_CollectionTest_ForwardTag>
{
};

// The text of an entry: the element itself, or the value of a keyed entry.
template <class TIterator>
const Kelto_String& Kelto_CollectionTestEntryText(const TIterator& xIterator)
{
    if constexpr (requires { xIterator.GetData()->m_tValue; })
        return xIterator.GetData()->m_tValue;
    else
        return *xIterator.GetData();
}

// The five per-collection operations the steps use, as function objects.
template <class TCollection>
struct Kelto_CollectionTest_GetString
{
    // The word expected at position u of the iteration order; "Invalid" past the last.
    const char* operator()(u32 u) const
    {
        const u32* puOrder = Kelto_CollectionTestTraits<TCollection>::puOrder;
        const u32 uNumber = (puOrder != nullptr && u < g_uTotalNumbers) ? puOrder[u] : u;
        return uNumber < g_uTotalNumbers ? g_aszNumberStrings[uNumber] : g_szInvalidNumberString;
    }
};

template <class TCollection>
struct Kelto_CollectionTest_Insert
{
    bool operator()(TCollection& xCollection, u32 u) const
    {
        return Kelto_CollectionTestTraits<TCollection>::Insert(xCollection, Kelto_String(g_aszNumberStrings[u]),
                                                               g_auNumberKeys[u]);
    }
};

template <class TCollection>
struct Kelto_CollectionTest_InsertIterator
{
    auto operator()(TCollection& xCollection, u32 u) const
    {
        return Kelto_CollectionTestTraits<TCollection>::InsertIterator(
            xCollection, Kelto_String(g_aszNumberStrings[u]), g_auNumberKeys[u]);
    }
};

// The entry at position u: by its word, or in keyed collections by the key of
// the number at that position.
template <class TCollection>
struct Kelto_CollectionTest_Find
{
    auto operator()(TCollection& xCollection, u32 u) const
    {
        if constexpr (Kelto_CollectionTestTraits<TCollection>::bKeyed)
        {
            const u32 uKey = u < g_uTotalNumbers ? g_auNumberKeys[g_auKeyOrder[u]] : g_uInvalidKey;
            return xCollection.FindIterator(uKey);
        }
        else
        {
            return xCollection.FindIterator(Kelto_String(Kelto_CollectionTest_GetString<TCollection>()(u)));
        }
    }
};

// Erases through the iterator of the find; a deferred collection queues the
// removal, which the iterator's end applies before this returns.
template <class TCollection>
struct Kelto_CollectionTest_Erase
{
    bool operator()(TCollection& xCollection, u32 u) const
    {
        auto xIterator = Kelto_CollectionTest_Find<TCollection>()(xCollection, u);
        if constexpr (requires { xCollection.Erase(xIterator); })
            return xCollection.Erase(xIterator);
        else
            return xCollection.Remove(xIterator);
    }
};

// The integer and text vectors of the algorithm steps.
struct Kelto_CollectionTest_TextLess
{
    bool operator()(const char* szA, const char* szB) const { return Kelto_StringUtil::Compare(szA, szB, true) < 0; }
};
struct Kelto_CollectionTest_TextEqual
{
    bool operator()(const char* szA, const char* szB) const { return Kelto_StringUtil::Compare(szA, szB, false) == 0; }
};
inline int Kelto_CollectionTest_AddOne(int i) { return i + 1; }

template <class T, size_t N>
void Kelto_CollectionTest_PushAll(Kelto_Collection_Vector<T>& xVector, const T (&atValues)[N])
{
    for (const T& tValue : atValues)
        xVector.PushBack(tValue);
}

template <class TCollection>
class Kelto_CollectionUnitTest : public Kelto_UnitTest
{
public:
    typedef Kelto_CollectionTestTraits<TCollection> Traits;
    typedef typename TCollection::Iterator Iterator;
    typedef typename TCollection::ConstIterator ConstIterator;

    Kelto_CollectionUnitTest(const char* szName, Kelto_UnitTestRegistry& xRegistry) : Kelto_UnitTest(szName, xRegistry)
    {
    }

    void ClearCollection(TCollection& xCollection) { xCollection.Clear(); }

    void FillCollection(TCollection& xCollection)
    {
        ClearCollection(xCollection);
        for (u32 u = 0; u < g_uTotalNumbers; ++u)
            m_xInsert(xCollection, u);
    }

    void TestEmpty(TCollection& xCollection)
    {
        xCollection.Clear();
        KELTO_CHECK(xCollection.GetSize() == 0);
        KELTO_CHECK(xCollection.IsEmpty());
    }

    // Vectors and the sorted collections over them grow only when asked.
    void TestCapacity(TCollection& xCollection)
    {
        const u32 uHalfNumEntries = 10;
        TCollection xNewCollection(uHalfNumEntries, nullptr);
        KELTO_CHECK(xNewCollection.GetCapacity() == uHalfNumEntries);
        KELTO_CHECK(xNewCollection.GetSize() == 0);
        KELTO_CHECK(xNewCollection.IsEmpty());
        for (u32 u = 0; u < uHalfNumEntries; ++u)
            KELTO_CHECK(m_xInsert(xNewCollection, u));
        KELTO_CHECK(xNewCollection.GetSize() == uHalfNumEntries);
        KELTO_CHECK(xNewCollection.IsFull());
        SetCapacity(xNewCollection, g_uTotalNumbers);
        KELTO_CHECK(xNewCollection.GetCapacity() == g_uTotalNumbers);
        KELTO_CHECK(xNewCollection.GetSize() == uHalfNumEntries);
        for (u32 u = uHalfNumEntries; u < g_uTotalNumbers; ++u)
            KELTO_CHECK(m_xInsert(xNewCollection, u));
        KELTO_CHECK(xNewCollection.GetSize() == g_uTotalNumbers);
        SetCapacity(xNewCollection, uHalfNumEntries);
        KELTO_CHECK(xNewCollection.GetCapacity() == g_uTotalNumbers);
        KELTO_CHECK(xNewCollection.GetSize() == g_uTotalNumbers);
        KELTO_CHECK(xNewCollection.IsFull());
        SetCapacity(xCollection, g_uTotalNumbers);
    }

    void TestFrontAndBack(TCollection& xCollection)
    {
        FillCollection(xCollection);
        const char* szFront = m_xGetString(0);
        const char* szBack = m_xGetString(g_uTotalNumbers - 1);
        const auto* pxFront = xCollection.GetFront();
        const auto* pxBack = xCollection.GetBack();
        KELTO_CHECK(pxFront != NULL);
        if (pxFront != NULL)
            KELTO_CHECK(*pxFront == szFront);
        KELTO_CHECK(pxBack != NULL);
        if (pxBack != NULL)
            KELTO_CHECK(*pxBack == szBack);
    }

    void TestInsert(TCollection& xCollection)
    {
        ClearCollection(xCollection);
        for (u32 u = 0; u < g_uTotalNumbers; ++u)
            KELTO_CHECK(m_xInsert(xCollection, u));
        for (u32 u = 0; u < g_uTotalNumbers; ++u)
        {
            const auto xIterator = m_xFind(xCollection, u);
            KELTO_CHECK(xIterator.IsValid());
        }
    }

    void TestInsertIterator(TCollection& xCollection)
    {
        ClearCollection(xCollection);
        for (u32 u = 0; u < g_uTotalNumbers; ++u)
        {
            const auto xIterator = m_xInsertIterator(xCollection, u);
            KELTO_CHECK(xIterator.IsValid());
        }
        for (u32 u = 0; u < g_uTotalNumbers; ++u)
        {
            const auto xIterator = m_xFind(xCollection, u);
            KELTO_CHECK(xIterator.IsValid());
        }
    }

    void TestIteration(TCollection& xCollection)
    {
        {
            TCollection xEmptyCollection;
            {
                Iterator xIt = xEmptyCollection.GetBegin();
                KELTO_CHECK(xIt.IsDone());
                KELTO_CHECK(!xIt.IsIterating());
                ++xIt;
                xIt = m_xFind(xEmptyCollection, 10);
                KELTO_CHECK(xIt.IsDone());
                KELTO_CHECK(!xIt.IsIterating());
                ++xIt;
            }
        }
        FillCollection(xCollection);
        TestExpectedStrings<Iterator>(xCollection);
        TestExpectedStrings<ConstIterator>(xCollection);
        TestIteratorCategory<Iterator>(xCollection, typename Traits::Category());
        TestIteratorCategory<ConstIterator>(xCollection, typename Traits::Category());
    }

    // Five distinct random positions are erased; the others must stay.
    void TestErase(TCollection& xCollection)
    {
        const u32 uNumErased = 5;
        FillCollection(xCollection);
        u32 auErased[uNumErased] = {};
        u32 uErased = 0;
        while (uErased < uNumErased)
        {
            const u32 uPosition = static_cast<u32>(Kelto_Random::GetIntInRange(0, g_uTotalNumbers - 1));
            bool bChosen = false;
            for (u32 u = 0; u < uErased; ++u)
                bChosen = bChosen || auErased[u] == uPosition;
            if (bChosen)
                continue;
            const bool bErased = m_xErase(xCollection, uPosition);
            KELTO_CHECK(bErased);
            auErased[uErased++] = uPosition;
        }
        for (u32 u = 0; u < g_uTotalNumbers; ++u)
        {
            bool bWasErased = false;
            for (u32 uErasedIndex = 0; uErasedIndex < uNumErased; ++uErasedIndex)
                bWasErased = bWasErased || auErased[uErasedIndex] == u;
            if (bWasErased)
                continue;
            const auto xIterator = m_xFind(xCollection, u);
            KELTO_CHECK(xIterator.IsValid());
        }
        const bool bErased = m_xErase(xCollection, g_uTotalNumbers);
        KELTO_CHECK(!bErased);
    }

    void TestFind(TCollection& xCollection)
    {
        FillCollection(xCollection);
        const u32 uNumRandom = 20;
        for (u32 uPass = 0; uPass < uNumRandom + 2; ++uPass)
        {
            u32 u = uPass == 0 ? 0 : g_uTotalNumbers - 1;
            if (uPass >= 2)
                u = static_cast<u32>(Kelto_Random::GetIntInRange(0, g_uTotalNumbers - 1));
            const auto xIterator = m_xFind(xCollection, u);
            const char* szString = m_xGetString(u);
            KELTO_CHECK(xIterator.IsIterating());
            if (xIterator.IsIterating())
            {
                const Kelto_String& xData = Kelto_CollectionTestEntryText(xIterator);
                KELTO_CHECK(xData == szString);
            }
        }
        const auto xIterator = m_xFind(xCollection, g_uTotalNumbers);
        KELTO_CHECK(xIterator.IsDone());
    }

    void TestCopy(TCollection& xCollection)
    {
        FillCollection(xCollection);
        {
            TCollection xCopiedCollection(xCollection);
            CheckSameEntries(xCollection, xCopiedCollection);
        }
        TCollection xCopiedCollection;
        xCopiedCollection = xCollection;
        CheckSameEntries(xCollection, xCopiedCollection);
    }

    // Written to a chunk stream and read back into an empty copy: the same
    // entries, in the same order where the collection keeps insertion order.
    void TestSerialisation(TCollection& xCollection, bool bOrdered)
    {
        xCollection.Clear();
        TCollection xNewCollection(xCollection);
        u8 aucBuffer[1024];
        Kelto_Chunk_Memory_Stream xWriteStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        Kelto_Chunk_Memory_Stream xReadStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        FillCollection(xCollection);
        WriteCollection(xCollection, xWriteStream);
        ReadCollection(xNewCollection, xReadStream);

        KELTO_CHECK(xCollection.GetSize() == xNewCollection.GetSize());
        if constexpr (!Traits::bKeyed)
        {
            if (bOrdered)
            {
                Iterator xIterator = xCollection.GetBegin();
                Iterator xNewIterator = xNewCollection.GetBegin();
                for (; xIterator.IsIterating() && xNewIterator.IsIterating(); ++xIterator, ++xNewIterator)
                    KELTO_CHECK(*xIterator.GetData() == *xNewIterator.GetData());
                KELTO_CHECK(xIterator.IsDone() == xNewIterator.IsDone());
                return;
            }
        }
        Kelto_String axDataWritten[g_uTotalNumbers];
        Kelto_String axDataRead[g_uTotalNumbers];
        const u32 uNumWritten = GatherStrings<ConstIterator>(xCollection, axDataWritten, true);
        const u32 uNumRead = GatherStrings<ConstIterator>(xNewCollection, axDataRead, true);
        if (uNumWritten != uNumRead)
        {
            ReportCheckFailure(__FILE__, __LINE__,
                               "Mismatch between data written and that read back in during collection unit-test");
            Kelto_Debug_Break();
            return;
        }
        for (u32 u = 0; u < uNumWritten && u < g_uTotalNumbers; ++u)
            KELTO_CHECK(axDataWritten[u] == axDataRead[u]);
    }

    void TestPushFrontAndBack(TCollection& xCollection)
    {
        ClearCollection(xCollection);
        for (s32 i = 9; i >= 0; --i)
            KELTO_CHECK(xCollection.PushFront(Kelto_String(g_aszNumberStrings[i])));
        for (u32 u = 10; u < g_uTotalNumbers; ++u)
            KELTO_CHECK(xCollection.PushBack(Kelto_String(g_aszNumberStrings[u])));
        KELTO_CHECK(xCollection.GetSize() == g_uTotalNumbers);
        u32 uPosition = 0;
        for (Iterator xIterator = xCollection.GetBegin(); xIterator.IsIterating(); ++xIterator, ++uPosition)
        {
            const Kelto_String& xData = *xIterator.GetData();
            const char* szString = m_xGetString(uPosition);
            KELTO_CHECK(xData == szString);
            const Iterator xFound = xCollection.FindIterator(xData);
            KELTO_CHECK(xFound.IsIterating() && *xFound.GetData() == xData);
        }
    }

    // Exchanging two iterators, the entries at two iterators, and the entries
    // through iterators passed by value; the last undoes the second.
    void TestIteratorSwap(TCollection& xCollection)
    {
        FillCollection(xCollection);
        {
            Iterator xItrA = xCollection.GetBegin();
            Iterator xItrB = xCollection.GetBegin();
            ++xItrB;
            const Kelto_String xDataA = *xItrA.GetData();
            const Kelto_String xDataB = *xItrB.GetData();
            Iterator xItrACopy(xItrA);
            Iterator xItrBCopy(xItrB);
            const Kelto_String xDataACopy(xDataA);
            const Kelto_String xDataBCopy(xDataB);
            KELTO_CHECK(xItrACopy == xItrA);
            KELTO_CHECK(xItrBCopy == xItrB);
            KELTO_CHECK(xDataACopy == xDataA);
            KELTO_CHECK(xDataBCopy == xDataB);
            Kelto_Swap(xItrACopy, xItrBCopy);
            KELTO_CHECK(xItrACopy == xItrB);
            KELTO_CHECK(xItrBCopy == xItrA);
            KELTO_CHECK(xDataACopy == xDataA);
            KELTO_CHECK(xDataBCopy == xDataB);
        }
        for (u32 uPass = 0; uPass < 2; ++uPass)
        {
            Iterator xItrA = xCollection.GetBegin();
            Iterator xItrB = xCollection.GetBegin();
            ++xItrB;
            const Kelto_String xDataA = *xItrA.GetData();
            const Kelto_String xDataB = *xItrB.GetData();
            Iterator xItrACopy(xItrA);
            Iterator xItrBCopy(xItrB);
            KELTO_CHECK(xItrACopy == xItrA);
            KELTO_CHECK(xItrBCopy == xItrB);
            if (uPass == 0)
                Kelto_Swap(*xItrACopy.GetData(), *xItrBCopy.GetData());
            else
                Kelto_IterSwap(xItrACopy, xItrBCopy);
            KELTO_CHECK(xItrACopy == xItrA);
            KELTO_CHECK(xItrBCopy == xItrB);
            KELTO_CHECK(*xItrACopy.GetData() == xDataB);
            KELTO_CHECK(*xItrBCopy.GetData() == xDataA);
        }
    }

    void TestSort(TCollection& xCollection)
    {
        FillCollection(xCollection);
        Kelto_CollectionHelper_Algorithms::Sort(xCollection.GetBegin(), xCollection.GetEnd());
        u32 uPosition = 0;
        for (Iterator xIterator = xCollection.GetBegin(); xIterator.IsIterating() && uPosition < g_uTotalNumbers;
             ++xIterator, ++uPosition)
        {
            const u32 uStringIndex = g_auStringOrder[uPosition];
            KELTO_CHECK(*xIterator.GetData() == g_aszNumberStrings[uStringIndex]);
        }
    }

    // The strings of the entries, taken in iteration order into 20 slots and
    // sorted; the count is every entry, also those past the slots.
    template <class TIterator>
    u32 GatherStrings(TCollection& xCollection, Kelto_String (&axStrings)[g_uTotalNumbers], bool bSort)
    {
        for (Kelto_String& xString : axStrings)
            xString.MakeEmpty();
        u32 uCount = 0;
        for (TIterator xIterator(xCollection.GetBegin()); xIterator.IsIterating(); xIterator.Next(), ++uCount)
        {
            if (uCount < g_uTotalNumbers)
                axStrings[uCount] = Kelto_CollectionTestEntryText(xIterator);
        }
        if (bSort)
        {
            const u32 uFilled = uCount < g_uTotalNumbers ? uCount : g_uTotalNumbers;
            std::sort(axStrings, axStrings + uFilled,
                      [](const Kelto_String& xA, const Kelto_String& xB) { return xA.Compare(xB, true) < 0; });
        }
        return uCount;
    }

    // Every word exactly once, whatever the order of the entries.
    template <class TIterator>
    void TestExpectedStrings(TCollection& xCollection)
    {
        Kelto_String axStrings[g_uTotalNumbers];
        const u32 uNumEntries = GatherStrings<TIterator>(xCollection, axStrings, true);
        KELTO_CHECK(uNumEntries == g_uTotalNumbers);
        for (u32 u = 0; u < uNumEntries && u < g_uTotalNumbers; ++u)
        {
            const Kelto_String xExpectedString(g_aszNumberStrings[g_auStringOrder[u]]);
            const Kelto_String& xActualString = axStrings[u];
            KELTO_CHECK(xExpectedString == xActualString);
        }
    }

    template <class TIterator>
    void TestIteratorCategory(TCollection& xCollection, Kelto_CollectionTest_ForwardTag)
    {
        TestForwardIterator<TIterator>(xCollection);
    }
    template <class TIterator>
    void TestIteratorCategory(TCollection& xCollection, Kelto_CollectionTest_BidirectionalTag)
    {
        TestBidirectionalIterator<TIterator>(xCollection);
    }
    template <class TIterator>
    void TestIteratorCategory(TCollection& xCollection, Kelto_CollectionTest_RandomAccessTag)
    {
        TestRandomAccessIterator<TIterator>(xCollection);
    }

    // From GetBegin to GetEnd in exactly GetSize steps with each forward step.
    template <class TIterator>
    void TestForwardIterator(TCollection& xCollection)
    {
        const TIterator xBegin(xCollection.GetBegin());
        const TIterator xEnd(xCollection.GetEnd());
        {
            TIterator xIt(xBegin);
            KELTO_CHECK(xIt == xBegin);
            KELTO_CHECK(xIt != xEnd);
            KELTO_CHECK(xIt.IsIterating());
            KELTO_CHECK(!xIt.IsDone());
            u32 uPosition = 0;
            while (xIt.IsIterating())
            {
                ++xIt;
                ++uPosition;
            }
            CheckForwardWalkEnd(xCollection, xIt, xBegin, xEnd, uPosition);
        }
        {
            TIterator xIt(xBegin);
            u32 uPosition = 0;
            while (xIt.IsIterating())
            {
                xIt++;
                ++uPosition;
            }
            CheckForwardWalkEnd(xCollection, xIt, xBegin, xEnd, uPosition);
        }
        {
            TIterator xIt(xBegin);
            u32 uPosition = 0;
            while (xIt.IsIterating())
            {
                xIt.Next();
                ++uPosition;
            }
            CheckForwardWalkEnd(xCollection, xIt, xBegin, xEnd, uPosition);
        }
    }

    // Back from GetEnd over every entry with each backward step.
    template <class TIterator>
    void TestBidirectionalIterator(TCollection& xCollection)
    {
        TestForwardIterator<TIterator>(xCollection);
        const TIterator xEnd(xCollection.GetEnd());
        CheckBackwardWalk(xCollection, xEnd, [](TIterator& xIt) { --xIt; });
        CheckBackwardWalk(xCollection, xEnd, [](TIterator& xIt) { xIt--; });
        CheckBackwardWalk(xCollection, xEnd, [](TIterator& xIt) { xIt.Previous(); });
    }

    // Every position reached by +, -, += and -= from the begin and end iterators.
    template <class TIterator>
    void TestRandomAccessIterator(TCollection& xCollection)
    {
        TestBidirectionalIterator<TIterator>(xCollection);
        const TIterator xBegin(xCollection.GetBegin());
        const TIterator xEnd(xCollection.GetEnd());
        KELTO_CHECK(xEnd - xBegin == static_cast<int>(xCollection.GetSize()));
        KELTO_CHECK(xBegin - xEnd == -static_cast<int>(xCollection.GetSize()));
        for (int iPosition = 0; iPosition < static_cast<int>(xCollection.GetSize()); ++iPosition)
        {
            const TIterator xIt = xBegin + iPosition;
            CheckRandomAccessPosition(xCollection, xIt, xBegin, xEnd, iPosition);
        }
        for (int iPosition = 0; iPosition < static_cast<int>(xCollection.GetSize()); ++iPosition)
        {
            const TIterator xIt = xEnd - (static_cast<int>(xCollection.GetSize()) - iPosition);
            CheckRandomAccessPosition(xCollection, xIt, xBegin, xEnd, iPosition);
        }
        for (int iPosition = 0; iPosition < static_cast<int>(xCollection.GetSize()); ++iPosition)
        {
            TIterator xIt(xBegin);
            xIt += iPosition;
            CheckRandomAccessPosition(xCollection, xIt, xBegin, xEnd, iPosition);
        }
        for (int iPosition = 0; iPosition < static_cast<int>(xCollection.GetSize()); ++iPosition)
        {
            TIterator xIt(xEnd);
            xIt -= static_cast<int>(xCollection.GetSize()) - iPosition;
            CheckRandomAccessPosition(xCollection, xIt, xBegin, xEnd, iPosition);
        }
    }

    // A list whose nodes come from a pool of 20 node-sized blocks takes 20
    // entries and refuses the 21st.
    void TestPooledList()
    {
        const u32 uCAPACITY = 20;
        Kelto_FixedMemPool xPool(static_cast<u32>(sizeof(Kelto_Collection_LinkedList<u32>::ElementNode)), uCAPACITY);
        Kelto_CollectionAllocator_MemPool xAllocator(&xPool);
        Kelto_Collection_LinkedList<u32> xMTList(&xAllocator);
        for (u32 u = 0; u < uCAPACITY; ++u)
            KELTO_CHECK(xMTList.PushBack(Kelto_Random::GetIntU()));
        KELTO_CHECK(xMTList.GetSize() == uCAPACITY);
        KELTO_CHECK(!xMTList.PushBack(Kelto_Random::GetIntU()));
    }

    // The sorted union keeps repeats as often as the range with more of them;
    // equal texts come from the first range.
    void TestAlgorithmUnion()
    {
        {
            Kelto_Collection_Vector<int> xIntCol1(6, nullptr);
            Kelto_Collection_Vector<int> xIntCol2(7, nullptr);
            Kelto_Collection_Vector<int> xIntExpRes(10, nullptr);
            Kelto_Collection_Vector<int> xIntRes(10, nullptr);
            Kelto_CollectionTest_PushAll(xIntCol1, {1, 3, 5, 7, 9, 11});
            Kelto_CollectionTest_PushAll(xIntCol2, {1, 1, 2, 3, 5, 8, 13});
            Kelto_CollectionTest_PushAll(xIntExpRes, {1, 1, 2, 3, 5, 7, 8, 9, 11, 13});
            Kelto_CollectionHelper_Algorithms::Union_Sorted(xIntCol1.GetBegin(), xIntCol1.GetEnd(), xIntCol2.GetBegin(),
                                                            xIntCol2.GetEnd(), xIntRes);
            KELTO_CHECK(xIntExpRes.GetSize() == xIntRes.GetSize() &&
                        Kelto_CollectionHelper_Algorithms::Equal(xIntExpRes.GetBegin(), xIntExpRes.GetEnd(),
                                                                 xIntRes.GetBegin()));
        }
        typedef const char* Text;
        Kelto_Collection_Vector<Text> xCharCol1(6, nullptr);
        Kelto_Collection_Vector<Text> xCharCol2(9, nullptr);
        Kelto_Collection_Vector<Text> xCharExpRes(10, nullptr);
        Kelto_Collection_Vector<Text> xCharRes(10, nullptr);
        Kelto_CollectionTest_PushAll<Text>(xCharCol1, {"a", "b", "B", "B", "f", "H"});
        Kelto_CollectionTest_PushAll<Text>(xCharCol2, {"A", "B", "b", "C", "D", "F", "F", "h", "h"});
        Kelto_CollectionTest_PushAll<Text>(xCharExpRes, {"a", "b", "B", "B", "C", "D", "f", "F", "H", "h"});
        Kelto_CollectionHelper_Algorithms::Union_Sorted(xCharCol1.GetBegin(), xCharCol1.GetEnd(), xCharCol2.GetBegin(),
                                                        xCharCol2.GetEnd(), xCharRes, Kelto_CollectionTest_TextLess());
        const Kelto_CollectionTest_TextEqual xCmp;
        KELTO_CHECK(xCharExpRes.GetSize() == xCharRes.GetSize() &&
                    Kelto_CollectionHelper_Algorithms::Equal(xCharExpRes.GetBegin(), xCharExpRes.GetEnd(),
                                                             xCharRes.GetBegin(), xCmp));
    }

    // Inclusion counts repeats.
    void TestAlgorithmIncludes()
    {
        Kelto_Collection_Vector<int> xIntCol1(6, nullptr);
        Kelto_Collection_Vector<int> xIntCol2(8, nullptr);
        Kelto_Collection_Vector<int> xIntCol3(3, nullptr);
        Kelto_Collection_Vector<int> xIntCol4(3, nullptr);
        Kelto_Collection_Vector<int> xIntCol5(3, nullptr);
        Kelto_Collection_Vector<int> xIntCol6(3, nullptr);
        Kelto_CollectionTest_PushAll(xIntCol1, {1, 3, 5, 7, 9, 11});
        Kelto_CollectionTest_PushAll(xIntCol2, {1, 1, 2, 3, 3, 5, 8, 13});
        Kelto_CollectionTest_PushAll(xIntCol3, {1, 3, 3});
        Kelto_CollectionTest_PushAll(xIntCol4, {5, 7, 9});
        Kelto_CollectionTest_PushAll(xIntCol5, {5, 7, 19});
        Kelto_CollectionTest_PushAll(xIntCol6, {2, 3, 8});
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol1.GetBegin(), xIntCol1.GetEnd(),
                                                                       xIntCol3.GetBegin(), xIntCol3.GetEnd()) == false);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol2.GetBegin(), xIntCol2.GetEnd(),
                                                                       xIntCol3.GetBegin(), xIntCol3.GetEnd()) == true);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol1.GetBegin(), xIntCol1.GetEnd(),
                                                                       xIntCol4.GetBegin(), xIntCol4.GetEnd()) == true);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol2.GetBegin(), xIntCol2.GetEnd(),
                                                                       xIntCol4.GetBegin(), xIntCol4.GetEnd()) == false);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol1.GetBegin(), xIntCol1.GetEnd(),
                                                                       xIntCol5.GetBegin(), xIntCol5.GetEnd()) == false);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol2.GetBegin(), xIntCol2.GetEnd(),
                                                                       xIntCol5.GetBegin(), xIntCol5.GetEnd()) == false);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol1.GetBegin(), xIntCol1.GetEnd(),
                                                                       xIntCol6.GetBegin(), xIntCol6.GetEnd()) == false);
        KELTO_CHECK(Kelto_CollectionHelper_Algorithms::Includes_Sorted(xIntCol2.GetBegin(), xIntCol2.GetEnd(),
                                                                       xIntCol6.GetBegin(), xIntCol6.GetEnd()) == true);
    }

    void TestAlgorithmTransform()
    {
        const int aiInput[] = {1, 3, 5, 7, 9, 11};
        Kelto_Collection_Vector<int> xInput(6, nullptr);
        Kelto_Collection_Vector<int> xExpectedOutput(6, nullptr);
        Kelto_Collection_Vector<int> xOutput(6, nullptr);
        for (int i : aiInput)
        {
            xInput.PushBack(i);
            xExpectedOutput.PushBack(i + 1);
        }
        Kelto_CollectionHelper_Algorithms::Transform(xInput.GetBegin(), xInput.GetEnd(), xOutput,
                                                     Kelto_CollectionTest_AddOne);
        KELTO_CHECK(xExpectedOutput.GetSize() == xOutput.GetSize() &&
                    Kelto_CollectionHelper_Algorithms::Equal(xExpectedOutput.GetBegin(), xExpectedOutput.GetEnd(),
                                                             xOutput.GetBegin()));
    }

protected:
    Kelto_CollectionTest_Erase<TCollection> m_xErase;
    Kelto_CollectionTest_Find<TCollection> m_xFind;
    Kelto_CollectionTest_Insert<TCollection> m_xInsert;
    Kelto_CollectionTest_InsertIterator<TCollection> m_xInsertIterator;
    Kelto_CollectionTest_GetString<TCollection> m_xGetString;

private:
    static void SetCapacity(TCollection& xCollection, u32 uCapacity)
    {
        if constexpr (requires { xCollection.Reserve(uCapacity); })
            xCollection.Reserve(uCapacity);
        else
            xCollection.SetCapacity(uCapacity);
    }

    void CheckSameEntries(TCollection& xCollection, TCollection& xCopiedCollection)
    {
        KELTO_CHECK(xCopiedCollection.GetSize() == xCollection.GetSize());
        Iterator xIterator = xCollection.GetBegin();
        Iterator xCopiedIterator = xCopiedCollection.GetBegin();
        for (; xIterator.IsIterating() && xCopiedIterator.IsIterating(); ++xIterator, ++xCopiedIterator)
            KELTO_CHECK(Kelto_CollectionTestEntryText(xCopiedIterator) == Kelto_CollectionTestEntryText(xIterator));
    }

    template <class TIterator>
    void CheckForwardWalkEnd(TCollection& xCollection, const TIterator& xIt, const TIterator& xBegin,
                             const TIterator& xEnd, u32 uPosition)
    {
        KELTO_CHECK(uPosition == xCollection.GetSize());
        KELTO_CHECK(!xIt.IsIterating());
        KELTO_CHECK(xIt.IsDone());
        KELTO_CHECK(xIt != xBegin);
        KELTO_CHECK(xIt == xEnd);
    }

    template <class TIterator, class FStep>
    void CheckBackwardWalk(TCollection& xCollection, const TIterator& xEnd, FStep fStep)
    {
        TIterator xIt(xEnd);
        KELTO_CHECK(!xIt.IsIterating());
        fStep(xIt);
        KELTO_CHECK(xIt.IsIterating());
        u32 uCount = 0;
        while (xIt.IsIterating())
        {
            fStep(xIt);
            ++uCount;
        }
        KELTO_CHECK(uCount == xCollection.GetSize());
    }

    template <class TIterator>
    void CheckRandomAccessPosition(TCollection& xCollection, const TIterator& xIt, const TIterator& xBegin,
                                   const TIterator& xEnd, int iPosition)
    {
        KELTO_CHECK(xIt.IsIterating());
        KELTO_CHECK((xIt - xBegin) == iPosition);
        KELTO_CHECK((xIt - xEnd) == (iPosition - static_cast<int>(xCollection.GetSize())));
    }

    // Plain elements are stored alone, keyed entries with their keys.
    static void WriteCollection(TCollection& xCollection, Kelto_Chunk_Stream& xStream)
    {
        if constexpr (Traits::bKeyed)
        {
            Kelto_CollectionHelper::KeyValueStreamFunctor<u32, Kelto_String> xFunctor(xStream);
            Kelto_CollectionHelper::WriteToChunkStream(xCollection, xFunctor);
        }
        else
        {
            Kelto_CollectionHelper::StreamFunctor<Kelto_String> xFunctor(xStream);
            Kelto_CollectionHelper::WriteToChunkStream(xCollection, xFunctor);
        }
    }
    static void ReadCollection(TCollection& xCollection, Kelto_Chunk_Stream& xStream)
    {
        if constexpr (Traits::bKeyed)
        {
            Kelto_CollectionHelper::KeyValueStreamFunctor<u32, Kelto_String> xFunctor(xStream);
            Kelto_CollectionHelper::ReadFromChunkStream(xCollection, xFunctor);
        }
        else
        {
            Kelto_CollectionHelper::StreamFunctor<Kelto_String> xFunctor(xStream);
            Kelto_CollectionHelper::ReadFromChunkStream(xCollection, xFunctor);
        }
    }
};

// ---------------------------------------------------------------------------
// The eleven tests.

typedef Kelto_Collection_LinkedList<Kelto_String> Kelto_CollectionTest_List;
typedef Kelto_Collection_LinkedList_DeferredOp<Kelto_String> Kelto_CollectionTest_DeferredList;
typedef Kelto_Collection_Vector<Kelto_String> Kelto_CollectionTest_Vector;
typedef Kelto_Collection_Vector_DeferredOp<Kelto_String> Kelto_CollectionTest_DeferredVector;
typedef Kelto_Collection_SortedVector<Kelto_String> Kelto_CollectionTest_SortedVector;
typedef Kelto_Collection_MultiMap<u32, Kelto_String> Kelto_CollectionTest_MultiMap;
typedef Kelto_Collection_Map<u32, Kelto_String> Kelto_CollectionTest_Map;
typedef Kelto_Collection_BinaryTree<u32, Kelto_String> Kelto_CollectionTest_Tree;
typedef Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String> Kelto_CollectionTest_DeferredTree;
typedef Kelto_Collection_HashTable<u32, Kelto_String> Kelto_CollectionTest_HashTable;
typedef Kelto_Collection_HashTable_DeferredOp<u32, Kelto_String> Kelto_CollectionTest_DeferredHashTable;

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_LinkedList, Kelto_CollectionUnitTest<Kelto_CollectionTest_List>,
                            "Collections: LinkedList");

inline void Kelto_UnitTest_Collections_LinkedList::Run()
{
    Kelto_CollectionTest_List xCollection;
    TestEmpty(xCollection);
    TestInsert(xCollection);
    TestInsertIterator(xCollection);
    TestIteration(xCollection);
    TestErase(xCollection);
    TestFind(xCollection);
    TestCopy(xCollection);
    TestSerialisation(xCollection, true);
    TestFrontAndBack(xCollection);
    TestPushFrontAndBack(xCollection);
    TestIteratorSwap(xCollection);
    TestSort(xCollection);
    TestPooledList();
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_LinkedList_DeferredOp,
                            Kelto_CollectionUnitTest<Kelto_CollectionTest_DeferredList>,
                            "Collections: LinkedList_DeferredOp");

inline void Kelto_UnitTest_Collections_LinkedList_DeferredOp::Run()
{
    Kelto_CollectionTest_DeferredList xCollection;
    TestEmpty(xCollection);
    TestInsert(xCollection);
    TestIteration(xCollection);
    TestErase(xCollection);
    TestFind(xCollection);
    TestCopy(xCollection);
    TestSerialisation(xCollection, true);
    TestFrontAndBack(xCollection);
    TestIteratorSwap(xCollection);
    TestPushFrontAndBack(xCollection);
    TestPooledList();
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_Vector, Kelto_CollectionUnitTest<Kelto_CollectionTest_Vector>,
                            "Collections: Vector");

inline void Kelto_UnitTest_Collections_Vector::Run()
{
    Kelto_CollectionTest_Vector xCollection;
    TestCapacity(xCollection);
    TestFrontAndBack(xCollection);
    TestEmpty(xCollection);
    TestInsert(xCollection);
    TestInsertIterator(xCollection);
    TestIteration(xCollection);
    TestErase(xCollection);
    TestFind(xCollection);
    TestCopy(xCollection);
    TestSerialisation(xCollection, true);
    TestIteratorSwap(xCollection);
    TestPushFrontAndBack(xCollection);
    TestAlgorithmUnion();
    TestAlgorithmIncludes();
    TestAlgorithmTransform();
    TestIteratorSwap(xCollection);
    TestSort(xCollection);
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_Vector_DeferredOp,
                            Kelto_CollectionUnitTest<Kelto_CollectionTest_DeferredVector>,
                            "Collections: Vector_DeferredOp");

inline void Kelto_UnitTest_Collections_Vector_DeferredOp::Run()
{
    Kelto_CollectionTest_DeferredVector xCollection;
    TestCapacity(xCollection);
    TestFrontAndBack(xCollection);
    TestEmpty(xCollection);
    TestInsert(xCollection);
    TestIteration(xCollection);
    TestErase(xCollection);
    TestFind(xCollection);
    TestCopy(xCollection);
    TestSerialisation(xCollection, true);
    TestIteratorSwap(xCollection);
    TestPushFrontAndBack(xCollection);
}

// The sorted collections, the maps and the trees share one series of steps;
// the array-based ones start by reserving room.
template <class TCollection>
class Kelto_SortedCollectionUnitTest : public Kelto_CollectionUnitTest<TCollection>
{
public:
    using Kelto_CollectionUnitTest<TCollection>::Kelto_CollectionUnitTest;

protected:
    // The deferred forms (and the hash table that carries a helper) leave out
    // the insertion that returns an iterator.
    void RunSortedSteps(TCollection& xCollection, bool bInsertIterator)
    {
        if constexpr (requires { xCollection.GetCapacity(); })
        {
            this->TestCapacity(xCollection);
            this->TestFrontAndBack(xCollection);
        }
        this->TestEmpty(xCollection);
        this->TestInsert(xCollection);
        if constexpr (!Kelto_CollectionTestTraits<TCollection>::bDeferred)
        {
            if (bInsertIterator)
                this->TestInsertIterator(xCollection);
        }
        this->TestIteration(xCollection);
        this->TestErase(xCollection);
        this->TestFind(xCollection);
        this->TestCopy(xCollection);
        this->TestSerialisation(xCollection, false);
    }
};

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_SortedVector,
                            Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_SortedVector>,
                            "Collections: SortedVector");

inline void Kelto_UnitTest_Collections_SortedVector::Run()
{
    Kelto_CollectionTest_SortedVector xCollection;
    RunSortedSteps(xCollection, true);
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_MultiMap,
                            Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_MultiMap>, "Collections: MultiMap");

inline void Kelto_UnitTest_Collections_MultiMap::Run()
{
    Kelto_CollectionTest_MultiMap xCollection;
    RunSortedSteps(xCollection, true);
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_Map, Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_Map>,
                            "Collections: Map");

inline void Kelto_UnitTest_Collections_Map::Run()
{
    Kelto_CollectionTest_Map xCollection;
    RunSortedSteps(xCollection, true);
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_BinaryTree,
                            Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_Tree>, "Collections: BinaryTree");

inline void Kelto_UnitTest_Collections_BinaryTree::Run()
{
    Kelto_CollectionTest_Tree xCollection;
    RunSortedSteps(xCollection, true);
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_BinaryTree_DeferredOp,
                            Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_DeferredTree>,
                            "Collections: BinaryTree_DeferredOp");

inline void Kelto_UnitTest_Collections_BinaryTree_DeferredOp::Run()
{
    Kelto_CollectionTest_DeferredTree xCollection;
    RunSortedSteps(xCollection, false);
}

// Both hash-table tests run the one series of steps on the plain table.
KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_HashTable,
                            Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_HashTable>, "Collections: HashTable");

inline void Kelto_UnitTest_Collections_HashTable::Run()
{
    Kelto_CollectionTest_HashTable xCollection(256);
    RunSortedSteps(xCollection, true);
}

KELTO_UNITTEST_DECLARE_FROM(Kelto_UnitTest_Collections_HashTable_DeferredOp,
                            Kelto_SortedCollectionUnitTest<Kelto_CollectionTest_HashTable>,
                            "Collections: HashTable_DeferredOp");

inline void Kelto_UnitTest_Collections_HashTable_DeferredOp::Run()
{
    Kelto_CollectionTest_DeferredHashTable xCollection(256);
    RunSortedSteps(xCollection, false);
}
