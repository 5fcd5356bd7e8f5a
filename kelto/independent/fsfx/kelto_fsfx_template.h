#ifndef KELTO_FSFX_TEMPLATE_H
#define KELTO_FSFX_TEMPLATE_H

// A full-screen effect as the data files carry it: a named stack of post-processing
// components with a priority, envelope values and an exclusive flag. The "FSX2" chunk and
// the full-screen-effect cutscene event both read their template through
// Kelto_FSFX_Template::Read.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_String;

static const u32 KELTO_FSFX_TEMPLATE_VERSION = 4;

// One post-processing component of a template.
class Kelto_FSFX_Component
{
public:
    // The header of a component block, read (and checked against the bytes left) before the
    // component reads its payload.
    struct BlockHeader
    {
        s32 m_iType = 0;
        s32 m_iDataVersion = 0;
        s32 m_iPayloadBytes = 0;
        s32 m_iParameter = 0;
    };

    virtual ~Kelto_FSFX_Component() {}
    // What the full-screen-effect system asks of every component; a component that knows
    // only how to read its block answers these defaults.
    virtual Kelto_FSFX_Component* Clone() const { return nullptr; }
    virtual void Render(f32 /*fIntensity*/) {}
    virtual void DebugPrint(s32 /*iX*/, s32 /*iY*/, u32 /*uColour*/) const {}
    virtual s32 GetType() const { return -1; }
    virtual const char* GetName() const { return ""; }
    virtual s32 GetNumTextures() const { return 0; }
    virtual s32 GetTextureID(s32 /*iIndex*/) const { return -2; }
    virtual const Kelto_String* GetTextureName(s32 /*iIndex*/) const { return nullptr; }
    virtual bool GetFlag() const { return true; }
    virtual s32 GetVersion() const { return 0; }
    virtual bool IsEnabledForPlatform(u32 /*uPlatform*/) const { return true; }
    // Reads exactly the block's m_iPayloadBytes (a component that does not support the data
    // version skips them) and reports a size that does not match what it read.
    virtual void ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader) = 0;

    // A new component of the type number, null when the number has none.
    static std::unique_ptr<Kelto_FSFX_Component> CreateOfType(s32 iType);
    // Project hook: a new component of one of the game's type numbers, null for any other (the
    // caller owns it).
    static Kelto_FSFX_Component* Project_CreateOfType(s32 iType);
    // The type numbers that name a component (the engine's and the game's).
    static bool IsKnownType(s32 iType);
};

// What the template reader needs of the full-screen-effect system's component classes
// (Kelto_FSFX_Component::CreateOfType and the component readers). Until it is installed
// every block is walked by its header and skipped by its size.
class Kelto_FSFX_ComponentFactory
{
public:
    virtual ~Kelto_FSFX_ComponentFactory() {}
    virtual std::unique_ptr<Kelto_FSFX_Component> CreateOfType(s32 iType) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_FSFX_ComponentFactory* pxFactory);
    static Kelto_FSFX_ComponentFactory* GetInstance();
};

class Kelto_FSFX_Template
{
public:
    Kelto_FSFX_Template();
    ~Kelto_FSFX_Template();

    // Reads the hash, name, priority, exclusive flag, envelope values and component blocks of
    // a template body of the version. False (the template to be dropped) when a component
    // count or payload size cannot fit the bytes left.
    bool Read(Kelto_Chunk_Stream& rxStream, u32 uVersion);
    // Every component enabled for the running platform draws with the intensity.
    void Render(f32 fIntensity);

    u32 m_uTemplateHash;
    Kelto_String m_xName;
    std::vector<std::unique_ptr<Kelto_FSFX_Component>> m_apxComponents;
    s32 m_iPriority;
    f32 m_afEnvelope[4];
    bool m_bExclusive;
};

#endif
