#pragma once

// A control array: controls of one class sharing a name, told apart by their index. Elements
// made with the form are its design; Load adds elements while the program runs, each a copy of
// the design of the lowest element, invisible until shown; they vanish when the form unloads.

#include "platform/forms/control.h"
#include "platform/runtime/errors.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace forms
{

template <class T> class ControlArray
{
public:
    /// An array named `name` whose elements live in `container` (a form or a frame on it).
    ControlArray(QWidget *container, QString name) : container_(container), name_(std::move(name))
    {
    }

    /// Creates a design element (with the form). Raises 360 when the index is taken.
    T &Add(int index)
    {
        if (Find(index))
            runtime::Raise(360);
        T *element = new T(container_.data(), name_, index); // owned by its container
        elements_[index] = element;
        wire(*element);
        return *element;
    }

    /// The element of that index. Raises 340 when there is none (never made, or unloaded).
    T &operator()(int index) const
    {
        T *element = Find(index);
        if (!element)
            runtime::Raise(340, QStringLiteral("%1(%2)").arg(name_).arg(index));
        return *element;
    }

    /// The element of that index, nullptr when there is none.
    T *Find(int index) const
    {
        const auto it = elements_.find(index);
        if (it == elements_.end() || !it->second || it->second->IsUnloaded())
            return nullptr;
        return it->second.data();
    }

    /// Creates the element `index` while the program runs, with the design of the lowest
    /// element, invisible, last in the tab order. Raises 360 when it exists and 340 when the
    /// array has no element to copy.
    T &Load(int index)
    {
        if (Find(index))
            runtime::Raise(360);
        const std::vector<int> indexes = Indexes();
        if (indexes.empty())
            runtime::Raise(340, QStringLiteral("%1(%2)").arg(name_).arg(index));
        const T &model = (*this)(indexes.front());
        T *element = new T(model.hWnd()->parentWidget(), name_, index); // owned by its container
        static_cast<Control &>(*element).CopyDesign(model);
        element->SetVisible(false);
        element->loadedAtRunTime_ = true;
        elements_[index] = element;
        wire(*element);
        return *element;
    }

    /// Unloads an element created by Load. Raises 340 when there is none and 362 for a design
    /// element.
    void Unload(int index)
    {
        T &element = (*this)(index);
        if (!element.LoadedAtRunTime())
            throw runtime::Error(362, QStringLiteral("Impossible de décharger les contrôles "
                                                     "créés au moment de la création"));
        element.UnloadControl();
    }

    /// The indexes of the elements, in increasing order.
    std::vector<int> Indexes() const
    {
        std::vector<int> out;
        for (const auto &[index, element] : elements_)
            if (element && !element->IsUnloaded())
                out.push_back(index);
        return out;
    }
    int Count() const { return int(Indexes().size()); }
    /// Lowest and highest index; raise 340 for an empty array.
    int LBound() const { return bound(true); }
    int UBound() const { return bound(false); }

    /// Runs `wiring` on every element, now and when one is created: the events of an array
    /// reach one handler whatever the element.
    void OnEach(std::function<void(T &)> wiring)
    {
        for (int index : Indexes())
            wiring((*this)(index));
        wirings_.push_back(std::move(wiring));
    }

    const QString &Name() const { return name_; }

private:
    int bound(bool lower) const
    {
        const std::vector<int> indexes = Indexes();
        if (indexes.empty())
            runtime::Raise(340, name_);
        return lower ? indexes.front() : indexes.back();
    }
    void wire(T &element)
    {
        for (const auto &wiring : wirings_)
            wiring(element);
    }

    QPointer<QWidget> container_;
    QString name_;
    std::map<int, QPointer<T>> elements_;
    std::vector<std::function<void(T &)>> wirings_;
};

} // namespace forms
