/*
 * Maps each SystemColor to a colour of the application palette's Active group and converts it with
 * fromQColor, so the result follows whatever palette the application holds at the time of the
 * call.
 */
#include "controls/SystemColors.h"

#include "text/ColorRefQt.h"

#include <QGuiApplication>
#include <QPalette>

namespace corvanta {

COLORREF systemColor(SystemColor which) {
    const QPalette palette = QGuiApplication::palette();
    // Several names map to a different palette role: ButtonShadow to Dark, ButtonHighlight to
    // Light, Window to Base, and MenuBar to Window.
    switch (which) {
    case SystemColor::ButtonText:
        return fromQColor(palette.color(QPalette::Active, QPalette::ButtonText));
    case SystemColor::ButtonFace:
        return fromQColor(palette.color(QPalette::Active, QPalette::Button));
    case SystemColor::ButtonShadow:
        return fromQColor(palette.color(QPalette::Active, QPalette::Dark));
    case SystemColor::ButtonHighlight:
        return fromQColor(palette.color(QPalette::Active, QPalette::Light));
    case SystemColor::WindowText:
        return fromQColor(palette.color(QPalette::Active, QPalette::Text));
    case SystemColor::Window:
        return fromQColor(palette.color(QPalette::Active, QPalette::Base));
    case SystemColor::HighlightText:
        return fromQColor(palette.color(QPalette::Active, QPalette::HighlightedText));
    case SystemColor::Highlight:
        return fromQColor(palette.color(QPalette::Active, QPalette::Highlight));
    case SystemColor::MenuBar:
        return fromQColor(palette.color(QPalette::Active, QPalette::Window));
    }
    // Reached only for a value outside the enumerators, such as an integer cast to SystemColor.
    return 0;
}

} // namespace corvanta
