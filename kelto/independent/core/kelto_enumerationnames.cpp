/*
 * Names, registers and lists enumeration values by asking the project first and then handling the
 * sense type here.
 */
#include "kelto/independent/core/kelto_enumerationnames.h"

#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/vesk/knowledge/vesk_sensetypes.h"

void Kelto_EnumerationNames::GetValueName(const Kelto_EnumerationValue& xValue, Kelto_String& rxName)
{
    // A true result ends the lookup, so the project's answer wins even for the sense type.
    if (Project_GetEnumerationValueName(xValue, rxName))
        return;

    if (xValue.m_uTypeID == SENSE_TYPE_ID)
    {
        rxName = Vesk_SenseType_GetName(static_cast<s32>(xValue.m_uValue));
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

    // For a type that neither side knows, the receiver gets no value from here.
    if (uTypeID != SENSE_TYPE_ID)
        return;
    Vesk_SenseType_EnumerateValues(rxReceiver);
}
