#ifndef VESK_BEHAVIOURPARAMS_H
#define VESK_BEHAVIOURPARAMS_H

// The static description of one behaviour-tree node: its number in the tree,
// the parameter and behaviour types it stands for, its links and whether a
// brain builds a behaviour for it. Level data makes one tree of these per
// behaviour tree; every brain that runs the tree shares it.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Message;

// The one number space of parameter and behaviour types.
enum VESK_BEHAVIOUR_TYPE_ID : u32
{
    VESK_BP_TYPE_BT_NODE = 1,
    VESK_BP_TYPE_GS2_NODE = 2,
    VESK_BP_TYPE_GS2_SPLINE = 3,
    VESK_BP_TYPE_GS2_ATTRACTOR_ENROUTE = 4,
    VESK_BEHAVIOUR_TYPE_MOVEMENT = 5,
    VESK_BEHAVIOUR_TYPE_GS2_ACTOR = 6,
    VESK_BEHAVIOUR_TYPE_GS2_NODE = 7,
    VESK_BEHAVIOUR_TYPE_GS2_SPLINE = 8,
    VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE = 9,
    VESK_BP_TYPE_TREE_NODE = 99,
    VESK_BP_TYPE_ACTION = 100,
    VESK_BP_TYPE_BTA_DBG_OUTPUT_TO_LOG = 116,
    VESK_BP_TYPE_MANAGER = 700,
    VESK_BP_TYPE_DECORATOR = 800,
    VESK_BP_TYPE_BTD_DBG_OUTPUT_TO_LOG = 807,
    VESK_BP_TYPE_BTD_MODIFY_PATH_FIND = 811,
    VESK_BP_TYPE_BTD_SPEED = 812,
    VESK_BP_TYPE_CONDITION = 900,
};

class Vesk_BehaviourParams
{
public:
    static const u32 uCHUNK_VERSION = 8;
    static const u32 uTREE_CHUNK_VERSION = 0;
    // Node records nest no deeper than this; deeper data is refused.
    static const u32 uMAX_TREE_DEPTH = 64;

    // Makes the parameters of a class the game or the node library owns, or
    // null when it owns no class for the type.
    typedef Vesk_BehaviourParams* (*Factory)(u32 uParamsType, u32 uBehaviourType);

    explicit Vesk_BehaviourParams(u32 uBehaviourType);
    Vesk_BehaviourParams(u32 uParamsType, u32 uBehaviourType);
    virtual ~Vesk_BehaviourParams();
    Vesk_BehaviourParams(const Vesk_BehaviourParams&) = delete;
    Vesk_BehaviourParams& operator=(const Vesk_BehaviourParams&) = delete;

    virtual bool IsBaseOrDerivativeOf(u32 uType) const { return uType == VESK_BP_TYPE_BT_NODE; }
    virtual const char* GetName() const { return "BT Node"; }
    virtual bool IsDebugNode() const { return false; }
    // False when the block cannot be read in step with the stream: the node
    // and its tree are then discarded.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    virtual bool HandleMessage(const Kelto_Message*) { return false; }

    static Vesk_BehaviourParams* Create(u32 uParamsType, u32 uBehaviourType);
    static Vesk_BehaviourParams* ReadTreeFromChunkStream(Kelto_Chunk_Stream& xStream, bool& rbOk);
    static void WriteTreeToChunkStream(const Vesk_BehaviourParams* pxNode, Kelto_Chunk_Stream& xStream);
    static void CreateTreeFromChunkStream(Kelto_Chunk_Stream& xStream, Vesk_BehaviourParams*& rpxParams);

    // Stand-ins for the classes that later layers own: the game's parameter
    // hook and the node library's framework classes. Null removes a hook.
    static void SetProjectFactory(Factory pfnFactory) { s_pfnProjectFactory = pfnFactory; }
    static Factory GetProjectFactory() { return s_pfnProjectFactory; }
    static void SetFrameworkFactory(Factory pfnFactory) { s_pfnFrameworkFactory = pfnFactory; }

    void AddChild(Vesk_BehaviourParams* pxNode);
    bool RemoveChild(Vesk_BehaviourParams* pxNode);
    void InsertChildBefore(Vesk_BehaviourParams* pxNode, Vesk_BehaviourParams* pxExisting);
    void InsertChildAfter(Vesk_BehaviourParams* pxNode, Vesk_BehaviourParams* pxExisting);
    Vesk_BehaviourParams* FindNode(u32 uNodeID);
    Vesk_BehaviourParams* FindParentWithType(u32 uParamsType) const;
    u32 CountChildren(bool bDirectOnly) const;
    // Numbers this node and then its descendants in pre-order from the counter.
    void RenumberNodes(u32& ruNextNodeID);
    bool DoHandleMessage(const Kelto_Message* pxMessage);

    u32 GetNodeID() const { return m_uNodeID; }
    void SetNodeID(u32 uNodeID) { m_uNodeID = uNodeID; }
    u32 GetParamsType() const { return m_uParamsType; }
    u32 GetBehaviourType() const { return m_uBehaviourType; }
    Vesk_BehaviourParams* GetParent() const { return m_pxParent; }
    Vesk_BehaviourParams* GetFirstChild() const { return m_pxFirstChild; }
    Vesk_BehaviourParams* GetSibling() const { return m_pxNextSibling; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool GetNotifyBrainOnFinish() const { return m_bNotifyBrainOnFinish; }
    void SetNotifyBrainOnFinish(bool bNotify) { m_bNotifyBrainOnFinish = bNotify; }

private:
    static Vesk_BehaviourParams* ReadTree(Kelto_Chunk_Stream& xStream, bool& rbOk, u32 uDepth);
    void Unlink(Vesk_BehaviourParams* pxNode);

    u32 m_uNodeID;
    u32 m_uParamsType;
    u32 m_uBehaviourType;
    Vesk_BehaviourParams* m_pxParent;
    Vesk_BehaviourParams* m_pxFirstChild;
    Vesk_BehaviourParams* m_pxNextSibling;
    bool m_bEnabled;
    bool m_bNotifyBrainOnFinish;

    static Factory s_pfnProjectFactory;
    static Factory s_pfnFrameworkFactory;
};

#endif
