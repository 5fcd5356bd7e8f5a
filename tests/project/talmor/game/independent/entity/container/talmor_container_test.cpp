/*
 * Checks how a damageable container entity behaves on the server and on the client, with Google
 * Test. The earlier tests put recording doubles where the engine container, the physics bodies and
 * the client engine would be, so that each test can set an answer and read back the calls it
 * caused. Damage enters through the server container, which asks its engine whether the hit part
 * changes state, and from there leads to flags and a reward message or to a push. State crosses
 * over in two byte layouts, the versioned chunk and the seven-byte create block, and both are
 * compared byte by byte. The later fixtures build real client containers from mesh parts under the
 * same GUID as the server's and measure velocities and blast results. Several tests switch
 * process-wide state such as the installed graph, the impulse target or the sight-test switch, and
 * set it back before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"
#include "project/talmor/game/independent/entity/container/talmor_serverentity_container.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/entity/damage/talmor_entitydamage_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ServerEntity_Container Container;
typedef Talmor_ContainerDamageImpulse Impulse;

const u32 GUID = 6890;
// The one word that stands for the whole engine record in streams. It is far above the version
// numbers used here, so a reader that loses its place by a word shows up in the comparisons.
const u32 ENGINE_MARK = 0xE0E0E0E0;
// Damage types with their own push tuning.
const u32 SWAPPED = 0x6853A, NEGATIVE = 0x6853B, WIDE = 0x6853C, LONG_LEVER = 0x6853D;

// Packs a float as a blueprint parameter by its bit pattern, since the parameter's value is a u32.
// The memcpy keeps the bits as they are, where a cast would convert 0.8 to 0.
TestParam F(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}

// The engine container under the game's: its record is one marker word.
class EngineDouble : public Talmor_ServerContainerEngine
{
public:
    // The returned value steers the caller: true takes ApplyDamage down the state-changed path
    // with its flag and reward, false down the path that pushes the part. A test sets
    // m_bChangesState before the hit to choose between them.
    bool Damage(f32 fAmount, const Kelto_Vector_3& xHitPosition, s32 iUniqueId, const Impulse&) override
    {
        m_afAmounts.push_back(fAmount);
        m_xLastHit = xHitPosition;
        m_aiParts.push_back(iUniqueId);
        return m_bChangesState;
    }
    // Keeps just the impulse; the point and the part are dropped, so tests that care about the
    // point of attack use TargetDouble instead.
    void ApplyClientImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3&, s32) override
    {
        m_axImpulses.push_back(xImpulse);
    }
    // Takes exactly one word from the stream, the same amount WriteRecord puts there. The game's
    // own fields follow directly, so reading more or less here would shift the flags and the
    // bottle index.
    void ReadRecord(Kelto_Chunk_Stream& xStream) override
    {
        u32 u = 0;
        xStream >> u;
        m_auRead.push_back(u);
    }
    void WriteRecord(Kelto_Chunk_Stream& xStream) override { xStream << ENGINE_MARK; }
    // Claims each message as handled and keeps its ID, which lets a test prove that the game's
    // container passed a message down.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        m_ausHandled.push_back(pxMessage->GetID());
        return true;
    }
    bool m_bChangesState = false;
    std::vector<f32> m_afAmounts;
    std::vector<s32> m_aiParts;
    Kelto_Vector_3 m_xLastHit = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    std::vector<Kelto_Vector_3> m_axImpulses;
    std::vector<u32> m_auRead;
    std::vector<u16> m_ausHandled;
};

// Reads the damage records that reach the container's client entities.
class ReportListener : public Kelto_Entity_Client
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself; what
    // Kelto_Entity_Client would hand to it is ignored. The listener carries the same GUID as the
    // containers under test, which is how their reports find it.
    ReportListener()
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, GUID), Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, GUID, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        Talmor_EntityDamage_ApplyToEntity xRecord;
        // Read fails for a message of another kind, which is then dropped without a record, so the
        // number of reports counts damage messages alone.
        if (Talmor_EntityDamage_Message_ApplyToEntity::Read(xRecord, *pxMessage))
            m_axReports.push_back(xRecord);
        return true;
    }
    std::vector<Talmor_EntityDamage_ApplyToEntity> m_axReports;
};

// Plays the physics side of a push with one imaginary body. A test places the body, sets its proxy
// radius or takes it away, then reads which impulse was applied at which point.
class TargetDouble : public Talmor_ContainerImpulseTarget
{
public:
    bool FindDynamicBody(u32, s32, Kelto_Vector_3& rxBodyPosition, f32& rfProxyRadius) override
    {
        // Both outputs are written even when the answer is false, so a caller that went by the
        // outputs and not by the return value would still push and be caught.
        rxBodyPosition = m_xBody;
        rfProxyRadius = m_fRadius;
        return m_bHasBody;
    }
    void ApplyImpulseAtPoint(u32, s32, const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint) override
    {
        m_axImpulses.push_back(xImpulse);
        m_axPoints.push_back(xPoint);
    }
    bool m_bHasBody = true;
    Kelto_Vector_3 m_xBody = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // A negative radius means that the body has no collision proxy to limit the lever.
    f32 m_fRadius = -1.0f;
    std::vector<Kelto_Vector_3> m_axImpulses;
    std::vector<Kelto_Vector_3> m_axPoints;
};

// Answers the client container's questions from plain fields and records what it asks for. The
// container sits at the origin, so viewer positions in the camera test are also offsets from it.
class ClientEngineDouble : public Talmor_ClientContainerEngine
{
public:
    u32 GetGuid() override { return GUID; }
    Kelto_Vector_3 GetPosition() override { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    Kelto_Matrix_3x3 GetOrientation() override { return m_xOrientation; }
    void ApplyMeshPhysicsFlag(bool bSet) override { m_abMeshFlags.push_back(bSet); }
    void SetHidden(bool bHidden) override { m_bHidden = bHidden; }
    // Just one bottle counts as found. The default of -1 matches none of the bottle indices in the
    // create blocks, which carry 5, so a container stays visible unless a test sets the field to
    // 5.
    bool IsBottleFound(s32 iIndex) override { return iIndex == m_iFound; }
    void PlayImpactEffect(u32 uEffect, const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&, u32, const void*,
                          s32 iPart) override
    {
        // Only the effect hash and the part are kept, as these two tell an impact on a part from
        // an exit effect, which has part -1.
        m_axEffects.push_back({uEffect, iPart});
    }
    // The engine container underneath, when a test has one.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // The qualified name calls the engine class's own version. A plain virtual call would land
        // in the game's override again, which hands messages to this double, and the two would
        // call each other without end. With no base set the message counts as unhandled.
        return m_pxBase && m_pxBase->Kelto_ClientEntity_Container::HandleMessage(pxMessage);
    }
    Kelto_ClientEntity_Container* m_pxBase = nullptr;
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    std::vector<bool> m_abMeshFlags;
    bool m_bHidden = false;
    s32 m_iFound = -1;
    std::vector<std::pair<u32, s32>> m_axEffects;
};

// Builds a hit with 30 damage and an impulse of 5 at (1, 2, 3). The direction has length 2 on
// purpose: a push of (0, 0, 5) comes out only if the direction is normalised before it is scaled,
// while using it as it stands would give 10. The caller chooses the part and the two GUIDs; tests
// overwrite other fields where they need to.
Talmor_EntityDamage_RequestVictim Hit(s32 iPart, u32 uAttacker, u32 uInstigator)
{
    Talmor_EntityDamage_RequestVictim x;
    x.m_uDamageTypeHash = 0x66;
    x.m_pxItemBlueprint = nullptr;
    x.m_uAttackerGuid = uAttacker;
    x.m_uInstigatorGuid = uInstigator;
    x.m_uSequenceId = 9;
    x.m_fDamage = 30.0f;
    x.m_fTime = 0.0f;
    x.m_uWeaponHash = 0;
    x.m_uVictimGuid = GUID;
    x.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    x.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    x.m_xNormal = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    x.m_fImpulse = 5.0f;
    x.m_pxMaterialResponse = nullptr;
    x.m_uCollisionEffectHash = 0x77;
    // The two hit parts stay at -1, so the container part ID is the sole part number in the record
    // and a mix-up of the fields would show.
    x.m_iHitPart = -1;
    x.m_iSecondaryHitPart = -1;
    x.m_iContainerPartId = iPart;
    for (bool& b : x.m_abHitFlags)
        b = false;
    return x;
}

// Runs the writer on a memory stream and returns a copy of the bytes up to the write position. The
// copy is made while the stream still lives, so the result can be kept, compared or read back
// later.
std::vector<u8> BytesContainer(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// Feeds prepared bytes to the container's chunk reader. The stream lives just for this call and
// the caller's bytes outlast it, so nothing can dangle if the stream reads straight from the
// vector.
void ReadInto(Container& rxContainer, const std::vector<u8>& aucBytes)
{
    Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
    rxContainer.ReadFromChunkStream(xStream);
}

// Gives each test a running server with one client machine, and the blueprints that hold the push
// tuning. The engine double is a member, so its records pile up over all containers of one test;
// tests read the last entry or clear the lists between cases.
class ContainerTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Blueprint_System::Reset();
        // Each type sets some tuning values and leaves the others to their defaults. The first
        // three hold values out of order or out of range to show the clamping. LONG_LEVER fixes
        // both scale limits at 1, so the random scale always comes out as 1 and push points can be
        // compared exactly.
        const TestType xTypes = {
            Impulse::uDAMAGE_TYPE_BLUEPRINT_TYPE,
            {{SWAPPED, SWAPPED, 0, {F(Impulse::uMIN_SCALE, 3.0f), F(Impulse::uMAX_SCALE, 2.0f)}},
             {NEGATIVE, NEGATIVE, 0, {F(Impulse::uMIN_SCALE, -3.0f), F(Impulse::uMAX_SCALE, -2.0f)}},
             {WIDE, WIDE, 0, {F(Impulse::uCONE_ANGLE, 400.0f), F(Impulse::uLEVER_FRACTION, 7.0f)}},
             {LONG_LEVER, LONG_LEVER, 0, {F(Impulse::uLEVER_FRACTION, 0.8f), F(Impulse::uMIN_SCALE, 1.0f),
                                          F(Impulse::uMAX_SCALE, 1.0f)}}}};
        LoadTestBody(WriteTestBody(3, false, {xTypes}), false);
        // The server passes rewards on to the client machines.
        ASSERT_TRUE(StartServer(true));
        // The machine must get number 1, as the next line puts player 1001 on it. That GUID is
        // also the attacker in the hits of these tests.
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }
    // Undoes the set-up in reverse: the network goes first, then the blueprints that were loaded
    // before it started.
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
    }
    // Returns the reward messages sent since the last call, with their payload as little-endian
    // words. Messages of other kinds are skipped but removed as well, so a call whose result is
    // ignored serves to empty the list.
    std::vector<SeenMessage> TakeRewards()
    {
        // Messages wait in buffers until they are flushed; without this the platform's list would
        // lack the rewards just raised.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SeenMessage> ax;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        {
            if (x.usID != KELTO_MSG_TRIGGER_REWARD_EVENT)
                continue;
            SeenMessage xSeen{x.usID, x.uTo, x.uFrom, x.bGuaranteed, {}};
            // Stops before a word that would run past the end, so 8 bytes give two words and 10
            // bytes also give two, with the last 2 left out. An empty payload gives none.
            for (u32 u = 0; u + 4 <= x.aucData.size(); u += 4)
                xSeen.auWords.push_back(Kelto_Endian_LoadLE32(x.aucData.data() + u));
            ax.push_back(xSeen);
        }
        m_xPlatform.m_axSent.clear();
        return ax;
    }
    EngineDouble m_xEngine;
};
} // namespace

TEST_F(ContainerTest, DamageWithoutAPartIdIsRefused)
{
    Container xContainer(GUID, m_xEngine);
    Kelto_TestAssertCapture xCapture;
    // The client report is asked for as well, yet the missing part ID stops everything: the engine
    // sees no damage and the last damager stays unregistered.
    xContainer.ApplyDamage(Hit(-1, 1001, KELTO_GUID_UNREGISTERED), nullptr, true);
    EXPECT_TRUE(xCapture.Has("Tried to damage container entity (guid 6890) but we didn't supply a valid unique ID. "
                             "This is no longer supported."));
    EXPECT_TRUE(m_xEngine.m_afAmounts.empty());
    EXPECT_EQ(xContainer.GetLastDamagerGuid(), (u32)KELTO_GUID_UNREGISTERED);
}

// Crosses both engine answers with a container that holds a bottle and one that does not. A state
// change sets the flag and, with a bottle, sends a reward; no state change clears the flag and
// pushes the part instead. Both paths remember the damager and report to the clients.
TEST_F(ContainerTest, DamageFollowsTheStateOfTheHitCollection)
{
    ReportListener* pxListener = new ReportListener;
    struct Case
    {
        bool bChangesState;
        s32 iBottle;
        u32 uInstigator;
        bool bRewarded;
        bool bPushed;
    };
    // The reward column is true in the first row alone, since it needs a state change and a bottle
    // together. The push column is the opposite of the first one, whatever the bottle.
    const Case axCases[] = {
        {true, 4, 1002, true, false},
        {true, -1, KELTO_GUID_UNREGISTERED, false, false},
        {false, 4, 1002, false, true},
        {false, -1, KELTO_GUID_UNREGISTERED, false, true},
    };
    for (const Case& c : axCases)
    {
        // A new container for each case under the same GUID. It ends with the loop body, so two of
        // them never live at once.
        Container xContainer(GUID, m_xEngine);
        xContainer.SetBottleIndex(c.iBottle);
        // The opposite of what the damage leaves, so that each case shows its own change.
        xContainer.SetContainerFlags(c.bChangesState ? 1u : 3u);
        m_xEngine.m_bChangesState = c.bChangesState;
        // Pushes are counted per case, so their list has to start empty. The amounts and part
        // numbers keep growing, which is why they are read with back().
        m_xEngine.m_axImpulses.clear();
        // Discards what earlier cases left behind, so the count after the hit belongs to this
        // case.
        TakeRewards();
        xContainer.ApplyDamage(Hit(12, 1001, c.uInstigator), nullptr, true);
        const std::string sCase = "changes " + std::to_string(c.bChangesState) + " bottle " + std::to_string(c.iBottle);
        EXPECT_EQ(m_xEngine.m_aiParts.back(), 12) << sCase;
        EXPECT_FLOAT_EQ(m_xEngine.m_afAmounts.back(), 30.0f) << sCase;
        // The instigator is preferred as the last damager, and the attacker counts when there is
        // none: 1002 for rows with an instigator, 1001 for rows with an unregistered one.
        EXPECT_EQ(xContainer.GetLastDamagerGuid(), c.uInstigator == KELTO_GUID_UNREGISTERED ? 1001u : c.uInstigator)
            << sCase;
        EXPECT_EQ(xContainer.GetLastDamageSequenceId(), 9u);
        EXPECT_EQ(xContainer.GetLastDamageTypeHash(), 0x66u);
        EXPECT_EQ((xContainer.GetContainerFlags() & Container::FLAG_STATE_CHANGED) != 0, c.bChangesState) << sCase;
        const std::vector<SeenMessage> axRewards = TakeRewards();
        ASSERT_EQ(axRewards.size(), c.bRewarded ? 1u : 0u) << sCase;
        if (c.bRewarded)
        {
            EXPECT_EQ(axRewards[0].uFrom, GUID);
            EXPECT_TRUE(axRewards[0].bGuaranteed);
            EXPECT_EQ(axRewards[0].auWords, std::vector<u32>({Container::uREWARD_BOTTLE_FOUND, 4u}));
        }
        ASSERT_EQ(m_xEngine.m_axImpulses.size(), c.bPushed ? 1u : 0u) << sCase;
        if (c.bPushed)
        {
            // The direction (0, 0, 2) becomes (0, 0, 1) and is multiplied by the impulse of 5. The
            // engine is handed this exact vector, with no random scale on it yet.
            EXPECT_EQ(m_xEngine.m_axImpulses[0], Kelto_Vector_3(0.0f, 0.0f, 5.0f));
        }
    }
    // Every damage is reported to the client entities as a whole container at full health.
    ASSERT_EQ(pxListener->m_axReports.size(), 4u);
    const Talmor_EntityDamage_ApplyToEntity& r = pxListener->m_axReports[0];
    EXPECT_FLOAT_EQ(r.m_fHealth, 100.0f);
    EXPECT_FLOAT_EQ(r.m_fDamageApplied, 30.0f);
    EXPECT_EQ(r.m_iContainerPartId, 12);
    EXPECT_EQ(r.m_uCollisionEffectHash, 0x77u);

    // Without the flag nothing goes to the clients.
    Container xQuiet(GUID, m_xEngine);
    xQuiet.ApplyDamage(Hit(12, 1001, 1002), nullptr, false);
    EXPECT_EQ(pxListener->m_axReports.size(), 4u);
}

// Reads chunks from before the game's version numbers up to the current 1003, and one that is
// newer. The engine record sits after the version word and before the game's fields, so the order
// of reading is tested along with the values.
TEST_F(ContainerTest, ChunkVersionsAroundTheEngineRecord)
{
    // Writes a chunk as the given version would have it: version and engine word, then the flags
    // from 1001 on and the bottle from 1002 on. Game(1001, 0x1C, 0) therefore has three words and
    // Game(1003, 0x1F, 6) has four.
    auto Game = [](u32 uVersion, u32 uFlags, s32 iBottle) {
        return BytesContainer([=](Kelto_Chunk_Stream& x) {
            x << uVersion << ENGINE_MARK;
            if (uVersion >= 1001)
                x << uFlags;
            if (uVersion >= 1002)
                x << iBottle;
        });
    };
    struct Case
    {
        std::vector<u8> aucBytes;
        u32 uFlags;
        s32 iBottle;
    };
    // Fields that a version lacks must keep their former value. Versions 1000 and 1001 store no
    // bottle, so the index stays -1 even though the calls pass 0, and 999 stores no flags, so the
    // starting value 1 survives.
    const Case axCases[] = {
        // Below 1000 the word is the engine record's own.
        {BytesContainer([](Kelto_Chunk_Stream& x) { x << 999u; }), 1u, -1},
        {Game(1000, 0, 0), 1u, -1},
        {Game(1001, 0x1Cu, 0), 0x1Cu, -1},
        {Game(1003, 0x1Fu, 6), 0x1Fu, 6},
    };
    for (u32 u = 0; u < 4; ++u)
    {
        const Case& c = axCases[u];
        Container xContainer(GUID, m_xEngine);
        // Version 1000 sets bit 0 whatever was there before.
        xContainer.SetContainerFlags(u == 1 ? 0u : 1u);
        ReadInto(xContainer, c.aucBytes);
        EXPECT_EQ(xContainer.GetContainerFlags(), c.uFlags);
        EXPECT_EQ(xContainer.GetBottleIndex(), c.iBottle);
        // The engine record is read once per chunk in all versions. The list is emptied right
        // after, so that the next case can expect a size of 1 again.
        EXPECT_EQ(m_xEngine.m_auRead.size(), 1u);
        m_xEngine.m_auRead.clear();
    }
    Container xWritten(GUID, m_xEngine);
    ReadInto(xWritten, Game(1003, 0x1Fu, 6));
    // Reading and writing back must give the same bytes, which also shows that the writer uses
    // version 1003.
    EXPECT_EQ(BytesContainer([&](Kelto_Chunk_Stream& x) { xWritten.WriteToChunkStream(x); }), Game(1003, 0x1Fu, 6));
    m_xEngine.m_auRead.clear();

    // Another GUID: the written one still lives.
    Container xNewer(GUID + 1, m_xEngine);
    Kelto_TestAssertCapture xCapture;
    ReadInto(xNewer, Game(1004, 0x1Fu, 6));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version 1004 for container entity"));
    // The version is refused before the engine record is touched, so an unknown layout changes
    // neither the engine's state nor the bottle index.
    EXPECT_TRUE(m_xEngine.m_auRead.empty());
    EXPECT_EQ(xNewer.GetBottleIndex(), -1);
}

// Compares the tuning after clamping. Type 0x999 has no blueprint and gives the defaults. SWAPPED
// asks for 3 to 2 and gets 2 to 2, as the minimum is pulled down to the maximum; NEGATIVE ends at
// 0 for both; WIDE has its angle of 400 cut to a full turn and its lever of 7 cut to 1.
TEST_F(ContainerTest, PushTuningIsClamped)
{
    struct Case
    {
        u32 uType;
        f32 fMin, fMax, fCone, fLever;
    };
    const Case axCases[] = {
        {0x999, 0.5f, 1.5f, 0.0f, 0.25f},
        {SWAPPED, 2.0f, 2.0f, 0.0f, 0.25f},
        {NEGATIVE, 0.0f, 0.0f, 0.0f, 0.25f},
        {WIDE, 0.5f, 1.5f, Impulse::fTWO_PI, 1.0f},
    };
    for (const Case& c : axCases)
    {
        const Impulse::Tuning x = Impulse::GetTuning(c.uType);
        EXPECT_FLOAT_EQ(x.m_fMinScale, c.fMin) << c.uType;
        EXPECT_FLOAT_EQ(x.m_fMaxScale, c.fMax) << c.uType;
        EXPECT_FLOAT_EQ(x.m_fConeAngle, c.fCone) << c.uType;
        EXPECT_FLOAT_EQ(x.m_fLeverFraction, c.fLever) << c.uType;
    }
}

TEST_F(ContainerTest, PushActsOnDynamicMeshPartsAtTheLever)
{
    // A fixed seed makes the random scale and direction the same on each run, so the checks on the
    // drawn pushes cannot pass one time and fail another.
    Kelto_Random::SetSeed(99);
    TargetDouble xTarget;
    // The hit is at (1, 2, 3), so this body lies 3 m from it along z alone and the z of the push
    // point is the length of the lever.
    xTarget.m_xBody = Kelto_Vector_3(1.0f, 2.0f, 0.0f);
    Talmor_EntityDamage_RequestVictim xHit = Hit(3, 1001, 1002);
    xHit.m_uDamageTypeHash = LONG_LEVER;
    const Impulse xImpulse(GUID, xHit);

    // The hit is 3 m from the body: without a proxy the lever fraction holds.
    xImpulse.Apply(Impulse::uCLASSIFICATION_MESH, 3, xTarget);
    ASSERT_EQ(xTarget.m_axPoints.size(), 1u);
    EXPECT_EQ(xTarget.m_axImpulses[0], Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    // The lever fraction of 0.8 on a distance of 3 gives 2.4. With a proxy radius the shorter of
    // the two counts: 1.5 is below 2.4 and replaces it, 6 is above and changes nothing.
    EXPECT_NEAR(xTarget.m_axPoints[0].z, 2.4f, 1e-5f);
    // A proxy of radius 1.5 brings it to half the lever; a radius of 6 leaves the fraction.
    xTarget.m_fRadius = 1.5f;
    xImpulse.Apply(Impulse::uCLASSIFICATION_MESH, 3, xTarget);
    EXPECT_NEAR(xTarget.m_axPoints[1].z, 1.5f, 1e-5f);
    xTarget.m_fRadius = 6.0f;
    xImpulse.Apply(Impulse::uCLASSIFICATION_MESH, 3, xTarget);
    EXPECT_NEAR(xTarget.m_axPoints[2].z, 2.4f, 1e-5f);

    // Only mesh parts with a dynamic body.
    xImpulse.Apply(2, 3, xTarget);
    xTarget.m_bHasBody = false;
    xImpulse.Apply(Impulse::uCLASSIFICATION_MESH, 3, xTarget);
    // Still the three pushes from before: a part of classification 2 and a mesh part without a
    // dynamic body both add none.
    EXPECT_EQ(xTarget.m_axPoints.size(), 3u);

    // The default scale draws between half and one and a half; a wide cone keeps the length.
    xTarget.m_bHasBody = true;
    xHit.m_uDamageTypeHash = WIDE;
    // A new impulse is built because the damage type of the hit has changed, and with it the
    // tuning.
    const Impulse xWide(GUID, xHit);
    for (int i = 0; i < 20; ++i)
        xWide.Apply(Impulse::uCLASSIFICATION_MESH, 3, xTarget);
    bool bTurned = false;
    // Starts at 3 to skip the pushes made with LONG_LEVER. The impulse of 5 times a scale from 0.5
    // to 1.5 gives lengths from 2.5 to 7.5, with a small margin for rounding. Turning the
    // direction in the cone must not alter the length.
    for (u32 u = 3; u < xTarget.m_axImpulses.size(); ++u)
    {
        const f32 fLength = xTarget.m_axImpulses[u].Magnitude();
        EXPECT_GE(fLength, 2.5f - 1e-4f);
        EXPECT_LE(fLength, 7.5f + 1e-4f);
        // A single push may happen to stay near the z axis, so it is enough that one of the twenty
        // leaves it.
        bTurned |= std::fabs(xTarget.m_axImpulses[u].x) > 0.01f;
    }
    EXPECT_TRUE(bTurned);
}

// Sends the game's create block from the server container to the client one. The block holds the
// bottle index in four little-endian bytes and three flag bytes after it, seven in all.
TEST_F(ContainerTest, GameCreateBlockCarriesTheBottleAndFlags)
{
    struct Case
    {
        u32 uFlags;
        u8 aucBytes[3];
    };
    // The first byte is bit 0 as it stands, while the other two are bits 3 and 4 inverted: the
    // client is told what its move tests ignore. For 0x09, bits 0 and 3 are set, so the bytes are
    // 1, 0 and 1; for 0x18 all three are 0.
    const Case axCases[] = {
        {0x00, {0, 1, 1}},
        {0x01, {1, 1, 1}},
        {0x09, {1, 0, 1}},
        {0x18, {0, 0, 0}},
    };
    for (const Case& c : axCases)
    {
        Container xContainer(GUID, m_xEngine);
        xContainer.SetContainerFlags(c.uFlags);
        xContainer.SetBottleIndex(5);
        EXPECT_EQ(xContainer.GetGameCreateDataSize(), 7u);
        u8 aucBlock[7] = {};
        xContainer.WriteGameCreateData(aucBlock);
        EXPECT_EQ(Kelto_Endian_LoadLE32(aucBlock), 5u);
        EXPECT_EQ(std::vector<u8>(aucBlock + 4, aucBlock + 7), std::vector<u8>(c.aucBytes, c.aucBytes + 3)) << c.uFlags;

        ClientEngineDouble xEngine;
        Talmor_ClientEntity_Container xClient(xEngine);
        // A block one byte short is refused as a whole. The index stays at -1, and the single
        // entry in the mesh flag list further down shows that the refused block applied nothing
        // either.
        EXPECT_FALSE(xClient.ReadGameCreateData(aucBlock, 6));
        EXPECT_EQ(xClient.GetBottleIndex(), -1);
        ASSERT_TRUE(xClient.ReadGameCreateData(aucBlock, 7));
        EXPECT_EQ(xClient.GetBottleIndex(), 5);
        EXPECT_EQ(xClient.GetMeshPhysicsFlag(), (c.uFlags & 1) != 0);
        EXPECT_EQ(xClient.IsIgnoredByMoveTest0x400(), (c.uFlags & 8) == 0);
        EXPECT_EQ(xClient.IsIgnoredByMoveTest0x4000(), (c.uFlags & 16) == 0);
        EXPECT_EQ(xEngine.m_abMeshFlags, std::vector<bool>({(c.uFlags & 1) != 0}));
    }
    // A bottle the profile has found hides its container.
    ClientEngineDouble xEngine;
    xEngine.m_iFound = 5;
    Talmor_ClientEntity_Container xFound(xEngine);
    const u8 aucBlock[7] = {5, 0, 0, 0, 1, 1, 1};
    xFound.ReadGameCreateData(aucBlock, 7);
    // Comes after the block has been read, since the bottle index from the block decides whether
    // the container is hidden.
    xFound.OnGameCreated();
    EXPECT_TRUE(xEngine.m_bHidden);
}

// The camera direction is always one of the horizontal diagonals, chosen by the side of the
// container on which the viewer stands. Height plays no part, as the viewer at y = 3 shows.
TEST_F(ContainerTest, BulletCameraLooksAlongADiagonal)
{
    const f32 c = Talmor_ClientEntity_Container::fDIAGONAL;
    struct Case
    {
        Kelto_Vector_3 xViewer;
        Kelto_Vector_3 xOut;
    };
    // With the container unturned, x is positive for a viewer at positive x and negative
    // otherwise, while z is negative for a viewer at negative z and positive otherwise. So (0, 0,
    // -5) gives (-c, 0, -c), and a viewer at the container itself gives (-c, 0, c).
    const Case axCases[] = {
        // Straight on the forward axis or at the container: a = 0 or b = 0 take their own branches.
        {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(-c, 0.0f, c)},
        {Kelto_Vector_3(0.0f, 0.0f, -5.0f), Kelto_Vector_3(-c, 0.0f, -c)},
        {Kelto_Vector_3(5.0f, 3.0f, 0.0f), Kelto_Vector_3(c, 0.0f, c)},
        {Kelto_Vector_3(-5.0f, 0.0f, 5.0f), Kelto_Vector_3(-c, 0.0f, c)},
    };
    ClientEngineDouble xEngine;
    Talmor_ClientEntity_Container xContainer(xEngine);
    for (const Case& k : axCases)
    {
        Kelto_Vector_3 xOut;
        xContainer.GetBulletCameraDirection(xOut, k.xViewer);
        EXPECT_NEAR(xOut.x, k.xOut.x, 1e-5f) << k.xViewer.x << " " << k.xViewer.z;
        EXPECT_NEAR(xOut.y, 0.0f, 1e-5f);
        EXPECT_NEAR(xOut.z, k.xOut.z, 1e-5f) << k.xViewer.x << " " << k.xViewer.z;
    }
    // A container lying on its back faces (0, 0, 1) for the camera.
    xEngine.m_xOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f);
    Kelto_Vector_3 xOut;
    xContainer.GetBulletCameraDirection(xOut, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(xOut.x, -c, 1e-5f);
    EXPECT_NEAR(xOut.z, c, 1e-5f);
}

TEST_F(ContainerTest, ImpactsPlayOnTheClientAndExitsPassThroughTheServer)
{
    Container xContainer(GUID, m_xEngine);
    // A message the game's container has no use for goes down to the engine, whose answer is
    // returned. The test allocated the message and frees it itself after the call.
    Kelto_Message* pxOther = Kelto_Network::AllocateMessage(KELTO_MSG_ACTIVATE, 0, 0);
    EXPECT_TRUE(xContainer.HandleMessage(pxOther));
    EXPECT_EQ(m_xEngine.m_ausHandled, std::vector<u16>({(u16)KELTO_MSG_ACTIVATE}));
    Kelto_Network::FreeMessage(pxOther);

    ClientEngineDouble xEngine;
    Talmor_ClientEntity_Container xClient(xEngine);
    const Talmor_EntityDamage_RequestVictim xHit = Hit(8, 1001, 1002);
    // The record is filled in by hand, with the effect hash 0x55 and part 8 as the two values that
    // must come out at the far end. The damage type is 0, so the effect cannot have been taken
    // from there.
    Talmor_EntityDamage_ApplyToEntity xRecord;
    xRecord.m_uDamageTypeHash = 0;
    xRecord.m_pxItemBlueprint = nullptr;
    xRecord.m_uAttackerGuid = 1001;
    xRecord.m_uInstigatorGuid = 1002;
    xRecord.m_uSequenceId = 0;
    xRecord.m_fDamage = 10.0f;
    xRecord.m_fTime = 0.0f;
    xRecord.m_xPosition = xHit.m_xPosition;
    xRecord.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xRecord.m_xNormal = xHit.m_xNormal;
    xRecord.m_uCollisionEffectHash = 0x55;
    xRecord.m_uVictimGuid = GUID;
    xRecord.m_fHealth = 100.0f;
    xRecord.m_fDamageApplied = 10.0f;
    xRecord.m_pxMaterialResponse = nullptr;
    xRecord.m_fImpulse = 0.0f;
    xRecord.m_iHitPart = -1;
    xRecord.m_iReactionPart = -1;
    xRecord.m_auSkinElementFlags[0] = xRecord.m_auSkinElementFlags[1] = 0;
    xRecord.m_iContainerPartId = 8;
    for (bool& b : xRecord.m_abFlags)
        b = false;
    Talmor_EntityDamage_Message_ApplyToEntity xMessage;
    xMessage.WriteRecord(xRecord);
    // Repacks the written record as a network message, so the client parses it from bytes as it
    // would one from the server.
    Kelto_Message* pxImpact = Kelto_Network::AllocateMessage(xMessage.GetMessageID(), xMessage.GetDataSize(), 0,
                                                             xMessage.GetData());
    EXPECT_TRUE(xClient.HandleMessage(pxImpact));
    Kelto_Network::FreeMessage(pxImpact);
    ASSERT_EQ(xEngine.m_axEffects.size(), 1u);
    EXPECT_EQ(xEngine.m_axEffects[0], std::make_pair(0x55u, 8));
    xClient.PlayExitDamageEffect(0x56, xRecord.m_xPosition, xRecord.m_xDirection, xRecord.m_xNormal, 1001, nullptr);
    // An exit effect belongs to no part and is played with -1, even though the impact before it
    // named part 8.
    EXPECT_EQ(xEngine.m_axEffects[1], std::make_pair(0x56u, -1));
}

TEST_F(ContainerTest, MeshPartWrapperAndLineOfFireSwitch)
{
    // Static so that the lambdas below can fill it without a capture; they get nothing but the
    // stream and an unused pointer.
    static std::vector<u32> s_auEngineRead;
    auto ReadEngine = [](Kelto_Chunk_Stream& x, void*) {
        u32 u = 0;
        x >> u;
        s_auEngineRead.push_back(u);
    };
    auto WriteEngine = [](Kelto_Chunk_Stream& x, void*) { x << ENGINE_MARK; };
    // Below 1000 the record is the engine's alone.
    Talmor_Container_Mesh xOld;
    const std::vector<u8> aucOld = BytesContainer([](Kelto_Chunk_Stream& x) { x << 12u; });
    Kelto_Chunk_Memory_Stream xOldStream((u32)aucOld.size(), (const void*)aucOld.data());
    xOld.Read(xOldStream, ReadEngine, nullptr);
    // The word 12 has been looked at as a version and still reaches the engine's reader, so the
    // wrapper has to put it back when it finds a value below 1000.
    EXPECT_EQ(s_auEngineRead, std::vector<u32>({12u}));
    EXPECT_FALSE(xOld.IsIgnoredByLineOfFireTests());

    Talmor_Container_Mesh xMarked;
    xMarked.SetIgnoredByLineOfFireTests(true);
    const std::vector<u8> aucNew = BytesContainer([&](Kelto_Chunk_Stream& x) { xMarked.Write(x, WriteEngine, nullptr); });
    // Four of the nine bytes are the engine's word; the other five are what the wrapper adds, its
    // version and the line-of-fire mark.
    EXPECT_EQ(aucNew.size(), 9u);
    Talmor_Container_Mesh xRead;
    Kelto_Chunk_Memory_Stream xNewStream((u32)aucNew.size(), (const void*)aucNew.data());
    xRead.Read(xNewStream, ReadEngine, nullptr);
    EXPECT_EQ(s_auEngineRead.back(), ENGINE_MARK);
    EXPECT_TRUE(xRead.IsIgnoredByLineOfFireTests());

    // A real mesh of each: the engine's test hits both, except the marked one while the switch is on.
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("TestLevel64_game_skin", 1);
    ASSERT_NE(pxSkin, nullptr);
    // The line tests need a box to hit. If the skin has no section boxes it gets one that reaches
    // 1 m from the origin on each axis, and the bounds are set up after the box has been added.
    if (!pxSkin->m_bHasSectionBoundingBoxes)
    {
        Kelto_Hierarchy_SectionBoundingBox xSection;
        xSection.m_xBB = Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
        xSection.m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
        pxSkin->m_axSectionBoundingBoxes.push_back(xSection);
        pxSkin->m_bHasSectionBoundingBoxes = true;
        pxSkin->SetCollisionBox(xSection.m_xBB);
        pxSkin->SetupBB();
    }
    // Both meshes share the skin and the classification, so the line-of-fire mark is what can make
    // their line tests differ.
    xRead.m_uSkinHash = xOld.m_uSkinHash = Kelto_GetHashID("TestLevel64_game_skin");
    xRead.SetClassification(Talmor_Container_Mesh::uCLASSIFICATION);
    xOld.SetClassification(Talmor_Container_Mesh::uCLASSIFICATION);
    Talmor_ClientContainerInstance_Mesh xMarkedInstance(&xRead, nullptr, nullptr);
    Talmor_ClientContainerInstance_Mesh xPlainInstance(&xOld, nullptr, nullptr);
    // An instance has to be initialised before it can be placed. Both stand unturned at the
    // origin, in the path of the same ray.
    for (Talmor_ClientContainerInstance_Mesh* px : {&xMarkedInstance, &xPlainInstance})
    {
        Kelto_ContainerInitialiseContext xContext;
        px->Initialise(nullptr, xContext);
        px->UpdateTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    }
    // The ray starts 5 m in front of the origin and runs along +z. It meets the box made above at
    // z = -1, which is 4 m along the ray.
    Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, 0.0f, -5.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0);
    Kelto_LOS_Result xResult;
    xResult.Initialise(10.0f);
    EXPECT_TRUE(xMarkedInstance.LOSTest(xInput, xResult));
    Talmor_ClientEntity_PhysicalObject::SetAISightTest(true);
    // The result still holds the hit of the first test, so it is set up again before the next one.
    xResult.Initialise(10.0f);
    EXPECT_FALSE(xMarkedInstance.LOSTest(xInput, xResult));
    EXPECT_TRUE(xPlainInstance.LOSTest(xInput, xResult));
    // The game block's mesh flag reaches every mesh body.
    ASSERT_NE(xPlainInstance.GetPhysicsObject(), nullptr);
    Talmor_ClientContainerInstance_Mesh::ApplyMeshPhysicsFlag(&xPlainInstance, true);
    EXPECT_EQ(xPlainInstance.GetPhysicsObject()->GetFlags() & 0x80, 0x80);
    Talmor_ClientContainerInstance_Mesh::ApplyMeshPhysicsFlag(&xPlainInstance, false);
    EXPECT_EQ(xPlainInstance.GetPhysicsObject()->GetFlags() & 0x80, 0);
    // The switch is shared by all such entities, so it is turned off again for the tests that
    // follow.
    Talmor_ClientEntity_PhysicalObject::SetAISightTest(false);
}

namespace
{
// Only the block counter is asked for.
class BlockCounter : public Kelto_WaypointLinkGraph
{
public:
    bool GetWaypoint(u16, Kelto_Vector_3&, Kelto_Vector_3&, u32&) const override { return false; }
    u16 GetLinkTarget(u16, u32) const override { return 0; }
    bool IsLinkBlocked(u16, u32) const override { return false; }
    // Records the waypoint, the link and the direction of each change; the other answers are empty
    // ones that satisfy the interface.
    void ChangeConnectionBlockCount(u16 usID, u16 usLink, bool bAdd) override { m_axCalls.push_back({usID, usLink, bAdd}); }
    f32 GetClearance() const override { return 0.0f; }
    const Kelto_StaticBVH_Node* GetWaypointBVHNodes(u32& ruNumNodes) const override
    {
        // A count of 0 goes with the null pointer, so a caller that loops over the nodes does
        // nothing.
        ruNumNodes = 0;
        return nullptr;
    }
    struct Call
    {
        u16 usID;
        u16 usLink;
        bool bAdd;
    };
    std::vector<Call> m_axCalls;
};
} // namespace

// A link block that is applied and then lifted must reach the installed graph as one add and one
// removal for the same waypoint and link.
TEST_F(ContainerTest, GameBlocksGoToTheNavigationBlockCounter)
{
    BlockCounter xGraph;
    Kelto_WaypointLinkGraph::Install(&xGraph);
    Container xContainer(GUID, m_xEngine);
    Kelto_Container_LinkBlock xBlock;
    xBlock.m_uUniqueID = 1;
    xBlock.m_usWaypointID = 12;
    xBlock.m_usLinkIndex = 3;
    xContainer.ApplyWaypointLinkBlock(xBlock, 1, nullptr, true);
    xContainer.ApplyWaypointLinkBlock(xBlock, 1, nullptr, false);
    // The graph is a local object, so it is taken out before it goes away. This stands ahead of
    // the ASSERT, which leaves the test at once when it fails and would skip it.
    Kelto_WaypointLinkGraph::Install(nullptr);
    ASSERT_EQ(xGraph.m_axCalls.size(), 2u);
    EXPECT_EQ(xGraph.m_axCalls[0].usID, 12u);
    EXPECT_EQ(xGraph.m_axCalls[0].usLink, 3u);
    EXPECT_TRUE(xGraph.m_axCalls[0].bAdd);
    EXPECT_FALSE(xGraph.m_axCalls[1].bAdd);
    // Without a graph nothing is counted, and nothing breaks.
    xContainer.ApplyWaypointLinkBlock(xBlock, 1, nullptr, true);
    EXPECT_EQ(xGraph.m_axCalls.size(), 2u);
}

namespace
{
// Drives the game's client container through a real create message, then through a deactivation
// and an activation. The mesh flag and the hiding have to be applied again each time the container
// rebuilds its state, as a new instance knows nothing of the block.
TEST_F(ContainerTest, TheGameClientReadsItsBlockFromTheCreationAndReappliesItAfterEveryState)
{
    const u32 uROOT = 0x51A7B17Eu;
    const u32 uBANK = 0x51A7B17Fu;
    const u32 uGUID = 12210;
    Kelto_Container_System::GetSet().Clear();
    Kelto_Resource_System::CreateResourceBank(uBANK, "Game client container", 3);
    Kelto_Resource_System::SetCurrentResourceBank(uBANK);
    // A collection of no parts and one input.
    std::vector<u8> aucRecord = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u << 1u << 0u << 1u << 0u << 1u << 0u << (s32)1 << 0u << 1u;
        container_test::WriteBase(s, uROOT);
    });
    // The part is released from its owning pointer here and handed over to the container system
    // two statements later.
    Kelto_Container* pxRoot = container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, aucRecord).release();
    pxRoot->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(pxRoot));

    ClientEngineDouble xEngine;
    xEngine.m_iFound = 5;
    // The next entity created takes this GUID, so nothing else may be created between this call
    // and the constructor.
    Kelto_Entity_System::SetPendingCreationGuid(uGUID);
    Talmor_ClientEntity_Container* px = new Talmor_ClientEntity_Container(xEngine);
    // Lets the double pass messages on to the engine's container code, which builds the instance
    // from the create message. It can be set only once the entity exists, as the entity needs the
    // double for its own construction.
    xEngine.m_pxBase = px;
    // The head (hash, one input, seven project bytes), the input, the game's block.
    std::vector<u8> auc(52, 0);
    Kelto_Endian_StoreLE32(auc.data(), uROOT);
    // One input and seven project bytes are announced here, and the data added below has to match:
    // 52 bytes of head, 4 of input and 7 of game block make 63.
    auc[4] = 1;
    auc[11] = 7;
    Kelto_Endian_StoreLEF32(auc.data() + 36, 1.0f);
    std::vector<u8> aucInput(4);
    Kelto_Endian_StoreLE32(aucInput.data(), Kelto_ContainerState::uON_STATE_HASH);
    auc.insert(auc.end(), aucInput.begin(), aucInput.end());
    // Bottle 5, which the double reports as found, then mesh flag off, the 0x400 test ignored and
    // the 0x4000 test not. The two ignore bytes differ, so swapping them would be noticed.
    const u8 aucBlock[7] = {5, 0, 0, 0, 0, 1, 0};
    auc.insert(auc.end(), aucBlock, aucBlock + 7);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)auc.size(), KeltoEntityClass_Container,
                                                              auc.data());
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(px->HandleMessage(pxMessage));
        // Assertions raised while the message is read are caught and counted, and their text is
        // printed if there are some.
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    Kelto_Network::FreeMessage(pxMessage);
    ASSERT_NE(px->GetInstance(), nullptr);
    EXPECT_EQ(px->GetBottleIndex(), 5);
    EXPECT_FALSE(px->GetMeshPhysicsFlag());
    EXPECT_TRUE(px->IsIgnoredByMoveTest0x400());
    EXPECT_FALSE(px->IsIgnoredByMoveTest0x4000());
    // Once from the block, once after the first state.
    EXPECT_EQ(xEngine.m_abMeshFlags, std::vector<bool>({false, false}));
    EXPECT_TRUE(xEngine.m_bHidden) << "a bottle the profile has found";
    // Cleared by hand so that the check after the activation shows a second hiding, not the one
    // left from the creation.
    xEngine.m_bHidden = false;
    px->Deactivate();
    px->Activate();
    EXPECT_EQ(xEngine.m_abMeshFlags.size(), 4u) << "at deactivation and after the activation's rebuild";
    EXPECT_TRUE(xEngine.m_bHidden);
    EXPECT_EQ(Talmor_ClientEntity_Container::FindByGUID(uGUID), px);
    EXPECT_EQ(Talmor_ClientEntity_Container::FindByGUID(uGUID + 1), nullptr);
    // The entities go first, while the bank and the definitions they were built from still exist.
    // The client also uses the engine double on this stack, so it has to be gone before the test
    // returns.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Resource_System::DestroyResourceBank(uBANK);
    Kelto_Container_System::GetSet().Clear();
}

// The server runs the client container of each GUID too: the pushes of the game's damage reach
// the bodies of its dynamic meshes there.
const u32 PUSH_ROOT = 0x51A7B2A8u;
const u32 PUSH_DYNAMIC = 0x51A7B2A9u;
const u32 PUSH_STATIC = 0x51A7B2AAu;
const u32 PUSH_GUID = 13160;
const char* const PUSH_SKIN = "TestLevel76_skin_pushed";

// Builds a real client container with a dynamic and a static mesh part, so that server damage can
// be followed to a body's velocity without doubles in between.
class ClientBodyPushTest : public mesh_test::MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // The list system may already be running from an earlier test in the same process, so it
        // is started only when needed.
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
        mesh_test::MakeSkin(PUSH_SKIN, Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), false);
        BecomeServer();
        // A dynamic mesh with a body of its own and a static one, in the client container of the GUID.
        mesh_test::AddMesh(PUSH_DYNAMIC, {PUSH_SKIN, nullptr,
                                          Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC |
                                              Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK});
        mesh_test::AddMesh(PUSH_STATIC, {PUSH_SKIN, nullptr, 0});
        mesh_test::AddCollection(PUSH_ROOT, {PUSH_DYNAMIC, PUSH_STATIC});
        Kelto_Entity_System::SetPendingCreationGuid(PUSH_GUID);
        m_pxClient = new Kelto_ClientEntity_Container();
        // The hash names the definition and the input switches it on; after these two steps the
        // container has an instance, which the parts are looked up in.
        m_pxClient->SetContainerHash(PUSH_ROOT);
        m_pxClient->SetInputState(On(), 0.0f);
        ASSERT_NE(m_pxClient->GetInstance(), nullptr);
    }
    void TearDown() override
    {
        // The entity system destroys the container, so the pointer is dropped here and not
        // deleted.
        m_pxClient = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        MeshFixture::TearDown();
    }
    // Index 0 is the dynamic part and 1 the static one, in the order given to the collection. The
    // child is followed to its leaf, which is the instance that has the mesh.
    Kelto_ClientContainerInstance_Mesh* Part(u32 u) const
    {
        Kelto_ClientContainerInstance* px = m_pxClient->GetInstance()->GetChild(u);
        return Kelto_ClientContainerInstance_Mesh::Cast(px ? px->GetLeafInstance() : nullptr);
    }
    // Linear velocity alone; the part must have a physics object, as it is used unchecked.
    Kelto_Vector_3 Velocity(u32 u) const
    {
        Kelto_Vector_3 xLinear, xAngular;
        Part(u)->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
        return xLinear;
    }
    // A hit of no damage on the part, at its body, pushing along +z with an impulse of 5.
    Talmor_EntityDamage_RequestVictim PushOn(u32 u, u32 uGuid = PUSH_GUID) const
    {
        Talmor_EntityDamage_RequestVictim x = Hit((s32)Part(u)->GetUniqueID(), 1001, KELTO_GUID_UNREGISTERED);
        x.m_uVictimGuid = uGuid;
        x.m_fDamage = 0.0f;
        // Hitting the body at its own position keeps the push in line with it, so the velocity can
        // be expected along z alone.
        x.m_xPosition = Part(u)->GetPhysicsObject()->GetPosition();
        return x;
    }
    Kelto_ClientEntity_Container* m_pxClient = nullptr;
};

TEST_F(ClientBodyPushTest, DamageThatChangesNothingPushesTheHitPartsDynamicBody)
{
    ASSERT_NE(Part(0)->GetPhysicsObject(), nullptr);
    ASSERT_EQ(Part(0)->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    ASSERT_NE(Part(1)->GetPhysicsObject(), nullptr);
    ASSERT_NE(Part(1)->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    Container* pxServer = new Container(PUSH_GUID);
    // Another GUID has no client container: nothing is pushed.
    Container* pxOther = new Container(PUSH_GUID + 1);
    // The part ID is a real one, but it belongs to the container of another GUID. The push must be
    // looked up by GUID and part together.
    pxOther->ApplyDamage(PushOn(0, PUSH_GUID + 1), nullptr, false);
    EXPECT_EQ(Velocity(0), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // A static body stays.
    pxServer->ApplyDamage(PushOn(1), nullptr, false);
    EXPECT_EQ(Velocity(0), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    const Kelto_Vector_3 xStatic = Part(1)->GetPhysicsObject()->GetPosition();
    pxServer->ApplyDamage(PushOn(0), nullptr, false);
    const Kelto_Vector_3 xVelocity = Velocity(0);
    // An impulse divided by the mass is the change in velocity, and the body was at rest: 5 times
    // the inverse mass. No random scale enters on this path, so the value is compared exactly but
    // for rounding.
    EXPECT_NEAR(xVelocity.z, 5.0f * Part(0)->GetPhysicsObject()->GetInverseMass(true), 1e-4f);
    EXPECT_GT(xVelocity.z, 0.0f);
    EXPECT_NEAR(xVelocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(xVelocity.y, 0.0f, 1e-5f);
    EXPECT_EQ(Part(1)->GetPhysicsObject()->GetPosition(), xStatic);
}

TEST_F(ClientBodyPushTest, TheDamageImpulseFindsTheClientContainersDynamicBodies)
{
    Talmor_ContainerImpulseTarget* pxTarget = Impulse::GetTarget();
    ASSERT_NE(pxTarget, nullptr) << "the client containers answer without a target being set";
    Kelto_Physics_Object* pxBody = Part(0)->GetPhysicsObject();
    // Starts from values that the body does not have, so the check fails if the function returns
    // true without writing its outputs.
    Kelto_Vector_3 xCentre(9.0f, 9.0f, 9.0f);
    f32 fRadius = 0.0f;
    ASSERT_TRUE(pxTarget->FindDynamicBody(PUSH_GUID, (s32)Part(0)->GetUniqueID(), xCentre, fRadius));
    const Kelto_AVector3& xBodyCentre = pxBody->GetBodyPosition();
    EXPECT_EQ(xCentre, Kelto_Vector_3(xBodyCentre.x, xBodyCentre.y, xBodyCentre.z));
    EXPECT_NEAR(fRadius, pxBody->GetCollisionProxyData()->GetBoundingRadius(), 1e-6f);
    EXPECT_GT(fRadius, 0.0f);
    // Three lookups that must fail, each for its own reason: a part whose body is not dynamic, a
    // part ID that is invalid, and a GUID without a client container.
    for (const auto& [uGuid, iPart] : {std::pair<u32, s32>{PUSH_GUID, (s32)Part(1)->GetUniqueID()},
                                       {PUSH_GUID, (s32)uKELTO_CONTAINER_UNIQUE_ID_INVALID},
                                       {PUSH_GUID + 1, (s32)Part(0)->GetUniqueID()}})
        EXPECT_FALSE(pxTarget->FindDynamicBody(uGuid, iPart, xCentre, fRadius)) << uGuid << " part " << iPart;

    // The mesh part's push as the engine's damage calls it: along +z, scaled by the default tuning.
    const Talmor_EntityDamage_RequestVictim xHit = PushOn(0);
    Impulse(PUSH_GUID, xHit).Apply(Impulse::uCLASSIFICATION_MESH, (s32)Part(0)->GetUniqueID(), *pxTarget);
    const Kelto_Vector_3 xVelocity = Velocity(0);
    const f32 fInverseMass = pxBody->GetInverseMass(true);
    // Unlike the push through ApplyDamage, this one is scaled by the default tuning from 0.5 to
    // 1.5, so the velocity lies between 2.5 and 7.5 times the inverse mass.
    EXPECT_GE(xVelocity.z, 2.5f * fInverseMass - 1e-4f);
    EXPECT_LE(xVelocity.z, 7.5f * fInverseMass + 1e-4f);
    EXPECT_GT(xVelocity.z, 0.0f);
    // A target set in its place answers until it is taken away again.
    TargetDouble xDouble;
    Impulse::SetTarget(&xDouble);
    EXPECT_EQ(Impulse::GetTarget(), &xDouble);
    // Null brings back the built-in target and not an empty one. It also has to happen before the
    // double on this stack is gone.
    Impulse::SetTarget(nullptr);
    EXPECT_EQ(Impulse::GetTarget(), pxTarget);
}

// A blast and the parts of a client container on the server: a static part, a box 1 m across at the
// origin, and another part like it 1.5 m along x, behind the first as a blast from -x sees it.
const u32 BLAST_ROOT = 0x51A7B2B0u;
const u32 BLAST_PART = 0x51A7B2B1u;
const u32 BLAST_BEHIND = 0x51A7B2B2u;
const char* const BLAST_BEHIND_SKIN = "TestLevel76_skin_behind";
const u32 BLAST_GUID = 13170;
const u32 BLAST_ATTACKER = 13199;

// Sets up the client and the server container of one GUID side by side, as a blast needs both: its
// rays meet the client's parts, and the damage lands on the server's entity.
class ContainerBlastTest : public mesh_test::MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
        mesh_test::MakeSkin(PUSH_SKIN, Kelto_Bounding_Box(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f), false);
        // The server as it runs: with its own client side, whose entities line tests meet.
        Kelto_Platform_RecordMainThread();
        Kelto_Network_InitParams xParams;
        xParams.bExternalNetwork = false;
        xParams.bServer = true;
        xParams.uMaxNumberOfPlayers = 4;
        xParams.uMaxNumberOfMachines = 2;
        xParams.pfnProjectServerMessageHandler = &GameServerHandler;
        xParams.pfnProjectClientMessageHandler = &GameClientHandler;
        ASSERT_TRUE(Kelto_Network::Initialise(xParams));
        m_bServer = true;
        mesh_test::AddMesh(BLAST_PART, {PUSH_SKIN, nullptr, 0});
        // This box runs from x = 1 to 2 and the first one ends at 0.5, which leaves a gap of half
        // a metre. Its centre, 1.5, is the point the test aims at.
        mesh_test::MakeSkin(BLAST_BEHIND_SKIN, Kelto_Bounding_Box(1.0f, 2.0f, -0.5f, 0.5f, -0.5f, 0.5f), false);
        mesh_test::AddMesh(BLAST_BEHIND, {BLAST_BEHIND_SKIN, nullptr, 0});
        mesh_test::AddCollection(BLAST_ROOT, {BLAST_PART, BLAST_BEHIND});
        Kelto_Entity_System::SetPendingCreationGuid(BLAST_GUID);
        m_pxClient = new Talmor_ClientEntity_Container();
        m_pxClient->SetContainerHash(BLAST_ROOT);
        m_pxClient->SetInputState(On(), 0.0f);
        ASSERT_NE(m_pxClient->GetInstance(), nullptr);
        // Has the client's GUID and the same definition, so a part ID taken from the client names
        // the same part on the server.
        m_pxServer = new Container(BLAST_GUID);
        m_pxServer->SetContainerHash(BLAST_ROOT);
        ASSERT_NE(m_pxServer->GetOrCreateServerInstance(true), nullptr);
        // The client side's line tests find entities through the renderables' tree.
        Kelto_Entity_Renderable::UpdateRenderableBVH();
        // Closes the update made just before. Both come at the end of the set-up because the tree
        // has to take in the container created above.
        Kelto_Entity_Renderable::EndRenderableBVHUse();
    }
    void TearDown() override
    {
        m_pxClient = nullptr;
        m_pxServer = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        MeshFixture::TearDown();
    }
    // Returns -1 when the child or its leaf is missing; the test rejects negative IDs before it
    // uses them.
    s32 PartId(u32 u) const
    {
        Kelto_ClientContainerInstance* px = m_pxClient->GetInstance()->GetChild(u);
        px = px ? px->GetLeafInstance() : nullptr;
        return px ? (s32)px->GetUniqueID() : -1;
    }
    Talmor_ClientEntity_Container* m_pxClient = nullptr;
    Container* m_pxServer = nullptr;
};

// The level: two-sided quads, each a plane of constant x or y (fAt) 40 m across.
void LoadPlanes(const std::vector<std::pair<bool, f32>>& axPlanes)
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    for (const auto& [bAcrossX, fAt] : axPlanes)
    {
        // Index of the quad's first corner, taken before its four corners are added: 0 for the
        // first plane, 4 for the second.
        const u32 u = (u32)axVertices.size();
        for (const auto& [a, b] : {std::pair<f32, f32>{-20.0f, -20.0f}, {20.0f, -20.0f}, {20.0f, 20.0f}, {-20.0f, 20.0f}})
            axVertices.push_back(bAcrossX ? Kelto_Vector_3(fAt, a, b) : Kelto_Vector_3(a, fAt, b));
        axPolys.push_back(Kelto_TestQuad(u, u + 1, u + 2, u + 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    }
    // With no planes nothing is loaded and the level that is there stays. The caller therefore has
    // to reset the environment after each case.
    if (!axPolys.empty())
    {
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
}

// A blast reaches the aimed part wherever nothing stands between them: the floor under it, a wall
// behind it or another part of its container behind it do not shield it, also from a blast of the
// container's own, whose rays pass through all its parts; a wall or another part between do.
TEST_F(ContainerBlastTest, ABlastReachesAContainerPartUnlessSomethingStandsBetween)
{
    const s32 iPart = PartId(0);
    ASSERT_GE(iPart, 0);
    struct Case
    {
        const char* szWhat;
        Kelto_Vector_3 xBlast;
        bool bAimBehind;
        // The container's own part goes off (a level force from it), so rays pass through all its parts.
        bool bSelf;
        std::vector<std::pair<bool, f32>> axPlanes;
        bool bDamaged;
    };
    u32 uAttacker = BLAST_ATTACKER;
    // The part at the origin ends at 0.5, so a wall at x = 1.2 or a floor at y = 0.6 is behind it
    // as seen from the blast, and a wall at x = -2 stands between it and a blast at x = -3.
    // Negative y is above. In the last row the aim is at the far part and the near one takes the
    // blast.
    const Case axCases[] = {
        {"beside it, a wall behind it", Kelto_Vector_3(-3.0f, 0.0f, 0.0f), false, false, {{true, 1.2f}}, true},
        {"beside it, the other part behind it", Kelto_Vector_3(-3.0f, 0.0f, 0.0f), false, false, {}, true},
        {"over it, the floor under it", Kelto_Vector_3(0.0f, -3.0f, 0.0f), false, false, {{false, 0.6f}}, true},
        {"within it, the floor under it", Kelto_Vector_3(0.0f, -0.3f, 0.0f), false, false, {{false, 0.6f}}, true},
        {"its own, beside it, a wall behind it", Kelto_Vector_3(-3.0f, 0.0f, 0.0f), false, true, {{true, 1.2f}}, true},
        {"its own, over it, the floor under it", Kelto_Vector_3(0.0f, -3.0f, 0.0f), false, true, {{false, 0.6f}}, true},
        {"beside it, a wall between", Kelto_Vector_3(-3.0f, 0.0f, 0.0f), false, false, {{true, -2.0f}, {true, 1.2f}}, false},
        {"its own, beside it, a wall between", Kelto_Vector_3(-3.0f, 0.0f, 0.0f), false, true, {{true, -2.0f}}, false},
        {"beside the far part, the aimed one between", Kelto_Vector_3(-3.0f, 0.0f, 0.0f), true, false, {}, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        LoadPlanes(c.axPlanes);
        Talmor_EntityDamage_PhysicsResult xEntry;
        xEntry.m_uGuid = BLAST_GUID;
        xEntry.m_iContainerPartId = c.bAimBehind ? PartId(1) : iPart;
        ASSERT_GE(xEntry.m_iContainerPartId, 0);
        xEntry.m_xPosition = Kelto_Vector_3(c.bAimBehind ? 1.5f : 0.0f, 0.0f, 0.0f);
        // Encloses the 1 m box, whose corners are about 0.87 from its centre. The sphere reaches
        // past the floor at 0.6, so a floor inside it must not count as cover.
        xEntry.m_fRadius = 0.9f;
        // Each case's own damager, which the container keeps as its last.
        const u32 uDamager = uAttacker++;
        // For the container's own blast the container is the attacker and the damager is the
        // instigator; otherwise the damager is the attacker and there is no instigator. Either way
        // the last damager ends up as uDamager when the blast gets through.
        Talmor_EntityDamage_RequestRadial xBlast = Talmor_TestSightBlast(
            c.xBlast, c.bSelf ? BLAST_GUID : uDamager, c.bSelf ? uDamager : KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(xBlast.ApplyToContainer(BLAST_GUID, xEntry), c.bDamaged);
        // The numbers differ from case to case, so a shielded blast cannot pass for a hit through
        // a damager left over from an earlier one.
        EXPECT_EQ(m_pxServer->GetLastDamagerGuid() == uDamager, c.bDamaged);
        // Removes the planes, so that a case with an empty list really has nothing but the
        // container's parts in the way.
        Kelto_Physics_Environment::Reset();
    }
}
} // namespace
