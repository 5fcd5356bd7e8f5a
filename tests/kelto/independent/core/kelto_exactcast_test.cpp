#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_exactcast.h"

namespace
{
struct Base
{
    virtual ~Base() = default;
    int m_iBase = 1;
};
// A second base first, so the cast to Target moves the pointer.
struct Other
{
    virtual ~Other() = default;
    int m_iOther = 2;
};
struct Target : Other, Base
{
};
struct BelowTarget : Target
{
};
struct Sibling : Base
{
};

TEST(KeltoExactCast, AnswersWhatDynamicCastAnswers)
{
    Base xBase;
    Target xTarget;
    BelowTarget xBelow;
    Sibling xSibling;
    const struct
    {
        const char* szName;
        Base* pxObject;
    } aCases[] = {
        {"the class itself", &xTarget}, {"a class below it", &xBelow}, {"the base alone", &xBase},
        {"a sibling", &xSibling},       {"null", nullptr},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(Kelto_ExactCast<Target>(c.pxObject), dynamic_cast<Target*>(c.pxObject)) << c.szName;
        const Base* pxConst = c.pxObject;
        EXPECT_EQ(Kelto_ExactCast<const Target>(pxConst), dynamic_cast<const Target*>(pxConst)) << c.szName;
    }
    // The pointer found is the object's Target part, not the Base address passed.
    EXPECT_EQ(Kelto_ExactCast<Target>(static_cast<Base*>(&xTarget)), &xTarget);
    EXPECT_NE(static_cast<void*>(static_cast<Base*>(&xTarget)), static_cast<void*>(&xTarget));
}
} // namespace
