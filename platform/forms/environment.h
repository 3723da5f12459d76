#pragma once

// What the window layer asks of the machine: the screen's size and dots per inch, the clock,
// the beep and the measure of a text. Each sits behind a small interface so that tests put in
// fixed answers; the defaults ask Qt.

#include <QFont>
#include <QSize>
#include <QString>

namespace forms
{

/// The screen the windows are shown on.
class ScreenMetrics
{
public:
    virtual ~ScreenMetrics() = default;
    /// The screen's size in pixels.
    virtual QSize SizeInPixels() const = 0;
    /// The screen's logical dots per inch, horizontally and vertically.
    virtual double LogicalDpiX() const = 0;
    virtual double LogicalDpiY() const = 0;
};

/// The time of day, as the language's Timer gives it.
class Clock
{
public:
    virtual ~Clock() = default;
    /// Seconds since midnight, in single precision.
    virtual float Timer() const = 0;
};

/// The system beep.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

/// The width and height of a text drawn in a font, in pixels.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    /// Width of one line of `text`, every character as drawn ("&" included).
    virtual double TextWidth(const QFont &font, const QString &text) const = 0;
    /// Height of one line.
    virtual double LineHeight(const QFont &font) const = 0;
};

/// Installs a replacement (nullptr puts the default back); the caller keeps ownership.
void SetScreenMetrics(ScreenMetrics *metrics);
void SetClock(Clock *clock);
void SetBeeper(Beeper *beeper);
void SetTextMeasure(TextMeasure *measure);
const ScreenMetrics &CurrentScreenMetrics();
const Clock &CurrentClock();
Beeper &CurrentBeeper();
const TextMeasure &CurrentTextMeasure();

/// Seconds since midnight (the language's Timer), from the installed clock.
float Timer();
/// One system beep, through the installed beeper.
void Beep();

/// Twips (1/1440 inch) per pixel of the screen, from its logical dots per inch: 15 at 96 dpi.
double TwipsPerPixelX();
double TwipsPerPixelY();

} // namespace forms
