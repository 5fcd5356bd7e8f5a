#ifndef KELTO_GUIMENU_ELEMENTTESTSUPPORT_H
#define KELTO_GUIMENU_ELEMENTTESTSUPPORT_H

// What the tests of GUI elements share: a writer of the element block as the editing tool
// stores each version, and the header of an object in a child list.

#include <vector>

#include "kelto/independent/guimenu/kelto_guimenu_element.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/pc-cli/rendering/kelto_platform_renderhooks.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_roottestsupport.h"

// Every quad handed to the platform while it lives, as it was handed.
class Kelto_TestGUIQuadRecorder
{
public:
    Kelto_TestGUIQuadRecorder()
    {
        Quads().clear();
        Platform_SetDrawQuadObserver(&Observe);
    }
    ~Kelto_TestGUIQuadRecorder() { Platform_SetDrawQuadObserver(nullptr); }
    Kelto_TestGUIQuadRecorder(const Kelto_TestGUIQuadRecorder&) = delete;
    Kelto_TestGUIQuadRecorder& operator=(const Kelto_TestGUIQuadRecorder&) = delete;

    static std::vector<Kelto_Primitive_Render_Quad>& Quads()
    {
        static std::vector<Kelto_Primitive_Render_Quad> s_axQuads;
        return s_axQuads;
    }
    std::vector<Kelto_Primitive_Render_Quad> Take()
    {
        std::vector<Kelto_Primitive_Render_Quad> ax;
        ax.swap(Quads());
        return ax;
    }

private:
    static void Observe(const void* pxQuad) { Quads().push_back(*static_cast<const Kelto_Primitive_Render_Quad*>(pxQuad)); }
};

// A parent that gives its children a clip rectangle.
class Kelto_TestGUIClippingParent : public Kelto_TestGUIObject
{
public:
    explicit Kelto_TestGUIClippingParent(const Kelto_Rect& xClip) : m_xClip(xClip) {}
    bool GetClipRect(Kelto_Rect& rxRect) const override
    {
        rxRect = m_xClip;
        return true;
    }
    Kelto_Rect m_xClip;
};

struct Kelto_TestGUIElementFields
{
    u32 uVersion = 5;
    // Versions 0 to 3.
    f32 fWidth = 100.0f;
    f32 fHeight = 50.0f;
    // Versions 1 and 2.
    u8 ucSizeByte = 0;
    // Version 5 on.
    bool bClip = false;
};

inline Kelto_TestBytes Kelto_TestGUIElementBlock(const Kelto_TestGUIElementFields& f)
{
    Kelto_TestBytes x;
    x.U32(f.uVersion);
    if (f.uVersion < 4)
        x.F32(f.fWidth).F32(f.fHeight);
    if (f.uVersion == 1 || f.uVersion == 2)
        x.U8(f.ucSizeByte).U32(0).U32(0);
    if (f.uVersion >= 5)
        x.U8(f.bClip ? 1 : 0);
    return x;
}

// The root block and the element block of an element.
inline Kelto_TestBytes Kelto_TestGUIElementHead(const Kelto_TestGUIRootFields& xRoot = {},
                                                const Kelto_TestGUIElementFields& xElement = {})
{
    return Kelto_TestBytes().Bytes(Kelto_TestGUIRootBlock(xRoot).Get()).Bytes(Kelto_TestGUIElementBlock(xElement).Get());
}

// An element class with its authored and screen rectangles set directly.
template <class T> class Kelto_TestGUIPlaced : public T
{
public:
    void Place(const Kelto_Rect& xRect, const Kelto_Rect* pxScreen = nullptr)
    {
        T::SetRect(xRect);
        T::SetScreenRect(pxScreen ? *pxScreen : xRect);
    }
};

// An object of a child list: its class version and type, then its blocks.
inline Kelto_TestBytes Kelto_TestGUIObjectHeader(u32 uType, u32 uClassVersion)
{
    return Kelto_TestBytes().U32(uClassVersion).U32(uType);
}

#endif
