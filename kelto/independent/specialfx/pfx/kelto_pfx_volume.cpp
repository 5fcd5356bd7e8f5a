#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Volumes arrive inside level data and create messages.
Kelto_ReportLimiter s_xUnknownType;
} // namespace

Kelto_PFX_Volume::Kelto_PFX_Volume() : m_uType(TYPE_NONE), m_uFlags(0), m_xBox(), m_afParameters{0.0f, 0.0f, 0.0f}
{
    m_xBox.SetZero();
}

s32 Kelto_PFX_Volume::GetNumberOfFloats(u32 uType)
{
    switch (uType)
    {
    case TYPE_NONE:
        return 0;
    case TYPE_BOX:
        return 6;
    case TYPE_ONE_PARAMETER:
        return 1;
    case TYPE_TWO_PARAMETERS:
        return 2;
    case TYPE_THREE_PARAMETERS:
    case TYPE_THREE_PARAMETERS_B:
        return 3;
    default:
        return -1;
    }
}

bool Kelto_PFX_Volume::Read(Kelto_Chunk_Stream& xStream)
{
    u32 uType = TYPE_NONE;
    xStream >> uType >> m_uFlags;
    const s32 iFloats = GetNumberOfFloats(uType);
    if (iFloats < 0)
    {
        KELTO_LIMITED_ASSERTF(s_xUnknownType, "%s", "Unknown volume type");
        m_uType = TYPE_NONE;
        return false;
    }
    m_uType = uType;
    if (uType == TYPE_BOX)
        xStream >> m_xBox;
    else
        for (s32 i = 0; i < iFloats; ++i)
            xStream >> m_afParameters[i];
    return true;
}

void Kelto_PFX_Volume::Write(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_uType << m_uFlags;
    const s32 iFloats = GetNumberOfFloats(m_uType);
    if (m_uType == TYPE_BOX)
        xStream << m_xBox;
    else
        for (s32 i = 0; i < iFloats; ++i)
            xStream << m_afParameters[i];
}

bool Kelto_PFX_Volume::operator==(const Kelto_PFX_Volume& xOther) const
{
    if (m_uType != xOther.m_uType || m_uFlags != xOther.m_uFlags)
        return false;
    if (m_uType == TYPE_BOX)
        return m_xBox == xOther.m_xBox;
    for (s32 i = 0; i < GetNumberOfFloats(m_uType); ++i)
        if (m_afParameters[i] != xOther.m_afParameters[i])
            return false;
    return true;
}
