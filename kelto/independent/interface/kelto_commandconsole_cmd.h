#ifndef KELTO_COMMANDCONSOLE_CMD_H
#define KELTO_COMMANDCONSOLE_CMD_H

// Console commands: a name and a handler called with one parsed parameter.
// Seven kinds, one per parameter kind; a command has no help text of its own,
// its handler prints it when called with bHelp.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole_callback.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"

class Kelto_CommandConsole_Cmd
{
public:
    explicit Kelto_CommandConsole_Cmd(const Kelto_UnicodeChar* wszName);
    virtual ~Kelto_CommandConsole_Cmd();

    // The handler is bound.
    virtual bool IsValid() const = 0;
    // Parses the parameter for the kind and calls the handler; false when the
    // text is refused (the handler is then not called) or the handler says so.
    virtual bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) = 0;
    // Shown in the debug-variable tree.
    virtual bool IsDVSItem() const { return false; }
    virtual void GetUsageText(Kelto_UnicodeChar* wszDest, int iDestLen) const;
    // The console line whose output describes the command.
    virtual void GetDescribeLine(Kelto_UnicodeChar* wszDest, int iDestLen) const;

    const Kelto_UnicodeChar* GetName() const { return m_wszName; }
    Kelto_CommandConsole_ItemInfo& GetItemInfo() { return m_xItemInfo; }
    const Kelto_CommandConsole_ItemInfo& GetItemInfo() const { return m_xItemInfo; }

    Kelto_CommandConsole_ItemInfo m_xItemInfo;
    Kelto_CommandConsole_Cmd* m_pxNext;

protected:
    Kelto_UnicodeChar* m_wszName;

private:
    Kelto_CommandConsole_Cmd(const Kelto_CommandConsole_Cmd&) = delete;
    Kelto_CommandConsole_Cmd& operator=(const Kelto_CommandConsole_Cmd&) = delete;
};

// One class per kind, each holding the handler of its signature.
template <class THandler> class Kelto_CommandConsole_CmdWithHandler : public Kelto_CommandConsole_Cmd
{
public:
    Kelto_CommandConsole_CmdWithHandler(const Kelto_UnicodeChar* wszName, const THandler& rxHandler)
        : Kelto_CommandConsole_Cmd(wszName), m_xHandler(rxHandler)
    {
    }
    bool IsValid() const override { return m_xHandler.IsSet(); }

protected:
    THandler m_xHandler;
};

class Kelto_CommandConsole_Cmd_Void final
    : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_Void>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
    bool IsDVSItem() const override { return true; }
    void GetUsageText(Kelto_UnicodeChar* wszDest, int iDestLen) const override;
    void GetDescribeLine(Kelto_UnicodeChar* wszDest, int iDestLen) const override;
};

class Kelto_CommandConsole_Cmd_Bool final
    : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_Bool>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
    bool IsDVSItem() const override { return true; }
    void GetUsageText(Kelto_UnicodeChar* wszDest, int iDestLen) const override;
};

class Kelto_CommandConsole_Cmd_Int final : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_Int>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
};

class Kelto_CommandConsole_Cmd_UInt final
    : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_UInt>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
};

class Kelto_CommandConsole_Cmd_Float final
    : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_Float>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
};

class Kelto_CommandConsole_Cmd_String final
    : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_String>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
};

class Kelto_CommandConsole_Cmd_WString final
    : public Kelto_CommandConsole_CmdWithHandler<Kelto_CommandConsole_Handler_WString>
{
public:
    using Kelto_CommandConsole_CmdWithHandler::Kelto_CommandConsole_CmdWithHandler;
    bool Execute(const Kelto_UnicodeChar* wszParameter, bool bHelp) override;
};

#endif
