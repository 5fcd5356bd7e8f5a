#ifndef KELTO_COLLECTIONHELPER_ITERATION_DEFERREDOP_H
#define KELTO_COLLECTIONHELPER_ITERATION_DEFERREDOP_H

// Lets code change a collection while it is being walked: every live iterator
// counts as an iteration in progress, and a structural change requested during
// one is queued and carried out, in request order, when the last iteration
// ends. Only the count is thread-safe; the queue and the collection are used
// from one thread at a time.

#include <atomic>
#include <new>
#include <type_traits>

#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_iterator_const.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"

template <class TCollection>
class Kelto_DeferredOp
{
public:
    virtual ~Kelto_DeferredOp() {}
    // True once carried out; a false result leaves the operation queued for the next try.
    virtual bool Apply(TCollection& xCollection) = 0;
    // A removal that found nothing would, on a later try, remove an element
    // added after it was requested; such a removal is dropped instead.
    virtual bool IsDroppedWhenNotApplied() const { return false; }
};

template <class TCollection>
class Kelto_DeferredOp_Clear : public Kelto_DeferredOp<TCollection>
{
public:
    bool Apply(TCollection& xCollection) override
    {
        xCollection.Clear();
        return true;
    }
};

template <class TCollection, class T>
class Kelto_DeferredOp_Value : public Kelto_DeferredOp<TCollection>
{
public:
    explicit Kelto_DeferredOp_Value(const T& tValue) : m_tValue(tValue) {}

protected:
    T m_tValue;
};

template <class TCollection, class T>
class Kelto_DeferredOp_Remove : public Kelto_DeferredOp_Value<TCollection, T>
{
public:
    using Kelto_DeferredOp_Value<TCollection, T>::Kelto_DeferredOp_Value;
    bool Apply(TCollection& xCollection) override { return xCollection.Remove(this->m_tValue); }
    bool IsDroppedWhenNotApplied() const override { return true; }
};

template <class TCollection, class T>
class Kelto_DeferredOp_PushBack : public Kelto_DeferredOp_Value<TCollection, T>
{
public:
    using Kelto_DeferredOp_Value<TCollection, T>::Kelto_DeferredOp_Value;
    bool Apply(TCollection& xCollection) override { return xCollection.PushBack(this->m_tValue); }
};

template <class TCollection, class T>
class Kelto_DeferredOp_PushFront : public Kelto_DeferredOp_Value<TCollection, T>
{
public:
    using Kelto_DeferredOp_Value<TCollection, T>::Kelto_DeferredOp_Value;
    bool Apply(TCollection& xCollection) override { return xCollection.PushFront(this->m_tValue); }
};

template <class TCollection, class K>
class Kelto_DeferredOp_Key : public Kelto_DeferredOp<TCollection>
{
public:
    explicit Kelto_DeferredOp_Key(const K& tKey) : m_tKey(tKey) {}

protected:
    K m_tKey;
};

template <class TCollection, class K>
class Kelto_DeferredOp_RemoveKey : public Kelto_DeferredOp_Key<TCollection, K>
{
public:
    using Kelto_DeferredOp_Key<TCollection, K>::Kelto_DeferredOp_Key;
    bool Apply(TCollection& xCollection) override { return xCollection.Remove(this->m_tKey); }
    bool IsDroppedWhenNotApplied() const override { return true; }
};

template <class TCollection, class K, class V>
class Kelto_DeferredOp_Insert : public Kelto_DeferredOp_Key<TCollection, K>
{
public:
    Kelto_DeferredOp_Insert(const K& tKey, const V& tValue) : Kelto_DeferredOp_Key<TCollection, K>(tKey), m_tValue(tValue)
    {
    }
    bool Apply(TCollection& xCollection) override { return xCollection.Insert(this->m_tKey, m_tValue) ? true : false; }

private:
    V m_tValue;
};

template <class TCollection>
class Kelto_CollectionHelper_Iteration_DeferredOp
{
public:
    typedef Kelto_DeferredOp<TCollection> Op;

    Kelto_CollectionHelper_Iteration_DeferredOp() : m_pxCollection(nullptr), m_uNumIterations(0) {}
    ~Kelto_CollectionHelper_Iteration_DeferredOp()
    {
        KELTO_ASSERT((m_uNumIterations == 0), "Iterations are still in progress when destroying collection.");
        for (auto it = m_xDeferredOps.GetBegin(); it.IsValid(); ++it)
            delete *it.GetData();
        m_xDeferredOps.Clear();
    }
    Kelto_CollectionHelper_Iteration_DeferredOp(const Kelto_CollectionHelper_Iteration_DeferredOp&) = delete;
    Kelto_CollectionHelper_Iteration_DeferredOp& operator=(const Kelto_CollectionHelper_Iteration_DeferredOp&) = delete;

    void SetCollection(TCollection* pxCollection) { m_pxCollection = pxCollection; }

    bool BeginIteration()
    {
        ++m_uNumIterations;
        return true;
    }

    // The end that brings the count back to zero applies the queue.
    bool EndIteration()
    {
        if (m_uNumIterations == 0)
        {
            KELTO_ASSERT(false, "Mismatch between called to BeginIteration() and EndIteration().");
            return false;
        }
        if (--m_uNumIterations != 0)
            return true;
        for (auto it = m_xDeferredOps.GetBegin(); it.IsValid();)
        {
            Op* pxOp = *it.GetData();
            if (pxOp->Apply(*m_pxCollection))
            {
                delete pxOp;
                m_xDeferredOps.Erase(it);
            }
            else if (pxOp->IsDroppedWhenNotApplied())
            {
                Kelto_DebugPrintf("Deferred removal found nothing to remove and is dropped.\n");
                delete pxOp;
                m_xDeferredOps.Erase(it);
            }
            else
            {
                ++it;
            }
        }
        return true;
    }

    bool IsIterationInProgress() const { return m_uNumIterations != 0; }
    u32 GetNumQueued() const { return m_xDeferredOps.GetSize(); }

    bool DeferClear() { return Queue(new (std::nothrow) Kelto_DeferredOp_Clear<TCollection>()); }
    template <class T>
    bool DeferRemove(const T& tValueOrKey)
    {
        return Queue(new (std::nothrow) Kelto_DeferredOp_Remove<TCollection, T>(tValueOrKey));
    }
    template <class K>
    bool DeferRemoveKey(const K& tKey)
    {
        return Queue(new (std::nothrow) Kelto_DeferredOp_RemoveKey<TCollection, K>(tKey));
    }
    template <class T>
    bool DeferPushBack(const T& tValue)
    {
        return Queue(new (std::nothrow) Kelto_DeferredOp_PushBack<TCollection, T>(tValue));
    }
    template <class T>
    bool DeferPushFront(const T& tValue)
    {
        return Queue(new (std::nothrow) Kelto_DeferredOp_PushFront<TCollection, T>(tValue));
    }
    template <class K, class V>
    bool DeferInsert(const K& tKey, const V& tValue)
    {
        return Queue(new (std::nothrow) Kelto_DeferredOp_Insert<TCollection, K, V>(tKey, tValue));
    }

private:
    bool Queue(Op* pxOp)
    {
        if (pxOp == nullptr)
            return false;
        if (!m_xDeferredOps.PushBack(pxOp))
        {
            delete pxOp;
            return false;
        }
        return true;
    }

    TCollection* m_pxCollection;
    std::atomic<u32> m_uNumIterations;
    Kelto_Collection_LinkedList<Op*> m_xDeferredOps;
};

// An iterator of a deferred-operation collection: the plain iterator, counted
// as an iteration for as long as it exists (copies and temporaries included).
template <class TIterator, class THelper>
class Kelto_Iterator_DeferredOp
    : public Kelto_Iterator_Forwarding<Kelto_Iterator_DeferredOp<TIterator, THelper>, TIterator>
{
public:
    Kelto_Iterator_DeferredOp(const TIterator& xIterator, THelper* pxHelper) : m_xIterator(xIterator), m_pxHelper(pxHelper)
    {
        m_pxHelper->BeginIteration();
    }
    Kelto_Iterator_DeferredOp(const Kelto_Iterator_DeferredOp& xOther)
        : m_xIterator(xOther.m_xIterator), m_pxHelper(xOther.m_pxHelper)
    {
        m_pxHelper->BeginIteration();
    }
    // The read-only wrapper made from the plain one, on the same helper.
    template <class TOther>
        requires(!std::is_same_v<TOther, TIterator> && std::is_constructible_v<TIterator, const TOther&>)
    Kelto_Iterator_DeferredOp(const Kelto_Iterator_DeferredOp<TOther, THelper>& xOther)
        : m_xIterator(xOther.GetPlain()), m_pxHelper(xOther.GetHelper())
    {
        m_pxHelper->BeginIteration();
    }
    Kelto_Iterator_DeferredOp& operator=(const Kelto_Iterator_DeferredOp& xOther)
    {
        if (m_pxHelper != xOther.m_pxHelper)
        {
            xOther.m_pxHelper->BeginIteration();
            m_pxHelper->EndIteration();
            m_pxHelper = xOther.m_pxHelper;
        }
        m_xIterator = xOther.m_xIterator;
        return *this;
    }
    ~Kelto_Iterator_DeferredOp() { m_pxHelper->EndIteration(); }

    auto GetData() const { return m_xIterator.GetData(); }

    const TIterator& GetPlain() const { return m_xIterator; }
    TIterator& GetPlain() { return m_xIterator; }
    THelper* GetHelper() const { return m_pxHelper; }

private:
    TIterator m_xIterator;
    THelper* m_pxHelper;
};

// A sequence collection (PushBack, PushFront, Clear, remove by value, Erase
// through an iterator) whose changes wait for the iterations in progress.
template <class TCollection>
class Kelto_Collection_Sequence_DeferredOp
{
public:
    typedef typename TCollection::ValueType T;
    typedef T ValueType;
    typedef Kelto_CollectionHelper_Iteration_DeferredOp<TCollection> Helper;
    typedef Kelto_Iterator_DeferredOp<typename TCollection::Iterator, Helper> Iterator;
    typedef Kelto_Iterator_DeferredOp<Kelto_Iterator_Const<typename TCollection::Iterator>, Helper> ConstIterator;

    Kelto_Collection_Sequence_DeferredOp() { m_xHelper.SetCollection(&m_xCollection); }
    explicit Kelto_Collection_Sequence_DeferredOp(Kelto_CollectionAllocator* pxAllocator) : m_xCollection(pxAllocator)
    {
        m_xHelper.SetCollection(&m_xCollection);
    }
    // Collections with a capacity (the vector) start with it reserved.
    Kelto_Collection_Sequence_DeferredOp(u32 uCapacity, Kelto_CollectionAllocator* pxAllocator)
        : m_xCollection(uCapacity, pxAllocator)
    {
        m_xHelper.SetCollection(&m_xCollection);
    }
    // The copy has the elements and a helper of its own; nothing queued is copied.
    Kelto_Collection_Sequence_DeferredOp(const Kelto_Collection_Sequence_DeferredOp& xOther)
        : m_xCollection(xOther.m_xCollection)
    {
        m_xHelper.SetCollection(&m_xCollection);
    }
    Kelto_Collection_Sequence_DeferredOp& operator=(const Kelto_Collection_Sequence_DeferredOp& xOther)
    {
        if (this != &xOther)
            m_xCollection = xOther.m_xCollection;
        return *this;
    }

    void Clear()
    {
        if (m_xHelper.IsIterationInProgress())
            m_xHelper.DeferClear();
        else
            m_xCollection.Clear();
    }
    bool PushBack(const T& tValue)
    {
        return m_xHelper.IsIterationInProgress() ? m_xHelper.DeferPushBack(tValue) : m_xCollection.PushBack(tValue);
    }
    bool PushFront(const T& tValue)
    {
        return m_xHelper.IsIterationInProgress() ? m_xHelper.DeferPushFront(tValue) : m_xCollection.PushFront(tValue);
    }
    // Queued while any iteration (this iterator included) is in progress: the
    // iterator stays where it is and the element goes when the last one ends.
    bool Remove(Iterator& xIterator)
    {
        if (!xIterator.IsValid())
            return false;
        if (m_xHelper.IsIterationInProgress())
            return m_xHelper.DeferRemove(*xIterator.GetData());
        return m_xCollection.Erase(xIterator.GetPlain());
    }

    Iterator GetBegin() { return Iterator(m_xCollection.GetBegin(), &m_xHelper); }
    Iterator GetEnd() { return Iterator(m_xCollection.GetEnd(), &m_xHelper); }
    Iterator FindIterator(const T& tValue) { return Iterator(m_xCollection.FindIterator(tValue), &m_xHelper); }
    T* GetFront() { return m_xCollection.GetFront(); }
    T* GetBack() { return m_xCollection.GetBack(); }
    u32 GetSize() const { return m_xCollection.GetSize(); }
    bool IsEmpty() const { return m_xCollection.IsEmpty(); }
    u32 GetCapacity() const { return m_xCollection.GetCapacity(); }
    bool IsFull() const { return m_xCollection.IsFull(); }
    // Iterators hold indices, not addresses: a reallocation leaves them valid.
    bool Reserve(u32 uCount) { return m_xCollection.Reserve(uCount); }

    const TCollection& GetCollection() const { return m_xCollection; }
    TCollection& GetCollection() { return m_xCollection; }
    Helper& GetHelper() { return m_xHelper; }

private:
    TCollection m_xCollection;
    Helper m_xHelper;
};

// A keyed collection (Insert of key and value, Remove by key, Clear) whose
// changes wait for the iterations in progress.
template <class TCollection, class K, class V>
class Kelto_Collection_Keyed_DeferredOp
{
public:
    typedef Kelto_CollectionHelper_Iteration_DeferredOp<TCollection> Helper;
    typedef Kelto_Iterator_DeferredOp<typename TCollection::Iterator, Helper> Iterator;
    typedef Kelto_Iterator_DeferredOp<Kelto_Iterator_Const<typename TCollection::Iterator>, Helper> ConstIterator;

    Kelto_Collection_Keyed_DeferredOp() { m_xHelper.SetCollection(&m_xCollection); }
    explicit Kelto_Collection_Keyed_DeferredOp(Kelto_CollectionAllocator* pxAllocator) : m_xCollection(pxAllocator)
    {
        m_xHelper.SetCollection(&m_xCollection);
    }
    // The copy has the entries and a helper of its own; nothing queued is copied.
    Kelto_Collection_Keyed_DeferredOp(const Kelto_Collection_Keyed_DeferredOp& xOther)
        : m_xCollection(xOther.m_xCollection)
    {
        m_xHelper.SetCollection(&m_xCollection);
    }
    Kelto_Collection_Keyed_DeferredOp& operator=(const Kelto_Collection_Keyed_DeferredOp& xOther)
    {
        if (this != &xOther)
            m_xCollection = xOther.m_xCollection;
        return *this;
    }

    void Clear()
    {
        if (m_xHelper.IsIterationInProgress())
            m_xHelper.DeferClear();
        else
            m_xCollection.Clear();
    }
    bool Insert(const K& tKey, const V& tValue)
    {
        if (m_xHelper.IsIterationInProgress())
            return m_xHelper.DeferInsert(tKey, tValue);
        return m_xCollection.Insert(tKey, tValue) ? true : false;
    }
    // Queued by key while any iteration (this iterator included) is in progress.
    bool Remove(Iterator& xIterator)
    {
        if (!xIterator.IsValid())
            return false;
        const K tKey = xIterator.GetPlain().GetKey();
        if (m_xHelper.IsIterationInProgress())
            return m_xHelper.DeferRemoveKey(tKey);
        return m_xCollection.Remove(tKey);
    }

    Iterator GetBegin() { return Iterator(m_xCollection.GetBegin(), &m_xHelper); }
    Iterator GetEnd() { return Iterator(m_xCollection.GetEnd(), &m_xHelper); }
    Iterator FindIterator(const K& tKey) { return Iterator(m_xCollection.FindIterator(tKey), &m_xHelper); }
    u32 GetSize() const { return m_xCollection.GetSize(); }
    bool IsEmpty() const { return m_xCollection.IsEmpty(); }

    const TCollection& GetCollection() const { return m_xCollection; }
    TCollection& GetCollection() { return m_xCollection; }
    Helper& GetHelper() { return m_xHelper; }

private:
    TCollection m_xCollection;
    Helper m_xHelper;
};

template <class T>
using Kelto_Collection_LinkedList_DeferredOp = Kelto_Collection_Sequence_DeferredOp<Kelto_Collection_LinkedList<T>>;
template <class T>
using Kelto_Collection_Vector_DeferredOp = Kelto_Collection_Sequence_DeferredOp<Kelto_Collection_Vector<T>>;
template <class K, class V, class TLess = Kelto_Collection_BinaryTree_Less<K>>
using Kelto_Collection_BinaryTree_DeferredOp =
    Kelto_Collection_Keyed_DeferredOp<Kelto_Collection_BinaryTree<K, V, TLess>, K, V>;

// The hash table with a helper beside it. Its users reach it through the plain
// table's own operations and iterators, which count no iteration, so the
// helper only has to be idle when the table goes.
template <class K, class V, class H = Kelto_Collection_IdentityKey>
class Kelto_Collection_HashTable_DeferredOp : public Kelto_Collection_HashTable<K, V, H>
{
public:
    typedef Kelto_Collection_HashTable<K, V, H> TableType;
    typedef Kelto_CollectionHelper_Iteration_DeferredOp<TableType> Helper;

    Kelto_Collection_HashTable_DeferredOp() { m_xHelper.SetCollection(this); }
    Kelto_Collection_HashTable_DeferredOp(u32 uBucketCount, Kelto_CollectionAllocator* pxAllocator = nullptr)
        : TableType(uBucketCount, pxAllocator)
    {
        m_xHelper.SetCollection(this);
    }
    Kelto_Collection_HashTable_DeferredOp(const Kelto_Collection_HashTable_DeferredOp& xOther) : TableType(xOther)
    {
        m_xHelper.SetCollection(this);
    }
    Kelto_Collection_HashTable_DeferredOp& operator=(const Kelto_Collection_HashTable_DeferredOp& xOther)
    {
        TableType::operator=(xOther);
        return *this;
    }

    Helper& GetHelper() { return m_xHelper; }

private:
    Helper m_xHelper;
};

#endif
