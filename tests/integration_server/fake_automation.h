#pragma once

#include "integration_server/automation_object.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace testing_support
{

/// An in-process automation object that writes each call into a shared log as
/// "<object>.<member>(<arguments>)" and answers from a table by member name (Empty otherwise).
class FakeAutomationObject : public integration_server::AutomationObject
{
public:
    FakeAutomationObject(QString name, std::shared_ptr<QStringList> log)
        : name_(std::move(name)), log_(std::move(log))
    {
    }

    /// Answers by member name; a function is asked each time.
    std::map<QString, std::function<runtime::Variant()>> answers;
    std::map<QString, std::shared_ptr<FakeAutomationObject>> members;

    void Let(const QString &property, const runtime::Variant &value) override
    {
        Record(property, {value});
    }
    void Let(const QString &property, const runtime::Variant &index,
             const runtime::Variant &value) override
    {
        Record(property, {index, value});
    }
    runtime::Variant Get(const QString &property) override { return Call(property, {}); }
    runtime::Variant Call(const QString &method,
                          const std::vector<runtime::Variant> &args = {}) override
    {
        Record(method, args);
        const auto it = answers.find(method);
        return it == answers.end() ? runtime::Variant() : it->second();
    }
    std::shared_ptr<integration_server::AutomationObject> Member(const QString &name) override
    {
        Record(name, {});
        const auto it = members.find(name);
        if (it == members.end())
            runtime::Raise(438);
        return it->second;
    }

private:
    void Record(const QString &member, const std::vector<runtime::Variant> &args)
    {
        QStringList texts;
        for (const runtime::Variant &a : args)
            texts << runtime::CStr(a);
        *log_ << name_ + QLatin1Char('.') + member + QLatin1Char('(') +
                     texts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString name_;
    std::shared_ptr<QStringList> log_;
};

/// Makes the fake module's main object, or raises 429 when `present` is false.
class FakeAutomationClasses : public integration_server::AutomationClasses
{
public:
    bool present = true;
    std::shared_ptr<FakeAutomationObject> object;
    QStringList created;

    std::shared_ptr<integration_server::AutomationObject>
    CreateObject(const QString &progId) override
    {
        created << progId;
        if (!present)
            runtime::Raise(429);
        return object;
    }
};

} // namespace testing_support
