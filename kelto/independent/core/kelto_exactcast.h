#ifndef KELTO_EXACTCAST_H
#define KELTO_EXACTCAST_H

// A downcast that answers exactly what dynamic_cast answers, sooner when the object is of the
// very class asked for: comparing the object's type with that class costs a load and a compare,
// where dynamic_cast walks the class hierarchy by name. Made for per-frame paths whose objects
// are nearly always of one known class (an actor's movement system, a soldier's brain); any
// other object, a subclass included, goes through dynamic_cast itself.

#include <type_traits>
#include <typeinfo>

template <class Derived, class Base>
inline Derived* Kelto_ExactCast(Base* pxObject)
{
    static_assert(std::is_base_of_v<std::remove_cv_t<Base>, std::remove_cv_t<Derived>>,
                  "an exact cast goes down a class hierarchy");
    if (!pxObject)
        return nullptr;
    if (typeid(*pxObject) == typeid(Derived))
        return static_cast<Derived*>(pxObject);
    return dynamic_cast<Derived*>(pxObject);
}

#endif
