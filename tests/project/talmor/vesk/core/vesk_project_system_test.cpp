/*
 * Runs the game's AI system inside the framework's test fixture and checks what it adds: which
 * sounds the AI hears, how long it remembers them, and the hooks, debug variables and tuning it
 * brings. Most tests push sounds in through Sound() or a played sound event, move time on, and
 * compare the registry's entries read back by Entries(). The mask clock, the sniper serial and the
 * tuning values are static and outlive the system object, so SetUp or the test itself has to reset
 * them. A test that shuts the system down starts it again before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <typeinfo>

#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace
{
typedef Vesk_Project_System PS;
typedef Talmor_ServerEntity_Actor ProjectActor;

// Sources such as 999 that appear in the tests have no entity behind them. The turret's number
// also appears as text in an expected report, so changing it means changing that string.
const u32 PROJECT_PLAYER_INFO = 1001;
const u32 PROJECT_PLAYER = 5001;
const u32 PROJECT_AI = 5002;
const u32 PROJECT_TURRET = 5003;
const u32 PROJECT_GRENADE = 5004;
const Kelto_Vector_3 xPROJECT_AT(1.0f, 2.0f, 3.0f);

// The game's system over the framework's fixture, with the game hooks in place.
class ProjectSystemTest : public vesk_test::VeskFixture
{
protected:
    // Order matters: the create hook, the entity classes and the console must be ready before
    // Vesk_System::Initialise() at the end, which makes the game's system object through the hook.
    void SetUp() override
    {
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        VeskFixture::SetUp();
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        Kelto_EntityClass_Registry::RegisterAll();
        // The factory has to be set before the console starts, so that the console gets the test's
        // input and output.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        // With the clock at its cap no mask is running, so a test's first sound is not swallowed
        // by what an earlier test left behind.
        PS::SetTimeSinceEnvironmentalSound(PS::fENVIRONMENTAL_CLOCK_CAP);
        PS::SetEnvironmentalMaskTime(0.2f);
        PS::SetEnvironmentalMaskMargin(0.1f);
        // The next sniper shot that is kept takes number 1, which the serial test counts on.
        PS::SetSniperFireSerial(1);
        Vesk_System::Initialise();
    }
    // Takes down in roughly the reverse order. The AI system goes first, while the console and the
    // entities it works with still exist.
    void TearDown() override
    {
        Vesk_System::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        VeskFixture::TearDown();
        // MakePlayer() creates stats that are kept outside the player info, so they need a
        // clean-up of their own.
        Talmor_PlayerInfo_Stats::DestroyAll();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    bool m_bClassifiedListsWereUp = false;
    // Creation and lookup are separate steps; the actor is found through its GUID, so each GUID
    // should be used once per test.
    static ProjectActor* MakeActor(u32 uGuid)
    {
        ProjectActor::Create(uGuid);
        return ProjectActor::FindByGUID(uGuid);
    }
    // A player's actor: the player info names it as its puppet.
    static ProjectActor* MakePlayer()
    {
        ProjectActor* pxActor = MakeActor(PROJECT_PLAYER);
        // The stats are found or created under the player info's GUID, not the actor's.
        Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::Create(
            PROJECT_PLAYER_INFO, *Talmor_PlayerInfo_Stats::FindOrCreate(PROJECT_PLAYER_INFO), false);
        pxInfo->ChangePuppetGuid(PROJECT_PLAYER);
        return pxActor;
    }
    // Copies the registry's linked list in order, oldest sound first, so the results stay readable
    // after entries expire. Do not follow m_pxNext in a copy, as it still points into the live
    // list. The system must be up, because the registry is used without a null check.
    static std::vector<VESK_PROJECT_SOUND_ENTRY> Entries()
    {
        std::vector<VESK_PROJECT_SOUND_ENTRY> ax;
        for (const VESK_PROJECT_SOUND_ENTRY* px = PS::GetProjectSoundRegistry()->GetFirstEntry(); px; px = px->m_pxNext)
            ax.push_back(*px);
        return ax;
    }
    // Places each sound at the same spot, so that position matters only where a test puts
    // something else there, such as a masker.
    static void Sound(u32 uSource, u32 uType, f32 fRadius = 10.0f)
    {
        PS::RegisterProjectSound(uSource, xPROJECT_AT, uType, fRadius);
    }
};

// The pools and the knowledge storage are checked up, down after Shutdown() and then restarted,
// which ties their lifetime to the system.
TEST_F(ProjectSystemTest, TheFrameworkMakesTheGameSystemAndItsSoundRegistry)
{
    EXPECT_NE(dynamic_cast<Vesk_Project_System*>(Vesk_System::GetSystem()), nullptr);
    ASSERT_NE(PS::GetProjectSoundRegistry(), nullptr);
    EXPECT_EQ(PS::GetProjectSoundRegistry()->GetProjectPool()->GetElementsPerBlock(), 18u);
    EXPECT_FLOAT_EQ(PS::GetSoundEntryLifetime(), 0.5f);
    // The squads' pools and the knowledge records live with the game's AI system.
    EXPECT_TRUE(Talmor_ServerEntity_Squad_Infantry::AreMempoolsInitialised());
    EXPECT_NE(Vesk_Knowledge_System::GetStorage(), nullptr);
    Vesk_System::Shutdown();
    EXPECT_FALSE(Talmor_ServerEntity_Squad_Infantry::AreMempoolsInitialised());
    EXPECT_EQ(Vesk_Knowledge_System::GetStorage(), nullptr);
    // Started again because TearDown shuts the system down once more.
    Vesk_System::Initialise();

    // The engine's blackboard system comes from the game's hook.
    Kelto_Blackboard_System::Initialise();
    const Kelto_Blackboard_System* pxBlackboards = Kelto_Blackboard_System::GetInstance();
    ASSERT_NE(pxBlackboards, nullptr);
    // typeid on the dereferenced pointer gives the object's real type, so a plain framework object
    // would fail here.
    EXPECT_NE(typeid(*pxBlackboards), typeid(Kelto_Blackboard_System));
    Kelto_Blackboard_System::Shutdown();
}

// The AI hears the sound events played with a source and a position, with the event's AI sound
// type and radius; it stops hearing them when the game's AI system shuts down.
TEST_F(ProjectSystemTest, SoundEventsWithASourceAndAPlaceAreHeard)
{
    const u32 uBank = 0x51A7B0BCu;
    Kelto_Resource_System::CreateResourceBank(uBank, "TestLevel51", 0);
    Kelto_SoundEvent_System::Initialise();
    bool bExisted = false;
    Kelto_SoundEvent* pxShot = Kelto_SoundEvent_Storage::AddEvent("ProjectShot", &bExisted, 0);
    // The event's report value becomes the sound type and its outer distance the radius, as the
    // entry below shows with 25.
    pxShot->m_uReportValue = VESK_PROJECT_SOUND_GUNFIRE;
    pxShot->m_fOuterDistance = 25.0f;
    MakeActor(PROJECT_AI);
    // Of these three plays only the first is heard. The second has no position and the third names
    // a source without an entity. That last check belongs to the event path: other tests register
    // sounds from 999 directly and they are kept.
    Kelto_SoundEvent_System::PlayEvent(pxShot, nullptr, &xPROJECT_AT, 1.0f, PROJECT_AI, 1.0f);
    Kelto_SoundEvent_System::PlayEvent(pxShot, nullptr, nullptr, 1.0f, PROJECT_AI, 1.0f);
    Kelto_SoundEvent_System::PlayEvent(pxShot, nullptr, &xPROJECT_AT, 1.0f, 999, 1.0f);
    const std::vector<VESK_PROJECT_SOUND_ENTRY> ax = Entries();
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].m_uSourceGuid, PROJECT_AI);
    EXPECT_EQ(ax[0].m_uSoundType, VESK_PROJECT_SOUND_GUNFIRE);
    EXPECT_FLOAT_EQ(ax[0].m_fRadius, 25.0f);
    EXPECT_TRUE(ax[0].m_xPosition.IsWithinDistanceSquared(xPROJECT_AT, 1e-6f));
    Vesk_System::Shutdown();
    // Played while the AI system is down: the event system still runs, but nothing reaches the
    // registry that is made next.
    Kelto_SoundEvent_System::PlayEvent(pxShot, nullptr, &xPROJECT_AT, 1.0f, PROJECT_AI, 1.0f);
    Vesk_System::Initialise();
    EXPECT_TRUE(Entries().empty());
    // Only now may the events and then their bank go, since pxShot was used right up to the last
    // play.
    Kelto_SoundEvent_System::Shutdown();
    Kelto_Resource_System::DestroyResourceBank(uBank);
}

// The environmental sound starts the mask and is itself dropped. While the mask runs, other sounds
// are dropped too and the player's footstep noise is switched off.
TEST_F(ProjectSystemTest, AnEnvironmentalSoundMasksItselfAndWhatFollowsUntilTheMaskTime)
{
    ProjectActor* pxPlayer = MakePlayer();
    MakeActor(PROJECT_AI);
    // Resets the clock to 0, from where the updates below count up.
    Sound(PROJECT_AI, VESK_PROJECT_SOUND_ENVIRONMENTAL);
    Sound(PROJECT_AI, VESK_PROJECT_SOUND_GUNFIRE);
    Sound(PROJECT_AI, VESK_PROJECT_SOUND_FOOTSTEP);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(pxPlayer->GetFootstepNoiseEnabled(), 0);

    // 0.05 s frames: the clock stops at its first value of 0.2 or more; the flags come back
    // from the next update on, not in the one that reached it.
    const f32 afExpected[] = {0.05f, 0.1f, 0.15f, 0.2f, 0.2f, 0.2f};
    const u8 aucFlag[] = {0, 0, 0, 0, 1, 1};
    for (u32 u = 0; u < 6; ++u)
    {
        PS::UpdateEnvironmentalClock(0.05f);
        EXPECT_NEAR(PS::GetTimeSinceEnvironmentalSound(), afExpected[u], 1e-5f) << u;
        EXPECT_EQ(pxPlayer->GetFootstepNoiseEnabled(), aucFlag[u]) << u;
        // Cleared after each check, so the 1 in the last two frames proves that each of those
        // updates sets the flag itself, not that it was left over.
        pxPlayer->SetFootstepNoiseEnabled(0);
    }
    // The clock stands at the mask time itself: the mask is over, the AI hears again.
    ASSERT_EQ(PS::GetTimeSinceEnvironmentalSound(), 0.2f);
    Sound(PROJECT_AI, VESK_PROJECT_SOUND_GUNFIRE);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(ProjectSystemTest, TheMaskLastsItsGameTimeWhateverTheTimeScale)
{
    // The frame's game time is already scaled: at "TimeScale" 2 a 0.05 s frame is 0.1 game
    // seconds, and the mask must not end after half its time.
    Kelto_Timers::SetGameTimeScale(2.0f);
    // The source has no entity, yet the sound still starts the mask.
    Sound(999, VESK_PROJECT_SOUND_ENVIRONMENTAL);
    // One scaled frame. If the clock applied the scale again it would reach 0.2, the mask would be
    // over and the gunfire below would be kept.
    PS::UpdateEnvironmentalClock(0.1f);
    EXPECT_NEAR(PS::GetTimeSinceEnvironmentalSound(), 0.1f, 1e-6f);
    Sound(999, VESK_PROJECT_SOUND_GUNFIRE);
    EXPECT_TRUE(Entries().empty());
    // The time scale is global, so it is put back for the tests that follow.
    Kelto_Timers::SetGameTimeScale(1.0f);
}

// A projectile held until the test throws it (a launch without its flight).
class HeldProjectile : public Talmor_ServerEntity_Projectile
{
public:
    // Names the virtual bases as well as the direct one, because C++ has the most derived class
    // construct them. All must get the same class and GUID.
    HeldProjectile(u32 uGuid, u32 uOwner)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_GENERICPROJECTILE, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_GENERICPROJECTILE, uGuid, false),
          Talmor_ServerEntity_Projectile(TALMOR_ENTITYCLASS_GENERICPROJECTILE, uGuid, uOwner, true)
    {
    }
    // Thrown, and that long on its way.
    void Throw(f32 fFlown)
    {
        // Sets only the flag and the flight time, without any movement, so a test can call it
        // again to pick another moment of the flight.
        m_bLaunched = true;
        m_fFlightTime = fFlown;
    }
};

// A sound from a turret or projectile is credited to the actor behind it, while m_uReportedGuid
// keeps the object that made it.
TEST_F(ProjectSystemTest, TurretsAndProjectilesAreHeardAsTheirUsers)
{
    ProjectActor* pxUser = MakeActor(PROJECT_AI);
    Talmor_ServerEntity_Turret::Create(PROJECT_TURRET);
    Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(PROJECT_TURRET);
    ASSERT_NE(pxTurret, nullptr);
    // An occupier that does not exist counts as no user, so the sound is dropped.
    pxTurret->SetOccupierGuid(999);
    Sound(PROJECT_TURRET, VESK_PROJECT_SOUND_GUNFIRE);
    EXPECT_TRUE(Entries().empty()) << "an unused turret is heard as nobody";
    pxTurret->SetOccupierGuid(PROJECT_AI);
    Sound(PROJECT_TURRET, VESK_PROJECT_SOUND_GUNFIRE);
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0].m_uSourceGuid, PROJECT_AI);
    // A turret's entry takes over the user's classification too; a projectile's entry further down
    // keeps its own class.
    EXPECT_EQ(Entries()[0].m_uSourceClassification, pxUser->GetClassification());
    EXPECT_EQ(Entries()[0].m_uReportedGuid, PROJECT_TURRET);

    // Not launched yet, with the AI actor as its owner.
    auto* pxGrenade = new HeldProjectile(PROJECT_GRENADE, PROJECT_AI);
    Sound(PROJECT_GRENADE, VESK_PROJECT_SOUND_GRENADE);
    EXPECT_EQ(Entries().size(), 1u) << "a grenade still in its thrower's hand is not heard";
    // Nor one just leaving it: the thrower's squad mates would dive from a grenade flying off.
    pxGrenade->Throw(0.0f);
    Sound(PROJECT_GRENADE, VESK_PROJECT_SOUND_GRENADE);
    // Half the limit is still too early, but the limit itself, used next, is enough: the
    // comparison includes the boundary.
    pxGrenade->Throw(PS::fGRENADE_LEAVING_HAND * 0.5f);
    Sound(PROJECT_GRENADE, VESK_PROJECT_SOUND_GRENADE);
    EXPECT_EQ(Entries().size(), 1u) << "a grenade leaving its thrower's hand is not heard";
    pxGrenade->Throw(PS::fGRENADE_LEAVING_HAND);
    Sound(PROJECT_GRENADE, VESK_PROJECT_SOUND_GRENADE);
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(Entries()[1].m_uSourceGuid, PROJECT_AI);
    // The GUID is the thrower's but the class is still the projectile's, so a listener can tell a
    // grenade from the actor who threw it.
    EXPECT_EQ(Entries()[1].m_uSourceClassification, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
    EXPECT_EQ(Entries()[1].m_uReportedGuid, PROJECT_GRENADE);
    EXPECT_EQ(Entries()[1].m_xPosition, xPROJECT_AT);
}

TEST_F(ProjectSystemTest, AnObjectOfTheTurretClassWithoutATurretIsReported)
{
    // Has the turret's class number but not its C++ type, so the lookup by class succeeds and the
    // one for a turret object fails. The sound is then reported and dropped.
    new Talmor_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TURRET, PROJECT_TURRET, true);
    Kelto_TestAssertCapture xReports;
    Sound(PROJECT_TURRET, VESK_PROJECT_SOUND_GUNFIRE);
    EXPECT_TRUE(xReports.Has("Unable to find turret with Guid 5003, even though we've successfully found it"));
    EXPECT_TRUE(Entries().empty());
}

// Kept sniper shots are numbered in order, other sounds carry serial 0, and dropped ones use up no
// number.
TEST_F(ProjectSystemTest, SniperSerialsTypeZeroAndMaskersDecideWhatIsKept)
{
    Sound(999, VESK_PROJECT_SOUND_SNIPER_FIRE);
    // Type zero leaves no entry, and the sniper shot after it still gets 2.
    Sound(999, VESK_PROJECT_SOUND_NONE);
    Sound(999, VESK_PROJECT_SOUND_SNIPER_FIRE);
    Talmor_ServerEntity_SoundMasker* pxMasker =
        static_cast<Talmor_ServerEntity_SoundMasker*>(Talmor_ServerEntity_SoundMasker::Create(5100));
    // Puts the masker exactly where Sound() places its sounds, well inside the radius of 5.
    pxMasker->SetPosition(xPROJECT_AT);
    pxMasker->m_fRadius = 5.0f;
    pxMasker->m_uMaskFlags = 1u << 6; // sniper fire only
    pxMasker->SetActive(true);
    // This shot is masked; the gunfire after it passes, because its bit is not set in the flags.
    Sound(999, VESK_PROJECT_SOUND_SNIPER_FIRE);
    Sound(999, VESK_PROJECT_SOUND_GUNFIRE);
    pxMasker->SetActive(false);
    Sound(999, VESK_PROJECT_SOUND_SNIPER_FIRE);
    const std::vector<VESK_PROJECT_SOUND_ENTRY> ax = Entries();
    // Shots 1 and 2, the gunfire, and the shot fired after the masker was switched off.
    ASSERT_EQ(ax.size(), 4u);
    EXPECT_EQ(ax[0].m_uSerial, 1u);
    EXPECT_EQ(ax[1].m_uSerial, 2u);
    EXPECT_EQ(ax[2].m_uSoundType, static_cast<u32>(VESK_PROJECT_SOUND_GUNFIRE));
    EXPECT_EQ(ax[2].m_uSerial, 0u);
    EXPECT_EQ(ax[3].m_uSerial, 3u) << "the masked shot took no number";
}

TEST_F(ProjectSystemTest, AnEntryLivesHalfASecondOfGameTimeAndNoneAgesWhilePaused)
{
    Sound(999, VESK_PROJECT_SOUND_GUNFIRE);
    Vesk_Project_Sound_Registry* pxRegistry = PS::GetProjectSoundRegistry();
    // A frame of length 0 adds no age. The two quarter seconds then add up to exactly 0.5, as 0.25
    // has no rounding error in binary.
    pxRegistry->AgeEntries(0.0f);
    pxRegistry->AgeEntries(0.25f);
    pxRegistry->AgeEntries(0.25f);
    EXPECT_EQ(pxRegistry->GetNumEntries(), 1u) << "exactly 0.5 s is still alive";
    pxRegistry->AgeEntries(0.01f);
    EXPECT_EQ(pxRegistry->GetNumEntries(), 0u);
    // The expired entry also went back to its pool, not just off the list.
    EXPECT_EQ(pxRegistry->GetProjectPool()->GetNumAllocated(), 0u);

    // At time scale 0 the game frame time is 0: frames pass, the entry stays.
    Sound(999, VESK_PROJECT_SOUND_GUNFIRE);
    Kelto_Timers::SetGameTimeScale(0.0f);
    for (u32 u = 0; u < 10; ++u)
    {
        // Real time moves on before each frame, so only the time scale keeps the game time at 0
        // and the entry alive.
        m_xClock.m_iNow += 100000000;
        Platform_Update();
        Vesk_System::Update();
    }
    EXPECT_EQ(pxRegistry->GetNumEntries(), 1u);
    Kelto_Timers::SetGameTimeScale(1.0f);
}

// The framework's general entry point lacks the game's rules for masks, users and serials, so the
// game's registry reports the call and stores nothing.
TEST_F(ProjectSystemTest, TheGenericRegisterSoundIsRefused)
{
    Kelto_TestAssertCapture xReports;
    Vesk_System::GetSoundRegistry()->RegisterSound(1, 2, xPROJECT_AT, 5.0f, 3, 4);
    EXPECT_TRUE(xReports.Has("Should be calling RegisterProjectSound\n"));
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Vesk_System::GetSoundRegistry()->GetCount(), 0u);
}

TEST_F(ProjectSystemTest, TheParamsHookAnswersOnlyTheGameCatalogueTypes)
{
    // Types the game never owns, framework types it does not replace and the numbers between
    // its ranges stay the framework's or nobody's.
    for (u32 uType : {1004u, 1005u, 1007u, 1008u, 999u, 4005u, 901u, 104u, 5u})
    {
        EXPECT_FALSE(PS::IsProjectParamsType(uType)) << uType;
        EXPECT_EQ(PS::CreateBehaviourParams(uType, uType), nullptr) << uType;
    }
    // Samples from the game's own ranges; these are only asked about, not created.
    for (u32 uType : {111u, 905u, 1002u, 1018u, 2000u, 3003u, 4001u, 4004u})
        EXPECT_TRUE(PS::IsProjectParamsType(uType)) << uType;
}

// The name belongs to a variable here, not to the framework's command. Setting it changes the
// variable at once, but the render category follows only at the next Update().
TEST_F(ProjectSystemTest, TheDebugVariablesReplaceTheFrameworkCommand)
{
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"AI.Actor.Render.All"));
    for (const char16_t* wsz : {u"AI.Actor.Render.All", u"AI.Actor.Render.Animation", u"AI.System.RenderCollisionAvoidance"})
        EXPECT_TRUE(Kelto_CommandConsole::VarExists(wsz));
    const u32 uCategory = Kelto_GetHashID("AI Controlled");
    // The category is global and may already be on, so the test switches to the opposite of
    // whatever it finds.
    const bool bBefore = Kelto_Entity_System::IsDebugRenderCategoryEnabled(uCategory);
    Kelto_CommandConsole::ExecuteLineAllAccess(bBefore ? u"AI.Actor.Render.All 0" : u"AI.Actor.Render.All 1", nullptr,
                                               nullptr);
    EXPECT_EQ(PS::IsRenderAllActors(), !bBefore);
    Vesk_System::Update();
    EXPECT_EQ(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uCategory), !bBefore);
    Vesk_System::Update();
    // The category is changed by a toggle, so a system that toggled on each update would have
    // switched it back here.
    EXPECT_EQ(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uCategory), !bBefore) << "switched once only";
    // Restores the state found at the start for later tests.
    if (Kelto_Entity_System::IsDebugRenderCategoryEnabled(uCategory) != bBefore)
        Kelto_Entity_System::ToggleDebugRenderCategory(uCategory);
}

TEST_F(ProjectSystemTest, ALeftoverKnowledgeRecordIsReportedAtShutdown)
{
    Kelto_MemPool* pxStorage = Vesk_Knowledge_System::GetStorage();
    ASSERT_NE(pxStorage, nullptr);
    EXPECT_EQ(pxStorage->GetElementsPerBlock(), 128u);
    // Deliberately never freed, so one record is still allocated at shutdown.
    pxStorage->Allocate();
    Kelto_TestAssertCapture xReports;
    Vesk_System::Shutdown();
    EXPECT_TRUE(xReports.Has("Vesk_Knowledge_System::DestroyStorage - there are still 1 knowledges allocated"));
    // The leftover is reported, yet the storage is destroyed all the same.
    EXPECT_EQ(Vesk_Knowledge_System::GetStorage(), nullptr);
    Vesk_System::Initialise();
}

// Loads tuning from blueprints over the current values. A missing parameter or blueprint leaves
// its value alone, and several values are preset so that this can be seen.
TEST_F(ProjectSystemTest, PostLoadSetsTheBudgetsAndReadsTheTuningByHash)
{
    typedef kelto_attachment_test::Param P;
    // Supplies the mask time but no margin, which therefore stays at the 0.1 from SetUp.
    kelto_attachment_test::AddBlueprint(PS::uAI_BLUEPRINT_TYPE, PS::uSOUND_BLUEPRINT,
                                        {P::FloatKey(PS::uMASK_TIME_PARAMETER, 0.4f)});
    // Two blueprints share one table: this one fills slots 0 to 5 with 10 to 15, the next one
    // slots 6 to 8 with 16 to 18.
    kelto_attachment_test::AddBlueprint(
        PS::uEMERGE_BLUEPRINT_TYPE, PS::uEMERGE_BLUEPRINT_A,
        {P::HashKey(0x9D7F842D, 10), P::HashKey(0xB7FEF8EA, 11), P::HashKey(0x12C762B6, 12), P::HashKey(0x48368599, 13),
         P::HashKey(0x2A9F83E0, 14), P::HashKey(0xA314BD5D, 15)});
    kelto_attachment_test::AddBlueprint(
        PS::uEMERGE_BLUEPRINT_TYPE, PS::uEMERGE_BLUEPRINT_B,
        {P::HashKey(0xCF96DBBD, 16), P::HashKey(0xA0D66F5A, 17), P::HashKey(0x239AFD26, 18)});
    // Sets the low cover value and the second high cover value; there is no key for the first one.
    kelto_attachment_test::AddBlueprint(PS::uAI_BLUEPRINT_TYPE, PS::uCOVER_BLUEPRINT,
                                        {P::FloatKey(0xCFE2D0F3, 1.5f), P::FloatKey(0x982DA51A, 2.5f)});
    // Slot 9 and the first high cover value have no parameter above, so 77 and 3.5 must survive
    // the load.
    Talmor_AI_EmergeAnimations[9] = 77;
    Kelto_ServerNode_Coverpoint::SetHighCoverTuningA(3.5f);
    Vesk_System::PostLoadInitialise();

    EXPECT_FLOAT_EQ(PS::GetCollisionScheduler().GetTimeBudget(), 0.00025f);
    EXPECT_FLOAT_EQ(Vesk_System::GetBehaviourScheduler().GetTimeBudget(), 0.0015f);
    EXPECT_FLOAT_EQ(Vesk_System::GetKnowledgeScheduler().GetTimeBudget(), 0.0015f);
    EXPECT_FLOAT_EQ(PS::GetEnvironmentalMaskTime(), 0.4f);
    EXPECT_FLOAT_EQ(PS::GetEnvironmentalMaskMargin(), 0.1f) << "a missing parameter keeps the value";
    for (u32 u = 0; u < 9; ++u)
        EXPECT_EQ(Talmor_AI_EmergeAnimations[u], 10 + u) << u;
    EXPECT_EQ(Talmor_AI_EmergeAnimations[9], 77u);
    EXPECT_FLOAT_EQ(Kelto_ServerNode_Coverpoint::GetLowCoverTuning(), 1.5f);
    EXPECT_FLOAT_EQ(Kelto_ServerNode_Coverpoint::GetHighCoverTuningA(), 3.5f);
    EXPECT_FLOAT_EQ(Kelto_ServerNode_Coverpoint::GetHighCoverTuningB(), 2.5f);

    // Without the blueprints every value stays.
    Kelto_Blueprint_System::Shutdown();
    Kelto_Blueprint_System::Initialise();
    Vesk_System::PostLoadInitialise();
    EXPECT_FLOAT_EQ(PS::GetEnvironmentalMaskTime(), 0.4f);
    EXPECT_EQ(Talmor_AI_EmergeAnimations[0], 10u);
    PS::SetEnvironmentalMaskTime(0.2f);
    // SetUp does not touch the cover values or the animation table, so without this reset they
    // would carry over into later tests.
    Kelto_ServerNode_Coverpoint::SetLowCoverTuning(0.0f);
    Kelto_ServerNode_Coverpoint::SetHighCoverTuningA(0.0f);
    Kelto_ServerNode_Coverpoint::SetHighCoverTuningB(0.0f);
    for (u32& ru : Talmor_AI_EmergeAnimations)
        ru = 0;
}
} // namespace
