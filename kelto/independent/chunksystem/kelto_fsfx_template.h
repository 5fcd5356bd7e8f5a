#ifndef KELTO_FSFX_TEMPLATE_H
#define KELTO_FSFX_TEMPLATE_H

// A full-screen effect as the data files carry it: a named stack of post-processing
// components with a priority, envelope values and an exclusive flag. The "FSX2" chunk and
// the full-screen-effect cutscene event both read their template through
// Kelto_FSFX_Template::ReadFromChunkStream.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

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
    // Reads exactly the block's m_iPayloadBytes (a component that does not support the data
    // version skips them) and reports a size that does not match what it read.
    virtual void ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader) = 0;

    // A new component of the type number, null when the number has none.
    static std::unique_ptr<Kelto_FSFX_Component> CreateOfType(s32 iType);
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
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion);

    u32 m_uTemplateHash;
    Kelto_String m_xName;
    std::vector<std::unique_ptr<Kelto_FSFX_Component>> m_apxComponents;
    s32 m_iPriority;
    f32 m_afEnvelope[4];
    bool m_bExclusive;
};

#endif
