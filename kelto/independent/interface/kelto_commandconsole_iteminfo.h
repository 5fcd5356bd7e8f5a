#ifndef KELTO_COMMANDCONSOLE_ITEMINFO_H
#define KELTO_COMMANDCONSOLE_ITEMINFO_H

// Where a console item may be used from, and how long it lives.

#include "kelto/independent/core/kelto_types.h"

// Access flags of an item; a caller states one of the first three as its kind
// (any other kind is unrestricted).
enum Kelto_CommandConsole_AccessFlags : u32
{
    KELTO_CONSOLE_ACCESS_CONSOLE = 1,
    KELTO_CONSOLE_ACCESS_DVS = 2,
    KELTO_CONSOLE_ACCESS_GUIMENU = 4,
    KELTO_CONSOLE_ACCESS_DEFAULT = KELTO_CONSOLE_ACCESS_DVS | KELTO_CONSOLE_ACCESS_GUIMENU,
    KELTO_CONSOLE_ACCESS_ALL = 0xFFFFFFFFu,
};

// Caller kind of the lines that run with every right (configuration files,
// the command line, menu bindings).
static const int KELTO_CONSOLE_CALLER_ALL = -1;

enum Kelto_CommandConsole_Lifetime : u32
{
    KELTO_CONSOLE_LIFETIME_PERMANENT = 0,
    KELTO_CONSOLE_LIFETIME_LEVEL = 1,
};

class Kelto_CommandConsole_ItemInfo
{
public:
    Kelto_CommandConsole_ItemInfo() : m_uLifetime(KELTO_CONSOLE_LIFETIME_PERMANENT), m_uAccessFlags(0) {}
    Kelto_CommandConsole_ItemInfo(u32 uLifetime, u32 uAccessFlags)
        : m_uLifetime(uLifetime), m_uAccessFlags(uAccessFlags)
    {
    }

    void SetLifetime(u32 uLifetime) { m_uLifetime = uLifetime; }
    void SetAccessFlags(u32 uAccessFlags) { m_uAccessFlags = uAccessFlags; }
    u32 GetLifetime() const { return m_uLifetime; }
    u32 GetAccessFlags() const { return m_uAccessFlags; }

    u32 m_uLifetime;
    u32 m_uAccessFlags;
};

#endif
