/*
 * Lets a test push a message straight into an entity and then look at what came out, either as
 * records sent to the remote machine or as calls noted by a double. The doubles answer lookups
 * from maps that the tests fill directly. SoundFixture restarts the network on top of
 * TriggerFixture and removes the doubles again in TearDown(), while each derived fixture installs
 * the one it needs after the base SetUp(). Outgoing records gather until Sent() or a test clears
 * them, so earlier traffic has to be drained before a later step is checked.
 */
#ifndef KELTO_SOUND_TEST_SUPPORT_H
#define KELTO_SOUND_TEST_SUPPORT_H

// A networked server with one remote machine, whose outgoing records the tests read, and
// doubles of the dialogue system and the phonon store behind the sound entities' narrow
// interfaces.

#include <map>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/core/kelto_flowgraph.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/sound/kelto_dialogueentity_dialoguesystem.h"
#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"
#include "kelto/independent/network/kelto_message.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

namespace kelto_sound_test
{
using namespace kelto_triggers_test;

// Reads a little-endian word: the bytes 34 12 00 00 give 0x1234. The indexing is unchecked, so
// uOffset + 3 must lie inside the vector.
inline u32 U32At(const std::vector<u8>& auc, u32 uOffset)
{
    return (u32)auc[uOffset] | (u32)auc[uOffset + 1] << 8 | (u32)auc[uOffset + 2] << 16 | (u32)auc[uOffset + 3] << 24;
}

// The inverse of U32At(), lowest byte first: {1, 0x1234} becomes 01 00 00 00 34 12 00 00.
inline std::vector<u8> Words(const std::vector<u32>& au)
{
    std::vector<u8> auc;
    for (u32 u : au)
        for (u32 i = 0; i < 4; ++i)
            auc.push_back((u8)(u >> (8 * i)));
    return auc;
}

// A node that takes one message ID and counts what it took.
class TakingNode : public Kelto_FlowGraph_Node
{
public:
    explicit TakingNode(u16 usID) : m_usID(usID) {}
    u32 GetTypeHash() const override { return 0x5A5A0001u; }
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        // Returning false leaves the message to whoever is asked next, and only messages that were
        // taken are counted.
        if (pxMessage->GetID() != m_usID)
            return false;
        ++m_uTaken;
        return true;
    }
    u16 m_usID;
    u32 m_uTaken = 0;
};

class TestGraph : public Kelto_FlowGraph
{
public:
    TakingNode* AddTakingNode(u16 usID)
    {
        TakingNode* px = new TakingNode(usID);
        px->SetParentFlowGraph(this);
        // The handle is worked out before the push, so it uses the count without the new node:
        // with two nodes present it is 9002. Each added node raises the count, which keeps these
        // handles apart.
        px->SetHandle(9000 + (s32)GetNumNodes());
        m_xNodes.PushBack(px);
        return px;
    }
};

class DialogueDouble : public Kelto_DialogueEntity_DialogueSystem
{
public:
    const Kelto_DialogueEntity_Event* FindEvent(u32 uHash) override
    {
        auto it = m_axEvents.find(uHash);
        // The pointer leads into the map itself. std::map keeps it valid while other entries are
        // added, but not once this entry is erased.
        return it == m_axEvents.end() ? nullptr : &it->second;
    }
    const Kelto_DialogueEntity_Line* FindLine(u32 uHash) override
    {
        auto it = m_axLines.find(uHash);
        return it == m_axLines.end() ? nullptr : &it->second;
    }
    Kelto_FlowGraph* CreateFlowGraph() override
    {
        ++m_uGraphsMade;
        // Each call makes a new graph, and the double keeps only the count, not the pointer.
        return new TestGraph;
    }
    // A line of the event, spoken by the speaker.
    void AddLine(Kelto_DialogueEntity_Event& rxEvent, u32 uHash, u32 uSpeaker = 0)
    {
        // Adding the same hash twice overwrites the stored line but lists the hash twice in the
        // event.
        m_axLines[uHash] = {uHash, uSpeaker};
        rxEvent.m_auLineHashes.push_back(uHash);
    }
    std::map<u32, Kelto_DialogueEntity_Event> m_axEvents;
    std::map<u32, Kelto_DialogueEntity_Line> m_axLines;
    u32 m_uGraphsMade = 0;
};

// Notes each change as a verb and a GUID in one shared list, so a test can compare the order of
// calls as well as the calls themselves. Lookups are not noted.
class PhononDouble : public Kelto_SoundController_PhononSystem
{
public:
    Kelto_Phonon* Find(u32 uGuid) override
    {
        auto it = m_axPhonons.find(uGuid);
        return it == m_axPhonons.end() ? nullptr : &it->second;
    }
    void Enable(Kelto_Phonon& rx) override { m_asCalls.push_back("enable " + std::to_string(rx.m_uGuid)); }
    void Disable(Kelto_Phonon& rx) override { m_asCalls.push_back("disable " + std::to_string(rx.m_uGuid)); }
    void Trigger(Kelto_Phonon& rx) override { m_asCalls.push_back("trigger " + std::to_string(rx.m_uGuid)); }
    void SetPosition(Kelto_Phonon& rx, const Kelto_Vector_3& x) override
    {
        rx.m_xPosition = x;
        m_asCalls.push_back("position " + std::to_string(rx.m_uGuid));
    }
    void Add(u32 uGuid, const Kelto_Vector_3& xPosition)
    {
        // The GUID is stored in the phonon as well as used as the key, because the call strings
        // are built from the phonon alone. Adding leaves no entry in the call list.
        m_axPhonons[uGuid].m_uGuid = uGuid;
        m_axPhonons[uGuid].m_xPosition = xPosition;
    }
    std::map<u32, Kelto_Phonon> m_axPhonons;
    std::vector<std::string> m_asCalls;
};

class SoundFixture : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The base fixture's network is shut down first so that the server can be started again
        // with these settings. If an ASSERT here fails, googletest does not run the test body.
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        Kelto_Network::AddPlayerToMachine(1001, 1);
    }
    void TearDown() override
    {
        // Done before the derived fixture's members are destroyed, so no installed pointer
        // outlives the double it refers to.
        Kelto_DialogueEntity_DialogueSystem::Install(nullptr);
        Kelto_SoundController_PhononSystem::Install(nullptr);
        TriggerFixture::TearDown();
    }

    // Sends the message to the entity as a local static message would, and answers whether
    // the entity took it.
    static bool Deliver(Kelto_Entity_Server* px, u16 usID, const std::vector<u8>& aucData = {})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        pxMessage->SetToGuid(px->GetGuid());
        // The entity is called directly, without going through the network's queues, so its
        // effects can be checked as soon as this returns. The answer is kept in a local because
        // the message has to be freed first.
        const bool bTaken = px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bTaken;
    }

    // The records of that ID that left for the remote machine since the last call.
    std::vector<SentMessage> Sent(u16 usID)
    {
        // Records still waiting in the buffers would otherwise be missed here and turn up in a
        // later call.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMessage> ax;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
            if (x.usID == usID)
                ax.push_back(x);
        // This drops records of other IDs too. After sending A and B, Sent(A) returns A, and a
        // following Sent(B) finds nothing.
        m_xPlatform.m_axSent.clear();
        return ax;
    }
};
} // namespace kelto_sound_test

#endif
