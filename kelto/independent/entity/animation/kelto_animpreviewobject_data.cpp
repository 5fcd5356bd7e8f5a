/*
 * Reads and writes the chunk fields of an animation-preview object and holds the installed
 * services pointer. Read() accepts older layouts and turns them into the current form, a list of
 * animation names and a list of skin hashes, while Write() produces the version 3 layout only.
 * Version 1 chunks store animations as hashes, so the services must be installed before such a
 * chunk is read or its animation list ends up empty.
 */
#include "kelto/independent/entity/animation/kelto_animpreviewobject_data.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 uLIST_VERSION = 1;
Kelto_AnimPreviewObject_Services* s_pxServices = nullptr;

// A list's header; false (reported) for another list version or a count the chunk cannot hold.
bool ReadListHeader(Kelto_Chunk_Stream& xStream, u32& ruCount)
{
    u32 uListVersion = 0;
    ruCount = 0;
    xStream >> uListVersion >> ruCount;
    if (uListVersion != uLIST_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
        ruCount = 0;
        return false;
    }
    // Every element takes at least 4 bytes.
    if (ruCount > xStream.GetBytesLeft() / 4)
    {
        KELTO_ASSERTF(false, "Animation preview list of %u entries does not fit in its chunk", ruCount);
        ruCount = 0;
        return false;
    }
    return true;
}
} // namespace

void Kelto_AnimPreviewObject_Services::Install(Kelto_AnimPreviewObject_Services* pxServices) { s_pxServices = pxServices; }

Kelto_AnimPreviewObject_Services* Kelto_AnimPreviewObject_Services::Get() { return s_pxServices; }

void Kelto_AnimPreviewObject_Data::Read(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    // Before version 3 a single skin hash stood ahead of the position. It goes to slot 0 and the
    // other slots become 0.
    if (uVersion < 3)
    {
        u32 uSkin = 0;
        xStream >> uSkin;
        m_xSkinHashes.assign(KELTO_ANIMATION_SKIN_COUNT, 0u);
        m_xSkinHashes[0] = uSkin;
    }
    xStream >> m_xPosition >> m_xOrientation;
    u32 uCount = 0;
    if (uVersion == 1)
    {
        m_xAnimationNames.clear();
        if (ReadListHeader(xStream, uCount))
            for (u32 u = 0; u < uCount; ++u)
            {
                u32 uHash = 0;
                // The hash is consumed even when its name is not found, which keeps the stream in
                // step. Dropped entries move later ones down an index.
                xStream >> uHash;
                // Animations that are not loaded are dropped.
                Kelto_String xName;
                if (s_pxServices && s_pxServices->FindHierarchyAnimName(uHash, xName))
                    m_xAnimationNames.push_back(xName);
            }
    }
    if (uVersion >= 2)
    {
        m_xAnimationNames.clear();
        if (ReadListHeader(xStream, uCount))
            for (u32 u = 0; u < uCount; ++u)
            {
                Kelto_String xName;
                xStream >> xName;
                m_xAnimationNames.push_back(xName);
            }
    }
    if (uVersion >= 3)
    {
        m_xSkinHashes.clear();
        if (ReadListHeader(xStream, uCount))
            for (u32 u = 0; u < uCount; ++u)
            {
                u32 uHash = 0;
                xStream >> uHash;
                m_xSkinHashes.push_back(uHash);
            }
    }
}

void Kelto_AnimPreviewObject_Data::Write(Kelto_Chunk_Stream& xStream) const
{
    // The version number is not written here, so the caller has to put it in the chunk.
    xStream << m_xPosition << m_xOrientation;
    xStream << uLIST_VERSION << static_cast<u32>(m_xAnimationNames.size());
    for (const Kelto_String& xName : m_xAnimationNames)
        xStream << xName;
    xStream << uLIST_VERSION << static_cast<u32>(m_xSkinHashes.size());
    for (u32 uHash : m_xSkinHashes)
        xStream << uHash;
}
