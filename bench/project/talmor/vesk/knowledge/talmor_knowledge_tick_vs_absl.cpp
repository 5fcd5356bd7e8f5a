// One knowledge tick of 32 AI soldiers (two sides of 16) among 36 server actors, every one in
// front of every soldier within its one cone, with a stand-in line of sight that is always clear.
// Row "record work": the tick's work on the seen lists as it falls on them, replayed from the
// soldiers' own first ticks: for each soldier and each actor of the other side a find by GUID,
// an insert of a pooled record when none is held, and then a forget by GUID of every third
// record; ours on the senses' 16-bin GUID-hashed list, the reference on absl::flat_hash_map from
// GUID to record. Both must hold the same records afterwards. "ours_to_reference" is our time
// over the reference's (target at most 1.5).
// Row "whole tick": the knowledge update of every soldier (settings, vision, hearing, touch,
// forced target, threat choice); "us_per_soldier" is printed.

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
// Two timings draw on one scene, built by whichever row asks first: actors with blueprints, and a
// knowledge system for each soldier that is ticked once. The GUIDs that tick left on each seen
// list are copied out, and the record work replays them on lists of its own, so it never touches
// the soldiers' senses. The whole tick instead updates the soldiers' systems again, carrying on
// from that first tick. Neither row goes on unless the scene was built to its end.
const u32 uKT_SOLDIERS = 32;
const u32 uKT_ACTORS = 36;
// Actor u has GUID 40000 + u, and the soldiers come first: 40000 to 40031 are soldiers, 40032 to
// 40035 the remaining actors.
const u32 uKT_FIRST = 40000;
const u32 uKT_OWNER_TYPE = 0x0585A9F5;
const u32 uKT_OWNER_BP = 0xBEEF01;
const u32 uKT_VISION_BP = 0xBEEF02;
const u32 uKT_ROUNDS = 20;

// Serves as both the server and the client handler, so a project message that reaches it is
// dropped.
void KnowledgeTickNoMessages(Kelto_Message*) {}

const Kelto_LOS_Result* KnowledgeTickClearLine(const Kelto_LOS_InputData& xInput)
{
    // One static result is shared by all calls, so a caller must finish with it before the next
    // query overwrites it.
    static Kelto_LOS_Result s_xResult;
    s_xResult.Initialise(xInput.m_fInitialMaximumRange);
    return &s_xResult;
}

// Gives a brain its GUID and position; everything else falls to the null owner. The position is a
// copy taken at construction, so moving the actor later does not move its owner.
class KnowledgeTickOwner : public Vesk_TestNullBrainOwner
{
public:
    explicit KnowledgeTickOwner(u32 uGuid, const Kelto_Vector_3& xAt) : m_uGuid(uGuid), m_xAt(xAt) {}
    void GetGUID(u32& ruGuid) override { ruGuid = m_uGuid; }
    void GetPosition(Kelto_Vector_3& rx, u32) override { rx = m_xAt; }
    u32 m_uGuid;
    Kelto_Vector_3 m_xAt;
};

void KnowledgeTickBlueprint(u32 uType, u32 uHash, const std::vector<std::pair<u32, f32>>& axFloats, u32 uHashKey, u32 uHashValue)
{
    static std::map<u32, Kelto_Blueprint_Type*> s_xTypes;
    // A reference into the map: a new type hash gets a null entry, and the assignment below fills
    // that same entry. A second blueprint of the type then reuses it instead of creating the type
    // twice.
    Kelto_Blueprint_Type*& rpxType = s_xTypes[uType];
    if (!rpxType)
        rpxType = Kelto_Blueprint_System::CreateType(uType, 8);
    Kelto_Blueprint_Type* pxType = rpxType;
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    // Room for the floats, the optional hash parameter and one more: the vision blueprint's 8
    // floats reserve 10, the owner's empty list reserves 2.
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axFloats.size()) + 2);
    for (const auto& x : axFloats)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.first;
        xRecord.m_xValue.SetFloat(x.second);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    // A key of zero means that the blueprint has no hash parameter.
    if (uHashKey)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = uHashKey;
        xRecord.m_xValue.SetHash(uHashValue);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

struct KnowledgeTickScene
{
    // Brains are built on raw owner pointers and systems on raw brain pointers, so owners must
    // outlive brains and brains must outlive systems. Keep this order of members: the destructor
    // clears the last two itself and leaves the owners to go after it.
    std::vector<std::unique_ptr<KnowledgeTickOwner>> apxOwners;
    std::vector<std::unique_ptr<Vesk_Project_Brain>> apxBrains;
    std::vector<std::unique_ptr<Talmor_Knowledge_System_Actor>> apxSystems;
    // Per soldier, the GUIDs its first tick found on its seen list, in the order it looked.
    std::vector<std::vector<u32>> aauLooked;
    // Set only as the constructor's last step, so a scene that stopped half way stays false.
    bool bReady = false;

    KnowledgeTickScene()
    {
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Entity_System::Initialise();
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &KnowledgeTickNoMessages;
        xParams.pfnProjectClientMessageHandler = &KnowledgeTickNoMessages;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);
        Vesk_Knowledge_System::CreateStorage(sizeof(Vesk_Knowledge));
        // Must be in place before the first Update below, because the GUIDs recorded there depend
        // on what this query answers.
        Talmor_Sense_Vision_Actor::SetLineOfSightQuery(&KnowledgeTickClearLine);
        char acName[32];
        std::vector<std::pair<u32, f32>> axVision = {{0xCA199AC0, 10.0f}, {0xAAAE3428, 1.0f}, {0xCDB64B8F, 0.0f}};
        const char* aszCone[] = {"Cone.%02d.Range", "Cone.%02d.Angle.Horizontal", "Cone.%02d.Angle.Vertical.Up",
                                 "Cone.%02d.Angle.Vertical.Down", "Cone.%02d.Range.Score"};
        // Paired by index with the names above, so the two arrays must keep the same order and
        // length. The range of 200 covers the whole scene: the widest gap, from soldier 7 at (14,
        // 0) to actor 35 at (6, 75), is about 75.
        const f32 afCone[] = {200.0f, 170.0f, 80.0f, 80.0f, 100.0f};
        for (u32 u = 0; u < 5; ++u)
        {
            // The cone index is 0, so the first name becomes "Cone.00.Range". The longest name has
            // 27 characters and fits the buffer with its terminator.
            std::snprintf(acName, sizeof(acName), aszCone[u], 0);
            axVision.push_back({Kelto_GetHashID(acName), afCone[u]});
        }
        KnowledgeTickBlueprint(Talmor_Knowledge_Settings::uBLUEPRINT_TYPE_AI, uKT_VISION_BP, axVision, 0, 0);
        // The owner blueprint's one parameter holds the hash of the vision blueprint. Each actor
        // below is given the owner blueprint, which is how it leads to the cone.
        KnowledgeTickBlueprint(uKT_OWNER_TYPE, uKT_OWNER_BP, {}, 0xCDB1A9A7, uKT_VISION_BP);
        // Soldiers on a line facing +z; the others ahead of all of them.
        for (u32 u = 0; u < uKT_ACTORS; ++u)
        {
            const u32 uGuid = uKT_FIRST + u;
            Talmor_ServerEntity_Actor::Create(uGuid);
            Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
            if (!pxActor)
            {
                std::printf("actor %u could not be made\n", uGuid);
                // Returning here still completes the static scene, so it is not built again: both
                // rows get it with bReady false and report the failure.
                return;
            }
            const bool bSoldier = u < uKT_SOLDIERS;
            // Soldiers alternate between allegiance 1 and 2, which gives 16 each; the other four
            // actors get 3.
            pxActor->SetAllegiance(bSoldier ? 1 + u % 2 : 3);
            // Soldiers stand in four rows of eight: soldier 13 is at x = 10, z = 3. Actor 32 is at
            // x = 0, z = 72.
            pxActor->SetPosition(Kelto_Vector_3(static_cast<f32>(u % 8) * 2.0f, 0.0f,
                                                bSoldier ? static_cast<f32>(u / 8) * 3.0f : 40.0f + static_cast<f32>(u)));
            pxActor->SetBlueprintTypeHash(uKT_OWNER_TYPE);
            pxActor->SetBlueprintHash(uKT_OWNER_BP);
        }
        // A second loop, because a soldier's first Update looks at the other actors: all of them
        // must exist and be placed before anyone looks. It also makes the unchecked FindByGUID
        // below valid, as the first loop returned if one was absent.
        for (u32 u = 0; u < uKT_SOLDIERS; ++u)
        {
            const u32 uGuid = uKT_FIRST + u;
            apxOwners.emplace_back(new KnowledgeTickOwner(uGuid, Talmor_ServerEntity_Actor::FindByGUID(uGuid)->GetPosition()));
            apxBrains.emplace_back(new Vesk_Project_Brain(apxOwners.back().get()));
            apxSystems.emplace_back(new Talmor_Knowledge_System_Actor(apxBrains.back().get()));
            apxSystems.back()->CreateSenses();
            apxSystems.back()->Update(0.3f);
            std::vector<u32> auLooked;
            for (Vesk_Knowledge* pxRecord : apxSystems.back()->GetActorVisionSense()->GetSeenRecords())
                auLooked.push_back(pxRecord->m_uGUID);
            // The replay therefore runs in ascending GUID order, whatever order the sense lists
            // its records in, and the same positions are forgotten in every run.
            std::sort(auLooked.begin(), auLooked.end());
            aauLooked.push_back(auLooked);
        }
        bReady = true;
    }
    ~KnowledgeTickScene()
    {
        // Senses are destroyed while their systems and brains still exist, and the entities go
        // only when no system is left.
        for (auto& px : apxSystems)
            px->DestroySenses();
        apxSystems.clear();
        apxBrains.clear();
        Talmor_Sense_Vision_Actor::SetLineOfSightQuery(nullptr);
        Kelto_Entity_System::DestroyAllEntities();
    }
};

KnowledgeTickScene& KnowledgeTickGet()
{
    static KnowledgeTickScene s_xScene;
    return s_xScene;
}

// The record work on one list kind: find each GUID, insert when absent, then forget every third.
struct KnowledgeTickOursList
{
    Kelto_HashedList<Vesk_Knowledge> xList{4, true};
    // Returns the finds that hit. With eight distinct GUIDs and an empty list, the first call
    // inserts 8 and forgets positions 0, 3 and 6, leaving 5; each later call finds those 5,
    // inserts 3 and forgets the same 3. Twenty calls thus give 19 * 5 = 95 hits.
    u32 Run(const std::vector<u32>& auLooked)
    {
        u32 uFound = 0;
        for (u32 uGuid : auLooked)
        {
            Vesk_Knowledge* px = xList.FindEntity(uGuid, false);
            if (px)
            {
                ++uFound;
                px->m_fTimeSinceUpdate += 0.3f;
                continue;
            }
            px = Talmor_Knowledge_System::AllocateKnowledge();
            px->m_uGUID = uGuid;
            xList.AddToList(px, false);
        }
        for (u32 u = 0; u < auLooked.size(); u += 3)
        {
            Vesk_Knowledge* px = xList.FindEntity(auLooked[u], false);
            // The record leaves the list before it returns to the pool, and is released only if
            // the removal succeeded; otherwise the list would still point at a record the pool can
            // hand out again.
            if (px && xList.RemoveFromList(px))
                Talmor_Knowledge_System::ReleaseKnowledge(px);
        }
        return uFound;
    }
    void Clear()
    {
        // The pointers are gathered first, since an emptied list no longer leads to its records,
        // and released last, when the list has let go of them.
        std::vector<Vesk_Knowledge*> apx;
        for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&xList, false); !xIt.IsFinished(); xIt.Next())
            apx.push_back(xIt.GetCurrent());
        xList.Clear();
        for (Vesk_Knowledge* px : apx)
            Talmor_Knowledge_System::ReleaseKnowledge(px);
    }
    std::vector<u32> Guids()
    {
        std::vector<u32> au;
        for (Kelto_HashedList_It<Vesk_Knowledge> xIt(&xList, false); !xIt.IsFinished(); xIt.Next())
            au.push_back(xIt.GetCurrent()->m_uGUID);
        std::sort(au.begin(), au.end());
        return au;
    }
};

// Takes the same steps with records from the same allocator as the other list, so that the
// container is what differs between the two timings.
struct KnowledgeTickReferenceList
{
    absl::flat_hash_map<u32, Vesk_Knowledge*> xMap;
    u32 Run(const std::vector<u32>& auLooked)
    {
        u32 uFound = 0;
        for (u32 uGuid : auLooked)
        {
            auto it = xMap.find(uGuid);
            if (it != xMap.end())
            {
                ++uFound;
                it->second->m_fTimeSinceUpdate += 0.3f;
                continue;
            }
            Vesk_Knowledge* px = Talmor_Knowledge_System::AllocateKnowledge();
            px->m_uGUID = uGuid;
            xMap.emplace(uGuid, px);
        }
        for (u32 u = 0; u < auLooked.size(); u += 3)
        {
            auto it = xMap.find(auLooked[u]);
            if (it == xMap.end())
                continue;
            // Erasing invalidates the iterator, so the pointer is taken out first.
            Vesk_Knowledge* px = it->second;
            xMap.erase(it);
            Talmor_Knowledge_System::ReleaseKnowledge(px);
        }
        return uFound;
    }
    void Clear()
    {
        // The map holds only pointers and hashes only GUIDs, so releasing records during the walk
        // does not disturb it; the clear then drops the stale pointers.
        for (auto& x : xMap)
            Talmor_Knowledge_System::ReleaseKnowledge(x.second);
        xMap.clear();
    }
    std::vector<u32> Guids()
    {
        std::vector<u32> au;
        for (auto& x : xMap)
            au.push_back(x.first);
        // The map's iteration order is unspecified, so the GUIDs can be compared with the other
        // side's only once sorted.
        std::sort(au.begin(), au.end());
        return au;
    }
};

void BM_KnowledgeRecordWork(benchmark::State& xState)
{
    KnowledgeTickScene& rxScene = KnowledgeTickGet();
    if (!rxScene.bReady)
    {
        Kelto_BenchCheckFailed(xState, "the scene could not be made");
        return;
    }
    u32 uLooks = 0;
    for (const auto& au : rxScene.aauLooked)
        uLooks += static_cast<u32>(au.size());
    // With nothing to look up, both sides would agree trivially and the timing would measure empty
    // loops.
    if (uLooks == 0)
    {
        Kelto_BenchCheckFailed(xState, "no soldier saw anyone");
        return;
    }
    std::vector<KnowledgeTickOursList> axOurs(uKT_SOLDIERS);
    std::vector<KnowledgeTickReferenceList> axReference(uKT_SOLDIERS);
    // Both sides after the same rounds: the same records and the same hits.
    u32 uOursHits = 0;
    u32 uReferenceHits = 0;
    for (u32 r = 0; r < uKT_ROUNDS; ++r)
        for (u32 u = 0; u < uKT_SOLDIERS; ++u)
        {
            uOursHits += axOurs[u].Run(rxScene.aauLooked[u]);
            uReferenceHits += axReference[u].Run(rxScene.aauLooked[u]);
        }
    bool bDiffer = uOursHits != uReferenceHits;
    for (u32 u = 0; u < uKT_SOLDIERS && !bDiffer; ++u)
        bDiffer = axOurs[u].Guids() != axReference[u].Guids();
    // Runs after the comparison, which reads the lists, and before the early return, so the
    // records go back to the pool on failure too. It also leaves the lists empty for the first
    // timed run.
    for (u32 u = 0; u < uKT_SOLDIERS; ++u)
    {
        axOurs[u].Clear();
        axReference[u].Clear();
    }
    if (Kelto_BenchSidesDiffer(bDiffer))
    {
        Kelto_BenchCheckFailed(xState, "the two sides hold different records (%u hits against %u)", uOursHits, uReferenceHits);
        return;
    }
    typedef std::chrono::steady_clock Clock;
    Kelto_BenchCompareQueries(
        xState, uLooks * uKT_ROUNDS, uOursHits,
        [&] {
            const Clock::time_point xStart = Clock::now();
            for (u32 r = 0; r < uKT_ROUNDS; ++r)
                for (u32 u = 0; u < uKT_SOLDIERS; ++u)
                    benchmark::DoNotOptimize(axOurs[u].Run(rxScene.aauLooked[u]));
            // The time is taken before the lists are cleared, so clearing is not measured.
            // Clearing makes each run start empty and score the same hits as the check; without it
            // the first round would already find records.
            const double d = std::chrono::duration<double>(Clock::now() - xStart).count();
            for (auto& x : axOurs)
                x.Clear();
            return d;
        },
        [&] {
            const Clock::time_point xStart = Clock::now();
            for (u32 r = 0; r < uKT_ROUNDS; ++r)
                for (u32 u = 0; u < uKT_SOLDIERS; ++u)
                    benchmark::DoNotOptimize(axReference[u].Run(rxScene.aauLooked[u]));
            const double d = std::chrono::duration<double>(Clock::now() - xStart).count();
            for (auto& x : axReference)
                x.Clear();
            return d;
        });
}
BENCHMARK(BM_KnowledgeRecordWork);

void BM_KnowledgeWholeTick(benchmark::State& xState)
{
    KnowledgeTickScene& rxScene = KnowledgeTickGet();
    if (!rxScene.bReady)
    {
        Kelto_BenchCheckFailed(xState, "the scene could not be made");
        return;
    }
    typedef std::chrono::steady_clock Clock;
    double dSeconds = 0.0;
    for (auto _ : xState)
    {
        const Clock::time_point xStart = Clock::now();
        for (auto& px : rxScene.apxSystems)
            px->Update(0.3f);
        dSeconds += std::chrono::duration<double>(Clock::now() - xStart).count();
    }
    // Read once after the timed loop: the sum over all soldiers of what they hold after the last
    // tick, not a total over iterations.
    u32 uSeen = 0;
    for (auto& px : rxScene.apxSystems)
        uSeen += px->GetActorVisionSense()->GetNumSeen();
    xState.counters["records"] = uSeen;
    // Total seconds become microseconds per soldier and tick: 0.064 s over 100 iterations is 64000
    // / 3200 = 20.
    xState.counters["us_per_soldier"] = dSeconds * 1e6 / (static_cast<double>(xState.iterations()) * uKT_SOLDIERS);
}
// The unit applies to the library's own time columns; the counter above is already in
// microseconds.
BENCHMARK(BM_KnowledgeWholeTick)->Unit(benchmark::kMicrosecond);
} // namespace

KELTO_BENCH_MAIN()
