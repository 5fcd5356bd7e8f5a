#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"

#include "kelto/independent/debugging/kelto_assert.h"

// Waiting for the GUI menu system: Kelto_GUIMenu_Menu_Page::ReadFromChunkStream and the other menu
// readers below; once they exist these four readers are installed with the loader for "UIMP", "UIAU",
// "UIAN" and "UITP". Until then the loader skips the four chunk types without a message.

bool Kelto_Chunk_GUIMenu::Process(Kelto_Chunk_Stream& rxStream) const
{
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
    // Waiting for the GUI menu system: a new Kelto_GUIMenu_Menu_Page reads its data with
    // Kelto_GUIMenu_Menu_Page::ReadFromChunkStream (rxStream, no parent, uPageValue), and the reader
    // returns true.
    return false;
}

bool Kelto_Chunk_GUIMenu_Audio::Process(Kelto_Chunk_Stream&) const
{
    if (m_xHeader.m_uVersion == 0)
    {
        // Waiting for the GUI menu system: Kelto_GUIMenu_Audio::ReadFromChunkStream (rxStream).
    }
    else
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_GUIMenu", (int)m_xHeader.m_uVersion);
    }
    return false;
}

bool Kelto_Chunk_GUIMenu_AnimatorSequences::Process(Kelto_Chunk_Stream&) const
{
    if (m_xHeader.m_uVersion >= 2)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_GUIMenu_AnimatorSequences",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    // Waiting for the GUI menu system: read the u32 sequence count; per sequence read its name (a chunk
    // string shorter than 256 bytes), then Kelto_GUIMenu_Animator_Sequence::FindSequence by the name's hash:
    // none found, a new sequence of that name reads its data (Kelto_GUIMenu_Animator_Sequence::
    // ReadFromChunkStream); one found, the stored sequence is skipped (Kelto_GUIMenu_Animator_Sequence::
    // SkipChunkData); a false answer of either ends the reader with false. Version 1: the animator folder
    // reader, Kelto_GUIMenu_Animator_Sequence::ReadAnimatorFolder (rxStream).
    // Then return true.
    return false;
}

bool Kelto_Chunk_GUIMenu_TextPage::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion != 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for GUImenu text page chunk", (int)m_xHeader.m_uVersion);
        return false;
    }
    char acPageName[200];
    rxStream.ReadString(acPageName, sizeof(acPageName));
    u32 uPageID = 0;
    rxStream >> uPageID;
    // Waiting for the GUI menu system: Kelto_GUIMenu_System::LoadTextPage (acPageName, uPageID, 0 for the
    // current language, no reload).
    return true;
}
