// Reads arbitrary bytes as the level data and messages of effect volumes, particle effects and
// cutscene controllers. The first byte picks what takes the rest:
//   0 effect-volume parameters alone (written again, they must read back the same),
//   1 an effect-volume server chunk (then activated and deactivated),
//   2 an effect-volume client create message,
//   3 a particle-effect record, 4 a particle-effect server chunk (then activated),
//   5 a particle-effect client create body (then spawned, updated and switched),
//   6 a cutscene-controller server chunk, then a message to it,
//   7 a message to a client cutscene controller made by the entity system.
// For 6 and 7 the second byte picks the message (19, 22, 23, 84, 160 to 164, 3 or 4) and the
// third its data size, taken from the end of the input; bit 0 of the fourth byte makes the
// cutscene run on the server, bit 1 makes it loop. Doubles stand for the cutscene and
// particle systems. Every message must be back in the pool after each input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/cutscene/kelto_cutscenecontroller_cutscenes.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/particlegenerator/kelto_cliententity_pfx_effect.h"
#include "kelto/independent/entity/particlegenerator/kelto_serverentity_pfx_effect.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_cliententity_effectvolume.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_entityparameters.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_serverentity_effectvolume.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
// Moved by Frames alone within these functions, and not set back between inputs.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

// The server entities are created with this GUID, and the messages to the client side are sent
// from it.
const u32 GUID = 32000;

// A cutscene reduced to a clock and a few flags. Play, Stop, Update and AdvanceToTime change the
// state that IsPlaying and GetCurrentTime report, while rendering and camera calls do nothing.
class Cutscene : public Kelto_CutsceneController_Cutscene
{
public:
    bool m_bOnServer = false;
    bool m_bLoops = false;
    bool m_bPlaying = false;
    // All events start enabled; the mask then holds whatever SetEventMask was last given.
    u32 m_uMask = 0xFFFFFFFFu;
    f32 m_fTime = 0.0f;
    bool m_bCamera = true;
    const char* GetName() const override { return "Intro"; }
    bool RunsOnServer() const override { return m_bOnServer; }
    bool StartsAutomatically() const override { return true; }
    bool Loops() const override { return m_bLoops; }
    // Must agree with the limit in Update, or the cutscene would stop at a time other than its
    // stated duration.
    f32 GetDuration() const override { return 2.0f; }
    f32 GetCurrentTime() const override { return m_fTime; }
    u32 GetEventMask() const override { return m_uMask; }
    void SetEventMask(u32 u) override { m_uMask = u; }
    bool IsPlaying() const override { return m_bPlaying; }
    // Playing always restarts from 0, even when the cutscene is already running, and the argument
    // makes no difference.
    void Play(bool) override
    {
        m_bPlaying = true;
        m_fTime = 0.0f;
    }
    // The time is left where it was; it goes back to 0 at the next Play.
    void Stop() override { m_bPlaying = false; }
    // The step is 0.5 whatever time is passed in, so a run does not depend on frame length. From 0
    // the times are 0.5, 1.0, 1.5 and 2.0, and the fourth update stops a cutscene that does not
    // loop. A looping one keeps playing and its time grows past 2.0 without wrapping.
    void Update(f32) override
    {
        m_fTime += 0.5f;
        if (m_fTime >= 2.0f && !m_bLoops)
            m_bPlaying = false;
    }
    // Takes any time as given and leaves the playing flag alone. After a jump to 3.0 the next
    // update reaches 3.5 and stops a cutscene that does not loop.
    void AdvanceToTime(f32 f) override { m_fTime = f; }
    void SetCamera(u32) override {}
    void Render() override {}
    void RenderActors() override {}
    void SetProfiling(bool) override {}
    void RefreshEvents() override {}
    // The box is an output, so it has to be filled even though there is nothing to bound.
    void GetBoundingBox(Kelto_Bounding_Box& rx) const override { rx.SetZero(); }
    bool GetCameraFlag() const override { return m_bCamera; }
    void SetCameraFlag(bool b) override { m_bCamera = b; }
    void SetResuming(bool) override {}
};

// Knows a single cutscene, whose flags RunCutscene sets for each input before any controller looks
// it up.
class Cutscenes : public Kelto_CutsceneController_Cutscenes
{
public:
    Cutscene m_xIntro;
    bool m_bSuppressed = false;
    Kelto_CutsceneController_Cutscene* FindCutscene(u32 uHash) override
    {
        // Any other hash gives null, so fuzzed names also exercise a controller whose cutscene is
        // missing. The pointer is to a member of a global and stays valid when RunCutscene assigns
        // a new value to it.
        return uHash == Kelto_GetHashID("Intro") ? &m_xIntro : nullptr;
    }
    bool IsCameraSuppressed() override { return m_bSuppressed; }
    void SetCameraSuppressed(bool b) override { m_bSuppressed = b; }
};
Cutscenes g_xCutscenes;

// Effects live for one frame; templates with odd hashes loop, hash 0 is missing.
class Effects : public Kelto_PFX_EntityEffects
{
public:
    // Handles start at 1 because 0 stands for no effect. The count is not reset between inputs, so
    // a handle from an earlier effect does not match a later one.
    u32 m_uNext = 1;
    // Holds the one live handle, or 0. Creating another effect replaces it, which makes the
    // previous handle invalid at once.
    u32 m_uAlive = 0;
    u32 Create(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uTemplateHash, const Kelto_PFX_Volume*, u32, u32,
               Kelto_ClientEntity_PFX_Effect* pxCreated) override
    {
        // A missing template gives handle 0, makes no callback and leaves the current live effect
        // as it was.
        if (uTemplateHash == 0)
            return 0;
        m_uAlive = m_uNext++;
        // The callback runs before Create returns, so the entity hears of the handle first through
        // OnEffectCreated.
        if (pxCreated)
            pxCreated->OnEffectCreated(m_uAlive);
        // Reads the member again after the callback, so if the callback stopped the effect the
        // caller gets 0.
        return m_uAlive;
    }
    void SetCollisionPlane(u32, const Kelto_Vector_3&, const Kelto_Vector_3&) override {}
    void SetRenderType(u32, u32) override {}
    void SetSpline(u32, const Kelto_Spline*, bool) override {}
    void SetLifeFraction(u32, f32) override {}
    // The test against 0 is needed because m_uAlive is 0 when nothing lives; without it handle 0
    // would then count as valid.
    bool IsEffectValid(u32 u) override { return u != 0 && u == m_uAlive; }
    void RestartEffect(u32) override {}
    void StopEffect(u32 u, bool) override
    {
        // Stopping an outdated handle must not end the effect that has since taken its place.
        if (u == m_uAlive)
            m_uAlive = 0;
    }
    // The handle is passed by reference so that a dead one can be cleared: the caller finds 0 in
    // it after the call, while a live handle is left unchanged.
    void MoveEffect(u32& ru, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool) override
    {
        if (!IsEffectValid(ru))
            ru = 0;
    }
    f32 GetLifeFraction(u32 u) override { return IsEffectValid(u) ? 0.5f : 0.0f; }
    bool FindEffectTemplate(u32 uHash, bool& rbLooping) override
    {
        // Set before the result is known, so the flag is written even when the template is
        // missing. Hash 3 is found and loops, 4 is found and does not, and 0 is not found.
        rbLooping = (uHash & 1) != 0;
        return uHash != 0;
    }
};
Effects g_xEffects;

// Called for every input before Run and matched by EndServerRun afterwards.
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

// Returns null when no message could be allocated, so callers test for it. A message that is
// returned belongs to the caller, who must free it. With size 0 the data pointer is replaced by
// null.
Kelto_Message* Message(u16 usID, u16 usClassification, u32 uFrom, u32 uTo, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, usClassification, uSize ? pucData : nullptr);
    if (pxMessage)
    {
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetToGuid(uTo);
    }
    return pxMessage;
}

void Frames(u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        g_xClock.m_iNow += 250000000;
        Platform_Update();
        Kelto_Entity_System::Update();
        // The live effect ends only after the entities have been updated. An effect created
        // between frames therefore lasts through the next update, and the one after finds its
        // handle invalid without StopEffect having been called.
        g_xEffects.m_uAlive = 0;
    }
}

// Mode 0 works on the parameters alone, 1 on a server entity, and anything else on a client create
// message.
void RunEffectVolume(u32 uMode, const uint8_t* puc, size_t uSize)
{
    if (uMode == 0)
    {
        Kelto_EffectVolume_EntityParameters xFirst;
        // The read's result is not looked at: even parameters left by a read that failed part of
        // the way must write a form that reads back.
        kelto_fuzz::ReadInChunk(puc, uSize, [&](Kelto_Chunk_Stream& x) { xFirst.ReadFromChunkStream(x); });
        const std::vector<u8> auc = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xFirst.WriteToChunkStream(x); });
        Kelto_EffectVolume_EntityParameters xSecond;
        // This reader does pass on its result, because bytes that the class has just written
        // itself have to be accepted.
        kelto_fuzz::RequireEqualRewrite(
            auc, [&](Kelto_Chunk_Stream& x) { return xSecond.ReadFromChunkStream(x); },
            [&](Kelto_Chunk_Stream& x) { xSecond.WriteToChunkStream(x); });
        // Called for the calculation itself on fuzzed parameters; the value is not used.
        xSecond.GetFalloffFraction(Kelto_Vector_3(0.5f, 0.5f, 0.5f));
        return;
    }
    if (uMode == 1)
    {
        Kelto_ServerEntity_EffectVolume* px =
            static_cast<Kelto_ServerEntity_EffectVolume*>(Kelto_ServerEntity_EffectVolume::Create(GUID));
        kelto_fuzz::ReadInChunk(puc, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
        // Runs once the chunk is in and before activation, so the volume is switched on as a
        // loaded entity.
        px->PostLoadInitialise();
        px->SetActive(true);
        // A frame after each switch lets the entity update in both states before it is written.
        Frames(1);
        px->SetActive(false);
        Frames(1);
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
        return;
    }
    Kelto_Message* pxMessage = Message(KELTO_MSG_CLIENTCREATE, KeltoEntityClass_EffectVolume, GUID,
                                       KELTO_GUID_MY_CLIENT_ENTITIES, puc, (u32)uSize);
    if (!pxMessage)
        return;
    // A refused create message gives null and skips only the falloff call; the message is freed
    // below in either case.
    if (Kelto_Entity_Client* px = Kelto_ClientEntity_EffectVolume::CreateFromCreateMessage(pxMessage))
        static_cast<Kelto_ClientEntity_EffectVolume*>(px)->GetParameters().GetFalloffFraction(Kelto_Vector_3(0, 0, 0));
    Kelto_Network::FreeMessage(pxMessage);
}

// Mode 3 works on the record alone, 4 on a server entity, and anything else on a client entity.
void RunPFX(u32 uMode, const uint8_t* puc, size_t uSize)
{
    if (uMode == 3)
    {
        Kelto_Entity_PFX_EffectData xData;
        Kelto_Vector_3 xPosition(0, 0, 0);
        Kelto_Matrix_3x3 xOrientation;
        // Position and orientation are not kept in the record: they travel in the same stream but
        // through separate variables, so reading and writing both need all three.
        kelto_fuzz::ReadInChunk(puc, uSize, [&](Kelto_Chunk_Stream& x) { xData.Read(x, xPosition, xOrientation); });
        const std::vector<u8> auc =
            kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xData.Write(x, xPosition, xOrientation); });
        // The copy tries the copy constructor and then takes the second read, so that read goes
        // over an object already filled rather than a fresh one.
        Kelto_Entity_PFX_EffectData xCopy(xData);
        kelto_fuzz::ReadInChunk(auc.data(), auc.size(),
                                [&](Kelto_Chunk_Stream& x) { xCopy.Read(x, xPosition, xOrientation); });
        return;
    }
    if (uMode == 4)
    {
        Kelto_ServerEntity_PFX_Effect* px = static_cast<Kelto_ServerEntity_PFX_Effect*>(Kelto_ServerEntity_PFX_Effect::Create(GUID));
        kelto_fuzz::ReadInChunk(puc, uSize, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
        px->PostLoadInitialise();
        px->SetActive(true);
        // Two frames are the least that show the entity an effect which has ended: Frames clears
        // the live handle after the first, and the second update meets it.
        Frames(2);
        // Written while still active, so the saved form is taken from a running entity.
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
        px->SetActive(false);
        Frames(1);
        return;
    }
    Kelto_Message* pxMessage =
        Message(KELTO_MSG_CLIENTCREATE, KeltoEntityClass_PFX_Effect, GUID, KELTO_GUID_MY_CLIENT_ENTITIES, puc, (u32)uSize);
    if (!pxMessage)
        return;
    Kelto_Entity_Client* px = Kelto_ClientEntity_PFX_Effect::CreateFromCreateMessage(pxMessage);
    // Freed before px is tested, so both outcomes return the message to the pool.
    Kelto_Network::FreeMessage(pxMessage);
    if (!px)
        return;
    Kelto_ClientEntity_PFX_Effect* pxEffect = static_cast<Kelto_ClientEntity_PFX_Effect*>(px);
    pxEffect->PostCreateInitialise();
    // Effects die at the end of each frame, so the later updates run after the spawned effect has
    // gone.
    Frames(3);
    // No frame lies between the two calls, so switching on has to cope directly with the state
    // that switching off leaves.
    pxEffect->SetEffectActive(false);
    pxEffect->SetEffectActive(true);
    pxEffect->GetEffectProgress();
    Frames(2);
}

void RunCutscene(u32 uMode, const uint8_t* pucData, size_t uSize)
{
    if (uSize < 3)
        return;
    // The order matters to the seeds, which pick a message by its place: 0 for the server seed and
    // 6 for the client seed. Moving entries would make them send other messages.
    static const u16 s_ausIDs[] = {KELTO_MSG_ACTIVATECUTSCENEWITHTIME,
                                   KELTO_MSG_CUTSCENE_ENABLEEVENT,
                                   KELTO_MSG_CUTSCENE_DISABLEEVENT,
                                   KELTO_MSG_CUTSCENE_SETCAMERA,
                                   KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE,
                                   KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE,
                                   KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE,
                                   KELTO_MSG_CUTSCENECONTROLLER_CLIENTUPDATE,
                                   KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE,
                                   KELTO_MSG_ACTIVATE,
                                   KELTO_MSG_DEACTIVATE};
    // The divisor follows the table's length, so added entries become reachable without another
    // change. With 11 entries, byte 11 picks entry 0 again.
    const u16 usID = s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    const u32 uMessageSize = pucData[1] % 24;
    // A fresh cutscene clears the time, mask and playing flag left by the last input. It must come
    // before the two flags are set, or it would wipe them.
    g_xCutscenes.m_xIntro = Cutscene();
    g_xCutscenes.m_xIntro.m_bOnServer = (pucData[2] & 1) != 0;
    g_xCutscenes.m_xIntro.m_bLoops = (pucData[2] & 2) != 0;
    const uint8_t* pucRest = pucData + 3;
    const size_t uRest = uSize - 3;
    // The message takes the tail. With 30 bytes left and a size of 16 the chunk gets 14; with 16
    // or fewer left the chunk gets none and the message whatever there is.
    const size_t uChunk = uRest > uMessageSize ? uRest - uMessageSize : 0;
    const u32 uData = (u32)(uRest - uChunk);
    if (uMode == 6)
    {
        Kelto_ServerEntity_CutsceneController* px =
            static_cast<Kelto_ServerEntity_CutsceneController*>(Kelto_ServerEntity_CutsceneController::Create(GUID));
        kelto_fuzz::ReadInChunk(pucRest, uChunk, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
        px->PostLoadInitialise();
        // One update before the message lets it meet a controller that has already run.
        Frames(1);
        if (Kelto_Message* pxMessage = Message(usID, KeltoEntityClass_CutsceneController, KELTO_GUID_SERVER, GUID,
                                               pucRest + uChunk, uData))
        {
            px->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        Frames(3);
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
        return;
    }
    // A start message first makes the client controller, then the fuzzed one reaches it.
    u8 aucStart[16];
    Kelto_ServerEntity_CutsceneController::WriteStartPayload(aucStart, Kelto_GetHashID("Intro"), 0.0f, 0xFFFFFFFFu, 0);
    // The start message is always 16 bytes long, so the input's own bytes serve only if the chunk
    // has that many; with 15 the prepared payload is used instead. Of a longer chunk just the
    // first 16 bytes are sent.
    const uint8_t* apucData[2] = {uChunk >= 16 ? pucRest : aucStart, pucRest + uChunk};
    const u16 ausIDs[2] = {KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, usID};
    const u32 auSizes[2] = {16, uData};
    // The start message has to go first, since the second needs a controller to reach. If either
    // allocation fails, the other message is still tried.
    for (u32 u = 0; u < 2; ++u)
        if (Kelto_Message* pxMessage = Message(ausIDs[u], KeltoEntityClass_CutsceneController, GUID,
                                               KELTO_GUID_MY_CLIENT_ENTITIES, apucData[u], auSizes[u]))
        {
            // Delivery goes through the entity system because this function has no pointer to a
            // client controller. The message remains to be freed here.
            Kelto_Entity_System::DeliverToClientEntities(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
    // If the cutscene is updated once a frame from 0, it reaches its end on the fourth, so six
    // frames also cover the time after it.
    Frames(6);
}

void Run(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    // The mode is passed on as well as used here, because each function divides its own modes
    // further.
    const u32 uMode = pucData[0] % 8;
    if (uMode <= 2)
        RunEffectVolume(uMode, pucData + 1, uSize - 1);
    else if (uMode <= 5)
        RunPFX(uMode, pucData + 1, uSize - 1);
    else
        RunCutscene(uMode, pucData + 1, uSize - 1);
}

void WriteSeeds()
{
    // Puts the mode byte in front, so the vectors below hold just what the chosen function
    // receives.
    auto Seed = [](const char* szName, u8 ucMode, const std::vector<u8>& auc) {
        std::vector<u8> aucSeed = {ucMode};
        aucSeed.insert(aucSeed.end(), auc.begin(), auc.end());
        kelto_fuzz::WriteSeed(szName, aucSeed);
    };
    Kelto_EffectVolume_EntityParameters xParameters;
    xParameters.AddEffect(new Kelto_EffectVolume_Effect_Fog);
    xParameters.AddEffect(new Kelto_EffectVolume_Effect_HDRBloom);
    xParameters.AddEffect(new Kelto_EffectVolume_Effect_PFX);
    const std::vector<u8> aucParameters =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xParameters.WriteToChunkStream(x); });
    Seed("parameters", 0, aucParameters);
    // The same parameter bytes serve three seeds. The server chunk needs these 24 bytes ahead of
    // them, while modes 0 and 2 take the parameters as they are.
    std::vector<u8> aucChunk = {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    aucChunk.insert(aucChunk.end(), aucParameters.begin(), aucParameters.end());
    Seed("volume", 1, aucChunk);
    Seed("volumecreate", 2, aucParameters);
    Kelto_Entity_PFX_EffectData xData;
    // An odd hash other than 0, so the Effects double finds the template and reports it as
    // looping.
    xData.m_uEffectTemplateHash = 3;
    xData.m_fRetriggerDelayMax = 1.0f;
    xData.m_uFlags = 5;
    xData.m_xVolume.m_uType = 1;
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    const std::vector<u8> aucRecord =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { xData.Write(x, Kelto_Vector_3(1, 2, 3), xIdentity); });
    Seed("record", 3, aucRecord);
    std::vector<u8> aucPFX = {11, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    aucPFX.insert(aucPFX.end(), aucRecord.begin(), aucRecord.end());
    aucPFX.insert(aucPFX.end(), {0, 0, 0, 0x3F});
    Seed("pfx", 4, aucPFX);
    std::vector<u8> aucBody = {1, 1};
    aucBody.insert(aucBody.end(), aucRecord.begin(), aucRecord.end());
    aucBody.insert(aucBody.end(), {0, 0, 0, 0x40});
    Seed("pfxcreate", 5, aucBody);
    // Message entry 0, 4 bytes of data and neither flag set. The last 4 bytes appended below thus
    // become the message, and everything before them the controller's chunk.
    std::vector<u8> aucCutscene = {0, 4, 0};
    // Must be the name that Cutscenes knows; with another the lookup would give null and the seed
    // would miss the playing paths.
    const std::vector<u8> aucName =
        kelto_fuzz::Write([](Kelto_Chunk_Stream& x) { x.WriteStringObject(Kelto_String("Intro")); });
    const std::vector<u8> aucHead = {7, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    aucCutscene.insert(aucCutscene.end(), aucHead.begin(), aucHead.end());
    aucCutscene.insert(aucCutscene.end(), aucName.begin(), aucName.end());
    aucCutscene.insert(aucCutscene.end(), {9, 0, 0, 0, 0, 0, 0x80, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x40});
    Seed("cutscene", 6, aucCutscene);
    u8 aucStart[16];
    Kelto_ServerEntity_CutsceneController::WriteStartPayload(aucStart, Kelto_GetHashID("Intro"), 3.0f, 0xF, 2);
    // Message entry 6 with 16 bytes of data, and bit 1 set so that the cutscene loops. The 32
    // bytes that follow split evenly: the first payload is long enough to serve as the start
    // message, and the second is the fuzzed one.
    std::vector<u8> aucClient = {6, 16, 2};
    aucClient.insert(aucClient.end(), aucStart, aucStart + 16);
    aucClient.insert(aucClient.end(), aucStart, aucStart + 16);
    Seed("cutsceneclient", 7, aucClient);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    // Needed for mode 7, where the entity system and not this code makes the client controller.
    Kelto_EntityClass_Registry::RegisterAll();
    Kelto_CutsceneController_Cutscenes::Install(&g_xCutscenes);
    // Both doubles are globals installed once, so they outlive each input's entities.
    Kelto_ClientEntity_PFX_Effect::SetEffectSystem(&g_xEffects);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // Only the upper limit is tested here. An empty input still starts and ends a server run, with
    // Run returning at once in between.
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    Run(pucData, uSize);
    kelto_fuzz::EndServerRun();
    return 0;
}
