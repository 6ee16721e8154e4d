#pragma once
#include <QPersistentModelIndex>
#include <QStandardItemModel>

namespace corvanta {
class ImageList;
}

// The finder's file browser: the drive ("/"), folders and condition files (".yfd") in one column.
// A folder is listed when it is first expanded (or a path below it is looked up), once and at
// once, so its rows stay where they are while the user works with them. Names without lower-case
// letters are shown capitalised, with the pictures of the finder's browser image list. Files can be
// taken out of the list (they stay on disk), a new file can be listed before it exists on disk,
// and one file at a time can be made editable for renaming.
class CFileBrowserModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit CFileBrowserModel(QObject* parent = nullptr);
    ~CFileBrowserModel() override;

    void setImages(const corvanta::ImageList* images) { m_images = images; }

    QString filePath(const QModelIndex& index) const;
    // The item of a path, listing the folders on the way; invalid when it is not shown.
    QModelIndex indexOf(const QString& path);
    bool isDirectory(const QModelIndex& index) const;
    bool isConditionFile(const QModelIndex& index) const;
    // The names of a folder's items (after listing it).
    QStringList childNames(const QModelIndex& folder);

    // Lists a new condition file in a folder (nothing is written); its index.
    QModelIndex addFile(const QModelIndex& folder, const QString& name);
    // Gives an item its new name (and path).
    void setFileName(const QModelIndex& index, const QString& name);
    // Takes an item out of the list.
    void removePath(const QString& path);

    // The one index whose name may be edited (invalid: none).
    void setRenaming(const QPersistentModelIndex& index) { m_renaming = index; }
    const QPersistentModelIndex& renaming() const { return m_renaming; }

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    enum Kind { Drive, Folder, File };
    QStandardItem* makeItem(const QString& name, const QString& path, Kind kind) const;
    // Where a new item of that kind and name goes among a folder's rows: folders first, then
    // files, each by name ignoring case.
    int rowFor(const QStandardItem* folder, const QString& name, Kind kind) const;

    const corvanta::ImageList* m_images = nullptr;
    QPersistentModelIndex m_renaming;
};
