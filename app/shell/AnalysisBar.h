#pragma once
#include "controls/SizingControlBar.h"
#include "controls/TextAdvanceCache.h"
#include "display/ScrollRange64.h"
#include "display/analysis/SpectrumEngine.h"
#include "display/analysis/SpectrumPlot.h"
#include "kernel/Event.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <string>

class CAnalysisTabCtrl;
class CFlatButton;
class CSingleCheckTreeCtrl;
class QComboBox;
class QPushButton;
class QScrollBar;
struct AutoCalResultStatus;

namespace corvanta {
class AnalysisHost;
}

// The analysis bar: a docking bar with two pages chosen by a tab strip at its bottom edge. Page 0
// lists the user's automatic measurements as rounded buttons that flow in rows; page 1 shows the
// spectrum of the captured analog channels (window, the spectrum engine's FFT, unit), with zoom,
// panning, a crosshair read-out, a channel chooser and printing. Between the tab strip and the
// horizontal scroll bar lies a grip that sets the strip's width.
//
// After every capture the main frame posts WMU_ANALYSIS_REFRESH with the device: the spectrum page
// computes that device's spectra at once; the measurement page repaints at most once per 500 ms
// timer period. wParam -1 repaints everything.
//
// The spectrum is drawn into a memory bitmap guarded by the spectrum lock (every wait at most
// 10000 ms); paints copy it, and the crosshair and read-outs are drawn over the copy.
class CAnalysisBar : public CSizingControlBar {
    Q_OBJECT
public:
    // Control ids (object names of the controls).
    static constexpr int ZoomInId = 205;
    static constexpr int ZoomOutId = 206;
    static constexpr int WindowComboId = 207;
    static constexpr int UnitComboId = 208;
    static constexpr int AddEntryId = 209;
    static constexpr int RemoveEntryId = 210;
    static constexpr int ZoomAxisId = 211;
    static constexpr int ChooserButtonId = 212;
    static constexpr int ChooserTreeId = 123;
    static constexpr int FirstEntryId = 174; // .. 193, the buttons of entries 0 to 19
    static constexpr int HorizontalBarId = 59904;
    static constexpr int VerticalBarId = 59920;
    static constexpr unsigned BarId = 0xE821;
    // Caption strings of the language bundle.
    static constexpr unsigned IdsChannels = 61524;
    static constexpr unsigned IdsAdd = 61478;
    static constexpr unsigned IdsRemove = 61479;
    static constexpr unsigned IdsFrequencyAxis = 61480;
    static constexpr unsigned IdsZoomIn = 61481;
    static constexpr unsigned IdsZoomOut = 61482;
    static constexpr unsigned IdsValueAxis = 61483;
    static constexpr unsigned IdsMeasurementsTab = 61484;
    static constexpr unsigned IdsSpectrumTab = 61485;
    static constexpr unsigned IdsTitle = 61530;

    static constexpr int MeasurementPage = 0;
    static constexpr int SpectrumPage = 1;
    static constexpr int MinStripWidth = 120;
    static constexpr int GripWidth = 8;
    static constexpr int RefreshPeriodMs = 500;
    static constexpr int LockWaitMs = 10000;
    // Plot colours.
    static constexpr corvanta::COLORREF PlotBackground = 0x454545;  // RGB(69,69,69)
    static constexpr corvanta::COLORREF AxisColour = 0x6464FF;      // RGB(255,100,100)
    static constexpr corvanta::COLORREF CrosshairColour = 0xFF3232; // RGB(50,50,255)
    static constexpr corvanta::COLORREF ReadoutColour = 0xFF6464;   // RGB(100,100,255)
    static constexpr corvanta::COLORREF GripColour = 0xC81414;      // RGB(20,20,200)
    static constexpr corvanta::COLORREF NoResultColour = 0x323232;  // RGB(50,50,50)

    explicit CAnalysisBar(corvanta::AnalysisHost* host, QWidget* parent = nullptr);
    ~CAnalysisBar() override;

    // Command 32771: toggles the bar when it exists; otherwise creates it (title string 61530,
    // 180 x 180, gripper and collapse button), lets it dock anywhere, docks it at the bottom and
    // gives it the focus.
    void ShowOrCreate(QMainWindow* frame);

    // WMU_ANALYSIS_REFRESH and WMU_SIGNAL_NAMES_CHANGED; 0 for every message.
    Q_INVOKABLE qlonglong windowMessage(uint message, qulonglong wParam, qlonglong lParam);
    void OnAnalysisRefresh(std::int64_t device);
    void OnSignalNamesChanged();
    // Timer 0: sets the refresh flag of the measurement page.
    void OnRefreshTimer() { m_refreshFlag = true; }
    // The timer of the measurement page's refresh period (runs while the bar exists).
    QTimer& refreshTimer() { return m_refreshTimer; }

    // ---- Pages and strip -----------------------------------------------------------------------
    int page() const;
    // As a click on the tab (TCN_SELCHANGE).
    void SelectPage(int page);
    int stripWidth() const { return m_stripWidth; }
    // The grip dragged to a client x: the strip width follows, held to 120 .. client width - 8.
    void DragGripTo(int x);
    QRect gripRect() const;
    QRect pageArea() const { return m_pageArea; }
    QRect plotRect() const { return m_plotRect; }
    QWidget* client() const;

    // ---- Spectrum page -------------------------------------------------------------------------
    // Every shown spectrum channel of the device into the bitmap, each from a fresh background
    // (white when asked); printing uses the page setup's black ink. Returns whether one was drawn.
    bool DrawDeviceSpectra(int device, bool printing = false, bool whiteBackground = false);
    // The spectrum page printed into the printable area of a page: the painter's device is the
    // printer page; the page setup's margins (millimetres), header, footer, page number and keep
    // proportions apply. The header goes above the plot and the page number below it.
    void PrintSpectrum(QPainter& printer, int pageNumber = 1);
    void OnZoomAxisToggle(); // button 211
    void OnZoomIn();         // button 205
    void OnZoomOut();        // button 206
    void OnUnitChanged();    // combo box 208
    // Button 212: opens the channel chooser below the button; with the chooser open it closes it
    // and applies its ticks, as every end but Escape does.
    void OpenChannelChooser();
    // The chooser reported its end (WMU_INPLACE_EDIT_END).
    void OnChooserEnd();
    // Scroll requests (the codes of ScrollCode.h) of the two bars on the spectrum page; the vertical
    // bar scrolls rows on the measurement page.
    void OnHScroll(int code, int thumb = 0);
    void OnVScroll(int code, int thumb = 0);
    // Pointer moves over the client area (client coordinates); outside the page area the
    // crosshair goes.
    void OnPointerMove(const QPoint& point);
    void OnPointerLeave();

    const QImage& plotBitmap() const { return m_plot; }
    const corvanta::SpectrumZoom& zoom() const { return m_zoom; }
    const corvanta::SpectrumValueRange& valueRange() const { return m_valueRange; }
    std::int64_t frequencyPosition() const { return m_frequencyPosition; }
    std::int64_t frequencyMaximum() const { return m_frequencyMaximum; }
    const corvanta::SpectrumEngine& engine() const { return m_engine; }
    double lastSampleRate() const { return m_sampleRate; }
    // The mapping of the last drawing (bins, values and read-outs in plot pixels).
    corvanta::SpectrumMapping mapping() const;
    bool crosshairShown() const { return m_crosshair; }
    QPoint crosshairPoint() const { return m_crosshairPoint; }
    QString frequencyReadout() const { return m_frequencyText; }
    QString valueReadout() const { return m_valueText; }
    CSingleCheckTreeCtrl* channelChooser() const;
    QComboBox* windowCombo() const { return m_windowCombo; }
    QComboBox* unitCombo() const { return m_unitCombo; }
    QScrollBar* horizontalBar() const { return m_hBar; }
    QScrollBar* verticalBar() const { return m_vBar; }
    CAnalysisTabCtrl* tabStrip() const { return m_tabs; }

    // ---- Measurement page ----------------------------------------------------------------------
    // The value text of a result for a measurement type: volts, percent, seconds, hertz or a plain
    // number; "?" for an invalid value or a type outside 0..21. Nothing is written without a result.
    static void FormatResultText(const AutoCalResultStatus* result, int type, std::string& text);
    // Shows or hides buttons 209, 210 and the entry buttons (page changes).
    void ShowMeasurementButtons(bool show);
    // The layout of page 0 (run by its paint): value texts, boxes in rows, button placement and
    // the vertical bar.
    void LayoutMeasurements();
    void OnAddEntry();     // button 209
    void OnRemoveEntry();  // button 210
    void EditEntry(int n); // command 174 + n
    QPushButton* addButton() const;
    QPushButton* removeButton() const;
    int paintCount() const { return m_pagePaints; }

protected:
    int OnCreate() override;
    void OnSize(int cx, int cy) override;

private:
    class Client;
    friend class Client;

    void createSpectrumControls();
    void createMeasurementControls();
    void layoutControls();
    void setSpectrumControlsVisible(bool show);
    void recreatePlotBitmap();
    bool lockPlot(const char* tag);
    void unlockPlot() { m_plotLock.set(); }
    bool anyChannelShown() const;
    void paintClient(QPainter& dc, const QRect& area);
    void paintSpectrumPage(QPainter& dc);
    void paintGrip(QPainter& dc);
    // printMode: 0 the screen, 1 printing, 2 printing on a white background.
    void drawChannelSpectrum(QPainter& dc, int device, int channel, int printMode);
    void drawAxes(QPainter& dc, const corvanta::SpectrumMapping& m, int device, int channel, bool blackInk,
                  bool whiteBackground);
    void fillPlotBackground(QPainter& dc, bool white);
    void updateReadouts();
    void applyHorizontalBar();
    void applyVerticalBar(bool needed);
    void scrollBy(bool horizontal, int code, int thumb);
    void scaleScrollRange(double factor);
    void updateZoomButtons();
    void updateEntryButtonsEnabled();

    corvanta::AnalysisHost* m_host;
    QWidget* m_client = nullptr; // a Client
    // The entries' texts, laid out at every refresh and paint of the measurement page, mostly the
    // same from one to the next.
    corvanta::TextAdvanceCache m_entryTextWidths;
    CAnalysisTabCtrl* m_tabs = nullptr;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    CFlatButton* m_chooserButton = nullptr;  // 212
    CFlatButton* m_zoomAxisButton = nullptr; // 211
    QPushButton* m_zoomInButton = nullptr;   // 205
    QPushButton* m_zoomOutButton = nullptr;  // 206
    QComboBox* m_windowCombo = nullptr;      // 207
    QComboBox* m_unitCombo = nullptr;        // 208
    CFlatButton* m_addButton = nullptr;      // 209
    CFlatButton* m_removeButton = nullptr;   // 210
    QPointer<QWidget> m_chooser;             // the CSingleCheckTreeCtrl while open
    QTimer m_refreshTimer;

    int m_stripWidth = MinStripWidth;
    bool m_gripDrag = false;
    QRect m_pageArea;
    QRect m_plotRect; // client coordinates: right below the button row
    int m_buttonRowHeight = 0;
    bool m_refreshFlag = false;
    bool m_stripRepaint = false;
    bool m_plotDirty = true; // the bitmap must be drawn from every device at the next paint
    bool m_rescale = true;
    int m_pagePaints = 0;

    // Spectrum.
    QImage m_plot;
    corvanta::Event m_plotLock{false, true};
    corvanta::SpectrumEngine m_engine;
    corvanta::SpectrumZoom m_zoom;
    corvanta::SpectrumValueRange m_valueRange;
    std::int64_t m_frequencyMaximum = 0;
    std::int64_t m_frequencyPosition = 0;
    corvanta::ScrollRange64 m_hRange;
    corvanta::ScrollRange64 m_vRange;
    double m_sampleRate = 0.0;
    bool m_crosshair = false;
    QPoint m_crosshairPoint;
    QString m_frequencyText;
    QString m_valueText;
};
