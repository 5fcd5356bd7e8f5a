#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_canhear.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_hasthreat.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/talmor/vesk/knowledge/sensetypes/talmor_sense_hearing_actor.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_actor.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;
using talmor_bt_test::KnowledgeDouble;

class PerceptionConditionTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // Starts a Has Threat node of the brain; true when it passed.
    static bool HasThreatPasses(Vesk_Brain& rxBrain, const Vesk_BehaviourParams* pxParams)
    {
        Vesk_Behaviour* pxNode = rxBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_HAS_THREAT);
        EXPECT_NE(pxNode, nullptr);
        if (!pxNode)
            return false;
        pxNode->HandleParams(pxParams);
        pxNode->Start();
        const bool bPassed = pxNode->IsFinished() && !pxNode->HasFailed();
        pxNode->Stop();
        rxBrain.DestroyBehaviour(pxNode);
        return bPassed;
    }
};

TEST_F(PerceptionConditionTest, HasThreatAnswersFromTheKnowledgeSystemNotTheConsoleFlag)
{
    std::unique_ptr<Vesk_BehaviourParams> pxParams(Vesk_BehaviourParams::Create(901, 901));
    ASSERT_NE(pxParams, nullptr);
    EXPECT_STREQ(pxParams->GetName(), "Has Threat") << "the framework's parameters";
    Vesk_Behaviour_BTC_HasThreat::Cmd_SetHasThreat(true, false, false);

    ActorBrain xBlind(&m_xOwner);
    EXPECT_FALSE(HasThreatPasses(xBlind, pxParams.get())) << "no knowledge system, no threat";

    KnowledgeDouble* pxKnowledge = new KnowledgeDouble;
    ActorBrain xKnowing(&m_xOwner, pxKnowledge);
    xKnowing.Initialise();
    EXPECT_FALSE(HasThreatPasses(xKnowing, pxParams.get()));
    Vesk_Knowledge xThreat;
    pxKnowledge->m_pxThreat = &xThreat;
    EXPECT_TRUE(HasThreatPasses(xKnowing, pxParams.get()));

    // A vehicle runs the framework's condition, which reads the console flag.
    Talmor_Brain_Vehicle xVehicle(&m_xOwner);
    Kelto_String sName;
    EXPECT_STREQ(xVehicle.GetBehaviourName(sName, 901).GetString(), "Vesk_Behaviour_BTC_HasThreat");
    EXPECT_TRUE(HasThreatPasses(xVehicle, pxParams.get()));
    Vesk_Behaviour_BTC_HasThreat::Cmd_SetHasThreat(false, false, false);
    EXPECT_FALSE(HasThreatPasses(xVehicle, pxParams.get()));
    xVehicle.Shutdown();
}

TEST_F(PerceptionConditionTest, HasThreatSavesItsVersionBeforeTheFrameworkBlock)
{
    ActorBrain xBrain(&m_xOwner);
    Vesk_Behaviour* pxNode = xBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_HAS_THREAT);
    ASSERT_NE(pxNode, nullptr);
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
    ASSERT_GE(au.size(), 8u);
    EXPECT_EQ(au[0] | au[1] | au[2] | au[3], 0) << "version 0";
    EXPECT_EQ(au[4] | au[5] | au[6] | au[7], 0) << "then the framework's version 0";
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(pxNode->ReadFromChunkStream(xIn));
        EXPECT_EQ(xIn.GetPosition(), au.size());
    }
    au[0] = 1;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_FALSE(pxNode->ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Talmor_Behaviour_BTC_HasThreat::ReadFromChunkStream - unhandled chunk version (1)"));
    xBrain.DestroyBehaviour(pxNode);
}
} // namespace


namespace
{
const u32 uLISTENER = 6501;
const u32 uNOISE = 6502;

class CanHearTest : public PerceptionConditionTest
{
protected:
    // The listener's own brain's hearing; null while it has none.
    static Talmor_Sense_Hearing_Actor* ListenerHearing()
    {
        const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uLISTENER);
        Vesk_Project_Brain* pxBrain = pxActor ? pxActor->GetProjectBrain() : nullptr;
        Talmor_Knowledge_System_Actor* pxSystem =
            pxBrain ? dynamic_cast<Talmor_Knowledge_System_Actor*>(pxBrain->GetKnowledgeSystem()) : nullptr;
        return pxSystem ? pxSystem->GetActorHearingSense() : nullptr;
    }
    // Runs the condition from the listener's own brain.
    static bool CanHearPasses(const Talmor_BehaviourParams_BTC_CanHear& xParams)
    {
        ActorBrainForCanHear xBrain;
        Vesk_Behaviour* pxNode = xBrain.m_xBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_CAN_HEAR);
        EXPECT_NE(pxNode, nullptr);
        pxNode->HandleParams(&xParams);
        pxNode->Start();
        const bool bPassed = pxNode->IsFinished() && !pxNode->HasFailed();
        pxNode->Stop();
        xBrain.m_xBrain.DestroyBehaviour(pxNode);
        return bPassed;
    }
    struct ActorBrainForCanHear
    {
        vesk_test::DoubleOwner m_xOwner;
        ActorBrain m_xBrain{&m_xOwner};
    };
    static bool Hears(u32 uSource, f32 fMaxAge, u32 uSoundType)
    {
        Talmor_BehaviourParams_BTC_CanHear xParams(0, 4003);
        xParams.m_xListener = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(uLISTENER, 0x8001)));
        xParams.m_xSoundSource = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(uSource, 0x8001)));
        xParams.m_xMaxAge = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fMaxAge));
        xParams.m_xSoundType = Vesk_MetaValue(
            VESK_METAVALUE_SOURCE_CONSTANT,
            Kelto_Any_Type(Kelto_Any_Enumeration(static_cast<s32>(uSoundType), Talmor_BehaviourParams_BTC_CanHear::uSOUND_TYPE_ENUMERATION)));
        return CanHearPasses(xParams);
    }
};

TEST_F(CanHearTest, AListenerWithoutBrainOrHearingHearsNothing)
{
    EXPECT_FALSE(Hears(uNOISE, 10.0f, 0)) << "no listener";
    Talmor_ServerEntity_Actor::Create(uLISTENER);
    EXPECT_FALSE(Hears(uNOISE, 10.0f, 0)) << "a listener without a brain";
}

TEST_F(CanHearTest, RecordsAgeFromTheListenersOwnHearingOrFromTheirPerception)
{
    Talmor_ServerEntity_Actor::Create(uLISTENER);
    Talmor_ServerEntity_Actor* pxListener = Talmor_ServerEntity_Actor::FindByGUID(uLISTENER);
    pxListener->CreateAndInitialiseBrain();
    Talmor_Sense_Hearing_Actor* pxHearing = ListenerHearing();
    ASSERT_NE(pxHearing, nullptr) << "a soldier's brain hears";
    // Shared gunfire: reported by a squad mate.
    pxHearing->AddSquadKnowledge(uNOISE, Kelto_Vector_3(0.0f, 0.0f, 5.0f), VESK_PROJECT_SOUND_GUNFIRE, 0, 6503);
    Vesk_Knowledge* pxShared = pxHearing->FindKnowledge(uNOISE, VESK_PROJECT_SOUND_GUNFIRE, 0);
    ASSERT_NE(pxShared, nullptr);
    pxShared->m_fTimeSinceUpdate = 0.5f;
    pxShared->m_fTimeSincePerceived = 3.0f;
    EXPECT_TRUE(Hears(uNOISE, 3.0f, VESK_PROJECT_SOUND_GUNFIRE)) << "a max age equal to the age";
    EXPECT_FALSE(Hears(uNOISE, 2.9f, VESK_PROJECT_SOUND_GUNFIRE)) << "aged since perceived";
    // The listener's own record ages from its last hearing.
    pxShared->m_uReporterGUID = KELTO_GUID_UNREGISTERED;
    EXPECT_TRUE(Hears(uNOISE, 0.5f, VESK_PROJECT_SOUND_GUNFIRE));
    EXPECT_FALSE(Hears(uNOISE, 0.4f, VESK_PROJECT_SOUND_GUNFIRE));
    // Any source of any kind: the most recent record.
    EXPECT_TRUE(Hears(KELTO_GUID_UNREGISTERED, 0.5f, 0));
    EXPECT_FALSE(Hears(6999, 10.0f, 0)) << "a source never heard";
}
} // namespace

namespace
{
TEST_F(CanHearTest, TheParamsAndSavedStateRoundTripAndRefuseOtherVersions)
{
    Talmor_BehaviourParams_BTC_CanHear xParams(0, 4003);
    xParams.m_xMaxAge = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(4.5f));
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xParams.WriteToChunkStream(x); });
    {
        Talmor_BehaviourParams_BTC_CanHear xIn(0, 4003);
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        ASSERT_TRUE(xIn.ReadFromChunkStream(xStream));
        EXPECT_EQ(xStream.GetPosition(), au.size());
        f32 fAge = 0.0f;
        EXPECT_TRUE(xIn.m_xMaxAge.GetValueAny().GetValue(fAge));
        EXPECT_EQ(fAge, 4.5f);
        EXPECT_EQ(xIn.m_xListener.GetSource(), VESK_METAVALUE_SOURCE_BLACKBOARD);
    }
    au[0] = 1;
    {
        Talmor_BehaviourParams_BTC_CanHear xIn(0, 4003);
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_FALSE(xIn.ReadFromChunkStream(xStream));
        EXPECT_TRUE(xReports.Has("Talmor_BehaviourParams_BTC_CanHear::ReadFromChunkStream\nUnknown chunck version ( 1 ) being read in"));
        f32 fAge = 0.0f;
        EXPECT_TRUE(xIn.m_xMaxAge.GetValueAny().GetValue(fAge));
        EXPECT_EQ(fAge, 1.0f) << "left at its default";
    }
    ActorBrain xBrain(&m_xOwner);
    Vesk_Behaviour* pxNode = xBrain.CreateBehaviour(TALMOR_BT_TYPE_BTC_CAN_HEAR);
    ASSERT_NE(pxNode, nullptr);
    std::vector<u8> auState = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
    auState[0] = 2;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auState.size()), static_cast<const void*>(auState.data()));
    EXPECT_FALSE(pxNode->ReadFromChunkStream(xStream));
    EXPECT_TRUE(xReports.Has("Talmor_Behaviour_BTC_CanHear::ReadFromChunkStream - unhandled chunk version (2)"));
    xBrain.DestroyBehaviour(pxNode);
}
} // namespace
