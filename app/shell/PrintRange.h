#pragma once
#include <QWidget>

#include <memory>

class CImageComboBox;
class CViewSettings;
class QCheckBox;
class QLineEdit;
class QRadioButton;
namespace corvanta {
class ImageList;
}

// The first page of the print setup: what is printed (waveforms 4012 or the spectrum 4013), which
// part (all 4004, between two time bars 4006 with the bar combos 4008 and 4002, the listed pages
// 4007 with the page edit 4009; 4005 is never offered), the signal names (4015, every page 4017 or
// the first page only 4016), page numbers (4018, left 4025, centre 4023, right 4024), header (4019,
// 4020) and footer (4021, 4022).
class CPrintRange : public QWidget {
    Q_OBJECT
public:
    explicit CPrintRange(CViewSettings& settings, QWidget* parent = nullptr);
    ~CPrintRange() override;

    // Shows the settings' values.
    void OnInitDialog();
    // Writes the controls' values into the settings. A page list that fails its check shows
    // the input error box and leaves the stored list and text as they were.
    void OnOK();
    // Checks the page edit's text; a bad text shows the input error box (string 61446).
    bool ValidatePageList();
    // Refills the bar combos with the time bars' names when their count differs.
    void FillBarCombos();

    QRadioButton* radio(int id) const;
    QCheckBox* check(int id) const;
    QLineEdit* pageEdit() const { return m_pageEdit; }
    CImageComboBox* firstBarCombo() const { return m_firstBar; }
    CImageComboBox* secondBarCombo() const { return m_secondBar; }
    QLineEdit* headerEdit() const { return m_headerEdit; }
    QLineEdit* footerEdit() const { return m_footerEdit; }

private:
    void onSubjectWaveforms();
    void onSubjectSpectrum();
    void onRange(int mode);
    void updateNameOptions();
    void updateAlignment();

    CViewSettings& m_settings;
    std::unique_ptr<corvanta::ImageList> m_markers;
    QRadioButton* m_waveforms = nullptr;
    QRadioButton* m_spectrum = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_selection = nullptr;
    QRadioButton* m_betweenBars = nullptr;
    QRadioButton* m_pages = nullptr;
    CImageComboBox* m_firstBar = nullptr;
    CImageComboBox* m_secondBar = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    QCheckBox* m_signalNames = nullptr;
    QRadioButton* m_namesEveryPage = nullptr;
    QRadioButton* m_namesFirstPage = nullptr;
    QCheckBox* m_pageNumbers = nullptr;
    QRadioButton* m_alignLeft = nullptr;
    QRadioButton* m_alignCentre = nullptr;
    QRadioButton* m_alignRight = nullptr;
    QCheckBox* m_header = nullptr;
    QLineEdit* m_headerEdit = nullptr;
    QCheckBox* m_footer = nullptr;
    QLineEdit* m_footerEdit = nullptr;
};
