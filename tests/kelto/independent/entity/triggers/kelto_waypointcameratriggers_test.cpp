// Debug waypoint triggers (server and client halves) and camera volumes, against a networked
// server with remote machines and doubles of the cameras and the marker presentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_cameravolume.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_debugwaypointtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_cameravolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "tests/kelto/independent/entity/triggers/kelto_worldtriggers_test_support.h"

namespace
{
using namespace kelto_worldtriggers_test;

// GUID of the first entity in most waypoint tests. Tests that need several count upwards from it,
// so the GUIDs they choose elsewhere, such as 7040 and 7041, have to stay clear of that run.
const u32 CAMERA_GUID = 7010;
typedef Kelto_ServerEntity_DebugWaypointTrigger ServerWaypoint;
typedef Kelto_ClientEntity_DebugWaypointTrigger ClientWaypoint;
typedef Kelto_DebugWaypointTrigger_ClientData Record;

// A physical object whose position is a plain member, so a test moves it by assignment and the
// waypoint sees the change through GetPosition. Kelto_Entity_Server is a virtual base, which is
// why this constructor has to initialise it as well as the direct base.
class TestObject : public Kelto_ServerEntity_PhysicalObject
{
public:
    explicit TestObject(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    Kelto_Vector_3 GetPosition() const override { return m_xPosition; }
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
};

// A waypoint chunk of the given version: display time 7, colour 10/20/30, always-show-title on,
// radius triggering off, at (1, 2, 3), texts "T" and "L1".."L8", skin 0x51, radius 2.5, view test
// off, the version-12 extra word 0x7777, animation 0xA1; versions 14 and 15 carry flags 0x2A.
std::vector<u8> WaypointChunk(s32 iVersion, bool bActive = true)
{
    // Versions below 10 end straight after the version word, so a reader has to fall back on its
    // defaults for everything else. Up to version 13 each switch is a word of its own; from 14 on
    // they are packed into one flags word at the end.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        TriggerParts(x, bActive);
        x << iVersion;
        if (iVersion < 10)
            return;
        auto Texts = [&]() {
            x << Kelto_String("T");
            for (int i = 1; i <= 8; ++i)
                x << Kelto_String(("L" + std::to_string(i)).c_str());
        };
        x << 7.0f << 10.0f << 20.0f << 30.0f;
        if (iVersion <= 13)
        {
            // The first two words are the always-show-title and radius-triggering switches, stored
            // ahead of the position.
            x << (s32)1 << (s32)0 << 1.0f << 2.0f << 3.0f << Kelto_Maths::IdentityMatrix3x3;
            Texts();
            x << 0x51u << 2.5f;
            // The view-test word exists from version 11 on. Version 10 lacks it, so its reader
            // must not consume a word here.
            if (iVersion >= 11)
                x << (s32)0;
            // Only version 12 has this word. The test on equality matters: version 13 puts the
            // animation hash in the same place.
            if (iVersion == 12)
                x << (s32)0x7777;
            if (iVersion >= 13)
                x << 0xA1u;
            return;
        }
        x << 1.0f << 2.0f << 3.0f << Kelto_Maths::IdentityMatrix3x3;
        Texts();
        x << 0x51u << 0xA1u << 2.5f << 0x2Au;
    });
}

// Sets up both waypoint halves with doubles for the cameras and the presentation. The doubles are
// members, so they exist before SetUp runs and outlive TearDown. Physics is shut down only after
// the base fixture has been torn down.
class WaypointTest : public WorldTriggerFixture
{
protected:
    void SetUp() override
    {
        WorldTriggerFixture::SetUp();
        Kelto_Physics_System::Initialise();
        // The text queue is static, so entries left by an earlier test would be counted in this
        // one.
        ClientWaypoint::ClearQueuedText();
    }
    void TearDown() override
    {
        // The triggering list is static too. The radius test starts by expecting that no list has
        // been set, so one left behind would break it.
        ServerWaypoint::SetTriggeringGuids(nullptr, 0);
        WorldTriggerFixture::TearDown();
        Kelto_Physics_System::Shutdown();
    }
    // Loads a server half as a level would: read the chunk, then run the post-load step. The
    // version test reads its chunks itself instead, because it needs the stream afterwards to
    // check the position.
    ServerWaypoint* MakeServer(u32 uGuid, const std::vector<u8>& auc)
    {
        ServerWaypoint* px = new ServerWaypoint(uGuid);
        Read(*px, auc);
        px->PostLoadInitialise();
        return px;
    }
    // A client half made from a create message carrying the record.
    static ClientWaypoint* MakeClient(u32 uGuid, const Record& xRecord)
    {
        u8 aucBody[Record::uSIZE];
        xRecord.Write(aucBody);
        Kelto_Message* pxCreate =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, sizeof(aucBody), KeltoEntityClass_DebugWaypointTrigger, aucBody);
        pxCreate->SetFromGuid(uGuid);
        // The pending GUID is shared state, set only around the factory call and then put back, so
        // that later creations do not find this one. A test that builds its own create message has
        // to do the same.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        ClientWaypoint* px = static_cast<ClientWaypoint*>(ClientWaypoint::CreateFromCreateMessage(pxCreate));
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        // The message is freed while the entity lives on, so the entity must hold its own copy of
        // the record.
        Kelto_Network::FreeMessage(pxCreate);
        return px;
    }
    // A record at (0, 0, 10), radius 5, with the client flags given and its texts.
    static Record At10(u32 uFlags)
    {
        // The radius is not assigned here: 5 is the record's own default, the same value that a
        // version 9 chunk leaves in place.
        Record x;
        x.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
        x.m_uClientFlags = uFlags | Record::CLIENT_FLAG_ACTIVE;
        const char* aszTexts[] = {"Title", "one", "two", "three", "four", "five", "six", "seven", "eight"};
        // Text 0 is the title and texts 1 to 8 are the lines. snprintf cuts a text that is too
        // long and still ends it inside its buffer.
        for (u32 u = 0; u < Record::uNUM_TEXTS; ++u)
            std::snprintf(x.m_aacText[u], Record::uTEXT_SIZE, "%s", aszTexts[u]);
        return x;
    }
    // The queued lines as "offset text".
    static std::vector<std::string> Queued()
    {
        std::vector<std::string> as;
        for (u32 u = 0; u < ClientWaypoint::GetNumQueuedText(); ++u)
            as.push_back(std::to_string((int)ClientWaypoint::GetQueuedText(u).m_fLineOffset) + " " +
                         ClientWaypoint::GetQueuedText(u).m_szText);
        // Reading also empties the queue, so each call returns just what was queued since the
        // previous one. Tests that look at single entries must do so before calling this.
        ClientWaypoint::ClearQueuedText();
        return as;
    }
    void OneCamera(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xForward)
    {
        // The player list and the camera list run in parallel: camera 0 belongs to player 1000.
        m_xCameras.m_auPlayers = {1000};
        m_xCameras.m_axCameras.assign(1, TestCamera());
        m_xCameras.m_axCameras[0].m_xPosition = xPosition;
        m_xCameras.m_axCameras[0].m_xForward = xForward;
    }
    CameraDouble m_xCameras;
    PresentationDouble m_xPresentation;
};

// What one waypoint queues when everything shows. The title sits at offset -2 and the lines start
// at 0, which leaves offset -1 blank between them.
const std::vector<std::string> ALL_TEXT = {"-2 Title", "0 one", "1 two", "2 three", "3 four",
                                           "4 five",   "5 six", "6 seven", "7 eight"};

// ---------------------------------------------------------------------------
// Server half

TEST_F(WaypointTest, RadiusTriggeringTreatsAnObjectExactlyAtTheRadiusAsOutside)
{
    TestObject* pxFar = new TestObject(7040);
    TestObject* pxPlayer = new TestObject(7041);
    ServerWaypoint* px = MakeServer(CAMERA_GUID, WaypointChunk(15));
    // Replaces the chunk's flags 0x2A, in which radius triggering is off, so that the radius is
    // the only setting in force.
    px->SetSettingsFlags(ServerWaypoint::SETTING_RADIUS_TRIGGERING);
    px->GetClientData().m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    px->GetClientData().m_fRadius = 5.0f;
    // Drops whatever loading fired, so the later checks see only the radius at work.
    TakeFired();

    // Without triggering GUIDs it reports and never triggers.
    {
        Kelto_TestAssertCapture xCapture;
        Pass();
        EXPECT_TRUE(xCapture.Has("hasn't called SetTriggeringGuids()"));
        EXPECT_FALSE(px->IsTriggered());
    }
    const u32 auGuids[] = {7099, 7040, 7041};  // the first names no object and is skipped
    ServerWaypoint::SetTriggeringGuids(auGuids, 3);
    pxFar->m_xPosition = Kelto_Vector_3(50.0f, 0.0f, 0.0f);
    // 3 squared plus 4 squared is 25, so the distance is exactly 5. With z at 3.99 the sum is
    // 24.9201, just inside. The other object stays 50 away throughout, which shows that one listed
    // object in range is enough.
    pxPlayer->m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 4.0f);  // exactly 5 away
    Pass();
    EXPECT_FALSE(px->IsTriggered());
    pxPlayer->m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 3.99f);
    Pass();
    EXPECT_TRUE(px->IsTriggered());
    // Events come from changes of state: 2 on becoming triggered, 4 on ceasing to be. The next
    // pass, with the player still inside, fires nothing.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    Pass();
    EXPECT_TRUE(TakeFired().empty());
    pxPlayer->m_xPosition = Kelto_Vector_3(30.0f, 0.0f, 0.0f);
    Pass();
    EXPECT_FALSE(px->IsTriggered());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));

    // Inactive: neither the radius nor the messages trigger it.
    pxPlayer->m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    px->SetActive(false);
    // Discards anything the deactivation itself fired, so that the empty check below speaks only
    // for the pass and the message.
    TakeFired();
    Pass();
    // The message counts as handled although the inactive waypoint ignores it.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    EXPECT_FALSE(px->IsTriggered());
    EXPECT_TRUE(TakeFired().empty());
}

TEST_F(WaypointTest, ChunksOfEveryVersionReadTheirOwnFields)
{
    struct Case
    {
        s32 iVersion;
        u32 uFlags;
        u32 uAnimation;
        f32 fDisplayTime;
    };
    // Below version 15 bit 4 follows the animation hash; version 12's extra word is dropped.
    // Version 10 has no view-test word: bit 2 keeps its default.
    const Case axCases[] = {{9, 5, 0, -1.0f},        {10, 6, 0, 7.0f},       {11, 2, 0, 7.0f},      {12, 2, 0, 7.0f},
                            {13, 2 | 16, 0xA1, 7.0f}, {14, 0x3A, 0xA1, 7.0f}, {15, 0x2A, 0xA1, 7.0f}};
    u32 uGuid = CAMERA_GUID;
    for (const Case& c : axCases)
    {
        // Built without MakeServer, so that the stream stays at hand for the position check.
        ServerWaypoint* px = new ServerWaypoint(uGuid++);
        const std::vector<u8> aucChunk = WaypointChunk(c.iVersion);
        Kelto_Chunk_Memory_Stream xStream((u32)aucChunk.size(), (const void*)aucChunk.data());
        px->ReadFromChunkStream(xStream);
        EXPECT_EQ(xStream.GetPosition(), (u32)aucChunk.size()) << c.iVersion << ": every word read, none beyond";
        // The default is 5, bits 0 (radius triggering) and 2 (view test). Version 10 clears bit 0
        // and sets the title bit 1, giving 6. Version 11 also clears bit 2, giving 2. Version 13
        // has a non-zero hash and so adds 16. Version 14 turns the stored 0x2A into 0x3A the same
        // way, while version 15 takes the word as it stands.
        EXPECT_EQ(px->GetSettingsFlags(), c.uFlags) << c.iVersion;
        EXPECT_EQ(px->GetClientData().m_uAnimationHash, c.uAnimation) << c.iVersion;
        EXPECT_EQ(px->GetClientData().m_fDisplayTime, c.fDisplayTime) << c.iVersion;
        if (c.iVersion < 10)
        {
            EXPECT_EQ(std::string(px->GetTitle().GetString()), "Title");
            EXPECT_EQ(std::string(px->GetTextLine(0).GetString()), "Text");
            EXPECT_EQ(px->GetClientData().m_fRadius, 5.0f);
            EXPECT_EQ(px->GetClientData().m_afColour[0], 255.0f);
            continue;
        }
        EXPECT_EQ(px->GetClientData().m_fRadius, 2.5f) << c.iVersion;
        EXPECT_EQ(px->GetClientData().m_uSkinHash, 0x51u) << c.iVersion;
        EXPECT_EQ(px->GetClientData().m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << c.iVersion;
        // In the record the title is text 0, so index 8 is the last line. GetTextLine does not
        // count the title and reaches the same text with index 7.
        EXPECT_EQ(std::string(px->GetClientData().m_aacText[8]), "L8") << c.iVersion;
    }
    // Written at version 15 and read back whole; a newer version is reported and read as 15.
    ServerWaypoint* px = MakeServer(uGuid++, WaypointChunk(13));
    // The source was version 13, so its bit 4 was derived from the hash while reading. Version 15
    // derives nothing, so the copy can match only if the writer stored that bit in the flags word.
    std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    ServerWaypoint* pxCopy = MakeServer(uGuid++, auc);
    EXPECT_EQ(pxCopy->GetSettingsFlags(), px->GetSettingsFlags());
    EXPECT_EQ(pxCopy->GetClientData().m_uAnimationHash, 0xA1u);
    EXPECT_EQ(std::string(pxCopy->GetTextLine(7).GetString()), "L8");
    Kelto_TestAssertCapture xCapture;
    ServerWaypoint* pxNewer = MakeServer(uGuid++, WaypointChunk(16));
    EXPECT_TRUE(xCapture.Has("Entity version mismatch"));
    // 0x2A rather than 0x3A shows that the version 15 rule was used: the version 14 rule would
    // have added bit 4.
    EXPECT_EQ(pxNewer->GetSettingsFlags(), 0x2Au);
}

TEST_F(WaypointTest, TheCreateMessageReachesEveryClientMachineAndUpdatesCarryTheFlags)
{
    // With this extra machine a send to all clients leaves two messages, which a send to one
    // player's machine could not.
    ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
    Kelto_Network::AddPlayerToMachine(1002, 2);
    ServerWaypoint* px = MakeServer(CAMERA_GUID, WaypointChunk(15, false));
    // Called for its side effect: Sent hands over the recorded messages of a type and forgets
    // them, so the next call sees only newer ones.
    Sent(KELTO_MSG_CLIENTCREATE);
    px->SendCreateMessage(1001, false);
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 2u) << "the player GUID does not narrow it";
    EXPECT_NE(ax[0].iMachine, ax[1].iMachine);
    for (const SentMessage& x : ax)
    {
        EXPECT_EQ(x.uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
        EXPECT_EQ(x.usClassification, KeltoEntityClass_DebugWaypointTrigger);
        EXPECT_FALSE(x.bGuaranteed);
        // The layout is skin at 0, animation at 4, position at 8, nine orientation floats from 20
        // to 56, radius at 56, display time at 60, three colour floats from 64 to 76, flags at 76
        // and texts from 80. Nine texts of 41 bytes end at 449, and the body is 452 bytes long.
        ASSERT_EQ(x.aucData.size(), 452u);
        EXPECT_EQ(kelto_worldtriggers_test::U32At(x.aucData, 0), 0x51u);
        EXPECT_EQ(kelto_worldtriggers_test::U32At(x.aucData, 4), 0xA1u);
        EXPECT_EQ(F32At(x.aucData, 8), 1.0f);
        EXPECT_EQ(F32At(x.aucData, 20), 1.0f) << "orientation row by row";
        EXPECT_EQ(F32At(x.aucData, 56), 2.5f);
        EXPECT_EQ(F32At(x.aucData, 60), 7.0f);
        EXPECT_EQ(F32At(x.aucData, 64), 10.0f);
        // Settings 0x2A: title bit 1, line of sight bit 3, fixed position bit 5; inactive.
        EXPECT_EQ(kelto_worldtriggers_test::U32At(x.aucData, 76), 4u | 16u | 128u);
        EXPECT_EQ(std::string((const char*)x.aucData.data() + 80), "T");
        // The last text starts at 80 + 8 * 41 = 408.
        EXPECT_EQ(std::string((const char*)x.aucData.data() + 80 + 8 * 41), "L8");
    }

    // Activation tells every client machine, guaranteed, with the active bit; updates carry the flags.
    px->SetActive(true);
    ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_TRUE(ax[0].bGuaranteed);
    EXPECT_EQ(kelto_worldtriggers_test::U32At(ax[0].aucData, 76) & 32u, 32u);
    px->SendClientUpdate();
    ax = Sent(KELTO_MSG_CLIENTUPDATE);
    ASSERT_FALSE(ax.empty());
    // An update body is just the four-byte flags word, lowest byte first. The sum 4 + 16 + 32 +
    // 128 is 180 and fits in the first byte.
    EXPECT_EQ(ax[0].aucData, (std::vector<u8>{4 | 16 | 32 | 128, 0, 0, 0}));
    // A client without the entity asks; the answer is not guaranteed.
    Sent(KELTO_MSG_CLIENTCREATE);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENT_REQUESTCREATEMSG));
    ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_FALSE(ax[0].bGuaranteed);
    // Deactivation destroys them.
    px->SetActive(false);
    ax = Sent(KELTO_MSG_DESTRUCT);
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_TRUE(ax[0].bGuaranteed);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_RESET));
}

TEST_F(WaypointTest, ConsoleItemsStartTrueAndTheEnableCommandAnswers)
{
    // The console and its items outlast a single test, and the drawing test registers them too.
    // Checking first lets the two run in either order without registering anything twice.
    if (!Kelto_CommandConsole::IsInitialised())
        Kelto_CommandConsole::Initialise();
    if (!Kelto_CommandConsole::CmdExists(u"Entity.DebugWaypointTriggers.Enable"))
        ServerWaypoint::RegisterConsoleItems();
    // The output callback captures nothing, so it can reach the lines only through static storage.
    // Run clears them first, so each call returns the output of its own command.
    static std::vector<std::string> s_asLines;
    auto Run = [](const char16_t* wszLine) {
        s_asLines.clear();
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(wszLine, &bResult, [](const Kelto_UnicodeChar* wsz) {
            const std::u16string s(wsz);
            // Narrows each UTF-16 unit to one char, which keeps the text intact only while the
            // console prints ASCII.
            s_asLines.push_back(std::string(s.begin(), s.end()));
        });
        return s_asLines;
    };
    // These switches are static and have to be on at this point, so a test that turns one off must
    // turn it back on.
    EXPECT_TRUE(ServerWaypoint::IsEnabled());
    EXPECT_TRUE(ServerWaypoint::ShouldRenderMessages());
    EXPECT_TRUE(ServerWaypoint::ShouldRenderShapes());
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Entity.DebugWaypointTriggers.RenderMessages"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"Entity.DebugWaypointTriggers.RenderShapes"));
    EXPECT_EQ(Run(u"Entity.DebugWaypointTriggers.Enable false"), (std::vector<std::string>{"Debug Waypoint Trigger: disabled."}));
    EXPECT_FALSE(ServerWaypoint::IsEnabled());
    // Without an argument the command only reports the state. The command after it switches the
    // triggers on again, so the test leaves them as it found them.
    EXPECT_EQ(Run(u"Entity.DebugWaypointTriggers.Enable"), (std::vector<std::string>{"Debug Waypoint Trigger: disabled."}));
    EXPECT_EQ(Run(u"Entity.DebugWaypointTriggers.Enable true"), (std::vector<std::string>{"Debug Waypoint Trigger: enabled."}));
    const std::vector<std::string> asHelp = Run(u"Help Entity.DebugWaypointTriggers.Enable");
    EXPECT_NE(std::find(asHelp.begin(), asHelp.end(), "Sets whether debug waypoint trigger text should be displayed"),
              asHelp.end());
    EXPECT_NE(std::find(asHelp.begin(), asHelp.end(), "Syntax: Entity.DebugWaypointTriggers.Enable <true | false>"),
              asHelp.end());
}

// ---------------------------------------------------------------------------
// Client half

TEST_F(WaypointTest, WithoutRangeTestsUpdatePlacesTheWholeTextAndTheFrontEndDrawsIt)
{
    OneCamera(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    ClientWaypoint* px = MakeClient(CAMERA_GUID, At10(0));
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetGuid(), CAMERA_GUID);
    EXPECT_TRUE(px->IsActive());
    // Creation alone sets up the model, before any Update or Render. The vectors are compared
    // whole, so the order of the calls is checked as well.
    EXPECT_EQ(m_xPresentation.m_asCalls,
              (std::vector<std::string>{"skin 7010 0 0 65536", "flags 7010 64", "place 7010"}));
    m_xPresentation.m_asCalls.clear();
    if (!Kelto_CommandConsole::IsInitialised())
        Kelto_CommandConsole::Initialise();
    if (!Kelto_CommandConsole::CmdExists(u"Entity.DebugWaypointTriggers.Enable"))
        ServerWaypoint::RegisterConsoleItems();
    // With no range test set, Update queues the text and Render only draws the model. The text
    // must therefore be complete in both rounds, while the one presentation call disappears when
    // RenderShapes is off.
    for (bool bShapes : {true, false})
    {
        ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Entity.DebugWaypointTriggers.RenderShapes", bShapes));
        px->Update();
        px->Render();
        EXPECT_EQ(Queued(), ALL_TEXT) << "RenderShapes " << bShapes << ": Render adds nothing";
        EXPECT_EQ(m_xPresentation.m_asCalls.size(), bShapes ? 1u : 0u) << "the model is drawn only with RenderShapes";
        m_xPresentation.m_asCalls.clear();
    }
    // Puts the shared console variable back to true, the value the console test expects at its
    // start.
    Kelto_CommandConsole::SetVar_Bool("Entity.DebugWaypointTriggers.RenderShapes", true);
    px->Update();
    EXPECT_EQ(ClientWaypoint::GetQueuedText(0).m_fX, 320.0f);
    EXPECT_EQ(ClientWaypoint::GetQueuedText(0).m_uARGB, 0xFFFFFFFFu);
    m_xPresentation.m_asCalls.clear();
    ClientWaypoint::DrawQueuedText(-1);
    // One font call, nine prints and the closing call make eleven.
    ASSERT_EQ(m_xPresentation.m_asCalls.size(), 11u);
    EXPECT_EQ(m_xPresentation.m_asCalls[0], "font -1");
    // Each unit of line offset moves the text by 10 in y: offset 0 prints at 240, so the title at
    // -2 prints at 220.
    EXPECT_EQ(m_xPresentation.m_asCalls[1], "print 320,220 Title");
    EXPECT_EQ(m_xPresentation.m_asCalls[2], "print 320,240 one");
    EXPECT_EQ(m_xPresentation.m_asCalls[10], "end2d");
    EXPECT_EQ(ClientWaypoint::GetNumQueuedText(), 0u);

    // The queue holds 128 entries; more are dropped.
    for (u32 u = 0; u < 200; ++u)
        ClientWaypoint::QueueText(0.0f, 0.0f, 0.0f, 0, "x");
    // QueueText drops what does not fit instead of overwriting, so the first 128 of the 200 calls
    // stay.
    EXPECT_EQ(ClientWaypoint::GetNumQueuedText(), 128u);
    ClientWaypoint::ClearQueuedText();
}

TEST_F(WaypointTest, TheViewTestDecidesOverTheRadiusAndAHitAtFortyIsOut)
{
    struct Case
    {
        u32 uFlags;
        Kelto_Vector_3 xForward;
        f32 fZ;
        f32 fRadius;
        bool bShown;
    };
    const Kelto_Vector_3 xAhead(0.0f, 0.0f, 1.0f);
    const Kelto_Vector_3 xBack(0.0f, 0.0f, -1.0f);
    const u32 VIEW = Record::CLIENT_FLAG_VIEW_TEST;
    const u32 RADIUS = Record::CLIENT_FLAG_RADIUS_TEST;
    // The view test casts a ray along the camera's forward axis against a sphere of the given
    // radius. A centre at 44 with radius 4 is met at exactly 40 and is out; 43.5 is met at 39.5
    // and is in. In the first case the ray meets the sphere at 5 although the camera stands 10
    // away, so the view test wins over the radius.
    const Case axCases[] = {
        {VIEW | RADIUS, xAhead, 10.0f, 5.0f, true},   // outside the radius, looking at it
        {RADIUS, xAhead, 10.0f, 5.0f, false},         // the radius alone says no
        {VIEW, xBack, 10.0f, 5.0f, false},
        {RADIUS, xBack, 4.0f, 5.0f, true},            // inside the radius
        {VIEW, xAhead, 44.0f, 4.0f, false},           // the ray meets the sphere at exactly 40
        {VIEW, xAhead, 43.5f, 4.0f, true},
    };
    OneCamera(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xAhead);
    u32 uGuid = CAMERA_GUID;
    for (const Case& c : axCases)
    {
        Record x = At10(c.uFlags);
        x.m_xPosition.z = c.fZ;
        x.m_fRadius = c.fRadius;
        ClientWaypoint* px = MakeClient(uGuid++, x);
        m_xCameras.m_axCameras[0].m_xForward = c.xForward;
        px->Update();
        px->Render();
        // The title-only flag is not set in these cases, so a waypoint shows either all nine texts
        // or none.
        EXPECT_EQ(Queued().size(), c.bShown ? 9u : 0u) << c.uFlags << " " << c.fZ;
        px->MarkForDestruction();
    }
}

TEST_F(WaypointTest, DisplayTimeCameraSideAndFixedPositionDecideWhatShows)
{
    // The camera stands 2 away from the waypoint at z 10, well inside its radius of 5.
    OneCamera(Kelto_Vector_3(0.0f, 0.0f, 8.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    Record x = At10(Record::CLIENT_FLAG_RADIUS_TEST);
    x.m_fDisplayTime = 1.0f;
    ClientWaypoint* px = MakeClient(CAMERA_GUID, x);
    // Render alone is enough here: with a range test set, the text is queued by Render and not by
    // Update.
    px->Render();
    EXPECT_EQ(Queued(), ALL_TEXT) << "came into range: the timer starts";
    // A display time equal to the timer hides the text; just below it still shows.
    px->SetTextTimer(0.999f);
    px->Render();
    EXPECT_EQ(Queued().size(), 9u);
    px->SetTextTimer(1.0f);
    px->Render();
    EXPECT_TRUE(Queued().empty());
    // Leaving and coming back restarts the timer.
    m_xCameras.m_axCameras[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, -50.0f);
    // This pass has to run while the camera is 60 away, because the waypoint notices leaving only
    // when it is evaluated. Without it the timer would stay at 1 and the next pass would show
    // nothing. It must queue nothing itself, or the count below would exceed nine.
    px->Render();
    m_xCameras.m_axCameras[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 8.0f);
    px->Render();
    EXPECT_EQ(Queued().size(), 9u);

    // The always-show-title bit keeps the title out of range.
    Record xTitled = At10(Record::CLIENT_FLAG_RADIUS_TEST | Record::CLIENT_FLAG_ALWAYS_SHOW_TITLE);
    // The camera at z 8 is now 92 away, far outside the radius, so only the title flag can account
    // for any text.
    xTitled.m_xPosition.z = 100.0f;
    ClientWaypoint* pxTitled = MakeClient(CAMERA_GUID + 1, xTitled);
    pxTitled->Render();
    EXPECT_EQ(Queued(), (std::vector<std::string>{"-2 Title"}));

    // Behind the camera nothing shows, unless bit 7 fixes the text at (100, 100).
    m_xCameras.m_axCameras[0].m_xViewport = Kelto_Vector_3(320.0f, 240.0f, -1.0f);
    ClientWaypoint* pxBehind = MakeClient(CAMERA_GUID + 2, At10(0));
    pxBehind->Update();
    EXPECT_TRUE(Queued().empty());
    ClientWaypoint* pxFixed = MakeClient(CAMERA_GUID + 3, At10(Record::CLIENT_FLAG_FIXED_SCREEN_POSITION));
    pxFixed->Update();
    ASSERT_EQ(ClientWaypoint::GetNumQueuedText(), 9u);
    // Entry 4 is the line "four". Its position is still the plain (100, 100), because the line
    // offset is kept apart in the entry and applied when the queue is drawn.
    EXPECT_EQ(ClientWaypoint::GetQueuedText(4).m_fX, 100.0f);
    EXPECT_EQ(ClientWaypoint::GetQueuedText(4).m_fY, 100.0f);
    ClientWaypoint::ClearQueuedText();

    // Line of sight: outside the view frustum nothing shows.
    m_xCameras.m_axCameras[0].m_xViewport = Kelto_Vector_3(320.0f, 240.0f, 1.0f);
    m_xCameras.m_axCameras[0].m_bInFrustum = false;
    ClientWaypoint* pxHidden = MakeClient(CAMERA_GUID + 4, At10(Record::CLIENT_FLAG_RADIUS_TEST | Record::CLIENT_FLAG_LINE_OF_SIGHT));
    pxHidden->Render();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(WaypointTest, ClientMessagesOfTheWrongSizeChangeNothing)
{
    ClientWaypoint* px = MakeClient(CAMERA_GUID, At10(0));
    Kelto_TestAssertCapture xCapture;
    // Deliver returns true for a bad update as well: the message is taken, reported or ignored,
    // and not passed on as unhandled.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE));
    EXPECT_TRUE(xCapture.Has("received message with no data"));
    // Two bytes are too few for the flags word. Had they been applied, the flags would have become
    // 2 instead of staying at the active bit.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE, {0x02, 0x00}));
    EXPECT_EQ(px->GetClientData().m_uClientFlags, (u32)Record::CLIENT_FLAG_ACTIVE);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENTUPDATE, {0x02, 0x00, 0x00, 0x00}));
    // A full word replaces the flags instead of being merged into them, so the active bit is gone
    // as well.
    EXPECT_EQ(px->GetClientData().m_uClientFlags, (u32)Record::CLIENT_FLAG_HIDE_MODEL);

    // A create body one byte short is not copied.
    Kelto_Message* pxShort = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, Record::uSIZE - 1, 0);
    pxShort->SetFromGuid(CAMERA_GUID + 1);
    Kelto_Entity_System::SetPendingCreationGuid(CAMERA_GUID + 1);
    ClientWaypoint* pxNew = static_cast<ClientWaypoint*>(ClientWaypoint::CreateFromCreateMessage(pxShort));
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxShort);
    ASSERT_NE(pxNew, nullptr);
    // The entity is still created from the short body, but without the received bit, which tells
    // it apart from one that holds a real record.
    EXPECT_EQ(pxNew->GetLocalFlags() & ClientWaypoint::LOCAL_FLAG_RECEIVED, 0u);
    EXPECT_EQ(ClientWaypoint::CreateFromCreateMessage(nullptr), nullptr);

    // Texts that fill their buffers on the wire still end inside them.
    std::vector<u8> aucFull(Record::uSIZE, 'A');
    Kelto_Message* pxFull =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucFull.size(), KeltoEntityClass_DebugWaypointTrigger, aucFull.data());
    EXPECT_TRUE(pxNew->HandleMessage(pxFull));
    Kelto_Network::FreeMessage(pxFull);
    for (u32 u = 0; u < Record::uNUM_TEXTS; ++u)
        EXPECT_EQ(std::strlen(pxNew->GetClientData().m_aacText[u]), Record::uTEXT_SIZE - 1) << u;
}

// ---------------------------------------------------------------------------
// Camera volumes

typedef Kelto_ClientEntity_CameraVolume ClientVolume;

// Exercises the lookup, loading and saving of camera volumes. FindCameraVolume is static and
// considers the registered client volumes, so a test only has to create them. A volume without a
// player GUID applies to every player.
class CameraVolumeTest : public WorldTriggerFixture
{
protected:
    // An active client volume of the priority around the origin (a 2-unit cube).
    static ClientVolume* MakeVolume(u32 uGuid, s32 iPriority, u32 uPlayer = KELTO_GUID_UNREGISTERED)
    {
        ClientVolume* px = new ClientVolume(KeltoEntityClass_CameraVolume, uGuid, true);
        Kelto_Bounding_Box xBox;
        xBox.MinX = xBox.MinY = xBox.MinZ = -1.0f;
        xBox.MaxX = xBox.MaxY = xBox.MaxZ = 1.0f;
        px->GetVolumeGroup().AddVolume(new Kelto_Volume_Cuboid(xBox, Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)));
        px->SetPriority(iPriority);
        px->SetPlayerGuid(uPlayer);
        return px;
    }
    static u32 Find(u32 uCurrent, u32 uPlayer = 1000)
    {
        const ClientVolume* px = ClientVolume::FindCameraVolume(Kelto_Vector_3(0.0f, 0.0f, 0.0f), uCurrent, uPlayer);
        // Turns "no volume" into 0, so the volumes in these tests must have GUIDs other than 0.
        return px ? px->GetGuid() : 0;
    }
};

// Version word, activatable part (active), then the rest.
std::vector<u8> VolumeChunk(s32 iVersion, const Writer& fnRest)
{
    // The version word comes before the base entity part here, whereas a waypoint chunk has its
    // trigger parts first.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iVersion << (s32)4;
        ServerEntityPart(x, true);
        fnRest(x);
    });
}

TEST_F(CameraVolumeTest, TheHighestPriorityWinsAndTheCurrentVolumeKeepsItsPlaceAgainstEquals)
{
    const u32 A = 7020, B = 7021, C = 7022;
    MakeVolume(A, 50);
    MakeVolume(B, 50);
    EXPECT_EQ(Find(KELTO_GUID_UNREGISTERED), A) << "with none current, the first registered";
    EXPECT_EQ(Find(B), B);
    EXPECT_EQ(Find(A), A);
    ClientVolume* pxC = MakeVolume(C, 60);
    // The current volume is kept only against equals: 60 beats the current 50.
    EXPECT_EQ(Find(A), C);
    pxC->SetActive(false);
    EXPECT_EQ(Find(A), A) << "an inactive volume never applies";
    // The point at x 5 lies outside the cubes, which reach from -1 to 1. Being current does not
    // help a volume that no longer contains the point.
    EXPECT_EQ(ClientVolume::FindCameraVolume(Kelto_Vector_3(5.0f, 0.0f, 0.0f), A, 1000), nullptr);
}

TEST_F(CameraVolumeTest, NegativePrioritiesNeverApplyAndAPlayerVolumeOnlyForItsPlayer)
{
    MakeVolume(7020, -1);
    EXPECT_EQ(Find(KELTO_GUID_UNREGISTERED), 0u);
    // Being the current volume does not rescue a negative priority either. The next volume has
    // priority 0 and is found, so the limit lies just below zero.
    EXPECT_EQ(Find(7020), 0u);
    MakeVolume(7021, 0, 1001);
    EXPECT_EQ(Find(KELTO_GUID_UNREGISTERED, 1000), 0u);
    EXPECT_EQ(Find(KELTO_GUID_UNREGISTERED, 1001), 7021u);
    EXPECT_EQ(ClientVolume::FindByGUID(7021)->GetPlayerGuid(), 1001u);
    EXPECT_EQ(ClientVolume::FindByGUID(KELTO_GUID_UNREGISTERED), nullptr);
}

TEST_F(CameraVolumeTest, OldMultiVolumesConvertAndTheirBoxCountMustFit)
{
    struct Case
    {
        const char* szName;
        std::vector<u8> auc;
        u32 uVolumes;
        s32 iPriority;
        bool bReports;
    };
    auto Box = [](Kelto_Chunk_Stream& x) {
        // Old boxes store minimum and maximum in pairs, x first, followed by a rotation, here the
        // identity. The box spans x from 9 to 11, so its centre (10, 0, 0) is the point tested
        // below.
        x << 9.0f << 11.0f << -1.0f << 1.0f << -1.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    };
    // A version 0 volume wraps an older chunk with a version of its own: 0 holds nothing more, 1
    // adds a count and boxes, 2 a priority after them. Priority stays at the default 50 where none
    // is read. A count of 1000 with data for one box is refused whole, so not even that box is
    // kept.
    const Case axCases[] = {
        {"v0 multi-volume v0", VolumeChunk(0, [](Kelto_Chunk_Stream& x) { x << (s32)0; }), 0, 50, false},
        {"v0 multi-volume v1", VolumeChunk(0, [&](Kelto_Chunk_Stream& x) { x << (s32)1 << (s32)1; Box(x); }), 1, 50, false},
        {"v0 multi-volume v2", VolumeChunk(0, [&](Kelto_Chunk_Stream& x) { x << (s32)2 << (s32)1; Box(x); x << (s32)70; }), 1, 70, false},
        {"v0 multi-volume v3", VolumeChunk(0, [](Kelto_Chunk_Stream& x) { x << (s32)3; }), 0, 50, true},
        {"count past the data", VolumeChunk(0, [&](Kelto_Chunk_Stream& x) { x << (s32)2 << (s32)1000; Box(x); }), 0, 50, true},
        {"v1", VolumeChunk(1, [&](Kelto_Chunk_Stream& x) {
             // Version 1 drops the wrapped chunk: the volume group writes itself and the priority
             // follows.
             Kelto_VolumeGroup xGroup;
             Kelto_Bounding_Box xBox;
             xBox.MinX = 9.0f, xBox.MaxX = 11.0f, xBox.MinY = xBox.MinZ = -1.0f, xBox.MaxY = xBox.MaxZ = 1.0f;
             xGroup.AddVolume(new Kelto_Volume_Cuboid(xBox, Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f)));
             xGroup.Write(x, false);
             x << (s32)80;
         }), 1, 80, false},
    };
    u32 uGuid = 7020;
    for (const Case& c : axCases)
    {
        ClientVolume* px = new ClientVolume(KeltoEntityClass_CameraVolume, uGuid, true);
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream((u32)c.auc.size(), (const void*)c.auc.data());
        px->ReadFromChunkStream(xStream);
        EXPECT_EQ(px->GetVolumeGroup().GetNumberOfVolumes(), c.uVolumes) << c.szName;
        EXPECT_EQ(px->GetPriority(), c.iPriority) << c.szName;
        EXPECT_EQ(xCapture.Count() > 0, c.bReports) << c.szName;
        EXPECT_TRUE(px->IsActive()) << c.szName;
        if (c.uVolumes)
        {
            EXPECT_TRUE(px->GetVolumeGroup().ContainsPoint(Kelto_Vector_3(10.0f, 0.0f, 0.0f))) << c.szName;
        }
        // Where the data was refused, reading stops early, so the end position is checked only for
        // chunks that load without a report.
        if (!c.bReports)
        {
            EXPECT_EQ(xStream.GetPosition(), (u32)c.auc.size()) << c.szName;
        }

        // The server reads the same bytes to the same place and keeps nothing.
        Kelto_ServerEntity_CameraVolume* pxServer = new Kelto_ServerEntity_CameraVolume(KeltoEntityClass_CameraVolume, uGuid + 100);
        Kelto_Chunk_Memory_Stream xServerStream((u32)c.auc.size(), (const void*)c.auc.data());
        pxServer->ReadFromChunkStream(xServerStream);
        if (!c.bReports)
        {
            EXPECT_EQ(xServerStream.GetPosition(), (u32)c.auc.size()) << c.szName;
        }
        EXPECT_FALSE(pxServer->IsInUpdatableList());
        ++uGuid;
    }
}

TEST_F(CameraVolumeTest, TheServerWritesItsClientsRegionOrAnEmptyOneAndRelaysActivation)
{
    MakeVolume(7020, 65);
    // Shares its GUID with the client volume above, and that is how the server half finds the
    // region to write. The one with 7030 has no such partner.
    Kelto_ServerEntity_CameraVolume* px = new Kelto_ServerEntity_CameraVolume(KeltoEntityClass_CameraVolume, 7020);
    Kelto_ServerEntity_CameraVolume* pxAlone = new Kelto_ServerEntity_CameraVolume(KeltoEntityClass_CameraVolume, 7030);
    for (Kelto_ServerEntity_CameraVolume* pxServer : {px, pxAlone})
    {
        Kelto_TestAssertCapture xCapture;
        // Without a client half the writer reports it but still writes a complete chunk with no
        // volumes and priority 50, so the stream stays readable to its end.
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { pxServer->WriteToChunkStream(x); });
        EXPECT_EQ(xCapture.Has("couldn't find client"), pxServer == pxAlone);
        ClientVolume* pxCopy = new ClientVolume(KeltoEntityClass_CameraVolume, pxServer->GetGuid() + 1, true);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        pxCopy->ReadFromChunkStream(xStream);
        EXPECT_EQ(xStream.GetPosition(), (u32)auc.size());
        EXPECT_EQ(pxCopy->GetPriority(), pxServer == pxAlone ? 50 : 65);
        EXPECT_EQ(pxCopy->GetVolumeGroup().GetNumberOfVolumes(), pxServer == pxAlone ? 0u : 1u);
    }

    // Activation is relayed once to the client halves, guaranteed; other messages are refused.
    px->SetActive(false);
    // Clears the message sent by the deactivation, so that the count for KELTO_MSG_DEACTIVATE
    // further down covers only the delivered one.
    Sent(KELTO_MSG_DEACTIVATE);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    EXPECT_TRUE(px->IsActive());
    std::vector<SentMessage> ax = Sent(KELTO_MSG_ACTIVATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_TRUE(ax[0].bGuaranteed);
    EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    // The volume is already active, so the second message is handled but not relayed: only a
    // change of state goes out to the clients.
    EXPECT_TRUE(Sent(KELTO_MSG_ACTIVATE).empty());
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    EXPECT_EQ(Sent(KELTO_MSG_DEACTIVATE).size(), 1u);
    EXPECT_FALSE(px->IsActive());
    Kelto_TestAssertCapture xCapture;
    // A camera volume has nothing to trigger, so the message is reported and false is returned,
    // unlike the repeated activation, which still counts as handled.
    EXPECT_FALSE(Deliver(px, KELTO_MSG_TRIGGER));
    EXPECT_TRUE(xCapture.Has("Unhandled message for server CameraVolume!"));
}
} // namespace
