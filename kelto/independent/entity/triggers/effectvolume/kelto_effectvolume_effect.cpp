#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Effect blocks arrive in level data and in create messages from the server.
Kelto_ReportLimiter s_xUnknownVersion;
Kelto_ReportLimiter s_xNoState;

Kelto_EffectVolume_EffectStateMaker*& StateMaker()
{
    static Kelto_EffectVolume_EffectStateMaker* s_pxMaker = nullptr;
    return s_pxMaker;
}

Kelto_LinkList<u32>& ControlledEntities()
{
    static Kelto_LinkList<u32> s_xList;
    return s_xList;
}

// Blocks carry version 0 or 1; a record's own parameters name only themselves.
bool CheckVersion(u32 uVersion, const char* szName, bool bParameters = false)
{
    if (uVersion <= 1)
        return true;
    if (bParameters)
        KELTO_LIMITED_ASSERTF(s_xUnknownVersion, "Unknown chunk version %d for %s", (int)uVersion, szName);
    else
        KELTO_LIMITED_ASSERTF(s_xUnknownVersion, "Unknown chunk version %d for streaming %s", (int)uVersion, szName);
    return false;
}
} // namespace

void Kelto_EffectVolume_Effect::SetStateMaker(Kelto_EffectVolume_EffectStateMaker* pxMaker) { StateMaker() = pxMaker; }

Kelto_EffectVolume_EffectStateMaker* Kelto_EffectVolume_Effect::GetStateMaker() { return StateMaker(); }

Kelto_EffectVolume_Effect* Kelto_EffectVolume_Effect::CreateOfType(u32 uTypeHash)
{
    switch (uTypeHash)
    {
    case Kelto_EffectVolume_Effect_Fog::TYPE_HASH:
        return KELTO_NEW Kelto_EffectVolume_Effect_Fog;
    case Kelto_EffectVolume_Effect_FSFX::TYPE_HASH:
        return KELTO_NEW Kelto_EffectVolume_Effect_FSFX;
    case Kelto_EffectVolume_Effect_HDRBloom::TYPE_HASH:
        return KELTO_NEW Kelto_EffectVolume_Effect_HDRBloom;
    case Kelto_EffectVolume_Effect_Weather::TYPE_HASH:
        return KELTO_NEW Kelto_EffectVolume_Effect_Weather;
    case Kelto_EffectVolume_Effect_Shelter::TYPE_HASH:
        return KELTO_NEW Kelto_EffectVolume_Effect_Shelter;
    case Kelto_EffectVolume_Effect_PFX::TYPE_HASH:
        return KELTO_NEW Kelto_EffectVolume_Effect_PFX;
    default:
        return nullptr;
    }
}

bool Kelto_EffectVolume_Effect::ReadKindVersion(Kelto_Chunk_Stream& xStream, const char* szKind)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    return CheckVersion(uVersion, szKind);
}

bool Kelto_EffectVolume_Effect::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!CheckVersion(uVersion, "Kelto_EffectVolume_Effect"))
        return false;
    xStream >> m_uTypeHash >> m_uExtraWord;
    return true;
}

void Kelto_EffectVolume_Effect::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION << m_uTypeHash << m_uExtraWord;
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect::Made(Kelto_EffectVolume_EffectState* pxState,
                                                                const char* szState)
{
    if (!pxState)
        KELTO_LIMITED_ASSERTF(s_xNoState, "Failed to allocate memory for %s", szState);
    return pxState;
}

// ---------------------------------------------------------------------------

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect_Fog::CreateState()
{
    if (!GetStateMaker())
        return nullptr;
    return Made(GetStateMaker()->MakeFog(m_xFog), "EffectState_Fog");
}

bool Kelto_EffectVolume_Effect_Fog::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadKindVersion(xStream, "Kelto_EffectVolume_Effect_Fog") ||
        !Kelto_EffectVolume_Effect::ReadFromChunkStream(xStream))
        return false;
    return m_xFog.Read(xStream);
}

void Kelto_EffectVolume_Effect_Fog::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_EffectVolume_Effect::WriteToChunkStream(xStream);
    m_xFog.Write(xStream);
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect_FSFX::CreateState()
{
    if (!GetStateMaker())
        return nullptr;
    return Made(GetStateMaker()->MakeFSFX(m_xParameters.m_uTemplateHash, m_xParameters.m_fValue), "EffectState_FSFX");
}

bool Kelto_EffectVolume_Effect_FSFX::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadKindVersion(xStream, "Kelto_EffectVolume_Effect_FSFX") ||
        !Kelto_EffectVolume_Effect::ReadFromChunkStream(xStream))
        return false;
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!CheckVersion(uVersion, "Kelto_FSFXTemplate_Parameters", true))
        return false;
    xStream >> m_xParameters.m_uTemplateHash >> m_xParameters.m_fValue;
    return true;
}

void Kelto_EffectVolume_Effect_FSFX::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_EffectVolume_Effect::WriteToChunkStream(xStream);
    xStream << Kelto_FSFXTemplate_Parameters::CHUNK_VERSION << m_xParameters.m_uTemplateHash << m_xParameters.m_fValue;
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect_HDRBloom::CreateState()
{
    if (!GetStateMaker())
        return nullptr;
    return Made(GetStateMaker()->MakeHDRBloom(m_xSettings), "EffectState_HDRBloom");
}

// The stored order differs from the record's: it follows the switches that govern the values.
bool Kelto_EffectVolume_Effect_HDRBloom::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadKindVersion(xStream, "Kelto_EffectVolume_Effect_HDRBloom") ||
        !Kelto_EffectVolume_Effect::ReadFromChunkStream(xStream))
        return false;
    Kelto_HDR_Settings& x = m_xSettings;
    xStream >> x.afValue5To11[0] >> x.afValue5To11[4] >> x.afValue5To11[5] >> x.bValue12 >> x.afValue5To11[1] >>
        x.afValue5To11[2] >> x.afValue5To11[3] >> x.afValue5To11[6] >> x.bValue13 >> x.afValue14To16[0] >>
        x.afValue14To16[1] >> x.afValue14To16[2] >> x.iValue17 >> x.fValue18;
    return true;
}

void Kelto_EffectVolume_Effect_HDRBloom::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_EffectVolume_Effect::WriteToChunkStream(xStream);
    const Kelto_HDR_Settings& x = m_xSettings;
    xStream << x.afValue5To11[0] << x.afValue5To11[4] << x.afValue5To11[5] << x.bValue12 << x.afValue5To11[1]
            << x.afValue5To11[2] << x.afValue5To11[3] << x.afValue5To11[6] << x.bValue13 << x.afValue14To16[0]
            << x.afValue14To16[1] << x.afValue14To16[2] << x.iValue17 << x.fValue18;
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect_Weather::CreateState()
{
    if (!GetStateMaker())
        return nullptr;
    return Made(GetStateMaker()->MakeWeather(m_uWeatherHash), "EffectState_Weather");
}

bool Kelto_EffectVolume_Effect_Weather::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (!ReadKindVersion(xStream, "Kelto_EffectVolume_Effect_Weather") ||
        !Kelto_EffectVolume_Effect::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uWeatherHash;
    return true;
}

void Kelto_EffectVolume_Effect_Weather::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_EffectVolume_Effect::WriteToChunkStream(xStream);
    xStream << m_uWeatherHash;
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect_Shelter::CreateState()
{
    if (!GetStateMaker())
        return nullptr;
    return Made(GetStateMaker()->MakeShelter(), "EffectState_Shelter");
}

Kelto_EffectVolume_Effect_PFX::~Kelto_EffectVolume_Effect_PFX()
{
    if (m_uEntityGuid != NO_ENTITY)
        ControlledEntities().Remove(m_uEntityGuid);
}

Kelto_EffectVolume_EffectState* Kelto_EffectVolume_Effect_PFX::CreateState()
{
    if (!GetStateMaker())
        return nullptr;
    return Made(GetStateMaker()->MakePFX(m_uEntityGuid), "EffectState_PFX");
}

bool Kelto_EffectVolume_Effect_PFX::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The particle kind reports its versions with the weather kind's text.
    if (!ReadKindVersion(xStream, "Kelto_EffectVolume_Effect_Weather") ||
        !Kelto_EffectVolume_Effect::ReadFromChunkStream(xStream))
        return false;
    if (m_uEntityGuid != NO_ENTITY)
        ControlledEntities().Remove(m_uEntityGuid);
    xStream >> m_uEntityGuid;
    if (m_uEntityGuid != NO_ENTITY)
        ControlledEntities().AddTail(m_uEntityGuid);
    return true;
}

void Kelto_EffectVolume_Effect_PFX::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CHUNK_VERSION;
    Kelto_EffectVolume_Effect::WriteToChunkStream(xStream);
    xStream << m_uEntityGuid;
}

bool Kelto_EffectVolume_Effect_PFX::IsControlledByEffectVolume(u32 uEntityGuid)
{
    return ControlledEntities().Find(uEntityGuid) != nullptr;
}
