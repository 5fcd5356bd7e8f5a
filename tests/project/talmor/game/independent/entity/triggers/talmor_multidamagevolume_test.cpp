/*
 * Runs server damage volumes against actors placed inside and outside them and checks the victim
 * requests they send. Volumes are built from hand-written chunk bytes, so a test picks the data
 * versions as well as the values. A delivery hook catches the requests and stores them in one
 * static list, which tests read directly or drain as victim GUIDs. Time moves only when a test
 * runs a frame, and a volume decides on damage only in its own update, so frame and update have to
 * come in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_multidamagevolume.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/triggers/talmor_triggers_test_support.h"

using namespace talmor_triggers_test;

namespace
{
const u32 VOLUME = 5820;
const u32 NEAR_ACTOR = 5821;
const u32 FAR_ACTOR = 5822;
typedef Talmor_ServerEntity_MultiDamageVolume MDV;

// The hook is a plain function and can't capture the fixture, so hook and tests share this
// function-local static. It outlives a single test.
std::vector<Talmor_EntityDamage_RequestVictim>& Requests()
{
    static std::vector<Talmor_EntityDamage_RequestVictim> s_ax;
    return s_ax;
}

// Takes the victim requests before any actor applies them.
bool CatchRequests(Kelto_Message* pxMessage)
{
    // Both forms of the request are taken, so the checks below hold whichever form the settings
    // select. Any other message is declined with false.
    if (pxMessage->GetID() != TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM &&
        pxMessage->GetID() != TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM_COMPRESSED)
        return false;
    Talmor_EntityDamage_RequestVictim xRecord;
    EXPECT_TRUE(Talmor_EntityDamage_Message_RequestVictim::Read(xRecord, *pxMessage));
    // Checked for every request in every test: the sender must be VOLUME itself. A volume made
    // with another GUID may be read and queried here, but if it dealt damage this would fail.
    EXPECT_EQ(pxMessage->GetFromGuid(), VOLUME);
    EXPECT_EQ(pxMessage->GetToGuid(), xRecord.m_uVictimGuid);
    Requests().push_back(xRecord);
    return true;
}

// Activatable version 4 with the engine data (one sphere) and the game data of the version given
// (none below 4).
std::vector<u8> ChunkMultidamagevolume(s32 iActivatable, s32 iBits, u32 uVolumeFlags, s32 iGame, f32 fInterval, bool bOutside,
                      u32 uType)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iActivatable;
        // The two gates overlap at version 3. Version 1 writes the extra 1u but no entity part,
        // version 3 writes both, and version 4 writes only the entity part.
        if (iActivatable >= 3)
            ServerEntityPart(x, true);
        if (iActivatable <= 3)
            x << 1u;
        // The 25.0f is the volume's damage, which comes back as m_fDamage in a request unless the
        // volume is lethal.
        x << (s32)2 << iBits << uVolumeFlags << 25.0f << (u32)KELTO_GUID_UNREGISTERED;
        x << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
        SphereGroup(x);
        if (iActivatable >= 4)
        {
            // Each game version appends to the one before: 4 has the interval only, 5 adds the
            // outside flag, 6 adds the damage type. Arguments beyond the chosen version are
            // dropped, so a caller can pass values that must not show up in the volume.
            x << iGame << fInterval;
            if (iGame >= 5)
                x << bOutside;
            if (iGame >= 6)
                x << uType;
        }
    });
}

class TalmorMultiDamageVolumeTest : public TalmorTriggerFixture
{
protected:
    void SetUp() override
    {
        TalmorTriggerFixture::SetUp();
        // The requests are read back in their plain form, which keeps any damage type's hash; the
        // packed form of a multiplayer game keeps only the types of the damage table.
        Talmor_Settings::ResetState();
        // Some tests leave requests unread, such as the three of the lethal test, and they would
        // count in the next test without this.
        Requests().clear();
        Kelto_Entity_System::SetServerDeliveryHook(&CatchRequests);
    }
    // Uses the VOLUME GUID that the hook insists on, and the newest versions, with a one second
    // interval and actor bit 2.
    MDV* Make(u32 uVolumeFlags = 0, bool bOutside = false)
    {
        MDV* pxVolume = static_cast<MDV*>(MDV::Create(VOLUME));
        Read(*pxVolume, ChunkMultidamagevolume(4, 2, uVolumeFlags, 6, 1.0f, bOutside, 0x51A70061));
        return pxVolume;
    }
    // A frame of game time, then the volume's update.
    void Pass(MDV& rxVolume, f64 dSeconds)
    {
        // The frame moves game time on and refits the actors' tree. An update without it works
        // with the old time and the old tree, which the last test uses on purpose.
        Frame(dSeconds);
        rxVolume.Update();
    }
    // Returns the victims in the order sent and empties the list, so each call covers only what
    // was sent since the one before.
    std::vector<u32> TakeVictims()
    {
        std::vector<u32> au;
        for (const Talmor_EntityDamage_RequestVictim& x : Requests())
            au.push_back(x.m_uVictimGuid);
        Requests().clear();
        return au;
    }
};
} // namespace

TEST_F(TalmorMultiDamageVolumeTest, DamagesInsideAtItsIntervalOfGameTimeAndNotWhilePaused)
{
    Kelto_TestAssertCapture xCapture;
    MDV* pxVolume = Make();
    MakeActor(NEAR_ACTOR, INSIDE);
    MakeActor(FAR_ACTOR, OUTSIDE);
    Pass(*pxVolume, 0.1);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{NEAR_ACTOR})) << "the first pass comes in the first active frame";
    // The first pass came at 0.1 s and the interval is 1.0 s. Nine more frames reach 1.0 s, still
    // 0.1 s short of the next pass, and the tenth reaches 1.1 s.
    for (int i = 0; i < 9; ++i)
        Pass(*pxVolume, 0.1);
    EXPECT_TRUE(TakeVictims().empty()) << "0.9 s later";
    Pass(*pxVolume, 0.1);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{NEAR_ACTOR})) << "1.0 s later";

    Kelto_Timers::SetGameTimeScale(0.0f);
    // Thirty frames are 3 s, three intervals, so a volume that counted frames or unscaled time
    // would send requests here.
    for (int i = 0; i < 30; ++i)
        Pass(*pxVolume, 0.1);
    EXPECT_TRUE(TakeVictims().empty()) << "a paused game deals none";
    // The scale goes back first, so that the silence below is due to the volume being inactive and
    // not to game time still standing still.
    Kelto_Timers::SetGameTimeScale(1.0f);

    pxVolume->SetActive(false);
    for (int i = 0; i < 30; ++i)
        Pass(*pxVolume, 0.1);
    EXPECT_TRUE(TakeVictims().empty()) << "an inactive volume deals none";
}

TEST_F(TalmorMultiDamageVolumeTest, RequestCarriesTheVolumeAsAttackerAndAFixedDirection)
{
    Kelto_TestAssertCapture xCapture;
    MDV* pxVolume = Make();
    MakeActor(NEAR_ACTOR, INSIDE);
    Pass(*pxVolume, 0.1);
    // ASSERT rather than EXPECT, because the next line indexes the first request.
    ASSERT_EQ(Requests().size(), 1u);
    const Talmor_EntityDamage_RequestVictim& x = Requests()[0];
    EXPECT_EQ(x.m_uDamageTypeHash, 0x51A70061u);
    EXPECT_EQ(x.m_uAttackerGuid, VOLUME);
    EXPECT_EQ(x.m_uInstigatorGuid, 999u);
    EXPECT_EQ(x.m_uSequenceId, 0u);
    EXPECT_EQ(x.m_fDamage, 25.0f);
    EXPECT_EQ(x.m_uVictimGuid, NEAR_ACTOR);
    EXPECT_EQ(x.m_xPosition, INSIDE);
    // The direction doesn't depend on where the actor stands, and the normal is its exact
    // opposite.
    EXPECT_EQ(x.m_xDirection, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(x.m_xNormal, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(x.m_fImpulse, 1.0f);
    EXPECT_EQ(x.m_iHitPart, -1);
    EXPECT_EQ(x.m_iSecondaryHitPart, -1);
    EXPECT_EQ(x.m_iContainerPartId, -1);
    for (bool b : x.m_abHitFlags)
        EXPECT_FALSE(b);

    // The default damage type, when the data is older than the type.
    MDV* pxOlder = static_cast<MDV*>(MDV::Create(VOLUME + 40));
    // Game version 5 ends before the damage type, so the 0 passed here is not written and the hash
    // has to come from the volume's own default.
    Read(*pxOlder, ChunkMultidamagevolume(4, 2, 0, 5, 1.0f, false, 0));
    EXPECT_EQ(pxOlder->GetDamageTypeHash(), 0x002E06D1u);
}

TEST_F(TalmorMultiDamageVolumeTest, LethalVolumeDeals1023EveryFrame)
{
    Kelto_TestAssertCapture xCapture;
    MDV* pxVolume = Make(MDV::uVOLUME_FLAG_LETHAL);
    MakeActor(NEAR_ACTOR, INSIDE);
    // Three frames cover 0.15 s, far less than the 1.0 s interval, so three requests show that a
    // lethal volume skips the interval. Its 1023 also replaces the 25 of the chunk.
    for (int i = 0; i < 3; ++i)
        Pass(*pxVolume, 0.05);
    ASSERT_EQ(Requests().size(), 3u);
    for (const Talmor_EntityDamage_RequestVictim& x : Requests())
        EXPECT_EQ(x.m_fDamage, 1023.0f);
}

TEST_F(TalmorMultiDamageVolumeTest, OutsideModeDamagesAFarDeadActor)
{
    Kelto_TestAssertCapture xCapture;
    MDV* pxVolume = Make(0, true);
    MakeActor(NEAR_ACTOR, INSIDE);
    // Zero health makes the actor dead, which must not exempt it.
    MakeActor(FAR_ACTOR, OUTSIDE)->SetHealth(0.0f);
    Pass(*pxVolume, 0.1);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{FAR_ACTOR}));
    // Ten frames add up to one interval, so exactly one more request is due.
    for (int i = 0; i < 10; ++i)
        Pass(*pxVolume, 0.1);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{FAR_ACTOR})) << "in each damage pass";
}

TEST_F(TalmorMultiDamageVolumeTest, ChunkVersionsDecideWhatIsReadAndForceTheActorBit)
{
    struct Case
    {
        const char* szName;
        s32 iActivatable;
        s32 iBits;
        s32 iGame;
        s32 iExpectedBits;
        f32 fInterval;
        bool bOutside;
    };
    // Every row writes 0.25 and true where its versions have room for them. An expected 1.0f or
    // false therefore means the field was not read and kept its default.
    const Case axCases[] = {
        {"activatable 1 forces the actor bit", 1, 0, 0, 2, 1.0f, false},
        {"activatable 3 carries no game data and keeps its mask", 3, 0, 0, 0, 1.0f, false},
        {"game 4: the interval only", 4, 1, 4, 1, 0.25f, false},
        {"game 5: outside too", 4, 2, 5, 2, 0.25f, true},
    };
    for (u32 u = 0; u < sizeof(axCases) / sizeof(axCases[0]); ++u)
    {
        const Case& x = axCases[u];
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xCapture;
        MDV* pxVolume = static_cast<MDV*>(MDV::Create(VOLUME + 10 + u));
        const std::vector<u8> auChunk = ChunkMultidamagevolume(x.iActivatable, x.iBits, 0, x.iGame, 0.25f, true, 0x51A70062);
        Kelto_Chunk_Memory_Stream xStream((u32)auChunk.size(), auChunk.data());
        pxVolume->ReadFromChunkStream(xStream);
        // The reader must stop exactly at the end. A wrong version gate would leave bytes over or
        // run past them, even if the values looked right.
        EXPECT_EQ(xStream.GetPosition(), auChunk.size());
        EXPECT_EQ(pxVolume->GetDamageBits(), x.iExpectedBits);
        EXPECT_EQ(pxVolume->GetDamageInterval(), x.fInterval);
        EXPECT_EQ(pxVolume->DamagesOutside(), x.bOutside);
    }

    // What is written reads back the same.
    MDV* pxWritten = static_cast<MDV*>(MDV::Create(VOLUME + 30));
    Read(*pxWritten, ChunkMultidamagevolume(4, 2, 0, 6, 0.5f, true, 0x51A70063));
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxWritten->WriteToChunkStream(xOut);
    MDV* pxRead = static_cast<MDV*>(MDV::Create(VOLUME + 31));
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
    EXPECT_EQ(pxRead->GetDamageInterval(), 0.5f);
    EXPECT_TRUE(pxRead->DamagesOutside());
    EXPECT_EQ(pxRead->GetDamageTypeHash(), 0x51A70063u);
}

TEST_F(TalmorMultiDamageVolumeTest, NullActorIsReportedAndNothingSent)
{
    Kelto_TestAssertCapture xCapture;
    MDV* pxVolume = Make();
    pxVolume->DamageActor(nullptr);
    EXPECT_TRUE(xCapture.Has("NULL Actor pointer passed in!"));
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(pxVolume->IsActorInside(nullptr));
}

// The inside pass asks the actors' tree, which follows the actors from frame to frame: one that walks in is
// met in the next frame and one that walks out is no longer, one made later is met, and one on the other side
// of the level never is, not even put inside within the frame the tree was refit, where a walk of every actor
// would meet it at once. The volume stands away from the origin, which these actors' boxes (never swept by a
// body) also hold.
TEST_F(TalmorMultiDamageVolumeTest, TheInsidePassFollowsTheActorsTreeAsActorsMoveAndAreMade)
{
    Kelto_TestAssertCapture xCapture;
    // Lethal, so every update deals damage and an empty list can't be a matter of waiting for the
    // interval.
    MDV* pxVolume = Make(MDV::uVOLUME_FLAG_LETHAL);
    const Kelto_Vector_3 xAway(100.0f, 0.0f, 0.0f);
    pxVolume->GetVolumeGroup().Translate(xAway);
    const Kelto_Vector_3 FAR(-400.0f, 0.0f, 300.0f);
    Talmor_ServerEntity_Actor* pxWalker = MakeActor(NEAR_ACTOR, xAway + OUTSIDE);
    Talmor_ServerEntity_Actor* pxFar = MakeActor(FAR_ACTOR, FAR);
    Pass(*pxVolume, 0.05);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{})) << "nobody inside";
    pxFar->SetPosition(xAway + INSIDE);
    // Updated without a frame: the tree still holds the actor at FAR, although its position is
    // already inside.
    pxVolume->Update();
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{})) << "put inside within the frame the tree was refit";
    // Moved back before the next frame, or the refit would make it a second victim.
    pxFar->SetPosition(FAR);
    pxWalker->SetPosition(xAway + INSIDE);
    Pass(*pxVolume, 0.05);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{NEAR_ACTOR})) << "walked in";
    const u32 uLater = 5823;
    MakeActor(uLater, xAway + INSIDE);
    Pass(*pxVolume, 0.05);
    std::vector<u32> auVictims = TakeVictims();
    // The order in which the tree yields actors is not part of what is tested, so the GUIDs are
    // sorted before comparing.
    std::sort(auVictims.begin(), auVictims.end());
    EXPECT_EQ(auVictims, (std::vector<u32>{NEAR_ACTOR, uLater})) << "made later";
    pxWalker->SetPosition(xAway + OUTSIDE);
    Pass(*pxVolume, 0.05);
    EXPECT_EQ(TakeVictims(), (std::vector<u32>{uLater})) << "walked out";
}
