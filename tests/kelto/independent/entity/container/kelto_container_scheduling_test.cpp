/*
 * Drives the tick, movement and timer lists of Kelto_Container_System through its static functions
 * and checks which instances are called back, in which order, and what the lists hold afterwards.
 * The test instances append a line to a string log for each callback, so a test registers
 * identifiers, runs an update and compares the log it takes. Since that state is static and shared
 * by all tests, the fixture resets it before and after its tests. Timers run against a test clock
 * that moves when a test steps it. The later parts check interface handles, the text dumps and the
 * lines of the debug render.
 */
#include "kelto/independent/entity/container/kelto_container_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"

namespace scheduling_test
{
typedef Kelto_ContainerInstanceIdentifier ID;

// Records every callback as "<name>:<kind>[:<context>]" and runs an optional hook inside it.
class CalledInstance : public Kelto_ClientContainerInstance
{
public:
    CalledInstance(Kelto_ContainerInterface_ClientInstance& rxInterface, u32 uUniqueID, std::string sName,
                   std::vector<std::string>& rasCalls)
        : Kelto_ClientContainerInstance(nullptr, &rxInterface, nullptr), m_sName(std::move(sName)), m_rasCalls(rasCalls)
    {
        // Identifier() reads this ID back, so it has to be set before the instance can be
        // registered anywhere.
        SetUniqueID(uUniqueID);
    }
    void OnTick() override { Called("tick"); }
    void OnExternalMovement() override { Called("move"); }
    void OnTimerExpired(u32 uContext) override { Called("timer:" + std::to_string(uContext)); }

    // Takes the handle from the interface at the time of the call, so build the identifier while
    // the interface still exists. Different contexts give different list entries for the same
    // instance.
    ID Identifier(u32 uContext = 0) const { return ID(GetInterface()->GetHandle(), GetUniqueID(), uContext); }
    std::function<void()> m_fnHook;

private:
    void Called(const std::string& sKind)
    {
        // The line is stored before the hook runs, so whatever the hook sets off is logged after
        // the callback that caused it.
        m_rasCalls.push_back(m_sName + ":" + sKind);
        if (m_fnHook)
            m_fnHook();
    }
    std::string m_sName;
    // Held by reference: the log must outlive the instance.
    std::vector<std::string>& m_rasCalls;
};

class SchedulingTest : public ::testing::Test
{
protected:
    // Lists may still hold entries from a test outside this fixture. Reset() empties them but
    // keeps interfaces registered, so the handle of m_xInterface stays valid.
    void SetUp() override { Kelto_Container_System::Reset(); }
    // Runs before the members are destroyed, so the lists are already empty when the instances and
    // their interface go.
    void TearDown() override { Kelto_Container_System::Reset(); }

    // The returned reference stays valid when more instances are added: growing the vector moves
    // the pointers, not the objects they own.
    CalledInstance& Add(u32 uUniqueID, const std::string& sName)
    {
        m_apxInstances.push_back(std::make_unique<CalledInstance>(m_xInterface, uUniqueID, sName, m_asCalls));
        return *m_apxInstances.back();
    }
    // Empties the log as it returns it, so an expectation sees just the callbacks since the
    // previous take.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> as;
        as.swap(m_asCalls);
        return as;
    }

    Kelto_TestClock m_xClock;
    // Declared before the log and the instances. Members are destroyed in reverse order, so the
    // instances go first, while the interface and the log they refer to still exist.
    Kelto_ContainerInterface_ClientInstance m_xInterface;
    std::vector<std::string> m_asCalls;
    std::vector<std::unique_ptr<CalledInstance>> m_apxInstances;
};

typedef std::vector<std::string> Calls;


TEST_F(SchedulingTest, RegistrationListsHoldEachIdentifierOnceInOrder)
{
    // The higher unique ID is created and registered first, so the order b, a expected below can
    // come from sorting but not from the order of registration.
    CalledInstance& a = Add(0x0102, "a");
    CalledInstance& b = Add(0x01, "b");
    // Function pointers let the same steps run against both lists, which have to follow the same
    // rules.
    struct List
    {
        const char* szName;
        bool (*pfnRegister)(const ID&);
        bool (*pfnUnregister)(const ID&);
        u32 (*pfnCount)();
        void (*pfnUpdate)();
        const char* szKind;
    };
    const List axLists[] = {
        {"tick", &Kelto_Container_System::RegisterForTick, &Kelto_Container_System::UnregisterForTick,
         &Kelto_Container_System::GetNumTick, &Kelto_Container_System::UpdateTick, "tick"},
        {"movement", &Kelto_Container_System::RegisterForExternalMovement,
         &Kelto_Container_System::UnregisterForExternalMovement, &Kelto_Container_System::GetNumExternalMovement,
         &Kelto_Container_System::UpdateExternalMovement, "move"},
    };
    for (const List& x : axLists)
    {
        SCOPED_TRACE(x.szName);
        EXPECT_TRUE(x.pfnRegister(a.Identifier()));
        EXPECT_TRUE(x.pfnRegister(a.Identifier())) << "already registered";
        EXPECT_EQ(x.pfnCount(), 1u);
        EXPECT_TRUE(x.pfnRegister(a.Identifier(7))) << "another context hash is another entry";
        EXPECT_EQ(x.pfnCount(), 2u);
        EXPECT_TRUE(x.pfnRegister(b.Identifier()));
        // Three entries are held: b, a with context 0 and a with context 7. The callback is not
        // given the context, so both entries of a log the same text.
        x.pfnUpdate();
        // Ordered by unique ID, then context hash.
        EXPECT_EQ(TakeCalls(), (Calls{std::string("b:") + x.szKind, std::string("a:") + x.szKind,
                                      std::string("a:") + x.szKind}));
        // Unregistering matches the context hash too: this removes the entry with context 7 and
        // leaves the one with 0. A second try finds nothing and returns false.
        EXPECT_TRUE(x.pfnUnregister(a.Identifier(7)));
        EXPECT_FALSE(x.pfnUnregister(a.Identifier(7)));
        EXPECT_TRUE(x.pfnUnregister(a.Identifier()));
        EXPECT_TRUE(x.pfnUnregister(b.Identifier()));
        EXPECT_EQ(x.pfnCount(), 0u);
    }
    EXPECT_TRUE(Kelto_Container_System::RegisterForTick(a.Identifier()));
    EXPECT_TRUE(Kelto_Container_System::IsRegisteredForTick(a.Identifier()));
    // The query compares the whole identifier, so context 1 is not found though the instance
    // itself is registered with context 0.
    EXPECT_FALSE(Kelto_Container_System::IsRegisteredForTick(a.Identifier(1)));
    EXPECT_FALSE(Kelto_Container_System::IsRegisteredForExternalMovement(a.Identifier()));
}

// Does not use the fixture, whose own interface would occupy a handle and shift the exact numbers
// expected here.
TEST(SchedulingHandlesTest, HandlesStartAtZeroAndAWrappedCounterSkipsTheInvalidAndUsedOnes)
{
    // The counter holds the last handle given, and the next one is counter + 1: 0xFFFFFFFF wraps
    // to 0.
    Kelto_Container_System::SetInterfaceHandleCounter(0xFFFFFFFFu);
    Kelto_ContainerInterface_ClientInstance xFirst;
    Kelto_ContainerInterface_ClientInstance xSecond;
    EXPECT_EQ(xFirst.GetHandle(), 0u);
    EXPECT_EQ(xSecond.GetHandle(), 1u);
    EXPECT_EQ(Kelto_Container_System::FindInterface(1), &xSecond);
    {
        Kelto_ContainerInterface_ClientInstance xThird;
        EXPECT_EQ(xThird.GetHandle(), 2u);
    }
    EXPECT_EQ(Kelto_Container_System::FindInterface(2), nullptr);
    Kelto_ContainerInterface_ClientInstance xFourth;
    EXPECT_EQ(xFourth.GetHandle(), 3u) << "a freed handle is not given again before the wrap";

    // The next handle is 0xFFFFFFFE. After it come 0xFFFFFFFF, which is invalid, and 0 and 1,
    // still held by xFirst and xSecond. Handle 2 is free since xThird went out of scope, so
    // xWrapped gets it.
    Kelto_Container_System::SetInterfaceHandleCounter(0xFFFFFFFDu);
    Kelto_ContainerInterface_ClientInstance xHigh;
    Kelto_ContainerInterface_ClientInstance xWrapped;
    EXPECT_EQ(xHigh.GetHandle(), 0xFFFFFFFEu);
    EXPECT_EQ(xWrapped.GetHandle(), 2u) << "0xFFFFFFFF, 0 and 1 are skipped";
    EXPECT_EQ(Kelto_Container_System::FindInterface(0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(Kelto_Container_System::UnregisterInterface(0xFFFFFFFFu));
}

TEST_F(SchedulingTest, AFullListIsDumpedAndRefusesTheNextIdentifier)
{
    CalledInstance& a = Add(0x01, "a");
    // One instance fills the whole list, as contexts 0 to 1023 make 1024 different entries.
    for (u32 u = 0; u < 1024; ++u)
        ASSERT_TRUE(Kelto_Container_System::RegisterForTick(ID(m_xInterface.GetHandle(), 0x01, u)));
    Kelto_TestAssertCapture xReports;
    // The search for an existing entry has to come before the capacity check, or a repeated
    // registration would fail on a full list.
    EXPECT_TRUE(Kelto_Container_System::RegisterForTick(a.Identifier(5))) << "one already held is still found";
    EXPECT_EQ(xReports.DebugOutput(), "");
    EXPECT_FALSE(Kelto_Container_System::RegisterForTick(a.Identifier(1024)));
    EXPECT_TRUE(xReports.Has("Array size has reached capacity")) << xReports.Text();
    const std::string sOutput = xReports.DebugOutput();
    // rfind with position 0 can match at the start alone, so this tests that the output begins
    // with the heading.
    EXPECT_EQ(sOutput.rfind("\nDumping client-instances registered for \"OnTick()\" event...\n", 0), 0u) << sOutput;
    // 3FF is 1023, the last context registered. The closing line follows it directly, so the dump
    // reaches the end of the list.
    EXPECT_NE(sOutput.find("(context-hash = 000003FF)\n...done.\n\n"), std::string::npos);
    EXPECT_EQ(Kelto_Container_System::GetNumTick(), 1024u);
    Kelto_Container_System::UpdateTick();
    EXPECT_EQ(Kelto_Container_System::GetMaxNumTick(), 1024u);
    EXPECT_EQ(TakeCalls().size(), 1024u);
}

TEST_F(SchedulingTest, TimersFireByExpiryNewestFirstAndOnlyForLiveInstances)
{
    CalledInstance& a = Add(0x01, "a");
    CalledInstance& b = Add(0x02, "b");
    CalledInstance& gone = Add(0x03, "gone");
    ASSERT_TRUE(Kelto_Container_System::AddTimer(1.0f, a.Identifier(1)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(1.0f, b.Identifier(2)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.5f, a.Identifier(3)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.0f, gone.Identifier(4)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.0f, b.Identifier(5)));
    // Destroys gone while its timer 4 is still pending, so the update has to cope with an entry
    // whose instance can't be found.
    m_apxInstances.pop_back();
    Kelto_Container_System::UpdateTimers();
    EXPECT_EQ(TakeCalls(), (Calls{"b:timer:5"})) << "a timer of 0 fires at the next step; one of a gone instance leaves";
    // Of five timers, 5 fired and 4 was dropped, which leaves 1, 2 and 3.
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 3u);
    // The largest size outlives Reset(), so this number also depends on no earlier test in the
    // same run having updated more than five timers.
    EXPECT_EQ(Kelto_Container_System::GetMaxNumTimers(), 5u);
    // 30 steps of 0.02 s make 0.6 s: past the timer at 0.5 s, short of the two at 1.0 s.
    m_xClock.StepFrames(30, 0.02f);
    Kelto_Container_System::UpdateTimers();
    EXPECT_EQ(TakeCalls(), (Calls{"a:timer:3"}));
    // The clock now stands 1.2 s after the start, so both timers set for 1.0 s are due in the same
    // update.
    m_xClock.StepFrames(30, 0.02f);
    Kelto_Container_System::UpdateTimers();
    EXPECT_EQ(TakeCalls(), (Calls{"b:timer:2", "a:timer:1"})) << "equal expiries run in the reverse order of adding";
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 0u);

    // Removal takes every context of the instance, and a timer added in a callback waits for the next
    // step even when it is already due, before older timers of its expiry.
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.0f, a.Identifier(6)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(2.0f, a.Identifier(7)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.0f, b.Identifier(8)));
    // Context 0 was never used for a timer, yet 6 and 7 both go: unlike unregistering from a list,
    // removal ignores the context. The timer 8 of b stays.
    EXPECT_TRUE(Kelto_Container_System::RemoveTimers(a.Identifier()));
    EXPECT_FALSE(Kelto_Container_System::RemoveTimers(a.Identifier()));
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 1u);
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.0f, b.Identifier(10)));
    b.m_fnHook = [&] {
        b.m_fnHook = nullptr;
        Kelto_Container_System::AddTimer(0.0f, a.Identifier(9));
        // A negative time is accepted and puts the expiry one second in the past, so 11 sorts
        // ahead of 9 in the next update.
        Kelto_Container_System::AddTimer(-1.0f, a.Identifier(11));
    };
    Kelto_Container_System::UpdateTimers();
    EXPECT_EQ(TakeCalls(), (Calls{"b:timer:10", "b:timer:8"}));
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 2u);
    Kelto_Container_System::UpdateTimers();
    EXPECT_EQ(TakeCalls(), (Calls{"a:timer:11", "a:timer:9"}));
    // One that re-arms itself with no time left runs once a step, not for ever.
    a.m_fnHook = [&] { Kelto_Container_System::AddTimer(0.0f, a.Identifier(12)); };
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.0f, a.Identifier(12)));
    for (int i = 0; i < 3; ++i)
    {
        Kelto_Container_System::UpdateTimers();
        EXPECT_EQ(TakeCalls(), (Calls{"a:timer:12"})) << i;
    }
    a.m_fnHook = nullptr;
}

TEST_F(SchedulingTest, TheDumpsListEveryEntryAndADueTimerShowsANegativeTime)
{
    CalledInstance& a = Add(0x0102, "a");
    const u32 uHandle = m_xInterface.GetHandle();
    ASSERT_TRUE(Kelto_Container_System::RegisterForExternalMovement(a.Identifier()));
    // No instance has the ID 0x0105. Registration still succeeds, and the dump prints a shorter
    // line for it, without container and classification.
    ASSERT_TRUE(Kelto_Container_System::RegisterForExternalMovement(ID(uHandle, 0x0105, 0)));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(0.5f, a.Identifier(0xABCD)));
    // 50 steps of 0.02 s make 1.0 s. With no timer update run, the timer set for 0.5 s is still
    // listed, and its remaining time is 0.5 - 1.0 = -0.500.
    m_xClock.StepFrames(50, 0.02f);
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Kelto_Container_System::DumpExternalMovementData(false));
    EXPECT_TRUE(Kelto_Container_System::DumpTimersData(false));
    EXPECT_TRUE(Kelto_Container_System::DumpTickData(false));
    char szExpected[1024];
    // The handle depends on how many interfaces were created before, so it is formatted in. The
    // blocks follow the order of the three dump calls above.
    std::snprintf(szExpected, sizeof(szExpected),
                  "\nDumping client-instances registered for \"OnExternalMovement()\" event...\n"
                  "- Interface %u, unique-ID 00000102, container 00000000, classification 0 (context-hash = 00000000)\n"
                  "- Interface %u, unique-ID 00000105 (context-hash = 00000000)\n...done.\n\n"
                  "\nDumping client-instances registered for \"OnTimerExpired()\" event...\n"
                  "- Expires in -0.500s, Interface %u, unique-ID 00000102, container 00000000, classification 0 "
                  "(context-hash = 0000ABCD)\n...done.\n\n"
                  "\nDumping client-instances registered for \"OnTick()\" event...\n...done.\n\n",
                  uHandle, uHandle, uHandle);
    EXPECT_EQ(xReports.DebugOutput(), szExpected);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // Help writes to the console only.
    EXPECT_TRUE(Kelto_Container_System::DumpTimersData(true));
    EXPECT_EQ(xReports.DebugOutput(), szExpected);
}

TEST_F(SchedulingTest, CallbacksThatChangeTheListNeitherSkipNorRepeatAnEntry)
{
    CalledInstance& a = Add(0x01, "a");
    CalledInstance& b = Add(0x02, "b");
    CalledInstance& c = Add(0x03, "c");
    CalledInstance& d = Add(0x04, "d");
    // b is left out on purpose of the first walk: the list starts as a, c, d, and the hook of a
    // inserts b between a and c by its unique ID.
    for (CalledInstance* px : {&a, &c, &d})
        ASSERT_TRUE(Kelto_Container_System::RegisterForTick(px->Identifier()));
    // a registers b behind itself and itself again; c drops itself and d's entry moves into its place.
    a.m_fnHook = [&] {
        Kelto_Container_System::RegisterForTick(b.Identifier());
        Kelto_Container_System::RegisterForTick(a.Identifier());
    };
    // Removing the entry being visited shifts d into its position. A walk that then stepped on by
    // one position would miss d.
    c.m_fnHook = [&] { Kelto_Container_System::UnregisterForTick(c.Identifier()); };
    Kelto_Container_System::UpdateTick();
    EXPECT_EQ(TakeCalls(), (Calls{"a:tick", "b:tick", "c:tick", "d:tick"}));
    // An instance that went leaves without a callback; so does one whose interface went.
    a.m_fnHook = nullptr;
    // Frees b but keeps its empty slot in the vector, while its entry in the tick list has not
    // been unregistered.
    m_apxInstances[1].reset();
    auto pxOther = std::make_unique<Kelto_ContainerInterface_ClientInstance>();
    std::vector<std::string> asOther;
    // Shares the unique ID 0x01 with a but belongs to another interface. If the lookup ignored the
    // handle, a would be called twice below.
    CalledInstance xOrphan(*pxOther, 0x01, "orphan", asOther);
    ASSERT_TRUE(Kelto_Container_System::RegisterForTick(xOrphan.Identifier()));
    pxOther.reset();
    Kelto_Container_System::UpdateTick();
    EXPECT_EQ(TakeCalls(), (Calls{"a:tick", "d:tick"}));
    EXPECT_TRUE(asOther.empty());
    // The list held a, b, d and the orphan. The update removed the entries of b and the orphan
    // itself, with no call to unregister them.
    EXPECT_EQ(Kelto_Container_System::GetNumTick(), 2u);
}

TEST_F(SchedulingTest, DestroyingAnInstanceTakesItOffEveryListAndResetEmptiesThem)
{
    CalledInstance& a = Add(0x01, "a");
    ASSERT_TRUE(Kelto_Container_System::RegisterForTick(a.Identifier()));
    ASSERT_TRUE(Kelto_Container_System::RegisterForExternalMovement(a.Identifier()));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(1.0f, a.Identifier(3)));
    // The system destroys the instance it did not count with a report of the count only.
    CalledInstance* px = m_apxInstances.back().release();
    // Drops the slot left empty by release(). Ownership has passed to the system, so the fixture
    // must not delete the instance again, and the reference a is dead after the destroy call.
    m_apxInstances.pop_back();
    {
        Kelto_TestAssertCapture xReports;
        Kelto_Container_System::DestroyClientInstance(px);
    }
    // The lists are already empty here without an update having run, so the destroy call itself
    // removes the entries, including a timer under another context.
    EXPECT_EQ(Kelto_Container_System::GetNumTick(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 0u);

    CalledInstance& b = Add(0x02, "b");
    ASSERT_TRUE(Kelto_Container_System::RegisterForTick(b.Identifier()));
    ASSERT_TRUE(Kelto_Container_System::AddTimer(1.0f, b.Identifier()));
    const u32 uHandle = m_xInterface.GetHandle();
    Kelto_Container_System::Reset();
    EXPECT_EQ(Kelto_Container_System::GetNumTick(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 0u);
    EXPECT_EQ(Kelto_Container_System::FindInterface(uHandle), &m_xInterface) << "the interfaces stay";

    Kelto_TestAssertCapture xReports;
    ID xBad(0xFFFFFFFFu, 0xFFFFFFFFu, 0);
    EXPECT_TRUE(xReports.Has("Creating an identifier with an invalid interface-handle."));
    EXPECT_TRUE(xReports.Has("Creating an identifier with an invalid unique-ID."));
}

} // namespace scheduling_test

namespace scheduling_test
{
// The texts of the debug strings the frame list holds, in their order.
std::vector<std::string> DebugStrings()
{
    std::vector<std::string> as;
    const u8* pData = Kelto_Primitive_Render::GetFrameListData();
    // Walks records that start with a 4-byte size and a 4-byte kind. The condition makes sure that
    // this 8-byte header lies within the used part before it is read.
    for (u32 uAt = 0; uAt + 8 <= Kelto_Primitive_Render::GetFrameListUsed();)
    {
        u32 uSize = 0;
        u32 uKind = 0;
        // Copied out instead of read through a cast pointer, since a record need not be aligned
        // for a u32.
        std::memcpy(&uSize, pData + uAt, 4);
        std::memcpy(&uKind, pData + uAt + 4, 4);
        // A size of 0 would leave uAt where it is and the loop would never end.
        if (uSize == 0)
            break;
        // The kind is in the low 16 bits, so the upper ones are masked off. The text starts 28
        // bytes into the record and is read up to its terminating zero.
        if ((uKind & 0xFFFFu) == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING)
            as.emplace_back(reinterpret_cast<const char*>(pData + uAt + 28));
        // The size counts the header as well, so adding it leads to the next record.
        uAt += uSize;
    }
    return as;
}

TEST_F(SchedulingTest, TheDebugRenderCountsEachListAndItsLargestSize)
{
    // Without font data or a console the renderer reports; what it records is what counts here.
    Kelto_TestAssertCapture xReports;
    Kelto_CommandConsole::Initialise();
    Kelto_Primitive_Render::Initialise();
    Kelto_Primitive_Render::SetActive(true);
    CalledInstance& a = Add(1, "a");
    CalledInstance& b = Add(2, "b");
    // The largest sizes stay over resets: earlier tests' may stand.
    const u32 uMovementMax = Kelto_Container_System::GetMaxNumExternalMovement();
    // The update below sees two entries, so the maximum is at least 2. Run alone this gives 2;
    // after the test that fills the list it gives 1024.
    const u32 uTickMax = std::max(Kelto_Container_System::GetMaxNumTick(), 2u);
    const u32 uTimersMax = Kelto_Container_System::GetMaxNumTimers();
    ASSERT_TRUE(Kelto_Container_System::RegisterForTick(a.Identifier()));
    ASSERT_TRUE(Kelto_Container_System::RegisterForTick(b.Identifier()));
    // The largest size is taken during an update, so this must run while a and b are both
    // registered. Afterwards b goes, and the line shows 1 instance beside the larger maximum.
    Kelto_Container_System::UpdateTick();
    ASSERT_TRUE(Kelto_Container_System::UnregisterForTick(b.Identifier()));
    // No timer update follows, so the maximum stays at the value read above even though one timer
    // is now listed.
    ASSERT_TRUE(Kelto_Container_System::AddTimer(5.0f, a.Identifier(3)));
    // Clears what was recorded so far, so the strings read back come from DebugRender() alone.
    Kelto_Primitive_Render::ResetFrameList();
    Kelto_Container_System::DebugRender();
    // Copies the texts out of the frame list, which has to happen before the renderer is shut
    // down.
    const std::vector<std::string> asLines = DebugStrings();
    Kelto_Primitive_Render::Shutdown();
    Kelto_CommandConsole::Shutdown();
    const std::vector<std::string> asExpected = {
        "OnExternalMovement(): 0 instances (max = " + std::to_string(uMovementMax) + "):",
        "OnTick(): 1 instances (max = " + std::to_string(uTickMax) + "):",
        "OnTimerExpired(): 1 instances (max = " + std::to_string(uTimersMax) + "):",
        "0 instances scored (max = 64):",
    };
    EXPECT_EQ(asLines, asExpected);
}
} // namespace scheduling_test
