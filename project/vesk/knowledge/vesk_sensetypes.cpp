/*
 * One table serves both directions of use: looking up the name of a value, and handing each value
 * with its name to a receiver. A row added to it therefore reaches both functions.
 */
#include "project/vesk/knowledge/vesk_sensetypes.h"

#include "kelto/independent/core/kelto_enumerationnames.h"

namespace
{
struct SenseTypeName
{
    s32 m_iValue;
    const char* m_szName;
};
const SenseTypeName s_axNames[] = {
    {VESK_SENSE_TYPE_INVALID, "Invalid"},
    {VESK_SENSE_TYPE_VISION, "Vision"},
    {VESK_SENSE_TYPE_HEARING, "Hearing"},
    {VESK_SENSE_TYPE_TOUCH, "Touch"},
};
static_assert(uVESK_SENSE_TYPE_ENUMERATION_ID == Kelto_EnumerationNames::SENSE_TYPE_ID,
              "the engine names sense-type values by the framework's enumeration hash");
}

const char* Vesk_SenseType_GetName(s32 iValue)
{
    for (const SenseTypeName& xName : s_axNames)
        if (xName.m_iValue == iValue)
            return xName.m_szName;
    // Values outside the table, such as 3 or -2, end here, so the caller gets printable text and
    // not null.
    return "unhandled value";
}

void Vesk_SenseType_EnumerateValues(Kelto_EnumerationValueReceiver& rxReceiver)
{
    for (const SenseTypeName& xName : s_axNames)
        rxReceiver.AddValue(xName.m_iValue, xName.m_szName);
}
