/*
 * Tests three nodes by their type numbers: 1032 sets the fidget override, 3003 sets it at chosen
 * moments around a child, and 1011 writes the state of a knowledge entry. The first two tests
 * cover data: params and saved node state are written to a block, read back, and read again with a
 * changed version word, which must be refused with a report. The others run the nodes on an
 * ActorBrain and look at the brain's override or the entry afterwards. Tests that build nodes make
 * their own brain and destroy the nodes before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setfidgetoverride.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setknowledgestate.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_setfidgetoverride.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_behaviour_bt_base.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;
using talmor_bt_test::KnowledgeDouble;
typedef Talmor_BehaviourParams_BTA_SetFidgetOverride FidgetActionParams;
typedef Talmor_BehaviourParams_BTD_SetFidgetOverride FidgetDecoratorParams;
typedef Talmor_BehaviourParams_BTA_SetKnowledgeState KnowledgeStateParams;

// Writes a params object and reads the bytes into a fresh one of the same type.
template <class P>
bool FidgetRoundTrip(const P& xFrom, P& rxTo, std::vector<u8>* pauBytes = nullptr)
{
    // Both objects are of type P, so a field that the writer and the reader treat differently
    // shows up as a difference between xFrom and rxTo or as a failed read.
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xFrom.WriteToChunkStream(x); });
    if (pauBytes)
        *pauBytes = au;
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    return rxTo.ReadFromChunkStream(xIn);
}

// The same bytes with the class's version word raised by one.
template <class P>
bool FidgetReadNewer(const P& xFrom, P& rxTo, u32 uNewer)
{
    std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xFrom.WriteToChunkStream(x); });
    // Overwrites the first four bytes with uNewer, low byte first: 2 becomes 02 00 00 00. The rest
    // of the block stays valid, so a refusal can only come from the version. The number may also
    // be an older one, as with version 0 below.
    for (int i = 0; i < 4; ++i)
        au[i] = static_cast<u8>(uNewer >> (8 * i));
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    return rxTo.ReadFromChunkStream(xIn);
}

class FidgetKnowledgeNodeTest : public talmor_bt_test::GameNodeFixture
{
protected:
    // Returns null if the brain could not create the type, so callers check the result before they
    // use it.
    Vesk_Behaviour* Build(ActorBrain& rxBrain, u32 uType, const Vesk_BehaviourParams* pxParams)
    {
        Vesk_Behaviour* pxNode = rxBrain.CreateBehaviour(uType);
        if (pxNode)
            pxNode->HandleParams(pxParams);
        return pxNode;
    }
};

TEST_F(FidgetKnowledgeNodeTest, ParamsRoundTripTheirNewestVersionAndRefuseANewerOneWithTheirDefaults)
{
    FidgetActionParams xAction(0, 1032);
    xAction.m_iFidgetOverride = 7;
    FidgetActionParams xActionIn(0, 1032);
    ASSERT_TRUE(FidgetRoundTrip(xAction, xActionIn));
    EXPECT_EQ(xActionIn.m_iFidgetOverride, 7);

    FidgetDecoratorParams xDecorator(0, 3003);
    // Entry 1 has its flag and a value, entry 3 a value but no flag. Reading both back shows that
    // a value is saved even when its flag is off, and that the two arrays are not mixed up.
    xDecorator.m_abApply[1] = true;
    xDecorator.m_aiOverride[1] = 5;
    xDecorator.m_aiOverride[3] = 9;
    FidgetDecoratorParams xDecoratorIn(0, 3003);
    ASSERT_TRUE(FidgetRoundTrip(xDecorator, xDecoratorIn));
    EXPECT_TRUE(xDecoratorIn.m_abApply[1]);
    EXPECT_FALSE(xDecoratorIn.m_abApply[3]);
    EXPECT_EQ(xDecoratorIn.m_aiOverride[1], 5);
    EXPECT_EQ(xDecoratorIn.m_aiOverride[3], 9);

    KnowledgeStateParams xKnowledge(0, 1011);
    xKnowledge.m_xKnowledgeID = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(static_cast<s32>(12)));
    xKnowledge.m_xKnowledgeState = Kelto_Any_Enumeration(3, KnowledgeStateParams::uKNOWLEDGE_STATE_ENUMERATION);
    KnowledgeStateParams xKnowledgeIn(0, 1011);
    ASSERT_TRUE(FidgetRoundTrip(xKnowledge, xKnowledgeIn));
    EXPECT_EQ(xKnowledgeIn.m_xKnowledgeID.GetSource(), VESK_METAVALUE_SOURCE_CONSTANT);
    // The state is held as a general value, so it has to be taken out as an enumeration before its
    // number can be compared.
    Kelto_Any_Enumeration xState;
    ASSERT_TRUE(xKnowledgeIn.m_xKnowledgeState.GetValue(xState));
    EXPECT_EQ(xState.m_iValue, 3);

    // fnRead tries the altered block and fnAtDefaults then looks at the object it was read into,
    // so the second must be called after the first.
    struct Case
    {
        const char* szReport;
        std::function<bool()> fnRead;
        std::function<bool()> fnAtDefaults;
    };
    // These live outside the table because its lambdas capture them by reference: the read and the
    // check on defaults must see the same object.
    FidgetActionParams xActionNewer(0, 1032);
    FidgetDecoratorParams xDecoratorNewer(0, 3003);
    KnowledgeStateParams xKnowledgeNewer(0, 1011);
    // The version used is the first one that each class does not know. For the fidget action that
    // is 2, since 0 is obsolete and 1 is what it writes; for the other two it is 1.
    const Case axCases[] = {
        {"Talmor_BehaviourParams_BTA_SetFidgetOverride::ReadFromChunkStream - unhandled chunk version (2)",
         [&] { return FidgetReadNewer(xAction, xActionNewer, 2); }, [&] { return xActionNewer.m_iFidgetOverride == -1; }},
        {"Incorrect chunk version 1\n", [&] { return FidgetReadNewer(xDecorator, xDecoratorNewer, 1); },
         [&] { return !xDecoratorNewer.m_abApply[1] && xDecoratorNewer.m_aiOverride[1] == -1; }},
        {"Talmor_BehaviourParams_BTA_SetKnowledgeState::ReadFromChunkStream - unhandled chunk version (1)",
         [&] { return FidgetReadNewer(xKnowledge, xKnowledgeNewer, 1); },
         [&] { return xKnowledgeNewer.m_xKnowledgeID.GetSource() == VESK_METAVALUE_SOURCE_BLACKBOARD; }},
    };
    for (const Case& c : axCases)
    {
        // A new capture for each case, so that a report from the previous case cannot satisfy the
        // check.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(c.fnRead()) << c.szReport;
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        // A refused block must leave no values behind. xAction was written with 7, yet the object
        // it was read into must still hold -1.
        EXPECT_TRUE(c.fnAtDefaults()) << c.szReport;
    }
    // Version 0 of the action's block is obsolete.
    Kelto_TestAssertCapture xReports;
    // An old version takes the same route through the helper but ends in a different report from
    // that of an unknown one.
    EXPECT_FALSE(FidgetReadNewer(xAction, xActionNewer, 0));
    EXPECT_TRUE(xReports.Has("This chunk version (0) is no longer supported outside tools"));
}

TEST_F(FidgetKnowledgeNodeTest, SavedStateBlocksRoundTripAndAnUnknownVersionIsRefused)
{
    ActorBrain xBrain(&m_xOwner);
    struct Case
    {
        u32 uType;
        u32 uUnknown;
        const char* szReport;
    };
    const Case axCases[] = {
        {1032, 2, "Talmor_Behaviour_BTA_SetFidgetOverride::ReadFromChunkStream - unhandled chunk version (2)"},
        {3003, 2, "Talmor_Behaviour_BTD_SetFidgetOverride::ReadFromChunkStream - unhandled chunk version (2)"},
        {1011, 1, "Talmor_Behaviour_BTA_SetKnowledgeState::ReadFromChunkStream - unhandled chunk version (1)"},
    };
    for (const Case& c : axCases)
    {
        // The node gets no params here, so its saved state must be writable and readable without
        // them.
        Vesk_Behaviour* pxNode = xBrain.CreateBehaviour(c.uType);
        ASSERT_NE(pxNode, nullptr);
        std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { pxNode->WriteToChunkStream(x); });
        {
            Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
            EXPECT_TRUE(pxNode->ReadFromChunkStream(xIn)) << c.uType;
            // The position must end at the size of the block, or whatever follows a node's state
            // in a larger stream would be read from the wrong place.
            EXPECT_EQ(xIn.GetPosition(), au.size()) << c.uType;
        }
        // Changes the low byte of the leading version word only. The number in the expected report
        // confirms that this gives the wanted version.
        au[0] = static_cast<u8>(c.uUnknown);
        Kelto_TestAssertCapture xReports;
        // A new stream, so that reading begins at the version word again.
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_FALSE(pxNode->ReadFromChunkStream(xIn)) << c.uType;
        EXPECT_TRUE(xReports.Has(c.szReport)) << xReports.Text();
        xBrain.DestroyBehaviour(pxNode);
    }
}

TEST_F(FidgetKnowledgeNodeTest, TheFidgetActionSetsTheOverrideAndFinishes)
{
    ActorBrain xBrain(&m_xOwner);
    FidgetActionParams xParams(0, 1032);
    xParams.m_iFidgetOverride = 6;
    Vesk_Behaviour* pxNode = Build(xBrain, 1032, &xParams);
    ASSERT_NE(pxNode, nullptr);
    // The whole action happens in Start: the override is set and the node finished without an
    // update.
    EXPECT_TRUE(pxNode->Start());
    EXPECT_EQ(xBrain.GetFidgetOverride(), 6);
    EXPECT_TRUE(pxNode->IsFinished());
    EXPECT_FALSE(pxNode->HasFailed());
    xBrain.DestroyBehaviour(pxNode);

    // Parameters of another type: refused, nothing set.
    FidgetDecoratorParams xWrong(0, 3003);
    // Clears the 6 that the first node left on the brain. Otherwise the check after the refused
    // start could not tell an untouched override from one set again.
    xBrain.SetFidgetOverride(-1);
    pxNode = Build(xBrain, 1032, &xWrong);
    EXPECT_FALSE(pxNode->Start());
    EXPECT_EQ(xBrain.GetFidgetOverride(), -1);
    xBrain.DestroyBehaviour(pxNode);
}

TEST_F(FidgetKnowledgeNodeTest, TheFidgetDecoratorAppliesItsMomentsAroundItsChild)
{
    // auApply lists the moments whose flag is on. An iAfterStart of -1 means that the override was
    // not touched, since each case has a new brain.
    struct Case
    {
        const char* szName;
        std::vector<u32> auApply;
        int iChild; // -1 none, 0 fails at once, 1 keeps running
        s32 iAfterStart;
        bool bFinishedAfterStart;
        bool bFailedAfterStart;
        s32 iAfterStop;
    };
    // Moment m sets the override to 10 + m.
    const Case axCases[] = {
        {"only the stop flag", {1}, -1, -1, true, false, 11},
        {"a child failing at once: start, then failed", {0, 3}, 0, 13, true, true, 13},
        {"a child failing at once: start only", {0}, 0, 10, true, true, 10},
        {"a running child", {0, 2, 3}, 1, 10, false, false, 10},
        {"a running child with the stop flag", {1}, 1, -1, false, false, 11},
    };
    for (const Case& c : axCases)
    {
        ActorBrain xBrain(&m_xOwner);
        FidgetDecoratorParams xParams(0, 3003);
        // Every moment gets its value, flagged or not, so one that is applied without its flag
        // would show as an unexpected number.
        for (u32 u = 0; u < FidgetDecoratorParams::NUM_MOMENTS; ++u)
            xParams.m_aiOverride[u] = 10 + static_cast<s32>(u);
        for (u32 u : c.auApply)
            xParams.m_abApply[u] = true;
        // Declared outside the branch so that the child's params outlive the child, which is
        // handed a plain pointer to them.
        std::unique_ptr<Vesk_BehaviourParams> pxChildParams;
        Vesk_Behaviour* pxNode = Build(xBrain, 3003, &xParams);
        ASSERT_NE(pxNode, nullptr);
        if (c.iChild >= 0)
        {
            const u32 uChildType = c.iChild == 0 ? VESK_BT_TYPE_BTC_FALSE : VESK_BT_TYPE_BTC_TRUE;
            pxChildParams.reset(Vesk_BehaviourParams::Create(uChildType, uChildType));
            // Keep running is what separates the two children: the True condition stays active
            // after its test, while the False one fails within the decorator's Start.
            static_cast<Vesk_BehaviourParams_BTC_Base*>(pxChildParams.get())->SetKeepRunning(c.iChild == 1);
            Vesk_Behaviour* pxChild = Build(xBrain, uChildType, pxChildParams.get());
            ASSERT_NE(pxChild, nullptr);
            pxNode->AddChild(pxChild);
        }
        // Start returns true even when the child fails at once. The failure is seen through
        // IsFinished and HasFailed, not through the return value.
        EXPECT_TRUE(pxNode->Start()) << c.szName;
        EXPECT_EQ(xBrain.GetFidgetOverride(), c.iAfterStart) << c.szName;
        EXPECT_EQ(pxNode->IsFinished(), c.bFinishedAfterStart) << c.szName;
        EXPECT_EQ(pxNode->HasFailed(), c.bFailedAfterStart) << c.szName;
        pxNode->Update(0.1f);
        EXPECT_EQ(xBrain.GetFidgetOverride(), c.iAfterStart) << c.szName << ": nothing new while the child runs";
        pxNode->Stop();
        xBrain.DestroyBehaviour(pxNode);
        // Read after the node is destroyed: the override belongs to the brain, and the decorator
        // does not put the old value back.
        EXPECT_EQ(xBrain.GetFidgetOverride(), c.iAfterStop) << c.szName << ": kept after the decorator has gone";
    }
}

TEST_F(FidgetKnowledgeNodeTest, TheKnowledgeStateActionWritesAKnownEntryAndFailsOtherwise)
{
    KnowledgeDouble* pxKnowledge = new KnowledgeDouble;
    // The double keeps a pointer to this local entry, so the test sees directly what the node
    // writes. It is declared before the brain and therefore outlives it.
    Vesk_Project_Knowledge xEntry;
    xEntry.m_iKnowledgeID = 12;
    xEntry.m_iState = 1;
    pxKnowledge->m_apxEntries.push_back(&xEntry);
    ActorBrain xBrain(&m_xOwner, pxKnowledge);
    xBrain.Initialise();
    struct Case
    {
        const char* szName;
        Vesk_MetaValue xID;
        s32 iState;
        bool bStarted;
        s32 iEntryState;
        bool bUnresolved;
    };
    // The cases share one entry and depend on their order. The first moves its state from 1 to 2,
    // and the other two expect to find that 2 unchanged, although the unknown ID asks for 3.
    const Case axCases[] = {
        {"a known entry", Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(static_cast<s32>(12))), 2, true, 2,
         false},
        {"an unknown ID", Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(static_cast<s32>(13))), 3, false, 2,
         false},
        {"an ID without a key", Vesk_MetaValue(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type(static_cast<s32>(0))), 0,
         false, 2, true},
    };
    for (const Case& c : axCases)
    {
        KnowledgeStateParams xParams(0, 1011);
        xParams.m_xKnowledgeID = c.xID;
        xParams.m_xKnowledgeState = Kelto_Any_Enumeration(c.iState, KnowledgeStateParams::uKNOWLEDGE_STATE_ENUMERATION);
        Vesk_Behaviour* pxNode = Build(xBrain, 1011, &xParams);
        ASSERT_NE(pxNode, nullptr);
        EXPECT_EQ(pxNode->Start(), c.bStarted) << c.szName;
        // The node is finished either way, so a tree does not wait for it. Only HasFailed tells
        // the outcomes apart.
        EXPECT_TRUE(pxNode->IsFinished()) << c.szName;
        EXPECT_EQ(pxNode->HasFailed(), !c.bStarted) << c.szName;
        EXPECT_EQ(xEntry.m_iState, c.iEntryState) << c.szName;
        // The error is added only if the ID gives no value. ID 13 resolves but matches no entry,
        // so that start fails while the text stays plain.
        Kelto_String sText;
        static_cast<Vesk_Behaviour_BT_Base*>(pxNode)->GetDebugText(sText);
        EXPECT_EQ(std::string(sText.GetString()),
                  std::string("A: Set Knowledge State") +
                      (c.bUnresolved ? " - ERROR - can't resolve knowledge ID to a value" : ""));
        pxNode->Stop();
        xBrain.DestroyBehaviour(pxNode);
    }
}
} // namespace
