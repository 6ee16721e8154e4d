#pragma once
#include <QDialog>

class CFlatButton;
class CWaveProperty;
class QTabWidget;

namespace corvanta {
class DisplayHost;
}
namespace corvanta::shell {
class SettingsTextDevices;
}

// The "Property Setup" sheet: one page of device settings (CWaveProperty). OK and Apply give the
// changed settings to the devices; a refusal keeps the sheet open on the refused row. Cancel
// changes nothing.
class CProperty : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Title = "Property Setup";

    // mode 1 with the device's index (one-device mode), 0 for the selected signals of the panes.
    CProperty(const QString& title, QWidget* parent, int firstPage, int mode, int deviceIndex,
              corvanta::DisplayHost* host, corvanta::shell::SettingsTextDevices* devices);
    ~CProperty() override;

    CWaveProperty* page() const { return m_page; }
    CFlatButton* applyButton() const { return m_apply; }

    void accept() override;

private:
    QTabWidget* m_tabs = nullptr;
    CWaveProperty* m_page = nullptr;
    CFlatButton* m_apply = nullptr;
};
