#pragma once
#include <QWidget>

#include <functional>

class CViewSettings;
class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;

// The application's default printer orientation, as the print setup reads and sets it.
struct PrinterOrientationAccess {
    std::function<bool()> isLandscape;
    std::function<void(bool landscape)> setLandscape;
};

// The second page of the print setup: paper colours (white background 4047, black ink 4048), the
// four margins in millimetres (edits 4029 top, 4031 bottom, 4034 left, 4037 right, each with its
// spin button, 0 to 250), scaling (keep proportions 4044 or stretch 4043) and the paper
// orientation (portrait 4041, landscape 4040).
class CPrintEdge : public QWidget {
    Q_OBJECT
public:
    CPrintEdge(CViewSettings& settings, PrinterOrientationAccess printer, QWidget* parent = nullptr);

    void OnInitDialog();
    // Stores the values and sets the default printer's orientation.
    void OnOK();

    QCheckBox* check(int id) const;
    QRadioButton* radio(int id) const;
    // The margin edit with its spin button (4029, 4031, 4034 or 4037).
    QDoubleSpinBox* margin(int id) const;

private:
    CViewSettings& m_settings;
    PrinterOrientationAccess m_printer;
    QCheckBox* m_white = nullptr;
    QCheckBox* m_black = nullptr;
    QDoubleSpinBox* m_top = nullptr;
    QDoubleSpinBox* m_bottom = nullptr;
    QDoubleSpinBox* m_left = nullptr;
    QDoubleSpinBox* m_right = nullptr;
    QRadioButton* m_keep = nullptr;
    QRadioButton* m_stretch = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
};
