// The dynamic music messages as the server's and a client machine's engine-message handlers
// receive them: each record of the input is {kind byte, data length byte, data}; the kind picks
// a trigger message (107) for the client handler, an automation message (134) from the server's
// own entities, one received from a client machine by the server's handler or by the client
// handler of the server machine, or, for other values, one music update a quarter second later. The data may be short, long or name any
// trigger or preset. The music holds two tracks, a trigger of each kind and two automation
// presets whose trigger nodes name registered and unregistered triggers; voices are the console
// server's (none). After every record the queue holds at most ten triggers, and after every
// input the music stops with no track left and every message is back in the pool.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_server.h"
#include "kelto/independent/sound/kelto_dynamic_music_activetrack.h"
#include "kelto/independent/sound/kelto_dynamic_music_automation.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

namespace
{
using Music = Kelto_Dynamic_Music_System;
kelto_fuzz::TimeSetup* g_pxTime = nullptr;

// Small hashes, so that inputs find them: triggers 1 to 4 (transition, play, stop, join), presets 8 and 9.
void BuildMusic()
{
    Music::Initialise();
    for (const char* szName : {"A", "B"})
    {
        Kelto_Dynamic_Music_TrackData* px = Music::AddTrack();
        px->m_xName = szName;
        px->m_axLayerFileNames[0] = szName;
        px->m_fLoopStart = 2.0f;
        px->m_fLoopEnd = 30.0f;
        px->m_fStartTime = 1.0f;
    }
    for (s32 iKind = 0; iKind < 4; ++iKind)
    {
        Kelto_Dynamic_Music_Trigger* px = Music::AddTrigger();
        px->m_uHash = (u32)iKind + 1;
        px->m_bQueue = iKind != 2;
        px->m_uApplyPreset = 0x77u;
        px->SetKind(iKind);
    }
    Music::FindTrigger(1)->m_pxLayerTransition->m_uNextTrack = Kelto_GetHashID("B");
    Music::FindTrigger(2)->m_pxPlay->m_uTrack = Kelto_GetHashID("A");
    Music::FindTrigger(4)->m_pxJoinRelease->m_bWaitForBar = false;
    for (u32 uPreset : {8u, 9u})
    {
        Kelto_Dynamic_Music_AutomationPreset xPreset;
        Kelto_FlowGraph_Node* pxLast = xPreset.GetNode(Kelto_FlowGraph_Node::START_NODE_HANDLE);
        pxLast->ClearOutputs();
        for (u32 uTrigger : {uPreset - 6, uPreset + 10})
        {
            const s32 iNode = xPreset.CreateNode(KELTO_FLOWGRAPH_NODE_DYNAMICMUSICTRIGGER);
            auto* pxNode = static_cast<Kelto_FlowGraph_Node_DynamicMusicTrigger*>(xPreset.GetNode(iNode));
            pxNode->SetTriggerHash(uTrigger);
            pxLast->AddOutput(iNode);
            pxLast = pxNode;
        }
        pxLast->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        Kelto_Chunk_Memory_Stream xWritten(1024, true);
        xPreset.WriteToChunkStream(xWritten);
        Kelto_Chunk_Memory_Stream xRead(xWritten.GetPosition(), xWritten.GetBuffer());
        if (!Music::ReadAutomationPreset(uPreset, xRead))
            __builtin_trap();
    }
}

void WriteSeeds()
{
    auto Record = [](std::vector<u8>& au, u8 ucKind, std::vector<u8> aucData) {
        au.push_back(ucKind);
        au.push_back((u8)aucData.size());
        au.insert(au.end(), aucData.begin(), aucData.end());
    };
    std::vector<u8> au;
    Record(au, 0, {2, 0, 0, 0, 0, 0, 0, 0});
    Record(au, 4, {});
    Record(au, 1, {8, 0, 0, 0});
    for (int i = 0; i < 6; ++i)
        Record(au, 4, {});
    Record(au, 0, {1, 0, 0, 0, 1, 0, 0, 0});
    Record(au, 2, {9, 0, 0, 0});
    Record(au, 0, {3, 0, 0, 0, 0, 0, 0, 0});
    Record(au, 4, {});
    kelto_fuzz::WriteSeed("play_automation_stop", au);
    au.clear();
    for (int i = 0; i < 12; ++i)
        Record(au, 0, {4, 0, 0, 0, 0, 0, 0, 0});
    Record(au, 3, {8, 0, 0, 0});
    Record(au, 4, {});
    kelto_fuzz::WriteSeed("full_queue", au);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pxTime = &kelto_fuzz::StartMessageNetwork(true, 4);
    Kelto_Sound_Mixer_System::Initialise();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const kelto_fuzz::MessageLeakCheck xLeaks;
    BuildMusic();
    size_t u = 0;
    while (u + 2 <= uSize)
    {
        const u8 ucKind = pucData[u] % 5;
        const u32 uLength = std::min<u32>(pucData[u + 1], static_cast<u32>(uSize - u - 2));
        u += 2;
        if (ucKind == 4)
        {
            g_pxTime->Tick();
            Music::Update();
        }
        else
        {
            const u16 usID = ucKind == 0 ? KELTO_MSG_DYNAMIC_MUSIC_TRIGGER : KELTO_MSG_DYNAMIC_MUSIC_AUTOMATION;
            kelto_fuzz::DeliverMessage(usID, pucData + u, uLength, [ucKind](Kelto_Message* pxMessage) {
                if (ucKind == 2 || ucKind == 3)
                    pxMessage->SetReceivedFrom(1);
                if (ucKind == 1 || ucKind == 2)
                    Kelto_Server::HandleMessage(pxMessage);
                else
                    Kelto_Client::HandleMessage(pxMessage);
            });
        }
        u += uLength;
        if (Music::GetNumQueuedTriggers() > Music::MAX_QUEUED_TRIGGERS)
            __builtin_trap();
    }
    Music::Update();
    Music::Stop();
    if (Music::HasActiveTrack() || Music::GetActiveTrigger() || Music::GetNumQueuedTriggers() != 0 ||
        Music::GetActivePresetHash() != 0)
        __builtin_trap();
    Music::Shutdown();
    xLeaks.Check();
    return 0;
}
