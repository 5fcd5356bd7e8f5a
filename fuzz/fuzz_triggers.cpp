// Reads arbitrary bytes as level or network input to the trigger classes. The first byte
// picks the class whose chunk reader takes the rest (the activatable with position, the
// server trigger base, the action trigger, the server volume trigger, the client trigger
// base, the client volume trigger), or a client volume trigger's create message followed by
// messages 2, 3, 4, 5 and 10 and a few updates. What was read is written again and read
// back into a fresh object of the same class. The level-logic classes (counted, clock and
// logic, time and timeline triggers, splitter blocks) also take a message of the next byte's choice with the
// rest as its data. A console-variable entity reads the rest into both its halves, takes a change
// message and a few updates, and is written and read again. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/consolevar/kelto_cliententity_consolevar.h"
#include "kelto/independent/entity/consolevar/kelto_serverentity_consolevar.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_clocktrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
// Time source for the whole run. Code that runs updates moves m_iNow forward by hand, and nothing
// in this file sets it back, so a later input starts at whatever time the earlier ones left.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Installed by StartServer as both the server and the client project handler. A message that
// arrives here is dropped unread, and the handler does not free it.
void GameHandler(Kelto_Message*) {}

// The object that reads the input gets GUID and the one that reads the written copy gets GUID + 1.
// Both are alive at the same time, so they need different numbers.
const u32 GUID = 31000;

// Fixes the class argument so that ReadWriteRead can build the object from a GUID alone. The other
// small classes below do the same.
class Positioned : public Kelto_ServerEntity_ActivatableWithPosition
{
public:
    explicit Positioned(u32 uGuid) : Kelto_ServerEntity_ActivatableWithPosition(KeltoEntityClass_TimeTrigger, uGuid) {}
};
// ShouldTrigger has a constant answer, so the trigger's condition does not depend on the input.
class Trigger : public Kelto_ServerEntity_Trigger
{
public:
    explicit Trigger(u32 uGuid) : Kelto_ServerEntity_Trigger(KeltoEntityClass_TimeTrigger, uGuid) {}
    bool ShouldTrigger() override { return true; }
};
class Action : public Kelto_ServerEntity_ActionTrigger
{
public:
    explicit Action(u32 uGuid) : Kelto_ServerEntity_ActionTrigger(KeltoEntityClass_ActionTrigger, uGuid) {}
};
// Occupancy is answered with constants: one occupier, whose GUID is 5. No physics volume or real
// occupier has to be set up, and 5 is not a GUID this file gives to an entity.
class VolumeTrigger : public Kelto_ServerEntity_VolumeTrigger
{
public:
    explicit VolumeTrigger(u32 uGuid) : Kelto_ServerEntity_VolumeTrigger(KeltoEntityClass_VolumeTrigger, uGuid) {}
    u32 GetTriggeringObject() override { return 5; }
    s32 GetNumberOfOccupiers() override { return 1; }
};
class ClientTrigger : public Kelto_ClientEntity_Trigger
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it. That is why
    // it is named here although it is not a direct base, and why the class and GUID are passed
    // twice; both calls must be given the same values.
    explicit ClientTrigger(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_TimeTrigger, uGuid), Kelto_ClientEntity_Trigger(KeltoEntityClass_TimeTrigger, uGuid, false)
    {
    }
    bool ShouldTrigger() override { return true; }
};
class ClientVolumeTrigger : public Kelto_ClientEntity_VolumeTrigger
{
public:
    explicit ClientVolumeTrigger(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_VolumeTrigger, uGuid),
          Kelto_ClientEntity_VolumeTrigger(KeltoEntityClass_VolumeTrigger, uGuid, false)
    {
    }
    // Each call flips the flag and returns the new value, so the answers run true, false, true and
    // so on. Successive queries therefore look like something entering and leaving the volume,
    // without a world to move anything in.
    bool IsOccupied() override { return m_bOccupied = !m_bOccupied; }
    bool FiresEventsOnClient() override { return true; }
    // State behind IsOccupied. It starts false, so the first query reports an occupied volume.
    bool m_bOccupied = false;
};

// Reads the input into one object, writes that object out and reads the result into a second one.
// The two are not compared: the point is that whatever state arbitrary bytes leave behind can be
// written, and that the reader can take the writer's output. T needs a constructor that takes just
// a GUID.
template <class T> void ReadWriteRead(const uint8_t* pucData, size_t uSize)
{
    T* pxFirst = new T(GUID);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& xStream) { pxFirst->ReadFromChunkStream(xStream); });
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxFirst->WriteToChunkStream(xStream); });
    T* pxSecond = new T(GUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxSecond->ReadFromChunkStream(xStream); });
}

// The read step alone, used for the two client triggers, whose state is not written back here.
template <class T> void ReadOnly(const uint8_t* pucData, size_t uSize)
{
    T* pxEntity = new T(GUID);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& xStream) { pxEntity->ReadFromChunkStream(xStream); });
}

// Input layout: byte 0 picks the message, byte 1 gives its size, then comes the chunk, and the
// message data sits at the very end. T is constructed with a class and a GUID, unlike in
// ReadWriteRead. The message and the updates come between reading and writing, so the written
// state includes their effects.
template <class T> void ReadWriteReadAndMessage(const uint8_t* pucData, size_t uSize, u16 usClass)
{
    // Both header bytes are read below, and uSize - 2 would wrap round to a huge value for a
    // shorter input.
    if (uSize < 2)
        return;
    // The position in this table is what an input byte selects, so inserting or reordering entries
    // changes the meaning of stored inputs. The list is shared by all classes that use this
    // template, so a class also receives messages intended for another.
    static const u16 s_ausIDs[] = {KELTO_MSG_SPLITTER_ACTIVATEOUTPUT, KELTO_MSG_SPLITTER_DEACTIVATEOUTPUT,
                                   KELTO_MSG_RESET, KELTO_MSG_SET_INPUT_ON, KELTO_MSG_SET_INPUT_OFF,
                                   KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER, KELTO_MSG_COUNTEDTRIGGER_ENABLEMESSAGE,
                                   KELTO_MSG_COUNTEDTRIGGER_DISABLEMESSAGE, KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT,
                                   KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER, KELTO_MSG_SPLITTER_TRIGGEROUTPUT,
                                   KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER, KELTO_MSG_TIMELINETRIGGER_ENABLEMESSAGE,
                                   KELTO_MSG_TIMELINETRIGGER_DISABLEMESSAGE, KELTO_MSG_SETTIMER,
                                   KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME, KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME,
                                   KELTO_MSG_PAUSETIMER, KELTO_MSG_UNPAUSETIMER, KELTO_MSG_TIMETRIGGER_ADDTIME,
                                   KELTO_MSG_TIMETRIGGER_ADDTOTRIGGERTIME, KELTO_MSG_TIMELINETRIGGER_ADDTIME,
                                   KELTO_MSG_TIMELINETRIGGER_ADDTOTRIGGERTIME, KELTO_MSG_CHANGE_CONSOLEVAR};
    // The table has 25 entries, so byte 36 gives index 11, KELTO_MSG_TRIGGER.
    const u16 usID = s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    // Gives a requested size from 0 to 15 bytes.
    const u32 uMessageSize = pucData[1] % 16;
    // The comparison comes before the subtraction because the sizes are unsigned. With uSize 20
    // and a requested size of 5 the chunk gets 13 bytes and the message the last 5. With uSize 6
    // and a requested size of 9 the chunk gets nothing and the message the remaining 4.
    const size_t uChunk = uSize - 2 > uMessageSize ? uSize - 2 - uMessageSize : 0;
    T* pxFirst = new T(usClass, GUID);
    kelto_fuzz::ReadInChunk(pucData + 2, uChunk, [&](Kelto_Chunk_Stream& xStream) { pxFirst->ReadFromChunkStream(xStream); });
    // Runs after the chunk is read and before the message, so the message meets an object that has
    // been through its load steps. The second object below is only read into.
    pxFirst->PostLoadInitialise();
    // Taken from what the chunk left rather than from uMessageSize, so that it never reaches past
    // the end of a short input.
    const u32 uData = (u32)(uSize - 2 - uChunk);
    // With no data a null pointer is passed instead of an address one past the end of the input.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(usID, uData, 0, uData ? pucData + 2 + uChunk : nullptr);
    if (pxMessage)
    {
        // The message is handed straight to the object instead of being sent, so this function has
        // to address it and also free it afterwards.
        pxMessage->SetToGuid(GUID);
        pxFirst->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // Three steps of 100000000 clock units each. The clock moves first, then the platform is
    // updated, and the entity comes last so that its update runs with the new time.
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        pxFirst->Update();
    }
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxFirst->WriteToChunkStream(xStream); });
    T* pxSecond = new T(usClass, GUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxSecond->ReadFromChunkStream(xStream); });
}

// Both halves of a console-variable entity from one chunk, then a change message of the first
// byte's size to each, a few frames, and the server half written and read into a fresh pair.
void ConsoleVar(const uint8_t* pucData, size_t uSize)
{
    // The size byte must exist, and uSize - 1 below must not wrap.
    if (uSize < 1)
        return;
    // Gives 0 to 11 bytes for the change message, which is cut from the end of the input as in
    // ReadWriteReadAndMessage.
    const u32 uMessageSize = pucData[0] % 12;
    const size_t uChunk = uSize - 1 > uMessageSize ? uSize - 1 - uMessageSize : 0;
    Kelto_ServerEntity_ConsoleVar* pxServer = new Kelto_ServerEntity_ConsoleVar(GUID);
    // The client half is created from the same bytes and under the same GUID that the server half
    // uses. The pointer is not kept, so the client is looked up by GUID when its message is due.
    kelto_fuzz::ReadInChunk(pucData + 1, uChunk, [&](Kelto_Chunk_Stream& xStream) {
        Kelto_ClientEntity_ConsoleVar::CreateFromChunk(GUID, xStream);
    });
    kelto_fuzz::ReadInChunk(pucData + 1, uChunk, [&](Kelto_Chunk_Stream& xStream) { pxServer->ReadFromChunkStream(xStream); });
    pxServer->PostLoadInitialise();
    const u32 uData = (u32)(uSize - 1 - uChunk);
    // The server half gets its message first, then the client half. A new message is allocated for
    // each side because each one is freed at the end of its turn.
    for (bool bToServer : {true, false})
    {
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(KELTO_MSG_CHANGE_CONSOLEVAR, uData, 0, uData ? pucData + 1 + uChunk : nullptr);
        if (!pxMessage)
            continue;
        pxMessage->SetToGuid(GUID);
        // The client may not exist if the chunk did not yield one. The message is then delivered
        // to nobody but still freed.
        if (bToServer)
            pxServer->HandleMessage(pxMessage);
        else if (Kelto_Entity_Client* pxClient = Kelto_Entity_System::FindClientEntity(GUID, true))
            pxClient->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // The entity system is updated as a whole here, so that both halves get their turn.
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
    // Only the server half is written. The client half reads the same format, so one buffer serves
    // both readers of the new pair.
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxServer->WriteToChunkStream(xStream); });
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(), [&](Kelto_Chunk_Stream& xStream) {
        Kelto_ClientEntity_ConsoleVar::CreateFromChunk(GUID + 1, xStream);
    });
    Kelto_ServerEntity_ConsoleVar* pxSecond = new Kelto_ServerEntity_ConsoleVar(GUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxSecond->ReadFromChunkStream(xStream); });
}

// Runs for every accepted input and is matched by EndServerRun at the end of
// LLVMFuzzerTestOneInput, so that network state does not carry over from one input to the next.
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

// The seeds are written out byte by byte and need no entity or running server. The first byte of
// each is the case number in the switch of LLVMFuzzerTestOneInput, so the two must be changed
// together.
void WriteSeeds()
{
    auto Seed = [](const char* szName, std::vector<u8> auBytes) { kelto_fuzz::WriteSeed(szName, auBytes); };
    // Activatable v4 with an empty server part, trigger part v6.
    const std::vector<u8> aucParts = {4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 6, 0, 0, 0};
    // The shared parts carry no case number. It is put in front here, and again for the action
    // seed, which also has bytes of its own on either side of the parts.
    std::vector<u8> auTrigger = {0x01};
    auTrigger.insert(auTrigger.end(), aucParts.begin(), aucParts.end());
    Seed("trigger", auTrigger);
    std::vector<u8> auAction = {0x02, 0, 0, 0, 0};
    auAction.insert(auAction.end(), aucParts.begin(), aucParts.end());
    auAction.insert(auAction.end(), {1, 0, 0xAC, 0x71, 1});
    Seed("action", auAction);
    std::vector<u8> auCreate = {0x06, 1, 0, 0, 0, 2, 0, 0, 0, 8, 0, 0, 0, 0xE7, 3, 0, 0, 0, 0, 0x80, 0xBF};
    Seed("client_volume_create", auCreate);
    // A float console variable "Level.Clock" (version 1) tracking nothing, and a change to 2.5.
    std::vector<u8> auVar = {0x0D, 8, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0,
                             2, 0, 0, 0, 12, 0, 0, 0};
    for (char c : std::string("Level.Clock"))
        auVar.push_back((u8)c);
    // The size byte 8 near the start of this seed reserves its last eight bytes for the change
    // message (8 % 12 is 8), and everything between belongs to the chunk. Bytes added at the end
    // would shift that split.
    auVar.insert(auVar.end(), {0, 0, 0xE7, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x40});
    Seed("consolevar", auVar);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Entity services and the console are started once per process, before the first input. The
    // network is started again for each input.
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_CommandConsole::Initialise();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // Returns before StartServer, so a rejected input leaves nothing to end.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // Every byte value maps to one of the cases 0 to 13, for example 20 to case 6, so no default
    // is needed. Changing the 14 gives bytes from 14 upwards a different case.
    switch (pucData[0] % 14)
    {
    case 13:
        ConsoleVar(pucRest, uRest);
        break;
    case 11:
        ReadWriteReadAndMessage<Kelto_ServerEntity_TimeTrigger>(pucRest, uRest, KeltoEntityClass_TimeTrigger);
        break;
    case 12:
        ReadWriteReadAndMessage<Kelto_ServerEntity_TimelineTrigger>(pucRest, uRest, KeltoEntityClass_TimelineTrigger);
        break;
    case 7:
        ReadWriteReadAndMessage<Kelto_ServerEntity_CountedTrigger>(pucRest, uRest, KeltoEntityClass_CountedTrigger);
        break;
    case 8:
        ReadWriteReadAndMessage<Kelto_ServerEntity_ClockTrigger>(pucRest, uRest, KeltoEntityClass_ClockTrigger);
        break;
    case 9:
        ReadWriteReadAndMessage<Kelto_ServerEntity_LogicTrigger>(pucRest, uRest, KeltoEntityClass_LogicTrigger);
        break;
    case 10:
        ReadWriteReadAndMessage<Kelto_ServerEntity_SplitterBlock>(pucRest, uRest, KeltoEntityClass_SplitterBlock);
        break;
    case 0:
        ReadWriteRead<Positioned>(pucRest, uRest);
        break;
    case 1:
        ReadWriteRead<Trigger>(pucRest, uRest);
        break;
    case 2:
        ReadWriteRead<Action>(pucRest, uRest);
        break;
    case 3:
        ReadWriteRead<VolumeTrigger>(pucRest, uRest);
        break;
    case 4:
        ReadOnly<ClientTrigger>(pucRest, uRest);
        break;
    case 5:
        ReadOnly<ClientVolumeTrigger>(pucRest, uRest);
        break;
    case 6:
    {
        // No chunk is read here. The trigger gets its state from the create message, whose data is
        // the entire rest of the input.
        ClientVolumeTrigger* pxTrigger = new ClientVolumeTrigger(GUID);
        Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)uRest,
                                                                 KeltoEntityClass_VolumeTrigger, uRest ? pucRest : nullptr);
        if (pxCreate)
        {
            // The sender is set here rather than the receiver, as the message stands for one from
            // the server entity with the same GUID.
            pxCreate->SetFromGuid(GUID);
            pxTrigger->HandleMessage(pxCreate);
            Kelto_Network::FreeMessage(pxCreate);
        }
        // The order follows a trigger's life, with the destruct last so that the other four
        // messages reach a trigger that has not been told to end.
        for (u16 usID : {KELTO_MSG_ACTIVATE, KELTO_MSG_TRIGGER, KELTO_MSG_UNTRIGGER, KELTO_MSG_DEACTIVATE, KELTO_MSG_DESTRUCT})
        {
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
            if (!pxMessage)
                continue;
            pxMessage->SetFromGuid(GUID);
            pxTrigger->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            // A step of 16000000 units and one update after each message, so that its effect is
            // processed before the next one arrives.
            g_xClock.m_iNow += 16000000;
            Platform_Update();
            pxTrigger->Update();
        }
        break;
    }
    }
    // Every case leaves the switch by break, and the early returns are inside the helpers, so this
    // line is reached for each started server. A return added inside the switch would skip it.
    kelto_fuzz::EndServerRun();
    return 0;
}
