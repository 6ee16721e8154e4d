#pragma once
#include "settings/ViewSettingsItems.h"

#include <QPointer>
#include <QWidget>

// A bar's button kept in a settings record (a device tab, a measurement item): the record owns the
// button through this holder, which deletes the widget when the record goes, unless its parent bar
// has already destroyed it.
class OwnedWidget : public corvanta::OwnedUiObject {
public:
    explicit OwnedWidget(QWidget* widget) : m_widget(widget) {}
    ~OwnedWidget() override { delete m_widget.data(); }
    QWidget* widget() const { return m_widget.data(); }

    // The widget a record holds, as T; null when there is none or it is another kind.
    template <class T> static T* of(const corvanta::OwnedUi& owned) {
        const auto* holder = dynamic_cast<const OwnedWidget*>(owned.get());
        return holder ? qobject_cast<T*>(holder->widget()) : nullptr;
    }

private:
    QPointer<QWidget> m_widget;
};
