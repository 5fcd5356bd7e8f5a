/*
 * Checks three sound controllers by what they send, what they write to a chunk and which phonon
 * calls they cause. The background controller reports changes of its state as flag records, while
 * the server half of the sound controller relays messages that its client half turns into phonon
 * calls. Chunks built here are read into entities and compared with what the entities write back.
 * Each check of outgoing records relies on earlier ones having been drained, since loading and
 * previous steps may have left some behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/sound/kelto_cliententity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_soundcontroller.h"
#include "kelto/independent/entity/sound/kelto_serverentity_streamingbackgroundsoundcontroller.h"
#include "tests/kelto/independent/entity/sound/kelto_sound_test_support.h"

using namespace kelto_sound_test;

namespace
{
typedef Kelto_ServerEntity_StreamingBackgroundSoundController Background;
typedef Kelto_ServerEntity_SoundController Server;
typedef Kelto_ClientEntity_SoundController Client;
const u32 BACKGROUND = 6670;
const u32 SOUND = 6680;
// The expected call strings spell this number out, as in "enable 777", so the two have to change
// together.
const u32 PHONON = 777;

// The version comes before the entity part here, whereas in SoundChunk() it comes after.
std::vector<u8> BackgroundChunk(bool bActive, u32 uID, s32 iVersion = 0)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iVersion;
        ServerEntityPart(x, bActive);
        x << uID;
    });
}

// The activatable part, then version, phonon GUID and (version 1) the position.
std::vector<u8> SoundChunk(bool bActive, s32 iVersion = 1, u32 uPhonon = PHONON)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        ServerEntityPart(x, bActive, false);
        x << iVersion << uPhonon;
        // The three floats take 12 bytes, so a version 0 chunk is that much shorter and ends at
        // the phonon GUID.
        if (iVersion >= 1)
            x << 1.5f << -2.0f << 3.25f;
    });
}

class SoundControllersTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The double starts with no phonons, so each test adds those it wants found.
        Kelto_SoundController_PhononSystem::Install(&m_xPhonons);
    }

    Background* MakeBackground(bool bActive, u32 uID, u32 uGuid = BACKGROUND)
    {
        Background* px = static_cast<Background*>(Background::Create(uGuid));
        Read(*px, BackgroundChunk(bActive, uID));
        px->PostLoadInitialise();
        return px;
    }
    Server* MakeServer(bool bActive, u32 uGuid = SOUND)
    {
        Server* px = static_cast<Server*>(Server::Create(uGuid));
        Read(*px, SoundChunk(bActive));
        px->PostLoadInitialise();
        return px;
    }
    // The flag records' words, in order.
    std::vector<std::vector<u32>> BackgroundFlags()
    {
        std::vector<std::vector<u32>> aau;
        for (const SentMessage& x : Sent(KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS))
        {
            // The checks sit in the helper so that they cover every flag record a test collects.
            // The 12 bytes are the three words that are read below at offsets 0, 4 and 8.
            EXPECT_EQ(x.uTo, (u32)KELTO_GUID_CLIENT);
            EXPECT_EQ(x.aucData.size(), 12u);
            aau.push_back({U32At(x.aucData, 0), U32At(x.aucData, 4), U32At(x.aucData, 8)});
        }
        return aau;
    }
    // The IDs relayed to the client halves, in order.
    std::vector<u16> Relayed()
    {
        Kelto_Network::FlushMessageBuffers();
        std::vector<u16> aus;
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        {
            // Only records from SOUND are listed, so a controller made under another GUID needs
            // its own filter. The buffer is cleared below whatever the sender, which also makes
            // this a way to discard old traffic.
            if (x.uFrom != SOUND ||
                (x.usID != KELTO_MSG_ACTIVATE && x.usID != KELTO_MSG_DEACTIVATE && x.usID != KELTO_MSG_TRIGGER))
                continue;
            EXPECT_EQ(x.uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
            EXPECT_FALSE(x.bGuaranteed);
            EXPECT_TRUE(x.aucData.empty());
            aus.push_back(x.usID);
        }
        m_xPlatform.m_axSent.clear();
        return aus;
    }

    PhononDouble m_xPhonons;
};
} // namespace

TEST_F(SoundControllersTest, TheBackgroundControllerSendsOnlyLaterChangesOfItsState)
{
    // Active at load: nothing is sent.
    Background* px = MakeBackground(true, 0);
    EXPECT_TRUE(BackgroundFlags().empty());
    Deliver(px, KELTO_MSG_ACTIVATE);
    EXPECT_TRUE(BackgroundFlags().empty()) << "activating an active controller";
    // Both changes happen before the records are read, so two are expected, in order. The second
    // word is the new state and the third is the ID: {1, 0, 0} for switching off, then {1, 1, 0}
    // for switching on.
    Deliver(px, KELTO_MSG_DEACTIVATE);
    Deliver(px, KELTO_MSG_ACTIVATE);
    // ID 0 is sent all the same.
    EXPECT_EQ(BackgroundFlags(), (std::vector<std::vector<u32>>{{1, 0, 0}, {1, 1, 0}}));
    EXPECT_FALSE(px->IsInUpdatableList());

    Background* pxOther = MakeBackground(false, 0x1234, BACKGROUND + 1);
    // Calling SetActive() directly sends a record just as a message does. Exactly one is found, so
    // loading this controller as inactive sent nothing either.
    pxOther->SetActive(true);
    const std::vector<SentMessage> ax = Sent(KELTO_MSG_STREAMINGBACKGROUNDSOUND_FLAGS);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].uFrom, BACKGROUND + 1);
    EXPECT_EQ(ax[0].aucData, Words({1, 1, 0x1234}));
}

TEST_F(SoundControllersTest, TheBackgroundControllerChunkReadsBackAndANewerVersionIsReadAllTheSame)
{
    Background* px = MakeBackground(false, 42);
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); }), BackgroundChunk(false, 42));
    Kelto_TestAssertCapture xAsserts;
    Background* pxNewer = static_cast<Background*>(Background::Create(BACKGROUND + 1));
    // Unlike the dialogue graph entity, this one reports the unknown version and still takes the
    // data: the ID becomes 43.
    Read(*pxNewer, BackgroundChunk(false, 43, 1));
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version 1 for streaming background sound controller"));
    EXPECT_EQ(pxNewer->GetBackgroundSoundID(), 43u);
}

TEST_F(SoundControllersTest, TheServerHalfRelaysActivationAndTriggers)
{
    struct Case
    {
        const char* szName;
        bool bActive;
        u16 usMessage;
        std::vector<u16> ausRelayed;
    };
    // A change of state sends one record and the relay of the message sends another. Activating an
    // inactive controller therefore gives ACTIVATE twice, while an active one only relays it once.
    // A trigger to an inactive controller gives ACTIVATE from the change, then TRIGGER from the
    // relay; the client has to get them in that order to be switched on before it is triggered.
    const Case axCases[] = {
        {"trigger to an inactive one activates it first", false, KELTO_MSG_TRIGGER, {KELTO_MSG_ACTIVATE, KELTO_MSG_TRIGGER}},
        {"trigger to an active one", true, KELTO_MSG_TRIGGER, {KELTO_MSG_TRIGGER}},
        {"activate to an active one", true, KELTO_MSG_ACTIVATE, {KELTO_MSG_ACTIVATE}},
        {"activate to an inactive one", false, KELTO_MSG_ACTIVATE, {KELTO_MSG_ACTIVATE, KELTO_MSG_ACTIVATE}},
        {"deactivate to an active one", true, KELTO_MSG_DEACTIVATE, {KELTO_MSG_DEACTIVATE, KELTO_MSG_DEACTIVATE}},
        {"deactivate to an inactive one", false, KELTO_MSG_DEACTIVATE, {KELTO_MSG_DEACTIVATE}},
    };
    u32 uGuid = SOUND;
    for (const Case& c : axCases)
    {
        Server* px = MakeServer(c.bActive, uGuid);
        // Called only to discard what loading may have sent, so that the list below holds the
        // effect of the one message.
        Relayed();
        EXPECT_TRUE(Deliver(px, c.usMessage)) << c.szName;
        Kelto_Network::FlushMessageBuffers();
        std::vector<u16> aus;
        // Relayed() would list only the first case, as later ones use other GUIDs. There is no
        // filter on the ID here, so an unexpected record of any kind from this controller fails
        // the case.
        for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
            if (x.uFrom == uGuid)
                aus.push_back(x.usID);
        m_xPlatform.m_axSent.clear();
        EXPECT_EQ(aus, c.ausRelayed) << c.szName;
        EXPECT_FALSE(px->IsInUpdatableList()) << c.szName;
        px->Destroy();
        ++uGuid;
    }
    Server* px = MakeServer(true, uGuid);
    Relayed();
    Deliver(px, KELTO_MSG_DESTRUCT);
    // The message counts as taken although nothing is relayed. Records left by the destruct itself
    // are not cleared, which is why only ACTIVATE is looked for below.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE)) << "a destroyed controller swallows everything";
    Kelto_Network::FlushMessageBuffers();
    for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        EXPECT_NE(x.usID, KELTO_MSG_ACTIVATE);
}

TEST_F(SoundControllersTest, TheServerChunkCarriesThePhononsPositionAndOldVersionsHaveNone)
{
    // The phonon stands at the same position that SoundChunk() writes, so the written chunk can be
    // compared with it as a whole.
    m_xPhonons.Add(PHONON, Kelto_Vector_3(1.5f, -2.0f, 3.25f));
    Server* px = MakeServer(true);
    EXPECT_EQ(px->GetPhononGuid(), PHONON);
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); }), SoundChunk(true));
    // A phonon nobody has is written at the origin.
    m_xPhonons.m_axPhonons.clear();
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    // The last 12 bytes are the position, and 0.0f has all bits clear, so three zero words match
    // it. The controller had read 1.5, -2 and 3.25 from its chunk, which shows that the position
    // written comes from the phonon and not from what was loaded.
    EXPECT_EQ(std::vector<u8>(auc.end() - 12, auc.end()), Words({0, 0, 0}));

    // Version 0 stops after the phonon GUID.
    const std::vector<u8> aucOld = SoundChunk(true, 0, 55);
    Server* pxOld = static_cast<Server*>(Server::Create(SOUND + 1));
    Kelto_Chunk_Memory_Stream xStream((u32)aucOld.size(), (const void*)aucOld.data());
    pxOld->ReadFromChunkStream(xStream);
    // Ending exactly at the size shows that the reader did not look for a position that version 0
    // lacks.
    EXPECT_EQ(xStream.GetPosition(), (u32)aucOld.size());
    EXPECT_EQ(pxOld->GetPhononGuid(), 55u);
}

TEST_F(SoundControllersTest, TheClientHalfSwitchesItsPhononFromTheChunkAndThenByMessage)
{
    // Placed at the origin so that the y of -2 checked below can only have come from the chunk.
    m_xPhonons.Add(PHONON, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    const std::vector<u8> aucActive = SoundChunk(true);
    Kelto_Chunk_Memory_Stream xActive((u32)aucActive.size(), (const void*)aucActive.data());
    Kelto_Entity_Client* pxEntity = Client::CreateFromChunk(SOUND, xActive);
    ASSERT_NE(pxEntity, nullptr);
    EXPECT_EQ(pxEntity->GetGuid(), SOUND);
    EXPECT_EQ(Client::FindByGUID(SOUND), pxEntity);
    // The position is set before the phonon is enabled, so it is already in place when the phonon
    // is switched on.
    EXPECT_EQ(m_xPhonons.m_asCalls, (std::vector<std::string>{"position 777", "enable 777"}));
    EXPECT_EQ(m_xPhonons.m_axPhonons[PHONON].m_xPosition.y, -2.0f);

    // The relayed messages reach it through the server half.
    m_xPhonons.m_asCalls.clear();
    // Made under the same GUID as the client half, which is how the relayed messages find it.
    Server* pxServer = MakeServer(true);
    Deliver(pxServer, KELTO_MSG_DEACTIVATE);
    Deliver(pxServer, KELTO_MSG_TRIGGER);
    // The deactivation changes the state and is relayed, giving two disables. The controller is
    // then inactive, so the trigger first activates it, giving one enable and one trigger.
    EXPECT_EQ(m_xPhonons.m_asCalls,
              (std::vector<std::string>{"disable 777", "disable 777", "enable 777", "trigger 777"}));
    EXPECT_TRUE(pxEntity->IsActive()) << "the messages leave the client half's own state alone";

    // Inactive in the chunk: switched off; version 0 leaves the phonon where it is.
    m_xPhonons.m_asCalls.clear();
    const std::vector<u8> aucOld = SoundChunk(false, 0);
    Kelto_Chunk_Memory_Stream xOld((u32)aucOld.size(), (const void*)aucOld.data());
    Client::CreateFromChunk(SOUND + 1, xOld);
    // The single entry also shows that no position call was made, as version 0 carries none.
    EXPECT_EQ(m_xPhonons.m_asCalls, std::vector<std::string>{"disable 777"});
    EXPECT_EQ(xOld.GetPosition(), (u32)aucOld.size());

    // A phonon that is not there is reported on every switch, and nothing else happens.
    Kelto_TestAssertCapture xAsserts;
    const std::vector<u8> aucMissing = SoundChunk(true, 1, 778);
    Kelto_Chunk_Memory_Stream xMissing((u32)aucMissing.size(), (const void*)aucMissing.data());
    Client* pxMissing = static_cast<Client*>(Client::CreateFromChunk(SOUND + 2, xMissing));
    pxMissing->TriggerPhonon();
    // One report comes from switching the phonon on during creation and one from the trigger. The
    // position in this version 1 chunk adds no third.
    EXPECT_EQ(xAsserts.Count(), 2u) << xAsserts.Text();
    EXPECT_TRUE(xAsserts.Has("Failed to find phonon."));
}
