#include "FileBrowserModel.h"

#include "FinderStrings.h"

#include "controls/ImageList.h"
#include "core/ConditionFileNames.h"

#include <QFileSystemModel>
#include <QIcon>
#include <QPixmap>

using namespace corvanta::finder;

CFileBrowserModel::CFileBrowserModel(QObject* parent) : QSortFilterProxyModel(parent) {
    m_fileSystem = new QFileSystemModel(this);
    m_fileSystem->setReadOnly(true);
    m_fileSystem->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    m_fileSystem->setRootPath(QString());
    setSourceModel(m_fileSystem);
    setDynamicSortFilter(true);
    sort(0);
}

CFileBrowserModel::~CFileBrowserModel() = default;

QString CFileBrowserModel::filePath(const QModelIndex& index) const {
    return index.isValid() ? m_fileSystem->filePath(mapToSource(index)) : QString();
}

QModelIndex CFileBrowserModel::indexOf(const QString& path) const {
    return mapFromSource(m_fileSystem->index(path));
}

bool CFileBrowserModel::isDirectory(const QModelIndex& index) const {
    return index.isValid() && m_fileSystem->isDir(mapToSource(index));
}

bool CFileBrowserModel::isConditionFile(const QModelIndex& index) const {
    return index.isValid() && !isDirectory(index) &&
           isConditionFileName(m_fileSystem->fileName(mapToSource(index)).toStdString());
}

void CFileBrowserModel::hidePath(const QString& path) {
    m_hidden.insert(path);
    invalidateFilter();
}

QVariant CFileBrowserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const QModelIndex source = mapToSource(index);
    if (role == Qt::DisplayRole) {
        const QString name = m_fileSystem->fileName(source);
        return QString::fromStdString(browserDisplayName(name.toStdString()));
    }
    if (role == Qt::EditRole)
        return m_fileSystem->fileName(source);
    if (role == Qt::DecorationRole) {
        int image = BrowserImageConditionFile;
        if (!source.parent().isValid())
            image = BrowserImageFixedDrive;
        else if (m_fileSystem->isDir(source))
            image = BrowserImageFolder;
        const QImage picture = m_images ? m_images->image(image) : QImage();
        return picture.isNull() ? QVariant() : QVariant(QIcon(QPixmap::fromImage(picture)));
    }
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags CFileBrowserModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    f &= ~Qt::ItemIsEditable;
    if (m_renaming.isValid() && index == m_renaming)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CFileBrowserModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex source = m_fileSystem->index(sourceRow, 0, sourceParent);
    if (m_fileSystem->isDir(source))
        return true;
    if (m_hidden.contains(m_fileSystem->filePath(source)))
        return false;
    return isConditionFileName(m_fileSystem->fileName(source).toStdString());
}

bool CFileBrowserModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const {
    return sourceColumn == 0;
}
