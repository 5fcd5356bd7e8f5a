/*
 * Drives the client and server halves of the FMV controller entity with hand-built chunks and
 * messages, then checks what they ask of a fake movie player and which events the server fires. A
 * test builds bytes with ControllerChunk, has the registry make an entity from them, and steers it
 * through Deliver and Update. The client's calls on its movie end up as strings in the layer
 * double's list, while fired messages come out of TakeEvents. Client and server entities share one
 * GUID by default, and a play delivered to the server reaches the client.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"
#include "kelto/independent/entity/kelto_clientrelaygate.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u32 FMV_CONTROLLER = 30001;
const u32 LISTENER = 40000;

// Records what the controller asks of its movie.
class RendererDouble : public Kelto_FMV_VideoRenderer
{
public:
    explicit RendererDouble(std::vector<std::string>* pasCalls) : m_pasCalls(pasCalls) {}
    void SetFlags(u32 u) override { Log("flags " + std::to_string(u)); }
    void SetMixerHash(u32 u) override { Log("mixer " + std::to_string(u)); }
    void SetMixerPresetHash(u32 u) override { Log("preset " + std::to_string(u)); }
    // Hands back a plain field, so a test ends the movie by writing STATE_ENDED into m_uState and
    // calling Update on the client.
    u32 GetState() override { return m_uState; }
    bool Open(const char* szName, s32 iTexture, u32) override
    {
        Log(std::string("open ") + szName + " " + std::to_string(iTexture));
        m_uState = 3;
        return true;
    }
    // to_string gives six decimals, so 0.5 becomes "0.500000" and is cut to "0.5". The cut suits
    // times with one digit before the point.
    void Seek(float f) override { Log("seek " + std::to_string(f).substr(0, 3)); }
    void Play() override { Log("play"); }
    float GetTime() override { return 2.5f; }
    void AddSpeaker(const Kelto_Vector_3& x, float, float) override { Log("speaker " + std::to_string((int)x.x)); }
    // The renderer frees itself here, so the log line has to come before the delete, and the
    // layer's m_pxLast must not be used once a stop has been logged.
    void Stop(bool) override
    {
        Log("stop");
        delete this;
    }
    void Log(const std::string& s) { m_pasCalls->push_back(s); }

    std::vector<std::string>* m_pasCalls;
    u32 m_uState = Kelto_FMV_VideoRenderer::STATE_CREATED;
};

class LayerDouble : public Kelto_FMV_VideoLayer
{
public:
    // Renderers made by one layer share its call list, and m_pxLast follows the newest. The layer
    // does not free them: Stop does.
    Kelto_FMV_VideoRenderer* CreateRenderer() override
    {
        m_pxLast = new RendererDouble(&m_asCalls);
        return m_pxLast;
    }
    // Knows a single texture name. Setting m_iTexture to -1 makes that one look missing too.
    s32 FindTextureByName(const char* szName) override { return std::string(szName) == "/FMV_Output.bmp" ? m_iTexture : -1; }

    std::vector<std::string> m_asCalls;
    RendererDouble* m_pxLast = nullptr;
    s32 m_iTexture = 7;
};

// The server-entity part, active, with the given (event, block) pairs.
void ServerPart(Kelto_TestBytes& b, const std::vector<std::pair<u16, u16>>& axEvents = {})
{
    // The number of pairs goes ahead of the pairs: {{13, 0}} is written as the count 1, then 13
    // and 0 as two u16 values.
    b.S32(6).U32(0).U32(0).U8(1).U8(1).U8(1).S32((s32)axEvents.size());
    for (const auto& x : axEvents)
        b.U16(x.first).U16(x.second);
}

// Each version from 1 to 3 appends fields to the one before, so version 0 ends after the name and
// silently drops the speakers and fResume. uClaimedCount lets the written speaker count differ
// from the GUIDs that follow; its default 0xFFFFFFFF means the true count, so that one value
// cannot be claimed.
std::vector<u8> ControllerChunk(s32 iVersion, const std::vector<u32>& auSpeakers, float fResume,
                                const std::vector<std::pair<u16, u16>>& axEvents = {}, u32 uClaimedCount = 0xFFFFFFFFu)
{
    Kelto_TestBytes b;
    b.S32(iVersion).S32(4);
    ServerPart(b, axEvents);
    // The 0x11 written here is what GetVideoFlags returns until a create record replaces it.
    b.U32(0x11).String("intro");
    if (iVersion >= 1)
    {
        b.U32(uClaimedCount != 0xFFFFFFFFu ? uClaimedCount : (u32)auSpeakers.size());
        for (u32 u : auSpeakers)
            b.U32(u);
    }
    if (iVersion >= 2)
        b.F32(fResume);
    if (iVersion >= 3)
        b.U32(0x22).U32(0x33);
    return b.Get();
}

class FMVTest : public NetworkFixture
{
protected:
    // The layer has to be installed before a test makes a client, as the client gets its renderer
    // from it. It is a member of the fixture and so outlives everything TearDown destroys.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_FMV_VideoLayer::Install(&m_xLayer);
        Kelto_StaticMessage_System::Initialise();
        Kelto_EntityClass_Registry::RegisterAll();
    }
    // Entities go first, while the message system, the video layer, the network and the registry
    // are all still up for whatever their destruction calls.
    void TearDown() override
    {
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_StaticMessage_System::Shutdown();
        Kelto_FMV_VideoLayer::Install(nullptr);
        NetworkFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
    // The stream reads from the caller's bytes, which stay alive for the whole call even when they
    // are a temporary. A null from the registry passes through the cast as null, so callers can
    // assert on the result.
    Kelto_ClientEntity_FMVController* LoadClient(const std::vector<u8>& au, u32 uGuid = FMV_CONTROLLER)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
        Kelto_Entity_Client* px = Kelto_EntityClass_Registry::CreateClientEntityFromChunk(KeltoEntityClass_FMVController, uGuid, xStream);
        return static_cast<Kelto_ClientEntity_FMVController*>(px);
    }
    // Takes the same chunk format and the same default GUID as LoadClient, so one set of bytes can
    // make both halves of a controller.
    Kelto_ServerEntity_FMVController* LoadServer(const std::vector<u8>& au, u32 uGuid = FMV_CONTROLLER)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
        return static_cast<Kelto_ServerEntity_FMVController*>(
            Kelto_EntityClass_Registry::CreateServerEntityFromChunk(KeltoEntityClass_FMVController, uGuid, xStream));
    }
    // From another machine when iMachine is above 0.
    static void Deliver(Kelto_Entity* pxEntity, u16 usID, s32 iMachine = 0)
    {
        // The message is handed straight to the entity without going through a queue, so its
        // effects can be checked as soon as Deliver returns. It is still ours after HandleMessage
        // and is freed here.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        pxMessage->SetToGuid(pxEntity->GetGuid());
        pxMessage->SetFromGuid(pxEntity->GetGuid());
        if (iMachine > 0)
            pxMessage->SetReceivedFrom(iMachine);
        pxEntity->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    LayerDouble m_xLayer;
};

// The texture is looked up in Update, not when the play message arrives, so the controller counts
// as playing until its next update and only then gives up.
TEST_F(FMVTest, AMissingOutputTextureAbortsThePlayback)
{
    Kelto_ClientEntity_FMVController* pxClient = LoadClient(ControllerChunk(3, {5, 6}, -1.0f));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_FALSE(pxClient->IsPlaying());
    EXPECT_EQ(pxClient->GetSpeakerGuids().GetSize(), 2u);
    m_xLayer.m_iTexture = -1;
    Deliver(pxClient, KELTO_MSG_FMV_CONTROLLER_PLAY);
    EXPECT_TRUE(pxClient->IsPlaying());
    // Drops what the load and the play message logged, leaving just the calls that Update makes.
    m_xLayer.m_asCalls.clear();
    Kelto_TestAssertCapture xAsserts;
    pxClient->Update();
    EXPECT_TRUE(xAsserts.Has("/FMV_Output.bmp doesn't exist in texture library. Aborting \"intro\" playback."));
    EXPECT_FALSE(pxClient->IsPlaying());
    EXPECT_EQ(pxClient->GetVideoRenderer(), nullptr);
    EXPECT_EQ(pxClient->GetSpeakerGuids().GetSize(), 0u);
    // The lone "stop" shows that the texture is checked before the movie is opened: no "open"
    // comes ahead of it.
    EXPECT_EQ(m_xLayer.m_asCalls, std::vector<std::string>{"stop"});
}

// A resume time above zero makes a freshly loaded client play without a play message. Zero does
// not, and a version 0 chunk has no such field, so its 0.5 never reaches the entity.
TEST_F(FMVTest, AResumeTimeFromTheChunkStartsThereOnTheFirstUpdate)
{
    struct Case
    {
        s32 iVersion;
        float fResume;
        std::vector<std::string> asCallsOnUpdate;
    };
    const Case axCases[] = {
        {3, 0.5f, {"open intro 7", "seek 0.5", "play"}},
        {3, 0.0f, {}},
        {0, 0.5f, {}},
    };
    // Raised before each load, giving 30002, 30003 and 30004, because the earlier clients stay
    // alive until TearDown.
    u32 uGuid = FMV_CONTROLLER;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.iVersion);
        Kelto_ClientEntity_FMVController* pxClient = LoadClient(ControllerChunk(x.iVersion, {}, x.fResume), ++uGuid);
        // Checked ahead of the first Update: the load alone sets the playing state, and the movie
        // is opened later.
        EXPECT_EQ(pxClient->IsPlaying(), !x.asCallsOnUpdate.empty());
        m_xLayer.m_asCalls.clear();
        pxClient->Update();
        EXPECT_EQ(m_xLayer.m_asCalls, x.asCallsOnUpdate);
    }
}

// Follows one completion from end to end: the client's movie ends, the client reports it, and the
// server controller sends the static message tied to its event 13.
TEST_F(FMVTest, StopSendsPlayCompleteAndTheServerControllerFiresItsEvent)
{
    TestServerEntity* pxListener = new TestServerEntity(KeltoEntityClass_TimeTrigger, LISTENER);
    Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
    // Storage for one block has to exist before GetMessageBlock(0) is filled. The trigger put in
    // it is what the listener later receives.
    rxHandler.AllocateMessageBlockStorage(1);
    Kelto_StaticMessage xMessage;
    xMessage.m_usID = KELTO_MSG_TRIGGER;
    xMessage.m_uTargetGuid = LISTENER;
    rxHandler.GetMessageBlock(0)->AddMessage(xMessage);

    // The pair {13, 0} ties event 13 to block 0 above, so a completion shows up as the trigger
    // sent to the listener.
    Kelto_ServerEntity_FMVController* pxServer = LoadServer(ControllerChunk(3, {}, -1.0f, {{13, 0}}));
    ASSERT_NE(pxServer, nullptr);
    Kelto_ClientEntity_FMVController* pxClient = LoadClient(ControllerChunk(3, {}, -1.0f));
    Events().clear();
    // Stop on a controller that is not playing still reports the end, but the server plays no
    // film to complete.
    Deliver(pxClient, KELTO_MSG_FMV_CONTROLLER_STOP);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(pxClient->GetVideoRenderer(), nullptr);
    (void)pxListener;

    // The server's play forwards to the client entities, which create a renderer again.
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY);
    EXPECT_TRUE(pxClient->IsPlaying());
    // This is the renderer the layer made last, so m_pxLast below reaches a live object.
    EXPECT_NE(pxClient->GetVideoRenderer(), nullptr);
    // A movie that ends reports once and lets its renderer go.
    m_xLayer.m_pxLast->m_uState = Kelto_FMV_VideoRenderer::STATE_ENDED;
    Events().clear();
    pxClient->Update();
    // Comparing the whole list also rules out a second report. One end is enough here, as this
    // machine is the only one that plays the film.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"server-entity-40000 5 to 40000"});
    EXPECT_FALSE(pxClient->IsPlaying());
}

// The completion that level logic hangs on fires once for each film the server started, once
// every machine that plays it has ended it (a machine that left is not waited for), or a while
// after the first machine's end; a client's report of it first meets the installed relay budget.
TEST_F(FMVTest, TheCompletionFiresOnceEveryMachineThatPlaysTheFilmHasEndedIt)
{
    new TestServerEntity(KeltoEntityClass_TimeTrigger, LISTENER);
    Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
    rxHandler.AllocateMessageBlockStorage(1);
    Kelto_StaticMessage xMessage;
    xMessage.m_usID = KELTO_MSG_TRIGGER;
    xMessage.m_uTargetGuid = LISTENER;
    rxHandler.GetMessageBlock(0)->AddMessage(xMessage);
    Kelto_ServerEntity_FMVController* pxServer = LoadServer(ControllerChunk(3, {}, -1.0f, {{13, 0}}));
    ASSERT_NE(pxServer, nullptr);
    // A dedicated server shows no video: the two players' machines play the film.
    Kelto_FMV_VideoLayer::Install(nullptr);
    // The network is started again as a dedicated server. Machines 1 and 2 then join with a player
    // each, and their numbers are the ones used in aiEnds below.
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(true));
    ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
    ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
    Kelto_Network::AddPlayerToMachine(1001, 1);
    Kelto_Network::AddPlayerToMachine(1002, 2);
    // Statics can be used by a lambda that captures nothing. They keep their values between runs
    // of the test, hence the reset of the count here and of s_bAllow after the cases.
    static u32 s_uAsked = 0;
    static bool s_bAllow = true;
    s_uAsked = 0;
    Kelto_ClientRelayGate::Install([](const Kelto_Message&) {
        ++s_uAsked;
        return s_bAllow;
    });
    const std::vector<std::string> axFired = {"server-entity-40000 5 to 40000"};
    // uAsked shows where an end is dropped. Ends {1, 1, 1} ask the gate once, since a repeat is
    // discarded before it. Ends {2, 1, 1, 2} ask twice, since the film is over after the second.
    // Machine 0 plays nothing and machine 3 never joined, so {0, 3, 1} asks once. The 19 and 21
    // second cases bracket the wait that follows a first end.
    const struct
    {
        const char* szName;
        u16 usStart;  // 0: no film started
        bool bAllow;
        std::vector<s32> aiEnds;  // the machines whose ends come, in order (0: this machine's own)
        f32 fLater;  // the seconds the server plays on after them
        bool bFired;
        u32 uAsked;
    } axCases[] = {
        {"ends with no film playing", 0, true, {1, 2}, 0.0f, false, 0},
        {"one machine's ends alone, however many", KELTO_MSG_FMV_CONTROLLER_PLAY, true, {1, 1, 1}, 19.0f, false, 1},
        {"a played film ends at the last machine's end", KELTO_MSG_FMV_CONTROLLER_PLAY, true, {2, 1, 1, 2}, 0.0f, true, 2},
        {"a triggered film ends as a played one", KELTO_MSG_TRIGGER, true, {1, 2}, 0.0f, true, 2},
        {"this machine plays none", KELTO_MSG_FMV_CONTROLLER_PLAY, true, {0, 3, 1}, 0.0f, false, 1},
        {"the others are not waited for long after the first end", KELTO_MSG_FMV_CONTROLLER_PLAY, true, {2}, 21.0f, true, 1},
        {"ends over the budget are dropped", KELTO_MSG_FMV_CONTROLLER_PLAY, false, {1, 2}, 0.0f, false, 2},
    };
    // The clock moves on by a further 100 seconds after each case, far beyond the wait, so no
    // deadline carries over into the next one.
    f32 fNow = 100.0f;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Timers::UpdateSyncedTime(fNow, 0.0f, true);
        // Clears a film that the previous case left unfinished, as the single-machine case does.
        Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_STOP);
        if (x.usStart)
            Deliver(pxServer, x.usStart);
        EXPECT_EQ(pxServer->IsFilmPlaying(), x.usStart != 0);
        s_bAllow = x.bAllow;
        // Reset after the start message, so that neither the count nor the event list includes
        // anything the start caused.
        s_uAsked = 0;
        Events().clear();
        for (s32 iMachine : x.aiEnds)
            Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, iMachine);
        fNow += x.fLater;
        Kelto_Timers::UpdateSyncedTime(fNow, 0.0f, true);
        // The elapsed wait is noticed in Update, so the events are read after it. Completions that
        // fired earlier, on the last end, are still in the list.
        pxServer->Update();
        EXPECT_EQ(TakeEvents(), x.bFired ? axFired : std::vector<std::string>{});
        EXPECT_EQ(s_uAsked, x.uAsked);
        fNow += 100.0f;
    }
    // With the gate still refusing, the stop check below would pass for the wrong reason and the
    // check on the leaving machine would fail.
    s_bAllow = true;
    // A stop ends the film: its late ends fire nothing.
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY);
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_STOP);
    Events().clear();
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, 1);
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, 2);
    pxServer->Update();
    EXPECT_TRUE(TakeEvents().empty());
    // A machine that leaves while the film plays is not waited for.
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY);
    Deliver(pxServer, KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, 1);
    EXPECT_TRUE(TakeEvents().empty());
    ASSERT_TRUE(Kelto_Network::RemoveMachine(2));
    // Drops whatever the removal itself logged, so that the list holds only what Update fires.
    Events().clear();
    // The synced clock has not moved since machine 1's end, so this completion comes from the
    // removal and not from the wait.
    pxServer->Update();
    EXPECT_EQ(TakeEvents(), axFired);
    // The gate is global and TearDown does not remove it, so it would go on counting in later
    // tests.
    Kelto_ClientRelayGate::Install(nullptr);
}

// From {999, 50, 50} the server skips 999 without a report, links 50, and reports the second 50,
// leaving one link. The client also skips 999 but keeps both 50s.
TEST_F(FMVTest, SpeakerLinksSkipTheUnregisteredGuidAndReportARepeatOnce)
{
    Kelto_TestAssertCapture xAsserts;
    Kelto_ServerEntity_FMVController* pxServer = LoadServer(ControllerChunk(3, {999, 50, 50}, -1.0f));
    EXPECT_EQ(xAsserts.Count("Unable to add FMV Speaker Guid 50"), 1u);
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    EXPECT_EQ(pxServer->GetLinkedSpeakers().GetSize(), 1);
    Kelto_ClientEntity_FMVController* pxClient = LoadClient(ControllerChunk(3, {999, 50, 50}, -1.0f));
    EXPECT_EQ(pxClient->GetSpeakerGuids().GetSize(), 2u) << "the client keeps repeats";

    // A count the bytes cannot hold is refused.
    xAsserts.Clear();
    // The claimed 0x40000000 GUIDs of 4 bytes make 2^32 bytes, which wraps to 0 in 32-bit
    // arithmetic, so a size check done that way would let the count through. The entity is still
    // created, just without links.
    Kelto_ServerEntity_FMVController* pxBad = LoadServer(ControllerChunk(3, {50}, -1.0f, {}, 0x40000000u), FMV_CONTROLLER + 5);
    EXPECT_TRUE(xAsserts.Has("linked GUIDs claimed"));
    EXPECT_EQ(pxBad->GetLinkedSpeakers().GetSize(), 0);
}

// The controller names speaker 50 before that speaker exists, and the link is held by GUID. The
// speaker's own chunk then names the controller in return.
TEST_F(FMVTest, DestroyingASpeakerUnlinksItFromItsControllers)
{
    Kelto_ServerEntity_FMVController* pxServer = LoadServer(ControllerChunk(3, {50}, -1.0f));
    Kelto_TestBytes b;
    b.S32(1).S32(4);
    ServerPart(b);
    b.S32(0).F32(1).F32(2).F32(3);
    // Indexes 0, 4 and 8 are the diagonal of a 3x3 matrix, so this writes the identity.
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    b.F32(0.5f).F32(1.5f).U32(1).U32(FMV_CONTROLLER);
    Kelto_Chunk_Memory_Stream xStream(b.Size(), (const void*)b.Get().data());
    Kelto_Entity_Server* pxSpeaker = Kelto_EntityClass_Registry::CreateServerEntityFromChunk(KeltoEntityClass_FMVSpeaker, 50, xStream);
    ASSERT_NE(pxSpeaker, nullptr);
    pxSpeaker->PreDestructionShutdown();
    delete pxSpeaker;
    EXPECT_EQ(pxServer->GetLinkedSpeakers().GetSize(), 0);
    // Its save therefore names no missing speaker.
    Kelto_TestAssertCapture xAsserts;
    Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { pxServer->WriteToChunkStream(s); });
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

// The record is 56 bytes: a 48-byte name, the flags at offset 48 and the resume time at 52. It is
// taken whole or not at all.
TEST_F(FMVTest, TheCreateRecordIsCheckedBeforeItIsTaken)
{
    struct Case
    {
        const char* szName;
        u32 uSize;
        bool bTerminated;
        bool bTaken;
    };
    const Case axCases[] = {
        {"a whole record", 56, true, true},
        {"too short", 52, true, false},
        {"name not terminated", 56, false, false},
    };
    u32 uGuid = FMV_CONTROLLER;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_ClientEntity_FMVController* pxClient = LoadClient(ControllerChunk(3, {}, -1.0f), ++uGuid);
        std::vector<u8> au(x.uSize, 0);
        // Filling the name with 'A' and copying five letters over its start leaves no zero byte in
        // the 48, which makes the unterminated case.
        std::memset(au.data(), x.bTerminated ? 0 : 'A', 48);
        std::memcpy(au.data(), "outro", 5);
        if (x.uSize >= 56)
        {
            const u32 uFlags = 9;
            const float fResume = 3.0f;
            std::memcpy(au.data() + 48, &uFlags, 4);
            std::memcpy(au.data() + 52, &fResume, 4);
        }
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, x.uSize, 0, au.data());
        Kelto_TestAssertCapture xAsserts;
        // A refused record still counts as handled; the refusal shows in the assert and in the
        // unchanged fields.
        EXPECT_TRUE(pxClient->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxClient->GetFMVName() == "outro", x.bTaken);
        EXPECT_EQ(xAsserts.Count() > 0, !x.bTaken);
        // After a refusal the flags and the resume time are still the chunk's 0x11 and -1, so no
        // part of the bad record was applied.
        EXPECT_EQ(pxClient->GetVideoFlags(), x.bTaken ? 9u : 0x11u);
        EXPECT_EQ(pxClient->GetResumeTime(), x.bTaken ? 3.0f : -1.0f);
    }
}
} // namespace
