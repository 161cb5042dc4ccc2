#pragma once
// A locked text box that shows one of a few texts in turn: the reply data box shows the data
// of each of the five polls, the same five texts all day while the plant stands still. Each
// look that comes back is drawn once by the line edit itself and then copied, which costs a
// fraction of laying the text out and drawing the panel again at every exchange.

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPixmap>

namespace panel::ui {

// A box's text shown as the last one read that no reply has confirmed since: greyed, and back in
// its own colour once confirmed again. For any text box of the window, a DisplayBox or not.
void showUnconfirmed(QLineEdit* box, bool unconfirmed);
bool showsUnconfirmed(const QLineEdit* box);
// The grey of an unconfirmed box's text.
inline const QColor kUnconfirmedText{128, 128, 128};

class DisplayBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DisplayBox(QWidget* parent = nullptr);
    // Paints that showed a copy rather than drawing afresh.
    int copiesShown() const { return copiesShown_; }
    // Makes the font smaller where need be, so that `characters` of the widest of `alphabet`
    // show whole in the box's width, shown from their start.
    void fitWhole(int characters, QStringView alphabet);
    // The pixels the box gives its text before it scrolls.
    int textRoom() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QString text;
        QSize size;
        qreal ratio = 1;
        qint64 palette = 0;
        QFont font;
        bool enabled = true;
        bool active = true;
        friend bool operator==(const Look&, const Look&) = default;
    };
    struct Drawn {
        Look look;
        QPixmap image;
    };

    // The look now, if it is one a copy can show: nothing selected, no cursor, scrolled to the
    // start (the line edit's own scrolling depends on where it was before).
    std::optional<Look> copyableLook() const;
    void keep(const Look& look);

    QList<Drawn> drawn_;       // most recently shown first
    QList<Look> seenOnce_;     // looks drawn afresh once; a second time, they are kept
    bool drawingCopy_ = false; // drawing into a copy: the line edit's own painting
    int copiesShown_ = 0;
};

} // namespace panel::ui
