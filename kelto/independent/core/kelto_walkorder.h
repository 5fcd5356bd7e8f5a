#ifndef KELTO_WALKORDER_H
#define KELTO_WALKORDER_H

// The nodes of a linked list in the order a walk meets them, recorded by one
// walk so that later walks of the unchanged list can read them from an array:
// each node is then loaded independently of the one before instead of one
// load after another through the links. The list decides when the record is
// valid; this only holds it.

#include "kelto/independent/core/kelto_types.h"

class Kelto_WalkOrder
{
public:
    Kelto_WalkOrder() = default;
    ~Kelto_WalkOrder();
    Kelto_WalkOrder(const Kelto_WalkOrder&) = delete;
    Kelto_WalkOrder& operator=(const Kelto_WalkOrder&) = delete;

    u32 GetCount() const { return m_uCount; }
    void* Get(u32 uIndex) const { return m_apvNodes[uIndex]; }
    void Restart() { m_uCount = 0; }
    // Appends a node; false when no room could be had (the walk then stops
    // recording).
    bool Record(void* pvNode)
    {
        if (m_uCount == m_uCapacity && !Grow())
            return false;
        m_apvNodes[m_uCount++] = pvNode;
        return true;
    }

private:
    bool Grow();

    void** m_apvNodes = nullptr;
    u32 m_uCount = 0;
    u32 m_uCapacity = 0;
};

#endif
