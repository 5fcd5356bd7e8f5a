#ifndef KELTO_CHUNK_FSFX_H
#define KELTO_CHUNK_FSFX_H

// "FSX2" versions 1-4: one full-screen-effect template, added to the full-screen-effect
// system's template set under its hash. The system is reached through
// Kelto_Chunk_FSFXSystem; until it is installed templates are read whole and destroyed.

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"

// What the reader needs of the full-screen-effect system (Kelto_FSFX_System).
class Kelto_FSFX_Template;
class Kelto_Chunk_FSFXSystem
{
public:
    virtual ~Kelto_Chunk_FSFXSystem() {}
    // Kelto_FSFX_System::AddTemplate: a template already held under the hash stays (and is
    // marked as used by the current bank) and the offered one is destroyed.
    virtual void AddTemplate(std::unique_ptr<Kelto_FSFX_Template> pxTemplate) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_FSFXSystem* pxSystem);
    static Kelto_Chunk_FSFXSystem* GetInstance();
};

struct Kelto_Chunk_FSFX
{
    static const u32 CHUNK_VERSION = KELTO_FSFX_TEMPLATE_VERSION;
    Kelto_Chunk_Header m_xHeader;

    static Kelto_Chunk_FSFX FromHeader(const u32* puHeader);
    // False when the template is refused (a count or size beyond the chunk).
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_FSFX) == 16, "the FSX2 header record is the 16-byte chunk header");

#endif
