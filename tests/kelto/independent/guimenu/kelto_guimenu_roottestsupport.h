#ifndef KELTO_GUIMENU_ROOTTESTSUPPORT_H
#define KELTO_GUIMENU_ROOTTESTSUPPORT_H

// What the tests of menu objects share: a concrete object class over the root, and a writer
// of the root block field by field as the editing tool stores each version of it.

#include <string>
#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_testsupport.h"

// A menu object of any type ID that draws nothing but records the state masks it is drawn
// with, and the ID changes its children tell it of. Type 1 also answers as a page.
class Kelto_TestGUIObject : public Kelto_GUIMenu_Root
{
public:
    explicit Kelto_TestGUIObject(u32 uType = KELTO_GUIMENU_TYPEID_WIDGET_GROUP, const char* szName = nullptr)
    {
        SetType(uType);
        if (szName)
            SetName(szName);
    }
    void Render(u32 uState) override { m_auRendered.push_back(uState); }
    void OnChildPathHashChanged(u32 uOld, u32 uNew) override { m_auChildHashChanges.push_back({uOld, uNew}); }
    bool GetPageDesignSize(Kelto_Vector_2& rxSize) const override
    {
        rxSize = m_xDesignSize;
        return m_xDesignSize.x > 0.0f;
    }
    f32 GetPageHorizontalScroll() const override { return m_fScroll; }
    u32 GetPageTransitionState() const override { return m_uPageState; }

    // Adds a named child of the test class and answers it.
    Kelto_TestGUIObject* AddChild(const char* szName, const Kelto_Rect& xRect = Kelto_Rect(0, 0, 0, 0))
    {
        Kelto_TestGUIObject* px = new Kelto_TestGUIObject(KELTO_GUIMENU_TYPEID_WIDGET_GROUP, szName);
        px->SetRect(xRect);
        AddToThisContainer(px);
        return px;
    }

    std::vector<u32> m_auRendered;
    struct HashChange
    {
        u32 uOld;
        u32 uNew;
    };
    std::vector<HashChange> m_auChildHashChanges;
    Kelto_Vector_2 m_xDesignSize = Kelto_Vector_2(0.0f, 0.0f);
    f32 m_fScroll = 0.0f;
    u32 m_uPageState = 0;
};

// The fields of a root block; each version writes the ones it carries.
struct Kelto_TestGUIRootFields
{
    u32 uVersion = 27;
    const char* szName = "Object";
    f32 afColour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    // x0, y0, x1, y1 (version 20 on writes x0, x1, y0, y1; earlier ones x, y and an unused z).
    f32 afRect[4] = {10.0f, 20.0f, 110.0f, 70.0f};
    u32 uPathHash = 0x1234;
    u32 uFlags = 0x2;
    // Legacy display-condition pairs (versions 1 to 22).
    u32 uLegacyConditions = 1;
    u32 uTranslucency = 1;
    // The unused bytes of row 12 (version 22 on).
    std::vector<u8> aucUnusedBytes;
    // Versions 5 to 9 write one condition block, 10 on a manager block of these conditions.
    std::vector<Kelto_TestBytes> axConditions;
    u32 uModifiers = 0;
    u32 uUnusedRecords = 0;
    u32 uAnchorBits = 0;
    u32 aePositionModes[2] = {0, 0};
    f32 afPivot[2] = {0.0f, 0.0f};
    u32 uSizeFlags = 0;
    bool bTrigger = false;
    bool bCommands = false;
    const char* szUpdateCommand = "";
    const char* szVisibilityCommand = "";
    u32 uUpdateArgument = 0;
    u32 uVisibilityArgument = 0;
    f32 fScrollFactor = 1.0f;
    bool bFollowsScroll = false;
};

// A modifier block of version 3: an int of 7 for modify type 9.
inline Kelto_TestBytes Kelto_TestGUIModifierBlock()
{
    return Kelto_TestBytes().U32(3).Bytes(Kelto_TestGUIManagerBlock(0, {}).Get()).U32(2).U32(9).U32(2).S32(7);
}

inline Kelto_TestBytes Kelto_TestGUIRootBlock(const Kelto_TestGUIRootFields& f)
{
    const u32 v = f.uVersion;
    Kelto_TestBytes x;
    x.U32(v).String(f.szName);
    for (f32 fc : f.afColour)
        x.F32(fc);
    if (v < 20)
        x.F32(f.afRect[0]).F32(f.afRect[1]).F32(0.0f);
    else
        x.F32(f.afRect[0]).F32(f.afRect[2]).F32(f.afRect[1]).F32(f.afRect[3]);
    x.U32(f.uPathHash).U32(f.uFlags);
    if (v == 0)
        x.S32(0).U32(0);
    else if (v <= 22)
    {
        x.U32(f.uLegacyConditions);
        for (u32 u = 0; u < f.uLegacyConditions; ++u)
            x.S32(-1).U32(0);
    }
    x.U32(f.uTranslucency);
    if (v >= 2 && v <= 8)
        x.U32(0).U32(0);
    if (v >= 3 && v <= 21)
        x.U32(0).U32(0);
    if (v >= 4 && v <= 21)
        x.U32(0).U32(0);
    if (v >= 22)
    {
        x.U32(0).U32(0).S32((s32)f.aucUnusedBytes.size());
        for (u8 uc : f.aucUnusedBytes)
            x.U8(uc);
    }
    if (v >= 5 && v <= 9)
        x.Bytes(f.axConditions.empty() ? Kelto_TestGUIConditionBlock("", "", "", "", 1).Get() : f.axConditions[0].Get());
    else if (v >= 10)
        x.Bytes(Kelto_TestGUIManagerBlock(0, f.axConditions).Get());
    if (v >= 6)
    {
        if (v <= 17)
            x.U32(f.uModifiers);
        else
            x.U8((u8)f.uModifiers);
        for (u32 u = 0; u < f.uModifiers; ++u)
            x.Bytes(Kelto_TestGUIModifierBlock().Get());
    }
    if (v >= 8)
    {
        if (v <= 17)
            x.U32(0);
        else
            x.U8(0);
        if (v == 12)
            x.String("unused").String("unused");
        if (v >= 13)
        {
            x.U32(f.uUnusedRecords);
            for (u32 u = 0; u < f.uUnusedRecords; ++u)
                x.U32(0).String("a").String("b").String("c");
        }
        if (v == 14)
            x.U32(0).U32(f.uAnchorBits);
        if (v >= 15)
            x.U32(f.aePositionModes[0]).U32(f.aePositionModes[1]).F32(f.afPivot[0]).F32(f.afPivot[1]);
    }
    if (v >= 16)
    {
        if (v <= 22)
            x.U32(f.uSizeFlags);
        else
            x.U8((u8)f.uSizeFlags);
    }
    if (v >= 19)
        x.U32(0);
    if (v >= 21)
    {
        x.U8(f.bTrigger ? 1 : 0);
        if (f.bTrigger)
            x.U32(6).U32(1).U32(22).U32(0x40).U32(5).U32(0).U32(0).U8(0);
    }
    if (v >= 24)
    {
        x.U8(f.bCommands ? 1 : 0);
        if (f.bCommands)
            x.Bytes(Kelto_TestGUICommandBlock(f.szUpdateCommand, "").Get())
                .Bytes(Kelto_TestGUICommandBlock(f.szVisibilityCommand, "").Get())
                .U32(f.uUpdateArgument)
                .U32(f.uVisibilityArgument);
    }
    if (v >= 27)
        x.F32(f.fScrollFactor).U8(f.bFollowsScroll ? 1 : 0);
    return x;
}

#endif
