// Occlusion culling, texture-animation controllers and animation-preview objects fed arbitrary
// input. The first byte chooses the mode:
// 0: an "OCMH" body (the next byte: bit 0 version 1 rather than 0, bit 1 the fine box test,
//    bit 2 a 512 x 288 map; then a 2-byte body length and the body) goes through the installed
//    chunk target, then one frame is drawn from a camera made of the input (one of four
//    orientations, a position and projection scales, none of them limited) and boxes made of
//    the rest are tested;
// 1: a texture-animation controller reads a block of the input (a length byte, then the bytes),
//    writes it and reads that back into a second controller, then takes a run of messages
//    (texture-animation messages mostly, of any size) and sends its state;
// 2: an animation-preview object's chunk is read by the server half and by the client half
//    (the presentation's services doubled), and the client half takes a run of controls and
//    frames.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_occlusionmesh.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/entity/animation/kelto_cliententity_animpreviewobject.h"
#include "kelto/independent/entity/animation/kelto_serverentity_animpreviewobject.h"
#include "kelto/independent/entity/animation/kelto_serverentity_envtextureanimcontrol.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/visibility/kelto_occlusionmap.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uCONTROLLER = 7610;
const u32 uPREVIEW = 7611;

void GameHandler(Kelto_Message*) {}

// Reads bytes from the input in order; zeros once it runs out.
struct Reader
{
    const uint8_t* puc;
    size_t uSize;
    size_t uAt = 0;
    u8 Byte() { return uAt < uSize ? puc[uAt++] : 0; }
    bool More() const { return uAt < uSize; }
    u32 U32()
    {
        u32 u = 0;
        for (int i = 0; i < 4; ++i)
            u |= (u32)Byte() << (8 * i);
        return u;
    }
    f32 F32()
    {
        const u32 u = U32();
        f32 f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    std::vector<u8> Bytes(size_t uCount)
    {
        std::vector<u8> auc;
        while (uCount-- && More())
            auc.push_back(Byte());
        return auc;
    }
};

class Camera : public Kelto_OcclusionCamera
{
public:
    bool GetSnapshot(Kelto_OcclusionCameraSnapshot& rxSnapshot) override
    {
        rxSnapshot = m_xSnapshot;
        return true;
    }
    Kelto_OcclusionCameraSnapshot m_xSnapshot;
};
Camera g_xCamera;

// Looking along +z, turned a quarter about y, pitched down by 45 degrees, and a skewed one.
const f32 afORIENTATIONS[4][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                     {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                                     {{1, 0, 0}, {0, 0.70710678f, 0.70710678f}, {0, -0.70710678f, 0.70710678f}},
                                     {{0.8f, 0.6f, 0}, {-0.6f, 0.8f, 0}, {0, 0, 1}}};

void RunOcclusion(Reader& r)
{
    const u8 ucFlags = r.Byte();
    const u32 uVersion = (ucFlags & 1u) ? 1u : 0u;
    const bool bFineTest = (ucFlags & 2u) != 0;
    if (ucFlags & 4u)
        Kelto_Visibility_System::SetOcclusionMapSize(512, 288);
    const u32 uLength = r.Byte() | ((u32)r.Byte() << 8);
    const std::vector<u8> aucBody = r.Bytes(uLength);
    kelto_fuzz::ReadInChunk(aucBody.data(), aucBody.size(), [&](Kelto_Chunk_Stream& s) {
        Kelto_Chunk_OcclusionTarget::GetInstance()->ReadOcclusionMesh(s, uVersion);
    });

    Kelto_OcclusionCameraSnapshot& rx = g_xCamera.m_xSnapshot;
    const f32(&afOrientation)[3][3] = afORIENTATIONS[r.Byte() & 3u];
    std::memcpy(rx.m_afOrientation, afOrientation, sizeof(afOrientation));
    rx.m_xForward = Kelto_Vector_3(afOrientation[0][2], afOrientation[1][2], afOrientation[2][2]);
    rx.m_xPosition.x = r.F32();
    rx.m_xPosition.y = r.F32();
    rx.m_xPosition.z = r.F32();
    rx.m_fHorizontalScale = r.F32();
    rx.m_fVerticalScale = r.F32();
    Kelto_Visibility_System::Update();
    Kelto_Visibility_System::FinishUpdate();

    for (int i = 0; i < 64 && r.More(); ++i)
    {
        const f32 afX[2] = {r.F32(), r.F32()}, afY[2] = {r.F32(), r.F32()}, afZ[2] = {r.F32(), r.F32()};
        const Kelto_Bounding_Box xBox(std::min(afX[0], afX[1]), std::max(afX[0], afX[1]), std::min(afY[0], afY[1]),
                                      std::max(afY[0], afY[1]), std::min(afZ[0], afZ[1]), std::max(afZ[0], afZ[1]));
        Kelto_Visibility_System::IsVisible(xBox, false, bFineTest);
    }
    Kelto_Visibility_System::ResetForLevel();
    Kelto_Visibility_System::SetOcclusionMapSize(256, 144);
}

void RunController(Reader& r)
{
    const std::vector<u8> aucBlock = r.Bytes(r.Byte() % 64);
    Kelto_ServerEntity_EnvTextureAnimControl* px = static_cast<Kelto_ServerEntity_EnvTextureAnimControl*>(
        Kelto_ServerEntity_EnvTextureAnimControl::Create(uCONTROLLER));
    kelto_fuzz::ReadInChunk(aucBlock.data(), aucBlock.size(), [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { px->WriteToChunkStream(s); });
    Kelto_ServerEntity_EnvTextureAnimControl* pxAgain = static_cast<Kelto_ServerEntity_EnvTextureAnimControl*>(
        Kelto_ServerEntity_EnvTextureAnimControl::Create(uCONTROLLER + 1));
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& s) { pxAgain->ReadFromChunkStream(s); });
    // What was written reads back as it was, the speed to the bit.
    const f32 fSpeed = px->GetSpeed(), fSpeedAgain = pxAgain->GetSpeed();
    if (pxAgain->GetAnimHash() != px->GetAnimHash() || pxAgain->GetSequence() != px->GetSequence() ||
        std::memcmp(&fSpeed, &fSpeedAgain, 4) != 0)
        __builtin_trap();

    px->SendClientUpdate();
    for (int i = 0; i < 64 && r.More(); ++i)
    {
        const u8 ucHead = r.Byte();
        // Mostly the texture-animation message; now and then one the controller passes on.
        const u16 usID = (ucHead & 0xE0u) == 0xE0u ? (u16)KELTO_MSG_TRIGGER : (u16)KELTO_MSG_TEXTUREANIMATION;
        const std::vector<u8> aucData = r.Bytes(ucHead % 20);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), KeltoEntityClass_ActionTrigger,
                                                                  aucData.empty() ? nullptr : aucData.data());
        if (pxMessage)
        {
            px->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        Kelto_Network::FlushMessageBuffers();
    }
}

// The presentation's services: an instance for any skin but 0xFFFFFFFF, every animation
// name known, the camera and the screen where the input put them.
struct Animation : Kelto_AnimPreviewObject_Animation
{
    void SetSkin(u32, u32) override {}
    u32 AddAnimation(u32, u32, u32 uAnimHash, f32) override { return uAnimHash | 1u; }
    void Play(u32) override {}
    bool GetParametricTimer(u32 uControllerHashID, f32& rfTimer) override
    {
        rfTimer = (f32)(uControllerHashID & 0xFFu) / 255.0f;
        return uControllerHashID != 0;
    }
    void SetPositionAndOrientation(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    void UpdateAndPlaySounds(f32, bool) override {}
    void Render() override {}
    void RequestTextures() override {}
    void GetBoundingBox(Kelto_Bounding_Box&) override {}
};

struct Services : Kelto_AnimPreviewObject_Services
{
    Kelto_AnimPreviewObject_Animation* CreateAnimation(u32 uSkinHash) override
    {
        return uSkinHash == 0xFFFFFFFFu ? nullptr : new Animation;
    }
    bool FindHierarchyAnimName(u32 uAnimHash, Kelto_String& rxName) override
    {
        if (uAnimHash & 1u)
            return false;
        rxName = "anim";
        return true;
    }
    bool GetSkinBoundingBox(u32 uSkinHash, Kelto_Bounding_Box& rxBox) override
    {
        rxBox = Kelto_Bounding_Box(-1.0f, 1.0f, -2.0f, 0.0f, -1.0f, 1.0f);
        return (uSkinHash & 2u) != 0;
    }
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xCamera;
        return true;
    }
    bool ProjectToScreen(const Kelto_Vector_3&, Kelto_Vector_3& rxScreen) override
    {
        rxScreen = m_xScreen;
        return true;
    }
    void PrintLabel(f32, f32, const char* szFirst, const char* szSecond) override
    {
        // The label lines end within their buffers.
        if (std::strlen(szFirst) >= Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE ||
            std::strlen(szSecond) >= Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE)
            __builtin_trap();
    }
    Kelto_Vector_3 m_xCamera = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xScreen = Kelto_Vector_3(0.5f, 0.5f, 1.0f);
};
Services g_xServices;

void RunPreview(Reader& r)
{
    const u32 uLength = r.Byte() | ((u32)r.Byte() << 8);
    const std::vector<u8> aucChunk = r.Bytes(uLength);
    Kelto_ServerEntity_AnimPreviewObject* pxServer =
        static_cast<Kelto_ServerEntity_AnimPreviewObject*>(Kelto_ServerEntity_AnimPreviewObject::Create(uPREVIEW));
    kelto_fuzz::ReadInChunk(aucChunk.data(), aucChunk.size(), [&](Kelto_Chunk_Stream& s) { pxServer->ReadFromChunkStream(s); });
    kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxServer->WriteToChunkStream(s); });

    Kelto_ClientEntity_AnimPreviewObject* pxClient = nullptr;
    kelto_fuzz::ReadInChunk(aucChunk.data(), aucChunk.size(), [&](Kelto_Chunk_Stream& s) {
        pxClient = static_cast<Kelto_ClientEntity_AnimPreviewObject*>(
            Kelto_ClientEntity_AnimPreviewObject::CreateFromChunk(uPREVIEW, s));
    });
    if (!pxClient)
        return;
    g_xServices.m_xCamera = Kelto_Vector_3(r.F32(), r.F32(), r.F32());
    for (int i = 0; i < 32 && r.More(); ++i)
    {
        char acAnim[Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE];
        char acTimer[Kelto_ClientEntity_AnimPreviewObject::LABEL_LINE_SIZE];
        switch (r.Byte() % 7)
        {
        case 0: pxClient->NextAnimation(); break;
        case 1: pxClient->PreviousAnimation(); break;
        case 2: pxClient->TogglePause(); break;
        case 3: pxClient->Render(); break;
        case 4:
            pxClient->FormatLabel(acAnim, acTimer);
            if (!std::memchr(acAnim, 0, sizeof(acAnim)) || !std::memchr(acTimer, 0, sizeof(acTimer)))
                __builtin_trap();
            break;
        case 5: Kelto_ClientEntity_AnimPreviewObject::FindNearest(r.F32()); break;
        default: pxClient->Update(); break;
        }
    }
    pxClient->PreDestructionShutdown();
    delete pxClient;
}
} // namespace

// Seed inputs, with the mode byte first.
void WriteSeeds()
{
    auto Prefixed = [](std::vector<u8> aucHead, const std::vector<u8>& aucBody, const std::vector<u8>& aucTail) {
        aucHead.push_back((u8)aucBody.size());
        aucHead.push_back((u8)(aucBody.size() >> 8));
        aucHead.insert(aucHead.end(), aucBody.begin(), aucBody.end());
        aucHead.insert(aucHead.end(), aucTail.begin(), aucTail.end());
        return aucHead;
    };
    auto Floats = [](std::initializer_list<f32> afValues) {
        return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
            for (f32 f : afValues)
                s << f;
        });
    };
    // A quad at depth 2 filling the view (version 1) and its two triangles (version 0).
    const std::vector<u8> aucQuad = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << 4u << 4u;
        for (f32 f : {-4.0f, -4.0f, 2.0f, -4.0f, 4.0f, 2.0f, 4.0f, 4.0f, 2.0f, 4.0f, -4.0f, 2.0f})
            s << f;
        s << (u16)0 << (u16)1 << (u16)2 << (u16)3;
    });
    const std::vector<u8> aucTriangles = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << 4u << 6u;
        for (f32 f : {-4.0f, -4.0f, 2.0f, -4.0f, 4.0f, 2.0f, 4.0f, 4.0f, 2.0f, 4.0f, -4.0f, 2.0f})
            s << f;
        for (u32 u : {0u, 1u, 2u, 2u, 3u, 0u})
            s << u;
    });
    // Camera: orientation 0 at the origin, scales 1; a box behind the quad and one before it.
    std::vector<u8> aucView = {0};
    const std::vector<u8> aucCamera = Floats({0.0f, 0.0f, 0.0f, 1.0f, 1.0f});
    aucView.insert(aucView.end(), aucCamera.begin(), aucCamera.end());
    const std::vector<u8> aucBoxes = Floats({-1, 1, -1, 1, 5, 6, -0.2f, 0.2f, -0.2f, 0.2f, 1.0f, 1.2f});
    aucView.insert(aucView.end(), aucBoxes.begin(), aucBoxes.end());
    kelto_fuzz::WriteSeed("visibility_ocmh_v1", Prefixed({0, 3}, aucQuad, aucView));
    kelto_fuzz::WriteSeed("visibility_ocmh_v0", Prefixed({0, 2}, aucTriangles, aucView));
    // Pitched down, one vertex behind the near plane, on the larger map.
    const std::vector<u8> aucClipped = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << 3u << 4u;
        for (f32 f : {-1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 3.0f, 1.0f, 0.0f, 3.0f})
            s << f;
        s << (u16)0 << (u16)1 << (u16)2 << (u16)65535;
    });
    std::vector<u8> aucPitched = aucView;
    aucPitched[0] = 2;
    kelto_fuzz::WriteSeed("visibility_ocmh_clipped", Prefixed({0, 7}, aucClipped, aucPitched));

    // A controller of version 1 (active, no events: animation 0x51A77600, sequence 300, speed
    // 2.5), then messages: sequence and speed, flags only, one of 8 bytes, another message.
    const std::vector<u8> aucController = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) {
        s << (s32)1 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
        s << 0x51A77600u << 300u << 2.5f;
    });
    std::vector<u8> aucMessages = {1, (u8)aucController.size()};
    aucMessages.insert(aucMessages.end(), aucController.begin(), aucController.end());
    const std::vector<u8> aucFull = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) { s << 3u << 12u << 0.125f; });
    aucMessages.push_back(12);
    aucMessages.insert(aucMessages.end(), aucFull.begin(), aucFull.end());
    aucMessages.insert(aucMessages.end(), {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    aucMessages.insert(aucMessages.end(), {8, 1, 0, 0, 0, 44, 0, 0, 0});
    aucMessages.insert(aucMessages.end(), {0xE0});
    kelto_fuzz::WriteSeed("visibility_controller_v1", aucMessages);
    const std::vector<u8> aucOld = kelto_fuzz::Write([](Kelto_Chunk_Stream& s) { s << (s32)0 << 7u << 1u << 1e30f; });
    std::vector<u8> aucOldSeed = {1, (u8)aucOld.size()};
    aucOldSeed.insert(aucOldSeed.end(), aucOld.begin(), aucOld.end());
    aucOldSeed.push_back(12);
    aucOldSeed.insert(aucOldSeed.end(), aucFull.begin(), aucFull.end());
    kelto_fuzz::WriteSeed("visibility_controller_v0", aucOldSeed);

    // Preview objects of versions 0 to 3 with names [a, b, c] (versions 2 and 3), hashes
    // (version 1) and skins (version 3); the camera 3 m away, then every control.
    std::vector<u8> aucControls = Floats({0.0f, 0.0f, 0.0f});
    aucControls.insert(aucControls.end(), {6, 0, 1, 1, 2, 6, 3, 4, 5});
    const std::vector<u8> aucDistance = Floats({8.0f});
    aucControls.insert(aucControls.end(), aucDistance.begin(), aucDistance.end());
    aucControls.push_back(6);
    for (u32 uVersion = 0; uVersion <= 3; ++uVersion)
    {
        const std::vector<u8> aucPreview = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
            s << uVersion << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
            if (uVersion < 3)
                s << 0x51A70002u;
            s << Kelto_Vector_3(0.0f, 0.0f, 3.0f) << Kelto_Matrix_3x3(Kelto_Maths::IdentityMatrix3x3);
            if (uVersion == 1)
                s << 1u << 3u << 0x10u << 0x11u << 0x12u;
            if (uVersion >= 2)
                s << 1u << 3u << Kelto_String("a") << Kelto_String("b") << Kelto_String("c");
            if (uVersion >= 3)
                s << 1u << 3u << 0x51A70002u << 0u << 7u;
        });
        const std::string sName = "visibility_preview_v" + std::to_string(uVersion);
        kelto_fuzz::WriteSeed(sName.c_str(), Prefixed({2}, aucPreview, aucControls));
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Network::AddMachine(1);
    Kelto_Visibility_System::Initialise();
    Kelto_OcclusionCamera::Install(&g_xCamera);
    Kelto_AnimPreviewObject_Services::Install(&g_xServices);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Reader r{pucData + 1, uSize - 1};
    switch (pucData[0] % 3)
    {
    case 0: RunOcclusion(r); break;
    case 1: RunController(r); break;
    default: RunPreview(r); break;
    }
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    Kelto_Network::FlushMessageBuffers();
    if (Kelto_Network::GetNumMessagesAllocated() != 0)
        __builtin_trap();
    return 0;
}
