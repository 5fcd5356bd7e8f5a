// Reads arbitrary bytes as level data and messages to the dialogue and sound entities. The
// first byte picks the class whose chunk reader takes the rest: the dialogue controller (with
// a dialogue system double whose event holds lines 1 to 4, in the play order of the second
// byte), the dialogue graph entity (whose double makes dialogue flow graphs, with their play-line
// and sub-graph nodes), the streaming
// background sound controller, or the sound controller (both halves read the same bytes). The
// third byte picks a message (108, 109, 115, 131, 175, or trigger, untrigger, activate,
// deactivate) and the fourth its data size, taken from the end of the input. After a few
// frames what was read is written again and read back into a fresh entity; every message must
// be back in the pool.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/sound/kelto_dialogue_flowgraph.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/sound/kelto_cliententity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_dialogueentity_dialoguesystem.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguecontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_dialoguegraph.h"
#include "kelto/independent/entity/sound/kelto_serverentity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_streamingbackgroundsoundcontroller.h"
#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}

const u32 GUID = 32000;

class Dialogue : public Kelto_DialogueEntity_DialogueSystem
{
public:
    Dialogue()
    {
        m_xEvent.m_ucChance = 50;
        m_xEvent.m_fRepeatDelay = 0.5f;
        for (u32 u = 1; u <= 4; ++u)
        {
            m_axLines[u] = {u, u % 2};
            m_xEvent.m_auLineHashes.push_back(u);
        }
    }
    const Kelto_DialogueEntity_Event* FindEvent(u32 uHash) override { return uHash == 0 ? nullptr : &m_xEvent; }
    const Kelto_DialogueEntity_Line* FindLine(u32 uHash) override
    {
        auto it = m_axLines.find(uHash);
        return it == m_axLines.end() ? nullptr : &it->second;
    }
    Kelto_FlowGraph* CreateFlowGraph() override { return new Kelto_Dialogue_FlowGraph; }

    Kelto_DialogueEntity_Event m_xEvent;
    std::map<u32, Kelto_DialogueEntity_Line> m_axLines;
};
Dialogue g_xDialogue;

class Phonons : public Kelto_SoundController_PhononSystem
{
public:
    Kelto_Phonon* Find(u32 uGuid) override { return uGuid % 2 ? &m_xPhonon : nullptr; }
    void Enable(Kelto_Phonon&) override {}
    void Disable(Kelto_Phonon&) override {}
    void Trigger(Kelto_Phonon&) override {}
    void SetPosition(Kelto_Phonon& rx, const Kelto_Vector_3& x) override { rx.m_xPosition = x; }
    Kelto_Phonon m_xPhonon;
};
Phonons g_xPhonons;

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

Kelto_Entity_Server* MakeServerEntity(u32 uKind, u32 uGuid)
{
    switch (uKind)
    {
    case 0: return Kelto_ServerEntity_DialogueController::Create(uGuid);
    case 1: return Kelto_ServerEntity_DialogueGraph::Create(uGuid);
    case 2: return Kelto_ServerEntity_StreamingBackgroundSoundController::Create(uGuid);
    default: return Kelto_ServerEntity_SoundController::Create(uGuid);
    }
}

void Deliver(Kelto_Entity_Server* px, u16 usID, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(KELTO_GUID_SERVER);
    pxMessage->SetToGuid(px->GetGuid());
    px->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Run(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 4)
        return;
    const u32 uKind = pucData[0] % 4;
    g_xDialogue.m_xEvent.m_iPlayOrder = (s32)(pucData[1] % 5);
    static const u16 s_ausIDs[] = {KELTO_MSG_DIALOGUE_CONTROLLER_TOGGLE_LINE, KELTO_MSG_DIALOGUE_CONTROLLER_INTERRUPT,
                                   KELTO_MSG_DIALOGUE_CONTROLLER_TRIGGER_LINE, KELTO_MSG_FLOWGRAPH_PAUSE,
                                   KELTO_MSG_NOTIFYFINISHED, KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER,
                                   KELTO_MSG_ACTIVATE, KELTO_MSG_DEACTIVATE};
    const u16 usID = s_ausIDs[pucData[2] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    const u32 uMessageSize = pucData[3] % 16;
    const uint8_t* pucRest = pucData + 4;
    const size_t uRest = uSize - 4;
    const size_t uChunk = uRest > uMessageSize ? uRest - uMessageSize : 0;
    const u32 uData = (u32)(uRest - uChunk);

    Kelto_Entity_Server* pxFirst = MakeServerEntity(uKind, GUID);
    kelto_fuzz::ReadInChunk(pucRest, uChunk, [&](Kelto_Chunk_Stream& xStream) { pxFirst->ReadFromChunkStream(xStream); });
    if (uKind == 3)
        kelto_fuzz::ReadInChunk(pucRest, uChunk, [&](Kelto_Chunk_Stream& xStream) {
            Kelto_ClientEntity_SoundController::CreateFromChunk(GUID, xStream);
        });
    pxFirst->PostLoadInitialise();
    // The message, then the sequence that plays and ends lines.
    Deliver(pxFirst, usID, pucRest + uChunk, uData);
    const uint8_t aucNone[8] = {};
    for (u16 usNext : {KELTO_MSG_TRIGGER, KELTO_MSG_NOTIFYFINISHED, KELTO_MSG_TRIGGER})
        Deliver(pxFirst, usNext, aucNone, 8);
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 300000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxFirst->WriteToChunkStream(xStream); });
    Kelto_Entity_Server* pxSecond = MakeServerEntity(uKind, GUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxSecond->ReadFromChunkStream(xStream); });
    Deliver(pxSecond, usID, pucRest + uChunk, uData);
}

std::vector<u8> Word(u32 u) { return {(u8)u, (u8)(u >> 8), (u8)(u >> 16), (u8)(u >> 24)}; }

void WriteSeeds()
{
    auto Append = [](std::vector<u8>& rau, const std::vector<u8>& auMore) { rau.insert(rau.end(), auMore.begin(), auMore.end()); };
    // Activatable v4 with an active server part and no events.
    const std::vector<u8> aucActivatable = {4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    // A sequential controller of lines 1 to 3 (the last going on after 0.5 s), and a trigger-line message.
    std::vector<u8> auController = {0, 0, 2, 4};
    Append(auController, aucActivatable);
    Append(auController, {2, 0, 0, 0, 0, 1});
    Append(auController, Word(0x3F800000));
    Append(auController, Word(0x40000000));
    Append(auController, Word(0xE0E0));
    Append(auController, Word(0xFFFFFFFF));
    Append(auController, Word(0));
    Append(auController, Word(1));
    Append(auController, Word(3));
    for (u32 u = 1; u <= 3; ++u)
    {
        Append(auController, Word(3));
        Append(auController, Word(u));
        Append(auController, {0xFF, 0xFF, 0xFF, 0xFF, 2, 1, (u8)(u == 3)});
        Append(auController, Word(u == 3 ? 0x3F000000 : 0));
    }
    Append(auController, Word(1));
    Append(auController, Word(1));
    Append(auController, Word(4242));
    Append(auController, {1});
    Append(auController, Word(0xBF800000));
    Append(auController, Word(2));
    kelto_fuzz::WriteSeed("controller", auController);
    // A dialogue graph entity with a default graph, and a pause.
    std::vector<u8> auGraph = {1, 0, 3, 0};
    Append(auGraph, aucActivatable);
    Append(auGraph, Word(0));
    Append(auGraph, kelto_fuzz::Write([](Kelto_Chunk_Stream& x) { Kelto_FlowGraph().WriteToChunkStream(x); }));
    kelto_fuzz::WriteSeed("graph", auGraph);
    // A dialogue graph of two play-line nodes (lines 1 and 2), and a trigger.
    std::vector<u8> auLines = {1, 0, 5, 0};
    Append(auLines, aucActivatable);
    Append(auLines, Word(0));
    Append(auLines, kelto_fuzz::Write([](Kelto_Chunk_Stream& x) {
        Kelto_Dialogue_FlowGraph xGraph;
        s32 iPrevious = Kelto_FlowGraph_Node::START_NODE_HANDLE;
        xGraph.GetNode(iPrevious)->ClearOutputs();
        for (u32 uLine : {1u, 2u})
        {
            const s32 iNode = xGraph.CreateNode(KELTO_FLOWGRAPH_NODE_DIALOGUE_PLAYLINE);
            static_cast<Kelto_Dialogue_PlayLineNode*>(xGraph.GetNode(iNode))->m_uLineHash = uLine;
            xGraph.GetNode(iPrevious)->AddOutput(iNode);
            iPrevious = iNode;
        }
        xGraph.GetNode(iPrevious)->AddOutput(Kelto_FlowGraph_Node::END_NODE_HANDLE);
        xGraph.WriteToChunkStream(x);
    }));
    kelto_fuzz::WriteSeed("dialogue_graph", auLines);
    // A background sound controller (version 0, inactive) and an activation.
    std::vector<u8> auBackground = {2, 0, 7, 0};
    Append(auBackground, Word(0));
    Append(auBackground, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
    Append(auBackground, Word(0x5B));
    kelto_fuzz::WriteSeed("background", auBackground);
    // A sound controller (version 1, phonon 7 at a position) and a trigger.
    std::vector<u8> auSound = {3, 0, 5, 0};
    Append(auSound, aucActivatable);
    Append(auSound, Word(1));
    Append(auSound, Word(7));
    Append(auSound, Word(0x3F800000));
    Append(auSound, Word(0));
    Append(auSound, Word(0x40000000));
    kelto_fuzz::WriteSeed("sound", auSound);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_DialogueEntity_DialogueSystem::Install(&g_xDialogue);
    Kelto_SoundController_PhononSystem::Install(&g_xPhonons);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    Run(pucData, uSize);
    kelto_fuzz::EndServerRun();
    return 0;
}
