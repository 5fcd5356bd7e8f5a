#ifndef TALMOR_FSFX_COMPONENT_DISPLACEMENTMAP_H
#define TALMOR_FSFX_COMPONENT_DISPLACEMENTMAP_H

// The game's displacement-map component (type 1000): a texture and a float parameter that the
// platform's drawing uses; drawing does nothing on this server. Class data of version 1: the u32
// hash of the texture name, the f32 parameter and the name as a chunk-stream string (read and
// not kept). The texture ID is the texture manager's index for the hash, -1 for no texture, and
// -2 (TALMOR_FSFX_TEXTURE_INVALID) before it is resolved.
//
// The first instance made calls the platform's displacement-map start hook and the last one
// destroyed its stop hook (both empty on this server; tests observe them). Main thread only.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"

static const s32 TALMOR_FSFX_TEXTURE_NONE = -1;
static const s32 TALMOR_FSFX_TEXTURE_INVALID = -2;

class Talmor_FSFX_Component_DisplacementMap : public Kelto_FSFX_Component
{
public:
    static const u32 DEFAULT_FLAG_MASK = 127;
    // The hash and the parameter before the name.
    static const u32 FIXED_PAYLOAD_BYTES = 8;

    typedef void (*PlatformHook)();
    // The texture manager's index of a texture hash (-2 when it has none).
    typedef s32 (*TextureLookup)(u32 uHash);

    Talmor_FSFX_Component_DisplacementMap();
    Talmor_FSFX_Component_DisplacementMap(const Talmor_FSFX_Component_DisplacementMap& rxOther);
    ~Talmor_FSFX_Component_DisplacementMap() override;
    Talmor_FSFX_Component_DisplacementMap& operator=(const Talmor_FSFX_Component_DisplacementMap&) = delete;

    // A copy with the flag mask, texture name, hash, ID and parameter; the texture is not resolved again.
    Kelto_FSFX_Component* Clone() const override { return new Talmor_FSFX_Component_DisplacementMap(*this); }
    void Render(f32 /*fIntensity*/) override {}
    void DebugPrint(s32 iX, s32 iY, u32 uColour) const override;
    s32 GetType() const override;
    const char* GetName() const override { return "Talmor - DisplacementMap"; }
    s32 GetNumTextures() const override { return 1; }
    s32 GetTextureID(s32 /*iIndex*/) const override { return m_iTextureID; }
    const Kelto_String* GetTextureName(s32 /*iIndex*/) const override { return &m_xTextureName; }
    // The texture is the effect's own, not the screen's.
    bool GetFlag() const override { return false; }
    s32 GetVersion() const override { return 1; }
    bool IsEnabledForPlatform(u32 uPlatform) const override { return (m_uFlagMask >> (uPlatform & 31)) & 1; }

    // Reads the header, then the class data.
    void Deserialize(Kelto_Chunk_Stream& rxStream);
    // Reads only within the block: an unknown version, or a payload too short for the hash, the
    // parameter and a terminated name, is reported and skipped whole (texture ID -2, parameter 0);
    // a longer one is reported and its rest skipped. The stream always ends at the block's end.
    void ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader) override;
    // Keeps the ID and the name; the hash is 0 for ID -1 or -2, else the name's hash without extension.
    void SetTexture(const char* szName, s32 iTextureID);

    u32 GetFlagMask() const { return m_uFlagMask; }
    u32 GetTextureNameHash() const { return m_uTextureNameHash; }
    f32 GetParameter() const { return m_fParameter; }

    static u32 GetNumInstances();
    // Null for the platform's own (empty) hooks and lookup.
    static void SetPlatformHooks(PlatformHook pfnStart, PlatformHook pfnStop);
    static void SetTextureLookup(TextureLookup pfnLookup);

private:
    void ResolveTexture();

    u32 m_uFlagMask;
    Kelto_String m_xTextureName;
    u32 m_uTextureNameHash;
    s32 m_iTextureID;
    f32 m_fParameter;
};

#endif
