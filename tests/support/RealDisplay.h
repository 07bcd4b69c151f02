// The tests that run on a real X server: the one their main() started, and how a test that
// cannot have it is skipped.
#pragma once

#include <QString>

namespace RealDisplay {
// Whether the tests run on the Xvfb their main() started.
bool available();
// Why not, when they do not.
QString unavailableReason();
// When set (CI sets VEXMAR_REQUIRE_XVFB), a display that cannot be had fails the run instead
// of skipping its tests.
bool required();

// Whether the accessibility bus (AT-SPI) runs for these tests: a session bus of their own under
// their Xvfb, with the bus launcher of at-spi2-core started on it, and the program's
// accessibility bridge on; why not, when it does not.
bool accessibilityBus();
QString accessibilityUnavailableReason();

// Real input through the X server's test extension, as a user's hand gives it: the pointer
// moves to the global position and the button is pressed and released there. False when the
// extension is missing.
bool click(int globalX, int globalY, int button);
} // namespace RealDisplay
