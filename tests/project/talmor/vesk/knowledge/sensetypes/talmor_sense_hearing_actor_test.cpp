/*
 * Drives the actor's hearing and touch senses through a real knowledge system and checks which
 * stimuli become records, how those records age, and which one is chosen as the threat. Sounds go
 * into the project-wide sound registry, one sense update turns them into records, and the tests
 * read the heard list or ask the brain-facing queries. The registry and the touch memory time are
 * shared state, so the fixture empties the first around each test. The last test goes through the
 * brain's own knowledge system and the squad services instead of the fixture's system.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squadtarget.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_touch_actor.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_vision_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "tests/project/talmor/vesk/knowledge/talmor_knowledge_test_support.h"

namespace
{
using talmor_knowledge_test::KnowledgeWorldFixture;
typedef talmor_knowledge_test::Param HearingParam;
typedef Vesk_Knowledge HVK;

// Owns a second knowledge system on the fixture's brain, apart from the one the brain holds
// itself. Tests feed it by Sound() followed by Hear(), and check list sizes that carry over from
// step to step unless ClearAll() comes between.
class HearingActorTest : public KnowledgeWorldFixture
{
protected:
    static constexpr u32 uHEARING_BP = 0xB20;
    static constexpr u32 uTOUCH_BP = 0xB21;
    static constexpr u32 uMATE = 6701;
    static constexpr u32 uFOE = 6702;
    static constexpr u32 uFOE2 = 6703;

    // The order matters: the blueprints and the owner's keys to them are in place before the
    // settings are updated, and the hearing pointer can be fetched once CreateSenses() has run.
    // The registry is cleared last so that a test starts with no sounds registered.
    void SetUp() override
    {
        KnowledgeWorldFixture::SetUp();
        AddAI(uHEARING_BP, {HearingParam::FloatKey(0xA476A3C5, 100.0f), HearingParam::FloatKey(0xD3F6A0C8, 100.0f),
                            HearingParam::FloatKey(0xE4D617A4, 100.0f), HearingParam::FloatKey(0x267EFF38, 100.0f),
                            HearingParam::FloatKey(0x1B1BE8D5, 100.0f), HearingParam::FloatKey(0xF8B6A098, 100.0f),
                            HearingParam::FloatKey(0x4795F9CB, 5.0f), HearingParam::FloatKey(0x1003D031, 10.0f)});
        AddAI(uTOUCH_BP, {HearingParam::FloatKey(0x1003D031, 5.0f)});
        SetOwnerBlueprint({HearingParam::HashKey(uHEARING_KEY, uHEARING_BP), HearingParam::HashKey(uTOUCH_KEY, uTOUCH_BP),
                           HearingParam::FloatKey(0x1D7D63E7, 1.0f)});
        // The mate is on side 1 and both foes on side 2. Seen from the origin uFOE is 30 m away
        // and uFOE2 about 31.6 m, which makes uFOE the nearest enemy when threat knowledge is
        // seeded.
        ASSERT_NE(AddActor(uMATE, 1, Kelto_Vector_3(3.0f, 0.0f, 0.0f)), nullptr);
        ASSERT_NE(AddActor(uFOE, 2, Kelto_Vector_3(0.0f, 0.0f, 30.0f)), nullptr);
        ASSERT_NE(AddActor(uFOE2, 2, Kelto_Vector_3(10.0f, 0.0f, 30.0f)), nullptr);
        m_pxSystem = new Talmor_Knowledge_System_Actor(m_pxBrain);
        m_pxSystem->CreateSenses();
        m_pxSystem->GetSettings().Update();
        m_pxHearing = m_pxSystem->GetActorHearingSense();
        Registry().Clear();
    }
    // Senses are destroyed before the system that made them, and the base fixture goes last
    // because the system was built on its brain.
    void TearDown() override
    {
        Registry().Clear();
        m_pxSystem->DestroySenses();
        delete m_pxSystem;
        KnowledgeWorldFixture::TearDown();
    }
    static Vesk_Project_Sound_Registry& Registry() { return *Vesk_Project_System::GetProjectSoundRegistry(); }
    // The source also serves as the origin GUID, the last argument. The default place is 20 m
    // ahead, beyond a footstep's range but near enough for the louder types used here.
    static void Sound(u32 uSource, u32 uType, u32 uSerial = 0, const Kelto_Vector_3& xAt = Kelto_Vector_3(0.0f, 0.0f, 20.0f))
    {
        Registry().RegisterSound(uSource, 0x8001, xAt, 10.0f, uType, uSerial, uSource);
    }
    // One knowledge update hearing what is registered, the registry then emptied.
    void Hear(f32 fSeconds = 0.3f)
    {
        m_pxHearing->Update(fSeconds);
        Registry().Clear();
    }
    size_t Count() const { return m_pxHearing->GetHeardList().size(); }
    Talmor_Knowledge_System_Actor* m_pxSystem = nullptr;
    Talmor_Sense_Hearing_Actor* m_pxHearing = nullptr;
};

TEST_F(HearingActorTest, WhatIsHeardAndWhichRecordASoundRefreshes)
{
    // An ally's grenade is heard, its gunshot is not; the owner's own shot neither.
    Sound(uMATE, VESK_PROJECT_SOUND_GRENADE);
    Sound(uMATE, VESK_PROJECT_SOUND_GUNFIRE);
    Sound(uOWNER, VESK_PROJECT_SOUND_GUNFIRE);
    // A footstep beyond its 5 m range is not heard.
    Sound(uFOE, VESK_PROJECT_SOUND_FOOTSTEP);
    Hear();
    ASSERT_EQ(Count(), 1u);
    // The type is checked as well as the count, since one record alone would not tell which of the
    // four sounds got through.
    EXPECT_EQ(m_pxHearing->GetHeardList()[0]->m_uSenseSubType, static_cast<u32>(VESK_PROJECT_SOUND_GRENADE));
    // The brain asks for it as the grenade reaction does: where it was heard and the projectile
    // that made it (the registry names its thrower as the source).
    m_pxHearing->ClearAll();
    Registry().RegisterSound(uMATE, 0x800B, Kelto_Vector_3(2.0f, 0.0f, 4.0f), 20.0f, VESK_PROJECT_SOUND_GRENADE, 0, 6790);
    Hear();
    Kelto_Vector_3 xHeardAt;
    // Starts at a value the lookup must overwrite, so the check for 6790 proves that the origin
    // was written and is the projectile rather than the thrower uMATE.
    u32 uOrigin = 999;
    Vesk_Project_BrainKnowledge* pxAsked = m_pxSystem;
    ASSERT_TRUE(pxAsked->GetMostRecentSoundOfType(VESK_PROJECT_SOUND_GRENADE, xHeardAt, uOrigin));
    EXPECT_EQ(xHeardAt, Kelto_Vector_3(2.0f, 0.0f, 4.0f));
    EXPECT_EQ(uOrigin, 6790u);
    EXPECT_FALSE(pxAsked->GetMostRecentSoundOfType(VESK_PROJECT_SOUND_GUNFIRE, xHeardAt, uOrigin));
    // The record stays in the heard list; its state alone hides it from the query, so the second
    // lookup fails although nothing was removed.
    m_pxHearing->GetHeardList()[0]->m_eState = HVK::STATE_DONT_CARE;
    EXPECT_FALSE(pxAsked->GetMostRecentSoundOfType(VESK_PROJECT_SOUND_GRENADE, xHeardAt, uOrigin));
    m_pxHearing->ClearAll();

    // Two ricochets of two shooters make one record.
    Sound(uFOE, VESK_PROJECT_SOUND_RICOCHET);
    Sound(uFOE2, VESK_PROJECT_SOUND_SNIPER_RICOCHET);
    Hear();
    EXPECT_EQ(Count(), 1u);
    // A new sniper shot (new serial) of the same shooter is a new record; the same shot refreshes.
    Sound(uFOE, VESK_PROJECT_SOUND_SNIPER_FIRE, 1);
    Hear();
    Sound(uFOE, VESK_PROJECT_SOUND_SNIPER_FIRE, 2);
    Hear();
    EXPECT_EQ(Count(), 3u);
    Sound(uFOE, VESK_PROJECT_SOUND_SNIPER_FIRE, 2);
    Hear();
    EXPECT_EQ(Count(), 3u);
    // Gunfire of one shooter is one record per shooter.
    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    Sound(uFOE2, VESK_PROJECT_SOUND_GUNFIRE);
    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    Hear();
    EXPECT_EQ(Count(), 5u);
}

TEST_F(HearingActorTest, UnheardRecordsTurnHistoricalAndAgeAndHeardAgainAreCurrentAfresh)
{
    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    Hear();
    HVK* px = m_pxHearing->GetHeardList()[0];
    EXPECT_EQ(px->m_eState, HVK::STATE_CURRENT);
    // The record was made with age 0 by the first Hear(), so these two silent updates account for
    // the whole 0.6 s. The first update's own 0.3 s does not count towards its age.
    Hear(0.3f);
    Hear(0.3f);
    EXPECT_EQ(px->m_eState, HVK::STATE_HISTORICAL);
    EXPECT_FLOAT_EQ(px->m_fTimeSinceUpdate, 0.6f);
    EXPECT_FLOAT_EQ(px->m_fTimeSincePerceived, 0.6f);
    // The same record pointer is read again after the refresh, so this also shows that hearing the
    // shooter once more reuses the record and sets its three timers back to zero.
    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    Hear();
    EXPECT_EQ(px->m_eState, HVK::STATE_CURRENT);
    EXPECT_EQ(px->m_fTimeSinceUpdate, 0.0f);
    EXPECT_EQ(px->m_fTimeSinceAcquired, 0.0f);
    EXPECT_EQ(px->m_fTimeSincePerceived, 0.0f);

    // No squad: never forgotten by age; a dead source is dropped.
    for (u32 u = 0; u < 50; ++u)
        Hear(0.3f);
    EXPECT_EQ(Count(), 1u);
    // Death is noticed by the next update and needs no new sound, which is why an empty Hear() is
    // enough to drop the record.
    Talmor_ServerEntity_Actor::FindByGUID(uFOE)->SetHealth(0.0f);
    Hear();
    EXPECT_EQ(Count(), 0u);
}

TEST_F(HearingActorTest, TheMostRecentAndTheBestSkipWhatTheyShould)
{
    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    // After both updates the gunfire is 1 s old and the environmental sound is fresh, so going by
    // age alone would pick the environmental one. GetMostRecentOfType(0) does exactly that, while
    // GetMostRecentKnowledge() passes it over.
    Hear(1.0f);
    Registry().RegisterSound(uFOE2, 0x8001, Kelto_Vector_3(0, 0, 5), 10.0f, VESK_PROJECT_SOUND_ENVIRONMENTAL, 0, uFOE2);
    Hear(1.0f);
    EXPECT_EQ(m_pxHearing->GetMostRecentKnowledge()->m_uSenseSubType, static_cast<u32>(VESK_PROJECT_SOUND_GUNFIRE))
        << "an environmental sound is never the most recent";
    EXPECT_EQ(m_pxHearing->GetMostRecentOfType(0)->m_uSenseSubType, static_cast<u32>(VESK_PROJECT_SOUND_ENVIRONMENTAL));
    m_pxHearing->ClearAll();

    // Only ricochets: the most recent, the sniper one on equal ages.
    Sound(uFOE, VESK_PROJECT_SOUND_RICOCHET);
    Hear();
    HVK* pxRicochet = m_pxHearing->GetHeardList()[0];
    // Squad knowledge is appended without an update, so the existing records do not age and the
    // new one can be fetched by its index. Ages are then written by hand to set up the
    // comparisons.
    m_pxHearing->AddSquadKnowledge(uFOE2, Kelto_Vector_3(0, 0, 5), VESK_PROJECT_SOUND_SNIPER_RICOCHET, 0, 999);
    HVK* pxSniper = m_pxHearing->GetHeardList()[1];
    pxRicochet->m_fTimeSinceUpdate = 2.0f;
    pxSniper->m_fTimeSinceUpdate = 2.0f;
    EXPECT_EQ(m_pxHearing->GetBestKnowledge(), pxSniper);
    // The preference for the sniper ricochet only breaks ties: at 2.5 s against 2.0 s the younger
    // plain ricochet wins.
    pxSniper->m_fTimeSinceUpdate = 2.5f;
    EXPECT_EQ(m_pxHearing->GetBestKnowledge(), pxRicochet);
    // Gunfire beats a newer footstep; a record matching the targeting rule beats both.
    m_pxHearing->AddSquadKnowledge(uFOE, Kelto_Vector_3(0, 0, 5), VESK_PROJECT_SOUND_GUNFIRE, 0, 999);
    m_pxHearing->AddSquadKnowledge(uFOE2, Kelto_Vector_3(0, 0, 5), VESK_PROJECT_SOUND_FOOTSTEP, 0, 999);
    HVK* pxGun = m_pxHearing->GetHeardList()[2];
    HVK* pxStep = m_pxHearing->GetHeardList()[3];
    // At 5 s the gunfire is older than both ricochets and the new footstep, so its choice shows
    // that the kind of sound is weighed before age.
    pxGun->m_fTimeSinceUpdate = 5.0f;
    EXPECT_EQ(m_pxHearing->GetBestKnowledge(), pxGun);
    pxStep->m_bMatchesTargetingPriority = true;
    EXPECT_EQ(m_pxHearing->GetBestKnowledge(), pxStep);
    EXPECT_EQ(m_pxHearing->FindKnowledge(999, 0, 0), pxStep) << "type 0 matches all but ricochets";
    // Unlike the lookup above, the count with type 0 takes in the two ricochets. The four ages, up
    // to 5 s, are all under the 10 s limit, giving 4.
    EXPECT_EQ(m_pxHearing->CountKnowledge(10.0f, 0), 4);
}

TEST_F(HearingActorTest, AGrenadeOfItsOwnSideIsHeardButItsThrowerIsNoThreat)
{
    // Thrown by an ally, by the owner itself and by a foe: each is heard, and the reaction finds
    // the newest; only the foe's thrower can be the threat.
    for (const u32 uThrower : {uMATE, uOWNER})
    {
        m_pxHearing->ClearAll();
        Sound(uThrower, VESK_PROJECT_SOUND_GRENADE);
        Hear();
        ASSERT_EQ(Count(), 1u);
        // Two queries answer differently on purpose: the grenade reaction needs the grenade
        // whoever threw it, while the threat choice must come back null for an ally or the owner.
        EXPECT_NE(m_pxHearing->GetMostRecentOfType(VESK_PROJECT_SOUND_GRENADE), nullptr);
        EXPECT_EQ(m_pxHearing->GetBestKnowledge(), nullptr) << "thrower " << uThrower;
    }
    // Beside a foe's older footstep, the ally's newer grenade does not take the footstep's place.
    m_pxHearing->ClearAll();
    m_pxHearing->AddSquadKnowledge(uFOE, Kelto_Vector_3(0, 0, 5), VESK_PROJECT_SOUND_FOOTSTEP, 0, 999);
    // Ageing the footstep makes the grenade clearly newer, so a choice by age, or by grenade over
    // footstep, would wrongly name uMATE. Both records remain, and the thrower's side settles it.
    m_pxHearing->GetHeardList()[0]->m_fTimeSinceUpdate = 2.0f;
    Sound(uMATE, VESK_PROJECT_SOUND_GRENADE);
    Hear();
    ASSERT_EQ(Count(), 2u);
    ASSERT_NE(m_pxHearing->GetBestKnowledge(), nullptr);
    EXPECT_EQ(m_pxHearing->GetBestKnowledge()->m_uGUID, uFOE);
    m_pxHearing->ClearAll();
    Sound(uFOE2, VESK_PROJECT_SOUND_GRENADE);
    Hear();
    ASSERT_NE(m_pxHearing->GetBestKnowledge(), nullptr);
    EXPECT_EQ(m_pxHearing->GetBestKnowledge()->m_uGUID, uFOE2);
}

TEST_F(HearingActorTest, AFirstExplosionIsCalledOutOnceAndRememberedGunfireGoesToTheSquad)
{
    Talmor_ServerEntity_Squad* pxSquad = static_cast<Talmor_ServerEntity_Squad*>(Talmor_ServerEntity_Squad_Infantry::Create(6790));
    // Belonging to a squad is what turns on both the reports to squad targets and the forgetting
    // by age, so the owner joins before a sound is made.
    ASSERT_NE(pxSquad, nullptr);
    pxSquad->AddMember(uOWNER);
    // Puts a known value in the last dialogue type. After the first explosion it must read 27;
    // when set to 46 again, it must still read 46 after the refresh, which proves that no second
    // call was made.
    m_pxOwner->PlayDialogue(46);
    Sound(uFOE, VESK_PROJECT_SOUND_EXPLOSION);
    Hear();
    EXPECT_EQ(m_pxOwner->GetLastDialogueType(), 27);
    m_pxOwner->PlayDialogue(46);
    Sound(uFOE, VESK_PROJECT_SOUND_EXPLOSION);
    Hear();
    EXPECT_EQ(m_pxOwner->GetLastDialogueType(), 46) << "a refreshed explosion is not called out";

    // Gunfire remembered past the report delay (1 s) reaches the squad's targets.
    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    Hear();
    EXPECT_EQ(pxSquad->FindTarget(uFOE), nullptr);
    Hear(0.6f);
    EXPECT_EQ(pxSquad->FindTarget(uFOE), nullptr) << "0.6 s is within the delay";
    // The silent updates add up to 1.2 s, past the 1 s delay. The sound itself is long gone from
    // the registry, so it is the remembered record that is reported.
    Hear(0.6f);
    EXPECT_NE(pxSquad->FindTarget(uFOE), nullptr);
    // With a squad whose targets expire, a record is forgotten after the memory time (10 s).
    ASSERT_TRUE(m_pxSystem->CanForgetKnowledge());
    // Forty updates of 0.3 s add 12 s to records already more than 1 s old, so both the explosion
    // and the gunfire pass the 10 s memory time.
    for (u32 u = 0; u < 40; ++u)
        Hear(0.3f);
    EXPECT_EQ(Count(), 0u);
    // The owner leaves the squad while both still exist, before the fixture is taken down.
    pxSquad->RemoveMember(uOWNER);
}

TEST_F(HearingActorTest, KnowledgeMessagesNeedTheirWholePayloadAndTheBlockRoundTrips)
{
    struct Case
    {
        u16 usID;
        u32 uBytes;
        u32 uSense;
        bool bHandled;
        size_t uCount;
    };
    // The rows run in order on one sense, so uCount is a running total. 0x8009 needs 16 bytes and
    // a first word of 1; 15 bytes or a first word of 0 leaves the list alone. 0x800A needs 12
    // bytes: at 11 the two records stay, at 12 they are gone.
    const Case axCases[] = {
        {0x8009, 15, 1, false, 0}, {0x8009, 16, 0, false, 0}, {0x8009, 16, 1, true, 1}, {0x8009, 20, 1, true, 2},
        {0x800A, 11, 1, false, 2}, {0x800A, 12, 1, true, 0},
    };
    for (const Case& c : axCases)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(c.usID, c.uBytes, 0);
        ASSERT_NE(pxMessage, nullptr);
        // Five words are 20 bytes, the largest uBytes in the table. A row asking for more would
        // make the copy read past this array, so lengthen it first.
        const u32 auWords[5] = {c.uSense, VESK_PROJECT_SOUND_FOOTSTEP, uFOE, 0x40000000, 0};
        std::memcpy(pxMessage->GetData(), auWords, c.uBytes);
        EXPECT_EQ(m_pxHearing->HandleMessage(pxMessage), c.bHandled) << c.usID << " " << c.uBytes;
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(Count(), c.uCount) << c.usID << " " << c.uBytes;
    }
    // A null message must be survived; the result is not looked at.
    m_pxHearing->HandleMessage(nullptr);

    Sound(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    Hear();
    Kelto_Chunk_Memory_Stream xOut(0, true);
    m_pxHearing->WriteToChunkStream(xOut);
    // One record takes 101 bytes. The 16 are the base hearing block, made of version, two gains
    // and record count, and the 4 are the actor sense's own. The message rows left the list empty,
    // so the gunfire is the single record.
    EXPECT_EQ(xOut.GetPosition(), 4u + 16u + 101u);
    Talmor_Knowledge_System_Actor xOther(m_pxBrain);
    xOther.CreateSenses();
    Kelto_Chunk_Memory_Stream xIn = Reader(xOut);
    ASSERT_TRUE(xOther.GetActorHearingSense()->ReadFromChunkStream(xIn));
    ASSERT_EQ(xOther.GetActorHearingSense()->GetHeardList().size(), 1u);
    EXPECT_EQ(xOther.GetActorHearingSense()->GetHeardList()[0]->m_uGUID, uFOE);
    // This system is a local, so its senses have to be destroyed by hand before it goes out of
    // scope, as TearDown() does for the fixture's one.
    xOther.DestroySenses();
}

TEST_F(HearingActorTest, TouchIgnoresAlliesAndNonActorsAndPrefersTheNearestOfTheStrongestKind)
{
    Talmor_Sense_Touch_Actor* pxTouch = m_pxSystem->GetActorTouchSense();
    const Kelto_Vector_3 xAhead(0.0f, 0.0f, 1.0f);
    pxTouch->NewTouchData(uMATE, 0x8001, 0.0f, Kelto_Vector_3(3, 0, 0), xAhead, HVK::TOUCH_DAMAGE, 3.0f);
    pxTouch->NewTouchData(9999, 0x8001, 0.0f, Kelto_Vector_3(3, 0, 0), xAhead, HVK::TOUCH_DAMAGE, 3.0f);
    EXPECT_EQ(pxTouch->GetNumTouches(), 0u) << "an ally and a non-actor are ignored";
    Talmor_ServerEntity_Actor* pxNear = AddActor(6710, 2, Kelto_Vector_3(0, 0, 3));
    Talmor_ServerEntity_Actor* pxFar = AddActor(6711, 2, Kelto_Vector_3(0, 0, 5));
    ASSERT_TRUE(pxNear && pxFar);
    // The farther actor touches first, so picking 6710 afterwards cannot come from simply keeping
    // the first touch.
    pxTouch->NewTouchData(6711, 0x8001, 0.0f, Kelto_Vector_3(0, 0, 5), xAhead, HVK::TOUCH_COLLISION, 5.0f);
    pxTouch->NewTouchData(6710, 0x8001, 0.0f, Kelto_Vector_3(0, 0, 3), xAhead, HVK::TOUCH_COLLISION, 3.0f);
    EXPECT_EQ(pxTouch->GetBestKnowledge()->m_uGUID, 6710u) << "the nearest of one kind";
    pxTouch->NewTouchData(uFOE, 0x8001, 0.0f, Kelto_Vector_3(0, 0, 30), xAhead, HVK::TOUCH_DAMAGE, 30.0f);
    EXPECT_EQ(pxTouch->GetBestKnowledge()->m_uGUID, uFOE) << "damage beats collision at any distance";
    {
        // The direction is 0.5 long where a unit vector is expected. The inner scope ends the
        // capture straight after the check, so later reports are not swallowed by it.
        Kelto_TestAssertCapture xReports;
        pxTouch->NewTouchData(6711, 0x8001, 0.0f, Kelto_Vector_3(0, 0, 5), Kelto_Vector_3(0, 0, 0.5f), HVK::TOUCH_DAMAGE, 5.0f);
        EXPECT_TRUE(xReports.Has("has not been normalised"));
    }
    // A dead toucher is dropped at the next update; the memory time (5 s) is shared by every touch sense.
    pxFar->SetHealth(0.0f);
    pxTouch->Update(0.1f);
    EXPECT_EQ(pxTouch->FindTouch(6711), nullptr);
    EXPECT_EQ(Talmor_Sense_Touch::GetTouchMemoryTime(), 5.0f);
    // Touches are forgotten by age once the owner has a squad. With 0.1 s from the update above,
    // 5.0 s more carries the two touches left past the memory time.
    Talmor_ServerEntity_Squad* pxSquad = static_cast<Talmor_ServerEntity_Squad*>(Talmor_ServerEntity_Squad_Infantry::Create(6791));
    pxSquad->AddMember(uOWNER);
    pxTouch->Update(5.0f);
    EXPECT_EQ(pxTouch->GetNumTouches(), 0u);
    pxSquad->RemoveMember(uOWNER);
    // The time is static and would outlast this test, so 5 s must not be left behind for tests
    // that run later.
    Talmor_Sense_Touch::SetTouchMemoryTime(240.0f);

    // A vehicle's touch (the base) ignores every touch with its constructed gains.
    Talmor_Sense_Touch xBase(m_pxSystem);
    xBase.NewTouchData(uFOE, 0x8001, 0.0f, Kelto_Vector_3(0, 0, 30), xAhead, HVK::TOUCH_DAMAGE, 30.0f);
    EXPECT_EQ(xBase.GetNumTouches(), 0u);
}

TEST_F(HearingActorTest, TheBrainPassesSquadKnowledgeAndTouchesToItsKnowledgeSystem)
{
    // Work continues on the brain's own system, because the squad services reach knowledge by the
    // owner's GUID and know nothing of m_pxSystem. Its settings need their own update.
    Talmor_Knowledge_System_Actor* pxOwn = dynamic_cast<Talmor_Knowledge_System_Actor*>(m_pxBrain->GetKnowledgeSystem());
    ASSERT_NE(pxOwn, nullptr);
    pxOwn->GetSettings().Update();
    Talmor_Squad_Services& rxServices = Talmor_Squad_Services::Get();
    EXPECT_TRUE(rxServices.HasKnowledgeSystem(uOWNER));
    EXPECT_FALSE(rxServices.HasKnowledgeSystem(uFOE + 1000));
    rxServices.AddSeenKnowledge(uOWNER, uFOE, Kelto_Vector_3(0, 1, 30), Kelto_Vector_3(0, 0, 30));
    const Vesk_Knowledge* pxSeen = pxOwn->GetActorVisionSense()->FindSeen(uFOE);
    ASSERT_NE(pxSeen, nullptr);
    // Knowledge passed on by the squad is stored as historical at once, since the owner did not
    // see the target itself.
    EXPECT_EQ(pxSeen->m_eState, HVK::STATE_HISTORICAL);
    EXPECT_TRUE(rxServices.FindKnowledge(uOWNER, uFOE));
    rxServices.AddHeardKnowledge(uOWNER, uFOE2, Kelto_Vector_3(0, 0, 9), VESK_PROJECT_SOUND_SNIPER_FIRE, 4);
    ASSERT_EQ(pxOwn->GetActorHearingSense()->GetHeardList().size(), 1u);
    EXPECT_EQ(pxOwn->GetActorHearingSense()->GetHeardList()[0]->m_uSoundSerial, 4u);
    EXPECT_EQ(rxServices.GetHearingMemoryTime(uOWNER), 10.0f);
    EXPECT_EQ(rxServices.GetVisionMemoryTime(uOWNER), 1e30f);

    Talmor_TargetingPriority xRule;
    xRule.m_eMode = Talmor_TargetingPriority::MODE_EXCLUDE;
    xRule.m_eType = Talmor_TargetingPriority::TYPE_GUID;
    xRule.m_uGUID = uFOE;
    // One rule is tried in two modes: excluding uFOE makes it ignored but not a priority, and
    // preferring it makes it a priority while uFOE2 stays an ordinary target.
    pxOwn->SetTargetingPriority(xRule);
    EXPECT_TRUE(rxServices.IsIgnoredTarget(uOWNER, uFOE));
    EXPECT_FALSE(rxServices.IsPriorityTarget(uOWNER, uFOE));
    // A squad member asks only this: it must answer false where there is no brain, and for 999.
    xRule.m_eMode = Talmor_TargetingPriority::MODE_PREFER;
    pxOwn->SetTargetingPriority(xRule);
    EXPECT_TRUE(rxServices.IsPriorityTarget(uOWNER, uFOE));
    EXPECT_FALSE(rxServices.IsPriorityTarget(uOWNER, uFOE2));
    EXPECT_FALSE(rxServices.HasBrain(uFOE + 1000));
    EXPECT_FALSE(rxServices.IsPriorityTarget(uFOE + 1000, uFOE));
    xRule.m_uGUID = 999;
    pxOwn->SetTargetingPriority(xRule);
    EXPECT_FALSE(rxServices.IsPriorityTarget(uOWNER, 999));
    xRule.m_eMode = Talmor_TargetingPriority::MODE_EXCLUDE;
    xRule.m_uGUID = uFOE;
    pxOwn->SetTargetingPriority(xRule);

    // A hit by an enemy reaches the touch sense with the direction towards it; GUID 999 nothing.
    m_pxBrain->ReportTouch(999, 1.0f, HVK::TOUCH_DAMAGE);
    m_pxBrain->ReportTouch(uFOE2, 1.0f, HVK::TOUCH_DAMAGE);
    const Vesk_Knowledge* pxTouched = pxOwn->GetActorTouchSense()->FindTouch(uFOE2);
    ASSERT_NE(pxTouched, nullptr);
    EXPECT_EQ(pxOwn->GetActorTouchSense()->GetNumTouches(), 1u);
    EXPECT_EQ(pxTouched->m_uSenseSubType, HVK::TOUCH_DAMAGE);
    EXPECT_NEAR(pxTouched->m_xDirection.Magnitude(), 1.0f, 1e-5f);
    // From the owner at the origin to uFOE2 at (10, 0, 30): 100 + 900 = 1000, so the distance is
    // its square root, about 31.6. ReportTouch() is given neither distance nor direction, so both
    // are worked out from the positions.
    EXPECT_NEAR(pxTouched->m_fDistance, std::sqrt(1000.0f), 1e-3f);

    // A forced alert state seeds heard gunfire of the nearest enemy.
    m_pxBrain->SetAlertState(Vesk_Project_Brain::ALERT_ALERT);
    m_pxBrain->SeedThreatKnowledge(false);
    // The class name picks the base lookup by GUID and type; the actor sense has a FindKnowledge()
    // of its own taking three arguments, which would otherwise hide it. The seed lands on uFOE
    // although the rule set above excludes it.
    const Vesk_Knowledge* pxSeeded = pxOwn->GetActorHearingSense()->Talmor_Sense_Hearing::FindKnowledge(uFOE, VESK_PROJECT_SOUND_GUNFIRE);
    ASSERT_NE(pxSeeded, nullptr);
    // Seeded Current, then the update run at once finds it not heard.
    EXPECT_EQ(pxSeeded->m_eState, HVK::STATE_HISTORICAL);
    EXPECT_EQ(pxSeeded->m_fTimeSincePerceived, 0.0f);
    m_pxBrain->SetAlertState(Vesk_Project_Brain::ALERT_PASSIVE);
}
} // namespace
