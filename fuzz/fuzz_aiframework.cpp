// The AI framework's readers from arbitrary bytes; the first byte chooses the reader:
// 0: "VKBT" chunk data (the second byte's bit 0 the import flag, bit 1 a bad chunk version);
//    every tree registered is released after the input;
// 1: "VKBB" chunk data;
// 2: one behaviour-tree record; a record that reads whole is written back and must read back
//    the same;
// 3: a meta value, written back and read again to the same bytes;
// 4: a brain's save block, read into a fresh brain whose factory knows three behaviour classes
//    of the three pool size classes, then written; no pool element may be left behind;
// 5: a standard knowledge system's sense blocks; every knowledge record must go back to the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/chunksystem/vesk_chunk_behaviourtrees.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/knowledge/vesk_knowledge_standard.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
// Pads a behaviour so that its size is about SIZE, which lets one template supply classes of
// different sizes. SIZE must be greater than sizeof(Vesk_Behaviour): the subtraction is unsigned,
// so a smaller SIZE would wrap to an enormous array bound and not compile.
template <u32 SIZE> class SizedBehaviour : public Vesk_Behaviour
{
public:
    SizedBehaviour(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    ~SizedBehaviour() override {}
    u8 m_aucPad[SIZE - sizeof(Vesk_Behaviour)];
};

// A brain whose factory knows types 1, 2 and 3 and no other, so that behaviours read from
// arbitrary bytes can really be built.
class FuzzBrain : public Vesk_Brain
{
public:
    using Vesk_Brain::Vesk_Brain;
    // The size given here must match the class CreateBehaviourHere builds for the same type. That
    // method gets only a pointer, so a larger class there would be constructed past the end of
    // memory sized by this answer. Change both switches together.
    u32 GetBehaviourSize(u32 uType) override
    {
        switch (uType)
        {
        case 1: return sizeof(SizedBehaviour<96>);
        case 2: return sizeof(SizedBehaviour<200>);
        case 3: return sizeof(SizedBehaviour<1000>);
        default: return 0;
        }
    }
    // Builds in place with global placement new, so nothing is allocated here and the caller keeps
    // the memory. An unknown type leaves the memory untouched and gives null, matching the size of
    // 0 above.
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        switch (uType)
        {
        case 1: return ::new (pMemory) SizedBehaviour<96>(uType, this);
        case 2: return ::new (pMemory) SizedBehaviour<200>(uType, this);
        case 3: return ::new (pMemory) SizedBehaviour<1000>(uType, this);
        default: return nullptr;
        }
    }
};

// Shared by every FuzzBrain, including the one in WriteSeeds, so it must exist before the seeds
// are written and outlive each brain.
Vesk_TestNullBrainOwner* g_pxOwner = nullptr;

// Looks at the behaviours in two ways, by the brain's live counts and by the pools' own state, so
// a count that drifts from its pool also traps. Call it only once no brain holds behaviours.
void RequirePoolsEmpty()
{
    const u32 uLive =
        Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() + Vesk_Brain::GetNumLargeBehaviours();
    if (uLive != 0 || !Vesk_Brain::GetSmallPool()->IsEmpty() || !Vesk_Brain::GetMediumPool()->IsEmpty() ||
        !Vesk_Brain::GetLargePool()->IsEmpty())
        __builtin_trap();
}

void ReadTreesChunk(const uint8_t* pucData, size_t uSize)
{
    // The flag byte is read below without a further check, so an empty body has to stop here.
    if (uSize < 1)
        return;
    Vesk_Chunk_BehaviourTrees xChunk;
    // The declared size is the 16 header bytes plus the body without its flag byte: with uSize 10
    // it is 25. A flag byte of 3 sets both the version and the last header field to 1.
    xChunk.m_xHeader = {KELTO_CHUNK_ID('V', 'K', 'B', 'T'), (s32)(16 + uSize - 1), (pucData[0] & 2u) ? 1u : 0u,
                        pucData[0] & 1u};
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { xChunk.Process(s); });
    // Shutting down drops what the chunk registered. The system must then be started again,
    // because the next input expects it running and initialisation happens otherwise only once, in
    // LLVMFuzzerInitialize.
    Vesk_BehaviourTree_System::Shutdown();
    Vesk_BehaviourTree_System::Initialise();
}

void ReadBlackboardsChunk(const uint8_t* pucData, size_t uSize)
{
    Vesk_Chunk_Blackboards xChunk;
    // Unlike the tree chunk, the flag is not a separate byte: bit 0 of the first body byte
    // supplies it and the reader still sees that byte as data. An empty body gives flag 0 without
    // touching pucData.
    xChunk.m_xHeader = {KELTO_CHUNK_ID('V', 'K', 'B', 'B'), (s32)(16 + uSize), 0, uSize ? pucData[0] & 1u : 0u};
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xChunk.Process(s); });
    // The templates stay registered until a blackboard system resets them; none is installed
    // here, so each input's are freed before the next.
    Kelto_Blackboard_System xSystem;
    xSystem.ResetThis();
}

void ReadTreeRecord(const uint8_t* pucData, size_t uSize)
{
    Vesk_BehaviourTree xTree;
    bool bOk = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bOk = xTree.ReadFromChunkStream(s); });
    // A record that fails to read has nothing to compare, and xTree's destructor disposes of
    // whatever was built.
    if (!bOk)
        return;
    // The tree's own output is the reference, not the input, so bytes the reader ignored or
    // normalised don't count as a difference.
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xTree.WriteToChunkStream(s); });
    Vesk_BehaviourTree xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xAgain.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xAgain.WriteToChunkStream(s); });
}

void ReadMetaValue(const uint8_t* pucData, size_t uSize)
{
    Vesk_MetaValue xValue;
    // The reader's outcome is not looked at, so even a value read from too few bytes has to
    // survive the round trip.
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xValue.ReadFromChunkStream(s); });
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xValue.WriteToChunkStream(s); });
    Vesk_MetaValue xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            xAgain.ReadFromChunkStream(s);
            // No result is taken from the meta value's reader, so the round trip always counts the
            // read as good and rests on the bytes alone.
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { xAgain.WriteToChunkStream(s); });
}

void ReadBrainBlock(const uint8_t* pucData, size_t uSize)
{
    {
        // The inner block ends the brain's life before the pools are checked; with the check
        // inside it, a behaviour freed by the destructor would look like a leak.
        FuzzBrain xBrain(g_pxOwner);
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xBrain.ReadFromChunkStream(s); });
        // The bytes are thrown away. The call is there to run the writer over whatever state the
        // reader left.
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xBrain.WriteToChunkStream(s); });
        xBrain.UnregisterUpdateCallback();
        xBrain.RemoveAllBehaviours();
    }
    RequirePoolsEmpty();
}

void ReadSenses(const uint8_t* pucData, size_t uSize)
{
    {
        Vesk_Knowledge_System_Standard xSystem;
        xSystem.Initialise();
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xSystem.ReadFromChunkStream(s); });
        // Steps the senses between reading and writing, so the writer meets records that an update
        // has already worked on.
        xSystem.Update(0.5f);
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xSystem.WriteToChunkStream(s); });
        // Comes before the count below is checked, and the block also ends the system's lifetime
        // first.
        xSystem.Shutdown();
    }
    if (Vesk_Knowledge_Standard::GetNumAllocated() != 0)
        __builtin_trap();
}

// Puts the reader's number in front of a seed body, where LLVMFuzzerTestOneInput looks for it.
std::vector<u8> WithKind(u8 ucKind, const std::vector<u8>& aucBytes)
{
    std::vector<u8> auc(1, ucKind);
    auc.insert(auc.end(), aucBytes.begin(), aucBytes.end());
    return auc;
}

void WriteSeeds()
{
    Vesk_BehaviourTree xTree;
    xTree.SetKey(0x1234);
    Vesk_BehaviourParams* pxRoot = new Vesk_BehaviourParams(1, 5);
    pxRoot->AddChild(new Vesk_BehaviourParams(1, 6));
    // The nodes are handed over to the tree and are not deleted here.
    xTree.AdoptNodes(pxRoot);
    const std::vector<u8> aucTree = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xTree.WriteToChunkStream(s); });
    // The first 0 is the flag byte ReadTreesChunk strips: good version, no import flag. The next
    // four bytes are a little-endian 1 ahead of the single tree record.
    std::vector<u8> aucChunk = {0, 1, 0, 0, 0};
    aucChunk.insert(aucChunk.end(), aucTree.begin(), aucTree.end());
    kelto_fuzz::WriteSeed("vkbt", WithKind(0, aucChunk));
    kelto_fuzz::WriteSeed("tree", WithKind(2, aucTree));

    Vesk_MetaValue xMeta(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type());
    xMeta.SetPropertyHash(0, 0xABCD);
    kelto_fuzz::WriteSeed("metavalue", WithKind(3, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                    xMeta.WriteToChunkStream(s);
                                                })));

    // Types 1 and 3 put a 96-byte and a 1000-byte behaviour in the seed, so its block covers two
    // different sizes.
    FuzzBrain xBrain(g_pxOwner);
    xBrain.PushBehaviourOfType(1, false);
    xBrain.PushBehaviourOfType(3, false);
    xBrain.PushPhysicsType(2);
    kelto_fuzz::WriteSeed("brain", WithKind(4, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                xBrain.WriteToChunkStream(s);
                                            })));
    // Gives the pool elements back, since RequirePoolsEmpty would otherwise blame the first brain
    // input for them.
    xBrain.RemoveAllBehaviours();

    Vesk_Knowledge_System_Standard xSystem;
    xSystem.Initialise();
    xSystem.GetTouch()->SetFactors(1.0f, 1.0f);
    xSystem.GetTouch()->NewTouchData(7, 1, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 2,
                                     1.0f, 1.0f);
    kelto_fuzz::WriteSeed("senses", WithKind(5, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                 xSystem.WriteToChunkStream(s);
                                             })));
    xSystem.Shutdown();
}

// Runs at exit. The trees and the brain's static pools go last, after the owner that brains point
// to.
void Release()
{
    delete g_pxOwner;
    g_pxOwner = nullptr;
    Vesk_BehaviourTree_System::Shutdown();
    Vesk_Brain::ShutdownStatic();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The brain's statics, the tree system and the owner come before StartTarget, because
    // WriteSeeds builds a tree and a brain from them.
    Vesk_Brain::InitialiseStatic();
    Kelto_Scheduler::Initialise();
    Vesk_BehaviourTree_System::Initialise();
    g_pxOwner = new Vesk_TestNullBrainOwner;
    std::atexit(&Release);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Taking the remainder lets every byte value choose a reader: 8 % 6 is 2, a tree record. The
    // default case is 5, the senses.
    switch (pucData[0] % 6)
    {
    case 0: ReadTreesChunk(pucData + 1, uSize - 1); break;
    case 1: ReadBlackboardsChunk(pucData + 1, uSize - 1); break;
    case 2: ReadTreeRecord(pucData + 1, uSize - 1); break;
    case 3: ReadMetaValue(pucData + 1, uSize - 1); break;
    case 4: ReadBrainBlock(pucData + 1, uSize - 1); break;
    default: ReadSenses(pucData + 1, uSize - 1); break;
    }
    return 0;
}
