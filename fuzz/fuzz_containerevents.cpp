// Reads arbitrary bytes as the event list of a container collection (list version, count, then
// stored events whose condition and action records go through the class factories: the container
// conditions and actions among them) behind a fixed collection head, with a health part and two
// child collections after it. Each event read is copied, asked where it applies and written back
// and read again; the collection is then built into a server instance tree whose collections make
// their caches and raise them a few times, with input changes, health changes and a finished
// mesh animation in between, against a context that names no container entity (so actions that
// need one stop) and then against an empty one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerevent.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

namespace
{
const u32 ROOT = 0x51A7B080u;
const u32 INNER = 0x51A7B081u;
const u32 HEALTH = 0x51A7B082u;
const u32 MESH = 0x51A7B083u;
const u32 WHOLE = 0x51A7B084u;
const u32 BROKEN = 0x51A7B085u;
const u32 BANK = 0x51A7B08Eu;
const u32 MAX_RAISES = 6;

kelto_fuzz::Clock g_xClock;

class Owner : public Kelto_ServerContainerInstance_Owner
{
public:
    u32 GetOwnerGUID() const override { return 999; }
    bool IsOwnerActive() const override { return true; }
    Kelto_EventContextCollection* GetOwnerEventContext() override { return m_pxContext; }
    bool SetPartLinkBlocks(Kelto_ServerContainerInstance&, bool) override { return true; }
    Kelto_EventContextCollection* m_pxContext = nullptr;
};

// The collection record: its head, the event bytes, then no mesh list and a two-state machine.
std::vector<u8> Collection(u32 uHash, const std::vector<u32>& auChildren, const std::vector<u8>& aucEvents)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u << 1u << (u32)auChildren.size();
        for (u32 u : auChildren)
            s << u;
        for (u8 uc : aucEvents)
            s << uc;
        s << 1u << 1u << MESH;
        s << (s32)1 << 2u << 1u;
        for (u32 uState : {WHOLE, BROKEN})
        {
            s << (s32)2 << uState << (u32)auChildren.size();
            for (u32 u : auChildren)
                s << u << Kelto_ContainerState::GetOnStateHash() << 0u;
            s << (uState == WHOLE ? 1u : 0u);
            if (uState == WHOLE)
                s << BROKEN << 50.0f;
        }
        s << (s32)1 << uHash << 0u;
    });
}

bool AddCollection(u32 uHash, const std::vector<u32>& auChildren, const std::vector<u8>& aucEvents)
{
    Kelto_Container* px = Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Collection);
    if (!px)
        return false;
    const std::vector<u8> auc = Collection(uHash, auChildren, aucEvents);
    bool bRead = false;
    kelto_fuzz::ReadInChunk(auc.data(), auc.size(), [&](Kelto_Chunk_Stream& s) { bRead = px->ReadFromChunkStream(s); });
    px->SetHash(uHash);
    px->SetDefinitionVersion(1);
    if (bRead && Kelto_Container_System::AddContainer(px))
        return true;
    delete px;
    return false;
}

void AddPart(u32 uClassification, u32 uHash)
{
    Kelto_Container* px = Kelto_ContainerRegistry::CreateContainer(uClassification);
    px->SetHash(uHash);
    px->SetDefinitionVersion(1);
    if (!Kelto_Container_System::AddContainer(px))
        delete px;
}

std::vector<u8> EventList(const std::vector<Kelto_Event*>& apxEvents)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << 1u << (u32)apxEvents.size();
        for (const Kelto_Event* px : apxEvents)
            px->WriteToChunkStream(s);
    });
}

void WriteSeeds()
{
    std::vector<Kelto_Event*> apx;
    auto Add = [&](Kelto_EventCondition* pxCondition, Kelto_EventAction* pxAction) {
        apx.push_back(new Kelto_Event);
        apx.back()->SetCondition(pxCondition);
        apx.back()->SetAction(pxAction);
    };
    auto* pxOwn = new Kelto_EventCondition_ContainerCollectionStateChangedTo;
    pxOwn->SetTargetState(BROKEN);
    auto* pxDamage = new Kelto_EventAction_ContainerCollectionApplyDamageTo;
    pxDamage->SetDamageRange(1.0f, 5.0f);
    Add(pxOwn, pxDamage);
    auto* pxParent = new Kelto_EventCondition_ContainerCollectionParentStateChangedTo;
    pxParent->SetTargetState(BROKEN);
    Add(pxParent, new Kelto_EventAction_ContainerCollectionApplyDamageToParent);
    auto* pxChild = new Kelto_EventCondition_ContainerCollectionChildStateChangedTo;
    pxChild->SetTargetState(WHOLE);
    pxChild->SetOtherHash(INNER);
    auto* pxChildDamage = new Kelto_EventAction_ContainerCollectionApplyDamageToChild;
    const u32 auHashes[] = {INNER, HEALTH, 0x51A7B08Fu};
    pxChildDamage->SetChildHashes(auHashes, 3);
    Add(pxChild, pxChildDamage);
    auto* pxMesh = new Kelto_EventCondition_ContainerMeshAnimFinished;
    pxMesh->SetMeshHash(MESH);
    auto* pxEffect = new Kelto_EventAction_ContainerAttachmentPlayOneshotPFX;
    pxEffect->Set(MESH, 0x51A7B08Du, true);
    Add(pxMesh, pxEffect);
    auto* pxMessages = new Kelto_EventAction_ContainerEntitySendMessages;
    pxMessages->SetEventID(7);
    Add(nullptr, pxMessages);
    auto* pxInputs = new Kelto_EventAction_ContainerCollectionChangeInputState;
    Kelto_Container_InputState xInputs(BROKEN);
    pxInputs->Set(xInputs, false);
    Add(nullptr, pxInputs);
    kelto_fuzz::WriteSeed("all_ten", EventList(apx));
    for (u32 u = 0; u < apx.size(); ++u)
        kelto_fuzz::WriteSeed(("event_" + std::to_string(u)).c_str(), EventList({apx[u]}));
    for (Kelto_Event* px : apx)
        delete px;
}

void UseEvents(const Kelto_Container_Collection& xDefinition)
{
    const Kelto_Collection_Vector<Kelto_Event>& xEvents = xDefinition.GetEvents();
    const Kelto_EventContextCollection xServer(KELTO_EVENTCONTEXT_FLAG_SERVER);
    const Kelto_EventContextCollection xClient(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    for (u32 u = 0; u < xEvents.GetSize(); ++u)
    {
        Kelto_Event xCopy(xEvents[u]);
        xCopy.CanCreateCache(xServer);
        xCopy.CanCreateCache(xClient);
        const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xCopy.WriteToChunkStream(s); });
        Kelto_Event xReread;
        kelto_fuzz::RequireEqualRewrite(
            aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.ReadFromChunkStream(s); },
            [&](Kelto_Chunk_Stream& s) { xReread.WriteToChunkStream(s); });
    }
}

void RaiseTree()
{
    Owner xOwner;
    Kelto_ServerContainerInstanceContext xContext(&xOwner);
    Kelto_ServerContainerInstance* pxRoot = Kelto_Container_System::CreateServerInstance(ROOT, &xContext, nullptr);
    if (!pxRoot)
        return;
    Kelto_EventContextCollection xEntries(KELTO_EVENTCONTEXT_FLAG_SERVER);
    Kelto_EventContext_ServerContainerEntity* pxEntity = nullptr;
    Kelto_EventContext_ServerContainerInstanceRoot* pxRootEntry = nullptr;
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    Kelto_EventContext_ContainerMeshAnimFinished* pxMesh = nullptr;
    if (!xEntries.AddContext(pxEntity) || !xEntries.AddContext(pxRootEntry) || !xEntries.AddContext(pxID) ||
        !xEntries.AddContext(pxMesh))
        __builtin_trap();
    pxRootEntry->SetInstance(pxRoot);
    xOwner.m_pxContext = &xEntries;
    pxRoot->SetUniqueID(0);
    Kelto_ServerContainerInstance_InitContext xInit;
    xInit.m_pxEntity = &xOwner;
    pxRoot->Initialise(nullptr, xInit);
    auto* pxCollection = static_cast<Kelto_ServerContainerInstance_Collection*>(pxRoot);
    Kelto_EventContextCollection xEmpty(KELTO_EVENTCONTEXT_FLAG_SERVER);
    for (u32 u = 0; u < MAX_RAISES; ++u)
    {
        pxCollection->SetInputState(Kelto_Container_InputState(u & 1 ? BROKEN : WHOLE), nullptr);
        if (Kelto_ServerContainerInstance_Health* pxHealth = pxCollection->GetHealthInstance(false))
            pxHealth->SetHealth(u * 23.0f);
        Kelto_ServerContainerInstance::RaisePendingEvents(xContext, u == MAX_RAISES - 1 ? xEmpty : xEntries);
        pxCollection->RaiseEvents(xEntries);
        if (Kelto_ServerContainerInstance* pxInner = Kelto_ServerContainerInstance::FindCollection(pxRoot, 0x03))
            static_cast<Kelto_ServerContainerInstance_Collection*>(pxInner)->RaiseEvents(xEntries);
        if (Kelto_ServerContainerInstance* pxMeshPart = Kelto_ServerContainerInstance::FindByContainerHash(pxCollection, MESH))
            pxCollection->NotifyMeshAnimFinished(*pxMeshPart);
    }
    Kelto_Container_System::DestroyServerInstance(pxRoot);
}
} // namespace

// clang's AddressSanitizer poisons the element count it keeps in front of an array of objects
// until the array is deleted; the memory manager fills every released block, that word
// included, after the delete has read it. The state machine's states are such an array.
extern "C" const char* __asan_default_options()
{
    return "poison_array_cookie=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(nullptr);
    Kelto_CommandConsole::Initialise();
    Kelto_Timers::SetClock(&g_xClock);
    Kelto_Timers::SetMaxFrameRate(0.0f);
    Kelto_Timers::Initialise();
    Kelto_Resource_System::CreateResourceBank(BANK, "Container event fuzzing", 3);
    AddPart(KeltoContainerClass_Health, HEALTH);
    AddPart(KeltoContainerClass_Mesh, MESH);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const std::vector<u8> aucEvents(pucData, pucData + uSize);
    // The inner collection carries the same events, so that parent and child conditions meet.
    if (AddCollection(INNER, {HEALTH, MESH}, aucEvents) && AddCollection(ROOT, {HEALTH, MESH, INNER}, aucEvents))
    {
        if (const auto* px = dynamic_cast<const Kelto_Container_Collection*>(Kelto_Container_System::FindContainer(ROOT)))
            UseEvents(*px);
        RaiseTree();
    }
    Kelto_Container_System::GetSet().Clear();
    AddPart(KeltoContainerClass_Health, HEALTH);
    AddPart(KeltoContainerClass_Mesh, MESH);
    return 0;
}
