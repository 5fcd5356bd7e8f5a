#ifndef KELTO_WORLDTRIGGERS_TEST_SUPPORT_H
#define KELTO_WORLDTRIGGERS_TEST_SUPPORT_H

// A networked server with one remote machine (player 1001) whose outgoing records the tests
// read, the entity classes registered, and doubles of the cameras, the marker-model and font
// presentation and the movie and music receivers behind the triggers' narrow interfaces.

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/triggers/kelto_debugwaypointtrigger_presentation.h"
#include "kelto/independent/entity/triggers/kelto_trigger_cameraview.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_presentationmessages.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

namespace kelto_worldtriggers_test
{
using namespace kelto_triggers_test;

// Puts the lowest byte first whatever the host's byte order: the bytes 01 02 00 00 give 0x201, or
// 513. The index is unchecked, so uOffset + 3 must lie inside the vector.
inline u32 U32At(const std::vector<u8>& auc, u32 uOffset)
{
    return (u32)auc[uOffset] | (u32)auc[uOffset + 1] << 8 | (u32)auc[uOffset + 2] << 16 | (u32)auc[uOffset + 3] << 24;
}

// Copies the bits instead of converting the number, so 0x3F800000 reads as 1.0. Going through
// memcpy avoids the undefined behaviour of a pointer cast between the two types.
inline f32 F32At(const std::vector<u8>& auc, u32 uOffset)
{
    const u32 u = U32At(auc, uOffset);
    f32 f = 0.0f;
    std::memcpy(&f, &u, 4);
    return f;
}

// One camera per local player: where it is, where it looks and where it puts the target on screen.
struct TestCamera
{
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Vector_3 m_xForward{0.0f, 0.0f, 1.0f};
    f32 m_fVerticalFOV = 1.0f;
    Kelto_Vector_3 m_xScreen{0.5f, 0.5f, 1.0f};
    Kelto_Vector_3 m_xViewport{320.0f, 240.0f, 1.0f};
    bool m_bInFrustum = true;
};

class CameraDouble : public Kelto_Trigger_CameraView
{
public:
    CameraDouble() { Install(this); }
    ~CameraDouble() override { Install(nullptr); }
    u32 GetNumberOfLocalPlayers() override { return (u32)m_auPlayers.size(); }
    // The GUID is written even when the answer is false, so an entry of 0 reports no player and
    // leaves 0 in ruGuid. The index must be below GetNumberOfLocalPlayers().
    bool GetLocalPlayer(u32 uIndex, u32& ruGuid) override
    {
        ruGuid = m_auPlayers[uIndex];
        return ruGuid != 0;
    }
    u32 GetNumberOfCameras() override { return (u32)m_axCameras.size(); }
    s32 GetCurrentCameraIndex() override { return m_iCurrent; }
    // Logs each switch, repeats included, so a test can check both the order and that the trigger
    // restored the earlier camera.
    void SetCurrentCamera(s32 iIndex) override
    {
        m_aiSetCameras.push_back(iIndex);
        m_iCurrent = iIndex;
    }
    Kelto_Vector_3 GetCameraPosition() override { return Current().m_xPosition; }
    Kelto_Vector_3 GetForwardVector() override { return Current().m_xForward; }
    f32 GetCurrentVerticalFOV() override { return Current().m_fVerticalFOV; }
    Kelto_Vector_3 ProjectToScreen(const Kelto_Vector_3&) override { return Current().m_xScreen; }
    Kelto_Vector_3 ProjectToViewport(const Kelto_Vector_3&) override { return Current().m_xViewport; }
    bool IsInFrustum(const Kelto_Vector_3&) override { return Current().m_bInFrustum; }
    bool IsVisible(const Kelto_Bounding_Box&) override
    {
        ++m_uVisibilityTests;
        return m_bVisible;
    }
    // A negative current index falls back to camera 0. m_axCameras starts empty and the access is
    // unchecked, so a test must add a camera before anything asks for a position, view or
    // projection.
    TestCamera& Current() { return m_axCameras[m_iCurrent < 0 ? 0 : (u32)m_iCurrent]; }

    // A GUID of 0 is a list entry without an entity.
    std::vector<u32> m_auPlayers;
    std::vector<TestCamera> m_axCameras;
    s32 m_iCurrent = 0;
    std::vector<s32> m_aiSetCameras;
    bool m_bVisible = true;
    u32 m_uVisibilityTests = 0;
};

// Turns calls into short text lines in one list, so a test can compare order and arguments
// together. Releasing a skin leaves no line.
class PresentationDouble : public Kelto_DebugWaypointTrigger_Presentation
{
public:
    PresentationDouble() { Install(this); }
    ~PresentationDouble() override { Install(nullptr); }
    void SetSkinAndAnimation(u32 uGuid, u32 uSkin, u32 uAnimation, u32 uFlags, f32) override
    {
        m_asCalls.push_back("skin " + std::to_string(uGuid) + " " + std::to_string(uSkin) + " " +
                            std::to_string(uAnimation) + " " + std::to_string(uFlags));
    }
    void SetSkinFlags(u32 uGuid, u32 uFlags) override
    {
        m_asCalls.push_back("flags " + std::to_string(uGuid) + " " + std::to_string(uFlags));
    }
    void SetSkinPositionAndOrientation(u32 uGuid, const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override
    {
        m_asCalls.push_back("place " + std::to_string(uGuid));
    }
    void RenderSkin(u32 uGuid) override { m_asCalls.push_back("render " + std::to_string(uGuid)); }
    void ReleaseSkin(u32) override {}
    void SelectFont(s32 iFont) override { m_asCalls.push_back("font " + std::to_string(iFont)); }
    f32 GetFontHeight() override { return 10.0f; }
    void Printf(f32 fX, f32 fY, f32, u32, u32, const char* szText) override
    {
        // The casts cut toward zero, so a text at 12.7,8.2 is logged as "12,8"; the colours and
        // depth are not logged.
        m_asCalls.push_back("print " + std::to_string((int)fX) + "," + std::to_string((int)fY) + " " + szText);
    }
    void End2D() override { m_asCalls.push_back("end2d"); }
    std::vector<std::string> m_asCalls;
};

class ReceiverDouble : public Kelto_PresentationMessages::Receiver
{
public:
    // Stores the result of See, not the message pointer, since the message may be freed after the
    // call.
    void HandleMessage(Kelto_Message* pxMessage) override { m_axSeen.push_back(kelto_network_test::See(pxMessage)); }
    std::vector<kelto_network_test::SeenMessage> m_axSeen;
};

class WorldTriggerFixture : public TriggerFixture
{
protected:
    // Any network left running is shut down before the server starts, and machine 1 has to exist
    // before player 1001 is attached to it.
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
        Kelto_EntityClass_Registry::RegisterAll();
    }
    // Unhooks the movie and music receivers first, so nothing during the rest of the teardown can
    // reach a double that the test body has already destroyed.
    void TearDown() override
    {
        Kelto_PresentationMessages::InstallMoviePlayer(nullptr);
        Kelto_PresentationMessages::InstallDynamicMusic(nullptr);
        TriggerFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }

    // Sends the message to the entity as a local static message would; answers whether it was taken.
    static bool Deliver(Kelto_Entity* px, u16 usID, const std::vector<u8>& aucData = {}, u16 usClass = 0)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), usClass,
                                                                  aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        pxMessage->SetToGuid(px->GetGuid());
        const bool bTaken = px->HandleMessage(pxMessage);
        // The message is freed as soon as the handler returns, so a test must look at the entity
        // or a double, not at the message.
        Kelto_Network::FreeMessage(pxMessage);
        return bTaken;
    }

    // The records of that ID that left for the remote machines since the last call.
    std::vector<SentMessage> Sent(u16 usID)
    {
        // Flushing first brings records still waiting in the buffers into m_axSent.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMessage> ax;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
            if (x.usID == usID)
                ax.push_back(x);
        // Clears records of every ID, not just the one asked for: after Sent(a), a call of Sent(b)
        // misses any b sent before the first call.
        m_xPlatform.m_axSent.clear();
        return ax;
    }
};
} // namespace kelto_worldtriggers_test

#endif
