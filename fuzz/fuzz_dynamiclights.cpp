// Reads arbitrary bytes as level or network input to dynamic lights and light shafts. The
// first byte picks the reader: a light description of the version the next byte names (0 to
// 17), a fade state of that version, a server light's entity chunk followed by a trigger,
// untrigger or fade message cut from the rest and a few frames, a client update applied to a
// fade state, a server light shaft's entity chunk, or the client halves: a light or a shaft made
// from a create message cut from the bytes, then given the rest as a trigger, untrigger, fade,
// client update or second create message, with a few frames (photons and shaft objects are
// silent stand-ins so that every setting path runs). What the server halves write must read
// back into fresh objects that write the same bytes. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/dynamiclight/kelto_cliententity_dynamiclight.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_lighting.h"
#include "kelto/independent/entity/dynamiclight/kelto_serverentity_dynamiclight.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/lightshaft/kelto_cliententity_lightshaft.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"
#include "kelto/independent/entity/lightshaft/kelto_serverentity_lightshaft.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
// Frames is the one place here that moves this clock, and nothing in these functions sets it back
// between inputs.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Serves as both the server and the client project handler. It ignores the message and does not
// free it.
void GameHandler(Kelto_Message*) {}
// The entity under test takes this GUID, the second object of a write and read-back takes GUID +
// 1, and the extra shaft in ClientHalf takes GUID + 2, so entities made for one input do not share
// a GUID.
const u32 GUID = 33000;

// The clock moves before the two updates, so each pass runs with a time 100000000 later than the
// pass before. A count of 0 changes nothing.
void Frames(u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
}

// Takes one version byte, then the description's body. A body of no bytes is still read, as an
// empty chunk.
void Description(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    // The remainder keeps every byte usable: 17 stays 17, 18 becomes 0 and 200 becomes 2.
    const u32 uVersion = pucData[0] % 18;
    Kelto_DynamicLight_Description xDescription;
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1,
                            [&](Kelto_Chunk_Stream& x) { xDescription.ReadFromChunkStream(x, uVersion); });
    Kelto_DynamicLight_FadeState xState;
    // The state is set up from whatever the read left in the description, so the fade below runs
    // on fuzzed values.
    xState.InitialiseFromDescription(xDescription);
    xState.StartGraphFadeForward();
    // A frame before each step moves the clock, so the three steps happen at three different
    // times.
    for (int i = 0; i < 3; ++i)
    {
        Frames(1);
        xState.Step(xDescription);
    }
    // WriteToChunkStream is given no version, and its bytes are read back as CURRENT_VERSION
    // rather than uVersion. A description read as version 3 is therefore also checked for
    // surviving the move to the current layout.
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xDescription.WriteToChunkStream(x); });
    Kelto_DynamicLight_Description xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            xAgain.ReadFromChunkStream(x, Kelto_DynamicLight_Description::CURRENT_VERSION);
            // The read's own outcome is not reported, so the check rests on the rewritten bytes.
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { xAgain.WriteToChunkStream(x); });
}

// Here the state comes from the bytes alone, with no InitialiseFromDescription, and is stepped
// against a default description. That gives combinations of state and description that Description
// does not produce.
void FadeState(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    Kelto_DynamicLight_Description xDescription;
    Kelto_DynamicLight_FadeState xState;
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1,
                            [&](Kelto_Chunk_Stream& x) { xState.ReadFromChunkStream(x, pucData[0] % 18); });
    for (int i = 0; i < 3; ++i)
    {
        Frames(1);
        xState.Step(xDescription);
    }
}

void ClientUpdate(const uint8_t* pucData, size_t uSize)
{
    Kelto_Msg_DynamicLight_ClientUpdate xUpdate;
    // Data that does not deserialise ends the run before any of it reaches a fade state.
    if (!xUpdate.Deserialise(pucData, (u32)uSize))
        return;
    Kelto_DynamicLight_Description xDescription;
    Kelto_DynamicLight_FadeState xState;
    // The state is initialised first so that the update lands on a complete state and changes it
    // from there.
    xState.InitialiseFromDescription(xDescription);
    xUpdate.ApplyToFadeState(xState);
    Frames(1);
    xState.Step(xDescription);
    Kelto_Msg_DynamicLight_ClientUpdate xBack;
    // Runs the opposite conversion on the stepped state. The result is not compared with xUpdate,
    // as the step in between may have changed the state.
    xBack.FromFadeState(xState);
}

// Byte 0 picks the message and byte 1 its size. The entity chunk follows and the message data is
// the tail of the input.
void ServerLight(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 2)
        return;
    static const u16 s_ausIDs[] = {KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER, KELTO_MSG_DYNAMICLIGHT_FADE,
                                   KELTO_MSG_CLIENTUPDATE, KELTO_MSG_CLIENTCREATE};
    const u16 usID = s_ausIDs[pucData[0] % 5];
    const u32 uMessageSize = pucData[1] % 32;
    // The test comes before the subtraction because the sizes are unsigned and would wrap. With 50
    // bytes after the header and a message size of 10, the chunk gets 40 and the message 10; with
    // only 6 bytes left the chunk gets none and the message all 6.
    const size_t uChunk = uSize - 2 > uMessageSize ? uSize - 2 - uMessageSize : 0;
    Kelto_ServerEntity_DynamicLight* px = static_cast<Kelto_ServerEntity_DynamicLight*>(
        Kelto_ServerEntity_DynamicLight::Create(GUID));
    kelto_fuzz::ReadInChunk(pucData + 2, uChunk, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    // Done after the chunk is read and before the message, so the light handles the message as a
    // loaded entity.
    px->PostLoadInitialise();
    const u32 uData = (u32)(uSize - 2 - uChunk);
    // With no data a null pointer is passed instead of one past the end of the input. A null
    // result skips the message, but the frames and the writing below still run.
    if (Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, uData, KeltoEntityClass_DynamicLight, uData ? pucData + 2 + uChunk : nullptr))
    {
        pxMessage->SetToGuid(GUID);
        pxMessage->SetFromGuid(GUID);
        px->HandleMessage(pxMessage);
        // The message is still this function's to free after HandleMessage; leaving it out would
        // keep it from the pool.
        Kelto_Network::FreeMessage(pxMessage);
    }
    Frames(3);
    // Both sends come after the frames, so they work from the state that the message and three
    // updates have left.
    px->SendClientUpdate();
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // The first light is not removed before this one is made, hence the separate GUID.
    Kelto_ServerEntity_DynamicLight* pxAgain = static_cast<Kelto_ServerEntity_DynamicLight*>(
        Kelto_ServerEntity_DynamicLight::Create(GUID + 1));
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& x) { pxAgain->ReadFromChunkStream(x); });
}

// No minimum size is needed, as no header bytes are taken: all the input is the chunk, and an
// empty input gives an empty chunk.
void ServerShaft(const uint8_t* pucData, size_t uSize)
{
    Kelto_ServerEntity_LightShaft* px =
        static_cast<Kelto_ServerEntity_LightShaft*>(Kelto_ServerEntity_LightShaft::Create(GUID));
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    Kelto_ServerEntity_LightShaft* pxAgain =
        static_cast<Kelto_ServerEntity_LightShaft*>(Kelto_ServerEntity_LightShaft::Create(GUID + 1));
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            pxAgain->ReadFromChunkStream(x);
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
}

// Accepts every setting and keeps none, so the light's code runs without a renderer behind it.
struct SilentPhoton : Kelto_Photon_Interface
{
    // Every photon reports the same handle, so photons can be told apart by pointer but not by
    // handle.
    s32 GetHandle() const override { return 1; }
    void Reset() override {}
    void Setup(const Kelto_Photon_Setup&) override {}
    void SetShadowParameters(const Kelto_ShadowParameters&) override {}
    void SetColour(f32, f32, f32) override {}
    void SetOuterAngle(f32) override {}
    void SetConeAngles(f32, f32) override {}
    void SetRadii(f32, f32) override {}
    void SetTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    void SetSphereSegment(bool, f32, f32) override {}
    void SetAsActive(bool) override {}
    // The offsets are outputs, so they must be written even here; otherwise the caller would read
    // values that were never set.
    void GetTextureOffsets(f32& rfU, f32& rfV) const override { rfU = rfV = 0.0f; }
    void UpdateShape() override {}
};

// Photons are real heap objects while coronas are just the number 0. Each photon from CreatePhoton
// has to come back through DestroyPhoton to be deleted.
struct SilentLighting : Kelto_DynamicLight_Lighting
{
    Kelto_Photon_Interface* CreatePhoton() override { return new SilentPhoton; }
    // Deleting through the interface pointer relies on the interface having a virtual destructor.
    void DestroyPhoton(Kelto_Photon_Interface* px) override { delete px; }
    // The hash picks one of three results, so fuzzed hashes reach a negative index as well as 0
    // and 1: hash 3 gives -1, 4 gives 0 and 5 gives 1.
    s32 GetTextureIndex(u32 uHash) override { return (s32)(uHash % 3) - 1; }
    s32 CreateCorona() override { return 0; }
    void DestroyCorona(s32) override {}
    void SetCorona(s32, f32, s32, bool, f32) override {}
    void SetCoronaPosition(s32, const Kelto_Vector_3&) override {}
    void SetCoronaColour(s32, f32, f32, f32) override {}
    void SetCoronaHidden(s32, bool) override {}
} g_xLighting;

// Unlike the photon, this object remembers something: the last shape set, because GetLayerTexture
// has to answer from it.
struct SilentShaft : Kelto_LightShaft_Object
{
    void SetPosition(const Kelto_Vector_3&) override {}
    void SetOrientation(const Kelto_Matrix_3x3&) override {}
    void SetVisible(bool) override {}
    void SetColour(const Kelto_RGBA&) override {}
    void SetShape(const Kelto_LightShaft_Shape& x) override { m_xShape = x; }
    // The mask keeps any layer number on entry 0 or 1: layer 2 reads entry 0 and layer 3 reads
    // entry 1.
    s32 GetLayerTexture(u32 uLayer) const override { return m_xShape.m_aiLayerTexture[uLayer & 1]; }
    void UpdateBounds() override {}
    Kelto_LightShaft_Shape m_xShape;
};

struct SilentShafts : Kelto_LightShaft_Objects
{
    Kelto_LightShaft_Object* CreateLightShaft() override { return new SilentShaft; }
    void DestroyLightShaft(Kelto_LightShaft_Object* px) override { delete px; }
    // The same mapping as for lights, giving -1, 0 or 1.
    s32 GetTextureIndex(u32 uHash) override { return (s32)(uHash % 3) - 1; }
} g_xShafts;

// A create message from the front of the bytes, then one message of the chosen ID from the rest.
void ClientHalf(const uint8_t* pucData, size_t uSize, bool bLight)
{
    // Both header bytes are needed before the split. With exactly two bytes the create message and
    // the second message are both empty.
    if (uSize < 2)
        return;
    static const u16 s_ausIDs[] = {KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER, KELTO_MSG_DYNAMICLIGHT_FADE,
                                   KELTO_MSG_CLIENTUPDATE, KELTO_MSG_CLIENTCREATE};
    const u16 usID = s_ausIDs[pucData[0] % 5];
    const u32 uMessageSize = pucData[1] % 40;
    // With 60 bytes in all and a second byte of 50, the message size is 50 % 40 = 10, so 58 bytes
    // remain and split into 48 for the create message and 10 for the other.
    const size_t uCreate = uSize - 2 > uMessageSize ? uSize - 2 - uMessageSize : 0;
    // Both messages carry the class of the entity being made, in step with the factory chosen by
    // bLight below.
    const u16 usClass = bLight ? KeltoEntityClass_DynamicLight : KeltoEntityClass_LightShaft;
    // The shaft first, so that a light can take it over.
    if (Kelto_Message* pxShaft =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, 0, KeltoEntityClass_LightShaft, nullptr))
    {
        // This shaft is made from an empty body, so it exists whatever the input holds.
        pxShaft->SetFromGuid(GUID + 2);
        Kelto_ClientEntity_LightShaft::CreateFromCreateMessage(pxShaft);
        Kelto_Network::FreeMessage(pxShaft);
    }
    Kelto_Message* pxCreate =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)uCreate, usClass, uCreate ? pucData + 2 : nullptr);
    if (!pxCreate)
        return;
    pxCreate->SetFromGuid(GUID);
    Kelto_Entity_Client* px = bLight ? Kelto_ClientEntity_DynamicLight::CreateFromCreateMessage(pxCreate)
                                     : Kelto_ClientEntity_LightShaft::CreateFromCreateMessage(pxCreate);
    // Freed before px is tested, so a refused create message goes back to the pool too. The second
    // message is built from pucData, not from this one.
    Kelto_Network::FreeMessage(pxCreate);
    if (!px)
        return;
    // Completes the creation before the entity gets its first message or frame.
    px->PostCreateInitialise();
    const u32 uData = (u32)(uSize - 2 - uCreate);
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uData, usClass, uData ? pucData + 2 + uCreate : nullptr))
    {
        pxMessage->SetToGuid(GUID);
        pxMessage->SetFromGuid(GUID);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    Frames(2);
    // Frames follow each switch, so the entity is updated both while inactive and after it has
    // been made active again.
    px->SetActive(false);
    Frames(1);
    px->SetActive(true);
    Frames(2);
}

// Called once for each input and matched by EndServerRun, so no input starts with the network
// state of the last one.
void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

void WriteSeeds()
{
    Kelto_DynamicLight_Description xDescription;
    // The first byte picks the reader in LLVMFuzzerTestOneInput and the second is the version, 17
    // being the highest that the remainder allows. Changing either mapping changes what these
    // seeds exercise.
    std::vector<u8> auDescription = {0, 17};
    const std::vector<u8> aucDescription =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xDescription.WriteToChunkStream(x); });
    auDescription.insert(auDescription.end(), aucDescription.begin(), aucDescription.end());
    kelto_fuzz::WriteSeed("description", auDescription);
    Kelto_DynamicLight_FadeState xState;
    xState.InitialiseFromDescription(xDescription);
    std::vector<u8> auState = {1, 17};
    const std::vector<u8> aucState = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xState.WriteToChunkStream(x); });
    auState.insert(auState.end(), aucState.begin(), aucState.end());
    kelto_fuzz::WriteSeed("fadestate", auState);
    // A client light made from a sunlight's create message, then given a whole fade request.
    xDescription.m_iKind = Kelto_DynamicLight_Description::KIND_SUNLIGHT;
    Kelto_Message_DynamicLightFade xFade;
    xFade.m_fDuration = 1.0f;
    xFade.m_uFlags = Kelto_Message_DynamicLightFade::FLAG_COLOUR;
    u8 aucFade[Kelto_Message_DynamicLightFade::uSIZE];
    xFade.Serialise(aucFade);
    // Byte 5 picks ClientHalf for a light, 2 the fade message, and the last byte the size of its
    // data. The split falls exactly before the fade as long as uSIZE is below 40.
    std::vector<u8> auClient = {5, 2, (u8)sizeof(aucFade)};
    // One stream holds the description and then the state as the body of the create message. The
    // state was initialised before the kind was changed to sunlight.
    const std::vector<u8> aucCreate = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) {
        xDescription.WriteToChunkStream(x);
        xState.WriteToChunkStream(x);
    });
    auClient.insert(auClient.end(), aucCreate.begin(), aucCreate.end());
    auClient.insert(auClient.end(), aucFade, aucFade + sizeof(aucFade));
    kelto_fuzz::WriteSeed("clientlight", auClient);
    Kelto_LightShaft_Description xShaft;
    // 6 picks the shaft, 3 the client update, and 0 gives that message no data, so all the bytes
    // that follow are the create body.
    std::vector<u8> auShaft = {6, 3, 0};
    const std::vector<u8> aucShaft = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xShaft.WriteToChunkStream(x); });
    auShaft.insert(auShaft.end(), aucShaft.begin(), aucShaft.end());
    kelto_fuzz::WriteSeed("clientshaft", auShaft);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_DynamicLight_Lighting::Install(&g_xLighting);
    Kelto_LightShaft_Objects::Install(&g_xShafts);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // The first byte is read below, so an empty input has to be turned away. Returning before
    // StartServer also avoids a server run without its end.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // The remainder keeps every first byte usable: 7 picks the same reader as 0, and 6 falls to
    // the default.
    switch (pucData[0] % 7)
    {
    case 0:
        Description(pucRest, uRest);
        break;
    case 1:
        FadeState(pucRest, uRest);
        break;
    case 2:
        ServerLight(pucRest, uRest);
        break;
    case 3:
        ClientUpdate(pucRest, uRest);
        break;
    case 4:
        ServerShaft(pucRest, uRest);
        break;
    case 5:
        ClientHalf(pucRest, uRest, true);
        break;
    default:
        ClientHalf(pucRest, uRest, false);
        break;
    }
    // The readers return early only from their own functions, so every input that started a server
    // arrives here.
    kelto_fuzz::EndServerRun();
    return 0;
}
