#ifndef KELTO_CHUNK_WEATHER_H
#define KELTO_CHUNK_WEATHER_H

// "WTHR" versions 9-17 (read from the file handle, a plain 16-byte header): the level's
// global weather values and its table of named weather presets, which replace whatever
// weather was loaded before. The weather system is reached through
// Kelto_Chunk_WeatherTarget; until it is installed the chunk is read, checked and dropped,
// and no cylinder texture is looked up. Every version is read on after its report and the
// reader always answers true.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/maths/kelto_vector.h"

static const u32 KELTO_CHUNK_WEATHER_OLDEST_VERSION = 9;
static const u32 KELTO_CHUNK_WEATHER_VERSION = 17;

// The weather system's global values; their defaults stand when a chunk does not carry them.
struct Kelto_Weather_Globals
{
    u32 m_uSetting = 0;
    Kelto_Vector_3 m_xVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    float m_fValue1 = 0.25f;
    float m_fValue2 = 0.1875f;
    float m_fValue3 = 0.15625f;
    float m_fValue4 = 0.0f;
    float m_fValue5 = 0.25f;
};

struct Kelto_Weather_Properties
{
    Kelto_Weather_Properties();

    Kelto_String m_xName;
    // The key by which effect volumes select the preset.
    u32 m_uKey;
    float m_fValue1 = 1.0f;
    float m_fValue2 = 1.0f;
    float m_fValue3 = 5.0f;
    float m_fValue4 = 10.0f;
    u32 m_uCountValue1 = 16;
    float m_fValue5 = 0.25f;
    float m_fTextureScrollSpeed = 2.0f;
    u32 m_uCountValue2 = 16;
    float m_fValue6 = 0.25f;
    // The weather effects run only while it is not 0.
    float m_fIntensity = 0.0f;
    float m_fValue7 = 2.0f;
    // The particle template of the per-camera weather effect, 0 for none.
    u32 m_uEffectTemplateHash = 0;
    float m_fEffectHeightOffset = 2.0f;
    Kelto_String m_xCylinderTextureName;
    s32 m_iTextureID = KELTO_TEXTURE_NONE;
};

// What the reader needs of the weather system (Kelto_Weather_System) and the texture manager.
class Kelto_Chunk_WeatherTarget
{
public:
    virtual ~Kelto_Chunk_WeatherTarget() {}
    // Kelto_Weather_System::Reset: the fog sets' curves and the weather effects released, the
    // preset table freed.
    virtual void Reset() = 0;
    // Kelto_Weather_System::Clear: the weather effects released, the preset table freed.
    virtual void Clear() = 0;
    virtual void SetGlobals(const Kelto_Weather_Globals& rxGlobals) = 0;
    // Takes the new table; its first preset becomes current.
    virtual void TakePresets(std::vector<Kelto_Weather_Properties>& raxPresets) = 0;
    // Kelto_TextureManager::FindTextureByName: KELTO_TEXTURE_NONE when there is none.
    virtual s32 FindTextureByName(const char* szName) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_WeatherTarget* pxTarget);
    static Kelto_Chunk_WeatherTarget* GetInstance();
};

struct Kelto_Chunk_WeatherSystem
{
    Kelto_Chunk_Header m_xHeader;
    // True in every case.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_WeatherSystem) == 16, "the weather header record is the plain 16-byte header");

#endif
