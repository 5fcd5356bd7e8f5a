#ifndef KELTO_CLIENTENTITY_CONSOLEVAR_H
#define KELTO_CLIENTENTITY_CONSOLEVAR_H

// Lets level data reach the console: the entity names one console variable and
// changes it by message (set, add, multiply, toggle). When no variable of that
// name exists the entity registers one over its own storage, so a level can
// invent variables that menus, code and the operator then read by name.

#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/interface/kelto_commandconsole_varrepository.h"

class Kelto_Chunk_Stream;
template <class T> class Kelto_HashedList;

class Kelto_ClientEntity_ConsoleVar : public Kelto_Entity_Client
{
public:
    enum Type : s32
    {
        TYPE_INVALID = -1,
        TYPE_BOOLEAN = 0,
        TYPE_INT = 1,
        TYPE_FLOAT = 2,
    };
    enum Operation : u32
    {
        OPERATION_SET = 0,
        OPERATION_ADD = 1,
        OPERATION_MULTIPLY = 2,
        OPERATION_TOGGLE = 3,
    };
    static const u32 uMAX_NAME = 256;
    typedef Kelto_CommandConsole_VarRepository::Var Var;

    Kelto_ClientEntity_ConsoleVar(u16 usClassification, u32 uGuid);
    ~Kelto_ClientEntity_ConsoleVar() override;

    static Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream);
    static s32 ConvertType(int iConsoleType);
    // Code registering a name a level entity made: the entity's variable leaves first.
    static bool ReleaseForCodeRegistration(const Kelto_UnicodeChar* wszName, int iConsoleType);
    static bool TransferOwnership(u32 uNameHash, u32 uValue);
    static Kelto_HashedList<Kelto_ClientEntity_ConsoleVar>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    bool AcquireConsoleVar();
    void ReleaseConsoleVar();
    void HandleMessage_Change(u32 uOperation, f32 fOperand);

    const char* GetVarName() const { return m_szVarName; }
    u32 GetVarNameHash() const { return m_uVarNameHash; }
    bool OwnsConsoleVar() const { return m_bOwnsConsoleVar; }
    s32 GetType() const { return m_eType; }

    static void DoSetOperation(Var* pxVar, f32 fOperand);
    static void DoAddOperation(Var* pxVar, f32 fOperand);
    static void DoMultiplyOperation(Var* pxVar, f32 fOperand);
    static void DoToggleBoolean(Var* pxVar);
    static void SetBoolean(Var* pxVar, bool bValue);
    static void SetInteger(Var* pxVar, s64 iValue);
    static void SetFloat(Var* pxVar, f32 fValue);

private:
    void FreeName();

    char* m_szVarName;
    u32 m_uVarNameHash;
    bool m_bOwnsConsoleVar;
    s32 m_eType;
    union
    {
        bool b;
        int i;
        float f;
        u32 u;
    } m_xValue;
};

#endif
