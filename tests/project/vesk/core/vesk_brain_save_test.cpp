/*
 * Tests how a brain is written to a chunk stream and read back, and how it starts, delays,
 * announces and ends animation sequences. Save and Load pass a brain's state through memory,
 * usually into a second brain with another owner, while BytesBrainSave builds blocks by hand for
 * older versions and broken contents. SequencesDouble answers for the sequence registry, and
 * OwnerEntity records what is announced to the owner. SetUp installs the registry before it makes
 * the brain, and a test runs a frame through Deliver before it looks at the recorded
 * announcements.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "kelto/independent/entity/kelto_entity_server.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"
#include "tests/project/vesk/vesk_test_support.h"

using namespace vesk_test;

namespace
{
const u32 uNONE = Vesk_GS2_AnimSequenceData::uNO_SEQUENCE;

// Lets a test switch a single flag directly, for instance to put the brain in the middle of an
// update without running one.
class SaveBrain : public TestBrain
{
public:
    using TestBrain::TestBrain;
    void Set(u32 uFlag, bool b) { SetFlag(uFlag, b); }
};

// The game-scene sequence registry as far as brains see it.
class SequencesDouble : public Vesk_Brain_AnimSequences
{
public:
    bool Exists(u32 uID) override { return m_xLengths.count(uID) != 0; }
    // Indexing with [] adds a missing ID with length 0, and Exists would find it from then on, so
    // a test enters a length for each sequence it means to run.
    f32 GetLength(u32 uID, Vesk_BrainOwner*) override { return m_xLengths[uID]; }
    // The time is recorded even when there is no root. On false the two output arguments are left
    // as the caller had them.
    bool GetRootTransform(u32, f32 fTime, Vesk_BrainOwner*, Kelto_Vector_3& rxOffset, Kelto_Matrix_3x3& rxRotation) override
    {
        m_afAskedAt.push_back(fTime);
        if (!m_bHasRoot)
            return false;
        rxOffset = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        rxRotation.SetIdentity();
        return true;
    }
    std::map<u32, f32> m_xLengths;
    std::vector<f32> m_afAskedAt;
    bool m_bHasRoot = false;
};

// The owner's entity: it sees the sequence announcements.
class OwnerEntity : public Kelto_Entity_Server
{
public:
    explicit OwnerEntity(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    // Only messages with the sequence ID and exactly 40 bytes of data are recorded. The sequence
    // ID is read at byte 4 and the flags at byte 36, the last four bytes; memcpy is used because
    // the payload need not be aligned for a u32.
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() == KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA && pxMessage->GetDataSize() == 40)
        {
            const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
            u32 uID = 0, uFlags = 0;
            std::memcpy(&uID, puc + 4, 4);
            std::memcpy(&uFlags, puc + 36, 4);
            m_axSent.push_back({uID, uFlags});
        }
        return true;
    }
    struct Sent
    {
        u32 uID;
        u32 uFlags;
    };
    std::vector<Sent> m_axSent;
};

// Writes a saved block field by field. Each call returns the object, so the chain reads in the
// order of the bytes, and Take copies only up to the write position.
struct BytesBrainSave
{
    Kelto_Chunk_Memory_Stream xOut{0, true};
    BytesBrainSave& U32(u32 u)
    {
        xOut << u;
        return *this;
    }
    BytesBrainSave& F32(f32 f)
    {
        xOut << f;
        return *this;
    }
    BytesBrainSave& Add(const std::vector<u8>& auc)
    {
        xOut.Write((u32)auc.size(), auc.data());
        return *this;
    }
    std::vector<u8> Take() { return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition()); }
};

class BrainSaveTest : public VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        Vesk_Brain::SetAnimSequences(&m_xSequences);
        m_pxBrain = new SaveBrain(&m_xOwner);
    }
    // Undoes SetUp in reverse: the brain goes while the sequence registry is still installed.
    // Tests that make no entity leave m_pxEntity null, and deleting null does nothing.
    void TearDown() override
    {
        delete m_pxBrain;
        delete m_pxEntity;
        Vesk_Brain::SetAnimSequences(nullptr);
        VeskFixture::TearDown();
    }
    std::vector<u8> Save(Vesk_Brain& xBrain)
    {
        Kelto_Chunk_Memory_Stream xOut(0, true);
        xBrain.WriteToChunkStream(xOut);
        return std::vector<u8>(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    }
    // Reads into a fresh brain and answers the bytes read.
    u32 Load(SaveBrain& xBrain, const std::vector<u8>& auc)
    {
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), static_cast<const void*>(auc.data()));
        xBrain.ReadFromChunkStream(xIn);
        return xIn.GetPosition();
    }
    std::vector<u32> Stack(const Vesk_Brain& xBrain) const
    {
        std::vector<u32> au;
        for (Vesk_Behaviour* px = xBrain.GetTopBehaviour(); px; px = px->GetNextInStack())
            au.push_back(px->GetType());
        return au;
    }
    // Runs one short frame, so that messages sent so far have reached the entity when m_axSent is
    // read.
    void Deliver()
    {
        Frame(0.01);
    }
    SequencesDouble m_xSequences;
    SaveBrain* m_pxBrain = nullptr;
    OwnerEntity* m_pxEntity = nullptr;
    // A separate owner for loaded brains: what loading does to the physics type shows here and
    // does not disturb the owner of the saved brain.
    DoubleOwner m_xLoadOwner;
};

TEST_F(BrainSaveTest, AStackOfThreeTreesComesBackInOrderOnlyWhenBehavioursAreSaved)
{
    m_pxBrain->PushBehaviourOfType(T_A, false);
    m_pxBrain->PushBehaviourOfType(T_B, false);
    m_pxBrain->PushBehaviourOfType(T_C, false);
    m_pxBrain->PushPhysicsType(5);
    const std::vector<u8> aucSaved = Save(*m_pxBrain);

    SaveBrain xLoaded(&m_xLoadOwner);
    // The position after reading equals the size of the block, so the reader took exactly what the
    // writer produced.
    EXPECT_EQ(Load(xLoaded, aucSaved), aucSaved.size());
    EXPECT_EQ(Stack(xLoaded), (std::vector<u32>{T_C, T_B, T_A}));
    EXPECT_TRUE(xLoaded.WasSavedStateReadWhole());
    EXPECT_EQ(xLoaded.GetFlags(), m_pxBrain->GetFlags());
    EXPECT_TRUE(xLoaded.PopPhysicsType());
    EXPECT_EQ(m_xLoadOwner.m_iPhysicsType, 2) << "the saved type is the one before the push";

    m_pxBrain->Set(Vesk_Brain::FLAG_SAVE_BEHAVIOURS, false);
    const std::vector<u8> aucWithout = Save(*m_pxBrain);
    // version, flags, start node, tree key, one physics type, a zero behaviour count, no sequence.
    EXPECT_EQ(aucWithout.size(), 4u * 8u);
    SaveBrain xEmpty(&m_xLoadOwner);
    Load(xEmpty, aucWithout);
    EXPECT_TRUE(Stack(xEmpty).empty());
    xLoaded.Shutdown();
}

TEST_F(BrainSaveTest, TheSavedGameSceneActorCountComesBackFromTheActorsMadeAgain)
{
    // Two trees with a game-scene actor each: the saved flags carry a count of 2, which the
    // reader clears so that the two actors made again count 2 once more, not 4.
    Configs()[T_D].bGS2Actor = true;
    m_pxBrain->PushBehaviourOfType(T_D, false);
    m_pxBrain->PushBehaviourOfType(T_A, false);
    m_pxBrain->PushBehaviourOfType(T_D, false);
    ASSERT_EQ(m_pxBrain->GetGS2ActorCount(), 2u);
    const std::vector<u8> aucSaved = Save(*m_pxBrain);
    u32 uSavedFlags = 0;
    // The flags are the second u32 of the block, after the version. The count sits in bits 8 to
    // 15, so two actors appear there as 0x0200.
    std::memcpy(&uSavedFlags, aucSaved.data() + 4, 4);
    EXPECT_EQ((uSavedFlags >> 8) & 0xFFu, 2u);

    SaveBrain xLoaded(&m_xLoadOwner);
    EXPECT_EQ(Load(xLoaded, aucSaved), aucSaved.size());
    EXPECT_EQ(Stack(xLoaded), (std::vector<u32>{T_D, T_A, T_D}));
    EXPECT_EQ(xLoaded.GetGS2ActorCount(), 2u);
    EXPECT_EQ(xLoaded.GetFlags(), m_pxBrain->GetFlags());
}

TEST_F(BrainSaveTest, OlderVersionsSetTheirFlagsAndReadTheirSequenceFields)
{
    // uSavedFlags is what the block holds and uFlags what the brain must have after loading.
    // bTimeAlwaysThere marks the versions that store a time even when no sequence is running.
    struct Case
    {
        u32 uVersion;
        u32 uSavedFlags;
        u32 uFlags;
        bool bTimeAlwaysThere;
    };
    // The reader fills in flags that a version did not have yet: below 16 it sets
    // FLAG_SAVE_BEHAVIOURS, and below 15 FLAG_GS2_START_OPTION as well.
    const Case axCases[] = {
        {16, 0x0u, 0x0u, false},
        {15, 0x0u, Vesk_Brain::FLAG_SAVE_BEHAVIOURS, false},
        {14, 0x0u, Vesk_Brain::FLAG_SAVE_BEHAVIOURS | Vesk_Brain::FLAG_GS2_START_OPTION, false},
        {13, 0x0u, Vesk_Brain::FLAG_SAVE_BEHAVIOURS | Vesk_Brain::FLAG_GS2_START_OPTION, true},
        {12, 0x0u, Vesk_Brain::FLAG_SAVE_BEHAVIOURS | Vesk_Brain::FLAG_GS2_START_OPTION, true},
        // The game-scene actor count (bits 8 to 15) is counted again as behaviours are made.
        {16, 0x0200u | Vesk_Brain::FLAG_PAUSED, Vesk_Brain::FLAG_PAUSED, false},
    };
    for (const Case& x : axCases)
    {
        BytesBrainSave xBytes;
        // Version, flags, start node, tree key, no physics types, no behaviours and no sequence
        // make 28 bytes. Version 13 adds the time for 32, and version 12 two more fields for 40. A
        // field read too many or too few shows in the position compared below.
        xBytes.U32(x.uVersion).U32(x.uSavedFlags).U32(999).U32(0).U32(0).U32(0).U32(uNONE);
        if (x.bTimeAlwaysThere)
            xBytes.F32(0.0f);
        if (x.uVersion == 12)
            xBytes.U32(0).U32(uNONE);
        const std::vector<u8> auc = xBytes.Take();
        SaveBrain xBrain(&m_xLoadOwner);
        EXPECT_EQ(Load(xBrain, auc), auc.size()) << x.uVersion;
        EXPECT_EQ(xBrain.GetFlags(), x.uFlags) << x.uVersion;
        EXPECT_EQ(xBrain.GetGS2ActorCount(), 0u);
    }

    // These are the versions just outside the range 12 to 16 that is read above. The reader must
    // stop after the four version bytes, so the flags of 0xFFFFFFFF that follow never reach the
    // brain.
    for (u32 uVersion : {17u, 11u})
    {
        Kelto_TestAssertCapture xReports;
        SaveBrain xBrain(&m_xLoadOwner);
        const std::vector<u8> auc = BytesBrainSave().U32(uVersion).U32(0xFFFFFFFF).U32(1).Take();
        EXPECT_EQ(Load(xBrain, auc), 4u) << uVersion;
        EXPECT_EQ(xBrain.GetFlags(), (u32)Vesk_Brain::INITIAL_FLAGS);
        EXPECT_FALSE(xBrain.WasSavedStateReadWhole()) << "the owner cannot find what follows";
        EXPECT_TRUE(xReports.Has(uVersion == 17 ? "Vesk_Brain::ReadFromChunkStream - unhandled chunk version (17)"
                                                : "old chunk version (11), may only be handled in tools"));
    }
}

TEST_F(BrainSaveTest, ARunningSequenceResumesWithItsElapsedTime)
{
    m_xSequences.m_xLengths[77] = 10.0f;
    Frame(0.5);
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    m_pxBrain->StartAnimSequence(77, true, Kelto_Vector_3(3.0f, 4.0f, 5.0f), xIdentity);
    ASSERT_EQ(m_pxBrain->GetAnimSequence().m_uAnimTemplateSequenceID, 77u);
    Frame(0.1);
    Frame(0.1);
    const f32 fElapsed = Vesk_Brain::GetAnimClock() - m_pxBrain->GetAnimSequence().m_fStartTimer;
    const std::vector<u8> auc = Save(*m_pxBrain);
    // The clock moves on between saving and loading. A start time restored as an absolute value
    // would count this frame as elapsed, so the reader has to set the start back from the clock as
    // it is at loading.
    Frame(0.2);
    SaveBrain xLoaded(&m_xLoadOwner);
    Load(xLoaded, auc);
    EXPECT_EQ(xLoaded.GetAnimSequence().m_uAnimTemplateSequenceID, 77u);
    EXPECT_FLOAT_EQ(Vesk_Brain::GetAnimClock() - xLoaded.GetAnimSequence().m_fStartTimer, fElapsed);
    EXPECT_EQ(xLoaded.GetAnimSequence().m_xPosition, Kelto_Vector_3(3.0f, 4.0f, 5.0f));
    // The true passed as second argument to StartAnimSequence comes back as FLAG_OPTION, and no
    // other flag is set.
    EXPECT_EQ(xLoaded.GetAnimSequence().m_uFlags, (u32)Vesk_GS2_AnimSequenceData::FLAG_OPTION);
}

TEST_F(BrainSaveTest, ABrokenTreeEndsTheBlockAndKeepsTheTreesBeforeIt)
{
    m_pxBrain->PushBehaviourOfType(T_A, false);
    // The first tree's bytes come from a real behaviour's own writer, so only the second tree can
    // be the cause of the failure.
    Kelto_Chunk_Memory_Stream xTree(0, true);
    m_pxBrain->GetTopBehaviour()->WriteTreeToChunkStream(xTree);
    const std::vector<u8> aucTree(xTree.GetBuffer(), xTree.GetBuffer() + xTree.GetPosition());
    // The second tree is of a type no brain makes; a sequence follows that must not be read.
    const std::vector<u8> auc = BytesBrainSave()
                                    .U32(16)
                                    .U32(Vesk_Brain::FLAG_SAVE_BEHAVIOURS)
                                    .U32(999)
                                    .U32(0)
                                    .U32(0)
                                    .U32(2)
                                    .Add(aucTree)
                                    .U32(0)
                                    .U32(4999)
                                    .U32(0)
                                    .U32(0)
                                    .U32(33)
                                    .Take();
    Kelto_TestAssertCapture xReports;
    SaveBrain xLoaded(&m_xLoadOwner);
    Load(xLoaded, auc);
    EXPECT_EQ(Stack(xLoaded), std::vector<u32>{T_A});
    EXPECT_EQ(xLoaded.GetAnimSequence().m_uAnimTemplateSequenceID, uNONE);
    EXPECT_TRUE(xReports.Has("behaviour tree 2 of 2 failed to read"));
    EXPECT_FALSE(xLoaded.WasSavedStateReadWhole());

    // Counts the data cannot hold are refused before anything is made.
    for (u32 uPhysicsTypes : {0x40000000u, 0u})
    {
        // 0x40000000 entries of four bytes are 0x100000000 bytes, which wraps to 0 in 32 bits, so
        // a check that multiplied in a u32 would let the count through. In the second round the
        // physics types are none, and the reader gets as far as the behaviour count of 0x7FFFFFFF.
        Kelto_TestAssertCapture xCounts;
        SaveBrain xBrain(&m_xLoadOwner);
        Load(xBrain, BytesBrainSave().U32(16).U32(0).U32(999).U32(0).U32(uPhysicsTypes).U32(0x7FFFFFFF).U32(uNONE).Take());
        EXPECT_TRUE(xCounts.Has(uPhysicsTypes ? "physics-type count" : "behaviour count"));
        EXPECT_TRUE(Stack(xBrain).empty());
        EXPECT_FALSE(xBrain.PopPhysicsType());
    }
    xLoaded.Shutdown();
}

TEST_F(BrainSaveTest, SequencesStartedDuringAnUpdateWaitForItsEnd)
{
    // The entity has the GUID of the fixture's owner, so what the brain announces to its owner
    // arrives here.
    m_pxEntity = new OwnerEntity(12345);
    m_xSequences.m_xLengths[5] = 2.0f;
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    const Kelto_Vector_3 xNoAnchor(Vesk_Brain::fNO_ANCHOR, 0.0f, 0.0f);

    // With this flag set, starting and stopping are only noted. A pending start already answers as
    // if it ran: the sequence is not finished, and its whole length of 2 seconds is left.
    m_pxBrain->Set(Vesk_Brain::FLAG_UPDATING_BEHAVIOURS, true);
    m_pxBrain->StartAnimSequence(5, false, xNoAnchor, xIdentity);
    EXPECT_FALSE(m_pxBrain->IsAnimSequenceFinished(5)) << "pending to start";
    EXPECT_FLOAT_EQ(m_pxBrain->GetAnimSequenceTimeLeft(), 2.0f);
    // There is a single pending operation, so the stop takes the place of the start. After
    // DoOnEndUpdate one announcement has gone out, with uNONE, and sequence 5 was never announced.
    m_pxBrain->StopAnimSequence();
    m_pxBrain->Set(Vesk_Brain::FLAG_UPDATING_BEHAVIOURS, false);
    EXPECT_EQ(m_pxBrain->GetPendingAnimSequenceOperation(), (s32)Vesk_Brain::ANIM_SEQUENCE_STOP);
    m_pxBrain->DoOnEndUpdate();
    Deliver();
    ASSERT_EQ(m_pxEntity->m_axSent.size(), 1u);
    EXPECT_EQ(m_pxEntity->m_axSent[0].uID, uNONE);
    EXPECT_EQ(m_pxBrain->GetPendingAnimSequenceOperation(), 0);

    // Started at once without an anchor: the root transform places it, and the owner's physics
    // type 3 sets bit 2 when it is sent.
    m_xSequences.m_bHasRoot = true;
    m_xOwner.m_iPhysicsType = 3;
    m_pxBrain->StartAnimSequence(5, false, xNoAnchor, xIdentity);
    Deliver();
    EXPECT_EQ(m_pxBrain->GetAnimSequence().m_xPosition, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(m_pxEntity->m_axSent.size(), 2u);
    EXPECT_EQ(m_pxEntity->m_axSent[1].uID, 5u);
    EXPECT_EQ(m_pxEntity->m_axSent[1].uFlags, (u32)Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED);
    EXPECT_FALSE(m_pxBrain->IsAnimSequenceFinished(5));
    // An ID other than the running one counts as finished, so a caller waiting on a replaced
    // sequence does not wait for good.
    EXPECT_TRUE(m_pxBrain->IsAnimSequenceFinished(6));

    // Refresh announces it again with bit 2 as the physics type is now.
    m_xOwner.m_iPhysicsType = 2;
    m_pxBrain->Refresh();
    Deliver();
    ASSERT_EQ(m_pxEntity->m_axSent.size(), 3u);
    EXPECT_EQ(m_pxEntity->m_axSent[2].uFlags, 0u);

    // An unregistered ID stops the sequence.
    m_pxBrain->StartAnimSequence(99, false, xNoAnchor, xIdentity);
    EXPECT_EQ(m_pxBrain->GetAnimSequence().m_uAnimTemplateSequenceID, uNONE);
    EXPECT_EQ(m_pxBrain->GetAnimSequence().m_fStartTimer, Vesk_GS2_AnimSequenceData::fNOT_STARTED);
    Kelto_Vector_3 xPosition(9.0f, 9.0f, 9.0f);
    Kelto_Quat xOrientation;
    // With no sequence running the call succeeds and gives the origin, overwriting the 9s put in
    // beforehand. Compare a running sequence whose ID has left the registry, for which the call
    // answers false.
    EXPECT_TRUE(m_pxBrain->GetAnimSequenceTransform(xPosition, xOrientation));
    EXPECT_EQ(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_pxBrain->GetAnimSequenceLength(99), 0.0f);
}

TEST_F(BrainSaveTest, ASequenceWithAnEndlessItemNeverFinishes)
{
    m_xSequences.m_xLengths[8] = Vesk_Brain::fENDLESS;
    m_xSequences.m_xLengths[9] = 0.5f;
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    m_pxBrain->StartAnimSequence(8, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity);
    EXPECT_EQ(m_pxBrain->GetAnimSequenceLength(8), Vesk_Brain::fENDLESS);
    // Twenty frames of 0.1 are about 2 seconds, which a length of fENDLESS must outlast without
    // ever being taken as an ordinary number of seconds.
    for (int i = 0; i < 20; ++i)
        Frame(0.1);
    EXPECT_FALSE(m_pxBrain->IsAnimSequenceFinished(8));

    m_pxBrain->StartAnimSequence(9, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity);
    EXPECT_FALSE(m_pxBrain->IsAnimSequenceFinished(9));
    for (int i = 0; i < 6; ++i)
        Frame(0.1);
    EXPECT_TRUE(m_pxBrain->IsAnimSequenceFinished(9));
    // Six frames of 0.1 pass the length of 0.5 by about 0.1. The time left is not held at zero but
    // goes negative.
    EXPECT_LT(m_pxBrain->GetAnimSequenceTimeLeft(), 0.0f);
    // A sequence that is no longer registered counts as finished.
    m_xSequences.m_xLengths.erase(9);
    // Sequence 8 has to be registered when it starts and is removed only afterwards, since
    // starting an unregistered ID would merely stop the current sequence and not reach this case.
    m_pxBrain->StartAnimSequence(8, false, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xIdentity);
    m_xSequences.m_xLengths.erase(8);
    EXPECT_TRUE(m_pxBrain->IsAnimSequenceFinished(8));
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    EXPECT_FALSE(m_pxBrain->GetAnimSequenceTransform(xPosition, xOrientation));
}
} // namespace
