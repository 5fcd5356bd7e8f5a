/*
 * Keeps the level's placed coronas in one growing array and turns each record into a live corona
 * of the corona system. Initialise installs a chunk target, through which coronas are allocated as
 * a block, fetched by index, filled in and applied. Apply creates or updates the live corona, and
 * Reset or Shutdown destroys the live ones and frees the array. Indices stay valid as the array
 * grows, but pointers to records do not.
 */
#include "kelto/independent/specialfx/kelto_staticcorona_system.h"

#include <climits>

#include "kelto/independent/chunksystem/kelto_chunk_corona.h"
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"

namespace
{
// Null exactly when s_iArraySize is 0; ReleaseAll and AddCoronas change the two together.
Kelto_StaticCorona* s_pxCoronas = nullptr;
s32 s_iArraySize = 0;

// The corona chunks' way into the array and the texture table.
class StaticCoronaTarget : public Kelto_Chunk_CoronaTarget
{
public:
    s32 AllocateCoronas(u32 uCount) override
    {
        if (uCount > (u32)INT_MAX)
        {
            KELTO_ASSERT(false, "Failed to allocate coronas");
            return -1;
        }
        // AddCoronas returns the old size on success and on refusal, so the size tells them apart.
        // With 5 records, adding 3 returns 5 and the size becomes 8; if refused, it returns 5 and
        // the size stays 5, which becomes -1 here. A count of 0 gives -1 too.
        const s32 iBefore = Kelto_StaticCorona_System::GetArraySize();
        const s32 iFirst = Kelto_StaticCorona_System::AddCoronas((s32)uCount);
        // A refused growth leaves the size as it was: no new index is valid.
        return Kelto_StaticCorona_System::GetArraySize() == iBefore ? -1 : iFirst;
    }
    Kelto_StaticCorona* GetCorona(s32 iIndex) override { return Kelto_StaticCorona_System::GetCorona(iIndex); }
    void ApplyCorona(Kelto_StaticCorona& rxCorona) override { rxCorona.Apply(); }
    s32 ConvertOriginalIndex(s32 iTextureIndex) override
    {
        // Without the texture table no file texture has an ID.
        Kelto_Chunk_TextureTarget* pxTextures = Kelto_Chunk_TextureTarget::GetInstance();
        return pxTextures ? pxTextures->ConvertOriginalIndex(iTextureIndex) : -1;
    }
};

StaticCoronaTarget& TheTarget()
{
    static StaticCoronaTarget s_xTarget;
    return s_xTarget;
}

void ReleaseAll()
{
    for (s32 i = 0; i < s_iArraySize; ++i)
    {
        Kelto_StaticCorona& rxCorona = s_pxCoronas[i];
        // The ID of a live corona is held in its record, so it has to be destroyed before the
        // array is deleted.
        if (!rxCorona.m_bNotAllocated && rxCorona.m_iLiveCorona != -1)
            rxCorona.Release();
    }
    delete[] s_pxCoronas;
    s_pxCoronas = nullptr;
    s_iArraySize = 0;
}
} // namespace

// Can be called again after a record changes: an existing live corona is updated, not duplicated.
// A texture of -1 means nothing to show, so none is created.
void Kelto_StaticCorona::Apply()
{
    if (m_iTexture == -1)
    {
        if (m_iLiveCorona != -1)
            Release();
        return;
    }
    if (m_iLiveCorona == -1)
    {
        m_iLiveCorona = Kelto_Corona_System::CreateCorona();
        // With no live corona to be had, the record keeps -1 and a later Apply tries again.
        if (m_iLiveCorona == -1)
            return;
    }
    Kelto_Corona_System::SetPosition(m_iLiveCorona, m_xPosition);
    Kelto_Corona_System::SetDirection(m_iLiveCorona, m_xDirection);
    Kelto_Corona_System::SetRadius(m_iLiveCorona, m_fSize);
    Kelto_Corona_System::SetTexture(m_iLiveCorona, m_iTexture);
    Kelto_Corona_System::SetColour(m_iLiveCorona, m_afColour[0], m_afColour[1], m_afColour[2]);
    Kelto_Corona_System::SetOption(m_iLiveCorona, Kelto_Corona::OPTION_RENDER_A, (m_uFlags & FLAG_RENDER_A) != 0);
    Kelto_Corona_System::SetOption(m_iLiveCorona, Kelto_Corona::OPTION_RENDER_B, (m_uFlags & FLAG_RENDER_B) != 0);
    Kelto_Corona_System::SetOption(m_iLiveCorona, Kelto_Corona::OPTION_RENDER_C, (m_uFlags & FLAG_RENDER_C) != 0);
    Kelto_Corona_System::SetParameter(m_iLiveCorona, m_fValue);
}

void Kelto_StaticCorona::Release() { Kelto_Corona_System::DestroyCorona(m_iLiveCorona); }

void Kelto_StaticCorona_System::Initialise()
{
    // A second Initialise starts from an empty array, dropping earlier records and their live
    // coronas.
    ReleaseAll();
    Kelto_Chunk_CoronaTarget::Install(&TheTarget());
}

void Kelto_StaticCorona_System::Shutdown()
{
    ReleaseAll();
    // Uninstalls only this file's own target; one that was installed over it stays.
    if (Kelto_Chunk_CoronaTarget::GetInstance() == &TheTarget())
        Kelto_Chunk_CoronaTarget::Install(nullptr);
}

// The chunk target stays installed, so new coronas can be added straight afterwards.
void Kelto_StaticCorona_System::Reset() { ReleaseAll(); }

// Returns the index of the first new record, which is the old size. Growing moves the array, so
// pointers obtained from GetCorona must be fetched again.
s32 Kelto_StaticCorona_System::AddCoronas(s32 iCount)
{
    const s32 iOldSize = s_iArraySize;
    // Checked before it is formed: a size that would wrap is refused like one below 1, and
    // a negative count too, as every old record is copied into the new array.
    const s64 iNewSize = (s64)iOldSize + iCount;
    Kelto_StaticCorona* pxNewCoronas = nullptr;
    if (iCount >= 0 && iNewSize >= 1 && iNewSize <= INT_MAX)
        pxNewCoronas = KELTO_NEW Kelto_StaticCorona[(size_t)iNewSize];
    if (!pxNewCoronas)
    {
        KELTO_ASSERT(pxNewCoronas, "Failed to allocate coronas");
        return iOldSize;
    }
    for (s32 i = 0; i < iOldSize; ++i)
        pxNewCoronas[i] = s_pxCoronas[i];
    // New records stay marked as not allocated until the array and its size are in place, and
    // GetCorona refuses marked records.
    for (s64 i = iOldSize; i < iNewSize; ++i)
    {
        pxNewCoronas[i] = Kelto_StaticCorona();
        pxNewCoronas[i].m_bNotAllocated = true;
    }
    delete[] s_pxCoronas;
    s_pxCoronas = pxNewCoronas;
    s_iArraySize = (s32)iNewSize;
    for (s32 i = iOldSize; i < s_iArraySize; ++i)
        s_pxCoronas[i].m_bNotAllocated = false;
    return iOldSize;
}

Kelto_StaticCorona* Kelto_StaticCorona_System::GetCorona(s32 iIndex)
{
    if (!s_pxCoronas)
    {
        KELTO_ASSERT(s_pxCoronas, "m_pxCoronas");
        return nullptr;
    }
    // With 8 records the valid indices are 0 to 7; anything else asserts and gives null.
    if (iIndex < 0 || iIndex >= s_iArraySize)
    {
        KELTO_ASSERT(false, "iIndex>=0 && iIndex < m_iArraySize");
        return nullptr;
    }
    if (s_pxCoronas[iIndex].m_bNotAllocated)
    {
        KELTO_ASSERT(false, "Trying to access invalid corona");
        return nullptr;
    }
    return &s_pxCoronas[iIndex];
}

s32 Kelto_StaticCorona_System::GetArraySize() { return s_iArraySize; }
