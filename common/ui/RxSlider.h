// A horizontal slider whose Left and Right keys move to the neighbouring multiple of ten and
// whose Home and End keys go to the ends.
#pragma once

#include <QSlider>

class RxSlider : public QSlider
{
    Q_OBJECT
public:
    explicit RxSlider(QWidget *parent = nullptr);

    // The value the Left (-1) or Right (+1) key gives from value.
    static int keyStep(int value, int direction, int minimum, int maximum);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
