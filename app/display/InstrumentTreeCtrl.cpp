/*
 * Draws a tree of signal labels as rows into an offscreen image and writes each row's layout back
 * into its label through the SignalTree model `m_tree`. PaintTo takes the display gate and lays
 * out every top-level item with the recursive paintItem, drawing only the rows that meet the
 * client area. It then sets the horizontal scroll bar, handles the pending cursor-offset and
 * label-rewrite requests, and has the panes of its pane row redraw. The mouse handlers check
 * items, resize rows, drag items and toggle expanders, using the geometry each item's `record`
 * kept from the last paint. Menu commands run grouping operations with host callbacks from
 * groupingServices; rename and reorder run between `services.enter` and `services.leave`.
 */
#include "InstrumentTreeCtrl.h"

#include "DisplayGate.h"
#include "DisplayHost.h"
#include "Himetric.h"
#include "ScrollCode.h"
#include "ShapedTextCache.h"
#include "TreeLabelEdit.h"
#include "ViewMenus.h"
#include "Y_WriterView.h"

#include "kit/SignalLabel.h"
#include "messages/Messages.h"
#include "settings/ViewSettings.h"
#include "store/SharedMemControlHandle.h"
#include "text/ColorRefQt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

using corvanta::SignalTree;
using corvanta::TreeItem;

namespace {

// Side of the expander box in pixels, and also the indent per depth level: a depth-2 row starts 22
// pixels further right than a top-level one.
constexpr int kBox = 11;
// Smallest height a row resize may leave, and also the margin the resize line keeps from the
// client area's bottom.
constexpr int kMinRowHeight = 11;

// Colours come from the application palette's Active group, so inactive windows draw the same.
QColor paletteColor(QPalette::ColorRole role) {
    return QApplication::palette().color(QPalette::Active, role);
}

// The lines of a one-pixel pen from (left, top) to (right - 1, top) and to (left, bottom - 1) in
// `topLeft`, and from (right, top) to (right, bottom) and on to (left, bottom) in `bottomRight`,
// filled as one-pixel rectangles: the same pixels as the lines, without a stroke per line (each
// drawn row has one). The painter's pen is left as it was.
void draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    // Count of pixels from `from` to `to` inclusive, in either order: span(3, 7) and span(7, 3)
    // are both 5.
    const auto span = [](int from, int to) { return std::abs(to - from) + 1; };
    // For QRect(0, 0, 10, 4) (right 9, bottom 3): the top row fills x 0..8 at y 0 and the left
    // column y 0..2 at x 0, in `topLeft`; the right column fills y 0..3 at x 9 and the bottom row
    // x 0..9 at y 3, in `bottomRight`.
    p.fillRect(QRect(std::min(r.left(), r.right() - 1), r.top(), span(r.left(), r.right() - 1), 1), topLeft);
    p.fillRect(QRect(r.left(), std::min(r.top(), r.bottom() - 1), 1, span(r.top(), r.bottom() - 1)), topLeft);
    p.fillRect(QRect(r.right(), std::min(r.top(), r.bottom()), 1, span(r.top(), r.bottom())), bottomRight);
    p.fillRect(QRect(std::min(r.left(), r.right()), r.bottom(), span(r.left(), r.right()), 1), bottomRight);
}

} // namespace

// What the texts of a device's items are shown after, when their labels ask for it: the device's
// short name (empty for no device), and the advances of its characters and of the backslash that
// follows it (-1: not all ASCII). A null name: not looked up yet.
struct CInstrumentTreeCtrl::TextPrefix {
    // After the lookup this points at the device's strSketchName, or at a static empty string when
    // there is no device, so it is never null again during that paint.
    const std::string* name = nullptr;
    // The summed advance of the name's characters plus the backslash, taken from the per-byte
    // table in asciiAdvance; it stays -1 when either contains a byte of 128 or more.
    int advance = -1;
};

// Values gathered once by PaintTo and handed down the paintItem recursion, so no row asks the
// painter, the palette or the model for them again.
struct CInstrumentTreeCtrl::PaintState {
    // Painter on m_picture, not on the widget: rows are drawn offscreen and copied over in one go.
    QPainter* p = nullptr;
    // The rows that meet this area are drawn; all others are only laid out.
    QRect client;
    // Minus the horizontal scroll position, so x coordinates shift left as the bar moves right.
    int originX = 0;
    // Added to a row's layout y to get its top in widget coordinates.
    int originY = 0;
    // Set only for printing with a white background: no gradients, black text and black one-pixel
    // frames.
    bool plain = false;
    // Asked only for ASCII characters whose advance the table does not hold yet.
    const QFontMetrics* metrics = nullptr;
    // The drawn rows' texts, measured and shaped once.
    corvanta::ShapedTextCache* texts = nullptr;
    // Asked once per paint, not per row.
    int row = 0;
    // Device tab from the model: 0 stands for all devices, any other value n for device n - 1 (see
    // the CreatedFlag write in paintItem).
    int tab = 0;
    // Line height and ascent centre the text vertically in its row: text top = row middle -
    // lineHeight / 2.
    int lineHeight = 0;
    int ascent = 0;
    // Passed to RowGeometry::fromRow when each row's geometry is written into its label.
    double dpiY = 96.0;
    QColor text;
    QColor checkedText;
    QColor light;
    QColor dark;
    // The prefix of each device's item texts, once the paint met the device (index + 1).
    std::vector<TextPrefix> prefixes;
    // Whether a row of the top-level item being laid out went on screen.
    bool anyOnScreen = false;
    // The last bus met, for the members of a parent without a label.
    SignalLabel* lastBus = nullptr;
};

// The host may be null; every use of `m_host` below is guarded.
CInstrumentTreeCtrl::CInstrumentTreeCtrl(corvanta::DisplayHost* host, QWidget* parent) : QWidget(parent), m_host(host) {
    m_itemFont = QFont(QStringLiteral("Times New Roman"));
    m_itemFont.setPixelSize(11);
    m_itemFont.setWeight(QFont::Normal);
    m_itemFont.setStyleHint(QFont::Serif);
    // The advance table holds advances of m_itemFont, so it is emptied after the font is set and
    // refilled lazily during painting.
    resetCharAdvances();
    // Mouse tracking lets moves without a button reach mouseMoveEvent, which switches to the
    // resize cursor over a row border.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // Opaque painting is allowed because paintEvent covers the whole rect, either with the Base
    // colour or with the full picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bar stays hidden until updateScrollBars finds the painted rows wider than the client
    // area.
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->hide();
    // Turns the scroll bar's actions into the scroll codes OnHScroll takes. At actionTriggered Qt
    // has moved sliderPosition but not yet value, so the thumb drag passes sliderPosition.
    connect(m_hBar, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            OnHScroll(corvanta::SB_LINEUP, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            OnHScroll(corvanta::SB_LINEDOWN, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            OnHScroll(corvanta::SB_PAGEUP, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            OnHScroll(corvanta::SB_PAGEDOWN, 0);
            break;
        case QAbstractSlider::SliderMove:
            OnHScroll(corvanta::SB_THUMBTRACK, m_hBar->sliderPosition());
            break;
        default:
            break;
        }
    });
    // Lets the model resolve a device index through the host; without a host every device is null.
    m_tree.deviceLookup = [this](int device) -> SharedMemControlHandle* {
        return m_host ? m_host->device(device) : nullptr;
    };
    // Pane row 0 until UpdateTreeIndex finds which pane row of the host holds this tree.
    m_tree.setPaneRow(0);
}

CInstrumentTreeCtrl::~CInstrumentTreeCtrl() = default;

// Finds which of the host's two pane rows shows this tree (0 when none does) and gives it to the
// model. The per-row label fields such as RowHeight[r] and OnScreen[r] are then read and written
// at that index.
int CInstrumentTreeCtrl::UpdateTreeIndex() {
    int index = 0;
    if (m_host)
        for (int r = 0; r < 2; ++r)
            if (m_host->paneTree(r) == this) {
                index = r;
                break;
            }
    m_tree.setPaneRow(index);
    return index;
}

// ---- Items ----------------------------------------------------------------------------------------

TreeItem* CInstrumentTreeCtrl::InsertItem(TreeItem* parent, const std::string& text, SignalLabel* label, int image,
                                          int selectedImage) {
    // The item is created and owned by the model; the returned pointer stays valid until one of
    // the Delete methods removes it.
    return m_tree.insertItem(parent, text, label, image, selectedImage);
}

TreeItem* CInstrumentTreeCtrl::InsertItemRaw(TreeItem* parent, const std::string& text, SignalLabel* label, int image,
                                             bool atFront) {
    // Takes one image for both states, and can put the new item before its siblings instead of
    // after them.
    return m_tree.insertItem(parent, text, label, image, image, atFront);
}

// Hands the labels of one device to the model, which makes their items in one call.
void CInstrumentTreeCtrl::InsertDeviceItems(int device, const std::vector<SignalLabel*>& labels) {
    m_tree.insertLabels(device, labels);
}

bool CInstrumentTreeCtrl::DeleteItem(TreeItem* item) {
    // Deleting the drag source, the drop target or the resize item ends the whole drag or resize,
    // so no handler keeps a pointer to a removed item.
    if (item == m_dragSource || item == m_dropTarget || item == m_resizeItem)
        m_dragSource = m_dropTarget = m_resizeItem = nullptr;
    return m_tree.deleteItem(item);
}

int CInstrumentTreeCtrl::DeleteItems(const std::vector<TreeItem*>& items) {
    // A drag or resize in progress loses its items when any of them goes.
    const int removed = m_tree.deleteItems(items);
    // Tested after the deletion and against the whole tree, so a drag or resize item that went
    // with a deleted parent also counts as gone.
    auto gone = [this](const TreeItem* item) { return item && !m_tree.contains(item); };
    if (gone(m_dragSource) || gone(m_dropTarget) || gone(m_resizeItem))
        m_dragSource = m_dropTarget = m_resizeItem = nullptr;
    return removed;
}

void CInstrumentTreeCtrl::DeleteAllItems() {
    // Cleared before the items go, so no handler can see a pointer into the emptied tree.
    m_dragSource = m_dropTarget = m_resizeItem = nullptr;
    m_tree.deleteAllItems();
}

// ---- Item properties --------------------------------------------------------------------------------

int CInstrumentTreeCtrl::GetItemDevice(const TreeItem* item) const {
    // -1 when the item is null or has no label.
    return item && item->label ? item->label->DeviceIndex : -1;
}

SignalLabel* CInstrumentTreeCtrl::GetItemLabelAndDevice(const TreeItem* item, int* device) const {
    // `*device` is set even for a null item (to -1), so callers can test the device without
    // testing the result.
    if (device)
        *device = GetItemDevice(item);
    return item ? item->label : nullptr;
}

int CInstrumentTreeCtrl::GetItemSignalKind(const TreeItem* item) const {
    return item && item->label ? item->label->Class : -1;
}

int CInstrumentTreeCtrl::GetItemImage(const TreeItem* item) const {
    return item && item->label ? item->label->ImageIndex : -1;
}

// Index 0..9 picks, in this order, HighColor, LowColor, BusColor, NColor, ZColor, UColor,
// TextColor, BackColor, SelectColor and BusFillColor. An index out of range, or an item without a
// label, gives 0.
corvanta::COLORREF CInstrumentTreeCtrl::GetItemColor(const TreeItem* item, int index) const {
    if (!item || !item->label)
        return 0;
    const SignalLabel& l = *item->label;
    const corvanta::COLORREF colors[10] = {l.HighColor, l.LowColor,  l.BusColor,  l.NColor,      l.ZColor,
                                           l.UColor,    l.TextColor, l.BackColor, l.SelectColor, l.BusFillColor};
    return index >= 0 && index < 10 ? colors[index] : 0;
}

int CInstrumentTreeCtrl::GetItemRowHeight(const TreeItem* item) const {
    return m_tree.rowHeight(item);
}

void CInstrumentTreeCtrl::SetItemRowHeight(TreeItem* item, int heightPixels) {
    // Items without a label have no row height to store, so the call does nothing for them.
    if (!item || !item->label)
        return;
    // Both values go into the slot of this tree's pane row, so the tree in the other pane row
    // keeps its own height for the same label.
    const int r = m_tree.paneRow();
    m_tree.writeLabel(item->label, item->label->RowHeight[r], heightPixels);
    // RowParam is derived from the height in pixels through Himetric::pixelsToY(height + 1) - 200,
    // written through the model like every other label field.
    m_tree.writeLabel(item->label, item->label->RowParam[r], corvanta::Himetric::pixelsToY(heightPixels + 1) - 200);
    if (m_host)
        m_host->setDocumentModified(); // the row heights are saved with the labels
}

int CInstrumentTreeCtrl::GetItemNameForm(const TreeItem* item) const {
    // 0 for an item without a label. For a labelled item, 0 is the form that itemText shows after
    // the device's name.
    return item && item->label ? item->label->SketchName : 0;
}

std::string CInstrumentTreeCtrl::GetItemDeviceSketchName(const TreeItem* item) const {
    // Empty when there is no item, no label, no host or no such device.
    if (!item || !item->label || !m_host)
        return {};
    const SharedMemControlHandle* d = m_host->device(item->label->DeviceIndex);
    return d ? d->strSketchName : std::string();
}

// Reports the rectangle kept in `record` by the last paint. left, top and bottom are widget
// coordinates, right is in layout coordinates (no scroll shift). `rect` may be null to test only
// the item.
bool CInstrumentTreeCtrl::GetItemRect(const TreeItem* item, QRect* rect) const {
    if (!item)
        return false;
    if (rect)
        *rect = QRect(QPoint(item->record.left, item->record.top), QPoint(item->record.right, item->record.bottom));
    return true;
}

std::string CInstrumentTreeCtrl::itemText(const TreeItem* item) const {
    // With SketchName 0 the text is shown after the device's name and a backslash: device "A" and
    // text "clk" give "A\clk".
    if (item->label && item->label->SketchName == 0)
        return GetItemDeviceSketchName(item) + "\\" + item->text;
    return item->text;
}

namespace {

// Whether `shown` is `text` after `prefix` and a backslash (no prefix: `text` alone).
bool isShownText(const std::string& shown, const std::string* prefix, const std::string& text) {
    // For `prefix` "A" and `text` "x", only "A\x" (size 3) matches; "A/x" and "Ax" do not.
    if (!prefix)
        return shown == text;
    const std::size_t n = prefix->size();
    return shown.size() == n + 1 + text.size() && shown.compare(0, n, *prefix) == 0 && shown[n] == '\\' &&
           shown.compare(n + 1, std::string::npos, text) == 0;
}

} // namespace

// Gives the prefix of an item whose label has SketchName 0, or null for any other item.
const CInstrumentTreeCtrl::TextPrefix* CInstrumentTreeCtrl::textPrefix(PaintState& ps, const TreeItem* item) {
    if (!item->label || item->label->SketchName != 0)
        return nullptr;
    // Slots are indexed DeviceIndex + 1, so "no device" (-1, or anything below it) lands in slot
    // 0. DeviceIndex 2 uses slot 3, and the vector grows to 4 entries the first time it is met.
    const int d = std::max(item->label->DeviceIndex, -1) + 1;
    if (static_cast<std::size_t>(d) >= ps.prefixes.size())
        ps.prefixes.resize(static_cast<std::size_t>(d) + 1);
    TextPrefix& prefix = ps.prefixes[static_cast<std::size_t>(d)];
    // Looked up once per device per paint. Later items of the same device only compare pointers
    // and use the stored advance.
    if (!prefix.name) {
        static const std::string none;
        const SharedMemControlHandle* device = d > 0 && m_host ? m_host->device(d - 1) : nullptr;
        prefix.name = device ? &device->strSketchName : &none;
        int advance = 0;
        // The advance is kept only when both the name and the backslash are all ASCII. Otherwise
        // it stays -1, and textWidthOf shapes the whole text of every item of that device.
        if (asciiAdvance(ps, *prefix.name, &advance) && asciiAdvance(ps, "\\", &advance))
            prefix.advance = advance;
    }
    return &prefix;
}

namespace {

// The advance table's entry of a byte that is no ASCII character: so negative that a sum over any
// text with one stays negative.
constexpr int kNotAscii = -(1 << 24);

} // namespace

// ASCII entries start as -1 (not asked yet), higher bytes as kNotAscii. The -1 entries are
// replaced by real advances the first time asciiAdvance meets them.
void CInstrumentTreeCtrl::resetCharAdvances() {
    for (std::size_t c = 0; c < m_charAdvance.size(); ++c)
        m_charAdvance[c] = c < 128 ? -1 : kNotAscii;
}

bool CInstrumentTreeCtrl::asciiAdvance(PaintState& ps, std::string_view text, int* width) {
    // Every row that is not drawn is measured so at each paint: one pass over the characters with
    // no branch but the loop's. An unknown character (-1) or a byte that is no ASCII character
    // makes the sum negative; a character not yet asked of the font is asked then, once (a
    // control character can send the font to its fallbacks, so only those met are asked).
    const int* advances = m_charAdvance.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    unsigned sum = 0; // wraps harmlessly when a mark is met: the sum is made again then
    int any = 0;
    std::size_t i = 0;
    // Four lookups per step: the OR of four entries is negative exactly when at least one of them
    // is, so one sign test after the loop replaces a test per character.
    for (; i + 4 <= n; i += 4) {
        const int a = advances[bytes[i]];
        const int b = advances[bytes[i + 1]];
        const int c = advances[bytes[i + 2]];
        const int d = advances[bytes[i + 3]];
        sum +=
            static_cast<unsigned>(a) + static_cast<unsigned>(b) + static_cast<unsigned>(c) + static_cast<unsigned>(d);
        any |= (a | b) | (c | d);
    }
    for (; i < n; ++i) {
        const int a = advances[bytes[i]];
        sum += static_cast<unsigned>(a);
        any |= a;
    }
    // Slow pass: the sum is rebuilt from zero. Each -1 entry is filled from the font for good, so
    // the next paint takes the fast path for this text. The first non-ASCII byte returns false at
    // once and leaves `*width` unchanged, though entries filled before it stay filled.
    if (any < 0) {
        sum = 0;
        for (i = 0; i < n; ++i) {
            int& advance = m_charAdvance[bytes[i]];
            if (advance == kNotAscii)
                return false;
            if (advance < 0)
                advance = ps.metrics->horizontalAdvance(QChar(bytes[i]));
            sum += static_cast<unsigned>(advance);
        }
    }
    *width += static_cast<int>(sum);
    // `*width` has been increased, not set, so a caller can start it at the prefix's advance: a
    // prefix advance of 20 and a text of 30 give 50. An empty text adds nothing and still
    // succeeds.
    return true;
}

int CInstrumentTreeCtrl::textWidthOf(PaintState& ps, TreeItem* item, bool drawn) {
    // Shaping a text is the slow part of a paint of many thousand rows. A drawn row's text is
    // measured whole once and kept with its width (TreeItem::shownText), compared with the item's
    // text at each paint; a row that is not drawn is measured by the advances of its characters
    // (kerning left out), without making its text, until it is drawn.
    const TextPrefix* prefix = textPrefix(ps, item);
    const std::string* name = prefix ? prefix->name : nullptr;
    // The kept width is only valid while shownText still equals prefix + "\" + text. A rename, or
    // a device name that changed, fails the comparison and measures again.
    if (item->textWidth >= 0 && isShownText(item->shownText, name, item->text))
        return item->textWidth;
    // The estimate is only taken for rows not drawn whose prefix, if any, is all ASCII. It is not
    // stored, so such a row is summed again at each paint.
    if (!drawn && (!prefix || prefix->advance >= 0)) {
        int width = prefix ? prefix->advance : 0;
        if (asciiAdvance(ps, item->text, &width))
            return width;
    }
    // Drawn rows always come here when the cached width is stale. paintItem draws item->shownText,
    // so this rebuild keeps the drawn text current.
    item->shownText = name ? *name + "\\" + item->text : item->text;
    item->textWidth = ps.texts->width(item->shownText);
    return item->textWidth;
}

// ---- Painting -----------------------------------------------------------------------------------------

QRect CInstrumentTreeCtrl::clientArea() const {
    // The scroll bar takes its height off the bottom only while shown, so rows can use the full
    // height when no bar is needed.
    QRect r = rect();
    if (m_hBar->isVisible())
        r.setBottom(r.bottom() - m_hBar->height());
    return r;
}

void CInstrumentTreeCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // When the owner does not take over handling, the tree is just an empty Base-coloured area.
    if (!m_ownerHandling) {
        p.fillRect(rect(), paletteColor(QPalette::Base));
        return;
    }
    PaintTo(&p, false, clientArea());
    // The row-height drag line and the insertion marker of an item drag.
    if (RowResizeActive && m_resizeLineY >= 0) {
        // A 3-pixel blue band centred on the drag position, with grey dots every 8 pixels on its
        // middle line.
        p.fillRect(QRect(0, m_resizeLineY - 1, width(), 3), QColor(0, 0, 255));
        for (int x = 0; x < width(); x += 8)
            p.fillRect(QRect(x, m_resizeLineY, 1, 1), QColor(128, 128, 128));
    }
    // The target is checked against the tree again, since the items may have changed since the
    // last move.
    if (ItemDragActive && m_dropTarget && m_tree.contains(m_dropTarget)) {
        const int top = m_tree.rowTop(m_dropTarget);
        const int h = m_tree.rowHeight(m_dropTarget);
        // A 9-pixel marker: for a row with top 40 and height 20, mode 0 covers y 35..43 (over the
        // top edge), mode 2 covers 56..64 (over the bottom edge) and any other mode covers 46..54
        // (the middle).
        const int y = m_dropMode == 0 ? top - 5 : m_dropMode == 2 ? top + h - 4 : top + h / 2 - 4;
        p.fillRect(QRect(0, y, 8, 9), paletteColor(QPalette::Highlight));
    }
}

SignalTree::MemberCount CInstrumentTreeCtrl::membersOf(PaintState& ps, const TreeItem* item) {
    // The count is made with the bus met last. This item's label becomes the new last bus
    // afterwards, so it is in effect for items laid out later.
    SignalTree::MemberCount count = SignalTree::membersOf(item, ps.lastBus);
    if (item->label)
        ps.lastBus = item->label;
    return count;
}

void CInstrumentTreeCtrl::clearOnScreen(PaintState& ps, TreeItem* item) {
    // Written only when set: most hidden rows were hidden before, and a written item would have to
    // go back to memory.
    if (item->record.onScreen)
        item->record.onScreen = 0;
    // The OnScreen flag of the tree's pane row is written for every label in the subtree, not only
    // the changed ones.
    if (item->label)
        m_tree.writeLabel(item->label, item->label->OnScreen[m_tree.paneRow()], 0);
    if (item->children.empty())
        return;
    // Memberships of hidden children are still written, so a collapsed or hidden subtree keeps
    // them current.
    SignalTree::MemberCount members = membersOf(ps, item);
    for (std::size_t i = 0; i < item->children.size(); ++i) {
        SignalTree::fetchAhead(item->children, i, SignalTree::RowFetch::Hidden);
        m_tree.writeMembership(item->children[i].get(), members);
        clearOnScreen(ps, item->children[i].get());
    }
}

int CInstrumentTreeCtrl::paintItem(PaintState& ps, TreeItem* item, int x0, int y, int gap, int depth, bool plain,
                                   SignalTree::MemberCount& siblings) {
    // Every row is laid out (its geometry goes into its label, its text widens the scroll range,
    // its bus membership is written), but only the rows inside the client area are drawn: the rows
    // off the screen cost a few comparisons each.
    QPainter& p = *ps.p;
    SignalLabel* label = item->label;
    const int tab = ps.tab;
    // CreatedFlag copies Enable only for labels of the current device tab, or for all labels when
    // the tab is 0.
    if (label && (tab == 0 || label->DeviceIndex == tab - 1))
        m_tree.writeLabel(label, label->CreatedFlag, label->Enable);
    m_tree.writeMembership(item, siblings);
    // A hidden item takes no height: `y` comes back unchanged and its whole subtree is marked off
    // screen.
    if (!m_tree.isShown(item)) {
        clearOnScreen(ps, item);
        return y;
    }
    const int h = label->RowHeight[ps.row]; // a shown item has a label
    const int top = y + ps.originY;
    const int width = ps.client.width();

    // Drawn when any part of the row meets the client area, even a row starting above it.
    const bool visible = top + h >= ps.client.top() && top <= ps.client.bottom();
    if (!plain && visible) {
        QLinearGradient g(0, top + 1, 0, top + h);
        if (item->checked) {
            g.setColorAt(0, corvanta::toQColor(label->SelectColor));
            g.setColorAt(1, Qt::white);
        } else {
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, QColor(128, 128, 128));
        }
        p.fillRect(QRect(QPoint(1, top + 1), QPoint(width - 1, top + h - 1)), g);
    }

    item->record.left = 1;
    item->record.top = top;
    item->record.bottom = top + h;
    // On screen only when the row's top is inside the client area. For client top 0 and a row with
    // top -5 and height 20, the row is drawn but not on screen, so it gets no expander hit and no
    // connecting line.
    const bool onScreen = ps.client.top() <= top && top <= ps.client.bottom();
    item->record.onScreen = onScreen ? 1 : 0;
    ps.anyOnScreen = ps.anyOnScreen || onScreen;
    m_tree.writeGeometry(label, corvanta::RowGeometry::fromRow(h, top + h, ps.dpiY), onScreen);

    // boxX already holds the scroll shift, while boxY is a layout y that callers add originY to.
    // For y 100 and height 20, boxY is 105, so the 11-pixel box spans 105..115 around the row's
    // middle at 110.
    item->record.boxX = ps.originX + depth * kBox + x0;
    item->record.boxY = y + h / 2 - 5;
    const bool parent = !item->children.empty();
    // Parents leave 11 pixels for their box, leaves only 1: at depth 2 with x0 5, a parent's text
    // starts at 38 and a leaf's at 28.
    int tx = depth * kBox + x0 + (parent ? 11 : 1);

    // The box has a minus stroke, plus a vertical stroke when collapsed. Class 1 labels get no
    // box, and expanderAt skips them too.
    if (visible && parent && m_hasButtons && label->Class != 1) {
        const QRect box(item->record.boxX, item->record.boxY + ps.originY, kBox, kBox);
        draw3dRect(p, box.adjusted(0, 0, -1, -1), QColor(200, 200, 200), QColor(100, 100, 100));
        p.setPen(Qt::black);
        const int my = y + h / 2 + ps.originY;
        p.drawLine(item->record.boxX + 2, my, item->record.boxX + 8, my);
        if (!item->expanded)
            p.drawLine(item->record.boxX + 5, item->record.boxY + ps.originY + 2, item->record.boxX + 5,
                       item->record.boxY + ps.originY + 8);
    }
    // The 28 pixels are reserved whether the row is drawn or not, so a row's text width and right
    // edge do not depend on scrolling.
    if (m_showImages && label->ImageIndex > 0 && m_host) {
        if (visible) {
            const QImage image = m_host->treeItemImage(label->ImageIndex);
            if (!image.isNull())
                p.drawImage(QPoint(ps.originX + tx + 1, item->record.boxY + ps.originY), image);
        }
        tx += 28;
    }
    // Measured even off screen, because each width widens the horizontal scroll range.
    const int textWidth = textWidthOf(ps, item, visible);
    const int textTop = y + h / 2 - ps.lineHeight / 2 + ps.originY;
    if (visible) {
        p.setPen(plain ? QColor(Qt::black) : item->checked ? ps.checkedText : ps.text);
        ps.texts->drawText(p, QPointF(ps.originX + tx + 1, textTop + ps.ascent), item->shownText);
    }
    // record.right has no scroll shift (unlike boxX). The tooltip subtracts m_hPos from it to find
    // whether the text runs past the client area.
    item->record.right = tx + 1 + textWidth;
    // The widest and lowest extents of all rows laid out; updateScrollBars sizes the horizontal
    // bar from the width.
    m_paintedWidth = std::max(m_paintedWidth, tx + 1 + textWidth);
    m_paintedHeight = std::max(m_paintedHeight, textTop + ps.lineHeight);

    if (visible) {
        const QRect frame(QPoint(1, top == ps.client.top() ? top + 1 : top), QPoint(width - 1, top + h));
        if (plain) {
            p.setPen(Qt::black);
            p.setBrush(Qt::NoBrush);
            p.drawRect(frame.adjusted(0, 0, -1, -1));
        } else {
            draw3dRect(p, frame, ps.light, ps.dark);
        }
    }
    // Counts every shown row laid out, on screen or not; updateScrollBars turns the count into the
    // vertical limit.
    ++m_paintedRows;

    // The next sibling starts after this row and the gap, whether or not this row has children.
    const int next = y + h + gap;
    if (!parent)
        return next;
    SignalTree::MemberCount members = membersOf(ps, item);
    // A collapsed parent does not lay out its children, but it still updates their CreatedFlag and
    // membership and marks them off screen, so expanderAt and the connecting lines ignore them.
    if (!item->expanded) {
        for (std::size_t i = 0; i < item->children.size(); ++i) {
            SignalTree::fetchAhead(item->children, i, SignalTree::RowFetch::Hidden);
            TreeItem* child = item->children[i].get();
            if (child->label)
                m_tree.writeLabel(child->label, child->label->CreatedFlag, child->label->Enable);
            m_tree.writeMembership(child, members);
            clearOnScreen(ps, child);
        }
        return next;
    }
    int cy = next;
    // Expanded children follow one level deeper and share one member count, and the y after the
    // last of them goes back to the caller.
    for (std::size_t i = 0; i < item->children.size(); ++i) {
        SignalTree::fetchAhead(item->children, i, SignalTree::RowFetch::Layout);
        cy = paintItem(ps, item->children[i].get(), x0, cy, gap, depth + 1, plain, members);
    }
    // Drawn after the children, whose records are now current. The vertical line runs from under
    // this box to the middle of the last child on screen, with a 5-pixel tick to each child on
    // screen; lx equals boxX + 5, the box's middle.
    if (m_hasLines) {
        p.setPen(QPen(QColor(120, 120, 120), 1));
        const int lx = x0 + ps.originX + depth * kBox + 5;
        int lastY = -1;
        for (auto& child : item->children)
            if (child->record.onScreen)
                lastY = child->record.boxY + ps.originY + 5;
        if (lastY >= 0) {
            p.drawLine(lx, item->record.boxY + ps.originY + 11, lx, lastY);
            for (auto& child : item->children)
                if (child->record.onScreen) {
                    const int cyLine = child->record.boxY + ps.originY + 5;
                    p.drawLine(lx, cyLine, lx + 5, cyLine);
                }
        }
    }
    return cy;
}

// Lays out the whole tree and draws it into m_picture. With `target` set, it then copies the
// picture there, scaled to `destination` when printing.
void CInstrumentTreeCtrl::PaintTo(QPainter* target, bool print, const QRect& destination) {
    std::shared_ptr<corvanta::Event> gate = corvanta::displayGate();
    // Waits without limit; if the wait fails, an error is shown and nothing is laid out or drawn.
    if (!gate->wait(-1)) {
        if (m_host)
            m_host->showWaitError("TreePaint");
        return;
    }
    m_inPaint = true;
    if (m_host)
        m_tree.setDeviceTab(m_host->viewSettings().GetDeviceTabIndex());
    PaintState ps;
    ps.client = clientArea();
    ps.originX = -m_hPos;
    ps.originY = m_tree.originY();
    // The picture of the last paint is painted over whole: its pixels are used again.
    const QSize pictureSize(std::max(ps.client.width(), 1), std::max(ps.client.height(), 1));
    // Reallocated only when the size changes, and never smaller than 1 × 1 even for an empty
    // client area.
    if (m_picture.size() != pictureSize)
        m_picture = QImage(pictureSize, QImage::Format_RGB32);
    QPainter p(&m_picture);
    p.setFont(m_itemFont);
    ps.p = &p;
    const QFontMetrics metrics(m_itemFont);
    ps.metrics = &metrics;
    // One cache per paint, tied to this painter, so texts are shaped with the painter's font.
    corvanta::ShapedTextCache texts(p);
    ps.texts = &texts;
    ps.row = m_tree.paneRow();
    ps.tab = m_tree.deviceTab();
    ps.lineHeight = metrics.height();
    ps.ascent = metrics.ascent();
    ps.dpiY = corvanta::Himetric::dpiY();
    ps.text = paletteColor(QPalette::WindowText);
    ps.checkedText = paletteColor(QPalette::HighlightedText);
    ps.light = paletteColor(QPalette::Light);
    ps.dark = paletteColor(QPalette::Dark);
    m_paintedWidth = m_paintedHeight = m_paintedRows = 0;

    const bool white = print && m_host && m_host->viewSettings().print.whiteBackground;
    ps.plain = white;
    // Three backgrounds: the Window colour for an empty tree, white with a black frame for a white
    // print, and otherwise a vertical gradient from white to the Button colour.
    if (m_tree.empty()) {
        p.fillRect(m_picture.rect(), paletteColor(QPalette::Window));
    } else if (white) {
        p.fillRect(m_picture.rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(m_picture.rect().adjusted(0, 0, -1, -1));
    } else {
        QLinearGradient g(0, 0, 0, m_picture.height());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, paletteColor(QPalette::Button));
        p.fillRect(m_picture.rect(), g);
    }

    {
        // All label writes of the layout are made while `batch` exists, and the block closes it
        // before the picture is copied and the requests below are handled.
        const corvanta::SignalTree::LabelWriteBatch batch(m_tree);
        int y = 0;
        const auto& top = m_tree.topLevel();
        // The top-level items with a row on screen, for the pane's paint that follows.
        std::size_t runBegin = top.size();
        std::size_t runEnd = 0;
        SignalTree::MemberCount topLevel;
        for (std::size_t i = 0; i < top.size(); ++i) {
            SignalTree::fetchAhead(top, i, SignalTree::RowFetch::Layout);
            ps.anyOnScreen = false;
            // Top-level rows start at x0 5, depth 0, with a 1-pixel gap between rows.
            y = paintItem(ps, top[i].get(), 5, y, 1, 0, ps.plain, topLevel);
            if (ps.anyOnScreen) {
                runBegin = std::min(runBegin, i);
                runEnd = i + 1;
            }
        }
        // A half-open run: when items 3 to 6 have rows on screen it is (3, 7); with none it is (0,
        // 0).
        m_tree.recordShownRun(runBegin < runEnd ? runBegin : 0, runEnd);
        m_tree.membershipWritten();
    }
    p.end();

    // A print is scaled into `destination`; the screen copy is drawn unscaled at the client area's
    // top left.
    if (target) {
        if (print)
            target->drawImage(destination, m_picture);
        else
            target->drawImage(ps.client.topLeft(), m_picture);
    }
    // Scroll ranges come only from screen paints, so a print does not move the bars.
    if (!print)
        updateScrollBars();

    // Both requests are polled without waiting, so each is handled by the first paint after it was
    // set. finishRowResize sets the cursor-offset request.
    if (hCursorOffsetsRequest.wait(0) && m_host)
        m_host->updateVoltageCursorOffsets();
    // Set after renames, bus creation, reordering and drops; the labels are rewritten from the
    // tree under hLabelLock.
    if (hLabelRewriteRequest.wait(0)) {
        if (!m_tree.empty()) {
            if (hLabelLock.wait(-1)) {
                corvanta::WriteTreeToLabels(m_tree);
                hLabelLock.set();
            } else if (m_host)
                m_host->showWaitError("ShowTreeItemEvent1");
        }
        if (m_host)
            m_host->updateProbeListDialogs();
    }
    // After a screen paint the layout is current, so the pending flag is cleared and each visible
    // pane in this pane row is redrawn.
    if (!print && m_host) {
        m_rowsAwaitLayout = false;
        for (int c = 0; c < m_host->splitterColumns(); ++c) {
            CY_WriterView* pane = m_host->pane(m_tree.paneRow(), c);
            if (pane && pane->isVisible())
                pane->ReShow(1);
        }
    }
    m_inPaint = false;
    hLabelLock.set();
    // The display gate is released last, after the panes were asked to redraw.
    gate->set();
}

// The vertical limit is the number of rows laid out. The horizontal bar is sized from the painted
// width plus 8: for width 300 and a client 250 wide, the range is 308, the bar's maximum 58 and
// its page 250.
void CInstrumentTreeCtrl::updateScrollBars() {
    m_vLimit = m_paintedRows > 0 ? m_paintedRows : 0;
    if (m_paintedRows == 0)
        m_tree.setVerticalPosition(0);
    const QRect client = clientArea();
    // Content that fits drops the bar and resets the scroll position to 0, so no text stays
    // shifted out of view.
    if (client.width() > m_paintedWidth + 8) {
        m_hPos = 0;
        m_hRange = 0;
        if (m_hBar->isVisible())
            m_hBar->hide();
    } else {
        m_hRange = m_paintedWidth + 8;
        m_hBar->setRange(0, std::max(0, m_hRange - client.width()));
        m_hBar->setPageStep(client.width());
        m_hBar->setValue(m_hPos);
        if (!m_hBar->isVisible()) {
            m_hBar->setGeometry(0, height() - m_hBar->sizeHint().height(), width(), m_hBar->sizeHint().height());
            m_hBar->show();
        }
    }
    syncPaneScrollBars();
}

// Takes the row count from the model without painting and marks the layout as pending until the
// next paint. The panes get their vertical range right away.
void CInstrumentTreeCtrl::SyncPaneRows() {
    if (m_host)
        m_tree.setDeviceTab(m_host->viewSettings().GetDeviceTabIndex());
    m_vLimit = m_tree.countRows();
    if (m_vLimit == 0)
        m_tree.setVerticalPosition(0);
    m_rowsAwaitLayout = true;
    update();
    syncPaneScrollBars();
}

// Pending only counts while the tree can actually be painted, i.e. it is visible and not fully
// covered.
bool CInstrumentTreeCtrl::RowsAwaitLayout() const {
    return m_rowsAwaitLayout && isVisible() && !visibleRegion().isEmpty();
}

void CInstrumentTreeCtrl::syncPaneScrollBars() {
    if (!m_host)
        return;
    for (int c = 0; c < m_host->splitterColumns(); ++c) {
        CY_WriterView* pane = m_host->pane(m_tree.paneRow(), c);
        if (pane && pane->isVisible())
            pane->SyncVerticalRange(m_vLimit, m_tree.verticalPosition());
    }
}

void CInstrumentTreeCtrl::resizeEvent(QResizeEvent*) {
    if (m_hBar->isVisible())
        m_hBar->setGeometry(0, height() - m_hBar->sizeHint().height(), width(), m_hBar->sizeHint().height());
    if (isVisible())
        update();
}

// ---- Scrolling ----------------------------------------------------------------------------------------

void CInstrumentTreeCtrl::setVerticalPosition(int position) {
    // Positions are kept in 0..m_vLimit; a negative limit is treated as 0.
    m_tree.setVerticalPosition(std::clamp(position, 0, std::max(m_vLimit, 0)));
}

// After a device tab change, the position is moved to a value the model finds within the rows
// shown for the client area's height.
void CInstrumentTreeCtrl::OnDeviceTabChanged() {
    if (m_host)
        m_tree.setDeviceTab(m_host->viewSettings().GetDeviceTabIndex());
    m_tree.setVerticalPosition(m_tree.positionWithinRows(clientArea().height()));
    update();
}

int CInstrumentTreeCtrl::GetPageUpPosition() const {
    return m_tree.pageUpPosition(clientArea().height());
}

int CInstrumentTreeCtrl::GetPageDownPosition() const {
    return m_tree.pageDownPosition(clientArea().height());
}

void CInstrumentTreeCtrl::ScrollRowToBottom(int n) {
    setVerticalPosition(m_tree.positionForRowAtBottom(n, clientArea().height()));
    update();
}

void CInstrumentTreeCtrl::ScrollItemToMiddle(TreeItem* item) {
    setVerticalPosition(m_tree.positionForItemAtMiddle(item, clientArea().height()));
    update();
}

// Positions are in the units of m_vLimit. A line step moves 1, the page positions come from the
// model, and thumb positions are only clamped by setVerticalPosition. Unknown codes return without
// a repaint.
void CInstrumentTreeCtrl::OnVScroll(int code, int position) {
    int pos = m_tree.verticalPosition();
    switch (code) {
    case corvanta::SB_LINEUP:
        pos = std::max(pos - 1, 0);
        break;
    case corvanta::SB_LINEDOWN:
        pos = std::min(pos + 1, m_vLimit);
        break;
    case corvanta::SB_PAGEUP:
        pos = GetPageUpPosition();
        break;
    case corvanta::SB_PAGEDOWN:
        pos = std::min(GetPageDownPosition(), m_vLimit);
        break;
    case corvanta::SB_THUMBPOSITION:
    case corvanta::SB_THUMBTRACK:
        pos = position;
        break;
    default:
        return;
    }
    setVerticalPosition(pos);
    update();
}

// Horizontal positions are in pixels. A line step is 1 pixel and a page is the client width. For a
// range of 308 and a client 250 wide the limit is 58, so a page down from 0 ends at 58.
void CInstrumentTreeCtrl::OnHScroll(int code, int position) {
    const int page = clientArea().width();
    const int limit = std::max(0, m_hRange - page);
    int pos = m_hPos;
    switch (code) {
    case corvanta::SB_LINEUP:
        pos = pos - 1;
        break;
    case corvanta::SB_LINEDOWN:
        pos = pos + 1;
        break;
    case corvanta::SB_PAGEUP:
        pos = pos - page;
        break;
    case corvanta::SB_PAGEDOWN:
        pos = pos + page;
        break;
    case corvanta::SB_THUMBPOSITION:
    case corvanta::SB_THUMBTRACK:
        pos = position;
        break;
    default:
        return;
    }
    m_hPos = std::clamp(pos, 0, limit);
    update();
}

// Uses the active pane's column when it reports one, otherwise column 0. Gives null when that pane
// in this tree's pane row is hidden or missing.
CY_WriterView* CInstrumentTreeCtrl::GetRowPane() const {
    if (!m_host)
        return nullptr;
    int column = 0;
    if (CY_WriterView* active = m_host->activePane()) {
        int r, c;
        if (active->paneRowColumn(&r, &c))
            column = c;
    }
    CY_WriterView* pane = m_host->pane(m_tree.paneRow(), column);
    return pane && pane->isVisible() ? pane : nullptr;
}

// Marks the document as modified, then posts a tree refresh to the main window and a measurement
// refresh to this row's pane. Nothing is posted without a message sink.
void CInstrumentTreeCtrl::NotifyCheckChanged() {
    if (!m_host)
        return;
    m_host->setDocumentModified(); // the checks are saved with the labels
    if (!m_host->messageSink())
        return;
    m_host->messageSink()->post(m_host->mainWindow(), corvanta::WMU_SIGNAL_TREES_REFRESH, 0, 0);
    if (CY_WriterView* pane = GetRowPane())
        m_host->messageSink()->post(corvanta::MessageTarget(pane), corvanta::WMU_REFRESH_MEASUREMENTS, 0, 0);
}

// ---- Mouse --------------------------------------------------------------------------------------------

TreeItem* CInstrumentTreeCtrl::expanderAt(const QPoint& pt) const {
    // Uses the boxes kept by the last paint: boxX already includes the scroll shift, boxY gets the
    // vertical origin here. The edges count as inside, and only on-screen labelled parents not of
    // Class 1 are tested.
    const int oy = m_tree.originY();
    for (TreeItem* row : m_tree.rows()) {
        if (row->children.empty() || !row->record.onScreen || !row->label || row->label->Class == 1)
            continue;
        const int bx = row->record.boxX;
        const int by = row->record.boxY + oy;
        if (pt.x() >= bx && pt.x() <= bx + row->record.boxWidth && pt.y() >= by && pt.y() <= by + row->record.boxHeight)
            return row;
    }
    return nullptr;
}

// Press handling: the right button checks and opens the menu; the left button checks rows, starts
// a row resize or clears the checks, and starts the drag timer.
void CInstrumentTreeCtrl::mousePressEvent(QMouseEvent* event) {
    if (!m_ownerHandling) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pt = event->position().toPoint();
    if (m_edit)
        return; // no mouse input while a name is typed; the release commits it
    // A right click on an unchecked row makes it the only checked row before the menu opens. A
    // click on a checked row keeps the whole set, so the menu acts on all of them.
    if (event->button() == Qt::RightButton) {
        if (m_tree.empty())
            return;
        if (TreeItem* row = m_tree.hitTestRow(pt.y()); row && !row->checked) {
            m_tree.uncheckAll();
            m_tree.setChecked(row, true);
            NotifyCheckChanged();
            update();
        }
        openContextMenu(pt);
        return;
    }
    if (event->button() != Qt::LeftButton || m_tree.empty())
        return;
    // Both are kept: mouseMoveEvent measures the drag distance from the press point, and
    // timerEvent scrolls from the latest pointer.
    m_pointer = m_buttonDown = pt;
    // A press on an expander changes nothing here; mouseReleaseEvent toggles it.
    if (!expanderAt(pt)) {
        corvanta::SignalTree::Hit hit;
        TreeItem* row = m_tree.hitTest(pt.y(), &hit);
        if (hit == corvanta::SignalTree::Hit::Inside) {
            if (event->modifiers() & Qt::ControlModifier)
                m_tree.setChecked(row, !row->checked);
            else if (event->modifiers() & Qt::ShiftModifier)
                m_tree.checkRange(row);
            else if (!row->checked) {
                // A plain press on a row already checked keeps the other checks, so a drag can
                // move them all; the release narrows them to this row when no drag followed.
                m_tree.uncheckAll();
                m_tree.setChecked(row, true);
            }
            NotifyCheckChanged();
        } else if (hit == corvanta::SignalTree::Hit::Border) {
            // A press on a row's border starts a height drag of that row; the line follows the
            // mouse until release.
            m_resizeItem = row;
            RowResizeActive = 1;
            m_resizeLineY = pt.y();
            setCursor(Qt::SizeVerCursor);
        } else {
            // A press on neither a row nor a border clears every check.
            m_tree.uncheckAll();
            NotifyCheckChanged();
        }
        update();
    }
    // One 150 ms timer per press; timerEvent uses it only while an item drag is running, and the
    // release stops it.
    if (!m_timer1)
        m_timer1 = startTimer(150);
}

// Ends a row resize at widget y `y`. The state is cleared before anything is checked, so a resize
// whose item was deleted just ends.
void CInstrumentTreeCtrl::finishRowResize(int y) {
    TreeItem* item = m_resizeItem;
    RowResizeActive = 0;
    m_resizeItem = nullptr;
    m_resizeLineY = -1;
    unsetCursor();
    if (!item || !m_tree.contains(item))
        return;
    const int top = m_tree.rowTop(item);
    const int bottom = clientArea().bottom();
    // For a row with top 40 and a client bottom of 299, y 30 gives height 11 and y 500 gives 288 -
    // 40 = 248. The std::max keeps the range valid when the row starts too low for the bottom
    // margin.
    const int limited = std::clamp(y, top + kMinRowHeight, std::max(top + kMinRowHeight, bottom - kMinRowHeight));
    SetItemRowHeight(item, std::max(limited - top, kMinRowHeight));
    // The repaint right after handles this request, so the cursor offsets are updated for the new
    // height.
    hCursorOffsetsRequest.set();
    repaint();
}

void CInstrumentTreeCtrl::endItemDrag(bool drop) {
    TreeItem* source = m_dragSource;
    TreeItem* target = m_dropTarget;
    ItemDragActive = 0;
    m_dragSource = m_dropTarget = nullptr;
    unsetCursor();
    // The drag held the display gate since mouseMoveEvent started it; it is released before the
    // drop is done.
    corvanta::displayGate()->set();
    // A drop needs both items still in the tree; otherwise the drag just ends.
    if (drop && source && target && m_tree.contains(source) && m_tree.contains(target))
        DropCheckedItems(source, target, m_dropMode);
    update();
}

// Release handling, in this order: stop the timer, commit a typed name, end a resize, end a drag,
// toggle an expander, or narrow the checks to the released row.
void CInstrumentTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_ownerHandling) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_timer1) {
        killTimer(m_timer1);
        m_timer1 = 0;
    }
    if (m_edit) {
        // The focus goes back to the tree: the typed name is applied.
        m_edit->Commit();
        return;
    }
    const QPoint pt = event->position().toPoint();
    if (RowResizeActive) {
        finishRowResize(pt.y());
        return;
    }
    if (ItemDragActive) {
        endItemDrag(true);
        return;
    }
    // An expander toggles on release, and only when no resize or drag was running.
    if (TreeItem* parent = expanderAt(pt)) {
        parent->expanded = !parent->expanded;
        update();
        return;
    }
    // A plain release on a row with more than one row checked narrows the checks to it. Together
    // with the press, this means a click on a checked row selects it alone.
    if (!(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        TreeItem* row = m_tree.hitTestRow(pt.y());
        if (row && m_tree.countChecked() > 1) {
            m_tree.uncheckAll();
            m_tree.setChecked(row, true);
            NotifyCheckChanged();
            update();
        }
    }
}

// Move handling: follows a row resize, starts and follows an item drag, and shows the resize
// cursor over a border when no button is down.
void CInstrumentTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!m_ownerHandling) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint pt = event->position().toPoint();
    m_pointer = pt;
    if (m_edit)
        return; // no drags while a name is typed
    if (RowResizeActive) {
        if (m_resizeItem) {
            const int top = m_tree.rowTop(m_resizeItem);
            // Same bounds as finishRowResize, so the line shown is where the row will end.
            m_resizeLineY = std::clamp(pt.y(), top + kMinRowHeight,
                                       std::max(top + kMinRowHeight, clientArea().bottom() - kMinRowHeight));
        }
        update();
        return;
    }
    const bool onlyLeft =
        event->buttons() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (onlyLeft && !ItemDragActive) {
        TreeItem* down = m_tree.hitTestRow(m_buttonDown.y());
        const int half = down ? m_tree.rowHeight(down) / 2 : 0;
        // Drags are only started when the host shows no second pane tree.
        const bool oneTree = !m_host || !m_host->paneTree(1);
        // Starts when the pointer has moved vertically more than half the height of the row under
        // the press point (more than 10 pixels for a 20-pixel row) and some item is checked.
        if (down && std::abs(pt.y() - m_buttonDown.y()) > half && oneTree && m_tree.firstChecked()) {
            // The display gate is held for the whole drag and released in endItemDrag; if the wait
            // fails no drag starts.
            if (!corvanta::displayGate()->wait(-1)) {
                if (m_host)
                    m_host->showWaitError("ShowLogicWaveEvent0");
                return;
            }
            ItemDragActive = 1;
            m_dragSource = m_tree.firstChecked();
            m_dropTarget = nullptr;
            setCursor(Qt::DragMoveCursor);
        }
    }
    if (ItemDragActive) {
        corvanta::SignalTree::Hit hit;
        TreeItem* row = m_tree.hitTest(pt.y(), &hit);
        if (row) {
            const int top = m_tree.rowTop(row);
            const int h = m_tree.rowHeight(row);
            // For a row with top 40 and height 20, q is 5: y 40..45 gives mode 0 (before), y
            // 55..60 mode 2 (after), and the middle mode 1 for parents only. Over a leaf's middle
            // the previous mode stays.
            const int q = h / 4;
            m_dropTarget = row;
            if (pt.y() >= top && pt.y() <= top + q)
                m_dropMode = 0;
            else if (pt.y() >= top + h - q && pt.y() <= top + h)
                m_dropMode = 2;
            else if (!row->children.empty())
                m_dropMode = 1;
        }
        update();
        return;
    }
    // Hovering over a row border shows the resize cursor, as a hint that pressing there starts a
    // resize.
    if (event->buttons() == Qt::NoButton) {
        if (m_tree.hitTestBorder(pt.y()))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
}

// While an item drag runs, each tick with the pointer above or below the client area scrolls one
// line that way.
void CInstrumentTreeCtrl::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer1 || !ItemDragActive)
        return;
    const QRect client = clientArea();
    if (m_pointer.y() < client.top())
        OnVScroll(corvanta::SB_LINEUP, 0);
    else if (m_pointer.y() > client.bottom())
        OnVScroll(corvanta::SB_LINEDOWN, 0);
}

void CInstrumentTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_ownerHandling)
        QWidget::mouseDoubleClickEvent(event);
}

// The wheel event is accepted and not used when the owner handles input, so it does not pass on to
// the parent widget.
void CInstrumentTreeCtrl::wheelEvent(QWheelEvent* event) {
    if (!m_ownerHandling)
        QWidget::wheelEvent(event);
    else
        event->accept();
}

void CInstrumentTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (!m_ownerHandling)
        QWidget::keyPressEvent(event);
}

void CInstrumentTreeCtrl::keyReleaseEvent(QKeyEvent* event) {
    if (!m_ownerHandling)
        QWidget::keyReleaseEvent(event);
}

bool CInstrumentTreeCtrl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_ownerHandling) {
        auto* help = static_cast<QHelpEvent*>(event);
        TreeItem* row = m_tree.hitTestRow(help->pos().y());
        // The full text is shown only when the row's right edge, after scrolling, passes the
        // client area's right edge, i.e. the drawn text is cut off.
        if (row && row->record.right - m_hPos > clientArea().right())
            QToolTip::showText(help->globalPos(), QString::fromStdString(itemText(row)), this);
        else
            QToolTip::hideText();
        // The tooltip event counts as handled whether a tip was shown or hidden.
        return true;
    }
    return QWidget::event(event);
}

// Only menus opened from the keyboard come here.
void CInstrumentTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_ownerHandling || event->reason() == QContextMenuEvent::Mouse || m_edit)
        return; // the right button press opened it already
    openContextMenu(event->pos());
}

// Makes this tree the active one (the other pane tree becomes inactive), builds the menu from
// TreeContextMenu and disables the commands that do not fit the row under `pt`.
void CInstrumentTreeCtrl::openContextMenu(const QPoint& pt) {
    using namespace corvanta;
    if (m_tree.empty() || m_edit)
        return;
    if (m_host)
        for (int r = 0; r < 2; ++r)
            if (CInstrumentTreeCtrl* other = m_host->paneTree(r); other && other != this)
                other->SetActiveTree(false);
    SetActiveTree(true);

    TreeItem* row = m_tree.hitTestRow(pt.y());
    QMenu menu(this);
    for (const ViewMenuEntry& e : TreeContextMenu()) {
        // An entry with no text id stands for a separator; the others carry their command id as
        // the action's data.
        if (!e.textId) {
            menu.addSeparator();
            continue;
        }
        const QString text = QString::fromStdString(m_host ? m_host->loadString(e.textId) : std::string());
        menu.addAction(text)->setData(e.commandId);
    }
    // Finds actions by command id; ids that are not in the menu are skipped.
    auto enable = [&menu](unsigned id, bool on) {
        for (QAction* a : menu.actions())
            if (a->data().toUInt() == id)
                a->setEnabled(on);
    };
    const bool analog = row && row->label && row->label->Class == 1;
    // No row, a Class 1 row, or checked items that are not alike disable every bus and order
    // command. Without a row, rename and properties are disabled too.
    if (!row || analog || !m_tree.checkedItemsAlike()) {
        for (unsigned id : {ID_TREE_DISSOLVE_BUS, ID_TREE_CREATE_BUS, ID_TREE_SORT, ID_TREE_REVERSE})
            enable(id, false);
        if (!row) {
            enable(ID_TREE_PROPERTY_SETUP, false);
            enable(ID_TREE_RENAME, false);
        }
    } else if (!row->children.empty()) {
        // A parent row can be dissolved, sorted or reversed, but cannot become a bus.
        enable(ID_TREE_CREATE_BUS, false);
    } else {
        for (unsigned id : {ID_TREE_DISSOLVE_BUS, ID_TREE_SORT, ID_TREE_REVERSE})
            enable(id, false);
        // A leaf can only start a bus when it is checked and top-level.
        enable(ID_TREE_CREATE_BUS, row->checked && !row->parent);
    }
    QAction* chosen = menu.exec(mapToGlobal(pt));
    if (chosen)
        OnTreeCommand(chosen->data().toUInt());
}

void CInstrumentTreeCtrl::OnTreeCommand(unsigned id) {
    using namespace corvanta;
    switch (id) {
    case ID_TREE_SELECT_ALL:
        CheckAllShown();
        NotifyCheckChanged();
        update();
        break;
    case ID_TREE_RENAME:
        BeginRename(nullptr);
        update();
        break;
    case ID_TREE_CREATE_BUS:
        CreateBusFromChecked();
        break;
    case ID_TREE_DISSOLVE_BUS:
        if (CY_WriterView* pane = GetRowPane())
            pane->PostCommand(ID_DELETE_BUSES);
        break;
    case ID_TREE_SORT:
        SortCheckedChildren();
        break;
    case ID_TREE_REVERSE:
        ReverseCheckedChildren();
        break;
    case ID_TREE_PROPERTY_SETUP:
        if (m_host)
            m_host->runSelectedSignalsSheet(this);
        break;
    default:
        break;
    }
}

// ---- Signal grouping --------------------------------------------------------------------------------------

corvanta::GroupingServices CInstrumentTreeCtrl::groupingServices() {
    // Callbacks for the grouping functions. They hold a copy of the host pointer, and `this` for
    // busEmptied. Without a host, addBus, nameFree and info stay empty.
    corvanta::GroupingServices services;
    corvanta::DisplayHost* host = m_host;
    services.device = [host](int d) -> SharedMemControlHandle* { return host ? host->device(d) : nullptr; };
    if (host) {
        services.addBus = [host](int d, const std::string& name) { return host->addBus(d, name); };
        services.nameFree = [host](int d, const std::string& name, const SignalLabel* ignore) {
            return host->signalNameFree(d, name, ignore);
        };
        services.info = [host](unsigned id) { host->showInfoBox(id); };
    }
    // When a bus loses its members, this row's pane is asked to delete the label, with the device
    // as WParam and the label pointer as LParam.
    services.busEmptied = [this](int d, SignalLabel* bus) {
        if (!m_host || !m_host->messageSink())
            return;
        if (CY_WriterView* pane = GetRowPane())
            m_host->messageSink()->post(corvanta::MessageTarget(pane), corvanta::WMU_DELETE_SIGNAL_LABEL,
                                        static_cast<corvanta::WParam>(d), reinterpret_cast<corvanta::LParam>(bus));
    };
    // Waits without limit, and shows the wait error with the caller's tag when the wait fails.
    services.enterGate = [host](const char* tag) {
        if (corvanta::displayGate()->wait(-1))
            return true;
        if (host)
            host->showWaitError(tag);
        return false;
    };
    services.leaveGate = [] { corvanta::displayGate()->set(); };
    return services;
}

// Opens an editor over `item`, or over the first checked item when it is null. Any editor already
// open is closed first.
void CInstrumentTreeCtrl::BeginRename(TreeItem* item) {
    if (!item)
        item = m_tree.firstChecked();
    if (!item || !m_tree.contains(item))
        return;
    if (m_edit)
        CancelRename();
    m_edit = new CTreeLabelEdit(this, this, "OnLabelEditDone", "CancelRename");
    m_edit->setObjectName(QStringLiteral("129"));
    QRect row;
    GetItemRect(item, &row);
    // The editor sits 40 pixels right of the row, at least 120 wide, ends at the client area's
    // right edge, and is never under 40 wide. A row spanning 1..60 with a client right of 150
    // gives 41..150.
    QRect place = row.translated(40, 0);
    place.setRight(std::max(place.right(), place.left() + 120));
    place.setRight(std::min(place.right(), std::max(clientArea().right(), place.left() + 40)));
    // Never shorter than the editor's own size hint, even for a low row.
    if (place.height() < m_edit->sizeHint().height())
        place.setHeight(m_edit->sizeHint().height());
    m_edit->setGeometry(place);
    m_edit->setFont(font());
    m_edit->setText(QString::fromStdString(item->text));
    m_edit->selectAll();
    m_edit->show();
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CInstrumentTreeCtrl::CancelRename() {
    CTreeLabelEdit* edit = m_edit;
    if (!edit)
        return;
    m_edit = nullptr; // its focus loss posts a done that finds no edit any more
    edit->hide();
    // deleteLater leaves the deletion to the event loop, so an editor that called this from one of
    // its own handlers is not destroyed under it.
    edit->deleteLater();
}

void CInstrumentTreeCtrl::OnLabelEditDone() {
    if (!m_edit)
        return;
    // The text is read before the editor is closed; leading and trailing spaces are dropped.
    const std::string typed = m_edit->text().trimmed().toStdString();
    CancelRename();
    if (typed.empty()) {
        // A signal without a name cannot be found again in settings texts: the names stay.
        if (m_host)
            m_host->showInputError(corvanta::IdsInvalidInput);
        return;
    }
    // The rename runs under the display gate. If the gate cannot be entered, nothing is renamed,
    // but the analysis refresh below is still posted.
    corvanta::GroupingServices services = groupingServices();
    if (services.enter("ShowLogicWaveEvent3")) {
        const std::vector<SignalLabel*> renamed = corvanta::RenameChecked(m_tree, typed, services);
        if (m_host && !renamed.empty())
            m_host->setDocumentModified();
        // One names-changed message is posted per renamed label.
        if (m_host && m_host->messageSink())
            for (std::size_t i = 0; i < renamed.size(); ++i)
                m_host->messageSink()->post(m_host->analysisBar(), corvanta::WMU_SIGNAL_NAMES_CHANGED, 0, 0);
        m_tree.uncheckAll();
        hLabelRewriteRequest.set();
        // The gate is left before repaint, whose PaintTo waits on the same gate; the paint also
        // does the label rewrite requested above.
        services.leave();
        repaint();
    }
    if (m_host && m_host->messageSink())
        m_host->messageSink()->post(m_host->analysisBar(), corvanta::WMU_ANALYSIS_REFRESH,
                                    static_cast<corvanta::WParam>(-1), 0);
}

// Creates a bus from the checked items across every pane tree the host shows (or this tree alone).
// Returns false when no bus was made.
bool CInstrumentTreeCtrl::CreateBusFromChecked() {
    std::vector<CInstrumentTreeCtrl*> trees;
    std::vector<corvanta::SignalTree*> models;
    for (int r = 0; r < 2; ++r)
        if (CInstrumentTreeCtrl* tree = m_host ? m_host->paneTree(r) : nullptr) {
            trees.push_back(tree);
            models.push_back(&tree->model());
        }
    if (trees.empty()) {
        trees.push_back(this);
        models.push_back(&m_tree);
    }
    // `made` holds one entry per tree, in the order of `trees`; a null entry means no bus in that
    // tree.
    const std::vector<TreeItem*> made = corvanta::CreateBusFromChecked(models, m_tree, groupingServices());
    if (made.empty())
        return false;
    if (m_host)
        m_host->setDocumentModified();
    for (std::size_t t = 0; t < trees.size(); ++t) {
        CInstrumentTreeCtrl* tree = trees[t];
        // Only the first tree is asked to rewrite the labels.
        if (t == 0)
            tree->hLabelRewriteRequest.set();
        tree->NotifyCheckChanged();
        tree->repaint();
        if (!made[t])
            continue;
        // onScreen is read under the tree's label lock. A new bus that the repaint left off screen
        // is scrolled to the middle of the view.
        if (!tree->hLabelLock.wait(-1)) {
            if (m_host)
                m_host->showWaitError("ShowTreeItemEvent3");
            continue;
        }
        const bool onScreen = made[t]->record.onScreen != 0;
        tree->hLabelLock.set();
        if (!onScreen)
            tree->ScrollItemToMiddle(made[t]);
    }
    return true;
}

void CInstrumentTreeCtrl::SortCheckedChildren() {
    reorderCheckedChildren(0, "ShowLogicWaveEvent1");
}

void CInstrumentTreeCtrl::ReverseCheckedChildren() {
    reorderCheckedChildren(1, "ShowLogicWaveEvent2");
}

// Mode 0 sorts and mode 1 reverses the children of each checked parent. Each parent gets its own
// gate entry; a failed entry skips only that parent. There is one repaint at the end.
void CInstrumentTreeCtrl::reorderCheckedChildren(int mode, const char* gateTag) {
    corvanta::GroupingServices services = groupingServices();
    for (TreeItem* item : corvanta::CheckedParents(m_tree)) {
        if (!services.enter(gateTag))
            continue;
        corvanta::SortOrReverseChildren(m_tree, item, mode);
        if (m_host)
            m_host->setDocumentModified();
        hLabelRewriteRequest.set();
        services.leave();
    }
    repaint();
}

// Asks CheckDrop what a drop of the checked items onto `target` in `mode` should do; only a Move
// verdict changes the tree.
void CInstrumentTreeCtrl::DropCheckedItems(TreeItem* source, TreeItem* target, int mode) {
    switch (corvanta::CheckDrop(m_tree, source, target, mode)) {
    case corvanta::DropVerdict::Nothing:
        return;
    case corvanta::DropVerdict::Beep:
        if (m_host)
            m_host->beep();
        return;
    case corvanta::DropVerdict::Refuse61448:
        if (m_host)
            m_host->showInfoBox(corvanta::IdsCannotGroup);
        return;
    // After the move the labels are marked for a rewrite, the check change is announced, and the
    // repaint does the rewrite.
    case corvanta::DropVerdict::Move:
        corvanta::MoveCheckedItems(m_tree, target, mode, groupingServices());
        hLabelRewriteRequest.set();
        NotifyCheckChanged();
        repaint();
        return;
    }
}
