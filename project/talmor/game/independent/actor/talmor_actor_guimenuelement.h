#ifndef TALMOR_ACTOR_GUIMENUELEMENT_H
#define TALMOR_ACTOR_GUIMENUELEMENT_H

// A HUD element over a GUI menu element: how the tags, the map and the HUD's screen markers
// reach the elements of the in-game pages, and the images the tags make for themselves.
//
// A wrapped element stays the menu's: the wrapper only borrows it, keeps nothing of it and is
// one per element address, so it answers for whatever element the menu keeps there. A created
// image is the wrapper's own and goes with it. Main thread only.

#include <memory>

#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"

class Kelto_GUIMenu_Root;

class Talmor_Actor_GUIMenuElement : public Talmor_Actor_GUIElement
{
public:
    // The HUD element over the menu's element (borrowed, never deleted); null for none.
    static Talmor_Actor_GUIElement* Wrap(Kelto_GUIMenu_Root* pxElement);
    // A new image made from code, owned by the caller; null when the menu cannot make one.
    static std::unique_ptr<Talmor_Actor_GUIElement> CreateImage();
    // Forgets every wrapper made (tests; the level's end).
    static void ReleaseWrappers();

    explicit Talmor_Actor_GUIMenuElement(Kelto_GUIMenu_Root* pxElement, bool bOwned);
    ~Talmor_Actor_GUIMenuElement() override;

    u32 GetTypeID() const override;
    void CopyFrom(const Talmor_Actor_GUIElement& rxSource) override;
    u32 GetNumAnimators() const override;
    bool GetAnimatorLength(u32 uHash, f32& rfSeconds) const override;
    void RestartAnimators() override;
    void JumpAnimatorsToEnd() override;
    void FireTrigger(u32 uTrigger) override;
    void GetRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax) const override;
    f32 GetRotation() const override;
    void SetPosition(const Kelto_Vector_2& xPosition) override;
    void SetRotation(f32 fRadians) override;
    void SetColour(s32 iColour) override;
    void SetColourRGBA(f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha) override;
    void SetUV(const Kelto_Vector_2& xUV0, const Kelto_Vector_2& xUV1) override;
    void SetTexture(u32 uTextureIndex) override;
    void SetText(const Kelto_UnicodeChar* wszText) override;
    f32 GetColourAlpha() const override;
    void Draw(u32 uDrawMode) override;
    void Render() override;

    Kelto_GUIMenu_Root* GetMenuElement() const { return m_pxElement; }

private:
    Kelto_GUIMenu_Root* m_pxElement;
    bool m_bOwned;
};

#endif
