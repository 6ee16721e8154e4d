#pragma once
#include "shell/ButtonRowBar.h"

#include <functional>

class QMainWindow;
namespace corvanta {
class DisplayHost;
}

// The output bar docked at the top of the main frame: the time-bar measurements of the view
// settings as rounded buttons, each naming the measurement, the two time bars it uses (their marker
// images and colours) and its result. Clicking a button opens the "Bar Status Dialog" for that
// measurement.
class COutputBar : public ButtonRowBar {
    Q_OBJECT
public:
    static constexpr unsigned FirstItemId = 130; // .. 139, the buttons of items 0 to 9
    static constexpr unsigned BarId = 0xE827;
    static constexpr unsigned IdsTitle = 61531;

    // host: the view settings and the devices (not owned).
    explicit COutputBar(corvanta::DisplayHost* host, QWidget* parent = nullptr);
    ~COutputBar() override;

    // After a measurement was edited: device < 0 asks the view to refresh every measurement, else
    // that device's. Set by the main frame.
    std::function<void(int device)> measurementEdited;
    // Runs the dialog modally and returns its end code (the frame's runner; exec() when empty).
    std::function<int(QDialog&)> runDialog;

    // Command 32850: shows the bar when hidden and hides it when shown (a hidden floating bar comes
    // back onto the screen first); a bar not yet created is created in the frame and docked at the top.
    void Toggle(QMainWindow* frame);

    void LayoutButtons() override;
    // Commands 130 to 139: the dialog for item n; nothing for an index without an item.
    void EditItem(int n);
    // WMU_OUTPUT_BAR_REFRESH: repaints the buttons; 0 for every message.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);

private:
    corvanta::DisplayHost* m_host;
};
