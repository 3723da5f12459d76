#include "framework/windows/keystrokes.h"

#include "platform/forms/input.h"
#include "platform/forms/keys.h"
#include "platform/runtime/conversions.h"
#include "platform/runtime/errors.h"

#include <array>
#include <vector>

namespace framework
{

namespace
{

struct NamedKey {
    const char *name;
    int code;
};

constexpr std::array<NamedKey, 24> NamedKeys{{
    {"BACKSPACE", 8}, {"BS", 8},           {"BKSP", 8},  {"BREAK", 19}, {"CAPSLOCK", 20},
    {"DEL", 46},      {"DELETE", 46},      {"DOWN", 40}, {"END", 35},   {"ENTER", 13},
    {"ESC", 27},      {"ESCAPE", 27},      {"HELP", 47}, {"HOME", 36},  {"INSERT", 45},
    {"LEFT", 37},     {"NUMLOCK", 144},    {"PGDN", 34}, {"PGUP", 33},  {"PRTSC", 42},
    {"RIGHT", 39},    {"SCROLLLOCK", 145}, {"TAB", 9},   {"UP", 38},
}};

// The code of a key name in capitals, 0 for an unknown one; "F1" to "F16" are 112 to 127.
int namedKeyCode(const QString &name)
{
    for (const NamedKey &k : NamedKeys)
        if (name == QLatin1String(k.name))
            return k.code;
    if (name.size() >= 2 && name.at(0) == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 16 && name.mid(1) == QString::number(n))
            return forms::vk::F1 + n - 1;
    }
    return 0;
}

int modifierCode(QChar c)
{
    switch (c.unicode()) {
    case '+': return forms::vk::Shift;
    case '^': return forms::vk::Control;
    case '%': return forms::vk::Menu;
    default: return 0;
    }
}

// The key of a character: the ANSI code of the character in capitals.
int characterCode(QChar c)
{
    const QString upper = QString(c).toUpper();
    return forms::AnsiCode(upper.isEmpty() ? c : upper.at(0));
}

void press(int code)
{
    forms::keybd_event(code, 0, 0, 0);
    forms::keybd_event(code, 0, forms::KEYEVENTF_KEYUP, 0);
}

// The modifiers pressed and not yet released, in the order they went down.
class PressedModifiers
{
public:
    PressedModifiers() = default;
    PressedModifiers(const PressedModifiers &) = delete;
    PressedModifiers &operator=(const PressedModifiers &) = delete;
    ~PressedModifiers() { release(); }

    void hold(int code)
    {
        forms::keybd_event(code, 0, 0, 0);
        codes_.push_back(code);
    }
    void release() noexcept
    {
        for (int code : codes_)
            forms::keybd_event(code, 0, forms::KEYEVENTF_KEYUP, 0); // modifier codes never raise
        codes_.clear();
    }

private:
    std::vector<int> codes_;
};

constexpr std::array<int, 3> LockKeys{forms::vk::NumLock, forms::vk::Capital, forms::vk::Scroll};

} // namespace

void TapeTouches(QString keys)
{
    PressedModifiers modifiers;
    QString rest = std::move(keys);
    while (!rest.isEmpty()) {
        const QChar first = rest.at(0);
        if (const int modifier = modifierCode(first)) {
            modifiers.hold(modifier);
            rest.remove(0, 1);
            continue;
        }
        if (first == QLatin1Char('{')) {
            const qsizetype close = rest.indexOf(QLatin1Char('}'), 1);
            if (close < 0)
                break;
            QString name = rest.mid(1, close - 1);
            rest.remove(0, close + 1);
            int count = 1;
            if (const qsizetype blank = name.indexOf(QLatin1Char(' ')); blank >= 0) {
                count =
                    runtime::CInt(runtime::Variant(ValeurNumeriqueVirgule(name.mid(blank + 1))));
                name.truncate(blank);
            }
            if (const int code = namedKeyCode(name.toUpper()))
                for (int i = 0; i < count; ++i)
                    press(code);
            modifiers.release();
            continue;
        }
        if (first == QLatin1Char('(')) {
            const qsizetype close = rest.indexOf(QLatin1Char(')'), 1);
            if (close < 0)
                break;
            const QString group = rest.mid(1, close - 1);
            rest.remove(0, close + 1);
            for (const QChar c : group)
                press(characterCode(c));
            modifiers.release();
            continue;
        }
        rest.remove(0, 1);
        press(characterCode(first));
        modifiers.release();
    }
}

void EnvoieTouches(const QString &keys, const runtime::Variant &wait)
{
    const bool yield = wait.isEmpty() ? false : runtime::CBool(wait);
    forms::KeyboardState before{};
    forms::GetKeyboardState(before);
    try {
        TapeTouches(keys);
    } catch (const runtime::Error &) {
        // The typing ends where the string went wrong; the lock keys are put back all the same.
    }
    if (yield)
        forms::DoEvents();
    forms::KeyboardState after{};
    forms::GetKeyboardState(after);
    for (int code : LockKeys)
        if (after[size_t(code)] != before[size_t(code)])
            ForceEtatTouche(QString::number(code), qint16(before[size_t(code)]));
}

void ForceEtatTouche(const QString &code, qint16 state)
{
    forms::KeyboardState table{};
    forms::GetKeyboardState(table);
    const qint32 index = runtime::CLng(runtime::Variant(code));
    if (index < 0 || index > 255)
        runtime::Raise(runtime::err::SubscriptOutOfRange);
    if (state < 0 || state > 255)
        runtime::Raise(runtime::err::Overflow);
    table[size_t(index)] = quint8(state);
    forms::SetKeyboardState(table);
}

double ValeurNumeriqueVirgule(const runtime::Variant &value)
{
    try {
        return runtime::CDbl(value);
    } catch (const runtime::Error &) {
    }
    try {
        QString text = runtime::CStr(value).trimmed();
        if (const qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0) {
            text[comma] = QLatin1Char('.');
            return runtime::Val(text);
        }
    } catch (const runtime::Error &) {
    }
    try {
        return value.isNull() ? 0.0 : runtime::Val(runtime::CStr(value));
    } catch (const runtime::Error &) {
        return 0.0;
    }
}

} // namespace framework
