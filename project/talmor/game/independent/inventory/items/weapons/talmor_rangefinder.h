#ifndef TALMOR_RANGEFINDER_H
#define TALMOR_RANGEFINDER_H

// The distances a scoped actor's rangefinder measured last, kept in a small ring
// that ignores a distance close to one it already holds, so that a steady aim
// does not fill it with copies.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Talmor_Rangefinder
{
public:
    static constexpr u32 uSETTINGS_BLUEPRINT_TYPE = 0xC53E9AE1;
    static constexpr u32 uSETTINGS_BLUEPRINT = 0xA4A1F279;
    static constexpr u32 uKEY_TOLERANCE = 0xC34F627D;
    static constexpr f32 fDEFAULT_TOLERANCE = 0.5f;

    // A count of 0 disables the record.
    void Initialise(u32 uCount, f32 fInterval);
    // The synchronised time is the caller's (the frame's).
    bool IsDue(f32 fSyncedTime) const { return fSyncedTime - m_fLastTime >= m_fInterval; }
    // False when nothing was stored: a disabled record, or a distance within the tolerance of any held.
    bool AddRange(f32 fDistance, f32 fSyncedTime);
    void ToggleMode() { m_bStraightMode = !m_bStraightMode; }
    bool IsStraightMode() const { return m_bStraightMode; }
    u32 GetCount() const { return m_uCount; }
    u32 GetNext() const { return m_uNext; }
    f32 GetRange(u32 uIndex) const { return uIndex < m_afRanges.size() ? m_afRanges[uIndex] : 0.0f; }
    f32 GetLastTime() const { return m_fLastTime; }

private:
    std::vector<f32> m_afRanges;
    u32 m_uNext = 0;
    u32 m_uCount = 0;
    f32 m_fInterval = 0.0f;
    f32 m_fLastTime = 0.0f;
    bool m_bStraightMode = false;
};

#endif
