/*
 * Shows an animation-preview object on the client: it plays one animation of its list on a skinned
 * instance and labels the object nearest the camera. The chunk read only stores data; the instance
 * is made by the first active Update() that finds services able to make one. From then on Update()
 * poses and advances it, Render() draws it, and NextAnimation() and PreviousAnimation() start
 * another controller on it. The list of all instances, filled by the constructor, is what
 * FindNearest() searches to pick the labelled one.
 */
#include "kelto/independent/entity/animation/kelto_cliententity_animpreviewobject.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ClientEntity_AnimPreviewObject::Kelto_ClientEntity_AnimPreviewObject(u32 uGuid)
    : Kelto_Entity(KeltoEntityClass_AnimPreviewObject, uGuid), Kelto_Entity_Renderable(KeltoEntityClass_AnimPreviewObject),
      m_pxAnimation(nullptr), m_uCurrentAnimation(0), m_bPaused(false), m_uControllerHashID(0)
{
    GetList().AddToList(this, true);
    AddToUpdatableList();
}

Kelto_ClientEntity_AnimPreviewObject::~Kelto_ClientEntity_AnimPreviewObject()
{
    // The instance belongs to this entity alone; deleting null is harmless if it was never made.
    delete m_pxAnimation;
    GetList().RemoveFromList(this);
}

Kelto_Entity_Client* Kelto_ClientEntity_AnimPreviewObject::CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ClientEntity_AnimPreviewObject* pxEntity = KELTO_NEW Kelto_ClientEntity_AnimPreviewObject(uGuid);
    pxEntity->ReadFromChunkStream(xStream);
    return pxEntity;
}

Kelto_HashedList<Kelto_ClientEntity_AnimPreviewObject>& Kelto_ClientEntity_AnimPreviewObject::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_AnimPreviewObject> s_xList(LOG2_BINS);
    return s_xList;
}

void Kelto_ClientEntity_AnimPreviewObject::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader xReader(xStream);
    xReader.ReadVersion(KELTO_ANIMPREVIEWOBJECT_VERSION, 0xFFFFFFFFu);
    // A chunk newer than version 3 is read with the version 3 layout.
    u32 uVersion = xReader.GetVersion();
    if (uVersion > KELTO_ANIMPREVIEWOBJECT_VERSION)
        uVersion = KELTO_ANIMPREVIEWOBJECT_VERSION;
    // The server's block: only the starting state and the blueprint matter here.
    Kelto_EntityEventTable xTable;
    // The server-entity block has to be passed over to reach the preview data behind it. Its
    // values are copied out before the table is freed.
    Kelto_Entity_Server::SkipChunkData(xStream, &xTable);
    SetActiveValue(xTable.m_ucState);
    SetBlueprintHash(xTable.m_uBlueprintHashID);
    SetBlueprintTypeHash(xTable.m_uBlueprintTypeHashID);
    xTable.Free();
    m_xData.Read(xStream, uVersion);
}

// Needs m_pxAnimation to be set, which its callers check.
void Kelto_ClientEntity_AnimPreviewObject::StartCurrentAnimation(f32 fTweenIn)
{
    // An index beyond the list, as with an empty one, gives hash 0 instead of reading out of
    // bounds.
    const u32 uHash =
        m_uCurrentAnimation < m_xData.m_xAnimationNames.size() ? m_xData.m_xAnimationNames[m_uCurrentAnimation].GetHashID() : 0;
    const u32 uController = m_pxAnimation->AddAnimation(START_FLAGS, 0, uHash, fTweenIn);
    // On failure the previous controller ID stays, so the timer keeps following that controller.
    if (uController == 0)
        return;
    m_uControllerHashID = uController;
    m_pxAnimation->Play(uController);
}

void Kelto_ClientEntity_AnimPreviewObject::Update()
{
    Kelto_Entity_Renderable::Update();
    // An inactive object neither creates its instance nor advances an existing one.
    if (!IsActive())
        return;
    if (!m_pxAnimation)
    {
        Kelto_AnimPreviewObject_Services* pxServices = Kelto_AnimPreviewObject_Services::Get();
        m_pxAnimation = pxServices ? pxServices->CreateAnimation(m_xData.m_xSkinHashes.empty() ? 0 : m_xData.m_xSkinHashes[0])
                                   : nullptr;
        // The next active frame tries again.
        if (!m_pxAnimation)
            return;
        // Slot 0 was filled by CreateAnimation(). The second bound keeps a longer list from the
        // chunk from going past the last skin slot.
        for (u32 u = 1; u < m_xData.m_xSkinHashes.size() && u < KELTO_ANIMATION_SKIN_COUNT; ++u)
            m_pxAnimation->SetSkin(m_xData.m_xSkinHashes[u], u);
        // No tween, since nothing was playing before.
        StartCurrentAnimation(0.0f);
    }
    m_pxAnimation->SetPositionAndOrientation(m_xData.m_xPosition, m_xData.m_xOrientation);
    // A step of 0 holds the pose while paused; the update itself still runs.
    m_pxAnimation->UpdateAndPlaySounds(m_bPaused ? 0.0f : -1.0f, true);
}

void Kelto_ClientEntity_AnimPreviewObject::NextAnimation()
{
    const u32 uCount = static_cast<u32>(m_xData.m_xAnimationNames.size());
    if (!m_pxAnimation || uCount == 0)
        return;
    // Wraps at the end: with 3 animations, index 2 goes to 0. The zero count was ruled out above,
    // as the remainder needs it.
    m_uCurrentAnimation = (m_uCurrentAnimation + 1) % uCount;
    StartCurrentAnimation(TWEEN_IN_SECONDS);
}

void Kelto_ClientEntity_AnimPreviewObject::PreviousAnimation()
{
    const u32 uCount = static_cast<u32>(m_xData.m_xAnimationNames.size());
    if (!m_pxAnimation || uCount == 0)
        return;
    // Wraps at the start and pulls in an index beyond the list: with 3 animations, 0 and 5 both
    // give 2, while 2 gives 1.
    m_uCurrentAnimation = m_uCurrentAnimation == 0 || m_uCurrentAnimation > uCount ? uCount - 1 : m_uCurrentAnimation - 1;
    StartCurrentAnimation(TWEEN_IN_SECONDS);
}

Kelto_Vector_3 Kelto_ClientEntity_AnimPreviewObject::GetTestPoint()
{
    Kelto_Vector_3 xPoint = m_xData.m_xPosition;
    Kelto_AnimPreviewObject_Services* pxServices = Kelto_AnimPreviewObject_Services::Get();
    Kelto_Bounding_Box xBox;
    // The centre is in the skin's own space, so it is rotated by the object's orientation before
    // being added. Without a loaded skin the plain position is used.
    if (m_pxAnimation && pxServices && !m_xData.m_xSkinHashes.empty() &&
        pxServices->GetSkinBoundingBox(m_xData.m_xSkinHashes[0], xBox))
        xPoint += xBox.GetCentre() * m_xData.m_xOrientation;
    return xPoint;
}

Kelto_ClientEntity_AnimPreviewObject* Kelto_ClientEntity_AnimPreviewObject::FindNearest(f32 fMaxDistance)
{
    Kelto_AnimPreviewObject_Services* pxServices = Kelto_AnimPreviewObject_Services::Get();
    Kelto_Vector_3 xCamera;
    if (!pxServices || !pxServices->GetCameraPosition(xCamera))
        return nullptr;
    Kelto_ClientEntity_AnimPreviewObject* pxNearest = nullptr;
    // Distances are compared squared, which saves the root. A limit of 10 becomes 100, and an
    // object at exactly 10 is not picked because the comparison is strict.
    f32 fNearest = fMaxDistance * fMaxDistance;
    Kelto_HashedList_It<Kelto_ClientEntity_AnimPreviewObject> xIt(&GetList(), true);
    for (; !xIt.IsFinished(); xIt.Next())
    {
        Kelto_ClientEntity_AnimPreviewObject* px = xIt.GetCurrent();
        if (!px->IsActive())
            continue;
        const f32 fSquared = (px->GetTestPoint() - xCamera).MagnitudeSquared();
        // Ties keep the one met first.
        if (fSquared < fNearest)
        {
            fNearest = fSquared;
            pxNearest = px;
        }
    }
    return pxNearest;
}

void Kelto_ClientEntity_AnimPreviewObject::FormatLabel(char* pcAnim, char* pcTimer)
{
    const char* szName = m_uCurrentAnimation < m_xData.m_xAnimationNames.size()
                             ? m_xData.m_xAnimationNames[m_uCurrentAnimation].GetString()
                             : "*UNKNOWN*";
    f32 fTimer = 0.0f;
    if (!m_pxAnimation || !m_pxAnimation->GetParametricTimer(m_uControllerHashID, fTimer))
        fTimer = 0.0f;
    // Both buffers must hold LABEL_LINE_SIZE characters; a longer name is cut to fit and still
    // terminated.
    std::snprintf(pcAnim, LABEL_LINE_SIZE, "Anim: %s", szName);
    std::snprintf(pcTimer, LABEL_LINE_SIZE, "Timer: %.3f", static_cast<double>(fTimer));
}

void Kelto_ClientEntity_AnimPreviewObject::Render()
{
    if (!IsActive())
        return;
    if (m_pxAnimation)
        m_pxAnimation->Render();
    // Each drawn object runs the search, and only the one that finds itself prints a label. A
    // match also proves that services are installed, since FindNearest() returns null without
    // them, so the pointer below is used unchecked.
    if (!m_pxAnimation || FindNearest(LABEL_DISTANCE) != this)
        return;
    Kelto_AnimPreviewObject_Services* pxServices = Kelto_AnimPreviewObject_Services::Get();
    Kelto_Vector_3 xPoint = m_xData.m_xPosition;
    Kelto_Bounding_Box xBox;
    // Moves the anchor by the box's full height along the object's own negative y axis, then 0.25
    // along the world's. An unrotated object at y = 10 with a box 2 high gets 10 - 2 - 0.25 =
    // 7.75.
    if (!m_xData.m_xSkinHashes.empty() && pxServices->GetSkinBoundingBox(m_xData.m_xSkinHashes[0], xBox))
        xPoint += Kelto_Vector_3(0.0f, -xBox.GetSize().y, 0.0f) * m_xData.m_xOrientation;
    xPoint.y -= 0.25f;
    Kelto_Vector_3 xScreen;
    // The depth test is needed beside the screen limits, because a point behind the camera can
    // still project inside them.
    if (!pxServices->ProjectToScreen(xPoint, xScreen) || xScreen.z <= 0.0f || xScreen.x < 0.0f || xScreen.x > 1.0f ||
        xScreen.y < 0.0f || xScreen.y > 1.0f)
        return;
    char acAnim[LABEL_LINE_SIZE];
    char acTimer[LABEL_LINE_SIZE];
    FormatLabel(acAnim, acTimer);
    pxServices->PrintLabel(xScreen.x, xScreen.y, acAnim, acTimer);
}

void Kelto_ClientEntity_AnimPreviewObject::RequestTextureStreaming()
{
    if (m_pxAnimation)
        m_pxAnimation->RequestTextures();
}

void Kelto_ClientEntity_AnimPreviewObject::GetLineOfSightAABB(Kelto_Bounding_Box& rxBox)
{
    // Until the instance exists the caller's box is left unchanged.
    if (m_pxAnimation)
        m_pxAnimation->GetBoundingBox(rxBox);
}
