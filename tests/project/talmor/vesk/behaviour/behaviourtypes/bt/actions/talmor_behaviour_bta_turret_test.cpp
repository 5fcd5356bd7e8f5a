/*
 * Checks the nodes that put a soldier on a turret and take him off again. Each test sets the
 * brain's requested turret and, where it matters, the soldier's mounted turret, then starts a node
 * and steps frames; the nodes finish by comparing those two. No mount really takes place here, so
 * the tests set the mounted GUID by hand to stand for the result. The last test covers the saved
 * versions of both nodes and their params.
 */
#include <gtest/gtest.h>

#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_weaponactions_test_support.h"

namespace
{
using namespace weaponactions_test;
// The recording wrapper keeps each request the node makes as a pair in m_axRequests, which lets a
// test check what was asked for.
typedef RecordedTurretAction<Talmor_Behaviour_BTA_MountTurret> Mount;
typedef RecordedTurretAction<Talmor_Behaviour_BTA_DismountTurret> Dismount;

const u32 TURRET = 7200;
const u32 uSHOULD_DISMOUNT_TURRET = 0xA5729363;

class TurretActionsTest : public WeaponActionsTest
{
protected:
    // Asks through the property lookup by hash rather than the brain's own getter. Both steps are
    // checked, so a failed lookup shows up as a test failure and not merely as a false answer.
    bool ShouldDismount()
    {
        Kelto_Any_Type xValue;
        bool bValue = false;
        EXPECT_TRUE(m_pxBrain->GetProperty(uSHOULD_DISMOUNT_TURRET, xValue, Kelto_Any_Type()));
        EXPECT_TRUE(xValue.GetValue(bValue));
        return bValue;
    }
    static void TurretFrame(Vesk_Behaviour* pxNode) { pxNode->DoPerFrameUpdate(0.1f); }
};

// A requested turret is a precondition of both nodes. Without one the start is refused and the
// node ends up finished and failed, not left waiting.
TEST_F(TurretActionsTest, BothRefuseToStartWithoutARequestedTurret)
{
    ASSERT_EQ(m_pxBrain->GetRequestedTurretGuid(), KELTO_GUID_UNREGISTERED);
    for (const u32 uType : {Talmor_Behaviour_BTA_MountTurret::uTYPE, Talmor_Behaviour_BTA_DismountTurret::uTYPE})
    {
        bool bStarted = true;
        Vesk_Behaviour* pxNode = Start<Vesk_Behaviour>(uType, nullptr, &bStarted);
        EXPECT_FALSE(bStarted) << uType;
        EXPECT_TRUE(pxNode->IsFinished() && pxNode->HasFailed()) << uType;
    }
}

TEST_F(TurretActionsTest, AMountAsksForTheMoveStandingAndFinishesOnTheRequestedTurret)
{
    m_pxBrain->RequestTurret(TURRET, false);
    bool bStarted = false;
    Mount* pxMount = Start<Mount>(Talmor_Behaviour_BTA_MountTurret::uTYPE, nullptr, &bStarted);
    ASSERT_TRUE(bStarted);
    EXPECT_EQ(pxMount->m_axRequests, (std::vector<std::pair<u32, u32>>{{20u, TURRET}}));
    EXPECT_EQ(m_pxSoldier->GetStance(), Talmor_ServerEntity_Actor::STANCE_STANDING);
    EXPECT_TRUE(pxMount->CanBeInterrupted());
    // Two seconds of frames go by with nobody mounted: the node neither times out nor fails over
    // that span.
    for (int i = 0; i < 20; ++i)
        TurretFrame(pxMount);
    EXPECT_FALSE(pxMount->IsFinished()) << "a mount that does not happen keeps it waiting";
    // Being on some turret is not enough; the mounted GUID has to equal the requested one.
    m_pxSoldier->SetMountedTurretGuid(TURRET + 1);
    TurretFrame(pxMount);
    EXPECT_FALSE(pxMount->IsFinished()) << "another turret is not the one asked for";
    m_pxSoldier->SetMountedTurretGuid(TURRET);
    TurretFrame(pxMount);
    EXPECT_TRUE(pxMount->IsFinished());
    EXPECT_FALSE(pxMount->HasFailed());
}

// After the withdrawal the requested and the mounted GUID are both KELTO_GUID_UNREGISTERED.
// Comparing them alone would find them equal and report success, so the node has to treat a
// missing request as a failure first.
TEST_F(TurretActionsTest, AMountWhoseRequestIsWithdrawnFailsRatherThanReadAsMounted)
{
    m_pxBrain->RequestTurret(TURRET, false);
    Mount* pxMount = Start<Mount>(Talmor_Behaviour_BTA_MountTurret::uTYPE, nullptr);
    TurretFrame(pxMount);
    ASSERT_FALSE(pxMount->IsFinished());
    m_pxBrain->RequestTurret(KELTO_GUID_UNREGISTERED, false);
    TurretFrame(pxMount);
    EXPECT_TRUE(pxMount->IsFinished());
    EXPECT_TRUE(pxMount->HasFailed()) << "the soldier is on no turret";
    EXPECT_EQ(m_pxSoldier->GetMountedTurretGuid(), KELTO_GUID_UNREGISTERED);
}

// Unlike a mount, a running dismount refuses interruption. Stopping it anyway must keep the
// request and the dismounting flag, because the soldier is still on the turret; only a dismount
// that completes clears them.
TEST_F(TurretActionsTest, ADismountStoppedEarlyLeavesTheDismountingFlagSet)
{
    m_pxBrain->RequestTurret(TURRET, true);
    m_pxSoldier->SetMountedTurretGuid(TURRET);
    m_pxBrain->SetShouldDismountTurret(true);
    Dismount* pxDismount = Start<Dismount>(Talmor_Behaviour_BTA_DismountTurret::uTYPE, nullptr);
    EXPECT_EQ(pxDismount->m_axRequests, (std::vector<std::pair<u32, u32>>{{21u, KELTO_GUID_UNREGISTERED}}));
    EXPECT_TRUE(m_pxBrain->IsTurretRequestPending()) << "dismounting";
    EXPECT_FALSE(m_pxBrain->ShouldDismountTurret()) << "the request is taken";
    EXPECT_FALSE(pxDismount->CanBeInterrupted());
    TurretFrame(pxDismount);
    EXPECT_FALSE(pxDismount->IsFinished());
    pxDismount->Stop();
    EXPECT_TRUE(ShouldDismount()) << "still dismounting as the brain sees it";
    EXPECT_EQ(m_pxBrain->GetRequestedTurretGuid(), TURRET);

    // Started again and the actor off the turret: the request is cleared and the node done.
    ASSERT_TRUE(pxDismount->Start());
    m_pxSoldier->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
    TurretFrame(pxDismount);
    EXPECT_TRUE(pxDismount->IsFinished());
    EXPECT_FALSE(pxDismount->HasFailed());
    EXPECT_TRUE(pxDismount->CanBeInterrupted());
    EXPECT_FALSE(ShouldDismount());
    EXPECT_EQ(m_pxBrain->GetRequestedTurretGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(m_pxBrain->IsTurretUseForced());
}

// The turret is requested, which lets the node start, but the soldier is not on it. The node
// therefore asks for no move, sets nothing pending, and succeeds in its first frame, clearing the
// request.
TEST_F(TurretActionsTest, ADismountOfASoldierOnNoTurretFinishesAndClearsTheRequest)
{
    m_pxBrain->RequestTurret(TURRET, false);
    bool bStarted = false;
    Dismount* pxDismount = Start<Dismount>(Talmor_Behaviour_BTA_DismountTurret::uTYPE, nullptr, &bStarted);
    EXPECT_TRUE(bStarted);
    EXPECT_TRUE(pxDismount->m_axRequests.empty());
    EXPECT_FALSE(m_pxBrain->IsTurretRequestPending());
    TurretFrame(pxDismount);
    EXPECT_TRUE(pxDismount->IsFinished());
    EXPECT_FALSE(pxDismount->HasFailed());
    EXPECT_EQ(m_pxBrain->GetRequestedTurretGuid(), KELTO_GUID_UNREGISTERED);
}

TEST_F(TurretActionsTest, TurretBlocksReadVersionsZeroAndOne)
{
    // The type numbers are written out here instead of taken from uTYPE, so the test also ties
    // each number to its class: the refusal text below has to name the class it created.
    const Talmor_BehaviourParams_BTA_MountTurret xMountParams(1016, 1016);
    const Talmor_BehaviourParams_BTA_DismountTurret xDismountParams(1017, 1017);
    EXPECT_STREQ(xMountParams.GetName(), "Mount Turret");
    EXPECT_STREQ(xDismountParams.GetName(), "Dismount Turret");
    // Hides nodes and params behind the same pair of calls, so a single loop can check all four
    // classes.
    struct Case
    {
        const char* szClass;
        std::function<void(Kelto_Chunk_Stream&)> fnWrite;
        std::function<bool(Kelto_Chunk_Stream&)> fnRead;
    };
    Vesk_Behaviour* pxMount = m_pxBrain->CreateBehaviour(1016);
    Vesk_Behaviour* pxDismount = m_pxBrain->CreateBehaviour(1017);
    Talmor_BehaviourParams_BTA_MountTurret xMountRead(1016, 1016);
    Talmor_BehaviourParams_BTA_DismountTurret xDismountRead(1017, 1017);
    // The lambdas hold references to the locals above, so the two nodes may be destroyed only
    // after the loop has finished.
    const Case axCases[] = {
        {"Talmor_Behaviour_BTA_MountTurret", [&](Kelto_Chunk_Stream& x) { pxMount->WriteToChunkStream(x); },
         [&](Kelto_Chunk_Stream& x) { return pxMount->ReadFromChunkStream(x); }},
        {"Talmor_Behaviour_BTA_DismountTurret", [&](Kelto_Chunk_Stream& x) { pxDismount->WriteToChunkStream(x); },
         [&](Kelto_Chunk_Stream& x) { return pxDismount->ReadFromChunkStream(x); }},
        {"Talmor_BehaviourParams_BTA_MountTurret", [&](Kelto_Chunk_Stream& x) { xMountParams.WriteToChunkStream(x); },
         [&](Kelto_Chunk_Stream& x) { return xMountRead.ReadFromChunkStream(x); }},
        {"Talmor_BehaviourParams_BTA_DismountTurret", [&](Kelto_Chunk_Stream& x) { xDismountParams.WriteToChunkStream(x); },
         [&](Kelto_Chunk_Stream& x) { return xDismountRead.ReadFromChunkStream(x); }},
    };
    for (const Case& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        x.fnWrite(xOut);
        std::vector<u8> auc(static_cast<const u8*>(xOut.GetBuffer()), static_cast<const u8*>(xOut.GetBuffer()) + xOut.GetPosition());
        EXPECT_EQ(auc[0], 1u) << x.szClass;
        // The same bytes are read back under each version number. Versions 0 and 1 must both use
        // them up to the last byte, which means the two have the same length; version 2 must be
        // refused with a text naming the class.
        for (u8 ucVersion : {u8(0), u8(1), u8(2)})
        {
            auc[0] = ucVersion;
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
            Kelto_TestAssertCapture xCapture;
            EXPECT_EQ(x.fnRead(xIn), ucVersion <= 1) << x.szClass << " " << int(ucVersion);
            if (ucVersion == 2)
                EXPECT_TRUE(xCapture.Has(std::string(x.szClass) + "::ReadFromChunkStream - unhandled chunk version (2)"));
            else
                EXPECT_EQ(xIn.GetPosition(), auc.size());
        }
    }
    m_pxBrain->DestroyBehaviour(pxMount);
    m_pxBrain->DestroyBehaviour(pxDismount);
}
} // namespace
