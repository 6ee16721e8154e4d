/*
 * Builds the welcome page: the side picture next to a column of word-wrapped labels. The title is
 * larger and bold, and a closing stretch keeps the text packed at the top.
 */
#include "WelcomePage.h"

#include "SetupPictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel* text(QWidget* parent, int id, const QString& shown) {
    auto* label = new QLabel(shown, parent);
    // The numeric id becomes the object name, so each label can be found by it; -1 gives the name
    // "-1".
    label->setObjectName(QString::number(id));
    label->setWordWrap(true);
    return label;
}
} // namespace

BOOL CWelcomePage::OnCreatePage() {
    usePageColours();
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("137"));
    picture->setPixmap(setup_pictures::SidePicture(150, 300));
    auto* column = new QVBoxLayout;
    QLabel* title = text(this, 1006, QStringLiteral("歡迎使用Tervalon 安裝精靈"));
    QFont big = title->font();
    // Scales the inherited point size by 1.4, e.g. 9 pt becomes 12.6 pt.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    column->addWidget(text(this, 1007, QStringLiteral("安裝精靈會導引您完成\nTervalon Corvanta程式的安裝作業")));
    column->addSpacing(12);
    column->addWidget(text(this, 1010, QStringLiteral("說明:")));
    column->addWidget(text(this, -1, QStringLiteral("1.如需選擇更新或移除，請確認是否已關閉已運作中的裝置及程式。")));
    column->addWidget(text(this, 1008, QStringLiteral("2.按\"下一步>\"即進入下一頁安裝的選項。")));
    column->addWidget(text(this, 1011, QStringLiteral("3.最後按下\"完成\"即開始安裝。")));
    column->addWidget(text(this, 1009, QStringLiteral("4.在任一頁面按下\"取消\"則放棄此安裝的動作離開安裝程式。")));
    column->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 12, 6);
    layout->setSpacing(14);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column, 1);
    return 1;
}
