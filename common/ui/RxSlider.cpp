// A slider with the program's own key rules.
#include "common/ui/RxSlider.h"

#include <QKeyEvent>

// Handles the arrow and end keys itself through setValue and leaves every other key to QSlider.
RxSlider::RxSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

int RxSlider::keyStep(int value, int direction, int minimum, int maximum)
{
    // Counting starts from the nearest ten: 43 counts as 40, so Right gives 50.
    const int nearestTen = ((value + 5) / 10) * 10;
    // The range wins over the multiple of ten: with a maximum of 95, Right from 92 gives 95.
    return qBound(minimum, nearestTen + 10 * direction, maximum);
}

void RxSlider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        setValue(keyStep(value(), -1, minimum(), maximum()));
        break;
    case Qt::Key_Right:
        setValue(keyStep(value(), +1, minimum(), maximum()));
        break;
    case Qt::Key_Home:
        setValue(minimum());
        break;
    case Qt::Key_End:
        setValue(maximum());
        break;
    default:
        QSlider::keyPressEvent(event);
        return;
    }
    event->accept();
}
