/*
 * Keeps, for each kind of scope, a linked stack of the living scope objects and a cached copy of
 * the value in force, all in static members. The constructor pushes its object and makes its value
 * current; the destructor unlinks the object wherever it sits, so scopes may end in another order
 * than the reverse of their creation. The objects hold raw pointers to their neighbours and the
 * statics have no lock, so a kind's scopes belong on one thread.
 */
#include "kelto/independent/interface/kelto_commandconsole_scope.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"

template <int KIND> Kelto_CommandConsole_ScopeHelper<KIND>* Kelto_CommandConsole_ScopeHelper<KIND>::s_pxTop = nullptr;
template <int KIND> u32 Kelto_CommandConsole_ScopeHelper<KIND>::s_uNumHelpers = 0;
// Must agree with Default(), or the value before the first scope would differ from the one after
// the last.
template <int KIND>
u32 Kelto_CommandConsole_ScopeHelper<KIND>::s_uCurrent = KIND == KELTO_CONSOLE_SCOPE_ACCESS
                                                             ? static_cast<u32>(KELTO_CONSOLE_ACCESS_DEFAULT)
                                                         : KIND == KELTO_CONSOLE_SCOPE_LIFETIME
                                                             ? static_cast<u32>(KELTO_CONSOLE_LIFETIME_PERMANENT)
                                                             : 0u;

template <int KIND> u32 Kelto_CommandConsole_ScopeHelper<KIND>::Default()
{
    if (KIND == KELTO_CONSOLE_SCOPE_ACCESS)
        return static_cast<u32>(KELTO_CONSOLE_ACCESS_DEFAULT);
    if (KIND == KELTO_CONSOLE_SCOPE_LIFETIME)
        return static_cast<u32>(KELTO_CONSOLE_LIFETIME_PERMANENT);
    return 0u;
}

template <int KIND> Kelto_CommandConsole_ScopeHelper<KIND>::Kelto_CommandConsole_ScopeHelper(u32 uValue)
    : m_uValue(uValue), m_pxBelow(s_pxTop), m_pxAbove(nullptr)
{
    if (s_pxTop)
        s_pxTop->m_pxAbove = this;
    s_pxTop = this;
    s_uCurrent = uValue;
    ++s_uNumHelpers;
}

template <int KIND> Kelto_CommandConsole_ScopeHelper<KIND>::~Kelto_CommandConsole_ScopeHelper()
{
    KELTO_ASSERT(s_uNumHelpers, "mismatching ctor/dtor");
    if (s_uNumHelpers)
        --s_uNumHelpers;
    if (s_uNumHelpers == 0)
    {
        s_uCurrent = Default();
        s_pxTop = nullptr;
    }
    else if (s_pxTop == this)
    {
        // With values 1, 2 and 3 nested, ending 2 first leaves 3 current and links 3 to 1; ending
        // 3 then makes 1 current.
        s_pxTop = m_pxBelow;
        s_uCurrent = m_pxBelow ? m_pxBelow->m_uValue : Default();
    }
    // Out of order: the current value stays; the neighbours close the gap.
    if (m_pxBelow)
        m_pxBelow->m_pxAbove = m_pxAbove;
    if (m_pxAbove)
        m_pxAbove->m_pxBelow = m_pxBelow;
}

template class Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_ACCESS>;
template class Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_LIFETIME>;
template class Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_CATEGORY>;
