#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_timesystem.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_clocktrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
const u32 LOGICTRIGGERS_GUID = 24000;
typedef Kelto_ServerEntity_CountedTrigger Counted;
typedef Kelto_ServerEntity_SplitterBlock Splitter;

struct CountedOutput
{
    u32 uID;
    s32 iCount;
    u16 usBlock;
    u16 usFlags;
};

std::vector<u8> CountedChunk(const std::vector<CountedOutput>& axOutputs, bool bActive = true, s32 iVersion = 3,
                             s32 iCounter = 0, s32 iExtra = 0, u32 uCount = 0xFFFFFFFF)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        TriggerParts(x, bActive, false);
        x << iVersion << iCounter << (uCount == 0xFFFFFFFF ? (u32)axOutputs.size() : uCount);
        for (const CountedOutput& o : axOutputs)
            x << o.uID << o.iCount << o.usBlock << o.usFlags;
        x << iExtra;
    });
}

void MessageLogictriggers(u16 usID, u32 uTo, const std::vector<u8>& aucData)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.data());
    pxMessage->SetToGuid(uTo);
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    Kelto_Network::SendMessage(pxMessage, true, false);
}

std::vector<u8> Counter(s32 iValue, bool bSend, bool bFromPrevious)
{
    std::vector<u8> auc(6);
    std::memcpy(auc.data(), &iValue, 4);
    auc[4] = bSend;
    auc[5] = bFromPrevious;
    return auc;
}

std::vector<u8> WordLogictriggers(u32 u)
{
    std::vector<u8> auc(4);
    std::memcpy(auc.data(), &u, 4);
    return auc;
}

class LogicTriggerTest : public TriggerFixture
{
protected:
    Counted* MakeCounted(const std::vector<u8>& aucChunk, u32 uGuid = LOGICTRIGGERS_GUID)
    {
        Counted* px = static_cast<Counted*>(Counted::Create(uGuid));
        Read(*px, aucChunk);
        px->PostLoadInitialise();
        return px;
    }
};
} // namespace

TEST_F(LogicTriggerTest, CountedOutputsFireWhenTheCounterPassesThem)
{
    const u16 E = Counted::OUTPUT_ENABLED, R = Counted::OUTPUT_REPEAT;
    Counted* px = MakeCounted(CountedChunk({{1, 1, 0, E}, {2, 2, 1, E}, {3, 3, 2, E}}));
    for (int i = 0; i < 4; ++i)
        kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(px->GetCounter(), 4);

    struct Case
    {
        s32 iStart, iAmount;
        bool bFromPrevious;
        std::vector<u16> ausBlocks;
        s32 iCounter;
    } axCases[] = {
        {0, 2, true, {0, 1}, 2},
        {0, 2, false, {1}, 2},
        {3, -5, true, {3, 0, 1}, 0},
    };
    for (const Case& c : axCases)
    {
        Counted* pxCase = MakeCounted(CountedChunk({{9, 0, 3, E}, {1, 1, 0, E}, {2, 2, 1, E}}, true, 3, c.iStart), LOGICTRIGGERS_GUID + 1);
        MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER, LOGICTRIGGERS_GUID + 1, Counter(c.iAmount, true, c.bFromPrevious));
        EXPECT_EQ(pxCase->GetCounter(), c.iCounter) << c.iStart << " + " << c.iAmount;
        std::vector<u16> ausExpected = c.ausBlocks;
        if (c.iAmount > 0)
            ausExpected.erase(std::remove(ausExpected.begin(), ausExpected.end(), (u16)3), ausExpected.end());
        EXPECT_EQ(TakeBlocks(), ausExpected) << c.iStart << " + " << c.iAmount;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        new TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
        static_cast<TestServerEntity*>(Kelto_Entity_System::FindServerEntity(RECORDER, false))->m_pfnOnMessage =
            [](TestServerEntity*, Kelto_Message* pxMessage) {
                if (pxMessage->GetID() >= FIRST_EVENT_MESSAGE)
                    Arrived().push_back(pxMessage->GetID());
            };
    }

    // Set may go negative, untrigger never does; a repeating output fires on every crossing.
    Counted* pxRepeat = MakeCounted(CountedChunk({{5, 2, 4, (u16)(E | R)}}), LOGICTRIGGERS_GUID + 2);
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID + 2, Counter(-3, false, false));
    EXPECT_EQ(pxRepeat->GetCounter(), -3);
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID + 2, Counter(0, false, false));
    kelto_network_test::Send(KELTO_MSG_UNTRIGGER, LOGICTRIGGERS_GUID + 2, KELTO_GUID_SERVER);
    EXPECT_EQ(pxRepeat->GetCounter(), 0);
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID + 2, Counter(3, true, true));
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID + 2, Counter(1, true, true));
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID + 2, Counter(2, true, true));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{4, 4, 4}));

    // Lowering a threshold onto the counter fires it; raising fires nothing.
    Counted* pxMoved = MakeCounted(CountedChunk({{7, 5, 0, E}, {8, 1, 1, E}}, true, 3, 3), LOGICTRIGGERS_GUID + 3);
    std::vector<u8> aucRaise = WordLogictriggers(8);
    const std::vector<u8> aucTen = WordLogictriggers(10);
    aucRaise.insert(aucRaise.end(), aucTen.begin(), aucTen.end());
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT, LOGICTRIGGERS_GUID + 3, aucRaise);
    std::vector<u8> aucLower = WordLogictriggers(7);
    const std::vector<u8> aucTwo = WordLogictriggers(2);
    aucLower.insert(aucLower.end(), aucTwo.begin(), aucTwo.end());
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT, LOGICTRIGGERS_GUID + 3, aucLower);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0}));
    EXPECT_EQ(pxMoved->GetOutput(0).m_iTriggerCount, 2);
    EXPECT_FALSE(pxMoved->GetOutput(0).m_usFlags & E) << "not repeating: disabled once fired";

    // Inactive: 48 and 86 count but fire nothing, and activation later fires nothing.
    Counted* pxInactive = MakeCounted(CountedChunk({{1, 1, 0, E}, {2, 2, 1, E}}, false), LOGICTRIGGERS_GUID + 4);
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER, LOGICTRIGGERS_GUID + 4, Counter(2, true, true));
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID + 4, Counter(1, true, true));
    EXPECT_EQ(pxInactive->GetCounter(), 1);
    kelto_network_test::Send(KELTO_MSG_ACTIVATE, LOGICTRIGGERS_GUID + 4, KELTO_GUID_SERVER);
    EXPECT_TRUE(TakeBlocks().empty());

    // Short data is ignored (and answered handled).
    Kelto_TestAssertCapture xCapture;
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER, LOGICTRIGGERS_GUID + 4, WordLogictriggers(5));
    EXPECT_EQ(pxInactive->GetCounter(), 1);
    EXPECT_TRUE(xCapture.Has("needed; dropped")) << xCapture.Text();
}

TEST_F(LogicTriggerTest, TheCountersLowestAndHighestValuesCountWithoutWrapping)
{
    const u16 E = Counted::OUTPUT_ENABLED, R = Counted::OUTPUT_REPEAT;
    const s32 iLowest = INT32_MIN, iHighest = INT32_MAX;
    Counted* px = MakeCounted(CountedChunk({{1, iLowest, 0, (u16)(E | R)}, {2, iHighest, 1, (u16)(E | R)}, {3, 0, 2, (u16)(E | R)}}));
    // Set to the lowest value: the step below it has no 32-bit value, and the output there fires.
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID, Counter(iLowest, true, false));
    EXPECT_EQ(px->GetCounter(), iLowest);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0}));
    // Untriggered from there it is raised to 0, firing nothing.
    kelto_network_test::Send(KELTO_MSG_UNTRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_EQ(px->GetCounter(), 0);
    EXPECT_TRUE(TakeBlocks().empty());
    // The highest value: reached by a set, it stays there when triggered again.
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID, Counter(iHighest, true, false));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1}));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_EQ(px->GetCounter(), iHighest);
    EXPECT_TRUE(TakeBlocks().empty());
    // Added to, it stays there too, and a step from just below it fires the output once.
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, LOGICTRIGGERS_GUID, Counter(iHighest - 1, false, false));
    MessageLogictriggers(KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER, LOGICTRIGGERS_GUID, Counter(5, true, true));
    EXPECT_EQ(px->GetCounter(), iHighest);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1}));
}

TEST_F(LogicTriggerTest, CountedTriggerChunks)
{
    const u16 E = Counted::OUTPUT_ENABLED;
    // Version 2: obsolete block references are dropped; 0 and 1 are refused.
    Counted* pxV2 = MakeCounted(CountedChunk({{1, 1, 0, E}}, true, 2), LOGICTRIGGERS_GUID);
    EXPECT_EQ(pxV2->GetNumberOfOutputs(), 1u);
    EXPECT_FALSE(pxV2->GetOutput(0).m_xBlock.IsSet());
    EXPECT_FALSE(pxV2->IsInUpdatableList());
    for (s32 iVersion : {0, 1})
    {
        Kelto_TestAssertCapture xCapture;
        Counted* px = MakeCounted(CountedChunk({{1, 1, 0, E}}, true, iVersion), LOGICTRIGGERS_GUID + 1 + (u32)iVersion);
        EXPECT_EQ(px->GetNumberOfOutputs(), 0u);
        EXPECT_TRUE(xCapture.Has("of counted trigger no longer supported")) << iVersion;
    }
    // Counts the chunk cannot hold, and a negative extra count, are refused.
    struct Case
    {
        u32 uCount;
        s32 iExtra;
        const char* szReport;
    } axCases[] = {{1000, 0, "do not fit in its chunk"}, {1, -4, "extra bytes refused"}, {1, 1000, "extra bytes refused"}};
    for (const Case& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        Counted* px = MakeCounted(CountedChunk({{1, 1, 0, E}}, true, 3, 0, c.iExtra, c.uCount),
                                  LOGICTRIGGERS_GUID + 10 + (u32)(&c - axCases));
        (void)px;
        EXPECT_TRUE(xCapture.Has(c.szReport)) << c.uCount << " " << c.iExtra;
    }
    // Round trip.
    Counted* pxFull = MakeCounted(CountedChunk({{1, 1, 0, E}, {2, 7, 3, 6}}, true, 3, 5), LOGICTRIGGERS_GUID + 20);
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { pxFull->WriteToChunkStream(x); });
    Counted* pxCopy = MakeCounted(auc, LOGICTRIGGERS_GUID + 21);
    ASSERT_EQ(pxCopy->GetNumberOfOutputs(), 2u);
    EXPECT_EQ(pxCopy->GetCounter(), 5);
    EXPECT_EQ(pxCopy->GetOutput(1).m_iTriggerCount, 7);
    EXPECT_EQ(pxCopy->GetOutput(1).m_usFlags, 6);
    EXPECT_EQ(pxCopy->GetOutput(1).m_xBlock.m_usIndex, 3);
}

TEST_F(LogicTriggerTest, LogicTriggersCombineTheirInputs)
{
    auto Make = [](u32 uGuid, u32 uType, const std::vector<std::pair<u32, u32>>& axInputs, u32 uFlags, bool bActive) {
        Kelto_ServerEntity_LogicTrigger* px =
            static_cast<Kelto_ServerEntity_LogicTrigger*>(Kelto_ServerEntity_LogicTrigger::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << (s32)4;
            ServerEntityPart(x, bActive, false);
            x << (s32)3 << uType << (u32)axInputs.size() << (u16)0 << (u16)1 << uFlags;
            for (const auto& xInput : axInputs)
                x << xInput.first << xInput.second;
            x << (s32)0;
        }));
        px->PostLoadInitialise();
        return px;
    };
    // AND over A on, B off: triggering sends block-if-false (1); B on sends block-if-true (0) at once.
    Make(LOGICTRIGGERS_GUID, 0, {{10, 1}, {11, 0}}, 1, true);
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    MessageLogictriggers(KELTO_MSG_SET_INPUT_ON, LOGICTRIGGERS_GUID, WordLogictriggers(11));
    MessageLogictriggers(KELTO_MSG_SET_INPUT_ON, LOGICTRIGGERS_GUID, WordLogictriggers(11));
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{1, 0})) << "the same state again sends nothing";
    Make(LOGICTRIGGERS_GUID + 1, 0, {{10, 1}, {11, 0}}, 0, true);
    MessageLogictriggers(KELTO_MSG_SET_INPUT_ON, LOGICTRIGGERS_GUID + 1, WordLogictriggers(11));
    EXPECT_TRUE(TakeBlocks().empty()) << "flags bit 0 clear";

    // XOR of three on is true, one off makes it false; duplicate ids change the first.
    Kelto_ServerEntity_LogicTrigger* pxXor = Make(LOGICTRIGGERS_GUID + 2, 2, {{1, 1}, {2, 1}, {3, 0}, {3, 0}}, 1, true);
    EXPECT_FALSE(pxXor->Evaluate());
    MessageLogictriggers(KELTO_MSG_SET_INPUT_ON, LOGICTRIGGERS_GUID + 2, WordLogictriggers(3));
    EXPECT_EQ(pxXor->GetInput(2).m_uState, 1u);
    EXPECT_EQ(pxXor->GetInput(3).m_uState, 0u) << "only the first of two inputs with one id";
    EXPECT_TRUE(pxXor->Evaluate());
    Kelto_ServerEntity_LogicTrigger* pxXor3 = Make(LOGICTRIGGERS_GUID + 3, 2, {{1, 1}, {2, 1}, {3, 1}}, 1, true);
    EXPECT_TRUE(pxXor3->Evaluate());
    MessageLogictriggers(KELTO_MSG_SET_INPUT_OFF, LOGICTRIGGERS_GUID + 3, WordLogictriggers(2));
    EXPECT_FALSE(pxXor3->Evaluate());
    TakeBlocks();

    // No inputs: false. Inactive: records, sends nothing, and activation sends nothing.
    Kelto_ServerEntity_LogicTrigger* pxEmpty = Make(LOGICTRIGGERS_GUID + 4, 1, {}, 1, true);
    EXPECT_FALSE(pxEmpty->Evaluate());
    Kelto_ServerEntity_LogicTrigger* pxOff = Make(LOGICTRIGGERS_GUID + 5, 1, {{1, 0}}, 1, false);
    MessageLogictriggers(KELTO_MSG_SET_INPUT_ON, LOGICTRIGGERS_GUID + 5, WordLogictriggers(1));
    EXPECT_TRUE(pxOff->Evaluate());
    kelto_network_test::Send(KELTO_MSG_ACTIVATE, LOGICTRIGGERS_GUID + 5, KELTO_GUID_SERVER);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{}));
}

namespace
{
std::vector<u8> SplitterChunk(u32 uFlags, const std::vector<std::pair<u16, u32>>& axOutputs, s32 iVersion = 7,
                              f32 fMin = 0.0f, f32 fMax = 0.0f)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        ServerEntityPart(x, true, false);
        x << iVersion << uFlags << (u32)axOutputs.size();
        const bool bTimers = !axOutputs.empty() && (uFlags & Splitter::FLAG_RANDOM_DELAY) &&
                             !(uFlags & Splitter::FLAG_DELAY_IN_QUEUE);
        u16 usBlock = 0;
        for (const auto& xOutput : axOutputs)
        {
            x << usBlock++ << xOutput.first << xOutput.second;
            if (bTimers)
                x << 0.0f;
        }
        if (iVersion >= 3)
            x << fMin << fMax;
        if (iVersion >= 4)
            x << 0u;
        if (iVersion >= 5)
            x << (s32)0;
    });
}

Splitter* MakeSplitter(u32 uGuid, const std::vector<u8>& auc)
{
    Splitter* px = static_cast<Splitter*>(Splitter::Create(uGuid));
    Read(*px, auc);
    px->PostLoadInitialise();
    return px;
}
} // namespace

TEST_F(LogicTriggerTest, SplittersFanOutAllInTurnOrByWeight)
{
    MakeSplitter(LOGICTRIGGERS_GUID, SplitterChunk(0, {{1, 0}, {1, 0}, {1, 0}}));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0, 1, 2}));

    Splitter* pxTurn = MakeSplitter(LOGICTRIGGERS_GUID + 1, SplitterChunk(Splitter::FLAG_SEQUENTIAL, {{1, 0}, {0, 0}, {1, 0}}));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 1, KELTO_GUID_SERVER);
    EXPECT_EQ(pxTurn->GetNextOutput(), 1u);
    for (int i = 0; i < 3; ++i)
        kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 1, KELTO_GUID_SERVER);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0, 2, 0, 2}));

    // Weights 1 and 3: a fixed sequence under a fixed seed, about 1:3 over many.
    MakeSplitter(LOGICTRIGGERS_GUID + 2, SplitterChunk(Splitter::FLAG_RANDOM, {{1, 1}, {1, 3}}));
    Kelto_Random::Seed(77);
    for (int i = 0; i < 8; ++i)
        kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 2, KELTO_GUID_SERVER);
    const std::vector<u16> ausFirst = TakeBlocks();
    Kelto_Random::Seed(77);
    for (int i = 0; i < 8; ++i)
        kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 2, KELTO_GUID_SERVER);
    EXPECT_EQ(TakeBlocks(), ausFirst);
    u32 auCounts[2] = {0, 0};
    for (int i = 0; i < 4000; ++i)
    {
        kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 2, KELTO_GUID_SERVER);
        for (u16 us : TakeBlocks())
            ++auCounts[us];
    }
    EXPECT_NEAR((double)auCounts[1] / (double)auCounts[0], 3.0, 0.35);
    MakeSplitter(LOGICTRIGGERS_GUID + 3, SplitterChunk(Splitter::FLAG_RANDOM, {{1, 0}, {1, 0}}));
    MakeSplitter(LOGICTRIGGERS_GUID + 4, SplitterChunk(Splitter::FLAG_RANDOM, {{0, 5}, {0, 5}}));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 3, KELTO_GUID_SERVER);
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 4, KELTO_GUID_SERVER);
    EXPECT_TRUE(TakeBlocks().empty());

    // An index equal to the count is ignored; version-6 outputs have no blocks.
    Kelto_TestAssertCapture xCapture;
    MessageLogictriggers(KELTO_MSG_SPLITTER_TRIGGEROUTPUT, LOGICTRIGGERS_GUID, WordLogictriggers(3));
    EXPECT_TRUE(xCapture.Has("Output index to activate/deactivate is too large"));
    MakeSplitter(LOGICTRIGGERS_GUID + 5, SplitterChunk(0, {{1, 0}}, 6));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 5, KELTO_GUID_SERVER);
    EXPECT_TRUE(TakeBlocks().empty());
}

TEST_F(LogicTriggerTest, SplitterTimersShortenFireDisableAndCancel)
{
    const u32 uFlags = Splitter::FLAG_RANDOM_DELAY | Splitter::FLAG_DISABLE_ON_FIRE;
    Splitter* px = MakeSplitter(LOGICTRIGGERS_GUID, SplitterChunk(uFlags, {{1, 0}, {1, 0}}, 7, 0.5f, 1.0f));
    ASSERT_TRUE(px->HasOwnTimers());
    EXPECT_TRUE(px->IsInUpdatableList());
    Kelto_Random::Seed(5);
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    const f32 fFirst0 = px->GetOutputTimer(0), fFirst1 = px->GetOutputTimer(1);
    EXPECT_GE(fFirst0, 0.5f);
    EXPECT_LE(fFirst0, 1.0f);
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_LE(px->GetOutputTimer(0), fFirst0) << "a second trigger only shortens";
    EXPECT_LE(px->GetOutputTimer(1), fFirst1);
    // Cancelling output 1 stops its pending firing.
    MessageLogictriggers(KELTO_MSG_SPLITTER_DEACTIVATEOUTPUT, LOGICTRIGGERS_GUID, WordLogictriggers(1));
    EXPECT_EQ(px->GetOutputTimer(1), 0.0f);
    for (int i = 0; i < 40; ++i)
        Pass(1.0 / 32.0);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0}));
    EXPECT_FALSE(px->GetOutput(0).m_usFlags & Splitter::OUTPUT_ENABLED) << "disabled itself when it fired";
    // Deactivating the splitter cancels all countdowns.
    MessageLogictriggers(KELTO_MSG_SPLITTER_ACTIVATEOUTPUT, LOGICTRIGGERS_GUID, WordLogictriggers(0));
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_GT(px->GetOutputTimer(0), 0.0f);
    kelto_network_test::Send(KELTO_MSG_DEACTIVATE, LOGICTRIGGERS_GUID, KELTO_GUID_SERVER);
    EXPECT_EQ(px->GetOutputTimer(0), 0.0f);
}

namespace
{
// A hand that turns when told.
class Hand : public Kelto_ServerEntity_PhysicalObject
{
public:
    explicit Hand(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    Kelto_Matrix_3x3 GetOrientation() const override { return m_xOrientation; }
    void SetOrientation(const Kelto_Matrix_3x3& x) override
    {
        m_xOrientation = x;
        ++m_uTurns;
    }
    Kelto_Matrix_3x3 m_xOrientation{Kelto_Maths::IdentityMatrix3x3};
    u32 m_uTurns = 0;
};

Kelto_DateTime Time(u8 uHour, u8 uMinute, u8 uSecond)
{
    Kelto_DateTime x{};
    x.uYear = 2026;
    x.uHour = uHour;
    x.uMinute = uMinute;
    x.uSecond = uSecond;
    return x;
}
} // namespace

TEST_F(LogicTriggerTest, ClocksSignalQuartersHoursChimesAndAlarms)
{
    Kelto_DateTime xNow = Time(12, 59, 58);
    Platform_SetLocalTimeOverride(&xNow);
    new Hand(25001);
    Hand* pxMinute = new Hand(25002);
    auto Make = [](u32 uGuid, u32 uFlags, bool bChimes, f32 fInterval, s32 iVersion = 2) {
        Kelto_ServerEntity_ClockTrigger* px =
            static_cast<Kelto_ServerEntity_ClockTrigger*>(Kelto_ServerEntity_ClockTrigger::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            TriggerParts(x, true, false);
            x << iVersion << (s32)uFlags << bChimes;
            if (iVersion >= 1)
                x << (u8)0 << (u8)0 << (u8)0;
            x << fInterval << 0.0f << (s32)13 << (s32)0 << (s32)5;
            if (iVersion >= 1)
                x << 25001u << 25002u;
            for (u16 us = 0; us < 6; ++us)
                x << (u16)(us % 5);
        }));
        px->PostLoadInitialise();
        return px;
    };
    Kelto_ServerEntity_ClockTrigger* pxClock = Make(LOGICTRIGGERS_GUID, Kelto_ServerEntity_ClockTrigger::FLAG_HOUR, true, 0.5f);
    Advance(1.0);
    EXPECT_TRUE(TakeBlocks().empty());
    EXPECT_EQ(pxMinute->m_uTurns, 0u) << "hands first turn at the next change";
    xNow = Time(13, 0, 0);
    Advance(1.0);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{3}));
    EXPECT_EQ(pxMinute->m_uTurns, 1u);
    Advance(1.0);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{4})) << "one chime at one o'clock";
    EXPECT_EQ(pxClock->GetChimeState(), 0);

    // Midnight: twelve chimes, an interval apart.
    xNow = Time(0, 0, 1);
    u32 uChimes = 0;
    for (int i = 0; i < 8 * 10; ++i)
    {
        Pass(0.125);
        for (u16 us : TakeBlocks())
            uChimes += us == 4;
        if (i == 8 * 2)
        {
            EXPECT_GT(uChimes, 0u);
        }
    }
    EXPECT_EQ(uChimes, 12u);

    // A quarter signal needs a check in minute 14 and one in minute 15; the alarm needs a check in its second.
    Kelto_ServerEntity_ClockTrigger* pxQuarter = Make(LOGICTRIGGERS_GUID + 1, Kelto_ServerEntity_ClockTrigger::FLAG_QUARTER_PAST |
                                                                    Kelto_ServerEntity_ClockTrigger::FLAG_ALARM,
                                                      false, 0.0f);
    pxClock->SetActive(false);
    xNow = Time(13, 14, 59);
    Advance(1.0);
    xNow = Time(13, 15, 0);
    Advance(1.0);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0}));
    xNow = Time(13, 0, 4);
    Advance(1.0);
    xNow = Time(13, 0, 5);
    Advance(1.0);
    EXPECT_EQ(TakeBlocks(), (std::vector<u16>{0})) << "block 5 is the alarm's, here written as block 0";
    xNow = Time(13, 0, 3);
    Advance(1.0);
    xNow = Time(13, 0, 6);
    Advance(1.0);
    EXPECT_TRUE(TakeBlocks().empty()) << "a check that skips the alarm's second misses it";
    (void)pxQuarter;

    // Trigger and untrigger change nothing; version 1 has hands and no blocks.
    Kelto_ServerEntity_ClockTrigger* pxOld = Make(LOGICTRIGGERS_GUID + 2, Kelto_ServerEntity_ClockTrigger::FLAG_HOUR, false, 0.0f, 1);
    EXPECT_EQ(pxOld->GetHourHand(), 25001u);
    EXPECT_FALSE(pxOld->GetBlock(3).IsSet());
    kelto_network_test::Send(KELTO_MSG_TRIGGER, LOGICTRIGGERS_GUID + 2, KELTO_GUID_SERVER);
    kelto_network_test::Send(KELTO_MSG_UNTRIGGER, LOGICTRIGGERS_GUID + 2, KELTO_GUID_SERVER);
    EXPECT_TRUE(TakeFired().empty());
    Platform_SetLocalTimeOverride(nullptr);
}
