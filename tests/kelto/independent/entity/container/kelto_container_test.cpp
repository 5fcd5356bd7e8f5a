/*
 * Checks how container definitions are read from chunk streams and what the loaded parts then
 * answer. Most tests build a record by hand as a run of << writes, usually with the version first
 * and the base block, which holds the hash, written by WriteBase, and hand it to ReadPart or a
 * Reader. The stream carries no field names, so the order and width of the writes are the format
 * under test. Kelto_TestAssertCapture gathers the reports, so a test can check both their text and
 * their number. The kinds of a collection's children come from the container system, so that test
 * loads definitions there first.
 */
#include "kelto/independent/entity/container/kelto_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_container.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
class ContainerKindsTest : public ContainerFixture
{
};

// One row of the round trip. The setter has to choose a value that differs from the default, or
// the check would pass even if the field were missing from the record.
struct KindCase
{
    u32 uClassification;
    std::function<void(Kelto_Container&)> fnSet;
    // The field the setter changed, read back.
    std::function<bool(const Kelto_Container&)> fnCheck;
};

template <class T> T& As(Kelto_Container& x) { return static_cast<T&>(x); }
template <class T> const T& As(const Kelto_Container& x) { return static_cast<const T&>(x); }

// The chunk reader's answer for one CONA chunk whose body is given.
bool ProcessContainerChunk(u32 uVersionWord, const std::vector<u8>& aucBody)
{
    // The size word covers the 16 header bytes as well as the body, so a 20-byte body gives 36.
    // The version word holds two numbers, the definition version in its upper half and the chunk
    // version in its lower half.
    const u32 auHeader[4] = {KELTO_CHUNK_ID('C', 'O', 'N', 'A'), (u32)(16 + aucBody.size()), uVersionWord, 0};
    Reader xReader(aucBody);
    return Kelto_Chunk_Container::FromHeader(auHeader).Process(xReader.m_xStream);
}
} // namespace

// Each kind is written, read into a fresh object and written again. The row's own check proves
// that one field arrived; comparing the two byte runs covers written fields no row looks at.
TEST_F(ContainerKindsTest, EveryKindReadsBackWhatItsWriterWrote)
{
    // Some rows read back through a derived answer: a mass of 4 must give an inverse mass of 0.25,
    // and blocker flags of 2 must make both waypoint queries true.
    const std::vector<KindCase> axCases = {
        {KeltoContainerClass_Mesh, [](Kelto_Container& x) { As<Kelto_Container_Mesh>(x).m_fFloatD = 7.5f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Mesh>(x).m_fFloatD == 7.5f; }},
        {KeltoContainerClass_SoundEvent, [](Kelto_Container& x) { As<Kelto_Container_SoundEvent>(x).m_uSoundFlags = 0xB; },
         [](const Kelto_Container& x) { return As<Kelto_Container_SoundEvent>(x).m_uSoundFlags == 0xBu; }},
        {KeltoContainerClass_Collection, [](Kelto_Container& x) { As<Kelto_Container_Collection>(x).GetChildren().Reserve(2);
                                                                  As<Kelto_Container_Collection>(x).GetChildren().PushBack(HASH_B); },
         [](const Kelto_Container& x) { return As<Kelto_Container_Collection>(x).GetChildHash(0) == HASH_B; }},
        {KeltoContainerClass_Attachment, [](Kelto_Container& x) { As<Kelto_Container_Attachment>(x).m_uAttachmentFlags = 0xA; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Attachment>(x).m_uAttachmentFlags == 0xAu; }},
        {KeltoContainerClass_PFX, [](Kelto_Container& x) { As<Kelto_Container_PFX>(x).m_fValue = 2.5f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_PFX>(x).m_fValue == 2.5f; }},
        {KeltoContainerClass_Corona, [](Kelto_Container& x) { As<Kelto_Container_Corona>(x).m_xParam.m_uMode = 3; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Corona>(x).m_xParam.m_uMode == 3u; }},
        {KeltoContainerClass_LightShaft, [](Kelto_Container& x) { As<Kelto_Container_LightShaft>(x).m_xParam.m_fH = 4.0f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_LightShaft>(x).m_xParam.m_fH == 4.0f; }},
        {KeltoContainerClass_Projector, [](Kelto_Container& x) { As<Kelto_Container_Projector>(x).m_xParam.m_uProjectorFlags = 0x0105; },
         // Current records keep their flags as they are.
         [](const Kelto_Container& x) { return As<Kelto_Container_Projector>(x).m_xParam.m_uProjectorFlags == 0x0105u; }},
        {KeltoContainerClass_Photon, [](Kelto_Container& x) { As<Kelto_Container_Photon>(x).m_xParam.m_uValueE = 9; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Photon>(x).m_xParam.m_uValueE == 9u; }},
        {KeltoContainerClass_Strobe, [](Kelto_Container& x) { As<Kelto_Container_Strobe>(x).m_afValues[3] = 0.25f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Strobe>(x).m_afValues[3] == 0.25f; }},
        {KeltoContainerClass_GraphColour, [](Kelto_Container& x) {
             As<Kelto_Container_GraphColour>(x).m_xParam.m_xScalarCurve.SetLinear(2, 0.0f, 3.0f, 0.0f, 1.0f); },
         [](const Kelto_Container& x) { return As<Kelto_Container_GraphColour>(x).m_xParam.m_xScalarCurve.GetNumberOfDiscreteSamples() > 0; }},
        {KeltoContainerClass_Health, [](Kelto_Container& x) { As<Kelto_Container_Health>(x).m_fDamagePassThrough = 0.5f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Health>(x).m_fDamagePassThrough == 0.5f; }},
        {KeltoContainerClass_Physics, [](Kelto_Container& x) { As<Kelto_Container_Physics>(x).m_xParam.m_fMass = 4.0f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_Physics>(x).m_xParam.GetInverseMass() == 0.25f; }},
        {KeltoContainerClass_Blueprint, [](Kelto_Container& x) { As<Kelto_Container_Blueprint>(x).m_uBlueprintTypeHash = 0x77; },
         [](const Kelto_Container& x) { return x.GetBlueprintType() == 0x77u; }},
        {KeltoContainerClass_RadialForce, [](Kelto_Container& x) { As<Kelto_Container_RadialForce>(x).m_fFloatB = 1.5f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_RadialForce>(x).m_fFloatB == 1.5f; }},
        {KeltoContainerClass_LinearForce, [](Kelto_Container& x) { As<Kelto_Container_LinearForce>(x).m_fValueC = 6.0f; },
         [](const Kelto_Container& x) { return As<Kelto_Container_LinearForce>(x).m_fValueC == 6.0f; }},
        {KeltoContainerClass_TwoBodyConstraint, [](Kelto_Container& x) { As<Kelto_Container_TwoBodyConstraint>(x).m_uSecondBodyHash = HASH_C; },
         [](const Kelto_Container& x) { return As<Kelto_Container_TwoBodyConstraint>(x).m_uSecondBodyHash == HASH_C; }},
        {KeltoContainerClass_OneBodyConstraint, [](Kelto_Container& x) { As<Kelto_Container_OneBodyConstraint>(x).m_xParam.m_uConstraintFlags = 0x41; },
         [](const Kelto_Container& x) { return As<Kelto_Container_OneBodyConstraint>(x).m_xParam.m_uConstraintFlags == 0x41u; }},
        {KeltoContainerClass_WaypointBlocker, [](Kelto_Container& x) { As<Kelto_Container_WaypointBlocker>(x).m_uBlockerFlags = 2; },
         [](const Kelto_Container& x) { return x.BlocksWaypointsDirectly() && x.BlocksWaypoints(); }},
    };
    ASSERT_EQ(axCases.size(), 19u);
    for (const KindCase& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.uClassification);
        Kelto_TestAssertCapture xReports;
        std::unique_ptr<Kelto_Container> pxWritten(Kelto_ContainerRegistry::CreateContainer(rxCase.uClassification));
        ASSERT_NE(pxWritten, nullptr);
        pxWritten->SetHash(HASH_A);
        pxWritten->SetBlueprintHash(0x1234);
        rxCase.fnSet(*pxWritten);
        const std::vector<u8> aucRecord = Record(*pxWritten);
        std::unique_ptr<Kelto_Container> pxRead(Kelto_ContainerRegistry::CreateContainer(rxCase.uClassification));
        Reader xReader(aucRecord);
        EXPECT_TRUE(pxRead->ReadFromChunkStream(xReader.m_xStream));
        EXPECT_EQ(xReader.GetPosition(), aucRecord.size()) << "the record is read to its end";
        EXPECT_EQ(pxRead->GetHash(), HASH_A);
        EXPECT_EQ(pxRead->GetBlueprintHash(), 0x1234u);
        EXPECT_TRUE(rxCase.fnCheck(*pxRead));
        EXPECT_EQ(Record(*pxRead), aucRecord);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

TEST_F(ContainerKindsTest, OldMeshFlagsAreConvertedWithTheirBlendSwitches)
{
    struct Case
    {
        u32 uOldFlags;
        s32 iFlags;
        bool bTween;
        bool bAnimatedTween;
    };
    // All three results share the low bits 0xD. For 0x80 nothing is added to them, and the old
    // flag shows in the switches instead: m_bTween is off and m_bAnimatedTween on, the reverse of
    // the other two.
    for (const Case& x : {Case{0x203, 0x01C1000D, true, false}, Case{0x80, 0x0000000D, false, true},
                          Case{0x4, 0x0002000D, true, false}})
    {
        SCOPED_TRACE(x.uOldFlags);
        auto pxMesh = ReadPart<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, Bytes([&](Kelto_Chunk_Stream& s) {
            // Version 0 has five words between its version and the base block, with no floats,
            // sharing key or values C and D. Those members must therefore come out at fixed
            // values, such as 1.0 for m_fFloatA and 0xFFFFFFFF for m_uValueC.
            s << (s32)0 << 0x11u << 0x22u << x.uOldFlags << 0x33u << 0x44u;
            WriteBase(s, HASH_A);
        }));
        EXPECT_EQ(pxMesh->m_iAnimationFlags, x.iFlags);
        EXPECT_EQ(pxMesh->m_bTween, x.bTween);
        EXPECT_EQ(pxMesh->m_bAnimatedTween, x.bAnimatedTween);
        EXPECT_EQ(pxMesh->m_uWordA, 0x33u);
        EXPECT_EQ(pxMesh->m_uMeshFlags, 0x44u);
        EXPECT_EQ(pxMesh->m_uAnimationSharingKey, 0u);
        EXPECT_EQ(pxMesh->m_uValueC, 0xFFFFFFFFu);
        EXPECT_EQ(pxMesh->m_fFloatA, 1.0f);
        EXPECT_EQ(pxMesh->m_fFloatC, 0.0f);
        EXPECT_EQ(pxMesh->GetHash(), HASH_A);
    }
    // Version 3 has the sharing key and values C and D after its floats.
    auto pxMesh = ReadPart<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, Bytes([](Kelto_Chunk_Stream& s) {
        // The same five words come first, then two floats, the key 0x55 and the values 6 and 7.
        // Bit 16 is the sole mesh flag set, and with it the mesh blocks waypoints without finding
        // blocked ones.
        s << (s32)3 << 0x11u << 0x22u << 0u << 0x33u << (u32)(1u << 16) << 2.0f << 3.0f << 0x55u << 6u << 7u;
        WriteBase(s, HASH_B);
    }));
    EXPECT_EQ(pxMesh->m_fFloatB, 3.0f);
    EXPECT_EQ(pxMesh->m_uAnimationSharingKey, 0x55u);
    EXPECT_EQ(pxMesh->m_uValueD, 7u);
    EXPECT_EQ(pxMesh->GetHash(), HASH_B);
    EXPECT_TRUE(pxMesh->BlocksWaypoints());
    EXPECT_FALSE(pxMesh->FindsBlockedWaypoints());
}

TEST_F(ContainerKindsTest, OldAttachmentsTakeTheirSwitchesAndTheOffsetBitFollowsTheTransform)
{
    struct Case
    {
        Kelto_Vector_3 xOffset;
        u32 uFlags;
    };
    // Both rows store the two switches as true, which accounts for 0x6. Bit 0 is worked out from
    // the transform: the offset of 1 makes it 0x7, while a zero offset with the unit rotation
    // leaves it clear.
    for (const Case& x : {Case{Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0x7u}, Case{Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0x6u}})
    {
        auto pxAttachment = ReadPart<Kelto_Container_Attachment>(KeltoContainerClass_Attachment, Bytes([&](Kelto_Chunk_Stream& s) {
            s << (s32)3 << HASH_B << x.xOffset << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f) << 0x99u << true << true;
            s.WriteAlignmentPadding();
            WriteBase(s, HASH_A);
        }));
        EXPECT_EQ(pxAttachment->m_uAttachmentFlags, x.uFlags);
        EXPECT_EQ(pxAttachment->m_uMarkerHash, 0x99u);
        EXPECT_EQ(pxAttachment->GetHash(), HASH_A) << "the padding is stepped over";
    }
    auto pxOld = ReadPart<Kelto_Container_Attachment>(KeltoContainerClass_Attachment, Bytes([](Kelto_Chunk_Stream& s) {
        // Version 0 ends at the rotation. Without a stored marker hash or switches both members
        // are 0, and there is no padding before the base block.
        s << (s32)0 << HASH_B << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        WriteBase(s, HASH_A);
    }));
    EXPECT_EQ(pxOld->m_uMarkerHash, 0u);
    EXPECT_EQ(pxOld->m_uAttachmentFlags, 0u);
    EXPECT_EQ(pxOld->GetHash(), HASH_A);
}

TEST_F(ContainerKindsTest, OldRecordsKeepTheirOwnBlueprintHashOverTheBaseBlocks)
{
    auto pxForce = ReadPart<Kelto_Container_RadialForce>(KeltoContainerClass_RadialForce, Bytes([](Kelto_Chunk_Stream& s) {
        // The part's own hash, 0x1234, comes before the base block's 0x5678 in the stream, so a
        // reader that simply let the later value win would end up with 0x5678.
        s << (s32)1 << 0x3u << 0x1234u << 2.0f;
        WriteBase(s, HASH_A, 0x5678);
    }));
    EXPECT_EQ(pxForce->GetBlueprintHash(), 0x1234u);
    EXPECT_EQ(pxForce->m_fFloatA, 2.0f);
    auto pxBlueprint = ReadPart<Kelto_Container_Blueprint>(KeltoContainerClass_Blueprint, Bytes([](Kelto_Chunk_Stream& s) {
        // Here the base block is written out by hand as version 0 and a hash, with no blueprint
        // hash of its own; reading it must leave 0x4321 in place.
        s << (s32)0 << 0x77u << 0x4321u << (s32)0 << HASH_B;
    }));
    EXPECT_EQ(pxBlueprint->GetBlueprintHash(), 0x4321u);
    EXPECT_EQ(pxBlueprint->GetHash(), HASH_B);
    EXPECT_EQ(pxBlueprint->GetBlueprintType(), 0x77u);
}

TEST_F(ContainerKindsTest, OldProjectorFlagsHealthAndPhysicsTakeTheirCorrectedValues)
{
    struct Case
    {
        u32 uStored;
        u32 uKept;
    };
    // The correction is no plain mask. 0x0007 loses its bit 1 along with the rest, but 0x0302
    // keeps the same bit, so whether a low bit is cleared depends on the other bits stored with
    // it.
    for (const Case& x : {Case{0x0105, 0x0100}, Case{0x0007, 0}, Case{0x0302, 0x0302}})
    {
        SCOPED_TRACE(x.uStored);
        Reader xReader(Bytes([&](Kelto_Chunk_Stream& s) {
            // A version 1 record: two words, 17 floats, 24 obsolete bytes, then the flags and two
            // more floats. The parameter block is read by itself, so no base block follows.
            s << (s32)1 << 1u << 2u;
            for (int i = 0; i < 14; ++i)
                s << 0.0f;
            s << 5.0f << 6.0f << 7.0f;
            // Filled with a value that is not zero, so that a reader which did not skip these
            // bytes would take wrong flags and fail the check.
            for (int i = 0; i < 6; ++i)
                s << 0xEEEEEEEEu;
            s << x.uStored << 8.0f << 9.0f;
        }));
        Kelto_Container_Projector_Param xParam;
        EXPECT_TRUE(xParam.ReadFromChunkStream(xReader.m_xStream));
        EXPECT_EQ(xParam.m_uProjectorFlags, x.uKept);
        EXPECT_EQ(xParam.m_fQ, 6.0f);
        EXPECT_EQ(xParam.m_fT, 9.0f) << "the 24 obsolete bytes are skipped";
    }
    auto pxHealth = ReadPart<Kelto_Container_Health>(KeltoContainerClass_Health, Bytes([](Kelto_Chunk_Stream& s) {
        s << (s32)0 << 50.0f << 80.0f;
        WriteBase(s, HASH_A);
    }));
    EXPECT_EQ(pxHealth->m_fDamagePassThrough, 1.0f);
    EXPECT_EQ(pxHealth->m_fMaximumHealth, 80.0f);
    EXPECT_EQ(pxHealth->GetHash(), HASH_A);
    Kelto_Container_Physics_Param xPhysics;
    // A mass of zero has no inverse; the result is 10, the inverse of 0.1, in place of a division
    // by zero.
    xPhysics.m_fMass = 0.0f;
    EXPECT_EQ(xPhysics.GetInverseMass(), 10.0f);
}

// A reader that meets an unknown version cannot know the layout after it and stops. The hash tells
// where: a kind that takes the base block straight after the version has HASH_A, one that keeps it
// for the end still has 0.
TEST_F(ContainerKindsTest, AnUnknownVersionStopsTheRecordBeforeOrAfterItsBaseBlock)
{
    // Kinds whose base block ends the record leave it unread; the four that begin with it have it.
    struct Case
    {
        u32 uClassification;
        bool bBaseFirst;
        const char* szClass;
    };
    for (const Case& x : {Case{KeltoContainerClass_Mesh, false, "Kelto_Container_Mesh"},
                          Case{KeltoContainerClass_Collection, false, "Kelto_Container_Collection"},
                          Case{KeltoContainerClass_LinearForce, true, "Kelto_Container_LinearForce"},
                          Case{KeltoContainerClass_TwoBodyConstraint, true, "Kelto_Container_TwoBodyConstraint"},
                          Case{KeltoContainerClass_OneBodyConstraint, true, "Kelto_Container_OneBodyConstraint"},
                          Case{KeltoContainerClass_WaypointBlocker, true, "Kelto_Container_WaypointBlocker"}})
    {
        SCOPED_TRACE(x.szClass);
        Kelto_TestAssertCapture xReports;
        std::unique_ptr<Kelto_Container> px(Kelto_ContainerRegistry::CreateContainer(x.uClassification));
        Reader xReader(Bytes([](Kelto_Chunk_Stream& s) {
            s << (s32)7;
            WriteBase(s, HASH_A);
            s << 1u << 2u << 3u << 4u;
        }));
        EXPECT_FALSE(px->ReadFromChunkStream(xReader.m_xStream));
        EXPECT_TRUE(xReports.Has((std::string("Unknown chunk version (7) in ") + x.szClass).c_str())) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        EXPECT_EQ(px->GetHash(), x.bBaseFirst ? HASH_A : 0u);
    }
    Kelto_TestAssertCapture xReports;
    auto pxStrobe = ReadPart<Kelto_Container_Strobe>(KeltoContainerClass_Strobe, Bytes([](Kelto_Chunk_Stream& s) {
        // The part's own version 0 is valid here and it is the base block that carries an unknown
        // one, 2. HASH_A does follow it in the stream but is not taken, and the report names
        // Kelto_Container and not the strobe.
        s << (s32)0 << 1.0f << 2.0f << 3.0f << 4.0f << (s32)2 << HASH_A << 0u;
    }));
    EXPECT_TRUE(xReports.Has("Unknown chunk version (2) in Kelto_Container")) << xReports.Text();
    EXPECT_EQ(pxStrobe->GetHash(), 0u);
}

TEST_F(ContainerKindsTest, ConaChunksCarryTheDefinitionVersionAndAreOfferedToTheSystem)
{
    const std::vector<u8> aucBody = Bytes([](Kelto_Chunk_Stream& s) {
        s << (u32)KeltoContainerClass_Health << (s32)1 << 10.0f << 20.0f << 0.5f;
        WriteBase(s, HASH_A);
    });
    Kelto_TestAssertCapture xReports;
    // 0x00030000 is definition version 3 in chunk version 0. The later 0x00040001 offers
    // definition version 4, which would replace 3, but its chunk version 1 is unknown, so it is
    // turned away and 3 stays.
    EXPECT_TRUE(ProcessContainerChunk(0x00030000u, aucBody));
    const Kelto_Container* pxHealth = Kelto_Container_System::FindContainer(HASH_A);
    ASSERT_NE(pxHealth, nullptr);
    EXPECT_EQ(pxHealth->GetVersionNumber(), 3u);
    EXPECT_EQ(pxHealth->GetClassification(), (u32)KeltoContainerClass_Health);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_FALSE(ProcessContainerChunk(0x00040001u, aucBody));
    EXPECT_TRUE(xReports.Has("Unknown chunk version 1 for Kelto_Container"));
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_A)->GetVersionNumber(), 3u);
    // A damaged record is still offered: it keeps its defaults.
    EXPECT_TRUE(ProcessContainerChunk(0x00010000u, Bytes([](Kelto_Chunk_Stream& s) {
        // A mesh stops at version 7 before its base block, so its hash stays 0. Process still
        // returns true, and the part is found under hash 0.
        s << (u32)KeltoContainerClass_Mesh << (s32)7 << 0u;
    })));
    EXPECT_TRUE(xReports.Has("Unknown chunk version (7) in Kelto_Container_Mesh"));
    EXPECT_TRUE(xReports.Has("Hash not set for Kelto_Container!"));
    EXPECT_NE(Kelto_Container_System::FindContainer(0), nullptr);
}

// ---------------------------------------------------------------------------
// Collections

TEST_F(ContainerKindsTest, AVersionZeroCollectionHasChildrenOnlyAndAOneInputMachine)
{
    auto pxCollection = ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, Bytes([](Kelto_Chunk_Stream& s) {
        // Version 0 has a plain count and the hashes, with no version word for the list. The
        // event, extra-hash and state lists are not in the record and come out empty, yet the
        // collection still answers 1 for its inputs.
        s << (s32)0 << 3u << HASH_B << HASH_C << HASH_D;
        WriteBase(s, HASH_A);
    }));
    ASSERT_EQ(pxCollection->GetNumChildren(), 3u);
    EXPECT_EQ(pxCollection->GetChildHash(2), HASH_D);
    EXPECT_EQ(pxCollection->GetEvents().GetSize(), 0u);
    EXPECT_EQ(pxCollection->GetExtraHashes().GetSize(), 0u);
    EXPECT_EQ(pxCollection->GetStateMachine().GetNumStates(), 0u);
    EXPECT_EQ(pxCollection->GetNumInputs(), 1u);
    EXPECT_EQ(pxCollection->GetHash(), HASH_A);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(pxCollection->GetChildHash(3), 0u);
    EXPECT_TRUE(xReports.Has("Invalid child index"));
}

TEST_F(ContainerKindsTest, ChildIndicesAreClassifiedByTheLoadedDefinitions)
{
    ASSERT_TRUE(AddPart(KeltoContainerClass_Health, HASH_B));
    ASSERT_TRUE(AddPart(KeltoContainerClass_Blueprint, HASH_C));
    ASSERT_TRUE(AddPart(KeltoContainerClass_Mesh, HASH_D));
    ASSERT_TRUE(AddPart(KeltoContainerClass_Health, HASH_E));
    ASSERT_TRUE(AddPart(KeltoContainerClass_Blueprint, HASH_F));
    auto Collection = [](const std::vector<u32>& auChildren) {
        return ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, Bytes([&](Kelto_Chunk_Stream& s) {
            s << (s32)0 << (u32)auChildren.size();
            for (u32 u : auChildren)
                s << u;
            WriteBase(s, HASH_A);
        }));
    };
    // The kinds in order are health, blueprint, mesh, health, blueprint. With two health children
    // the later one, index 3, is given. The blueprint range 1 to 4 spans a mesh and a health part
    // as well, so whoever walks it must still check each child's kind.
    auto pxCollection = Collection({HASH_B, HASH_C, HASH_D, HASH_E, HASH_F});
    EXPECT_EQ(pxCollection->GetHealthChildIndex(), 3);
    s16 iFirst = 0;
    s16 iLast = 0;
    ASSERT_TRUE(pxCollection->GetBlueprintChildRange(iFirst, iLast));
    EXPECT_EQ(iFirst, 1);
    EXPECT_EQ(iLast, 4);
    // Of the two blueprint children the one at index 1 is returned, the first in the range; 0xABCD
    // matches neither and gives null.
    EXPECT_EQ(pxCollection->FindBlueprintChild(0), Kelto_Container_System::FindContainer(HASH_C));
    EXPECT_EQ(pxCollection->FindBlueprintChild(0xABCD), nullptr);
    const Kelto_Container_Attachment* pxAttachment = nullptr;
    const Kelto_Container_Mesh* pxMesh = nullptr;
    EXPECT_TRUE(pxCollection->GetMeshForChild(2, pxAttachment, pxMesh));
    EXPECT_EQ(pxMesh, Kelto_Container_System::FindContainer(HASH_D));
    EXPECT_FALSE(pxCollection->GetMeshForChild(0, pxAttachment, pxMesh));

    // An unloaded child keeps its place in the indices and is no kind at all.
    auto pxGaps = Collection({HASH_UNLOADED, HASH_F, HASH_UNLOADED, HASH_B});
    // Indices count the unloaded entries too: the health part is at 3, not 1, and the single
    // blueprint makes a range whose ends are both 1.
    EXPECT_EQ(pxGaps->GetHealthChildIndex(), 3);
    ASSERT_TRUE(pxGaps->GetBlueprintChildRange(iFirst, iLast));
    EXPECT_EQ(iFirst, 1);
    EXPECT_EQ(iLast, 1);
    auto pxNone = Collection({HASH_D});
    EXPECT_EQ(pxNone->GetHealthChildIndex(), -1);
    EXPECT_FALSE(pxNone->GetBlueprintChildRange(iFirst, iLast));
    EXPECT_EQ(pxNone->FindBlueprintChild(0), nullptr);
}

TEST_F(ContainerKindsTest, DamagedListsStopTheCollectionWithTheirReports)
{
    struct Case
    {
        const char* szName;
        std::function<void(Kelto_Chunk_Stream&)> fnWrite;
        const char* szReport;
    };
    // Each row breaks the record at a different point. The counts are held against what is left of
    // the chunk: 100000000 children of 4 bytes each would need 400000000 bytes, where one hash and
    // the base block remain.
    const std::vector<Case> axCases = {
        {"list version 2", [](Kelto_Chunk_Stream& s) { s << (s32)2 << 2u << 1u << HASH_B; },
         "Unexpected chunk-version found when reading collection"},
        {"children beyond the chunk", [](Kelto_Chunk_Stream& s) { s << (s32)0 << 100000000u << HASH_B; },
         "Kelto_Container_Collection: 100000000 children do not fit"},
        {"events beyond the chunk", [](Kelto_Chunk_Stream& s) { s << (s32)2 << 1u << 0u << 1u << 50000u; },
         "Stored collection count 50000 needs more than"},
        {"states beyond the chunk",
         [](Kelto_Chunk_Stream& s) { s << (s32)1 << 0u << (s32)1 << 30000000u << 1u; },
         "Kelto_ContainerStateMachine states: 30000000 records do not fit"},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_TestAssertCapture xReports;
        auto pxCollection = ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, Bytes([&](Kelto_Chunk_Stream& s) {
            x.fnWrite(s);
            // A base block is present after the damage, so the hash of 0 shows that reading
            // stopped and not that the data ended.
            WriteBase(s, HASH_A);
        }));
        EXPECT_TRUE(xReports.Has(x.szReport)) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        EXPECT_EQ(pxCollection->GetHash(), 0u) << "the rest of the record is not read";
        EXPECT_EQ(pxCollection->GetStateMachine().GetNumStates(), 0u);
    }
}

TEST_F(ContainerKindsTest, EventsOfClassesNotRegisteredAreSteppedOverByTheirSize)
{
    const u32 uUnknownClass = 0x51A79DDFu;
    Kelto_TestAssertCapture xReports;
    auto pxCollection = ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 3u;
        s << 1u << 1u << HASH_B;
        // Two events: the first's condition is of a class no factory knows, with an 8-byte body.
        s << 1u << 2u;
        // The 8 is the size of the body, the two filler words behind it. Skipping exactly those
        // brings the reader to the event's last two words and then to the second event, whose
        // class word is 0 and which has neither size nor body.
        s << 1u << 2u << uUnknownClass << 8u << 0xAAAAAAAAu << 0xBBBBBBBBu << 2u << 0u;
        s << 1u << 2u << 0u << 2u << 0u;
        // HASH_C, the 2 inputs and HASH_A come after the events, so they read correctly only if
        // the skip was right to the byte.
        s << 1u << 1u << HASH_C;
        s << (s32)1 << 0u << 2u;
        WriteBase(s, HASH_A);
    }));
    EXPECT_EQ(pxCollection->GetEvents().GetSize(), 2u);
    // The event is kept though its condition could not be made, so code that walks events must
    // allow for a null condition.
    EXPECT_EQ(pxCollection->GetEvents()[0].GetCondition(), nullptr);
    EXPECT_TRUE(pxCollection->IsExtraHash(HASH_C));
    EXPECT_EQ(pxCollection->GetNumInputs(), 2u);
    EXPECT_EQ(pxCollection->GetCollectionFlags(), 3u);
    EXPECT_EQ(pxCollection->GetHash(), HASH_A);
    EXPECT_TRUE(xReports.Has("51A79DDF")) << xReports.Text();
}

TEST_F(ContainerKindsTest, ParametersComeFromTheOwnFieldsUnlessABlueprintIsNamed)
{
    Kelto_Container_Health xHealth;
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(xHealth.GetBlueprintFloat(0x11, 42.0f), 42.0f);
        EXPECT_EQ(xHealth.GetBlueprintU32(0x11, 7u), 7u);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    // A blueprint that is not loaded gives the record's own value, with a report.
    xHealth.SetBlueprintHash(0x51A79DD8u);
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(xHealth.GetBlueprintBool(0x11, true));
        EXPECT_TRUE(xReports.Has("Cannot find blueprint 51A79DD8 in blueprint-type 08A84412 - using default value."))
            << xReports.Text();
    }
    // A blueprint part looks its blueprint up under its own type.
    Kelto_TestAssertCapture xReports;
    Kelto_Container_Blueprint xBlueprintPart;
    xBlueprintPart.m_uBlueprintTypeHash = 0x51A79DD9u;
    // The blueprint hash is the same as the health part's, so the two reports differ in the type:
    // 08A84412 for health, and here the 51A79DD9 set on the part.
    xBlueprintPart.SetBlueprintHash(0x51A79DD8u);
    EXPECT_EQ(xBlueprintPart.GetBlueprintFloat(0x11, 3.0f), 3.0f);
    EXPECT_TRUE(xReports.Has("Cannot find blueprint 51A79DD8 in blueprint-type 51A79DD9")) << xReports.Text();
}
