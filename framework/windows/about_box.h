#pragma once

// The About box: the converter's name and version, closed by its one button (Enter, Escape or
// F2).

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace framework
{

/// The About box, shown modal over the main window by PopUp; it unloads itself from its button.
/// Each load takes the main window's icon, centres the box and writes the version anew.
class frmAPropos final : public forms::Form
{
    Q_OBJECT
public:
    frmAPropos();

    forms::StdLabel &LabelApplicationName() const { return *name_; }
    forms::StdLabel &LabelVersion() const { return *version_; }
    forms::StdBout &Bouton() const { return *bouton_; }

protected:
    void Form_Load() override;
    void Form_KeyDown(int &keyCode, int shift) override;

private:
    forms::StdLabel *name_;
    forms::StdLabel *version_;
    forms::StdBout *bouton_;
};

} // namespace framework
