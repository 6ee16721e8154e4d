#pragma once
#include <QIcon>
#include <QPixmap>
#include <QString>

// The installer's pictures: the band at the left of its pages, the summary's band, its icon.
namespace setup_pictures {
QPixmap SidePicture(int width, int height);
QPixmap SummaryPicture(int width, int height);
// The suite's icon from the installer's tree (share/corvanta/corvanta.png), else a drawn one.
QIcon SetupIcon(const QString& ownFolder);
} // namespace setup_pictures
