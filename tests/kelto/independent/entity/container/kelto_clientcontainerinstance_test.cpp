/*
 * Drives the client-side container instance tree through the real container system, with small
 * recording parts standing in for its leaves. A test describes collections with CollectionSpec,
 * AddClientCollection turns them into definitions, and Build creates the root, updates its state
 * so that the children come to exist, then initialises it so that they get their IDs and owner.
 * The recording classes write to file-level statics, which the fixture empties before a test and
 * the test then compares with expected lists. The registry of creators is shared state too, so
 * SetUp swaps in the recording creators and TearDown puts the saved ones back.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_graphcolour.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

// A named namespace: the batch files of this program join test files into one unit.
namespace clientinstance_test
{
// The debug display tests hold this hash as text, since the on state prints there as 00000DDF. A
// changed value would break those literal lines although the display itself still worked.
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;
const u32 S_OFF = Kelto_ContainerState::uOFF_STATE_HASH;
// Name() prints the low byte alone, so these hashes must keep distinct low bytes or recorded calls
// of different containers would look alike. ROOT and INNER also appear as text in expected
// reports, as 0x51a7b100 and 0x51a7b101, and have to change together with them.
const u32 ROOT = 0x51A7B100u;
const u32 INNER = 0x51A7B101u;
const u32 MESH_A = 0x51A7B102u;
const u32 MESH_B = 0x51A7B103u;
const u32 GRAPH = 0x51A7B104u;
const u32 PHYSICS = 0x51A7B105u;
const u32 STROBE = 0x51A7B106u;
const u32 HEALTH = 0x51A7B107u;
const u32 STATE_X = 0x51A7B108u;
const u32 STATE_Y = 0x51A7B109u;
const u32 COLL_C = 0x51A7B10Au;
const u32 COLL_D = 0x51A7B10Bu;
const u32 SOUND = 0x51A7B10Cu;
const u32 PROJECT_KIND = 0x51A7B10Du;
const u32 COUNT_ACTION_HASH = 0x51A7B10Eu;
const u32 COUNT_CACHE_HASH = 0x51A7B10Fu;
// Two expected reports spell this number out as 11800, once as the entity and once as the owner
// Guid.
const u32 GUID = 11800;

using Contexts = Kelto_EventContextCollection;

// An action of these tests that records the unique ID of the collection it ran for, and the
// mesh entry when there is one.
std::vector<u32> s_auRan;
std::vector<u32> s_auMeshes;
// The action belongs to the event of a definition, while the cache it creates is the object whose
// Trigger runs. Keeping the recording in the cache means a test sees an entry when an event was
// really run, not when it was merely read or registered.
class CountAction : public Kelto_EventAction
{
public:
    // Has to equal the hash given to the registrar below, because the action is written to a
    // stream and made again from its bytes when a definition is read.
    u32 GetClassHash() const override { return COUNT_ACTION_HASH; }
    // Contexts made without the client flag get no cache, which is why the tests that process
    // events build their collections with KELTO_EVENTCONTEXT_FLAG_CLIENT.
    bool CanCreateCache(const Contexts& x) const override { return (x.GetFlags() & KELTO_EVENTCONTEXT_FLAG_CLIENT) != 0; }
    Kelto_EventActionCache* CreateCache(const Contexts&) const override;
};
class CountActionCache : public Kelto_EventActionCache
{
public:
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return COUNT_CACHE_HASH; }
    void Trigger(Contexts& rx) override
    {
        Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
        // A run without a unique-ID context records 0xDEAD, a value that no expected list holds,
        // so a forgotten context shows as a mismatch instead of passing as the root's ID 0.
        s_auRan.push_back(rx.GetContext(pxID) ? pxID->GetUniqueID() : 0xDEADu);
        Kelto_EventContext_ContainerMeshAnimFinished* pxMesh = nullptr;
        // The mesh context is optional, so s_auMeshes may be shorter than s_auRan and the two
        // lists can't be matched entry by entry unless the test supplied both contexts.
        if (rx.GetContext(pxMesh))
            s_auMeshes.push_back(pxMesh->GetMeshHash());
    }
};
// Defined after CountActionCache, because new needs the complete type and the two classes refer to
// each other.
Kelto_EventActionCache* CountAction::CreateCache(const Contexts&) const
{
    return new CountActionCache(this);
}
// Both registrations happen while the program's statics are constructed, before a test can read a
// definition. Without them the reader in AddClientCollection would have no way to get from the
// class hash in the bytes to a CountAction object.
const Kelto_ClassFactory_Registrar<Kelto_EventAction, CountAction> s_xCountAction(COUNT_ACTION_HASH,
                                                                                 &Kelto_EventAction::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventActionCache, CountActionCache>
    s_xCountCache(COUNT_CACHE_HASH, &Kelto_EventActionCache::GetClassFactory);

// A state lists which child gets which state from which input, and optionally the states that
// falling health leads to. The empty default for the thresholds lets a test write two members and
// stop, as in {STATE_X, {{MESH_A, S_ON, 0}}}.
struct StateSpec
{
    u32 uHash;
    std::vector<Kelto_ContainerState::ChildAssignment> axAssignments;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds = {};
};

// Tests fill this by position, so the order of the members is part of its use. {ROOT, {MESH_A,
// MESH_B}, 0, 0, 2, {xX, xY}} means no flags, no events, two inputs and two states. Swapping two
// of the u32 members would still compile and quietly change the meaning of every such line.
struct CollectionSpec
{
    u32 uHash;
    std::vector<u32> auChildren;
    u32 uFlags = 0;
    u32 uNumEvents = 0;
    u32 uNumInputs = 1;
    std::vector<StateSpec> axStates = {};
    std::vector<u32> auMeshHashes = {};
};

// Writes the number 1, then the count, then the entries, so an empty list is still eight bytes, 1
// and 0. The child list and the mesh hash list share this layout.
void WriteClientList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection read by the definitions' own reader; its events run CountAction unconditionally.
void AddClientCollection(const CollectionSpec& x)
{
    std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& s) {
        // The reader consumes these values in sequence, so their order and integer types are the
        // format. The sequence is flags, children, events, mesh hashes, the states with their
        // input count, and the common base part last. A value added or dropped here shifts
        // everything that follows it.
        s << (s32)4 << x.uFlags;
        WriteClientList(s, x.auChildren);
        s << (u32)1 << x.uNumEvents;
        for (u32 u = 0; u < x.uNumEvents; ++u)
        {
            // A fresh event is made and written in each round, so a collection with uNumEvents set
            // to 2 runs CountAction twice and records its ID twice.
            Kelto_Event xEvent;
            xEvent.SetAction(new CountAction);
            xEvent.WriteToChunkStream(s);
        }
        WriteClientList(s, x.auMeshHashes);
        s << (s32)1 << (u32)x.axStates.size() << x.uNumInputs;
        for (const StateSpec& xState : x.axStates)
        {
            s << (s32)2 << xState.uHash << (u32)xState.axAssignments.size();
            for (const auto& a : xState.axAssignments)
                s << a.m_uChildHash << a.m_uStateHash << a.m_uInputIndex;
            s << (u32)xState.axThresholds.size();
            for (const auto& t : xState.axThresholds)
                s << t.m_uStateHash << t.m_fHealthPercentage;
        }
        WriteBase(s, x.uHash);
    });
    // The unique_ptr owns the definition until the system has accepted it. The ASSERT macros
    // return from this function alone, not from the calling test, so a definition that could not
    // be read shows up there as a root that Build can't create.
    std::unique_ptr<Kelto_Container_Collection> px = ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    // Ownership is given up after AddContainer has succeeded. On a failure the ASSERT above
    // returns first and the unique_ptr deletes the definition.
    px.release();
}

// What each test part of a definition does, and what happened to the parts.
struct PartSetup
{
    // The defaults describe a quiet part: no box, no sphere, full health, no reported change and
    // no hit. A test therefore sets just the members its case depends on.
    bool bBox = false;
    Kelto_Bounding_Box xBox;
    bool bSphere = false;
    f32 fRadius = 0.0f;
    Kelto_Vector_3 xCentre = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 uInitialiseFlags = 0;
    f32 fHealth = 100.0f;
    bool bChangesOnUpdate = false;
    bool bHits = false;
};
// Keyed by definition hash, so instances of one definition share a setup: setting GRAPH to hit
// makes every GRAPH child hit. The parts look their entry up at each call, and a change made in
// the middle of a test works on parts that already exist.
std::map<u32, PartSetup> s_xSetups;
// State updates of parts and change notices of collections go into this one list, which is what
// lets a test compare the order between the two.
std::vector<std::string> s_asCalls;
std::vector<u32> s_auFired;
int s_iSwitchedOff = 0;
int s_iLOSTests = 0;
int s_iPhysicsLookups = 0;
int s_iHeld = 0;
int s_iColourAsked = 0;

// Gives the low byte in hexadecimal without leading zeros: MESH_A, 0x51A7B102, becomes "2" and
// COLL_C becomes "A". Two digits at most, so the buffer is ample.
std::string Name(u32 uHash)
{
    char ac[16];
    std::snprintf(ac, sizeof(ac), "%X", uHash & 0xFFu);
    return ac;
}

// One class stands for six kinds of part. Its kind comes from the classification of its definition
// and not from its C++ type, so filters and casts by classification treat a Part made from a mesh
// definition as a mesh.
class Part : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    // The map's index operator adds a default PartSetup for a hash no test has configured, so
    // there is no null case to handle. References into a std::map stay valid when other entries
    // are added.
    const PartSetup& Setup() const { return s_xSetups[GetContainerHash()]; }
    // The base runs first so that the switching on and off really happens. Its result is dropped
    // and the configured value returned, which puts the test in control of whether this child
    // counts as a change for its collection.
    bool UpdateState(const Kelto_Container_InputState& x) override
    {
        Kelto_ClientContainerInstance::UpdateState(x);
        s_asCalls.push_back("state " + Name(GetContainerHash()));
        return Setup().bChangesOnUpdate;
    }
    // The extra flags are set at the end of the child's own Initialise, so the parent collection
    // can already see them when it looks for shared physics and transform source children
    // afterwards.
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rx) override
    {
        Kelto_ClientContainerInstance::Initialise(pxParent, rx);
        SetFlag(Setup().uInitialiseFlags);
    }
    void OnSwitchedOff() override { ++s_iSwitchedOff; }
    f32 GetHealthPercentage() const override { return Setup().fHealth; }
    void OnTimerExpired(u32 uHash) override { s_auFired.push_back(uHash); }
    // The box is written even when the answer is false, so a caller that merged without checking
    // the result would pick up a box it should not have. GetBoundingSphere below behaves the same
    // way.
    bool GetBoundingBox(Kelto_Bounding_Box& rx) override
    {
        rx = Setup().xBox;
        return Setup().bBox;
    }
    bool GetBoundingSphere(f32& rf, Kelto_Vector_3& rx) override
    {
        rf = Setup().fRadius;
        rx = Setup().xCentre;
        return Setup().bSphere;
    }
    // Neither the query nor the result is touched. The count and the return value are all that the
    // test needs to see whether a hit ends the search early.
    bool LOSTest(const Kelto_LOS_InputData&, Kelto_LOS_Result&) override
    {
        ++s_iLOSTests;
        return Setup().bHits;
    }
    // Finding nothing makes the search go on to the next mesh, so the count equals the number of
    // meshes that were asked.
    Kelto_ClientContainerInstance* FindByPhysicsHandle(s32) override
    {
        ++s_iPhysicsLookups;
        return nullptr;
    }
    void SetHeldPhysics(bool) override { ++s_iHeld; }
    // The count goes up for whatever kind of part is asked, but a yes comes from a GraphColour
    // part alone. This lets a test tell a search of the indexed colour children from a search
    // through all children.
    bool IsGraphColourActive(Kelto_ContainerColourModulation&) override
    {
        ++s_iColourAsked;
        return GetClassification() == KeltoContainerClass_GraphColour && Setup().bHits;
    }
    void DebugDisplay(u32, Kelto_Vector_2& rx) override { DebugDisplayLine(rx, "Part"); }
};

Kelto_ClientContainerInstance* CreatePart(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                          Kelto_ClientContainerInstance* pxParent)
{
    return new Part(pxDefinition, pxInterface, pxParent);
}

// The collection's OnStateChanged, which the collection itself reaches after its children.
class RecordingCollection : public Kelto_ClientContainerInstance_Collection
{
public:
    using Kelto_ClientContainerInstance_Collection::Kelto_ClientContainerInstance_Collection;
    // Records the call and then hands on to the collection's own version. The base call has to
    // stay, since the event tests call OnStateChanged on these recording collections and expect
    // the registration with the interface to follow.
    void OnStateChanged() override
    {
        s_asCalls.push_back("changed " + Name(GetContainerHash()));
        Kelto_ClientContainerInstance_Collection::OnStateChanged();
    }
};
Kelto_ClientContainerInstance* CreateRecordingCollection(const Kelto_Container* pxDefinition,
                                                         Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                         Kelto_ClientContainerInstance* pxParent)
{
    return new RecordingCollection(pxDefinition, pxInterface, pxParent);
}

struct DebugLine
{
    f32 fX;
    f32 fY;
    u32 uColour;
    std::string sText;
};
class RecordingText : public Kelto_ContainerDebugText
{
public:
    // Lines are stored in the order they are printed, and the display tests rely on that order by
    // comparing them by index.
    void ScreenText(f32 fX, f32 fY, u32 uColour, const std::string& sText) override { m_axLines.push_back({fX, fY, uColour, sText}); }
    void WorldText(const Kelto_Vector_3&, u32 uColour, const std::string& sText) override
    {
        // World text has no screen position, so it is stored at (-1, -1), which none of the
        // expected screen lines uses.
        m_axLines.push_back({-1.0f, -1.0f, uColour, sText});
    }
    std::vector<DebugLine> m_axLines;
};

// The kinds whose client creators SetUp replaces with CreatePart. A new part kind used by a test
// must be added here and given a definition with AddPart, or its children would come from whatever
// creator the registry holds for it.
const u32 PART_KINDS[] = {KeltoContainerClass_Mesh,    KeltoContainerClass_SoundEvent, KeltoContainerClass_Strobe,
                          KeltoContainerClass_GraphColour, KeltoContainerClass_Health,  KeltoContainerClass_Physics};

// Owns everything a test builds: the interface, the roots and the saved creators. Tests that need
// an interface without a tree make a local one instead and destroy their instances by hand.
class ClientInstanceTest : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        Kelto_Resource_System::SetCurrentResourceBank(uBANK);
        // These statics outlive the fixture object, so whatever an earlier test recorded or
        // configured would otherwise leak into the next one.
        s_xSetups.clear();
        s_asCalls.clear();
        s_auFired.clear();
        s_auRan.clear();
        s_auMeshes.clear();
        s_iSwitchedOff = s_iLOSTests = s_iPhysicsLookups = s_iHeld = s_iColourAsked = 0;
        for (u32 u : PART_KINDS)
        {
            // The creator is read before it is replaced, because the registry keeps one creator
            // for a kind and the old one could not be recovered afterwards. Passing true lets the
            // new creator take over a slot that is already filled.
            m_xSaved[u] = Kelto_ContainerRegistry::GetClientInstanceCreator(u);
            Kelto_ContainerRegistry::RegisterClientInstance(u, &CreatePart, true);
        }
        m_xSaved[KeltoContainerClass_Collection] = Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Collection);
        Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Collection, &CreateRecordingCollection, true);
        AddPart(KeltoContainerClass_Mesh, MESH_A);
        AddPart(KeltoContainerClass_Mesh, MESH_B);
        AddPart(KeltoContainerClass_GraphColour, GRAPH);
        AddPart(KeltoContainerClass_Physics, PHYSICS);
        AddPart(KeltoContainerClass_Strobe, STROBE);
        AddPart(KeltoContainerClass_Health, HEALTH);
        AddPart(KeltoContainerClass_SoundEvent, SOUND);
        // The sink is a member of the fixture, so TearDown has to unset it before the fixture
        // dies, or later debug text would be written into a destroyed object.
        Kelto_ContainerDebugText::Set(&m_xText);
    }
    void TearDown() override
    {
        Kelto_ContainerDebugText::Set(nullptr);
        Kelto_Container_System::SetRenderStates(false);
        Kelto_Container_System::SetRenderOffInstances(false);
        // Roots go first, while the interface they point to is still alive, because destroyed
        // parts and collections take themselves out of its registers. The interface follows, then
        // the creators are restored, and the system is reset last, when no instance uses its
        // definitions any more.
        DestroyRoot();
        delete m_pxInterface;
        m_pxInterface = nullptr;
        for (auto& x : m_xSaved)
            Kelto_ContainerRegistry::RegisterClientInstance(x.first, x.second, true);
        Kelto_Container_System::Reset();
        ContainerFixture::TearDown();
    }

    // The root collection of the definition, updated with the inputs and initialised.
    Kelto_ClientContainerInstance_Collection* Build(u32 uHash, const std::vector<u32>& auInputs = {S_ON})
    {
        // One interface serves all roots of a test. A second Build, as in the index table test,
        // makes its root the interface's instance while the earlier root stays alive in
        // m_apxRoots.
        if (!m_pxInterface)
            m_pxInterface = new Kelto_ContainerInterface_ClientInstance();
        Kelto_ClientContainerInstance* px = Kelto_Container_System::CreateClientInstance(uHash, m_pxInterface, nullptr);
        // Cast gives null when the definition is not a collection or nothing was created. The
        // instance is stored under px either way, so it is still destroyed, and the caller gets
        // null to assert on.
        Kelto_ClientContainerInstance_Collection* pxRoot = Kelto_ClientContainerInstance_Collection::Cast(px);
        m_apxRoots.push_back(std::unique_ptr<Kelto_ClientContainerInstance, void (*)(Kelto_ClientContainerInstance*)>(
            px, [](Kelto_ClientContainerInstance* p) { Kelto_Container_System::DestroyClientInstance(p); }));
        if (pxRoot)
        {
            // The order matters: the update creates the children that the inputs turn on, and
            // Initialise then walks those children to hand out IDs and the owner. Initialising
            // first would leave children that the update creates later with the invalid ID. The
            // interface learns of the root last, once it is complete.
            pxRoot->UpdateState(Inputs(auInputs));
            Initialise(*pxRoot);
            m_pxInterface->SetInstance(pxRoot);
        }
        return pxRoot;
    }
    // The count given here should equal the uNumInputs of the collection it is meant for. The
    // states test passes one input to a two-input collection on purpose and gets a mismatch
    // report.
    static Kelto_Container_InputState Inputs(const std::vector<u32>& au)
    {
        Kelto_Container_InputState x;
        x.SetCount((u32)au.size());
        x.SetFromArray(au.data(), (u32)au.size());
        return x;
    }
    // A null parent makes this the root, whose unique ID becomes 0. Tests call it again after an
    // update that brings children back, since new instances start with the invalid ID and without
    // the owner.
    static void Initialise(Kelto_ClientContainerInstance& rxRoot)
    {
        Kelto_ContainerInitialiseContext xContext;
        xContext.m_uOwnerGuid = GUID;
        rxRoot.Initialise(nullptr, xContext);
    }
    void DestroyRoot()
    {
        // The instances are destroyed before the interface is told that it has no root. Calling
        // this a second time is harmless, which a test that destroys its root early depends on,
        // because TearDown calls it again.
        m_apxRoots.clear();
        if (m_pxInterface)
            m_pxInterface->SetInstance(nullptr);
    }

    Kelto_TestClock m_xClock;
    RecordingText m_xText;
    // A plain pointer because it is made on the first Build and has to be deleted at a set point
    // in TearDown, after the roots.
    Kelto_ContainerInterface_ClientInstance* m_pxInterface = nullptr;
    std::map<u32, Kelto_ContainerRegistry::ClientInstanceCreator> m_xSaved;
    // Before the interface goes, so the roots' parts leave it first.
    std::vector<std::unique_ptr<Kelto_ClientContainerInstance, void (*)(Kelto_ClientContainerInstance*)>> m_apxRoots;
};

// ---------------------------------------------------------------------------
// The base instance

TEST_F(ClientInstanceTest, ANewInstanceStartsInvalidEnabledOwnedByNoOneWithItsClassInTheMask)
{
    // Made by hand, without Build, so that neither an update nor an initialisation has touched the
    // instances. Mesh and sound are both tried to show that the mask follows the classification.
    Kelto_ContainerInterface_ClientInstance xInterface;
    for (u32 uHash : {MESH_A, SOUND})
    {
        Kelto_ClientContainerInstance* px = Kelto_Container_System::CreateClientInstance(uHash, &xInterface, nullptr);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
        // The whole flag word is compared, not one flag, so another flag set at construction would
        // fail here as well.
        EXPECT_EQ(px->GetFlags(), 4u);
        EXPECT_EQ(px->GetOwnerGUID(), 999u);
        EXPECT_EQ(px->GetTraversalMask().GetClassWord(), 1u << px->GetClassification());
        EXPECT_EQ(px->GetTraversalMask().GetFeatureWord(), 0u);
        Kelto_Container_System::DestroyClientInstance(px);
    }
}

TEST_F(ClientInstanceTest, MasksMatchFiltersByTheirValidWordsOnly)
{
    const Kelto_ContainerTraversalMask xMesh = Kelto_ContainerTraversalMask::ForClassification(KeltoContainerClass_Mesh);
    const Kelto_ContainerTraversalMask xSound = Kelto_ContainerTraversalMask::ForClassification(KeltoContainerClass_SoundEvent);
    Kelto_ContainerTraversalMask xCollectionWithMesh = Kelto_ContainerTraversalMask::ForClassification(KeltoContainerClass_Collection);
    xCollectionWithMesh.Add(xMesh);
    Kelto_ContainerTraversalMask xAnimated = xMesh;
    xAnimated.SetFeatureBits(2);
    Kelto_ContainerTraversalMask xFeature2;
    xFeature2.SetFeatureBits(2);
    // Has no valid word at all. Both of its words read back as 0xFFFFFFFF, as checked at the end,
    // and the table expects it to pass a feature filter although no feature bit was ever set on
    // it.
    Kelto_ContainerTraversalMask xNoWords;
    const struct
    {
        const char* szCase;
        Kelto_ContainerTraversalMask xInstance;
        Kelto_ContainerTraversalMask xFilter;
        bool bMatch;
    } axCases[] = {
        {"mesh filter, mesh", xMesh, Kelto_ContainerTraversalMask::ClassFilter(2), true},
        {"mesh filter, collection holding a mesh", xCollectionWithMesh, Kelto_ContainerTraversalMask::ClassFilter(2), true},
        {"mesh filter, sound", xSound, Kelto_ContainerTraversalMask::ClassFilter(2), false},
        {"cleared filter, sound", xSound, Kelto_ContainerTraversalMask(), true},
        {"feature 2, feature 0", xMesh, xFeature2, false},
        {"feature 2, animated mesh", xAnimated, xFeature2, true},
        {"feature 2, instance without valid words", xNoWords, xFeature2, true},
    };
    for (const auto& x : axCases)
        EXPECT_EQ(x.xInstance.Passes(x.xFilter), x.bMatch) << x.szCase;
    Kelto_ContainerTraversalMask xCleared = xAnimated;
    xCleared.ClearFeatureBits(2);
    EXPECT_EQ(xCleared.GetFeatureWord(), 0u);
    EXPECT_EQ(xNoWords.GetFeatureWord(), 0xFFFFFFFFu);
    EXPECT_EQ(xNoWords.GetClassWord(), 0xFFFFFFFFu);
}

TEST_F(ClientInstanceTest, SwitchingTellsTheInstanceOnlyOnARealChange)
{
    Kelto_ContainerInterface_ClientInstance xInterface;
    Kelto_ClientContainerInstance* px = Kelto_Container_System::CreateClientInstance(MESH_A, &xInterface, nullptr);
    // Of five calls, three change something: off, on, off. The callback belongs to the change from
    // on to off, so it has run once after the first pair and twice at the end.
    px->SwitchOff();
    px->SwitchOff();
    EXPECT_EQ(s_iSwitchedOff, 1);
    EXPECT_TRUE(px->IsOff());
    px->SwitchOn();
    px->SwitchOn();
    EXPECT_TRUE(px->IsOn());
    px->SwitchOff();
    EXPECT_EQ(s_iSwitchedOff, 2);
    Kelto_Container_System::DestroyClientInstance(px);
}

TEST_F(ClientInstanceTest, IdentifiersWithAnInvalidMemberAreReportedAndStillMade)
{
    const struct
    {
        u32 uHandle;
        u32 uID;
        const char* szReport;
    } axCases[] = {
        {0xFFFFFFFFu, 3, "invalid interface-handle"},
        {7, uKELTO_CONTAINER_UNIQUE_ID_INVALID, "invalid unique-ID"},
    };
    for (const auto& x : axCases)
    {
        // The capture has to exist before the identifier, because the reports come from the
        // identifier's constructor.
        Kelto_TestAssertCapture xReports;
        Kelto_ContainerInstance_Identifier xIdentifier(x.uHandle, x.uID, 0x51A7B10Du);
        EXPECT_EQ(xReports.Count(x.szReport), 1u) << x.szReport;
        EXPECT_EQ(xIdentifier.m_xHandle, x.uHandle);
        EXPECT_EQ(xIdentifier.m_uUniqueID, x.uID);
        EXPECT_EQ(xIdentifier.m_uContextHash, 0x51A7B10Du);
    }
}

TEST_F(ClientInstanceTest, TimersFireAtTheNextStepAndNeverForADestroyedInstance)
{
    AddClientCollection({ROOT, {MESH_A, MESH_B}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    // The first two timers belong to instances that the next update destroys. The recreated mesh
    // sits in the same slot and gets the same ID, so a timer matched by slot or ID alone would
    // wrongly fire for it. The expected list holds just the third hash, which was registered on
    // the new instance.
    pxRoot->GetChild(0)->RegisterTimer(0.0f, 0x51A7B10Au);
    pxRoot->GetChild(1)->RegisterTimer(0.0f, 0x51A7B10Bu);
    // Inputs off destroy both meshes; a new update brings them back with their timers gone.
    pxRoot->UpdateState(Inputs({S_OFF}));
    EXPECT_EQ(pxRoot->GetChild(0), nullptr);
    pxRoot->UpdateState(Inputs({S_ON}));
    Initialise(*pxRoot);
    pxRoot->GetChild(0)->RegisterTimer(0.0f, 0x51A7B10Cu);
    m_xClock.StepFrames(1);
    Kelto_Container_System::UpdateTimers();
    EXPECT_EQ(s_auFired, std::vector<u32>({0x51A7B10Cu}));
}

TEST_F(ClientInstanceTest, TickRegistrationIsByIdentifierAndKeepsOneEntry)
{
    AddClientCollection({ROOT, {MESH_A}});
    Kelto_ClientContainerInstance* pxMesh = Build(ROOT)->GetChild(0);
    EXPECT_FALSE(pxMesh->IsRegisteredOnTick());
    pxMesh->RegisterOnTick();
    EXPECT_TRUE(pxMesh->RegisterOnTick()) << "already registered";
    // The count covers the whole system and is still 1 after two registrations, so the second call
    // found the existing entry and returned true without adding another.
    EXPECT_EQ(Kelto_Container_System::GetNumTick(), 1u);
    EXPECT_TRUE(pxMesh->UnregisterOnTick());
    EXPECT_FALSE(pxMesh->IsRegisteredOnTick());
}

TEST_F(ClientInstanceTest, BoxesThatAreInvertedOrAllZeroAreReportedButAccepted)
{
    // The box takes minimum and maximum in turn for each axis, so the first case has an x range
    // from 2 down to 1. The last case is an ordinary unit box with no report, which shows that the
    // check is not simply reporting everything.
    const struct
    {
        Kelto_Bounding_Box xBox;
        const char* szReport;
    } axCases[] = {
        {Kelto_Bounding_Box(2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), "Bounding-box is invalid (2.000, 1.000"},
        {Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), "zero position and size"},
        {Kelto_Bounding_Box(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f), nullptr},
    };
    for (const auto& x : axCases)
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Kelto_ClientContainerInstance::CheckBoundingBox(x.xBox));
        EXPECT_EQ(xReports.Count(), x.szReport ? 1u : 0u);
        if (x.szReport)
        {
            EXPECT_TRUE(xReports.Has(x.szReport)) << xReports.Text();
        }
    }
}

// ---------------------------------------------------------------------------
// Registry and casts

TEST_F(ClientInstanceTest, CreationThroughTheRegistryByClassification)
{
    Kelto_ContainerInterface_ClientInstance xInterface;
    Kelto_Container_Mesh xDefinition;
    // Project classifications begin at 0x8000 and map to slots from 19 on: 0x800C is 12 further
    // and gives 31, the last slot, while 0x800D would be 32 and is refused. Classification 0 gives
    // -1 without a report, and 20 falls between the two ranges. A valid slot without a creator
    // yields a null instance in silence.
    const struct
    {
        u32 uClassification;
        int iSlot;
        std::vector<const char*> aszReports;
    } axCases[] = {
        {0, -1, {}},
        {20, -1, {"Unknown KELTO_CONTAINER_CLASSIFICATION (20)"}},
        {0x8000, 19, {}},
        {0x800C, 31, {}},
        {0x800D, -1, {"Index too large (32)", "Unknown KELTO_CONTAINER_CLASSIFICATION"}},
    };
    for (const auto& x : axCases)
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_ContainerRegistry::GetSlot(x.uClassification), x.iSlot) << x.uClassification;
        xDefinition.SetClassification(x.uClassification);
        EXPECT_EQ(Kelto_ContainerRegistry::CreateClientInstance(&xDefinition, &xInterface, nullptr), nullptr);
        // A site reports once inside a capture: the creation's own lookup adds nothing new.
        EXPECT_EQ(xReports.Count(), x.aszReports.size()) << x.uClassification << xReports.Text();
        for (const char* sz : x.aszReports)
            EXPECT_TRUE(xReports.Has(sz)) << sz;
    }
}

TEST_F(ClientInstanceTest, OverrideDecidesWhetherASecondCreatorReplacesTheFirst)
{
    Kelto_ContainerInterface_ClientInstance xInterface;
    AddClientCollection({ROOT, {}});
    // SetUp has put the recording creator in this slot, so the engine's own one is first forced
    // back. The call with false must then leave it alone, and the call with true must replace it.
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Collection, &Kelto_ClientContainerInstance_Collection::Create,
                                                    true);
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Collection, &CreateRecordingCollection, false);
    EXPECT_EQ(Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Collection),
              &Kelto_ClientContainerInstance_Collection::Create);
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Collection, &CreateRecordingCollection, true);
    EXPECT_EQ(Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Collection), &CreateRecordingCollection);
    // The engine's own collection creator is the one registered at start-up.
    EXPECT_EQ(m_xSaved[KeltoContainerClass_Collection], &Kelto_ClientContainerInstance_Collection::Create);
}

TEST_F(ClientInstanceTest, AProjectKindWithOnlyADefinitionCreatorGivesNoInstanceSilently)
{
    Kelto_ContainerInterface_ClientInstance xInterface;
    // Only the definition side of 0x8001 is registered, borrowing the mesh definition's creator.
    // The client side stays empty, which is a normal state for a project kind and so must not be
    // reported.
    Kelto_ContainerRegistry::RegisterContainer(0x8001, Kelto_ContainerRegistry::GetContainerCreator(KeltoContainerClass_Mesh), true);
    Kelto_Container* pxDefinition = Kelto_ContainerRegistry::CreateContainer(0x8001);
    ASSERT_NE(pxDefinition, nullptr);
    pxDefinition->SetHash(PROJECT_KIND);
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_ContainerRegistry::CreateClientInstance(pxDefinition, &xInterface, nullptr), nullptr);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    // This definition was never added to the container system, so the test deletes it itself. The
    // creator is cleared next because TearDown restores client instance creators and would leave
    // this one behind.
    delete pxDefinition;
    Kelto_ContainerRegistry::RegisterContainer(0x8001, nullptr, true);
}

TEST_F(ClientInstanceTest, CastsGiveTheObjectOnlyForItsOwnKind)
{
    AddClientCollection({ROOT, {MESH_A}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    Kelto_ClientContainerInstance* pxMesh = pxRoot->GetChild(0);
    EXPECT_EQ(Kelto_ClientContainerInstance_Collection::Cast(static_cast<Kelto_ClientContainerInstance*>(pxRoot)), pxRoot);
    EXPECT_EQ(Kelto_ClientContainerInstance_Collection::Cast(pxMesh), nullptr);
    // The cast of nullptr gives the argument the base pointer type, so the call is made with the
    // same type as the two above.
    EXPECT_EQ(Kelto_ClientContainerInstance_Collection::Cast(static_cast<Kelto_ClientContainerInstance*>(nullptr)), nullptr);
    EXPECT_EQ(Kelto_ClientContainerInstance_Cast::IfClassification(pxMesh, KeltoContainerClass_Health), nullptr);
    EXPECT_EQ(Kelto_ClientContainerInstance_Cast::IfClassification(pxMesh, KeltoContainerClass_Mesh), pxMesh);
    EXPECT_EQ(Kelto_ClientContainerInstance_Cast::IfClassification(nullptr, KeltoContainerClass_Mesh), nullptr);
}

// ---------------------------------------------------------------------------
// Unique IDs and the tree search

TEST_F(ClientInstanceTest, ChildIDsAreNumberedPerLevelAndInvalidPastTheirRange)
{
    // A child's ID is its parent's ID moved up one byte plus the child's index plus one. Index 254
    // gives 0xFF, the highest value a byte holds, and index 255 would need 0x100, so that child
    // gets the invalid ID. Byte value 0 is left free because it could not be told from having no
    // child at that level.
    std::vector<u32> auChildren(256, HEALTH);
    AddClientCollection({ROOT, auChildren});
    Kelto_TestAssertCapture xReports;
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    EXPECT_EQ(pxRoot->GetUniqueID(), 0u);
    EXPECT_EQ(pxRoot->GetChild(0)->GetUniqueID(), 0x01u);
    EXPECT_EQ(pxRoot->GetChild(254)->GetUniqueID(), 0xFFu);
    EXPECT_EQ(pxRoot->GetChild(255)->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
    EXPECT_TRUE(pxRoot->GetChild(255)->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_INITIALISED)) << "still initialised";
    EXPECT_EQ(xReports.Count("Invalid Unique ID generated for container instance (0x51a7b100), entity 11800."), 1u)
        << xReports.Text();
    EXPECT_EQ(pxRoot->GetChild(7)->GetOwnerGUID(), GUID);

    // Below an instance whose ID is above 0xFFFFFF every child is invalid.
    AddClientCollection({INNER, {HEALTH}});
    Kelto_ContainerInterface_ClientInstance xInterface;
    Kelto_ClientContainerInstance* pxDeep = Kelto_Container_System::CreateClientInstance(INNER, &xInterface, nullptr);
    // The ID is set by hand before Initialise, because the children's IDs are derived from it.
    // 0x01020304 already fills all four bytes, so moving it up by one more would lose the first
    // level, and the child gets the invalid ID instead.
    pxDeep->SetUniqueID(0x01020304u);
    Kelto_ContainerInitialiseContext xContext;
    Kelto_TestAssertCapture xDeepReports;
    // The health child is there without an update having been made, because health parts are
    // persistent and do not wait for an input to turn them on.
    pxDeep->Initialise(pxRoot, xContext);
    EXPECT_EQ(pxDeep->GetChild(0)->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
    EXPECT_EQ(xDeepReports.Count("Invalid Unique ID generated"), 1u);
    Kelto_Container_System::DestroyClientInstance(pxDeep);
}

TEST_F(ClientInstanceTest, FindInstanceWalksOneLevelPerByte)
{
    AddClientCollection({INNER, {MESH_A, MESH_B}});
    AddClientCollection({ROOT, {MESH_A, SOUND, INNER}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    Kelto_ClientContainerInstance* pxInner = pxRoot->GetChild(2);
    ASSERT_NE(pxInner, nullptr);
    EXPECT_EQ(pxRoot->FindInstance(0), pxRoot);
    // Read from the top byte: 0x03 is the third child, INNER at index 2, and 0x02 is its second
    // child, MESH_B at index 1.
    EXPECT_EQ(pxRoot->FindInstance(0x0302), pxInner->GetChild(1));
    EXPECT_EQ(pxRoot->FindInstance(0x0302)->GetUniqueID(), 0x0302u);
    EXPECT_EQ(pxRoot->FindInstance(0xFFFFFFFFu), nullptr);
    // The relative form has the same bytes pushed to the top of the word, so 0x03020000 names the
    // same mesh as 0x0302.
    EXPECT_EQ(pxRoot->FindByRelativeUniqueID(0x03020000u), pxInner->GetChild(1));
    EXPECT_EQ(pxRoot->FindMeshInstance(0x01), pxRoot->GetChild(0));
    EXPECT_EQ(pxRoot->FindMeshInstance(0x02), nullptr) << "a sound";
    EXPECT_EQ(pxRoot->FindCollectionInstance(0x03), pxInner);
    EXPECT_EQ(m_pxInterface->GetInstanceByUniqueID(0x0301), pxInner->GetChild(0));
    {
        Kelto_TestAssertCapture xReports;
        // 0x05 asks for index 4 where the root has three children, so the search reports it and
        // gives null. An empty slot within the range, tested below, also gives null but is an
        // ordinary situation.
        EXPECT_EQ(pxRoot->FindInstance(0x05), nullptr);
        EXPECT_TRUE(xReports.Has("Invalid child ID, ContainerCollection owner Guid:11800, has 3 children but trying to access "
                                 "child 4"))
            << xReports.Text();
    }
    // A slot whose part does not exist now.
    pxRoot->UpdateState(Inputs({S_OFF}));
    EXPECT_EQ(pxRoot->FindInstance(0x01), nullptr);
    // The events' own searches go through the same tree.
    EXPECT_EQ(Kelto_ContainerEvent_ClientTree::FindCollection(pxRoot, 0x03), pxInner);
}

// ---------------------------------------------------------------------------
// Following the input state

TEST_F(ClientInstanceTest, InputsAllOffKeepPersistentChildrenOffAndDestroyTheOthers)
{
    AddClientCollection({INNER, {MESH_B}});
    AddClientCollection({ROOT, {MESH_A, HEALTH, INNER}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    Kelto_ClientContainerInstance* pxHealth = pxRoot->GetChild(1);
    Kelto_ClientContainerInstance* pxInner = pxRoot->GetChild(2);
    ASSERT_NE(pxRoot->GetChild(0), nullptr);
    // Both meshes get a timer, one directly below the root and one inside the inner collection, so
    // that the empty list further down proves that destruction clears timers at both depths.
    pxRoot->GetChild(0)->RegisterTimer(0.0f, 0x51A7B10Au);
    pxInner->GetChild(0)->RegisterTimer(0.0f, 0x51A7B10Bu);

    // The mesh is destroyed and its slot becomes null. The health part and the inner collection
    // keep their objects, compared here by address, and are switched off. The inner collection in
    // turn destroys its own mesh.
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({S_OFF})));
    EXPECT_TRUE(pxRoot->AreInputsOff());
    EXPECT_EQ(pxRoot->GetChild(0), nullptr);
    EXPECT_EQ(pxRoot->GetChild(1), pxHealth);
    EXPECT_TRUE(pxHealth->IsOff());
    EXPECT_EQ(pxRoot->GetChild(2), pxInner);
    EXPECT_TRUE(pxInner->IsOff());
    EXPECT_EQ(pxInner->GetChild(0), nullptr);
    EXPECT_EQ(pxRoot->GetChildIndex(Kelto_ClientContainerInstance_Collection::INDEX_GRAPH_COLOUR_COUNT), 0u);
    m_xClock.StepFrames(1);
    Kelto_Container_System::UpdateTimers();
    EXPECT_TRUE(s_auFired.empty());

    // A persistent child whose inputs stay off is a change on every update.
    s_asCalls.clear();
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({S_OFF})));
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({S_OFF})));
    EXPECT_EQ(std::count(s_asCalls.begin(), s_asCalls.end(), "changed " + Name(ROOT)), 2);
    // A forced-off collection's inputs are all off whatever it is given.
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({S_ON})));
    EXPECT_FALSE(pxHealth->IsOff());
    // The flag works on the next update, which is given S_ON and still stores S_OFF as the current
    // input. The persistent health child therefore goes off again.
    pxRoot->SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_FORCED_OFF);
    pxRoot->UpdateState(Inputs({S_ON}));
    EXPECT_EQ(pxRoot->GetCurrentInputs().GetInput(0), S_OFF);
    EXPECT_TRUE(pxHealth->IsOff());
}

TEST_F(ClientInstanceTest, ChildrenAreToldLastFirstAndTheCollectionAfterThem)
{
    AddClientCollection({ROOT, {MESH_A, SOUND, MESH_B}});
    // Built with inputs off, so none of the three children exists yet and the update below both
    // creates and informs them.
    Build(ROOT, {S_OFF});
    Kelto_ClientContainerInstance_Collection* pxRoot = Kelto_ClientContainerInstance_Collection::Cast(m_pxInterface->GetInstance());
    s_asCalls.clear();
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({S_ON})));
    // Children are told from the highest index down, and the collection is told last, so its
    // OnStateChanged sees children that already have their new state.
    EXPECT_EQ(s_asCalls, std::vector<std::string>({"state " + Name(MESH_B), "state " + Name(SOUND), "state " + Name(MESH_A),
                                                   "changed " + Name(ROOT)}));
    // Nothing new and no child reporting a change: no change.
    s_asCalls.clear();
    EXPECT_FALSE(pxRoot->UpdateState(Inputs({S_ON})));
    EXPECT_EQ(std::count(s_asCalls.begin(), s_asCalls.end(), "changed " + Name(ROOT)), 0);
    // A child's own change is the collection's.
    s_xSetups[SOUND].bChangesOnUpdate = true;
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({S_ON})));
}

TEST_F(ClientInstanceTest, StatesPickTheChildrenAndOverridesHoldTheirInputs)
{
    // Two inputs: X turns MESH_A on, Y turns MESH_B on.
    const StateSpec xX{STATE_X, {{MESH_A, S_ON, 0}}};
    const StateSpec xY{STATE_Y, {{MESH_B, S_ON, 0}}};
    AddClientCollection({ROOT, {MESH_A, MESH_B}, 0, 0, 2, {xX, xY}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT, {STATE_X, S_OFF});
    ASSERT_NE(pxRoot, nullptr);
    EXPECT_NE(pxRoot->GetChild(0), nullptr);
    EXPECT_EQ(pxRoot->GetChild(1), nullptr);
    {
        Kelto_TestAssertCapture xReports;
        pxRoot->UpdateState(Inputs({STATE_X}));
        EXPECT_TRUE(xReports.Has("Mismatch in number of state inputs")) << xReports.Text();
    }
    // Input 1 held at Y: later updates leave it.
    pxRoot->ApplyOverride(Inputs({STATE_X, STATE_Y}), 0x2u);
    for (int i = 0; i < 2; ++i)
    {
        pxRoot->UpdateState(Inputs({S_OFF, S_OFF}));
        EXPECT_EQ(pxRoot->GetCurrentInputs().GetInput(1), STATE_Y) << i;
        EXPECT_EQ(pxRoot->GetCurrentInputs().GetInput(0), S_OFF) << i;
        EXPECT_NE(pxRoot->GetChild(1), nullptr) << i;
    }
    // A one-shot override of input 0 lasts one application.
    pxRoot->ApplyOverride(Inputs({STATE_X, S_OFF}), uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED | (0x1u << 16));
    pxRoot->UpdateState(Inputs({S_OFF, S_OFF}));
    EXPECT_EQ(pxRoot->GetCurrentInputs().GetInput(0), STATE_X);
    EXPECT_NE(pxRoot->GetChild(0), nullptr);
    pxRoot->UpdateState(Inputs({S_OFF, S_OFF}));
    EXPECT_EQ(pxRoot->GetCurrentInputs().GetInput(0), S_OFF);
    EXPECT_EQ(pxRoot->GetChild(0), nullptr);
}

TEST_F(ClientInstanceTest, TheHealthPartsPercentageMovesTheMachineToItsThresholdState)
{
    // X keeps MESH_A on; below 50 % it becomes Y, which turns MESH_B on instead.
    const StateSpec xX{STATE_X, {{MESH_A, S_ON, 0}, {HEALTH, S_ON, 0}}, {{STATE_Y, 50.0f}}};
    // Both states turn HEALTH on, so the health part stays available across the change. If STATE_Y
    // left it out, the later checks on GetHealthInstance would no longer have a part that was on
    // to begin with.
    const StateSpec xY{STATE_Y, {{MESH_B, S_ON, 0}, {HEALTH, S_ON, 0}}};
    AddClientCollection({ROOT, {HEALTH, MESH_A, MESH_B}, 0, 0, 1, {xX, xY}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT, {STATE_X});
    ASSERT_NE(pxRoot, nullptr);
    EXPECT_EQ(pxRoot->GetHealthInstance(true), pxRoot->GetChild(0));
    EXPECT_NE(pxRoot->GetChild(1), nullptr);
    EXPECT_EQ(pxRoot->GetChild(2), nullptr);
    // Going from 80 to 40 passes the threshold of 50, going from 80 to 60 does not. The question
    // alone changes nothing. The actual move comes from the update below, which finds the part at
    // 30.
    EXPECT_TRUE(pxRoot->WouldHealthChangeState(80.0f, 40.0f));
    EXPECT_FALSE(pxRoot->WouldHealthChangeState(80.0f, 60.0f));
    s_xSetups[HEALTH].fHealth = 30.0f;
    EXPECT_TRUE(pxRoot->UpdateState(Inputs({STATE_X})));
    EXPECT_EQ(pxRoot->GetChild(1), nullptr);
    EXPECT_NE(pxRoot->GetChild(2), nullptr);
    // A switched-off health part is not given when it must be on.
    pxRoot->GetChild(0)->SwitchOff();
    EXPECT_EQ(pxRoot->GetHealthInstance(true), nullptr);
    EXPECT_EQ(pxRoot->GetHealthInstance(false), pxRoot->GetChild(0));
}

// ---------------------------------------------------------------------------
// The child index table

TEST_F(ClientInstanceTest, TheIndexTableNamesColourPhysicsAndStrobeChildren)
{
    using C = Kelto_ClientContainerInstance_Collection;
    // The colour children sit at indices 1, 2, 4 and 5, which fill the four colour slots of the
    // table, and the count slot holds 4. There is one slot for physics, so of the children 3 and 6
    // the later one stays.
    AddClientCollection({ROOT, {MESH_A, GRAPH, GRAPH, PHYSICS, GRAPH, GRAPH, PHYSICS}});
    C* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    EXPECT_EQ(std::vector<u8>({pxRoot->GetChildIndex(0), pxRoot->GetChildIndex(1), pxRoot->GetChildIndex(2),
                               pxRoot->GetChildIndex(3), pxRoot->GetChildIndex(C::INDEX_GRAPH_COLOUR_COUNT)}),
              std::vector<u8>({1, 2, 4, 5, 4}));
    EXPECT_EQ(pxRoot->GetChildIndex(C::INDEX_PHYSICS), 6u) << "the last physics child";
    EXPECT_EQ(pxRoot->GetPhysicsChild(), pxRoot->GetChild(6));
    EXPECT_FALSE(pxRoot->GetFlag(C::FLAG_HAS_STROBE));
    // The colour operations ask the four named children, and a tinted sibling follows them.
    // The colour record is the GraphColour part's own; only its address travels through here.
    Kelto_ContainerColourModulation xColourRecord;
    Kelto_ContainerColourModulation& rxColour = xColourRecord;
    EXPECT_FALSE(pxRoot->IsGraphColourActive(rxColour));
    // Exactly the four indexed children were asked. The mesh and the two physics parts would have
    // raised the count to 7.
    EXPECT_EQ(s_iColourAsked, 4);
    s_xSetups[GRAPH].bHits = true;
    Kelto_ClientContainerInstance* pxMesh = pxRoot->GetChild(0);
    // The result says whether the link changed or is in force, not just whether the mesh is
    // tinted. It is true while tinted, true once more on the call that clears the flag, and false
    // from then on. A caller can use that last true to take the old colour off.
    EXPECT_TRUE(pxMesh->UpdateGraphColourLink(rxColour));
    EXPECT_TRUE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR));
    s_xSetups[GRAPH].bHits = false;
    EXPECT_TRUE(pxMesh->UpdateGraphColourLink(rxColour)) << "no longer tinted";
    EXPECT_FALSE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_GRAPH_COLOUR));
    EXPECT_FALSE(pxMesh->UpdateGraphColourLink(rxColour));

    // Five colour children don't fit into four slots. The table then gives up: slots and count
    // alike hold ucNO_INDEX, and a search has to ask all six children, the strobe included. The
    // strobe is noted by a flag and not by an index.
    AddClientCollection({INNER, {GRAPH, GRAPH, GRAPH, GRAPH, STROBE, GRAPH}});
    C* pxOverflow = Build(INNER);
    ASSERT_NE(pxOverflow, nullptr);
    for (u32 u = 0; u <= C::INDEX_GRAPH_COLOUR_COUNT; ++u)
        EXPECT_EQ(pxOverflow->GetChildIndex(u), C::ucNO_INDEX) << u;
    EXPECT_TRUE(pxOverflow->GetFlag(C::FLAG_HAS_STROBE));
    s_iColourAsked = 0;
    EXPECT_FALSE(pxOverflow->IsGraphColourActive(rxColour));
    EXPECT_EQ(s_iColourAsked, 6) << "past four, every child is asked";
    pxOverflow->UpdateState(Inputs({S_OFF}));
    s_iColourAsked = 0;
    EXPECT_FALSE(pxOverflow->IsGraphColourActive(rxColour));
    EXPECT_EQ(s_iColourAsked, 0) << "inputs all off: none";
}

TEST_F(ClientInstanceTest, SharedPhysicsIsFoundByInitialiseAndForgottenByAnUpdate)
{
    using C = Kelto_ClientContainerInstance_Collection;
    // The parts raise these flags in their own Initialise. MESH_A at index 2 holds the shared
    // object and MESH_B at index 1 only offers a transform, yet the transform slot also names
    // index 2, so the shared object takes priority.
    s_xSetups[MESH_A].uInitialiseFlags = KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS;
    s_xSetups[MESH_B].uInitialiseFlags = KELTO_CONTAINER_INSTANCE_FLAG_TRANSFORM_SOURCE;
    AddClientCollection({ROOT, {SOUND, MESH_B, MESH_A}});
    C* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    EXPECT_EQ(pxRoot->GetChildIndex(C::INDEX_SHARED_PHYSICS), 2u);
    EXPECT_EQ(pxRoot->GetChildIndex(C::INDEX_TRANSFORM_SOURCE), 2u) << "the shared object's child wins";
    EXPECT_TRUE(pxRoot->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS));
    EXPECT_EQ(pxRoot->GetSharedPhysicsMesh(), pxRoot->GetChild(2));
    // An update with the same inputs is enough to empty both slots, and the mesh can't be found
    // until the collection is initialised again. Code that needs the shared mesh has to follow an
    // update with Initialise.
    pxRoot->UpdateState(Inputs({S_ON}));
    EXPECT_EQ(pxRoot->GetChildIndex(C::INDEX_SHARED_PHYSICS), C::ucNO_INDEX);
    EXPECT_EQ(pxRoot->GetChildIndex(C::INDEX_TRANSFORM_SOURCE), C::ucNO_INDEX);
    EXPECT_EQ(pxRoot->GetSharedPhysicsMesh(), nullptr);

    // A second shared object is reported and takes over.
    s_xSetups[MESH_B].uInitialiseFlags = KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS;
    // Both children claim the shared object now. The one at index 1 is met last and takes both
    // slots, with a report but without a refusal.
    AddClientCollection({INNER, {MESH_A, MESH_B}});
    Kelto_TestAssertCapture xReports;
    C* pxTwo = Build(INNER);
    EXPECT_TRUE(xReports.Has("More than one shared physics object in the collection (0x51a7b101)!")) << xReports.Text();
    EXPECT_EQ(pxTwo->GetChildIndex(C::INDEX_SHARED_PHYSICS), 1u);
    EXPECT_EQ(pxTwo->GetChildIndex(C::INDEX_TRANSFORM_SOURCE), 1u);
}

TEST_F(ClientInstanceTest, TheStoredPhysicsTransformIsKeptOnceAndGivenToTheServerOnlyAfterAnAttachmentReadIt)
{
    using C = Kelto_ClientContainerInstance_Collection;
    AddClientCollection({ROOT, {SOUND}});
    C* pxRoot = Build(ROOT);
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    Kelto_Container_SharedMeshCachedData xData;
    EXPECT_FALSE(pxRoot->GetPhysicsAttachTransform(true, xPosition, xOrientation)) << "nothing stored";
    Kelto_ClientContainer_PhysicsState xState;
    // The body position and the attachment position differ on purpose, so the reads below can tell
    // which one was returned: true gives the body position (1, 2, 3) and false gives (4, 5, 6).
    xState.m_xBodyPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xState.m_xPosition = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
    xState.m_xOrientation = Kelto_Quat(0.0f, 1.0f, 0.0f, 0.0f);
    pxRoot->SetPhysicsState(xState);
    Kelto_ClientContainer_PhysicsState xLater;
    // A second state is offered with default values. Had it replaced the first, the reads would
    // not give the numbers set above.
    pxRoot->SetPhysicsState(xLater);
    EXPECT_FALSE(pxRoot->GetSharedMeshCachedData(xData)) << "not read yet";
    ASSERT_TRUE(pxRoot->GetPhysicsAttachTransform(false, xPosition, xOrientation));
    EXPECT_EQ(xPosition, Kelto_Vector_3(4.0f, 5.0f, 6.0f)) << "the first state stays";
    ASSERT_TRUE(pxRoot->GetPhysicsAttachTransform(true, xPosition, xOrientation));
    EXPECT_EQ(xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(pxRoot->GetFlag(C::FLAG_PHYSICS_READ));
    ASSERT_TRUE(pxRoot->GetSharedMeshCachedData(xData));
    EXPECT_EQ(xData.m_uUniqueID, 0u);
    EXPECT_EQ(xData.m_xBodyPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(xData.m_xPosition, Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(xData.m_xOrientation.y, 1.0f);

    // A child that owns the shared object makes the cached data unneeded.
    s_xSetups[MESH_A].uInitialiseFlags = KELTO_CONTAINER_INSTANCE_FLAG_SHARED_PHYSICS;
    AddClientCollection({INNER, {MESH_A}});
    C* pxShared = Build(INNER);
    pxShared->SetPhysicsState(xState);
    // The transform is read here just as before, so the false answer can't come from a state that
    // nobody has read. It comes from the child that owns the shared object.
    pxShared->GetPhysicsAttachTransform(true, xPosition, xOrientation);
    EXPECT_FALSE(pxShared->GetSharedMeshCachedData(xData));
}

// ---------------------------------------------------------------------------
// Bounds

TEST_F(ClientInstanceTest, TheBoxIsTheUnionOfTheChildrenAndIsRebuiltWhenAChildMoves)
{
    s_xSetups[MESH_A].bBox = true;
    s_xSetups[MESH_A].xBox = Kelto_Bounding_Box(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    s_xSetups[MESH_B].bBox = true;
    s_xSetups[MESH_B].xBox = Kelto_Bounding_Box(-2.0f, -1.0f, 3.0f, 4.0f, 0.5f, 0.6f);
    // MESH_B is put one level down so that the root's box depends on a nested collection and not
    // just on its direct children.
    AddClientCollection({INNER, {MESH_B}});
    AddClientCollection({ROOT, {MESH_A, INNER, SOUND}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    Kelto_Bounding_Box xBox;
    EXPECT_FALSE(pxRoot->GetBoundingBox(xBox)) << "no transform yet";
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    pxRoot->UpdateTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity);
    ASSERT_TRUE(pxRoot->GetBoundingBox(xBox));
    // Taken axis by axis, x spans from -2 of MESH_B to 1 of MESH_A, y from 0 to 4, and z from 0 to
    // 1, because MESH_B's 0.5 to 0.6 lies inside that range.
    EXPECT_EQ(xBox, Kelto_Bounding_Box(-2.0f, 1.0f, 0.0f, 4.0f, 0.0f, 1.0f));

    // The inner mesh grows; its move climbs through the inner collection to the root.
    s_xSetups[MESH_B].xBox = Kelto_Bounding_Box(-5.0f, -1.0f, 3.0f, 4.0f, 0.5f, 0.6f);
    // The move is made on the inner collection and the check on the root, so the new minimum of -5
    // proves that the change was carried upward without the root itself being moved.
    pxRoot->GetChild(1)->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity, true);
    ASSERT_TRUE(pxRoot->GetBoundingBox(xBox));
    EXPECT_EQ(xBox.MinX, -5.0f);

    // A child box of zeros is reported by the check after its merge.
    s_xSetups[MESH_A].xBox = Kelto_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // With MESH_B offering no box, the zero box of MESH_A is all there is to merge. It is
    // reported, and the root still answers true, as CheckBoundingBox accepts what it reports.
    s_xSetups[MESH_B].bBox = false;
    Kelto_TestAssertCapture xReports;
    pxRoot->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity, false);
    EXPECT_TRUE(xReports.Has("zero position and size")) << xReports.Text();
    EXPECT_TRUE(pxRoot->GetBoundingBox(xBox));

    pxRoot->UpdateState(Inputs({S_OFF}));
    EXPECT_FALSE(pxRoot->GetBoundingBox(xBox)) << "inputs all off";
}

TEST_F(ClientInstanceTest, MergedSpheresHoldBothSpheres)
{
    // When one sphere holds the other, the larger is kept as it is. Otherwise the radius is half
    // of both radii plus the distance: two unit spheres 4 apart give (1 + 4 + 1) / 2 = 3, and the
    // centre moves 3 - 1 = 2 towards the second.
    const struct
    {
        const char* szCase;
        f32 fR;
        Kelto_Vector_3 xC;
        f32 fr;
        Kelto_Vector_3 xc;
        f32 fExpectedRadius;
        Kelto_Vector_3 xExpectedCentre;
    } axCases[] = {
        {"concentric, second larger", 1.0f, {0, 0, 0}, 3.0f, {0, 0, 0}, 3.0f, {0, 0, 0}},
        {"concentric, second smaller", 3.0f, {0, 0, 0}, 1.0f, {0, 0, 0}, 3.0f, {0, 0, 0}},
        {"second holds the first", 1.0f, {1, 0, 0}, 4.0f, {0, 0, 0}, 4.0f, {0, 0, 0}},
        {"second inside the first", 4.0f, {0, 0, 0}, 1.0f, {1, 0, 0}, 4.0f, {0, 0, 0}},
        {"apart", 1.0f, {0, 0, 0}, 1.0f, {4, 0, 0}, 3.0f, {2, 0, 0}},
        {"overlapping", 2.0f, {0, 0, 0}, 1.0f, {0, 2, 0}, 2.5f, {0, 0.5f, 0}},
    };
    for (const auto& x : axCases)
    {
        f32 fRadius = x.fR;
        Kelto_Vector_3 xCentre = x.xC;
        Kelto_ClientContainerInstance_Collection::MergeSphere(fRadius, xCentre, x.fr, x.xc);
        EXPECT_FLOAT_EQ(fRadius, x.fExpectedRadius) << x.szCase;
        EXPECT_TRUE(xCentre.IsWithinDistanceSquared(x.xExpectedCentre, 1e-8f)) << x.szCase;
        // Both spheres lie inside the result.
        EXPECT_LE((x.xC - xCentre).Magnitude() + x.fR, fRadius + 1e-5f) << x.szCase;
        // A sphere is inside when the distance between the centres plus its own radius does not
        // exceed the result's radius. Checking this for both covers mistakes that a wrong expected
        // value in the table could hide.
        EXPECT_LE((x.xc - xCentre).Magnitude() + x.fr, fRadius + 1e-5f) << x.szCase;
    }
    // Through the tree: the first child's sphere, merged with the next.
    s_xSetups[MESH_A] = {};
    s_xSetups[MESH_A].bSphere = true;
    s_xSetups[MESH_A].fRadius = 1.0f;
    s_xSetups[MESH_B].bSphere = true;
    s_xSetups[MESH_B].fRadius = 2.0f;
    AddClientCollection({ROOT, {SOUND, MESH_A, MESH_B}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    f32 fRadius = 0.0f;
    // Starts from a distant centre on purpose. The first sphere found must replace these values:
    // merging with a point at (9, 9, 9) would give a radius above 8 instead of 2. The sound offers
    // no sphere and must be passed over without becoming that first one.
    Kelto_Vector_3 xCentre(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(pxRoot->GetBoundingSphere(fRadius, xCentre));
    EXPECT_FLOAT_EQ(fRadius, 2.0f);
    pxRoot->UpdateState(Inputs({S_OFF}));
    EXPECT_FALSE(pxRoot->GetBoundingSphere(fRadius, xCentre));
}

// ---------------------------------------------------------------------------
// Events

TEST_F(ClientInstanceTest, ACollectionWithEventsRunsThemOncePerProcessing)
{
    // COLL_C watches its parent and is registered with it; COLL_D does not watch.
    AddClientCollection({COLL_C, {MESH_A}, Kelto_Container_Collection::FLAG_WATCHES_PARENT_STATE, 1});
    AddClientCollection({COLL_D, {MESH_B}, 0, 1});
    AddClientCollection({INNER, {COLL_C, COLL_D}, Kelto_Container_Collection::FLAG_STATE_CHANGE_MARKS_WATCHERS, 2});
    AddClientCollection({ROOT, {INNER, SOUND}, 0, 1});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    Kelto_ClientContainerInstance_Collection* pxInner = Kelto_ClientContainerInstance_Collection::Cast(pxRoot->GetChild(0));
    ASSERT_NE(pxInner, nullptr);
    EXPECT_EQ(pxInner->GetNumEvents(), 2u);
    EXPECT_EQ(pxRoot->GetTraversalMask().GetFeatureWord(), 1u);
    // Built before it had IDs: nothing registered yet.
    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxID));
    // Clears whatever building the tree may have left pending, so the list checked below comes
    // from the two calls to OnStateChanged alone.
    m_pxInterface->ProcessPendingEvents(xContexts);
    s_auRan.clear();

    pxInner->OnStateChanged();
    // The repeated call must not double anything: each collection is registered once and the
    // entity is counted once.
    pxInner->OnStateChanged();
    EXPECT_TRUE(m_pxInterface->IsRegistered(pxRoot));
    EXPECT_TRUE(m_pxInterface->IsRegistered(pxInner->GetChild(0))) << "a watching child";
    EXPECT_FALSE(m_pxInterface->IsRegistered(pxInner->GetChild(1)));
    EXPECT_EQ(Kelto_Container_System::GetNumClientEntitiesChanged(), 1u);
    m_pxInterface->ProcessPendingEvents(xContexts);
    // In unique-ID order: the root, the inner collection (two events), its watching child.
    EXPECT_EQ(s_auRan, std::vector<u32>({0x00, 0x01, 0x01, 0x0101}));
    EXPECT_EQ(m_pxInterface->GetNumRegistered(), 0u);
    s_auRan.clear();
    // Processing empties the register, so a second pass finds no work and no event runs twice for
    // one change.
    m_pxInterface->ProcessPendingEvents(xContexts);
    EXPECT_TRUE(s_auRan.empty());
}

TEST_F(ClientInstanceTest, ACollectionWithoutEventsRegistersOnlyItsAncestors)
{
    AddClientCollection({COLL_C, {MESH_A}});
    AddClientCollection({ROOT, {COLL_C}, 0, 1});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    Kelto_ClientContainerInstance* pxChild = pxRoot->GetChild(0);
    // The result speaks for the collection itself, which has no events and stays out. The root
    // above it has one and is registered by the same call, so false does not mean that nothing was
    // registered.
    EXPECT_FALSE(m_pxInterface->Register(pxChild, true, true));
    EXPECT_TRUE(m_pxInterface->IsRegistered(pxRoot));
    EXPECT_FALSE(m_pxInterface->IsRegistered(pxChild));
    // A destroyed collection leaves the register before its events go.
    EXPECT_TRUE(m_pxInterface->Register(pxRoot, false, false));
    // Done early so that the register can be checked while the interface still exists. Processing
    // afterwards would reach freed memory if the root were still listed.
    DestroyRoot();
    EXPECT_EQ(m_pxInterface->GetNumRegistered(), 0u);
    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    m_pxInterface->ProcessPendingEvents(xContexts);
    EXPECT_TRUE(s_auRan.empty());
}

TEST_F(ClientInstanceTest, EnablingExternalControlAndVisitsReachTheChildren)
{
    AddClientCollection({INNER, {MESH_B}});
    AddClientCollection({ROOT, {MESH_A, INNER, SOUND}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    Kelto_ClientContainerInstance* pxInnerMesh = pxRoot->GetChild(1)->GetChild(0);
    // Disabling reaches the direct leaf children and stops at a child collection, so the inner
    // mesh stays enabled. External control, set next, does go down through the inner collection.
    // The two calls differ in depth and can't stand in for each other.
    pxRoot->SetEnabled(false);
    EXPECT_FALSE(pxRoot->GetChild(0)->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
    EXPECT_TRUE(pxInnerMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED)) << "a child collection has no leaf";
    pxRoot->SetExternallyControlled();
    EXPECT_TRUE(pxInnerMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_EXTERNAL_CONTROL));

    // A mesh filter reaches the meshes through the collections; a visitor that is done stops.
    class Collect : public Kelto_ClientContainerInstanceVisitor
    {
    public:
        void GetFilter(Kelto_ContainerInstanceFilter& rx) const override
        {
            // Collections pass this filter too, because a collection's mask includes the bits of
            // what it holds. They are therefore visited as well, which is why 0x00 and 0x02 are in
            // the expected list beside the two meshes.
            rx = Kelto_ContainerTraversalMask::ClassFilter(1u << KeltoContainerClass_Mesh);
        }
        void Visit(Kelto_ClientContainerInstance& rx) override
        {
            m_au.push_back(rx.GetUniqueID());
            // Setting m_uStop ends the traversal after this visit. The size is at least 1 here, so
            // the default of 0 for m_uStopAfter can't match and means no limit.
            if (m_au.size() == m_uStopAfter)
                m_uStop = 1;
        }
        std::vector<u32> m_au;
        size_t m_uStopAfter = 0;
    } xVisitor;
    pxRoot->Traverse(xVisitor);
    EXPECT_EQ(xVisitor.m_au, std::vector<u32>({0x00, 0x01, 0x02, 0x0201})) << "the sound is skipped";
    Collect xShort;
    xShort.m_uStopAfter = 2;
    pxRoot->Traverse(xShort);
    EXPECT_EQ(xShort.m_au, std::vector<u32>({0x00, 0x01}));
    EXPECT_EQ(pxRoot->FindByDefinitionHash(MESH_B), pxInnerMesh);
    EXPECT_EQ(pxRoot->FindByDefinitionHash(ROOT), pxRoot);
}

TEST_F(ClientInstanceTest, AnEndedMeshAnimationRunsTheEventsOfEveryListeningCollection)
{
    // INNER lists MESH_B and has an event; ROOT lists it too; COLL_C lists nothing.
    AddClientCollection({INNER, {MESH_B}, 0, 1, 1, {}, {MESH_B}});
    AddClientCollection({COLL_C, {INNER}, 0, 1});
    AddClientCollection({ROOT, {COLL_C, MESH_A}, 0, 1, 1, {}, {MESH_B, MESH_A}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    auto* pxC = Kelto_ClientContainerInstance_Collection::Cast(pxRoot->GetChild(0));
    auto* pxInner = Kelto_ClientContainerInstance_Collection::Cast(pxC->GetChild(0));
    ASSERT_NE(pxInner, nullptr);
    Kelto_ClientContainerInstance& rxMeshB = *pxInner->GetChild(0);
    Kelto_ClientContainerInstance& rxMeshA = *pxRoot->GetChild(1);
    EXPECT_TRUE(pxC->GetFlag(Kelto_ClientContainerInstance_Collection::FLAG_LISTENS_FOR_MESH_ANIMS)) << "from its parent";
    EXPECT_TRUE(pxInner->IsListeningForAnimFinished(rxMeshB));
    EXPECT_TRUE(pxC->IsListeningForAnimFinished(rxMeshB)) << "through its parent's list";

    Kelto_EventContextCollection xContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    Kelto_EventContext_ContainerMeshAnimFinished* pxMesh = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxID));
    ASSERT_TRUE(xContexts.AddContext(pxMesh));
    // OnMeshAnimFinished takes no contexts, so the interface has to be given them first. It holds
    // a pointer to a local object, hence the reset to null at the end of the test, before TearDown
    // uses the interface.
    m_pxInterface->SetEventContexts(&xContexts);
    pxInner->OnMeshAnimFinished(rxMeshB);
    // INNER's and ROOT's events; COLL_C's list does not hold the mesh.
    EXPECT_EQ(s_auRan, std::vector<u32>({0x0101, 0x00}));
    EXPECT_EQ(s_auMeshes, std::vector<u32>({MESH_B, MESH_B}));
    // One context object serves later events too, so a hash left in it would make an unrelated
    // event look as if a mesh had ended.
    EXPECT_EQ(pxMesh->GetMeshHash(), 0u) << "cleared afterwards";
    s_auRan.clear();
    pxRoot->OnMeshAnimFinished(rxMeshA);
    EXPECT_EQ(s_auRan, std::vector<u32>({0x00}));
    m_pxInterface->SetEventContexts(nullptr);
}

// ---------------------------------------------------------------------------
// The interface

TEST_F(ClientInstanceTest, TheInterfaceAsksEveryMeshAndSkipsWhatItNeedNotDo)
{
    // MESH_A is registered first and hits, so a search that stopped at the first hit would ask one
    // mesh and not two.
    s_xSetups[MESH_A].bHits = true;
    AddClientCollection({ROOT, {MESH_A, MESH_B}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    Kelto_LOS_InputData xQuery;
    Kelto_LOS_Result xResult;
    EXPECT_FALSE(m_pxInterface->LOSTest(xQuery, xResult)) << "no meshes registered";
    EXPECT_TRUE(m_pxInterface->RegisterMesh(pxRoot->GetChild(0)));
    EXPECT_TRUE(m_pxInterface->RegisterMesh(pxRoot->GetChild(1)));
    EXPECT_TRUE(m_pxInterface->RegisterMesh(pxRoot->GetChild(1))) << "again: no change";
    EXPECT_EQ(m_pxInterface->GetNumMeshes(), 2u);
    EXPECT_TRUE(pxRoot->LOSTest(xQuery, xResult));
    EXPECT_EQ(s_iLOSTests, 2) << "the first hit does not end the test";

    // A negative handle is answered with null before any mesh is asked. Handle 5 goes to both
    // meshes, and both find nothing.
    EXPECT_EQ(m_pxInterface->FindMeshByPhysicsHandle(-1), nullptr);
    EXPECT_EQ(s_iPhysicsLookups, 0);
    EXPECT_EQ(m_pxInterface->FindMeshByPhysicsHandle(5), nullptr);
    EXPECT_EQ(s_iPhysicsLookups, 2);

    // False is the value already stored, so the meshes are not told. The change to true reaches
    // each of the two once.
    m_pxInterface->SetMeshesExternallyControlled(false);
    EXPECT_EQ(s_iHeld, 0) << "the stored value";
    m_pxInterface->SetMeshesExternallyControlled(true);
    EXPECT_EQ(s_iHeld, 2);
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(m_pxInterface->RegisterMesh(pxRoot));
        EXPECT_TRUE(xReports.Has("Can't register container collections as mesh instances!"));
    }
    // A destroyed mesh leaves the register.
    pxRoot->UpdateState(Inputs({S_OFF}));
    // Checked after the meshes were destroyed by an update, not by the end of the test, so the
    // register does not hold on to parts that come and go with the inputs.
    EXPECT_EQ(m_pxInterface->GetNumMeshes(), 0u);
}

TEST_F(ClientInstanceTest, AnInterfaceWithoutARootFindsAndDrawsNothingAndGivesUpItsHandle)
{
    u32 uHandle = 0;
    {
        Kelto_ContainerInterface_ClientInstance xInterface;
        // The handle is copied out so that it can be looked up again after the interface has gone.
        // Finding null then shows that the destructor gave the handle up.
        uHandle = xInterface.GetHandle();
        EXPECT_EQ(Kelto_Container_System::FindInterface(uHandle), &xInterface);
        EXPECT_EQ(xInterface.GetInstanceByUniqueID(0), nullptr);
        EXPECT_EQ(xInterface.GetOwnerGUID(), 999u);
        // Rendering is switched on first. Otherwise the empty output would be explained by the
        // switch and would say nothing about an interface without a root.
        Kelto_Container_System::SetRenderStates(true);
        xInterface.DebugRender();
        EXPECT_TRUE(m_xText.m_axLines.empty());
    }
    EXPECT_EQ(Kelto_Container_System::FindInterface(uHandle), nullptr);
}

TEST_F(ClientInstanceTest, AnAnimationAttachmentShowingAContainerBuildsARealTree)
{
    AddClientCollection({INNER, {MESH_B}});
    AddClientCollection({ROOT, {MESH_A, INNER}});
    {
        // Uses an owner other than GUID, so the owner found on the inner mesh must have come from
        // the attachment's argument. The attachment also makes its own interface, which is why
        // m_pxInterface plays no part here.
        Kelto_AnimationAttachment_ContainerInstance xAttachment(ROOT, Inputs({S_ON}), GUID + 1);
        Kelto_ClientContainerInstance_Collection* pxRoot =
            Kelto_ClientContainerInstance_Collection::Cast(xAttachment.GetClientInstance());
        ASSERT_NE(pxRoot, nullptr);
        Kelto_ContainerInterface_ClientInstance* pxInterface = pxRoot->GetInterface();
        ASSERT_NE(pxInterface, nullptr);
        EXPECT_EQ(pxInterface->GetInstance(), pxRoot);
        EXPECT_EQ(pxInterface->GetOwnerGUID(), 999u) << "an attachment has no entity";
        Kelto_ClientContainerInstance* pxInnerMesh = pxInterface->GetInstanceByUniqueID(0x0201);
        ASSERT_NE(pxInnerMesh, nullptr);
        EXPECT_EQ(pxInnerMesh->GetContainerHash(), MESH_B);
        EXPECT_EQ(pxInnerMesh->GetOwnerGUID(), GUID + 1);
        EXPECT_EQ(pxRoot->GetTraversalMask().GetClassWord(), (1u << KeltoContainerClass_Collection) | (1u << KeltoContainerClass_Mesh));

        // Off: the attachment lets the tree go.
        xAttachment.SetInputState(Inputs({S_OFF}));
        EXPECT_EQ(xAttachment.GetClientInstance(), nullptr);
    }
    // The counts are read after the attachment has gone. Zero on both definitions shows that the
    // tree was destroyed through the system, the nested part as well as the root.
    EXPECT_EQ(Kelto_Container_System::FindContainer(ROOT)->GetNumInstances(), 0u);
    EXPECT_EQ(Kelto_Container_System::FindContainer(MESH_A)->GetNumInstances(), 0u);
}

// ---------------------------------------------------------------------------
// Animation timers

TEST_F(ClientInstanceTest, AnimationTimersAreKeptPerKeyForTheSameAnimation)
{
    AddClientCollection({ROOT, {}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    const u32 ANIM_1 = 0x51A7B10Au, ANIM_2 = 0x51A7B10Bu, KEY = 0x51A7B10Cu;
    u32 uAnimation = 0, uExtra = 0;
    f32 fTime = 0.0f;
    // Neither a zero animation nor a zero key may leave an entry behind that a lookup under KEY
    // would then find.
    pxRoot->StoreAnimationTimer(0, KEY, 0.5f, 1);
    pxRoot->StoreAnimationTimer(ANIM_1, 0, 0.5f, 1);
    EXPECT_FALSE(pxRoot->GetPreviousAnimation(ANIM_2, KEY, uAnimation, fTime, uExtra)) << "nothing stored";
    EXPECT_EQ(pxRoot->GetAnimationStartTime(ANIM_1, KEY, true, false, 0.0f), 0.0f);

    pxRoot->StoreAnimationTimer(ANIM_1, KEY, 0.25f, 7);
    // The second store under the same key replaces the first, so time 0.75 and extra value 9 are
    // expected below and not 0.25 and 7.
    pxRoot->StoreAnimationTimer(ANIM_1, KEY, 0.75f, 9);
    EXPECT_EQ(pxRoot->GetAnimationStartTime(ANIM_1, KEY, true, false, 0.0f), 0.75f);
    EXPECT_EQ(pxRoot->GetAnimationStartTime(ANIM_1, KEY, false, false, 0.0f), 0.0f);
    EXPECT_EQ(pxRoot->GetAnimationStartTime(ANIM_2, KEY, true, false, 0.125f), 0.125f) << "another animation";
    // Animation 0 starts at 0 even with a random start asked for and a fallback of 0.125 given, so
    // this case is decided before the others.
    EXPECT_EQ(pxRoot->GetAnimationStartTime(0, KEY, true, true, 0.125f), 0.0f);
    EXPECT_FALSE(pxRoot->GetPreviousAnimation(ANIM_1, KEY, uAnimation, fTime, uExtra)) << "the same animation";
    // A previous animation is reported when the one asked about differs from the stored one.
    // Asking with ANIM_1 itself gives false, since nothing was played before it.
    ASSERT_TRUE(pxRoot->GetPreviousAnimation(ANIM_2, KEY, uAnimation, fTime, uExtra));
    EXPECT_EQ(uAnimation, ANIM_1);
    EXPECT_EQ(fTime, 0.75f);
    EXPECT_EQ(uExtra, 9u);

    // The random start comes from the shared generator.
    Kelto_Random::GetGenerator().Seed(11801);
    // A separate generator with the same seed predicts the draw, so no literal value is needed.
    // This holds as long as the start time is the first number taken from the shared generator
    // after it was seeded.
    const f32 fExpected = Kelto_RandomGenerator(11801).GetUnitFloat();
    const f32 fRandom = pxRoot->GetAnimationStartTime(ANIM_2, KEY, true, true, 0.0f);
    EXPECT_EQ(fRandom, fExpected);
    EXPECT_GE(fRandom, 0.0f);
    EXPECT_LT(fRandom, 1.0f);
}

// ---------------------------------------------------------------------------
// Debug display

TEST_F(ClientInstanceTest, TheDebugDisplayPrintsOneIndentedLinePerInstance)
{
    AddClientCollection({INNER, {MESH_B}});
    AddClientCollection({ROOT, {MESH_A, INNER}, 0, 1});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT);
    ASSERT_NE(pxRoot, nullptr);
    Kelto_Vector_2 xPosition(10.0f, 20.0f);
    // With the switch off nothing is printed and the position stays at 20, so a caller that prints
    // more text below gets no gap.
    pxRoot->DebugDisplay(0xFFFFFFFFu, xPosition);
    EXPECT_TRUE(m_xText.m_axLines.empty()) << "Containers.Render.RenderStates is off";
    EXPECT_EQ(xPosition.y, 20.0f);

    Kelto_Container_System::SetRenderStates(true);
    pxRoot->DebugDisplay(0xFFFFFFFFu, xPosition);
    struct Expected
    {
        f32 fX;
        f32 fY;
        std::string sText;
    };
    // Each line moves y down by 14 and each level moves x right by 40, with a collection's state
    // line already at the depth of its children. Six lines from y 20 end at 20 + 6 * 14 = 104,
    // checked below. The mask 0000000A is the collection's bit 8 plus the mesh's bit 2, and the
    // inner collection shows the same.
    const std::vector<Expected> axExpected = {
        {10, 20, "+ 00000000 - Collection (1 input(s), 1 event(s), Trv: 00000001/0000000A)"},
        {50, 34, "> I/P State = 00000DDF, O/P State = 00000DDF"},
        {50, 48, "+ 00000001 - Part (Trv: 00000000/00000002)"},
        {50, 62, "+ 00000002 - Collection (1 input(s), Trv: 00000000/0000000A)"},
        {90, 76, "> I/P State = 00000DDF, O/P State = 00000DDF"},
        {90, 90, "+ 00000201 - Part (Trv: 00000000/00000002)"},
    };
    ASSERT_EQ(m_xText.m_axLines.size(), axExpected.size());
    for (u32 u = 0; u < axExpected.size(); ++u)
    {
        EXPECT_EQ(m_xText.m_axLines[u].sText, axExpected[u].sText) << u;
        EXPECT_EQ(m_xText.m_axLines[u].fX, axExpected[u].fX) << u;
        EXPECT_EQ(m_xText.m_axLines[u].fY, axExpected[u].fY) << u;
        EXPECT_EQ(m_xText.m_axLines[u].uColour, 0xFFFFFFFFu) << u;
    }
    EXPECT_EQ(xPosition.x, 10.0f);
    EXPECT_EQ(xPosition.y, 104.0f);

    // All off: red, and the children only with "Containers.Render.RenderOffInstances".
    pxRoot->UpdateState(Inputs({S_OFF}));
    // With the inputs off MESH_A is gone, but the inner collection persists. The root prints its
    // two lines in both rounds, and the inner collection adds two more once switched-off instances
    // are shown, giving 2 and then 4.
    for (bool bOffInstances : {false, true})
    {
        m_xText.m_axLines.clear();
        Kelto_Container_System::SetRenderOffInstances(bOffInstances);
        Kelto_Vector_2 x(0.0f, 0.0f);
        pxRoot->DebugDisplay(0xFFFFFFFFu, x);
        ASSERT_GE(m_xText.m_axLines.size(), 2u);
        EXPECT_EQ(m_xText.m_axLines[0].uColour, 0xFFFF0000u);
        EXPECT_EQ(m_xText.m_axLines.size(), bOffInstances ? 4u : 2u) << "the inner collection and its input line";
        if (bOffInstances)
        {
            EXPECT_EQ(m_xText.m_axLines[2].uColour, 0xFFFF0000u) << "a switched-off part";
        }
    }

    // The interface's label, then the tree below it.
    m_xText.m_axLines.clear();
    // The label is printed twice with the same text, so the tree starts at the third line and the
    // index 2 below depends on both being there.
    m_pxInterface->DebugRender();
    ASSERT_GE(m_xText.m_axLines.size(), 3u);
    const std::string sLabel = std::to_string(m_pxInterface->GetHandle()) + ": Client-Interface";
    EXPECT_EQ(m_xText.m_axLines[0].sText, sLabel);
    EXPECT_EQ(m_xText.m_axLines[1].sText, sLabel);
    EXPECT_EQ(m_xText.m_axLines[2].sText.substr(0, 14), "+ 00000000 - C");
}

TEST_F(ClientInstanceTest, SeveralInputsPrintTheirStatesSideBySide)
{
    // Neither state assigns a child, so the third input, S_ON, is there to show how a plain on
    // state prints beside named ones.
    AddClientCollection({ROOT, {MESH_A}, 0, 0, 3, {{STATE_X, {}}, {STATE_Y, {}}}});
    Kelto_ClientContainerInstance_Collection* pxRoot = Build(ROOT, {STATE_X, STATE_Y, S_ON});
    Kelto_Container_System::SetRenderStates(true);
    Kelto_Vector_2 xPosition(0.0f, 0.0f);
    pxRoot->DebugDisplay(0xFFFFFFFFu, xPosition);
    ASSERT_GE(m_xText.m_axLines.size(), 7u);
    const struct
    {
        f32 fX;
        f32 fY;
        const char* szText;
    } axExpected[] = {
        {40, 14, "> I/P State(s) = 51A7B108"}, {40, 28, "> O/P State(s) = 51A7B108"}, {334, 14, ", 51A7B109"},
        {334, 28, ", 51A7B109"},                {474, 14, ", 00000DDF"},               {474, 28, ", 00000DDF"},
    };
    for (u32 u = 0; u < 6; ++u)
    {
        EXPECT_EQ(m_xText.m_axLines[u + 1].sText, axExpected[u].szText) << u;
        EXPECT_EQ(m_xText.m_axLines[u + 1].fX, axExpected[u].fX) << u;
        EXPECT_EQ(m_xText.m_axLines[u + 1].fY, axExpected[u].fY) << u;
    }
    EXPECT_EQ(m_xText.m_axLines[7].fY, 42.0f) << "the part's line after both rows";
}
} // namespace clientinstance_test
