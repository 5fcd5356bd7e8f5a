/*
 * Starts a CPU timer when the scope object is built and stops it when the object is destroyed, so
 * each way out of the timed block ends the timing.
 */
#ifndef KELTO_ANIMATION_PROFILE_H
#define KELTO_ANIMATION_PROFILE_H

// Times an animation step under its CPU profile type, only while
// "Profiling.DetailedEntityRender" is on.

#include "kelto/independent/debugging/kelto_cpuprofile.h"

class Kelto_Animation_ProfileScope
{
public:
    Kelto_Animation_ProfileScope(int iProfileType, const char* szName)
        : m_iProfileType(iProfileType), m_bOn(Kelto_CPUProfile::IsDetailedEntityRender())
    {
        if (!m_bOn)
            return;
        Kelto_CPUProfile::SetTimerName(iProfileType, szName);
        Kelto_CPUProfile::StartTimer(iProfileType);
    }
    ~Kelto_Animation_ProfileScope()
    {
        if (m_bOn)
            Kelto_CPUProfile::StopTimer(m_iProfileType);
    }
    Kelto_Animation_ProfileScope(const Kelto_Animation_ProfileScope&) = delete;
    Kelto_Animation_ProfileScope& operator=(const Kelto_Animation_ProfileScope&) = delete;

private:
    int m_iProfileType;
    // Read once at construction, so switching the setting inside the scope cannot separate a start
    // from its stop.
    bool m_bOn;
};

#endif
