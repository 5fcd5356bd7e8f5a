/*
 * Tests the Has Threat condition in the two brains that run it differently: the actor's version
 * asks the brain's knowledge system, while the vehicle's reads a static console flag. The first
 * test sets the flag against the expected actor answer, so reading the wrong source would show.
 * The second checks the saved form, a game version followed by the framework's block, and the
 * refusal of an unknown version.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/conditions/talmor_behaviour_btc_hasthreat.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;
using talmor_bt_test::KnowledgeDouble;

// Runs one node from creation to destruction for each question, so no answer is carried over from
// an earlier run.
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
        // Parameters are handed over before Start, because the condition is decided within Start
        // itself and no update follows.
        pxNode->HandleParams(pxParams);
        pxNode->Start();
        // A condition that is still running counts as not passed, just like one that finished by
        // failing.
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
    // The flag stays true through all the actor checks, so each false answer there shows that the
    // actor's node ignores it.
    Vesk_Behaviour_BTC_HasThreat::Cmd_SetHasThreat(true, false, false);

    ActorBrain xBlind(&m_xOwner);
    EXPECT_FALSE(HasThreatPasses(xBlind, pxParams.get())) << "no knowledge system, no threat";

    // The raw pointer is kept after the brain receives the object, so the threat can be switched
    // on later without rebuilding the brain.
    KnowledgeDouble* pxKnowledge = new KnowledgeDouble;
    ActorBrain xKnowing(&m_xOwner, pxKnowledge);
    xKnowing.Initialise();
    EXPECT_FALSE(HasThreatPasses(xKnowing, pxParams.get()));
    Vesk_Project_Knowledge xThreat;
    pxKnowledge->m_pxThreat = &xThreat;
    EXPECT_TRUE(HasThreatPasses(xKnowing, pxParams.get()));

    // A vehicle runs the framework's condition, which reads the console flag.
    Talmor_Brain_Vehicle xVehicle(&m_xOwner);
    Kelto_String sName;
    EXPECT_STREQ(xVehicle.GetBehaviourName(sName, 901).GetString(), "Vesk_Behaviour_BTC_HasThreat");
    EXPECT_TRUE(HasThreatPasses(xVehicle, pxParams.get()));
    // The flag is static, so lowering it proves that the vehicle follows it and also leaves it
    // false for tests that run afterwards.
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
    // ORing the four bytes gives 0 only if each one is 0, so this holds for either byte order.
    EXPECT_EQ(au[0] | au[1] | au[2] | au[3], 0) << "version 0";
    EXPECT_EQ(au[4] | au[5] | au[6] | au[7], 0) << "then the framework's version 0";
    {
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_TRUE(pxNode->ReadFromChunkStream(xIn));
        // The read must end exactly at the last byte written. Stopping short or running past would
        // shift whatever is saved after this node.
        EXPECT_EQ(xIn.GetPosition(), au.size());
    }
    // Raises only the game's version, from 0 to 1, and leaves the framework's block as it was. The
    // report must name the game class and the number 1.
    au[0] = 1;
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_FALSE(pxNode->ReadFromChunkStream(xIn));
    EXPECT_TRUE(xReports.Has("Talmor_Behaviour_BTC_HasThreat::ReadFromChunkStream - unhandled chunk version (1)"));
    xBrain.DestroyBehaviour(pxNode);
}
} // namespace
