/*
 * Reads an effect template from a chunk stream and makes its components. Read takes the fixed
 * fields the given version holds, then walks the component blocks, asking CreateOfType for each;
 * that uses the installed factory if there is one and the project's function if not. A block that
 * gives no component is skipped by its stated size, so one unknown type does not lose the others.
 * Render passes an intensity on to the components.
 */
#include "kelto/independent/fsfx/kelto_fsfx_template.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Borrowed, never deleted here; installing null goes back to the project's own types.
Kelto_FSFX_ComponentFactory* s_pxFactory = nullptr;

// A component block's type, data version, payload size and parameter word.
const u32 BLOCK_HEADER_BYTES = 16;
} // namespace

std::unique_ptr<Kelto_FSFX_Component> Kelto_FSFX_Component::CreateOfType(s32 iType)
{
    // The full-screen-effect system installs its component factory when it starts; before that
    // (a tool reading level data alone) only the game's own types are made.
    if (s_pxFactory)
        return s_pxFactory->CreateOfType(iType);
    return std::unique_ptr<Kelto_FSFX_Component>(Project_CreateOfType(iType));
}

bool Kelto_FSFX_Component::IsKnownType(s32 iType)
{
    // Read uses this to tell a real type that cannot be made here from bad data. A number missing
    // from the list, such as 3, gives false.
    switch (iType)
    {
    case 0:
    case 1:
    case 2:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 1000:
    case 1001:
        return true;
    default:
        return false;
    }
}

void Kelto_FSFX_ComponentFactory::Install(Kelto_FSFX_ComponentFactory* pxFactory)
{
    s_pxFactory = pxFactory;
}

Kelto_FSFX_ComponentFactory* Kelto_FSFX_ComponentFactory::GetInstance()
{
    return s_pxFactory;
}

// These supply the fields an old record lacks: a new template read as version 1 keeps priority 5
// and stays exclusive.
Kelto_FSFX_Template::Kelto_FSFX_Template()
    : m_uTemplateHash(0), m_iPriority(5), m_afEnvelope{0.0f, 0.0f, 1.0f, 1.0f}, m_bExclusive(true)
{
}

Kelto_FSFX_Template::~Kelto_FSFX_Template() {}

bool Kelto_FSFX_Template::Read(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    m_apxComponents.clear();
    rxStream >> m_uTemplateHash;
    rxStream.ReadStringObject(&m_xName);
    if (uVersion >= 2)
        rxStream >> m_iPriority;
    if (uVersion >= 3)
        rxStream >> m_bExclusive;
    if (uVersion >= 4)
        rxStream >> m_afEnvelope[0] >> m_afEnvelope[1] >> m_afEnvelope[2] >> m_afEnvelope[3];
    else
    {
        m_afEnvelope[0] = 0.0f;
        m_afEnvelope[1] = 0.0f;
        m_afEnvelope[2] = 1.0f;
        m_afEnvelope[3] = 1.0f;
    }
    s32 iCount = 0;
    rxStream >> iCount;
    if (iCount <= 0)
        return true;
    // Checked before the loop so that a bad count cannot start it. The product is 64-bit:
    // 0x10000000 blocks of 16 bytes would wrap to 0 in 32 bits and pass.
    if ((u64)iCount * BLOCK_HEADER_BYTES > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "FSFX template '%s': %d component blocks do not fit the %u bytes left", m_xName.GetString(),
                      iCount, rxStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        Kelto_FSFX_Component::BlockHeader xHeader;
        rxStream >> xHeader.m_iType >> xHeader.m_iDataVersion >> xHeader.m_iPayloadBytes >> xHeader.m_iParameter;
        // A size the body cannot hold would skip past the chunk's end.
        if (xHeader.m_iPayloadBytes < 0 || (u32)xHeader.m_iPayloadBytes > rxStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "FSFX template '%s': component payload of %d bytes does not fit the %u bytes left",
                          m_xName.GetString(), xHeader.m_iPayloadBytes, rxStream.GetBytesLeft());
            // A failed read keeps no half-filled list.
            m_apxComponents.clear();
            return false;
        }
        std::unique_ptr<Kelto_FSFX_Component> pxComponent = Kelto_FSFX_Component::CreateOfType(xHeader.m_iType);
        if (pxComponent)
        {
            pxComponent->ReadPayload(rxStream, xHeader);
            m_apxComponents.push_back(std::move(pxComponent));
            continue;
        }
        // Without the component classes a known type is only walked past.
        if (Kelto_FSFX_ComponentFactory::GetInstance() || !Kelto_FSFX_Component::IsKnownType(xHeader.m_iType))
            KELTO_ASSERTF(false, "FSFX Component type %d not recognised in template '%s'. Skipping block",
                          xHeader.m_iType, m_xName.GetString());
        // Moves to the next block header; without it the payload would be read as one.
        rxStream.SkipBytes((u32)xHeader.m_iPayloadBytes);
    }
    return true;
}

// Zero is not filtered out here, unlike in the handler's Render; the enabled components get
// whatever intensity is passed.
void Kelto_FSFX_Template::Render(f32 fIntensity)
{
    // The server's platform index is 0.
    for (auto& rpxComponent : m_apxComponents)
        if (rpxComponent->IsEnabledForPlatform(0))
            rpxComponent->Render(fIntensity);
}
