// Malformed move starts on a real actor, through its movement system's message road: a start a
// client's machine sent is refused with a limited note and no assertion report; the same record
// built on this machine (the server's own soldiers) is refused with a report. The same holds for a
// suspicious velocity a client's start leads to, on its actor and on the partner a paired start
// sets going, and for a player's body the moves copy; an honest client's start writes neither.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
using talmor_moves_fixture::uANIM_SET;

const u32 uPS_GUID = 7801;
const s32 iPS_CLIENT_MACHINE = 1;
const u32 uPS_STEALTH_BP = 0x9356C105;
const u32 uPS_GRAB_POINT = 0x51A79D40;
// The grab point's four animations.
const u32 auPS_GRAB_ANIMS[4] = {0x51A79D43, 0x51A79D44, 0x51A79D45, 0x51A79D46};
// The stealth kill's standing key and its victim's.
const u32 auPS_STEALTH_KEYS[2] = {Talmor_Move_StealthKill::uKEY_STANDING, Talmor_Move_StealthKill::uVICTIM_KEY_STANDING};

class TalmorMovesPeerStartTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        std::vector<TestParam> axKeys;
        for (u32 uKey : auPS_STEALTH_KEYS)
            axKeys.push_back(TestParam{uKey, 0, 3, uKey, ""});
        const std::vector<TestParam> axGrabPoint = {
            TestParam{Talmor_GrabPoint::uKEY_GRAB_ANIMATION, 0, 3, auPS_GRAB_ANIMS[0], ""},
            TestParam{Talmor_GrabPoint::uKEY_GRABBED_ANIMATION, 0, 3, auPS_GRAB_ANIMS[1], ""},
            TestParam{Talmor_GrabPoint::uKEY_PICKUP_ANIMATION, 0, 3, auPS_GRAB_ANIMS[2], ""},
            TestParam{Talmor_GrabPoint::uKEY_PICKEDUP_ANIMATION, 0, 3, auPS_GRAB_ANIMS[3], ""},
        };
        LoadBlueprints({{Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, {{uANIM_SET, uANIM_SET, 0, axKeys}}},
                        {Talmor_Move::uMOVE_BLUEPRINT_TYPE,
                         {{uPS_STEALTH_BP, uPS_STEALTH_BP, 0, {}}, {uPS_GRAB_POINT, uPS_GRAB_POINT, 0, axGrabPoint}}}});
        for (u32 uAnim : auPS_STEALTH_KEYS)
            m_xSkin.m_xAnimation.m_axAnims[uAnim].fLength = 2.0f;
        for (u32 uAnim : auPS_GRAB_ANIMS)
            m_xSkin.m_xAnimation.m_axAnims[uAnim].fLength = 2.0f;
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
    void Send(const std::vector<u8>& auc, bool bFromClient) { SendTo(m_pxActor, auc, bFromClient); }
    static void SendTo(talmor_moves_fixture::Actor* pxActor, const std::vector<u8>& auc, bool bFromClient)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, static_cast<u32>(auc.size()),
                                                                  pxActor->GetClassification(), auc.data());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(pxActor->GetGuid());
        pxMessage->SetFromGuid(pxActor->GetGuid());
        if (bFromClient)
            pxMessage->SetReceivedFrom(iPS_CLIENT_MACHINE);
        pxActor->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // A fresh actor for each start, so that what one start leaves (a carrier, a victim) is not the next's.
    talmor_moves_fixture::Actor* Fresh(bool bAI)
    {
        talmor_moves_fixture::Actor* pxActor = MakeActor(m_uNextGuid++, bAI);
        pxActor->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        return pxActor;
    }
    void Frames(std::initializer_list<talmor_moves_fixture::Actor*> apxActors, u32 uCount)
    {
        for (u32 u = 0; u < uCount; ++u)
        {
            Step();
            for (talmor_moves_fixture::Actor* pxActor : apxActors)
                SystemOf(pxActor).Update();
        }
    }
    static std::string CurrentName(talmor_moves_fixture::Actor* pxActor)
    {
        const Kelto_Move* pxMove = SystemOf(pxActor).GetCurrentMove();
        return pxMove ? pxMove->GetName() : "none";
    }
    static std::size_t ReportsWith(const Kelto_TestAssertCapture& rxCapture, const std::string& sText)
    {
        std::size_t n = 0;
        for (const Kelto_TestAssertCapture::Report& r : rxCapture.Reports())
            n += r.sMessage.find(sText) != std::string::npos ? 1 : 0;
        return n;
    }
    static std::size_t Occurrences(const std::string& s, const std::string& sText)
    {
        std::size_t n = 0;
        for (std::size_t u = s.find(sText); u != std::string::npos; u = s.find(sText, u + 1))
            ++n;
        return n;
    }
    talmor_moves_fixture::Actor* m_pxActor = nullptr;
    u32 m_uNextGuid = uPS_GUID + 100;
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

// The text of the velocity check for the move on the actor of that GUID.
std::string Suspicious(const char* szMove, u32 uGuid)
{
    char sz[160];
    std::snprintf(sz, sizeof sz, "Suspicious velocity set for move '%s' (entity GUID 0x%08X)", szMove, uGuid);
    return sz;
}

Talmor_MoveStartData PairedRecord(u32 uTarget, u32 uKey, u32 uBlueprint, const Kelto_Vector_3& xAt)
{
    Talmor_MoveStartData x;
    x.m_xStartPosition = xAt;
    x.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    x.m_uTargetGuid = uTarget;
    x.m_uAnimationKey = uKey;
    x.m_uMoveBlueprintHash = uBlueprint;
    return x;
}

// A start whose record sends a body far in a short time: the killer or carrier on its own track, or
// the partner its record starts.
struct FarStartCase
{
    const char* szName;
    const char* szMove;
    u32 uKey;
    u32 uBlueprint;
    // The move that moves too fast, and whether it is the partner's.
    const char* szFastMove;
    bool bAtPartner;
};

const Kelto_Vector_3 xPS_FAR(0.0f, 0.0f, 5000.0f);

TEST_F(TalmorMovesPeerStartTest, ASuspiciousVelocityAClientsStartLeadsToIsANoteAndTheSameStartBuiltHereIsAReport)
{
    const FarStartCase axCases[] = {
        {"stealth kill far away: the killer's own track", "Talmor_Move_StealthKill", Talmor_Move_StealthKill::uKEY_STANDING,
         uPS_STEALTH_BP, "Talmor_Move_StealthKill", false},
        {"grab far away: the carrier's own track", "Talmor_Move_GrabBody", 0, uPS_GRAB_POINT, "Talmor_Move_GrabBody", false},
        {"grab far away: the body its record starts", "Talmor_Move_GrabBody", 0, uPS_GRAB_POINT, "Talmor_Move_Grabbed", true},
    };
    for (const FarStartCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // A client's start reaches its own player's actor; the server's soldier is shown too, so that the
        // request's mark alone decides, not whose body it is.
        for (bool bStarterAI : {false, true})
        {
            SCOPED_TRACE(bStarterAI ? "started on a soldier" : "started on a player's actor");
            talmor_moves_fixture::Actor* pxStarter = Fresh(bStarterAI);
            talmor_moves_fixture::Actor* pxPartner = Fresh(true);
            talmor_moves_fixture::Actor* pxFast = x.bAtPartner ? pxPartner : pxStarter;
            ResetLimiters();
            Kelto_TestAssertCapture xCapture;
            SendTo(pxStarter, StartRecord(x.szMove, PairedRecord(pxPartner->GetGuid(), x.uKey, x.uBlueprint, xPS_FAR),
                                          Talmor_MoveStartData::uSIZE),
                   true);
            ASSERT_EQ(CurrentName(pxStarter), x.szMove);
            Frames({pxStarter, pxPartner}, 3);
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            EXPECT_GE(Occurrences(xCapture.DebugOutput(), Suspicious(x.szFastMove, pxFast->GetGuid())), 1u)
                << xCapture.DebugOutput();
            // The body a zero-length track put in place stands there by now.
            if (!x.bAtPartner)
            {
                EXPECT_GT(SystemOf(pxFast).GetVelocity().MagnitudeSquared(),
                          Kelto_Movement_System::fSUSPICIOUS_SPEED * Kelto_Movement_System::fSUSPICIOUS_SPEED)
                    << "the value is kept";
            }
        }
        talmor_moves_fixture::Actor* pxSoldier = Fresh(true);
        talmor_moves_fixture::Actor* pxPartner = Fresh(true);
        talmor_moves_fixture::Actor* pxFast = x.bAtPartner ? pxPartner : pxSoldier;
        ResetLimiters();
        Kelto_TestAssertCapture xCapture;
        SendTo(pxSoldier, StartRecord(x.szMove, PairedRecord(pxPartner->GetGuid(), x.uKey, x.uBlueprint, xPS_FAR),
                                      Talmor_MoveStartData::uSIZE),
               false);
        ASSERT_EQ(CurrentName(pxSoldier), x.szMove);
        Frames({pxSoldier, pxPartner}, 3);
        EXPECT_GE(ReportsWith(xCapture, Suspicious(x.szFastMove, pxFast->GetGuid())), 1u) << xCapture.Text();
    }
}

TEST_F(TalmorMovesPeerStartTest, APlayersBodyTheMovesCopyIsItsMachinesWordAndASoldiersIsThisProgramsOwn)
{
    // A first move takes its body's velocity, which for a player's actor its machine's reports set.
    for (bool bAI : {false, true})
    {
        SCOPED_TRACE(bAI ? "a soldier" : "a player's actor");
        talmor_moves_fixture::Actor* pxActor = Fresh(bAI);
        pxActor->m_xVelocity = Kelto_Vector_3(0.0f, 400.0f, 0.0f);
        ResetLimiters();
        Kelto_TestAssertCapture xCapture;
        SendTo(pxActor, StartRecord("Talmor_Move_StealthKill",
                                    PairedRecord(KELTO_GUID_UNREGISTERED, Talmor_Move_StealthKill::uKEY_STANDING,
                                                 uPS_STEALTH_BP, Kelto_Vector_3(0.0f, 0.0f, 1.0f)),
                                    Talmor_MoveStartData::uSIZE),
               false);
        ASSERT_EQ(CurrentName(pxActor), "Talmor_Move_StealthKill");
        const std::string sText = Suspicious("<no current move>", pxActor->GetGuid());
        if (bAI)
            EXPECT_GE(ReportsWith(xCapture, sText), 1u) << xCapture.Text();
        else
        {
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            EXPECT_GE(Occurrences(xCapture.DebugOutput(), sText), 1u) << xCapture.DebugOutput();
        }
    }
}

TEST_F(TalmorMovesPeerStartTest, AClientsMarkGoesOnThroughTheMovesChainedFromItAndEndsWithTheChain)
{
    const Kelto_AVector3 xFast(0.0f, 0.0f, 1000.0f);
    for (bool bFromClient : {true, false})
    {
        SCOPED_TRACE(bFromClient ? "a client's grab" : "a grab built here");
        // Soldiers both, so that only the request's mark can make a note.
        talmor_moves_fixture::Actor* pxCarrier = Fresh(true);
        talmor_moves_fixture::Actor* pxBody = Fresh(true);
        SendTo(pxCarrier, StartRecord("Talmor_Move_GrabBody", PairedRecord(pxBody->GetGuid(), 0, uPS_GRAB_POINT,
                                                                           Kelto_Vector_3(0.0f, 0.0f, 1.0f)),
                                      Talmor_MoveStartData::uSIZE),
               bFromClient);
        ASSERT_EQ(CurrentName(pxCarrier), "Talmor_Move_GrabBody");
        for (talmor_moves_fixture::Actor* pxActor : {pxCarrier, pxBody})
        {
            Talmor_Move* pxMove = dynamic_cast<Talmor_Move*>(SystemOf(pxActor).GetCurrentMove());
            ASSERT_NE(pxMove, nullptr);
            pxMove->StartAnimationData();
            m_xSkin.m_xAnimation.m_axControllers[pxMove->GetAnimationMoveData()->GetControllerHash()].bFinished = true;
        }
        for (u32 u = 0; u < 40 && CurrentName(pxCarrier) == "Talmor_Move_GrabBody"; ++u)
            Frames({pxCarrier, pxBody}, 1);
        ASSERT_EQ(CurrentName(pxCarrier), "Talmor_Move_PickupBody");
        ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Pickedup");
        for (talmor_moves_fixture::Actor* pxActor : {pxCarrier, pxBody})
        {
            ResetLimiters();
            Kelto_TestAssertCapture xCapture;
            SystemOf(pxActor).SetVelocity(xFast);
            EXPECT_EQ(xCapture.Count(), bFromClient ? 0u : 1u) << CurrentName(pxActor) << ": " << xCapture.Text();
            EXPECT_TRUE(xCapture.Has(Suspicious(CurrentName(pxActor).c_str(), pxActor->GetGuid())));
        }
        // The chain over, what the actor does next is no longer the client's.
        SystemOf(pxCarrier).StopCurrentMove(true, true);
        ResetLimiters();
        Kelto_TestAssertCapture xCapture;
        SystemOf(pxCarrier).SetVelocity(xFast);
        EXPECT_EQ(ReportsWith(xCapture, Suspicious("<no current move>", pxCarrier->GetGuid())), 1u) << xCapture.Text();
    }
}

TEST_F(TalmorMovesPeerStartTest, APairedStartOnAPlayersActorIsThatPlayersWordAtItsPartner)
{
    // The server passes a player's grab on to its actor as a start of its own making; the record is still the
    // player's, and so is what the body its partner start moves does.
    talmor_moves_fixture::Actor* pxPlayer = Fresh(false);
    talmor_moves_fixture::Actor* pxBody = Fresh(true);
    ResetLimiters();
    Kelto_TestAssertCapture xCapture;
    SendTo(pxPlayer, StartRecord("Talmor_Move_GrabBody", PairedRecord(pxBody->GetGuid(), 0, uPS_GRAB_POINT, xPS_FAR),
                                 Talmor_MoveStartData::uSIZE),
           false);
    ASSERT_EQ(CurrentName(pxBody), "Talmor_Move_Grabbed");
    Frames({pxPlayer, pxBody}, 3);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    EXPECT_GE(Occurrences(xCapture.DebugOutput(), Suspicious("Talmor_Move_Grabbed", pxBody->GetGuid())), 1u)
        << xCapture.DebugOutput();
}

TEST_F(TalmorMovesPeerStartTest, AnHonestClientsPairedStartWritesNeitherNoteNorReport)
{
    const struct
    {
        const char* szMove;
        u32 uKey;
        u32 uBlueprint;
        const char* szPartnerMove;
    } axCases[] = {{"Talmor_Move_StealthKill", Talmor_Move_StealthKill::uKEY_STANDING, uPS_STEALTH_BP, "Talmor_Move_StealthKilled"},
                   {"Talmor_Move_GrabBody", 0, uPS_GRAB_POINT, "Talmor_Move_Grabbed"}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szMove);
        talmor_moves_fixture::Actor* pxPlayer = Fresh(false);
        talmor_moves_fixture::Actor* pxPartner = Fresh(true);
        ResetLimiters();
        Kelto_TestAssertCapture xCapture;
        // The partner a step ahead, where the player's machine finds it.
        SendTo(pxPlayer, StartRecord(x.szMove, PairedRecord(pxPartner->GetGuid(), x.uKey, x.uBlueprint,
                                                            Kelto_Vector_3(0.0f, 0.0f, 1.0f)),
                                     Talmor_MoveStartData::uSIZE),
               true);
        ASSERT_EQ(CurrentName(pxPlayer), x.szMove);
        EXPECT_EQ(CurrentName(pxPartner), x.szPartnerMove);
        Frames({pxPlayer, pxPartner}, 8);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_EQ(Occurrences(xCapture.DebugOutput(), "Suspicious"), 0u) << xCapture.DebugOutput();
    }
}
} // namespace
