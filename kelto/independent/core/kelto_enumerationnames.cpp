#include "kelto/independent/core/kelto_enumerationnames.h"

#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/core/kelto_string.h"

namespace
{
// The AI framework's sense type: its values and their names.
struct SenseTypeName
{
    s32 m_iValue;
    const char* m_szName;
};
const SenseTypeName s_axSenseTypeNames[] = {
    {-1, "Invalid"},
    {0, "Vision"},
    {1, "Hearing"},
    {2, "Touch"},
};

const char* GetSenseTypeName(s32 iValue)
{
    for (const SenseTypeName& xName : s_axSenseTypeNames)
        if (xName.m_iValue == iValue)
            return xName.m_szName;
    return "unhandled value";
}
} // namespace

void Kelto_EnumerationNames::GetValueName(const Kelto_EnumerationValue& xValue, Kelto_String& rxName)
{
    if (Project_GetEnumerationValueName(xValue, rxName))
        return;

    if (xValue.m_uTypeID == SENSE_TYPE_ID)
    {
        // The AI framework's Vesk_SenseType_GetName gives these same names;
        // call it here once that system exists.
        rxName = GetSenseTypeName(static_cast<s32>(xValue.m_uValue));
        return;
    }
    rxName = "NOT FOUND";
}

void Kelto_EnumerationNames::RegisterTypes(Kelto_EnumerationTypeRegistry& rxRegistry)
{
    Project_RegisterEnumerationTypes(rxRegistry);

    rxRegistry.AddType(SENSE_TYPE_ID, "Vesk Sense Type");
}

void Kelto_EnumerationNames::EnumerateValues(u32 uTypeID, Kelto_EnumerationValueReceiver& rxReceiver)
{
    if (Project_ListEnumerationValues(uTypeID, rxReceiver))
        return;

    if (uTypeID != SENSE_TYPE_ID)
        return;
    // The AI framework's Vesk_SenseType_EnumerateValues adds these same
    // values; call it here once that system exists.
    for (const SenseTypeName& xName : s_axSenseTypeNames)
        rxReceiver.AddValue(xName.m_iValue, xName.m_szName);
}
