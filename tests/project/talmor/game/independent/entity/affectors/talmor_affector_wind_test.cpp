/*
 * Checks the wind from both ends: the server entity that works out a speed over time, and the
 * client entity that takes the velocity from messages and feeds a directional affector. On the
 * server a level chunk gives the direction, shared settings or a blueprint give the speed range,
 * and each update moves through changes, holds and gusts. Create and update messages carry the
 * result to the client. Both classes keep a static pointer to the current wind, so the order in
 * which winds are made and destroyed matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
typedef Talmor_ServerEntity_Affector_Wind ServerWind;
typedef Talmor_ClientEntity_Affector_Wind ClientWind;

// The GUID of the usual test wind. Tests that need another wind add a small offset, so that two
// living winds do not share a GUID.
const u32 WIND = 7300;
const u32 BLUEPRINT = 0x51A77300u;

void Kill(Kelto_Entity* pxEntity)
{
    // The shutdown step has to run while the entity is still whole, so it comes before the delete.
    pxEntity->PreDestructionShutdown();
    delete pxEntity;
}

// Registers the wind blueprint type with a single blueprint whose three values describe the
// speeds. Base 5 with variation 1 means a range of 4 to 6.
void AddWindBlueprint(f32 fBase, f32 fVariation, f32 fGust)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(TALMOR_WIND_BLUEPRINT_TYPE, 1);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(BLUEPRINT, 0);
    // Room for the three parameters is reserved before they are added below.
    pxBlueprint->GetParameterTable().Preallocate(3);
    const std::pair<u32, f32> axValues[] = {{ServerWind::PARAM_BASE_WIND_SPEED, fBase},
                                            {ServerWind::PARAM_MAX_WIND_SPEED_VARIATION, fVariation},
                                            {ServerWind::PARAM_MAX_GUST_SPEED, fGust}};
    for (const auto& x : axValues)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.first;
        xRecord.m_xValue.SetFloat(x.second);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    pxType->GetBlueprints().Insert(BLUEPRINT, pxBlueprint);
}

// Builds the stored form of a wind. The direction is written from version 2 on, so a version 1
// chunk ends after the server-entity part.
std::vector<u8> WindChunk(u32 uVersion, const Kelto_Vector_3& xDirection)
{
    return kelto_triggers_test::Bytes([&](Kelto_Chunk_Stream& x) {
        x << uVersion;
        ServerEntityPart(x, true, false);
        if (uVersion >= 2)
            x << xDirection;
    });
}

// The body of a create message in the order maximum speed, velocity, blueprint hash: 4 + 12 + 4 =
// 20 bytes, the size the messages below are allocated with.
std::vector<u8> CreateBytes(f32 fMax, const Kelto_Vector_3& xVelocity, u32 uBlueprint)
{
    return kelto_triggers_test::Bytes([&](Kelto_Chunk_Stream& x) { x << fMax << xVelocity << uBlueprint; });
}

class WindTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_Affector_System::Initialise();
        Kelto_Blueprint_System::Initialise();
        // A fixed seed makes the random speeds and durations the same in each run.
        Kelto_Random::SetSeed(12345u);
        // The settings are static and would carry over from one test to the next, so they are set
        // to their defaults here and again in TearDown.
        ServerWind::GetSettings() = ServerWind::Settings();
    }
    void TearDown() override
    {
        // The base fixture is taken down first, while the blueprint and affector systems are still
        // up.
        TriggerFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
        Kelto_Affector_System::Shutdown();
        Kelto_EntityClass_Registry::Shutdown();
        ServerWind::GetSettings() = ServerWind::Settings();
    }
    // Sets the speed range shared by the server winds. The base speed is put halfway, so 4 and 6
    // give 5, which keeps the three values consistent.
    static void SetRange(f32 fMin, f32 fMax, f32 fGust, f32 fInterval, f32 fProbability)
    {
        ServerWind::Settings& s = ServerWind::GetSettings();
        s.fMinSpeed = fMin;
        s.fMaxSpeed = fMax;
        s.fBaseSpeed = 0.5f * (fMin + fMax);
        s.fGustSpeed = fGust;
        s.fGustInterval = fInterval;
        s.fGustProbability = fProbability;
        // Gusts are held for 1 to 2 seconds in each test that uses this range, unlike the 1 to 10
        // seconds of an ordinary hold.
        s.fMinGustDuration = 1.0f;
        s.fMaxGustDuration = 2.0f;
    }
    // A level wind blowing along x.
    ServerWind* MakeWind(u32 uGuid = WIND, u32 uVersion = 2)
    {
        // The constructor registers the wind as the current instance, so making one while another
        // lives is reported.
        ServerWind* px = new ServerWind(uGuid);
        Read(*px, WindChunk(uVersion, Kelto_Vector_3(2.0f, 0.0f, 0.0f)));
        // The first speed is drawn here, so the settings have to be in place before MakeWind is
        // called.
        px->PostLoadInitialise();
        return px;
    }
    // One frame of game time, then the wind's update.
    void Step(ServerWind* px, f64 dSeconds = 0.1)
    {
        // The clock moves first because the update takes the frame's time off its countdowns.
        Frame(dSeconds);
        px->Update();
    }
    // Creates the client wind the way the game does, by delivering a create message. The sender's
    // GUID becomes the GUID of the new entity.
    ClientWind* MakeClient(const std::vector<u8>& aucBody, f32 fTime = 1.0f, u32 uFrom = WIND)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucBody.size(),
                                                                  TALMOR_ENTITYCLASS_AFFECTOR_WIND, aucBody.data());
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetTime(fTime);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // Delivery returns no entity, so the wind is fetched from the static instance, which is
        // null if none was made.
        return ClientWind::GetInstance();
    }
    // Hands a message straight to the wind and skips the delivery by GUID. The time stamp matters,
    // since the wind drops an update older than the last message it applied.
    static void Deliver(ClientWind* px, u16 usID, const std::vector<u8>& aucData, f32 fTime)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(),
                                                                  TALMOR_ENTITYCLASS_AFFECTOR_WIND, aucData.data());
        pxMessage->SetToGuid(px->GetGuid());
        pxMessage->SetFromGuid(px->GetGuid());
        pxMessage->SetTime(fTime);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
};

TEST_F(WindTest, ChunkVersionsDecideTheDirectionAndSoTheVelocity)
{
    // Gust probability 0 keeps the speed within 4 to 6, so the cases differ in their direction
    // alone.
    SetRange(4.0f, 6.0f, 10.0f, 2.0f, 0.0f);
    struct Case
    {
        u32 uVersion;
        bool bReport;
        // Version 1 stores no direction and is accepted in silence; version 3 is reported and its
        // direction is not taken over. Both winds end up with a speed but no velocity.
        bool bMoves;
    } axCases[] = {{1, false, false}, {2, false, true}, {3, true, false}};
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        ServerWind* px = MakeWind(WIND, c.uVersion);
        EXPECT_EQ(xCapture.Has("Invalid TLM wind affector chunk version."), c.bReport) << c.uVersion;
        EXPECT_TRUE(px->IsActive()) << "the server-entity part is read in every version";
        // Four seconds of game time, so the speed has been updated and not just drawn once.
        for (int i = 0; i < 40; ++i)
            Step(px);
        EXPECT_GE(px->GetCurrentSpeed(), 4.0f);
        if (c.bMoves)
        {
            // The stored direction (2, 0, 0) has length 2. Velocity along x equals the speed and
            // not twice the speed, so the direction is brought to length 1.
            EXPECT_NEAR(px->GetVelocity().x, px->GetCurrentSpeed(), 1e-4f) << "along the level's direction";
            EXPECT_EQ(px->GetVelocity().y, 0.0f);
        }
        else
            EXPECT_EQ(px->GetVelocity(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << "no direction, no wind whatever the speed";
        // The record written reads back to the same direction.
        Kelto_Chunk_Memory_Stream xOut(64, true);
        // Written and read back for every case, the one without a direction included.
        px->WriteToChunkStream(xOut);
        // The copy is a second wind beside px, which its constructor reports; the capture of this
        // round is still in scope for it.
        ServerWind* pxCopy = new ServerWind(WIND + 1);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        pxCopy->ReadFromChunkStream(xIn);
        EXPECT_EQ(pxCopy->GetDirection(), px->GetDirection());
        // Equal positions show that the reader took just as many bytes as the writer produced.
        EXPECT_EQ(xIn.GetPosition(), xOut.GetPosition());
        // The newer wind goes first. The test on replacing winds covers the opposite order.
        Kill(pxCopy);
        Kill(px);
    }
}

TEST_F(WindTest, WithoutGustsTheSpeedMovesBetweenMinimumAndMaximumInChangesAndHolds)
{
    SetRange(4.0f, 6.0f, 10.0f, 2.0f, 0.0f);
    ServerWind* px = MakeWind();
    EXPECT_GE(px->GetCurrentSpeed(), 4.0f);
    EXPECT_LE(px->GetCurrentSpeed(), 6.0f);
    // The phases are recognised from outside by their countdowns. These fall from frame to frame,
    // so a countdown higher than in the last frame means that a new phase has begun.
    u32 uChanges = 0;
    u32 uHolds = 0;
    f32 fLastLeft = 0.0f;
    f32 fLastHold = 0.0f;
    // 300 seconds of game time. A change lasts at most 5 seconds and a hold at most 10, so about
    // 20 rounds fit in even when all are long, well above the 10 asked for.
    for (int i = 0; i < 3000; ++i)
    {
        Step(px);
        // The small margin allows for float rounding at the ends of the range.
        ASSERT_GE(px->GetCurrentSpeed(), 4.0f - 1e-4f);
        ASSERT_LE(px->GetCurrentSpeed(), 6.0f + 1e-4f);
        EXPECT_FALSE(px->IsInGust());
        if (px->GetChangeTimeLeft() > fLastLeft)
        {
            ++uChanges;
            EXPECT_GE(px->GetChangeDuration(), 2.0f);
            EXPECT_LE(px->GetChangeDuration(), 5.0f);
            // The frame that starts a change already counts as part of it, so 0.1 s is gone by the
            // time the test looks.
            EXPECT_FLOAT_EQ(px->GetChangeTimeLeft(), px->GetChangeDuration() - 0.1f);
            EXPECT_EQ(px->GetStartSpeed(), px->GetCurrentSpeed()) << "a change starts from the speed of its frame";
        }
        if (px->GetHoldTimeLeft() > fLastHold)
        {
            ++uHolds;
            EXPECT_GE(px->GetHoldTimeLeft(), 1.0f);
            EXPECT_LE(px->GetHoldTimeLeft(), 10.0f);
            EXPECT_EQ(px->GetChangeTimeLeft(), 0.0f) << "a hold follows the end of a change";
        }
        fLastLeft = px->GetChangeTimeLeft();
        fLastHold = px->GetHoldTimeLeft();
    }
    EXPECT_GT(uChanges, 10u);
    // A hold follows each change, except that the last change may still be running when the loop
    // ends.
    EXPECT_GE(uHolds + 1, uChanges);
    Kill(px);
}

TEST_F(WindTest, GustChecksComeOnlyBetweenPhasesAndAGustStartsAFifthOfTheWay)
{
    // Probability 0: every check fails; each waits a full interval after the last one.
    SetRange(4.0f, 6.0f, 10.0f, 2.0f, 0.0f);
    ServerWind* px = MakeWind();
    std::vector<f32> afChecks;
    // 200 seconds, which leaves room for more than three checks although each one has to wait
    // until a change and its hold are over.
    for (int i = 0; i < 2000; ++i)
    {
        // Sampled before the step, because the update may start a new phase in the same frame as
        // the check.
        const bool bBetweenPhases = px->GetChangeTimeLeft() <= 0.0f && px->GetHoldTimeLeft() <= 0.0f;
        const f32 fBefore = px->GetLastGustCheckTime();
        Step(px);
        // A new time stamp is the sign that a check took place, as a failed check starts no gust
        // that could be seen.
        if (px->GetLastGustCheckTime() != fBefore)
        {
            EXPECT_TRUE(bBetweenPhases) << "a check while a change or hold runs";
            afChecks.push_back(px->GetLastGustCheckTime());
        }
    }
    ASSERT_GT(afChecks.size(), 3u);
    for (size_t u = 1; u < afChecks.size(); ++u)
        EXPECT_GT(afChecks[u] - afChecks[u - 1], 2.0f - 1e-4f);
    // The first wind has to go before the second is made, or the second would count as a
    // duplicate.
    Kill(px);

    // Probability 1: the first decision after the interval starts a gust.
    SetRange(4.0f, 6.0f, 10.0f, 2.0f, 1.0f);
    ServerWind* pxGusty = MakeWind(WIND + 5);
    // The loop ends because probability 1 lets the first check after the interval succeed.
    while (!pxGusty->IsInGust())
        Step(pxGusty);
    EXPECT_FLOAT_EQ(pxGusty->GetChangeDuration(), 0.5f);
    // The rise lasts 0.5 s and the starting frame has used 0.1 s of it, so the speed is a fifth of
    // the way up at once.
    EXPECT_FLOAT_EQ(pxGusty->GetChangeTimeLeft(), 0.4f);
    // A gust aims between the normal maximum of 6 and the gust speed of 10.
    EXPECT_GE(pxGusty->GetTargetSpeed(), 6.0f);
    EXPECT_LE(pxGusty->GetTargetSpeed(), 10.0f);
    const f32 fStart = pxGusty->GetStartSpeed();
    const f32 fTarget = pxGusty->GetTargetSpeed();
    // A shorter step makes the interpolation visible inside the rise. From 5 towards 9, for
    // example, the speed would now be 5 + 4 * 0.3 = 6.2.
    Step(pxGusty, 0.05);
    // 0.35 s of 0.5 left: weight 0.3, of which 0.2 came with the start.
    EXPECT_NEAR(pxGusty->GetCurrentSpeed(), fStart + (fTarget - fStart) * 0.3f, 1e-3f);
    while (pxGusty->GetChangeTimeLeft() > 0.0f)
        Step(pxGusty, 0.05);
    // The gust flag covers the rise alone; the hold at the top that follows no longer counts as
    // being in a gust.
    EXPECT_FALSE(pxGusty->IsInGust());
    EXPECT_GE(pxGusty->GetHoldTimeLeft(), 1.0f) << "held for the gust durations";
    EXPECT_LE(pxGusty->GetHoldTimeLeft(), 2.0f);
    // The rise ends on the target itself, without overshooting or stopping short after the last
    // step.
    EXPECT_NEAR(pxGusty->GetCurrentSpeed(), fTarget, 1e-4f);
    Kill(pxGusty);
}

TEST_F(WindTest, ASecondServerWindReplacesTheFirstAndDestroyingTheOlderKeepsTheNewer)
{
    ServerWind* pxFirst = static_cast<ServerWind*>(ServerWind::Create(WIND));
    // Create hands back the existing wind even when asked for a different GUID, whereas calling
    // the constructor directly, as below, does make a second one.
    EXPECT_EQ(ServerWind::Create(WIND + 1), pxFirst) << "the registry gets the wind there is";
    Kelto_TestAssertCapture xCapture;
    ServerWind* pxSecond = new ServerWind(WIND + 2);
    EXPECT_TRUE(xCapture.Has("Only allowed one instance wind affector instance"));
    EXPECT_EQ(ServerWind::GetInstance(), pxSecond) << "the newer one wins";
    // The older wind may clear the static pointer only if it still points to itself. Clearing it
    // regardless would lose the newer wind.
    Kill(pxFirst);
    EXPECT_EQ(ServerWind::GetInstance(), pxSecond) << "the older one going leaves the wind";
    Kill(pxSecond);
    EXPECT_EQ(ServerWind::GetInstance(), nullptr);
}

// A wind that counts the blueprints applied to it.
class CountingWind : public ServerWind
{
public:
    explicit CountingWind(u32 uGuid) : ServerWind(uGuid) {}
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override
    {
        // Counts and then passes the call on, so the wind still gets its speeds from the
        // blueprint.
        ++m_uApplied;
        ServerWind::ApplyBlueprint(pxBlueprint);
    }
    u32 m_uApplied = 0;
};

TEST_F(WindTest, ALevelWindTakesItsBlueprintOnceAtTheLevelStart)
{
    // Base 5 varying by 1: the first speed lies in 4..6 whichever step applied it.
    AddWindBlueprint(5.0f, 1.0f, 10.0f);
    CountingWind* px = new CountingWind(WIND);
    Read(*px, WindChunk(2, Kelto_Vector_3(2.0f, 0.0f, 0.0f)));
    // The hashes have to be set before the blueprints are applied, since they are how the wind's
    // blueprint is found.
    px->SetBlueprintTypeHash(TALMOR_WIND_BLUEPRINT_TYPE);
    px->SetBlueprintHash(BLUEPRINT);
    // Both the pass over all entities and the wind's own initialisation could apply the blueprint;
    // the count below shows that just one of them does.
    Kelto_Entity_System::ApplyAllBlueprints();
    px->PostLoadInitialise();
    EXPECT_EQ(px->m_uApplied, 1u);
    // The direction has length 1, so the length of the velocity is the speed.
    const f32 fSpeed = px->GetVelocity().Magnitude();
    EXPECT_GE(fSpeed, 4.0f);
    EXPECT_LE(fSpeed, 6.0f);
    Kill(px);
}

TEST_F(WindTest, CreateAndUpdateRecordsAndTheirRegistration)
{
    SetRange(5.0f, 6.0f, 10.0f, 2.0f, 0.0f);
    ServerWind* px = MakeWind();
    px->SetBlueprintHash(BLUEPRINT);
    Talmor_Msg_Wind_ClientCreate xCreate;
    px->FillCreateData(xCreate);
    // The client is told the highest speed that can occur: 6 + 10 = 16. The current speed travels
    // inside the velocity.
    EXPECT_EQ(xCreate.m_fMaxWindSpeed, 16.0f) << "maximum speed and gust speed";
    EXPECT_EQ(xCreate.m_xVelocity, px->GetVelocity());
    EXPECT_EQ(xCreate.m_uBlueprintHashID, BLUEPRINT);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, 20, TALMOR_ENTITYCLASS_AFFECTOR_WIND);
    xCreate.Write(*pxMessage);
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    // Compared byte for byte with the hand-built body, which fixes the order of the fields and not
    // just their values.
    EXPECT_EQ(std::vector<u8>(puc, puc + 20), CreateBytes(16.0f, px->GetVelocity(), BLUEPRINT));
    Kelto_Network::FreeMessage(pxMessage);

    // Any definition registered earlier is removed first, so that the registration checked below
    // is the one that fills it.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_AFFECTOR_WIND);
    EXPECT_TRUE(Talmor_Msg_Wind_ClientUpdate::RegisterFields(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_AFFECTOR_WIND));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_AFFECTOR_WIND);
    ASSERT_NE(pxNetMsg, nullptr);
    // An update carries the velocity alone, three floats in 12 bytes; maximum speed and blueprint
    // are sent once, at creation.
    EXPECT_EQ(pxNetMsg->GetNumFields(), 1u);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 12u);
    Kelto_TestAssertCapture xCapture;
    // The registration accepts the wind's own entity class and refuses another one, here 5, with a
    // report.
    EXPECT_FALSE(Talmor_Msg_Wind_ClientUpdate::RegisterFields(KELTO_MSG_CLIENTUPDATE, 5));
    EXPECT_TRUE(xCapture.Has("unexpected classification"));
    Kill(px);
}

TEST_F(WindTest, TheClientWindKeepsTheLatestVelocityAndItsAffectorRange)
{
    // The static getters can be asked at any time; without a wind they answer zero instead of
    // needing an instance.
    EXPECT_EQ(ClientWind::GetWindVelocity(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << "no wind, no velocity";
    EXPECT_EQ(ClientWind::GetMaxWindSpeed(), 0.0f);
    // The create message names an entity class, so the classes are registered before it is
    // delivered.
    Kelto_EntityClass_Registry::RegisterAll();
    // Base 5 varying by 1 and a gust speed of 10 give the 4, 6 and 10 behind the affector's range
    // below.
    AddWindBlueprint(5.0f, 1.0f, 10.0f);
    ClientWind* px = MakeClient(CreateBytes(16.0f, Kelto_Vector_3(0.0f, 0.0f, -3.0f), BLUEPRINT), 1.0f);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetGuid(), WIND);
    EXPECT_EQ(px->GetBlueprintTypeHash(), TALMOR_WIND_BLUEPRINT_TYPE);
    EXPECT_EQ(px->GetBlueprintHash(), BLUEPRINT);
    EXPECT_EQ(ClientWind::GetMaxWindSpeed(), 16.0f);
    EXPECT_EQ(ClientWind::GetWindVelocity(), Kelto_Vector_3(0.0f, 0.0f, -3.0f));
    Kelto_Affector_Directional* pxAffector = Kelto_Affector_System::GetDirectionalAffector(ClientWind::GetAffectorHandle());
    ASSERT_NE(pxAffector, nullptr);
    EXPECT_EQ(pxAffector->m_xVector, Kelto_Vector_3(0.0f, 0.0f, -3.0f));
    // lo = min(0, 4, 10) = 0 and hi = max(0, 6, 10) = 10 along (0, 0, -1).
    const Kelto_Bounding_Box& rxBox = pxAffector->GetBounds();
    // The box follows the direction of the wind and its possible speeds, not the current speed of
    // 3. Blowing towards negative z, a reach of 0 to 10 becomes -10 to 0.
    EXPECT_EQ(rxBox.MinZ, -10.0f);
    EXPECT_EQ(rxBox.MaxZ, 0.0f);
    EXPECT_EQ(rxBox.MinX, 0.0f);
    EXPECT_EQ(rxBox.MaxX, 0.0f);

    // An update stamped before the last applied message changes nothing.
    const std::vector<u8> aucLate = kelto_triggers_test::Bytes([](Kelto_Chunk_Stream& x) { x << Kelto_Vector_3(1.0f, 0.0f, 0.0f); });
    const std::vector<u8> aucOld = kelto_triggers_test::Bytes([](Kelto_Chunk_Stream& x) { x << Kelto_Vector_3(9.0f, 0.0f, 0.0f); });
    // Stamped 2.0, after the create message's 1.0, so it is applied. The next one is stamped 1.5
    // and dropped although it arrives later.
    Deliver(px, KELTO_MSG_CLIENTUPDATE, aucLate, 2.0f);
    EXPECT_EQ(ClientWind::GetWindVelocity(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Deliver(px, KELTO_MSG_CLIENTUPDATE, aucOld, 1.5f);
    EXPECT_EQ(ClientWind::GetWindVelocity(), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // The affector has to follow the same rule, or objects would be moved by a wind that the
    // getter no longer reports.
    EXPECT_EQ(pxAffector->m_xVector, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    {
        Kelto_TestAssertCapture xCapture;
        // A message ID that the wind does not handle is reported, even with an empty body.
        Deliver(px, KELTO_MSG_ACTIVATE, {}, 3.0f);
        EXPECT_TRUE(xCapture.Has("Invalid MSGID passed to Talmor_ClientEntity_Affector_Wind::HandleMessage"));
    }

    // A second create message makes no second wind.
    {
        Kelto_TestAssertCapture xCapture;
        // The byte vector is a temporary that ends with this statement, so its bytes can be read
        // during the call and not afterwards.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(
            KELTO_MSG_CLIENTCREATE, 20, TALMOR_ENTITYCLASS_AFFECTOR_WIND,
            CreateBytes(1.0f, Kelto_Vector_3(0, 0, 0), 0).data());
        // Called directly while a wind exists: the answer is null, and the first wind stays the
        // instance.
        EXPECT_EQ(ClientWind::CreateFromCreateMessage(pxMessage), nullptr);
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_TRUE(xCapture.Has("Error tried to create wind twice"));
    }
    Kill(px);
    EXPECT_EQ(ClientWind::GetInstance(), nullptr);
    // With the wind gone its affector handle is given up too, and the velocity getter is back to
    // zero.
    EXPECT_EQ(ClientWind::GetAffectorHandle(), KELTO_INVALID_HANDLE);
    EXPECT_EQ(ClientWind::GetWindVelocity(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

TEST_F(WindTest, DestroyingAnOlderClientWindLeavesTheNewerItsAffector)
{
    // The affector handle is static and shared by the client winds, so the first wind creates it
    // and a second one takes it over.
    ClientWind* pxOlder = new ClientWind(TALMOR_ENTITYCLASS_AFFECTOR_WIND);
    const int iHandle = ClientWind::GetAffectorHandle();
    ASSERT_NE(iHandle, KELTO_INVALID_HANDLE);
    Kelto_TestAssertCapture xCapture;
    ClientWind* pxNewer = new ClientWind(TALMOR_ENTITYCLASS_AFFECTOR_WIND);
    EXPECT_TRUE(xCapture.Has("Making more than one wind affector, there should only be one. "));
    EXPECT_EQ(ClientWind::GetAffectorHandle(), iHandle) << "the existing handle stays";
    // The older wind must leave the shared affector alone, because the newer one still works
    // through it. Releasing it here would leave that wind without an effect.
    Kill(pxOlder);
    EXPECT_EQ(ClientWind::GetInstance(), pxNewer);
    EXPECT_EQ(ClientWind::GetAffectorHandle(), iHandle);
    Kill(pxNewer);
    EXPECT_EQ(ClientWind::GetInstance(), nullptr);
    // The last wind to go is the current instance, and it is the one that releases the handle.
    EXPECT_EQ(ClientWind::GetAffectorHandle(), KELTO_INVALID_HANDLE);
}
} // namespace
