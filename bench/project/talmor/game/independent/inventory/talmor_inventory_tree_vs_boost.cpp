// The ordered walks and lookups an inventory makes every frame: Update walks every group
// and every item in ascending hash order, FindItem searches the groups in that order. Our
// side runs the inventory system itself (groups and items in the engine's ordered tree);
// the reference holds the same keys in boost::intrusive::avltree, a group tree whose
// nodes hold item trees, and does the same walks and lookups. Both sides must find the
// same items. "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <boost/intrusive/avltree.hpp>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"

namespace
{
// Fills 256 inventories twice with the same hashes, once in the engine's system and once in Boost
// trees, and folds the walks and lookups of each side into one checksum. Fixture makes both copies
// and a fixed lookup list; FindSameItems compares them item by item, and only then are RunOurs and
// RunReference timed, with equal sums required in each iteration. The two runs must stay alike
// step for step, down to the value added for a miss, or their sums no longer compare.
const u32 uINVENTORIES = 256;
const u32 uITEMS_PER_GROUP = 8;
const u32 uLOOKUPS = 10000;
const u32 auGROUPS[2] = {Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_System::uGROUP_WEAPON};

// Depends on its three numbers alone, so the lookup list can work out a stored item's hash again.
// uGroup is the index 0 or 1, not the group's own hash; the lookups meant to miss pass 7. Products
// wrap modulo 2^32 and bind tighter than ^ and |. The last step makes each hash odd, so none is 0.
u32 ItemHash(u32 uInventory, u32 uGroup, u32 uItem)
{
    u32 u = uInventory * 2654435761u ^ (uGroup * 40503u + uItem * 2246822519u);
    u ^= u >> 15;
    return u * 2654435761u | 1u;
}

class Owner : public Talmor_Inventory_Owner
{
public:
    explicit Owner(u32 uGuid) : m_uGuid(uGuid) {}
    u32 GetInventoryOwnerGuid() const override { return m_uGuid; }
    // Non-null, but with no object behind it, so nothing that the walks or lookups reach may read
    // through it.
    Kelto_Entity_Client* GetInventoryClientEntity() override { return reinterpret_cast<Kelto_Entity_Client*>(0x10); }
    bool IsInventoryOwnerLocalPlayer() const override { return false; }
    u32 m_uGuid;
};

class Item : public Talmor_Inventory_Item
{
public:
    Item(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_HEALTH, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

namespace bi = boost::intrusive;
// The hook keeps the tree links inside the item, so the tree allocates and owns nothing: an item
// must stay at its address while linked and be unlinked before it is destroyed.
struct RefItem : bi::avl_set_base_hook<>
{
    explicit RefItem(u32 uKey) : m_uKey(uKey) {}
    u32 m_uKey;
    bool operator<(const RefItem& x) const { return m_uKey < x.m_uKey; }
};
// Orders both kinds of tree by m_uKey and lets find take a bare u32 where it would otherwise need
// a whole node.
struct KeyOf
{
    typedef u32 type;
    template <class T> u32 operator()(const T& x) const { return x.m_uKey; }
};
typedef bi::avltree<RefItem, bi::key_of_value<KeyOf>> RefItemTree;
struct RefGroup : bi::avl_set_base_hook<>
{
    explicit RefGroup(u32 uKey) : m_uKey(uKey) {}
    u32 m_uKey;
    RefItemTree m_xItems;
    std::vector<std::unique_ptr<RefItem>> m_axOwned;
};
typedef bi::avltree<RefGroup, bi::key_of_value<KeyOf>> RefGroupTree;
struct RefInventory
{
    RefGroupTree m_xGroups;
    std::vector<std::unique_ptr<RefGroup>> m_axOwned;
    // The owning vectors are declared after the trees and so are destroyed before them. Clearing
    // first unlinks the groups and items; without it, nodes would be destroyed while still linked,
    // which Boost's default safe-link hooks assert against.
    ~RefInventory()
    {
        m_xGroups.clear();
        for (auto& px : m_axOwned)
            px->m_xItems.clear();
    }
};

struct Fixture
{
    Fixture()
    {
        for (u32 i = 0; i < uINVENTORIES; ++i)
        {
            axOwners.emplace_back(new Owner(10000 + i));
            axSystems.emplace_back(new Talmor_Inventory_System(axOwners.back().get()));
            axRef.emplace_back(new RefInventory);
            for (u32 g = 0; g < 2; ++g)
            {
                Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(axSystems.back().get(), auGROUPS[g],
                                                                             Talmor_Inventory_Group::KIND_GENERAL);
                RefGroup* pxRefGroup = new RefGroup(auGROUPS[g]);
                axRef.back()->m_axOwned.emplace_back(pxRefGroup);
                axRef.back()->m_xGroups.insert_unique(*pxRefGroup);
                for (u32 n = 0; n < uITEMS_PER_GROUP; ++n)
                {
                    const u32 uHash = ItemHash(i, g, n);
                    // The pointer is not kept: the group passed to the constructor is the item's
                    // only tie to the inventory here, and FindSameItems fails if the item cannot
                    // be reached through it.
                    new Item(pxGroup, uHash);
                    pxRefGroup->m_axOwned.emplace_back(new RefItem(uHash));
                    // For a key already present insert_unique leaves the tree as it was. Such a
                    // clash would leave the walk short of 16 items, which FindSameItems rejects.
                    pxRefGroup->m_xItems.insert_unique(*pxRefGroup->m_axOwned.back());
                }
            }
        }
        // Three lookups in four find an item, in either group; the rest miss.
        for (u32 u = 0; u < uLOOKUPS; ++u)
        {
            // 37 is odd, so any 256 lookups in a row visit each inventory once.
            const u32 i = (u * 37u) % uINVENTORIES;
            auLookupInventory.push_back(i);
            // u = 5 asks inventory 185 for item 2 of group 1, and u = 3 asks inventory 111 for a
            // hash made with group index 7. Nothing here proves that such a hash equals no stored
            // one; the hit count in FindSameItems does.
            auLookupHash.push_back(u % 4 == 3 ? ItemHash(i, 7, u) ^ 2u : ItemHash(i, u & 1, (u / 2) % uITEMS_PER_GROUP));
        }
    }
    // Declared above axSystems and therefore destroyed after it, since each system was given a raw
    // pointer to its owner.
    std::vector<std::unique_ptr<Owner>> axOwners;
    std::vector<std::unique_ptr<Talmor_Inventory_System>> axSystems;
    std::vector<std::unique_ptr<RefInventory>> axRef;
    std::vector<u32> auLookupInventory, auLookupHash;
};

u64 RunOurs(const Fixture& rx)
{
    u64 uSum = 0;
    for (const auto& pxSystem : rx.axSystems)
        pxSystem->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            // The factor 31 makes the sum depend on order: hashes 5 then 9 give 164, 9 then 5 give
            // 284. The comma makes the callback return true after the sum step, which lets the
            // walk go on.
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) { return uSum = uSum * 31 + pxItem->GetBlueprint(), true; });
            return true;
        });
    for (u32 u = 0; u < uLOOKUPS; ++u)
    {
        const Talmor_Inventory_Item* pxItem = rx.axSystems[rx.auLookupInventory[u]]->FindItem(rx.auLookupHash[u]);
        uSum += pxItem ? pxItem->GetBlueprint() : 7;
    }
    return uSum;
}

u64 RunReference(const Fixture& rx)
{
    u64 uSum = 0;
    for (const auto& pxInventory : rx.axRef)
        for (const RefGroup& xGroup : pxInventory->m_xGroups)
            for (const RefItem& xItem : xGroup.m_xItems)
                uSum = uSum * 31 + xItem.m_uKey;
    for (u32 u = 0; u < uLOOKUPS; ++u)
    {
        const RefItem* pxFound = nullptr;
        // Searches group by group in key order and stops at the first match, so the reference does
        // the same work as FindItem.
        for (const RefGroup& xGroup : rx.axRef[rx.auLookupInventory[u]]->m_xGroups)
        {
            auto it = xGroup.m_xItems.find(rx.auLookupHash[u]);
            if (it != xGroup.m_xItems.end())
            {
                pxFound = &*it;
                break;
            }
        }
        uSum += pxFound ? pxFound->m_uKey : 7;
    }
    return uSum;
}

// Before timing: every lookup finds the same item on both sides (or none on both), three in four
// find one, and each inventory's walk meets the same items in the same order.
bool FindSameItems(const Fixture& rx, u32& ruHits)
{
    ruHits = 0;
    for (u32 u = 0; u < uLOOKUPS; ++u)
    {
        const Talmor_Inventory_Item* pxOurs = rx.axSystems[rx.auLookupInventory[u]]->FindItem(rx.auLookupHash[u]);
        const RefItem* pxReference = nullptr;
        for (const RefGroup& xGroup : rx.axRef[rx.auLookupInventory[u]]->m_xGroups)
        {
            auto it = xGroup.m_xItems.find(rx.auLookupHash[u]);
            if (it != xGroup.m_xItems.end())
            {
                pxReference = &*it;
                break;
            }
        }
        // Compares the null states first; past that test a found item of ours means that
        // pxReference is set too.
        if (!pxOurs != !pxReference || (pxOurs && pxOurs->GetBlueprint() != pxReference->m_uKey))
            return false;
        ruHits += pxOurs ? 1 : 0;
    }
    for (u32 i = 0; i < uINVENTORIES; ++i)
    {
        std::vector<u32> auOurs, auReference;
        rx.axSystems[i]->ForEachGroup([&](Talmor_Inventory_Group* pxGroup) {
            pxGroup->ForEachItem([&](Talmor_Inventory_Item* pxItem) { return auOurs.push_back(pxItem->GetBlueprint()), true; });
            return true;
        });
        for (const RefGroup& xGroup : rx.axRef[i]->m_xGroups)
            for (const RefItem& xItem : xGroup.m_xItems)
                auReference.push_back(xItem.m_uKey);
        // The vectors must match in order as well as content, and the size of 16 rules out two
        // walks that agree because both are empty or cut short.
        if (auOurs != auReference || auOurs.size() != 2 * uITEMS_PER_GROUP)
            return false;
    }
    // 10,000 - 2,500 = 7,500 hits: a planned miss that finds an item, or a planned hit that does
    // not, fails here even when both sides agree.
    return ruHits == uLOOKUPS - uLOOKUPS / 4;
}

void BM_InventoryWalksAndLookups_OverAvlTree(benchmark::State& xState)
{
    Fixture xFixture;
    u32 uHits = 0;
    if (Kelto_BenchSidesDiffer(!FindSameItems(xFixture, uHits)))
    {
        Kelto_BenchCheckFailed(xState, "the two sides walked or found different items (%u hits)", uHits);
        return;
    }
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        const u64 uOurs = RunOurs(xFixture);
        const auto xT1 = std::chrono::steady_clock::now();
        const u64 uReference = RunReference(xFixture);
        const auto xT2 = std::chrono::steady_clock::now();
        if (Kelto_BenchSidesDiffer(uOurs != uReference))
        {
            Kelto_BenchCheckFailed(xState, "the two sides walked or found different items");
            break;
        }
        benchmark::DoNotOptimize(uOurs);
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    // Counts 256 x 2 x 8 = 4,096 walked items plus 10,000 lookups, 14,096 per iteration. The
    // library's time spans both sides, so its items per second describe neither one alone.
    xState.SetItemsProcessed(xState.iterations() * (uINVENTORIES * 2 * uITEMS_PER_GROUP + uLOOKUPS));
}
BENCHMARK(BM_InventoryWalksAndLookups_OverAvlTree);
} // namespace

KELTO_BENCH_MAIN()
