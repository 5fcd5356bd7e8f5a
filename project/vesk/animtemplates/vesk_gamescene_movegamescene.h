#ifndef VESK_GAMESCENE_MOVEGAMESCENE_H
#define VESK_GAMESCENE_MOVEGAMESCENE_H

// The registered templates and the owners' sequence players as the template
// moves see them.

#include <map>
#include <memory>

#include "kelto/independent/entity/physicalobject/moves/kelto_moveanimation.h"

class Vesk_Gamescene_AnimTemplate;
class Kelto_MetaTag_Query;

class Vesk_Gamescene_MoveGameScene : public Kelto_MoveGameScene
{
public:
    Vesk_Gamescene_MoveGameScene();
    ~Vesk_Gamescene_MoveGameScene() override;

    Kelto_MoveAnimTemplate* FindTemplate(u32 uTemplateID) override;
    void GetMetaTags(Kelto_ClientEntity_PhysicalObject& rxOwner, Kelto_MoveAnimTemplate_MetaTags& rxTags) override;
    bool HasSequenceHandler(Kelto_ClientEntity_PhysicalObject& rxOwner) override;
    bool IsSequenceHandlerFree(Kelto_ClientEntity_PhysicalObject& rxOwner) override;
    u32 GetSequenceGroup(Kelto_ClientEntity_PhysicalObject& rxOwner, Kelto_MoveAnimation& rxAnimation) override;
    void OnTemplateMoveEnded(Kelto_ClientEntity_PhysicalObject& rxOwner, f32 fBlendOut) override;
    void StartFaceAnimation(u32 uOwnerGuid, u32 uAnimHash) override;

    // The views of templates die with the templates: the template system's shutdown calls this.
    void Clear();

    static Vesk_Gamescene_MoveGameScene& Get();
    static void ToQuery(const Kelto_MoveAnimTemplate_MetaTags& xTags, Kelto_MetaTag_Query& rxQuery);

private:
    class TemplateView;
    std::map<u32, std::unique_ptr<TemplateView>> m_xViews;
};

#endif
