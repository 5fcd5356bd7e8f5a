#ifndef KELTO_GUIMENU_CONSOLEITEM_H
#define KELTO_GUIMENU_CONSOLEITEM_H

// The bindings through which menu data reaches program code: a console command binding runs a
// command with a default argument text through the console's line executor, and a console
// variable binding reads and writes one variable with a fixed type. Both are read from menu data
// as small versioned blocks inside their owners' blocks; an empty name means nothing is bound.
//
// A variable binding finds its variable by the hash of its name and keeps the record it found
// with the registry's change counter of that moment: while the counter is unchanged the record
// stands, and any registration or removal of a variable makes the next access search again. An
// unresolved binding searches at every access, so a variable registered later is found without
// notice. The binding never owns or frees the record.
//
// Threads: commands run and variables are read and written on the main thread only. Blocks may
// be read on the asynchronous loader's thread, under the GUI lock of their chunk's reader.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

class Kelto_Chunk_Stream;

// The name the editing tool writes when nothing was chosen, and its hash.
#define KELTO_GUIMENU_CONSOLEVAR_NONE " *None* "
static const u32 KELTO_GUIMENU_CONSOLEVAR_NONE_HASH = 0x6BF01AF8u;

class Kelto_GUIMenu_ConsoleItem
{
public:
    virtual ~Kelto_GUIMenu_ConsoleItem() = default;
    // Nothing in the base and the command binding; the variable binding looks its variable up again.
    virtual void Refresh() {}
    // Copies the name; the bindings copy their own fields too.
    virtual void Copy(const Kelto_GUIMenu_ConsoleItem* pxItem);
    virtual void SetName(const Kelto_String& xName);
    virtual bool IsVariable() const { return false; }

    const Kelto_String& GetName() const { return m_xConsoleItemName; }
    // True when nothing is bound.
    bool IsBlank() const { return m_xConsoleItemName.IsEmpty(); }

protected:
    Kelto_String m_xConsoleItemName;
};

class Kelto_GUIMenu_ConsoleCmd : public Kelto_GUIMenu_ConsoleItem
{
public:
    // Runs "<name> <arguments>" (szArguments, else the binding's own) with every access right,
    // no echo and no history, the console's output going to pfnOutput while it runs. Answers
    // the command's (or the variable assignment's) result: false for an empty name and when
    // nothing of the name exists (reported).
    bool Execute(const char* szArguments = nullptr, Kelto_CommandConsole::OutputHook pfnOutput = nullptr);

    // The "GUIMenu Console Command" block: version 0, name, arguments. False (the binding kept
    // as it was) for another version or a block cut short.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void Copy(const Kelto_GUIMenu_ConsoleItem* pxItem) override;

    const Kelto_String& GetArguments() const { return m_xArguments; }
    void SetArguments(const Kelto_String& xArguments) { m_xArguments = xArguments; }

private:
    Kelto_String m_xArguments;
};

class Kelto_GUIMenu_ConsoleVar : public Kelto_GUIMenu_ConsoleItem
{
public:
    typedef Kelto_CommandConsole_VarRepository::Var Var;

    Kelto_GUIMenu_ConsoleVar() = default;
    explicit Kelto_GUIMenu_ConsoleVar(const Kelto_String& xName);
    // Name, hash and type; the found record is not copied, so the copy searches for itself.
    Kelto_GUIMenu_ConsoleVar(const Kelto_GUIMenu_ConsoleVar& xOther);
    Kelto_GUIMenu_ConsoleVar& operator=(const Kelto_GUIMenu_ConsoleVar& xOther);

    void Refresh() override;
    // Name, hash and type; the cached record is dropped, so the next access looks it up again.
    void Copy(const Kelto_GUIMenu_ConsoleItem* pxItem) override;
    void SetName(const Kelto_String& xName) override;
    bool IsVariable() const override { return true; }

    u32 GetHash() const { return m_uConsoleVarNameHash; }
    // The type of the variable last found: Var::TYPE_BOOLEAN to TYPE_STRING, -1 before any was found.
    s32 GetType() const { return m_iVarType; }
    Var* GetConsoleVar() const { return m_pxConsoleVar; }
    // The registry's variable of the name's hash (the cached one while the registry's change
    // counter is unchanged), null for none.
    Var* FindConsoleVar();
    // The type of the variable registered under the name now, -1 when there is none.
    s32 GetVarKind();

    // Each output is false, 0 or 0.0 unless a variable of the asked type is found (another
    // type is reported); true when a value was copied.
    bool GetBool(bool& rbOut);
    bool GetInt(s32& riOut);
    bool GetFloat(f32& rfOut);
    // The string variable's text, at most uMaxLength characters and the terminator
    // (pwcBuffer holds uMaxLength + 1); an empty text when there is no string variable of the
    // name. With an empty name the buffer is left alone.
    void GetString(Kelto_UnicodeChar* pwcBuffer, u32 uMaxLength);
    // The value as text through the console's parser, which checks the type and range. True
    // when it was taken; false for an empty name and when refused ("failed  to set var %s").
    bool SetBool(bool bValue);
    bool SetInt(s32 iValue);
    bool SetFloat(f32 fValue);
    bool SetString(const Kelto_UnicodeChar* wszValue);
    // The characters a string variable of the name takes, 0 for none or another type.
    u32 GetMaxStringLength();
    // "(Console Var Error)" without a variable; else the name and the value: " True" or
    // " False", " <int>", " <float %.6f>", " Invalid Type", or nothing for a string.
    void GetText(Kelto_String& rxText);

    // The "GUIMenu Console Var" block: version 0, name; the variable is looked up at the first
    // access after it. False (the binding kept as it was) for another version or a block cut short.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // Version 0 and the name; " *None* " in any letter case is written as the empty name.
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    // The bytes WriteToChunkStream writes.
    u32 GetChunkSize() const;

    // The names the widgets use.
    void GetDebugString(Kelto_String& rxText) { GetText(rxText); }
    u32 GetStringMaxLength() { return GetMaxStringLength(); }
    u32 GetNameHash() const { return GetHash(); }
    s32 GetVarType() const { return GetType(); }

private:
    // Reports "invalid command name" when the name is " *None* "; the access goes on as for
    // a name the registry does not know.
    void CheckNotNone() const;
    // The found variable when it has storage and the asked type; reported otherwise.
    const Var* FindTyped(s32 iType, const char* szTypeWord);
    bool SetFromText(const Kelto_UnicodeChar* wszText);
    // The name written out, empty for " *None* ".
    const char* GetWrittenName() const;

    u32 m_uConsoleVarNameHash = 0;
    s32 m_iVarType = -1;
    u32 m_uRegistryGeneration = 0;
    Var* m_pxConsoleVar = nullptr;
};

#endif
