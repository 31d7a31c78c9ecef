/*
 * Supplies the state and default behaviour that concrete attribute kinds build on. AddDependent
 * collects raw, non-owning links, and NotifyChanged walks them before it tells the observing
 * feature. The typed operations refuse without writing their output arguments, so a kind overrides
 * just those it offers.
 */
#include "attributes/Attribute.h"

#include <new>

#include "attributes/Feature.h"

pTcAttribute::pTcAttribute(uint32_t attributeType, uint32_t attributeFlags,
                           const char* attributeCategory, const char* attributeImpact)
    : flags(attributeFlags),
      type(attributeType),
      impact(attributeImpact),
      category(attributeCategory)
{
}

void pTcAttribute::Place(pTcRegInterface* registers, const sTcRegisterField& registerField)
{
    registerInterface = registers;
    field = registerField;
}

tTcStatus pTcAttribute::AddDependent(pTcAttribute& dependent, uint32_t tag)
{
    try {
        // Duplicates are not filtered: an attribute linked twice is told twice, each time with
        // that link's tag.
        dependents.emplace_back(&dependent, tag);
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

void pTcAttribute::NotifyChanged()
{
    // By index: a dependent may link further attributes while it is told.
    for (size_t i = 0; i < dependents.size(); ++i) {
        // Copied out of the vector, since a link added during the call may reallocate it and leave
        // a reference dangling. The size is read again each turn, so such a link is visited in
        // this same pass.
        auto [dependent, tag] = dependents[i];
        dependent->OnDependencyChanged(tag, *this);
    }
    // Null until a feature indexes this attribute, so an attribute outside any feature skips this.
    if (observer)
        observer->OnAttributeChanged(*this);
}

tTcStatus pTcAttribute::SetString(const char*)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::SetFloat(float)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::SetUint(uint32_t)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::GetString(const char*&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::GetFloat(float&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::GetUint(uint32_t&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::PeekString(const char*&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::PeekFloat(float&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::PeekUint(uint32_t&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::Run()
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::RangeEnum(const char*&, uint32_t&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::RangeFloat(float&, float&)
{
    return tTcStatus::WrongType;
}
tTcStatus pTcAttribute::RangeUint(uint32_t&, uint32_t&)
{
    return tTcStatus::WrongType;
}

// Unlike the typed operations this succeeds by default, reporting the attribute as valid.
tTcStatus pTcAttribute::IsInvalid(bool& invalid)
{
    invalid = false;
    return tTcStatus::Success;
}
