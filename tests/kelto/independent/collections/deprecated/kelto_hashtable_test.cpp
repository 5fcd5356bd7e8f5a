/*
 * Exercises a hash table that stores pointers to the caller's entries in a power-of-two number of
 * rows, first with custom traits and then with a key the entry supplies itself. The second test
 * also lends the table its row array and a pool of four nodes. The node hooks belong to the table
 * type, not to one table, so they are set before the table is built and taken back after it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_hashtable.h"
#include "kelto/independent/core/core_assertwatch.h"

namespace
{
// Entries keyed by two GUIDs and a type; the row mixes both GUIDs.
struct Entry
{
    u32 m_uGuid1, m_uGuid2, m_uType;
};
struct EntryTraits
{
    // The type is left out of the hash, so entries that differ just in type share a row and
    // IsEqual has to tell them apart.
    static u32 GetHash(const Entry& x) { return x.m_uGuid1 + 4 * x.m_uGuid2; }
    static bool IsEqual(const Entry& a, const Entry& b)
    {
        return a.m_uGuid1 == b.m_uGuid1 && a.m_uGuid2 == b.m_uGuid2 && a.m_uType == b.m_uType;
    }
};
typedef Kelto_HashTable<Entry, EntryTraits> EntryTable;

struct Record
{
    u32 GetHashTableKey() const { return m_uPathHash; }
    u32 m_uPathHash;
};
} // namespace

TEST(DeprecatedHashTable, AddFindRemoveAndNewestFirst)
{
    EntryTable xTable(16);
    // With 16 rows, a, b and c hash to 1 + 4 * 2 = 9, and d to 17 + 8 = 25, which wraps to row 9
    // as well.
    Entry a{1, 2, 0}, b{1, 2, 0}, c{1, 2, 5}, d{17, 2, 0};
    for (Entry* p : {&a, &b, &c, &d})
        ASSERT_TRUE(xTable.Add(p));
    EXPECT_EQ(xTable.GetNumEntries(), 4u);
    Entry xKey{1, 2, 0};
    EXPECT_EQ(xTable.Find(xKey), &b); // newest equal one
    EXPECT_EQ(xTable.FindAndRemove(xKey), &b);
    EXPECT_EQ(xTable.Find(xKey), &a);
    Entry xKeyD{17, 2, 0};
    EXPECT_EQ(xTable.Find(xKeyD), &d); // same row as a, b and c
    Entry xAbsent{3, 3, 3};
    EXPECT_EQ(xTable.FindAndRemove(xAbsent), nullptr);
    {
        Core_AssertWatch xWatch;
        EXPECT_FALSE(xTable.Add(nullptr));
        EXPECT_TRUE(xWatch.Saw("Null pointer added"));
    }
    EXPECT_EQ(xTable.GetNumEntries(), 3u);
    xTable.RemoveAll();
    EXPECT_EQ(xTable.GetNumEntries(), 0u);
    EXPECT_EQ(xTable.Find(xKey), nullptr);
}

namespace
{
Kelto_HashTable_Node<Record> g_axNodes[4];
bool g_abUsed[4];
void* TakeNode()
{
    for (int i = 0; i < 4; ++i)
        if (!g_abUsed[i])
        {
            g_abUsed[i] = true;
            return &g_axNodes[i];
        }
    return nullptr;
}
void GiveNode(void* p) { g_abUsed[static_cast<Kelto_HashTable_Node<Record>*>(p) - g_axNodes] = false; }
} // namespace

TEST(DeprecatedHashTable, CallerRowsNodeHooksAndIteratorRemoval)
{
    Kelto_HashTable<Record>::Node* apxRows[16];
    Kelto_HashTable<Record>::SetNodeAllocator(TakeNode);
    Kelto_HashTable<Record>::SetNodeReleaser(GiveNode);
    {
        Kelto_HashTable<Record> xTable(16, apxRows);
        Record r1{0x11}, r2{0x21}, r3{0x05}, r4{0x1F};
        for (Record* p : {&r1, &r2, &r3, &r4})
            xTable.Add(p);
        EXPECT_FALSE(xTable.Add(&r1)); // the node hook is out of nodes
        EXPECT_EQ(xTable.Find(0x21u), &r2);
        EXPECT_TRUE(xTable.Remove(0x21u));
        EXPECT_FALSE(xTable.Remove(0x21u));

        std::vector<u32> xSeen;
        for (Kelto_HashTable_Iterator<Record> xIt(&xTable); !xIt.IsDone();)
        {
            xSeen.push_back(xIt.GetCurrent()->m_uPathHash);
            // RemoveCurrent already moves on to the following entry, so calling Next after it
            // would skip one.
            if (xIt.GetCurrent()->m_uPathHash != 0x05)
                xIt.RemoveCurrent();
            else
                xIt.Next();
        }
        // Rows are visited in order: 0x11 sits in row 1, 0x05 in row 5 and 0x1F in row 15.
        EXPECT_EQ(xSeen, (std::vector<u32>{0x11, 0x05, 0x1F}));
        EXPECT_EQ(xTable.GetNumEntries(), 1u);
    }
    // The table's destructor has also given back the node of the one entry left, 0x05.
    for (bool b : g_abUsed)
        EXPECT_FALSE(b);
    Kelto_HashTable<Record>::SetNodeAllocator(nullptr);
    Kelto_HashTable<Record>::SetNodeReleaser(nullptr);

    {
        Core_AssertWatch xWatch;
        Kelto_HashTable<Record> xOdd(12);
        EXPECT_TRUE(xWatch.Saw("Table size is not power of two!"));
        EXPECT_EQ(xOdd.GetNumRows(), 8u);
    }
    Core_AssertWatch xWatch;
    Kelto_HashTable_Iterator<Record> xNull(nullptr);
    EXPECT_TRUE(xNull.IsDone());
    EXPECT_TRUE(xWatch.Saw("Null table pointer"));
}
