#ifndef KELTO_MOVEMENT_SYSTEM_H
#define KELTO_MOVEMENT_SYSTEM_H

// The moves of one client physical object: registered by hash, one running at a
// time with hand-over to next moves, started and aborted by request messages,
// announced to the other machines, and the motion state (position, velocity,
// orientation and the animation's root offsets) that the moves compute and the
// owner reports while a move controls it. Once the game defers updates, every
// system updates once per frame in the "Movement System Update" step, in
// ascending order of the owners' GUIDs. Main thread only.

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

class Kelto_Chunk_Stream;
class Kelto_ClientEntity_PhysicalObject;
class Kelto_Message;
class Kelto_Move;

// The payload of KELTO_MSG_MOVE_START, and of the abort and finished notifications of
// moves: 8 bytes, little-endian. A derived move's request may be longer; its own fields
// follow these 8 bytes and are read from the whole payload kept here.
struct Kelto_Message_MoveStart
{
    static const u32 uSIZE = 8;
    static const u32 uCHUNK_SIZE = 12;
    static const u32 uCURRENT_CHUNK_VERSION = 0;
    // Bit 0: the sender already did what the message reports. Bit 1: skip the start checks.
    static const u16 usFLAG_NOTIFICATION = 0x1;
    static const u16 usFLAG_FORCE = 0x2;

    u32 m_uMoveHash = 0;
    u16 m_usFlags = 0;
    u16 m_usExtra = 0;
    // The payload the request came in (null for one built here).
    const u8* m_pucPayload = nullptr;
    u32 m_uPayloadSize = 0;
    // The request came from another machine: what its record holds wrong is that peer's, a note;
    // a wrong record built on this machine (its own soldiers') is this program's fault, a report.
    bool m_bFromPeer = false;
    // The machine a peer's request came from (-1 when it is this machine's, or not known).
    s32 m_iSourceMachine = -1;

    void Clear()
    {
        m_usFlags = 0;
        m_usExtra = 0;
    }
    void SetMoveHash(u32 uHash) { m_uMoveHash = uHash; }
    void SetFlag0(bool bSet) { SetFlag(usFLAG_NOTIFICATION, bSet); }
    void SetFlag1(bool bSet) { SetFlag(usFLAG_FORCE, bSet); }
    u32 GetMoveHash() const { return m_uMoveHash; }
    bool GetFlag0() const { return (m_usFlags & usFLAG_NOTIFICATION) != 0; }
    bool GetFlag1() const { return (m_usFlags & usFLAG_FORCE) != 0; }

    // False (and nothing read) when fewer than 8 bytes are given.
    bool Read(const void* pData, u32 uSize);
    void Write(u8* pucData) const;

    // The stored form: u32 version, u32 hash, u16 flags, u16 extra.
    void ReadFromChunkVersion(Kelto_Chunk_Stream& rxStream);
    void WriteToChunk(Kelto_Chunk_Stream& rxStream) const;
    static u32 GetChunkSize() { return uCHUNK_SIZE; }

private:
    void SetFlag(u16 usFlag, bool bSet)
    {
        m_usFlags = static_cast<u16>(bSet ? (m_usFlags | usFlag) : (m_usFlags & ~usFlag));
    }
};

// The payload of KELTO_MSG_MOVECHAINCOMPLETE: first and last move of the chain.
struct Kelto_Message_MoveChainComplete
{
    static const u32 uSIZE = 8;
    u32 m_uFirstMoveHash;
    u32 m_uLastMoveHash;
};

class Kelto_Movement_System
{
public:
    enum : u32
    {
        FLAG_IN_UPDATE_LOOP = 0x1,
        FLAG_SEND_CHAIN_COMPLETE = 0x2,
    };
    static constexpr f32 fSUSPICIOUS_SPEED = 250.0f;

    explicit Kelto_Movement_System(Kelto_ClientEntity_PhysicalObject* pxOwner);
    virtual ~Kelto_Movement_System();

    Kelto_Movement_System(const Kelto_Movement_System&) = delete;
    Kelto_Movement_System& operator=(const Kelto_Movement_System&) = delete;

    virtual void Update();
    virtual void RenderDebugInfo();
    // True when the message was consumed.
    virtual bool HandleMessage(Kelto_Message* pxMessage);
    virtual void CancelCurrentMove();
    // Whether the server believes this sender's notifications.
    virtual bool AcceptMoveNotificationFrom(u32 uSenderGuid);
    // Whether the object of that GUID is controlled on this machine.
    virtual bool IsLocallyControlled(u32 uGuid);
    virtual void OnMoveChainComplete(u32 uLastMoveHash);
    // Whether the owner's body follows another machine's reports, so that what its moves copy
    // from it is that machine's word.
    virtual bool IsOwnerDrivenByPeer() { return false; }

    void RegisterMove(Kelto_Move* pxMove);
    void AddInitialMove(Kelto_Move* pxMove);
    Kelto_Move* FindMove(u32 uHash) const;
    bool StartMove(Kelto_Move* pxMove, const Kelto_Message_MoveStart* pxRequest);
    bool StopCurrentMove(bool bForce, bool bSilent);
    Kelto_Move* GetCurrentMove() const { return m_pxCurrentMove; }
    const Kelto_List<Kelto_Move*>& GetInitialMoveList() const { return m_xInitialMoveList; }
    u32 GetNumMoves() const { return static_cast<u32>(m_xMoves.GetNumberOfNodes()); }
    const Kelto_Message* GetPendingMoveMessage() const { return m_pxPendingMoveMessage; }
    bool IsPlayingMove() const { return m_pxCurrentMove != nullptr; }
    Kelto_ClientEntity_PhysicalObject* GetOwner() const { return m_pxOwner; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    u32 GetFlags() const { return m_uFlags; }
    u32 GetChainFirstMoveHash() const { return m_uChainFirstMoveHash; }
    void SetSendMoveChainComplete(bool bSet)
    {
        m_uFlags = bSet ? (m_uFlags | FLAG_SEND_CHAIN_COMPLETE) : (m_uFlags & ~FLAG_SEND_CHAIN_COMPLETE);
    }
    // Whether the owner lets the system run (it has one).
    bool IsOwnerEnabled() const;

    // Motion state.
    const Kelto_AVector3& GetPosition() const { return m_xPosition; }
    const Kelto_AVector3& GetPreviousPosition() const { return m_xPreviousPosition; }
    void SetPosition(const Kelto_AVector3& xPosition);
    const Kelto_AVector3& GetVelocity() const { return m_xVelocity; }
    void SetVelocity(const Kelto_AVector3& xVelocity);
    const Kelto_Quat& GetOrientation() const { return m_xOrientation; }
    const Kelto_Quat& GetPreviousOrientation() const { return m_xPreviousOrientation; }
    void SetOrientation(const Kelto_Quat& xOrientation);
    void SetOrientationFromMatrix(const Kelto_Matrix_3x3& xOrientation);
    const Kelto_AVector3& GetStartPosition() const { return m_xStartPosition; }
    const Kelto_AVector3& GetStartVelocity() const { return m_xStartVelocity; }
    const Kelto_Quat& GetStartOrientation() const { return m_xStartOrientation; }
    void SetStartPosition(const Kelto_AVector3& xPosition) { m_xStartPosition = xPosition; }
    void SetStartVelocity(const Kelto_AVector3& xVelocity);
    void SetStartOrientationFromMatrix(const Kelto_Matrix_3x3& xOrientation);
    void SetStartOrientation(const Kelto_Quat& xOrientation) { m_xStartOrientation = xOrientation; }
    // bWorld false: the target is relative to the current position and orientation.
    void MoveTo(f32 fFrameTime, const Kelto_AVector3& xTarget, bool bWorld);
    void ApplyVelocity(f32 fFrameTime, const Kelto_AVector3& xVelocity, bool bWorld);
    void Rotate(f32 fFrameTime, const Kelto_AVector3& xUnitAxis, f32 fSpeed);
    // The previous position and orientation become the current ones.
    void ClearPrevious()
    {
        m_xPreviousPosition = m_xPosition;
        m_xPreviousOrientation = m_xOrientation;
    }

    // The animation's root offsets.
    void ResetAnimationPositionOffsets(const Kelto_AVector3& xOffset);
    void ResetAnimationOrientationOffsets(const Kelto_Quat& xOffset);
    void SetAnimationPositionOffset(const Kelto_AVector3& xOffset);
    void SetAnimationOrientationOffset(const Kelto_Quat& xOffset);
    void SetAnimationPositionEnd(const Kelto_AVector3& xOffset) { m_xAnimPositionOffsetEnd = xOffset; }
    void SetAnimationOrientationEnd(const Kelto_Quat& xOffset) { m_xAnimOrientationOffsetEnd = xOffset; }
    const Kelto_AVector3& GetAnimationPositionOffset() const { return m_xAnimPositionOffset; }
    const Kelto_Quat& GetAnimationOrientationOffset() const { return m_xAnimOrientationOffset; }
    const Kelto_AVector3& GetAnimationPositionOffsetStart() const { return m_xAnimPositionOffsetStart; }
    const Kelto_Quat& GetAnimationOrientationOffsetStart() const { return m_xAnimOrientationOffsetStart; }
    const Kelto_AVector3& GetAnimationPositionEnd() const { return m_xAnimPositionOffsetEnd; }
    const Kelto_Quat& GetAnimationOrientationEnd() const { return m_xAnimOrientationOffsetEnd; }

    void ResetStuckTimer() { m_fStuckTime = 0.0f; }
    // Adds the frame time; true while the limit is still greater than the timer.
    bool AdvanceStuckTimer(f32 fFrameTime, f32 fLimit)
    {
        m_fStuckTime += fFrameTime;
        return fLimit > m_fStuckTime;
    }
    f32 GetStuckTime() const { return m_fStuckTime; }

    // The "Movement System Update" frame step.
    static void DeferredUpdate();
    static void SetDeferUpdates(bool bDefer);
    static bool IsDeferringUpdates();
    static u32 GetNumDeferredSystems();
    // Reports of requests a peer sent (unknown moves, short payloads, a second request).
    static Kelto_ReportLimiter& GetRequestReportLimiter();

protected:
    // Aborts the move without its abort notification.
    static void AbortSilently(Kelto_Move* pxMove);
    void RunMoves();
    // A suspicious value that another machine's word led to is a note; one of this program's own
    // moves is a report.
    bool IsMotionFromPeer() { return m_bChainFromPeer || IsOwnerDrivenByPeer(); }
    void CheckVelocity(const Kelto_AVector3& xVelocity, const char* szWhat);

    Kelto_ClientEntity_PhysicalObject* m_pxOwner;
    u32 m_uOwnerGuid;
    Kelto_Message* m_pxPendingMoveMessage;
    Kelto_Move* m_pxCurrentMove;
    Kelto_List<Kelto_Move*> m_xInitialMoveList;
    Kelto_TemplateTree<u32, Kelto_Move*> m_xMoves;
    Kelto_AVector3 m_xPosition;
    Kelto_AVector3 m_xVelocity;
    Kelto_Quat m_xOrientation;
    Kelto_AVector3 m_xStartPosition;
    Kelto_AVector3 m_xStartVelocity;
    Kelto_Quat m_xStartOrientation;
    Kelto_AVector3 m_xPreviousPosition;
    Kelto_Quat m_xPreviousOrientation;
    Kelto_AVector3 m_xAnimPositionOffsetStart;
    Kelto_Quat m_xAnimOrientationOffsetStart;
    Kelto_AVector3 m_xAnimPositionOffsetPrevious;
    Kelto_Quat m_xAnimOrientationOffsetPrevious;
    Kelto_AVector3 m_xAnimPositionOffset;
    Kelto_Quat m_xAnimOrientationOffset;
    Kelto_AVector3 m_xAnimPositionOffsetEnd;
    Kelto_Quat m_xAnimOrientationOffsetEnd;
    f32 m_fStuckTime;
    u32 m_uChainFirstMoveHash;
    u32 m_uFlags;
    // The current chain began with another machine's request: the moves chained from it carry on
    // with what that request named.
    bool m_bChainFromPeer = false;
};

#endif
