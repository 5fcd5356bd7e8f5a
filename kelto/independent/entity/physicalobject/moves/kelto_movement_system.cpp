/*
 * Runs the moves of one object and holds the motion state they compute. Update either enrols the
 * system in a list shared by all systems or, with no deferral or inside DeferredUpdate, runs it
 * through RunMoves. There the current move may hand over to another, a waiting request is applied,
 * and an idle system tries its initial moves. Requests enter through HandleMessage, which acts at
 * once or, while a move is updating, keeps one copy for RunMoves to apply. Both ways end in
 * StartMove, which sets the current move and records where a chain began. The position,
 * orientation and offset setters keep the value before the last change, from which MoveTo derives
 * a velocity.
 */
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// The systems enrolled for the deferred step, ascending by owner GUID (the order the step updates
// them in), one per GUID. Every frame enrols the moving objects again and the step empties the
// list: the entries live in the list's own room, so a frame takes nothing from the allocator, and
// a buffer taken for a larger crowd goes back when the list is emptied.
class DeferredSystemList
{
public:
    DeferredSystemList() = default;
    ~DeferredSystemList() { Clear(); }
    // No copies: m_pxEntries may point into the object's own m_axInline, and a copied pointer
    // would still refer to the source's entries.
    DeferredSystemList(const DeferredSystemList&) = delete;
    DeferredSystemList& operator=(const DeferredSystemList&) = delete;

    u32 GetCount() const { return m_uCount; }
    // The index is not checked, so it must be below GetCount(). The result can be null: a system
    // destroyed during the deferred pass leaves an empty slot behind.
    Kelto_Movement_System* Get(u32 uIndex) const { return m_pxEntries[uIndex].pxSystem; }

    // False when the GUID is enrolled already (the first system stays) or no room could be had.
    bool Add(u32 uGuid, Kelto_Movement_System* pxSystem)
    {
        const u32 uAt = LowerBound(uGuid);
        // LowerBound returns m_uCount when every GUID is smaller, so the range test has to come
        // before the entry is read.
        if (uAt < m_uCount && m_pxEntries[uAt].uGuid == uGuid)
            return false;
        // Growing comes after the duplicate test, so a repeated enrolment never allocates. uAt is
        // an index and stays right when Grow moves the entries to another buffer.
        if (m_uCount == m_uCapacity && !Grow())
            return false;
        // Opens a gap at the sorted place; the ranges overlap, hence memmove. With GUIDs 3, 7, 9,
        // adding 8 gives uAt = 2 and shifts one entry; adding 12 gives uAt = 3 and shifts none.
        std::memmove(m_pxEntries + uAt + 1, m_pxEntries + uAt, sizeof(Entry) * (m_uCount - uAt));
        m_pxEntries[uAt] = {uGuid, pxSystem};
        ++m_uCount;
        return true;
    }
    // The slot of the GUID's enrolled system, or null.
    Kelto_Movement_System** Find(u32 uGuid)
    {
        // The address returned points into the array, so it holds only until the next Add, Remove
        // or Clear.
        const u32 uAt = LowerBound(uGuid);
        return uAt < m_uCount && m_pxEntries[uAt].uGuid == uGuid ? &m_pxEntries[uAt].pxSystem : nullptr;
    }
    void Remove(u32 uGuid)
    {
        const u32 uAt = LowerBound(uGuid);
        if (uAt >= m_uCount || m_pxEntries[uAt].uGuid != uGuid)
            return;
        // uAt is below m_uCount here, so the unsigned count of entries to shift cannot wrap; it is
        // 0 for the last entry.
        std::memmove(m_pxEntries + uAt, m_pxEntries + uAt + 1, sizeof(Entry) * (m_uCount - uAt - 1));
        --m_uCount;
    }
    void Clear()
    {
        // Only a buffer made by Grow is deleted; the inline array is part of this object. The list
        // can be used again after this.
        if (m_pxEntries != m_axInline)
            delete[] m_pxEntries;
        m_pxEntries = m_axInline;
        m_uCapacity = uINLINE_ENTRIES;
        m_uCount = 0;
    }

private:
    // Kept to plain data because entries are moved with memmove and memcpy, which run no
    // constructors or destructors.
    struct Entry
    {
        u32 uGuid;
        Kelto_Movement_System* pxSystem;
    };
    // Room for every moving object of the levels made so far.
    static const u32 uINLINE_ENTRIES = 256;

    // Binary search for the first entry whose GUID is not below uGuid: its place if enrolled, else
    // the place to insert it. It relies on the ascending order that Add keeps; an empty list gives
    // 0.
    u32 LowerBound(u32 uGuid) const
    {
        u32 uLow = 0, uHigh = m_uCount;
        while (uLow < uHigh)
        {
            const u32 uMid = uLow + (uHigh - uLow) / 2;
            if (m_pxEntries[uMid].uGuid < uGuid)
                uLow = uMid + 1;
            else
                uHigh = uMid;
        }
        return uLow;
    }
    // Doubles the room, so 256 entries become 512. On failure the old buffer, count and capacity
    // are untouched and the list still works.
    bool Grow()
    {
        const u32 uCapacity = m_uCapacity * 2;
        Entry* pxEntries = KELTO_NEW Entry[uCapacity];
        if (!pxEntries)
            return false;
        // The entries are copied before the old buffer goes, and only the first m_uCount of them
        // hold values.
        std::memcpy(pxEntries, m_pxEntries, sizeof(Entry) * m_uCount);
        if (m_pxEntries != m_axInline)
            delete[] m_pxEntries;
        m_pxEntries = pxEntries;
        m_uCapacity = uCapacity;
        return true;
    }

    Entry m_axInline[uINLINE_ENTRIES];
    Entry* m_pxEntries = m_axInline;
    u32 m_uCount = 0;
    u32 m_uCapacity = uINLINE_ENTRIES;
};

// State shared by every movement system. bInDeferredUpdate is true only while DeferredUpdate walks
// the list; it makes Update run instead of enrolling, and keeps the destructor from shifting
// entries.
struct MovementSystemStatics
{
    bool bDeferUpdates = false;
    bool bInDeferredUpdate = false;
    DeferredSystemList xDeferredSystems;
    Kelto_ReportLimiter xRequestReports;
};

MovementSystemStatics& S()
{
    // Built on the first call, so a system constructed or used early in the program still finds it
    // ready.
    static MovementSystemStatics s_x;
    return s_x;
}

u32 ReadU32(const u8* p)
{
    // Put together byte by byte, so neither the machine's byte order nor the alignment of p
    // matters: 78 56 34 12 reads as 0x12345678. The casts come before the shifts so that a high
    // top byte does not shift into the sign bit of an int.
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

u16 ReadU16(const u8* p)
{
    return static_cast<u16>(p[0] | (p[1] << 8));
}

void WriteU32(u8* p, u32 u)
{
    p[0] = static_cast<u8>(u);
    p[1] = static_cast<u8>(u >> 8);
    p[2] = static_cast<u8>(u >> 16);
    p[3] = static_cast<u8>(u >> 24);
}

void WriteU16(u8* p, u16 us)
{
    p[0] = static_cast<u8>(us);
    p[1] = static_cast<u8>(us >> 8);
}

const Kelto_AVector3 xZERO(0.0f, 0.0f, 0.0f);
} // namespace

// ---------------------------------------------------------------------------
// Payloads

bool Kelto_Message_MoveStart::Read(const void* pData, u32 uSize)
{
    // A longer payload is accepted, since a derived move's fields may follow; a short one leaves
    // the members as they were.
    if (!pData || uSize < uSIZE)
        return false;
    const u8* pucData = static_cast<const u8*>(pData);
    m_uMoveHash = ReadU32(pucData);
    m_usFlags = ReadU16(pucData + 4);
    m_usExtra = ReadU16(pucData + 6);
    // Borrowed, not copied: the pointer is good only as long as the buffer given to Read, so the
    // message must outlive the request.
    m_pucPayload = pucData;
    m_uPayloadSize = uSize;
    return true;
}

void Kelto_Message_MoveStart::Write(u8* pucData) const
{
    // The caller provides at least uSIZE bytes. Only the three common fields are written, at
    // offsets 0, 4 and 6, matching Read.
    WriteU32(pucData, m_uMoveHash);
    WriteU16(pucData + 4, m_usFlags);
    WriteU16(pucData + 6, m_usExtra);
}

void Kelto_Message_MoveStart::ReadFromChunkVersion(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    KELTO_ASSERT((uVersion <= uCURRENT_CHUNK_VERSION), "ReadFromChunkVersion() - invalid chunk version.");
    // The order must match WriteToChunk. The payload pointer and size are not part of the stored
    // form and keep their values.
    rxStream >> m_uMoveHash >> m_usFlags >> m_usExtra;
}

void Kelto_Message_MoveStart::WriteToChunk(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << uCURRENT_CHUNK_VERSION << m_uMoveHash << m_usFlags << m_usExtra;
}

// ---------------------------------------------------------------------------
// Construction

Kelto_Movement_System::Kelto_Movement_System(Kelto_ClientEntity_PhysicalObject* pxOwner)
    : m_pxOwner(pxOwner), m_uOwnerGuid(pxOwner ? pxOwner->GetGuid() : KELTO_GUID_UNREGISTERED),
      m_pxPendingMoveMessage(nullptr), m_pxCurrentMove(nullptr), m_xPosition(xZERO), m_xVelocity(xZERO),
      m_xOrientation(Kelto_Maths::IdentityQuat), m_xStartPosition(xZERO), m_xStartVelocity(xZERO),
      m_xStartOrientation(Kelto_Maths::IdentityQuat), m_xPreviousPosition(xZERO),
      m_xPreviousOrientation(Kelto_Maths::IdentityQuat), m_xAnimPositionOffsetStart(xZERO),
      m_xAnimOrientationOffsetStart(Kelto_Maths::IdentityQuat), m_xAnimPositionOffsetPrevious(xZERO),
      m_xAnimOrientationOffsetPrevious(Kelto_Maths::IdentityQuat), m_xAnimPositionOffset(xZERO),
      m_xAnimOrientationOffset(Kelto_Maths::IdentityQuat), m_xAnimPositionOffsetEnd(xZERO),
      m_xAnimOrientationOffsetEnd(Kelto_Maths::IdentityQuat), m_fStuckTime(0.0f), m_uChainFirstMoveHash(0),
      m_uFlags(0)
{
}

namespace
{
// Traverse callback of the destructor; clearing the slot leaves no pointer to a deleted move in
// the tree.
void DeleteMove(u32, Kelto_Move** ppxMove)
{
    delete *ppxMove;
    *ppxMove = nullptr;
}
} // namespace

Kelto_Movement_System::~Kelto_Movement_System()
{
    // The current move is one of those about to be deleted, so the pointer is dropped first.
    m_pxCurrentMove = nullptr;
    m_xMoves.Traverse(&DeleteMove);
    if (m_pxPendingMoveMessage)
    {
        Kelto_Network::FreeMessage(m_pxPendingMoveMessage);
        m_pxPendingMoveMessage = nullptr;
    }
    // A pass of the deferred step may hold this system in its snapshot: clearing the entry keeps
    // the pass from updating it after this.
    Kelto_Movement_System** ppxEnrolled = S().xDeferredSystems.Find(m_uOwnerGuid);
    // Add keeps the first system of a GUID, so the slot may belong to another system with the same
    // owner GUID; that one must stay enrolled.
    if (ppxEnrolled && *ppxEnrolled == this)
    {
        *ppxEnrolled = nullptr;
        // The pass reads the list by index: its entries stay where they are until it ends.
        if (!S().bInDeferredUpdate)
            S().xDeferredSystems.Remove(m_uOwnerGuid);
    }
    // The moves were deleted through the tree above; both containers now only drop their entries.
    m_xMoves.RemoveAll();
    m_xInitialMoveList.RemoveAll();
}

Kelto_ReportLimiter& Kelto_Movement_System::GetRequestReportLimiter()
{
    return S().xRequestReports;
}

void Kelto_Movement_System::RegisterMove(Kelto_Move* pxMove)
{
    if (!pxMove)
        return;
    // A registered move belongs to this system, whose destructor deletes it. The hash is the key
    // by which requests name the move, so it must be unique within the system.
    if (!m_xMoves.Add(pxMove->GetHash(), pxMove))
        KELTO_ASSERTF(false, "Move is already registered with movement-system");
}

void Kelto_Movement_System::AddInitialMove(Kelto_Move* pxMove)
{
    if (!pxMove)
    {
        KELTO_ASSERT(false, "pxMove");
        return;
    }
    // The order of this list matters: when idle, RunMoves starts the first move in it that can
    // start.
    bool bPresent = false;
    for (Kelto_List_ConstIt<Kelto_Move*> it(&m_xInitialMoveList); !it.Done(); it.Next())
        bPresent = bPresent || it.GetCurrent() == pxMove;
    KELTO_ASSERT(!bPresent, "!m_xInitialMoveList.FindObject(pxMove)");
    m_xInitialMoveList.AddToList(pxMove, true);
}

Kelto_Move* Kelto_Movement_System::FindMove(u32 uHash) const
{
    Kelto_Move* const* ppxMove = m_xMoves.Find(uHash, false);
    return ppxMove ? *ppxMove : nullptr;
}

bool Kelto_Movement_System::IsOwnerEnabled() const
{
    return m_pxOwner && m_pxOwner->HasMovementSystem();
}

// With this default a server drops every request that carries flag 0, because HandleMessage asks
// here first. A derived system overrides it to let chosen senders through.
bool Kelto_Movement_System::AcceptMoveNotificationFrom(u32)
{
    return false;
}

// An override that returns true makes HandleMessage consume a flag 0 request without acting on it.
bool Kelto_Movement_System::IsLocallyControlled(u32)
{
    return false;
}

void Kelto_Movement_System::RenderDebugInfo()
{
    if (m_pxCurrentMove)
        m_pxCurrentMove->RenderDebugInfo();
}

// ---------------------------------------------------------------------------
// Running moves

void Kelto_Movement_System::AbortSilently(Kelto_Move* pxMove)
{
    // The earlier flag value is put back afterwards, so a move that is silent by its own setting
    // stays silent and any other announces its later aborts again.
    const bool bWasSilent = pxMove->HasFlags(KELTO_MOVEFLAG_NO_ABORT_MESSAGE);
    pxMove->SetFlags(KELTO_MOVEFLAG_NO_ABORT_MESSAGE, true);
    pxMove->Abort();
    pxMove->SetFlags(KELTO_MOVEFLAG_NO_ABORT_MESSAGE, bWasSilent);
}

// While updates are deferred, a call from outside the pass only enrols the system; DeferredUpdate
// then calls again and the body runs. No call enrols during the pass, so the list does not grow or
// shift under its loop.
void Kelto_Movement_System::Update()
{
    MovementSystemStatics& s = S();
    if (s.bDeferUpdates && !s.bInDeferredUpdate)
    {
        // Enrolled once: a second insertion of the GUID is refused.
        s.xDeferredSystems.Add(m_uOwnerGuid, this);
        return;
    }
    Kelto_Move* pxLast = m_pxCurrentMove;
    if (!IsOwnerEnabled())
    {
        // An owner that is not enabled loses its move through a plain Abort, not the silent one,
        // and a waiting request is discarded rather than kept for later.
        if (Kelto_Move* pxMove = m_pxCurrentMove)
        {
            pxMove->Abort();
            m_pxCurrentMove = nullptr;
        }
        if (m_pxPendingMoveMessage)
        {
            Kelto_Network::FreeMessage(m_pxPendingMoveMessage);
            m_pxPendingMoveMessage = nullptr;
        }
    }
    else
        RunMoves();
    // Without a current move there is no chain, and the mark must not carry over to a later one
    // started on this machine.
    if (!m_pxCurrentMove)
        m_bChainFromPeer = false;
    // The chain counts as complete when this update began with a move and ended with none.
    if (pxLast && !m_pxCurrentMove)
        OnMoveChainComplete(pxLast->GetHash());
}

void Kelto_Movement_System::RunMoves()
{
    // Moves that end or abort at once (a failed animation start aborts) could hand over
    // to each other for ever: one update makes at most as many passes as there are moves,
    // and the chain goes on next frame.
    const u32 uMaxPasses = GetNumMoves() > 0 ? GetNumMoves() : 1;
    u32 uPasses = 0;
    // While this flag is up, HandleMessage stores a request instead of acting, so the current move
    // is not aborted or replaced in the middle of its own Update.
    m_uFlags |= FLAG_IN_UPDATE_LOOP;
    while (m_uFlags & FLAG_IN_UPDATE_LOOP)
    {
        // With three moves that keep handing over, three passes run and the fourth stops here; the
        // current move is kept and goes on in the next update.
        if (uPasses == uMaxPasses)
        {
            m_uFlags &= ~FLAG_IN_UPDATE_LOOP;
            KELTO_LIMITED_ASSERTF(S().xRequestReports,
                                  "Moves of GUID %u kept handing over for %u passes in one update; the rest waits "
                                  "for the next frame",
                                  m_uOwnerGuid, uPasses);
            break;
        }
        ++uPasses;
        Kelto_Move* pxOld = m_pxCurrentMove;
        m_pxCurrentMove = pxOld ? pxOld->Update() : nullptr;
        // Lowered before the waiting request is handled; otherwise HandleMessage would only store
        // it again. From here on the flag means that another pass is wanted.
        m_uFlags &= ~FLAG_IN_UPDATE_LOOP;
        if (Kelto_Message* pxPending = m_pxPendingMoveMessage)
        {
            // Taken out of the member first, so the slot is free for a new request while this one
            // is handled.
            m_pxPendingMoveMessage = nullptr;
            HandleMessage(pxPending);
            // Freed only after handling, as the request passed to the move's start points into the
            // message's data.
            Kelto_Network::FreeMessage(pxPending);
        }
        if (m_pxCurrentMove)
        {
            // A move that has just taken over gets its first Update in this same frame; an
            // unchanged one leaves the flag down, which ends the loop.
            if (m_pxCurrentMove != pxOld)
                m_uFlags |= FLAG_IN_UPDATE_LOOP;
            continue;
        }
        const u32 uFrame = Kelto_Timers::GetFrameNumber();
        for (Kelto_List_ConstIt<Kelto_Move*> it(&m_xInitialMoveList); !it.Done(); it.Next())
        {
            Kelto_Move* pxMove = it.GetCurrent();
            // The move that was current in this pass, and one whose start frame is this frame, are
            // passed over, so a finished move does not restart at once.
            if (pxMove && pxMove != pxOld && pxMove->GetStartFrame() < uFrame && pxMove->CanStart())
            {
                // Only the first move able to start is tried: the loop is left even if its start
                // fails, and the system stays idle until the next update.
                if (StartMove(pxMove, nullptr))
                    m_uFlags |= FLAG_IN_UPDATE_LOOP;
                break;
            }
        }
    }
}

// A null pxRequest means a start decided here, which is announced; a start from a request is not
// announced again. A move already running is replaced without being aborted, so a caller that
// interrupts one must abort it first, as HandleMessage does.
bool Kelto_Movement_System::StartMove(Kelto_Move* pxMove, const Kelto_Message_MoveStart* pxRequest)
{
    if (!pxMove)
        return false;
    // Marked before the start runs: the start already copies and computes what its record names.
    if (pxRequest)
        m_bChainFromPeer = pxRequest->m_bFromPeer;
    else if (!m_pxCurrentMove)
        m_bChainFromPeer = false;
    if (pxMove->CanStart(pxRequest) && pxMove->Start(pxRequest))
    {
        if (!pxRequest)
            pxMove->SendStartMessage();
        // Set only when nothing was running, so a hand-over, or a request replacing a running
        // move, keeps the first hash of the chain.
        if (!m_pxCurrentMove)
            m_uChainFirstMoveHash = pxMove->GetHash();
        m_pxCurrentMove = pxMove;
        // Previous and current become equal, so the new move does not inherit the last step of the
        // one before it.
        ClearPrevious();
        return true;
    }
    // A failed start may have done part of its work, so the move is aborted. The system is then
    // left without a current move, even if one was set on entry.
    AbortSilently(pxMove);
    m_pxCurrentMove = nullptr;
    m_bChainFromPeer = false;
    return false;
}

bool Kelto_Movement_System::StopCurrentMove(bool bForce, bool bSilent)
{
    Kelto_Move* pxMove = m_pxCurrentMove;
    if (!pxMove)
        return false;
    // The null request asks whether the move can be interrupted when no particular move is to
    // follow; bForce skips the question.
    if (!bForce && !pxMove->CanBeInterruptedBy(nullptr))
        return false;
    if (bSilent)
        AbortSilently(pxMove);
    else
        pxMove->Abort();
    OnMoveChainComplete(pxMove->GetHash());
    m_pxCurrentMove = nullptr;
    m_bChainFromPeer = false;
    return true;
}

// Unlike StopCurrentMove, this asks nothing and reports no completed chain. The pointer is cleared
// before the abort, so anything the abort runs finds no current move.
void Kelto_Movement_System::CancelCurrentMove()
{
    Kelto_Move* pxMove = m_pxCurrentMove;
    m_pxCurrentMove = nullptr;
    m_bChainFromPeer = false;
    if (pxMove)
        AbortSilently(pxMove);
}

void Kelto_Movement_System::OnMoveChainComplete(u32 uLastMoveHash)
{
    // Opt-in through SetSendMoveChainComplete; otherwise the end of a chain is not reported.
    if (!(m_uFlags & FLAG_SEND_CHAIN_COMPLETE))
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVECHAINCOMPLETE,
                                                              Kelto_Message_MoveChainComplete::uSIZE,
                                                              m_pxOwner ? m_pxOwner->GetClassification() : 0);
    if (!pxMessage)
        return;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    // First hash at offset 0, last at 4, the layout of Kelto_Message_MoveChainComplete. A chain of
    // a single move carries the same hash twice.
    WriteU32(pucData, m_uChainFirstMoveHash);
    WriteU32(pucData + 4, uLastMoveHash);
    pxMessage->SetToGuid(m_uOwnerGuid);
    pxMessage->SetFromGuid(m_uOwnerGuid);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// Requests

bool Kelto_Movement_System::HandleMessage(Kelto_Message* pxMessage)
{
    // True means consumed, which includes requests dropped on purpose. False is left for null, for
    // other message types, and for a local request naming an unknown move.
    if (!pxMessage)
        return false;
    const u16 usID = pxMessage->GetID();
    if (usID != KELTO_MSG_MOVE_START && usID != KELTO_MSG_MOVE_ABORT)
        return false;
    Kelto_Message_MoveStart xRequest;
    // A copy a server entity passes on keeps its sender's mark, so a client's request is known as
    // one here too.
    xRequest.m_bFromPeer = pxMessage->IsReceived();
    xRequest.m_iSourceMachine = xRequest.m_bFromPeer ? pxMessage->GetSourceMachine() : -1;
    if (!xRequest.Read(pxMessage->GetConstData(), pxMessage->GetDataSize()))
    {
        if (xRequest.m_bFromPeer)
            KELTO_LIMITED_NOTEF(S().xRequestReports, "Move %s payload of %u bytes (needs %u) for GUID %u from machine %d is not applied",
                                usID == KELTO_MSG_MOVE_START ? "start" : "abort", pxMessage->GetDataSize(),
                                Kelto_Message_MoveStart::uSIZE, m_uOwnerGuid, (int)pxMessage->GetSourceMachine());
        else
            KELTO_LIMITED_ASSERTF(S().xRequestReports, "Move %s payload of %u bytes (needs %u) for GUID %u is not applied",
                                  usID == KELTO_MSG_MOVE_START ? "start" : "abort", pxMessage->GetDataSize(),
                                  Kelto_Message_MoveStart::uSIZE, m_uOwnerGuid);
        return true;
    }
    // Flag 0 marks something the sender has already done. It is ignored where the sender is
    // controlled locally, and a server also ignores it unless the sender is accepted.
    if (xRequest.GetFlag0())
    {
        const u32 uSender = pxMessage->GetFromGuid();
        if (IsLocallyControlled(uSender))
            return true;
        if (!AcceptMoveNotificationFrom(uSender) && Kelto_Network::IsServer())
            return true;
    }
    if (m_uFlags & FLAG_IN_UPDATE_LOOP)
    {
        if (m_pxPendingMoveMessage)
        {
            KELTO_LIMITED_ASSERTF(S().xRequestReports, "Already have a move message pending. Currently pending "
                                                       "message will be lost.");
            Kelto_Network::FreeMessage(m_pxPendingMoveMessage);
        }
        // A copy is kept because the caller still owns its message. There is one slot, so the
        // newest request wins, and aborts wait here as well as starts.
        m_pxPendingMoveMessage = Kelto_Network::CopyMessage(pxMessage, false);
        return true;
    }
    // The hash in an abort is not compared: whatever move is current is aborted. This comes before
    // the owner check, so it also works when the owner is not enabled.
    if (usID == KELTO_MSG_MOVE_ABORT)
    {
        Kelto_Move* pxMove = m_pxCurrentMove;
        m_pxCurrentMove = nullptr;
        m_bChainFromPeer = false;
        if (pxMove)
            AbortSilently(pxMove);
        return true;
    }
    if (!IsOwnerEnabled())
        return true;
    Kelto_Move* pxMove = FindMove(xRequest.GetMoveHash());
    if (!pxMove)
    {
        if (xRequest.m_bFromPeer)
        {
            // Dropped here: a peer's request for a move this actor lacks is no message of this
            // program left unhandled.
            KELTO_LIMITED_NOTEF(S().xRequestReports, "Could not start move from machine %d: no move 0x%08X for GUID %u.",
                                (int)pxMessage->GetSourceMachine(), xRequest.GetMoveHash(), m_uOwnerGuid);
            return true;
        }
        KELTO_LIMITED_ASSERTF(S().xRequestReports, "Could not start move from message: failed to find move 0x%08X.",
                              xRequest.GetMoveHash());
        return false;
    }
    if (Kelto_Move* pxCurrent = m_pxCurrentMove)
    {
        // Flag 1 skips these two checks only; StartMove still asks CanStart. A forced request that
        // is refused there has already ended the running move, and the system becomes idle.
        if (!xRequest.GetFlag1() && (!pxCurrent->CanBeInterruptedBy(&xRequest) || !pxMove->CanStart(&xRequest)))
            return true;
        AbortSilently(pxCurrent);
    }
    StartMove(pxMove, &xRequest);
    return true;
}

// ---------------------------------------------------------------------------
// Deferred step

void Kelto_Movement_System::SetDeferUpdates(bool bDefer)
{
    // Switching deferral off does not empty the list: systems already enrolled stay until the next
    // DeferredUpdate.
    S().bDeferUpdates = bDefer;
}

bool Kelto_Movement_System::IsDeferringUpdates()
{
    return S().bDeferUpdates;
}

u32 Kelto_Movement_System::GetNumDeferredSystems()
{
    return S().xDeferredSystems.GetCount();
}

void Kelto_Movement_System::DeferredUpdate()
{
    MovementSystemStatics& s = S();
    if (s.xDeferredSystems.GetCount() == 0)
        return;
    s.bInDeferredUpdate = true;
    // An update may destroy other systems; their slots are then null but keep their index, so no
    // later system is skipped.
    for (u32 u = 0; u < s.xDeferredSystems.GetCount(); ++u)
        if (Kelto_Movement_System* pxSystem = s.xDeferredSystems.Get(u))
            pxSystem->Update();
    s.xDeferredSystems.Clear();
    s.bInDeferredUpdate = false;
}

// ---------------------------------------------------------------------------
// Motion state

void Kelto_Movement_System::SetPosition(const Kelto_AVector3& xPosition)
{
    // Each call shifts the values: two calls in one frame leave the first call's position as the
    // previous one, not the position of the last frame.
    m_xPreviousPosition = m_xPosition;
    m_xPosition = xPosition;
}

void Kelto_Movement_System::CheckVelocity(const Kelto_AVector3& xVelocity, const char* szWhat)
{
    // Compares squares to avoid a root: the limit of 250 becomes 62500. A speed of exactly 250 is
    // reported, and so is a NaN, for which the comparison is false.
    if (xVelocity.MagnitudeSquared() < fSUSPICIOUS_SPEED * fSUSPICIOUS_SPEED)
        return;
    const char* szMove = m_pxCurrentMove ? m_pxCurrentMove->GetName() : "<no current move>";
    // A peer's start can name a far target reached in a short time, and its reports place the
    // body the moves copy: the value stays, as the move computed it, and the peer gets a note.
    if (IsMotionFromPeer())
        KELTO_LIMITED_NOTEF(S().xRequestReports, "Suspicious %s set for move '%s' (entity GUID 0x%08X)", szWhat, szMove,
                            m_uOwnerGuid);
    else
        KELTO_LIMITED_ASSERTF(S().xRequestReports, "Suspicious %s set for move '%s' (entity GUID 0x%08X)", szWhat,
                              szMove, m_uOwnerGuid);
}

void Kelto_Movement_System::SetVelocity(const Kelto_AVector3& xVelocity)
{
    CheckVelocity(xVelocity, "velocity");
    m_xVelocity = xVelocity;
}

void Kelto_Movement_System::SetStartVelocity(const Kelto_AVector3& xVelocity)
{
    CheckVelocity(xVelocity, "start velocity");
    m_xStartVelocity = xVelocity;
}

void Kelto_Movement_System::SetOrientation(const Kelto_Quat& xOrientation)
{
    m_xPreviousOrientation = m_xOrientation;
    m_xOrientation = xOrientation;
}

void Kelto_Movement_System::SetOrientationFromMatrix(const Kelto_Matrix_3x3& xOrientation)
{
    SetOrientation(Kelto_Quat(xOrientation));
}

void Kelto_Movement_System::SetStartOrientationFromMatrix(const Kelto_Matrix_3x3& xOrientation)
{
    m_xStartOrientation = Kelto_Quat(xOrientation);
}

void Kelto_Movement_System::MoveTo(f32 fFrameTime, const Kelto_AVector3& xTarget, bool bWorld)
{
    const Kelto_AVector3 xPosition = bWorld ? xTarget : m_xPosition + m_xOrientation.RotateVectorAligned(xTarget);
    SetPosition(xPosition);
    // Must follow SetPosition, as the velocity comes from the step just made: from x = 2 to x = 5
    // in 0.5 s gives 6. A frame time of zero keeps the old velocity and avoids the division.
    SetVelocity(fFrameTime > 0.0f ? (m_xPosition - m_xPreviousPosition) / fFrameTime : m_xVelocity);
}

void Kelto_Movement_System::ApplyVelocity(f32 fFrameTime, const Kelto_AVector3& xVelocity, bool bWorld)
{
    const Kelto_AVector3 xWorld = bWorld ? xVelocity : m_xOrientation.RotateVectorAligned(xVelocity);
    SetVelocity(xWorld);
    // Advances from the current position by velocity times time: 4 over 0.25 s moves 1 unit. The
    // stored velocity is always the world one.
    SetPosition(m_xPosition + xWorld * fFrameTime);
}

void Kelto_Movement_System::Rotate(f32 fFrameTime, const Kelto_AVector3& xUnitAxis, f32 fSpeed)
{
    Kelto_Quat xRotation = Kelto_Maths::IdentityQuat;
    // At zero speed the axis is not used. The orientation is still set, so that the previous one
    // catches up with the current.
    if (fSpeed != 0.0f)
        xRotation.FromRotationAligned(fSpeed * fFrameTime, xUnitAxis);
    SetOrientation(m_xOrientation * xRotation);
}

void Kelto_Movement_System::ResetAnimationPositionOffsets(const Kelto_AVector3& xOffset)
{
    // Start, previous and current all take the offset, so the next difference begins at zero; the
    // end offset is set separately and stays.
    m_xAnimPositionOffsetStart = m_xAnimPositionOffsetPrevious = m_xAnimPositionOffset = xOffset;
}

void Kelto_Movement_System::ResetAnimationOrientationOffsets(const Kelto_Quat& xOffset)
{
    m_xAnimOrientationOffsetStart = m_xAnimOrientationOffsetPrevious = m_xAnimOrientationOffset = xOffset;
}

void Kelto_Movement_System::SetAnimationPositionOffset(const Kelto_AVector3& xOffset)
{
    // The start offset is kept. After a reset to 0, setting 1 and then 3 leaves start 0, previous
    // 1 and current 3, a last step of 2.
    m_xAnimPositionOffsetPrevious = m_xAnimPositionOffset;
    m_xAnimPositionOffset = xOffset;
}

void Kelto_Movement_System::SetAnimationOrientationOffset(const Kelto_Quat& xOffset)
{
    m_xAnimOrientationOffsetPrevious = m_xAnimOrientationOffset;
    m_xAnimOrientationOffset = xOffset;
}
