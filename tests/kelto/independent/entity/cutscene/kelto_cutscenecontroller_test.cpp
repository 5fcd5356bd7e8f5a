/*
 * Drives the server and client halves of the cutscene controller with chunks and messages, then
 * checks the controller's state, the calls that reach a cutscene double and the messages recorded
 * for clients. The fixture installs one double named Intro, so controllers loaded in the same test
 * steer the same object and share its call log. Tests compare that log as a whole list, which
 * makes the order of calls part of the check, and clear it before a new phase. The double's
 * RunsOnServer answer decides whether the server plays the cutscene itself or sends a start
 * payload to the clients. The last test leaves playback aside and checks the registry entries of
 * five entity classes.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/cutscene/kelto_cliententity_cutscenecontroller.h"
#include "kelto/independent/entity/cutscene/kelto_cutscenecontroller_cutscenes.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/entity/kelto_clientrelaygate.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"
#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_cliententity_effectvolume.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_serverentity_effectvolume.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;

namespace
{
typedef Kelto_ServerEntity_CutsceneController Server;
typedef Kelto_ClientEntity_CutsceneController Client;
// Base GUID. Tests add small offsets to it, such as the chunk version or 20 and 21, so that
// several controllers can live in one test without sharing a GUID.
const u32 CUTSCENECONTROLLER_CONTROLLER = 6970;

// A cutscene whose playing is only a clock; every call is noted.
class CutsceneDouble : public Kelto_CutsceneController_Cutscene
{
public:
    // FindCutscene hashes this name on each lookup, so it has to match the name that Load writes
    // into its chunks.
    std::string m_sName = "Intro";
    bool m_bOnServer = false;
    bool m_bAuto = false;
    bool m_bLoops = false;
    // Tests that let a cutscene run out count on these 10 s: 9.875 s is still playing, and a
    // resume at 12 s lies past the end.
    f32 m_fDuration = 10.0f;
    // Nothing moves this clock with frame time. It changes through Play, AdvanceToTime or a test
    // that writes it directly.
    f32 m_fTime = 0.0f;
    u32 m_uMask = 0xFFFFFFFFu;
    bool m_bPlaying = false;
    bool m_bCamera = true;
    std::vector<std::string> m_asCalls;

    const char* GetName() const override { return m_sName.c_str(); }
    bool RunsOnServer() const override { return m_bOnServer; }
    bool StartsAutomatically() const override { return m_bAuto; }
    bool Loops() const override { return m_bLoops; }
    f32 GetDuration() const override { return m_fDuration; }
    f32 GetCurrentTime() const override { return m_fTime; }
    u32 GetEventMask() const override { return m_uMask; }
    void SetEventMask(u32 u) override
    {
        m_uMask = u;
        m_asCalls.push_back("mask");
    }
    bool IsPlaying() const override { return m_bPlaying; }
    // Rewinds to 0, so a start part way needs AdvanceToTime after Play. The two log words show
    // whether an immediate first update was asked for.
    void Play(bool bUpdateNow) override
    {
        m_bPlaying = true;
        m_fTime = 0.0f;
        m_asCalls.push_back(bUpdateNow ? "play+update" : "play");
    }
    // Leaves m_fTime where it was; the next Play rewinds it.
    void Stop() override
    {
        m_bPlaying = false;
        m_asCalls.push_back("stop");
    }
    // Logs the call and neither advances the clock nor ends the cutscene. A test that needs the
    // end clears m_bPlaying itself.
    void Update(f32) override { m_asCalls.push_back("update"); }
    // The log entry cuts the time to whole seconds, so 12.0 gives "advance 12" and 2.9 would give
    // "advance 2". Use whole seconds where the log is compared.
    void AdvanceToTime(f32 f) override
    {
        m_fTime = f;
        m_asCalls.push_back("advance " + std::to_string((int)f));
    }
    void SetCamera(u32) override { m_asCalls.push_back("camera"); }
    void Render() override {}
    void RenderActors() override {}
    void SetProfiling(bool b) override { m_asCalls.push_back(b ? "profiling" : "no profiling"); }
    void RefreshEvents() override { m_asCalls.push_back("refresh"); }
    // The arguments run from lower to upper bound for each axis, so the last one is the Z maximum
    // of 3 that the client test reads back.
    void GetBoundingBox(Kelto_Bounding_Box& rx) const override { rx = Kelto_Bounding_Box(-1, 1, -2, 2, -3, 3); }
    bool GetCameraFlag() const override { return m_bCamera; }
    // Not logged, so a camera flag that is cleared and set again during a resume leaves no entry
    // in the compared call lists.
    void SetCameraFlag(bool b) override { m_bCamera = b; }
    void SetResuming(bool) override {}
};

class CutscenesDouble : public Kelto_CutsceneController_Cutscenes
{
public:
    CutsceneDouble m_xIntro;
    bool m_bSuppressed = false;
    // Answers for the hash of the double's current name and returns null for every other hash,
    // which is how a controller sees an unknown cutscene.
    Kelto_CutsceneController_Cutscene* FindCutscene(u32 uHash) override
    {
        return uHash == Kelto_GetHashID(m_xIntro.m_sName.c_str()) ? &m_xIntro : nullptr;
    }
    bool IsCameraSuppressed() override { return m_bSuppressed; }
    void SetCameraSuppressed(bool b) override { m_bSuppressed = b; }
};

// Builds the expected 16-byte start payload with the server's own writer, so a comparison covers
// hash, time, mask and flags together. The flags byte sits at offset 12, behind three four-byte
// fields.
std::vector<u8> StartPayload(u32 uHash, f32 fTime, u32 uMask, u8 ucFlags)
{
    std::vector<u8> auc(16);
    Server::WriteStartPayload(auc.data(), uHash, fTime, uMask, ucFlags);
    return auc;
}

class CutsceneControllerTest : public ObjectiveFixture
{
protected:
    CutscenesDouble m_xCutscenes;
    CutsceneDouble& Intro() { return m_xCutscenes.m_xIntro; }
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        // The installed pointer refers to a member of this fixture, so it must not outlive the
        // test. Loading and starting controllers comes after this call.
        Kelto_CutsceneController_Cutscenes::Install(&m_xCutscenes);
    }
    void TearDown() override
    {
        // Entities go while the double is still installed. The pointer is cleared next, before the
        // fixture that owns the double is destroyed.
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_CutsceneController_Cutscenes::Install(nullptr);
        ObjectiveFixture::TearDown();
    }
    // A chunk of the given version: name, then the fields that version carries.
    static std::vector<u8> Chunk(u32 uVersion, const char* szName, u32 uFlags, f32 fTime, u32 uMask)
    {
        return Bytes([&](Kelto_Chunk_Stream& x) {
            // The version comes first because it decides which of the later fields are present.
            // Version 2, for example, carries name and flags, while version 5 adds time and mask.
            x << uVersion;
            if (uVersion >= 7)
                ServerEntityPart(x, true, false);
            x.WriteStringObject(Kelto_String(szName));
            if (uVersion >= 1)
                x << uFlags;
            if (uVersion >= 4)
                x << fTime;
            if (uVersion >= 5)
                x << uMask;
        });
    }
    // Creates a controller and reads a chunk into it, as a level load would. Fields that the
    // chosen version lacks are not written, so a time passed with version 2 has no effect. The
    // caller does not delete the result, since TearDown destroys all entities.
    Server* Load(u32 uGuid, u32 uVersion = 7, u32 uFlags = 0, f32 fTime = 0.0f, u32 uMask = 0xFFFFFFFFu)
    {
        Server* px = static_cast<Server*>(Server::Create(uGuid));
        Read(*px, Chunk(uVersion, "Intro", uFlags, fTime, uMask));
        return px;
    }
    static u32 IntroHash() { return Kelto_GetHashID("Intro"); }
};
} // namespace

TEST_F(CutsceneControllerTest, OlderChunksSetTheirFlagsTimeAndMask)
{
    // Pairs what is stored with what the controller must hold after reading. The stored mask is
    // 0x5 in every row, so an expected 0xFFFFFFFF shows that the chunk had no mask or that it was
    // overridden. In the last row 0x09 keeps both bits and gains 0x10, giving 0x19.
    struct Case
    {
        u32 uVersion;
        u32 uFlagsStored;
        u32 uMaskStored;
        u32 uFlags;
        f32 fTime;
        u32 uMask;
    } axCases[] = {
        {0, 0x2A, 0x5, 0x01, 0.0f, 0xFFFFFFFFu},  // no flags: the auto-start check
        {1, 0x2F, 0x5, 0x01, 0.0f, 0xFFFFFFFFu},  // only bit 0 kept
        {2, 0x07, 0x5, 0x03, 0.0f, 0xFFFFFFFFu},  // bit 2 cleared
        {5, 0x01, 0x5, 0x01, 2.5f, 0xFFFFFFFFu},  // a mask is read, then every event enabled
        {6, 0x01, 0x5, 0x01, 2.5f, 0x5},
        {7, 0x09, 0x5, 0x19, 2.5f, 0x5},          // saved playing: resume pending
    };
    for (const Case& c : axCases)
    {
        // Adding the version gives each row its own GUID. A time of 2.5 is passed every time, yet
        // versions 0 to 2 must end at 0 because their chunks have no time field.
        Server* px = Load(CUTSCENECONTROLLER_CONTROLLER + c.uVersion, c.uVersion, c.uFlagsStored, 2.5f, c.uMaskStored);
        EXPECT_EQ(px->GetFlags(), c.uFlags) << c.uVersion;
        EXPECT_EQ(px->GetTime(), c.fTime) << c.uVersion;
        EXPECT_EQ(px->GetEventMask(), c.uMask) << c.uVersion;
        EXPECT_STREQ(px->GetCutsceneName().GetString(), "Intro");
    }
    // The six controllers share one name, so both spellings must lead to the same one of them. The
    // lookup ignores case.
    EXPECT_EQ(Server::FindByCutsceneName("INTRO"), Server::FindByCutsceneName("intro"));
    // Two failed lookups would also compare equal, so this rules out null.
    EXPECT_NE(Server::FindByCutsceneName("intro"), nullptr);

    // Written at version 7 and read back alike.
    Server* px = Load(CUTSCENECONTROLLER_CONTROLLER + 20, 6, 0x01, 1.0f, 0x77);
    // The source was loaded from a version 6 chunk, so this also covers the upgrade from an older
    // layout to the one being written.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    Server* pxAgain = static_cast<Server*>(Server::Create(CUTSCENECONTROLLER_CONTROLLER + 21));
    Read(*pxAgain, auc);
    EXPECT_EQ(pxAgain->GetEventMask(), 0x77u);
    // Writing the second controller again must give the same bytes, although its GUID differs from
    // the first one's. A field lost or altered on reading would show here.
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); }), auc);
}

TEST_F(CutsceneControllerTest, ServerPlayedCutscenesAreStartedOnceAndSteeredByEvents)
{
    // Makes the server call the double directly, so its call log shows what the controller does.
    Intro().m_bOnServer = true;
    Server* px = Load(CUTSCENECONTROLLER_CONTROLLER, 7, 0, 0.0f, 0xF0);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    EXPECT_TRUE(px->IsPlaying());
    // On this first start the mask is set once before and once after Play. The later start with a
    // time logs it after Play alone.
    EXPECT_EQ(Intro().m_asCalls, (std::vector<std::string>{"mask", "play+update", "mask"}));
    Intro().m_asCalls.clear();
    // Already playing: the state is refreshed and nothing restarts.
    Intro().m_fTime = 4.0f;
    // The controller copies the cutscene's clock, set by hand to 4 s, into its own time. The log
    // stays empty because the double's getters add no entries.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    EXPECT_TRUE(Intro().m_asCalls.empty());
    EXPECT_EQ(px->GetTime(), 4.0f);

    // Event 33 toggles bit 0: the index wraps.
    Deliver(px, KELTO_MSG_CUTSCENE_ENABLEEVENT, Word(33));
    // Events count from 1 and event n uses bit (n - 1) modulo 32. For 33 that is 32 modulo 32, so
    // bit 0, and 0xF0 becomes 0xF1.
    EXPECT_EQ(px->GetEventMask(), 0xF1u);
    EXPECT_EQ(Intro().m_uMask, 0xF1u) << "the server's own cutscene takes the mask";
    // Event 5 is bit 4, worth 0x10, so 0xF1 becomes 0xE1.
    Deliver(px, KELTO_MSG_CUTSCENE_DISABLEEVENT, Word(5));
    EXPECT_EQ(px->GetEventMask(), 0xE1u);
    Deliver(px, KELTO_MSG_CUTSCENE_SETCAMERA, Word(0x1234));
    EXPECT_EQ(Intro().m_asCalls.back(), "camera");

    // Disabled: 3, 4 and 19 are ignored, the mask still changes.
    px->SetDisabled(true);
    Intro().m_asCalls.clear();
    // The message still counts as handled while disabled; what shows that it was ignored is that
    // the cutscene keeps playing.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    EXPECT_TRUE(px->IsPlaying());
    // Event 1 is bit 0, so 0xE1 becomes 0xE0 even though the controller is disabled.
    Deliver(px, KELTO_MSG_CUTSCENE_DISABLEEVENT, Word(1));
    EXPECT_EQ(px->GetEventMask(), 0xE0u);
    px->SetDisabled(false);
    EXPECT_FALSE(px->IsDisabled());
    // The same message that was ignored a moment ago now stops both the controller and the double.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    EXPECT_FALSE(px->IsPlaying());
    EXPECT_FALSE(Intro().m_bPlaying);
    // Stopped and disabled, neither kind of activation starts it.
    px->SetDisabled(true);
    Intro().m_asCalls.clear();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATECUTSCENEWITHTIME, Float(1.0f)));
    EXPECT_FALSE(px->IsPlaying());
    EXPECT_TRUE(Intro().m_asCalls.empty());
    px->SetDisabled(false);

    // With time: played, then advanced.
    Intro().m_asCalls.clear();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATECUTSCENEWITHTIME, Float(3.0f)));
    // Play rewinds the clock, so the advance has to come after it. In the opposite order the 3 s
    // would be lost.
    EXPECT_EQ(Intro().m_asCalls, (std::vector<std::string>{"play+update", "mask", "advance 3"}));

    // Payloads too short are dropped and reported.
    Kelto_TestAssertCapture xCapture;
    // Kept so that the check after the loop can show that neither of the short event messages
    // touched the mask.
    const u32 uMask = px->GetEventMask();
    for (u16 usID : {KELTO_MSG_ACTIVATECUTSCENEWITHTIME, KELTO_MSG_CUTSCENE_ENABLEEVENT, KELTO_MSG_CUTSCENE_DISABLEEVENT,
                     KELTO_MSG_CUTSCENE_SETCAMERA})
        EXPECT_TRUE(Deliver(px, usID, {1, 0})) << usID;
    EXPECT_EQ(px->GetEventMask(), uMask);
    // Four messages with two bytes each, where a four-byte value is needed, give one report each.
    EXPECT_EQ(xCapture.Count(), 4u) << xCapture.Text();
    // False is the answer for a message the controller does not know. The short payloads above
    // returned true because their IDs are known.
    EXPECT_FALSE(Deliver(px, KELTO_MSG_TRIGGER)) << "unhandled";
}

TEST_F(CutsceneControllerTest, ClientPlayedCutscenesAreSentWithSixteenBytes)
{
    // The double's RunsOnServer is false by default, so this controller sends its starts to the
    // clients.
    Server* px = Load(CUTSCENECONTROLLER_CONTROLLER, 7, 0, 0.0f, 0xAB);
    new RecordingClient(KeltoEntityClass_CutsceneController, CUTSCENECONTROLLER_CONTROLLER);
    // Drops whatever was recorded during set-up, so the counts below cover the messages of this
    // test.
    ReceivedMessages().clear();
    Deliver(px, KELTO_MSG_ACTIVATECUTSCENEWITHTIME, Float(2.0f));
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE);
    ASSERT_EQ(ax.size(), 1u);
    // The payload carries the requested time and the controller's mask 0xAB, not the full mask the
    // double starts with.
    EXPECT_EQ(ax[0].aucData, StartPayload(IntroHash(), 2.0f, 0xAB, 0));
    EXPECT_TRUE(Intro().m_asCalls.size() <= 1u) << "the server does not play it";

    // The profile request answers with the cutscene's own mask and its auto-start flag.
    Intro().m_bAuto = true;
    // Differs from the controller's 0xAB, so the answer shows which of the two masks was sent.
    Intro().m_uMask = 0x3;
    Deliver(px, KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE);
    ax = TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE);
    ASSERT_EQ(ax.size(), 1u);
    // The time is 0 although the cutscene was started at 2 s, and the flag value 1 reports the
    // auto-start answer set above.
    EXPECT_EQ(ax[0].aucData, StartPayload(IntroHash(), 0.0f, 0x3, 1));

    // Events and cameras go to the clients.
    Deliver(px, KELTO_MSG_CUTSCENE_DISABLEEVENT, Word(1));
    // The clients get the whole new mask rather than the event number: 0xAB without bit 0 is 0xAA.
    ax = TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].aucData, Word(0xAA));
    Deliver(px, KELTO_MSG_CUTSCENE_SETCAMERA, Word(0x55));
    ax = TakeReceived(KELTO_MSG_CUTSCENE_SETCAMERA);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].aucData, Word(0x55));

    // A 10 s cutscene that does not loop has ended once the controller's own time reaches 10 s.
    for (u32 u = 0; u < 79; ++u)
        Pass(0.125);
    // 79 passes of 0.125 s make exactly 9.875 s, since 0.125 has an exact binary form. The 2 s
    // sent with the start do not count here, or the cutscene would have ended already. Activating
    // now refreshes the state and sends no second start.
    Deliver(px, KELTO_MSG_ACTIVATE);
    EXPECT_TRUE(px->IsPlaying()) << "at 9.875 s";
    EXPECT_TRUE(TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE).empty());
    Pass(0.125);
    // Called directly because the check is about the controller noticing the end, which also
    // resets its time to 0.
    px->UpdatePlayingState();
    EXPECT_FALSE(px->IsPlaying());
    EXPECT_EQ(px->GetTime(), 0.0f);

    // Deactivation tells the clients.
    Deliver(px, KELTO_MSG_ACTIVATE);
    // After the end an activation is a fresh start again, so the clients get a new message, unlike
    // the activation at 9.875 s.
    EXPECT_EQ(TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE).size(), 1u);
    Deliver(px, KELTO_MSG_DEACTIVATE);
    EXPECT_EQ(TakeReceived(KELTO_MSG_DEACTIVATE).size(), 1u);
    EXPECT_TRUE(px->TakesMessageFromClient(*Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, 3)));
}

// A client's report that its copy ended is passed to every machine: each report first meets the
// installed relay budget, so a client repeating it cannot repeat it to everyone.
TEST_F(CutsceneControllerTest, AClientsDeactivationsAfterTheEndMeetTheRelayBudget)
{
    Server* px = Load(CUTSCENECONTROLLER_CONTROLLER, 7, 0, 0.0f, 0xAB);
    new RecordingClient(KeltoEntityClass_CutsceneController, CUTSCENECONTROLLER_CONTROLLER);
    // The installed gate is a lambda without captures, so its counters have to be static. They
    // keep their values between runs and are therefore set again below.
    static u32 s_uAllowed = 0;
    static u32 s_uAsked = 0;
    s_uAllowed = 2;
    s_uAsked = 0;
    // Counts the question before comparing, so questions 1 and 2 pass and 3, 4 and 5 are refused.
    Kelto_ClientRelayGate::Install([](const Kelto_Message&) { return ++s_uAsked <= s_uAllowed; });
    ReceivedMessages().clear();
    for (u32 u = 0; u < 5; ++u)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, 0);
        pxMessage->SetToGuid(px->GetGuid());
        pxMessage->SetFromGuid(1001);
        // Marks the message as received from a client. This is what sends it past the gate, while
        // the plain Deliver further down does not ask.
        pxMessage->SetReceivedFrom(1);
        // True for refused reports as well: the budget decides about passing on, not about whether
        // the message was handled.
        EXPECT_TRUE(px->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
    }
    EXPECT_EQ(s_uAsked, 5u);
    EXPECT_EQ(TakeReceived(KELTO_MSG_DEACTIVATE).size(), 2u) << "only what the budget let through";
    // The server's own deactivation is no client's: the gate is not asked.
    Deliver(px, KELTO_MSG_DEACTIVATE);
    EXPECT_EQ(s_uAsked, 5u);
    EXPECT_EQ(TakeReceived(KELTO_MSG_DEACTIVATE).size(), 1u);
    // The gate is installed globally, so it has to be removed or later tests would meet this
    // budget.
    Kelto_ClientRelayGate::Install(nullptr);
}

TEST_F(CutsceneControllerTest, AutoStartAndResumeHappenOnTheFirstUpdate)
{
    new RecordingClient(KeltoEntityClass_CutsceneController, CUTSCENECONTROLLER_CONTROLLER);
    new RecordingClient(KeltoEntityClass_CutsceneController, CUTSCENECONTROLLER_CONTROLLER + 1);
    Intro().m_bAuto = true;
    Server* px = Load(CUTSCENECONTROLLER_CONTROLLER, 7, 0x01);
    // The start must not depend on this call alone: the recorded messages are cleared after it,
    // and the activation has to arrive during the following pass.
    px->PostLoadInitialise();
    ReceivedMessages().clear();
    Pass();
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE);
    ASSERT_EQ(ax.size(), 1u);
    // Offset 12 follows hash, time and mask, four bytes each, and holds the flags.
    EXPECT_EQ(ax[0].aucData[12], 1) << "auto-started";

    // Saved while playing at 6 s: resumed at that time, marked as resuming.
    Intro().m_bAuto = false;
    // Bit 0x08 is the saved playing state. With auto-start switched off on the double, a start
    // message can come from the resume alone.
    Server* pxSaved = Load(CUTSCENECONTROLLER_CONTROLLER + 1, 7, 0x08, 6.0f);
    pxSaved->SetState(6.0f, 0xFFFFFFFFu, true, false, false);
    ReceivedMessages().clear();
    // Updates this one controller directly, without a full pass over the other entities.
    pxSaved->Update();
    ax = TakeReceived(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE);
    ASSERT_EQ(ax.size(), 1u);
    // The update first counts its own frame, then resumes from there.
    EXPECT_EQ(ax[0].aucData, StartPayload(IntroHash(), 6.0f + Kelto_Timers::GetGameFrameTime(), 0xFFFFFFFFu, 2));
    // Both flags are cleared by the update that sent the start, so the resume is not left waiting
    // for the next one.
    EXPECT_EQ(pxSaved->GetFlags() & (Server::FLAG_RESUME_PENDING | Server::FLAG_RESUMING), 0u);
}

TEST_F(CutsceneControllerTest, AClientControllerIsMadeByTheFirstStartMessage)
{
    // Sends as the server does: to the client entities as a group, with the controller named by
    // the sender's GUID. That GUID is what the new client controller is later found under. The
    // sender frees the message after delivery.
    auto Send = [&](u16 usID, const std::vector<u8>& aucData) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(),
                                                                  KeltoEntityClass_CutsceneController, aucData.data());
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(CUTSCENECONTROLLER_CONTROLLER);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    Send(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, StartPayload(IntroHash(), 0.0f, 0x7, 0));
    // The dynamic cast gives null both for a missing entity and for one of another class, and the
    // assertion stops the test before either is used.
    Client* px = dynamic_cast<Client*>(Kelto_Entity_System::FindClientEntity(CUTSCENECONTROLLER_CONTROLLER, true));
    ASSERT_NE(px, nullptr);
    EXPECT_TRUE(px->IsResolved());
    EXPECT_TRUE(px->IsPlaying());
    EXPECT_EQ(Intro().m_asCalls, (std::vector<std::string>{"play+update", "mask", "no profiling"}))
        << "time 0: from the start, with an immediate first update";
    EXPECT_EQ(Intro().m_uMask, 0x7u);
    Kelto_Bounding_Box xBox;
    px->GetLineOfSightAABB(xBox);
    EXPECT_EQ(xBox.MaxZ, 3.0f);

    // Already playing: reported, not restarted.
    Intro().m_asCalls.clear();
    {
        Kelto_TestAssertCapture xCapture;
        Send(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, StartPayload(IntroHash(), 0.0f, 0x7, 0));
        EXPECT_TRUE(xCapture.Has("cutscene already playing when activated"));
        EXPECT_TRUE(Intro().m_asCalls.empty());
    }
    Send(KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE, Word(0x9));
    EXPECT_EQ(Intro().m_uMask, 0x9u);
    // Two bytes cannot hold the four-byte mask, so 0x9 from the message before has to stay.
    Send(KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE, {0x3, 0});
    EXPECT_EQ(Intro().m_uMask, 0x9u) << "a short mask is dropped";
    px->Update();
    EXPECT_EQ(Intro().m_asCalls.back(), "update");

    // The cutscene ends: the controller tells its own GUID and leaves the update list.
    Intro().m_bPlaying = false;
    px->Update();
    EXPECT_FALSE(px->IsPlaying());
    EXPECT_FALSE(px->IsInUpdateList());

    // Started part way: no immediate update, then advanced; a resume past the end of a cutscene that
    // does not loop keeps its camera out while advancing and puts it back after.
    Intro().m_asCalls.clear();
    Send(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, StartPayload(IntroHash(), 12.0f, 0x7, 2));
    // A time other than 0 makes Play skip its immediate update. The advance goes to the full 12 s
    // and is not cut to the 10 s duration.
    EXPECT_EQ(Intro().m_asCalls, (std::vector<std::string>{"play", "mask", "no profiling", "advance 12"}));
    // The double does not log camera changes, so this and the next check cover the state after the
    // resume and not the steps during it.
    EXPECT_TRUE(Intro().m_bCamera);
    EXPECT_FALSE(m_xCutscenes.m_bSuppressed);
    Send(KELTO_MSG_DEACTIVATE, {});
    EXPECT_FALSE(Intro().m_bPlaying);

    // The profile message plays from the start with profiling on.
    Intro().m_asCalls.clear();
    // The payload asks for 5 s, but the log below holds no advance: a profile run ignores the
    // time.
    Send(KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE, StartPayload(IntroHash(), 5.0f, 0x7, 1));
    EXPECT_EQ(Intro().m_asCalls, (std::vector<std::string>{"play+update", "mask", "profiling"}));

    // A short start message is dropped.
    Intro().m_asCalls.clear();
    // Ends the double's playback by hand, which adds nothing to the log that must stay empty.
    Intro().m_bPlaying = false;
    Kelto_TestAssertCapture xCapture;
    std::vector<u8> aucShort = StartPayload(IntroHash(), 0.0f, 0x7, 0);
    // Twelve bytes still hold hash, time and mask but cut off the flags, so even a nearly complete
    // payload is refused whole.
    aucShort.resize(12);
    Send(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, aucShort);
    EXPECT_TRUE(Intro().m_asCalls.empty());
    EXPECT_TRUE(xCapture.Has("12 bytes of data, 16 needed")) << xCapture.Text();
}

TEST_F(CutsceneControllerTest, WithoutTheCutsceneEveryLookupFailsAndIsReported)
{
    // Replaces the double installed by SetUp, so no name can be resolved. Loading must still work,
    // because the chunk brings just the name.
    Kelto_CutsceneController_Cutscenes::Install(nullptr);
    Server* px = Load(CUTSCENECONTROLLER_CONTROLLER);
    Kelto_TestAssertCapture xCapture;
    // Handled although nothing starts. The profile request below returns false in the same
    // situation.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    EXPECT_FALSE(px->IsPlaying());
    EXPECT_TRUE(xCapture.Has("failed to find cutscene")) << xCapture.Text();
    EXPECT_FALSE(Deliver(px, KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE));
    Deliver(px, KELTO_MSG_CUTSCENE_ENABLEEVENT, Word(2));
    EXPECT_EQ(px->GetEventMask(), 0xFFFFFFFFu);
}

// The engine's classes of cutscenes, particle effects, effect volumes, lights and shafts; the client
// cutscene controller has no registry entry, the entity system makes it from its first start message.
TEST_F(CutsceneControllerTest, TheEffectAndLightClassesAreRegistered)
{
    // A null function in a row is itself an expectation: no update message for that class, or no
    // client half made from a create message.
    const struct
    {
        u16 usClass;
        const char* szName;
        Kelto_EntityClass_CreateServerFn pfnServer;
        Kelto_EntityClass_RegisterUpdateMessageFn pfnNetMsg;
        Kelto_EntityClass_CreateFromMessageFn pfnClient;
    } axClasses[] = {
        {KeltoEntityClass_CutsceneController, "KeltoEntityClass_CutsceneController",
         &Kelto_ServerEntity_CutsceneController::Create, nullptr, nullptr},
        {KeltoEntityClass_PFX_Effect, "KeltoEntityClass_PFX_Effect", &Kelto_ServerEntity_PFX_Effect::Create, nullptr,
         &Kelto_ClientEntity_PFX_Effect::CreateFromCreateMessage},
        {KeltoEntityClass_EffectVolume, "KeltoEntityClass_EffectVolume", &Kelto_ServerEntity_EffectVolume::Create, nullptr,
         &Kelto_ClientEntity_EffectVolume::CreateFromCreateMessage},
        {KeltoEntityClass_DynamicLight, "KeltoEntityClass_DynamicLight", &Kelto_ServerEntity_DynamicLight::Create,
         &Kelto_ServerEntity_DynamicLight::RegisterNetMsg, &Kelto_ClientEntity_DynamicLight::CreateFromCreateMessage},
        {KeltoEntityClass_LightShaft, "KeltoEntityClass_LightShaft", &Kelto_ServerEntity_LightShaft::Create, nullptr,
         &Kelto_ClientEntity_LightShaft::CreateFromCreateMessage},
    };
    for (const auto& c : axClasses)
    {
        const Kelto_EntityClass_Server* pxServer = Kelto_EntityClass_Registry::GetServerClass(c.usClass);
        ASSERT_NE(pxServer, nullptr) << c.szName;
        EXPECT_STREQ(pxServer->m_szName, c.szName);
        EXPECT_EQ(pxServer->m_pfnCreateServer, c.pfnServer) << c.szName;
        EXPECT_EQ(pxServer->m_pfnRegisterUpdateMessage, c.pfnNetMsg) << c.szName;
        const Kelto_EntityClass_Client* pxClient = Kelto_EntityClass_Registry::GetClientClass(c.usClass);
        if (!c.pfnClient)
        {
            // Having no client entry and having one without a create function both count as not
            // registered.
            EXPECT_TRUE(!pxClient || !pxClient->m_pfnCreateFromCreateMsg) << c.szName;
            continue;
        }
        ASSERT_NE(pxClient, nullptr) << c.szName;
        EXPECT_EQ(pxClient->m_pfnCreateFromCreateMsg, c.pfnClient) << c.szName;
        EXPECT_EQ(pxClient->m_pfnCreateFromUpdateMsg, nullptr) << c.szName << ": created from create messages only";
    }
}
