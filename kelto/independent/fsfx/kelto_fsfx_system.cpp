/*
 * Drives full-screen effects by a per-template intensity. Callers set a target on a handler by
 * template ID; the handler keeps one entry per ID, an envelope and a viewport, and Update moves
 * the envelopes by the frame time. Render, ForEach and PrintRendered then take a sorted snapshot
 * from Walk and use the current intensity. Templates are looked up afresh through the enabled
 * override map, so entries survive a change of map. Initialise comes before the system's SetValue,
 * since it makes the default handler, and Update must run before a new target shows in the
 * intensity.
 */
#include "kelto/independent/fsfx/kelto_fsfx_system.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_fsfx.h"
#include "kelto/independent/chunksystem/kelto_chunk_overrides.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/fsfx/kelto_fsfx_component.h"
#include "kelto/independent/fsfx/kelto_fsfx_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"

namespace
{
const u32 FSFX_RENDER_FLAG = 17;
const int FSFX_UPDATE_PROFILE = 4;
const int FSFX_RENDER_PROFILE = 5;
const u32 HANDLER_RECORD_VERSION = 1;
const u32 ENTRY_RECORD_VERSION = 2;

// Owned here: AddHandler allocates, RemoveHandler deletes. The order of adding is the order of
// update, drawing and lookup.
std::vector<Kelto_FSFX_Handler*> s_apxHandlers;
Kelto_FSFX_Handler* s_pxDefaultHandler = nullptr;
bool s_bPrintRendered = false;
f32 s_afViewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Holds a handler map's iteration open for one walk.
class OpenIteration
{
public:
    explicit OpenIteration(Kelto_TemplateTree<u32, Kelto_FSFX_HandlerEntry>& rxTree) : m_rxTree(rxTree)
    {
        m_rxTree.BeginIteration();
    }
    // Closing in the destructor covers every way out of the walk, early returns included. A copy
    // would close the same walk twice, hence the deleted copies.
    ~OpenIteration() { m_rxTree.EndIteration(); }
    OpenIteration(const OpenIteration&) = delete;
    OpenIteration& operator=(const OpenIteration&) = delete;

private:
    Kelto_TemplateTree<u32, Kelto_FSFX_HandlerEntry>& m_rxTree;
};

f32 Lerp(f32 fA, f32 fB, f32 fWeight)
{
    if (fA == fB || fWeight <= 0.0f)
        return fA;
    if (fWeight >= 1.0f)
        return fB;
    return fA * (1.0f - fWeight) + fB * fWeight;
}
} // namespace

// ---------------------------------------------------------------------------

void Kelto_FSFX_Envelope::RampTo(f32 fValue, f32 fTime)
{
    // m_fCurrent is left alone, so a new ramp starts from wherever the old one had got to. With
    // all three ends equal there is no sustain or decay. A time of 0, as SetNow passes, makes the
    // next Update put m_fCurrent on the target; until then readers see the old value.
    m_fElapsed = 0.0f;
    m_fStart = m_fCurrent;
    m_fPeak = fValue;
    m_fFinal = fValue;
    m_fAttackEnd = m_fSustainEnd = m_fEnd = fTime;
}

void Kelto_FSFX_Envelope::SetAttackSustainDecay(f32 fPeak, f32 fFinal, f32 fAttack, f32 fSustain, f32 fDecay)
{
    m_fElapsed = 0.0f;
    m_fStart = m_fCurrent;
    m_fPeak = fPeak;
    m_fFinal = fFinal;
    // The phase ends are stored as running totals from the start: attack 1, sustain 2 and decay 1
    // give 1, 3 and 4.
    m_fAttackEnd = fAttack;
    m_fSustainEnd = fAttack + fSustain;
    m_fEnd = fAttack + fSustain + fDecay;
}

void Kelto_FSFX_Envelope::Update(f32 fFrameTime)
{
    // Finished, or never started: the value rests on m_fFinal.
    if (!(m_fEnd > m_fElapsed))
    {
        m_fCurrent = m_fFinal;
        return;
    }
    m_fElapsed += fFrameTime;
    // With start 0, peak 1, final 0 and ends 1, 3 and 4: at 0.5 the value is 0.5, at 2 it is 1, at
    // 3.5 it is 0.5 again.
    if (m_fAttackEnd > m_fElapsed)
        m_fCurrent = Lerp(m_fStart, m_fPeak, m_fElapsed / m_fAttackEnd);
    else if (m_fSustainEnd > m_fElapsed)
        m_fCurrent = m_fPeak;
    else
    {
        const f32 fDecay = m_fEnd - m_fSustainEnd;
        const f32 fSince = m_fElapsed - m_fSustainEnd;
        // A plain ramp has no decay, so this test also keeps the division from a zero length.
        if (fDecay > 0.0f && fDecay > fSince)
            m_fCurrent = Lerp(m_fPeak, m_fFinal, fSince / fDecay);
        else
        {
            const f32 fCurrent = m_fCurrent;
            // The end was reached in this step. The envelope is collapsed to zero length but keeps
            // its last value for this frame; the next Update lands on m_fFinal.
            SetNow(m_fFinal);
            m_fCurrent = fCurrent;
        }
    }
}

void Kelto_FSFX_HandlerEntry::SetViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    // The size is cut against the clamped corner: x 0.75 with width 0.5 becomes width 0.25, and x
    // 1.5 becomes corner 1 with no width left.
    const f32 fX2 = std::min(1.0f, fX);
    const f32 fY2 = std::min(1.0f, fY);
    m_afViewport[0] = fX2;
    m_afViewport[1] = fY2;
    m_afViewport[2] = std::min(fWidth, 1.0f - fX2);
    m_afViewport[3] = std::min(fHeight, 1.0f - fY2);
}

// ---------------------------------------------------------------------------

void Kelto_FSFX_Handler::SetValue(u32 uTemplateID, f32 fValue, f32 fTime)
{
    Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uTemplateID);
    if (!pxTemplate)
    {
        KELTO_ASSERT(false, "Cant find FSFX template to SetValue()");
        return;
    }
    bool bAdded = false;
    Kelto_FSFX_HandlerEntry* pxEntry = FindOrAddEntry(uTemplateID, bAdded);
    if (!pxEntry)
        return;
    Kelto_FSFX_HandlerEntry& rxEntry = *pxEntry;
    if (bAdded)
    {
        // Only a new entry takes the template's rectangle; a viewport set later by the caller
        // survives further SetValue calls.
        const f32* pf = pxTemplate->m_afEnvelope;
        rxEntry.SetViewport(pf[0], pf[1], pf[2], pf[3]);
    }
    // The others are cut to zero at once, with no fade. A value of 0 skips this, so switching one
    // exclusive effect off leaves the one that replaced it running.
    if (fValue > 0.0f && pxTemplate->m_bExclusive)
        ClearOtherExclusive(&rxEntry);
    if (fTime == 0.0f)
        rxEntry.m_xEnvelope.SetNow(fValue);
    else
        rxEntry.m_xEnvelope.RampTo(fValue, fTime);
}

void Kelto_FSFX_Handler::SetAttackSustainDecayValues(u32 uTemplateID, f32 fPeak, f32 fFinal, f32 fAttack, f32 fSustain,
                                                     f32 fDecay)
{
    Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uTemplateID);
    if (!pxTemplate)
    {
        KELTO_ASSERT(false, "Cant find FSFX template to SetAttackSustainDecayValues()");
        return;
    }
    bool bAdded = false;
    Kelto_FSFX_HandlerEntry* pxEntry = FindOrAddEntry(uTemplateID, bAdded);
    if (!pxEntry)
        return;
    Kelto_FSFX_HandlerEntry& rxEntry = *pxEntry;
    if (pxTemplate->m_bExclusive)
        ClearOtherExclusive(&rxEntry);
    rxEntry.m_xEnvelope.SetAttackSustainDecay(fPeak, fFinal, fAttack, fSustain, fDecay);
}

void Kelto_FSFX_Handler::SetViewport(u32 uTemplateID, f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    if (!Kelto_FSFX_System::GetTemplate(uTemplateID))
    {
        KELTO_ASSERT(false, "Cant find FSFX template to SetValue()");
        return;
    }
    bool bAdded = false;
    Kelto_FSFX_HandlerEntry* pxEntry = FindOrAddEntry(uTemplateID, bAdded);
    if (!pxEntry)
        return;
    // An entry made just to hold a viewport rests at zero, so it is not drawn until a value is
    // set.
    if (bAdded)
        pxEntry->m_xEnvelope.SetNow(0.0f);
    pxEntry->SetViewport(fX, fY, fWidth, fHeight);
}

bool Kelto_FSFX_Handler::GetValue(u32 uTemplateID, f32& rfValue) const
{
    const Kelto_FSFX_HandlerEntry* pxEntry = FindEntry(uTemplateID);
    // An ID with no entry reads as 0 and returns false, which lets the system's GetValue go on to
    // the next handler.
    rfValue = pxEntry ? pxEntry->m_xEnvelope.m_fCurrent : 0.0f;
    return pxEntry != nullptr;
}

const Kelto_FSFX_HandlerEntry* Kelto_FSFX_Handler::FindEntry(u32 uTemplateID) const
{
    return m_xEntries.Find(uTemplateID, false);
}

Kelto_FSFX_HandlerEntry* Kelto_FSFX_Handler::FindOrAddEntry(u32 uTemplateID, bool& rbAdded)
{
    rbAdded = false;
    if (Kelto_FSFX_HandlerEntry* pxEntry = m_xEntries.Find(uTemplateID, false))
        return pxEntry;
    Kelto_FSFX_HandlerEntry* pxEntry = m_xEntries.Add(uTemplateID);
    // True only when the map really took a new node, so callers apply their defaults once.
    rbAdded = pxEntry != nullptr;
    return pxEntry;
}

void Kelto_FSFX_Handler::Clear()
{
    if (!m_xEntries.CanModify())
    {
        KELTO_ASSERT(false, "This binary-tree is still being iterated over.");
        return;
    }
    m_xEntries.RemoveAll();
}

void Kelto_FSFX_Handler::ResetEffect(u32 uTemplateID)
{
    Kelto_FSFX_HandlerEntry* pxEntry = m_xEntries.Find(uTemplateID, false);
    if (!pxEntry)
        return;
    // Zero acts at once, where SetNow would wait for the next Update. The entry stays in the map.
    pxEntry->m_xEnvelope.Zero();
    if (Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uTemplateID))
    {
        const f32* pf = pxTemplate->m_afEnvelope;
        pxEntry->SetViewport(pf[0], pf[1], pf[2], pf[3]);
    }
}

void Kelto_FSFX_Handler::ClearOthers(const Kelto_FSFX_HandlerEntry* pxEntry, bool bExclusive)
{
    // Entries are silenced, not removed, so the nodes stay put for a walk already under way. An
    // entry whose template does not resolve is left as it is, and the exclusive flag is the
    // replacement's when an enabled map redirects the ID.
    m_xEntries.VisitInOrder([&](u32 uID, Kelto_FSFX_HandlerEntry& rxEntry) {
        if (&rxEntry == pxEntry)
            return true;
        Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uID);
        if (pxTemplate && pxTemplate->m_bExclusive == bExclusive)
            rxEntry.m_xEnvelope.Zero();
        return true;
    });
}

bool Kelto_FSFX_Handler::IsOtherExclusiveActive(u32 uTemplateID) const
{
    bool bActive = false;
    m_xEntries.VisitInOrderConst([&](u32 uID, const Kelto_FSFX_HandlerEntry& rxEntry) {
        if (uID == uTemplateID)
            return true;
        Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uID);
        // Overwritten for each entry tested, so the visit has to stop at the first hit; going on
        // could lose it.
        bActive = pxTemplate && pxTemplate->m_bExclusive && rxEntry.m_xEnvelope.m_fCurrent > 0.0f;
        return !bActive;
    });
    return bActive;
}

std::vector<Kelto_FSFX_Handler::Visit> Kelto_FSFX_Handler::Walk() const
{
    std::vector<Visit> axVisits;
    m_xEntries.VisitInOrder([&](u32 uID, Kelto_FSFX_HandlerEntry& rxEntry) {
        if (Kelto_FSFX_Template* pxTemplate = Kelto_FSFX_System::GetTemplate(uID))
            axVisits.push_back(Visit{uID, &rxEntry, pxTemplate});
        return true;
    });
    // A lower priority value comes first and so is drawn first. std::less gives pointers a total
    // order, which a plain < does not promise. Two IDs mapped to one template compare equal, and
    // the stable sort leaves them in map order.
    std::stable_sort(axVisits.begin(), axVisits.end(), [](const Visit& a, const Visit& b) {
        if (a.pxTemplate->m_iPriority != b.pxTemplate->m_iPriority)
            return a.pxTemplate->m_iPriority < b.pxTemplate->m_iPriority;
        return std::less<const Kelto_FSFX_Template*>()(a.pxTemplate, b.pxTemplate);
    });
    return axVisits;
}

void Kelto_FSFX_Handler::ForEach(Callback pfnCallback, void* pUser, u32 uFilterID) const
{
    if (!Kelto_Render::GetStaticFlag(FSFX_RENDER_FLAG))
        return;
    // A callback may start another effect: the map refuses it rather than move the entries
    // under the walk.
    const OpenIteration xOpen(m_xEntries);
    // The intensity is read when the entry's turn comes, so a callback that zeroes a later effect
    // stops its call. Filter 0 passes every ID.
    for (const Visit& rx : Walk())
        if (rx.pxEntry->m_xEnvelope.m_fCurrent > 0.0f && (uFilterID == 0 || uFilterID == rx.uID))
            pfnCallback(pUser, rx.uID, rx.pxEntry->m_xEnvelope.m_fCurrent, rx.pxTemplate);
}

void Kelto_FSFX_Handler::Update()
{
    // Read once, so that the entries all move by the same step. The render flag is not tested:
    // intensities advance even with drawing off.
    const f32 fFrameTime = Kelto_Timers::GetFrameTime();
    m_xEntries.VisitInOrder([fFrameTime](u32, Kelto_FSFX_HandlerEntry& rxEntry) {
        rxEntry.m_xEnvelope.Update(fFrameTime);
        return true;
    });
}

void Kelto_FSFX_Handler::Render()
{
    if (!Kelto_Render::GetStaticFlag(FSFX_RENDER_FLAG))
        return;
    const OpenIteration xOpen(m_xEntries);
    for (const Visit& rx : Walk())
    {
        const f32* pf = rx.pxEntry->m_afViewport;
        Kelto_FSFX_System::SetViewport(pf[0], pf[1], pf[2], pf[3]);
        if (rx.pxEntry->m_xEnvelope.m_fCurrent > 0.0f)
            for (auto& rpxComponent : rx.pxTemplate->m_apxComponents)
                if (rpxComponent->IsEnabledForPlatform(0))
                    rpxComponent->Render(rx.pxEntry->m_xEnvelope.m_fCurrent);
    }
    Kelto_Render::Begin2D();
}

void Kelto_FSFX_Handler::PrintRendered()
{
    if (!Kelto_Render::GetStaticFlag(FSFX_RENDER_FLAG))
        return;
    s32 iLine = 8;
    const OpenIteration xOpen(m_xEntries);
    for (const Visit& rx : Walk())
    {
        // Silent entries are listed too, in the second colour. An effect takes one line and each
        // enabled component another.
        const u32 uColour = rx.pxEntry->m_xEnvelope.m_fCurrent > 0.0f ? 0xFFFFFFFFu : 0x7FFFFFFFu;
        Kelto_DebugText_Printf(5, iLine++, uColour, 0, "%s: intensity=%.02f; priority=%i",
                               rx.pxTemplate->m_xName.GetString() ? rx.pxTemplate->m_xName.GetString() : "",
                               rx.pxEntry->m_xEnvelope.m_fCurrent, rx.pxTemplate->m_iPriority);
        for (auto& rpxComponent : rx.pxTemplate->m_apxComponents)
            if (rpxComponent->IsEnabledForPlatform(0))
                rpxComponent->DebugPrint(8, iLine++, uColour);
    }
}

void Kelto_FSFX_Handler::SaveState(Kelto_Chunk_Stream& rxStream) const
{
    // Gathered first because the count goes ahead of the records, and Walk may drop entries that
    // GetNumEntries would count. The ID saved is the resolved template's own hash, so with a map
    // enabled the replacement is what gets stored. Viewports are not saved; a loaded entry begins
    // with the full screen.
    std::vector<std::pair<u32, const Kelto_FSFX_Envelope*>> axWritten;
    for (const Visit& rx : Walk())
        axWritten.push_back({rx.pxTemplate->m_uTemplateHash, &rx.pxEntry->m_xEnvelope});
    rxStream << HANDLER_RECORD_VERSION << (u32)axWritten.size();
    for (const auto& rx : axWritten)
    {
        const Kelto_FSFX_Envelope& e = *rx.second;
        rxStream << rx.first << ENTRY_RECORD_VERSION << e.m_fElapsed << e.m_fCurrent << e.m_fStart << e.m_fPeak
                 << e.m_fFinal << e.m_fAttackEnd << e.m_fSustainEnd << e.m_fEnd;
    }
}

void Kelto_FSFX_Handler::LoadState(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != HANDLER_RECORD_VERSION)
    {
        KELTO_ASSERT(false, "Unexpected version number found.");
        return;
    }
    u32 uCount = 0;
    rxStream >> uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        // Each record is at least an ID and a version word: a count beyond the bytes left is
        // a damaged record, not a reason to spin.
        if (rxStream.GetBytesLeft() < 8)
            return;
        u32 uID = 0;
        u32 uEntryVersion = 0;
        rxStream >> uID >> uEntryVersion;
        Kelto_FSFX_HandlerEntry xEntry;
        Kelto_FSFX_Envelope& e = xEntry.m_xEnvelope;
        if (uEntryVersion == 2)
            rxStream >> e.m_fElapsed >> e.m_fCurrent >> e.m_fStart >> e.m_fPeak >> e.m_fFinal >> e.m_fAttackEnd >>
                e.m_fSustainEnd >> e.m_fEnd;
        else if (uEntryVersion == 1)
        {
            f32 fA = 0.0f, fB = 0.0f, fC = 0.0f;
            rxStream >> fA >> fB >> fC;
            if (fB == fA)
                e.SetNow(fA);
            else
                e.RampTo(fA, std::fabs((fA - fC) / fC));
        }
        else
        {
            // An unknown version has an unknown length, so the rest cannot be read; entries
            // already added stay.
            KELTO_ASSERT(false, "Unexpected version number found.");
            return;
        }
        // A live entry wins over the saved one, and of two records with one ID the first counts.
        // The bytes are consumed before this test, so the next record still lines up.
        if (!m_xEntries.Find(uID, false))
            m_xEntries.Add(uID, xEntry);
    }
}

// ---------------------------------------------------------------------------

void Kelto_FSFX_System::Initialise()
{
    Platform_FSFXInitialiseHook();
    // Shutdown leaves the variable in the console, so a second start must not add it again.
    if (!Kelto_CommandConsole::VarExists(u"Render.FSFX.PrintRenderedFSFX"))
        Kelto_CommandConsole::AddVar_Bool(u"Render.FSFX.PrintRenderedFSFX", &s_bPrintRendered);
    GetRegistry().Install();
    Kelto_FSFX_ComponentFactory::Install(&Kelto_FSFX_EngineComponentFactory::GetEngineFactory());
    s_pxDefaultHandler = AddHandler(1);
}

void Kelto_FSFX_System::Shutdown()
{
    // The handler's entries go before the templates they name. Other handlers stay until
    // RemoveHandler is called for them.
    if (s_pxDefaultHandler)
        RemoveHandler(s_pxDefaultHandler);
    s_pxDefaultHandler = nullptr;
    Platform_FSFXShutdownHook();
    GetRegistry().Clear();
    GetRegistry().ClearOverrideMaps();
}

void Kelto_FSFX_System::ResetForLevel()
{
    Platform_FSFXResetHook();
    if (s_pxDefaultHandler)
        s_pxDefaultHandler->Clear();
}

void Kelto_FSFX_System::ClearAllHandlers()
{
    for (Kelto_FSFX_Handler* pxHandler : s_apxHandlers)
        pxHandler->Clear();
}

Kelto_FSFX_Handler* Kelto_FSFX_System::AddHandler(s32 iID)
{
    if (FindHandler(iID))
    {
        KELTO_ASSERT(false, "Handler already exists");
        return nullptr;
    }
    s_apxHandlers.push_back(new Kelto_FSFX_Handler(iID));
    return s_apxHandlers.back();
}

Kelto_FSFX_Handler* Kelto_FSFX_System::FindHandler(s32 iID)
{
    for (Kelto_FSFX_Handler* pxHandler : s_apxHandlers)
        if (pxHandler->GetID() == iID)
            return pxHandler;
    return nullptr;
}

void Kelto_FSFX_System::RemoveHandler(Kelto_FSFX_Handler* pxHandler)
{
    // Looked up by address before any use, so an unknown or null pointer is reported and not
    // deleted.
    auto xFound = std::find(s_apxHandlers.begin(), s_apxHandlers.end(), pxHandler);
    if (xFound == s_apxHandlers.end() || !pxHandler)
    {
        KELTO_ASSERT(false, "Cant find FSFX handler to remove");
        return;
    }
    s_apxHandlers.erase(xFound);
    // The default is forgotten before the delete, so GetDefaultHandler cannot hand out a freed
    // handler.
    if (pxHandler == s_pxDefaultHandler)
        s_pxDefaultHandler = nullptr;
    delete pxHandler;
}

Kelto_FSFX_Handler* Kelto_FSFX_System::GetDefaultHandler() { return s_pxDefaultHandler; }

void Kelto_FSFX_System::SetValue(u32 uTemplateID, f32 fValue, f32 fTime)
{
    if (!s_pxDefaultHandler)
    {
        KELTO_ASSERT(false, "s_pxDefaultHandler");
        return;
    }
    s_pxDefaultHandler->SetValue(uTemplateID, fValue, fTime);
}

f32 Kelto_FSFX_System::GetValue(u32 uTemplateID)
{
    f32 fValue = 0.0f;
    // The first handler holding an entry decides, even when its value is 0; later handlers are not
    // asked.
    for (Kelto_FSFX_Handler* pxHandler : s_apxHandlers)
        if (pxHandler->GetValue(uTemplateID, fValue))
            return fValue;
    return 0.0f;
}

void Kelto_FSFX_System::ForEachActive(Kelto_FSFX_Handler::Callback pfnCallback, void* pUser, u32 uFilterID)
{
    // The callback must not add or remove a handler: that would invalidate the iterators of this
    // loop.
    for (Kelto_FSFX_Handler* pxHandler : s_apxHandlers)
        pxHandler->ForEach(pfnCallback, pUser, uFilterID);
}

void Kelto_FSFX_System::Update()
{
    // Asked once per call, so a timer that was started also gets stopped if the setting changes in
    // between.
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
    {
        Kelto_CPUProfile::SetTimerName(FSFX_UPDATE_PROFILE, "SpecialFX - FSFX Update");
        Kelto_CPUProfile::StartTimer(FSFX_UPDATE_PROFILE);
    }
    for (Kelto_FSFX_Handler* pxHandler : s_apxHandlers)
        pxHandler->Update();
    if (bProfile)
        Kelto_CPUProfile::StopTimer(FSFX_UPDATE_PROFILE);
}

void Kelto_FSFX_System::Render()
{
    const bool bProfile = Kelto_CPUProfile::IsDetailedSpecialFX();
    if (bProfile)
    {
        Kelto_CPUProfile::SetTimerName(FSFX_RENDER_PROFILE, "SpecialFX - FSFX Render");
        Kelto_CPUProfile::StartTimer(FSFX_RENDER_PROFILE);
    }
    Platform_FSFXRenderBeginHook();
    // Straight to the full screen: the platform hears of the viewport only when it changes.
    s_afViewport[0] = s_afViewport[1] = 0.0f;
    s_afViewport[2] = s_afViewport[3] = 1.0f;
    for (Kelto_FSFX_Handler* pxHandler : s_apxHandlers)
    {
        pxHandler->Render();
        if (s_bPrintRendered)
            pxHandler->PrintRendered();
    }
    SetViewport(0.0f, 0.0f, 1.0f, 1.0f);
    Platform_FSFXRenderEndHook();
    if (bProfile)
        Kelto_CPUProfile::StopTimer(FSFX_RENDER_PROFILE);
}

void Kelto_FSFX_System::SetViewport(f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    if (s_afViewport[0] == fX && s_afViewport[1] == fY && s_afViewport[2] == fWidth && s_afViewport[3] == fHeight)
        return;
    s_afViewport[0] = fX;
    s_afViewport[1] = fY;
    s_afViewport[2] = fWidth;
    s_afViewport[3] = fHeight;
}

// This is the live array of x, y, width and height. Its values can change with each entry drawn,
// so copy them to keep them.
const f32* Kelto_FSFX_System::GetViewport() { return s_afViewport; }

bool* Kelto_FSFX_System::GetPrintRenderedVariable() { return &s_bPrintRendered; }

bool Kelto_FSFX_System::AddTemplate(Kelto_FSFX_Template* pxTemplate)
{
    if (!pxTemplate)
    {
        KELTO_ASSERT(false, "No template specified when adding to FSFX system.");
        return false;
    }
    Kelto_FSFX_Registry& rxRegistry = GetRegistry();
    // The raw hash is used, not MapKey, so a template is filed under its own ID whatever map is
    // enabled.
    const u32 uKey = pxTemplate->m_uTemplateHash;
    if (!rxRegistry.GetResource(uKey))
        return rxRegistry.AddResource(uKey, pxTemplate, true);
    return rxRegistry.AddResource(uKey, pxTemplate, false);
}

Kelto_FSFX_Template* Kelto_FSFX_System::GetTemplate(u32 uTemplateID)
{
    Kelto_FSFX_Registry& rxRegistry = GetRegistry();
    // Override maps act here: with 10 mapped to 20, asking for 10 looks up 20.
    return rxRegistry.GetResource(rxRegistry.MapKey(uTemplateID));
}

Kelto_FSFX_Registry& Kelto_FSFX_System::GetRegistry()
{
    // Built on the first call, so code running before Initialise can already use it, and kept
    // until program exit.
    static Kelto_FSFX_Registry s_xRegistry;
    return s_xRegistry;
}
