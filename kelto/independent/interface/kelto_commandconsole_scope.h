#ifndef KELTO_COMMANDCONSOLE_SCOPE_H
#define KELTO_COMMANDCONSOLE_SCOPE_H

// Stack objects that stamp access flags, a lifetime or a category word on every
// console item registered while they live. Scopes nest, the innermost value wins;
// when the last scope of a kind ends the default returns (access 6, lifetime 0,
// category 0). The category only groups items for their owner: the console itself
// never acts on it.

#include "kelto/independent/core/kelto_types.h"

template <int KIND> class Kelto_CommandConsole_ScopeHelper
{
public:
    explicit Kelto_CommandConsole_ScopeHelper(u32 uValue);
    ~Kelto_CommandConsole_ScopeHelper();

    static u32 GetCurrent() { return s_uCurrent; }
    static u32 GetNumHelpers() { return s_uNumHelpers; }

private:
    Kelto_CommandConsole_ScopeHelper(const Kelto_CommandConsole_ScopeHelper&) = delete;
    Kelto_CommandConsole_ScopeHelper& operator=(const Kelto_CommandConsole_ScopeHelper&) = delete;

    static u32 Default();

    u32 m_uValue;
    Kelto_CommandConsole_ScopeHelper* m_pxBelow;
    Kelto_CommandConsole_ScopeHelper* m_pxAbove;

    static Kelto_CommandConsole_ScopeHelper* s_pxTop;
    static u32 s_uNumHelpers;
    static u32 s_uCurrent;
};

enum
{
    KELTO_CONSOLE_SCOPE_ACCESS = 0,
    KELTO_CONSOLE_SCOPE_LIFETIME = 1,
    KELTO_CONSOLE_SCOPE_CATEGORY = 2,
};

typedef Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_ACCESS> Kelto_CommandConsole_AccessScope;
typedef Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_LIFETIME> Kelto_CommandConsole_LifetimeScope;
typedef Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_CATEGORY> Kelto_CommandConsole_CategoryScope;

extern template class Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_ACCESS>;
extern template class Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_LIFETIME>;
extern template class Kelto_CommandConsole_ScopeHelper<KELTO_CONSOLE_SCOPE_CATEGORY>;

#endif
