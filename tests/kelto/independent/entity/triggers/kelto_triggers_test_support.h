#ifndef KELTO_TRIGGERS_TEST_SUPPORT_H
#define KELTO_TRIGGERS_TEST_SUPPORT_H

// A level table whose block n sends message 30000 + n to a recording entity, and chunk
// writers for the activatable and trigger parts, so that a test reads which events a
// trigger fired from the messages that arrive.

#include <functional>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace kelto_triggers_test
{
using namespace kelto_network_test;

const u32 RECORDER = 20900;
const u16 FIRST_EVENT_MESSAGE = 30000;

typedef std::function<void(Kelto_Chunk_Stream&)> Writer;

inline std::vector<u8> Bytes(const Writer& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(64, true);
    fnWrite(xStream);
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// Events that reached the recorder, as 30000 + block index.
inline std::vector<u16>& Arrived()
{
    static std::vector<u16> s_aus;
    return s_aus;
}

// The event each block stands for: block b is sent for event auEvents[b].
inline const std::vector<u16>& EventBlocks()
{
    static const std::vector<u16> s_aus = {0, 1, 2, 4, 119};
    return s_aus;
}

// The events (in the order their messages arrived) as event ids.
inline std::vector<u16> FiredEvents()
{
    std::vector<u16> aus;
    for (u16 us : Arrived())
        aus.push_back(EventBlocks()[us - FIRST_EVENT_MESSAGE]);
    return aus;
}

class TriggerFixture : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_StaticMessage_System::Initialise();
        Arrived().clear();
        TestServerEntity* pxRecorder = new TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
        pxRecorder->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
            if (pxMessage->GetID() >= FIRST_EVENT_MESSAGE)
                Arrived().push_back(pxMessage->GetID());
        };
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        rxHandler.AllocateMessageBlockStorage((u32)EventBlocks().size());
        for (u32 u = 0; u < EventBlocks().size(); ++u)
        {
            Kelto_StaticMessage x;
            x.m_usID = (u16)(FIRST_EVENT_MESSAGE + u);
            x.m_uTargetGuid = RECORDER;
            x.m_fDelay = 0.0f;
            x.m_fProbability = 1.0f;
            rxHandler.GetMessageBlock((u16)u)->AddMessage(x);
        }
    }
    void TearDown() override
    {
        Kelto_StaticMessage_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // Game time in frames of an eighth of a second (a frame counts at most 0.2 s of game time).
    void Advance(f64 dSeconds)
    {
        for (f64 d = 0.0; d < dSeconds - 1e-9; d += 0.125)
            Pass(0.125);
    }
    // A frame, the entity updates, then the static-message delivery.
    void Pass(f64 dSeconds = 1.0 / 32.0)
    {
        Frame(dSeconds);
        Kelto_Entity_System::Update();
        Kelto_StaticMessage_System::Update();
    }
    // The blocks whose messages arrived, by index, in order.
    std::vector<u16> TakeBlocks()
    {
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus;
        for (u16 us : Arrived())
            aus.push_back((u16)(us - FIRST_EVENT_MESSAGE));
        Arrived().clear();
        return aus;
    }
    std::vector<u16> TakeFired()
    {
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus = FiredEvents();
        Arrived().clear();
        return aus;
    }
};

// The server-entity part with every event bound to its block (or with no events).
inline void ServerEntityPart(Kelto_Chunk_Stream& x, bool bActive, bool bEvents = true)
{
    x << (s32)6 << 0u << 0u << (u8)(bActive ? 1 : 0) << (u8)1 << true << (s32)(bEvents ? EventBlocks().size() : 0);
    if (bEvents)
        for (u32 u = 0; u < EventBlocks().size(); ++u)
            x << EventBlocks()[u] << (u16)u;
}

// Activatable part (version 4) and trigger part (version 6, padded).
inline void TriggerParts(Kelto_Chunk_Stream& x, bool bActive, bool bEvents = true)
{
    x << (s32)4;
    ServerEntityPart(x, bActive, bEvents);
    x << (s32)6;
    x.WriteAlignmentPadding();
}

template <class T> void Read(T& rxEntity, const std::vector<u8>& aucBytes)
{
    Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
    rxEntity.ReadFromChunkStream(xStream);
}
} // namespace kelto_triggers_test

#endif
