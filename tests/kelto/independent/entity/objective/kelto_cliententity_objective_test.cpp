/*
 * Client objectives and markers are made from hand-written create bodies, fed with update and
 * attach messages, and checked through the active list, the console, the state hook, the timers
 * and the update list. Two tests also take in the server marker, for the create data it writes and
 * the messages it forwards. Hooks and console output arrive through plain functions, so they are
 * collected in static lists that SetUp empties. An entity's GUID is the sender's GUID of its
 * create message, which is why each one made within a test needs its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"

using namespace kelto_objective_test;

namespace
{
typedef Kelto_ClientEntity_Objective Objective;
typedef Kelto_ClientEntity_ObjectiveMarker Marker;

// Objectives count up from here and markers from 6150, so the two do not meet while a test makes
// fewer than 40 objectives.
const u32 FIRST = 6110;
const u32 TEXT = 0xABCD1234u;

// Static because the console is handed a bare function pointer, which cannot carry a reference to
// the test.
std::vector<std::string>& Printed()
{
    static std::vector<std::string> s_as;
    return s_as;
}

void Capture(const Kelto_UnicodeChar* wszLine) { Printed().push_back(Kelto_ToUTF8(wszLine)); }

// Holds the GUID and not the pointer, so an entry can still be compared after its objective is
// gone.
struct HookCall
{
    u32 uGuid;
    bool bCreated;
    u32 uNewState, uOldState, uNewValue, uOldValue;
};

std::vector<HookCall>& HookCalls()
{
    static std::vector<HookCall> s_ax;
    return s_ax;
}

void OnStateChanged(Objective* px, bool bCreated, u32 uNewState, u32 uOldState, u32 uNewValue, u32 uOldValue)
{
    HookCalls().push_back({px->GetGuid(), bCreated, uNewState, uOldState, uNewValue, uOldValue});
}

// The position the breadcrumb search asks for. These tests leave it at the origin, so a marker's
// distance is simply the length of its position.
Kelto_Vector_3& TestPoint()
{
    static Kelto_Vector_3 s_x(0.0f, 0.0f, 0.0f);
    return s_x;
}

void GetTestPoint(Kelto_Vector_3& rx) { rx = TestPoint(); }

// Builds an update through the real Serialise, so the bytes follow the game's layout. With a scale
// of 0 the timer is paused and fEnd is the time remaining, not a moment on the synced clock.
std::vector<u8> Record(u8 ucState, u32 uValue, bool bTimer, f32 fEnd, f32 fScale, f32 fLimit)
{
    Kelto_Objective_ClientUpdate x;
    x.m_ucObjectiveState = ucState;
    x.m_uCurrentValue = uValue;
    x.m_bUpdatingTimer = bTimer;
    x.m_fObjectiveEndTime = fEnd;
    x.m_fAssociatedTimeScale = fScale;
    x.m_fObjectiveTime = fLimit;
    u8 auc[Kelto_Objective_ClientUpdate::uSIZE];
    x.Serialise(auc);
    return std::vector<u8>(auc, auc + sizeof(auc));
}

class ClientObjectiveTest : public ObjectiveFixture
{
protected:
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        // The factory has to be in place before Initialise for the console to start on the test
        // IO, and the commands are registered once the console is up.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        Objective::RegisterConsoleCommands();
        // Both lists outlive a test, so whatever an earlier one left has to go before this one
        // counts entries.
        HookCalls().clear();
        Printed().clear();
    }
    void TearDown() override
    {
        // The base fixture goes first, so objectives are dealt with while the console and the text
        // pages still exist.
        ObjectiveFixture::TearDown();
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_HashedLocalisedText::ReleaseAll();
    }
    // Returns null if no objective came of the message, so callers that depend on it assert on the
    // pointer first.
    Objective* MakeClient(u32 uGuid, const ClientDesc& d)
    {
        return CreateClient<Objective>(uGuid, KeltoEntityClass_Objective, ObjectiveCreateBody(d));
    }
    Objective* MakeNumbered(u32 uGuid, u32 uNumber)
    {
        ClientDesc d;
        d.uNumber = uNumber;
        return MakeClient(uGuid, d);
    }
    // Reads the list by index, as the console commands address it, so one comparison covers order,
    // absence and duplicates.
    std::vector<u32> ListedGuids()
    {
        std::vector<u32> au;
        for (u32 u = 0; u < Objective::GetNumActiveObjectives(); ++u)
            au.push_back(Objective::GetActiveObjective(u)->GetGuid());
        return au;
    }
    // The console's answer to a line, and whether the command succeeded.
    std::string Run(const std::string& sLine, bool& rbResult)
    {
        Printed().clear();
        // Starts as failure, so a line that sets no result cannot pass for a success.
        rbResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(Kelto_ToWide(sLine).c_str(), &rbResult, &Capture);
        std::string s;
        // Output may come in several pieces; joining them lets a case compare one string, and no
        // output gives the empty string.
        for (const std::string& sPrinted : Printed())
            s += sPrinted;
        return s;
    }
    // Makes a marker attached to nothing, which is what GUID 999 stands for. With volumes it gets
    // one sphere of radius 10; without them the body has no group at all.
    Marker* MakeMarker(u32 uGuid, const Kelto_Vector_3& xPosition, bool bVolumes)
    {
        Kelto_VolumeGroup xGroup;
        if (bVolumes)
            SphereGroup(xGroup, Kelto_Vector_3(0, 0, 0), 10.0f);
        return CreateClient<Marker>(uGuid, KeltoEntityClass_ObjectiveMarker,
                                    MarkerCreateBody(xPosition, 999, 0.0f, bVolumes ? GroupBytes(xGroup) : std::vector<u8>{}));
    }
};
} // namespace

TEST_F(ClientObjectiveTest, TheActiveListIsSortedByNumberAndListsEachObjectiveOnce)
{
    // Created first with number 2, it has to move behind the objective with number 1 that arrives
    // after it.
    Objective* pxTwo = MakeNumbered(FIRST, 2);
    ASSERT_NE(pxTwo, nullptr);
    EXPECT_TRUE(pxTwo->IsHidden());
    EXPECT_TRUE(pxTwo->IsCreated());
    MakeNumbered(FIRST + 1, 1);
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 1, FIRST}));
    MakeNumbered(FIRST + 2, 1);
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 2, FIRST + 1, FIRST})) << "equal numbers: newest first";

    // Renumbered while inactive, then activated: listed once.
    pxTwo->Deactivate();
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 2, FIRST + 1}));
    // SetNumber puts even an inactive objective on the list, so the Activate that follows must not
    // insert it a second time.
    pxTwo->SetNumber(0);
    pxTwo->Activate();
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST, FIRST + 2, FIRST + 1}));
    // Number 5 is the highest, so after leaving and rejoining it must come last.
    pxTwo->SetNumber(5);
    pxTwo->Deactivate();
    pxTwo->Activate();
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 2, FIRST + 1, FIRST}));

    // The destruction message takes it off the list.
    pxTwo->MarkForDestruction();
    // The list is read after an Update, which carries out the destruction; pxTwo must not be used
    // from here on.
    Kelto_Entity_System::Update();
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 2, FIRST + 1}));

    // Renumbered while inactive it is listed; destroyed so, it is reported and still taken off.
    Objective* pxLate = MakeNumbered(FIRST + 3, 4);
    // Inactive but listed, once renumbered, is the mismatch that the destruction has to report
    // while still cleaning up, since a listed objective that no longer exists would leave a
    // dangling pointer.
    pxLate->SetActive(false);
    pxLate->SetNumber(0);
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 3, FIRST + 2, FIRST + 1}));
    Kelto_TestAssertCapture xCapture;
    pxLate->MarkForDestruction();
    Kelto_Entity_System::Update();
    EXPECT_TRUE(xCapture.Has("objective's active status is not in sync with presence on list!"));
    EXPECT_EQ(ListedGuids(), (std::vector<u32>{FIRST + 2, FIRST + 1}));
}

TEST_F(ClientObjectiveTest, ConsoleQueriesAddressObjectivesByTheirPlaceInTheList)
{
    Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::AddPage(uKELTO_OBJECTIVE_TEXT_PAGE, 1, 32);
    ASSERT_NE(pxPage, nullptr);
    const std::u16string sText = u"Reach the gate";
    // The terminator is copied too: 14 characters and one more make 15 units of two bytes, 30
    // bytes in all.
    std::memcpy(pxPage->GetStringBuffer(), sText.c_str(), (sText.size() + 1) * 2);
    // Registers the copy in the page's own buffer, not sText, which ends with the test body while
    // the page lives until TearDown.
    pxPage->AddString(TEXT, reinterpret_cast<const Kelto_UnicodeChar*>(pxPage->GetStringBuffer()));

    // One description is reused, so values not set again carry over. Sorted by number, place 0 is
    // FIRST + 1, place 1 is FIRST and place 2 is FIRST + 2; creation order plays no part.
    ClientDesc d;
    d.uNumber = 2;
    d.uText = TEXT;
    d.ucState = KELTO_OBJECTIVE_COMPLETE;
    MakeClient(FIRST, d);
    d.uNumber = 1;
    d.uCurrent = 3;
    d.uTarget = 5;
    d.ucState = KELTO_OBJECTIVE_READY;
    MakeClient(FIRST + 1, d);
    d.uNumber = 3;
    // No string has this identifier, so the text query succeeds with an empty answer.
    d.uText = 0x42;
    d.uTarget = 0;
    MakeClient(FIRST + 2, d);

    // The "(3 / 5)" appears only with a target above 0, so place 1, whose target is 0, prints its
    // bare text. Place 3 is past the end and fails, whereas a missing argument prints nothing and
    // still counts as success.
    struct Case
    {
        const char* szLine;
        bool bResult;
        const char* szPrinted;
    } axCases[] = {
        {"Objective.GetNumber 0", true, "1"},
        {"Objective.GetNumber 1", true, "2"},
        {"Objective.GetText 0", true, "Reach the gate (3 / 5)"},
        {"Objective.GetText 1", true, "Reach the gate"},
        {"Objective.GetText 2", true, ""},
        {"Objective.PrintCurrentValue 0", true, "3"},
        {"Objective.PrintTargetValue 0", true, "5"},
        {"Objective.IsReady 0", true, "1"},
        {"Objective.IsComplete 0", true, "0"},
        {"Objective.IsComplete 1", true, "1"},
        {"Objective.IsPending 1", true, "0"},
        {"Objective.IsFailed 1", true, "0"},
        {"Objective.IsSkipped 1", true, "0"},
        {"Objective.GetNumber 3", false, ""},
        {"Objective.IsComplete 3", false, ""},
        {"Objective.GetNumber", true, ""},
    };
    for (const Case& c : axCases)
    {
        bool bResult = false;
        EXPECT_EQ(Run(c.szLine, bResult), c.szPrinted) << c.szLine;
        EXPECT_EQ(bResult, c.bResult) << c.szLine;
    }
}

TEST_F(ClientObjectiveTest, CreateBodiesFillMarkerSlotsUntilTheFirstUnsetGuid)
{
    ClientDesc d;
    // The 999 in the second slot ends the filling: 7 is kept, 9 is dropped, and slots 1 to 7 read
    // as unset.
    d.auMarkers = {7, 999, 9};
    Objective* px = MakeClient(FIRST, d);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetMarkerGuid(0), 7u);
    for (u32 u = 1; u < 8; ++u)
        EXPECT_EQ(px->GetMarkerGuid(u), 999u) << u;

    Kelto_TestAssertCapture xCapture;
    // Valid slots are 0 to 7. Reading slot 8 gives the unset GUID and writing it changes nothing
    // in range; each is reported, hence the count of 2.
    EXPECT_EQ(px->GetMarkerGuid(8), 999u);
    px->SetMarkerGuid(8, 5);
    EXPECT_EQ(xCapture.Count("marker index out of range"), 2u);

    // Nine markers: reported, the first eight kept, nothing read past the body.
    xCapture.Clear();
    // The ninth GUID must still be consumed, or the three flags behind the markers would be read
    // from its bytes and some of the body would be left over.
    d.auMarkers = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    Objective* pxNine = MakeClient(FIRST + 1, d);
    ASSERT_NE(pxNine, nullptr);
    EXPECT_TRUE(xCapture.Has("Too many markers in client create message"));
    EXPECT_EQ(pxNine->GetMarkerGuid(7), 18u);
    EXPECT_FALSE(xCapture.Has("bytes unread"));

    // A count that the body cannot hold is refused; the rest is reported unread.
    xCapture.Clear();
    d.auMarkers = {};
    std::vector<u8> auc = ObjectiveCreateBody(d);
    // The body ends with the count and three one-byte flags, so this is the count's highest byte
    // and the count becomes 0xFF000000. Once it is refused, just the three flags remain unread.
    auc[auc.size() - 4] = 0xFF;
    Objective* pxHuge = CreateClient<Objective>(FIRST + 2, KeltoEntityClass_Objective, auc);
    ASSERT_NE(pxHuge, nullptr);
    EXPECT_TRUE(xCapture.Has("markers do not fit"));
    EXPECT_TRUE(xCapture.Has("Failed to read all data in client creation chunk for entity " + std::to_string(FIRST + 2) +
                             ", 3 bytes unread"));
}

TEST_F(ClientObjectiveTest, UpdatesCallTheStateHookOnlyForChangesAndTimersShowElapsedOrRemainingTime)
{
    // Set before the objective is made, because creation itself calls the hook, with bCreated
    // true.
    Objective::SetStateChangedCallback(&OnStateChanged);
    ClientDesc d;
    d.ucState = KELTO_OBJECTIVE_PENDING;
    d.uCurrent = 1;
    Objective* px = MakeClient(FIRST, d);
    ASSERT_EQ(HookCalls().size(), 1u);
    EXPECT_TRUE(HookCalls()[0].bCreated);
    HookCalls().clear();

    Deliver(px, KELTO_MSG_CLIENTUPDATE, Record(KELTO_OBJECTIVE_PENDING, 1, false, 0, 0, 0));
    EXPECT_TRUE(HookCalls().empty()) << "no change, no call";
    Deliver(px, KELTO_MSG_CLIENTUPDATE, Record(KELTO_OBJECTIVE_READY, 2, false, 0, 0, 0));
    ASSERT_EQ(HookCalls().size(), 1u);
    const HookCall& x = HookCalls()[0];
    // In order: not created, state from 0 to 1, value from 1 to 2.
    EXPECT_EQ((std::vector<u32>{x.bCreated, x.uNewState, x.uOldState, x.uNewValue, x.uOldValue}),
              (std::vector<u32>{0, 1, 0, 2, 1}));
    Kelto_TestAssertCapture xCapture;
    // 23 bytes are too few for a record. The message still counts as handled, but nothing of it
    // may be applied, or the state would become 4.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE, std::vector<u8>(23, 4)));
    EXPECT_EQ(px->GetObjectiveState(), KELTO_OBJECTIVE_READY) << "a short record is dropped";

    // Limit 60: the value shown counts up or down from the synced end time.
    d.bCountsUp = true;
    Objective* pxUp = MakeClient(FIRST + 1, d);
    // Taken once for the whole table. No Pass runs inside the loop, so the synced clock should
    // stay within the tolerance.
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    // An end 20 s away leaves 20 and shows 60 - 20 = 40 counting up. A past end is held at 0 and
    // 60. At scale 2, 10 synced seconds are worth 20. At scale 0 the 33 is taken as it is, giving
    // 60 - 33 = 27.
    struct Case
    {
        f32 fEnd, fScale;
        f32 fUp, fDown;
    } axCases[] = {
        {fNow + 20.0f, 1.0f, 40.0f, 20.0f},
        {fNow - 5.0f, 1.0f, 60.0f, 0.0f},
        {fNow + 10.0f, 2.0f, 40.0f, 20.0f},
        {33.0f, 0.0f, 27.0f, 33.0f},
    };
    for (const Case& c : axCases)
    {
        for (Objective* pxEach : {px, pxUp})
        {
            Deliver(pxEach, KELTO_MSG_CLIENTUPDATE, Record(KELTO_OBJECTIVE_READY, 2, true, c.fEnd, c.fScale, 60.0f));
            EXPECT_NEAR(pxEach->GetTimerValue(), pxEach == pxUp ? c.fUp : c.fDown, 1e-3f) << c.fEnd << " " << c.fScale;
        }
    }
    EXPECT_EQ(px->GetTimeRemaining(), 33.0f) << "paused, the stored end time is the remaining time";
}

TEST_F(ClientObjectiveTest, BreadcrumbsPickTheFarthestMarkerHoldingThePoint)
{
    // Distances from the origin are 5, 5 and 0 for the first three. The fourth has no volumes, and
    // the fifth would win with 9 if it were active.
    MakeMarker(6150, Kelto_Vector_3(5, 0, 0), true);
    MakeMarker(6151, Kelto_Vector_3(0, 5, 0), true);
    MakeMarker(6152, Kelto_Vector_3(0, 0, 0), true);
    MakeMarker(6153, Kelto_Vector_3(8, 0, 0), false);
    Marker* pxFar = MakeMarker(6154, Kelto_Vector_3(0, 0, 9), true);
    pxFar->SetActive(false);
    ClientDesc d;
    d.bFollow = true;
    // With equal distances the earlier slot wins, so swapping 6150 and 6151 swaps the result. A
    // marker at distance 0 is not picked, which leaves 999. Markers without volumes and inactive
    // ones are passed over without ending the search.
    struct Case
    {
        std::vector<u32> auMarkers;
        u32 uExpected;
    } axCases[] = {
        {{6150, 6151}, 6150}, {{6151, 6150}, 6151}, {{6152}, 999}, {{6152, 6151}, 6151},
        {{6153, 6154}, 999},  {{6153, 6154, 6150}, 6150},
    };
    Kelto_TestAssertCapture xCapture;
    // Set before any objective is made, since without it PostCreateInitialise would not put them
    // on the update list.
    Objective::SetGetPositionCallback(&GetTestPoint);
    u32 uGuid = FIRST;
    for (const Case& c : axCases)
    {
        d.auMarkers = c.auMarkers;
        Objective* px = MakeClient(uGuid++, d);
        px->PostCreateInitialise();
        EXPECT_TRUE(px->IsInUpdateList());
        // Called directly, so the result comes from this objective's own update alone.
        px->Update();
        EXPECT_EQ(px->GetCurrentMarkerGuid(), c.uExpected) << c.auMarkers[0];
    }
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(ClientObjectiveTest, WithoutATestPositionObjectivesStayOutOfTheUpdateListAndSayItOnce)
{
    MakeMarker(6150, Kelto_Vector_3(5, 0, 0), true);
    ClientDesc d;
    d.bFollow = true;
    d.auMarkers = {6150};
    Kelto_TestAssertCapture xCapture;
    Objective* px = MakeClient(FIRST, d);
    // Creation, updates and passes each give the objective a chance to complain; over all the
    // rounds just one report is allowed.
    for (int i = 0; i < 3; ++i)
    {
        px->PostCreateInitialise();
        Deliver(px, KELTO_MSG_CLIENTUPDATE, Record(KELTO_OBJECTIVE_READY, 0, false, 0, 1, 0));
        Pass();
    }
    EXPECT_FALSE(px->IsInUpdateList());
    EXPECT_EQ(px->GetCurrentMarkerGuid(), 999u);
    EXPECT_EQ(xCapture.Count("no callback has been set for the test position"), 1u);
    // The game sets its hook later: the objective starts following.
    Objective::SetGetPositionCallback(&GetTestPoint);
    // Setting the callback must reach objectives that already exist, as no further message arrives
    // to make them look again.
    EXPECT_TRUE(px->IsInUpdateList());
    Pass();
    EXPECT_EQ(px->GetCurrentMarkerGuid(), 6150u);
    Deliver(px, KELTO_MSG_CLIENTUPDATE, Record(KELTO_OBJECTIVE_COMPLETE, 0, false, 0, 1, 0));
    EXPECT_FALSE(px->IsInUpdateList()) << "only a ready objective follows breadcrumbs";
}

TEST_F(ClientObjectiveTest, MarkersCarryTheirVolumesOnlyWhenTheyHaveThem)
{
    // Version 1 derives the flag from the group; version 0 has no group.
    Kelto_VolumeGroup xEmpty;
    Kelto_VolumeGroup xOne;
    SphereGroup(xOne, Kelto_Vector_3(0, 0, 0), 1.0f);
    // In version 2 the stored flag decides, even against a group that holds a sphere. In version 1
    // the group's content decides, so the empty group gives false.
    struct Case
    {
        u32 uVersion;
        bool bFlag;
        const Kelto_VolumeGroup* pxGroup;
        bool bExpected;
    } axCases[] = {{1, false, &xEmpty, false}, {1, false, &xOne, true}, {0, false, nullptr, false},
                   {2, false, &xOne, false},   {2, true, &xOne, true}};
    u32 uGuid = 6150;
    for (const Case& c : axCases)
    {
        Kelto_ServerEntity_ObjectiveMarker* px =
            static_cast<Kelto_ServerEntity_ObjectiveMarker*>(Kelto_ServerEntity_ObjectiveMarker::Create(uGuid++));
        Read(*px, MarkerChunk(c.uVersion, Kelto_Vector_3(1, 2, 3), 999, 0.5f, c.bFlag,
                              c.pxGroup ? GroupBytes(*c.pxGroup) : std::vector<u8>{}));
        EXPECT_EQ(px->HasVolumes(), c.bExpected) << c.uVersion << " " << c.bFlag;
        EXPECT_EQ(px->GetMarkerValue(), 0.5f);
        // The create body carries the group only when the marker has volumes.
        Kelto_Chunk_Memory_Stream xStream(64, true);
        px->WriteClientCreateData(xStream);
        const std::vector<u8> auc(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
        // Comparing whole bodies also shows that the group stored with a false flag is not passed
        // on to clients.
        EXPECT_EQ(auc, MarkerCreateBody(Kelto_Vector_3(1, 2, 3), 999, 0.5f,
                                        c.bExpected ? GroupBytes(*c.pxGroup) : std::vector<u8>{}));
    }

    // A client marker without volumes answers no for every point; attached to nothing it stays put.
    Marker* pxPlain = MakeMarker(6160, Kelto_Vector_3(4, 5, 6), false);
    ASSERT_NE(pxPlain, nullptr);
    EXPECT_TRUE(pxPlain->IsHidden());
    EXPECT_FALSE(pxPlain->HasVolumes());
    // The point is the marker's own position, so the answer comes from the lack of volumes and not
    // from distance.
    EXPECT_FALSE(pxPlain->ContainsPoint(Kelto_Vector_3(4, 5, 6)));
    EXPECT_FALSE(pxPlain->IsInUpdateList());
    Pass();
    EXPECT_EQ(pxPlain->GetPosition(), Kelto_Vector_3(4, 5, 6));
    Marker* pxRound = MakeMarker(6161, Kelto_Vector_3(0, 0, 0), true);
    // The sphere has a radius of 10, so 9 units lies inside and 11 outside.
    EXPECT_TRUE(pxRound->ContainsPoint(Kelto_Vector_3(0, 9, 0)));
    EXPECT_FALSE(pxRound->ContainsPoint(Kelto_Vector_3(0, 11, 0)));
}

TEST_F(ClientObjectiveTest, AttachingForwardsToTheClientsWhoAttachOnlyToObjectsTheyKnow)
{
    Kelto_ServerEntity_ObjectiveMarker* pxServer =
        static_cast<Kelto_ServerEntity_ObjectiveMarker*>(Kelto_ServerEntity_ObjectiveMarker::Create(6150));
    // Shares the server marker's GUID, so it receives what the server marker sends to its client
    // half.
    new RecordingClient(KeltoEntityClass_ObjectiveMarker, 6150);
    EXPECT_TRUE(Deliver(pxServer, KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY, Word(4242)));
    // The server keeps only a GUID it can resolve but forwards the message regardless, leaving
    // each client to look the object up for itself.
    EXPECT_EQ(pxServer->GetAttachedEntityGuid(), 999u) << "no such physical object";
    std::vector<Received> ax = TakeReceived(KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY);
    ASSERT_EQ(ax.size(), 1u) << "forwarded all the same";
    EXPECT_EQ(ax[0].aucData, Word(4242));
    Kelto_TestAssertCapture xCapture;
    // Two bytes cannot hold a GUID of four. The message is handled, yet neither stored nor
    // forwarded.
    EXPECT_TRUE(Deliver(pxServer, KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY, {1, 2}));
    EXPECT_TRUE(TakeReceived(KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY).empty()) << "a short message goes nowhere";

    Marker* pxClient = MakeMarker(6151, Kelto_Vector_3(1, 1, 1), false);
    // By message an unknown object is refused and the marker stays off the update list, unlike
    // SetAttachedEntity below, which takes the GUID unchecked.
    EXPECT_TRUE(Deliver(pxClient, KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY, Word(4242)));
    EXPECT_EQ(pxClient->GetAttachedEntityGuid(), 999u);
    EXPECT_FALSE(pxClient->IsInUpdateList());
    EXPECT_TRUE(Deliver(pxClient, KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY, {9}));
    EXPECT_EQ(pxClient->GetAttachedEntityGuid(), 999u);
    // Attaching by GUID joins the update list; 999 leaves it.
    pxClient->SetAttachedEntity(4242);
    EXPECT_TRUE(pxClient->IsInUpdateList());
    // The marker is now updated with nothing to follow, so its position must stay as it was.
    Pass();
    EXPECT_EQ(pxClient->GetPosition(), Kelto_Vector_3(1, 1, 1)) << "an object that is not there moves nothing";
    pxClient->SetAttachedEntity(999);
    EXPECT_FALSE(pxClient->IsInUpdateList());
}
