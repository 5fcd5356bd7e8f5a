// The movie and music triggers and the look-at trigger, server and client halves, against a
// networked server with one remote machine and doubles of the cameras and receivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_lookattrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_dynamicmusictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_fmvtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_lookattrigger.h"
#include "tests/kelto/independent/entity/triggers/kelto_worldtriggers_test_support.h"

namespace
{
using namespace kelto_worldtriggers_test;

const u32 PRESENTATIONTRIGGERS_GUID = 7000;
const u32 MUSIC = 0x5EED0001;

std::vector<u8> FMVChunk(s32 iVersion, bool bActive, const char* szName, bool bPlayAtStart, bool bPlayed = false)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        TriggerParts(x, bActive);
        x << iVersion;
        if (iVersion == 0)
        {
            x << (u32)(bPlayAtStart ? 0x100 : 0) << Kelto_String(szName);
            return;
        }
        x << Kelto_String(szName) << (s32)1 << (u8)2 << bPlayAtStart;
        if (iVersion >= 2)
            x << bPlayed;
        x << false;
    });
}

std::vector<u8> MusicChunk(s32 iVersion, u32 uHash, s32 iMode)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        TriggerParts(x, true);
        x << iVersion << uHash;
        if (iVersion >= 3)
            x << iMode;
    });
}

class PresentationTriggerTest : public WorldTriggerFixture
{
protected:
    Kelto_ServerEntity_FMVTrigger* MakeFMV(u32 uGuid, const std::vector<u8>& auc)
    {
        Kelto_ServerEntity_FMVTrigger* px = new Kelto_ServerEntity_FMVTrigger(uGuid);
        Read(*px, auc);
        px->PostLoadInitialise();
        return px;
    }
    Kelto_ServerEntity_DynamicMusicTrigger* MakeMusic(u32 uGuid, const std::vector<u8>& auc)
    {
        Kelto_ServerEntity_DynamicMusicTrigger* px = new Kelto_ServerEntity_DynamicMusicTrigger(uGuid);
        Read(*px, auc);
        px->PostLoadInitialise();
        return px;
    }
};

// ---------------------------------------------------------------------------
// Movies

TEST_F(PresentationTriggerTest, PlayAtLevelStartSendsOneMovieMessageAndLeavesTheUpdateList)
{
    Kelto_ServerEntity_FMVTrigger* pxActive = MakeFMV(PRESENTATIONTRIGGERS_GUID, FMVChunk(2, true, "movies\\intro.bik", true));
    ASSERT_TRUE(pxActive->IsInUpdatableList());
    Pass();
    std::vector<SentMessage> ax = Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_CLIENT) << "every client machine's own handler";
    EXPECT_EQ(ax[0].uFrom, PRESENTATIONTRIGGERS_GUID);
    std::vector<u8> aucExpected(67, 0);
    const std::string sName = "movies\\intro.bik";
    std::copy(sName.begin(), sName.end(), aucExpected.begin());
    aucExpected[64] = 1;
    aucExpected[65] = 2;
    aucExpected[66] = 0;
    EXPECT_EQ(ax[0].aucData, aucExpected);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_FALSE(pxActive->IsInUpdatableList());
    EXPECT_TRUE(pxActive->IsTriggered()) << "\"Is Triggered\" is the played-at-level-start flag";
    Pass();
    EXPECT_TRUE(Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV).empty());

    // Starting inactive: nothing until the first update after activation. A saved level that
    // already played it (version 2) never plays it again.
    Kelto_ServerEntity_FMVTrigger* pxLater = MakeFMV(PRESENTATIONTRIGGERS_GUID + 1, FMVChunk(2, false, "later.bik", true));
    Kelto_ServerEntity_FMVTrigger* pxPlayed = MakeFMV(PRESENTATIONTRIGGERS_GUID + 2, FMVChunk(2, true, "played.bik", true, true));
    Pass();
    Pass();
    EXPECT_TRUE(Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV).empty());
    pxLater->SetActive(true);
    Pass();
    ax = Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uFrom, PRESENTATIONTRIGGERS_GUID + 1);
    EXPECT_FALSE(pxLater->IsInUpdatableList());
    EXPECT_TRUE(pxPlayed->GetPlayedAtLevelStart());

    // The oldest chunk keeps play-at-level-start in bit 8 of a flags word.
    Kelto_ServerEntity_FMVTrigger* pxOld = MakeFMV(PRESENTATIONTRIGGERS_GUID + 3, FMVChunk(0, true, "old.bik", true));
    EXPECT_TRUE(pxOld->GetPlayAtLevelStart());
    EXPECT_EQ(std::string(pxOld->GetFMVName().GetString()), "old.bik");
    EXPECT_EQ(pxOld->GetDisplayMode(), 1);
    EXPECT_EQ(pxOld->GetSecondsBeforeSkip(), 2);
}

TEST_F(PresentationTriggerTest, TriggeredMoviesSendTheirNameWholeOrCutAndAlwaysFireTheirEvent)
{
    Kelto_ServerEntity_FMVTrigger* px = MakeFMV(PRESENTATIONTRIGGERS_GUID, FMVChunk(2, true, "", false));
    TakeFired();
    // An empty name sends nothing but still fires event 2; "Is Triggered" stays false.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    EXPECT_TRUE(Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV).empty());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    EXPECT_FALSE(px->IsTriggered());

    struct Case
    {
        u32 uLength;
        bool bAsserts;
        u32 uSentLength;
    };
    for (const Case& c : {Case{62, false, 62}, Case{63, true, 63}, Case{64, true, 63}, Case{200, true, 63}})
    {
        std::string sName(c.uLength, 'a');
        for (u32 u = 0; u < c.uLength; ++u)
            sName[u] = (char)('a' + u % 26);
        px->SetFMVName(sName.c_str());
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
        EXPECT_EQ(xCapture.Has("FMV filename is too long for FMV trigger entity"), c.bAsserts) << c.uLength;
        const std::vector<SentMessage> ax = Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV);
        ASSERT_EQ(ax.size(), 1u) << c.uLength;
        ASSERT_EQ(ax[0].aucData.size(), 67u);
        const std::string sSent((const char*)ax[0].aucData.data());
        EXPECT_EQ(sSent, sName.substr(0, c.uSentLength)) << c.uLength;
        EXPECT_EQ(ax[0].aucData[63], c.uSentLength == 63 ? 0 : (u8)0) << "always zero-terminated";
    }
    EXPECT_FALSE(px->IsTriggered());

    // Inactive: KELTO_MSG_TRIGGER changes nothing.
    px->SetActive(false);
    TakeFired();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    EXPECT_TRUE(Sent(KELTO_MSG_PLAY_FULLSCREEN_FMV).empty());
    EXPECT_TRUE(TakeFired().empty());
}

TEST_F(PresentationTriggerTest, MovieChunksRoundTripAndANewerVersionReadsNothingMore)
{
    Kelto_ServerEntity_FMVTrigger* px = MakeFMV(PRESENTATIONTRIGGERS_GUID, FMVChunk(2, true, "a.bik", false));
    px->SetDisplayMode(2);
    px->SetSecondsBeforeSkip(9);
    px->SetLoop(true);
    Kelto_ServerEntity_FMVTrigger* pxCopy = MakeFMV(PRESENTATIONTRIGGERS_GUID + 1, Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); }));
    EXPECT_EQ(std::string(pxCopy->GetFMVName().GetString()), "a.bik");
    EXPECT_EQ(pxCopy->GetDisplayMode(), 2);
    EXPECT_EQ(pxCopy->GetSecondsBeforeSkip(), 9);
    EXPECT_TRUE(pxCopy->GetLoop());

    Kelto_TestAssertCapture xCapture;
    Kelto_ServerEntity_FMVTrigger* pxNewer = MakeFMV(PRESENTATIONTRIGGERS_GUID + 2, FMVChunk(3, true, "b.bik", true));
    EXPECT_TRUE(xCapture.Has("Unknown chunk version (need new code?)"));
    EXPECT_TRUE(pxNewer->GetFMVName().IsEmpty());
    EXPECT_FALSE(pxNewer->GetPlayAtLevelStart());
}

// ---------------------------------------------------------------------------
// Music

TEST_F(PresentationTriggerTest, MusicTriggersSendATrackToClientsAnAutomationToTheServerOrNothing)
{
    ReceiverDouble xMusic;
    Kelto_PresentationMessages::InstallDynamicMusic(&xMusic);
    Kelto_ServerEntity_DynamicMusicTrigger* px = MakeMusic(PRESENTATIONTRIGGERS_GUID, MusicChunk(3, MUSIC, 0));
    EXPECT_TRUE(px->IsClassification(KeltoEntityClass_DynamicMusicTrigger));
    EXPECT_TRUE(px->IsInUpdatableList());
    TakeFired();

    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    std::vector<SentMessage> ax = Sent(KELTO_MSG_DYNAMIC_MUSIC_TRIGGER);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_CLIENT);
    EXPECT_EQ(ax[0].uFrom, PRESENTATIONTRIGGERS_GUID);
    EXPECT_EQ(ax[0].aucData, (std::vector<u8>{0x01, 0x00, 0xED, 0x5E, 1, 0, 0, 0}));
    EXPECT_FALSE(ax[0].bGuaranteed);
    EXPECT_TRUE(TakeFired().empty()) << "no event of its own";

    // Mode 1: the automation goes to the server, here this very machine.
    xMusic.m_axSeen.clear();
    px->SetMode(1);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    ASSERT_EQ(xMusic.m_axSeen.size(), 1u);
    EXPECT_EQ(xMusic.m_axSeen[0].usID, KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION);
    EXPECT_EQ(xMusic.m_axSeen[0].uTo, (u32)KELTO_GUID_SERVER);
    EXPECT_EQ(xMusic.m_axSeen[0].uFrom, PRESENTATIONTRIGGERS_GUID);
    EXPECT_EQ(xMusic.m_axSeen[0].auWords, (std::vector<u32>{MUSIC}));
    EXPECT_TRUE(Sent(KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION).empty());

    // Any other mode sends nothing; neither mode reacts while inactive.
    xMusic.m_axSeen.clear();
    px->SetMode(2);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    px->SetMode(0);
    px->SetActive(false);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    px->SetMode(1);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    EXPECT_TRUE(xMusic.m_axSeen.empty());
    EXPECT_TRUE(Sent(KELTO_MSG_DYNAMIC_MUSIC_TRIGGER).empty());
}

TEST_F(PresentationTriggerTest, MusicChunksBeforeVersionThreeGiveModeZero)
{
    Kelto_ServerEntity_DynamicMusicTrigger* px = MakeMusic(PRESENTATIONTRIGGERS_GUID, MusicChunk(3, MUSIC, 1));
    EXPECT_EQ(px->GetMode(), 1);
    Kelto_ServerEntity_DynamicMusicTrigger* pxCopy =
        MakeMusic(PRESENTATIONTRIGGERS_GUID + 1, Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); }));
    EXPECT_EQ(pxCopy->GetMusicHash(), MUSIC);
    EXPECT_EQ(pxCopy->GetMode(), 1);
    Read(*pxCopy, MusicChunk(2, MUSIC + 1, 0));
    EXPECT_EQ(pxCopy->GetMusicHash(), MUSIC + 1);
    EXPECT_EQ(pxCopy->GetMode(), 0);
    Kelto_TestAssertCapture xCapture;
    Read(*pxCopy, MusicChunk(4, MUSIC, 1));
    EXPECT_TRUE(xCapture.Has("Unknown dynamic music trigger chunk version, you need new code"));
    EXPECT_EQ(pxCopy->GetMode(), 1) << "read as version 3";
}

// ---------------------------------------------------------------------------
// Look-at triggers

typedef Kelto_ServerEntity_LookAtTrigger ServerLookAt;

class LookAtTest : public PresentationTriggerTest
{
protected:
    // A server look-at trigger with the settings given, active; its client half is made on
    // this machine by the activation.
    ServerLookAt* MakeLookAt(u32 uGuid, const ServerLookAt::Settings& xSettings, bool bActive = true)
    {
        ServerLookAt* px = new ServerLookAt(uGuid);
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
                 TriggerParts(x, false);
                 const ServerLookAt::Settings& s = xSettings;
                 x << (s32)0 << s.m_fMaxDistance << s.m_fMinDistance << s.m_fCosMaxAngle << s.m_fCosMinAngle
                   << s.m_fScreenEdgeDeadzone << s.m_fScreenCentreDeadzone << s.m_fLookTime << s.m_fFacingCosine
                   << s.m_uTriggeringTypes << s.m_iPlayerNumber << s.m_iRequiredLookers << s.m_xTargetPosition.x
                   << s.m_xTargetPosition.y << s.m_xTargetPosition.z << s.m_xTargetFacing.x << s.m_xTargetFacing.y
                   << s.m_xTargetFacing.z << s.m_uFlags;
             }));
        px->PostLoadInitialise();
        if (bActive)
            px->SetActive(true);
        return px;
    }
    static Kelto_ClientEntity_LookAtTrigger* Client(u32 uGuid)
    {
        return dynamic_cast<Kelto_ClientEntity_LookAtTrigger*>(Kelto_Entity_System::FindClientEntity(uGuid, true));
    }
    // One poll of the client half, now.
    static s32 Poll(Kelto_ClientEntity_LookAtTrigger* px)
    {
        if (!px)
        {
            ADD_FAILURE() << "no client half";
            return -1;
        }
        px->SetPollTimer(0.0f);
        px->Update();
        return px->GetCurrentLookers();
    }
    // Two local players with cameras 10 units in front of the target at (0, 0, 10), looking at it.
    void TwoPlayers()
    {
        m_xCameras.m_auPlayers = {1000, 1001};
        m_xCameras.m_axCameras.assign(2, TestCamera());
        m_xCameras.m_axCameras[0].m_fVerticalFOV = m_xCameras.m_axCameras[1].m_fVerticalFOV = 2.0f * std::atan2(9.0f, 16.0f);
    }
    static ServerLookAt::Settings AtTarget()
    {
        ServerLookAt::Settings s;
        s.m_fMaxDistance = 20.0f;
        s.m_xTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
        return s;
    }
    CameraDouble m_xCameras;
};

TEST_F(LookAtTest, ActivationSendsTheFiftySixByteBodyAndTheClientCountsItsPlayers)
{
    ServerLookAt::Settings s;
    s.m_fMaxDistance = 12.5f;
    s.m_fMinDistance = 1.5f;
    s.m_fCosMaxAngle = 0.25f;
    s.m_fCosMinAngle = 0.75f;
    s.m_fScreenEdgeDeadzone = 0.125f;
    s.m_fScreenCentreDeadzone = 0.0625f;
    s.m_fFacingCosine = 0.5f;
    s.m_uTriggeringTypes = 4;
    s.m_iPlayerNumber = 1;
    s.m_xTargetPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    s.m_xTargetFacing = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    s.m_uFlags = 0x7F & ~u32(1u << 4);
    ServerLookAt* px = MakeLookAt(PRESENTATIONTRIGGERS_GUID, s);
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_FALSE(ax.empty());
    const SentMessage& x = ax.back();
    EXPECT_EQ(x.usClassification, KeltoEntityClass_LookAtTrigger);
    EXPECT_EQ(x.uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
    EXPECT_EQ(x.uFrom, PRESENTATIONTRIGGERS_GUID);
    EXPECT_TRUE(x.bGuaranteed);
    ASSERT_EQ(x.aucData.size(), 56u);
    const std::vector<f32> afExpected = {12.5f, 1.5f, 0.125f, 0.0625f, 0.5f};
    for (u32 u = 0; u < afExpected.size(); ++u)
        EXPECT_EQ(F32At(x.aucData, u * 4), afExpected[u]) << "word " << u << ": screen area uses the deadzones";
    EXPECT_EQ(kelto_worldtriggers_test::U32At(x.aucData, 20), 4u);
    EXPECT_EQ(kelto_worldtriggers_test::U32At(x.aucData, 24), 1u);
    EXPECT_EQ(F32At(x.aucData, 32), 2.0f);
    EXPECT_EQ(F32At(x.aucData, 44), 1.0f);
    // Server bits 0, 1, 5 and 3 become client bits 0 to 3; the rest are not sent.
    EXPECT_EQ(kelto_worldtriggers_test::U32At(x.aucData, 52), 0xFu);
    u8 aucAngles[56];
    s.m_uFlags = 0;
    px->GetSettings() = s;
    px->WriteCreateBody(aucAngles);
    EXPECT_EQ(F32At(std::vector<u8>(aucAngles, aucAngles + 56), 8), 0.25f) << "angle mode uses the cosines";
    EXPECT_EQ(kelto_worldtriggers_test::U32At(std::vector<u8>(aucAngles, aucAngles + 56), 52), 0u);

    // The client half was made here from it.
    Kelto_ClientEntity_LookAtTrigger* pxClient = Client(PRESENTATIONTRIGGERS_GUID);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxClient->GetMaxDistance(), 12.5f);
    EXPECT_EQ(pxClient->GetTriggeringTypes(), 4u);
    EXPECT_EQ(pxClient->GetFlags(), 0x1Fu);

    // Deactivation destroys the client halves, guaranteed.
    px->SetActive(false);
    ax = Sent(KELTO_MSG_DESTRUCT);
    ASSERT_FALSE(ax.empty());
    for (const SentMessage& xDestruct : ax)
    {
        EXPECT_TRUE(xDestruct.bGuaranteed);
        EXPECT_EQ(xDestruct.uFrom, PRESENTATIONTRIGGERS_GUID);
    }
    EXPECT_EQ(Client(PRESENTATIONTRIGGERS_GUID), nullptr);
}

TEST_F(LookAtTest, WhoCountsFollowsTheTriggeringTypesAndTheFilter)
{
    TwoPlayers();
    struct Case
    {
        u32 uTypes;
        s32 iNumber;
        s32 iLookers;
        bool bTestsCameras;
    };
    const Case axCases[] = {
        {6, 0, 0, false},  // bits 1 and 2: no client tests anything
        {5, 7, 2, true},   // bit 0 wins over the number
        {4, 1, 1, true},   // only player 1001
        {1, 0, 2, true},
        {0, 0, 0, false},
    };
    u32 uGuid = PRESENTATIONTRIGGERS_GUID;
    for (const Case& c : axCases)
    {
        ServerLookAt::Settings s = AtTarget();
        s.m_uTriggeringTypes = c.uTypes;
        s.m_iPlayerNumber = c.iNumber;
        ServerLookAt* pxServer = MakeLookAt(uGuid, s);
        Kelto_ClientEntity_LookAtTrigger* pxClient = Client(uGuid);
        if (!pxClient)
        {
            // The server tells no client about a trigger no player can fire; a client told all the same tests nobody.
            EXPECT_FALSE(c.bTestsCameras) << c.uTypes;
            u8 aucBody[ServerLookAt::CREATE_MESSAGE_SIZE];
            pxServer->WriteCreateBody(aucBody);
            Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, sizeof(aucBody),
                                                                     KeltoEntityClass_LookAtTrigger, aucBody);
            pxCreate->SetFromGuid(uGuid);
            pxClient = static_cast<Kelto_ClientEntity_LookAtTrigger*>(
                Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(pxCreate));
            Kelto_Network::FreeMessage(pxCreate);
        }
        m_xCameras.m_aiSetCameras.clear();
        EXPECT_EQ(Poll(pxClient), c.iLookers) << c.uTypes;
        EXPECT_EQ(!m_xCameras.m_aiSetCameras.empty(), c.bTestsCameras) << c.uTypes;
        ++uGuid;
    }

    // The game's filter refuses local player 0.
    Kelto_ClientEntity_LookAtTrigger::SetLookerFilter([](u32 uIndex) { return uIndex != 0; });
    MakeLookAt(uGuid, AtTarget());
    EXPECT_EQ(Poll(Client(uGuid)), 1);
    Kelto_ClientEntity_LookAtTrigger::SetLookerFilter(nullptr);
}

TEST_F(LookAtTest, EachPlayerIsTestedWithItsOwnCameraAndInvertedCountsTheFailures)
{
    TwoPlayers();
    // Player 0's camera looks away; player 1's still is tested, with camera 1, then camera 0 is current again.
    m_xCameras.m_axCameras[0].m_xForward = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    MakeLookAt(PRESENTATIONTRIGGERS_GUID, AtTarget());
    m_xCameras.m_iCurrent = 0;
    m_xCameras.m_aiSetCameras.clear();
    EXPECT_EQ(Poll(Client(PRESENTATIONTRIGGERS_GUID)), 1);
    EXPECT_EQ(m_xCameras.m_aiSetCameras, (std::vector<s32>{0, 1, 0}));

    // Inverted: the player out of range counts, the one that sees the target does not.
    m_xCameras.m_axCameras[0].m_xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    m_xCameras.m_axCameras[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, -50.0f);
    ServerLookAt::Settings s = AtTarget();
    s.m_uFlags |= ServerLookAt::FLAG_INVERTED;
    MakeLookAt(PRESENTATIONTRIGGERS_GUID + 1, s);
    EXPECT_EQ(Poll(Client(PRESENTATIONTRIGGERS_GUID + 1)), 1);

    // Inverted, screen area: one behind the camera counts.
    m_xCameras.m_axCameras[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xCameras.m_axCameras[0].m_xScreen = Kelto_Vector_3(0.5f, 0.5f, -1.0f);
    s.m_uFlags |= ServerLookAt::FLAG_USE_SCREEN_AREA;
    MakeLookAt(PRESENTATIONTRIGGERS_GUID + 2, s);
    EXPECT_EQ(Poll(Client(PRESENTATIONTRIGGERS_GUID + 2)), 1);
}

TEST_F(LookAtTest, ScreenAreaDeadzonesAndZoomDecideWhereTheTargetCounts)
{
    m_xCameras.m_auPlayers = {1000};
    m_xCameras.m_axCameras.assign(1, TestCamera());
    TestCamera& rxCamera = m_xCameras.m_axCameras[0];
    rxCamera.m_fVerticalFOV = 2.0f * std::atan2(9.0f, 16.0f);
    struct Case
    {
        f32 fEdge;
        f32 fCentre;
        f32 fX;
        f32 fY;
        s32 iLookers;
    };
    const Case axCases[] = {
        {0.2f, 0.2f, 0.5f, 0.5f, 0},   // in the centre deadzone
        {0.2f, 0.2f, 0.3f, 0.5f, 1},   // between the two
        {0.2f, 0.2f, 0.05f, 0.5f, 0},  // in the edge deadzone
        {0.6f, 0.6f, 0.5f, 0.5f, 0},   // above 1.0 in all: nowhere is live
        {0.6f, 0.6f, 0.35f, 0.5f, 0},
        {0.6f, 0.6f, 0.5f, 0.25f, 0},
        {0.6f, 0.6f, 0.1f, 0.9f, 0},
    };
    u32 uGuid = PRESENTATIONTRIGGERS_GUID;
    for (const Case& c : axCases)
    {
        ServerLookAt::Settings s = AtTarget();
        s.m_uFlags = ServerLookAt::FLAG_USE_SCREEN_AREA;
        s.m_fScreenEdgeDeadzone = c.fEdge;
        s.m_fScreenCentreDeadzone = c.fCentre;
        rxCamera.m_xScreen = Kelto_Vector_3(c.fX, c.fY, 1.0f);
        MakeLookAt(uGuid, s);
        EXPECT_EQ(Poll(Client(uGuid)), c.iLookers) << c.fEdge << " " << c.fX << "," << c.fY;
        ++uGuid;
    }

    // Zoom scaling: half the 16:9 field of view doubles the reach.
    rxCamera.m_xScreen = Kelto_Vector_3(0.5f, 0.5f, 1.0f);
    rxCamera.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, -20.0f);
    ServerLookAt::Settings s = AtTarget();
    s.m_uFlags = ServerLookAt::FLAG_ZOOM_SCALES_DISTANCE;
    MakeLookAt(uGuid, s);
    EXPECT_EQ(Poll(Client(uGuid)), 0) << "30 away, 20 reach";
    rxCamera.m_fVerticalFOV *= 0.5f;
    EXPECT_EQ(Poll(Client(uGuid)), 1) << "zoomed in: 40 reach";
}

TEST_F(LookAtTest, TheServerTriggersOnTheReportedCountAndKeepsItInRange)
{
    TakeFired();
    ServerLookAt::Settings s = AtTarget();
    s.m_uTriggeringTypes = 4;  // a player no machine has: the reports are the test's
    s.m_iPlayerNumber = 99;
    ServerLookAt* px = MakeLookAt(PRESENTATIONTRIGGERS_GUID, s);
    TakeFired();
    px->SetPollTimer(0.05f);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, Bytes([](Kelto_Chunk_Stream& x) { x << 0u << 1u; })));
    EXPECT_EQ(px->GetReportedLookers(), 1);
    Pass();
    EXPECT_EQ(px->GetCurrentLookers(), 0) << "not polled yet";
    EXPECT_TRUE(TakeFired().empty());
    // Look time 0: the frame whose poll brings enough lookers triggers.
    Pass();
    EXPECT_EQ(px->GetCurrentLookers(), 1);
    EXPECT_TRUE(px->IsTriggered());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));

    // Any client may send it: a short report is refused, and the sum stays within 0 and the players (1).
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Deliver(px, KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, Bytes([](Kelto_Chunk_Stream& x) { x << 5u; })));
    EXPECT_EQ(px->GetReportedLookers(), 1);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, Bytes([](Kelto_Chunk_Stream& x) { x << 0u << 50u; })));
    EXPECT_EQ(px->GetReportedLookers(), 1);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, Bytes([](Kelto_Chunk_Stream& x) { x << 50u << 0u; })));
    EXPECT_EQ(px->GetReportedLookers(), 0);
    Kelto_Message* pxProbe = Kelto_Network::AllocateMessage(KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, 0, 0);
    EXPECT_TRUE(px->TakesMessageFromClient(*pxProbe));
    Kelto_Network::FreeMessage(pxProbe);

    // Fewer lookers untrigger it; with bit 6 the client halves go, the server entity stays active.
    px->GetSettings().m_uFlags |= ServerLookAt::FLAG_DEACTIVATE_ON_UNTRIGGER;
    Sent(KELTO_MSG_DESTRUCT);
    px->SetPollTimer(-1.0f);
    Pass();
    EXPECT_FALSE(px->IsTriggered());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    EXPECT_TRUE(px->IsActive());
}

TEST_F(LookAtTest, EachMachineCountsOnlyItsOwnPlayersLooks)
{
    ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
    Kelto_Network::AddPlayerToMachine(1002, 2);
    ServerLookAt::Settings s = AtTarget();
    s.m_uTriggeringTypes = 4;  // a player no machine has: the reports are the test's
    s.m_iPlayerNumber = 99;
    s.m_iRequiredLookers = 2;
    ServerLookAt* px = MakeLookAt(PRESENTATIONTRIGGERS_GUID, s);
    px->SetPollTimer(-100.0f);  // a poll every frame
    TakeFired();
    auto Report = [&](s32 iMachine, u32 uFrom, u32 uTo) {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { x << uFrom << uTo; });
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE,
                                                                  (u32)auc.size(), 0, auc.data());
        pxMessage->SetFromGuid(px->GetGuid());
        pxMessage->SetToGuid(px->GetGuid());
        pxMessage->SetReceivedFrom(iMachine);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        Pass();
    };
    Report(1, 0, 2);
    EXPECT_EQ(px->GetReportedLookers(), 1) << "machine 1 holds one player";
    EXPECT_FALSE(px->IsTriggered()) << "one machine's word meets a two-player look alone";
    Report(2, 0, 1);
    EXPECT_EQ(px->GetReportedLookers(), 2);
    EXPECT_TRUE(px->IsTriggered());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    // A report's own "before" moves only its machine's count: machine 2's look stands.
    Report(1, 2, 0);
    Report(1, 5, 0);
    EXPECT_EQ(px->GetReportedLookers(), 1);
    Report(2, 1, 0);
    EXPECT_EQ(px->GetReportedLookers(), 0);
    EXPECT_FALSE(px->IsTriggered());
}

TEST_F(LookAtTest, InterruptedLookingAddsUpUnlessTheLookTimeRestarts)
{
    for (bool bRestart : {false, true})
    {
        ServerLookAt::Settings s = AtTarget();
        s.m_uTriggeringTypes = 4;
        s.m_iPlayerNumber = 99;
        s.m_fLookTime = 0.5f;
        s.m_uFlags = bRestart ? u32(ServerLookAt::FLAG_RESTART_LOOK_TIME) : 0u;
        ServerLookAt* px = MakeLookAt(bRestart ? PRESENTATIONTRIGGERS_GUID + 1 : PRESENTATIONTRIGGERS_GUID, s);
        px->SetPollTimer(-100.0f);  // a poll every frame
        TakeFired();
        auto Report = [&](u32 uFrom, u32 uTo) {
            Deliver(px, KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, Bytes([&](Kelto_Chunk_Stream& x) { x << uFrom << uTo; }));
        };
        Report(0, 1);
        Pass(0.125);
        EXPECT_FALSE(px->IsTriggered()) << "the look time counts from the start, restart or not";
        Pass(0.125);
        Report(1, 0);
        Pass(0.125);
        Pass(0.125);
        Report(0, 1);
        Pass(0.125);
        Pass(0.125);
        EXPECT_EQ(px->IsTriggered(), !bRestart) << bRestart;
        px->SetActive(false);
    }
}

TEST_F(LookAtTest, TheWriterReportsAndSwapsThePairsButTheEntityKeepsItsSettings)
{
    ServerLookAt::Settings s;
    s.m_fMaxDistance = 2.0f;
    s.m_fMinDistance = 5.0f;
    s.m_fCosMaxAngle = 0.9f;
    s.m_fCosMinAngle = 0.5f;
    s.m_fScreenEdgeDeadzone = 0.5f;
    s.m_fScreenCentreDeadzone = 0.5f;
    s.m_uTriggeringTypes = 2;
    s.m_uFlags = ServerLookAt::FLAG_USE_SCREEN_AREA;
    ServerLookAt* px = MakeLookAt(PRESENTATIONTRIGGERS_GUID, s, false);
    Kelto_TestAssertCapture xCapture;
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    for (const char* sz : {"Max distance less than min distance, correcting...", "Max angle less than min angle, correcting...",
                           "Screen deadzone totals at least 1, this leaves none of the screen live.",
                           "Look-at trigger using camera-only tests only on non-players, this means it can never be "
                           "triggered."})
        EXPECT_TRUE(xCapture.Has(sz)) << sz;
    EXPECT_EQ(px->GetSettings().m_fMaxDistance, 2.0f) << "kept at run time";
    ServerLookAt* pxCopy = new ServerLookAt(PRESENTATIONTRIGGERS_GUID + 1);
    Read(*pxCopy, auc);
    EXPECT_EQ(pxCopy->GetSettings().m_fMaxDistance, 5.0f);
    EXPECT_EQ(pxCopy->GetSettings().m_fMinDistance, 2.0f);
    EXPECT_EQ(pxCopy->GetSettings().m_fCosMaxAngle, 0.5f);
    EXPECT_EQ(pxCopy->GetSettings().m_fCosMinAngle, 0.9f);

    Kelto_TestAssertCapture xNothing;
    px->GetSettings().m_uTriggeringTypes = 0;
    Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    EXPECT_TRUE(xNothing.Has("Look-at trigger saved with nothing able to trigger it"));
}

TEST_F(LookAtTest, AClientMachineReportsItsCountGuaranteed)
{
    u8 aucBody[ServerLookAt::CREATE_MESSAGE_SIZE];
    ServerLookAt::Settings s = AtTarget();
    s.m_uFlags = 0;
    ServerLookAt* pxSettings = new ServerLookAt(PRESENTATIONTRIGGERS_GUID + 50);
    pxSettings->GetSettings() = s;
    pxSettings->WriteCreateBody(aucBody);
    Kelto_Network::Shutdown();
    StartClient(1000);
    m_xCameras.m_auPlayers = {1000};
    m_xCameras.m_axCameras.assign(1, TestCamera());
    Kelto_Message* pxCreate =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, sizeof(aucBody), KeltoEntityClass_LookAtTrigger, aucBody);
    pxCreate->SetFromGuid(PRESENTATIONTRIGGERS_GUID);
    Kelto_ClientEntity_LookAtTrigger* px =
        static_cast<Kelto_ClientEntity_LookAtTrigger*>(Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(pxCreate));
    Kelto_Network::FreeMessage(pxCreate);
    m_xPlatform.m_axSent.clear();
    EXPECT_EQ(Poll(px), 1);
    EXPECT_EQ(Poll(px), 1);
    const std::vector<SentMessage> ax = Sent(KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE);
    ASSERT_EQ(ax.size(), 1u) << "only a change is reported";
    EXPECT_EQ(ax[0].uTo, PRESENTATIONTRIGGERS_GUID);
    EXPECT_EQ(ax[0].uFrom, PRESENTATIONTRIGGERS_GUID);
    EXPECT_TRUE(ax[0].bGuaranteed);
    EXPECT_EQ(ax[0].aucData, (std::vector<u8>{0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(LookAtTest, ClientsRefuseMalformedCreateMessages)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_Message* pxWrong = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 0, KeltoEntityClass_LookAtTrigger);
    EXPECT_EQ(Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(pxWrong), nullptr);
    EXPECT_TRUE(xCapture.Has("to create client look-at trigger with."));
    Kelto_Network::FreeMessage(pxWrong);
    EXPECT_EQ(Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(nullptr), nullptr);

    // A short body is not copied.
    std::vector<u8> aucShort(40, 0x41);
    Kelto_Message* pxShort =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)aucShort.size(), KeltoEntityClass_LookAtTrigger, aucShort.data());
    pxShort->SetFromGuid(PRESENTATIONTRIGGERS_GUID);
    Kelto_ClientEntity_LookAtTrigger* px =
        static_cast<Kelto_ClientEntity_LookAtTrigger*>(Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(pxShort));
    Kelto_Network::FreeMessage(pxShort);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetMaxDistance(), 0.0f);
    EXPECT_EQ(px->GetTriggeringTypes(), 0u);
}
} // namespace
