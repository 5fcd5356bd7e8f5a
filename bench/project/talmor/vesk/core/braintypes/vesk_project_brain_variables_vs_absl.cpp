// Reads of the actor brain's 54 variables, as behaviour trees make them: each ID of the brain's
// own list in a fixed mixed order, 16 rounds, from the brain of an AI actor that has a current
// threat (heard), a ricochet and a forced target. Ours finds each variable's reader in the brain's
// slot table and fills the value the read asks for, as the tree's nodes take it. Both sides must
// give the same value for every read; "ours_to_reference" is our time over the reference's.
// - BM_BrainVariableReads, the library row against stored answers: the reference holds answers
//   worked out once before the timing in an absl::flat_hash_map from ID to value (a std::variant of
//   the value kinds, so that a read copies the value and allocates nothing). It works nothing out
//   at the read, where ours asks the knowledge, the inventory and the actor each time (about half
//   of our time is in the readers), so it is no measure of the index.
// - BM_BrainVariableReadsBySameReaders: the reference finds the brain's own readers in an
//   absl::flat_hash_map from ID to the brain's entry, and reads through them as the brain does:
//   the same work at each read, the index alone differs (target at most 1.0).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <variant>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
const u32 uBV_ACTOR = 41000;
const u32 uBV_THREAT = 41001;
const u32 uBV_ROUNDS = 16;
const u32 uBV_KNOWLEDGE_STATE = 0x44B2F565;

void BrainVariablesNoMessages(Kelto_Message*) {}

class BrainVariablesOwner : public Vesk_TestNullBrainOwner
{
public:
    void GetGUID(u32& ruGuid) override { ruGuid = uBV_ACTOR; }
};

// What a soldier's knowledge answers once it has heard its threat and a ricochet.
class BrainVariablesKnowledge : public Vesk_Project_BrainKnowledge
{
public:
    BrainVariablesKnowledge()
    {
        m_xThreat.m_uGUID = uBV_THREAT;
        m_xThreat.m_uID = 77;
        m_xThreat.m_eSenseType = VESK_SENSE_TYPE_HEARING;
        m_xThreat.m_uSenseSubType = 4;
        m_xThreat.m_eState = 1;
        m_xThreat.m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 20.0f);
        m_xRicochet.m_fTimeSinceUpdate = 1.5f;
        m_xRicochet.m_xPosition = Kelto_Vector_3(2.0f, 0.5f, 18.0f);
    }
    void Initialise() override {}
    void Shutdown() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    void PerFrameUpdate(f32) override {}
    void ScheduledUpdate(f32) override {}
    bool HandleMessage(const Kelto_Message*) override { return false; }
    void Deactivate() override {}
    Vesk_Knowledge* GetCurrentThreat() override { return &m_xThreat; }
    Vesk_Knowledge* FindKnowledgeByID(u32 uID) override { return uID == m_xThreat.m_uID ? &m_xThreat : nullptr; }
    const Vesk_Knowledge* FindRicochet() override { return &m_xRicochet; }
    const Vesk_Knowledge* GetLastInterestingSound() override { return &m_xThreat; }
    u32 CountSoundsHeard(u32, f32) override { return 2; }

    Vesk_Knowledge m_xThreat;
    Vesk_Knowledge m_xRicochet;
};

class BrainVariablesBrain : public Vesk_Project_Brain
{
public:
    explicit BrainVariablesBrain(Vesk_BrainOwner* pxOwner) : Vesk_Project_Brain(pxOwner) {}
    ~BrainVariablesBrain() override { Shutdown(); }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override { return new BrainVariablesKnowledge; }
};

// The IDs the brain lists, each once.
class BrainVariablesIDs : public Kelto_PropertySink
{
public:
    void AddProperty(u32 uID, const Kelto_Any_Type&, u32, u32, const char*, const char*) override
    {
        if (std::find(m_auIDs.begin(), m_auIDs.end(), uID) == m_auIDs.end())
            m_auIDs.push_back(uID);
    }
    std::vector<u32> m_auIDs;
};

// One answer as the reference keeps it.
typedef std::variant<std::monostate, bool, s32, f32, Kelto_Vector_3, Kelto_Any_Object, Kelto_Any_Guid,
                     Kelto_Any_Enumeration, Kelto_Any_HashID>
    BrainVariablesAnswer;

template <class T> bool BrainVariablesTake(const Kelto_Any_Type& xValue, BrainVariablesAnswer& rxOut)
{
    T tValue;
    if (!xValue.GetValue(tValue))
        return false;
    rxOut = tValue;
    return true;
}

// Our value in the reference's form; monostate for a kind the variables never give.
BrainVariablesAnswer BrainVariablesToAnswer(const Kelto_Any_Type& xValue)
{
    BrainVariablesAnswer xOut;
    BrainVariablesTake<bool>(xValue, xOut) || BrainVariablesTake<s32>(xValue, xOut) ||
        BrainVariablesTake<f32>(xValue, xOut) || BrainVariablesTake<Kelto_Vector_3>(xValue, xOut) ||
        BrainVariablesTake<Kelto_Any_Object>(xValue, xOut) || BrainVariablesTake<Kelto_Any_Guid>(xValue, xOut) ||
        BrainVariablesTake<Kelto_Any_Enumeration>(xValue, xOut) || BrainVariablesTake<Kelto_Any_HashID>(xValue, xOut);
    return xOut;
}

bool BrainVariablesSame(const BrainVariablesAnswer& a, const BrainVariablesAnswer& b)
{
    if (a.index() != b.index() || a.index() == 0)
        return false;
    if (const Kelto_Vector_3* pa = std::get_if<Kelto_Vector_3>(&a))
    {
        const Kelto_Vector_3& xb = std::get<Kelto_Vector_3>(b);
        return pa->x == xb.x && pa->y == xb.y && pa->z == xb.z;
    }
    return std::visit(
        [&](const auto& ta) {
            typedef std::decay_t<decltype(ta)> T;
            if constexpr (std::is_same_v<T, Kelto_Vector_3> || std::is_same_v<T, std::monostate>)
                return false;
            else
                return ta == std::get<T>(b);
        },
        a);
}

void BrainVariablesTeardown();

struct BrainVariablesScene
{
    BrainVariablesOwner xOwner;
    std::unique_ptr<BrainVariablesBrain> pxBrain;
    // The reads in their order, the key each is made with, and the reference's map.
    std::vector<u32> auOrder;
    Kelto_Any_Type xKey;
    absl::flat_hash_map<u32, BrainVariablesAnswer> xReference;
    bool bReady = false;

    BrainVariablesScene()
    {
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Entity_System::Initialise();
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &BrainVariablesNoMessages;
        xParams.pfnProjectClientMessageHandler = &BrainVariablesNoMessages;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);
        Kelto_BenchTearDownAtEnd(&BrainVariablesTeardown);
        Talmor_ServerEntity_Actor::Create(uBV_ACTOR);
        Talmor_ServerEntity_Actor::Create(uBV_THREAT);
        if (!Talmor_ServerEntity_Actor::FindByGUID(uBV_ACTOR) || !Talmor_ServerEntity_Actor::FindByGUID(uBV_THREAT))
            return;
        pxBrain.reset(new BrainVariablesBrain(&xOwner));
        pxBrain->Initialise();
        pxBrain->SetForcedTarget(Kelto_Any_Object(uBV_THREAT, TALMOR_ENTITYCLASS_ACTOR));
        BrainVariablesIDs xIDs;
        pxBrain->EnumerateProperties(xIDs);
        // The keyed variable asks about the threat's knowledge entry.
        xKey = Kelto_Any_Type(static_cast<s32>(77));
        // A fixed walk through the list that visits every ID once per round: 23 is prime to 54.
        const u32 uCount = static_cast<u32>(xIDs.m_auIDs.size());
        for (u32 uRound = 0; uRound < uBV_ROUNDS; ++uRound)
            for (u32 u = 0; u < uCount; ++u)
                auOrder.push_back(xIDs.m_auIDs[(u * 23 + uRound * 7) % uCount]);
        for (u32 uID : xIDs.m_auIDs)
        {
            Kelto_Any_Type xValue;
            if (pxBrain->GetProperty(uID, xValue, xKey) && BrainVariablesToAnswer(xValue).index() != 0)
                xReference[uID] = BrainVariablesToAnswer(xValue);
        }
        bReady = uCount == 54 && xReference.size() == uCount;
        if (!bReady)
            std::printf("the brain lists %u variables and answers %u\n", uCount, static_cast<u32>(xReference.size()));
    }
    // The engine's lists are statics too: the scene is taken down before main returns
    // (Kelto_BenchTearDownAtEnd), never by its own destructor.
    void TearDown()
    {
        if (bTornDown)
            return;
        bTornDown = true;
        pxBrain.reset();
        Kelto_Entity_System::DestroyAllEntities();
    }
    bool bTornDown = false;
};

BrainVariablesScene& BrainVariablesGet()
{
    static BrainVariablesScene s_xScene;
    return s_xScene;
}

void BrainVariablesTeardown() { BrainVariablesGet().TearDown(); }

// Our side of a row: the brain asked for each variable in the scene's order, into axOurs (one a
// variable); the number answered.
u32 BrainVariablesReadOurs(BrainVariablesScene& rxScene, std::vector<Kelto_Any_Type>& axOurs)
{
    const u32 uReads = static_cast<u32>(rxScene.auOrder.size());
    u32 uOk = 0;
    for (u32 u = 0; u < uReads; ++u)
        uOk += rxScene.pxBrain->GetProperty(rxScene.auOrder[u], axOurs[u], rxScene.xKey) ? 1u : 0u;
    return uOk;
}

// Checks that both sides answered every read and alike, then times them against each other.
template <class TOurs, class TReference>
void BrainVariablesCompareReads(benchmark::State& xState, u32 uReads, u32 uAnswered, u32 uReferenceAnswered,
                                u32 uDiffering, const TOurs& fnOurs, const TReference& fnReference)
{
    if (Kelto_BenchSidesDiffer(uAnswered != uReads || uReferenceAnswered != uReads || uDiffering != 0))
    {
        Kelto_BenchCheckFailed(xState, "the sides differ: %u and %u of %u reads answered, %u values differ", uAnswered,
                               uReferenceAnswered, uReads, uDiffering);
        return;
    }
    typedef std::chrono::steady_clock Clock;
    Kelto_BenchCompareQueries(
        xState, uReads, uAnswered,
        [&] {
            const Clock::time_point xStart = Clock::now();
            benchmark::DoNotOptimize(fnOurs());
            benchmark::ClobberMemory();
            return std::chrono::duration<double>(Clock::now() - xStart).count();
        },
        [&] {
            const Clock::time_point xStart = Clock::now();
            benchmark::DoNotOptimize(fnReference());
            benchmark::ClobberMemory();
            return std::chrono::duration<double>(Clock::now() - xStart).count();
        });
}

void BM_BrainVariableReads(benchmark::State& xState)
{
    BrainVariablesScene& rxScene = BrainVariablesGet();
    if (!rxScene.bReady)
    {
        Kelto_BenchCheckFailed(xState, "the brain could not be made or does not answer its 54 variables");
        return;
    }
    const u32 uReads = static_cast<u32>(rxScene.auOrder.size());
    std::vector<Kelto_Any_Type> axOurs(uReads);
    std::vector<BrainVariablesAnswer> axReference(uReads);
    u32 uAnswered = 0;
    const auto fnOurs = [&] { return BrainVariablesReadOurs(rxScene, axOurs); };
    const auto fnReference = [&] {
        u32 uOk = 0;
        for (u32 u = 0; u < uReads; ++u)
        {
            const auto it = rxScene.xReference.find(rxScene.auOrder[u]);
            if (it == rxScene.xReference.end())
                continue;
            axReference[u] = it->second;
            ++uOk;
        }
        return uOk;
    };
    uAnswered = fnOurs();
    const u32 uReferenceAnswered = fnReference();
    u32 uDiffering = 0;
    for (u32 u = 0; u < uReads; ++u)
        uDiffering += BrainVariablesSame(BrainVariablesToAnswer(axOurs[u]), axReference[u]) ? 0u : 1u;
    BrainVariablesCompareReads(xState, uReads, uAnswered, uReferenceAnswered, uDiffering, fnOurs, fnReference);
}
BENCHMARK(BM_BrainVariableReads);

void BM_BrainVariableReadsBySameReaders(benchmark::State& xState)
{
    BrainVariablesScene& rxScene = BrainVariablesGet();
    if (!rxScene.bReady)
    {
        Kelto_BenchCheckFailed(xState, "the brain could not be made or does not answer its 54 variables");
        return;
    }
    // Null for a variable of the base brain, which both sides then ask the base brain for.
    absl::flat_hash_map<u32, const Vesk_Project_Brain::VariableSlot*> xReaders;
    for (u32 uID : rxScene.auOrder)
        xReaders[uID] = Vesk_Project_Brain::FindVariableSlot(uID);
    const u32 uReads = static_cast<u32>(rxScene.auOrder.size());
    std::vector<Kelto_Any_Type> axOurs(uReads);
    std::vector<Kelto_Any_Type> axReference(uReads);
    Vesk_Project_Brain& rxBrain = *rxScene.pxBrain;
    const auto fnOurs = [&] { return BrainVariablesReadOurs(rxScene, axOurs); };
    const auto fnReference = [&] {
        u32 uOk = 0;
        for (u32 u = 0; u < uReads; ++u)
        {
            const u32 uID = rxScene.auOrder[u];
            const auto it = xReaders.find(uID);
            if (it == xReaders.end())
                continue;
            // The brain's own read once its entry is found: a bool member copied, any other by its reader.
            const Vesk_Project_Brain::VariableSlot* pxSlot = it->second;
            if (!pxSlot)
                uOk += rxBrain.Vesk_Brain::GetProperty(uID, axReference[u], rxScene.xKey) ? 1u : 0u;
            else if (pxSlot->m_uWhich & Vesk_Project_Brain::uBOOL_MEMBER)
            {
                axReference[u] = *(reinterpret_cast<const bool*>(&rxBrain) +
                                   (pxSlot->m_uWhich & ~Vesk_Project_Brain::uBOOL_MEMBER));
                ++uOk;
            }
            else
                uOk += pxSlot->m_pfnRead(rxBrain, axReference[u], rxScene.xKey, pxSlot->m_uWhich) ? 1u : 0u;
        }
        return uOk;
    };
    const u32 uAnswered = fnOurs();
    const u32 uReferenceAnswered = fnReference();
    u32 uDiffering = 0;
    for (u32 u = 0; u < uReads; ++u)
        uDiffering += BrainVariablesSame(BrainVariablesToAnswer(axOurs[u]), BrainVariablesToAnswer(axReference[u]))
                          ? 0u
                          : 1u;
    BrainVariablesCompareReads(xState, uReads, uAnswered, uReferenceAnswered, uDiffering, fnOurs, fnReference);
}
BENCHMARK(BM_BrainVariableReadsBySameReaders);
} // namespace

KELTO_BENCH_MAIN()
