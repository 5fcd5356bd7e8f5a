// Malformed move starts on a real actor, through its movement system's message road: a start a
// client's machine sent is refused with a limited note and no assertion report; the same record
// built on this machine (the server's own soldiers) is refused with a report.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "kelto/independent/network/kelto_network.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
const u32 uPS_GUID = 7801;
const s32 iPS_CLIENT_MACHINE = 1;

class TalmorMovesPeerStartTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        LoadBlueprints({});
        m_pxActor = MakeActor(uPS_GUID, false);
    }
    void ResetLimiters()
    {
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Talmor_MoveStartData_GetNoteLimiter().Reset();
        Kelto_Movement_System::GetRequestReportLimiter().Reset();
    }
    // Hands the actor a move start with this payload, as the network delivers one: from a client's
    // machine, or sent on this one.
    void Send(const std::vector<u8>& auc, bool bFromClient)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, static_cast<u32>(auc.size()),
                                                                  m_pxActor->GetClassification(), auc.data());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(uPS_GUID);
        pxMessage->SetFromGuid(uPS_GUID);
        if (bFromClient)
            pxMessage->SetReceivedFrom(iPS_CLIENT_MACHINE);
        m_pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    static std::size_t Occurrences(const std::string& s, const std::string& sText)
    {
        std::size_t n = 0;
        for (std::size_t u = s.find(sText); u != std::string::npos; u = s.find(sText, u + 1))
            ++n;
        return n;
    }
    talmor_moves_fixture::Actor* m_pxActor = nullptr;
};

// A whole common record of the move with the fields given, then what longer records append.
std::vector<u8> StartRecord(const char* szMove, const Talmor_MoveStartData& xCommon, u32 uSize)
{
    std::vector<u8> auc(std::max<u32>(uSize, Talmor_MoveStartData::uSIZE), 0);
    Talmor_MoveStartData x = xCommon;
    x.SetMoveHash(Talmor_GetMoveID(szMove));
    x.Write(auc.data());
    auc.resize(uSize);
    return auc;
}

void PutFloatAt(std::vector<u8>& auc, u32 uOffset, f32 f)
{
    std::memcpy(auc.data() + uOffset, &f, 4);
}

struct PeerStartCase
{
    const char* szName;
    std::vector<u8> auc;
    // Found in the note and in the report alike.
    const char* szText;
};

std::vector<PeerStartCase> MalformedStarts()
{
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    std::vector<PeerStartCase> ax;
    ax.push_back({"cover start shorter than its record", StartRecord("Talmor_Move_EnterCover", {}, 20),
                  "is 20 bytes, fewer than the 60 its move reads"});
    std::vector<u8> aucNaN = StartRecord("Talmor_Move_EnterCover", {}, Talmor_MoveStartData::uSIZE);
    PutFloatAt(aucNaN, Talmor_MoveStartData::uOFFSET_START_POSITION + 4, fNaN);
    ax.push_back({"cover start at a position that is no number", aucNaN,
                  "Invalid start position, direction or vector for move"});
    ax.push_back({"vault start shorter than its record", StartRecord("Talmor_Move_Vault", {}, 59),
                  "is 59 bytes, fewer than the 60 its move reads"});
    Talmor_MoveStartData xSelf;
    xSelf.m_uTargetGuid = uPS_GUID;
    ax.push_back({"stealth kill of the actor itself", StartRecord("Talmor_Move_StealthKill", xSelf, Talmor_MoveStartData::uSIZE),
                  "the partner named is the actor itself (GUID 7801)"});
    ax.push_back({"stand while standing", StartRecord("Talmor_Move_ToStand", {}, Talmor_MoveStartData::uSIZE),
                  "Talmor_Move_ToStand called whilst already standing up!"});
    std::vector<u8> aucTurn = StartRecord("Talmor_Move_AITurn", {}, Talmor_Move_AITurn::uSIZE);
    PutFloatAt(aucTurn, Talmor_MoveStartData::uSIZE, fNaN);
    ax.push_back({"turn by an angle that is no number", aucTurn, "Invalid turn angle for move"});
    ax.push_back({"turn shorter than its record", StartRecord("Talmor_Move_AITurn", {}, 63),
                  "is 63 bytes, fewer than the 64 its move reads"});
    ax.push_back({"header cut short", {0x01, 0x02, 0x03, 0x04}, "payload of 4 bytes (needs 8)"});
    ax.push_back({"a move the actor does not have", {0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0, 0}, "Could not start move from"});
    return ax;
}

TEST_F(TalmorMovesPeerStartTest, AClientsMalformedStartIsANoteAndTheSameRecordBuiltHereIsAReport)
{
    for (const PeerStartCase& x : MalformedStarts())
    {
        SCOPED_TRACE(x.szName);
        {
            ResetLimiters();
            Kelto_TestAssertCapture xCapture;
            Send(x.auc, true);
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            EXPECT_EQ(Occurrences(xCapture.DebugOutput(), x.szText), 1u) << xCapture.DebugOutput();
            EXPECT_EQ(SystemOf(m_pxActor).GetCurrentMove(), nullptr) << "the start is dropped";
        }
        {
            ResetLimiters();
            Kelto_TestAssertCapture xCapture;
            Send(x.auc, false);
            // A move the actor lacks is also a message the entity left unhandled.
            std::size_t uWithText = 0;
            for (const Kelto_TestAssertCapture::Report& r : xCapture.Reports())
                uWithText += r.sMessage.find(x.szText) != std::string::npos ? 1 : 0;
            EXPECT_EQ(uWithText, 1u) << xCapture.Text();
            EXPECT_EQ(SystemOf(m_pxActor).GetCurrentMove(), nullptr);
        }
    }
}

TEST_F(TalmorMovesPeerStartTest, AFloodOfAClientsMalformedStartsWritesAFewNotes)
{
    for (const PeerStartCase& x : MalformedStarts())
    {
        SCOPED_TRACE(x.szName);
        ResetLimiters();
        Kelto_TestAssertCapture xCapture;
        for (int i = 0; i < 1000; ++i)
            Send(x.auc, true);
        EXPECT_EQ(xCapture.Count(), 0u);
        // The first four, then each power of two up to 512, each saying how many it leaves out.
        const std::string sOutput = xCapture.DebugOutput();
        EXPECT_EQ(Occurrences(sOutput, x.szText), 11u);
        EXPECT_EQ(Occurrences(sOutput, "more not shown)"), 7u);
    }
}
} // namespace
