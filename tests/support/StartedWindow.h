// The main window as the user finds it once the program has started.
#pragma once

#include "app/TForm_Main.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

namespace TestSupport {

// Shows the window and lets its first activation (Local IP, the remembered list loaded and
// shown, pinging resumed as it was left) run to its end before the test goes on; tab, when
// given, then becomes the active page.
inline bool showStarted(TForm_Main &form, QWidget *tab = nullptr)
{
    form.show();
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowExposed(&form) || !pumpUntil([&form] { return form.activated(); }))
        return false;
    if (tab)
        form.PageControl->setCurrentWidget(tab);
    return true;
}

} // namespace TestSupport
