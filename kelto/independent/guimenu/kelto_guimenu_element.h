#ifndef KELTO_GUIMENU_ELEMENT_H
#define KELTO_GUIMENU_ELEMENT_H

// The base of the passive objects of a menu tree (images, texts, status texts, videos, paths,
// models and custom drawings): they draw, or lay their children out, but take no input. An
// element adds to the root object its own draw operation given the render state mask and its
// screen rectangle, the answers to a page's initialise and deinitialise notifications, and a
// small block in the menu data (the element block, read after the root block).
//
// Threads: read on the thread that reads the data file (under the GUI lock); updated and
// drawn on the main thread.

#include "kelto/independent/guimenu/kelto_guimenu_root.h"

class Kelto_GUIMenu_Element_Base : public Kelto_GUIMenu_Root
{
public:
    static constexpr u32 HIGHEST_ELEMENT_VERSION = 5;
    // Notification types an element answers itself.
    static constexpr u32 NOTIFY_MENU_PAGE_INIT = 7;
    static constexpr u32 NOTIFY_MENU_PAGE_DEINIT = 8;
    // The size flags an old element block gives for its byte's bit 0.
    static constexpr u8 LEGACY_SIZE_FLAGS = SIZE_WIDTH_FOLLOWS_WIDTH | SIZE_HEIGHT_FOLLOWS_HEIGHT;

    // Every state bit set: an element starts in every state.
    Kelto_GUIMenu_Element_Base();
    ~Kelto_GUIMenu_Element_Base() override;

    // Nothing while hidden; otherwise the element's own draw with the render flags added.
    void Render(u32 uState) override;
    void Reset() override;
    // The root's copy and the clip flag (not the render flags, which only code sets).
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    // Types 7 and 8 (low 16 bits) go to OnMenuPageInit and OnMenuPageDeInit; others are not handled.
    bool HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    // The root block, then the element block. False when either could not be read whole or the
    // element block's version is above 5: the kind's own fields could not be placed.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    // Offered to this element (its answer ignored), then to each child until one handles it.
    bool Whisper(Kelto_Message_GUIMenu_Notify* pxNotify) override;

    // The element's draw: the render state mask and its screen rectangle.
    virtual void Render(u32 uState, const Kelto_Rect& xRect) = 0;
    // True when handled; false here.
    virtual bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify);

    u32 GetRenderFlags() const { return m_uRenderFlags; }
    void SetRenderFlags(u32 uFlags) { m_uRenderFlags = uFlags; }
    // The element's own state bits are its render flags: sets or clears these bits, so that its
    // modifiers react to a state its owner gives it (a list box's arrows and scroll bar).
    void SetOwnStateBit(u32 uBits, bool bSet) { m_uRenderFlags = bSet ? (m_uRenderFlags | uBits) : (m_uRenderFlags & ~uBits); }
    bool IsClippedToParent() const { return m_bClipToParent; }
    void SetClipToParent(bool bClip) { m_bClipToParent = bClip; }

private:
    // Extra render state bits OR'ed into every draw of this element; set only by code.
    u32 m_uRenderFlags = 0;
    // Images and texts cut themselves to the clip rectangle their parent chain gives.
    bool m_bClipToParent = false;
};

#endif
