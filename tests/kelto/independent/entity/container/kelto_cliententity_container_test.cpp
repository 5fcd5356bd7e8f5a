/*
 * Drives a client container entity through the messages a server would send and checks the
 * instance tree, the stored values and the reports that result. Byte builders encode the records,
 * Deliver passes them to HandleMessage, and a recording subclass notes the order of calls and the
 * flags under which trees are built. The fixture registers a small set of nested definitions
 * first, since creation looks them up by hash. Stored health and shared mesh data outlive a tree
 * and are applied to the next one, so many tests destroy a tree and build it again. Flags, report
 * limiter, definitions and debug settings are static, so tests reset or restore them.
 */
#include "kelto/independent/entity/container/kelto_cliententity_container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_blueprint.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_pfx.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

// A named namespace: the batch files of this program join test files into one unit.
namespace cliententity_test
{
typedef Kelto_Vector_3 V;
using Flags = Kelto_ClientContainer_StaticFlags;

const u32 ROOT = 0x51A7B170u;
const u32 HEALTH = 0x51A7B171u;
const u32 INNER = 0x51A7B172u;
const u32 HEALTH_INNER = 0x51A7B173u;
const u32 PHYSICS = 0x51A7B174u;
const u32 BLUEPRINT = 0x51A7B175u;
const u32 PLAIN = 0x51A7B176u;
const u32 CLOSED = 0x51A7B177u;
const u32 OPEN = 0x51A7B178u;
const u32 BROKEN = 0x51A7B179u;
const u32 BANK = 0x51A7B17Au;
const u32 ACTION_HASH = 0x51A7B17Bu;
const u32 CACHE_HASH = 0x51A7B17Cu;
const u32 EVENTS = 0x51A7B17Du;
const u32 BP_TYPE = 0x4B4DE38Du;
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;
const u32 S_OFF = Kelto_ContainerState::uOFF_STATE_HASH;
// Further entities in a test take GUID + 1 and up. Two expected texts contain the number in
// decimal, "12200: Client-Container" and "entity 12201.", so changing it means changing those as
// well.
const u32 GUID = 12200;
// Unique IDs in ROOT: health 0x01, inner 0x02 (its health 0x0201, physics 0x0202), blueprint 0x03.
const u32 ID_HEALTH = 0x01;
const u32 ID_INNER = 0x02;
// An ID is the path to the part, one byte for each level, counting children from 1. The first
// child of part 0x02 is therefore 0x02 * 256 + 1 = 0x0201, and the order of the hashes in SetUp
// fixes all these values.
const u32 ID_INNER_HEALTH = 0x0201;
const u32 ID_PHYSICS = 0x0202;
const u32 ID_BLUEPRINT = 0x03;

// What the event action of EVENTS saw of the collection entry when it ran.
std::vector<Kelto_ClientContainerInstance*> s_apxRoots;
// An instance of this action is written into the definition's event and read back from the stream,
// so the copy that runs is a different object from the one made in the test. It therefore carries
// no state and reports through s_apxRoots.
class RootAction : public Kelto_EventAction
{
public:
    u32 GetClassHash() const override { return ACTION_HASH; }
    bool CanCreateCache(const Kelto_EventContextCollection&) const override { return true; }
    Kelto_EventActionCache* CreateCache(const Kelto_EventContextCollection&) const override;
};
class RootActionCache : public Kelto_EventActionCache
{
public:
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return CACHE_HASH; }
    // Pushes an entry on every run, null when there is no root context or the context names no
    // instance. The size of s_apxRoots thus counts the triggers, and its values tell which tree
    // each one saw.
    void Trigger(Kelto_EventContextCollection& rx) override
    {
        Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
        Kelto_ClientContainerInstance* px = rx.GetContext(pxRoot) ? pxRoot->GetInstance() : nullptr;
        // Reading through the entry: a stale root is a use after free.
        if (px)
        {
            // The check holds for trees of EVENTS alone, so this action cannot be put into another
            // definition without changing it.
            EXPECT_EQ(px->GetContainerHash(), EVENTS);
        }
        s_apxRoots.push_back(px);
    }
};
// Defined down here because it needs the complete RootActionCache, which is declared after
// RootAction.
Kelto_EventActionCache* RootAction::CreateCache(const Kelto_EventContextCollection&) const
{
    return new RootActionCache(this);
}
// The registrars are static, so both classes are known to their factories before a test runs. The
// hashes must equal what GetClassHash returns, since that is how the classes are told apart in a
// stream.
const Kelto_ClassFactory_Registrar<Kelto_EventAction, RootAction> s_xRootAction(ACTION_HASH, &Kelto_EventAction::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventActionCache, RootActionCache> s_xRootCache(CACHE_HASH,
                                                                                       &Kelto_EventActionCache::GetClassFactory);

struct StateSpec
{
    u32 uHash;
    // Hashes of the children that are on in this state. A child left out is off, which is how
    // BROKEN loses its blueprint part.
    std::vector<u32> auOn;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds = {};
};

// Writes a leading 1, the count and then the values, so {5, 6} becomes 1, 2, 5, 6 and an empty
// list becomes 1, 0.
void ClientEntityWriteList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// Writes a collection definition as bytes and reads it back through the real reader, so the order
// of the writes here must match that reader exactly. The assertions leave only this function when
// they fail; the caller goes on.
void ClientEntityAddCollection(u32 uHash, const std::vector<u32>& auChildren, const std::vector<StateSpec>& axStates, u32 uNumEvents = 0)
{
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u;
        ClientEntityWriteList(s, auChildren);
        s << (u32)1 << uNumEvents;
        for (u32 u = 0; u < uNumEvents; ++u)
        {
            // Events stand between the child list and the following empty list, as many as the
            // count just written. Each is serialised by its own WriteToChunkStream, with a
            // RootAction as its action.
            Kelto_Event xEvent;
            xEvent.SetAction(new RootAction);
            xEvent.WriteToChunkStream(s);
        }
        ClientEntityWriteList(s, {});
        s << (s32)1 << (u32)axStates.size() << 1u;
        for (const StateSpec& x : axStates)
        {
            s << (s32)2 << x.uHash << (u32)x.auOn.size();
            // Each listed child is written with the on state as its input, so a nested collection
            // in the list is switched on together with its parent's state.
            for (u32 u : x.auOn)
                s << u << S_ON << 0u;
            s << (u32)x.axThresholds.size();
            for (const auto& t : x.axThresholds)
                s << t.m_uStateHash << t.m_fHealthPercentage;
        }
        container_test::WriteBase(s, uHash);
    });
    std::unique_ptr<Kelto_Container_Collection> px =
        container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    // Ownership is given up only after AddContainer has accepted the definition. If it refuses,
    // the assertion returns earlier and the unique_ptr still deletes the object.
    px.release();
}

// The cast is unchecked: the classification must belong to T. The lookup by hash returns the
// registered object, so a field set through the result, such as an initial health of 80, holds for
// trees built afterwards.
template <class T> T* AddDefinition(u32 uClassification, u32 uHash)
{
    EXPECT_TRUE(container_test::AddPart(uClassification, uHash));
    return static_cast<T*>(Kelto_Container_System::FindContainer(uHash));
}

Kelto_Container_InputState ClientEntityInputs(u32 uValue)
{
    return Kelto_Container_InputState(uValue);
}

// The client entity with every call it takes recorded; "inputs*" is an input state applied
// under the creation flag.
class Spy : public Kelto_ClientEntity_Container
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it and the
    // initialiser stands here. The GUID comes from the pending one that Make sets just before.
    Spy() : Kelto_Entity(KeltoEntityClass_Container, KELTO_GUID_UNREGISTERED) {}
    // The name is recorded before the call is passed on, so calls made from inside the base method
    // come later in the list. The flag is read at the same moment, because it may have changed by
    // the time the call returns.
    bool SetInputState(const Kelto_Container_InputState& x, f32 fTime) override
    {
        m_asCalls.push_back(Flags::s_bCreateMessageInProgress ? "inputs*" : "inputs");
        return Kelto_ClientEntity_Container::SetInputState(x, fTime);
    }
    void SetContainerHash(u32 uHash) override
    {
        m_asCalls.push_back("hash");
        Kelto_ClientEntity_Container::SetContainerHash(uHash);
    }
    void SetPositionAndOrientation(const V& xPosition, const Kelto_Quat& xOrientation, f32 fTime) override
    {
        m_asCalls.push_back("pose");
        Kelto_ClientEntity_Container::SetPositionAndOrientation(xPosition, xOrientation, fTime);
    }
    void SetDirectionAndSpeed(const u8 auc[4], f32 f) override
    {
        m_asCalls.push_back("direction");
        Kelto_ClientEntity_Container::SetDirectionAndSpeed(auc, f);
    }
    void SetShadowFlag30(bool b) override
    {
        m_asCalls.push_back("flag30");
        Kelto_ClientEntity_Container::SetShadowFlag30(b);
    }
    void SetShadowFlag29(bool b) override
    {
        m_asCalls.push_back("flag29");
        Kelto_ClientEntity_Container::SetShadowFlag29(b);
    }
    void SetBlockNetworkStates(const Kelto_Msg_Container_PhysicsParam* px, u32 uCount, f32 fTime) override
    {
        m_asCalls.push_back("blocks");
        m_uBlocks += uCount;
        Kelto_ClientEntity_Container::SetBlockNetworkStates(px, uCount, fTime);
    }
    void SetFloatParams(u8 ucMax, u8 ucSent, const Kelto_Container_FloatParam* px, u32 uCount, f32 fTime) override
    {
        m_asCalls.push_back("floats");
        Kelto_ClientEntity_Container::SetFloatParams(ucMax, ucSent, px, uCount, fTime);
    }
    void SetSharedMeshData(u8 ucCount, const Kelto_Container_SharedMeshCachedData* px, u32 uRead, f32 fTime) override
    {
        m_asCalls.push_back("shared");
        Kelto_ClientEntity_Container::SetSharedMeshData(ucCount, px, uRead, fTime);
    }
    // Unlike the other recorders this one does not pass the call on. It copies the bytes, since
    // Deliver frees the message before a test compares them.
    void OnProjectCreateData(u8 ucSize, const u8* puc) override
    {
        m_asCalls.push_back("project");
        m_aucProject.assign(puc, puc + ucSize);
    }
    void ApplyInputOverrides(const Kelto_Container_OverrideState* px, u32 uCount, f32 fTime) override
    {
        m_asCalls.push_back(Flags::s_bCreateMessageInProgress ? "overrides*" : "overrides");
        Kelto_ClientEntity_Container::ApplyInputOverrides(px, uCount, fTime);
    }
    void ApplyForcedOffInstances(const Kelto_Container_ForcedOffParam* px, u32 uCount, f32 fTime) override
    {
        m_asCalls.push_back(Flags::s_bCreateMessageInProgress ? "forced-off*" : "forced-off");
        Kelto_ClientEntity_Container::ApplyForcedOffInstances(px, uCount, fTime);
    }
    void SetExternallyControlled(bool b) override
    {
        m_asCalls.push_back(Flags::s_bCreateMessageInProgress ? "external*" : "external");
        Kelto_ClientEntity_Container::SetExternallyControlled(b);
    }
    void OnStateUpdated() override { ++m_iStateUpdates; }
    // Switches the active state by itself, without the tree being destroyed or built as Deactivate
    // and Activate do. A test needs both calls to get an entity that is inactive and has no tree.
    void SetActiveState(bool bActive) { SetOwnState(bActive ? KELTO_ENTITY_STATE_ACTIVE : 0); }
    // Destroying a tree also ends up here, with no instance, and is left out. A destroy followed
    // by a build therefore adds one entry, and the prefixes tell which flags were set at that
    // moment, as in "health build" or "activation build".
    void OnInstanceChanged() override
    {
        if (GetInstance())
            m_asBuilds.push_back(std::string(Flags::s_bHealthChangeInProgress ? "health " : "") +
                                 (Flags::s_bActivationInProgress ? "activation " : "") + "build");
    }

    std::vector<std::string> m_asCalls;
    std::vector<std::string> m_asBuilds;
    std::vector<u8> m_aucProject;
    u32 m_uBlocks = 0;
    int m_iStateUpdates = 0;
};

// A creation message as the server writes it: the head's counts follow the lists unless set.
struct Creation
{
    u32 uHash = ROOT;
    std::vector<u32> auInputs = {CLOSED};
    V xPosition = V(1.0f, 2.0f, 3.0f);
    V xNormal = V(0.0f, 1.0f, 0.0f);
    f32 fDistance = 0.0f;
    u8 ucFlags = 0;
    u32 uBlocks = 0;
    // Sent as it stands and not derived from axFloats, so that a test can send more values than
    // the maximum it announces.
    u8 ucFloatMax = 2;
    std::vector<std::pair<u32, f32>> axFloats;
    std::vector<Kelto_Container_SharedMeshCachedData> axShared;
    std::vector<u8> aucProject;
    std::vector<Kelto_Container_OverrideState> axOverrides;
    std::vector<u32> auForcedOff;
    // Bytes after the last list that no count in the head speaks for, used to see how unread data
    // is treated.
    std::vector<u8> aucTrailing;
};

// Writes an empty head, then the lists in the order the entity reads them, and fills in the head
// last. The head takes 52 bytes: hash at 0, eight one-byte fields from 4, position and orientation
// from 12, packed normal at 40, distance at 44 and flags at 48. The default message with one input
// is therefore 52 + 4 = 56 bytes long.
std::vector<u8> Bytes(const Creation& c)
{
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        for (u32 u = 0; u < Kelto_Msg_Container_ClientCreate::uHEAD_SIZE; ++u)
            s << (u8)0;
        for (u32 u : c.auInputs)
            s << u;
        for (u32 u = 0; u < c.uBlocks; ++u)
        {
            Kelto_Msg_Container_PhysicsParam x;
            x.m_uUniqueID = 0x0100 + u;
            s << x;
        }
        for (const auto& x : c.axFloats)
            s << x.first << x.second;
        for (const auto& x : c.axShared)
            s << x;
        for (u8 uc : c.aucProject)
            s << uc;
        for (const auto& x : c.axOverrides)
            s << x;
        for (u32 u : c.auForcedOff)
            s << u;
        for (u8 uc : c.aucTrailing)
            s << uc;
    });
    u8* p = auc.data();
    Kelto_Endian_StoreLE32(p, c.uHash);
    // The counts are single bytes, so a list of more than 255 entries would wrap and no longer
    // match the data behind the head.
    p[4] = (u8)c.auInputs.size();
    p[5] = (u8)c.uBlocks;
    p[6] = (u8)c.axFloats.size();
    p[7] = c.ucFloatMax;
    p[8] = (u8)c.auForcedOff.size();
    p[9] = (u8)c.axOverrides.size();
    p[10] = (u8)c.axShared.size();
    p[11] = (u8)c.aucProject.size();
    // Three position floats followed by the identity quaternion (0, 0, 0, 1); the seven together
    // fill bytes 12 to 39.
    const f32 af[7] = {c.xPosition.x, c.xPosition.y, c.xPosition.z, 0.0f, 0.0f, 0.0f, 1.0f};
    for (u32 u = 0; u < 7; ++u)
        Kelto_Endian_StoreLEF32(p + 12 + 4 * u, af[u]);
    Kelto_Msg_Container_ClientCreate::PackPlaneNormal(c.xNormal, p + 40);
    Kelto_Endian_StoreLEF32(p + 44, c.fDistance);
    p[48] = c.ucFlags;
    return auc;
}

std::vector<u8> ClientEntityWords(const std::vector<u32>& au)
{
    std::vector<u8> auc(au.size() * 4);
    for (u32 u = 0; u < au.size(); ++u)
        Kelto_Endian_StoreLE32(auc.data() + 4 * u, au[u]);
    return auc;
}

// Part ID first, then the new health as an absolute value, not as a loss or a percentage: 8 bytes
// in all, little endian.
std::vector<u8> HealthRecord(u32 uID, f32 fHealth)
{
    std::vector<u8> auc(8);
    Kelto_Endian_StoreLE32(auc.data(), uID);
    Kelto_Endian_StoreLEF32(auc.data() + 4, fHealth);
    return auc;
}

// Ten words, 40 bytes: the part, the mask and the first input, with the rest zero. In the mask,
// 0x1 holds an override on input 0 and 0x10000 applies a one-shot override to the same input.
std::vector<u8> OverrideRecord(u32 uID, u32 uMask, u32 uInput)
{
    std::vector<u32> au(10, 0);
    au[0] = uID;
    au[1] = uMask;
    au[2] = uInput;
    return ClientEntityWords(au);
}

class ClientEntityContainerTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The set is static, so definitions from an earlier test are cleared before the same
        // hashes are added again. The bank must also exist and be current before the first
        // definition is made.
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(BANK, "Client container entity tests", 3);
        Kelto_Resource_System::SetCurrentResourceBank(BANK);
        ASSERT_TRUE(StartServer(false, 0, 4));
        // The limiter is shared by all entities and would hold back a report that an earlier test
        // has already caused. Tests that expect a report in every case of a loop reset it there
        // again.
        Kelto_ClientEntity_Container::GetPayloadReportLimiter().Reset();
        Flags::Clear();
        s_apxRoots.clear();
        AddDefinition<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
        // Below the maximum of 100, so that a test can tell the initial health from the maximum
        // when values are restored.
        AddDefinition<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH_INNER)->m_fInitialHealth = 80.0f;
        AddDefinition<Kelto_Container_Physics>(KeltoContainerClass_Physics, PHYSICS);
        AddDefinition<Kelto_Container_Blueprint>(KeltoContainerClass_Blueprint, BLUEPRINT)->m_uBlueprintTypeHash = BP_TYPE;
        ClientEntityAddCollection(INNER, {HEALTH_INNER, PHYSICS}, {});
        const std::vector<u32> auAll = {HEALTH, INNER, BLUEPRINT};
        // OPEN turns into BROKEN at 50 % health, and BROKEN leaves out the blueprint. A missing
        // blueprint part is thus the visible sign of a crossed threshold. CLOSED has no threshold,
        // so the same loss of health changes nothing there.
        ClientEntityAddCollection(ROOT, auAll,
                      {{CLOSED, auAll}, {OPEN, auAll, {{BROKEN, 50.0f}}}, {BROKEN, {HEALTH, INNER}}});
        ClientEntityAddCollection(PLAIN, {PHYSICS}, {});
        ClientEntityAddCollection(EVENTS, {}, {}, 1);
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_Container_System::Reset();
        Kelto_Resource_System::DestroyResourceBank(BANK);
        Kelto_Container_System::GetSet().Clear();
    }

    // The pending GUID has to be set immediately before the constructor, which takes no GUID of
    // its own. Two entities alive in one test need different numbers.
    Spy* Make(u32 uGuid = GUID)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        return new Spy();
    }
    // A tree of the hash with the inputs, made by a creation message of time 0 with room for
    // four float parameters.
    Spy* Built(u32 uHash = ROOT, u32 uInput = CLOSED, u32 uGuid = GUID)
    {
        // Creation at time 0 leaves later messages free to use any time from 0 up, since an equal
        // time still replaces a stored value.
        Spy* px = Make(uGuid);
        Creation xCreation;
        xCreation.uHash = uHash;
        xCreation.auInputs = {uInput};
        xCreation.ucFloatMax = 4;
        Deliver(px, KELTO_MSG_CLIENTCREATE, Bytes(xCreation), 0.0f);
        // Clears the two logs so that a test sees only what follows the creation. The counter
        // m_iStateUpdates is not cleared, so tests have to compare it with a value taken
        // beforehand.
        px->m_asCalls.clear();
        px->m_asBuilds.clear();
        return px;
    }
    // Passes the message through HandleMessage, so the choice by message ID and the size checks
    // are tested too. The message is freed on return, and the entity must have copied whatever it
    // keeps. An empty vector is sent as a null data pointer.
    static void Deliver(Kelto_Entity* px, u16 usID, const std::vector<u8>& aucData, f32 fTime = 1.0f)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), KeltoEntityClass_Container,
                                                                  aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetToGuid(px->GetGuid());
        pxMessage->SetTime(fTime);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // Null when there is no tree, or when the part is off in the current state, so tests that rely
    // on the part assert the result first.
    static Kelto_ClientContainerInstance_Health* Health(Spy* px, u32 uID = ID_HEALTH)
    {
        return Kelto_ClientContainerInstance_Health::Cast(px->FindInstance(uID));
    }
    // Looks in the entity's storage and not in the tree, so it also answers while no tree exists.
    // Health is clamped at 0, so -1 cannot be mistaken for a stored value.
    static f32 Stored(const Spy* px, u32 uID)
    {
        for (u32 u = 0; u < px->GetFloatParams().GetCount(); ++u)
            if (px->GetFloatParams().GetEntry(u)->m_uUniqueID == uID)
                return px->GetFloatParams().GetEntry(u)->m_xValue;
        return -1.0f;
    }
};

// ---------------------------------------------------------------------------
// The storage array

TEST(ContainerStorageArrayTest, KeepsTheNewestValuePerIDInAFixedPrefix)
{
    Kelto_ContainerStorageArray<f32> xArray;
    struct Step
    {
        u32 uID;
        f32 fValue;
        f32 fTime;
        bool bStored;
        const char* szWhy;
    };
    xArray.Resize(3);
    // The rows share one array and depend on their order. ID 7 ends at 3.0, because time 1 loses
    // to time 2 and an equal time wins. ID 8 is refused at time -1, enters at time 0 and is
    // replaced at time 3. ID 10 finds all three entries taken by 7, 8 and 9.
    const Step axSteps[] = {
        {7, 1.0f, 2.0f, true, "a free entry"},
        {7, 2.0f, 1.0f, false, "older than the stored value"},
        {7, 3.0f, 2.0f, true, "an equal time replaces"},
        {0xFFFFFFFFu, 4.0f, 5.0f, false, "the invalid ID"},
        {8, 5.0f, -1.0f, false, "a negative time never fills a free entry"},
        {8, 6.0f, 0.0f, true, "time 0 fills one"},
        {9, 7.0f, 1.0f, true, "the last entry"},
        {10, 8.0f, 9.0f, false, "the array is full"},
        {8, 9.0f, 3.0f, true, "a stored ID still stores"},
    };
    for (const Step& x : axSteps)
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(xArray.Store(x.uID, x.fValue, x.fTime), x.bStored) << x.szWhy;
        // Only the full array is worth a report. An invalid ID, an older time and a negative time
        // are refused silently, although Store returns false for all of them.
        EXPECT_EQ(xReports.Count("No more space left in container storage array."), x.uID == 10 ? 1u : 0u) << x.szWhy;
    }
    const u32 auIDs[] = {7, 8, 9};
    const f32 afValues[] = {3.0f, 9.0f, 7.0f};
    for (u32 u = 0; u < 3; ++u)
    {
        EXPECT_EQ(xArray.GetEntry(u)->m_uUniqueID, auIDs[u]);
        EXPECT_EQ(xArray.GetEntry(u)->m_xValue, afValues[u]);
    }
    // Nothing to apply to: every entry stays.
    xArray.Apply(nullptr);
    EXPECT_EQ(xArray.GetEntry(2)->m_uUniqueID, 9u);
    xArray.Resize(2);
    ASSERT_EQ(xArray.GetCount(), 2u);
    // Resizing from 3 to 2 does not keep the first two values; every entry becomes free again with
    // the invalid ID. A creation message that sets a new maximum therefore starts with empty
    // storage.
    EXPECT_EQ(xArray.GetEntry(0)->m_uUniqueID, 0xFFFFFFFFu) << "a resize discards";
    // An empty array reports the full array instead of writing anywhere.
    xArray.Resize(0);
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(xArray.Store(1, 1.0f, 1.0f));
    EXPECT_TRUE(xReports.Has("No more space left in container storage array."));
}

// ---------------------------------------------------------------------------
// Health, physics and blueprint parts

TEST_F(ClientEntityContainerTest, HealthPartsClampTheirHealthAndAnswerInPercent)
{
    Kelto_Container_Health* pxDefinition = static_cast<Kelto_Container_Health*>(Kelto_Container_System::FindContainer(HEALTH));
    struct Case
    {
        f32 fMax;
        f32 fSet;
        f32 fHealth;
        f32 fPercent;
    };
    // Health is clamped to the range from 0 to the maximum, so -5 becomes 0 and 110 becomes 100.
    // The percentage is relative to the maximum: 10 of 40 is 25 %. A maximum of 0 answers 100 %
    // instead of dividing by zero.
    const Case axCases[] = {
        {100.0f, -5.0f, 0.0f, 0.0f},   {100.0f, 110.0f, 100.0f, 100.0f}, {0.0f, 0.0f, 0.0f, 100.0f},
        {100.0f, 25.0f, 25.0f, 25.0f}, {40.0f, 10.0f, 10.0f, 25.0f},
    };
    for (const Case& c : axCases)
    {
        pxDefinition->m_fMaximumHealth = c.fMax;
        Kelto_ClientContainerInstance_Health xHealth(pxDefinition, nullptr, nullptr);
        xHealth.SetFloatParam(c.fSet);
        EXPECT_EQ(xHealth.GetCurrentHealth(), c.fHealth) << c.fMax << " " << c.fSet;
        EXPECT_FLOAT_EQ(xHealth.GetHealthPercentage(), c.fPercent) << c.fMax << " " << c.fSet;
        EXPECT_FALSE(xHealth.WouldHealthChangeState(100.0f, 0.0f)) << "no parent to ask";
    }
    // The loop changed the registered definition itself, which ends at 40. The tree built next
    // uses the same definition and expects 100.
    pxDefinition->m_fMaximumHealth = 100.0f;

    // Two health parts in a tree count two.
    Kelto_ContainerInterface_ClientInstance xInterface;
    // Builds a tree with no entity around it. The inputs come before Initialise, because the state
    // they select decides which parts exist to be counted. Nothing else owns this tree, so the
    // test destroys it at the end.
    Kelto_ClientContainerInstance* pxRoot = Kelto_Container_System::CreateClientInstance(ROOT, &xInterface, nullptr);
    ASSERT_NE(pxRoot, nullptr);
    pxRoot->SetInputState(ClientEntityInputs(OPEN));
    Kelto_ContainerInitialiseContext xContext;
    pxRoot->Initialise(nullptr, xContext);
    EXPECT_EQ(xContext.m_auCounters[Kelto_ClientContainerInstance_Health::uHEALTH_PARTS_COUNTER], 2u);
    // The parent collection decides: OPEN turns BROKEN at 50 %.
    const Kelto_ClientContainerInstance_Health* pxHealth = Kelto_ClientContainerInstance_Health::Cast(pxRoot->FindInstance(ID_HEALTH));
    ASSERT_NE(pxHealth, nullptr);
    EXPECT_EQ(pxHealth->GetCurrentHealth(), 100.0f);
    // Asks about a step between two healths without applying it. From 60 to 40 passes the
    // threshold of 50, from 90 to 60 stays above it.
    EXPECT_TRUE(pxHealth->WouldHealthChangeState(60.0f, 40.0f));
    EXPECT_FALSE(pxHealth->WouldHealthChangeState(90.0f, 60.0f));
    EXPECT_EQ(Kelto_ClientContainerInstance_Health::Cast(pxRoot->FindInstance(ID_INNER_HEALTH))->GetCurrentHealth(), 80.0f)
        << "the initial health";
    Kelto_ClientContainerInstance_Blueprint* pxBlueprint = Kelto_ClientContainerInstance_Blueprint::Cast(pxRoot->FindInstance(ID_BLUEPRINT));
    ASSERT_NE(pxBlueprint, nullptr);
    EXPECT_EQ(pxBlueprint->GetBlueprintType(), BP_TYPE);
    EXPECT_EQ(pxRoot->FindInstance(ID_PHYSICS)->GetClassification(), (u32)KeltoContainerClass_Physics);
    Kelto_Container_System::DestroyClientInstance(pxRoot);
}

// ---------------------------------------------------------------------------
// The creation message

TEST_F(ClientEntityContainerTest, TheCreationDataIsReadExactlyOrNotAtAll)
{
    struct Case
    {
        const char* szName;
        u32 uSize;  // 0: the whole record
        u32 uTrailing;
        u8 ucClaimedInputs;  // 0: as written
        bool bApplied;
        const char* szReport;
    };
    // The message is 52 bytes of head and one input of 4, so 56. Claiming 200 inputs needs 52 +
    // 200 * 4 = 852 and is refused before anything is applied. Surplus bytes are only reported:
    // the counts could all be met, so the creation still takes effect.
    const Case axCases[] = {
        {"exact", 0, 0, 0, true, nullptr},
        {"one extra byte", 0, 1, 0, true, "(1 bytes unread)"},
        {"seven extra bytes", 0, 7, 0, true, "(7 bytes unread)"},
        {"under the head", 51, 0, 0, false, "carries 51 bytes of its 52"},
        {"counts past the data", 0, 0, 200, false, "carries 56 bytes of the 852 its counts need"},
    };
    u32 uGuid = GUID;
    for (const Case& c : axCases)
    {
        Kelto_ClientEntity_Container::GetPayloadReportLimiter().Reset();
        Creation xCreation;
        xCreation.aucTrailing.assign(c.uTrailing, 0xEE);
        std::vector<u8> auc = Bytes(xCreation);
        if (c.uSize)
            auc.resize(c.uSize);
        if (c.ucClaimedInputs)
            auc[4] = c.ucClaimedInputs;
        Spy* px = Make(uGuid++);
        Kelto_TestAssertCapture xReports;
        Deliver(px, KELTO_MSG_CLIENTCREATE, auc);
        // A refused creation leaves the entity as it was made, with hash 0 and no tree, and not
        // half filled.
        EXPECT_EQ(px->GetContainerHash(), c.bApplied ? ROOT : 0u) << c.szName;
        EXPECT_EQ(px->GetInstance() != nullptr, c.bApplied) << c.szName;
        if (c.szReport)
        {
            EXPECT_TRUE(xReports.Has(c.szReport)) << c.szName << ": " << xReports.Text();
        }
        else
        {
            EXPECT_EQ(xReports.Count(), 0u) << c.szName << ": " << xReports.Text();
        }
    }
}

TEST_F(ClientEntityContainerTest, CreationInputsAreClampedAndAllOffBuildsNoTree)
{
    struct Case
    {
        std::vector<u32> auInputs;
        u32 uCount;
        bool bTree;
    };
    // The count is held between 1 and 8. No inputs at all become one that is off, and of twelve
    // the first eight are kept, so index 7 holds the value 8. The values beyond the eighth still
    // have to be read, or the lists after them would start at the wrong place. Zero and the off
    // hash both count as off, and a tree needs at least one input that is on.
    const Case axCases[] = {
        {{0, S_OFF, 0}, 3, false},
        {{}, 1, false},
        {{CLOSED, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 8, true},
        {{OPEN}, 1, true},
    };
    u32 uGuid = GUID;
    for (const Case& c : axCases)
    {
        Creation xCreation;
        xCreation.auInputs = c.auInputs;
        Spy* px = Make(uGuid++);
        Kelto_TestAssertCapture xReports;
        Deliver(px, KELTO_MSG_CLIENTCREATE, Bytes(xCreation));
        EXPECT_FALSE(xReports.Has("Failed to read all data")) << c.auInputs.size() << " values are all read";
        EXPECT_EQ(px->GetInputState().GetCount(), c.uCount) << c.auInputs.size();
        EXPECT_EQ(px->GetInstance() != nullptr, c.bTree) << c.auInputs.size();
        if (c.uCount == 8)
        {
            EXPECT_EQ(px->GetInputState().GetInput(7), 8u);
        }
    }
}

TEST_F(ClientEntityContainerTest, ACreationAppliesItsPartsInOrderWithTheTreeSeeingTheStoredValues)
{
    Creation xCreation;
    // OPEN is the state with the threshold. With the health of 40 sent below, the tree should come
    // out broken as soon as it is built.
    xCreation.auInputs = {OPEN};
    xCreation.uBlocks = 2;
    xCreation.axFloats = {{ID_HEALTH, 40.0f}};
    Kelto_Container_SharedMeshCachedData xShared;
    xShared.m_uUniqueID = ID_INNER;
    xShared.m_xPosition = V(4.0f, 5.0f, 6.0f);
    xCreation.axShared = {xShared};
    xCreation.aucProject = {1, 2, 3, 4, 5, 6, 7};
    Kelto_Container_OverrideState xOverride;
    xOverride.m_uUniqueID = ID_INNER;
    xOverride.m_uOverrideFlags = 0x1;
    xOverride.m_auInputs[0] = S_OFF;
    xCreation.axOverrides = {xOverride};
    // 0x77 is no part of this tree, so the second entry must pass without effect and without
    // stopping the creation.
    xCreation.auForcedOff = {ID_BLUEPRINT, 0x77};
    xCreation.ucFlags = Kelto_Msg_Container_ClientCreate::FLAG_EXTERNAL_CONTROL | Kelto_Msg_Container_ClientCreate::FLAG_CLIENT_B;
    Spy* px = Make();
    Deliver(px, KELTO_MSG_CLIENTCREATE, Bytes(xCreation), 2.0f);
    // The order matters. Floats and shared mesh data are stored before the inputs, because setting
    // the inputs builds the tree, which takes up those values. Overrides and forced-off parts
    // follow, since they act on instances that must exist by then. The star shows that these three
    // run under the creation flag; external control is set after the flag has been cleared.
    EXPECT_EQ(px->m_asCalls, (std::vector<std::string>{"hash", "pose", "direction", "flag30", "flag29", "blocks", "floats", "shared",
                                                        "project", "inputs*", "overrides*", "forced-off*", "external"}));
    EXPECT_EQ(px->m_uBlocks, 2u) << "read and dropped";
    EXPECT_EQ(px->m_aucProject, xCreation.aucProject);
    EXPECT_EQ(px->GetPosition().z, 3.0f);
    EXPECT_EQ(px->GetRenderFlags(), Kelto_ClientEntity_Container::uRENDER_FLAG_SHADOW_29);
    EXPECT_TRUE(px->GetInterface().GetMeshesExternallyControlled());
    // The tree was built with the stored values in place: the health crossed OPEN's threshold.
    ASSERT_NE(Health(px), nullptr);
    EXPECT_EQ(Health(px)->GetCurrentHealth(), 40.0f);
    EXPECT_EQ(px->FindBlueprintPart(BP_TYPE, false), nullptr) << "broken: the blueprint part is off";
    const Kelto_ClientContainerInstance_Collection* pxInner =
        Kelto_ClientContainerInstance_Collection::Cast(px->FindInstance(ID_INNER));
    ASSERT_NE(pxInner, nullptr);
    EXPECT_EQ(pxInner->GetPhysicsState().m_xPosition.y, 5.0f);
    // The mask drops bits 15 and 31, so the comparison covers the override bits of the inputs and
    // ignores those two.
    EXPECT_EQ(pxInner->GetOverrideMask() & 0x7FFF7FFFu, 0x1u) << "the held override";
    EXPECT_EQ(px->FindInstance(0x77), nullptr);
    EXPECT_FALSE(Flags::s_bCreateMessageInProgress);

    // Float maximum 4 with 5 sent: one overflow report, one full array, the first four kept.
    Creation xFloats;
    xFloats.ucFloatMax = 4;
    for (u32 u = 0; u < 5; ++u)
        xFloats.axFloats.push_back({0x10 + u, (f32)u});
    Spy* pxFloats = Make(GUID + 1);
    Kelto_TestAssertCapture xReports;
    Deliver(pxFloats, KELTO_MSG_CLIENTCREATE, Bytes(xFloats));
    // Announcing 4 and sending 5 gives one report for the count and another when the fifth value,
    // ID 0x14, finds no free entry. The values that came first are kept.
    EXPECT_EQ(xReports.Count("Error: sent more than maximum number of float parameters."), 1u) << xReports.Text();
    EXPECT_EQ(xReports.Count("No more space left in container storage array."), 1u) << xReports.Text();
    ASSERT_EQ(pxFloats->GetFloatParams().GetCount(), 4u);
    for (u32 u = 0; u < 4; ++u)
        EXPECT_EQ(pxFloats->GetFloatParams().GetEntry(u)->m_uUniqueID, 0x10 + u);
}

TEST_F(ClientEntityContainerTest, TheDirectionIsTheServersPlaneNormalAndTheVelocityItsDistanceAlongIt)
{
    EXPECT_EQ(Make()->GetStartDirection().y, -1.0f) << "before any creation";
    const V axNormals[] = {V(0.0f, -1.0f, 0.0f), V(0.6f, 0.0f, 0.8f)};
    u32 uGuid = GUID + 1;
    for (const V& xNormal : axNormals)
    {
        Creation xCreation;
        xCreation.xNormal = xNormal;
        xCreation.fDistance = 2.5f;
        Spy* px = Make(uGuid++);
        Deliver(px, KELTO_MSG_CLIENTCREATE, Bytes(xCreation));
        const V& d = px->GetStartDirection();
        EXPECT_NEAR(d.x, xNormal.x, 1.0f / 127.0f);
        // The length is 1, so y is what x and z leave over. Where y is 0, an error of only 0.01 in
        // x * x + z * z already makes y 0.1, which is why the tolerance is so much wider here.
        EXPECT_NEAR(d.z, xNormal.z, 1.0f / 127.0f);
        // y comes from the other two, where it is least exact.
        EXPECT_NEAR(d.y, xNormal.y, 0.15f);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 0.01f);
        // Compared with the unpacked direction and not with the normal that was sent: velocity is
        // the distance times the direction the client holds, including its rounding.
        EXPECT_FLOAT_EQ(px->GetStartVelocity().x, 2.5f * d.x);
        EXPECT_FLOAT_EQ(px->GetStartVelocity().y, 2.5f * d.y);
        EXPECT_FLOAT_EQ(px->GetStartVelocity().z, 2.5f * d.z);
    }
    // A particle effect of the container's tree starts along them.
    const u32 uOwner = uGuid - 1;
    const Kelto_ClientEntity_Container* pxOwner = Kelto_ClientEntity_Container::FindByGUID(uOwner);
    ASSERT_NE(pxOwner, nullptr);
    // The particle system is needed by this last part only, so the test starts it and shuts it
    // down itself.
    Kelto_PFX_System::Initialise();
    {
        Kelto_Entity_PFX_EffectData xData;
        Kelto_PFX_Effect xEffect(0x51A7B171u, 0, uOwner);
        Kelto_ContainerPFXCreateCallback(&xData, uOwner).Apply(&xEffect);
        EXPECT_EQ(xEffect.GetStartVector(0), pxOwner->GetStartDirection());
        EXPECT_EQ(xEffect.GetStartVector(1), pxOwner->GetStartVelocity());
        // The effect lives on the stack of this block, so it is taken out of the system before it
        // is destroyed. The block ends before ClearAll and Shutdown for the same reason.
        Kelto_PFX_System::RemoveEffect(&xEffect);
    }
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::Shutdown();
}

// ---------------------------------------------------------------------------
// Message time

TEST_F(ClientEntityContainerTest, StateAndHealthFollowMessageTimeNotArrivalOrder)
{
    Spy* px = Built(ROOT, CLOSED);
    const int iUpdates = px->m_iStateUpdates;
    Kelto_Msg_Container_ClientUpdate xSame;
    Kelto_ContainerStateIndices xIndices;
    // An update message carries indices into the state machine instead of input hashes, so the
    // hash is translated with the machine of this very entity.
    Kelto_ContainerStateMachine::MakeStateIndices(xIndices, ClientEntityInputs(CLOSED), px->GetStateMachine());
    xSame.m_aucStateIndex[0] = (u8)xIndices.m_auIndices[0];
    std::vector<u8> aucSame(reinterpret_cast<u8*>(&xSame), reinterpret_cast<u8*>(&xSame) + sizeof(xSame));
    Deliver(px, KELTO_MSG_CLIENTUPDATE, aucSame, 5.0f);
    // Moving the time forward although nothing changed is what lets the change at time 4 below be
    // refused as older than the one at 5.
    EXPECT_EQ(px->GetInputStateTime(), 5.0f) << "the same inputs still move the time";
    EXPECT_EQ(px->m_iStateUpdates, iUpdates) << "no change, no finish";
    EXPECT_FALSE(px->SetInputState(ClientEntityInputs(OPEN), 4.0f)) << "older";
    EXPECT_EQ(px->GetInputState().GetInput(0), CLOSED);
    EXPECT_EQ(px->GetInputStateTime(), 5.0f);
    Kelto_ContainerStateMachine::MakeStateIndices(xIndices, ClientEntityInputs(OPEN), px->GetStateMachine());
    xSame.m_aucStateIndex[0] = (u8)xIndices.m_auIndices[0];
    std::vector<u8> aucOpen(reinterpret_cast<u8*>(&xSame), reinterpret_cast<u8*>(&xSame) + sizeof(xSame));
    Deliver(px, KELTO_MSG_CLIENTUPDATE, aucOpen, 6.0f);
    EXPECT_EQ(px->GetInputState().GetInput(0), OPEN);
    EXPECT_EQ(px->m_iStateUpdates, iUpdates + 1) << "a change finishes once";

    // Two health messages in reverse order: the newer stays.
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 70.0f), 8.0f);
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 90.0f), 7.0f);
    // The value of 90 arrives last but carries time 7, older than the 8 already stored, so it must
    // reach neither the storage nor the part.
    EXPECT_EQ(Health(px)->GetCurrentHealth(), 70.0f);

    // Before the tree exists the value waits in the array.
    Spy* pxLate = Make(GUID + 1);
    pxLate->SetContainerHash(ROOT);
    Creation xCreation;
    xCreation.auInputs = {S_OFF};
    // With its input off the entity knows its container and has room for two floats, the default
    // maximum, but it builds no tree. The health message that follows can only go into the
    // storage, from which the later build takes 30.
    Deliver(pxLate, KELTO_MSG_CLIENTCREATE, Bytes(xCreation), 1.0f);
    ASSERT_EQ(pxLate->GetInstance(), nullptr);
    Deliver(pxLate, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 30.0f), 2.0f);
    EXPECT_TRUE(pxLate->SetInputState(ClientEntityInputs(CLOSED), 3.0f));
    ASSERT_NE(Health(pxLate), nullptr);
    EXPECT_EQ(Health(pxLate)->GetCurrentHealth(), 30.0f);
}

// ---------------------------------------------------------------------------
// Health

TEST_F(ClientEntityContainerTest, AHealthChangeAcrossAThresholdRebuildsAndRestoringBuildsAndResets)
{
    Spy* px = Built(ROOT, OPEN);
    px->m_asBuilds.clear();
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 60.0f), 1.0f);
    EXPECT_TRUE(px->m_asBuilds.empty()) << "still above the threshold";
    EXPECT_NE(px->FindBlueprintPart(BP_TYPE, false), nullptr);
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 40.0f), 2.0f);
    // Going from 60 to 40 changes the state to BROKEN and brings exactly one rebuild, made while
    // the health flag is set. The step to 60 before it changed only the value in the part.
    EXPECT_EQ(px->m_asBuilds, (std::vector<std::string>{"health build"}));
    EXPECT_EQ(px->FindBlueprintPart(BP_TYPE, false), nullptr) << "broken";
    EXPECT_TRUE(px->FindBlueprintPart(BP_TYPE, true)) << "the definition still has one";
    EXPECT_FALSE(Flags::s_bHealthChangeInProgress);

    // A held override on the inner collection, then the tree is destroyed by all-off.
    Deliver(px, KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(ID_INNER, 0x1, S_OFF), 3.0f);
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_INNER_HEALTH, 10.0f), 3.0f);
    ASSERT_TRUE(px->SetInputState(ClientEntityInputs(S_OFF), 4.0f));
    ASSERT_EQ(px->GetInstance(), nullptr);
    px->m_asBuilds.clear();
    Deliver(px, KELTO_MSG_RESTORE_HEALTH, {}, 5.0f);
    EXPECT_EQ(px->GetInstance(), nullptr) << "all inputs are off: the rebuild after the restore destroys it again";
    // Restoring writes each part's initial health and not its maximum, which is why the inner part
    // returns to 80 while its maximum is 100. The values land in the storage although no tree is
    // left to show them.
    EXPECT_EQ(Stored(px, ID_HEALTH), 100.0f);
    EXPECT_EQ(Stored(px, ID_INNER_HEALTH), 80.0f);
    ASSERT_TRUE(px->SetInputState(ClientEntityInputs(OPEN), 6.0f));
    EXPECT_EQ(Health(px)->GetCurrentHealth(), 100.0f);
    EXPECT_EQ(Health(px, ID_INNER_HEALTH)->GetCurrentHealth(), 80.0f);
    EXPECT_NE(px->FindBlueprintPart(BP_TYPE, false), nullptr);

    // Restoring on a live tree clears the overrides and rebuilds under the health flag.
    Deliver(px, KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(ID_INNER, 0x1, S_OFF), 7.0f);
    // Makes sure that an override is really in force before the restore. Otherwise the final check
    // for an empty mask would pass without proving anything.
    ASSERT_NE(Kelto_ClientContainerInstance_Collection::Cast(px->FindInstance(ID_INNER))->GetOverrideMask() & 0x7FFF7FFFu, 0u);
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 20.0f), 7.0f);
    px->m_asBuilds.clear();
    Deliver(px, KELTO_MSG_RESTORE_HEALTH, {}, 8.0f);
    EXPECT_EQ(px->m_asBuilds, (std::vector<std::string>{"health build"}));
    EXPECT_EQ(Health(px)->GetCurrentHealth(), 100.0f);
    EXPECT_EQ(Kelto_ClientContainerInstance_Collection::Cast(px->FindInstance(ID_INNER))->GetOverrideMask() & 0x7FFF7FFFu, 0u);
}

TEST_F(ClientEntityContainerTest, AThresholdRebuildKeepsAOneShotOverrideOfTheParent)
{
    // The root is closed; a one-shot override opens it. The rebuild a crossed threshold brings
    // marks the parent's mask, so the override holds through it and the threshold breaks it.
    Spy* px = Built(ROOT, CLOSED);
    // ID 0 addresses the root collection itself. The entity's own input stays CLOSED; only the
    // override puts the root into OPEN, so the threshold exists only as long as the override
    // holds.
    Deliver(px, KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(0, 0x10000u | uKELTO_CONTAINER_OVERRIDE_JUST_APPLIED, OPEN), 1.0f);
    const Kelto_ClientContainerInstance_Collection* pxRoot = Kelto_ClientContainerInstance_Collection::Cast(px->GetInstance());
    ASSERT_EQ(pxRoot->GetCurrentInputs().GetInput(0), OPEN);
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 40.0f), 2.0f);
    // The pointer was taken before the health message, so this also relies on a threshold rebuild
    // keeping the root object and changing the parts below it.
    EXPECT_EQ(pxRoot->GetCurrentInputs().GetInput(0), OPEN);
    EXPECT_EQ(px->FindBlueprintPart(BP_TYPE, false), nullptr) << "broken";
}

TEST_F(ClientEntityContainerTest, ARestoreOnAnInactiveEntityLeavesNoTreeButKeepsTheValues)
{
    Spy* px = Built(ROOT, CLOSED);
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_HEALTH, 20.0f), 1.0f);
    px->Deactivate();
    ASSERT_EQ(px->GetInstance(), nullptr);
    px->SetActiveState(false);
    ASSERT_FALSE(px->IsActive());
    Deliver(px, KELTO_MSG_RESTORE_HEALTH, {}, 2.0f);
    EXPECT_EQ(px->GetInstance(), nullptr) << "no meshes may simulate while the entity is deactivated";
    // The restore has to reach the storage even though no tree may be built now. Otherwise the
    // activation below would bring back the health of 20.
    EXPECT_EQ(Stored(px, ID_HEALTH), 100.0f);
    px->SetActiveState(true);
    px->Activate();
    ASSERT_NE(Health(px), nullptr);
    EXPECT_EQ(Health(px)->GetCurrentHealth(), 100.0f);
}

TEST_F(ClientEntityContainerTest, AliveIsCachedUntilHealthOrStateChanges)
{
    Spy* pxPlain = Built(PLAIN, S_ON);
    ASSERT_NE(pxPlain->GetInstance(), nullptr);
    EXPECT_EQ(pxPlain->GetContainerFlags() & KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID, (u32)KELTO_CLIENT_CONTAINER_FLAG_ALIVE_VALID);
    EXPECT_FALSE(pxPlain->IsAlive()) << "no health parts";
    pxPlain->FinishUpdate();
    EXPECT_FALSE(pxPlain->IsAlive());

    Spy* px = Built(ROOT, CLOSED, GUID + 1);
    EXPECT_TRUE(px->IsAlive());
    // The cache answers until a change clears it.
    Health(px)->SetCurrentHealth(0.0f);
    Health(px, ID_INNER_HEALTH)->SetCurrentHealth(0.0f);
    EXPECT_TRUE(px->IsAlive());
    px->FinishUpdate();
    EXPECT_FALSE(px->IsAlive());
    Deliver(px, KELTO_MSG_CONTAINER_CHANGE_HEALTH, HealthRecord(ID_INNER_HEALTH, 5.0f), 1.0f);
    // One part with health above 0 is enough: the outer one is still at 0 and the inner one is now
    // at 5. No FinishUpdate is called by the test this time, because the health message renews the
    // answer itself.
    EXPECT_TRUE(px->IsAlive());

    // The part queries, and a part without a parent collection.
    EXPECT_EQ(px->GetPartHealth(ID_PHYSICS), 5.0f);
    EXPECT_EQ(px->GetPartMaxHealth(ID_PHYSICS), 100.0f);
    EXPECT_FLOAT_EQ(px->GetPartHealthPercent(ID_PHYSICS), 5.0f);
    EXPECT_FALSE(px->IsPartAlive(ID_PHYSICS)) << "only a mesh part lives";
    Kelto_TestAssertCapture xReports;
    // The parent would be 0x03, which is the blueprint and no collection. Both health values
    // answer 0, while the percentage answers 100, as it does for a maximum of 0.
    EXPECT_EQ(px->GetPartHealth(0x0305), 0.0f);
    EXPECT_EQ(px->GetPartMaxHealth(0x0305), 0.0f);
    EXPECT_EQ(px->GetPartHealthPercent(0x0305), 100.0f);
    EXPECT_TRUE(xReports.Has("Couldn't find parent collection (id = 0x305) for entity 12201.")) << xReports.Text();
}

// ---------------------------------------------------------------------------
// Overrides and forced-off parts

TEST_F(ClientEntityContainerTest, OverridesAndForcedOffPartsRebuildOnlyWhenTheyChangeSomething)
{
    Spy* px = Built(ROOT, CLOSED);
    struct Step
    {
        const char* szName;
        u16 usID;
        std::vector<u8> aucData;
        int iRebuilds;
    };
    // All rows act on the same entity, so each starts from what the earlier ones left behind.
    // Repeating an override or a forced-off part brings no rebuild, because nothing differs from
    // the state already reached. An unknown ID or a part that is no collection changes nothing
    // either.
    const Step axSteps[] = {
        {"held override", KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(ID_INNER, 0x1, S_OFF), 1},
        {"the same held override", KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(ID_INNER, 0x1, S_OFF), 0},
        {"one-shot override", KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(ID_INNER, 0x10000, S_ON), 1},
        {"no collection", KELTO_MSG_CONTAINER_OVERRIDE_STATE, OverrideRecord(ID_BLUEPRINT, 0x1, S_OFF), 0},
        {"force off", KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF, ClientEntityWords({ID_BLUEPRINT}), 1},
        {"force off again", KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF, ClientEntityWords({ID_BLUEPRINT}), 0},
        {"no such part", KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF, ClientEntityWords({0x44}), 0},
    };
    for (const Step& x : axSteps)
    {
        px->m_asBuilds.clear();
        Kelto_TestAssertCapture xReports;
        Deliver(px, x.usID, x.aucData);
        EXPECT_EQ((int)px->m_asBuilds.size(), x.iRebuilds) << x.szName;
        // The ID is the first word of the record in little endian, so its low byte tells the
        // blueprint (3) from the inner collection (2). Only an override reports a wrong target; a
        // forced-off ID without an instance is passed over quietly.
        EXPECT_EQ(xReports.Has("Null container collection pointer in OverrideInputState"), x.usID == KELTO_MSG_CONTAINER_OVERRIDE_STATE &&
                                                                                             x.aucData[0] == ID_BLUEPRINT)
            << x.szName;
    }
    const Kelto_ClientContainerInstance_Collection* pxInner = Kelto_ClientContainerInstance_Collection::Cast(px->FindInstance(ID_INNER));
    EXPECT_EQ(pxInner->GetOverrideMask() & 0x7FFF7FFFu, 0x10000u) << "the one-shot mode replaced the held one";
    EXPECT_TRUE(px->FindInstance(ID_BLUEPRINT)->IsForcedOff());
    // Returns whether anything changed, and the part is off already.
    EXPECT_FALSE(px->ForceInstanceOff(ID_BLUEPRINT));
    // The forced-off flag lives on the instance only: a new tree has it no more, and an ID without
    // an instance was never remembered.
    px->Deactivate();
    px->Activate();
    EXPECT_FALSE(px->FindInstance(ID_BLUEPRINT)->IsForcedOff());
}

// ---------------------------------------------------------------------------
// Activation, updates and the debug display

TEST_F(ClientEntityContainerTest, DeactivationKeepsTheStoredValuesForTheNextActivation)
{
    Spy* px = Built(ROOT, CLOSED);
    Creation xCreation;
    xCreation.axFloats = {{ID_INNER_HEALTH, 12.0f}};
    Kelto_Container_SharedMeshCachedData xShared;
    xShared.m_uUniqueID = ID_INNER;
    xShared.m_xBodyPosition = V(7.0f, 8.0f, 9.0f);
    xCreation.axShared = {xShared};
    // A second creation message on an entity that already has a tree. It carries the later time 2,
    // so its values replace what the first one stored at time 0.
    Deliver(px, KELTO_MSG_CLIENTCREATE, Bytes(xCreation), 2.0f);
    px->Deactivate();
    EXPECT_EQ(px->GetInstance(), nullptr);
    EXPECT_EQ(px->GetContainerFlags(), 0u);
    px->m_asBuilds.clear();
    px->Activate();
    EXPECT_EQ(px->m_asBuilds, (std::vector<std::string>{"activation build"}));
    EXPECT_EQ(Health(px, ID_INNER_HEALTH)->GetCurrentHealth(), 12.0f);
    // Neither value was sent again after the deactivation, so both must come from the entity's
    // storage. The health travels with the float parameters and the body position with the shared
    // mesh data.
    EXPECT_EQ(Kelto_ClientContainerInstance_Collection::Cast(px->FindInstance(ID_INNER))->GetPhysicsState().m_xBodyPosition.z, 9.0f);
}

// A physics part that registers one physics block, as meshes do.
class RegisteringPart : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rx) override
    {
        Kelto_ClientContainerInstance::Initialise(pxParent, rx);
        // Adds to the counter after the base class has done its part. A tree with one such part
        // thus reports one block, which is enough to make a client entity ask for updates.
        ++rx.m_auCounters[2];
    }
};
Kelto_ClientContainerInstance* CreateRegisteringPart(const Kelto_Container* pxDefinition,
                                                     Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                     Kelto_ClientContainerInstance* pxParent)
{
    return new RegisteringPart(pxDefinition, pxInterface, pxParent);
}

TEST_F(ClientEntityContainerTest, OnlyAClientEntityWithPhysicsBlocksIsUpdatedEveryFrame)
{
    // The registry is shared by the whole program, so the real creator is kept here and put back
    // further down.
    const Kelto_ContainerRegistry::ClientInstanceCreator pfnSaved =
        Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Physics);
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Physics, &CreateRegisteringPart, true);
    // Builds the tree by direct calls instead of a creation message, so the same steps work before
    // and after the network has been shut down.
    const auto Direct = [this](u32 uGuid) {
        Spy* px = Make(uGuid);
        px->SetContainerHash(PLAIN);
        px->SetInputState(ClientEntityInputs(S_ON), 0.0f);
        return px;
    };
    Spy* pxServer = Direct(GUID);
    EXPECT_FALSE(pxServer->IsInUpdateList()) << "never on the server";
    Kelto_Network::Shutdown();
    ASSERT_FALSE(Kelto_Network::IsServer());
    Spy* pxClient = Direct(GUID + 1);
    EXPECT_TRUE(pxClient->IsInUpdateList());
    pxClient->SetInputState(ClientEntityInputs(S_OFF), 1.0f);
    EXPECT_FALSE(pxClient->IsInUpdateList()) << "no tree, no blocks";
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Physics, pfnSaved, true);
    // With the real creator back, the same definition gives a tree without blocks. The difference
    // in the update list therefore comes from the registered block and not from the definition or
    // from being a client.
    Spy* pxPlain = Direct(GUID + 2);
    EXPECT_FALSE(pxPlain->IsInUpdateList()) << "a tree that registers no block";
}

// The debug display's text.
class DebugLines : public Kelto_ContainerDebugText
{
public:
    void ScreenText(f32, f32, u32, const std::string& sText) override { m_asScreen.push_back(sText); }
    void WorldText(const Kelto_Vector_3&, u32, const std::string& sText) override { m_asWorld.push_back(sText); }
    std::vector<std::string> m_asScreen;
    std::vector<std::string> m_asWorld;
};

TEST_F(ClientEntityContainerTest, OnlyTheChosenEntityDrawsItsTreeOnTheScreen)
{
    Built(ROOT, CLOSED);
    Built(PLAIN, S_ON, GUID + 1);
    DebugLines xLines;
    // The display keeps a pointer to this local object, so it must be set back to null before the
    // test returns.
    Kelto_ContainerDebugText::Set(&xLines);
    Kelto_Container_System::SetRenderStates(true);
    Kelto_ClientEntity_Container::DoRenderDebugInfo();
    // The label in the world is drawn for both entities whatever GUID is chosen; the choice
    // affects only the tree on the screen.
    EXPECT_EQ(xLines.m_asWorld.size(), 2u) << "every entity's label";
    EXPECT_TRUE(xLines.m_asScreen.empty()) << "with the default GUID 999 nothing is on the screen";
    Kelto_Container_System::SetRenderClientEntityGuid(GUID);
    Kelto_ClientEntity_Container::DoRenderDebugInfo();
    // Fatal on purpose, because the next lines index the first two entries.
    ASSERT_GE(xLines.m_asScreen.size(), 2u);
    EXPECT_EQ(xLines.m_asScreen[0], "12200: Client-Container (0 PB, 0 dynamic)");
    EXPECT_NE(xLines.m_asScreen[1].find("Collection"), std::string::npos) << xLines.m_asScreen[1];
    bool bHealthLine = false;
    for (const std::string& s : xLines.m_asScreen)
        bHealthLine = bHealthLine || s.find("Health") != std::string::npos;
    EXPECT_TRUE(bHealthLine);
    // The chosen GUID and the switch are static. They go back to their defaults so that later
    // tests start with an empty screen.
    Kelto_Container_System::SetRenderClientEntityGuid(999);
    Kelto_Container_System::SetRenderStates(false);
    Kelto_ContainerDebugText::Set(nullptr);
}

// ---------------------------------------------------------------------------
// Events

TEST_F(ClientEntityContainerTest, TheCollectionEntryNamesTheCurrentRootAfterEveryRebuild)
{
    Spy* px = Built(EVENTS, S_ON);
    ASSERT_NE(px->GetInstance(), nullptr);
    // A fresh tree has nothing registered; a state change of the built tree registers its events.
    px->FireInstanceEvents();
    EXPECT_TRUE(s_apxRoots.empty());
    // The entity still has a tree and only its inputs change, which is what puts the event into
    // the queue that FireInstanceEvents runs.
    ASSERT_TRUE(px->SetInputState(ClientEntityInputs(CLOSED), 0.5f));
    px->FireInstanceEvents();
    ASSERT_EQ(s_apxRoots.size(), 1u);
    EXPECT_EQ(s_apxRoots[0], px->GetInstance());
    Kelto_EventContext_ClientContainerEntity* pxEntity = nullptr;
    ASSERT_TRUE(px->GetEventContexts().GetContext(pxEntity));
    EXPECT_EQ(pxEntity->GetGuid(), GUID);
    // The tree goes and comes back: the entry must not name the first one.
    ASSERT_TRUE(px->SetInputState(ClientEntityInputs(S_OFF), 1.0f));
    Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
    ASSERT_TRUE(px->GetEventContexts().GetContext(pxRoot));
    // The context itself stays in the collection, but its pointer has been cleared. An event that
    // runs now sees null and not the destroyed root.
    EXPECT_EQ(pxRoot->GetInstance(), nullptr);
    ASSERT_TRUE(px->SetInputState(ClientEntityInputs(S_ON), 2.0f));
    // The rebuilt tree is as silent as the first one was, so it too needs a change of inputs
    // before its event can run. That makes the second entry.
    ASSERT_TRUE(px->SetInputState(ClientEntityInputs(CLOSED), 3.0f));
    px->FireInstanceEvents();
    ASSERT_EQ(s_apxRoots.size(), 2u);
    EXPECT_EQ(s_apxRoots[1], px->GetInstance());
    // After two trees the count has not grown, so a rebuild updates the existing contexts and does
    // not add new ones.
    EXPECT_EQ(px->GetEventContexts().GetNumContexts(), 4u) << "made once";
}

// ---------------------------------------------------------------------------
// Record sizes

TEST_F(ClientEntityContainerTest, AMessageShorterThanItsRecordIsDroppedWithAReport)
{
    struct Case
    {
        u16 usID;
        u32 uSize;
    };
    // Each size is the whole fixed record, and the loop sends one byte less. The two larger update
    // records share the check, and for the creation it is the head of 52 bytes that is cut short.
    const Case axCases[] = {
        {KELTO_MSGID_TELEPORT, 28},
        {KELTO_MSG_CONTAINER_CHANGE_HEALTH, 8},
        {KELTO_MSG_CONTAINER_OVERRIDE_STATE, 40},
        {KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF, 4},
        {KELTO_MSG_CLIENTUPDATE, (u32)sizeof(Kelto_Msg_Container_ClientUpdate)},
        {KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1, (u32)sizeof(Kelto_Msg_Container_ClientUpdateExtended1)},
        {KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED, (u32)sizeof(Kelto_Msg_Container_ClientUpdateExtended)},
        {KELTO_MSG_CLIENTCREATE, 52},
    };
    Spy* px = Built(ROOT, CLOSED);
    for (const Case& c : axCases)
    {
        Kelto_ClientEntity_Container::GetPayloadReportLimiter().Reset();
        // All-ones bytes: a unique ID of the blueprint, health 0xFF.., inputs "off" would all change something.
        std::vector<u8> auc(c.uSize - 1, 0x03);
        px->m_asBuilds.clear();
        Kelto_TestAssertCapture xReports;
        // Time 50 is newer than anything stored, so the message cannot be dropped for its age. If
        // nothing changes, it was the size that stopped it.
        Deliver(px, c.usID, auc, 50.0f);
        EXPECT_TRUE(xReports.Has("carries " + std::to_string(c.uSize - 1) + " bytes of its " + std::to_string(c.uSize)))
            << c.usID << ": " << xReports.Text();
        EXPECT_TRUE(px->m_asBuilds.empty()) << c.usID;
        // Still the time of the creation in Built. A dropped update must not move the time either,
        // or valid messages between 0 and 50 would later be refused.
        EXPECT_EQ(px->GetInputStateTime(), 0.0f) << c.usID;
        EXPECT_EQ(px->GetPosition().x, 1.0f) << c.usID << ": where the creation put it";
        // Without data at all: the data report.
        Kelto_TestAssertCapture xEmpty;
        Deliver(px, c.usID, {}, 50.0f);
        if (c.usID != KELTO_MSGID_TELEPORT)
        {
            EXPECT_TRUE(xEmpty.Has("Null message data pointer")) << c.usID;
        }
        else
        {
            EXPECT_EQ(xEmpty.Count(), 0u) << "a teleport without data is ignored quietly";
        }
    }
    EXPECT_EQ(Health(px)->GetCurrentHealth(), 100.0f);
    EXPECT_FALSE(px->FindInstance(ID_BLUEPRINT)->IsForcedOff());

    // A whole teleport moves the entity.
    std::vector<u8> aucTeleport(28, 0);
    Kelto_Endian_StoreLEF32(aucTeleport.data(), 5.0f);
    Kelto_Endian_StoreLEF32(aucTeleport.data() + 24, 1.0f);
    Deliver(px, KELTO_MSGID_TELEPORT, aucTeleport);
    EXPECT_EQ(px->GetPosition().x, 5.0f);
}

TEST_F(ClientEntityContainerTest, OnlyACreationMessageMakesAnEntityAndTheListFindsIt)
{
    Creation xCreation;
    std::vector<u8> auc = Bytes(xCreation);
    // The data is a valid creation record under the wrong message ID, so the refusal can come from
    // the ID alone.
    Kelto_Message* pxWrong = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, (u32)auc.size(), KeltoEntityClass_Container, auc.data());
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_ClientEntity_Container::CreateFromCreateMsg(pxWrong), nullptr);
        EXPECT_TRUE(xReports.Has("Wrong msg ID!"));
        EXPECT_EQ(Kelto_ClientEntity_Container::CreateFromCreateMsg(nullptr), nullptr);
        EXPECT_TRUE(xReports.Has("Null message pointer"));
    }
    Kelto_Network::FreeMessage(pxWrong);
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)auc.size(), KeltoEntityClass_Container, auc.data());
    // CreateFromCreateMsg makes the entity itself, so the GUID has to be waiting before the call,
    // as it does in Make.
    Kelto_Entity_System::SetPendingCreationGuid(GUID + 5);
    Kelto_Entity_Client* pxEntity = Kelto_ClientEntity_Container::CreateFromCreateMsg(pxCreate);
    // Freed before the entity is looked at, so the checks below also show that its hash and tree
    // do not depend on the message.
    Kelto_Network::FreeMessage(pxCreate);
    ASSERT_NE(pxEntity, nullptr);
    Kelto_ClientEntity_Container* px = Kelto_ClientEntity_Container::FindByGUID(GUID + 5);
    ASSERT_EQ(px, pxEntity);
    EXPECT_EQ(px->GetClassification(), (u16)KeltoEntityClass_Container);
    EXPECT_EQ(px->GetContainerHash(), ROOT);
    EXPECT_NE(px->GetInstance(), nullptr);
    EXPECT_EQ(Kelto_ClientEntity_Container::FindByGUID(GUID + 6), nullptr);
    // The container events find the entity's instances through it, also after a stand-in has gone.
    Kelto_ContainerEvent_ClientSide::Set(nullptr);
    ASSERT_NE(Kelto_ContainerEvent_ClientSide::Get(), nullptr);
    EXPECT_EQ(Kelto_ContainerEvent_ClientSide::Get()->FindInstance(GUID + 5, ID_INNER), px->FindInstance(ID_INNER));
    EXPECT_EQ(Kelto_ContainerEvent_ClientSide::Get()->FindInstance(GUID + 6, ID_INNER), nullptr);
}
} // namespace cliententity_test
