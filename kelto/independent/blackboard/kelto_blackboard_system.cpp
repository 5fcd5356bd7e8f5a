/*
 * Holds the blackboard templates in one registry keyed by hash ID and hands out copies of them.
 * Records enter through ImportFromChunkStream, or an empty template through AddBBTemplate, and
 * CreateBlackboard copies a registered one for its caller. The registry is shared by the static
 * functions and exists apart from the system instance, which supplies the virtual import, reset
 * and shutdown steps. Initialise sets up the expression services and the instance, and Shutdown
 * undoes both.
 */
#include "kelto/independent/blackboard/kelto_blackboard_system.h"

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/blackboard/kelto_engine_expressionservices.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
typedef Kelto_TemplateTree<u32, Kelto_Blackboard*> TemplateRegistry;

// Built on first use and kept to the end of the program; it frees its nodes only.
TemplateRegistry& Registry()
{
    static TemplateRegistry s_xRegistry;
    return s_xRegistry;
}

// Owned once set: Shutdown deletes it. The create hook below is kept across Shutdown, so a later
// Initialise uses it again.
Kelto_Blackboard_System* s_pxInstance = nullptr;
Kelto_Blackboard_System::CreateHook s_pfnCreate = nullptr;
} // namespace

bool Kelto_Blackboard_System::ImportFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "Kelto_Blackboard_System::ImportFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    s32 iCount = 0;
    xStream >> iCount;
    // Rejects an impossible count before any record is read. The product is taken in 64 bits
    // because 200000000 records of 24 bytes make 4800000000, which would wrap in 32 bits and could
    // pass the test. A zero or negative count reads nothing and succeeds.
    if (iCount > 0 && static_cast<u64>(iCount) * Kelto_Blackboard::uMIN_RECORD_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_Blackboard_System::ImportFromChunkStream - %d templates do not fit in the %u bytes left",
                      static_cast<int>(iCount), xStream.GetBytesLeft());
        return false;
    }
    // Templates registered before a failing record stay registered. A duplicate does not stop the
    // import, since the template already held is returned for it.
    for (s32 i = 0; i < iCount; ++i)
        if (!AddBBTemplateFromStream(xStream))
            return false;
    return true;
}

void Kelto_Blackboard_System::ResetThis()
{
    TemplateRegistry& rxRegistry = Registry();
    // The tree frees only its nodes, so the blackboards are deleted first; RemoveAll must follow
    // at once because the nodes still hold the deleted pointers.
    rxRegistry.VisitInOrder([](u32, Kelto_Blackboard* pxTemplate) {
        delete pxTemplate;
        return true;
    });
    rxRegistry.RemoveAll();
}

// Goes through the static Reset so that an overriding ResetThis is the one run. This relies on
// Shutdown calling it while the instance pointer is still set.
void Kelto_Blackboard_System::ShutdownThis() { Reset(); }

void Kelto_Blackboard_System::Initialise()
{
    // Flow graphs and expressions reach blackboards, entities and message blocks through these.
    Kelto_Any_ExpressionServices::Install(&Kelto_Engine_ExpressionServices::Get());
    // Level chunks in the import form are read through the instance, so there always is one.
    if (!s_pxInstance)
        s_pxInstance = s_pfnCreate ? s_pfnCreate() : nullptr;
    // Covers both a missing hook and a hook that answered null.
    if (!s_pxInstance)
        s_pxInstance = KELTO_NEW Kelto_Blackboard_System();
    s_pxInstance->InitialiseThis();
}

void Kelto_Blackboard_System::Shutdown()
{
    // Withdraws the services only if they are still the engine's own, so a replacement installed
    // by other code stays in place.
    if (Kelto_Any_ExpressionServices::Get() == &Kelto_Engine_ExpressionServices::Get())
        Kelto_Any_ExpressionServices::Install(nullptr);
    if (!s_pxInstance)
        return;
    s_pxInstance->ShutdownThis();
    delete s_pxInstance;
    s_pxInstance = nullptr;
}

void Kelto_Blackboard_System::Reset()
{
    if (s_pxInstance)
        s_pxInstance->ResetThis();
}

Kelto_Blackboard_System* Kelto_Blackboard_System::GetInstance() { return s_pxInstance; }

// Shutdown applies delete to whatever is installed here, so the object must come from a matching
// new.
void Kelto_Blackboard_System::SetInstance(Kelto_Blackboard_System* pxSystem) { s_pxInstance = pxSystem; }

void Kelto_Blackboard_System::SetProjectCreateHook(CreateHook pfnCreate) { s_pfnCreate = pfnCreate; }

Kelto_Blackboard* Kelto_Blackboard_System::AddBBTemplateFromStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Blackboard* pxBlackboard = KELTO_NEW Kelto_Blackboard;
    // A record that cannot be read to its end leaves the stream inside it: the next record
    // would be read from the wrong place, so the caller stops here.
    if (!pxBlackboard->ReadFromChunkStream(xStream))
    {
        delete pxBlackboard;
        return nullptr;
    }
    TemplateRegistry& rxRegistry = Registry();
    // The hash ID is known only once the record has been read. Reading a duplicate in full also
    // leaves the stream at the start of the next record.
    const u32 uHashID = pxBlackboard->GetHashID();
    if (Kelto_Blackboard** ppxExisting = rxRegistry.Find(uHashID, false))
    {
        KELTO_ASSERTF(false, "Kelto_Blackboard_System::AddBBTemplateFromStream - discarding duplicate BB template with hash ID %u\n",
                      uHashID);
        delete pxBlackboard;
        return *ppxExisting;
    }
    if (!rxRegistry.Add(uHashID, pxBlackboard))
    {
        delete pxBlackboard;
        return nullptr;
    }
    return pxBlackboard;
}

// The registry keeps ownership; the pointer is valid until RemoveBBTemplate or a reset deletes the
// template.
Kelto_Blackboard* Kelto_Blackboard_System::GetBBTemplate(u32 uHashID)
{
    Kelto_Blackboard** ppxTemplate = Registry().Find(uHashID, false);
    return ppxTemplate ? *ppxTemplate : nullptr;
}

Kelto_Blackboard* Kelto_Blackboard_System::CreateBlackboard(u32 uHashID)
{
    const Kelto_Blackboard* pxTemplate = GetBBTemplate(uHashID);
    if (!pxTemplate)
        return nullptr;
    // Built empty and then assigned, because the copy constructor is deleted.
    Kelto_Blackboard* pxBlackboard = KELTO_NEW Kelto_Blackboard;
    *pxBlackboard = *pxTemplate;
    return pxBlackboard;
}

u32 Kelto_Blackboard_System::AddBBTemplate(const char* szPrefix, const char* szName)
{
    // The ID is the hash of the joined text: "AI" and "Health" give the hash of "AI.Health", and a
    // null prefix gives that of ".Health". The pairs "a.b", "c" and "a", "b.c" join to the same
    // text, so the second one added gets 0.
    Kelto_String xFullName(szPrefix ? szPrefix : "");
    xFullName += ".";
    xFullName += szName ? szName : "";
    const u32 uHashID = Kelto_GetHashID(xFullName.GetString());
    TemplateRegistry& rxRegistry = Registry();
    if (rxRegistry.Find(uHashID, false))
        return 0;
    Kelto_Blackboard* pxBlackboard = KELTO_NEW Kelto_Blackboard;
    pxBlackboard->SetHashID(uHashID);
    pxBlackboard->SetPrefix(Kelto_String(szPrefix ? szPrefix : ""));
    pxBlackboard->SetName(Kelto_String(szName ? szName : ""));
    if (!rxRegistry.Add(uHashID, pxBlackboard))
    {
        delete pxBlackboard;
        return 0;
    }
    return uHashID;
}

bool Kelto_Blackboard_System::RemoveBBTemplate(u32 uHashID)
{
    TemplateRegistry& rxRegistry = Registry();
    Kelto_Blackboard** ppxTemplate = rxRegistry.Find(uHashID, false);
    if (!ppxTemplate)
        return false;
    // The blackboard goes before its node, since the found pointer lies inside the node and Remove
    // does not delete the blackboard.
    delete *ppxTemplate;
    return rxRegistry.Remove(uHashID);
}

u32 Kelto_Blackboard_System::GetNumBBTemplates() { return static_cast<u32>(Registry().GetNumberOfNodes()); }
