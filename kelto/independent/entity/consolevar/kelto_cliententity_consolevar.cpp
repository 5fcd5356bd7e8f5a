/*
 * Binds level entities to console variables by the hash of the name, and lets messages set, add
 * to, multiply or toggle them. If no variable of that name exists when the chunk is read, the
 * entity creates one whose value lives in the entity's own m_xValue, and so becomes its owner;
 * later entities with the same name share it without owning it. When an owner goes, its storage
 * goes too, so the variable is either repointed at another entity of that name or removed.
 * Messages look the variable up afresh, so they work for owners and sharers alike.
 */
#include "kelto/independent/entity/consolevar/kelto_cliententity_consolevar.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
typedef Kelto_CommandConsole_VarRepository VarRepository;

// The capacity counts the terminator and must be at least 1; longer names are cut to fit. Going
// through unsigned char keeps bytes above 127 from being sign-extended into other characters.
void Widen(Kelto_UnicodeChar* wszOut, const char* szIn, u32 uCapacity)
{
    u32 u = 0;
    for (; szIn[u] && u + 1 < uCapacity; ++u)
        wszOut[u] = static_cast<unsigned char>(szIn[u]);
    wszOut[u] = 0;
}

// Null input gives an empty string. Each character is cut down to one char, so only names in
// single-byte characters survive the trip unchanged.
void Narrow(char* szOut, const Kelto_UnicodeChar* wszIn, u32 uCapacity)
{
    u32 u = 0;
    for (; wszIn && wszIn[u] && u + 1 < uCapacity; ++u)
        szOut[u] = static_cast<char>(wszIn[u]);
    szOut[u] = 0;
}

// Level data and messages give floats; an integer variable takes them rounded to nearest,
// ties to even, and never converts a value outside the 32-bit range.
s64 Nearest(f32 fValue)
{
    const f32 fRounded = std::nearbyint(fValue);
    // Only NaN differs from itself, and it is turned into 0 here because it would slip past both
    // range tests below.
    if (!(fRounded == fRounded))
        return 0;
    // A float can't hold 2147483647; the next value up is 2147483648, so the test is >= and the
    // result is the largest int. Within range, 2.5 gives 2 and 3.5 gives 4.
    if (fRounded >= 2147483648.0f)
        return 2147483647;
    if (fRounded <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<s64>(fRounded);
}

// These three read through the member of the pointer union that matches the variable's type, so
// the caller must have checked the type. A variable with no storage reads as false or zero.
bool CurrentBool(const VarRepository::Var* pxVar) { return pxVar->m_xData.uPtrVal.pb ? *pxVar->m_xData.uPtrVal.pb : false; }
int CurrentInt(const VarRepository::Var* pxVar) { return pxVar->m_xData.uPtrVal.pi ? *pxVar->m_xData.uPtrVal.pi : 0; }
f32 CurrentFloat(const VarRepository::Var* pxVar) { return pxVar->m_xData.uPtrVal.pf ? *pxVar->m_xData.uPtrVal.pf : 0.0f; }

// The modified flag is optional. The setters raise it only when the stored value really changes.
void RaiseModified(VarRepository::Var* pxVar)
{
    if (pxVar->m_pbModified)
        *pxVar->m_pbModified = true;
}
} // namespace

Kelto_HashedList<Kelto_ClientEntity_ConsoleVar>& Kelto_ClientEntity_ConsoleVar::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_ConsoleVar> s_xList(4);
    return s_xList;
}

Kelto_ClientEntity_ConsoleVar::Kelto_ClientEntity_ConsoleVar(u16 usClassification, u32 uGuid)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, true), m_szVarName(nullptr),
      m_uVarNameHash(0), m_bOwnsConsoleVar(false), m_eType(TYPE_INVALID)
{
    m_xValue.u = 0;
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_ConsoleVar::~Kelto_ClientEntity_ConsoleVar()
{
    // The variable may still point at m_xValue, so it must be handed over or removed before this
    // object's memory goes.
    ReleaseConsoleVar();
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_ConsoleVar::CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ClientEntity_ConsoleVar* pxEntity = KELTO_NEW Kelto_ClientEntity_ConsoleVar(KeltoEntityClass_ConsoleVar, uGuid);
    pxEntity->ReadFromChunkStream(xStream);
    return pxEntity;
}

// Console types other than these three become TYPE_INVALID, which makes the entity refuse change
// messages.
s32 Kelto_ClientEntity_ConsoleVar::ConvertType(int iConsoleType)
{
    switch (iConsoleType)
    {
    case VarRepository::TYPE_BOOLEAN:
        return TYPE_BOOLEAN;
    case VarRepository::TYPE_INT:
        return TYPE_INT;
    case VarRepository::TYPE_FLOAT:
        return TYPE_FLOAT;
    default:
        return TYPE_INVALID;
    }
}

void Kelto_ClientEntity_ConsoleVar::FreeName()
{
    delete[] m_szVarName;
    m_szVarName = nullptr;
}

void Kelto_ClientEntity_ConsoleVar::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // The server entity's part of the chunk lies between the version and the variable's type, so
    // it has to be stepped over to reach them.
    Kelto_Entity_Server::SkipChunkData(xStream, nullptr);
    if (iVersion < 0 || iVersion > 1)
    {
        KELTO_ASSERT(false, "Kelto_ClientEntity_ConsoleVar: Invalid chunk version");
        if (iVersion < 0)
            return;
        // A version above 1 is read with the version 1 layout, while a negative one ends the read
        // with no variable acquired.
        iVersion = 1;
    }
    u32 uLength = 0;
    xStream >> m_eType >> uLength;
    if (m_szVarName)
    {
        KELTO_ASSERT(false, "Kelto_ClientEntity_ConsoleVar: Memory leak!");
        FreeName();
    }
    // Cleared with the old name, so that an entity whose read fails can't be matched to a variable
    // by a stale hash.
    m_uVarNameHash = 0;
    if (uLength > xStream.GetBytesLeft())
    {
        // A name longer than what is left of the chunk: nothing after it can be trusted.
        KELTO_ASSERTF(false, "Kelto_ClientEntity_ConsoleVar: name of %u bytes does not fit in the chunk", uLength);
        m_eType = TYPE_INVALID;
        return;
    }
    bool bNameUsable = true;
    // The name and its terminator must fit the uMAX_NAME buffers used when adding and removing the
    // variable. An overlong name is still read below, to keep the stream in step, and then
    // dropped.
    if (uLength >= uMAX_NAME)
    {
        KELTO_ASSERT(false, "Kelto_ClientEntity_ConsoleVar: Error: String too long!");
        bNameUsable = false;
    }
    if (uLength > 0)
    {
        char* szName = KELTO_NEW char[uLength + 1];
        xStream.Read(uLength, szName);
        szName[uLength] = 0;
        xStream.SkipToAlignment();
        // A name that starts with a terminator counts as empty: no name is stored, and
        // AcquireConsoleVar then does nothing.
        if (bNameUsable && szName[0])
        {
            m_szVarName = szName;
            m_uVarNameHash = Kelto_GetHashID(m_szVarName);
        }
        else
            delete[] szName;
    }
    if (!bNameUsable)
        m_eType = TYPE_INVALID;
    if (iVersion >= 1)
    {
        u32 uTracked = 0, uFlags = 0;
        // These two version 1 words are read only to move the stream past them; nothing uses their
        // values.
        xStream >> uTracked >> uFlags;
    }
    // This comes last because it needs the type, name and hash all in place.
    AcquireConsoleVar();
}

// Returns true when a variable of this name is there to use, whether it already existed or was
// created here. Only creating it makes this entity the owner.
bool Kelto_ClientEntity_ConsoleVar::AcquireConsoleVar()
{
    if (m_eType == TYPE_INVALID || !m_szVarName)
        return false;
    if (Var* pxVar = Kelto_CommandConsole::FindVarByHash(m_uVarNameHash))
    {
        const s32 eType = ConvertType(pxVar->GetType());
        // The existing variable's type wins over the one in the chunk. If it isn't boolean,
        // integer or float, the entity becomes invalid but this still returns true.
        if (eType != m_eType)
        {
            KELTO_ASSERTF(false, "Console variable (%s) already exists and has different type!", m_szVarName);
            m_eType = eType;
        }
        // A sharer takes a copy of the present value, which doesn't follow later changes. An owner
        // skips this, as the variable already points at its m_xValue. A boolean is copied on its
        // own because its storage may be one byte, and copying four would read past it.
        if (!m_bOwnsConsoleVar && pxVar->m_xData.uPtrVal.pv)
        {
            if (m_eType == TYPE_BOOLEAN)
                m_xValue.b = *pxVar->m_xData.uPtrVal.pb;
            else if (m_eType == TYPE_INT || m_eType == TYPE_FLOAT)
                std::memcpy(&m_xValue, pxVar->m_xData.uPtrVal.pv, 4);
        }
        return true;
    }
    Kelto_UnicodeChar wszName[uMAX_NAME];
    Widen(wszName, m_szVarName, uMAX_NAME);
    VarRepository::Data xData{};
    // The variable works directly on this member, which is why ownership has to be given up before
    // the entity dies. Clearing it makes a new variable start at false or zero.
    xData.uPtrVal.pv = &m_xValue;
    m_xValue.u = 0;
    switch (m_eType)
    {
    // The limits span the type's whole range, so for variables made here the setters' clamping
    // only catches overflow.
    case TYPE_BOOLEAN:
        xData.xLowerLimit.i = 0;
        xData.xUpperLimit.i = 1;
        break;
    case TYPE_INT:
        xData.xLowerLimit.i = -2147483647 - 1;
        xData.xUpperLimit.i = 2147483647;
        break;
    default:
        xData.xLowerLimit.f = -3.4028235e38f;
        xData.xUpperLimit.f = 3.4028235e38f;
        break;
    }
    Var* pxVar = Kelto_CommandConsole::AddVar(wszName, m_eType, xData, Kelto_CommandConsole_LifetimeScope::GetCurrent(), true);
    // Failure can show as null or as the repository's shared null variable, and neither may count
    // as owned, or a later release would try to hand over or remove a variable this entity never
    // made.
    m_bOwnsConsoleVar = pxVar && pxVar != &VarRepository::GetNullVar();
    if (!m_bOwnsConsoleVar)
    {
        KELTO_ASSERT(false, "Failed to add console variable");
        m_eType = TYPE_INVALID;
    }
    return m_bOwnsConsoleVar;
}

void Kelto_ClientEntity_ConsoleVar::ReleaseConsoleVar()
{
    // No name means nothing was acquired, or that it has been released already, so a second call
    // does no harm.
    if (!m_szVarName)
        return;
    const u32 uHash = m_uVarNameHash;
    // The releasing entity must never receive its own variable.
    m_uVarNameHash = 0;
    if (m_bOwnsConsoleVar)
    {
        m_bOwnsConsoleVar = false;
        // The current value travels with the ownership, so the variable keeps its setting when its
        // owner goes. It is removed only if no other entity can take it.
        if (!TransferOwnership(uHash, m_xValue.u))
        {
            Kelto_UnicodeChar wszName[uMAX_NAME];
            Widen(wszName, m_szVarName, uMAX_NAME);
            Kelto_CommandConsole::RemoveVar(wszName, false);
        }
    }
    FreeName();
    m_eType = TYPE_INVALID;
}

// Gives the variable to the first entity in the list that has the same name hash, is usable, isn't
// an owner and isn't about to be destroyed. Returns false if there is none or the variable is
// gone, which leaves removal to the caller.
bool Kelto_ClientEntity_ConsoleVar::TransferOwnership(u32 uNameHash, u32 uValue)
{
    Var* pxVar = Kelto_CommandConsole::FindVarByHash(uNameHash);
    if (!pxVar)
        return false;
    Kelto_HashedList_It<Kelto_ClientEntity_ConsoleVar> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Kelto_ClientEntity_ConsoleVar* pxEntity = xIt.GetCurrent();
        if (pxEntity->IsMarkedForDestruction() || pxEntity->m_uVarNameHash != uNameHash || pxEntity->m_bOwnsConsoleVar ||
            !pxEntity->m_szVarName || pxEntity->m_eType == TYPE_INVALID)
            continue;
        pxEntity->m_bOwnsConsoleVar = true;
        // The value is passed as raw 32 bits, so one path serves booleans, integers and floats. It
        // is stored before the variable is pointed here, so the variable never shows the heir's
        // older copy.
        pxEntity->m_xValue.u = uValue;
        pxVar->m_xData.uPtrVal.pv = &pxEntity->m_xValue;
        // A type mismatch is only reported; the transfer stands.
        if (ConvertType(pxVar->GetType()) != pxEntity->m_eType)
            KELTO_ASSERT(false, "Transfered Console Var, but type is different!");
        return true;
    }
    return false;
}

// Frees a name that code wants to register by removing the variable an entity made for it. True
// means it was removed. The entity keeps its name, hash and type, so its messages will reach
// whatever variable is next registered under that name.
bool Kelto_ClientEntity_ConsoleVar::ReleaseForCodeRegistration(const Kelto_UnicodeChar* wszName, int iConsoleType)
{
    char szName[uMAX_NAME];
    Narrow(szName, wszName, uMAX_NAME);
    const u32 uHash = Kelto_GetHashID(szName);
    Kelto_HashedList_It<Kelto_ClientEntity_ConsoleVar> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Kelto_ClientEntity_ConsoleVar* pxEntity = xIt.GetCurrent();
        if (pxEntity->IsMarkedForDestruction() || pxEntity->m_uVarNameHash != uHash || !pxEntity->m_bOwnsConsoleVar ||
            pxEntity->m_eType == TYPE_INVALID)
            continue;
        // Differing types are reported but don't stop the release.
        if (ConvertType(iConsoleType) != pxEntity->m_eType)
            KELTO_ASSERTF(false, "Type differs between code and tools, for console variable (%s).", szName);
        if (!Kelto_CommandConsole::FindVarByHash(uHash))
        {
            KELTO_ASSERT(false, "Couldn't find ConsoleVar entity's console variable.");
            return false;
        }
        if (!Kelto_CommandConsole::RemoveVar(wszName, false))
        {
            KELTO_ASSERTF(false, "Couldn't remove ConsoleVar %s, still owned.", szName);
            return false;
        }
        // Ownership is dropped only after the removal succeeds; until then the variable may still
        // point at this entity's storage and has to be released with it.
        pxEntity->m_bOwnsConsoleVar = false;
        return true;
    }
    return false;
}

bool Kelto_ClientEntity_ConsoleVar::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_CHANGE_CONSOLEVAR)
    {
        u32 uOperation = 0;
        f32 fOperand = 0.0f;
        // Both fields must be readable for a change to happen. A message that is too short is
        // still reported as handled, with nothing altered.
        if (pxMessage->ReadU32(0, uOperation) && pxMessage->ReadF32(4, fOperand))
            HandleMessage_Change(uOperation, fOperand);
        return true;
    }
    return Kelto_Entity::HandleMessage(pxMessage);
}

void Kelto_ClientEntity_ConsoleVar::HandleMessage_Change(u32 uOperation, f32 fOperand)
{
    if (m_eType == TYPE_INVALID)
    {
        KELTO_ASSERT(false, "Sent message to an invalid console variable! Perhaps wrong type or a string?");
        return;
    }
    // Looked up by hash on each message, since the variable may have been replaced or removed
    // since the chunk was read.
    Var* pxVar = Kelto_CommandConsole::FindVarByHash(m_uVarNameHash);
    if (!pxVar)
    {
        KELTO_ASSERT(false, "HandleMessage_Change: Failed to find console variable.");
        return;
    }
    if (pxVar->IsReadOnly())
    {
        KELTO_ASSERT(false, "HandleMessage_Change: console variable is read only!");
        return;
    }
    // Access flags of zero mean no restriction; otherwise the project decides whether the change
    // is allowed.
    if (pxVar->GetAccessFlags() != 0 && !Kelto_Project_IsConsoleVarChangeAllowed(pxVar->GetAccessFlags(), 0))
    {
        KELTO_ASSERT(false, "HandleMessage_Change: console variable is restricted!");
        return;
    }
    if (ConvertType(pxVar->GetType()) != m_eType)
        KELTO_ASSERT(false, "Console Variable has unexpected type!");
    // Only the low byte selects the operation, so 0x0102 is handled as 2. The operations switch on
    // the variable's own type, not on the entity's.
    switch (uOperation & 0xFFu)
    {
    case OPERATION_SET:
        DoSetOperation(pxVar, fOperand);
        break;
    case OPERATION_ADD:
        DoAddOperation(pxVar, fOperand);
        break;
    case OPERATION_MULTIPLY:
        DoMultiplyOperation(pxVar, fOperand);
        break;
    case OPERATION_TOGGLE:
        DoToggleBoolean(pxVar);
        break;
    default:
        KELTO_ASSERT(false, "Kelto_ClientEntity_ConsoleVar: Unknown operation!");
        break;
    }
}

void Kelto_ClientEntity_ConsoleVar::DoSetOperation(Var* pxVar, f32 fOperand)
{
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        // Anything but zero is true, negative numbers and fractions included.
        SetBoolean(pxVar, fOperand != 0.0f);
        break;
    case VarRepository::TYPE_INT:
        SetInteger(pxVar, Nearest(fOperand));
        break;
    case VarRepository::TYPE_FLOAT:
        SetFloat(pxVar, fOperand);
        break;
    default:
        KELTO_ASSERT(false, "DoSetOperation: Unknown or invalid console variable type!");
        break;
    }
}

void Kelto_ClientEntity_ConsoleVar::DoAddOperation(Var* pxVar, f32 fOperand)
{
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        KELTO_ASSERT(false, "DoAddOperation: Add is invalid operation for boolean type.");
        break;
    case VarRepository::TYPE_INT:
        // The operand is rounded before the addition, so adding 0.4 to 5 leaves 5. The sum is
        // taken in 64 bits: 2147483647 + 1 can't overflow there, and SetInteger clamps it to the
        // upper limit.
        SetInteger(pxVar, static_cast<s64>(CurrentInt(pxVar)) + Nearest(fOperand));
        break;
    case VarRepository::TYPE_FLOAT:
        SetFloat(pxVar, CurrentFloat(pxVar) + fOperand);
        break;
    default:
        KELTO_ASSERT(false, "DoAddOperation: Unknown or invalid console variable type!");
        break;
    }
}

void Kelto_ClientEntity_ConsoleVar::DoMultiplyOperation(Var* pxVar, f32 fOperand)
{
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        KELTO_ASSERT(false, "DoMultiplyOperation: Multiply is invalid operation for boolean type.");
        break;
    case VarRepository::TYPE_INT:
        // Here the product is rounded and not the operand, so fractional factors work: 7 * 0.5 =
        // 3.5 is stored as 4, and 5 * 0.5 = 2.5 as 2.
        SetInteger(pxVar, Nearest(static_cast<f32>(CurrentInt(pxVar)) * fOperand));
        break;
    case VarRepository::TYPE_FLOAT:
        SetFloat(pxVar, CurrentFloat(pxVar) * fOperand);
        break;
    default:
        KELTO_ASSERT(false, "DoMultiplyOperation: Unknown or invalid console variable type!");
        break;
    }
}

void Kelto_ClientEntity_ConsoleVar::DoToggleBoolean(Var* pxVar)
{
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        SetBoolean(pxVar, !CurrentBool(pxVar));
        break;
    case VarRepository::TYPE_INT:
        // Any non-zero number toggles to 0 and then to 1, so 7 doesn't come back after two
        // toggles. The result is still held to the variable's limits.
        SetInteger(pxVar, CurrentInt(pxVar) == 0 ? 1 : 0);
        break;
    case VarRepository::TYPE_FLOAT:
        SetFloat(pxVar, CurrentFloat(pxVar) == 0.0f ? 1.0f : 0.0f);
        break;
    default:
        KELTO_ASSERT(false, "DoToggleBoolean: Unknown or invalid console variable type!");
        break;
    }
}

void Kelto_ClientEntity_ConsoleVar::SetBoolean(Var* pxVar, bool bValue)
{
    // The type test guards the pointer union: writing through the wrong member would store the
    // wrong kind or size of value.
    if (!pxVar || pxVar->GetType() != VarRepository::TYPE_BOOLEAN || !pxVar->m_xData.uPtrVal.pb)
    {
        KELTO_ASSERT(false, "Failed to set boolean console variable!");
        return;
    }
    if (*pxVar->m_xData.uPtrVal.pb == bValue)
        return;
    *pxVar->m_xData.uPtrVal.pb = bValue;
    RaiseModified(pxVar);
}

void Kelto_ClientEntity_ConsoleVar::SetInteger(Var* pxVar, s64 iValue)
{
    if (!pxVar || pxVar->GetType() != VarRepository::TYPE_INT || !pxVar->m_xData.uPtrVal.pi)
    {
        KELTO_ASSERT(false, "Failed to set integer console variable!");
        return;
    }
    const s64 iLower = pxVar->m_xData.xLowerLimit.i, iUpper = pxVar->m_xData.xUpperLimit.i;
    // The clamp is done in 64 bits before narrowing, so the cast can't lose anything. With limits
    // 0 to 10, a value of 15 stores 10; sending 15 again finds 10 already there and doesn't raise
    // the modified flag.
    const int iClamped = static_cast<int>(iValue < iLower ? iLower : (iValue > iUpper ? iUpper : iValue));
    if (*pxVar->m_xData.uPtrVal.pi == iClamped)
        return;
    *pxVar->m_xData.uPtrVal.pi = iClamped;
    RaiseModified(pxVar);
}

void Kelto_ClientEntity_ConsoleVar::SetFloat(Var* pxVar, f32 fValue)
{
    if (!pxVar || pxVar->GetType() != VarRepository::TYPE_FLOAT || !pxVar->m_xData.uPtrVal.pf)
    {
        KELTO_ASSERT(false, "Failed to set float console variable!");
        return;
    }
    const f32 fLower = pxVar->m_xData.xLowerLimit.f, fUpper = pxVar->m_xData.xUpperLimit.f;
    // An infinite result, such as 3e38 * 2, is brought back to the upper or lower limit. The
    // comparison below uses the clamped value, so pushing against a limit already reached isn't a
    // modification.
    const f32 fClamped = fValue < fLower ? fLower : (fValue > fUpper ? fUpper : fValue);
    if (*pxVar->m_xData.uPtrVal.pf == fClamped)
        return;
    *pxVar->m_xData.uPtrVal.pf = fClamped;
    RaiseModified(pxVar);
}
