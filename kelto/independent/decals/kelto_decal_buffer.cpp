/*
 * Keeps decals in order of age, with their indices lying back to back in the index list. AddDecal
 * evicts the oldest decals until the new one fits, then Commit records it and writes its indices;
 * Update drops the expired ones from the same end. The vertex write position is read here but not
 * advanced, so the back end must move it on after writing a decal's vertices and before the next
 * one is added.
 */
#include "kelto/independent/decals/kelto_decal_buffer.h"

#include <cstring>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/decals/kelto_decal_system.h"

Kelto_Decal_Buffer::Kelto_Decal_Buffer(const Kelto_Decal_Template* pxTemplate, u32 uVerticesPerDecal, Kelto_Decal_Buffer* pxNext)
    : m_uCapacity(0), m_iMaterialSlot(pxTemplate ? pxTemplate->m_iMaterialSlot : 0), m_uVertexWritePosition(0),
      m_uVertexCapacity(0), m_uVerticesInUse(0), m_uIndexCapacity(0), m_puIndices(nullptr), m_uOldest(0), m_uNumDecals(0),
      m_uTrianglesInUse(0), m_pxNext(pxNext), m_pxRecords(nullptr)
{
    const Kelto_Decal_Material* pxMaterial = Kelto_Decal_System::LookUpMaterial((u32)m_iMaterialSlot);
    m_uCapacity = pxMaterial && pxMaterial->m_iMaxDecals > 0 ? (u32)pxMaterial->m_iMaxDecals : 0u;
    // With 4 decals of 6 vertices this gives 24 vertices and (24 - 2) * 3 = 66 indices.
    m_uVertexCapacity = m_uCapacity * uVerticesPerDecal;
    // Fewer than three vertices make no triangle (and would wrap the count below zero).
    m_uIndexCapacity = m_uVertexCapacity >= 3 ? (m_uVertexCapacity - 2) * 3 : 0u;
    m_puIndices = new u16[m_uIndexCapacity ? m_uIndexCapacity : 1];
    m_pxRecords = new Record[m_uCapacity ? m_uCapacity : 1];
}

Kelto_Decal_Buffer::~Kelto_Decal_Buffer()
{
    delete[] m_puIndices;
    delete[] m_pxRecords;
    // Each destructor deletes its successor, so deleting the head frees the whole chain.
    delete m_pxNext;
}

u32 Kelto_Decal_Buffer::GetEnd() const
{
    // Also keeps the modulo below from dividing by zero when the capacity is 0.
    if (m_uNumDecals == 0)
        return 0;
    const Record& rxNewest = m_pxRecords[(m_uOldest + m_uNumDecals - 1) % m_uCapacity];
    return (u32)(rxNewest.m_iFirstIndex + rxNewest.m_iNumIndices);
}

void Kelto_Decal_Buffer::Compact()
{
    if (m_uNumDecals == 0)
        return;
    // The gap that removed decals left at the front. Live indices have no gaps between them, so
    // one move of three per triangle shifts them all, and every record drops by the same amount.
    // First indices read before this call are stale afterwards.
    const s32 d = m_pxRecords[m_uOldest].m_iFirstIndex;
    std::memmove(m_puIndices, m_puIndices + d, (size_t)m_uTrianglesInUse * 3 * sizeof(u16));
    for (u32 u = 0; u < m_uNumDecals; ++u)
        m_pxRecords[(m_uOldest + u) % m_uCapacity].m_iFirstIndex -= d;
}

s32 Kelto_Decal_Buffer::Allocate(u32 uNumVertices, u32 uNumIndices)
{
    // Each failed pass removes one decal, so the loop ends at the latest with an empty ring. A
    // decal too large for the buffer therefore clears out the others before -1 is returned.
    for (;;)
    {
        u32 uEnd = GetEnd();
        if (uEnd + uNumIndices > m_uIndexCapacity)
        {
            Compact();
            uEnd = GetEnd();
        }
        if (uEnd + uNumIndices <= m_uIndexCapacity && m_uVerticesInUse + uNumVertices <= m_uVertexCapacity)
            return (s32)uEnd;
        if (m_uNumDecals == 0)
            return -1;
        RemoveOldest();
    }
}

void Kelto_Decal_Buffer::Commit(s32 iFirst, u32 uNumVertices, u32 uNumIndices)
{
    // AddDecal has already made sure that this slot is free and that the capacity is not zero.
    Record& rxRecord = m_pxRecords[(m_uOldest + m_uNumDecals) % m_uCapacity];
    rxRecord.m_iFirstIndex = iFirst;
    rxRecord.m_iNumIndices = (s32)uNumIndices;
    rxRecord.m_fCreationTime = Kelto_Timers::GetGameTime();
    ++m_uNumDecals;
    // Unrolls the strip into a triangle list whose vertex numbers wrap around the store. Five
    // vertices written at 10 with a vertex capacity of 12 give 10 11 0, 11 0 1 and 0 1 2.
    const u32 w = m_uVertexWritePosition;
    u16* puOut = m_puIndices + iFirst;
    for (u32 i = 2; i < uNumVertices; ++i)
    {
        *puOut++ = (u16)((w + i - 2) % 65536u % m_uVertexCapacity);
        *puOut++ = (u16)((w + i - 1) % 65536u % m_uVertexCapacity);
        *puOut++ = (u16)((w + i) % 65536u % m_uVertexCapacity);
    }
    m_uVerticesInUse += uNumVertices;
    m_uTrianglesInUse += uNumVertices - 2;
}

bool Kelto_Decal_Buffer::AddDecal(u32 uNumVertices)
{
    // Below three vertices the unsigned subtraction further down would wrap.
    if (m_uCapacity == 0 || uNumVertices < 3)
        return false;
    if (m_uNumDecals >= m_uCapacity)
        RemoveOldest();
    const u32 k = (uNumVertices - 2) * 3;
    const s32 iFirst = Allocate(uNumVertices, k);
    if (iFirst < 0)
        return false;
    Commit(iFirst, uNumVertices, k);
    return true;
}

void Kelto_Decal_Buffer::RemoveOldest()
{
    KELTO_ASSERT(m_uNumDecals, "");
    if (m_uNumDecals == 0)
        return;
    // The vertex count is recovered from the indices, as a strip of t triangles has t + 2
    // vertices: 12 indices are 4 triangles and 6 vertices. The freed indices stay in place until
    // Compact closes the gap.
    const u32 t = (u32)m_pxRecords[m_uOldest].m_iNumIndices / 3;
    --m_uNumDecals;
    m_uOldest = (m_uOldest + 1) % m_uCapacity;
    m_uVerticesInUse -= t + 2;
    m_uTrianglesInUse -= t;
}

void Kelto_Decal_Buffer::Update()
{
    const Kelto_Decal_Material* pxMaterial = Kelto_Decal_System::LookUpMaterial((u32)m_iMaterialSlot);
    if (!pxMaterial)
        return;
    const float fNow = Kelto_Timers::GetGameTime();
    // Testing the oldest is enough, because records are in order of creation and share one
    // material's times.
    while (m_uNumDecals > 0 &&
           fNow > m_pxRecords[m_uOldest].m_fCreationTime + pxMaterial->m_fLifeTime + pxMaterial->m_fFadeOutTime)
        RemoveOldest();
}

Kelto_Decal_Buffer* Kelto_Decal_Buffer::FindForMaterial(s32 iMaterialSlot)
{
    // The search starts at this buffer, so call it on the head to cover the whole list.
    for (Kelto_Decal_Buffer* p = this; p; p = p->m_pxNext)
        if (p->m_iMaterialSlot == iMaterialSlot)
            return p;
    return nullptr;
}

void Kelto_Decal_Buffer::ComputeTangentFrame(const Kelto_Decal_Vertex* axVertices, Kelto_Vector_3& rxBinormal,
                                             Kelto_Vector_3& rxTangent, Kelto_Vector_3& rxNormal)
{
    Kelto_Vector_3 axPositions[3];
    Kelto_Vector_2 axUVs[3];
    for (u32 k = 0; k < 3; ++k)
    {
        axPositions[k] = axVertices[k].m_xPosition;
        // V is flipped before the shared calculation, whose output arguments come in the reverse
        // order of this method's.
        axUVs[k] = Kelto_Vector_2(axVertices[k].m_fU, 1.0f - axVertices[k].m_fV);
    }
    Kelto_Decal_System::ComputeTangentFrame(axPositions, axUVs, rxNormal, rxTangent, rxBinormal);
}
