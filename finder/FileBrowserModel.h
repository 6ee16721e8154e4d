#pragma once
#include <QSet>
#include <QSortFilterProxyModel>

class QFileSystemModel;

namespace corvanta {
class ImageList;
}

// The finder's file browser over Qt's file system model: drives, folders and condition files
// (".yfd") only, one column, names without lower-case letters shown capitalised, the pictures of
// the finder's browser image list. Files can be taken out of the list (they stay on disk), and one
// file at a time can be made editable for renaming.
class CFileBrowserModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CFileBrowserModel(QObject* parent = nullptr);
    ~CFileBrowserModel() override;

    QFileSystemModel* fileSystem() const { return m_fileSystem; }
    void setImages(const corvanta::ImageList* images) { m_images = images; }

    QString filePath(const QModelIndex& index) const;
    QModelIndex indexOf(const QString& path) const; // invalid when not shown
    bool isDirectory(const QModelIndex& index) const;
    bool isConditionFile(const QModelIndex& index) const;

    // Takes a file out of the list.
    void hidePath(const QString& path);
    // The one index whose name may be edited (invalid: none).
    void setRenaming(const QPersistentModelIndex& index) { m_renaming = index; }
    const QPersistentModelIndex& renaming() const { return m_renaming; }

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    QFileSystemModel* m_fileSystem;
    const corvanta::ImageList* m_images = nullptr;
    QSet<QString> m_hidden;
    QPersistentModelIndex m_renaming;
};
