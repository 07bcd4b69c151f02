// The program's own pictures, drawn with QPainter so that no picture file has to travel
// with the program.
#include "common/ui/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Pictures {
namespace {

constexpr int MenuImageCount = 19;

// Theme names by menu image index; empty where no theme icon means the same.
const char *const ThemeNames[MenuImageCount] = {
    "document-new",
    "document-open",
    "document-save",
    "",
    "view-list-icons",
    "",
    "view-list-text",
    "view-list-details",
    "go-home",
    "help-about",
    "",
    "network-wired",
    "text-x-generic",
    "preferences-system",
    "list-add",
    "help-contents",
    "go-jump",
    "folder-remote",
    "internet-web-browser",
};

QPixmap blank(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void page(QPainter &p)
{
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(10.5, 1.5);
    path.lineTo(13.5, 4.5);
    path.lineTo(13.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
}

void textLines(QPainter &p, int top, int bottom)
{
    p.setPen(QColor(70, 110, 170));
    for (int y = top; y <= bottom; y += 2)
        p.drawLine(5, y, 11, y);
}

void folder(QPainter &p, const QColor &colour)
{
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
}

void squares(QPainter &p, int size, int gap)
{
    p.setPen(QColor(40, 70, 130));
    p.setBrush(QColor(120, 160, 220));
    for (int y = 1; y + size <= 16; y += size + gap)
        for (int x = 1; x + size <= 16; x += size + gap)
            p.drawRect(QRectF(x + 0.5, y + 0.5, size - 1, size - 1));
}

void circleWith(QPainter &p, const QColor &colour, const QString &glyph)
{
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
}

void gear(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 120));
    p.save();
    p.translate(8, 8);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.5, -7.5, 3, 4));
        p.rotate(45);
    }
    p.restore();
    p.drawEllipse(QPointF(8, 8), 5, 5);
    p.setBrush(QColor(235, 235, 235));
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void globe(QPainter &p)
{
    p.setPen(QColor(30, 90, 160));
    p.setBrush(QColor(150, 200, 240));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
}

void route(QPainter &p)
{
    const QPointF hops[] = {{2, 13}, {6, 6}, {10, 10}, {14, 3}};
    p.setPen(QPen(QColor(60, 130, 60), 1.5));
    p.drawPolyline(hops, 4);
    p.setPen(QColor(30, 70, 30));
    p.setBrush(QColor(120, 200, 120));
    for (const QPointF &hop : hops)
        p.drawEllipse(hop, 2, 2);
}

} // namespace

QPixmap menuFallback(int index)
{
    QPixmap pixmap = blank(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 0: // new list
        page(p);
        break;
    case 1: // open
        folder(p, QColor(240, 200, 90));
        break;
    case 2: // save
        p.setPen(QColor(20, 40, 90));
        p.setBrush(QColor(60, 100, 180));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        break;
    case 3: // grid lines
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        for (int y : {6, 10})
            p.drawLine(QPointF(1.5, y - 0.5), QPointF(14.5, y - 0.5));
        for (int x : {6, 10})
            p.drawLine(QPointF(x - 0.5, 2.5), QPointF(x - 0.5, 13.5));
        break;
    case 4: // big icons
        squares(p, 6, 2);
        break;
    case 5: // small icons
        squares(p, 4, 1);
        break;
    case 6: // list
        for (int x : {1, 9}) {
            for (int y = 2; y < 15; y += 4) {
                p.fillRect(QRect(x, y, 2, 2), QColor(60, 100, 170));
                p.fillRect(QRect(x + 3, y, 3, 1), QColor(60, 60, 60));
            }
        }
        break;
    case 7: // details
        p.fillRect(QRect(1, 2, 14, 2), QColor(60, 100, 170));
        for (int y = 6; y < 15; y += 3) {
            p.fillRect(QRect(1, y, 5, 1), QColor(60, 60, 60));
            p.fillRect(QRect(7, y, 3, 1), QColor(60, 60, 60));
            p.fillRect(QRect(11, y, 4, 1), QColor(60, 60, 60));
        }
        break;
    case 8: { // home page
        QPolygonF roof({{1.5, 8}, {8, 1.5}, {14.5, 8}});
        p.setPen(QColor(130, 40, 30));
        p.setBrush(QColor(200, 70, 50));
        p.drawPolygon(roof);
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(240, 230, 200));
        p.drawRect(QRectF(3.5, 8, 9, 6.5));
        p.setBrush(QColor(120, 80, 40));
        p.drawRect(QRectF(7, 10.5, 2.5, 4));
        break;
    }
    case 9: // about
        circleWith(p, QColor(50, 110, 200), QStringLiteral("i"));
        break;
    case 10: // not used
        break;
    case 11: { // ping: an echo going out and coming back
        p.setPen(QColor(30, 110, 40));
        p.setBrush(QColor(90, 190, 90));
        p.drawEllipse(QPointF(4, 8), 2.5, 2.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(30, 110, 40), 1.3));
        for (int r : {5, 8, 11})
            p.drawArc(QRectF(4 - r, 8 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        break;
    }
    case 12: // input and output text
        page(p);
        textLines(p, 6, 12);
        break;
    case 13: // setup
        gear(p);
        break;
    case 14: { // generator: a numbered list
        for (int i = 0; i < 3; ++i) {
            p.fillRect(QRect(1, 2 + 5 * i, 3, 3), QColor(60, 100, 170));
            p.fillRect(QRect(6, 3 + 5 * i, 9, 1), QColor(60, 60, 60));
        }
        break;
    }
    case 15: // help
        circleWith(p, QColor(60, 150, 90), QStringLiteral("?"));
        break;
    case 16: // trace
        route(p);
        break;
    case 17: // a share
        folder(p, QColor(240, 200, 90));
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.drawLine(QPointF(8, 13.5), QPointF(8, 15.5));
        p.drawLine(QPointF(4, 15.5), QPointF(12, 15.5));
        break;
    case 18: // a web page
        globe(p);
        break;
    default:
        break;
    }
    return pixmap;
}

QList<QIcon> menuImages()
{
    QList<QIcon> images;
    for (int i = 0; i < MenuImageCount; ++i) {
        const QIcon own(menuFallback(i));
        const QString name = QString::fromLatin1(ThemeNames[i]);
        images.append(name.isEmpty() ? own : QIcon::fromTheme(name, own));
    }
    return images;
}

QPixmap rowImage(int index, int size)
{
    QPixmap pixmap = blank(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // A lit lamp: grey not yet visited, red bad, green good, amber while pinged.
    auto lamp = [&p](const QColor &colour) {
        QRadialGradient light(QPointF(6, 6), 8);
        light.setColorAt(0, colour.lighter(170));
        light.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(170), 0.8));
        p.setBrush(light);
        p.drawEllipse(QRectF(2, 2, 12, 12));
    };
    switch (index) {
    case NotVisited:
        lamp(QColor(160, 160, 160));
        break;
    case Bad:
        lamp(QColor(210, 40, 30));
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case Good:
        lamp(QColor(40, 170, 50));
        p.setPen(QPen(Qt::white, 1.6));
        p.drawPolyline(QPolygonF({{4.8, 8.2}, {7, 10.5}, {11.2, 5.5}}));
        break;
    case BeingPinged:
        lamp(QColor(240, 170, 20));
        p.setPen(QPen(Qt::white, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 6, 6), 30 * 16, 300 * 16);
        break;
    case NameFound: {
        p.setPen(QPen(QColor(30, 70, 140), 0.8));
        p.setBrush(QColor(90, 150, 230));
        QPainterPath tag;
        tag.moveTo(1.5, 5);
        tag.lineTo(10, 5);
        tag.lineTo(14.5, 8);
        tag.lineTo(10, 11);
        tag.lineTo(1.5, 11);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(10.5, 8), 1.2, 1.2);
        break;
    }
    default:
        break;
    }
    return pixmap;
}

QList<QIcon> smallRowImages()
{
    QList<QIcon> images;
    for (int i = NotVisited; i <= NameFound; ++i)
        images.append(QIcon(rowImage(i, 16)));
    return images;
}

QList<QIcon> bigRowImages()
{
    QList<QIcon> images;
    for (int i = NotVisited; i <= BeingPinged; ++i)
        images.append(QIcon(rowImage(i, 32)));
    return images;
}

QPixmap logo()
{
    const QSize size(324, 310);
    QPixmap pixmap = blank(size.width(), size.height());
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(16, 42, 84));
    sky.setColorAt(1, QColor(18, 110, 120));
    p.fillRect(pixmap.rect(), sky);

    // Echo rings around a host, with the hosts of a list around them.
    const QPointF centre(162, 128);
    p.setBrush(Qt::NoBrush);
    for (int r = 30; r <= 120; r += 30) {
        p.setPen(QPen(QColor(120, 220, 200, 200 - r), 2));
        p.drawEllipse(centre, r, r);
    }
    const QPointF hosts[] = {{70, 70}, {250, 60}, {270, 180}, {90, 200}, {200, 230}, {40, 140}};
    for (const QPointF &host : hosts) {
        p.setPen(QPen(QColor(160, 230, 220, 140), 1.2));
        p.drawLine(centre, host);
    }
    for (int i = 0; i < 6; ++i) {
        const QColor colour = (i % 3 == 2) ? QColor(230, 70, 60) : QColor(90, 210, 100);
        p.setPen(QPen(colour.darker(150), 1.5));
        p.setBrush(colour);
        p.drawEllipse(hosts[i], 8, 8);
    }
    p.setPen(QPen(QColor(250, 250, 250), 2));
    p.setBrush(QColor(40, 140, 220));
    p.drawEllipse(centre, 14, 14);

    QFont title = p.font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 240, size.width(), 50), Qt::AlignCenter, QStringLiteral("Vexmar"));
    QFont line = p.font();
    line.setPixelSize(13);
    line.setBold(false);
    p.setFont(line);
    p.setPen(QColor(200, 235, 235));
    p.drawText(QRect(0, 284, size.width(), 20), Qt::AlignCenter,
               QStringLiteral("network checker  v0.97"));
    return pixmap;
}

} // namespace Pictures
