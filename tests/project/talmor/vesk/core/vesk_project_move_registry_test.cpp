/*
 * Checks the registry of the game's moves from registration down to the bytes of a move start
 * block. Tests look a descriptor up by move ID, let it create a data block and, where the move
 * needs one, a parameter object, then fill the block by resolving the parameters against a running
 * behaviour. Blackboard variables on the fixture's brain feed that step, so they must be set
 * before the fill. The block header and the parameter objects are also passed through memory
 * streams, with an older and an unknown parameter version among them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_movestart_posandori.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/vesk/behaviour/behaviourtypes/bt/vesk_bt_test_support.h"

namespace
{
using PosAndOri = Talmor_Message_MoveStart_PosAndOri;
// Variable() and SetVariable() both key on this blackboard, so a parameter finds its value only
// when both were given the same variable number.
const u32 uMR_BLACKBOARD = 0x51, uMR_POSITION = 0x61, uMR_ORIENTATION = 0x62;

// Builds the word byte by byte, lowest byte first, so the result depends neither on the host's
// byte order nor on the alignment of the offset: 6D FE FD 12 reads as 0x12FDFE6D.
u32 MoveRegistryWord(const u8* puc)
{
    return static_cast<u32>(puc[0]) | (static_cast<u32>(puc[1]) << 8) | (static_cast<u32>(puc[2]) << 16) |
           (static_cast<u32>(puc[3]) << 24);
}

f32 MoveRegistryFloat(const u8* puc)
{
    const u32 u = MoveRegistryWord(puc);
    f32 f;
    // Copies the bit pattern; reading the word through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &u, 4);
    return f;
}

class MoveRegistryTest : public vesk_bt_test::BTFixture
{
protected:
    void SetUp() override
    {
        // Noted before the base set-up runs, so that TearDown leaves the lists alone if they were
        // up before this test.
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        BTFixture::SetUp();
        m_xRegistry.Initialise();
    }
    void TearDown() override
    {
        // The base fixture goes down first, while the classified lists are still there.
        BTFixture::TearDown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    // A running behaviour whose brain has the blackboard variables the parameters name.
    Vesk_Behaviour* Runner()
    {
        // Built on first use and kept, so repeated fills in one test run against the same
        // behaviour.
        if (!m_pxRunner)
            m_pxRunner = Build(vesk_bt_test::Node(vesk_bt_test::A1));
        return m_pxRunner;
    }
    // Makes a parameter that holds a reference to a blackboard variable instead of a value. It is
    // looked up when a block is filled, so the variable may be set, changed or absent after this
    // call.
    static Vesk_MetaValue Variable(u32 uVariable)
    {
        Vesk_MetaValue xValue;
        xValue.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(uMR_BLACKBOARD, uVariable)));
        return xValue;
    }
    // Writes straight into the brain's variable map and replaces any earlier value, whatever kind
    // it had; a test uses that to turn a position into a float.
    void SetVariable(u32 uVariable, const Kelto_Any_Type& xValue)
    {
        m_pxBrain->m_xVariables[{uMR_BLACKBOARD, uVariable}] = xValue;
    }
    Vesk_Project_Move_Registry m_xRegistry;
    Vesk_Behaviour* m_pxRunner = nullptr;
    bool m_bClassifiedListsWereUp = false;
};

// The expected rows repeat the table by hand, so a reordered, renamed or re-identified move fails
// here. IDs and display names are independent: "Enter Low Cover" goes by the hash of
// "Talmor_Move_AICover_Enter".
TEST_F(MoveRegistryTest, TheElevenMovesAreRegisteredInTheTableOrderUnderTheirIDs)
{
    struct Row
    {
        const char* szName;
        u32 uID;
        bool bPosAndOri;
    } axRows[] = {
        {"Move With Target Pos and Ori", 0x12FDFE6Du, true},
        {"Shot Reaction", Kelto_GetHashID("Talmor_Move_ShotReaction"), false},
        {"Look Around", 0x5E3C8F3Eu, false},
        {"Return To Passive", Kelto_GetHashID("Talmor_Move_ReturnToPassive"), false},
        {"Point Forward", Kelto_GetHashID("Talmor_Move_PointForward"), false},
        {"Enter Low Cover", Kelto_GetHashID("Talmor_Move_AICover_Enter"), true},
        {"In Low Cover", 0x7DA488E7u, false},
        {"Return To Low Cover", Kelto_GetHashID("Talmor_Move_AICover_Return"), true},
        {"Enter High Cover", Kelto_GetHashID("Talmor_Move_AICover_EnterHigh"), true},
        {"In High Cover", 0x95089B09u, false},
        {"Return To High Cover", Kelto_GetHashID("Talmor_Move_AICover_ReturnHigh"), true},
    };
    ASSERT_EQ(m_xRegistry.GetNumMoves(), 11u);
    for (u32 u = 0; u < 11; ++u)
    {
        SCOPED_TRACE(axRows[u].szName);
        const Vesk_Project_Move_Registry::MoveRow& xRow = Vesk_Project_Move_Registry::GetMoveRow(u);
        EXPECT_STREQ(xRow.m_szDisplayName, axRows[u].szName);
        EXPECT_EQ(Vesk_Project_Move_Registry::GetMoveID(xRow), axRows[u].uID);
        // The lookup returns the framework's descriptor type; the dynamic cast also proves that
        // the game's own descriptor was registered.
        const auto* pxMove = dynamic_cast<const Vesk_Project_MoveDescNode*>(m_xRegistry.GetMoveDescNodeByHash(axRows[u].uID));
        ASSERT_NE(pxMove, nullptr);
        EXPECT_STREQ(pxMove->GetName(), axRows[u].szName);
        EXPECT_EQ(pxMove->RequiresMoveParams(), axRows[u].bPosAndOri);
        // A plain block is just the header: a 4 byte hash, 2 bytes of flags and 2 of extra. The
        // full block ends with a float at offset 104, hence 108.
        EXPECT_EQ(pxMove->GetDataSize(), axRows[u].bPosAndOri ? 108u : 8u);
    }
    // Registering again replaces the descriptors rather than adding to them.
    m_xRegistry.RegisterMoves();
    // Had the second call added to the first, the count would be 22.
    EXPECT_EQ(m_xRegistry.GetNumMoves(), 11u);
}

// The game's system object, with its registry maker in reach.
class MoveRegistrySystem : public Vesk_Project_System
{
public:
    using Vesk_Project_System::CreateMoveRegistry;
};

// A registry fresh from the maker still needs Initialise() before it holds moves, and the caller
// owns it.
TEST_F(MoveRegistryTest, TheGameSystemMakesTheGameRegistry)
{
    MoveRegistrySystem xSystem;
    Vesk_Move_Registry* pxRegistry = xSystem.CreateMoveRegistry();
    EXPECT_NE(dynamic_cast<Vesk_Project_Move_Registry*>(pxRegistry), nullptr);
    pxRegistry->Initialise();
    EXPECT_EQ(pxRegistry->GetNumMoves(), 11u);
    delete pxRegistry;
}

// Hash 0 is a silent miss, meaning no move, while an unknown hash other than 0 also returns null
// but raises a report.
TEST_F(MoveRegistryTest, LookupsAnswerByMoveIDOnlyAndReportUnknownIDs)
{
    // Must exist before the first lookup, since the counts below rely on it seeing each report
    // from here on.
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(m_xRegistry.GetMoveDescNodeByHash(0), nullptr);
    EXPECT_EQ(xReports.Count(), 0u);
    const Vesk_MoveDescNode* pxLook = m_xRegistry.GetMoveDescNodeByHash(0x5E3C8F3Eu);
    ASSERT_NE(pxLook, nullptr);
    EXPECT_STREQ(pxLook->GetName(), "Look Around");
    EXPECT_EQ(xReports.Count(), 0u);
    // The hash of the display name is not the move's ID, which makes it a handy unknown hash.
    const u32 uDisplayHash = Kelto_GetHashID("Look Around");
    EXPECT_EQ(m_xRegistry.GetMoveDescNodeByHash(uDisplayHash), nullptr);
    EXPECT_TRUE(xReports.Has("GetMoveDescNodeByHash() - Failed to get Move from MoveHash"));
}

// For a plain move a null parameter object is the normal case at both ends: CreateMoveParams()
// returns it and FillMoveData() accepts it.
TEST_F(MoveRegistryTest, APlainMoveTakesNoParametersAndFillsWithoutThem)
{
    const auto* pxPlain = static_cast<const Vesk_Project_MoveDescNode*>(m_xRegistry.GetMoveDescNodeByHash(0x7DA488E7u));
    ASSERT_NE(pxPlain, nullptr);
    EXPECT_EQ(pxPlain->CreateMoveParams(), nullptr);
    // A block from CreateData() belongs to the caller and goes back through DeleteData().
    u8* pucBlock = pxPlain->CreateData();
    EXPECT_TRUE(pxPlain->FillMoveData(Runner(), pucBlock, nullptr));
    Vesk_MoveDescNode::DeleteData(pucBlock);
    // A move with parameters cannot fill without them.
    const auto* pxPosAndOri = static_cast<const Vesk_Project_MoveDescNode*>(m_xRegistry.GetMoveDescNodeByHash(0x12FDFE6Du));
    u8* pucFull = pxPosAndOri->CreateData();
    EXPECT_FALSE(pxPosAndOri->FillMoveData(Runner(), pucFull, nullptr));
    Vesk_MoveDescNode::DeleteData(pucFull);
}

TEST_F(MoveRegistryTest, TheBlockHoldsEachFieldAtItsOffsetAndOnlyTheHeaderIsSaved)
{
    const auto* pxMove = static_cast<const Vesk_Project_MoveDescNode*>(m_xRegistry.GetMoveDescNodeByHash(0x12FDFE6Du));
    Vesk_Project_MoveParams* pxParams = pxMove->CreateMoveParams();
    ASSERT_NE(pxParams, nullptr);
    // The static cast is valid only because this ID belongs to a move with position and
    // orientation; a plain move would have returned null above.
    auto* pxFull = static_cast<Vesk_Project_MoveParams_PosAndOri*>(pxParams);
    // Indices 0 and 1 are position and orientation. The single-word members set below land at 48 +
    // 4 * index: 8 at offset 80, 10 at 88, 11 at 92 and 12 at 96. Members not set here keep the
    // defaults of the parameter object.
    pxFull->m_axValues[0] = Variable(uMR_POSITION);
    pxFull->m_axValues[1] = Variable(uMR_ORIENTATION);
    pxFull->m_axValues[8] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_HashID(0xABCD1234u));
    pxFull->m_axValues[10] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Enumeration(5, PosAndOri::uMOVEMENT_STATE_ENUM));
    pxFull->m_axValues[11] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(true));
    pxFull->m_axValues[12] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Enumeration(2, PosAndOri::uMOVEMENT_SPEED_ENUM));
    SetVariable(uMR_POSITION, Kelto_Any_Type(Kelto_Vector_3(1.0f, 2.0f, 3.0f)));
    // A quarter turn about y: the forward axis becomes +x.
    Kelto_Quat xTurn;
    xTurn.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    SetVariable(uMR_ORIENTATION, Kelto_Any_Type(xTurn));

    u8* pucBlock = pxMove->CreateData();
    Kelto_Message_MoveStart xHeader;
    xHeader.m_uMoveHash = 0x12FDFE6Du;
    xHeader.m_usFlags = 3;
    xHeader.m_usExtra = 9;
    // The header is written before the fill, and the checks on the first 8 bytes then show that
    // the fill leaves it alone.
    xHeader.Write(pucBlock);
    ASSERT_TRUE(pxMove->FillMoveData(Runner(), pucBlock, pxParams));

    EXPECT_EQ(MoveRegistryWord(pucBlock), 0x12FDFE6Du);
    EXPECT_EQ(pucBlock[4] | (pucBlock[5] << 8), 3);
    EXPECT_EQ(pucBlock[6] | (pucBlock[7] << 8), 9);
    // Position takes three floats at 8, 12 and 16. The orientation follows at 24, after one word,
    // as nine floats up to 59, although the parameter was a quaternion.
    EXPECT_FLOAT_EQ(MoveRegistryFloat(pucBlock + 8), 1.0f);
    EXPECT_FLOAT_EQ(MoveRegistryFloat(pucBlock + 12), 2.0f);
    EXPECT_FLOAT_EQ(MoveRegistryFloat(pucBlock + 16), 3.0f);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 20), 3u);
    // Row-major: the forward axis is the third column, elements 2, 5 and 8.
    EXPECT_NEAR(MoveRegistryFloat(pucBlock + 24 + 4 * 2), 1.0f, 1e-5f);
    EXPECT_NEAR(MoveRegistryFloat(pucBlock + 24 + 4 * 5), 0.0f, 1e-5f);
    EXPECT_NEAR(MoveRegistryFloat(pucBlock + 24 + 4 * 8), 0.0f, 1e-5f);
    // This word and the others the test did not set show the defaults, down to the 0.5 at offset
    // 104.
    EXPECT_EQ(MoveRegistryWord(pucBlock + 60), 3u);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 64), 0u);
    EXPECT_FLOAT_EQ(MoveRegistryFloat(pucBlock + 68), 0.1f);
    EXPECT_FLOAT_EQ(MoveRegistryFloat(pucBlock + 72), 0.1f);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 76), 0u);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 80), 0xABCD1234u);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 84), 0u);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 88), 5u);
    // A bool fills a whole word, so true is read back as 1.
    EXPECT_EQ(MoveRegistryWord(pucBlock + 92), 1u);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 96), 2u);
    EXPECT_EQ(MoveRegistryWord(pucBlock + 100), 1u);
    EXPECT_FLOAT_EQ(MoveRegistryFloat(pucBlock + 104), 0.5f);
    PosAndOri xRead;
    ASSERT_TRUE(xRead.Read(pucBlock, 108));
    EXPECT_EQ(xRead.m_uMovementState, 5u);
    // One byte short of the full block is refused.
    EXPECT_FALSE(xRead.Read(pucBlock, 107));

    // The saved part: u32 version 0, hash, flags, extra.
    Kelto_Chunk_Memory_Stream xStream(256, true);
    // 4 bytes of version plus the 8 byte header; the members behind the header are not counted. A
    // null block has size 0.
    EXPECT_EQ(pxMove->GetDataChunkSize(pucBlock), 12u);
    EXPECT_EQ(pxMove->GetDataChunkSize(nullptr), 0u);
    pxMove->WriteData(pucBlock, xStream);
    EXPECT_EQ(xStream.GetPosition(), 12u);
    // The stream has one position for writing and reading, so it must be rewound first.
    xStream.SetPosition(0);
    u8* pucRead = pxMove->CreateData();
    pxMove->ReadData(pucRead, xStream);
    EXPECT_EQ(std::memcmp(pucRead, pucBlock, 8), 0);
    // The position stays at the 0 of a new block, because the stream carried only the header.
    EXPECT_EQ(MoveRegistryFloat(pucRead + 8), 0.0f);
    pxMove->ClearData(pucRead);
    // Clearing keeps the move hash, so the block still names its move, and zeroes the flags and
    // the extra value.
    EXPECT_EQ(MoveRegistryWord(pucRead), 0x12FDFE6Du);
    EXPECT_EQ(MoveRegistryWord(pucRead + 4), 0u);
    Vesk_MoveDescNode::DeleteData(pucRead);
    Vesk_MoveDescNode::DeleteData(pucBlock);
    delete pxParams;
}

// Filling is all or nothing: if one member fails to resolve, the call returns false and not a byte
// has changed.
TEST_F(MoveRegistryTest, AMemberThatDoesNotResolveLeavesTheBlockAsItWas)
{
    const auto* pxMove = static_cast<const Vesk_Project_MoveDescNode*>(m_xRegistry.GetMoveDescNodeByHash(0x12FDFE6Du));
    Vesk_Project_MoveParams* pxParams = pxMove->CreateMoveParams();
    auto* pxFull = static_cast<Vesk_Project_MoveParams_PosAndOri*>(pxParams);
    pxFull->m_axValues[0] = Variable(uMR_POSITION);
    // A constant that resolves without the brain, so the first two failures come from the position
    // alone.
    pxFull->m_axValues[1] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Maths::IdentityQuat));
    u8* pucBlock = pxMove->CreateData();
    // A pattern that is neither zero nor a default, so that any write into the block shows up in
    // the comparison.
    std::memset(pucBlock, 0x5A, 108);
    std::vector<u8> aucBefore(pucBlock, pucBlock + 108);
    // The position names a variable the brain lacks, then one of another kind.
    EXPECT_FALSE(pxMove->FillMoveData(Runner(), pucBlock, pxParams));
    EXPECT_EQ(std::vector<u8>(pucBlock, pucBlock + 108), aucBefore);
    SetVariable(uMR_POSITION, Kelto_Any_Type(4.0f));
    EXPECT_FALSE(pxMove->FillMoveData(Runner(), pucBlock, pxParams));
    EXPECT_EQ(std::vector<u8>(pucBlock, pucBlock + 108), aucBefore);
    // The animation hash is a blueprint value by default, which this owner has none of.
    SetVariable(uMR_POSITION, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    // Position and orientation do resolve this time. A fill that wrote members as it went would
    // have left the zero position over the pattern before failing.
    EXPECT_FALSE(pxMove->FillMoveData(Runner(), pucBlock, pxParams));
    EXPECT_EQ(std::vector<u8>(pucBlock, pucBlock + 108), aucBefore);
    Vesk_MoveDescNode::DeleteData(pucBlock);
    delete pxParams;
}

// The stream starts with a version word, which decides how many members follow. Members the
// version lacks keep their defaults.
TEST_F(MoveRegistryTest, ParametersReadTheMembersTheirVersionHoldsAndRefuseNewerVersions)
{
    Vesk_Project_MoveParams_PosAndOri xWritten;
    // Each member gets its own number, 102 for index 2 and so on, so a swapped or skipped member
    // is caught. The stream keeps the value's own kind: an integer comes back even where the
    // member normally holds something else.
    for (u32 u = 2; u < Vesk_Project_MoveParams_PosAndOri::uNUM_VALUES; ++u)
        xWritten.m_axValues[u] = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(static_cast<s32>(100 + u)));
    Kelto_Chunk_Memory_Stream xFull(256, true);
    xWritten.WriteToChunkStream(xFull);
    xFull.SetPosition(0);
    {
        Vesk_Project_MoveParams_PosAndOri xRead;
        ASSERT_TRUE(xRead.ReadFromChunkStream(xFull));
        for (u32 u = 2; u < Vesk_Project_MoveParams_PosAndOri::uNUM_VALUES; ++u)
        {
            s32 i = 0;
            EXPECT_TRUE(xRead.m_axValues[u].GetValueAny().GetValue(i));
            EXPECT_EQ(i, static_cast<s32>(100 + u));
        }
    }
    // Version 2: members 1 to 12 and nothing after them.
    Kelto_Chunk_Memory_Stream xOld(256, true);
    // Builds the old layout by hand: the version, then indices 0 to 11.
    xOld << 2u;
    for (u32 u = 0; u < 12; ++u)
        xWritten.m_axValues[u].WriteToChunkStream(xOld);
    // A marker right behind the last member; it can be read back at the end only if the reader
    // stopped exactly there.
    xOld << 0xDEADBEEFu;
    xOld.SetPosition(0);
    Vesk_Project_MoveParams_PosAndOri xRead;
    ASSERT_TRUE(xRead.ReadFromChunkStream(xOld));
    s32 iTwelve = 0;
    EXPECT_TRUE(xRead.m_axValues[11].GetValueAny().GetValue(iTwelve));
    // Index 11, the last one in the stream, was written as 100 + 11.
    EXPECT_EQ(iTwelve, 111);
    Kelto_Any_Enumeration xSpeed;
    EXPECT_TRUE(xRead.m_axValues[12].GetValueAny().GetValue(xSpeed));
    // Indices 12 to 14 were not in the stream, so speed 0, true and 0.5 are the defaults.
    EXPECT_EQ(xSpeed.m_iValue, 0);
    EXPECT_EQ(xSpeed.m_uEnumerationType, PosAndOri::uMOVEMENT_SPEED_ENUM);
    bool bFromMove = false;
    EXPECT_TRUE(xRead.m_axValues[13].GetValueAny().GetValue(bFromMove));
    EXPECT_TRUE(bFromMove);
    f32 fDuration = 0.0f;
    EXPECT_TRUE(xRead.m_axValues[14].GetValueAny().GetValue(fDuration));
    EXPECT_FLOAT_EQ(fDuration, 0.5f);
    u32 uNext = 0;
    xOld >> uNext;
    EXPECT_EQ(uNext, 0xDEADBEEFu);

    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xNewer(256, true);
    // The stream holds nothing but the version, so the refusal has to come before any member is
    // read.
    xNewer << 5u;
    xNewer.SetPosition(0);
    Vesk_Project_MoveParams_PosAndOri xRefused;
    EXPECT_FALSE(xRefused.ReadFromChunkStream(xNewer));
    EXPECT_TRUE(xReports.Has("Unknown chunk version (5)"));
}
} // namespace
