/*
 * Exercises console variable entities in both halves: the client half makes or joins a named
 * variable and applies operations to it, while the server half follows a tracked timer or counter
 * and fires events when a boolean flips. One chunk layout from ConsoleVarChunk feeds both, and
 * MakePair builds the two halves under one GUID. Results are mostly read straight from the
 * variable's storage, found by name or hash in the command console. That console is shared static
 * state, so the fixture starts it after the trigger fixture and shuts it down last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/entity/consolevar/kelto_cliententity_consolevar.h"
#include "kelto/independent/entity/consolevar/kelto_serverentity_consolevar.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

using namespace kelto_triggers_test;

namespace
{
// Base GUID for the console variable entities; the timers and counters they track start 100
// higher.
const u32 CONSOLEVAR_GUID = 27000;
typedef Kelto_ClientEntity_ConsoleVar CV;
typedef Kelto_CommandConsole_VarRepository::Var Var;

// Bytes readable by either half. Version 0 has no tracked GUID and no flags, so both arguments are
// dropped for it.
std::vector<u8> ConsoleVarChunk(s32 iType, const std::string& sName, s32 iVersion = 1, u32 uTracked = 999,
                                u32 uFlags = 0, bool bEvents = false)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iVersion;
        ServerEntityPart(x, true, bEvents);
        // The length includes the terminating zero, so "Level.Left" is written as 11. An empty
        // name is written as length 0 with neither bytes nor padding after it.
        x << iType << (u32)(sName.empty() ? 0 : sName.size() + 1);
        if (!sName.empty())
        {
            x.Write((u32)sName.size() + 1, sName.c_str());
            x.WriteAlignmentPadding(0);
        }
        if (iVersion >= 1)
            x << uTracked << uFlags;
    });
}

class ConsoleVarTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // Set before Initialise and cleared after Shutdown, so the test IO is in place for as long
        // as the console is up.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
    }
    void TearDown() override
    {
        TriggerFixture::TearDown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
    }
    CV* MakeClient(u32 uGuid, s32 iType, const std::string& sName)
    {
        const std::vector<u8> auc = ConsoleVarChunk(iType, sName);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        return static_cast<CV*>(CV::CreateFromChunk(uGuid, xStream));
    }
    static Var* Find(const char16_t* wszName) { return Kelto_CommandConsole::FindVar(wszName); }
    // Both halves of one CONSOLEVAR_GUID on this machine, as on the dedicated server.
    Kelto_ServerEntity_ConsoleVar* MakePair(u32 uGuid, s32 iType, const std::string& sName, u32 uTracked, u32 uFlags,
                                            s32 iVersion = 1)
    {
        // Events are switched on here, unlike in MakeClient, because the server half needs an
        // event table to fire from.
        const std::vector<u8> auc = ConsoleVarChunk(iType, sName, iVersion, uTracked, uFlags, true);
        Kelto_Chunk_Memory_Stream xClient((u32)auc.size(), (const void*)auc.data());
        // The client half comes first and its pointer is dropped; tests reach its variable by
        // name. Each half reads the same bytes through a stream of its own.
        CV::CreateFromChunk(uGuid, xClient);
        Kelto_ServerEntity_ConsoleVar* pxServer =
            static_cast<Kelto_ServerEntity_ConsoleVar*>(Kelto_ServerEntity_ConsoleVar::Create(uGuid));
        Read(*pxServer, auc);
        pxServer->PostLoadInitialise();
        return pxServer;
    }
    // A one-shot 10 s time trigger with the time left given.
    void MakeTimer(u32 uGuid, f32 fRemaining, bool bActive)
    {
        Kelto_ServerEntity_TimeTrigger* pxTimer =
            static_cast<Kelto_ServerEntity_TimeTrigger*>(Kelto_ServerEntity_TimeTrigger::Create(uGuid));
        Read(*pxTimer, Bytes([&](Kelto_Chunk_Stream& x) {
            TriggerParts(x, bActive, false);
            x << (s32)4 << 10.0f << fRemaining << 0u;
        }));
        pxTimer->PostLoadInitialise();
    }
    // Calls the handler directly, so the operation has been applied when this returns and no frame
    // is needed.
    void Change(CV* pxEntity, u32 uOperation, f32 fOperand) { pxEntity->HandleMessage_Change(uOperation, fOperand); }
};
} // namespace

TEST_F(ConsoleVarTest, OperationsFollowTheVariablesType)
{
    CV* pxInt = MakeClient(CONSOLEVAR_GUID, CV::TYPE_INT, "Level.Count");
    CV* pxFloat = MakeClient(CONSOLEVAR_GUID + 1, CV::TYPE_FLOAT, "Level.Clock");
    CV* pxBool = MakeClient(CONSOLEVAR_GUID + 2, CV::TYPE_BOOLEAN, "Level.Flag");
    ASSERT_TRUE(pxInt->OwnsConsoleVar());
    Var* pxIntVar = Find(u"level.count");
    ASSERT_NE(pxIntVar, nullptr) << "names match case-insensitively";
    // One operation with the value before and after. The integer cases round to the nearest
    // number, halves to the even one: 5 + 2.6 = 7.6 gives 8, 7 * 0.5 = 3.5 gives 4, and setting
    // 2.5 gives 2. A boolean is not rounded, so 0.0001 sets it to true. Toggling turns any
    // non-zero value into 0 and 0 into 1.
    struct Case
    {
        CV* pxEntity;
        u32 uOperation;
        f32 fOperand;
        f32 fStart, fExpected;
    } axCases[] = {
        {pxInt, CV::OPERATION_ADD, 2.6f, 5, 8},      {pxInt, CV::OPERATION_MULTIPLY, 0.5f, 7, 4},
        {pxInt, CV::OPERATION_TOGGLE, 0.0f, 5, 0},   {pxInt, CV::OPERATION_TOGGLE, 0.0f, 0, 1},
        {pxInt, CV::OPERATION_SET, 2.5f, 0, 2},      {pxFloat, CV::OPERATION_MULTIPLY, 0.5f, 3, 1.5f},
        {pxFloat, CV::OPERATION_TOGGLE, 0.0f, 2, 0}, {pxBool, CV::OPERATION_SET, 0.0001f, 0, 1},
        {pxBool, CV::OPERATION_TOGGLE, 0.0f, 1, 0},
        // Operands beyond the integer range end at its limits instead of converting out of range.
        {pxInt, CV::OPERATION_SET, 1e30f, 0, 2147483647.0f}, {pxInt, CV::OPERATION_SET, -1e30f, 0, -2147483648.0f},
        {pxInt, CV::OPERATION_ADD, 3e9f, 5, 2147483647.0f},  {pxInt, CV::OPERATION_MULTIPLY, -1e30f, 7, -2147483648.0f},
    };
    for (const Case& c : axCases)
    {
        Var* pxVar = Kelto_CommandConsole::FindVarByHash(c.pxEntity->GetVarNameHash());
        ASSERT_NE(pxVar, nullptr);
        f32 fNow = 0.0f;
        // The type picks the pointer to use: 0 is boolean, 1 integer, and the rest is float here
        // because no case uses a string. The start value is stored directly, so Change is the only
        // operation under test.
        switch (pxVar->GetType())
        {
        case 0:
            *pxVar->m_xData.uPtrVal.pb = c.fStart != 0.0f;
            Change(c.pxEntity, c.uOperation, c.fOperand);
            fNow = *pxVar->m_xData.uPtrVal.pb ? 1.0f : 0.0f;
            break;
        case 1:
            *pxVar->m_xData.uPtrVal.pi = (int)c.fStart;
            Change(c.pxEntity, c.uOperation, c.fOperand);
            // The largest int has no exact float. Both it and the literal 2147483647.0f become
            // 2147483648, so the cases at the upper limit compare equal.
            fNow = (f32)*pxVar->m_xData.uPtrVal.pi;
            break;
        default:
            *pxVar->m_xData.uPtrVal.pf = c.fStart;
            Change(c.pxEntity, c.uOperation, c.fOperand);
            fNow = *pxVar->m_xData.uPtrVal.pf;
            break;
        }
        EXPECT_EQ(fNow, c.fExpected) << c.uOperation << " " << c.fOperand << " on " << c.fStart;
    }

    // Errors report and change nothing.
    struct Bad
    {
        CV* pxEntity;
        u32 uOperation;
        const char* szReport;
    } axBad[] = {{pxBool, CV::OPERATION_ADD, "DoAddOperation: Add is invalid operation for boolean type."},
                 {pxBool, CV::OPERATION_MULTIPLY, "DoMultiplyOperation: Multiply is invalid operation for boolean type."},
                 {pxInt, 4, "Kelto_ClientEntity_ConsoleVar: Unknown operation!"}};
    for (const Bad& b : axBad)
    {
        // A new capture for each case, so a report from an earlier one cannot satisfy the check.
        Kelto_TestAssertCapture xCapture;
        Change(b.pxEntity, b.uOperation, 1.0f);
        EXPECT_TRUE(xCapture.Has(b.szReport)) << b.szReport;
    }

    // A code variable of range 0 to 100 is clamped; an equal value raises no modified flag; read-only never changes.
    int iCode = 0;
    bool bModified = false;
    Var* pxCode = Kelto_CommandConsole::AddVar_Int(u"Code.Percent", &iCode, 0, 100);
    pxCode->SetModifiedFlag(&bModified);
    // The name is already registered by code, so the entity joins that variable instead of making
    // its own.
    CV* pxOnCode = MakeClient(CONSOLEVAR_GUID + 3, CV::TYPE_INT, "Code.Percent");
    EXPECT_FALSE(pxOnCode->OwnsConsoleVar());
    Change(pxOnCode, CV::OPERATION_SET, 1000.0f);
    EXPECT_EQ(iCode, 100);
    EXPECT_TRUE(bModified);
    // Cleared so that the next call, which sets 100 on a value already at 100, would show up if it
    // raised the flag.
    bModified = false;
    Change(pxOnCode, CV::OPERATION_SET, 100.0f);
    EXPECT_FALSE(bModified);
    // Detaches the local flag, so later changes to the variable no longer write to it.
    pxCode->SetModifiedFlag(nullptr);
    pxCode->SetReadOnly();
    {
        Kelto_TestAssertCapture xCapture;
        Change(pxOnCode, CV::OPERATION_SET, 5.0f);
        EXPECT_EQ(iCode, 100);
        EXPECT_TRUE(xCapture.Has("HandleMessage_Change: console variable is read only!"));
    }

    // A string variable leaves the entity invalid.
    Kelto_UnicodeChar awcText[16] = {};
    Kelto_CommandConsole::AddVar_String(u"Code.Text", awcText, 16);
    Kelto_TestAssertCapture xCapture;
    CV* pxOnString = MakeClient(CONSOLEVAR_GUID + 4, CV::TYPE_INT, "Code.Text");
    // The type asked for was integer, but the existing variable is a string, and that overrides
    // the request.
    EXPECT_EQ(pxOnString->GetType(), CV::TYPE_INVALID);
    Change(pxOnString, CV::OPERATION_SET, 1.0f);
    EXPECT_TRUE(xCapture.Has("Sent message to an invalid console variable! Perhaps wrong type or a string?"));
}

TEST_F(ConsoleVarTest, OwnershipPassesAlongTheEntitiesOfOneName)
{
    CV* pxFirst = MakeClient(CONSOLEVAR_GUID, CV::TYPE_FLOAT, "Level.Shared");
    CV* pxSecond = MakeClient(CONSOLEVAR_GUID + 1, CV::TYPE_FLOAT, "Level.Shared");
    EXPECT_TRUE(pxFirst->OwnsConsoleVar());
    EXPECT_FALSE(pxSecond->OwnsConsoleVar());
    // Sent through the entity that does not own the variable, to show that both change the same
    // value.
    Change(pxSecond, CV::OPERATION_SET, 4.5f);
    pxFirst->PreDestructionShutdown();
    delete pxFirst;
    // Looked up only after the first entity is gone, so the value comes from whatever storage
    // backs the variable now.
    Var* pxVar = Find(u"Level.Shared");
    ASSERT_NE(pxVar, nullptr) << "the variable lives on in the second entity";
    EXPECT_EQ(*pxVar->m_xData.uPtrVal.pf, 4.5f);
    EXPECT_TRUE(pxSecond->OwnsConsoleVar());
    pxSecond->PreDestructionShutdown();
    delete pxSecond;
    EXPECT_EQ(Find(u"Level.Shared"), nullptr) << "and goes with the last";

    // Code registering a name a level made takes it over.
    CV* pxLevel = MakeClient(CONSOLEVAR_GUID + 2, CV::TYPE_INT, "Level.Taken");
    int iCode = 7;
    Var* pxCode = Kelto_CommandConsole::AddVar_Int(u"Level.Taken", &iCode, 0, 10);
    // A refused registration is recognised by the shared null variable, not by a null pointer.
    ASSERT_NE(pxCode, &Kelto_CommandConsole_VarRepository::GetNullVar());
    EXPECT_FALSE(pxLevel->OwnsConsoleVar());
    Change(pxLevel, CV::OPERATION_ADD, 1.0f);
    // The count goes on from the code's 7, not from the value the level's variable had.
    EXPECT_EQ(iCode, 8) << "the entity's messages now change the code's variable";

    // A name of 256 bytes or more leaves the entity invalid and registers nothing.
    Kelto_TestAssertCapture xCapture;
    CV* pxLong = MakeClient(CONSOLEVAR_GUID + 3, CV::TYPE_INT, std::string(300, 'a'));
    EXPECT_EQ(pxLong->GetType(), CV::TYPE_INVALID);
    EXPECT_EQ(pxLong->GetVarName(), nullptr);
    EXPECT_TRUE(xCapture.Has("Kelto_ClientEntity_ConsoleVar: Error: String too long!"));
}

TEST_F(ConsoleVarTest, TheServerHalfTracksTimersAndCountsAndFiresOnFlips)
{
    // Inactive, so its 3 seconds do not run down and the values below can be compared exactly.
    MakeTimer(CONSOLEVAR_GUID + 100, 3.0f, false);
    MakePair(CONSOLEVAR_GUID, CV::TYPE_FLOAT, "Level.Left", CONSOLEVAR_GUID + 100, 0);
    MakePair(CONSOLEVAR_GUID + 1, CV::TYPE_FLOAT, "Level.Elapsed", CONSOLEVAR_GUID + 100, Kelto_ServerEntity_ConsoleVar::FLAG_TRACK_ELAPSED);
    MakePair(CONSOLEVAR_GUID + 2, CV::TYPE_INT, "Level.LeftInt", CONSOLEVAR_GUID + 100, 0);
    MakePair(CONSOLEVAR_GUID + 3, CV::TYPE_BOOLEAN, "Level.Running", CONSOLEVAR_GUID + 100, 0);
    // The last argument is the version. With 0 the tracked GUID is never written, so this pair has
    // nothing to follow.
    MakePair(CONSOLEVAR_GUID + 4, CV::TYPE_FLOAT, "Level.Old", CONSOLEVAR_GUID + 100, 0, 0);
    Pass(0.125);
    Pass(0.125);
    EXPECT_EQ(*Find(u"Level.Left")->m_xData.uPtrVal.pf, 3.0f);
    // 10 seconds in total less the 3 left.
    EXPECT_EQ(*Find(u"Level.Elapsed")->m_xData.uPtrVal.pf, 7.0f);
    EXPECT_EQ(*Find(u"Level.LeftInt")->m_xData.uPtrVal.pi, 3);
    // True although the timer is inactive, so the boolean does not say whether the timer is
    // running.
    EXPECT_TRUE(*Find(u"Level.Running")->m_xData.uPtrVal.pb);
    EXPECT_EQ(*Find(u"Level.Old")->m_xData.uPtrVal.pf, 0.0f) << "version 0 tracks nothing";

    // A boolean going false, true, true, false fires event 2 once and event 4 once.
    MakePair(CONSOLEVAR_GUID + 5, CV::TYPE_BOOLEAN, "Level.Flag", KELTO_GUID_UNREGISTERED, 0);
    Var* pxFlag = Find(u"Level.Flag");
    // Drops whatever arrived during the setup above, so only the flips below are counted.
    Arrived().clear();
    for (bool b : {false, true, true, false})
    {
        *pxFlag->m_xData.uPtrVal.pb = b;
        // One frame for each value, or the server half could miss a change. Only the second and
        // fourth frames flip the value; the first false and the repeated true must fire nothing.
        Pass(0.125);
    }
    std::vector<u16> ausFired = TakeFired();
    EXPECT_EQ(std::count(ausFired.begin(), ausFired.end(), 2), 1);
    EXPECT_EQ(std::count(ausFired.begin(), ausFired.end(), 4), 1);
}

TEST_F(ConsoleVarTest, WhileNetworkedAClockGoesOutEveryTenthOfASecondAndACountAtOnce)
{
    // The fixture's network is replaced by a networked server, and this has to happen before any
    // entity is made.
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(true, 1));
    MakeTimer(CONSOLEVAR_GUID + 100, 10.0f, true);
    Kelto_ServerEntity_CountedTrigger* pxCounted =
        static_cast<Kelto_ServerEntity_CountedTrigger*>(Kelto_ServerEntity_CountedTrigger::Create(CONSOLEVAR_GUID + 101));
    Read(*pxCounted, Bytes([](Kelto_Chunk_Stream& x) {
        TriggerParts(x, true, false);
        x << (s32)3 << (s32)0 << 0u << (s32)0;
    }));
    pxCounted->PostLoadInitialise();
    MakePair(CONSOLEVAR_GUID, CV::TYPE_FLOAT, "Level.Clock", CONSOLEVAR_GUID + 100, 0);
    MakePair(CONSOLEVAR_GUID + 1, CV::TYPE_INT, "Level.Count", CONSOLEVAR_GUID + 101, 0);
    // These pointers are kept across all the frames below, which works because both variables keep
    // their owners until the test ends.
    const f32* pfClock = Find(u"Level.Clock")->m_xData.uPtrVal.pf;
    const s32* piCount = Find(u"Level.Count")->m_xData.uPtrVal.pi;

    // A second of frames of 1/32 s: the running clock is shown about ten times, not 32.
    Pass(1.0 / 32.0);
    int iClockChanges = 0;
    f32 fShown = *pfClock;
    for (int i = 0; i < 32; ++i)
    {
        // Each frame the count goes up by one and is shown in that same frame.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0);
        pxMessage->SetToGuid(CONSOLEVAR_GUID + 101);
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        Kelto_Network::SendMessage(pxMessage, true, false);
        Pass(1.0 / 32.0);
        EXPECT_EQ(*piCount, pxCounted->GetCounter()) << "frame " << i;
        // An exact comparison is enough, since the question is only whether a new value was
        // stored.
        if (*pfClock != fShown)
        {
            ++iClockChanges;
            fShown = *pfClock;
        }
    }
    // One step for each of the 32 triggers, starting from 0.
    EXPECT_EQ(pxCounted->GetCounter(), 32);
    // The 32 frames make one second. Three frames are 0.094 s, too short for the interval, and
    // four are 0.125 s. Restarting the wait at each send gives 8 changes, and carrying the
    // remainder over gives about 10, so both fit the limits.
    EXPECT_GE(iClockChanges, 8);
    EXPECT_LE(iClockChanges, 11);
    // The clock shows the time left, so it must have fallen below its starting value.
    EXPECT_LT(*pfClock, 10.0f);
}
