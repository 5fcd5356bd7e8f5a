/*
 * Runs the server entity that stands for a template group. A chunk read fills the input and output
 * tables, the member GUIDs and the list of initial inputs; trigger messages and the first Update
 * then look entries up by ID and send their message blocks. Changes of the state flags go on to
 * those members the entity system can find at that moment, since members are held by GUID and not
 * by pointer. Writing uses the newest layout, while reading accepts older ones and leaves the
 * fields they lack at their constructed values.
 */
#include "kelto/independent/entity/entitytemplate/kelto_serverentity_template.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const u32 PROPERTY_POSITION = 0x02A6AF24;
// Shared by all templates and by the three kinds of refused chunk data: entries, word lists and
// tools data.
Kelto_ReportLimiter s_xBadChunk;
Kelto_ReportLimiter s_xProxyMessage;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_Template>& Kelto_ServerEntity_Template::GetList()
{
    // Built on the first call, so a constructor can register its entity without depending on the
    // initialisation order of globals.
    static Kelto_HashedList<Kelto_ServerEntity_Template> s_xList(5);
    return s_xList;
}

Kelto_ServerEntity_Template::Kelto_ServerEntity_Template(u16 usClassification, u32 uGuid)
    : Kelto_Entity_Server(usClassification, uGuid), m_iNumInputs(0), m_axInputs(nullptr), m_iNumOutputs(0),
      m_axOutputs(nullptr), m_xPosition(0.0f, 0.0f, 0.0f), m_bMaster(false), m_uFlags(0)
{
    m_xOrientation.SetIdentity();
    GetList().AddToList(this, true);
    RemoveFromPeriodicClientUpdateList();
}

Kelto_ServerEntity_Template::~Kelto_ServerEntity_Template()
{
    // Leaves the list before the tables are freed, so a walk over the list does not meet an entity
    // without its data.
    GetList().RemoveFromList(this);
    FreeAll();
}

Kelto_Entity_Server* Kelto_ServerEntity_Template::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_Template(KeltoEntityClass_Template, uGuid);
}

// Pointers and counts are reset together, so loops over the entries do nothing afterwards and a
// second call finds nothing left to delete.
void Kelto_ServerEntity_Template::FreeAll()
{
    delete[] m_axInputs;
    m_axInputs = nullptr;
    m_iNumInputs = 0;
    delete[] m_axOutputs;
    m_axOutputs = nullptr;
    m_iNumOutputs = 0;
    m_xMemberGuids.clear();
    m_xInputsToTrigger.clear();
}

template <class Each> void Kelto_ServerEntity_Template::ForEachMember(Each fnEach)
{
    // Members are visited in stored order, and a GUID that finds no entity is passed over without
    // a report.
    for (u32 u = 0; u < m_xMemberGuids.GetSize(); ++u)
        if (Kelto_Entity_Server* pxMember = Kelto_Entity_System::FindServerEntity(*m_xMemberGuids[u], true))
            fnEach(*pxMember);
}

// ---------------------------------------------------------------------------
// Inputs, outputs and proxy relays

void Kelto_ServerEntity_Template::FireFirst(const Entry* pxEntries, s32 iCount, u32 uID, u32 uSender)
{
    // Matches by ID, not by index, and stops at the first hit: with entries of IDs 7, 3 and 3, an
    // ID of 3 sends the second entry's block alone. An ID that matches nothing sends nothing.
    for (s32 i = 0; i < iCount; ++i)
        if (pxEntries[i].m_uID == uID)
        {
            pxEntries[i].m_xBlock.Send(uSender, 0.0f);
            return;
        }
}

void Kelto_ServerEntity_Template::TriggerInput(u32 uID) { FireFirst(m_axInputs, m_iNumInputs, uID, GetGuid()); }

void Kelto_ServerEntity_Template::TriggerOutput(u32 uID) { FireFirst(m_axOutputs, m_iNumOutputs, uID, GetGuid()); }

// Turns an 8-byte template message into a 4-byte proxy message. The word at offset 0 is the target
// and becomes the payload; the word at offset 4 is the proxy and becomes the recipient. Each of
// the three template IDs has its own proxy ID.
void Kelto_ServerEntity_Template::HandleProxyTriggerMessage(const Kelto_Message* pxSourceMessage)
{
    KELTO_ASSERT(pxSourceMessage, "pxSourceMessage");
    if (!pxSourceMessage)
        return;
    KELTO_ASSERT(pxSourceMessage->GetConstData(), "pxSourceData");
    // HandleMessage has checked the size already, but this method is public and reads up to offset
    // 7, so it tests again for direct callers.
    if (!pxSourceMessage->GetConstData() || pxSourceMessage->GetDataSize() < 8)
        return;
    u16 usID = 0;
    switch (pxSourceMessage->GetID())
    {
    case KELTO_MSG_TEMPLATEPROXY_ADDTARGET: usID = KELTO_MSG_PROXY_ADDTARGET; break;
    case KELTO_MSG_TEMPLATEPROXY_REMOVETARGET: usID = KELTO_MSG_PROXY_REMOVETARGET; break;
    case KELTO_MSG_TEMPLATEPROXY_SETTARGET: usID = KELTO_MSG_PROXY_SETTARGET; break;
    default:
        KELTO_LIMITED_ASSERTF(s_xProxyMessage, "%s", "Unexpected message type in HandleProxyTriggerMessage()");
        return;
    }
    u32 uTarget = KELTO_GUID_UNREGISTERED;
    u32 uProxy = KELTO_GUID_UNREGISTERED;
    pxSourceMessage->ReadU32(0, uTarget);
    pxSourceMessage->ReadU32(4, uProxy);
    // Only the proxy has to be named. An unregistered target is passed on as it is.
    if (uProxy == KELTO_GUID_UNREGISTERED)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 4, GetClassification(), &uTarget);
    if (!pxMessage)
        return;
    SendMessage(pxMessage, uProxy);
}

bool Kelto_ServerEntity_Template::HandleMessage(Kelto_Message* pxMessage)
{
    // Once marked, the template takes messages without acting on them, so a second destruct is not
    // forwarded to the members again.
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return Kelto_Entity_Server::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        // Marked first, so that a message reaching the template while its members are being told
        // is dropped by the test at the top. The members receive the destruct under its original
        // sender and delivery mode.
        MarkForDestruction();
        for (u32 u = 0; u < m_xMemberGuids.GetSize(); ++u)
            Kelto_Network::ForwardMessage(pxMessage, *m_xMemberGuids[u], pxMessage->GetFromGuid(),
                                          pxMessage->IsUsingGuaranteedDelivery(), false);
        return true;
    case KELTO_MSG_TEMPLATE_TRIGGERINPUT:
    case KELTO_MSG_TEMPLATE_TRIGGEROUTPUT:
    {
        // A message that fails the size check counts as handled and fires nothing.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uID = 0;
        pxMessage->ReadU32(0, uID);
        if (pxMessage->GetID() == KELTO_MSG_TEMPLATE_TRIGGERINPUT)
            TriggerInput(uID);
        else
            TriggerOutput(uID);
        return true;
    }
    case KELTO_MSG_TEMPLATEPROXY_ADDTARGET:
    case KELTO_MSG_TEMPLATEPROXY_REMOVETARGET:
    case KELTO_MSG_TEMPLATEPROXY_SETTARGET:
        if (Kelto_Network::CheckDataSize(pxMessage, 8))
            HandleProxyTriggerMessage(pxMessage);
        return true;
    default:
        // The base's answer is not passed on: the template reports the message as handled either
        // way.
        Kelto_Entity_Server::HandleMessage(pxMessage);
        return true;
    }
}

void Kelto_ServerEntity_Template::Update()
{
    // Runs only while active and only until the initial inputs have gone out.
    if (!(m_uFlags & FLAG_INITIAL_INPUTS_FIRED))
    {
        for (u32 u = 0; u < m_xInputsToTrigger.GetSize(); ++u)
            TriggerInput(*m_xInputsToTrigger[u]);
        // The flag is saved with the chunk, so a template written after this point does not fire
        // its initial inputs again when it is loaded.
        m_uFlags |= FLAG_INITIAL_INPUTS_FIRED;
    }
    SetUpdatesDisabled(true);
}

bool Kelto_ServerEntity_Template::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_POSITION)
    {
        rxOut = Kelto_Any_Type(m_xPosition);
        return true;
    }
    return Kelto_Entity_Server::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_Template::OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew)
{
    Kelto_Entity_Server::OnActiveStateChanged(ucOld, ucNew);
    // The bits are compared one by one. A step from active to active and frozen freezes the
    // members and fires no event, as the active bit stayed the same. When both bits change in one
    // call, only the freeze or thaw is passed on.
    const bool bWasFrozen = (ucOld & KELTO_ENTITY_STATE_FROZEN) != 0;
    const bool bFrozen = (ucNew & KELTO_ENTITY_STATE_FROZEN) != 0;
    const bool bWasActive = (ucOld & KELTO_ENTITY_STATE_ACTIVE) != 0;
    const bool bActive = (ucNew & KELTO_ENTITY_STATE_ACTIVE) != 0;
    // One change per step: freezing wins over activation.
    if (!bWasFrozen && bFrozen)
        ForEachMember([](Kelto_Entity_Server& rx) { rx.SetTemplateFrozen(true); });
    else if (bWasFrozen && !bFrozen)
        ForEachMember([](Kelto_Entity_Server& rx) { rx.SetTemplateFrozen(false); });
    else if (!bWasActive && bActive)
    {
        // The event follows the members' activation but comes before their deactivation, so both
        // events fire between the two calls.
        ForEachMember([](Kelto_Entity_Server& rx) { rx.SetTemplateActive(true); });
        FireEvent(EVENT_TEMPLATE_ACTIVATED);
    }
    else if (bWasActive && !bActive)
    {
        FireEvent(EVENT_TEMPLATE_DEACTIVATED);
        ForEachMember([](Kelto_Entity_Server& rx) { rx.SetTemplateActive(false); });
    }
}

// ---------------------------------------------------------------------------
// Chunk

bool Kelto_ServerEntity_Template::ReadEntries(Kelto_Chunk_Stream& xStream, u32 uVersion, Entry*& rpxEntries,
                                              s32& riCount)
{
    s32 iCount = 0;
    xStream >> iCount;
    // Bounds the count before anything is allocated. With 60 bytes left, 60 / 6 = 10 entries can
    // pass from version 9 on, but only 60 / 8 = 7 before it, when two more bytes, skipped below,
    // followed each entry. Dividing the bytes left keeps the test free of the overflow a product
    // could have.
    const u32 uEntryBytes = uVersion < 9 ? 8 : 6;
    if (iCount < 0 || (u32)iCount > xStream.GetBytesLeft() / uEntryBytes)
    {
        KELTO_LIMITED_ASSERTF(s_xBadChunk, "Template %u: %d inputs or outputs do not fit in its chunk", GetGuid(),
                              (int)iCount);
        return false;
    }
    // The old array goes only once the count is accepted, so a refused count leaves the earlier
    // entries in place. A count of zero is stored with a null pointer.
    delete[] rpxEntries;
    rpxEntries = iCount ? KELTO_NEW Entry[iCount] : nullptr;
    riCount = iCount;
    for (s32 i = 0; i < iCount; ++i)
    {
        xStream >> rpxEntries[i].m_uID;
        rpxEntries[i].m_xBlock.ReadFromChunkStream(xStream, uVersion < 13);
        if (uVersion < 9)
            xStream.Skip(2);
    }
    return true;
}

bool Kelto_ServerEntity_Template::ReadWords(Kelto_Chunk_Stream& xStream, Kelto_HeapArray<u32>& rxWords,
                                            const char* szWhat, u32 uGuid)
{
    u32 uCount = 0;
    xStream >> uCount;
    // With 20 bytes left, 5 words pass and 6 are refused. The array is cleared only after this
    // test, so a refusal keeps its earlier contents.
    if (uCount > xStream.GetBytesLeft() / 4)
    {
        KELTO_LIMITED_ASSERTF(s_xBadChunk, "Template %u: %u %s do not fit in its chunk", uGuid, uCount, szWhat);
        return false;
    }
    rxWords.clear();
    rxWords.Allocate(uCount);
    // The loop below writes uCount elements, so an array that came out shorter must end the read
    // here.
    if (rxWords.GetSize() != uCount)
        return false;
    for (u32 u = 0; u < uCount; ++u)
        xStream >> *rxWords[u];
    return true;
}

void Kelto_ServerEntity_Template::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(uVERSION_NUMBER, 0xFFFFFFFFu))
    {
        KELTO_ASSERT(false, "Unknown chunk version for template");
        return;
    }
    const u32 uVersion = xReader.GetVersion();
    s32 iMaster = 0;
    xStream >> iMaster;
    m_bMaster = iMaster != 0;
    // The parts follow each other without offsets. After a refused count the start of the next
    // part is unknown, so the read stops, and what was read up to then stays.
    if (!ReadEntries(xStream, uVersion, m_axInputs, m_iNumInputs) ||
        !ReadEntries(xStream, uVersion, m_axOutputs, m_iNumOutputs))
        return;
    // A version 8 chunk, for example, has members and the base part but no flags, placement or
    // initial inputs.
    if (uVersion >= 8 && !ReadWords(xStream, m_xMemberGuids, "members", GetGuid()))
        return;
    if (uVersion >= 9)
        xStream >> m_uFlags;
    s32 iToolsBytes = 0;
    xStream >> iToolsBytes;
    if (iToolsBytes < 0 || (u32)iToolsBytes > xStream.GetBytesLeft())
    {
        KELTO_LIMITED_ASSERTF(s_xBadChunk, "Template %u: %d bytes of tools data refused", GetGuid(), (int)iToolsBytes);
        return;
    }
    // The tools data is not kept. WriteToChunkStream puts a length of zero in its place, so
    // loading and saving drops these bytes.
    xStream.Skip((u32)iToolsBytes);
    if (uVersion >= 14)
    {
        xStream >> m_xPosition.x >> m_xPosition.y >> m_xPosition.z;
        xStream >> m_xOrientation.e11 >> m_xOrientation.e12 >> m_xOrientation.e13;
        xStream >> m_xOrientation.e21 >> m_xOrientation.e22 >> m_xOrientation.e23;
        xStream >> m_xOrientation.e31 >> m_xOrientation.e32 >> m_xOrientation.e33;
    }
    if (uVersion >= 9 && !ReadWords(xStream, m_xInputsToTrigger, "initial inputs", GetGuid()))
        return;
    if (uVersion >= 6)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    // Only a template with initial inputs still to fire takes part in the frame.
    if ((m_uFlags & FLAG_INITIAL_INPUTS_FIRED) || m_xInputsToTrigger.GetSize() == 0)
        SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_Template::WriteEntries(Kelto_Chunk_Stream& xStream, const Entry* pxEntries, s32 iCount)
{
    xStream << iCount;
    for (s32 i = 0; i < iCount; ++i)
    {
        xStream << pxEntries[i].m_uID;
        pxEntries[i].m_xBlock.WriteToChunkStream(xStream);
    }
}

// The order must match what ReadFromChunkStream expects for uVERSION_NUMBER, with the base part
// last. A new field needs a higher version and a version test around its read.
void Kelto_ServerEntity_Template::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uVERSION_NUMBER << (s32)(m_bMaster ? 1 : 0);
    WriteEntries(xStream, m_axInputs, m_iNumInputs);
    WriteEntries(xStream, m_axOutputs, m_iNumOutputs);
    xStream << m_xMemberGuids.GetSize();
    for (u32 u = 0; u < m_xMemberGuids.GetSize(); ++u)
        xStream << *m_xMemberGuids[u];
    xStream << m_uFlags << (s32)0;
    xStream << m_xPosition.x << m_xPosition.y << m_xPosition.z;
    xStream << m_xOrientation.e11 << m_xOrientation.e12 << m_xOrientation.e13;
    xStream << m_xOrientation.e21 << m_xOrientation.e22 << m_xOrientation.e23;
    xStream << m_xOrientation.e31 << m_xOrientation.e32 << m_xOrientation.e33;
    xStream << m_xInputsToTrigger.GetSize();
    for (u32 u = 0; u < m_xInputsToTrigger.GetSize(); ++u)
        xStream << *m_xInputsToTrigger[u];
    Kelto_Entity_Server::WriteToChunkStream(xStream);
}
