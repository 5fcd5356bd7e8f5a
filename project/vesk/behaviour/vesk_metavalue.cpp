/*
 * Resolves one configurable value of a behaviour, which may be a literal or a reference to a
 * blackboard variable, a blueprint parameter or the brain's owner. GetValue picks the start by
 * source and then follows a path of hashes, through entity properties or from blueprint to
 * blueprint; SetValue walks the entity kind of path and writes its last property. A zero hash ends
 * a path. Loading accepts older layouts and converts their source numbers and object classes,
 * while saving writes the current one.
 */
#include "project/vesk/behaviour/vesk_metavalue.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
const u32 uNO_GUID = 999u;

// The owner source's default value, shared by every meta value made with it.
const Kelto_Any_Type& DefaultOwnerObject()
{
    static const Kelto_Any_Type s_xObject(Kelto_Any_Object(uNO_GUID, 0));
    return s_xObject;
}

// Makes the shared object during static initialisation. A meta value built earlier than that still
// gets it, because the function-local static is created on the first call.
const bool s_bDefaultOwnerObjectMade = (DefaultOwnerObject(), true);

u32 BlueprintTypeHash()
{
    static const u32 s_uHash = Kelto_GetHashID("Blueprint");
    return s_uHash;
}

Kelto_Entity* FindEntity(u32 uGuid)
{
    return Kelto_Entity_System::FindServerEntity(uGuid, false);
}
}

Vesk_MetaValue::Vesk_MetaValue() : m_iSource(VESK_METAVALUE_SOURCE_BLACKBOARD), m_xValue(Kelto_Any_BlackboardVar())
{
    (void)s_bDefaultOwnerObjectMade;
    ClearPaths();
}

// xValue is kept only for a source outside the three cases. The others start with a
// default-constructed reference or the shared owner object, whatever the caller passed.
Vesk_MetaValue::Vesk_MetaValue(s32 iSource, const Kelto_Any_Type& xValue) : m_iSource(iSource)
{
    switch (iSource)
    {
    case VESK_METAVALUE_SOURCE_BLACKBOARD: m_xValue = Kelto_Any_BlackboardVar(); break;
    case VESK_METAVALUE_SOURCE_BLUEPRINT: m_xValue = Kelto_Any_BlueprintParam(); break;
    case VESK_METAVALUE_SOURCE_OWNER: m_xValue = DefaultOwnerObject(); break;
    default: m_xValue = xValue; break;
    }
    ClearPaths();
}

void Vesk_MetaValue::ClearPaths()
{
    for (u32 u = 0; u < uPATH_LENGTH; ++u)
    {
        m_auPropertyPath[u] = 0;
        m_auBlueprintTypePath[u] = 0;
    }
}

// ---------------------------------------------------------------------------
// Resolution

bool Vesk_MetaValue::GetValue(Vesk_Behaviour* pxBehaviour, Kelto_Any_Type& rxResult,
                              const Kelto_Any_Type& xPropertyArgument) const
{
    // rxResult can already be overwritten when a later step fails, so callers may use it only
    // after true.
    Vesk_Brain* pxBrain = pxBehaviour ? pxBehaviour->GetBrain() : nullptr;
    switch (m_iSource)
    {
    case VESK_METAVALUE_SOURCE_BLACKBOARD:
    {
        const Kelto_Any_BlackboardVar* pxReference = m_xValue.GetValuePointer<Kelto_Any_BlackboardVar>();
        Kelto_Any_Type xVariable;
        if (!pxReference || !pxBehaviour || !pxBehaviour->GetVariable(*pxReference, xVariable))
            return false;
        // A variable can itself hold a blueprint reference. The brain then supplies the final
        // value and the property path is not followed.
        if (const Kelto_Any_BlueprintParam* pxParameter = xVariable.GetValuePointer<Kelto_Any_BlueprintParam>())
            return pxBrain && pxBrain->GetBlueprintParameterValue(*pxParameter, rxResult);
        rxResult = xVariable;
        return FollowEntityPath(rxResult, xPropertyArgument);
    }
    case VESK_METAVALUE_SOURCE_BLUEPRINT:
    {
        const Kelto_Any_BlueprintParam* pxReference = m_xValue.GetValuePointer<Kelto_Any_BlueprintParam>();
        return pxReference && FollowBlueprintPath(pxBehaviour, *pxReference, rxResult);
    }
    case VESK_METAVALUE_SOURCE_OWNER:
    {
        const Kelto_Any_Object* pxObject = m_xValue.GetValuePointer<Kelto_Any_Object>();
        if (!pxObject || !pxBrain)
            return false;
        // Works on a copy: the stored GUID is replaced by that of the current brain's owner at
        // each call, while the other fields are kept, so the same meta value can serve several
        // brains.
        Kelto_Any_Object xOwner = *pxObject;
        xOwner.m_uGuid = pxBrain->GetOwnerGUID();
        rxResult = xOwner;
        return FollowEntityPath(rxResult, xPropertyArgument);
    }
    default: rxResult = m_xValue; return true;
    }
}

bool Vesk_MetaValue::FollowEntityPath(Kelto_Any_Type& rxResult, const Kelto_Any_Type& xPropertyArgument) const
{
    // For a path A, B, 0 the start value must be an object whose entity has property A; A's value
    // must be an object again, and B's value is the result, of any type. An empty path returns the
    // start value unchanged, object or not.
    for (u32 u = 0; u < uPATH_LENGTH && m_auPropertyPath[u] != 0; ++u)
    {
        const Kelto_Any_Object* pxObject = rxResult.GetValuePointer<Kelto_Any_Object>();
        Kelto_Entity* pxEntity = pxObject ? FindEntity(pxObject->m_uGuid) : nullptr;
        if (!pxEntity)
            return false;
        Kelto_Any_Type xProperty;
        if (!pxEntity->GetProperty(m_auPropertyPath[u], xProperty, xPropertyArgument))
            return false;
        rxResult = xProperty;
    }
    return true;
}

bool Vesk_MetaValue::FollowBlueprintPath(Vesk_Behaviour* pxBehaviour, const Kelto_Any_BlueprintParam& xReference,
                                         Kelto_Any_Type& rxResult) const
{
    Vesk_Brain* pxBrain = pxBehaviour ? pxBehaviour->GetBrain() : nullptr;
    if (!pxBrain)
        return false;
    Kelto_Any_BlueprintParam xStep = xReference;
    for (u32 u = 0;; ++u)
    {
        Kelto_Blueprint_Parameter xDefinition;
        if (!pxBrain->GetBlueprintParameter(xStep, xDefinition))
            return false;
        const bool bResolved = pxBrain->GetBlueprintParameterValue(xStep, rxResult);
        // The record's auxiliary word is the parameter's type: only a "Blueprint" parameter leads on.
        if (xDefinition.m_uAuxiliary != BlueprintTypeHash())
            return bResolved;
        // A parameter of type "Blueprint" cannot be the result itself: with no further path entry
        // the lookup fails. The length test also bounds the loop, which has no condition of its
        // own.
        if (u >= uPATH_LENGTH || m_auBlueprintTypePath[u] == 0)
            return false;
        const Kelto_Any_HashID* pxNext = rxResult.GetValuePointer<Kelto_Any_HashID>();
        if (!pxNext)
            return false;
        // The two arrays run in step: entry u of both, together with the hash just resolved, forms
        // the next reference. xReference serves the first lookup, so entry 0 belongs to the
        // second.
        xStep = Kelto_Any_BlueprintParam(m_auBlueprintTypePath[u], pxNext->m_uHashID, m_auPropertyPath[u]);
    }
}

bool Vesk_MetaValue::SetValue(Vesk_Behaviour* pxBehaviour, const Kelto_Any_Type& xValue,
                              const Kelto_Any_Type& xPropertyArgument) const
{
    switch (m_iSource)
    {
    case VESK_METAVALUE_SOURCE_BLACKBOARD:
    {
        const Kelto_Any_BlackboardVar* pxReference = m_xValue.GetValuePointer<Kelto_Any_BlackboardVar>();
        Kelto_Any_Type xCurrent;
        if (!pxReference || !pxBehaviour || !pxBehaviour->GetVariable(*pxReference, xCurrent))
            return false;
        // The variable is read even for a plain write, so one that cannot be read cannot be set;
        // one that holds a blueprint reference is refused.
        if (xCurrent.IsType<Kelto_Any_BlueprintParam>())
            return false;
        // With a path the variable stays as it is: it names the entity where the walk starts, and
        // the write goes to a property.
        if (m_auPropertyPath[0] != 0)
        {
            const Kelto_Any_Object* pxObject = xCurrent.GetValuePointer<Kelto_Any_Object>();
            return pxObject && AssignDownEntityPath(*pxObject, xValue, xPropertyArgument);
        }
        return pxBehaviour->SetVariable(*pxReference, xValue);
    }
    case VESK_METAVALUE_SOURCE_OWNER:
    {
        if (m_auPropertyPath[0] == 0)
            return false;
        const Kelto_Any_Object* pxObject = m_xValue.GetValuePointer<Kelto_Any_Object>();
        Vesk_Brain* pxBrain = pxBehaviour ? pxBehaviour->GetBrain() : nullptr;
        if (!pxObject || !pxBrain)
            return false;
        Kelto_Any_Object xOwner = *pxObject;
        xOwner.m_uGuid = pxBrain->GetOwnerGUID();
        return AssignDownEntityPath(xOwner, xValue, xPropertyArgument);
    }
    default: return false;
    }
}

// Needs a non-zero first path entry, which SetValue checks before both calls. Entries before the
// last are read and must give objects; the last is set. For A, B, 0 the first pass reads A and
// moves to its entity, and the second sets B there.
bool Vesk_MetaValue::AssignDownEntityPath(Kelto_Any_Object xObject, const Kelto_Any_Type& xValue,
                                          const Kelto_Any_Type& xPropertyArgument) const
{
    for (u32 u = 0; u < uPATH_LENGTH; ++u)
    {
        Kelto_Entity* pxEntity = FindEntity(xObject.m_uGuid);
        if (!pxEntity)
            return false;
        // The length test must come first, as it keeps the look at entry u + 1 inside the array
        // when the path is full.
        if (u + 1 == uPATH_LENGTH || m_auPropertyPath[u + 1] == 0)
            return pxEntity->SetProperty(m_auPropertyPath[u], xValue);
        Kelto_Any_Type xStep;
        if (!pxEntity->GetProperty(m_auPropertyPath[u], xStep, xPropertyArgument))
            return false;
        const Kelto_Any_Object* pxNext = xStep.GetValuePointer<Kelto_Any_Object>();
        if (!pxNext)
            return false;
        xObject = *pxNext;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Saved form

bool Vesk_MetaValue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_MetaValue::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    s32 iSource = 0;
    xStream >> iSource;
    const bool bValueRead = m_xValue.ReadCheckedFromChunkStream(xStream);
    // Done before the result is tested, so that no path from an earlier load survives a failed
    // read.
    ClearPaths();
    if (!bValueRead)
    {
        m_iSource = iSource;
        return false;
    }
    if (uVersion == 1 || uVersion == 2)
        xStream >> m_auPropertyPath[0];
    else if (uVersion >= 3)
    {
        u32 uCount = 0;
        xStream >> uCount;
        // Version 7 stores two hashes per entry, so 40 bytes left allow five entries there and ten
        // in other versions.
        const u32 uBytesPerEntry = uVersion == 7 ? 8u : 4u;
        if (uCount > xStream.GetBytesLeft() / uBytesPerEntry)
        {
            KELTO_ASSERTF(false, "Vesk_MetaValue::ReadFromChunkStream - path length %u does not fit the data", uCount);
            // The rest of the record cannot be found: nothing more is read.
            m_iSource = iSource;
            return false;
        }
        // Entries beyond uPATH_LENGTH are read and dropped, which keeps the stream in step with
        // what follows.
        for (u32 u = 0; u < uCount; ++u)
        {
            u32 uHash = 0;
            xStream >> uHash;
            if (u < uPATH_LENGTH)
                m_auPropertyPath[u] = uHash;
        }
        if (uVersion == 7)
        {
            for (u32 u = 0; u < uCount; ++u)
            {
                u32 uHash = 0;
                xStream >> uHash;
                if (u < uPATH_LENGTH)
                    m_auBlueprintTypePath[u] = uHash;
            }
        }
    }
    // Versions 0 and 1 numbered the sources without the blueprint source.
    if (uVersion <= 1 && iSource > 1)
        iSource += 1;
    // Version 4 had blueprint and owner swapped.
    if (uVersion == 4 && (iSource == 1 || iSource == 2))
        iSource = 3 - iSource;
    // Version 0's source 2 arrives here as 3 and its 0 and 1 unchanged; version 4's 1 has become 2
    // and its 2 has become 1.
    m_iSource = iSource;
    if (uVersion <= 5)
    {
        // Applies to any object value, whatever the source. The pointer leads into m_xValue, so
        // the class is changed in place.
        if (Kelto_Any_Object* pxObject = m_xValue.GetValuePointer<Kelto_Any_Object>())
        {
            u16 uEntityClass = 0;
            Vesk_BehaviourTree_System::ConvertOldObjectType(pxObject->m_uClassification, uEntityClass);
            pxObject->m_uClassification = uEntityClass;
        }
    }
    return true;
}

void Vesk_MetaValue::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    xStream << m_iSource;
    xStream << m_xValue;
    // Writes the full length, zeros included. The reader takes the second array only for version 7
    // exactly, so a change of uCHUNK_VERSION needs the reader's tests changed too.
    xStream << uPATH_LENGTH;
    for (u32 u = 0; u < uPATH_LENGTH; ++u)
        xStream << m_auPropertyPath[u];
    for (u32 u = 0; u < uPATH_LENGTH; ++u)
        xStream << m_auBlueprintTypePath[u];
}

Kelto_Chunk_Stream& operator>>(Kelto_Chunk_Stream& xStream, Vesk_MetaValue& rxValue)
{
    rxValue.ReadFromChunkStream(xStream);
    return xStream;
}

Kelto_Chunk_Stream& operator<<(Kelto_Chunk_Stream& xStream, const Vesk_MetaValue& xValue)
{
    xValue.WriteToChunkStream(xStream);
    return xStream;
}
