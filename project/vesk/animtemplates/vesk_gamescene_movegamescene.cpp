/*
 * Adapts the registered templates and an owner's sequence handler to the interfaces that template
 * moves use. FindTemplate wraps a template in a TemplateView and caches it by ID; the move then
 * asks the view for entries, animations and root motion. Tags travel as a plain array: GetMetaTags
 * copies them out of the owner's context, and ToQuery turns them back into a query for each call
 * on a view. The views point at templates they do not own, so they are usable only while those
 * live.
 */
#include "project/vesk/animtemplates/vesk_gamescene_movegamescene.h"

#include <vector>

#include "kelto/independent/animation/kelto_animsequencecontext.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"


// Entry settings are copied once, in the constructor, so later changes to a template's entries do
// not show in an existing view. Lengths, animations and root motion are asked of the template on
// every call.
class Vesk_Gamescene_MoveGameScene::TemplateView : public Kelto_MoveAnimTemplate
{
    // A template entry in the form the moves read, with the entry it stands for.
    struct EntryView : public Kelto_MoveAnimTemplate_Entry
    {
        // Links the copy back to its source, which GetEntryAt and ChooseAnimation need to
        // translate in either direction.
        const Vesk_Gamescene_AnimTemplate_Entry* m_pxEntry = nullptr;
    };
    static EntryView MakeEntryView(const Vesk_Gamescene_AnimTemplate_Entry& xEntry)
    {
        EntryView x;
        x.m_pxEntry = &xEntry;
        x.uBlendType = xEntry.GetBlendType();
        x.fBlendIn = xEntry.GetBlendTime();
        x.fBlendOut = xEntry.GetBlendOutTime();
        x.uInCurve = xEntry.GetBlendInCurve();
        x.uOutCurve = xEntry.GetBlendOutCurve();
        x.fFactorMin = xEntry.GetRandomStartMin();
        x.fFactorMax = xEntry.GetRandomStartMax();
        x.bLoops = xEntry.IsLooping();
        x.bReversed = xEntry.HasFlag(Vesk_Gamescene_AnimTemplate_Entry::FLAG_NEGATED);
        x.bMirrored = xEntry.HasFlag(Vesk_Gamescene_AnimTemplate_Entry::FLAG_MIRRORED);
        return x;
    }

public:
    explicit TemplateView(const Vesk_Gamescene_AnimTemplate& xTemplate) : m_xTemplate(xTemplate)
    {
        // The vector is not changed after construction, so pointers returned by GetEntryAt stay
        // valid as long as the view does.
        m_axEntries.reserve(xTemplate.GetNumEntries());
        for (u32 u = 0; u < xTemplate.GetNumEntries(); ++u)
            m_axEntries.push_back(MakeEntryView(*xTemplate.GetEntry(u)));
    }
    const Vesk_Gamescene_AnimTemplate& GetTemplate() const { return m_xTemplate; }

    f32 GetDuration(const Kelto_MoveAnimTemplate_MetaTags& xTags) override
    {
        Kelto_MetaTag_Query xQuery;
        ToQuery(xTags, xQuery);
        return m_xTemplate.GetTotalLength(xQuery);
    }
    const Kelto_MoveAnimTemplate_Entry* GetEntryAt(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                                                   f32& rfOffset) override
    {
        Kelto_MetaTag_Query xQuery;
        ToQuery(xTags, xQuery);
        const Vesk_Gamescene_AnimTemplate_Entry* pxEntry = m_xTemplate.GetEntryAtTime(fSeconds, xQuery, rfOffset);
        // Finds the copy made from the template's entry. A null entry matches none, as every copy
        // holds a real address, and so gives null.
        for (const EntryView& x : m_axEntries)
            if (x.m_pxEntry == pxEntry)
                return &x;
        return nullptr;
    }
    u32 ChooseAnimation(const Kelto_MoveAnimTemplate_Entry& xEntry, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                        u32 uOwnerGuid) override
    {
        const Vesk_Gamescene_AnimTemplate_Entry* pxEntry = nullptr;
        // Matches by address, so xEntry must be the very object GetEntryAt returned from this
        // view. A copy, or an entry of another view, gives 0. Comparing this way avoids casting an
        // entry that may not be an EntryView.
        for (const EntryView& x : m_axEntries)
            if (&x == &xEntry)
                pxEntry = x.m_pxEntry;
        if (!pxEntry)
            return 0;
        Kelto_MetaTag_Query xQuery;
        ToQuery(xTags, xQuery);
        return pxEntry->ResolveAnimHashID(xQuery, uOwnerGuid);
    }
    bool GetRootTransform(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags, Kelto_AVector3* pxPosition,
                          Kelto_Quat& rxOrientation) override
    {
        Kelto_MetaTag_Query xQuery;
        ToQuery(xTags, xQuery);
        Kelto_Vector_3 xMove(0.0f, 0.0f, 0.0f);
        // The movement starts from zero, but the rotation is handed on with whatever value the
        // caller put in rxOrientation.
        const bool bResult = m_xTemplate.AccumulateMovement(fSeconds, xQuery, xMove, rxOrientation);
        // The position is optional and is written even when the result is false, unlike the
        // velocities below.
        if (pxPosition)
            *pxPosition = Kelto_AVector3(xMove.x, xMove.y, xMove.z);
        return bResult;
    }
    bool GetRootVelocity(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags, Kelto_AVector3& rxVelocity) override
    {
        Kelto_MetaTag_Query xQuery;
        ToQuery(xTags, xQuery);
        Kelto_Vector_3 xVelocity(0.0f, 0.0f, 0.0f);
        // On failure rxVelocity keeps the caller's value, because the template writes to a local
        // vector first.
        if (!m_xTemplate.GetVelocityAtTime(fSeconds, xQuery, xVelocity))
            return false;
        rxVelocity = Kelto_AVector3(xVelocity.x, xVelocity.y, xVelocity.z);
        return true;
    }
    bool GetRootAngularVelocity(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags, Kelto_AVector3& rxAxis,
                                f32& rfRate) override
    {
        Kelto_MetaTag_Query xQuery;
        ToQuery(xTags, xQuery);
        Kelto_Vector_3 xAxis(0.0f, 1.0f, 0.0f);
        // Only the axis goes through a local; rfRate is passed straight to the template, so do not
        // rely on it being unchanged after a failure.
        if (!m_xTemplate.GetAngularVelocityAtTime(fSeconds, xQuery, xAxis, rfRate))
            return false;
        rxAxis = Kelto_AVector3(xAxis.x, xAxis.y, xAxis.z);
        return true;
    }

private:
    const Vesk_Gamescene_AnimTemplate& m_xTemplate;
    std::vector<EntryView> m_axEntries;
};

Vesk_Gamescene_MoveGameScene::Vesk_Gamescene_MoveGameScene() {}
Vesk_Gamescene_MoveGameScene::~Vesk_Gamescene_MoveGameScene() {}

void Vesk_Gamescene_MoveGameScene::ToQuery(const Kelto_MoveAnimTemplate_MetaTags& xTags, Kelto_MetaTag_Query& rxQuery)
{
    // Overwrites any earlier query. Tags keep their order and their fallback modes, and those
    // beyond the smallest of the three limits are dropped, which keeps both arrays within bounds.
    rxQuery.uNumElements = 0;
    for (u32 u = 0; u < xTags.uCount && u < Kelto_MoveAnimTemplate_MetaTags::uMAX_TAGS && u < KELTO_METATAG_QUERY_MAX_SIZE; ++u)
        rxQuery.axElements[rxQuery.uNumElements++] = Kelto_MetaTag_QueryElement(xTags.auTags[u], xTags.auModes[u]);
}

Kelto_MoveAnimTemplate* Vesk_Gamescene_MoveGameScene::FindTemplate(u32 uTemplateID)
{
    const Vesk_Gamescene_AnimTemplate* pxTemplate = Vesk_Gamescene_AnimTemplate_System::GetTemplate(uTemplateID);
    if (!pxTemplate)
        return nullptr;
    // Indexing the map adds an empty slot for a new ID. The view is rebuilt when the ID now leads
    // to a different template object, which invalidates the view pointer returned before.
    // Otherwise repeated calls return the same view, which the map owns.
    std::unique_ptr<TemplateView>& rpxView = m_xViews[uTemplateID];
    if (!rpxView || &rpxView->GetTemplate() != pxTemplate)
        rpxView.reset(new TemplateView(*pxTemplate));
    return rpxView.get();
}

void Vesk_Gamescene_MoveGameScene::GetMetaTags(Kelto_ClientEntity_PhysicalObject& rxOwner,
                                               Kelto_MoveAnimTemplate_MetaTags& rxTags)
{
    Kelto_AnimSequenceContext xContext;
    rxOwner.GetAnimSequenceContext(xContext);
    // Elements past uMAX_TAGS are left out, so ToQuery may later rebuild a shorter query than the
    // owner's own.
    rxTags.uCount = 0;
    for (u32 u = 0; u < xContext.m_xQuery.uNumElements && u < Kelto_MoveAnimTemplate_MetaTags::uMAX_TAGS; ++u)
    {
        rxTags.auTags[rxTags.uCount] = xContext.m_xQuery.axElements[u].uTagHash;
        rxTags.auModes[rxTags.uCount] = xContext.m_xQuery.axElements[u].uFallbackMode;
        ++rxTags.uCount;
    }
}

bool Vesk_Gamescene_MoveGameScene::HasSequenceHandler(Kelto_ClientEntity_PhysicalObject& rxOwner)
{
    return rxOwner.GetAnimSequenceHandler() != nullptr;
}

bool Vesk_Gamescene_MoveGameScene::IsSequenceHandlerFree(Kelto_ClientEntity_PhysicalObject& rxOwner)
{
    const Vesk_GS2_AnimSequenceData_Handler* pxHandler = rxOwner.GetAnimSequenceHandler();
    // A handler must exist and be neither finished nor updating. No handler gives false, as does a
    // finished one, so false alone does not mean that a sequence is being updated.
    return pxHandler && !pxHandler->IsFinished() && !pxHandler->IsUpdating();
}

u32 Vesk_Gamescene_MoveGameScene::GetSequenceGroup(Kelto_ClientEntity_PhysicalObject& rxOwner, Kelto_MoveAnimation&)
{
    Vesk_GS2_AnimSequenceData_Handler* pxHandler = rxOwner.GetAnimSequenceHandler();
    Kelto_AnimationController_Group* pxGroup = pxHandler ? pxHandler->GetOrCreateGroup(true) : nullptr;
    // 0 stands for either no handler or no group.
    return pxGroup ? pxGroup->GetHashID() : 0;
}

void Vesk_Gamescene_MoveGameScene::OnTemplateMoveEnded(Kelto_ClientEntity_PhysicalObject&, f32)
{
    // The player reads whether the game-scene move runs from the owner's movement system every
    // update, so an ended move needs nothing more of it.
}

void Vesk_Gamescene_MoveGameScene::StartFaceAnimation(u32 uOwnerGuid, u32 uAnimHash)
{
    // The face animation of the body animation's hash accompanies it, when the owner has a face.
    Kelto_FacialAnimation_AnimationHandler* pxHandler = Kelto_FacialAnimation_AnimationHandler::FindByGUID(uOwnerGuid);
    // The owner's handler is tested first, so an owner without one costs no animation search. A
    // body animation with no face animation under its hash is passed over silently.
    if (pxHandler && Kelto_FacialAnimation_System::FindFaceAnimation(uAnimHash))
        pxHandler->PlayFaceAnimation(uAnimHash, false);
}

void Vesk_Gamescene_MoveGameScene::Clear()
{
    // Destroys every view, so no move may still hold a pointer from FindTemplate or GetEntryAt.
    // Later calls to FindTemplate build new views on demand.
    m_xViews.clear();
}

Vesk_Gamescene_MoveGameScene& Vesk_Gamescene_MoveGameScene::Get()
{
    // Built on the first call and shared by all callers, so the view cache is common to every
    // owner.
    static Vesk_Gamescene_MoveGameScene s_xGameScene;
    return s_xGameScene;
}
