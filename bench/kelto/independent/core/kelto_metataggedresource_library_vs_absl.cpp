// Tag queries with fall-back on a meta-tagged resource library (1,024 buckets, as the animation
// system's) of 2,000 resources filed under
// 1 to 4 tags of 8 tag families (each a root and three generations below it): queries of 1 to
// 16 elements, 1 to 4 of them falling back along their families and the rest context tags no
// resource carries (falling back to no tag), as fidget slots re-resolve their linked templates
// every frame.
// Our side is Kelto_MetaTaggedResource_Library::FindResource; the reference walks the same
// candidate lists (the same element cursors, in the same order) and looks each list's hash up
// in absl::flat_hash_map. Both sides must return the same lists for every query.
// "ratio" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_library.h"

namespace
{
// Each family holds 1 + 2 + 4 + 8 = 15 tags, so the fixture registers 120 family tags and 24
// context tags. The numbers depend on each other: resources and queries draw up to 4 distinct
// families, so fewer than 4 families would leave their search loops spinning; queries name
// generation 3 outright, so there must be 4 generations; and there must be a context tag for each
// possible query position.
const u32 uFAMILIES = 8;
const u32 uGENERATIONS = 4;
const u32 uRESOURCES = 2000;
const u32 uQUERIES = 4000;
const u32 uCONTEXT_TAGS = 24;

struct LibraryBenchResource
{
    const Kelto_MetaTag_List& GetMetaTagList() const { return m_xTags; }
    Kelto_MetaTag_List m_xTags;
};

// Rebuilds a tag's hash from its name, so the spelling must match the names the fixture registers:
// family 3, generation 2, branch 1 is "Family3_2_1". Generation 0 has only the root, so its branch
// is forced to 0.
u32 FamilyTag(u32 uFamily, u32 uGeneration, u32 uBranch)
{
    return Kelto_GetHashID(("Family" + std::to_string(uFamily) + "_" + std::to_string(uGeneration) + "_" +
                            std::to_string(uGeneration == 0 ? 0 : uBranch))
                               .c_str());
}

// Lists keep registration order, and the benchmark's comparison depends on that order.
typedef std::vector<LibraryBenchResource*> ReferenceList;
typedef absl::flat_hash_map<u32, ReferenceList> Reference;

// Builds the tag table, the resources, both indexes and the queries, in that order, since each
// step uses the one before. The tag table is global, so only one fixture can be alive at a time.
struct LibraryFixture
{
    // The animation system's library has 1,024 buckets.
    LibraryFixture() : xLibrary(1024)
    {
        Kelto_MetaTag_Library& xTags = Kelto_MetaTag_Library::GetGlobal();
        xTags.Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
        // Each family: one root, two children, four grandchildren, eight leaves.
        for (u32 f = 0; f < uFAMILIES; ++f)
        {
            for (u32 g = 0; g < uGENERATIONS; ++g)
            {
                // Generation g has 2^g branches, and branch b hangs under b / 2 one generation up.
                // Leaf 5 of generation 3 goes to branch 2, then 1, then root 0. Going up by
                // generation registers each parent before its children.
                for (u32 b = 0; b < (1u << g); ++b)
                {
                    const std::string sName = "Family" + std::to_string(f) + "_" + std::to_string(g) + "_" + std::to_string(b);
                    const u32 uParent = g == 0 ? 0 : FamilyTag(f, g - 1, b / 2);
                    // The whole family shares the third argument, 0 to 7; context tags use 100 and
                    // up, so the two ranges stay apart.
                    const Kelto_MetaTag xTag(sName.c_str(), uParent, f);
                    xTags.AddTag(xTag.GetHashID(), xTag);
                }
            }
        }
        for (u32 u = 0; u < uCONTEXT_TAGS; ++u)
        {
            const std::string sName = "Context" + std::to_string(u);
            const Kelto_MetaTag xTag(sName.c_str(), 0, 100 + u);
            xTags.AddTag(xTag.GetHashID(), xTag);
        }
        // Must follow the last AddTag and precede the first query, because the reference's search
        // starts from FindAncestors.
        xTags.RebuildAncestorsTable();

        std::mt19937 xRandom(4321);
        // Sized once, before registration: both indexes keep pointers to these elements, and a
        // later reallocation would leave them dangling.
        axResources.resize(uRESOURCES);
        for (u32 u = 0; u < uRESOURCES; ++u)
        {
            const u32 uCount = 1 + xRandom() % 4;
            std::vector<u32> auFamilies;
            // Redraws until the families are distinct, so a resource never carries two tags of one
            // family.
            while (auFamilies.size() < uCount)
            {
                const u32 f = xRandom() % uFAMILIES;
                if (std::find(auFamilies.begin(), auFamilies.end(), f) == auFamilies.end())
                    auFamilies.push_back(f);
            }
            axResources[u].m_xTags.Reserve(uCount);
            for (u32 f : auFamilies)
            {
                // The generation is drawn before the branch, so shallow tags are commoner: a
                // family's root comes up 1 time in 4, a given leaf 1 in 32.
                const u32 g = xRandom() % uGENERATIONS;
                axResources[u].m_xTags.PushBack(FamilyTag(f, g, xRandom() % (1u << g)));
            }
            xLibrary.Register(u + 1, &axResources[u]);
        }
        // The reference files the same lists under the same hashes, in the same order.
        for (u32 u = 0; u < uRESOURCES; ++u)
        {
            // Sorting a copy leaves the resource's own list as it was filled. The list must be
            // sorted before hashing, because ReferenceFind hashes its candidates in sort-key
            // order.
            Kelto_MetaTag_List xSorted = axResources[u].m_xTags;
            Kelto_MetaTaggedResource_LibraryBase::SortTagList(xSorted, false);
            xReference[Kelto_MetaTaggedResource_LibraryBase::GetListHash(xSorted)].push_back(&axResources[u]);
        }
        for (u32 q = 0; q < uQUERIES; ++q)
        {
            Kelto_MetaTag_Query xQuery;
            xQuery.uNumElements = 1 + xRandom() % KELTO_METATAG_QUERY_MAX_SIZE;
            // A short query caps the draw: with 2 elements and a draw of 4, both fall back and no
            // context tag is added.
            const u32 uFallBacks = std::min<u32>(xQuery.uNumElements, 1 + xRandom() % 4);
            std::vector<u32> auFamilies;
            for (u32 e = 0; e < xQuery.uNumElements; ++e)
            {
                if (e < uFallBacks)
                {
                    // Steps to the next free family, wrapping round: if 7 is drawn and taken, 0 is
                    // tried. At most 3 of the 8 are taken here, so the loop ends.
                    u32 f = xRandom() % uFAMILIES;
                    while (std::find(auFamilies.begin(), auFamilies.end(), f) != auFamilies.end())
                        f = (f + 1) % uFAMILIES;
                    auFamilies.push_back(f);
                    // Starts at a leaf, so that there are three ancestors above it to fall back
                    // through.
                    xQuery.axElements[e] = Kelto_MetaTag_QueryElement(FamilyTag(f, 3, xRandom() % 8),
                                                                      Kelto_MetaTag_FallbackModes::MODE_FALLBACK);
                }
                else
                {
                    // Picked by position, so no context tag repeats within a query.
                    xQuery.axElements[e] = Kelto_MetaTag_QueryElement(Kelto_GetHashID(("Context" + std::to_string(e)).c_str()),
                                                                      Kelto_MetaTag_FallbackModes::MODE_FALLBACK_TO_NO_TAG);
                }
            }
            // Shuffled, so that the falling-back elements are not always first.
            std::shuffle(xQuery.axElements, xQuery.axElements + xQuery.uNumElements, xRandom);
            axQueries.push_back(xQuery);
        }
    }
    ~LibraryFixture()
    {
        // Empties the global tables too, so that the next fixture, built whenever the benchmark
        // function is run again, starts clean.
        xLibrary.Clear();
        Kelto_MetaTag_Library::GetGlobal().Clear();
        Kelto_MetaTag_Library::ClearMetaTagsTable();
    }

    // Declared before xLibrary and so destroyed after it, which keeps the registered pointers
    // valid for the library's whole life.
    std::vector<LibraryBenchResource> axResources;
    Kelto_MetaTaggedResource_Library<LibraryBenchResource> xLibrary;
    Reference xReference;
    std::vector<Kelto_MetaTag_Query> axQueries;
};

// The reference's search: the same cursors and order, the hash looked up in the flat map.
bool ReferenceFind(const Reference& xReference, const Kelto_MetaTag_Query& xQuery, ReferenceList& rxOut)
{
    // Cleared first, so a failed search returns an empty list and not the previous query's.
    rxOut.clear();
    const u32 n = xQuery.uNumElements;
    MetaTagQueryData axCursors[KELTO_METATAG_QUERY_MAX_SIZE];
    u32 auOrder[KELTO_METATAG_QUERY_MAX_SIZE];
    u32 auKeys[KELTO_METATAG_QUERY_MAX_SIZE];
    for (u32 u = 0; u < n; ++u)
    {
        // One tag without an ancestors entry, or one cursor that can't start, fails the whole
        // query.
        const Kelto_MetaTag_AncestorsEntry* pxEntry = Kelto_MetaTag_Library::FindAncestors(xQuery.axElements[u].uTagHash);
        if (!pxEntry || !axCursors[u].Initialise(*pxEntry, xQuery.axElements[u].uFallbackMode))
            return false;
        auOrder[u] = u;
        auKeys[u] = pxEntry->m_uSortKey;
    }
    // The order comes from the query's original tags and is worked out once; it holds while the
    // cursors fall back. Keys 9, 2, 5 give the order 1, 2, 0, and equal keys stay in query order.
    std::stable_sort(auOrder, auOrder + n, [&](u32 a, u32 b) { return auKeys[a] < auKeys[b]; });
    u32 auCandidate[KELTO_METATAG_QUERY_MAX_SIZE];
    for (;;)
    {
        u32 uSize = 0;
        // A current tag of 0 stands for no tag and is left out, so three elements with one at no
        // tag make a candidate of two.
        for (u32 u = 0; u < n; ++u)
            if (const u32 uTag = axCursors[auOrder[u]].GetCurrentTag())
                auCandidate[uSize++] = uTag;
        auto it = xReference.find(Kelto_MetaTaggedResource_LibraryBase::GetListHash(auCandidate, uSize));
        if (it != xReference.end())
        {
            rxOut = it->second;
            return true;
        }
        // Advances like an odometer, in query order and not in sorted order: the last element
        // moves fastest, and when one moves, those after it start again. Cursors with 2 and 3
        // steps go 00, 01, 02, 10, 11, 12. Earlier elements thus keep their own tags longest, and
        // the first match wins.
        u32 p = n;
        bool bAdvanced = false;
        while (p > 0)
        {
            --p;
            if (axCursors[p].Advance())
            {
                for (u32 u = p + 1; u < n; ++u)
                    axCursors[u].Reset();
                bAdvanced = true;
                break;
            }
        }
        // No cursor could move, so every combination has been tried.
        if (!bAdvanced)
            return false;
    }
}

void BM_LibraryFindResource_OverFlatHashMap(benchmark::State& xState)
{
    LibraryFixture xFixture;
    Kelto_MetaTaggedResource_Library<LibraryBenchResource>::ResourceList xOurs;
    // Both result lists are reused and reserved up front to keep growth out of the timings. The
    // fullest lists should be single root tags: about 500 one-tag resources over 32 gives some 16
    // entries.
    xOurs.Reserve(64);
    ReferenceList xTheirs;
    xTheirs.reserve(64);
    // One sum per query, so that differences in two queries can't cancel out.
    std::vector<u64> auOurs(uQUERIES), auTheirs(uQUERIES);
    u32 uHits = 0;
    double fOurs = 0.0, fReference = 0.0;
    for (auto _ : xState)
    {
        const auto xT0 = std::chrono::steady_clock::now();
        for (u32 q = 0; q < uQUERIES; ++q)
        {
            u64 uSum = 0;
            // Multiplying by 31 makes the sum depend on order as well as content; a miss leaves it
            // at 0, which the hit count relies on.
            if (xFixture.xLibrary.FindResource(xFixture.axQueries[q], xOurs))
                for (u32 u = 0; u < xOurs.GetSize(); ++u)
                    uSum = uSum * 31 + (uintptr_t)xOurs[u];
            auOurs[q] = uSum;
        }
        const auto xT1 = std::chrono::steady_clock::now();
        for (u32 q = 0; q < uQUERIES; ++q)
        {
            u64 uSum = 0;
            if (ReferenceFind(xFixture.xReference, xFixture.axQueries[q], xTheirs))
                for (LibraryBenchResource* px : xTheirs)
                    uSum = uSum * 31 + (uintptr_t)px;
            auTheirs[q] = uSum;
        }
        const auto xT2 = std::chrono::steady_clock::now();
        // Reset on each pass, so the counter reports hits per pass whatever the iteration count.
        // This and the comparison run after xT2, outside both timings.
        uHits = 0;
        for (u32 q = 0; q < uQUERIES; ++q)
            uHits += auOurs[q] != 0 ? 1 : 0;
        if (Kelto_BenchSidesDiffer(auOurs != auTheirs))
        {
            Kelto_BenchCheckFailed(xState, "the two sides found different lists");
            break;
        }
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["hits"] = uHits;
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uQUERIES);
}
BENCHMARK(BM_LibraryFindResource_OverFlatHashMap);
} // namespace

KELTO_BENCH_MAIN()
