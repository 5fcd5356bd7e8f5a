/*
 * Reads the name records of downloadable content, turns them into localised text, and keeps the
 * list of callbacks run at unload. A record stores only hashes, so the text is looked up on each
 * call to GetName. Registrations link themselves into the list on construction and out of it on
 * destruction, without allocating.
 */
#include "kelto/independent/network/dlc/kelto_dlc_namedobject.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/pc/chunksystem/kelto_platform_chunk_loaders.h"

namespace
{
// Constant initialisation sets this before any constructor runs, so static registrations in other
// source files can link in whatever their order.
Kelto_DLC_NamedObjectRegistration* s_pxFirstRegistration = nullptr;
}

// The destructor is pure virtual but still needs a body, since every derived destructor calls it.
Kelto_DLC_NamedObject::~Kelto_DLC_NamedObject() {}

void Kelto_DLC_NamedObject::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    rxStream >> m_uStringHash >> m_uTextPageHash;
}

const Kelto_UnicodeChar* Kelto_DLC_NamedObject::GetName() const
{
    if (m_uTextPageHash != 0)
        return Kelto_HashedLocalisedText::GetString(m_uTextPageHash, m_uStringHash);
    // The walk ends at the first position without a page, and the lowest position holding the
    // string wins.
    for (u32 u = 0;; ++u)
    {
        const Kelto_HashedLocalisedText_Page* pxPage = Kelto_HashedLocalisedText::GetPageByPosition(u);
        if (!pxPage)
            break;
        if (pxPage->HasString(m_uStringHash))
            return pxPage->GetString(m_uStringHash);
    }
    KELTO_ASSERT(0, "DLC Named Object: Failed to find string in any page.");
    return nullptr;
}

Kelto_DLC_RetailUnit::~Kelto_DLC_RetailUnit()
{
    Kelto_DLC_System::UnlinkRetailUnit(this);
}

void Kelto_DLC_RetailUnit::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    s32 iUnused = 0;
    // Read only to move the stream on to the name that follows.
    rxStream >> iUnused;
    Platform_ReadNamedObjectData(static_cast<Kelto_DLC_NamedObject*>(this), rxStream);
    rxStream >> m_uBlueprintTypeHash;
}

Kelto_DLC_NamedObjectRegistration::Kelto_DLC_NamedObjectRegistration(const char* szName, Callback pfnCallback)
    : m_pfnCallback(pfnCallback), m_pxNext(s_pxFirstRegistration)
{
    Kelto_StringUtil::Copy(m_acName, szName ? szName : "", sizeof(m_acName));
    s_pxFirstRegistration = this;
}

Kelto_DLC_NamedObjectRegistration::~Kelto_DLC_NamedObjectRegistration()
{
    // ppx points at the link rather than the object, so removing the first entry needs no special
    // case.
    for (Kelto_DLC_NamedObjectRegistration** ppx = &s_pxFirstRegistration; *ppx; ppx = &(*ppx)->m_pxNext)
    {
        if (*ppx == this)
        {
            *ppx = m_pxNext;
            break;
        }
    }
}

// Walks the unload callbacks in list order (the newest registration first).
void Kelto_DLC_System::RunUnloadCallbacks()
{
    // The next link is read after the callback returns, so a callback must not destroy its own
    // registration.
    for (Kelto_DLC_NamedObjectRegistration* px = s_pxFirstRegistration; px; px = px->m_pxNext)
        if (px->m_pfnCallback)
            px->m_pfnCallback();
}
