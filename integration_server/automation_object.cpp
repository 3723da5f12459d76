#include "integration_server/automation_object.h"

#include "platform/automation/automation_client.h"

namespace integration_server
{

namespace
{

class BusObject : public AutomationObject, public std::enable_shared_from_this<BusObject>
{
public:
    BusObject(std::unique_ptr<automation::Object> object, std::shared_ptr<BusObject> owner)
        : object_(std::move(object)), owner_(std::move(owner))
    {
    }

    void Let(const QString &property, const runtime::Variant &value) override
    {
        object_->Let(property, value);
    }
    void Let(const QString &property, const runtime::Variant &index,
             const runtime::Variant &value) override
    {
        object_->Let(property, {index}, value);
    }
    runtime::Variant Get(const QString &property) override { return object_->Get(property); }
    runtime::Variant Call(const QString &method, const std::vector<runtime::Variant> &args) override
    {
        return object_->Call(method, args);
    }
    std::shared_ptr<AutomationObject> Member(const QString &name) override
    {
        // A sub-object keeps its owner, whose release would take it along.
        return std::make_shared<BusObject>(object_->Member(name), shared_from_this());
    }

private:
    std::unique_ptr<automation::Object> object_;
    std::shared_ptr<BusObject> owner_;
};

class BusClasses : public AutomationClasses
{
public:
    std::shared_ptr<AutomationObject> CreateObject(const QString &progId) override
    {
        return std::make_shared<BusObject>(automation::Object::CreateObject(progId), nullptr);
    }
};

} // namespace

std::unique_ptr<AutomationClasses> SessionBusClasses()
{
    return std::make_unique<BusClasses>();
}

} // namespace integration_server
