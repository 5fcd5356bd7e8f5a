#ifndef KELTO_MOVEDATA_H
#define KELTO_MOVEDATA_H

// The common base of a move's tracks (animation, orientation, position): the
// move it is attached to, when it starts and how far it got.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Move;

class Kelto_MoveData
{
public:
    // When the track starts, relative to the move's other tracks.
    enum StartType : u32
    {
        START_WITH_MOVE = 0,
        START_AFTER_ORIENTATION = 1,
        START_AFTER_POSITION = 2,
        START_AFTER_ANIMATION = 3,
    };
    // 2 is taken like 1 by the move; no track sets it.
    enum State : u32
    {
        STATE_IDLE = 0,
        STATE_RUNNING = 1,
        STATE_RUNNING_TOO = 2,
        STATE_FINISHED = 3,
    };

    Kelto_MoveData() : m_pxParentMove(nullptr), m_uStateFlags(0) {}
    virtual ~Kelto_MoveData() {}

    // Detaches from the move and returns to idle.
    virtual void Reset()
    {
        m_pxParentMove = nullptr;
        SetState(STATE_IDLE);
    }

    Kelto_Move* GetParentMove() const { return m_pxParentMove; }
    void SetParentMove(Kelto_Move* pxMove) { m_pxParentMove = pxMove; }
    u32 GetStartType() const { return m_uStateFlags & 0xFu; }
    void SetStartType(u32 uType) { m_uStateFlags = (m_uStateFlags & ~0xFu) | (uType & 0xFu); }
    u32 GetState() const { return (m_uStateFlags >> 4) & 0xFu; }
    void SetState(u32 uState) { m_uStateFlags = (m_uStateFlags & ~0xF0u) | ((uState & 0xFu) << 4); }

protected:
    Kelto_Move* m_pxParentMove;
    u32 m_uStateFlags;
};

#endif
