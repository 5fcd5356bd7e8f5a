#ifndef KELTO_FSFX_SYSTEM_H
#define KELTO_FSFX_SYSTEM_H

// Full-screen effects: the registry of templates (held by bank, swapped by override maps)
// and the handlers that drive each template's intensity every frame through envelopes.
// Nothing is drawn on this server: the render step walks only where the render layer's
// full-screen-effect switch is on, and that switch stays off.

#include <memory>
#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_FSFX_Template;
class Kelto_FSFX_Registry;

struct Kelto_FSFX_Envelope
{
    f32 m_fElapsed = 0.0f;
    f32 m_fCurrent = 0.0f;
    f32 m_fStart = 0.0f;
    f32 m_fPeak = 0.0f;
    f32 m_fFinal = 0.0f;
    f32 m_fAttackEnd = 0.0f;
    f32 m_fSustainEnd = 0.0f;
    f32 m_fEnd = 0.0f;

    void RampTo(f32 fValue, f32 fTime);
    void SetNow(f32 fValue) { RampTo(fValue, 0.0f); }
    void SetAttackSustainDecay(f32 fPeak, f32 fFinal, f32 fAttack, f32 fSustain, f32 fDecay);
    void Update(f32 fFrameTime);
    void Zero() { *this = Kelto_FSFX_Envelope(); }
};

struct Kelto_FSFX_HandlerEntry
{
    Kelto_FSFX_Envelope m_xEnvelope;
    f32 m_afViewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};

    // Clamped into the screen at the right and bottom; there is no lower clamp.
    void SetViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight);
};

class Kelto_FSFX_Handler
{
public:
    typedef void (*Callback)(void* pUser, u32 uTemplateID, f32 fIntensity, Kelto_FSFX_Template* pxTemplate);

    explicit Kelto_FSFX_Handler(s32 iID) : m_iID(iID) {}
    s32 GetID() const { return m_iID; }

    void SetValue(u32 uTemplateID, f32 fValue, f32 fTime);
    void SetAttackSustainDecayValues(u32 uTemplateID, f32 fPeak, f32 fFinal, f32 fAttack, f32 fSustain, f32 fDecay);
    void SetViewport(u32 uTemplateID, f32 fX, f32 fY, f32 fWidth, f32 fHeight);
    bool GetValue(u32 uTemplateID, f32& rfValue) const;
    void ResetEffect(u32 uTemplateID);
    // Refused (reported, entries kept) while a walk of the map is open: the walk would go on
    // over freed entries.
    void Clear();
    void ClearOtherExclusive(const Kelto_FSFX_HandlerEntry* pxEntry) { ClearOthers(pxEntry, true); }
    void ClearOtherNonExclusive(const Kelto_FSFX_HandlerEntry* pxEntry) { ClearOthers(pxEntry, false); }
    bool IsOtherExclusiveActive(u32 uTemplateID) const;
    void ForEach(Callback pfnCallback, void* pUser, u32 uFilterID) const;

    void Update();
    void Render();
    void PrintRendered();

    void SaveState(Kelto_Chunk_Stream& rxStream) const;
    void LoadState(Kelto_Chunk_Stream& rxStream);

    // The entry of a template ID, null for none.
    const Kelto_FSFX_HandlerEntry* FindEntry(u32 uTemplateID) const;
    u32 GetNumEntries() const { return (u32)m_xEntries.GetNumberOfNodes(); }

    struct Visit
    {
        u32 uID;
        Kelto_FSFX_HandlerEntry* pxEntry;
        Kelto_FSFX_Template* pxTemplate;
    };
    // The entries whose templates resolve, lowest priority value first, ties in a fixed order;
    // taken when a walk begins, so that what the override map or a bank release does later
    // changes neither the keys nor a walk under way.
    std::vector<Visit> Walk() const;

private:
    void ClearOthers(const Kelto_FSFX_HandlerEntry* pxEntry, bool bExclusive);

    // The entry of the ID; a new one when there is none. Null while a walk is open: the map
    // refuses additions then, and the caller does nothing.
    Kelto_FSFX_HandlerEntry* FindOrAddEntry(u32 uTemplateID, bool& rbAdded);

    s32 m_iID;
    // Keyed by template ID alone: the lookups never depend on what the ID resolves to.
    // Walks that call out (render, listing, callbacks, saving) hold the map's iteration open.
    mutable Kelto_TemplateTree<u32, Kelto_FSFX_HandlerEntry> m_xEntries;
};

class Kelto_FSFX_System
{
public:
    static void Initialise();
    static void Shutdown();
    static void ResetForLevel();
    static void ClearAllHandlers();

    static Kelto_FSFX_Handler* AddHandler(s32 iID);
    static Kelto_FSFX_Handler* FindHandler(s32 iID);
    static void RemoveHandler(Kelto_FSFX_Handler* pxHandler);
    static Kelto_FSFX_Handler* GetDefaultHandler();

    static void SetValue(u32 uTemplateID, f32 fValue, f32 fTime);
    static f32 GetValue(u32 uTemplateID);
    static void ForEachActive(Kelto_FSFX_Handler::Callback pfnCallback, void* pUser, u32 uFilterID);

    static void Update();
    static void Render();
    static void SetViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight);
    static const f32* GetViewport();

    // The registry: a template offered under an ID already held only adds the current bank.
    static bool AddTemplate(Kelto_FSFX_Template* pxTemplate);
    static Kelto_FSFX_Template* GetTemplate(u32 uTemplateID);
    static Kelto_FSFX_Registry& GetRegistry();

    // Storage of "Render.FSFX.PrintRenderedFSFX".
    static bool* GetPrintRenderedVariable();
};

#endif
