// The About box.
#include "app/TForm_About.h"

#include "common/ui/Pictures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>

TForm_About::TForm_About(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Image_Logo(new QLabel(this)), Memo1(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("Form_About"));
    setWindowTitle(QStringLiteral("About"));

    Image_Logo->setObjectName(QStringLiteral("Image_Logo"));
    Image_Logo->setPixmap(Pictures::logo());
    Image_Logo->setFixedSize(Image_Logo->pixmap().size());
    Image_Logo->setAccessibleName(QStringLiteral("Vexmar logo"));

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("About Vexmar"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::ClickFocus);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFixedWidth(221);
    // The title-bar colours of an inactive window, as the desktop's palette has them.
    QPalette colours = Memo1->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Inactive, QPalette::Highlight));
    colours.setColor(QPalette::Text, colours.color(QPalette::Inactive, QPalette::HighlightedText));
    Memo1->setPalette(colours);
    Memo1->setPlainText(QStringLiteral("Vexmar\n"
                                       "Version 0.97\n"
                                       "\n"
                                       "A desktop network checker: it pings the hosts of a "
                                       "list again and again, looks up their names, traces "
                                       "the route to a host and writes address lists.\n"
                                       "\n"
                                       "Written in C++20 with Qt 6 Widgets.\n"
                                       "The logo and every picture are drawn by the program "
                                       "itself."));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image_Logo);
    layout->addWidget(Memo1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm_About::showEvent(QShowEvent *event)
{
    if (QScreen *screen = this->screen()) {
        QRect place = frameGeometry();
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
    QDialog::showEvent(event);
}
