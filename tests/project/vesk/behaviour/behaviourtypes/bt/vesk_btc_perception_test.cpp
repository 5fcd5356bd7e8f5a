/*
 * Checks two conditions that answer from outside the tree: one from a static flag set by a console
 * command, the other by asking a viewer's brain whether it knows a target. The fixture brings up a
 * console with test input and output, and a helper runs a command line and returns what it
 * printed. Viewers are owners with a GUID and a brain on them; the condition reaches the brain
 * through the GUID in its params. One brain subclass records each question put to it, which shows
 * when nothing was asked.
 */
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_cansee.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_cansee.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_hasthreat.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

using namespace vesk_bt_test;

namespace
{
// The console's callback is a free function and cannot reach the fixture, so the lines gather in
// this one list; Run clears it before each command.
std::vector<std::string>& PerceptionLines()
{
    static std::vector<std::string> s_as;
    return s_as;
}

void PerceptionCollect(const Kelto_UnicodeChar* wszLine)
{
    PerceptionLines().push_back(Kelto_ToUTF8(wszLine));
}

// A viewer brain that knows what the test says and records what it was asked.
class KnowingBrain : public BTTestBrain
{
public:
    explicit KnowingBrain(Vesk_BrainOwner* pxOwner) : BTTestBrain(pxOwner) {}
    bool HasKnowledgeOf(u32 uGuid, f32 fTime) override
    {
        // Recorded before answering, so an unknown target counts as a question too, and both lists
        // stay the same length.
        m_auAsked.push_back(uGuid);
        m_afTimes.push_back(fTime);
        return uGuid == m_uKnown;
    }
    u32 m_uKnown = 999;
    std::vector<u32> m_auAsked;
    std::vector<f32> m_afTimes;
};

class PerceptionTest : public BTFixture
{
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        // The factory has to be in place before Initialise, which brings the console up with it.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
    }
    void TearDown() override
    {
        BTFixture::TearDown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    std::vector<std::string> Run(const std::string& sLine)
    {
        PerceptionLines().clear();
        // Kept in a named string because the console is given a pointer into it. The lines are
        // returned as a copy, which the next Run cannot clear.
        const std::u16string sWide = Kelto_ToWide(sLine);
        Kelto_CommandConsole::ExecuteLineAllAccess(sWide.c_str(), nullptr, &PerceptionCollect);
        return PerceptionLines();
    }
    static bool Said(const std::vector<std::string>& as, const std::string& s)
    {
        for (const std::string& x : as)
            if (x.find(s) != std::string::npos)
                return true;
        return false;
    }
    Vesk_Behaviour_BTC_Base* CanSee(const Vesk_MetaValue& xViewer, const Vesk_MetaValue& xTarget)
    {
        auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_CanSee*>(Node(VESK_BT_TYPE_BTC_CAN_SEE));
        pxParams->m_xViewer = xViewer;
        pxParams->m_xTarget = xTarget;
        return static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxParams));
    }
    static Vesk_MetaValue PerceptionObject(u32 uGuid)
    {
        return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(uGuid)));
    }
};

// Two behaviours are built because the flag is static: one command changes the answer of both. It
// is set to 0 first, since its value at the start is not assumed.
TEST_F(PerceptionTest, TheConsoleFlagDecidesEveryFrameworkHasThreatAndIsRegisteredOnce)
{
    EXPECT_FALSE(Kelto_CommandConsole::CmdExists(u"AI.Actor.SetHasThreat")) << "registered by the first behaviour";
    auto* pxFirst = static_cast<Vesk_Behaviour_BTC_Base*>(Build(Node(VESK_BT_TYPE_BTC_HAS_THREAT)));
    auto* pxSecond = static_cast<Vesk_Behaviour_BTC_Base*>(Build(Node(VESK_BT_TYPE_BTC_HAS_THREAT)));
    ASSERT_TRUE(Kelto_CommandConsole::CmdExists(u"AI.Actor.SetHasThreat"));
    EXPECT_TRUE(Said(Run("AI.Actor.SetHasThreat 0"), "Has Threat: Off"));
    EXPECT_FALSE(pxFirst->Test(VESK_TEST_REASON_EVALUATE));

    EXPECT_TRUE(Said(Run("AI.Actor.SetHasThreat 1"), "Has Threat: On"));
    EXPECT_TRUE(pxFirst->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_TRUE(pxSecond->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_TRUE(Said(Run("AI.Actor.SetHasThreat"), "Has Threat: On")) << "no parameter: printed, unchanged";
    EXPECT_TRUE(Vesk_Behaviour_BTC_HasThreat::GetHasThreat());
    EXPECT_TRUE(Said(Run("AI.Actor.SetHasThreat 0"), "Has Threat: Off"));
    EXPECT_FALSE(pxSecond->Test(VESK_TEST_REASON_EVALUATE));
}

TEST_F(PerceptionTest, CanSeeAsksTheViewersBrainAndNeedsOne)
{
    // Owners are declared before their brains are made, and the brains are deleted at the end of
    // the body, before the owners go out of scope.
    vesk_test::DoubleOwner xViewerOwner;
    xViewerOwner.m_uGuid = 4100;
    KnowingBrain* pxViewer = new KnowingBrain(&xViewerOwner);
    pxViewer->m_uKnown = 4200;
    vesk_test::DoubleOwner xPlainOwner;
    xPlainOwner.m_uGuid = 4300;
    BTTestBrain* pxPlain = new BTTestBrain(&xPlainOwner);

    auto* pxParams = static_cast<Vesk_BehaviourParams_BTC_CanSee*>(Node(VESK_BT_TYPE_BTC_CAN_SEE));
    f32 fTime = 0.0f;
    EXPECT_TRUE(pxParams->m_xTime.GetValueAny().GetValue(fTime));
    EXPECT_EQ(fTime, 1.0f) << "the default seconds";
    // Used only to read the default time and never passed to Build, so the test deletes it itself.
    delete pxParams;

    struct Case
    {
        const char* szName;
        u32 uViewer, uTarget;
        bool bResult;
    } axCases[] = {
        {"viewer without a brain", 4999, 4200, false},
        {"no viewer", 999, 4200, false},
        {"plain framework brain", 4300, 4200, false},
        {"knowing brain, known target", 4100, 4200, true},
        {"knowing brain, other target", 4100, 4201, false},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_BTC_Base* pxCanSee = CanSee(PerceptionObject(xCase.uViewer), PerceptionObject(xCase.uTarget));
        EXPECT_EQ(pxCanSee->Test(VESK_TEST_REASON_EVALUATE), xCase.bResult) << xCase.szName;
        // Not seeing is an ordinary answer; even a viewer without a brain leaves the failed bit
        // clear.
        EXPECT_FALSE(pxCanSee->HasFailed()) << xCase.szName;
    }
    // Two of the five cases have viewer 4100, hence two questions. The ASSERT also guards the
    // index in the next line.
    ASSERT_EQ(pxViewer->m_auAsked.size(), 2u);
    EXPECT_EQ(pxViewer->m_afTimes[0], 1.0f);

    // The seconds are handed through; an unresolvable target asks nothing.
    auto* pxTimed = static_cast<Vesk_BehaviourParams_BTC_CanSee*>(Node(VESK_BT_TYPE_BTC_CAN_SEE));
    pxTimed->m_xViewer = PerceptionObject(4100);
    pxTimed->m_xTarget = PerceptionObject(4200);
    pxTimed->m_xTime.SetConstant(2.5f);
    EXPECT_TRUE(static_cast<Vesk_Behaviour_BTC_Base*>(Build(pxTimed))->Test(VESK_TEST_REASON_EVALUATE));
    EXPECT_EQ(pxViewer->m_afTimes.back(), 2.5f);
    EXPECT_FALSE(CanSee(PerceptionObject(4100), Vesk_MetaValue())->Test(VESK_TEST_REASON_EVALUATE));
    // Two from the table and one with 2.5 seconds make 3; the unset target never reached the
    // brain.
    EXPECT_EQ(pxViewer->m_auAsked.size(), 3u);
    delete pxPlain;
    delete pxViewer;
}

TEST_F(PerceptionTest, CanSeeBlocksDropTheirOldCopiesAndRefuseLaterVersions)
{
    Vesk_Behaviour_BTC_Base* pxCanSee = CanSee(PerceptionObject(4100), PerceptionObject(4200));
    Kelto_Chunk_Memory_Stream xNewest(64, true);
    pxCanSee->WriteToChunkStream(xNewest);
    Kelto_TestBytes xBase;
    // Past the version word the newest block is the base block and nothing else, so cutting 4
    // bytes leaves just that.
    xBase.Raw(static_cast<const u8*>(xNewest.GetBuffer()) + 4, xNewest.GetPosition() - 4);
    Kelto_Chunk_Memory_Stream xMetaOut(64, true);
    PerceptionObject(7).WriteToChunkStream(xMetaOut);
    Kelto_TestBytes xMeta;
    xMeta.Raw(xMetaOut.GetBuffer(), xMetaOut.GetPosition());

    Kelto_TestBytes xV0;
    // Version 0 has three meta values behind the base. The last word is not part of the block: a
    // reader that skips exactly the three stops 4 bytes before the end.
    xV0.U32(0).Bytes(xBase.Get()).Bytes(xMeta.Get()).Bytes(xMeta.Get()).Bytes(xMeta.Get()).U32(0xABCD1234u);
    Kelto_Chunk_Memory_Stream xIn(xV0.Size(), static_cast<const void*>(xV0.Get().data()));
    ASSERT_TRUE(pxCanSee->ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetPosition(), xV0.Size() - 4);

    Kelto_TestAssertCapture xReports;
    Kelto_TestBytes xV2;
    xV2.U32(2).Bytes(xBase.Get());
    Kelto_Chunk_Memory_Stream xLater(xV2.Size(), static_cast<const void*>(xV2.Get().data()));
    EXPECT_FALSE(pxCanSee->ReadFromChunkStream(xLater));
    EXPECT_TRUE(xReports.Has("ReadFromChunkStream - unhandled chunk version (2)"));
    EXPECT_EQ(xLater.GetPosition(), 4u);
}
} // namespace
