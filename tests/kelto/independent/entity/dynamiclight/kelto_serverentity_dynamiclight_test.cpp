/*
 * Drives the server half of the dynamic light with chunks, messages and time steps, and checks
 * what it sends to the client half. The client class in the registry is swapped for a recorder, so
 * messages meant for a client light land in ReceivedMessages and can be compared byte for byte.
 * Lights come from Load, which reads chunks that Chunk writes in a chosen version. The last test
 * uses the same fixture to run a console command over lights, light shafts and particle effects,
 * measured from a fake camera.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/entity/kelto_entity_renderview.h"
#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/dynamiclight/kelto_dynamiclight_test_support.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;

namespace
{
typedef Kelto_ServerEntity_DynamicLight ServerLight;
typedef Kelto_DynamicLight_FadeState State;
typedef Kelto_Message_DynamicLightFade Request;
const u32 SERVER_LIGHT = 6170;

// The client half stands in as a recorder made from the create message.
Kelto_Entity_Client* CreateRecordedLight(Kelto_Message* pxMessage)
{
    const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
    // The create message is logged by hand, as a copy of its bytes, so that TakeReceived finds it
    // among the messages the recorder logs later.
    ReceivedMessages().push_back({pxMessage->GetFromGuid(), pxMessage->GetID(), pxMessage->IsUsingGuaranteedDelivery(),
                                  std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
    return new RecordingClient(KeltoEntityClass_DynamicLight, pxMessage->GetFromGuid());
}

class ServerLightTest : public ObjectiveFixture
{
protected:
    void SetUp() override
    {
        ObjectiveFixture::SetUp();
        // The recorder takes the real client class's place for these tests only.
        Kelto_EntityClass_Registry::UnregisterAll();
        // Has to come after UnregisterAll, which would drop it, and before RegisterAll, so that
        // the slot is already taken when the other classes are added.
        Kelto_EntityClass_Registry::RegisterClientClass(KeltoEntityClass_DynamicLight, "recorded light", nullptr,
                                                        &CreateRecordedLight, nullptr);
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        // The base fixture ends while the recorder is still registered. The registry is then
        // rebuilt, because it is shared and later tests expect the real client class.
        ObjectiveFixture::TearDown();
        Kelto_EntityClass_Registry::UnregisterAll();
        Kelto_EntityClass_Registry::RegisterAll();
    }
    // Writes the layout of the given version. Version 1 is the number alone; from 2 the
    // description follows, first as an old record and from DYNLIGHT_CHUNK_VERSION in its own
    // stream form. From 11 the server entity part stands before the description, and from 12 a
    // flag and the fade state stand after it. bActive has no effect below 11 and pxState none
    // below 12; a null pxState writes the flag as false.
    static std::vector<u8> Chunk(u32 uVersion, bool bActive, const Kelto_DynamicLight_Description& d,
                                 const State* pxState)
    {
        return Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion;
            if (uVersion >= 11)
                ServerEntityPart(x, bActive, false);
            if (uVersion >= ServerLight::DYNLIGHT_CHUNK_VERSION)
                d.WriteToChunkStream(x);
            else if (uVersion >= 2)
            {
                const std::vector<u8> auc = kelto_dynamiclight_test::Record(d, uVersion);
                x.Write((u32)auc.size(), auc.data());
            }
            if (uVersion >= 12)
            {
                x << (pxState != nullptr);
                if (pxState)
                    pxState->WriteToChunkStream(x);
            }
        });
    }
    // PostLoadInitialise must follow the read, since it works on what the chunk filled in. Tests
    // that hold several lights give each its own guid by adding to SERVER_LIGHT.
    ServerLight* Load(u32 uGuid, const std::vector<u8>& auc)
    {
        ServerLight* px = static_cast<ServerLight*>(ServerLight::Create(uGuid));
        Read(*px, auc);
        px->PostLoadInitialise();
        return px;
    }
    // Used both as the data of a delivered request and as the bytes expected when the light
    // forwards it.
    static std::vector<u8> FadeBytes(const Request& x)
    {
        u8 auc[Request::uSIZE];
        x.Serialise(auc);
        return std::vector<u8>(auc, auc + sizeof(auc));
    }
};
} // namespace

TEST_F(ServerLightTest, ChunksOfOldVersionsTakeTheFadeStateFromTheDescription)
{
    // The chunk holds nothing but its version, so the range of 10 is the description's default and
    // the fade state can only have been filled from that.
    ServerLight* pxOld = Load(SERVER_LIGHT, Bytes([](Kelto_Chunk_Stream& x) { x << 1u; }));
    EXPECT_EQ(pxOld->GetDescription().m_fRange, 10.0f);
    EXPECT_EQ(pxOld->GetFadeState().m_afCurrent[State::VALUE_RANGE], 10.0f);
    EXPECT_FALSE(pxOld->IsInUpdatableList());

    Kelto_DynamicLight_Description d;
    d.m_fRange = 25.0f;
    d.m_fIntensity = 3.0f;
    // No fade state is in this chunk, yet 25 and 3 turn up in it: the description supplies the
    // current values as well as the destinations.
    ServerLight* pxEleven = Load(SERVER_LIGHT + 1, Chunk(11, false, d, nullptr));
    EXPECT_FALSE(pxEleven->IsActive()) << "version 11 has the server entity part";
    EXPECT_EQ(pxEleven->GetFadeState().m_afCurrent[State::VALUE_RANGE], 25.0f);
    EXPECT_EQ(pxEleven->GetFadeState().m_afDestination[State::VALUE_INTENSITY], 3.0f);

    // The current chunk goes round whole.
    State xState;
    xState.InitialiseFromDescription(d);
    // Changed after the state was filled from the description, so the 0.25 read back has to come
    // from the stored state and not from a fresh fill.
    xState.m_uFlags = State::FLAG_GRAPH_FADE;
    xState.m_fGraphPosition = 0.25f;
    const std::vector<u8> auc = Chunk(17, true, d, &xState);
    ServerLight* pxNew = Load(SERVER_LIGHT + 2, auc);
    EXPECT_EQ(pxNew->GetFadeState().m_fGraphPosition, 0.25f);
    // Comparing whole chunks checks the order and width of all fields at once.
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { pxNew->WriteToChunkStream(x); }), auc);

    // Has to exist before the load below, because the report is raised while the chunk is read.
    Kelto_TestAssertCapture xCapture;
    std::vector<u8> aucNewer = auc;
    // The version is a little-endian u32 at the start, so changing its low byte turns 17 into 18
    // and leaves the rest of the chunk valid.
    aucNewer[0] = 18;
    Load(SERVER_LIGHT + 3, aucNewer);
    EXPECT_TRUE(xCapture.Has("Unhandled Kelto_ServerEntity_DynamicLight chunk version"));
}

TEST_F(ServerLightTest, FadesActivateForwardAndDeactivateTheLight)
{
    Kelto_DynamicLight_Description d;
    ServerLight* px = Load(SERVER_LIGHT, Chunk(17, false, d, nullptr));
    // Drops whatever loading sent, so the check for an empty list below speaks for the trigger
    // alone.
    ReceivedMessages().clear();

    // A trigger to an inactive light runs on the server only; the later create message carries it.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_TRIGGER));
    EXPECT_TRUE(px->IsInUpdatableList());
    EXPECT_TRUE(ReceivedMessages().empty());
    px->SetActive(true);
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u);
    // The fade state closes the create data and begins with its flags, so the first four bytes of
    // this tail are the flags.
    const std::vector<u8> aucState(ax[0].aucData.end() - State::uSTREAM_BYTES, ax[0].aucData.end());
    u32 uFlags = 0;
    std::memcpy(&uFlags, aucState.data(), 4);
    EXPECT_TRUE(uFlags & State::FLAG_GRAPH_FADE);
    // Only the lengths are compared here; the flag above is what shows that the running fade is in
    // the data.
    EXPECT_EQ(ax[0].aucData.size(),
              Bytes([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); }).size());

    // A fade asks for a state record even when the light's refresh has ended, as it does when its
    // first burst ran out before any client machine joined.
    ASSERT_TRUE(px->RemoveFromPeriodicClientUpdateList());
    Request xColour;
    xColour.m_fRed = 0.25f;
    xColour.m_fDuration = 1.0f;
    xColour.m_uFlags = Request::FLAG_COLOUR;
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DYNAMICLIGHT_FADE, FadeBytes(xColour)));
    // The light was taken off the list just before, and that removal had to succeed, so its being
    // listed again is the work of the fade.
    EXPECT_TRUE(px->IsInClientUpdateLists());

    // A fade that activates first reaches the client half made by the activation.
    ServerLight* pxDark = Load(SERVER_LIGHT + 1, Chunk(17, false, d, nullptr));
    ReceivedMessages().clear();
    Request xFade;
    xFade.m_fRed = 0.5f;
    xFade.m_fDuration = 1.0f;
    xFade.m_uFlags = Request::FLAG_ACTIVATE_FIRST | Request::FLAG_COLOUR;
    EXPECT_TRUE(Deliver(pxDark, KELTO_MSG_DYNAMICLIGHT_FADE, FadeBytes(xFade)));
    EXPECT_TRUE(pxDark->IsActive());
    ax = ReceivedMessages();
    // The order matters: the create message makes the client half that receives the fade. The
    // assertion also guards the two indexed reads below.
    ASSERT_EQ(ax.size(), 2u);
    EXPECT_EQ(ax[0].usID, KELTO_MSG_CLIENTCREATE);
    EXPECT_EQ(ax[1].usID, KELTO_MSG_DYNAMICLIGHT_FADE);
    EXPECT_TRUE(ax[1].bGuaranteed);
    // The request is passed on unchanged, with the activation flag still in it.
    EXPECT_EQ(ax[1].aucData, FadeBytes(xFade));

    // Asked to, the light goes dark when the fade ends and leaves the updatable list.
    xFade.m_uFlags = Request::FLAG_INTENSITY | Request::FLAG_DEACTIVATE_AT_END;
    xFade.m_fDuration = 0.5f;
    Deliver(pxDark, KELTO_MSG_DYNAMICLIGHT_FADE, FadeBytes(xFade));
    // 0.375 s is short of the 0.5 s fade; another 0.25 s makes 0.625 s and passes its end.
    Advance(0.375);
    EXPECT_TRUE(pxDark->IsActive());
    Advance(0.25);
    EXPECT_FALSE(pxDark->IsActive());
    EXPECT_FALSE(pxDark->IsInUpdatableList());

    // A short fade request is dropped but handled.
    Kelto_TestAssertCapture xCapture;
    // Fewer bytes than Request::uSIZE. Deliver still returns true, and one report is raised.
    const std::vector<u8> aucShort(27, 0);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DYNAMICLIGHT_FADE, aucShort));
    EXPECT_EQ(xCapture.Count(), 1u);
}

TEST_F(ServerLightTest, TheClientUpdateIsSixteenBytesWithItsNetMsgFields)
{
    Kelto_DynamicLight_Description d;
    d.m_fRange = 12.0f;
    ServerLight* px = Load(SERVER_LIGHT, Chunk(17, true, d, nullptr));
    // Plays the client half under the light's own guid, so that the update has a receiver whose
    // log can be read.
    new RecordingClient(KeltoEntityClass_DynamicLight, SERVER_LIGHT);
    ReceivedMessages().clear();
    px->SendClientUpdate();
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CLIENTUPDATE);
    ASSERT_EQ(ax.size(), 1u);
    // Four one-byte fields and three floats: 4 + 3 * 4 = 16. The range follows the intensity, at
    // offset 8.
    ASSERT_EQ(ax[0].aucData.size(), 16u);
    f32 fRange = 0.0f;
    // Copied out because the byte vector promises no float at that place.
    std::memcpy(&fRange, ax[0].aucData.data() + 8, 4);
    EXPECT_EQ(fRange, 12.0f);
    // Byte 1 is the red destination, at the top of its range for the default colour.
    EXPECT_EQ(ax[0].aucData[1], 255);

    // Net message objects are shared by the whole program. The existing one is removed so that the
    // registration below has to build it anew.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_DynamicLight);
    // A create message has no field table here, so registering one for it is refused.
    EXPECT_FALSE(ServerLight::RegisterNetMsg(KELTO_MSG_CLIENTCREATE, KeltoEntityClass_DynamicLight));
    ASSERT_TRUE(ServerLight::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_DynamicLight));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_DynamicLight);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 16);
    // This table and the two after it run in parallel, one entry per field in message order. The
    // offsets leave no gaps: single bytes at 0 to 3, then floats at 4, 8 and 12.
    const char* aszNames[] = {"m_cGraphFade", "m_ucDestR", "m_ucDestG", "m_ucDestB",
                              "m_fDestIntensity", "m_fDestRange", "m_fFadeDuration"};
    const u8 aucKinds[] = {0, 1, 1, 1, 6, 6, 6};
    const u16 ausOffsets[] = {0, 1, 2, 3, 4, 8, 12};
    // Stops the test before the loop could ask for a field that does not exist.
    ASSERT_EQ(pxNetMsg->GetNumFields(), 7);
    for (u32 u = 0; u < 7; ++u)
    {
        EXPECT_STREQ(pxNetMsg->GetField(u)->GetName(), aszNames[u]);
        EXPECT_EQ(pxNetMsg->GetField(u)->m_ucFieldType, aucKinds[u]) << aszNames[u];
        EXPECT_EQ(pxNetMsg->GetField(u)->m_usByteOffset, ausOffsets[u]) << aszNames[u];
        EXPECT_EQ(pxNetMsg->GetField(u)->m_ucThresholdType, 1) << aszNames[u];
    }
    Kelto_TestAssertCapture xCapture;
    // Registering twice is reported but still counts as success, and an object remains to be
    // found. That also leaves the message registered for later tests.
    EXPECT_TRUE(ServerLight::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_DynamicLight));
    EXPECT_TRUE(xCapture.Has("already exists"));
    EXPECT_NE(Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_DynamicLight), nullptr);

    Kelto_Any_Type xPosition;
    EXPECT_TRUE(px->GetProperty(Kelto_GetHashID("Position"), xPosition, Kelto_Any_Type()));
}

namespace
{
// A camera and nothing else.
class CameraView : public Kelto_Entity_RenderView
{
public:
    // Public, so that a test can move the camera or take it away between two runs.
    Kelto_Vector_3 m_xCamera = Kelto_Vector_3(0, 0, 0);
    bool m_bCamera = true;
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override
    {
        // Written even when there is no camera; the caller has to go by the return value.
        rxPosition = m_xCamera;
        return m_bCamera;
    }
    bool GetCameraOrientation(Kelto_Matrix_3x3&) override { return false; }
    bool GetFrustumPlanes(Kelto_FrustumPlanes&) override { return false; }
    bool IsVisible(const Kelto_Bounding_Box&, bool, bool) override { return true; }
};

// The console calls NoteConsoleLine through a plain function pointer that can carry no state, so
// the lines go to this shared list. Run empties it before each command.
std::vector<std::u16string>& ConsoleLines()
{
    static std::vector<std::u16string> s_asLines;
    return s_asLines;
}
void NoteConsoleLine(const Kelto_UnicodeChar* wsz) { ConsoleLines().push_back(std::u16string(wsz)); }
} // namespace

TEST_F(ServerLightTest, TheDistanceDeactivationSwitchesOffFarLightsShaftsAndParticleEffects)
{
    // The console has to be up before the entity system can add its items to it.
    Kelto_CommandConsole::Initialise();
    Kelto_Entity_System::RegisterConsoleItems();
    CameraView xView;
    Kelto_Entity_RenderView::Install(&xView);

    // 8 m and 12 m away, 10 m allowed.
    Kelto_DynamicLight_Description d;
    // The lights and the shaft lie on different axes, one of them on the negative side, so each
    // component has to enter the distance.
    d.m_xPosition = Kelto_Vector_3(8, 0, 0);
    ServerLight* pxNearLight = Load(SERVER_LIGHT, Chunk(17, true, d, nullptr));
    d.m_xPosition = Kelto_Vector_3(0, 12, 0);
    ServerLight* pxFarLight = Load(SERVER_LIGHT + 1, Chunk(17, true, d, nullptr));
    Kelto_LightShaft_Description xShaft;
    xShaft.m_xPosition = Kelto_Vector_3(0, 0, -12);
    Kelto_ServerEntity_LightShaft* pxFarShaft =
        static_cast<Kelto_ServerEntity_LightShaft*>(Kelto_ServerEntity_LightShaft::Create(SERVER_LIGHT + 2));
    Read(*pxFarShaft, Bytes([&](Kelto_Chunk_Stream& x) {
        x << 4u;
        ServerEntityPart(x, true, false);
        xShaft.WriteToChunkStream(x);
    }));
    // The effects, like the shaft, are only read and not initialised; that is enough to set the
    // position and active state the command goes by.
    auto Effect = [](u32 uGuid, const Kelto_Vector_3& xPosition, bool bActive) {
        Kelto_ServerEntity_PFX_Effect* px =
            static_cast<Kelto_ServerEntity_PFX_Effect*>(Kelto_ServerEntity_PFX_Effect::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            Kelto_Matrix_3x3 xIdentity;
            xIdentity.SetIdentity();
            x << (s32)11;
            ServerEntityPart(x, bActive, false);
            Kelto_Entity_PFX_EffectData().Write(x, xPosition, xIdentity);
            x << 0.0f;
        }));
        return px;
    };
    // The distance is sqrt(36 + 36), about 8.5 m, which is inside the limit.
    Kelto_ServerEntity_PFX_Effect* pxNearEffect = Effect(SERVER_LIGHT + 3, Kelto_Vector_3(0, 6, 6), true);
    // About 12.7 m away, although each single component is below 10, so a test per axis would miss
    // it.
    Kelto_ServerEntity_PFX_Effect* pxFarEffect = Effect(SERVER_LIGHT + 4, Kelto_Vector_3(9, 9, 0), true);
    // Far beyond the limit but already off; it would make the effect count 2 if the command
    // skipped the active check.
    Kelto_ServerEntity_PFX_Effect* pxDarkEffect = Effect(SERVER_LIGHT + 5, Kelto_Vector_3(90, 0, 0), false);
    // All of them must be on first, or finding one off later would prove nothing.
    for (Kelto_Entity_Server* px : std::vector<Kelto_Entity_Server*>{pxNearLight, pxFarLight, pxFarShaft, pxNearEffect,
                                                                     pxFarEffect})
        ASSERT_TRUE(px->IsActive()) << px->GetGuid();

    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Float("Entity.DeactivateDistance", 10.0f));
    auto Run = [] {
        ConsoleLines().clear();
        Kelto_CommandConsole::ExecuteLineAllAccess(u"Entity.DeactivateDistantEntities", nullptr, &NoteConsoleLine);
    };
    // Without a camera nothing is far.
    xView.m_bCamera = false;
    Run();
    EXPECT_TRUE(pxFarLight->IsActive());
    xView.m_bCamera = true;
    Run();
    EXPECT_TRUE(pxNearLight->IsActive());
    EXPECT_FALSE(pxFarLight->IsActive());
    EXPECT_FALSE(pxFarShaft->IsActive());
    EXPECT_TRUE(pxNearEffect->IsActive());
    EXPECT_FALSE(pxFarEffect->IsActive());
    EXPECT_FALSE(pxDarkEffect->IsActive());
    // Compares whole lines, so both the count and the wording have to match.
    auto Said = [](const char16_t* wsz) {
        for (const std::u16string& s : ConsoleLines())
            if (s == wsz)
                return true;
        return false;
    };
    EXPECT_TRUE(Said(u"- 1 dynamic-lights"));
    EXPECT_TRUE(Said(u"- 1 light-shafts"));
    EXPECT_TRUE(Said(u"- 1 PFX-effects")) << "an inactive one is not counted";
    // Once switched off they are not counted again.
    Run();
    EXPECT_TRUE(Said(u"- 0 dynamic-lights"));

    // xView is a local object, so the installed pointer has to be withdrawn before the test
    // returns.
    Kelto_Entity_RenderView::Install(nullptr);
    Kelto_CommandConsole::Shutdown();
}
