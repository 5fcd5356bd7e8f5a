#ifndef KELTO_FSFX_COMPONENT_H
#define KELTO_FSFX_COMPONENT_H

// The engine's full-screen-effect components: one screen-space operation each, with the
// parameter record its block carries. Drawing belongs to the platform renderer, which is
// empty here; reading, cloning, textures and the platform mask are real.
//
// Every engine type shares one class whose parameter layout comes from a table of the
// type's fields, each with the first block version that carries it.

#include <memory>
#include <vector>

#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/core/kelto_string.h"

class Kelto_FSFX_Component_Engine : public Kelto_FSFX_Component
{
public:
    enum FieldKind
    {
        FIELD_BOOL,
        FIELD_F32,
        FIELD_S32,
        FIELD_U32,
        FIELD_TEXTURE_NAME, // a string naming the component's texture
        FIELD_DISCARDED_STRING,
    };
    union Value
    {
        f32 f;
        s32 i;
        u32 u;
        bool b;
    };
    struct Field
    {
        FieldKind eKind;
        s32 iFirstVersion;
        Value xDefault;
    };
    struct TypeInfo;

    static const u32 DEFAULT_PLATFORM_MASK = 127;

    // Null for a type number that is not the engine's.
    static Kelto_FSFX_Component_Engine* Create(s32 iType);

    Kelto_FSFX_Component* Clone() const override { return new Kelto_FSFX_Component_Engine(*this); }
    void Render(f32 /*fIntensity*/) override {}
    void DebugPrint(s32 iX, s32 iY, u32 uColour) const override;
    s32 GetType() const override;
    const char* GetName() const override;
    // The class name that the messages carry.
    const char* GetClassName() const;
    s32 GetVersion() const override;
    s32 GetNumTextures() const override;
    s32 GetTextureID(s32 iIndex) const override;
    const Kelto_String* GetTextureName(s32 iIndex) const override;
    bool IsEnabledForPlatform(u32 uPlatform) const override { return (m_uPlatformMask >> (uPlatform & 31)) & 1; }
    u32 GetPlatformMask() const { return m_uPlatformMask; }

    // Reads the header (the mask is kept at once) and then the parameters.
    void Deserialize(Kelto_Chunk_Stream& rxStream);
    // The parameters of a block whose header was read; ends exactly at the block's end.
    void ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader) override;

    // The parameters in file order (a string field holds no value).
    u32 GetNumFields() const { return (u32)m_axValues.size(); }
    const Value& GetValue(u32 uField) const { return m_axValues.at(uField); }
    Value& GetValue(u32 uField) { return m_axValues.at(uField); }
    // The texture hash kept by the noise and colour-correction types, 0 for none.
    u32 GetTextureHash() const { return m_uTextureHash; }

    // The depth-of-field type's four distances, which the game overwrites as one block.
    static const u32 DEPTH_OF_FIELD_DISTANCES = 4;

private:
    Kelto_FSFX_Component_Engine(const TypeInfo& rxInfo);
    void ReadFields(Kelto_Chunk_Stream& rxStream, s32 iVersion);
    void ReadNoise(Kelto_Chunk_Stream& rxStream, s32 iVersion);
    void ResolveTexture();

    const TypeInfo* m_pxInfo;
    u32 m_uPlatformMask;
    std::vector<Value> m_axValues;
    Kelto_String m_xTextureName;
    s32 m_iTextureID;
    u32 m_uTextureHash;
};

// Makes the engine's types and hands the others to the game's hook
// (Kelto_FSFX_Component::Project_CreateOfType); installed as the
// template reader's factory by the full-screen-effect system.
class Kelto_FSFX_EngineComponentFactory : public Kelto_FSFX_ComponentFactory
{
public:
    std::unique_ptr<Kelto_FSFX_Component> CreateOfType(s32 iType) override;

    static Kelto_FSFX_EngineComponentFactory& GetEngineFactory();
};

#endif
