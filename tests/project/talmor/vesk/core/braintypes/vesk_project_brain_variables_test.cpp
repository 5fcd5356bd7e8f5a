#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squadtarget.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/items/talmor_itemuse_actorview.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace
{
// Brains the tests build directly with this type are never initialised, so they answer from their
// own members and defaults, without a knowledge system.
typedef Vesk_Project_Brain VarBrain;

// The three GUIDs must differ from each other. SetUp gives uVAR_ACTOR to the owner, so an actor
// made under it becomes the one a brain on m_xOwner finds; uVAR_MATE is the second soldier or a
// player's puppet.
const u32 uVAR_ACTOR = 6101;
const u32 uVAR_MATE = 6102;
const u32 uVAR_SQUAD = 6150;

enum : u32
{
    uVAR_CURRENT_THREAT = 0xAD3C592B,
    uVAR_CTK_POSITION = 0x4E9D5816,
    uVAR_CTK_SENSE = 0x1E4CF8D8,
    uVAR_CTK_ID = 0xBA73B1EB,
    uVAR_CTK_SOUND = 0xD1C0A53A,
    uVAR_CTK_VISION = 0x99ADE261,
    uVAR_CTK_TOUCH = 0x86F8ED0A,
    uVAR_KNOWLEDGE_STATE = 0x44B2F565,
    uVAR_HEARD_RICOCHET = 0x6AD66ECC,
    uVAR_RICOCHET_POSITION = 0x75AF3805,
    uVAR_TURRET_TO_USE = 0xE6AD1907,
    uVAR_TACTICAL_NODE = 0xD8E16D2D,
    uVAR_CURRENT_ROLE = 0x175A5BC7,
    uVAR_CURRENT_TARGET = 0x29E3E387,
    uVAR_DESIRED_ROLE = 0xDDAC0746,
    uVAR_DESIRED_TARGET = 0x534DA006,
    uVAR_FORCED_TARGET = 0xDE3B92CC,
    uVAR_CURRENT_COVERPOINT = 0x294716CA,
    uVAR_CURRENT_SNIPERPOINT = 0x9C9A3590,
    uVAR_ALERT_STATE = 0x2423AA43,
    uVAR_INITIALLY_ALERTED = 0x3F5C3A03,
    uVAR_CONTENT_WITH_ROLE = 0x482D5A9E,
    uVAR_MAX_SHOTS = 0x707E09F1,
    uVAR_EXIT_DISTANCE = 0x300AE79A,
    uVAR_WEAPON_TYPE = 0x30F4E5D2,
    uVAR_SEARCHED_NODE = 0x8C737B49,
    // The two _TYPE constants are enumeration types, not variable IDs. They go into a
    // Kelto_Any_Enumeration beside the value, and a write whose type does not match the variable's
    // is refused.
    uVAR_ROLE_TYPE = 0x443025F7,
    uVAR_KNOWLEDGE_STATE_TYPE = 0x022DF815,
    uVAR_IS_PLAYING_FLINCH = 0x1C3F9D8B,
    uVAR_IS_INDOORS = 0x74C39176,
};

// A knowledge system holding the entries a test gives it.
class VarKnowledgeDouble : public Vesk_Project_BrainKnowledge
{
public:
    // The finders hand out pointers into this vector, so adding entries can invalidate a pointer
    // obtained earlier. The tests fill it first and read afterwards.
    std::vector<Vesk_Knowledge> m_axEntries;
    // Index into m_axEntries of the entry to report as the threat; any negative value means no
    // threat. The index is not checked against the size, so put the entry in before setting it.
    s32 m_iThreat = -1;
    void Initialise() override {}
    void Shutdown() override {}
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    void PerFrameUpdate(f32) override {}
    void ScheduledUpdate(f32) override {}
    bool HandleMessage(const Kelto_Message*) override { return false; }
    void Deactivate() override {}
    Vesk_Knowledge* GetCurrentThreat() override
    {
        return m_iThreat >= 0 ? &m_axEntries[static_cast<size_t>(m_iThreat)] : nullptr;
    }
    // The pointer is to the stored entry itself, not a copy, so a state the brain writes through
    // it shows up in m_axEntries, where the tests look for it.
    Vesk_Knowledge* FindKnowledgeByID(u32 uID) override
    {
        for (Vesk_Knowledge& x : m_axEntries)
            if (x.m_uID == uID)
                return &x;
        return nullptr;
    }
    // Both the GUID and the sense must match. An entity that was only heard therefore gives null
    // here even though it has an entry.
    Vesk_Knowledge* FindVisionKnowledge(u32 uGuid) override
    {
        for (Vesk_Knowledge& x : m_axEntries)
            if (x.m_uGUID == uGuid && x.m_eSenseType == VESK_SENSE_TYPE_VISION)
                return &x;
        return nullptr;
    }
    // Keeps the GUID, strength and kind in call order and drops the other arguments, so a test can
    // count the touches that got through and see which entity each was credited to.
    void NewTouchData(u32 uGuid, u32, f32 fStrength, const Kelto_Vector_3&, const Kelto_Vector_3&, u32 uKind,
                      f32) override
    {
        m_axTouches.push_back({uGuid, fStrength, uKind});
    }
    struct Touch
    {
        u32 uGuid;
        f32 fStrength;
        u32 uKind;
    };
    std::vector<Touch> m_axTouches;
    // These two answers, 4 and 35, are chosen apart from the 0 and 20 that a brain reads without a
    // knowledge system, so the threat test can tell which source was used.
    s32 GetMaxInitialAlertShots() override { return 4; }
    f32 GetInitialAlertExitDistance() override { return 35.0f; }
};

// A brain whose knowledge system is the scripted double, or none at all, as the constructor's flag
// says. Call Initialise before using Knowledge().
class VarBrainDouble : public Vesk_Project_Brain
{
public:
    VarBrainDouble(Vesk_BrainOwner* pxOwner, bool bKnowledge) : Vesk_Project_Brain(pxOwner), m_bKnowledge(bKnowledge) {}
    // Shutdown runs here while the object is still a VarBrainDouble. Once this destructor ends,
    // virtual calls made by the base class no longer reach this class's overrides.
    ~VarBrainDouble() override { Shutdown(); }
    Vesk_Project_BrainKnowledge* CreateKnowledgeSystem() override
    {
        // Hands a new object to the caller and keeps no pointer of its own; the tests get back to
        // it through the brain's GetKnowledgeSystem.
        return m_bKnowledge ? new VarKnowledgeDouble : nullptr;
    }
    // The cast is unchecked. It holds because CreateKnowledgeSystem above makes nothing but a
    // VarKnowledgeDouble, and a null system stays null through the cast.
    VarKnowledgeDouble* Knowledge() const { return static_cast<VarKnowledgeDouble*>(GetKnowledgeSystem()); }

private:
    bool m_bKnowledge;
};

// One enumerated property, flattened so that plain and keyed ones sit in the same list.
// m_uAudience receives what the sink's callbacks call uKind.
struct VarRecord
{
    u32 m_uID;
    u32 m_uAudience;
    u32 m_uAccess;
    std::string m_sName;
    bool m_bKeyed;
    // Keyed records leave this at TYPE_NONE, since the sink does not store their default's type.
    // Check m_bKeyed before comparing it.
    u32 m_uDefaultKind = Kelto_Any_Types::TYPE_NONE;
};

// Stores one record per callback in the order the brain makes them, which lets a test check
// positions and adjacent duplicates as well as contents.
class VarSink : public Kelto_PropertySink
{
public:
    std::vector<VarRecord> m_axRecords;
    void AddProperty(u32 uID, const Kelto_Any_Type& xDefault, u32 uKind, u32 uAccess, const char* szName,
                     const char*) override
    {
        // The braced list fills VarRecord by position, so reordering the fields there would
        // silently put numbers in the wrong ones. Of the default value only its type is kept.
        m_axRecords.push_back({uID, uKind, uAccess, szName, false, xDefault.GetType()});
    }
    void AddKeyedProperty(u32 uID, const Kelto_Any_Type&, const Kelto_Any_Type&, u32 uKind, u32 uAccess,
                          const char* szName, const char*, const char* szKeyName, const char*) override
    {
        // Joins the property's name and its key's name with a slash, so the knowledge state
        // variable is listed as "Knowledge State/Knowledge ID". The last field is left to its
        // initialiser.
        m_axRecords.push_back({uID, uKind, uAccess, std::string(szName) + "/" + szKeyName, true});
    }
};

class BrainVariablesTest : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        // Taken before anything is set up, so it holds the state the test found. TearDown shuts
        // the classified lists down only if they were down at this point, and leaves them alone
        // otherwise.
        m_bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        // The create hook has to be in place before Vesk_System::Initialise below, and likewise
        // the console's IO factory before the console's own Initialise.
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Vesk_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        m_xOwner.m_uGuid = uVAR_ACTOR;
    }
    void TearDown() override
    {
        // Entities go first, while the blackboard, Vesk and blueprint systems are still up,
        // because actors made by a test carry brains of their own that belong to those systems.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Blackboard_System::Shutdown();
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        // Cleared only after the console has shut down, so the test factory does not stay behind
        // for whatever initialises the console next.
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
        Talmor_PlayerInfo_Stats::DestroyAll();
        Talmor_GenericProjectileData::ClearAll();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        if (!m_bListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // The actor is looked up by GUID instead of taken from Create, so a non-null result also
    // proves that it is registered. It is not owned by the caller; actors a test leaves behind are
    // destroyed in TearDown.
    static Talmor_ServerEntity_Actor* MakeVarActor(u32 uGuid)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        return Talmor_ServerEntity_Actor::FindByGUID(uGuid);
    }
    // Makes the squad active but empty. Tests that need members add them by GUID, after making the
    // actors.
    static Talmor_ServerEntity_Squad_Infantry* MakeVarSquad()
    {
        typedef Talmor_ServerEntity_Squad_Infantry Infantry;
        Infantry* pxSquad = static_cast<Infantry*>(Infantry::Create(uVAR_SQUAD));
        pxSquad->SetActive(true);
        return pxSquad;
    }
    // A failed read is recorded as a failure that names the ID in hex, but the test goes on with
    // whatever xValue then holds. Callers therefore follow with GetValue, which also checks that
    // the kind is the expected one. Leave the key out for variables that take none.
    static Kelto_Any_Type Read(Vesk_Brain& rxBrain, u32 uID, const Kelto_Any_Type& xKey = Kelto_Any_Type())
    {
        Kelto_Any_Type xValue;
        EXPECT_TRUE(rxBrain.GetProperty(uID, xValue, xKey)) << std::hex << uID;
        return xValue;
    }
    bool m_bListsWereUp = false;
    vesk_test::DoubleOwner m_xOwner;
};

// The position is the same for all entries, and the threat test expects exactly (1, 2, 3). The
// timers and the reporter GUID keep what Vesk_Knowledge starts with; a test that depends on them
// sets them afterwards.
Vesk_Knowledge VarEntry(s32 iID, u32 uGuid, s32 iSense, u32 uSenseType, s32 iState)
{
    Vesk_Knowledge x;
    x.m_uID = static_cast<u32>(iID);
    x.m_uGUID = uGuid;
    x.m_eSenseType = iSense;
    x.m_uSenseSubType = uSenseType;
    x.m_eState = static_cast<u32>(iState);
    x.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    return x;
}

// ---------------------------------------------------------------------------

TEST_F(BrainVariablesTest, TheVariablesRegisterInTableOrderWithTheReadOnlySecondsAfterTheirFirsts)
{
    VarBrain xBrain(&m_xOwner);
    VarSink xSink;
    xBrain.EnumerateProperties(xSink);
    // 54 variables plus a second record for five of them gives 59. This has to be an ASSERT,
    // because front, back and index 7 below need a filled list.
    ASSERT_EQ(xSink.m_axRecords.size(), 59u) << "54 variables, five of them twice";
    EXPECT_EQ(xSink.m_axRecords.front().m_uID, static_cast<u32>(uVAR_CURRENT_THREAT));
    EXPECT_EQ(xSink.m_axRecords.back().m_uID, static_cast<u32>(uVAR_SEARCHED_NODE));
    EXPECT_EQ(xSink.m_axRecords[7].m_sName, "Knowledge State/Knowledge ID");
    EXPECT_TRUE(xSink.m_axRecords[7].m_bKeyed);
    u32 uTwice = 0;
    // Compares each record with the next. Writing the bound as u + 1 < size keeps the last index
    // in range and avoids the unsigned wrap that size - 1 would give on an empty list.
    for (size_t u = 0; u + 1 < xSink.m_axRecords.size(); ++u)
    {
        const VarRecord& x = xSink.m_axRecords[u];
        if (xSink.m_axRecords[u + 1].m_uID != x.m_uID)
            continue;
        ++uTwice;
        // Of each pair, the first record has audience 1 with access 3 and the second has audience
        // 2 with access 1, the read-only one. Swapping the two registrations would fail here.
        EXPECT_EQ(x.m_uAudience, 1u) << x.m_sName;
        EXPECT_EQ(x.m_uAccess, 3u) << x.m_sName;
        EXPECT_EQ(xSink.m_axRecords[u + 1].m_uAudience, 2u) << x.m_sName;
        EXPECT_EQ(xSink.m_axRecords[u + 1].m_uAccess, 1u) << x.m_sName;
    }
    EXPECT_EQ(uTwice, 5u);
    // The loop above proves that there are five adjacent pairs but not whose they are. This one
    // ties the pairs to these IDs.
    const u32 auTwice[] = {uVAR_TURRET_TO_USE, uVAR_CURRENT_ROLE, uVAR_CURRENT_TARGET, uVAR_CURRENT_COVERPOINT,
                           uVAR_CURRENT_SNIPERPOINT};
    for (u32 uID : auTwice)
    {
        u32 uCount = 0;
        for (const VarRecord& x : xSink.m_axRecords)
            uCount += x.m_uID == uID ? 1u : 0u;
        EXPECT_EQ(uCount, 2u) << std::hex << uID;
    }
}

// Reads find their variable through a table of slots picked by the ID: every listed variable
// must reach its own reader (answering in the kind it is listed with), and no other ID may reach
// one, whether its slot holds a variable or nothing.
TEST_F(BrainVariablesTest, EveryListedVariableIsAnsweredInItsKindAndNoOtherIDIs)
{
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    VarSink xSink;
    xBrain.EnumerateProperties(xSink);
    std::vector<u32> auIDs;
    for (const VarRecord& x : xSink.m_axRecords)
    {
        auIDs.push_back(x.m_uID);
        // Keyed variables are read here with an empty key, so for them only the fact of an answer
        // is checked, not its kind.
        const Kelto_Any_Type xValue = Read(xBrain, x.m_uID);
        if (!x.m_bKeyed)
        {
            EXPECT_EQ(xValue.GetType(), x.m_uDefaultKind) << x.m_sName;
        }
    }
    // Candidates that must not be answered: four extremes, each listed ID with one bit flipped (59
    // records times 32 bits gives 1888), and 20000 generated values. The near misses are the
    // likeliest to share a slot with a real variable.
    std::vector<u32> auOthers = {0u, 0xFFFFFFFFu, 1u, 0x80000000u};
    for (u32 uID : auIDs)
        for (u32 uBit = 0; uBit < 32; ++uBit)
            auOthers.push_back(uID ^ (1u << uBit));
    // A fixed seed and plain unsigned wraparound make the sequence identical on each run, so an ID
    // that fails once fails again.
    u32 uNext = 0x2545F491u;
    for (u32 u = 0; u < 20000; ++u)
        auOthers.push_back(uNext = uNext * 1664525u + 1013904223u);
    // Counted, with the first one named: a broken table would fail for thousands of IDs.
    u32 uWrong = 0;
    u32 uFirstWrong = 0;
    for (u32 uID : auOthers)
    {
        // A flipped bit or a generated number may happen to give a listed ID, which is rightly
        // answered, so it is left out of the check.
        if (std::find(auIDs.begin(), auIDs.end(), uID) != auIDs.end())
            continue;
        // The value goes in as 7 and must come out as 7: a refused read has to return false and
        // also leave the caller's value alone.
        Kelto_Any_Type xValue(7);
        s32 iValue = 0;
        const bool bAnswered = xBrain.GetProperty(uID, xValue, Kelto_Any_Type());
        // The postfix increment tests the count before raising it. On the first wrong ID the count
        // is 0, so uFirstWrong takes that ID; from then on the count is non-zero and uFirstWrong
        // keeps it.
        if (bAnswered || !xValue.GetValue(iValue) || iValue != 7)
            uFirstWrong = uWrong++ ? uFirstWrong : uID;
    }
    EXPECT_EQ(uWrong, 0u) << "answered or changed the value, first for " << std::hex << uFirstWrong;
}

TEST_F(BrainVariablesTest, ThreatVariablesFollowTheCurrentThreatAndHaveDefaultsWithoutOne)
{
    // The first four fields describe the setup and the rest are the expected reads. An
    // iThreatSense of -2 means no threat entry is made, and then the threat reads as GUID 999 and
    // the sense as -1.
    struct Case
    {
        bool bKnowledge;
        s32 iThreatSense;
        u32 uSenseType;
        u32 uThreatGuid;
        s32 iSenseRead;
        s32 iSound;
        s32 iVision;
        s32 iTouch;
        s32 iMaxShots;
        f32 fExitDistance;
    };
    // Only the variable of the sense that noticed the threat may be non-zero. In the heard row,
    // sense 1 with subtype 2 reads sound 2 and leaves vision and touch at 0. Touch is reduced to
    // yes or no, so subtype 7 reads 1.
    const Case axCases[] = {
        {false, -2, 0, 999, -1, 0, 0, 0, 0, 20.0f},  // no knowledge system
        {true, -2, 0, 999, -1, 0, 0, 0, 4, 35.0f},   // a knowledge system, no threat
        {true, 0, 1, 501, 0, 0, 1, 0, 4, 35.0f},     // seen
        {true, 1, 2, 502, 1, 2, 0, 0, 4, 35.0f},     // heard
        {true, 2, 7, 503, 2, 0, 0, 1, 4, 35.0f},     // touched: any touch type reads 1
        {true, 2, 0, 504, 2, 0, 0, 0, 4, 35.0f},     // touched with type 0
    };
    for (const Case& c : axCases)
    {
        // Each case gets a brain of its own, so nothing from the previous threat can carry over.
        VarBrainDouble xBrain(&m_xOwner, c.bKnowledge);
        xBrain.Initialise();
        ASSERT_EQ(xBrain.GetKnowledgeSystem() != nullptr, c.bKnowledge);
        if (c.iThreatSense >= 0)
        {
            // This has to come after Initialise, which is when the knowledge system is made. The
            // entry goes in before m_iThreat names it as index 0.
            xBrain.Knowledge()->m_axEntries.push_back(VarEntry(17, c.uThreatGuid, c.iThreatSense, c.uSenseType, 1));
            xBrain.Knowledge()->m_iThreat = 0;
        }
        SCOPED_TRACE(testing::Message() << "threat " << c.uThreatGuid << " sense " << c.iThreatSense);
        Kelto_Any_Object xThreat;
        ASSERT_TRUE(Read(xBrain, uVAR_CURRENT_THREAT).GetValue(xThreat));
        EXPECT_EQ(xThreat.m_uGuid, c.uThreatGuid);
        EXPECT_EQ(xThreat.m_uClassification, TALMOR_ENTITYCLASS_ACTOR);
        // The direct getter must agree with the variable, including the 999 for no threat.
        EXPECT_EQ(xBrain.GetCurrentThreatGUID(), c.uThreatGuid);
        Kelto_Any_Enumeration xEnum;
        ASSERT_TRUE(Read(xBrain, uVAR_CTK_SENSE).GetValue(xEnum));
        EXPECT_EQ(xEnum.m_iValue, c.iSenseRead);
        ASSERT_TRUE(Read(xBrain, uVAR_CTK_SOUND).GetValue(xEnum));
        EXPECT_EQ(xEnum.m_iValue, c.iSound);
        ASSERT_TRUE(Read(xBrain, uVAR_CTK_VISION).GetValue(xEnum));
        EXPECT_EQ(xEnum.m_iValue, c.iVision);
        ASSERT_TRUE(Read(xBrain, uVAR_CTK_TOUCH).GetValue(xEnum));
        EXPECT_EQ(xEnum.m_iValue, c.iTouch);
        // Starts at a number that neither outcome expects (17 with a threat, 0 without), so a
        // stale value cannot pass.
        s32 iValue = -5;
        ASSERT_TRUE(Read(xBrain, uVAR_CTK_ID).GetValue(iValue));
        EXPECT_EQ(iValue, c.iThreatSense >= 0 ? 17 : 0);
        Kelto_Vector_3 xPosition;
        ASSERT_TRUE(Read(xBrain, uVAR_CTK_POSITION).GetValue(xPosition));
        EXPECT_EQ(xPosition, c.iThreatSense >= 0 ? Kelto_Vector_3(1.0f, 2.0f, 3.0f) : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(Read(xBrain, uVAR_MAX_SHOTS).GetValue(iValue));
        EXPECT_EQ(iValue, c.iMaxShots);
        f32 fValue = 0.0f;
        ASSERT_TRUE(Read(xBrain, uVAR_EXIT_DISTANCE).GetValue(fValue));
        EXPECT_EQ(fValue, c.fExitDistance);
        // Nothing heard: no ricochet, and its position reads far away.
        bool bHeard = true;
        // bHeard starts out true, so the check below passes only if the read really delivered
        // false.
        ASSERT_TRUE(Read(xBrain, uVAR_HEARD_RICOCHET).GetValue(bHeard));
        EXPECT_FALSE(bHeard);
        ASSERT_TRUE(Read(xBrain, uVAR_RICOCHET_POSITION).GetValue(xPosition));
        EXPECT_EQ(xPosition, Kelto_Vector_3(1e30f, 1e30f, 1e30f));
        // The threat variables are views and cannot be written.
        EXPECT_FALSE(xBrain.SetProperty(uVAR_CURRENT_THREAT, Kelto_Any_Object(5), Kelto_Any_Type()));
    }
}

// The forced target hides the desired role and target but does not overwrite them. With 2 and 444
// stored, forcing 777 makes them read 1 and 777; writing GUID 999 lifts the force and the reads go
// back to 2 and 444.
TEST_F(BrainVariablesTest, AForcedTargetOverridesTheDesiredRoleAndTargetUntilCleared)
{
    VarBrain xBrain(&m_xOwner);
    ASSERT_TRUE(xBrain.SetProperty(uVAR_DESIRED_ROLE, Kelto_Any_Enumeration(2, uVAR_ROLE_TYPE), Kelto_Any_Type()));
    ASSERT_TRUE(xBrain.SetProperty(uVAR_DESIRED_TARGET, Kelto_Any_Guid(444), Kelto_Any_Type()));
    ASSERT_TRUE(xBrain.SetProperty(uVAR_FORCED_TARGET, Kelto_Any_Object(777, 5), Kelto_Any_Type()));
    Kelto_Any_Enumeration xRole;
    Kelto_Any_Guid xTarget;
    ASSERT_TRUE(Read(xBrain, uVAR_DESIRED_ROLE).GetValue(xRole));
    ASSERT_TRUE(Read(xBrain, uVAR_DESIRED_TARGET).GetValue(xTarget));
    EXPECT_EQ(xRole.m_iValue, 1);
    EXPECT_EQ(xTarget.m_uGuid, 777u);
    Kelto_Any_Object xForced;
    ASSERT_TRUE(Read(xBrain, uVAR_FORCED_TARGET).GetValue(xForced));
    EXPECT_EQ(xForced, Kelto_Any_Object(777, 5)) << "stored with its class";
    // GUID 999 counts as no target here whatever its class, so this write is the clearing and not
    // another force.
    ASSERT_TRUE(xBrain.SetProperty(uVAR_FORCED_TARGET, Kelto_Any_Object(999, 0), Kelto_Any_Type()));
    ASSERT_TRUE(Read(xBrain, uVAR_DESIRED_ROLE).GetValue(xRole));
    ASSERT_TRUE(Read(xBrain, uVAR_DESIRED_TARGET).GetValue(xTarget));
    EXPECT_EQ(xRole.m_iValue, 2);
    EXPECT_EQ(xTarget.m_uGuid, 444u);
}

// Variables that copy a member of the brain share one reader of the member's kind, each told where
// its own member is: every one must answer its own member, not a neighbour's.
TEST_F(BrainVariablesTest, VariablesCopyingAMemberEachAnswerTheirOwnMember)
{
    VarBrain xBrain(&m_xOwner);
    // The GUID and the class both differ from row to row, so a reader pointed at a neighbouring
    // member fails on either one.
    const struct
    {
        u32 m_uID;
        Kelto_Any_Object m_xObject;
    } axObjects[] = {
        {0xDE3B92CC, Kelto_Any_Object(501, 1)}, // Forced Target
        {0x36A3E709, Kelto_Any_Object(502, 2)}, // Desired Coverpoint
        {0x294716CA, Kelto_Any_Object(503, 3)}, // Current Coverpoint
        {0x3AD76D31, Kelto_Any_Object(504, 4)}, // Desired Sniper Point
        {0x9C9A3590, Kelto_Any_Object(505, 5)}, // Current Sniper Point
    };
    // All five are written before the first is read. Writing and reading them one at a time would
    // also pass if they shared a single member.
    for (const auto& x : axObjects)
        ASSERT_TRUE(xBrain.SetProperty(x.m_uID, x.m_xObject, Kelto_Any_Type())) << std::hex << x.m_uID;
    for (const auto& x : axObjects)
    {
        Kelto_Any_Object xRead;
        ASSERT_TRUE(Read(xBrain, x.m_uID).GetValue(xRead)) << std::hex << x.m_uID;
        EXPECT_EQ(xRead, x.m_xObject) << std::hex << x.m_uID;
    }

    const u32 auPositions[] = {0x06D5A99C, 0xB3FF0E9B}; // Current and Desired Target Position
    // The x values are 1 for the first position and 2 for the second; y and z are equal, so x
    // alone tells them apart.
    for (u32 u = 0; u < 2; ++u)
        ASSERT_TRUE(xBrain.SetProperty(auPositions[u], Kelto_Vector_3(1.0f + u, 2.0f, 3.0f), Kelto_Any_Type()));
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_Vector_3 xRead(0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(Read(xBrain, auPositions[u]).GetValue(xRead));
        EXPECT_EQ(xRead.x, 1.0f + u) << std::hex << auPositions[u];
    }

    // Each flag the test can raise is raised alone; the three it cannot stay down throughout.
    const u32 uINITIALLY_ALERTED = 0x3F5C3A03;
    const u32 uCONTENT_WITH_ROLE = 0x482D5A9E;
    const u32 uREACTING_TO_GRENADE = 0x63578C9B;
    const u32 uACTIVELY_AVOIDING = 0x85359C8E;
    const u32 auFlags[] = {uREACTING_TO_GRENADE, 0xE3841848 /* Resuscitate On The Spot */,
                           0x8A12F531 /* Use Turret Behaviour */, 0x5071203F /* Is Forced Turret Use */,
                           uINITIALLY_ALERTED, uCONTENT_WITH_ROLE, uACTIVELY_AVOIDING};
    // Four of the seven flags can be raised from here. Each round raises one and reads all seven,
    // which makes 28 reads of which 4 must be true.
    const u32 auRaised[] = {uINITIALLY_ALERTED, uCONTENT_WITH_ROLE, uREACTING_TO_GRENADE, uACTIVELY_AVOIDING};
    for (u32 uRaised : auRaised)
    {
        // All four are set in each round, not just the raised one, so the flag from the previous
        // round is lowered again.
        ASSERT_TRUE(xBrain.SetProperty(uINITIALLY_ALERTED, uRaised == uINITIALLY_ALERTED, Kelto_Any_Type()));
        xBrain.SetContentWithRole(uRaised == uCONTENT_WITH_ROLE);
        xBrain.SetReactingToGrenade(uRaised == uREACTING_TO_GRENADE);
        xBrain.SetActivelyAvoiding(uRaised == uACTIVELY_AVOIDING);
        for (u32 uFlag : auFlags)
        {
            bool bRead = false;
            ASSERT_TRUE(Read(xBrain, uFlag).GetValue(bRead)) << std::hex << uFlag;
            EXPECT_EQ(bRead, uFlag == uRaised) << std::hex << "flag " << uFlag << " with " << uRaised << " raised";
        }
    }
}

TEST_F(BrainVariablesTest, RoleWritesCheckTheEnumerationTypeAndANewCurrentRoleMakesTheBrainContent)
{
    VarBrain xBrain(&m_xOwner);
    // Cleared first, because the test is about which write raises it again.
    xBrain.SetContentWithRole(false);
    // A new brain already has role 3, so this write succeeds without changing anything and must
    // leave the content flag down. The write of role 0 below is a real change and raises it.
    ASSERT_TRUE(xBrain.SetProperty(uVAR_CURRENT_ROLE, Kelto_Any_Enumeration(3, uVAR_ROLE_TYPE), Kelto_Any_Type()));
    EXPECT_FALSE(xBrain.IsContentWithRole()) << "the role it already had";
    ASSERT_TRUE(xBrain.SetProperty(uVAR_CURRENT_ROLE, Kelto_Any_Enumeration(0, uVAR_ROLE_TYPE), Kelto_Any_Type()));
    EXPECT_TRUE(xBrain.IsContentWithRole());
    EXPECT_EQ(xBrain.GetCurrentAssignment().m_iRole, 0);
    // Two ways to be refused: an enumeration of another type, though its value 1 is a role in the
    // right type, and a bare integer.
    const Kelto_Any_Type axWrong[] = {Kelto_Any_Type(Kelto_Any_Enumeration(1, 0x12345678)), Kelto_Any_Type(1)};
    for (const Kelto_Any_Type& x : axWrong)
    {
        EXPECT_FALSE(xBrain.SetProperty(uVAR_DESIRED_ROLE, x, Kelto_Any_Type()));
        EXPECT_FALSE(xBrain.SetProperty(uVAR_CURRENT_ROLE, x, Kelto_Any_Type()));
    }
    // The desired role was never written successfully, so it still has its starting value of 3,
    // while the current role keeps the 0 written above.
    EXPECT_EQ(xBrain.GetDesiredAssignment().m_iRole, 3) << "unchanged";
    EXPECT_EQ(xBrain.GetCurrentAssignment().m_iRole, 0) << "unchanged";
    Kelto_Any_Type xValue;
    EXPECT_FALSE(xBrain.GetProperty(0x1234, xValue, Kelto_Any_Type())) << "not the brain's: the base answers";
    EXPECT_FALSE(xBrain.SetProperty(0x1234, Kelto_Any_Type(1), Kelto_Any_Type()));
}

TEST_F(BrainVariablesTest, KnowledgeStateIsReadAndWrittenByTheKeyedKnowledgeID)
{
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    // The entry has knowledge ID 31 and GUID 600. The keys below are knowledge IDs, so looking up
    // by GUID instead would fail.
    xBrain.Knowledge()->m_axEntries.push_back(VarEntry(31, 600, 0, 1, 1));
    Kelto_Any_Enumeration xState;
    ASSERT_TRUE(Read(xBrain, uVAR_KNOWLEDGE_STATE, Kelto_Any_Type(31)).GetValue(xState));
    EXPECT_EQ(xState.m_iValue, 1);
    // Reading and writing treat an unknown key differently: the read still succeeds and gives
    // state 0, while the write below is refused.
    ASSERT_TRUE(Read(xBrain, uVAR_KNOWLEDGE_STATE, Kelto_Any_Type(32)).GetValue(xState));
    EXPECT_EQ(xState.m_iValue, 0) << "no entry has the ID";
    EXPECT_FALSE(xBrain.SetProperty(uVAR_KNOWLEDGE_STATE, Kelto_Any_Enumeration(2, uVAR_KNOWLEDGE_STATE_TYPE),
                                    Kelto_Any_Type(32)));
    // The key is right this time, but the enumeration is of the role type, so the write must fail
    // and leave the entry in state 1.
    EXPECT_FALSE(xBrain.SetProperty(uVAR_KNOWLEDGE_STATE, Kelto_Any_Enumeration(2, uVAR_ROLE_TYPE), Kelto_Any_Type(31)));
    EXPECT_EQ(xBrain.Knowledge()->m_axEntries[0].m_eState, 1u);
    // No squad to tell of state 3: stored all the same.
    EXPECT_TRUE(xBrain.SetProperty(uVAR_KNOWLEDGE_STATE, Kelto_Any_Enumeration(3, uVAR_KNOWLEDGE_STATE_TYPE),
                                   Kelto_Any_Type(31)));
    EXPECT_EQ(xBrain.Knowledge()->m_axEntries[0].m_eState, 3u);
}

TEST_F(BrainVariablesTest, TheSearchedNodeReadsNoneAndCannotBeWrittenWithoutASquad)
{
    VarBrain xBrain(&m_xOwner);
    Kelto_Any_Object xNode;
    ASSERT_TRUE(Read(xBrain, uVAR_SEARCHED_NODE).GetValue(xNode));
    // With no squad the read still succeeds, giving GUID 999 with the node class, so a reader can
    // rely on getting an object of the right class.
    EXPECT_EQ(xNode.m_uGuid, 999u);
    EXPECT_EQ(xNode.m_uClassification, static_cast<u32>(KeltoEntityClass_Node));
    EXPECT_FALSE(xBrain.SetProperty(uVAR_SEARCHED_NODE, Kelto_Any_Object(12, KeltoEntityClass_Node), Kelto_Any_Type()));
    // Nor is there a route, so no tactical node.
    ASSERT_TRUE(Read(xBrain, uVAR_TACTICAL_NODE).GetValue(xNode));
    EXPECT_EQ(xNode.m_uGuid, 999u);
}

// The brain keeps the actor it last found for its owner; every way the answer can change must still
// reach the readers: the actor made, marked, destroyed (a kept pointer would then be read after it
// was freed) and made again, and the owner naming another actor.
TEST_F(BrainVariablesTest, TheOwnersServerActorIsFoundAfreshWheneverTheActorsOrTheOwnerChange)
{
    VarBrain xBrain(&m_xOwner);
    // The order matters: this lookup finds nothing before the actor exists, so the next one shows
    // that an earlier "none" is not kept.
    EXPECT_EQ(xBrain.GetServerActor(), nullptr) << "no actor yet";
    Talmor_ServerEntity_Actor* pxActor = MakeVarActor(uVAR_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    EXPECT_EQ(xBrain.GetServerActor(), pxActor) << "made after a lookup found none";
    // Asked again with nothing changed, which is where a kept pointer gets used; it must still be
    // the same actor.
    EXPECT_EQ(xBrain.GetServerActor(), pxActor);
    Talmor_ServerEntity_Actor* pxMate = MakeVarActor(uVAR_MATE);
    m_xOwner.m_uGuid = uVAR_MATE;
    EXPECT_EQ(xBrain.GetServerActor(), pxMate) << "the owner names another actor";
    m_xOwner.m_uGuid = uVAR_ACTOR;
    EXPECT_EQ(xBrain.GetServerActor(), pxActor);
    // The actor still exists in memory after this, so only its mark can tell the brain to stop
    // returning it. Deletion is checked separately below.
    pxActor->MarkForDestruction();
    EXPECT_EQ(xBrain.GetServerActor(), nullptr) << "marked for destruction since it was found";
    delete pxActor;
    EXPECT_EQ(xBrain.GetServerActor(), nullptr) << "destroyed";
    // The new actor has the old GUID and may even be placed at the freed address, so the
    // comparison shows that the current actor is found, not that the address changed.
    Talmor_ServerEntity_Actor* pxAgain = MakeVarActor(uVAR_ACTOR);
    ASSERT_NE(pxAgain, nullptr);
    EXPECT_EQ(xBrain.GetServerActor(), pxAgain) << "made again";
}

namespace
{
// The client actor's flinch state, as its animation handler would give it.
class VarFlinchServices : public Talmor_ClientActor_FrameServices
{
public:
    // Answers from the flag at the moment of the call, which lets the test change the flag between
    // reads without another frame update.
    bool IsPlayingFlinch() override { return m_bFlinching; }
    bool m_bFlinching = false;
};
} // namespace

TEST_F(BrainVariablesTest, IsPlayingFlinchAnswersTheFlinchOfTheSoldiersClientActor)
{
    MakeVarActor(uVAR_ACTOR);
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    // Starts as the opposite of the expected answer, so a read that delivered nothing would fail.
    bool bFlinching = true;
    ASSERT_TRUE(Read(xBrain, uVAR_IS_PLAYING_FLINCH).GetValue(bFlinching));
    EXPECT_FALSE(bFlinching) << "no client actor";

    // The constructor is given only the class, so the GUID has to be announced beforehand. It is
    // set back straight afterwards so that the next entity made does not take the same one.
    Kelto_Entity_System::SetPendingCreationGuid(uVAR_ACTOR);
    Talmor_ClientEntity_Actor* pxClient = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    VarFlinchServices xServices;
    // The client actor holds a plain pointer to this local object, which is why it is set back to
    // null before the actor is deleted.
    pxClient->SetFrameServices(&xServices);
    xBrain.DoPerFrameUpdate(0.0f); // finds its client actor
    ASSERT_EQ(xBrain.GetClientActor(), pxClient);
    for (const bool bPlaying : {true, false})
    {
        xServices.m_bFlinching = bPlaying;
        bFlinching = !bPlaying;
        ASSERT_TRUE(Read(xBrain, uVAR_IS_PLAYING_FLINCH).GetValue(bFlinching));
        EXPECT_EQ(bFlinching, bPlaying);
    }
    pxClient->SetFrameServices(nullptr);
    pxClient->PreDestructionShutdown();
    delete pxClient;
    // The brain looks for its client actor during the per-frame update, so one more update has to
    // run before the getter is checked for null.
    xBrain.DoPerFrameUpdate(0.0f);
    EXPECT_EQ(xBrain.GetClientActor(), nullptr);
}

TEST_F(BrainVariablesTest, TheWeaponTypeMapsTheItemTypes)
{
    // Each row is an item type and the weapon type it maps to. Types 3 and 4 share the answer 1,
    // and anything outside 1 to 4, negatives included, gives 3.
    const s32 aiCases[][2] = {{1, 2}, {2, 0}, {3, 1}, {4, 1}, {0, 3}, {5, 3}, {-1, 3}};
    for (const auto& a : aiCases)
        EXPECT_EQ(VarBrain::WeaponTypeOfItem(a[0]), a[1]) << "item type " << a[0];
    VarBrain xBrain(&m_xOwner);
    Kelto_Any_Enumeration xType;
    // With no actor there is no held item, so the read falls back to the same 3 that an unmapped
    // item type gives.
    ASSERT_TRUE(Read(xBrain, uVAR_WEAPON_TYPE).GetValue(xType));
    EXPECT_EQ(xType.m_iValue, 3) << "no actor, no item";
    EXPECT_EQ(xType.m_uEnumerationType, 0xE03CC082u);
}

TEST_F(BrainVariablesTest, LeavingTheInitialAlertTellsTheSquadUnlessTheSquadMadeTheChange)
{
    Talmor_ServerEntity_Squad_Infantry* pxSquad = MakeVarSquad();
    Talmor_ServerEntity_Actor* pxActor = MakeVarActor(uVAR_ACTOR);
    Talmor_ServerEntity_Actor* pxMate = MakeVarActor(uVAR_MATE);
    ASSERT_TRUE(pxActor && pxMate && pxSquad);
    // Both soldiers must be members of one squad, since the squad is the path by which the change
    // reaches the mate.
    ASSERT_TRUE(pxSquad->AddMember(uVAR_ACTOR));
    ASSERT_TRUE(pxSquad->AddMember(uVAR_MATE));
    VarBrain* pxBrain = pxActor->GetProjectBrain();
    VarBrain* pxMateBrain = pxMate->GetProjectBrain();
    ASSERT_TRUE(pxBrain && pxMateBrain);
    // The boolean key says whether the squad itself made the change. With true the mate is left
    // alerted; with false the squad passes it on and the mate's flag drops as well.
    struct Case
    {
        bool bKey;
        bool bMateAfter;
    };
    const Case axCases[] = {{true, true}, {false, false}};
    for (const Case& c : axCases)
    {
        // Both flags are raised again before each case, because the write is only told to the
        // squad when it actually changes the value.
        pxBrain->SetInitiallyAlerted(true);
        pxMateBrain->SetInitiallyAlerted(true);
        EXPECT_TRUE(pxBrain->SetProperty(uVAR_INITIALLY_ALERTED, Kelto_Any_Type(false), Kelto_Any_Type(c.bKey)));
        EXPECT_FALSE(pxBrain->IsInitiallyAlerted());
        EXPECT_EQ(pxMateBrain->IsInitiallyAlerted(), c.bMateAfter) << "key " << c.bKey;
    }
    // Already false: no change to tell.
    pxMateBrain->SetInitiallyAlerted(true);
    // The empty key does not mark this as the squad's doing, yet the mate stays alerted: the flag
    // was already false, so there is nothing to pass on.
    EXPECT_TRUE(pxBrain->SetProperty(uVAR_INITIALLY_ALERTED, Kelto_Any_Type(false), Kelto_Any_Type()));
    EXPECT_TRUE(pxMateBrain->IsInitiallyAlerted());
    // The variable takes only a boolean; the integer 1 is refused and not converted.
    EXPECT_FALSE(pxBrain->SetProperty(uVAR_INITIALLY_ALERTED, Kelto_Any_Type(1), Kelto_Any_Type()));
    // The alert state is written through the brain's own change.
    ASSERT_TRUE(pxBrain->SetProperty(uVAR_ALERT_STATE, Kelto_Any_Enumeration(2, 0xD36B84F3), Kelto_Any_Type()));
    Kelto_Any_Enumeration xState;
    ASSERT_TRUE(Read(*pxBrain, uVAR_ALERT_STATE).GetValue(xState));
    EXPECT_EQ(xState.m_iValue, 2);
    EXPECT_EQ(pxBrain->GetAlertState(), 2);
}

// What a tree node reads and writes by a variable reference ends at the brain: the brain's own
// variables answer by the variable's ID, as a message or the actor's property would.
TEST_F(BrainVariablesTest, ATreesVariableReferenceReachesTheBrainsOwnVariables)
{
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    xBrain.Knowledge()->m_axEntries = {VarEntry(7, 8100, VESK_SENSE_TYPE_VISION, 1, 1)};
    xBrain.Knowledge()->m_iThreat = 0;
    // The loop runs once with board 0 and once with another board ID. The answers must be the
    // same, since the brain's own variables are found by the variable ID alone.
    const u32 auBoards[] = {0u, 0x0BADB0A7u};
    for (const u32 uBoard : auBoards)
    {
        // Both are reset on each pass. Otherwise the second board would start out alert, and the
        // change from passive that raises the initial alert flag would not happen.
        xBrain.SetAlertState(Vesk_Project_Brain::ALERT_PASSIVE);
        xBrain.SetInitiallyAlerted(false);
        const Kelto_Any_BlackboardVar xAlert(uBoard, uVAR_ALERT_STATE);
        EXPECT_TRUE(xBrain.SetVariable(xAlert, Kelto_Any_Type(Kelto_Any_Enumeration(2, 0xD36B84F3))))
            << "board " << std::hex << uBoard;
        EXPECT_EQ(xBrain.GetAlertState(), 2);
        EXPECT_TRUE(xBrain.IsInitiallyAlerted()) << "Passive to Alert goes through the brain's own change";
        Kelto_Any_Type xValue;
        Kelto_Any_Enumeration xState;
        ASSERT_TRUE(xBrain.GetVariable(xAlert, xValue));
        ASSERT_TRUE(xValue.GetValue(xState));
        EXPECT_EQ(xState.m_iValue, 2);
        Kelto_Any_Object xThreat;
        ASSERT_TRUE(xBrain.GetVariable(Kelto_Any_BlackboardVar(uBoard, uVAR_CURRENT_THREAT), xValue));
        ASSERT_TRUE(xValue.GetValue(xThreat));
        EXPECT_EQ(xThreat.m_uGuid, 8100u);
        Kelto_String sText;
        // Only success is checked; what the text says is left open.
        EXPECT_TRUE(xBrain.GetVariableText(xAlert, sText));
        EXPECT_FALSE(xBrain.SetVariable(Kelto_Any_BlackboardVar(uBoard, uVAR_CURRENT_THREAT),
                                        Kelto_Any_Type(Kelto_Any_Object(8200, 0x8001))))
            << "a read-only variable";
        EXPECT_FALSE(xBrain.GetVariable(Kelto_Any_BlackboardVar(uBoard, 0x1234), xValue)) << "no such variable";
        EXPECT_FALSE(xBrain.SetVariable(Kelto_Any_BlackboardVar(uBoard, 0x1234), Kelto_Any_Type(1)));
    }
}

// The client record of a soldier is read from its own brain: what a tree or a message made of its
// alertness and the target its squad gave it reach the players' machines.
TEST_F(BrainVariablesTest, ASoldiersClientRecordCarriesItsBrainsAlertStateAndTarget)
{
    Talmor_ServerEntity_Actor* pxActor = MakeVarActor(uVAR_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    VarBrain* pxBrain = pxActor->GetProjectBrain();
    ASSERT_NE(pxBrain, nullptr);
    // Initialise is called only when the actor's brain has no knowledge system yet, so a brain
    // that is already set up is not initialised a second time.
    if (!pxBrain->GetKnowledgeSystem())
        pxBrain->Initialise();
    ASSERT_NE(pxBrain->GetKnowledgeSystem(), nullptr);
    Talmor_Msg_Actor_ClientUpdate xRecord;
    // The record is a snapshot taken by this call. It has to be filled again after the writes
    // below, and the first filling pins down the starting values 0 and 999.
    xRecord.SetFromObject(*pxActor);
    EXPECT_EQ(xRecord.m_uCurrentAlertState, 0u);
    EXPECT_EQ(xRecord.m_uCurrentAITarget, 999u);
    // As a tree's write through the owner would.
    ASSERT_TRUE(pxActor->SetProperty(uVAR_ALERT_STATE, Kelto_Any_Type(Kelto_Any_Enumeration(3, 0xD36B84F3))));
    // Written to the brain directly, whereas the alert state above goes through the actor, so both
    // routes are shown to end in the same record.
    ASSERT_TRUE(pxBrain->SetProperty(uVAR_CURRENT_TARGET, Kelto_Any_Type(Kelto_Any_Guid(uVAR_MATE)), Kelto_Any_Type()));
    xRecord.SetFromObject(*pxActor);
    EXPECT_EQ(xRecord.m_uCurrentAlertState, 3u);
    EXPECT_EQ(xRecord.m_uCurrentAITarget, uVAR_MATE);
    EXPECT_EQ(xRecord.m_uForcedFidgetTemplateOverride, 0xFFFFFFFFu) << "no fidget forced";
}

// A hit a player's machine claims names the player as the attacker: the soldier feels the player's
// actor, the body that hit it.
TEST_F(BrainVariablesTest, ATouchByAPlayerIsFeltAsItsActor)
{
    Talmor_ServerEntity_Actor* pxActor = MakeVarActor(uVAR_ACTOR);
    Talmor_ServerEntity_Actor* pxPuppet = MakeVarActor(uVAR_MATE);
    ASSERT_TRUE(pxActor && pxPuppet);
    const u32 uPLAYER = 1001;
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(uPLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(uPLAYER), false);
    ASSERT_NE(pxInfo, nullptr);
    // This links player 1001 to the actor 6102. Without it the player's touch would have no body
    // to be credited to.
    pxInfo->ChangePuppetGuid(uVAR_MATE);
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    // Four reports, two of which count: player 1001 is turned into its actor 6102 and 6102 is
    // taken as it is, while 999 names nobody and 1000 has no player info. Both recorded touches
    // therefore carry 6102.
    xBrain.ReportTouch(uPLAYER, 10.0f, 1);
    xBrain.ReportTouch(uVAR_MATE, 20.0f, 1);
    xBrain.ReportTouch(999, 30.0f, 1);
    xBrain.ReportTouch(1000, 40.0f, 1);
    const std::vector<VarKnowledgeDouble::Touch>& axTouches = xBrain.Knowledge()->m_axTouches;
    ASSERT_EQ(axTouches.size(), 2u) << "nobody, and a player with no info, touch nothing";
    for (const VarKnowledgeDouble::Touch& x : axTouches)
    {
        EXPECT_EQ(x.uGuid, uVAR_MATE);
        EXPECT_EQ(x.uKind, 1u);
    }
    // The first touch recorded is the player's, with its own strength, so changing the GUID did
    // not disturb the rest of the report.
    EXPECT_EQ(axTouches[0].fStrength, 10.0f);
}

TEST_F(BrainVariablesTest, KnownAsThreatCountsCurrentSightAndRememberedSightFromItsTimer)
{
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    Talmor_ServerEntity_Actor* pxPuppet = MakeVarActor(uVAR_MATE);
    ASSERT_NE(pxPuppet, nullptr);
    // A low GUID, to be resolved to the player's puppet. The entry for GUID 13 below is its
    // counterpart: just as low, but no player has it.
    const u32 uPLAYER = 12;
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(uPLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(uPLAYER), false);
    ASSERT_NE(pxInfo, nullptr);
    pxInfo->ChangePuppetGuid(uVAR_MATE);
    Vesk_Knowledge xSeen = VarEntry(1, uVAR_MATE, 0, 1, 1);
    // State 2 marks a remembered sighting. Its two timers differ, 5 and 9, so the cases can show
    // which one a lookup compares with the time asked for.
    Vesk_Knowledge xRemembered = VarEntry(2, 700, 0, 1, 2);
    xRemembered.m_fTimeSinceUpdate = 5.0f;
    xRemembered.m_fTimeSincePerceived = 9.0f;
    Vesk_Knowledge xHeard = VarEntry(3, 701, 1, 2, 1);
    // A copy of the remembered entry with a reporter set, which is what makes it knowledge gained
    // through the squad. The timers stay at 5 and 9, so only the reporter can explain a different
    // answer.
    Vesk_Knowledge xSquadRemembered = xRemembered;
    xSquadRemembered.m_uGUID = 702;
    xSquadRemembered.m_uReporterGUID = 40;
    Vesk_Knowledge xNoPlayer = VarEntry(4, 13, 0, 1, 1);
    xBrain.Knowledge()->m_axEntries = {xSeen, xRemembered, xHeard, xSquadRemembered, xNoPlayer};
    struct Case
    {
        u32 uGuid;
        f32 fTime;
        bool bKnown;
    };
    // A remembered entry counts once the time asked for reaches its timer, with equality included:
    // 700 is unknown at 4.9 and known at 5.0. For 702 the limit is 9.0. Current sight needs no
    // time, and hearing does not count at any time tried.
    const Case axCases[] = {
        {uPLAYER, 0.0f, true},  // a player stands for its actor, seen now
        {uVAR_MATE, 0.0f, true},
        {13, 0.0f, true},       // a low GUID of no player is looked up as it is
        {700, 4.9f, false},     // remembered: from the first timer
        {700, 5.0f, true},
        {702, 8.9f, false},     // remembered through the squad: from the third timer
        {702, 9.0f, true},
        {701, 100.0f, false},   // heard only
        {800, 0.0f, false},     // unknown
    };
    for (const Case& c : axCases)
        EXPECT_EQ(xBrain.HasKnowledgeOf(c.uGuid, c.fTime), c.bKnown) << c.uGuid << " at " << c.fTime;
    // Without a knowledge system the lookups must answer "nothing known" and not reach through a
    // null pointer.
    VarBrain xWithout(&m_xOwner);
    EXPECT_FALSE(xWithout.HasKnowledgeOf(uVAR_MATE, 0.0f));
    EXPECT_EQ(xWithout.FindKnowledge(uVAR_MATE), nullptr);
    EXPECT_EQ(xWithout.GetCurrentThreatGUID(), 999u);
}
TEST_F(BrainVariablesTest, AKnowledgeEntryMadeDontCareIsDroppedFromTheSquadsTargets)
{
    Talmor_ServerEntity_Squad_Infantry* pxSquad = MakeVarSquad();
    ASSERT_NE(MakeVarActor(uVAR_ACTOR), nullptr);
    ASSERT_TRUE(pxSquad->AddMember(uVAR_ACTOR));
    const u32 auTargets[] = {600, 601};
    for (u32 uTarget : auTargets)
    {
        Talmor_SquadTarget* pxTarget = pxSquad->AllocateTargetData();
        ASSERT_NE(pxTarget, nullptr);
        pxTarget->m_uEntityGuid = uTarget;
        pxSquad->GetTargets().PushBack(pxTarget);
    }
    // This is a separate brain, not the actor's own. It reaches the squad because its owner names
    // uVAR_ACTOR, which was added as a member above.
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    // Knowledge IDs 41 and 42 belong to GUIDs 600 and 601, the same two entities the squad has as
    // targets.
    xBrain.Knowledge()->m_axEntries = {VarEntry(41, 600, 0, 1, 1), VarEntry(42, 601, 0, 1, 1)};
    // Only state 3 is the squad's business.
    EXPECT_TRUE(xBrain.SetProperty(uVAR_KNOWLEDGE_STATE, Kelto_Any_Enumeration(2, uVAR_KNOWLEDGE_STATE_TYPE),
                                   Kelto_Any_Type(42)));
    EXPECT_NE(pxSquad->FindTarget(601), nullptr);
    EXPECT_TRUE(xBrain.SetProperty(uVAR_KNOWLEDGE_STATE, Kelto_Any_Enumeration(3, uVAR_KNOWLEDGE_STATE_TYPE),
                                   Kelto_Any_Type(41)));
    // The write was keyed by knowledge ID 41 but the squad's targets go by GUID, so the entry's
    // GUID 600 is what gets dropped, and 601 has to survive.
    EXPECT_EQ(pxSquad->FindTarget(600), nullptr);
    EXPECT_NE(pxSquad->FindTarget(601), nullptr);
}
} // namespace

TEST_F(BrainVariablesTest, IsIndoorsAnswersTheIndoorsFlagTheActorsMarkupVolumeGave)
{
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    bool bIndoors = true;
    // Without an actor there are no flags to look at, and the read still succeeds with false.
    ASSERT_TRUE(Read(xBrain, uVAR_IS_INDOORS).GetValue(bIndoors));
    EXPECT_FALSE(bIndoors) << "no actor";
    Talmor_ServerEntity_Actor* pxActor = MakeVarActor(uVAR_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    // The first pass sets just the markup bit and the second sets all the others, so a reader
    // testing the wrong bit, or any bit at all, fails one of the two.
    for (const bool bInside : {true, false})
    {
        // Only the markup volume's bit counts, not its neighbours.
        pxActor->SetFlagsB(bInside ? Talmor_ServerEntity_Actor::FLAGB_INSIDE_MARKUP
                                   : ~static_cast<u32>(Talmor_ServerEntity_Actor::FLAGB_INSIDE_MARKUP));
        bIndoors = !bInside;
        ASSERT_TRUE(Read(xBrain, uVAR_IS_INDOORS).GetValue(bIndoors));
        EXPECT_EQ(bIndoors, bInside);
    }
}

namespace
{
const u32 uVAR_GRENADE_IMPACT = 0x56A54F77;
const u32 uVAR_HAS_GRENADE = 0x8D377AFE;
const u32 uGRENADE_KEY = 2;

// The soldier's body as the thrown item reads it: it lets go at its release marker, and the sweep
// through the level stops at the wall a test places across the flight.
class VarThrowView : public Talmor_ItemUse_ActorView
{
public:
    // The view installs itself as the single global one and its destructor clears it, so have one
    // at a time and keep it alive for as long as impacts are predicted.
    VarThrowView() { Talmor_ItemUse_ActorView::Set(this); }
    ~VarThrowView() override { Talmor_ItemUse_ActorView::Set(nullptr); }
    bool HasActor(u32) override { return true; }
    Kelto_Vector_3 GetAimDirection(u32) override { return Kelto_Vector_3(0.0f, 0.0f, 1.0f); }
    // Ignores the actor and node asked for and gives a fixed release point without rotation, so
    // the wall and the grenade decide where a throw lands.
    bool GetNodeTransform(u32, u32, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(4.0f, 1.5f, -2.0f);
        rxOrientation.SetIdentity();
        return true;
    }
    // The wall is the plane z = m_fWallZ, and a sweep meets it if its end reaches or passes that
    // plane. The full movement is stored first, so rxAchieved is filled on both outcomes.
    bool Sweep(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xMovement, const Kelto_Vector_3&, s32,
               Kelto_Vector_3& rxAchieved) override
    {
        rxAchieved = xMovement;
        if (!m_bWall || xStart.z + xMovement.z < m_fWallZ)
            return false;
        // Cuts the movement at the plane, for flight towards +z from in front of it. Starting at z
        // -2 with a z movement of 10 and the wall at 5, the factor is 7 / 10, so the sweep
        // advances 7 and ends at z 5.
        rxAchieved = xMovement * ((m_fWallZ - xStart.z) / xMovement.z);
        return true;
    }
    bool m_bWall = true;
    f32 m_fWallZ = 5.0f;
};

// Wraps a float as the value type that the blueprint table below takes.
Kelto_Value VarFloat(f32 f)
{
    Kelto_Value x;
    x.SetFloat(f);
    return x;
}
} // namespace

// A tree reading "Predicted Grenade Impact Pos" gets where the soldier's own grenade would land
// thrown from its present pose; zero without a usable grenade or when the throw hits nothing.
TEST_F(BrainVariablesTest, ThePredictedGrenadeImpactIsWhereTheSoldiersUsableGrenadeWouldLand)
{
    // The blueprint has to exist before CreateItem is called, since the item is made from this
    // key.
    serveractor_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, uGRENADE_KEY,
                                   {{0x51DDE356, serveractor_test::Int(5)},
                                    {0xDA28923E, VarFloat(12.0f)},
                                    {0xB65BD7BC, VarFloat(-1.0f)},
                                    {0xF84C91C1, VarFloat(-89.0f)},
                                    {0xEB32B7D3, VarFloat(89.0f)}});
    Talmor_GenericProjectileData::ClearAll();
    // Declared ahead of the brain, so it is destroyed after it: locals go in reverse order, and
    // the global view stays set for the brain's whole life.
    VarThrowView xView;
    Talmor_ServerEntity_Actor* pxActor = MakeVarActor(uVAR_ACTOR);
    ASSERT_NE(pxActor, nullptr);
    VarBrainDouble xBrain(&m_xOwner, true);
    xBrain.Initialise();
    // Each call makes a new read through the variable reference. xPoint starts at (9, 9, 9), which
    // is neither zero nor an expected impact, so a read that delivered nothing would show.
    const auto ReadImpact = [&xBrain]() {
        Kelto_Any_Type xValue;
        Kelto_Vector_3 xPoint(9.0f, 9.0f, 9.0f);
        EXPECT_TRUE(xBrain.GetVariable(Kelto_Any_BlackboardVar(0, uVAR_GRENADE_IMPACT), xValue));
        EXPECT_TRUE(xValue.GetValue(xPoint));
        return xPoint;
    };
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(ReadImpact(), xZero) << "no item group";

    auto* pxGroup = new Talmor_Inventory_Group(pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM,
                                               Talmor_Inventory_Group::KIND_GENERAL);
    // The cast yields null if the blueprint gave some other kind of item, and the assertion below
    // then stops the test before the pointer is used.
    auto* pxGrenade = dynamic_cast<Talmor_InventoryItem_Projectile*>(Talmor_Inventory_Item::CreateItem(uGRENADE_KEY, pxGroup));
    ASSERT_NE(pxGrenade, nullptr);
    // The grenade is activated and updated before use; CanUse confirms that this made it usable,
    // which the predicted impact depends on.
    ASSERT_TRUE(pxGrenade->Activate(true, 0));
    pxGrenade->Update();
    ASSERT_TRUE(pxGrenade->CanUse());
    bool bHas = false;
    ASSERT_TRUE(Read(xBrain, uVAR_HAS_GRENADE).GetValue(bHas));
    ASSERT_TRUE(bHas);

    Kelto_Vector_3 xExpected;
    // The expected point comes from the grenade itself, so the test checks that the brain passes
    // on the item's own answer. The check on z then ties that answer to the wall at 5.
    ASSERT_TRUE(pxGrenade->PredictImpactPoint(xExpected));
    EXPECT_NEAR(xExpected.z, 5.0f, 1e-4f) << "the throw meets the wall";
    EXPECT_EQ(ReadImpact(), xExpected);

    // Moving the wall with no update in between shows that the brain does not keep the earlier
    // point.
    xView.m_fWallZ = 9.0f;
    Kelto_Vector_3 xFurther;
    ASSERT_TRUE(pxGrenade->PredictImpactPoint(xFurther));
    EXPECT_EQ(ReadImpact(), xFurther) << "asked afresh at every read";
    EXPECT_NE(xFurther, xExpected);

    xView.m_bWall = false;
    EXPECT_EQ(ReadImpact(), xZero) << "nothing hit within the flight";

    // The wall is put back first, so the zero read below can only come from the empty grenade.
    xView.m_bWall = true;
    pxGrenade->SetQuantity(0);
    ASSERT_FALSE(pxGrenade->CanUse());
    EXPECT_EQ(ReadImpact(), xZero) << "an empty grenade is not usable";
}
