#ifndef KELTO_CLIENTENTITY_ANIMPREVIEWOBJECT_H
#define KELTO_CLIENTENTITY_ANIMPREVIEWOBJECT_H

// Shows a model at a placed spot looping one of a list of named animations; a viewer
// flying the debug camera near one steps through the list, pauses it, and reads the
// playing name and play position in a label above the model.

#include "kelto/independent/entity/animation/kelto_animpreviewobject_data.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"

template <class T> class Kelto_HashedList;

class Kelto_ClientEntity_AnimPreviewObject : public Kelto_Entity_Renderable
{
public:
    static const u32 LOG2_BINS = 5;
    static const u32 START_FLAGS = Kelto_AnimPreviewObject_Animation::FLAG_LOOPED | 1u;
    static constexpr f32 TWEEN_IN_SECONDS = 0.1f;
    static constexpr f32 LABEL_DISTANCE = 8.0f;
    static const u32 LABEL_LINE_SIZE = 256;

    explicit Kelto_ClientEntity_AnimPreviewObject(u32 uGuid);
    ~Kelto_ClientEntity_AnimPreviewObject() override;

    static Kelto_Entity_Client* CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream);
    static Kelto_HashedList<Kelto_ClientEntity_AnimPreviewObject>& GetList();
    // The active preview object nearest the current camera, closer than the distance.
    static Kelto_ClientEntity_AnimPreviewObject* FindNearest(f32 fMaxDistance);

    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Render() override;
    void RequestTextureStreaming() override;
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override;

    void NextAnimation();
    void PreviousAnimation();
    void TogglePause() { m_bPaused = !m_bPaused; }

    // The label's two lines, each of LABEL_LINE_SIZE bytes: "Anim: <name>" and "Timer: <play position>".
    void FormatLabel(char* pcAnim, char* pcTimer);

    const Kelto_AnimPreviewObject_Data& GetData() const { return m_xData; }
    Kelto_AnimPreviewObject_Animation* GetAnimation() const { return m_pxAnimation; }
    u32 GetCurrentAnimation() const { return m_uCurrentAnimation; }
    u32 GetControllerHashID() const { return m_uControllerHashID; }
    bool IsPaused() const { return m_bPaused; }

private:
    void StartCurrentAnimation(f32 fTweenIn);
    Kelto_Vector_3 GetTestPoint();

    Kelto_AnimPreviewObject_Data m_xData;
    Kelto_AnimPreviewObject_Animation* m_pxAnimation;
    u32 m_uCurrentAnimation;
    bool m_bPaused;
    u32 m_uControllerHashID;
};

#endif
