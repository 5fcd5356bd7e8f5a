/*
 * Owns the array behind a recorded walk, doubling it from 64 entries; a failed growth leaves the
 * old record intact.
 */
#include "kelto/independent/core/kelto_walkorder.h"

#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"

Kelto_WalkOrder::~Kelto_WalkOrder()
{
    delete[] m_apvNodes;
}

bool Kelto_WalkOrder::Grow()
{
    const u32 uCapacity = m_uCapacity ? m_uCapacity * 2 : 64;
    // A doubling that wraps past 32 bits is refused.
    void** apvNodes = uCapacity > m_uCapacity ? KELTO_NEW void*[uCapacity] : nullptr;
    if (!apvNodes)
        return false;
    if (m_uCount)
        std::memcpy(apvNodes, m_apvNodes, sizeof(void*) * m_uCount);
    delete[] m_apvNodes;
    m_apvNodes = apvNodes;
    m_uCapacity = uCapacity;
    return true;
}
