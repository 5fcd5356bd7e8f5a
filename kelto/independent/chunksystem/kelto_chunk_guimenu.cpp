#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"

namespace
{
template <class TRecord> bool ReadRecord(u32* puHeader, Kelto_Chunk_Stream& rxStream)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(rxStream);
}
const Kelto_Chunk_ReaderRegistrar g_xMenuPage(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), &ReadRecord<Kelto_Chunk_GUIMenu>);
const Kelto_Chunk_ReaderRegistrar g_xAudio(KELTO_CHUNK_ID('U', 'I', 'A', 'U'), &ReadRecord<Kelto_Chunk_GUIMenu_Audio>);
const Kelto_Chunk_ReaderRegistrar g_xSequences(KELTO_CHUNK_ID('U', 'I', 'A', 'N'),
                                               &ReadRecord<Kelto_Chunk_GUIMenu_AnimatorSequences>);
const Kelto_Chunk_ReaderRegistrar g_xTextPage(KELTO_CHUNK_ID('U', 'I', 'T', 'P'), &ReadRecord<Kelto_Chunk_GUIMenu_TextPage>);

void RemoveSubtreeFromLookup(Kelto_GUIMenu_Root* pxObject)
{
    for (u32 u = 0; u < pxObject->GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = pxObject->GetContainerPart(u))
        {
            const Kelto_GUIMenu_System::LookupEntry* pxEntry = Kelto_GUIMenu_System::FindWidgetInLookup(pxChild->GetID());
            if (pxEntry && pxEntry->pxWidget == pxChild)
                Kelto_GUIMenu_System::RemoveWidgetFromLookup(pxChild->GetID());
            RemoveSubtreeFromLookup(pxChild);
        }
}
void RemovePageFromLookup(Kelto_GUIMenu_Menu_Page* pxPage)
{
    RemoveSubtreeFromLookup(pxPage);
}
} // namespace

bool Kelto_Chunk_GUIMenu::Process(Kelto_Chunk_Stream& rxStream) const
{
    // The loader's worker reads pages while the main thread uses the page table.
    Kelto_GUIMenu_Lock xLock;
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_GUIMenu", (int)m_xHeader.m_uVersion);
        return false;
    }
    u32 uPageValue = 0;
    u32 uObjectType = 0;
    rxStream >> uPageValue >> uObjectType;
    if (uObjectType != 1)
    {
        KELTO_ASSERT(false, "Kelto_Chunk_GUIMenu::ReadChunkData - This isn't a menu_page chunk.");
        return false;
    }
    if (uPageValue > Kelto_GUIMenu_Menu_Page::HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uPageValue);
        return false;
    }
    Kelto_GUIMenu_Menu_Page* pxPage = KELTO_NEW Kelto_GUIMenu_Menu_Page;
    const bool bRead = pxPage->ReadFromChunkStream(rxStream, nullptr, uPageValue);
    if (!pxPage->HasJoinedTable())
    {
        // A page the table did not take (a name already loaded, a full table, a block that could
        // not be read) is this reader's: its widgets leave the fast lookup and it is deleted.
        RemovePageFromLookup(pxPage);
        delete pxPage;
    }
    return bRead;
}

bool Kelto_Chunk_GUIMenu_Audio::Process(Kelto_Chunk_Stream& rxStream) const
{
    // The loader's worker may read this while the main thread plays GUI sounds.
    Kelto_GUIMenu_Lock xLock;
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_GUIMenu", (int)m_xHeader.m_uVersion);
        return false;
    }
    // A refused table has said why; the loader skips the rest without another report.
    return Kelto_GUIMenu_Audio::ReadFromChunkStream(rxStream);
}

bool Kelto_Chunk_GUIMenu_AnimatorSequences::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion >= 2)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_GUIMenu_AnimatorSequences",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    // The loader's worker may read this while the main thread uses the sequences.
    Kelto_GUIMenu_Lock xLock;
    return Kelto_GUIMenu_Animator_Sequence::ReadChunk(rxStream, m_xHeader.m_uVersion);
}

bool Kelto_Chunk_GUIMenu_TextPage::Process(Kelto_Chunk_Stream& rxStream) const
{
    // No GUI lock here: the chunk names a file, and its load is not held under the lock (see
    // LoadTextPage), which takes it for the GUI state it sets.
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for GUImenu text page chunk", (int)m_xHeader.m_uVersion);
        return false;
    }
    char acPageName[200];
    rxStream.ReadString(acPageName, sizeof(acPageName));
    u32 uPageID = 0;
    rxStream >> uPageID;
    Kelto_GUIMenu_System::LoadTextPage(acPageName, uPageID, 0, false);
    return true;
}
