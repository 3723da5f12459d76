#pragma once

// Another program's automation object as the server uses it: late-bound, by member name. The
// financial module is reached through it; tests put an object of their own in its place.

#include "platform/runtime/variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace integration_server
{

/// One object of an automation class, or one of its sub-objects. Failures raise run-time errors.
class AutomationObject
{
public:
    virtual ~AutomationObject() = default;
    virtual void Let(const QString &property, const runtime::Variant &value) = 0;
    /// An indexed property: `property(index) = value`.
    virtual void Let(const QString &property, const runtime::Variant &index,
                     const runtime::Variant &value) = 0;
    virtual runtime::Variant Get(const QString &property) = 0;
    /// Arguments by position; named arguments of the design are passed in the member's order.
    virtual runtime::Variant Call(const QString &method,
                                  const std::vector<runtime::Variant> &args = {}) = 0;
    /// A sub-object; it lives as long as the object it belongs to is held.
    virtual std::shared_ptr<AutomationObject> Member(const QString &name) = 0;
};

/// Makes objects by program id.
class AutomationClasses
{
public:
    virtual ~AutomationClasses() = default;
    /// Creates an object of the class `progId`; raises when no program serves it.
    virtual std::shared_ptr<AutomationObject> CreateObject(const QString &progId) = 0;
};

/// The classes served on the session bus (platform/automation).
std::unique_ptr<AutomationClasses> SessionBusClasses();

} // namespace integration_server
