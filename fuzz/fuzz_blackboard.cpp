// Reads arbitrary bytes as the blackboard data a level carries and as the chunk and
// messages of a flow-graph block. The first byte picks: a blackboard record (read, written,
// and the written record must read back and write again to the same bytes), a template
// list through the blackboard system's import (the templates registered must each write
// and read back), or a flow-graph block's chunk followed by one of messages 20, 21, 131, 5
// and 10 (its data: the next byte's count of the last bytes), a few updates, and its chunk
// written and read into a fresh block. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blackboard/kelto_engine_expressionservices.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/flowgraphblock/kelto_serverentity_flowgraphblock.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
Kelto_Blackboard_System g_xSystem;
void GameHandler(Kelto_Message*) {}

const u32 GUID = 32000;

void RequireRewrite(const Kelto_Blackboard& xBoard)
{
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xBoard.WriteToChunkStream(s); });
    Kelto_Blackboard xBack;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xBack.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xBack.WriteToChunkStream(s); });
}

void Record(const uint8_t* pucData, size_t uSize)
{
    Kelto_Blackboard xBoard;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xBoard.ReadFromChunkStream(s); });
    if (bRead)
        RequireRewrite(xBoard);
    Kelto_Blackboard xCopy;
    xCopy = xBoard;
    Kelto_Vector_2 xCursor(20.0f, 20.0f);
    xCopy.DebugRender(xCursor);
}

void TemplateList(const uint8_t* pucData, size_t uSize)
{
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { g_xSystem.ImportFromChunkStream(s); });
    for (u32 uHash : {0u, 1u, 10u})
        if (const Kelto_Blackboard* pxTemplate = Kelto_Blackboard_System::GetBBTemplate(uHash))
        {
            RequireRewrite(*pxTemplate);
            delete Kelto_Blackboard_System::CreateBlackboard(uHash);
        }
    g_xSystem.ResetThis();
}

void Block(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 2)
        return;
    static const u16 s_ausIDs[] = {KELTO_MSG_SET_INPUT_ON, KELTO_MSG_SET_INPUT_OFF, KELTO_MSG_FLOWGRAPH_PAUSE,
                                   KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER};
    const u16 usID = s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    const u32 uMessageSize = pucData[1] % 16;
    const size_t uChunk = uSize - 2 > uMessageSize ? uSize - 2 - uMessageSize : 0;
    Kelto_ServerEntity_FlowGraphBlock* pxFirst = static_cast<Kelto_ServerEntity_FlowGraphBlock*>(
        Kelto_ServerEntity_FlowGraphBlock::Create(GUID));
    kelto_fuzz::ReadInChunk(pucData + 2, uChunk, [&](Kelto_Chunk_Stream& s) { pxFirst->ReadFromChunkStream(s); });
    pxFirst->PostLoadInitialise();
    const u32 uData = (u32)(uSize - 2 - uChunk);
    for (u16 usSend : {(u16)KELTO_MSG_TRIGGER, usID})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usSend, usSend == usID ? uData : 0, 0,
                                                                  usSend == usID && uData ? pucData + 2 + uChunk : nullptr);
        if (!pxMessage)
            continue;
        pxMessage->SetToGuid(GUID);
        pxFirst->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        pxFirst->Update();
    }
    Kelto_Any_Type xValue;
    pxFirst->GetProperty(Kelto_Entity::PROPERTY_BLACKBOARD, xValue, Kelto_Any_Type());
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxFirst->WriteToChunkStream(s); });
    Kelto_ServerEntity_FlowGraphBlock* pxSecond = static_cast<Kelto_ServerEntity_FlowGraphBlock*>(
        Kelto_ServerEntity_FlowGraphBlock::Create(GUID + 1));
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(), [&](Kelto_Chunk_Stream& s) { pxSecond->ReadFromChunkStream(s); });
}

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
    // Version 7, hash 10, prefix "P", name "B", the ignored "x", one Int entry key 1 named "n".
    const std::vector<u8> aucRecord = {7, 0, 0, 0, 10, 0, 0, 0, 'P', 0, 0, 0, 'B', 0, 0, 0, 'x', 0, 0, 0, 1, 0, 0, 0,
                                       1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 'n', 0, 0, 0};
    std::vector<u8> auc = {0x00};
    auc.insert(auc.end(), aucRecord.begin(), aucRecord.end());
    kelto_fuzz::WriteSeed("record", auc);
    auc = {0x01, 0, 0, 0, 0, 2, 0, 0, 0};
    auc.insert(auc.end(), aucRecord.begin(), aucRecord.end());
    auc.insert(auc.end(), aucRecord.begin(), aucRecord.end());
    kelto_fuzz::WriteSeed("templates", auc);
    // Input on, 4 bytes of data; version 1, activatable v4 with an empty server part, no graph, one input.
    auc = {0x02, 0, 4, 1, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0,
           1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 1, 'D', 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    kelto_fuzz::WriteSeed("block", auc);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Any_ExpressionServices::Install(&Kelto_Engine_ExpressionServices::Get());
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    switch (pucData[0] % 3)
    {
    case 0: Record(pucData + 1, uSize - 1); break;
    case 1: TemplateList(pucData + 1, uSize - 1); break;
    default: Block(pucData + 1, uSize - 1); break;
    }
    kelto_fuzz::EndServerRun();
    return 0;
}
