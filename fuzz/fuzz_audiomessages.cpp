// The dialogue and background-sound messages as a client machine's engine-message handler
// receives them, and their in-game state chunks as a saved game brings them: each record of the
// input is {kind byte, data length byte, data}. Kinds 0 to 7 send the data as message 74, 75,
// 80, 202, 203, 209, 210 or 192 (short, long, naming known or unknown lines and zones); 8 and 9
// load a saved game whose only chunk is a "DLIG" or "SBIG" of the data (the version is the
// data's first byte); other kinds run one update of both systems a quarter second later. The
// dialogue holds two lines and a conversation of both, the background sounds a default sound
// and two zones around the listener; voices are the console server's (none). After every input
// every dialogue slot is empty once everything is stopped, no more than two zones exist, and
// every message is back in the pool.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_audio_chunkadapter.h"
#include "kelto/independent/sound/kelto_dialogue_data.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

namespace
{
kelto_fuzz::TimeSetup* g_pxTime = nullptr;
const u16 s_ausMessages[] = {KELTO_MSG_DIALOGUE_PLAYLINE,
                             KELTO_MSG_DIALOGUE_PLAYLINEONENTITY,
                             KELTO_MSG_DIALOGUE_CANCELSUBTITLE,
                             KELTO_MSG_DIALOGUE_PLAYLINE_CONTROLLER,
                             KELTO_MSG_DIALOGUE_STOPLINE_CONTROLLER,
                             KELTO_MSG_DIALOGUE_GRAPH_PLAY_LINE,
                             KELTO_MSG_DIALOGUE_GRAPH_STOP_LINE,
                             KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS};
const u32 uNUM_MESSAGES = sizeof(s_ausMessages) / sizeof(s_ausMessages[0]);
std::vector<Kelto_Bounding_Box> g_axBounds;

void BuildDialogue()
{
    bool bExisted = false;
    Kelto_Dialogue_Data::CreateEventTemplate("default", &bExisted);
    Kelto_Dialogue_Data::CreateLineTemplate("default", &bExisted);
    Kelto_Dialogue_Data::FindEventTemplate(Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH)->m_uFlags = 0x41u;
    for (const char* szName : {"FuzzL1", "FuzzL2"})
    {
        Kelto_Dialogue_Line* px = Kelto_Dialogue_Data::CreateLine(szName, &bExisted);
        const char16_t acText[] = u"A line|in two parts";
        px->m_acSubtitle.assign(acText, acText + sizeof(acText) / sizeof(acText[0]) - 1);
    }
    Kelto_Dialogue_Event* pxEvent = Kelto_Dialogue_Data::CreateEvent("FuzzEvent", &bExisted);
    pxEvent->m_iPlaybackType = 0;
    pxEvent->m_axLines.resize(2);
    pxEvent->m_axLines[0].m_uLineKey = Kelto_GetHashID("FuzzL1");
    pxEvent->m_axLines[1].m_uLineKey = Kelto_GetHashID("FuzzL2");
}

std::unique_ptr<Kelto_StreamingBackgroundSound_Zone> Zone(u32 uID, float fOuter)
{
    std::unique_ptr<Kelto_StreamingBackgroundSound_Zone> px(new Kelto_StreamingBackgroundSound_Zone);
    px->m_uSoundKey = 0x51A7B1E4u + uID;
    px->m_fVolume = 1.0f;
    px->m_iValueS = 1;
    px->m_afRange[0] = 1.0f;
    px->m_afRange[1] = fOuter;
    px->m_uControllerGuid = uID;
    px->m_uFlags = 1;
    return px;
}

void BuildZones()
{
    Kelto_StreamingBackgroundSound_System::Reset();
    Kelto_StreamingBackgroundSound_System::SetDefaultSound(0x51A7B1E4u, 1.0f, 0);
    std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>> apx;
    apx.push_back(Zone(1, 10.0f));
    apx.push_back(Zone(2, 20.0f));
    g_axBounds.clear();
    for (const auto& rpx : apx)
    {
        const float r = rpx->m_afRange[1];
        g_axBounds.push_back(Kelto_Bounding_Box(-r, r, -r, r, -r, r));
    }
    std::unique_ptr<Kelto_AABB_Tree> pxTree(
        Kelto_AABB_Tree::Build((int)g_axBounds.size(), [](int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*) {
            for (int i = 0; i < iCount; ++i)
                pxBoxes[i] = g_axBounds[(size_t)i];
            return false;
        }));
    Kelto_StreamingBackgroundSound_System::SetZones(apx, pxTree);
}

// A saved game of the header and the one chunk.
void LoadStateChunk(u32 uCode, const u8* pucData, u32 uLength)
{
    Kelto_Chunk_Memory_Stream xStream(64 + uLength, true);
    const char acMagic[KELTO_SAVEBLOCK_MAGIC_SIZE] = {'k', 'e', 'l', 't', 'o', 0, 0, 0};
    xStream.Write(KELTO_SAVEBLOCK_MAGIC_SIZE, acMagic);
    xStream.BeginChunk(uCode, uLength ? pucData[0] : 0u, 0);
    if (uLength > 1)
        xStream.Write(uLength - 1, pucData + 1);
    xStream.EndChunk();
    std::vector<u8> aucBlock(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    aucBlock.resize(aucBlock.size() + 64);
    Kelto_ExternalSaveBlock xBlock(aucBlock.data(), (s32)aucBlock.size(), (s32)xStream.GetPosition());
    Kelto_LoadAndSave::Load(&xBlock, false);
}

void Update()
{
    g_pxTime->Tick();
    Kelto_Dialogue_System::Update();
    Kelto_StreamingBackgroundSound_System::Update();
}

void WriteSeeds()
{
    auto Record = [](std::vector<u8>& au, u8 ucKind, std::vector<u8> aucData) {
        au.push_back(ucKind);
        au.push_back((u8)aucData.size());
        au.insert(au.end(), aucData.begin(), aucData.end());
    };
    auto Le = [](std::vector<u8>& au, u32 u) {
        for (int i = 0; i < 4; ++i)
            au.push_back((u8)(u >> (8 * i)));
    };
    // A graph's line (hash, speaker 999, priority, template, node), its stop, a line on an
    // entity, a conversation for a controller; each followed by updates.
    std::vector<u8> au, aucData;
    Le(aucData, Kelto_GetHashID("FuzzL1"));
    Le(aucData, 999);
    Le(aucData, 1);
    Le(aucData, Kelto_Dialogue_Data::DEFAULT_TEMPLATE_HASH);
    Le(aucData, 3);
    Record(au, 5, aucData);
    for (int i = 0; i < 4; ++i)
        Record(au, 10, {});
    Record(au, 6, {3, 0, 0, 0});
    aucData.clear();
    Le(aucData, Kelto_GetHashID("FuzzEvent"));
    Le(aucData, 999);
    Le(aucData, 12000);
    Le(aucData, 0);
    Le(aucData, 2);
    Le(aucData, 0);
    Record(au, 3, aucData);
    for (int i = 0; i < 12; ++i)
        Record(au, 10, {});
    Record(au, 4, {0, 0, 0, 0, 1, 0, 0, 0});
    kelto_fuzz::WriteSeed("dialogue_messages", au);
    // The background flags: zone 1 off, then on again.
    au.clear();
    Record(au, 7, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    Record(au, 10, {});
    Record(au, 7, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    Record(au, 10, {});
    kelto_fuzz::WriteSeed("background_flags", au);
    // The state chunks as a save writes them: the zones' flags, and a playing line's slot.
    au.clear();
    {
        Kelto_Chunk_Memory_Stream xState(256, true);
        Kelto_Chunk_StreamingBackgroundSound_InGame::Write(xState);
        const u8* puc = xState.GetBuffer();
        std::vector<u8> aucBody(puc + 16, puc + xState.GetPosition());
        aucBody.insert(aucBody.begin(), (u8)Kelto_Chunk_StreamingBackgroundSound_InGame::VERSION);
        Record(au, 9, aucBody);
    }
    kelto_fuzz::WriteSeed("background_state", au);
    au.clear();
    {
        s32 iHandle = -1;
        Kelto_Dialogue_System::PlayLine(Kelto_Dialogue_Data::FindLine(Kelto_GetHashID("FuzzL2")), 999, nullptr, 999, 0,
                                        100, 0);
        (void)iHandle;
        Kelto_Chunk_Memory_Stream xState(1024, true);
        Kelto_Chunk_Dialogue_InGame::Write(xState);
        const u8* puc = xState.GetBuffer();
        std::vector<u8> aucBody(puc + 16, puc + std::min<u32>(xState.GetPosition(), 16 + 250));
        aucBody.insert(aucBody.begin(), (u8)Kelto_Chunk_Dialogue_InGame::VERSION);
        Record(au, 8, aucBody);
        Record(au, 10, {});
        Kelto_Dialogue_System::StopAll(true);
        Kelto_Dialogue_System::Update();
    }
    kelto_fuzz::WriteSeed("dialogue_state", au);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pxTime = &kelto_fuzz::StartMessageNetwork(true, 4);
    Kelto_Sound_Mixer_System::Initialise();
    Kelto_Audio_ChunkAdapter::Install();
    Kelto_Dialogue_System::Initialise();
    Kelto_StreamingBackgroundSound_System::Initialise();
    BuildDialogue();
    BuildZones();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const kelto_fuzz::MessageLeakCheck xLeaks;
    BuildZones();
    size_t u = 0;
    while (u + 2 <= uSize)
    {
        const u8 ucKind = pucData[u] % 11;
        const u32 uLength = std::min<u32>(pucData[u + 1], static_cast<u32>(uSize - u - 2));
        u += 2;
        if (ucKind < uNUM_MESSAGES)
        {
            kelto_fuzz::DeliverMessage(s_ausMessages[ucKind], pucData + u, uLength,
                                       [](Kelto_Message* pxMessage) { Kelto_Client::HandleMessage(pxMessage); });
        }
        else if (ucKind == 8)
            LoadStateChunk(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), pucData + u, uLength);
        else if (ucKind == 9)
            LoadStateChunk(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), pucData + u, uLength);
        else
            Update();
        u += uLength;
        if (Kelto_StreamingBackgroundSound_System::GetNumberOfSounds() != 2)
            __builtin_trap();
    }
    Update();
    Kelto_Dialogue_System::StopAll(true);
    Kelto_Dialogue_System::Update();
    Kelto_Dialogue_System::Update();
    for (u32 uSlot = 0; uSlot < KELTO_DIALOGUE_MAX_ACTIVE_LINES; ++uSlot)
        if (Kelto_Dialogue_System::GetLineSlot(uSlot))
            __builtin_trap();
    for (u32 uSlot = 0; uSlot < KELTO_DIALOGUE_MAX_ACTIVE_EVENTS; ++uSlot)
        if (Kelto_Dialogue_System::GetEventSlot(uSlot))
            __builtin_trap();
    xLeaks.Check();
    return 0;
}
