/*
 * Tests the general knowledge system beneath the actor one: the saved form of a record, the
 * targeting rule, the order in which senses are visited, the record pool and the sound names. Some
 * tests use a plain system; others use a subclass whose factories supply senses that write each
 * request to a shared log, so order can be compared as a list of strings. Records, the ID counter
 * and the pool limit are static state shared between systems, so tests set them before use and put
 * them back. Saved blocks are also edited byte by byte to imitate older or unreadable data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "tests/project/talmor/vesk/knowledge/talmor_knowledge_test_support.h"

namespace
{
using talmor_knowledge_test::KnowledgeWorldFixture;
typedef Talmor_Knowledge_System KSys;
typedef Talmor_TargetingPriority TP;

// Senses that count what the system asks of them, in a log shared by the three.
std::vector<std::string>& KsysLog()
{
    // The static outlives a single test, so SetUp empties it, and tests clear it again just before
    // the call they watch.
    static std::vector<std::string> s_as;
    return s_as;
}

class KsysVision : public Talmor_Sense_Vision
{
public:
    using Talmor_Sense_Vision::Talmor_Sense_Vision;
    void Update(f32) override { KsysLog().push_back("vision update"); }
    void RefreshTargetingPriority() override { KsysLog().push_back("vision refresh"); }
    // Returns false, for not handled, while the hearing sense returns true. Together they show
    // that the system goes on after either answer.
    bool HandleMessage(const Kelto_Message*) override { KsysLog().push_back("vision message"); return false; }
    // Plants a copy of the record as the sense's own. The record is taken from the pool, and if
    // the insert refuses it, it is given back here because no one else would release it.
    void Add(const Vesk_Knowledge& x)
    {
        Vesk_Knowledge* px = KSys::AllocateKnowledge();
        *px = x;
        if (!InsertSeen(px))
            KSys::ReleaseKnowledge(px);
    }
};

class KsysHearing : public Talmor_Sense_Hearing
{
public:
    using Talmor_Sense_Hearing::Talmor_Sense_Hearing;
    void Update(f32) override { KsysLog().push_back("hearing update"); }
    void RefreshTargetingPriority() override { KsysLog().push_back("hearing refresh"); }
    bool HandleMessage(const Kelto_Message*) override { KsysLog().push_back("hearing message"); return true; }
    void Add(const Vesk_Knowledge& x)
    {
        Vesk_Knowledge* px = KSys::AllocateKnowledge();
        *px = x;
        // The list takes over the record without any check, so entries with equal IDs can be
        // planted. It is released together with the sense.
        m_apxHeard.push_back(px);
    }
};

// Message handling is not overridden here, so the log has no touch line for messages, only for
// updates and refreshes.
class KsysTouch : public Talmor_Sense_Touch
{
public:
    using Talmor_Sense_Touch::Talmor_Sense_Touch;
    void Update(f32) override { KsysLog().push_back("touch update"); }
    void RefreshTargetingPriority() override { KsysLog().push_back("touch refresh"); }
    void Add(const Vesk_Knowledge& x)
    {
        Vesk_Knowledge* px = KSys::AllocateKnowledge();
        *px = x;
        if (!InsertTouch(px))
            KSys::ReleaseKnowledge(px);
    }
};

// Replaces the three sense factories with logging ones and can leave hearing out. The typed
// accessors cast without checking, which holds because these factories are the source of the
// senses.
class KsysCounting : public Talmor_Knowledge_System
{
public:
    // The flag is set only after the base constructor has finished, so the senses must be created
    // later, through CreateSenses or Initialise.
    KsysCounting(Vesk_Project_Brain* pxBrain, bool bHearing) : Talmor_Knowledge_System(pxBrain), m_bHearing(bHearing) {}
    Talmor_Sense_Vision* CreateVisionSense() override { return new KsysVision(this); }
    Talmor_Sense_Hearing* CreateHearingSense() override { return m_bHearing ? new KsysHearing(this) : nullptr; }
    Talmor_Sense_Touch* CreateTouchSense() override { return new KsysTouch(this); }
    KsysVision& Vision() { return *static_cast<KsysVision*>(GetVisionSense()); }
    // Dereferences the sense, so it may be used only when the system was built with hearing and
    // its senses exist.
    KsysHearing& Hearing() { return *static_cast<KsysHearing*>(GetHearingSense()); }
    KsysTouch& Touch() { return *static_cast<KsysTouch*>(GetTouchSense()); }
    bool m_bHearing;
};

class KnowledgeSystemTest : public KnowledgeWorldFixture
{
protected:
    void SetUp() override
    {
        KnowledgeWorldFixture::SetUp();
        KsysLog().clear();
    }
    // A targeting-priority message with the given payload bytes.
    static Kelto_Message* PriorityMessage(const std::vector<u32>& auFields, u32 uBytes)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_SET_TARGETING_PRIORITY, uBytes, 0);
        // Copies no more than the shorter of the payload and the fields, so a 15-byte message
        // carries a cut-off last word. An empty payload is not touched. The caller frees the
        // message.
        if (pxMessage && uBytes)
            std::memcpy(pxMessage->GetData(), auFields.data(), std::min<size_t>(uBytes, auFields.size() * 4));
        return pxMessage;
    }
};

std::vector<u8> KsysBytes(const Kelto_Chunk_Memory_Stream& x)
{
    // Takes the bytes up to the write position, which is what was really written and not the size
    // of the buffer.
    return std::vector<u8>(x.GetBuffer(), x.GetBuffer() + x.GetPosition());
}

TEST_F(KnowledgeSystemTest, KnowledgeBlocksOfEveryVersionFillTheFieldsTheyLack)
{
    // The fields get values unlike the defaults, so a field missing from an older block can be
    // told from one that was read.
    Vesk_Knowledge xSaved = Record(500, 42, VESK_SENSE_TYPE_HEARING, 2);
    xSaved.m_uClassification = 0x8001;
    xSaved.m_fTimeSinceUpdate = 1.5f;
    xSaved.m_fScore = 7.0f;
    xSaved.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xSaved.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xSaved.m_fDistance = 9.0f;
    xSaved.m_fNoticeTimer = 4.0f;
    xSaved.m_eState = 1;
    xSaved.m_bMatchesTargetingPriority = true;
    xSaved.m_fTimeSinceAcquired = 2.5f;
    xSaved.m_uReporterGUID = 77;
    xSaved.m_xEntityPosition = Kelto_Vector_3(5.0f, 6.0f, 7.0f);
    xSaved.m_uSoundSerial = 12;
    xSaved.m_uOriginGUID = 43;
    xSaved.m_fTimeSincePerceived = 3.5f;

    Kelto_Chunk_Memory_Stream xOut(0, true);
    KSys::WriteKnowledge(xSaved, xOut);
    ASSERT_EQ(xOut.GetPosition(), 101u) << "a version-9 record";
    const std::vector<u8> aucV9 = KsysBytes(xOut);

    // Older blocks hold a prefix of the fields (version 0 one discarded word more).
    struct Case
    {
        u32 uVersion;
        u32 uBytes;
        u32 uState;
        bool bPriority;
        f32 fAcquired;
        u32 uReporter;
        Kelto_Vector_3 xEntity;
        u32 uSerial;
        u32 uOrigin;
        f32 fPerceived;
        f32 fNotice;
    };
    // Missing fields get a default or are derived. Up to version 1 the state is 2, the reporter
    // 999, and the origin is the record's own GUID, 42. The entity position falls back to the
    // plain position (1, 2, 3) until a block holds its own, as version 9 does with (5, 6, 7).
    const Case axCases[] = {
        {0, 64, 2, false, 0.0f, 999, {1, 2, 3}, 0, 42, 0.0f, 1e30f},
        {1, 64, 2, false, 0.0f, 999, {1, 2, 3}, 0, 42, 0.0f, 4.0f},
        {5, 77, 1, true, 2.5f, 77, {1, 2, 3}, 0, 42, 0.0f, 4.0f},
        {9, 101, 1, true, 2.5f, 77, {5, 6, 7}, 12, 43, 3.5f, 4.0f},
    };
    for (const Case& c : axCases)
    {
        std::vector<u8> auc;
        const u32 uVersion = c.uVersion;
        auc.insert(auc.end(), reinterpret_cast<const u8*>(&uVersion), reinterpret_cast<const u8*>(&uVersion) + 4);
        // Fields 2 to 11 (60 bytes), then what each version adds.
        auc.insert(auc.end(), aucV9.begin() + 4, aucV9.begin() + 60);
        // In version 0 the last word is thrown away, so it is filled with 0xEE and the notice
        // timer must read 1e30. Version 1 holds the timer there, which gives 4.0. Version 5 goes
        // on to byte 77, adding 13 bytes: state, a one-byte flag, time since acquired and
        // reporter.
        if (c.uVersion == 0)
            auc.insert(auc.end(), 4, 0xEE);
        else
            auc.insert(auc.end(), aucV9.begin() + 60, aucV9.begin() + (c.uVersion >= 5 ? 77 : 64));
        // Version 9 uses the saved bytes as they are. Beyond version 5 it has 24 more bytes:
        // position 12, then serial, origin and perceived time at 4 each, so 77 becomes 101.
        if (c.uVersion == 9)
            auc.assign(aucV9.begin(), aucV9.end());
        // Checks the test's own slicing before the reader is judged by it.
        ASSERT_EQ(auc.size(), c.uBytes) << c.uVersion;
        // Reset for each case, because the previous read has raised the counter beyond 500.
        KSys::SetKnowledgeIDCounter(20);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        Vesk_Knowledge xRead;
        ASSERT_TRUE(KSys::ReadKnowledge(xRead, xIn)) << c.uVersion;
        // Nothing may be left over, so the reader must take exactly the length of that version.
        EXPECT_EQ(xIn.GetBytesLeft(), 0u) << c.uVersion;
        EXPECT_EQ(xRead.m_uID, 500u);
        EXPECT_EQ(xRead.m_uGUID, 42u);
        EXPECT_EQ(xRead.m_uSenseSubType, 2u);
        EXPECT_EQ(xRead.m_fDistance, 9.0f);
        EXPECT_EQ(xRead.m_eState, c.uState) << c.uVersion;
        EXPECT_EQ(xRead.m_bMatchesTargetingPriority, c.bPriority) << c.uVersion;
        EXPECT_EQ(xRead.m_fTimeSinceAcquired, c.fAcquired) << c.uVersion;
        EXPECT_EQ(xRead.m_uReporterGUID, c.uReporter) << c.uVersion;
        EXPECT_TRUE(xRead.m_xEntityPosition == c.xEntity) << c.uVersion;
        EXPECT_EQ(xRead.m_uSoundSerial, c.uSerial) << c.uVersion;
        EXPECT_EQ(xRead.m_uOriginGUID, c.uOrigin) << c.uVersion;
        EXPECT_EQ(xRead.m_fTimeSincePerceived, c.fPerceived) << c.uVersion;
        EXPECT_EQ(xRead.m_fNoticeTimer, c.fNotice) << c.uVersion;
        EXPECT_EQ(KSys::NewKnowledgeID(), 501u) << "the counter rose past the restored ID";
    }

    // A lower restored ID leaves the counter where it stands.
    std::vector<u8> aucLow = aucV9;
    // The ID follows the version word, low byte first. 500 is stored as F4 01 00 00, so changing
    // these two bytes makes it 5.
    aucLow[4] = 5;
    aucLow[5] = 0;
    KSys::SetKnowledgeIDCounter(20);
    Kelto_Chunk_Memory_Stream xLow(101, static_cast<const void*>(aucLow.data()));
    Vesk_Knowledge xRead;
    ASSERT_TRUE(KSys::ReadKnowledge(xRead, xLow));
    EXPECT_EQ(xRead.m_uID, 5u);
    EXPECT_EQ(KSys::GetKnowledgeIDCounter(), 20u);

    // Version 10 is refused and nothing past its word is read; the record keeps its values.
    std::vector<u8> aucV10 = aucV9;
    // Changes the low byte of the version word, which turns 9 into 10.
    aucV10[0] = 10;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xV10(101, static_cast<const void*>(aucV10.data()));
    Vesk_Knowledge xKept = Record(3, 4, 0, 1);
    EXPECT_FALSE(KSys::ReadKnowledge(xKept, xV10));
    EXPECT_EQ(xV10.GetPosition(), 4u);
    EXPECT_EQ(xKept.m_uGUID, 4u);
    EXPECT_TRUE(xReports.Has("unhandled chunk version (10)"));
}

// Sets up one plain foe in a squad and two players, then runs each rule in prefer mode and in
// exclude mode. The same table serves both, since the mode only decides which of the two questions
// may answer yes.
TEST_F(KnowledgeSystemTest, TheTargetingRuleMatchesEachTypeOfTheTable)
{
    Talmor_ServerEntity_Actor* pxEnemy = AddActor(6300, 2);
    Talmor_ServerEntity_Actor* pxPlayer0 = AddActor(6301, 2);
    Talmor_ServerEntity_Actor* pxPlayer1 = AddActor(6302, 2);
    ASSERT_TRUE(pxEnemy && pxPlayer0 && pxPlayer1);
    Talmor_ServerEntity_PlayerInfo* pxInfo0 =
        Talmor_ServerEntity_PlayerInfo::Create(1001, *Talmor_PlayerInfo_Stats::FindOrCreate(1001), false);
    Talmor_ServerEntity_PlayerInfo* pxInfo1 =
        Talmor_ServerEntity_PlayerInfo::Create(1002, *Talmor_PlayerInfo_Stats::FindOrCreate(1002), false);
    ASSERT_TRUE(pxInfo0 && pxInfo1);
    pxInfo0->SetPlayerSlot(0);
    pxInfo1->SetPlayerSlot(1);
    // The link is made from both sides: the info learns its actor's GUID, and below the actor
    // learns its info's GUID.
    pxInfo0->ChangePuppetGuid(6301);
    pxInfo1->ChangePuppetGuid(6302);
    pxPlayer0->BecomePlayer(1001);
    pxPlayer1->BecomePlayer(1002);
    Talmor_ServerEntity_Squad* pxSquad =
        static_cast<Talmor_ServerEntity_Squad*>(Talmor_ServerEntity_Squad_Infantry::Create(6400));
    ASSERT_NE(pxSquad, nullptr);
    // Membership lets a rule that names the squad 6400 match the actor 6300.
    pxSquad->AddMember(6300);

    KSys xSystem(m_pxBrain);
    struct Case
    {
        s32 iType;
        u32 uAllegiance;
        u32 uGuid;
        u32 uAsked;
        bool bMatches;
    };
    // A GUID rule matches the actor itself, its player info or its squad: 1001 matches 6301 but
    // not 6302, and 6400 matches 6300. GUID 9999 has no actor, so it fails an allegiance rule but
    // counts as a non-player. Types 2, 3 and none match nothing, although their allegiance and
    // GUID would fit 6300.
    const Case axCases[] = {
        {TP::TYPE_ALLEGIANCE, 2, 999, 6300, true},  {TP::TYPE_ALLEGIANCE, 3, 999, 6300, false},
        {TP::TYPE_ALLEGIANCE, 2, 999, 9999, false}, {TP::TYPE_GUID, 0, 6300, 6300, true},
        {TP::TYPE_GUID, 0, 6300, 6301, false},      {TP::TYPE_GUID, 0, 1001, 6301, true},
        {TP::TYPE_GUID, 0, 1001, 6302, false},      {TP::TYPE_GUID, 0, 6400, 6300, true},
        {TP::TYPE_GUID, 0, 6400, 6301, false},      {TP::TYPE_NON_PLAYER, 0, 999, 6300, true},
        {TP::TYPE_NON_PLAYER, 0, 999, 9999, true},  {TP::TYPE_NON_PLAYER, 0, 999, 6301, false},
        {TP::TYPE_PLAYER_SLOT_0, 0, 999, 6301, true}, {TP::TYPE_PLAYER_SLOT_0, 0, 999, 6302, false},
        {TP::TYPE_PLAYER_SLOT_1, 0, 999, 6302, true}, {TP::TYPE_PLAYER_SLOT_1, 0, 999, 6300, false},
        {2, 2, 6300, 6300, false},                  {3, 2, 6300, 6300, false},
        {TP::TYPE_NONE, 2, 6300, 6300, false},
    };
    for (const Case& c : axCases)
    {
        TP xRule;
        xRule.m_eType = c.iType;
        xRule.m_uAllegiance = c.uAllegiance;
        xRule.m_uGUID = c.uGuid;
        xRule.m_eMode = TP::MODE_PREFER;
        xSystem.SetTargetingPriority(xRule);
        EXPECT_EQ(xSystem.MatchesTargetingPriority(c.uAsked), c.bMatches) << c.iType << " " << c.uAsked;
        EXPECT_FALSE(xSystem.IsExcludedByTargetingPriority(c.uAsked)) << "prefer mode excludes nothing";
        xRule.m_eMode = TP::MODE_EXCLUDE;
        // The mode is changed on a local copy of the rule, so the rule has to be set again to take
        // effect.
        xSystem.SetTargetingPriority(xRule);
        EXPECT_EQ(xSystem.IsExcludedByTargetingPriority(c.uAsked), c.bMatches) << c.iType << " " << c.uAsked;
        EXPECT_FALSE(xSystem.MatchesTargetingPriority(c.uAsked)) << "exclude mode prefers nothing";
    }

    // GUID 999 is never preferred, but type 4 excludes it (no actor has it).
    TP xNonPlayer;
    xNonPlayer.m_eType = TP::TYPE_NON_PLAYER;
    xNonPlayer.m_eMode = TP::MODE_PREFER;
    xSystem.SetTargetingPriority(xNonPlayer);
    EXPECT_FALSE(xSystem.MatchesTargetingPriority(999));
    xNonPlayer.m_eMode = TP::MODE_EXCLUDE;
    xSystem.SetTargetingPriority(xNonPlayer);
    EXPECT_TRUE(xSystem.IsExcludedByTargetingPriority(999u));
    // A null record is treated like GUID 999 and is excluded by this rule. The cast chooses the
    // overload that takes a record, as a bare nullptr names no type.
    EXPECT_TRUE(xSystem.IsExcludedByTargetingPriority(static_cast<const Vesk_Knowledge*>(nullptr)));

    // The default rule prefers and excludes nothing.
    KSys xDefault(m_pxBrain);
    EXPECT_EQ(xDefault.GetTargetingPriority().m_eMode, TP::MODE_NONE);
    EXPECT_EQ(xDefault.GetTargetingPriority().m_eType, TP::TYPE_NONE);
    for (u32 uGuid : {6300u, 6301u, 6302u, 9999u, 999u})
    {
        EXPECT_FALSE(xDefault.MatchesTargetingPriority(uGuid));
        EXPECT_FALSE(xDefault.IsExcludedByTargetingPriority(uGuid));
    }
}

// Sends payloads of different lengths and checks both the stored rule and the calls made to the
// senses.
TEST_F(KnowledgeSystemTest, TheTargetingMessageReplacesTheRuleOnlyWithAWholePayloadAndAlwaysRefreshes)
{
    KsysCounting xSystem(m_pxBrain, true);
    xSystem.CreateSenses();
    struct Case
    {
        u32 uBytes;
        bool bReplaced;
    };
    // The rule needs 16 bytes, four words. At 20 the extra word is ignored, and at 15 the whole
    // rule is left alone, so it is never filled in part.
    const Case axCases[] = {{16, true}, {20, true}, {0, false}, {15, false}, {4, false}};
    for (const Case& c : axCases)
    {
        // Puts the default rule back, so a rule left from the previous case cannot pass for a
        // replacement.
        xSystem.SetTargetingPriority(TP());
        KsysLog().clear();
        Kelto_Message* pxMessage = PriorityMessage({1, 0, 5, 6300, 0}, c.uBytes);
        ASSERT_NE(pxMessage, nullptr);
        EXPECT_TRUE(xSystem.HandleMessage(pxMessage)) << c.uBytes;
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(xSystem.GetTargetingPriority().m_eMode, c.bReplaced ? 1 : TP::MODE_NONE) << c.uBytes;
        EXPECT_EQ(xSystem.GetTargetingPriority().m_uAllegiance, c.bReplaced ? 5u : 0u) << c.uBytes;
        EXPECT_EQ(xSystem.GetTargetingPriority().m_uGUID, c.bReplaced ? 6300u : 999u) << c.uBytes;
        // The senses see the message first and are refreshed afterwards. The refresh comes even
        // when the payload was too short and the rule did not change.
        const std::vector<std::string> asExpected = {"vision message", "hearing message", "vision refresh",
                                                     "hearing refresh", "touch refresh"};
        EXPECT_EQ(KsysLog(), asExpected) << c.uBytes;
    }
    xSystem.DestroySenses();
}

TEST_F(KnowledgeSystemTest, FanOutsVisitVisionHearingTouchAndSkipAMissingSense)
{
    // The second pass has no hearing sense, so the system must skip the null and still reach
    // touch.
    for (bool bHearing : {true, false})
    {
        KsysCounting xSystem(m_pxBrain, bHearing);
        xSystem.Initialise();
        ASSERT_EQ(xSystem.GetHearingSense() != nullptr, bHearing);
        KsysLog().clear();
        xSystem.ScheduledUpdate(0.3f);
        std::vector<std::string> asExpected = {"vision update", "hearing update", "touch update"};
        // Hearing is the second entry, so its removal leaves vision followed by touch.
        if (!bHearing)
            asExpected.erase(asExpected.begin() + 1);
        EXPECT_EQ(KsysLog(), asExpected);
        xSystem.Shutdown();
        // Shutdown must also clear the pointers, so that the getters do not return deleted senses.
        EXPECT_EQ(xSystem.GetVisionSense(), nullptr);
        EXPECT_EQ(xSystem.GetTouchSense(), nullptr);
    }
}

TEST_F(KnowledgeSystemTest, FindingByIDAsksVisionThenHearingThenTouch)
{
    KsysCounting xSystem(m_pxBrain, true);
    xSystem.CreateSenses();
    // ID 7 is planted in the reverse of the search order: touch, hearing, then vision. Each later
    // addition has to win, so the result depends on the order of the senses and not on the order
    // of insertion.
    xSystem.Touch().Add(Record(7, 30, VESK_SENSE_TYPE_TOUCH, 0));
    xSystem.Hearing().Add(Record(7, 20, VESK_SENSE_TYPE_HEARING, 2));
    xSystem.Hearing().Add(Record(8, 21, VESK_SENSE_TYPE_HEARING, 2));
    xSystem.Touch().Add(Record(8, 31, VESK_SENSE_TYPE_TOUCH, 0));
    xSystem.Touch().Add(Record(9, 32, VESK_SENSE_TYPE_TOUCH, 0));
    EXPECT_EQ(xSystem.FindKnowledgeByID(7)->m_uGUID, 20u) << "hearing before touch";
    xSystem.Vision().Add(Record(7, 10, VESK_SENSE_TYPE_VISION, 1));
    EXPECT_EQ(xSystem.FindKnowledgeByID(7)->m_uGUID, 10u) << "vision before hearing";
    EXPECT_EQ(xSystem.FindKnowledgeByID(8)->m_uGUID, 21u);
    EXPECT_EQ(xSystem.FindKnowledgeByID(9)->m_uGUID, 32u);
    EXPECT_EQ(xSystem.FindKnowledgeByID(10), nullptr);
    // Three touches, two sounds and one sighting were added. A count of six shows that no insert
    // was refused.
    EXPECT_EQ(PoolCount(), 6u);
    xSystem.DestroySenses();
    // Destroying the senses returns their records to the pool, including those that share an ID.
    EXPECT_EQ(PoolCount(), 0u);
}

TEST_F(KnowledgeSystemTest, ThePoolGrowsBy128AndItsShutdownCountsWhatIsStillOut)
{
    Kelto_MemPool* pxPool = Vesk_Knowledge_System::GetStorage();
    ASSERT_NE(pxPool, nullptr);
    std::vector<Vesk_Knowledge*> apx;
    // Fills the first block exactly, so that the next allocation is the one that needs a second.
    for (u32 u = 0; u < 128; ++u)
        apx.push_back(KSys::AllocateKnowledge());
    EXPECT_EQ(pxPool->GetNumBlocks(), 1u);
    apx.push_back(KSys::AllocateKnowledge());
    ASSERT_NE(apx.back(), nullptr);
    EXPECT_EQ(pxPool->GetNumBlocks(), 2u) << "the 129th record opens a second block";
    // A new record starts with GUID 999, sense -1 and a huge notice timer, so it cannot be taken
    // for knowledge of a real entity.
    EXPECT_EQ(apx.back()->m_uGUID, 999u);
    EXPECT_EQ(apx.back()->m_eSenseType, -1);
    EXPECT_EQ(apx.back()->m_fNoticeTimer, 1e30f);

    // A capped pool answers null once the cap is reached.
    Vesk_Knowledge_System::SetStorageLimit(129);
    EXPECT_EQ(KSys::AllocateKnowledge(), nullptr);
    Vesk_Knowledge_System::SetStorageLimit(0);

    // Releases the first 126 of the 129 records and leaves three for the shutdown to count. Adding
    // 3 to u, instead of taking it from the unsigned size, keeps the comparison from wrapping.
    for (u32 u = 0; u + 3 < apx.size(); ++u)
        KSys::ReleaseKnowledge(apx[u]);
    EXPECT_EQ(apx[0], nullptr) << "the caller's pointer is cleared";
    {
        Kelto_TestAssertCapture xReports;
        // The last three pointers in apx are still set here, but they must not be used once the
        // storage is gone.
        Vesk_Knowledge_System::DestroyStorage();
        EXPECT_TRUE(xReports.Has("Vesk_Knowledge_System::DestroyStorage - there are still 3 knowledges allocated"))
            << xReports.Text();
    }
    // The pool is static and other tests allocate from it, so it is created again before this test
    // ends.
    Vesk_Knowledge_System::CreateStorage(sizeof(Vesk_Knowledge));
}

TEST_F(KnowledgeSystemTest, TheSystemBlockRoundTripsAndARecordOfAnUnknownVersionFailsTheRestore)
{
    KSys xSystem(m_pxBrain);
    xSystem.CreateSenses();
    Talmor_Sense_Vision* pxVision = xSystem.GetVisionSense();
    // The settings are given chosen values, so that reading them back shows they came from the
    // block.
    pxVision->SetCone(30.0f, 0.5f, 0.25f, 0.125f);
    xSystem.GetHearingSense()->SetSensitivity(0.5f);
    xSystem.GetTouchSense()->SetSensitivity(1.0f);
    xSystem.GetTouchSense()->NewTouchData(40, 0x8001, 0.0f, Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(1, 0, 0), 1, 1.0f);
    Kelto_Chunk_Memory_Stream xOut(0, true);
    xSystem.WriteToChunkStream(xOut);

    KSys xLoaded(m_pxBrain);
    // The loaded system needs its senses before the read, since the block fills existing senses.
    xLoaded.CreateSenses();
    Kelto_Chunk_Memory_Stream xIn = Reader(xOut);
    ASSERT_TRUE(xLoaded.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    EXPECT_EQ(xLoaded.GetVisionSense()->GetConeRange(), 30.0f);
    EXPECT_EQ(xLoaded.GetHearingSense()->GetSensitivity(), 0.5f);
    ASSERT_NE(xLoaded.GetTouchSense()->FindTouch(40), nullptr);
    EXPECT_EQ(xLoaded.GetTouchSense()->FindTouch(40)->m_uSenseSubType, 1u);

    // The touch record's version word made 10: the touch block stops there and the system says so.
    std::vector<u8> auc = KsysBytes(xOut);
    // The single touch record ends the block and is 101 bytes long, so its version word begins 101
    // bytes before the end. Writing 10 there makes that record unreadable and leaves the earlier
    // blocks as they were.
    auc[auc.size() - 101] = 10;
    KSys xBad(m_pxBrain);
    xBad.CreateSenses();
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xBadIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    // The failure of one record must reach the caller as the result of the whole read, and no
    // half-read touch may stay behind.
    EXPECT_FALSE(xBad.ReadFromChunkStream(xBadIn));
    EXPECT_EQ(xBad.GetTouchSense()->GetNumTouches(), 0u);
    // Each system returns its own records to the shared pool, including the one whose read failed.
    xSystem.DestroySenses();
    xLoaded.DestroySenses();
    xBad.DestroySenses();
}

TEST_F(KnowledgeSystemTest, SoundTypeNamesComeFromTheGamesTable)
{
    // The names cover two groups of numbers, small ones such as 2 and others from 0x10000 up. A
    // number without a name, such as 5 or 0x10006, gives "Unknown" and not an empty string, while
    // 0 has a name of its own.
    const std::pair<u32, const char*> axNames[] = {{0x10002, "Sniper Fire"}, {0x10004, "Environmental"},
                                                   {0, "No Type"},           {5, "Unknown"},
                                                   {0x10006, "Unknown"},     {2, "Gunfire"}};
    for (const auto& x : axNames)
    {
        Kelto_String sName;
        KSys::GetSoundTypeName(x.first, sName);
        EXPECT_STREQ(sName.GetString(), x.second) << x.first;
    }
    EXPECT_EQ(KSys::GetNumSoundTypes(), 11u);
}
} // namespace
