#ifndef KELTO_CHUNK_MATERIALRESPONSE_H
#define KELTO_CHUNK_MATERIALRESPONSE_H

// "MARE": material responses (how a surface of a material responds: textures, modes, colour
// and scalar parameters, the partial shader hash and the blueprint of its gameplay values),
// keyed by material hash; the first definition of a hash wins. The material-response system
// is reached through Kelto_Chunk_MaterialResponseSystem; until it is installed the records
// are read and checked and nothing is kept.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_TextureAnimation_PlayState;
using Kelto_TextureAnimation_OwnerState = Kelto_TextureAnimation_PlayState;

static const u32 KELTO_CHUNK_MATERIALRESPONSE_OLDEST_VERSION = 8;
static const u32 KELTO_CHUNK_MATERIALRESPONSE_VERSION = 29;
static const u32 KELTO_MATERIALRESPONSE_DEFAULT_HASH = 0x5C13D641u;
static const u64 uKELTO_MRPS_HASH_BITMASK_TERMINATOR = 0x8000000000000000ull;
static const u32 KELTO_MATERIALRESPONSE_TEXTURES = 10;

// A material response record of the material-response system, as a new one starts.
struct Kelto_MaterialResponse
{
    u32 m_uMaterialHash = 0;
    s32 m_iResponseIndex = -1;
    u32 m_auTextureHash[KELTO_MATERIALRESPONSE_TEXTURES] = {};
    s32 m_aiTextureIndex[KELTO_MATERIALRESPONSE_TEXTURES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Kelto_RGBA m_xColour4 = Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
    f32 m_fScalar14 = 0.0f;
    f32 m_fScalar15 = 0.0f;
    f32 m_fScalar6 = 0.0f;
    f32 m_fScalar13 = 0.0f;
    f32 m_fScalar0 = 0.0f;
    Kelto_RGBA m_xColour0 = Kelto_RGBA(0.0f, 0.0f, 0.0f, 0.0f);
    f32 m_fScalar1 = 0.0f;
    f32 m_fScalar7 = 0.04f;
    f32 m_fScalar12 = 1.0f;
    f32 m_fScalar8 = 4.0f;
    f32 m_fScalar9 = 0.25f;
    f32 m_fScalar10 = 4.0f;
    f32 m_fScalar11 = 0.25f;
    u32 m_uTextureAnimationHash = 0;
    u32 m_uModeA = 0;
    u32 m_uPolygonMode = 0;
    bool m_bLevelSpecific = false;
    u32 m_uFlags = 0;
    u32 m_uColourCallbackID = 0;
    u32 m_uModeB = 0;
    Kelto_RGBA m_xColour1 = Kelto_RGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Kelto_RGBA m_xColour2 = Kelto_RGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Kelto_RGBA m_xColour3 = Kelto_RGBA(0.25f, 0.25f, 0.25f, 0.25f);
    f32 m_fScalar2 = 1.0f;
    Kelto_Vector_3 m_axVectorA[2] = {Kelto_Vector_3(0.0f, 0.0f, 1.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f)};
    f32 m_fScalar3 = 1.0f;
    f32 m_fScalar4 = 1.0f;
    f32 m_fScalar5 = 1.0f;
    Kelto_Vector_3 m_axVectorB[2] = {Kelto_Vector_3(0.0f, 1.0f, 1.0f), Kelto_Vector_3(0.0f, 1.0f, 1.0f)};
    // The link: the blueprint of the surface's gameplay values, 0 for none.
    u32 m_uBlueprintHash = 0;
    u64 m_uPartialShaderHash = 0;
    Kelto_RGBA m_xColour5 = Kelto_RGBA(1.0f, 1.0f, 1.0f, 0.0f);
    f32 m_fScalar16 = 1.0f;

    // Behaviour of the material-response system (kelto_materialresponse_system.cpp).
    // Every slot's texture ID from its name hash, -1 for an unknown name.
    void ResolveTextures();
    // False without a texture animation; otherwise the current frame's set mask without its
    // clear mask (0 when the frame cannot be evaluated).
    bool GetAnimationFlags(u32& ruFlags) const;
    bool TestAnimationFlags(u32 uMask) const;
    bool IsHidden() const;
    bool IsModeOne() const;
    void GetSurfaceParams(const Kelto_TextureAnimation_OwnerState* pxOwner, f32& rfValue1, f32& rfValue2,
                          Kelto_RGBA& rxColour) const;
    void GetTintColour(const void* pxOwner, Kelto_RGBA& rxColour) const;
    f32 GetStreamedFraction() const;
};

// What the reader needs of the material-response system (Kelto_MaterialResponse_System).
// Kelto_MaterialResponse_System installs it when it initialises.
class Kelto_Chunk_MaterialResponseSystem
{
public:
    virtual ~Kelto_Chunk_MaterialResponseSystem() {}
    // A new default response for the hash, or null with the existing one (null too when the
    // insertion failed) in *ppxExisting.
    virtual Kelto_MaterialResponse* CreateMaterialResponse(u32 uMaterialHash, Kelto_MaterialResponse** ppxExisting) = 0;
    // Kelto_MaterialResponse::ResolveTextureIndices.
    virtual void ResolveTextureIndices(Kelto_MaterialResponse& rxResponse) = 0;
    virtual void NotifyResponseChanged(Kelto_MaterialResponse* pxResponse) = 0;
    virtual s32 GetIndexBase() = 0;
    virtual Kelto_MaterialResponse* GetMaterialResponse(u32 uMaterialHash, bool bConvert) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_MaterialResponseSystem* pxSystem);
    static Kelto_Chunk_MaterialResponseSystem* GetInstance();
};

struct Kelto_Chunk_MaterialResponse
{
    static const u32 RECORD_SIZE = 16;

    Kelto_Chunk_Header m_xHeader;

    // The bytes of one record's body (without its material hash) in a chunk of this
    // version; 0 for a version that does not load. Reading a new record and skipping a known
    // one both take exactly this many.
    static u32 GetRecordBodyBytes(u32 uVersion);
    static Kelto_Chunk_MaterialResponse FromHeader(const u32* puHeader);
    // False for a refused version or records that do not fit the chunk.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_MaterialResponse) == 16, "the material-response record is the 16-byte chunk header");

#endif
