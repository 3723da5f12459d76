#include "platform/forms/environment.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTime>

namespace forms
{

namespace
{

constexpr double TwipsPerInch = 1440.0;
// What a machine without a screen (or before the application exists) is taken to have.
constexpr double FallbackDpi = 96.0;

QScreen *primaryScreen()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

class QtScreenMetrics final : public ScreenMetrics
{
public:
    QSize SizeInPixels() const override
    {
        const QScreen *screen = primaryScreen();
        return screen ? screen->size() : QSize(1024, 768);
    }
    double LogicalDpiX() const override
    {
        const QScreen *screen = primaryScreen();
        return screen ? screen->logicalDotsPerInchX() : FallbackDpi;
    }
    double LogicalDpiY() const override
    {
        const QScreen *screen = primaryScreen();
        return screen ? screen->logicalDotsPerInchY() : FallbackDpi;
    }
};

class SystemClock final : public Clock
{
public:
    float Timer() const override
    {
        return float(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
    }
};

class SystemBeeper final : public Beeper
{
public:
    void Beep() override
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::beep();
    }
};

class FontTextMeasure final : public TextMeasure
{
public:
    double TextWidth(const QFont &font, const QString &text) const override
    {
        return QFontMetricsF(font).horizontalAdvance(text);
    }
    double LineHeight(const QFont &font) const override { return QFontMetricsF(font).height(); }
};

QtScreenMetrics defaultMetrics;
SystemClock defaultClock;
SystemBeeper defaultBeeper;
FontTextMeasure defaultMeasure;

ScreenMetrics *currentMetrics = &defaultMetrics;
Clock *currentClock = &defaultClock;
Beeper *currentBeeper = &defaultBeeper;
TextMeasure *currentMeasure = &defaultMeasure;

double twipsPerPixel(double dpi)
{
    return TwipsPerInch / (dpi > 0 ? dpi : FallbackDpi);
}

} // namespace

void SetScreenMetrics(ScreenMetrics *metrics)
{
    currentMetrics = metrics ? metrics : &defaultMetrics;
}

void SetClock(Clock *clock)
{
    currentClock = clock ? clock : &defaultClock;
}

void SetBeeper(Beeper *beeper)
{
    currentBeeper = beeper ? beeper : &defaultBeeper;
}

void SetTextMeasure(TextMeasure *measure)
{
    currentMeasure = measure ? measure : &defaultMeasure;
}

const ScreenMetrics &CurrentScreenMetrics()
{
    return *currentMetrics;
}

const Clock &CurrentClock()
{
    return *currentClock;
}

Beeper &CurrentBeeper()
{
    return *currentBeeper;
}

const TextMeasure &CurrentTextMeasure()
{
    return *currentMeasure;
}

float Timer()
{
    return currentClock->Timer();
}

void Beep()
{
    currentBeeper->Beep();
}

double TwipsPerPixelX()
{
    return twipsPerPixel(currentMetrics->LogicalDpiX());
}

double TwipsPerPixelY()
{
    return twipsPerPixel(currentMetrics->LogicalDpiY());
}

} // namespace forms
