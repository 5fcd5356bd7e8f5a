/*
 * Implements what the controller kinds share: the links of the sibling chain, the flags, the reply
 * to override messages and the debug line. In the chain a controller points to the blend after it
 * and to the tween before it, and each blend points to both its neighbours, so a change of link
 * has to be made at both ends. Replacing a link or changing a root-motion flag is reported to the
 * owning animation, if there is one. Destruction takes the whole rest of the chain with it.
 */
#include "kelto/independent/animation/kelto_animationcontroller.h"

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"

Kelto_AnimationController::Kelto_AnimationController(u32 uHashID, u32 uFlags, u32 uPriority)
    : m_szName(nullptr),
      m_pxOwner(nullptr),
      m_uHashID(uHashID),
      m_uParentHashID(0),
      m_uFlags(uFlags),
      m_uPriority(uPriority),
      m_pxBlend(nullptr),
      m_pxTween(nullptr)
{
}

Kelto_AnimationController::~Kelto_AnimationController()
{
    // The blend before this controller outlives it, so its next pointer must be cleared or it
    // would point at freed memory. The comparison leaves alone a blend that has already been
    // linked to another controller.
    if (m_pxTween && m_pxTween->GetNextController() == this)
        m_pxTween->SetNextController(nullptr);
    m_pxTween = nullptr;
    // Forward along the chain, one link at a time: a long chain never recurses.
    Kelto_AnimationBlend* pxBlend = m_pxBlend;
    // Each link is cut before its object is deleted, so that the destructors called below find no
    // neighbours to delete in their turn. For A, blend, B, blend, C, deleting A frees the first
    // blend, B, the second blend and C in that order.
    m_pxBlend = nullptr;
    while (pxBlend)
    {
        Kelto_AnimationController* pxNext = pxBlend->GetNextController();
        pxBlend->SetPreviousController(nullptr);
        pxBlend->SetNextController(nullptr);
        delete pxBlend;
        if (!pxNext)
            break;
        pxNext->m_pxTween = nullptr;
        // The following blend is read and detached from pxNext before pxNext is deleted;
        // afterwards it could no longer be reached.
        pxBlend = pxNext->m_pxBlend;
        pxNext->m_pxBlend = nullptr;
        delete pxNext;
    }
}

void Kelto_AnimationController::SetFlags(u32 uFlags)
{
    const u32 uRootFlags = KACA_FLAG_ROOT_VELOCITY | KACA_FLAG_ROOT_ANGULAR_VELOCITY | KACA_FLAG_ROOT_TRANSFORM;
    // The exclusive or leaves the bits that differ, so setting the same root flags again reports
    // nothing. The report is made while m_uFlags still holds the old value.
    if (((m_uFlags ^ uFlags) & uRootFlags) && m_pxOwner)
        m_pxOwner->GetControllerData().RootFlagsChanged();
    m_uFlags = uFlags;
}

void Kelto_AnimationController::Enable()
{
    // Changes the bit directly and not through SetFlags; the enabled bit isn't a root-motion flag,
    // so there is nothing to report.
    m_uFlags |= KAC_FLAG_ENABLED;
}

void Kelto_AnimationController::Disable()
{
    m_uFlags &= ~KAC_FLAG_ENABLED;
}

bool Kelto_AnimationController::TakeOverrideMessage(u32 uMessage, bool& rbFinish)
{
    rbFinish = false;
    // Message 3 is declined when neither flag is set. Message 4 is then still taken, with true
    // returned, but nothing is marked and rbFinish stays false.
    if (uMessage == KAC_MESSAGE_FINISH_WHEN_FLAGGED &&
        !(m_uFlags & (KAC_FLAG_DESTROY_WHEN_FINISHED | KAC_FLAG_FINISH_WHEN_OVERRIDDEN)))
        return false;
    if (m_uFlags & (KAC_FLAG_DESTROY_WHEN_FINISHED | KAC_FLAG_FINISH_WHEN_OVERRIDDEN))
    {
        // A controller that was to finish when overridden is from here on also one to destroy when
        // finished, so finishing it leads to its removal.
        m_uFlags |= KAC_FLAG_DESTROY_WHEN_FINISHED;
        rbFinish = true;
    }
    return true;
}

void Kelto_AnimationController::ReplaceBlend(Kelto_AnimationBlend* pxNewBlend)
{
    KELTO_ASSERT(pxNewBlend, "No replacement blend");
    if (!pxNewBlend)
        return;
    // With no blend to replace there is no next sibling to lead to. The new blend was handed over,
    // so it is deleted here, and the caller must not use the pointer after the call. Its links are
    // cleared first so that no controller goes with it.
    if (!m_pxBlend)
    {
        KELTO_ASSERT(!pxNewBlend->GetNextController() && !pxNewBlend->GetPreviousController(),
                     "Expected replacement blend to be unconnected to any controllers");
        pxNewBlend->SetNextController(nullptr);
        pxNewBlend->SetPreviousController(nullptr);
        delete pxNewBlend;
        return;
    }
    // The next controller has to be read first, since the links are cleared before the delete.
    // Were they left in place, the old blend would take the later siblings with it.
    Kelto_AnimationController* pxNext = m_pxBlend->GetNextController();
    m_pxBlend->OnDetach();
    m_pxBlend->SetNextController(nullptr);
    m_pxBlend->SetPreviousController(nullptr);
    delete m_pxBlend;
    pxNewBlend->SetPreviousController(this);
    pxNewBlend->SetNextController(pxNext);
    m_pxBlend = pxNewBlend;
    if (pxNext)
        pxNext->m_pxTween = pxNewBlend;
    if (m_pxOwner)
        m_pxOwner->GetControllerData().LinksChanged();
}

// The mirror image of ReplaceBlend, called on the controller after the link: the previous
// controller becomes the owner of the new blend through its m_pxBlend. The same hand-over holds,
// so a controller without a tween deletes the blend it is given.
void Kelto_AnimationController::ReplaceTween(Kelto_AnimationBlend* pxNewBlend)
{
    KELTO_ASSERT(pxNewBlend, "No replacement blend");
    if (!pxNewBlend)
        return;
    if (!m_pxTween)
    {
        KELTO_ASSERT(!pxNewBlend->GetNextController() && !pxNewBlend->GetPreviousController(),
                     "Expected replacement blend to be unconnected to any controllers");
        pxNewBlend->SetNextController(nullptr);
        pxNewBlend->SetPreviousController(nullptr);
        delete pxNewBlend;
        return;
    }
    Kelto_AnimationController* pxPrevious = m_pxTween->GetPreviousController();
    m_pxTween->OnDetach();
    m_pxTween->SetNextController(nullptr);
    m_pxTween->SetPreviousController(nullptr);
    delete m_pxTween;
    pxNewBlend->SetPreviousController(pxPrevious);
    pxNewBlend->SetNextController(this);
    m_pxTween = pxNewBlend;
    if (pxPrevious)
        pxPrevious->m_pxBlend = pxNewBlend;
    if (m_pxOwner)
        m_pxOwner->GetControllerData().LinksChanged();
}

void Kelto_AnimationController::PrintLine(u32& ruLine, u32 uIndent, u32 uColour, const char* szLogFile,
                                          const char* szFullLine, const char* szShortLine) const
{
    // A log line gets the full text and leaves ruLine alone; a debug text line gets the full or
    // short text by the global setting and moves ruLine on by one. The cast to int below lets an
    // indent of 0 become column -2 where unsigned arithmetic would wrap.
    if (szLogFile)
    {
        Kelto_StringBuffer<512> xLine;
        for (u32 u = 0; u < uIndent; ++u)
            xLine.AppendFormat("%s", " ");
        xLine.AppendFormat("%s\n", szFullLine);
        Kelto_LogFile_Printf(szLogFile, "%s", xLine.GetString());
        return;
    }
    // The debug text hook draws nothing on this server; the line's place is its column and row.
    Kelto_DebugText_Printf(static_cast<int>(uIndent) - 2, static_cast<int>(ruLine), uColour, 0, "%s",
                           Kelto_Animation_System::GetFullDebugInfo() ? szFullLine : szShortLine);
    ++ruLine;
}

void Kelto_AnimationController::DebugPrint(u32& ruLine, u32& ruIndent, f32&, const Kelto_AnimationController_Group*,
                                           const char* szLogFile) const
{
    Kelto_StringBuffer<256> xFull;
    Kelto_StringBuffer<256> xShort;
    if (m_szName)
    {
        xFull.AppendFormat("Controller: Pri %d, Controller 0x%08x \"%s\"", (int)m_uPriority, m_uHashID, m_szName);
        xShort.AppendFormat("Controller: \"%s\"", m_szName);
    }
    else
    {
        xFull.AppendFormat("Controller: Pri %d, Controller 0x%08x", (int)m_uPriority, m_uHashID);
        xShort.AppendFormat("Controller: 0x%08x", m_uHashID);
    }
    PrintLine(ruLine, ruIndent, 0xffffffffu, szLogFile, xFull.GetString(), xShort.GetString());
}
