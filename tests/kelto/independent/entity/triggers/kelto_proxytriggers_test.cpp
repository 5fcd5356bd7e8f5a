/*
 * Runs three kinds of trigger entity through real chunks and messages: a proxy with a list of
 * targets, a volume that forwards to what stands inside it, and a volume that applies damage and
 * follows a parent. Helpers build a chunk byte by byte for a chosen version, read it into a new
 * entity and call PostLoadInitialise, after which messages or update passes drive it. Recording
 * targets and containers append what reaches them to one shared log, which a test empties each
 * time it reads it. The fixture clears that log and destroys the entities around each test, so
 * GUIDs can be used again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_multidamagevolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxytrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_proxyvolume.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// Base GUIDs. Tests take further ones by adding a small offset, such as PROXY + 1 or B + 5, so new
// base values need room after them.
const u32 PROXY = 25000;
const u32 A = 25101, B = 25102;
// Differs from the counted trigger class, which the filter and class-set cases use as the other
// class.
const u16 TARGET_CLASS = KeltoEntityClass_TimeTrigger;
const u32 PROPERTY_POSITION = 0x02A6AF24;
typedef Kelto_ServerEntity_ProxyTrigger Proxy;
typedef Kelto_ServerEntity_ProxyVolume ProxyVolume;

// What reached the recording targets, in order: (receiver, message).
std::vector<std::pair<u32, SeenMessage>>& ProxyReceived()
{
    // One log for the whole test binary, so entries left by one test would be seen by the next
    // unless SetUp cleared them.
    static std::vector<std::pair<u32, SeenMessage>> s_ax;
    return s_ax;
}

// Swapping with an empty vector hands over the log and clears it in one step, so each call returns
// just what arrived since the last one.
std::vector<std::pair<u32, SeenMessage>> TakeReceived()
{
    std::vector<std::pair<u32, SeenMessage>> ax;
    ax.swap(ProxyReceived());
    return ax;
}

// A target that records what reaches it, stands where the test puts it and, when asked,
// lets the server entity handle the message as well (destruction).
class Target : public TestServerEntity
{
public:
    Target(u16 usClass, u32 uGuid, bool bPassToBase = false) : TestServerEntity(usClass, uGuid)
    {
        // The lambda captures nothing and tells targets apart by the GUID of the entity it is
        // given, so one recorder serves any number of targets.
        m_pfnOnMessage = [](TestServerEntity* px, Kelto_Message* pxMessage) {
            ProxyReceived().emplace_back(px->GetGuid(), See(pxMessage));
        };
        m_bPassToBase = bPassToBase;
    }
    bool GetProperty(u32 uID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override
    {
        // The position is offered as a property only for kind 1. Kind 0 falls through to the base
        // class, which is how a test gets an entity without the property.
        if (uID == PROPERTY_POSITION && m_iPositionKind == 1)
        {
            rxOut = Kelto_Any_Type(m_xPosition);
            return true;
        }
        if (uID == PROPERTY_POSITION && m_iPositionKind == 2)
        {
            // An integer where a vector is expected. The call still returns true, so the caller
            // has to look at the type of the answer and not just at its success.
            rxOut = Kelto_Any_Type((s32)7);
            return true;
        }
        return TestServerEntity::GetProperty(uID, rxOut, xArgument);
    }
    // Answers whatever the kind is, with the origin by default. A target without a usable
    // "Position" property therefore still has a position by this route.
    bool GetPosition(Kelto_Vector_3& rx) override
    {
        rx = m_xPosition;
        return true;
    }
    // 0: no "Position"; 1: a vector; 2: something else.
    int m_iPositionKind = 0;
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
};

// Makes a target whose property and GetPosition agree. Callers do not delete the result;
// destroying the entities of the test does that.
Target* Placed(u16 usClass, u32 uGuid, const Kelto_Vector_3& xAt, bool bPassToBase = false)
{
    Target* px = new Target(usClass, uGuid, bPassToBase);
    px->m_iPositionKind = 1;
    px->m_xPosition = xAt;
    return px;
}

// Lays out a proxy chunk: version, the server entity part from version 1 on, one word, the class
// filter, the target count and the targets. The word means the active state in versions 0 and 1
// and the flags in version 2. For version 0, bActive and bEvents have no effect, as that part is
// not written.
std::vector<u8> ProxyChunk(s32 iVersion, u32 uWord, s32 iFilter, const std::vector<u32>& auTargets, bool bActive = true,
                           bool bEvents = false, u32 uCount = 0xFFFFFFFF)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iVersion;
        if (iVersion >= 1)
            ServerEntityPart(x, bActive, bEvents);
        // The default uCount stands for "use the real size". Another value is written as it is, so
        // a chunk can claim 1000 targets and carry two.
        x << uWord << iFilter << (uCount == 0xFFFFFFFF ? (u32)auTargets.size() : uCount);
        for (u32 u : auTargets)
            x << u;
    });
}

// Follows the loading order: create, read the chunk, then PostLoadInitialise. Targets to be
// watched are created before this call in the tests, since the watch is in place on them when it
// returns.
Proxy* MakeProxy(u32 uGuid, const std::vector<u8>& aucChunk)
{
    Proxy* px = static_cast<Proxy*>(Proxy::Create(uGuid));
    Read(*px, aucChunk);
    px->PostLoadInitialise();
    return px;
}

std::vector<u32> Targets(const Proxy& rx)
{
    // Keeps the order of the list, because callers compare it exactly and {A, B} is not the same
    // result as {B, A}.
    std::vector<u32> au;
    for (Kelto_LinkList_Node<u32>* px = rx.GetTargets().GetHead(); px; px = px->GetNext())
        au.push_back(px->GetValue());
    return au;
}

// The sender is the server's GUID, so a forwarded message that carries another sender shows that
// the proxy replaced it.
void Send(u16 usID, u32 uTo)
{
    kelto_network_test::Send(usID, uTo, KELTO_GUID_SERVER);
}

// uSize is the data size the message is given. Passing 2 makes a message too short to hold the
// target GUID.
void SendWord(u16 usID, u32 uTo, u32 uWord, u32 uSize = 4)
{
    SendWords(usID, uTo, KELTO_GUID_SERVER, {uWord}, uSize);
}

class ProxyTriggerTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        ProxyReceived().clear();
    }
    void TearDown() override
    {
        // Entities go before the base fixture is torn down, while what it set up is still there
        // for their destructors.
        Kelto_Entity_System::DestroyAllEntities();
        TriggerFixture::TearDown();
    }
};
} // namespace

TEST_F(ProxyTriggerTest, AnActiveProxyForwardsToItsTargetsAndItsOwnPairSwitchesIt)
{
    new Target(TARGET_CLASS, A);
    new Target(TARGET_CLASS, B);
    Proxy* px = MakeProxy(PROXY, ProxyChunk(2, 0, 0, {A, B}));
    EXPECT_FALSE(px->IsInUpdatableList());

    Send(KELTO_MSG_TRIGGER, PROXY);
    std::vector<std::pair<u32, SeenMessage>> ax = TakeReceived();
    // Two copies from one message, in the order of the target list.
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_EQ(ax[0].first, A);
    EXPECT_EQ(ax[1].first, B);
    for (const auto& x : ax)
    {
        EXPECT_EQ(x.second.usID, KELTO_MSG_TRIGGER);
        // The copies name the proxy as their sender, not the server that sent the original.
        EXPECT_EQ(x.second.uFrom, PROXY);
    }

    // Inactive: nothing goes through, and an ordinary activation is not its own.
    Send(KELTO_MSG_PROXY_DEACTIVATE, PROXY);
    EXPECT_FALSE(px->IsActive());
    Send(KELTO_MSG_TRIGGER, PROXY);
    // This is not forwarded either: an inactive proxy drops the ordinary pair like other messages,
    // and only its own pair can wake it.
    Send(KELTO_MSG_ACTIVATE, PROXY);
    EXPECT_TRUE(TakeReceived().empty());
    EXPECT_FALSE(px->IsActive());
    Send(KELTO_MSG_PROXY_ACTIVATE, PROXY);
    EXPECT_TRUE(px->IsActive());
    Send(KELTO_MSG_DEACTIVATE, PROXY);
    // While the proxy is active, an ordinary deactivation is just one more message to pass on:
    // both targets get it and the proxy stays active.
    EXPECT_EQ(TakeReceived().size(), 2u);
    EXPECT_TRUE(px->IsActive());

    // Editing the list.
    struct Case
    {
        u16 usID;
        u32 uTarget;
        std::vector<u32> auAfter;
    } axCases[] = {
        {KELTO_MSG_PROXY_ADDTARGET, A, {A, B}},
        {KELTO_MSG_PROXY_REMOVETARGET, A, {B}},
        {KELTO_MSG_PROXY_ADDTARGET, A, {B, A}},
        {KELTO_MSG_PROXY_ADDTARGET, 31999, {B, A}},
        {KELTO_MSG_PROXY_SETTARGET, B, {B}},
        {KELTO_MSG_PROXY_SETTARGET, KELTO_GUID_UNREGISTERED, {}},
        {KELTO_MSG_PROXY_ADDTARGET, A, {A}},
        {KELTO_MSG_PROXY_ADDTARGET, A, {A}},
    };
    // The rows run in turn on one proxy, so each starts from the list the last one left. From {A,
    // B}, removing A gives {B} and adding it again gives {B, A}, as new targets go to the end.
    // Adding a target twice changes nothing, nor does 31999, which belongs to no entity. Setting a
    // target replaces the whole list, and the unregistered GUID empties it.
    for (const Case& c : axCases)
    {
        SendWord(c.usID, PROXY, c.uTarget);
        EXPECT_EQ(Targets(*px), c.auAfter) << c.usID << " " << c.uTarget;
    }

    // Its own GUID, a short message and a target of the wrong class are refused with a report.
    Kelto_TestAssertCapture xCapture;
    SendWord(KELTO_MSG_PROXY_ADDTARGET, PROXY, PROXY);
    EXPECT_TRUE(xCapture.Has("cannot be its own target")) << xCapture.Text();
    SendWord(KELTO_MSG_PROXY_ADDTARGET, PROXY, B, 2);
    EXPECT_TRUE(xCapture.Has("2 bytes of data, 4 needed")) << xCapture.Text();
    // The list is still the {A} left by the last row, so neither refused message changed it.
    EXPECT_EQ(Targets(*px), (std::vector<u32>{A}));
    // This filter admits counted triggers, while A is of the time trigger class. The report names
    // A as 25101 and PROXY + 1 as 25001.
    Proxy* pxFiltered = MakeProxy(PROXY + 1, ProxyChunk(2, 0, KeltoEntityClass_CountedTrigger, {}));
    SendWord(KELTO_MSG_PROXY_ADDTARGET, PROXY + 1, A);
    EXPECT_TRUE(xCapture.Has("Target guid '25101' that is being added to proxy '25001' is of the wrong type"))
        << xCapture.Text();
    EXPECT_TRUE(Targets(*pxFiltered).empty());

    // A destroyed proxy passes nothing on.
    px->MarkForDestruction();
    Send(KELTO_MSG_TRIGGER, PROXY);
    EXPECT_TRUE(TakeReceived().empty());
}

TEST_F(ProxyTriggerTest, AWatchingProxyFiresAgainWhatItsTargetsFire)
{
    Target* pxT1 = new Target(TARGET_CLASS, A);
    Target* pxT2 = new Target(TARGET_CLASS, B);
    // Watching needs two things in the chunk: the flag and an event table. Each target then stores
    // the GUID of its watcher.
    Proxy* px = MakeProxy(PROXY, ProxyChunk(2, Proxy::FLAG_WATCHING, 0, {A, B}, true, true));
    EXPECT_TRUE(px->IsWatching());
    EXPECT_EQ(pxT1->GetProxyTriggerGuid(), PROXY);
    EXPECT_EQ(pxT2->GetProxyTriggerGuid(), PROXY);
    // Its own activation fires nothing: the table speaks for the targets.
    EXPECT_TRUE(TakeBlocks().empty());

    // The target calls its watcher, which runs the same event from its own table: event 2 fired
    // here comes out as one block 2.
    pxT1->FireEvent(2);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{2}));
    pxT2->FireEvent(2);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{2}));
    Send(KELTO_MSG_PROXY_DEACTIVATE, PROXY);
    // The target still fires, but an inactive watcher lets nothing out.
    pxT1->FireEvent(2);
    EXPECT_TRUE(TakeBlocks().empty());
    Send(KELTO_MSG_PROXY_ACTIVATE, PROXY);

    // Removal and replacement undo the watch.
    SendWord(KELTO_MSG_PROXY_REMOVETARGET, PROXY, A);
    EXPECT_EQ(pxT1->GetProxyTriggerGuid(), (u32)KELTO_GUID_UNREGISTERED);
    // The list was {B} at this point. Replacing it with {A} must both release B and start watching
    // A, or B would go on firing the proxy.
    SendWord(KELTO_MSG_PROXY_SETTARGET, PROXY, A);
    EXPECT_EQ(pxT1->GetProxyTriggerGuid(), PROXY);
    EXPECT_EQ(pxT2->GetProxyTriggerGuid(), (u32)KELTO_GUID_UNREGISTERED);

    // The flag without an event table watches nothing but still forwards.
    Target* pxT3 = new Target(TARGET_CLASS, A + 10);
    MakeProxy(PROXY + 1, ProxyChunk(2, Proxy::FLAG_WATCHING, 0, {A + 10}, true, false));
    EXPECT_EQ(pxT3->GetProxyTriggerGuid(), (u32)KELTO_GUID_UNREGISTERED);
    Send(KELTO_MSG_TRIGGER, PROXY + 1);
    // The message still arrives once, so forwarding does not depend on the watch.
    EXPECT_EQ(TakeReceived().size(), 1u);
}

TEST_F(ProxyTriggerTest, WatcherChainsThatComeBackStop)
{
    Kelto_TestAssertCapture xCapture;
    // A proxy that names itself is refused that target.
    Proxy* pxSelf = MakeProxy(PROXY, ProxyChunk(2, Proxy::FLAG_WATCHING, 0, {PROXY}, true, true));
    EXPECT_TRUE(Targets(*pxSelf).empty());
    EXPECT_TRUE(xCapture.Has("cannot be its own target")) << xCapture.Text();
    EXPECT_EQ(pxSelf->GetProxyTriggerGuid(), (u32)KELTO_GUID_UNREGISTERED);

    // Two proxies watching each other: each fires once, then the chain is stopped with a report.
    Proxy* pxOne = static_cast<Proxy*>(Proxy::Create(PROXY + 1));
    Proxy* pxTwo = static_cast<Proxy*>(Proxy::Create(PROXY + 2));
    Read(*pxOne, ProxyChunk(2, Proxy::FLAG_WATCHING, 0, {PROXY + 2}, true, true));
    Read(*pxTwo, ProxyChunk(2, Proxy::FLAG_WATCHING, 0, {PROXY + 1}, true, true));
    pxOne->PostLoadInitialise();
    pxTwo->PostLoadInitialise();
    // The stored GUID is that of the watcher: the second proxy lists the first as a target, so the
    // first one holds PROXY + 2.
    EXPECT_EQ(pxOne->GetProxyTriggerGuid(), PROXY + 2);
    EXPECT_EQ(pxTwo->GetProxyTriggerGuid(), PROXY + 1);
    pxOne->FireEvent(2);
    // The first proxy fires block 2, its watcher fires block 2 in turn, and the step back to the
    // first is cut off. Without that stop the two would call each other without end.
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{2, 2}));
    EXPECT_TRUE(xCapture.Has("watches a chain that comes back to it")) << xCapture.Text();
}

TEST_F(ProxyTriggerTest, ProxyChunksOldAndNew)
{
    // Versions 0 and 1 keep the initial active state where the flags now are.
    struct Case
    {
        s32 iVersion;
        u32 uWord;
        bool bPartActive;
        bool bActive;
        u32 uFlags;
    } axCases[] = {
        {0, 1, false, true, 0},
        {0, 0, true, false, 0},
        {1, 1, false, true, 0},
        {1, 0, true, false, 0},
        {2, 1, true, true, 1},
        {2, 0, false, false, 0},
    };
    u32 uGuid = PROXY;
    // In the version 1 rows the entity part says the opposite of the word, and the word wins: part
    // inactive with word 1 gives an active proxy. In version 2 the word 1 becomes flags 1 and the
    // entity part alone decides the active state.
    for (const Case& c : axCases)
    {
        Proxy* px = MakeProxy(uGuid++, ProxyChunk(c.iVersion, c.uWord, 7, {A, B}, c.bPartActive));
        EXPECT_EQ(px->IsActive(), c.bActive) << c.iVersion << " " << c.uWord;
        EXPECT_EQ(px->GetFlags(), c.uFlags) << c.iVersion;
        EXPECT_EQ(px->GetClassificationFilter(), 7);
        // No entity has these GUIDs in this test, yet both stay in the list. Loading keeps targets
        // it cannot find, unlike an add message.
        EXPECT_EQ(Targets(*px), (std::vector<u32>{A, B}));
    }

    Kelto_TestAssertCapture xCapture;
    // The helper writes version 3 in the layout of version 2. The newer version is reported but
    // still read, so target A arrives.
    Proxy* pxNewer = MakeProxy(uGuid++, ProxyChunk(3, 1, 0, {A}));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version 3 for proxy trigger")) << xCapture.Text();
    EXPECT_EQ(Targets(*pxNewer), (std::vector<u32>{A}));
    Proxy* pxTooMany = MakeProxy(uGuid++, ProxyChunk(2, 0, 0, {A, B}, true, false, 1000));
    EXPECT_TRUE(xCapture.Has("1000 targets do not fit in its chunk")) << xCapture.Text();
    // The whole list is refused, including the two GUIDs that are really there, because the count
    // cannot be right for the size of the chunk.
    EXPECT_TRUE(Targets(*pxTooMany).empty());

    // The source was read from a version 3 chunk. Its written form must load with the same flags,
    // target and active state.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { pxNewer->WriteToChunkStream(x); });
    Proxy* pxCopy = MakeProxy(uGuid++, auc);
    EXPECT_EQ(pxCopy->GetFlags(), 1u);
    EXPECT_EQ(Targets(*pxCopy), (std::vector<u32>{A}));
    EXPECT_TRUE(pxCopy->IsActive());
}

// ---------------------------------------------------------------------------
// Proxy volume

namespace
{
const u32 PV_ROOT = 0x51A7B000u;
const u32 PV_MESH = 0x51A7B002u;
const u32 PV_BANK = 0x51A7B00Du;

// The client containers' bodies, by container GUID and part.
class ContainerBodies : public Kelto_ServerEntity_Container_ClientSide
{
public:
    bool GetPhysicsEntries(u32 uGuid, std::vector<PhysicsEntry>& rax) override
    {
        // An unknown GUID gets an empty list and the call still succeeds, which gives the case of
        // a container whose parts have no bodies.
        rax = m_xBodies[uGuid];
        return true;
    }
    bool GetBlockingParts(u32, Kelto_Container_UniqueID, std::vector<BlockingPart>&) override { return false; }
    bool GetMeshAnimationTime(u32, Kelto_Container_UniqueID, f32&) override { return false; }
    const Kelto_ClientContainerInstance* FindClientInstance(u32, Kelto_Container_UniqueID) override { return nullptr; }
    std::map<u32, std::vector<PhysicsEntry>> m_xBodies;
};

// A container that records what reaches it, with its tree (root 0, meshes 0x01 and 0x02) at its base.
class RecordingContainer : public Kelto_ServerEntity_Container
{
public:
    RecordingContainer(u32 uGuid, u32 uHash, const Kelto_Vector_3& xBase) : Kelto_ServerEntity_Container(uGuid)
    {
        // The hash picks the container tree. PV_ROOT finds the one added by
        // AddProxyVolumeContainers, while a hash that was never added leaves the container without
        // a tree.
        SetContainerHash(uHash);
        SetInputState(Kelto_Container_InputState(Kelto_ContainerState::uON_STATE_HASH));
        PostLoadInitialise();
        Teleport(xBase, Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), false);
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The base class is not called, so a message is recorded here and has no effect on the
        // container.
        ProxyReceived().emplace_back(GetGuid(), See(pxMessage));
        return true;
    }
};

// Adds the mesh first and then the collection that refers to it. An ASSERT that fails here leaves
// this function only; the calling test goes on.
void AddProxyVolumeContainers()
{
    Kelto_Container_System::GetSet().Clear();
    Kelto_Resource_System::CreateResourceBank(PV_BANK, "Proxy volume containers", 3);
    ASSERT_TRUE(container_test::AddPart(KeltoContainerClass_Mesh, PV_MESH));
    std::vector<u8> auc = container_test::Bytes([](Kelto_Chunk_Stream& s) {
        // The one mesh is listed twice, which gives the tree two parts without a second mesh
        // container.
        s << (s32)4 << 0u << (u32)1 << (u32)2 << PV_MESH << PV_MESH;
        s << (u32)1 << 0u << (u32)1 << 0u;
        s << (s32)1 << 0u << (u32)1;
        container_test::WriteBase(s, PV_ROOT);
    });
    std::unique_ptr<Kelto_Container_Collection> px =
        container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    // On failure the ASSERT returns and the unique_ptr deletes the collection. Once it has been
    // added, the container system holds it, so release() must follow or it would be deleted twice.
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

void RemoveProxyVolumeContainers()
{
    // Undoes AddProxyVolumeContainers, so later tests find neither the bank nor the containers.
    Kelto_Resource_System::DestroyResourceBank(PV_BANK);
    Kelto_Container_System::GetSet().Clear();
}

// A unit-radius-5 sphere at the origin, and the class set.
std::vector<u8> ProxyVolumeChunk(u32 uVersion, const std::vector<u16>& ausTypes, u32 uOperation,
                                 u32 uCollectionVersion = 1, u32 uCount = 0xFFFFFFFF)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        ServerEntityPart(x, true, false);
        Kelto_VolumeGroup xGroup;
        Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
        pxSphere->SetRadius(5.0f);
        xGroup.AddVolume(pxSphere);
        xGroup.Write(x, false);
        // Chunks below version 2 end after the volume group, so for them the class list and the
        // operation passed in are ignored.
        if (uVersion >= 2)
        {
            // As in ProxyChunk, a given count replaces the real one and lets the list claim more
            // entries than follow it.
            x << uCollectionVersion << (uCount == 0xFFFFFFFF ? (u32)ausTypes.size() : uCount);
            for (u16 us : ausTypes)
                x << us;
            x << uOperation;
        }
    });
}

ProxyVolume* MakeProxyVolume(u32 uGuid, const std::vector<u8>& auc)
{
    ProxyVolume* px = static_cast<ProxyVolume*>(ProxyVolume::Create(uGuid));
    Read(*px, auc);
    px->PostLoadInitialise();
    return px;
}

// Empties the log as well, so calling it twice for one message gives an empty second result. GUIDs
// come in order of arrival; callers that expect more than one sort them.
std::vector<u32> Receivers()
{
    std::vector<u32> au;
    for (const auto& x : TakeReceived())
        au.push_back(x.first);
    return au;
}
} // namespace

TEST_F(ProxyTriggerTest, AProxyVolumeForwardsToWhatStandsInsideIt)
{
    // The volume is a sphere of radius 5 at the origin, so a distance of 1 is inside and 9 is
    // outside.
    const Kelto_Vector_3 xIn(1.0f, 0.0f, 0.0f), xOut(9.0f, 0.0f, 0.0f);
    // Excluding an empty set leaves no class out.
    ProxyVolume* pxVolume = MakeProxyVolume(PROXY, ProxyVolumeChunk(2, {}, ProxyVolume::OPERATION_EXCLUDE));
    EXPECT_TRUE(ProxyVolume::GetList().FindEntity(PROXY));
    // Nothing inside: no effect.
    Send(KELTO_MSG_TRIGGER, PROXY);
    EXPECT_TRUE(TakeReceived().empty());

    Placed(TARGET_CLASS, A, xIn);
    Placed(KeltoEntityClass_CountedTrigger, B, xIn);
    Placed(TARGET_CLASS, B + 1, xOut);
    // This target and the next would answer GetPosition with the origin, which is inside the
    // sphere. That neither receives the message shows that the volume goes by the property.
    new Target(TARGET_CLASS, B + 2); // no "Position"
    Target* pxOdd = new Target(TARGET_CLASS, B + 3);
    pxOdd->m_iPositionKind = 2; // "Position" that is not a vector
    Placed(KeltoEntityClass_PhysicsObject, B + 4, xIn); // a physics object without its physical object
    Placed(KeltoEntityClass_Container, B + 5, xIn);     // no container parts yet: no instance

    // Built by hand because Send fixes the sender. The test needs a sender and a delivery setting
    // it can recognise in the copies.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0);
    pxMessage->SetToGuid(PROXY);
    pxMessage->SetFromGuid(4321);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, false);
    std::vector<std::pair<u32, SeenMessage>> ax = TakeReceived();
    std::vector<u32> auGot;
    for (const auto& x : ax)
    {
        auGot.push_back(x.first);
        // Unlike the proxy with a target list, the volume leaves the original sender in place.
        EXPECT_EQ(x.second.uFrom, 4321u);
        EXPECT_TRUE(x.second.bGuaranteed);
    }
    // The order in which the volume visits entities is not part of what is tested.
    std::sort(auGot.begin(), auGot.end());
    EXPECT_EQ(auGot, (std::vector<u32>{A, B}));

    // Leaving a class out, and then only that class.
    pxVolume->SetSpecifiedEntityTypes({KeltoEntityClass_CountedTrigger}, ProxyVolume::OPERATION_EXCLUDE);
    Send(KELTO_MSG_TRIGGER, PROXY);
    // Of A and B, the two that got the first message, B is the counted trigger. Excluding its
    // class leaves A, and the opposite operation below leaves B.
    EXPECT_EQ(Receivers(), (std::vector<u32>{A}));
    pxVolume->SetSpecifiedEntityTypes({KeltoEntityClass_CountedTrigger}, ProxyVolume::OPERATION_ONLY);
    Send(KELTO_MSG_TRIGGER, PROXY);
    EXPECT_EQ(Receivers(), (std::vector<u32>{B}));
    Kelto_TestAssertCapture xCapture;
    // An operation that is not recognised is reported and the class test then passes, so a bad
    // value does not silence the volume.
    pxVolume->SetSpecifiedEntityTypes({KeltoEntityClass_CountedTrigger}, 2);
    EXPECT_TRUE(pxVolume->PassesClassTest(KeltoEntityClass_CountedTrigger));
    EXPECT_TRUE(xCapture.Has("Unexpected value for \"m_uSpecifiedEntityTypeOperation\".")) << xCapture.Text();
}

TEST_F(ProxyTriggerTest, AProxyVolumeAddressesContainersWhollyInsideAndDestroysWhatIsInside)
{
    const Kelto_Vector_3 xIn(1.0f, 0.0f, 0.0f), xOut(9.0f, 0.0f, 0.0f);
    AddProxyVolumeContainers();
    ContainerBodies xBodies;
    // The system now points at a local object, so it has to be set back to null before this test
    // returns.
    Kelto_ServerEntity_Container_ClientSide::Set(&xBodies);
    Kelto_Physics_System::Initialise();
    auto BodyAt = [](const Kelto_Vector_3& xAt) {
        Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        pxBody->SetPosition(xAt);
        return pxBody;
    };
    // The set holds the container class alone, so the plain target placed inside further down must
    // receive nothing.
    MakeProxyVolume(PROXY, ProxyVolumeChunk(2, {KeltoEntityClass_Container}, ProxyVolume::OPERATION_ONLY));
    // Parts inside, the base inside: wholly inside.
    xBodies.m_xBodies[A] = {{0x01, BodyAt(xIn)}, {0x02, BodyAt(Kelto_Vector_3(0.0f, 2.0f, 0.0f))}};
    new RecordingContainer(A, PV_ROOT, xIn);
    // One part outside.
    xBodies.m_xBodies[B] = {{0x01, BodyAt(xIn)}, {0x02, BodyAt(xOut)}};
    new RecordingContainer(B, PV_ROOT, xIn);
    // Parts without bodies stand at the base; the base outside.
    new RecordingContainer(B + 1, PV_ROOT, xIn);
    new RecordingContainer(B + 4, PV_ROOT, xOut);
    // No tree.
    new RecordingContainer(B + 2, 0x51A7B0FFu, xIn);
    Placed(TARGET_CLASS, B + 3, xIn);
    {
        // Takes in whatever reports this message raises; the test does not look at them.
        Kelto_TestAssertCapture xReports;
        Send(KELTO_MSG_TRIGGER, PROXY);
    }
    std::vector<u32> au = Receivers();
    std::sort(au.begin(), au.end());
    // A has its parts and base inside. B + 1 has no bodies, so its parts count as standing at the
    // base, which is inside.
    EXPECT_EQ(au, (std::vector<u32>{A, B + 1}));
    // Undone in order: the system lets go of the local bodies object, then entities are destroyed
    // before the physics objects and the physics system they may use.
    Kelto_ServerEntity_Container_ClientSide::Set(nullptr);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
    RemoveProxyVolumeContainers();

    // Destruction reaches what is inside; the proxy volume stays.
    Kelto_Entity_System::DestroyAllEntities();
    ProxyVolume* pxVolume = MakeProxyVolume(PROXY, ProxyVolumeChunk(2, {}, ProxyVolume::OPERATION_EXCLUDE));
    // The message is passed to the base class here. Without that the target would only record the
    // destruct message and never be marked.
    Target* pxInside = Placed(TARGET_CLASS, A, xIn, true);
    Target* pxOutside = Placed(TARGET_CLASS, B, xOut, true);
    Send(KELTO_MSG_DESTRUCT, PROXY);
    EXPECT_TRUE(pxInside->IsMarkedForDestruction());
    EXPECT_FALSE(pxOutside->IsMarkedForDestruction());
    // The volume treats the destruct message as one to hand on and does not apply it to itself.
    EXPECT_FALSE(pxVolume->IsMarkedForDestruction());
}

TEST_F(ProxyTriggerTest, AProxyVolumeLeavesOutPhysicsObjectsWithBitSeven)
{
    Kelto_Physics_System::Initialise();
    // A physics object whose physical object stands inside.
    class PhysicsObject : public Kelto_ServerEntity_PhysicalObject
    {
    public:
        explicit PhysicsObject(u32 uGuid)
            : Kelto_Entity_Server(KeltoEntityClass_PhysicsObject, uGuid),
              Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicsObject, uGuid)
        {
        }
        bool GetProperty(u32 uID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override
        {
            if (uID == PROPERTY_POSITION)
            {
                rxOut = Kelto_Any_Type(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
                return true;
            }
            return Kelto_ServerEntity_PhysicalObject::GetProperty(uID, rxOut, xArgument);
        }
        bool HandleMessage(Kelto_Message* pxMessage) override
        {
            ProxyReceived().emplace_back(GetGuid(), See(pxMessage));
            return true;
        }
    };
    MakeProxyVolume(PROXY, ProxyVolumeChunk(2, {}, ProxyVolume::OPERATION_EXCLUDE));
    new PhysicsObject(A);
    PhysicsObject* pxHidden = new PhysicsObject(B);
    // The bit is added to the flags already set, so bit 7 is the one difference between this
    // object and the one that gets the message.
    pxHidden->SetFlags(pxHidden->GetFlags() | 0x80);
    // Drops anything recorded while the objects were being made, so that the check below sees this
    // one message.
    TakeReceived();
    Send(KELTO_MSG_TRIGGER, PROXY);
    EXPECT_EQ(Receivers(), (std::vector<u32>{A}));
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
}

TEST_F(ProxyTriggerTest, ProxyVolumeChunks)
{
    ProxyVolume* pxOld = MakeProxyVolume(PROXY, ProxyVolumeChunk(1, {}, 0));
    // A version 1 chunk has no class set, so the list stays empty and the operation is 0. The
    // volume group is still read: the point at 4 lies within the radius of 5.
    EXPECT_TRUE(pxOld->GetSpecifiedEntityTypes().empty());
    EXPECT_EQ(pxOld->GetOperation(), 0u);
    EXPECT_TRUE(pxOld->GetVolumeGroup().ContainsPoint(Kelto_Vector_3(4.0f, 0.0f, 0.0f)));

    ProxyVolume* pxNew = MakeProxyVolume(PROXY + 1, ProxyVolumeChunk(2, {83, 7}, 1));
    // The classes keep the order they had in the chunk; they are not sorted.
    EXPECT_EQ(pxNew->GetSpecifiedEntityTypes(), (std::vector<u16>{83, 7}));
    EXPECT_EQ(pxNew->GetOperation(), 1u);
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { pxNew->WriteToChunkStream(x); });
    // Compares the bytes, so a change to the order, size or version of any written field shows up
    // here, even if the reader was changed to match.
    EXPECT_EQ(auc, ProxyVolumeChunk(2, {83, 7}, 1));

    Kelto_TestAssertCapture xCapture;
    struct Case
    {
        std::vector<u8> auc;
        const char* szReport;
    } axCases[] = {
        {ProxyVolumeChunk(3, {83}, 1), "Unknown chunk version (3), max version recognised is 2"},
        {ProxyVolumeChunk(0, {83}, 1), "This chunk version (0) is no longer supported"},
        {ProxyVolumeChunk(2, {83}, 1, 2), "Unexpected chunk-version found when reading collection"},
        {ProxyVolumeChunk(2, {83}, 1, 1, 100000), "100000 entity types do not fit in its chunk"},
    };
    u32 uGuid = PROXY + 2;
    // One capture collects the reports of all rows, which works because the expected texts differ.
    // In each row the entity is still created, and the class list stays empty even where one class
    // was really written, such as 83 under collection version 2.
    for (const Case& c : axCases)
    {
        ProxyVolume* px = MakeProxyVolume(uGuid++, c.auc);
        EXPECT_TRUE(xCapture.Has(c.szReport)) << c.szReport << ": " << xCapture.Text();
        EXPECT_TRUE(px->GetSpecifiedEntityTypes().empty()) << c.szReport;
    }
}

// ---------------------------------------------------------------------------
// Multi-damage volume

namespace
{
class DamageVolume : public Kelto_ServerEntity_MultiDamageVolume
{
public:
    explicit DamageVolume(u32 uGuid) : Kelto_ServerEntity_MultiDamageVolume(KeltoEntityClass_MultiDamageVolume, uGuid) {}
    // Counts calls instead of harming anything, so a test can tell how many passes applied damage.
    void ApplyDamage() override { ++m_uDamaged; }
    u32 m_uDamaged = 0;
};

class Parent : public Kelto_ServerEntity_PhysicalObject
{
public:
    explicit Parent(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    // Position and orientation come from plain members, so a test can move or turn the parent
    // between passes without a physics body.
    Kelto_Vector_3 GetPosition() const override { return m_xPosition; }
    Kelto_Matrix_3x3 GetOrientation() const override { return m_xOrientation; }
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xOrientation{Kelto_Maths::IdentityMatrix3x3};
};

// The activatable part, then the volume's own of the version given: a unit sphere at the
// origin (version 0: one old cuboid from -1 to 1).
std::vector<u8> DamageChunk(s32 iVersion, u32 uFlags, u32 uParent, bool bActive = true, s32 iOldCount = 1)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        ServerEntityPart(x, bActive, false);
        x << iVersion << (s32)0x55 << uFlags;
        // Version 0 alone has a volume count, and it comes before the damage amount.
        if (iVersion == 0)
            x << iOldCount;
        x << 12.5f;
        // From version 2 on: the parent's GUID, then a zero position and an identity rotation for
        // the parent. Following starts from these values, so a parent at x = 2 moves the volumes
        // by 2.
        if (iVersion >= 2)
            x << uParent << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
        if (iVersion == 0)
        {
            // The extents of one cuboid as minimum and maximum per axis, then an identity
            // rotation. Just one is written whatever iOldCount says, so a count of 5000 asks for
            // more than the chunk holds.
            x << -1.0f << 1.0f << -1.0f << 1.0f << -1.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
            return;
        }
        Kelto_VolumeGroup xGroup;
        Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
        pxSphere->SetRadius(1.0f);
        xGroup.AddVolume(pxSphere);
        xGroup.Write(x, false);
    });
}

DamageVolume* MakeDamage(u32 uGuid, const std::vector<u8>& auc)
{
    // Uses new and not a Create function, because the counting subclass is the type that has to be
    // loaded.
    DamageVolume* px = new DamageVolume(uGuid);
    Read(*px, auc);
    px->PostLoadInitialise();
    return px;
}
} // namespace

TEST_F(ProxyTriggerTest, DamageVolumesFollowTheirParentWhileActive)
{
    Kelto_Physics_System::Initialise();
    const u32 PARENT = 25900;
    Parent* pxParent = new Parent(PARENT);
    pxParent->m_xPosition = Kelto_Vector_3(2.0f, 0.0f, 0.0f);

    DamageVolume* px = MakeDamage(PROXY, DamageChunk(2, 0, PARENT));
    EXPECT_EQ(px->GetDamageBits(), 0x55);
    EXPECT_EQ(px->GetDamageAmount(), 12.5f);
    Pass();
    EXPECT_EQ(px->m_uDamaged, 1u);
    // The sphere was loaded at the origin and now lies around the parent. The origin is 2 away
    // from its new centre, outside the radius of 1.
    EXPECT_TRUE(px->ContainsPoint(Kelto_Vector_3(2.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(px->ContainsPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(px->GetParentPosition(), Kelto_Vector_3(2.0f, 0.0f, 0.0f));

    // Inactive: no damage and no following; activated again it catches up in one step.
    Send(KELTO_MSG_DEACTIVATE, PROXY);
    pxParent->m_xPosition = Kelto_Vector_3(5.0f, 0.0f, 0.0f);
    Pass();
    Pass();
    EXPECT_EQ(px->m_uDamaged, 1u);
    EXPECT_TRUE(px->ContainsPoint(Kelto_Vector_3(2.0f, 0.0f, 0.0f)));
    Send(KELTO_MSG_ACTIVATE, PROXY);
    // The parent went from 2 to 5 while the volume was inactive. This one pass moves the sphere by
    // the whole 3 and applies damage once.
    Pass();
    EXPECT_EQ(px->m_uDamaged, 2u);
    EXPECT_TRUE(px->ContainsPoint(Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(px->ContainsPoint(Kelto_Vector_3(2.0f, 0.0f, 0.0f)));

    // Bit 4: a quarter turn of the parent turns the volumes about it.
    DamageVolume* pxTurning = MakeDamage(PROXY + 1, DamageChunk(2, Kelto_ServerEntity_MultiDamageVolume::VOLUME_FLAG_FOLLOW_PARENT_ROTATION, PARENT));
    // Moves the sphere away from the parent. A sphere centred on the point it turns about would
    // look the same after the turn.
    pxTurning->GetVolumeGroup().Translate(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    pxParent->m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xQuarterTurn(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
    pxParent->m_xOrientation = xQuarterTurn;
    Pass();
    Kelto_Quat xExpected;
    xExpected.FromMatrix(xQuarterTurn);
    // The expected place is worked out with the quaternion made from the same matrix, so the test
    // does not assume a direction of turn. The next check makes sure that the point really went
    // from the z axis to about 5 or -5 on x.
    const Kelto_Vector_3 xTurned = xExpected.RotateVector(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    EXPECT_GT(std::fabs(xTurned.x), 4.9f);
    EXPECT_TRUE(pxTurning->ContainsPoint(xTurned));
    // The old centre is about 7 away from the new one, so the sphere cannot cover both.
    EXPECT_FALSE(pxTurning->ContainsPoint(Kelto_Vector_3(0.0f, 0.0f, 5.0f)));
    EXPECT_TRUE(pxTurning->GetParentOrientation() == xExpected);

    // A missing parent is reported; the volumes stay.
    Kelto_TestAssertCapture xCapture;
    // No entity has this GUID. The pass must report it and leave the sphere where it was loaded.
    DamageVolume* pxOrphan = MakeDamage(PROXY + 2, DamageChunk(2, 0, PARENT + 1));
    Pass();
    EXPECT_TRUE(xCapture.Has("Could not find parent object from guid when updating volume trigger position"))
        << xCapture.Text();
    EXPECT_TRUE(pxOrphan->ContainsPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));

    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
}

TEST_F(ProxyTriggerTest, DamageVolumeChunksAndTheBoxConstructor)
{
    // Version 0: the old volumes, no parent, flag bits 0 and 1 cleared.
    DamageVolume* pxOld = MakeDamage(PROXY, DamageChunk(0, 0xFF, 0));
    // 0xFF without bits 0 and 1 is 0xFC. The version 1 chunk below carries the same flags and
    // keeps the full 0xFF.
    EXPECT_EQ(pxOld->GetVolumeFlags(), 0xFCu);
    EXPECT_EQ(pxOld->GetParent(), (u32)KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxOld->GetVolumeGroup().GetNumberOfVolumes(), 1u);
    EXPECT_TRUE(pxOld->ContainsPoint(Kelto_Vector_3(0.5f, 0.5f, 0.5f)));
    DamageVolume* pxOne = MakeDamage(PROXY + 1, DamageChunk(1, 0xFF, 0));
    EXPECT_EQ(pxOne->GetVolumeFlags(), 0xFFu);
    EXPECT_TRUE(pxOne->ContainsPoint(Kelto_Vector_3(0.5f, 0.0f, 0.0f)));

    Kelto_TestAssertCapture xCapture;
    DamageVolume* pxNegative = MakeDamage(PROXY + 2, DamageChunk(0, 0, 0, true, -1));
    EXPECT_TRUE(xCapture.Has("old volume count -1 refused")) << xCapture.Text();
    // A negative count is refused before it can be taken for a large unsigned number, and the
    // group stays empty.
    EXPECT_EQ(pxNegative->GetVolumeGroup().GetNumberOfVolumes(), 0u);
    MakeDamage(PROXY + 3, DamageChunk(0, 0, 0, true, 5000));
    EXPECT_TRUE(xCapture.Has("5000 cuboids do not fit")) << xCapture.Text();
    MakeDamage(PROXY + 4, DamageChunk(3, 0, 0));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version in Kelto_ServerEntity_MultiDamageVolume.")) << xCapture.Text();

    // Written at version 2 and read back.
    pxOne->SetParent(777);
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { pxOne->WriteToChunkStream(x); });
    DamageVolume* pxCopy = MakeDamage(PROXY + 5, auc);
    EXPECT_EQ(pxCopy->GetParent(), 777u);
    EXPECT_EQ(pxCopy->GetVolumeFlags(), 0xFFu);
    EXPECT_EQ(pxCopy->GetDamageAmount(), 12.5f);
    EXPECT_TRUE(pxCopy->ContainsPoint(Kelto_Vector_3(0.5f, 0.0f, 0.0f)));

    // The run-time constructor: one cuboid of the box, a GUID of its own, in the list.
    Kelto_ServerEntity_MultiDamageVolume* pxBox = new Kelto_ServerEntity_MultiDamageVolume(
        KeltoEntityClass_MultiDamageVolume, Kelto_Bounding_Box(0.0f, 2.0f, 0.0f, 2.0f, 0.0f, 2.0f), true);
    // No chunk is read for this volume, but PostLoadInitialise is still called before it is used.
    pxBox->PostLoadInitialise();
    EXPECT_NE(pxBox->GetGuid(), (u32)KELTO_GUID_UNREGISTERED);
    EXPECT_TRUE(pxBox->IsActive());
    ASSERT_EQ(pxBox->GetVolumeGroup().GetNumberOfVolumes(), 1u);
    EXPECT_EQ(pxBox->GetVolumeGroup().GetVolume(0)->GetClassification(), (s32)KELTO_VOLUME_CLASSIFICATION_CUBOID);
    EXPECT_TRUE(pxBox->ContainsPoint(Kelto_Vector_3(1.0f, 1.0f, 1.0f)));
    // The box runs from 0 to 2 on each axis, so x = 3 is outside and the point (1, 1, 1) is its
    // centre.
    EXPECT_FALSE(pxBox->ContainsPoint(Kelto_Vector_3(3.0f, 1.0f, 1.0f)));
    EXPECT_EQ(Kelto_ServerEntity_MultiDamageVolume::GetList().FindEntity(pxBox->GetGuid()), pxBox);
    // No result is checked; the call just has to get through the list with a volume in it.
    Kelto_ServerEntity_MultiDamageVolume::DoRenderDebugInfo();
}
