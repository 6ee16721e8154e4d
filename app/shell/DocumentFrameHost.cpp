/*
 * Carries the document layer's requests to the main program's windows. Most methods walk from
 * m_app to the main frame, then to its splitter or one of its bars. Each link may be null; then
 * the call does nothing or returns an empty or default answer. View-scale reads and writes touch
 * only the splitter's pane at row 0, column 0. For choosing files, the application's own choosers
 * are used first when set. Otherwise dialogs and questions are skipped when options().autoAnswer
 * is on.
 */
#include "shell/DocumentFrameHost.h"

#include "shell/AnalysisBar.h"
#include "shell/MainFrame.h"
#include "shell/OutputBar.h"
#include "shell/ShellStringIds.h"
#include "shell/ShellUi.h"
#include "shell/VcdFileDevice.h"
#include "shell/WaveSplitterWnd.h"
#include "shell/YWriterApp.h"

#include "display/Y_WriterView.h"
#include "ui/KivaroBarExports.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

using namespace corvanta;

namespace {

// Returns null as soon as the application, frame or splitter is missing, so both scale methods
// quietly do nothing without a view.
CY_WriterView* firstView(CY_WriterApp* app) {
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    CWaveSplitterWnd* splitter = frame ? frame->GetSplitter() : nullptr;
    return splitter ? splitter->GetPane(0, 0) : nullptr;
}

} // namespace

// Copies the pane's scale field by field into the document's own struct. The result is nullopt
// when there is no pane, so callers can tell a missing view from a zero scale.
std::optional<DocumentViewScale> CDocumentFrameHost::viewScale() const {
    const CY_WriterView* view = firstView(m_app);
    if (!view)
        return std::nullopt;
    const ViewScale& s = view->viewScale();
    DocumentViewScale out;
    out.timePerDiv = s.TimePerDiv;
    out.startLine = s.StartLine;
    out.startPosition = s.StartPosition;
    out.centrePosition = s.CentrePosition;
    out.halfSpan = s.HalfSpan;
    out.pixelLength = s.PixelLength;
    out.pageSpan = s.PageSpan;
    return out;
}

void CDocumentFrameHost::setViewScale(const DocumentViewScale& scale) {
    CY_WriterView* view = firstView(m_app);
    if (!view)
        return;
    // Each field is handed to the pane by address under a numeric selector. The time per division
    // is set last, through its own setter.
    view->SetViewScale(1, &scale.startPosition);
    view->SetViewScale(0, &scale.startLine);
    view->SetViewScale(14, &scale.centrePosition);
    view->SetViewScale(2, &scale.pixelLength);
    view->SetViewScale(3, &scale.pageSpan);
    view->SetViewScale(15, &scale.halfSpan);
    view->SetTimePerDiv(scale.timePerDiv);
}

// Like createDeviceBars, this does nothing without an application or main frame.
void CDocumentFrameHost::removeAllDevices() {
    if (CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr)
        frame->RemoveAllDevices();
}

void CDocumentFrameHost::createDeviceBars() {
    if (CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr)
        frame->CreateDeviceBars();
}

void CDocumentFrameHost::refreshAnalysis() {
    CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr;
    if (CAnalysisBar* analysis = frame ? frame->GetAnalysisBar() : nullptr)
        analysis->OnAnalysisRefresh(-1);
}

// Without a splitter nothing happens, even for mode 1. Mode 1 redraws all panes through the frame
// and also refreshes the output bar's measurements and the toolbar combos. Any other mode goes to
// ReShow of each occupied splitter cell, row by row, and empty cells are skipped.
void CDocumentFrameHost::redrawViews(int mode) {
    CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr;
    CWaveSplitterWnd* splitter = frame ? frame->GetSplitter() : nullptr;
    if (!splitter)
        return;
    if (mode == 1) {
        frame->RedrawAllPanes();
        // The measurements of the time bars, and the toolbars that show the bars and the scale.
        if (COutputBar* output = frame->GetOutputBar(); output && output->measurementEdited)
            output->measurementEdited(-1);
        frame->UpdateToolBarCombos();
        return;
    }
    for (int r = 0; r < splitter->GetRowCount(); ++r)
        for (int c = 0; c < splitter->GetColumnCount(); ++c)
            if (CY_WriterView* view = splitter->GetPane(r, c))
                view->ReShow(mode);
}

void CDocumentFrameHost::focusDeviceManager() {
    SetFocusOnKivaro();
}

std::string CDocumentFrameHost::untitledName() const {
    // Without an application to load the language string from, the base class's name is used.
    return m_app ? m_app->LoadLanguageString(shell::ids::UntitledDocument).toStdString() : DocumentHost::untitledName();
}

// Yes maps to 1, No to 0, and Cancel or any other close to -1. With no application the answer is
// 0, as under autoAnswer.
int CDocumentFrameHost::askSaveChanges(const std::string& title) {
    if (!m_app || m_app->options().autoAnswer)
        return 0;
    shell::MessageBoxRequest box;
    box.icon = QMessageBox::Question;
    box.caption = QStringLiteral("Corvanta");
    // Every "%s" in the language string is replaced by the document title.
    box.text =
        m_app->LoadLanguageString(docids::SaveChanges).replace(QStringLiteral("%s"), QString::fromStdString(title));
    box.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    box.defaultButton = QMessageBox::Yes;
    switch (shell::showMessageBox(m_app->GetMainFrame(), box)) {
    case QMessageBox::Yes:
        return 1;
    case QMessageBox::No:
        return 0;
    default:
        return -1;
    }
}

std::string CDocumentFrameHost::chooseSavePath(const std::string& suggestedName) {
    if (!m_app)
        return {};
    // Beside the document's file when it has one (a copy of an opened document, the demo too,
    // goes where the document it copies lies), else the dialog's own start.
    const QString folder = m_app->DocumentFolder();
    const QString suggested = folder.isEmpty() ? QString::fromStdString(suggestedName)
                                               : QDir(folder).filePath(QString::fromStdString(suggestedName));
    QString chosen;
    // Whether the dialog has asked about replacing the name it gives: the program's stand-in for
    // it has; the file dialog is told not to, as the name it gives may not be the one written.
    bool replaceAsked = false;
    if (m_app->chooseFileToSave) {
        chosen = m_app->chooseFileToSave(suggested);
        replaceAsked = true;
    } else if (!m_app->options().autoAnswer) {
        chosen = QFileDialog::getSaveFileName(m_app->GetMainFrame(), QString(), suggested,
                                              m_app->LoadLanguageString(docids::FileFilter), nullptr,
                                              QFileDialog::DontConfirmOverwrite);
    }
    // An empty name means nothing was chosen, either cancelled or never asked under autoAnswer,
    // and the save is dropped.
    if (chosen.isEmpty())
        return {};
    const QString path = projectFilePath(chosen);
    // The replace question is skipped only when the application's chooser already asked about
    // exactly this name. If projectFilePath changed the name, the new one is checked again. For
    // example, "run" becomes "run.ywv", which differs from "run", so askReplace runs if "run.ywv"
    // exists.
    if ((replaceAsked && path == chosen) || !QFileInfo::exists(path) || askReplace(path))
        return path.toStdString();
    return {};
}

QString CDocumentFrameHost::projectFilePath(const QString& chosen) {
    // A name typed without an extension is a project file's. A VCD file's name would be read back
    // as a VCD file, and a recording there must never be written over with a project file.
    const QFileInfo info(chosen);
    // For example, "trace" becomes "trace.ywv", and a name IsVcdFileName accepts, such as
    // "capture.vcd", becomes "capture.vcd.ywv". "notes.txt" and "plan.ywv" stay as chosen.
    if (info.suffix().isEmpty() || IsVcdFileName(info.fileName().toStdString()))
        return chosen + QStringLiteral(".ywv");
    return chosen;
}

bool CDocumentFrameHost::askReplace(const QString& path) {
    shell::MessageBoxRequest box;
    box.icon = QMessageBox::Warning;
    box.caption = QStringLiteral("Corvanta");
    box.text =
        m_app->LoadLanguageString(shell::ids::ReplaceFile).replace(QStringLiteral("%s"), QFileInfo(path).fileName());
    box.buttons = QMessageBox::Yes | QMessageBox::No;
    // Nothing is replaced that no one chose to replace.
    box.defaultButton = QMessageBox::No;
    // Only an explicit Yes gives true; No or any other close keeps the existing file.
    return shell::showMessageBox(m_app->GetMainFrame(), box) == QMessageBox::Yes;
}

std::string CDocumentFrameHost::chooseImportPath() {
    if (!m_app)
        return {};
    const QString folder = m_app->DocumentFolder();
    // The chooser receives the document folder, possibly empty, and its answer is returned
    // unchanged, even under autoAnswer.
    if (m_app->chooseFileToImport)
        return m_app->chooseFileToImport(folder).toStdString();
    if (m_app->options().autoAnswer)
        return {};
    // The import's own filter: VCD files first, then every file.
    const QString start = folder.isEmpty() ? QStringLiteral("*.vcd") : QDir(folder).filePath(QStringLiteral("*.vcd"));
    return QFileDialog::getOpenFileName(m_app->GetMainFrame(), QString(), start,
                                        QStringLiteral("Filter Files (*.vcd);;All Files(*.*)"))
        .toStdString();
}

bool CDocumentFrameHost::openVcdAsFileDevice(const std::string& name, corvanta::io::ByteReader& file) {
    if (!OpenVcdAsFileDevice(name, file))
        return false;
    // HaveDevices is set only after a successful open; a failed open leaves it untouched.
    if (m_app)
        m_app->HaveDevices = 1;
    return true;
}

void CDocumentFrameHost::showReport(const DocumentReport& report) {
    if (!m_app)
        return;
    const std::string text =
        describeDocumentReport(report, [this](unsigned id) { return m_app->LoadLanguageString(id).toStdString(); });
    shell::MessageBoxRequest box;
    // Even a report that succeeded is shown, as a warning; a failed one is shown as critical. Its
    // text is built by describeDocumentReport with a lookup from string ids to language strings.
    box.icon = report.succeeded() ? QMessageBox::Warning : QMessageBox::Critical;
    box.caption = QStringLiteral("Corvanta");
    box.text = QString::fromStdString(text);
    shell::showMessageBox(m_app->GetMainFrame(), box);
}

void CDocumentFrameHost::beginWait() {
    // Qt stacks override cursors, so each beginWait needs exactly one endWait to restore the
    // previous cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CDocumentFrameHost::endWait() {
    QApplication::restoreOverrideCursor();
}
