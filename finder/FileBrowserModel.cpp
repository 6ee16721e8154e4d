/*
 * Provides a lazily filled tree model for the finder's file browser. Each item keeps its name,
 * full path, kind, a listed flag and a may-have-children mark in custom roles, and data() derives
 * the display text, the edit text and the icon from these. A folder is read from disk by its first
 * fetchMore, which marks it listed and clears its mark when nothing qualifies. indexOf, childNames
 * and addFile call fetchMore themselves, so looking up a path lists every folder on the way.
 * flags() lets only the index given to setRenaming be edited.
 */
#include "FileBrowserModel.h"

#include "FinderStrings.h"

#include "controls/ImageList.h"
#include "core/ConditionFileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

using namespace corvanta::finder;

namespace {

// Numbered past Qt::UserRole so they cannot clash with Qt's built-in roles.
enum Role {
    NameRole = Qt::UserRole + 1, // the name on disk
    PathRole,                    // the full path
    KindRole,                    // drive, folder or file
    ListedRole,                  // a folder whose entries were read
    ChildrenMarkRole,            // a folder that may have entries (until it was listed empty)
};

// Keeps the root from doubling its slash: joined("/", "a") gives "/a", and joined("/home", "a")
// gives "/home/a".
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

CFileBrowserModel::CFileBrowserModel(QObject* parent) : QStandardItemModel(parent) {
    // The only top-level item; every path lookup starts from row 0 under the invisible root.
    invisibleRootItem()->appendRow(makeItem(QStringLiteral("/"), QStringLiteral("/"), Drive));
}

CFileBrowserModel::~CFileBrowserModel() = default;

QStandardItem* CFileBrowserModel::makeItem(const QString& name, const QString& path, Kind kind) const {
    auto* item = new QStandardItem;
    item->setData(name, NameRole);
    item->setData(path, PathRole);
    item->setData(int(kind), KindRole);
    item->setData(false, ListedRole);
    // Drives and folders start marked, so the view shows an expander before the disk is read;
    // files never get one.
    item->setData(kind != File, ChildrenMarkRole);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QString CFileBrowserModel::filePath(const QModelIndex& index) const {
    return index.isValid() ? index.data(PathRole).toString() : QString();
}

bool CFileBrowserModel::isDirectory(const QModelIndex& index) const {
    return index.isValid() && index.data(KindRole).toInt() != File;
}

bool CFileBrowserModel::isConditionFile(const QModelIndex& index) const {
    return index.isValid() && index.data(KindRole).toInt() == File;
}

bool CFileBrowserModel::hasChildren(const QModelIndex& parent) const {
    // An unlisted folder answers from its mark without touching the disk; once it is listed, its
    // real rows decide.
    if (parent.isValid() && !parent.data(ListedRole).toBool())
        return parent.data(ChildrenMarkRole).toBool();
    return QStandardItemModel::hasChildren(parent);
}

bool CFileBrowserModel::canFetchMore(const QModelIndex& parent) const {
    // False for an invalid index and for files, so fetchMore does nothing on them.
    return isDirectory(parent) && !parent.data(ListedRole).toBool();
}

// The folder's subfolders and condition files, read once; a folder without any loses its mark.
void CFileBrowserModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    QStandardItem* folder = itemFromIndex(parent);
    // Marked before the read, so a folder is read at most once, also when the read yields no
    // entries.
    folder->setData(true, ListedRole);
    const QString path = filePath(parent);
    // Folders come first, then by name ignoring case; only "." and ".." are excluded, and hidden
    // entries are not requested.
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot,
                                                           QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    QList<QStandardItem*> rows;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // A non-folder entry is kept only when isConditionFileName accepts its name.
        if (entry.isDir())
            rows.append(makeItem(name, joined(path, name), Folder));
        else if (isConditionFileName(name.toStdString()))
            rows.append(makeItem(name, joined(path, name), File));
    }
    // The rows are gathered first and appended only after the whole folder has been read.
    for (QStandardItem* row : rows)
        folder->appendRow(row);
    folder->setData(!rows.isEmpty(), ChildrenMarkRole);
}

QModelIndex CFileBrowserModel::indexOf(const QString& path) {
    // cleanPath resolves ".." and repeated slashes, so "/home/x/../y" becomes "/home/y"; a
    // relative path gives an invalid index.
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QLatin1Char('/')))
        return {};
    // For "/home/u", the drive is listed, "home" is matched, then home is listed and "u" is
    // matched; names compare exactly, case included, and "/" alone returns the drive.
    QModelIndex at = index(0, 0);
    for (const QString& level : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        fetchMore(at);
        QModelIndex next;
        for (int r = 0; r < rowCount(at) && !next.isValid(); ++r)
            if (index(r, 0, at).data(NameRole).toString() == level)
                next = index(r, 0, at);
        if (!next.isValid())
            return {};
        at = next;
    }
    return at;
}

QStringList CFileBrowserModel::childNames(const QModelIndex& folder) {
    fetchMore(folder);
    QStringList names;
    for (int r = 0; r < rowCount(folder); ++r)
        names << index(r, 0, folder).data(NameRole).toString();
    return names;
}

// For example, with rows [A/, C/, x.yfd] and a new file "b.yfd", both folders are passed over and
// "x.yfd" sorts after it, giving row 2; a new folder stops at the first file.
int CFileBrowserModel::rowFor(const QStandardItem* folder, const QString& name, Kind kind) const {
    int row = 0;
    for (; row < folder->rowCount(); ++row) {
        const QStandardItem* other = folder->child(row);
        const int otherKind = other->data(KindRole).toInt();
        if (otherKind == File && kind != File)
            break;
        if (otherKind == kind && other->data(NameRole).toString().compare(name, Qt::CaseInsensitive) > 0)
            break;
    }
    return row;
}

QModelIndex CFileBrowserModel::addFile(const QModelIndex& folder, const QString& name) {
    if (!isDirectory(folder))
        return {};
    // Listing first places the new row among the folder's real entries and keeps a later listing
    // from appending entries alongside it.
    fetchMore(folder);
    QStandardItem* parent = itemFromIndex(folder);
    parent->insertRow(rowFor(parent, name, File), makeItem(name, joined(filePath(folder), name), File));
    // Set so that a folder that was listed empty shows an expander again.
    parent->setData(true, ChildrenMarkRole);
    return indexOf(joined(filePath(folder), name));
}

void CFileBrowserModel::setFileName(const QModelIndex& index, const QString& name) {
    QStandardItem* item = itemFromIndex(index);
    // The drive has no valid parent and is never renamed; the path is rebuilt from the parent's
    // path.
    if (!item || !index.parent().isValid())
        return;
    item->setData(name, NameRole);
    item->setData(joined(filePath(index.parent()), name), PathRole);
}

void CFileBrowserModel::removePath(const QString& path) {
    const QModelIndex at = indexOf(path);
    // Only the model row goes, and the drive is never removed.
    if (at.isValid() && at.parent().isValid())
        removeRow(at.row(), at.parent());
}

QVariant CFileBrowserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole) {
        const QString name = index.data(NameRole).toString();
        // The drive shows its raw name; every other item goes through browserDisplayName.
        return index.data(KindRole).toInt() == Drive ? name : QString::fromStdString(browserDisplayName(name.toStdString()));
    }
    if (role == Qt::EditRole)
        return index.data(NameRole);
    if (role == Qt::DecorationRole) {
        const int kind = index.data(KindRole).toInt();
        const int image = kind == Drive    ? BrowserImageFixedDrive
                          : kind == Folder ? BrowserImageFolder
                                           : BrowserImageConditionFile;
        // Without an image list, or when the image is null, no decoration is returned.
        const QImage picture = m_images ? m_images->image(image) : QImage();
        return picture.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(picture)));
    }
    return QStandardItemModel::data(index, role);
}

Qt::ItemFlags CFileBrowserModel::flags(const QModelIndex& index) const {
    // Editable is taken from every item and given back only to m_renaming, so the view can open an
    // editor on that row alone.
    Qt::ItemFlags f = QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
    if (m_renaming.isValid() && index == m_renaming)
        f |= Qt::ItemIsEditable;
    return f;
}
