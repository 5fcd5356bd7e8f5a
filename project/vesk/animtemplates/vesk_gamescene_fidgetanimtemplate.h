/*
 * Separates what all players of a fidget template share from what each one needs for itself. The
 * template holds the entries, rest times, weights and fade distances, and its choosing methods are
 * const, writing only to the Vesk_Gamescene_FidgetSelection passed in. Rest times and distances
 * are only stored and handed out here; waiting and fading are left to the caller.
 */
#ifndef VESK_GAMESCENE_FIDGETANIMTEMPLATE_H
#define VESK_GAMESCENE_FIDGETANIMTEMPLATE_H

// A fidget template: a template whose entries are alternative idle animations.
// A playing sequence runs each fidget template it links beside its main
// animation, waiting a rest time between fidgets and asking the template which
// fidget comes next: by weight at random, shuffled, or in order.

#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"

class Kelto_PrimeSearch;

class Vesk_Gamescene_FidgetAnimTemplate_Entry : public Vesk_Gamescene_AnimTemplate_Entry
{
public:
    // Counts separately from the template's own version below; raise it together with the reading
    // code.
    static const u32 uHIGHEST_FIDGET_VERSION = 2;

    Vesk_Gamescene_FidgetAnimTemplate_Entry();
    ~Vesk_Gamescene_FidgetAnimTemplate_Entry() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Vesk_Gamescene_AnimTemplate* pxTemplate,
                             u32 uOldType) override;

    f32 GetWeight() const { return m_fWeight; }
    void SetWeight(f32 fWeight) { m_fWeight = fWeight; }

private:
    // A share of the template's total, not a percentage: weight 1 in a total of 4 is chosen about
    // a quarter of the time.
    f32 m_fWeight;
};

// One player's state of a running fidget template.
struct Vesk_Gamescene_FidgetSelection
{
    // The last entry chosen, null before the first choice. It points into the template, which must
    // outlive this state.
    const Vesk_Gamescene_AnimTemplate_Entry* m_pxCurrentEntry = nullptr;
    // Owned through a raw pointer and used only by the shuffle. ReleaseSelectionState must be
    // called, as the struct has no destructor to free it, and a copy must not be released as well.
    Kelto_PrimeSearch* m_pxPrimeSearch = nullptr;
};

class Vesk_Gamescene_FidgetAnimTemplate : public Vesk_Gamescene_AnimTemplate
{
public:
    static const u32 uHIGHEST_FIDGET_VERSION = 3;
    static const u32 uMAX_REDRAWS = 10;
    // These values are read from the stream, so existing numbers must not change. ChooseNextEntry
    // treats an unlisted value as weighted.
    enum : u32
    {
        SELECT_WEIGHTED = 0,
        SELECT_SHUFFLE = 1,
        SELECT_IN_ORDER = 2,
    };
    static const f32 s_fDEFAULT_FADE_START;
    static const f32 s_fDEFAULT_FADE_END;

    Vesk_Gamescene_FidgetAnimTemplate();
    ~Vesk_Gamescene_FidgetAnimTemplate() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uOldType) override;
    Vesk_Gamescene_AnimTemplate_Entry* CreateEntry() override;

    void ComputeTotalWeight();
    void CreateSelectionState(Vesk_Gamescene_FidgetSelection& rxState) const;
    void ReleaseSelectionState(Vesk_Gamescene_FidgetSelection& rxState) const;
    const Vesk_Gamescene_AnimTemplate_Entry* ChooseNextEntry(Vesk_Gamescene_FidgetSelection& rxState) const;

    f32 GetMinRestTime() const { return m_fMinRestTime; }
    f32 GetMaxRestTime() const { return m_fMaxRestTime; }
    f32 GetTotalWeight() const { return m_fTotalWeight; }
    // Without a limit both distances are 1e30, farther than an actor would be, so callers can
    // compare without testing the flag.
    f32 GetFadeStartDistance() const { return m_bDistanceLimited ? m_fFadeStartDistance : 1e30f; }
    f32 GetFadeEndDistance() const { return m_bDistanceLimited ? m_fFadeEndDistance : 1e30f; }
    bool IsDistanceLimited() const { return m_bDistanceLimited; }
    u32 GetSelectionMode() const { return m_uSelectionMode; }

    // Building in code (tools and tests).
    void SetSelectionMode(u32 uMode) { m_uSelectionMode = uMode; }
    void SetRestTimes(f32 fMin, f32 fMax)
    {
        m_fMinRestTime = fMin;
        m_fMaxRestTime = fMax;
    }
    // Overrides the sum; a total of 0 makes weighted choice return null.
    void SetTotalWeight(f32 fWeight) { m_fTotalWeight = fWeight; }
    void SetDistances(bool bLimited, f32 fStart, f32 fEnd)
    {
        m_bDistanceLimited = bLimited;
        m_fFadeStartDistance = fStart;
        m_fFadeEndDistance = fEnd;
    }

private:
    const Vesk_Gamescene_AnimTemplate_Entry* ChooseWeighted(const Vesk_Gamescene_FidgetSelection& xState) const;

    f32 m_fMaxRestTime;
    f32 m_fMinRestTime;
    f32 m_fTotalWeight;
    f32 m_fFadeStartDistance;
    f32 m_fFadeEndDistance;
    u32 m_uSelectionMode;
    bool m_bDistanceLimited;
};

#endif
