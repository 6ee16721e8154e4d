#pragma once
#include "messages/MessageSink.h"

#include <QString>

#include <memory>

struct SharedMemControlHandle;
class QAbstractButton;

namespace corvanta::snapshot {
struct SnapshotCopy;
}

// The Normal page's two snapshot buttons, as every device module's page has them. Save copies the
// device's next whole capture into its snapshot on a worker (both buttons disabled and the
// snapshot hidden meanwhile; the page hands WMU_SNAPSHOT_SAVED on to OnSnapshotSaved). Show
// switches the grey reference in the panes on and off; it can be pressed once a snapshot is
// complete, and its caption says what a press does.
class CSnapshotButtons {
public:
    // page: where the worker posts WMU_SNAPSHOT_SAVED. hideText and showText: the show button's
    // captions while the snapshot is shown and while it is not.
    CSnapshotButtons(SharedMemControlHandle* block, corvanta::MessageTarget page, QAbstractButton* save,
                     QAbstractButton* show, QString hideText, QString showText);
    // A copy still waiting is abandoned: it ends without copying.
    ~CSnapshotButtons();
    CSnapshotButtons(const CSnapshotButtons&) = delete;
    CSnapshotButtons& operator=(const CSnapshotButtons&) = delete;

    void OnSaveSnapshot();
    void OnShowSnapshot();
    void OnSnapshotSaved();
    // Show's caption by the show flag, enabled exactly when the snapshot is complete.
    void UpdateSnapshotButton();
    void setTexts(QString hideText, QString showText);
    // True while a copy is under way.
    bool copying() const;

private:
    SharedMemControlHandle* m_block;
    corvanta::MessageTarget m_page;
    QAbstractButton* m_save;
    QAbstractButton* m_show;
    QString m_hideText;
    QString m_showText;
    std::shared_ptr<corvanta::snapshot::SnapshotCopy> m_copy;
};
