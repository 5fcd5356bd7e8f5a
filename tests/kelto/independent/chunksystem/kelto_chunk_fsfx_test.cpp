/*
 * Checks how effect template chunks are read: the fields each version has, the component blocks
 * behind them and the refusal of counts and sizes that cannot be true. FsfxBody builds a body byte
 * by byte, and the fixture's Load wraps bodies in "FSX2" chunks and runs the loader on the file.
 * The reader asks the installed factory for a component per block, lets it read its payload and
 * hands the finished template to SystemDouble. The fixture installs no factory, so a test that
 * wants components must create a FactoryDouble before loading.
 */
#include "kelto/independent/chunksystem/kelto_chunk_fsfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// A body written byte by byte, so that unaligned fields land where the format puts them.
class FsfxBody
{
public:
    // Appends the four bytes wherever the body happens to end, with no alignment. The writers
    // return the body itself so that calls can be chained in file order.
    FsfxBody& U32(u32 u)
    {
        u8 auc[4];
        std::memcpy(auc, &u, 4);
        m_auc.insert(m_auc.end(), auc, auc + 4);
        return *this;
    }
    FsfxBody& S32(s32 i) { return U32((u32)i); }
    FsfxBody& F32(f32 f)
    {
        // Copies the bit pattern; a cast to u32 would turn 0.5f into 0.
        u32 u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    FsfxBody& Byte(u8 uc)
    {
        m_auc.push_back(uc);
        return *this;
    }
    // Stores the text with its zero, then pads until the body's length is a multiple of 4. "One"
    // takes 4 bytes, and "Stack" takes 6 and is padded to 8.
    FsfxBody& Str(const char* sz)
    {
        m_auc.insert(m_auc.end(), sz, sz + std::strlen(sz) + 1);
        while (m_auc.size() % 4)
            m_auc.push_back(0);
        return *this;
    }
    // A component block with a payload of counting bytes.
    FsfxBody& Block(s32 iType, s32 iVersion, u32 uPayload, s32 iParameter = 127) { return Sized(iType, iVersion, uPayload, (s32)uPayload, iParameter); }
    // The same with a stored size that need not match the payload.
    FsfxBody& Sized(s32 iType, s32 iVersion, u32 uPayload, s32 iStoredSize, s32 iParameter = 127)
    {
        // A block header is these four values, 16 bytes. Only the stored size tells the reader
        // where the next block starts.
        S32(iType).S32(iVersion).S32(iStoredSize).S32(iParameter);
        const std::vector<u8> auc = CountingBytes(uPayload, 1);
        m_auc.insert(m_auc.end(), auc.begin(), auc.end());
        return *this;
    }
    // Fills the body up to a 4-byte boundary. It belongs at the very end, since blocks follow each
    // other without padding.
    FsfxBody& Pad()
    {
        while (m_auc.size() % 4)
            m_auc.push_back(0);
        return *this;
    }
    std::vector<u8> m_auc;
};

// Keeps the header and payload it was given, so that a test can see which bytes the reader
// assigned to which block.
class ComponentDouble : public Kelto_FSFX_Component
{
public:
    explicit ComponentDouble(s32 iType) : m_iType(iType) {}
    void ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader) override
    {
        m_xHeader = rxHeader;
        // Relies on the stored size having been checked against the body beforehand: a negative
        // one would become a huge length in this cast.
        m_auPayload.resize((u32)rxHeader.m_iPayloadBytes);
        // A block may have no payload at all, and data() of an empty vector may be null.
        if (!m_auPayload.empty())
            rxStream.Read((u32)m_auPayload.size(), m_auPayload.data());
    }
    s32 m_iType;
    BlockHeader m_xHeader;
    std::vector<u8> m_auPayload;
};

// The engine's component types and the game's 1000 and 1001.
class FactoryDouble : public Kelto_FSFX_ComponentFactory
{
public:
    FactoryDouble() { Install(this); }
    ~FactoryDouble() override { Install(nullptr); }
    // Returns null for a type that IsKnownType rejects, which is how the reader comes to skip a
    // block.
    std::unique_ptr<Kelto_FSFX_Component> CreateOfType(s32 iType) override
    {
        if (!Kelto_FSFX_Component::IsKnownType(iType))
            return nullptr;
        return std::unique_ptr<Kelto_FSFX_Component>(new ComponentDouble(iType));
    }
};

// Takes over the templates in the order they are read. They pile up over several loads in a test
// unless the test clears them.
class SystemDouble : public Kelto_Chunk_FSFXSystem
{
public:
    SystemDouble() { Install(this); }
    ~SystemDouble() override { Install(nullptr); }
    void AddTemplate(std::unique_ptr<Kelto_FSFX_Template> pxTemplate) override
    {
        m_apxTemplates.push_back(std::move(pxTemplate));
    }
    std::vector<std::unique_ptr<Kelto_FSFX_Template>> m_apxTemplates;
};

// The cast holds only for components made by FactoryDouble, and at() throws if there is no such
// component.
const ComponentDouble& Component(const Kelto_FSFX_Template& rx, u32 u)
{
    return static_cast<const ComponentDouble&>(*rx.m_apxComponents.at(u));
}

class FSFXChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }

    // The chunks (version, body) of one file, loaded through the loader.
    bool Load(const std::vector<std::pair<u32, std::vector<u8>>>& axChunks)
    {
        // Chunks are written in the order given, each with its own version, and the end marker
        // closes the file.
        ChunkFileBuilder xFile;
        for (const auto& x : axChunks)
            xFile.Chunk("FSX2", {}, x.second, x.first);
        xFile.End();
        return Kelto_Chunk_LoadFile(m_xFolder.Write("fsfx.klt", xFile.Bytes()).c_str());
    }

    ScratchFolder m_xFolder;
    SystemDouble m_xSystem;
};

} // namespace

TEST_F(FSFXChunkTest, FieldsByVersionWithTheirDefaults)
{
    FactoryDouble xFactory;
    Kelto_TestAssertCapture xReports;
    // Each version adds to the one before: 1 has hash, name and component count, 2 puts a priority
    // before the count, 3 a flag byte after the priority, and 4 four floats after the flag.
    ASSERT_TRUE(Load({
        {1, FsfxBody().U32(0x11u).Str("One").S32(0).m_auc},
        {2, FsfxBody().U32(0x22u).Str("Two").S32(9).S32(0).m_auc},
        {3, FsfxBody().U32(0x33u).Str("Three").S32(8).Byte(0).S32(0).Pad().m_auc},
        {4, FsfxBody().U32(0x44u).Str("Four").S32(7).Byte(2).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).S32(0).Pad().m_auc},
    }));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 4u);
    const Kelto_FSFX_Template& x1 = *m_xSystem.m_apxTemplates[0];
    EXPECT_EQ(x1.m_uTemplateHash, 0x11u);
    EXPECT_STREQ(x1.m_xName.GetString(), "One");
    // Version 1 stores no priority, flag or envelope, so this and the checks below see the
    // template's defaults.
    EXPECT_EQ(x1.m_iPriority, 5);
    EXPECT_TRUE(x1.m_bExclusive);
    EXPECT_EQ(std::vector<f32>(x1.m_afEnvelope, x1.m_afEnvelope + 4), (std::vector<f32>{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(x1.m_apxComponents.empty());
    EXPECT_EQ(m_xSystem.m_apxTemplates[1]->m_iPriority, 9);
    EXPECT_TRUE(m_xSystem.m_apxTemplates[1]->m_bExclusive);
    EXPECT_EQ(m_xSystem.m_apxTemplates[2]->m_iPriority, 8);
    EXPECT_FALSE(m_xSystem.m_apxTemplates[2]->m_bExclusive);
    const Kelto_FSFX_Template& x4 = *m_xSystem.m_apxTemplates[3];
    EXPECT_STREQ(x4.m_xName.GetString(), "Four");
    // The stored byte is 2, so a value other than 0 or 1 also reads as true.
    EXPECT_TRUE(x4.m_bExclusive);
    EXPECT_EQ(std::vector<f32>(x4.m_afEnvelope, x4.m_afEnvelope + 4), (std::vector<f32>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(FSFXChunkTest, FieldsAfterTheFlagAreUnalignedAndOnlyTheBodyEndIsRealigned)
{
    FactoryDouble xFactory;
    Kelto_TestAssertCapture xReports;
    // "abc" and its zero end on a 4-byte boundary; the flag puts the count at offset 13, so
    // the fields end at 37 and the body is realigned to 40.
    FsfxBody xBody;
    // Hash, name and priority take 12 bytes and the flag one, so the count is at 13, the block
    // header at 17 and the payload from 33 to 37.
    xBody.U32(0xABCu).Str("abc").S32(6).Byte(1).S32(1).Block(1, 2, 4, 33);
    EXPECT_EQ(xBody.m_auc.size(), 4u + 4 + 4 + 1 + 4 + 16 + 4);
    xBody.Pad();
    FsfxBody xOdd;
    // Two payload bytes instead of four end the fields at 35, so this body is padded by one byte
    // to 36.
    xOdd.U32(0xDEFu).Str("abc").S32(6).Byte(1).S32(1).Block(2, 1, 2).Pad();
    ASSERT_TRUE(Load({{3, xBody.m_auc}, {3, xOdd.m_auc}, {1, FsfxBody().U32(0x99u).Str("next").S32(0).m_auc}}));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 3u);
    const ComponentDouble& x = Component(*m_xSystem.m_apxTemplates[0], 0);
    EXPECT_EQ(x.m_iType, 1);
    EXPECT_EQ(x.m_xHeader.m_iDataVersion, 2);
    EXPECT_EQ(x.m_xHeader.m_iParameter, 33);
    EXPECT_EQ(x.m_auPayload, (std::vector<u8>{1, 2, 3, 4}));
    EXPECT_EQ(Component(*m_xSystem.m_apxTemplates[1], 0).m_auPayload, (std::vector<u8>{1, 2}));
    // The third chunk is read correctly only if the loader found its start after both padded
    // bodies.
    EXPECT_EQ(m_xSystem.m_apxTemplates[2]->m_uTemplateHash, 0x99u);
}

TEST_F(FSFXChunkTest, UnknownComponentTypesAreReportedAndSkippedBySize)
{
    FactoryDouble xFactory;
    Kelto_TestAssertCapture xReports;
    // The 6-byte payload of the unknown block ends at offset 38, and the next header starts right
    // there. Rounding the skip up to 40 would misread the blocks after it.
    ASSERT_TRUE(Load({{1, FsfxBody()
                              .U32(1u)
                              .Str("Stack")
                              .S32(4)
                              .Block(3, 1, 6)
                              .Block(1, 1, 4)
                              .Block(1000, 1, 0)
                              .Block(1001, 1, 1)
                              .Pad()
                              .m_auc}}));
    EXPECT_TRUE(xReports.Has("FSFX Component type 3 not recognised in template 'Stack'. Skipping block"));
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    {
        // The site reports once per ignore generation: a new capture starts one.
        Kelto_TestAssertCapture xNext;
        ASSERT_TRUE(Load({{1, FsfxBody().U32(2u).Str("Game").S32(2).Block(1002, 1, 5).Block(2, 1, 1).Pad().m_auc}}));
        EXPECT_TRUE(xNext.Has("FSFX Component type 1002 not recognised in template 'Game'. Skipping block"));
        EXPECT_EQ(xNext.Count(), 1u) << xNext.Text();
        // The first template is from the load above, the second from this one.
        ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 2u);
        ASSERT_EQ(m_xSystem.m_apxTemplates[1]->m_apxComponents.size(), 1u);
        EXPECT_EQ(Component(*m_xSystem.m_apxTemplates[1], 0).m_auPayload, (std::vector<u8>{1}));
    }
    const Kelto_FSFX_Template& x = *m_xSystem.m_apxTemplates[0];
    // The unknown block leaves no gap: the three known ones keep their order and close up.
    ASSERT_EQ(x.m_apxComponents.size(), 3u);
    EXPECT_EQ(Component(x, 0).m_iType, 1);
    EXPECT_EQ(Component(x, 0).m_auPayload, (std::vector<u8>{1, 2, 3, 4}));
    EXPECT_EQ(Component(x, 1).m_iType, 1000);
    EXPECT_EQ(Component(x, 2).m_iType, 1001);
}

// The engine's own types have no component class on this server; the game's (1000 and up) read
// into the game's components, which the game's tests check.
TEST_F(FSFXChunkTest, WithoutComponentClassesKnownBlocksAreWalkedPast)
{
    // No factory is installed here. Type 1 is known and passed over without a report, while type 3
    // is still reported, so knowing a type does not depend on being able to create it.
    Kelto_TestAssertCapture xReports;
    ASSERT_TRUE(Load({{1, FsfxBody().U32(1u).Str("Stack").S32(2).Block(1, 1, 4).Block(3, 1, 2).Pad().m_auc},
                      {1, FsfxBody().U32(2u).Str("After").S32(0).m_auc}}));
    EXPECT_TRUE(xReports.Has("FSFX Component type 3 not recognised"));
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
    ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 2u);
    EXPECT_TRUE(m_xSystem.m_apxTemplates[0]->m_apxComponents.empty());
    // Reached only if both blocks of the first template were stepped over by their stored sizes.
    EXPECT_EQ(m_xSystem.m_apxTemplates[1]->m_uTemplateHash, 2u);
}

TEST_F(FSFXChunkTest, ZeroOrNegativeCountsReadNoBlock)
{
    FactoryDouble xFactory;
    Kelto_TestAssertCapture xReports;
    // A negative count leaves what follows it unread (and silently skipped by the loader).
    ASSERT_TRUE(Load({{1, FsfxBody().U32(1u).Str("Zero").S32(0).m_auc},
                      {1, FsfxBody().U32(2u).Str("Negative").S32(-2).Block(1, 1, 4).m_auc}}));
    ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 2u);
    EXPECT_TRUE(m_xSystem.m_apxTemplates[0]->m_apxComponents.empty());
    EXPECT_TRUE(m_xSystem.m_apxTemplates[1]->m_apxComponents.empty());
}

TEST_F(FSFXChunkTest, CountsAndSizesBeyondTheBodyRefuseTheTemplate)
{
    FactoryDouble xFactory;
    struct Case
    {
        const char* szName;
        std::vector<u8> auc;
    };
    // The first case keeps 8 bytes after the header, so its size is refused for its sign and not
    // for lack of data. The second claims 9 bytes with 4 left, and the third claims far more
    // blocks than the one that follows.
    const Case axCases[] = {
        {"negative size", FsfxBody().U32(1u).Str("Bad").S32(1).Sized(1, 1, 0, -4).U32(0).U32(0).m_auc},
        {"size beyond the body", FsfxBody().U32(1u).Str("Bad").S32(2).Block(1, 1, 4).Sized(1, 1, 4, 9).m_auc},
        {"count beyond the body", FsfxBody().U32(1u).Str("Bad").S32(0x7FFFFFFF).Block(1, 1, 4).m_auc},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The system outlives the loop, so the last case's template must go before the count below
        // means anything.
        m_xSystem.m_apxTemplates.clear();
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(Load({{1, c.auc}, {1, FsfxBody().U32(2u).Str("After").S32(0).m_auc}}));
        EXPECT_TRUE(xReports.Has("do not fit") || xReports.Has("does not fit")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        // The refused template is not added; the chunk after it is read.
        ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 1u);
        EXPECT_EQ(m_xSystem.m_apxTemplates[0]->m_uTemplateHash, 2u);
    }
}

TEST_F(FSFXChunkTest, OutOfRangeVersionsAreReportedAndReadAsTheNearest)
{
    {
        Kelto_TestAssertCapture xReports;
        // Version 0 is read with the version 1 layout, so the priority checked below is the
        // default 5.
        ASSERT_TRUE(Load({{0, FsfxBody().U32(1u).Str("Zero").S32(0).m_auc}}));
        EXPECT_EQ(xReports.Count("Wrong version number"), 1u) << xReports.Text();
    }
    {
        Kelto_TestAssertCapture xReports;
        // Version 5 is read with the version 4 layout, hence the flag byte and four floats in this
        // body.
        ASSERT_TRUE(Load({{5, FsfxBody().U32(2u).Str("Five").S32(3).Byte(0).F32(0.5f).F32(0.5f).F32(0.5f).F32(0.5f).S32(0).Pad().m_auc}}));
        EXPECT_EQ(xReports.Count("Wrong version number"), 1u) << xReports.Text();
    }
    ASSERT_EQ(m_xSystem.m_apxTemplates.size(), 2u);
    EXPECT_EQ(m_xSystem.m_apxTemplates[0]->m_iPriority, 5);
    EXPECT_EQ(m_xSystem.m_apxTemplates[1]->m_iPriority, 3);
    EXPECT_FALSE(m_xSystem.m_apxTemplates[1]->m_bExclusive);
    EXPECT_EQ(m_xSystem.m_apxTemplates[1]->m_afEnvelope[0], 0.5f);
}

TEST_F(FSFXChunkTest, ATemplateBodyReadsFromAnyStreamAndReplacesItsComponents)
{
    // The cutscene event reads a body of its own version into the template it keeps.
    FactoryDouble xFactory;
    Kelto_FSFX_Template xTemplate;
    // The second pass reads into a template that already has two components. If Read added to
    // them, there would be four at the end.
    for (int iPass = 0; iPass < 2; ++iPass)
    {
        const std::vector<u8> auc = FsfxBody().U32(7u).Str("Cut").S32(2).Block(1, 1, 4).Block(2, 1, 0).m_auc;
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        // There is no chunk header in this stream, so the caller passes the version.
        EXPECT_TRUE(xTemplate.Read(xStream, 1));
        // The body is 48 bytes: 12 for hash, name and count, 20 for the first block and 16 for the
        // second, which has no payload. Read must stop exactly at its end.
        EXPECT_EQ(xStream.GetPosition(), auc.size());
    }
    EXPECT_EQ(xTemplate.m_uTemplateHash, 7u);
    ASSERT_EQ(xTemplate.m_apxComponents.size(), 2u);
    EXPECT_EQ(Component(xTemplate, 1).m_iType, 2);
}
